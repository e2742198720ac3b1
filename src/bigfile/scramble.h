// The two scramblers of CBF archives, shared by the reader and the archive builder so that both use the same
// table and constant: the directory scrambler of version-1 entries and the byte scrambler of method-2 members.
#pragma once

#include <cstddef>
#include <cstdint>

namespace bf {

// Directory scramble table T, indexed by a 4-bit state.
inline constexpr uint8_t kScrambleTable[16] = {0x5A, 0xC3, 0x17, 0x9E, 0x64, 0xB1, 0x2D, 0xF8,
                                               0x83, 0x4F, 0xE6, 0x39, 0xA2, 0x7C, 0x0B, 0xD5};
// Data constant K of the member scrambler.
inline constexpr uint8_t kDataConstant = 0xA7;

// Version-1 directory entry of `length` bytes: the state starts at the length's low four bits and then follows
// the low four bits of each stored byte.
inline void DescrambleEntry(uint8_t* bytes, size_t length) {
    unsigned state = length & 15;
    for (size_t i = 0; i < length; ++i) {
        uint8_t stored = bytes[i];
        bytes[i] = stored ^ kScrambleTable[state];
        state = stored & 15;
    }
}
inline void ScrambleEntry(uint8_t* bytes, size_t length) {
    unsigned state = length & 15;
    for (size_t i = 0; i < length; ++i) {
        uint8_t stored = bytes[i] ^ kScrambleTable[state];
        bytes[i] = stored;
        state = stored & 15;
    }
}

// Method-2 members: the key is the low byte of the member's content size; every byte is transformed alike, so
// a read may start anywhere.
inline void DescrambleData(uint8_t* bytes, size_t count, uint64_t contentSize) {
    const uint8_t key = uint8_t(contentSize);
    const uint8_t bias = uint8_t(kDataConstant - key);
    for (size_t i = 0; i < count; ++i) bytes[i] = uint8_t(bytes[i] - bias) ^ key;
}
inline void ScrambleData(uint8_t* bytes, size_t count, uint64_t contentSize) {
    const uint8_t key = uint8_t(contentSize);
    const uint8_t bias = uint8_t(kDataConstant - key);
    for (size_t i = 0; i < count; ++i) bytes[i] = uint8_t((bytes[i] ^ key) + bias);
}

}  // namespace bf
