/*
 * Implements a list of UTF-16 strings, each paired with an opaque pointer, which can be kept
 * sorted by locale collation. Each mutating method calls Changing before and Changed after its
 * work. Both are silent while BeginUpdate calls outnumber EndUpdate calls, which lets bulk methods
 * report a single pair. For sorted lists, AddObject uses Find's binary search for the insertion
 * point, and methods that could break the order do nothing. The file also holds the line splitters
 * used by the loaders and a split-at-first-separator helper.
 */
#include "language/WideStringList.h"

#include "language/TextFiles.h"
#include "platform/FileIo.h"

#include <QCollator>
#include <QString>

#include <algorithm>

namespace {

QString View(std::u16string_view s) {
    return QString::fromRawData(reinterpret_cast<const QChar*>(s.data()), qsizetype(s.size()));
}

// Collation of the user's locale. Ties are broken by code units so that only
// identical texts (after case folding, when case is ignored) count as equal:
// collators may call distinct texts equal, and a sorted list must not mix them up.
int LocaleCompare(std::u16string_view a, std::u16string_view b) {
    // thread_local gives each thread its own collator, built once, so comparisons share no state.
    // The collator is case-sensitive; case-insensitive lists fold their text before calling.
    thread_local QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    int r = collator.compare(View(a), View(b));
    if (r != 0) return r < 0 ? -1 : 1;
    int t = a.compare(b);
    return t < 0 ? -1 : (t > 0 ? 1 : 0);
}

} // namespace

// OnChange, OnChanging and the update count are not copied, so the copy starts with no handlers
// and no pending update.
TWideStringList::TWideStringList(const TWideStringList& other)
    : items_(other.items_), capacity_(other.capacity_), sorted_(other.sorted_), duplicates_(other.duplicates_),
      caseSensitive_(other.caseSensitive_) {
    items_.reserve(std::size_t(capacity_));
}

// This list keeps its own handlers, and they are notified. The capacity becomes at least the item
// count, so copying 10 items with capacity 0 gives 10.
TWideStringList& TWideStringList::operator=(const TWideStringList& other) {
    if (this == &other) return *this;
    Changing();
    items_ = other.items_;
    capacity_ = std::max(int(items_.size()), other.capacity_);
    items_.reserve(std::size_t(capacity_));
    sorted_ = other.sorted_;
    duplicates_ = other.duplicates_;
    caseSensitive_ = other.caseSensitive_;
    Changed();
    return *this;
}

// Both sides are case-folded first, so "ABC" and "abc" compare equal, and the code-unit tie-break
// runs on the folded text.
int TWideStringList::CompareStrings(std::u16string_view a, std::u16string_view b) const {
    if (caseSensitive_) return LocaleCompare(a, b);
    QString fa = View(a).toCaseFolded();
    QString fb = View(b).toCaseFolded();
    return LocaleCompare(std::u16string_view(reinterpret_cast<const char16_t*>(fa.utf16()), fa.size()),
                         std::u16string_view(reinterpret_cast<const char16_t*>(fb.utf16()), fb.size()));
}

void TWideStringList::Changing() {
    // Handlers fire only when no BeginUpdate is pending.
    if (updateCount_ == 0 && OnChanging) OnChanging(*this);
}

void TWideStringList::Changed() {
    if (updateCount_ == 0 && OnChange) OnChange(*this);
}

void TWideStringList::EndUpdate() {
    // Surplus EndUpdate calls are ignored, so the count never drops below zero.
    if (updateCount_ > 0) --updateCount_;
}

void TWideStringList::SetCapacity(int capacity) {
    // capacity_ is a counter kept by the list itself; a request below the current item count is
    // ignored.
    if (capacity < Count()) return;
    capacity_ = capacity;
    items_.reserve(std::size_t(capacity));
}

void TWideStringList::Grow() {
    // Traced from 0: 4, 8, 12, 28, 44, 60, 76, then 95 (76 + 76/4).
    int delta = capacity_ > 64 ? capacity_ / 4 : (capacity_ > 8 ? 16 : 4);
    SetCapacity(capacity_ + delta);
}

void TWideStringList::SetSorted(bool sorted) {
    if (sorted_ == sorted) return;
    // Sorting happens before sorted_ is set because CustomSort returns at once on a sorted list.
    // Turning sorting off keeps the current order.
    if (sorted) Sort();
    sorted_ = sorted;
}

void TWideStringList::SetCaseSensitive(bool caseSensitive) {
    if (caseSensitive_ == caseSensitive) return;
    caseSensitive_ = caseSensitive;
    if (sorted_) {
        // sorted_ is cleared so that SetSorted(true) really sorts again under the new comparison.
        sorted_ = false;
        SetSorted(true);
    }
}

void TWideStringList::InsertItem(int index, std::u16string_view text, void* object) {
    Changing();
    if (Count() == capacity_) Grow();
    items_.insert(items_.begin() + index, TWideStringItem{std::u16string(text), object});
    Changed();
}

