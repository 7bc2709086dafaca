// The image preview, offscreen, over real picture files in a temporary folder:
// the loader's one thumbnail per tick, the highlight, the height of a
// single-picture block, the large view and its placement, the ways to close
// the window, the wheel, and files in a block that are no readable pictures.
#include "language/PhraseSystem.h"
#include "language/ui/FormTranslation.h"
#include "ui_MainWindow.h"
#include "ui_PreviewForm.h"
#include "window/MainWindow.h"
#include "window/PreviewForm.h"
#include "window/SettingsFile.h"

#include <QApplication>
#include <QListView>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

// A picture file of the given size and colour, saved by Qt in the format its name says.
void WritePicture(const std::string& path, int w, int h, QColor colour = Qt::darkCyan) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    ASSERT_TRUE(img.save(QString::fromStdString(path)));
}

void WriteBytes(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

class ImagePreviewForm : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = QDir(dir.path()).canonicalPath().toStdString() + "/";
        form = std::make_unique<TPreviewForm>();
    }
    // Pictures p0.png ... of 400 x 300 (thumbnails of 200 x 150).
    std::vector<std::string> Pictures(int count, const std::string& prefix = "p") {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) {
            paths.push_back(root + prefix + std::to_string(i) + ".png");
            WritePicture(paths.back(), 400, 300, QColor::fromHsv(i * 40 % 360, 160, 200));
        }
        return paths;
    }
    // Shows the block with the loader stopped, so the test decides when it ticks.
    bool Show(int block, const std::vector<std::string>& paths, const std::string& selected = {}) {
        const bool shown = form->ShowBlockPreview(block, paths, selected);
        EXPECT_TRUE(form->LoaderTimer().isActive());
        form->LoaderTimer().stop();
        return shown;
    }
    void Tick() {
        form->LoaderTimerTimer();
        QTRY_VERIFY_WITH_TIMEOUT(!form->Loading(), 10000);
    }
    void LoadAll() {
        for (std::size_t i = 0; i <= form->Thumbnails().size(); ++i) Tick();
    }
    int LoadedCount() const {
        int n = 0;
        for (const TThumbFrame* f : form->Thumbnails()) n += !f->LoadedFile().empty();
        return n;
    }

    QTemporaryDir dir;
    std::string root;
    std::unique_ptr<TPreviewForm> form;
};

TEST_F(ImagePreviewForm, ThumbnailsFillInOnePerTickInListOrder) {
    const std::vector<std::string> paths = Pictures(3);
    EXPECT_TRUE(Show(7, paths, paths[1]));
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(form->Thumbnails().size(), 3u);
    for (const TThumbFrame* f : form->Thumbnails()) {
        EXPECT_EQ(f->FnLabel()->text(), "-");
        EXPECT_EQ(f->SizeLabel()->text(), "-");
        EXPECT_EQ(f->height(), TThumbFrame::DefaultHeight);
        // Not loaded yet, so the selected file cannot be highlighted.
        EXPECT_FALSE(f->Highlighted());
    }

    Tick();
    EXPECT_EQ(LoadedCount(), 1);
    EXPECT_EQ(form->Thumbnails()[0]->LoadedFile(), paths[0]);
    // A tick while a picture is still being read does nothing.
    form->LoaderTimerTimer();
    form->LoaderTimerTimer();
    QTRY_VERIFY(!form->Loading());
    EXPECT_EQ(LoadedCount(), 2);
    EXPECT_EQ(form->Thumbnails()[1]->LoadedFile(), paths[1]);

    const TThumbFrame* first = form->Thumbnails()[0];
    EXPECT_EQ(first->FnLabel()->text(), "p0.png");
    EXPECT_EQ(first->DirLabel()->text(), QString::fromStdString(root));
    EXPECT_EQ(first->DirLabel()->toolTip(), QString::fromStdString(root));
    EXPECT_EQ(first->SizeLabel()->text(), PictureSizeText(400, 300, fs::file_size(paths[0])));
    EXPECT_EQ(first->Image()->size(), QSize(200, 150));
    EXPECT_EQ(first->height(), 150 + 80);

    Tick();
    EXPECT_EQ(LoadedCount(), 3);
    // Nothing left: the next tick stops the timer.
    form->LoaderTimer().start();
    Tick();
    EXPECT_FALSE(form->LoaderTimer().isActive());

    // Showing the same block again moves the highlight and keeps the thumbnails.
    const std::vector<TThumbFrame*> before = form->Thumbnails();
    EXPECT_FALSE(Show(7, paths, paths[1]));
    EXPECT_EQ(form->Thumbnails(), before);
    EXPECT_TRUE(before[1]->Highlighted());
    Show(7, paths, paths[2]);
    EXPECT_FALSE(before[1]->Highlighted());
    EXPECT_TRUE(before[2]->Highlighted());
    // A file that is no thumbnail leaves the highlight where it was.
    Show(7, paths, root + "elsewhere.png");
    EXPECT_TRUE(before[2]->Highlighted());

    // Another block is a new column, loaded from its start.
    Show(8, Pictures(2, "q"));
    ASSERT_EQ(form->Thumbnails().size(), 2u);
    EXPECT_EQ(LoadedCount(), 0);
    EXPECT_EQ(form->CurrentBlock(), 8);
}

