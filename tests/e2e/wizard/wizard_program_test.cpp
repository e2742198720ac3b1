// The real setup on a virtual X server, driven by clicks and keys: whole installations through every page (with
// and without the extra program and the component, with and without links), Previous on every page that has it,
// the space check, installations that stop (a missing disk, a destination that cannot be written), removal from
// the installed copy, and play; ending the setup while it copies, failures that give their reason and can be tried
// again, and clicks while the extra programs run. Screenshots of every page in English and German are kept under the build folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "bigfile/bigfile.h"
#include "e2e/wizard/wizardrun.h"
#include "platform/platform.h"
#include "support/testsupport.h"

namespace fs = std::filesystem;
using namespace e2e;

namespace {

// Header pictures of the pages, by string id.
constexpr int32_t kStartHeader = 201, kWelcome = 202, kLicence = 203, kDestination = 204, kShortcuts = 205,
                  kComponent = 208, kReady = 209, kCopying = 210, kFinished = 211, kFinishedExtra = 212, kStopped = 214,
                  kRemoved = 222;

// The demo's rows in the language dialog, in the order of their files.
constexpr int32_t kEnglishRow = 0, kFrenchRow = 1, kGermanRow = 2;

const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Selvaran";
const char kProductKey[] = "SOFTWARE\\Quorvant\\Selvaran";

class WizardProgram : public WizardRun {
  protected:
    // Starts the demo's media, takes the language and waits for the start page.
    Screen StartIn(const Media& media, int32_t row, const Layout& layout) {
        Start(media.folder + "/" + media.program);
        ChooseLanguage(row);
        return WaitForStartPage(layout);
    }
    // The wizard's window and its start page, once chosen in the language dialog.
    Screen WaitForStartPage(const Layout& layout) {
        Screen screen = WaitForWizard(layout.Text(300));
        // A window still being drawn can hold still for a moment: the start page is the one with its header.
        if (layout.Header(screen) != kStartHeader) screen = WaitForHeader(layout, kStartHeader, 30, Screen{});
        EXPECT_EQ(layout.Header(screen), kStartHeader);
        return screen;
    }
    Screen Menu(const Layout& layout, int32_t slot, bool maintenance, const Screen& before, int32_t header) {
        int32_t x = 0, y = 0;
        layout.MenuPoint(slot, maintenance, &x, &y);
        return Turn(x, y, before, layout, header);
    }
    // From the start page of the install mode to the ready page of the demo, the component missing.
    Screen ToReady(const Layout& layout, Screen screen) {
        screen = Menu(layout, 1, false, screen, kWelcome);
        for (int32_t header : {kLicence, kDestination, kShortcuts, 0, kComponent, kReady})
            screen = Next(screen, layout, header);
        return screen;
    }
    // From the start to the destination page in English, with drive C opened in the tree (a double-click); its
    // folders are rows of 19 pixels from y 160, a click on one chooses it.
    Screen ToDriveC(const Media& media, const Layout& layout) {
        Screen screen = Menu(layout, 1, false, StartIn(media, kEnglishRow, layout), kWelcome);
        screen = Next(screen, layout, kLicence);
        screen = Next(screen, layout, kDestination);
        testsupport::Capture({"xdotool", "mousemove", "--window", window_, "320", "141", "click", "--repeat", "2",
                              "--delay", "80", "1"});
        return WaitForChange(screen);
    }
    Screen Option(const Layout& layout, int32_t page, int32_t option, const Screen& before) {
        int32_t x = 0, y = 0;
        layout.OptionPoint(page, option, &x, &y);
        return ClickAndWait(x, y, before);
    }
    // Checks the page a step led to by its header (0: the page hides the header) and keeps a screenshot.
    Screen Expect(const Layout& layout, const Screen& screen, int32_t header, const std::string& keep) {
        EXPECT_FALSE(screen.Empty()) << keep << ": the window did not change";
        EXPECT_EQ(layout.Header(screen), header) << keep;
        if (!keep.empty()) Keep(keep);
        return screen;
    }

    // Next to the page with that header, checked and kept.
    Screen Step(const Layout& layout, const Screen& screen, int32_t header, const std::string& keep) {
        return Expect(layout, Next(screen, layout, header), header, keep);
    }
    // From the start page through the welcome, licence and destination pages to the shortcuts, each kept.
    Screen ToShortcuts(const Layout& layout, const std::string& code, Screen screen) {
        Keep(code + "-00-start");
        screen = Expect(layout, Menu(layout, 1, false, screen, kWelcome), kWelcome, code + "-01-welcome");
        screen = Step(layout, screen, kLicence, code + "-02-licence");
        screen = Step(layout, screen, kDestination, code + "-03-destination");
        return Step(layout, screen, kShortcuts, code + "-04-shortcuts");
    }

    void ExpectRecords(const std::string& folderWin) {
        const auto entry = HiveKey(kUninstallKey);
        ASSERT_FALSE(entry.empty()) << "no uninstall entry";
        EXPECT_EQ(entry.at("DisplayName"), "\"Quorvant Selvaran 1.0\"");
        EXPECT_EQ(entry.at("UninstallString"), "\"" + folderWin + "\\\\Setup.exe\"");
        const auto product = HiveKey(kProductKey);
        ASSERT_FALSE(product.empty()) << "no product key";
        EXPECT_EQ(product.at("InstallPath"), "\"" + folderWin + "\"");
        const auto version = HiveKey(std::string(kProductKey) + "\\Version Info");
        ASSERT_FALSE(version.empty());
        EXPECT_EQ(version.at("Main version name"), "\"1.0\"");
        EXPECT_EQ(version.at("Main version"), "dword:00000000");
    }
};

// The pixels that differ between two screens inside a rectangle (right and bottom excluded), and outside it.
struct Changes {
    int32_t inside = 0;
    int32_t outside = 0;
};
Changes ChangedPixels(const Screen& a, const Screen& b, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    Changes changes;
    if (a.Empty() || b.Empty() || a.width != b.width || a.height != b.height) return Changes{-1, -1};
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x)
            if (a.At(x, y) != b.At(x, y))
                ++(x >= left && x < right && y >= top && y < bottom ? changes.inside : changes.outside);
    return changes;
}

std::string Escaped(const std::string& windowsPath) {
    std::string out;
    for (char c : windowsPath) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    return out;
}

const char kFolderWin[] = "C:\\Program Files\\Selvaran";

// Where a disk request stands over the copying page.
constexpr int32_t kRequestLeft = 190, kRequestTop = 95, kRequestRight = 450, kRequestBottom = 185;