int TWideStringList::AddObject(std::u16string_view text, void* object) {
    int index = Count();
    if (sorted_) {
        // On a sorted list, Find supplies the position that keeps the order. If the text is
        // already present and the policy is not dupAccept, the existing index is returned, nothing
        // is added and object is not stored. Unsorted lists append.
        if (Find(text, index) && duplicates_ != DuplicatePolicy::dupAccept) return index;
    }
    InsertItem(index, text, object);
    return index;
}

std::u16string TWideStringList::Get(int index) const {
    if (index < 0 || index >= Count()) return {};
    return items_[std::size_t(index)].text;
}

void* TWideStringList::GetObject(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return items_[std::size_t(index)].object;
}

void TWideStringList::Put(int index, std::u16string_view text) {
    // New text could break a sorted order, so Put does nothing on a sorted list; PutObject stays
    // allowed because objects play no part in ordering.
    if (sorted_ || index < 0 || index >= Count()) return;
    Changing();
    items_[std::size_t(index)].text = std::u16string(text);
    Changed();
}

void TWideStringList::PutObject(int index, void* object) {
    if (index < 0 || index >= Count()) return;
    Changing();
    items_[std::size_t(index)].object = object;
    Changed();
}

void TWideStringList::InsertObject(int index, std::u16string_view text, void* object) {
    // index == Count() is accepted and appends.
    if (sorted_ || index < 0 || index > Count()) return;
    InsertItem(index, text, object);
}

void TWideStringList::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    Changing();
    items_.erase(items_.begin() + index);
    Changed();
}

void TWideStringList::Exchange(int index1, int index2) {
    if (index1 < 0 || index1 >= Count() || index2 < 0 || index2 >= Count()) return;
    Changing();
    std::swap(items_[std::size_t(index1)], items_[std::size_t(index2)]);
    Changed();
}

// Expects the items to be ordered by CompareStrings. Example: searching ["a","b","d"] for "c" sets
// lo to 2 after comparing "b", then hi to 1 after comparing "d"; it returns false with index 2.
bool TWideStringList::Find(std::u16string_view text, int& index) const {
    bool found = false;
    int lo = 0, hi = Count() - 1;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        int c = CompareStrings(items_[std::size_t(mid)].text, text);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                // Only an accepting list can hold several equal items; keep
                // searching left for the first of them.
                if (duplicates_ != DuplicatePolicy::dupAccept) lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

int TWideStringList::IndexOf(std::u16string_view text) const {
    // A sorted list uses Find, so under dupAccept the first equal item is returned. Otherwise a
    // linear scan uses CompareStrings, so a case-insensitive list finds "abc" when asked for
    // "ABC".
    if (sorted_) {
        int index = 0;
        return Find(text, index) ? index : -1;
    }
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(items_[std::size_t(i)].text, text) == 0) return i;
    return -1;
}

void TWideStringList::Move(int from, int to) {
    // to is an index after the removal: Move(0, 2) on [A,B,C] gives [B,C,A].
    if (sorted_ || from == to || from < 0 || from >= Count() || to < 0 || to >= Count()) return;
    Changing();
    BeginUpdate();
    TWideStringItem item = std::move(items_[std::size_t(from)]);
    items_.erase(items_.begin() + from);
    items_.insert(items_.begin() + to, std::move(item));
    EndUpdate();
    Changed();
}

void TWideStringList::AddStrings(const TWideStringList& other) {
    // Adding to its own vector while iterating it would invalidate the iteration, so a copy is
    // added instead.
    if (&other == this) {
        TWideStringList copy(other);
        AddStrings(copy);
        return;
    }
    Changing();
    BeginUpdate();
    // Each item goes through AddObject, so a sorted target keeps its order and duplicate policy;
    // only the outer notification pair fires.
    for (const auto& item : other.items_) AddObject(item.text, item.object);
    EndUpdate();
    Changed();
}

void TWideStringList::AddStrings(const std::vector<std::u16string>& other) {
    Changing();
    BeginUpdate();
    for (const auto& text : other) AddObject(text, nullptr);
    EndUpdate();
    Changed();
}

void TWideStringList::QuickSort(int lo, int hi, const TCompareFunc& compare) {
    // Hoare partition, recursing into the smaller half to bound the stack.
    while (lo < hi) {
        int i = lo, j = hi;
        // The pivot is copied because the swaps move the slot it came from. Equal items may change
        // their relative order.
        TWideStringItem pivot = items_[std::size_t(lo + (hi - lo) / 2)];
        while (i <= j) {
            while (compare(items_[std::size_t(i)], pivot) < 0) ++i;
            while (compare(items_[std::size_t(j)], pivot) > 0) --j;
            if (i <= j) {
                if (i != j) std::swap(items_[std::size_t(i)], items_[std::size_t(j)]);
                ++i;
                --j;
            }
        }
        // Recursing into the smaller part and looping on the larger keeps recursion depth
        // logarithmic.
        if (j - lo < hi - i) {
            QuickSort(lo, j, compare);
            lo = i;
        } else {
            QuickSort(i, hi, compare);
            hi = j;
        }
    }
}

void TWideStringList::Sort() {
    CustomSort([this](const TWideStringItem& a, const TWideStringItem& b) { return CompareStrings(a.text, b.text); });
}

