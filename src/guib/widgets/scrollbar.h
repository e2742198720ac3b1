// Scroll bar: a floating-point position inside a range, moved with two arrow buttons, by dragging a proportional
// thumb, by clicking the track and with the wheel. The list box, the tree view and the licence page follow it
// through its events. c_GUIB_ScrollBarBase keeps the value, the arrows, the layout and the pointer input and paints
// nothing; c_GUIB_ScrollBar adds the proportional thumb and paints the track and thumb.
#pragma once

#include <cstdint>

#include "guib/object.h"

class c_GUIB_Button;

// Orientation bits of ScrollParams.
enum : uint32_t {
    GUIB_SB_HORIZONTAL = 0x1,
    GUIB_SB_VERTICAL = 0x2,
    GUIB_SB_NOARROWS = 0x4,  // fixed at creation; SetParams does not change it
};

// Events sent to the handlers: a = the value truncated toward zero (as a signed 32-bit number), b = 0.
enum : uint32_t {
    GUIB_EV_SCROLL_CHANGED = 1025,  // by an arrow, the wheel, a track click, or the end of a thumb drag
    GUIB_EV_SCROLL_TRACK = 1026,    // while the thumb is being dragged
};

// Ids of the arrow images in the manager's image table: the normal look and the look under the pointer.
enum : uint32_t {
    GUIB_IMAGE_SCROLL_UP = 1,
    GUIB_IMAGE_SCROLL_UP_HOVER = 2,
    GUIB_IMAGE_SCROLL_DOWN = 3,
    GUIB_IMAGE_SCROLL_DOWN_HOVER = 4,
    GUIB_IMAGE_SCROLL_LEFT = 5,
    GUIB_IMAGE_SCROLL_LEFT_HOVER = 6,
    GUIB_IMAGE_SCROLL_RIGHT = 7,
    GUIB_IMAGE_SCROLL_RIGHT_HOVER = 8,
};

// The state an owner sets and reads. The position runs from min to max - page.
struct ScrollParams {
    float min;
    float max;    // end of the range
    float value;  // current position: the first visible unit (for a list, the first visible row)
    float page;   // size of the visible part; also the thumb's share of the range
    float step;   // one arrow click or one wheel notch
    uint32_t orientation;
};

class c_GUIB_ScrollBarBase : public c_GUIB_Object {
  public:
    ~c_GUIB_ScrollBarBase() override;

    void SetSize(int32_t width, int32_t height) override;
    void OnInput(uint32_t kind, const GUIB_Point* point, uint32_t state, const GUIB_Rect* clip) override;

    // 0, or 5 when min > max or the record is missing (nothing changes then). The value is kept inside the
    // range (max - page wins over min when the page is larger than the range). Sends no event.
    int SetParams(const ScrollParams* params);
    void GetParams(ScrollParams* params) const;

    // The layout in pixels along the bar, for owners that line things up with it.
    int32_t GetArrowSize() const { return m_ArrowSize; }
    int32_t GetTrackStart() const { return m_TrackStart; }
    int32_t GetTrackLength() const { return m_TrackLength; }
    int32_t GetThumbLength() const { return m_ThumbLength; }  // 0 when there is nothing to scroll
    int32_t GetThumbOffset() const { return m_ThumbOffset; }  // inside the track
    bool IsDragging() const { return m_Dragging; }
    // The first (up or left) or second (down or right) arrow button, without a new reference; null without arrows.
    c_GUIB_Button* GetArrow(int second) const { return m_Arrows[second ? 1 : 0]; }

  protected:
    // Only derived bars are created. Starts at min 0, max 99, value 0, step 1, page 0, without arrows, vertical
    // when the bar is not wider than high; the derived bar then runs the layout.
    explicit c_GUIB_ScrollBarBase(const GUIB_CreateInfo* info);

    // Arrows, track and thumb from the size and the state.
    void iLayout();

    enum : uint32_t {
        kModeProportional = 2,  // the thumb's length shows the page's share of the range
    };

    float m_Min = 0.0f;
    float m_Max = 99.0f;
    float m_Value = 0.0f;
    float m_Step = 1.0f;
    float m_Page = 0.0f;
    uint32_t m_Orientation = 0;
    uint32_t m_Mode = 0;
    c_GUIB_Button* m_Arrows[2] = {};  // children; the bar holds a reference of its own on each
    int32_t m_ArrowSize = 0;
    int32_t m_TrackStart = 0;
    int32_t m_TrackLength = 0;
    int32_t m_ThumbLength = 0;
    int32_t m_ThumbOffset = 0;
    int32_t m_GrabOffset = 0;  // where inside the thumb the drag took hold
    bool m_ThumbHovered = false;
    bool m_Dragging = false;
    bool m_ArrowImagesPending = true;

  private:
    static uint32_t iArrowEvent(c_GUIB_Object* arrow, GUIB_Param user, uint32_t code, GUIB_Param a, GUIB_Param b);
    void iArrowStep(bool second);
    void iLayoutArrows();
    void iLoadArrowImages();
    void iDropArrows();
    void iThumbOffsetFromValue();
    // Moves the thumb to a pixel offset in the track and the value with it; true when the value changed.
    bool iSetPositionFromPixel(int32_t offset);
    void iSend(uint32_t code);
};

class c_GUIB_ScrollBar : public c_GUIB_ScrollBarBase {
  public:
    // With arrows, proportional thumb and a page of 10.
    explicit c_GUIB_ScrollBar(const GUIB_CreateInfo* info);

    void Paint() override;
};
