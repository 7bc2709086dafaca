// quillon-cli --pixels on real pictures.
#include "tests/support/Pictures.h"

#include "tests/cli/CliRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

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
