// LZW decoder of one chunk. Codes 0-255 are bytes, 256 ends the stream, 257 up are dictionary entries; codes are
// packed least significant bit first, 9 bits wide at first, one bit wider as soon as next code + 1 reaches the
// width's power of two. A dictionary entry is no copy of its string but the position and length of an earlier
// occurrence in the output, so the output is its own dictionary and a code costs one short copy.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "bigfile/internal.h"

namespace {

constexpr uint32_t kEndCode = 256;
constexpr uint32_t kFirstCode = 257;
constexpr uint32_t kLastCode = 65537;  // the table's last entry

struct Key {
    uint32_t position;
    uint32_t length;
};

// 16 bytes at once; both loads happen before the stores, so the first `length` bytes (length <= distance) are
// right even when the 16-byte windows overlap.
inline void Copy16(uint8_t* to, const uint8_t* from) {
    uint8_t window[16];
    std::memcpy(window, from, 16);
    std::memcpy(to, window, 16);
}

}  // namespace

struct LZW_Context {
    uint8_t* output;
    uint32_t outputSize;
    size_t capacity;
    const uint8_t* source;
    uint32_t sourceSize;
    uint32_t outputPosition;
    bool quiet;  // no messages: the caller reads the chunk again through the reader that prints them
    uint32_t tableEntries;
    Key table[1];  // really tableEntries
};

namespace bf {

uint64_t LzwMaxOutput(uint64_t packed) {
    // Every code is at least 9 bits; the i-th code's string is at most i bytes long; after the table is full
    // no further code can succeed.
    uint64_t codes = std::min<uint64_t>((packed + 4) * 8 / 9 + 2, kLastCode - kFirstCode + 2);
    return codes * (codes + 1) / 2;
}

namespace {

// A context whose table has room for `entries` codes, not yet aimed at a chunk.
LZW_Context* NewContext(uint32_t entries) {
    auto* context = static_cast<LZW_Context*>(MemAlloc(sizeof(LZW_Context) + sizeof(Key) * entries));
    if (context) context->tableEntries = entries;
    return context;
}

}  // namespace

void LzwAim(LZW_Context* context, uint8_t* output, uint32_t outputSize, size_t capacity, const uint8_t* source,
            uint32_t sourceSize, bool quiet) {
    context->output = output;
    context->outputSize = outputSize;
    context->capacity = std::max<size_t>(capacity, outputSize);
    context->source = source;
    context->sourceSize = sourceSize;
    context->outputPosition = 0;
    context->quiet = quiet;
}

LZW_Context* LzwCreate(uint8_t* output, uint32_t outputSize, size_t capacity, const uint8_t* source,
                       uint32_t sourceSize, bool quiet) {
    // The table never needs more entries than the stream can define.
    const uint64_t codes = (uint64_t(sourceSize) + 4) * 8 / 9 + 4;
    LZW_Context* context = NewContext(uint32_t(std::min<uint64_t>(kFirstCode + codes, kLastCode + 1)));
    if (context) LzwAim(context, output, outputSize, capacity, source, sourceSize, quiet);
    return context;
}

LZW_Context* LzwCreateReusable() {
    return NewContext(kLastCode + 1);
}

}  // namespace bf

LZW_Context* LZW_Create(uint8_t* output, uint32_t outputSize, const uint8_t* source, uint32_t sourceSize) {
    return bf::LzwCreate(output, outputSize, outputSize, source, sourceSize);
}

void LZW_Free(LZW_Context* context) {
    MemFree(context);
}

uint32_t LZW_OutputLength(const LZW_Context* context) {
    return context ? context->outputPosition : 0;
}

