// Theme values the widgets read from the manager, with the value to use when there is no manager to ask.
#pragma once

#include <cstdint>

#include "guib/manager.h"

inline uint32_t GUIB_ThemeNumber(const c_GUIB_Manager* manager, uint32_t id, uint32_t fallback) {
    uint32_t value = fallback;
    if (manager) manager->GetProperty(id, &value);
    return value;
}

// The default font with a new reference, or null.
inline c_GUIB_Font* GUIB_ThemeFont(const c_GUIB_Manager* manager) {
    c_GUIB_Font* font = nullptr;
    if (manager && manager->GetProperty(GUIB_PROP_DEFAULT_FONT, &font) != 0) font = nullptr;
    return font;
}
