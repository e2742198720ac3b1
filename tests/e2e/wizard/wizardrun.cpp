#include "e2e/wizard/wizardrun.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

#include "bigfile/bigfile.h"
#include "guib/bitmap.h"
#include "guib/font.h"
#include "platform/platform.h"
#include "shell/media/testmedia.h"
#include "strings/strings.h"
#include "support/testsupport.h"
#include "wizard/pagebody.h"

namespace fs = std::filesystem;

namespace e2e {
namespace {

constexpr int32_t kWidth = 640, kHeight = 284;
constexpr int32_t kParkX = 600, kParkY = 150;  // on the right-hand column, away from its buttons
constexpr int32_t kHeaderX = 250, kHeaderY = 12, kHeaderWidth = 292, kHeaderHeight = 86;
const int32_t kHeaderPictures[] = {201, 202, 203, 204, 205, 207, 208, 209, 210, 211, 212, 213, 214, 222};

std::string BuildDir() {
    const char* build = std::getenv("SETUP_BUILD_DIR");
    return build ? build : ".";
}

std::string Mkmedia() {
    return BuildDir() + "/tools/mkmedia/mkmedia";
}

int Run(const std::vector<std::string>& args) {
    return testsupport::RunProgram(args, {}).exitCode;
}

void Sleep(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Every file below a folder: relative path (with '/') -> contents.
std::map<std::string, std::string> Tree(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (!it->is_regular_file()) continue;
        files[fs::relative(it->path(), folder).string()] = testsupport::ReadFile(it->path().string());
    }
    return files;
}

// Replaces the text of each id in a definition file: the line after "#<id>:".
std::string ChangeSettings(const std::string& file, const std::map<int32_t, std::string>& settings) {
    std::stringstream in(file);
    std::string out, line;
    int32_t pending = -1;
    while (std::getline(in, line)) {
        if (pending >= 0 && line.rfind("#ENG", 0) == 0) {
            line = "#ENG " + settings.at(pending);
            pending = -1;
        } else {
            for (const auto& [id, text] : settings)
                if (line.rfind(std::string(1, '#').append(std::to_string(id)).append(1, ':'), 0) == 0) pending = id;
        }
        out += line + "\n";
    }
    return out;
}

}  // namespace

uint32_t Screen::At(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
    return uint32_t(uint8_t(rgb[at])) << 16 | uint32_t(uint8_t(rgb[at + 1])) << 8 | uint8_t(rgb[at + 2]);
}

bool SamePage(const Screen& a, const Screen& b) {
    if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) return false;
    // The drive list of the destination page: below its heading and path in the page area.
    const bool destination = a.At(kHeaderX + 1, kHeaderY + 1) == b.At(kHeaderX + 1, kHeaderY + 1);
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x) {
            if (destination && x >= 250 && x < 542 && y >= 97 + 30 && y < 257) continue;
            if (a.At(x, y) != b.At(x, y)) return false;
        }
    return true;
}

bool TotalBarPast(const Screen& screen, int32_t percent) {
    // The copy view's bars are 292 - 2 * 29 wide at x = 250 + 29 in the page area; the total bar's inside starts
    // at y 202. The point is taken in the top row of the inside, above the bar's percentage text, and compared with
    // the inside's last column, which fills only at 100 %.
    constexpr int32_t kInsideX = 280, kInsideWidth = 232, kInsideY = 202;
    if (screen.Empty()) return false;
    const int32_t x = kInsideX + kInsideWidth * percent / 100 + 1;
    return screen.At(x, kInsideY) != screen.At(kInsideX + kInsideWidth - 1, kInsideY);
}

int32_t PageTextLines(const Screen& screen) {
    // The page area (250, 97) to (542, 257) and the page's text colour.
    constexpr int32_t kLeft = 250, kTop = 97, kRight = 542, kBottom = 257;
    constexpr uint32_t kText = 0xE7E3CE;
    if (screen.Empty()) return 0;
    int32_t lines = 0;
    bool inLine = false;
    for (int32_t y = kTop; y < kBottom; ++y) {
        bool text = false;
        for (int32_t x = kLeft; x < kRight && !text; ++x) text = screen.At(x, y) == kText;
        if (text && !inLine) ++lines;
        inLine = text;
    }
    return lines;
}

