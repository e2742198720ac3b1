// Push buttons: press and capture, the pressed look while the pointer stays over the button, click on release,
// auto-repeat on the timer tick, and the [icon][caption] group centred in the face.
#include "guib/widgets/button.h"

#include "guib/font.h"
#include "guib/widgets/keepalive.h"
#include "guib/widgets/theme.h"

c_GUIB_Button::c_GUIB_Button(const GUIB_CreateInfo* info) : c_GUIB_Object(info) {
    m_Flags &= ~GUIB_OF_FOCUSABLE;
    MarkDirty();
}

c_GUIB_Button::~c_GUIB_Button() {
    for (c_GUIB_Bitmap*& icon : m_Icons) {
        if (icon) icon->Release();
        icon = nullptr;
    }
}

int c_GUIB_Button::SetStateIcon(uint32_t slot, c_GUIB_Bitmap* icon) {
    if (slot >= GUIB_SLOTS) return GUIB_ERR_RANGE;
    // The new reference is taken before the old one is dropped, so setting the icon a slot already
    // holds cannot free it in between.
    if (icon) icon->AddRef();
    if (m_Icons[slot]) m_Icons[slot]->Release();
    m_Icons[slot] = icon;
    MarkDirty();
    return 0;
}

uint32_t c_GUIB_Button::HitTest(int32_t x, int32_t y) {
    return PtInRect(&m_Local, x, y) ? 1 : 0;
}

void c_GUIB_Button::OnInput(uint32_t kind, const GUIB_Point* point, uint32_t, const GUIB_Rect*) {
    switch (kind) {
        case GUIM_LBUTTONDOWN:
        case GUIM_LBUTTONDBLCLK:
            CaptureMouse();
            // A double click starts a press like a single one, so the second of two quick clicks
            // also ends in a click event on release.
            m_Press = kPressedLook | kCaptured;
            m_RepeatDeadline = GetTicks() + GUIB_ThemeNumber(m_Manager, GUIB_PROP_REPEAT_DELAY, 250);
            MarkDirty();
            break;
        case GUIM_MOUSEMOVE:
            if (!(m_Press & kCaptured) || !point) break;
            // Under capture, moves also arrive from outside the face, so the look is worked out
            // again from the position; sliding off and back restores it, and the release reads it
            // to decide on a click.
            m_Press = HitTest(point->x, point->y) ? (m_Press | kPressedLook) : (m_Press & ~kPressedLook);
            MarkDirty();
            break;
        case GUIM_MOUSEENTER:
            if (m_Press & kCaptured) m_Press |= kPressedLook;
            MarkDirty();
            break;
        case GUIM_MOUSELEAVE:
            if (m_Press & kCaptured) m_Press &= ~kPressedLook;
            MarkDirty();
            break;
        case GUIM_LBUTTONUP: {
            if (!(m_Press & kCaptured)) break;
            // The look is saved and m_Press cleared before the capture is released and handlers
            // run, so anything they send back here finds the button idle.
            const bool click = (m_Press & kPressedLook) != 0;
            m_Press = 0;
            MarkDirty();
            GUIB_KeepAlive hold(this);  // a handler may close the button or its dialog
            ReleaseMouse();
            if (click) RunHandlers(GUIB_EV_BUTTON_CLICK, 0, 0);
            break;
        }
        default:
            break;
    }
}

uint32_t c_GUIB_Button::OnMessage(uint32_t code, GUIB_Param a, GUIB_Param b) {
    // With the default times, a press at 1000 sets the deadline to 1250; a tick at 1260 fires and
    // moves it to 1310. Counting from the tick, not the old deadline, means a late tick gives one
    // repeat, not a burst.
    if (code == GUIM_TICK && (m_Press & kPressedLook) && (m_Flags & GUIB_OF_HOVER) && m_RepeatDeadline < uint32_t(a)) {
        m_RepeatDeadline = uint32_t(a) + GUIB_ThemeNumber(m_Manager, GUIB_PROP_REPEAT_PERIOD, 50);
        GUIB_KeepAlive hold(this);
        RunHandlers(GUIB_EV_BUTTON_REPEAT, 0, 0);
        return 1;
    }
    return c_GUIB_Object::OnMessage(code, a, b);
}

uint32_t c_GUIB_Button::iVisualSlot() const {
    const bool hovered = (m_Flags & GUIB_OF_HOVER) != 0;
    // Disabled is tested first, so it wins over hover and press.
    if (m_Flags & GUIB_OF_DISABLED) return GUIB_SLOT_DISABLED;
    if ((m_Press & kPressedLook) && hovered) return GUIB_SLOT_PRESSED;
    if (hovered) return GUIB_SLOT_HOVER;
    return GUIB_SLOT_NORMAL;
}

void c_GUIB_Button::Paint() {
    c_GUIB_Bitmap* surface = m_Surface;
    if (!surface) return;
    const int32_t w = m_Local.right, h = m_Local.bottom;
    const uint32_t slot = iVisualSlot();
    // Pressed but not hovered keeps the normal face and icon with the hover text colour.
    const uint32_t textSlot = ((m_Press & kPressedLook) && slot == GUIB_SLOT_NORMAL) ? GUIB_SLOT_HOVER : slot;

    surface->SetDrawColor(m_FillColors[slot]);
    if (m_FrameStyle & GUIB_FRAME) {
        surface->FillRect(1, 1, w - 1, h - 1);
        surface->SetDrawColor(m_FillColors[GUIB_SLOT_FRAME]);
        surface->DrawLine(0, 0, w - 1, 0);
        surface->DrawLine(w - 1, 1, w - 1, h - 2);
        surface->DrawLine(w - 1, h - 1, 0, h - 1);
        surface->DrawLine(0, h - 2, 0, 1);
    } else {
        surface->FillRect(0, 0, w, h);
    }

    c_GUIB_Bitmap* icon = m_Icons[slot];
    const int32_t iw = icon ? icon->GetWidth() : 0, ih = icon ? icon->GetHeight() : 0;
    // Without a caption this centres the icon alone: w 100 and iw 16 give x 58, and the icon is
    // drawn at 42.
    int32_t x = (w + iw) / 2;
    c_GUIB_Font* font = m_Fonts[GUIB_SLOT_NORMAL];
    if (m_Text && font) {
        // Centring the text in a box widened by iw leaves room for the icon on its left. With w
        // 100, iw 16 and text 40 wide, the text starts at 38 and the icon at 22, so the group
        // spans 22..78.
        GUIB_Rect box{0, 0, w + iw, h};
        font->MeasureText(GUIB_TEXT_WIDE, m_Text, &box, GUIB_ALIGN_HCENTRE | GUIB_ALIGN_VCENTRE);
        font->DrawText(surface, m_TextColors[textSlot], GUIB_TEXT_WIDE, box.left, box.top, m_Text);
        x = box.left;
    }
    if (icon) icon->BlendRect(surface, x - iw, (h - ih) / 2, 0, 0, iw, ih);
    Invalidate(nullptr);
}
