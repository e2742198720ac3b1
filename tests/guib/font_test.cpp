// Fonts: drawing and measuring, word wrap with the ellipsis, recolouring, font records saved and loaded back,
// damaged font records, and fonts built from the system's faces.
#include "guib/font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "guib/recordstore.h"
#include "guibtest.h"

namespace {

using guibtest::GlyphSpec;

// Every printable ASCII character one pixel wide and one high, coloured with its own code, so that a row of the
// target reads back as the text drawn on it (spaces show as '_').
c_GUIB_Font* NarrowFont() {
    // Codes 32 to 126 get a glyph, and 'a' is filled with 0xFF000061. Codes outside that range
    // have none, which the wrap test uses with \x01 and \x02. The caller releases the font.
    std::map<uint32_t, GlyphSpec> glyphs;
    for (uint32_t c = 32; c < 127; ++c) glyphs[c] = GlyphSpec{1, 1, 0, 0xFF000000u | c};
    return guibtest::MakeFont(glyphs);
}

// Reads the low byte of each opaque pixel as a character. Fully transparent pixels become blanks,
// and trailing blanks are cut so that expected rows need no padding; a drawn space survives the
// cut because it reads as '_'.
std::string RowText(const c_GUIB_Bitmap& bitmap, int32_t y) {
    std::string out;
    for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
        uint32_t p = bitmap.GetPixel(x, y);
        out += (p >> 24) == 0 ? ' ' : (p & 0xFF) == ' ' ? '_' : char(p & 0xFF);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

std::vector<std::string> Rows(const c_GUIB_Bitmap& bitmap) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) rows.push_back(RowText(bitmap, y));
    return rows;
}

// Fills the bitmap with transparent pixels explicitly, since RowText() tells drawn from undrawn by
// the alpha byte.
c_GUIB_Bitmap Clear(int32_t width, int32_t height) {
    c_GUIB_Bitmap bitmap(width, height);
    bitmap.SetDrawColor(0);
    bitmap.FillRect(0, 0, width, height);
    return bitmap;
}

// `rows` needs exactly `height` entries, because Rows() answers one string for each row of the
// target, empty ones included.
struct WrapCase {
    const char* what;
    const char* text;
    int32_t width, height;
    std::vector<std::string> rows;
};

// With one-pixel glyphs the widths are character counts. In the first case "hello " takes 6
// columns and "world" would reach 11 of 10, so it moves down, and "again" does the same after
// "world ". The third line is the last and "again and more" needs 14 columns, so 10 - 3 = 7
// characters are kept and "..." fills the rest.
TEST(FontText, WrapsWordsAndEndsWithAnEllipsisWhenTheTextDoesNotFit) {
    c_GUIB_Font* font = NarrowFont();
    const WrapCase cases[] = {
        {"words wrap; the last line ends in ...",
         "hello world again and more",
         10,
         3,
         {"hello_", "world_", "again_a..."}},
        {"one line: the fitting start and ...", "abcdefghijk", 10, 1, {"abcdefg..."}},
        {"one line that fits exactly: no ...", "abcdefghij", 10, 1, {"abcdefghij"}},
        {"a space that would start a line is not drawn", "abcde fgh", 5, 3, {"abcde", "fgh", ""}},
        {"a word longer than the line breaks where it overflows", "abcdefghij", 4, 5, {"abcd", "efgh", "ij", "", ""}},
        {"line feeds start new lines", "ab\ncd\n\nef", 10, 5, {"ab", "cd", "", "ef", ""}},
        {"a line feed on the last line stops", "ab\ncd\nef", 10, 2, {"ab", "cd"}},
        {"characters without a glyph take no room",
         "a\x01\x02"
         "b",
         10,
         1,
         {"ab"}},
    };
    for (const WrapCase& c : cases) {
        // Three spare columns to the right of the rectangle make text that runs over its edge show
        // up in the rows.
        c_GUIB_Bitmap target = Clear(c.width + 3, c.height);
        font->iOutTextRect(&target, 0, c.text, GUIB_Rect{0, 0, c.width, c.height});
        EXPECT_EQ(Rows(target), c.rows) << c.what;
    }
    font->Release();
}

