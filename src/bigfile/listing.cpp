// Listings: every name matching a pattern over the mounted archives and the plain folders, collected whole by
// BF_FindFirst into one reserved region (records of a length byte, the name and a zero byte) and handed out by
// BF_FindNext. The region never moves, so handed-out names stay valid; a hash table of the names already written
// keeps the duplicate test cheap while the first source to list a name still decides its place.
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "bigfile/internal.h"
#include "platform/platform.h"

namespace {

using namespace bf;

constexpr size_t kListingBytes = 64u << 20;
constexpr size_t kListingStep = 32u << 10;

// Names already written, as offsets of their records in the listing's buffer: open addressing on a hash of the
// name, so the duplicate test costs one probe or two instead of a scan of every earlier record.
class NameSet {
  public:
    bool Contains(const char* buffer, const char* name, size_t length, uint64_t hash) const {
        if (slots_.empty()) return false;
        for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
            const Slot& slot = slots_[i];
            if (slot.record == 0) return false;
            const char* record = buffer + slot.record - 1;
            if (slot.hash == uint32_t(hash) && uint8_t(record[0]) == length &&
                std::memcmp(record + 1, name, length) == 0)
                return true;
        }
    }
    void Insert(uint32_t recordOffset, uint64_t hash) {
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        Place({recordOffset + 1, uint32_t(hash)});
        ++count_;
    }
    static uint64_t Hash(const char* name, size_t length) {
        uint64_t h = 1469598103934665603ull;  // FNV-1a
        for (size_t i = 0; i < length; ++i) h = (h ^ uint8_t(name[i])) * 1099511628211ull;
        return h ^ (h >> 29);
    }

  private:
    struct Slot {
        uint32_t record;  // record offset + 1; 0 empty
        uint32_t hash;
    };
    void Place(Slot slot) {
        size_t i = slot.hash & mask_;
        while (slots_[i].record != 0) i = (i + 1) & mask_;
        slots_[i] = slot;
    }
    void Grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.empty() ? 1024 : old.size() * 2, Slot{0, 0});
        mask_ = slots_.size() - 1;
        for (const Slot& slot : old)
            if (slot.record) Place(slot);
    }
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
};

struct Collector {
    BF_FindList* list;
    NameSet seen;
    bool full = false;

    // Appends a name (already upper case) unless it is a repeat; stops quietly when the region is full.
    void Add(const char* name, size_t length) {
        if (full || length == 0 || length > 255) return;
        const uint64_t hash = g.allowDuplicates ? 0 : NameSet::Hash(name, length);
        if (!g.allowDuplicates && seen.Contains(list->Buffer, name, length, hash)) return;
        const size_t record = length + 2;
        while (list->Used + record > list->Committed) {
            if (list->Committed + kListingStep > kListingBytes) {
                full = true;
                return;
            }
            char* want = list->Buffer + list->Committed;
            if (plat::CommitRegion(want, kListingStep) != want) {
                full = true;
                return;
            }
            list->Committed += uint32_t(kListingStep);
        }
        char* at = list->Buffer + list->Used;
        at[0] = char(uint8_t(length));
        std::memcpy(at + 1, name, length);
        at[1 + length] = 0;
        if (!g.allowDuplicates) seen.Insert(list->Used, hash);
        list->Used += uint32_t(record);
    }
};

size_t FolderPart(const char* text) {
    const char* slash = std::strrchr(text, '\\');
    return slash ? size_t(slash - text) + 1 : 0;
}

void CollectArchives(Collector& out, const char* pattern, bool recurse) {
    if (recurse && std::strcmp(pattern, "*.*") == 0) {
        for (size_t i = 0; i < g.count; ++i) out.Add(g.directory[i]->Name, std::strlen(g.directory[i]->Name));
        return;
    }
    const size_t folderLength = FolderPart(pattern);
    const std::string folder(pattern, folderLength);
    const char* mask = pattern + folderLength;
    // Names whose folder part begins with the pattern's folder are exactly the names that begin with it, and
    // those form one run of the sorted index.
    for (size_t i = folderLength ? LowerBound(folder.c_str()) : 0; i < g.count; ++i) {
        const char* name = g.directory[i]->Name;
        if (std::strncmp(name, folder.c_str(), folderLength) != 0) break;
        bool match = recurse ? WildcardMatch(name + FolderPart(name), mask) : WildcardMatch(name, pattern);
        if (match) out.Add(name, std::strlen(name));
    }
}

// The folders of one recursive scan, by what they are rather than by the path that reached them: those on the
// way down from the scanned folder, where a link back to one of them would loop, and how often each was entered,
// so that links which reach one folder again and again (each doubling the paths below) cannot multiply the work.
struct FolderWalk {
    static constexpr int kMaxVisits = 16;
    std::set<plat::FileId> open;
    std::map<plat::FileId, int> visits;
};

