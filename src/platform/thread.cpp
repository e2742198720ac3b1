// Threads the program starts, whatever the backend: each runs its body inside the backend's set-up for such a
// thread (see RunThreadBody) and is freed when joined.
#include <new>
#include <thread>
#include <utility>

#include "platform/common.h"

namespace plat {

struct Thread {
    std::thread thread;
};

Thread* StartThread(std::function<void()> body) {
    auto* started = new (std::nothrow) Thread;
    if (!started) return nullptr;
    try {
        started->thread = std::thread([body = std::move(body)] { RunThreadBody(body); });
    } catch (...) {
        delete started;
        return nullptr;
    }
    return started;
}

void JoinThread(Thread* thread) {
    if (!thread) return;
    if (thread->thread.joinable()) thread->thread.join();
    delete thread;
}

}  // namespace plat
