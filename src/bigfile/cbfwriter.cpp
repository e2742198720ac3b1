// The archive writer and the LZW encoder. The encoder mirrors the decoder's bookkeeping: the decoder defines
// each entry one code later than the encoder, so the encoder tracks the decoder's next code to know the width
// of every code it writes, and ends a chunk before the decoder's table (last code 65,537) would overflow.
#include "bigfile/cbfwriter.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "bigfile/internal.h"
#include "bigfile/scramble.h"
#include "system/system.h"

namespace bf {

namespace {

constexpr uint32_t kEndCode = 256;
constexpr uint32_t kFirstCode = 257;
// The decoder defines one entry per code after the first, up to code 65,537.
constexpr uint32_t kMaxCodesPerChunk = 65537 - kFirstCode + 2;
// The longest code stream of a chunk: every code (and the end code) at most 17 bits, and room for the 8-byte
// stores of the bit writer past its last byte.
constexpr size_t kMaxStreamBytes = (size_t(kMaxCodesPerChunk) + 1) * 17 / 8 + 16;
// At most kMaxCodesPerChunk entries, and no more than the chunk has bytes: a table of at least twice as many slots
// keeps the probes short; a small chunk uses only the first slots. A slot holds the key and what the key's code
// becomes as the next key's prefix, so that a look-up that finds its key touches one cache line (the whole table
// takes 1 MB).
constexpr unsigned kMinHashBits = 8;
constexpr unsigned kMaxHashBits = 17;
static_assert((1u << kMaxHashBits) >= 2 * kMaxCodesPerChunk);
// The table is not cleared between chunks: every key carries the number of its chunk's round (1 to 63, in the bits
// above the code and the byte), and a slot of another round counts as empty. No key of a round is ever removed
// during it, so a key lies before the first slot of another round on its probe path, which ends a look-up and takes
// the new key. After round 63 the table is cleared and the rounds begin again.
constexpr unsigned kRoundShift = 25;
constexpr uint32_t kRoundMask = 63u << kRoundShift;
static_assert((uint64_t(65537) << 8 | 255) < (1u << kRoundShift));

// The coder's state of one thread, kept from chunk to chunk: the dictionary of (prefix code, byte) -> code, open
// addressing, and the buffer the code stream is built in.
struct Coder {
    // Low 32 bits: the key (round << 25 | prefix << 8 | byte), 0 when never used; high 32 bits: the key's code as the
    // next prefix (round << 25 | code << 8).
    std::vector<uint64_t> slots = std::vector<uint64_t>(size_t(1) << kMaxHashBits);
    std::vector<uint8_t> stream = std::vector<uint8_t>(kMaxStreamBytes);
    uint32_t round = 0;

