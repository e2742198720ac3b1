// The crash journal: registry values appended by the crash filter with plain write() calls and folded into the
// hive at its next load. Each record: "SCJ1", then four little-endian 32-bit fields (type, key length, name
// length, data length), then the key path, the value name and the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace plat::posix {

constexpr size_t kJournalMaxRecord = 8192;
constexpr size_t kJournalHeader = 20;

// Async-signal-safe: fills `out` with one record; 0 when it does not fit.
size_t EncodeJournalRecord(char* out, size_t capacity, const char* keyPath, const char* valueName, uint32_t type,
                           const void* data, uint32_t size);

struct JournalRecord {
    std::string keyPath;
    std::string valueName;
    uint32_t type;
    std::vector<uint8_t> data;
};
// Reads the records of a journal; a torn or damaged tail ends the reading.
std::vector<JournalRecord> DecodeJournal(const std::string& bytes);

}  // namespace plat::posix
