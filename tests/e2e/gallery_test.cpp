// The toolkit gallery in a real window under a virtual X server, with the skin and fonts of the demo media: the
// message box shows over everything and goes with Esc, a hovered button changes its face and nothing else, a check
// box toggles under a click, progress bars fill in proportion, the tree opens, and Esc on the gallery ends it.
// The screenshots are kept in the build folder for a person to look at.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shell/media/testmedia.h"
#include "support/programs.h"
#include "support/testsupport.h"

namespace {

using testsupport::Screenshot;

std::string BuildDir() {
    const char* dir = std::getenv("SETUP_BUILD_DIR");
    return dir ? dir : "";
}

class GalleryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            if (!testsupport::OnPath(tool)) GTEST_SKIP() << tool << " is not installed";
        if (BuildDir().empty()) GTEST_SKIP() << "SETUP_BUILD_DIR is not set";
        std::string problem;
        media = testsupport::MakeTempDir() + "/media";
        ASSERT_FALSE(testmedia::MkmediaDemo(media, &problem).empty()) << problem;
        shots = BuildDir() + "/screenshots/gallery";
        std::filesystem::create_directories(shots);
        display = std::make_unique<testsupport::VirtualDisplay>();
        ASSERT_TRUE(display->Ready()) << "Xvfb did not start";
    }

    // Runs xdotool with the test's display.
    std::string Xdotool(std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        return testsupport::Capture(WithDisplay(args));
    }
    std::vector<std::string> WithDisplay(const std::vector<std::string>& args) {
        std::vector<std::string> all{"env", "DISPLAY=" + display->Name()};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }
    Screenshot Shoot(const std::string& name) {
        const std::string path = shots + "/" + name + ".ppm";
        testsupport::Capture(WithDisplay({"import", "-window", "root", "-depth", "8", "ppm:" + path}));
        testsupport::Capture(WithDisplay({"convert", "ppm:" + path, shots + "/" + name + ".png"}));
        Screenshot shot;
        EXPECT_TRUE(shot.Load(path)) << name;
        return shot;
    }
    // Screenshots until the screen shows what is expected, for at most ten seconds (a loaded machine may take a
    // while to show a frame); the last one either way.
    template <typename Check>
    Screenshot ShootWhen(const std::string& name, Check check) {
        Screenshot shot = Shoot(name);
        for (int attempt = 0; attempt < 100 && !check(shot); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            shot = Shoot(name);
        }
        return shot;
    }
    void MoveTo(int x, int y) { Xdotool({"mousemove", std::to_string(left + x), std::to_string(top + y)}); }
    void ClickAt(int x, int y) {
        Xdotool({"mousemove", std::to_string(left + x), std::to_string(top + y), "click", "1"});
    }
    uint32_t At(const Screenshot& shot, int x, int y) const { return shot.At(left + x, top + y); }

    std::string media, shots;
    std::unique_ptr<testsupport::VirtualDisplay> display;
    int left = 0, top = 0;
};

