// Speed of the platform layer's busiest paths: resolving Windows paths whatever their case (an existing deep path,
// and a new name in a folder of 2,000 files, which has to be looked for), listing such a folder, and the registry:
// reading and writing hive text of about 2 MB (a Wine prefix's system.reg) and one value set, which saves the whole
// hive, in a small hive and in one of that size. All data lives in a temporary folder removed at the end.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "benchsupport.h"
#include "platform/platform.h"
#include "platform/posix/regtext.h"

namespace fs = std::filesystem;

namespace {

std::string BigFolder() {
    static const std::string folder = [] {
        const std::string path = bench::ScratchFolder() + "/Big Folder";
        fs::create_directories(path);
        for (int i = 0; i < 2000; ++i) std::ofstream(path + "/File" + std::to_string(i) + ".Dat") << i;
        return path;
    }();
    return folder;
}

// Hive text shaped like a Wine prefix's: many keys with a few values each.
std::string HiveText(int keys) {
    std::string text = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n#arch=win64\n";
    for (int i = 0; i < keys; ++i) {
        text += "\n[Software\\\\Classes\\\\CLSID\\\\{" + std::to_string(1000000 + i) +
                "-ABCD}\\\\InprocServer32] 1734220800\n";
        text += "#time=1db4e8448b48000\n@=\"C:\\\\windows\\\\system32\\\\component" + std::to_string(i) + ".dll\"\n";
        text += "\"ThreadingModel\"=\"Both\"\n\"Flags\"=dword:00000001\n\"Data\"=hex:01,02,03,04,05,06,07,08\n";
    }
    return text;
}

void BM_ResolveDeepPathInOtherCase(benchmark::State& state) {
    fs::create_directories(bench::ScratchFolder() + "/Games/Quorvant/Selvaran/Data/Maps");
    std::ofstream(bench::ScratchFolder() + "/Games/Quorvant/Selvaran/Data/Maps/Level01.map") << "x";
    const std::string win =
        plat::HostToWindowsPath(bench::ScratchFolder()) + "\\GAMES\\quorvant\\SELVARAN\\data\\MAPS\\level01.MAP";
    std::string host;
    for (auto _ : state) benchmark::DoNotOptimize(plat::ResolvePath(win.c_str(), &host));
}
BENCHMARK(BM_ResolveDeepPathInOtherCase);

void BM_ResolveNewNameInFolderOf2000(benchmark::State& state) {
    const std::string win = plat::HostToWindowsPath(BigFolder()) + "\\New File.dat";
    std::string host;
    for (auto _ : state) benchmark::DoNotOptimize(plat::ResolvePath(win.c_str(), &host));
}
BENCHMARK(BM_ResolveNewNameInFolderOf2000);

void BM_ListFolderOf2000(benchmark::State& state) {
    const std::string pattern = plat::HostToWindowsPath(BigFolder()) + "\\*.*";
    for (auto _ : state) {
        plat::FindData data;
        const plat::Handle search = plat::FindFirst(pattern.c_str(), &data);
        int count = 1;
        while (plat::FindNext(search, &data)) ++count;
        plat::FindClose(search);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2002);
}
BENCHMARK(BM_ListFolderOf2000)->Unit(benchmark::kMicrosecond);

void BM_ReadHiveText(benchmark::State& state) {
    const std::string text = HiveText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        plat::posix::HiveText hive;
        plat::posix::ParseHiveText(text.data(), text.size(), &hive);
        benchmark::DoNotOptimize(hive.root.subkeys.size());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadHiveText)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_WriteHiveText(benchmark::State& state) {
    const std::string text = HiveText(static_cast<int>(state.range(0)));
    plat::posix::HiveText hive;
    plat::posix::ParseHiveText(text.data(), text.size(), &hive);
    for (auto _ : state) benchmark::DoNotOptimize(plat::posix::WriteHiveText(hive.root, hive.arch).size());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_WriteHiveText)->Arg(10000)->Unit(benchmark::kMillisecond);

// One value set: the hive is saved (written to a new file, flushed to the disk, renamed over the old one).
void BM_SetValueSavesTheHive(benchmark::State& state) {
    std::ofstream(plat::PrefixPath() + "/system.reg", std::ios::trunc) << HiveText(static_cast<int>(state.range(0)));
    const plat::Handle key = plat::RegOpenKey("Software\\Bench", true);
    uint32_t value = 0;
    for (auto _ : state) {
        ++value;
        plat::RegSetValue(key, "Counter", plat::kRegDword, &value, sizeof value);
    }
    plat::RegCloseKey(key);
}
BENCHMARK(BM_SetValueSavesTheHive)->Arg(10)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::RunInScratch(argc, argv, "platform");
}
