// The record store: byte layout, nesting, lookups, modes and error codes, files through BigFile, damaged images.
#include "guib/recordstore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "guibtest.h"

namespace {

using Bytes = std::string;

// Copies the four bytes instead of casting the pointer, since blocks follow each other without
// alignment: the first chunk in the next test starts at offset 25.
uint32_t Word(const uint8_t* image, uint32_t offset) {
    uint32_t value;
    std::memcpy(&value, image + offset, 4);
    return value;
}

// Turns a failed read into a text that no test stores, so comparing with the expected data fails
// visibly. The string is built from pointer and size, so zero bytes in the data would survive. The
// code goes to `error` on success too, as 0.
std::string Chunk(c_GUIB_Store* store, uint32_t number, int* error = nullptr) {
    const void* data = nullptr;
    uint32_t size = 0;
    int result = store->ReadChunk(number, &data, &size);
    if (error) *error = result;
    return result ? std::string("<error>") : std::string(static_cast<const char*>(data), size);
}

// Pins the layout by its numbers. The record header takes 24 bytes plus the zero that ends an
// absent name; its data is one chunk of 24 + 4 = 28 bytes; the next chunk starts at 25 + 28 = 53
// and takes 24 + 1.
TEST(RecordStore, RecordWithoutNameHasHeaderOf25AndTheNextBlockFollowsItsData) {
    c_GUIB_Store store;
    ASSERT_EQ(store.CreateRecord({7, 1, nullptr}), 0);
    ASSERT_EQ(store.WriteChunk(3, "abcd", 4), 0);
    ASSERT_EQ(store.CloseRecord(), 0);
    ASSERT_EQ(store.WriteChunk(9, "z", 1), 0);
    const uint8_t* image = store.GetImage();
    EXPECT_EQ(Word(image, 0), 0x2E5C2F2Eu);
    // The same four bytes as the word above, compared one by one, which fixes the byte order in
    // the image and not just the value.
    EXPECT_EQ(std::memcmp(image, "\x2E\x2F\x5C\x2E", 4), 0);
    EXPECT_EQ(Word(image, 4), 7u);
    EXPECT_EQ(Word(image, 8), 1u);
    EXPECT_EQ(Word(image, 12), 25u);
    EXPECT_EQ(Word(image, 16), 28u);  // one chunk: 24 + 4
    EXPECT_EQ(Word(image, 20), 1u);
    EXPECT_EQ(image[24], 0);
    // the chunk inside
    EXPECT_EQ(Word(image, 25 + 4), 0u);
    // A chunk uses the same six words as a record: its number stands where a record has its second
    // id, and the word at 20 tells the kinds apart, 2 here and 1 for the record. With no name
    // there is no closing zero, so the header is 24 and not 25.
    EXPECT_EQ(Word(image, 25 + 8), 3u);
    EXPECT_EQ(Word(image, 25 + 12), 24u);
    EXPECT_EQ(Word(image, 25 + 16), 4u);
    EXPECT_EQ(Word(image, 25 + 20), 2u);
    // the top-level chunk after the record
    EXPECT_EQ(Word(image, 25 + 28 + 8), 9u);
    EXPECT_EQ(store.GetUsed(), 25u + 28 + 25);
}

TEST(RecordStore, NamedRecordCarriesItsName) {
    c_GUIB_Store store;
    ASSERT_EQ(store.CreateRecord({1, 2, "Glyphs"}), 0);
    ASSERT_EQ(store.CloseRecord(), 0);
    // Six letters and the closing zero follow the fixed 24 bytes, so the header is 31 bytes long.
    // The data size stays 0 for a record closed without content.
    EXPECT_EQ(Word(store.GetImage(), 12), 24u + 6 + 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(store.GetImage()) + 24), "Glyphs");
    EXPECT_EQ(Word(store.GetImage(), 16), 0u);
}

