// The registry hive in memory and its text form: the format Wine keeps its hives in, so that Wine, its reg tool
// and the setup share one HKEY_LOCAL_MACHINE. Names and string data are held as Wine holds them (UTF-16), so a
// hive written by Wine comes back unchanged apart from what the setup itself changed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace plat::posix {

struct RegValue {
    std::u16string name;
    uint32_t type = 0;
    std::vector<uint8_t> data;  // string types as UTF-16LE with their terminator, as the system stores them
};

struct RegKey {
    std::u16string name;
    uint64_t modified = 0;                                      // Windows file time (100 ns since 1601)
    std::vector<std::string> optionLines;                       // "#class=..." and "#link" lines, kept as read
    std::map<std::u16string, std::unique_ptr<RegKey>> subkeys;  // by folded name
    std::map<std::u16string, RegValue> values;                  // by folded name

    bool IsLink() const;
};

// Names compare without case: the form they are filed under (lower case).
std::u16string FoldName(const std::u16string& name);

struct HiveText {
    RegKey root;
    std::string arch = "win64";
    bool damaged = false;  // lines that could not be read, a wrong header or a cut-off end
    size_t skippedLines = 0;
};

// Reads hive text, leniently: what cannot be read is skipped and marks the result damaged; never fails.
void ParseHiveText(const char* data, size_t size, HiveText* hive);
// Writes the hive deterministically (keys and values in name order).
std::string WriteHiveText(const RegKey& root, const std::string& arch);

// Windows file time of a Unix time in seconds, and back.
uint64_t FileTimeFromUnix(int64_t seconds);
int64_t UnixFromFileTime(uint64_t fileTime);

}  // namespace plat::posix
