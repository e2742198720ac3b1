// The chunk decoder: code widths, the special code, its four failure messages, the table limit, and streams
// made by the archive writer's encoder.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bigfile/bigfile.h"
#include "bigfile/cbfwriter.h"

namespace {

// Packs codes least significant bit first with the widths the decoder expects: 9 bits, one more as soon as
// the decoder's next code + 1 reaches the width's power of two (it defines one entry per code after the first).
std::vector<uint8_t> Stream(const std::vector<uint32_t>& codes, bool endCode = true) {
    std::vector<uint8_t> out;
    uint64_t bits = 0;
    unsigned count = 0, width = 9;
    uint32_t next = 257;
    auto put = [&](uint32_t code) {
        bits |= uint64_t(code) << count;
        count += width;
        while (count >= 8) {
            out.push_back(uint8_t(bits));
            bits >>= 8;
            count -= 8;
        }
    };
    for (size_t k = 0; k < codes.size(); ++k) {
        put(codes[k]);
        if (k >= 1 && ++next + 1 == (1u << width)) ++width;
    }
    if (endCode) put(256);
    if (count) out.push_back(uint8_t(bits));
    return out;
}

struct Decoded {
    bool ok;
    std::string output;  // the whole output buffer
    std::string printed;
};

Decoded Decode(const std::vector<uint8_t>& stream, uint32_t outputSize) {
    std::vector<uint8_t> output(outputSize, 0);
    ::testing::internal::CaptureStdout();
    LZW_Context* context = LZW_Create(output.data(), outputSize, stream.data(), uint32_t(stream.size()));
    EXPECT_NE(context, nullptr);
    bool ok = LZW_Decode(context);
    LZW_Free(context);
    std::fflush(stdout);
    std::string printed = ::testing::internal::GetCapturedStdout();
    return {ok, std::string(output.begin(), output.end()), printed};
}

TEST(LzwDecode, EndCodeAloneDecodesToNothing) {
    Decoded d = Decode(Stream({}), 4);
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.output, std::string(4, '\0'));
    EXPECT_EQ(d.printed, "");
}

TEST(LzwDecode, CodeEqualToNextCodeRepeatsPreviousStringAndItsFirstByte) {
    Decoded d = Decode(Stream({'A', 257}), 3);
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.output, "AAA");
}

TEST(LzwDecode, DictionaryCodesCopyEarlierOutput) {
    // "AB" then 257 = "AB", 258 = "BA": ABABBA... standard LZW of "ABABABA".
    Decoded d = Decode(Stream({'A', 'B', 257, 259}), 7);
    EXPECT_TRUE(d.ok);
    EXPECT_EQ(d.output, "ABABABA");
}

TEST(LzwDecode, CodesWidenAfterCodes510And1022AreDefined) {
    // 768 literal codes: the 256th is the first read with 10 bits, the 768th the first with 11 bits.
    std::vector<uint32_t> codes(768, 'x');
    codes[255] = 'y';
    codes[767] = 'z';
    Decoded d = Decode(Stream(codes), 768);
    ASSERT_TRUE(d.ok) << d.printed;
    std::string expected(768, 'x');
    expected[255] = 'y';
    expected[767] = 'z';
    EXPECT_EQ(d.output, expected);
}

TEST(LzwDecode, StreamWithoutEndCodeFailsWithTheInputMessage) {
    Decoded d = Decode(Stream({'A'}, false), 16);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.printed, "\n Selhala funkce LZW_Input\n");
}

TEST(LzwDecode, CodeBeyondNextCodeNamesKeyCountAndKey) {
    std::vector<uint32_t> codes(34, 'q');  // 33 definitions: the next code is 290
    codes.push_back(300);
    Decoded d = Decode(Stream(codes), 100);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.printed, "Selhala funkce LZW_ComposeKey ( KeyCount = 290 Key = 300 )\n\n Selhala funkce LZW_AddKey\n");
}

TEST(LzwDecode, CodeEqualToNextCodeAsFirstCodeFails) {
    Decoded d = Decode(Stream({257}), 8);
    EXPECT_FALSE(d.ok);
    EXPECT_EQ(d.printed, "Selhala funkce LZW_ComposeKey\n");
}