// English, every page of the flow with both extra programs, both links; then the extra programs run, and play
// starts the installed game.
TEST_F(WizardProgram, InstallsThroughEveryPageAndPlays) {
    const Media& media = DemoMedia();
    ASSERT_FALSE(media.folder.empty());
    const Layout layout(media, "ENG");
    Screen screen = StartIn(media, kEnglishRow, layout);
    screen = ToShortcuts(layout, "ENG", screen);
    screen = Step(layout, screen, 0, "ENG-06-extra-program");
    screen = Step(layout, screen, kComponent, "ENG-07-component");
    screen = Step(layout, screen, kReady, "ENG-08-ready");
    // Copying the small payload takes a moment only (the copying page is kept by the test of a missing disk);
    // with both extra programs to run, the finished page shows the extra program's picture.
    Click(kNextX, kNextY);
    screen = Expect(layout, WaitForHeader(layout, kFinishedExtra), kFinishedExtra, "ENG-10-finished-both");

    ExpectInstalledPayload(media, true);
    ExpectRecords(Escaped(kFolderWin));
    // The links lead to the installed programs, in the installation folder.
    for (const std::string& link : {DesktopFolder() + "/Selvaran.lnk", GroupFolder() + "/Selvaran.lnk"}) {
        auto fields = LinkFields(link);
        EXPECT_EQ(fields["Local path"], std::string(kFolderWin) + "\\Selvaran.exe") << link;
        EXPECT_EQ(fields["Working directory"], kFolderWin) << link;
        EXPECT_EQ(fields["Description"], "Quorvant Selvaran 1.0") << link;
    }
    std::vector<std::string> group;
    for (const auto& entry : fs::directory_iterator(GroupFolder())) group.push_back(entry.path().filename().string());
    std::sort(group.begin(), group.end());
    EXPECT_EQ(group, (std::vector<std::string>{"Read Me.lnk", "Selvaran on the Web.lnk", "Selvaran.lnk",
                                               "Uninstall Selvaran.lnk"}));
    EXPECT_EQ(LinkFields(GroupFolder() + "/Uninstall Selvaran.lnk")["Local path"],
              std::string(kFolderWin) + "\\Setup.exe");

    // Next runs the registration and the component's setup, then shows the start page of an installed game.
    screen = Step(layout, screen, kStartHeader, "ENG-13-installed");
    EXPECT_TRUE(fs::exists(TempFolder() + "/registered.txt"));
    EXPECT_TRUE(fs::exists(TempFolder() + "/natsetup.txt"));
    EXPECT_NE(testsupport::ReadFile(TempFolder() + "/natsetup.txt").find("NatSetup.inf present"), std::string::npos);

    // Play starts the game in its folder and ends the setup.
    int32_t x = 0, y = 0;
    layout.MenuPoint(0, false, &x, &y);
    Click(x, y);
    EXPECT_EQ(WaitForExit(), 0);
    for (int i = 0; i < 250 && !fs::exists(InstallFolder() + "/played.txt"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string played = testsupport::ReadFile(InstallFolder() + "/played.txt");
    EXPECT_NE(played.find("Selvaran started"), std::string::npos);
    EXPECT_NE(played.find(" in " + InstallFolder()), std::string::npos) << played;
    // The temporary copies are gone; what the extra programs wrote beside them is theirs.
    std::vector<std::string> temp;
    for (const auto& entry : fs::directory_iterator(TempFolder())) temp.push_back(entry.path().filename().string());
    std::sort(temp.begin(), temp.end());
    EXPECT_EQ(temp, (std::vector<std::string>{"natsetup.txt", "registered.txt"}));

    // Wine reads what the setup registered.
    std::string output, reason;
    if (!WineRegQuery(kUninstallKey, &output, &reason)) {
        std::cout << "[ SKIPPED  ] Wine's reg query: " << reason << "\n";
        return;
    }
    EXPECT_NE(output.find("UninstallString"), std::string::npos) << output;
    EXPECT_NE(output.find(std::string(kFolderWin) + "\\Setup.exe"), std::string::npos) << output;
    EXPECT_NE(output.find("Quorvant Selvaran 1.0"), std::string::npos) << output;
    ASSERT_TRUE(WineRegQuery(std::string(kProductKey) + "\\Version Info", &output, &reason));
    EXPECT_NE(output.find("Main version name"), std::string::npos) << output;
    EXPECT_NE(output.find("Language    REG_DWORD    0x1\n"), std::string::npos) << output;  // English
    EXPECT_NE(output.find("Distribution    REG_DWORD    0x315\n"), std::string::npos) << output;
}

// German, with the component on the system (its page is left out), no links and neither extra program.
TEST_F(WizardProgram, InstallsWithoutLinksOrExtraProgramsInGerman) {
    const Media& media = DemoMedia();
    ASSERT_FALSE(media.folder.empty());
    const Layout layout(media, "GER");
    testsupport::WriteFile(Drive() + "/windows/system32/dpnhpast.dll", "MZ");
    Screen screen = StartIn(media, kGermanRow, layout);
    screen = ToShortcuts(layout, "GER", screen);
    screen = Option(layout, 4, 0, screen);
    screen = Expect(layout, Option(layout, 4, 1, screen), kShortcuts, "GER-04-shortcuts-off");
    screen = Step(layout, screen, 0, "GER-06-extra-program");
    screen = Expect(layout, Option(layout, 6, 0, screen), 0, "GER-06-extra-program-off");
    screen = Step(layout, screen, kReady, "GER-08-ready");
    Click(kNextX, kNextY);
    screen = Expect(layout, WaitForHeader(layout, kFinished), kFinished, "GER-10-finished");

    ExpectInstalledPayload(media, false);
    ExpectRecords(Escaped(kFolderWin));
    EXPECT_EQ(HiveKey(std::string(kProductKey) + "\\Version Info").at("Language"), "dword:00000002");
    EXPECT_FALSE(fs::exists(DesktopFolder() + "/Selvaran.lnk"));
    EXPECT_FALSE(fs::exists(GroupFolder()));

    screen = Step(layout, screen, kStartHeader, "GER-13-installed");
    EXPECT_FALSE(fs::exists(TempFolder() + "/registered.txt"));
    EXPECT_FALSE(fs::exists(TempFolder() + "/natsetup.txt"));
    int32_t x = 0, y = 0;
    layout.MenuPoint(5, false, &x, &y);
    Click(x, y);
    EXPECT_EQ(WaitForExit(), 0);
}

// Forward through the pages, then back with Previous: each page looks exactly as it did. With the demo (both
// optional pages) in German, and without the extra program and the component's program in English, where the
// component page offers the download; that one then installs.
TEST_F(WizardProgram, PreviousShowsEveryPageAgainAsItWas) {
    struct Case {
        const char* code;
        int32_t row;
        bool demo;
        std::vector<int32_t> headers;  // of the pages from the welcome page to the ready page
        const char* componentShot;
    };
    const Case cases[] = {
        {"GER",
         kGermanRow,
         true,
         {kWelcome, kLicence, kDestination, kShortcuts, 0, kComponent, kReady},
         "GER-07-component"},
        {"ENG",
         kEnglishRow,
         false,
         {kWelcome, kLicence, kDestination, kShortcuts, kComponent, kReady},
         "ENG-07-component-download"},
    };
    for (const Case& c : cases) {
        folder_ = testsupport::MakeTempDir();
        prefix_ = folder_ + "/prefix";
        const Media media = c.demo ? DemoMedia() : VariantMedia("plain", {{301, "none"}, {302, "NONE"}});
        ASSERT_FALSE(media.folder.empty());
        const Layout layout(media, c.code);
        Screen screen = StartIn(media, c.row, layout);
        std::vector<Screen> pages{Menu(layout, 1, false, screen, c.headers[0])};
        for (size_t k = 1; k < c.headers.size(); ++k) {
            pages.push_back(Next(pages.back(), layout, c.headers[k]));
            ASSERT_FALSE(pages.back().Empty()) << c.code << " page " << k;
            if (c.headers[k] == kComponent) Keep(c.componentShot);
        }
        for (size_t k = pages.size() - 1; k > 0; --k) {
            const Screen back = Previous(pages[k], layout, c.headers[k - 1]);
            EXPECT_TRUE(SamePage(back, pages[k - 1]))
                << c.code << ": Previous from page " << k << " shows another page";
        }
        // The welcome page has no Previous: a click where it would be changes nothing.
        Click(kPreviousX, kPreviousY);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_TRUE(SamePage(Grab(), pages[0])) << c.code;
        if (c.demo) {
            testsupport::Finish(child_, 1);
            continue;
        }
        // Without an extra program and with the component page that only offers its download, the installation
        // has nothing to run afterwards: the plain finished page, then the start page of an installed game.
        screen = pages[0];
        for (size_t k = 1; k < c.headers.size(); ++k) screen = Next(screen, layout, c.headers[k]);
        Click(kNextX, kNextY);
        screen = Expect(layout, WaitForHeader(layout, kFinished), kFinished, "ENG-10-finished");
        ExpectInstalledPayload(media, true);
        ExpectRecords(Escaped(kFolderWin));
        Step(layout, screen, kStartHeader, "");
        EXPECT_FALSE(fs::exists(TempFolder() + "/registered.txt"));
        EXPECT_FALSE(fs::exists(TempFolder() + "/natsetup.txt"));
        testsupport::Finish(child_, 1);
    }
}

// A destination drive without the required space (string 308 far above any disk): the message, and the user
// stays on the destination page each time.
TEST_F(WizardProgram, TheSpaceCheckRefusesADriveWithoutRoom) {
    const Media media = VariantMedia("huge", {{308, "999999999"}});
    ASSERT_FALSE(media.folder.empty());
    const Layout layout(media, "ENG");
    Screen screen = StartIn(media, kEnglishRow, layout);
    screen = Menu(layout, 1, false, screen, kWelcome);
    screen = Next(screen, layout, kLicence);
    const Screen destination = Step(layout, screen, kDestination, "");
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Screen refused = Next(destination);
        ASSERT_FALSE(refused.Empty()) << "no message";
        if (attempt == 0) Keep("ENG-03-destination-no-space");
        Key("Return");
        Wiggle();  // Next, left while the message held the pointer, loses its hover look
        EXPECT_TRUE(SamePage(WaitForChange(refused), destination)) << "not back on the destination page";
    }
    int32_t x = 0, y = 0;
    layout.MenuPoint(5, false, &x, &y);
    Click(x, y);
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_FALSE(fs::exists(InstallFolder()));
}

// Installations that stop: the second disk missing (the disk request over the copying page, then Cancel), and a
// destination that cannot be written (the failed page).
TEST_F(WizardProgram, InstallationsThatStopShowTheirPages) {
    const Media& demo = DemoMedia();
    ASSERT_FALSE(demo.folder.empty());
    const Media oneDisk = MediaWithout(demo, "disk02.cbf", "no-second-disk");
    for (const char* code : {"ENG", "GER"}) {
        const int32_t row = std::string(code) == "ENG" ? kEnglishRow : kGermanRow;
        const Layout layout(demo, code);
        for (bool missingDisk : {true, false}) {
            folder_ = testsupport::MakeTempDir();
            prefix_ = folder_ + "/prefix";
            if (!missingDisk) fs::create_directories(InstallFolder() + "/selvaran.exe");
            Screen screen = StartIn(missingDisk ? oneDisk : demo, row, layout);
            screen = ToReady(layout, screen);
            ASSERT_EQ(layout.Header(screen), kReady) << code;
            if (missingDisk) {
                // The request comes up over the copying page once the first disk is copied, which may be before
                // the page is first seen or a little after.
                screen = Next(screen, layout, kCopying);
                ASSERT_FALSE(screen.Empty()) << code << ": no copying page";
                WaitForChange(screen, 1.5);
                Keep(std::string(code) + "-09-copying-disk-request");
                // Escape answers Cancel.
                screen = Expect(layout, EscapeTo(layout, kStopped), kStopped, std::string(code) + "-12-cancelled");
                EXPECT_FALSE(fs::exists(InstallFolder() + "/setup.cbf")) << code;
                screen = Step(layout, screen, kStartHeader, "");
            } else {
                Click(kNextX, kNextY);
                screen = Expect(layout, WaitForHeader(layout, kStopped), kStopped, std::string(code) + "-11-failed");
            }
            int32_t x = 0, y = 0;
            layout.MenuPoint(5, false, &x, &y);
            Click(x, y);
            EXPECT_EQ(WaitForExit(), 0) << code;
            EXPECT_FALSE(HiveKey(kUninstallKey).size()) << code << ": recorded an installation that stopped";
        }
    }
}

// The second disk is not there when it is asked for: OK while it is still missing asks again; once the archive
// is put in place, OK goes on and the installation completes.
TEST_F(WizardProgram, ADiskInsertedDuringTheRequestCompletesTheInstallation) {
    const Media& demo = DemoMedia();
    ASSERT_FALSE(demo.folder.empty());
    const Media media = MediaWithout(demo, "disk02.cbf", "second-disk-later");
    const Layout layout(demo, "ENG");
    Screen screen = ToReady(layout, StartIn(media, kEnglishRow, layout));
    ASSERT_EQ(layout.Header(screen), kReady);
    Click(kNextX, kNextY);
    // The first disk is copied (a third of the total) and the request is up once the window holds still.
    const auto start = std::chrono::steady_clock::now();
    while (!TotalBarPast(screen, 30) && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
        screen = Grab();
    ASSERT_TRUE(TotalBarPast(screen, 30)) << "the first disk was not copied";
    const Screen request = WaitForChange(Screen{});
    ASSERT_EQ(layout.Header(request), kCopying);
    EXPECT_FALSE(fs::exists(InstallFolder() + "/selvaran.exe")) << "copied before its disk was there";

    int32_t okX = 0, okY = 0;
    layout.RequestOkPoint(&okX, &okY);
    Click(okX, okY);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The box is there again as it was (the page's Cancel below it may have lost its hover look meanwhile).
    const Screen again = Grab();
    bool sameBox = !again.Empty();
    for (int32_t y = kRequestTop; sameBox && y < kRequestBottom; ++y)
        for (int32_t x = kRequestLeft; sameBox && x < kRequestRight; ++x) sameBox = again.At(x, y) == request.At(x, y);
    EXPECT_TRUE(sameBox) << "the request did not come again while the disk is missing";
    fs::copy_file(demo.folder + "/disk02.cbf", media.folder + "/disk02.cbf");
    Click(okX, okY);
    screen = Expect(layout, WaitForHeader(layout, kFinishedExtra), kFinishedExtra, "");
    ExpectInstalledPayload(demo, true);
    ExpectRecords(Escaped(kFolderWin));
    screen = Step(layout, screen, kStartHeader, "");
    int32_t x = 0, y = 0;
    layout.MenuPoint(5, false, &x, &y);
    Click(x, y);
    EXPECT_EQ(WaitForExit(), 0);
}

// A byte flipped in a stored member (music, which nothing else checks): the copy stops with the disk error over
// the copying page, naming the file and its disk; the file is not left in the game folder; Cancel ends on the
// failed page, and nothing is recorded.
TEST_F(WizardProgram, ADamagedFileStopsTheCopyWithTheDiskErrorAndNeverCompletes) {
    const Media& demo = DemoMedia();
    ASSERT_FALSE(demo.folder.empty());
    const Media media = MediaWithout(demo, "", "damaged-disk");
    const Layout layout(demo, "ENG");
    // Music is stored as it is: its bytes are found in the disk archive and one in the middle is flipped.
    std::string damaged;
    for (const auto& entry : fs::recursive_directory_iterator(media.payload)) {
        if (!damaged.empty() || entry.path().extension() != ".ogg") continue;
        const std::string content = testsupport::ReadFile(entry.path().string());
        if (content.size() < 4096) continue;
        const std::string middle = content.substr(content.size() / 2, 256);
        for (int n = 1; n <= 3 && damaged.empty(); ++n) {
            const std::string archive = media.folder + "/disk0" + std::to_string(n) + ".cbf";
            std::string bytes = testsupport::ReadFile(archive);
            const size_t at = bytes.find(middle);
            if (at == std::string::npos) continue;
            bytes[at + 100] = char(bytes[at + 100] ^ 0x01);
            testsupport::WriteFile(archive, bytes);
            damaged = fs::relative(entry.path(), media.payload).generic_string();
            std::transform(damaged.begin(), damaged.end(), damaged.begin(), ::tolower);
        }
    }
    ASSERT_FALSE(damaged.empty()) << "the demo has no stored music";
    const std::string damagedPath = damaged;

    Screen screen = ToReady(layout, StartIn(media, kEnglishRow, layout));
    ASSERT_EQ(layout.Header(screen), kReady);
    screen = Next(screen, layout, kCopying);
    ASSERT_FALSE(screen.Empty()) << "no copying page";
    // The error is up once the window holds still over the copying page.
    const Screen request = WaitForChange(screen);
    ASSERT_EQ(layout.Header(WaitForChange(Screen{})), kCopying);
    Keep("ENG-09-copying-damaged-file");
    EXPECT_FALSE(fs::exists(InstallFolder() + "/" + damagedPath)) << "the damaged file was left";
    EXPECT_TRUE(HiveKey(kUninstallKey).empty());
    Expect(layout, EscapeTo(layout, kStopped), kStopped, "ENG-11-failed-damaged-file");
    EXPECT_FALSE(fs::exists(InstallFolder() + "/" + damagedPath));
    int32_t x = 0, y = 0;
    layout.MenuPoint(5, false, &x, &y);
    Click(x, y);
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_TRUE(HiveKey(kUninstallKey).empty()) << "recorded an installation with a damaged file";
}

// Next on the copying page cancels: once at the very start of the first disk (Next clicked twice at once on the
// ready page), once as the last disk starts (Next clicked right after the OK that answers the request for it).
// What was copied goes, the saved games of an earlier installation stay, and the cancelled page shows, whose Next
// leads back to the start page.
TEST_F(WizardProgram, CancellingTheCopyRemovesWhatWasCopiedButTheSaves) {
    const Media& demo = DemoMedia();
    ASSERT_FALSE(demo.folder.empty());
    const Layout layout(demo, "ENG");
    for (bool late : {false, true}) {
        const std::string point = late ? "late" : "early";
        folder_ = testsupport::MakeTempDir();
        prefix_ = folder_ + "/prefix";
        fs::create_directories(InstallFolder() + "/SAVES");
        testsupport::WriteFile(InstallFolder() + "/SAVES/slot1.sav", "level 3");
        const Media media = late ? MediaWithout(demo, "disk03.cbf", "third-disk-later") : demo;
        Screen screen = ToReady(layout, StartIn(media, kEnglishRow, layout));
        ASSERT_EQ(layout.Header(screen), kReady) << point;
        if (!late) {
            // Two clicks, not a double-click: the second lands farther from the first than a double-click may.
            AllAtOnce([this] {
                Click(kNextX, kNextY);
                Click(kNextX + 10, kNextY);
            });
        } else {
            Click(kNextX, kNextY);
            const auto start = std::chrono::steady_clock::now();
            while (!TotalBarPast(screen, 64) && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
                screen = Grab();
            ASSERT_TRUE(TotalBarPast(screen, 64)) << "the second disk was not copied";
            ASSERT_EQ(layout.Header(WaitForChange(Screen{})), kCopying);
            EXPECT_TRUE(fs::exists(InstallFolder() + "/setup.cbf"));
            fs::copy_file(demo.folder + "/disk03.cbf", media.folder + "/disk03.cbf");
            int32_t okX = 0, okY = 0;
            layout.RequestOkPoint(&okX, &okY);
            AllAtOnce([&] {
                Click(okX, okY);
                Click(kNextX, kNextY);
            });
        }
        screen = Expect(layout, WaitForHeader(layout, kStopped), kStopped, "ENG-12-cancelled-" + point);
        // The saves folder stays whole, with what the payload put there.
        std::vector<std::string> left;
        for (auto it = fs::recursive_directory_iterator(InstallFolder()); it != fs::recursive_directory_iterator();
             ++it) {
            const std::string name = fs::relative(it->path(), InstallFolder()).string();
            if (name != "SAVES" && name.rfind("SAVES/", 0) != 0) left.push_back(name);
        }
        EXPECT_EQ(left, std::vector<std::string>{}) << point;
        EXPECT_EQ(testsupport::ReadFile(InstallFolder() + "/SAVES/slot1.sav"), "level 3") << point;
        EXPECT_TRUE(HiveKey(kUninstallKey).empty()) << point;
        EXPECT_FALSE(fs::exists(DesktopFolder() + "/Selvaran.lnk")) << point;

        screen = Step(layout, screen, kStartHeader, "");
        int32_t x = 0, y = 0;
        layout.MenuPoint(5, false, &x, &y);
        Click(x, y);
        EXPECT_EQ(WaitForExit(), 0) << point;
    }
}

// Every file below a folder with its bytes and every folder as "<folder>", named relative to it with '/'.
std::map<std::string, std::string> Files(const std::string& root) {
    std::map<std::string, std::string> files;
    if (!fs::exists(root)) return files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = fs::relative(it->path(), root).string();
        files[name] = it->is_directory() ? "<folder>" : testsupport::ReadFile(it->path().string());
    }
    return files;
}

// The player's own files in the game folder before installing.
void PutPlayersFiles(const std::string& folder) {
    fs::create_directories(folder + "/mods");
    fs::create_directories(folder + "/Saves");
    testsupport::WriteFile(folder + "/my_notes.txt", "my notes");
    testsupport::WriteFile(folder + "/mods/mymod.dat", "my mod");
    testsupport::WriteFile(folder + "/Saves/player1.sav", "level 7");
}

class Interrupted : public WizardProgram {
  protected:
    std::string JournalFile() const { return Drive() + "/windows/Selvaran.setup-journal"; }
    // A start without a window (it ends once it has dealt with an interrupted run) with the message box answers.
    testsupport::Child StartWithout(const Media& media, const std::string& answers, int slowWrites) {
        return testsupport::Spawn({media.folder + "/" + media.program},
                                  {"WINEPREFIX=" + prefix_, "DISPLAY=", "SDL_VIDEODRIVER=x11",
                                   "SETUP_MSGBOX_ANSWERS=" + answers,
                                   "SETUP_SLOW_WRITES=" + std::to_string(slowWrites)});
    }
    void RunWithout(const Media& media, const std::string& answers) {
        testsupport::Child child = StartWithout(media, answers, 0);
        const testsupport::ProgramRun run = testsupport::Finish(child, 60000);
        EXPECT_FALSE(run.stillRunning) << run.err;
    }
    // What an installation leaves in the prefix: the game folder, its keys' values and the links' fields.
    struct Installation {
        std::map<std::string, std::string> files;
        std::map<std::string, std::map<std::string, std::string>> keys;
        std::map<std::string, std::map<std::string, std::string>> links;
        // What differs from another installation, one line each; empty when they are equal.
        std::string Differences(const Installation& other) const {
            std::string out;
            auto compare = [&out](const auto& a, const auto& b, const char* what) {
                for (const auto& [name, value] : a) {
                    const auto it = b.find(name);
                    if (it == b.end()) out += std::string(what) + " only here: " + name + "\n";
                    else if (!(it->second == value)) out += std::string(what) + " differs: " + name + "\n";
                }
                for (const auto& [name, value] : b)
                    if (!a.count(name)) out += std::string(what) + " missing: " + name + "\n";
            };
            compare(files, other.files, "file");
            compare(keys, other.keys, "key");
            compare(links, other.links, "link");
            return out;
        }
    };
    Installation Snapshot() const {
        Installation installed;
        installed.files = Files(InstallFolder());
        for (const std::string& key : {std::string(kUninstallKey), std::string(kProductKey),
                                       std::string(kProductKey) + "\\Version Info"})
            installed.keys[key] = HiveKey(key);
        for (const std::string& folder : {DesktopFolder(), GroupFolder()}) {
            if (!fs::exists(folder)) continue;
            for (const auto& entry : fs::directory_iterator(folder)) {
                // The times of the target are those of this installation's files.
                auto fields = LinkFields(entry.path().string());
                for (const char* time : {"Creation time", "Modification time", "Access time"}) fields.erase(time);
                installed.links[fs::relative(entry.path(), UserFolder()).string()] = fields;
            }
        }
        return installed;
    }
    // Nothing of the game is in the prefix: no folder, link, key, journal or anything else that names it.
    void ExpectNothingOfTheGame(const std::string& where) const {
        EXPECT_FALSE(fs::exists(InstallFolder())) << where;
        for (auto it = fs::recursive_directory_iterator(Drive()); it != fs::recursive_directory_iterator(); ++it) {
            std::string name = it->path().filename().string();
            std::transform(name.begin(), name.end(), name.begin(), ::tolower);
            EXPECT_EQ(name.find("selvaran"), std::string::npos) << where << ": " << it->path();
        }
        std::string hive = testsupport::ReadFile(prefix_ + "/system.reg");
        std::transform(hive.begin(), hive.end(), hive.begin(), ::tolower);
        EXPECT_EQ(hive.find("program files\\\\selvaran"), std::string::npos) << where;
        EXPECT_TRUE(HiveKey(kUninstallKey).empty()) << where;
        EXPECT_TRUE(HiveKey(kProductKey).empty()) << where;
    }
    // A journal as the copy page starts it, before the first file: an installation about to begin.
    void JournalOfAnInstallationAboutToBegin() const {
        fs::create_directories(Drive() + "/windows");
        testsupport::WriteFile(JournalFile(), "H setup journal 1\nM I\nG C:\\Program Files\\Selvaran\nO language=ENG\n"
                                              "O desktop=1\nO group=1\nO disks=3\nE\n");
    }
    void JournalOfARemovalAboutToBegin() const {
        testsupport::WriteFile(JournalFile(), "H setup journal 1\nM R\nG C:\\Program Files\\Selvaran\nO language=ENG\n"
                                              "O keepsaves=0\nO keepconfig=0\nE\n");
    }
};

// The player's own files in the game folder survive a cancel during the first disk; nothing of the run stays.
TEST_F(Interrupted, CancelDuringTheFirstDiskKeepsThePlayersOwnFiles) {
    const Media& demo = DemoMedia();
    ASSERT_FALSE(demo.folder.empty());
    const Layout layout(demo, "ENG");
    PutPlayersFiles(InstallFolder());
    const auto before = Files(InstallFolder());
    environment_.push_back("SETUP_SLOW_WRITES=40000");
    Screen screen = ToReady(layout, StartIn(demo, kEnglishRow, layout));
    ASSERT_EQ(layout.Header(screen), kReady);
    Click(kNextX, kNextY);
    const auto start = std::chrono::steady_clock::now();
    while (Files(InstallFolder()).size() < before.size() + 5 &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(JournalFile()));
    Click(kNextX, kNextY);  // Cancel
    screen = Expect(layout, WaitForHeader(layout, kStopped), kStopped, "ENG-12-cancelled-players-files");
    EXPECT_EQ(Files(InstallFolder()), before);
    EXPECT_TRUE(HiveKey(kUninstallKey).empty());
    EXPECT_FALSE(fs::exists(DesktopFolder() + "/Selvaran.lnk"));
    EXPECT_FALSE(fs::exists(JournalFile()));
    screen = Step(layout, screen, kStartHeader, "");
    int32_t x = 0, y = 0;
    layout.MenuPoint(5, false, &x, &y);
    Click(x, y);
    EXPECT_EQ(WaitForExit(), 0);
}

// A file that cannot be written in the middle of the second disk fails the copy: what the run made goes, what
// was there before stays.
TEST_F(Interrupted, AFailedCopyRemovesWhatItMade) {
    const Media& demo = DemoMedia();
    ASSERT_FALSE(demo.folder.empty());
    const Layout layout(demo, "ENG");
    PutPlayersFiles(InstallFolder());
    fs::create_directories(InstallFolder() + "/data/sound/door.wav");  // in the way of a file of the second disk
    const auto before = Files(InstallFolder());
    Screen screen = ToReady(layout, StartIn(demo, kEnglishRow, layout));
    ASSERT_EQ(layout.Header(screen), kReady);
    Click(kNextX, kNextY);
    screen = Expect(layout, WaitForHeader(layout, kStopped), kStopped, "ENG-11-failed-midway");
    EXPECT_EQ(Files(InstallFolder()), before);
    EXPECT_TRUE(HiveKey(kUninstallKey).empty());
    EXPECT_FALSE(fs::exists(JournalFile()));
    int32_t x = 0, y = 0;
    layout.MenuPoint(5, false, &x, &y);
    Click(x, y);
    EXPECT_EQ(WaitForExit(), 0);
}

// kill -9 in the middle of an installation through the window: the next start asks, and Yes finishes it (the same
// installation as one never interrupted, records and links included) while No removes it (the player's files
// stay).
TEST_F(Interrupted, AKilledInstallationIsFinishedOrRemovedAtTheNextStart) {
    const Media& demo = DemoMedia();
    ASSERT_FALSE(demo.folder.empty());
    const Layout layout(demo, "ENG");
    for (const std::string answer : {"yes", "no"}) {
        folder_ = testsupport::MakeTempDir();
        prefix_ = folder_ + "/prefix";
        environment_ = {"SETUP_SLOW_WRITES=20000"};
        Screen screen = ToReady(layout, StartIn(demo, kEnglishRow, layout));
        ASSERT_EQ(layout.Header(screen), kReady);
        Click(kNextX, kNextY);
        const auto start = std::chrono::steady_clock::now();
        while (!TotalBarPast(screen, 40) && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
            screen = Grab();
        ASSERT_TRUE(TotalBarPast(screen, 40)) << answer;
        kill(child_.pid, SIGKILL);
        testsupport::Finish(child_);
        child_ = testsupport::Child{};
        ASSERT_TRUE(fs::exists(JournalFile()));
        ASSERT_TRUE(fs::exists(InstallFolder() + "/setup.cbf"));

        RunWithout(demo, answer);
        EXPECT_FALSE(fs::exists(JournalFile())) << answer;
        if (answer == "yes") {
            ExpectInstalledPayload(demo, true);
            ExpectRecords(Escaped(kFolderWin));
            EXPECT_TRUE(fs::exists(DesktopFolder() + "/Selvaran.lnk"));
        } else {
            ExpectNothingOfTheGame(answer);
        }
    }
}

// Cancel, then installing again in the same run, then a restart of the machine: the installed copy of the setup and
// its archive are still there, so the game can be removed from its own copy.
TEST_F(Interrupted, AnInstallationAfterACancelSurvivesTheRestart) {
    const Media& demo = DemoMedia();
    ASSERT_FALSE(demo.folder.empty());
    const Layout layout(demo, "ENG");
    environment_ = {"SETUP_BOOT_ID=before", "SETUP_SLOW_WRITES=20000"};
    Screen screen = ToReady(layout, StartIn(demo, kEnglishRow, layout));
    ASSERT_EQ(layout.Header(screen), kReady);
    Click(kNextX, kNextY);
    const auto start = std::chrono::steady_clock::now();
    while (!fs::exists(InstallFolder() + "/setup.cbf") && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Click(kNextX, kNextY);  // Cancel
    screen = Expect(layout, WaitForHeader(layout, kStopped), kStopped, "");
    screen = Step(layout, screen, kStartHeader, "");
    screen = ToReady(layout, screen);
    ASSERT_EQ(layout.Header(screen), kReady);
    screen = Expect(layout, Next(screen, layout, kFinishedExtra), kFinishedExtra, "");
    screen = Step(layout, screen, kStartHeader, "");
    int32_t x = 0, y = 0;
    layout.MenuPoint(5, false, &x, &y);
    Click(x, y);
    ASSERT_EQ(WaitForExit(), 0);

    environment_ = {"SETUP_BOOT_ID=after"};
    Start(InstallFolder() + "/Setup.exe");
    const Screen maintenance = WaitForWizard(layout.Text(300));
    EXPECT_EQ(layout.Header(maintenance), kStartHeader);
    EXPECT_TRUE(fs::exists(InstallFolder() + "/Setup.exe"));
    EXPECT_TRUE(fs::exists(InstallFolder() + "/setup.cbf"));
    layout.MenuPoint(5, true, &x, &y);
    Click(x, y);
    EXPECT_EQ(WaitForExit(), 0);
    ExpectInstalledPayload(demo, true);
}

// kill -9 at random moments of a three-disk installation and of a removal, each followed by a start that
// finishes it (or, for an installation, removes it: both answers in turn). After finishing, the installation
// equals one that was never interrupted; after removing, nothing of the game is left.
TEST_F(Interrupted, KillTestAtRandomMoments) {
    const Media& demo = DemoMedia();
    ASSERT_FALSE(demo.folder.empty());
    constexpr int kRounds = 40;  // twenty of each
    constexpr int kSlowWrites = 4000;
    // The uninterrupted installation, and how long one takes with slow writes.
    JournalOfAnInstallationAboutToBegin();
    auto timed = std::chrono::steady_clock::now();
    {
        testsupport::Child child = StartWithout(demo, "yes", kSlowWrites);
        testsupport::Finish(child, 60000);
    }
    const int installMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - timed).count());
    ExpectInstalledPayload(demo, true);
    ExpectRecords(Escaped(kFolderWin));
    const Installation reference = Snapshot();
    ASSERT_FALSE(reference.links.empty());
    JournalOfARemovalAboutToBegin();
    timed = std::chrono::steady_clock::now();
    {
        testsupport::Child child = StartWithout(demo, "ok", kSlowWrites);
        testsupport::Finish(child, 60000);
    }
    const int removeMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - timed).count());
    ExpectNothingOfTheGame("uninterrupted removal");
    std::cout << "[   NOTE   ] installation " << installMs << " ms, removal " << removeMs << " ms\n";

    uint32_t seed = 20;
    auto random = [&seed](int below) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % uint32_t(below > 0 ? below : 1));
    };
    int finished = 0, removed = 0;
    for (int round = 0; round < kRounds; ++round) {
        const bool removal = round % 2 == 1;
        const std::string where = std::string(removal ? "removal" : "installation") + " round " + std::to_string(round);
        SCOPED_TRACE(where);
        if (removal) {
            // A complete installation to remove.
            JournalOfAnInstallationAboutToBegin();
            RunWithout(demo, "yes");
            ASSERT_EQ(Snapshot().Differences(reference), "");
            JournalOfARemovalAboutToBegin();
        } else {
            JournalOfAnInstallationAboutToBegin();
        }
        testsupport::Child child = StartWithout(demo, removal ? "ok" : "yes", kSlowWrites);
        std::this_thread::sleep_for(std::chrono::milliseconds(random(removal ? removeMs : installMs)));
        kill(child.pid, SIGKILL);
        testsupport::Finish(child);

        // The next start: a removal is finished; an installation is finished or removed, in turn.
        const bool finish = !removal && (round / 2) % 2 == 0;
        RunWithout(demo, removal ? "ok" : finish ? "yes" : "no");
        EXPECT_FALSE(fs::exists(JournalFile()));
        // A run that ended before the kill left nothing to finish or remove: the installation is complete.
        if (finish || (!removal && fs::exists(InstallFolder() + "/setup.cbf") && !HiveKey(kUninstallKey).empty())) {
            EXPECT_EQ(Snapshot().Differences(reference), "");
            ++finished;
        } else {
            ExpectNothingOfTheGame(where);
            ++removed;
        }
    }
    std::cout << "[   NOTE   ] " << finished << " rounds finished, " << removed << " removed\n";
}

