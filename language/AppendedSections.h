#pragma once
// Named sections added to the program file after linking: appended to it, or
// (where the build can) as a section of the ELF file, which stripping keeps. A
// section is found by its marker either way; only the sections are kept in
// memory.
#include <cstdint>
#include <string>
#include <string_view>

class TSectionReader {
public:
    enum class TState : uint8_t { NotStarted, Starting, Ready };

    // Reads the file and splits it at the beginning mark. False (and not ready)
    // for an empty or unreadable file; a later call tries again.
    bool Init(const std::string& programPath);
    // The same over bytes already in memory.
    bool InitFromBytes(std::string bytes);
    void Release();

    TState State() const { return state_; }
    bool HasAppendedData() const { return !appended_.empty(); }
    // Where the sections begin: the size of the program proper when they are appended.
    std::size_t ProgramSize() const { return programSize_; }
    // Content of the first section of that name; false when there is none or it
    // holds 3 bytes or fewer after its marker. A length beyond the end gives the rest.
    bool GetSection(std::string_view name, std::string& bytes) const;

private:
    TState state_ = TState::NotStarted;
    std::size_t programSize_ = 0;
    std::string appended_;
};

// The running program's sections (reader started on first use).
void InitSections();
bool GetSection(std::string_view name, std::string& bytes);
void ReleaseSections();
TSectionReader& ProgramSections();
