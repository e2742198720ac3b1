// Recording an installation: the uninstall entry, the links of the desktop and the program group, the product key
// and the version information, for each combination of options and strings that changes what is written. The
// hive is read back through the program and with Wine's own reg tool; every link is read back with lnkinfo.
#include <filesystem>
#include <functional>
#include <string>

#include "engine/engine_fixture.h"
#include "strings/stringids.h"

namespace fs = std::filesystem;
using namespace enginetest;

namespace {

constexpr const char* kD = "C:\\Program Files\\Selvaran";
// The last component is the text Configure gives STR_UNINSTALL_NAME, so both must change together
// or the tests read a key that the records never wrote.
constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Selvaran";
// Configure fills g_Installer.productKey from ProductKey(0), while the checks read this
// spelled-out path; the two have to name the same key.
constexpr const char* kProductKey = "SOFTWARE\\Quorvant\\Selvaran";

// One combination of wizard choices and data strings. Configure puts it into the globals, and the
// test works out the expected links, icons and numbers from the same fields, so a new row needs no
// extra checks.
struct Case {
    const char* name;
    int desktop, group;
    const char* link1Icon;  // string 411
    const char* link2Name;  // string 414
    const char* link2Icon;  // string 417
    // A distribution of 0 means the language brings none of its own, and the records then take the
    // number from STR_DISTRIBUTION, which is 777 here.
    int32_t languageId, distribution;
    const char* link3Icon;  // string 433
    const char* patchVersion;
};

// The rows are chosen for their edges: icons named but no links wanted, "none" in two spellings,
// an empty link name, an empty icon, distribution 0 and patch version 0. The third row turns on
// every link, and the two later tests pick it by its index, so it must stay at position 2.
const Case kCases[] = {
    {"no options", 0, 0, "Icons\\Web.ico", "Editor", "", 1, 0x315, "teen.ico", "0"},
    {"links, extra link 1 none", 1, 1, "none", "Editor", "", 1, 0x315, "", "0"},
    {"every link", 1, 1, "Icons\\Web.ico", "Editor", "Icons\\Editor.ico", 5, 0x316, "teen.ico", "5"},
    {"group only, NoNe and empty", 0, 1, "NoNe", "", "", 5, 0, "", "2"},
};

// Sets up the icon archive and the game folder once per test, then lets a test run many cases
// through Clean and Configure. Text and Number read the hive back and turn a missing key or value
// into a marker that no expected value equals.
class RecordsTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Each icon has its own contents and its own pack method, so placing icons goes through
        // stored, Lzw and scrambled entries alike.
        WriteArchive(media_ + "/setup.cbf", {{"Icons\\Web.ico", "web icon", bf::PackMethod::Store},
                                             {"Icons\\Editor.ico", "editor icon", bf::PackMethod::Lzw},
                                             {"Icons\\Teen.ico", "teen icon", bf::PackMethod::Scramble}});
        ASSERT_EQ(BF_AddArchive((mediaWin_ + "\\setup.cbf").c_str(), 0), BF_OK);
        // These tests copy no game files, so the folder that receives the icons has to be made by
        // hand.
        fs::create_directories(Host(kD));
    }

    void Configure(const Case& c) {
        const std::pair<int32_t, const char*> strings[] = {
            {STR_GAME_PROGRAM, "Game.exe"},
            {STR_UNINSTALL_NAME, "Selvaran"},
            {STR_DISPLAY_NAME, "Selvaran \"Gold\""},
            {STR_PROGRAM_GROUP, "Quorvant Selvaran"},
            {STR_UNINSTALLER_FILE, "Setup.exe"},
            {STR_UNINSTALL_LINK, "Uninstall Selvaran"},
            {STR_LINK1_TARGET, "http://selvaran.invalid/"},
            {STR_LINK1_NAME, "Web Site"},
            {STR_LINK1_ICON_FILE, c.link1Icon},
            {STR_INSTALL_PATH_VALUE, "Install Path"},
            {STR_LINK2_NAME, c.link2Name},
            {STR_LINK2_TARGET, "Editor.exe"},
            {STR_LINK2_ARGUMENTS, "-edit \"first map\""},
            {STR_LINK2_ICON_FILE, c.link2Icon},
            {STR_VERSION_NAME, "Gold"},
            {STR_VERSION_LINE, "0"},
            {STR_VERSION_DATE, "3.4.27"},
            {STR_MARKETING_LINE, "2"},
            {STR_DISTRIBUTION, "777"},
            {STR_PATCH_VERSION, c.patchVersion},
            {STR_PATCH_NAME, "Patch One"},
            {STR_LINK3_NAME, "Teen Site"},
            {STR_LINK3_TARGET, "http://teen.invalid/"},
            {STR_LINK3_ICON_NAME, c.link3Icon},
            {STR_LINK3_ICON_FILE, "Icons\\Teen.ico"},
        };
        for (const auto& [id, text] : strings) ML_SetString(id, text);
        g_Wizard.desktopShortcut = c.desktop;
        g_Wizard.programGroup = c.group;
        StrCopy(g_Wizard.destinationFolder, kD);
        StrFormat(g_Installer.gameProgramPath, "%s\\%s", kD, "Game.exe");
        StrCopy(g_Installer.productKey, ProductKey(0));
        g_Installer.language = {c.languageId, c.distribution, "ENG"};
    }

    // Removes what a case wrote so the next one starts clean.
    void Clean() {
        // Everything here may be absent, as before the first case, so the results of the deletions
        // are not looked at. The group goes with all its links; the game folder itself stays
        // because only the three icons are taken out of it.
        char path[INST_PATH_SIZE];
        ASSERT_EQ(ProgramsLinkPath("Quorvant Selvaran", path), 1);
        fs::remove_all(Host(path));
        ASSERT_EQ(DesktopLinkPath("Selvaran.lnk", path), 1);
        fs::remove(Host(path));
        for (const char* file : {"Web.ico", "Editor.ico", "teen.ico"}) fs::remove(Host(kD) + "/" + file);
        RegDeleteTree(kUninstallKey);
        RegDeleteTree(kProductKey);
    }

    static std::string Text(const char* keyPath, const char* value) {
        const SysHandle key = RegOpen(keyPath);
        // Two different marker texts tell a key that was never made from a value missing in an
        // existing key when a comparison fails.
        if (!key) return "<no key>";
        char text[INST_PATH_SIZE] = "";
        const bool ok = RegQuery(key, value, text, sizeof text) == 0;
        RegClose(key);
        return ok ? text : "<no value>";
    }
    static int64_t Number(const char* keyPath, const char* value) {
        const SysHandle key = RegOpen(keyPath);
        // The result is 64 bits wide so that -1 lies outside what a 32-bit value can hold; a
        // stored 0, as in "Main version", is thereby told apart from a missing value.
        if (!key) return -1;
        uint32_t number = 0;
        const bool ok = RegQuery(key, value, &number, sizeof number) == 0;
        RegClose(key);
        return ok ? int64_t(number) : -1;
    }
};

