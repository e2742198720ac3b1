// Bitmap fonts: one small bitmap per character whose alpha holds the coverage, blended onto a target and
// recoloured on demand. Loaded from ".fnt" record stores or built from a system font.
#pragma once

#include <cstdint>

#include "guib/basicobject.h"
#include "guib/bitmap.h"
#include "guib/rect.h"
#include "system/system.h"

class c_GUIB_Store;

// Font flag bit 0: glyphs take the text colour when drawn.
constexpr uint32_t GUIB_FONT_RECOLOUR = 1;
// Format value written into (and the least accepted from) font files.
constexpr uint32_t GUIB_FONT_FORMAT = 80;

// Text modes: the string is 8-bit characters, or wide (16-bit) characters. Strings end at the first 0;
// '\n' starts a new line.
enum : int {
    GUIB_TEXT_8BIT = 1,
    GUIB_TEXT_WIDE = 2,
};

// Text alignment flags; 0 means left and top.
enum : uint32_t {
    GUIB_ALIGN_LEFT = 1,
    GUIB_ALIGN_RIGHT = 2,
    GUIB_ALIGN_TOP = 4,
    GUIB_ALIGN_BOTTOM = 8,
    GUIB_ALIGN_HCENTRE = 16,
    GUIB_ALIGN_VCENTRE = 32,
};

// Result of BuildFromSystemFont when the system font cannot be created.
constexpr int GUIB_ERR_FONT_CREATE = 4;

struct GUIB_Glyph {
    int32_t cellWidth;
    int32_t cellHeight;
    int32_t overhang;
    uint32_t colour;        // the colour its bitmap was last recoloured to
    c_GUIB_Bitmap* bitmap;  // cellWidth x cellHeight, one reference owned
};

// Description of a system font, shaped like the system's logical font record.
struct GUIB_LogFont {
    int32_t height;  // < 0: character (em) height in pixels; > 0: cell height (ascent + descent); 0: default
    int32_t width;
    int32_t escapement;
    int32_t orientation;
    int32_t weight;  // 100..900, 400 regular, 700 bold; 0 regular
    uint8_t italic;
    uint8_t underline;
    uint8_t strikeOut;
    uint8_t charSet;
    uint8_t outPrecision;
    uint8_t clipPrecision;
    uint8_t quality;
    uint8_t pitchAndFamily;
    char faceName[32];
};

class c_GUIB_Font : public c_GUIB_BasicObject {
  public:
    c_GUIB_Font();
    // Loaded from a font file (record id 0); empty when the file cannot be read.
    explicit c_GUIB_Font(const char* fileName);
    ~c_GUIB_Font() override;
    c_GUIB_Font(const c_GUIB_Font&) = delete;
    c_GUIB_Font& operator=(const c_GUIB_Font&) = delete;

    // 0 or a store error code. A corrupt font header answers 0 and leaves the font as it was.
    int LoadFromStore(c_GUIB_Store* store, uint32_t id);
    int SaveToStore(c_GUIB_Store* store, uint32_t id) const;
    // Makes this font a copy of the given one (through a store in memory); 0 or the first error.
    int CopyFrom(const c_GUIB_Font* font);
    // Builds the glyphs first .. first + count - 1 of a system font; GUIB_ERR_FONT_CREATE when no face can be had.
    int BuildFromSystemFont(const GUIB_LogFont* description, uint32_t first, uint32_t count);

    void GetMetrics(int32_t* lineHeight, int32_t* ascent) const;
    uint32_t GetFlags() const { return m_Flags; }
    void SetFlags(uint32_t flags) { m_Flags = flags; }
    int32_t GetLineHeight() const { return m_LineHeight; }

    // Draws at (x, y) without wrapping. An absent text draws nothing.
    void DrawText(c_GUIB_Bitmap* target, uint32_t colour, int mode, int32_t x, int32_t y, const void* text);
    // Places the text's bounding box in the rectangle by the alignment flags. An absent text counts as empty.
    void MeasureText(int mode, const void* text, GUIB_Rect* rect, uint32_t flags) const;
    // Word-wrapped output from the rectangle's top-left corner, ending in "..." when the text does not fit.
    void iOutTextRect(c_GUIB_Bitmap* target, uint32_t colour, int mode, const void* text, const GUIB_Rect& rect);
    void iOutTextRect(c_GUIB_Bitmap* target, uint32_t colour, const char* text, const GUIB_Rect& rect) {
        iOutTextRect(target, colour, GUIB_TEXT_8BIT, text, rect);
    }
    void iOutTextRect(c_GUIB_Bitmap* target, uint32_t colour, const WChar* text, const GUIB_Rect& rect) {
        iOutTextRect(target, colour, GUIB_TEXT_WIDE, text, rect);
    }
    // The height iOutTextRect needs for the text at that width (no ellipsis limit); 0 for an empty text.
    int32_t MeasureWrappedHeight(int mode, const void* text, int32_t width) const;

    // The glyph of a character code, or null.
    const GUIB_Glyph* GetGlyph(uint32_t code) const;
    int32_t GetGlyphCount() const;
    // The character codes in glyph-table order; free with KL_FreeIds. 0 or the list's error.
    int GetGlyphCodes(uint32_t** codes, int32_t* count) const;

  private:
    GUIB_Glyph* iGlyph(uint32_t code) const;
    void iPrepare(GUIB_Glyph* glyph, uint32_t colour);
    void iClear();
    void iRebuildIndex();
    void iUpdateLineHeight();

    uint32_t m_Flags = 0;
    int32_t m_LineHeight = 0;
    int32_t m_Ascent = 0;
    KeyedList* m_Glyphs = nullptr;  // key = character code, data = GUIB_Glyph (owned)
    GUIB_Glyph* m_Fast[256] = {};   // lookup index of codes below 256 into m_Glyphs
};
