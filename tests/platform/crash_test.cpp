// Fatal faults reach the crash filter with their Windows exception codes and still end the process; the record
// the filter writes reaches the registry; the single-instance lock is seen by other processes until it goes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/platform.h"
#include "support/testsupport.h"

namespace {

const char kRecordKey[] = "SOFTWARE\\Quorvant\\SL_Install";

void RecordCode(uint32_t code) {
    const char message[] = "Start";
    plat::CrashJournalWrite(kRecordKey, "Message", plat::kRegString, message, sizeof message);
    plat::CrashJournalWrite(kRecordKey, "Exception code", plat::kRegDword, &code, sizeof code);
}

uint32_t RecordedCode() {
    const plat::Handle key = plat::RegOpenKey(kRecordKey, false);
    uint32_t code = 0, size = sizeof code, type = 0;
    const bool found = plat::RegQueryValue(key, "Exception code", &type, &code, &size);
    plat::RegCloseKey(key);
    return found && type == plat::kRegDword ? code : 0;
}

void AccessViolation() {
    volatile char* page = static_cast<volatile char*>(plat::ReserveRegion(4096));
    page[0] = 1;
}

void BusError() {
    const std::string file = testsupport::MakeTempDir() + "/empty";
    const int fd = open(file.c_str(), O_RDWR | O_CREAT, 0600);
    volatile char* map = static_cast<volatile char*>(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0));
    (void)map[0];  // past the end of the file
}

void IllegalInstruction() {
    __builtin_trap();
}

void DivideByZero() {
#if defined(__x86_64__)
    unsigned int dividend = 1, divisor = 0, high = 0;
    asm volatile("divl %2" : "+a"(dividend), "+d"(high) : "r"(divisor));
#else
    raise(SIGFPE);
#endif
}

// Recursion that never ends (the depth is never negative): runs the stack into its guard page.
int Overflow(volatile int* depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(*depth);
    *depth = *depth + 1;
    if (*depth < 0) return 0;
    return Overflow(depth) + frame[0];
}

void StackOverflow() {
    volatile int depth = 0;
    Overflow(&depth);
}

TEST(PlatformCrash, FaultsReachTheFilterWithTheirCodeAndStillEndTheProcess) {
    struct Case {
        const char* what;
        std::function<void()> fault;
        int signal;
        uint32_t code;
    };
    const Case cases[] = {
        {"access violation", AccessViolation, SIGSEGV, 0xC0000005u},
        {"bus error", BusError, SIGBUS, 0xC0000006u},
        {"illegal instruction", IllegalInstruction, SIGILL, 0xC000001Du},
        {"divide by zero", DivideByZero, SIGFPE, 0xC0000094u},
        {"stack overflow", StackOverflow, SIGSEGV, 0xC00000FDu},
    };
    for (const Case& c : cases) {
        EXPECT_EXIT(
            {
                plat::SetCrashFilter(RecordCode);
                c.fault();
            },
            testing::KilledBySignal(c.signal), "")
            << c.what;
        EXPECT_EQ(RecordedCode(), c.code) << c.what;
    }
}

// The copy worker and every other thread the program starts: a fault there, and a stack overflow, which needs the
// handler to run on a stack of its own, still leave the record.
TEST(PlatformCrash, FaultsOnOtherThreadsReachTheFilterToo) {
    struct Case {
        const char* what;
        void (*fault)();
        uint32_t code;
    };
    const Case cases[] = {{"access violation", AccessViolation, 0xC0000005u},
                          {"stack overflow", StackOverflow, 0xC00000FDu}};
    for (const Case& c : cases) {
        plat::RegDeleteKey(kRecordKey);
        EXPECT_EXIT(
            {
                plat::SetCrashFilter(RecordCode);
                plat::JoinThread(plat::StartThread(c.fault));
            },
            testing::KilledBySignal(SIGSEGV), "")
            << c.what;
        EXPECT_EQ(RecordedCode(), c.code) << c.what;
    }
    // A thread that ends normally gives its stack back and leaves the process running.
    for (int i = 0; i < 100; ++i) {
        bool ran = false;
        plat::Thread* thread = plat::StartThread([&ran] { ran = true; });
        ASSERT_NE(thread, nullptr);
        plat::JoinThread(thread);
        ASSERT_TRUE(ran);
    }
}

TEST(PlatformCrash, WithoutAFilterAFaultIsLeftAlone) {
    plat::RegDeleteKey(kRecordKey);
    EXPECT_EXIT(
        {
            plat::SetCrashFilter(RecordCode);
            plat::SetCrashFilter(nullptr);
            AccessViolation();
        },
        testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EQ(RecordedCode(), 0u);
}

TEST(PlatformCrash, LocalTimeMatchesTheSystemClock) {
    const plat::LocalTime now = plat::GetLocalTime();
    const time_t seconds = time(nullptr);
    struct tm local;
    localtime_r(&seconds, &local);
    const int ours = now.hour * 3600 + now.minute * 60 + now.second;
    const int theirs = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    EXPECT_LE(std::abs(ours - theirs), 2);
    EXPECT_LT(now.milliseconds, 1000);
}

TEST(PlatformInstance, ALockIsSeenByOtherProcessesUntilItsHolderLetsGoOrDies) {
    const char* name = "SL_INSTALLER";
    EXPECT_FALSE(plat::InstanceLockExists(name));
    const plat::Handle lock = plat::InstanceLockCreate(name);
    ASSERT_NE(lock, plat::kNoHandle);
    EXPECT_TRUE(plat::InstanceLockExists(name));
    const pid_t other = fork();
    if (other == 0) _exit(plat::InstanceLockExists(name) && plat::InstanceLockCreate(name) == plat::kNoHandle ? 0 : 1);
    int status = 0;
    ASSERT_EQ(waitpid(other, &status, 0), other);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    plat::CrashCloseInstanceLock(lock);
    EXPECT_FALSE(plat::InstanceLockExists(name));
    plat::InstanceLockClose(lock);  // closing twice is harmless

    // A holder killed without any clean-up leaves no lock behind.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) {
        const bool locked = plat::InstanceLockCreate(name) != plat::kNoHandle;
        const char byte = locked ? 1 : 0;
        if (write(ready[1], &byte, 1) != 1) _exit(1);
        pause();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 1);
    EXPECT_TRUE(plat::InstanceLockExists(name));
    kill(holder, SIGKILL);
    waitpid(holder, &status, 0);
    EXPECT_FALSE(plat::InstanceLockExists(name));
    close(ready[0]);
    close(ready[1]);
}

}  // namespace
