#pragma once
// Path conventions of the host system. Paths are native byte strings; they are
// never converted through UTF-16 on their way to a system call.
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline constexpr char PathDelim = '/';
// Longest path the system accepts; the folder-length rule of the walk uses MaxPath - 4.
inline constexpr std::size_t MaxPath = 4096;

// The form of a path used to decide file identity by name: unchanged on
// case-sensitive file systems.
std::string PathKey(std::string_view path);

// Upper case for names and extensions (not for file identity). Valid UTF-8 is
// upper-cased by Unicode rules; in other byte strings only ASCII letters change.
std::string UpperName(std::string_view text);

std::string IncludeTrailingDelim(std::string path);
// Folder part including the trailing delimiter ("" for a bare name).
std::string_view FolderPart(std::string_view path);
// Name after the last delimiter.
std::string_view NamePart(std::string_view path);
// Extension from the last dot of the name part, dot included ("" if none).
std::string_view ExtensionPart(std::string_view path);

// Absolute form of a path: relative paths are joined to the working folder and
// "." / ".." segments are resolved lexically; the file need not exist.
std::string AbsolutePath(std::string_view path);
// Canonical absolute path of an existing object (symbolic links resolved), or "".
std::string CanonicalPath(const std::string& path);

bool IsValidUtf8(std::string_view text);

} // namespace platform
