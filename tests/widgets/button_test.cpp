// Buttons driven through the desktop's dispatch: clicks, drags off and back, double clicks, auto-repeat on the
// tick, the look of each state, and a button closed by its own click handler.
#include "guib/widgets/button.h"

#include "widgettest.h"

using widgettest::Event;
using widgettest::WidgetTest;

namespace {

class ButtonTest : public WidgetTest {
  protected:
    // A 100 x 20 button at (100, 100) of the desktop with its events recorded.
    c_GUIB_Button* MakeButton(const char* text = nullptr) {
        GUIB_CreateInfo info = Info(desktop, 100, 100, 100, 20);
        auto* button = new c_GUIB_Button(&info);
        if (text) button->SetText(text);
        Record(button);
        Settle();
        return button;
    }
};

TEST_F(ButtonTest, ClickIsReportedOnlyWhenReleasedOverTheButton) {
    MakeButton();
    Click(150, 110);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{GUIB_EV_BUTTON_CLICK});

    events.clear();  // pressed, dragged off, released outside
    PostMouseMove(150, 110);
    PostButton(true, SDL_BUTTON_LEFT, 150, 110);
    PostMouseMove(300, 200);
    PostButton(false, SDL_BUTTON_LEFT, 300, 200);
    desktop->Update();
    EXPECT_TRUE(events.empty());

    // pressed, dragged off and back on before the release
    PostMouseMove(150, 110);
    PostButton(true, SDL_BUTTON_LEFT, 150, 110);
    PostMouseMove(300, 200);
    PostMouseMove(120, 105);
    PostButton(false, SDL_BUTTON_LEFT, 120, 105);
    desktop->Update();
    EXPECT_EQ(events, (std::vector<Event>{Event{GUIB_EV_BUTTON_CLICK, 0, 0}}));
}

TEST_F(ButtonTest, DoubleClickClicksTwice) {
    MakeButton();
    PostMouseMove(150, 110);
    PostButton(true, SDL_BUTTON_LEFT, 150, 110, 1);
    PostButton(false, SDL_BUTTON_LEFT, 150, 110, 1);
    PostButton(true, SDL_BUTTON_LEFT, 150, 110, 2);
    PostButton(false, SDL_BUTTON_LEFT, 150, 110, 2);
    desktop->Update();
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{GUIB_EV_BUTTON_CLICK, GUIB_EV_BUTTON_CLICK}));
}

TEST_F(ButtonTest, HeldButtonRepeatsAfterTheDelayThenEveryPeriod) {
    MakeButton();
    PostMouseMove(150, 110);
    PostButton(true, SDL_BUTTON_LEFT, 150, 110);
    desktop->Update();
    const uint32_t pressed = GetTicks();
    // One second of ticks every 20 ms: the first repeat at the first tick past 250 ms, then the first tick past
    // 50 ms after each repeat (every 60 ms at this tick rate).
    std::vector<uint32_t> fired;
    for (uint32_t t = 20; t <= 1000; t += 20) {
        const size_t before = events.size();
        Tick(pressed + t);
        if (events.size() > before) fired.push_back(t);
    }
    ASSERT_EQ(fired.size(), 13u);
    EXPECT_EQ(fired.front(), 260u);
    for (size_t i = 1; i < fired.size(); ++i) EXPECT_EQ(fired[i] - fired[i - 1], 60u);
    for (const Event& event : events) EXPECT_EQ(event.code, uint32_t(GUIB_EV_BUTTON_REPEAT));

    events.clear();  // off the button the repeat stops; back on, it goes on
    PostMouseMove(300, 200);
    desktop->Update();
    for (uint32_t t = 1020; t <= 1200; t += 20) Tick(pressed + t);
    EXPECT_TRUE(events.empty());
    PostMouseMove(150, 110);
    desktop->Update();
    Tick(pressed + 1220);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{GUIB_EV_BUTTON_REPEAT});

    events.clear();
    PostButton(false, SDL_BUTTON_LEFT, 150, 110);
    desktop->Update();
    Tick(pressed + 5000);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{GUIB_EV_BUTTON_CLICK});
}

TEST_F(ButtonTest, StateIconSlotsAreCheckedAndHeld) {
    c_GUIB_Button* button = MakeButton();
    auto* icon = new c_GUIB_Bitmap(4, 4);
    EXPECT_EQ(button->SetStateIcon(9, icon), GUIB_ERR_RANGE);
    EXPECT_EQ(icon->GetRefCount(), 1);
    EXPECT_EQ(button->SetStateIcon(0, icon), 0);
    EXPECT_EQ(icon->GetRefCount(), 2);
    EXPECT_EQ(button->SetStateIcon(0, nullptr), 0);
    EXPECT_EQ(icon->GetRefCount(), 1);
    EXPECT_EQ(button->SetStateIcon(6, icon), 0);
    button->Close();
    desktop->Update();
    EXPECT_EQ(icon->GetRefCount(), 1);
    icon->Release();
}

