// Speed of installing through the whole program: the real setup on a virtual X server, driven by clicks from its
// start page to the ready page, then timed from the click that starts the copy until the installation is recorded
// in the hive, beside the copy worker alone on the same disks. While it copies, the window is grabbed four times a
// second: the page must keep changing (frames keep coming), and the longest stretch without a change is reported.
//
// The media: the demo's sources with game-like data files of SETUP_BENCH_INSTALL_MB megabytes in all (default 150)
// added to the payload, on three disks, made with mkmedia once per run.
// Usage: bench_install   (SETUP_BENCH_INSTALL_RUNS runs of each kind, default 3, the fastest kept). Needs Xvfb,
// xdotool and ImageMagick. It runs as one case of the test support's main, which gives it a scratch prefix, and is
// not one of the tests: it asserts no timing, it reports.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bigfile/bigfile.h"
#include "e2e/wizard/wizardrun.h"
#include "engine/engine.h"
#include "platform/platform.h"
#include "shell/media/testmedia.h"
#include "support/programs.h"
#include "support/testsupport.h"
#include "system/system.h"
#include "wizard/copyview.h"

namespace fs = std::filesystem;

namespace {

constexpr int32_t kWelcome = 202, kLicence = 203, kDestination = 204, kShortcuts = 205, kComponent = 208, kReady = 209,
                  kFinishedExtra = 212;
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Selvaran";

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Game-like bytes: words and numbers that LZW packs to about half.
std::string GameData(size_t size, uint32_t seed) {
    static const char* const kWords[] = {"texture", "vertex", "sound", "level", "entity", "script", "model", "frame"};
    std::string data;
    data.reserve(size);
    uint32_t state = seed * 2654435761u + 12345u;
    while (data.size() < size) {
        state = state * 1664525u + 1013904223u;
        data.append(kWords[(state >> 24) % 8]).append(std::to_string((state >> 12) % 997)).append(1, ' ');
    }
    data.resize(size);
    return data;
}

uint64_t FolderBytes(const std::string& folder) {
    uint64_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) bytes += entry.file_size();
    return bytes;
}

// The media under `scratch`: answers its folder ("" when mkmedia failed).
std::string MakeMedia(const std::string& scratch, const std::string& mkmedia, uint64_t extraBytes) {
    const std::string sources = scratch + "/sources", media = scratch + "/media";
    if (testsupport::RunProgram({mkmedia, "sources", sources}, {}).exitCode != 0) return "";
    constexpr int kFiles = 24;
    fs::create_directories(sources + "/payload/data/levels");
    for (int i = 0; i < kFiles; ++i)
        testsupport::WriteFile(sources + "/payload/data/levels/level" + std::to_string(i) + ".dat",
                               GameData(extraBytes / kFiles, uint32_t(i)));
    // Room for it all: the required space (string 308) raised to the installed megabytes and a half.
    std::string data = testsupport::ReadFile(sources + "/Data.txt");
    const size_t setting = data.find("#308:");
    const size_t text = setting == std::string::npos ? setting : data.find("#ENG ", setting);
    if (text == std::string::npos) return "";
    const size_t end = data.find('\n', text);
    data.replace(text, end - text, "#ENG " + std::to_string((FolderBytes(sources + "/payload") >> 20) * 3 / 2 + 50));
    testsupport::WriteFile(sources + "/Data.txt", data);
    const testsupport::ProgramRun run =
        testsupport::RunProgram({mkmedia, "build", "--payload", sources + "/payload", "--data", sources + "/Data.txt",
                                 "--languages", sources + "/Languages", "--icons", sources + "/Icons", "--pictures",
                                 sources + "/Setup", "--disks", "3", "--program", testmedia::SetupProgram(), media},
                                {});
    if (run.exitCode != 0) {
        std::fprintf(stderr, "mkmedia build failed:\n%s%s", run.out.c_str(), run.err.c_str());
        return "";
    }
    return media;
}

// The copy worker alone on every disk of the media, as the copying page runs it: each disk mounted, listed and
// copied into `destination`. Seconds, or 0 when a disk failed.
double WorkerAlone(const std::string& media, int disks, const std::string& destination) {
    const std::string folder = plat::HostToWindowsPath(media);
    const BF_InitParams files{"*.cbf", folder.c_str(), nullptr, 0, 0, 0, 0};
    if (BF_Init(&files) != 1) return 0;
    const std::string target = plat::HostToWindowsPath(destination);
    const auto start = std::chrono::steady_clock::now();
    bool ok = true;
    for (int disk = 1; ok && disk <= disks; ++disk) {
        char name[16];
        std::snprintf(name, sizeof name, "disk%02d", disk);
        ok = BF_AddArchive((folder + "\\" + name + ".cbf").c_str(), 0) == BF_OK;
        KeyedList* list = nullptr;
        if (ok) BuildFileList(name, &list, nullptr);
        INST_CopyProgress progress{};
        CopyParams params{EventCreate(0),      MutexCreate(0),    target.c_str(),     list,
                          progress.fileName,   &progress.status,  &progress.fileSize, &progress.fileDone,
                          &progress.diskTotal, &progress.diskDone, &progress.failure};
        g_CopyAbort.store(0);
        CopyWorker* worker = ok ? CopyThreadStart(&params) : nullptr;
        if (worker) {
            EventWait(params.startedEvent, SYS_INFINITE);
            CopyThreadJoin(worker);
        }
        ok = worker && progress.status == COPY_STATUS_FINISHED;
        EventClose(params.startedEvent);
        MutexClose(params.progressMutex);
    }
    const double seconds = Since(start);
    BF_Exit();
    return ok ? seconds : 0;
}