TEST(LzwDecode, StringsThatDoNotFitTheOutputFail) {
    struct Case {
        std::vector<uint32_t> codes;
        uint32_t outputSize;
    } cases[] = {
        {{'A', 'B'}, 1},       // a byte code past the end
        {{'A', 'B', 257}, 3},  // a dictionary string past the end
        {{'A', 257}, 2},       // the special code past the end
    };
    for (const Case& c : cases) {
        Decoded d = Decode(Stream(c.codes), c.outputSize);
        EXPECT_FALSE(d.ok) << c.outputSize;
        EXPECT_NE(d.printed.find("Selhala funkce LZW_ComposeKey"), std::string::npos);
    }
}

TEST(LzwDecode, TableHoldsCodesUpTo65537AndNoMore) {
    // Each code after the first defines one entry: 65,282 codes define up to 65,537; one more overflows.
    std::vector<uint32_t> codes(65282, 'a');
    Decoded full = Decode(Stream(codes), 65283);
    EXPECT_TRUE(full.ok) << full.printed;
    codes.push_back('a');
    Decoded over = Decode(Stream(codes), 65283);
    EXPECT_FALSE(over.ok);
    EXPECT_EQ(over.printed, "\n Selhala funkce LZW_AddKey\n");
}

TEST(LzwDecode, GarbageStreamsFailOrSucceedWithinTheirBuffers) {
    std::mt19937 rng(7);
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> stream(rng() % 200);
        for (auto& b : stream) b = uint8_t(rng());
        uint32_t outputSize = rng() % 600;
        Decoded d = Decode(stream, outputSize);  // under the sanitizers: no access outside either buffer
        EXPECT_EQ(d.output.size(), outputSize);
    }
}

// The encoder's streams decode to what went in, in exact-size buffers, whatever the data.
TEST(LzwEncode, StreamsDecodeToTheirInput) {
    std::mt19937 rng(3);
    std::vector<std::pair<const char*, std::string>> inputs = {{"empty", ""}, {"one byte", "x"}};
    inputs.push_back({"runs", std::string(100000, 'a')});
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "word" + std::to_string(rng() % 500) + ' ';
    inputs.push_back({"text", text});
    std::string noise(300000, 0);
    for (char& c : noise) c = char(rng());
    inputs.push_back({"noise", noise});
    for (const auto& [what, input] : inputs) {
        size_t done = 0;
        std::string decoded;
        do {
            std::vector<uint8_t> stream;
            size_t used =
                bf::LzwEncodeChunk(reinterpret_cast<const uint8_t*>(input.data()) + done, input.size() - done, &stream);
            Decoded d = Decode(stream, uint32_t(used));
            ASSERT_TRUE(d.ok) << what << d.printed;
            decoded += d.output;
            done += used;
        } while (done < input.size());
        EXPECT_TRUE(decoded == input) << what;
    }
}

// The coder keeps its dictionary from chunk to chunk on a thread without clearing it: chunks of mixed sizes, many
// more than the rounds it counts before it clears, each come out as they do on a fresh thread and decode.
TEST(LzwEncode, ChunksAfterManyOthersAreTheSameAsOnAFreshThread) {
    std::mt19937 rng(9);
    std::string text;
    while (text.size() < 400000) text += "token" + std::to_string(rng() % 3000) + (rng() % 7 ? " " : "\n");
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    std::vector<std::pair<size_t, size_t>> chunks;  // start, size
    for (int i = 0; i < 150; ++i) {
        const size_t size = i % 5 == 0 ? 100000 : size_t(1 + rng() % 3000);
        chunks.push_back({rng() % (text.size() - size), size});
    }
    std::vector<std::vector<uint8_t>> here(chunks.size()), fresh(chunks.size());
    std::vector<size_t> usedHere(chunks.size()), usedFresh(chunks.size());
    for (size_t i = 0; i < chunks.size(); ++i)
        usedHere[i] = bf::LzwEncodeChunk(bytes + chunks[i].first, chunks[i].second, &here[i]);
    for (size_t i = 0; i < chunks.size(); ++i)
        std::thread([&, i] {
            usedFresh[i] = bf::LzwEncodeChunk(bytes + chunks[i].first, chunks[i].second, &fresh[i]);
        }).join();
    for (size_t i = 0; i < chunks.size(); ++i) {
        ASSERT_EQ(usedHere[i], chunks[i].second) << i;
        EXPECT_EQ(usedFresh[i], usedHere[i]) << i;
        EXPECT_TRUE(here[i] == fresh[i]) << "chunk " << i;
        Decoded d = Decode(here[i], uint32_t(usedHere[i]));
        ASSERT_TRUE(d.ok) << i << d.printed;
        EXPECT_TRUE(d.output == text.substr(chunks[i].first, chunks[i].second)) << i;
    }
}