void TWideStringList::CustomSort(const TCompareFunc& compare) {
    // Does nothing on a sorted list, with fewer than two items, or with an empty compare function.
    if (sorted_ || Count() < 2 || !compare) return;
    Changing();
    QuickSort(0, Count() - 1, compare);
    Changed();
}

void TWideStringList::Clear() {
    // An already empty list sends no notifications; otherwise memory is released and capacity_
    // reset to 0.
    if (items_.empty()) return;
    Changing();
    items_.clear();
    items_.shrink_to_fit();
    capacity_ = 0;
    Changed();
}

void TWideStringList::SetTextFromUnicode(std::u16string_view text) {
    Clear();
    if (!text.empty() && text.front() == u'\xFEFF') text.remove_prefix(1);
    std::vector<std::u16string> lines;
    SplitLinesUnicode(text, lines);
    AddStrings(lines);
}

void TWideStringList::SetTextStr(std::u16string_view text) {
    Clear();
    std::vector<std::u16string> lines;
    if (!text.empty() && text.front() == u'\xFEFF') SplitLinesUnicode(text.substr(1), lines);
    else SplitLinesSimple(text, lines);
    AddStrings(lines);
}

std::u16string TWideStringList::GetText(bool withMark) const {
    if (items_.empty()) return {};
    // Example: ["a","b"] with a mark needs 1 + 3 + 3 = 7 units: U+FEFF, then "a\r\nb\r\n".
    std::size_t size = withMark ? 1 : 0;
    for (const auto& item : items_) size += item.text.size() + 2;
    std::u16string text;
    text.reserve(size);
    if (withMark) text += u'\xFEFF';
    for (const auto& item : items_) {
        text += item.text;
        text += u"\r\n";
    }
    return text;
}

bool TWideStringList::SaveToFile(const std::string& fileName, bool withMark) const {
    // An empty list gives an empty file with no mark even when withMark is set.
    std::u16string text = GetText(withMark);
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text) {
        bytes += char(c & 0xFF);
        bytes += char(c >> 8);
    }
    return ReplaceFileContents(fileName, bytes);
}

bool TWideStringList::LoadFromFile(const std::string& fileName) {
    Clear();
    std::string bytes;
    if (platform::ReadFileContents(fileName, {.followLinks = true}, bytes) != platform::ReadFileResult::Done ||
        bytes.empty())
        return false;
    int markLength = 0;
    // A UTF-16LE mark goes through BytesToText, which skips the mark. Without a mark the bytes are
    // decoded as UTF-8. Other marks, empty files and unreadable files return false with the list
    // cleared.
    switch (DetectByteOrderMark(bytes, markLength)) {
    case ByteOrderMark::Utf16LE:
        SetTextFromUnicode(BytesToText(bytes));
        return true;
    case ByteOrderMark::None:
        SetTextStr(ToWide(bytes, CP_ACP));
        return true;
    default:
        return false;
    }
}

// Example: "a\r\n\r\nb" gives "a", "" and "b". The CR at index 1 ends "a", the LF after it is
// skipped, the next CR ends an empty line, and "b" is the remainder.
void SplitLinesUnicode(std::u16string_view text, std::vector<std::u16string>& lines) {
    std::size_t start = 0;
    char16_t previous = 0; // the previous unit when it was a break, else 0
    for (std::size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c != u'\r' && c != u'\n') {
            previous = 0;
            continue;
        }
        if (previous == 0 || previous == c) {
            lines.emplace_back(text.substr(start, i - start));
            previous = c;
        } else {
            // Second half of CR LF or LF CR: skip it; the next break counts as new.
            previous = 0;
        }
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
}

void SplitLinesSimple(std::u16string_view text, std::vector<std::u16string>& lines) {
    // Everything from the first NUL on is ignored.
    std::size_t nul = text.find(u'\0');
    if (nul != std::u16string_view::npos) text = text.substr(0, nul);
    std::size_t start = 0, i = 0;
    while (i < text.size()) {
        char16_t c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.emplace_back(text.substr(start, i - start));
            ++i;
            if (c == u'\r' && i < text.size() && text[i] == u'\n') ++i;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
}

namespace {
// Splits at the first separator only: "a;b;c" gives "a" and "b;c", while ";x" gives "" and "x".
template <typename Str, typename View>
void SplitOffAtImpl(View text, typename View::value_type at, Str& head, Str& rest) {
    std::size_t pos = text.find(at);
    if (pos == View::npos) {
        head = Str(text);
        rest.clear();
    } else {
        head = Str(text.substr(0, pos));
        rest = Str(text.substr(pos + 1));
    }
}
} // namespace

void SplitOffAtSemicolon(std::string_view text, std::string& head, std::string& rest) {
    SplitOffAtImpl(text, ';', head, rest);
}

void SplitOffAtSemicolon(std::u16string_view text, std::u16string& head, std::u16string& rest) {
    SplitOffAtImpl(text, u';', head, rest);
}

void SplitOffAt(std::u16string_view text, char16_t at, std::u16string& head, std::u16string& rest) {
    SplitOffAtImpl(text, at, head, rest);
}
