// mltool dump run as a program: the listing with its escapes, the failure messages on standard error and the
// exit status.
#include <map>

#include "mltool_fixture.h"
#include "strings/languages.h"
#include "strings/strings.h"

namespace {

TEST_F(MltoolTest, DumpListsStoredTextsWithEscapes) {
    Write("Data.txt",
          "#define G Selvaran\n#1:\n#ENG $G$ Setup\n#GER $G$ Installation\n"
          "#2:\n#ENG a\\\\b\\nc\\td\x01\xe9~\n#4:\n#ENG\n#7:\n#GER nur deutsch\n");
    const ToolRun run = Run("dump --lang ENG Data.txt");
    EXPECT_EQ(run.status, 0);
    // Id 4 is listed because it has an ENG text, though an empty one; id 7 has only a GER text and
    // is left out. Id 1000 is the fallback, which is there without any entry in the file.
    EXPECT_EQ(run.out, "1\tSelvaran Setup\n2\ta\\\\b\\nc\\\\td\\x01\\xe9~\n4\t\n1000\t\n");
    EXPECT_TRUE(run.errorLines.empty());
}

// A failure in the language file costs the exit status, not the listing: Zwei, read before the bad
// line, still replaces two, while id 3 with its unknown define stays out.
TEST_F(MltoolTest, DumpOverlaysLanguageFileAndReportsItsFailure) {
    Write("Data.txt", "#1:\n#ENG one\n#GER eins\n#2:\n#ENG two\n");
    Write("Languages/GER.txt", "#2:\n#GER Zwei\n#3:\n#GER $X$\n");
    // The single quotes carry the backslash through the shell, so the tool itself has to find
    // Languages/GER.txt under that spelling.
    const ToolRun run = Run("dump --lang ger Data.txt 'Languages\\GER.txt'");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "1\tone\n2\tZwei\n1000\t\n") << "the data file is read with ENG whatever the language";
    EXPECT_TRUE(HasLine(run.errorLines, "$X$ - unknown define. (line 4)"));
}

// The table a dump prints, id by id, its escapes undone.
std::map<int32_t, std::string> ParseDump(const std::string& out) {
    std::map<int32_t, std::string> table;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) {
            ADD_FAILURE() << "not a dump line: " << line;
            continue;
        }
        std::string text;
        // Escapes are undone in one pass from left to right, so a doubled backslash is used up
        // before the letter after it is looked at: \\td becomes \td and not a tab.
        for (size_t i = tab + 1; i < line.size(); ++i) {
            if (line[i] != '\\' || i + 1 >= line.size()) {
                text += line[i];
                continue;
            }
            const char next = line[++i];
            // Here i stands on the x and the two hex digits follow: for \xe9 the digits e9 give
            // byte E9, and i += 2 leaves i on the last digit for the loop to step past.
            if (next == 'x' && i + 2 < line.size()) {
                text += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                text += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next;
            }
        }
        table[std::stoi(line.substr(0, tab))] = text;
    }
    return table;
}

