// Private pieces shared by the POSIX backend's files: the handle table, the path helpers and the start-up hooks.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/codepage.h"
#include "platform/common.h"
#include "platform/platform.h"

struct stat;

namespace plat::posix {

bool EqualNoCase(const std::string& a, const std::string& b);
// The entry of host folder `folder` whose name equals `name` ignoring ASCII case (of several such, the one the system
// lists first), or empty. Thread-safe; answers from a kept listing where it can (listings.cpp). `folderInfo`, when
// given, is the folder's stat() just taken.
std::string FindNoCase(const std::string& folder, const std::string& name, const struct stat* folderInfo = nullptr);

// Host folder a drive letter maps to (through dosdevices), or empty when the drive is absent.
std::string DriveRoot(char letter);
// True when the Windows path names a drive root ("C:\", "c:", "Z:/").
bool IsDriveRootPath(const std::string& winPath);
// The absolute, clean form of a Windows path ("C:\\a\\b"); empty when it cannot be mapped.
std::string FullWindowsPath(const char* winPath);

// Windows path of the user's folder ("C:\\users\\<name>").
std::string UserFolder();
// Attribute bits of a host entry from its lstat() and its host path.
uint32_t AttributesOf(const struct stat& info, const std::string& hostPath);
// Host path of a file in the prefix.
std::string PrefixFile(const char* name);
// Creates the host folder and its missing parents.
bool MakeHostFolders(const std::string& hostPath);

// Start-up work run once per process at the first use of the prefix: carries out deletions requested for the next
// restart when the machine has restarted since. Also callable by tests.
void RunRestartRequests();
// The kernel's boot id; SETUP_BOOT_ID overrides it (tests simulate a restart with it).
std::string CurrentBootId();

// Called when a window opens: from then on a quit request is acted on by the program, not by the signal handler.
void NoteWindowOpened();

// Journal file the crash filter appends registry values to, as a path usable from a signal handler.
const char* CrashJournalPath();

// A stack of its own for the crash handler on the calling thread, so that a fault that has used up the thread's
// stack can still be reported. Held by every thread the program starts for its whole run; its end gives the
// memory back and puts the thread's earlier handler stack back.
class CrashStack {
  public:
    CrashStack();
    ~CrashStack();
    CrashStack(const CrashStack&) = delete;
    CrashStack& operator=(const CrashStack&) = delete;

  private:
    void* memory_ = nullptr;  // guard page, then the stack
    size_t size_ = 0;
    bool installed_ = false;
    void* previousBase_ = nullptr;
    size_t previousSize_ = 0;
    int previousFlags_ = 0;
};

// The program's 8-bit text (the Western code page) <-> UTF-16.
inline uint16_t AnsiToUtf16(unsigned char c) {
    return WesternToUnicode(c);
}
inline unsigned char Utf16ToAnsi(uint16_t unit) {  // '?' when the character has no 8-bit form
    uint8_t byte = '?';
    return UnicodeToWestern(unit, &byte) ? byte : static_cast<unsigned char>('?');
}

}  // namespace plat::posix
