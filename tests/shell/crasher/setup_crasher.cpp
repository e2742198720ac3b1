// Test helper for the crash record.
//   setup_crasher fault segv|ill BREADCRUMB  takes the instance lock, installs the crash filter, sets the
//                                            breadcrumb and faults
//   setup_crasher record                     prints the crash record read back through the registry calls
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "shell/app.h"
#include "system/system.h"

namespace {

int PrintRecord() {
    const SysHandle key = RegOpen("SOFTWARE\\Quorvant\\SL_Install");
    if (!key) {
        std::printf("no record\n");
        return 1;
    }
    char text[260] = {};
    if (RegQuery(key, "Message", text, sizeof text - 1) == 0) std::printf("Message=%s\n", text);
    std::memset(text, 0, sizeof text);
    if (RegQuery(key, "Exception time", text, sizeof text - 1) == 0) std::printf("Exception time=%s\n", text);
    uint32_t code = 0;
    if (RegQuery(key, "Exception code", &code, sizeof code) == 0) std::printf("Exception code=0x%08X\n", code);
    RegClose(key);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    plat::SetArguments(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], "record") == 0) return PrintRecord();
    if (argc != 4 || std::strcmp(argv[1], "fault") != 0) {
        std::fprintf(stderr, "usage: setup_crasher fault segv|ill BREADCRUMB | setup_crasher record\n");
        return 2;
    }
    g_App.instanceLock = plat::InstanceLockCreate("SL_INSTALLER");
    APP_InstallCrashFilter();
    APP_SetLastMessage(argv[3]);
    if (std::strcmp(argv[2], "ill") == 0) __builtin_trap();
    // An address no mapping covers; not null, so the sanitizers let the access through to the real fault.
    volatile uintptr_t address = 16;
    *reinterpret_cast<volatile int*>(address) = 1;
    return 3;
}
