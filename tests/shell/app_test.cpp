// The entry point: the source folder from the command line, and whole-program runs of `setup` for the single
// instance and the crash record.
#include "shell/app.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "shell/media/testmedia.h"
#include "support/programs.h"
#include "support/testsupport.h"

using testsupport::ProgramRun;
using testsupport::RunProgram;

namespace {

std::string WithBackslash(std::string folder) {
    if (folder.empty() || folder.back() != '\\') folder += '\\';
    return folder;
}

TEST(ParseCommandLine, TakesProgramPathAndSourceFolderFromTheFirstToken) {
    const std::string cwd = WithBackslash(plat::CurrentDirectory());
    struct Case {
        std::string line;
        std::string program;
        std::string folder;
    };
    const Case cases[] = {
        {"\"C:\\Program Files\\My Game\\setup.exe\" extra", "C:\\Program Files\\My Game\\setup.exe",
         "C:\\Program Files\\My Game\\"},
        {"setup.exe", cwd + "setup.exe", cwd},
        {"setup.exe more words", cwd + "setup.exe", cwd},
        {"\"C:\\Games\\X\\setup.exe more", "C:\\Games\\X\\setup.exe more", "C:\\Games\\X\\"},
        {"D:\\SETUP.EXE", "D:\\SETUP.EXE", "D:\\"},
        {"\\\\server\\share\\setup.exe /x", "\\\\server\\share\\setup.exe", "\\\\server\\share\\"},
        {"", cwd, cwd},
        {"\"\"", cwd, cwd},
    };
    for (const Case& c : cases) {
        APP_ParseCommandLine(c.line.c_str());
        EXPECT_EQ(g_App.programPath, c.program) << c.line;
        EXPECT_EQ(g_App.sourceFolder, c.folder) << c.line;
        EXPECT_EQ(g_App.sourceFolderLength, static_cast<int32_t>(c.folder.size())) << c.line;
    }
}

TEST(ParseCommandLine, CutsOverlongPathsAndKeepsTheTrailingBackslash) {
    const std::string longName = "C:\\" + std::string(300, 'a') + "\\setup.exe";
    APP_ParseCommandLine(longName.c_str());
    EXPECT_EQ(std::strlen(g_App.programPath), APP_PATH_SIZE - 1);
    EXPECT_EQ(std::string(g_App.programPath), longName.substr(0, APP_PATH_SIZE - 1));
    ASSERT_EQ(g_App.sourceFolderLength, static_cast<int32_t>(std::strlen(g_App.sourceFolder)));
    EXPECT_EQ(g_App.sourceFolder[g_App.sourceFolderLength - 1], '\\');
    EXPECT_LT(g_App.sourceFolderLength, static_cast<int32_t>(APP_PATH_SIZE));
}

TEST(ParseCommandLine, DriveRelativeNameIsTakenInThatDrive) {
    APP_ParseCommandLine("Q:setup.exe");
    EXPECT_STREQ(g_App.sourceFolder, "Q:\\");
    EXPECT_STREQ(g_App.programPath, "Q:\\setup.exe");
}

TEST(LastMessage, IsCutToItsBufferAndStaysTerminated) {
    const std::string longText(500, 'm');
    APP_SetLastMessage(longText.c_str());
    EXPECT_EQ(std::string(g_App.lastMessage), longText.substr(0, APP_MESSAGE_SIZE - 1));
    APP_SetLastMessage("Start");
    EXPECT_STREQ(g_App.lastMessage, "Start");
    APP_SetLastMessage(nullptr);
    EXPECT_STREQ(g_App.lastMessage, "");
}

// ------------------------------------------------------------------------------------------------------------
// Whole-program runs

std::string BuildDir() {
    const char* dir = std::getenv("SETUP_BUILD_DIR");
    return dir ? dir : "";
}

class WholeProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        if (BuildDir().empty()) GTEST_SKIP() << "SETUP_BUILD_DIR is not set";
        crasherPath = BuildDir() + "/tests/shell/setup_crasher";
        ASSERT_EQ(access(testmedia::SetupProgram().c_str(), X_OK), 0) << testmedia::SetupProgram();
        ASSERT_EQ(access(crasherPath.c_str(), X_OK), 0) << crasherPath;
        // The setup starts from a distribution of its own.
        std::string problem;
        setupPath = testmedia::Write(testmedia::Demo({"ENG"}), testsupport::MakeTempDir() + "/media", &problem);
        ASSERT_FALSE(setupPath.empty()) << problem;
    }
    std::string setupPath, crasherPath;
};

TEST_F(WholeProgram, SecondInstanceIsRefusedWhileTheLockIsHeld) {
    // This process holds the lock the way a running setup does, in the prefix the child inherits.
    const std::string prefix = "WINEPREFIX=" + plat::PrefixPath();
    const plat::Handle lock = plat::InstanceLockCreate("SL_INSTALLER");
    ASSERT_NE(lock, plat::kNoHandle);
    const ProgramRun refused = RunProgram({setupPath}, {prefix});
    EXPECT_EQ(refused.exitCode, 255) << refused.err;
    EXPECT_NE(refused.err.find("[Error] Program already running"), std::string::npos) << refused.err;
    plat::InstanceLockClose(lock);

    // Once the lock is free the setup starts, shows its desktop until it is asked to end, and ends normally.
    const ProgramRun started = RunProgram({setupPath}, {prefix}, 1500);
    EXPECT_TRUE(started.stillRunning) << started.err;
    EXPECT_EQ(started.exitCode, 0) << started.err;
    EXPECT_EQ(started.err.find("already running"), std::string::npos) << started.err;
}