TEST_F(ImagePreviewForm, RebuildingWhileAPictureIsReadDropsItsResult) {
    const std::vector<std::string> first = Pictures(2, "a");
    Show(1, first);
    form->LoaderTimerTimer(); // a.png is on its way
    const std::vector<std::string> second = Pictures(2, "b");
    Show(2, second);
    EXPECT_FALSE(form->Loading());
    Tick();
    // The new column's first picture comes in; the old one's result found no frame of its own.
    QTest::qWait(50);
    EXPECT_EQ(LoadedCount(), 1);
    EXPECT_EQ(form->Thumbnails()[0]->LoadedFile(), second[0]);
}

TEST_F(ImagePreviewForm, SizeText) {
    EXPECT_EQ(PictureSizeText(1024, 768, 245 * 1024 + 1023), "1024 x 768 pixel, 245 kb");
    EXPECT_EQ(PictureSizeText(10, 20, 1536), "10 x 20 pixel, 1 kb");
    EXPECT_EQ(PictureSizeText(1, 1, 1023), "1 x 1 pixel, 0 kb");
    EXPECT_EQ(PictureSizeText(70000, 50000, uint64_t(5) << 32), "70000 x 50000 pixel, 20971520 kb");

    // A 10 x 20 picture padded to 1536 bytes (decoders ignore bytes after its end).
    const std::string path = root + "small.png";
    WritePicture(path, 10, 20);
    const auto size = fs::file_size(path);
    ASSERT_LT(size, 1536u);
    std::ofstream(path, std::ios::binary | std::ios::app) << std::string(1536 - size, '\0');
    ASSERT_EQ(fs::file_size(path), 1536u);
    Show(1, {path});
    Tick();
    EXPECT_EQ(form->Thumbnails()[0]->SizeLabel()->text(), "10 x 20 pixel, 1 kb");
    // Small pictures are never enlarged.
    EXPECT_EQ(form->Thumbnails()[0]->Image()->size(), QSize(10, 20));
    EXPECT_EQ(form->Thumbnails()[0]->height(), 20 + 80);
}

TEST_F(ImagePreviewForm, SinglePictureBlockShrinksTheWindowAndTheNextBlockRestoresIt) {
    EXPECT_EQ(form->ClientSize(), QSize(TPreviewForm::ColumnWidth, 506));
    Show(1, Pictures(2, "a"));
    EXPECT_EQ(form->ClientSize().height(), 506);
    Show(2, Pictures(1, "b"));
    EXPECT_EQ(form->ClientSize().height(), 284);
    EXPECT_EQ(form->RememberedClientHeight(), 506);
    Show(3, Pictures(1, "c"));
    EXPECT_EQ(form->ClientSize().height(), 284);
    EXPECT_EQ(form->RememberedClientHeight(), 506);
    Show(4, Pictures(3, "d"));
    EXPECT_EQ(form->ClientSize().height(), 506);

    // A height the user chose is what comes back; a window smaller than 284 is left alone.
    form->SetClientSize(TPreviewForm::ColumnWidth, 400);
    Show(5, Pictures(1, "e"));
    EXPECT_EQ(form->ClientSize().height(), 284);
    Show(6, Pictures(2, "f"));
    EXPECT_EQ(form->ClientSize().height(), 400);
    form->SetClientSize(TPreviewForm::ColumnWidth, 200);
    Show(7, Pictures(1, "g"));
    EXPECT_EQ(form->ClientSize().height(), 284);
    EXPECT_EQ(form->RememberedClientHeight(), 400);
}

