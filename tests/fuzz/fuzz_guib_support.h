// Shared set-up of the toolkit-resource fuzz targets: a throw-away prefix and folder, BigFile over it, quiet
// message boxes, and a helper that writes each input to a file the readers open by name.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bigfile/bigfile.h"
#include "platform/platform.h"

namespace fuzzguib {

inline std::string& Dir() {
    static std::string dir;
    return dir;
}

inline void Start(const char* name) {
    std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
    if (!mkdtemp(pattern.data())) abort();
    Dir() = pattern;
    atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(Dir(), ignored);
    });
    setenv("WINEPREFIX", (Dir() + "/prefix").c_str(), 1);
    setenv("XDG_DATA_HOME", (Dir() + "/xdg").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    BF_InitParams params{"*.cbf", nullptr, nullptr, 1, 0, 0, 0};
    if (!BF_Init(&params)) abort();
    plat::SetMessageBoxAnswerer([](const char*, const char*, plat::Buttons buttons) {
        return buttons == plat::Buttons::Ok ? plat::Answer::Ok : plat::Answer::Cancel;
    });
}

// Writes the bytes to a file of the given name in the folder; answers its name as the program would give it.
inline std::string PutFile(const char* name, const uint8_t* data, size_t size) {
    const std::string host = Dir() + "/" + name;
    FILE* file = fopen(host.c_str(), "wb");
    if (!file) abort();
    if (size && fwrite(data, 1, size, file) != size) abort();
    fclose(file);
    return plat::HostToWindowsPath(host);
}

}  // namespace fuzzguib