TEST(RecordStore, WrittenRecordsReadBackWithNestingSteppedOver) {
    c_GUIB_Store store;
    ASSERT_EQ(store.CreateRecord({100, 5, nullptr}), 0);
    ASSERT_EQ(store.WriteChunk(1, "first", 5), 0);
    // The inner chunk 2 lies before the outer chunk 2 in the image. A lookup that walked into
    // nested data would answer "inner" for the outer record.
    ASSERT_EQ(store.CreateRecord({200, 2, nullptr}), 0);  // nested record, holding a chunk numbered 2 as well
    ASSERT_EQ(store.WriteChunk(2, "inner", 5), 0);
    ASSERT_EQ(store.CloseRecord(), 0);
    ASSERT_EQ(store.WriteChunk(2, "second", 6), 0);
    ASSERT_EQ(store.CloseRecord(), 0);

    ASSERT_EQ(store.OpenRecord({100, 5, nullptr}), 0);
    EXPECT_EQ(Chunk(&store, 1), "first");
    EXPECT_EQ(Chunk(&store, 2), "second");  // the nested record's chunk is not found from here
    int error = 0;
    Chunk(&store, 3, &error);
    EXPECT_EQ(error, SYS_ERR_NOT_FOUND);
    // OpenRecord searches inside the record that is open at the moment, so this one is reachable
    // here and not from the top level further down.
    ASSERT_EQ(store.OpenRecord({200, 2, nullptr}), 0);
    EXPECT_EQ(Chunk(&store, 2), "inner");
    EXPECT_EQ(store.CloseRecord(), 0);
    EXPECT_EQ(store.CloseRecord(), 0);
    // Two opens are matched by two closes; one more is an error and not a silent success.
    EXPECT_EQ(store.CloseRecord(), STORE_ERR_NOTHING_OPEN);
    EXPECT_EQ(store.OpenRecord({200, 2, nullptr}), SYS_ERR_NOT_FOUND);  // nested ones are not at the top level
    EXPECT_EQ(store.OpenRecord({100, 6, nullptr}), SYS_ERR_NOT_FOUND);
}

TEST(RecordStore, ChunkNumberMatchingARecordIdIsNotAChunk) {
    c_GUIB_Store store;
    // The ids 0 and 4 give the header the same words at offsets 4 and 8 as a chunk numbered 4
    // would have. The kind is what must keep the lookup from taking it.
    ASSERT_EQ(store.CreateRecord({0, 4, nullptr}), 0);
    ASSERT_EQ(store.CloseRecord(), 0);
    int error = 0;
    Chunk(&store, 4, &error);
    EXPECT_EQ(error, SYS_ERR_NOT_FOUND);
}

TEST(RecordStore, ModesRefuseMixingReadingAndWriting) {
    c_GUIB_Store store;
    ASSERT_EQ(store.CreateRecord({1, 1, nullptr}), 0);
    // A record that is being written blocks reading, even of that same record. Null outputs will
    // do in the next call because it is refused.
    EXPECT_EQ(store.OpenRecord({1, 1, nullptr}), STORE_ERR_WRONG_MODE);
    EXPECT_EQ(store.ReadChunk(1, nullptr, nullptr), STORE_ERR_WRONG_MODE);
    // Creating inside a record under construction is allowed. Closing the inner one returns to the
    // outer one, which is still being written.
    ASSERT_EQ(store.CreateRecord({2, 1, nullptr}), 0);
    ASSERT_EQ(store.CloseRecord(), 0);
    EXPECT_EQ(store.OpenRecord({1, 1, nullptr}), STORE_ERR_WRONG_MODE);  // still inside the outer record
    ASSERT_EQ(store.CloseRecord(), 0);
    ASSERT_EQ(store.OpenRecord({1, 1, nullptr}), 0);  // works again once everything is closed
    EXPECT_EQ(store.CreateRecord({3, 1, nullptr}), STORE_ERR_WRONG_MODE);
    EXPECT_EQ(store.WriteChunk(1, "x", 1), STORE_ERR_WRONG_MODE);
    ASSERT_EQ(store.CloseRecord(), 0);
    EXPECT_EQ(store.WriteChunk(1, "x", 1), 0);  // at the top level writing is allowed again
}

TEST(RecordStore, MemoryStoreGrowsPageByPageAndKeepsChunkPointersValid) {
    c_GUIB_Store store;
    EXPECT_EQ(store.GetCommitted(), 0u);
    ASSERT_EQ(store.WriteChunk(1, "abc", 3), 0);
    // The chunk needs 24 + 3 = 27 bytes, which is rounded up to one page.
    EXPECT_EQ(store.GetCommitted(), 4096u);
    const void* first = nullptr;
    uint32_t size = 0;
    // This pointer is held while the store grows by about 100,000 bytes. Reading through it
    // afterwards shows that growth leaves the existing bytes where they are; a store that moved
    // its image would leave the pointer dangling.
    ASSERT_EQ(store.ReadChunk(1, &first, &size), 0);
    std::string big(100000, 'q');
    ASSERT_EQ(store.WriteChunk(2, big.data(), uint32_t(big.size())), 0);
    EXPECT_EQ(store.GetCommitted() % 4096, 0u);
    EXPECT_GE(store.GetCommitted(), store.GetUsed());
    EXPECT_EQ(std::string(static_cast<const char*>(first), 3), "abc");
    EXPECT_EQ(Chunk(&store, 2), big);
}