// The rectangle covers columns 1 to 3, its right edge 4 being exclusive. "ab " fills those three
// columns and "cd" starts again at column 1, hence the leading blank in both rows.
TEST(FontText, WideTextWrapsLikeNarrowText) {
    c_GUIB_Font* font = NarrowFont();
    // The text is an array of WChar units that must end in 0, and its type is what picks the wide
    // form of the call.
    const WChar text[] = {'a', 'b', ' ', 'c', 'd', 0};
    c_GUIB_Bitmap target = Clear(6, 2);
    font->iOutTextRect(&target, 0, text, GUIB_Rect{1, 0, 4, 2});
    EXPECT_EQ(Rows(target), (std::vector<std::string>{" ab_", " cd"}));
    font->Release();
}

// The glyph is 10 pixels high and the rectangle 9, so a single missing row is enough to suppress
// the whole text instead of clipping it.
TEST(FontText, NothingIsDrawnWhenNotOneLineFits) {
    c_GUIB_Font* font = guibtest::MakeFont({{'a', GlyphSpec{3, 10, 0}}});
    c_GUIB_Bitmap target = Clear(20, 20);
    font->iOutTextRect(&target, 0, "aaa", GUIB_Rect{0, 0, 20, 9});
    EXPECT_EQ(Rows(target), std::vector<std::string>(20, ""));
    font->Release();
}

// Lines are one pixel high, so the height equals the line count. Unlike drawing, measuring has no
// bottom edge and no ellipsis: the long text gives "hello ", "world ", "again and " and "more",
// which is 4. Empty text has height 0, while an empty line between two line feeds counts.
TEST(FontText, WrappedHeightCountsLines) {
    c_GUIB_Font* font = NarrowFont();
    EXPECT_EQ(font->MeasureWrappedHeight(GUIB_TEXT_8BIT, "", 10), 0);
    EXPECT_EQ(font->MeasureWrappedHeight(GUIB_TEXT_8BIT, "hello", 10), 1);
    EXPECT_EQ(font->MeasureWrappedHeight(GUIB_TEXT_8BIT, "hello world", 10), 2);
    EXPECT_EQ(font->MeasureWrappedHeight(GUIB_TEXT_8BIT, "hello world again and more", 10), 4);
    EXPECT_EQ(font->MeasureWrappedHeight(GUIB_TEXT_8BIT, "a\n\nb", 10), 3);
    font->Release();
}

// The two glyphs have different colours so that their shared column shows which was drawn last. B
// is 6 wide and ends at 6 + 6 - 1 = 11, so column 12 must stay untouched.
TEST(FontText, DrawAdvancesByWidthMinusOverhangExceptAfterTheLastCharacter) {
    c_GUIB_Font* font =
        guibtest::MakeFont({{'A', GlyphSpec{5, 4, 1, 0xFF0000AA}}, {'B', GlyphSpec{6, 4, 0, 0xFF0000BB}}});
    c_GUIB_Bitmap target = Clear(20, 8);
    font->DrawText(&target, 0, GUIB_TEXT_8BIT, 2, 1, "AB");
    // A at 2..6, then B from 2 + 5 - 1 = 6 to 11 (drawn over A's last column)
    EXPECT_EQ(target.GetPixel(1, 1), 0u);
    EXPECT_EQ(target.GetPixel(5, 1), 0xFF0000AAu);
    EXPECT_EQ(target.GetPixel(6, 1), 0xFF0000BBu);
    EXPECT_EQ(target.GetPixel(11, 1), 0xFF0000BBu);
    EXPECT_EQ(target.GetPixel(12, 1), 0u);
    font->DrawText(&target, 0, GUIB_TEXT_8BIT, 0, 0, nullptr);  // absent text: nothing
    font->Release();
}

// A line feed returns to the x passed in, here 2, and not to column 0, and moves down by one line
// height.
TEST(FontText, DrawStartsNewLinesAtTheStartingColumn) {
    c_GUIB_Font* font = NarrowFont();
    c_GUIB_Bitmap target = Clear(8, 3);
    font->DrawText(&target, 0, GUIB_TEXT_8BIT, 2, 0, "ab\ncde");
    EXPECT_EQ(Rows(target), (std::vector<std::string>{"  ab", "  cde", ""}));
    font->Release();
}

