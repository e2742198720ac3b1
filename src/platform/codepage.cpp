// The Western code page's table and its conversions.
#include "platform/codepage.h"

namespace plat {

const uint16_t kWesternHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                   0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                   0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                   0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

uint16_t WesternToUnicode(uint8_t byte) {
    return (byte >= 0x80 && byte < 0xA0) ? kWesternHigh[byte - 0x80] : byte;
}

// Codes 0x80..0x9F miss the shortcut and must be found in the table: 0x81 is there and maps to
// itself, while 0x80 is not and gives false. 0x20AC is entry 0, so it yields byte 0x80. On false,
// *byte is left unwritten.
bool UnicodeToWestern(uint32_t code, uint8_t* byte) {
    if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
        *byte = static_cast<uint8_t>(code);
        return true;
    }
    for (uint8_t i = 0; i < 32; ++i) {
        if (kWesternHigh[i] == code) {
            *byte = static_cast<uint8_t>(0x80 + i);
            return true;
        }
    }
    return false;
}

bool IsUnassignedWestern(uint8_t byte) {
    // An unassigned byte is recognised by its table entry equalling itself: 0x81 does, while 0x80
    // holds 0x20AC.
    return byte >= 0x80 && byte < 0xA0 && kWesternHigh[byte - 0x80] == byte;
}

size_t DecodeUtf8(std::string_view text, size_t at, uint32_t* code) {
    if (at >= text.size()) return 0;
    const uint8_t lead = static_cast<uint8_t>(text[at]);
    if (lead < 0x80) {
        *code = lead;
        return 1;
    }
    size_t length;
    uint32_t value;
    // Leads 0xC0 and 0xC1 could only begin overlong two-byte forms, so they are refused here and
    // the overlong test below needs only lengths 3 and 4.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07u;
    } else {
        return 0;
    }
    // Must precede the loop, which reads the continuation bytes without a bounds check.
    if (at + length > text.size()) return 0;
    for (size_t k = 1; k < length; ++k) {
        const uint8_t next = static_cast<uint8_t>(text[at + k]);
        if ((next & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        value = value << 6 | (next & 0x3Fu);
    }
    const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
    // The upper limit is needed because lead 0xF4 can still carry values beyond 0x10FFFF.
    if (overlong || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *code = value;
    return length;
}

void AppendUtf8(uint32_t code, std::string* out) {
    if (code < 0x80) {
        out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (code >> 6)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        // The lead takes the bits above the low twelve, then six go in each following byte: 0x20AC
        // becomes E2 82 AC.
        out->push_back(static_cast<char>(0xE0 | (code >> 12)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (code >> 18)));
        out->push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

std::string Utf8FromWestern(std::string_view text) {
    std::string out;
    // Only a starting size: bytes from 0x80 up grow to two or three bytes each.
    out.reserve(text.size());
    for (const char c : text) AppendUtf8(WesternToUnicode(static_cast<uint8_t>(c)), &out);
    return out;
}

bool WesternFromUtf8(std::string_view text, std::string* out) {
    // The output is emptied before the input is read, so `text` must not view the string in `out`.
    out->clear();
    out->reserve(text.size());
    bool whole = true;
    for (size_t at = 0; at < text.size();) {
        uint32_t code = 0;
        const size_t length = DecodeUtf8(text, at, &code);
        uint8_t byte = '?';
        if (length == 0 || !UnicodeToWestern(code, &byte)) {
            whole = false;
            byte = '?';
        }
        out->push_back(static_cast<char>(byte));
        // A character the code page lacks is skipped whole and gives one '?'; a malformed byte
        // advances by one, so decoding resumes at the next byte.
        at += length ? length : 1;
    }
    return whole;
}

}  // namespace plat
