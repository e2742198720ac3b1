// Check boxes: layout of the box and caption, press and release, and the box with its cross.
#include "guib/widgets/checkbox.h"

#include "guib/font.h"
#include "guib/widgets/keepalive.h"
#include "guib/widgets/theme.h"

c_GUIB_CheckBox::c_GUIB_CheckBox(const GUIB_CreateInfo* info) : c_GUIB_Object(info) {
    m_FillColors[GUIB_SLOT_BACKGROUND] = 0;  // transparent around the box and caption
    m_Font = GUIB_ThemeFont(m_Manager);
    MarkDirty();
}

c_GUIB_CheckBox::~c_GUIB_CheckBox() {
    if (m_Font) m_Font->Release();
    m_Font = nullptr;
}

void c_GUIB_CheckBox::SetCaption(const char* text) {
    SetText(text);
    iLayout();
    MarkDirty();
}

void c_GUIB_CheckBox::SetCheckState(uint32_t state) {
    if (state > 2 || state == m_State) return;
    m_State = state;
    MarkDirty();
}

void c_GUIB_CheckBox::SetSize(int32_t width, int32_t height) {
    c_GUIB_Object::SetSize(width, height);
    if (m_BoxRect.right > m_BoxRect.left) iLayout();
}

// The box sits left, centred on the first caption line; the caption starts one and a half box sizes in and is
// as wide as its text, so that clicks right of it miss. A caption wider than its room wraps over the height the
// box was given.
void c_GUIB_CheckBox::iLayout() {
    const int32_t box = int32_t(GUIB_ThemeNumber(m_Manager, GUIB_PROP_BOX_SIZE, 10));
    const int32_t margin = box + box / 2;
    const int32_t w = m_Local.right, h = m_Local.bottom;
    GUIB_Rect text{0, 0, w - margin, h};
    int32_t line = 0;
    if (m_Font) {
        m_Font->MeasureText(GUIB_TEXT_WIDE, m_Text, &text, GUIB_ALIGN_LEFT | GUIB_ALIGN_TOP);
        line = m_Font->GetLineHeight();
    } else {
        text.right = 0;
    }
    m_Wrapped = text.right > w - margin;
    const int32_t right = m_Wrapped ? w - margin : text.right;
    m_TextRect = GUIB_Rect{margin, 0, right + margin, h};
    const int32_t top = (line - box + 1) / 2;
    m_BoxRect = GUIB_Rect{0, top, box, top + box};
}

uint32_t c_GUIB_CheckBox::HitTest(int32_t x, int32_t y) {
    return PtInRect(&m_Local, x, y) && (PtInRect(&m_BoxRect, x, y) || PtInRect(&m_TextRect, x, y)) ? 1 : 0;
}

void c_GUIB_CheckBox::OnInput(uint32_t kind, const GUIB_Point*, uint32_t, const GUIB_Rect*) {
    switch (kind) {
        case GUIM_LBUTTONDOWN:
        case GUIM_LBUTTONDBLCLK:
            CaptureMouse();
            m_Pressed = true;
            break;
        case GUIM_LBUTTONUP: {
            // Where the pointer is at the release does not matter: a press on the box and a release anywhere toggles.
            const bool toggle = m_Pressed;
            m_Pressed = false;
            GUIB_KeepAlive hold(this);  // a handler may close the box or its dialog
            ReleaseMouse();
            if (toggle) {
                m_State = m_State == 0 ? 1 : 0;
                MarkDirty();
                RunHandlers(GUIB_EV_CHECKBOX_TOGGLE, m_State, 0);
            }
            break;
        }
        case GUIM_MOUSEENTER:
        case GUIM_MOUSELEAVE:
            MarkDirty();
            break;
        default:
            break;
    }
}

void c_GUIB_CheckBox::Paint() {
    c_GUIB_Bitmap* surface = m_Surface;
    if (!surface) return;
    surface->SetDrawColor(m_FillColors[GUIB_SLOT_BACKGROUND]);
    surface->FillRect(m_Local);

    uint32_t fill = m_FillColors[GUIB_SLOT_NORMAL], textColour = m_TextColors[GUIB_SLOT_NORMAL];
    if (m_Flags & GUIB_OF_DISABLED) {
        fill = m_FillColors[GUIB_SLOT_DISABLED];
        textColour = m_TextColors[GUIB_SLOT_DISABLED];
    } else if (m_Flags & GUIB_OF_HOVER) {
        fill = m_FillColors[GUIB_SLOT_HOVER];
        textColour = m_TextColors[GUIB_SLOT_PRESSED];
    }
    const GUIB_Rect& b = m_BoxRect;
    surface->SetDrawColor(m_FillColors[GUIB_SLOT_FRAME]);
    if (b.right > b.left && b.bottom > b.top) surface->FrameRectFilled(b, fill);  // laid out by SetCaption
    if (m_State == 1) {
        surface->DrawLine(b.right - 3, b.top + 2, b.left + 2, b.bottom - 3);
        surface->DrawLine(b.left + 2, b.top + 2, b.right - 3, b.bottom - 3);
    }
    if (m_Font && m_TextRect.right - m_TextRect.left > 1) {
        if (m_Wrapped)
            m_Font->iOutTextRect(surface, textColour, GUIB_TEXT_WIDE, m_Text, m_TextRect);
        else
            m_Font->DrawText(surface, textColour, GUIB_TEXT_WIDE, m_TextRect.left, m_TextRect.top, m_Text);
    }
    Invalidate(nullptr);
}
