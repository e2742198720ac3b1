// Mouse and keyboard input from the window: hover, capture, modal objects, activation by clicks, the mouse state
// word, and key code words for the focused object.
#include "guitest.h"

using guitest::GuiTest;
using guitest::Joined;
using guitest::Log;
using guitest::Probe;

namespace {

struct ModState {
    explicit ModState(SDL_Keymod mod) { SDL_SetModState(mod); }
    ~ModState() { SDL_SetModState(KMOD_NONE); }
};

}  // namespace

TEST_F(GuiTest, HoverMovesWithLeaveBeforeEnter) {
    MakeProbe(desktop, "a", 0, 0, 100, 100);
    MakeProbe(desktop, "b", 200, 0, 100, 100);
    PostMouseMove(50, 50);
    desktop->Update();
    EXPECT_EQ(Joined(), "a:in9 a:in0@50,50");
    Log().clear();
    PostMouseMove(250, 50);
    desktop->Update();
    EXPECT_EQ(Joined(), "a:in10 b:in9 b:in0@50,50");
    EXPECT_EQ(desktop->GetHoverObject()->GetId(), desktop->GetChildAt(0)->GetId());
    Log().clear();
    PostMouseMove(500, 200);  // the bare desktop
    desktop->Update();
    EXPECT_EQ(Joined(), "b:in10");
    EXPECT_EQ(desktop->GetHoverObject(), nullptr);
}

TEST_F(GuiTest, HoverHandlersHearEnterAndLeave) {
    Probe* a = MakeProbe(desktop, "a", 0, 0, 100, 100);
    static std::vector<uint32_t> codes;
    codes.clear();
    a->AddHandler(
        [](c_GUIB_Object*, GUIB_Param, uint32_t code, GUIB_Param, GUIB_Param) -> uint32_t {
            codes.push_back(code);
            return 0;
        },
        0);
    PostMouseMove(10, 10);
    PostMouseMove(300, 10);
    desktop->Update();
    EXPECT_EQ(codes, (std::vector<uint32_t>{GUIM_MOUSEENTER, GUIM_MOUSELEAVE}));
}

TEST_F(GuiTest, RepeatedMoveToTheSamePlaceDispatchesNothing) {
    MakeProbe(desktop, "a", 0, 0, 100, 100);
    PostMouseMove(10, 10);
    PostMouseMove(10, 10);
    desktop->Update();
    EXPECT_EQ(Joined(), "a:in9 a:in0@10,10");
}

TEST_F(GuiTest, ButtonBitsAreSetForThePressAndClearedForTheRelease) {
    Probe* a = MakeProbe(desktop, "a", 0, 0, 100, 100);
    PostButton(true, SDL_BUTTON_LEFT, 10, 10);
    desktop->Update();
    EXPECT_EQ(a->lastState & 0xFF, GUIB_MOUSE_LEFT);
    PostButton(true, SDL_BUTTON_RIGHT, 10, 10);
    desktop->Update();
    EXPECT_EQ(a->lastState & 0xFF, GUIB_MOUSE_LEFT | GUIB_MOUSE_RIGHT);
    PostButton(false, SDL_BUTTON_LEFT, 10, 10);
    PostButton(false, SDL_BUTTON_RIGHT, 10, 10);
    desktop->Update();
    EXPECT_EQ(a->lastState & 0xFF, 0u);
    EXPECT_EQ(Joined(), "a:in9 a:in1@10,10 a:in4@10,10 a:in3@10,10 a:in5@10,10");
}

TEST_F(GuiTest, SecondClickOfASeriesIsADoubleClick) {
    MakeProbe(desktop, "a", 0, 0, 100, 100);
    PostButton(true, SDL_BUTTON_LEFT, 5, 5, 1);
    PostButton(false, SDL_BUTTON_LEFT, 5, 5, 1);
    PostButton(true, SDL_BUTTON_LEFT, 5, 5, 2);
    PostButton(false, SDL_BUTTON_LEFT, 5, 5, 2);
    PostButton(true, SDL_BUTTON_RIGHT, 5, 5, 2);
    PostButton(true, SDL_BUTTON_MIDDLE, 5, 5, 1);
    PostButton(true, SDL_BUTTON_MIDDLE, 5, 5, 2);  // not an event of the desktop
    desktop->Update();
    EXPECT_EQ(Joined(), "a:in9 a:in1@5,5 a:in3@5,5 a:in2@5,5 a:in3@5,5 a:in4@5,5 a:in6@5,5");
}

