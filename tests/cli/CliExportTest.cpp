/*
 * Runs the command-line program in the C.UTF-8 locale on temporary trees to check --output. Text,
 * csv and json files must match what standard output shows, and worksheet cells must hold the
 * expected values. It also checks refused options, write failures and paths cut at 255 bytes.
 * ReadBack reads a written file whole for comparison.
 */
#include "tests/cli/CliRun.h"
#include "tests/export/XlsRecords.h"
#include "tests/support/TempTree.h"

#include "platform/FileIo.h"

#include <filesystem>

namespace {

std::string ReadBack(const std::string& path) {
    std::string bytes;
    platform::ReadFileContents(path, {}, bytes);
    return bytes;
}

// This shortens building the QString argument lists from std::string paths.
QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

// --output writes what standard output would show, and the worksheet.
TEST(CliExport, WritesEveryFormatToAFile) {
    TTempTree tmp;
    tmp.Write("tree/a/x.txt", "same contents");
    // The non-ASCII name checks that the text formats carry it through, while the worksheet shows
    // '?' in its place.
    tmp.Write("tree/b/\xD0\x96.txt", "same contents"); // Ж: not in Windows-1252
    const std::string tree = tmp.Path("tree");
    // Each format runs twice, once to standard output and once with --output, and the file must
    // equal the standard output of the first run.
    for (const char* format : {"text", "csv", "json"}) {
        const TCliRun shown = RunCli({"--quiet", QString("--format=") + format, Q(tree)}, "C.UTF-8");
        const std::string out = tmp.Path(std::string("out.") + format);
        const TCliRun written =
            RunCli({"--quiet", QString("--format=") + format, Q("--output=" + out), Q(tree)}, "C.UTF-8");
        EXPECT_EQ(written.status, 0) << format << written.err;
        // With --output, nothing goes to standard output.
        EXPECT_EQ(written.out, "") << format;
        EXPECT_EQ(ReadBack(out), shown.out) << format;
        EXPECT_NE(shown.out.find("\xD0\x96.txt"), std::string::npos) << format;
    }
    const std::string xls = tmp.Path("out.sheet"); // the name is used as given
    const TCliRun run = RunCli({"--quiet", "--format=xls", Q("--output=" + xls), Q(tree)}, "C.UTF-8");
    ASSERT_EQ(run.status, 0) << run.err;
    std::map<std::pair<int, int>, TXlsCell> cells;
    ASSERT_TRUE(ReadXlsCells(ReadBack(xls), cells));
    // The key is {row, column}. Row 2 holds the one block: the two paths in columns 1 and 2, and
    // in column 3 the size 13, the byte length of "same contents".
    EXPECT_EQ((cells[{0, 1}].text), "File 1");
    EXPECT_EQ((cells[{2, 1}].text), tree + "/a/x.txt");
    EXPECT_EQ((cells[{2, 2}].text), tree + "/b/?.txt");
    EXPECT_EQ((cells[{2, 3}].text), "13");
}

TEST(CliExport, RefusedAndFailedOutput) {
    TTempTree tmp;
    tmp.Write("tree/a/x.txt", "same");
    tmp.Write("tree/b/x.txt", "same");
    const QString tree = Q(tmp.Path("tree"));
    // Status 2 marks a refused command line, and status 1 marks output that could not be written.
    const struct {
        QStringList args;
        int status;
        const char* message;
    } cases[] = {
        {{"--format=xls", tree}, 2, "--format=xls needs --output=FILE"},
        {{"--output=", tree}, 2, "--output needs a file name"},
        {{"--format=pdf", tree}, 2, "--format must be text, csv, json or xls"},
        {{Q("--output=" + tmp.Path("missing/out.csv")), "--format=csv", tree}, 1, "could not be written"},
        {{Q("--output=" + tmp.Folder("folder.xls")), "--format=xls", tree}, 1, "could not be written"},
    };
    for (const auto& c : cases) {
        const TCliRun run = RunCli(QStringList{"--quiet"} + c.args, "C.UTF-8");
        EXPECT_EQ(run.status, c.status) << c.args.join(' ').toStdString();
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // Naming an existing folder as the output file must leave that folder in place.
    EXPECT_TRUE(std::filesystem::is_directory(tmp.Path("folder.xls")));
}

// A worksheet cell takes 255 bytes: a longer path is cut there, and the run says so.
TEST(CliExport, LongPathIsCutInTheWorksheetAndReported) {
    TTempTree tmp;
    // The relative part alone is 5 + 120 + 1 + 120 + 9 = 255 bytes, so the absolute path is longer
    // than a cell holds.
    const std::string deep = "tree/" + std::string(120, 'd') + "/" + std::string(120, 'e') + "/long.txt";
    tmp.Write(deep, "same");
    tmp.Write("tree/a.txt", "same");
    const std::string xls = tmp.Path("out.xls");
    const TCliRun run = RunCli({"--format=xls", Q("--output=" + xls), Q(tmp.Path("tree"))}, "C.UTF-8");
    ASSERT_EQ(run.status, 0) << run.err;
    // Only the deep path is over the limit, so the count is 1.
    EXPECT_NE(run.err.find("1 cells hold a path cut to the 255 bytes"), std::string::npos) << run.err;
    std::map<std::pair<int, int>, TXlsCell> cells;
    ASSERT_TRUE(ReadXlsCells(ReadBack(xls), cells));
    EXPECT_EQ((cells[{2, 1}].text), tmp.Path("tree/a.txt"));
    // The cut falls exactly at byte 255 of the absolute path.
    EXPECT_EQ((cells[{2, 2}].text), tmp.Path(deep).substr(0, 255));
}
