// Message boxes driven through the desktop's dispatch: the layout from the parent's font, answers by every button
// and key for each button set, one answer only, the title bar dragging the box, clicks outside swallowed, boxes
// without texts, without fonts or with long messages, handlers that take the parent dialog away, and the label
// table that captions the buttons.
#include "guib/widgets/messagebox.h"

#include <climits>

#include "guib/labels.h"
#include "guib/widgets/button.h"
#include "guib/widgets/label.h"
#include "widgettest.h"

using widgettest::Event;
using widgettest::WidgetTest;

namespace {

std::string Narrow(const WChar* text) {
    std::string narrow;
    for (; text && *text; ++text) narrow += char(*text);
    return narrow;
}

// With the test font (line 10) the buttons are 48 x 12, the gaps 12 and the title bar 16 high; a box needs 52
// pixels of height besides its message.
class MessageBoxTest : public WidgetTest {
  protected:
    void SetUp() override {
        WidgetTest::SetUp();
        GUIB_CreateInfo info = Info(desktop, 100, 50, 400, 200);
        dialog = new c_GUIB_Panel(&info);
        GUIB_PanelBackground background{0xFF204060u, nullptr, 0};
        dialog->SetBackground(&background);
        Settle();
    }

    c_GUIB_MessageBox* Open(uint32_t flags, const char* title = "Title", const char* message = "Hello") {
        c_GUIB_MessageBox* box = MessageBox(dialog, title, message, flags, nullptr);
        if (box) Record(box);
        Settle();
        return box;
    }
    bool Alive(uint32_t id) const {
        c_GUIB_Object* object = manager->GetObject(id);
        if (object) object->Release();
        return object != nullptr;
    }
    static GUIB_Point RootOf(c_GUIB_Object* object, int32_t x, int32_t y) {
        GUIB_Point point{x, y};
        object->ToRoot(&point);
        return point;
    }
    void ClickOn(c_GUIB_Object* object) {
        const GUIB_Point centre = RootOf(object, object->GetWidth() / 2, object->GetHeight() / 2);
        Click(centre.x, centre.y);
    }
    void PressKey(SDL_Scancode scancode, SDL_Keycode keycode) {
        PostKey(true, scancode, keycode);
        PostKey(false, scancode, keycode);
        desktop->Update();
    }

