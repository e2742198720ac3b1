// The prefix: the one host folder holding the Windows-side machine (drive C, the drive links, the registry hive),
// laid out like a Wine prefix so that Wine and the setup see the same machine.
#include <errno.h>
#include <pwd.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/posix/internal.h"

namespace plat::posix {
namespace {

// Works out where the prefix lies, builds its folder tree and drive links, and hands its path to
// the rest of the program. PrefixPath is the way in: its first call builds the tree through
// CreatePrefix, and the restart requests run once after that. PrefixFile goes through it too, so
// asking for a file name can set off this start-up work. CreatePrefix also fills this buffer,
// which CrashJournalPath hands out and which is an empty string until then.
char gJournalPath[4096];

// A name with a slash is passed over because the result becomes a single folder name below
// drive_c/users.
std::string UserName() {
    const char* user = getenv("USER");
    if (user && *user && !strchr(user, '/')) return user;
    if (const passwd* entry = getpwuid(getuid())) {
        if (entry->pw_name && *entry->pw_name && !strchr(entry->pw_name, '/')) return entry->pw_name;
    }
    return "user";
}

std::string PrefixLocation() {
    const char* wine = getenv("WINEPREFIX");
    if (wine && *wine == '/') return wine;
    if (wine && *wine) {
        // Relative to where the program started, and kept so when it changes its current directory.
        char cwd[4096];
        return std::string(getcwd(cwd, sizeof cwd) ? cwd : "/") + "/" + wine;
    }
    std::string data;
    const char* xdg = getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') {
        data = xdg;
    } else {
        const char* home = getenv("HOME");
        if (!home || !*home) {
            const passwd* entry = getpwuid(getuid());
            home = entry && entry->pw_dir ? entry->pw_dir : "/tmp";
        }
        data = std::string(home) + "/.local/share";
    }
    return data + "/selvaran-setup/prefix";
}

// lstat looks at the link itself, so an existing drive link is kept even when its target is gone.
void MakeLink(const std::string& link, const char* target) {
    struct stat info;
    if (lstat(link.c_str(), &info) == 0) return;
    if (symlink(target, link.c_str()) != 0 && errno != EEXIST)
        fprintf(stderr, "setup: cannot create the drive link %s: %s\n", link.c_str(), strerror(errno));
}

std::string CreatePrefix() {
    std::string prefix = PrefixLocation();
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    const std::string user = "drive_c/users/" + UserName();
    const char* folders[] = {"drive_c/Program Files", "drive_c/windows/system32", "dosdevices"};
    for (const char* folder : folders) MakeHostFolders(prefix + "/" + folder);
    const std::string userFolders[] = {"/Desktop", "/Temp", "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"};
    for (const std::string& folder : userFolders) MakeHostFolders(prefix + "/" + user + folder);
    // Relative to dosdevices, so the link still holds when the whole prefix is moved.
    MakeLink(prefix + "/dosdevices/c:", "../drive_c");
    MakeLink(prefix + "/dosdevices/z:", "/");
    const std::string journal = prefix + "/system.reg.journal";
    // A path that does not fit with its terminator leaves the buffer empty, which FoldJournal
    // takes as no journal.
    if (journal.size() < sizeof(gJournalPath)) memcpy(gJournalPath, journal.c_str(), journal.size() + 1);
    return prefix;
}

// 0 not yet run, 1 running (re-entrant calls from the start-up work itself pass through), 2 done.
std::atomic<int> gStartupState{0};

}  // namespace

// For "/a/b" this tries "/a" and then "/a/b"; the empty piece before the first slash is skipped.
// EEXIST also comes back for a plain file of that name, so the final stat decides.
bool MakeHostFolders(const std::string& hostPath) {
    if (hostPath.empty()) return false;
    std::string partial;
    size_t start = 0;
    while (start <= hostPath.size()) {
        size_t slash = hostPath.find('/', start);
        if (slash == std::string::npos) slash = hostPath.size();
        partial = hostPath.substr(0, slash);
        if (!partial.empty() && mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST) return false;
        start = slash + 1;
    }
    struct stat info;
    return stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string PrefixFile(const char* name) {
    return PrefixPath() + "/" + name;
}

const char* CrashJournalPath() {
    return gJournalPath;
}

std::string UserFolder() {
    return "C:\\users\\" + TextFromHost(UserName());
}

}  // namespace plat::posix

namespace plat {

const std::string& PrefixPath() {
    static const std::string prefix = posix::CreatePrefix();
    int expected = 0;
    // The state becomes 1 before the requests run, because they use the registry and so come back
    // here. They must also stay outside CreatePrefix: re-entering the initialisation of a static
    // is undefined.
    if (posix::gStartupState.load(std::memory_order_acquire) == 0 &&
        posix::gStartupState.compare_exchange_strong(expected, 1)) {
        posix::RunRestartRequests();
        posix::gStartupState.store(2, std::memory_order_release);
    }
    return prefix;
}

}  // namespace plat
