// Bitmap fonts: loading and saving font records, building from a system font, and text output (plain, measured,
// and word-wrapped into a rectangle with "..." when the text does not fit).
#include "guib/font.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "guib/recordstore.h"
#include "platform/codepage.h"
#include "platform/fonts.h"

namespace {

// Glyph metrics a font file may carry; anything outside is damage and the glyph is left out.
constexpr int32_t kMaxCell = 4096;

// Release callback of the glyph list, also called directly when a finished glyph could not be
// added. It gives up the glyph's one bitmap reference before freeing the struct that holds the
// pointer.
int ReleaseGlyph(uint32_t, void* data) {
    GUIB_Glyph* glyph = static_cast<GUIB_Glyph*>(data);
    if (glyph) {
        if (glyph->bitmap) glyph->bitmap->Release();
        MemFree(glyph);
    }
    return 1;
}

// Reads character i of an 8-bit or wide string.
struct Text {
    const void* text;
    int mode;
    uint32_t At(size_t i) const {
        // The unsigned cast matters: byte 0xE9 must come out as 233, since a sign-extended value
        // would miss the index of codes below 256. Any mode other than GUIB_TEXT_WIDE is read as
        // 8-bit.
        return mode == GUIB_TEXT_WIDE ? static_cast<const WChar*>(text)[i] : static_cast<const uint8_t*>(text)[i];
    }
    size_t Length() const {
        if (!text) return 0;
        size_t n = 0;
        while (At(n)) ++n;
        return n;
    }
};

// The character a code stands for: 8-bit codes are the Western code page, whose unassigned bytes have no glyph
// (0); wider codes are Unicode.
uint32_t CodeToUnicode(uint32_t code) {
    if (code > 0xFF) return code;
    return plat::IsUnassignedWestern(uint8_t(code)) ? 0 : plat::WesternToUnicode(uint8_t(code));
}

}  // namespace

c_GUIB_Font::c_GUIB_Font() {
    m_Glyphs = KL_Create(ReleaseGlyph, 0);
}

c_GUIB_Font::c_GUIB_Font(const char* fileName) : c_GUIB_Font() {
    c_GUIB_Store* store = new c_GUIB_Store(fileName);
    // The result is dropped, so a caller learns of a failed load only by looking at the font, for
    // instance at its glyph count.
    LoadFromStore(store, 0);
    store->Release();
}

c_GUIB_Font::~c_GUIB_Font() {
    if (m_Glyphs) KL_Destroy(m_Glyphs, 1, 0);
}

// The list and m_Fast must be emptied together: m_Fast holds plain pointers to glyphs the list
// owns, and they would dangle once the list is destroyed. Flags and metrics are left to the
// caller.
void c_GUIB_Font::iClear() {
    if (m_Glyphs) KL_Destroy(m_Glyphs, 1, 0);
    m_Glyphs = KL_Create(ReleaseGlyph, 0);
    std::fill(std::begin(m_Fast), std::end(m_Fast), nullptr);
}

// The index of codes below 256 follows the list: the item nearest the head wins, as a lookup in the list would.
void c_GUIB_Font::iRebuildIndex() {
    std::fill(std::begin(m_Fast), std::end(m_Fast), nullptr);
    if (!m_Glyphs) return;
    for (KeyedListItem* item = m_Glyphs->tail; item; item = item->previous)
        if (item->id < 256) m_Fast[item->id] = static_cast<GUIB_Glyph*>(item->data);
}

// Codes below 256 are answered from m_Fast alone, without a look at the list, so whatever adds a
// glyph has to update m_Fast as well or the character will not be found.
GUIB_Glyph* c_GUIB_Font::iGlyph(uint32_t code) const {
    if (code < 256) return m_Fast[code];
    void* data = nullptr;
    if (!m_Glyphs || KL_Get(m_Glyphs, code, &data) != 0) return nullptr;
    // The list keeps its own reference for as long as the font lives.
    KL_Release(m_Glyphs, code);
    return static_cast<GUIB_Glyph*>(data);
}

const GUIB_Glyph* c_GUIB_Font::GetGlyph(uint32_t code) const {
    return iGlyph(code);
}

