/*
 * Starts programs in the background, collects their output and exit status, and runs a private X
 * server on the same footing. Spawn sends a child's output to files in a new temporary folder;
 * Finish waits for the child, ends it if asked, and reads those files back. The pid in Child
 * carries the state between them: it is positive while there is a process to wait for and -1 when
 * the start failed or Finish has collected it. VirtualDisplay keeps the pid of its Xvfb and hands
 * it to Finish on destruction. Screenshot stands apart and only decodes a picture file.
 */
#include "support/programs.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/testsupport.h"

extern char** environ;

namespace testsupport {
namespace {

// The caller's entries and the sanitizer options go in first, and an inherited entry is added only
// if its name is not there yet, so the inherited value never wins.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
    std::vector<std::string> environment = extra;
    // Faults must reach the program's own crash filter also in sanitizer builds.
    environment.push_back("ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0");
    environment.push_back("LSAN_OPTIONS=suppressions=" SETUP_TEST_SOURCE_DIR "/tests/support/lsan.supp");
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        // The name keeps its equals sign, so HOME= cannot match HOMEPAGE=. An entry without one
        // gives an empty name, which matches anything, and is dropped.
        const std::string name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string& added : environment) replaced |= added.compare(0, name.size(), name) == 0;
        if (!replaced) environment.push_back(text);
    }
    return environment;
}

// The pointers lead into the given strings, which must stay alive and unchanged until the spawn
// call is over. The closing null marks the end of the list for posix_spawnp.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (std::string& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Waits up to `ms` for the process to end; true (with its status) when it did.
bool WaitFor(pid_t pid, int ms, int* status) {
    // The check comes before the limit, so even ms = 1 polls twice, at 0 and after 10 ms. A true
    // result has reaped the process, and its pid must not be used again.
    for (int waited = 0;; waited += 10) {
        if (waitpid(pid, status, WNOHANG) == pid) return true;
        if (waited >= ms) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace

bool OnPath(const char* program) {
    const char* path = getenv("PATH");
    std::stringstream folders(path ? path : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

// Needs at least one argument, the program name. Each call has its own folder, so children running
// side by side do not overwrite each other's output.
Child Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment) {
    Child child;
    const std::string folder = MakeTempDir();
    child.outPath = folder + "/stdout";
    child.errPath = folder + "/stderr";
    std::vector<std::string> environment = Environment(extraEnvironment);
    std::vector<std::string> argsCopy = args;
    std::vector<char*> envp = Pointers(environment), argv = Pointers(argsCopy);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, child.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, child.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int spawned = posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error number rather than setting errno, hence strerror on the
    // result.
    if (spawned != 0) {
        child.pid = -1;
        child.startError = "cannot start " + args[0] + ": " + std::strerror(spawned);
    }
    return child;
}

bool IsRunning(const Child& child) {
    if (child.pid <= 0) return false;
    siginfo_t info{};
    // WNOWAIT leaves an ended child waitable, so Finish can still fetch its exit status. With
    // WNOHANG, a zero si_pid means that nothing has ended yet.
    return waitid(P_PID, static_cast<id_t>(child.pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

ProgramRun Finish(Child& child, int terminateAfterMs) {
    ProgramRun run;
    if (child.pid <= 0) {
        run.err = child.startError;
        return run;
    }
    int status = 0;
    // With a limit of 0 there is no polling and no signal; the blocking waitpid below waits as
    // long as the program runs.
    bool ended = terminateAfterMs > 0 ? WaitFor(child.pid, terminateAfterMs, &status) : false;
    if (terminateAfterMs > 0 && !ended) {
        run.stillRunning = true;
        kill(child.pid, SIGTERM);
        if (!WaitFor(child.pid, 10000, &status)) kill(child.pid, SIGKILL);
    }
    if (!ended) waitpid(child.pid, &status, 0);
    child.pid = -1;
    // A program ended by SIGTERM (15) gives 143 and one ended by SIGKILL (9) gives 137, as a shell
    // reports them.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = ReadFile(child.outPath);
    run.err = ReadFile(child.errPath);
    return run;
}

ProgramRun RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment,
                      int terminateAfterMs) {
    Child child = Spawn(args, extraEnvironment);
    return Finish(child, terminateAfterMs);
}

std::string Capture(const std::vector<std::string>& args) {
    Child child = Spawn(args, {});
    const ProgramRun run = Finish(child);
    // A tool that succeeds without printing gives the same empty string as one that failed or
    // could not start.
    return run.exitCode == 0 ? run.out : "";
}

// Tries display numbers 91 to 159 until a server of its own is up. If none comes up, pid_ stays -1
// while name_ may hold the last number tried, so Ready has to be asked before Name is used.
VirtualDisplay::VirtualDisplay() {
    for (int number = 91; number < 160 && pid_ < 0; ++number) {
        const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
        if (access(lock.c_str(), F_OK) == 0 || access(socket.c_str(), F_OK) == 0) continue;
        name_ = std::string(1, ':').append(std::to_string(number));
        Child server = Spawn({"Xvfb", name_, "-screen", "0", "2048x1152x24", "-nolisten", "tcp"}, {});
        // Up to 250 rounds of 20 ms give the server about five seconds to create its socket.
        for (int i = 0; i < 250 && server.pid > 0; ++i) {
            if (access(socket.c_str(), F_OK) == 0) {
                // The server that owns the number writes its pid into the lock file; another test's server may
                // have taken the number at the same moment, and then this one gives up and tries the next.
                std::ifstream owner(lock);
                long ownerPid = 0;
                if (owner >> ownerPid && ownerPid == long(server.pid)) {
                    pid_ = server.pid;
                    // Child has no destructor, so the server runs on after this return, and the
                    // pid kept in pid_ is what ends it later.
                    return;
                }
                // A lock file that is absent or still empty leaves ownerPid at 0 and means another
                // round; only a different pid gives up this number.
                if (owner.is_open() && ownerPid != 0) break;
            }
            int status = 0;
            if (waitpid(server.pid, &status, WNOHANG) == server.pid) {  // lost a race for the number
                server.pid = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The limit of 1 ms makes Finish send SIGTERM almost at once; 0 would wait for a server
        // that does not end by itself.
        if (server.pid > 0) Finish(server, 1);
    }
}

VirtualDisplay::~VirtualDisplay() {
    if (pid_ <= 0) return;
    Child server;
    server.pid = pid_;
    Finish(server, 1);
}

bool Screenshot::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    // Exactly one whitespace byte parts the header from the pixels. Skipping more could swallow
    // pixel bytes that happen to look like blanks.
    in.get();
    if (magic != "P6" || width <= 0 || height <= 0 || maxValue != 255) return false;
    rgb.resize(size_t(width) * size_t(height) * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    // False when the file holds fewer bytes than the header promises.
    return bool(in);
}

// Needs a Load that returned true, because width and height are set before the pixels are. Black
// inside the picture is 0xFF000000 and so differs from the 0 outside it.
uint32_t Screenshot::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    // Rows follow each other without padding, three bytes a pixel: at width 4, the pixel x = 1, y
    // = 2 starts at byte (2 * 4 + 1) * 3 = 27.
    const unsigned char* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
    return 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

}  // namespace testsupport
