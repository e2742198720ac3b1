// The Windows Western code page (1252), in which the program's 8-bit texts are written: its one table, and the
// conversions to Unicode, UTF-16 and UTF-8 and back that the platform layer, the toolkit and the tools share.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// The characters of the bytes 0x80..0x9F; every other byte is the Latin-1 character of its value. The five bytes
// the code page leaves unassigned (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the control characters of the same
// value, as Windows maps them, so that every byte survives a round trip.
extern const uint16_t kWesternHigh[32];

// The character of a byte of the code page.
uint16_t WesternToUnicode(uint8_t byte);
// The byte of a character; false when the code page has no byte for it.
bool UnicodeToWestern(uint32_t code, uint8_t* byte);
// True for a byte the code page leaves unassigned: it stands for a control character and has no glyph.
bool IsUnassignedWestern(uint8_t byte);

// Reads the UTF-8 sequence at `at`: its length, and the character in *code; 0 when the bytes there are not UTF-8
// (a stray continuation byte, a sequence cut short, an overlong form, a surrogate).
size_t DecodeUtf8(std::string_view text, size_t at, uint32_t* code);
// Appends the UTF-8 form of a character.
void AppendUtf8(uint32_t code, std::string* out);

// 8-bit text of the code page as UTF-8.
std::string Utf8FromWestern(std::string_view text);
// UTF-8 text in the code page. False when the text is not UTF-8 or holds a character the code page lacks; `out`
// then has '?' for each such character or byte.
bool WesternFromUtf8(std::string_view text, std::string* out);

}  // namespace plat
