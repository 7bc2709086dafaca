// quillon-cli end to end: real files, the real executable, its output and exit status.
#include "tests/cli/CliRun.h"
#include "tests/support/TempTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

TCliRun Cli(const QStringList& args, const char* locale = "de_DE.UTF-8") { return RunCli(args, locale); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

} // namespace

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
    TCliRun r = Cli({Q(tree.Path("d"))});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, tree.Path("d/a.txt") + "\n" + tree.Path("d/sub/b.txt") + "\n");
    EXPECT_NE(r.err.find("1 Duplikate gefunden"), std::string::npos) << r.err;

    r = Cli({"--format=csv", "--quiet", Q(tree.Path("d"))});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.substr(0, r.out.find("\r\n\r\n") + 4),
              "Match%\tFile 1\tFile 2\tSize 1\tSize 2\tDate 1\tDate 2\r\n\r\n");
    EXPECT_NE(r.out.find("100%\t" + tree.Path("d/a.txt") + "\t" + tree.Path("d/sub/b.txt") + "\t4\t4\t"),
              std::string::npos);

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
    EXPECT_TRUE(block[0].toObject()["mtime"].toString().endsWith("Z"));
}

TEST_F(CliTest, ExitStatusAndMessages) {
    TCliRun r = Cli({"--bogus", Q(tree.Path("d"))});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Usage"), std::string::npos);
    EXPECT_EQ(Cli({}).status, 2);
    EXPECT_EQ(Cli({"--scope=sideways", Q(tree.Path("d"))}).status, 2);
    EXPECT_EQ(Cli({"--help"}).status, 0);

    r = Cli({Q(tree.Path("nowhere"))});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Der Ordner #1 existiert nicht."), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");

    r = Cli({"--no-contents", Q(tree.Path("d"))});
    EXPECT_EQ(r.status, 1);

    // The messages follow the system language.
    r = Cli({Q(tree.Path("nowhere"))}, "fr_FR.UTF-8");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err.find("existiert"), std::string::npos) << r.err;
    r = Cli({Q(tree.Path("d"))}, "en_US.UTF-8");
    EXPECT_NE(r.err.find("1 duplicates found"), std::string::npos) << r.err;

    // A nested second folder is a question: refused without --yes, searched once with it.
    r = Cli({Q(tree.Path("d")), Q(tree.Path("d/sub"))});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Unterordner"), std::string::npos);
    r = Cli({"--yes", Q(tree.Path("d")), Q(tree.Path("d/sub"))});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, tree.Path("d/a.txt") + "\n" + tree.Path("d/sub/b.txt") + "\n");

    r = Cli({"--quiet", Q(tree.Path("d/sub"))});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
}

TEST_F(CliTest, OptionsReachTheSearch) {
    tree.Write("d/x/Copy of report.doc", "1");
    tree.Write("d/y/report.doc", "22");
    TCliRun r = Cli({"--no-contents", "--names=80", "--quiet", Q(tree.Path("d"))});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, tree.Path("d/x/Copy of report.doc") + "\n" + tree.Path("d/y/report.doc") + "\n");

    r = Cli({"--include=doc", "--quiet", Q(tree.Path("d"))});
    EXPECT_EQ(r.out, "");
    r = Cli({"--certain=" + Q(tree.Path("d/c.txt")), "--quiet", Q(tree.Path("d"))});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    r = Cli({"--certain=" + Q(tree.Path("d/sub/b.txt")), "--quiet", Q(tree.Path("d"))});
    EXPECT_EQ(r.out, tree.Path("d/sub/b.txt") + "\n" + tree.Path("d/a.txt") + "\n");
}
