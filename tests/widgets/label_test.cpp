// Labels painted offscreen and read back: the alignment of one line, the frame, the vertical centring of a font
// taller than the label, wrapped text, the disabled colours, and empty or very long texts.
#include "guib/widgets/label.h"

#include "widgettest.h"

using widgettest::kGlyphHeight;
using widgettest::kGlyphWidth;
using widgettest::WidgetTest;

namespace {

constexpr uint32_t kBack = 0xFF102030u;
constexpr uint32_t kText = 0xFFF0E0D0u;
constexpr uint32_t kFrame = 0xFF0000FFu;

class LabelTest : public WidgetTest {
  protected:
    c_GUIB_Label* MakeLabel(int32_t width, int32_t height, const char* text, uint32_t alignment, bool frame = false) {
        GUIB_CreateInfo info = Info(desktop, 10, 10, width, height);
        auto* label = new c_GUIB_Label(&info);
        label->SetColor(1, kBack);
        label->SetColor(3, kFrame);
        label->SetTextColor(0, kText);
        label->SetFrameStyle(frame ? 0x80000000u : 0);
        label->SetTextAlignment(alignment);
        label->SetText(text);
        Settle();
        return label;
    }
    // The rows of column x that hold text.
    static std::vector<int32_t> TextRows(c_GUIB_Object* label, int32_t x) {
        std::vector<int32_t> rows;
        for (int32_t y = 0; y < label->GetHeight(); ++y)
            if (Pixel(label, x, y) == kText) rows.push_back(y);
        return rows;
    }
    static std::vector<int32_t> Span(int32_t first, int32_t last) {
        std::vector<int32_t> rows;
        for (int32_t y = first; y <= last; ++y) rows.push_back(y);
        return rows;
    }
};

// "ab" is 12 x 10; the text area is (2, 0, 59, 19) in a 60 x 20 label, (3, 1, 58, 18) with the frame.
TEST_F(LabelTest, OneLineIsPlacedByTheAlignmentInTheTextArea) {
    struct Case {
        uint32_t alignment;
        bool frame;
        int32_t left, top;
    } cases[] = {
        {GUIB_ALIGN_LEFT | GUIB_ALIGN_TOP, false, 2, 0},     {0, false, 2, 0},  // 0 is left and top
        {GUIB_ALIGN_RIGHT | GUIB_ALIGN_TOP, false, 47, 0},   {GUIB_ALIGN_HCENTRE | GUIB_ALIGN_VCENTRE, false, 24, 4},
        {GUIB_ALIGN_LEFT | GUIB_ALIGN_BOTTOM, false, 2, 9},  {GUIB_ALIGN_LEFT | GUIB_ALIGN_TOP, true, 3, 1},
        {GUIB_ALIGN_RIGHT | GUIB_ALIGN_BOTTOM, true, 46, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "alignment " << c.alignment << (c.frame ? " framed" : ""));
        c_GUIB_Label* label = MakeLabel(60, 20, "ab", c.alignment, c.frame);
        EXPECT_EQ(Pixel(label, c.left, c.top), kText);
        EXPECT_EQ(Pixel(label, c.left + 11, c.top + 9), kText);
        EXPECT_EQ(Pixel(label, c.left - 1, c.top), c.frame && c.left == 1 ? kFrame : kBack);
        EXPECT_EQ(Pixel(label, c.left + 12, c.top + 9), kBack);
        EXPECT_EQ(Pixel(label, 0, 0), c.frame ? kFrame : kBack);
        EXPECT_EQ(Pixel(label, 59, 19), c.frame ? kFrame : kBack);
        EXPECT_EQ(Pixel(label, 30, 19), c.frame ? kFrame : kBack);
        label->Release();
    }
}

// A font whose line is 26 high (a tall, invisible '|') in a label whose text area is 20 high: the 10-high "ab" at
// the top of the line must show the middle of the line, rows -3..6, whatever the alignment asks for.
TEST_F(LabelTest, FontTallerThanTheLabelIsCentredVertically) {
    std::map<uint32_t, guibtest::GlyphSpec> glyphs;
    for (uint32_t code = 32; code < 127; ++code) glyphs[code] = {kGlyphWidth, kGlyphHeight, 0};
    glyphs['|'] = {kGlyphWidth, 26, 0, 0};
    c_GUIB_Font* tall = guibtest::MakeFont(glyphs, GUIB_FONT_RECOLOUR);
    for (uint32_t alignment :
         std::vector<uint32_t>{GUIB_ALIGN_LEFT | GUIB_ALIGN_TOP, GUIB_ALIGN_LEFT | GUIB_ALIGN_BOTTOM, 0u,
                               GUIB_ALIGN_VCENTRE, GUIB_LABEL_WRAP}) {
        SCOPED_TRACE(alignment);
        c_GUIB_Label* label = MakeLabel(60, 21, nullptr, alignment);
        label->SetFont(tall, 0);
        label->SetText("ab");
        Settle();
        EXPECT_EQ(TextRows(label, 2), Span(0, 6));
        label->Release();
    }
    // Where the line fits, the alignment holds.
    c_GUIB_Label* label = MakeLabel(60, 40, nullptr, GUIB_ALIGN_LEFT | GUIB_ALIGN_BOTTOM);
    label->SetFont(tall, 0);
    label->SetText("ab");
    Settle();
    EXPECT_EQ(TextRows(label, 2), Span(13, 22));  // line 39 - 26 = 13 down
    tall->Release();
}

TEST_F(LabelTest, WrappedTextBreaksBetweenWordsAndStaysInTheTextArea) {
    // Text area 37 wide: "ab cd " fills 36, "ef" goes to the second line.
    c_GUIB_Label* label = MakeLabel(40, 40, "ab cd ef", GUIB_LABEL_WRAP);
    EXPECT_EQ(TextRows(label, 2), Span(0, 19));
    EXPECT_EQ(Pixel(label, 31, 0), kText);
    EXPECT_EQ(Pixel(label, 14, 10), kBack);
    label->Release();

    // Far too much text: three lines fill the area (the last ends in "..."), nothing is drawn below them.
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "word ";
    label = MakeLabel(40, 40, text.c_str(), GUIB_LABEL_WRAP);
    EXPECT_EQ(TextRows(label, 2), Span(0, 29));
    for (int32_t x = 0; x < 40; ++x) EXPECT_EQ(Pixel(label, x, 39), kBack) << x;
    label->Release();

    // The same text on one line: the start is drawn, the rest falls outside the surface.
    label = MakeLabel(40, 20, text.c_str(), GUIB_ALIGN_LEFT | GUIB_ALIGN_TOP);
    EXPECT_EQ(TextRows(label, 2), Span(0, 9));
    EXPECT_EQ(Pixel(label, 2, 10), kBack);
}

TEST_F(LabelTest, EmptyOrNoTextPaintsTheBackgroundOnly) {
    for (const char* text : {static_cast<const char*>(nullptr), ""}) {
        c_GUIB_Label* label = MakeLabel(40, 20, text, GUIB_ALIGN_LEFT | GUIB_ALIGN_TOP, true);
        EXPECT_EQ(label->GetText(), nullptr);
        EXPECT_EQ(Pixel(label, 3, 1), kBack);
        EXPECT_EQ(Pixel(label, 0, 0), kFrame);
        label->Release();
    }
    // Text taken away again is no longer drawn.
    c_GUIB_Label* label = MakeLabel(40, 20, "ab", GUIB_ALIGN_LEFT | GUIB_ALIGN_TOP);
    ASSERT_EQ(Pixel(label, 2, 0), kText);
    label->SetText("");
    Settle();
    EXPECT_EQ(Pixel(label, 2, 0), kBack);
}

TEST_F(LabelTest, DisabledLabelTakesSlotSix) {
    c_GUIB_Label* label = MakeLabel(40, 20, "ab", GUIB_ALIGN_LEFT | GUIB_ALIGN_TOP);
    label->SetColor(6, 0xFF060606u);
    label->SetTextColor(6, 0xFF666666u);
    label->Enable(false);
    Settle();
    EXPECT_EQ(Pixel(label, 2, 0), 0xFF666666u);
    EXPECT_EQ(Pixel(label, 20, 15), 0xFF060606u);
}

}  // namespace
