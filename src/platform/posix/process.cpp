// Starting programs on a POSIX host. Windows executables (they begin with "MZ") go through Wine inside our prefix;
// everything else (scripts, native programs) is executed directly. Children inherit no descriptors beyond the
// standard three, like a process started without inherited handles.
#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/internal.h"

// Starts programs, makes downloaded or unpacked ones executable, opens targets with the desktop's
// opener and looks up system libraries. RunProgram resolves and checks its paths first, picks Wine
// or direct execution from the file's first bytes, and passes arguments and environment to Spawn.
// The child is then waited for, polled while a callback runs, or left to a background thread, so
// that its exit is collected in each case. The reason for a failed RunProgram is kept per thread
// and read through LastRunFailure.
extern char** environ;

namespace plat {
namespace {

// Full path of an executable found on PATH, or empty.
std::string FindOnPath(const char* name) {
    const char* path = getenv("PATH");
    const char* list = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (const char* start = list;;) {
        const char* end = strchr(start, ':');
        const size_t length = end ? static_cast<size_t>(end - start) : strlen(start);
        // An empty entry in PATH means the current folder: "/a::/b" tries "/a/name", "./name" and
        // "/b/name".
        std::string candidate(length ? start : ".", length ? length : 1);
        candidate.push_back('/');
        candidate.append(name);
        struct stat info;
        // access alone would accept a folder, since folders carry execute bits too.
        if (stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (!end) return {};
        start = end + 1;
    }
}

// The first bytes of a file (fewer when it is shorter); empty when it cannot be read.
std::string Magic(const std::string& hostPath, size_t count) {
    const int fd = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string magic(count, '\0');
    ssize_t got;
    do {
        got = read(fd, magic.data(), count);
    } while (got < 0 && errno == EINTR);
    close(fd);
    // Cutting to what was read keeps padding zeros out of the comparison; a one-byte file gives
    // one byte, which cannot equal "MZ".
    magic.resize(got > 0 ? size_t(got) : 0);
    return magic;
}

bool StartsWithMz(const std::string& hostPath) {
    return Magic(hostPath, 2) == "MZ";
}

// The environment of the child: ours, with the given variables replaced.
std::vector<std::string> ChildEnvironment(const std::vector<std::pair<std::string, std::string>>& overrides) {
    std::vector<std::string> result;
    for (char** entry = environ; entry && *entry; ++entry) {
        bool replaced = false;
        for (const auto& override : overrides) {
            const std::string& name = override.first;
            // The '=' check keeps longer names apart: an override of WINEPREFIX leaves
            // WINEPREFIXES=1 alone. The index stays inside the entry because it is used only after
            // the whole name has matched.
            if (strncmp(*entry, name.c_str(), name.size()) == 0 && (*entry)[name.size()] == '=') replaced = true;
        }
        // The old entry is dropped, not just followed by the new one, because with duplicates it
        // is up to the child which one it sees.
        if (!replaced) result.emplace_back(*entry);
    }
    for (const auto& override : overrides) {
        std::string text = override.first;
        text.push_back('=');
        text.append(override.second);
        result.push_back(std::move(text));
    }
    return result;
}

// The pointers lead into `texts`, so the strings must outlive them and stay unchanged. The closing
// null is the end mark posix_spawn expects of both lists.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Starts argv[0] in `folder`. The child's pid, or -1 when it could not be started.
pid_t Spawn(std::vector<std::string> arguments, std::vector<std::string> environment, const std::string& folder) {
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) return -1;
    bool ok = true;
    // An empty folder leaves the child in our current directory, as ShellOpen wants.
    if (!folder.empty()) ok = posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) == 0;
    if (ok) ok = posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0;
    pid_t pid = -1;
    if (ok) {
        std::vector<char*> argv = Pointers(arguments);
        std::vector<char*> envp = Pointers(environment);
        // posix_spawn does not search PATH, so argv[0] has to be a path already. It returns its
        // error instead of setting errno, and `pid` is unspecified after a failure, hence the
        // reset to -1.
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

// A signal may interrupt waitpid while the child still runs, so that case is tried again; another
// error ends the wait, as no child is left to wait for.
void WaitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// The step of the wait that keeps the caller's window served.
constexpr long kWaitStepNs = 10 * 1000 * 1000;

// One per thread, so runs on different threads do not overwrite each other's reason. Only
// RunProgram sets it; ShellOpen and MarkExecutable leave it alone.
thread_local RunFailure t_lastFailure = RunFailure::None;

bool Failed(RunFailure why) {
    t_lastFailure = why;
    return false;
}

// A child nobody waits for is reaped in the background so it does not linger as a zombie.
void ReapLater(pid_t pid) {
    std::thread([pid] {
        const posix::CrashStack crashStack;
        WaitFor(pid);
    }).detach();
}

}  // namespace

// True means that the program was started, even after a wait: its exit status is not passed on.
// `whileWaiting` is used only together with `wait`.
bool RunProgram(const char* programPath, const char* workingFolder, bool wait,
                const std::function<void()>& whileWaiting) {
    std::string program;
    struct stat info;
    if (!programPath || !*programPath || !ResolvePath(programPath, &program)) return Failed(RunFailure::NotFound);
    if (stat(program.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return Failed(RunFailure::NotFound);

    std::string folder;
    if (workingFolder && *workingFolder) {
        if (!ResolvePath(workingFolder, &folder)) return Failed(RunFailure::NotFound);
    } else {
        const size_t slash = program.rfind('/');
        // Without a working folder the program runs in its own: "/a/b.exe" gives "/a", and
        // "/b.exe" gives "/" where a plain cut would give an empty string.
        folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : program.substr(0, slash));
    }
    struct stat folderInfo;
    // Checked before the spawn, which would report a missing folder merely as CannotStart.
    if (stat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode)) return Failed(RunFailure::NotFound);

    std::vector<std::string> arguments;
    std::vector<std::pair<std::string, std::string>> overrides;
    if (StartsWithMz(program)) {
        const std::string wine = FindOnPath("wine");
        if (wine.empty()) return Failed(RunFailure::NeedsWine);
        arguments = {wine, program};
        overrides.emplace_back("WINEPREFIX", PrefixPath());
    } else {
        // The mask drops the file type bits, which chmod does not take. A script with mode 0644
        // becomes 0744.
        if (!(info.st_mode & S_IXUSR) && chmod(program.c_str(), (info.st_mode & 07777) | S_IXUSR) != 0)
            return Failed(RunFailure::CannotStart);
        arguments = {program};
    }
    const pid_t pid = Spawn(std::move(arguments), ChildEnvironment(overrides), folder);
    if (pid < 0) return Failed(RunFailure::CannotStart);
    t_lastFailure = RunFailure::None;
    if (wait && whileWaiting) {
        for (;;) {
            int status = 0;
            const pid_t ended = waitpid(pid, &status, WNOHANG);
            // Zero means the child still runs. An error other than EINTR means there is nothing
            // left to wait for, so the loop must end there too.
            if (ended == pid || (ended < 0 && errno != EINTR)) break;
            whileWaiting();
            timespec pause{0, kWaitStepNs};
            // nanosleep writes the remaining time back into `pause`, so an interrupted step goes
            // on for its rest and does not start over.
            while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
            }
        }
    } else if (wait)
        WaitFor(pid);
    else
        ReapLater(pid);
    return true;
}

bool MarkExecutable(const char* programPath) {
    std::string program;
    struct stat info;
    if (!programPath || !*programPath || !ResolvePath(programPath, &program)) return false;
    if (stat(program.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const std::string magic = Magic(program, 4);
    // The literal is split because a hex escape takes in as many hex digits as follow, and the E
    // of ELF is one.
    if (magic !=
            "\x7f"
            "ELF" &&
        magic.rfind("#!", 0) != 0)
        return false;
    // Execute where reading is allowed: r-- becomes r-x for the owner, the group and the others alike.
    const mode_t mode = info.st_mode & 07777;
    // Mode 0644 yields 0111 and ends as 0755, while 0600 yields 0100 and ends as 0700.
    const mode_t execute =
        ((mode & S_IRUSR) ? S_IXUSR : 0) | ((mode & S_IRGRP) ? S_IXGRP : 0) | ((mode & S_IROTH) ? S_IXOTH : 0);
    // chmod is skipped when the bits are already there, so a program owned by someone else still
    // counts as a success.
    return (mode & execute) == execute || chmod(program.c_str(), mode | execute) == 0;
}

RunFailure LastRunFailure() {
    return t_lastFailure;
}

// True means that the opener was started, not that it managed to open the target.
bool ShellOpen(const char* target) {
    if (!target || !*target) return false;
    const std::string opener = FindOnPath("xdg-open");
    if (opener.empty()) return false;
    const pid_t pid = Spawn({opener, TextToHost(target)}, ChildEnvironment({}), std::string());
    if (pid < 0) return false;
    ReapLater(pid);
    return true;
}

bool SystemLibraryExists(const char* name) {
    // Separators and colons are refused so that the name cannot lead out of the system folder.
    if (!name || !*name || strchr(name, '\\') || strchr(name, '/') || strchr(name, ':')) return false;
    const std::string path = SpecialFolder(Folder::System) + "\\" + name;
    const uint32_t attributes = GetAttributes(path.c_str());
    return attributes != kInvalidAttributes && !(attributes & kAttrDirectory);
}

}  // namespace plat