// "AB" measures 5 - 1 + 6 = 10 by 10. Inside the rectangle from 10,20 to 100,100 the right and
// bottom flags put it at 90,90, and centring gives 10 + (90 - 10) / 2 = 50 and 20 + (80 - 10) / 2
// = 55. "\n\n" comes out two lines high, the same as "A\n". In "BA\nA" the wider first line
// decides: 6 + 5 - 1 = 10.
TEST(FontText, MeasureTextPlacesTheBoxByTheAlignmentFlags) {
    c_GUIB_Font* font = guibtest::MakeFont({{'A', GlyphSpec{5, 10, 1}}, {'B', GlyphSpec{6, 10, 0}}});
    struct Case {
        const char* text;
        uint32_t flags;
        GUIB_Rect expected;
    } cases[] = {
        {"AB", 0, {10, 20, 20, 30}},
        {"AB", GUIB_ALIGN_LEFT | GUIB_ALIGN_TOP, {10, 20, 20, 30}},
        {"AB", GUIB_ALIGN_RIGHT | GUIB_ALIGN_BOTTOM, {90, 90, 100, 100}},
        {"AB", GUIB_ALIGN_HCENTRE | GUIB_ALIGN_VCENTRE, {50, 55, 60, 65}},
        {"", 0, {10, 20, 10, 20}},
        {"A\n", 0, {10, 20, 14, 40}},  // A is not the last character: its overhang counts
        {"\n\n", 0, {10, 20, 10, 40}},
        {"BA\nA", 0, {10, 20, 20, 40}},
    };
    for (const Case& c : cases) {
        // The rectangle is both input and output: it goes in as the area to align within and comes
        // back as the text's box, so each case needs a new one.
        GUIB_Rect r{10, 20, 100, 100};
        font->MeasureText(GUIB_TEXT_8BIT, c.text, &r, c.flags);
        EXPECT_EQ(r.left, c.expected.left) << c.text << " " << c.flags;
        EXPECT_EQ(r.top, c.expected.top) << c.text << " " << c.flags;
        EXPECT_EQ(r.right, c.expected.right) << c.text << " " << c.flags;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.text << " " << c.flags;
    }
    GUIB_Rect r{0, 0, 50, 50};
    font->MeasureText(GUIB_TEXT_8BIT, nullptr, &r, 0);  // absent text counts as empty
    EXPECT_EQ(r.right, 0);
    font->Release();
}

// Drawing recolours the glyph held by the font, so GetGlyph() reports the colour of the latest
// draw, while pixels already on the target keep theirs. The second draw lands at column 2, beside
// the first, to show both.
TEST(FontText, RecolouringFontsTakeTheTextColourEachTime) {
    c_GUIB_Font* font = guibtest::MakeFont({{'a', GlyphSpec{2, 2, 0}}}, GUIB_FONT_RECOLOUR);
    c_GUIB_Bitmap target = Clear(4, 2);
    font->DrawText(&target, 0xFF000000, GUIB_TEXT_8BIT, 0, 0, "a");
    EXPECT_EQ(font->GetGlyph('a')->colour, 0xFF000000u);
    font->DrawText(&target, 0xFFFFFFFF, GUIB_TEXT_8BIT, 2, 0, "a");
    EXPECT_EQ(font->GetGlyph('a')->colour, 0xFFFFFFFFu);
    EXPECT_EQ(target.GetPixel(0, 0), 0xFF000000u);
    EXPECT_EQ(target.GetPixel(2, 0), 0xFFFFFFFFu);
    // Neither black nor white, and drawn after white, so a glyph that has already been recoloured
    // must still take a new colour in full.
    font->DrawText(&target, 0xFF123456, GUIB_TEXT_8BIT, 0, 0, "a");
    EXPECT_EQ(target.GetPixel(1, 1), 0xFF123456u);
    font->Release();
}

