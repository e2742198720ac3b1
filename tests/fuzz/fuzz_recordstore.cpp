// The record store over hostile images: chunk and record sizes that lie, records that never close, wrong
// magics. Every record and chunk found through the store's own lookups is opened or read down to a few levels;
// data handed out must lie inside the image, and a copy written back must read back the same.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "guib/recordstore.h"

namespace {

struct Key {
    uint32_t kind, type, id;
};

// Candidate keys: the fields of every place that carries the magic.
std::vector<Key> Candidates(const uint8_t* data, size_t size) {
    std::vector<Key> keys;
    for (size_t at = 0; at + 24 <= size && keys.size() < 64; ++at) {
        uint32_t words[6];
        std::memcpy(words, data + at, sizeof words);
        if (words[0] == STORE_MAGIC) keys.push_back({words[5], words[1], words[2]});
    }
    return keys;
}

void Walk(c_GUIB_Store* store, const std::vector<Key>& keys, int depth, std::vector<std::string>* chunks) {
    const uint8_t* begin = store->GetImage();
    for (const Key& key : keys) {
        const void* chunk = nullptr;
        uint32_t size = 0;
        if (store->ReadChunk(key.id, &chunk, &size) == 0) {
            const uint8_t* p = static_cast<const uint8_t*>(chunk);
            if (p < begin || p + size > begin + store->GetUsed()) abort();
            if (chunks->size() < 16) chunks->emplace_back(static_cast<const char*>(chunk), size);
        }
        if (depth < 4 && store->OpenRecord(GUIB_RecordKey{key.type, key.id, nullptr}) == 0) {
            Walk(store, keys, depth + 1, chunks);
            if (store->CloseRecord() != 0) abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    c_GUIB_Store* store = new c_GUIB_Store(data, uint32_t(size));
    const std::vector<Key> keys = Candidates(data, size);
    std::vector<std::string> chunks;
    Walk(store, keys, 0, &chunks);
    if (store->CloseRecord() != STORE_ERR_NOTHING_OPEN) abort();

    // What was read goes into a record of a store in memory and must read back unchanged.
    c_GUIB_Store* copy = new c_GUIB_Store();
    if (copy->CreateRecord(GUIB_RecordKey{1, 2, "copy"}) != 0) abort();
    for (size_t i = 0; i < chunks.size(); ++i)
        if (copy->WriteChunk(uint32_t(i), chunks[i].data(), uint32_t(chunks[i].size())) != 0) abort();
    if (copy->CloseRecord() != 0) abort();
    if (copy->OpenRecord(GUIB_RecordKey{1, 2, nullptr}) != 0) abort();
    for (size_t i = 0; i < chunks.size(); ++i) {
        const void* back = nullptr;
        uint32_t length = 0;
        if (copy->ReadChunk(uint32_t(i), &back, &length) != 0 || length != chunks[i].size() ||
            std::memcmp(back, chunks[i].data(), length) != 0)
            abort();
    }
    copy->Release();
    store->Release();
    return 0;
}
