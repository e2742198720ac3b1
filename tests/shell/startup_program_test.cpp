// The real `setup` started from small distributions in a prefix of its own: every start-up failure shows exactly
// its message boxes and leaves nothing in the temporary folder; on a virtual X server the language dialog appears
// only when there is a choice, and its choice, Quit and its close button decide the run; an installation found in
// the registry keeps its language; the temporary copy of the setup archive goes at exit, also after SIGTERM.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "shell/media/testmedia.h"
#include "support/programs.h"
#include "support/testsupport.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ProgramRun;
using testsupport::RunProgram;

// The message boxes a run showed, as the program writes them to standard error: "[caption] text".
std::vector<std::string> Boxes(const std::string& err) {
    std::vector<std::string> boxes;
    std::stringstream lines(err);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] == '[') boxes.push_back(line);
    return boxes;
}

size_t LineCount(const std::string& text) {
    size_t count = 0;
    for (char c : text) count += c == '\n';
    return count;
}

class StartUpProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        if (access(testmedia::SetupProgram().c_str(), X_OK) != 0)
            GTEST_SKIP() << testmedia::SetupProgram() << " is not built";
        folder_ = testsupport::MakeTempDir();
        prefix_ = folder_ + "/prefix";
    }

    std::string Install(const testmedia::Distribution& media) {
        mediaWin_ = plat::HostToWindowsPath(folder_ + "/media");
        std::string problem;
        const std::string program = testmedia::Write(media, folder_ + "/media", &problem);
        EXPECT_FALSE(program.empty()) << problem;
        return program;
    }
    std::vector<std::string> Environment(const std::string& answers = "") const {
        return {"WINEPREFIX=" + prefix_, "SETUP_MSGBOX_ANSWERS=" + answers};
    }

    std::string folder_, prefix_, mediaWin_;
};

TEST_F(StartUpProgram, EachStartUpFailureShowsItsBoxesAndLeavesNothingBehind) {
    using Change = std::function<void(testmedia::Distribution&)>;
    struct Case {
        const char* what;
        Change change;
        const char* answers;
        std::vector<std::string> boxes;  // "%MEDIA%" stands for the media folder
        bool starts;                     // the start goes on with the window
        const char* videoDriver = nullptr;
    };
    const std::string badDataLine = std::to_string(LineCount(testmedia::DataFile()) + 1);
    const std::string badLanguageLine = std::to_string(LineCount(testmedia::LanguageFile("ENG")) + 1);
    const Case cases[] = {
        {"no setup archive",
         [](testmedia::Distribution& m) { m.withArchive = false; },
         "retry,cancel",
         {"[File not found!] %MEDIA%\\setup.cbf", "[File not found!] %MEDIA%\\setup.cbf",
          "[Fatal error] Cannot load installer data file (setup.cbf)"},
         false},
        {"a setup archive that is not an archive",
         [](testmedia::Distribution& m) { m.archiveBytes = "These are not the archives you are looking for.\n"; },
         "",
         {"[Fatal error] Cannot load installer data file (setup.cbf)"},
         false},
        {"no language file",
         [](testmedia::Distribution& m) { m.archive.erase("Languages\\ENG.txt"); },
         "",
         {"[Critical error] No language definition file found."},
         false},
        {"no supported language file",
         [](testmedia::Distribution& m) {
             m.archive["Languages\\XYZ.txt"] = m.archive["Languages\\ENG.txt"];
             m.archive["Languages\\readme.txt"] = "Languages";
             m.archive.erase("Languages\\ENG.txt");
         },
         "",
         {"[Critical error] No supported language definition file found."},
         false},
        {"string 421 that is not a number",
         [](testmedia::Distribution& m) { m.archive["Data.txt"] = testmedia::DataFile("1a"); },
         "",
         {"[Internal error] Cannot detect main version line (421)"},
         false},
        {"no string 421 and a fallback text that is not a number",
         [](testmedia::Distribution& m) {
             m.archive["Data.txt"] =
                 "#1000:\n#ENG missing\n#300:\n#ENG Setup\n#400:\n#ENG Game.exe\n#401:\n#ENG Game\n"
                 "#404:\n#ENG Game\n#407:\n#ENG Setup.exe\n";
         },
         "",
         {"[Internal error] Cannot detect main version line (421)"},
         false},
        {"a faulty data file",
         [](testmedia::Distribution& m) { m.archive["Data.txt"] = testmedia::DataFile() + "oops\n"; },
         "",
         {"[Error loading multi-language database] \"oops\"is not a command (line " + badDataLine + ")"},
         true},
        {"a faulty language file",
         [](testmedia::Distribution& m) {
             m.archive["Languages\\ENG.txt"] = testmedia::LanguageFile("ENG") + "#DEFINE\n";
         },
         "",
         {"[Error loading multi-language database] Name of define expected. (line " + badLanguageLine + ")"},
         true},
        {"no data file",
         [](testmedia::Distribution& m) { m.archive.erase("Data.txt"); },
         "cancel",
         {"[File not found!] Data.txt",
          "[Fatal error] The installer data is faulty: string 400 (game program in the installation folder) is "
          "missing."},
         false},
        {"no window can be opened", [](testmedia::Distribution&) {}, "", {}, false, "no-such-driver"},
    };
    for (const Case& c : cases) {
        folder_ = testsupport::MakeTempDir();
        prefix_ = folder_ + "/prefix";
        testmedia::Distribution media = testmedia::Demo({"ENG"});
        c.change(media);
        const std::string program = Install(media);
        std::vector<std::string> environment = Environment(c.answers);
        if (c.videoDriver) environment.push_back(std::string("SDL_VIDEODRIVER=") + c.videoDriver);
        const ProgramRun run = testsupport::RunProgram({program}, environment, c.starts ? 2500 : 0);

        std::vector<std::string> expected;
        for (std::string box : c.boxes) {
            const size_t at = box.find("%MEDIA%");
            if (at != std::string::npos) box.replace(at, 7, mediaWin_);
            expected.push_back(box);
        }
        EXPECT_EQ(Boxes(run.err), expected) << c.what << "\n" << run.err;
        EXPECT_EQ(run.stillRunning, c.starts) << c.what;
        EXPECT_EQ(run.exitCode, c.starts ? 0 : 255) << c.what << "\n" << run.err;
        EXPECT_EQ(testmedia::TempFolderEntries(prefix_), std::vector<std::string>{}) << c.what;
    }
}

