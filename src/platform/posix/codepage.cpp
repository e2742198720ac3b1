// The Western Windows code page (1252), in which the program's 8-bit texts are written, to UTF-16 and back.
#include "platform/posix/internal.h"

namespace plat::posix {
namespace {

// 0x80..0x9F; the five unassigned bytes stand for the control characters of the same value, as the system maps them.
const uint16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                            0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                            0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

}  // namespace

uint16_t AnsiToUtf16(unsigned char c) {
    return (c >= 0x80 && c < 0xA0) ? kHigh[c - 0x80] : c;
}

unsigned char Utf16ToAnsi(uint16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) return static_cast<unsigned char>(unit);
    for (int i = 0; i < 32; ++i)
        if (kHigh[i] == unit) return static_cast<unsigned char>(0x80 + i);
    return '?';
}

}  // namespace plat::posix
