// Starting programs on Windows: a Windows program runs with its working folder and is waited for; a missing
// program or folder is told apart; every Windows program counts as runnable; system libraries are loaded.
// (Linux starts scripts and asks Wine for Windows programs: process_test.)
#ifdef _WIN32
#include <filesystem>

#include "engine/engine_fixture.h"
#include "platform/process.h"

namespace fs = std::filesystem;
using namespace enginetest;

namespace {

TEST(ProcessWindows, RunsAProgramAndWaitsForItsEnd) {
    const std::string system = plat::SpecialFolder(plat::Folder::System);
    const std::string program = system + "\\hostname.exe";
    ASSERT_TRUE(plat::Exists(program.c_str())) << program;
    const std::string work = plat::HostToWindowsPath(testsupport::MakeTempDir());
    EXPECT_TRUE(plat::RunProgram(program.c_str(), work.c_str(), true));
    EXPECT_EQ(plat::LastRunFailure(), plat::RunFailure::None);
    EXPECT_TRUE(plat::RunProgram(program.c_str(), nullptr, true));  // in its own folder

    EXPECT_FALSE(plat::RunProgram((work + "\\absent.exe").c_str(), nullptr, true));
    EXPECT_EQ(plat::LastRunFailure(), plat::RunFailure::NotFound);
    EXPECT_FALSE(plat::RunProgram(program.c_str(), (work + "\\no folder").c_str(), true));
    EXPECT_EQ(plat::LastRunFailure(), plat::RunFailure::NotFound);
    testsupport::WriteFile(testsupport::MakeTempDir() + "/x", "");
    const std::string text = work + "\\notes.exe";
    testsupport::WriteFile(text, "not a program");
    EXPECT_FALSE(plat::RunProgram(text.c_str(), nullptr, true));
    EXPECT_EQ(plat::LastRunFailure(), plat::RunFailure::CannotStart);
}

TEST(ProcessWindows, EveryWindowsProgramIsRunnableWithoutAMark) {
    const std::string work = plat::HostToWindowsPath(testsupport::MakeTempDir());
    testsupport::WriteFile(work + "\\game.exe", std::string("MZ\x90\0", 4));
    testsupport::WriteFile(work + "\\readme.txt", "text");
    EXPECT_TRUE(plat::MarkExecutable((work + "\\game.exe").c_str()));
    EXPECT_FALSE(plat::MarkExecutable((work + "\\readme.txt").c_str()));
    EXPECT_FALSE(plat::MarkExecutable((work + "\\absent").c_str()));
    EXPECT_FALSE(plat::MarkExecutable(work.c_str()));
}

TEST(ProcessWindows, LoadsOnlyLibrariesOfTheSystemFolder) {
    EXPECT_TRUE(plat::SystemLibraryExists("kernel32.dll"));
    EXPECT_TRUE(plat::SystemLibraryExists("KERNEL32.DLL"));
    EXPECT_FALSE(plat::SystemLibraryExists("no such library.dll"));
    EXPECT_FALSE(plat::SystemLibraryExists("..\\system32\\kernel32.dll"));
    EXPECT_FALSE(plat::SystemLibraryExists(""));
    // A file of that name that is no library does not load.
    const std::string fake = plat::SpecialFolder(plat::Folder::System) + "\\setup-test-fake.dll";
    testsupport::WriteFile(fake, "MZ");
    EXPECT_FALSE(plat::SystemLibraryExists("setup-test-fake.dll"));
    fs::remove(fake);
}

}  // namespace
#endif
