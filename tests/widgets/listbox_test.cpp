// List boxes driven through the desktop's dispatch: clicks with and without Ctrl and Shift, drag selection, the
// veto, double clicks, keys at both ends of the list, the wheel on the rows and on the scroll bar, the scroll bar
// that comes with the seventh row, a list without rows, the look of the rows, and list boxes closed by their own
// handlers.
#include "guib/widgets/listbox.h"

#include <set>
#include <string>

#include "guib/widgets/scrollbar.h"
#include "widgettest.h"

using widgettest::Event;
using widgettest::GestureTest;
using widgettest::HeldKeys;

namespace {

Event Changing(uint32_t row, uint32_t cause = GUIB_LB_BY_POINTER) {
    return Event{GUIB_EV_LIST_CHANGING, row, cause};
}
Event Changed(uint32_t row, uint32_t cause = GUIB_LB_BY_POINTER) {
    return Event{GUIB_EV_LIST_CHANGED, row, cause};
}

// The list box at (100, 20) of the desktop, 200 wide and 90 high by default: six rows of 15 pixels (the theme's
// row size 16 minus 1). Row k of the view is hit from local y 1 + 15k.
class ListBoxTest : public GestureTest {
  protected:
    static constexpr int32_t kX = 100, kY = 20, kWidth = 200;

    c_GUIB_ListBox* MakeList(uint32_t rows, int32_t height = 90, uint32_t flags = 0) {
        GUIB_CreateInfo info = Info(desktop, kX, kY, kWidth, height, flags);
        auto* list = new c_GUIB_ListBox(&info);
        for (uint32_t i = 0; i < rows; ++i) list->AddItem(("row " + std::to_string(i)).c_str());
        Record(list);
        Settle();
        return list;
    }
    // Desktop point inside row k of the view.
    static int32_t RowY(int32_t k) { return kY + 15 * k + 8; }
    static constexpr int32_t kRowX = kX + 50;
    void ClickRow(int32_t k) { Click(kRowX, RowY(k)); }

