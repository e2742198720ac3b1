// Mounting CBF archives: the 52-byte header, the directory of version 0 (plain entries) and version 1 (entries
// with a 16-bit length, scrambled), and the entries they add to the name index.
//
// Header: "BIGF", version tag (version byte, "Orm"), u64 archive size, u32 entry count, u64 directory offset,
// u32 directory size, 20 reserved bytes. Entry: u64 data offset, u32 attributes, 8 reserved, u64 content size,
// u32 reserved, u32 method, u32 flags, zero-terminated name (41 + name length bytes).
#include <cstring>

#include "bigfile/internal.h"
#include "bigfile/scramble.h"

namespace {

constexpr size_t kHeaderBytes = 52;
constexpr size_t kEntryFixedBytes = 40;
constexpr uint32_t kTagVersion0 = 0x6D724F00u;  // "\0Orm"
constexpr uint32_t kTagVersion1 = 0x6D724F01u;  // "\1Orm"

struct DirectoryBlock {
    uint8_t* bytes = nullptr;
    ~DirectoryBlock() {
        if (bytes) MemBlockFree(bytes);
    }
};

// Checks every entry before anything is added, descrambling version-1 entries in place: a directory that lies
// about its entries is refused whole. Answers BF_OK or the code of the fault.
int32_t CheckDirectory(uint8_t* dir, uint32_t dirSize, uint32_t entryCount, bool version1) {
    size_t at = 0;
    for (uint32_t i = 0; i < entryCount; ++i) {
        size_t length;
        uint8_t* entry;
        if (version1) {
            if (dirSize - at < 2) return BF_ERR_FORMAT;
            length = size_t(dir[at]) | size_t(dir[at + 1]) << 8;
            entry = dir + at + 2;
            if (dirSize - at - 2 < length) return BF_ERR_FORMAT;
            bf::DescrambleEntry(entry, length);
            at += 2 + length;
        } else {
            entry = dir + at;
            length = dirSize - at;
        }
        if (length <= kEntryFixedBytes) return BF_ERR_FORMAT;
        const void* end = std::memchr(entry + kEntryFixedBytes, 0, length - kEntryFixedBytes);
        if (!end) return BF_ERR_FORMAT;
        size_t nameLength = static_cast<const uint8_t*>(end) - (entry + kEntryFixedBytes);
        if (nameLength == 0) return BF_ERR_ENTRY;
        if (nameLength >= bf::kPathBuffer) return BF_ERR_FORMAT;
        if (!version1) at += kEntryFixedBytes + nameLength + 1;
    }
    return BF_OK;
}

}  // namespace

using namespace bf;

int32_t BF_AddArchive(const char* path, uint32_t flags) {
    if (!g.initialised || !path) return BF_ERR_OPEN;
    SysHandle file = FileOpenRead(path, BF_GENERIC_READ);
    if (!file) return BF_ERR_OPEN;

    auto fail = [file](int32_t code) {
        FileClose(file);
        return code;
    };

    uint8_t header[kHeaderBytes];
    if (FileRead(file, header, kHeaderBytes) != kHeaderBytes || std::memcmp(header, "BIGF", 4) != 0)
        return fail(BF_ERR_FORMAT);
    uint64_t fileSize = FileGetSize(file);
    uint32_t tag = Load32(header + 4);
    if (Load64(header + 8) != fileSize || fileSize == FILE_INVALID_SIZE) return fail(BF_ERR_FORMAT);
    if (g.requiredVersion != 0 && tag != g.requiredVersion) return fail(BF_ERR_FORMAT);
    if (tag != kTagVersion0 && tag != kTagVersion1) return fail(BF_ERR_FORMAT);
    const bool version1 = tag == kTagVersion1;
    const uint32_t entryCount = Load32(header + 16);
    const uint64_t dirOffset = Load64(header + 20);
    const uint32_t dirSize = Load32(header + 28);

    // The directory must lie inside the file before any memory is taken for it.
    if (dirOffset > fileSize || dirSize > fileSize - dirOffset) return fail(BF_ERR_IO);
    if (FileSeek(file, int64_t(dirOffset), 0) != dirOffset) return fail(BF_ERR_IO);
    DirectoryBlock block;
    block.bytes = static_cast<uint8_t*>(MemBlockAlloc(dirSize));
    if (!block.bytes) return fail(BF_ERR_MEMORY);
    if (dirSize && FileRead(file, block.bytes, dirSize) != dirSize) return fail(BF_ERR_IO);
    int32_t checked = CheckDirectory(block.bytes, dirSize, entryCount, version1);
    if (checked != BF_OK) return fail(checked);

    const size_t mark = g.arenaUsed;
    size_t at = 0;
    for (uint32_t i = 0; i < entryCount; ++i) {
        uint8_t* entry = block.bytes + at;
        if (version1) {
            size_t length = size_t(entry[0]) | size_t(entry[1]) << 8;
            entry += 2;
            at += 2 + length;
        }
        char* name = reinterpret_cast<char*>(entry + kEntryFixedBytes);
        if (!version1) at += kEntryFixedBytes + std::strlen(name) + 1;
        int32_t failure = BF_OK;
        BF_Entry* added = AddEntry(name, &failure);
        if (!added) {
            if (failure == BF_OK) continue;  // the archive mounted first keeps the name
            WithdrawEntries(mark);
            return fail(failure);
        }
        added->File = file;
        added->Offset = Load64(entry);
        added->Attributes = Load32(entry + 8);
        std::memcpy(added->Reserved1, entry + 12, 8);
        added->Size = Load64(entry + 20);
        added->Reserved2 = Load32(entry + 28);
        added->Method = Load32(entry + 32);
        if (version1 && added->Method == BF_METHOD_STORED) added->Method = BF_METHOD_SCRAMBLED;
        added->Flags = Load32(entry + 36) | flags;
    }

    size_t pathLength = std::strlen(path);
    char* pathCopy = static_cast<char*>(MemAlloc(pathLength + 1));
    if (!pathCopy || !HandleAdd(file, nullptr)) {
        MemFree(pathCopy);
        WithdrawEntries(mark);
        return fail(BF_ERR_MEMORY);
    }
    std::memcpy(pathCopy, path, pathLength + 1);
    if (KL_Add(g.archives, file, pathCopy, KL_HEAD) != 0) {
        MemFree(pathCopy);
        HandleRemove(file);
        WithdrawEntries(mark);
        return fail(BF_ERR_MEMORY);
    }
    return BF_OK;
}
