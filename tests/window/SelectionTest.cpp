// Marking from the window over real searched files, offscreen: the context
// menu's block and folder entries, the folder dialog and the property dialog
// driven as a user drives them, and the way from a folder selection through
// the trash to one file left per block.
#include "tests/platform/PrivateTrash.h"

#include "tests/window/SearchedWindow.h"

#include "language/PhraseSystem.h"
#include "language/ui/FormTranslation.h"
#include "language/ui/Gradient.h"
#include "window/FoldersForm.h"
#include "window/SelectNamesForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <map>
#include <set>

namespace {

template <class W> W* Child(QWidget& form, const char* name) {
    W* w = form.findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

class TSelectionTest : public TSearchedWindowTest {
protected:
    TResultSelection& Selection() { return window->ResultView().Selection(); }
    Mark MarkOf(const std::string& rel) { return Model().Row(RowOf(rel)).rec.mark; }
    std::map<std::string, Mark> Marks() {
        std::map<std::string, Mark> m;
        for (int r = 0; r < Model().rowCount(); ++r)
            m[Model().FullPath(r).substr(root.size())] = Model().Row(r).rec.mark;
        return m;
    }
    // Selects the row of the file and runs a context menu entry on it.
    void RunEntry(const std::string& rel, const char* entry) {
        const int row = RowOf(rel);
        ASSERT_GE(row, 0) << rel;
        QListView* box = window->ResultView().MainBox();
        box->selectionModel()->setCurrentIndex(Model().index(row), QItemSelectionModel::ClearAndSelect);
        QAction* action = nullptr;
        for (QAction* a : box->actions())
            if (a->objectName() == QLatin1String(entry)) action = a;
        ASSERT_NE(action, nullptr) << entry;
        ASSERT_TRUE(action->isEnabled()) << entry;
        action->trigger();
    }
    std::set<std::string> Relative(const std::set<std::string>& folders) {
        std::set<std::string> out;
        for (const std::string& f : folders) out.insert(f.substr(0, root.size()) == root ? f.substr(root.size()) : f);
        return out;
    }
};

// The folder dialog's row of a folder below the root.
int ItemRow(TFoldersForm& f, const std::string& folder) {
    const auto& items = f.Items();
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].folder.size() >= folder.size() &&
            items[i].folder.compare(items[i].folder.size() - folder.size(), folder.size(), folder) == 0)
            return static_cast<int>(i);
    ADD_FAILURE() << folder;
    return -1;
}

FolderState StateOf(TFoldersForm& f, const std::string& folder) {
    const int row = ItemRow(f, folder);
    return row < 0 ? FolderState::Default : f.Items()[static_cast<std::size_t>(row)].state;
}

// A click on the row of the list at the given x (the state picture lies left of 18).
void ClickItem(TFoldersForm& f, const std::string& folder, int x) {
    QListWidget* list = Child<QListWidget>(f, "FolderListBox");
    const QRect r = list->visualItemRect(list->item(ItemRow(f, folder)));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(x, r.center().y()));
}

// The colour the list shows behind the folder's row, away from its text.
QColor Background(TFoldersForm& f, const std::string& folder) {
    QListWidget* list = Child<QListWidget>(f, "FolderListBox");
    const QImage shot = list->viewport()->grab().toImage();
    const QRect r = list->visualItemRect(list->item(ItemRow(f, folder)));
    return shot.pixelColor(list->viewport()->width() - 3, r.center().y());
}