    // Starts a chunk of `size` bytes: answers the number of slot bits it uses, and its round's bits.
    unsigned Start(size_t size, uint32_t* roundBits) {
        const size_t entries = std::min<size_t>(std::max<size_t>(size, 1), kMaxCodesPerChunk);
        if (++round > kRoundMask >> kRoundShift) {
            std::fill(slots.begin(), slots.end(), 0);
            round = 1;
        }
        *roundBits = round << kRoundShift;
        return std::clamp<unsigned>(unsigned(std::bit_width(2 * entries - 1)), kMinHashBits, kMaxHashBits);
    }
};

// Codes packed least significant bit first: each code is or-ed into a word of pending bits, the word is stored
// whole and the pointer advances by the bytes completed; the buffer has 8 bytes of room past the last code.
struct BitWriter {
    uint8_t* at;
    uint64_t bits = 0;
    unsigned count = 0;
    void Put(uint32_t code, unsigned width) {
        bits |= uint64_t(code) << count;
        count += width;
        Store64(at, bits);
        at += count >> 3;
        bits >>= count & ~7u;
        count &= 7;
    }
    // The last, partial byte (already stored by Put) becomes part of the stream.
    void Flush() { at += count != 0; }
};

void Put32(std::vector<uint8_t>* out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) (*out)[at + i] = uint8_t(value >> (8 * i));
}
void Append32(std::vector<uint8_t>* out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out->push_back(uint8_t(value >> (8 * i)));
}
void Append64(std::vector<uint8_t>* out, uint64_t value) {
    for (int i = 0; i < 8; ++i) out->push_back(uint8_t(value >> (8 * i)));
}

// Codes `size` (at least 1) bytes of `data` with a cleared table of 2^`hashBits` slots, the end code included;
// answers the bytes consumed. `kHashBits`, when not 0, is `hashBits` known at compile time: the full table of the
// large chunks, where a constant shift spares an instruction per byte.
template <unsigned kHashBits>
size_t CodeChunk(const uint8_t* data, size_t size, uint64_t* slots, unsigned hashBits, uint32_t roundBits,
                 BitWriter* out) {
    if constexpr (kHashBits != 0) hashBits = kHashBits;
    const unsigned hashShift = 32 - hashBits;
    const size_t hashMask = (size_t(1) << hashBits) - 1;
    BitWriter writer = *out;
    // The decoder's next code once it has read the code being written: the decoder defines an entry for every code
    // but the first, one code later than the encoder, which defines the same number as the code written. Kept in
    // the form a slot holds it (see Coder), ready to be stored.
    auto held = [&](uint32_t code) { return uint64_t(code << 8 | roundBits) << 32; };
    const uint64_t nextCode = held(kFirstCode) - held(kFirstCode - 1);
    uint64_t next = held(kFirstCode - 1);
    const uint64_t last = held(kFirstCode - 1 + kMaxCodesPerChunk);
    unsigned width = 9;
    uint64_t widthEnd = held((1u << width) - 1);
    auto emit = [&](uint32_t prefix) {
        writer.Put((prefix & ~kRoundMask) >> 8, width);
        next += nextCode;
        if (next == widthEnd) widthEnd = held((1u << ++width) - 1);
    };

    uint32_t prefix = uint32_t(data[0]) << 8 | roundBits;  // the string so far: its code, shifted, and the round
    const uint8_t* at = data + 1;
    const uint8_t* const end = data + size;
    bool full = false;
    for (; at < end; ++at) {
        const uint32_t key = prefix | *at;
        size_t slot = (key * 2654435761u) >> hashShift;
        uint64_t entry = slots[slot];
        if (uint32_t(entry) == key) [[likely]] {  // most strings are found at the first slot tried
            prefix = uint32_t(entry >> 32);
            continue;
        }
        while ((uint32_t(entry) & kRoundMask) == roundBits) {
            slot = (slot + 1) & hashMask;
            entry = slots[slot];
            if (uint32_t(entry) == key) break;
        }
        if ((uint32_t(entry) & kRoundMask) == roundBits) {
            prefix = uint32_t(entry >> 32);
            continue;
        }
        emit(prefix);
        if (next == last) {
            full = true;  // the chunk ends here; *at begins the next one
            break;
        }
        slots[slot] = key | next;
        prefix = uint32_t(*at) << 8 | roundBits;
    }
    if (!full) emit(prefix);
    writer.Put(kEndCode, width);
    *out = writer;
    return size_t(at - data);
}

}  // namespace

size_t LzwEncodeChunk(const uint8_t* data, size_t size, std::vector<uint8_t>* stream) {
    thread_local Coder coder;
    uint8_t* const begin = coder.stream.data();
    BitWriter writer{begin};
    size_t used = 0;
    if (size == 0) {
        writer.Put(kEndCode, 9);
    } else {
        uint32_t roundBits;
        const unsigned hashBits = coder.Start(size, &roundBits);
        uint64_t* const slots = coder.slots.data();
        used = hashBits == kMaxHashBits ? CodeChunk<kMaxHashBits>(data, size, slots, hashBits, roundBits, &writer)
                                        : CodeChunk<0>(data, size, slots, hashBits, roundBits, &writer);
    }
    writer.Flush();
    stream->insert(stream->end(), begin, writer.at);
    return used;
}

void AppendLzwChunk(const std::vector<uint8_t>& stream, size_t used, std::vector<uint8_t>* out) {
    const size_t at = out->size();
    out->insert(out->end(), {0x5B, 0x2E, 0x2E, 0x5D, 0, 0, 0, 0, 0, 0, 0, 0});
    out->insert(out->end(), stream.begin(), stream.end());
    Put32(out, at + 4, uint32_t(stream.size()));
    Put32(out, at + 8, uint32_t(used));
}

bool LzwEncodeMember(const uint8_t* data, size_t size, uint32_t chunkSize, std::vector<uint8_t>* out, size_t limit) {
    if (chunkSize == 0) chunkSize = kDefaultChunkSize;
    const size_t first = out->size();
    for (size_t done = 0; done < size;) {
        const size_t at = out->size();
        out->insert(out->end(), {0x5B, 0x2E, 0x2E, 0x5D, 0, 0, 0, 0, 0, 0, 0, 0});
        const size_t used = LzwEncodeChunk(data + done, std::min<size_t>(size - done, chunkSize), out);
        Put32(out, at + 4, uint32_t(out->size() - at - kLzwChunkHeaderBytes));
        Put32(out, at + 8, uint32_t(used));
        done += used;
        if (out->size() - first >= limit) return false;
    }
    return true;
}

