// The program's window as a Win32 window: a fixed client area backed by a copy of the frame in memory (shown with
// SetDIBitsToDevice, or enlarged by a whole factor with StretchDIBits on high-DPI screens, also when the system asks
// for a repaint), the message pump that turns messages into window events, the idle wait, mouse capture, the
// keyboard state and the system message box.

#include "platform/window.h"

#include <algorithm>
#include <cstdlib>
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
    HICON icon = nullptr;           // made from the caller's pixels; destroyed with the window
    int32_t width = 0, height = 0;  // the client area in the program's pixels; the window is `scale` times that
    int32_t scale = 1;
    std::vector<uint32_t> frame;  // what the client area shows in the program's pixels, 0xAARRGGBB, top row first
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

// The whole factor a window opening on this monitor is enlarged by: SETUP_SCALE (1 to 3) when set, otherwise 2 on
// monitors of 144 dpi and more. Read for every window, as each may open on another monitor. The process declares
// itself aware of every monitor's DPI in its manifest, so the system neither blurs the window by stretching it
// itself nor tells a made-up 96 dpi.
int32_t ScaleForMonitor(HMONITOR monitor) {
    char forced[8];
    const DWORD length = GetEnvironmentVariableA("SETUP_SCALE", forced, sizeof forced);
    if (length > 0 && length < sizeof forced) {
        const int value = atoi(forced);
        if (value >= 1 && value <= 3) return value;
    }
    // The monitor's own DPI comes from shcore.dll (Windows 8.1 on), taken from the system folder only: an installer
    // is often started from a download folder, where a planted library of the same name must not be loaded.
    UINT dpi = 0;
    using DpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    if (const HMODULE shcore = LoadLibraryExA("shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {
        const auto query =
            reinterpret_cast<DpiForMonitor>(reinterpret_cast<void (*)()>(GetProcAddress(shcore, "GetDpiForMonitor")));
        UINT dpiY = 0;
        constexpr int kEffectiveDpi = 0;  // the DPI the user's scaling setting gives the monitor
        if (!query || !monitor || FAILED(query(monitor, kEffectiveDpi, &dpi, &dpiY))) dpi = 0;
        FreeLibrary(shcore);
    }
    if (dpi == 0) {  // older systems: the one DPI of the whole screen
        if (const HDC screen = GetDC(nullptr)) {
            dpi = static_cast<UINT>(std::max(0, GetDeviceCaps(screen, LOGPIXELSX)));
            ReleaseDC(nullptr, screen);
        }
    }
    return dpi >= 144 ? 2 : 1;
}

// A window coordinate in the program's pixels (rounded towards minus infinity, also outside the window while the
// mouse is held).
int32_t Unscaled(const Window* window, int32_t value) {
    return value >= 0 ? value / window->scale : -((-value + window->scale - 1) / window->scale);
}

// Shows the block (x, y, w, h) of the frame, in the program's pixels; at a scale above 1 each pixel becomes a
// square of scale x scale, nearest and crisp.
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
    const int32_t s = window->scale;
    if (s == 1) {
        SetDIBitsToDevice(dc, block.x, block.y, static_cast<DWORD>(block.width), static_cast<DWORD>(block.height),
                          block.x, 0, 0, static_cast<UINT>(block.height), rows, &info, DIB_RGB_COLORS);
        return;
    }
    // Enlarging by a whole factor repeats pixels; COLORONCOLOR keeps the system from blending any.
    const int oldMode = SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, block.x * s, block.y * s, block.width * s, block.height * s, block.x, 0, block.width,
                  block.height, rows, &info, DIB_RGB_COLORS, SRCCOPY);
    if (oldMode) SetStretchBltMode(dc, oldMode);
}

// Makes the client area exactly width*scale x height*scale, keeping the window's top left corner: the frame the
// system draws around it need not be as wide as AdjustWindowRectEx assumed (its DPI may be another monitor's).
void FitClient(Window* window) {
    RECT client, outer;
    if (!GetClientRect(window->hwnd, &client) || !GetWindowRect(window->hwnd, &outer)) return;
    const int32_t wantWidth = window->width * window->scale, wantHeight = window->height * window->scale;
    const int32_t haveWidth = client.right - client.left, haveHeight = client.bottom - client.top;
    if (haveWidth == wantWidth && haveHeight == wantHeight) return;
    SetWindowPos(window->hwnd, nullptr, 0, 0, outer.right - outer.left + wantWidth - haveWidth,
                 outer.bottom - outer.top + wantHeight - haveHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Queue(Window* window, WindowEventKind kind, LPARAM lParam, MouseButton button = MouseButton::Left) {
    if (!window->enabled) return;
    WindowEvent event{};
    event.kind = kind;
    event.button = button;
    event.x = Unscaled(window, GET_X_LPARAM(lParam));
    event.y = Unscaled(window, GET_Y_LPARAM(lParam));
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
            // The damaged part in the program's pixels: every pixel it touches, whole.
            const RECT& r = paint.rcPaint;
            WindowEvent event{};
            event.kind = WindowEventKind::Expose;
            event.x = Unscaled(window, r.left);
            event.y = Unscaled(window, r.top);
            event.right = std::min(window->width, -Unscaled(window, -r.right));
            event.bottom = std::min(window->height, -Unscaled(window, -r.bottom));
            ShowFrame(window, dc, event.x, event.y, event.right - event.x, event.bottom - event.y);
            EndPaint(hwnd, &paint);
            window->pending.push_back(event);
            return 0;
        }
        case WM_DPICHANGED:
            // Moved to a monitor of another DPI: the window keeps its whole factor (the program's pixels stay as
            // sharp, and nothing is laid out again mid-run) and its place, and only the frame the system draws
            // around it follows the new DPI.
            SetWindowPos(hwnd, nullptr, reinterpret_cast<const RECT*>(lParam)->left,
                         reinterpret_cast<const RECT*>(lParam)->top, 0, 0,
                         SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
            FitClient(window);
            return 0;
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
            event.x = Unscaled(window, at.x);
            event.y = Unscaled(window, at.y);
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
    RECT work;
    if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0))
        work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // Centred in the work area, so on the monitor that holds its middle; that monitor's DPI gives the scale.
    const POINT middle{work.left + (work.right - work.left) / 2, work.top + (work.bottom - work.top) / 2};
    const int32_t scale = ScaleForMonitor(MonitorFromPoint(middle, MONITOR_DEFAULTTOPRIMARY));
    RECT frame{0, 0, width * scale, height * scale};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    const int32_t outerWidth = frame.right - frame.left, outerHeight = frame.bottom - frame.top;
    const int32_t left = work.left + (work.right - work.left - outerWidth) / 2;
    const int32_t top = work.top + (work.bottom - work.top - outerHeight) / 2;

    auto* window = new Window;
    window->width = width;
    window->height = height;
    window->scale = scale;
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
    FitClient(window);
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
    // The program's pixel, whatever the scale: every screen pixel of its square shows the same colour.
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