    c_GUIB_Panel* dialog = nullptr;
};

TEST_F(MessageBoxTest, LayoutFollowsTheParentsFontAndShowsTheMessageWhole) {
    c_GUIB_MessageBox* box = Open(GUIB_MB_OK | GUIB_MB_CANCEL);
    ASSERT_NE(box, nullptr);
    // Row of two buttons 108 wide, plus two gaps; message 10 high plus 52; centred in the 400 x 200 dialog.
    EXPECT_EQ(box->GetWidth(), 132);
    EXPECT_EQ(box->GetHeight(), 62);
    EXPECT_EQ(box->GetX(), 134);
    EXPECT_EQ(box->GetY(), 69);
    EXPECT_EQ(box->GetButtonCount(), 2);
    EXPECT_EQ(box->GetFlags() & (GUIB_OF_MODAL | GUIB_OF_NOSURFACE | GUIB_OF_FOCUSED),
              GUIB_OF_MODAL | GUIB_OF_NOSURFACE | GUIB_OF_FOCUSED);
    EXPECT_EQ(box->GetSurface(), nullptr);
    c_GUIB_Button* ok = box->GetButton(0);
    c_GUIB_Button* cancel = box->GetButton(3);
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(box->GetButton(1), nullptr);
    EXPECT_EQ(box->GetButton(2), nullptr);
    EXPECT_EQ(ok->GetX(), 12);
    EXPECT_EQ(cancel->GetX(), 72);
    EXPECT_EQ(ok->GetY(), 29);  // in the body, which starts one pixel above the title bar's foot
    EXPECT_EQ(ok->GetWidth(), 48);
    EXPECT_EQ(ok->GetHeight(), 12);
    EXPECT_EQ(Narrow(ok->GetText()), "Ok");
    EXPECT_EQ(Narrow(cancel->GetText()), "Cancel");
    EXPECT_EQ(Narrow(box->GetText()), "Hello");

    // "Hello" stands black at (2, 0) of the label, whose area starts a gap below the title bar.
    c_GUIB_Label* label = box->GetMessageLabel();
    EXPECT_EQ(label->GetY(), 27);
    const GUIB_Point text = RootOf(label, 2, 0);
    EXPECT_EQ(plat::WindowReadPixel(window, text.x, text.y), 0xFF000000u);
    EXPECT_EQ(plat::WindowReadPixel(window, text.x + 29, text.y + 9), 0xFF000000u);
    EXPECT_NE(plat::WindowReadPixel(window, text.x, text.y + 10), 0xFF000000u);

    // White caption on the title bar, framed in slot 3 and filled with slot 1; the body takes the box's slot 2.
    c_GUIB_TitleBar* bar = box->GetTitleBar();
    uint32_t frame = 0, fill = 0, body = 0;
    bar->GetColor(3, &frame);
    bar->GetColor(1, &fill);
    box->GetColor(2, &body);
    EXPECT_EQ(Pixel(bar, 0, 0), frame);
    EXPECT_EQ(Pixel(bar, 1, 1), fill);
    EXPECT_EQ(Pixel(bar, 3, 3), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(bar, 32, 12), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(bar, 33, 3), fill);
    EXPECT_EQ(Pixel(box->GetBody(), 5, 5), body);
}

TEST_F(MessageBoxTest, EveryButtonAnswersWithItsMaskAndTheBoxCloses) {
    struct Case {
        uint32_t flags;
        std::vector<uint32_t> buttons;  // answer masks, left to right
    } cases[] = {
        {0, {1}},    {GUIB_MB_OK, {1}}, {GUIB_MB_YES, {2}}, {GUIB_MB_NO, {4}}, {GUIB_MB_CANCEL, {8}}, {9, {1, 8}},
        {6, {2, 4}}, {3, {1, 2}},       {15, {1, 2, 4, 8}}, {16, {1}},  // asks for no known button: OK, so it can be
                                                                        // answered
    };
    constexpr uint32_t kMasks[4] = {1, 2, 4, 8};
    for (const Case& c : cases) {
        for (size_t pick = 0; pick < c.buttons.size(); ++pick) {
            SCOPED_TRACE(::testing::Message() << "flags " << c.flags << ", button " << pick);
            events.clear();
            c_GUIB_MessageBox* box = Open(c.flags);
            const uint32_t id = box->GetId();
            std::vector<c_GUIB_Button*> row;
            for (uint32_t slot = 0; slot < 4; ++slot) {
                const bool wanted = std::find(c.buttons.begin(), c.buttons.end(), kMasks[slot]) != c.buttons.end();
                EXPECT_EQ(box->GetButton(slot) != nullptr, wanted) << slot;
                if (box->GetButton(slot)) row.push_back(box->GetButton(slot));
            }
            ASSERT_EQ(row.size(), c.buttons.size());
            for (size_t i = 1; i < row.size(); ++i) EXPECT_EQ(row[i]->GetX() - row[i - 1]->GetX(), 60);
            ClickOn(row[pick]);
            EXPECT_EQ(events, (std::vector<Event>{Event{GUIB_EV_MESSAGEBOX_ANSWER, c.buttons[pick], 0}}));
            desktop->Update();
            EXPECT_FALSE(Alive(id));
        }
    }
    EXPECT_EQ(dialog->GetChildCount(), 0);
}

TEST_F(MessageBoxTest, KeysAnswerAsTheButtonsAllow) {
    struct Case {
        uint32_t flags;
        uint32_t enter, space, escape;  // 0: no answer, the box stays
    } cases[] = {
        {0, 1, 1, 0}, {1, 1, 1, 0}, {2, 2, 2, 0}, {4, 4, 4, 4},  {8, 8, 8, 8},
        {9, 0, 0, 8}, {6, 0, 0, 4}, {3, 0, 0, 0}, {15, 0, 0, 8}, {12, 0, 0, 8},
    };
    struct Key {
        const char* name;
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        uint32_t Case::*answer;
    } keys[] = {{"Enter", SDL_SCANCODE_RETURN, SDLK_RETURN, &Case::enter},
                {"Space", SDL_SCANCODE_SPACE, SDLK_SPACE, &Case::space},
                {"Escape", SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, &Case::escape}};
    for (const Case& c : cases) {
        for (const Key& key : keys) {
            SCOPED_TRACE(::testing::Message() << "flags " << c.flags << ", " << key.name);
            events.clear();
            c_GUIB_MessageBox* box = Open(c.flags);
            const uint32_t id = box->GetId();
            PressKey(key.scancode, key.keycode);
            desktop->Update();
            const uint32_t expected = c.*key.answer;
            if (expected) {
                EXPECT_EQ(events, (std::vector<Event>{Event{GUIB_EV_MESSAGEBOX_ANSWER, expected, 0}}));
                EXPECT_FALSE(Alive(id));
            } else {
                EXPECT_TRUE(events.empty());
                EXPECT_TRUE(Alive(id));
                box->Release();
            }
        }
    }
}

TEST_F(MessageBoxTest, OnlyTheFirstAnswerCounts) {
    c_GUIB_MessageBox* box = Open(GUIB_MB_OK);
    const GUIB_Point ok = RootOf(box->GetButton(0), 24, 6);
    PostKey(true, SDL_SCANCODE_RETURN, SDLK_RETURN);
    PostKey(true, SDL_SCANCODE_RETURN, SDLK_RETURN);
    PostMouseMove(ok.x, ok.y);
    PostButton(true, SDL_BUTTON_LEFT, ok.x, ok.y);
    PostButton(false, SDL_BUTTON_LEFT, ok.x, ok.y);
    desktop->Update();
    EXPECT_EQ(events, (std::vector<Event>{Event{GUIB_EV_MESSAGEBOX_ANSWER, 1, 0}}));
}

TEST_F(MessageBoxTest, HandlerGivenToMessageBoxHearsTheBoxAsItsUserValue) {
    static std::vector<std::pair<c_GUIB_Object*, GUIB_Param>> heard;
    heard.clear();
    struct Listener {
        static uint32_t OnEvent(c_GUIB_Object* object, GUIB_Param user, uint32_t code, GUIB_Param a, GUIB_Param) {
            if (code == GUIB_EV_MESSAGEBOX_ANSWER && a == GUIB_MB_YES) heard.emplace_back(object, user);
            return 0;
        }
    };
    c_GUIB_MessageBox* box = MessageBox(dialog, "Title", "Sure?", GUIB_MB_YES | GUIB_MB_NO, Listener::OnEvent);
    Settle();
    ClickOn(box->GetButton(1));
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].first, box);
    EXPECT_EQ(heard[0].second, GUIB_Param(box));
}

