// Speed of installing through the whole program: the real setup on a virtual X server, driven by clicks from its
// start page to the ready page, then timed from the click that starts the copy until the installation is recorded
// in the hive, beside the copy worker alone on the same disks. While it copies, the window is grabbed four times a
// second: the page must keep changing (frames keep coming), and the longest stretch without a change is reported.
//
// The media: the demo's sources with game-like data files of SETUP_BENCH_INSTALL_MB megabytes in all (default 150)
// added to the payload, on three disks, made with mkmedia once per run.
// Each is measured three ways, side by side: as shipped (every file checked against the manifest checksums.sha256
// while it is copied, the installation journal kept), on the same media with a setup.cbf without the manifest (no
// check), and as shipped without the journal (SETUP_BENCH_NO_JOURNAL for the setup).
// With SETUP_BENCH_INSTALL_BEFORE naming another build's setup program, that program installs the media without the
// manifest as a fourth kind of the whole-program runs, for a side-by-side comparison with an earlier version.
// Usage: bench_install   (SETUP_BENCH_INSTALL_RUNS runs of each kind, default 3, the fastest kept). Needs Xvfb,
// xdotool and ImageMagick. It runs as one case of the test support's main, which gives it a scratch prefix, and is
// not one of the tests: it asserts no timing, it reports.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bigfile/bigfile.h"
#include "e2e/wizard/wizardrun.h"
#include "engine/engine.h"
#include "engine/journal.h"
#include "engine/manifest.h"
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

// The same media without the manifest: its setup.cbf packed again from its members less checksums.sha256. Answers
// the folder ("" on failure).
std::string UncheckedMedia(const std::string& media, const std::string& scratch, const std::string& cbftool) {
    const std::string out = scratch + "/media-unchecked", members = scratch + "/setup-members";
    fs::copy(media, out, fs::copy_options::recursive);
    fs::remove(out + "/setup.cbf");
    if (testsupport::RunProgram({cbftool, "extract", media + "/setup.cbf", members}, {}).exitCode != 0) return "";
    for (const auto& entry : fs::directory_iterator(members))
        if (entry.path().filename().string() == "CHECKSUMS.SHA256") fs::remove(entry.path());
    if (testsupport::RunProgram({cbftool, "pack", "--version", "1", out + "/setup.cbf", members}, {}).exitCode != 0)
        return "";
    return out;
}

