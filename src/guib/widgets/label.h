// Label: a static text, one aligned line or, when its text alignment word is GUIB_LABEL_WRAP, word-wrapped text
// ending in "..." when it does not fit. A font taller than the label is centred vertically whatever the alignment.
#pragma once

#include <cstdint>

#include "guib/object.h"

// The text alignment word that asks for wrapped text.
constexpr uint32_t GUIB_LABEL_WRAP = 0x80000000u;

class c_GUIB_Label : public c_GUIB_Object {
  public:
    explicit c_GUIB_Label(const GUIB_CreateInfo* info);

    void Paint() override;
};
