#include "engine/FileWalk.h"

#include "platform/FileSystem.h"
#include "platform/PathUtil.h"
#include "platform/SystemFolders.h"
#include "platform/TextUtf.h"

#include <QCollator>
#include <QLocale>
#include <QString>

#include <algorithm>
#include <numeric>

namespace {

constexpr std::size_t PumpEveryEntries = 256;
// Folders longer than this contribute no files (their subfolders are still walked).
constexpr std::size_t MaxFolderLength = platform::MaxPath - 4;

bool IsProtected(const TWalkContext& ctx, const std::string& folderKey) {
    for (const std::string& p : ctx.protectedFolders)
        if (folderKey.compare(0, p.size(), p) == 0) return true;
    return false;
}

QCollator& Collator() {
    static thread_local QCollator collator = [] {
        // The C locale collates by code point and ignores case insensitivity;
        // a neutral English collation stands in for it.
        QLocale locale;
        if (locale.language() == QLocale::C) locale = QLocale(QLocale::English, QLocale::UnitedStates);
        QCollator c(locale);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(false);
        return c;
    }();
    return collator;
}

QString NameText(const std::string& name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// Sorts the items by name with collation keys computed once per name.
template <typename T, typename NameOf> void SortByCollation(std::vector<T>& items, NameOf nameOf) {
    std::vector<QCollatorSortKey> keys;
    keys.reserve(items.size());
    for (const T& item : items) keys.push_back(Collator().sortKey(NameText(nameOf(item))));
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        int c = keys[a].compare(keys[b]);
        if (c != 0) return c < 0;
        return nameOf(items[a]) < nameOf(items[b]);
    });
    std::vector<T> sorted;
    sorted.reserve(items.size());
    for (std::size_t i : order) sorted.push_back(std::move(items[i]));
    items = std::move(sorted);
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

void SortFileList(TFileList& list) {
    SortByCollation(list, [](const TFileItem& i) -> const std::string& { return i.name; });
}

void WalkFolder(TWalkContext& ctx, const std::string& folder) {
    ctx.control.Host().LogLine(ctx.readPrefix + platform::Utf8ToU16(folder));
    ctx.control.Host().Pump();
    if (ctx.control.Stopped()) return;

    const bool listFiles = folder.size() <= MaxFolderLength;
    const std::string storedFolder =
        folder.compare(0, ctx.relBase.size(), ctx.relBase) == 0 ? folder.substr(ctx.relBase.size()) : folder;
    const bool isProtected = IsProtected(ctx, platform::PathKey(folder));
    std::vector<std::string> subfolders;
    std::size_t counted = 0;
    uint64_t folderDevice = 0, folderInode = 0;
    bool haveDevice = false;
    {
        platform::TDirEntry self;
        if (platform::StatPath(folder, self)) {
            folderDevice = self.device;
            folderInode = self.inode;
            haveDevice = true;
            if (std::find(ctx.ancestors.begin(), ctx.ancestors.end(), std::make_pair(self.device, self.inode)) !=
                ctx.ancestors.end())
                return;
        }
    }

    platform::EnumerateFolder(folder, [&](const platform::TDirEntry& e) {
        if (++counted % PumpEveryEntries == 0) {
            ctx.control.Host().Pump();
            if (ctx.control.Stopped()) return false;
        }
        if (e.kind == platform::EntryKind::Directory) {
            if (ctx.includeSubfolders) {
                // A mount point of a pseudo file system (proc, sysfs, …) is not entered.
                if (!(haveDevice && e.device != folderDevice && platform::IsPseudoFileSystem(folder + e.name)))
                    subfolders.push_back(e.name);
            }
            return true;
        }
        if (!listFiles || e.kind != platform::EntryKind::Regular || e.size == 0) return true;
        if (!ctx.filter.SizeAccepted(static_cast<int64_t>(e.size / 1024))) return true;
        if (!ctx.filter.ExtensionAccepted(platform::ExtensionPart(e.name))) return true;
        if (folder.size() + e.name.size() >= platform::MaxPath) return true;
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
        ctx.list.push_back(std::move(item));
        return true;
    });

    ctx.control.WaitWhilePaused();
    if (ctx.control.Stopped() || !ctx.includeSubfolders) return;

    SortNames(subfolders);
    // A bind mount can make a folder its own descendant; such a loop is not entered again.
    if (haveDevice) ctx.ancestors.emplace_back(folderDevice, folderInode);
    for (const std::string& name : subfolders) {
        WalkFolder(ctx, folder + name + platform::PathDelim);
        if (ctx.control.CancelRequested()) break;
    }
    if (haveDevice) ctx.ancestors.pop_back();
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
