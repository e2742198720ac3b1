// The frame that shows the keyboard's focus on a page view.
#include "wizard/keyfocus.h"

#include "wizard/bodyparts.h"

namespace {

GUIB_CreateInfo FrameRecord(c_GUIB_Object* body, int32_t top) {
    // A body of 200 by 100 with a top of 30 gives a frame 199 wide and 69 high, over rows 30 to
    // 98. A body too small for a frame gives a size of 0, not a negative one.
    const int32_t width = body->GetWidth() - 1, height = body->GetHeight() - 1 - top;
    return GUIB_CreateInfo{0,       top, width > 0 ? width : 0, height > 0 ? height : 0, 0, 0, body, body->GetManager(),
                           nullptr, 0};
}

}  // namespace

c_INST_FocusFrame::c_INST_FocusFrame(c_GUIB_Object* body, int32_t top) : c_INST_FocusFrame(FrameRecord(body, top)) {}

c_INST_FocusFrame::c_INST_FocusFrame(const GUIB_CreateInfo& info) : c_GUIB_Object(&info) {
    Show(false);
    MarkDirty();
}

void c_INST_FocusFrame::Paint() {
    if (!m_Surface) return;
    const int32_t w = m_Local.right, h = m_Local.bottom;
    m_Surface->SetDrawColor(0);
    // Clearing has to come before the edges, or it would wipe them.
    m_Surface->FillRect(0, 0, w, h);
    // An empty frame has no edges: w - 1 or h - 1 would be -1.
    if (w > 0 && h > 0) {
        m_Surface->SetDrawColor(INST_PAGE_TEXT_COLOUR);
        m_Surface->DrawLine(0, 0, w - 1, 0);
        m_Surface->DrawLine(w - 1, 0, w - 1, h - 1);
        m_Surface->DrawLine(w - 1, h - 1, 0, h - 1);
        m_Surface->DrawLine(0, h - 1, 0, 0);
    }
    Invalidate(nullptr);
}

uint32_t c_INST_FocusFrame::HitTest(int32_t, int32_t) {
    return 0;
}
