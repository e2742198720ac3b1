// System fonts as the font builder uses them, from FreeType on Linux and from the system's rasteriser on Windows:
// the widths a character reports and the ink it draws agree, the face's styles and the height rule are honoured,
// and characters the face lacks are reported as missing rather than drawn as boxes.
#include "platform/fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using FontPtr = std::unique_ptr<plat::SystemFont, decltype(&plat::FontDestroy)>;

FontPtr Open(const char* family, int32_t height, int32_t weight = 400, bool italic = false) {
    return FontPtr(plat::FontCreate(family, height, weight, italic), &plat::FontDestroy);
}

// A character drawn with its pen at `penX` into a buffer of width x height.
struct Ink {
    std::vector<uint8_t> coverage;
    int32_t width = 0, height = 0;
    uint64_t total = 0;
    int32_t left = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;  // ink columns left..right, lowest ink row

    bool Draw(plat::SystemFont* font, uint32_t character, int32_t penX, int32_t w, int32_t h) {
        width = w;
        height = h;
        coverage.assign(size_t(w) * size_t(h), 0xAB);  // the call clears it first
        if (!plat::FontRenderChar(font, character, penX, coverage.data(), w, h)) return false;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint8_t level = coverage[size_t(y) * size_t(w) + size_t(x)];
                if (!level) continue;
                total += level;
                left = std::min(left, x);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        return true;
    }
    // Centre of the ink of rows from..to (exclusive), in columns.
    double Centre(int32_t from, int32_t to) const {
        double sum = 0, weighted = 0;
        for (int32_t y = std::max(from, 0); y < std::min(to, height); ++y)
            for (int32_t x = 0; x < width; ++x) {
                const double level = coverage[size_t(y) * size_t(width) + size_t(x)];
                sum += level;
                weighted += level * x;
            }
        return sum > 0 ? weighted / sum : -1;
    }
};

TEST(SystemFonts, WidthsAndInkOfEveryCharacterAgree) {
    // The font builder sizes each cell from the widths and draws the character into it: ink outside the widths
    // would be cut off, and wrong widths space the text wrongly.
    struct Face {
        const char* family;
        int32_t height, weight;
        bool italic;
    };
    const Face faces[] = {
        {"DejaVu Sans", -16, 400, false}, {"DejaVu Serif", -11, 700, false}, {"Liberation Sans", -13, 400, true}};
    std::vector<uint32_t> characters;
    for (uint32_t c = 32; c < 127; ++c) characters.push_back(c);
    for (uint32_t c : {0xC0u, 0xC9u, 0xDFu, 0xE9u, 0xF1u, 0xFFu, 0x20ACu, 0x2026u}) characters.push_back(c);
    for (const Face& face : faces) {
        const FontPtr font = Open(face.family, face.height, face.weight, face.italic);
        ASSERT_TRUE(font) << face.family;
        plat::FontMetrics metrics;
        plat::FontGetMetrics(font.get(), &metrics);
        ASSERT_GT(metrics.ascent, 0) << face.family;
        ASSERT_GE(metrics.descent, 0) << face.family;
        ASSERT_EQ(metrics.height, metrics.ascent + metrics.descent) << face.family;
        for (const uint32_t c : characters) {
            SCOPED_TRACE(std::string(face.family) + (face.italic ? " italic" : "") + ", character " +
                         std::to_string(c));
            plat::CharWidths widths;
            ASSERT_TRUE(plat::FontGetCharWidths(font.get(), c, &widths));
            const int32_t advance = widths.a + widths.b + widths.c;
            EXPECT_GT(advance, 0);
            EXPECT_LT(advance, 3 * -face.height);
            // Drawn on a wide and tall canvas, nothing is cut: the ink lies within the black box (a column of
            // rounding either side) and above the cell's bottom.
            const int32_t margin = 2 * -face.height, pen = margin;
            Ink free;
            ASSERT_TRUE(free.Draw(font.get(), c, pen, widths.b + 2 * margin, 2 * metrics.height));
            if (c == ' ') {
                EXPECT_EQ(widths.b, 0);
                EXPECT_EQ(free.total, 0u);
                continue;
            }
            ASSERT_GT(free.total, 0u);
            EXPECT_GE(free.left, pen + widths.a - 1);
            EXPECT_LE(free.right, pen + widths.a + widths.b);
            EXPECT_LT(free.bottom, metrics.height);
            // In the cell the font builder makes for it, the character keeps all its ink.
            const int32_t cellWidth = widths.b + std::max(widths.a, 0) + std::max(widths.c, 0);
            Ink cell;
            ASSERT_TRUE(cell.Draw(font.get(), c, std::max(-widths.a, 0), cellWidth, metrics.height));
            EXPECT_EQ(cell.total, free.total);
        }
    }
}

