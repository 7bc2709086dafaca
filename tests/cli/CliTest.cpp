// quillon-cli end to end: real files, the real executable, its output and exit status.
#include "tests/cli/CliRun.h"
#include "tests/support/TempTree.h"

#include <cstdlib>
#include <filesystem>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// German is the default locale, so the expected phrases such as "Duplikate" and "Der Ordner #1
// existiert nicht." rely on it; the other tests name a locale when they need one.
TCliRun Cli(const QStringList& args, const char* locale = "de_DE.UTF-8") { return RunCli(args, locale); }

// Turns the std::string paths of the temporary tree into QString arguments.
QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

// Each test gets a fresh tree where d/a.txt and d/sub/b.txt share the 4-byte contents "same" and
// d/c.txt differs, so d holds exactly one duplicate pair.
class CliTest : public ::testing::Test {
protected:
    TTempTree tree;
    void SetUp() override {
        tree.Write("d/a.txt", "same");
        tree.Write("d/sub/b.txt", "same");
        tree.Write("d/c.txt", "different");
    }
};

TEST_F(CliTest, TextCsvAndJson) {
    // In text format each file of a pair is printed on its own line, a.txt before sub/b.txt, while
    // the summary goes to standard error.
    TCliRun r = Cli({Q(tree.Path("d"))});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, tree.Path("d/a.txt") + "\n" + tree.Path("d/sub/b.txt") + "\n");
    EXPECT_NE(r.err.find("1 Duplikate gefunden"), std::string::npos) << r.err;

    r = Cli({"--format=csv", "--quiet", Q(tree.Path("d"))});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // The CSV header is tab-separated, ends in CRLF and is followed by an empty line; find plus 4
    // cuts the output just after that "\r\n\r\n".
    EXPECT_EQ(r.out.substr(0, r.out.find("\r\n\r\n") + 4),
              "Match%\tFile 1\tFile 2\tSize 1\tSize 2\tDate 1\tDate 2\r\n\r\n");
    // The row holds 100%, both paths and the sizes 4 and 4; the dates are left out because they
    // depend on when SetUp wrote the files.
    EXPECT_NE(r.out.find("100%\t" + tree.Path("d/a.txt") + "\t" + tree.Path("d/sub/b.txt") + "\t4\t4\t"),
              std::string::npos);

    // JSON output is an array of blocks, each an array of file objects with path, size, similarity
    // and mtime.
    r = Cli({"--format=json", Q(tree.Path("d"))});
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out;
    ASSERT_EQ(doc.array().size(), 1);
    QJsonArray block = doc.array()[0].toArray();
    ASSERT_EQ(block.size(), 2);
    EXPECT_EQ(block[1].toObject()["path"].toString(), Q(tree.Path("d/sub/b.txt")));
    EXPECT_EQ(block[1].toObject()["size"].toInt(), 4);
    EXPECT_EQ(block[1].toObject()["similarity"].toInt(), 100);
    // A trailing Z means the time is written as UTC.
    EXPECT_TRUE(block[0].toObject()["mtime"].toString().endsWith("Z"));
}

// Distributions strip the programs they install; the phrases must stay.
TEST_F(CliTest, StrippedProgramStillSpeaksItsLanguages) {
    const std::string copy = tree.Path("quillon-cli");
    std::filesystem::copy_file(QUILLON_CLI, copy);
    // strip fails with a nonzero status when it is missing, and then the test is skipped rather
    // than failed.
    if (std::system(("strip " + copy + " 2>/dev/null").c_str()) != 0) GTEST_SKIP() << "strip is not available";
    for (const char* locale : {"en_US.UTF-8", "ru_RU.UTF-8"}) {
        // The check on the unstripped run makes sure it really left German; without it, equal
        // output could just mean both runs fell back to the same language.
        const TCliRun original = RunCli({Q(tree.Path("d"))}, locale);
        const TCliRun stripped = RunCli({Q(tree.Path("d"))}, locale, {}, 120000, {}, Q(copy));
        EXPECT_EQ(stripped.status, 0) << stripped.err;
        EXPECT_EQ(stripped.err, original.err) << locale;
        EXPECT_EQ(original.err.find("Duplikate"), std::string::npos) << locale << ": " << original.err;
    }
}

