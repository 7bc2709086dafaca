/*
 * Wraps POSIX, GIO and the platform layer into small file-system helpers that answer with a flag,
 * size, path or result code. Status queries go through platform::StatPath, and whole-file reads go
 * through platform::ReadFileContents with fixed options. The permission and delete helpers use
 * lstat, so a symbolic link is judged as itself. Drive-type answers share a per-type cache of
 * mount points that only ResetDriveCache empties; it also reloads the mount table, so callers that
 * need to see new mounts call it before asking again.
 */
#include "language/FileHelpers.h"

#include "platform/FileIo.h"
#include "platform/PathUtil.h"
#include "platform/SystemFolders.h"

#include <gio/gio.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// True for any path whose status can be read, folders included.
bool FileExistsW(const std::string& path) {
    platform::TDirEntry e;
    return platform::StatPath(path, e);
}

bool FindFileData(const std::string& path, platform::TDirEntry& data) {
    // Reset first so a failed lookup leaves no fields from an earlier call in data.
    data = platform::TDirEntry{};
    return platform::StatPath(path, data);
}

int64_t FileSize64(const std::string& path) {
    platform::TDirEntry e;
    if (path.empty() || !platform::StatPath(path, e)) return -1;
    return static_cast<int64_t>(e.size);
}

bool ReadWholeFile(const std::string& path, int64_t maxBytes, std::string& bytes) {
    // A link is read through, as opening a file by its name does everywhere
    // else; what it points to must still be a regular file.
    const platform::TReadFileOptions options{.followLinks = true,
                                             .extent = platform::ReadExtent::StatSize,
                                             .refuseEmpty = true,
                                             .sizeLimit = uint64_t(1) << 31,
                                             .readLimit = maxBytes > 0 ? static_cast<uint64_t>(maxBytes) : 0};
    // A maxBytes of zero or less becomes readLimit 0, which reads the whole file; sizeLimit 1 <<
    // 31 turns away files of 2 GiB or more, and any result other than Done is reported as false.
    return platform::ReadFileContents(path, options, bytes) == platform::ReadFileResult::Done;
}

bool ClearReadOnly(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return false;
    // lstat does not follow links, so a link counts as done without touching its target; otherwise
    // only the owner write bit is added, and the 07777 mask keeps the other permission, setuid,
    // setgid and sticky bits as they were.
    if (S_ISLNK(st.st_mode) || (st.st_mode & S_IWUSR)) return true;
    return ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

ClearReadOnlyResult ClearReadOnlySystem(const std::string& path) {
    struct stat st {};
    // Same steps as ClearReadOnly, but a missing path is told apart from a failed chmod.
    if (::lstat(path.c_str(), &st) != 0) return ClearReadOnlyResult::NotFound;
    if (S_ISLNK(st.st_mode) || (st.st_mode & S_IWUSR)) return ClearReadOnlyResult::Cleared;
    return ::chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0 ? ClearReadOnlyResult::Cleared
                                                                      : ClearReadOnlyResult::Failed;
}

bool DeleteFileForce(const std::string& path) {
    struct stat st {};
    // A path that is absent, or whose parent is not a folder, counts as already deleted; any other
    // lstat error is a failure.
    if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT || errno == ENOTDIR;
    if (S_ISDIR(st.st_mode)) return false;
    if (!ClearReadOnly(path)) return false;
    // unlink removes a link itself, not its target; ENOENT from unlink still leaves the file gone,
    // so it counts as success.
    return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

std::string GetTempFolder() { return platform::TempFolder(); }

double FileTimeToDateTime(uint64_t fileTime) {
    int64_t ticks = static_cast<int64_t>(fileTime);
    // Ticks are 100-nanosecond units, so dividing by 10^7 gives seconds; FileTimeEpochOffset then
    // moves them to the time_t epoch before localtime_r applies the local zone.
    time_t seconds = static_cast<time_t>(ticks / 10000000 - platform::FileTimeEpochOffset);
    // The sub-second remainder in milliseconds: a remainder of 2,345,678 ticks gives 234.
    int64_t millis = (ticks % 10000000) / 10000;
    struct tm local {};
    if (!::localtime_r(&seconds, &local)) return 0.0;
    // Days from 1899-12-30 to the local calendar date (proleptic Gregorian).
    auto daysFromCivil = [](int64_t y, unsigned m, unsigned d) {
        // Counting from March puts the leap day at the end of the year. For 1970-01-01, y becomes
        // 1969, era 4, yoe 369, doy 306 and doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
        y -= m <= 2;
        const int64_t era = (y >= 0 ? y : y - 399) / 400;
        const unsigned yoe = static_cast<unsigned>(y - era * 400);
        const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
        const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        return era * 146097 + static_cast<int64_t>(doe) - 719468;
    };
    // Subtracting the value for 1899-12-30 (-25569) gives 25569 for 1970-01-01.
    int64_t days = daysFromCivil(local.tm_year + 1900, unsigned(local.tm_mon + 1), unsigned(local.tm_mday)) -
                   daysFromCivil(1899, 12, 30);
    // Time of day as a share of 86400 seconds: 12:00:00.500 gives 43200.5 / 86400, about 0.500006.
    double fraction = (local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + millis / 1000.0) / 86400.0;
    return static_cast<double>(days) + fraction;
}

std::string FindAssociatedProgram(const std::string& path) {
    gboolean uncertain = FALSE;
    // Passing null data with zero length makes the guess rest on the file name alone.
    gchar* type = g_content_type_guess(path.c_str(), nullptr, 0, &uncertain);
    if (!type) return {};
    std::string program;
    if (GAppInfo* app = g_app_info_get_default_for_type(type, FALSE)) {
        // Desktop entries usually name a bare command; callers want the program's path.
        if (const char* exe = g_app_info_get_executable(app)) {
            if (gchar* found = g_find_program_in_path(exe)) {
                program = found;
                g_free(found);
            }
        }
        // The executable string belongs to app, so app is released only after that string has been
        // searched in PATH.
        g_object_unref(app);
    }
    g_free(type);
    return program;
}

namespace {
// One list of mount points for each DriveType value from 0 to 6, each holding only mounts already
// found to be of that type.
std::array<std::vector<std::string>, 7> driveCache;
}

void ResetDriveCache() {
    for (auto& c : driveCache) c.clear();
    // The next question must see file systems mounted since the last one.
    platform::ReloadMounts();
}

bool IsDriveOfType(const std::string& path, platform::DriveType type) {
    if (path.empty() || path.front() != platform::PathDelim) return false;
    platform::TMountInfo mount;
    const int t = static_cast<int>(type);
    // Types outside 0 to 6 have no cache slot and are always asked afresh.
    const bool cacheable = t >= 0 && t <= 6;
    // The cache is keyed by mount point, so the mount still has to be found.
    if (!platform::MountOf(path, mount)) return false;
    if (cacheable) {
        for (const std::string& m : driveCache[t])
            if (m == mount.mountPoint) return true;
    }
    // Only positive answers are stored, so a mount of another type is checked again on every call.
    if (platform::DriveTypeOf(mount) != type) return false;
    if (cacheable) driveCache[t].push_back(mount.mountPoint);
    return true;
}

std::string SpecialFolderPath(int folderId) {
    return folderId == CSIDL_PERSONAL ? platform::DocumentsFolder() : std::string();
}

bool HasNoForbiddenChar(std::string_view text, std::string_view forbidden) {
    // Empty text is refused as well, so "" gives false with any set.
    return !text.empty() && text.find_first_of(forbidden) == std::string_view::npos;
}
