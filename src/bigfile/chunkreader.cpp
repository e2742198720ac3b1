// Reading LZW members: the member's stored data is a run of chunks, each a 12-byte header ("[..]", packed
// length P, unpacked length U) and P bytes of code stream decoding to U bytes. Each open handle keeps the last
// chunk it decoded, so sequential reads decode every chunk once; a read past the cached chunk resumes the walk
// of chunk headers there instead of at the member's first chunk.
#include <algorithm>
#include <cstring>

#include "bigfile/internal.h"

namespace {

using bf::kChunkHeaderBytes;
constexpr uint8_t kChunkMagic[4] = {0x5B, 0x2E, 0x2E, 0x5D};

// Reads the chunk header at `where` (an absolute file offset); false when it cannot be read or is no chunk.
bool ReadChunkHeader(SysHandle file, uint64_t where, bf::ChunkHeader* header) {
    if (where > uint64_t(INT64_MAX) || FileSeek(file, int64_t(where), 0) != where) return false;
    uint8_t bytes[kChunkHeaderBytes];
    if (FileRead(file, bytes, kChunkHeaderBytes) != kChunkHeaderBytes) return false;
    if (std::memcmp(bytes, kChunkMagic, 4) != 0) return false;
    header->packed = bf::Load32(bytes + 4);
    header->unpacked = bf::Load32(bytes + 8);
    return true;
}

// A decoded chunk owned by the read in progress until it is handed to the cache.
struct Decoded {
    uint8_t* data = nullptr;
    void Reset() {
        if (data) MemBlockFree(data);
        data = nullptr;
    }
    ~Decoded() { Reset(); }
};

}  // namespace

namespace bf {

bool ReadMemberChunkHeader(const BF_OpenFile* f, uint64_t fileSize, uint64_t stored, uint64_t content,
                           ChunkHeader* header) {
    const uint64_t where = f->Offset + stored;
    if (where < f->Offset || !ReadChunkHeader(f->File, where, header)) return false;
    // A chunk must lie inside the file, decode to no more than the member has left, and no more than its code
    // stream can express.
    if (uint64_t(header->packed) > fileSize - std::min(fileSize, where + kChunkHeaderBytes)) return false;
    if (content > f->Size || header->unpacked > f->Size - content) return false;
    return header->unpacked <= LzwMaxOutput(header->packed);
}

bool ChunkStoredSize(SysHandle file, uint64_t offset, uint64_t size, uint64_t* stored) {
    uint64_t fileSize = FileGetSize(file);
    uint64_t content = 0, at = 0;
    while (content < size) {
        ChunkHeader header;
        if (offset + at < offset || !ReadChunkHeader(file, offset + at, &header)) return false;
        at += kChunkHeaderBytes + uint64_t(header.packed);
        if (offset + at > fileSize || header.unpacked > size - content) return false;
        content += header.unpacked;
    }
    *stored = at;
    return true;
}

}  // namespace bf

uint32_t BF_ChunkRead(BF_OpenFile* f, void* destination, uint32_t count) {
    if (!f || !destination || count == 0) return 0;
    uint8_t* to = static_cast<uint8_t*>(destination);
    uint64_t position = f->Position;
    BF_ChunkCache* cache = f->Cache;
    if (cache && cache->Data && position >= cache->Start && position + count <= cache->Start + cache->Size) {
        std::memcpy(to, cache->Data + (position - cache->Start), count);
        return count;
    }

    const uint64_t fileSize = FileGetSize(f->File);
    if (fileSize == FILE_INVALID_SIZE) return 0;
    uint64_t stored = 0, content = 0;
    if (cache && cache->Data && position >= cache->Start) {
        stored = cache->StoredOffset;
        content = cache->Start;
    }

    Decoded decoded;  // the chunk decoded during this read and not (yet) the cache's
    const uint8_t* lastData = nullptr;
    uint32_t lastSize = 0;
    uint64_t lastStart = 0, lastStored = 0;
    uint32_t wanted = count;
    while (wanted > 0) {
        bf::ChunkHeader header;
        if (!bf::ReadMemberChunkHeader(f, fileSize, stored, content, &header)) return 0;
        if (position >= content + header.unpacked) {
            content += header.unpacked;
            stored += kChunkHeaderBytes + uint64_t(header.packed);
            continue;
        }

        const uint8_t* data;
        if (cache && cache->Data && cache->Start == content && cache->Size == header.unpacked) {
            data = cache->Data;
        } else {
            decoded.Reset();
            uint8_t* packed = static_cast<uint8_t*>(MemBlockAlloc(header.packed));
            decoded.data = static_cast<uint8_t*>(MemBlockAlloc(header.unpacked));
            if (!packed || !decoded.data) {
                if (packed) MemBlockFree(packed);
                return 0;
            }
            bool ok = header.packed == 0 || FileRead(f->File, packed, header.packed) == header.packed;
            if (ok) {
                // The block holds 16 bytes beyond U: room for the decoder's 16-byte copies.
                LZW_Context* context =
                    bf::LzwCreate(decoded.data, header.unpacked, size_t(header.unpacked) + 16, packed, header.packed);
                ok = context && LZW_Decode(context);
                LZW_Free(context);
            }
            MemBlockFree(packed);
            if (!ok) return 0;
            data = decoded.data;
        }

        uint64_t inChunk = position - content;
        uint32_t take = uint32_t(std::min<uint64_t>(header.unpacked - inChunk, wanted));
        std::memcpy(to, data + inChunk, take);
        to += take;
        position += take;
        wanted -= take;
        lastData = data;
        lastSize = header.unpacked;
        lastStart = content;
        lastStored = stored;
        content += header.unpacked;
        stored += kChunkHeaderBytes + uint64_t(header.packed);
    }

    // The last chunk walked becomes the cache.
    if (!cache || lastData != cache->Data) {
        if (!cache) {
            cache = static_cast<BF_ChunkCache*>(MemBlockAlloc(sizeof(BF_ChunkCache)));
            if (!cache) return count;  // delivered; only the cache is missing
            f->Cache = cache;
        }
        if (cache->Data) MemBlockFree(cache->Data);
        cache->Data = decoded.data;
        decoded.data = nullptr;
        cache->Size = lastSize;
        cache->Start = lastStart;
        cache->StoredOffset = lastStored;
    }
    return count;
}
