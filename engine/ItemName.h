/*
 * Keeps one file name in a fixed 32-byte object whose last byte is a tag: the inline length (0 to
 * 30) or 0xFF for a heap block. Inline text sits at the front with a closing zero. A heap name
 * stores the block's pointer and then its length at the front instead, and the block also ends in
 * a zero, so c_str works either way. Every reader goes through data() and size(), which branch on
 * the tag. Construction goes through Assign, while moves copy the 32 bytes and leave the source
 * empty.
 */
#pragma once
// The stored name of a listed file. A list holds millions of them, so a name
// takes as little memory as it can: up to 30 bytes live in the 32-byte object
// itself (names relative to the base folder mostly fit), a longer one in a
// block of its own exact size. Reads like a constant string; assigning
// replaces the whole name.
#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

class TItemName {
public:
    // An empty inline name: tag 0 and a zero at byte 0.
    TItemName() noexcept { SetInline(0); }
    TItemName(std::string_view text) { Assign(text); }
    TItemName(const std::string& text) : TItemName(std::string_view(text)) {}
    TItemName(const char* text) : TItemName(std::string_view(text)) {}
    TItemName(const TItemName& other) { Assign(other.view()); }
    // Takes over any heap block by copying its pointer bytes. The source is reset to an empty
    // inline name so that its destructor does not free the same block a second time.
    TItemName(TItemName&& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof bytes_);
        other.SetInline(0);
    }
    ~TItemName() { Free(); }

    // Copies into a temporary first, then moves it in, so a failing allocation leaves this name
    // unchanged. The move assignment frees the old block.
    TItemName& operator=(const TItemName& other) {
        if (this != &other) *this = TItemName(other);
        return *this;
    }
    // The self check matters: without it Free would delete the very block about to be copied back
    // in.
    TItemName& operator=(TItemName&& other) noexcept {
        if (this != &other) {
            Free();
            std::memcpy(bytes_, other.bytes_, sizeof bytes_);
            other.SetInline(0);
        }
        return *this;
    }
    // The text may be a part of this name: the new name is made first.
    TItemName& operator=(std::string_view text) { return *this = TItemName(text); }
    TItemName& operator=(const std::string& text) { return *this = std::string_view(text); }
    TItemName& operator=(const char* text) { return *this = std::string_view(text); }

    const char* data() const noexcept { return OnHeap() ? HeapData() : bytes_; }
    const char* c_str() const noexcept { return data(); }
    // The tag is read as unsigned so that a length such as 30 comes back as 30. OnHeap is tested
    // first, so 0xFF is never taken as a length.
    std::size_t size() const noexcept { return OnHeap() ? HeapSize() : static_cast<unsigned char>(bytes_[Tag]); }
    std::size_t length() const noexcept { return size(); }
    bool empty() const noexcept { return size() == 0; }
    const char* begin() const noexcept { return data(); }
    const char* end() const noexcept { return data() + size(); }
    char operator[](std::size_t i) const noexcept { return data()[i]; }

    std::string_view view() const noexcept { return {data(), size()}; }
    operator std::string_view() const noexcept { return view(); }
    std::string str() const { return std::string(view()); }
    explicit operator std::string() const { return str(); }

    std::size_t find(std::string_view text, std::size_t from = 0) const noexcept { return view().find(text, from); }
    std::size_t find(char c, std::size_t from = 0) const noexcept { return view().find(c, from); }
    std::size_t rfind(std::string_view text, std::size_t from = std::string_view::npos) const noexcept {
        return view().rfind(text, from);
    }
    std::size_t rfind(char c, std::size_t from = std::string_view::npos) const noexcept {
        return view().rfind(c, from);
    }
    std::string substr(std::size_t from, std::size_t count = std::string_view::npos) const {
        return std::string(view().substr(from, count));
    }

    // One overload per kind of text, so that none needs a conversion to be chosen.
    friend bool operator==(const TItemName& a, const TItemName& b) noexcept { return a.view() == b.view(); }
    friend bool operator==(const TItemName& a, std::string_view b) noexcept { return a.view() == b; }
    friend bool operator==(const TItemName& a, const std::string& b) noexcept { return a.view() == b; }
    friend bool operator==(const TItemName& a, const char* b) noexcept { return a.view() == b; }
    friend bool operator<(const TItemName& a, const TItemName& b) noexcept { return a.view() < b.view(); }
    // Reserves once for both parts so the result is built with a single allocation.
    friend std::string operator+(const std::string& a, const TItemName& b) {
        std::string out;
        out.reserve(a.size() + b.size());
        return out.append(a).append(b.view());
    }
    // Appends into the moved-in string, reusing its buffer instead of making a new one.
    friend std::string operator+(std::string&& a, const TItemName& b) { return std::move(a.append(b.view())); }
    friend std::string operator+(const TItemName& a, std::string_view b) {
        std::string out;
        out.reserve(a.size() + b.size());
        return out.append(a.view()).append(b);
    }
    friend std::ostream& operator<<(std::ostream& out, const TItemName& name) { return out << name.view(); }

private:
    // For "abc" the bytes are 'a', 'b', 'c', 0 and byte 31 holds 3. Capping inline names at 30
    // keeps byte 30 free for the zero of the longest inline name.
    static constexpr std::size_t Tag = 31;            // the inline length, or HeapTag
    static constexpr std::size_t InlineMax = Tag - 1; // and the closing zero
    static constexpr unsigned char HeapTag = 0xFF;

    bool OnHeap() const noexcept { return static_cast<unsigned char>(bytes_[Tag]) == HeapTag; }
    // The pointer and size are copied out with memcpy because the storage is a plain char array,
    // not storage typed as a pointer.
    const char* HeapData() const noexcept {
        const char* p;
        std::memcpy(&p, bytes_, sizeof p);
        return p;
    }
    std::size_t HeapSize() const noexcept {
        std::size_t n;
        std::memcpy(&n, bytes_ + sizeof(char*), sizeof n);
        return n;
    }
    // Writes the closing zero and the tag. Any bytes between the zero and the tag are never read.
    void SetInline(std::size_t n) noexcept {
        bytes_[n] = '\0';
        bytes_[Tag] = static_cast<char>(n);
    }
    // Writes into bytes that hold no block, so it frees nothing and is used only by constructors.
    // A name of 31 bytes or more gets a block one byte longer than the text, for the zero. For
    // example, 40 bytes take a 41-byte block, with the pointer first and the length right after
    // it.
    void Assign(std::string_view text) {
        if (text.size() <= InlineMax) {
            std::memcpy(bytes_, text.data(), text.size());
            SetInline(text.size());
            return;
        }
        char* p = new char[text.size() + 1];
        std::memcpy(p, text.data(), text.size());
        p[text.size()] = '\0';
        const std::size_t n = text.size();
        std::memcpy(bytes_, &p, sizeof p);
        std::memcpy(bytes_ + sizeof p, &n, sizeof n);
        bytes_[Tag] = static_cast<char>(HeapTag);
    }
    // An inline name owns no memory, so only a heap name has anything to release.
    void Free() noexcept {
        if (OnHeap()) delete[] HeapData();
    }

    alignas(8) char bytes_[32];
};
// The tag at byte 31 and the pointer-plus-length header at the front must fit in these 32 bytes.
static_assert(sizeof(TItemName) == 32);
