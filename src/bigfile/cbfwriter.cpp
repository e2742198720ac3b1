// The archive writer and the LZW encoder. The encoder mirrors the decoder's bookkeeping: the decoder defines
// each entry one code later than the encoder, so the encoder tracks the decoder's next code to know the width
// of every code it writes, and ends a chunk before the decoder's table (last code 65,537) would overflow.
#include "bigfile/cbfwriter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <thread>

#include "bigfile/scramble.h"
#include "system/system.h"

namespace bf {

namespace {

constexpr uint32_t kEndCode = 256;
constexpr uint32_t kFirstCode = 257;
// The decoder defines one entry per code after the first, up to code 65,537.
constexpr uint32_t kMaxCodesPerChunk = 65537 - kFirstCode + 2;
// At most kMaxCodesPerChunk entries: a table of twice as many slots keeps the probes short. The table is walked at
// random, so it is kept small enough for the core's own cache: keys of 32 bits and codes of 16 (less the first code).
constexpr uint32_t kHashBits = 17;
constexpr uint32_t kHashSize = 1u << kHashBits;
static_assert(kHashSize >= 2 * kMaxCodesPerChunk - 2);
static_assert(65537 - kFirstCode <= 0xFFFF);

// Dictionary of (prefix code, byte) -> code, open addressing; cleared through the list of used slots.
struct Dictionary {
    std::vector<uint32_t> keys = std::vector<uint32_t>(kHashSize, 0);   // (prefix << 8 | byte) + 1; 0 empty
    std::vector<uint16_t> codes = std::vector<uint16_t>(kHashSize, 0);  // code - kFirstCode
    std::vector<uint32_t> used;

    static uint32_t Slot(uint32_t key) { return (key * 2654435761u) >> (32 - kHashBits); }
    uint32_t Find(uint32_t key, uint32_t* slot) const {
        uint32_t s = Slot(key);
        while (keys[s] != 0) {
            if (keys[s] == key) return codes[s] + kFirstCode;
            s = (s + 1) & (kHashSize - 1);
        }
        *slot = s;
        return 0;
    }
    void Put(uint32_t slot, uint32_t key, uint32_t code) {
        keys[slot] = key;
        codes[slot] = uint16_t(code - kFirstCode);
        used.push_back(slot);
    }
    void Clear() {
        for (uint32_t s : used) keys[s] = 0;
        used.clear();
    }
};

struct BitWriter {
    std::vector<uint8_t>* out;
    uint64_t bits = 0;
    unsigned count = 0;
    void Put(uint32_t code, unsigned width) {
        bits |= uint64_t(code) << count;
        count += width;
        while (count >= 8) {
            out->push_back(uint8_t(bits));
            bits >>= 8;
            count -= 8;
        }
    }
    void Flush() {
        if (count) out->push_back(uint8_t(bits));
        bits = 0;
        count = 0;
    }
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

std::string Upper(const std::string& name) {
    std::string upper = name;
    for (char& c : upper) c = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
    return upper;
}

}  // namespace

size_t LzwEncodeChunk(const uint8_t* data, size_t size, std::vector<uint8_t>* stream) {
    thread_local Dictionary dictionary;
    dictionary.Clear();
    BitWriter writer{stream};
    if (size == 0) {
        writer.Put(kEndCode, 9);
        writer.Flush();
        return 0;
    }
    unsigned width = 9;
    uint32_t decoderNext = kFirstCode;  // the decoder's next code when it reads the code being written
    uint32_t encoderNext = kFirstCode;
    uint32_t emitted = 0;
    auto emit = [&](uint32_t code) {
        writer.Put(code, width);
        // Reading every code but the first makes the decoder define one entry.
        if (++emitted >= 2 && ++decoderNext + 1 == (1u << width)) ++width;
    };

    uint32_t w = data[0];
    size_t i = 1;
    bool full = false;
    for (; i < size; ++i) {
        const uint32_t key = ((w << 8) | data[i]) + 1;
        uint32_t slot = 0;
        uint32_t found = dictionary.Find(key, &slot);
        if (found) {
            w = found;
            continue;
        }
        emit(w);
        if (emitted == kMaxCodesPerChunk) {
            full = true;  // the chunk ends here; data[i] begins the next one
            break;
        }
        dictionary.Put(slot, key, encoderNext++);
        w = data[i];
    }
    if (!full) emit(w);
    writer.Put(kEndCode, width);
    writer.Flush();
    return i;
}

void LzwEncodeMember(const uint8_t* data, size_t size, uint32_t chunkSize, std::vector<uint8_t>* out, int threads) {
    if (chunkSize == 0) chunkSize = kDefaultChunkSize;
    // With several threads, the next few chunks at multiples of the chunk size are coded ahead, one per thread, and
    // the member takes each one the plain walk reaches at its place. A chunk that ended early (a full code table)
    // shifts every chunk after it off those places: the rest is then coded one by one, so at most one round of
    // chunks is coded in vain.
    struct Ahead {
        std::vector<uint8_t> stream;
        size_t used = 0;
    };
    std::vector<Ahead> ahead(threads > 1 ? size_t(threads) : 0);
    size_t aheadFirst = 0, aheadCount = 0;  // chunk index of ahead[0], and how many are coded
    size_t done = 0;
    while (done < size) {
        const bool placed = done % chunkSize == 0 && !ahead.empty();
        if (placed && done / chunkSize >= aheadFirst + aheadCount && (size - done) / chunkSize >= 2) {
            aheadFirst = done / chunkSize;
            aheadCount = std::min<size_t>(ahead.size(), (size - done + chunkSize - 1) / chunkSize);
            auto code = [&](size_t k) {
                const size_t start = (aheadFirst + k) * chunkSize;
                ahead[k] = Ahead{};
                ahead[k].used =
                    LzwEncodeChunk(data + start, std::min<size_t>(size - start, chunkSize), &ahead[k].stream);
            };
            std::vector<std::thread> helpers;
            for (size_t k = 1; k < aheadCount; ++k) {
                try {
                    helpers.emplace_back(code, k);
                } catch (...) {
                    aheadCount = k;
                    break;
                }
            }
            code(0);
            for (std::thread& helper : helpers) helper.join();
        }
        size_t at = out->size();
        out->insert(out->end(), {0x5B, 0x2E, 0x2E, 0x5D, 0, 0, 0, 0, 0, 0, 0, 0});
        size_t used;
        const size_t k = done / chunkSize - aheadFirst;
        if (placed && done / chunkSize >= aheadFirst && k < aheadCount) {
            out->insert(out->end(), ahead[k].stream.begin(), ahead[k].stream.end());
            used = ahead[k].used;
        } else {
            used = LzwEncodeChunk(data + done, std::min<size_t>(size - done, chunkSize), out);
        }
        Put32(out, at + 4, uint32_t(out->size() - at - 12));
        Put32(out, at + 8, uint32_t(used));
        done += used;
    }
}

PreparedMember PrepareMember(const std::string& name, const uint8_t* data, size_t size, PackMethod method,
                             uint32_t chunkSize, int version, int threads) {
    PreparedMember member;
    member.name = name;
    member.size = size;
    if (method == PackMethod::Lzw || method == PackMethod::Auto) {
        LzwEncodeMember(data, size, chunkSize, &member.stored, threads);
        if (method == PackMethod::Lzw || member.stored.size() < size) {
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
    entries_.push_back({Upper(member.name), dataEnd_, member.size, member.method, member.attributes, member.flags});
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