int32_t c_GUIB_Font::GetGlyphCount() const {
    int32_t count = 0;
    if (m_Glyphs) KL_GetCount(m_Glyphs, &count);
    return count;
}

int c_GUIB_Font::GetGlyphCodes(uint32_t** codes, int32_t* count) const {
    if (!m_Glyphs) return SYS_ERR_ARGUMENT;
    return KL_GetIds(m_Glyphs, codes, count);
}

void c_GUIB_Font::iUpdateLineHeight() {
    // Without glyphs the present line height stays, so a value taken from a file header or from
    // system metrics survives an empty table.
    if (!m_Glyphs || !m_Glyphs->head) return;
    int32_t height = 0;
    for (KeyedListItem* item = m_Glyphs->head; item; item = item->next)
        height = std::max(height, static_cast<GUIB_Glyph*>(item->data)->cellHeight);
    m_LineHeight = height;
}

void c_GUIB_Font::GetMetrics(int32_t* lineHeight, int32_t* ascent) const {
    if (lineHeight) *lineHeight = m_LineHeight;
    if (ascent) *ascent = m_Ascent;
}

// Reads the font record's header and code list, then opens one glyph record per code while the
// font record is still open. Glyphs are added to those already present, so a caller wanting a
// replacement clears first, as CopyFrom does. A glyph that is missing or damaged is skipped and
// does not fail the load.
int c_GUIB_Font::LoadFromStore(c_GUIB_Store* store, uint32_t id) {
    if (!store || !m_Glyphs) return SYS_ERR_ARGUMENT;
    int error = store->OpenRecord(GUIB_RecordKey{GUIB_RECORD_FONT, id, nullptr});
    if (error) return error;
    const void* chunk = nullptr;
    uint32_t size = 0;
    error = store->ReadChunk(1, &chunk, &size);
    if (error) {
        store->CloseRecord();
        return error;
    }
    uint32_t header[5];
    // Copied only when the size matches; the test below checks the size first, so an unfilled
    // header is never examined.
    if (size == sizeof header) std::memcpy(header, chunk, sizeof header);
    if (size != sizeof header || header[0] < GUIB_FONT_FORMAT) {
        DebugTrace(TAG_GUIB, 1, "c_GUIB_Font::LoadFromStore - corrupted file or wrong version");
        store->CloseRecord();
        return 0;
    }
    m_Flags = header[2];
    m_LineHeight = int32_t(header[3]);
    m_Ascent = int32_t(header[4]);

    error = store->ReadChunk(2, &chunk, &size);
    if (error) {
        store->CloseRecord();
        return error;
    }
    const uint8_t* codes = static_cast<const uint8_t*>(chunk);
    const uint32_t count = size / 4;
    // Each character is looked up once: a list that repeats codes cannot make loading slow.
    std::vector<bool> seen(0x10000);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t code;
        std::memcpy(&code, codes + size_t(i) * 4, 4);
        // The bound also keeps the index inside `seen`, which has 0x10000 entries.
        if (code > 0xFFFF || seen[code]) continue;  // texts hold 8-bit or 16-bit characters only
        seen[code] = true;
        if (store->OpenRecord(GUIB_RecordKey{GUIB_RECORD_GLYPH, code, nullptr}) != 0) continue;
        const void* glyphChunk = nullptr;
        uint32_t glyphSize = 0;
        // At least five 32-bit words are needed. The fifth is not used here, and SaveToStore
        // writes it as 0.
        if (store->ReadChunk(1, &glyphChunk, &glyphSize) == 0 && glyphSize >= 20) {
            int32_t words[5];
            std::memcpy(words, glyphChunk, sizeof words);
            const bool sane = words[0] >= 0 && words[0] <= kMaxCell && words[1] >= 0 && words[1] <= kMaxCell &&
                              words[2] >= -kMaxCell && words[2] <= kMaxCell;
            c_GUIB_Bitmap* bitmap = sane ? new c_GUIB_Bitmap() : nullptr;
            GUIB_Glyph* glyph =
                sane ? static_cast<GUIB_Glyph*>(MemAllocTagged(sizeof(GUIB_Glyph), "character header", TAG_GUIB))
                     : nullptr;
            // A non-null glyph implies the metrics were sane, so the bitmap object exists too.
            // Note the opposite conventions: this bitmap load answers non-zero for success, while
            // the store and list calls answer 0.
            if (glyph && bitmap->LoadFromStore(store, 0)) {
                glyph->cellWidth = words[0];
                glyph->cellHeight = words[1];
                glyph->overhang = words[2];
                glyph->colour = uint32_t(words[3]);
                glyph->bitmap = bitmap;
                if (KL_Add(m_Glyphs, code, glyph, KL_HEAD) == 0) {
                    // The glyph went in at the head, where a lookup finds it first, so it replaces
                    // any earlier entry in the index.
                    if (code < 256) m_Fast[code] = glyph;
                    // The list owns both objects now; clearing the two locals keeps the clean-up
                    // below from freeing them.
                    glyph = nullptr;
                    bitmap = nullptr;
                }
            }
            if (glyph) MemFree(glyph);
            if (bitmap) bitmap->Release();
        }
        store->CloseRecord();
    }
    store->CloseRecord();
    // Replaces the header's line height with the tallest cell whenever the font has glyphs.
    iUpdateLineHeight();
    return 0;
}

