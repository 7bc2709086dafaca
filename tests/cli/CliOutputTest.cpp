// What quillon-cli writes: names that could break lines or steer a terminal,
// output that cannot be written, and the notice when the duplicate limit ends a run.
#include "tests/cli/CliRun.h"
#include "tests/support/TempTree.h"

#include <QString>

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

TCliRun Cli(const QStringList& args, const QString& outputFile = {}) { return RunCli(args, "en_US.UTF-8", outputFile); }

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A pseudo terminal to stand for the user's screen; what the program wrote to it
// is read back from the other end.
class TTerminal {
public:
    TTerminal() : master_(::posix_openpt(O_RDWR | O_NOCTTY)) {
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) name_ = ::ptsname(master_);
    }
    ~TTerminal() {
        if (master_ >= 0) ::close(master_);
    }
    TTerminal(const TTerminal&) = delete;
    TTerminal& operator=(const TTerminal&) = delete;

    QString Name() const { return QString::fromStdString(name_); }
    std::string ReadAll() const {
        std::string out;
        const int flags = ::fcntl(master_, F_GETFL);
        ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
        char buf[4096];
        for (ssize_t n; (n = ::read(master_, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
        return out;
    }

private:
    int master_;
    std::string name_;
};

} // namespace

class CliOutputTest : public ::testing::Test {
protected:
    TTempTree tree;
    std::string newline, red, tab;
    void SetUp() override {
        // The first name ends in a newline, which in text output would forge a block end.
        newline = tree.Write("d/a\n", "one");
        tree.Write("d/b", "one");
        red = tree.Write("d/c\x1b[31mred", "two");
        tab = tree.Write("d/d\tx", "two");
    }
};

TEST_F(CliOutputTest, NullSeparatedNamesSurviveAnyName) {
    for (const char* option : {"-0", "--null"}) {
        TCliRun r = Cli({option, "--quiet", Q(tree.Path("d"))});
        EXPECT_EQ(r.status, 0) << r.err;
        using namespace std::string_literals;
        EXPECT_EQ(r.out, newline + "\0"s + tree.Path("d/b") + "\0\0"s + red + "\0"s + tab + "\0"s) << option;
    }
}

TEST_F(CliOutputTest, TerminalSeesControlCharactersEscaped) {
    TTerminal terminal;
    ASSERT_FALSE(terminal.Name().isEmpty());
    for (const char* format : {"--format=text", "--format=csv"}) {
        TCliRun r = Cli({format, "--quiet", Q(tree.Path("d"))}, terminal.Name());
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string shown = terminal.ReadAll();
        EXPECT_EQ(shown.find('\x1b'), std::string::npos) << format;
        EXPECT_NE(shown.find(tree.Path("d/c\\x1b[31mred")), std::string::npos) << format << shown;
        EXPECT_NE(shown.find(tree.Path("d/a\\n")), std::string::npos) << format << shown;
        EXPECT_NE(shown.find(tree.Path("d/d\\tx")), std::string::npos) << format << shown;
    }
    // Only a terminal gets escapes: a pipe gets the bytes.
    TCliRun r = Cli({"--quiet", Q(tree.Path("d"))});
    EXPECT_NE(r.out.find(red + "\n"), std::string::npos);
}

TEST_F(CliOutputTest, FailedWriteIsAFailure) {
    for (const char* help : {"", "--help"}) {
        QStringList args{Q(tree.Path("d"))};
        if (*help) args = {help};
        TCliRun r = Cli(args, "/dev/full");
        EXPECT_EQ(r.status, 1) << help;
        EXPECT_NE(r.err.find("could not be written to standard output"), std::string::npos) << r.err;
    }
}

TEST_F(CliOutputTest, ReachedLimitIsSaid) {
    TCliRun r = Cli({"--max=1", Q(tree.Path("d"))});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, newline + "\n" + tree.Path("d/b") + "\n");
    EXPECT_NE(r.err.find("the limit of 1 duplicates was reached"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--max=0"), std::string::npos) << r.err;

    r = Cli({"--max=3", Q(tree.Path("d"))});
    EXPECT_EQ(r.err.find("limit"), std::string::npos) << r.err;
}
