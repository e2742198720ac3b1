// Owned wide strings.
#include "guib/wstring.h"

#include <cstring>

namespace {

// Copies exactly `length` characters and writes the terminator itself, so the source needs no
// terminator within that count; null when the allocation fails.
WChar* Duplicate(const WChar* text, int32_t length) {
    auto* copy =
        static_cast<WChar*>(MemAllocTagged((static_cast<size_t>(length) + 1) * sizeof(WChar), "WString", TAG_GUIB));
    if (!copy) return nullptr;
    memcpy(copy, text, static_cast<size_t>(length) * sizeof(WChar));
    copy[length] = 0;
    return copy;
}

}  // namespace

GUIB_WString::GUIB_WString(const char* text) {
    if (!text) return;
    const int32_t length = static_cast<int32_t>(strlen(text));
    m_Chars =
        static_cast<WChar*>(MemAllocTagged((static_cast<size_t>(length) + 1) * sizeof(WChar), "WString", TAG_GUIB));
    if (!m_Chars) return;
    // The cast keeps bytes from 0x80 up from being sign-extended where char is signed: 0xE9
    // becomes 0x00E9, not 0xFFE9.
    for (int32_t i = 0; i < length; ++i) m_Chars[i] = static_cast<unsigned char>(text[i]);
    m_Chars[length] = 0;
    m_Length = length;
}

GUIB_WString::GUIB_WString(const GUIB_WString& other) {
    if (!other.m_Chars) return;
    m_Chars = Duplicate(other.m_Chars, other.m_Length);
    // The length is taken over only with a copy in hand, so a failed allocation leaves an empty
    // string of length 0.
    if (m_Chars) m_Length = other.m_Length;
}

GUIB_WString::~GUIB_WString() {
    MemFree(m_Chars);
}

GUIB_WString& GUIB_WString::Assign(const GUIB_WString& other) {
    // Without this test, self-assignment would free the characters before copying them.
    if (&other == this) return *this;
    MemFree(m_Chars);
    m_Chars = nullptr;
    m_Length = 0;
    if (other.m_Chars) {
        m_Chars = Duplicate(other.m_Chars, other.m_Length);
        if (m_Chars) m_Length = other.m_Length;
    }
    return *this;
}

const WChar* GUIB_WString::Get() const {
    static const WChar kEmpty[1] = {0};
    return m_Chars ? m_Chars : kEmpty;
}
