// Hostile definition files: they load or fail with a message, but never crash, hang or write past a buffer.
#include <cstring>
#include <string>

#include "strings/strings.h"
#include "strings_fixture.h"

namespace {

using HostileTest = StringDatabaseTest;

// Only the start of the message; the loader adds the line suffix after it.
constexpr const char* kTooLong = "Text too long after expanding defines.";

// The message must be shorter than the buffer size, which leaves room for the terminator, and must
// still end with the full line suffix.
void ExpectMessageFits(const std::string& message, int line) {
    const std::string suffix = " (line " + std::to_string(line) + ")";
    EXPECT_LT(message.size(), static_cast<size_t>(ML_ERROR_SIZE));
    // Without this check the subtraction below could wrap around for a short message and make
    // substr throw.
    ASSERT_GE(message.size(), suffix.size());
    EXPECT_EQ(message.substr(message.size() - suffix.size()), suffix);
}

TEST_F(HostileTest, HugeLineIsStoredWhole) {
    // 8 << 20 is 8388608 characters. The short string after it shows that reading goes on
    // correctly behind the long line.
    const std::string text(8 << 20, 'a');
    Write("Data.txt", "#1:\n#ENG " + text + "\n#2:\n#ENG after\n");
    ASSERT_EQ(ML_LoadDatabase("Data.txt", "ENG"), 1);
    EXPECT_EQ(ML_GetStringLen(1, nullptr), static_cast<int32_t>(text.size()));
    EXPECT_STREQ(ML_GetString(2), "after");
}

TEST_F(HostileTest, LongNamesInMessagesAreCutButKeepTheLine) {
    const std::string name(100000, 'N');
    struct {
        std::string file;
        int line;
        std::string start;
    } const cases[] = {
        {"#1:\n#ENG $" + name + "$\n", 2, "$NNN"},
        {std::string(70000, 'x') + "\n", 1, "\"xxx"},
        {"#" + name + "1:\n", 1, "\"NNN"},
        {"#define " + name + " a\n#define " + name + " b\n", 2, "\"NNN"},
    };
    for (const auto& c : cases) {
        // The boxes pile up within a test, and each round expects exactly one.
        RecordedBoxes().clear();
        Write("Data.txt", c.file);
        EXPECT_EQ(ML_LoadDatabase("Data.txt", "ENG"), 0);
        const std::vector<std::string> errors = Errors();
        ASSERT_EQ(errors.size(), 1u);
        // The message fills the buffer to the last usable character, which shows that the name was
        // cut and not the suffix.
        EXPECT_EQ(errors[0].size(), static_cast<size_t>(ML_ERROR_SIZE - 1));
        EXPECT_EQ(errors[0].substr(0, 4), c.start);
        ExpectMessageFits(errors[0], c.line);
    }
}

TEST_F(HostileTest, ThousandsOfDefinesLoad) {
    std::string file;
    constexpr int kDefines = 200000;
    for (int i = 0; i < kDefines; ++i) file += "#define D" + std::to_string(i) + " v" + std::to_string(i) + "\n";
    file += "#1:\n#ENG";
    for (int i = 0; i < kDefines; i += 1000) file += " $D" + std::to_string(i) + "$";
    file += "\n#define D0 again\n";
    Write("Data.txt", file);
    EXPECT_EQ(ML_LoadDatabase("Data.txt", "ENG"), 0);
    EXPECT_EQ(Errors(),
              std::vector<std::string>{"\"D0\" already defined. (line " + std::to_string(kDefines + 3) + ")"});
    const std::string text = ML_GetString(1);
    EXPECT_EQ(text.substr(0, 13), "v0 v1000 v200");
    EXPECT_EQ(text.substr(text.size() - 7), "v199000");
}

// The line number is left unchecked, since it depends on where the loader's size limit falls.
TEST_F(HostileTest, DeepExpansionStopsWithAMessage) {
    // Each define doubles the one before: the fortieth would be a terabyte.
    std::string file = "#define D0 0123456789abcdef\n";
    for (int i = 1; i <= 40; ++i)
        file += "#define D" + std::to_string(i) + " $D" + std::to_string(i - 1) + "$$D" + std::to_string(i - 1) + "$\n";
    file += "#1:\n#ENG $D40$\n";
    Write("Data.txt", file);
    EXPECT_EQ(ML_LoadDatabase("Data.txt", "ENG"), 0);
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].substr(0, strlen(kTooLong)), kTooLong);
}

// X would need 5000 copies of a mebibyte. It fails on its own line, 4, although nothing uses it,
// because a define is expanded when it is made.
TEST_F(HostileTest, DefineRepeatingALongStringStopsWithAMessage) {
    std::string file = "#1:\n#ENG " + std::string(1 << 20, 's') + "\n#define S #1\n#define X ";
    for (int i = 0; i < 5000; ++i) file += "$S$";
    file += "\n";
    Write("Data.txt", file);
    EXPECT_EQ(ML_LoadDatabase("Data.txt", "ENG"), 0);
    EXPECT_EQ(Errors(), std::vector<std::string>{std::string(kTooLong) + " (line 4)"});
    EXPECT_EQ(ML_GetStringLen(1, nullptr), 1 << 20) << "the string before the faulty line stays";
}

TEST_F(HostileTest, ModestRepetitionOfALongStringLoads) {
    std::string file = "#1:\n#ENG " + std::string(1 << 16, 's') + "\n#define S #1\n#2:\n#ENG ";
    for (int i = 0; i < 64; ++i) file += "$S$";
    file += "\n";
    Write("Data.txt", file);
    ASSERT_EQ(ML_LoadDatabase("Data.txt", "ENG"), 1);
    // 64 copies of 65536 characters make 4194304, which has to stay within the limit that the
    // larger cases exceed.
    EXPECT_EQ(ML_GetStringLen(2, nullptr), 64 << 16);
}

TEST_F(HostileTest, ManyDollarsAndBackslashes) {
    Write("Data.txt", "#define A $\n");
    EXPECT_EQ(ML_LoadDatabase("Data.txt", "ENG"), 0);
    RecordedBoxes().clear();
    Write("Data.txt", "#1:\n#ENG " + std::string(100001, '\\') + "\n");
    ASSERT_EQ(ML_LoadDatabase("Data.txt", "ENG"), 1);
    // 100001 backslashes are 50000 pairs and one left over, hence 50001.
    EXPECT_EQ(ML_GetStringLen(1, nullptr), 50001) << "pairs become one backslash, the last stays";
}

}  // namespace
