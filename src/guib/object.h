// The toolkit's object tree: every visible element is a c_GUIB_Object with its own surface, a parent and ordered
// children (the head of the child list is the topmost). Objects talk through numbered messages that bubble to the
// root, are broadcast down the tree or go to one object, and report to the application through handlers.
#pragma once

#include <cstdint>

#include "guib/basicobject.h"
#include "guib/bitmap.h"
#include "guib/rect.h"
#include "system/system.h"

class c_GUIB_Font;
class c_GUIB_Manager;
class c_GUIB_Object;

// Object flags.
enum : uint32_t {
    GUIB_OF_CAPTURED = 0x2,
    GUIB_OF_FOCUSED = 0x4,
    GUIB_OF_ACTIVE = 0x8,
    GUIB_OF_DIRTY = 0x10,
    GUIB_OF_VISIBLE = 0x20,
    GUIB_OF_DISABLED = 0x40,
    GUIB_OF_FOCUSABLE = 0x80,
    GUIB_OF_ACTIVATABLE = 0x100,
    GUIB_OF_MODAL = 0x200,
    GUIB_OF_HOVER = 0x400,
    GUIB_OF_NOSURFACE = 0x800,
    GUIB_OF_SELFDISABLED = 0x2000,
};
// The flags SetFlags and ClearFlags may change.
constexpr uint32_t GUIB_OF_CHANGEABLE = 0x31E1;

// Message codes. 0..11 are input kinds that reach OnInput; the others travel as messages.
enum : uint32_t {
    GUIM_MOUSEMOVE = 0,
    GUIM_LBUTTONDOWN = 1,
    GUIM_LBUTTONDBLCLK = 2,
    GUIM_LBUTTONUP = 3,
    GUIM_RBUTTONDOWN = 4,
    GUIM_RBUTTONUP = 5,
    GUIM_MBUTTONDOWN = 6,
    GUIM_MBUTTONUP = 7,
    GUIM_MOUSEWHEEL = 8,
    GUIM_MOUSEENTER = 9,
    GUIM_MOUSELEAVE = 10,
    GUIM_CLICKOUTSIDE = 11,
    GUIM_CAPTURE = 12,
    GUIM_RELEASECAPTURE = 13,
    GUIM_KEYDOWN = 16,
    GUIM_KEYUP = 17,
    GUIM_SETFOCUS = 18,
    GUIM_KILLFOCUS = 19,
    GUIM_GETKEYSTATE = 20,
    GUIM_ACTIVATE = 22,
    GUIM_FORGET = 23,
    GUIM_DRAW = 32,
    GUIM_INVALIDATE = 33,
    GUIM_INVALIDATESELF = 34,
    GUIM_CLOSE = 35,
    GUIM_TOROOT = 36,
    GUIM_TICK = 37,
    GUIM_UPDATE = 38,
    GUIM_TOFRONT = 39,
    GUIM_COLLECT = 40,
    GUIM_ADDUPDATE = 41,
    GUIM_GETROOT = 45,
    GUIM_FOCUSCHANGED = 192,
};

// Broadcast mode bits.
enum : uint32_t {
    GUIB_BC_SKIPDISABLED = 1,
    GUIB_BC_SKIPHIDDEN = 2,
    GUIB_BC_REVERSE = 4,  // children from the last (bottom) to the head (top)
    GUIB_BC_ALL = 8,      // visit every child whatever it answers
    GUIB_BC_NODESCEND = 16,
};

// Result codes of the toolkit beyond the system's.
enum : int {
    GUIB_ERR_WINDOW = 4,
    GUIB_ERR_PLACEMENT = 5,
    GUIB_ERR_MEMORY = 6,
    GUIB_ERR_RANGE = 7,
    GUIB_ERR_NOTHING = 9,
    GUIB_ERR_EMPTY = 12,
    GUIB_ERR_DUPLICATE_ID = 18,
};

// Message arguments carry numbers or pointers (to points, rectangles, draw targets, objects, out words).
typedef uintptr_t GUIB_Param;

struct GUIB_Point {
    int32_t x;
    int32_t y;
};

// Where composition goes: the target bitmap, the area being recomposed, and the part of the target that the
// current parent covers (narrowed on the way down the tree).
struct GUIB_DrawTarget {
    c_GUIB_Bitmap* bitmap;
    GUIB_Rect update;
    GUIB_Rect clip;
};

