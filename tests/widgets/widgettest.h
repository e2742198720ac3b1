// Shared pieces of the widget tests: the desktop fixture of the GUI tests with a font of known metrics as the
// default font, event recording through handlers, and pixel reads of a widget's surface.
#pragma once

#include <string>
#include <vector>

#include "gui/guitest.h"
#include "guib/guibtest.h"

namespace widgettest {

// Every character of the test font is a 6 x 10 block that takes the text colour.
constexpr int32_t kGlyphWidth = 6;
constexpr int32_t kGlyphHeight = 10;

struct Event {
    uint32_t code;
    GUIB_Param a;
    GUIB_Param b;
    bool operator==(const Event&) const = default;
};

class WidgetTest : public guitest::GuiTest {
  protected:
    void SetUp() override {
        guitest::GuiTest::SetUp();
        std::map<uint32_t, guibtest::GlyphSpec> glyphs;
        for (uint32_t code = 32; code < 127; ++code) glyphs[code] = {kGlyphWidth, kGlyphHeight, 0};
        font = guibtest::MakeFont(glyphs, GUIB_FONT_RECOLOUR);
        manager->SetProperty(GUIB_PROP_DEFAULT_FONT, font);
        events.clear();
    }
    void TearDown() override {
        if (font) font->Release();
        font = nullptr;
        guitest::GuiTest::TearDown();
    }

    // Records the widget events of the object into `events` (not the hover and close notices every object's
    // handlers hear); answers `answer` (a veto for the list box).
    void Record(c_GUIB_Object* object) { object->AddHandler(RecordEvent, GUIB_Param(this)); }
    static uint32_t RecordEvent(c_GUIB_Object*, GUIB_Param user, uint32_t code, GUIB_Param a, GUIB_Param b) {
        auto* self = reinterpret_cast<WidgetTest*>(user);
        if (code == GUIM_MOUSEENTER || code == GUIM_MOUSELEAVE || code == GUIM_CLOSE) return 0;
        self->events.push_back(Event{code, a, b});
        return self->answer;
    }
    std::vector<uint32_t> Codes() const {
        std::vector<uint32_t> codes;
        for (const Event& event : events) codes.push_back(event.code);
        return codes;
    }

    // A left click (down and up) at a point of the desktop, delivered by one frame.
    void Click(int32_t x, int32_t y) {
        PostMouseMove(x, y);
        PostButton(true, SDL_BUTTON_LEFT, x, y);
        PostButton(false, SDL_BUTTON_LEFT, x, y);
        desktop->Update();
    }
    // The timer tick as the desktop broadcasts it, at a chosen tick count.
    void Tick(uint32_t now) { desktop->Broadcast(GUIM_TICK, now, 0, GUIB_BC_ALL); }

    static uint32_t Pixel(c_GUIB_Object* object, int32_t x, int32_t y) { return object->GetSurface()->GetPixel(x, y); }

    c_GUIB_Font* font = nullptr;
    std::vector<Event> events;
    uint32_t answer = 0;
};

}  // namespace widgettest

// ---------------------------------------------------------------------------------------------------------------
// Pointer gestures and held modifier keys, for the widgets that are dragged, scrolled and steered by keys.

namespace widgettest {

// Modifier keys held down as the platform reports them, until the object goes.
class HeldKeys {
  public:
    explicit HeldKeys(SDL_Keymod mod) { SDL_SetModState(mod); }
    ~HeldKeys() { SDL_SetModState(KMOD_NONE); }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;
};

// Each gesture is delivered by one frame.
class GestureTest : public WidgetTest {
  protected:
    void Press(int32_t x, int32_t y, uint8_t clicks = 1) {
        PostMouseMove(x, y);
        PostButton(true, SDL_BUTTON_LEFT, x, y, clicks);
        desktop->Update();
    }
    void MoveTo(int32_t x, int32_t y) {
        PostMouseMove(x, y);
        desktop->Update();
    }
    void ReleaseAt(int32_t x, int32_t y) {
        PostMouseMove(x, y);
        PostButton(false, SDL_BUTTON_LEFT, x, y);
        desktop->Update();
    }
    // Notches > 0 turn away from the user.
    void Wheel(int32_t notches, int32_t x, int32_t y) {
        PostMouseMove(x, y);
        PostWheel(notches, x, y);
        desktop->Update();
    }
    // A key pressed and released.
    void Key(SDL_Scancode scancode, SDL_Keycode keycode) {
        PostKey(true, scancode, keycode);
        PostKey(false, scancode, keycode);
        desktop->Update();
    }
};

}  // namespace widgettest