bool LZW_Decode(LZW_Context* c) {
    if (!c) return false;
    uint8_t* const out = c->output;
    const uint64_t outSize = c->outputSize;
    const uint64_t capacity = c->capacity;
    const uint8_t* const src = c->source;
    const uint32_t srcSize = c->sourceSize;
    Key* const table = c->table;
    const uint32_t tableEntries = c->tableEntries;

    uint32_t srcPos = 0, bitPos = 0;
    uint32_t width = 9, mask = 511, next = kFirstCode;
    uint32_t outPos = 0, prevStart = 0, prevLen = 0;
    bool ok = false;
    const bool say = !c->quiet;

    for (;;) {
        if (srcPos > srcSize) {
            if (say) std::printf("\n Selhala funkce LZW_Input\n");
            break;
        }
        uint32_t word;
        if (srcPos + 4 <= srcSize) {
            word = bf::Load32(src + srcPos);
        } else {
            // The last bytes of the stream: what lies beyond it reads as zero.
            word = 0;
            for (uint32_t i = 0; srcPos + i < srcSize; ++i) word |= uint32_t(src[srcPos + i]) << (8 * i);
        }
        const uint32_t code = (word >> bitPos) & mask;
        bitPos += width;
        srcPos += bitPos >> 3;
        bitPos &= 7;

        if (code == kEndCode) {
            ok = true;
            break;
        }
        uint32_t length;
        if (code < kEndCode) {
            if (outPos >= outSize) {
                if (say) {
                    std::printf("Selhala funkce LZW_ComposeKey ( KeyCount = %d Key = %d )\n", int(next), int(code));
                    std::printf("\n Selhala funkce LZW_AddKey\n");
                }
                break;
            }
            out[outPos] = uint8_t(code);
            length = 1;
        } else if (code < next) {
            const Key key = table[code];
            length = key.length;
            if (uint64_t(outPos) + length > outSize) {
                if (say) {
                    std::printf("Selhala funkce LZW_ComposeKey ( KeyCount = %d Key = %d )\n", int(next), int(code));
                    std::printf("\n Selhala funkce LZW_AddKey\n");
                }
                break;
            }
            if (length <= 16 && uint64_t(outPos) + 16 <= capacity)
                Copy16(out + outPos, out + key.position);
            else
                std::memcpy(out + outPos, out + key.position, length);  // key ends at or before outPos
        } else if (code == next) {
            // The code being defined by this very step: the previous string followed by its own first byte.
            if (prevLen == 0 || uint64_t(outPos) + prevLen + 1 > outSize || next > kLastCode || next >= tableEntries) {
                if (say) std::printf("Selhala funkce LZW_ComposeKey\n");
                break;
            }
            table[next] = {prevStart, prevLen + 1};
            if (++next + 1 == (1u << width)) mask = (1u << ++width) - 1;
            length = prevLen + 1;
            if (prevLen <= 16 && uint64_t(outPos) + 16 <= capacity)
                Copy16(out + outPos, out + prevStart);
            else
                std::memcpy(out + outPos, out + prevStart, prevLen);
            out[outPos + prevLen] = out[outPos];
            prevStart = outPos;
            prevLen = length;
            outPos += length;
            continue;
        } else {
            if (say) {
                std::printf("Selhala funkce LZW_ComposeKey ( KeyCount = %d Key = %d )\n", int(next), int(code));
                std::printf("\n Selhala funkce LZW_AddKey\n");
            }
            break;
        }
        // Define the next code as the previous string plus the first byte of this one (nothing after the
        // stream's first code).
        if (prevLen != 0) {
            if (next > kLastCode || next >= tableEntries) {
                if (say) std::printf("\n Selhala funkce LZW_AddKey\n");
                break;
            }
            table[next] = {prevStart, prevLen + 1};
            if (++next + 1 == (1u << width)) mask = (1u << ++width) - 1;
        }
        prevStart = outPos;
        prevLen = length;
        outPos += length;
    }

    // The 16-byte copies may have left scratch bytes past the last string: bytes not written stay zero.
    uint64_t scratchEnd = std::min<uint64_t>(uint64_t(outPos) + 16, capacity);
    if (scratchEnd > outPos) std::memset(out + outPos, 0, size_t(scratchEnd - outPos));
    c->outputPosition = outPos;
    return ok;
}