// Copies of the setup archive that killed runs left in the temporary folder go at the next start; a copy that its
// run still holds stays, and so does every file not named as the setup names its copies.
TEST_F(StartUpProgram, AStartRemovesTheTemporaryCopiesKilledRunsLeftAndNothingElse) {
    const std::string program = Install(testmedia::Demo({"ENG"}));
    // The first run makes the prefix and its temporary folder.
    testsupport::RunProgram({program}, {"WINEPREFIX=" + prefix_, "SDL_VIDEODRIVER=no-such-driver"});
    std::string temp;
    for (const auto& user : std::filesystem::directory_iterator(prefix_ + "/drive_c/users"))
        if (std::filesystem::exists(user.path() / "Temp")) temp = (user.path() / "Temp").string();
    ASSERT_FALSE(temp.empty());
    for (const char* name : {"setup-4000001.cbf", "SETUP-4000002.CBF", "setup-4000003.cbf", "setup.cbf",
                             "setup-old.cbf", "setup-4000004.cbf.txt", "mine-4000005.cbf"})
        testsupport::WriteFile(temp + "/" + name, "CBF");
    // A run that still goes holds its copy.
    const int held = open((temp + "/setup-4000003.cbf").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_SH), 0);

    const ProgramRun run =
        testsupport::RunProgram({program}, {"WINEPREFIX=" + prefix_, "SDL_VIDEODRIVER=no-such-driver"});
    close(held);
    EXPECT_EQ(run.exitCode, 255) << run.err;
    std::vector<std::string> left = testmedia::TempFolderEntries(prefix_);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"mine-4000005.cbf", "setup-4000003.cbf", "setup-4000004.cbf.txt",
                                              "setup-old.cbf", "setup.cbf"}));
}

