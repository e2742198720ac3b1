// The record store: blocks (records holding blocks, chunks holding bytes) in one reserved address range that is
// committed page by page as it grows, so pointers handed out by ReadChunk stay valid while the store lives.
// Loaded images are hostile: every header is checked to lie inside the range it is found in before it is used.
#include "guib/recordstore.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "bigfile/bigfile.h"
#include "platform/platform.h"
#include "system/system.h"

namespace {

constexpr uint64_t kReserveStep = 0x1000000;  // 16 MiB
constexpr uint32_t kPage = 4096;
constexpr uint32_t kChunkHeaderSize = 24;
// Largest store file loaded; font files are a few hundred kilobytes.
constexpr uint64_t kMaxFileBytes = 64ull * 1024 * 1024;

uint32_t Read32(const uint8_t* p) {
    uint32_t value;
    std::memcpy(&value, p, 4);
    return value;
}
void Write32(uint8_t* p, uint32_t value) {
    std::memcpy(p, &value, 4);
}

}  // namespace

c_GUIB_Store::c_GUIB_Store() {
    iReserve(kReserveStep);
}

c_GUIB_Store::c_GUIB_Store(const char* fileName) {
    if (!fileName) return;
    BF_Handle file = BF_Open(fileName, BF_GENERIC_READ);
    if (!file) return;
    uint64_t size = BF_GetSize(file);
    if (size != BF_INVALID_SIZE && size <= kMaxFileBytes) {
        iReserve((size / kReserveStep + 1) * kReserveStep);
        uint32_t commit = uint32_t((size / kPage + 1) * kPage);
        if (m_Image && plat::CommitRegion(m_Image, commit) == m_Image) {
            m_Committed = commit;
            uint64_t total = 0;
            while (total < size) {
                uint32_t got = BF_Read(file, m_Image + total, uint32_t(size - total));
                if (got == 0) break;
                total += got;
            }
            m_Used = total == size ? uint32_t(size) : 0;
        }
    }
    BF_Close(file);
}

c_GUIB_Store::c_GUIB_Store(const void* bytes, uint32_t size) {
    if (uint64_t(size) > kMaxFileBytes) return;
    iReserve((size / kReserveStep + 1) * kReserveStep);
    if (size && bytes) iAppend(bytes, size);
}

c_GUIB_Store::~c_GUIB_Store() {
    if (!m_Image) return;
    if (m_Committed) plat::DecommitRegion(m_Image, m_Committed);
    plat::ReleaseRegion(m_Image, size_t(m_Reserved));
}

void c_GUIB_Store::iReserve(uint64_t bytes) {
    m_Image = static_cast<uint8_t*>(plat::ReserveRegion(size_t(bytes)));
    m_Reserved = m_Image ? bytes : 0;
}

uint8_t* c_GUIB_Store::iAppend(const void* bytes, uint32_t count) {
    if (!m_Image) return nullptr;
    m_Indexes.clear();
    if (uint64_t(m_Used) + count > m_Committed) {
        uint64_t more = ((uint64_t(m_Used) - m_Committed + count) / kPage + 1) * kPage;
        if (m_Committed + more > m_Reserved || m_Committed + more > UINT32_MAX) return nullptr;
        if (plat::CommitRegion(m_Image + m_Committed, size_t(more)) != m_Image + m_Committed) return nullptr;
        m_Committed += uint32_t(more);
    }
    uint8_t* target = m_Image + m_Used;
    if (count) std::memcpy(target, bytes, count);
    m_Used += count;
    return target;
}

