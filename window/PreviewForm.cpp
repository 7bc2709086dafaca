/*
 * Runs a single preview tool window, created on first use and reached through the free functions
 * at the end, that shows a result block's pictures as a column of thumbnail frames and a clicked
 * one large beside it. ShowBlockPreview builds one frame per path; a 50 ms timer then hands the
 * frames' files one at a time to a one-thread decoder pool, and each answer comes back on the GUI
 * thread. A generation counter voids answers for a rebuilt column, a request counter those for an
 * overtaken click. Hidings raise a hide count that callers compare to drop their own stale
 * answers.
 */
#include "window/PreviewForm.h"

#include "ui_PreviewForm.h"

#include "engine/BitmapFit.h"
#include "engine/FileCompare.h"
#include "engine/ImageDecoder.h"
#include "language/ui/FormTranslation.h"
#include "window/ResultListModel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>

namespace {

// Null once the form is deleted; PreviewForm then creates a new one, and the other free functions
// test it first.
QPointer<TPreviewForm> preview;
// Set through SetPreviewSwitchOffHandler and called from View1Click.
std::function<void()> switchOff;
uint64_t hideCount = 0; // hidings asked for, by the user or the program

const QColor HighlightColour(165, 190, 233);

// The QImage over the bitmap's bytes does not own them; copy() gives it its own data. The stride
// lets padded rows be read right.
QImage ToImage(const TBitmap24& bmp) {
    if (bmp.Empty()) return {};
    return QImage(bmp.bytes.data(), bmp.width, bmp.height, static_cast<qsizetype>(bmp.Stride()), QImage::Format_BGR888)
        .copy();
}

} // namespace

// Only a left-button release still inside the label counts, so a press dragged off it does
// nothing.
void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

// Paints the text itself, elided in the mode given at construction, over the full contents width.
void TElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = contentsRect();
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(text(), mode_, area.width()));
}

// width and height keep the real size for the size line, taken before Fit shrinks the bitmap;
// loaded is true only when a bitmap survives.
TPreviewPicture LoadPreviewPicture(const std::string& path, int32_t maxWidth, int32_t maxHeight) {
    TPreviewPicture picture;
    // A missing or empty file keeps its placeholders; what is no regular file is never opened.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return picture;
    picture.fileSize = static_cast<uint64_t>(st.st_size);
    if (!imagedecoder::LoadBitmap(path, picture.bitmap)) return picture;
    picture.width = picture.bitmap.width;
    picture.height = picture.bitmap.height;
    bitmapfit::Fit(picture.bitmap, maxWidth, maxHeight);
    picture.loaded = !picture.bitmap.Empty();
    return picture;
}

QString PictureSizeText(int32_t width, int32_t height, uint64_t fileSize) {
    // Integer division: 1500 bytes show as 1 kb, anything below 1024 as 0 kb.
    return QStringLiteral("%1 x %2 pixel, %3 kb").arg(width).arg(height).arg(fileSize / 1024);
}