TEST_F(RecordsTest, EachCombinationWritesExactlyItsEntriesAndLinks) {
    // A former installation left values and a subkey under the product key.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Clean();
        // Creating the subkey also creates the product key above it, which is why the product key
        // can simply be opened a few lines further down.
        const SysHandle old = RegCreate("SOFTWARE\\Quorvant\\Selvaran\\Old Subkey");
        ASSERT_NE(old, 0u);
        RegSetString(old, "Left", "over");
        RegClose(old);
        const SysHandle product = RegOpen(kProductKey);
        RegSetDword(product, "Former value", 1);
        RegClose(product);

        // The leftovers must be in place before the records are written, since the checks below
        // expect the writing to clear them out.
        Configure(c);
        ASSERT_EQ(INST_WriteRecords(), 1);

        EXPECT_EQ(Text(kUninstallKey, "DisplayName"), "Selvaran \"Gold\"");
        EXPECT_EQ(Text(kUninstallKey, "UninstallString"), "C:\\Program Files\\Selvaran\\Setup.exe");
        // The product key holds only the installation folder and the version information.
        EXPECT_EQ(Text(kProductKey, "Install Path"), kD);
        // Here -1 is the wanted answer: the old value is gone although the key itself exists
        // again, as the check of "Install Path" has just shown.
        EXPECT_EQ(Number(kProductKey, "Former value"), -1);
        EXPECT_EQ(RegOpen("SOFTWARE\\Quorvant\\Selvaran\\Old Subkey"), 0u);
        const std::string info = std::string(kProductKey) + "\\Version Info";
        EXPECT_EQ(Text(info.c_str(), "Main version name"), "Gold");
        EXPECT_EQ(Text(info.c_str(), "Patch version name"), "Patch One");
        EXPECT_EQ(Number(info.c_str(), "Main version"), 0);
        EXPECT_EQ(Number(info.c_str(), "Main version time"), 0x1B465);
        EXPECT_EQ(Number(info.c_str(), "Marketing line"), 2);
        // The last case has distribution 0 and so expects 777 from the string; the third expects
        // its own 0x316, and the string is ignored.
        EXPECT_EQ(Number(info.c_str(), "Distribution"), c.distribution ? c.distribution : 777);
        EXPECT_EQ(Number(info.c_str(), "Language"), c.languageId);
        const int64_t patch = std::stoi(c.patchVersion);
        EXPECT_EQ(Number(info.c_str(), "Patch version"), patch);
        // The patch time depends on the patch version: "5" and "2" get the same number as the main
        // version time, while "0" gets 0 although the date string is set.
        EXPECT_EQ(Number(info.c_str(), "Patch version time"), patch ? 0x1B465 : 0);

        char path[INST_PATH_SIZE];
        ASSERT_EQ(DesktopLinkPath("Selvaran.lnk", path), 1);
        // The path is turned into a host string at once because the next call overwrites the same
        // buffer.
        const std::string desktopLink = Host(path);
        ASSERT_EQ(ProgramsLinkPath("Quorvant Selvaran", path), 1);
        const std::string group = Host(path);
        EXPECT_EQ(fs::exists(desktopLink), c.desktop == 1);
        EXPECT_EQ(fs::exists(group), c.group == 1);

        // The links each case must have, with lnkinfo's view of them; no other file may be in the group.
        struct Expected {
            // In every field but the target, an empty string demands that the link lacks the field
            // altogether, not that it holds an empty text.
            std::string file, target, workingFolder, arguments, icon, description;
        };
        std::vector<std::pair<std::string, Expected>> links;
        // A link to a web address as each system keeps it: Linux stores the address as the target; on Windows the
        // link starts the system's opener with the address.
        const auto webLink = [](const std::string& address, const std::string& workingFolder,
                                const std::string& icon) -> Expected {
#ifdef _WIN32
            return {"",
                    plat::SpecialFolder(plat::Folder::System) + "\\rundll32.exe",
                    workingFolder,
                    "url.dll,FileProtocolHandler " + address,
                    icon,
                    ""};
#else
            return {"", address, workingFolder, "", icon, ""};
#endif
        };
        const std::string G = std::string(kD) + "\\Game.exe";
        const std::string U = std::string(kD) + "\\Setup.exe";
        // The desktop link and the first link of the group must agree in every field, so both are
        // checked against this one value. The icon is the game program itself.
        const Expected main = {"", G, kD, "", G, "Selvaran \"Gold\""};
        if (c.desktop) links.push_back({desktopLink, main});
        if (c.group) {
            links.push_back({group + "/Selvaran.lnk", main});
            links.push_back({group + "/Uninstall Selvaran.lnk", {"", U, kD, "", U, ""}});
            // The word "none" counts in any letter case: "NoNe" in the last case becomes "NONE"
            // and no link is expected. The cast is needed because toupper is undefined for
            // negative char values.
            const std::string upper = [&] {
                std::string text = c.link1Icon;
                for (char& ch : text) ch = char(toupper(static_cast<unsigned char>(ch)));
                return text;
            }();
            if (upper != "NONE" && !upper.empty())
                links.push_back(
                    {group + "/Web Site.lnk", webLink("http://selvaran.invalid/", kD, std::string(kD) + "\\Web.ico")});
            // An empty name means no link at all, while an empty icon only changes the icon: the
            // link then names the bare "Editor.exe", without the folder.
            if (*c.link2Name)
                links.push_back({group + "/" + c.link2Name + ".lnk",
                                 {"", std::string(kD) + "\\Editor.exe", kD, "-edit \"first map\"",
                                  *c.link2Icon ? std::string(kD) + "\\Editor.ico" : std::string("Editor.exe"), ""}});
            // This link belongs to language 5 alone. With an empty icon name, as in the last case,
            // it is still written, but without an icon location.
            if (c.languageId == 5)
                links.push_back(
                    {group + "/Teen Site.lnk", webLink("http://teen.invalid/", "",
                                                       *c.link3Icon ? std::string(kD) + "\\teen.ico" : std::string())});
            // The exact count catches stray files that the list would not mention. In the third
            // case the list has six links, one of them on the desktop, so the group must hold
            // five.
            size_t inGroup = 0;
            for ([[maybe_unused]] const auto& entry : fs::directory_iterator(group)) ++inGroup;
            EXPECT_EQ(inGroup, links.size() - (c.desktop ? 1 : 0));
        }
        for (const auto& [file, want] : links) {
            SCOPED_TRACE(file);
            std::string raw;
            auto fields = LinkFields(file, &raw);
            ASSERT_FALSE(fields.empty()) << raw;
            EXPECT_EQ(fields["Local path"], want.target) << raw;
            // Absence is tested with count because indexing would give the same empty text for a
            // missing field and for an empty one.
            auto check = [&](const char* name, const std::string& value) {
                if (value.empty())
                    EXPECT_EQ(fields.count(name), 0u) << name << "\n" << raw;
                else
                    EXPECT_EQ(fields[name], value) << name << "\n" << raw;
            };
            check("Working directory", want.workingFolder);
            check("Command line arguments", want.arguments);
            check("Icon location", want.icon);
            check("Description", want.description);
        }
        // Icon files are placed in the installation folder only for the links that use them.
        EXPECT_EQ(fs::exists(Host(kD) + "/Web.ico"), c.group == 1 && std::string(c.link1Icon) == "Icons\\Web.ico");
        EXPECT_EQ(fs::exists(Host(kD) + "/Editor.ico"), c.group == 1 && *c.link2Name && *c.link2Icon);
        // The file gets its name from string 433 and its bytes from the archive entry
        // "Icons\Teen.ico"; comparing the contents proves that the right entry was unpacked.
        if (c.group == 1 && c.languageId == 5 && *c.link3Icon)
            EXPECT_EQ(testsupport::ReadFile(Host(kD) + "/teen.ico"), "teen icon");
        else
            EXPECT_FALSE(fs::exists(Host(kD) + "/teen.ico"));
    }
}