TEST(ImagePreviewPlace, LargePictureShrinksToTheFreeAreaAndIsCentred) {
    struct Case {
        int clientWidth, clientHeight, pictureWidth, pictureHeight;
        QRect rect;
        bool stretch;
    };
    // The column is 244 wide; the free area is what lies right of it.
    const Case cases[] = {
        {1044, 600, 400, 300, {444, 150, 400, 300}, false}, // fits: never enlarged
        {1044, 600, 1600, 600, {244, 150, 800, 300}, true}, // too wide
        {1044, 600, 800, 1200, {444, 0, 400, 600}, true},   // too high
        {1044, 600, 800, 600, {244, 0, 800, 600}, false},   // exactly the free area
        {1044, 600, 1600, 1500, {324, 0, 640, 600}, true},  // too wide, then still too high
        {249, 101, 10, 5, {244, 49, 5, 2}, true},           // 2.5 rounds to the even 2; odd rests truncate
        {251, 101, 14, 3, {244, 49, 7, 2}, true},           // 1.5 rounds to the even 2
        {1044, 600, 0, 300, {644, 150, 0, 300}, false},     // a picture without width is left as it is
    };
    for (const Case& c : cases) {
        const TBigImagePlace place =
            BigImagePlace(TPreviewForm::ColumnWidth, c.clientWidth, c.clientHeight, c.pictureWidth, c.pictureHeight);
        EXPECT_EQ(place.rect, c.rect) << c.pictureWidth << "x" << c.pictureHeight << " in " << c.clientWidth << "x"
                                      << c.clientHeight;
        EXPECT_EQ(place.stretch, c.stretch) << c.pictureWidth << "x" << c.pictureHeight;
    }
}

TEST(ImagePreviewPlace, FirstShownBesideTheMainWindowAndOnTheScreen) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize preview(252, 560);
    struct Case {
        QRect main;
        QPoint at;
    };
    const Case cases[] = {
        {{400, 100, 860, 760}, {140, 100}}, // left of it
        {{100, 100, 860, 760}, {968, 100}}, // no room on the left: right of it
        {{0, 600, 1920, 400}, {833, 519}},  // no room beside it: centred, kept on the screen
        {{300, -50, 860, 760}, {40, 0}},    // the top stays on the screen
        {{300, 900, 860, 760}, {40, 520}},  // and so does the bottom
    };
    for (const Case& c : cases)
        EXPECT_EQ(PreviewPlace(c.main, preview, screen), c.at) << c.main.x() << "," << c.main.y();
}

TEST_F(ImagePreviewForm, ThumbnailClickShowsThePictureLargeAndAClickOnItGoesBack) {
    const std::vector<std::string> paths = Pictures(2);
    WritePicture(paths[1], 3000, 1000);
    Show(1, paths);
    LoadAll();
    TThumbFrame* frame = form->Thumbnails()[1];
    QTest::mouseClick(frame->Image(), Qt::LeftButton);
    EXPECT_TRUE(frame->Highlighted());
    EXPECT_TRUE(form->isMaximized());
    QTRY_VERIFY(form->ShowsLargeImage());
    // Fitted to the screen less room for the column, then to the free area.
    const QSize screen = form->screen()->size();
    const QSize fitted = form->BigPictureSize();
    EXPECT_LE(fitted.width(), screen.width() - 220);
    EXPECT_LE(fitted.height(), screen.height() - 50);
    QLabel* big = form->Form().BigImage;
    const QSize client = form->Form().ClientPanel->size();
    const TBigImagePlace place =
        BigImagePlace(TPreviewForm::ColumnWidth, client.width(), client.height(), fitted.width(), fitted.height());
    EXPECT_EQ(big->geometry(), place.rect);
    EXPECT_GE(big->x(), TPreviewForm::ColumnWidth);

    QTest::mouseClick(big, Qt::LeftButton);
    EXPECT_FALSE(form->ShowsLargeImage());
    EXPECT_FALSE(form->isMaximized());
    EXPECT_EQ(form->ClientSize().width(), TPreviewForm::ColumnWidth);
    EXPECT_FALSE(frame->Highlighted());

    // Closing from the large view also returns to the column.
    QTest::mouseClick(frame->Image(), Qt::LeftButton);
    QTRY_VERIFY(form->ShowsLargeImage());
    form->close();
    EXPECT_FALSE(form->ShowsLargeImage());
    EXPECT_FALSE(form->isMaximized());
    EXPECT_EQ(form->ClientSize().width(), TPreviewForm::ColumnWidth);
}