// True only for the five formats listed, judged by the content, so the file name's extension plays
// no part.
bool LooksLikePicture(const std::string& path) {
    // The opening refuses links, FIFOs and anything else that is not a regular file.
    uint64_t size = 0;
    platform::TFileHandle handle = filecompare::OpenRegularFile(path, &size);
    if (!handle || size == 0) return false;
    QFile file;
    // Release comes only after the QFile has accepted the handle, which it then closes itself.
    if (!file.open(handle.Get(), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) return false;
    handle.Release();
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    return format == "bmp" || format == "gif" || format == "jpeg" || format == "png" || format == "tiff";
}

// Fits the picture right of the column and never enlarges it, since f only shrinks. Client 1000 x
// 600, column 200, picture 1600 x 900: w is 800, f = 0.5, 450 fits in 600, so the rect is 800 x
// 450 at (200, 75) and stretch is set. A picture with a zero side keeps f = 1.
TBigImagePlace BigImagePlace(int columnWidth, int clientWidth, int clientHeight, int pictureWidth, int pictureHeight) {
    const int w = clientWidth - columnWidth;
    const int h = clientHeight;
    double f = 1.0;
    if (pictureWidth > 0 && pictureHeight > 0) {
        if (w < pictureWidth) f = double(w) / pictureWidth;
        if (h <= pictureHeight * f) f = double(h) / pictureHeight;
    }
    // nearbyint rounds halves to even under the default rounding mode.
    const int width = static_cast<int>(std::nearbyint(pictureWidth * f));
    const int height = static_cast<int>(std::nearbyint(pictureHeight * f));
    TBigImagePlace place;
    place.rect = QRect(columnWidth + (w - width) / 2, (h - height) / 2, width, height);
    place.stretch = width != pictureWidth;
    return place;
}

// Tries 8 pixels left of the main window, then 8 pixels right, then centred and clamped to the
// screen; main left 900, preview 300 wide, screen from 0: x = 900 − 8 − 300 = 592.
QPoint PreviewPlace(const QRect& main, const QSize& preview, const QRect& screen) {
    constexpr int gap = 8;
    // The max keeps clamp's upper bound from falling below its lower one when the preview is
    // taller than the screen.
    const int top =
        std::clamp(main.top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - preview.height()));
    if (main.left() - gap - preview.width() >= screen.left()) return {main.left() - gap - preview.width(), top};
    if (main.right() + 1 + gap + preview.width() <= screen.right() + 1) return {main.right() + 1 + gap, top};
    const QPoint centred = main.center() - QPoint(preview.width() / 2, preview.height() / 2);
    return {std::clamp(centred.x(), screen.left(), std::max(screen.left(), screen.right() + 1 - preview.width())),
            std::clamp(centred.y(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - preview.height()))};
}

// ---------------------------------------------------------------------------

TThumbFrame::TThumbFrame(const std::string& pendingFile, QWidget* parent)
    : QFrame(parent), fullPanel_(new QWidget(this)), image_(new TClickLabel(fullPanel_)),
      fnLabel_(new TElidedLabel(Qt::ElideMiddle, fullPanel_)), dirLabel_(new TElidedLabel(Qt::ElideLeft, fullPanel_)),
      sizeLabel_(new QLabel(fullPanel_)), pendingFile_(pendingFile) {
    // 11-pixel Arial throughout; the frame has DefaultHeight until a picture arrives.
    QFont small(QStringLiteral("Arial"));
    small.setPixelSize(11);
    setFont(small);
    setFixedHeight(DefaultHeight);
    fullPanel_->setObjectName(QStringLiteral("FullPanel"));
    image_->setObjectName(QStringLiteral("Image"));
    fnLabel_->setObjectName(QStringLiteral("FnLabel"));
    dirLabel_->setObjectName(QStringLiteral("DirLabel"));
    sizeLabel_->setObjectName(QStringLiteral("SizeLabel"));
    image_->setCursor(Qt::PointingHandCursor);
    image_->move(12, 8);
    image_->resize(64, 64);
    for (QLabel* label : {fnLabel_, dirLabel_, sizeLabel_}) label->setText(QStringLiteral("-"));
    QFont bold = fnLabel_->font();
    bold.setBold(true);
    fnLabel_->setFont(bold);
    connect(image_, &TClickLabel::clicked, this, [this] { emit ImageClicked(this); });
    PlaceLabels();
}

void TThumbFrame::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    PlaceLabels();
}

// All lines are measured from the bottom: ShowPicture makes the frame picture height + 80, so a
// 64-pixel picture, ending at 72, gives a 144 frame with the name line at 78.
void TThumbFrame::PlaceLabels() {
    fullPanel_->setGeometry(rect());
    // The labels keep their distance to the bottom, so they move below a loaded picture.
    const int width = std::max(0, this->width() - 16 - 6);
    const int lineHeight = fontMetrics().height() + 2;
    fnLabel_->setGeometry(16, height() - 66, width, lineHeight);
    dirLabel_->setGeometry(16, height() - 50, width, lineHeight);
    sizeLabel_->setGeometry(16, height() - 30, width, lineHeight);
}

