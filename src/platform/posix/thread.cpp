// What every thread of the program runs with on this host: a crash stack of its own (see CrashStack), given back
// when it ends, and the cleanups registered for its end.
#include <vector>

#include "platform/posix/internal.h"

namespace plat {

void RunThreadBody(const std::function<void()>& body) {
    const posix::CrashStack crashStack;
    body();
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

}  // namespace plat