int c_GUIB_Store::CreateRecord(const GUIB_RecordKey& key) {
    if (m_CurrentChunk != kTopLevel || (m_CurrentRecord != kTopLevel && !m_WriteMode)) return STORE_ERR_WRONG_MODE;
    const size_t nameLength = key.name ? std::strlen(key.name) : 0;
    if (nameLength > 0xFFFF) return SYS_ERR_ARGUMENT;
    const uint32_t headerSize = uint32_t(24 + nameLength + 1);
    const uint32_t start = m_Used;
    std::string header(headerSize, '\0');
    uint8_t* h = reinterpret_cast<uint8_t*>(header.data());
    Write32(h + 0, STORE_MAGIC);
    Write32(h + 4, key.type);
    Write32(h + 8, key.id);
    Write32(h + 12, headerSize);
    Write32(h + 16, start);  // placeholder: the record's start, replaced by its data size when it is closed
    Write32(h + 20, STORE_KIND_RECORD);
    if (nameLength) std::memcpy(h + 24, key.name, nameLength);
    if (!iAppend(h, headerSize)) return SYS_ERR_MEMORY;
    m_RecordStack.push_back(m_CurrentRecord);
    m_WriteMode = true;
    m_CurrentRecord = start;
    return 0;
}

int c_GUIB_Store::CloseRecord() {
    if (m_CurrentRecord == kTopLevel) return STORE_ERR_NOTHING_OPEN;
    if (m_WriteMode) {
        m_Indexes.clear();
        uint8_t* header = m_Image + m_CurrentRecord;
        Write32(header + 16, m_Used - Read32(header + 12) - m_CurrentRecord);
    }
    if (m_RecordStack.empty()) {
        m_CurrentRecord = kTopLevel;
    } else {
        m_CurrentRecord = m_RecordStack.back();
        m_RecordStack.pop_back();
    }
    if (m_CurrentRecord == kTopLevel) m_WriteMode = false;
    return 0;
}

namespace {

// Checks the block at pos inside [pos, end): false when its header does not fit, its magic is wrong or its sizes
// run past the range.
bool BlockFits(const uint8_t* image, uint64_t pos, uint64_t end, uint32_t* headerSize, uint32_t* dataSize) {
    if (end - pos < 24) return false;
    const uint8_t* block = image + pos;
    if (Read32(block) != STORE_MAGIC) return false;
    *headerSize = Read32(block + 12);
    *dataSize = Read32(block + 16);
    return *headerSize >= 24 && *headerSize <= end - pos && *dataSize <= end - pos - *headerSize;
}

// Blocks walked directly before a range is indexed.
constexpr int kDirectWalk = 64;
constexpr size_t kMaxIndexes = 4;

}  // namespace

const c_GUIB_Store::RangeIndex& c_GUIB_Store::iIndex(uint64_t start, uint64_t end) {
    for (RangeIndex& index : m_Indexes)
        if (index.start == start && index.end == end) {
            index.lastUse = ++m_IndexClock;
            return index;
        }
    if (m_Indexes.size() >= kMaxIndexes)
        m_Indexes.erase(
            std::min_element(m_Indexes.begin(), m_Indexes.end(),
                             [](const RangeIndex& a, const RangeIndex& b) { return a.lastUse < b.lastUse; }));
    RangeIndex& index = m_Indexes.emplace_back();
    index.start = start;
    index.end = end;
    index.lastUse = ++m_IndexClock;
    for (uint64_t pos = start; pos < end;) {
        uint32_t headerSize, dataSize;
        if (!BlockFits(m_Image, pos, end, &headerSize, &dataSize)) {
            index.corruptAt = uint32_t(pos);
            break;
        }
        const uint8_t* block = m_Image + pos;
        const uint32_t kind = Read32(block + 20), id = Read32(block + 8);
        if (kind & STORE_KIND_RECORD) index.records.emplace(uint64_t(Read32(block + 4)) << 32 | id, uint32_t(pos));
        if (kind & STORE_KIND_CHUNK) index.chunks.emplace(id, uint32_t(pos));
        pos += uint64_t(headerSize) + dataSize;
    }
    return index;
}

