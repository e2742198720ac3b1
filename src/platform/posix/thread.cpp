// Threads of the program: each runs with a crash stack of its own (see CrashStack), given back when it ends.
#include <new>
#include <thread>
#include <utility>
#include <vector>

#include "platform/posix/internal.h"

namespace plat {

struct Thread {
    std::thread thread;
};

Thread* StartThread(std::function<void()> body) {
    auto* started = new (std::nothrow) Thread;
    if (!started) return nullptr;
    try {
        started->thread = std::thread([body = std::move(body)] {
            const posix::CrashStack crashStack;
            body();
        });
    } catch (...) {
        delete started;
        return nullptr;
    }
    return started;
}

namespace {

struct ExitCleanups : ThreadExitCleanups {
    ~ExitCleanups() { Run(); }
};
thread_local ExitCleanups t_exitCleanups;

}  // namespace

void AtThreadExit(void (*cleanup)(void*), void* data) {
    if (cleanup) t_exitCleanups.cleanups.emplace_back(cleanup, data);
}

void JoinThread(Thread* thread) {
    if (!thread) return;
    if (thread->thread.joinable()) thread->thread.join();
    delete thread;
}

}  // namespace plat
