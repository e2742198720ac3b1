// Start and stop of the system layer, the tick clock and the float helpers.
#include <atomic>
#include <cmath>
#include <cstdlib>

#include "platform/platform.h"
#include "system/system.h"

namespace {
std::atomic<bool> g_started{false};
SysInitParams g_params{};
}  // namespace

uint32_t GetTicks() {
    return plat::TickCount();
}

float FloatTrunc(float value) {
    return std::trunc(value);
}

// Nearest integer with ties to even; values beyond the 32-bit range saturate and NaN gives 0.
int32_t FloatRound(float value) {
    if (std::isnan(value)) return 0;
    const float rounded = std::nearbyint(value);
    if (rounded >= 2147483648.0f) return INT32_MAX;
    if (rounded < -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(rounded);
}

int SysInit(const SysInitParams* params) {
    if (!params) return SYS_ERR_ARGUMENT;
    if (g_started.exchange(true)) return 1;
    g_params = *params;
    std::srand(GetTicks());
    return 0;
}

void SysExit() {
    g_started = false;
}
