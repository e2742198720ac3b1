// The program's window as a Win32 window: a fixed client area backed by a copy of the frame in memory (shown with
// SetDIBitsToDevice, also when the system asks for a repaint), the message pump that turns messages into window
// events, the idle wait, mouse capture, the keyboard state and the system message box.

#include "platform/window.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "platform/win32/internal.h"

namespace plat {

class Window : public PresentTarget {
  public:
    void PutPixels(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* pixels,
                   int32_t stride) override {
        WindowPresent(this, pixels, stride, x, y, width, height);
    }

    HWND hwnd = nullptr;
    HICON icon = nullptr;  // made from the caller's pixels; destroyed with the window
    int32_t width = 0, height = 0;
    std::vector<uint32_t> frame;  // what the client area shows, 0xAARRGGBB, top row first
    bool enabled = true;
    std::deque<WindowEvent> pending;  // translated, not yet delivered
};

namespace {

constexpr char kClassName[] = "SetupWindow";
constexpr int kIconResource = 101;

std::vector<Window*> g_windows;
WindowStats g_stats{};

bool Registered(Window* window) {
    for (Window* known : g_windows)
        if (known == window) return true;
    return false;
}

void ShowFrame(Window* window, HDC dc, int32_t x, int32_t y, int32_t w, int32_t h) {
    ClippedBlock block;
    if (!ClipBlock(window->width, window->height, x, y, w, h, window->width, &block)) return;
    // The block's rows of the frame as a top-down picture of their own, so that every source row is taken.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = window->width;
    info.bmiHeader.biHeight = -block.height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    const uint32_t* rows = window->frame.data() + static_cast<size_t>(block.y) * static_cast<size_t>(window->width);
    SetDIBitsToDevice(dc, block.x, block.y, static_cast<DWORD>(block.width), static_cast<DWORD>(block.height), block.x,
                      0, 0, static_cast<UINT>(block.height), rows, &info, DIB_RGB_COLORS);
}

void Queue(Window* window, WindowEventKind kind, LPARAM lParam, MouseButton button = MouseButton::Left) {
    if (!window->enabled) return;
    WindowEvent event{};
    event.kind = kind;
    event.button = button;
    event.x = GET_X_LPARAM(lParam);
    event.y = GET_Y_LPARAM(lParam);
    window->pending.push_back(event);
}

LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* window = reinterpret_cast<Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!window) return DefWindowProcA(hwnd, message, wParam, lParam);
    switch (message) {
        case WM_CLOSE:
            // The desktop decides; a disabled window cannot be closed by the user.
            if (window->enabled) {
                WindowEvent event{};
                event.kind = WindowEventKind::Close;
                window->pending.push_back(event);
            }
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = BeginPaint(hwnd, &paint);
            const RECT& r = paint.rcPaint;
            ShowFrame(window, dc, r.left, r.top, r.right - r.left, r.bottom - r.top);
            EndPaint(hwnd, &paint);
            WindowEvent event{};
            event.kind = WindowEventKind::Expose;
            event.x = r.left;
            event.y = r.top;
            event.right = r.right;
            event.bottom = r.bottom;
            window->pending.push_back(event);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;  // the frame covers the whole client area
        case WM_MOUSEMOVE:
            Queue(window, WindowEventKind::MouseMove, lParam);
            return 0;
        case WM_LBUTTONDOWN:
            Queue(window, WindowEventKind::ButtonDown, lParam, MouseButton::Left);
            return 0;
        case WM_RBUTTONDOWN:
            Queue(window, WindowEventKind::ButtonDown, lParam, MouseButton::Right);
            return 0;
        case WM_MBUTTONDOWN:
            Queue(window, WindowEventKind::ButtonDown, lParam, MouseButton::Middle);
            return 0;
        case WM_LBUTTONDBLCLK:
            Queue(window, WindowEventKind::ButtonDoubleClick, lParam, MouseButton::Left);
            return 0;
        case WM_RBUTTONDBLCLK:
            Queue(window, WindowEventKind::ButtonDoubleClick, lParam, MouseButton::Right);
            return 0;
        case WM_MBUTTONDBLCLK:
            Queue(window, WindowEventKind::ButtonDoubleClick, lParam, MouseButton::Middle);
            return 0;
        case WM_LBUTTONUP:
            Queue(window, WindowEventKind::ButtonUp, lParam, MouseButton::Left);
            return 0;
        case WM_RBUTTONUP:
            Queue(window, WindowEventKind::ButtonUp, lParam, MouseButton::Right);
            return 0;
        case WM_MBUTTONUP:
            Queue(window, WindowEventKind::ButtonUp, lParam, MouseButton::Middle);
            return 0;
        case WM_MOUSEWHEEL: {
            if (!window->enabled) return 0;
            POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};  // the wheel reports screen coordinates
            ScreenToClient(hwnd, &at);
            WindowEvent event{};
            event.kind = WindowEventKind::Wheel;
            event.wheelDelta = GET_WHEEL_DELTA_WPARAM(wParam);
            event.x = at.x;
            event.y = at.y;
            window->pending.push_back(event);
            return 0;
        }
        case WM_KEYDOWN:
        case WM_KEYUP: {
            // (Alt combinations, Alt and F10 come as system keys and stay with the system's menu handling.)
            if (!window->enabled) return 0;
            WindowEvent event{};
            event.kind = message == WM_KEYDOWN ? WindowEventKind::KeyDown : WindowEventKind::KeyUp;
            event.virtualKey = static_cast<uint32_t>(wParam);
            window->pending.push_back(event);
            return 0;
        }
        default:
            return DefWindowProcA(hwnd, message, wParam, lParam);
    }
}

