// An owned wide (16-bit) string: the row texts of widgets. Built from 8-bit text by widening each byte.
#pragma once

#include <cstdint>

#include "system/system.h"

// An owned wide string: the row texts of widgets.
class GUIB_WString {
  public:
    GUIB_WString() = default;
    explicit GUIB_WString(const char* text);  // widened byte by byte
    GUIB_WString(const GUIB_WString& other);
    ~GUIB_WString();
    GUIB_WString& operator=(const GUIB_WString& other) { return Assign(other); }
    GUIB_WString& Assign(const GUIB_WString& other);

    const WChar* Get() const;  // never null; "" when empty
    int32_t Length() const { return m_Length; }

  private:
    WChar* m_Chars = nullptr;
    int32_t m_Length = 0;
};
