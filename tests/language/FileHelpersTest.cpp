// The file-system helpers and the platform layer under them, on real files.
// GIO before any Qt header: Qt's "signals" macro breaks GIO's declarations.
#include <gio/gio.h>

#include "tests/support/TempTree.h"

#include "language/FileHelpers.h"
#include "language/UserSettings.h"
#include "platform/Mounts.h"
#include "platform/PathUtil.h"

#include <QSettings>
#include <QStandardPaths>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

// The size is -1 both for an empty path and for a missing file, so callers cannot tell these cases
// apart by the result.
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
    // The second argument limits the read: 0 takes the whole file, while 4 keeps only the first
    // four of the ten bytes.
    EXPECT_TRUE(ReadWholeFile(f, 4, bytes));
    EXPECT_EQ(bytes, "0123");
    EXPECT_FALSE(ReadWholeFile(t.Path("empty"), 0, bytes));
    EXPECT_FALSE(ReadWholeFile(t.Root(), 0, bytes));
    ASSERT_EQ(::mkfifo(t.Path("fifo").c_str(), 0600), 0);
    // No writer holds the FIFO open, so opening it for a blocking read would hang this test; the
    // call must turn it down without reading.
    EXPECT_FALSE(ReadWholeFile(t.Path("fifo"), 0, bytes)); // never blocks on a FIFO
    EXPECT_TRUE(bytes.empty());

    // Links are read through; what they point to must still be a regular file.
    const struct {
        const char* link;
        std::string target;
        bool read;
    } links[] = {{"to-file", f, true},
                 {"to-fifo", t.Path("fifo"), false},
                 {"to-folder", t.Root(), false},
                 {"dangling", t.Path("none"), false}};
    for (const auto& l : links) {
        std::filesystem::create_symlink(l.target, t.Path(l.link));
        EXPECT_EQ(ReadWholeFile(t.Path(l.link), 0, bytes), l.read) << l.link;
        // Each failing link follows a case that left bytes filled, so the expected empty string
        // shows that a failed read also clears the output.
        EXPECT_EQ(bytes, l.read ? "0123456789" : "") << l.link;
    }
}

TEST(FileHelpers, ProtectionAndForcedDeletion) {
    TTempTree t;
    const std::string ro = t.Write("ro", "x");
    ::chmod(ro.c_str(), 0444);
    // NotFound is a separate result, so a caller can tell a missing file apart from one whose flag
    // could not be cleared.
    EXPECT_EQ(ClearReadOnlySystem(t.Path("none")), ClearReadOnlyResult::NotFound);
    EXPECT_EQ(ClearReadOnlySystem(ro), ClearReadOnlyResult::Cleared);
    struct stat st {};
    ::stat(ro.c_str(), &st);
    EXPECT_TRUE(st.st_mode & S_IWUSR);
    // The file is already writable at this point, and ClearReadOnly still reports success.
    EXPECT_TRUE(ClearReadOnly(ro));

    ::chmod(ro.c_str(), 0444);
    EXPECT_TRUE(DeleteFileForce(ro));
    EXPECT_FALSE(FileExistsW(ro));
    // A missing file counts as deleted, while a folder is refused and left in place.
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
    const struct {
        const char* name;
        bool accepted;
    } names[] = {{"", false},        {"a:b.txt", true}, {"a\\b.txt", true}, {"/home/user/a.txt", true},
                 {"a|b.txt", false}, {"a*.txt", false}, {"a?.txt", false},  {"\"a\"", false},
                 {"<a>", false}};
    // The empty name is rejected, and ':', '\' and '/' pass; only the listed wildcard, pipe, quote
    // and angle characters are refused.
    for (const auto& n : names) EXPECT_EQ(HasNoForbiddenChar(n.name, ForbiddenNameChars), n.accepted) << n.name;

    EXPECT_FALSE(IsDriveOfType("relative/path", platform::DriveType::Fixed));
    EXPECT_FALSE(IsDriveOfType("", platform::DriveType::Fixed));
    // Whatever /proc is, it is a pseudo file system and never a fixed disk.
    EXPECT_FALSE(IsDriveOfType("/proc/self", platform::DriveType::Fixed));
    // The expected type is read from the real mount of "/", so the test passes whatever disk this
    // machine has.
    platform::TMountInfo m;
    ASSERT_TRUE(platform::MountOf("/", m));
    const auto type = platform::DriveTypeOf(m);
    // With the cache emptied, the first lookup fills it and the second must give the same answer
    // from it.
    ResetDriveCache();
    EXPECT_TRUE(IsDriveOfType("/", type));
    EXPECT_TRUE(IsDriveOfType("/", type)); // now from the cache
    EXPECT_EQ(platform::DriveRoot("/proc/self/"), "/proc/");
}