struct WholeRun {
    double seconds = 0;       // from the click to the recorded installation
    int grabs = 0;            // screens grabbed meanwhile
    int changes = 0;          // of them, different from the one before
    double longestStill = 0;  // the longest stretch of grabs without a change, in seconds
};

class InstallSpeed : public e2e::WizardRun {
  protected:
    WholeRun Install(const e2e::Media& media, const e2e::Layout& layout) {
        WholeRun run;
        folder_ = testsupport::MakeTempDir();
        prefix_ = folder_ + "/prefix";
        Start(media.folder + "/setup");
        ChooseLanguage(0);
        e2e::Screen screen = WaitForWizard(layout.Text(300));
        int32_t x = 0, y = 0;
        layout.MenuPoint(1, false, &x, &y);
        screen = Turn(x, y, screen, layout, kWelcome);
        for (int32_t header : {kLicence, kDestination, kShortcuts, 0, kComponent, kReady})
            screen = Next(screen, layout, header);
        if (layout.Header(screen) != kReady) {
            ADD_FAILURE() << "the ready page did not come";
            return run;
        }
        const auto start = std::chrono::steady_clock::now();
        Click(e2e::kNextX, e2e::kNextY);
        auto lastChange = start;
        e2e::Screen last = screen;
        // A grab costs a process of ImageMagick's: four a second show the frames without slowing the copy much.
        // The hive is looked at every 10 ms for the end.
        auto nextGrab = start;
        while (HiveKey(kUninstallKey).empty() && Since(start) < 600) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            if (std::chrono::steady_clock::now() < nextGrab) continue;
            nextGrab = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
            e2e::Screen now = Grab();
            ++run.grabs;
            if (!now.Empty() && !(now == last)) {
                ++run.changes;
                run.longestStill = std::max(run.longestStill, Since(lastChange));
                lastChange = std::chrono::steady_clock::now();
                last = std::move(now);
            }
        }
        run.seconds = Since(start);
        run.longestStill = std::max(run.longestStill, Since(lastChange));
        WaitForHeader(layout, kFinishedExtra);
        testsupport::Finish(child_, 1);
        child_ = testsupport::Child{};
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
        return run;
    }
};

}  // namespace

TEST_F(InstallSpeed, TheWizardCopiesAsFastAsTheWorker) {
    const char* runsText = std::getenv("SETUP_BENCH_INSTALL_RUNS");
    const int runs = runsText ? std::max(1, std::atoi(runsText)) : 3;
    const char* megabytes = std::getenv("SETUP_BENCH_INSTALL_MB");
    const uint64_t extraBytes = uint64_t(megabytes ? std::atoi(megabytes) : 150) << 20;
    // The build folder this program belongs to: mkmedia is taken from it (the setup, by the fixture, too).
    const fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
    const std::string mkmedia = build.string() + "/tools/mkmedia/mkmedia";
    ASSERT_EQ(access(mkmedia.c_str(), X_OK), 0) << "build the mkmedia target first";
    const std::string scratch = testsupport::MakeTempDir();

    std::printf("making the media (the demo and %llu MB of game data, three disks) ...\n",
                static_cast<unsigned long long>(extraBytes >> 20));
    std::fflush(stdout);
    const std::string media = MakeMedia(scratch, mkmedia, extraBytes);
    ASSERT_FALSE(media.empty());
    const std::string payload = scratch + "/sources/payload";
    const uint64_t payloadBytes = FolderBytes(payload);
    // The first disk also carries the setup program and its archive into the game folder.
    const uint64_t installedBytes =
        payloadBytes + fs::file_size(media + "/setup") + fs::file_size(media + "/setup.cbf");

    double worker = 0;
    for (int i = 0; i < runs; ++i) {
        const std::string destination = scratch + "/worker";
        const double seconds = WorkerAlone(media, 3, destination);
        std::error_code ignored;
        fs::remove_all(destination, ignored);
        ASSERT_GT(seconds, 0) << "the copy worker failed";
        worker = worker == 0 ? seconds : std::min(worker, seconds);
    }

    const e2e::Layout layout(e2e::Media{media, payload}, "ENG");
    WholeRun best;
    for (int i = 0; i < runs; ++i) {
        const WholeRun run = Install(e2e::Media{media, payload}, layout);
        ASSERT_GT(run.seconds, 0);
        std::printf("  run %d: %.2f s, %d of %d grabs changed, longest still %.0f ms\n", i + 1, run.seconds,
                    run.changes, run.grabs, run.longestStill * 1000);
        if (best.seconds == 0 || run.seconds < best.seconds) best = run;
    }

    const double workerRate = double(payloadBytes) / worker / 1048576.0;
    const double wholeRate = double(installedBytes) / best.seconds / 1048576.0;
    std::printf("payload %.1f MB on 3 disks; installed with the setup's own copies %.1f MB\n",
                double(payloadBytes) / 1048576.0, double(installedBytes) / 1048576.0);
    std::printf("copy worker alone:       %.2f s  %.1f MB/s\n", worker, workerRate);
    std::printf("whole program (wizard):  %.2f s  %.1f MB/s  (%.2f x the worker; goal 0.8 x)\n", best.seconds,
                wholeRate, wholeRate / workerRate);
    std::printf("frames while copying:    %d changes in %d grabs, longest still stretch %.0f ms\n", best.changes,
                best.grabs, best.longestStill * 1000);
}
