// The desktop: root of an object tree and owner of the one window that shows it. It answers the notifications
// that bubble up the tree, keeps the list of areas to recompose and runs the frame update that the application's
// main loop calls: deferred destruction, timer tick, repaint of dirty objects, composition and transfer of the
// changed areas, and the window's event pump.
#pragma once

#include <cstdint>

#include "guib/object.h"

namespace plat {
class Window;
struct WindowEvent;
}  // namespace plat

// Window styles the desktop understands (the bits of the system the program was made for).
enum : uint32_t {
    GUIB_WS_POPUP = 0x80000000u,
    GUIB_WS_CAPTION = 0x00C00000u,
    GUIB_WS_BORDER = 0x00800000u,
    GUIB_WS_SYSMENU = 0x00080000u,
    GUIB_WS_MINIMIZEBOX = 0x00020000u,
    GUIB_WS_DEFAULT = 0x00CA0000u,  // caption, system menu, minimize box
};

// Optional window parameters of SetOutput. Without a caption in the style the window has no title bar.
struct GUIB_WindowParams {
    uint32_t style;
    uint32_t exStyle;
    const char* title;
    c_GUIB_Bitmap* icon;  // or null
};

// Work of the frame updates: what the last Update did and the totals since creation.
struct GUIB_FrameStats {
    uint32_t rectangles;       // update rectangles composed
    uint64_t pixelsComposed;   // area of those rectangles
    uint64_t pixelsPresented;  // pixels handed to the window
    uint64_t repaints;         // Paint calls of dirty objects
};

// An update rectangle: left, top, right, bottom in root coordinates and the next one.
struct GUIB_UpdateRect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
    GUIB_UpdateRect* next;
};

class c_GUIB_MasterWindow : public c_GUIB_Object {
  public:
    // The size in the record is the size of the window's client area.
    explicit c_GUIB_MasterWindow(const GUIB_CreateInfo* info);
    ~c_GUIB_MasterWindow() override;

    // Closes any open output first. Mode 0: no output (0); mode 1: an own window (0, or 4 when it cannot be made;
    // the desktop then keeps working without one); other modes answer 7.
    int SetOutput(uint32_t mode, const GUIB_WindowParams* params);
    plat::Window* GetWindowHandle() const;
    // The frame update: 0 once the window has been closed, else 1.
    uint32_t Update();

    void OnInput(uint32_t kind, const GUIB_Point* point, uint32_t state, const GUIB_Rect* clip) override;
    uint32_t OnMessage(uint32_t code, GUIB_Param a, GUIB_Param b) override;

    // Input as it arrives from the window, in window coordinates (the kinds are the toolkit's input kinds).
    void iMouseEvent(uint32_t kind, int32_t x, int32_t y, int32_t notches);
    void iKeyEvent(bool down, uint32_t virtualKey);
    // One event of the window, as the window's event handler delivers it.
    void iWindowEvent(const plat::WindowEvent& event);

    // The second press of a double-click under way, and its release, are dropped: the first click changed what
    // lies under the pointer, so the second press would act on something the user never aimed at.
    void DropDoubleClick() { m_DropDoubleClick = true; }
    // The application's keys (a screen's default, its way back, moving between controls): the hook sees every key
    // first, unless a modal object (a message box) holds the focus; a key it answers 1 for goes no further.
    using KeyHook = uint32_t (*)(void* context, uint32_t word, bool down);
    void SetKeyHook(KeyHook hook, void* context) {
        m_KeyHook = hook;
        m_KeyHookContext = context;
    }

    void iDrawUpdateList();
    void iMergeUpdateList();
    void iPresentRect(const GUIB_Rect& rect);

