#include "language/AppendedSections.h"

#include "language/SectionFormat.h"
#include "language/TextFiles.h"
#include "platform/FileIo.h"
#include "platform/SystemFolders.h"

#include <algorithm>
#include <cstring>

namespace {

std::string Marker(std::string_view name) {
    volatile uint8_t delimiter = sections::kDelimiter;
    volatile uint8_t key = sections::kKey;
    return sections::SectionMarker(name, delimiter, key);
}

// The C library's search is several times faster than a generic one over the
// megabytes of the program file.
std::size_t FindBytes(std::string_view haystack, std::string_view needle) {
    if (needle.empty() || needle.size() > haystack.size()) return std::string_view::npos;
    const void* at = ::memmem(haystack.data(), haystack.size(), needle.data(), needle.size());
    return at ? std::size_t(static_cast<const char*>(at) - haystack.data()) : std::string_view::npos;
}

// The chain of sections from the beginning mark. Sections kept in a section of
// the ELF file are followed by the rest of that file, which is not kept.
std::string Chain(std::string_view bytes, std::size_t mark) {
    const std::string_view rest = bytes.substr(mark);
    return std::string(rest.substr(0, sections::WalkChain(rest).end));
}

// Enough for the sections of every build; a larger tail is read in steps.
constexpr uint64_t FirstTailPiece = 1 << 20;

} // namespace

bool TSectionReader::Init(const std::string& programPath) {
    if (state_ == TState::Ready) return true;
    if (programPath.empty()) return false;
    // The sections sit at the end, after megabytes of program (and its debug
    // information), appended or as the last section of the ELF file: the file
    // is read backwards in growing pieces until the beginning mark shows, so a
    // start from a cold cache reads little more than the sections themselves.
    struct stat st {};
    const platform::TFileHandle file = platform::OpenRegularForReading(programPath, /*followLinks=*/true, st);
    const auto size = static_cast<uint64_t>(st.st_size);
    if (!file || size == 0) return false;
    const std::string marker = Marker(sections::kBeginningMark);
    std::string tail;
    for (uint64_t piece = FirstTailPiece;; piece *= 4) {
        const uint64_t from = piece < size ? size - piece : 0;
        std::string bytes(static_cast<std::size_t>(size - from - tail.size()), '\0');
        if (!platform::PReadAll(file.Get(), bytes.data(), bytes.size(), from)) return false;
        tail.insert(0, bytes);
        const std::size_t mark = FindBytes(tail, marker);
        if (mark != std::string::npos || from == 0) {
            state_ = TState::Ready;
            programSize_ =
                mark == std::string::npos ? static_cast<std::size_t>(size) : static_cast<std::size_t>(from + mark);
            if (mark == std::string::npos) appended_.clear();
            else appended_ = Chain(tail, mark);
            return true;
        }
    }
}

bool TSectionReader::InitFromBytes(std::string bytes) {
    if (state_ == TState::Ready) return true;
    state_ = TState::Starting;
    if (bytes.empty()) {
        state_ = TState::NotStarted;
        return false;
    }
    // The program proper is not needed once its size is known: without it the
    // run keeps only the sections (the program file is many megabytes).
    std::size_t mark = FindBytes(bytes, Marker(sections::kBeginningMark));
    if (mark == std::string::npos) {
        programSize_ = bytes.size();
        appended_.clear();
    } else {
        programSize_ = mark;
        appended_ = Chain(bytes, mark);
    }
    state_ = TState::Ready;
    return true;
}

void TSectionReader::Release() {
    state_ = TState::NotStarted;
    programSize_ = 0;
    std::string().swap(appended_);
}

bool TSectionReader::GetSection(std::string_view name, std::string& bytes) const {
    bytes.clear();
    if (state_ != TState::Ready) return false;
    std::string marker = Marker(name);
    std::size_t at = FindBytes(appended_, marker);
    if (at == std::string::npos) return false;
    std::string_view rest = std::string_view(appended_).substr(at + marker.size());
    if (rest.size() <= 3) return false;
    const uint32_t length = sections::ReadLengthField(rest, 0);
    rest.remove_prefix(4);
    bytes.assign(rest.substr(0, std::min<std::size_t>(length, rest.size())));
    return true;
}

TSectionReader& ProgramSections() {
    static TSectionReader reader;
    return reader;
}

void InitSections() { ProgramSections().Init(platform::ProgramPath()); }

bool GetSection(std::string_view name, std::string& bytes) { return ProgramSections().GetSection(name, bytes); }

void ReleaseSections() { ProgramSections().Release(); }