TEST_F(GalleryTest, EveryWidgetShowsAndAnswersThePointerAndKeys) {
    testsupport::Child gallery = testsupport::Spawn(
        {BuildDir() + "/tools/gallery/gallery", media},
        {"DISPLAY=" + display->Name(), "SDL_VIDEODRIVER=x11", "WINEPREFIX=" + testsupport::MakeTempDir()});
    ASSERT_TRUE(gallery.startError.empty()) << gallery.startError;

    const std::string window = Xdotool({"search", "--sync", "--name", "^Toolkit gallery$"});
    ASSERT_FALSE(window.empty());
    std::map<std::string, int> geometry;
    std::stringstream shell(Xdotool({"getwindowgeometry", "--shell", window.substr(0, window.find('\n'))}));
    for (std::string line; std::getline(shell, line);)
        if (line.find('=') != std::string::npos)
            geometry[line.substr(0, line.find('='))] = atoi(line.substr(line.find('=') + 1).c_str());
    left = geometry["X"];
    top = geometry["Y"];
    EXPECT_EQ(geometry["WIDTH"], 1000);
    EXPECT_EQ(geometry["HEIGHT"], 470);

    // The message box lies over the middle of the gallery (the backdrop's colour shows in its corner once the
    // first frame is there); Esc answers it and it goes.
    constexpr uint32_t kBackdrop = 0xFF1E2A3A;
    const Screenshot boxed = ShootWhen("1-message-box", [&](const Screenshot& shot) {
        return At(shot, 5, 5) == kBackdrop && At(shot, 500, 235) != kBackdrop;
    });
    EXPECT_EQ(At(boxed, 5, 5), kBackdrop);
    EXPECT_NE(At(boxed, 500, 235), kBackdrop);
    Xdotool({"key", "Escape"});
    // the strip between the columns, under the box before
    const Screenshot plain =
        ShootWhen("2-gallery", [&](const Screenshot& shot) { return At(shot, 395, 235) == kBackdrop; });
    EXPECT_EQ(At(plain, 395, 235), kBackdrop);

    // Progress bars (0 % and 42 % in the left column, 7 % and 100 % in the right): the 42 % bar is filled like the
    // 100 % bar at 30 pixels and empty like the 0 % bar at 140 pixels, both clear of its percent text.
    EXPECT_EQ(At(plain, 20 + 30, 318 + 9), At(plain, 200 + 30, 318 + 9));
    EXPECT_EQ(At(plain, 20 + 140, 318 + 9), At(plain, 20 + 140, 292 + 9));
    EXPECT_NE(At(plain, 20 + 30, 318 + 9), At(plain, 20 + 140, 318 + 9));

    // Hovering the first button changes its face, and only its face.
    const uint32_t face = At(plain, 30, 44), neighbour = At(plain, 150, 44);
    MoveTo(75, 50);
    const Screenshot hovered =
        ShootWhen("3-hovered-button", [&](const Screenshot& shot) { return At(shot, 30, 44) != face; });
    EXPECT_NE(At(hovered, 30, 44), face);
    EXPECT_EQ(At(hovered, 150, 44), neighbour);
    MoveTo(600, 450);
    EXPECT_EQ(At(ShootWhen("4-left-button", [&](const Screenshot& shot) { return At(shot, 30, 44) == face; }), 30, 44),
              face);

    // A click on the first check box's box draws its cross (the box is centred on the first text line).
    const Screenshot before = Shoot("5-check-box-clear");
    ClickAt(405, 48);
    auto crossPixels = [&](const Screenshot& shot) {
        int changed = 0;
        for (int y = 40; y < 58; ++y)
            for (int x = 400; x < 412; ++x) changed += At(before, x, y) != At(shot, x, y);
        return changed;
    };
    EXPECT_GT(
        crossPixels(ShootWhen("6-check-box-checked", [&](const Screenshot& shot) { return crossPixels(shot) > 4; })),
        4);

    // Opening the top folder of the tree by its icon shows its rows below it.
    const Screenshot closed = Shoot("7-tree-closed");
    ClickAt(712, 49);
    auto rowsChanged = [&](const Screenshot& shot) {
        int changed = 0;
        for (int y = 80; y < 150; ++y) changed += At(closed, 760, y) != At(shot, 760, y);
        return changed;
    };
    EXPECT_GT(rowsChanged(ShootWhen("8-tree-opened", [&](const Screenshot& shot) { return rowsChanged(shot) > 10; })),
              10);

    // Esc on the gallery itself ends it.
    Xdotool({"key", "Escape"});
    const testsupport::ProgramRun run = testsupport::Finish(gallery, 15000);
    EXPECT_FALSE(run.stillRunning) << run.err;
    EXPECT_EQ(run.exitCode, 0) << run.err;
}

}  // namespace