// Writes the layout LoadFromStore reads: chunk 1 is the header, chunk 2 the code list, then one
// glyph record per list item, created while the font record is open. Every path after a successful
// CreateRecord must close that record, and the code array from KL_GetIds must be freed on each
// exit.
int c_GUIB_Font::SaveToStore(c_GUIB_Store* store, uint32_t id) const {
    if (!store || !m_Glyphs) return SYS_ERR_ARGUMENT;
    int error = store->CreateRecord(GUIB_RecordKey{GUIB_RECORD_FONT, id, nullptr});
    if (error) return error;
    const uint32_t header[5] = {GUIB_FONT_FORMAT, 0, m_Flags, uint32_t(m_LineHeight), uint32_t(m_Ascent)};
    error = store->WriteChunk(1, header, sizeof header);
    if (error) {
        store->CloseRecord();
        return error;
    }
    uint32_t* codes = nullptr;
    int32_t count = 0;
    error = KL_GetIds(m_Glyphs, &codes, &count);
    if (!error && count > 0) error = store->WriteChunk(2, codes, uint32_t(count) * 4);
    if (error) {
        if (codes) KL_FreeIds(codes);
        store->CloseRecord();
        return error;
    }
    // The table is walked directly so that repeated codes save each of their glyphs.
    for (KeyedListItem* item = m_Glyphs->head; item && !error; item = item->next) {
        const GUIB_Glyph* glyph = static_cast<const GUIB_Glyph*>(item->data);
        error = store->CreateRecord(GUIB_RecordKey{GUIB_RECORD_GLYPH, item->id, nullptr});
        if (error) break;
        const uint32_t words[5] = {uint32_t(glyph->cellWidth), uint32_t(glyph->cellHeight), uint32_t(glyph->overhang),
                                   glyph->colour, 0};
        error = store->WriteChunk(1, words, sizeof words);
        if (!error && glyph->bitmap) error = glyph->bitmap->SaveToStore(store, 0);
        store->CloseRecord();
    }
    if (codes) KL_FreeIds(codes);
    int closed = store->CloseRecord();
    // The first error wins; a failure to close the font record is reported only when all the
    // writing went well.
    return error ? error : closed;
}

int c_GUIB_Font::CopyFrom(const c_GUIB_Font* font) {
    if (!font) return SYS_ERR_ARGUMENT;
    if (font == this) return 0;
    c_GUIB_Store* store = new c_GUIB_Store();
    int error = font->SaveToStore(store, 1);
    // This font is cleared only after the source has been saved completely, so a failed save
    // leaves it untouched. A failed load, on the other hand, leaves it without its former glyphs.
    // The id 1 has no meaning beyond being the same in both calls.
    if (!error) {
        iClear();
        m_Flags = 0;
        m_LineHeight = 0;
        m_Ascent = 0;
        error = LoadFromStore(store, 1);
    }
    store->Release();
    return error;
}

