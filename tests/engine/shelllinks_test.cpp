// Shell links and special folders: every link is read back with lnkinfo; the header flags name exactly the parts
// present; program groups and the special-folder paths.
#include <filesystem>

#include "engine/engine_fixture.h"

namespace fs = std::filesystem;
using namespace enginetest;

namespace {

class ShellLinkTest : public EngineTest {};

// Reads the flags word straight from the shell link header, which is 76 bytes long and holds the
// flags at offset 20 in little-endian order, so the check does not hang on lnkinfo's output. A
// shorter file gives 0xFFFFFFFF, which matches none of the expected values, so a truncated link
// fails the comparison.
uint32_t LinkFlags(const std::string& hostPath) {
    const std::string bytes = testsupport::ReadFile(hostPath);
    if (bytes.size() < 76) return 0xFFFFFFFFu;
    uint32_t flags = 0;
    // The step through uint8_t keeps a byte such as 0x82 from being sign-extended where char is
    // signed, which would set all the higher bits.
    for (int i = 0; i < 4; ++i) flags |= uint32_t(uint8_t(bytes[20 + i])) << (8 * i);
    return flags;
}

TEST_F(ShellLinkTest, EachOptionalPartIsWrittenOnlyWhenGiven) {
    struct Case {
        const char* description;
        const char* workingFolder;
        const char* iconPath;
        const char* arguments;
        uint32_t flags;
    };
    // Every row has 0x02 (link info, which holds the target's path) and 0x80 (Unicode strings).
    // The optional parts add 0x04 for the description, 0x10 for the working folder, 0x20 for
    // arguments and 0x40 for the icon. The third row has a folder and arguments: 0x82 + 0x10 +
    // 0x20 = 0xB2.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, nullptr, 0x82},
        {"Play \"it\"", "C:\\Games\\Sel", "C:\\Games\\Sel\\game.ico", "-window -x=\"1 2\"", 0xF6},
        {nullptr, "C:\\Games\\Sel", nullptr, "-edit", 0xB2},
        {"S\xE9lvaran G\xE4me", nullptr, "C:\\Games\\Sel\\icon.exe", nullptr, 0xC6},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index);
        // The index goes up only after SCOPED_TRACE has taken its value, so trace 0 belongs to
        // link0.lnk.
        const std::string link = "C:\\Links\\link" + std::to_string(index++) + ".lnk";
        fs::create_directories(Host("C:\\") + "/Links");
        ASSERT_EQ(CreateShellLink(link.c_str(), "C:\\Games\\Sel\\game.exe", c.description, c.workingFolder, c.iconPath,
                                  0, c.arguments),
                  1);
        const std::string host = Host(link);
#ifdef _WIN32
        // The shell's link object also writes the target as an item-id list (flag 0x1); Linux writes none.
        EXPECT_EQ(LinkFlags(host) & ~1u, c.flags);
#else
        EXPECT_EQ(LinkFlags(host), c.flags);
#endif
        std::string raw;
        auto fields = LinkFields(host, &raw);
        ASSERT_EQ(fields["Local path"], "C:\\Games\\Sel\\game.exe") << raw;
        EXPECT_EQ(fields["Drive type"], "Fixed (3)") << raw;
        // A part that was not given must be missing altogether, not merely empty. The count can
        // tell this only while fields[name] has not been used for that name, because operator[]
        // inserts an empty entry.
        auto expectField = [&](const char* name, const char* value) {
            if (value)
                EXPECT_EQ(fields[name], value) << name << "\n" << raw;
            else
                EXPECT_EQ(fields.count(name), 0u) << name << "\n" << raw;
        };
        expectField("Working directory", c.workingFolder);
        expectField("Command line arguments", c.arguments);
        expectField("Icon location", c.iconPath);
        // The first letter picks out the accented case, whose single bytes E9 and E4 come back as
        // two-byte UTF-8 sequences. Any further description starting with S would be held against
        // the same text.
        if (c.description && c.description[0] == 'S')
            EXPECT_EQ(fields["Description"], "S\xC3\xA9lvaran G\xC3\xA4me") << raw;  // lnkinfo prints UTF-8
        else
            expectField("Description", c.description);
    }
}

TEST_F(ShellLinkTest, HeaderCarriesAnExistingTargetsAttributesAndSize) {
    testsupport::WriteFile(Host("C:\\") + "/Target/program.exe", std::string(1234, 'x'));
    ASSERT_EQ(CreateShellLink("C:\\Target\\program.lnk", "C:\\Target\\program.exe", nullptr, nullptr,
                              "C:\\Target\\program.exe", 3, nullptr),
              1);
    std::string raw;
    auto fields = LinkFields(Host("C:\\Target\\program.lnk"), &raw);
    EXPECT_EQ(fields["File size"], "1234 bytes") << raw;
    EXPECT_EQ(fields["Icon index"], "3") << raw;
    // 0x20 is the archive attribute. Like the size, it is not passed to CreateShellLink and has to
    // come from the target file itself.
    EXPECT_EQ(fields["File attribute flags"], "0x00000020") << raw;
}