    // State, for widgets and checks.
    uint32_t GetMouseState() const { return m_MouseState; }
    c_GUIB_Object* GetCaptureObject() const { return m_Capture; }
    c_GUIB_Object* GetFocusObject() const { return m_Focus; }
    c_GUIB_Object* GetHoverObject() const { return m_Hover; }
    bool IsClosed() const { return m_Closed != 0; }
    // Copies up to `max` update rectangles in list order; answers how many there are.
    int32_t GetUpdateList(GUIB_Rect* rects, int32_t max) const;
    const GUIB_FrameStats& GetLastFrameStats() const { return m_LastFrame; }
    const GUIB_FrameStats& GetTotalStats() const { return m_Total; }

  protected:
    void iForget(c_GUIB_Object* object) override;

  private:
    void iCloseOutput();
    void iFreeUpdateList();
    void iAddUpdate(const GUIB_Rect& rect);
    void iAddBareParts(const GUIB_Rect& area);

    plat::Window* m_Window = nullptr;
    uint32_t m_OutputMode = 0;
    GUIB_Point m_LastMouse{-1, -1};
    uint32_t m_TimerBase = 0;
    uint32_t m_MouseState = 0;
    c_GUIB_Object* m_Capture = nullptr;
    c_GUIB_Object* m_Focus = nullptr;
    c_GUIB_Object* m_Hover = nullptr;
    GUIB_UpdateRect* m_UpdateHead = nullptr;
    GUIB_UpdateRect* m_UpdateTail = nullptr;
    uint32_t m_Closed = 0;
    bool m_DropDoubleClick = false;  // the next left double-click press is dropped
    bool m_DropRelease = false;      // the next left release is dropped (that of a dropped press)
    KeyHook m_KeyHook = nullptr;
    void* m_KeyHookContext = nullptr;
    KeyedList* m_DeletionQueue = nullptr;  // object ids, head first
    GUIB_FrameStats m_LastFrame{};
    GUIB_FrameStats m_Total{};
};

// Input helpers.
// Delivers a mouse event to an object subtree; point and clip are in the coordinates of the object's parent.
// 1 when the event was taken.
uint32_t DispatchMouse(c_GUIB_Object* object, uint32_t kind, const GUIB_Point* point, uint32_t state,
                       const GUIB_Rect* clip);
// Key code word bits.
enum : uint32_t {
    GUIB_KEY_CHAR = 0x10000,
    GUIB_KEY_ALT = 0x20000,
    GUIB_KEY_CTRL = 0x40000,
    GUIB_KEY_SHIFT = 0x80000,
    GUIB_KEY_SCROLLLOCK = 0x200000,
    GUIB_KEY_NUMLOCK = 0x400000,
    GUIB_KEY_CAPSLOCK = 0x800000,
    GUIB_KEY_RALT = 0x4000000,
    GUIB_KEY_LALT = 0x8000000,
    GUIB_KEY_RCTRL = 0x10000000,
    GUIB_KEY_LCTRL = 0x20000000,
    GUIB_KEY_RSHIFT = 0x40000000,
    GUIB_KEY_LSHIFT = 0x80000000u,
};
// Mouse state word bits (the wheel movement of the last wheel event is in bits 24..31).
enum : uint32_t {
    GUIB_MOUSE_LEFT = 0x1,
    GUIB_MOUSE_RIGHT = 0x2,
    GUIB_MOUSE_MIDDLE = 0x4,
};
// The key code word of a virtual key: the key plus the modifier bits of the moment.
uint32_t KeyCode(uint32_t virtualKey);
// The modifier bits alone.
uint32_t CurrentKeyState();
// The same modifier bits from a given modifier state of the platform (for checks).
uint32_t KeyStateFromModifiers(uint32_t modifiers);
// The character a key makes on a US keyboard, as a key code word with GUIB_KEY_CHAR; other keys unchanged.
uint32_t CharFromKey(uint32_t word);
// Stores the notches (clamped to -127..127) in the wheel byte of the mouse state word.
uint32_t PackWheel(uint32_t state, int32_t notches);
int32_t UnpackWheel(uint32_t state);
