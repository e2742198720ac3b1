// Ctrl-C and the console's break and close events, and holds on temporary files. Once a window is open a request
// only sets a flag, which the windows turn into a close so the program ends in order; before the first window the
// handler deletes the one temporary file start-up has made and lets the system end the process.
#include <atomic>
#include <cstring>

#include "platform/win32/internal.h"

namespace plat::win32 {
namespace {

std::atomic<int> g_quitSignalled{0};
std::atomic<int> g_windowOpened{0};
std::atomic<int> g_cleanupSet{0};
char g_cleanupPath[MAX_PATH + 1];

// How long a console that is being closed waits for the program to end in order; the system ends it after about
// five seconds anyway.
constexpr DWORD kCloseGrace = 4500;

BOOL WINAPI OnConsoleEvent(DWORD type) {
    g_quitSignalled.store(1);
    if (!g_windowOpened.load()) {
        if (g_cleanupSet.load()) DeleteFileA(g_cleanupPath);
        return FALSE;  // the system's handler ends the process
    }
    if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) Sleep(kCloseGrace);
    return TRUE;
}

LockSlots<HANDLE> gHolds;

}  // namespace

void NoteWindowOpened() {
    g_windowOpened.store(1);
}

}  // namespace plat::win32

namespace plat {

using namespace win32;

void WatchQuitSignals() {
    static std::atomic<int> watching{0};
    if (!watching.exchange(1)) SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

bool QuitSignalled() {
    return g_quitSignalled.load() != 0;
}

void SetQuitCleanupFile(const char* winPath) {
    g_cleanupSet.store(0);
    const std::string path = winPath && *winPath ? FullPath(winPath) : std::string();
    if (path.empty() || path.size() >= sizeof g_cleanupPath) return;
    memcpy(g_cleanupPath, path.c_str(), path.size() + 1);
    g_cleanupSet.store(1);
}

// A hold is an open handle that shares no deletion: another start cannot delete the file while it is held.
Handle FileHold(const char* winPath) {
    const std::string path = winPath && *winPath ? FullPath(winPath) : std::string();
    if (path.empty()) return kNoHandle;
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return kNoHandle;
    const Handle handle = gHolds.Add(file);
    if (handle == kNoHandle) CloseHandle(file);
    return handle;
}

void FileRelease(Handle hold) {
    if (const HANDLE file = gHolds.Take(hold)) CloseHandle(file);
}

Result FileDeleteUnheld(const char* winPath) {
    const std::string path = winPath && *winPath ? FullPath(winPath) : std::string();
    if (path.empty()) return Result::NotFound;
    if (DeleteFileA(path.c_str())) return Result::Ok;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? Result::NotFound : Result::Failed;
}

uint32_t ProcessId() {
    return static_cast<uint32_t>(GetCurrentProcessId());
}

}  // namespace plat
