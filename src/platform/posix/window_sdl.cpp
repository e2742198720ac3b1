// Windows on SDL2: a window surface that takes the toolkit's 32-bit pixels, the event queue split per window,
// the idle wait, mouse capture and the keyboard state.
#include <SDL2/SDL.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/posix/internal.h"
#include "platform/window.h"

namespace plat {

class Window : public PresentTarget {
  public:
    void PutPixels(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* pixels,
                   int32_t stride) override {
        WindowPresent(this, pixels, stride, x, y, width, height);
    }

    SDL_Window* sdl = nullptr;
    uint32_t id = 0;
    int32_t width = 0, height = 0;  // the client area in the program's pixels; the window is `scale` times that
    int32_t scale = 1;
    uint32_t createdTicks = 0;  // SDL's clock when the window was made
    bool enabled = true;
    std::deque<SDL_Event> pending;  // events taken from SDL's queue for this window, not yet delivered
};

namespace {

std::vector<Window*> g_windows;
bool g_videoStarted = false;
WindowStats g_stats{};
Window* FindWindow(uint32_t id) {
    for (Window* window : g_windows)
        if (window->id == id) return window;
    return nullptr;
}

// The whole factor windows are enlarged by: SETUP_SCALE (1 to 3) when set, otherwise 2 on displays of 144 dpi
// and more. Each pixel the program draws is shown as scale x scale pixels; the pointer's coordinates are divided.
int32_t WindowScale() {
    static const int32_t scale = [] {
        if (const char* forced = getenv("SETUP_SCALE")) {
            const int value = atoi(forced);
            if (value >= 1 && value <= 3) return value;
        }
        float dpi = 0;
        if (SDL_GetNumVideoDisplays() > 0 && SDL_GetDisplayDPI(0, nullptr, &dpi, nullptr) == 0 && dpi >= 144) return 2;
        return 1;
    }();
    return scale;
}

// The video system stays up from the first window to the end of the process. Started again after the last window
// had gone (the language dialog's, just before the wizard's), it could not reach the X server now and then, and
// the wizard then ended for want of a window as if the click on Ok had been lost.
bool StartVideo() {
    if (g_videoStarted) return true;
    // SDL leaves Ctrl-C and termination requests to the layer (quit.cpp); a click that activates the window also counts.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // A second press makes a double-click only within 2 pixels of the first (the 4 x 4 box Windows uses) and half
    // a second; SDL's own 32-pixel radius makes two quick clicks on neighbouring rows a double-click.
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_RADIUS, "2");
    SDL_SetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME, "500");
    // The frames are composed in memory: the window system's own framebuffer shows them without loading a GL stack.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    SDL_StopTextInput();  // keys are read as keys; no input method is needed
    WatchQuitSignals();
    g_videoStarted = true;
    return true;
}