TEST_F(CliTest, ExitStatusAndMessages) {
    // Usage errors give status 2: an unknown option, no arguments at all, or an invalid --scope
    // value, while --help gives 0.
    TCliRun r = Cli({"--bogus", Q(tree.Path("d"))});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Usage"), std::string::npos);
    EXPECT_EQ(Cli({}).status, 2);
    EXPECT_EQ(Cli({"--scope=sideways", Q(tree.Path("d"))}).status, 2);
    EXPECT_EQ(Cli({"--help"}).status, 0);

    // A folder that does not exist is a run-time error with status 1, and nothing is written to
    // standard output.
    r = Cli({Q(tree.Path("nowhere"))});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Der Ordner #1 existiert nicht."), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");

    // --no-contents on its own is expected to give status 1, not the usage status 2.
    r = Cli({"--no-contents", Q(tree.Path("d"))});
    EXPECT_EQ(r.status, 1);

    // The messages follow the system language.
    r = Cli({Q(tree.Path("nowhere"))}, "fr_FR.UTF-8");
    EXPECT_EQ(r.status, 1);
    // Only the absence of the German word is checked; the French wording itself is not.
    EXPECT_EQ(r.err.find("existiert"), std::string::npos) << r.err;
    r = Cli({Q(tree.Path("d"))}, "en_US.UTF-8");
    EXPECT_NE(r.err.find("1 duplicates found"), std::string::npos) << r.err;

    // A nested second folder is a question: refused without --yes, searched once with it.
    r = Cli({Q(tree.Path("d")), Q(tree.Path("d/sub"))});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Unterordner"), std::string::npos);
    r = Cli({"--yes", Q(tree.Path("d")), Q(tree.Path("d/sub"))});
    EXPECT_EQ(r.status, 0);
    // With --yes, d/sub is not searched a second time, so the pair appears once.
    EXPECT_EQ(r.out, tree.Path("d/a.txt") + "\n" + tree.Path("d/sub/b.txt") + "\n");

    // d/sub alone holds a single file, so nothing is found; that is still status 0 with empty
    // output.
    r = Cli({"--quiet", Q(tree.Path("d/sub"))});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

TEST_F(CliTest, OptionsReachTheSearch) {
    // The names "Copy of report.doc" and "report.doc" are alike but the contents "1" and "22"
    // differ, so only the name comparison at 80 % can pair them.
    tree.Write("d/x/Copy of report.doc", "1");
    tree.Write("d/y/report.doc", "22");
    TCliRun r = Cli({"--no-contents", "--names=80", "--quiet", Q(tree.Path("d"))});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, tree.Path("d/x/Copy of report.doc") + "\n" + tree.Path("d/y/report.doc") + "\n");

    // Only the two .doc files are taken, and their contents differ, so there is no content match.
    r = Cli({"--include=doc", "--quiet", Q(tree.Path("d"))});
    EXPECT_EQ(r.out, "");
    // --certain reports only blocks that contain the given file; c.txt has no duplicate, so
    // nothing is printed. With b.txt, that file is listed first.
    r = Cli({"--certain=" + Q(tree.Path("d/c.txt")), "--quiet", Q(tree.Path("d"))});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    r = Cli({"--certain=" + Q(tree.Path("d/sub/b.txt")), "--quiet", Q(tree.Path("d"))});
    EXPECT_EQ(r.out, tree.Path("d/sub/b.txt") + "\n" + tree.Path("d/a.txt") + "\n");
}

// Values outside what the start page takes are refused, never moved into range.
TEST_F(CliTest, OutOfRangeValuesAreRefused) {
    // Each case adds the folder d and expects status 2, its message on standard error and nothing
    // on standard output.
    struct TCase {
        QStringList args;
        const char* message;
    } cases[] = {
        {{"--contents=45"}, "--contents needs a percentage from 60 to 100"},
        {{"--contents=101"}, "--contents needs a percentage from 60 to 100"},
        {{"--names=0"}, "--names needs a percentage from 60 to 100"},
        {{"--min-kb=9007199254740992"}, "--min-kb needs a number of KB from 0 to 9007199254740991"},
        {{"--max-kb=-1"}, "--max-kb needs a number of KB"},
        {{"--min-kb=5", "--max-kb=4"}, "--min-kb is larger than --max-kb"},
        {{"--null", "--format=json"}, "--null goes with the text format only"},
        {{"-x"}, "unknown option -x"},
    };
    for (const TCase& c : cases) {
        TCliRun r = Cli(c.args + QStringList{Q(tree.Path("d"))});
        EXPECT_EQ(r.status, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "") << c.message;
    }
    // Sizes are 64-bit: 3,000,000 KB is a real lower bound, and 0 for the maximum means none.
    TCliRun r = Cli({"--min-kb=3000000", "--quiet", Q(tree.Path("d"))});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    r = Cli({"--max-kb=0", "--quiet", Q(tree.Path("d"))});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, tree.Path("d/a.txt") + "\n" + tree.Path("d/sub/b.txt") + "\n");
    // These inclusive edges are accepted: 60 with a percent sign, and 9007199254740991 (2^53 − 1),
    // one less than the refused value above.
    for (const char* edge : {"--contents=60%", "--names=60", "--min-kb=9007199254740991"})
        EXPECT_EQ(Cli({edge, "--quiet", Q(tree.Path("d"))}).status, 0) << edge;
}