TEST_F(GuiTest, WheelTurnsAreKeptInTheStateWord) {
    Probe* a = MakeProbe(desktop, "a", 0, 0, 100, 100);
    PostWheel(-2, 10, 10);
    desktop->Update();
    EXPECT_EQ(a->lastState >> 24, 0x82u);
    EXPECT_EQ(UnpackWheel(a->lastState), -2);
    EXPECT_EQ(Joined(), "a:in9 a:in8@10,10");
    // The wheel byte stays until the next wheel event.
    PostButton(true, SDL_BUTTON_LEFT, 10, 10);
    desktop->Update();
    EXPECT_EQ(UnpackWheel(a->lastState), -2);
}

TEST(Wheel, PackingClampsAndKeepsTheButtonBits) {
    struct Case {
        int32_t delta;  // as the system reports it, 120 a notch
        int32_t notches;
    } cases[] = {{-240, -2}, {200, 1}, {120, 1}, {-119, 0}, {120 * 200, 127}, {-120 * 200, -127}};
    for (const Case& c : cases) {
        const uint32_t state = PackWheel(GUIB_MOUSE_LEFT | 0x00ABCD00u, c.delta / 120);
        EXPECT_EQ(UnpackWheel(state), c.notches) << c.delta;
        EXPECT_EQ(state & 0x00FFFFFFu, GUIB_MOUSE_LEFT | 0x00ABCD00u);
    }
    EXPECT_EQ(PackWheel(0, -2), 0x82000000u);
}

TEST_F(GuiTest, CapturingObjectReceivesEveryMoveWherever) {
    Probe* parent = MakeProbe(desktop, "parent", 100, 100, 200, 100);
    Probe* thumb = MakeProbe(parent, "thumb", 10, 10, 20, 20);
    Probe* inner = MakeProbe(thumb, "inner", 0, 0, 20, 20);
    thumb->CaptureMouse();
    EXPECT_EQ(desktop->GetCaptureObject(), thumb);
    PostMouseMove(5, 5);      // far outside the thumb
    PostMouseMove(-20, 400);  // outside the window
    desktop->Update();
    // Local coordinates of the thumb; its children are not asked.
    EXPECT_EQ(Joined(), "thumb:in9 thumb:in0@-105,-105 thumb:in0@-130,290");
    // The clip is the desktop's area in the parent's coordinates.
    EXPECT_EQ(thumb->lastClip.left, -100);
    EXPECT_EQ(thumb->lastClip.bottom, 284 - 100);
    thumb->ReleaseMouse();
    EXPECT_EQ(desktop->GetCaptureObject(), nullptr);
    Log().clear();
    PostMouseMove(115, 115);
    desktop->Update();
    EXPECT_EQ(Joined(), "thumb:in10 inner:in9 inner:in0@5,5");
    (void)inner;
}

TEST_F(GuiTest, ModalObjectSwallowsEventsOutsideItself) {
    MakeProbe(desktop, "below", 0, 0, 640, 284);
    MakeProbe(desktop, "box", 200, 100, 100, 50, GUIB_OF_MODAL);
    PostMouseMove(10, 10);
    PostButton(true, SDL_BUTTON_LEFT, 10, 10);
    PostButton(false, SDL_BUTTON_LEFT, 10, 10);
    desktop->Update();
    EXPECT_EQ(Joined(), "box:in11@-190,-90");
    Log().clear();
    PostButton(true, SDL_BUTTON_LEFT, 210, 110);
    desktop->Update();
    EXPECT_EQ(Joined(), "box:in9 box:in1@10,10");
}

TEST_F(GuiTest, DisabledAndHiddenObjectsGetNoMouseEvents) {
    MakeProbe(desktop, "below", 0, 0, 640, 284);
    Probe* disabled = MakeProbe(desktop, "disabled", 0, 0, 100, 100);
    MakeProbe(disabled, "inside", 0, 0, 50, 50);
    disabled->Enable(false);
    Probe* hidden = MakeProbe(desktop, "hidden", 200, 0, 100, 100);
    hidden->Show(false);
    PostButton(true, SDL_BUTTON_LEFT, 10, 10);
    PostButton(true, SDL_BUTTON_LEFT, 210, 10);
    desktop->Update();
    EXPECT_EQ(Joined(), "below:in9 below:in1@10,10 below:in1@210,10");
}

TEST_F(GuiTest, ClickActivatesTheActivatableObjectsItFalls) {
    Probe* frame = MakeProbe(desktop, "frame", 0, 0, 200, 200, GUIB_OF_ACTIVATABLE);
    MakeProbe(frame, "button", 10, 10, 20, 20);
    Probe* other = MakeProbe(desktop, "other", 300, 0, 100, 100, GUIB_OF_ACTIVATABLE);
    PostButton(true, SDL_BUTTON_LEFT, 15, 15);
    desktop->Update();
    EXPECT_TRUE(frame->GetFlags() & GUIB_OF_ACTIVE);
    EXPECT_EQ(desktop->GetChildAt(0), frame);
    PostButton(true, SDL_BUTTON_RIGHT, 310, 10);
    desktop->Update();
    EXPECT_TRUE(other->GetFlags() & GUIB_OF_ACTIVE);
    EXPECT_FALSE(frame->GetFlags() & GUIB_OF_ACTIVE);
    // A release or a double-click does not activate.
    PostButton(true, SDL_BUTTON_LEFT, 15, 15, 2);
    PostButton(false, SDL_BUTTON_LEFT, 15, 15);
    desktop->Update();
    EXPECT_FALSE(frame->GetFlags() & GUIB_OF_ACTIVE);
}

