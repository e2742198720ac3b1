// Rectangle helpers shared by the whole toolkit (right and bottom exclusive).
#include "guib/rect.h"

#include <algorithm>

int PtInRect(const GUIB_Rect* rect, int32_t x, int32_t y) {
    if (!rect) return 0;
    return rect->left <= x && x < rect->right && rect->top <= y && y < rect->bottom ? 1 : 0;
}

int IntersectRect(GUIB_Rect* a, const GUIB_Rect* b) {
    if (!a || !b) return 0;
    // Edges that only touch count as disjoint because right and bottom are exclusive: with a
    // spanning 0..10 and b 10..20 horizontally, b->left >= a->right holds, so the answer is 0 and
    // a keeps its values.
    if (a->left >= b->right || b->left >= a->right || a->top >= b->bottom || b->top >= a->bottom) return 0;
    a->left = std::max(a->left, b->left);
    a->top = std::max(a->top, b->top);
    a->right = std::min(a->right, b->right);
    a->bottom = std::min(a->bottom, b->bottom);
    return 1;
}
