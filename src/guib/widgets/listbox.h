// List box: a vertical list of one-line texts with a selection and a current row, moved by pointer, keys and
// wheel, with a vertical scroll bar that shows only when the rows do not fit. The language dialog fills it with
// the language names, a number per row, and ends on a double click like on OK.
#pragma once

#include <cstdint>

#include "guib/object.h"

class c_GUIB_Font;
class c_GUIB_ScrollBar;

// Events sent to the handlers. b of 1281 and 1282 tells the cause.
enum : uint32_t {
    GUIB_EV_LIST_CLICKOUTSIDE = 11,  // while modal: a = the pointer (const GUIB_Point*), b = the mouse state word
    GUIB_EV_LIST_CHANGED = 1281,     // a = the new current row (GUIB_LB_NONE when there is none)
    GUIB_EV_LIST_CHANGING = 1282,    // a = the current row before; a nonzero answer vetoes the change
    GUIB_EV_LIST_DBLCLK = 1283,      // a = the row, which was already current; b = 0
};
// Causes.
enum : uint32_t {
    GUIB_LB_BY_POINTER = 1,
    GUIB_LB_BY_KEYBOARD = 2,
};
// "No row" as a current row, and the answer -1 of the operations below.
constexpr uint32_t GUIB_LB_NONE = 0xEEEEEEEEu;
constexpr uint32_t GUIB_LB_ERROR = 0xFFFFFFFFu;

struct GUIB_ListItem;

class c_GUIB_ListBox : public c_GUIB_Object {
  public:
    explicit c_GUIB_ListBox(const GUIB_CreateInfo* info);
    ~c_GUIB_ListBox() override;

    void SetSize(int32_t width, int32_t height) override;
    void OnInput(uint32_t kind, const GUIB_Point* point, uint32_t state, const GUIB_Rect* clip) override;
    void Paint() override;
    uint32_t OnMessage(uint32_t code, GUIB_Param a, GUIB_Param b) override;

    // Appends a row (value 0, not selected) and answers its index; -1 for a null text or when memory runs out.
    int32_t AddItem(const WChar* text);
    int32_t AddItem(const char* text);  // widened byte by byte

    // GUIB_LB_NONE: clears every selection and the current row. Otherwise selects (on) or deselects the row, makes
    // it current (on) or leaves no current row (off) and scrolls it into view. Answers the old current row, or
    // GUIB_LB_ERROR for an index past the end. Sends no event.
    uint32_t Select(uint32_t index, bool on);
    uint32_t GetCurrent() const { return m_Current; }
    uint32_t GetCount() const { return m_Count; }
    int32_t IsSelected(uint32_t index) const;  // 1, 0, or -1 past the end
    void SetSelectedAll(bool on);              // the current row stays
    // Every row from `from` to `to` inclusive, in either order; 0, or -1 when either is past the end.
    int32_t SelectRange(uint32_t from, uint32_t to, bool on);
    int32_t SetItemValue(uint32_t index, int32_t value);    // the old value; -1 past the end
    int32_t GetItemValue(uint32_t index) const;             // -1 past the end
    int32_t GetItemHeight(uint32_t index) const;            // -1 past the end
    int32_t SetItemHeight(uint32_t index, int32_t height);  // the old height; -1 past the end
    const WChar* GetItemText(uint32_t index) const;         // null past the end
    // The scroll position: the first row shown. Set without clamping or repaint.
    uint32_t GetFirstVisible() const { return m_FirstVisible; }
    void SetFirstVisible(uint32_t index) { m_FirstVisible = index; }
    // Whole rows that fit in the height.
    uint32_t GetVisibleRows() const;
    bool ShowScrollBar(bool on);                                    // the old state
    c_GUIB_ScrollBar* GetScrollBar() const { return m_ScrollBar; }  // no new reference

  private:
    static uint32_t iScrollEvent(c_GUIB_Object* bar, GUIB_Param user, uint32_t code, GUIB_Param a, GUIB_Param b);
    int32_t iRowHeight() const;
    uint32_t iPage() const;  // the scroll bar's page, whole rows
    bool iRowAt(int32_t y, uint32_t* row) const;
    void iScrollIntoView(uint32_t index);
    void iSetBarRange();
    bool iGrow();
    bool iKeyDown(uint32_t word);
    bool iVetoed(uint32_t cause);
    void iMark(uint32_t index, bool on);

    uint32_t m_Current = GUIB_LB_NONE;
    uint32_t m_Anchor = 0;    // where Shift ranges start
    bool m_DragState = true;  // what a drag with the button down does to the rows it passes
    uint32_t m_FirstVisible = 0;
    bool m_ScrollShown = false;
    c_GUIB_Font* m_Font = nullptr;
    GUIB_ListItem** m_Items = nullptr;
    uint32_t m_Count = 0;
    // Every selected row lies in m_SelectedLow .. m_SelectedHigh (none when low > high).
    uint32_t m_SelectedLow = 1;
    uint32_t m_SelectedHigh = 0;
    uint32_t m_Capacity = 0;
    c_GUIB_ScrollBar* m_ScrollBar = nullptr;  // a child; the list box holds a reference of its own
};