TEST(RecordStore, MemoryStoreRunsOutAt16MiB) {
    c_GUIB_Store store;
    std::string block(4 << 20, 'm');
    int error = 0;
    // Each block takes 4 MiB and a 24-byte header, so four of them need 96 bytes more than 16 MiB.
    // The loop stops at the first error; that chunk 0 still reads back shows a refused write does
    // no harm to the rest.
    for (int i = 0; i < 5 && !error; ++i) error = store.WriteChunk(uint32_t(i), block.data(), uint32_t(block.size()));
    EXPECT_EQ(error, SYS_ERR_MEMORY);
    EXPECT_EQ(Chunk(&store, 0), block);  // still usable with what it holds
}

// The base class supplies Put, which provides the files that the stores below open by name.
class StoreFileTest : public guibtest::BigFileTest {};

TEST_F(StoreFileTest, FileOf5000BytesCommits8192) {
    c_GUIB_Store built;
    // Header and data come to 24 + 4976 = 5000 bytes. Read from a file, they are rounded up to two
    // pages of 4096.
    ASSERT_EQ(built.WriteChunk(1, std::string(5000 - 24, 'f').data(), 5000 - 24), 0);
    Put("five.fnt", Bytes(reinterpret_cast<const char*>(built.GetImage()), built.GetUsed()));
    c_GUIB_Store store("five.fnt");
    EXPECT_EQ(store.GetUsed(), 5000u);
    EXPECT_EQ(store.GetCommitted(), 8192u);
    EXPECT_EQ(Chunk(&store, 1).size(), 4976u);
}

TEST_F(StoreFileTest, MissingFileGivesAnEmptyStore) {
    c_GUIB_Store store("nothing.fnt");
    // The constructor has no result to return, so a missing file shows as an empty store, and
    // lookups answer not found instead of corrupt.
    EXPECT_EQ(store.GetUsed(), 0u);
    EXPECT_EQ(store.OpenRecord({1, 1, nullptr}), SYS_ERR_NOT_FOUND);
    EXPECT_EQ(store.ReadChunk(1, nullptr, nullptr), SYS_ERR_NOT_FOUND);
}

TEST(RecordStore, DamagedImagesAnswerCorruptOrNotFoundAndNeverReadOutside) {
    c_GUIB_Store good;
    ASSERT_EQ(good.CreateRecord({1, 1, nullptr}), 0);
    ASSERT_EQ(good.WriteChunk(1, "data", 4), 0);
    ASSERT_EQ(good.CloseRecord(), 0);
    // The intact image is 25 + 28 = 53 bytes long; the cases below are measured against that.
    const Bytes image(reinterpret_cast<const char*>(good.GetImage()), good.GetUsed());

    // Changes one word in a fresh copy, so the cases do not affect each other. Offsets 0, 12 and
    // 16 are the record's magic, header size and data size; adding 25 reaches the chunk's.
    auto patched = [&](uint32_t offset, uint32_t value) {
        Bytes copy = image;
        std::memcpy(copy.data() + offset, &value, 4);
        return copy;
    };
    // The sizes are chosen at the edges. A header size of 0xFFFFFFF0 plus the 28 data bytes wraps
    // to 12 in 32 bits and would seem to fit. A chunk data size of 5 makes 24 + 5 = 29, one more
    // than its record holds. A record data size of 0 puts the chunk outside the record, so it is
    // not found and nothing counts as damaged.
    struct Case {
        const char* what;
        Bytes bytes;
        int open;   // answer of OpenRecord(1, 1)
        int chunk;  // answer of ReadChunk(1) inside it, when it opened
    } cases[] = {
        {"intact", image, 0, 0},
        {"wrong magic", patched(0, 0x12345678), STORE_ERR_CORRUPT, 0},
        {"record data size past the end", patched(16, 1000), STORE_ERR_CORRUPT, 0},
        {"record header size past the end", patched(12, 0xFFFFFFF0u), STORE_ERR_CORRUPT, 0},
        {"header size below a header", patched(12, 3), STORE_ERR_CORRUPT, 0},
        {"chunk data size past its record", patched(25 + 16, 5), 0, STORE_ERR_CORRUPT},
        {"chunk with wrong magic", patched(25, 0), 0, STORE_ERR_CORRUPT},
        {"record never closed (data size 0)", patched(16, 0), 0, SYS_ERR_NOT_FOUND},
        {"cut inside the header", image.substr(0, 10), STORE_ERR_CORRUPT, 0},
        {"empty", Bytes(), SYS_ERR_NOT_FOUND, 0},
    };
    for (const Case& c : cases) {
        c_GUIB_Store store(c.bytes.data(), uint32_t(c.bytes.size()));
        ASSERT_EQ(store.OpenRecord({1, 1, nullptr}), c.open) << c.what;
        // The chunk answer means something only for a record that opened; for the other cases the
        // 0 in that column is a filler.
        if (c.open == 0) {
            int error = -1;
            Chunk(&store, 1, &error);
            EXPECT_EQ(error, c.chunk) << c.what;
        }
    }
}

}  // namespace