void TThumbFrame::ShowPicture(const std::string& path, const TPreviewPicture& picture) {
    const QString shown = DisplayPath(path);
    const qsizetype slash = shown.lastIndexOf(QLatin1Char('/'));
    // Split at the last slash: the bold label gets the name, the folder keeps its trailing slash;
    // with no slash, -1 makes the whole text the name and the folder empty.
    fnLabel_->setText(shown.mid(slash + 1));
    fnLabel_->setToolTip(shown.mid(slash + 1));
    dirLabel_->setText(shown.left(slash + 1));
    dirLabel_->setToolTip(dirLabel_->text());
    sizeLabel_->setText(PictureSizeText(picture.width, picture.height, picture.fileSize));
    image_->resize(picture.bitmap.width, picture.bitmap.height);
    image_->setPixmap(QPixmap::fromImage(ToImage(picture.bitmap)));
    setFixedHeight(picture.bitmap.height + 80);
    // Set only here: a frame whose picture never loaded has an empty LoadedFile, is never matched
    // for highlighting, and its click returns to the thumbnails.
    loadedFile_ = path;
}

void TThumbFrame::SetHighlight(bool on) {
    highlighted_ = on;
    // Without its own background the panel shows the column's colour.
    fullPanel_->setAutoFillBackground(on);
    if (on) {
        QPalette pal = fullPanel_->palette();
        pal.setColor(QPalette::Window, HighlightColour);
        fullPanel_->setPalette(pal);
    }
    fullPanel_->update();
}

// ---------------------------------------------------------------------------

// A tool window like the hints and the legend: it opens where the hints
// stand, and window managers keep tool windows above the program's normal ones.
TPreviewForm::TPreviewForm(QWidget* mainWindow)
    : QMainWindow(mainWindow, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                  Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TPreviewForm>()), mainWindow_(mainWindow) {
    ui->setupUi(this);
    QFont form(QStringLiteral("Verdana"));
    form.setPixelSize(13);
    setFont(form);
    // Appearing must not take the keyboard from the result list the user walks through.
    setAttribute(Qt::WA_ShowWithoutActivating);
    ui->ClientPanel->installEventFilter(this);
    // The column scrolls by the wheel's own rule, not by the desktop's lines per notch.
    ui->ScrollBox->viewport()->installEventFilter(this);
    connect(ui->BigImage, &TClickLabel::clicked, this, &TPreviewForm::BigImageClick);
    connect(ui->Visible1, &QAction::triggered, this, &TPreviewForm::Visible1Click);
    connect(ui->View1, &QAction::triggered, this, &TPreviewForm::View1Click);
    ui->ThumbLayout->addStretch(1);
    ui->ScrollBox->verticalScrollBar()->setSingleStep(20);
    // Every 50 ms the timer looks for the next frame still waiting.
    loaderTimer_.setInterval(50);
    connect(&loaderTimer_, &QTimer::timeout, this, &TPreviewForm::LoaderTimerTimer);
    // One decoding thread that stays: its decoder memory is reused from picture to picture.
    decoder_.setMaxThreadCount(1);
    decoder_.setExpiryTimeout(-1);

    // 506 is the client height for blocks of several pictures until a single picture makes the
    // form remember another.
    rememberedHeight_ = 506;
    SetClientSize(ColumnWidth, rememberedHeight_);
    TranslateForm(this);
}

// The timer stops so it queues nothing more; queued decodes are dropped and the running one
// awaited before the frames go.
TPreviewForm::~TPreviewForm() {
    loaderTimer_.stop();
    decoder_.clear();
    decoder_.waitForDone();
    DropAll();
}

int TPreviewForm::MenuHeight() const { return menuBar() ? menuBar()->sizeHint().height() : 0; }