// Installed, then started again from the installed copy of the setup: the maintenance start page; uninstall
// without the confirmation changes nothing, with it everything of the game goes.
TEST_F(WizardProgram, TheInstalledCopyRemovesTheGame) {
    const Media& media = DemoMedia();
    ASSERT_FALSE(media.folder.empty());
    for (const char* code : {"ENG", "GER"}) {
        folder_ = testsupport::MakeTempDir();
        prefix_ = folder_ + "/prefix";
        const std::string language = code;
        const Layout layout(media, code);
        Screen screen = StartIn(media, language == "ENG" ? kEnglishRow : kGermanRow, layout);
        screen = ToReady(layout, screen);
        ASSERT_EQ(layout.Header(screen), kReady) << code;
        screen = Next(screen, layout, kFinishedExtra);
        ASSERT_FALSE(screen.Empty()) << code;
        screen = Next(screen, layout, kStartHeader);
        int32_t x = 0, y = 0;
        layout.MenuPoint(5, false, &x, &y);
        Click(x, y);
        ASSERT_EQ(WaitForExit(), 0) << code;

        Start(InstallFolder() + "/Setup.exe");  // the language of the installation, without asking
        const Screen maintenance = WaitForWizard(layout.Text(300));
        Expect(layout, maintenance, kStartHeader, language + "-14-maintenance");
        screen = Expect(layout, Menu(layout, 2, true, maintenance, kStopped), kStopped, language + "-15-uninstall");
        screen = Next(screen, layout, kStartHeader);
        EXPECT_TRUE(SamePage(screen, maintenance)) << code << ": Next without the confirmation leaves another page";
        EXPECT_TRUE(fs::exists(InstallFolder() + "/selvaran.exe"));
        EXPECT_FALSE(HiveKey(kUninstallKey).empty());

        screen = Menu(layout, 2, true, screen, kStopped);
        screen = Expect(layout, Option(layout, 15, 0, screen), kStopped, language + "-15-uninstall-confirmed");
        screen = Step(layout, screen, kRemoved, language + "-17-removed");
        layout.MenuPoint(5, true, &x, &y);
        Click(x, y);
        EXPECT_EQ(WaitForExit(), 0) << code;

        // Nothing of the game is left: no folder, no links, no group, no key or value that names it. The temporary
        // folder keeps only what the demo's extra programs wrote there.
        EXPECT_FALSE(fs::exists(InstallFolder())) << code;
        EXPECT_FALSE(fs::exists(DesktopFolder() + "/Selvaran.lnk")) << code;
        EXPECT_FALSE(fs::exists(GroupFolder())) << code;
        for (auto it = fs::recursive_directory_iterator(Drive()); it != fs::recursive_directory_iterator(); ++it) {
            std::string name = it->path().filename().string();
            std::transform(name.begin(), name.end(), name.begin(), ::tolower);
            EXPECT_EQ(name.find("selvaran"), std::string::npos) << it->path();
        }
        const std::string hive = testsupport::ReadFile(prefix_ + "/system.reg");
        std::string lowerHive = hive;
        std::transform(lowerHive.begin(), lowerHive.end(), lowerHive.begin(), ::tolower);
        EXPECT_EQ(lowerHive.find("selvaran"), std::string::npos) << hive;
        std::vector<std::string> temp;
        for (const auto& entry : fs::directory_iterator(TempFolder())) temp.push_back(entry.path().filename().string());
        std::sort(temp.begin(), temp.end());
        EXPECT_EQ(temp, (std::vector<std::string>{"natsetup.txt", "registered.txt"})) << code;
    }
}

