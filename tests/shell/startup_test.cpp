// Start-up brings the desktop up in its window; the page it shows ends the run on Esc, and shut-down takes it all
// down again. Runs under the headless video driver.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "guib/masterwindow.h"
#include "platform/window.h"
#include "shell/app.h"
#include "shell/installer.h"

namespace {

void PostKey(plat::Window* window, bool down, SDL_Scancode scancode, SDL_Keycode keycode) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.windowID = plat::WindowSystemId(window);
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = keycode;
    SDL_PushEvent(&event);
}

TEST(StartUp, OpensTheDesktopAndEscapeEndsTheRun) {
    ASSERT_EQ(INST_Init(nullptr), 1);
    ASSERT_EQ(INST_InitGUI(), 1);
    ASSERT_NE(g_App.desktop, nullptr);
    EXPECT_EQ(g_App.running, 1);
    int32_t width = 0, height = 0;
    g_App.desktop->GetSize(&width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 284);
    INST_StartWizard();

    EXPECT_EQ(INST_DesktopUpdate(), 1);
    PostKey(g_App.desktop->GetWindowHandle(), true, SDL_SCANCODE_A, SDLK_a);  // other keys change nothing
    EXPECT_EQ(INST_DesktopUpdate(), 1);
    EXPECT_EQ(g_App.running, 1);
    PostKey(g_App.desktop->GetWindowHandle(), true, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    INST_DesktopUpdate();
    EXPECT_EQ(g_App.running, 0);

    INST_Exit();
    EXPECT_EQ(g_App.desktop, nullptr);
}

}  // namespace