// Two setups starting at the same moment on one prefix: one runs, the other is refused. strace holds each one's
// second lock call for a moment, which is where a check made apart from the taking lets both through.
namespace {

// The programs a process started, as the kernel lists them.
std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::ifstream list("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    std::vector<pid_t> children;
    for (pid_t pid = 0; list >> pid;) children.push_back(pid);
    return children;
}

}  // namespace

TEST_F(WholeProgram, OfTwoSetupsStartingAtOnceOneIsRefused) {
    if (!testsupport::OnPath("strace")) GTEST_SKIP() << "strace is not installed";
    if (RunProgram({"strace", "-qq", "-o", "/dev/null", "true"}, {}).exitCode != 0)
        GTEST_SKIP() << "strace cannot trace here";
    const std::string prefix = "WINEPREFIX=" + testsupport::MakeTempDir() + "/prefix";
    ASSERT_EQ(RunProgram({setupPath}, {prefix}, 1500).exitCode, 0);  // the prefix is made before the race
    const std::vector<std::string> held = {
        "strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=flock", "-e", "inject=flock:delay_enter=1500000:when=2",
        setupPath};
    // LeakSanitizer cannot look at a program that is traced, and would fail the refused one's exit.
    const std::vector<std::string> environment = {
        prefix, "ASAN_OPTIONS=detect_leaks=0:handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0"};
    testsupport::Child first = testsupport::Spawn(held, environment);
    testsupport::Child second = testsupport::Spawn(held, environment);
    // strace leaves the program it traces running when it is ended itself: the setups are ended here too.
    usleep(500000);
    std::vector<pid_t> setups = ChildrenOf(first.pid);
    for (pid_t pid : ChildrenOf(second.pid)) setups.push_back(pid);
    const ProgramRun runs[2] = {testsupport::Finish(first, 3000), testsupport::Finish(second, 3000)};
    for (pid_t pid : setups) kill(pid, SIGKILL);
    int refused = 0, ran = 0;
    for (const ProgramRun& run : runs) {
        if (run.stillRunning) ++ran;  // its end, through strace, is strace's
        if (!run.stillRunning && run.exitCode == 255 &&
            run.err.find("[Error] Program already running") != std::string::npos)
            ++refused;
    }
    EXPECT_EQ(ran, 1) << runs[0].err << "\n---\n" << runs[1].err;
    EXPECT_EQ(refused, 1) << runs[0].err << "\n---\n" << runs[1].err;
}

// A lock that cannot be made (its name taken by a folder) refuses the start as well, and says so.
TEST_F(WholeProgram, ALockThatCannotBeMadeRefusesTheStart) {
    const std::string prefixFolder = testsupport::MakeTempDir() + "/prefix";
    const std::string prefix = "WINEPREFIX=" + prefixFolder;
    ASSERT_EQ(RunProgram({setupPath}, {prefix}, 1500).exitCode, 0);
    ASSERT_EQ(unlink((prefixFolder + "/SL_INSTALLER.lock").c_str()), 0);
    ASSERT_EQ(mkdir((prefixFolder + "/SL_INSTALLER.lock").c_str(), 0755), 0);
    const ProgramRun refused = RunProgram({setupPath}, {prefix}, 1500);
    EXPECT_FALSE(refused.stillRunning);
    EXPECT_EQ(refused.exitCode, 255) << refused.err;
    EXPECT_NE(refused.err.find("[Error] Cannot create the setup's instance lock"), std::string::npos) << refused.err;
}

TEST_F(WholeProgram, CrashLeavesRecordAndDoesNotBlockTheNextStart) {
    struct Case {
        const char* fault;
        const char* breadcrumb;
        const char* code;
    };
    const Case cases[] = {{"segv", "Start", "0xC0000005"}, {"ill", "BF_Exit()", "0xC000001D"}};
    for (const Case& c : cases) {
        const std::string prefix = "WINEPREFIX=" + testsupport::MakeTempDir() + "/prefix";
        const ProgramRun crashed = RunProgram({crasherPath, "fault", c.fault, c.breadcrumb}, {prefix});
        EXPECT_GE(crashed.exitCode, 128) << c.fault << ": " << crashed.err;

        const ProgramRun record = RunProgram({crasherPath, "record"}, {prefix});
        ASSERT_EQ(record.exitCode, 0) << record.out << record.err;
        EXPECT_NE(record.out.find(std::string("Message=") + c.breadcrumb + "\n"), std::string::npos) << record.out;
        EXPECT_NE(record.out.find(std::string("Exception code=") + c.code + "\n"), std::string::npos) << record.out;
        // "YYYY-MM-DD   hh:mm:ss"
        const size_t at = record.out.find("Exception time=");
        ASSERT_NE(at, std::string::npos) << record.out;
        const std::string stamp = record.out.substr(at + 15, record.out.find('\n', at) - at - 15);
        ASSERT_EQ(stamp.size(), 21u) << stamp;
        for (size_t i = 0; i < stamp.size(); ++i) {
            const char expected = i == 4 || i == 7       ? '-'
                                  : (i >= 10 && i <= 12) ? ' '
                                  : (i == 15 || i == 18) ? ':'
                                                         : '#';
            if (expected == '#')
                EXPECT_TRUE(stamp[i] >= '0' && stamp[i] <= '9') << stamp;
            else
                EXPECT_EQ(stamp[i], expected) << stamp;
        }

        const ProgramRun next = RunProgram({setupPath}, {prefix}, 1500);
        EXPECT_TRUE(next.stillRunning) << next.err;
        EXPECT_EQ(next.exitCode, 0) << next.err;
        EXPECT_EQ(next.err.find("already running"), std::string::npos) << next.err;
    }
}

}  // namespace
