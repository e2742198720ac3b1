// The definition-file format: one table of files, each loaded as the data file with the code ENG, with the
// strings it must leave and the message it must show.
#include <optional>
#include <utility>

#include "strings/strings.h"
#include "strings_fixture.h"

namespace {

using Expected = std::vector<std::pair<int32_t, std::optional<std::string>>>;
// Marks an entry that must hold no text at all, as opposed to "", which is a stored empty text.
constexpr std::nullopt_t kNoText = std::nullopt;

// Only the ids listed in strings are checked, so an empty list leaves the table unexamined and the
// case rests on its result and message.
struct FormatCase {
    // Becomes part of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores.
    const char* name;
    // A std::string and not a char pointer, so that a case can carry a zero byte inside its file.
    std::string file;
    int result;         // ML_LoadDatabase's answer
    Expected strings;   // entries after the load; kNoText: the entry holds no text
    std::string error;  // the message box's text; empty: no box
};

// GoogleTest finds this by argument lookup and prints the case's name in failures; without it the
// struct would be dumped as raw bytes.
void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.name;
}

// Order decides many rows. Comments go first, then escapes: "a\\//b" loses "//b" and keeps the
// backslash. A line whose ending lies inside a block comment is dropped whole, so "lost" and
// "second" are never stored. A string reference inserts the stored text, which is then escaped
// once more: string 1 holds a backslash and an n, string 2 a line feed. An id out of range is
// accepted until a text follows it, and then the message is nothing but the line suffix.
const FormatCase kFormatCases[] = {
    {"CommandsInAnyCase", "#DeFiNe N x\n#1:\n#eng a$N$\n#2:\n#EnG b\n", 1, {{1, "ax"}, {2, "b"}}, ""},
    {"IdWithoutColonIsIgnored", "#1:\n#ENG one\n#12\n#ENG still one\n", 1, {{1, "still one"}, {12, kNoText}}, ""},
    {"EmptyIdIsZero", "#:\n#ENG zero\n", 1, {{0, "zero"}}, ""},
    {"IdLineWithLineComment", "#400: // a comment\n#ENG text // gone\n", 1, {{400, "text"}}, ""},
    {"BlockCommentInsideLine", "#5:\n#ENG a /* b */ c\n", 1, {{5, "a  c"}}, ""},
    {"BlockCommentClosingOnLaterLine",
     "#5:\n#ENG kept\n#ENG lost /* open\n#ENG inside\n end */ #ENG after\n",
     1,
     {{5, "after"}},
     ""},
    {"LineEndingInsideCommentIsDroppedWhole", "#7:\n#ENG first\n#ENG second /*\n*/\n", 1, {{7, "first"}}, ""},
    {"TextDefine",
     "#define NAME Demo\n#300:\n#ENG $NAME$ Setup\n#GER $NAME$ Installation\n",
     1,
     {{300, "Demo Setup"}},
     ""},
    {"DefinesExpandInsideDefines", "#define A x\n#define B [$A$$A$]\n#1:\n#ENG $B$!\n", 1, {{1, "[xx]!"}}, ""},
    {"StringReferenceDefine", "#300:\n#ENG Title\n#define T #300\n#301:\n#ENG <$T$>\n", 1, {{301, "<Title>"}}, ""},
    {"StringReferenceReadsTextAtExpansion",
     "#define T #1\n#1:\n#ENG one\n#2:\n#ENG $T$\n#1:\n#ENG uno\n#3:\n#ENG $T$\n",
     1,
     {{2, "one"}, {3, "uno"}},
     ""},
    {"StringReferenceToOwnIdUsesOldText", "#1:\n#ENG a\n#define T #1\n#ENG $T$$T$\n", 1, {{1, "aa"}}, ""},
    {"StringReferenceToMissingIdGivesFallback",
     "#define T #77\n#define U #5000\n#1:\n#ENG <$T$$U$>\n",
     1,
     {{1, "<>"}},
     ""},
    {"StringReferenceFallbackFromFile",
     "#1000:\n#ENG ?\n#define T #-1\n#1:\n#ENG <$T$>\n",
     1,
     {{1, "<?>"}, {1000, "?"}},
     ""},
    {"Escapes", "#1:\n#ENG a\\\\b\\/c\\nd\n", 1, {{1, "a\\b/c\nd"}}, ""},
    {"UnknownEscapeAndFinalBackslashStay", "#1:\n#ENG \\q\\t\\\n", 1, {{1, "\\q\\t\\"}}, ""},
    {"SlashEscapeWritesWebAddress", "#1:\n#ENG http:/\\/example.org\n", 1, {{1, "http://example.org"}}, ""},
    {"CommentsAreRemovedBeforeEscapes", "#1:\n#ENG a\\//b\n", 1, {{1, "a\\"}}, ""},
    {"DefineTextKeepsEscapesUntilUse", "#define E a\\nb\n#1:\n#ENG $E$\n", 1, {{1, "a\nb"}}, ""},
    {"StringReferenceTextIsEscapedAgain",
     "#1:\n#ENG a\\\\nb\n#define R #1\n#2:\n#ENG $R$\n",
     1,
     {{1, "a\\nb"}, {2, "a\nb"}},
     ""},
    {"TrimmingAndCarriageReturns",
     "#1:\r\n#ENG   padded  text \t \r\n#2:\r\n#ENG\tx\r\n",
     1,
     {{1, "padded  text"}, {2, "x"}},
     ""},
    {"OtherLanguagesAreSkipped", "#1:\n#GER Hallo\n#ENG Hello\n#FRE Bonjour\n#ENGLISH no\n", 1, {{1, "Hello"}}, ""},
    {"LastTextForAnIdWins", "#1:\n#ENG a\n#ENG b\n", 1, {{1, "b"}}, ""},
    {"EmptyTextIsStored", "#1:\n#ENG\n#2:\n#ENG   \t\n", 1, {{1, ""}, {2, ""}}, ""},
    {"BlankAndUnknownLinesAreSkipped", "\n   \n\t\r\n#1:\n#PRAGMA anything\n#ENG x\n", 1, {{1, "x"}}, ""},
    {"FallbackEntryCanBeDefined", "#1000:\n#ENG fb\n", 1, {{1000, "fb"}, {5, kNoText}}, ""},
    {"IdLineOutOfRangeAloneIsAccepted", "#-5:\n#1001:\n", 1, {}, ""},
    {"LastLineWithoutLineFeed", "#9:\n#ENG end", 1, {{9, "end"}}, ""},
    {"NulByteEndsItsLine", std::string("#9:\n#ENG ab") + '\0' + "cd\n#10:\n#ENG x\n", 1, {{9, "ab"}, {10, "x"}}, ""},

    // Failures: the message, with its line suffix; strings before the faulty line stay.
    {"NotACommand",
     "#1:\n#ENG kept\nhello world\n#2:\n#ENG never\n",
     0,
     {{1, "kept"}, {2, kNoText}},
     "\"hello\"is not a command (line 3)"},
    {"LoneHashIsNotACommand", "#\n", 0, {}, "\"#\"is not a command (line 1)"},
    {"IdNotANumber", "#12a:\n", 0, {}, "\"12A\" is not number. (line 1)"},
    {"IdWithInnerMinusNotANumber", "#1 2:\n#1-1:\n", 0, {}, "\"1-1\" is not number. (line 2)"},
    {"DefineWithoutName", "#define\n", 0, {}, "Name of define expected. (line 1)"},
    {"DefineTwice", "#define A x\n#define A y\n", 0, {}, "\"A\" already defined. (line 2)"},
    {"DefineWithoutValue", "#define A   \n", 0, {}, "Definition is not complette. (line 1)"},
    {"DefineBadNumber", "#define A #1x\n", 0, {}, "Incorrect format of number. (line 1)"},
    {"DefineNumberWithBlank", "#define A # 1\n", 0, {}, "Incorrect format of number. (line 1)"},
    {"UnknownDefineInText", "#1:\n#ENG $NOPE$\n", 0, {}, "$NOPE$ - unknown define. (line 2)"},
    {"UnknownDefineInDefine", "#define A $B$\n", 0, {}, "$B$ - unknown define. (line 1)"},
    {"DefineCannotReferToItself", "#define A $A$\n", 0, {}, "$A$ - unknown define. (line 1)"},
    {"DefineNamesAreCaseSensitive",
     "#define Name x\n#1:\n#ENG $NAME$\n",
     0,
     {{1, kNoText}},
     "$NAME$ - unknown define. (line 3)"},
    {"EmptyReference", "#1:\n#ENG $$\n", 0, {}, "$$ - unknown define. (line 2)"},
    {"UnpairedDollarInText", "#1:\n#ENG a $ b\n", 0, {{1, kNoText}}, "Unpaired $ character. (line 2)"},
    {"UnpairedDollarInDefine", "#define A x$\n", 0, {}, "Unpaired $ character. (line 1)"},
    {"NegativeIdThenText", "#-5:\n#ENG x\n", 0, {}, " (line 2)"},
    {"IdAboveTableThenText", "#1:\n#ENG ok\n#1001:\n#ENG x\n", 0, {{1, "ok"}}, " (line 4)"},
    {"TextBeforeFirstId", "#ENG early\n", 0, {}, " (line 1)"},
    {"LinesAreCountedThroughComments", "// c\n/* a\nb */\n\n  bad\n", 0, {}, "\"bad\"is not a command (line 5)"},
    {"ReferenceErrorComesBeforeRangeError", "#2000:\n#ENG $X$\n", 0, {}, "$X$ - unknown define. (line 2)"},
};

