// Check box: a square with a cross and a one-line caption beside it, toggled by a press on the box or the caption
// and a release anywhere (513 with the new state). State 2 is drawn like 0 and a click clears it.
#pragma once

#include <cstdint>

#include "guib/object.h"

// Events sent to the handlers.
enum : uint32_t {
    GUIB_EV_CHECKBOX_TOGGLE = 513,  // released after a press on the box; a = the new state (0 or 1), b = 0
};

class c_GUIB_CheckBox : public c_GUIB_Object {
  public:
    explicit c_GUIB_CheckBox(const GUIB_CreateInfo* info);
    ~c_GUIB_CheckBox() override;

    // A new size lays the box and caption out again.
    void SetSize(int32_t width, int32_t height) override;
    void OnInput(uint32_t kind, const GUIB_Point* point, uint32_t state, const GUIB_Rect* clip) override;
    void Paint() override;
    // Only the box and the caption take the pointer, not the empty part right of a short caption.
    uint32_t HitTest(int32_t x, int32_t y) override;

    // Sets the caption (8-bit text) and lays the box and caption out.
    void SetCaption(const char* text);
    // 0 clear, 1 checked, 2 drawn like 0; larger values are ignored. Sends no event.
    void SetCheckState(uint32_t state);
    uint32_t GetCheckState() const { return m_State; }
    const GUIB_Rect& GetBoxRect() const { return m_BoxRect; }
    const GUIB_Rect& GetTextRect() const { return m_TextRect; }

  private:
    void iLayout();

    bool m_Pressed = false;
    uint32_t m_State = 0;
    GUIB_Rect m_BoxRect{0, 0, 0, 0};
    GUIB_Rect m_TextRect{0, 0, 0, 0};
    bool m_Wrapped = false;         // the caption is wider than its room and is drawn wrapped
    c_GUIB_Font* m_Font = nullptr;  // the theme's default font at creation; the font slots are not used
};