// Fill colour and text colour of each look, read at a pixel of the face and a pixel of the caption.
TEST_F(ButtonTest, FaceAndCaptionTakeTheSlotsOfEachState) {
    c_GUIB_Button* button = MakeButton("ab");
    const uint32_t fill[GUIB_SLOTS] = {0xFF000010, 0, 0, 0xFF000013, 0xFF000014, 0, 0xFF000016, 0xFF000017, 0};
    const uint32_t text[GUIB_SLOTS] = {0xFF100000, 0, 0, 0, 0xFF140000, 0, 0xFF160000, 0xFF170000, 0};
    for (uint32_t slot = 0; slot < GUIB_SLOTS; ++slot) {
        button->SetColor(slot, fill[slot]);
        button->SetTextColor(slot, text[slot]);
    }
    button->SetFrameStyle(0x80000000u);
    button->MarkDirty();
    // The caption "ab" is 12 x 10, centred in 100 x 20: at (44, 5).
    struct Case {
        const char* look;
        uint32_t face, caption;
    };
    auto check = [&](const Case& c) {
        Settle();
        SCOPED_TRACE(c.look);
        EXPECT_EQ(Pixel(button, 0, 0), 0xFF000013u);  // frame
        EXPECT_EQ(Pixel(button, 5, 5), c.face);
        EXPECT_EQ(Pixel(button, 44, 5), c.caption);
        EXPECT_EQ(Pixel(button, 43, 5), c.face);
        EXPECT_EQ(Pixel(button, 56, 15), c.face);
    };
    check({"normal", 0xFF000010, 0xFF100000});
    PostMouseMove(150, 110);
    desktop->Update();
    check({"hovered", 0xFF000014, 0xFF140000});
    PostButton(true, SDL_BUTTON_LEFT, 150, 110);
    desktop->Update();
    check({"pressed", 0xFF000017, 0xFF170000});
    PostMouseMove(300, 200);
    desktop->Update();
    // The captured button keeps the hover while the pointer is off it, and loses the pressed look.
    check({"pressed, pointer off", 0xFF000014, 0xFF140000});
    PostButton(false, SDL_BUTTON_LEFT, 300, 200);
    desktop->Update();
    button->Enable(false);
    check({"disabled", 0xFF000016, 0xFF160000});
}

TEST_F(ButtonTest, IconAndCaptionFormOneCentredGroup) {
    c_GUIB_Button* button = MakeButton("ab");
    button->SetColor(0, 0xFF000000);
    button->SetTextColor(0, 0xFFFFFFFF);
    auto* icon = new c_GUIB_Bitmap(8, 6);
    icon->SetDrawColor(0xFF00FF00);
    icon->FillRect(0, 0, 8, 6);
    button->SetStateIcon(0, icon);
    icon->Release();
    Settle();
    // Group [8][12] centred in 100 + 8: the caption at 48, the icon at 40..47, rows 7..12.
    EXPECT_EQ(Pixel(button, 48, 5), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(button, 47, 5), 0xFF000000u);
    EXPECT_EQ(Pixel(button, 40, 7), 0xFF00FF00u);
    EXPECT_EQ(Pixel(button, 47, 12), 0xFF00FF00u);
    EXPECT_EQ(Pixel(button, 39, 7), 0xFF000000u);
    EXPECT_EQ(Pixel(button, 40, 13), 0xFF000000u);

    // Without caption the icon alone is centred: x = (100 + 8) / 2 - 8 = 46.
    button->SetText(static_cast<const char*>(nullptr));
    button->MarkDirty();
    Settle();
    EXPECT_EQ(Pixel(button, 46, 7), 0xFF00FF00u);
    EXPECT_EQ(Pixel(button, 45, 7), 0xFF000000u);
    EXPECT_EQ(Pixel(button, 53, 7), 0xFF00FF00u);
}

TEST_F(ButtonTest, ButtonClosedByItsOwnClickHandlerGoesAtTheNextFrame) {
    c_GUIB_Button* button = MakeButton("x");
    struct Closer {
        static uint32_t OnEvent(c_GUIB_Object* object, GUIB_Param, uint32_t code, GUIB_Param, GUIB_Param) {
            if (code == GUIB_EV_BUTTON_CLICK) object->Close();
            return 0;
        }
    };
    button->AddHandler(Closer::OnEvent, 0);
    const uint32_t id = button->GetId();
    Click(150, 110);
    EXPECT_EQ(Codes(), std::vector<uint32_t>{GUIB_EV_BUTTON_CLICK});
    desktop->Update();
    EXPECT_EQ(manager->GetObject(id), nullptr);
    Click(150, 110);  // nothing left to click
    EXPECT_EQ(events.size(), 1u);
}

}  // namespace
