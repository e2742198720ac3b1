// Writing and reading the crash journal's records (layout in crashjournal.h).
#include "platform/posix/crashjournal.h"

#include <string.h>

namespace plat::posix {
namespace {

// Packs one registry value into a caller's buffer and turns a journal's bytes back into records.
// The encoder allocates nothing and leaves the writing to its caller; the decoder walks the
// records from the front until one fails its checks. Both sides spell out the same offsets (4, 8,
// 12 and 16), so a change to one must be made in the other.
void PutWord(char* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t GetWord(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    // Through unsigned char first: where char is signed, a byte of 0xFF would widen to 0xFFFFFFFF
    // and swamp the other bytes.
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

}  // namespace

size_t EncodeJournalRecord(char* out, size_t capacity, const char* keyPath, const char* valueName, uint32_t type,
                           const void* data, uint32_t size) {
    const size_t keyLength = strlen(keyPath);
    const size_t nameLength = strlen(valueName);
    if (capacity < kJournalHeader || keyLength > capacity || nameLength > capacity || size > capacity) return 0;
    const size_t total = kJournalHeader + keyLength + nameLength + size;
    if (total > capacity) return 0;
    memcpy(out, "SCJ1", 4);
    PutWord(out + 4, type);
    PutWord(out + 8, static_cast<uint32_t>(keyLength));
    PutWord(out + 12, static_cast<uint32_t>(nameLength));
    PutWord(out + 16, size);
    memcpy(out + kJournalHeader, keyPath, keyLength);
    memcpy(out + kJournalHeader + keyLength, valueName, nameLength);
    // With no data the pointer may be null, which memcpy does not allow even for zero bytes.
    if (size) memcpy(out + kJournalHeader + keyLength + nameLength, data, size);
    return total;
}

std::vector<JournalRecord> DecodeJournal(const std::string& bytes) {
    std::vector<JournalRecord> records;
    size_t at = 0;
    // The offset never passes the end, as total is checked against what is left, so the unsigned
    // subtraction cannot wrap.
    while (bytes.size() - at >= kJournalHeader && bytes.compare(at, 4, "SCJ1") == 0) {
        const uint64_t keyLength = GetWord(bytes, at + 8);
        const uint64_t nameLength = GetWord(bytes, at + 12);
        const uint64_t dataLength = GetWord(bytes, at + 16);
        // Summed in 64 bits: damaged 32-bit lengths could otherwise wrap to a small total that
        // passes the check below.
        const uint64_t total = kJournalHeader + keyLength + nameLength + dataLength;
        if (total > kJournalMaxRecord || total > bytes.size() - at) break;
        JournalRecord record;
        record.type = GetWord(bytes, at + 4);
        size_t field = at + kJournalHeader;
        record.keyPath = bytes.substr(field, keyLength);
        field += keyLength;
        record.valueName = bytes.substr(field, nameLength);
        field += nameLength;
        record.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(field),
                           bytes.begin() + static_cast<std::ptrdiff_t>(field + dataLength));
        records.push_back(std::move(record));
        at += total;
    }
    return records;
}

}  // namespace plat::posix
