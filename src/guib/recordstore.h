// The record store: a flat byte image of blocks, where a record (type, id, optional name) holds further blocks and
// a chunk (numbered) holds raw bytes. Fonts and the bitmaps inside them are kept in this format. A store is either
// loaded whole from a file (read only) or built in memory.
//
// Block header, little-endian 32-bit fields: magic 0x2E5C2F2E, type (0 for chunks), id or chunk number, header
// size (24 for chunks, 24 + name length + 1 for records), data size, kind (1 record, 2 chunk); records then carry
// their NUL-terminated name (a single 0 byte without one). The next block follows the data without alignment.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "guib/basicobject.h"

constexpr uint32_t STORE_MAGIC = 0x2E5C2F2E;
constexpr uint32_t STORE_KIND_RECORD = 1;
constexpr uint32_t STORE_KIND_CHUNK = 2;

// Record types used by the toolkit.
enum : uint32_t {
    GUIB_RECORD_BITMAP = 4097,
    GUIB_RECORD_FONT = 4098,
    GUIB_RECORD_GLYPH = 4099,
};

// Result codes of the store (besides 0, SYS_ERR_MEMORY 6 and SYS_ERR_NOT_FOUND 14 of the system layer).
enum : int {
    STORE_ERR_NOTHING_OPEN = 9,
    STORE_ERR_WRONG_MODE = 16,
    STORE_ERR_CORRUPT = 255,
};

struct GUIB_RecordKey {
    uint32_t type;
    uint32_t id;
    const char* name;  // null: no name
};

class c_GUIB_Store : public c_GUIB_BasicObject {
  public:
    // An empty store in memory (up to 16 MiB).
    c_GUIB_Store();
    // The whole file read through BigFile; a file that cannot be opened or read whole gives an empty store.
    explicit c_GUIB_Store(const char* fileName);
    // A read-only store over a copy of the given bytes (fonts embedded elsewhere, tests).
    c_GUIB_Store(const void* bytes, uint32_t size);
    ~c_GUIB_Store() override;
    c_GUIB_Store(const c_GUIB_Store&) = delete;
    c_GUIB_Store& operator=(const c_GUIB_Store&) = delete;

    // 0; 16 while a chunk is open or a record opened for reading is current; 6 out of memory.
    int CreateRecord(const GUIB_RecordKey& key);
    // 0; 16 in write mode; 14 not found; 255 corrupt image.
    int OpenRecord(const GUIB_RecordKey& key);
    // 0; 9 when no record is open.
    int CloseRecord();
    // 0 with a pointer into the image (valid while the store lives); 16 in write mode; 14; 255.
    int ReadChunk(uint32_t number, const void** data, uint32_t* size);
    // 0; 16 while a chunk is open or a record opened for reading is current; 6 out of memory.
    int WriteChunk(uint32_t number, const void* data, uint32_t size);

    const uint8_t* GetImage() const { return m_Image; }
    uint32_t GetUsed() const { return m_Used; }
    uint32_t GetCommitted() const { return m_Committed; }

  private:
    // Where the first block of each key lies in a range with many blocks, so that looking up every glyph of a
    // large font does not walk the range again each time.
    struct RangeIndex {
        uint64_t start = 0, end = 0;
        uint32_t corruptAt = 0xFFFFFFFFu;                // offset of the first damaged block, if any
        std::unordered_map<uint64_t, uint32_t> records;  // (type << 32 | id) -> offset
        std::unordered_map<uint32_t, uint32_t> chunks;   // number -> offset
        uint64_t lastUse = 0;
    };
    const RangeIndex& iIndex(uint64_t start, uint64_t end);

    uint8_t* iAppend(const void* bytes, uint32_t count);
    int iFind(uint32_t kindBit, uint32_t type, uint32_t id, uint32_t* found);
    void iReserve(uint64_t bytes);

    static constexpr uint32_t kTopLevel = 0xFFFFFFFFu;

    uint8_t* m_Image = nullptr;  // reserved address range; only the first m_Committed bytes are usable
    uint64_t m_Reserved = 0;
    uint32_t m_Used = 0;
    uint32_t m_Committed = 0;
    std::vector<uint32_t> m_RecordStack;  // offsets of enclosing records; kTopLevel for the top level
    bool m_WriteMode = false;
    uint32_t m_CurrentChunk = kTopLevel;   // offset of the chunk being written
    uint32_t m_CurrentRecord = kTopLevel;  // offset of the open record
    std::vector<RangeIndex> m_Indexes;     // a few of the most recently used, dropped whenever the image grows
    uint64_t m_IndexClock = 0;
};