    static std::set<uint32_t> Selected(const c_GUIB_ListBox* list) {
        std::set<uint32_t> rows;
        for (uint32_t i = 0; i < list->GetCount(); ++i)
            if (list->IsSelected(i) == 1) rows.insert(i);
        return rows;
    }
    static std::set<uint32_t> Range(uint32_t from, uint32_t to) {
        std::set<uint32_t> rows;
        for (uint32_t i = from; i <= to; ++i) rows.insert(i);
        return rows;
    }
    static ScrollParams BarParams(const c_GUIB_ListBox* list) {
        ScrollParams params{};
        list->GetScrollBar()->GetParams(&params);
        return params;
    }
};

TEST_F(ListBoxTest, ScrollBarComesWithTheFirstRowThatDoesNotFit) {
    c_GUIB_ListBox* list = MakeList(6);
    EXPECT_EQ(list->GetVisibleRows(), 6u);
    EXPECT_FALSE(list->GetScrollBar()->IsVisible());
    EXPECT_EQ(list->AddItem("row 6"), 6);
    EXPECT_TRUE(list->GetScrollBar()->IsVisible());
    EXPECT_EQ(BarParams(list).max, 7.0f);
    EXPECT_EQ(BarParams(list).page, 6.0f);
    EXPECT_EQ(list->GetScrollBar()->GetX(), kWidth - 16);

    // The seventh row brought into view shows rows 1 to 6.
    EXPECT_EQ(list->Select(6, true), GUIB_LB_NONE);
    EXPECT_EQ(list->GetFirstVisible(), 1u);
    EXPECT_EQ(BarParams(list).value, 1.0f);
    EXPECT_EQ(list->Select(0, true), 6u);
    EXPECT_EQ(list->GetFirstVisible(), 0u);

    // Taller: everything fits again, the bar goes and the view starts at the top.
    list->Select(6, true);
    list->SetSize(kWidth, 120);
    EXPECT_FALSE(list->GetScrollBar()->IsVisible());
    EXPECT_EQ(list->GetFirstVisible(), 0u);
    EXPECT_EQ(BarParams(list).page, 8.0f);
    // Narrower and shorter: the bar is back, along the new right edge and as high as the list.
    list->SetSize(150, 60);
    EXPECT_TRUE(list->GetScrollBar()->IsVisible());
    EXPECT_EQ(list->GetScrollBar()->GetX(), 150 - 16);
    EXPECT_EQ(list->GetScrollBar()->GetHeight(), 60);
    EXPECT_EQ(BarParams(list).page, 4.0f);
}

TEST_F(ListBoxTest, ClickMakesTheRowCurrentUnlessTheChangeIsVetoed) {
    c_GUIB_ListBox* list = MakeList(5);
    ClickRow(2);
    EXPECT_EQ(events, (std::vector<Event>{Changing(GUIB_LB_NONE), Changed(2)}));
    EXPECT_EQ(list->GetCurrent(), 2u);
    EXPECT_EQ(Selected(list), std::set<uint32_t>{2});
    EXPECT_EQ(desktop->GetFocusObject(), list);
    EXPECT_EQ(desktop->GetCaptureObject(), nullptr);

    events.clear();
    ClickRow(4);
    EXPECT_EQ(events, (std::vector<Event>{Changing(2), Changed(4)}));
    EXPECT_EQ(Selected(list), std::set<uint32_t>{4});

    events.clear();
    answer = 1;  // the owner refuses
    ClickRow(1);
    EXPECT_EQ(events, std::vector<Event>{Changing(4)});
    EXPECT_EQ(list->GetCurrent(), 4u);
    EXPECT_EQ(Selected(list), std::set<uint32_t>{4});
}

TEST_F(ListBoxTest, ShiftExtendsFromTheAnchorAndCtrlTogglesOneRow) {
    c_GUIB_ListBox* list = MakeList(6);
    ClickRow(1);
    {
        HeldKeys shift(KMOD_LSHIFT);
        ClickRow(4);
        EXPECT_EQ(Selected(list), Range(1, 4));
        EXPECT_EQ(list->GetCurrent(), 4u);
        ClickRow(2);  // a new range from the same anchor
        EXPECT_EQ(Selected(list), Range(1, 2));
    }
    {
        HeldKeys ctrl(KMOD_RCTRL);
        ClickRow(5);
        EXPECT_EQ(Selected(list), (std::set<uint32_t>{1, 2, 5}));
        EXPECT_EQ(list->GetCurrent(), 5u);
        events.clear();
        ClickRow(5);  // off again: no current row
        EXPECT_EQ(Selected(list), Range(1, 2));
        EXPECT_EQ(list->GetCurrent(), GUIB_LB_NONE);
        EXPECT_EQ(events, (std::vector<Event>{Changing(5), Changed(GUIB_LB_NONE)}));
    }
    {
        HeldKeys shift(KMOD_RSHIFT);  // the anchor moved to the Ctrl click
        ClickRow(3);
        EXPECT_EQ(Selected(list), Range(3, 5));
    }
    ClickRow(0);
    {
        HeldKeys ctrl(KMOD_LCTRL);  // the only selected row, clicked with Ctrl
        events.clear();
        ClickRow(0);
        EXPECT_TRUE(Selected(list).empty());
        EXPECT_EQ(events, (std::vector<Event>{Changing(0), Changed(GUIB_LB_NONE)}));
    }
}

TEST_F(ListBoxTest, DraggingWithTheButtonDownSelectsTheRowsPassed) {
    c_GUIB_ListBox* list = MakeList(6);
    Press(kRowX, RowY(1));
    MoveTo(kRowX, RowY(4));
    EXPECT_EQ(Selected(list), Range(1, 4));
    EXPECT_EQ(list->GetCurrent(), 4u);
    MoveTo(kRowX + 30, RowY(2));  // back up: the range follows
    EXPECT_EQ(Selected(list), Range(1, 2));
    events.clear();
    MoveTo(kRowX, RowY(2));  // the current row again: nothing
    MoveTo(kRowX, kY - 10);  // above the list: no row
    EXPECT_TRUE(events.empty());
    ReleaseAt(kRowX, kY - 10);
    EXPECT_EQ(desktop->GetCaptureObject(), nullptr);
    MoveTo(kRowX, RowY(5));  // the button is up
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(Selected(list), Range(1, 2));

    // With Ctrl a drag adds to the selection, or takes away from it when it started on a selected row.
    HeldKeys ctrl(KMOD_LCTRL);
    Press(kRowX, RowY(4));
    MoveTo(kRowX, RowY(5));
    ReleaseAt(kRowX, RowY(5));
    EXPECT_EQ(Selected(list), (std::set<uint32_t>{1, 2, 4, 5}));
    Press(kRowX, RowY(5));
    MoveTo(kRowX, RowY(4));
    ReleaseAt(kRowX, RowY(4));
    EXPECT_EQ(Selected(list), (std::set<uint32_t>{1, 2, 4}));  // the row under the pointer stays selected
    EXPECT_EQ(list->GetCurrent(), 4u);
}

TEST_F(ListBoxTest, DoubleClickOnTheCurrentRowOnly) {
    c_GUIB_ListBox* list = MakeList(3);
    const Event doubleClick{GUIB_EV_LIST_DBLCLK, 2, 0};
    // Quick enough for the system to count the second press as a double click.
    Press(kRowX, RowY(2), 1);
    ReleaseAt(kRowX, RowY(2));
    Press(kRowX, RowY(2), 2);
    ReleaseAt(kRowX, RowY(2));
    EXPECT_EQ(events, (std::vector<Event>{Changing(GUIB_LB_NONE), Changed(2), doubleClick}));

    events.clear();  // too slow: two clicks
    ClickRow(2);
    ClickRow(2);
    EXPECT_EQ(events, (std::vector<Event>{Changing(2), Changed(2), Changing(2), Changed(2)}));

    events.clear();  // the second press on another row
    Press(kRowX, RowY(2), 1);
    ReleaseAt(kRowX, RowY(2));
    Press(kRowX, RowY(1), 2);
    ReleaseAt(kRowX, RowY(1));
    EXPECT_EQ(events, (std::vector<Event>{Changing(2), Changed(2)}));
    EXPECT_EQ(list->GetCurrent(), 2u);

    events.clear();  // below the rows, with no current row
    list->Select(GUIB_LB_NONE, true);
    Press(kRowX, RowY(4), 1);
    ReleaseAt(kRowX, RowY(4));
    Press(kRowX, RowY(4), 2);
    ReleaseAt(kRowX, RowY(4));
    EXPECT_TRUE(events.empty());
}

// Keys on a list of 20 rows that shows six. Each case starts on a fresh list whose current row is `start`
// (none when -1), with the anchor at row 0.
TEST_F(ListBoxTest, KeysMoveTheCurrentRowAndStopAtBothEnds) {
    struct Stroke {
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        bool shift;
    };
    const Stroke up{SDL_SCANCODE_UP, SDLK_UP, false}, down{SDL_SCANCODE_DOWN, SDLK_DOWN, false},
        left{SDL_SCANCODE_LEFT, SDLK_LEFT, false}, right{SDL_SCANCODE_RIGHT, SDLK_RIGHT, false},
        pageUp{SDL_SCANCODE_PAGEUP, SDLK_PAGEUP, false}, pageDown{SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, false},
        home{SDL_SCANCODE_HOME, SDLK_HOME, false}, end{SDL_SCANCODE_END, SDLK_END, false};
    auto shifted = [](Stroke stroke) {
        stroke.shift = true;
        return stroke;
    };
    struct Case {
        const char* name;
        int32_t start;
        std::vector<Stroke> keys;
        uint32_t current;
        std::set<uint32_t> selected;
        uint32_t firstVisible;
    };
    const Case cases[] = {
        {"down from no row keeps no row", -1, {down}, GUIB_LB_NONE, {}, 0},
        {"up from no row keeps no row", -1, {up}, GUIB_LB_NONE, {}, 0},
        {"page down from no row lands on the last", -1, {pageDown}, 19, {19}, 14},
        {"page up from no row lands on the first", -1, {pageUp}, 0, {0}, 0},
        {"page up", 10, {pageUp}, 5, {5}, 5},
        {"page down", 10, {pageDown}, 15, {15}, 10},
        {"page up near the top", 2, {pageUp}, 0, {0}, 0},
        {"page down near the end", 17, {pageDown}, 19, {19}, 14},
        {"up at the top", 0, {up}, 0, {0}, 0},
        {"left at the top", 0, {left}, 0, {0}, 0},
        {"down at the end", 19, {down}, 19, {19}, 14},
        {"right at the end", 19, {right}, 19, {19}, 14},
        {"up", 5, {up}, 4, {4}, 0},
        {"down past the view scrolls one row", 5, {down}, 6, {6}, 1},
        {"home", 12, {home}, 0, {0}, 0},
        {"end", 3, {end}, 19, {19}, 14},
        {"shift extends from the anchor", 5, {down, shifted(down), shifted(right)}, 8, Range(6, 8), 3},
        {"shift back over the anchor", 5, {down, shifted(up), shifted(up)}, 4, Range(4, 6), 1},
        {"shift page down", 5, {down, shifted(pageDown)}, 11, Range(6, 11), 6},
        {"shift home", 5, {down, shifted(home)}, 0, Range(0, 6), 0},
        {"end keeps the anchor", 5, {down, end, shifted(up)}, 18, Range(6, 18), 14},
        {"shift end at the end", 19, {shifted(end)}, 19, Range(0, 19), 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c_GUIB_ListBox* list = MakeList(20);
        if (c.start >= 0) list->Select(uint32_t(c.start), true);
        list->SetFocus();
        for (const Stroke& stroke : c.keys) {
            HeldKeys held(stroke.shift ? KMOD_LSHIFT : KMOD_NONE);
            Key(stroke.scancode, stroke.keycode);
        }
        EXPECT_EQ(list->GetCurrent(), c.current);
        EXPECT_EQ(Selected(list), c.selected);
        EXPECT_EQ(list->GetFirstVisible(), c.firstVisible);
        EXPECT_EQ(events.size(), 2 * c.keys.size());
        list->Release();
        events.clear();
    }
}

TEST_F(ListBoxTest, KeysAskFirstAndTellAfter) {
    c_GUIB_ListBox* list = MakeList(4);
    list->SetFocus();
    Key(SDL_SCANCODE_DOWN, SDLK_DOWN);  // no current row: nothing moves, but both events come
    EXPECT_EQ(events, (std::vector<Event>{Changing(GUIB_LB_NONE, GUIB_LB_BY_KEYBOARD),
                                          Changed(GUIB_LB_NONE, GUIB_LB_BY_KEYBOARD)}));
    events.clear();
    Key(SDL_SCANCODE_END, SDLK_END);
    EXPECT_EQ(events,
              (std::vector<Event>{Changing(GUIB_LB_NONE, GUIB_LB_BY_KEYBOARD), Changed(3, GUIB_LB_BY_KEYBOARD)}));

    events.clear();
    answer = 1;
    Key(SDL_SCANCODE_HOME, SDLK_HOME);
    EXPECT_EQ(events, std::vector<Event>{Changing(3, GUIB_LB_BY_KEYBOARD)});
    EXPECT_EQ(list->GetCurrent(), 3u);
    EXPECT_EQ(Selected(list), std::set<uint32_t>{3});

    // Characters whose codes are those of navigation keys ('&' of Up, the apostrophe of Right) and other keys
    // are not the list's: no event.
    answer = 0;
    events.clear();
    {
        HeldKeys shift(KMOD_LSHIFT);
        Key(SDL_SCANCODE_7, SDLK_7);
    }
    Key(SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE);
    Key(SDL_SCANCODE_RETURN, SDLK_RETURN);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(list->GetCurrent(), 3u);
}

TEST_F(ListBoxTest, WheelMovesTheCurrentRowWithoutAsking) {
    c_GUIB_ListBox* list = MakeList(20);
    Wheel(1, kRowX, RowY(2));  // no current row: the first
    EXPECT_EQ(events, std::vector<Event>{Changed(0)});
    events.clear();
    answer = 1;  // the wheel has no veto
    Wheel(-3, kRowX, RowY(2));
    EXPECT_EQ(events, std::vector<Event>{Changed(3)});
    answer = 0;
    EXPECT_EQ(Selected(list), std::set<uint32_t>{3});

    list->SetFocus();
    Key(SDL_SCANCODE_END, SDLK_END);
    events.clear();
    Wheel(-1, kRowX, RowY(2));  // towards the user on the last row
    Wheel(2, kRowX, RowY(2));
    Wheel(100, kRowX, RowY(2));
    EXPECT_EQ(events, (std::vector<Event>{Changed(19), Changed(17), Changed(0)}));
    EXPECT_EQ(list->GetFirstVisible(), 0u);

    // Over the scroll bar the wheel scrolls the view and leaves the current row.
    events.clear();
    Wheel(-4, kX + kWidth - 8, RowY(2));
    EXPECT_EQ(list->GetFirstVisible(), 4u);
    EXPECT_EQ(list->GetCurrent(), 0u);
    EXPECT_TRUE(events.empty());
}

TEST_F(ListBoxTest, DraggingTheScrollBarScrollsTheView) {
    c_GUIB_ListBox* list = MakeList(20);
    // Bar 90 high: track of 58 from y 16, thumb 58 x 6 / 20 = 17 (17.4), free 41 for 14 rows.
    c_GUIB_ScrollBar* bar = list->GetScrollBar();
    ASSERT_EQ(bar->GetThumbLength(), 17);
    const int32_t barX = kX + kWidth - 8;
    Press(barX, kY + 20);
    MoveTo(barX, kY + 40);  // thumb at 20: row 6.8
    EXPECT_EQ(list->GetFirstVisible(), 6u);
    MoveTo(barX, kY + 200);
    EXPECT_EQ(list->GetFirstVisible(), 14u);
    ReleaseAt(barX, kY + 200);
    EXPECT_EQ(list->GetFirstVisible(), 14u);
    EXPECT_TRUE(events.empty());  // the list's own events tell only of its current row
}

// A list that shows six rows in 100 pixels, scrolled to its end, has an empty strip below the last row: a click
// there hits no row (and does not clear the selection for a row that does not exist).
TEST_F(ListBoxTest, ClickBelowTheLastRowOfAScrolledListHitsNothing) {
    c_GUIB_ListBox* list = MakeList(10, 100);
    list->SetFocus();
    Key(SDL_SCANCODE_END, SDLK_END);
    ASSERT_EQ(list->GetFirstVisible(), 4u);
    events.clear();
    Click(kRowX, kY + 95);
    {
        HeldKeys shift(KMOD_LSHIFT);
        Click(kRowX, kY + 95);
    }
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(Selected(list), std::set<uint32_t>{9});
    ClickRow(5);  // the last row shown
    EXPECT_EQ(list->GetCurrent(), 9u);
}

TEST_F(ListBoxTest, ListWithoutRowsTakesInputAndPaintsEmpty) {
    c_GUIB_ListBox* list = MakeList(0);
    list->SetColor(2, 0xFF000012);
    list->SetColor(3, 0xFF000013);
    ClickRow(0);
    EXPECT_EQ(desktop->GetFocusObject(), list);
    Press(kRowX, RowY(1), 2);
    ReleaseAt(kRowX, RowY(1));
    Wheel(-1, kRowX, RowY(1));
    for (SDL_Scancode key : {SDL_SCANCODE_DOWN, SDL_SCANCODE_UP, SDL_SCANCODE_PAGEUP, SDL_SCANCODE_PAGEDOWN,
                             SDL_SCANCODE_HOME, SDL_SCANCODE_END})
        Key(key, SDL_GetKeyFromScancode(key));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(list->GetCurrent(), GUIB_LB_NONE);
    EXPECT_EQ(list->Select(0, true), GUIB_LB_ERROR);
    EXPECT_EQ(list->Select(GUIB_LB_NONE, true), GUIB_LB_NONE);
    EXPECT_EQ(list->SelectRange(0, 0, true), -1);

    list->MarkDirty();
    Settle();
    EXPECT_EQ(Pixel(list, 50, 1), 0xFF000012u);
    EXPECT_EQ(Pixel(list, 198, 88), 0xFF000012u);
    EXPECT_EQ(Pixel(list, 0, 40), 0xFF000013u);
    EXPECT_EQ(Pixel(list, 199, 40), 0xFF000013u);
}

TEST_F(ListBoxTest, ModalListReportsClicksOutside) {
    struct Outside {
        GUIB_Point point{};
        uint32_t state = 0;
        int calls = 0;
        static uint32_t OnEvent(c_GUIB_Object*, GUIB_Param user, uint32_t code, GUIB_Param a, GUIB_Param b) {
            if (code != GUIB_EV_LIST_CLICKOUTSIDE) return 0;
            auto* self = reinterpret_cast<Outside*>(user);
            self->point = *reinterpret_cast<const GUIB_Point*>(a);
            self->state = uint32_t(b);
            ++self->calls;
            return 0;
        }
    } outside;
    MakeProbe(desktop, "below", 350, 200, 100, 50);
    c_GUIB_ListBox* list = MakeList(3, 90, GUIB_OF_MODAL);
    list->AddHandler(Outside::OnEvent, GUIB_Param(&outside));
    Click(400, 250);
    EXPECT_EQ(outside.calls, 1);
    EXPECT_EQ(outside.point.x, 300);
    EXPECT_EQ(outside.point.y, 230);
    EXPECT_EQ(outside.state & GUIB_MOUSE_LEFT, uint32_t(GUIB_MOUSE_LEFT));
    EXPECT_EQ(Codes(), std::vector<uint32_t>{GUIB_EV_LIST_CLICKOUTSIDE});
    EXPECT_EQ(guitest::Joined().find("below:in1"), std::string::npos);
}

TEST_F(ListBoxTest, RowOperationsRefuseRowsPastTheEnd) {
    c_GUIB_ListBox* list = MakeList(3);
    EXPECT_EQ(list->AddItem(static_cast<const char*>(nullptr)), -1);
    EXPECT_EQ(list->AddItem(static_cast<const WChar*>(nullptr)), -1);
    const WChar wide[] = {'w', 0x263A, 0};
    EXPECT_EQ(list->AddItem(wide), 3);
    EXPECT_EQ(list->GetCount(), 4u);
    EXPECT_EQ(list->GetItemText(3)[1], WChar(0x263A));
    EXPECT_EQ(list->GetItemText(0)[0], WChar('r'));

    EXPECT_EQ(list->SetItemValue(1, 42), 0);
    EXPECT_EQ(list->SetItemValue(1, 7), 42);
    EXPECT_EQ(list->GetItemValue(1), 7);
    EXPECT_EQ(list->GetItemHeight(2), 15);
    EXPECT_EQ(list->SetItemHeight(2, 20), 15);
    EXPECT_EQ(list->GetItemHeight(2), 20);

    list->Select(1, true);
    for (uint32_t past : {4u, 100u, GUIB_LB_NONE - 1, GUIB_LB_ERROR}) {
        SCOPED_TRACE(past);
        EXPECT_EQ(list->IsSelected(past), -1);
        EXPECT_EQ(list->SetItemValue(past, 1), -1);
        EXPECT_EQ(list->GetItemValue(past), -1);
        EXPECT_EQ(list->GetItemHeight(past), -1);
        EXPECT_EQ(list->SetItemHeight(past, 1), -1);
        EXPECT_EQ(list->GetItemText(past), nullptr);
        EXPECT_EQ(list->Select(past, true), GUIB_LB_ERROR);
        EXPECT_EQ(list->SelectRange(0, past, true), -1);
        EXPECT_EQ(list->SelectRange(past, 0, true), -1);
    }
    EXPECT_EQ(Selected(list), std::set<uint32_t>{1});
    EXPECT_EQ(list->GetCurrent(), 1u);
    EXPECT_EQ(list->SelectRange(3, 2, true), 0);
    EXPECT_EQ(Selected(list), (std::set<uint32_t>{1, 2, 3}));
    list->SetSelectedAll(false);
    EXPECT_TRUE(Selected(list).empty());
    EXPECT_EQ(list->GetCurrent(), 1u);

    list->SetSelectedAll(true);
    EXPECT_EQ(Selected(list), Range(0, 3));
    ClickRow(2);  // a plain click leaves only its row selected
    EXPECT_EQ(Selected(list), std::set<uint32_t>{2});
}

TEST_F(ListBoxTest, LongListsKeepEveryRow) {
    c_GUIB_ListBox* list = MakeList(0);
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(list->AddItem(("item " + std::to_string(i)).c_str()), i);
    EXPECT_EQ(list->GetCount(), 10000u);
    EXPECT_EQ(list->GetItemText(9999)[5], WChar('9'));
    EXPECT_EQ(BarParams(list).max, 10000.0f);
    list->SetFocus();
    Key(SDL_SCANCODE_END, SDLK_END);
    EXPECT_EQ(list->GetFirstVisible(), 9994u);
}

// Colours of the rows at chosen pixels: unselected rows in fill slot 2, selected ones in slot 4 from one pixel
// below their top, the current row between two lines of the frame colour, text in text slot 4.
class ListBoxPaintTest : public ListBoxTest {
  protected:
    static constexpr uint32_t kRow = 0xFF000012, kFrame = 0xFF000013, kSelectedRow = 0xFF000014, kText = 0xFF0000F4;
    c_GUIB_ListBox* MakePainted(uint32_t rows) {
        GUIB_CreateInfo info = Info(desktop, kX, kY, kWidth, 90);
        auto* list = new c_GUIB_ListBox(&info);
        for (uint32_t i = 0; i < rows; ++i) list->AddItem("ab");  // 12 x 10 in the test font
        list->SetColor(2, kRow);
        list->SetColor(3, kFrame);
        list->SetColor(4, kSelectedRow);
        list->SetTextColor(4, kText);
        list->SetFrameStyle(0x80000000u);
        Settle();
        return list;
    }
};

TEST_F(ListBoxPaintTest, RowsSelectionAndCurrentRow) {
    c_GUIB_ListBox* list = MakePainted(3);
    list->Select(1, true);
    Settle();
    // Row 0, y 0 to 14: text at x 4 (2 + 2) from the row's top.
    EXPECT_EQ(Pixel(list, 100, 5), kRow);
    EXPECT_EQ(Pixel(list, 4, 3), kText);
    EXPECT_EQ(Pixel(list, 15, 9), kText);
    EXPECT_EQ(Pixel(list, 3, 3), kRow);
    EXPECT_EQ(Pixel(list, 16, 3), kRow);
    // Row 1, current and selected: lines at y 15 and 30, the selected fill between.
    EXPECT_EQ(Pixel(list, 100, 15), kFrame);
    EXPECT_EQ(Pixel(list, 1, 15), kFrame);
    EXPECT_EQ(Pixel(list, 198, 15), kFrame);
    EXPECT_EQ(Pixel(list, 100, 16), kSelectedRow);
    EXPECT_EQ(Pixel(list, 100, 29), kSelectedRow);
    EXPECT_EQ(Pixel(list, 4, 18), kText);
    EXPECT_EQ(Pixel(list, 100, 30), kFrame);
    // Row 2 and the space below the rows.
    EXPECT_EQ(Pixel(list, 100, 35), kRow);
    EXPECT_EQ(Pixel(list, 100, 45), kRow);
    EXPECT_EQ(Pixel(list, 100, 80), kRow);
    // The frame.
    EXPECT_EQ(Pixel(list, 0, 50), kFrame);
    EXPECT_EQ(Pixel(list, 199, 50), kFrame);
    EXPECT_EQ(Pixel(list, 100, 0), kFrame);
    EXPECT_EQ(Pixel(list, 100, 89), kFrame);

    // The current row is the last row: its lower line stays above the space below.
    list->Select(2, true);
    Settle();
    EXPECT_EQ(Pixel(list, 100, 45), kFrame);
    EXPECT_EQ(Pixel(list, 100, 46), kRow);
    EXPECT_EQ(Pixel(list, 100, 15), 0u);  // the old current row's line is gone; a selected row starts lower
    EXPECT_EQ(Pixel(list, 100, 31), kSelectedRow);

    // Two selected rows in a row: the line between them shows what lies below the list, not an old line.
    list->SelectRange(0, 2, true);
    list->Select(GUIB_LB_NONE, true);
    list->SelectRange(1, 2, true);
    Settle();
    EXPECT_EQ(Pixel(list, 100, 30), 0u);
    EXPECT_EQ(Pixel(list, 100, 31), kSelectedRow);
}

TEST_F(ListBoxPaintTest, TextPlacedByTheAlignment) {
    c_GUIB_ListBox* list = MakePainted(1);
    struct Case {
        const char* name;
        uint32_t alignment;
        int32_t left, top;  // of the 12 x 10 text
    };
    const Case cases[] = {
        {"left and top", GUIB_ALIGN_LEFT | GUIB_ALIGN_TOP, 4, 0},
        {"right: x = 200 - 12 - 2, drawn 2 further", GUIB_ALIGN_RIGHT | GUIB_ALIGN_TOP, 188, 0},
        {"centred: x = (200 - 12 - 2) / 2", GUIB_ALIGN_HCENTRE | GUIB_ALIGN_TOP, 95, 0},
        {"bottom: y = 15 - 10 - 1", GUIB_ALIGN_LEFT | GUIB_ALIGN_BOTTOM, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->SetTextAlignment(c.alignment);
        Settle();
        EXPECT_EQ(Pixel(list, c.left, c.top + 2), kText);
        EXPECT_EQ(Pixel(list, c.left + 10, c.top + 9), kText);
        EXPECT_EQ(Pixel(list, c.left - 1, c.top + 2), kRow);
        if (c.top > 0) {
            EXPECT_EQ(Pixel(list, c.left, c.top - 1), kRow);
        }
    }
}

TEST_F(ListBoxPaintTest, RowsMakeRoomForTheScrollBar) {
    c_GUIB_ListBox* list = MakePainted(8);
    ASSERT_TRUE(list->GetScrollBar()->IsVisible());
    list->SetTextAlignment(GUIB_ALIGN_RIGHT | GUIB_ALIGN_TOP);
    list->Select(7, true);  // rows 2 to 7 shown, the current one last
    Settle();
    // The rows end at 200 - 15 - 1 = 184, where the bar begins; the strip under the bar is left clear.
    EXPECT_EQ(Pixel(list, 183, 12), kRow);
    EXPECT_EQ(Pixel(list, 184, 12), 0u);
    EXPECT_EQ(Pixel(list, 190, 50), 0u);
    // Right-aligned text ends at the bar: x = 200 - 12 - 15 - 2 + 2.
    EXPECT_EQ(Pixel(list, 173, 3), kText);
    EXPECT_EQ(Pixel(list, 172, 3), kRow);
    // The current row's lines run up to the bar.
    EXPECT_EQ(Pixel(list, 183, 75), kFrame);
    EXPECT_EQ(Pixel(list, 183, 86), kSelectedRow);
    EXPECT_EQ(Pixel(list, 184, 86), 0u);
    // On the desktop the bar covers its strip.
    EXPECT_EQ(list->GetScrollBar()->GetX(), 184);
}

TEST_F(ListBoxTest, ListClosedByItsOwnHandlerGoesAtTheNextFrame) {
    struct Closer {
        static uint32_t OnEvent(c_GUIB_Object* object, GUIB_Param, uint32_t code, GUIB_Param, GUIB_Param) {
            if (code == GUIB_EV_LIST_CHANGED) object->Close();
            return 0;
        }
    };
    c_GUIB_ListBox* list = MakeList(10);
    list->AddHandler(Closer::OnEvent, 0);
    const uint32_t id = list->GetId(), barId = list->GetScrollBar()->GetId();
    // The drag goes on in the frame of the close.
    PostMouseMove(kRowX, RowY(1));
    PostButton(true, SDL_BUTTON_LEFT, kRowX, RowY(1));
    PostMouseMove(kRowX, RowY(3));
    desktop->Update();
    EXPECT_EQ(events, (std::vector<Event>{Changing(GUIB_LB_NONE), Changed(1), Changing(1), Changed(3)}));
    desktop->Update();
    EXPECT_EQ(manager->GetObject(id), nullptr);
    EXPECT_EQ(manager->GetObject(barId), nullptr);
    EXPECT_EQ(desktop->GetFocusObject(), nullptr);
    EXPECT_EQ(desktop->GetCaptureObject(), nullptr);
    const size_t before = events.size();
    MoveTo(kRowX, RowY(4));
    ReleaseAt(kRowX, RowY(4));
    Key(SDL_SCANCODE_DOWN, SDLK_DOWN);
    Wheel(1, kRowX, RowY(2));
    EXPECT_EQ(events.size(), before);
}

// The owner, or anyone, closes the list's scroll bar: the list keeps its own hold on it and goes on working.
TEST_F(ListBoxTest, ListOutlivesItsClosedScrollBar) {
    c_GUIB_ListBox* list = MakeList(10);
    struct Closer {
        static uint32_t OnEvent(c_GUIB_Object* object, GUIB_Param, uint32_t code, GUIB_Param, GUIB_Param) {
            if (code == GUIB_EV_SCROLL_CHANGED) object->Close();
            return 0;
        }
    };
    list->GetScrollBar()->AddHandler(Closer::OnEvent, 0);
    Wheel(-1, kX + kWidth - 8, RowY(2));
    EXPECT_EQ(list->GetFirstVisible(), 1u);
    desktop->Update();
    EXPECT_EQ(list->GetChildCount(), 0);
    list->AddItem("more");
    list->SetFocus();
    Key(SDL_SCANCODE_END, SDLK_END);
    Wheel(1, kRowX, RowY(2));
    Settle();
    EXPECT_EQ(list->GetCurrent(), 9u);
    EXPECT_EQ(list->GetFirstVisible(), 5u);
}

}  // namespace
