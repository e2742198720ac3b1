// The application's process-wide state and the entry point's own pieces: single instance, breadcrumbs and the
// crash record, the source folder taken from the command line, and the main loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

class c_GUIB_MasterWindow;

constexpr size_t APP_PATH_SIZE = 260;
constexpr size_t APP_MESSAGE_SIZE = 200;

struct AppState {
    plat::Handle instanceLock;           // the lock "SL_INSTALLER", held from start to exit
    int32_t running;                     // the main loop runs while non-zero
    char lastMessage[APP_MESSAGE_SIZE];  // the latest breadcrumb; the crash record's "Message"
    char programPath[APP_PATH_SIZE];     // full path of the running program file
    char sourceFolder[APP_PATH_SIZE];    // the folder the program runs from, always ending in a backslash
    int32_t sourceFolderLength;
    c_GUIB_MasterWindow* desktop;  // the wizard's desktop once the user interface is up
};

// One instance for the process. Inline so that the wizard and the copy page can read the source folder and clear
// the running flag without linking the entry point.
inline AppState g_App{};

// Replaces the breadcrumb. The crash filter reads it without a lock from any thread, so the terminator is written
// last and the buffer always stays terminated.
inline void APP_SetLastMessage(const char* text) {
    size_t length = 0;
    if (text)
        while (length + 1 < APP_MESSAGE_SIZE && text[length]) {
            g_App.lastMessage[length] = text[length];
            ++length;
        }
    g_App.lastMessage[length] = 0;
}

// Writes the crash record from the breadcrumb, the local time and the exception code, and lets go of the
// instance lock so a new copy can start. Runs inside the fault signal handler: async-signal-safe. Answers 1.
int APP_CrashFilter(uint32_t exceptionCode);
// Makes APP_CrashFilter the handler of fatal faults.
void APP_InstallCrashFilter();

// Fills the program path and the source folder from the command line (only its first token is used).
void APP_ParseCommandLine(const char* commandLine);

// The whole run: 0 after a normal run, -1 when the setup could not start (or already runs).
int APP_Main(int argc, char** argv);
