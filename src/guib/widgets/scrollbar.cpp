// Scroll bars: the value model and its clamping, the arrow buttons with their skin images, the proportional thumb
// and its drag, page jumps on the track, the wheel, and the paint of track and thumb.
#include "guib/widgets/scrollbar.h"

#include <cmath>

#include "guib/manager.h"
#include "guib/masterwindow.h"
#include "guib/widgets/button.h"
#include "guib/widgets/keepalive.h"
#include "guib/widgets/theme.h"

namespace {

// Pixels from a float: nearest, halves to even; kept far inside 32 bits whatever the owner's numbers are.
int32_t RoundPixels(float value) {
    // Tested first because fmin and fmax drop a NaN operand, so one would otherwise come out as
    // 1e9 pixels.
    if (std::isnan(value)) return 0;
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
    return int32_t(std::lrint(std::fmax(-1e9f, std::fmin(1e9f, value))));
}

// The event argument: the value truncated toward zero, saturated to 32 bits.
GUIB_Param EventValue(float value) {
    if (std::isnan(value)) return 0;
    // The limits are applied in double because INT32_MAX has no exact float: it would round up to
    // 2147483648 and overflow the cast. -2.7 becomes -2.
    const double v = std::trunc(std::fmax(double(INT32_MIN), std::fmin(double(INT32_MAX), double(value))));
    return GUIB_Param(int32_t(v));
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------
// Construction

c_GUIB_ScrollBarBase::c_GUIB_ScrollBarBase(const GUIB_CreateInfo* info) : c_GUIB_Object(info) {
    m_Orientation = GUIB_SB_NOARROWS | (m_Local.right <= m_Local.bottom ? GUIB_SB_VERTICAL : GUIB_SB_HORIZONTAL);
}

c_GUIB_ScrollBarBase::~c_GUIB_ScrollBarBase() {
    // Our own references; the children's first references go with the base class's teardown.
    for (c_GUIB_Button*& arrow : m_Arrows) {
        if (arrow) arrow->Release();
        arrow = nullptr;
    }
}

// The base constructor leaves the bar without arrows and runs no layout. Mode, page and the
// cleared no-arrows bit must be in place before iLayout, which creates the arrow buttons and sizes
// the thumb from them.
c_GUIB_ScrollBar::c_GUIB_ScrollBar(const GUIB_CreateInfo* info) : c_GUIB_ScrollBarBase(info) {
    m_Orientation &= ~GUIB_SB_NOARROWS;
    m_Mode = kModeProportional;
    m_Page = 10.0f;
    iLayout();
    MarkDirty();
}

// ---------------------------------------------------------------------------------------------------------------
// State

int c_GUIB_ScrollBarBase::SetParams(const ScrollParams* params) {
    if (!params || params->min > params->max) return SYS_ERR_ARGUMENT;
    float value = params->value;
    if (value < params->min) value = params->min;
    // Applied after the lower limit, so it has the last word: min 0, max 5, page 10 and value 3
    // end at -5.
    if (value > params->max - params->page) value = params->max - params->page;
    m_Min = params->min;
    m_Max = params->max;
    m_Value = value;
    m_Page = params->page;
    m_Step = params->step;

    const uint32_t axes = GUIB_SB_HORIZONTAL | GUIB_SB_VERTICAL;
    // Compared before the axis bits change below. Parameters with neither axis bit also count as
    // different, which only loads the current axis's images again.
    if ((params->orientation & axes) != (m_Orientation & axes)) m_ArrowImagesPending = true;
    if (params->orientation & GUIB_SB_HORIZONTAL)
        m_Orientation = (m_Orientation | GUIB_SB_HORIZONTAL) & ~GUIB_SB_VERTICAL;
    // Tested second, so vertical wins when both bits are given. The no-arrows bit passes through
    // both assignments untouched.
    if (params->orientation & GUIB_SB_VERTICAL)
        m_Orientation = (m_Orientation | GUIB_SB_VERTICAL) & ~GUIB_SB_HORIZONTAL;

    // The thumb's length and offset are derived from the values just stored, so they must be
    // worked out again before the next paint or hit test.
    iLayout();
    MarkDirty();
    return 0;
}

void c_GUIB_ScrollBarBase::GetParams(ScrollParams* params) const {
    if (params) *params = ScrollParams{m_Min, m_Max, m_Value, m_Page, m_Step, m_Orientation};
}

void c_GUIB_ScrollBarBase::SetSize(int32_t width, int32_t height) {
    if (width == m_Local.right && height == m_Local.bottom) return;
    c_GUIB_Object::SetSize(width, height);
    // The layout reads the size from m_Local, so it has to follow the base class's call.
    iLayout();
}

// Handlers run inside this call and may read or set the bar's parameters. Callers therefore store
// the value, move the thumb and mark the bar dirty first, and touch no member afterwards.
void c_GUIB_ScrollBarBase::iSend(uint32_t code) {
    RunHandlers(code, EventValue(m_Value), 0);
}

// ---------------------------------------------------------------------------------------------------------------
// Layout

void c_GUIB_ScrollBarBase::iLayout() {
    const bool horizontal = (m_Orientation & GUIB_SB_HORIZONTAL) != 0;
    m_TrackLength = horizontal ? m_Local.right : m_Local.bottom;
    if (m_Orientation & GUIB_SB_NOARROWS) {
        iDropArrows();
        m_ArrowSize = 0;
        m_TrackStart = 0;
    } else {
        iLayoutArrows();
        m_TrackStart = m_ArrowSize;
        // A bar 100 long with arrows of 16 gets a track that starts at 16 and is 68 long.
        m_TrackLength -= 2 * m_ArrowSize;
    }

    const float range = m_Max - m_Min;
    // Stays 0 when the page covers the whole range, which OnInput and Paint take as having no
    // thumb. Otherwise the thumb gets the page's share of the track: 68 pixels, page 10 and range
    // 99 give 6.87, so 7.
    m_ThumbLength = 0;
    if (m_Mode == kModeProportional && range > m_Page)
        m_ThumbLength = RoundPixels(float(m_TrackLength) * m_Page / range);
    // A negative page would give a negative thumb; no thumb is longer than its track.
    if (m_ThumbLength < 0) m_ThumbLength = 0;
    if (m_ThumbLength > m_TrackLength) m_ThumbLength = m_TrackLength;
    // Comes last because the offset depends on both the track length and the final thumb length.
    iThumbOffsetFromValue();
}

void c_GUIB_ScrollBarBase::iLayoutArrows() {
    const bool horizontal = (m_Orientation & GUIB_SB_HORIZONTAL) != 0;
    const int32_t width = m_Local.right, height = m_Local.bottom;
    const int32_t length = horizontal ? width : height, thickness = horizontal ? height : width;
    const uint32_t wanted = GUIB_ThemeNumber(m_Manager, GUIB_PROP_BAR_SIZE, 16);
    // Saturated before the cast, since a larger unsigned number would turn negative and end up as
    // size 0.
    int32_t size = wanted > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(wanted);
    if (size > thickness) size = thickness;
    // Half the length at most, so the two arrows cannot overlap: a bar 21 long gets arrows of 10
    // and a track of 1.
    if (size > length / 2) size = length / 2;
    if (size < 0) size = 0;
    m_ArrowSize = size;

    const GUIB_Rect rects[2] = {
        horizontal ? GUIB_Rect{0, 0, size, height} : GUIB_Rect{0, 0, width, size},
        horizontal ? GUIB_Rect{width - size, 0, width, height} : GUIB_Rect{0, height - size, width, height},
    };
    for (int i = 0; i < 2; ++i) {
        const GUIB_Rect& r = rects[i];
        const int32_t w = r.right - r.left, h = r.bottom - r.top;
        c_GUIB_Button*& arrow = m_Arrows[i];
        if (!arrow) {
            GUIB_CreateInfo info{.x = r.left,
                                 .y = r.top,
                                 .width = w,
                                 .height = h,
                                 .parent = this,
                                 .manager = m_Manager,
                                 .handler = iArrowEvent,
                                 .user = GUIB_Param(this)};
            arrow = new c_GUIB_Button(&info);
            // This second reference belongs to m_Arrows; the first stands for the parent's hold on
            // its child. iDropArrows gives back both, the destructor only this one.
            arrow->AddRef();
            continue;
        }
        // Only a real change reshapes an arrow: owners set the parameters often.
        if (arrow->GetWidth() != w || arrow->GetHeight() != h) arrow->SetSize(w, h);
        // The first arrow sits at 0,0 on either axis, so only the second one ever has to move.
        if (i == 1) arrow->SetPosition(r.left, r.top);
    }
    // Done once both buttons exist, and again only after SetParams has flagged a change of axis.
    if (m_ArrowImagesPending) iLoadArrowImages();
}

void c_GUIB_ScrollBarBase::iLoadArrowImages() {
    static const uint32_t kImages[2][2][2] = {
        {{GUIB_IMAGE_SCROLL_UP, GUIB_IMAGE_SCROLL_UP_HOVER}, {GUIB_IMAGE_SCROLL_DOWN, GUIB_IMAGE_SCROLL_DOWN_HOVER}},
        {{GUIB_IMAGE_SCROLL_LEFT, GUIB_IMAGE_SCROLL_LEFT_HOVER},
         {GUIB_IMAGE_SCROLL_RIGHT, GUIB_IMAGE_SCROLL_RIGHT_HOVER}},
    };
    // Icon slots of the button's looks: normal and disabled show the plain image, hovered and pressed the other.
    static const uint32_t kSlots[2][2] = {{0, 6}, {4, 7}};
    const int axis = (m_Orientation & GUIB_SB_HORIZONTAL) ? 1 : 0;
    for (int i = 0; i < 2; ++i) {
        if (!m_Arrows[i]) continue;
        for (int look = 0; look < 2; ++look) {
            // A missing image leaves the arrow without an icon for those looks (not the other axis's arrow).
            c_GUIB_Bitmap* image = nullptr;
            if (m_Manager && m_Manager->GetImage(kImages[axis][i][look], &image) != 0) image = nullptr;
            for (uint32_t slot : kSlots[look]) m_Arrows[i]->SetStateIcon(slot, image);
            // Gives back the reference that came with the lookup, once both slots of this look are
            // set.
            if (image) image->Release();
        }
    }
    m_ArrowImagesPending = false;
}

void c_GUIB_ScrollBarBase::iDropArrows() {
    for (c_GUIB_Button*& arrow : m_Arrows) {
        if (!arrow) continue;
        c_GUIB_Button* gone = arrow;
        // Cleared before the releases, so the bar holds no pointer to a button that may be gone.
        arrow = nullptr;
        gone->Release();  // ours
        gone->Release();  // the first one, which a parent holds for its child
    }
}

void c_GUIB_ScrollBarBase::iThumbOffsetFromValue() {
    const float span = m_Max - m_Min - m_Page;
    const int32_t free = m_TrackLength - m_ThumbLength;
    // Maps min..max - page onto the free pixels. With min 0, max 99, page 10, track 68 and thumb
    // 7, the value 44.5 is halfway along 61 free pixels: 30.5, rounded to 30. A zero span would
    // divide by zero, so the thumb rests at the start.
    m_ThumbOffset = span != 0.0f ? RoundPixels((m_Value - m_Min) / span * float(free)) : 0;
    if (m_ThumbOffset > free) m_ThumbOffset = free;
    if (m_ThumbOffset < 0) m_ThumbOffset = 0;
}

bool c_GUIB_ScrollBarBase::iSetPositionFromPixel(int32_t offset) {
    const int32_t free = m_TrackLength - m_ThumbLength;
    // A thumb as long as its track has nowhere to go: the value stays (and nothing is divided by 0).
    if (free <= 0) return false;
    if (offset < 0) offset = 0;
    if (offset > free) offset = free;
    m_ThumbOffset = offset;
    const float before = m_Value;
    // The inverse of iThumbOffsetFromValue, but in whole pixels: offset 30 of 61 free pixels with
    // a span of 89 gives about 43.77. The offset is stored as given, not derived back from the
    // value.
    m_Value = m_Min + (m_Max - m_Min - m_Page) * float(offset) / float(free);
    return m_Value != before;
}

// ---------------------------------------------------------------------------------------------------------------
// Input

uint32_t c_GUIB_ScrollBarBase::iArrowEvent(c_GUIB_Object* arrow, GUIB_Param user, uint32_t code, GUIB_Param,
                                           GUIB_Param) {
    if (code != GUIB_EV_BUTTON_CLICK && code != GUIB_EV_BUTTON_REPEAT) return 0;
    // The user argument is the bar itself, as iLayoutArrows passed it when it created the button.
    auto* bar = reinterpret_cast<c_GUIB_ScrollBarBase*>(user);
    bar->iArrowStep(arrow == bar->m_Arrows[1]);
    return 0;
}

void c_GUIB_ScrollBarBase::iArrowStep(bool second) {
    if (m_Page >= m_Max - m_Min) return;
    // Taken before iSend and kept until the method returns, because the owner's handlers run in
    // between and may let go of the bar.
    GUIB_KeepAlive hold(this);
    float value = second ? m_Value + m_Step : m_Value - m_Step;
    // Only the limit in the direction of travel is tested: value 85 with step 10 stops at 89 when
    // max - page is 89.
    if (second && value > m_Max - m_Page) value = m_Max - m_Page;
    if (!second && value < m_Min) value = m_Min;
    // At the end of the range a held arrow neither repaints nor sends events.
    if (value == m_Value) return;
    m_Value = value;
    iThumbOffsetFromValue();
    MarkDirty();
    iSend(GUIB_EV_SCROLL_CHANGED);
}

void c_GUIB_ScrollBarBase::OnInput(uint32_t kind, const GUIB_Point* point, uint32_t state, const GUIB_Rect*) {
    GUIB_KeepAlive hold(this);
    switch (kind) {
        case GUIM_MOUSEWHEEL: {
            // A positive wheel count moves toward min. The lower limit is applied last here, so
            // min wins when the page is larger than the range, unlike in SetParams.
            float value = m_Value - float(UnpackWheel(state)) * m_Step;
            if (value > m_Max - m_Page) value = m_Max - m_Page;
            if (value < m_Min) value = m_Min;
            if (value == m_Value) return;
            m_Value = value;
            iThumbOffsetFromValue();
            MarkDirty();
            iSend(GUIB_EV_SCROLL_CHANGED);
            return;
        }
        case GUIM_MOUSELEAVE:
            if (m_ThumbHovered) {
                m_ThumbHovered = false;
                MarkDirty();
            }
            return;
        case GUIM_MOUSEENTER:
            return;
        default:
            break;
    }
    if (!point) return;
    // Position along the bar, measured from the track's start like m_ThumbOffset; it is negative
    // over the first arrow.
    const int32_t p = ((m_Orientation & GUIB_SB_HORIZONTAL) ? point->x : point->y) - m_TrackStart;

    // The end of a drag is taken even when the owner took the thumb away meanwhile, so the capture never sticks.
    if (kind == GUIM_LBUTTONUP && m_Dragging) {
        ReleaseMouse();
        // The result is ignored: the closing event goes out even if the value has not moved since
        // the last track event, so owners can rely on it to end a drag.
        if (m_ThumbLength) iSetPositionFromPixel(p - m_GrabOffset);
        // Cleared before the event, so a handler that asks IsDragging gets false.
        m_Dragging = false;
        MarkDirty();
        iSend(GUIB_EV_SCROLL_CHANGED);
        return;
    }
    if (m_ThumbLength == 0) return;
    const bool onThumb = m_ThumbOffset <= p && p < m_ThumbOffset + m_ThumbLength;
    switch (kind) {
        case GUIM_MOUSEMOVE:
            if (m_Dragging) {
                // Subtracting the grab offset keeps the same spot of the thumb under the pointer:
                // taken 3 pixels in, with the pointer at 20, the thumb starts at 17.
                if (iSetPositionFromPixel(p - m_GrabOffset)) {
                    MarkDirty();
                    iSend(GUIB_EV_SCROLL_TRACK);
                }
            } else if (m_ThumbHovered != onThumb) {
                m_ThumbHovered = onThumb;
                MarkDirty();
            }
            return;
        case GUIM_LBUTTONDOWN:
        // The second press of a quick pair arrives as a double click; without this case it would
        // be lost.
        case GUIM_LBUTTONDBLCLK:
            if (onThumb) {
                CaptureMouse();
                m_Dragging = true;
                m_GrabOffset = p - m_ThumbOffset;
                MarkDirty();  // the thumb takes its dragged look
            } else if (iSetPositionFromPixel(p - m_ThumbLength / 2)) {
                // The jump has centred the thumb on the pointer: a click at 40 with a thumb of 7
                // puts it at 37, covering 37 to 43.
                MarkDirty();
                iSend(GUIB_EV_SCROLL_CHANGED);
            }
            return;
        default:
            return;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Paint

void c_GUIB_ScrollBar::Paint() {
    c_GUIB_Bitmap* surface = m_Surface;
    if (!surface) return;
    const int32_t w = m_Local.right, h = m_Local.bottom;
    // A disabled bar uses one colour for track and thumb, so only the frame sets the thumb apart.
    uint32_t track = m_FillColors[GUIB_SLOT_DISABLED], thumb = m_FillColors[GUIB_SLOT_DISABLED];
    if (!(m_Flags & GUIB_OF_DISABLED)) {
        track = m_FillColors[GUIB_SLOT_FIELD];
        // Dragging is tested before hovering, since both can be true at once.
        if (m_Dragging)
            thumb = m_FillColors[GUIB_SLOT_PRESSED];
        else if (m_ThumbHovered)
            thumb = m_FillColors[GUIB_SLOT_HOVER];
        else
            thumb = m_FillColors[GUIB_SLOT_NORMAL] |
                    0xFF000000u;  // the resting thumb is opaque even on a translucent theme
    }
    const int32_t start = m_TrackStart + m_ThumbOffset;
    const GUIB_Rect thumbRect = (m_Orientation & GUIB_SB_HORIZONTAL) ? GUIB_Rect{start, 0, start + m_ThumbLength, h}
                                                                     : GUIB_Rect{0, start, w, start + m_ThumbLength};

    surface->SetDrawColor(track);
    surface->FillRect(0, 0, w, h);
    // Set once as the draw colour for both the thumb's frame and the bar's outer frame.
    surface->SetDrawColor(m_FillColors[GUIB_SLOT_FRAME]);
    if (m_ThumbLength != 0) surface->FrameRectFilled(thumbRect, thumb);
    if (m_FrameStyle & GUIB_FRAME) surface->FrameRect(m_Local);
    Invalidate(nullptr);
}