TEST_F(GuiTest, KeysReachTheFocusedObjectAsKeyCodeWords) {
    Probe* field = MakeProbe(desktop, "field", 0, 0, 100, 20);
    field->SetFocus();
    struct Case {
        const char* what;
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        SDL_Keymod mod;  // the keyboard's modifier state at the time
        uint32_t word;
    } cases[] = {
        {"small letter", SDL_SCANCODE_A, SDLK_a, KMOD_NONE, GUIB_KEY_CHAR | 'a'},
        {"capital with shift", SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT,
         GUIB_KEY_LSHIFT | GUIB_KEY_SHIFT | GUIB_KEY_CHAR | 'A'},
        {"caps lock and shift", SDL_SCANCODE_A, SDLK_a, SDL_Keymod(KMOD_RSHIFT | KMOD_CAPS),
         GUIB_KEY_RSHIFT | GUIB_KEY_SHIFT | GUIB_KEY_CAPSLOCK | GUIB_KEY_CHAR | 'a'},
        {"shifted digit", SDL_SCANCODE_1, SDLK_1, KMOD_LSHIFT, GUIB_KEY_LSHIFT | GUIB_KEY_SHIFT | GUIB_KEY_CHAR | '!'},
        {"the letter of the layout", SDL_SCANCODE_Q, SDLK_a, KMOD_NONE, GUIB_KEY_CHAR | 'a'},
        {"keypad digit with num lock", SDL_SCANCODE_KP_5, SDLK_KP_5, KMOD_NUM, GUIB_KEY_NUMLOCK | GUIB_KEY_CHAR | '5'},
        {"arrow", SDL_SCANCODE_LEFT, SDLK_LEFT, KMOD_LCTRL, GUIB_KEY_LCTRL | GUIB_KEY_CTRL | 0x25},
        {"return", SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_NONE, 0x0D},
        {"semicolon key", SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, KMOD_NONE, GUIB_KEY_CHAR | ';'},
    };
    for (const Case& c : cases) {
        ModState mod(c.mod);
        field->keys.clear();
        PostKey(true, c.scancode, c.keycode, uint16_t(c.mod));
        PostKey(false, c.scancode, c.keycode, uint16_t(c.mod));
        desktop->Update();
        ASSERT_EQ(field->keys.size(), 2u) << c.what;
        EXPECT_EQ(field->keys[0], c.word) << c.what;
        EXPECT_EQ(field->keys[1], c.word) << c.what;
    }
}

TEST_F(GuiTest, AltCombinationsNeverReachTheProgram) {
    Probe* field = MakeProbe(desktop, "field", 0, 0, 100, 20);
    field->SetFocus();
    PostKey(true, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT);
    PostKey(true, SDL_SCANCODE_F, SDLK_f, KMOD_LALT);
    PostKey(true, SDL_SCANCODE_F10, SDLK_F10, KMOD_NONE);
    desktop->Update();
    EXPECT_TRUE(field->keys.empty());
}

TEST_F(GuiTest, KeyDownSkipsAHiddenFocusObjectButKeyUpDoesNot) {
    Probe* field = MakeProbe(desktop, "field", 0, 0, 100, 20);
    field->SetFocus();
    field->Show(false);
    PostKey(true, SDL_SCANCODE_B, SDLK_b);
    PostKey(false, SDL_SCANCODE_B, SDLK_b);
    desktop->Update();
    ASSERT_EQ(field->keys.size(), 1u);
    EXPECT_EQ(Joined().find("msg16"), std::string::npos);
    EXPECT_NE(Joined().find("field:msg17"), std::string::npos);
}

TEST_F(GuiTest, KeysAreDroppedWithoutAFocusObject) {
    Probe* field = MakeProbe(desktop, "field", 0, 0, 100, 20);
    field->SetFocus();
    field->Release();
    PostKey(true, SDL_SCANCODE_B, SDLK_b);
    desktop->Update();
    EXPECT_EQ(desktop->GetFocusObject(), nullptr);
}

