// Speed of the string database: loading a 5 MB definition file next to merely reading it through BigFile, with
// the number of heap allocations each makes, and loads with very many defines.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "benchsupport.h"
#include "bigfile/bigfile.h"
#include "platform/platform.h"
#include "strings/strings.h"
#include "system/system.h"

// Counts heap allocations while `g_counting` is set; everything else is the C library's allocator.
extern "C" void* __libc_malloc(size_t size);
namespace {
bool g_counting = false;
uint64_t g_allocations = 0;
}  // namespace
extern "C" void* malloc(size_t size) noexcept {
    if (g_counting) ++g_allocations;
    return __libc_malloc(size);
}

namespace {

std::string g_dir;

struct Counter {
    Counter() {
        g_allocations = 0;
        g_counting = true;
    }
    ~Counter() { g_counting = false; }
};

void WriteHostFile(const std::string& name, const std::string& bytes) {
    FILE* file = fopen((g_dir + "/" + name).c_str(), "wb");
    if (!file || fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) abort();
    fclose(file);
}

// A data file in the shape of a real one: defines, comments, eight languages per id, escapes; ids repeat until
// the file reaches `bytes` (the later texts win). Answers the number of text lines of ENG and of defines.
std::string MakeDataFile(size_t bytes, int* englishLines, int* defines) {
    static const char* const kLanguages[] = {"ENG", "GER", "FRE", "SPA", "ITA", "POL", "RUS", "CZE"};
    std::string file = "// Generated data file for the benchmark\n";
    *defines = 0;
    for (int i = 0; i < 200; ++i, ++*defines)
        file += "#define NAME" + std::to_string(i) + " Selvaran part " + std::to_string(i) + "\n";
    file += "#define TITLE #300\n";
    ++*defines;
    *englishLines = 0;
    for (int block = 0; file.size() < bytes; ++block) {
        const int id = block % 1000;
        file.append(1, '#')
            .append(std::to_string(id))
            .append(":   /* id ")
            .append(std::to_string(id))
            .append(" */\r\n");
        for (const char* language : kLanguages) {
            file += "#";
            file += language;
            file += "  Text of $NAME" + std::to_string(block % 200) + "$ for " + language +
                    ": press \\\"Next\\\" to go on.\\nhttp:\\//example.org // note\r\n";
            if (language[0] == 'E') ++*englishLines;
        }
    }
    return file;
}

void BM_ReadFileThroughBigFile(benchmark::State& state) {
    int lines = 0, defines = 0;
    const std::string file = MakeDataFile(5 << 20, &lines, &defines);
    WriteHostFile("Data.txt", file);
    uint64_t allocations = 0;
    for (auto _ : state) {
        Counter counter;
        const BF_Handle handle = BF_Open("Data.txt", BF_GENERIC_READ);
        const uint64_t size = BF_GetSize(handle);
        auto* buffer = static_cast<char*>(MemAlloc(size + 2));
        uint64_t got = 0;
        while (got < size) {
            const uint32_t n = BF_Read(handle, buffer + got, static_cast<uint32_t>(size - got));
            if (!n) break;
            got += n;
        }
        BF_Close(handle);
        benchmark::DoNotOptimize(buffer[size / 2]);
        MemFree(buffer);
        allocations = g_allocations;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
    state.counters["allocations"] = static_cast<double>(allocations);
}
BENCHMARK(BM_ReadFileThroughBigFile)->Unit(benchmark::kMillisecond);

void BM_LoadDatabase5MB(benchmark::State& state) {
    int lines = 0, defines = 0;
    const std::string file = MakeDataFile(5 << 20, &lines, &defines);
    WriteHostFile("Data.txt", file);
    uint64_t allocations = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ML_FreeAll();
        state.ResumeTiming();
        Counter counter;
        if (ML_LoadDatabase("Data.txt", "ENG") != 1) state.SkipWithError("load failed");
        allocations = g_allocations;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
    state.counters["allocations"] = static_cast<double>(allocations);
    state.counters["strings"] = lines + 1;  // the ENG text lines and the empty fallback
    state.counters["defines"] = defines;
}
BENCHMARK(BM_LoadDatabase5MB)->Unit(benchmark::kMillisecond);

void BM_LoadManyDefines(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::string file;
    for (int i = 0; i < count; ++i) file += "#define D" + std::to_string(i) + " v" + std::to_string(i) + "\n";
    file += "#1:\n#ENG";
    for (int i = 0; i < count; i += 7) file += " $D" + std::to_string(i) + "$";
    file += "\n";
    WriteHostFile("Defines.txt", file);
    for (auto _ : state)
        if (ML_LoadDatabase("Defines.txt", "ENG") != 1) state.SkipWithError("load failed");
    state.counters["defines"] = count;
}
BENCHMARK(BM_LoadManyDefines)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same defines kept in a keyed list and found by name, as a list walk: the cost a load would have without
// the reader's name index.
void BM_KeyedListDefines(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        KeyedList* list = KL_Create([](uint32_t, void*) { return 1; }, 0);
        for (int i = 0; i < count; ++i) {
            const std::string name = std::string(1, 'D').append(std::to_string(i));
            if (KL_FindName(list, name.c_str(), nullptr, nullptr) == SYS_OK) state.SkipWithError("duplicate");
            KL_Add(list, static_cast<uint32_t>(i + 1), nullptr, KL_TAIL);
            KL_SetName(list, static_cast<uint32_t>(i + 1), name.c_str());
        }
        KL_Destroy(list, 1, 0);
    }
    state.counters["defines"] = count;
}
BENCHMARK(BM_KeyedListDefines)->Arg(1000)->Arg(10000)->Arg(30000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    return bench::RunInScratch(
        argc, argv, "strings",
        [] {
            g_dir = bench::ScratchFolder();
            if (chdir(g_dir.c_str()) != 0) return false;
            BF_InitParams params{"*.cbf", nullptr, nullptr, 1, 0, 0, 0};
            return BF_Init(&params) != 0;
        },
        [] {
            ML_FreeAll();
            BF_Exit();
        });
}
