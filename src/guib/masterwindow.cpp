// The desktop: window output, the frame update, the update list and the root's answers to notifications.
#include "guib/masterwindow.h"

#include <vector>

#include "guib/manager.h"
#include "platform/window.h"

namespace {

// What the desktop shows where no visible object lies.
constexpr uint32_t kDesktopBackground = 0xFF000000u;

// Replaces each rectangle of `parts` by its pieces outside `cut` (up to four bands).
void CutAway(std::vector<GUIB_Rect>* parts, const GUIB_Rect& cut) {
    std::vector<GUIB_Rect> kept;
    for (const GUIB_Rect& r : *parts) {
        GUIB_Rect overlap = r;
        if (!IntersectRect(&overlap, &cut)) {
            kept.push_back(r);
            continue;
        }
        // The top and bottom bands take the full width and the side bands just the height of the
        // overlap, so the pieces never overlap: (0,0,100,100) cut by (20,30,60,70) leaves
        // (0,0,100,30), (0,70,100,100), (0,30,20,70) and (60,30,100,70). A rectangle wholly inside
        // the cut leaves nothing.
        if (r.top < overlap.top) kept.push_back(GUIB_Rect{r.left, r.top, r.right, overlap.top});
        if (overlap.bottom < r.bottom) kept.push_back(GUIB_Rect{r.left, overlap.bottom, r.right, r.bottom});
        if (r.left < overlap.left) kept.push_back(GUIB_Rect{r.left, overlap.top, overlap.left, overlap.bottom});
        if (overlap.right < r.right) kept.push_back(GUIB_Rect{overlap.right, overlap.top, r.right, overlap.bottom});
    }
    parts->swap(kept);
}

// True when some pixel of the rectangle (inside the bitmap) is not the background.
bool HoldsOtherThanBackground(const c_GUIB_Bitmap& bitmap, const GUIB_Rect& rect) {
    const uint32_t* pixels = bitmap.GetPixels();
    if (!pixels) return false;
    const size_t stride = size_t(bitmap.GetWidth());
    // The scan stops at the first differing pixel, so an area that is already bare costs a read of
    // every pixel in it. The rectangle is not checked against the bitmap here; the caller has to
    // clip it.
    for (int32_t y = rect.top; y < rect.bottom; ++y)
        for (int32_t x = rect.left; x < rect.right; ++x)
            if (pixels[size_t(y) * stride + size_t(x)] != kDesktopBackground) return true;
    return false;
}

void DeliverWindowEvent(void* context, const plat::WindowEvent& event) {
    static_cast<c_GUIB_MasterWindow*>(context)->iWindowEvent(event);
}

// An empty or inverted rectangle counts as 0, and the product is taken in 64 bits: 65536 by 65536
// would wrap to 0 in 32 bits.
uint64_t Area(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (right <= left || bottom <= top) return 0;
    return uint64_t(uint32_t(right - left)) * uint64_t(uint32_t(bottom - top));
}

// A left double-click stands for the second press, so it counts as one; without it that press
// would neither take the mouse capture nor clear the drop flags.
bool IsPress(uint32_t kind) {
    return kind == GUIM_LBUTTONDOWN || kind == GUIM_LBUTTONDBLCLK || kind == GUIM_RBUTTONDOWN ||
           kind == GUIM_MBUTTONDOWN;
}

bool IsRelease(uint32_t kind) {
    return kind == GUIM_LBUTTONUP || kind == GUIM_RBUTTONUP || kind == GUIM_MBUTTONUP;
}

}  // namespace

c_GUIB_MasterWindow::c_GUIB_MasterWindow(const GUIB_CreateInfo* info) : c_GUIB_Object(info) {
    m_Flags |= GUIB_OF_ACTIVATABLE;
    m_TimerBase = GetTicks();
    m_DeletionQueue = KL_Create(nullptr, 0);
    // Where no visible object lies the desktop shows its background.
    if (m_Surface) {
        m_Surface->SetDrawColor(kDesktopBackground);
        m_Surface->FillRect(m_Local);
    }
}