// Each character is rendered to a coverage buffer and stored as a bitmap whose alpha is that
// coverage. Characters that have no widths, an unusable cell or no memory are skipped, and the
// result is still 0. Existing glyphs are kept, and new ones go in behind them.
int c_GUIB_Font::BuildFromSystemFont(const GUIB_LogFont* description, uint32_t first, uint32_t count) {
    if (!description || !m_Glyphs) return GUIB_ERR_FONT_CREATE;
    // One byte longer than the field, so a name filling all 32 characters still ends in 0.
    char face[sizeof description->faceName + 1] = {};
    std::memcpy(face, description->faceName, sizeof description->faceName);
    plat::SystemFont* font = plat::FontCreate(face, description->height, description->weight, description->italic != 0);
    if (!font) return GUIB_ERR_FONT_CREATE;
    plat::FontMetrics metrics;
    plat::FontGetMetrics(font, &metrics);
    m_LineHeight = metrics.height;
    m_Ascent = metrics.ascent;

    // The sum is made in 64 bits so that it cannot wrap, then cut at the 16-bit character range:
    // first = 0xFFFF with count = 10 builds one character.
    const uint64_t end = std::min<uint64_t>(uint64_t(first) + count, 0x10000);
    std::vector<uint8_t> coverage;
    for (uint64_t code = first; code < end; ++code) {
        const uint32_t ch = uint32_t(code);
        const uint32_t unicode = CodeToUnicode(ch);
        plat::CharWidths abc;
        if (unicode == 0 || !plat::FontGetCharWidths(font, unicode, &abc)) continue;
        // The cell must hold all the ink, so negative bearings do not shrink it but are collected
        // in the overhang. With a = -2, b = 10, c = -1 the cell is 10 wide and the overhang is 2 +
        // 1 = 3; the difference, 7, equals a + b + c, the normal advance. With a = 1, b = 8, c = 1
        // the cell is 10 and the overhang 0.
        const int32_t cellWidth = abc.b + std::max(abc.a, 0) + std::max(abc.c, 0);
        const int32_t overhang = std::max(-abc.a, 0) + std::max(-abc.c, 0);
        const int32_t cellHeight = metrics.height;
        if (cellWidth < 1 || cellHeight < 1 || cellWidth > kMaxCell || cellHeight > kMaxCell) continue;
        // Ink that would start left of the pen is moved to the cell's left edge instead of being cut off.
        coverage.assign(size_t(cellWidth) * size_t(cellHeight), 0);
        plat::FontRenderChar(font, unicode, std::max(-abc.a, 0), coverage.data(), cellWidth, cellHeight);
        c_GUIB_Bitmap* bitmap = new c_GUIB_Bitmap(cellWidth, cellHeight);
        GUIB_Glyph* glyph = static_cast<GUIB_Glyph*>(MemAllocTagged(sizeof(GUIB_Glyph), "character", TAG_GUIB));
        if (!glyph || !bitmap->GetPixels()) {
            if (glyph) MemFree(glyph);
            bitmap->Release();
            continue;
        }
        uint32_t* pixels = bitmap->GetPixels();
        // Coverage goes into the top byte, so 128 becomes 0x80000000. The colour bytes stay 0,
        // which is why the glyph's colour is recorded as black below.
        for (size_t i = 0; i < coverage.size(); ++i) pixels[i] = uint32_t(coverage[i]) << 24;
        glyph->cellWidth = cellWidth;
        glyph->cellHeight = cellHeight;
        glyph->overhang = overhang;
        glyph->colour = 0xFF000000u;
        glyph->bitmap = bitmap;
        if (KL_Add(m_Glyphs, ch, glyph, KL_TAIL) != 0) {
            ReleaseGlyph(ch, glyph);
            continue;
        }
        // Added at the tail, the glyph loses to an earlier one of the same code, so an occupied
        // index entry must stay.
        if (ch < 256 && !m_Fast[ch]) m_Fast[ch] = glyph;
    }
    plat::FontDestroy(font);
    iUpdateLineHeight();
    m_Flags |= GUIB_FONT_RECOLOUR;
    return 0;
}