TEST_F(TSelectionTest, ContextMenuEntriesOnBlocksAndFolders) {
    for (const char* f : {"a/", "b/", "c/"}) Write(std::string(f) + "x.txt", "x content");
    for (const char* f : {"a/", "b/"}) Write(std::string(f) + "y.bin", "y content");
    Search("");
    ASSERT_EQ(Model().rowCount(), 5);

    RunEntry("b/x.txt", "keepOnlyThisFile1");
    EXPECT_EQ(Marks(), (std::map<std::string, Mark>{{"a/x.txt", Mark::Delete},
                                                    {"b/x.txt", Mark::KeepProtected},
                                                    {"c/x.txt", Mark::Delete},
                                                    {"a/y.bin", Mark::Keep},
                                                    {"b/y.bin", Mark::Keep}}));

    // From the chosen row to the end every delete mark goes; rows above keep theirs.
    ClickMark("b/y.bin");
    const std::string first = RowOf("a/x.txt") < RowOf("a/y.bin") ? "a/y.bin" : "a/x.txt";
    std::map<std::string, Mark> before = Marks();
    RunEntry(first, "DelSelFromHere1");
    for (auto& [rel, mark] : before)
        if (RowOf(rel) >= RowOf(first) && mark == Mark::Delete) mark = Mark::Keep;
    EXPECT_EQ(Marks(), before);

    // The folder entries change the sets, then ask: the dialog shows the folder's new state.
    {
        TDialogAnswer<TFoldersForm> ask([](TFoldersForm& f) {
            EXPECT_EQ(StateOf(f, "/a/"), FolderState::Delete);
            EXPECT_EQ(StateOf(f, "/b/"), FolderState::Default);
            Child<QPushButton>(f, "OkBtn")->click();
        });
        RunEntry("a/y.bin", "ThisFolderToDelete1");
        EXPECT_EQ(ask.shown, 1);
    }
    EXPECT_EQ(Relative(Selection().FolderSets().deleteFolders), std::set<std::string>{"a/"});
    EXPECT_EQ(MarkOf("a/y.bin"), Mark::Delete);
    EXPECT_EQ(MarkOf("b/y.bin"), Mark::Keep);
    EXPECT_EQ(MarkOf("b/x.txt"), Mark::KeepProtected);

    // Cancelled: no mark changes, but the folder has moved between the sets all the same.
    before = Marks();
    {
        TDialogAnswer<TFoldersForm> ask([](TFoldersForm& f) { Child<QPushButton>(f, "CancelBtn")->click(); });
        RunEntry("a/y.bin", "ThisFolderNoDelete1");
        EXPECT_EQ(ask.shown, 1);
    }
    EXPECT_EQ(Marks(), before);
    EXPECT_EQ(Relative(Selection().FolderSets().keepFolders), std::set<std::string>{"a/"});
    EXPECT_TRUE(Selection().FolderSets().deleteFolders.empty());
    {
        TDialogAnswer<TFoldersForm> ask([](TFoldersForm& f) { Child<QPushButton>(f, "OkBtn")->click(); });
        RunEntry("a/y.bin", "ThisFolderNoDelete1");
    }
    EXPECT_EQ(MarkOf("a/y.bin"), Mark::KeepProtected);
    EXPECT_EQ(MarkOf("a/x.txt"), Mark::KeepProtected);
}

