// System fonts through fontconfig (finding a face by family name, with its metric-compatible substitutes such as
// Liberation Sans for Arial) and FreeType (sizing and rendering single characters as coverage).
#include <fontconfig/fontconfig.h>
#include <ft2build.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_SYNTHESIS_H

#include "platform/fonts.h"

namespace plat {

// Picks a font file for a requested family and style, sizes it in pixels, and measures or draws
// single characters from it. FontCreate does the matching and fixes the ascent and descent once;
// measuring and drawing then both go through LoadRendered, so they see the same pixels. Each load
// replaces the face's one glyph slot, so a slot must be used before the next load, and one font
// must not be used by two threads at once.
struct SystemFont {
    FT_Face face = nullptr;
    std::string path;
    std::string family;
    int32_t ascent = 0;
    int32_t descent = 0;
    bool embolden = false;
};

namespace {

// Em height used for a requested height of 0.
constexpr int32_t kDefaultEmPixels = 12;

FT_Library Library() {
    // Made on first use and kept; a failure is kept too, so every later FontCreate returns null
    // without another try.
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0) lib = nullptr;
        return lib;
    }();
    return library;
}

// Loads and renders a character as 8-bit coverage; false when the face has no glyph for it.
bool LoadRendered(SystemFont* font, uint32_t character) {
    const FT_UInt index = FT_Get_Char_Index(font->face, character);
    // Index 0 is the face's missing-character glyph; refusing it keeps its box from being measured
    // or drawn.
    if (index == 0) return false;
    if (FT_Load_Glyph(font->face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) != 0) return false;
    // Must come before rendering, since it thickens the outline; it also changes the advance that
    // FontGetCharWidths reads.
    if (font->embolden) FT_GlyphSlot_Embolden(font->face->glyph);
    return FT_Render_Glyph(font->face->glyph, FT_RENDER_MODE_NORMAL) == 0;
}

// fontconfig is started once and shut down at exit, so that its configuration is given back.
bool StartFontconfig() {
    static const bool started = [] {
        if (!FcInit()) return false;
        std::atexit(FcFini);
        return true;
    }();
    return started;
}

// Rounds 64ths of a pixel to the nearest pixel, halves upward: 95 gives 1, 96 gives 2.
int32_t Round26Dot6(FT_Pos value) {
    return int32_t((value + 32) >> 6);
}

}  // namespace

SystemFont* FontCreate(const char* family, int32_t height, int32_t weight, bool italic) {
    FT_Library library = Library();
    if (!library || !StartFontconfig()) return nullptr;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return nullptr;
    const char* name = family && *family ? family : "sans-serif";
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name));
    const int32_t wanted = weight <= 0 ? 400 : std::clamp(weight, 1, 1000);
    // From here the pattern holds fontconfig's own weight scale, while wanted stays on the 1 to
    // 1000 scale; the two must not be compared directly.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(wanted));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // The match is the nearest font, not necessarily the family asked for, which is why the family
    // found is stored.
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return nullptr;

    // Both strings belong to match, so they are copied into the font before match is destroyed.
    FcChar8* file = nullptr;
    FcChar8* matchedFamily = nullptr;
    int index = 0, matchedWeight = FC_WEIGHT_REGULAR;
    SystemFont* font = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcPatternGetInteger(match, FC_WEIGHT, 0, &matchedWeight);
        FcPatternGetString(match, FC_FAMILY, 0, &matchedFamily);
        FT_Face face = nullptr;
        if (FT_New_Face(library, reinterpret_cast<const char*>(file), index, &face) == 0) {
            font = new SystemFont;
            font->face = face;
            font->path = reinterpret_cast<const char*>(file);
            font->family = matchedFamily ? reinterpret_cast<const char*>(matchedFamily) : "";
            // A bold request answered by a regular face is emboldened, as the system would.
            font->embolden = wanted >= 600 && matchedWeight < FC_WEIGHT_DEMIBOLD;
        }
    }
    FcPatternDestroy(match);
    if (!font) return nullptr;

    FT_Face face = font->face;
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // The cell of the system's fonts spans the face's Windows ascent and descent when it has them.
    int64_t unitsAscent = face->ascender, unitsDescent = -face->descender;
    // Version 0xFFFF marks a face without a real OS/2 table; the face's own ascender and descender
    // then stand.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        unitsAscent = os2->usWinAscent;
        unitsDescent = os2->usWinDescent;
    }
    // Negative heights ask for the character (em) height, positive ones for the whole cell.
    FT_F26Dot6 em = kDefaultEmPixels * 64;
    // Widened before negation, as the lowest int32_t has no positive counterpart. A height of -16
    // gives an em of 1024, or 16 pixels.
    if (height < 0) {
        em = FT_F26Dot6(std::min<int64_t>(-int64_t(height), 4096)) * 64;
    } else if (height > 0 && unitsAscent + unitsDescent > 0) {
        // Scales the em so that the whole cell fills the height: 20 pixels with 2048 units per em
        // and a 2288-unit cell give 1145, an em of about 17.9 pixels.
        em = FT_F26Dot6(std::min<int64_t>(height, 4096) * 64 * face->units_per_EM / (unitsAscent + unitsDescent));
    }
    // At 72 dpi a point is a pixel, so em serves as a pixel size; it is kept to at least one
    // pixel.
    if (!FT_IS_SCALABLE(face) || FT_Set_Char_Size(face, 0, std::max<FT_F26Dot6>(em, 64), 72, 72) != 0) {
        FontDestroy(font);
        return nullptr;
    }
    // The scale turns font units into 64ths of a pixel: at one half (32768), 1854 units become
    // 927, which rounds to 14 pixels.
    const FT_Fixed scale = face->size->metrics.y_scale;
    font->ascent = Round26Dot6(FT_MulFix(unitsAscent, scale));
    font->descent = Round26Dot6(FT_MulFix(unitsDescent, scale));
    return font;
}