// Recolours the font's own glyph bitmap and remembers the colour, so a run of text in one colour
// pays for it once per glyph, while alternating colours repeat the work. Call it before each
// blend. Without GUIB_FONT_RECOLOUR the bitmap keeps the colours it has.
void c_GUIB_Font::iPrepare(GUIB_Glyph* glyph, uint32_t colour) {
    if ((m_Flags & GUIB_FONT_RECOLOUR) && glyph->colour != colour) {
        glyph->bitmap->RecolourRect(0, 0, glyph->bitmap->GetWidth(), glyph->bitmap->GetHeight(), colour);
        glyph->colour = colour;
    }
}

void c_GUIB_Font::DrawText(c_GUIB_Bitmap* target, uint32_t colour, int mode, int32_t x, int32_t y, const void* text) {
    if (!text || !target) return;
    const Text t{text, mode};
    // The pen is 64-bit so that long texts or large metrics cannot overflow it; a glyph whose
    // position leaves the 32-bit range is not drawn, but the pen still moves on.
    int64_t cx = x, cy = y;
    for (size_t i = 0; uint32_t c = t.At(i); ++i) {
        if (c == '\n') {
            cx = x;
            cy += m_LineHeight;
            continue;
        }
        GUIB_Glyph* glyph = iGlyph(c);
        if (!glyph) continue;
        iPrepare(glyph, colour);
        if (cx >= INT32_MIN && cx <= INT32_MAX && cy >= INT32_MIN && cy <= INT32_MAX)
            glyph->bitmap->BlendRect(target, int32_t(cx), int32_t(cy), 0, 0, glyph->bitmap->GetWidth(),
                                     glyph->bitmap->GetHeight());
        // The overhang lets the next character move in over this one's cell, and the last
        // character of the string keeps its full cell. Two glyphs of width 10 and overhang 3 take
        // 7 + 10 = 17. MeasureText and LayoutText use the same rule and must change along with it.
        cx += glyph->cellWidth - (t.At(i + 1) != 0 ? glyph->overhang : 0);
    }
}

void c_GUIB_Font::MeasureText(int mode, const void* text, GUIB_Rect* rect, uint32_t flags) const {
    if (!rect) return;
    int64_t h = 0, w = 0, line = 0;
    bool first = true;
    if (text) {
        const Text t{text, mode};
        for (size_t i = 0; uint32_t c = t.At(i); ++i) {
            if (c == '\n') {
                h += m_LineHeight;
                line = 0;
                continue;
            }
            const GUIB_Glyph* glyph = iGlyph(c);
            if (!glyph) continue;
            // The first character with a glyph adds the first line's height and each line feed
            // adds one more, so "A\nB" is two lines high, while a text with neither glyphs nor
            // line feeds has height 0.
            if (first) h += m_LineHeight;
            first = false;
            line += glyph->cellWidth - (t.At(i + 1) != 0 ? glyph->overhang : 0);
            w = std::max(w, line);
        }
    }
    // 64-bit so that a damaged font's metrics cannot overflow; the box is then clamped to 32 bits.
    const int64_t width = w, height = h;
    const int64_t L = rect->left, T = rect->top, R = rect->right, B = rect->bottom;
    int64_t left = L, top = T, right = R, bottom = B;
    // Only a value of exactly 0 gets the default. With flags for one direction only, the
    // rectangle's edges in the other direction stay as they were.
    if (flags == 0) flags = GUIB_ALIGN_LEFT | GUIB_ALIGN_TOP;
    if (flags & GUIB_ALIGN_LEFT) {
        left = L;
        right = L + width;
    }
    // Uses `right`, which the left case may already have moved, so with both flags set the box
    // stays at the left edge.
    if (flags & GUIB_ALIGN_RIGHT) left = right - width;
    if (flags & GUIB_ALIGN_TOP) {
        top = T;
        bottom = T + height;
    }
    if (flags & GUIB_ALIGN_BOTTOM) {
        top = B - height;
        bottom = B;
    }
    if (flags & GUIB_ALIGN_HCENTRE) {
        // For edges 10 and 110 and a width of 40 this gives 10 + (100 - 40) / 2 = 40, and a right
        // edge of 80. A wider text sticks out on both sides: width 120 gives 0 and 120. Being
        // tested later, centring overrides left and right.
        left = L + (R - L - width) / 2;
        right = left + width;
    }
    if (flags & GUIB_ALIGN_VCENTRE) {
        top = T + (B - T - height) / 2;
        bottom = top + height;
    }
    auto clamp = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    rect->left = clamp(left);
    rect->top = clamp(top);
    rect->right = clamp(right);
    rect->bottom = clamp(bottom);
}