// ---------------------------------------------------------------------------------------------------------------
// Media

Media MediaWithout(const Media& media, const std::string& file, const std::string& name) {
    Media copy{testsupport::ScratchRoot() + "/" + name, media.payload};
    fs::remove_all(copy.folder);
    fs::create_directories(copy.folder);
    for (const auto& entry : fs::directory_iterator(media.folder))
        if (entry.path().filename() != file) fs::copy_file(entry.path(), copy.folder / entry.path().filename());
    return copy;
}

const Media& DemoMedia() {
    static Media media;
    static bool made = false;
    if (!made) {
        made = true;
        std::string problem;
        const std::string program = testmedia::MkmediaDemo(testsupport::ScratchRoot() + "/demo-media", &problem);
        if (!program.empty()) {
            const std::string sources = testsupport::ScratchRoot() + "/demo-sources";
            EXPECT_EQ(Run({Mkmedia(), "sources", "--small", sources}), 0);
            media = Media{testsupport::ScratchRoot() + "/demo-media", sources + "/payload"};
        } else {
            // A setup built with the sanitizers is larger than the demo's required space allows for: the same
            // media with room for it.
            std::cout << "[   NOTE   ] " << problem << "; the demo's sources with more required space instead\n";
            media = VariantMedia("demo-roomy", {});
        }
    }
    return media;
}

Media WindowsMedia(const std::string& program) {
    const std::string sources = testsupport::ScratchRoot() + "/windows-sources";
    const std::string out = testsupport::ScratchRoot() + "/windows-media";
    const Media media{out, sources + "/payload", "setup.exe"};
    if (fs::exists(out + "/setup.exe")) return media;
    EXPECT_EQ(Run({Mkmedia(), "sources", "--small", sources}), 0);
    EXPECT_EQ(Run({Mkmedia(), "demo", "--small", "--program", program, out}), 0);
    return media;
}

Media VariantMedia(const std::string& name, const std::map<int32_t, std::string>& changes,
                   const std::map<std::string, std::string>& files) {
    // Room for a setup larger than the demo's own (one built with the sanitizers), unless the case sets it.
    std::map<int32_t, std::string> settings{{308, "200"}};
    for (const auto& [id, text] : changes) settings[id] = text;
    const std::string sources = testsupport::ScratchRoot() + "/" + name + "-sources";
    const std::string out = testsupport::ScratchRoot() + "/" + name + "-media";
    if (fs::exists(out + "/setup")) return Media{out, sources + "/payload"};
    EXPECT_EQ(Run({Mkmedia(), "sources", "--small", sources}), 0);
    testsupport::WriteFile(sources + "/Data.txt",
                           ChangeSettings(testsupport::ReadFile(sources + "/Data.txt"), settings));
    for (const auto& [path, bytes] : files) testsupport::WriteFile(sources + "/" + path, bytes);
    EXPECT_EQ(Run({Mkmedia(), "build", "--payload", sources + "/payload", "--data", sources + "/Data.txt",
                   "--languages", sources + "/Languages", "--icons", sources + "/Icons", "--pictures",
                   sources + "/Setup", "--disks", "3", "--program", testmedia::SetupProgram(), out}),
              0);
    return Media{out, sources + "/payload"};
}

// ---------------------------------------------------------------------------------------------------------------
// Layout

