/*
 * Tests the export of a result list to a worksheet, to tab-separated text and to clipboard text,
 * and how an export replaces files on disk. In each block the first file is paired with each of
 * the others, one pair per row, under a header row, with an empty row before each block. The
 * fixture pins TZ to UTC so the fixed write time prints as 14:07. The worksheet is read back by
 * the shared record parser and, when installed, by an independent python reader.
 */
#include "export/ResultExport.h"

#include "XlsRecords.h"
#include "tests/support/TempTree.h"

#include "engine/ResultText.h"
#include "platform/FileIo.h"
#include "platform/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <signal.h>
#include <sys/resource.h>

namespace {

using namespace std::string_literals;

// 2024-03-05 14:07 UTC as a file time.
constexpr uint64_t Written = (1709647620ULL + platform::FileTimeEpochOffset) * 10000000ULL;
// Ж is not in Windows-1252, € and é are.
const std::string Foreign = "c/\xD0\x96\xE2\x82\xAC\xC3\xA9.txt";

// Every item gets the same write time, so every date cell expects the same text. Block, similarity
// and colour go into the record as given.
TFileItem Item(std::string name, uint64_t size, int32_t block, uint8_t similarity, uint32_t colour) {
    TFileItem item;
    item.name = std::move(name);
    item.rec.size = size;
    item.rec.lastWrite = Written;
    item.rec.blockNumber = block;
    item.rec.similarity = similarity;
    item.rec.blockColour = colour;
    return item;
}

// A block of three (one name outside Windows-1252) and a block of two files of 5 GB.
TResultList TwoBlocks() {
    // Block 0 gives two pairs, both with a/one.txt as the first file. Block 3 gives one pair whose
    // 5 GB sizes do not fit in 32 bits.
    return {Item("a/one.txt", 100, 0, 100, 0xAAAAAA), Item("b/one copy.txt", 100, 0, 100, 0xAAAAAA),
            Item(Foreign, 99, 0, 95, 0xAAAAAA), Item("d/x.bin", 5000000000ULL, 3, 100, 0xBBBBBB),
            Item("e/x.bin", 5000000000ULL, 3, 100, 0xBBBBBB)};
}

class ResultExport : public ::testing::Test {
protected:
    // Pinning TZ to UTC keeps the expected 14:07 independent of the machine's time zone.
    void SetUp() override {
        ::setenv("TZ", "UTC", 1);
        ::tzset();
    }
    TTempTree tmp;
    TResultList rows = TwoBlocks();
    // Exports the rows with the temp root as base, with dates only unless withTime is set, and
    // with no progress callback.
    TExportSource Source(bool withTime = false) { return {rows, tmp.Root(), withTime, {}}; }
};

std::string ReadBack(const std::string& path) {
    std::string bytes;
    platform::ReadFileContents(path, {}, bytes);
    return bytes;
}

// Keeps empty parts, so blank lines survive, and a trailing separator yields a last empty string.
std::vector<std::string> Split(const std::string& text, const std::string& by) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(by, start)) != std::string::npos; start = at + by.size())
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

// A python with the independent worksheet reader, or "" when there is none.
std::string PythonWithXlrd() {
    // The absolute path is tried before the one found on PATH; the first that imports xlrd is
    // used.
    for (const char* python : {"/usr/bin/python3", "python3"})
        if (std::system((std::string(python) + " -c 'import xlrd' 2>/dev/null").c_str()) == 0) return python;
    return {};
}

// Collects the command's whole output. The exit status is not checked, and a failed popen yields
// an empty string.
std::string RunCommand(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    ::pclose(pipe);
    return out;
}

} // namespace