QSize TPreviewForm::ClientSize() const { return {width(), height() - MenuHeight()}; }

void TPreviewForm::SetClientSize(int width, int height) { resize(width, height + MenuHeight()); }

bool TPreviewForm::ShowsLargeImage() const { return ui->BigImage->isVisible(); }

void TPreviewForm::Decode(std::function<TPreviewPicture()> work, std::function<void(TPreviewPicture&)> done) {
    // The form waits for the decoding thread before it goes, so the result
    // always finds it; a result posted to it is dropped with it.
    decoder_.start([this, work = std::move(work), done = std::move(done)]() mutable {
        // The result reaches the form's thread in a shared pointer; done runs there.
        auto result = std::make_shared<TPreviewPicture>(work());
        QMetaObject::invokeMethod(
            this, [result, done] { done(*result); }, Qt::QueuedConnection);
    });
}

// The new generation voids the answer of a decode still running for an old frame; loading_ is
// reset here because that answer will not do it.
void TPreviewForm::DropAll() {
    loaderTimer_.stop();
    loading_ = false;
    ++generation_;
    for (TThumbFrame* frame : thumbs_) delete frame;
    thumbs_.clear();
}

void TPreviewForm::AddFrame(const std::string& path) {
    ui->ScrollBox->verticalScrollBar()->setValue(0);
    auto* frame = new TThumbFrame(path, ui->ThumbColumn);
    // Before the closing stretch, so the column stays packed at the top.
    ui->ThumbLayout->insertWidget(ui->ThumbLayout->count() - 1, frame);
    connect(frame, &TThumbFrame::ImageClicked, this, &TPreviewForm::ThumbClick);
    thumbs_.push_back(frame);
}

bool TPreviewForm::ShowBlockPreview(int block, const std::vector<std::string>& paths, const std::string& selected) {
    const bool listGiven = !paths.empty();
    // A new block remembers its paths even when the list is empty but rebuilds the frames only for
    // a given list; the same block keeps its frames and loaded pictures.
    if (block != currentBlock_) {
        currentBlock_ = block;
        blockPaths_ = paths;
        if (listGiven) {
            DropAll();
            for (const std::string& path : paths) AddFrame(path);
        }
    }
    // Needs more than one path, and a frame whose picture has loaded, since it matches by
    // LoadedFile.
    if (!selected.empty() && paths.size() > 1) {
        auto match = std::find_if(thumbs_.begin(), thumbs_.end(),
                                  [&](const TThumbFrame* f) { return f->LoadedFile() == selected; });
        if (match != thumbs_.end()) {
            for (TThumbFrame* frame : thumbs_) frame->SetHighlight(false);
            (*match)->SetHighlight(true);
            // The row the user walks to is worth seeing, also further down a long column.
            ui->ScrollBox->ensureWidgetVisible(*match, 0, 0);
        }
    }
    bool shown = false;
    if (!isVisible()) {
        // Placed on the first showing only; later the window stays where the user left it.
        if (!placed_ && mainWindow_) {
            placed_ = true;
            // The frame is not known before the first showing: room for a title bar and borders.
            const QSize frame = size() + QSize(8, 32);
            const QScreen* screen = mainWindow_->screen();
            const QRect main = mainWindow_->frameGeometry();
            move(PreviewPlace(main, frame, screen ? screen->availableGeometry() : main));
        }
        show();
        // Lets the showing take effect, without user input, before the client size is read.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        shown = true;
    }
    const QSize client = ClientSize();
    // Only at column width, not while a large picture is shown: a single picture shrinks the
    // client to SingleImageHeight, remembering a taller height, and several pictures restore that
    // height only from exactly SingleImageHeight, so a height the user set stays.
    if (listGiven && client.width() == ColumnWidth) {
        if (paths.size() == 1) {
            if (client.height() > SingleImageHeight) rememberedHeight_ = client.height();
            SetClientSize(ColumnWidth, SingleImageHeight);
        } else if (client.height() == SingleImageHeight) {
            SetClientSize(ColumnWidth, rememberedHeight_);
        }
    }
    loaderTimer_.start();
    // True only when this call opened the window.
    return shown;
}

