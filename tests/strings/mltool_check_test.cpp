// mltool check run as a program over small distributions: a clean one passes, each kind of finding shows up in a
// fixture made for it, the media is searched the way the setup searches it, and hostile files end with the
// loader's message instead of a crash or a hang.
#include <algorithm>
#include <filesystem>
#include <map>

#include "bigfile/bftest.h"
#include "mltool_fixture.h"

namespace {

// A consistent distribution: settings in the data file, two languages translating the same texts.
const std::string kData =
    "#define GAME Selvaran\n"
    "#300:\n#ENG $GAME$ Setup\n"
    "#308:\n#ENG 1200\n"
    "#309:\n#ENG 2\n"
    "#310:\n#ENG Insert disk 1\n"
    "#311:\n#ENG Insert disk 2\n"
    "#421:\n#ENG 3\n"
    "#400:\n#ENG $GAME$.exe\n"
    "#401:\n#ENG $GAME$\n"
    "#404:\n#ENG $GAME$\n"
    "#407:\n#ENG Setup.exe\n"
    "#200:\n#ENG Pictures\\back.tga\n"
    "#301:\n#ENG none\n"
    "#302:\n#ENG NONE\n";
const std::string kEnglish = "#13:\n#ENG Next\n#56:\n#ENG You need %d MB.\n";
const std::string kGerman = "#13:\n#GER Weiter\n#56:\n#GER Sie brauchen %d MB.\n";

// The line that follows the last line of a text.
std::string NextLine(const std::string& text) {
    return std::to_string(std::count(text.begin(), text.end(), '\n') + 1);
}

// Marks a file of the base distribution that a case leaves out.
const std::string kRemoved = "\x01removed";

class MltoolCheckTest : public MltoolTest {
  protected:
    // Writes the base distribution with the files of `changes` replacing or adding to it.
    void WriteDistribution(const std::map<std::string, std::string>& changes = {}, const std::string& root = "") {
        // The map is keyed by path, so a change with a base file's name replaces that file and
        // another name adds one. root is put straight in front of the name and therefore has to
        // end with a slash.
        std::map<std::string, std::string> files = {
            {"Data.txt", kData}, {"Languages/ENG.txt", kEnglish}, {"Languages/GER.txt", kGerman}};
        for (const auto& [name, content] : changes) files[name] = content;
        // A file marked kRemoved is just not written. A copy from an earlier call stays on disk,
        // so a test that writes several distributions into one folder must delete the old one
        // first.
        for (const auto& [name, content] : files)
            if (content != kRemoved) Write(root + name, content);
    }

    // For lines of which only the beginning is fixed. A line shorter than start does not match, as
    // compare clamps its range to the line's length.
    static bool HasLineStartingWith(const std::vector<std::string>& lines, const std::string& start) {
        for (const std::string& line : lines)
            if (line.compare(0, start.size(), start) == 0) return true;
        return false;
    }