TEST(ExportExtension, OnlyANameWithoutAnyDotGetsOne) {
    // An extension is added only when the last name part has no dot. A dot in a folder name does
    // not count, while the leading dot of ".hidden" does.
    const struct {
        const char* chosen;
        ExportFormat format;
        const char* written;
    } cases[] = {
        {"/t/list", ExportFormat::Xls, "/t/list.xls"},     {"/t/list", ExportFormat::Csv, "/t/list.csv"},
        {"/t/list.old", ExportFormat::Csv, "/t/list.old"}, {"/t/list.csv", ExportFormat::Xls, "/t/list.csv"},
        {"/t.d/list", ExportFormat::Csv, "/t.d/list.csv"}, {"/t/.hidden", ExportFormat::Xls, "/t/.hidden"},
        {"list", ExportFormat::Xls, "list.xls"},
    };
    for (const auto& c : cases) EXPECT_EQ(WithExportExtension(c.chosen, c.format), c.written) << c.chosen;
}

// Every cell as an independent reader sees it, with the code page the file names.
TEST_F(ResultExport, WorksheetReadBackByAnotherReader) {
    const std::string python = PythonWithXlrd();
    if (python.empty()) GTEST_SKIP() << "python3-xlrd is not installed";
    std::string name = tmp.Path("result");
    // ExportToXls adds the extension to name in place, as the next check shows.
    ASSERT_TRUE(ExportToXls(name, Source(true)));
    EXPECT_EQ(name, tmp.Path("result.xls"));
    // The script prints row|column|value for each non-empty cell and turns whole floats into
    // integers, so sizes and percentages compare as plain digits.
    const std::string script = "import sys, xlrd\n"
                               "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                               "for r in range(s.nrows):\n"
                               "  for c in range(s.ncols):\n"
                               "    v = s.cell_value(r, c)\n"
                               "    if v == '': continue\n"
                               "    if isinstance(v, float) and v.is_integer(): v = int(v)\n"
                               "    sys.stdout.buffer.write(('%d|%d|%s\\n' % (r, c, v)).encode('utf-8'))\n";
    tmp.Write("read.py", script);
    const std::string seen = RunCommand(python + " " + tmp.Path("read.py") + " " + name + " 2>&1");

    // Row 0 is the header. After it, each pair fills seven columns: similarity, the two full
    // names, the two sizes and the two dates with time.
    const std::string base = tmp.Root(), date = "2024-03-05  14:07";
    std::string expected = "0|0|Match%\n0|1|File 1\n0|2|File 2\n0|3|Size 1\n0|4|Size 2\n0|5|Date 1\n0|6|Date 2\n";
    auto row = [&](int r, const char* pct, const std::string& a, const std::string& b, const char* sa, const char* sb) {
        const std::string p = std::to_string(r) + "|";
        expected += p + "0|" + pct + "\n" + p + "1|" + base + a + "\n" + p + "2|" + base + b + "\n" + p + "3|" + sa +
                    "\n" + p + "4|" + sb + "\n" + p + "5|" + date + "\n" + p + "6|" + date + "\n";
    };
    // Row 2 (0-based 1) and the row between the blocks stay empty.
    row(2, "100", "a/one.txt", "b/one copy.txt", "100", "100");
    // The reader decodes through the code page the file names, so only the character missing from
    // Windows-1252 arrives as '?'.
    row(3, "95", "a/one.txt", "c/?\xE2\x82\xAC\xC3\xA9.txt", "100", "99");
    row(5, "100", "d/x.bin", "e/x.bin", "5000000000", "5000000000");
    EXPECT_EQ(seen, expected);
}