// The ASSERT macros leave this helper alone and not the calling test, which runs on after a
// mismatch.
void ExpectSameFont(const c_GUIB_Font& a, const c_GUIB_Font& b) {
    int32_t ha, aa, hb, ab;
    a.GetMetrics(&ha, &aa);
    b.GetMetrics(&hb, &ab);
    EXPECT_EQ(ha, hb);
    EXPECT_EQ(aa, ab);
    EXPECT_EQ(a.GetFlags(), b.GetFlags());
    // Equal counts matter because the loop walks the codes of `a` and looks each one up in `b`.
    // Together the two checks prove that both fonts hold the same set of codes.
    ASSERT_EQ(a.GetGlyphCount(), b.GetGlyphCount());
    uint32_t* codes = nullptr;
    int32_t count = 0;
    // The code array is handed over to the caller, who gives it back with KL_FreeIds().
    ASSERT_EQ(a.GetGlyphCodes(&codes, &count), 0);
    for (int32_t i = 0; i < count; ++i) {
        const GUIB_Glyph* ga = a.GetGlyph(codes[i]);
        const GUIB_Glyph* gb = b.GetGlyph(codes[i]);
        ASSERT_NE(gb, nullptr) << codes[i];
        EXPECT_EQ(ga->cellWidth, gb->cellWidth);
        EXPECT_EQ(ga->cellHeight, gb->cellHeight);
        EXPECT_EQ(ga->overhang, gb->overhang);
        EXPECT_EQ(ga->colour, gb->colour);
        // The sizes must agree before the pixels are compared, since std::equal reads as many
        // pixels from `b` as `a` has.
        ASSERT_EQ(ga->bitmap->GetWidth(), gb->bitmap->GetWidth());
        ASSERT_EQ(ga->bitmap->GetHeight(), gb->bitmap->GetHeight());
        EXPECT_TRUE(std::equal(ga->bitmap->GetPixels(),
                               ga->bitmap->GetPixels() + ga->bitmap->GetWidth() * ga->bitmap->GetHeight(),
                               gb->bitmap->GetPixels()));
    }
    if (codes) KL_FreeIds(codes);
}

// The scratch folder is BigFile's primary folder, so a font file written with Put() can be opened
// by its bare name.
class FontFileTest : public guibtest::BigFileTest {};

// The glyphs cover a code above 255, overhangs of 0, 1 and 2, and partly transparent colours, so
// that a truncated code or a lost alpha byte shows up as a difference. WriteFont() takes the
// tallest glyph as the line height: the largest of 9, 12 and 11 is 12.
TEST_F(FontFileTest, FontsSavedAndLoadedBackAreEqual) {
    c_GUIB_Font* font = guibtest::MakeFont({{'A', GlyphSpec{5, 9, 1, 0x80102030}},
                                            {'b', GlyphSpec{3, 12, 0, 0xFF405060}},
                                            {0x20AC, GlyphSpec{7, 11, 2, 0x01020304}}},
                                           GUIB_FONT_RECOLOUR);
    EXPECT_EQ(font->GetLineHeight(), 12);
    c_GUIB_Store store;
    ASSERT_EQ(font->SaveToStore(&store, 0), 0);
    // Just the used part of the store's image is written out, which is the length the reader has
    // to work with.
    Put("saved.fnt", std::string(reinterpret_cast<const char*>(store.GetImage()), store.GetUsed()));

    c_GUIB_Font loaded("saved.fnt");
    ExpectSameFont(*font, loaded);
    c_GUIB_Font copy;
    ASSERT_EQ(copy.CopyFrom(font), 0);
    ExpectSameFont(*font, copy);
    font->Release();
}

