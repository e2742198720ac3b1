// Deletion at the next restart, kept as the system keeps it: pairs of "\??\"-prefixed source and (empty) target
// in the multi-string PendingFileRenameOperations. The boot id at the time of the request is kept beside the hive
// (setup-restart.bootid); the first use of the prefix after the machine restarted carries the requests out.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/common.h"
#include "platform/posix/internal.h"

namespace plat::posix {
namespace {

std::string ReadSmallFile(const std::string& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[256];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) text.assign(buffer, static_cast<size_t>(got));
    close(fd);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

std::string BootIdFile() {
    return PrefixFile("setup-restart.bootid");
}

}  // namespace

std::string CurrentBootId() {
    // SETUP_BOOT_ID stands in for the kernel's boot id, so that tests can pretend the machine restarted.
    if (const char* forced = getenv("SETUP_BOOT_ID")) return forced;
    return ReadSmallFile("/proc/sys/kernel/random/boot_id");
}

void RunRestartRequests() {
    const std::string stored = ReadSmallFile(BootIdFile());
    if (stored.empty() || stored == CurrentBootId()) return;
    const Handle key = RegOpenKey(kSessionManagerKey, false);
    if (key != kNoHandle) {
        for (const auto& [source, target] : ReadPendingRenames(key)) {
            const std::string from = WithoutNtPrefix(source);
            if (target.empty()) {
                if (FileDelete(from.c_str()) == Result::Failed && !FolderRemove(from.c_str()))
                    fprintf(stderr, "setup: could not delete %s at restart\n", from.c_str());
            } else if (!FileMove(from.c_str(), WithoutNtPrefix(target).c_str())) {
                fprintf(stderr, "setup: could not move %s at restart\n", from.c_str());
            }
        }
        RegDeleteValue(key, kPendingRenamesValue);
        RegCloseKey(key);
    }
    unlink(BootIdFile().c_str());
}

}  // namespace plat::posix

namespace plat {

bool DeleteAtRestart(const char* winPath) {
    const std::string path = posix::FullWindowsPath(winPath);
    if (path.empty()) return false;
    const Handle key = RegOpenKey(kSessionManagerKey, true);
    if (key == kNoHandle) return false;
    std::string data;
    for (const auto& [source, target] : ReadPendingRenames(key)) {
        data += source + '\0' + target + '\0';
    }
    data += "\\??\\" + path + '\0' + '\0';  // the source, then an empty target: delete
    data += '\0';
    bool ok = RegSetValue(key, kPendingRenamesValue, kRegMultiString, data.data(), static_cast<uint32_t>(data.size()));
    RegCloseKey(key);
    // The boot id of this request (a restart is noticed when it differs).
    const std::string bootFile = posix::BootIdFile();
    const std::string temporary = bootFile + ".tmp";
    const std::string bootId = posix::CurrentBootId() + "\n";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ok = ok && fd >= 0 && write(fd, bootId.data(), bootId.size()) == static_cast<ssize_t>(bootId.size());
    if (fd >= 0) close(fd);
    ok = ok && rename(temporary.c_str(), bootFile.c_str()) == 0;
    return ok;
}

}  // namespace plat
