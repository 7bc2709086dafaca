#pragma once
// A private desktop trash for tests: XDG_DATA_HOME points into a temporary
// folder before anything asks GIO for it, so nothing ever lands in the real
// trash of the machine. Include this in exactly one source file of a test
// program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class TPrivateTrash {
public:
    static TPrivateTrash& Get() {
        static TPrivateTrash trash;
        return trash;
    }
    // $XDG_DATA_HOME/Trash/ with trailing "/".
    std::string Folder() const { return dataHome_ + "Trash/"; }

    // The ".trashinfo" files whose Path= names the original path, with the
    // trashed file each belongs to.
    struct TEntry {
        std::string info;
        std::string file;
    };
    std::vector<TEntry> EntriesFor(const std::string& original) const {
        std::vector<TEntry> found;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(Folder() + "info", ec)) {
            std::ifstream in(e.path());
            std::string line;
            while (std::getline(in, line))
                if (line.rfind("Path=", 0) == 0 && Unescape(line.substr(5)) == original) {
                    std::string stem = e.path().filename().string();
                    stem.resize(stem.size() - std::string(".trashinfo").size());
                    found.push_back({e.path().string(), Folder() + "files/" + stem});
                }
        }
        return found;
    }

    // Empties the trash.
    void Clear() const {
        std::error_code ec;
        std::filesystem::remove_all(Folder(), ec);
    }

    // While it lives, no trash folder can be made: the trash is unavailable.
    class TBlocked {
    public:
        TBlocked() {
            const std::string trash = Get().Folder();
            std::filesystem::path dir(trash.substr(0, trash.size() - 1));
            std::error_code ec;
            std::filesystem::rename(dir, aside_ = dir.string() + ".aside", ec);
            moved_ = !ec;
            std::ofstream(dir) << "not a folder";
        }
        ~TBlocked() {
            const std::string trash = Get().Folder();
            std::filesystem::path dir(trash.substr(0, trash.size() - 1));
            std::error_code ec;
            std::filesystem::remove(dir, ec);
            if (moved_) std::filesystem::rename(aside_, dir, ec);
        }
        TBlocked(const TBlocked&) = delete;
        TBlocked& operator=(const TBlocked&) = delete;

    private:
        std::string aside_;
        bool moved_ = false;
    };

private:
    TPrivateTrash() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillon-trash-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        dataHome_ = std::filesystem::canonical(pattern).string() + "/";
        ::setenv("XDG_DATA_HOME", dataHome_.c_str(), 1);
    }
    ~TPrivateTrash() {
        std::error_code ec;
        std::filesystem::remove_all(dataHome_, ec);
    }

    // Path= is URI-escaped.
    static std::string Unescape(const std::string& s) {
        std::string out;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (s[i] == '%' && i + 2 < s.size()) {
                out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                out += s[i];
            }
        }
        return out;
    }

    std::string dataHome_;
};

// Sets the environment when the program starts, before any test reaches GIO.
inline const bool privateTrashReady = (TPrivateTrash::Get(), true);
