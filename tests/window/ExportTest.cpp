// Export from the window, offscreen, after a real search of a temporary tree:
// the save dialog answered by script, the written worksheet and text file, the
// offer to open the file, failed saves and the list on the clipboard.
#include "tests/export/XlsRecords.h"

#include "language/PhraseSystem.h"
#include "language/ui/FormTranslation.h"
#include "language/ui/MessageBoxes.h"
#include "ui_MainWindow.h"
#include "window/MainWindow.h"
#include "window/SettingsFile.h"

#include "tests/support/TempTree.h"
#include "tests/window/WindowTest.h"
#include <QApplication>
#include <QClipboard>
#include <QListView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// 2024-03-05 14:07:30 UTC; the tests run with TZ=UTC.
constexpr time_t Written = 1709647650;
const std::string Foreign = "c/\xD0\x96\xE2\x82\xAC\xC3\xA9.txt"; // Ж is not in Windows-1252, € and é are

// Fixture that swaps the export controller's three hooks (the save dialog, the program lookup and
// the opening of a file) for recorders. Each test can then script the answers and read back what
// the window asked for. The inherited answer starts at mrNo here, and later tests set it again
// before saving.
class ExportTest : public TWindowTest {
protected:
    ExportTest() { answer = mrNo; }
    // If the base SetUp stopped with a fatal failure there may be no usable window, so nothing
    // else is set up. root is made canonical because the expected paths below are compared with
    // the paths the search reports.
    void SetUp() override {
        TWindowTest::SetUp();
        if (HasFatalFailure()) return;
        root = QDir(dir.path()).canonicalPath().toStdString() + "/";
        TExportController& e = window->Export();
        // Records the type the dialog would preselect, then takes the front queued choice and
        // overwrites filterIndex with its type. An empty queue, or a queued null name, returns a
        // null string, which the window treats as a cancelled dialog.
        e.askFileName = [this](int& filterIndex) {
            offered.push_back(filterIndex);
            if (choices.empty()) return QString();
            const auto [name, type] = choices.front();
            choices.erase(choices.begin());
            filterIndex = type;
            return name;
        };
        // Returns the test's program for every path. An empty program means no program takes the
        // file, and then the window never offers to open it.
        e.associatedProgram = [this](const std::string& path) {
            asked.push_back(path);
            return program;
        };
        // Records the path instead of launching anything.
        e.openFile = [this](const std::string& path) { opened.push_back(path); };
        window->show();
    }
    // Both the access and modification times are set to Written. Because TZ is UTC, the date
    // column then reads the same `date` text on every machine.
    void Write(const std::string& rel, const std::string& bytes) {
        fs::create_directories(fs::path(root + rel).parent_path());
        std::ofstream(root + rel, std::ios::binary) << bytes;
        const timeval times[2] = {{Written, 0}, {Written, 0}};
        ::utimes((root + rel).c_str(), times);
    }
    // A block of three with a name outside Windows-1252 and a block of two.
    void SearchTwoBlocks() {
        // Three files hold the 9-byte "same text" and form one block; two hold the 5-byte "other"
        // and form the second. These sizes reappear as 9 and 5 in the expected output.
        Write("t/a/one.txt", "same text");
        Write("t/b/one.txt", "same text");
        Write("t/" + Foreign, "same text");
        Write("t/d/x.bin", "other");
        Write("t/e/x.bin", "other");
        Ui::TMainWindow& u = window->Form();
        u.FolderEd->setCurrentText(QString::fromStdString(root + "t"));
        // The spy is created before the click so that a finish signalled during the search is not
        // missed. If the search already ended inside FindBtnClick, Running() is false and there is
        // nothing to wait for.
        QSignalSpy finished(window.get(), &TMainWindow::SearchFinished);
        window->Search().FindBtnClick();
        if (window->Search().Running()) {
            ASSERT_TRUE(finished.wait(20000));
        }
        ASSERT_EQ(window->ResultView().Model().rowCount(), 5);
    }
    // Chooses a name and a type (1 worksheet, 2 text) in the save dialog and saves; "" cancels.
    void Save(const std::string& rel, int type) {
        // The queued choice is used up by askFileName while the action runs. An empty rel queues a
        // null name, which cancels the save.
        choices.push_back({rel.empty() ? QString() : QString::fromStdString(root + rel), type});
        window->Form().SaveAs1->trigger();
    }

