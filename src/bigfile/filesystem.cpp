// The file layer: start and stop, the name index of archive members, the handle table, and open, read, seek,
// size and close for members and plain files alike.
#include <cstring>
#include <string>

#include "bigfile/internal.h"
#include "bigfile/scramble.h"
#include "platform/platform.h"

namespace bf {

// Resolves a name to an archive member or a plain file and serves both through one handle
// interface. BF_Init fills the shared state below and must succeed before any open; BF_Exit undoes
// it. Members sit in an arena of entries and a sorted pointer array, which BF_OpenEx searches by
// upper-case name. An open creates a BF_OpenFile record and a pair in the handle table, and read,
// seek, size and close find the record again through HandleRecord. Position is kept per record, so
// several open members can share one archive file.
State g;

namespace {

// Passed to KL_Create for the archive list, whose data are the path strings AnswerMember reopens
// archives by. Those strings must come from the allocator that MemFree serves.
int ReleaseArchivePath(uint32_t, void* data) {
    MemFree(data);
    return 1;
}

// Copies a folder into its buffer with one trailing backslash; false when it does not fit.
bool StoreFolder(const char* folder, char* buffer, size_t* length) {
    size_t n = std::strlen(folder);
    // Asks for room for a backslash and the terminator even when the folder already ends in a
    // separator. An empty folder is refused too, which makes BF_Init fail.
    if (n == 0 || n + 2 > kPathBuffer) return false;
    std::memcpy(buffer, folder, n + 1);
    if (buffer[n - 1] != '\\' && buffer[n - 1] != '/') {
        buffer[n++] = '\\';
        buffer[n] = 0;
    }
    *length = n;
    return true;
}

// Copes with a half-built state, since BF_Init calls it when only some of the three blocks were
// obtained. Clearing the pointers and counts lets a later BF_Init start afresh.
void FreeState() {
    if (g.arena) {
        if (g.arenaCommitted) plat::DecommitRegion(g.arena, g.arenaCommitted);
        plat::ReleaseRegion(g.arena, kArenaBytes);
    }
    if (g.directory) MemBlockFree(g.directory);
    if (g.handles) MemBlockFree(g.handles);
    g.arena = nullptr;
    g.directory = nullptr;
    g.handles = nullptr;
    g.arenaCommitted = g.arenaUsed = 0;
    g.count = g.capacity = 0;
    g.handlesUsed = g.handleCapacity = 0;
}

// Rounds an entry up to a multiple of 8 so that the next one in the arena starts aligned: a sum of
// 41 becomes 48, while 48 stays 48.
size_t EntryBytes(size_t nameLength) {
    return (offsetof(BF_Entry, Name) + nameLength + 1 + 7) & ~size_t(7);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Name index

size_t LowerBound(const char* upperName) {
    // Halves [low, high) until it is empty, leaving the first index whose name is not less than
    // the one sought, or g.count when there is none. With A, C, E and "D": mid 1 (C) moves low to
    // 2, mid 2 (E) moves high to 2, and the answer is 2, where D would be inserted.
    size_t low = 0, high = g.count;
    while (low < high) {
        size_t mid = low + (high - low) / 2;
        if (StrCompare(g.directory[mid]->Name, upperName) < 0)
            low = mid + 1;
        else
            high = mid;
    }
    return low;
}

// The name must already be upper-case, because AddEntry stores names that way and the comparison
// does no folding.
BF_Entry* FindEntry(const char* upperName) {
    size_t at = LowerBound(upperName);
    if (at < g.count && StrCompare(g.directory[at]->Name, upperName) == 0) return g.directory[at];
    return nullptr;
}

// Upper-cases the caller's name in place, then stores a copy. A null answer with BF_OK in
// `failure` means the name is already present, not an error. The new entry has zeroes in front of
// its name, leaving the other fields for the caller to fill.
BF_Entry* AddEntry(char* name, int32_t* failure) {
    *failure = BF_ERR_ENTRY;
    size_t length = size_t(StrUpper(name));
    if (length == 0 || length >= kPathBuffer) return nullptr;
    size_t bytes = EntryBytes(length);
    // One step is committed per call, so the largest entry, with a name just under kPathBuffer,
    // must not exceed kArenaStep.
    if (g.arenaUsed + bytes > g.arenaCommitted) {
        if (g.arenaCommitted + kArenaStep > kArenaBytes) return nullptr;
        uint8_t* want = g.arena + g.arenaCommitted;
        if (plat::CommitRegion(want, kArenaStep) != want) return nullptr;
        g.arenaCommitted += kArenaStep;
    }
    // Archives are written sorted, so the common case is an append after the last name.
    size_t at;
    // The comparison is strict, so a name equal to the last one falls through to the search below
    // and is found there as a duplicate.
    if (g.count == 0 || StrCompare(g.directory[g.count - 1]->Name, name) < 0) {
        at = g.count;
    } else {
        at = LowerBound(name);
        if (at < g.count && StrCompare(g.directory[at]->Name, name) == 0) {
            *failure = BF_OK;
            return nullptr;
        }
    }
    // Growing moves just the pointer array. The entries stay where they are in the arena, so
    // BF_Entry pointers handed out earlier remain valid.
    if (g.count == g.capacity) {
        size_t grown = g.capacity * 2;
        auto** storage = static_cast<BF_Entry**>(MemBlockAlloc(grown * sizeof(BF_Entry*)));
        if (!storage) {
            *failure = BF_ERR_MEMORY;
            return nullptr;
        }
        std::memcpy(storage, g.directory, g.count * sizeof(BF_Entry*));
        MemBlockFree(g.directory);
        g.directory = storage;
        g.capacity = grown;
    }
    auto* entry = reinterpret_cast<BF_Entry*>(g.arena + g.arenaUsed);
    std::memset(entry, 0, offsetof(BF_Entry, Name));
    std::memcpy(entry->Name, name, length + 1);
    if (at < g.count) std::memmove(g.directory + at + 1, g.directory + at, (g.count - at) * sizeof(BF_Entry*));
    g.directory[at] = entry;
    ++g.count;
    // Advanced last, so an earlier failure leaves no partial entry; a step committed on the way
    // simply serves the next call.
    g.arenaUsed += bytes;
    return entry;
}

// `mark` is a value g.arenaUsed had earlier. Entries are carved from the arena at rising
// addresses, so those at or beyond the mark were added after it. Compacting in place keeps the
// remaining pointers sorted, and the freed arena space is reused while staying committed.
void WithdrawEntries(size_t mark) {
    const uint8_t* limit = g.arena + mark;
    size_t kept = 0;
    for (size_t i = 0; i < g.count; ++i) {
        if (reinterpret_cast<const uint8_t*>(g.directory[i]) < limit) g.directory[kept++] = g.directory[i];
    }
    g.count = kept;
    g.arenaUsed = mark;
}

// ---------------------------------------------------------------------------------------------------------------
// Handle table

bool HandleAdd(BF_Handle handle, BF_OpenFile* record) {
    // Slots emptied by HandleRemove are refilled first, so table order says nothing about the
    // order of opening.
    for (uint32_t i = 0; i < g.handlesUsed; ++i) {
        if (g.handles[i].handle == 0) {
            g.handles[i] = {handle, record};
            return true;
        }
    }
    if (g.handlesUsed + 1 >= g.handleCapacity) {
        uint32_t grown = g.handleCapacity + kFirstHandlePairs;
        auto* table = static_cast<HandlePair*>(MemBlockAlloc(size_t(grown) * sizeof(HandlePair)));
        if (!table) return false;
        std::memcpy(table, g.handles, size_t(g.handlesUsed) * sizeof(HandlePair));
        MemBlockFree(g.handles);
        g.handles = table;
        g.handleCapacity = grown;
    }
    g.handles[g.handlesUsed++] = {handle, record};
    return true;
}

// Clears the pair but leaves the record to its owner. Trailing empty slots are then dropped: with
// three pairs in use, removing index 1 leaves a hole, and removing index 2 next brings the count
// down to 1.
void HandleRemove(BF_Handle handle) {
    for (uint32_t i = 0; i < g.handlesUsed; ++i) {
        if (g.handles[i].handle == handle) {
            g.handles[i] = {0, nullptr};
            break;
        }
    }
    while (g.handlesUsed > 0 && g.handles[g.handlesUsed - 1].handle == 0) --g.handlesUsed;
}

// Pairs with no record are skipped, so such a handle cannot be read, sought or closed through the
// public calls; BF_Exit closes it.
BF_OpenFile* HandleRecord(BF_Handle handle) {
    if (!g.initialised || handle == 0) return nullptr;
    for (uint32_t i = 0; i < g.handlesUsed; ++i) {
        if (g.handles[i].handle == handle && g.handles[i].record) return g.handles[i].record;
    }
    return nullptr;
}

}  // namespace bf

using namespace bf;

// ---------------------------------------------------------------------------------------------------------------
// Start and stop

int BF_Init(const BF_InitParams* params) {
    if (!params || g.initialised) return 0;
    g.folder1[0] = g.folder2[0] = 0;
    g.folder1Length = g.folder2Length = 0;

    // Each folder must be enterable; the second is checked from within the first, as the caller's paths are.
    std::string saved = plat::CurrentDirectory();
    bool ok = true;
    if (params->Folder1) {
        ok = StoreFolder(params->Folder1, g.folder1, &g.folder1Length) && plat::SetCurrentDirectory(params->Folder1);
    }
    if (ok && params->Folder2) {
        ok = StoreFolder(params->Folder2, g.folder2, &g.folder2Length) && plat::SetCurrentDirectory(params->Folder2);
    }
    // Runs on success and failure alike, so the process keeps its own current directory whatever
    // the folder checks did.
    plat::SetCurrentDirectory(saved.c_str());
    if (!ok) {
        g.folder1[0] = g.folder2[0] = 0;
        g.folder1Length = g.folder2Length = 0;
        return 0;
    }

    g.arena = static_cast<uint8_t*>(plat::ReserveRegion(kArenaBytes));
    // Starts with 64 KB of pointers, which is 8192 entries where a pointer takes 8 bytes; AddEntry
    // doubles it when full.
    g.capacity = 65536 / sizeof(BF_Entry*);
    g.directory = static_cast<BF_Entry**>(MemBlockAlloc(g.capacity * sizeof(BF_Entry*)));
    g.handleCapacity = kFirstHandlePairs;
    g.handles = static_cast<HandlePair*>(MemBlockAlloc(kFirstHandlePairs * sizeof(HandlePair)));
    if (!g.arena || !g.directory || !g.handles) {
        FreeState();
        return 0;
    }
    g.count = 0;
    g.arenaCommitted = g.arenaUsed = 0;
    g.handlesUsed = 0;
    g.nextPseudoHandle = kFirstPseudoHandle;
    g.searchCurrentDir = params->SearchCurrentDir;
    g.foldersFirst = params->FoldersFirst;
    g.allowDuplicates = params->AllowDuplicates;
    g.requiredVersion = params->RequiredVersion;

    g.archives = KL_Create(ReleaseArchivePath, 0);
    if (!g.archives || ModuleRegister(TAG_BIGFILE, "BigFile") != 0) {
        if (g.archives) KL_Destroy(g.archives, 1, 0);
        g.archives = nullptr;
        FreeState();
        return 0;
    }
    // Set last, so the calls that test this flag refuse to work on a state that is only partly
    // built.
    g.initialised = true;
    return 1;
}

void BF_Exit() {
    if (!g.initialised) return;
    // BF_Close may lower g.handlesUsed during the loop. That skips nothing, because the count
    // shrinks only over empty slots. The flag must still be set here, since BF_Close finds its
    // record through HandleRecord, which answers null once it is cleared.
    for (uint32_t i = 0; i < g.handlesUsed; ++i) {
        HandlePair pair = g.handles[i];
        if (pair.handle == 0) continue;
        if (pair.record) {
            BF_Close(pair.handle);
        } else {
            FileClose(pair.handle);
            g.handles[i] = {0, nullptr};
        }
    }
    FreeState();
    KL_Destroy(g.archives, 1, 0);
    g.archives = nullptr;
    g.initialised = false;
    ModuleUnregister(TAG_BIGFILE);
}

uint32_t BF_FileNotFoundBox(const char* text) {
    plat::Answer answer = plat::MessageBox(text ? text : "", "File not found!", plat::Buttons::RetryCancel);
    return answer == plat::Answer::Retry ? BF_RETRY : BF_CANCEL;
}

// ---------------------------------------------------------------------------------------------------------------
// Open

namespace {

SysHandle OpenPlain(const char* name, uint32_t access) {
    return FileOpenRead(name, access | BF_GENERIC_READ);
}

// The stored folder already ends in a separator, so the name is appended directly. A joined path
// that would not fit with its terminator counts as not found.
SysHandle OpenPlainInFolder1(const char* name, uint32_t access) {
    if (g.folder1Length == 0) return 0;
    size_t n = std::strlen(name);
    if (g.folder1Length + n >= kPathBuffer) return 0;
    char path[kPathBuffer];
    std::memcpy(path, g.folder1, g.folder1Length);
    std::memcpy(path + g.folder1Length, name, n + 1);
    return OpenPlain(path, access);
}

// Takes over `file` and closes it on failure. The system handle itself becomes the answer, which
// is how BF_Close knows it has to close the file. The zeroed record gives Offset 0, so BF_Read
// seeks to Position alone.
BF_Handle AnswerPlain(SysHandle file) {
    auto* record = static_cast<BF_OpenFile*>(MemAlloc(sizeof(BF_OpenFile)));
    if (!record) {
        FileClose(file);
        return 0;
    }
    std::memset(record, 0, sizeof(*record));
    record->File = file;
    record->Attributes = 32;
    record->Size = FileGetSize(file);
    if (!HandleAdd(file, record)) {
        MemFree(record);
        FileClose(file);
        return 0;
    }
    return file;
}

// A sequential open gets its own file handle on the archive; any other open shares the archive's
// handle and is told apart by a number from the pseudo-handle counter.
BF_Handle AnswerMember(const BF_Entry* entry, uint32_t access) {
    BF_Handle handle;
    SysHandle file;
    if (access & BF_SEQUENTIAL) {
        void* path = nullptr;
        // The path is used only between KL_Get and KL_Release; the newly opened file does not
        // depend on it afterwards.
        if (KL_Get(g.archives, entry->File, &path) != 0) return 0;
        file = FileOpenRead(static_cast<const char*>(path), BF_GENERIC_READ | FILE_ACCESS_SEQUENTIAL);
        KL_Release(g.archives, entry->File);
        if (!file) return 0;
        handle = file;
    } else {
        file = entry->File;
        handle = g.nextPseudoHandle++;
    }
    auto* record = static_cast<BF_OpenFile*>(MemAlloc(sizeof(BF_OpenFile)));
    if (!record || !HandleAdd(handle, record)) {
        MemFree(record);
        // The shared archive handle must survive a failed open, so the file is closed only if it
        // was opened above.
        if (handle == file) FileClose(file);
        return 0;
    }
    record->File = file;
    record->Offset = entry->Offset;
    record->Attributes = entry->Attributes;
    std::memcpy(record->Reserved1, entry->Reserved1, sizeof(record->Reserved1));
    record->Size = entry->Size;
    record->Reserved2 = entry->Reserved2;
    record->Method = entry->Method;
    record->Flags = entry->Flags;
    record->Position = 0;
    record->Cache = nullptr;
    return handle;
}

}  // namespace

// Plain opens use the name as given, the index its upper-case form. Each Retry in the box repeats
// the whole search, so a file put in place meanwhile is found. Without `prompt` a miss answers 0
// at once.
BF_Handle BF_OpenEx(const char* name, uint32_t access, int prompt) {
    if (!g.initialised || !name) return 0;
    size_t length = std::strlen(name);
    if (length == 0 || length >= kPathBuffer) return 0;
    for (;;) {
        char upper[kPathBuffer];
        for (size_t i = 0; i <= length; ++i) upper[i] = ChrUpper(name[i]);
        bool absolute = (length >= 2 && upper[1] == ':') || (upper[0] == '\\' && upper[1] == '\\');
        // Drive and network paths cannot name a member, and members are read-only, so a request
        // for write access looks at plain files alone.
        bool members = !absolute && !(access & BF_GENERIC_WRITE);

        const BF_Entry* entry = nullptr;
        SysHandle file = 0;
        // Default order: index, current directory if enabled, then the first folder. With
        // foldersFirst the plain places come before the index, but only if searchCurrentDir is
        // set; without it a member request goes to the index alone.
        if (!g.foldersFirst && members) {
            entry = FindEntry(upper);
            if (!entry && g.searchCurrentDir) file = OpenPlain(name, access);
            if (!entry && !file) file = OpenPlainInFolder1(name, access);
        } else if (g.searchCurrentDir) {
            file = OpenPlain(name, access);
            if (!file) file = OpenPlainInFolder1(name, access);
            if (!file && members) entry = FindEntry(upper);
        } else if (!members) {
            file = OpenPlain(name, access);
        } else {
            entry = FindEntry(upper);
        }

        if (file) return AnswerPlain(file);
        if (entry) return AnswerMember(entry, access);
        if (!prompt || BF_FileNotFoundBox(name) != BF_RETRY) return 0;
    }
}

BF_Handle BF_Open(const char* name, uint32_t access) {
    return BF_OpenEx(name, access, 1);
}

// ---------------------------------------------------------------------------------------------------------------
// Read, seek, size, close

uint32_t BF_Read(BF_Handle handle, void* buffer, uint32_t count) {
    if (!buffer || count == 0) return 0;
    BF_OpenFile* f = HandleRecord(handle);
    if (!f || f->Position > f->Size) return 0;
    if (f->Method > BF_METHOD_SCRAMBLED) return 0;
    uint64_t remaining = f->Size - f->Position;
    // A count has 32 bits, so it can exceed the remainder only when that is below 2^32. With Size
    // 100, Position 90 and count 64, the read is cut to 10.
    if (remaining < (uint64_t(1) << 32) && count > remaining) count = uint32_t(remaining);
    if (count == 0) return 0;

    for (;;) {
        // The chunk reader positions the file itself, chunk by chunk.
        if (f->Method != BF_METHOD_LZW) {
            // Seeks before each raw read, because other handles may have moved the shared archive
            // file since. The first test catches a sum that wrapped around.
            uint64_t target = f->Offset + f->Position;
            bool landed =
                target >= f->Offset && target <= uint64_t(INT64_MAX) && FileSeek(f->File, int64_t(target), 0) == target;
            if (!landed) {
                if (BF_FileNotFoundBox("") == BF_RETRY) continue;
                return 0;
            }
        }
        uint32_t got = 0;
        if (f->Method == BF_METHOD_LZW) {
            got = BF_ChunkRead(f, buffer, count);
        } else {
            got = FileRead(f->File, buffer, count);
            if (f->Method == BF_METHOD_SCRAMBLED) DescrambleData(static_cast<uint8_t*>(buffer), got, f->Size);
        }
        // Count is above zero and within the member here, so getting nothing is a failure and
        // leads to the box. The chunk reader delivers all of `count` or nothing, while a raw read
        // may come back short; Position moves by what arrived.
        if (got) {
            f->Position += got;
            return got;
        }
        if (BF_FileNotFoundBox("") != BF_RETRY) return 0;
    }
}

// Changes the record only; the file is positioned at the next read. Origin 0 accepts a place past
// the end, where BF_Read then answers 0.
uint64_t BF_Seek(BF_Handle handle, uint64_t offset, int origin) {
    BF_OpenFile* f = HandleRecord(handle);
    if (!f) return BF_INVALID_SIZE;
    switch (origin) {
        case 0:
            f->Position = offset;
            break;
        case 1:
            // Unsigned addition wraps, so a caller steps back 10 bytes by passing 10 negated as a
            // 64-bit value.
            f->Position += offset;
            break;
        case 2:
            // Origin 2 counts backwards from the end: offset 10 in a member of 100 bytes gives
            // position 90.
            if (offset > f->Size) return BF_INVALID_SIZE;
            f->Position = f->Size - offset;
            break;
        default:
            return BF_INVALID_SIZE;
    }
    return f->Position;
}

uint64_t BF_GetSize(BF_Handle handle) {
    BF_OpenFile* f = HandleRecord(handle);
    return f ? f->Size : BF_INVALID_SIZE;
}

void BF_Close(BF_Handle handle) {
    BF_OpenFile* f = HandleRecord(handle);
    if (!f) return;
    // True for plain files and sequential members, which own their file. A pseudo handle differs
    // from its File, so the archive stays open for other members.
    if (f->File == handle) FileClose(f->File);
    HandleRemove(handle);
    if (f->Cache) {
        if (f->Cache->Data) MemBlockFree(f->Cache->Data);
        MemBlockFree(f->Cache);
    }
    MemFree(f);
}

// Really opens and closes the name, so it follows the same search order as BF_OpenEx, but never
// shows the box.
int BF_Exists(const char* name) {
    BF_Handle handle = BF_OpenEx(name, 0, 0);
    if (!handle) return 0;
    BF_Close(handle);
    return 1;
}

// Unlike BF_Exists, this may show the retry box when the name is not found.
uint64_t BF_GetFileSize(const char* name) {
    BF_Handle handle = BF_OpenEx(name, 0, 1);
    if (!handle) return BF_INVALID_SIZE;
    uint64_t size = BF_GetSize(handle);
    BF_Close(handle);
    return size;
}

// Looks in the index alone, so a plain file that BF_OpenEx would prefer has no influence here.
int BF_GetMemberInfo(const char* name, BF_MemberInfo* info) {
    if (!g.initialised || !name || !info) return 0;
    size_t length = std::strlen(name);
    if (length == 0 || length >= kPathBuffer) return 0;
    char upper[kPathBuffer];
    for (size_t i = 0; i <= length; ++i) upper[i] = ChrUpper(name[i]);
    const BF_Entry* entry = FindEntry(upper);
    if (!entry) return 0;
    info->Size = entry->Size;
    info->Offset = entry->Offset;
    info->Method = entry->Method;
    info->Attributes = entry->Attributes;
    info->Flags = entry->Flags;
    info->StoredSize = entry->Size;
    // Size counts unpacked bytes, so the stored length of an LZW member comes from walking its
    // chunk headers: chunks packed to 100 and 50 bytes take 12 + 100 + 12 + 50 = 174. If the walk
    // fails, the other fields of `info` are already filled.
    if (entry->Method == BF_METHOD_LZW && !ChunkStoredSize(entry->File, entry->Offset, entry->Size, &info->StoredSize))
        return 0;
    return 1;
}

// Indexes follow name order and shift when entries are added or withdrawn. The pointer leads into
// the arena, so it must not be used after BF_Exit or after its entry is withdrawn.
const char* BF_MemberName(uint32_t index) {
    if (!g.initialised || index >= g.count) return nullptr;
    return g.directory[index]->Name;
}
