// Withdrawing deletions requested for the next restart. Both backends keep the requests where the system keeps
// them, the multi-string PendingFileRenameOperations of the session manager's key: pairs of "\??\"-prefixed source
// and target, an empty target meaning "delete".
#include <string>
#include <utility>
#include <vector>

#include "platform/common.h"

namespace plat {
namespace {

// Brings a path to the form IsSelfOrAbove compares: "c:/Games/" becomes "C:\GAMES", and a drive
// root "C:\" becomes "C:". Only ASCII letters are folded.
std::string UpperPath(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == '/') c = '\\';
    }
    while (!text.empty() && text.back() == '\\') text.pop_back();
    return text;
}

// True when `folder` is `path` or a folder above it (both upper case, no trailing backslash).
bool IsSelfOrAbove(const std::string& folder, const std::string& path) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) return false;
    // A longer path must go on with a backslash right after the prefix, so "C:\GAME" is not taken
    // for a folder above "C:\GAMES". The index is in range, since the prefix matched and the
    // lengths differ.
    return path.size() == folder.size() || path[folder.size()] == '\\';
}

}  // namespace

std::string WithoutNtPrefix(std::string path) {
    if (!path.empty() && path[0] == '!') path.erase(0, 1);  // "replace an existing target"
    if (path.rfind("\\??\\", 0) == 0) path.erase(0, 4);
    return path;
}

const char kSessionManagerKey[] = "System\\CurrentControlSet\\Control\\Session Manager";
const char kPendingRenamesValue[] = "PendingFileRenameOperations";

std::vector<std::pair<std::string, std::string>> ReadPendingRenames(Handle key) {
    std::vector<std::pair<std::string, std::string>> pairs;
    uint32_t type = 0, size = 0;
    // With no buffer, this call only learns the type and the size to allocate.
    if (!RegQueryValue(key, kPendingRenamesValue, &type, nullptr, &size) || type != kRegMultiString) return pairs;
    std::string data(size, '\0');
    if (!RegQueryValue(key, kPendingRenamesValue, &type, data.data(), &size)) return pairs;
    // The second call stores the value's full size, which may differ from the first if the value
    // changed in between; the smaller one bounds what was really copied.
    data.resize(size < data.size() ? size : data.size());
    std::vector<std::string> strings;
    size_t at = 0;
    while (at < data.size()) {
        const size_t end = data.find('\0', at);
        // Empty strings are kept, because an empty target carries meaning: "a", NUL, NUL, "b",
        // NUL, "c", NUL, NUL splits into "a", "", "b", "c", "".
        strings.push_back(data.substr(at, end == std::string::npos ? std::string::npos : end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    // Only even positions are tested for the end, so an empty target does not stop the walk.
    for (size_t i = 0; i < strings.size() && !strings[i].empty(); i += 2)
        pairs.emplace_back(strings[i], i + 1 < strings.size() ? strings[i + 1] : std::string());
    return pairs;
}

std::vector<std::string> PendingDeletes() {
    std::vector<std::string> paths;
    const Handle key = RegOpenKey(kSessionManagerKey, false);
    if (key == kNoHandle) return paths;
    for (const auto& [source, target] : ReadPendingRenames(key))
        if (target.empty()) paths.push_back(WithoutNtPrefix(source));
    RegCloseKey(key);
    return paths;
}

bool WithdrawDeleteAtRestart(const char* winPath) {
    const std::string path = UpperPath(FullPath(winPath));
    if (path.empty()) return false;
    const Handle key = RegOpenKey(kSessionManagerKey, false);
    if (key == kNoHandle) return false;
    bool withdrawn = false;
    std::string data;
    for (const auto& [source, target] : ReadPendingRenames(key)) {
        if (target.empty() && IsSelfOrAbove(UpperPath(WithoutNtPrefix(source)), path)) {
            withdrawn = true;
            continue;
        }
        // Kept pairs go back exactly as read, prefix and "!" included; adding '\0' as a char
        // appends a real NUL, which a "\0" literal would not.
        data += source + '\0' + target + '\0';
    }
    if (withdrawn) {
        if (data.empty()) {
            RegDeleteValue(key, kPendingRenamesValue);
        } else {
            // The extra NUL is the empty source that ends the list.
            data += '\0';
            RegSetValue(key, kPendingRenamesValue, kRegMultiString, data.data(), static_cast<uint32_t>(data.size()));
        }
    }
    RegCloseKey(key);
    return withdrawn;
}

}  // namespace plat
