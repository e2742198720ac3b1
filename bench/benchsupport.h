// The common frame of the benchmark programs: each runs in a private prefix and scratch folder, removed at the
// end, so a benchmark never touches the user's own prefix or files.
#pragma once

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <string>

namespace bench {

// The scratch folder of this run (host path); empty before RunInScratch.
inline std::string& ScratchFolder() {
    static std::string folder;
    return folder;
}

// Makes the scratch folder and prefix, runs `prepare` (false stops the run), the benchmarks, then `finish`.
inline int RunInScratch(int argc, char** argv, const char* name, const std::function<bool()>& prepare = nullptr,
                        const std::function<void()>& finish = nullptr) {
    std::string pattern = std::string("/tmp/bench-") + name + "-XXXXXX";
    if (!mkdtemp(pattern.data())) return 1;
    ScratchFolder() = pattern;
    setenv("WINEPREFIX", (pattern + "/prefix").c_str(), 1);
    setenv("XDG_DATA_HOME", (pattern + "/xdg").c_str(), 1);
    int status = 1;
    if (!prepare || prepare()) {
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        status = 0;
    }
    if (finish) finish();
    std::error_code ignored;
    std::filesystem::remove_all(pattern, ignored);
    return status;
}

}  // namespace bench
