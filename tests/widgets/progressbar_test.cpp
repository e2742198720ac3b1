// Progress bars: the value clamped and turned into percent, filled length and text; silent and unchanged values;
// the painted bar with and without frame and the percent text in its middle.
#include "guib/widgets/progressbar.h"

#include "widgettest.h"

using widgettest::kGlyphHeight;
using widgettest::kGlyphWidth;
using widgettest::WidgetTest;

namespace {

// The colours differ from one another, so reading one pixel back tells which part of the bar
// painted it.
constexpr uint32_t kEmpty = 0xFF000010u;   // fill slot 0
constexpr uint32_t kFilled = 0xFF000014u;  // fill slot 4
constexpr uint32_t kFrame = 0xFF000013u;   // fill slot 3
constexpr uint32_t kText = 0xFFFFFFF0u;    // text slot 0

class ProgressBarTest : public WidgetTest {
  protected:
    // The range is left as the bar comes, and the tests rely on it being 0 to 100, where value and
    // percent are equal. Settling before the return lets a test start from a bar with no repaint
    // pending.
    c_GUIB_ProgressBar* MakeBar(int32_t width, bool frame) {
        GUIB_CreateInfo info = Info(desktop, 20, 20, width, 20);
        auto* bar = new c_GUIB_ProgressBar(&info);
        bar->SetColor(0, kEmpty);
        bar->SetColor(4, kFilled);
        bar->SetColor(3, kFrame);
        bar->SetTextColor(0, kText);
        bar->SetFrameStyle(frame ? 0x80000000u : 0);
        Settle();
        return bar;
    }
};

TEST_F(ProgressBarTest, ValueIsClampedAndWrittenAsPercent) {
    c_GUIB_ProgressBar* bar = MakeBar(200, false);
    EXPECT_STREQ(bar->GetPercentText(), "  0 %");
    struct Step {
        int32_t value;
        int32_t current;
        const char* text;
    } steps[] = {
        {37, 37, " 37 %"}, {150, 100, "100 %"}, {-5, 0, "  0 %"},  {7, 7, "  7 %"},
        {42, 42, " 42 %"}, {99, 99, " 99 %"},   {10, 10, " 10 %"}, {100, 100, "100 %"},
    };
    // One bar takes all the steps in turn, so a short text also has to replace a longer one: "100
    // %" is followed by "  0 %". The number is padded to three places, which keeps the text five
    // characters long.
    for (const Step& step : steps) {
        bar->SetValue(step.value);
        EXPECT_EQ(bar->GetValue(), step.current) << step.value;
        EXPECT_EQ(bar->GetPercent(), step.current) << step.value;
        EXPECT_STREQ(bar->GetPercentText(), step.text) << step.value;
    }
}

TEST_F(ProgressBarTest, UnchangedValueRepaintsNothingAndSilentValueAsksForNoRepaint) {
    c_GUIB_ProgressBar* bar = MakeBar(200, false);
    bar->SetValue(30);
    desktop->Update();
    EXPECT_EQ(desktop->GetLastFrameStats().repaints, 1u);
    Settle();
    bar->SetValue(30);
    bar->SetValue(300);
    bar->SetValue(100);  // 300 was clamped to 100: unchanged
    // Read after the third call, so the unchanged 100 must also leave standing the mark that 300
    // set.
    EXPECT_EQ(bar->GetFlags() & GUIB_OF_DIRTY, GUIB_OF_DIRTY);
    Settle();
    bar->SetValue(100);
    EXPECT_EQ(bar->GetFlags() & GUIB_OF_DIRTY, 0u);
    // A silent value counts at once in percent and length, 50 % of 200 pixels being 100, but the
    // picture stays old until something else marks the bar.
    bar->SetValue(50, GUIB_PROGRESS_SILENT);
    EXPECT_EQ(bar->GetFlags() & GUIB_OF_DIRTY, 0u);
    EXPECT_EQ(bar->GetPercent(), 50);
    EXPECT_EQ(bar->GetBarLength(), 100);
    desktop->Update();
    EXPECT_EQ(desktop->GetLastFrameStats().repaints, 0u);
}

TEST_F(ProgressBarTest, BarFillsItsShareWithAndWithoutFrame) {
    struct Case {
        bool frame;
        int32_t value;
        int32_t length;
    } cases[] = {
        {false, 50, 100}, {true, 50, 99}, {false, 0, 0}, {true, 0, 0}, {false, 100, 200}, {true, 100, 199},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.value << (c.frame ? " framed" : ""));
        c_GUIB_ProgressBar* bar = MakeBar(200, c.frame);
        bar->SetFont(nullptr, 0);  // no text over the bar
        bar->SetValue(c.value);
        Settle();
        EXPECT_EQ(bar->GetBarLength(), c.length);
        // First column inside the frame and the one past the last: 1 to 198 are checked with a
        // frame, 0 to 199 without. The length is counted from the bar's left edge in both cases,
        // so a full framed bar has 199.
        const int32_t inner = c.frame ? 1 : 0, right = c.frame ? 199 : 200;
        if (c.length > inner) {
            EXPECT_EQ(Pixel(bar, inner, 10), kFilled);
            EXPECT_EQ(Pixel(bar, c.length - 1, 10), kFilled);
        }
        if (c.length < right) {
            // An empty framed bar has length 0, which would hit the frame's own column; the larger
            // of the two reads column 1 instead.
            EXPECT_EQ(Pixel(bar, std::max(c.length, inner), 10), kEmpty);
            EXPECT_EQ(Pixel(bar, right - 1, 10), kEmpty);
        }
        // Corners and edge middles. Unframed they follow the filling: at 50 the filled columns are
        // 0 to 99, so x 100 is already empty.
        for (auto [x, y] : {std::pair{0, 0}, {199, 0}, {0, 19}, {199, 19}, {100, 0}, {100, 19}, {0, 10}, {199, 10}})
            EXPECT_EQ(Pixel(bar, x, y), c.frame ? kFrame : (x < c.length ? kFilled : kEmpty)) << x << "," << y;
        bar->Release();
    }
}

