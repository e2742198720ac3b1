// Start-up time of the setup, beside the BF_AddArchive of setup.cbf alone and the copy of setup.cbf to the
// temporary folder that precedes it:
// - BM_ProcessToFirstFrame: the real `setup` from its exec to the first frame shown in its window, seen from
//   outside on the X display: the window appears, and its pixels are polled until the page is drawn. Runs only
//   with a display (under `xvfb-run -a -s "-screen 0 1024x768x24"`, say).
// - BM_StartUpToFirstFrame: the same inside this process, from INST_Init through INST_InitGUI, INST_StartWizard
//   and the first frame update (no exec, no loading of the program).
//
// Media: SETUP_BENCH_MEDIA names a distribution folder; without it `mkmedia demo --small` makes the demo in the
// scratch folder (or, when mkmedia is not built, a small distribution of one language is written there). The
// demo has three languages, so a first start shows the language dialog as its first frame (process benchmark,
// argument 0); with the installation registered in the prefix (argument 1, and the in-process benchmark) the
// language stored at installation is used and the first frame is the desktop. The window uses SDL's headless driver
// unless SDL_VIDEODRIVER says otherwise.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <benchmark/benchmark.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "benchsupport.h"
#include "bigfile/bigfile.h"
#include "engine/engine.h"
#include "platform/platform.h"
#include "shell/app.h"
#include "shell/installer.h"
#include "wizard/wizard.h"
#include "shell/media/testmedia.h"

namespace fs = std::filesystem;

extern char** environ;

namespace {

std::string g_media;        // host folder of the distribution
std::string g_commandLine;  // as the system would report it for the setup in that folder
std::string g_archiveWin;   // Windows path of its setup.cbf
std::string g_program;      // host path of the setup program beside the media

bool Prepare() {
    if (!getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (const char* media = getenv("SETUP_BENCH_MEDIA")) {
        g_media = fs::absolute(media).string();
    } else {
        g_media = bench::ScratchFolder() + "/media";
        std::string problem;
        if (testmedia::MkmediaDemo(g_media, &problem).empty()) {
            fprintf(stderr, "bench_startup: %s; a distribution of one language stands in\n", problem.c_str());
            if (testmedia::Write(testmedia::Demo({"ENG"}), g_media, &problem).empty()) {
                fprintf(stderr, "bench_startup: %s\n", problem.c_str());
                return false;
            }
        }
    }
    g_program = g_media + "/setup";
    const std::string folder = plat::HostToWindowsPath(g_media);
    g_commandLine = "\"" + folder + "\\setup\"";
    g_archiveWin = folder + "\\setup.cbf";
    if (!fs::exists(g_media + "/setup.cbf")) {
        fprintf(stderr, "bench_startup: %s has no setup.cbf\n", g_media.c_str());
        return false;
    }
    // The installation of the demo in this process's prefix, in English.
    const SysHandle entry = RegCreate("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Selvaran");
    RegSetString(entry, "UninstallString", "C:\\Games\\Selvaran\\Uninst.exe");
    RegClose(entry);
    const SysHandle version = RegCreate("SOFTWARE\\Quorvant\\Selvaran\\Version Info");
    RegSetDword(version, "Language", 1);
    RegClose(version);
    return true;
}

void BM_StartUpToFirstFrame(benchmark::State& state) {
    for (auto _ : state) {
        APP_ParseCommandLine(g_commandLine.c_str());
        if (!INST_Init(nullptr) || !INST_InitGUI()) {
            state.SkipWithError("the setup does not start from this media");
            INST_Exit();
            break;
        }
        INST_StartWizard();
        INST_DesktopUpdate();
        state.PauseTiming();
        INST_Exit();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

using Clock = std::chrono::steady_clock;

// The first pixel of the window that is not black, polled every half millisecond; false after `seconds`.
bool WaitForDrawnWindow(Display* display, Clock::time_point deadline) {
    const Window root = DefaultRootWindow(display);
    Window shown = 0;
    while (Clock::now() < deadline) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && event.xmap.event == root) shown = event.xmap.window;
        }
        if (shown) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, shown, &attributes) && attributes.width > 20 && attributes.height > 20) {
                XImage* image =
                    XGetImage(display, shown, attributes.width / 2, attributes.height / 2, 1, 1, AllPlanes, ZPixmap);
                const unsigned long pixel = image ? XGetPixel(image, 0, 0) : 0;
                if (image) XDestroyImage(image);
                if (pixel & 0xFFFFFF) return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return false;
}

// Argument 0: a first start (the demo asks for the language); 1: the game is installed.
void BM_ProcessToFirstFrame(benchmark::State& state) {
    Display* display = getenv("DISPLAY") ? XOpenDisplay(nullptr) : nullptr;
    if (!display) {
        state.SkipWithError("no X display (run under xvfb-run)");
        return;
    }
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    const bool installed = state.range(0) == 1;
    const std::string prefix =
        "WINEPREFIX=" + (installed ? plat::PrefixPath() : bench::ScratchFolder() + "/first-start-prefix");
    std::string video = "SDL_VIDEODRIVER=x11", answers = "SETUP_MSGBOX_ANSWERS=cancel";
    std::string program = g_program;
    std::vector<char*> environment;
    for (char** entry = environ; *entry; ++entry)
        if (strncmp(*entry, "WINEPREFIX=", 11) && strncmp(*entry, "SDL_VIDEODRIVER=", 16))
            environment.push_back(*entry);
    environment.push_back(const_cast<char*>(prefix.c_str()));
    environment.push_back(video.data());
    environment.push_back(answers.data());
    environment.push_back(nullptr);
    char* argv[] = {program.data(), nullptr};
    for (auto _ : state) {
        XSync(display, True);  // forget the windows of earlier runs
        const Clock::time_point start = Clock::now();
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv, environment.data()) != 0) {
            state.SkipWithError("cannot start the setup");
            break;
        }
        const bool drawn = WaitForDrawnWindow(display, start + std::chrono::seconds(20));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!drawn) {
            state.SkipWithError("no window was drawn");
            break;
        }
    }
    XCloseDisplay(display);
}
BENCHMARK(BM_ProcessToFirstFrame)
    ->ArgName("installed")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(20);

