// The program's one kind of window: a fixed client area that shows 32-bit pixels, delivers mouse, keyboard,
// close and expose events to its owner, and can be disabled, raised and can hold the mouse. Keys arrive as
// Windows virtual-key codes whatever the host's own key codes are.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "platform/surface.h"

namespace plat {

class Window;  // opaque; one per desktop

// Creation options.
enum : uint32_t {
    kWindowBorderless = 0x1,  // no title bar or frame drawn by the system
};

// An icon in the toolkit's pixel format: 0xAARRGGBB words, top row first, rows packed.
struct WindowIcon {
    const uint32_t* pixels;
    int32_t width;
    int32_t height;
};

// True when windows can be shown to a person (a display server is reachable and the video driver is a real one).
bool DisplayAvailable();

// Creates and shows a window whose client area is width x height, centred on the screen. Null when the window
// system cannot be started or the window cannot be made.
Window* WindowCreate(const char* title, int32_t width, int32_t height, uint32_t options, const WindowIcon* icon);
void WindowDestroy(Window* window);

// Copies a w x h block of 0xAARRGGBB pixels (rows `stride` pixels apart, top row first) to the client area at
// (x, y); the part outside the client area is dropped. False when nothing could be shown.
bool WindowPresent(Window* window, const uint32_t* pixels, int32_t stride, int32_t x, int32_t y, int32_t w, int32_t h);
// The window as a target for the toolkit's Present (its PutPixels is WindowPresent).
PresentTarget* WindowTarget(Window* window);
// Reads back a client-area pixel as shown (0xFFRRGGBB), for checks; 0 outside the area.
uint32_t WindowReadPixel(Window* window, int32_t x, int32_t y);

enum class WindowEventKind : uint8_t {
    Close,       // the user asked to close the window
    Expose,      // (x, y)-(right, bottom) of the client area must be shown again
    MouseMove,   // (x, y)
    ButtonDown,  // button at (x, y)
    ButtonDoubleClick,
    ButtonUp,
    Wheel,    // wheelDelta in 1/120 notches, positive away from the user, at (x, y)
    KeyDown,  // virtualKey; held keys repeat KeyDown
    KeyUp,
};
enum class MouseButton : uint8_t { Left, Right, Middle };

struct WindowEvent {
    WindowEventKind kind;
    MouseButton button;
    int32_t x, y;           // client coordinates (may lie outside while the mouse is held)
    int32_t right, bottom;  // Expose only
    int32_t wheelDelta;
    uint32_t virtualKey;
};

// Delivers every waiting event of this window, in order, to the handler. Events of other windows stay queued
// for them. While the window is disabled its mouse and key events are dropped.
using WindowEventHandler = void (*)(void* context, const WindowEvent& event);
void WindowPumpEvents(Window* window, WindowEventHandler handler, void* context);

// True when a window already has events waiting; otherwise false at once and the caller sleeps its short wait.
bool WindowWaitEvent(uint32_t milliseconds);

void WindowEnable(Window* window, bool enable);
bool WindowIsEnabled(Window* window);
// Puts the window above the others and gives it the input focus.
void WindowRaise(Window* window);
// While held, mouse events keep arriving when the pointer leaves the window.
void WindowCaptureMouse(Window* window, bool capture);

// Modifier and lock-key state, read at the time of the call.
enum : uint32_t {
    kKeyLeftShift = 0x01,
    kKeyRightShift = 0x02,
    kKeyLeftCtrl = 0x04,
    kKeyRightCtrl = 0x08,
    kKeyLeftAlt = 0x10,
    kKeyRightAlt = 0x20,
    kKeyCapsLock = 0x100,  // toggled on
    kKeyNumLock = 0x200,
    kKeyScrollLock = 0x400,
};
uint32_t KeyModifierState();

// The Windows virtual-key code of a host key (SDL scancode and key code), 0 when the key has none.
uint32_t VirtualKeyFromHost(int32_t scancode, int32_t keycode, bool numLock);
// The host scancode of a Windows virtual-key code (first match), 0 when there is none; for synthetic input.
int32_t HostScancodeFromVirtualKey(uint32_t virtualKey);

// Shows a system message box on the display and answers the button pressed. False, without showing anything,
// when there is no display to show it on (the caller then decides the answer itself).
bool DisplayMessageBox(const char* text, const char* caption, Buttons buttons, Answer* answer);

// The system's own id of the window (the SDL window id), so tests can post host events to it.
uint32_t WindowSystemId(Window* window);

// Work counters of all windows since start: for tests and measurements.
struct WindowStats {
    uint64_t presents;  // WindowPresent calls that showed something
    uint64_t pixels;    // pixels copied to windows
    uint64_t eventsDelivered;
};
WindowStats GetWindowStats();

}  // namespace plat
