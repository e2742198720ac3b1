// Reading and writing the manifest's sha256sum lines. The text comes from the media: every line is checked and a
// fault is named, never trusted.
#include "engine/manifest.h"

#include "bigfile/bigfile.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr size_t kHexDigits = 2 * plat::kSha256Bytes;

// Gives 0 to 15 for a hex digit of either case and -1 for anything else, so ParseLine also takes
// upper-case digests although DigestHex writes lower case.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The path of a line as the copy list names it; empty when it is no path below the game folder.
std::string Destination(const std::string& path) {
    // The length 3 keeps the NUL in the set; without it the string would end before the NUL. A
    // backslash is refused because the split below looks only for '/', so "a\..\b" would otherwise
    // pass as one part.
    if (path.empty() || path.front() == '/' || path.find_first_of(std::string("\\:\0", 3)) != std::string::npos)
        return "";
    std::string destination;
    size_t start = 0;
    for (;;) {
        // Without a further '/', find gives npos and min turns it into the end of the text.
        // "data/a.txt" yields the parts "data" and "a.txt" and becomes "data\a.txt"; a trailing
        // '/' leaves an empty last part, which is refused.
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..") return "";
        // Unsigned, so that bytes from 0x80 up are not negative and taken for control characters.
        for (unsigned char c : part)
            if (c < 0x20) return "";
        destination += part;
        if (end == path.size()) return destination;
        destination += '\\';
        start = end + 1;
    }
}

// Reads one line (without its line end) into `entry`; the fault otherwise.
std::string ParseLine(const std::string& line, ManifestEntry* entry) {
    // At least 67 characters: 64 digits, two separators and one of path. Every index below relies
    // on this.
    if (line.size() < kHexDigits + 3) return "not a SHA-256 line (64 hex digits, two spaces, a path)";
    for (size_t i = 0; i < plat::kSha256Bytes; ++i) {
        const int high = HexValue(line[2 * i]), low = HexValue(line[2 * i + 1]);
        if (high < 0 || low < 0) return "not a SHA-256 line (64 hex digits, two spaces, a path)";
        // The first digit is the high half: "af" gives 10 << 4 | 15 = 175.
        entry->digest[i] = uint8_t(high << 4 | low);
    }
    // sha256sum writes a space and then a space (text) or '*' (binary) before the path.
    if (line[kHexDigits] != ' ' || (line[kHexDigits + 1] != ' ' && line[kHexDigits + 1] != '*'))
        return "not a SHA-256 line (64 hex digits, two spaces, a path)";
    const std::string path = line.substr(kHexDigits + 2);
    entry->destination = Destination(path);
    if (entry->destination.empty()) return "'" + path + "' is no path below the game folder";
    return "";
}

// Compares bytes, so case counts. The sort in Parse and the search in Find must share this order.
bool ByDestination(const ManifestEntry& a, const ManifestEntry& b) {
    return a.destination < b.destination;
}

}  // namespace

bool Manifest::Parse(const char* text, size_t length, std::string* error) {
    entries_.clear();
    // Filled aside and moved into entries_ only at the end, so a faulty text leaves the manifest
    // empty.
    std::vector<ManifestEntry> entries;
    size_t number = 0;
    for (size_t at = 0; at < length;) {
        const char* end = static_cast<const char*>(memchr(text + at, '\n', length - at));
        // A last line without '\n' runs to the end of the text, and a final '\n' adds no empty
        // line. An empty line elsewhere is a fault.
        const size_t lineEnd = end ? size_t(end - text) : length;
        std::string line(text + at, lineEnd - at);
        at = lineEnd + 1;
        ++number;
        // A manifest saved by a Windows editor keeps its lines.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ManifestEntry entry;
        const std::string fault = ParseLine(line, &entry);
        if (!fault.empty()) {
            *error = std::string(INST_MANIFEST_NAME) + ", line " + std::to_string(number) + ": " + fault;
            return false;
        }
        entry.claimed = false;
        entries.push_back(std::move(entry));
    }
    // Sorting makes equal destinations neighbours, so one pass finds duplicates, and Find can
    // search by halves.
    std::stable_sort(entries.begin(), entries.end(), ByDestination);
    for (size_t i = 1; i < entries.size(); ++i)
        if (entries[i].destination == entries[i - 1].destination) {
            *error = std::string(INST_MANIFEST_NAME) + ": '" + entries[i].destination + "' has more than one line";
            return false;
        }
    entries_ = std::move(entries);
    return true;
}

// The pointer leads into entries_ and holds until the next Parse. The caller may change the entry,
// but a new destination would break the sort order.
ManifestEntry* Manifest::Find(const char* destination) {
    ManifestEntry key;
    key.destination = destination;
    const auto at = std::lower_bound(entries_.begin(), entries_.end(), key, ByDestination);
    return at != entries_.end() && at->destination == key.destination ? &*at : nullptr;
}

// First in destination order, not in the order of the text.
const ManifestEntry* Manifest::FirstUnclaimed() const {
    for (const ManifestEntry& entry : entries_)
        if (!entry.claimed) return &entry;
    return nullptr;
}

std::string DigestHex(const uint8_t digest[plat::kSha256Bytes]) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < plat::kSha256Bytes; ++i) {
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 15];
    }
    return text;
}

std::string ManifestLine(const uint8_t digest[plat::kSha256Bytes], const std::string& path) {
    return DigestHex(digest) + "  " + path + "\n";
}

bool Manifest::Load(bool* present, std::string* error) {
    *present = BF_Exists(INST_MANIFEST_NAME);
    // Media without a manifest are no error.
    if (!*present) return true;
    const BF_Handle handle = BF_OpenEx(INST_MANIFEST_NAME, 0, 0);
    const uint64_t size = handle ? BF_GetSize(handle) : BF_INVALID_SIZE;
    // A line per file of at most 255 characters: far below this for any media.
    constexpr uint64_t kLargestManifest = 64u << 20;
    std::string text;
    // Checked before the resize, so a bad size cannot demand a huge buffer; the limit also keeps
    // the cast to uint32_t below exact.
    bool read = handle && size <= kLargestManifest;
    if (read) {
        text.resize(size_t(size));
        // An empty manifest needs no read and parses to no entries.
        read = size == 0 || BF_Read(handle, text.data(), uint32_t(size)) == size;
    }
    if (handle) BF_Close(handle);
    if (!read) {
        *error = std::string(INST_MANIFEST_NAME) + " cannot be read from setup.cbf";
        return false;
    }
    return Parse(text.data(), text.size(), error);
}
