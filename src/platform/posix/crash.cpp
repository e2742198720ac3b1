// Fatal faults reach the program's crash filter with the Windows exception code of the fault. The handler runs on
// an alternate stack (a stack overflow can still be reported), lets the filter write its record, then puts the
// default action back and lets the fault kill the process as it would have.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>

#include "platform/posix/crashjournal.h"
#include "platform/posix/internal.h"

namespace plat::posix {
namespace {

std::atomic<CrashFilter> gFilter{nullptr};
const int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// The lowest address of the calling thread's stack, taken when the thread gets its crash stack (the handler may not
// ask for it: that is not safe in a signal handler); 0 when unknown.
thread_local uintptr_t tStackLow = 0;

void NoteStackLimit() {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) return;
    void* low = nullptr;
    size_t size = 0;
    if (pthread_attr_getstack(&attributes, &low, &size) == 0) tStackLow = reinterpret_cast<uintptr_t>(low);
    pthread_attr_destroy(&attributes);
}

// A fault just below the end of the thread's stack (in its guard area) or on its last pages is the stack running
// out, not a stray pointer.
bool IsStackOverflow(const siginfo_t* info) {
    if (!info || !tStackLow || info->si_code <= 0) return false;
    const uintptr_t address = reinterpret_cast<uintptr_t>(info->si_addr);
    constexpr uintptr_t kBelow = 1u << 20, kAbove = 16u << 10;
    return address + kBelow >= tStackLow && address < tStackLow + kAbove;
}

uint32_t ExceptionCode(int signal, const siginfo_t* info) {
    const int code = info ? info->si_code : 0;
    switch (signal) {
        case SIGSEGV:
            return IsStackOverflow(info) ? 0xC00000FDu : 0xC0000005u;  // stack overflow, access violation
        case SIGBUS:
            return code == BUS_ADRALN ? 0x80000002u : 0xC0000006u;  // misalignment, in-page error
        case SIGILL:
            return code == ILL_PRVOPC || code == ILL_PRVREG ? 0xC0000096u : 0xC000001Du;
        case SIGFPE:
            switch (code) {
                case FPE_INTOVF:
                    return 0xC0000095u;
                case FPE_FLTDIV:
                    return 0xC000008Eu;
                case FPE_FLTOVF:
                    return 0xC0000091u;
                case FPE_FLTUND:
                    return 0xC0000093u;
                case FPE_FLTRES:
                    return 0xC000008Fu;
                case FPE_FLTINV:
                    return 0xC0000090u;
                case FPE_FLTSUB:
                    return 0xC000008Cu;
                default:
                    return 0xC0000094u;  // integer divide by zero
            }
    }
    return 0xC0000005u;
}

void OnFault(int signal, siginfo_t* info, void*) {
    // The action was reset on entry (SA_RESETHAND) and the other fault signals are blocked: a fault inside the
    // filter ends the process instead of coming back here.
    if (const CrashFilter filter = gFilter.exchange(nullptr)) filter(ExceptionCode(signal, info));
    struct sigaction fallback;
    memset(&fallback, 0, sizeof fallback);
    fallback.sa_handler = SIG_DFL;
    sigaction(signal, &fallback, nullptr);
    // A fault re-raises itself when the instruction runs again; a signal sent by kill() needs raising.
    if (!info || info->si_code <= 0) raise(signal);
}

// The stack the handler runs on, for the thread that installs the filter (the main thread).
alignas(16) char gAlternateStack[64 * 1024];

void InstallAlternateStack() {
    static std::atomic<bool> installed{false};
    if (installed.exchange(true)) return;
    stack_t stack;
    memset(&stack, 0, sizeof stack);
    stack.ss_sp = gAlternateStack;
    stack.ss_size = sizeof gAlternateStack;
    if (sigaltstack(&stack, nullptr) != 0) installed = false;
    NoteStackLimit();
}

}  // namespace

CrashStack::CrashStack() {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_ = (std::max<size_t>(sizeof gAlternateStack, SIGSTKSZ) + page - 1) / page * page + page;
    void* memory = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (memory == MAP_FAILED) return;
    memory_ = memory;
    // A handler that runs past the end of its stack faults on the guard page instead of writing over other memory.
    mprotect(memory_, page, PROT_NONE);
    stack_t stack, previous;
    memset(&stack, 0, sizeof stack);
    stack.ss_sp = static_cast<char*>(memory_) + page;
    stack.ss_size = size_ - page;
    if (sigaltstack(&stack, &previous) != 0) return;
    NoteStackLimit();
    installed_ = true;
    previousBase_ = previous.ss_sp;
    previousSize_ = previous.ss_size;
    previousFlags_ = previous.ss_flags & SS_DISABLE;
}

CrashStack::~CrashStack() {
    if (installed_) {
        stack_t previous;
        memset(&previous, 0, sizeof previous);
        previous.ss_sp = previousBase_;
        previous.ss_size = previousSize_;
        previous.ss_flags = previousFlags_;
        if (sigaltstack(&previous, nullptr) != 0) {
            stack_t none;
            memset(&none, 0, sizeof none);
            none.ss_flags = SS_DISABLE;
            sigaltstack(&none, nullptr);
        }
    }
    if (memory_) munmap(memory_, size_);
}

}  // namespace plat::posix

namespace plat {

using namespace posix;

void SetCrashFilter(CrashFilter filter) {
    PrefixPath();  // the journal's path must be known before a fault
    gFilter.store(filter);
    for (const int signal : kFaultSignals) {
        struct sigaction action;
        memset(&action, 0, sizeof action);
        if (filter) {
            InstallAlternateStack();
            action.sa_sigaction = OnFault;
            action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
            sigemptyset(&action.sa_mask);
            for (const int other : kFaultSignals) sigaddset(&action.sa_mask, other);
        } else {
            action.sa_handler = SIG_DFL;
        }
        sigaction(signal, &action, nullptr);
    }
}

void CrashJournalWrite(const char* keyPath, const char* valueName, uint32_t type, const void* data, uint32_t size) {
    const char* path = CrashJournalPath();
    if (!path[0] || !keyPath || !valueName || (!data && size)) return;
    char record[kJournalMaxRecord];
    const size_t length = EncodeJournalRecord(record, sizeof record, keyPath, valueName, type, data, size);
    if (length == 0) return;
    const int fd = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return;
    size_t done = 0;
    while (done < length) {
        const ssize_t written = write(fd, record + done, length - done);
        if (written <= 0) break;
        done += static_cast<size_t>(written);
    }
    close(fd);
}

}  // namespace plat
