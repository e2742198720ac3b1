// BigFile: the program's read-only file layer. One name space over the members of every mounted CBF archive and
// the plain files of the current directory and the program's folder; members stored LZW-compressed or scrambled
// are decoded while they are read. Module state: one BigFile per process, BF_Init ... BF_Exit. Not thread-safe.
#pragma once

#include <cstdint>

#include "system/system.h"

// A BigFile handle: nonzero. For a plain file it is the OS file handle, for an archive member either a pseudo
// handle or (opened with BF_SEQUENTIAL) a private OS handle on the archive file.
typedef uint32_t BF_Handle;

// Access bits of an open. Callers pass BF_GENERIC_READ or 0, optionally with BF_SEQUENTIAL; BF_GENERIC_WRITE
// keeps archive members out of the search.
constexpr uint32_t BF_GENERIC_READ = 0x80000000u;
constexpr uint32_t BF_GENERIC_WRITE = 0x40000000u;
constexpr uint32_t BF_SEQUENTIAL = 2;

// Answers of BF_FileNotFoundBox.
constexpr uint32_t BF_RETRY = 0x20000000u;
constexpr uint32_t BF_CANCEL = 0x20000001u;

// All ones: the failure answer of BF_Seek, BF_GetSize and BF_GetFileSize.
constexpr uint64_t BF_INVALID_SIZE = ~uint64_t(0);

// Answers of BF_AddArchive.
enum : int32_t {
    BF_OK = 0,
    BF_ERR_OPEN = -1,            // the archive file cannot be opened
    BF_ERR_MEMORY = 0x10000001,  // memory for the directory or the handle table cannot be obtained
    BF_ERR_ENTRY = 0x10000003,   // an entry cannot be added (empty name, entry arena full)
    BF_ERR_IO = 0x10000006,      // the directory cannot be reached or read whole
    BF_ERR_FORMAT = 0x10000007,  // bad header (magic, size, version) or a directory whose entries are malformed
};

// Storage methods of archive members.
enum : uint32_t {
    BF_METHOD_STORED = 0,
    BF_METHOD_LZW = 1,
    BF_METHOD_SCRAMBLED = 2,
};

// Start-up record of BF_Init, written with designated initializers; what a record leaves out is zero.
struct BF_InitParams {
    const char* ArchiveMask = nullptr;  // "*.cbf"; not consulted
    const char* Folder1 = nullptr;      // primary folder (the program's), or null
    const char* Folder2 = nullptr;      // secondary folder, consulted by listings only, or null
    int32_t SearchCurrentDir = 0;       // nonzero: plain files are also looked up under the name itself
    int32_t FoldersFirst = 0;           // nonzero: plain files are tried before archive members
    int32_t AllowDuplicates = 0;        // nonzero: listings keep repeated names
    uint32_t RequiredVersion = 0;       // 0: any archive version; otherwise the 4-byte version tag archives must carry
};

// One archive member in the directory. Name is upper case, backslash-separated, at most 259 characters.
struct BF_Entry {
    SysHandle File;  // the archive's shared handle
    uint64_t Offset;
    uint32_t Attributes;
    uint8_t Reserved1[8];
    uint64_t Size;
    uint32_t Reserved2;
    uint32_t Method;
    uint32_t Flags;
    char Name[1];  // really name length + 1 bytes
};

// Decoded bytes of one chunk of an LZW member, kept per open handle so that sequential reads decode each chunk
// once. StoredOffset locates the chunk within the member's stored data so that a later walk can resume there
// instead of at the member's first chunk.
struct BF_ChunkCache {
    uint8_t* Data;
    uint32_t Size;
    uint64_t Start;
    uint64_t StoredOffset;
};

// One open handle.
struct BF_OpenFile {
    SysHandle File;
    uint64_t Offset;
    uint32_t Attributes;
    uint8_t Reserved1[8];
    uint64_t Size;
    uint32_t Reserved2;
    uint32_t Method;
    uint32_t Flags;
    uint64_t Position;
    BF_ChunkCache* Cache;
};

int BF_Init(const BF_InitParams* params);  // 1 started, 0 failed
void BF_Exit();

// Mounts an archive; `flags` are OR-ed into every entry's Flags. BF_OK or a BF_ERR_ code. A failed mount leaves
// the name space as it was.
int32_t BF_AddArchive(const char* path, uint32_t flags);

// Opens a member or plain file; 0 when not found (after the "File not found!" prompt when `prompt` is 1 and the
// user cancels) or on failure.
BF_Handle BF_OpenEx(const char* name, uint32_t access, int prompt);
BF_Handle BF_Open(const char* name, uint32_t access);  // prompts
uint32_t BF_Read(BF_Handle handle, void* buffer, uint32_t count);
uint64_t BF_Seek(BF_Handle handle, uint64_t offset, int origin);  // origin 0 start, 1 current, 2 back from end
uint64_t BF_GetSize(BF_Handle handle);
void BF_Close(BF_Handle handle);
int BF_Exists(const char* name);            // 1 or 0; never prompts
uint64_t BF_GetFileSize(const char* name);  // prompts; BF_INVALID_SIZE when it cannot be opened

// Directory facts of a mounted member, for tools that list archives. StoredSize is what the member occupies in
// its archive (for LZW members the chunk headers are walked). 1 when `name` is a member, 0 otherwise.
struct BF_MemberInfo {
    uint64_t Size;
    uint64_t StoredSize;
    uint64_t Offset;
    uint32_t Method;
    uint32_t Attributes;
    uint32_t Flags;
};
int BF_GetMemberInfo(const char* name, BF_MemberInfo* info);
// Name of the index-th member of the directory (name order), or null past the last: lets tools walk every member,
// also those whose names are too long for a listing record.
const char* BF_MemberName(uint32_t index);

// System message box "File not found!" with Retry and Cancel; BF_RETRY or BF_CANCEL.
uint32_t BF_FileNotFoundBox(const char* text);

// ---------------------------------------------------------------------------------------------------------------
// Listings over the archives and folders. The whole listing is collected by BF_FindFirst; names are relative
// paths in upper case, valid until the listing ends (BF_FindNext answers null, or BF_FindClose).

struct BF_FindList {
    uint32_t Used;       // bytes of records written
    uint32_t ReadPos;    // offset of the next record to hand out
    char* Buffer;        // base of the listing's reserved region, null when there is none
    uint32_t Committed;  // bytes of the region committed so far
};

const char* BF_FindFirst(const char* pattern, int recurse, BF_FindList* list);
const char* BF_FindNext(BF_FindList* list);
// Releases a listing abandoned before its end; harmless on an ended or empty listing.
void BF_FindClose(BF_FindList* list);

// ---------------------------------------------------------------------------------------------------------------
// LZW decoder of one chunk. The output buffer must be zero-filled beforehand where bytes may stay unwritten.
// Failures print the decoder's messages on standard output.

struct LZW_Context;

LZW_Context* LZW_Create(uint8_t* output, uint32_t outputSize, const uint8_t* source, uint32_t sourceSize);
bool LZW_Decode(LZW_Context* context);  // true when the stream decoded up to its end code
void LZW_Free(LZW_Context* context);
// Bytes written by the last LZW_Decode (the output position it reached).
uint32_t LZW_OutputLength(const LZW_Context* context);

// Chunk reader of LZW members: delivers `count` bytes (already limited to what remains of the member) from the
// record's Position, through and into its one-chunk cache. count, or 0 on failure.
uint32_t BF_ChunkRead(BF_OpenFile* file, void* destination, uint32_t count);
