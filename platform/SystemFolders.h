#pragma once
// Folders the system gives special meaning to. All returned folders end in "/".
#include <string>
#include <vector>

namespace platform {

// Stand-in for the Windows folder: the system's own software.
std::string WindowsFolder();
// The other system roots that get the same protection as WindowsFolder().
const std::vector<std::string>& SystemRoots();
// Stand-in for the program-files folder.
std::string ProgramsFolder();
// The temporary folder ($TMPDIR or /tmp), or "" when it is not an existing folder.
std::string TempFolder();
std::string DocumentsFolder();
std::string HomeFolder();
// Full path of the running program file, or "" when unknown.
std::string ProgramPath();

} // namespace platform
