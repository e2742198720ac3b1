// Tree view and folder browser at scale: opening a real folder of 1,000 to 10,000 subfolders in the browser (one
// listing, then one probing search per subfolder; the whole must grow no faster than n log n), a frame of wheel
// scrolling through a tree of 1,000 or 100,000 rows (only the view and its bar repaint and only the rows shown are
// walked: the cost must not grow with the tree), and a frame after opening a node in a tree of 100,000 rows (the
// content width is measured again over every row). Other programs share the machine: read the CPU column.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "benchsupport.h"
#include "guib/font.h"
#include "guib/manager.h"
#include "guib/masterwindow.h"
#include "guib/panel.h"
#include "guib/widgets/dirbrowser.h"
#include "guib/widgets/treeview.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFolderSizes[] = {1000, 3000, 10000};

std::string Narrow(const WChar* text) {
    std::string narrow;
    for (; text && *text; ++text) narrow += char(*text & 0xFF);
    return narrow;
}

// A 640 x 284 desktop with a window and a background, the default font built from a system font.
struct Desktop {
    Desktop() {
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
    }
    ~Desktop() {
        desktop->Release();
        font->Release();
        GUI_Exit();
    }
    void Settle() {
        for (int i = 0; i < 3; ++i) desktop->Update();
    }
    c_GUIB_Manager* manager = nullptr;
    c_GUIB_Font* font = nullptr;
    c_GUIB_MasterWindow* desktop = nullptr;
};

// ---------------------------------------------------------------------------------------------------------------
// The browser opening a large folder

// Drive D: of the scratch prefix holds "big<n>" with n subfolders; every other one has a subfolder of its own, so
// half the probes find something to show.
bool MakeFolders() {
    const fs::path root = fs::path(bench::ScratchFolder()) / "drive_d";
    for (int size : kFolderSizes) {
        const fs::path big = root / ("big" + std::to_string(size));
        for (int i = 0; i < size; ++i) {
            const fs::path folder = big / ("Folder " + std::to_string(i));
            fs::create_directories(i % 2 ? folder / "inside" : folder);
        }
    }
    std::error_code error;
    fs::create_symlink(root, fs::path(plat::PrefixPath()) / "dosdevices" / "d:", error);
    return !error;
}

void BM_BrowserOpensLargeFolder(benchmark::State& state) {
    Desktop scene;
    GUIB_CreateInfo info{10, 10, 300, 240, 0, 0, scene.desktop, scene.manager, nullptr, 0};
    auto* browser = new c_GUIB_DirBrowser(&info);
    c_GUIB_TreeView* tree = browser->GetTreeView();
    const std::string name = "big" + std::to_string(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        browser->FillDrives(GUIB_DRIVE_FIXED_ONLY, GUIB_DIR_FOLDERS);
        TreeList* drives = tree->GetRoot();
        uint32_t d = 0;
        while (d < drives->GetCount() && drives->GetNode(d)->text2[0] != 'D') ++d;
        tree->Toggle(drives, d);
        TreeList* folders = drives->GetNode(d)->children;
        uint32_t big = 0;
        while (big < folders->GetCount() && Narrow(folders->GetNode(big)->text2) != name) ++big;
        scene.Settle();
        state.ResumeTiming();

        tree->Toggle(folders, big);  // the listing and the probes
        scene.desktop->Update();     // the frame that shows it: every row measured once
    }
    state.counters["rows"] = double(tree->GetRowCount());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BrowserOpensLargeFolder)
    ->Arg(kFolderSizes[0])
    ->Arg(kFolderSizes[1])
    ->Arg(kFolderSizes[2])
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

// ---------------------------------------------------------------------------------------------------------------
// Scrolling a large tree

// A view of 300 x 240 holding `rows` rows: folders of 100 files each, all open.
struct TreeScene : Desktop {
    explicit TreeScene(uint32_t rows) {
        GUIB_CreateInfo info{10, 10, 300, 240, 0, 0, desktop, manager, nullptr, 0};
        view = new c_GUIB_TreeView(&info);
        view->NewRoot(4096, 256, 0, nullptr);
        const uint32_t folders = rows / 101;
        for (uint32_t f = 0; f < folders; ++f) {
            const std::string folder = "Folder number " + std::to_string(f);
            std::basic_string<WChar> wide(folder.begin(), folder.end());
            view->AddItem(nullptr, wide.c_str(), wide.c_str(), 0, 0, 0, TL_NODE_EXPANDABLE);
            TreeList* children = view->GetRoot()->MakeChildList(f);
            for (uint32_t i = 0; i < 100; ++i) {
                const std::string file = "File " + std::to_string(i) + " of folder " + std::to_string(f);
                std::basic_string<WChar> name(file.begin(), file.end());
                view->AddItem(children, name.c_str(), name.c_str(), 0, 0, 0, 0);
            }
            view->GetRoot()->Expand(f);
        }
        Settle();
    }
    c_GUIB_TreeView* view = nullptr;
};

// One wheel notch towards the user over the rows per frame, back to the top at the end. Arg: rows in the tree.
void BM_TreeViewWheelFrame(benchmark::State& state) {
    TreeScene scene(uint32_t(state.range(0)));
    const GUIB_FrameStats before = scene.desktop->GetTotalStats();
    int32_t last = 1;
    for (auto _ : state) {
        const int32_t offset = scene.view->GetVerticalOffset();
        scene.desktop->iMouseEvent(GUIM_MOUSEWHEEL, 100, 100, offset == last ? 1000000 : -1);
        last = offset;
        scene.desktop->Update();
    }
    const GUIB_FrameStats& total = scene.desktop->GetTotalStats();
    const double frames = double(state.iterations());
    state.counters["rows"] = double(scene.view->GetRowCount());
    state.counters["repaints_per_frame"] = double(total.repaints - before.repaints) / frames;
    state.counters["pixels_composed_per_frame"] = double(total.pixelsComposed - before.pixelsComposed) / frames;
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TreeViewWheelFrame)->Arg(1010)->Arg(101000)->Unit(benchmark::kMicrosecond);

// A frame after closing or opening the first folder of a large tree: the layout measures every row again.
void BM_TreeViewToggleFrame(benchmark::State& state) {
    TreeScene scene(uint32_t(state.range(0)));
    for (auto _ : state) {
        scene.view->Toggle(scene.view->GetRoot(), 0);
        scene.desktop->Update();
    }
    state.counters["rows"] = double(scene.view->GetRowCount());
}
BENCHMARK(BM_TreeViewToggleFrame)->Arg(1010)->Arg(101000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    return bench::RunInScratch(argc, argv, "treeview", MakeFolders);
}