void TPreviewForm::HidePreview(bool forget) {
    // close() runs closeEvent, which counts the hiding and returns to thumbnails; forget also
    // drops frames and block so the next request rebuilds the column.
    if (isVisible()) close();
    if (forget) {
        DropAll();
        currentBlock_ = -1;
        blockPaths_.clear();
    }
}

void TPreviewForm::ScrollBy(int wheelDelta) {
    QScrollBar* bar = ui->ScrollBox->verticalScrollBar();
    // One notch of 120 moves the column 60 pixels, up for a forward turn.
    bar->setValue(bar->value() - wheelDelta / 2);
}

void TPreviewForm::LoaderTimerTimer() {
    if (loading_) return;
    auto next =
        std::find_if(thumbs_.begin(), thumbs_.end(), [](const TThumbFrame* f) { return !f->PendingFile().empty(); });
    if (next == thumbs_.end()) {
        loaderTimer_.stop();
        // Nothing pending: the timer stops and EmptyMemoryStream is queued on the decoding thread,
        // behind any decode still there.
        decoder_.start([] { imagedecoder::EmptyMemoryStream(); });
        return;
    }
    loading_ = true;
    const std::string path = (*next)->TakePendingFile();
    // If the frame is deleted before the answer, the pointer is null and the picture is dropped.
    QPointer<TThumbFrame> frame = *next;
    const uint64_t generation = generation_;
    Decode([path] { return LoadPreviewPicture(path, ThumbSize, ThumbSize); },
           [this, frame, path, generation](TPreviewPicture& picture) {
               // A rebuilt column has cleared the guard already and waits for nothing of ours.
               if (generation != generation_) return;
               loading_ = false;
               if (frame && picture.loaded) frame->ShowPicture(path, picture);
           });
}

void TPreviewForm::ThumbClick(TThumbFrame* frame) {
    for (TThumbFrame* f : thumbs_) f->SetHighlight(false);
    frame->SetHighlight(true);
    ShowLarge(frame->LoadedFile());
}

void TPreviewForm::ShowLarge(const std::string& path) {
    if (path.empty()) {
        BackToThumbnails();
        return;
    }
    ui->BigImage->hide();
    if (!isMaximized()) showMaximized();
    // The large picture is what the user asked for: in front of the main window, and Esc reaches it.
    raise();
    activateWindow();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const QScreen* screen = this->screen();
    const QSize area = screen ? screen->size() : QSize(1024, 768);
    // Fitted to the screen, not the window: a 1920 x 1080 screen gives 1700 x 1030; without a
    // screen 1024 x 768 is assumed.
    const int fitWidth = area.width() - 220, fitHeight = area.height() - 50;
    // BackToThumbnails raises this number too, so a decode finishing after going back is ignored.
    const uint64_t request = ++bigRequest_;
    Decode([path, fitWidth, fitHeight] { return LoadPreviewPicture(path, fitWidth, fitHeight); },
           [this, request](TPreviewPicture& picture) {
               // Only the last click counts, and only while the window still waits for it.
               if (request != bigRequest_ || !isVisible() || !isMaximized()) return;
               // A picture that did not load returns the form to the thumbnails.
               if (!picture.loaded) {
                   BackToThumbnails();
                   return;
               }
               bigPicture_ = QSize(picture.bitmap.width, picture.bitmap.height);
               ui->BigImage->setPixmap(QPixmap::fromImage(ToImage(picture.bitmap)));
               ui->BigImage->show();
               FormResize();
           });
}

void TPreviewForm::BigImageClick() { BackToThumbnails(); }

