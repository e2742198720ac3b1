// Check boxes driven through the desktop's dispatch: toggling by a press on the box or caption, a release
// anywhere, state 2, the layout of box and caption, the look of each state, and a box closed by its own handler.
#include "guib/widgets/checkbox.h"

#include "guib/widgets/theme.h"
#include "widgettest.h"

using widgettest::Event;
using widgettest::WidgetTest;

namespace {

std::string Describe(const GUIB_Rect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

class CheckBoxTest : public WidgetTest {
  protected:
    // A 100 x 20 check box at (100, 100) of the desktop with its events recorded. With the test font and the
    // default box size of 10, the box is (0, 0, 10, 10) and the caption starts at 15.
    c_GUIB_CheckBox* MakeCheckBox(const char* caption = "ab", int32_t width = 100) {
        GUIB_CreateInfo info = Info(desktop, 100, 100, width, 20);
        auto* box = new c_GUIB_CheckBox(&info);
        box->SetCaption(caption);
        Record(box);
        Settle();
        return box;
    }
    void PressAndRelease(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        PostMouseMove(x0, y0);
        PostButton(true, SDL_BUTTON_LEFT, x0, y0);
        PostMouseMove(x1, y1);
        PostButton(false, SDL_BUTTON_LEFT, x1, y1);
        desktop->Update();
    }
};

TEST_F(CheckBoxTest, PressOnBoxOrCaptionTogglesAndReportsTheNewState) {
    c_GUIB_CheckBox* box = MakeCheckBox();
    Click(105, 105);  // on the box
    EXPECT_EQ(events, (std::vector<Event>{Event{GUIB_EV_CHECKBOX_TOGGLE, 1, 0}}));
    EXPECT_EQ(box->GetCheckState(), 1u);
    Click(120, 110);  // on the caption
    EXPECT_EQ(events.back(), (Event{GUIB_EV_CHECKBOX_TOGGLE, 0, 0}));
    EXPECT_EQ(box->GetCheckState(), 0u);

    events.clear();
    Click(150, 105);  // right of the short caption
    Click(105, 115);  // below the box, left of the caption
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(box->GetCheckState(), 0u);
}

TEST_F(CheckBoxTest, PressOnTheBoxAndReleaseFarOutsideStillToggles) {
    c_GUIB_CheckBox* box = MakeCheckBox();
    PressAndRelease(105, 105, 630, 280);
    EXPECT_EQ(events, (std::vector<Event>{Event{GUIB_EV_CHECKBOX_TOGGLE, 1, 0}}));
    EXPECT_EQ(box->GetCheckState(), 1u);
    EXPECT_EQ(desktop->GetCaptureObject(), nullptr);

    events.clear();  // a press elsewhere and a release on the box toggles nothing
    PressAndRelease(300, 200, 105, 105);
    EXPECT_TRUE(events.empty());
}

TEST_F(CheckBoxTest, StateTwoIsClearedByAClickAndSetCheckStateSendsNothing) {
    c_GUIB_CheckBox* box = MakeCheckBox();
    box->SetCheckState(2);
    EXPECT_EQ(box->GetCheckState(), 2u);
    box->SetCheckState(3);  // not a state
    EXPECT_EQ(box->GetCheckState(), 2u);
    EXPECT_TRUE(events.empty());
    Settle();
    box->SetCheckState(2);  // unchanged: nothing to repaint
    EXPECT_EQ(box->GetFlags() & GUIB_OF_DIRTY, 0u);

    Click(105, 105);
    EXPECT_EQ(events, (std::vector<Event>{Event{GUIB_EV_CHECKBOX_TOGGLE, 0, 0}}));
    EXPECT_EQ(box->GetCheckState(), 0u);
}

TEST_F(CheckBoxTest, LayoutCentresTheBoxOnTheFirstLineAndLimitsTheCaption) {
    struct Case {
        uint32_t boxSize;
        const char* caption;
        int32_t width;
        const char* box;
        const char* text;
    } cases[] = {
        {10, "ab", 100, "0,0,10,10", "15,0,27,20"},
        {16, "ab", 100, "0,-2,16,14", "24,0,36,20"},  // (10 - 16 + 1) / 2 rounds toward zero
        {7, "", 100, "0,2,7,9", "10,0,10,20"},
        {10, "abcdefghijklmnopqrst", 100, "0,0,10,10", "15,0,100,20"},  // 120 wide, cut at the right edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        manager->SetProperty(GUIB_PROP_BOX_SIZE, c.boxSize);
        c_GUIB_CheckBox* box = MakeCheckBox(c.caption, c.width);
        EXPECT_EQ(Describe(box->GetBoxRect()), c.box);
        EXPECT_EQ(Describe(box->GetTextRect()), c.text);
        box->Release();
    }
    // A new size lays the caption out again.
    manager->SetProperty(GUIB_PROP_BOX_SIZE, 10);
    c_GUIB_CheckBox* box = MakeCheckBox("abcdefghijklmnopqrst", 100);
    box->SetSize(200, 20);
    EXPECT_EQ(Describe(box->GetTextRect()), "15,0,135,20");
}

TEST_F(CheckBoxTest, BoxCrossAndCaptionTakeTheColoursOfEachState) {
    c_GUIB_CheckBox* box = MakeCheckBox();
    const uint32_t fill[GUIB_SLOTS] = {0xFF000010, 0, 0, 0xFF000013, 0xFF000014, 0, 0xFF000016, 0, 0};
    const uint32_t text[GUIB_SLOTS] = {0xFF100000, 0, 0, 0, 0xFF140000, 0, 0xFF160000, 0xFF170000, 0};
    for (uint32_t slot = 0; slot < GUIB_SLOTS; ++slot) {
        if (slot != 1) box->SetColor(slot, fill[slot]);  // slot 1, the background, starts transparent
        box->SetTextColor(slot, text[slot]);
    }
    struct Look {
        const char* name;
        uint32_t boxFill, caption;
        bool cross;
    };
    auto check = [&](const Look& look) {
        Settle();
        SCOPED_TRACE(look.name);
        EXPECT_EQ(Pixel(box, 0, 0), 0xFF000013u);  // outline
        EXPECT_EQ(Pixel(box, 9, 9), 0xFF000013u);
        EXPECT_EQ(Pixel(box, 1, 1), look.boxFill);
        EXPECT_EQ(Pixel(box, 8, 1), look.boxFill);
        for (auto [x, y] : {std::pair{2, 2}, {7, 7}, {4, 4}, {7, 2}, {2, 7}, {5, 4}})
            EXPECT_EQ(Pixel(box, x, y), look.cross ? 0xFF000013u : look.boxFill) << x << "," << y;
        EXPECT_EQ(Pixel(box, 15, 0), look.caption);
        EXPECT_EQ(Pixel(box, 26, 9), look.caption);
        EXPECT_EQ(Pixel(box, 27, 0), 0u);   // transparent beside the caption
        EXPECT_EQ(Pixel(box, 15, 10), 0u);  // and below it
        EXPECT_EQ(Pixel(box, 5, 15), 0u);   // and below the box
    };
    check({"clear", 0xFF000010, 0xFF100000, false});
    box->SetCheckState(1);
    check({"checked", 0xFF000010, 0xFF100000, true});
    box->SetCheckState(2);
    check({"state 2", 0xFF000010, 0xFF100000, false});
    PostMouseMove(120, 105);
    desktop->Update();
    check({"hovered: caption in slot 7", 0xFF000014, 0xFF170000, false});
    PostMouseMove(400, 250);
    desktop->Update();
    box->Enable(false);
    check({"disabled", 0xFF000016, 0xFF160000, false});
    Click(105, 105);  // a disabled box takes no input
    EXPECT_TRUE(events.empty());
}

TEST_F(CheckBoxTest, BoxClosedByItsOwnToggleHandlerGoesAtTheNextFrame) {
    c_GUIB_CheckBox* box = MakeCheckBox();
    struct Closer {
        static uint32_t OnEvent(c_GUIB_Object* object, GUIB_Param, uint32_t code, GUIB_Param, GUIB_Param) {
            if (code == GUIB_EV_CHECKBOX_TOGGLE) object->Close();
            return 0;
        }
    };
    box->AddHandler(Closer::OnEvent, 0);
    const uint32_t id = box->GetId();
    Click(105, 105);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{GUIB_EV_CHECKBOX_TOGGLE});
    desktop->Update();
    EXPECT_EQ(manager->GetObject(id), nullptr);
    EXPECT_EQ(desktop->GetCaptureObject(), nullptr);
    Click(105, 105);
    EXPECT_EQ(events.size(), 1u);
}

}  // namespace