TEST_F(TSelectionTest, FolderDialogStatesButtonsAndColours) {
    const std::vector<std::string> folders = {"a/", "a/sub/", "a/sub/deep/", "a/sub/deep/deeper/", "b/"};
    for (const std::string& f : folders) Write(f + "1.txt", "same");
    Search("");
    ASSERT_EQ(Model().rowCount(), 5);
    QPushButton* foldersBtn = window->Form().AutoSelFoldersBtn;
    ASSERT_TRUE(foldersBtn->isEnabled());

    // Escape closes the untouched dialog; nothing changes.
    {
        TDialogAnswer<TFoldersForm> ask([](TFoldersForm& f) { QTest::keyClick(&f, Qt::Key_Escape); });
        foldersBtn->click();
        EXPECT_EQ(ask.shown, 1);
    }
    EXPECT_EQ(FoldersForm()->result(), QDialog::Rejected);

    {
        TDialogAnswer<TFoldersForm> ask([&](TFoldersForm& f) {
            EXPECT_EQ(f.Items().size(), folders.size());
            QPushButton* subDelete = Child<QPushButton>(f, "SubfoldersDeleteBtn");
            QPushButton* subNoDelete = Child<QPushButton>(f, "SubfoldersNoDeleteBtn");
            QPushButton* subDefault = Child<QPushButton>(f, "SubfoldersDefaultBtn");
            // Taking the focus makes a row current but selects none: the buttons stay off.
            QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
            QApplication::sendEvent(Child<QListWidget>(f, "FolderListBox"), &focusIn);
            for (QPushButton* b : {subDelete, subNoDelete, subDefault}) EXPECT_FALSE(b->isEnabled());

            // A folder and its subfolders listed after it brighten step by step, up to white; the next run
            // starts the other scheme. Without the check box every row is white.
            QCheckBox* colours = Child<QCheckBox>(f, "ColourCheck");
            EXPECT_FALSE(colours->isChecked());
            EXPECT_EQ(Background(f, "/a/sub/"), QColor(Qt::white));
            colours->setChecked(true);
            const std::vector<uint32_t> run = {0x40F4FF, 0x80F8FF, 0xC0FCFF, 0xFFFFFF, 0xFFF440};
            for (std::size_t i = 0; i < folders.size(); ++i)
                EXPECT_EQ(Background(f, "/" + folders[i]), ColorRefToQColor(run[i])) << folders[i];

            // The state picture cycles default, delete, do not delete; a click on the text does not.
            ClickItem(f, "/a/sub/deep/", 40);
            EXPECT_EQ(StateOf(f, "/a/sub/deep/"), FolderState::Default);
            for (FolderState next : {FolderState::Delete, FolderState::Keep, FolderState::Default}) {
                ClickItem(f, "/a/sub/deep/", 8);
                EXPECT_EQ(StateOf(f, "/a/sub/deep/"), next);
            }
            // After a change Escape no longer throws the choices away.
            QTest::keyClick(Child<QListWidget>(f, "FolderListBox"), Qt::Key_Escape);
            EXPECT_TRUE(f.isVisible());

            // The selected folder and its subfolders at once.
            ClickItem(f, "/a/sub/", 40);
            for (QPushButton* b : {subDelete, subNoDelete, subDefault}) EXPECT_TRUE(b->isEnabled());
            subDelete->click();
            ClickItem(f, "/a/sub/deep/", 40);
            subNoDelete->click();
            const std::map<std::string, FolderState> expected = {{"a/", FolderState::Default},
                                                                 {"a/sub/", FolderState::Delete},
                                                                 {"a/sub/deep/", FolderState::Keep},
                                                                 {"a/sub/deep/deeper/", FolderState::Keep},
                                                                 {"b/", FolderState::Default}};
            for (const auto& [folder, state] : expected) EXPECT_EQ(StateOf(f, "/" + folder), state) << folder;
            // "all": every default becomes delete, kept folders stay; "none" takes every delete back.
            Child<QPushButton>(f, "AllDeleteBtn")->click();
            for (const auto& [folder, state] : expected)
                EXPECT_EQ(StateOf(f, "/" + folder), state == FolderState::Default ? FolderState::Delete : state);
            Child<QPushButton>(f, "NoneDeleteBtn")->click();
            for (const auto& [folder, state] : expected)
                EXPECT_EQ(StateOf(f, "/" + folder), state == FolderState::Delete ? FolderState::Default : state);
            Child<QPushButton>(f, "AllDeleteBtn")->click();

            // OK and Cancel stay centred together, 12 pixels apart.
            f.resize(900, 560);
            f.layout()->activate();
            const QRect ok = Child<QPushButton>(f, "OkBtn")->geometry();
            const QRect cancel = Child<QPushButton>(f, "CancelBtn")->geometry();
            EXPECT_EQ(cancel.left() - ok.right() - 1, 12);
            EXPECT_LE(std::abs((ok.left() + cancel.right()) / 2 - f.width() / 2), 1);
            Child<QPushButton>(f, "OkBtn")->click();
        });
        foldersBtn->click();
        EXPECT_EQ(ask.shown, 1);
    }
    EXPECT_EQ(Relative(Selection().FolderSets().deleteFolders), (std::set<std::string>{"a/", "a/sub/", "b/"}));
    EXPECT_EQ(Relative(Selection().FolderSets().keepFolders),
              (std::set<std::string>{"a/sub/deep/", "a/sub/deep/deeper/"}));
    const std::map<std::string, Mark> applied = {{"a/1.txt", Mark::Delete},
                                                 {"a/sub/1.txt", Mark::Delete},
                                                 {"a/sub/deep/1.txt", Mark::KeepProtected},
                                                 {"a/sub/deep/deeper/1.txt", Mark::KeepProtected},
                                                 {"b/1.txt", Mark::Delete}};
    EXPECT_EQ(Marks(), applied);

    // Cancelled after changes: marks and sets stay; the colour switch is remembered.
    const TFolderSets sets = Selection().FolderSets();
    TDialogAnswer<TFoldersForm> cancel([](TFoldersForm& f) {
        EXPECT_TRUE(Child<QCheckBox>(f, "ColourCheck")->isChecked());
        EXPECT_EQ(StateOf(f, "/b/"), FolderState::Delete);
        Child<QPushButton>(f, "NoneDeleteBtn")->click();
        Child<QPushButton>(f, "CancelBtn")->click();
    });
    foldersBtn->click();
    EXPECT_EQ(cancel.shown, 1);
    EXPECT_EQ(Marks(), applied);
    EXPECT_EQ(Selection().FolderSets().deleteFolders, sets.deleteFolders);
    EXPECT_EQ(Selection().FolderSets().keepFolders, sets.keepFolders);
}

