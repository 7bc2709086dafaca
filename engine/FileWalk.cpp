#include "engine/FileWalk.h"

#include "platform/FileSystem.h"
#include "platform/PathUtil.h"
#include "platform/SystemFolders.h"
#include "platform/TextUtf.h"

#include <QLocale>
#include <QString>
#include <unicode/ucol.h>

#include <algorithm>
#include <iterator>
#include <numeric>

namespace {

constexpr std::size_t PumpEveryEntries = 256;
constexpr std::size_t ChunkFiles = 4096;
// Folders longer than this contribute no files (their subfolders are still walked).
constexpr std::size_t MaxFolderLength = platform::MaxPath - 4;

bool IsProtected(const TWalkContext& ctx, const std::string& folderKey) {
    for (const std::string& p : ctx.protectedFolders)
        if (folderKey.compare(0, p.size(), p) == 0) return true;
    return false;
}

// The collator of the locale's case-insensitive order: ICU's, set up as Qt's
// QCollator sets it up (normalisation on, secondary strength, no numeric
// order, punctuation counted), so its sort keys order names exactly as a
// QCollator's keys would. The keys are kept as plain bytes, many in one buffer.
class TCollator {
public:
    TCollator() {
        // The C locale collates by code point and ignores case insensitivity;
        // a neutral English collation stands in for it.
        QLocale locale;
        if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
        const std::string name = locale.bcp47Name().replace(u'-', u'_').toStdString();
        UErrorCode status = U_ZERO_ERROR;
        collator_ = ucol_open(name.c_str(), &status);
        if (U_FAILURE(status)) {
            collator_ = nullptr;
            return;
        }
        const std::pair<UColAttribute, UColAttributeValue> settings[] = {{UCOL_NORMALIZATION_MODE, UCOL_ON},
                                                                         {UCOL_STRENGTH, UCOL_SECONDARY},
                                                                         {UCOL_NUMERIC_COLLATION, UCOL_OFF},
                                                                         {UCOL_ALTERNATE_HANDLING, UCOL_NON_IGNORABLE}};
        for (const auto& [attribute, value] : settings) {
            status = U_ZERO_ERROR;
            ucol_setAttribute(collator_, attribute, value, &status);
        }
    }
    ~TCollator() {
        if (collator_) ucol_close(collator_);
    }
    TCollator(const TCollator&) = delete;
    TCollator& operator=(const TCollator&) = delete;

    // Appends the name's key to keys (nothing when there is no collator: all
    // names then tie and their bytes decide).
    void AppendKey(std::string_view name, std::string& keys) const {
        if (!collator_) return;
        const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        const auto* chars = reinterpret_cast<const UChar*>(text.utf16());
        const auto length = static_cast<int32_t>(text.size());
        const std::size_t at = keys.size();
        std::size_t room = 16 + static_cast<std::size_t>(length) * 2;
        keys.resize(at + room);
        auto made = static_cast<std::size_t>(
            ucol_getSortKey(collator_, chars, length, reinterpret_cast<uint8_t*>(keys.data() + at), int32_t(room)));
        if (made > room) {
            room = made;
            keys.resize(at + room);
            made = static_cast<std::size_t>(
                ucol_getSortKey(collator_, chars, length, reinterpret_cast<uint8_t*>(keys.data() + at), int32_t(room)));
        }
        keys.resize(at + std::min(made, room));
    }

private:
    UCollator* collator_ = nullptr;
};

const TCollator& Collator() {
    static thread_local const TCollator collator;
    return collator;
}

// Sorts `order` (positions in items) by the names' collation keys, ties by
// bytes. Offset is the type of the places in the key buffer.
template <typename Offset, typename T, typename NameOf>
void SortByKeys(const std::vector<T>& items, NameOf nameOf, std::vector<uint32_t>& order, std::size_t estimate) {
    std::string keys;
    keys.reserve(estimate);
    std::vector<Offset> ends;
    ends.reserve(order.size());
    for (const uint32_t i : order) {
        Collator().AppendKey(nameOf(items[i]), keys);
        ends.push_back(static_cast<Offset>(keys.size()));
    }
    const auto key = [&](uint32_t r) {
        const std::size_t begin = r == 0 ? 0 : ends[r - 1];
        return std::string_view(keys.data() + begin, ends[r] - begin);
    };
    std::vector<uint32_t> rank(order.size());
    std::iota(rank.begin(), rank.end(), uint32_t{0});
    std::sort(rank.begin(), rank.end(), [&](uint32_t a, uint32_t b) {
        const int c = key(a).compare(key(b));
        if (c != 0) return c < 0;
        return nameOf(items[order[a]]) < nameOf(items[order[b]]);
    });
    for (uint32_t& r : rank) r = order[r];
    order.swap(rank);
}

// Sorts the items whose `chosen` is set (all when chosen is null) by name with
// collation keys computed once per name, and puts them first; the others follow
// in their order. With `from`, also tells where each sorted item stood before:
// from[new] = old.
template <typename T, typename NameOf>
void SortByCollation(std::vector<T>& items, NameOf nameOf, std::vector<uint32_t>* from = nullptr,
                     const std::vector<bool>* chosen = nullptr) {
    // Positions as 32-bit numbers: half the memory, and no list comes near 2^32 files.
    std::vector<uint32_t> order;
    order.reserve(items.size()); // the unchosen follow at the end
    for (std::size_t i = 0; i < items.size(); ++i)
        if (!chosen || (*chosen)[i]) order.push_back(static_cast<uint32_t>(i));
    {
        // All keys in one buffer, made big enough at once for names in most
        // scripts: a key object per name would cost several times the key
        // itself, and growing the buffer would hold two copies of it.
        std::size_t estimate = 0;
        for (const uint32_t i : order) estimate += nameOf(items[i]).size() * 5 / 4 + 2;
        // Keys run to a few times the estimate in the worst scripts: 32-bit places
        // only where even that stays far below 4 GiB.
        if (estimate < UINT32_MAX / 8) SortByKeys<uint32_t>(items, nameOf, order, estimate);
        else SortByKeys<std::size_t>(items, nameOf, order, estimate);
    }
    if (from) from->assign(order.begin(), order.end());
    if (chosen)
        for (std::size_t i = 0; i < items.size(); ++i)
            if (!(*chosen)[i]) order.push_back(static_cast<uint32_t>(i));
    // The permutation is applied in place, cycle by cycle: no second copy of the
    // list exists at any time.
    for (uint32_t start = 0; start < items.size(); ++start) {
        if (order[start] == start) continue;
        T held = std::move(items[start]);
        uint32_t to = start;
        while (order[to] != start) {
            const uint32_t next = order[to];
            items[to] = std::move(items[next]);
            order[to] = to;
            to = next;
        }
        items[to] = std::move(held);
        order[to] = to;
    }
}

} // namespace

