// The Windows window enlarged by a whole factor: at SETUP_SCALE=2 the client area is twice the program's size,
// every pixel the program presents shows as a 2 x 2 square (also when the system repaints), and the pointer's
// coordinates reach the program divided. (The Linux window's scaling is checked by the whole-program test, which
// grabs the enlarged screens.)
#ifdef _WIN32

#include <gtest/gtest.h>
// clang-format off
#include <windows.h>
#include <windowsx.h>
// clang-format on

#include <string>
#include <vector>

#include "platform/window.h"

namespace {

constexpr int32_t kWidth = 40, kHeight = 30;
constexpr uint32_t kBlue = 0xFF0000FFu, kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u;

// SETUP_SCALE for the life of the object.
class ScaleSetting {
  public:
    explicit ScaleSetting(const char* value) { SetEnvironmentVariableA("SETUP_SCALE", value); }
    ~ScaleSetting() { SetEnvironmentVariableA("SETUP_SCALE", nullptr); }
};

// A window of the program's kWidth x kHeight pixels, destroyed with the object.
struct TestWindow {
    TestWindow() : window(plat::WindowCreate("scale", kWidth, kHeight, 0, nullptr)) {}
    ~TestWindow() { plat::WindowDestroy(window); }
    HWND Hwnd() const { return reinterpret_cast<HWND>(static_cast<uintptr_t>(plat::WindowSystemId(window))); }
    plat::Window* window;
};

// A screen pixel of the client area as 0xFFRRGGBB.
uint32_t ScreenPixel(HWND hwnd, int x, int y) {
    const HDC dc = GetDC(hwnd);
    const COLORREF color = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return 0xFF000000u | (uint32_t(GetRValue(color)) << 16) | (uint32_t(GetGValue(color)) << 8) | GetBValue(color);
}

// The window's waiting events of one kind or of every kind but it.
std::vector<plat::WindowEvent> Pump(plat::Window* window, plat::WindowEventKind kind, bool ofKind) {
    struct Filter {
        plat::WindowEventKind kind;
        bool ofKind;
        std::vector<plat::WindowEvent> events;
    } filter{kind, ofKind, {}};
    plat::WindowPumpEvents(
        window,
        [](void* context, const plat::WindowEvent& event) {
            auto* filter = static_cast<Filter*>(context);
            if ((event.kind == filter->kind) == filter->ofKind) filter->events.push_back(event);
        },
        &filter);
    return filter.events;
}

std::vector<plat::WindowEvent> PumpInput(plat::Window* window) {
    return Pump(window, plat::WindowEventKind::Expose, false);
}

TEST(ScaledWindow, ShowsEveryPixelOfTheProgramAsASquareOfTheFactor) {
    const ScaleSetting scale("2");
    TestWindow test;
    if (!test.window) GTEST_SKIP() << "no window system";
    RECT client;
    ASSERT_TRUE(GetClientRect(test.Hwnd(), &client));
    EXPECT_EQ(client.right - client.left, 2 * kWidth);
    EXPECT_EQ(client.bottom - client.top, 2 * kHeight);

    // Blue with a red pixel at (5, 7) and a green one to its right.
    std::vector<uint32_t> frame(size_t(kWidth) * kHeight, kBlue);
    frame[7 * kWidth + 5] = kRed;
    frame[7 * kWidth + 6] = kGreen;
    const auto expectSquares = [&](const char* how) {
        for (int dy = 0; dy < 2; ++dy) {
            for (int dx = 0; dx < 2; ++dx) {
                EXPECT_EQ(ScreenPixel(test.Hwnd(), 10 + dx, 14 + dy), kRed) << how << " +" << dx << "+" << dy;
                EXPECT_EQ(ScreenPixel(test.Hwnd(), 12 + dx, 14 + dy), kGreen) << how << " +" << dx << "+" << dy;
            }
        }
        EXPECT_EQ(ScreenPixel(test.Hwnd(), 9, 14), kBlue) << how;
        EXPECT_EQ(ScreenPixel(test.Hwnd(), 10, 13), kBlue) << how;
        EXPECT_EQ(ScreenPixel(test.Hwnd(), 14, 16), kBlue) << how;
        EXPECT_EQ(ScreenPixel(test.Hwnd(), 2 * kWidth - 1, 2 * kHeight - 1), kBlue) << how;
    };
    ASSERT_TRUE(plat::WindowPresent(test.window, frame.data(), kWidth, 0, 0, kWidth, kHeight));
    expectSquares("presented");
    EXPECT_EQ(plat::WindowReadPixel(test.window, 5, 7), kRed);
    EXPECT_EQ(plat::WindowReadPixel(test.window, 6, 7), kGreen);

    // Painted over, then shown again by the window's own repaint of the damaged part, which the program is told
    // of in its own pixels: every one the damage touches.
    Pump(test.window, plat::WindowEventKind::Expose, true);
    const HDC dc = GetDC(test.Hwnd());
    PatBlt(dc, 0, 0, 2 * kWidth, 2 * kHeight, BLACKNESS);
    ReleaseDC(test.Hwnd(), dc);
    ASSERT_EQ(ScreenPixel(test.Hwnd(), 10, 14), 0xFF000000u);
    const RECT damaged{9, 13, 2 * kWidth, 2 * kHeight};  // not on the program's pixel grid
    InvalidateRect(test.Hwnd(), &damaged, FALSE);
    UpdateWindow(test.Hwnd());
    expectSquares("repainted");
    const std::vector<plat::WindowEvent> exposed = Pump(test.window, plat::WindowEventKind::Expose, true);
    ASSERT_FALSE(exposed.empty());
    EXPECT_EQ(exposed.back().x, 4);
    EXPECT_EQ(exposed.back().y, 6);
    EXPECT_EQ(exposed.back().right, kWidth);
    EXPECT_EQ(exposed.back().bottom, kHeight);
}

TEST(ScaledWindow, DividesThePointersCoordinates) {
    const ScaleSetting scale("2");
    TestWindow test;
    if (!test.window) GTEST_SKIP() << "no window system";
    PumpInput(test.window);  // whatever the window's opening brought

    using Kind = plat::WindowEventKind;
    const struct {
        UINT message;
        int x, y;  // client pixels
        Kind kind;
        plat::MouseButton button;
        int32_t expectX, expectY;
    } cases[] = {
        {WM_MOUSEMOVE, 11, 15, Kind::MouseMove, plat::MouseButton::Left, 5, 7},
        {WM_LBUTTONDOWN, 10, 14, Kind::ButtonDown, plat::MouseButton::Left, 5, 7},
        {WM_LBUTTONDBLCLK, 11, 14, Kind::ButtonDoubleClick, plat::MouseButton::Left, 5, 7},
        {WM_RBUTTONUP, 2 * kWidth - 1, 2 * kHeight - 1, Kind::ButtonUp, plat::MouseButton::Right, kWidth - 1,
         kHeight - 1},
        // Outside the window while the mouse is held: still divided, rounded down.
        {WM_MOUSEMOVE, -1, -3, Kind::MouseMove, plat::MouseButton::Left, -1, -2},
        {WM_LBUTTONUP, 2 * kWidth + 1, -4, Kind::ButtonUp, plat::MouseButton::Left, kWidth, -2},
        // The wheel tells screen coordinates.
        {WM_MOUSEWHEEL, 13, 3, Kind::Wheel, plat::MouseButton::Left, 6, 1},
    };
    for (const auto& c : cases) {
        POINT at{c.x, c.y};
        WPARAM wParam = 0;
        if (c.message == WM_MOUSEWHEEL) {
            ClientToScreen(test.Hwnd(), &at);
            wParam = MAKEWPARAM(0, WHEEL_DELTA);
        }
        ASSERT_TRUE(PostMessageA(test.Hwnd(), c.message, wParam, MAKELPARAM(at.x, at.y)));
        const std::vector<plat::WindowEvent> events = PumpInput(test.window);
        ASSERT_EQ(events.size(), 1u) << c.message << " at " << c.x << "," << c.y;
        EXPECT_EQ(events[0].kind, c.kind) << c.message;
        if (c.kind != Kind::MouseMove && c.kind != Kind::Wheel) {
            EXPECT_EQ(events[0].button, c.button) << c.message;
        }
        EXPECT_EQ(events[0].x, c.expectX) << c.message << " at " << c.x << "," << c.y;
        EXPECT_EQ(events[0].y, c.expectY) << c.message << " at " << c.x << "," << c.y;
    }
}

TEST(ScaledWindow, TakesTheFactorAsked) {
    for (const char* value : {"1", "3"}) {
        const ScaleSetting scale(value);
        TestWindow test;
        if (!test.window) GTEST_SKIP() << "no window system";
        RECT client;
        ASSERT_TRUE(GetClientRect(test.Hwnd(), &client));
        const int factor = value[0] - '0';
        EXPECT_EQ(client.right - client.left, factor * kWidth) << value;
        EXPECT_EQ(client.bottom - client.top, factor * kHeight) << value;
    }
}

}  // namespace

#endif  // _WIN32