// A data file with settings, pictures and defines, and two language files that refer to the data file's strings:
// the dump of each language is the table start-up builds for it, loaded here with start-up's own calls.
TEST_F(MltoolTest, DumpOfEachLanguageIsTheTableStartUpBuilds) {
    Write("Data.txt",
          "#define GAME Selvaran\n"
          "#200:\n#ENG Pictures\\back.tga\n"
          "#300:\n#ENG $GAME$ Setup\n#GER $GAME$ wrong: the data file is read with ENG\n"
          "#308:\n#ENG 1200\n#421:\n#ENG 3\n"
          "#13:\n#ENG Next\n#14:\n#ENG Back\n"
          "#30:\n#ENG Welcome to $GAME$.\\nEnjoy\n");
    Write("Languages/GER.txt",
          "#define TITLE #300\n#13:\n#GER Weiter\n#30:\n#GER Willkommen bei $TITLE$ \xfc\n#ENG not German\n");
    // The c, d and e after the accented bytes are written as hex too, because a C++ hex escape
    // takes in every hex digit that follows it.
    Write("Languages/FRE.txt", "#define T #30\n#14:\n#FRE Pr\xe9\x63\xe9\x64\x65nt\n#31:\n#FRE [$T$]\n");

    for (const char* code : {"GER", "FRE"}) {
        char languageFile[ML_PATH_SIZE];
        ASSERT_EQ(ML_LanguageFile(languageFile, code, ML_EXT_STRINGS), 1);
        const ToolRun run = Run(std::string("dump --lang ") + code + " Data.txt '" + languageFile + "'");
        EXPECT_EQ(run.status, 0) << code;
        EXPECT_TRUE(run.errorLines.empty()) << code;
        const std::map<int32_t, std::string> dumped = ParseDump(run.out);

        // The data file goes first and the language file over it, in the order the tool gets them;
        // the dump came from a separate process, so the two tables share no state.
        ASSERT_EQ(ML_LoadDatabase(ML_DATA_FILE, ML_DATA_LANGUAGE), 1);
        ASSERT_EQ(ML_LoadLanguage(languageFile, code), 1);
        std::map<int32_t, std::string> built;
        for (int32_t id = 0; id < ML_STRING_COUNT; ++id) {
            const char* text = nullptr;
            const int32_t length = ML_GetStringLen(id, &text);
            if (ML_HasText(id)) built[id] = std::string(text, static_cast<size_t>(length));
        }
        EXPECT_EQ(dumped, built) << code;
        // Fixed values besides the comparison, since two equal tables could still both be wrong.
        // The \b in the picture path is no escape and must survive as it is.
        EXPECT_EQ(built[200], "Pictures\\back.tga") << code;
        EXPECT_EQ(built[300], "Selvaran Setup") << code;
    }
    // TITLE names string 300, whose own GAME define is resolved as well, so two steps lead to
    // Selvaran Setup.
    EXPECT_EQ(ParseDump(Run("dump --lang GER Data.txt Languages/GER.txt").out)[30],
              "Willkommen bei Selvaran Setup \xfc");
    // The French file has no string 30, so T brings in the English text of the data file, line
    // feed included.
    EXPECT_EQ(ParseDump(Run("dump --lang FRE Data.txt Languages/FRE.txt").out)[31], "[Welcome to Selvaran.\nEnjoy]");
}

TEST_F(MltoolTest, DumpWithDataLangReadsTheDataFileInThatLanguage) {
    Write("Data.txt", "#1:\n#ENG one\n#GER eins\n#2:\n#ENG two\n");
    Write("Languages/GER.txt", "#2:\n#GER Zwei\n");
    // Id 2 has no GER text and drops out instead of falling back to ENG. In the next run the
    // language file supplies it, and in the last one --lang alone leaves the data file in ENG.
    EXPECT_EQ(Run("dump --data-lang ger Data.txt").out, "1\teins\n1000\t\n");
    EXPECT_EQ(Run("dump --lang GER --data-lang=GER Data.txt 'Languages\\GER.txt'").out, "1\teins\n2\tZwei\n1000\t\n");
    EXPECT_EQ(Run("dump --lang GER Data.txt").out, "1\tone\n2\ttwo\n1000\t\n");
}

TEST_F(MltoolTest, DumpOfMissingFileDoesNotWait) {
    const ToolRun run = Run("dump --lang ENG Missing.txt");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "1000\t\n") << "the fallback was set before the load";
    EXPECT_TRUE(HasLine(run.errorLines, "mltool: file not found: Missing.txt"));
}

TEST_F(MltoolTest, DumpRefusesAFileThatIsNotAnArchive) {
    Write("Data.txt", "#1:\n#ENG x\n");
    const ToolRun run = Run("dump --lang ENG --archive Data.txt Data.txt");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(HasLine(run.errorLines, "mltool: cannot mount Data.txt (not a valid archive)"));
}

TEST_F(MltoolTest, WrongCommandLinesAreRefused) {
    // In turn: no command, an unknown one, no language, no data file, and one file too many.
    // Status 2 keeps these apart from the 1 of a failed load.
    for (const char* arguments : {"", "list", "dump Data.txt", "dump --lang ENG", "dump --lang ENG a b c"}) {
        const ToolRun run = Run(arguments);
        EXPECT_EQ(run.status, 2) << arguments;
        EXPECT_FALSE(run.errorLines.empty()) << arguments;
    }
}

}  // namespace
