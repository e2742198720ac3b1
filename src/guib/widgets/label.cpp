// Labels: background, optional frame, and the text in font slot 0.
#include "guib/widgets/label.h"

#include "guib/font.h"

c_GUIB_Label::c_GUIB_Label(const GUIB_CreateInfo* info) : c_GUIB_Object(info) {
    MarkDirty();
}

void c_GUIB_Label::Paint() {
    c_GUIB_Bitmap* surface = m_Surface;
    if (!surface) return;
    const int32_t w = m_Local.right, h = m_Local.bottom;
    const bool enabled = !(m_Flags & GUIB_OF_DISABLED);
    const uint32_t textColour = enabled ? m_TextColors[GUIB_SLOT_NORMAL] : m_TextColors[GUIB_SLOT_DISABLED];
    surface->SetDrawColor(enabled ? m_FillColors[GUIB_SLOT_BACKGROUND] : m_FillColors[GUIB_SLOT_DISABLED]);
    surface->FillRect(m_Local);

    GUIB_Rect rect{2, 0, w - 1, h - 1};
    if (m_FrameStyle & GUIB_FRAME) {
        surface->SetDrawColor(m_FillColors[GUIB_SLOT_FRAME]);
        surface->FrameRect(m_Local);
        rect = GUIB_Rect{3, 1, w - 2, h - 2};
    }
    c_GUIB_Font* font = m_Fonts[GUIB_SLOT_NORMAL];
    if (m_Text && font) {
        // A line taller than the label shows its middle, whatever the alignment asks for; wrapped text then
        // shows its first line that way too (it would not be drawn at all otherwise).
        uint32_t alignment = m_TextAlignment;
        if (font->GetLineHeight() > rect.bottom - rect.top)
            alignment = (alignment & ~(GUIB_ALIGN_TOP | GUIB_ALIGN_BOTTOM)) | GUIB_ALIGN_VCENTRE;
        if (alignment == GUIB_LABEL_WRAP) {
            font->iOutTextRect(surface, textColour, m_Text, rect);
        } else {
            GUIB_Rect box = rect;
            font->MeasureText(GUIB_TEXT_WIDE, m_Text, &box, alignment);
            font->DrawText(surface, textColour, GUIB_TEXT_WIDE, box.left, box.top, m_Text);
        }
    }
    Invalidate(nullptr);
}
