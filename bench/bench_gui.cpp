// Frame update of the desktop: the work of a frame in which nothing changed (it must compose and transfer
// nothing), full recomposition of a 640 x 284 desktop with 50 overlapping objects (frames per second, with and
// without the window transfer), and the main loop's CPU use over 10 idle seconds (set SETUP_BENCH_IDLE_SECONDS to
// change the span). A desktop full of widgets gives the cost of an idle frame, of a hover change and of a full
// repaint. The window uses SDL's headless driver unless SDL_VIDEODRIVER says otherwise.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>

#include "guib/manager.h"
#include "guib/masterwindow.h"
#include "guib/panel.h"
#include "guib/widgets/button.h"
#include "guib/widgets/checkbox.h"
#include "guib/widgets/label.h"
#include "guib/widgets/messagebox.h"
#include "guib/widgets/progressbar.h"
#include "platform/platform.h"
#include "platform/window.h"

namespace {

double CpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A desktop with a background and 50 overlapping panels, some of them half transparent; settled, so that
// nothing is dirty or queued.
struct Scene {
    explicit Scene(bool window) {
        GUIB_InitOptions options{0};
        GUI_Init(&options, &manager);
        GUIB_CreateInfo info{0, 0, 640, 284, 0, 0, nullptr, manager, nullptr, 0};
        desktop = new c_GUIB_MasterWindow(&info);
        if (window) desktop->SetOutput(1, nullptr);
        info.parent = desktop;
        auto* back = new c_GUIB_Panel(&info);
        GUIB_PanelBackground background{0xFF203040u, nullptr, 0};
        back->SetBackground(&background);
        for (int i = 0; i < 50; ++i) {
            info = GUIB_CreateInfo{(i * 37) % 520, (i * 23) % 200, 120, 84, 0, 0, desktop, manager, nullptr, 0};
            auto* panel = new c_GUIB_Panel(&info);
            background.colour = (i % 3 == 0 ? 0x80000000u : 0xFF000000u) | (0x10305Fu * uint32_t(i + 1) & 0xFFFFFFu);
            panel->SetBackground(&background);
        }
        for (int i = 0; i < 3; ++i) desktop->Update();
    }
    ~Scene() {
        desktop->Release();
        GUI_Exit();
    }
    c_GUIB_Manager* manager = nullptr;
    c_GUIB_MasterWindow* desktop = nullptr;
};

void BM_IdleFrame(benchmark::State& state) {
    Scene scene(true);
    const plat::WindowStats before = plat::GetWindowStats();
    const GUIB_FrameStats totalBefore = scene.desktop->GetTotalStats();
    for (auto _ : state) scene.desktop->Update();
    const plat::WindowStats after = plat::GetWindowStats();
    const GUIB_FrameStats& total = scene.desktop->GetTotalStats();
    state.counters["rects_composed"] = double(total.rectangles - totalBefore.rectangles);
    state.counters["pixels_composed"] = double(total.pixelsComposed - totalBefore.pixelsComposed);
    state.counters["repaints"] = double(total.repaints - totalBefore.repaints);
    state.counters["pixels_presented"] = double(after.pixels - before.pixels);
}
BENCHMARK(BM_IdleFrame);

// Arg 0: composition into the desktop's surface only; 1: also the transfer to the window.
void BM_FullRecomposition(benchmark::State& state) {
    Scene scene(state.range(0) != 0);
    const GUIB_Rect all{0, 0, 640, 284};
    for (auto _ : state) {
        scene.desktop->Post(GUIM_INVALIDATE, 0, GUIB_Param(&all));
        scene.desktop->Update();
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["rects_per_frame"] = double(scene.desktop->GetLastFrameStats().rectangles);
}
BENCHMARK(BM_FullRecomposition)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The main loop of the program while nothing happens: an update, then the wait of at most 10 ms.
void BM_IdleMainLoopCpu(benchmark::State& state) {
    Scene scene(true);
    const char* span = getenv("SETUP_BENCH_IDLE_SECONDS");
    const double seconds = span ? atof(span) : 10.0;
    for (auto _ : state) {
        const double cpuStart = CpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        uint64_t passes = 0;
        while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
            scene.desktop->Update();
            plat::WaitForInput(10);
            ++passes;
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["cpu_percent"] = 100.0 * (CpuSeconds() - cpuStart) / wall;
        state.counters["passes_per_s"] = double(passes) / wall;
    }
}
BENCHMARK(BM_IdleMainLoopCpu)->Iterations(1)->Unit(benchmark::kSecond);

// A wizard-like page full of widgets, text drawn with the default font built from a system font: a column of
// buttons, check boxes, one-line and wrapped labels, progress bars, and a message box over a dialog. Settled.
struct WidgetScene {
    WidgetScene() {
        GUIB_InitOptions options{1};
        GUI_Init(&options, &manager);
        GUIB_CreateInfo info{0, 0, 640, 284, 0, 0, nullptr, manager, nullptr, 0};
        desktop = new c_GUIB_MasterWindow(&info);
        desktop->SetOutput(1, nullptr);
        info = GUIB_CreateInfo{400, 0, 240, 284, 0, 0, desktop, manager, nullptr, 0};
        auto* dialog = new c_GUIB_Panel(&info);
        MessageBox(dialog, "Setup", "The destination folder already exists. Install into it anyway?",
                   GUIB_MB_YES | GUIB_MB_NO, nullptr);
        info = GUIB_CreateInfo{0, 0, 400, 284, 0, 0, desktop, manager, nullptr, 0};
        auto* page = new c_GUIB_Panel(&info);
        for (int i = 0; i < 6; ++i) {
            const int32_t y = 10 + i * 45;
            info = GUIB_CreateInfo{10, y, 90, 22, 0, 0, page, manager, nullptr, 0};
            buttons[i] = new c_GUIB_Button(&info);
            buttons[i]->SetText("Next");
            info = GUIB_CreateInfo{110, y, 130, 20, 0, 0, page, manager, nullptr, 0};
            auto* check = new c_GUIB_CheckBox(&info);
            check->SetCaption("Desktop link");
            check->SetCheckState(uint32_t(i % 2));
            info = GUIB_CreateInfo{250, y, 140, 20, 0, 0, page, manager, nullptr, 0};
            (new c_GUIB_Label(&info))->SetText("C:\\Program Files\\Game");
            info = GUIB_CreateInfo{110, y + 22, 130, 18, 0, 0, page, manager, nullptr, 0};
            (new c_GUIB_ProgressBar(&info))->SetValue(i * 20);
            info = GUIB_CreateInfo{250, y + 22, 140, 20, 0, 0, page, manager, nullptr, 0};
            auto* wrapped = new c_GUIB_Label(&info);
            wrapped->SetTextAlignment(GUIB_LABEL_WRAP);
            wrapped->SetText("Needs 600 MB on the chosen drive.");
        }
        for (int i = 0; i < 3; ++i) desktop->Update();
    }
    ~WidgetScene() {
        desktop->Release();
        GUI_Exit();
    }
    static void MarkTreeDirty(c_GUIB_Object* object) {
        object->MarkDirty();
        for (int32_t i = 0; i < object->GetChildCount(); ++i) MarkTreeDirty(object->GetChildAt(i));
    }
    void Count(benchmark::State& state, const GUIB_FrameStats& before) const {
        const GUIB_FrameStats& total = desktop->GetTotalStats();
        const double frames = double(state.iterations());
        state.counters["repaints_per_frame"] = double(total.repaints - before.repaints) / frames;
        state.counters["rects_per_frame"] = double(total.rectangles - before.rectangles) / frames;
        state.counters["pixels_per_frame"] = double(total.pixelsComposed - before.pixelsComposed) / frames;
        state.counters["presented_per_frame"] = double(total.pixelsPresented - before.pixelsPresented) / frames;
    }
    c_GUIB_Manager* manager = nullptr;
    c_GUIB_MasterWindow* desktop = nullptr;
    c_GUIB_Button* buttons[6] = {};
};

void BM_WidgetsIdleFrame(benchmark::State& state) {
    WidgetScene scene;
    const GUIB_FrameStats before = scene.desktop->GetTotalStats();
    for (auto _ : state) scene.desktop->Update();
    scene.Count(state, before);
}
BENCHMARK(BM_WidgetsIdleFrame);

// The pointer goes from one button to the next: each frame repaints the button it left and the one it entered.
void BM_WidgetsHoverChange(benchmark::State& state) {
    WidgetScene scene;
    const GUIB_FrameStats before = scene.desktop->GetTotalStats();
    int i = 0;
    for (auto _ : state) {
        i = (i + 1) % 6;
        scene.desktop->iMouseEvent(GUIM_MOUSEMOVE, 50, 20 + i * 45, 0);
        scene.desktop->Update();
    }
    scene.Count(state, before);
}
BENCHMARK(BM_WidgetsHoverChange)->Unit(benchmark::kMicrosecond);

// Every object repaints its surface and the whole desktop is composed and presented.
void BM_WidgetsFullRepaint(benchmark::State& state) {
    WidgetScene scene;
    const GUIB_FrameStats before = scene.desktop->GetTotalStats();
    for (auto _ : state) {
        WidgetScene::MarkTreeDirty(scene.desktop);
        scene.desktop->Update();
    }
    scene.Count(state, before);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WidgetsFullRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// ---------------------------------------------------------------------------------------------------------------
// List box: the frame cost of a long list scrolled by the wheel (only the list and its scroll bar repaint), and
// the cost of filling a list with 1,000 or 100,000 rows.

#include <string>

#include "guib/widgets/listbox.h"

namespace {

// A 640 x 284 desktop with a window, a background and a list box of 200 x 240 holding `rows` rows.
struct ListScene {
    explicit ListScene(uint32_t rows) {
        GUIB_InitOptions options{0};
        GUI_Init(&options, &manager);
        font = new c_GUIB_Font();
        GUIB_LogFont description{-11, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 0x22, "Verdana"};
        font->BuildFromSystemFont(&description, 32, 96);
        manager->SetProperty(GUIB_PROP_DEFAULT_FONT, font);
        GUIB_CreateInfo info{0, 0, 640, 284, 0, 0, nullptr, manager, nullptr, 0};
        desktop = new c_GUIB_MasterWindow(&info);
        desktop->SetOutput(1, nullptr);
        info.parent = desktop;
        auto* back = new c_GUIB_Panel(&info);
        GUIB_PanelBackground background{0xFF203040u, nullptr, 0};
        back->SetBackground(&background);
        info = GUIB_CreateInfo{20, 20, 200, 240, 0, 0, desktop, manager, nullptr, 0};
        list = new c_GUIB_ListBox(&info);
        for (uint32_t i = 0; i < rows; ++i) list->AddItem(("Row number " + std::to_string(i)).c_str());
        list->Select(0, true);
        for (int i = 0; i < 3; ++i) desktop->Update();
    }
    ~ListScene() {
        desktop->Release();
        font->Release();
        GUI_Exit();
    }
    c_GUIB_Manager* manager = nullptr;
    c_GUIB_Font* font = nullptr;
    c_GUIB_MasterWindow* desktop = nullptr;
    c_GUIB_ListBox* list = nullptr;
};

// One wheel notch towards the user over the rows per frame: the current row moves down and, once it has
// reached the bottom, the view scrolls by a row every frame. Arg: the number of rows.
void BM_ListBoxWheelFrame(benchmark::State& state) {
    ListScene scene(uint32_t(state.range(0)));
    const GUIB_FrameStats before = scene.desktop->GetTotalStats();
    for (auto _ : state) {
        if (scene.list->GetCurrent() + 1 >= scene.list->GetCount()) scene.list->Select(0, true);
        scene.desktop->iMouseEvent(GUIM_MOUSEWHEEL, 100, 100, -1);
        scene.desktop->Update();
    }
    const GUIB_FrameStats& total = scene.desktop->GetTotalStats();
    const double frames = double(state.iterations());
    state.counters["repaints_per_frame"] = double(total.repaints - before.repaints) / frames;
    state.counters["pixels_composed_per_frame"] = double(total.pixelsComposed - before.pixelsComposed) / frames;
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ListBoxWheelFrame)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A list box made and filled with Arg rows (and destroyed with them), without a window.
void BM_ListBoxAddRows(benchmark::State& state) {
    c_GUIB_Manager* manager = nullptr;
    GUIB_InitOptions options{0};
    GUI_Init(&options, &manager);
    const uint32_t rows = uint32_t(state.range(0));
    for (auto _ : state) {
        GUIB_CreateInfo info{0, 0, 200, 240, 0, 0, nullptr, manager, nullptr, 0};
        auto* list = new c_GUIB_ListBox(&info);
        for (uint32_t i = 0; i < rows; ++i) list->AddItem("Row of a long list");
        benchmark::DoNotOptimize(list->GetCount());
        list->Release();
    }
    state.counters["rows_per_s"] =
        benchmark::Counter(double(rows) * double(state.iterations()), benchmark::Counter::kIsRate);
    GUI_Exit();
}
BENCHMARK(BM_ListBoxAddRows)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
