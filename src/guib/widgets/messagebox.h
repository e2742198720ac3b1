// Message box: a modal box with a caption strip that drags it (c_GUIB_TitleBar), a word-wrapped message and up to
// four buttons (OK, Yes, No, Cancel, captioned from the label table). The pressed button, Enter or Space with a
// single button, or Escape (Cancel, else No) is reported once as GUIB_EV_MESSAGEBOX_ANSWER; then the box closes.
// Build one with MessageBox().
#pragma once

#include <cstdint>

#include "guib/object.h"

class c_GUIB_Button;
class c_GUIB_Label;
class c_GUIB_Panel;

// Events sent to the handlers of the box.
enum : uint32_t {
    GUIB_EV_MESSAGEBOX_ANSWER = 0x500000,  // a = the answer mask of the chosen button, b = 0; the box then closes
};

// Answer masks: the buttons asked for in MessageBox's flags, and the answer in argument a of the event.
enum : uint32_t {
    GUIB_MB_OK = 1,
    GUIB_MB_YES = 2,
    GUIB_MB_NO = 4,
    GUIB_MB_CANCEL = 8,
};

// The caption strip of a message box: draws its text (white, set by the box) and drags its parent while the left
// button is held on it. The pointer is kept inside the desktop, so the strip can always be grabbed again.
class c_GUIB_TitleBar : public c_GUIB_Object {
  public:
    explicit c_GUIB_TitleBar(const GUIB_CreateInfo* info);

    void OnInput(uint32_t kind, const GUIB_Point* point, uint32_t state, const GUIB_Rect* clip) override;
    void Paint() override;

  private:
    bool m_Dragging = false;
    GUIB_Point m_Grab{0, 0};         // where the drag began, in root coordinates
    GUIB_Point m_Start{0, 0};        // the parent's position then
    GUIB_Rect m_Bounds{0, 0, 0, 0};  // the root's area, which the pointer is kept in
};

class c_GUIB_MessageBox : public c_GUIB_Object {
  public:
    // Builds the title bar, the body and the message label inside the given size, measured with the font of the
    // record's parent (or the default font when the parent has none), and takes the keyboard focus. The box has
    // no surface of its own. MessageBox() sizes, places and fills it.
    explicit c_GUIB_MessageBox(const GUIB_CreateInfo* info);
    ~c_GUIB_MessageBox() override;

    // Enter, Space and Escape.
    uint32_t OnMessage(uint32_t code, GUIB_Param a, GUIB_Param b) override;

    void SetTitle(const char* text);
    // Sets the box's own text and the message label's.
    void SetMessage(const char* text);
    // Makes the buttons of the answer masks in the flags, left to right OK, Yes, No, Cancel, centred at the foot
    // of the body; flags without any of them ask for OK. Buttons made before are released, so this is not for
    // use from inside a handler of the box's own buttons.
    void iMakeButtons(uint32_t flags);

    // Parts, without new references; a slot (0 OK, 1 Yes, 2 No, 3 Cancel) without a button gives null.
    c_GUIB_Button* GetButton(uint32_t slot) const { return slot < 4 ? m_Buttons[slot] : nullptr; }
    c_GUIB_TitleBar* GetTitleBar() const { return m_TitleBar; }
    c_GUIB_Label* GetMessageLabel() const { return m_Label; }
    c_GUIB_Panel* GetBody() const { return m_Body; }
    uint32_t GetAnswerFlags() const { return m_AnswerFlags; }
    int32_t GetButtonCount() const { return m_ButtonCount; }
    int32_t GetButtonWidth() const { return m_ButtonWidth; }
    int32_t GetButtonHeight() const { return m_ButtonHeight; }
    int32_t GetGap() const { return m_Gap; }

  private:
    c_GUIB_MessageBox(const GUIB_CreateInfo& info, int);
    static uint32_t iButtonHandler(c_GUIB_Object* object, GUIB_Param user, uint32_t code, GUIB_Param a, GUIB_Param b);
    // Sends the answer and closes the box; only the first answer counts.
    void iAnswer(uint32_t mask);

    c_GUIB_Panel* m_Body = nullptr;
    c_GUIB_Label* m_Label = nullptr;
    c_GUIB_TitleBar* m_TitleBar = nullptr;
    c_GUIB_Button* m_Buttons[4] = {};
    c_GUIB_Font* m_Font = nullptr;  // the font the box was measured with, for its texts; may be null
    int32_t m_ButtonWidth = 0;
    int32_t m_ButtonHeight = 0;
    int32_t m_Gap = 0;
    int32_t m_ButtonCount = 0;
    uint32_t m_AnswerFlags = 0;
    bool m_Answered = false;
};

// Makes a modal message box centred in the parent and answers it (null without a parent). The title and the
// message may be null. The handler, when given, is registered with the box as its user value; more can be added
// to the returned box. The box belongs to its parent and goes away by itself after its answer: take a reference
// to keep using the pointer beyond the next frame.
c_GUIB_MessageBox* MessageBox(c_GUIB_Object* parent, const char* title, const char* message, uint32_t flags,
                              GUIB_Handler handler);