PreparedMember PrepareMember(const std::string& name, const uint8_t* data, size_t size, PackMethod method,
                             uint32_t chunkSize, int version) {
    PreparedMember member;
    member.name = name;
    member.size = size;
    if (method == PackMethod::Lzw || method == PackMethod::Auto) {
        // Auto keeps the chunks only when they are smaller than the content: coding stops as soon as they are not.
        const size_t limit = method == PackMethod::Auto ? size : SIZE_MAX;
        if (LzwEncodeMember(data, size, chunkSize, &member.stored, limit) &&
            (method == PackMethod::Lzw || member.stored.size() < size)) {
            member.method = 1;
            return member;
        }
        member.stored.clear();
    }
    member.stored.assign(data, data + size);
    bool scramble = method == PackMethod::Scramble || version == 1;
    if (scramble) ScrambleData(member.stored.data(), member.stored.size(), size);
    member.method = (method == PackMethod::Scramble) ? 2 : 0;
    return member;
}

size_t DirectoryEntryBytes(const std::string& name, int version) {
    return 41 + name.size() + (version == 1 ? 2 : 0);
}

ArchiveWriter::~ArchiveWriter() {
    if (file_) {
        std::fclose(file_);
        std::remove(partial_.c_str());
    }
}

bool ArchiveWriter::Create(const std::string& hostPath, int version, std::string* error) {
    version_ = version;
    path_ = hostPath;
    partial_ = hostPath + ".partial";
    file_ = std::fopen(partial_.c_str(), "wb");
    if (!file_) {
        *error = "cannot create " + hostPath + ": " + std::strerror(errno);
        return false;
    }
    uint8_t header[52] = {};
    dataEnd_ = sizeof(header);
    if (std::fwrite(header, 1, sizeof(header), file_) != sizeof(header)) {
        *error = "cannot write " + hostPath;
        return false;
    }
    return true;
}

bool ArchiveWriter::Add(const PreparedMember& member, std::string* error) {
    if (member.name.empty() || member.name.size() > 259) {
        *error = "member name '" + member.name + "' must have 1 to 259 characters";
        return false;
    }
    if (!member.stored.empty() &&
        std::fwrite(member.stored.data(), 1, member.stored.size(), file_) != member.stored.size()) {
        *error = "cannot write " + path_ + ": " + std::strerror(errno);
        return false;
    }
    entries_.push_back(
        {StrUpperCopy(member.name), dataEnd_, member.size, member.method, member.attributes, member.flags});
    dataEnd_ += member.stored.size();
    directoryBytes_ += DirectoryEntryBytes(member.name, version_);
    return true;
}

bool ArchiveWriter::Finish(std::string* error) {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const Entry& a, const Entry& b) { return StrCompare(a.upper.c_str(), b.upper.c_str()) < 0; });
    std::vector<uint8_t> directory;
    directory.reserve(directoryBytes_);
    for (const Entry& e : entries_) {
        std::vector<uint8_t> entry;
        Append64(&entry, e.offset);
        Append32(&entry, e.attributes);
        Append64(&entry, 0);
        Append64(&entry, e.size);
        Append32(&entry, 0);
        Append32(&entry, e.method);
        Append32(&entry, e.flags);
        entry.insert(entry.end(), e.upper.begin(), e.upper.end());
        entry.push_back(0);
        if (version_ == 1) {
            ScrambleEntry(entry.data(), entry.size());
            directory.push_back(uint8_t(entry.size()));
            directory.push_back(uint8_t(entry.size() >> 8));
        }
        directory.insert(directory.end(), entry.begin(), entry.end());
    }
    std::vector<uint8_t> header;
    header.insert(header.end(), {'B', 'I', 'G', 'F', uint8_t(version_), 'O', 'r', 'm'});
    Append64(&header, dataEnd_ + directory.size());
    Append32(&header, uint32_t(entries_.size()));
    Append64(&header, dataEnd_);
    Append32(&header, uint32_t(directory.size()));
    header.resize(52, 0);
    bool ok = (directory.empty() || std::fwrite(directory.data(), 1, directory.size(), file_) == directory.size()) &&
              std::fseek(file_, 0, SEEK_SET) == 0 && std::fwrite(header.data(), 1, 52, file_) == 52;
    ok = (std::fflush(file_) == 0) && ok;
    ok = (std::fclose(file_) == 0) && ok;
    file_ = nullptr;
    // The finished archive replaces an older one of that name at once (std::rename would refuse that on Windows).
    std::error_code renamed;
    if (ok) std::filesystem::rename(partial_, path_, renamed);
    if (!ok || renamed) {
        *error = "cannot write " + path_ + ": " + (renamed ? renamed.message() : std::string(std::strerror(errno)));
        std::remove(partial_.c_str());
        return false;
    }
    return true;
}

}  // namespace bf
