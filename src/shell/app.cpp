// Process entry: single instance, crash record, command line, start-up, main loop and shut-down in their fixed
// order. The breadcrumbs set here mark each phase for the crash record.
#include "shell/app.h"

#include <atomic>
#include <string>

#include "shell/installer.h"
#include "shell/ownbox.h"
#include "system/system.h"
#include "wizard/copyview.h"
#include "wizard/wizard.h"

namespace {

const char kInstanceLockName[] = "SL_INSTALLER";
const char kCrashKey[] = "SOFTWARE\\Quorvant\\SL_Install";

// Entered once: a second fault (on another thread, or inside the filter) goes straight to the end of the process.
std::atomic<int> g_crashEntered{0};
static_assert(std::atomic<int>::is_always_lock_free, "the crash filter needs a lock-free flag");

void iCrashEntry(uint32_t exceptionCode) {
    APP_CrashFilter(exceptionCode);
}

// Async-signal-safe decimal output, zero-padded to `width` digits.
char* iPutNumber(char* out, int value, int width) {
    char digits[12];
    int count = 0;
    unsigned number = value < 0 ? 0u : static_cast<unsigned>(value);
    do {
        digits[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number && count < 10);
    while (count < width) digits[count++] = '0';
    while (count) *out++ = digits[--count];
    return out;
}

size_t iLength(const char* text, size_t limit) {
    size_t length = 0;
    while (length < limit && text[length]) ++length;
    return length;
}

// Copies at most size - 1 bytes and terminates.
void iCopy(char* destination, size_t size, const char* source, size_t length) {
    if (length > size - 1) length = size - 1;
    for (size_t i = 0; i < length; ++i) destination[i] = source[i];
    destination[length] = 0;
}

void iCloseInstanceLock() {
    if (g_App.instanceLock != plat::kNoHandle) plat::InstanceLockClose(g_App.instanceLock);
    g_App.instanceLock = plat::kNoHandle;
}

}  // namespace

int APP_CrashFilter(uint32_t exceptionCode) {
    if (g_crashEntered.exchange(1)) return 1;

    // A snapshot of the breadcrumb: the main thread may still be running while another thread faults.
    char message[APP_MESSAGE_SIZE];
    const size_t messageLength = iLength(g_App.lastMessage, APP_MESSAGE_SIZE - 1);
    iCopy(message, sizeof message, g_App.lastMessage, messageLength);
    plat::CrashJournalWrite(kCrashKey, "Message", plat::kRegString, message, static_cast<uint32_t>(messageLength + 1));

    // "%04d-%02d-%02d   %02d:%02d:%02d", built by hand: no stdio inside a signal handler.
    const plat::LocalTime now = plat::GetLocalTime();
    char stamp[48];
    char* p = iPutNumber(stamp, now.year, 4);
    *p++ = '-';
    p = iPutNumber(p, now.month, 2);
    *p++ = '-';
    p = iPutNumber(p, now.day, 2);
    for (int i = 0; i < 3; ++i) *p++ = ' ';
    p = iPutNumber(p, now.hour, 2);
    *p++ = ':';
    p = iPutNumber(p, now.minute, 2);
    *p++ = ':';
    p = iPutNumber(p, now.second, 2);
    *p = 0;
    plat::CrashJournalWrite(kCrashKey, "Exception time", plat::kRegString, stamp, static_cast<uint32_t>(p - stamp + 1));
    plat::CrashJournalWrite(kCrashKey, "Exception code", plat::kRegDword, &exceptionCode, sizeof exceptionCode);

    if (g_App.instanceLock != plat::kNoHandle) plat::CrashCloseInstanceLock(g_App.instanceLock);
    return 1;
}

void APP_InstallCrashFilter() {
    plat::SetCrashFilter(iCrashEntry);
}

void APP_ParseCommandLine(const char* commandLine) {
    const char* p = commandLine ? commandLine : "";
    // The first token: quoted up to the closing quote (or the end), otherwise up to the first blank.
    const char* start = p;
    const char* end = nullptr;
    if (*p == '"') {
        start = ++p;
        while (*p && *p != '"') ++p;
    } else {
        while (*p && *p != ' ' && *p != '\t') ++p;
    }
    end = p;
    char token[APP_PATH_SIZE];
    iCopy(token, sizeof token, start, static_cast<size_t>(end - start));
    const size_t tokenLength = iLength(token, sizeof token);

    char folder[APP_PATH_SIZE];
    const char* lastSlash = nullptr;
    for (const char* q = token; *q; ++q)
        if (*q == '\\') lastSlash = q;
    if (tokenLength >= 2 && (token[1] == ':' || token[1] == '\\') && lastSlash) {
        // A full path with a drive letter, or a network path.
        iCopy(g_App.programPath, APP_PATH_SIZE, token, tokenLength);
        iCopy(folder, sizeof folder, token, static_cast<size_t>(lastSlash - token) + 1);
    } else {
        // A bare name is taken in the current directory. A drive-relative name ("D:setup.exe") is taken in the
        // current directory when that is on the same drive, otherwise in the drive's root.
        const char* name = token;
        std::string base = plat::CurrentDirectory();
        if (tokenLength >= 2 && token[1] == ':') {
            name = token + 2;
            if (base.size() < 2 || base[1] != ':' || ChrUpper(base[0]) != ChrUpper(token[0]))
                base = std::string(token, 2);
        }
        if (base.empty() || base.back() != '\\') base += '\\';
        iCopy(folder, sizeof folder, base.data(), base.size());
        std::string program = folder;
        program += name;
        iCopy(g_App.programPath, APP_PATH_SIZE, program.data(), program.size());
    }
    size_t folderLength = iLength(folder, sizeof folder);
    if (folderLength == 0 || folder[folderLength - 1] != '\\') {
        if (folderLength > APP_PATH_SIZE - 2) folderLength = APP_PATH_SIZE - 2;  // cut to make room
        folder[folderLength++] = '\\';
        folder[folderLength] = 0;
    }
    iCopy(g_App.sourceFolder, APP_PATH_SIZE, folder, folderLength);
    g_App.sourceFolderLength = static_cast<int32_t>(folderLength);
}

int APP_Main(int, char**) {
    APP_InstallOwnMessageBox();
    // Taken in one step: of two setups starting at once, exactly one gets the lock and the other ends here.
    bool heldElsewhere = false;
    g_App.instanceLock = plat::InstanceLockCreate(kInstanceLockName, &heldElsewhere);
    if (g_App.instanceLock == plat::kNoHandle) {
        plat::MessageBox(heldElsewhere ? "Program already running" : "Cannot create the setup's instance lock", "Error",
                         plat::Buttons::Ok);
        return -1;
    }
    // Ctrl-C and termination requests end the run in order from here on (see the end of the main loop).
    plat::WatchQuitSignals();
    APP_InstallCrashFilter();
    APP_SetLastMessage("Start");
    APP_ParseCommandLine(plat::CommandLine().c_str());

    if (!INST_Init(nullptr)) {
        plat::SetCrashFilter(nullptr);
        iCloseInstanceLock();
        return -1;
    }
    if (!INST_InitGUI()) {
        INST_Exit();
        plat::SetCrashFilter(nullptr);
        iCloseInstanceLock();
        return -1;
    }
    INST_StartWizard();

    // Every pass waits up to 10 ms for input, also the one that ends the loop, so timers and progress are served
    // about a hundred times a second while idle.
    while (g_App.running) {
        if (INST_DesktopUpdate() == 0) g_App.running = 0;
        plat::WaitForInput(10);
    }

    APP_SetLastMessage("APP_Exit()");
    // Quit, a closed window or a termination request while copying (or at a disk request) does what Cancel does:
    // the copying stops and what it made goes before the program ends.
    INST_CancelCopy();
    APP_SetLastMessage("INST_Exit()");
    INST_Exit();
    APP_SetLastMessage("Setup done()");
    plat::SetCrashFilter(nullptr);
    iCloseInstanceLock();
    return 0;
}