// Takes every event out of SDL's queue and files it with the window it belongs to; the rest is dropped.
void DistributeEvents() {
    SDL_PumpEvents();
    SDL_Event events[64];
    for (;;) {
        const int count = SDL_PeepEvents(events, 64, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (count <= 0) break;
        for (int i = 0; i < count; ++i) {
            const SDL_Event& event = events[i];
            uint32_t windowId = 0;
            switch (event.type) {
                case SDL_WINDOWEVENT:
                    windowId = event.window.windowID;
                    break;
                case SDL_MOUSEMOTION:
                    windowId = event.motion.windowID;
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP:
                    windowId = event.button.windowID;
                    break;
                case SDL_MOUSEWHEEL:
                    windowId = event.wheel.windowID;
                    break;
                case SDL_KEYDOWN:
                case SDL_KEYUP:
                    windowId = event.key.windowID;
                    break;
                default:
                    continue;
            }
            if (Window* window = FindWindow(windowId)) window->pending.push_back(event);
        }
    }
}

bool ButtonOf(uint8_t sdlButton, MouseButton* button) {
    switch (sdlButton) {
        case SDL_BUTTON_LEFT:
            *button = MouseButton::Left;
            return true;
        case SDL_BUTTON_RIGHT:
            *button = MouseButton::Right;
            return true;
        case SDL_BUTTON_MIDDLE:
            *button = MouseButton::Middle;
            return true;
        default:
            return false;
    }
}

constexpr uint32_t kSettleMilliseconds = 1000;

// A window coordinate in the program's pixels (rounded towards minus infinity, also outside the window).
int32_t Unscaled(const Window* window, int32_t value) {
    return value >= 0 ? value / window->scale : -((-value + window->scale - 1) / window->scale);
}

// Turns one SDL event into the window's own event; false when it means nothing to the program.
bool Translate(Window* window, const SDL_Event& in, WindowEvent* out) {
    *out = WindowEvent{};
    switch (in.type) {
        case SDL_WINDOWEVENT:
            if (in.window.event == SDL_WINDOWEVENT_CLOSE) {
                if (!window->enabled) return false;  // a disabled window cannot be closed by the user
                out->kind = WindowEventKind::Close;
                return true;
            }
            if (in.window.event == SDL_WINDOWEVENT_HIDDEN) {
                // On X a window made right after another was destroyed is now and then unmapped as it appears,
                // and the player would see nothing to click: in its first second it is shown again.
                if (in.window.timestamp - window->createdTicks < kSettleMilliseconds &&
                    !(SDL_GetWindowFlags(window->sdl) & SDL_WINDOW_MINIMIZED))
                    SDL_ShowWindow(window->sdl);
                return false;
            }
            if (in.window.event == SDL_WINDOWEVENT_EXPOSED) {
                out->kind = WindowEventKind::Expose;
                out->right = window->width;
                out->bottom = window->height;
                return true;
            }
            return false;
        case SDL_MOUSEMOTION:
            if (!window->enabled) return false;
            out->kind = WindowEventKind::MouseMove;
            out->x = Unscaled(window, in.motion.x);
            out->y = Unscaled(window, in.motion.y);
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (!window->enabled || !ButtonOf(in.button.button, &out->button)) return false;
            if (in.type == SDL_MOUSEBUTTONUP)
                out->kind = WindowEventKind::ButtonUp;
            else  // every second click of a series is a double-click, as the system counts them
                out->kind = (in.button.clicks >= 2 && in.button.clicks % 2 == 0) ? WindowEventKind::ButtonDoubleClick
                                                                                 : WindowEventKind::ButtonDown;
            out->x = Unscaled(window, in.button.x);
            out->y = Unscaled(window, in.button.y);
            return true;
        case SDL_MOUSEWHEEL: {
            if (!window->enabled || in.wheel.y == 0) return false;
            const int32_t notches = in.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -in.wheel.y : in.wheel.y;
            out->kind = WindowEventKind::Wheel;
            out->wheelDelta = notches * 120;
            out->x = Unscaled(window, in.wheel.mouseX);
            out->y = Unscaled(window, in.wheel.mouseY);
            return true;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (!window->enabled) return false;
            const uint16_t mod = in.key.keysym.mod;
            const uint32_t key = VirtualKeyFromHost(in.key.keysym.scancode, in.key.keysym.sym, (mod & KMOD_NUM) != 0);
            if (key == 0) return false;
            // Alt combinations, Alt itself and F10 belong to the system's menu keys and never reach the program.
            const bool altOnly = (mod & KMOD_ALT) && !(mod & KMOD_CTRL);
            if (key == 0x12 || key == 0x79 || altOnly) return false;
            out->kind = in.type == SDL_KEYDOWN ? WindowEventKind::KeyDown : WindowEventKind::KeyUp;
            out->virtualKey = key;
            return true;
        }
        default:
            return false;
    }
}

}  // namespace

bool DisplayAvailable() {
    const char* driver = getenv("SDL_VIDEODRIVER");
    if (driver && (!strcmp(driver, "offscreen") || !strcmp(driver, "dummy") || !strcmp(driver, "evdev"))) return false;
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

Window* WindowCreate(const char* title, int32_t width, int32_t height, uint32_t options, const WindowIcon* icon) {
    if (!StartVideo()) return nullptr;
    uint32_t flags = SDL_WINDOW_SHOWN;
    if (options & kWindowBorderless) flags |= SDL_WINDOW_BORDERLESS;
    // The program's texts are in the Western code page; the window system shows UTF-8.
    const std::string utf8Title = Utf8FromWestern(title ? title : "");
    const int32_t scale = WindowScale();
    width = width > 0 ? width : 1;
    height = height > 0 ? height : 1;
    SDL_Window* sdl = SDL_CreateWindow(utf8Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * scale,
                                       height * scale, flags);
    if (!sdl) return nullptr;
    auto* window = new Window;
    window->sdl = sdl;
    window->id = SDL_GetWindowID(sdl);
    window->width = width;
    window->height = height;
    window->scale = scale;
    window->createdTicks = SDL_GetTicks();
    g_windows.push_back(window);
    posix::NoteWindowOpened();

    if (icon && icon->pixels && icon->width > 0 && icon->height > 0) {
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(icon->pixels), icon->width, icon->height, 32,
                                               icon->width * 4, SDL_PIXELFORMAT_ARGB8888);
        if (surface) {
            SDL_SetWindowIcon(sdl, surface);
            SDL_FreeSurface(surface);
        }
    }
    // Start from black, the colour of a desktop that nothing has been drawn on yet.
    if (SDL_Surface* surface = SDL_GetWindowSurface(sdl)) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        SDL_UpdateWindowSurface(sdl);
    }
    return window;
}

