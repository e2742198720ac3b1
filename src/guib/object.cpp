// The base object of the toolkit: construction from the creation record, tree operations, message routing,
// broadcasts, composition of surfaces, handlers and teardown.
#include "guib/object.h"

#include <cstring>
#include <vector>

#include "guib/font.h"
#include "guib/manager.h"

namespace {

// One record per AddHandler call. The handler list owns it and deletes it through
// FreeHandlerEntry; user is handed back to the function unread.
struct GUIB_HandlerEntry {
    GUIB_Handler function;
    GUIB_Param user;
};

// Given to KL_Create for the handler list, so the entries made with new in AddHandler are released
// with the matching delete.
int FreeHandlerEntry(uint32_t, void* data) {
    delete static_cast<GUIB_HandlerEntry*>(data);
    return 0;
}

// Keys of child and handler lists: unique in the process, so lookups never confuse two entries.
uint32_t g_NextListKey = 0;
// 0 is skipped on wrap-around: after 0xFFFFFFFF the first increment gives 0 and the second gives
// 1.
uint32_t NextListKey() {
    if (++g_NextListKey == 0) ++g_NextListKey;
    return g_NextListKey;
}

// Paint calls made by Broadcast, added up over the objects of the whole process.
uint64_t g_PaintCount = 0;

// Property id copied into each fill and text colour slot at creation; -1: the slot starts at 0.
constexpr int kFillFrom[GUIB_SLOTS] = {GUIB_PROP_FILL_NORMAL,   GUIB_PROP_FILL_BACKGROUND, GUIB_PROP_FILL_FIELD,
                                       GUIB_PROP_FILL_FRAME,    GUIB_PROP_FILL_HOVER,      -1,
                                       GUIB_PROP_FILL_DISABLED, GUIB_PROP_FILL_PRESSED,    GUIB_PROP_FILL_SPARE};
constexpr int kTextFrom[GUIB_SLOTS] = {
    GUIB_PROP_TEXT_NORMAL,   GUIB_PROP_TEXT_BACKGROUND, GUIB_PROP_TEXT_FIELD, -1, GUIB_PROP_TEXT_HOVER, -1,
    GUIB_PROP_TEXT_DISABLED, GUIB_PROP_TEXT_PRESSED,    GUIB_PROP_TEXT_SPARE};

// The list keys of a list, head first: a snapshot that later changes of the list do not disturb.
void SnapshotKeys(const KeyedList* list, std::vector<uint32_t>* keys) {
    keys->clear();
    if (!list) return;
    for (const KeyedListItem* item = list->head; item; item = item->next) keys->push_back(item->id);
}

// Null also tells a caller that walks a key snapshot that the entry has left the list since the
// snapshot was taken.
void* FindData(const KeyedList* list, uint32_t key) {
    if (!list) return nullptr;
    for (const KeyedListItem* item = list->head; item; item = item->next)
        if (item->id == key) return item->data;
    return nullptr;
}

// Null and empty input both give null, which stands for "no text". The caller owns the block, and
// it must go back through MemFree.
WChar* WidenText(const char* text) {
    if (!text || !*text) return nullptr;
    const size_t length = strlen(text);
    auto* wide = static_cast<WChar*>(MemAllocTagged((length + 1) * sizeof(WChar), "Object text", TAG_GUIB));
    if (!wide) return nullptr;
    // The cast through unsigned char stops sign extension: byte 0xE9 becomes 0x00E9, not 0xFFE9.
    // The loop runs to length inclusive, so the terminator is copied too.
    for (size_t i = 0; i <= length; ++i) wide[i] = static_cast<unsigned char>(text[i]);
    return wide;
}

WChar* CopyText(const WChar* text) {
    if (!text || !*text) return nullptr;
    size_t length = 0;
    while (text[length]) ++length;
    auto* copy = static_cast<WChar*>(MemAllocTagged((length + 1) * sizeof(WChar), "Object text", TAG_GUIB));
    if (!copy) return nullptr;
    memcpy(copy, text, (length + 1) * sizeof(WChar));
    return copy;
}

// Pixels take 4 bytes. The factors are widened to size_t before they are multiplied, so the
// product is not formed in 32-bit int.
void ClearSurface(c_GUIB_Bitmap* surface) {
    if (surface && surface->GetPixels())
        memset(surface->GetPixels(), 0,
               static_cast<size_t>(surface->GetWidth()) * static_cast<size_t>(surface->GetHeight()) * 4);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Construction and teardown

c_GUIB_Object::c_GUIB_Object(const GUIB_CreateInfo* info) {
    // A null record counts as one filled with zeros: no parent, no manager, size 0 by 0.
    GUIB_CreateInfo empty{};
    if (!info) info = &empty;
    m_X = info->x;
    m_Y = info->y;
    // Left and top start at 0, so right and bottom double as width and height; other methods read
    // them that way. A negative size such as -5 becomes 0.
    m_Local = GUIB_Rect{0, 0, info->width > 0 ? info->width : 0, info->height > 0 ? info->height : 0};
    m_Id = info->id;
    m_Parent = info->parent;
    m_Manager = info->manager;
    // Both bits are forced on whatever the record says, so an object that should start hidden has
    // to be hidden after construction.
    m_Flags = info->flags | GUIB_OF_VISIBLE | GUIB_OF_FOCUSABLE;
    if (!(m_Flags & GUIB_OF_NOSURFACE)) {
        m_Surface = new c_GUIB_Bitmap(m_Local.right, m_Local.bottom);
        ClearSurface(m_Surface);
    }
    // The child list gets no free function because children are reference counted and the
    // destructor releases them itself. The handler list frees its own entries.
    m_Children = KL_Create(nullptr, 0);
    m_Handlers = KL_Create(FreeHandlerEntry, 0);
    // The key must exist before iIntoParent, which files this object in the parent's list under
    // it.
    m_ListKey = NextListKey();
    if (m_Id == 0 && m_Manager) m_Id = m_Manager->NewId();
    // The result is remembered so that the destructor unregisters the id only if this object
    // really got it.
    if (m_Manager) m_Registered = m_Manager->iRegister(m_Id, this) == 0;
    if (m_Parent) iIntoParent();

    uint32_t value = 0;
    for (int slot = 0; slot < GUIB_SLOTS; ++slot) {
        m_FillColors[slot] = 0;
        m_TextColors[slot] = 0;
        // A slot without a property, a missing manager or a failed lookup leaves the colour at 0.
        if (m_Manager && kFillFrom[slot] >= 0 && m_Manager->GetProperty(uint32_t(kFillFrom[slot]), &value) == 0)
            m_FillColors[slot] = value;
        if (m_Manager && kTextFrom[slot] >= 0 && m_Manager->GetProperty(uint32_t(kTextFrom[slot]), &value) == 0)
            m_TextColors[slot] = value;
    }
    if (m_Manager) {
        if (m_Manager->GetProperty(GUIB_PROP_FRAME_STYLE, &value) == 0) m_FrameStyle = value;
        if (m_Manager->GetProperty(GUIB_PROP_TEXT_ALIGNMENT, &value) == 0) m_TextAlignment = value;
        for (uint32_t slot : {GUIB_SLOT_NORMAL, GUIB_SLOT_HOVER, GUIB_SLOT_PRESSED}) {
            c_GUIB_Font* font = nullptr;
            // The pointer is stored without an AddRef, yet the destructor releases it, so this
            // relies on GetProperty handing over a reference with the font.
            if (m_Manager->GetProperty(GUIB_PROP_DEFAULT_FONT, &font) == 0) m_Fonts[slot] = font;
        }
    }
    if (info->handler) AddHandler(info->handler, info->user);
}

// The head of the list is the front: composition walks from the tail, so a new child is drawn over
// its older siblings.
void c_GUIB_Object::iIntoParent() {
    if (m_Parent && m_Parent->m_Children) KL_Add(m_Parent->m_Children, m_ListKey, this, KL_HEAD);
}

// Drops activation, mouse capture, focus and hover. It has to run while m_Parent is still set,
// because the notifications and the walk over the ancestors both start there.
void c_GUIB_Object::iGiveUp() {
    if (m_Flags & GUIB_OF_ACTIVATABLE) SendToParent(GUIM_FORGET, GUIB_Param(this), 0);
    ReleaseMouse();
    KillFocus();
    if (m_Flags & GUIB_OF_HOVER) SendToParent(GUIM_MOUSELEAVE, GUIB_Param(this), 0);
    // The notifications above are lost at a disabled root or ancestor; no pointer to this object may stay
    // behind, so every ancestor and the root forget it directly as well.
    c_GUIB_Object* top = nullptr;
    for (c_GUIB_Object* up = m_Parent; up; up = up->m_Parent) {
        if (up->m_ActiveChild == this) up->m_ActiveChild = nullptr;
        top = up;
    }
    // The topmost ancestor may keep pointers of its own, as the master window does for capture,
    // focus and hover. An object without a parent has nobody to tell.
    if (top) top->iForget(this);
}

// Takes the object out of the list but releases no reference; that is left to the caller.
// Afterwards SendToParent and Invalidate do nothing.
void c_GUIB_Object::iLeaveParent() {
    if (m_Parent && m_Parent->m_Children) KL_Remove(m_Parent->m_Children, m_ListKey, 0);
    m_Parent = nullptr;
}

void c_GUIB_Object::iDetach() {
    // The whole subtree gives up while it still hangs in the tree: once it has left, the notifications of its
    // objects no longer reach the root, which would keep pointing at a hovered, captured or focused descendant.
    std::vector<c_GUIB_Object*> pending{this};
    // An explicit stack replaces recursion; an object gives up before its children are visited.
    while (!pending.empty()) {
        c_GUIB_Object* object = pending.back();
        pending.pop_back();
        object->iGiveUp();
        if (object->m_Children)
            for (const KeyedListItem* item = object->m_Children->head; item; item = item->next)
                pending.push_back(static_cast<c_GUIB_Object*>(item->data));
    }
    // The area has to be reported before the link is cut, since Invalidate travels through
    // m_Parent.
    Invalidate(nullptr);
    iLeaveParent();
}

c_GUIB_Object::~c_GUIB_Object() {
    // Derived parts are already gone here, so virtual calls made on the way, such as OnMessage
    // from KillFocus, reach the versions of this class.
    iGiveUp();
    Invalidate(nullptr);
    // Children hold no reference of their own from us: the one they started with is ours. They go while this
    // object is still in the tree, so their own notifications reach the root.
    std::vector<uint32_t> keys;
    // A dying child removes itself from m_Children through iLeaveParent, so the loop runs over
    // copied keys and looks each one up again.
    SnapshotKeys(m_Children, &keys);
    for (uint32_t key : keys)
        if (c_GUIB_Object* child = iFindChild(key)) {
            // A child that survives (someone else holds it) leaves the tree, so nobody releases it twice.
            if (child->GetRefCount() > 1) child->iDetach();
            // Gives back the tree's reference. A child with count 3 has been detached above and
            // lives on with 2; one with count 1 goes here.
            child->Release();
        }
    for (c_GUIB_Font*& font : m_Fonts) {
        if (font) font->Release();
        font = nullptr;
    }
    iLeaveParent();
    if (m_Registered && m_Manager) m_Manager->iUnregister(m_Id);
    if (m_Surface) m_Surface->Release();
    m_Surface = nullptr;
    MemFree(m_Text);
    m_Text = nullptr;
    // The lists go last, because the children released above still unlink themselves from
    // m_Children.
    if (m_Handlers) KL_Destroy(m_Handlers, 1, 0);
    if (m_Children) KL_Destroy(m_Children, 1, 0);
    m_Handlers = m_Children = nullptr;
}

// An ordinary object keeps no such pointers beyond m_ActiveChild, which iGiveUp clears itself. A
// root that keeps more overrides this.
void c_GUIB_Object::iForget(c_GUIB_Object*) {}

c_GUIB_Object* c_GUIB_Object::iFindChild(uint32_t key) const {
    return static_cast<c_GUIB_Object*>(FindData(m_Children, key));
}

// ---------------------------------------------------------------------------------------------------------------
// Virtual operations

void c_GUIB_Object::SetPosition(int32_t x, int32_t y) {
    // The subtree's area is reported twice, at the old place and at the new one, so what was
    // uncovered is recomposed as well. The surfaces keep their content, since a move does not
    // change it.
    if (x == m_X && y == m_Y) return;
    Broadcast(GUIM_INVALIDATESELF, 0, 0, GUIB_BC_REVERSE | GUIB_BC_ALL);
    m_X = x;
    m_Y = y;
    Broadcast(GUIM_INVALIDATESELF, 0, 0, GUIB_BC_REVERSE | GUIB_BC_ALL);
}

void c_GUIB_Object::SetSize(int32_t width, int32_t height) {
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    // When either side shrinks, the old area must be reported while m_Local still holds it. Going
    // from 100x50 to 80x60 reports 100x50, which covers the strip given up on the right.
    if (width < m_Local.right || height < m_Local.bottom) Invalidate(nullptr);
    m_Local.right = width;
    m_Local.bottom = height;
    if (m_Surface) {
        m_Surface->Release();
        // The new surface starts out cleared and the old picture is lost, hence the MarkDirty
        // below, even if the size is the same.
        m_Surface = new c_GUIB_Bitmap(width, height);
        ClearSurface(m_Surface);
    }
    MarkDirty();
}

// The object's own handlers come first, and a nonzero answer from one keeps the request from the
// root. Handlers receive the object pointer, the root receives the id.
uint32_t c_GUIB_Object::Close() {
    const uint32_t answer = RunHandlers(GUIM_CLOSE, GUIB_Param(this), 0);
    if (answer) return answer;
    return SendToParent(GUIM_CLOSE, m_Id, 0);
}

void c_GUIB_Object::OnInput(uint32_t, const GUIB_Point*, uint32_t, const GUIB_Rect*) {}

void c_GUIB_Object::Paint() {}

uint32_t c_GUIB_Object::OnMessage(uint32_t code, GUIB_Param a, GUIB_Param b) {
    // For a draw, a is the target, whose clip is narrowed in place, and b the object's rectangle
    // in root coordinates. Broadcast passes the narrowed clip on to the children, so an override
    // that skips this step must clip by itself.
    if (code == GUIM_DRAW && a && b) {
        GUIB_Rect visible;
        return uint32_t(
            iClipStep(reinterpret_cast<GUIB_DrawTarget*>(a), *reinterpret_cast<const GUIB_Rect*>(b), true, &visible));
    }
    return 0;
}

uint32_t c_GUIB_Object::HitTest(int32_t x, int32_t y) {
    return uint32_t(PtInRect(&m_Local, x, y));
}

// Narrows target->clip to the object, then cuts that with the update rectangle to get the part to
// draw. With clip 0,0,200,200, object 150,150,250,250 and update 0,0,180,180, the clip becomes
// 150,150,200,200 and the visible part 150,150,180,180.
int c_GUIB_Object::iClipStep(GUIB_DrawTarget* target, const GUIB_Rect& objectRect, bool draw, GUIB_Rect* visible) {
    GUIB_Rect r;
    if (!IntersectRect(&target->clip, &objectRect) || (r = target->clip, !IntersectRect(&r, &target->update))) {
        // An empty clip leaves nothing for the descendants, which receive this same target.
        target->clip = GUIB_Rect{0, 0, 0, 0};
        return 0;
    }
    // The source offset is the distance from the object's corner to the visible part: an object at
    // x -20 whose visible part starts at 0 is read from column 20.
    if (draw && m_Surface && target->bitmap)
        m_Surface->BlendRect(target->bitmap, r.left, r.top, r.left - objectRect.left, r.top - objectRect.top,
                             r.right - r.left, r.bottom - r.top);
    if (visible) *visible = r;
    return 1;
}

// ---------------------------------------------------------------------------------------------------------------
// Geometry and look

void c_GUIB_Object::GetPosition(int32_t* x, int32_t* y) const {
    if (x) *x = m_X;
    if (y) *y = m_Y;
}

void c_GUIB_Object::GetSize(int32_t* width, int32_t* height) const {
    if (width) *width = m_Local.right;
    if (height) *height = m_Local.bottom;
}

void c_GUIB_Object::SetFrameStyle(uint32_t style) {
    if (style == m_FrameStyle) return;
    m_FrameStyle = style;
    MarkDirty();
}

void c_GUIB_Object::SetTextAlignment(uint32_t alignment) {
    if (alignment == m_TextAlignment) return;
    m_TextAlignment = alignment;
    MarkDirty();
}

// The slot is unsigned, so one test covers both ends of the range. Setting the colour already
// there causes no repaint.
int c_GUIB_Object::SetColor(uint32_t slot, uint32_t colour) {
    if (slot >= GUIB_SLOTS) return GUIB_ERR_RANGE;
    if (m_FillColors[slot] != colour) {
        m_FillColors[slot] = colour;
        MarkDirty();
    }
    return 0;
}

int c_GUIB_Object::SetTextColor(uint32_t slot, uint32_t colour) {
    if (slot >= GUIB_SLOTS) return GUIB_ERR_RANGE;
    if (m_TextColors[slot] != colour) {
        m_TextColors[slot] = colour;
        MarkDirty();
    }
    return 0;
}

int c_GUIB_Object::GetColor(uint32_t slot, uint32_t* colour) const {
    if (slot >= GUIB_SLOTS) return GUIB_ERR_RANGE;
    if (colour) *colour = m_FillColors[slot];
    return 0;
}

int c_GUIB_Object::GetTextColor(uint32_t slot, uint32_t* colour) const {
    if (slot >= GUIB_SLOTS) return GUIB_ERR_RANGE;
    if (colour) *colour = m_TextColors[slot];
    return 0;
}

int c_GUIB_Object::SetFont(c_GUIB_Font* font, uint32_t slot) {
    if (slot >= GUIB_SLOTS) return GUIB_ERR_RANGE;
    // The new font is referenced before the old one is released, so setting the font already in
    // the slot cannot drop its last reference in between.
    if (font) font->AddRef();
    if (m_Fonts[slot]) m_Fonts[slot]->Release();
    m_Fonts[slot] = font;
    return 0;
}

// The caller receives a reference and has to release it. With a null font pointer the call just
// tells whether the slot is filled; on an error *font is left untouched.
int c_GUIB_Object::GetFont(uint32_t slot, c_GUIB_Font** font) const {
    if (slot >= GUIB_SLOTS) return GUIB_ERR_RANGE;
    if (!m_Fonts[slot]) return GUIB_ERR_EMPTY;
    m_Fonts[slot]->AddRef();
    if (font)
        *font = m_Fonts[slot];
    else
        m_Fonts[slot]->Release();
    return 0;
}

// Takes ownership of the block, and null removes the text. A repaint is skipped only when there
// was no text before and there is none now.
void c_GUIB_Object::iStoreText(WChar* text) {
    const bool had = m_Text != nullptr;
    MemFree(m_Text);
    m_Text = text;
    if (had || text) MarkDirty();
}

void c_GUIB_Object::SetText(const char* text) {
    iStoreText(WidenText(text));
}

void c_GUIB_Object::SetText(const WChar* text) {
    // The copy is made before iStoreText frees the old block, so the object's own text may be
    // passed in.
    iStoreText(CopyText(text));
}

// ---------------------------------------------------------------------------------------------------------------
// State

void c_GUIB_Object::Invalidate(const GUIB_Rect* rect) {
    // Takes a rectangle in the object's coordinates, null meaning the whole object, and moves it
    // into the parent's; Post adds the remaining offsets. For an object at 5,7 in a parent at
    // 100,50 directly below the root, 0,0,10,10 arrives as 105,57,115,67.
    if (!m_Parent) return;
    GUIB_Rect moved = rect ? *rect : m_Local;
    moved.left += m_X;
    moved.right += m_X;
    moved.top += m_Y;
    moved.bottom += m_Y;
    m_Parent->Post(GUIM_INVALIDATE, 0, GUIB_Param(&moved));
}

void c_GUIB_Object::SetFlags(uint32_t bits) {
    bits &= GUIB_OF_CHANGEABLE;
    // The bits that really go from 0 to 1: flags 0x1 with bits 0x3 give 0x2. If nothing changes,
    // nothing is repainted.
    const uint32_t changed = (m_Flags | bits) ^ m_Flags;
    if (!changed) return;
    m_Flags |= bits;
    // This bit is a note that Enable keeps for itself and does not alter the look.
    if (changed == GUIB_OF_SELFDISABLED) return;
    MarkDirty();
    if (bits & GUIB_OF_VISIBLE) Broadcast(GUIM_INVALIDATESELF, 0, 0, GUIB_BC_REVERSE | GUIB_BC_ALL);
}

void c_GUIB_Object::ClearFlags(uint32_t bits) {
    bits &= GUIB_OF_CHANGEABLE;
    const uint32_t changed = m_Flags & bits;
    if (!changed) return;
    m_Flags &= ~bits;
    if (changed == GUIB_OF_SELFDISABLED) return;
    MarkDirty();
    // The object is already hidden here, but Invalidate does not test the flag, so the area it
    // leaves is still reported.
    if (bits & GUIB_OF_VISIBLE) Broadcast(GUIM_INVALIDATESELF, 0, 0, GUIB_BC_REVERSE | GUIB_BC_ALL);
}

void c_GUIB_Object::Show(bool show) {
    if (show)
        SetFlags(GUIB_OF_VISIBLE);
    else
        ClearFlags(GUIB_OF_VISIBLE);
}

// Disabling reaches down the subtree, and GUIB_OF_SELFDISABLED marks children that were disabled
// beforehand. With child A enabled and child B disabled, switching the parent off and on again
// brings back A and leaves B disabled.
void c_GUIB_Object::Enable(bool enable) {
    if (IsEnabled() == enable) return;
    if (enable)
        ClearFlags(GUIB_OF_DISABLED);
    else
        SetFlags(GUIB_OF_DISABLED);
    std::vector<uint32_t> keys;
    SnapshotKeys(m_Children, &keys);
    for (uint32_t key : keys) {
        c_GUIB_Object* child = iFindChild(key);
        if (!child) continue;
        if (enable) {
            if (!(child->m_Flags & GUIB_OF_SELFDISABLED)) child->Enable(true);
        } else if (!child->IsEnabled()) {
            child->SetFlags(GUIB_OF_SELFDISABLED);
        } else {
            // Removes a mark left from an earlier round, which would otherwise keep this child
            // disabled when the parent is enabled again.
            child->ClearFlags(GUIB_OF_SELFDISABLED);
            child->Enable(false);
        }
    }
}

void c_GUIB_Object::SetFocus() {
    if (!(m_Flags & GUIB_OF_FOCUSABLE) || (m_Flags & GUIB_OF_FOCUSED)) return;
    // The parent chain is told before the flag is set. The answer is not used, so an object
    // without a parent takes the flag too.
    SendToParent(GUIM_SETFOCUS, GUIB_Param(this), 0);
    m_Flags |= GUIB_OF_FOCUSED;
    // Called directly and not through Post, which would drop the message for a disabled object.
    OnMessage(GUIM_FOCUSCHANGED, 1, 0);
    MarkDirty();
}

void c_GUIB_Object::KillFocus() {
    if (!(m_Flags & GUIB_OF_FOCUSED)) return;
    SendToParent(GUIM_KILLFOCUS, GUIB_Param(this), 0);
    m_Flags &= ~GUIB_OF_FOCUSED;
    OnMessage(GUIM_FOCUSCHANGED, 0, 0);
    MarkDirty();
}

void c_GUIB_Object::Activate() {
    if (!(m_Flags & GUIB_OF_ACTIVATABLE) || (m_Flags & GUIB_OF_ACTIVE)) return;
    // The nearest activatable ancestor deactivates its previous active child and records this one;
    // see GUIM_ACTIVATE in Post.
    SendToParent(GUIM_ACTIVATE, GUIB_Param(this), 0);
    m_Flags |= GUIB_OF_ACTIVE;
    // Revives the descendant that was active last. Our own flag is already set, so the chain is
    // activated from the top down.
    if (m_ActiveChild) m_ActiveChild->Activate();
    SendToParent(GUIM_TOFRONT, GUIB_Param(this), 0);
    OnMessage(GUIM_ACTIVATE, 1, 0);
    MarkDirty();
}

void c_GUIB_Object::Deactivate() {
    if (!(m_Flags & GUIB_OF_ACTIVATABLE) || !(m_Flags & GUIB_OF_ACTIVE)) return;
    m_Flags &= ~GUIB_OF_ACTIVE;
    // m_ActiveChild keeps its value, so a later Activate can return to the same descendant.
    if (m_ActiveChild) m_ActiveChild->Deactivate();
    OnMessage(GUIM_ACTIVATE, 0, 0);
    MarkDirty();
}

void c_GUIB_Object::CaptureMouse() {
    if (m_Flags & GUIB_OF_CAPTURED) return;
    // The flag changes before the message goes out, so a nested call for the same object returns
    // at once. ReleaseMouse follows the same order.
    m_Flags |= GUIB_OF_CAPTURED;
    SendToParent(GUIM_CAPTURE, GUIB_Param(this), 0);
}

void c_GUIB_Object::ReleaseMouse() {
    if (!(m_Flags & GUIB_OF_CAPTURED)) return;
    m_Flags &= ~GUIB_OF_CAPTURED;
    SendToParent(GUIM_RELEASECAPTURE, GUIB_Param(this), 0);
}

void c_GUIB_Object::BringToFront() {
    SendToParent(GUIM_TOFRONT, GUIB_Param(this), 0);
}

void c_GUIB_Object::MouseEnter() {
    if (m_Flags & GUIB_OF_HOVER) return;
    m_Flags |= GUIB_OF_HOVER;
    // Point and clip are null for enter and leave, so an OnInput override must not read them for
    // these two codes.
    OnInput(GUIM_MOUSEENTER, nullptr, 0, nullptr);
    RunHandlers(GUIM_MOUSEENTER, 0, 0);
}

void c_GUIB_Object::MouseLeave() {
    if (!(m_Flags & GUIB_OF_HOVER)) return;
    m_Flags &= ~GUIB_OF_HOVER;
    OnInput(GUIM_MOUSELEAVE, nullptr, 0, nullptr);
    RunHandlers(GUIM_MOUSELEAVE, 0, 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Tree

c_GUIB_Object* c_GUIB_Object::GetParent() {
    // The caller receives a reference and has to release it; the root answers null.
    if (m_Parent) m_Parent->AddRef();
    return m_Parent;
}

c_GUIB_Object* c_GUIB_Object::GetRoot() {
    if (!m_Parent) return nullptr;
    c_GUIB_Object* root = nullptr;
    // The root is expected to write its pointer through a. The result stays null when the root is
    // disabled, because Post then drops the message, and also when called on the root itself.
    SendToParent(GUIM_GETROOT, GUIB_Param(&root), 0);
    if (root) root->AddRef();
    return root;
}

void c_GUIB_Object::ToRoot(GUIB_Point* point) {
    // Starts at this object, so its own position is included, and changes the point in place: 3,4
    // in an object at 10,20 whose parent sits at 100,50 below the root becomes 113,74.
    if (point) Post(GUIM_TOROOT, GUIB_Param(point), 0);
}

int32_t c_GUIB_Object::GetChildCount() const {
    return m_Children ? m_Children->count : 0;
}

c_GUIB_Object* c_GUIB_Object::GetChildAt(int32_t index) const {
    // Index 0 is the front child. Unlike GetParent, no reference is added, so the pointer is good
    // only as long as the child lives.
    if (!m_Children || index < 0) return nullptr;
    for (const KeyedListItem* item = m_Children->head; item; item = item->next, --index)
        if (index == 0) return static_cast<c_GUIB_Object*>(item->data);
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Messages

uint32_t c_GUIB_Object::Post(uint32_t code, GUIB_Param a, GUIB_Param b, GUIB_Param) {
    // Picks the receiver by code: the root for notifications, the nearest activatable object for
    // activation, this object by default. The walk begins here, so SendToParent starts it one
    // level up.
    c_GUIB_Object* current = this;
    GUIB_Rect moved;
    switch (code) {
        case GUIM_MOUSEENTER:
        case GUIM_MOUSELEAVE:
        case GUIM_CAPTURE:
        case GUIM_RELEASECAPTURE:
        case GUIM_SETFOCUS:
        case GUIM_KILLFOCUS:
        case GUIM_GETKEYSTATE:
        case GUIM_CLOSE:
        case GUIM_ADDUPDATE:
        case GUIM_GETROOT:
            while (current->m_Parent) current = current->m_Parent;
            break;
        case GUIM_ACTIVATE:
            for (;; current = current->m_Parent) {
                if (current->m_Flags & GUIB_OF_ACTIVATABLE) {
                    auto* object = reinterpret_cast<c_GUIB_Object*>(a);
                    // The previous holder is deactivated while it is still recorded, then
                    // replaced. If no activatable object is found, the message goes on to the
                    // root's OnMessage.
                    if (current->m_ActiveChild) current->m_ActiveChild->Deactivate();
                    current->m_ActiveChild = object;
                    return 1;
                }
                if (!current->m_Parent) break;
            }
            break;
        case GUIM_FORGET:
            for (;; current = current->m_Parent) {
                if (current->m_Flags & GUIB_OF_ACTIVATABLE) {
                    // Cleared only if it still names the leaving object; another child may have
                    // been activated since.
                    if (current->m_ActiveChild == reinterpret_cast<c_GUIB_Object*>(a)) current->m_ActiveChild = nullptr;
                    return 1;
                }
                if (!current->m_Parent) break;
            }
            break;
        case GUIM_INVALIDATE:
            if (!b) return 0;
            // Works on a copy, so the caller's rectangle stays as it was. The loop stops at the
            // root without adding the root's own position, which gives root coordinates.
            moved = *reinterpret_cast<const GUIB_Rect*>(b);
            for (; current->m_Parent; current = current->m_Parent) {
                moved.left += current->m_X;
                moved.right += current->m_X;
                moved.top += current->m_Y;
                moved.bottom += current->m_Y;
            }
            b = GUIB_Param(&moved);
            break;
        case GUIM_TOROOT:
            if (!a) return 0;
            for (; current->m_Parent; current = current->m_Parent) {
                reinterpret_cast<GUIB_Point*>(a)->x += current->m_X;
                reinterpret_cast<GUIB_Point*>(a)->y += current->m_Y;
            }
            break;
        case GUIM_TOFRONT:
            // Brings the object to the front of its parent, then the parent to the front of its
            // own, up to the root: raising a button also raises the dialog it sits in. No
            // OnMessage is called, and the answer is 0.
            for (;;) {
                auto* object = reinterpret_cast<c_GUIB_Object*>(a);
                if (current->m_Children && object) {
                    const KeyedListItem* head = current->m_Children->head;
                    if (!head || head->data != object) {
                        // Only a child of this object can move to the head of its list.
                        if (object->m_Parent == current) {
                            KL_Move(current->m_Children, object->m_ListKey, KL_HEAD, 0);
                            object->MarkDirty();
                        }
                    }
                }
                if (!current->m_Parent) return 0;
                a = GUIB_Param(current);
                current = current->m_Parent;
            }
        default:
            break;
    }
    // Only the final receiver is tested; disabled objects passed on the way up do not stop a
    // message.
    if (current->m_Flags & GUIB_OF_DISABLED) return 0;
    return current->OnMessage(code, a, b);
}

uint32_t c_GUIB_Object::SendToParent(uint32_t code, GUIB_Param a, GUIB_Param b, GUIB_Param extra) {
    // 0 can mean that there is no parent, that the receiver is disabled or that it answered 0.
    return m_Parent ? m_Parent->Post(code, a, b, extra) : 0;
}

uint32_t c_GUIB_Object::Broadcast(uint32_t code, GUIB_Param a, GUIB_Param b, uint32_t mode) {
    if ((mode & GUIB_BC_SKIPDISABLED) && (m_Flags & GUIB_OF_DISABLED)) return 0;
    if ((mode & GUIB_BC_SKIPHIDDEN) && !(m_Flags & GUIB_OF_VISIBLE)) return 0;
    if (code == GUIM_UPDATE && (m_Flags & GUIB_OF_DIRTY) && m_Surface) {
        // Cleared before Paint, so an object that becomes dirty again while painting is painted at
        // the next update. A parent paints before its children.
        m_Flags &= ~GUIB_OF_DIRTY;
        ++g_PaintCount;
        Paint();
    }
    if (code == GUIM_INVALIDATESELF) Invalidate(nullptr);
    if (code == GUIM_DRAW || code == GUIM_COLLECT) {
        // A hidden object cuts its whole subtree off from drawing and collecting.
        if (!(m_Flags & GUIB_OF_VISIBLE) || !a || !b) return 0;
        // A copy per object: its clipping reaches its own children but not its siblings.
        GUIB_DrawTarget target = *reinterpret_cast<const GUIB_DrawTarget*>(a);
        const GUIB_Rect& origin = *reinterpret_cast<const GUIB_Rect*>(b);
        // The incoming rectangle is the parent's in root coordinates. With the parent's left at
        // 100, m_X 5 and width 30, this object spans 105 to 135.
        GUIB_Rect rect{origin.left + m_X, origin.top + m_Y, origin.left + m_X + m_Local.right,
                       origin.top + m_Y + m_Local.bottom};
        if (code == GUIM_DRAW) {
            OnMessage(GUIM_DRAW, GUIB_Param(&target), GUIB_Param(&rect));
        } else {
            GUIB_Rect visible;
            // Collecting draws nothing and reports the visible part to the root. The rectangle
            // lives on this stack frame, so the receiver has to copy it.
            if (iClipStep(&target, rect, false, &visible)) Post(GUIM_ADDUPDATE, 0, GUIB_Param(&visible));
        }
        // Composition does not change the tree, so the list is walked directly, bottom child first.
        if (m_Children)
            for (const KeyedListItem* item = m_Children->tail; item; item = item->previous)
                static_cast<c_GUIB_Object*>(item->data)->Broadcast(code, GUIB_Param(&target), GUIB_Param(&rect), mode);
        return 0;
    }
    // For the remaining codes the children come first and this object last. What the children
    // answer is not passed on; the result is this object's own.
    if (!(mode & GUIB_BC_NODESCEND)) BroadcastToChildren(code, a, b, mode);
    return OnMessage(code, a, b);
}

uint32_t c_GUIB_Object::BroadcastToChildren(uint32_t code, GUIB_Param a, GUIB_Param b, uint32_t mode) {
    if (!m_Children || !m_Children->head) return 0;
    std::vector<uint32_t> keys;
    SnapshotKeys(m_Children, &keys);
    uint32_t result = 0;
    const size_t count = keys.size();
    for (size_t i = 0; i < count; ++i) {
        // Reverse order runs from the bottom child to the front one: with three keys, i = 0 picks
        // index 2.
        const uint32_t key = keys[(mode & GUIB_BC_REVERSE) ? count - 1 - i : i];
        c_GUIB_Object* child = iFindChild(key);
        if (!child) continue;  // went away during the visit
        result = child->Broadcast(code, a, b, mode);
        // Without GUIB_BC_ALL the first nonzero answer ends the visit; with it, the result is that
        // of the last child visited.
        if (result && !(mode & GUIB_BC_ALL)) break;
    }
    return result;
}

int c_GUIB_Object::AddHandler(GUIB_Handler handler, GUIB_Param user) {
    if (!m_Handlers) return GUIB_ERR_MEMORY;
    auto* entry = new (std::nothrow) GUIB_HandlerEntry{handler, user};
    if (!entry) return GUIB_ERR_MEMORY;
    // Added at the head, so the newest handler runs first and can answer before the older ones.
    const int result = KL_Add(m_Handlers, NextListKey(), entry, KL_HEAD);
    // The list did not take the entry over, so it is still ours to free.
    if (result != 0) delete entry;
    return result;
}

// Runs from the newest handler to the oldest and stops at the first nonzero answer; 0 means that
// none claimed the message. Removed entries and null functions are passed over.
uint32_t c_GUIB_Object::RunHandlers(uint32_t code, GUIB_Param a, GUIB_Param b) {
    if (!m_Handlers || !m_Handlers->head) return 0;
    std::vector<uint32_t> keys;
    SnapshotKeys(m_Handlers, &keys);
    for (uint32_t key : keys) {
        auto* entry = static_cast<GUIB_HandlerEntry*>(FindData(m_Handlers, key));
        if (!entry || !entry->function) continue;
        const GUIB_HandlerEntry call = *entry;  // the handler may change the list
        const uint32_t answer = call.function(this, call.user, code, a, b);
        if (answer) return answer;
    }
    return 0;
}

uint64_t c_GUIB_Object::PaintCount() {
    // A running total, so the work of one update is the difference of two readings: 40 before and
    // 43 after means 3 paints.
    return g_PaintCount;
}