TEST_F(GuiTest, DisabledWindowTakesNoInput) {
    MakeProbe(desktop, "a", 0, 0, 100, 100);
    plat::WindowEnable(window, false);
    PostButton(true, SDL_BUTTON_LEFT, 10, 10);
    PostWindowEvent(SDL_WINDOWEVENT_CLOSE);
    desktop->Update();
    EXPECT_EQ(Joined(), "");
    EXPECT_FALSE(desktop->IsClosed());
    plat::WindowEnable(window, true);
    PostButton(true, SDL_BUTTON_LEFT, 10, 10);
    desktop->Update();
    EXPECT_EQ(Joined(), "a:in9 a:in1@10,10");
}

TEST_F(GuiTest, RootAnswersTheModifierState) {
    Probe* child = MakeProbe(desktop, "child", 0, 0, 10, 10);
    ModState mod(SDL_Keymod(KMOD_LALT | KMOD_SCROLL));
    uint32_t word = 0;
    child->SendToParent(GUIM_GETKEYSTATE, GUIB_Param(&word), 0);
    EXPECT_EQ(word, GUIB_KEY_LALT | GUIB_KEY_ALT | GUIB_KEY_SCROLLLOCK);
    // A key code word keeps the key in the low bits.
    EXPECT_EQ(KeyCode('X'), GUIB_KEY_LALT | GUIB_KEY_ALT | GUIB_KEY_SCROLLLOCK | 'X');
}

TEST(KeyWords, CharacterTranslationOfAUsKeyboard) {
    const uint32_t shift = GUIB_KEY_LSHIFT | GUIB_KEY_SHIFT;
    struct Case {
        uint32_t word;
        uint32_t expected;
    } cases[] = {
        {'1' | shift, '!' | shift | GUIB_KEY_CHAR},
        {'2' | shift, '@' | shift | GUIB_KEY_CHAR},
        {'0', '0' | GUIB_KEY_CHAR},
        {'Z' | GUIB_KEY_CAPSLOCK, 'Z' | GUIB_KEY_CAPSLOCK | GUIB_KEY_CHAR},
        {'Z' | GUIB_KEY_CAPSLOCK | GUIB_KEY_RSHIFT, 'z' | GUIB_KEY_CAPSLOCK | GUIB_KEY_RSHIFT | GUIB_KEY_CHAR},
        {0x65, 0x65},  // keypad 5 with num lock off stays a key
        {0x65 | GUIB_KEY_NUMLOCK, '5' | GUIB_KEY_NUMLOCK | GUIB_KEY_CHAR},
        {0x6E, 0x2E},  // keypad decimal with num lock off is Delete
        {0x6E | GUIB_KEY_NUMLOCK, '.' | GUIB_KEY_NUMLOCK | GUIB_KEY_CHAR},
        {0x20, ' ' | GUIB_KEY_CHAR},
        {0x6A, '*' | GUIB_KEY_CHAR},
        {0x6B, '+' | GUIB_KEY_CHAR},
        {0x6D, '-' | GUIB_KEY_CHAR},
        {0x6F, '/' | GUIB_KEY_CHAR},
        {0xBA | shift, ':' | shift | GUIB_KEY_CHAR},
        {0xDC, '\\' | GUIB_KEY_CHAR},
        {0xDE, '\'' | GUIB_KEY_CHAR},
        {0xDE | shift, '"' | shift | GUIB_KEY_CHAR},
        {0xC0 | shift, '~' | shift | GUIB_KEY_CHAR},
        {0x0D, 0x0D},
        {0x70, 0x70},
        {0x6C, 0x6C},
        {'X' | GUIB_KEY_LALT | GUIB_KEY_ALT, 'x' | GUIB_KEY_LALT | GUIB_KEY_ALT | GUIB_KEY_CHAR},
    };
    for (const Case& c : cases) EXPECT_EQ(CharFromKey(c.word), c.expected) << std::hex << c.word;
}

TEST(KeyWords, HostKeysMapToVirtualKeys) {
    struct Case {
        SDL_Scancode scancode;
        SDL_Keycode keycode;
        bool numLock;
        uint32_t expected;
    } cases[] = {
        {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, true, 0xBA},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, false, 0x2E},
        {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, true, 0x6E},
        {SDL_SCANCODE_KP_7, SDLK_KP_7, false, 0x24},
        {SDL_SCANCODE_F12, SDLK_F12, true, 0x7B},
        {SDL_SCANCODE_RCTRL, SDLK_RCTRL, true, 0x11},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, true, 0x0D},
        {SDL_SCANCODE_A, SDLK_q, true, 'Q'},
        {SDL_SCANCODE_UNKNOWN, SDLK_UNKNOWN, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::VirtualKeyFromHost(c.scancode, c.keycode, c.numLock), c.expected) << c.scancode;
    EXPECT_EQ(plat::HostScancodeFromVirtualKey(0xBA), SDL_SCANCODE_SEMICOLON);
}
