// The media's manifest "checksums.sha256": one line per payload file in the format of sha256sum (64 hex digits,
// two spaces, the path as installed below the game folder with '/' between folders). The tools write it into
// setup.cbf; the copy page reads it before copying and the copy worker checks each file against its line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sha256.h"

// Member name of the manifest in setup.cbf, and its name in the game folder.
constexpr char INST_MANIFEST_NAME[] = "checksums.sha256";

struct ManifestEntry {
    std::string destination;  // the path with backslashes, as the copy list names the file
    uint8_t digest[plat::kSha256Bytes];
    bool claimed = false;  // a payload file of the media has this line
};

class Manifest {
  public:
    // Reads the whole text; false with *error naming the first faulty line (a line that is not a SHA-256 line, a
    // path that leaves the game folder, a path given twice). Nothing is kept from a text that fails.
    bool Parse(const char* text, size_t length, std::string* error);

    // Reads the manifest from the file layer (setup.cbf) when it is there: false with *error when it cannot be read
    // or is faulty; true otherwise, with *present telling whether there was one.
    bool Load(bool* present, std::string* error);

    // The line of a copy-list destination (backslash-separated, as installed), or null.
    ManifestEntry* Find(const char* destination);
    // The first line no payload file claimed, or null.
    const ManifestEntry* FirstUnclaimed() const;
    size_t Count() const { return entries_.size(); }

  private:
    std::vector<ManifestEntry> entries_;  // sorted by destination
};

// One line of the manifest for a file's digest and its path below the game folder ('/' between folders), with its
// line end.
std::string ManifestLine(const uint8_t digest[plat::kSha256Bytes], const std::string& path);
// The 64 lower-case hex digits of a digest.
std::string DigestHex(const uint8_t digest[plat::kSha256Bytes]);