TEST(SystemFonts, ItalicLeansAndBoldIsHeavier) {
    const FontPtr regular = Open("Liberation Sans", -24), italic = Open("Liberation Sans", -24, 400, true),
                  bold = Open("Liberation Sans", -24, 700);
    ASSERT_TRUE(regular && italic && bold);
    plat::FontMetrics metrics;
    plat::FontGetMetrics(regular.get(), &metrics);
    // An 'l' is a stroke from the ascender to the baseline: upright in the regular face, leaning right in italics.
    const auto lean = [&](plat::SystemFont* font) {
        Ink ink;
        EXPECT_TRUE(ink.Draw(font, 'l', 10, 40, metrics.height));
        return ink.Centre(0, metrics.ascent / 2) - ink.Centre(metrics.ascent / 2, metrics.ascent);
    };
    EXPECT_LT(std::abs(lean(regular.get())), 0.5);
    EXPECT_GT(lean(italic.get()), 1.0);
    const auto ink = [&](plat::SystemFont* font, uint32_t c) {
        Ink drawn;
        EXPECT_TRUE(drawn.Draw(font, c, 5, 60, metrics.height));
        return double(drawn.total);
    };
    for (uint32_t c : {'H', 'o', 'l'}) EXPECT_GT(ink(bold.get(), c), 1.3 * ink(regular.get(), c)) << char(c);
}

TEST(SystemFonts, HeightRuleAndDefaults) {
    plat::FontMetrics byCell, byCharacter, byDefault, twelve;
    const FontPtr cell = Open("DejaVu Sans", 20), character = Open("DejaVu Sans", -20);
    const FontPtr defaultHeight = Open("DejaVu Sans", 0, 0), explicitHeight = Open("DejaVu Sans", -12, 400);
    ASSERT_TRUE(cell && character && defaultHeight && explicitHeight);
    plat::FontGetMetrics(cell.get(), &byCell);
    plat::FontGetMetrics(character.get(), &byCharacter);
    // A positive height is the whole cell; a negative one the character height, which the cell exceeds.
    EXPECT_NEAR(byCell.height, 20, 1);
    EXPECT_GT(byCharacter.height, 21);
    // Height 0 is a character height of 12 pixels, weight 0 the regular weight.
    plat::FontGetMetrics(defaultHeight.get(), &byDefault);
    plat::FontGetMetrics(explicitHeight.get(), &twelve);
    EXPECT_EQ(byDefault.height, twelve.height);
    EXPECT_EQ(byDefault.ascent, twelve.ascent);
    plat::CharWidths a, b;
    ASSERT_TRUE(plat::FontGetCharWidths(defaultHeight.get(), 'W', &a));
    ASSERT_TRUE(plat::FontGetCharWidths(explicitHeight.get(), 'W', &b));
    EXPECT_EQ(a.a + a.b + a.c, b.a + b.b + b.c);
}

TEST(SystemFonts, MissingCharactersAndFacesAreNotMadeUp) {
    const FontPtr font = Open("DejaVu Sans", -16);
    ASSERT_TRUE(font);
    // Characters the face has no drawing for: none is drawn as the face's box for missing characters.
    for (uint32_t c : {0x4E00u, 0xAC00u, 0xE000u, 0u, 0xD800u}) {
        SCOPED_TRACE(c);
        plat::CharWidths widths{7, 7, 7};
        EXPECT_FALSE(plat::FontGetCharWidths(font.get(), c, &widths));
        EXPECT_EQ(widths.a, 0);
        EXPECT_EQ(widths.b, 0);
        EXPECT_EQ(widths.c, 0);
        Ink ink;
        EXPECT_FALSE(ink.Draw(font.get(), c, 2, 30, 30));
        EXPECT_EQ(std::count(ink.coverage.begin(), ink.coverage.end(), 0), 30 * 30);  // cleared all the same
    }
    // A family that is not installed is answered with an installed face, which says its own name.
    const FontPtr other = Open("Selvaran No Such Face", -16);
    ASSERT_TRUE(other);
    EXPECT_STRNE(plat::FontFamilyName(other.get()), "");
    EXPECT_STRNE(plat::FontFamilyName(other.get()), "Selvaran No Such Face");
    plat::CharWidths widths;
    EXPECT_TRUE(plat::FontGetCharWidths(other.get(), 'A', &widths));
    EXPECT_GT(widths.b, 0);
}

}  // namespace
