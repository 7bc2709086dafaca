#pragma once
// Reads the records of a written worksheet back, so that tests can name cells
// instead of byte offsets.
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <utility>

struct TXlsCell {
    uint16_t id = 0;
    std::string attributes; // the three attribute bytes
    std::string text;       // label bytes, or the number as text
};

// Cells by (row, column), both 0-based; false when the records do not add up.
inline bool ReadXlsCells(const std::string& bytes, std::map<std::pair<int, int>, TXlsCell>& cells) {
    auto u16 = [&](std::size_t at) { return uint16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); };
    cells.clear();
    std::size_t at = 0;
    while (at + 4 <= bytes.size()) {
        const uint16_t id = u16(at), length = u16(at + 2);
        const std::size_t body = at + 4;
        if (body + length > bytes.size()) return false;
        if (id == 0x0002 || id == 0x0003 || id == 0x0004) {
            TXlsCell cell{id, bytes.substr(body + 4, 3), {}};
            if (id == 0x0002) cell.text = std::to_string(u16(body + 7));
            if (id == 0x0003) {
                double v = 0;
                std::memcpy(&v, bytes.data() + body + 7, 8);
                cell.text = std::to_string(static_cast<long long>(v));
            }
            if (id == 0x0004) cell.text = bytes.substr(body + 8, uint8_t(bytes[body + 7]));
            cells[{u16(body), u16(body + 2)}] = cell;
        }
        at = body + length;
        if (id == 0x000A) return at == bytes.size();
    }
    return false;
}
