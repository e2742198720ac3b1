// Message boxes: the metrics taken from the parent's font, the layout of title bar, body, message and buttons,
// the answer by button or key, and the title bar that drags the box.
#include "guib/widgets/messagebox.h"

#include <algorithm>

#include "guib/font.h"
#include "guib/labels.h"
#include "guib/panel.h"
#include "guib/widgets/button.h"
#include "guib/widgets/keepalive.h"
#include "guib/widgets/label.h"
#include "guib/widgets/theme.h"

namespace {

// The buttons in slot order (left to right): answer mask and label id of the caption.
constexpr struct {
    uint32_t mask;
    int32_t label;
} kAnswers[4] = {{GUIB_MB_OK, GUIB_LABEL_OK},
                 {GUIB_MB_YES, GUIB_LABEL_YES},
                 {GUIB_MB_NO, GUIB_LABEL_NO},
                 {GUIB_MB_CANCEL, GUIB_LABEL_CANCEL}};
constexpr uint32_t kAllAnswers = GUIB_MB_OK | GUIB_MB_YES | GUIB_MB_NO | GUIB_MB_CANCEL;

enum : uint32_t {
    kKeyReturn = 13,
    kKeyEscape = 27,
    kKeySpace = 32,
};

// A box that asks for none of the four answers could never be answered: it gets OK.
uint32_t AnswerFlags(uint32_t flags) {
    return (flags & kAllAnswers) ? flags : GUIB_MB_OK;
}

int32_t CountAnswers(uint32_t flags) {
    int32_t count = 0;
    for (const auto& answer : kAnswers)
        if (flags & answer.mask) ++count;
    return count;
}

// Sizes of a box follow the line height of its parent's font: buttons a line and a quarter high and four times
// as wide, separated and surrounded by gaps of one button height. A parent without a usable font lends the
// default font; with none at all the title bar's height stands in for the line.
struct BoxMetrics {
    c_GUIB_Font* font;  // with a reference, or null
    int32_t line;
    int32_t buttonWidth;
    int32_t buttonHeight;
    int32_t gap;
    int32_t titleHeight;
};

c_GUIB_Font* UsableFont(c_GUIB_Font* font) {
    if (font && font->GetLineHeight() <= 0) {
        font->Release();
        font = nullptr;
    }
    return font;
}

BoxMetrics MeasureBox(c_GUIB_Object* parent, const c_GUIB_Manager* manager) {
    BoxMetrics m{};
    if (parent && parent->GetFont(GUIB_SLOT_NORMAL, &m.font) != 0) m.font = nullptr;
    m.font = UsableFont(m.font);
    if (!m.font) m.font = UsableFont(GUIB_ThemeFont(manager));
    m.titleHeight = int32_t(GUIB_ThemeNumber(manager, GUIB_PROP_BAR_SIZE, 16));
    m.line = m.font ? m.font->GetLineHeight() : m.titleHeight;
    m.buttonHeight = m.line + m.line / 4;
    m.buttonWidth = 4 * m.buttonHeight;
    m.gap = m.buttonHeight;
    return m;
}

// Room the box needs around its message: the title bar (or a gap, when the bar is lower than a gap) above it,
// a gap below it and the button row with a gap under it.
int32_t FrameHeight(const BoxMetrics& m) {
    return m.buttonHeight + 2 * m.gap + std::max(m.gap, m.titleHeight);
}

GUIB_CreateInfo WithoutSurface(const GUIB_CreateInfo* info) {
    GUIB_CreateInfo copy = info ? *info : GUIB_CreateInfo{};
    copy.flags |= GUIB_OF_NOSURFACE;
    return copy;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Title bar

c_GUIB_TitleBar::c_GUIB_TitleBar(const GUIB_CreateInfo* info) : c_GUIB_Object(info) {
    MarkDirty();
}

void c_GUIB_TitleBar::OnInput(uint32_t kind, const GUIB_Point* point, uint32_t, const GUIB_Rect*) {
    switch (kind) {
        case GUIM_LBUTTONDOWN: {
            if (!point || !m_Parent) break;
            CaptureMouse();
            m_Dragging = true;
            m_Grab = *point;
            ToRoot(&m_Grab);
            m_Parent->GetPosition(&m_Start.x, &m_Start.y);
            m_Bounds = GUIB_Rect{0, 0, 0, 0};
            if (c_GUIB_Object* root = GetRoot()) {
                m_Bounds = root->GetLocalRect();
                root->Release();
            }
            break;
        }
        case GUIM_MOUSEMOVE: {
            if (!m_Dragging || !point || !m_Parent) break;
            GUIB_Point now = *point;
            ToRoot(&now);
            if (m_Bounds.right > m_Bounds.left && m_Bounds.bottom > m_Bounds.top) {
                now.x = std::clamp(now.x, m_Bounds.left, m_Bounds.right - 1);
                now.y = std::clamp(now.y, m_Bounds.top, m_Bounds.bottom - 1);
            }
            m_Parent->SetPosition(m_Start.x + now.x - m_Grab.x, m_Start.y + now.y - m_Grab.y);
            break;
        }
        case GUIM_LBUTTONUP:
            m_Dragging = false;
            ReleaseMouse();
            break;
        default:
            break;
    }
}

void c_GUIB_TitleBar::Paint() {
    c_GUIB_Bitmap* surface = m_Surface;
    if (!surface) return;
    const int32_t w = m_Local.right, h = m_Local.bottom;
    surface->SetDrawColor(m_FillColors[GUIB_SLOT_FRAME]);
    surface->FrameRectFilled(m_Local, m_FillColors[GUIB_SLOT_BACKGROUND]);
    if (c_GUIB_Font* font = m_Fonts[GUIB_SLOT_NORMAL]) {
        const int32_t line = font->GetLineHeight();
        const int32_t top = (h - line) / 2;
        font->iOutTextRect(surface, m_TextColors[GUIB_SLOT_NORMAL], m_Text, GUIB_Rect{3, top, w - 4, top + line});
    }
    Invalidate(nullptr);
}

// ---------------------------------------------------------------------------------------------------------------
// Message box

c_GUIB_MessageBox::c_GUIB_MessageBox(const GUIB_CreateInfo* info) : c_GUIB_MessageBox(WithoutSurface(info), 0) {}

c_GUIB_MessageBox::c_GUIB_MessageBox(const GUIB_CreateInfo& info, int) : c_GUIB_Object(&info) {
    const BoxMetrics m = MeasureBox(m_Parent, m_Manager);
    m_Font = m.font;
    m_ButtonWidth = m.buttonWidth;
    m_ButtonHeight = m.buttonHeight;
    m_Gap = m.gap;
    const int32_t w = m_Local.right, h = m_Local.bottom, bar = m.titleHeight, gap = m.gap;

    // The texts are drawn with the font they were measured with, so that the message fits the box.
    GUIB_CreateInfo part{.width = w,
                         .height = bar,
                         .parent = this,
                         .manager = m_Manager,
                         .handler = iButtonHandler,
                         .user = GUIB_Param(this)};
    m_TitleBar = new c_GUIB_TitleBar(&part);
    m_TitleBar->SetTextColor(GUIB_SLOT_NORMAL, 0xFFFFFFFFu);
    m_TitleBar->SetFont(m_Font, GUIB_SLOT_NORMAL);

    part = GUIB_CreateInfo{.y = bar - 1, .width = w, .height = h - bar + 1, .parent = this, .manager = m_Manager};
    m_Body = new c_GUIB_Panel(&part);
    m_Body->SetColor(GUIB_SLOT_BACKGROUND, m_FillColors[GUIB_SLOT_FIELD]);

    part = GUIB_CreateInfo{.x = gap,
                           .y = bar - 1 + gap,
                           .width = w - 2 * gap,
                           .height = h - bar + 1 - m.buttonHeight - 2 * gap,
                           .parent = this,
                           .manager = m_Manager};
    m_Label = new c_GUIB_Label(&part);
    m_Label->SetFrameStyle(0);
    m_Label->SetColor(GUIB_SLOT_BACKGROUND, 0);
    m_Label->SetTextAlignment(GUIB_LABEL_WRAP);
    m_Label->SetFont(m_Font, GUIB_SLOT_NORMAL);

    SetFocus();
}

c_GUIB_MessageBox::~c_GUIB_MessageBox() {
    if (m_Font) m_Font->Release();
    m_Font = nullptr;
}

void c_GUIB_MessageBox::SetTitle(const char* text) {
    if (m_TitleBar) m_TitleBar->SetText(text);
}

void c_GUIB_MessageBox::SetMessage(const char* text) {
    SetText(text);
    if (m_Label) m_Label->SetText(text);
}

void c_GUIB_MessageBox::iMakeButtons(uint32_t flags) {
    for (c_GUIB_Button*& button : m_Buttons) {
        if (button) button->Release();
        button = nullptr;
    }
    m_AnswerFlags = AnswerFlags(flags);
    m_ButtonCount = CountAnswers(m_AnswerFlags);
    if (!m_Body) return;
    const int32_t count = m_ButtonCount;
    int32_t x = (m_Body->GetWidth() - (count - 1) * m_Gap - m_ButtonWidth * count) / 2;
    const int32_t y = m_Body->GetHeight() - m_Gap / 2 - m_ButtonHeight;
    for (int slot = 0; slot < 4; ++slot) {
        if (!(m_AnswerFlags & kAnswers[slot].mask)) continue;
        GUIB_CreateInfo info{.x = x,
                             .y = y,
                             .width = m_ButtonWidth,
                             .height = m_ButtonHeight,
                             .parent = m_Body,
                             .manager = m_Manager,
                             .handler = iButtonHandler,
                             .user = GUIB_Param(this)};
        c_GUIB_Button* button = new c_GUIB_Button(&info);
        button->SetText(GetLabel(kAnswers[slot].label));
        button->SetFont(m_Font, GUIB_SLOT_NORMAL);
        m_Buttons[slot] = button;
        x += m_Gap + m_ButtonWidth;
    }
}

uint32_t c_GUIB_MessageBox::iButtonHandler(c_GUIB_Object* object, GUIB_Param user, uint32_t code, GUIB_Param,
                                           GUIB_Param) {
    if (code != GUIB_EV_BUTTON_CLICK || !user) return 0;
    auto* box = reinterpret_cast<c_GUIB_MessageBox*>(user);
    for (int slot = 0; slot < 4; ++slot)
        if (object && box->m_Buttons[slot] == object) {
            box->iAnswer(kAnswers[slot].mask);
            return 1;
        }
    return 0;
}

void c_GUIB_MessageBox::iAnswer(uint32_t mask) {
    if (m_Answered) return;
    m_Answered = true;
    // An answered box holds the input no more: what the user does next, even before the next frame takes the box
    // away, reaches the window below.
    m_Flags &= ~GUIB_OF_MODAL;
    GUIB_KeepAlive hold(this);  // a handler may take the box's parent, and with it the box, away
    RunHandlers(GUIB_EV_MESSAGEBOX_ANSWER, mask, 0);
    Close();
}

uint32_t c_GUIB_MessageBox::OnMessage(uint32_t code, GUIB_Param a, GUIB_Param b) {
    if (code == GUIM_KEYDOWN) {
        const uint32_t key = uint32_t(a) & 0xFFFF;
        if (key == kKeyReturn || key == kKeySpace) {
            if (m_ButtonCount == 1)
                for (const auto& answer : kAnswers)
                    if (m_AnswerFlags & answer.mask) iAnswer(answer.mask);
            return 1;
        }
        if (key == kKeyEscape) {
            if (m_AnswerFlags & GUIB_MB_CANCEL)
                iAnswer(GUIB_MB_CANCEL);
            else if (m_AnswerFlags & GUIB_MB_NO)
                iAnswer(GUIB_MB_NO);
            return 1;
        }
    }
    return c_GUIB_Object::OnMessage(code, a, b);
}

// ---------------------------------------------------------------------------------------------------------------
// MessageBox

c_GUIB_MessageBox* MessageBox(c_GUIB_Object* parent, const char* title, const char* message, uint32_t flags,
                              GUIB_Handler handler) {
    if (!parent) return nullptr;
    c_GUIB_Manager* manager = parent->GetManager();
    const BoxMetrics m = MeasureBox(parent, manager);
    const int32_t pw = parent->GetWidth(), ph = parent->GetHeight(), gap = m.gap;
    const int32_t count = CountAnswers(AnswerFlags(flags));
    const int32_t row = count * (m.buttonWidth + gap) - gap;

    int32_t titleWidth = 0;
    if (m.font && title && *title) {
        GUIB_Rect box{0, 0, pw, ph};
        m.font->MeasureText(GUIB_TEXT_8BIT, title, &box, GUIB_ALIGN_LEFT | GUIB_ALIGN_TOP);
        titleWidth = std::max(0, std::min(box.right - box.left, pw - 2 * gap));
    }
    // The message takes one line as wide as it needs, or wraps at the widest the parent allows. Its label keeps
    // three pixels of its width for margins, so wrapping is measured at that narrower width. A message too long
    // for the parent's height is cut (the label ends it with "...") so that the buttons stay in view.
    int32_t messageWidth = 0, messageHeight = 0;
    if (m.font && message && *message) {
        GUIB_Rect box{0, 0, pw, ph};
        m.font->MeasureText(GUIB_TEXT_8BIT, message, &box, GUIB_ALIGN_LEFT | GUIB_ALIGN_TOP);
        messageWidth = box.right - box.left + 3;
        messageHeight = box.bottom - box.top;
        if (messageWidth + 2 * gap > pw) {
            messageWidth = std::max(pw - 2 * gap, 4);
            messageHeight = m.font->MeasureWrappedHeight(GUIB_TEXT_8BIT, message, messageWidth - 3);
        }
        const int32_t room = ph - FrameHeight(m);
        if (messageHeight > room) messageHeight = std::max(room, m.line);
    }
    const int32_t width = std::max({row, messageWidth, titleWidth}) + 2 * gap;
    const int32_t height = messageHeight + FrameHeight(m);
    if (m.font) m.font->Release();

    GUIB_CreateInfo info{.x = (pw - width) / 2,
                         .y = (ph - height) / 2,
                         .width = width,
                         .height = height,
                         .flags = GUIB_OF_MODAL,
                         .parent = parent,
                         .manager = manager};
    auto* box = new c_GUIB_MessageBox(&info);
    if (handler) box->AddHandler(handler, GUIB_Param(box));
    box->SetTitle(title);
    box->SetMessage(message);
    box->iMakeButtons(flags);
    return box;
}
