// quillon-cli --pixels on real pictures.
#include "tests/support/Pictures.h"

#include "tests/cli/CliRun.h"
#include "tests/support/TempTree.h"

#include <QDir>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

TCliRun Cli(const QStringList& args) { return RunCli(args, "C.UTF-8"); }

} // namespace

TEST(CliPixels, FindsResizedCopiesAndOnlyLooksAtPictures) {
    TTempTree tree;
    const QImage scene = PhotoLike(640, 480, 21);
    const std::string a = tree.Write("p/a.jpg", Encoded(scene, "jpeg", 90));
    const std::string b = tree.Write("p/b.png", Encoded(Resized(scene, 320, 240), "png"));
    tree.Write("p/c.jpg", Encoded(PhotoLike(640, 480, 22), "jpeg", 90));
    // Identical files that are no pictures: outside the picture preset, never compared.
    tree.Write("p/n1.txt", Bytes(2000, 3));
    tree.Write("p/n2.txt", Bytes(2000, 3));
    const QString folder = QString::fromStdString(tree.Path("p"));

    TCliRun r = Cli({"--pixels", "--quiet", folder});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, a + "\n" + b + "\n");

    // An explicit minimum wins over the picture default of 80 %; 100 % is refused.
    r = Cli({"--pixels", "--contents=95", "--quiet", folder});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, a + "\n" + b + "\n");
    r = Cli({"--pixels", "--contents=100", folder});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(r.err.empty());

    // An --include list replaces the picture preset.
    r = Cli({"--pixels", "--include=txt", "--quiet", folder});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, tree.Path("p/n1.txt") + "\n" + tree.Path("p/n2.txt") + "\n");

    r = Cli({"--pixels", "--no-contents", folder});
    EXPECT_EQ(r.status, 2);
    r = Cli({"--pixels=yes", folder});
    EXPECT_EQ(r.status, 2);
}

// The image plugins warn about damaged pictures through Qt; --quiet silences that too.
TEST(CliPixels, QuietSilencesTheImagePlugins) {
    TTempTree tree;
    const std::string jpeg = Encoded(PhotoLike(320, 240, 5), "jpeg", 90);
    tree.Write("p/cut.jpg", jpeg.substr(0, jpeg.size() / 2));
    tree.Write("p/whole.jpg", jpeg);
    const QString folder = QString::fromStdString(tree.Path("p"));

    TCliRun r = Cli({"--pixels", folder});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("JPEG"), std::string::npos) << r.err; // the warning that --quiet must hide
    r = Cli({"--pixels", "--quiet", folder});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
}

// A second Ctrl+C ends the program at once, but never leaves the picture store behind.
TEST(CliPixels, SecondInterruptRemovesThePictureStore) {
    TTempTree tree;
    for (int i = 0; i < 60; ++i)
        tree.Write("p/" + std::to_string(i) + ".png", Encoded(PhotoLike(200, 150, 100 + i), "png"));
    const QString tmp = QString::fromStdString(tree.Folder("tmp"));

    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TMPDIR", tmp);
    p.setProcessEnvironment(env);
    p.setProgram(QUILLON_CLI);
    p.setArguments({"--pixels", "--quiet", QString::fromStdString(tree.Path("p"))});
    p.start();
    ASSERT_TRUE(p.waitForStarted());
    QDir store(tmp);
    for (int i = 0; i < 2000 && store.entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty(); ++i) QThread::msleep(5);
    ASSERT_FALSE(store.entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty()) << "the run made no picture store";
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    QThread::msleep(2);
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_TRUE(store.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
        << store.entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
}