// A constructor has no answer to report failure with, so a font without glyphs and with line
// height 0 is what a missing file looks like to a caller.
TEST_F(FontFileTest, MissingOrDamagedFontFilesGiveEmptyFonts) {
    c_GUIB_Font missing("missing.fnt");
    EXPECT_EQ(missing.GetGlyphCount(), 0);
    EXPECT_EQ(missing.GetLineHeight(), 0);

    // A header of an older format: answered 0, font left as it was.
    c_GUIB_Store old;
    ASSERT_EQ(old.CreateRecord({GUIB_RECORD_FONT, 0, nullptr}), 0);
    // The words are format, 0, flags, line height and ascent, in the order WriteFont() uses. Flags
    // 1 and height 12 are set so that the checks below would notice if any of this header were
    // applied.
    const uint32_t header[5] = {79, 0, 1, 12, 10};
    ASSERT_EQ(old.WriteChunk(1, header, sizeof header), 0);
    ASSERT_EQ(old.CloseRecord(), 0);
    c_GUIB_Font font;
    EXPECT_EQ(font.LoadFromStore(&old, 0), 0);
    EXPECT_EQ(font.GetLineHeight(), 0);
    EXPECT_EQ(font.GetFlags(), 0u);

    // Glyphs with a missing bitmap or absurd metrics are left out; the others load.
    c_GUIB_Store store;
    guibtest::WriteFont(&store, 0, {{'a', GlyphSpec{2, 3, 0}}});
    c_GUIB_Store bad;
    ASSERT_EQ(bad.CreateRecord({GUIB_RECORD_FONT, 0, nullptr}), 0);
    // This header is valid, so what is refused further down is refused glyph by glyph.
    const uint32_t good[5] = {80, 0, 0, 3, 2};
    ASSERT_EQ(bad.WriteChunk(1, good, sizeof good), 0);
    const uint32_t codes[3] = {'a', 'b', 'c'};
    ASSERT_EQ(bad.WriteChunk(2, codes, sizeof codes), 0);
    // Glyph records are nested in the font record, which stays open until the last CloseRecord().
    // Leaving out one of the closes would put the following glyph inside the previous one.
    ASSERT_EQ(bad.CreateRecord({GUIB_RECORD_GLYPH, 'a', nullptr}), 0);  // no bitmap record
    const int32_t a[5] = {2, 3, 0, 0, 0};
    ASSERT_EQ(bad.WriteChunk(1, a, sizeof a), 0);
    ASSERT_EQ(bad.CloseRecord(), 0);
    ASSERT_EQ(bad.CreateRecord({GUIB_RECORD_GLYPH, 'b', nullptr}), 0);  // width far past any real glyph
    const int32_t b[5] = {0x7FFFFFFF, 3, 0, 0, 0};
    ASSERT_EQ(bad.WriteChunk(1, b, sizeof b), 0);
    // One sound bitmap serves both 'b' and 'c', so the width alone is the reason for dropping 'b'.
    c_GUIB_Bitmap pixels(2, 3);
    ASSERT_EQ(pixels.SaveToStore(&bad, 0), 0);
    ASSERT_EQ(bad.CloseRecord(), 0);
    ASSERT_EQ(bad.CreateRecord({GUIB_RECORD_GLYPH, 'c', nullptr}), 0);
    // An overhang of -1 is legal: it makes the next character start further right. This is the one
    // glyph of the three that must load.
    const int32_t c[5] = {2, 3, -1, 0, 0};
    ASSERT_EQ(bad.WriteChunk(1, c, sizeof c), 0);
    ASSERT_EQ(pixels.SaveToStore(&bad, 0), 0);
    ASSERT_EQ(bad.CloseRecord(), 0);
    ASSERT_EQ(bad.CloseRecord(), 0);
    c_GUIB_Font partial;
    EXPECT_EQ(partial.LoadFromStore(&bad, 0), 0);
    EXPECT_EQ(partial.GetGlyphCount(), 1);
    EXPECT_NE(partial.GetGlyph('c'), nullptr);
    // The store's font record has id 0, so asking for id 1 is an error, in contrast to a damaged
    // or older record, which answers 0.
    EXPECT_EQ(partial.LoadFromStore(&bad, 1), SYS_ERR_NOT_FOUND);
}

// Dark pixels drawn by a text on a white bitmap.
int InkOf(c_GUIB_Font* font, const char* text, c_GUIB_Bitmap* target) {
    // White is painted first, so ink left by an earlier call on the same bitmap is not counted
    // again.
    target->SetDrawColor(0xFFFFFFFF);
    target->FillRect(0, 0, target->GetWidth(), target->GetHeight());
    font->DrawText(target, 0xFF000000, GUIB_TEXT_8BIT, 2, 2, text);
    // Black on white leaves smoothed edges grey. Pixels whose low byte is under 128, the darker
    // half, count as ink.
    int ink = 0;
    for (int32_t y = 0; y < target->GetHeight(); ++y)
        for (int32_t x = 0; x < target->GetWidth(); ++x) ink += (target->GetPixel(x, y) & 0xFF) < 128;
    return ink;
}

