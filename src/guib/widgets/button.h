// Push button: a caption and an icon per visual state, a pressed look that follows the pointer while the button
// holds the capture, a click when released pressed (257) and auto-repeat while held over it (258). The navigation
// and dialog buttons, the message box buttons and the scroll bar arrows are all buttons.
#pragma once

#include <cstdint>

#include "guib/object.h"

// Events sent to the handlers.
enum : uint32_t {
    GUIB_EV_BUTTON_CLICK = 257,   // released with the pressed look; a = b = 0
    GUIB_EV_BUTTON_REPEAT = 258,  // held down over the button; a = b = 0
};

class c_GUIB_Button : public c_GUIB_Object {
  public:
    explicit c_GUIB_Button(const GUIB_CreateInfo* info);
    ~c_GUIB_Button() override;

    void OnInput(uint32_t kind, const GUIB_Point* point, uint32_t state, const GUIB_Rect* clip) override;
    void Paint() override;
    uint32_t OnMessage(uint32_t code, GUIB_Param a, GUIB_Param b) override;
    uint32_t HitTest(int32_t x, int32_t y) override;

    // The icon of a visual state slot (0..8); the button holds its own reference, null clears the slot.
    // 0, or 7 for a slot past 8 (nothing changes then).
    int SetStateIcon(uint32_t slot, c_GUIB_Bitmap* icon);

  private:
    enum : uint32_t {
        kPressedLook = 1,  // the pointer went down inside and is over the button
        kCaptured = 2,     // the button holds the pointer capture
    };
    uint32_t iVisualSlot() const;

    c_GUIB_Bitmap* m_Icons[GUIB_SLOTS] = {};
    uint32_t m_Press = 0;
    uint32_t m_RepeatDeadline = 0;  // tick time of the next auto-repeat
};