// A temporary folder too full for the copy of the setup archive (here a small file system of its own) says so, and
// the part of the copy that was written goes.
TEST_F(StartUpProgram, ATemporaryFolderTooFullForTheSetupArchiveSaysSoAndKeepsNoPart) {
    if (!testsupport::OnPath("unshare") || RunProgram({"unshare", "-rm", "true"}, {}).exitCode != 0)
        GTEST_SKIP() << "no mount namespace for a small temporary folder";
    const std::string program = Install(testmedia::Demo({"ENG"}));
    ASSERT_TRUE(RunProgram({program}, Environment(), 1500).stillRunning);  // makes the prefix and its folders
    std::string user;
    for (const auto& entry : fs::directory_iterator(prefix_ + "/drive_c/users"))
        if (fs::is_directory(entry.path() / "Temp")) user = entry.path().filename().string();
    ASSERT_FALSE(user.empty());
    const std::string temp = prefix_ + "/drive_c/users/" + user + "/Temp";
    ASSERT_GT(fs::file_size(folder_ + "/media/setup.cbf"), 32u * 1024u);

    // Inside the namespace: a 32 KB folder over Temp, the setup, then what the folder holds afterwards.
    const ProgramRun run =
        RunProgram({"unshare", "-rm", "sh", "-c",
                    "mount -t tmpfs -o size=32k tmpfs \"$0\" || exit 99; \"$1\"; status=$?; ls -A \"$0\"; exit $status",
                    temp, program},
                   Environment());
    EXPECT_EQ(Boxes(run.err), std::vector<std::string>{"[Fatal error] The temporary folder C:\\users\\" + user +
                                                       "\\Temp is full: there is no room for a copy of the installer "
                                                       "data file (setup.cbf)."})
        << run.err;
    EXPECT_EQ(run.exitCode, 255) << run.err;
    EXPECT_EQ(run.out, "");
}

// The data file with the text of one string changed, or the string left out when `text` is null.
std::string WithSetting(std::string data, int32_t id, const char* text) {
    const std::string head = "#" + std::to_string(id) + ":\n";
    const size_t at = data.find(head);
    if (at != std::string::npos) data.erase(at, data.find('\n', at + head.size()) + 1 - at);
    if (text) data += head + "#ENG " + text + "\n";
    return data;
}

// Media whose settings would lead the writes, the records or a later removal outside the game's own folder, or
// copy a part of the game only, end the start with the fault named: nothing is installed or registered.
TEST_F(StartUpProgram, RefusesMediaWhoseSettingsLeadAstrayAndTouchesNothing) {
    const std::map<int32_t, std::string> uses = {
        {309, "count of disk archives"},
        {400, "game program in the installation folder"},
        {401, "name of the uninstall entry and the main link"},
        {404, "game folder appended to the chosen folder"},
        {407, "file name of the setup's copy in the installation folder"},
    };
    const std::string climbs = "leads out of its folder with \".\" or \"..\"";
    struct Case {
        int32_t id;
        const char* text;  // null: the string is left out
        std::string reason;
    };
    const Case cases[] = {
        {309, "0", "is not a positive number"},
        {309, "-3", "is not a positive number"},
        {309, "three", "is not a positive number"},
        {400, "..\\..\\users\\player\\Selvaran.exe", climbs},
        {400, "Bin\\..\\..\\Selvaran.exe", climbs},
        {400, "C:\\Windows\\Selvaran.exe", "names a drive"},
        {400, "\\Selvaran.exe", "is an absolute path"},
        {400, "", "is empty"},
        {401, nullptr, "is missing"},
        {401, "", "is empty"},
        {401, "..", climbs},
        {401, "Quorvant\\Selvaran", "holds a backslash or slash"},
        {404, "..\\users\\player", climbs},
        {404, "...", climbs},
        {404, "D:Games", "names a drive"},
        {404, "/home", "is an absolute path"},
        {404, nullptr, "is missing"},
        {407, "..\\..\\Setup.exe", climbs},
        {407, "Z:\\tmp\\Setup.exe", "names a drive"},
        {407, nullptr, "is missing"},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.id) + " = " + (c.text ? c.text : "(none)");
        folder_ = testsupport::MakeTempDir();
        prefix_ = folder_ + "/prefix";
        testmedia::Distribution media = testmedia::Demo({"ENG"});
        media.archive["Data.txt"] = WithSetting(testmedia::DataFile(), c.id, c.text);
        const ProgramRun run = testsupport::RunProgram({Install(media)}, Environment(), 5000);
        EXPECT_FALSE(run.stillRunning) << what;

        const std::string shown = c.text && *c.text ? std::string("reads \"") + c.text + "\" and " : "";
        const std::string box = "[Fatal error] The installer data is faulty: string " + std::to_string(c.id) + " (" +
                                uses.at(c.id) + ") " + shown + c.reason + ".";
        EXPECT_EQ(Boxes(run.err), std::vector<std::string>{box}) << what << "\n" << run.err;
        EXPECT_EQ(run.exitCode, 255) << what;
        EXPECT_EQ(testmedia::TempFolderEntries(prefix_), std::vector<std::string>{}) << what;
        std::error_code error;
        EXPECT_FALSE(fs::exists(prefix_ + "/drive_c/Program Files/Selvaran", error)) << what;
        const std::string hive =
            fs::exists(prefix_ + "/system.reg") ? testsupport::ReadFile(prefix_ + "/system.reg") : "";
        EXPECT_EQ(hive.find("Selvaran"), std::string::npos) << what;
    }
}