Layout::Layout(const Media& media, const std::string& code) {
    const std::string folder = plat::HostToWindowsPath(media.folder);
    const BF_InitParams files{"*.cbf", folder.c_str(), nullptr, 0, 0, 0, 0};
    if (BF_Init(&files) != 1) {
        ADD_FAILURE() << "cannot read the media " << media.folder;
        return;
    }
    EXPECT_EQ(BF_AddArchive((folder + "\\setup.cbf").c_str(), 0), BF_OK);
    ML_LoadDatabase("Data.txt", "ENG");
    ML_LoadLanguage(("Languages\\" + code + ".txt").c_str(), code.c_str());
    for (int32_t id = 0; id < ML_STRING_COUNT; ++id)
        if (ML_HasText(id)) texts_[id] = ML_GetString(id);

    auto* large = new c_GUIB_Font("tahoma15.fnt");
    auto* font = new c_GUIB_Font(("Languages\\" + code + ".fnt").c_str());
    largeHeight_ = large->GetLineHeight();
    lineHeight_ = font->GetLineHeight();
    for (int32_t label : {1, 2, 3, 4, 9, 5}) {
        GUIB_Rect box{0, 0, 0, 0};
        large->MeasureText(GUIB_TEXT_8BIT, ML_GetString(label), &box, GUIB_ALIGN_LEFT | GUIB_ALIGN_TOP);
        labelWidths_[label] = box.right - box.left;
    }

    // The option pages as the wizard fills them, in the page area or (page 6) the wide area.
    struct Page {
        int32_t page;
        int32_t top, height;
        std::vector<INST_PageItem> items;
    };
    auto item = [](uint32_t kind, int32_t id, uint32_t pin = 0, int32_t margin = 0) {
        return INST_PageItem{kind, ML_GetString(id), pin, nullptr, nullptr, margin};
    };
    const Page pages[] = {
        {4, 97, 160, {item(1, 60, 4), item(3, 61), item(3, 62), item(0, 0)}},
        {6, 12, 245, {item(2, 125, 0, 65), item(1, 120, 0, 15), item(1, 121, 0, 3), item(1, 122), item(3, 123)}},
        {7, 97, 160, {item(1, 130, 4), item(3, 131), item(1, 132, 8)}},
        {15, 97, 160, {item(1, 140, 4), item(3, 141)}},
    };
    for (const Page& page : pages) {
        std::vector<INST_ItemPlace> places(page.items.size());
        INST_PlacePageItems(page.items.data(), uint32_t(page.items.size()), 292, page.height, font, large, 15,
                            places.data());
        for (size_t k = 0; k < page.items.size(); ++k)
            if (page.items[k].kind == INST_ITEM_OPTION)
                options_[page.page].push_back(
                    {250 + places[k].x + 15 + 8,
                     page.top + places[k].y + std::min(font->GetLineHeight(), places[k].height) / 2});
    }
    font->Release();
    large->Release();

    // Each header picture as the header panel shows it: centred, inside its one-pixel frame.
    for (int32_t id : kHeaderPictures) {
        auto* picture = new c_GUIB_Bitmap(ML_GetString(id));
        std::vector<uint32_t> expected(size_t(kHeaderWidth) * kHeaderHeight, 0);
        const int32_t w = picture->GetWidth(), h = picture->GetHeight();
        const int32_t x0 = (kHeaderWidth - w) / 2, y0 = (kHeaderHeight - h) / 2;
        for (int32_t y = 1; y < kHeaderHeight - 1; ++y)
            for (int32_t x = 1; x < kHeaderWidth - 1; ++x)
                if (x >= x0 && y >= y0 && x < x0 + w && y < y0 + h)
                    expected[size_t(y) * kHeaderWidth + size_t(x)] = picture->GetPixel(x - x0, y - y0) | 0xFF000000u;
        picture->Release();
        headers_[id] = std::move(expected);
    }
    ML_FreeAll();
    BF_Exit();
}

const std::string& Layout::Text(int32_t id) const {
    static const std::string none;
    const auto it = texts_.find(id);
    return it == texts_.end() ? none : it->second;
}

void Layout::RequestOkPoint(int32_t* x, int32_t* y) const {
    // A message box sizes itself by the line: buttons of a line and a quarter high, four times as wide, with gaps of
    // a button height. The box is centred; OK is the left one of the two buttons centred in its bottom row, half a
    // gap above the bottom. The title bar is no higher than a gap.
    const int32_t button = lineHeight_ + lineHeight_ / 4, width = 4 * button, gap = button;
    const int32_t height = lineHeight_ + button + 3 * gap;
    *x = kWidth / 2 - (2 * width + gap) / 2 + width / 2;
    *y = (kHeight - height) / 2 + height - gap / 2 - button / 2;
}

