// Loading a data file and a language file over it, the lookups and their fallback, files that cannot be read.
#include <cstring>

#include "strings/stringids.h"
#include "strings/strings.h"
#include "strings_fixture.h"

namespace {

using DatabaseTest = StringDatabaseTest;

// The data file is read with ENG and the language file with GER, in that order. String 13 is first
// "Next" and then "Weiter", because the second load takes only the #GER line and skips the #ENG
// line after it.
TEST_F(DatabaseTest, LanguageFileOverlaysDataFile) {
    Write("Data.txt",
          "#define GAME Selvaran\n"
          "#300:\n#ENG $GAME$ Setup\n#GER $GAME$ Installation\n"
          "#400:\n#ENG game.exe\n"
          "#13:\n#ENG Next\n");
    Write("GER.txt", "#define X Weiter\n#13:\n#GER $X$\n#ENG ignored\n");
    ASSERT_EQ(ML_LoadDatabase("Data.txt", "ENG"), 1);
    ASSERT_EQ(ML_LoadLanguage("GER.txt", "GER"), 1);
    EXPECT_STREQ(ML_GetString(STR_NEXT), "Weiter");
    EXPECT_STREQ(ML_GetString(STR_WINDOW_TITLE), "Selvaran Setup") << "left as the data file set it";
    EXPECT_STREQ(ML_GetString(STR_GAME_PROGRAM), "game.exe");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(DatabaseTest, DefinesBelongToTheFileThatMadeThem) {
    Write("Data.txt", "#define GAME Selvaran\n#1:\n#ENG data\n#2:\n#ENG data two\n");
    Write("ENG.txt", "#1:\n#ENG lang\n#2:\n#ENG $GAME$\n#3:\n#ENG never\n");
    ASSERT_EQ(ML_LoadDatabase("Data.txt", "ENG"), 1);
    EXPECT_EQ(ML_LoadLanguage("ENG.txt", "ENG"), 0);
    EXPECT_EQ(Errors(), std::vector<std::string>{"$GAME$ - unknown define. (line 4)"});
    EXPECT_STREQ(ML_GetString(1), "lang") << "stored before the faulty line";
    EXPECT_STREQ(ML_GetString(2), "data two") << "the data file's text stays";
    EXPECT_FALSE(ML_HasText(3));
}

// After the clearing the fallback entry holds an empty text instead of no text. That is why string
// 5 reads as "" while the fallback still reports that it has text.
TEST_F(DatabaseTest, LoadDatabaseClearsTheTableAndEmptiesTheFallback) {
    ML_SetString(5, "old");
    ML_SetString(ML_FALLBACK_ID, "old fallback");
    Write("Data.txt", "#6:\n#ENG new\n");
    ASSERT_EQ(ML_LoadDatabase("Data.txt", "ENG"), 1);
    EXPECT_FALSE(ML_HasText(5));
    EXPECT_STREQ(ML_GetString(5), "");
    EXPECT_TRUE(ML_HasText(ML_FALLBACK_ID));
    EXPECT_STREQ(ML_GetString(6), "new");
}

// The counterpart of the clearing above: loading a language only adds and replaces, which the
// overlay depends on.
TEST_F(DatabaseTest, LoadLanguageKeepsWhatItDoesNotSet) {
    ML_SetString(5, "kept");
    Write("ENG.txt", "#6:\n#ENG new\n");
    ASSERT_EQ(ML_LoadLanguage("ENG.txt", "ENG"), 1);
    EXPECT_STREQ(ML_GetString(5), "kept");
    EXPECT_STREQ(ML_GetString(6), "new");
}

// If the open comment carried over, the whole language file would be swallowed and string 2 would
// stay without text.
TEST_F(DatabaseTest, CommentStateStartsAnewWithEachLoad) {
    Write("Data.txt", "#1:\n#ENG a\n/* never closed\n");
    Write("ENG.txt", "#2:\n#ENG b\n");
    ASSERT_EQ(ML_LoadDatabase("Data.txt", "ENG"), 1);
    ASSERT_EQ(ML_LoadLanguage("ENG.txt", "ENG"), 1);
    EXPECT_STREQ(ML_GetString(2), "b");
}

TEST_F(DatabaseTest, MissingFileAsksAndFailsWithoutMessage) {
    EXPECT_EQ(ML_LoadDatabase("Missing.txt", "ENG"), 0);
    // The box about the missing file is recorded, yet Errors() leaves it out, so the two are
    // checked separately.
    ASSERT_EQ(RecordedBoxes().size(), 1u);
    EXPECT_EQ(RecordedBoxes()[0].caption, "File not found!");
    EXPECT_EQ(RecordedBoxes()[0].text, "Missing.txt");
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(ML_HasText(ML_FALLBACK_ID)) << "the table was cleared before the load";
}

TEST_F(DatabaseTest, EmptyFileLoads) {
    Write("Data.txt", "");
    EXPECT_EQ(ML_LoadDatabase("Data.txt", "ENG"), 1);
    EXPECT_TRUE(RecordedBoxes().empty());
}

TEST_F(DatabaseTest, FileIsFoundWhateverTheCaseOfItsName) {
    Write("Data.txt", "#1:\n#ENG x\n");
    EXPECT_EQ(ML_LoadDatabase("DATA.TXT", "ENG"), 1);
    EXPECT_STREQ(ML_GetString(1), "x");
}

// Id 2 lies in the table but has no text, and the others lie outside it. Both kinds must give the
// fallback, and the extreme values must not upset the range check.
TEST_F(DatabaseTest, LookupsFallBackToEntry1000) {
    Write("Data.txt", "#1:\n#ENG one\n#1000:\n#ENG fallback\n");
    ASSERT_EQ(ML_LoadDatabase("Data.txt", "ENG"), 1);
    EXPECT_STREQ(ML_GetString(1), "one");
    for (int32_t id : {2, 5000, -1, INT32_MIN, INT32_MAX}) {
        EXPECT_STREQ(ML_GetString(id), "fallback") << id;
        const char* text = nullptr;
        EXPECT_EQ(ML_GetStringLen(id, &text), 8) << id;
        EXPECT_STREQ(text, "fallback") << id;
    }
    const char* text = nullptr;
    EXPECT_EQ(ML_GetStringLen(1, &text), 3);
    EXPECT_STREQ(text, "one");
}

// With everything freed not even the fallback has a text, so the lookups answer with an empty
// string. Read as a number, that counts as a successful 0, which overwrites the 99.
TEST_F(DatabaseTest, LookupsNeverAnswerNullWithoutFallback) {
    ML_FreeAll();
    EXPECT_STREQ(ML_GetString(1), "");
    EXPECT_STREQ(ML_GetString(ML_FALLBACK_ID), "");
    const char* text = nullptr;
    EXPECT_EQ(ML_GetStringLen(-7, &text), 0);
    ASSERT_NE(text, nullptr);
    int32_t number = 99;
    EXPECT_EQ(ML_GetNumber(1, &number), 1);
    EXPECT_EQ(number, 0);
}

TEST_F(DatabaseTest, GetNumberReadsDecimalTexts) {
    Write("Data.txt",
          "#1:\n#ENG 42\n#2:\n#ENG -12\n#3:\n#ENG 12a\n#4:\n#ENG\n#5:\n#ENG -\n"
          "#6:\n#ENG 4294967297\n#7:\n#ENG 1 2\n");
    ASSERT_EQ(ML_LoadDatabase("Data.txt", "ENG"), 1);
    // A failed read leaves the 77 in place. An empty text and a lone minus both read as 0, and
    // 4294967297, which is 2^32 + 1, comes out as 1. Ids outside the table fail here, although the
    // text lookups would give them the fallback.
    struct {
        int32_t id;
        int result;
        int32_t value;
    } const cases[] = {
        {1, 1, 42},    {2, 1, -12}, {3, 0, 77},    {4, 1, 0},
        {5, 1, 0},     {6, 1, 1},   {7, 0, 77},    {8, 1, 0},  // no text: the empty fallback reads as 0
        {5000, 0, 77}, {-1, 0, 77}, {1001, 0, 77},
    };
    for (const auto& c : cases) {
        int32_t number = 77;
        EXPECT_EQ(ML_GetNumber(c.id, &number), c.result) << c.id;
        EXPECT_EQ(number, c.value) << c.id;
    }
}

// The id is inside the table but has no text, so the number is read from the fallback. "n/a" is no
// number, and the caller's value stays 5.
TEST_F(DatabaseTest, GetNumberOfMissingIdFailsWhenFallbackIsNotANumber) {
    Write("Data.txt", "#1000:\n#ENG n/a\n");
    ASSERT_EQ(ML_LoadDatabase("Data.txt", "ENG"), 1);
    int32_t number = 5;
    EXPECT_EQ(ML_GetNumber(STR_VERSION_LINE, &number), 0);
    EXPECT_EQ(number, 5);
}

TEST_F(DatabaseTest, SetStringCopiesClearsAndIgnoresOutOfRange) {
    char text[] = "abc";
    ML_SetString(3, text);
    // Changing the caller's buffer must not reach the table, which has to hold its own copy.
    text[0] = 'X';
    EXPECT_STREQ(ML_GetString(3), "abc");
    EXPECT_EQ(ML_GetStringLen(3, nullptr), 3);
    ML_SetString(3, nullptr);
    EXPECT_FALSE(ML_HasText(3));
    // 1001 is the first id past the table. The checks below make sure that the write is dropped
    // and does not land in the last entry.
    ML_SetString(1001, "x");
    ML_SetString(-1, "x");
    EXPECT_FALSE(ML_HasText(1001));
    EXPECT_FALSE(ML_HasText(ML_FALLBACK_ID));
    ML_SetString(0, "zero");
    ML_FreeAll();
    EXPECT_FALSE(ML_HasText(0));
}

// A translated text fills only its "%s" marks, in turn, and never reads more values than it is given.
TEST(FillTextTest, FillsOnlyItsMarksAndStaysInItsBuffer) {
    struct Case {
        const char* text;
        std::initializer_list<const char*> values;
        size_t size;
        const char* expected;
    };
    // Marks without a value become empty, so "%s %s %s" with one value gives "one" and two blanks.
    // "%%" becomes a single percent sign and other conversions stay as written. A size of 5 leaves
    // room for four characters and the terminator, hence "a lo".
    const Case cases[] = {
        {"Open %s in %s.", {"a", "b"}, 64, "Open a in b."},
        {"%s %s %s", {"one"}, 64, "one  "},
        {"100%% of %d %n %x %s", {"it"}, 64, "100% of %d %n %x it"},
        {"%s", {nullptr}, 64, ""},
        {"a long text", {}, 5, "a lo"},
        {"ends in %", {}, 64, "ends in %"},
    };
    for (const Case& c : cases) {
        char out[64];
        // Filling the buffer first makes a forgotten terminator visible, since no zero byte is
        // left there by chance.
        memset(out, 'x', sizeof out);
        ML_FillText(out, c.size, c.text, c.values);
        EXPECT_STREQ(out, c.expected) << c.text;
    }
}

}  // namespace