TEST(LzwEncode, ChunkEndsBeforeTheDecoderTableOverflows) {
    // Incompressible bytes define an entry per code: a 1 MB chunk must stop early, at the table's limit.
    std::mt19937 rng(11);
    std::vector<uint8_t> noise(1 << 20);
    for (auto& b : noise) b = uint8_t(rng());
    std::vector<uint8_t> stream;
    size_t used = bf::LzwEncodeChunk(noise.data(), noise.size(), &stream);
    EXPECT_LT(used, noise.size());
    EXPECT_GT(used, 65282u);
    Decoded d = Decode(stream, uint32_t(used));
    ASSERT_TRUE(d.ok) << d.printed;
    EXPECT_TRUE(d.output == std::string(noise.begin(), noise.begin() + used));
}

// Chunks coded apart and joined (as the packer codes them on several threads), each starting where the one before
// ended, are the member: with text that fills whole chunks, noise whose chunks end early and shift every chunk after
// them, then text again.
TEST(LzwEncode, ChunksCodedApartAndJoinedAreTheMember) {
    std::mt19937 rng(5);
    std::vector<uint8_t> data;
    for (int i = 0; data.size() < 700000; ++i) {
        const std::string line = "line " + std::to_string(i % 977) + " of the member\n";
        data.insert(data.end(), line.begin(), line.end());
    }
    for (int i = 0; i < 300000; ++i) data.push_back(uint8_t(rng()));
    for (size_t i = 0; i < 500000; ++i) data.push_back(uint8_t("abcabd"[i % 6]));
    std::vector<uint8_t> member, joined;
    ASSERT_TRUE(bf::LzwEncodeMember(data.data(), data.size(), 131072, &member));
    size_t chunks = 0, early = 0;
    for (size_t done = 0; done < data.size(); ++chunks) {
        std::vector<uint8_t> stream;
        const size_t size = std::min<size_t>(data.size() - done, 131072);
        const size_t used = bf::LzwEncodeChunk(data.data() + done, size, &stream);
        early += used < size;
        bf::AppendLzwChunk(stream, used, &joined);
        done += used;
    }
    EXPECT_TRUE(joined == member);
    EXPECT_GT(early, 0u) << chunks << " chunks, none ended early";
}

// A member coded with a limit (what the automatic method does: chunks only when smaller than the content) gives up
// once its chunks reach the limit, and is otherwise the same as one coded without.
TEST(LzwEncode, MemberGivesUpOnlyOnceItsChunksReachTheLimit) {
    std::mt19937 rng(7);
    std::vector<uint8_t> noise(300000), text;
    for (auto& b : noise) b = uint8_t(rng());
    for (int i = 0; text.size() < 300000; ++i) {
        const std::string line = "entry " + std::to_string(i % 311) + "\n";
        text.insert(text.end(), line.begin(), line.end());
    }
    std::vector<uint8_t> limited, whole;
    EXPECT_FALSE(bf::LzwEncodeMember(noise.data(), noise.size(), 65536, &limited, noise.size()));
    EXPECT_TRUE(bf::LzwEncodeMember(noise.data(), noise.size(), 65536, &whole));
    EXPECT_GE(limited.size(), noise.size());
    EXPECT_LE(limited.size(), whole.size());

    limited.clear();
    whole.clear();
    EXPECT_TRUE(bf::LzwEncodeMember(text.data(), text.size(), 65536, &limited, text.size()));
    EXPECT_TRUE(bf::LzwEncodeMember(text.data(), text.size(), 65536, &whole));
    EXPECT_TRUE(limited == whole);
    // A limit the whole member reaches exactly still counts as reached.
    std::vector<uint8_t> exact;
    EXPECT_FALSE(bf::LzwEncodeMember(text.data(), text.size(), 65536, &exact, whole.size()));
}

}  // namespace