// With a font whose space is invisible the percent text shows which of its five places hold characters; it is
// 30 x 10, centred in the 200 x 20 bar at (85, 5).
TEST_F(ProgressBarTest, PercentTextIsCentredOverTheBar) {
    std::map<uint32_t, guibtest::GlyphSpec> glyphs;
    for (uint32_t code = 33; code < 127; ++code) glyphs[code] = {kGlyphWidth, kGlyphHeight, 0};
    glyphs[' '] = {kGlyphWidth, kGlyphHeight, 0, 0};
    c_GUIB_Font* spaced = guibtest::MakeFont(glyphs, GUIB_FONT_RECOLOUR);
    c_GUIB_ProgressBar* bar = MakeBar(200, true);
    bar->SetFont(spaced, 0);
    spaced->Release();
    struct Case {
        int32_t value;
        const char* places;  // 'x' a character, '.' a space
    } cases[] = {{0, "..x.x"}, {7, "..x.x"}, {37, ".xx.x"}, {100, "xxx.x"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        bar->SetValue(c.value);
        // The first value, 0, is what the bar starts with, so SetValue alone would ask for no
        // repaint.
        bar->MarkDirty();
        Settle();
        for (int32_t place = 0; place < 5; ++place) {
            const int32_t x = 85 + place * kGlyphWidth;
            // A space lets the bar show through: the one at x 103 is filled at 100 and empty at
            // 37. One colour serves both pixels of a place because no tested value ends the bar
            // within the text.
            const uint32_t under = x < bar->GetBarLength() ? kFilled : kEmpty;
            EXPECT_EQ(Pixel(bar, x, 5), c.places[place] == 'x' ? kText : under) << place;
            EXPECT_EQ(Pixel(bar, x + 5, 14), c.places[place] == 'x' ? kText : under) << place;
        }
        // Just outside the text on each side. At 100 the first place holds a character, so a text
        // shifted left or up by one pixel would show here.
        EXPECT_NE(Pixel(bar, 84, 5), kText);
        EXPECT_NE(Pixel(bar, 115, 5), kText);
        EXPECT_NE(Pixel(bar, 85, 4), kText);
        EXPECT_NE(Pixel(bar, 85, 15), kText);
    }
}

}  // namespace