bool RegisterWindowClass() {
    static const bool registered = [] {
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.style = CS_DBLCLKS;
        windowClass.lpfnWndProc = WindowProc;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.hIcon = LoadIconA(windowClass.hInstance, MAKEINTRESOURCEA(kIconResource));
        windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
        windowClass.lpszClassName = kClassName;
        return RegisterClassExA(&windowClass) != 0;
    }();
    return registered;
}

// An icon from the toolkit's pixels (0xAARRGGBB, top row first).
HICON IconFromPixels(const WindowIcon& icon) {
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof header;
    header.bV5Width = icon.width;
    header.bV5Height = -icon.height;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    const HDC screen = GetDC(nullptr);
    const HBITMAP color =
        CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (!color) return nullptr;
    memcpy(bits, icon.pixels, static_cast<size_t>(icon.width) * static_cast<size_t>(icon.height) * 4);
    const HBITMAP mask = CreateBitmap(icon.width, icon.height, 1, 1, nullptr);
    ICONINFO info{};
    info.fIcon = TRUE;
    info.hbmColor = color;
    info.hbmMask = mask;
    const HICON made = CreateIconIndirect(&info);
    DeleteObject(color);
    if (mask) DeleteObject(mask);
    return made;
}

// Takes every message waiting for this thread and lets the window procedure file it with its window.
void DispatchWaiting() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace

bool DisplayAvailable() {
    // A headless video driver asked for (as the other systems' builds take it) or an invisible window station
    // (a service) means nobody sees the windows.
    char driver[32];
    const DWORD length = GetEnvironmentVariableA("SDL_VIDEODRIVER", driver, sizeof driver);
    if (length > 0 && length < sizeof driver &&
        (!lstrcmpiA(driver, "offscreen") || !lstrcmpiA(driver, "dummy") || !lstrcmpiA(driver, "evdev")))
        return false;
    USEROBJECTFLAGS flags{};
    const HWINSTA station = GetProcessWindowStation();
    if (station && GetUserObjectInformationA(station, UOI_FLAGS, &flags, sizeof flags, nullptr))
        return (flags.dwFlags & WSF_VISIBLE) != 0;
    return true;
}

