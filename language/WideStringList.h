#pragma once
// TWideStringList: a list of Unicode strings with attached objects, optionally
// kept sorted. No operation raises on a bad index: it is ignored or yields an
// empty value, so callers never need to guard their indexes.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

enum class DuplicatePolicy : uint8_t { dupIgnore, dupAccept, dupError };

struct TWideStringItem {
    std::u16string text;
    void* object = nullptr; // not owned
};

class TWideStringList {
public:
    using TNotifyEvent = std::function<void(TWideStringList&)>;
    using TCompareFunc = std::function<int(const TWideStringItem&, const TWideStringItem&)>;

    TWideStringList() = default;
    TWideStringList(const TWideStringList& other);
    TWideStringList& operator=(const TWideStringList& other);
    TWideStringList(TWideStringList&&) noexcept = default;
    TWideStringList& operator=(TWideStringList&&) noexcept = default;
    virtual ~TWideStringList() = default;

    int Count() const { return static_cast<int>(items_.size()); }
    int Capacity() const { return capacity_; }
    void SetCapacity(int capacity);

    bool Sorted() const { return sorted_; }
    void SetSorted(bool sorted);
    DuplicatePolicy Duplicates() const { return duplicates_; }
    void SetDuplicates(DuplicatePolicy rule) { duplicates_ = rule; }
    bool CaseSensitive() const { return caseSensitive_; }
    void SetCaseSensitive(bool caseSensitive);

    TNotifyEvent OnChange;
    TNotifyEvent OnChanging;
    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();

    int Add(std::u16string_view text) { return AddObject(text, nullptr); }
    int AddObject(std::u16string_view text, void* object);
    std::u16string Get(int index) const;
    void* GetObject(int index) const;
    void Put(int index, std::u16string_view text);
    void PutObject(int index, void* object);
    void Insert(int index, std::u16string_view text) { InsertObject(index, text, nullptr); }
    void InsertObject(int index, std::u16string_view text, void* object);
    void Delete(int index);
    void Exchange(int index1, int index2);
    // Binary search; index is the match, or where the text would be inserted.
    bool Find(std::u16string_view text, int& index) const;
    int IndexOf(std::u16string_view text) const;
    void Move(int from, int to);
    void AddStrings(const TWideStringList& other);
    void AddStrings(const std::vector<std::u16string>& other);
    void Sort();
    void CustomSort(const TCompareFunc& compare);
    void Clear();

    // Splits UTF-16 text into lines with the line splitter; a leading U+FEFF is skipped.
    void SetTextFromUnicode(std::u16string_view text);
    // With a leading U+FEFF: the line splitter on the rest; otherwise the simple splitting.
    void SetTextStr(std::u16string_view text);
    // Every line followed by CR LF, U+FEFF first when asked; empty for an empty list.
    std::u16string GetText(bool withMark = false) const;
    // Writes GetText as UTF-16LE; false when the file cannot be written.
    bool SaveToFile(const std::string& fileName, bool withMark = true) const;
    // UTF-16LE with mark, or 8-bit text in the system code page without one.
    bool LoadFromFile(const std::string& fileName);

    const std::vector<TWideStringItem>& Items() const { return items_; }
    // The list's own comparison: <0, 0, >0.
    int CompareStrings(std::u16string_view a, std::u16string_view b) const;

protected:
    void Changing();
    void Changed();

private:
    void Grow();
    void InsertItem(int index, std::u16string_view text, void* object);
    void QuickSort(int lo, int hi, const TCompareFunc& compare);

    std::vector<TWideStringItem> items_;
    int capacity_ = 0;
    bool sorted_ = false;
    DuplicatePolicy duplicates_ = DuplicatePolicy::dupIgnore;
    bool caseSensitive_ = false;
    int updateCount_ = 0;
};

// Line splitter over UTF-16 code units: CR CR and LF LF make an empty line,
// CR LF and LF CR are one break, a break at the very end adds no empty line.
void SplitLinesUnicode(std::u16string_view text, std::vector<std::u16string>& lines);
// Simple splitting: stops at the first NUL; CR, LF or CR LF end a line.
void SplitLinesSimple(std::u16string_view text, std::vector<std::u16string>& lines);

// head = text before the first ';', rest = text after it (head = all without one).
void SplitOffAtSemicolon(std::string_view text, std::string& head, std::string& rest);
void SplitOffAtSemicolon(std::u16string_view text, std::u16string& head, std::u16string& rest);
void SplitOffAt(std::u16string_view text, char16_t at, std::u16string& head, std::u16string& rest);
