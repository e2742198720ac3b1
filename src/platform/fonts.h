// System fonts for building bitmap fonts: find a face by family name (metric-compatible substitutes when the
// family itself is not installed), size it, and render single characters into coverage buffers.
#pragma once

#include <cstdint>

namespace plat {

struct SystemFont;

// Height rule: < 0 the character (em) height in pixels, > 0 the cell height (ascent + descent), 0 a default.
// weight: 100..900 (400 regular, 700 bold; 0 regular). Null when no face can be found or opened.
SystemFont* FontCreate(const char* family, int32_t height, int32_t weight, bool italic);
void FontDestroy(SystemFont* font);

struct FontMetrics {
    int32_t height;  // ascent + descent: the cell height
    int32_t ascent;  // baseline below the top of the cell
    int32_t descent;
};
void FontGetMetrics(const SystemFont* font, FontMetrics* metrics);

// Horizontal layout of one character in pixels: a = from the pen to the ink's left edge, b = ink width,
// c = from the ink's right edge to the next pen position (a and c may be negative).
struct CharWidths {
    int32_t a;
    int32_t b;
    int32_t c;
};
// Characters are Unicode code points. False when the font has no layout for it (the widths are then 0).
bool FontGetCharWidths(SystemFont* font, uint32_t character, CharWidths* widths);

// Renders the character with its pen at (penX, ascent) into a coverage buffer of width x height bytes
// (0 nothing, 255 full ink; row stride = width), clipped to the buffer. The buffer is cleared first.
bool FontRenderChar(SystemFont* font, uint32_t character, int32_t penX, uint8_t* coverage, int32_t width,
                    int32_t height);

// The file of the face actually used (for messages of the font tool).
const char* FontFilePath(const SystemFont* font);
const char* FontFamilyName(const SystemFont* font);

}  // namespace plat