Window* WindowCreate(const char* title, int32_t width, int32_t height, uint32_t options, const WindowIcon* icon) {
    if (!RegisterWindowClass()) return nullptr;
    width = width > 0 ? width : 1;
    height = height > 0 ? height : 1;
    // A popup window with a border and the system menu, or none of the system's frame at all.
    const DWORD style =
        (options & kWindowBorderless) ? WS_POPUP : (WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
    RECT frame{0, 0, width, height};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    const int32_t outerWidth = frame.right - frame.left, outerHeight = frame.bottom - frame.top;
    RECT work;
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
        work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    const int32_t left = work.left + (work.right - work.left - outerWidth) / 2;
    const int32_t top = work.top + (work.bottom - work.top - outerHeight) / 2;

    auto* window = new Window;
    window->width = width;
    window->height = height;
    window->frame.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0xFF000000u);  // black at first
    window->hwnd = CreateWindowExA(0, kClassName, title ? title : "", style, left, top, outerWidth, outerHeight,
                                   nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (!window->hwnd) {
        delete window;
        return nullptr;
    }
    SetWindowLongPtrA(window->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    if (icon && icon->pixels && icon->width > 0 && icon->height > 0) {
        window->icon = IconFromPixels(*icon);
        if (window->icon) {
            SendMessageA(window->hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(window->icon));
            SendMessageA(window->hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(window->icon));
        }
    }
    g_windows.push_back(window);
    win32::NoteWindowOpened();
    WatchQuitSignals();
    ShowWindow(window->hwnd, SW_SHOW);
    UpdateWindow(window->hwnd);
    return window;
}

void WindowDestroy(Window* window) {
    if (!window) return;
    for (size_t i = 0; i < g_windows.size(); ++i) {
        if (g_windows[i] == window) {
            g_windows.erase(g_windows.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    SetWindowLongPtrA(window->hwnd, GWLP_USERDATA, 0);
    DestroyWindow(window->hwnd);
    if (window->icon) DestroyIcon(window->icon);
    delete window;
}

bool WindowPresent(Window* window, const uint32_t* pixels, int32_t stride, int32_t x, int32_t y, int32_t w, int32_t h) {
    ClippedBlock block;
    if (!window || !pixels || !ClipBlock(window->width, window->height, x, y, w, h, stride, &block)) return false;
    const uint32_t* source = pixels + block.sourceOffset;
    for (int32_t row = 0; row < block.height; ++row)
        memcpy(&window->frame[static_cast<size_t>(block.y + row) * static_cast<size_t>(window->width) + block.x],
               source + int64_t(row) * stride, static_cast<size_t>(block.width) * 4);
    if (const HDC dc = GetDC(window->hwnd)) {
        ShowFrame(window, dc, block.x, block.y, block.width, block.height);
        ReleaseDC(window->hwnd, dc);
    }
    g_stats.presents++;
    g_stats.pixels += static_cast<uint64_t>(block.width) * static_cast<uint64_t>(block.height);
    return true;
}

PresentTarget* WindowTarget(Window* window) {
    return window;
}

uint32_t WindowReadPixel(Window* window, int32_t x, int32_t y) {
    if (!window || x < 0 || y < 0 || x >= window->width || y >= window->height) return 0;
    return 0xFF000000u | window->frame[static_cast<size_t>(y) * static_cast<size_t>(window->width) + x];
}

void WindowPumpEvents(Window* window, WindowEventHandler handler, void* context) {
    if (!window) return;
    DispatchWaiting();
    if (QuitSignalled() && handler) {
        WindowEvent close{};
        close.kind = WindowEventKind::Close;
        handler(context, close);
        if (!Registered(window)) return;
    }
    // The handler may destroy this window or make others; check it is still there after every delivery.
    while (Registered(window) && !window->pending.empty()) {
        const WindowEvent event = window->pending.front();
        window->pending.pop_front();
        g_stats.eventsDelivered++;
        if (handler) handler(context, event);
    }
}

bool WindowWaitEvent(uint32_t) {
    if (g_windows.empty()) return false;
    for (Window* window : g_windows)
        if (!window->pending.empty()) return true;
    return GetQueueStatus(QS_ALLINPUT) != 0;
}

void WindowEnable(Window* window, bool enable) {
    if (!window) return;
    window->enabled = enable;
    EnableWindow(window->hwnd, enable);
}

bool WindowIsEnabled(Window* window) {
    return window && window->enabled;
}

void WindowRaise(Window* window) {
    if (!window) return;
    BringWindowToTop(window->hwnd);
    SetForegroundWindow(window->hwnd);
    SetFocus(window->hwnd);
}

void WindowCaptureMouse(Window* window, bool capture) {
    if (!window) return;
    if (capture)
        SetCapture(window->hwnd);
    else if (GetCapture() == window->hwnd)
        ReleaseCapture();
}

uint32_t KeyModifierState() {
    const auto down = [](int key) { return (GetKeyState(key) & 0x8000) != 0; };
    const auto toggled = [](int key) { return (GetKeyState(key) & 1) != 0; };
    uint32_t state = 0;
    if (down(VK_LSHIFT)) state |= kKeyLeftShift;
    if (down(VK_RSHIFT)) state |= kKeyRightShift;
    if (down(VK_LCONTROL)) state |= kKeyLeftCtrl;
    if (down(VK_RCONTROL)) state |= kKeyRightCtrl;
    if (down(VK_LMENU)) state |= kKeyLeftAlt;
    if (down(VK_RMENU)) state |= kKeyRightAlt;
    if (toggled(VK_CAPITAL)) state |= kKeyCapsLock;
    if (toggled(VK_NUMLOCK)) state |= kKeyNumLock;
    if (toggled(VK_SCROLL)) state |= kKeyScrollLock;
    return state;
}

uint32_t VirtualKeyFromHost(int32_t, int32_t keycode, bool) {
    // The system's keys are virtual-key codes already.
    return keycode > 0 && keycode < 0xFF ? static_cast<uint32_t>(keycode) : 0;
}

int32_t HostScancodeFromVirtualKey(uint32_t virtualKey) {
    return virtualKey > 0 && virtualKey < 0xFF ? static_cast<int32_t>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC)) : 0;
}

bool DisplayMessageBox(const char* text, const char* caption, Buttons buttons, Answer* answer) {
    if (!DisplayAvailable() || !answer) return false;
    UINT type = MB_OK;
    switch (buttons) {
        case Buttons::Ok:
            type = MB_OK;
            break;
        case Buttons::RetryCancel:
            type = MB_RETRYCANCEL;
            break;
        case Buttons::YesNo:
            type = MB_YESNO;
            break;
        case Buttons::OkCancel:
            type = MB_OKCANCEL;
            break;
        case Buttons::YesNoCancel:
            type = MB_YESNOCANCEL;
            break;
    }
    // No owner, as the program's boxes at start-up have; kept in front of the program's own window.
    switch (MessageBoxA(nullptr, text ? text : "", caption ? caption : "", type | MB_TASKMODAL | MB_SETFOREGROUND)) {
        case IDOK:
            *answer = Answer::Ok;
            return true;
        case IDRETRY:
            *answer = Answer::Retry;
            return true;
        case IDYES:
            *answer = Answer::Yes;
            return true;
        case IDNO:
            *answer = Answer::No;
            return true;
        case IDCANCEL:
            *answer = Answer::Cancel;
            return true;
        default:
            return false;
    }
}

uint32_t WindowSystemId(Window* window) {
    // Window handles are 32-bit values on every Windows, also 64-bit ones.
    return window ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window->hwnd)) : 0;
}

WindowStats GetWindowStats() {
    return g_stats;
}

}  // namespace plat