std::vector<std::string> ProtectedFolders() {
    std::vector<std::string> folders;
    for (const std::string& r : platform::SystemRoots()) folders.push_back(platform::PathKey(r));
    folders.push_back(platform::PathKey(platform::ProgramsFolder()));
    return folders;
}

void SortNames(std::vector<std::string>& names) {
    SortByCollation(names, [](const std::string& s) -> const std::string& { return s; });
}

void SortFileList(TFileList& list, std::vector<uint32_t>* from, const std::vector<bool>* chosen) {
    SortByCollation(
        list, [](const TFileItem& i) -> std::string_view { return i.name; }, from, chosen);
}

namespace {

struct TSubfolder {
    std::string name;
    uint64_t device = 0, inode = 0;
};

// The folder's device and inode come from its opening, which checked them.
void WalkOpenFolder(TWalkContext& ctx, const platform::TFileHandle& handle, const std::string& folder, bool haveDevice,
                    uint64_t folderDevice, uint64_t folderInode) {
    if (haveDevice && std::find(ctx.ancestors.begin(), ctx.ancestors.end(),
                                std::make_pair(folderDevice, folderInode)) != ctx.ancestors.end())
        return;

    const bool listFiles = folder.size() <= MaxFolderLength;
    const std::string storedFolder =
        folder.compare(0, ctx.relBase.size(), ctx.relBase) == 0 ? folder.substr(ctx.relBase.size()) : folder;
    const bool isProtected = IsProtected(ctx, platform::PathKey(folder));
    std::vector<TSubfolder> subfolders;
    std::size_t counted = 0;

    const bool listed = platform::EnumerateFolder(handle.Get(), [&](const platform::TDirEntry& e) {
        if (++counted % PumpEveryEntries == 0) {
            ctx.control.Host().Pump();
            if (ctx.control.Stopped()) return false;
        }
        if (e.kind == platform::EntryKind::Directory) {
            if (!ctx.includeSubfolders) return true;
            // A mount point of a pseudo file system (proc, sysfs, …) is not entered.
            if (haveDevice && e.device != folderDevice && platform::IsPseudoFileSystem(folder + e.name))
                ++ctx.skipped.pseudoFileSystems;
            else subfolders.push_back({e.name, e.device, e.inode});
            return true;
        }
        if (e.kind != platform::EntryKind::Regular || e.size == 0) return true;
        if (!ctx.filter.SizeAccepted(static_cast<int64_t>(e.size / 1024))) return true;
        if (!ctx.filter.ExtensionAccepted(platform::ExtensionPart(e.name))) return true;
        if (!listFiles || folder.size() + e.name.size() >= platform::MaxPath) {
            ++ctx.skipped.tooLongPaths;
            return true;
        }
        TFileItem item;
        item.name = storedFolder + e.name;
        item.rec.size = e.size;
        item.rec.attributes = e.attributes;
        item.rec.lastWrite = e.lastWrite;
        item.rec.device = e.device;
        item.rec.inode = e.inode;
        item.rec.blockNumber = -1;
        item.rec.mark = (isProtected || (e.attributes & (platform::AttrReadOnly | platform::AttrSystem)))
                            ? Mark::KeepProtected
                            : Mark::Keep;
        if (ctx.chunks.empty() || ctx.chunks.back().size() == ChunkFiles) ctx.chunks.emplace_back().reserve(ChunkFiles);
        ctx.chunks.back().push_back(std::move(item));
        return true;
    });
    if (!listed) ++ctx.skipped.unreadableFolders;

    ctx.control.WaitWhilePaused();
    if (ctx.control.Stopped() || !ctx.includeSubfolders) return;

    std::vector<std::string> names;
    names.reserve(subfolders.size());
    for (const TSubfolder& f : subfolders) names.push_back(f.name);
    SortNames(names);
    std::sort(subfolders.begin(), subfolders.end(),
              [](const TSubfolder& a, const TSubfolder& b) { return a.name < b.name; });
    // A bind mount can make a folder its own descendant; such a loop is not entered again.
    if (haveDevice) ctx.ancestors.emplace_back(folderDevice, folderInode);
    for (const std::string& name : names) {
        const auto it = std::lower_bound(subfolders.begin(), subfolders.end(), name,
                                         [](const TSubfolder& f, const std::string& n) { return f.name < n; });
        const std::string path = folder + name + platform::PathDelim;
        // Its files could not be opened by path; deeper folders even less.
        if (path.size() >= platform::MaxPath) {
            ++ctx.skipped.tooLongPaths;
            continue;
        }
        ctx.control.Host().LogLine(ctx.readPrefix + platform::Utf8ToU16(path));
        ctx.control.Host().Pump();
        if (ctx.control.Stopped()) break;
        const platform::TFileHandle sub = platform::OpenSubfolder(handle.Get(), name, it->device, it->inode);
        if (!sub) ++ctx.skipped.unreadableFolders;
        else WalkOpenFolder(ctx, sub, path, true, it->device, it->inode);
        if (ctx.control.CancelRequested()) break;
    }
    if (haveDevice) ctx.ancestors.pop_back();
}

} // namespace

