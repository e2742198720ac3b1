// A real window under a virtual X server: the desktop's panels appear in their colours on the screen, and clicks
// sent by xdotool reach the object under the pointer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/programs.h"
#include "support/testsupport.h"

// Starts a helper program on a virtual display, waits for the line that says its window is up and
// locates that window with xdotool. It then compares pixels of a screenshot with the expected
// colours and clicks the same spots, reading back the line the helper prints for each. The helper
// and the short-lived tools go through the same spawning function; the helper's pipe passes to a
// line reader, while a tool's output is read to its end. Children inherit this process's
// environment, so the display variables must be set before the first one starts.
extern char** environ;

namespace {

using testsupport::Screenshot;

// Starts a program; with `out`, its standard output comes through that pipe.
pid_t Start(const std::vector<std::string>& argv, int* out) {
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    if (out) {
        if (pipe(pipeFds) != 0) return -1;
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    }
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    // posix_spawnp returns an error number instead of setting errno, and the pid is not to be
    // relied on after a failure, so it is put back to -1.
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (out) {
        // The parent must drop its write end, or a reader of the pipe would never see the end of
        // the output.
        close(pipeFds[1]);
        *out = pipeFds[0];
    }
    return pid;
}

// Runs a program to its end and answers its standard output ("" when it failed).
std::string RunProgram(const std::vector<std::string>& argv) {
    int out = -1;
    const pid_t pid = Start(argv, &out);
    if (pid < 0) return "";
    std::string text;
    char buffer[4096];
    ssize_t got;
    while ((got = read(out, buffer, sizeof(buffer))) > 0) text.append(buffer, size_t(got));
    // The output is drained before the wait: a child blocked on a full pipe would never exit.
    close(out);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? text : "";
}

void Stop(pid_t pid) {
    // kill() takes 0 as the caller's own process group and -1 as every process it may signal, so a
    // failed start must not get that far.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    // Allows about a second (50 polls of 20 ms) for a normal end before SIGKILL; either way the
    // child is reaped.
    for (int i = 0; i < 50; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

// Reads lines of a program's output.
class LineReader {
  public:
    // Takes over the descriptor, which the destructor closes.
    explicit LineReader(int fd) : m_Fd(fd) {}
    ~LineReader() {
        if (m_Fd >= 0) close(m_Fd);
    }
    // The next line, or "" when none arrives in time.
    std::string Next(int timeoutMs) {
        // One deadline covers the whole call, however many partial reads it takes to complete a
        // line.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // A single read can bring several lines; those left in the buffer serve later calls
            // without touching the pipe.
            const size_t end = m_Buffer.find('\n');
            if (end != std::string::npos) {
                std::string line = m_Buffer.substr(0, end);
                m_Buffer.erase(0, end + 1);
                return line;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return "";
            pollfd fd{m_Fd, POLLIN, 0};
            // A timeout or an interrupted poll goes round again, where the remaining time decides
            // whether to give up.
            if (poll(&fd, 1, int(left.count())) <= 0) continue;
            char buffer[512];
            const ssize_t got = read(m_Fd, buffer, sizeof(buffer));
            if (got <= 0) return "";
            m_Buffer.append(buffer, size_t(got));
        }
    }

  private:
    int m_Fd;
    std::string m_Buffer;
};

// Finds a program in the folder of the running test, whatever the working directory. If the link
// cannot be read, the bare name is left to the PATH search of posix_spawnp.
std::string HelperProgram(const char* name) {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (length <= 0) return name;
    // readlink does not terminate what it writes, so the length has to be passed on.
    std::string path(self, size_t(length));
    return path.substr(0, path.rfind('/') + 1) + name;
}

}  // namespace

TEST(GuiWindow, PanelsShowTheirColoursAndClicksReachTheObjectUnderThePointer) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!testsupport::OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
    testsupport::VirtualDisplay display;
    ASSERT_TRUE(display.Ready()) << "Xvfb did not start";
    setenv("DISPLAY", display.Name().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);

    int out = -1;
    const pid_t program = Start({HelperProgram("e2e_gui_panels")}, &out);
    ASSERT_GT(program, 0);
    LineReader lines(out);
    ASSERT_EQ(lines.Next(10000), "ready");

    const std::string window = RunProgram({"xdotool", "search", "--sync", "--name", "^GUI panels$"});
    ASSERT_FALSE(window.empty());
    // The search prints one window id per line; the first is taken.
    const std::string windowId = window.substr(0, window.find('\n'));
    std::map<std::string, int> geometry;
    std::stringstream shell(RunProgram({"xdotool", "getwindowgeometry", "--shell", windowId}));
    for (std::string line; std::getline(shell, line);)
        if (line.find('=') != std::string::npos)
            geometry[line.substr(0, line.find('='))] = atoi(line.substr(line.find('=') + 1).c_str());
    // The screenshot and the pointer use screen coordinates, so this origin is added to each spot.
    // A field that is absent from the output reads as 0.
    const int left = geometry["X"], top = geometry["Y"];
    EXPECT_EQ(geometry["WIDTH"], 640);
    EXPECT_EQ(geometry["HEIGHT"], 284);
    // Centred on the screen.
    int screenWidth = 0, screenHeight = 0;
    std::stringstream(RunProgram({"xdotool", "getdisplaygeometry"})) >> screenWidth >> screenHeight;
    EXPECT_EQ(left, (screenWidth - 640) / 2);
    EXPECT_EQ(top, (screenHeight - 284) / 2);

    // Positions are relative to the window, while the expected line counts from the corner of the
    // object hit. The yellow panel lies at 20,20 in the green one at 300,60, so its corner is
    // 320,80 and a click at 335,95 is reported as 15,15.
    struct Spot {
        const char* what;
        int x, y;
        uint32_t colour;
        const char* clicked;
    } spots[] = {
        {"background", 10, 10, 0xFF2040C0u, "clicked 100 at 10,10"},
        {"red panel", 100, 70, 0xFFE02020u, "clicked 101 at 60,30"},
        {"green panel", 480, 160, 0xFF20C040u, "clicked 102 at 180,100"},
        {"yellow panel inside the green one", 335, 95, 0xFFF0E020u, "clicked 103 at 15,15"},
    };
    const std::string shot = testsupport::MakeTempDir() + "/screen.ppm";
    Screenshot screen;
    bool allMatch = false;
    // The screen may lag behind the helper's "ready", so up to 20 shots are taken; the checks
    // after the loop name each spot that still differs.
    for (int attempt = 0; attempt < 20 && !allMatch; ++attempt) {
        if (attempt) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        RunProgram({"import", "-window", "root", "-depth", "8", "ppm:" + shot});
        if (!screen.Load(shot)) continue;
        allMatch = true;
        for (const Spot& spot : spots) allMatch = allMatch && screen.At(left + spot.x, top + spot.y) == spot.colour;
    }
    for (const Spot& spot : spots) EXPECT_EQ(screen.At(left + spot.x, top + spot.y), spot.colour) << spot.what;

    for (const Spot& spot : spots) {
        RunProgram({"xdotool", "mousemove", std::to_string(left + spot.x), std::to_string(top + spot.y), "click", "1"});
        // Each answer is read before the next click goes out, which keeps lines and spots in step.
        EXPECT_EQ(lines.Next(5000), spot.clicked) << spot.what;
    }
    Stop(program);
}
