#pragma once
// Replacing a file as a whole: the bytes go to a new file in the target's
// folder, which is renamed over the target only when everything was written.
// A failure leaves the old file as it was and no temporary file behind.
#include <string>
#include <string_view>

// A symbolic link keeps pointing where it did: the file it names is replaced.
// An existing file keeps its permissions; something that is not a regular file
// (a folder, a device) is never replaced.
bool ReplaceFileWhole(const std::string& fileName, std::string_view bytes);