    static bool Mentions(const std::vector<std::string>& lines, const std::string& text) {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
};

// The output is compared as a whole, so no further line may appear. The 13 are the ids that kData
// sets and neither language does: 200, 300 to 302, 308 to 311, 400, 401, 404, 407 and 421.
TEST_F(MltoolCheckTest, ConsistentDistributionPassesWithItsSummary) {
    WriteDistribution();
    const ToolRun run = Run("check Data.txt Languages");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.out,
              "ENG: Languages\\ENG.txt sets 2 catalogue strings, 13 fall back to the data file\n"
              "GER: Languages\\GER.txt sets 2 catalogue strings, 13 fall back to the data file\n"
              "0 errors, 0 warnings\n");
}

TEST_F(MltoolCheckTest, FindsEachKindOfFinding) {
    // Where a line appended to either text lands: 28 for the data file and 5 for the German one.
    // Cases that append an id line and then a text expect the finding one line further on, at the
    // text.
    const std::string dataLine = NextLine(kData);
    const std::string germanLine = NextLine(kGerman);
    // The line is the complete output line expected. The status is 1 once there is an error and 0
    // when there are only warnings.
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        std::string line;
        int status;
    };
    // Most cases append to a base text and rely on the last text for an id winning: a second #308
    // replaces the 1200 with "12 MB". A finding names the file and line that set the faulty text,
    // so a German override is reported in GER.txt and not in the data file. Where the text comes
    // from the fallback, the line is that of entry 1000.
    const std::vector<Case> cases = {
        {"load failure",
         {{"Languages/GER.txt", kGerman + "#30:\n#GER $X$\n"}},
         "Languages\\GER.txt:6: error: $X$ - unknown define. (line 6)",
         1},
        {"data file missing", {{"Data.txt", kRemoved}}, "Data.txt: error: file not found", 1},
        {"setting not a number",
         {{"Data.txt", kData + "#308:\n#ENG 12 MB\n"}},
         "Data.txt:" + NextLine(kData + "#308:\n") +
             ": error: id 308 (required free space in megabytes) must be a number, but reads \"12 MB\"",
         1},
        {"setting overridden by a language",
         {{"Languages/GER.txt", kGerman + "#421:\n#GER drei\n"}},
         "Languages\\GER.txt:6: error: id 421 (main version line) must be a number, but reads \"drei\"",
         1},
        {"fallback read as a number",
         {{"Data.txt", kData + "#1000:\n#ENG n/a\n"}},
         "Data.txt:" + NextLine(kData + "#1000:\n") +
             ": error: id 423 (marketing line) has no text and reads the fallback (id 1000) \"n/a\", which is not "
             "a number",
         1},
        {"game folder leading out of the folder the player picks",
         {{"Data.txt", kData + "#404:\n#ENG ..\\Users\n"}},
         "Data.txt:" + NextLine(kData + "#404:\n") +
             ": error: string 404 (game folder appended to the chosen folder) reads \"..\\Users\" and leads out "
             "of its folder with \".\" or \"..\": the setup refuses to start",
         1},
        {"uninstaller on a drive of its own",
         {{"Data.txt", kData + "#407:\n#ENG C:\\Setup.exe\n"}},
         "Data.txt:" + NextLine(kData + "#407:\n") +
             ": error: string 407 (file name of the setup's copy in the installation folder) reads \"C:\\Setup.exe\" "
             "and names a drive: the setup refuses to start",
         1},
        {"disk count that a language makes no positive number",
         {{"Languages/GER.txt", kGerman + "#309:\n#GER 0\n"}},
         "Languages\\GER.txt:6: error: string 309 (count of disk archives) reads \"0\" and is not a positive "
         "number: the setup refuses to start",
         1},
        {"format asking for a text",
         {{"Languages/GER.txt", "#56:\n#GER Sie brauchen %s MB.\n"}},
         "Languages\\GER.txt:2: error: id 56 (second line of the not-enough-space message) is filled with one "
         "integer, but asks for the conversion %s, which is no integer's: \"Sie brauchen %s MB.\"",
         1},
        {"two numbers in a format",
         {{"Languages/GER.txt", "#56:\n#GER %d von %d MB\n"}},
         "Languages\\GER.txt:2: error: id 56 (second line of the not-enough-space message) is filled with one "
         "integer, but asks for a second conversion: \"%d von %d MB\"",
         1},
        {"file of no language",
         {{"Languages/POL.txt", "#13:\n#POL Dalej\n"}},
         "Languages\\POL.TXT: error: named after no language code of the table (ENG, AME, GER, ITA, FRE, SPA, "
         "CZE, RUS): the setup never offers it",
         1},
        {"no language file",
         {{"Languages/ENG.txt", kRemoved}, {"Languages/GER.txt", kRemoved}},
         "Languages: error: No language definition file found.",
         1},
        {"language only under another name",
         {{"Languages/ENG.txt", kRemoved}, {"Languages/ENG.backup.txt", kEnglish}},
         "Languages\\ENG.txt: error: file not found",
         1},
        {"second file of a language",
         {{"Languages/ger.old.txt", kGerman}},
         "Languages\\GER.OLD.TXT: warning: counts as the language GER: the setup lists it in the language dialog "
         "and reads Languages\\GER.txt for it",
         0},
        {"untranslated",
         {{"Languages/ENG.txt", kEnglish + "#31:\n#ENG More\n"}},
         "Languages\\GER.txt: warning: id 31 (second welcome page text) stays empty in GER while ENG has it "
         "(Languages\\ENG.txt:6)",
         0},
        {"extra program left out in the wrong case",
         {{"Data.txt", kData + "#301:\n#ENG None\n"}},
         "Data.txt:" + NextLine(kData + "#301:\n") +
             ": warning: id 301 (extra program run after installing) reads \"None\": only \"none\" in small letters "
             "leaves the program out, so the setup offers to run a program of that name",
         0},
        {"id the setup never reads",
         {{"Languages/GER.txt", kGerman + "#77:\n#GER x\n"}},
         "Languages\\GER.txt:6: warning: id 77 is set but the setup never reads it",
         0},
        {"disk request beyond the disk count",
         {{"Data.txt", kData + "#312:\n#ENG Insert disk 3\n"}},
         "Data.txt:" + NextLine(kData + "#312:\n") +
             ": warning: id 312 is set but the setup never reads it (disk requests go up to the disk count of id "
             "309: 2)",
         0},
        {"define never used",
         {{"Languages/GER.txt", kGerman + "#define UNUSED x\n"}},
         "Languages\\GER.txt:" + germanLine + ": warning: define UNUSED is never used",
         0},
        {"other language in the data file",
         {{"Data.txt", kData + "#GER Selvaran Installation\n"}},
         "Data.txt:" + dataLine +
             ": warning: 1 line for GER is never read: the setup reads the data file with ENG "
             "only",
         0},
        {"id without its colon",
         {{"Languages/GER.txt", kGerman + "#12\n"}},
         "Languages\\GER.txt:" + germanLine + ": warning: #12 is ignored: an id line needs its colon (#12:)",
         0},
        {"unknown command",
         {{"Languages/GER.txt", kGerman + "#include common.txt\n"}},
         "Languages\\GER.txt:" + germanLine + ": warning: #INCLUDE is no command: the line is ignored",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // WriteDistribution only adds and overwrites, so an extra language file of one case, or a
        // data file that the next one leaves out, would otherwise still be there.
        std::filesystem::remove_all(dir_ + "/Languages");
        std::filesystem::remove(dir_ + "/Data.txt");
        WriteDistribution(c.files);
        const ToolRun run = Run("check Data.txt Languages");
        EXPECT_EQ(run.status, c.status) << run.out;
        // Looks for the line anywhere in the output, because one fault may bring further findings
        // with it. The status is still compared exactly.
        EXPECT_TRUE(HasLine(Lines(run.out), c.line)) << run.out;
    }
}

TEST_F(MltoolCheckTest, ManyPassedLinesAreCountedAfterTheFirstFew) {
    std::string german = kGerman;
    for (int i = 0; i < 50; ++i) german.append(1, '#').append(std::to_string(i)).append(1, '\n');
    WriteDistribution({{"Languages/GER.txt", german}});
    const std::vector<std::string> lines = Lines(Run("check Data.txt Languages").out);
    EXPECT_TRUE(HasLine(lines, "Languages\\GER.txt: warning: and 30 more such lines after line 24"));
    EXPECT_FALSE(Mentions(lines, "#20 is ignored"));
}

// The media as the setup sees it: the folder's plain files and its setup.cbf, never the tool's current folder.
TEST_F(MltoolCheckTest, MediaFolderIsSearchedWithItsSetupArchive) {
    const std::string data = kData +
                             "#201:\n#ENG Pictures\\head.tga\n"
                             "#202:\n#ENG Pictures\\gone.tga\n"
                             "#301:\n#ENG None\n"
                             "#302:\n#ENG Component\\Setup.exe\n#303:\n#ENG Component\n"
                             "#411:\n#ENG none\n"
                             "#417:\n#ENG Icons\\link2.ico\n"
                             "#433:\n#ENG teen.ico\n#33:\n#ENG Icons\\teen.ico\n";
    // The data file and the languages exist only below media/, so the run below also shows that
    // their names are looked up on the media.
    WriteDistribution({{"Data.txt", data}}, "media/");
    for (const char* plain : {"Pictures/head.tga", "Component/Setup.exe", "Languages/ENG.la", "Languages/ENG.fnt"})
        Write(std::string("media/") + plain, "x");
    // back.tga and GER.la lie only in the archive, while the other present files are plain ones.
    // Both places have to be searched to find them all, and GER.fnt is in neither.
    bftest::WriteArchive(dir_ + "/media/setup.cbf", {{"Pictures\\back.tga", "tga"}, {"Languages\\GER.la", "la"}});
    // Present beside the tool, missing on the media.
    Write("Pictures/gone.tga", "x");

    const ToolRun run = Run("check Data.txt Languages --media media");
    const std::vector<std::string> lines = Lines(run.out);
    EXPECT_EQ(run.status, 1);
    const auto lineOf = [&](const std::string& prefix) { return "Data.txt:" + NextLine(kData + prefix); };
    // The end of the message lists the languages that need the file. The data file sets the
    // picture for both, so both are named.
    EXPECT_TRUE(HasLine(lines, lineOf("#201:\n#ENG Pictures\\head.tga\n#202:\n") +
                                   ": error: \"Pictures\\gone.tga\" (id 202, header picture of the welcome page) is "
                                   "not on the media media (ENG, GER)"))
        << run.out;
    // Only the start is compared here, up to the id and its description.
    EXPECT_TRUE(HasLineStartingWith(lines, lineOf("#201:\n#ENG Pictures\\head.tga\n#202:\n#ENG Pictures\\gone.tga\n"
                                                  "#301:\n") +
                                               ": error: \"None\" (id 301, extra program run after installing)"))
        << run.out;
    EXPECT_TRUE(Mentions(lines, "error: \"Icons\\link2.ico\" (id 417, icon file of extra link 2)")) << run.out;
    EXPECT_TRUE(HasLine(lines, "media: error: \"Languages\\GER.fnt\" (font of GER) is not on the media media"));
    // teen.ico is missing from the media as well, yet must not be reported: the next test shows it
    // to be needed for AME, and only ENG and GER are present here. The entry "411" checks that an
    // optional file reading "none" is not searched for.
    for (const char* present : {"back.tga", "head.tga", "Component", "GER.la", "ENG.la", "ENG.fnt", "teen.ico", "411"})
        EXPECT_FALSE(Mentions(lines, present)) << present << "\n" << run.out;

    // Named without its folder, the component program matches no listed name.
    Write("media/Data.txt", data + "#302:\n#ENG Setup.exe\n");
    EXPECT_TRUE(Mentions(Lines(Run("check Data.txt Languages --media media").out),
                         "error: \"Setup.exe\" (id 302, component program) is not a file of its folder "
                         "\"Component\" (id 303) on the media media"));
}

// No data file or language file is written to disk, so everything the tool reads has to come from
// the archive. AME is included because it is the language that needs the icon of id 33.
TEST_F(MltoolCheckTest, MediaArchiveAloneHoldsTheDistribution) {
    const std::string data = kData + "#33:\n#ENG Icons\\teen.ico\n#433:\n#ENG teen.ico\n";
    std::vector<bftest::Member> members = {
        {"Data.txt", data},
        {"Languages\\ENG.txt", kEnglish},
        {"Languages\\AME.txt", "#13:\n#AME Next\n#56:\n#AME You need %d MB.\n"},
        {"Pictures\\back.tga", "tga"},
        {"Languages\\ENG.la", "la"},
        {"Languages\\ENG.fnt", "fnt"},
        {"Languages\\AME.la", "la"},
        {"Languages\\AME.fnt", "fnt"},
    };
    bftest::WriteArchive(dir_ + "/dist.cbf", members);
    // A picture beside the tool does not count for the archive.
    Write("Icons/teen.ico", "x");
    ToolRun run = Run("check Data.txt Languages --media dist.cbf");
    EXPECT_EQ(run.status, 1);
    // One summary for each of the two languages, the single error and the closing tally. The count
    // makes sure that nothing else was found.
    EXPECT_EQ(Lines(run.out).size(), 4u) << run.out;
    // Only AME is listed although ENG is present too, so the need for this icon is decided for
    // each language.
    EXPECT_TRUE(Mentions(Lines(run.out),
                         "error: \"Icons\\teen.ico\" (id 33, icon file of extra link 3) is not on "
                         "the media dist.cbf (AME)"))
        << run.out;

    // The same members with the missing icon added. The status turns to 0, which shows that the
    // icon was the only thing wanting.
    members.push_back({"Icons\\teen.ico", "ico"});
    bftest::WriteArchive(dir_ + "/dist.cbf", members);
    run = Run("check Data.txt Languages --media dist.cbf");
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(HasLine(Lines(run.out), "0 errors, 0 warnings")) << run.out;

    EXPECT_TRUE(HasLine(Lines(Run("check Data.txt Languages --media missing.cbf").out),
                        "missing.cbf: error: cannot mount the archive (cannot be opened)"));
}

// The whole distribution is there as plain files, but a media folder without its setup.cbf is
// still an error.
TEST_F(MltoolCheckTest, MediaFolderWithoutSetupArchiveIsRefusedAsTheSetupWould) {
    WriteDistribution({}, "media/");
    const ToolRun run = Run("check Data.txt Languages --media media");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(HasLine(Lines(run.out), "media: error: Cannot load installer data file (setup.cbf)")) << run.out;
}

// Hostile files as the data file and as a language file: the loader's message (or the tool's word on an empty
// file) and exit status 1, without a crash or a hang.
TEST_F(MltoolCheckTest, HostileFilesEndWithTheLoadersMessage) {
    std::string binary;
    for (int i = 0; i < 1024; ++i) binary += static_cast<char>(i & 0xff);
    std::string bomb = "#define A " + std::string(64, 'x') + "\n";
    for (int i = 0; i < 40; ++i) {
        // B0 repeats A and every later define repeats the one before, four times each. A has 64
        // characters, so B0 would have 256, B1 1024 and B39 2^86.
        const std::string previous = i ? std::string(1, 'B').append(std::to_string(i - 1)) : "A";
        const std::string reference = "$" + previous + "$";
        bomb += "#define B" + std::to_string(i) + " " + reference + reference + reference + reference + "\n";
    }
    // Has a text for both codes, so the same content can serve as the data file and as the German
    // file.
    bomb += "#13:\n#ENG $B39$\n#GER $B39$\n";
    // The messages are parts of lines. The one for the define bomb stops before the line number,
    // which depends on the loader's limit. An empty file loads without complaint, so that message
    // has to come from the tool itself.
    struct {
        const char* what;
        std::string content;
        std::string message;
    } const files[] = {
        {"empty", "", "error: the file is empty"},
        {"binary", binary, "error: \"\\x0b\\x0c\"is not a command (line 2)"},
        {"define bomb", bomb, "error: Text too long after expanding defines. (line "},
    };
    for (const auto& file : files) {
        for (const char* role : {"Data.txt", "Languages/GER.txt"}) {
            SCOPED_TRACE(std::string(file.what) + " as " + role);
            // Clears a broken GER.txt from an earlier round. Data.txt needs no removal, as each
            // round writes it anew.
            std::filesystem::remove_all(dir_ + "/Languages");
            WriteDistribution({{role, file.content}});
            const ToolRun run = Run("check Data.txt Languages");
            EXPECT_EQ(run.status, 1) << run.out;
            // The file is written with a slash but shown with a backslash. Comparing with a
            // std::string compares the characters and not two pointers.
            const std::string shown = role == std::string("Data.txt") ? "Data.txt" : "Languages\\GER.txt";
            // File name and message must stand on the same line, so that a message about the other
            // file does not count.
            bool found = false;
            for (const std::string& line : Lines(run.out))
                if (line.compare(0, shown.size(), shown) == 0 && line.find(file.message) != std::string::npos)
                    found = true;
            EXPECT_TRUE(found) << run.out;
        }
    }
}

}  // namespace
