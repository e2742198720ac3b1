// Memory, string and numeric services: the ordering, splitting, comment and number rules the definition files
// and path handling depend on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "system/system.h"

namespace {

// Checks two forms of one ordering: StrCompare answers -1, 0 or 1, and StrCompareCode answers 2, 0
// or 1 for the same pairs, so "less" is 2 there.
TEST(StrCompare, OrdersBytewiseWithPrefixFirstAndNullAsEmpty) {
    struct Case {
        const char* a;
        const char* b;
        int compare;
        int code;
    };
    // "\xE9" sorts after "z", so bytes compare as unsigned values; as signed ones 0xE9 would be
    // negative and come first. "ABC" comes before "ABCD" because it is a prefix, while "ABD" comes
    // after it at the third byte.
    const Case cases[] = {
        {"ABC", "ABCD", -1, 2}, {"ABD", "ABCD", 1, 1}, {nullptr, "", 0, 0}, {"", nullptr, 0, 0}, {"B", "A", 1, 1},
        {"A", "B", -1, 2},      {"abc", "abc", 0, 0},  {"a", "A", 1, 1},    {"\xE9", "z", 1, 1}, {nullptr, "x", -1, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StrCompare(c.a, c.b), c.compare) << (c.a ? c.a : "null") << " vs " << (c.b ? c.b : "null");
        EXPECT_EQ(StrCompareCode(c.a, c.b), c.code) << (c.a ? c.a : "null") << " vs " << (c.b ? c.b : "null");
    }
}

// Splits into a buffer prefilled with 'X' and returns everything before the first untouched byte.
std::string Split(const char* source, const char* delimiters, int* tokens) {
    // The filler shows how far StrSplit wrote, including zeros that a string comparison would
    // miss. It works only while no source text contains a capital X.
    char out[64];
    std::memset(out, 'X', sizeof out);
    *tokens = StrSplit(out, source, delimiters);
    size_t end = 0;
    while (end < sizeof out && out[end] != 'X') ++end;
    return std::string(out, end);
}

// Leading delimiters vanish and each later run becomes one zero: ",,a,,b" gives a, zero, b, zero,
// two tokens in four bytes. A trailing delimiter adds one more zero, so "a,b," takes five bytes,
// and a source without tokens still writes two zeros.
TEST(StrSplit, ReplacesDelimiterRunsByOneZero) {
    struct Case {
        const char* source;
        int tokens;
        // Built with explicit lengths, since the expected bytes contain zeros that would end a
        // plain literal early.
        std::string bytes;
    };
    const Case cases[] = {
        {",,a,,b", 2, std::string("a\0b\0", 4)}, {"a,b,", 2, std::string("a\0b\0\0", 5)},
        {"", 0, std::string("\0\0", 2)},         {",,,", 0, std::string("\0\0", 2)},
        {"word", 1, std::string("word\0", 5)},   {"ENG.backup.txt", 3, std::string("ENG\0backup\0txt\0", 15)},
    };
    for (const Case& c : cases) {
        int tokens = -1;
        // The sources need different delimiters: one that contains a dot is split at dots, the
        // others at commas.
        const char* delimiters = std::strchr(c.source, '.') ? "." : ",";
        EXPECT_EQ(Split(c.source, delimiters, &tokens), c.bytes) << c.source;
        EXPECT_EQ(tokens, c.tokens) << c.source;
    }
}

// The caller keeps inComment between lines. It goes in as the state at the start of a line and
// comes out as the state at its end; the answer is the length of the text kept.
TEST(StripComments, DropsLineCommentsAndCarriesBlockCommentsAcrossLines) {
    char out[64];
    int inComment = 0;
    // Everything up to the marker stays, including the space before it, which makes 7 characters.
    EXPECT_EQ(StripComments(out, "x = 1; // note", &inComment), 7);
    EXPECT_STREQ(out, "x = 1; ");
    EXPECT_EQ(inComment, 0);

    EXPECT_EQ(StripComments(out, "p /* q", &inComment), 2);
    EXPECT_STREQ(out, "p ");
    EXPECT_EQ(inComment, 1);
    // The line begins inside the block opened by the previous call, so nothing is kept and the
    // "//" has no meaning.
    EXPECT_EQ(StripComments(out, "still inside // not a line comment", &inComment), 0);
    EXPECT_STREQ(out, "");
    // The text resumes right after the closing marker, so the space is kept: " s" has length 2.
    EXPECT_EQ(StripComments(out, "r */ s", &inComment), 2);
    EXPECT_STREQ(out, " s");
    EXPECT_EQ(inComment, 0);

    EXPECT_EQ(StripComments(out, "a/*b*/c/*d*/e", &inComment), 3);
    EXPECT_STREQ(out, "ace");
    // A slash or star that doesn't form a marker is ordinary text, so all 21 characters remain.
    EXPECT_EQ(StripComments(out, "single / slash * star", &inComment), 21);
}

// Result 5 marks a character that isn't allowed, such as a leading space, a plus sign or a late
// minus, and the value is then left untouched. An empty text or a lone minus counts as 0. Too many
// digits are no error: 4294967297 is 2^32 + 1 and wraps to 1.
TEST(StrToInt, ParsesOptionalMinusAndDigitsOnly) {
    struct Case {
        const char* text;
        int result;
        int32_t value;
    };
    const Case cases[] = {
        {"-12", 0, -12},
        {"12a", 5, 777},
        {"", 0, 0},
        {"-", 0, 0},
        {"0042", 0, 42},
        {" 1", 5, 777},
        {"+1", 5, 777},
        {"1-", 5, 777},
        {"2147483647", 0, 2147483647},
        // 32-bit arithmetic: one past the largest value wraps.
        {"2147483648", 0, INT32_MIN},
        {"4294967297", 0, 1},
    };
    for (const Case& c : cases) {
        // The preset 777 reappears in the table wherever the call must not store anything.
        int32_t value = 777;
        EXPECT_EQ(StrToInt(&value, c.text), c.result) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

// The folder part keeps its final backslash, so folder and file name joined again give the
// original path. Without a backslash the whole text is the file name and the folder is empty.
TEST(PathParts, SplitAtTheLastBackslash) {
    char out[260];
    EXPECT_EQ(PathFolder(out, "D:\\GAMES\\X.EXE"), 9);
    EXPECT_STREQ(out, "D:\\GAMES\\");
    EXPECT_EQ(PathFolder(out, "X.EXE"), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(PathFileName(out, "D:\\GAMES\\X.EXE"), 5);
    EXPECT_STREQ(out, "X.EXE");
    EXPECT_EQ(PathFileName(out, "X.EXE"), 5);
    EXPECT_STREQ(out, "X.EXE");
    EXPECT_EQ(PathFileName(out, "C:\\DIR\\"), 0);
    EXPECT_STREQ(out, "");

    // Old content shows that a null path writes an empty string and doesn't leave the buffer as it
    // was.
    std::strcpy(out, "junk");
    EXPECT_EQ(PathFolder(out, nullptr), 0);
    EXPECT_STREQ(out, "");
    std::strcpy(out, "junk");
    EXPECT_EQ(PathFileName(out, nullptr), 0);
    EXPECT_STREQ(out, "");
}

TEST(StrCopyAndCase, AnswerLengthsAndConvertAsciiOnly) {
    char out[32] = "junk";
    EXPECT_EQ(StrCopy(out, nullptr), 0);
    EXPECT_STREQ(out, "");
    // A null destination is accepted and answers 0.
    EXPECT_EQ(StrCopy(nullptr, "x"), 0);
    // Lengths count bytes: six for "Hello " and one for 0xE9. The case calls leave that last byte
    // alone, as it lies outside ASCII.
    EXPECT_EQ(StrCopy(out, "Hello \xE9"), 7);
    EXPECT_EQ(StrUpper(out), 7);
    EXPECT_STREQ(out, "HELLO \xE9");
    EXPECT_EQ(StrLower(out), 7);
    EXPECT_STREQ(out, "hello \xE9");
    EXPECT_EQ(StrLength(nullptr), 0);
    EXPECT_EQ(StrUpper(nullptr), 0);
}

TEST(StrFormat, FormatsLikePrintfAndAnswersTheLength) {
    char out[64];
    EXPECT_EQ(StrFormat(out, "%s%02d.%s", "disk", 3, "cbf"), 10);
    EXPECT_STREQ(out, "disk03.cbf");
    EXPECT_EQ(StrFormat(out, "%c|%5d|%-3s|", 'x', -42, "ab"), 12);
    EXPECT_STREQ(out, "x|  -42|ab |");

    char small[8];
    // Eight bytes hold seven characters and the terminator. The answer is the 7 characters stored,
    // not the 17 the full text would need, which is what snprintf answers.
    EXPECT_EQ(StrFormatN(small, sizeof small, "%s", "longer than eight"), 7);
    EXPECT_STREQ(small, "longer ");
}

TEST(WideStrings, CopyCompareWidenAndFormat) {
    WChar wide[64];
    // Each byte becomes one wide unit of the same value, so 0xE9 stays 0xE9.
    EXPECT_EQ(StrToWide(wide, "A\xE9z"), 3);
    EXPECT_EQ(wide[1], 0xE9);
    EXPECT_EQ(WStrLength(wide), 3);
    WChar copy[64];
    EXPECT_EQ(WStrCopy(copy, wide), 3);
    EXPECT_EQ(WStrCompare(copy, wide), 0);
    // 0x100 doesn't fit in a byte, so the comparison has to look at whole units: it is greater
    // than 'z', though its low byte is 0.
    copy[2] = 0x100;
    EXPECT_EQ(WStrCompare(copy, wide), 1);
    // WStrCompare answers like StrCompareCode, with 2 for less; a null text counts as empty.
    EXPECT_EQ(WStrCompare(wide, copy), 2);
    EXPECT_EQ(WStrCompare(nullptr, wide), 2);
    EXPECT_EQ(WStrLength(nullptr), 0);

    WChar format[64];
    // In the wide format %s takes a wide string and %S a narrow one, so name is passed as WChar
    // and "free" as char. 2.25 with one decimal is a tie that goes to the even digit, giving 2.2.
    StrToWide(format, "%s: %d%% [%5.1f] %S %c");
    WChar name[8];
    StrToWide(name, "Disk");
    const int length = WStrFormat(wide, format, name, 42, 2.25, "free", 0x263A);
    WChar expected[64];
    StrToWide(expected, "Disk: 42% [  2.2] free ?");
    // StrToWide can't produce 0x263A from a single byte, so the question mark holds the place
    // until it is replaced here.
    expected[WStrLength(expected) - 1] = 0x263A;
    EXPECT_EQ(length, WStrLength(expected));
    EXPECT_EQ(WStrCompare(wide, expected), 0);
}

// The arguments are the element width, the number of elements and the value. Elements are stored
// low byte first, and the 0xEE behind them shows that the fill stops after width times count
// bytes.
TEST(MemFill, StoresElementsOfTheGivenWidth) {
    unsigned char bytes[10];
    std::memset(bytes, 0xEE, sizeof bytes);
    MemFill(bytes, 2, 3, 0x1234);
    const unsigned char two[] = {0x34, 0x12, 0x34, 0x12, 0x34, 0x12, 0xEE};
    EXPECT_EQ(std::memcmp(bytes, two, sizeof two), 0);

    std::memset(bytes, 0xEE, sizeof bytes);
    MemFill(bytes + 1, 4, 2, 0xA1B2C3D4);  // unaligned on purpose
    const unsigned char four[] = {0xEE, 0xD4, 0xC3, 0xB2, 0xA1, 0xD4, 0xC3, 0xB2, 0xA1, 0xEE};
    EXPECT_EQ(std::memcmp(bytes, four, sizeof four), 0);

    std::memset(bytes, 0xEE, sizeof bytes);
    // At width 1 only the low byte of the value, 0x34, is used.
    MemFill(bytes, 1, 3, 0x1234);
    const unsigned char one[] = {0x34, 0x34, 0x34, 0xEE};
    EXPECT_EQ(std::memcmp(bytes, one, sizeof one), 0);
    MemFill(nullptr, 4, 3, 1);
}

TEST(MemoryBlocks, AreZeroFilledWithSlackAndMovesHandleOverlap) {
    auto* block = static_cast<unsigned char*>(MemBlockAlloc(100));
    ASSERT_NE(block, nullptr);
    // A block has 16 zeroed bytes behind the 100 asked for, so the loop may read up to index 115.
    for (int i = 0; i < 116; ++i) ASSERT_EQ(block[i], 0) << i;
    MemBlockFree(block);
    // Adding the slack to a size this close to SIZE_MAX would wrap round to a tiny one, so the
    // request must fail.
    EXPECT_EQ(MemBlockAlloc(SIZE_MAX - 8), nullptr);

    char text[16] = "abcdef";
    // Source and target overlap by four bytes. Copying upwards would overwrite "cdef" before it
    // was read and give "abababab"; working from the back keeps it.
    MemMoveBack(text + 2, text, 6);
    EXPECT_EQ(std::string(text, 8), "ababcdef");
    // A null destination is ignored. The three bytes zeroed next leave the "b" at index 3 of
    // "ababcdef".
    MemCopy(nullptr, text, 3);
    MemZero(text, 3);
    EXPECT_EQ(std::string(text, 4), std::string("\0\0\0b", 4));
    EXPECT_EQ(ModuleRegister(TAG_MAIN, "Main"), 0);
    EXPECT_EQ(ModuleUnregister(TAG_MAIN), 0);
}

TEST(FloatHelpers, TruncateTowardZeroAndRoundTiesToEven) {
    EXPECT_EQ(FloatTrunc(-2.7f), -2.0f);
    EXPECT_EQ(FloatTrunc(2.7f), 2.0f);
    struct Case {
        float value;
        int32_t rounded;
    };
    // Ties go to the even neighbour: 2.5 gives 2, but 3.5 gives 4. A value beyond the 32-bit range
    // ends at INT32_MAX.
    const Case cases[] = {{2.5f, 2}, {3.5f, 4}, {-2.5f, -2}, {-2.6f, -3}, {0.49f, 0}, {1e20f, INT32_MAX}};
    for (const Case& c : cases) EXPECT_EQ(FloatRound(c.value), c.rounded) << c.value;
}

// The answer 1 means already started, and starts aren't counted: after two SysInit calls a single
// SysExit is enough for the next one to answer 0 again.
TEST(SysInit, SecondStartAnswersOneUntilStopped) {
    const SysInitParams params{12, "inst.log", nullptr};
    EXPECT_EQ(SysInit(&params), 0);
    EXPECT_EQ(SysInit(&params), 1);
    SysExit();
    EXPECT_EQ(SysInit(&params), 0);
    SysExit();
}

}  // namespace