// A window that closes on a press (the language dialog on the second press of a double-click) would take that
// press's release with it: the window system gives the release to the window that had the press, so once that
// window is gone SDL never hears of it, thinks the button still held, and drops the next press as no change; the
// first click in the next window would be lost. Such a window waits for the release, a moment, at most half a second.
void AwaitRelease(const Window* window) {
    const uint32_t start = SDL_GetTicks();
    while (SDL_GetMouseFocus() == window->sdl && SDL_GetMouseState(nullptr, nullptr) != 0 &&
           SDL_GetTicks() - start < 500) {
        SDL_Delay(5);
        DistributeEvents();
    }
}

void WindowDestroy(Window* window) {
    if (!window) return;
    AwaitRelease(window);
    for (size_t i = 0; i < g_windows.size(); ++i) {
        if (g_windows[i] == window) {
            g_windows.erase(g_windows.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    SDL_DestroyWindow(window->sdl);
    delete window;
}

bool WindowPresent(Window* window, const uint32_t* pixels, int32_t stride, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!window || !pixels) return false;
    SDL_Surface* surface = SDL_GetWindowSurface(window->sdl);
    if (!surface) return false;
    ClippedBlock block;
    const int32_t scale = window->scale;
    if (!ClipBlock(surface->w / scale, surface->h / scale, x, y, w, h, stride, &block)) return false;

    const uint32_t* source = pixels + block.sourceOffset;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    const uint32_t format = surface->format->format;
    const bool native = format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888;
    if (scale > 1 && native && surface->format->BytesPerPixel == 4) {
        // Each pixel becomes a scale x scale square, nearest and crisp.
        for (int32_t row = 0; row < block.height; ++row) {
            const uint32_t* in = source + int64_t(row) * stride;
            auto* first = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) +
                                                      static_cast<size_t>((block.y + row) * scale) * surface->pitch) +
                          static_cast<size_t>(block.x * scale);
            for (int32_t column = 0; column < block.width; ++column)
                for (int32_t k = 0; k < scale; ++k) first[column * scale + k] = in[column];
            for (int32_t k = 1; k < scale; ++k)
                memcpy(reinterpret_cast<uint8_t*>(first) + static_cast<size_t>(k) * surface->pitch, first,
                       static_cast<size_t>(block.width * scale) * 4);
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        const SDL_Rect rect{block.x * scale, block.y * scale, block.width * scale, block.height * scale};
        SDL_UpdateWindowSurfaceRects(window->sdl, &rect, 1);
        g_stats.presents++;
        g_stats.pixels += static_cast<uint64_t>(block.width) * static_cast<uint64_t>(block.height);
        return true;
    }
    auto* target = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(block.y) * surface->pitch +
                   static_cast<size_t>(block.x) * surface->format->BytesPerPixel;
    if (native) {
        for (int32_t row = 0; row < block.height; ++row)
            memcpy(target + static_cast<size_t>(row) * surface->pitch, source + int64_t(row) * stride,
                   static_cast<size_t>(block.width) * 4);
    } else {
        SDL_ConvertPixels(block.width, block.height, SDL_PIXELFORMAT_ARGB8888, source, stride * 4, format, target,
                          surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    const SDL_Rect rect{block.x, block.y, block.width, block.height};
    SDL_UpdateWindowSurfaceRects(window->sdl, &rect, 1);
    g_stats.presents++;
    g_stats.pixels += static_cast<uint64_t>(block.width) * static_cast<uint64_t>(block.height);
    return true;
}

PresentTarget* WindowTarget(Window* window) {
    return window;
}

uint32_t WindowReadPixel(Window* window, int32_t x, int32_t y) {
    if (!window) return 0;
    SDL_Surface* surface = SDL_GetWindowSurface(window->sdl);
    if (!surface || x < 0 || y < 0 || x >= window->width || y >= window->height) return 0;
    x *= window->scale;
    y *= window->scale;
    if (x >= surface->w || y >= surface->h) return 0;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return 0;
    const uint8_t* at = static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch +
                        x * surface->format->BytesPerPixel;
    uint32_t value = 0;
    memcpy(&value, at, surface->format->BytesPerPixel);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    uint8_t r, g, b;
    SDL_GetRGB(value, surface->format, &r, &g, &b);
    return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

void WindowPumpEvents(Window* window, WindowEventHandler handler, void* context) {
    if (!window) return;
    DistributeEvents();
    const uint32_t id = window->id;
    if (QuitSignalled() && handler) {
        WindowEvent close{};
        close.kind = WindowEventKind::Close;
        handler(context, close);
        if (!FindWindow(id)) return;
    }
    // The handler may destroy this window or make others; look it up again after every delivery.
    for (Window* current = window; current && !current->pending.empty(); current = FindWindow(id)) {
        const SDL_Event event = current->pending.front();
        current->pending.pop_front();
        WindowEvent translated;
        if (!Translate(current, event, &translated)) continue;
        g_stats.eventsDelivered++;
        if (handler) handler(context, translated);
    }
}

bool WindowWaitEvent(uint32_t milliseconds) {
    if (g_windows.empty()) return false;
    // Headless drivers have no events of their own to wait for; SDL would only poll, so a plain sleep is cheaper.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && (!strcmp(driver, "offscreen") || !strcmp(driver, "dummy"))) return false;
    for (Window* window : g_windows)
        if (!window->pending.empty()) return true;
    // SDL's own wait is not used: on X11 it wakes itself by sending an event to a window, and when that window is
    // destroyed before the server sees the event, Xlib's default error handler ends the process. The caller sleeps
    // the short wait instead; input is read at the next pass.
    (void)milliseconds;
    return false;
}

namespace {

// Input is dropped while a window is disabled, also what the window system still holds from that time.
bool IsInput(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEMOTION:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEWHEEL:
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            return true;
        default:
            return false;
    }
}

}  // namespace

void WindowEnable(Window* window, bool enable) {
    if (!window) return;
    if (enable && !window->enabled) {
        DistributeEvents();
        std::erase_if(window->pending, IsInput);
    }
    window->enabled = enable;
}

bool WindowIsEnabled(Window* window) {
    return window && window->enabled;
}

void WindowRaise(Window* window) {
    if (window) SDL_RaiseWindow(window->sdl);
}

void WindowCaptureMouse(Window* window, bool capture) {
    // Not every video driver can capture (the headless ones cannot); the program works the same without it.
    if (window) SDL_CaptureMouse(capture ? SDL_TRUE : SDL_FALSE);
}

uint32_t KeyModifierState() {
    const SDL_Keymod mod = SDL_GetModState();
    uint32_t state = 0;
    if (mod & KMOD_LSHIFT) state |= kKeyLeftShift;
    if (mod & KMOD_RSHIFT) state |= kKeyRightShift;
    if (mod & KMOD_LCTRL) state |= kKeyLeftCtrl;
    if (mod & KMOD_RCTRL) state |= kKeyRightCtrl;
    if (mod & KMOD_LALT) state |= kKeyLeftAlt;
    if (mod & KMOD_RALT) state |= kKeyRightAlt;
    if (mod & KMOD_CAPS) state |= kKeyCapsLock;
    if (mod & KMOD_NUM) state |= kKeyNumLock;
    if (mod & KMOD_SCROLL) state |= kKeyScrollLock;
    return state;
}

bool DisplayMessageBox(const char* text, const char* caption, Buttons buttons, Answer* answer) {
    if (!DisplayAvailable()) return false;
    struct Choice {
        const char* label;
        Answer answer;
    };
    Choice choices[3];
    int count = 0;
    switch (buttons) {
        case Buttons::Ok:
            choices[count++] = {"OK", Answer::Ok};
            break;
        case Buttons::RetryCancel:
            choices[count++] = {"Retry", Answer::Retry};
            choices[count++] = {"Cancel", Answer::Cancel};
            break;
        case Buttons::YesNo:
            choices[count++] = {"Yes", Answer::Yes};
            choices[count++] = {"No", Answer::No};
            break;
        case Buttons::OkCancel:
            choices[count++] = {"OK", Answer::Ok};
            choices[count++] = {"Cancel", Answer::Cancel};
            break;
        case Buttons::YesNoCancel:
            choices[count++] = {"Yes", Answer::Yes};
            choices[count++] = {"No", Answer::No};
            choices[count++] = {"Cancel", Answer::Cancel};
            break;
    }
    // Return picks the first button, Escape (and closing the box) the last, as on the system the program knew.
    SDL_MessageBoxButtonData data[3];
    for (int i = 0; i < count; ++i) {
        data[i].flags = 0;
        if (i == 0) data[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (i == count - 1) data[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        data[i].buttonid = i;
        data[i].text = choices[i].label;
    }
    const std::string utf8Text = Utf8FromWestern(text ? text : "");
    const std::string utf8Caption = Utf8FromWestern(caption ? caption : "");
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.title = utf8Caption.c_str();
    box.message = utf8Text.c_str();
    box.numbuttons = count;
    box.buttons = data;
    int pressed = -1;
    if (SDL_ShowMessageBox(&box, &pressed) != 0) return false;
    if (pressed < 0 || pressed >= count) pressed = count - 1;
    *answer = choices[pressed].answer;
    return true;
}

uint32_t WindowSystemId(Window* window) {
    return window ? window->id : 0;
}

WindowStats GetWindowStats() {
    return g_stats;
}

}  // namespace plat