void Layout::MenuPoint(int32_t slot, bool maintenance, int32_t* x, int32_t* y) const {
    const int32_t h = largeHeight_;
    const int32_t labels[] = {1, 2, 3, 4, 9, 5};
    *x = 35 + std::max(labelWidths_.at(labels[slot]) / 2, 1);
    if (slot == 5) {
        *y = kHeight - 2 * h + h / 2;
        return;
    }
    // play, install or uninstall, web (the extra link of language 5 is not used here).
    const int32_t k = slot == 0 ? 0 : slot == 3 ? 2 : 1;
    (void)maintenance;
    *y = 4 * h + k * (h + h / 6) + h / 2;
}

void Layout::OptionPoint(int32_t page, int32_t option, int32_t* x, int32_t* y) const {
    const auto& points = options_.at(page);
    *x = points.at(size_t(option)).first;
    *y = points.at(size_t(option)).second;
}

int32_t Layout::Header(const Screen& screen) const {
    if (screen.width != kWidth) return 0;
    // A little leeway for each channel: JPEG decoders round differently (the Windows program decodes through the
    // system's imaging component, these pictures were read with libjpeg-turbo); the headers differ far more.
    for (const auto& [id, expected] : headers_) {
        int64_t compared = 0, matched = 0;
        for (int32_t y = 0; y < kHeaderHeight; ++y)
            for (int32_t x = 0; x < kHeaderWidth; ++x) {
                const uint32_t want = expected[size_t(y) * kHeaderWidth + size_t(x)];
                if (!want) continue;
                ++compared;
                const uint32_t got = screen.At(kHeaderX + x, kHeaderY + y);
                bool close = true;
                for (int shift = 0; shift < 24; shift += 8)
                    close = close && std::abs(int((want >> shift) & 0xFF) - int((got >> shift) & 0xFF)) <= 12;
                matched += close;
            }
        if (compared > 0 && matched * 100 >= compared * 98) return id;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------------------------
// The run

void WizardRun::SetUp() {
    if (access(testmedia::SetupProgram().c_str(), X_OK) != 0) GTEST_SKIP() << "setup is not built";
    for (const char* tool : {"Xvfb", "xdotool", "import", "timeout"})
        if (!testsupport::OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
    display_ = std::make_unique<testsupport::VirtualDisplay>();
    ASSERT_TRUE(display_->Ready()) << "Xvfb did not start";
    setenv("DISPLAY", display_->Name().c_str(), 1);
    folder_ = testsupport::MakeTempDir();
    prefix_ = folder_ + "/prefix";
}

void WizardRun::TearDown() {
    if (child_.pid > 0) testsupport::Finish(child_, 1);
    // Wine's server of the prefix ends what is left of the run there.
    if (!launcher_.empty()) testsupport::RunProgram({"/usr/lib/wine/wineserver", "-k"}, environment_);
    unsetenv("DISPLAY");
}

void WizardRun::Start(const std::string& program) {
    window_.clear();
    std::vector<std::string> args = launcher_;
    args.push_back(program);
    std::vector<std::string> environment = {"WINEPREFIX=" + prefix_, "SDL_VIDEODRIVER=x11",
                                            "DISPLAY=" + display_->Name(), "SETUP_MSGBOX_ANSWERS=cancel,cancel",
                                            "SETUP_SCALE=" + std::to_string(scale_),
                                            // SDL writes each event it queues (not the pointer's moves) to standard
                                            // error, which a test that waited in vain shows.
                                            "SDL_EVENT_LOGGING=1"};
    environment.insert(environment.end(), environment_.begin(), environment_.end());
    child_ = testsupport::Spawn(args, environment);
    ASSERT_GT(child_.pid, 0) << child_.startError;
}

bool WizardRun::UseWine(std::string* reason) {
    if (access(kWineLoader, X_OK) != 0) {
        *reason = "Wine's 64-bit loader is not installed";
        return false;
    }
    const std::string home = folder_ + "/home";
    fs::create_directories(home);
    // No Mono or Gecko installers, no desktop entries for the links, no noise; XDG folders of the home only.
    environment_ = {"WINEPREFIX=" + prefix_,
                    "WINEARCH=win64",
                    "HOME=" + home,
                    "WINEDEBUG=-all",
                    "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d",
                    "XDG_CONFIG_HOME=" + home + "/.config",
                    "XDG_DATA_HOME=" + home + "/.local/share"};
    const testsupport::ProgramRun boot =
        testsupport::RunProgram({"timeout", "300", kWineLoader, "wineboot", "-i"}, environment_);
    // The server writes the prefix's hive when it ends.
    testsupport::RunProgram({"timeout", "60", "/usr/lib/wine/wineserver", "-w"}, environment_);
    if (!fs::exists(prefix_ + "/system.reg")) {
        *reason = "Wine could not make its prefix: " + boot.err;
        return false;
    }
    launcher_ = {kWineLoader};
    return true;
}

void WizardRun::ChooseLanguage(int32_t row) {
    const std::string found = testsupport::Capture(
        {"timeout", "20", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^Quorv-Installer$"});
    const std::string dialog = found.substr(0, found.find('\n'));
    ASSERT_FALSE(dialog.empty()) << testsupport::ReadFile(child_.errPath);
    // Rows of 15 pixels below the list's top at 33; a double-click takes the row.
    testsupport::Capture({"xdotool", "mousemove", "--window", dialog, std::to_string(60 * scale_),
                          std::to_string((40 + row * 15) * scale_), "click", "--repeat", "2", "--delay", "60", "1"});
}

Screen WizardRun::WaitForWizard(const std::string& title) {
    const std::string found = testsupport::Capture(
        {"timeout", "20", "xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + title + "$"});
    window_ = found.substr(0, found.find('\n'));
    EXPECT_FALSE(window_.empty()) << "no window " << title << "\n" << testsupport::ReadFile(child_.errPath);
    if (window_.empty()) return Screen{};
    return WaitForChange(Screen{});
}

Screen WizardRun::Grab() const {
    Screen screen;
    if (window_.empty()) return screen;  // import would wait for a person to pick a window
    const std::string shown = testsupport::Capture({"timeout", "10", "import", "-window", window_, "-depth", "8", "rgb:-"});
    const size_t s = size_t(scale_), wide = size_t(kWidth) * s;
    if (shown.size() != wide * kHeight * s * 3) return Screen{};
    // Every pixel of the program is a square of scale x scale pixels on the screen; a grab that is not (one taken
    // while the window was being updated) does not count.
    screen.rgb.resize(size_t(kWidth) * kHeight * 3);
    for (size_t y = 0; y < size_t(kHeight); ++y)
        for (size_t x = 0; x < size_t(kWidth); ++x) {
            const char* pixel = &shown[((y * s) * wide + x * s) * 3];
            for (size_t dy = 0; dy < s; ++dy)
                for (size_t dx = 0; dx < s; ++dx)
                    if (memcmp(pixel, &shown[((y * s + dy) * wide + x * s + dx) * 3], 3) != 0) return Screen{};
            memcpy(&screen.rgb[(y * size_t(kWidth) + x) * 3], pixel, 3);
        }
    screen.width = kWidth;
    screen.height = kHeight;
    return screen;
}

// Three grabs in a row alike (a good tenth of a second) count as still.
Screen WizardRun::WaitForChange(const Screen& before, double seconds) const {
    const auto start = std::chrono::steady_clock::now();
    Screen last;
    int alike = 0;
    while (Since(start) < seconds) {
        Screen now = Grab();
        alike = !now.Empty() && !(now == before) && now == last ? alike + 1 : 0;
        if (alike == 2) return now;
        last = std::move(now);
        Sleep(30);
    }
    return Screen{};
}

Screen WizardRun::WaitForHeader(const Layout& layout, int32_t id, double seconds, const Screen& before) const {
    const auto start = std::chrono::steady_clock::now();
    Screen last;
    int alike = 0;
    int grabs = 0, failed = 0;
    while (Since(start) < seconds) {
        Screen now = Grab();
        ++grabs;
        failed += now.Empty();
        const bool there = !now.Empty() && !(now == before) && layout.Header(now) == id;
        alike = there && now == last ? alike + 1 : 0;
        if (alike == 2) return now;
        last = std::move(now);
        Sleep(30);
    }
    std::cout << "[   NOTE   ] no page with header " << id << " after " << seconds << " s: the last of " << grabs
              << " screens (" << failed << " not read) showed header " << (last.Empty() ? -1 : layout.Header(last))
              << (last == before ? ", as before" : "") << "\n";
    return Screen{};
}

std::string WizardRun::Situation() const {
    std::string text = "[   NOTE   ] the setup (process " + std::to_string(child_.pid) + ") ";
    std::ifstream stat("/proc/" + std::to_string(child_.pid) + "/stat");
    std::string line;
    if (child_.pid > 0 && std::getline(stat, line) && line.rfind(')') != std::string::npos)
        text += "is in state " + line.substr(line.rfind(')') + 2, 1);
    else
        text += "has ended";
    text += "; the pointer is at " + testsupport::Capture({"timeout", "10", "xdotool", "getmouselocation"});
    text += "[   NOTE   ] windows shown:";
    const std::string windows =
        testsupport::Capture({"timeout", "10", "xdotool", "search", "--onlyvisible", "--name", "."});
    std::istringstream ids(windows);
    for (std::string id; std::getline(ids, id);) {
        std::string about = testsupport::Capture({"timeout", "10", "xdotool", "getwindowname", id}) +
                            testsupport::Capture({"timeout", "10", "xdotool", "getwindowgeometry", id});
        std::replace(about.begin(), about.end(), '\n', ' ');
        text += "\n  " + id + (id == window_ ? " (the wizard) " : " ") + about;
    }
    // The end of its standard error: the events of the last clicks.
    std::string errors = testsupport::ReadFile(child_.errPath);
    size_t start = errors.size(), lines = 0;
    while (start > 0 && lines <= 60) lines += errors[--start] == '\n';
    if (lines > 60) errors = errors.substr(start + 1);
    if (!errors.empty()) text += "\n[   NOTE   ] the end of its standard error:\n" + errors;
    return text + "\n";
}

Screen WizardRun::Turn(int32_t x, int32_t y, const Screen& before, const Layout& layout, int32_t header) const {
    Click(x, y);
    Screen turned = WaitForHeader(layout, header, 30, before);
    if (turned.Empty()) std::cout << Situation();
    return turned;
}

Screen WizardRun::EscapeTo(const Layout& layout, int32_t header) const {
    for (int attempt = 0; attempt < 20; ++attempt) {
        Key("Escape");
        // The page is there once its header is: pressed again after that, Escape would act on that page.
        const auto start = std::chrono::steady_clock::now();
        while (Since(start) < 1) {
            if (layout.Header(Grab()) == header) return WaitForHeader(layout, header);
            Sleep(30);
        }
    }
    return Screen{};
}

void WizardRun::Click(int32_t x, int32_t y) const {
    if (window_.empty()) return;
    // The system's double-click time (half a second on both hosts) and box (4 x 4 pixels), with room for a program
    // that reads its events late (one built with the sanitizers, busy with a page).
    constexpr auto kDoubleClickTime = std::chrono::milliseconds(900);
    if (std::abs(x - lastClickX_) <= 2 && std::abs(y - lastClickY_) <= 2) {
        const auto since = std::chrono::steady_clock::now() - lastClickTime_;
        if (since < kDoubleClickTime) std::this_thread::sleep_for(kDoubleClickTime - since);
    }
    lastClickX_ = x;
    lastClickY_ = y;
    lastClickTime_ = std::chrono::steady_clock::now();
    const testsupport::ProgramRun run =
        testsupport::RunProgram({"timeout", "10", "xdotool", "mousemove", "--window", window_,
                                 std::to_string(x * scale_), std::to_string(y * scale_), "click", "1"},
                                {});
    if (run.exitCode != 0)
        std::cout << "[   NOTE   ] the click at " << x << ", " << y << " could not be made (exit code " << run.exitCode
                  << "): " << run.err << "\n";
    // The click may have closed the window; then there is nothing to move away from.
    testsupport::Capture({"timeout", "10", "xdotool", "mousemove", "--window", window_,
                          std::to_string(kParkX * scale_), std::to_string(kParkY * scale_)});
}

Screen WizardRun::ClickAndWait(int32_t x, int32_t y, const Screen& before) const {
    Click(x, y);
    return WaitForChange(before);
}

Screen WizardRun::Next(const Screen& before) const {
    return ClickAndWait(kNextX, kNextY, before);
}

void WizardRun::Key(const std::string& key) const {
    if (window_.empty()) return;
    // Bounded: xdotool waits for the focus for ever when the window has gone or is not shown.
    testsupport::Capture({"timeout", "10", "xdotool", "windowfocus", "--sync", window_, "key", key});
}

void WizardRun::AllAtOnce(const std::function<void()>& input) const {
    if (child_.pid <= 0) return;
    kill(child_.pid, SIGSTOP);
    input();
    Sleep(100);  // the server hands the events on while the program is held
    kill(child_.pid, SIGCONT);
    // The program times the clicks as it reads them, now: a later click on the same spot waits from here.
    lastClickTime_ = std::chrono::steady_clock::now();
}

void WizardRun::Wiggle() const {
    if (window_.empty()) return;
    testsupport::Capture({"xdotool", "mousemove", "--window", window_, std::to_string((kParkX + 1) * scale_),
                          std::to_string((kParkY + 1) * scale_), "mousemove", "--window", window_,
                          std::to_string(kParkX * scale_), std::to_string(kParkY * scale_)});
}

void WizardRun::Keep(const std::string& name) const {
    if (window_.empty()) return;
    const std::string folder = BuildDir() + "/screenshots/wizard";
    fs::create_directories(folder);
    testsupport::Capture({"timeout", "10", "import", "-window", window_, "png:" + folder + "/" + name + ".png"});
}

int WizardRun::WaitForExit(double seconds) {
    const auto start = std::chrono::steady_clock::now();
    while (testsupport::IsRunning(child_) && Since(start) < seconds) Sleep(20);
    if (testsupport::IsRunning(child_)) return -1;
    return testsupport::Finish(child_).exitCode;
}

std::string WizardRun::UserFolder() const {
    std::error_code error;
    for (const auto& user : fs::directory_iterator(Drive() + "/users", error))
        if (fs::exists(user.path() / "Desktop")) return user.path().string();
    return Drive() + "/users/unknown";
}

std::string WizardRun::GroupFolder() const {
    return UserFolder() + "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Selvaran";
}

std::map<std::string, std::string> WizardRun::HiveKey(const std::string& key) const {
    std::string wanted;
    for (char c : key) wanted += c == '\\' ? std::string("\\\\") : std::string(1, c);
    wanted = "[" + Lower(wanted) + "]";
    std::map<std::string, std::string> values;
    std::ifstream in(prefix_ + "/system.reg");
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '[') {
            inside = Lower(line.substr(0, line.rfind(']') + 1)) == wanted;
            if (inside) values[""] = "";  // the key exists
            continue;
        }
        if (!inside || line.empty() || line[0] != '"') continue;
        const size_t end = line.find("\"=");
        if (end != std::string::npos) values[line.substr(1, end - 1)] = line.substr(end + 2);
    }
    return values;
}

std::vector<std::string> WizardRun::HiveKeys() const {
    std::vector<std::string> keys;
    std::ifstream in(prefix_ + "/system.reg");
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line[0] == '[') keys.push_back(line.substr(1, line.rfind(']') - 1));
    return keys;
}

bool WizardRun::WineRegQuery(const std::string& key, std::string* output, std::string* reason) const {
    const char* loader = "/usr/lib/wine/wine64";
    std::string tool;
    for (const char* candidate : {"/usr/lib/x86_64-linux-gnu/wine/x86_64-windows/reg.exe",
                                  "/usr/lib/wine/x86_64-windows/reg.exe", "/usr/lib64/wine/x86_64-windows/reg.exe"})
        if (access(candidate, R_OK) == 0) tool = candidate;
    if (access(loader, X_OK) != 0 || tool.empty()) {
        *reason = "Wine's 64-bit loader or its reg tool is not installed";
        return false;
    }
    // No update of the prefix (which would take minutes and rewrite it), no installers, no noise.
    testsupport::WriteFile(prefix_ + "/.update-timestamp", "disable\n");
    const std::vector<std::string> environment =
        launcher_.empty()
            ? std::vector<std::string>{"WINEPREFIX=" + prefix_, "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="}
            : environment_;
    const testsupport::ProgramRun run =
        testsupport::RunProgram({"timeout", "300", loader, tool, "query", "HKLM\\" + key, "/s"}, environment);
    *output = run.out + run.err;
    output->erase(std::remove(output->begin(), output->end(), '\r'), output->end());
    testsupport::RunProgram({"/usr/lib/wine/wineserver", "-k"}, environment);
    testsupport::RunProgram({"/usr/lib/wine/wineserver", "-w"}, environment);
    return true;
}

std::map<std::string, std::string> WizardRun::LinkFields(const std::string& link) {
    std::map<std::string, std::string> fields;
    const std::string output = testsupport::Capture({"lnkinfo", link});
    std::stringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string name = line.substr(0, colon), value = line.substr(colon + 1);
        while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.erase(0, 1);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.erase(0, 1);
        if (!name.empty() && !fields.count(name)) fields[name] = value;
    }
    return fields;
}

void WizardRun::ExpectInstalledPayload(const Media& media, bool withGroup) const {
    std::map<std::string, std::string> expected;
    for (const auto& [name, bytes] : Tree(media.payload)) expected[Lower(name)] = bytes;
    expected["Setup.exe"] = testsupport::ReadFile(media.folder + "/" + media.program);
    expected["setup.cbf"] = testsupport::ReadFile(media.folder + "/setup.cbf");
    const std::map<std::string, std::string> installed = Tree(InstallFolder());
    std::set<std::string> expectedNames, installedNames;
    for (const auto& [name, bytes] : expected) expectedNames.insert(name);
    for (const auto& [name, bytes] : installed) installedNames.insert(name);
    // The web link of the group has its icon copied from the setup archive beside the game.
    EXPECT_EQ(installedNames.count("Web.ico"), withGroup ? 1u : 0u) << "the icon of the group's web link";
    installedNames.erase("Web.ico");
    // The media's manifest lies beside the game, naming every payload file, and sha256sum checks the game with it.
    EXPECT_EQ(installedNames.count("checksums.sha256"), 1u);
    installedNames.erase("checksums.sha256");
    EXPECT_EQ(installedNames, expectedNames);
    std::set<std::string> listed;
    std::stringstream manifest(testsupport::ReadFile(InstallFolder() + "/checksums.sha256"));
    for (std::string line; std::getline(manifest, line);)
        if (line.size() > 66) listed.insert(line.substr(66));
    std::set<std::string> payload;
    for (const auto& [name, bytes] : Tree(media.payload)) payload.insert(Lower(name));
    EXPECT_EQ(listed, payload);
    const testsupport::ProgramRun check = testsupport::RunProgram(
        {"sh", "-c", "cd \"$0\" && sha256sum --strict -c checksums.sha256", InstallFolder()}, {});
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    for (const auto& [name, bytes] : expected) {
        const auto it = installed.find(name);
        if (it != installed.end()) {
            EXPECT_TRUE(it->second == bytes) << name << " differs from the payload";
        }
    }
}

}  // namespace e2e