// StringDatabaseTest is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in the Test base a second time.
class FormatTest : public StringDatabaseTest, public ::testing::WithParamInterface<FormatCase> {};

// Each case gets a fresh fixture and is written under the same file name. The table is checked
// whether or not the load succeeded, because strings stored before a faulty line have to survive.
TEST_P(FormatTest, LoadsAsTheFormatSays) {
    const FormatCase& c = GetParam();
    Write("Data.txt", c.file);
    EXPECT_EQ(ML_LoadDatabase("Data.txt", "ENG"), c.result);
    for (const auto& [id, text] : c.strings) {
        // HasText is asked first because GetString alone cannot tell a stored text from the
        // fallback. In the other branch the entry must be without text, even though GetString
        // would still answer something.
        if (text) {
            EXPECT_TRUE(ML_HasText(id)) << "id " << id;
            EXPECT_EQ(std::string(ML_GetString(id)), *text) << "id " << id;
            const char* got = nullptr;
            // The length is checked apart from the text: in the case with the zero byte the line
            // ends there, so string 9 has length 2.
            EXPECT_EQ(ML_GetStringLen(id, &got), static_cast<int32_t>(text->size())) << "id " << id;
        } else {
            EXPECT_FALSE(ML_HasText(id)) << "id " << id;
        }
    }
    const std::vector<std::string> errors = Errors();
    if (c.error.empty() && c.result == 1) {
        EXPECT_TRUE(errors.empty());
    } else {
        // Ends the test if there is no single message, since the next line reads the first
        // element.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], c.error);
        // The loader keeps its last message readable after the box, and both must be the same
        // text.
        EXPECT_EQ(std::string(ML_GetErrorText()), c.error);
    }
    // Errors() does not count every box, the one for a missing file for example, so comparing the
    // totals catches an extra one.
    EXPECT_EQ(RecordedBoxes().size(), errors.size()) << "no other box is shown";
}

// The generator names each test after its case in place of an index, so a single case can be
// picked with a filter and adding rows renames nothing.
INSTANTIATE_TEST_SUITE_P(Cases, FormatTest, ::testing::ValuesIn(kFormatCases),
                         [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

}  // namespace