void FontDestroy(SystemFont* font) {
    if (!font) return;
    if (font->face) FT_Done_Face(font->face);
    delete font;
}

void FontGetMetrics(const SystemFont* font, FontMetrics* metrics) {
    if (!metrics) return;
    *metrics = FontMetrics{0, 0, 0};
    if (!font) return;
    metrics->ascent = font->ascent;
    metrics->descent = font->descent;
    metrics->height = font->ascent + font->descent;
}

bool FontGetCharWidths(SystemFont* font, uint32_t character, CharWidths* widths) {
    if (!widths) return false;
    *widths = CharWidths{0, 0, 0};
    if (!font || !LoadRendered(font, character)) return false;
    const FT_GlyphSlot slot = font->face->glyph;
    const int32_t advance = Round26Dot6(slot->advance.x);
    widths->b = int32_t(slot->bitmap.width);
    widths->a = widths->b ? slot->bitmap_left : 0;
    // The three add up to the advance, so the last goes negative when ink overhangs: advance 5,
    // left -1 and width 8 leave -2. A blank such as a space puts its whole advance here.
    widths->c = advance - widths->a - widths->b;
    return true;
}

bool FontRenderChar(SystemFont* font, uint32_t character, int32_t penX, uint8_t* coverage, int32_t width,
                    int32_t height) {
    if (!coverage || width <= 0 || height <= 0) return false;
    // Cleared before the glyph is tried, so a missing character leaves a blank buffer, not old
    // pixels.
    std::memset(coverage, 0, size_t(width) * size_t(height));
    if (!font || !LoadRendered(font, character)) return false;
    const FT_GlyphSlot slot = font->face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    // The baseline lies ascent rows down: with ascent 14 and bitmap_top 11, drawing starts at row
    // 3. 64 bits keep an extreme penX from overflowing before the clipping below.
    const int64_t left = int64_t(penX) + slot->bitmap_left, top = int64_t(font->ascent) - slot->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const int64_t y = top + row;
        if (y < 0 || y >= height) continue;
        // With a negative pitch the top row lies last in the buffer, so rows are counted from the
        // end.
        const unsigned char* source = bitmap.pitch >= 0
                                          ? bitmap.buffer + size_t(row) * unsigned(bitmap.pitch)
                                          : bitmap.buffer + size_t(bitmap.rows - 1 - row) * unsigned(-bitmap.pitch);
        for (unsigned column = 0; column < bitmap.width; ++column) {
            const int64_t x = left + column;
            if (x < 0 || x >= width) continue;
            uint8_t value;
            // One-bit rows hold eight pixels a byte, highest bit first: column 10 is bit 0x20 of
            // byte 1. Grays of fewer levels are stretched to 255, so 8 of 17 levels gives 127.
            if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO)
                value = (source[column / 8] & (0x80 >> (column % 8))) ? 255 : 0;
            else if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
                value = bitmap.num_grays == 256 ? source[column]
                                                : uint8_t(source[column] * 255 / std::max(bitmap.num_grays - 1, 1));
            else
                continue;
            coverage[size_t(y) * size_t(width) + size_t(x)] = value;
        }
    }
    return true;
}

// The text belongs to the font and is gone after FontDestroy.
const char* FontFilePath(const SystemFont* font) {
    return font ? font->path.c_str() : "";
}
const char* FontFamilyName(const SystemFont* font) {
    return font ? font->family.c_str() : "";
}

}  // namespace plat
