// Events and mutexes: the "no object" handle, time-outs, cross-thread signalling, ownership and abandonment.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "system/system.h"

namespace {

// SYS_NO_OBJECT stands for "nothing to wait for". The unlimited waits have to return at once, or
// this test would never end.
TEST(Sync, NoObjectHandleSucceedsAtOnce) {
    EXPECT_EQ(MutexWait(SYS_NO_OBJECT, SYS_INFINITE), 0);
    EXPECT_EQ(MutexRelease(SYS_NO_OBJECT), 0);
    EXPECT_EQ(MutexClose(SYS_NO_OBJECT), 0);
    EXPECT_EQ(EventSet(SYS_NO_OBJECT, 1), 0);
    EXPECT_EQ(EventWait(SYS_NO_OBJECT, SYS_INFINITE), 0);
    EXPECT_EQ(EventClose(SYS_NO_OBJECT), 0);
}

// Handle 0 isn't SYS_NO_OBJECT: it names nothing and every call on it fails. A handle that was
// closed fails in the same way.
TEST(Sync, UnknownHandlesFail) {
    EXPECT_EQ(EventClose(0), SYS_ERR_FAILED);
    EXPECT_EQ(EventSet(0, 1), SYS_ERR_FAILED);
    EXPECT_EQ(EventWait(0, 0), SYS_ERR_FAILED);
    EXPECT_EQ(MutexWait(0, 0), SYS_ERR_FAILED);
    const SysHandle event = EventCreate(0);
    ASSERT_NE(event, 0u);
    EXPECT_EQ(MutexWait(event, 0), SYS_ERR_FAILED);  // an event is not a mutex
    EXPECT_EQ(EventClose(event), 0);
    EXPECT_EQ(EventClose(event), SYS_ERR_FAILED);
    EXPECT_EQ(EventSet(event, 1), SYS_ERR_FAILED);
}

TEST(Sync, ManualResetEventStaysSignalledUntilReset) {
    const SysHandle event = EventCreate(0);
    ASSERT_NE(event, 0u);
    // A time-out of 0 only looks at the state, and 20 really waits; both end in the same code
    // while the event isn't set.
    EXPECT_EQ(EventWait(event, 0), SYS_ERR_TIMEOUT);
    EXPECT_EQ(EventWait(event, 20), SYS_ERR_TIMEOUT);
    EXPECT_EQ(EventSet(event, 1), 0);
    EXPECT_EQ(EventWait(event, 0), 0);
    // The wait before this one didn't use up the signal, so even an unlimited wait returns. Only
    // EventSet with 0 takes it back.
    EXPECT_EQ(EventWait(event, SYS_INFINITE), 0);
    EXPECT_EQ(EventSet(event, 0), 0);
    EXPECT_EQ(EventWait(event, 0), SYS_ERR_TIMEOUT);
    EXPECT_EQ(EventClose(event), 0);
}

TEST(Sync, EventWakesWaitersOnOtherThreads) {
    const SysHandle event = EventCreate(0);
    std::atomic<int> woken{0};
    // The comparison adds 1 to the counter only if the wait succeeded.
    std::thread a([&] { woken += EventWait(event, SYS_INFINITE) == 0; });
    std::thread b([&] { woken += EventWait(event, 10000) == 0; });
    // Gives both threads time to reach their waits, so the check below shows that neither gets
    // through before the event is set.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(woken, 0);
    EventSet(event, 1);
    a.join();
    b.join();
    // One EventSet has to wake both waiters, the unlimited one and the one with a time-out.
    EXPECT_EQ(woken, 2);
    EventClose(event);
}

TEST(Sync, MutexIsRecursiveForItsOwnerAndExclusiveForOthers) {
    // Created with 1, the mutex already belongs to this thread. The wait below makes it held
    // twice, so it takes two releases to free it and a third one fails.
    const SysHandle mutex = MutexCreate(1);
    ASSERT_NE(mutex, 0u);
    EXPECT_EQ(MutexWait(mutex, 0), 0);  // owner again
    // Ownership belongs to a thread, so the other side has to be a real second thread. It is
    // joined at once to keep the steps in order.
    std::thread([&] { EXPECT_EQ(MutexWait(mutex, 20), SYS_ERR_TIMEOUT); }).join();
    std::thread([&] { EXPECT_EQ(MutexRelease(mutex), SYS_ERR_FAILED); }).join();  // not the owner
    EXPECT_EQ(MutexRelease(mutex), 0);
    std::thread([&] { EXPECT_EQ(MutexWait(mutex, 0), SYS_ERR_TIMEOUT); }).join();  // still held once
    EXPECT_EQ(MutexRelease(mutex), 0);
    EXPECT_EQ(MutexRelease(mutex), SYS_ERR_FAILED);

    std::atomic<bool> acquired{false};
    EXPECT_EQ(MutexWait(mutex, SYS_INFINITE), 0);
    std::thread waiter([&] {
        EXPECT_EQ(MutexWait(mutex, SYS_INFINITE), 0);
        acquired = true;
        MutexRelease(mutex);
    });
    // The waiter must still be blocked after this pause, since the mutex is held here until the
    // release below.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(acquired);
    MutexRelease(mutex);
    waiter.join();
    EXPECT_TRUE(acquired);
    EXPECT_EQ(MutexClose(mutex), 0);
    EXPECT_EQ(MutexClose(mutex), SYS_ERR_FAILED);
}

// The thread ends while it still holds the mutex. The next wait reports that with SYS_ERR_FAILED,
// even though the handle is valid, and the wait after it succeeds normally. A caller therefore
// can't take this code to mean only a bad handle.
TEST(Sync, MutexLeftByAnEndedThreadIsReportedOnceAsAbandoned) {
    const SysHandle mutex = MutexCreate(0);
    std::thread([&] { ASSERT_EQ(MutexWait(mutex, 0), 0); }).join();
    EXPECT_EQ(MutexWait(mutex, 1000), SYS_ERR_FAILED);
    EXPECT_EQ(MutexWait(mutex, 0), 0);
    EXPECT_EQ(MutexRelease(mutex), 0);
    MutexClose(mutex);
}

}  // namespace
