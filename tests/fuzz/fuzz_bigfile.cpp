// Fuzzing the archive reader: the input is written to a file, mounted, listed, and every member is read whole,
// in odd slices and after seeks. Any crash, hang or access outside a buffer is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bigfile/bigfile.h"
#include "platform/platform.h"

namespace {

std::string gArchive;  // Windows path of the input file
std::string gHostArchive;

plat::Answer Cancel(const char*, const char*, plat::Buttons) {
    return plat::Answer::Cancel;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char folder[] = "/tmp/fuzz-bigfile-XXXXXX";
    if (!mkdtemp(folder)) std::abort();
    setenv("WINEPREFIX", (std::string(folder) + "/prefix").c_str(), 1);
    gHostArchive = std::string(folder) + "/input.cbf";
    gArchive = plat::HostToWindowsPath(gHostArchive);
    plat::SetMessageBoxAnswerer(Cancel);
    // The decoder reports failures on standard output; keep the fuzzer's output readable.
    if (!std::freopen("/dev/null", "w", stdout)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(gHostArchive.c_str(), "wb");
    if (!file) std::abort();
    if (size) std::fwrite(data, 1, size, file);
    std::fclose(file);

    BF_InitParams params{"*.cbf", nullptr, nullptr, 0, 0, 0, 0};
    if (!BF_Init(&params)) std::abort();
    if (BF_AddArchive(gArchive.c_str(), 0) == BF_OK) {
        static uint8_t buffer[4099];
        BF_FindList list;
        for (const char* name = BF_FindFirst("*.*", 1, &list); name; name = BF_FindNext(&list)) {
            BF_Handle handle = BF_OpenEx(name, 0, 0);
            if (!handle) continue;
            // Claimed sizes may be huge: read at most a few MB of each member.
            uint64_t total = 0;
            while (total < (4u << 20)) {
                uint32_t got = BF_Read(handle, buffer, sizeof(buffer));
                if (!got) break;
                total += got;
            }
            uint64_t memberSize = BF_GetSize(handle);
            BF_Seek(handle, memberSize / 3, 0);
            for (int i = 0; i < 8 && BF_Read(handle, buffer, 1 + i * 7); ++i) {
            }
            BF_Seek(handle, 1, 2);
            BF_Read(handle, buffer, 1);
            BF_MemberInfo info;
            BF_GetMemberInfo(name, &info);
            BF_Close(handle);
        }
        BF_FindFirst("A*\\*.?", 0, &list);
        BF_FindClose(&list);
    }
    BF_Exit();
    return 0;
}
