#pragma once
// Small helpers shared by the language tests: files in a temporary folder.
#include <QTemporaryDir>

#include <fstream>
#include <iterator>
#include <string>

class TTempFolder {
public:
    std::string Path(const std::string& name) const { return dir_.path().toStdString() + "/" + name; }
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

private:
    QTemporaryDir dir_;
};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// UTF-16LE bytes of a text, without a mark.
inline std::string Le(std::u16string_view text) {
    std::string bytes;
    for (char16_t c : text) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return bytes;
}
