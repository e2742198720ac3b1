/*
 * Hands out handle numbers from one shared atomic counter, passing over kNoHandle and 0xFFFFFFFF.
 */
#include "platform/common.h"

namespace plat {
namespace {

std::atomic<uint32_t> gNextHandle{0};

}  // namespace

Handle NewHandle() {
    for (;;) {
        const uint32_t handle = ++gNextHandle;
        if (handle != kNoHandle && handle != 0xFFFFFFFFu) return handle;
    }
}

}  // namespace plat