    std::string root;
    std::vector<std::pair<QString, int>> choices;
    std::vector<int> offered;
    std::string program;
    std::vector<std::string> asked, opened;
};

TEST_F(ExportTest, ChosenTypeAndNameDecideWhatIsWritten) {
    SearchTwoBlocks();
    // Triggered before any save; the expected date columns below carry hours and minutes.
    window->Form().DateViewTime1->trigger();
    // A dot in a folder name must not count as an extension, so "v1.2/list" still gets ".csv"
    // appended.
    fs::create_directories(root + "v1.2");
    const struct {
        const char* chosen;
        int type;
        const char* written;
    } cases[] = {
        {"list", 1, "list.xls"},           {"list", 2, "list.csv"},
        {"list.old", 2, "list.old"},       {"sheet.csv", 1, "sheet.csv"}, // a dot keeps the name, whatever follows it
        {"v1.2/list", 2, "v1.2/list.csv"},
    };
    // Each row pairs a block's first file with one other member. The block of three gives two rows
    // that both start with a/one.txt. Fields are tab separated and lines end in CRLF, with an
    // empty line after the header and between blocks.
    const std::string t = root + "t/", date = "2024-03-05  14:07";
    const std::string csv = "Match%\tFile 1\tFile 2\tSize 1\tSize 2\tDate 1\tDate 2\r\n\r\n"
                            "100%\t" +
                            t + "a/one.txt\t" + t + "b/one.txt\t9\t9\t" + date + "\t" + date +
                            "\r\n"
                            "100%\t" +
                            t + "a/one.txt\t" + t + Foreign + "\t9\t9\t" + date + "\t" + date +
                            "\r\n\r\n"
                            "100%\t" +
                            t + "d/x.bin\t" + t + "e/x.bin\t5\t5\t" + date + "\t" + date + "\r\n";
    for (const auto& c : cases) {
        Save(c.chosen, c.type);
        const std::string bytes = FileBytes(root + c.written);
        // The text file is compared byte for byte, so the foreign name must come through as the
        // UTF-8 bytes of Foreign.
        if (c.type == 2) {
            EXPECT_EQ(bytes, csv) << c.chosen;
            continue;
        }
        // Cells are keyed by (row, column). Rows 1 and 4 are absent from the expected map: they
        // are the blank lines after the header and between the blocks. The foreign name is
        // expected in the single-byte form shown at {3, 2}, not as UTF-8.
        std::map<std::pair<int, int>, TXlsCell> cells;
        ASSERT_TRUE(ReadXlsCells(bytes, cells)) << c.chosen;
        std::map<std::pair<int, int>, std::string> texts;
        for (const auto& [at, cell] : cells) texts[at] = cell.text;
        const std::map<std::pair<int, int>, std::string> expected = {
            {{0, 0}, "Match%"},
            {{0, 1}, "File 1"},
            {{0, 2}, "File 2"},
            {{0, 3}, "Size 1"},
            {{0, 4}, "Size 2"},
            {{0, 5}, "Date 1"},
            {{0, 6}, "Date 2"},
            {{2, 0}, "100"},
            {{2, 1}, t + "a/one.txt"},
            {{2, 2}, t + "b/one.txt"},
            {{2, 3}, "9"},
            {{2, 4}, "9"},
            {{2, 5}, date},
            {{2, 6}, date},
            {{3, 0}, "100"},
            {{3, 1}, t + "a/one.txt"},
            {{3, 2}, t + "c/?\x80\xE9.txt"},
            {{3, 3}, "9"},
            {{3, 4}, "9"},
            {{3, 5}, date},
            {{3, 6}, date},
            {{5, 0}, "100"},
            {{5, 1}, t + "d/x.bin"},
            {{5, 2}, t + "e/x.bin"},
            {{5, 3}, "5"},
            {{5, 4}, "5"},
            {{5, 5}, date},
            {{5, 6}, date},
        };
        EXPECT_EQ(texts, expected) << c.chosen;
        EXPECT_EQ((cells[{2, 0}].id), 0x0002) << "the similarity is an integer cell";
    }
    EXPECT_FALSE(fs::exists(root + "list")) << "the name as chosen is never written besides";
    // The dialog offers the type chosen last; a cancelled dialog changes nothing.
    Save("", 2);
    Save("", 1);
    // The first entry is the starting type. Every later entry is the type chosen in the save
    // before it: the cases choose 1, 2, 2, 1, 2, so the offers run 1, 1, 2, 2, 1. Both cancelled
    // dialogs are then offered 2.
    EXPECT_EQ(offered, (std::vector<int>{1, 1, 2, 2, 1, 2, 2}));
    EXPECT_TRUE(boxes.empty()) << "no program for these files: nothing is asked";
    // The program is looked up once per written file, five times here, and not for the cancelled
    // dialogs.
    EXPECT_EQ(asked.size(), std::size(cases));
    EXPECT_EQ(asked.front(), root + "list.xls");
}