void WalkFolder(TWalkContext& ctx, const std::string& folder) {
    ctx.control.Host().LogLine(ctx.readPrefix + platform::Utf8ToU16(folder));
    ctx.control.Host().Pump();
    if (ctx.control.Stopped()) return;
    if (platform::IsPseudoFileSystem(folder)) {
        ++ctx.skipped.pseudoFileSystems;
        return;
    }
    const platform::TFileHandle handle = platform::OpenFolder(folder);
    if (!handle) {
        ++ctx.skipped.unreadableBases;
        return;
    }
    uint64_t device = 0, inode = 0;
    const bool haveDevice = platform::IdentityOf(handle.Get(), device, inode);
    WalkOpenFolder(ctx, handle, folder, haveDevice, device, inode);
    std::size_t found = 0;
    for (const TFileList& chunk : ctx.chunks) found += chunk.size();
    ctx.list.reserve(ctx.list.size() + found);
    for (TFileList& chunk : ctx.chunks) {
        std::move(chunk.begin(), chunk.end(), std::back_inserter(ctx.list));
        TFileList().swap(chunk); // each chunk goes as soon as it is moved
    }
    ctx.chunks.clear();
}

bool AddCertainFile(TFileList& list, std::size_t position, const std::string& path, bool contentsCompared) {
    TFileItem item;
    item.name = path;
    item.rec.blockNumber = -1;
    item.rec.mark = Mark::Virtual;
    if (path.find(platform::PathDelim) != std::string::npos) {
        platform::TDirEntry e;
        if (platform::StatPath(path, e) && e.kind == platform::EntryKind::Regular) {
            item.rec.mark = Mark::Keep;
            item.rec.size = e.size;
            item.rec.attributes = e.attributes;
            item.rec.lastWrite = e.lastWrite;
            item.rec.device = e.device;
            item.rec.inode = e.inode;
        } else if (contentsCompared) {
            return false;
        }
    }
    position = std::min(position, list.size());
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
    return true;
}

bool PlaceCertainFile(TFileList& list, const std::string& path, bool contentsCompared) {
    const std::string key = platform::PathKey(path);
    auto it =
        std::find_if(list.begin(), list.end(), [&](const TFileItem& i) { return platform::PathKey(i.name) == key; });
    if (it == list.end()) return AddCertainFile(list, 0, path, contentsCompared);
    std::rotate(list.begin(), it, it + 1);
    return true;
}
