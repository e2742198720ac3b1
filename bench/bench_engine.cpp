// Speed of the copy worker: a disk of 2,000 files and 500 MB copied out of an LZW archive, beside `cp -r` of the
// same files already unpacked, beside BigFile merely decoding them on one thread, and beside the worker copying a
// stored (not compressed) archive and an LZW disk of many small files; the worker once with its per-block progress
// updates (and a page polling them every 10 ms, as the copy page does) and once with the updates turned off, and
// once checking every file against its SHA-256. At the end the worker's speed over decode-only is printed for
// both LZW disks, unchecked and checked. Size: SETUP_BENCH_ENGINE_MB (default 500) and SETUP_BENCH_ENGINE_FILES
// (default 2000); the small files: SETUP_BENCH_ENGINE_SMALL_MB (default 80) in SETUP_BENCH_ENGINE_SMALL_FILES
// (default 20000). All data lives in a temporary folder removed at the end.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bigfile/bigfile.h"
#include "bigfile/cbfwriter.h"
#include "engine/engine.h"
#include "platform/platform.h"
#include "platform/sha256.h"
#include "system/system.h"

namespace fs = std::filesystem;

namespace {

std::string g_root;  // host folder of all the bench's data
uint64_t g_totalBytes = 0;
bool g_ready = false;

void Progress(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Progress(const char* format, ...) {
    if (!isatty(2)) return;
    va_list values;
    va_start(values, format);
    vfprintf(stderr, format, values);
    va_end(values);
}

// Game-like content: words of a small vocabulary mixed with numbers and some noise, which LZW packs to about
// half, as it does real game data.
void FillFile(std::vector<uint8_t>& data, size_t size, uint32_t seed) {
    static const char* const kWords[] = {"texture", "vertex", "normal", "sound",  "level",  "entity", "script",
                                         "model",   "bone",   "frame",  "light",  "shadow", "door",   "key",
                                         "map",     "item",   "weapon", "armour", "quest",  "dialog"};
    data.resize(size);
    uint32_t state = seed * 2654435761u + 12345u;
    size_t at = 0;
    while (at < size) {
        state = state * 1664525u + 1013904223u;
        const char* word = kWords[(state >> 24) % 20];
        char piece[32];
        int length;
        if ((state >> 8) % 4 == 0)
            length = snprintf(piece, sizeof piece, "%s%u ", word, (state >> 12) % 1000);
        else if ((state >> 8) % 16 == 1)
            length = snprintf(piece, sizeof piece, "%c%c%c", char(state >> 3), char(state >> 11), char(state >> 19));
        else
            length = snprintf(piece, sizeof piece, "%s ", word);
        for (int i = 0; i < length && at < size; ++i) data[at++] = uint8_t(piece[i]);
    }
}

// Disk 3: many small LZW members (a few kilobytes each), as scripts, texts and configuration come.
uint64_t g_smallBytes = 0;

bool MakeSmallDisk(const std::string& path, uint64_t totalBytes, size_t fileCount) {
    bf::ArchiveWriter lzw;
    std::string error;
    if (!lzw.Create(path, 0, &error)) {
        fprintf(stderr, "bench_engine: %s\n", error.c_str());
        return false;
    }
    std::vector<uint8_t> data;
    const uint64_t average = totalBytes / fileCount;
    for (size_t i = 0; i < fileCount; ++i) {
        const uint64_t size = average / 4 + (uint64_t(i) * 2654435761u % (average * 3 / 2 + 1));
        FillFile(data, size, uint32_t(i) + 7777);
        const std::string relative = "Scripts" + std::to_string(i % 50) + "\\Part" + std::to_string(i) + ".TXT";
        if (!lzw.Add(bf::PrepareMember("DISK03\\" + relative, data.data(), data.size(), bf::PackMethod::Lzw,
                                       bf::kDefaultChunkSize, 0),
                     &error)) {
            fprintf(stderr, "bench_engine: %s\n", error.c_str());
            return false;
        }
        g_smallBytes += size;
        if (i % 1000 == 999) Progress("\rbench_engine: making the disk of small files: %zu of %zu", i + 1, fileCount);
    }
    Progress("\n");
    if (!lzw.Finish(&error)) {
        fprintf(stderr, "bench_engine: %s\n", error.c_str());
        return false;
    }
    fprintf(stderr, "bench_engine: %zu small files, %.1f MB\n", fileCount, g_smallBytes / 1048576.0);
    return true;
}

bool MakeData(uint64_t totalBytes, size_t fileCount, uint64_t smallBytes, size_t smallCount) {
    char pattern[] = "/tmp/bench-engine-XXXXXX";
    if (!mkdtemp(pattern)) return false;
    g_root = pattern;
    // The platform must never see the real prefix.
    setenv("WINEPREFIX", (g_root + "/prefix").c_str(), 1);
    setenv("XDG_DATA_HOME", (g_root + "/xdg").c_str(), 1);

    bf::ArchiveWriter lzw, stored;
    std::string error;
    fs::create_directories(g_root + "/media");
    if (!lzw.Create(g_root + "/media/disk01.cbf", 0, &error) ||
        !stored.Create(g_root + "/media/disk02.cbf", 0, &error)) {
        fprintf(stderr, "bench_engine: %s\n", error.c_str());
        return false;
    }
    std::vector<uint8_t> data;
    const uint64_t average = totalBytes / fileCount;
    for (size_t i = 0; i < fileCount; ++i) {
        // Sizes vary from a quarter to one and three quarters of the average; the last file takes the rest.
        uint64_t size = average / 4 + (uint64_t(i) * 2654435761u % (average * 3 / 2 + 1));
        if (i + 1 == fileCount) size = totalBytes > g_totalBytes ? totalBytes - g_totalBytes : 0;
        FillFile(data, size, uint32_t(i));
        const std::string relative =
            "Data" + std::to_string(i % 20) + "\\Sub" + std::to_string(i % 7) + "\\File" + std::to_string(i) + ".DAT";
        if (!lzw.Add(bf::PrepareMember("DISK01\\" + relative, data.data(), data.size(), bf::PackMethod::Lzw,
                                       bf::kDefaultChunkSize, 0),
                     &error) ||
            !stored.Add(bf::PrepareMember("DISK02\\" + relative, data.data(), data.size(), bf::PackMethod::Store,
                                          bf::kDefaultChunkSize, 0),
                        &error)) {
            fprintf(stderr, "bench_engine: %s\n", error.c_str());
            return false;
        }
        std::string host = g_root + "/unpacked/disk01/" + relative;
        for (char& c : host)
            if (c == '\\') c = '/';
        fs::create_directories(fs::path(host).parent_path());
        FILE* file = fopen(host.c_str(), "wb");
        if (!file || fwrite(data.data(), 1, data.size(), file) != data.size()) return false;
        fclose(file);
        g_totalBytes += size;
        if (i % 100 == 99) Progress("\rbench_engine: making the disk: %zu of %zu files", i + 1, fileCount);
    }
    Progress("\n");
    if (!lzw.Finish(&error) || !stored.Finish(&error)) {
        fprintf(stderr, "bench_engine: %s\n", error.c_str());
        return false;
    }
    fprintf(stderr, "bench_engine: %zu files, %.1f MB; LZW archive %.1f MB\n", fileCount, g_totalBytes / 1048576.0,
            fs::file_size(g_root + "/media/disk01.cbf") / 1048576.0);

    if (!MakeSmallDisk(g_root + "/media/disk03.cbf", smallBytes, smallCount)) return false;

    const std::string media = plat::HostToWindowsPath(g_root + "/media");
    BF_InitParams params = {"*.cbf", media.c_str(), nullptr, 0, 0, 0, 0};
    if (BF_Init(&params) != 1) return false;
    for (const char* disk : {"\\disk01.cbf", "\\disk02.cbf", "\\disk03.cbf"})
        if (BF_AddArchive((media + disk).c_str(), 0) != BF_OK) return false;
    return true;
}

// CPU seconds used so far by this process (all threads) and its finished children: the figure that does not
// depend on how busy the machine is.
double CpuSeconds() {
    double seconds = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage = {};
        getrusage(who, &usage);
        seconds +=
            usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
    return seconds;
}

// Reports the megabytes per CPU second of the timed part.
class CpuMeter {
  public:
    CpuMeter(benchmark::State& state, uint64_t bytes) : state_(state), bytes_(bytes), start_(CpuSeconds()) {}
    void Pause() { paused_ -= CpuSeconds(); }
    void Resume() { paused_ += CpuSeconds(); }
    ~CpuMeter() {
        const double used = CpuSeconds() - start_ - paused_;
        if (used > 0) state_.counters["cpu_MB/s"] = double(state_.iterations() * bytes_) / 1048576.0 / used;
    }

  private:
    benchmark::State& state_;
    uint64_t bytes_;
    double start_;
    double paused_ = 0;
};

void RemoveDestination() {
    std::error_code ignored;
    fs::remove_all(g_root + "/dest", ignored);
}

void BM_CpUnpacked(benchmark::State& state) {
    const std::string command = "cp -r '" + g_root + "/unpacked/disk01' '" + g_root + "/dest'";
    CpuMeter cpu(state, g_totalBytes);
    for (auto _ : state) {
        if (system(command.c_str()) != 0) state.SkipWithError("cp failed");
        state.PauseTiming();
        cpu.Pause();
        RemoveDestination();
        cpu.Resume();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * g_totalBytes));
}

// The disks by number: 1 large LZW members, 2 the same stored, 3 small LZW members.
const char* DiskFolder(int64_t disk) {
    return disk == 1 ? "DISK01" : disk == 2 ? "DISK02" : "DISK03";
}
uint64_t DiskBytes(int64_t disk) {
    return disk == 3 ? g_smallBytes : g_totalBytes;
}

// BigFile decoding a disk on the calling thread, as it did for the copy before the worker decoded ahead.
void BM_DecodeOnly(benchmark::State& state) {
    const uint64_t bytes = DiskBytes(state.range(0));
    const std::string pattern = std::string(DiskFolder(state.range(0))) + "\\*.*";
    std::vector<uint8_t> block(INST_COPY_BLOCK);
    CpuMeter cpu(state, bytes);
    for (auto _ : state) {
        BF_FindList listing = {};
        uint64_t read = 0;
        for (const char* name = BF_FindFirst(pattern.c_str(), 1, &listing); name; name = BF_FindNext(&listing)) {
            const BF_Handle handle = BF_Open(name, 0);
            uint32_t got;
            while ((got = BF_Read(handle, block.data(), INST_COPY_BLOCK)) > 0) read += got;
            BF_Close(handle);
        }
        if (read != bytes) state.SkipWithError("decoded size differs");
        benchmark::DoNotOptimize(block.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
}

// The digest of each file of a disk folder, by destination, as the manifest gives them; taken once per folder.
const std::map<std::string, std::array<uint8_t, plat::kSha256Bytes>>& Digests(const char* folder) {
    static std::map<std::string, std::map<std::string, std::array<uint8_t, plat::kSha256Bytes>>> byFolder;
    auto& digests = byFolder[folder];
    if (!digests.empty()) return digests;
    KeyedList* list = nullptr;
    BuildFileList(folder, &list, nullptr);
    int32_t count = 0;
    KL_GetCount(list, &count);
    std::vector<uint8_t> block(INST_COPY_BLOCK);
    for (int32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        void* data = nullptr;
        KL_GetAt(list, i, &id, &data);
        const auto* item = static_cast<const FileItem*>(data);
        plat::Sha256 hash;
        const BF_Handle in = BF_Open(item->source, 0);
        for (uint32_t got; in && (got = BF_Read(in, block.data(), INST_COPY_BLOCK)) > 0;) hash.Update(block.data(), got);
        if (in) BF_Close(in);
        hash.Final(digests[item->destination].data());
        KL_Release(list, id);
    }
    KL_Destroy(list, 1, 0);
    return digests;
}

// The worker as the copy page drives it: progress pointers set (or, with range 0 = 0, the per-block ones left
// null) and a page reading the progress under the mutex every 10 ms, on disk range 1; with range 2 = 1 every file
// is checked against its digest, as for media with a manifest.
void BM_WorkerCopy(benchmark::State& state) {
    const bool progress = state.range(0) != 0;
    const char* folder = DiskFolder(state.range(1));
    const uint64_t bytes = DiskBytes(state.range(1));
    const bool checked = state.range(2) != 0;
    const auto* digests = checked ? &Digests(folder) : nullptr;
    const std::string destination = plat::HostToWindowsPath(g_root) + "\\dest";
    uint64_t polls = 0;
    int32_t files = 0;
    CpuMeter cpu(state, bytes);
    for (auto _ : state) {
        state.PauseTiming();
        cpu.Pause();
        KeyedList* list = nullptr;
        uint32_t total = 0;
        BuildFileList(folder, &list, &total);
        int32_t count = 0;
        KL_GetCount(list, &count);
        files = count;
        for (int32_t i = 0; digests && i < count; ++i) {
            uint32_t id = 0;
            void* data = nullptr;
            KL_GetAt(list, i, &id, &data);
            auto* item = static_cast<FileItem*>(data);
            item->digest = digests->at(item->destination).data();
            KL_Release(list, id);
        }
        cpu.Resume();
        state.ResumeTiming();

        char name[INST_PATH_SIZE] = "";
        uint32_t status = 0, currentSize = 0, currentDone = 0, totalSize = 0, totalDone = 0;
        CopyParams params = {EventCreate(0),
                             MutexCreate(0),
                             destination.c_str(),
                             list,
                             name,
                             &status,
                             &currentSize,
                             progress ? &currentDone : nullptr,
                             &totalSize,
                             progress ? &totalDone : nullptr,
                             nullptr,
                             nullptr};
        CopyWorker* worker = CopyThreadStart(&params);
        EventWait(params.startedEvent, SYS_INFINITE);
        for (;;) {
            MutexWait(params.progressMutex, SYS_INFINITE);
            const uint32_t seen = status;
            benchmark::DoNotOptimize(totalDone + currentDone);
            MutexRelease(params.progressMutex);
            ++polls;
            if (seen != COPY_STATUS_COPYING) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        CopyThreadJoin(worker);
        if (status != COPY_STATUS_FINISHED) state.SkipWithError("the worker failed");
        EventClose(params.startedEvent);
        MutexClose(params.progressMutex);

        state.PauseTiming();
        cpu.Pause();
        RemoveDestination();
        cpu.Resume();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * bytes));
    state.counters["files"] = double(files);
    state.counters["polls"] = double(polls) / double(state.iterations());
}

BENCHMARK(BM_CpUnpacked)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DecodeOnly)->ArgName("disk")->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WorkerCopy)
    ->ArgNames({"progress", "disk", "checked"})
    ->Args({1, 1, 0})
    ->Args({1, 1, 1})
    ->Args({0, 1, 0})
    ->Args({1, 2, 0})
    ->Args({1, 2, 1})
    ->Args({0, 2, 0})
    ->Args({1, 3, 0})
    ->Args({1, 3, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// The console's report, keeping each run's bytes per second for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // In colour on a terminal only, as the library's own report.
    RatioReporter() : ConsoleReporter(isatty(1) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto rate = run.counters.find("bytes_per_second");
            if (!run.error_occurred && rate != run.counters.end()) rates_[run.benchmark_name()] = rate->second.value;
        }
    }
    // The worker on a disk against decoding it on one thread, as "1.23x", or "-" when either did not run.
    std::string Ratio(int disk, int checked) const {
        const auto worker = rates_.find("BM_WorkerCopy/progress:1/disk:" + std::to_string(disk) +
                                        "/checked:" + std::to_string(checked) + "/iterations:3/real_time");
        const auto decode = rates_.find("BM_DecodeOnly/disk:" + std::to_string(disk) + "/iterations:3/real_time");
        if (worker == rates_.end() || decode == rates_.end() || decode->second <= 0) return "-";
        char text[32];
        snprintf(text, sizeof text, "%.2fx", worker->second / decode->second);
        return text;
    }

  private:
    std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const char* mb = getenv("SETUP_BENCH_ENGINE_MB");
    const char* files = getenv("SETUP_BENCH_ENGINE_FILES");
    const char* smallMb = getenv("SETUP_BENCH_ENGINE_SMALL_MB");
    const char* smallFiles = getenv("SETUP_BENCH_ENGINE_SMALL_FILES");
    const uint64_t totalBytes = uint64_t(mb ? atoi(mb) : 500) << 20;
    const size_t fileCount = files ? size_t(atoi(files)) : 2000;
    const uint64_t smallBytes = uint64_t(smallMb ? atoi(smallMb) : 80) << 20;
    const size_t smallCount = smallFiles ? size_t(atoi(smallFiles)) : 20000;
    int result = 1;
    if (totalBytes > 0 && fileCount > 0 && smallBytes > 0 && smallCount > 0 &&
        MakeData(totalBytes, fileCount, smallBytes, smallCount)) {
        g_ready = true;
        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        printf("copy worker / one-thread decode-only on %u cores: large members %s (checked %s), small files %s "
               "(checked %s)\n",
               std::max(1u, std::thread::hardware_concurrency()), reporter.Ratio(1, 0).c_str(),
               reporter.Ratio(1, 1).c_str(), reporter.Ratio(3, 0).c_str(), reporter.Ratio(3, 1).c_str());
        result = 0;
    } else {
        fprintf(stderr, "bench_engine: could not make the test disk\n");
    }
    if (g_ready) BF_Exit();
    benchmark::Shutdown();
    if (!g_root.empty()) {
        std::error_code ignored;
        fs::remove_all(g_root, ignored);
    }
    return result;
}