// Application callback: (object, user value, code, a, b); a nonzero answer stops the other handlers.
typedef uint32_t (*GUIB_Handler)(c_GUIB_Object* object, GUIB_Param user, uint32_t code, GUIB_Param a, GUIB_Param b);

// Written with designated initializers; what a record leaves out is zero.
struct GUIB_CreateInfo {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    uint32_t id = 0;  // 0: the manager's next automatic id
    uint32_t flags = 0;
    c_GUIB_Object* parent = nullptr;
    c_GUIB_Manager* manager = nullptr;
    GUIB_Handler handler = nullptr;
    GUIB_Param user = 0;
};

constexpr int GUIB_SLOTS = 9;  // colour and font slots, indexed by visual state

// The slots of an object's colours, fonts and icons. A widget draws with the slot of the state it is in; the fill
// colours of the background, field and frame slots paint behind it, inside it and around it.
enum : uint32_t {
    GUIB_SLOT_NORMAL = 0,
    GUIB_SLOT_BACKGROUND = 1,
    GUIB_SLOT_FIELD = 2,
    GUIB_SLOT_FRAME = 3,
    GUIB_SLOT_HOVER = 4,  // under the pointer, or selected
    GUIB_SLOT_DISABLED = 6,
    GUIB_SLOT_PRESSED = 7,
    GUIB_SLOT_SPARE = 8,  // a look no widget of the toolkit uses itself
};

// Frame style bit: the object draws a one-pixel frame in its frame colour inside its rectangle.
constexpr uint32_t GUIB_FRAME = 0x80000000u;

class c_GUIB_Object : public c_GUIB_BasicObject {
  public:
    explicit c_GUIB_Object(const GUIB_CreateInfo* info);
    ~c_GUIB_Object() override;
    c_GUIB_Object(const c_GUIB_Object&) = delete;
    c_GUIB_Object& operator=(const c_GUIB_Object&) = delete;

    // Virtual operations.
    virtual void SetPosition(int32_t x, int32_t y);
    virtual void SetSize(int32_t width, int32_t height);
    virtual uint32_t Close();
    // Mouse events (point in local coordinates, mouse state word, clip) and hover changes (no point).
    virtual void OnInput(uint32_t kind, const GUIB_Point* point, uint32_t state, const GUIB_Rect* clip);
    // Renders into the surface; a subclass then invalidates its local rectangle.
    virtual void Paint();
    virtual uint32_t OnMessage(uint32_t code, GUIB_Param a, GUIB_Param b);
    virtual uint32_t HitTest(int32_t x, int32_t y);

    // Geometry and look.
    void GetPosition(int32_t* x, int32_t* y) const;
    void GetSize(int32_t* width, int32_t* height) const;
    int32_t GetX() const { return m_X; }
    int32_t GetY() const { return m_Y; }
    int32_t GetWidth() const { return m_Local.right; }
    int32_t GetHeight() const { return m_Local.bottom; }
    const GUIB_Rect& GetLocalRect() const { return m_Local; }
    uint32_t GetFlags() const { return m_Flags; }
    uint32_t GetId() const { return m_Id; }
    c_GUIB_Manager* GetManager() const { return m_Manager; }
    c_GUIB_Bitmap* GetSurface() const { return m_Surface; }  // no new reference
    uint32_t GetFrameStyle() const { return m_FrameStyle; }
    uint32_t GetTextAlignment() const { return m_TextAlignment; }
    void SetFrameStyle(uint32_t style);
    void SetTextAlignment(uint32_t alignment);
    int SetColor(uint32_t slot, uint32_t colour);
    int SetTextColor(uint32_t slot, uint32_t colour);
    int GetColor(uint32_t slot, uint32_t* colour) const;
    int GetTextColor(uint32_t slot, uint32_t* colour) const;
    int SetFont(c_GUIB_Font* font, uint32_t slot);
    int GetFont(uint32_t slot, c_GUIB_Font** font) const;  // new reference
    void SetText(const char* text);
    void SetText(const WChar* text);
    const WChar* GetText() const { return m_Text; }  // null when there is none

