// Shared pieces of the GUI core tests: a started toolkit with a desktop, objects that record what reaches them,
// and host events posted to the desktop's window the way the window system would deliver them.
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "guib/manager.h"
#include "guib/masterwindow.h"
#include "guib/object.h"
#include "guib/panel.h"
#include "platform/window.h"

namespace guitest {

// What reached the recording objects, in order: "<name>:<what>".
inline std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

inline std::string Joined() {
    std::string all;
    for (const std::string& entry : Log()) all += (all.empty() ? "" : " ") + entry;
    return all;
}

// An object that records its input and the messages its OnMessage receives (the codes chosen by `watch`).
class Probe : public c_GUIB_Object {
  public:
    Probe(const GUIB_CreateInfo* info, std::string name) : c_GUIB_Object(info), m_Name(std::move(name)) { MarkDirty(); }
    ~Probe() override {
        if (gone) *gone = true;
    }

    void OnInput(uint32_t kind, const GUIB_Point* point, uint32_t state, const GUIB_Rect* clip) override {
        std::string entry = m_Name + ":in" + std::to_string(kind);
        if (point)
            entry.append(1, '@').append(std::to_string(point->x)).append(1, ',').append(std::to_string(point->y));
        Log().push_back(entry);
        lastState = state;
        if (clip) lastClip = *clip;
    }
    uint32_t OnMessage(uint32_t code, GUIB_Param a, GUIB_Param b) override {
        if (code != GUIM_DRAW && code != GUIM_TICK && code != GUIM_UPDATE && code != GUIM_INVALIDATESELF &&
            code != GUIM_FOCUSCHANGED && code != GUIM_ACTIVATE) {
            Log().push_back(m_Name + ":msg" + std::to_string(code));
            lastA = a;
            if (code == GUIM_INVALIDATE && b) lastRect = *reinterpret_cast<const GUIB_Rect*>(b);
        }
        if (code == GUIM_TICK) ++ticks;
        if (code == GUIM_KEYDOWN || code == GUIM_KEYUP) keys.push_back(uint32_t(a));
        if (code == GUIM_FOCUSCHANGED) Log().push_back(m_Name + (a ? ":focus" : ":blur"));
        if (code == GUIM_ACTIVATE) Log().push_back(m_Name + (a ? ":active" : ":inactive"));
        return c_GUIB_Object::OnMessage(code, a, b) | answer;
    }
    void Paint() override {
        ++paints;
        if (m_Surface) {
            m_Surface->SetDrawColor(colour);
            m_Surface->FillRect(m_Local);
        }
        Invalidate(nullptr);
    }

    std::string m_Name;
    uint32_t colour = 0xFF808080u;
    uint32_t answer = 0;
    uint32_t lastState = 0;
    GUIB_Rect lastClip{};
    GUIB_Param lastA = 0;
    GUIB_Rect lastRect{};
    bool* gone = nullptr;
    int paints = 0;
    int ticks = 0;
    std::vector<uint32_t> keys;
};

class GuiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Log().clear();
        GUIB_InitOptions options{0};
        ASSERT_EQ(GUI_Init(&options, &manager), 0);
        GUIB_CreateInfo info{0, 0, 640, 284, 0, 0, nullptr, manager, nullptr, 0};
        desktop = new c_GUIB_MasterWindow(&info);
        ASSERT_EQ(desktop->SetOutput(1, nullptr), 0);
        window = desktop->GetWindowHandle();
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        if (desktop) desktop->Release();
        desktop = nullptr;
        GUI_Exit();
    }

    GUIB_CreateInfo Info(c_GUIB_Object* parent, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags = 0,
                         uint32_t id = 0) {
        return GUIB_CreateInfo{x, y, w, h, id, flags, parent, manager, nullptr, 0};
    }
    Probe* MakeProbe(c_GUIB_Object* parent, const char* name, int32_t x, int32_t y, int32_t w, int32_t h,
                     uint32_t flags = 0) {
        GUIB_CreateInfo info = Info(parent, x, y, w, h, flags);
        return new Probe(&info, name);
    }
    // Runs frames until the tree has settled (repaints invalidate, the next frame composes).
    void Settle() {
        for (int i = 0; i < 3; ++i) desktop->Update();
    }

    // Host events posted to the desktop's window; the next Update delivers them.
    void PostMouseMove(int32_t x, int32_t y) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = plat::WindowSystemId(window);
        event.motion.x = x;
        event.motion.y = y;
        SDL_PushEvent(&event);
    }
    void PostButton(bool down, uint8_t button, int32_t x, int32_t y, uint8_t clicks = 1) {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = plat::WindowSystemId(window);
        event.button.button = button;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = clicks;
        event.button.x = x;
        event.button.y = y;
        SDL_PushEvent(&event);
    }
    void PostWheel(int32_t notches, int32_t x, int32_t y) {
        SDL_Event event{};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = plat::WindowSystemId(window);
        event.wheel.y = notches;
        event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        event.wheel.mouseX = x;
        event.wheel.mouseY = y;
        SDL_PushEvent(&event);
    }
    void PostKey(bool down, SDL_Scancode scancode, SDL_Keycode keycode, uint16_t mod = 0) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = plat::WindowSystemId(window);
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        event.key.keysym.sym = keycode;
        event.key.keysym.mod = mod;
        SDL_PushEvent(&event);
    }
    void PostWindowEvent(SDL_WindowEventID id) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = plat::WindowSystemId(window);
        event.window.event = id;
        SDL_PushEvent(&event);
    }

    c_GUIB_Manager* manager = nullptr;
    c_GUIB_MasterWindow* desktop = nullptr;
    plat::Window* window = nullptr;
};

}  // namespace guitest