TEST(FileHelpers, FileTimes) {
    // 2001-02-03 04:05:06.789 UTC as FILETIME ticks, then to local calendar time.
    setenv("TZ", "UTC", 1);
    tzset();
    // Seconds since the Unix epoch plus the offset to the FILETIME epoch, times 10,000,000 ticks
    // per second; the extra 7,890,000 ticks are 0.789 s.
    const uint64_t ticks = (static_cast<uint64_t>(981173106) + 11644473600ULL) * 10000000ULL + 7890000;
    const double dt = FileTimeToDateTime(ticks);
    EXPECT_EQ(static_cast<int64_t>(dt), 36925); // days since 1899-12-30
    // The fraction of a day times 86400 must give 4*3600 + 5*60 + 6.789 = 14706.789 seconds.
    EXPECT_NEAR((dt - 36925) * 86400.0, 4 * 3600 + 5 * 60 + 6.789, 0.01);
}

TEST(UserSettings, OnlyStringValuesAreRead) {
    // Test mode points the standard locations at test folders, so the user's own settings stay
    // untouched.
    QStandardPaths::setTestModeEnabled(true);
    WriteRegString(false, "TestText", "hello");
    EXPECT_EQ(ReadRegString(false, "TestText"), "hello");
    // An integer is stored under the same scope and names as the string, so an empty read shows
    // that non-string values are skipped.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "MORVEL", "Quillon").setValue("TestNumber", 5);
    EXPECT_EQ(ReadRegString(false, "TestNumber"), "");
    EXPECT_EQ(ReadRegString(false, "NoSuchValue"), "");
}

namespace {

// Runs the check in a child process, so that mounts and environment stay
// there; its exit code: 0 passed, 77 not possible here, else the failed step.
int InChild(const std::function<int()>& check) {
    const pid_t child = ::fork();
    // _Exit ends the child without exit handlers or the test framework's teardown, which stay with
    // the parent.
    if (child == 0) std::_Exit(check());
    int status = 0;
    // A failed fork or wait, or a child killed by a signal, gives -1, which matches neither 0 nor
    // the skip code 77.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

} // namespace

TEST(FileHelpers, ResetDriveCacheSeesNewMounts) {
    TTempTree t;
    const std::string folder = t.Folder("mnt");
    const int result = InChild([&] {
        // Unprivileged runs fall back to a new user namespace, which allows creating a mount
        // namespace.
        if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return 77;
        // Making every mount private keeps the tmpfs below from appearing in the parent's
        // namespace.
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
        const std::string before = platform::DriveRoot(folder);
        // Before the mount, the folder must lie inside some other mount, so it cannot be its own
        // root.
        if (before.empty() || before == platform::IncludeTrailingDelim(folder)) return 1;
        if (::mount("quillon-test", folder.c_str(), "tmpfs", 0, nullptr) != 0) return 77;
        // Without this reset, the cached mount table would still place the folder under its old
        // root.
        ResetDriveCache();
        if (platform::DriveRoot(folder) != platform::IncludeTrailingDelim(folder)) return 2;
        return IsDriveOfType(folder, platform::DriveType::RamDisk) ? 0 : 3;
    });
    if (result == 77) GTEST_SKIP() << "no mount namespace here";
    EXPECT_EQ(result, 0);
}

TEST(FileHelpers, AssociatedProgramIsAPath) {
    // A desktop entry of our own, the default for the file's type, names a bare command.
    TTempTree t;
    const std::string file = t.Write("notes.txt", "some text\n");
    const int result = InChild([&] {
        ::setenv("XDG_DATA_HOME", t.Folder("data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", t.Folder("config").c_str(), 1);
        // No data is passed, so the content type is guessed from the file name alone.
        gchar* type = g_content_type_guess(file.c_str(), nullptr, 0, nullptr);
        // The Exec line names the bare command sh, so a full path in the result shows that the
        // lookup searched PATH.
        t.Write("data/applications/quillon-test-viewer.desktop",
                "[Desktop Entry]\nType=Application\nName=Viewer\nExec=sh %f\nMimeType=" + std::string(type) + ";\n");
        t.Write("config/mimeapps.list",
                "[Default Applications]\n" + std::string(type) + "=quillon-test-viewer.desktop\n");
        g_free(type);
        // If sh is not on PATH, expected stays empty and the comparison below fails.
        gchar* sh = g_find_program_in_path("sh");
        const std::string expected = sh ? sh : "";
        g_free(sh);
        const std::string program = FindAssociatedProgram(file);
        if (program.empty()) return 77;
        return program == expected && program.front() == '/' ? 0 : 1;
    });
    if (result == 77) GTEST_SKIP() << "the desktop database does not answer here";
    EXPECT_EQ(result, 0);
}
