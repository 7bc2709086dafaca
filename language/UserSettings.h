#pragma once
// String values under the program's own settings key (organisation "MORVEL",
// application "Quillon"); the machine-wide scope is read-only in practice.
#include <string>

void WriteRegString(bool localMachine, const std::string& name, const std::string& text);
// The stored text, or "" when the value is missing or not a string.
std::string ReadRegString(bool localMachine, const std::string& name);