// Finds in the current record (or the whole image at the top level) the first block of the given kind bit with
// the given type and id (chunks: id only). 0 with its offset; 14 not found; 255 when a block whose magic is
// wrong or whose sizes run past the range comes first. Short ranges are walked; long ones are indexed once.
int c_GUIB_Store::iFind(uint32_t kindBit, uint32_t type, uint32_t id, uint32_t* found) {
    uint64_t start = 0, end = m_Used;
    if (m_CurrentRecord != kTopLevel) {
        const uint8_t* header = m_Image + m_CurrentRecord;
        start = uint64_t(m_CurrentRecord) + Read32(header + 12);
        end = start + Read32(header + 16);
    }
    if (!m_Image || start >= end) return SYS_ERR_NOT_FOUND;
    uint64_t pos = start;
    for (int walked = 0; pos < end; ++walked) {
        if (walked == kDirectWalk) {
            const RangeIndex& index = iIndex(start, end);
            uint32_t at = 0xFFFFFFFFu;
            if (kindBit == STORE_KIND_CHUNK) {
                auto it = index.chunks.find(id);
                if (it != index.chunks.end()) at = it->second;
            } else {
                auto it = index.records.find(uint64_t(type) << 32 | id);
                if (it != index.records.end()) at = it->second;
            }
            if (at != 0xFFFFFFFFu && at < index.corruptAt) {
                *found = at;
                return 0;
            }
            return index.corruptAt != 0xFFFFFFFFu ? int(STORE_ERR_CORRUPT) : int(SYS_ERR_NOT_FOUND);
        }
        uint32_t headerSize, dataSize;
        if (!BlockFits(m_Image, pos, end, &headerSize, &dataSize)) return STORE_ERR_CORRUPT;
        const uint8_t* block = m_Image + pos;
        const uint32_t kind = Read32(block + 20);
        if ((kind & kindBit) && Read32(block + 8) == id && (kindBit == STORE_KIND_CHUNK || Read32(block + 4) == type)) {
            *found = uint32_t(pos);
            return 0;
        }
        pos += uint64_t(headerSize) + dataSize;
    }
    return SYS_ERR_NOT_FOUND;
}

int c_GUIB_Store::OpenRecord(const GUIB_RecordKey& key) {
    if (m_WriteMode) return STORE_ERR_WRONG_MODE;
    uint32_t found = 0;
    int error = iFind(STORE_KIND_RECORD, key.type, key.id, &found);
    if (error) return error;
    m_RecordStack.push_back(m_CurrentRecord);
    m_CurrentRecord = found;
    return 0;
}

int c_GUIB_Store::ReadChunk(uint32_t number, const void** data, uint32_t* size) {
    if (m_WriteMode) return STORE_ERR_WRONG_MODE;
    uint32_t found = 0;
    int error = iFind(STORE_KIND_CHUNK, 0, number, &found);
    if (error) return error;
    const uint8_t* block = m_Image + found;
    if (data) *data = block + Read32(block + 12);
    if (size) *size = Read32(block + 16);
    return 0;
}

int c_GUIB_Store::WriteChunk(uint32_t number, const void* data, uint32_t size) {
    if (m_CurrentChunk != kTopLevel || (m_CurrentRecord != kTopLevel && !m_WriteMode)) return STORE_ERR_WRONG_MODE;
    if (size && !data) return SYS_ERR_ARGUMENT;
    const uint32_t start = m_Used;
    uint8_t header[kChunkHeaderSize];
    Write32(header + 0, STORE_MAGIC);
    Write32(header + 4, 0);
    Write32(header + 8, number);
    Write32(header + 12, kChunkHeaderSize);
    Write32(header + 16, start);  // placeholder until the chunk is closed below
    Write32(header + 20, STORE_KIND_CHUNK);
    if (!iAppend(header, kChunkHeaderSize)) return SYS_ERR_MEMORY;
    m_CurrentChunk = start;
    m_WriteMode = true;
    int result = iAppend(data, size) ? 0 : SYS_ERR_MEMORY;
    Write32(m_Image + start + 16, m_Used - kChunkHeaderSize - start);
    m_CurrentChunk = kTopLevel;
    if (m_CurrentRecord == kTopLevel) m_WriteMode = false;
    return result;
}