// ------------------------------------------------------------------------------------------------------------
// On a virtual X server

class StartUpOnScreen : public StartUpProgram {
  protected:
    void SetUp() override {
        StartUpProgram::SetUp();
        if (IsSkipped()) return;
        for (const char* tool : {"Xvfb", "xdotool", "timeout"})
            if (!testsupport::OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
        display_ = std::make_unique<testsupport::VirtualDisplay>();
        ASSERT_TRUE(display_->Ready()) << "Xvfb did not start";
        setenv("DISPLAY", display_->Name().c_str(), 1);
    }
    void TearDown() override {
        if (child_.pid > 0) testsupport::Finish(child_, 1);
        unsetenv("DISPLAY");
    }

    void Start(const testmedia::Distribution& media) { Run(Install(media)); }
    // The demo distribution of mkmedia (English, German and French), made once for all tests. Where mkmedia
    // refuses to make it (it checks the media against the setup program it ships, and a sanitizer build of the
    // program is larger than the demo's required space allows), the same three languages of the test builder
    // stand in: same titles, same order of files.
    void StartDemo() {
        static const std::string program = [] {
            std::string problem;
            std::string made = testmedia::MkmediaDemo(testsupport::ScratchRoot() + "/mkmedia-demo", &problem);
            if (made.empty()) {
                std::fprintf(stderr, "note: %s; the test builder's media stand in\n", problem.c_str());
                made = testmedia::Write(testmedia::Demo({"ENG", "GER", "FRE"}), testsupport::ScratchRoot() + "/demo",
                                        &problem);
            }
            EXPECT_FALSE(made.empty()) << problem;
            return made;
        }();
        ASSERT_FALSE(program.empty());
        Run(program);
    }
    void Run(const std::string& program) {
        std::vector<std::string> environment = Environment("cancel,cancel,cancel,cancel");
        environment.push_back("SDL_VIDEODRIVER=x11");
        environment.push_back("DISPLAY=" + display_->Name());
        child_ = testsupport::Spawn({program}, environment);
        ASSERT_GT(child_.pid, 0) << child_.startError;
    }

    // The id of the visible window whose whole title is `title`; "" when none appears within the time.
    static std::string WaitForWindow(const std::string& title, int seconds = 20) {
        const std::string found = testsupport::Capture({"timeout", std::to_string(seconds), "xdotool", "search",
                                                        "--sync", "--onlyvisible", "--name", "^" + title + "$"});
        return found.substr(0, found.find('\n'));
    }
    static bool WindowExists(const std::string& titlePart) {
        return !testsupport::Capture({"xdotool", "search", "--name", titlePart}).empty();
    }
    static std::map<std::string, int> Geometry(const std::string& window) {
        std::map<std::string, int> geometry;
        std::stringstream shell(testsupport::Capture({"xdotool", "getwindowgeometry", "--shell", window}));
        for (std::string line; std::getline(shell, line);)
            if (line.find('=') != std::string::npos)
                geometry[line.substr(0, line.find('='))] = atoi(line.substr(line.find('=') + 1).c_str());
        return geometry;
    }
    static void Click(const std::string& window, int x, int y, int clicks = 1) {
        testsupport::Capture({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click",
                              "--repeat", std::to_string(clicks), "--delay", "60", "1"});
    }
    // Ends the run as a user closing it from outside would, and answers how it ended.
    ProgramRun Terminate() { return testsupport::Finish(child_, 1); }
    ProgramRun WaitForEnd() { return testsupport::Finish(child_, 10000); }

    std::unique_ptr<testsupport::VirtualDisplay> display_;
    testsupport::Child child_;
};

// Dialog layout with the default line height 16 and row height 18, for n candidates: 222 x 16 (n + 5); the list
// at (18, 32) with rows 15 pixels high; Ok and Quit 75 x 18 at y = height - 34, x 18 and 129.
constexpr int kDialogWidth = 222;
int DialogHeight(int candidates) {
    return 16 * (candidates + 5);
}
int RowY(int row) {
    return 32 + 1 + row * 15 + 7;
}

// Where the system's box cannot be shown (it needs zenity here), a start-up error still reaches the player: the
// program draws the box itself in a window of its own, waits for the answer, and OK ends the run.
TEST_F(StartUpOnScreen, AStartUpErrorIsShownInTheProgramsOwnBoxAndOkEndsTheRun) {
    if (testsupport::OnPath("zenity")) GTEST_SKIP() << "zenity is installed: the system's box is shown";
    testmedia::Distribution media = testmedia::Demo({"ENG"});
    media.archive["Data.txt"] = WithSetting(testmedia::DataFile(), 401, nullptr);
    child_ = testsupport::Spawn({Install(media)},
                                {"WINEPREFIX=" + prefix_, "SDL_VIDEODRIVER=x11", "DISPLAY=" + display_->Name()});
    ASSERT_GT(child_.pid, 0) << child_.startError;
    const std::string window = WaitForWindow("Fatal error");
    ASSERT_FALSE(window.empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(testsupport::IsRunning(child_));  // it waits for the answer
    testsupport::Capture({"import", "-window", window, testsupport::ScratchRoot() + "/own-message-box.png"});
    const std::map<std::string, int> geometry = Geometry(window);
    Click(window, geometry.at("WIDTH") / 2, geometry.at("HEIGHT") - 17);  // OK, centred at the foot
    const ProgramRun run = WaitForEnd();
    EXPECT_FALSE(run.stillRunning);
    EXPECT_EQ(run.exitCode, 255) << run.err;
    EXPECT_EQ(Boxes(run.err),
              std::vector<std::string>{"[Fatal error] The installer data is faulty: string 401 (name of "
                                       "the uninstall entry and the main link) is missing."});
}

TEST_F(StartUpOnScreen, WithOneLanguageTheDesktopOpensAtOnceAndSigtermEndsTheRunCleanly) {
    Start(testmedia::Demo({"GER"}));
    const std::string window = WaitForWindow(testmedia::Title("GER"));
    ASSERT_FALSE(window.empty()) << testsupport::ReadFile(child_.errPath);
    EXPECT_FALSE(WindowExists("Quorv"));
    const std::map<std::string, int> geometry = Geometry(window);
    EXPECT_EQ(geometry.at("WIDTH"), 640);
    EXPECT_EQ(geometry.at("HEIGHT"), 284);
    // The copy carries the process id, so a later start can tell it from copies that killed runs left.
    EXPECT_EQ(testmedia::TempFolderEntries(prefix_),
              std::vector<std::string>{"setup-" + std::to_string(child_.pid) + ".cbf"});

    const ProgramRun run = Terminate();
    EXPECT_TRUE(run.stillRunning);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(Boxes(run.err), std::vector<std::string>{}) << run.err;
    EXPECT_EQ(testmedia::TempFolderEntries(prefix_), std::vector<std::string>{});
}

TEST_F(StartUpOnScreen, TheLanguageDialogDecidesTheLanguageOrEndsTheRun) {
    // The demo's candidates are listed in the order of their files: ENG, FRE, GER.
    struct Case {
        const char* what;
        std::function<void(const std::string& dialog)> act;
        const char* chosen;  // null: the run ends without a window
    };
    const int height = DialogHeight(3);
    const std::string x11Close = std::string(std::getenv("SETUP_BUILD_DIR") ? std::getenv("SETUP_BUILD_DIR") : ".") +
                                 "/tests/shell/x11_close_window";
    const Case cases[] = {
        {"Ok at once takes the first row", [&](const std::string& d) { Click(d, 55, height - 25); }, "ENG"},
        {"second row, then Ok",
         [&](const std::string& d) {
             Click(d, 60, RowY(1));
             Click(d, 55, height - 25);
         },
         "FRE"},
        {"a double-click on the third row", [&](const std::string& d) { Click(d, 60, RowY(2), 2); }, "GER"},
        {"Quit", [&](const std::string& d) { Click(d, 166, height - 25); }, nullptr},
        {"the window's close button",
         [&](const std::string& d) {
             testsupport::Capture({x11Close, d});
         },
         nullptr},
    };
    for (const Case& c : cases) {
        folder_ = testsupport::MakeTempDir();
        prefix_ = folder_ + "/prefix";
        StartDemo();
        const std::string dialog = WaitForWindow("Quorv-Installer");
        ASSERT_FALSE(dialog.empty()) << c.what << "\n" << testsupport::ReadFile(child_.errPath);
        const std::map<std::string, int> geometry = Geometry(dialog);
        EXPECT_EQ(geometry.at("WIDTH"), kDialogWidth) << c.what;
        EXPECT_EQ(geometry.at("HEIGHT"), height) << c.what;

        c.act(dialog);
        if (c.chosen) {
            EXPECT_FALSE(WaitForWindow(testmedia::Title(c.chosen)).empty()) << c.what;
            EXPECT_FALSE(WindowExists("Quorv")) << c.what;
            const ProgramRun run = Terminate();
            EXPECT_EQ(run.exitCode, 0) << c.what << "\n" << run.err;
            EXPECT_EQ(Boxes(run.err), std::vector<std::string>{}) << c.what << "\n" << run.err;
        } else {
            const ProgramRun run = WaitForEnd();
            EXPECT_FALSE(run.stillRunning) << c.what;
            EXPECT_EQ(run.exitCode, 255) << c.what << "\n" << run.err;
            EXPECT_EQ(Boxes(run.err), std::vector<std::string>{}) << c.what << "\n" << run.err;
        }
        EXPECT_EQ(testmedia::TempFolderEntries(prefix_), std::vector<std::string>{}) << c.what;
    }
}

TEST_F(StartUpOnScreen, AnInstallationFoundInTheRegistryKeepsItsLanguage) {
    struct Case {
        const char* what;
        int storedLanguage;
        std::string window;  // the first window that appears
    };
    const Case cases[] = {
        {"stored German with its licence: no question, German title", 2, testmedia::Title("GER")},
        {"stored Russian without language files: asked again, as the uninstaller", 4, "Quorv-Uninstaller"},
    };
    for (const Case& c : cases) {
        folder_ = testsupport::MakeTempDir();
        prefix_ = folder_ + "/prefix";
        testmedia::WriteInstalledHive(prefix_, "C:\\Games\\Selvaran\\Uninst.exe", c.storedLanguage);
        StartDemo();
        EXPECT_FALSE(WaitForWindow(c.window).empty()) << c.what << "\n" << testsupport::ReadFile(child_.errPath);
        const ProgramRun run = Terminate();
        EXPECT_EQ(Boxes(run.err), std::vector<std::string>{}) << c.what << "\n" << run.err;
        EXPECT_EQ(testmedia::TempFolderEntries(prefix_), std::vector<std::string>{}) << c.what;
    }
}

}  // namespace

// A termination request while the setup archive is being copied, before any window of the setup has opened: the
// run ends at once, by the request, and the temporary copy goes with it. Every write of the setup is slowed down
// (through strace) so that the copy takes a while.
TEST_F(StartUpOnScreen, ATerminationRequestBeforeTheFirstWindowTakesTheTemporaryCopyAlong) {
    if (!testsupport::OnPath("strace")) GTEST_SKIP() << "strace is not installed";
    const std::string program = Install(testmedia::Demo({"ENG"}));
    std::vector<std::string> environment = Environment("");
    environment.push_back("SDL_VIDEODRIVER=x11");
    environment.push_back("DISPLAY=" + display_->Name());
    child_ = testsupport::Spawn({"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=write", "-e",
                                 "inject=write:delay_exit=250000", program},
                                environment);
    ASSERT_GT(child_.pid, 0) << child_.startError;
    const std::string children = "/proc/" + std::to_string(child_.pid) + "/task/" + std::to_string(child_.pid) +
                                 "/children";
    pid_t setup = 0;
    const auto start = std::chrono::steady_clock::now();
    while ((setup == 0 || testmedia::TempFolderEntries(prefix_).empty()) &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        setup = static_cast<pid_t>(atoi(testsupport::ReadFile(children).c_str()));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_GT(setup, 0);
    ASSERT_EQ(testmedia::TempFolderEntries(prefix_).size(), 1u) << "no copy of the setup archive is being made";
    ASSERT_FALSE(WindowExists("Selvaran"));

    kill(setup, SIGTERM);
    const ProgramRun run = WaitForEnd();
    EXPECT_FALSE(run.stillRunning);
    EXPECT_EQ(run.exitCode, 128 + SIGTERM) << run.err;
    EXPECT_EQ(testmedia::TempFolderEntries(prefix_), std::vector<std::string>{});
}