// The copy worker alone on every disk of the media, as the copying page runs it: each disk mounted, listed and
// copied into `destination`, with each file given its digest when the media have the manifest. Seconds, or 0 when
// a disk failed; *cpu: the CPU seconds of all its threads meanwhile, the work done, which the machine's load
// hardly changes.
double WorkerAlone(const std::string& media, int disks, const std::string& destination, bool journaled, double* cpu) {
    const std::string folder = plat::HostToWindowsPath(media);
    const BF_InitParams files{"*.cbf", folder.c_str(), nullptr, 0, 0, 0, 0};
    if (BF_Init(&files) != 1) return 0;
    const std::string target = plat::HostToWindowsPath(destination);
    Manifest manifest;
    std::string error;
    const bool checked = BF_AddArchive((folder + "\\setup.cbf").c_str(), 0) == BF_OK && BF_Exists(INST_MANIFEST_NAME);
    if (checked) {
        const BF_Handle handle = BF_OpenEx(INST_MANIFEST_NAME, 0, 0);
        std::string bytes(size_t(BF_GetSize(handle)), '\0');
        BF_Read(handle, bytes.data(), uint32_t(bytes.size()));
        BF_Close(handle);
        if (!manifest.Parse(bytes.data(), bytes.size(), &error)) return 0;
    }
    InstallJournal journal;
    const std::string journalPath = plat::HostToWindowsPath(destination + ".journal");
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t cpuStart = std::clock();
    if (journaled) {
        JournalSettings settings;
        settings.gameFolder = plat::FullPath(target.c_str());
        settings.diskCount = disks;
        journal.Begin(journalPath.c_str(), settings);
    }
    bool ok = true;
    for (int disk = 1; ok && disk <= disks; ++disk) {
        char name[16];
        std::snprintf(name, sizeof name, "disk%02d", disk);
        ok = BF_AddArchive((folder + "\\" + name + ".cbf").c_str(), 0) == BF_OK;
        KeyedList* list = nullptr;
        if (ok) BuildFileList(name, &list, nullptr);
        int32_t count = 0;
        if (list && checked) KL_GetCount(list, &count);
        for (int32_t i = 0; i < count; ++i) {
            uint32_t id = 0;
            void* data = nullptr;
            KL_GetAt(list, i, &id, &data);
            auto* item = static_cast<FileItem*>(data);
            if (const ManifestEntry* entry = manifest.Find(item->destination)) item->digest = entry->digest;
            KL_Release(list, id);
        }
        INST_CopyProgress progress{};
        CopyParams params{EventCreate(0),      MutexCreate(0),    target.c_str(),     list,
                          progress.fileName,   &progress.status,  &progress.fileSize, &progress.fileDone,
                          &progress.diskTotal, &progress.diskDone, &progress.failure, journaled ? &journal : nullptr};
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
    if (journaled) journal.Complete();
    const double seconds = Since(start);
    *cpu = double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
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
    WholeRun Install(const e2e::Media& media, const e2e::Layout& layout, bool journaled) {
        WholeRun run;
        folder_ = testsupport::MakeTempDir();
        prefix_ = folder_ + "/prefix";
        environment_.clear();
        if (!journaled) environment_.push_back("SETUP_BENCH_NO_JOURNAL=1");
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
        // Install sits where Next was clicked a moment ago: the click helper would wait out the double-click time
        // first, and that wait is no part of the installation.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto start = std::chrono::steady_clock::now();
        Click(e2e::kNextX, e2e::kNextY);
        // A grab costs a process of ImageMagick's, and takes a good part of a second: four a second, on a thread of
        // their own, show the frames without slowing the copy much, and the hive is looked at every 10 ms for the
        // end meanwhile.
        std::atomic<bool> ended{false};
        auto lastChange = start;
        std::thread grabber([&] {
            e2e::Screen last = screen;
            while (!ended.load()) {
                const auto nextGrab = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
                e2e::Screen now = Grab();
                if (ended.load()) break;
                ++run.grabs;
                if (!now.Empty() && !(now == last)) {
                    ++run.changes;
                    run.longestStill = std::max(run.longestStill, Since(lastChange));
                    lastChange = std::chrono::steady_clock::now();
                    last = std::move(now);
                }
                std::this_thread::sleep_until(nextGrab);
            }
        });
        while (HiveKey(kUninstallKey).empty() && Since(start) < 600)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto end = std::chrono::steady_clock::now();
        run.seconds = std::chrono::duration<double>(end - start).count();
        ended.store(true);
        grabber.join();
        run.longestStill = std::max(run.longestStill, std::chrono::duration<double>(end - lastChange).count());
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
    const std::string cbftool = build.string() + "/tools/cbftool/cbftool";
    ASSERT_EQ(access(mkmedia.c_str(), X_OK), 0) << "build the mkmedia target first";
    ASSERT_EQ(access(cbftool.c_str(), X_OK), 0) << "build the cbftool target first";
    const std::string scratch = testsupport::MakeTempDir();

    std::printf("making the media (the demo and %llu MB of game data, three disks) ...\n",
                static_cast<unsigned long long>(extraBytes >> 20));
    std::fflush(stdout);
    const std::string media = MakeMedia(scratch, mkmedia, extraBytes);
    ASSERT_FALSE(media.empty());
    const std::string unchecked = UncheckedMedia(media, scratch, cbftool);
    ASSERT_FALSE(unchecked.empty());
    const std::string payload = scratch + "/sources/payload";
    const uint64_t payloadBytes = FolderBytes(payload);
    // The first disk also carries the setup program and its archive into the game folder.
    const uint64_t installedBytes =
        payloadBytes + fs::file_size(media + "/setup") + fs::file_size(media + "/setup.cbf");

    // The kinds take turns, so that a change of the machine's load falls on all of them alike.
    struct Kind {
        const char* name;
        std::string media;
        bool journaled;
    };
    const Kind kinds[] = {{"as shipped (SHA-256 checked, journal kept)", media, true},
                          {"without checking", unchecked, true},
                          {"without the journal", media, false}};
    constexpr int kKinds = 3;
    double worker[kKinds] = {}, workerCpu[kKinds] = {};
    for (int i = 0; i < runs; ++i)
        for (int k = 0; k < kKinds; ++k) {
            const std::string destination = scratch + "/worker";
            double cpu = 0;
            const double seconds = WorkerAlone(kinds[k].media, 3, destination, kinds[k].journaled, &cpu);
            std::error_code ignored;
            fs::remove_all(destination, ignored);
            fs::remove(destination + ".journal", ignored);
            ASSERT_GT(seconds, 0) << "the copy worker failed";
            worker[k] = worker[k] == 0 ? seconds : std::min(worker[k], seconds);
            workerCpu[k] = workerCpu[k] == 0 ? cpu : std::min(workerCpu[k], cpu);
        }

    // Another build's setup (SETUP_BENCH_INSTALL_BEFORE), taking its turn on the media without the manifest.
    const char* before = std::getenv("SETUP_BENCH_INSTALL_BEFORE");
    std::string beforeMedia;
    if (before) {
        beforeMedia = scratch + "/media-before";
        fs::copy(unchecked, beforeMedia, fs::copy_options::recursive);
        fs::copy_file(before, beforeMedia + "/setup", fs::copy_options::overwrite_existing);
    }
    const int wholeKinds = before ? kKinds + 1 : kKinds;
    WholeRun best[kKinds + 1];
    for (int i = 0; i < runs; ++i)
        for (int k = 0; k < wholeKinds; ++k) {
            const std::string& folder = k < kKinds ? kinds[k].media : beforeMedia;
            const char* name = k < kKinds ? kinds[k].name : "the other build's setup, without checking";
            const e2e::Layout layout(e2e::Media{folder, payload}, "ENG");
            const WholeRun run = Install(e2e::Media{folder, payload}, layout, k < kKinds ? kinds[k].journaled : true);
            ASSERT_GT(run.seconds, 0);
            std::printf("  run %d, %s: %.2f s, %d of %d grabs changed, longest still %.0f ms\n", i + 1, name,
                        run.seconds, run.changes, run.grabs, run.longestStill * 1000);
            if (best[k].seconds == 0 || run.seconds < best[k].seconds) best[k] = run;
        }

    std::printf("payload %.1f MB on 3 disks; installed with the setup's own copies %.1f MB\n",
                double(payloadBytes) / 1048576.0, double(installedBytes) / 1048576.0);
    double workerRate[kKinds], wholeRate[kKinds];
    for (int k = 0; k < kKinds; ++k) {
        workerRate[k] = double(payloadBytes) / worker[k] / 1048576.0;
        wholeRate[k] = double(installedBytes) / best[k].seconds / 1048576.0;
        std::printf("%s:\n", kinds[k].name);
        std::printf("  copy worker alone:       %.2f s  %.1f MB/s  (%.2f s CPU)\n", worker[k], workerRate[k],
                    workerCpu[k]);
        std::printf("  whole program (wizard):  %.2f s  %.1f MB/s  (%.2f x the worker; goal 0.8 x)\n",
                    best[k].seconds, wholeRate[k], wholeRate[k] / workerRate[k]);
        std::printf("  frames while copying:    %d changes in %d grabs, longest still stretch %.0f ms\n",
                    best[k].changes, best[k].grabs, best[k].longestStill * 1000);
    }
    std::printf("checked / without checking: copy worker %.2f x, whole program %.2f x (goal 0.9 x)\n",
                workerRate[0] / workerRate[1], wholeRate[0] / wholeRate[1]);
    // The hash is work added, not moved: once the copy keeps every core busy, no overlap makes it free.
    std::printf("the check's CPU: copy worker +%.2f s; with all cores kept busy it could reach at most %.2f x\n",
                workerCpu[0] - workerCpu[1], workerCpu[1] / workerCpu[0]);
    std::printf("installation journal: copy worker %+.1f %%, whole program %+.1f %% (goal at most +5 %%)\n",
                (worker[0] / worker[2] - 1) * 100, (best[0].seconds / best[2].seconds - 1) * 100);
    if (before)
        std::printf("the other build's setup (%s): whole program %.2f s; this build as shipped %.2f x as fast, "
                    "without checking %.2f x\n",
                    before, best[kKinds].seconds, best[kKinds].seconds / best[0].seconds,
                    best[kKinds].seconds / best[1].seconds);
}