// The question appears only when a program is found. The file is opened only when that question is
// answered with Yes.
TEST_F(ExportTest, OfferToOpenOnlyWhenAProgramTakesTheFile) {
    SearchTwoBlocks();
    const struct {
        const char* program;
        int answer;
        bool asks, opens;
    } cases[] = {
        {"", mrYes, false, false},
        {"/usr/bin/sheets", mrNo, true, false},
        {"/usr/bin/sheets", mrYes, true, true},
    };
    for (const auto& c : cases) {
        boxes.clear();
        opened.clear();
        program = c.program;
        answer = c.answer;
        Save("r", 2);
        // With an empty program no box appears, even though answer is mrYes.
        ASSERT_EQ(boxes.size(), c.asks ? 1u : 0u) << c.program;
        if (c.asks) {
            EXPECT_EQ(boxes[0].text,
                      QStringLiteral("Die Datei wurde gespeichert.\nWollen Sie die Datei jetzt öffnen?"));
            EXPECT_EQ(boxes[0].kind, mkConfirmation);
        }
        EXPECT_EQ(opened, c.opens ? std::vector<std::string>{root + "r.csv"} : std::vector<std::string>{});
    }
}

TEST_F(ExportTest, FailedSaveShowsTheErrorAndKeepsTheEarlierFile) {
    SearchTwoBlocks();
    program = "/usr/bin/sheets";
    answer = mrNo;
    fs::create_directories(root + "out");
    Save("out/list", 1);
    // The earlier worksheet must be well over the 64-byte limit used below, so that a truncated
    // rewrite could not pass for it.
    const std::string earlier = FileBytes(root + "out/list.xls");
    ASSERT_GT(earlier.size(), 200u);
    // A folder stands where "out/folder" would be written with its ".xls" added, so the first case
    // cannot create its file.
    fs::create_directories(root + "out/folder.xls");

    struct TCase {
        std::string chosen, written;
        int type;
        std::function<void(bool on)> fault;
    };
    std::vector<TCase> cases = {
        {"out/folder", "out/folder.xls", 1, {}},
        {"missing/list", "missing/list.csv", 2, {}},
        // A file size limit stops the write halfway, as a full disk would.
        {"out/list", "out/list.xls", 1,
         [](bool on) {
             // static, so the original limit saved by the call with true is still there for the
             // restoring call with false; the lambda captures nothing.
             static rlimit saved{};
             if (on) {
                 ::getrlimit(RLIMIT_FSIZE, &saved);
                 rlimit small = saved;
                 small.rlim_cur = 64;
                 ::setrlimit(RLIMIT_FSIZE, &small);
             } else {
                 ::setrlimit(RLIMIT_FSIZE, &saved);
             }
         }},
    };
    // The administrator writes into any folder, so a folder without write permission fails only for others.
    if (::geteuid() != 0)
        cases.push_back({"out/list", "out/list.xls", 1,
                         [this](bool on) { fs::permissions(root + "out", on ? fs::perms(0555) : fs::perms(0755)); }});
    // A write past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. When the signal
    // is ignored, the write fails with an error instead, and the window must report it.
    std::signal(SIGXFSZ, SIG_IGN);
    for (const TCase& c : cases) {
        boxes.clear();
        // Each fault is switched on only around the save. This restores the limit and the folder's
        // permissions before the checks, the next case, and the removal of the temporary tree.
        if (c.fault) c.fault(true);
        Save(c.chosen, c.type);
        if (c.fault) c.fault(false);
        ASSERT_EQ(boxes.size(), 1u) << c.chosen << ": only the error, no offer to open";
        // The error names the file with its added extension, not the name as chosen.
        EXPECT_EQ(boxes[0].text, QString::fromStdString("File Error\n" + root + c.written));
        EXPECT_EQ(boxes[0].kind, mkError);
    }
    // Two failing cases aimed at out/list.xls, yet it still holds the first save's bytes. A failed
    // export must leave an existing file as it was.
    EXPECT_EQ(FileBytes(root + "out/list.xls"), earlier);
    EXPECT_TRUE(fs::is_directory(root + "out/folder.xls"));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(root + "out")) left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"folder.xls", "list.xls"})) << "no temporary file stays behind";
}

