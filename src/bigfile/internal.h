// Private state and helpers shared by the parts of BigFile (file layer, archive reader, chunk reader, listings).
#pragma once

#include <cstddef>
#include <cstdint>

#include "bigfile/bigfile.h"

namespace bf {

constexpr size_t kArenaBytes = 64u << 20;  // entry arena: reserved once, committed in steps
constexpr size_t kArenaStep = 32u << 10;
constexpr uint32_t kFirstPseudoHandle = 0x02708010u;
constexpr uint32_t kFirstHandlePairs = 512;
constexpr size_t kPathBuffer = 260;

struct HandlePair {
    BF_Handle handle;     // 0: free
    BF_OpenFile* record;  // null: the OS handle of a mounted archive
};

struct State {
    bool initialised = false;
    // Folders as given (the host may be case-sensitive, so the caller's case is kept), each ending in one
    // backslash; empty when absent.
    char folder1[kPathBuffer];
    char folder2[kPathBuffer];
    size_t folder1Length = 0;
    size_t folder2Length = 0;
    int32_t searchCurrentDir = 0;
    int32_t foldersFirst = 0;
    int32_t allowDuplicates = 0;
    uint32_t requiredVersion = 0;

    // Name index: pointers into the arena, sorted by name (StrCompare order).
    BF_Entry** directory = nullptr;
    size_t count = 0;
    size_t capacity = 0;  // pointers the storage holds
    uint8_t* arena = nullptr;
    size_t arenaCommitted = 0;
    size_t arenaUsed = 0;

    HandlePair* handles = nullptr;
    uint32_t handlesUsed = 0;  // one past the last pair in use
    uint32_t handleCapacity = 0;
    uint32_t nextPseudoHandle = kFirstPseudoHandle;

    KeyedList* archives = nullptr;  // id: archive OS handle; data: owned copy of its path; newest first
};

extern State g;

// Directory. AddEntry upper-cases `name` in place; answers the new entry (fields other than the name zero), or
// null with *failure BF_OK when the name is already there, BF_ERR_ENTRY (empty name, arena full) or
// BF_ERR_MEMORY (no storage for the index).
BF_Entry* AddEntry(char* name, int32_t* failure);
BF_Entry* FindEntry(const char* upperName);
// Index of the first entry not sorting before `upperName`.
size_t LowerBound(const char* upperName);
// Withdraws every entry placed at or after arena offset `mark` (a mount that failed half way).
void WithdrawEntries(size_t mark);

// Handle table.
bool HandleAdd(BF_Handle handle, BF_OpenFile* record);
void HandleRemove(BF_Handle handle);
BF_OpenFile* HandleRecord(BF_Handle handle);  // null unless an open member or plain file

// LZW decoder with `capacity` >= outputSize writable bytes: the decoder may write scratch bytes up to there.
// A quiet one prints nothing when the stream fails.
LZW_Context* LzwCreate(uint8_t* output, uint32_t outputSize, size_t capacity, const uint8_t* source,
                       uint32_t sourceSize, bool quiet = false);
// A context with room for every code, for decoding chunk after chunk without a new table each time (the table
// of the longest streams takes half a megabyte); LzwAim points it at the next chunk. Freed with LZW_Free.
LZW_Context* LzwCreateReusable();
void LzwAim(LZW_Context* context, uint8_t* output, uint32_t outputSize, size_t capacity, const uint8_t* source,
            uint32_t sourceSize, bool quiet);
// The most bytes a chunk of `packed` code-stream bytes can decode to.
uint64_t LzwMaxOutput(uint64_t packed);

// The header of one chunk of an LZW member: P bytes of code stream follow it, decoding to U bytes.
constexpr uint32_t kChunkHeaderBytes = 12;
struct ChunkHeader {
    uint32_t packed;    // P
    uint32_t unpacked;  // U
};
// Reads the header of the chunk `stored` bytes into member `f`'s data, whose first byte is the member's byte
// `content`; false when it cannot be read, is no chunk, or cannot be one of this member in a file of `fileSize`
// bytes. The file is left just behind the header.
bool ReadMemberChunkHeader(const BF_OpenFile* f, uint64_t fileSize, uint64_t stored, uint64_t content,
                           ChunkHeader* header);

// Walks the chunk headers of an LZW member to learn its stored length; false when a header is unreadable.
bool ChunkStoredSize(SysHandle file, uint64_t offset, uint64_t size, uint64_t* stored);

inline uint32_t Load32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t Load64(const uint8_t* p) {
    return uint64_t(Load32(p)) | uint64_t(Load32(p + 4)) << 32;
}
inline void Store64(uint8_t* p, uint64_t value) {
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(value >> (8 * i));
}

}  // namespace bf