namespace {

TEST(RecordStore, LookupsInRecordsOfManyBlocksAnswerAsAWalkWould) {
    c_GUIB_Store store;
    ASSERT_EQ(store.CreateRecord({1, 1, nullptr}), 0);
    for (uint32_t i = 0; i < 300; ++i) {
        const std::string data = "chunk" + std::to_string(i);
        // Numbers 0 to 49 are used twice, and the write accepts the repetition. Together with the
        // 100 empty records this makes 400 blocks in one record.
        ASSERT_EQ(store.WriteChunk(i % 250, data.data(), uint32_t(data.size())), 0);  // 250..299 repeat numbers
        if (i % 3 == 0) {
            ASSERT_EQ(store.CreateRecord({9, i, nullptr}), 0);
            ASSERT_EQ(store.CloseRecord(), 0);
        }
    }
    ASSERT_EQ(store.CloseRecord(), 0);
    Bytes image(reinterpret_cast<const char*>(store.GetImage()), store.GetUsed());

    c_GUIB_Store intact(image.data(), uint32_t(image.size()));
    ASSERT_EQ(intact.OpenRecord({1, 1, nullptr}), 0);
    EXPECT_EQ(Chunk(&intact, 0), "chunk0");
    EXPECT_EQ(Chunk(&intact, 249), "chunk249");
    EXPECT_EQ(Chunk(&intact, 10), "chunk10");  // the first of two chunks numbered 10
    int error = 0;
    // The numbers end at 249, so 250 is the first one absent.
    Chunk(&intact, 250, &error);
    EXPECT_EQ(error, SYS_ERR_NOT_FOUND);
    // Records were added for multiples of 3 only: 297 is one, 298 is not.
    EXPECT_EQ(intact.OpenRecord({9, 297, nullptr}), 0);
    EXPECT_EQ(intact.CloseRecord(), 0);
    EXPECT_EQ(intact.OpenRecord({9, 298, nullptr}), SYS_ERR_NOT_FOUND);

    // A damaged block in the middle: what lies before it is found, anything after it answers corrupt.
    const size_t middle = image.find("chunk150") - 24;
    // The search finds the chunk's data, and 24 bytes before it the header begins, so this spoils
    // the first byte of its magic.
    image[middle] = 'X';
    c_GUIB_Store damaged(image.data(), uint32_t(image.size()));
    // The outer record has an intact header and still opens; the damage shows only in lookups that
    // have to get past it.
    ASSERT_EQ(damaged.OpenRecord({1, 1, nullptr}), 0);
    EXPECT_EQ(Chunk(&damaged, 120), "chunk120");
    // The chunk exists, but it lies behind the damage. Corrupt is the answer, not "not found",
    // since a walk cannot tell what follows a broken block.
    Chunk(&damaged, 200, &error);
    EXPECT_EQ(error, STORE_ERR_CORRUPT);
    EXPECT_EQ(damaged.OpenRecord({9, 297, nullptr}), STORE_ERR_CORRUPT);
}

}  // namespace
