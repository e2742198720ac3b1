// Panels: background colour, background image (top-left, tiled, centred or stretched) and frame.
#include "guib/panel.h"

// Fills an object's surface with a colour, an optional image and an optional one-pixel frame.
// SetBackground stores the look and marks the panel dirty without drawing; Paint later turns the
// stored state into pixels and invalidates the panel. The panel holds one reference to its image,
// dropped on replacement or destruction.
c_GUIB_Panel::c_GUIB_Panel(const GUIB_CreateInfo* info) : c_GUIB_Object(info) {
    m_Flags &= ~GUIB_OF_FOCUSABLE;
    MarkDirty();
}

c_GUIB_Panel::~c_GUIB_Panel() {
    if (m_Background) m_Background->Release();
    m_Background = nullptr;
}

int c_GUIB_Panel::SetBackground(const GUIB_PanelBackground* background) {
    if (!background) return SYS_ERR_ARGUMENT;
    // The placement is checked before any field changes, so a rejected call leaves the old
    // background intact.
    const uint32_t placement = background->flags & GUIB_BG_PLACEMENT;
    if (placement != GUIB_BG_TOPLEFT && placement != GUIB_BG_TILED && placement != GUIB_BG_CENTRED &&
        placement != GUIB_BG_STRETCHED)
        return GUIB_ERR_PLACEMENT;
    // Both values must be read before the fields are overwritten. The repaint is skipped only if
    // there was no image before, there is none now, and colour and flags match; removing an image
    // therefore still repaints.
    const bool hadBitmap = m_Background != nullptr;
    const bool sameLook =
        m_FillColors[GUIB_SLOT_BACKGROUND] == background->colour && m_BackgroundFlags == background->flags;
    if (m_Background) m_Background->Release();
    m_Background = nullptr;
    m_FillColors[GUIB_SLOT_BACKGROUND] = background->colour;
    m_BackgroundFlags = background->flags;
    if (background->bitmap) {
        if (background->flags & GUIB_BG_REFERENCE) {
            background->bitmap->AddRef();
            m_Background = background->bitmap;
            // The bit only says how to take over the bitmap, so it is not kept with the placement.
            m_BackgroundFlags &= ~GUIB_BG_REFERENCE;
        } else {
            m_Background = new c_GUIB_Bitmap(*background->bitmap);
        }
        // Scaling happens here, to the panel's current size; Paint just copies the result at 0, 0.
        if (placement == GUIB_BG_STRETCHED) m_Background->Stretch(m_Local.right, m_Local.bottom);
    }
    // A new colour must show too, not only a new image.
    if (!m_Background && !hadBitmap && sameLook) return 0;
    MarkDirty();
    return 0;
}

void c_GUIB_Panel::GetBackground(GUIB_PanelBackground* background) const {
    if (!background) return;
    background->colour = m_FillColors[GUIB_SLOT_BACKGROUND];
    // No reference is added, so a caller that keeps the bitmap needs its own AddRef.
    background->bitmap = m_Background;
    background->flags = m_BackgroundFlags;
}

void c_GUIB_Panel::Paint() {
    c_GUIB_Bitmap* surface = m_Surface;
    if (!surface) return;
    const int32_t width = m_Local.right, height = m_Local.bottom;
    const bool framed = (m_FrameStyle & GUIB_FRAME) != 0;
    const GUIB_Rect inner = framed ? GUIB_Rect{1, 1, width - 1, height - 1} : GUIB_Rect{0, 0, width, height};
    const uint32_t background = m_FillColors[GUIB_SLOT_BACKGROUND];
    int32_t bw = 0, bh = 0;
    if (m_Background) m_Background->GetSize(&bw, &bh);

    if (m_Background && bw > 0 && bh > 0) {
        if ((m_BackgroundFlags & GUIB_BG_PLACEMENT) == GUIB_BG_TILED) {
            // Tiles start inside the frame but may run past inner.right or inner.bottom; the frame
            // is drawn last and covers its edge again.
            for (int32_t x = inner.left; x < inner.right; x += bw)
                for (int32_t y = inner.top; y < inner.bottom; y += bh)
                    m_Background->CopyRect(surface, x, y, 0, 0, bw, bh);
        } else {
            int32_t x0 = 0, y0 = 0;
            if ((m_BackgroundFlags & GUIB_BG_PLACEMENT) == GUIB_BG_CENTRED) {
                x0 = (width - bw) / 2;
                y0 = (height - bh) / 2;
            }
            // Only the strips around the image are filled. Width 100 and image width 40 give x0 =
            // 30 and x1 = 70; image width 140 gives x0 = -20 and no side strips.
            const int32_t x1 = x0 + bw, y1 = y0 + bh;
            surface->SetDrawColor(background);
            if (x0 > 0) surface->FillRect(0, 0, x0, height);
            if (y0 > 0) surface->FillRect(x0, 0, x1, y0);
            if (x1 < width) surface->FillRect(x1, 0, width, height);
            if (y1 < height) surface->FillRect(x0, y1, x1, height);
            m_Background->CopyRect(surface, x0, y0, 0, 0, bw, bh);
        }
    } else {
        surface->SetDrawColor(background);
        surface->FillRect(inner);
    }
    if (framed) {
        surface->SetDrawColor(m_FillColors[GUIB_SLOT_FRAME]);
        surface->DrawLine(0, 0, width - 1, 0);
        surface->DrawLine(width - 1, 1, width - 1, height - 2);
        surface->DrawLine(width - 1, height - 1, 0, height - 1);
        surface->DrawLine(0, height - 2, 0, 1);
    }
    Invalidate(nullptr);
}
