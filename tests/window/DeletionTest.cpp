// Removing marked files from the window, offscreen, over real files in a
// temporary folder: the mode dialog's three ways, the refusal of a block
// without a kept file, and the trash problem dialog with its per-drive answer.
// The trash is private to this program (tests/platform/PrivateTrash.h).
#include "tests/platform/PrivateTrash.h"

#include "tests/window/SearchedWindow.h"

#include "language/PhraseSystem.h"
#include "language/ui/FormTranslation.h"
#include "ui_DeletionProblemForm.h"
#include "window/DeletionProblemForm.h"

namespace {

using DeletionTest = TSearchedWindowTest;

TEST_F(DeletionTest, DirectDeletionAndMoveToQuilloned) {
    Write("d/keep.txt", "same text");
    Write("d/copy1.txt", "same text");
    Write("d/sub/copy2.txt", "same text");
    Write("d/other.bin", "other");
    Write("d/other2.bin", "other");
    Search("d");
    ASSERT_EQ(Model().rowCount(), 5);
    ClickMark("d/copy1.txt");
    ClickMark("d/other2.bin");
    EXPECT_EQ(Delete(&Ui::TAskDeleteForm::DeleteRadio), 1);
    EXPECT_FALSE(fs::exists(root + "d/copy1.txt"));
    EXPECT_FALSE(fs::exists(root + "d/other2.bin"));
    EXPECT_EQ(FileBytes(root + "d/keep.txt"), "same text");
    EXPECT_EQ(FileBytes(root + "d/sub/copy2.txt"), "same text"); // not marked: never touched
    EXPECT_EQ(Model().Row(RowOf("d/copy1.txt")).rec.mark, Mark::Deleted);
    EXPECT_EQ(StatusLines().last(), "2 Dateien gelöscht (1 KB)");
    EXPECT_FALSE(StatusLines().join('\n').contains("Lösche")); // the progress line gave way to the result
    EXPECT_TRUE(window->Form().DelTwinsBtn->isEnabled());
    EXPECT_TRUE(window->ResultView().MainBox()->isEnabled());

    // Moving: below "quilloned" in the home folder, which holds the files here, with a link in the file's place.
    ClickMark("d/sub/copy2.txt");
    EXPECT_EQ(Delete(&Ui::TAskDeleteForm::MoveRadio, true), 1);
    EXPECT_EQ(FileBytes(root + "quilloned/d/sub/copy2.txt"), "same text");
    ASSERT_TRUE(fs::is_symlink(root + "d/sub/copy2.txt.lnk"));
    EXPECT_EQ(fs::read_symlink(root + "d/sub/copy2.txt.lnk"), root + "d/keep.txt");
    EXPECT_EQ(FileBytes(root + "d/keep.txt"), "same text");
    EXPECT_EQ(StatusLines().last(), "1 Dateien gelöscht (1 KB)");

    // A file put where the moved one was is no longer the compared file: it stays.
    Write("d/again.txt", "same text");
    Search("d");
    ClickMark("d/again.txt");
    Write("d/again.txt", "changed since the search");
    Delete(&Ui::TAskDeleteForm::DeleteRadio);
    EXPECT_EQ(FileBytes(root + "d/again.txt"), "changed since the search");
    EXPECT_EQ(StatusLines().mid(StatusLines().size() - 2),
              (QStringList{"0 Dateien gelöscht (1 KB)", "1 Dateien konnten nicht gelöscht werden."}));
    EXPECT_EQ(Model().Row(RowOf("d/again.txt")).rec.mark, Mark::Delete); // a later run tries again
}

TEST_F(DeletionTest, ABlockWithoutKeptFileIsRefusedAndShown) {
    Write("a/1.txt", "one");
    Write("a/2.txt", "one");
    Write("b/1.txt", "two");
    Write("b/2.txt", "two");
    Search("");
    ASSERT_EQ(Model().rowCount(), 4);
    ClickMark("a/2.txt");
    ClickMark("b/1.txt");
    ClickMark("b/2.txt");
    EXPECT_EQ(Delete(&Ui::TAskDeleteForm::DeleteRadio), 0); // no mode question
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith("In dem Block mit der Zeile, die jetzt aktiviert wurde (blau)"))
        << boxes[0].toStdString();
    const QModelIndexList selected = window->ResultView().MainBox()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].row(), std::min(RowOf("b/1.txt"), RowOf("b/2.txt")));
    for (const char* rel : {"a/1.txt", "a/2.txt", "b/1.txt", "b/2.txt"}) EXPECT_TRUE(fs::exists(root + rel)) << rel;
}

