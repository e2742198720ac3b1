// Progress bars: the value, its percent text, and the filled and empty parts of the bar.
#include "guib/widgets/progressbar.h"

#include "guib/font.h"

// The constructor only marks the bar dirty. SetValue later keeps the number and its text up to
// date, and Paint turns them into pixels, working out the filled length afresh each time.
c_GUIB_ProgressBar::c_GUIB_ProgressBar(const GUIB_CreateInfo* info) : c_GUIB_Object(info) {
    MarkDirty();
}

void c_GUIB_ProgressBar::SetValue(int32_t value, uint32_t flags) {
    if (value < m_Min) value = m_Min;
    if (value > m_Max) value = m_Max;
    // Compared after clamping, so 120 on a bar already at a maximum of 100 ends here, with no new
    // text and no repaint.
    if (value == m_Current) return;
    m_Current = value;
    m_Percent = (m_Current - m_Min) * 100 / m_Range;
    if (m_Percent > 100) m_Percent = 100;
    // Right-aligned in three places: "  7 %", " 42 %", "100 %".
    char* text = m_PercentText;
    // The three cases leave p at 2, so the units digit lands in text[2] before the fixed tail: 42
    // writes a space and '4', then '2'.
    int p = 0;
    if (m_Percent < 100) text[p++] = ' ';
    if (m_Percent < 10) text[p++] = ' ';
    if (m_Percent >= 100) text[p++] = char('0' + m_Percent / 100);
    if (m_Percent >= 10) text[p++] = char('0' + m_Percent / 10 % 10);
    text[p] = char('0' + m_Percent % 10);
    text[3] = ' ';
    text[4] = '%';
    text[5] = 0;
    // A silent change still updates the value and text; they show at the next Paint.
    if (!(flags & GUIB_PROGRESS_SILENT)) MarkDirty();
}

// Taken from the present size and frame, so a bar that was resized or framed after its last value still fills
// its share.
int32_t c_GUIB_ProgressBar::iBarLength() const {
    // Must match the right edge Paint uses: 201 pixels with a frame give a span of 200, so 42 of
    // 100 fills 84. The 64-bit span keeps the product from overflowing.
    const int64_t span = (m_FrameStyle & GUIB_FRAME) ? m_Local.right - 1 : m_Local.right;
    return int32_t(span * (m_Current - m_Min) / m_Range);
}

void c_GUIB_ProgressBar::Paint() {
    c_GUIB_Bitmap* surface = m_Surface;
    if (!surface) return;
    const int32_t w = m_Local.right, h = m_Local.bottom;
    const bool frame = (m_FrameStyle & GUIB_FRAME) != 0;
    const int32_t right = frame ? w - 1 : w, bottom = frame ? h - 1 : h;
    const int32_t length = iBarLength();
    if (length > 0) {
        surface->SetDrawColor(m_FillColors[GUIB_SLOT_HOVER]);
        surface->FillRect(0, 0, length, bottom);
    }
    if (length < right) {
        surface->SetDrawColor(m_FillColors[GUIB_SLOT_NORMAL]);
        surface->FillRect(length, 0, right, bottom);
    }
    // Drawn after the fills, which start at 0, 0 and would otherwise cover the frame's left and
    // top edges.
    if (frame) {
        surface->SetDrawColor(m_FillColors[GUIB_SLOT_FRAME]);
        surface->FrameRect(m_Local);
    }
    if (c_GUIB_Font* font = m_Fonts[GUIB_SLOT_NORMAL]) {
        GUIB_Rect box{0, 0, w, h};
        font->MeasureText(GUIB_TEXT_8BIT, m_PercentText, &box, GUIB_ALIGN_HCENTRE | GUIB_ALIGN_VCENTRE);
        font->DrawText(surface, m_TextColors[GUIB_SLOT_NORMAL], GUIB_TEXT_8BIT, box.left, box.top, m_PercentText);
    }
    Invalidate(nullptr);
}
