// The catalogue of string ids, the language table's file names, and the load observer that tools watch a load
// through.
#include <set>

#include "strings/languages.h"
#include "strings/stringids.h"
#include "strings_fixture.h"

namespace {

// The disk count passed to the lookup is 0, so this also shows that the fixed entries are found
// without any disks. The lower and upper bounds keep every id inside the string table, whose last
// entry is the fallback.
TEST(CatalogueTest, EveryIdAppearsOnceAndIsFound) {
    std::set<int32_t> ids;
    for (const MLStringInfo& info : ML_STRING_INFO) {
        EXPECT_TRUE(ids.insert(info.id).second) << info.id;
        EXPECT_GE(info.id, 0);
        EXPECT_LE(info.id, ML_FALLBACK_ID);
        // Addresses are compared, so the lookup has to answer with the table's own entry, not a
        // copy or another entry with the same id.
        EXPECT_EQ(ML_FindStringInfo(info.id, 0), &info) << info.id;
        EXPECT_NE(info.use[0], 0) << info.id;
    }
    EXPECT_EQ(ML_FindStringInfo(STR_REQUIRED_SPACE, 0)->kind, ML_KIND_NUMBER);
    EXPECT_EQ(ML_FindStringInfo(STR_LINK3_ICON_FILE, 0)->kind, ML_KIND_FILE);
    // Neither 0 nor -1 has a catalogue entry, and a disk count of 5 must not make the lookup
    // invent one.
    EXPECT_EQ(ML_FindStringInfo(0, 5), nullptr);
    EXPECT_EQ(ML_FindStringInfo(-1, 5), nullptr);
}

TEST(CatalogueTest, DiskRequestsBelongToTheCatalogueUpToTheDiskCount) {
    // With a disk count of 0 even the request for disk 1 is unknown. The upper end is inclusive:
    // with 3 disks request 3 is found and request 4 is not.
    EXPECT_EQ(ML_FindStringInfo(STR_DiskRequest(1), 0), nullptr);
    // Stops the test on null, because the next lines read through pointers the same lookup
    // returns.
    ASSERT_NE(ML_FindStringInfo(STR_DiskRequest(1), 3), nullptr);
    EXPECT_EQ(ML_FindStringInfo(STR_DiskRequest(3), 3)->kind, ML_KIND_TEXT);
    EXPECT_EQ(ML_FindStringInfo(STR_DiskRequest(4), 3), nullptr);
    // The base id itself stands for no disk: it is the id of the disk count, so the requests begin
    // one above it.
    EXPECT_EQ(ML_FindStringInfo(STR_DISK_REQUEST_BASE, 3)->id, STR_DISK_COUNT);
    // A count of 1000 stretches the request ids across the fixed ids that follow, the game
    // program's among them. The fixed entry must win over the generated one.
    EXPECT_EQ(ML_FindStringInfo(STR_GAME_PROGRAM, 1000)->id, STR_GAME_PROGRAM);
}

TEST(CatalogueTest, NamedFileFollowsEachKindsWordForNoFile) {
    struct {
        MLStringKind kind;
        const char* text;
        const char* named;
    } const cases[] = {
        {ML_KIND_PICTURE, "back.tga", "back.tga"},
        {ML_KIND_PICTURE, "", nullptr},
        {ML_KIND_PROGRAM, "none", nullptr},
        {ML_KIND_PROGRAM, "None", "None"},  // only the exact word leaves the program out
        {ML_KIND_PROGRAM, "", ""},          // an empty name is still a program to run
        {ML_KIND_OPTIONAL_FILE, "nOnE", nullptr},
        {ML_KIND_OPTIONAL_FILE, "", nullptr},
        {ML_KIND_OPTIONAL_FILE, "Icons\\web.ico", "Icons\\web.ico"},
        {ML_KIND_FILE, "none", "none"},
        {ML_KIND_FILE, "", nullptr},
        {ML_KIND_TEXT, "back.tga", nullptr},
        {ML_KIND_NUMBER, "3", nullptr},
    };
    for (const auto& c : cases) {
        // Null means that the text names no file. An empty string is a different answer, which
        // only the program kind gives here, so the two outcomes need separate checks below.
        const char* named = ML_NamedFile(c.kind, c.text);
        if (c.named)
            EXPECT_STREQ(named, c.named) << c.text;
        else
            EXPECT_EQ(named, nullptr) << c.text;
    }
}

// The folder, the letter case and whatever follows the first dot are left out of the comparison,
// so "LANGUAGES\\ger.old.txt" counts as GER, row 2. What remains has to equal a whole code: "ENGL"
// and "EN" both give -1.
TEST(LanguageTableTest, ListedFileNamesGiveTheirLanguage) {
    struct {
        const char* listed;
        int row;
    } const cases[] = {
        {"LANGUAGES\\ENG.TXT", 0},  {"Languages\\eng.txt", 0},     {"GER.TXT", 2},
        {"ENG.backup.txt", 0},      {"LANGUAGES\\ger.old.txt", 2}, {"Languages\\RUS.txt", 7},
        {"Languages\\POL.txt", -1}, {"Languages\\ENGL.txt", -1},   {"Languages\\EN.txt", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(ML_LanguageOfFile(c.listed), c.row) << c.listed;
    EXPECT_EQ(ML_FindLanguage("fre"), 4);
    EXPECT_EQ(ML_FindLanguage("FREN"), -1);
    // The name is held in a single-byte encoding, where octal 347 is the c with a cedilla; it is
    // not UTF-8.
    EXPECT_STREQ(ML_LANGUAGES[4].name, "Fran\347ais");
}

TEST(LanguageTableTest, LanguageFilesLieInTheLanguageFolder) {
    char path[ML_PATH_SIZE];
    ASSERT_EQ(ML_LanguageFile(path, "GER", ML_EXT_LICENCE), 1);
    EXPECT_STREQ(path, "Languages\\GER.la");
    // A code as long as the whole buffer cannot fit with its folder and extension. The buffer
    // still holds the path from the call above, so finding it empty shows that a failed call
    // clears it.
    const std::string longCode(ML_PATH_SIZE, 'X');
    EXPECT_EQ(ML_LanguageFile(path, longCode.c_str(), ML_EXT_FONT), 0);
    EXPECT_STREQ(path, "");
}

// What a load tells its observer.
struct SeenLoad : MLLoadObserver {
    std::vector<std::pair<int32_t, int>> stored;
    std::vector<std::string> defines;
    std::vector<uint32_t> used;
    std::vector<std::pair<std::string, int>> ignored;
    // Stays 0 unless a failure is reported; real lines count from 1.
    int failLine = 0;
    std::string failMessage;
    void StringStored(int32_t id, int line) override { stored.emplace_back(id, line); }
    void DefineAdded(uint32_t number, const char* name, int) override {
        defines.push_back(std::to_string(number) + ":" + name);
    }
    void DefineUsed(uint32_t number, int) override { used.push_back(number); }
    void CommandIgnored(const char* command, int line) override { ignored.emplace_back(command, line); }
    void LoadFailed(int line, const char* message) override {
        failLine = line;
        failMessage = message;
    }
};

using LoadObserverTest = StringDatabaseTest;

TEST_F(LoadObserverTest, SeesStringsDefinesAndPassedLines) {
    Write("Data.txt",
          "#define A one\n#define B $A$ two\n#define C unused\n#1:\n#ENG $B$\n#GER eins\n#2\n#foo\n"
          "#1:\n#ENG again\n#define D #1\n#3:\n#ENG $D$ $A$\n");
    SeenLoad seen;
    ML_SetLoadObserver(&seen);
    // Checked with EXPECT rather than ASSERT: an early return would leave the loader holding a
    // pointer to an observer that no longer exists.
    EXPECT_EQ(ML_LoadDatabase("Data.txt", "ENG"), 1);
    ML_SetLoadObserver(nullptr);
    EXPECT_EQ(seen.stored, (std::vector<std::pair<int32_t, int>>{{1, 5}, {1, 10}, {3, 13}}));
    EXPECT_EQ(seen.defines, (std::vector<std::string>{"1:A", "2:B", "3:C", "4:D"}));
    EXPECT_EQ(seen.used, (std::vector<uint32_t>{1, 2, 4, 1}));
    // Commands arrive in capitals whatever the file wrote, so "#foo" is heard as FOO. An id line
    // without its colon is passed over as the command "2".
    EXPECT_EQ(seen.ignored, (std::vector<std::pair<std::string, int>>{{"GER", 6}, {"2", 7}, {"FOO", 8}}));
    EXPECT_EQ(seen.failLine, 0);
    EXPECT_STREQ(ML_GetString(3), "again one");

    // Removed again, it hears nothing more.
    EXPECT_EQ(ML_LoadLanguage("Data.txt", "ENG"), 1);
    EXPECT_EQ(seen.stored.size(), 3u);
}

TEST_F(LoadObserverTest, SeesTheFailureWithItsLineAndMessage) {
    Write("Data.txt", "#1:\n#ENG fine\n\n#ENG $MISSING$\n");
    SeenLoad seen;
    ML_SetLoadObserver(&seen);
    EXPECT_EQ(ML_LoadDatabase("Data.txt", "ENG"), 0);
    ML_SetLoadObserver(nullptr);
    // The blank third line counts too, and the string stored before the failure is still reported.
    EXPECT_EQ(seen.failLine, 4);
    EXPECT_EQ(seen.failMessage, "$MISSING$ - unknown define. (line 4)");
    EXPECT_EQ(seen.failMessage, Errors().at(0));
    EXPECT_EQ(seen.stored.size(), 1u);
}

}  // namespace