TEST_F(DeletionTest, TrashKeepsWhatItTakesRestorable) {
    TPrivateTrash::Get().Clear();
    Write("t/a.jpg", "picture");
    Write("t/b.jpg", "picture");
    Search("t");
    ClickMark("t/b.jpg");
    EXPECT_EQ(Delete(&Ui::TAskDeleteForm::RecycleRadio), 1);
    EXPECT_FALSE(fs::exists(root + "t/b.jpg"));
    const auto entries = TPrivateTrash::Get().EntriesFor(root + "t/b.jpg");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(FileBytes(entries[0].file), "picture");
    EXPECT_EQ(FileBytes(root + "t/a.jpg"), "picture");
    EXPECT_EQ(StatusLines().last(), "1 Dateien gelöscht (1 KB)");
}

TEST_F(DeletionTest, TrashProblemIsDecidedPerFileOrPerDrive) {
    struct Case {
        const char* name;
        bool deleteDirectly;
        bool wholeDrive;
        int questions; // for the two marked files
        bool removed;
    };
    for (const Case& c :
         {Case{"keep, asked for each", false, false, 2, false}, Case{"keep the whole drive", false, true, 1, false},
          Case{"delete the whole drive", true, true, 1, true}}) {
        SCOPED_TRACE(c.name);
        const std::string rel = std::string("p/") + (c.deleteDirectly ? "d" : c.wholeDrive ? "w" : "k") + "/";
        for (const char* name : {"1", "2", "3"}) Write(rel + name, "same");
        Search(rel);
        ClickMark(rel + "2");
        ClickMark(rel + "3");
        TPrivateTrash::TBlocked blocked;
        TDialogAnswer<TDeletionProblemForm> problem([&](TDeletionProblemForm& f) {
            EXPECT_TRUE(f.Form().KeepRadio->isChecked() || f.Form().DeleteRadio->isChecked());
            EXPECT_TRUE(f.Form().DriveCheck->isEnabled());
            (c.deleteDirectly ? f.Form().DeleteRadio : f.Form().KeepRadio)->setChecked(true);
            f.Form().DriveCheck->setChecked(c.wholeDrive);
            f.Form().OkBtn->click();
        });
        Delete(&Ui::TAskDeleteForm::RecycleRadio);
        EXPECT_EQ(problem.shown, c.questions);
        for (const char* name : {"2", "3"}) EXPECT_EQ(fs::exists(root + rel + name), !c.removed) << name;
        EXPECT_EQ(FileBytes(root + rel + "1"), "same");
        EXPECT_EQ(StatusLines().last(),
                  c.removed ? "2 Dateien gelöscht (1 KB)" : "2 Dateien konnten nicht gelöscht werden.");
    }
}

TEST_F(DeletionTest, ClosingTheProblemDialogKeepsTheFile) {
    Write("c/1", "same");
    Write("c/2", "same");
    Search("c");
    ClickMark("c/2");
    TPrivateTrash::TBlocked blocked;
    TDialogAnswer<TDeletionProblemForm> problem([](TDeletionProblemForm& f) {
        f.Form().DeleteRadio->setChecked(true); // chosen, but not confirmed
        f.reject();
    });
    Delete(&Ui::TAskDeleteForm::RecycleRadio);
    EXPECT_EQ(problem.shown, 1);
    EXPECT_EQ(FileBytes(root + "c/2"), "same");
    EXPECT_EQ(StatusLines().last(), "1 Dateien konnten nicht gelöscht werden.");
}

TEST_F(DeletionTest, SystemFolderGuards) {
    // A search of "/" asks first; anything but Yes leaves the window as it was.
    QStringList asked;
    SetMessageBoxScript([&](const QString& text, MsgKind, unsigned buttons) {
        asked << text;
        EXPECT_EQ(buttons, unsigned(mbYes | mbCancel));
        return int(mrCancel);
    });
    window->Form().FolderEd->setCurrentText("/");
    window->Search().FindBtnClick();
    if (window->Search().Running()) window->Search().EscBtnClick(); // never walk the whole machine
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].toStdString(),
              "Pfad #1 enthält einen Systemordner.\nPfad #1 enthält den Ordner für installierte "
              "Programme.\n\nFortsetzen?");
    EXPECT_EQ(Model().rowCount(), 0);

    // The hidden lock entry only warns when it is switched off: the long sentence broken near its middle.
    QStringList warned;
    SetMessageBoxScript([&](const QString& text, MsgKind kind, unsigned) {
        EXPECT_EQ(kind, mkWarning);
        warned << text;
        return int(mrOk);
    });
    QAction* lock = window->Form().DeleteLock1;
    EXPECT_FALSE(lock->isVisible());
    ASSERT_TRUE(lock->isChecked());
    lock->setChecked(false);
    lock->setChecked(true);
    ASSERT_EQ(warned.size(), 1);
    const QStringList lines = warned[0].split(u'\n');
    ASSERT_EQ(lines.size(), 4) << warned[0].toStdString();
    EXPECT_EQ(lines[0] + " " + lines[1], "Das Löschen von Dateien, die Programme oder das Betriebssystem zum "
                                         "Ausführen benötigen, kann Ihr System beschädigen und unbrauchbar machen.");
    EXPECT_GE(lines[0].size(), lines[1].size());
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "Löschen auf eigene Gefahr!");
}

} // namespace