// Wine's own reg tool reads what the records wrote (escaped quotes, paths, numbers). Run last on its prefix: a Wine
// start adds Wine's own keys to the hive.
// A step that cannot be written fails the records and names what it wrote, with the system's reason; the steps
// after it are still written.
TEST_F(RecordsTest, AStepThatCannotBeWrittenFailsTheRecordsAndIsNamed) {
    struct Failing {
        const char* what;
        // The function only works out the path, and the loop below makes the folder there. It runs
        // after Configure, once per case.
        std::function<std::string()> block;  // puts a folder where the step writes a file; the Windows path
    };
    const Failing cases[] = {
        {"desktop link",
         [] {
             char path[INST_PATH_SIZE];
             DesktopLinkPath("Selvaran.lnk", path);
             return std::string(path);
         }},
        {"group link",
         [] {
             char path[INST_PATH_SIZE];
             ProgramsLinkPath("Quorvant Selvaran", path);
             return std::string(path) + "\\Uninstall Selvaran.lnk";
         }},
        {"icon placed in the game folder", [] { return std::string(kD) + "\\Web.ico"; }},
    };
    for (const Failing& c : cases) {
        SCOPED_TRACE(c.what);
        Clean();
        // The row with every link is used so that each of the blocked steps is really carried out.
        Configure(kCases[2]);
        const std::string blocked = c.block();
        // A folder cannot be overwritten by a file of the same name, so the step fails on either
        // system. For the group link this also creates the group folder, which Clean has just
        // removed.
        fs::create_directories(Host(blocked.c_str()));
        CopyFailure failure{};
        EXPECT_EQ(INST_WriteRecords(&failure), 0);
        EXPECT_EQ(failure.kind, CopyItemResult::TargetFailed);
        // The failure names the Windows path, not the host path under which the folder was made.
        EXPECT_STREQ(failure.name, blocked.c_str());
        EXPECT_STRNE(failure.message, "");
        // Later steps were written all the same.
        EXPECT_EQ(Text(kProductKey, "Install Path"), kD);
        fs::remove_all(Host(blocked.c_str()));
    }
    // The same set-up with nothing in the way succeeds, which shows that the failures above came
    // from the blocking folders alone.
    Clean();
    Configure(kCases[2]);
    CopyFailure failure{};
    EXPECT_EQ(INST_WriteRecords(&failure), 1);
    EXPECT_EQ(failure.kind, CopyItemResult::Copied);
}

