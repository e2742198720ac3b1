// The keyboard on the page views that take keys of their own (the licence text, the folder tree): the keys the
// wizard handles, what such a view answers, and the frame that shows which view has the keyboard's focus.
#pragma once

#include <cstdint>

#include "guib/object.h"

// Virtual-key codes of the keys the wizard handles.
enum : uint32_t {
    INST_KEY_TAB = 0x09,
    INST_KEY_ENTER = 0x0D,
    INST_KEY_ESCAPE = 0x1B,
    INST_KEY_SPACE = 0x20,
    INST_KEY_PAGE_UP = 0x21,
    INST_KEY_PAGE_DOWN = 0x22,
    INST_KEY_END = 0x23,
    INST_KEY_HOME = 0x24,
    INST_KEY_LEFT = 0x25,
    INST_KEY_UP = 0x26,
    INST_KEY_RIGHT = 0x27,
    INST_KEY_DOWN = 0x28,
};

// A page view that joins the Tab ring and acts on the navigation keys (Page Up to Down) while it has the focus.
class INST_KeyView {
  public:
    // Shows or hides the view's focus cue.
    virtual void ShowKeyFocus(bool focused) = 0;
    // Acts on a navigation key (INST_KEY_PAGE_UP to INST_KEY_DOWN).
    virtual void NavigationKey(uint32_t key) = 0;

  protected:
    ~INST_KeyView() = default;
};

// A one-pixel frame in the page's text colour laid over a view while it has the keyboard's focus. Inside the
// frame it is clear, the pointer goes through it, and it is hidden until shown: a player who uses the mouse sees
// the view's own pixels only.
class c_INST_FocusFrame : public c_GUIB_Object {
  public:
    // A frame over a page body from `top` down: across the body and down to its end, less the last row and column,
    // which lie under the status line and the button column of the wizard.
    c_INST_FocusFrame(c_GUIB_Object* body, int32_t top);

    void Paint() override;
    uint32_t HitTest(int32_t x, int32_t y) override;

  private:
    explicit c_INST_FocusFrame(const GUIB_CreateInfo& info);
};