TEST_F(ResultExport, WorksheetCellsAndReplacementCharacters) {
    // Without time, read by the shared parser, which keys cells 0-based.
    const std::string bytes = XlsBytes(Source());
    // The labels' code page follows the opening records; without it readers go by their own locale.
    EXPECT_EQ(bytes.substr(24, 6), "\x42\x00\x02\x00\xE4\x04"s);
    std::map<std::pair<int, int>, TXlsCell> cells;
    ASSERT_TRUE(ReadXlsCells(bytes, cells));
    EXPECT_EQ((cells[{3, 2}].text), tmp.Root() + "c/?\x80\xE9.txt") << "Windows-1252, '?' for what it lacks";
    EXPECT_EQ((cells[{3, 0}].id), 0x0002) << "similarity as an integer cell";
    EXPECT_EQ((cells[{3, 0}].text), "95");
    // The 5 GB size comes back as a number cell, unlike the integer cell of the similarity.
    EXPECT_EQ((cells[{5, 3}].id), 0x0003);
    EXPECT_EQ((cells[{2, 5}].text), "2024-03-05");
    EXPECT_EQ(cells.count({1, 0}) + cells.count({4, 0}), 0u) << "an empty row before each block";
    // 28 cells: the header row and three pair rows, seven cells each.
    EXPECT_EQ(cells.size(), 7u * 4);
}

TEST_F(ResultExport, TabSeparatedTextKeepsNamesWhole) {
    std::string name = tmp.Path("list.txt");
    ASSERT_TRUE(ExportToCsv(name, Source()));
    EXPECT_EQ(name, tmp.Path("list.txt")) << "a name with a dot keeps it";
    const std::string text = ReadBack(name);
    // The text ends with CRLF. Stripping it first keeps Split from adding an empty last line,
    // which leaves header, blank, two pairs, blank and one pair.
    ASSERT_EQ(text.substr(text.size() - 2), "\r\n");
    const std::vector<std::string> lines = Split(text.substr(0, text.size() - 2), "\r\n");
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Match%\tFile 1\tFile 2\tSize 1\tSize 2\tDate 1\tDate 2");
    EXPECT_EQ(lines[1], "");
    // Unlike the worksheet, the text keeps the names as UTF-8 and writes the similarity with its
    // '%'.
    EXPECT_EQ(Split(lines[3], "\t"), (std::vector<std::string>{"95%", tmp.Root() + "a/one.txt", tmp.Root() + Foreign,
                                                               "100", "99", "2024-03-05", "2024-03-05"}));
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(Split(lines[5], "\t")[3], "5000000000");
}

// Names may hold tabs, line breaks and quotes here: such a name is quoted, so
// that every line still holds one pair; a CSV reader gets the names back whole.
TEST_F(ResultExport, TabSeparatedTextQuotesNamesWithTabsAndLineBreaks) {
    const std::string odd = "f/a\tb\r\nc \"d\".txt", plain = "f/say \"hi\".txt";
    rows = {Item(odd, 7, 0, 100, 0xAAAAAA), Item(plain, 7, 0, 100, 0xAAAAAA)};
    const std::string text = CsvText(rows, tmp.Root(), false);
    const std::string b = tmp.Root();
    // Only the name with a tab and a line break is quoted, with each inner quote doubled; the
    // plain name keeps its quotes bare.
    EXPECT_EQ(text, "Match%\tFile 1\tFile 2\tSize 1\tSize 2\tDate 1\tDate 2\r\n\r\n100%\t\"" + b +
                        "f/a\tb\r\nc \"\"d\"\".txt\"\t" + b + plain + "\t7\t7\t2024-03-05\t2024-03-05\r\n");

    // The read-back needs python3; without it the test ends after the text check.
    if (std::system("python3 -c '' 2>/dev/null") != 0) return;
    tmp.Write("list.txt", text);
    tmp.Write("read.py", "import csv, sys\n"
                         "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8'), delimiter='\\t'))\n"
                         "sys.stdout.write(rows[2][1] + '|' + rows[2][2])\n");
    // rows[2] is the first pair, after the header and the blank line. csv.reader must return both
    // names exactly as given.
    EXPECT_EQ(RunCommand("python3 " + tmp.Path("read.py") + " " + tmp.Path("list.txt")), b + odd + "|" + b + plain);
}