TEST_F(MessageBoxTest, TitleBarDragMovesTheBoxAndKeepsItWithinReach) {
    c_GUIB_MessageBox* box = Open(GUIB_MB_OK);
    const int32_t x0 = box->GetX(), y0 = box->GetY();
    const GUIB_Point grab = RootOf(box->GetTitleBar(), 20, 5);
    PostMouseMove(grab.x, grab.y);
    PostButton(true, SDL_BUTTON_LEFT, grab.x, grab.y);
    PostMouseMove(grab.x + 10, grab.y + 4);
    PostMouseMove(grab.x + 30, grab.y + 20);
    desktop->Update();
    EXPECT_EQ(box->GetX(), x0 + 30);
    EXPECT_EQ(box->GetY(), y0 + 20);
    PostMouseMove(grab.x - 50, grab.y - 10);
    PostButton(false, SDL_BUTTON_LEFT, grab.x - 50, grab.y - 10);
    PostMouseMove(grab.x + 100, grab.y + 100);  // released: no longer dragging
    desktop->Update();
    EXPECT_EQ(box->GetX(), x0 - 50);
    EXPECT_EQ(box->GetY(), y0 - 10);
    Settle();
    // The moved box is drawn at its new place: its title bar's frame colour where the grab point now is.
    const GUIB_Point moved = RootOf(box->GetTitleBar(), 0, 0);
    uint32_t frame = 0;
    box->GetTitleBar()->GetColor(3, &frame);
    EXPECT_EQ(plat::WindowReadPixel(window, moved.x, moved.y), frame);

    // Dragged far out of the window, the grabbed point stops at the desktop's edge.
    const GUIB_Point again = RootOf(box->GetTitleBar(), 20, 5);
    PostMouseMove(again.x, again.y);
    PostButton(true, SDL_BUTTON_LEFT, again.x, again.y);
    PostMouseMove(-500, 900);
    PostButton(false, SDL_BUTTON_LEFT, -500, 900);
    desktop->Update();
    const GUIB_Point edge = RootOf(box->GetTitleBar(), 20, 5);
    EXPECT_EQ(edge.x, 0);
    EXPECT_EQ(edge.y, 283);
    EXPECT_TRUE(events.empty());
}

