// The simplest concrete object: a rectangle filled with a colour and/or a background image, with an optional
// one-pixel frame.
#pragma once

#include <cstdint>

#include "guib/object.h"

// Background flags: placement in bits 0..2, and whether the caller's bitmap is taken by reference.
enum : uint32_t {
    GUIB_BG_TOPLEFT = 0,
    GUIB_BG_TILED = 1,
    GUIB_BG_CENTRED = 2,
    GUIB_BG_STRETCHED = 4,
    GUIB_BG_PLACEMENT = 7,
    GUIB_BG_REFERENCE = 0x10,
};

struct GUIB_PanelBackground {
    uint32_t colour;
    c_GUIB_Bitmap* bitmap;  // or null
    uint32_t flags;
};

class c_GUIB_Panel : public c_GUIB_Object {
  public:
    explicit c_GUIB_Panel(const GUIB_CreateInfo* info);
    ~c_GUIB_Panel() override;

    void Paint() override;

    // 0, or 5 for the placements 3, 5, 6 and 7 (nothing changes then).
    int SetBackground(const GUIB_PanelBackground* background);
    // The bitmap without a new reference.
    void GetBackground(GUIB_PanelBackground* background) const;

  private:
    c_GUIB_Bitmap* m_Background = nullptr;
    uint32_t m_BackgroundFlags = 0;
};