void TPreviewForm::BackToThumbnails() {
    ++bigRequest_;
    ui->BigImage->hide();
    ui->BigImage->clear();
    bigPicture_ = {};
    for (TThumbFrame* f : thumbs_) f->SetHighlight(false);
    // The desktop restores a maximised window in its own time: the place and
    // height to keep are those from before the maximising, not the screen's.
    const bool maximised = isMaximized();
    const QRect normal = normalGeometry();
    if (maximised) setWindowState(windowState() & ~Qt::WindowMaximized);
    // Maximised: the geometry from before maximising is set, at column width; otherwise only the
    // width goes back to the column's.
    if (maximised && normal.isValid()) setGeometry(normal.x(), normal.y(), ColumnWidth, normal.height());
    else SetClientSize(ColumnWidth, ClientSize().height());
}

void TPreviewForm::FormResize() {
    // The column fills the left ColumnWidth at full height; a shown large picture gets the rest
    // through BigImagePlace.
    const QSize client = ui->ClientPanel->size();
    ui->ScrollBox->setGeometry(0, 0, ColumnWidth, client.height());
    if (!ui->BigImage->isVisible()) return;
    const TBigImagePlace place =
        BigImagePlace(ColumnWidth, client.width(), client.height(), bigPicture_.width(), bigPicture_.height());
    ui->BigImage->setGeometry(place.rect);
    ui->BigImage->setScaledContents(place.stretch);
}

bool TPreviewForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->ClientPanel && event->type() == QEvent::Resize) FormResize();
    if (watched == ui->ScrollBox->viewport() && event->type() == QEvent::Wheel) {
        ScrollBy(static_cast<QWheelEvent*>(event)->angleDelta().y());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TPreviewForm::closeEvent(QCloseEvent* event) {
    // Each close counts as a hiding, so answers the main window still waits for are dropped, and
    // the next showing starts with the thumbnails.
    ++hideCount;
    BackToThumbnails();
    event->accept();
}

void TPreviewForm::keyPressEvent(QKeyEvent* event) {
    // Esc hides the form; its block stays.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TPreviewForm::wheelEvent(QWheelEvent* event) {
    ScrollBy(event->angleDelta().y());
    event->accept();
}

void TPreviewForm::Visible1Click() { close(); }

void TPreviewForm::View1Click() {
    // The entry only looks like a switch that is on: it stays checked for the next time.
    ui->View1->setChecked(true);
    // The handler, when set, runs before the block is forgotten.
    if (switchOff) switchOff();
    HidePreview(true);
}

// ---------------------------------------------------------------------------

TPreviewForm* PreviewForm(QWidget* mainWindow) {
    // Created on first use with that call's main window as parent; later calls get the same form,
    // whatever window they pass.
    if (!preview) preview = new TPreviewForm(mainWindow);
    return preview;
}

bool ShowBlockPreview(QWidget* mainWindow, int block, const std::vector<std::string>& paths,
                      const std::string& selected) {
    // Without image decoders no window appears and false is returned.
    if (!imagedecoder::DecodersAvailable()) return false;
    return PreviewForm(mainWindow)->ShowBlockPreview(block, paths, selected);
}

void HidePreview(bool forget) {
    ++hideCount;
    if (preview) preview->HidePreview(forget);
}

uint64_t PreviewHideCount() { return hideCount; }

bool IsPreviewVisible() { return preview && preview->isVisible(); }

const std::vector<std::string>* PreviewedPaths(int block) { return preview ? preview->BlockPaths(block) : nullptr; }

void SetPreviewSwitchOffHandler(std::function<void()> handler) { switchOff = std::move(handler); }

bool ForwardWheelToPreview(const QPoint& globalPos, int wheelDelta) {
    if (!IsPreviewVisible()) return false;
    const QRect r = preview->frameGeometry();
    // Strict comparisons leave out points on the frame's left and top edge.
    const bool inside = globalPos.x() > r.left() && globalPos.x() < r.left() + r.width() && globalPos.y() > r.top() &&
                        globalPos.y() < r.top() + r.height();
    if (!inside) return false;
    preview->ScrollBy(wheelDelta);
    return true;
}