// Files in a block that are no readable pictures keep their placeholders, are
// never opened unless they are regular files, and a click on them shows nothing.
TEST_F(ImagePreviewForm, FilesThatAreNoReadablePicturesKeepThePlaceholders) {
    const std::string picture = root + "real.png";
    WritePicture(picture, 40, 30);
    const std::string fifo = root + "fifo.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink(picture, root + "link.png");
    fs::create_directory(root + "folder.png");
    WriteBytes(root + "empty.png", "");
    WriteBytes(root + "text.png", "no picture at all, only words");
    std::string cut;
    {
        QFile f(QString::fromStdString(picture));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        cut = f.read(20).toStdString();
    }
    WriteBytes(root + "cut.png", cut);
    const std::vector<std::string> paths = {
        root + "fifo.png", root + "link.png", root + "folder.png",  root + "empty.png",
        root + "text.png", root + "cut.png",  root + "missing.png", picture};
    for (const std::string& p : paths) EXPECT_EQ(LooksLikePicture(p), p == picture || p == root + "cut.png") << p;

    Show(1, paths);
    LoadAll();
    ASSERT_EQ(form->Thumbnails().size(), paths.size());
    for (const TThumbFrame* f : form->Thumbnails()) {
        const bool real = f == form->Thumbnails().back();
        EXPECT_EQ(f->LoadedFile().empty(), !real) << f->LoadedFile();
        EXPECT_EQ(f->FnLabel()->text() == "-", !real);
        EXPECT_EQ(f->SizeLabel()->text() == "-", !real);
        EXPECT_EQ(f->height(), real ? 30 + 80 : TThumbFrame::DefaultHeight);
        EXPECT_TRUE(f->PendingFile().empty()); // tried once, never again
    }
    // A failed thumbnail has nothing to show large: the column stays, unhighlighted.
    QTest::mouseClick(form->Thumbnails()[4]->Image(), Qt::LeftButton);
    EXPECT_FALSE(form->isMaximized());
    EXPECT_FALSE(form->ShowsLargeImage());
    EXPECT_FALSE(form->Thumbnails()[4]->Highlighted());
    EXPECT_EQ(form->ClientSize().width(), TPreviewForm::ColumnWidth);
}

TEST_F(ImagePreviewForm, WheelScrollsTheColumnByHalfTheDelta) {
    Show(1, Pictures(8));
    LoadAll();
    QApplication::processEvents();
    QScrollBar* bar = form->Form().ScrollBox->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 300);
    EXPECT_EQ(bar->value(), 0);
    form->ScrollBy(-120);
    EXPECT_EQ(bar->value(), 60);
    form->ScrollBy(-7); // the half is truncated toward zero
    EXPECT_EQ(bar->value(), 63);
    form->ScrollBy(7);
    EXPECT_EQ(bar->value(), 60);

    // The window's own wheel, and the wheel the main window passes on only from strictly inside it.
    QWheelEvent wheel(QPointF(10, 10), form->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, -240), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(form.get(), &wheel);
    EXPECT_EQ(bar->value(), 180);
    // Over the thumbnails themselves too, whatever the desktop's lines per notch.
    QApplication::setWheelScrollLines(7);
    QWidget* viewport = form->Form().ScrollBox->viewport();
    QWheelEvent overColumn(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), {}, QPoint(0, 120), Qt::NoButton,
                           {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &overColumn);
    EXPECT_EQ(bar->value(), 120);
    QApplication::setWheelScrollLines(3);
}

