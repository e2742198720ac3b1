// Fuzz target of the definition-file reader: any bytes, loaded as a data file and then as a language file over
// it, must load or fail with a message that fits its buffer, and leave a consistent table.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "bigfile/bigfile.h"
#include "platform/platform.h"
#include "strings/strings.h"

namespace {

std::string g_dir;
std::string g_hostFile;  // where each input is written
std::string g_name;      // the same file as the program names it

plat::Answer QuietAnswerer(const char*, const char*, plat::Buttons buttons) {
    return buttons == plat::Buttons::Ok ? plat::Answer::Ok : plat::Answer::Cancel;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A throw-away prefix and folder: the fuzzer never touches the real ones.
    char pattern[] = "/tmp/fuzz-strings-XXXXXX";
    if (!mkdtemp(pattern)) abort();
    g_dir = pattern;
    atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_dir, ignored);
    });
    setenv("WINEPREFIX", (g_dir + "/prefix").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_dir + "/xdg").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    g_hostFile = g_dir + "/Data.txt";
    g_name = plat::HostToWindowsPath(g_hostFile);
    BF_InitParams params{"*.cbf", nullptr, nullptr, 1, 0, 0, 0};
    if (!BF_Init(&params)) abort();
    plat::SetMessageBoxAnswerer(QuietAnswerer);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = fopen(g_hostFile.c_str(), "wb");
    if (!file) abort();
    if (size && fwrite(data, 1, size, file) != size) abort();
    fclose(file);

    ML_LoadDatabase(g_name.c_str(), "ENG");
    ML_LoadLanguage(g_name.c_str(), "GER");
    if (strlen(ML_GetErrorText()) >= static_cast<size_t>(ML_ERROR_SIZE)) abort();
    for (int32_t id = -1; id <= ML_STRING_COUNT; ++id) {
        const char* text = nullptr;
        const int32_t length = ML_GetStringLen(id, &text);
        if (!text || strlen(text) != static_cast<size_t>(length)) abort();
    }
    ML_FreeAll();
    return 0;
}
