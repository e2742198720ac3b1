// List boxes: the rows and their selection, the current row moved by clicks, drags, keys and the wheel (with the
// veto before and the notice after), the scroll bar that appears when the rows overflow, and the paint of the rows.
#include "guib/widgets/listbox.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "guib/font.h"
#include "guib/manager.h"
#include "guib/masterwindow.h"
#include "guib/widgets/keepalive.h"
#include "guib/widgets/scrollbar.h"
#include "guib/widgets/theme.h"

// One row, allocated with its text behind it.
struct GUIB_ListItem {
    // IsSelected returns this bit as it stands, so the selected flag has to stay bit 0 for its
    // answer to be 0 or 1.
    uint32_t flags;  // bit 0 selected
    int32_t value;   // the owner's number for the row
    // Taken from iRowHeight when the row is added and kept until SetItemHeight changes it. Paint
    // moves down by this amount after drawing the row.
    int32_t height;
    // The text starts right behind the header, in the same block. It stays where it is for as long
    // as the row does, and one MemFree releases both.
    WChar* Text() { return reinterpret_cast<WChar*>(this + 1); }
};

namespace {

constexpr uint32_t kSelected = 1;
constexpr uint32_t kInitialCapacity = 4096;

// Virtual keys the list box answers.
enum : uint32_t {
    kKeyPageUp = 33,
    kKeyPageDown = 34,
    kKeyEnd = 35,
    kKeyHome = 36,
    kKeyLeft = 37,
    kKeyUp = 38,
    kKeyRight = 39,
    kKeyDown = 40,
};

// Makes a row with room for length characters and a terminator, unselected and with the value 0.
// Returns null when the memory cannot be had, and the caller then adds nothing.
GUIB_ListItem* NewItem(const WChar* text, size_t length, int32_t height) {
    auto* item = static_cast<GUIB_ListItem*>(
        MemAllocTagged(sizeof(GUIB_ListItem) + (length + 1) * sizeof(WChar), "List row", TAG_GUIB));
    if (!item) return nullptr;
    item->flags = 0;
    item->value = 0;
    item->height = height;
    if (text) memcpy(item->Text(), text, length * sizeof(WChar));
    item->Text()[length] = 0;
    return item;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Construction

c_GUIB_ListBox::c_GUIB_ListBox(const GUIB_CreateInfo* info) : c_GUIB_Object(info) {
    // The list holds a reference to this font and gives it back in the destructor. Paint draws no
    // rows when there is no font.
    m_Font = GUIB_ThemeFont(m_Manager);
    m_Items =
        static_cast<GUIB_ListItem**>(MemAllocTagged(kInitialCapacity * sizeof(GUIB_ListItem*), "List rows", TAG_GUIB));
    // If the allocation fails the list still works: with a capacity of 0, the first AddItem goes
    // through iGrow, which tries a smaller array of 64 rows.
    if (m_Items) m_Capacity = kInitialCapacity;

    const uint32_t size = GUIB_ThemeNumber(m_Manager, GUIB_PROP_BAR_SIZE, 16);
    // The theme number is unsigned; the cap keeps it from turning negative in the conversion and
    // from overflowing the position worked out below.
    const int32_t barWidth = size > 0x7FFFu ? 0x7FFF : int32_t(size);
    GUIB_CreateInfo bar{.x = m_Local.right - barWidth,
                        .width = barWidth,
                        .height = m_Local.bottom,
                        .parent = this,
                        .manager = m_Manager};
    m_ScrollBar = new c_GUIB_ScrollBar(&bar);
    m_ScrollBar->AddRef();
    const ScrollParams params{0.0f, 0.0f, 0.0f, 0.0f, 1.0f, GUIB_SB_VERTICAL};
    m_ScrollBar->SetParams(&params);
    m_ScrollBar->AddHandler(iScrollEvent, GUIB_Param(this));
    // An empty list has nothing to scroll. AddItem and SetSize show the bar once the rows no
    // longer fit.
    m_ScrollBar->Show(false);
    MarkDirty();
}

c_GUIB_ListBox::~c_GUIB_ListBox() {
    // The rows go before the array that points to them; each is a single block with its text
    // inside.
    for (uint32_t i = 0; i < m_Count; ++i) MemFree(m_Items[i]);
    MemFree(m_Items);
    m_Items = nullptr;
    m_Count = m_Capacity = 0;
    if (m_Font) m_Font->Release();
    m_Font = nullptr;
    // Our own reference; the child's first one goes with the base class's teardown.
    if (m_ScrollBar) m_ScrollBar->Release();
    m_ScrollBar = nullptr;
}

// The height of a row in pixels: the theme's bar size less one, so the default of 16 gives 15. The
// result lies between 1 and 0xFFFF, which lets GetVisibleRows and iRowAt divide by it without a
// check.
int32_t c_GUIB_ListBox::iRowHeight() const {
    const uint32_t size = GUIB_ThemeNumber(m_Manager, GUIB_PROP_BAR_SIZE, 16);
    // A theme row size of 0 or 1 would leave rows without height; they keep one pixel.
    if (size < 2) return 1;
    return size > 0x10000u ? 0xFFFF : int32_t(size - 1);
}

// Counts whole rows only: a list 100 pixels high with rows of 15 gives 6, and the 10 pixels left
// over count for nothing.
uint32_t c_GUIB_ListBox::GetVisibleRows() const {
    return uint32_t(m_Local.bottom / iRowHeight());
}

// The page is kept in the scroll bar, where iSetBarRange puts it. The result is 0 while that page
// is below one row, and callers must treat 0 as "no page known" rather than as a distance to move.
uint32_t c_GUIB_ListBox::iPage() const {
    ScrollParams params{};
    m_ScrollBar->GetParams(&params);
    return params.page >= 1.0f ? uint32_t(params.page) : 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Rows

bool c_GUIB_ListBox::iGrow() {
    // The array doubles, so adding n rows copies O(n) pointers in all.
    const uint64_t wanted = m_Capacity ? uint64_t(m_Capacity) * 2 : 64;
    // Row indices are handed out as int32_t with -1 for failure, so the capacity must not go past
    // the largest positive value.
    if (wanted > 0x7FFFFFFFu) return false;
    auto* items =
        static_cast<GUIB_ListItem**>(MemAllocTagged(size_t(wanted) * sizeof(GUIB_ListItem*), "List rows", TAG_GUIB));
    if (!items) return false;
    // The old array is given up only after the new one is filled, so a failed allocation leaves
    // the list as it was. Only the pointers move; the rows stay in place, and text obtained from
    // GetItemText remains valid.
    if (m_Count) memcpy(items, m_Items, m_Count * sizeof(GUIB_ListItem*));
    MemFree(m_Items);
    m_Items = items;
    m_Capacity = uint32_t(wanted);
    return true;
}

// Returns the index of the new row, or -1 with the list unchanged when the text is null or memory
// runs out. The text is copied, so the caller keeps its own.
int32_t c_GUIB_ListBox::AddItem(const WChar* text) {
    if (!text || m_Count >= 0x7FFFFFFFu) return -1;
    if (m_Count == m_Capacity && !iGrow()) return -1;
    size_t length = 0;
    while (text[length]) ++length;
    GUIB_ListItem* item = NewItem(text, length, iRowHeight());
    if (!item) return -1;
    m_Items[m_Count++] = item;
    // The bar's range is set here only once the rows overflow. With room for 6 rows, the seventh
    // sets the range to 7 with a page of 6 and shows the bar; each later row only lengthens the
    // range.
    if (GetVisibleRows() < m_Count) {
        iSetBarRange();
        ShowScrollBar(true);
    }
    MarkDirty();
    return int32_t(m_Count - 1);
}

int32_t c_GUIB_ListBox::AddItem(const char* text) {
    if (!text) return -1;
    const size_t length = strlen(text);
    auto* wide = static_cast<WChar*>(MemAllocTagged((length + 1) * sizeof(WChar), "List row text", TAG_GUIB));
    if (!wide) return -1;
    // The loop runs through the terminator. The cast to unsigned char keeps bytes above 127 from
    // being sign-extended: 0xE9 becomes 0x00E9, not 0xFFE9.
    for (size_t i = 0; i <= length; ++i) wide[i] = static_cast<unsigned char>(text[i]);
    const int32_t index = AddItem(wide);
    MemFree(wide);
    return index;
}

// Reads the bar's parameters first and changes two of them, so the scroll position and the other
// settings survive.
void c_GUIB_ListBox::iSetBarRange() {
    ScrollParams params{};
    m_ScrollBar->GetParams(&params);
    params.max = float(m_Count);
    params.page = float(GetVisibleRows());
    m_ScrollBar->SetParams(&params);
}

// 1 when selected, 0 when not, -1 when there is no such row. A caller that tests only for non-zero
// would take a missing row for a selected one.
int32_t c_GUIB_ListBox::IsSelected(uint32_t index) const {
    if (index >= m_Count) return -1;
    return int32_t(m_Items[index]->flags & kSelected);
}

// Sets or clears one row's flag; the index must already be checked. Every selected row lies within
// m_SelectedLow to m_SelectedHigh, which is what lets SetSelectedAll clear just that span.
// Clearing a row does not narrow the span, so it may also hold unselected rows.
void c_GUIB_ListBox::iMark(uint32_t index, bool on) {
    if (!on) {
        m_Items[index]->flags &= ~kSelected;
        return;
    }
    m_Items[index]->flags |= kSelected;
    // Low above high means an empty span, so the first row marked becomes both ends. Marking row 5
    // gives 5 to 5, and row 2 after it gives 2 to 5.
    if (m_SelectedLow > m_SelectedHigh) {
        m_SelectedLow = m_SelectedHigh = index;
    } else {
        m_SelectedLow = std::min(m_SelectedLow, index);
        m_SelectedHigh = std::max(m_SelectedHigh, index);
    }
}

void c_GUIB_ListBox::SetSelectedAll(bool on) {
    if (on) {
        for (uint32_t i = 0; i < m_Count; ++i) iMark(i, true);
    } else {
        // Only the span that can hold selected rows is walked: clicks and keys on a long list stay cheap.
        for (uint32_t i = m_SelectedLow; i <= m_SelectedHigh && i < m_Count; ++i) iMark(i, false);
        // Back to the empty span, with low above high. This must follow the loop, which still
        // needs the old ends.
        m_SelectedLow = 1;
        m_SelectedHigh = 0;
    }
    MarkDirty();
}

// Marks or clears the rows from one end to the other, both included and in either order. If either
// end is no row it returns -1 and changes nothing. The current row is left alone, so callers
// follow up with Select.
int32_t c_GUIB_ListBox::SelectRange(uint32_t from, uint32_t to, bool on) {
    if (from >= m_Count || to >= m_Count) return -1;
    if (from > to) std::swap(from, to);
    for (uint32_t i = from; i <= to; ++i) iMark(i, on);
    MarkDirty();
    return 0;
}

// Marks or clears one row and makes it current, or leaves no current row when clearing. Other rows
// keep their selection, so callers wanting a single selection call SetSelectedAll(false) first.
// Returns the previous current row, or GUIB_LB_ERROR for a bad index. It runs no list handlers
// itself; the input code does that afterwards.
uint32_t c_GUIB_ListBox::Select(uint32_t index, bool on) {
    const uint32_t old = m_Current;
    if (index == GUIB_LB_NONE) {
        SetSelectedAll(false);
        m_Current = GUIB_LB_NONE;
        return old;
    }
    if (index >= m_Count) return GUIB_LB_ERROR;
    iMark(index, on);
    m_Current = on ? index : GUIB_LB_NONE;
    iScrollIntoView(index);
    MarkDirty();
    return old;
}

// Scrolls by the least that shows the row, and not at all when it is already in view. With a page
// of 6 and row 0 on top, row 8 makes row 3 the first, so 8 is the last one shown; going on to row
// 1 then puts row 1 on top.
void c_GUIB_ListBox::iScrollIntoView(uint32_t index) {
    // Widened to 64 bits so that the sum of first row and page cannot wrap.
    const uint64_t page = iPage(), first = m_FirstVisible;
    if (first + page > index && first <= index) return;
    ScrollParams params{};
    m_ScrollBar->GetParams(&params);
    if (first + page > index) {
        m_FirstVisible = index;
    } else {
        // Without a page there is no telling where the view ends, so the list does not scroll
        // down.
        if (page == 0) return;
        m_FirstVisible = uint32_t(index - page + 1);
    }
    // The bar has to be given the new first row too, or its thumb would no longer match the rows
    // shown.
    params.value = float(m_FirstVisible);
    m_ScrollBar->SetParams(&params);
}

int32_t c_GUIB_ListBox::SetItemValue(uint32_t index, int32_t value) {
    if (index >= m_Count) return -1;
    const int32_t old = m_Items[index]->value;
    m_Items[index]->value = value;
    return old;
}

// The value -1 is also the answer for a missing row, so an owner that stores -1 cannot tell the
// two apart.
int32_t c_GUIB_ListBox::GetItemValue(uint32_t index) const {
    return index < m_Count ? m_Items[index]->value : -1;
}

int32_t c_GUIB_ListBox::GetItemHeight(uint32_t index) const {
    return index < m_Count ? m_Items[index]->height : -1;
}

int32_t c_GUIB_ListBox::SetItemHeight(uint32_t index, int32_t height) {
    if (index >= m_Count) return -1;
    const int32_t old = m_Items[index]->height;
    m_Items[index]->height = height;
    MarkDirty();
    return old;
}

// Points into the row itself, not to a copy: the caller must not free it or use it after the list
// is gone.
const WChar* c_GUIB_ListBox::GetItemText(uint32_t index) const {
    return index < m_Count ? m_Items[index]->Text() : nullptr;
}

bool c_GUIB_ListBox::ShowScrollBar(bool on) {
    const bool old = m_ScrollShown;
    m_ScrollShown = on;
    m_ScrollBar->Show(on);
    if (old != on) MarkDirty();  // the rows take or give up the bar's strip
    return old;
}

// The base class goes first because it brings m_Local up to date, and both the number of visible
// rows and the bar's place are worked out from that. When everything fits, the view returns to row
// 0; otherwise the first rows would stay scrolled out of sight with no bar to bring them back.
void c_GUIB_ListBox::SetSize(int32_t width, int32_t height) {
    c_GUIB_Object::SetSize(width, height);
    iSetBarRange();
    const bool fits = m_Count <= GetVisibleRows();
    if (fits) m_FirstVisible = 0;
    ShowScrollBar(!fits);
    const int32_t barWidth = m_ScrollBar->GetWidth();
    m_ScrollBar->SetSize(barWidth, m_Local.bottom);
    m_ScrollBar->SetPosition(m_Local.right - barWidth, 0);
}

uint32_t c_GUIB_ListBox::iScrollEvent(c_GUIB_Object*, GUIB_Param user, uint32_t code, GUIB_Param a, GUIB_Param) {
    if (code != GUIB_EV_SCROLL_CHANGED && code != GUIB_EV_SCROLL_TRACK) return 0;
    auto* list = reinterpret_cast<c_GUIB_ListBox*>(user);
    const int32_t value = int32_t(a);
    // A negative position becomes row 0; converted directly to unsigned it would be a huge index
    // and nothing would be painted.
    list->m_FirstVisible = value > 0 ? uint32_t(value) : 0;
    list->MarkDirty();
    return 0;
}

// ---------------------------------------------------------------------------------------------------------------
// Input

// Row k of the view covers 1 + k x H to 1 + (k + 1) x H, both ends included (a shared line belongs to the upper
// row). Rows past the last one, and those starting at or below the bottom edge, are no rows.
bool c_GUIB_ListBox::iRowAt(int32_t y, uint32_t* row) const {
    if (y <= 0) return false;
    const int64_t H = iRowHeight();
    // With rows of 15 pixels, y = 16 gives 14 / 15 = 0 and is still row 0, while y = 17 gives 15 /
    // 15 = 1. For y = 1 the division of -1 rounds towards zero, which is row 0 as well.
    const int64_t k = (int64_t(y) - 2) / H;
    if (1 + k * H >= m_Local.bottom) return false;
    const uint64_t index = uint64_t(m_FirstVisible) + uint64_t(k);
    if (index >= m_Count) return false;
    *row = uint32_t(index);
    return true;
}

// Asks the handlers before anything changes, passing the row that is still current. Any answer
// other than 0 refuses the move.
bool c_GUIB_ListBox::iVetoed(uint32_t cause) {
    return RunHandlers(GUIB_EV_LIST_CHANGING, m_Current, cause) != 0;
}

void c_GUIB_ListBox::OnInput(uint32_t kind, const GUIB_Point* point, uint32_t state, const GUIB_Rect*) {
    GUIB_KeepAlive hold(this);
    uint32_t keys = 0;
    SendToParent(GUIM_GETKEYSTATE, GUIB_Param(&keys), 0);
    const bool shift = (keys & GUIB_KEY_SHIFT) != 0, ctrl = (keys & GUIB_KEY_CTRL) != 0;
    uint32_t row = 0;

    switch (kind) {
        case GUIM_LBUTTONDOWN: {
            // Focus and capture are taken before the row is looked up, so a press below the last
            // row or a refused one takes them too.
            SetFocus();
            CaptureMouse();
            if (!point || !iRowAt(point->y, &row) || iVetoed(GUIB_LB_BY_POINTER)) return;
            m_DragState = true;
            uint32_t answer;
            // Shift selects from the anchor to the row and leaves the anchor in place, so the next
            // shift-click starts from the same row: with the anchor at 3, clicks on 7 and then 1
            // select 3 to 7 and then 1 to 3.
            if (shift) {
                SetSelectedAll(false);
                SelectRange(m_Anchor, row, true);
                answer = Select(row, true);
            } else if (ctrl) {
                // Ctrl toggles one row and keeps the others; a drag goes on doing what the click did.
                m_Anchor = row;
                m_DragState = IsSelected(row) != 1;
                answer = Select(row, m_DragState);
            } else {
                SetSelectedAll(false);
                m_Anchor = row;
                answer = Select(row, true);
            }
            // Passes m_Current rather than the row clicked: after a ctrl-click that cleared the
            // row, handlers receive GUIB_LB_NONE.
            if (answer != GUIB_LB_ERROR) RunHandlers(GUIB_EV_LIST_CHANGED, m_Current, GUIB_LB_BY_POINTER);
            return;
        }
        case GUIM_MOUSEMOVE:
            if (!(state & GUIB_MOUSE_LEFT) || !(m_Flags & GUIB_OF_CAPTURED)) return;
            // Movement within the current row is ignored, so handlers are called when the drag
            // reaches another row and not for each pixel.
            if (!point || !iRowAt(point->y, &row) || row == m_Current) return;
            if (iVetoed(GUIB_LB_BY_POINTER)) return;
            // Clearing first lets the selection shrink when the pointer moves back towards the
            // anchor. With ctrl held, rows selected earlier are kept.
            if (!ctrl) SetSelectedAll(false);
            SelectRange(m_Anchor, row, m_DragState);
            if (Select(row, true) != GUIB_LB_ERROR) RunHandlers(GUIB_EV_LIST_CHANGED, row, GUIB_LB_BY_POINTER);
            return;
        case GUIM_LBUTTONDBLCLK:
            if (point && iRowAt(point->y, &row) && row == m_Current) RunHandlers(GUIB_EV_LIST_DBLCLK, row, 0);
            return;
        case GUIM_LBUTTONUP:
            ReleaseMouse();
            return;
        case GUIM_MOUSEWHEEL: {
            if (m_Count == 0) return;  // no row to move to
            // Away from the user moves up. Without a current row the wheel starts at the first row.
            int64_t target = m_Current == GUIB_LB_NONE ? 0 : int64_t(m_Current) - UnpackWheel(state);
            // Both ends are clamped in signed 64-bit arithmetic. With 10 rows and row 1 current, a
            // wheel step of 3 gives -2 and so row 0, and a step of -12 gives 13 and so row 9.
            if (target < 0) target = 0;
            if (target >= int64_t(m_Count)) target = int64_t(m_Count) - 1;
            SetSelectedAll(false);
            Select(uint32_t(target), true);
            RunHandlers(GUIB_EV_LIST_CHANGED, GUIB_Param(target), GUIB_LB_BY_POINTER);
            return;
        }
        case GUIM_CLICKOUTSIDE:
            RunHandlers(GUIB_EV_LIST_CLICKOUTSIDE, GUIB_Param(point), state);
            return;
        default:
            return;
    }
}

uint32_t c_GUIB_ListBox::OnMessage(uint32_t code, GUIB_Param a, GUIB_Param b) {
    if (code == GUIM_KEYDOWN && iKeyDown(uint32_t(a))) return 1;
    return c_GUIB_Object::OnMessage(code, a, b);
}

bool c_GUIB_ListBox::iKeyDown(uint32_t word) {
    // Typed characters share their low bits with the navigation keys ('!' is Page Up's code): only keys count.
    if (word & GUIB_KEY_CHAR) return false;
    const uint32_t key = word & 0xFFFF;
    if (key < kKeyPageUp || key > kKeyDown) return false;
    // An empty list still takes the navigation keys, and returning here keeps m_Count - 1 below
    // from wrapping.
    if (m_Count == 0) return true;
    GUIB_KeepAlive hold(this);
    if (iVetoed(GUIB_LB_BY_KEYBOARD)) return true;
    SetSelectedAll(false);

    const uint32_t current = m_Current, last = m_Count - 1;
    const bool none = current == GUIB_LB_NONE;
    const uint64_t page = iPage();
    uint32_t row = current;
    bool moveAnchor = true;
    switch (key) {
        case kKeyPageUp:
            // Moves by one row less than a page, so the old row stays in view: from row 10 with a
            // page of 6 it goes to row 5. Page Down mirrors this and goes to row 15. Within the
            // first page the target is row 0.
            row = (none || page == 0 || current + 1 <= page) ? 0 : uint32_t(current + 1 - page);
            break;
        case kKeyPageDown: {
            // Without a page, m_Count stands for "past the end" and is cut to the last row on the
            // next line.
            const uint64_t target = none ? last : (page == 0 ? m_Count : current + page - 1);
            row = target > last ? last : uint32_t(target);
            break;
        }
        case kKeyEnd:
            row = last;
            // Home and End leave the anchor where it was, so a later shift-selection still starts
            // from the earlier row.
            moveAnchor = false;
            break;
        case kKeyHome:
            row = 0;
            moveAnchor = false;
            break;
        case kKeyLeft:
        case kKeyUp:
            if (!none && current > 0) row = current - 1;
            break;
        case kKeyRight:
        case kKeyDown:
            if (!none && current + 1 < m_Count) row = current + 1;
            break;
        default:
            break;
    }
    // The selection was cleared above, so with shift the range is built again from the anchor,
    // which stays put. Without shift the anchor follows the row, except for Home and End.
    if (word & GUIB_KEY_SHIFT)
        SelectRange(m_Anchor, row, true);
    else if (moveAnchor)
        m_Anchor = row;
    Select(row, true);
    RunHandlers(GUIB_EV_LIST_CHANGED, row, GUIB_LB_BY_KEYBOARD);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// Paint

void c_GUIB_ListBox::Paint() {
    c_GUIB_Bitmap* surface = m_Surface;
    if (!surface) return;
    const int32_t w = m_Local.right, h = m_Local.bottom;
    // One less than the bar's width because the rows already stop one pixel short of the right
    // edge. In a list 200 wide with a bar of 16, the rows end at 200 - 15 - 1 = 184, exactly where
    // the bar begins.
    const int32_t margin = m_ScrollShown ? m_ScrollBar->GetWidth() - 1 : 0;
    // Every paint starts from a clear surface (the strip under the scroll bar stays clear), so no line of an
    // earlier look survives where the rows below leave a pixel out.
    surface->SetDrawColor(0);
    surface->FillRect(0, 0, w, h);

    if (m_Font) {
        const uint64_t page = iPage();
        const uint32_t align = m_TextAlignment;
        int32_t y = 0, currentTop = 0, currentHeight = 0;
        bool currentDrawn = false;
        uint32_t lastDrawn = GUIB_LB_NONE;
        uint64_t shown = 0;
        // Stops at the last row, at the bottom edge or after a full page, whichever comes first. A
        // page of 0 sets no limit, so the height alone decides.
        for (uint64_t i = m_FirstVisible; i < m_Count && y < h && (page == 0 || shown < page); ++i, ++shown) {
            GUIB_ListItem* item = m_Items[i];
            const int32_t H = item->height;
            GUIB_Rect box{0, 0, 0, 0};
            // Measured without alignment in an empty box, purely for the size of the text; its
            // place in the row is worked out below.
            m_Font->MeasureText(GUIB_TEXT_WIDE, item->Text(), &box, 0);
            const int32_t textWidth = box.right - box.left, textHeight = box.bottom - box.top;
            int32_t x = 2, top = y;
            if (align & GUIB_ALIGN_RIGHT)
                x = w - textWidth - margin - 2;
            else if (align & GUIB_ALIGN_HCENTRE)
                x = (w - textWidth - margin - 2) / 2;
            // A row of 15 with text 12 high starts its text at y + 2, which leaves one pixel free
            // below it.
            if (align & GUIB_ALIGN_BOTTOM) top = y + H - textHeight - 1;

            if (item->flags & kSelected) {
                surface->SetDrawColor(m_FillColors[GUIB_SLOT_HOVER]);
                // Starts one line lower than an unselected row, so a line of the cleared surface
                // separates neighbouring selected rows.
                surface->FillRect(1, y + 1, w - margin - 1, y + H);
            } else {
                surface->SetDrawColor(m_FillColors[GUIB_SLOT_FIELD]);
                surface->FillRect(1, y, w - margin - 1, y + H);
            }
            // Right-aligned text ends one pixel past the rows' right edge; its box takes that pixel so the text
            // is not cut short to an ellipsis.
            const int32_t right = (align & GUIB_ALIGN_RIGHT) ? w - margin : w - margin - 1;
            m_Font->iOutTextRect(surface, m_TextColors[GUIB_SLOT_HOVER], GUIB_TEXT_WIDE, item->Text(),
                                 GUIB_Rect{x + 2, top, right, top + H});
            // The place is only noted here. Drawn now, the lower line would be painted over by the
            // next row, whose background can begin on that same line.
            if (i == m_Current) {
                currentDrawn = true;
                currentTop = y;
                currentHeight = H;
            }
            lastDrawn = uint32_t(i);
            // A row without height still moves on, so one paint never walks more rows than pixels.
            y += H > 0 ? H : 1;
        }
        if (currentDrawn) {
            surface->SetDrawColor(m_FillColors[GUIB_SLOT_FRAME]);
            surface->DrawLine(1, currentTop, w - margin - 2, currentTop);
            surface->DrawLine(1, currentTop + currentHeight, w - margin - 2, currentTop + currentHeight);
        }
        // Below the rows; the current row's lower line stays when it is the last row shown.
        surface->SetDrawColor(m_FillColors[GUIB_SLOT_FIELD]);
        // If the current row is the third and last of three rows of 15, its lower line is at 45
        // and so is y; the fill then starts at 46.
        surface->FillRect(0, lastDrawn == m_Current && currentDrawn ? y + 1 : y, w - margin - 1, h);
    }

    // The frame comes last so that the rows and the fill below them, which starts at column 0, do
    // not cover it.
    if (m_FrameStyle & GUIB_FRAME) {
        surface->SetDrawColor(m_FillColors[GUIB_SLOT_FRAME]);
        surface->DrawLine(0, 0, w, 0);
        surface->DrawLine(0, 0, 0, h);
        surface->DrawLine(w - 1, 0, w - 1, h);
        surface->DrawLine(0, h - 1, w, h - 1);
    }
    Invalidate(nullptr);
}