// The language dialog's window, waited for, and a point of it: its size follows from the row and line heights
// (two buttons with a row of room on either side; the list's rows and five lines).
struct LanguageDialog {
    std::string window;
    int32_t row = 0, line = 0, height = 0;
    static LanguageDialog Find(int32_t rows) {
        LanguageDialog dialog;
        const std::string found = testsupport::Capture(
            {"timeout", "20", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^Quorv-Installer$"});
        dialog.window = found.substr(0, found.find('\n'));
        if (dialog.window.empty()) return dialog;
        const std::string geometry = testsupport::Capture({"xdotool", "getwindowgeometry", "--shell", dialog.window});
        int32_t width = 0;
        for (const char* field : {"WIDTH=", "HEIGHT="}) {
            const size_t at = geometry.find(field);
            if (at == std::string::npos) continue;
            (field[0] == 'W' ? width : dialog.height) = std::atoi(geometry.c_str() + at + strlen(field));
        }
        dialog.row = (width / 2 - 75) / 2;
        dialog.line = dialog.height / (rows + 5);
        return dialog;
    }
    // Centre of Ok.
    std::vector<std::string> Ok() const {
        return {std::to_string(row + 75 / 2), std::to_string(height - line - row / 2)};
    }
    // A point on a row of the list (rows of a line less one, from two lines down).
    std::vector<std::string> Row(int32_t index) const {
        return {std::to_string(row + 30), std::to_string(2 * line + index * (line - 1) + line / 2)};
    }
};

std::vector<std::string> Joined(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A double-click on Next turns one page, and a double-click on Install starts the copy, which completes: the
// second press is not taken by the Next or the Cancel of the page the first click showed.
TEST_F(WizardProgram, ADoubleClickTurnsOnePageOnly) {
    const Media& media = DemoMedia();
    ASSERT_FALSE(media.folder.empty());
    const Layout layout(media, "ENG");
    Screen screen = Menu(layout, 1, false, StartIn(media, kEnglishRow, layout), kWelcome);
    const auto doubleClick = [this] {
        testsupport::Capture({"xdotool", "mousemove", "--window", window_, std::to_string(kNextX),
                              std::to_string(kNextY), "click", "--repeat", "2", "--delay", "60", "1"});
    };
    AllAtOnce(doubleClick);
    screen = WaitForHeader(layout, kLicence, 30, screen);
    ASSERT_EQ(layout.Header(screen), kLicence) << "a double-click on Next skipped the licence";
    for (int32_t header : {kDestination, kShortcuts, 0, kComponent, kReady}) screen = Next(screen, layout, header);
    ASSERT_EQ(layout.Header(screen), kReady);
    AllAtOnce(doubleClick);
    Expect(layout, WaitForHeader(layout, kFinishedExtra, 30, screen), kFinishedExtra, "");
    ExpectInstalledPayload(media, true);
}

// Two quick clicks on neighbouring rows of the language list are two clicks: the second row is chosen, and Ok
// takes it.
TEST_F(WizardProgram, QuickClicksOnNeighbouringRowsSelectTheSecondRow) {
    const Media& media = DemoMedia();
    ASSERT_FALSE(media.folder.empty());
    const Layout layout(media, "FRE");
    Start(media.folder + "/" + media.program);
    const LanguageDialog dialog = LanguageDialog::Find(3);
    ASSERT_FALSE(dialog.window.empty()) << testsupport::ReadFile(child_.errPath);
    std::vector<std::string> input = {"xdotool", "mousemove", "--window", dialog.window};
    input = Joined(input, dialog.Row(kEnglishRow));
    input = Joined(input, {"click", "1", "mousemove", "--window", dialog.window});
    input = Joined(input, dialog.Row(kFrenchRow));
    input = Joined(input, {"click", "1"});
    testsupport::Capture(input);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    input = Joined({"xdotool", "mousemove", "--window", dialog.window}, dialog.Ok());
    testsupport::Capture(Joined(input, {"click", "1"}));
    const Screen screen = WaitForWizard(layout.Text(300));
    EXPECT_EQ(layout.Header(screen), kStartHeader) << "the wizard did not come up in French";
}

// The first click counts: the pointer moved onto Ok, pressed and released, at once and at times up to two seconds
// after the dialog's window appears, opens the wizard every time (the wizard's window comes up right after the
// dialog's has gone).
TEST_F(WizardProgram, TheFirstClickOnOkCountsWhenever) {
    const Media& media = DemoMedia();
    ASSERT_FALSE(media.folder.empty());
    const Layout layout(media, "ENG");
    int32_t lost = 0, runs = 0;
    for (int32_t delay = 0; delay <= 2000; delay += 125, ++runs) {
        folder_ = testsupport::MakeTempDir();
        prefix_ = folder_ + "/prefix";
        Start(media.folder + "/" + media.program);
        const LanguageDialog dialog = LanguageDialog::Find(3);
        ASSERT_FALSE(dialog.window.empty()) << testsupport::ReadFile(child_.errPath);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        testsupport::Capture(Joined({"xdotool", "mousemove", "--window", dialog.window}, dialog.Ok()));
        testsupport::Capture({"xdotool", "mousedown", "1"});
        testsupport::Capture({"xdotool", "mouseup", "1"});
        // xdotool's search ends with an error when a window goes while it looks (the dialog's): it is asked again.
        std::string found;
        const auto start = std::chrono::steady_clock::now();
        while (found.empty() && std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
            found = testsupport::Capture({"timeout", "20", "xdotool", "search", "--sync", "--onlyvisible", "--name",
                                          "^" + layout.Text(300) + "$"});
        if (found.empty()) {
            ++lost;
            std::cout << "[   NOTE   ] Ok clicked " << delay << " ms after the dialog appeared: no wizard; "
                      << testsupport::ReadFile(child_.errPath) << "\n";
        }
        testsupport::Finish(child_, 1);
    }
    EXPECT_EQ(lost, 0) << "of " << runs << " clicks on Ok";
}

// A double-click on a language closes the dialog on its second press; that press's release comes later, here once
// the pointer has moved off the place where the wizard appears. The wizard's first click counts all the same.
TEST_F(WizardProgram, TheWizardsFirstClickCountsAfterTheDialogClosedOnAPress) {
    const Media& media = DemoMedia();
    ASSERT_FALSE(media.folder.empty());
    const Layout layout(media, "ENG");
    Start(media.folder + "/" + media.program);
    const LanguageDialog dialog = LanguageDialog::Find(3);
    ASSERT_FALSE(dialog.window.empty()) << testsupport::ReadFile(child_.errPath);
    testsupport::Capture(Joined(Joined({"xdotool", "mousemove", "--window", dialog.window}, dialog.Row(kEnglishRow)),
                                {"click", "1", "sleep", "0.06", "mousedown", "1", "mousemove", "0", "0", "sleep", "0.2",
                                 "mouseup", "1"}));
    const Screen screen = WaitForStartPage(layout);
    ASSERT_EQ(layout.Header(screen), kStartHeader);
    EXPECT_EQ(layout.Header(Menu(layout, 1, false, screen, kWelcome)), kWelcome) << "the click on Install was lost";
}

// Folders a Linux program made, named in UTF-8: the tree lists them by their names, and the game goes into the
// folder chosen there; its uninstall entry and links name the folder as Windows and Wine read it. A name the code
// page cannot hold is listed too, and the game installs there as well.
TEST_F(WizardProgram, InstallsIntoFoldersNamedInUtf8) {
    const Media& media = DemoMedia();
    ASSERT_FALSE(media.folder.empty());
    const Layout layout(media, "ENG");
    const std::string accented =
                          "Spiele Gr\xC3\xB6\xC3\x9F"
                          "e \xC3\xA9",
                      foreign = "\xE6\x97\xA5\xE6\x9C\xAC Ordner";
    struct Case {
        std::string folder;   // host name below drive C
        int32_t rowY;         // of the folder in the tree opened at drive C (sorted by name after Program Files)
        std::string hive;     // the installation folder as the hive writes it ("" : not checked)
        std::string windows;  // as Windows tools show it, in UTF-8 ("" : not checked)
    };
    const Case cases[] = {
        {accented, 179, "C:\\\\Spiele Gr\\xf6\\x00dfe \\xe9\\\\Selvaran", "C:\\" + accented + "\\Selvaran"},
        {foreign, 236, "", ""},
    };
    for (const Case& c : cases) {
        folder_ = testsupport::MakeTempDir();
        prefix_ = folder_ + "/prefix";
        for (const std::string& name : {accented, foreign}) fs::create_directories(Drive() + "/" + name);
        Screen screen = ClickAndWait(320, c.rowY, ToDriveC(media, layout));
        if (c.folder == accented) Keep("ENG-03-destination-utf8");
        for (int32_t header : {kShortcuts, 0, kComponent, kReady}) screen = Next(screen, layout, header);
        ASSERT_EQ(layout.Header(screen), kReady) << c.folder;
        Click(kNextX, kNextY);
        screen = Expect(layout, WaitForHeader(layout, kFinishedExtra), kFinishedExtra, "");
        const std::string installed = Drive() + "/" + c.folder + "/Selvaran";
        EXPECT_TRUE(fs::exists(installed + "/selvaran.exe")) << c.folder;
        EXPECT_TRUE(fs::exists(installed + "/setup.cbf")) << c.folder;
        EXPECT_FALSE(fs::exists(InstallFolder())) << c.folder;
        if (!c.hive.empty()) {
            EXPECT_EQ(HiveKey(kProductKey)["InstallPath"], "\"" + c.hive + "\"");
            EXPECT_EQ(HiveKey(kUninstallKey)["UninstallString"], "\"" + c.hive + "\\\\Setup.exe\"");
            const auto fields = LinkFields(DesktopFolder() + "/Selvaran.lnk");
            EXPECT_EQ(fields.count("Local path") ? fields.at("Local path") : "", c.windows + "\\Selvaran.exe");
        }
        testsupport::Finish(child_, 1);
    }
}

// Long paths: a folder whose path with the game's folder would be too long is not taken, and a message box says so;
// a long one that fits is shown by its end, and the game goes where it shows.
TEST_F(WizardProgram, LongPathsAreToldAndShownByTheirEnd) {
    const Media& media = DemoMedia();
    ASSERT_FALSE(media.folder.empty());
    const Layout layout(media, "ENG");
    const std::string fits(200, 'x'), tooLong(250, 'y');  // "C:\" and "\Selvaran" make 212 and 262 characters
    for (const std::string& name : {fits, tooLong}) fs::create_directories(Drive() + "/" + name);
    const Screen screen = ToDriveC(media, layout);
    // Rows below drive C: Program Files, users, windows, then the x and the y folder.
    const Screen chosen = ClickAndWait(320, 217, screen);
    Keep("ENG-03-destination-long-path");
    const Screen told = ClickAndWait(320, 236, chosen);
    ASSERT_FALSE(told.Empty());
    Keep("ENG-03-destination-path-too-long");
    // The box lies over the menu, which nothing on the page changes.
    int32_t changed = 0;
    for (int32_t y = 100; y < 180; ++y)
        for (int32_t x = 30; x < 240; ++x) changed += told.At(x, y) != chosen.At(x, y);
    EXPECT_GT(changed, 500) << "no message box tells that the path is too long";
    Key("Return");
    Wiggle();
    WaitForChange(told);
    Screen page = Grab();
    for (int32_t header : {kShortcuts, 0, kComponent, kReady}) page = Next(page, layout, header);
    ASSERT_EQ(layout.Header(page), kReady);
    Click(kNextX, kNextY);
    Expect(layout, WaitForHeader(layout, kFinishedExtra), kFinishedExtra, "");
    EXPECT_TRUE(fs::exists(Drive() + "/" + fits + "/Selvaran/selvaran.exe"));
    EXPECT_FALSE(fs::exists(Drive() + "/" + tooLong + "/Selvaran"));
}

// An option text too long for one line is drawn on as many lines as the page gave it: the French "Un groupe de
// programmes dans le menu Démarrer" shows its second line between the first line and the next option.
TEST_F(WizardProgram, WrappedOptionTextsAreDrawnWhole) {
    const Media& media = DemoMedia();
    ASSERT_FALSE(media.folder.empty());
    const Layout layout(media, "FRE");
    Screen screen = StartIn(media, kFrenchRow, layout);
    screen = Menu(layout, 1, false, screen, kWelcome);
    for (int32_t header : {kLicence, kDestination, kShortcuts}) screen = Next(screen, layout, header);
    ASSERT_EQ(layout.Header(screen), kShortcuts);
    Keep("FRE-04-shortcuts");
    // The second option wraps: the band below its first line holds its second line.
    int32_t x = 0, y = 0;
    layout.OptionPoint(4, 1, &x, &y);
    // Text is far lighter than the page, whose translucent ground lets the background picture through a little.
    const auto distance = [](uint32_t a, uint32_t b) {
        int32_t sum = 0;
        for (int shift = 0; shift < 24; shift += 8)
            sum += std::abs(int32_t((a >> shift) & 0xFF) - int32_t((b >> shift) & 0xFF));
        return sum;
    };
    int32_t ink = 0;
    for (int32_t row = y + 9; row < y + 17; ++row)
        for (int32_t column = x - 8; column < x + 150; ++column)
            ink += distance(screen.At(column, row), screen.At(x + 190, row)) > 120;
    EXPECT_GT(ink, 30) << "the second line of the option's text is not drawn";
}

// Website on a computer without an opener for addresses: the player is told, with the address; the box goes with
// Enter and the page is as it was.
TEST_F(WizardProgram, WebsiteWithoutAnOpenerTellsTheAddress) {
    const Media& media = DemoMedia();
    ASSERT_FALSE(media.folder.empty());
    const Layout layout(media, "ENG");
    const std::string emptyPath = testsupport::MakeTempDir();
    environment_ = {"PATH=" + emptyPath};
    const Screen start = StartIn(media, kEnglishRow, layout);
    Wiggle();
    int32_t x = 0, y = 0;
    layout.MenuPoint(3, false, &x, &y);
    const Screen told = ClickAndWait(x, y, start);
    ASSERT_FALSE(told.Empty()) << "nothing visible happened";
    Keep("ENG-00-website-without-opener");
    Key("Return");
    Wiggle();
    EXPECT_TRUE(SamePage(WaitForChange(told), start)) << "the box did not go";
}

// The keyboard alone installs and removes the game: Enter takes the language and every screen's default (the first
// enabled menu entry, Next), Down moves the menu's highlight, Tab and Space tick the confirmation, Escape quits.
TEST_F(WizardProgram, TheKeyboardAloneInstallsAndRemovesTheGame) {
    const Media& media = DemoMedia();
    ASSERT_FALSE(media.folder.empty());
    const Layout layout(media, "ENG");
    Start(media.folder + "/" + media.program);
    const LanguageDialog dialog = LanguageDialog::Find(3);
    ASSERT_FALSE(dialog.window.empty()) << testsupport::ReadFile(child_.errPath);
    testsupport::Capture({"timeout", "10", "xdotool", "windowfocus", "--sync", dialog.window, "key", "Return"});
    Screen screen = WaitForWizard(layout.Text(300));
    ASSERT_EQ(layout.Header(screen), kStartHeader);
    const auto press = [&](const std::string& key, int32_t header) {
        Key(key);
        screen = WaitForHeader(layout, header, 30, screen);
        return !screen.Empty();
    };
    for (int32_t header :
         {kWelcome, kLicence, kDestination, kShortcuts, 0, kComponent, kReady, kFinishedExtra, kStartHeader})
        ASSERT_TRUE(press("Return", header)) << "Enter did not lead to the page with header " << header;
    ExpectInstalledPayload(media, true);
    Key("Escape");
    ASSERT_EQ(WaitForExit(), 0);

    Start(InstallFolder() + "/Setup.exe");
    screen = WaitForWizard(layout.Text(300));
    ASSERT_EQ(layout.Header(screen), kStartHeader);
    Key("Down");  // the highlight on Play, the first enabled entry
    Key("Down");  // on Uninstall
    ASSERT_TRUE(press("Return", kStopped));
    Key("Tab");  // the confirmation
    Key("space");
    ASSERT_TRUE(press("Return", kRemoved));
    Key("Escape");
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_FALSE(fs::exists(InstallFolder()));
    EXPECT_TRUE(HiveKey(kUninstallKey).empty());
}

// The licence and the folder tree join the Tab ring: focused, the licence scrolls with the arrows, Home and End and
// the folder tree moves its selection with the arrows, choosing folders as clicks do; Enter still means Next.
TEST_F(WizardProgram, TheKeysScrollTheLicenceAndChooseTheFolder) {
    const Media& media = DemoMedia();
    ASSERT_FALSE(media.folder.empty());
    const Layout layout(media, "ENG");
    fs::create_directories(Drive() + "/Games");  // the first folder of drive C
    Screen screen = StartIn(media, kEnglishRow, layout);
    const auto press = [&](const std::string& key, int32_t header) {
        Key(key);
        screen = WaitForHeader(layout, header, 30, screen);
        return !screen.Empty();
    };
    // Each key changes the page area (250, 97) to (542, 257) and nothing else.
    const auto keyChanges = [&](const std::string& key, const std::string& what) {
        Key(key);
        const Screen after = WaitForChange(screen);
        const Changes changes = ChangedPixels(screen, after, 250, 97, 542, 257);
        EXPECT_GT(changes.inside, 0) << what;
        EXPECT_EQ(changes.outside, 0) << what;
        if (!after.Empty()) screen = after;
        return after;
    };
    ASSERT_TRUE(press("Return", kWelcome));
    ASSERT_TRUE(press("Return", kLicence));
    const Screen licence = screen;
    const Screen framed = keyChanges("Tab", "the licence shows no focus");
    Keep("ENG-02-licence-focused");
    keyChanges("Down", "Down does not scroll the licence");
    keyChanges("End", "End does not scroll the licence");
    Keep("ENG-02-licence-end");
    const Screen home = keyChanges("Home", "Home does not scroll the licence");
    EXPECT_TRUE(home == framed) << "Home does not lead back to the top";
    // Escape still goes back; the licence is shown again without the cue.
    ASSERT_TRUE(press("Escape", kWelcome));
    ASSERT_TRUE(press("Return", kLicence));
    EXPECT_TRUE(screen == licence);

    ASSERT_TRUE(press("Return", kDestination));
    const Screen destination = screen;
    keyChanges("Tab", "the tree shows no focus");
    Keep("ENG-03-destination-focused");
    keyChanges("Down", "Down does not choose drive C");
    keyChanges("Right", "Right does not open drive C");
    const Screen games = keyChanges("Down", "Down does not choose the first folder");
    Keep("ENG-03-destination-keys");
    // The path label above the tree tells the folder chosen, as a click on its row would: a click on Program Files,
    // the next row, shows the path the page began with, and Up comes back to the label of the folder chosen by key.
    constexpr int32_t kLabelTop = 97 + 8, kLabelBottom = 97 + 26;
    const Screen clicked = ClickAndWait(320, 179, games);
    EXPECT_EQ(ChangedPixels(clicked, destination, 250, kLabelTop, 542, kLabelBottom).inside, 0);
    EXPECT_GT(ChangedPixels(games, destination, 250, kLabelTop, 542, kLabelBottom).inside, 0);
    screen = clicked;
    const Screen back = keyChanges("Up", "Up does not choose the first folder again");
    EXPECT_EQ(ChangedPixels(back, games, 250, kLabelTop, 542, kLabelBottom).inside, 0);

    for (int32_t header : {kShortcuts, 0, kComponent, kReady, kFinishedExtra})
        ASSERT_TRUE(press("Return", header)) << "Enter did not lead to the page with header " << header;
    EXPECT_TRUE(fs::exists(Drive() + "/Games/Selvaran/selvaran.exe"));
    EXPECT_TRUE(fs::exists(Drive() + "/Games/Selvaran/setup.cbf"));
    EXPECT_FALSE(fs::exists(InstallFolder()));
}

// At scale 2 every screen is the screen of scale 1 enlarged two times, pixel for pixel (each grab of the window at
// scale 2 is checked to be an exact enlargement), and clicks placed on the enlarged window install the game.
TEST_F(WizardProgram, AtScaleTwoEveryScreenIsTheScaleOneScreenEnlarged) {
    const Media& media = DemoMedia();
    ASSERT_FALSE(media.folder.empty());
    const Layout layout(media, "ENG");
    const int32_t headers[] = {kWelcome, kLicence, kDestination, kShortcuts, 0, kComponent, kReady};
    std::vector<Screen> pages[2];
    for (int32_t scale : {1, 2}) {
        scale_ = scale;
        folder_ = testsupport::MakeTempDir();
        prefix_ = folder_ + "/prefix";
        std::vector<Screen>& shown = pages[scale - 1];
        shown.push_back(StartIn(media, kEnglishRow, layout));
        Keep("ENG-00-start-scale" + std::to_string(scale));
        shown.push_back(Menu(layout, 1, false, shown.back(), kWelcome));
        for (size_t k = 1; k < std::size(headers); ++k) {
            shown.push_back(Next(shown.back(), layout, headers[k]));
            ASSERT_FALSE(shown.back().Empty()) << "scale " << scale << ", page " << k;
            Keep("ENG-0" + std::to_string(k + 1) + "-scale" + std::to_string(scale));
        }
        if (scale == 1) {
            testsupport::Finish(child_, 1);
            continue;
        }
        Click(kNextX, kNextY);
        Expect(layout, WaitForHeader(layout, kFinishedExtra), kFinishedExtra, "ENG-10-finished-scale2");
        ExpectInstalledPayload(media, true);
    }
    for (size_t k = 0; k < pages[0].size(); ++k)
        EXPECT_TRUE(SamePage(pages[0][k], pages[1][k])) << "screen " << k << " differs at scale 2";
}

// The Windows program (the 64-bit setup.exe that SETUP_WINDOWS_PROGRAM names) under Wine, in a Wine prefix: the
// whole installation in English with links and the registration program, read back with Wine's reg tool and from the
// link files the shell's link object wrote; then the installed copy removes everything again.
class WindowsProgram : public WizardProgram {
  protected:
    void SetUp() override {
        const char* program = std::getenv("SETUP_WINDOWS_PROGRAM");
        if (!program || !*program) GTEST_SKIP() << "SETUP_WINDOWS_PROGRAM names no Windows setup (scripts/windows.sh)";
        program_ = program;
        WizardProgram::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (access(kWineLoader, X_OK) != 0) GTEST_SKIP() << "Wine's 64-bit loader is not installed";
        std::string reason;
        ASSERT_TRUE(UseWine(&reason)) << reason;
    }
    std::string RegQuery(const std::string& key) {
        std::string output, reason;
        EXPECT_TRUE(WineRegQuery(key, &output, &reason)) << reason;
        return output;
    }
    std::string program_;
};

TEST_F(WindowsProgram, InstallsAndRemovesUnderWine) {
    const Media media = WindowsMedia(program_);
    ASSERT_TRUE(fs::exists(media.folder + "/setup.exe"));
    const Layout layout(media, "ENG");
    Screen screen = StartIn(media, kEnglishRow, layout);
    screen = ToShortcuts(layout, "WIN", screen);
    screen = Step(layout, screen, 0, "WIN-06-extra-program");
    // Wine has the component's library, so its page is left out.
    screen = Step(layout, screen, kReady, "WIN-08-ready");
    Click(kNextX, kNextY);
    screen = Expect(layout, WaitForHeader(layout, kFinishedExtra), kFinishedExtra, "WIN-10-finished-both");
    screen = Step(layout, screen, kStartHeader, "WIN-13-installed");
    int32_t x = 0, y = 0;
    layout.MenuPoint(5, false, &x, &y);
    Click(x, y);
    ASSERT_EQ(WaitForExit(30), 0);

    ExpectInstalledPayload(media, true);
    std::string output = RegQuery(kUninstallKey);
    EXPECT_NE(output.find("DisplayName    REG_SZ    Quorvant Selvaran 1.0\n"), std::string::npos) << output;
    EXPECT_NE(output.find("UninstallString    REG_SZ    " + std::string(kFolderWin) + "\\Setup.exe\n"),
              std::string::npos)
        << output;
    output = RegQuery(kProductKey);
    EXPECT_NE(output.find("InstallPath    REG_SZ    " + std::string(kFolderWin) + "\n"), std::string::npos) << output;
    for (const char* line : {"Main version name    REG_SZ    1.0\n", "Main version    REG_DWORD    0x0\n",
                             "Language    REG_DWORD    0x1\n", "Distribution    REG_DWORD    0x315\n"})
        EXPECT_NE(output.find(line), std::string::npos) << line << output;
    // The links the shell's link object wrote lead to the installed programs.
    for (const std::string& link : {DesktopFolder() + "/Selvaran.lnk", GroupFolder() + "/Selvaran.lnk"}) {
        auto fields = LinkFields(link);
        EXPECT_EQ(fields["Local path"], std::string(kFolderWin) + "\\Selvaran.exe") << link;
        EXPECT_EQ(fields["Working directory"], kFolderWin) << link;
        EXPECT_EQ(fields["Description"], "Quorvant Selvaran 1.0") << link;
    }
    EXPECT_EQ(LinkFields(GroupFolder() + "/Uninstall Selvaran.lnk")["Local path"],
              std::string(kFolderWin) + "\\Setup.exe");
    // On Windows a link to a web address starts the system's opener with the address.
    auto web = LinkFields(GroupFolder() + "/Selvaran on the Web.lnk");
    EXPECT_EQ(web["Local path"], "C:\\windows\\system32\\rundll32.exe");
    EXPECT_EQ(web["Command line arguments"], "url.dll,FileProtocolHandler http://www.quorvant.example/selvaran/");
    EXPECT_TRUE(fs::exists(GroupFolder() + "/Read Me.lnk"));
    EXPECT_TRUE(fs::exists(TempFolder() + "/registered.txt"));

    // The installed copy, confirmed: the game, its links and its keys go.
    Start(InstallFolder() + "/Setup.exe");
    const Screen maintenance = WaitForWizard(layout.Text(300));
    Expect(layout, maintenance, kStartHeader, "WIN-14-maintenance");
    screen = Menu(layout, 2, true, maintenance, kStopped);
    screen = Expect(layout, Option(layout, 15, 0, screen), kStopped, "WIN-15-uninstall-confirmed");
    screen = Step(layout, screen, kRemoved, "WIN-17-removed");
    layout.MenuPoint(5, true, &x, &y);
    Click(x, y);
    ASSERT_EQ(WaitForExit(30), 0);
    EXPECT_FALSE(fs::exists(DesktopFolder() + "/Selvaran.lnk"));
    EXPECT_FALSE(fs::exists(GroupFolder()));
    // Windows cannot delete a running program: the copy that ran and the folder go when the system starts again,
    // which for Wine is the next start of its server (the reg tool's below).
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(InstallFolder())) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, std::vector<std::string>{"Setup.exe"});
    output = RegQuery(kUninstallKey);
    EXPECT_EQ(output.find("Selvaran 1.0"), std::string::npos) << output;
    output = RegQuery("SOFTWARE\\Quorvant");
    EXPECT_EQ(output.find("Selvaran"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(InstallFolder()));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Interrupted, failed and waiting installations

namespace {

// Every file below a folder, relative to it.
std::vector<std::string> FilesBelow(const std::string& folder) {
    std::vector<std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
         it.increment(error))
        if (it->is_regular_file()) files.push_back(fs::relative(it->path(), folder).string());
    return files;
}

// The first child process of a process (the setup under strace), or 0.
pid_t ChildOf(pid_t parent) {
    const std::string list = testsupport::ReadFile("/proc/" + std::to_string(parent) + "/task/" +
                                                   std::to_string(parent) + "/children");
    return static_cast<pid_t>(atoi(list.c_str()));
}

}  // namespace

// Closing the window, SIGTERM and Ctrl-C while the second disk is asked for (the request holds the rest of the
// window), and closing the window, Quit and SIGTERM in the middle of copying (every write slowed down through
// strace): each ends the setup as Cancel does.
// Nothing the installation copied stays, no installation is recorded, the temporary copies are gone.
TEST_F(WizardProgram, EndingTheSetupDuringTheCopyRemovesWhatItCopied) {
    const Media& demo = DemoMedia();
    ASSERT_FALSE(demo.folder.empty());
    const Media oneDisk = MediaWithout(demo, "disk02.cbf", "interrupted-no-second-disk");
    const Layout layout(demo, "ENG");
    const std::string x11Close =
        std::string(getenv("SETUP_BUILD_DIR") ? getenv("SETUP_BUILD_DIR") : ".") + "/tests/shell/x11_close_window";
    ASSERT_EQ(access(x11Close.c_str(), X_OK), 0) << x11Close;
    enum class End { Close, Quit, Term, Interrupt };
    struct Case {
        const char* what;
        bool atRequest;  // else while files are being written
        End end;
    };
    const Case cases[] = {
        {"close at the disk request", true, End::Close},  {"SIGTERM at the disk request", true, End::Term},
        {"Ctrl-C at the disk request", true, End::Interrupt}, {"close while copying", false, End::Close},
        {"Quit while copying", false, End::Quit},           {"SIGTERM while copying", false, End::Term},
    };
    const std::vector<std::string> environment = environment_;
    for (const Case& c : cases) {
        folder_ = testsupport::MakeTempDir();
        prefix_ = folder_ + "/prefix";
        launcher_.clear();
        environment_ = environment;
        if (!c.atRequest) {
            if (!testsupport::OnPath("strace")) {
                std::cout << "[ SKIPPED  ] " << c.what << ": strace is not installed\n";
                continue;
            }
            launcher_ = {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=write", "-e",
                         "inject=write:delay_exit=150000"};
            // LeakSanitizer cannot look at a traced program and would fail its exit.
            environment_.push_back(
                "ASAN_OPTIONS=detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0");
        }
        Screen screen = ToReady(layout, StartIn(c.atRequest ? oneDisk : demo, kEnglishRow, layout));
        ASSERT_EQ(layout.Header(screen), kReady) << c.what;
        Click(kNextX, kNextY);
        const auto start = std::chrono::steady_clock::now();
        if (c.atRequest) {
            while (!TotalBarPast(screen, 30) && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
                screen = Grab();
            ASSERT_TRUE(TotalBarPast(screen, 30)) << c.what << ": the first disk was not copied";
            ASSERT_EQ(layout.Header(WaitForChange(Screen{})), kCopying) << c.what;
        } else {
            while (FilesBelow(InstallFolder()).size() < 2 &&
                   std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ASSERT_GE(FilesBelow(InstallFolder()).size(), 2u) << c.what << ": no copying seen";
            ASSERT_EQ(layout.Header(Grab()), kCopying) << c.what;
        }
        ASSERT_FALSE(FilesBelow(InstallFolder()).empty()) << c.what;
        const pid_t setup = launcher_.empty() ? child_.pid : ChildOf(child_.pid);
        ASSERT_GT(setup, 0) << c.what;
        switch (c.end) {
            case End::Close:
                testsupport::Capture({x11Close, window_});
                break;
            case End::Quit: {
                int32_t x = 0, y = 0;
                layout.MenuPoint(5, false, &x, &y);
                Click(x, y);
                break;
            }
            case End::Term:
                kill(setup, SIGTERM);
                break;
            case End::Interrupt:
                kill(setup, SIGINT);
                break;
        }
        EXPECT_EQ(WaitForExit(60), 0) << c.what;
        EXPECT_EQ(FilesBelow(InstallFolder()), std::vector<std::string>{}) << c.what;
        EXPECT_TRUE(HiveKey(kUninstallKey).empty()) << c.what;
        EXPECT_FALSE(fs::exists(DesktopFolder() + "/Selvaran.lnk")) << c.what;
        EXPECT_EQ(FilesBelow(TempFolder()), std::vector<std::string>{}) << c.what;
    }
    launcher_.clear();
}

// A link that cannot be written (a folder stands where the desktop link goes) fails the installation: the failed
// page shows, naming the link and the system's reason, where the finished page used to claim success.
TEST_F(WizardProgram, ALinkThatCannotBeWrittenFailsTheInstallation) {
    const Media& demo = DemoMedia();
    ASSERT_FALSE(demo.folder.empty());
    const Layout layout(demo, "ENG");
    Screen screen = StartIn(demo, kEnglishRow, layout);
    fs::create_directories(DesktopFolder() + "/Selvaran.lnk");
    screen = ToReady(layout, screen);
    ASSERT_EQ(layout.Header(screen), kReady);
    Click(kNextX, kNextY);
    screen = WaitForHeader(layout, kStopped);
    ASSERT_EQ(layout.Header(screen), kStopped) << "the installation was reported as finished";
    Keep("ENG-11-failed-link");
    EXPECT_GE(PageTextLines(screen), 2) << "the failed page gives no reason";
    EXPECT_TRUE(fs::is_directory(DesktopFolder() + "/Selvaran.lnk"));
    int32_t x = 0, y = 0;
    layout.MenuPoint(5, false, &x, &y);
    Click(x, y);
    EXPECT_EQ(WaitForExit(), 0);
}

// A destination that cannot be written (the game program is there already, read-only): the failed page tells
// which file and why, and Install works again; once the file is writable, the installation completes.
TEST_F(WizardProgram, AFailedInstallationTellsWhyAndCanBeTriedAgain) {
    const Media& demo = DemoMedia();
    ASSERT_FALSE(demo.folder.empty());
    const Layout layout(demo, "ENG");
    const std::string blocker = InstallFolder() + "/selvaran.exe";
    testsupport::WriteFile(blocker, "an older game program");
    fs::permissions(blocker, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Screen screen = ToReady(layout, StartIn(demo, kEnglishRow, layout));
    ASSERT_EQ(layout.Header(screen), kReady);
    Click(kNextX, kNextY);
    screen = Expect(layout, WaitForHeader(layout, kStopped), kStopped, "ENG-11-failed-read-only");
    // The failed page's first line, then the reason over the following lines.
    EXPECT_GE(PageTextLines(screen), 2) << "the failed page gives no reason";

    fs::permissions(blocker, fs::perms::owner_write, fs::perm_options::add);
    screen = Menu(layout, 1, false, screen, kWelcome);
    ASSERT_EQ(layout.Header(screen), kWelcome) << "Install stays disabled after a failed installation";
    for (int32_t header : {kLicence, kDestination, kShortcuts, 0, kComponent, kReady})
        screen = Next(screen, layout, header);
    ASSERT_EQ(layout.Header(screen), kReady);
    Click(kNextX, kNextY);
    screen = Expect(layout, WaitForHeader(layout, kFinishedExtra), kFinishedExtra, "");
    ExpectInstalledPayload(demo, true);
    ExpectRecords(Escaped(kFolderWin));
    int32_t x = 0, y = 0;
    layout.MenuPoint(5, false, &x, &y);
    Click(x, y);
    EXPECT_EQ(WaitForExit(), 0);
}

// Play clicked twice while a slow registration program runs: the window is disabled then, so the clicks are
// dropped, not acted on once the program has ended (which started the game twice).
TEST_F(WizardProgram, ClicksWhileAnExtraProgramRunsAreDropped) {
    const std::string slowRegistration = "#!/bin/sh\nsleep 3\necho ran >>\"$(dirname \"$0\")/registered.txt\"\n";
    const Media media = VariantMedia("slow-register", {}, {{"Setup/Extras/Register.exe", slowRegistration}});
    ASSERT_FALSE(media.folder.empty());
    const Layout layout(media, "ENG");
    Screen screen = ToReady(layout, StartIn(media, kEnglishRow, layout));
    ASSERT_EQ(layout.Header(screen), kReady);
    Click(kNextX, kNextY);
    screen = Expect(layout, WaitForHeader(layout, kFinishedExtra), kFinishedExtra, "");
    Click(kNextX, kNextY);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ASSERT_FALSE(fs::exists(TempFolder() + "/registered.txt")) << "the registration was not slow";
    int32_t playX = 0, playY = 0;
    layout.MenuPoint(0, false, &playX, &playY);
    Click(playX, playY);
    Click(playX, playY);
    const auto start = std::chrono::steady_clock::now();
    while (!fs::exists(TempFolder() + "/registered.txt") &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(fs::exists(TempFolder() + "/registered.txt"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_FALSE(fs::exists(InstallFolder() + "/played.txt")) << "a click made while the window was disabled played";
    ASSERT_EQ(WaitForExit(0.5), -1) << "the setup ended on a click made while the window was disabled";
    screen = WaitForHeader(layout, kStartHeader, 30);
    ASSERT_EQ(layout.Header(screen), kStartHeader);
    int32_t x = 0, y = 0;
    layout.MenuPoint(5, false, &x, &y);
    Click(x, y);
    EXPECT_EQ(WaitForExit(), 0);
}