TEST_F(ShellLinkTest, WebAddressLinksOpenTheAddress) {
    // Linux keeps the address as the link's target, any arguments beside it; on Windows the link starts the
    // system's opener with the address alone (the shell's link object takes only a file as its target).
    struct Case {
        const char* target;
        const char* arguments;
        bool web;
    };
    const Case cases[] = {
        {"http://selvaran.invalid/", nullptr, true},
        {"https://selvaran.invalid/a b?c=\"d\"&e", "-ignored", true},
        {"mailto:support@selvaran.invalid", nullptr, true},
        {"C:\\Games\\Sel\\game.exe", "-window", false},  // a drive letter is no scheme
    };
    fs::create_directories(Host("C:\\") + "/Links");
    // All cases write the same Site.lnk, so each call must also replace the link before it. The
    // third case has no arguments and would show an "-ignored" left over from the second.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        ASSERT_EQ(CreateShellLink("C:\\Links\\Site.lnk", c.target, nullptr, "C:\\Games", nullptr, 0, c.arguments), 1);
        std::string raw;
        auto fields = LinkFields(Host("C:\\Links\\Site.lnk"), &raw);
        EXPECT_EQ(fields["Working directory"], "C:\\Games") << raw;
        if (!c.web) {
            EXPECT_EQ(fields["Local path"], c.target) << raw;
            // A case with web set to false must give arguments, since a null pointer cannot be
            // compared with the field's text.
            EXPECT_EQ(fields["Command line arguments"], c.arguments) << raw;
            continue;
        }
#ifdef _WIN32
        EXPECT_EQ(fields["Local path"], plat::SpecialFolder(plat::Folder::System) + "\\rundll32.exe") << raw;
        // The whole argument string is compared, so the second case also proves that "-ignored" is
        // dropped.
        EXPECT_EQ(fields["Command line arguments"], std::string("url.dll,FileProtocolHandler ") + c.target) << raw;
#else
        EXPECT_EQ(fields["Local path"], c.target) << raw;
        // A field that lnkinfo did not print reads as an empty string through operator[], hence ""
        // for null arguments.
        EXPECT_EQ(fields["Command line arguments"], c.arguments ? c.arguments : "") << raw;
#endif
    }
}

TEST_F(ShellLinkTest, ProgramGroupIsMadeOnceAndTakesFurtherLinks) {
    char path[INST_PATH_SIZE];
    ASSERT_EQ(ProgramsLinkPath("Quorvant Selvaran", path), 1);
    EXPECT_EQ(std::string(path), plat::SpecialFolder(plat::Folder::Programs) + "\\Quorvant Selvaran");
    ASSERT_EQ(CreateProgramsLink("One.lnk", "Quorvant Selvaran", "C:\\one.exe", nullptr, nullptr, nullptr, 0, nullptr),
              1);
    ASSERT_EQ(CreateProgramsLink("Two.lnk", "Quorvant Selvaran", "C:\\two.exe", nullptr, nullptr, nullptr, 0, nullptr),
              1);
    // The folder is the one ProgramsLinkPath answered, so finding the links there shows that both
    // functions agree on the group's place.
    EXPECT_EQ(LinkFields(Host(path) + "/One.lnk")["Local path"], "C:\\one.exe");
    EXPECT_EQ(LinkFields(Host(path) + "/Two.lnk")["Local path"], "C:\\two.exe");
    // Only the group's own level is made.
    EXPECT_EQ(CreateProgramsLink("x.lnk", "Missing\\Inner", "C:\\x.exe", nullptr, nullptr, nullptr, 0, nullptr), 0);
}

TEST_F(ShellLinkTest, SpecialFolderPathsComeFromThePrefix) {
    char path[INST_PATH_SIZE];
    ASSERT_EQ(DesktopLinkPath("Game.lnk", path), 1);
    EXPECT_EQ(std::string(path), plat::SpecialFolder(plat::Folder::Desktop) + "\\Game.lnk");
    ASSERT_EQ(CreateDesktopLink("Game.lnk", "C:\\game.exe", "Game", nullptr, nullptr, 0, nullptr), 1);
    // Reading the link at the path from DesktopLinkPath ties that function to CreateDesktopLink;
    // the buffer is reused for another folder just below.
    EXPECT_EQ(LinkFields(Host(path))["Description"], "Game");
    ASSERT_NE(ProgramFilesFolder(path), 0);
    EXPECT_EQ(std::string(path), "C:\\Program Files");
    // A name that would not fit a path buffer is refused rather than cut.
    EXPECT_EQ(DesktopLinkPath(std::string(300, 'n').c_str(), path), 0);
}

}  // namespace
