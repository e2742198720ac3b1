// Ctrl-C and termination requests. Once a window is open the request only sets a flag, which the windows turn into
// a close, so the program ends in order (a running copy cancelled, temporary files gone). Before the first window
// nothing would read the flag: the handler then removes the one temporary file start-up has made and ends the
// process itself, using only async-signal-safe calls.
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "platform/posix/internal.h"

namespace plat::posix {
namespace {

volatile sig_atomic_t g_quitSignalled = 0;
volatile sig_atomic_t g_windowOpened = 0;  // from the first window on, the program acts on the flag itself
volatile sig_atomic_t g_cleanupSet = 0;
char g_cleanupPath[4096];  // host path, written only while g_cleanupSet is 0

void OnQuitSignal(int signal) {
    g_quitSignalled = 1;
    if (g_windowOpened) return;
    if (g_cleanupSet) unlink(g_cleanupPath);
    // Ends the way the request asked for, so the parent sees the signal.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    raise(signal);
}

}  // namespace

void NoteWindowOpened() {
    g_windowOpened = 1;
}

}  // namespace plat::posix

namespace plat {

using namespace posix;

void WatchQuitSignals() {
    for (int signal : {SIGINT, SIGTERM}) {
        // Handlers someone else installed (and a request ignored on purpose, as under nohup) are left alone.
        struct sigaction current;
        if (sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = OnQuitSignal;
        sigemptyset(&action.sa_mask);
        // Both requests are held off while either is handled.
        sigaddset(&action.sa_mask, SIGINT);
        sigaddset(&action.sa_mask, SIGTERM);
        action.sa_flags = SA_RESTART;
        sigaction(signal, &action, nullptr);
    }
}

bool QuitSignalled() {
    return g_quitSignalled != 0;
}

void SetQuitCleanupFile(const char* winPath) {
    g_cleanupSet = 0;
    std::string host;
    if (!winPath || !*winPath || !ResolvePath(winPath, &host) || host.size() >= sizeof g_cleanupPath) return;
    memcpy(g_cleanupPath, host.c_str(), host.size() + 1);
    g_cleanupSet = 1;
}

}  // namespace plat