// BigFile as start-up leaves it just before the mount.
struct Files {
    Files() {
        const SysInitParams params{12, "inst.log", nullptr};
        SysInit(&params);
        folder = plat::HostToWindowsPath(g_media) + "\\";
        Start();
    }
    ~Files() {
        BF_Exit();
        SysExit();
    }
    void Start() {
        const BF_InitParams files{"*.cbf", folder.c_str(), nullptr, 1, 0, 0, 0};
        BF_Init(&files);
    }
    std::string folder;
};

void BM_AddArchiveOfSetupCbf(benchmark::State& state) {
    Files files;
    for (auto _ : state) {
        if (BF_AddArchive(g_archiveWin.c_str(), 0) != BF_OK) {
            state.SkipWithError("setup.cbf does not mount");
            break;
        }
        state.PauseTiming();
        BF_Exit();
        files.Start();
        state.ResumeTiming();
    }
    state.counters["archive_bytes"] = static_cast<double>(fs::file_size(g_media + "/setup.cbf"));
}
BENCHMARK(BM_AddArchiveOfSetupCbf)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopySetupCbfToTemp(benchmark::State& state) {
    Files files;
    char copy[INST_PATH_SIZE];
    for (auto _ : state)
        if (!CopyToTemp(g_archiveWin.c_str(), copy)) {
            state.SkipWithError("setup.cbf cannot be copied");
            break;
        }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fs::file_size(g_media + "/setup.cbf")));
}
BENCHMARK(BM_CopySetupCbfToTemp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return bench::RunInScratch(argc, argv, "startup", Prepare);
}