namespace {

// One character's glyph, looked up once, with its widths held in 64 bits for the sums in
// LayoutText. A null glyph goes with zero widths, so such a character adds nothing to a line.
struct LayoutCell {
    GUIB_Glyph* glyph;
    int64_t width;
    int64_t overhang;
};

}  // namespace

// The glyph and widths of each character of the text; a line feed or a character without a glyph takes no room.
template <typename GlyphOf>
static std::vector<LayoutCell> LayoutCells(const Text& t, size_t n, GlyphOf glyphOf) {
    std::vector<LayoutCell> cells(n);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = t.At(i);
        GUIB_Glyph* glyph = c == '\n' ? nullptr : glyphOf(c);
        cells[i] = glyph ? LayoutCell{glyph, glyph->cellWidth, glyph->overhang} : LayoutCell{nullptr, 0, 0};
    }
    return cells;
}

// The word-wrapping walk shared by iOutTextRect (draw = true) and MeasureWrappedHeight (draw = false, no
// last-line rule). Answers the y of the last line.
static int64_t LayoutText(c_GUIB_Font* font, const std::vector<LayoutCell>& cells, const Text& t, bool draw,
                          c_GUIB_Bitmap* target, uint32_t colour, const GUIB_Rect& rect,
                          void (*blend)(c_GUIB_Font*, GUIB_Glyph*, c_GUIB_Bitmap*, uint32_t, int64_t, int64_t)) {
    const size_t n = cells.size();
    const int64_t H = font->GetLineHeight();
    const int64_t W = int64_t(rect.right) - rect.left, RH = int64_t(rect.bottom) - rect.top;
    // Marks the current line as the last one when another full line would not fit below it. With H
    // = 20 and a height of 50, the first line gives 40, which fits; at y = 20 the test is 20 + 40
    // > 50, so the second line is the last. As y only grows, the flag never needs to go back to
    // false.
    bool last = draw && 2 * H > RH;

    int64_t ellipsis = 0;
    if (draw) {
        GUIB_Rect box{0, 0, 100, 100};
        font->MeasureText(GUIB_TEXT_8BIT, "...", &box, GUIB_ALIGN_LEFT | GUIB_ALIGN_TOP);
        ellipsis = int64_t(box.right) - box.left;
    }
    // Suffix sums for the "does the rest still fit" test of the last line: widths from i to the end, minus
    // overhangs from i to the next-to-last character.
    std::vector<int64_t> rest;
    if (draw) {
        rest.assign(n + 1, 0);
        // Built from the end so that each test of the remaining width is one lookup instead of
        // another walk. Widths 10, 10, 8 with overhangs of 2 give rest[2] = 8, rest[1] = 16 and
        // rest[0] = 24.
        for (size_t i = n; i-- > 0;) rest[i] = rest[i + 1] + cells[i].width - (i + 1 < n ? cells[i].overhang : 0);
    }

    int64_t x = 0, y = 0;
    bool wordStart = true;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = t.At(i);
        const bool more = i + 1 < n;  // the next character is not the end of the text
        const LayoutCell& cell = cells[i];
        if (c == '\n') {
            if (last) break;
            y += H;
            last = draw && y + 2 * H > RH;
            wordStart = true;
            x = 0;
            continue;
        }
        if (last) {
            // Stops for the dots only if this character would leave no room for them and the
            // remaining text does not fit either. With W = 100, dots 15 wide, x = 80 and a cell of
            // 10, the first sum is 105; a rest of 18 ends at 98 and is drawn in full, while a rest
            // of 30 would reach 110, so the dots go at x = 80.
            if (cell.width + ellipsis + x - (more ? cell.overhang : 0) > W && rest[i] + x > W) {
                font->DrawText(target, colour, GUIB_TEXT_8BIT,
                               int32_t(std::clamp<int64_t>(rect.left + x, INT32_MIN, INT32_MAX)),
                               int32_t(std::clamp<int64_t>(rect.top + y, INT32_MIN, INT32_MAX)), "...");
                break;
            }
        } else {
            bool space = c == ' ' || c == '\t';
            bool check = true;
            bool breakLine = false;
            // At the start of a word the whole word is measured, up to the next space, tab or line
            // feed, to decide whether it moves down as a unit.
            if (!space && wordStart) {
                check = false;
                int64_t word = 0;
                for (size_t j = i; j < n; ++j) {
                    const uint32_t wc = t.At(j);
                    if (wc == '\n' || wc == ' ' || wc == '\t') break;
                    word += cells[j].width - (j + 1 < n ? cells[j].overhang : 0);
                }
                // A word moves down only if it misses the space left here but fits a full line.
                // With W = 100 and x = 70, a word of 40 moves; one of 120 starts here, and its
                // later characters are wrapped one by one by the check below.
                breakLine = !(x + word <= W || word > W);
            }
            if (check && cell.width + x - (more ? cell.overhang : 0) > W) breakLine = true;
            if (breakLine) {
                x = 0;
                y += H;
                last = draw && y + 2 * H > RH;
            }
            wordStart = space;
        }
        // Spaces at the start of a line are neither drawn nor advanced over.
        if (c == ' ' && x == 0) continue;
        // Only the drawing pass blends; the measuring pass has neither a target nor a callback.
        if (cell.glyph && draw) blend(font, cell.glyph, target, colour, rect.left + x, rect.top + y);
        x += cell.width - (more ? cell.overhang : 0);
    }
    return y;
}

