// Reading LZW members through the chunk reader: slices, chunk boundaries, the one-chunk cache, and chunks that
// are damaged or lie about their lengths.
#include <fstream>

#include "bftest.h"

namespace {

using bftest::BigFileTest;
using bftest::Boxes;
using bftest::Win;

constexpr uint32_t kChunk = 1000;

class ChunkTest : public BigFileTest {
  protected:
    // One LZW member of 5 chunks; its data begins right after the 52-byte header.
    void SetUp() override {
        BigFileTest::SetUp();
        content = bftest::Content(5 * kChunk, 5);
        path = dir + "/c.cbf";
        bftest::WriteArchive(path, {{"C.BIN", content, bf::PackMethod::Lzw, kChunk}});
        std::string bytes = testsupport::ReadFile(path);
        for (uint64_t at = 52, done = 0; done < content.size();) {
            chunks.push_back(at);
            done += Get32(bytes, at + 8);
            at += 12 + Get32(bytes, at + 4);
        }
        ASSERT_EQ(chunks.size(), 5u);
    }
    static uint32_t Get32(const std::string& b, uint64_t at) {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(uint8_t(b[at + i])) << (8 * i);
        return v;
    }
    void Poke(uint64_t at, const std::string& bytes) {
        std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(std::streamoff(at));
        file.write(bytes.data(), std::streamsize(bytes.size()));
    }
    void Poke32(uint64_t at, uint32_t v) {
        std::string b(4, 0);
        for (int i = 0; i < 4; ++i) b[i] = char(v >> (8 * i));
        Poke(at, b);
    }
    // Ruins a chunk's code stream but keeps its header, so only decoding it again would notice.
    void RuinStream(size_t chunk) { Poke(chunks[chunk] + 12, std::string(8, '\xff')); }
    void MountIt() {
        Start();
        ASSERT_EQ(BF_AddArchive(Win(path).c_str(), 0), BF_OK);
    }

    std::string content, path;
    std::vector<uint64_t> chunks;
};

TEST_F(ChunkTest, SlicesOfAnySizeReadTheSameBytes) {
    MountIt();
    for (uint32_t slice : {1u, 7u, 999u, 1000u, 1001u, 4096u, 1u << 20})
        EXPECT_TRUE(bftest::Same(ReadMember("c.bin", slice), content)) << slice;
}

TEST_F(ChunkTest, OneByteSlicesDecodeEveryChunkOnce) {
    MountIt();
    BF_Handle h = BF_OpenEx("c.bin", 0, 0);
    std::string got;
    char c;
    while (BF_Read(h, &c, 1) == 1) {
        got += c;
        // Once a chunk has delivered its first byte, its stream is ruined on disk: the rest must come from cache.
        if (got.size() % kChunk == 1) RuinStream(got.size() / kChunk);
    }
    EXPECT_TRUE(bftest::Same(got, content));
    EXPECT_TRUE(Boxes::texts.empty());
    BF_Close(h);
}

TEST_F(ChunkTest, ReadAcrossABoundaryLeavesTheSecondChunkCached) {
    MountIt();
    BF_Handle h = BF_OpenEx("c.bin", 0, 0);
    std::string buffer(20, 0);
    BF_Seek(h, kChunk - 10, 0);
    ASSERT_EQ(BF_Read(h, buffer.data(), 20), 20u);
    EXPECT_EQ(buffer, content.substr(kChunk - 10, 20));
    RuinStream(0);
    RuinStream(1);
    ASSERT_EQ(BF_Read(h, buffer.data(), 20), 20u);  // still inside chunk 2: from the cache
    EXPECT_EQ(buffer, content.substr(kChunk + 10, 20));
    BF_Seek(h, 0, 0);
    testing::internal::CaptureStdout();
    EXPECT_EQ(BF_Read(h, buffer.data(), 1), 0u);  // chunk 1 must be decoded again, and is ruined
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Boxes::texts, std::vector<std::string>{""});
    BF_Close(h);
}

TEST_F(ChunkTest, SeekingBackwardAndForwardFindsTheRightChunk) {
    MountIt();
    BF_Handle h = BF_OpenEx("c.bin", 0, 0);
    for (uint64_t at : {4500u, 100u, 2999u, 3000u, 0u, 4999u}) {
        char c = 0;
        BF_Seek(h, at, 0);
        ASSERT_EQ(BF_Read(h, &c, 1), 1u) << at;
        EXPECT_EQ(c, content[at]) << at;
    }
    BF_Close(h);
}

TEST_F(ChunkTest, DamagedChunkMagicFailsTheReadAndPrompts) {
    Poke(chunks[3], "[..)");
    MountIt();
    BF_Handle h = BF_OpenEx("c.bin", 0, 0);
    Boxes::script = {plat::Answer::Retry};
    EXPECT_TRUE(bftest::Same(ReadAll(h, 500), content.substr(0, 3 * kChunk)));
    EXPECT_EQ(Boxes::texts.size(), 2u);  // the retry fails again, then cancel
    BF_Close(h);
}

TEST_F(ChunkTest, ChunksThatLieAboutTheirLengthsFailWithoutCrashing) {
    struct Case {
        const char* what;
        uint64_t field;  // offset from the chunk's start: 4 packed, 8 unpacked
        int64_t change;  // added to the field
        size_t chunk;
    } cases[] = {
        {"packed length past the file end", 4, 1 << 24, 1},
        {"packed length one short", 4, -1, 1},
        {"packed length one over", 4, 1, 1},
        {"unpacked length one short", 8, -1, 1},
        {"unpacked length past the member", 8, 5 * kChunk, 4},
        {"unpacked length near 4 GiB", 8, 0xFFFF0000ll, 0},
    };
    const std::string original = testsupport::ReadFile(path);
    for (const Case& c : cases) {
        testsupport::WriteFile(path, original);
        Poke32(chunks[c.chunk] + c.field, uint32_t(Get32(original, chunks[c.chunk] + c.field) + c.change));
        Start();
        ASSERT_EQ(BF_AddArchive(Win(path).c_str(), 0), BF_OK);
        testing::internal::CaptureStdout();
        std::string got = ReadMember("c.bin", 300);
        testing::internal::GetCapturedStdout();
        EXPECT_LT(got.size(), content.size()) << c.what;
        EXPECT_TRUE(bftest::Same(got, content.substr(0, got.size()))) << c.what;
        BF_Exit();
        started = false;
    }
}

TEST_F(ChunkTest, MemberSizeLargerThanItsChunksEndsAtTheLastChunk) {
    // The directory sits right after the member: walking on finds no chunk there.
    std::string bytes = testsupport::ReadFile(path);
    uint64_t dirOffset = 0;
    for (int i = 0; i < 8; ++i) dirOffset |= uint64_t(uint8_t(bytes[20 + i])) << (8 * i);
    Poke32(dirOffset + 20, 5 * kChunk + 1);
    MountIt();
    EXPECT_TRUE(bftest::Same(ReadMember("c.bin", kChunk), content));
    EXPECT_EQ(Boxes::texts.size(), 1u);
}

}  // namespace