TEST_F(ResultExport, ClipboardListsEveryFileBlockByBlock) {
    const std::string b = tmp.Root();
    // Each block opens with a "-" line and the list ends with one, so two blocks give three
    // separators; an empty list gives no text at all.
    EXPECT_EQ(ClipboardText(rows, b), "-\r\n" + b + "a/one.txt\r\n" + b + "b/one copy.txt\r\n" + b + Foreign +
                                          "\r\n-\r\n" + b + "d/x.bin\r\n" + b + "e/x.bin\r\n-\r\n");
    EXPECT_EQ(ClipboardText({}, b), "");
    // A first block whose colour happens to be 0 is opened all the same.
    TResultList black = {Item("p", 1, 0, 100, 0), Item("q", 1, 0, 100, 0)};
    EXPECT_EQ(ClipboardText(black, ""), "-\r\np\r\nq\r\n-\r\n");
}

TEST_F(ResultExport, PairsBeyondTheLastWorksheetRowAreCounted) {
    TResultList many;
    const std::size_t duplicates = 65540; // rows 3..65534 hold 65532 of them
    // The loop runs duplicates + 1 times. One block of 65541 files gives 65540 pairs, each later
    // file paired with the first.
    for (std::size_t i = 0; i <= duplicates; ++i) many.push_back(Item("f" + std::to_string(i), 1, 0, 100, 1));
    int pumps = 0;
    TXlsLosses lost;
    const std::string bytes = XlsBytes({many, "", false, [&] { ++pumps; }}, &lost);
    // 65540 - 65532 = 8 pairs find no row, and no label was long enough to be cut.
    EXPECT_EQ(lost.droppedPairs, 8u);
    EXPECT_EQ(lost.cutCells, 0u);
    // The progress callback passed in the source is pumped during the export, and the count fixes
    // how often.
    EXPECT_EQ(pumps, 257);
    std::map<std::pair<int, int>, TXlsCell> cells;
    ASSERT_TRUE(ReadXlsCells(bytes, cells));
    // The last cell is at 0-based row 65533, column 6. That row holds pair 65532, whose second
    // file is f65532.
    EXPECT_EQ(cells.rbegin()->first, (std::pair<int, int>{65533, 6}));
    EXPECT_EQ((cells[{65533, 2}].text), "f65532");
}

TEST_F(ResultExport, FailedExportLeavesTheOldFileUntouched) {
    const std::string old = tmp.Write("out/old.xls", "old contents");
    tmp.Folder("out/folder.xls");
    // A file size limit makes the write fail halfway, as a full disk would.
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // Both exports target the existing old.xls, which must survive both failures.
    std::string xls = old, csv = old;
    const bool xlsWritten = ExportToXls(xls, Source());
    const bool csvWritten = ExportToCsv(csv, Source());
    ::setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(xlsWritten);
    EXPECT_FALSE(csvWritten);
    std::string folder = tmp.Path("out/folder.xls");
    // A folder under the chosen name is refused even without a size limit.
    EXPECT_FALSE(ExportToXls(folder, Source())) << "a folder is never replaced";
    EXPECT_EQ(ReadBack(old), "old contents");
    std::vector<std::string> left;
    for (const auto& e : std::filesystem::directory_iterator(tmp.Path("out"))) left.push_back(e.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"folder.xls", "old.xls"})) << "no temporary file stays behind";
}

TEST_F(ResultExport, ReplacesAnExistingFileAndWritesThroughALink) {
    const std::string target = tmp.Write("real.csv", "old");
    std::filesystem::permissions(target, std::filesystem::perms(0640));
    std::filesystem::create_symlink(target, tmp.Path("link.csv"));
    std::string name = tmp.Path("link.csv");
    // The name is a link to a file with mode 0640. After the export the link is still a link, the
    // target holds the new text, and its mode is unchanged.
    ASSERT_TRUE(ExportToCsv(name, Source()));
    EXPECT_TRUE(std::filesystem::is_symlink(tmp.Path("link.csv")));
    EXPECT_EQ(ReadBack(target), CsvText(rows, tmp.Root(), false));
    EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0640));
}
