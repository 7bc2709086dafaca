// The file-system helpers and the platform layer under them, on real files.
#include "tests/support/TempTree.h"

#include "language/FileHelpers.h"
#include "language/UserSettings.h"
#include "platform/Mounts.h"

#include <QSettings>
#include <QStandardPaths>

#include <sys/stat.h>

TEST(FileHelpers, ExistenceSizeAndReading) {
    TTempTree t;
    const std::string f = t.Write("f.bin", "0123456789");
    t.Write("empty", "");
    EXPECT_TRUE(FileExistsW(f));
    EXPECT_TRUE(FileExistsW(t.Root())); // folders count too
    EXPECT_FALSE(FileExistsW(t.Path("none")));
    EXPECT_EQ(FileSize64(f), 10);
    EXPECT_EQ(FileSize64(""), -1);
    EXPECT_EQ(FileSize64(t.Path("none")), -1);

    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(f, 0, bytes));
    EXPECT_EQ(bytes, "0123456789");
    EXPECT_TRUE(ReadWholeFile(f, 4, bytes));
    EXPECT_EQ(bytes, "0123");
    EXPECT_FALSE(ReadWholeFile(t.Path("empty"), 0, bytes));
    EXPECT_FALSE(ReadWholeFile(t.Root(), 0, bytes));
    ASSERT_EQ(::mkfifo(t.Path("fifo").c_str(), 0600), 0);
    EXPECT_FALSE(ReadWholeFile(t.Path("fifo"), 0, bytes)); // never blocks on a FIFO
    EXPECT_TRUE(bytes.empty());
}

TEST(FileHelpers, ProtectionAndForcedDeletion) {
    TTempTree t;
    const std::string ro = t.Write("ro", "x");
    ::chmod(ro.c_str(), 0444);
    EXPECT_EQ(ClearReadOnlySystem(t.Path("none")), ClearReadOnlyResult::NotFound);
    EXPECT_EQ(ClearReadOnlySystem(ro), ClearReadOnlyResult::Cleared);
    struct stat st {};
    ::stat(ro.c_str(), &st);
    EXPECT_TRUE(st.st_mode & S_IWUSR);
    EXPECT_TRUE(ClearReadOnly(ro));

    ::chmod(ro.c_str(), 0444);
    EXPECT_TRUE(DeleteFileForce(ro));
    EXPECT_FALSE(FileExistsW(ro));
    EXPECT_TRUE(DeleteFileForce(t.Path("none")));
    EXPECT_FALSE(DeleteFileForce(t.Folder("dir")));
    EXPECT_TRUE(FileExistsW(t.Path("dir")));
    // A link is removed itself, never its target.
    const std::string target = t.Write("target", "keep me");
    std::filesystem::create_symlink(target, t.Path("link"));
    EXPECT_TRUE(DeleteFileForce(t.Path("link")));
    EXPECT_TRUE(FileExistsW(target));
}

TEST(FileHelpers, ForbiddenCharactersAndDrives) {
    EXPECT_FALSE(HasNoForbiddenChar("", ForbiddenNameChars));
    EXPECT_TRUE(HasNoForbiddenChar("a:b.txt", ForbiddenNameChars));
    EXPECT_FALSE(HasNoForbiddenChar("a|b.txt", ForbiddenNameChars));

    EXPECT_FALSE(IsDriveOfType("relative/path", platform::DriveType::Fixed));
    EXPECT_FALSE(IsDriveOfType("", platform::DriveType::Fixed));
    // Whatever /proc is, it is a pseudo file system and never a fixed disk.
    EXPECT_FALSE(IsDriveOfType("/proc/self", platform::DriveType::Fixed));
    platform::TMountInfo m;
    ASSERT_TRUE(platform::MountOf("/", m));
    const auto type = platform::DriveTypeOf(m);
    ResetDriveCache();
    EXPECT_TRUE(IsDriveOfType("/", type));
    EXPECT_TRUE(IsDriveOfType("/", type)); // now from the cache
    EXPECT_EQ(platform::DriveRoot("/proc/self/"), "/proc/");
}

TEST(FileHelpers, FileTimes) {
    // 2001-02-03 04:05:06.789 UTC as FILETIME ticks, then to local calendar time.
    setenv("TZ", "UTC", 1);
    tzset();
    const uint64_t ticks = (static_cast<uint64_t>(981173106) + 11644473600ULL) * 10000000ULL + 7890000;
    const double dt = FileTimeToDateTime(ticks);
    EXPECT_EQ(static_cast<int64_t>(dt), 36925); // days since 1899-12-30
    EXPECT_NEAR((dt - 36925) * 86400.0, 4 * 3600 + 5 * 60 + 6.789, 0.01);
}

TEST(UserSettings, OnlyStringValuesAreRead) {
    QStandardPaths::setTestModeEnabled(true);
    WriteRegString(false, "TestText", "hello");
    EXPECT_EQ(ReadRegString(false, "TestText"), "hello");
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "MORVEL", "Quillon").setValue("TestNumber", 5);
    EXPECT_EQ(ReadRegString(false, "TestNumber"), "");
    EXPECT_EQ(ReadRegString(false, "NoSuchValue"), "");
}
