// Rectangles of the toolkit: left, top, right, bottom as signed 32-bit values, right and bottom exclusive.
#pragma once

#include <cstdint>

struct GUIB_Rect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// 1 when left <= x < right and top <= y < bottom, else 0.
int PtInRect(const GUIB_Rect* rect, int32_t x, int32_t y);
// 0 when a and b are disjoint (a unchanged); otherwise a becomes their intersection and the answer is 1.
int IntersectRect(GUIB_Rect* a, const GUIB_Rect* b);
