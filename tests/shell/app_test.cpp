// The entry point: the source folder from the command line, and whole-program runs of `setup` for the single
// instance and the crash record.
#include "shell/app.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/testsupport.h"

extern char** environ;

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

struct ProgramRun {
    int exitCode = -1;
    bool stillRunning = false;  // it was still up when asked to terminate
    std::string out;
    std::string err;
};

std::string BuildDir() {
    const char* dir = std::getenv("SETUP_BUILD_DIR");
    return dir ? dir : "";
}

// Runs a program with extra environment entries ("NAME=value", replacing inherited ones) and collects its output.
// With `terminateAfterMs`, a program still running then is asked to end with SIGTERM (as a user closing it would).
ProgramRun RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment,
                      int terminateAfterMs = 0) {
    const std::string folder = testsupport::MakeTempDir();
    const std::string outPath = folder + "/stdout", errPath = folder + "/stderr";
    std::vector<std::string> environment = extraEnvironment;
    environment.push_back("ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0");
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string& extra : environment) replaced |= extra.compare(0, name.size(), name) == 0;
        if (!replaced) environment.push_back(text);
    }
    std::vector<char*> envp, argv;
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argsCopy = args;
    for (auto& a : argsCopy) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ProgramRun run;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        run.err = "cannot start " + args[0] + ": " + std::strerror(spawned);
        return run;
    }
    int status = 0;
    if (terminateAfterMs > 0) {
        for (int waited = 0; waited < terminateAfterMs; waited += 10) {
            if (waitpid(pid, &status, WNOHANG) == pid) break;
            usleep(10000);
        }
        if (waitpid(pid, &status, WNOHANG) == 0) {
            run.stillRunning = true;
            kill(pid, SIGTERM);
        }
    }
    waitpid(pid, &status, 0);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = testsupport::ReadFile(outPath);
    run.err = testsupport::ReadFile(errPath);
    return run;
}

class WholeProgram : public ::testing::Test {
  protected:
    void SetUp() override {
        if (BuildDir().empty()) GTEST_SKIP() << "SETUP_BUILD_DIR is not set";
        setupPath = BuildDir() + "/src/shell/setup";
        crasherPath = BuildDir() + "/tests/shell/setup_crasher";
        ASSERT_EQ(access(setupPath.c_str(), X_OK), 0) << setupPath;
        ASSERT_EQ(access(crasherPath.c_str(), X_OK), 0) << crasherPath;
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