TEST_F(ExportTest, NothingToExportBeforeASearch) {
    // The clipboard is filled first, so an unchanged text shows that the copy action wrote
    // nothing.
    QApplication::clipboard()->setText(QStringLiteral("earlier"));
    window->Form().SaveAs1->trigger();
    window->findChild<QAction*>(QStringLiteral("CopyResult1"))->trigger();
    EXPECT_TRUE(offered.empty()) << "no save dialog for an empty list";
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("earlier"));
}

TEST_F(ExportTest, ClipboardGetsEveryFileBlockByBlock) {
    SearchTwoBlocks();
    window->findChild<QAction*>(QStringLiteral("CopyResult1"))->trigger();
    const std::string t = root + "t/";
    // Unlike the text file, the clipboard lists every file of a block once, not pairs. A "-" line
    // comes before each block and after the last one, and the foreign name stays in UTF-8.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "-\r\n" + t + "a/one.txt\r\n" + t + "b/one.txt\r\n" + t +
                                                                   Foreign + "\r\n-\r\n" + t + "d/x.bin\r\n" + t +
                                                                   "e/x.bin\r\n-\r\n");
}

// The File menu's entry and the list's context menu entry share Ctrl+S: one save, wherever the focus is.
TEST_F(ExportTest, CtrlSOpensTheSaveDialogOnce) {
    SearchTwoBlocks();
    QListView* box = window->ResultView().MainBox();
    for (QWidget* focus : {static_cast<QWidget*>(box), static_cast<QWidget*>(window->Form().StatusMemo)}) {
        offered.clear();
        // The window is kept active so that its shortcuts receive the key press whichever child
        // has focus.
        window->activateWindow();
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_S, Qt::ControlModifier);
        // Exactly one dialog per key press; two would mean both entries that share Ctrl+S fired.
        EXPECT_EQ(offered.size(), 1u) << focus->objectName().toStdString();
    }
}

// The written dates are compared as UTC, whatever the machine's zone.
class TUtcEnvironment : public ::testing::Environment {
public:
    // tzset makes the C library read the new TZ, so later conversions to local time use UTC.
    void SetUp() override {
        qputenv("TZ", "UTC");
        ::tzset();
    }
};
// Registered during static initialisation, before RUN_ALL_TESTS, so SetUp runs ahead of every
// test. GoogleTest takes ownership of the environment object.
[[maybe_unused]] ::testing::Environment* const utc = ::testing::AddGlobalTestEnvironment(new TUtcEnvironment);

} // namespace