// The bounds are loose because glyph shapes and rounding depend on the font renderer. The height
// of -16 asks for 16-pixel characters, and the line, which also has room above and below them,
// must come out at 17 to 22. The 224 codes from 32 run to 255.
TEST(SystemFont, BuildsReadableGlyphsFromAnInstalledFace) {
    GUIB_LogFont description{};
    description.height = -16;
    description.weight = 400;
    std::strcpy(description.faceName, "DejaVu Sans");
    c_GUIB_Font font;
    ASSERT_EQ(font.BuildFromSystemFont(&description, 32, 224), 0);
    EXPECT_TRUE(font.GetFlags() & GUIB_FONT_RECOLOUR);
    EXPECT_GT(font.GetGlyphCount(), 180);
    int32_t line, ascent;
    font.GetMetrics(&line, &ascent);
    EXPECT_GE(line, 17);
    EXPECT_LE(line, 22);
    EXPECT_GT(ascent, line / 2);
    ASSERT_NE(font.GetGlyph('W'), nullptr);
    ASSERT_NE(font.GetGlyph('i'), nullptr);
    ASSERT_NE(font.GetGlyph(0x80), nullptr);  // the euro sign of the Western code page
    EXPECT_GT(font.GetGlyph('W')->cellWidth, font.GetGlyph('i')->cellWidth);
    EXPECT_EQ(font.GetGlyph('W')->colour, 0xFF000000u);
    // A space has room but no ink.
    const GUIB_Glyph* space = font.GetGlyph(' ');
    ASSERT_NE(space, nullptr);
    EXPECT_GT(space->cellWidth, 2);
    c_GUIB_Bitmap target(200, 30);
    EXPECT_EQ(InkOf(&font, "   ", &target), 0);
    // The order matters: "Hello" is drawn last and is what the bitmap holds when the row below the
    // line is checked.
    const int dot = InkOf(&font, ".", &target), word = InkOf(&font, "Hello", &target);
    EXPECT_GT(dot, 0);
    EXPECT_GT(word, 8 * dot);
    // Text stays inside its line: nothing is drawn below the line height.
    for (int32_t x = 0; x < 200; ++x) EXPECT_EQ(target.GetPixel(x, 2 + line) & 0xFF, 0xFFu) << x;
}

// A positive height is that of the whole cell, so the line height comes out near 20, give or take
// a pixel of rounding. A negative one sets the character height alone, and the line must then be
// taller than 20.
TEST(SystemFont, HeightSignChoosesCellOrCharacterHeight) {
    GUIB_LogFont cell{};
    cell.height = 20;
    std::strcpy(cell.faceName, "Arial");
    GUIB_LogFont character = cell;
    character.height = -20;
    c_GUIB_Font byCell, byCharacter;
    ASSERT_EQ(byCell.BuildFromSystemFont(&cell, 32, 96), 0);
    ASSERT_EQ(byCharacter.BuildFromSystemFont(&character, 32, 96), 0);
    EXPECT_NEAR(byCell.GetLineHeight(), 20, 1);
    EXPECT_GT(byCharacter.GetLineHeight(), 20);
}

TEST(SystemFont, BoldIsWiderThanRegular) {
    GUIB_LogFont regular{};
    regular.height = -14;
    regular.weight = 400;
    std::strcpy(regular.faceName, "Verdana");
    GUIB_LogFont bold = regular;
    bold.weight = 700;
    c_GUIB_Font a, b;
    ASSERT_EQ(a.BuildFromSystemFont(&regular, 'A', 26), 0);
    ASSERT_EQ(b.BuildFromSystemFont(&bold, 'A', 26), 0);
    // With flags 0 the box starts at the rectangle's left edge, here 0, so `right` is the text's
    // width.
    GUIB_Rect ra{0, 0, 0, 0}, rb{0, 0, 0, 0};
    a.MeasureText(GUIB_TEXT_8BIT, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", &ra, 0);
    b.MeasureText(GUIB_TEXT_8BIT, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", &rb, 0);
    EXPECT_GT(rb.right, ra.right);
    EXPECT_EQ(a.GetGlyph('a'), nullptr);  // outside the range asked for
}

}  // namespace
