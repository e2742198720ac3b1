// What every thread of the program runs with on this system (its crash stack, the cleanups at its end), time,
// the idle wait and deletion at restart.
#include <vector>

#include "platform/win32/internal.h"
#include "platform/window.h"

namespace plat {

void RunThreadBody(const std::function<void()>& body) {
    win32::KeepCrashStack();  // a stack overflow on this thread still reaches the crash filter
    body();
}

namespace {

using ExitCleanups = ThreadExitCleanups;

// The system calls this with the thread's list as the thread ends (fiber-local storage, which mingw's runtime
// does not touch, unlike its thread-local variables).
void WINAPI RunExitCleanups(void* list) {
    auto* cleanups = static_cast<ExitCleanups*>(list);
    if (!cleanups) return;
    cleanups->Run();
    delete cleanups;
}

DWORD ExitCleanupSlot() {
    static const DWORD slot = FlsAlloc(RunExitCleanups);
    return slot;
}

}  // namespace

void AtThreadExit(void (*cleanup)(void*), void* data) {
    const DWORD slot = ExitCleanupSlot();
    if (!cleanup || slot == FLS_OUT_OF_INDEXES) return;
    auto* cleanups = static_cast<ExitCleanups*>(FlsGetValue(slot));
    if (!cleanups) {
        cleanups = new ExitCleanups;
        FlsSetValue(slot, cleanups);
    }
    cleanups->cleanups.emplace_back(cleanup, data);
}

LocalTime GetLocalTime() {
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    return LocalTime{now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds};
}

uint32_t TickCount() {
    return GetTickCount();
}

void WaitForInput(uint32_t milliseconds) {
    if (WindowWaitEvent(milliseconds)) return;
    // Ends at once when input or a message arrives for this thread's windows.
    MsgWaitForMultipleObjectsEx(0, nullptr, milliseconds, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
}

bool DeleteAtRestart(const char* winPath) {
    // The system records the request in PendingFileRenameOperations and carries it out as it starts.
    const std::string path = FullPath(winPath);
    return !path.empty() && MoveFileExA(path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT) != 0;
}

}  // namespace plat