TEST_F(CliTest, HelpAndDashNames) {
    for (const char* help : {"-h", "--help"}) {
        TCliRun r = Cli({help});
        EXPECT_EQ(r.status, 0) << help;
        // rfind with position 0 only checks that the output starts with the usage line.
        EXPECT_EQ(r.out.rfind("Usage: quillon-cli", 0), 0u) << help;
        EXPECT_EQ(r.err, "");
    }
    // A folder whose name begins with a dash, after --.
    tree.Write("-h/one", "x");
    tree.Write("-h/two", "x");
    const QString before = QDir::currentPath();
    // The working folder is changed so that the relative "-h" names the folder in the tree, and it
    // is set back right after the run; the output still shows full paths.
    QDir::setCurrent(Q(tree.Root()));
    TCliRun r = Cli({"--quiet", "--", "-h"});
    QDir::setCurrent(before);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, tree.Path("-h/one") + "\n" + tree.Path("-h/two") + "\n");
}

// Folder arguments as the file system sees them: names with blanks used as given,
// "link/.." through the link, a file named as a folder said to be no folder.
TEST_F(CliTest, FolderArguments) {
    tree.Write("blank /p", "pair");
    tree.Write("blank /q", "pair");
    // "link/.." leads through the link to d and gives d's pair; read as plain text it would be the
    // tree root, which holds more files.
    std::filesystem::create_symlink(tree.Path("d/sub"), tree.Path("link"));
    struct TCase {
        std::string folder;
        std::string out;
    } cases[] = {
        {tree.Path("blank "), tree.Path("blank /p") + "\n" + tree.Path("blank /q") + "\n"},
        {tree.Path("link/.."), tree.Path("d/a.txt") + "\n" + tree.Path("d/sub/b.txt") + "\n"},
        {" " + tree.Path("d/sub") + " ", ""}, // no such name: trimmed
    };
    for (const TCase& c : cases) {
        TCliRun r = Cli({"--quiet", Q(c.folder)});
        EXPECT_EQ(r.status, 0) << c.folder << r.err;
        EXPECT_EQ(r.out, c.out) << c.folder;
    }

    // A regular file is refused as a folder, with status 1, whether or not it ends in a slash.
    for (const std::string& file : {tree.Path("d/a.txt"), tree.Path("d/a.txt/")}) {
        TCliRun r = Cli({Q(file)});
        EXPECT_EQ(r.status, 1) << file;
        EXPECT_NE(r.err.find("Der Pfad #1 ist kein Ordner."), std::string::npos) << r.err;
    }
    // The number in the message counts the arguments, so a bad second folder is reported as #2.
    TCliRun r = Cli({Q(tree.Path("d")), Q(tree.Path("d/c.txt"))}, "en_US.UTF-8");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Path #2 is not a folder."), std::string::npos) << r.err;
}

TEST_F(CliTest, BaseScopeAfterTheSecondFolderIsDropped) {
    // d/sub inside d: answered with yes, d alone is searched, and pairs from
    // different folders still count.
    TCliRun r = Cli({"--scope=bases", "--yes", "--quiet", Q(tree.Path("d")), Q(tree.Path("d/sub"))});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, tree.Path("d/a.txt") + "\n" + tree.Path("d/sub/b.txt") + "\n");
}

// Linux names may hold every character but the delimiter; a bare name of a file in
// the working folder is that file, also when only names are compared.
TEST_F(CliTest, CertainFileNames) {
    // Write returns the full path. This third copy of "same" has a name with characters Windows
    // forbids; as the --certain file it is listed first, followed by the d pair.
    const std::string odd = tree.Write("d/x/a?b*c\"d<e>f|g.txt", "same");
    TCliRun r = Cli({"--certain=" + Q(odd), "--quiet", Q(tree.Path("d"))});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, odd + "\n" + tree.Path("d/a.txt") + "\n" + tree.Path("d/sub/b.txt") + "\n");

    // The other contents keep d/y/a.txt out of any content match, so only the equal names can pair
    // it.
    tree.Write("d/y/a.txt", "other");
    const QString before = QDir::currentPath();
    QDir::setCurrent(Q(tree.Path("d")));
    // "a.txt" is read against the working folder d, so it means d/a.txt, and the pair is found by
    // name alone.
    r = Cli({"--certain=a.txt", "--no-contents", "--names", "--quiet", "."});
    QDir::setCurrent(before);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, tree.Path("d/a.txt") + "\n" + tree.Path("d/y/a.txt") + "\n");
}

TEST_F(CliTest, WhatTheWalkSkippedIsSaid) {
    // This walks the real /proc of the test machine; the skipped pseudo file system is reported on
    // standard error, and the status stays 0.
    TCliRun r = Cli({"/proc"}, "en_US.UTF-8");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("Skipped (pseudo file systems: 1)"), std::string::npos) << r.err;
}
