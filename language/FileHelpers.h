#pragma once
// Small file-system helpers. None of them throws; each reports failure by its result.
#include "platform/FileSystem.h"
#include "platform/Mounts.h"

#include <cstdint>
#include <string>
#include <string_view>

bool FileExistsW(const std::string& path);
// Status of the path (file or folder); false if there is none.
bool FindFileData(const std::string& path, platform::TDirEntry& data);
// Size in bytes, -1 when missing or the path is empty.
int64_t FileSize64(const std::string& path);
// Reads a regular file whole (or its first maxBytes when 0 < maxBytes < size),
// following symbolic links. False, with bytes emptied, for an empty, missing,
// non-regular or 2 GiB+ file.
bool ReadWholeFile(const std::string& path, int64_t maxBytes, std::string& bytes);
bool ClearReadOnly(const std::string& path);
enum class ClearReadOnlyResult : uint8_t {
    Cleared,  // nothing was protected, or the protection was cleared
    NotFound, // no such path
    Failed,   // the protection could not be cleared
};
ClearReadOnlyResult ClearReadOnlySystem(const std::string& path);
// True if the file is gone afterwards (or was never there); false for a folder.
bool DeleteFileForce(const std::string& path);
std::string GetTempFolder();
// FILETIME ticks (UTC) to local calendar time as days since 1899-12-30 with the
// time of day (milliseconds included) as fraction.
double FileTimeToDateTime(uint64_t fileTime);
// Full path of the program the desktop opens the file with, or "" when there
// is none or it cannot be found in PATH.
std::string FindAssociatedProgram(const std::string& path);
// Whether the path's file system (its "drive") has the type. Positive answers are
// cached per mount point; relative paths are false without asking.
// ResetDriveCache also rereads the mount table.
bool IsDriveOfType(const std::string& path, platform::DriveType type);
void ResetDriveCache();
inline constexpr int CSIDL_PERSONAL = 5;
// Path of a special folder by its Windows id; only 5 (documents) is known.
std::string SpecialFolderPath(int folderId);
// False if the text is empty or contains a character of the set.
bool HasNoForbiddenChar(std::string_view text, std::string_view forbidden);
// The characters a certain file's name must not contain. The folder delimiter
// is not among them: a certain file may be given as a full path.
inline constexpr std::string_view ForbiddenNameChars = "*?\"<>|";
