// Speed of copying through the copying page: the copy worker alone (started, waited for, nothing else running)
// beside the whole copy view on a desktop, whose main loop runs frames as the setup's does (Update, then a wait
// of up to 10 ms) and reads the progress into the bars on every tick. The view must not slow the copy, and
// frames must keep coming while the worker copies: the counters give the frames per second and the longest gap
// between two frames. One disk of SETUP_BENCH_COPYVIEW_MB megabytes (default 200) in SETUP_BENCH_COPYVIEW_FILES
// LZW-packed files (default 800), copied into a scratch prefix.
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "benchsupport.h"
#include "bigfile/bigfile.h"
#include "bigfile/cbfwriter.h"
#include "engine/engine.h"
#include "engine/state.h"
#include "guib/manager.h"
#include "guib/masterwindow.h"
#include "guib/panel.h"
#include "platform/platform.h"
#include "strings/stringids.h"
#include "strings/strings.h"
#include "wizard/copyview.h"

namespace fs = std::filesystem;

namespace {

uint64_t g_totalBytes = 0;
std::string g_destination;  // Windows path the copies go to
c_GUIB_Manager* g_manager = nullptr;
c_GUIB_MasterWindow* g_desktop = nullptr;

// CPU seconds of the whole process (every thread), or of the calling thread alone.
double CpuSeconds(int who = RUSAGE_SELF) {
    rusage usage = {};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Game-like bytes: words and numbers that LZW packs to about half.
void FillFile(std::vector<uint8_t>& data, size_t size, uint32_t seed) {
    static const char* const kWords[] = {"texture", "vertex", "sound", "level", "entity", "script", "model", "frame"};
    data.resize(size);
    uint32_t state = seed * 2654435761u + 12345u;
    for (size_t at = 0; at < size;) {
        state = state * 1664525u + 1013904223u;
        char piece[32];
        const int length = std::snprintf(piece, sizeof piece, "%s%u ", kWords[(state >> 24) % 8], (state >> 12) % 997);
        for (int i = 0; i < length && at < size; ++i) data[at++] = uint8_t(piece[i]);
    }
}

bool Prepare() {
    const char* mb = std::getenv("SETUP_BENCH_COPYVIEW_MB");
    const char* files = std::getenv("SETUP_BENCH_COPYVIEW_FILES");
    const uint64_t totalBytes = uint64_t(mb ? std::atoi(mb) : 200) << 20;
    const uint64_t fileCount = files ? uint64_t(std::atoi(files)) : 800;
    if (totalBytes == 0 || fileCount == 0) return false;
    const std::string root = bench::ScratchFolder();
    fs::create_directories(root + "/media");
    bf::ArchiveWriter writer;
    std::string error;
    if (!writer.Create(root + "/media/disk01.cbf", 0, &error)) return false;
    std::vector<uint8_t> data;
    for (uint64_t i = 0; i < fileCount; ++i) {
        const uint64_t size = i + 1 == fileCount ? totalBytes - g_totalBytes : totalBytes / fileCount;
        FillFile(data, size, uint32_t(i));
        const std::string name = "DISK01\\Data" + std::to_string(i % 16) + "\\File" + std::to_string(i) + ".DAT";
        if (!writer.Add(
                bf::PrepareMember(name, data.data(), data.size(), bf::PackMethod::Lzw, bf::kDefaultChunkSize, 0),
                &error))
            return false;
        g_totalBytes += size;
    }
    if (!writer.Finish(&error)) return false;
    std::fprintf(stderr, "bench_copyview: %llu files, %.1f MB\n", static_cast<unsigned long long>(fileCount),
                 double(g_totalBytes) / 1048576.0);

    const std::string media = plat::HostToWindowsPath(root + "/media");
    const BF_InitParams params{"*.cbf", media.c_str(), nullptr, 0, 0, 0, 0};
    if (BF_Init(&params) != 1) return false;
    // Mounted here for the worker alone; the view mounts it again as the setup does, which serves the same names.
    if (BF_AddArchive((media + "\\disk01.cbf").c_str(), 0) != BF_OK) return false;
    g_destination = plat::HostToWindowsPath(root) + "\\dest";
    std::snprintf(g_App.sourceFolder, APP_PATH_SIZE, "%s\\", media.c_str());

    // The setup's desktop with a default font, so the bars and the file name are drawn as they would be.
    const GUIB_InitOptions options{1};
    if (GUI_Init(&options, &g_manager) != 0) return false;
    const GUIB_CreateInfo info{0, 0, 640, 284, 0, 0, nullptr, g_manager, nullptr, 0};
    g_desktop = new c_GUIB_MasterWindow(&info);
    if (g_desktop->SetOutput(1, nullptr) != 0) return false;
    const GUIB_CreateInfo backdrop{0, 0, 640, 284, 0, 0, g_desktop, g_manager, nullptr, 0};
    new c_GUIB_Panel(&backdrop);
    ML_SetString(STR_COPY_FILE_CAPTION, "Copying file:");
    ML_SetString(STR_COPY_TOTAL_CAPTION, "Total progress:");
    g_Wizard.diskCount = 1;
    return true;
}

void Finish() {
    if (g_desktop) g_desktop->Release();
    g_desktop = nullptr;
    GUI_Exit();
    BF_Exit();
    ML_FreeAll();
}

void RemoveDestination() {
    std::string host;
    if (!plat::ResolvePath(g_destination.c_str(), &host)) return;
    std::error_code ignored;
    fs::remove_all(host, ignored);
}

double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Run {
    double wall = 0;        // listing and copying
    double cpu = 0;         // of every thread meanwhile
    double records = 0;     // the view's recording after the last disk
    double frameCpu = 0;    // of the main thread in the frames while the worker copied
    double longestGap = 0;  // between two frames while the worker copied, in ms
    uint64_t frames = 0;    // while the worker copied
};

// The worker alone, as the page starts it: the disk listed, the handshake, and nothing else until it ends.
Run WorkerAlone() {
    Run run;
    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    KeyedList* list = nullptr;
    BuildFileList("DISK01", &list, nullptr);
    INST_CopyProgress progress{};
    CopyParams params{EventCreate(0),      MutexCreate(0),    g_destination.c_str(), list,
                      progress.fileName,   &progress.status,  &progress.fileSize,    &progress.fileDone,
                      &progress.diskTotal, &progress.diskDone, &progress.failure, nullptr};
    g_CopyAbort.store(0);
    CopyWorker* worker = CopyThreadStart(&params);
    EventWait(params.startedEvent, SYS_INFINITE);
    CopyThreadJoin(worker);
    run.wall = Since(start);
    run.cpu = CpuSeconds() - cpuStart;
    EventClose(params.startedEvent);
    MutexClose(params.progressMutex);
    if (progress.status != COPY_STATUS_FINISHED) run.wall = 0;
    return run;
}

// The copy view on the desktop, driven by the setup's main loop (a frame, then a wait of up to 10 ms). The copy
// runs from the view's creation (which mounts, lists and starts the worker) to the frame that finds the worker
// done; that frame then writes the records, timed on their own.
Run CopyView() {
    Run run;
    const double cpuStart = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    StrCopy(g_Wizard.destinationFolder, g_destination.c_str());
    const GUIB_CreateInfo page{250, 97, 292, 160, 0, 0, g_desktop, g_manager, nullptr, 0};
    auto* view = new c_INST_CopyView(&page);
    view->Begin();
    auto last = std::chrono::steady_clock::now();
    while (view->IsCopying()) {
        const auto frameStart = std::chrono::steady_clock::now();
        run.longestGap = std::max(run.longestGap, std::chrono::duration<double, std::milli>(frameStart - last).count());
        last = frameStart;
        const double frameCpuStart = ThreadCpuSeconds();
        g_desktop->Update();
        if (!view->IsCopying()) {
            run.wall = std::chrono::duration<double>(frameStart - start).count();
            run.records = Since(frameStart);
            break;
        }
        run.frameCpu += ThreadCpuSeconds() - frameCpuStart;
        ++run.frames;
        plat::WaitForInput(10);
    }
    run.cpu = CpuSeconds() - cpuStart;
    if (!view->IsOver()) run.wall = 0;
    view->Release();
    g_desktop->Update();
    return run;
}

void CleanUp(benchmark::State& state) {
    state.PauseTiming();
    INST_Remove(0, 0);
    RemoveDestination();
    state.ResumeTiming();
}

void Report(benchmark::State& state, const Run& total) {
    const double megabytes = double(state.iterations() * g_totalBytes) / 1048576.0;
    state.SetBytesProcessed(int64_t(state.iterations() * g_totalBytes));
    if (total.wall > 0) state.counters["copy_MB/s"] = megabytes / total.wall;
    if (total.cpu > 0) state.counters["cpu_MB/s"] = megabytes / total.cpu;
    if (total.frames > 0) {
        state.counters["frames/s"] = double(total.frames) / total.wall;
        state.counters["frame_cpu_us"] = total.frameCpu * 1e6 / double(total.frames);
        state.counters["longest_gap_ms"] = total.longestGap;
        state.counters["records_ms"] = total.records * 1000.0 / double(state.iterations());
    }
}

void Add(Run* total, const Run& run) {
    if (run.wall <= 0) total->wall = -1e9;  // a failed run spoils the figure
    total->wall += run.wall;
    total->cpu += run.cpu;
    total->records += run.records;
    total->frameCpu += run.frameCpu;
    total->frames += run.frames;
    total->longestGap = std::max(total->longestGap, run.longestGap);
}

void BM_WorkerAlone(benchmark::State& state) {
    Run total;
    for (auto _ : state) {
        Add(&total, WorkerAlone());
        CleanUp(state);
    }
    Report(state, total);
}

void BM_CopyView(benchmark::State& state) {
    Run total;
    for (auto _ : state) {
        Add(&total, CopyView());
        CleanUp(state);
    }
    Report(state, total);
}

// Both, one after the other in every iteration and in turns first, so that both meet the same load of a shared
// machine: vs_worker is the view's throughput over the worker's.
void BM_ViewAgainstWorker(benchmark::State& state) {
    Run worker, view;
    int turn = 0;
    for (auto _ : state) {
        for (int i = 0; i < 2; ++i) {
            if ((i + turn) % 2 == 0)
                Add(&worker, WorkerAlone());
            else
                Add(&view, CopyView());
            CleanUp(state);
        }
        ++turn;
    }
    Report(state, view);
    state.SetBytesProcessed(int64_t(2 * state.iterations() * g_totalBytes));  // each iteration copies twice
    if (worker.wall > 0 && view.wall > 0) {
        const double megabytes = double(state.iterations() * g_totalBytes) / 1048576.0;
        state.counters["worker_MB/s"] = megabytes / worker.wall;
        if (worker.cpu > 0) state.counters["worker_cpu_MB/s"] = megabytes / worker.cpu;
        state.counters["vs_worker"] = worker.wall / view.wall;
    }
}

BENCHMARK(BM_WorkerAlone)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_CopyView)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ViewAgainstWorker)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(6);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    return bench::RunInScratch(argc, argv, "copyview", Prepare, Finish);
}
