// Path names taken apart and compared, on plain strings.
#include "platform/PathUtil.h"

#include <gtest/gtest.h>

TEST(PathUtil, AbsoluteNamesAndCase) {
    // ".." removes the preceding name and "." is dropped; the trailing "/" stays. A ".." at the
    // root stays at "/".
    EXPECT_EQ(platform::AbsolutePath("/a/b/../c/./d/"), "/a/c/d/");
    EXPECT_EQ(platform::AbsolutePath("/.."), "/");
    // Only the last name is searched for a dot, and only the last suffix counts.
    EXPECT_EQ(platform::ExtensionPart("/x.y/name"), "");
    EXPECT_EQ(platform::ExtensionPart("/x/name.tar.gz"), ".gz");
    EXPECT_EQ(platform::NamePart("/x/name"), "name");
    EXPECT_EQ(platform::FolderPart("/x/name"), "/x/");
    // Upper-casing may lengthen the text ("ß" becomes "SS"). A byte that is not UTF-8 passes
    // through unchanged while the letters around it are converted.
    EXPECT_EQ(platform::UpperName("grüße.txt"), "GRÜSSE.TXT");
    EXPECT_EQ(platform::UpperName("a\xff"
                                  "b"),
              "A\xff"
              "B");
    // "\xc0\xaf" is an overlong encoding and is rejected.
    EXPECT_FALSE(platform::IsValidUtf8("\xc0\xaf"));
}