// Scans the current folder: with recursion, first each subfolder (not beginning with a dot; folder links
// included), then the files of this folder that match the mask, each as prefix + name in upper case.
void ScanFolder(Collector& out, const std::string& prefix, const char* mask, FolderWalk* walk) {
    plat::FindData data;
    if (walk) {
        plat::Handle search = plat::FindFirst("*.*", &data);
        if (search != plat::kNoHandle) {
            std::string here = plat::CurrentDirectory();
            do {
                if (!(data.attributes & plat::kAttrDirectory) || data.name.empty() || data.name[0] == '.') continue;
                // Names are bounded, which also bounds the depth of a folder tree that loops through links.
                std::string inner = prefix + data.name + "\\";
                if (inner.size() >= kPathBuffer) continue;
                plat::FileId id;
                if (!plat::GetFileId(data.name.c_str(), &id) || walk->open.count(id) ||
                    walk->visits[id] >= FolderWalk::kMaxVisits)
                    continue;
                if (!plat::SetCurrentDirectory(data.name.c_str())) continue;
                ++walk->visits[id];
                walk->open.insert(id);
                ScanFolder(out, inner, mask, walk);
                walk->open.erase(id);
                plat::SetCurrentDirectory(here.c_str());
            } while (plat::FindNext(search, &data));
            plat::FindClose(search);
        }
    }
    plat::Handle search = plat::FindFirst(mask, &data);
    if (search == plat::kNoHandle) return;
    do {
        if (data.attributes & plat::kAttrDirectory) continue;
        std::string name = prefix + data.name;
        for (char& c : name) c = ChrUpper(c);
        out.Add(name.c_str(), name.size());
    } while (plat::FindNext(search, &data));
    plat::FindClose(search);
}

void CollectFolder(Collector& out, const char* pattern, bool recurse) {
    const size_t folderLength = FolderPart(pattern);
    std::string saved = plat::CurrentDirectory();
    if (folderLength) {
        std::string folder(pattern, folderLength);
        if (folder.size() > 1 && !(folder.size() == 3 && folder[1] == ':')) folder.pop_back();
        if (!plat::SetCurrentDirectory(folder.c_str())) return;
    }
    FolderWalk walk;
    plat::FileId start;
    if (recurse && plat::GetFileId(plat::CurrentDirectory().c_str(), &start)) walk.open.insert(start);
    ScanFolder(out, std::string(pattern, folderLength), pattern + folderLength, recurse ? &walk : nullptr);
    plat::SetCurrentDirectory(saved.c_str());
}

// A stored folder (ending in a backslash) made current for a scan; false when it cannot be entered.
bool EnterFolder(const char* folder, size_t length) {
    if (length == 0) return false;
    std::string path(folder, length);
    if (path.size() > 1 && !(path.size() == 3 && path[1] == ':')) path.pop_back();
    return plat::SetCurrentDirectory(path.c_str());
}

void CollectFolders(Collector& out, const char* pattern, bool recurse) {
    CollectFolder(out, pattern, recurse);
    const std::string caller = plat::CurrentDirectory();
    if (EnterFolder(g.folder1, g.folder1Length)) CollectFolder(out, pattern, recurse);
    plat::SetCurrentDirectory(caller.c_str());
    if (EnterFolder(g.folder2, g.folder2Length)) CollectFolder(out, pattern, recurse);
    plat::SetCurrentDirectory(caller.c_str());
}

}  // namespace

const char* BF_FindFirst(const char* pattern, int recurse, BF_FindList* list) {
    if (!list) return nullptr;
    list->Used = list->ReadPos = list->Committed = 0;
    list->Buffer = nullptr;
    if (!g.initialised || !pattern) return nullptr;
    const size_t length = std::strlen(pattern);
    if (length == 0 || length >= kPathBuffer) return nullptr;
    char upper[kPathBuffer];
    for (size_t i = 0; i <= length; ++i) upper[i] = ChrUpper(pattern[i]);

    list->Buffer = static_cast<char*>(plat::ReserveRegion(kListingBytes));
    if (!list->Buffer) return nullptr;
    Collector out{list, {}, false};
    if (!g.searchCurrentDir) {
        CollectArchives(out, upper, recurse != 0);
    } else if (g.foldersFirst) {
        CollectFolders(out, upper, recurse != 0);
        CollectArchives(out, upper, recurse != 0);
    } else {
        CollectArchives(out, upper, recurse != 0);
        CollectFolders(out, upper, recurse != 0);
    }
    return BF_FindNext(list);
}

const char* BF_FindNext(BF_FindList* list) {
    if (!list || !list->Buffer) return nullptr;
    if (list->ReadPos < list->Used) {
        char* record = list->Buffer + list->ReadPos;
        list->ReadPos += uint8_t(record[0]) + 2;
        return record + 1;
    }
    BF_FindClose(list);
    return nullptr;
}

void BF_FindClose(BF_FindList* list) {
    if (!list || !list->Buffer) return;
    if (list->Committed) plat::DecommitRegion(list->Buffer, list->Committed);
    plat::ReleaseRegion(list->Buffer, kListingBytes);
    list->Buffer = nullptr;
    list->Used = list->ReadPos = list->Committed = 0;
}
