// The Western code page's one table and its conversions: every byte survives the way to Unicode and back, the
// table holds the characters Windows gives those bytes, and UTF-8 that the code page cannot hold is told apart.
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(CodePage, EveryByteComesBackFromUnicodeAndUtf8) {
    for (int value = 0; value < 256; ++value) {
        const auto byte = static_cast<uint8_t>(value);
        uint8_t back = 0;
        ASSERT_TRUE(plat::UnicodeToWestern(plat::WesternToUnicode(byte), &back)) << value;
        EXPECT_EQ(back, byte);
        const std::string text(1, static_cast<char>(byte));
        std::string again;
        EXPECT_TRUE(plat::WesternFromUtf8(plat::Utf8FromWestern(text), &again)) << value;
        EXPECT_EQ(again, text) << value;
    }
}

TEST(CodePage, HoldsTheCharactersWindowsGivesItsBytes) {
    const struct {
        uint8_t byte;
        uint16_t unicode;
        bool unassigned;
    } cases[] = {{0x41, 0x41, false}, {0x80, 0x20AC, false}, {0x81, 0x81, true},  {0x8A, 0x160, false},
                 {0x8D, 0x8D, true},  {0x8F, 0x8F, true},    {0x90, 0x90, true},  {0x99, 0x2122, false},
                 {0x9D, 0x9D, true},  {0x9F, 0x178, false},  {0xA0, 0xA0, false}, {0xE9, 0xE9, false},
                 {0xFF, 0xFF, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(plat::WesternToUnicode(c.byte), c.unicode) << int(c.byte);
        EXPECT_EQ(plat::IsUnassignedWestern(c.byte), c.unassigned) << int(c.byte);
    }
    uint8_t byte = 0;
    EXPECT_FALSE(plat::UnicodeToWestern(0x65E5, &byte));  // a CJK character
    EXPECT_FALSE(plat::UnicodeToWestern(0x100, &byte));
}

TEST(CodePage, TellsUtf8ItCannotHold) {
    const struct {
        std::string utf8;
        bool whole;
        std::string western;
    } cases[] = {
        {"Spiele Gr\xC3\xB6\xC3\x9F"
         "e \xC3\xA9",
         true,
         "Spiele Gr\xF6\xDF"
         "e \xE9"},
        {"\xE2\x82\xAC 5", true, "\x80 5"},
        {"\xE6\x97\xA5 x", false, "? x"},  // a character the code page lacks
        {"bad \xE9", false, "bad ?"},      // Latin-1, not UTF-8
        {"\xC0\xAF", false, "??"},         // an overlong slash
        {"\xED\xA0\x80", false, "???"},    // a surrogate
        {"cut \xC3", false, "cut ?"},      // a sequence cut short
        {"\xF0\x9F\x98\x80", false, "?"},  // outside the basic plane
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_EQ(plat::WesternFromUtf8(c.utf8, &out), c.whole) << c.utf8;
        EXPECT_EQ(out, c.western) << c.utf8;
    }
}

}  // namespace