TEST_F(TSelectionTest, SingleFolderIsAppliedWithoutAsking) {
    for (const char* name : {"1", "2", "3"}) Write(std::string("s/") + name, "first");
    for (const char* name : {"4", "5"}) Write(std::string("s/") + name, "second");
    Search("s");
    ASSERT_EQ(Model().rowCount(), 5);
    TDialogAnswer<TFoldersForm> ask([](TFoldersForm& f) { f.reject(); });
    RunEntry("s/2", "ThisFolderToDelete1");
    EXPECT_EQ(ask.shown, 0);
    // Every file lies in a delete folder: each block keeps its first row.
    for (const TBlockRange& b : ListBlocks(Model().Rows()))
        for (std::size_t i = b.first; i < b.end; ++i)
            EXPECT_EQ(Model().Row(static_cast<int>(i)).rec.mark, i == b.first ? Mark::Keep : Mark::Delete) << i;
}

TEST_F(TSelectionTest, PropertyDialogNeedsAnOptionAndKeepsItsChoices) {
    for (const char* name : {"photo.jpg", "photo (1).jpg", "photo copy.jpg"}) Write(std::string("p/") + name, "pic");
    Search("p");
    ASSERT_EQ(Model().rowCount(), 3);
    ClickMark("p/photo.jpg"); // the selection starts from no delete marks
    QStringList infos;
    SetMessageBoxScript([&](const QString& text, MsgKind kind, unsigned) {
        if (kind == mkInformation) infos << text;
        return int(mrOk);
    });
    QPushButton* namesBtn = window->Form().AutoSelNamesBtn;

    {
        TDialogAnswer<TSelectNamesForm> ask([&](TSelectNamesForm& f) {
            QWidget* panels[] = {Child<QWidget>(f, "AgePanel"), Child<QWidget>(f, "SizePanel"),
                                 Child<QWidget>(f, "DepthPanel"), Child<QWidget>(f, "CopyNamePanel")};
            auto colours = [&] {
                std::vector<QColor> c;
                for (QWidget* p : panels) c.push_back(p->palette().color(QPalette::Window));
                return c;
            };
            const QColor active = ColorRefToQColor(14741728);
            const QColor inactive = ColorRefToQColor(14737632);
            // The first opening shows older (5), smaller (3), no depth (1), copy names (1).
            EXPECT_EQ(colours(), (std::vector<QColor>{active, active, inactive, active}));
            for (const char* none : {"AgeNoneRadio", "SizeNoneRadio", "DepthNoneRadio", "CopyNameNoneRadio"})
                Child<QRadioButton>(f, none)->setChecked(true);
            EXPECT_EQ(colours(), std::vector<QColor>(4, inactive));
            Child<QPushButton>(f, "OkBtn")->click();
            EXPECT_EQ(infos, QStringList{"Bitte wählen Sie mindestens eine Option."});
            EXPECT_TRUE(f.isVisible());
            // A direction with 0 points is no option either.
            Child<QRadioButton>(f, "CopyNameRadio")->setChecked(true);
            EXPECT_EQ(colours()[3], active);
            Child<QComboBox>(f, "CopyNamePointsBox")->setCurrentIndex(0);
            EXPECT_EQ(colours()[3], inactive);
            Child<QPushButton>(f, "OkBtn")->click();
            EXPECT_EQ(infos.size(), 2);
            Child<QComboBox>(f, "CopyNamePointsBox")->setCurrentIndex(2);
            Child<QPushButton>(f, "OkBtn")->click();
            EXPECT_FALSE(f.isVisible());
        });
        namesBtn->click();
        EXPECT_EQ(ask.shown, 1);
    }
    EXPECT_EQ(Selection().Criteria().copyNamePoints, 2);
    EXPECT_EQ(Marks(),
              (std::map<std::string, Mark>{
                  {"p/photo.jpg", Mark::Keep}, {"p/photo (1).jpg", Mark::Delete}, {"p/photo copy.jpg", Mark::Delete}}));

    // A cancelled change stays in the controls for the next opening, without touching the marks.
    const std::map<std::string, Mark> before = Marks();
    int openings = 0;
    TDialogAnswer<TSelectNamesForm> again([&](TSelectNamesForm& f) {
        if (++openings == 1) {
            EXPECT_TRUE(Child<QRadioButton>(f, "AgeNoneRadio")->isChecked());
            Child<QRadioButton>(f, "AgeYoungerRadio")->setChecked(true);
        } else {
            EXPECT_TRUE(Child<QRadioButton>(f, "AgeYoungerRadio")->isChecked());
        }
        Child<QPushButton>(f, "CancelBtn")->click();
    });
    namesBtn->click();
    namesBtn->click();
    EXPECT_EQ(openings, 2);
    EXPECT_EQ(Marks(), before);
    EXPECT_EQ(Selection().Criteria().age, AgeRule::None);
}

