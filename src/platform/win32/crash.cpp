// The single-instance mutex and the crash filter: a named mutex the system drops when the process dies, and the
// process's unhandled-exception filter, which writes the crash record straight into the registry.
#include <atomic>

#include "platform/win32/internal.h"

namespace plat::win32 {
namespace {

LockSlots<HANDLE> gLocks;  // the mutexes

std::atomic<CrashFilter> gFilter{nullptr};
// Stack the system keeps back for the filter when a thread has used up its own.
constexpr ULONG kCrashStackReserve = 64 * 1024;

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* info) {
    const CrashFilter filter = gFilter.load();
    if (filter && info && info->ExceptionRecord) filter(static_cast<uint32_t>(info->ExceptionRecord->ExceptionCode));
    return EXCEPTION_EXECUTE_HANDLER;  // the process ends
}

void CloseSlot(Handle lock) {
    if (const HANDLE mutex = gLocks.Take(lock)) CloseHandle(mutex);
}

}  // namespace

void KeepCrashStack() {
    ULONG reserve = kCrashStackReserve;
    SetThreadStackGuarantee(&reserve);
}

}  // namespace plat::win32

namespace plat {

using namespace win32;

bool InstanceLockExists(const char* name) {
    if (!name || !*name) return false;
    const HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, name);
    if (mutex) {
        CloseHandle(mutex);
        return true;
    }
    return GetLastError() == ERROR_ACCESS_DENIED;  // there, but another user's
}

Handle InstanceLockCreate(const char* name, bool* heldElsewhere) {
    if (heldElsewhere) *heldElsewhere = false;
    if (!name || !*name) return kNoHandle;
    const HANDLE mutex = CreateMutexA(nullptr, TRUE, name);
    if (!mutex) {
        if (heldElsewhere) *heldElsewhere = GetLastError() == ERROR_ACCESS_DENIED;  // there, but another user's
        return kNoHandle;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        if (heldElsewhere) *heldElsewhere = true;
        CloseHandle(mutex);
        return kNoHandle;
    }
    const Handle handle = gLocks.Add(mutex);
    if (handle == kNoHandle) CloseHandle(mutex);
    return handle;
}

void InstanceLockClose(Handle lock) {
    CloseSlot(lock);
}

void CrashCloseInstanceLock(Handle lock) {
    CloseSlot(lock);
}

void SetCrashFilter(CrashFilter filter) {
    gFilter.store(filter);
    if (filter) KeepCrashStack();
    SetUnhandledExceptionFilter(filter ? OnUnhandledException : nullptr);
}

void CrashJournalWrite(const char* keyPath, const char* valueName, uint32_t type, const void* data, uint32_t size) {
    // The filter runs as an ordinary function on the faulting thread: the record goes into the registry at once.
    if (!keyPath || !valueName || (!data && size)) return;
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExA(key, valueName, 0, type, static_cast<const BYTE*>(data), size);
    ::RegCloseKey(key);
}

}  // namespace plat