void c_GUIB_Font::iOutTextRect(c_GUIB_Bitmap* target, uint32_t colour, int mode, const void* text,
                               const GUIB_Rect& rect) {
    if (!target || !text) return;
    const int64_t H = m_LineHeight, RH = int64_t(rect.bottom) - rect.top;
    // Not even one line fits, so nothing is drawn, not even the dots.
    if (H > RH) return;
    const Text t{text, mode};
    const size_t n = t.Length();
    if (n == 0) return;
    const std::vector<LayoutCell> cells = LayoutCells(t, n, [this](uint32_t c) { return iGlyph(c); });
    // The lambda captures nothing and so converts to the plain function pointer LayoutText takes.
    // Written inside a member function, it may call the private iPrepare, which LayoutText itself
    // could not.
    LayoutText(this, cells, t, true, target, colour, rect,
               [](c_GUIB_Font* font, GUIB_Glyph* glyph, c_GUIB_Bitmap* to, uint32_t col, int64_t x, int64_t y) {
                   font->iPrepare(glyph, col);
                   if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return;
                   glyph->bitmap->BlendRect(to, int32_t(x), int32_t(y), 0, 0, glyph->bitmap->GetWidth(),
                                            glyph->bitmap->GetHeight());
               });
}

int32_t c_GUIB_Font::MeasureWrappedHeight(int mode, const void* text, int32_t width) const {
    const Text t{text, mode};
    const size_t n = t.Length();
    if (n == 0) return 0;
    const std::vector<LayoutCell> cells = LayoutCells(t, n, [this](uint32_t c) { return iGlyph(c); });
    const GUIB_Rect rect{0, 0, width, 0};
    // Casting away const is harmless here: with draw = false LayoutText only asks the font for its
    // line height. The zero rectangle height does not matter either, as the last-line rule is off.
    int64_t y = LayoutText(const_cast<c_GUIB_Font*>(this), cells, t, false, nullptr, 0, rect, nullptr);
    // LayoutText answers the top of the last line, so one line height is added: three lines of 20
    // give 40 + 20 = 60.
    return int32_t(std::clamp<int64_t>(m_LineHeight + y, INT32_MIN, INT32_MAX));
}