TEST_F(TSelectionTest, FoldersThenTrashLeavesOneFilePerBlock) {
    TPrivateTrash::Get().Clear();
    const std::map<std::string, std::string> files = {{"orig/a.txt", "A"},  {"orig/b.txt", "BB"}, {"dup1/a.txt", "A"},
                                                      {"dup1/b.txt", "BB"}, {"dup2/a.txt", "A"},  {"dup1/c.txt", "CCC"},
                                                      {"dup2/c.txt", "CCC"}};
    for (const auto& [rel, bytes] : files) Write(rel, bytes);
    Search("");
    ASSERT_EQ(Model().rowCount(), 7);
    {
        TDialogAnswer<TFoldersForm> ask([](TFoldersForm& f) {
            ClickItem(f, "/dup1/", 8);
            ClickItem(f, "/dup2/", 8);
            Child<QPushButton>(f, "OkBtn")->click();
        });
        window->Form().AutoSelFoldersBtn->click();
        EXPECT_EQ(ask.shown, 1);
    }
    EXPECT_EQ(Delete(&Ui::TAskDeleteForm::RecycleRadio), 1);

    // The block that lies wholly in the delete folders kept its first file.
    const std::set<std::string> left = {"orig/a.txt", "orig/b.txt", "dup1/c.txt"};
    for (const auto& [rel, bytes] : files) {
        SCOPED_TRACE(rel);
        if (left.count(rel)) {
            EXPECT_EQ(FileBytes(root + rel), bytes);
            continue;
        }
        EXPECT_FALSE(fs::exists(root + rel));
        const auto entries = TPrivateTrash::Get().EntriesFor(root + rel);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(FileBytes(entries[0].file), bytes);
        EXPECT_EQ(MarkOf(rel), Mark::Deleted);
    }
    EXPECT_EQ(StatusLines().last(), "4 Dateien gelöscht (1 KB)");
}

} // namespace