    // State.
    void MarkDirty() { m_Flags |= GUIB_OF_DIRTY; }
    // Sends the rectangle (local coordinates; null = the whole object) to the parent for recomposition.
    void Invalidate(const GUIB_Rect* rect = nullptr);
    void SetFlags(uint32_t bits);
    void ClearFlags(uint32_t bits);
    void Show(bool show);
    void Enable(bool enable);
    bool IsVisible() const { return (m_Flags & GUIB_OF_VISIBLE) != 0; }
    bool IsEnabled() const { return (m_Flags & GUIB_OF_DISABLED) == 0; }
    void SetFocus();
    void KillFocus();
    void Activate();
    void Deactivate();
    void CaptureMouse();
    void ReleaseMouse();
    void BringToFront();
    void MouseEnter();
    void MouseLeave();

    // Tree.
    c_GUIB_Object* GetParent();  // new reference, or null
    c_GUIB_Object* GetRoot();    // new reference, or null when the object has no parent
    void ToRoot(GUIB_Point* point);
    c_GUIB_Object* GetActiveChild() const { return m_ActiveChild; }
    int32_t GetChildCount() const;
    // The child at an index from the head (0 = topmost), without a new reference; null past the end.
    c_GUIB_Object* GetChildAt(int32_t index) const;

    // Messages.
    uint32_t Post(uint32_t code, GUIB_Param a, GUIB_Param b, GUIB_Param extra = 0);
    uint32_t SendToParent(uint32_t code, GUIB_Param a, GUIB_Param b, GUIB_Param extra = 0);
    uint32_t Broadcast(uint32_t code, GUIB_Param a, GUIB_Param b, uint32_t mode);
    // Broadcasts to each child (not to this object) by the visiting rules of the mode.
    uint32_t BroadcastToChildren(uint32_t code, GUIB_Param a, GUIB_Param b, uint32_t mode);
    int AddHandler(GUIB_Handler handler, GUIB_Param user);
    uint32_t RunHandlers(uint32_t code, GUIB_Param a, GUIB_Param b);

    // Number of Paint calls made by update passes since start; for measurements.
    static uint64_t PaintCount();

  protected:
    // The clip step of composition: narrows the target's clip to the object's rectangle (in target
    // coordinates) and the update area; with `draw`, blends the visible part of the surface onto the target.
    // 1 and the visible part, or 0 (the clip then becomes empty so no descendant draws either).
    int iClipStep(GUIB_DrawTarget* target, const GUIB_Rect& objectRect, bool draw, GUIB_Rect* visible);
    // Called on the root when an object of its tree goes away, whatever the root's state; the desktop drops
    // every pointer it keeps to it.
    virtual void iForget(c_GUIB_Object* object);
    // Gives up activation, capture, focus and hover, telling the root and the ancestors.
    void iGiveUp();
    // Takes the object out of the tree: it and its descendants give everything up, its area is invalidated and it
    // leaves its parent's child list. An object that survives its parent's reference this way is destroyed by its
    // holder.
    void iDetach();
    void iLeaveParent();

    int32_t m_X = 0;
    int32_t m_Y = 0;
    GUIB_Rect m_Local{0, 0, 0, 0};
    c_GUIB_Bitmap* m_Surface = nullptr;
    c_GUIB_Manager* m_Manager = nullptr;
    uint32_t m_Flags = 0;
    uint32_t m_FrameStyle = 0;
    uint32_t m_TextAlignment = 0;
    KeyedList* m_Children = nullptr;  // key = the child's list key, data = the child; no references held
    uint32_t m_FillColors[GUIB_SLOTS] = {};
    uint32_t m_TextColors[GUIB_SLOTS] = {};
    c_GUIB_Font* m_Fonts[GUIB_SLOTS] = {};
    WChar* m_Text = nullptr;
    uint32_t m_Id = 0;
    c_GUIB_Object* m_Parent = nullptr;
    c_GUIB_Object* m_ActiveChild = nullptr;
    KeyedList* m_Handlers = nullptr;  // key = a serial per handler, data = GUIB_HandlerEntry (owned)

  private:
    friend class c_GUIB_MasterWindow;
    friend uint32_t DispatchMouse(c_GUIB_Object* object, uint32_t kind, const GUIB_Point* point, uint32_t state,
                                  const GUIB_Rect* clip);
    c_GUIB_Object* iFindChild(uint32_t key) const;
    void iIntoParent();
    void iStoreText(WChar* text);

    uint32_t m_ListKey = 0;  // this object's key in its parent's child list, unique in the process
    bool m_Registered = false;
};
