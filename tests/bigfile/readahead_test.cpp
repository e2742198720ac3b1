// Members read in order with their chunks decoded ahead: the same bytes as BF_Read whatever the number of
// decoding threads, the budget and the reads, members skipped or left half read, and a damaged chunk told with
// the plain reader's messages and prompts.
#include <fstream>

#include "bftest.h"
#include "bigfile/readahead.h"

namespace {

using bftest::BigFileTest;
using bftest::Boxes;
using bftest::Win;

constexpr uint32_t kChunk = 1000;

class ReadAheadTest : public BigFileTest {
  protected:
    // Reads names[index] through the reader in slices of `slice` bytes, `limit` bytes at most.
    static std::string ReadThrough(bf::ReadAhead& reader, size_t index, uint32_t slice, size_t limit = SIZE_MAX) {
        const BF_Handle handle = reader.Open(index);
        std::string out;
        if (!handle) return out;
        std::vector<char> buffer(slice);
        while (out.size() < limit) {
            const uint32_t got = reader.Read(handle, buffer.data(), slice);
            if (got == 0) break;
            out.append(buffer.data(), got);
        }
        reader.Close(handle);
        return out.substr(0, std::min(out.size(), limit));
    }
};

// A run of LZW members across chunk boundaries, with stored and scrambled members, an empty one, one of chunks too
// large to be read ahead, a name that is not there and a null one among them; some members are passed over, some
// left half read.
TEST_F(ReadAheadTest, DeliversWhatBfReadDeliversWhateverTheThreadsAndTheBudget) {
    std::vector<bftest::Member> members;
    std::vector<std::string> names;
    for (uint32_t i = 0; i < 40; ++i) {
        const bf::PackMethod method = i % 13 == 5   ? bf::PackMethod::Store
                                      : i % 13 == 9 ? bf::PackMethod::Scramble
                                                    : bf::PackMethod::Lzw;
        // Sizes on and around chunk boundaries and the empty member.
        const size_t size = i == 3 ? 0 : (i * 997) % 9000 + (i % 4 == 0 ? kChunk - i % 3 : 1);
        names.push_back("RUN\\M" + std::to_string(100 + i) + ".BIN");
        members.push_back({names.back(), bftest::Content(size, i), method, kChunk});
    }
    // Chunks too large to be read ahead: the plain reader takes the member.
    names.push_back("RUN\\M999.BIN");
    members.push_back({names.back(), bftest::Content(5u << 20 | 123, 99), bf::PackMethod::Lzw, 5u << 20});
    Start();
    ASSERT_EQ(Mount("run.cbf", members), BF_OK);
    std::vector<const char*> run;
    for (const std::string& name : names) run.push_back(name.c_str());
    run.insert(run.begin() + 7, "RUN\\ABSENT.BIN");
    run.insert(run.begin() + 20, nullptr);
    auto expected = [&](size_t index) -> std::string {
        if (!run[index]) return "";
        for (const bftest::Member& m : members)
            if (m.name == run[index]) return m.data;
        return "";
    };

    struct Case {
        int threads;
        size_t budget;
        uint32_t slice;
    } cases[] = {
        {0, bf::ReadAhead::kDefaultBudget, 4096}, {1, 1, kChunk},    {3, 1, 1},
        {3, 3 * kChunk, 777},                     {2, 64u << 10, 65536}, {3, bf::ReadAhead::kDefaultBudget, 1500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, budget " << c.budget << ", slice " << c.slice);
        bf::ReadAhead reader(run, c.threads, c.budget);
        EXPECT_EQ(reader.Threads(), size_t(c.threads));
        for (size_t index = 0; index < run.size(); ++index) {
            if (index % 11 == 4) continue;  // passed over
            const size_t limit = index % 6 == 1 ? expected(index).size() / 2 : SIZE_MAX;
            const std::string want = expected(index).substr(0, std::min(limit, expected(index).size()));
            EXPECT_TRUE(bftest::Same(ReadThrough(reader, index, c.slice, limit), want)) << index;
        }
    }
    EXPECT_TRUE(Boxes::texts.size() == std::size(cases)) << "one prompt per run, for the name that is not there";
}

// A chunk whose stream does not decode, or whose header is damaged, in the middle of the run: the bytes before it
// come, then the plain reader's messages and Retry/Cancel prompts, as if the member were read with BF_Read; the
// members after it read whole.
TEST_F(ReadAheadTest, DamagedChunkGivesThePlainReadersMessagesAndPrompts) {
    const std::string first = bftest::Content(3 * kChunk + 10, 1), damaged = bftest::Content(5 * kChunk, 2),
                      after = bftest::Content(4 * kChunk, 3);
    struct Case {
        const char* what;
        uint64_t offset;  // from the start of the damaged member's third chunk
        std::string bytes;
    } cases[] = {{"stream", 12, std::string(8, '\xff')}, {"chunk magic", 0, "[..)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bftest::WriteArchive(dir + "/a.cbf", {{"A.BIN", first, bf::PackMethod::Lzw, kChunk},
                                              {"C.BIN", after, bf::PackMethod::Lzw, kChunk}});
        // The damaged member alone in its archive, so its chunks begin right after the 52-byte header.
        bftest::WriteArchive(dir + "/b.cbf", {{"B.BIN", damaged, bf::PackMethod::Lzw, kChunk}});
        const std::string bytes = testsupport::ReadFile(dir + "/b.cbf");
        uint64_t at = 52;
        for (int chunk = 0; chunk < 2; ++chunk) {
            uint32_t packed = 0;
            for (int i = 0; i < 4; ++i) packed |= uint32_t(uint8_t(bytes[at + 4 + i])) << (8 * i);
            at += 12 + packed;
        }
        {
            std::fstream file(dir + "/b.cbf", std::ios::in | std::ios::out | std::ios::binary);
            file.seekp(std::streamoff(at + c.offset));
            file.write(c.bytes.data(), std::streamsize(c.bytes.size()));
        }
        Start();
        ASSERT_EQ(BF_AddArchive(Win(dir + "/a.cbf").c_str(), 0), BF_OK);
        ASSERT_EQ(BF_AddArchive(Win(dir + "/b.cbf").c_str(), 0), BF_OK);

        // The plain reader, in slices that end on chunk boundaries (a read is delivered whole or not at all): Retry
        // once, then Cancel.
        Boxes::texts.clear();
        Boxes::script = {plat::Answer::Retry};
        testing::internal::CaptureStdout();
        const std::string plain = ReadMember("B.BIN", 500);
        const std::string plainSaid = testing::internal::GetCapturedStdout();
        const std::vector<std::string> plainBoxes = Boxes::texts;
        EXPECT_TRUE(bftest::Same(plain, damaged.substr(0, 2 * kChunk)));

        Boxes::texts.clear();
        Boxes::script = {plat::Answer::Retry};
        bf::ReadAhead reader({"A.BIN", "B.BIN", "C.BIN"}, 2);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(bftest::Same(ReadThrough(reader, 0, 4096), first));
        EXPECT_TRUE(bftest::Same(ReadThrough(reader, 1, 500), plain));
        const std::string said = testing::internal::GetCapturedStdout();
        EXPECT_EQ(said, plainSaid);
        EXPECT_EQ(Boxes::texts, plainBoxes);
        EXPECT_TRUE(bftest::Same(ReadThrough(reader, 2, 4096), after));
        BF_Exit();
        started = false;
    }
}

}  // namespace