TEST_F(RecordsTest, WineReadsTheRecordsBack) {
    Configure(kCases[2]);
    ASSERT_EQ(INST_WriteRecords(), 1);
    std::string output, reason;
    // Only this first query may skip the test, giving the reason it could not run; once it has
    // worked, a failure of the second query is a real one.
    if (!WineRegQuery(kUninstallKey, &output, &reason)) GTEST_SKIP() << reason;
    EXPECT_TRUE(reason.empty()) << reason;
    EXPECT_NE(output.find("DisplayName    REG_SZ    Selvaran \"Gold\""), std::string::npos) << output;
    EXPECT_NE(output.find("UninstallString    REG_SZ    C:\\Program Files\\Selvaran\\Setup.exe"), std::string::npos)
        << output;
    ASSERT_TRUE(WineRegQuery(kProductKey, &output, &reason));
    EXPECT_NE(output.find("Install Path    REG_SZ    C:\\Program Files\\Selvaran"), std::string::npos) << output;
    EXPECT_NE(output.find("HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvant\\Selvaran\\Version Info"), std::string::npos)
        << output;
    // The tool prints numbers in lower-case hexadecimal, so patch version "5" is looked for as
    // 0x5. The distribution must be the language's 0x316, not the 777 of the string.
    for (const char* line : {"Main version name    REG_SZ    Gold", "Main version time    REG_DWORD    0x1b465",
                             "Patch version    REG_DWORD    0x5", "Patch version time    REG_DWORD    0x1b465",
                             "Patch version name    REG_SZ    Patch One", "Distribution    REG_DWORD    0x316",
                             "Language    REG_DWORD    0x5", "Marketing line    REG_DWORD    0x2"})
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
    WineStop();
}

}  // namespace