TEST_F(MessageBoxTest, ClicksOutsideTheBoxAreSwallowedUntilItIsAnswered) {
    GUIB_CreateInfo info = Info(dialog, 10, 10, 60, 20);
    auto* below = new c_GUIB_Button(&info);  // on the dialog, under the box's reach
    Record(below);
    info = Info(desktop, 0, 250, 60, 20);
    auto* beside = new c_GUIB_Button(&info);  // on the desktop, below the dialog
    Record(beside);
    dialog->BringToFront();
    c_GUIB_MessageBox* box = Open(GUIB_MB_OK);
    Click(140, 70);
    Click(30, 260);
    EXPECT_TRUE(events.empty());
    desktop->Update();
    EXPECT_TRUE(Alive(box->GetId()));
    ClickOn(box->GetButton(0));
    desktop->Update();
    events.clear();
    Click(140, 70);  // the box has gone: the button below answers again
    EXPECT_EQ(events, (std::vector<Event>{Event{GUIB_EV_BUTTON_CLICK, 0, 0}}));

    // A click that comes in the same pass as the answer, before the frame that takes the box away, is not lost.
    box = Open(GUIB_MB_OK);
    events.clear();
    const GUIB_Point ok = RootOf(box->GetButton(0), 2, 2);
    for (const GUIB_Point& at : {ok, GUIB_Point{30, 260}}) {
        PostMouseMove(at.x, at.y);
        PostButton(true, SDL_BUTTON_LEFT, at.x, at.y);
        PostButton(false, SDL_BUTTON_LEFT, at.x, at.y);
    }
    desktop->Update();
    EXPECT_EQ(events,
              (std::vector<Event>{Event{GUIB_EV_MESSAGEBOX_ANSWER, GUIB_MB_OK, 0}, Event{GUIB_EV_BUTTON_CLICK, 0, 0}}));
}

TEST_F(MessageBoxTest, BoxWithoutTitleOrMessageHoldsItsButtons) {
    EXPECT_EQ(MessageBox(nullptr, "Title", "Hello", GUIB_MB_OK, nullptr), nullptr);
    for (const char* text : {static_cast<const char*>(nullptr), ""}) {
        events.clear();
        c_GUIB_MessageBox* box = Open(GUIB_MB_OK, text, text);
        EXPECT_EQ(box->GetWidth(), 72);
        EXPECT_EQ(box->GetHeight(), 52);
        EXPECT_EQ(box->GetTitleBar()->GetText(), nullptr);
        EXPECT_EQ(box->GetMessageLabel()->GetText(), nullptr);
        c_GUIB_Button* ok = box->GetButton(0);
        EXPECT_EQ(ok->GetX(), 12);
        EXPECT_GE(ok->GetY(), 0);
        EXPECT_LE(ok->GetY() + ok->GetHeight(), box->GetBody()->GetHeight());
        ClickOn(ok);
        EXPECT_EQ(events, (std::vector<Event>{Event{GUIB_EV_MESSAGEBOX_ANSWER, 1, 0}}));
        desktop->Update();
    }
}

