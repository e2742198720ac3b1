// Writing CBF archives: the LZW encoder matching the reader's decoder, and an archive writer that stores,
// compresses or scrambles members and writes the directory sorted the way the reader keeps it (upper-case names
// in byte order), so that mounting appends every entry without moving any. Used by cbftool and by the tests.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace bf {

// Codes one chunk: at most `size` bytes from `data`, fewer when the decoder's code table would overflow.
// Appends the code stream (ending with the end code) to `stream`; answers the bytes consumed.
size_t LzwEncodeChunk(const uint8_t* data, size_t size, std::vector<uint8_t>* stream);

// Appends one chunk of a method-1 member: its header ("[..]", P, U) and `stream`, the code stream LzwEncodeChunk
// made of `used` bytes. Chunks coded apart are joined so into the same bytes LzwEncodeMember writes.
void AppendLzwChunk(const std::vector<uint8_t>& stream, size_t used, std::vector<uint8_t>* out);
constexpr size_t kLzwChunkHeaderBytes = 12;

// Appends the chunks of a method-1 member ("[..]", P, U, code stream) holding `size` bytes of `data`, each chunk
// starting where the one before ended. Gives up, answering false with only some of the chunks appended, as soon as
// the chunks appended take `limit` bytes or more.
bool LzwEncodeMember(const uint8_t* data, size_t size, uint32_t chunkSize, std::vector<uint8_t>* out,
                     size_t limit = SIZE_MAX);

enum class PackMethod { Store, Lzw, Scramble, Auto };

constexpr uint32_t kDefaultChunkSize = 128u << 10;
constexpr uint32_t kMaxChunkSize = 64u << 20;

// A member ready to be written: its directory fields and its stored bytes.
struct PreparedMember {
    std::string name;  // archive name, backslash-separated
    uint64_t size = 0;
    uint32_t method = 0;
    uint32_t attributes = 32;
    uint32_t flags = 0;
    std::vector<uint8_t> stored;
};

// Makes the stored form of a member for an archive of `version` (0 or 1). In version 1 stored members are
// always scrambled (they are written with method 0, which that version reads as scrambled).
PreparedMember PrepareMember(const std::string& name, const uint8_t* data, size_t size, PackMethod method,
                             uint32_t chunkSize, int version);

// Bytes the member's directory entry takes.
size_t DirectoryEntryBytes(const std::string& name, int version);

class ArchiveWriter {
  public:
    ~ArchiveWriter();
    // Starts the archive (host path). It is written beside its final name and takes that name only when
    // Finish succeeds, so a failed run never leaves a half-written archive or destroys an older one.
    bool Create(const std::string& hostPath, int version, std::string* error);
    bool Add(const PreparedMember& member, std::string* error);
    // Writes the directory and the header; the archive is complete afterwards.
    bool Finish(std::string* error);
    // Size the archive would have if finished now.
    uint64_t SizeSoFar() const { return dataEnd_ + directoryBytes_; }
    size_t Count() const { return entries_.size(); }

  private:
    struct Entry {
        std::string upper;
        uint64_t offset, size;
        uint32_t method, attributes, flags;
    };
    std::FILE* file_ = nullptr;
    std::string path_;     // final name
    std::string partial_;  // name while being written
    int version_ = 0;
    uint64_t dataEnd_ = 0;
    uint64_t directoryBytes_ = 0;
    std::vector<Entry> entries_;
};

}  // namespace bf
