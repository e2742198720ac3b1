// Progress bar: a horizontal bar filled in proportion to a value from 0 to 100, with the percentage written in its
// middle ("  7 %", " 42 %", "100 %"). It takes no input.
#pragma once

#include <cstdint>

#include "guib/object.h"

// SetValue flag: update the value without asking for a repaint.
constexpr uint32_t GUIB_PROGRESS_SILENT = 0x8000;

class c_GUIB_ProgressBar : public c_GUIB_Object {
  public:
    explicit c_GUIB_ProgressBar(const GUIB_CreateInfo* info);

    void Paint() override;

    // Clamps the value to 0..100; a value equal to the current one changes nothing. Otherwise the percent, the
    // filled length and the text follow, and the bar is marked dirty unless the flags hold GUIB_PROGRESS_SILENT.
    void SetValue(int32_t value, uint32_t flags = 0);
    int32_t GetValue() const { return m_Current; }
    int32_t GetPercent() const { return m_Percent; }
    // Filled length in pixels, as the next paint draws it.
    int32_t GetBarLength() const { return iBarLength(); }
    // Always five characters: the percent right-aligned in three places, a space and "%".
    const char* GetPercentText() const { return m_PercentText; }

  private:
    int32_t iBarLength() const;

    int32_t m_Min = 0;
    int32_t m_Max = 100;
    int32_t m_Range = 100;
    int32_t m_Current = 0;
    int32_t m_Percent = 0;
    char m_PercentText[6] = {' ', ' ', '0', ' ', '%', 0};
};