TEST_F(MessageBoxTest, LongMessageWrapsToTheParentsWidthAndTheBoxGrows) {
    // Forty words of 24 pixels: twelve to a line of 373, four lines.
    std::string message;
    for (int i = 0; i < 40; ++i) message += i ? " word" : "word";
    c_GUIB_MessageBox* box = Open(GUIB_MB_OK, "Title", message.c_str());
    EXPECT_EQ(box->GetWidth(), 400);
    EXPECT_EQ(box->GetX(), 0);
    EXPECT_EQ(box->GetHeight(), 40 + 52);
    c_GUIB_Label* label = box->GetMessageLabel();
    EXPECT_EQ(Pixel(label, 2, 30), 0xFF000000u);  // the fourth line
    EXPECT_EQ(Pixel(label, 2, 40), 0u);
    box->Release();

    // Far too long for the dialog: the box stops at its height and the buttons stay inside it.
    message.clear();
    for (int i = 0; i < 5000; ++i) message += "word ";
    box = Open(GUIB_MB_OK | GUIB_MB_CANCEL, "Title", message.c_str());
    EXPECT_EQ(box->GetY(), 0);
    EXPECT_EQ(box->GetHeight(), 200);
    const GUIB_Point foot = RootOf(box->GetButton(3), 0, box->GetButton(3)->GetHeight());
    EXPECT_LE(foot.y, dialog->GetY() + dialog->GetHeight());
    ClickOn(box->GetButton(3));
    EXPECT_EQ(events, (std::vector<Event>{Event{GUIB_EV_MESSAGEBOX_ANSWER, 8, 0}}));
}

TEST_F(MessageBoxTest, ParentWithoutFontBorrowsTheDefaultFont) {
    dialog->SetFont(nullptr, 0);
    c_GUIB_MessageBox* box = Open(GUIB_MB_OK | GUIB_MB_CANCEL);
    EXPECT_EQ(box->GetWidth(), 132);
    EXPECT_EQ(box->GetHeight(), 62);
    EXPECT_EQ(box->GetButtonHeight(), 12);
    box->Release();

    // No font anywhere: the title bar's height stands in for the line (buttons 20 x 80, gaps 20); the texts
    // cannot be measured and the box holds only its buttons, which still answer.
    manager->SetProperty(GUIB_PROP_DEFAULT_FONT, static_cast<c_GUIB_Font*>(nullptr));
    box = Open(GUIB_MB_OK | GUIB_MB_CANCEL);
    EXPECT_EQ(box->GetButtonHeight(), 20);
    EXPECT_EQ(box->GetButtonWidth(), 80);
    EXPECT_EQ(box->GetWidth(), 220);
    EXPECT_EQ(box->GetHeight(), 80);
    ClickOn(box->GetButton(0));
    PressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);  // answered already
    EXPECT_EQ(events, (std::vector<Event>{Event{GUIB_EV_MESSAGEBOX_ANSWER, 1, 0}}));
}