// The preview in the real main window: a search by names lists a block of
// pictures with a text file among them.
class ImagePreviewWindow : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetSettingsFileForTests(dir.filePath("settings.ini"));
        root = QDir(dir.path()).canonicalPath().toStdString() + "/";
        fs::create_directories(root + "d");
        WritePicture(root + "d/holiday1.png", 300, 200, Qt::red);
        WritePicture(root + "d/holiday2.png", 200, 300, Qt::green);
        WritePicture(root + "d/holiday3.png", 120, 90, Qt::blue);
        WriteBytes(root + "d/holiday4.png", "only text");
        WriteBytes(root + "d/notes-a.txt", "text");
        WriteBytes(root + "d/notes-b.txt", "text");
        window = std::make_unique<TMainWindow>();
        window->SetProgramLanguageAndRefresh("DE");
        window->show();
        Ui::TMainWindow& u = window->Form();
        u.CompareContentsCheck->setChecked(false);
        u.CompareNamesCheck->setChecked(true);
        u.NamePercentEd->setText("80%");
        u.FolderEd->setCurrentText(QString::fromStdString(root + "d"));
        QSignalSpy finished(window.get(), &TMainWindow::SearchFinished);
        window->Search().FindBtnClick();
        if (window->Search().Running()) {
            ASSERT_TRUE(finished.wait(20000));
        }
    }
    void TearDown() override {
        HidePreview(true);
        window.reset();
    }
    int RowOf(const std::string& rel) {
        TResultListModel& model = window->ResultView().Model();
        for (int r = 0; r < model.rowCount(); ++r)
            if (model.FullPath(r) == root + rel) return r;
        return -1;
    }
    void Click(const std::string& rel) {
        const int row = RowOf(rel);
        ASSERT_GE(row, 0) << rel;
        // A click on the name, clear of the mark picture.
        QListView* box = window->ResultView().MainBox();
        const QModelIndex index = window->ResultView().Model().index(row);
        box->scrollTo(index);
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(60, box->visualRect(index).center().y()));
    }
    void Select(const std::string& rel) {
        Click(rel);
        Settle();
    }
    // Until the block's pictures are told (their headers are read on a helper thread).
    void Settle() { QTRY_VERIFY(!window->PreviewCheckPending()); }
    TPreviewForm* Preview() { return PreviewForm(window.get()); }
    std::vector<std::string> Files() {
        std::vector<std::string> files;
        for (const TThumbFrame* f : Preview()->Thumbnails()) files.push_back(f->PendingFile() + f->LoadedFile());
        return files;
    }

    QTemporaryDir dir;
    std::string root;
    std::unique_ptr<TMainWindow> window;
};

TEST_F(ImagePreviewWindow, SelectionShowsTheBlocksPicturesAndTheSwitchesHideThem) {
    ASSERT_GE(RowOf("d/holiday1.png"), 0);
    Select("d/holiday2.png");
    ASSERT_TRUE(IsPreviewVisible());
    // The text file of the block is no picture and gets no thumbnail.
    EXPECT_EQ(Files(),
              (std::vector<std::string>{root + "d/holiday1.png", root + "d/holiday2.png", root + "d/holiday3.png"}));
    QTRY_VERIFY(!Preview()->LoaderTimer().isActive());
    Select("d/holiday3.png");
    EXPECT_TRUE(Preview()->Thumbnails()[2]->Highlighted());

    // A block without pictures hides the window but keeps the thumbnails.
    Select("d/notes-a.txt");
    EXPECT_FALSE(IsPreviewVisible());
    const int block = Preview()->CurrentBlock();
    EXPECT_GE(block, 0);

    // Esc, the close button and "Ausblenden" hide the window; the preview stays on.
    const std::vector<std::function<void()>> closers = {
        [&] { QTest::keyClick(Preview(), Qt::Key_Escape); }, [&] { Preview()->close(); },
        [&] { Preview()->Form().Visible1->trigger(); },
        [&] { QTest::keyClick(window->ResultView().MainBox(), Qt::Key_Escape); }};
    for (std::size_t i = 0; i < closers.size(); ++i) {
        Select(i % 2 ? "d/holiday1.png" : "d/holiday2.png");
        ASSERT_TRUE(IsPreviewVisible()) << i;
        closers[i]();
        EXPECT_FALSE(IsPreviewVisible()) << i;
        EXPECT_TRUE(window->Form().ImagePreview1->isChecked()) << i;
        EXPECT_EQ(Preview()->Thumbnails().size(), 3u) << i;
    }

    // "Abschalten" switches the preview off and forgets the block.
    Select("d/holiday1.png");
    ASSERT_TRUE(IsPreviewVisible());
    Preview()->Form().View1->trigger();
    EXPECT_FALSE(IsPreviewVisible());
    EXPECT_FALSE(window->Form().ImagePreview1->isChecked());
    EXPECT_TRUE(Preview()->Form().View1->isChecked());
    EXPECT_TRUE(Preview()->Thumbnails().empty());
    EXPECT_EQ(Preview()->CurrentBlock(), -1);
    Select("d/holiday2.png");
    EXPECT_FALSE(IsPreviewVisible());

    // The menu entry switches it back on and shows the selected row's block.
    window->Form().ImagePreview1->trigger();
    Settle();
    EXPECT_TRUE(IsPreviewVisible());
    EXPECT_EQ(Preview()->Thumbnails().size(), 3u);
    window->Form().ImagePreview1->trigger();
    EXPECT_FALSE(IsPreviewVisible());
    EXPECT_TRUE(Preview()->Thumbnails().empty());
}

