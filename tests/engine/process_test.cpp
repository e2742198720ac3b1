// Starting programs: scripts run in their working folder with their execute bit set, Windows executables need
// Wine, and targets are handed to the desktop's opener.
#include "platform/process.h"

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/engine_fixture.h"

namespace fs = std::filesystem;
using namespace enginetest;

namespace {

// Replaces PATH for one test, so the programs the layer looks for are ours (or missing).
class PathOverride {
  public:
    // The old value is copied into a string before setenv runs, because the pointer getenv returns
    // may not survive a change to the environment. A PATH that was unset is remembered as empty.
    explicit PathOverride(const std::string& path) : old_(getenv("PATH") ? getenv("PATH") : "") {
        setenv("PATH", path.c_str(), 1);
    }
    // Runs on every way out of the scope, including the early return of a failed ASSERT, so later
    // tests get the former PATH back.
    ~PathOverride() { setenv("PATH", old_.c_str(), 1); }

  private:
    std::string old_;
};

TEST(Process, ScriptRunsInTheGivenFolderAndIsWaitedFor) {
    const std::string dir = testsupport::MakeTempDir();
    const std::string work = testsupport::MakeTempDir();
    // The sleep makes a call that returns without waiting show up, since result.txt would not be
    // there yet when it is read. The relative name puts the file in whatever folder the script was
    // started in.
    testsupport::WriteFile(dir + "/tool.sh", "#!/bin/sh\nsleep 0.2\npwd > result.txt\n");
    // Without execute bits at the start, the later permission check proves that RunProgram set the
    // owner's bit itself.
    fs::permissions(dir + "/tool.sh", fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::remove);
    ASSERT_TRUE(plat::RunProgram(plat::HostToWindowsPath(dir + "/tool.sh").c_str(),
                                 plat::HostToWindowsPath(work).c_str(), true));
    EXPECT_EQ(plat::LastRunFailure(), plat::RunFailure::None);
    EXPECT_EQ(testsupport::ReadFile(work + "/result.txt"), fs::canonical(work).string() + "\n");
    EXPECT_NE(fs::status(dir + "/tool.sh").permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_FALSE(plat::RunProgram(plat::HostToWindowsPath(dir + "/absent.sh").c_str(), nullptr, true));
    EXPECT_EQ(plat::LastRunFailure(), plat::RunFailure::NotFound);
}

TEST(Process, WindowsProgramWithoutWineCannotStart) {
    const std::string dir = testsupport::MakeTempDir();
    testsupport::WriteFile(dir + "/game.exe", "MZ\x90\x00 not really a program");
    // The new folder is empty, so the lookup fails even on a machine that has Wine installed.
    PathOverride path(testsupport::MakeTempDir());  // no wine on it
    EXPECT_FALSE(plat::RunProgram(plat::HostToWindowsPath(dir + "/game.exe").c_str(), nullptr, true));
    EXPECT_EQ(plat::LastRunFailure(), plat::RunFailure::NeedsWine);  // the wizard tells the user so
}

TEST(Process, ACopiedNativeProgramIsMadeExecutableAndAWindowsOneIsLeftAlone) {
    const std::string dir = testsupport::MakeTempDir();
    struct Case {
        const char* name;
        std::string bytes;
        fs::perms mode;
        bool native;
        fs::perms after;
    };
    using p = fs::perms;
    // The first bytes decide, not the extension: setup.exe starts with the ELF mark and counts as
    // native, while game.exe starts with MZ and keeps its mode. Execute is gained only where read
    // is already granted, so 0644 becomes 0755 and 0600 becomes 0700. The ELF literal is split
    // because the E would otherwise be taken as another hex digit of \x7f.
    const Case cases[] = {
        {"setup.exe",
         std::string("\x7f"
                     "ELF\x02\x01",
                     6),
         p::owner_read | p::owner_write | p::group_read | p::others_read, true,
         p::owner_all | p::group_read | p::group_exec | p::others_read | p::others_exec},
        {"game.sh", "#!/bin/sh\n", p::owner_read | p::owner_write, true, p::owner_all},
        {"game.exe", "MZ\x90", p::owner_read | p::owner_write, false, p::owner_read | p::owner_write},
        {"readme.txt", "Read me", p::owner_read | p::owner_write, false, p::owner_read | p::owner_write},
        {"empty", "", p::owner_read | p::owner_write, false, p::owner_read | p::owner_write},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.name;
        testsupport::WriteFile(path, c.bytes);
        // Set after writing, so the starting mode does not depend on the umask.
        fs::permissions(path, c.mode);
        EXPECT_EQ(plat::MarkExecutable(plat::HostToWindowsPath(path).c_str()), c.native) << c.name;
        EXPECT_EQ(fs::status(path).permissions(), c.after) << c.name;
    }
    EXPECT_FALSE(plat::MarkExecutable(plat::HostToWindowsPath(dir + "/absent").c_str()));
    EXPECT_FALSE(plat::MarkExecutable(plat::HostToWindowsPath(dir).c_str()));
}

TEST(Process, ShellOpenHandsTheTargetToTheDesktopOpener) {
    const std::string bin = testsupport::MakeTempDir();
    const std::string record = bin + "/opened.txt";
    // printf '%s' adds no newline and leaves the argument uninterpreted, so the record can be
    // compared byte for byte.
    testsupport::WriteFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > " + Quote(record) + "\n");
    fs::permissions(bin + "/xdg-open", fs::perms::owner_exec, fs::perm_options::add);
    {
        // The test's folder comes first, so its xdg-open is found before an installed one.
        PathOverride path(bin + ":/usr/bin:/bin");
        ASSERT_TRUE(plat::ShellOpen("http://selvaran.invalid/a b?c=\"d\""));
    }
    // The opener may still be running when ShellOpen returns, so this polls for at most 200 × 10
    // ms, about two seconds.
    for (int i = 0; i < 200 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The shell creates the file for the redirection before printf fills it, so its existence
    // alone does not mean the text is there.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(testsupport::ReadFile(record), "http://selvaran.invalid/a b?c=\"d\"");
    PathOverride empty(testsupport::MakeTempDir());
    EXPECT_FALSE(plat::ShellOpen("http://selvaran.invalid/"));
}

}  // namespace