// The typical use: the answer ends the dialog that asked. Closing it defers its end to the next frame; destroying
// it at once takes the box with it while the box is still answering.
TEST_F(MessageBoxTest, HandlerMayTakeTheParentDialogAway) {
    static c_GUIB_Panel* closing = nullptr;
    struct Ender {
        static uint32_t Close(c_GUIB_Object*, GUIB_Param, uint32_t code, GUIB_Param, GUIB_Param) {
            if (code == GUIB_EV_MESSAGEBOX_ANSWER) closing->Close();
            return 0;
        }
        static uint32_t Destroy(c_GUIB_Object*, GUIB_Param, uint32_t code, GUIB_Param, GUIB_Param) {
            if (code == GUIB_EV_MESSAGEBOX_ANSWER) closing->Release();
            return 0;
        }
    };
    struct Case {
        const char* name;
        GUIB_Handler handler;
        bool byKey;
    } cases[] = {{"close, by mouse", Ender::Close, false},
                 {"close, by key", Ender::Close, true},
                 {"destroy, by mouse", Ender::Destroy, false},
                 {"destroy, by key", Ender::Destroy, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!dialog) {
            GUIB_CreateInfo info = Info(desktop, 100, 50, 400, 200);
            dialog = new c_GUIB_Panel(&info);
        }
        closing = dialog;
        const uint32_t dialogId = dialog->GetId();
        c_GUIB_MessageBox* box = Open(GUIB_MB_OK);
        box->AddHandler(c.handler, 0);
        const uint32_t boxId = box->GetId();
        events.clear();
        if (c.byKey)
            PressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);
        else
            ClickOn(box->GetButton(0));
        EXPECT_EQ(Codes(), std::vector<uint32_t>{GUIB_EV_MESSAGEBOX_ANSWER});
        desktop->Update();
        EXPECT_FALSE(Alive(dialogId));
        EXPECT_FALSE(Alive(boxId));
        EXPECT_EQ(desktop->GetFocusObject(), nullptr);
        EXPECT_EQ(desktop->GetCaptureObject(), nullptr);
        EXPECT_EQ(desktop->GetHoverObject(), nullptr);
        dialog = nullptr;
        Settle();
    }
}

TEST_F(MessageBoxTest, MakingTheButtonsAgainReplacesThem) {
    c_GUIB_MessageBox* box = Open(GUIB_MB_OK);
    box->iMakeButtons(GUIB_MB_YES | GUIB_MB_NO);
    Settle();
    EXPECT_EQ(box->GetButton(0), nullptr);
    ASSERT_NE(box->GetButton(2), nullptr);
    EXPECT_EQ(box->GetBody()->GetChildCount(), 2);
    EXPECT_EQ(box->GetButtonCount(), 2);
    PressKey(SDL_SCANCODE_RETURN, SDLK_RETURN);  // two buttons now: Enter does nothing
    PressKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
    EXPECT_EQ(events, (std::vector<Event>{Event{GUIB_EV_MESSAGEBOX_ANSWER, GUIB_MB_NO, 0}}));
}

TEST_F(MessageBoxTest, ButtonCaptionsComeFromTheLabelTable) {
    struct Default {
        int32_t id;
        const char* text;
    } defaults[] = {{1, "Ok"},          {2, "Cancel"},      {3, "Retry"},   {4, "Yes"},       {5, "No"},
                    {6, "Back"},        {7, "Previous"},    {8, "Next"},    {9, "I agree"},   {256, "free"},
                    {257, "unknown"},   {258, "removable"}, {259, "fixed"}, {260, "network"}, {261, "CD_ROM"},
                    {262, "RAM drive"}, {1000, ""}};
    for (const Default& d : defaults) EXPECT_EQ(Narrow(GetLabel(d.id)), d.text) << d.id;

    // Ids outside the table, the entry past the fallback and empty entries give the fallback text.
    SetLabel(1000, "?");
    SetLabel(1001, "last");
    SetLabel(1002, "beyond");
    SetLabel(-1, "before");
    for (int32_t id : {-1, 10, 1001, 1002, 5000, INT_MIN, INT_MAX}) EXPECT_EQ(Narrow(GetLabel(id)), "?") << id;

    SetLabel(1, "Fine");
    SetLabel(4, "Sure");
    SetLabel(5, nullptr);
    c_GUIB_MessageBox* box = Open(15);
    EXPECT_EQ(Narrow(box->GetButton(0)->GetText()), "Fine");
    EXPECT_EQ(Narrow(box->GetButton(1)->GetText()), "Sure");
    EXPECT_EQ(Narrow(box->GetButton(2)->GetText()), "?");
    EXPECT_EQ(Narrow(box->GetButton(3)->GetText()), "Cancel");
}

}  // namespace