// Walking the rows of the block the preview holds opens none of its files
// again: on a slow drive every header read would hold up each step.
TEST_F(ImagePreviewWindow, WalkingTheShownBlockOpensNoFileAgain) {
    Select("d/holiday1.png");
    ASSERT_TRUE(IsPreviewVisible());
    QTRY_VERIFY(!Preview()->LoaderTimer().isActive());
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (root + "d").c_str(), IN_OPEN), 0);
    for (const char* rel : {"d/holiday2.png", "d/holiday4.png", "d/holiday3.png"}) Select(rel);
    EXPECT_EQ(Files().size(), 3u);
    EXPECT_TRUE(Preview()->Thumbnails()[2]->Highlighted());
    alignas(inotify_event) char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "a file was opened";
    ::close(watch);
}

// The pictures are told on a helper thread, and what the user does meanwhile
// wins: a preview hidden or a row left while the check runs is not brought back
// by its answer.
TEST_F(ImagePreviewWindow, AnswersOfChecksOvertakenByTheUserAreDropped) {
    Click("d/holiday1.png");
    ASSERT_TRUE(window->PreviewCheckPending());
    QTest::keyClick(window->ResultView().MainBox(), Qt::Key_Escape);
    Settle();
    EXPECT_FALSE(IsPreviewVisible());

    Click("d/holiday2.png");
    Click("d/notes-a.txt");
    Settle();
    EXPECT_FALSE(IsPreviewVisible());
    Select("d/holiday3.png");
    EXPECT_TRUE(IsPreviewVisible());
    EXPECT_EQ(Files().size(), 3u);
}

TEST_F(ImagePreviewWindow, TheMainWindowPassesTheWheelOnOnlyFromInsideThePreview) {
    Select("d/holiday1.png");
    ASSERT_TRUE(IsPreviewVisible());
    TPreviewForm* preview = Preview();
    preview->SetClientSize(TPreviewForm::ColumnWidth, 200); // room to scroll
    QApplication::processEvents();
    QTRY_VERIFY(!preview->LoaderTimer().isActive());
    QScrollBar* bar = preview->Form().ScrollBox->verticalScrollBar();
    QTRY_VERIFY(bar->maximum() >= 100);
    bar->setValue(0);
    const QRect r = preview->frameGeometry();
    auto wheelAt = [&](QPoint global) {
        QWheelEvent wheel(QPointF(5, 5), QPointF(global), {}, QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(window.get(), &wheel);
    };
    wheelAt(r.center());
    EXPECT_EQ(bar->value(), 60);
    // On the edge is not inside.
    wheelAt(r.topLeft());
    wheelAt(QPoint(r.left() + r.width(), r.center().y()));
    EXPECT_EQ(bar->value(), 60);
    // Over the result list the wheel still scrolls the list, not the preview.
    QListView* box = window->ResultView().MainBox();
    QWheelEvent overList(QPointF(5, 5), box->viewport()->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, -120), Qt::NoButton,
                         {}, Qt::NoScrollPhase, false);
    if (!r.contains(box->viewport()->mapToGlobal(QPoint(5, 5)))) {
        QApplication::sendEvent(box->viewport(), &overList);
        EXPECT_EQ(bar->value(), 60);
    }
}

TEST_F(ImagePreviewWindow, StartingASearchForgetsThePreview) {
    Select("d/holiday1.png");
    ASSERT_TRUE(IsPreviewVisible());
    QSignalSpy finished(window.get(), &TMainWindow::SearchFinished);
    window->Search().FindBtnClick();
    EXPECT_FALSE(IsPreviewVisible());
    EXPECT_EQ(Preview()->CurrentBlock(), -1);
    if (window->Search().Running()) {
        ASSERT_TRUE(finished.wait(20000));
    }
}

} // namespace
