// System fonts through GDI: the system's font mapper picks the face, its metrics give the cell, and characters are
// rasterised as 65-level grey outlines into the caller's coverage buffer.
#include "platform/fonts.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/internal.h"

namespace plat {

struct SystemFont {
    HDC dc = nullptr;
    HFONT font = nullptr;
    HGDIOBJ previous = nullptr;
    TEXTMETRICW metrics{};
    std::string family;
};

namespace {

constexpr int32_t kDefaultEmPixels = 12;
const MAT2 kIdentity = {{0, 1}, {0, 0}, {0, 0}, {0, 1}};

// The character as the system's 16-bit text takes it; characters beyond that plane have no single code here.
bool WideCharacter(uint32_t character, WCHAR* wide) {
    if (character == 0 || character > 0xFFFF || (character >= 0xD800 && character <= 0xDFFF)) return false;
    *wide = static_cast<WCHAR>(character);
    return true;
}

bool HasGlyph(SystemFont* font, WCHAR character) {
    WORD index = 0xFFFF;
    return GetGlyphIndicesW(font->dc, &character, 1, &index, GGI_MARK_NONEXISTING_GLYPHS) != GDI_ERROR &&
           index != 0xFFFF;
}

}  // namespace

SystemFont* FontCreate(const char* family, int32_t height, int32_t weight, bool italic) {
    // The system's own height rule is the layer's: negative the em height, positive the cell height.
    const int32_t wanted = height == 0 ? -kDefaultEmPixels : std::clamp(height, -4096, 4096);
    LOGFONTA description{};
    description.lfHeight = wanted;
    description.lfWeight = weight <= 0 ? FW_NORMAL : std::clamp(weight, 1, 1000);
    description.lfItalic = italic ? TRUE : FALSE;
    description.lfCharSet = DEFAULT_CHARSET;
    description.lfOutPrecision = OUT_TT_ONLY_PRECIS;  // outlines: every size is drawn, not a stretched bitmap
    description.lfQuality = ANTIALIASED_QUALITY;
    lstrcpynA(description.lfFaceName, family && *family ? family : "Arial", LF_FACESIZE);
    auto* font = new SystemFont;
    font->font = CreateFontIndirectA(&description);
    font->dc = CreateCompatibleDC(nullptr);
    if (!font->font || !font->dc) {
        FontDestroy(font);
        return nullptr;
    }
    font->previous = SelectObject(font->dc, font->font);
    char face[LF_FACESIZE] = {};
    if (!GetTextMetricsW(font->dc, &font->metrics) || !GetTextFaceA(font->dc, LF_FACESIZE, face)) {
        FontDestroy(font);
        return nullptr;
    }
    font->family = face;
    return font;
}

void FontDestroy(SystemFont* font) {
    if (!font) return;
    if (font->dc && font->previous) SelectObject(font->dc, font->previous);
    if (font->dc) DeleteDC(font->dc);
    if (font->font) DeleteObject(font->font);
    delete font;
}

void FontGetMetrics(const SystemFont* font, FontMetrics* metrics) {
    if (!metrics) return;
    *metrics = FontMetrics{0, 0, 0};
    if (!font) return;
    metrics->ascent = font->metrics.tmAscent;
    metrics->descent = font->metrics.tmDescent;
    metrics->height = font->metrics.tmAscent + font->metrics.tmDescent;
}

bool FontGetCharWidths(SystemFont* font, uint32_t character, CharWidths* widths) {
    if (!widths) return false;
    *widths = CharWidths{0, 0, 0};
    WCHAR wide;
    if (!font || !WideCharacter(character, &wide) || !HasGlyph(font, wide)) return false;
    ABC abc;
    if (GetCharABCWidthsW(font->dc, wide, wide, &abc)) {
        *widths = CharWidths{abc.abcA, static_cast<int32_t>(abc.abcB), abc.abcC};
        // The system reports one column of ink for a blank character; it has none.
        GLYPHMETRICS glyph;
        if (GetGlyphOutlineW(font->dc, wide, GGO_METRICS, &glyph, 0, nullptr, &kIdentity) != GDI_ERROR &&
            GetGlyphOutlineW(font->dc, wide, GGO_GRAY8_BITMAP, &glyph, 0, nullptr, &kIdentity) == 0) {
            widths->c += widths->b + widths->a;
            widths->a = widths->b = 0;
        }
        return true;
    }
    INT advance = 0;
    if (!GetCharWidth32W(font->dc, wide, wide, &advance)) return false;
    *widths = CharWidths{0, advance, 0};
    return true;
}

bool FontRenderChar(SystemFont* font, uint32_t character, int32_t penX, uint8_t* coverage, int32_t width,
                    int32_t height) {
    if (!coverage || width <= 0 || height <= 0) return false;
    std::memset(coverage, 0, size_t(width) * size_t(height));
    WCHAR wide;
    if (!font || !WideCharacter(character, &wide) || !HasGlyph(font, wide)) return false;
    GLYPHMETRICS glyph;
    const DWORD size = GetGlyphOutlineW(font->dc, wide, GGO_GRAY8_BITMAP, &glyph, 0, nullptr, &kIdentity);
    if (size == GDI_ERROR) return false;
    if (size == 0) return true;  // a blank character: nothing to draw
    std::vector<uint8_t> bitmap(size);
    if (GetGlyphOutlineW(font->dc, wide, GGO_GRAY8_BITMAP, &glyph, size, bitmap.data(), &kIdentity) == GDI_ERROR)
        return false;
    // Rows of the grey bitmap are padded to four bytes; values run from 0 to 64.
    const size_t pitch = (size_t(glyph.gmBlackBoxX) + 3) & ~size_t{3};
    const int64_t left = int64_t(penX) + glyph.gmptGlyphOrigin.x;
    const int64_t top = int64_t(font->metrics.tmAscent) - glyph.gmptGlyphOrigin.y;
    for (unsigned row = 0; row < glyph.gmBlackBoxY && (row + 1) * pitch <= bitmap.size(); ++row) {
        const int64_t y = top + row;
        if (y < 0 || y >= height) continue;
        for (unsigned column = 0; column < glyph.gmBlackBoxX; ++column) {
            const int64_t x = left + column;
            if (x < 0 || x >= width) continue;
            const unsigned level = std::min<unsigned>(bitmap[row * pitch + column], 64);
            coverage[size_t(y) * size_t(width) + size_t(x)] = uint8_t(level * 255 / 64);
        }
    }
    return true;
}

const char* FontFilePath(const SystemFont* font) {
    // GDI hands out faces, not files: the face's name stands for it in messages.
    return font ? font->family.c_str() : "";
}

const char* FontFamilyName(const SystemFont* font) {
    return font ? font->family.c_str() : "";
}

}  // namespace plat
