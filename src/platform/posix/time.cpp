// Clocks: a monotonic millisecond tick and the local time. The local time is computed by hand from the real-time
// clock and an offset taken at start-up (and again by the main loop's wait about once a minute, so a change to or
// from summer time is followed), so the crash filter can read it inside a signal handler.
#include <time.h>

#include <atomic>

#include "platform/platform.h"
#include "platform/window.h"

namespace plat {
namespace {

long LocalOffsetSeconds() {
    const time_t now = time(nullptr);
    struct tm local;
    if (!localtime_r(&now, &local)) return 0;
    return local.tm_gmtoff;
}

// Taken before main(); the crash filter must not call into the time-zone code.
std::atomic<long> gLocalOffset{LocalOffsetSeconds()};
std::atomic<uint32_t> gOffsetTakenAt{0};  // tick of the last refresh

}  // namespace

LocalTime GetLocalTime() {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const int64_t seconds = static_cast<int64_t>(now.tv_sec) + gLocalOffset.load(std::memory_order_relaxed);
    int64_t days = seconds / 86400;
    int64_t rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01 (proleptic Gregorian calendar, eras of 400 years).
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const int64_t month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    LocalTime result;
    result.year = static_cast<int>(year);
    result.month = static_cast<int>(month);
    result.day = static_cast<int>(day);
    result.hour = static_cast<int>(rest / 3600);
    result.minute = static_cast<int>(rest / 60 % 60);
    result.second = static_cast<int>(rest % 60);
    result.milliseconds = static_cast<int>(now.tv_nsec / 1000000);
    return result;
}

uint32_t TickCount() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(static_cast<uint64_t>(now.tv_sec) * 1000u +
                                 static_cast<uint64_t>(now.tv_nsec) / 1000000u);
}

void WaitForInput(uint32_t milliseconds) {
    const uint32_t tick = TickCount();
    if (tick - gOffsetTakenAt.load(std::memory_order_relaxed) >= 60000u) {
        gOffsetTakenAt.store(tick, std::memory_order_relaxed);
        gLocalOffset.store(LocalOffsetSeconds(), std::memory_order_relaxed);
    }
    // With a window open, the wait ends as soon as the window system has something for the program.
    if (WindowWaitEvent(milliseconds)) return;
    timespec wait{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&wait, &wait) != 0) {
    }
}

bool IsNtFamily() {
    return true;
}

}  // namespace plat