c_GUIB_MasterWindow::~c_GUIB_MasterWindow() {
    if (m_DeletionQueue) KL_Destroy(m_DeletionQueue, 1, 0);
    m_DeletionQueue = nullptr;
    iFreeUpdateList();
    iCloseOutput();
    // These pointers hold no references, so they are cleared and not released.
    m_Capture = m_Focus = m_Hover = nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Output

int c_GUIB_MasterWindow::SetOutput(uint32_t mode, const GUIB_WindowParams* params) {
    // The old window goes first, so mode 0, an unknown mode and a failed creation all leave the
    // desktop without output.
    iCloseOutput();
    if (mode == 0) return 0;
    if (mode != 1) return GUIB_ERR_RANGE;
    const uint32_t style = params ? params->style : GUIB_WS_DEFAULT;
    const char* title = params ? (params->title ? params->title : "") : "Orm's GUI desktop";
    // The whole GUIB_WS_CAPTION mask must be set for a captioned window; a style with just part of
    // its bits gets a borderless one.
    const uint32_t options = (style & GUIB_WS_CAPTION) == GUIB_WS_CAPTION ? 0u : uint32_t(plat::kWindowBorderless);
    plat::WindowIcon icon{};
    const plat::WindowIcon* iconPointer = nullptr;
    if (params && params->icon && params->icon->GetPixels()) {
        icon = plat::WindowIcon{params->icon->GetPixels(), params->icon->GetWidth(), params->icon->GetHeight()};
        iconPointer = &icon;
    }
    m_Window = plat::WindowCreate(title, m_Local.right, m_Local.bottom, options, iconPointer);
    if (!m_Window) return GUIB_ERR_WINDOW;
    // Must be set before iPresentRect, which does nothing in another mode; the new window would
    // otherwise not show the surface yet.
    m_OutputMode = 1;
    plat::WindowEnable(m_Window, true);
    // Show what has been composed so far; later frames transfer only what changes.
    iPresentRect(m_Local);
    return 0;
}

plat::Window* c_GUIB_MasterWindow::GetWindowHandle() const {
    return m_OutputMode == 1 ? m_Window : nullptr;
}

void c_GUIB_MasterWindow::iCloseOutput() {
    if (m_Window) plat::WindowDestroy(m_Window);
    m_Window = nullptr;
    m_OutputMode = 0;
}

// Takes a rectangle in desktop coordinates and adds m_X and m_Y for its place in the window. Only
// the part inside the desktop counts in the statistics, and a rectangle wholly outside is not
// presented.
void c_GUIB_MasterWindow::iPresentRect(const GUIB_Rect& rect) {
    if (m_OutputMode != 1 || !m_Window || !m_Surface) return;
    GUIB_Rect inside = rect;
    if (!IntersectRect(&inside, &m_Local)) return;
    m_Surface->Present(plat::WindowTarget(m_Window), m_X + rect.left, m_Y + rect.top, rect);
    m_LastFrame.pixelsPresented += Area(inside.left, inside.top, inside.right, inside.bottom);
}

// ---------------------------------------------------------------------------------------------------------------
// Frame update

uint32_t c_GUIB_MasterWindow::Update() {
    // A frame runs in a fixed order: closed objects go, ticks and updates are broadcast, the
    // update list is drawn, then window events are read. The frame in which the user closes the
    // window still answers 1; the next call answers 0.
    if (m_Closed) return 0;
    m_LastFrame = GUIB_FrameStats{};

    // Objects closed since the last frame go now, outside any handler that asked for it.
    if (m_DeletionQueue && m_DeletionQueue->count > 0) {
        uint32_t* ids = nullptr;
        int32_t count = 0;
        if (KL_GetIds(m_DeletionQueue, &ids, &count) == 0) {
            for (int32_t i = 0; i < count; ++i) {
                if (c_GUIB_Object* object = m_Manager ? m_Manager->GetObject(ids[i]) : nullptr) {
                    // This drops the reference the tree held; the one from GetObject keeps the
                    // object valid for the check. With no other holder the count goes 2, 1, 0.
                    // With one more it goes 3, 2, the object is detached, and the last release
                    // leaves 1.
                    object->Release();
                    // Another holder keeps it alive: it leaves the tree so that its parent never releases it again.
                    if (object->GetRefCount() > 1) object->iDetach();
                    object->Release();
                }
                KL_Remove(m_DeletionQueue, ids[i], 0);
            }
            if (ids) KL_FreeIds(ids);
        }
    }

    const uint32_t now = GetTicks();
    uint32_t interval = 20;
    if (m_Manager) m_Manager->GetProperty(GUIB_PROP_TICK_INTERVAL, &interval);
    if (m_TimerBase + interval < now) Broadcast(GUIM_TICK, now, 0, GUIB_BC_ALL);

    const uint64_t paintsBefore = PaintCount();
    Broadcast(GUIM_UPDATE, now, 0, 0);
    m_LastFrame.repaints = PaintCount() - paintsBefore;

    // Drawing follows both broadcasts, so areas queued by their handlers are shown in this frame.
    iDrawUpdateList();

    if (m_OutputMode == 1 && m_Window) {
        // Events come after drawing, so what an input handler invalidates is composed in the next
        // Update.
        plat::WindowPumpEvents(m_Window, DeliverWindowEvent, this);
        if (m_Closed) iCloseOutput();  // the window goes as soon as the user closed it
    }
    // The totals are summed last because an Expose event handled by the pump still adds to
    // pixelsPresented.
    m_Total.rectangles += m_LastFrame.rectangles;
    m_Total.pixelsComposed += m_LastFrame.pixelsComposed;
    m_Total.pixelsPresented += m_LastFrame.pixelsPresented;
    m_Total.repaints += m_LastFrame.repaints;
    return 1;
}

void c_GUIB_MasterWindow::iDrawUpdateList() {
    iMergeUpdateList();
    // Composition may queue new areas; they belong to the next frame.
    GUIB_UpdateRect* list = m_UpdateHead;
    m_UpdateHead = m_UpdateTail = nullptr;
    uint32_t drawn = 0;
    GUIB_Rect last{0, 0, 0, 0};
    const GUIB_Rect origin{0, 0, m_Local.right, m_Local.bottom};
    for (GUIB_UpdateRect* item = list; item; item = item->next) {
        const GUIB_Rect rect{item->left, item->top, item->right, item->bottom};
        // Composed afresh from the background up: what lay there before (an object since hidden or moved, or the
        // last blend of a translucent one) is not blended over again.
        if (m_Surface) {
            m_Surface->SetDrawColor(kDesktopBackground);
            m_Surface->FillRect(rect);
        }
        GUIB_DrawTarget target{m_Surface, rect, rect};
        // Children are listed from the topmost on, as DispatchMouse relies on, so the reverse walk
        // draws the lowest first and the others over it.
        BroadcastToChildren(GUIM_DRAW, GUIB_Param(&target), GUIB_Param(&origin), GUIB_BC_SKIPHIDDEN | GUIB_BC_REVERSE);
        iPresentRect(rect);
        ++drawn;
        m_LastFrame.pixelsComposed += Area(rect.left, rect.top, rect.right, rect.bottom);
        last = rect;
    }
    m_LastFrame.rectangles += drawn;
    if (drawn == 1)
        DebugTrace(TAG_GUI, 1, "iDrawUpdateList(): %d, %d, %d, %d", last.left, last.top, last.right, last.bottom);
    else if (drawn > 1)
        DebugTrace(TAG_GUI, 1, "iDrawUpdateList() updating %d rectangles.", int(drawn));
    while (list) {
        GUIB_UpdateRect* next = list->next;
        delete list;
        list = next;
    }
}

// Shortens the list before drawing, so that overlapping or touching areas are composed together.
// (0,0,10,10) and (10,0,20,10) have a box of 200 against a sum of 200 and merge; with the second
// at (20,0,30,10) the box is 300 and both stay.
void c_GUIB_MasterWindow::iMergeUpdateList() {
    // Whole passes until one merges nothing: a pair is replaced by its bounding box when the box is no larger
    // than the two areas together.
    bool merged = true;
    while (merged) {
        merged = false;
        GUIB_UpdateRect* previous = nullptr;
        GUIB_UpdateRect* a = m_UpdateHead;
        while (a) {
            GUIB_UpdateRect* b = a->next;
            while (b) {
                const int32_t left = a->left < b->left ? a->left : b->left;
                const int32_t top = a->top < b->top ? a->top : b->top;
                const int32_t right = a->right > b->right ? a->right : b->right;
                const int32_t bottom = a->bottom > b->bottom ? a->bottom : b->bottom;
                if (Area(left, top, right, bottom) <=
                    Area(a->left, a->top, a->right, a->bottom) + Area(b->left, b->top, b->right, b->bottom)) {
                    b->left = left;
                    b->top = top;
                    b->right = right;
                    b->bottom = bottom;
                    // b has taken the box, so a is unlinked and the scan goes on with a's
                    // successor, which exists because b comes after a. Pairs this jump skips are
                    // met in the next pass; each merge removes an entry, so the passes end.
                    GUIB_UpdateRect* next = a->next;
                    if (previous)
                        previous->next = next;
                    else
                        m_UpdateHead = next;
                    if (m_UpdateTail == a) m_UpdateTail = previous;
                    delete a;
                    a = next;
                    merged = true;
                }
                b = b->next;
            }
            previous = a;
            a = a->next;
        }
    }
    // Keep the tail pointer right for later appends.
    m_UpdateTail = m_UpdateHead;
    while (m_UpdateTail && m_UpdateTail->next) m_UpdateTail = m_UpdateTail->next;
}

void c_GUIB_MasterWindow::iAddUpdate(const GUIB_Rect& rect) {
    for (const GUIB_UpdateRect* item = m_UpdateHead; item; item = item->next) {
        const GUIB_Rect existing{item->left, item->top, item->right, item->bottom};
        // Right and bottom are exclusive, so the last pixel is tested: (5,5,10,10) ends at (9,9)
        // and is dropped when (0,0,10,10) is queued. The opposite case, a new rectangle around an
        // old one, is appended and left to iMergeUpdateList.
        if (PtInRect(&existing, rect.left, rect.top) && PtInRect(&existing, rect.right - 1, rect.bottom - 1)) return;
    }
    auto* item = new GUIB_UpdateRect{rect.left, rect.top, rect.right, rect.bottom, nullptr};
    if (m_UpdateTail)
        m_UpdateTail->next = item;
    else
        m_UpdateHead = item;
    m_UpdateTail = item;
}

// The parts of an invalidated area that no visible object covers are recomposed only when the surface still
// holds something other than the background there (an object hidden, moved or closed since): the bare desktop
// is then cleared again, and an area that is already bare costs no transfer.
void c_GUIB_MasterWindow::iAddBareParts(const GUIB_Rect& area) {
    if (!m_Surface) return;
    // The area must already be clipped to the desktop, as the GUIM_INVALIDATE case does, because
    // the pixels of the remaining parts are read directly.
    std::vector<GUIB_Rect> parts{area};
    for (const KeyedListItem* item = m_Children ? m_Children->head : nullptr; item; item = item->next) {
        const auto* child = static_cast<const c_GUIB_Object*>(item->data);
        if (!child->IsVisible()) continue;
        CutAway(&parts, GUIB_Rect{child->GetX(), child->GetY(), child->GetX() + child->GetWidth(),
                                  child->GetY() + child->GetHeight()});
        if (parts.empty()) return;
    }
    for (const GUIB_Rect& part : parts)
        if (HoldsOtherThanBackground(*m_Surface, part)) iAddUpdate(part);
}

void c_GUIB_MasterWindow::iFreeUpdateList() {
    while (m_UpdateHead) {
        GUIB_UpdateRect* next = m_UpdateHead->next;
        delete m_UpdateHead;
        m_UpdateHead = next;
    }
    m_UpdateTail = nullptr;
}

// Counts all queued rectangles even when max is smaller or rects is null, so a first call with
// null tells how much room a second one needs.
int32_t c_GUIB_MasterWindow::GetUpdateList(GUIB_Rect* rects, int32_t max) const {
    int32_t count = 0;
    for (const GUIB_UpdateRect* item = m_UpdateHead; item; item = item->next, ++count)
        if (rects && count < max) rects[count] = GUIB_Rect{item->left, item->top, item->right, item->bottom};
    return count;
}

// ---------------------------------------------------------------------------------------------------------------
// The root's answers

uint32_t c_GUIB_MasterWindow::OnMessage(uint32_t code, GUIB_Param a, GUIB_Param b) {
    // The parameter a is an object for the hover, capture and focus codes, but an id for
    // GUIM_CLOSE and an output address for GUIM_GETKEYSTATE and GUIM_GETROOT; object may be used
    // only in the first group.
    auto* object = reinterpret_cast<c_GUIB_Object*>(a);
    switch (code) {
        case GUIM_MOUSEENTER:
            // The old object is told to leave before the new one enters, so two objects are not
            // hovered at once.
            if (m_Hover) m_Hover->MouseLeave();
            m_Hover = object;
            if (object) object->MouseEnter();
            return 0;
        case GUIM_MOUSELEAVE:
            if (m_Hover && m_Hover == object) {
                // Cleared before the call, so a leave notice sent from inside MouseLeave finds no
                // match and stops there.
                m_Hover = nullptr;
                object->MouseLeave();
            }
            return 0;
        case GUIM_CAPTURE:
            m_Capture = object;
            return 0;
        case GUIM_RELEASECAPTURE:
            // Only the holder gives the capture up; an older holder letting go does not end a newer one's capture.
            if (m_Capture == object) m_Capture = nullptr;
            return 0;
        case GUIM_SETFOCUS:
            // An object that already has the focus keeps it without a KillFocus call. The old
            // holder is told before m_Focus changes, so a GUIM_KILLFOCUS it sends back clears the
            // pointer and the line below sets the new holder.
            if (m_Focus && m_Focus != object) m_Focus->KillFocus();
            m_Focus = object;
            return 0;
        case GUIM_KILLFOCUS:
            if (m_Focus == object) m_Focus = nullptr;
            return 0;
        case GUIM_GETKEYSTATE:
            if (a) *reinterpret_cast<uint32_t*>(a) = CurrentKeyState();
            return 0;
        case GUIM_DRAW:
            return 0;
        case GUIM_INVALIDATE: {
            if (!b) return 0;
            GUIB_Rect r = *reinterpret_cast<const GUIB_Rect*>(b);
            if (r.left >= r.right || r.top >= r.bottom || !IntersectRect(&r, &m_Local)) return 0;
            GUIB_DrawTarget target{m_Surface, r, r};
            const GUIB_Rect origin{0, 0, m_Local.right, m_Local.bottom};
            BroadcastToChildren(GUIM_COLLECT, GUIB_Param(&target), GUIB_Param(&origin),
                                GUIB_BC_SKIPHIDDEN | GUIB_BC_REVERSE);
            iAddBareParts(r);
            return 0;
        }
        case GUIM_CLOSE: {
            // Only the id is queued: Update looks it up later, and an object gone by then is not
            // found.
            const auto id = static_cast<uint32_t>(a);
            // An object closed twice before the next frame is destroyed once.
            if (m_DeletionQueue && KL_Get(m_DeletionQueue, id, nullptr) != 0)
                KL_Add(m_DeletionQueue, id, nullptr, KL_HEAD);
            return 0;
        }
        case GUIM_ADDUPDATE:
            if (b) iAddUpdate(*reinterpret_cast<const GUIB_Rect*>(b));
            return 0;
        case GUIM_GETROOT:
            if (a) *reinterpret_cast<c_GUIB_Object**>(a) = this;
            return 0;
        default:
            return 0;
    }
}

// Must be called before an object dies: the desktop holds these pointers without references, and
// the next mouse or key event would otherwise reach freed memory.
void c_GUIB_MasterWindow::iForget(c_GUIB_Object* object) {
    if (m_Hover == object) m_Hover = nullptr;
    if (m_Capture == object) m_Capture = nullptr;
    if (m_Focus == object) m_Focus = nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Input from the window

void c_GUIB_MasterWindow::OnInput(uint32_t kind, const GUIB_Point*, uint32_t, const GUIB_Rect*) {
    if (kind == GUIM_MOUSEENTER || kind == GUIM_MOUSELEAVE) return;
    // The event reached the bare desktop: the mouse is over no object.
    if (c_GUIB_Object* hover = m_Hover) {
        m_Hover = nullptr;
        hover->MouseLeave();
    }
}

void c_GUIB_MasterWindow::iWindowEvent(const plat::WindowEvent& event) {
    if (m_Closed) return;
    using Kind = plat::WindowEventKind;
    switch (event.kind) {
        case Kind::Close:
            // Sets just the flag: the pump is still running on this window, so Update destroys it
            // once the pump returns. Later events of the same pump are ignored by the check above.
            m_Closed = 1;
            return;
        case Kind::Expose:
            // Shows the composed surface again; nothing is repainted for it.
            iPresentRect(GUIB_Rect{event.x - m_X, event.y - m_Y, event.right - m_X, event.bottom - m_Y});
            return;
        case Kind::MouseMove:
            iMouseEvent(GUIM_MOUSEMOVE, event.x, event.y, 0);
            return;
        case Kind::ButtonDown:
        case Kind::ButtonDoubleClick: {
            const bool twice = event.kind == Kind::ButtonDoubleClick;
            switch (event.button) {
                case plat::MouseButton::Left:
                    iMouseEvent(twice ? GUIM_LBUTTONDBLCLK : GUIM_LBUTTONDOWN, event.x, event.y, 0);
                    break;
                case plat::MouseButton::Right:
                    iMouseEvent(GUIM_RBUTTONDOWN, event.x, event.y, 0);
                    break;
                case plat::MouseButton::Middle:
                    // A middle double-click is not one of the desktop's events: the second press is dropped.
                    if (!twice) iMouseEvent(GUIM_MBUTTONDOWN, event.x, event.y, 0);
                    break;
            }
            return;
        }
        case Kind::ButtonUp:
            switch (event.button) {
                case plat::MouseButton::Left:
                    iMouseEvent(GUIM_LBUTTONUP, event.x, event.y, 0);
                    break;
                case plat::MouseButton::Right:
                    iMouseEvent(GUIM_RBUTTONUP, event.x, event.y, 0);
                    break;
                case plat::MouseButton::Middle:
                    iMouseEvent(GUIM_MBUTTONUP, event.x, event.y, 0);
                    break;
            }
            return;
        case Kind::Wheel:
            // On Windows one wheel notch is 120. The division drops the rest: 240 gives 2, -120
            // gives -1, and 60 gives 0 but is still dispatched.
            iMouseEvent(GUIM_MOUSEWHEEL, event.x, event.y, event.wheelDelta / 120);
            return;
        case Kind::KeyDown:
            iKeyEvent(true, event.virtualKey);
            return;
        case Kind::KeyUp:
            iKeyEvent(false, event.virtualKey);
            return;
    }
}

void c_GUIB_MasterWindow::iMouseEvent(uint32_t kind, int32_t x, int32_t y, int32_t notches) {
    // When armed, the flag swallows the double-click and its release as a pair, so that no object
    // sees a release without its press. m_MouseState stays untouched by both.
    if (kind == GUIM_LBUTTONDBLCLK && m_DropDoubleClick) {
        m_DropDoubleClick = false;
        m_DropRelease = true;
        return;
    }
    if (kind == GUIM_LBUTTONUP && m_DropRelease) {
        m_DropRelease = false;
        return;
    }
    // Another press ends a pending drop, so a leftover flag cannot swallow a later, unrelated
    // click.
    if (IsPress(kind)) m_DropDoubleClick = m_DropRelease = false;
    // The system capture keeps releases arriving when they happen outside the window.
    if (m_OutputMode == 1 && m_Window) {
        if (IsPress(kind)) plat::WindowCaptureMouse(m_Window, true);
        if (IsRelease(kind)) plat::WindowCaptureMouse(m_Window, false);
    }
    // The button state is updated before dispatch, so a press handler finds its bit set and a
    // release handler finds it cleared.
    switch (kind) {
        case GUIM_MOUSEMOVE:
            if (x == m_LastMouse.x && y == m_LastMouse.y) return;
            m_LastMouse = GUIB_Point{x, y};
            break;
        case GUIM_LBUTTONDOWN:
        case GUIM_LBUTTONDBLCLK:
            m_MouseState |= GUIB_MOUSE_LEFT;
            break;
        case GUIM_LBUTTONUP:
            m_MouseState &= ~GUIB_MOUSE_LEFT;
            break;
        case GUIM_RBUTTONDOWN:
            m_MouseState |= GUIB_MOUSE_RIGHT;
            break;
        case GUIM_RBUTTONUP:
            m_MouseState &= ~GUIB_MOUSE_RIGHT;
            break;
        case GUIM_MBUTTONDOWN:
            m_MouseState |= GUIB_MOUSE_MIDDLE;
            break;
        case GUIM_MBUTTONUP:
            m_MouseState &= ~GUIB_MOUSE_MIDDLE;
            break;
        case GUIM_MOUSEWHEEL:
            // Button flags have to stay below bit 24, because PackWheel writes the notch count
            // into the top byte.
            m_MouseState = PackWheel(m_MouseState, notches);
            break;
        default:
            break;
    }

    c_GUIB_Object* target = this;
    GUIB_Point point{x, y};
    GUIB_Rect clip{m_X, m_Y, m_X + m_Local.right, m_Y + m_Local.bottom};
    if (m_Capture) {
        target = m_Capture;
        // DispatchMouse expects coordinates relative to the target's parent, so a captured object
        // needs its parent's origin taken off. With the desktop at (0,0), 800 by 600, and the
        // parent at (100,50), the mouse at (130,70) becomes (30,20) and the clip
        // (-100,-50,700,550).
        if (c_GUIB_Object* parent = m_Capture->m_Parent) {
            GUIB_Point origin{0, 0};
            parent->ToRoot(&origin);
            point = GUIB_Point{x - m_X - origin.x, y - m_Y - origin.y};
            clip = GUIB_Rect{-origin.x, -origin.y, m_Local.right - origin.x, m_Local.bottom - origin.y};
        } else {
            clip = m_Local;
        }
    }
    DispatchMouse(target, kind, &point, m_MouseState, &clip);
}

void c_GUIB_MasterWindow::iKeyEvent(bool down, uint32_t virtualKey) {
    const uint32_t word = CharFromKey(KeyCode(virtualKey));
    c_GUIB_Object* focus = m_Focus;
    bool modal = false;
    // Looks from the focus up through its parents, itself included, for a modal object; while one
    // is there the key hook is bypassed. With no focus the hook still gets the key.
    for (c_GUIB_Object* at = focus; at && !modal; at = at->m_Parent) modal = (at->m_Flags & GUIB_OF_MODAL) != 0;
    if (m_KeyHook && !modal && m_KeyHook(m_KeyHookContext, word, down)) return;
    if (!focus) return;
    // A key handler may release the last other reference, so one is held until the broadcast
    // returns.
    focus->AddRef();
    // A key press skips disabled and hidden objects but a key release does not, so an object
    // disabled in between still gets the release.
    if (down)
        focus->Broadcast(GUIM_KEYDOWN, word, 0, GUIB_BC_SKIPDISABLED | GUIB_BC_SKIPHIDDEN | GUIB_BC_NODESCEND);
    else
        focus->Broadcast(GUIM_KEYUP, word, 0, GUIB_BC_NODESCEND);
    focus->Release();
}
