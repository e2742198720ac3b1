// SHA-256 of the system's library against the published digests, in one piece and block by block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sha256.h"

namespace {

// Checks the one-shot function and the incremental context against the same published digests,
// turned into lower-case hex, high four bits first. The context is reused without being rebuilt,
// so taking a digest must also reset it.
std::string Hex(const uint8_t* digest) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < plat::kSha256Bytes; ++i) {
        text += kDigits[digest[i] >> 4];
        text += kDigits[digest[i] & 15];
    }
    return text;
}

struct Known {
    std::string content;
    const char* digest;
};

// The empty text checks a digest with no input at all, and the million letters force many internal
// blocks.
const Known kKnown[] = {
    {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
    {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
};

TEST(PlatformSha256, OneShotGivesThePublishedDigests) {
    for (const Known& known : kKnown) {
        uint8_t digest[plat::kSha256Bytes] = {};
        ASSERT_TRUE(plat::Sha256Digest(known.content.data(), known.content.size(), digest));
        EXPECT_EQ(Hex(digest), known.digest) << known.content.size() << " bytes";
    }
}

TEST(PlatformSha256, BlocksOfAnySizeGiveTheSameDigestAndFinalStartsAnew) {
    plat::Sha256 context;
    ASSERT_TRUE(context.Ok());
    // The same context twice over every case: a digest taken must not leak into the next one.
    for (int round = 0; round < 2; ++round) {
        for (const Known& known : kKnown) {
            size_t step = 1;
            // The offset moves by the old step before the step grows, so pieces of 1, 4, 13 and 40
            // bytes start at 0, 1, 5 and 18, off the block boundaries. The last is cut to what
            // remains: "abc" goes in as 1 and 2 bytes. Empty content never enters the loop, so
            // Final runs without an Update.
            for (size_t at = 0; at < known.content.size(); at += step, step = step * 3 + 1)
                context.Update(known.content.data() + at, std::min(step, known.content.size() - at));
            uint8_t digest[plat::kSha256Bytes] = {};
            ASSERT_TRUE(context.Final(digest));
            EXPECT_EQ(Hex(digest), known.digest) << known.content.size() << " bytes, round " << round;
        }
    }
}

}  // namespace
