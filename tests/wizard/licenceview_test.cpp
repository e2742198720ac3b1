// The licence page's body in the page area: the licence of the selected language rendered once, the scroll bar
// only when the text does not fit (its range in pixels), scrolling with the wheel, the arrows and the thumb down
// to the last line, a licence longer than any buffer, an empty one, and a missing one after "File not found!".
#include "wizard/licenceview.h"

#include <string>

#include "bodytest.h"
#include "guib/panel.h"
#include "guib/widgets/button.h"
#include "guib/widgets/label.h"
#include "guib/widgets/scrollbar.h"

using bodytest::BodyTest;

namespace {

constexpr int32_t kLine = 16;  // the theme's line height
constexpr int32_t kGlyph = widgettest::kGlyphWidth, kRow = widgettest::kGlyphHeight;

// Lines "Line 1" to "Line n", without a line feed after the last.
std::string Lines(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text.append(i > 1 ? "\n" : "").append("Line ").append(std::to_string(i));
    return text;
}

bool Ink(uint32_t pixel) {
    return (pixel & 0x00FFFFFFu) == 0;
}
// The right end (one past) of the ink in the rows [top, bottom) of a bitmap; 0 when there is none.
int32_t InkEnd(const c_GUIB_Bitmap* bitmap, int32_t top, int32_t bottom) {
    int32_t end = 0;
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = 0; x < bitmap->GetWidth(); ++x)
            if (Ink(bitmap->GetPixel(x, y))) end = std::max(end, x + 1);
    return end;
}

class LicenceViewTest : public BodyTest {
  protected:
    void SetUp() override {
        BodyTest::SetUp();
        ML_SetString(STR_LICENCE_HEADING, "Licence agreement");
    }
    void Licence(const std::string& code, const std::string& text) {
        testsupport::WriteFile(media + "/Languages/" + code + ".la", text);
    }
    c_INST_LicenceView* MakeView(int32_t height = bodytest::kPageHeight) {
        GUIB_CreateInfo info = PageRecord(bodytest::kPageWidth, height);
        view = new c_INST_LicenceView(&info);
        Settle();
        return view;
    }
    // What the text panel shows now.
    c_GUIB_Bitmap* Shown() {
        GUIB_PanelBackground background{};
        view->GetTextPanel()->GetBackground(&background);
        return background.bitmap;
    }
    // The panel shows the rows of the text bitmap from `row` on.
    void ExpectShowsFrom(int32_t row) {
        c_GUIB_Bitmap* shown = Shown();
        ASSERT_NE(shown, nullptr);
        const c_GUIB_Bitmap* text = view->GetTextBitmap();
        EXPECT_EQ(view->GetScrollPosition(), row);
        for (int32_t y = 0; y < shown->GetHeight(); y += 3)
            for (int32_t x = 0; x < shown->GetWidth(); x += 2)
                ASSERT_EQ(shown->GetPixel(x, y), text->GetPixel(x, y + row)) << x << "," << y << " from row " << row;
    }
    ScrollParams Params() {
        ScrollParams params{};
        view->GetScrollBar()->GetParams(&params);
        return params;
    }

    c_INST_LicenceView* view = nullptr;
};

TEST_F(LicenceViewTest, ShortLicenceIsRenderedOnceUnderTheHeadingWithoutScrollBar) {
    Licence("ENG", "Short terms.");
    MakeView();
    const int32_t area = bodytest::kPageHeight - kLine + 1;
    EXPECT_EQ(view->GetScrollBar(), nullptr);
    EXPECT_EQ(view->GetSurface(), nullptr);
    EXPECT_EQ(view->GetTextPanel()->GetY(), kLine - 1);
    EXPECT_EQ(view->GetTextPanel()->GetWidth(), bodytest::kPageWidth);
    EXPECT_EQ(view->GetTextPanel()->GetHeight(), area);
    EXPECT_EQ(view->GetTextBitmap()->GetHeight(), area);
    // The text starts at (3, 2), one line of 12 characters.
    EXPECT_EQ(InkEnd(view->GetTextBitmap(), 2, 2 + kRow), 3 + 12 * kGlyph);
    EXPECT_FALSE(Ink(view->GetTextBitmap()->GetPixel(2, 2)));
    EXPECT_TRUE(Ink(view->GetTextBitmap()->GetPixel(3, 2)));
    EXPECT_EQ(InkEnd(view->GetTextBitmap(), 2 + kRow, area), 0);
    EXPECT_EQ(Shown(), view->GetTextBitmap());

    // Frames after the first compose the text again from the same bitmap: it is never laid out again.
    const c_GUIB_Bitmap* rendered = view->GetTextBitmap();
    desktop->Update();
    EXPECT_EQ(view->GetTextBitmap(), rendered);
    EXPECT_EQ(desktop->GetLastFrameStats().repaints, 0u);
    EXPECT_EQ(Boxes().size(), 0u);
}

// The bar appears exactly when the text with its margins is taller than the area (L = 16: area = H - 15).
TEST_F(LicenceViewTest, ScrollBarOnlyWhenTheTextIsTallerThanTheArea) {
    struct Case {
        int32_t height;
        int lines;
        bool bar;
    };
    const Case cases[] = {
        {159, 14, false},  // 14 lines + 4 = 144 = the area: fits exactly
        {159, 15, true},   // one line more
        {160, 0, false},   // an empty licence
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        Licence("ENG", Lines(c.lines));
        MakeView(c.height);
        ASSERT_EQ(view->GetScrollBar() != nullptr, c.bar);
        if (c.lines == 0) {
            EXPECT_EQ(InkEnd(view->GetTextBitmap(), 0, view->GetTextBitmap()->GetHeight()), 0);
        }
        view->Release();
        view = nullptr;
    }
}

TEST_F(LicenceViewTest, ScrollBarRangeIsTheTextHeightInPixels) {
    Licence("ENG", Lines(40));
    MakeView();
    const int32_t area = bodytest::kPageHeight - kLine + 1;
    c_GUIB_ScrollBar* bar = view->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetX(), bodytest::kPageWidth - kLine);
    EXPECT_EQ(bar->GetY(), kLine - 1);
    EXPECT_EQ(bar->GetWidth(), kLine);
    EXPECT_EQ(bar->GetHeight(), area);
    const ScrollParams params = Params();
    EXPECT_EQ(params.min, 0.0f);
    EXPECT_EQ(params.max, float(40 * kRow + 4));
    EXPECT_EQ(params.value, 0.0f);
    EXPECT_EQ(params.page, float(area));
    EXPECT_EQ(params.step, float(kRow));
    EXPECT_EQ(view->GetTextPanel()->GetWidth(), bodytest::kPageWidth - kLine);
    EXPECT_EQ(view->GetTextBitmap()->GetWidth(), bodytest::kPageWidth - kLine);
    EXPECT_EQ(view->GetTextBitmap()->GetHeight(), 40 * kRow + 4);
    ExpectShowsFrom(0);
}

TEST_F(LicenceViewTest, WheelOverBarOrTextAndArrowsMoveTheText) {
    Licence("ENG", Lines(40));
    MakeView();
    c_GUIB_ScrollBar* bar = view->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    GUIB_Point overBar{kLine / 2, bar->GetHeight() / 2};
    bar->ToRoot(&overBar);
    GUIB_Point overText{40, 40};
    view->GetTextPanel()->ToRoot(&overText);

    Wheel(-1, overBar.x, overBar.y);  // toward the user: down one step
    ExpectShowsFrom(kRow);
    Wheel(-2, overText.x, overText.y);
    ExpectShowsFrom(3 * kRow);
    Wheel(1, overText.x, overText.y);
    ExpectShowsFrom(2 * kRow);
    ClickOn(bar->GetArrow(1));
    ExpectShowsFrom(3 * kRow);
    ClickOn(bar->GetArrow(0));
    ClickOn(bar->GetArrow(0));
    ClickOn(bar->GetArrow(0));
    ClickOn(bar->GetArrow(0));
    ExpectShowsFrom(0);
}

// With the keyboard's focus the navigation keys move the text as the bar's arrows and track would, and the bar
// follows; the ends hold.
TEST_F(LicenceViewTest, NavigationKeysMoveTheTextAndTheBarFollows) {
    Licence("ENG", Lines(40));
    MakeView();
    c_GUIB_ScrollBar* bar = view->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    const int32_t area = view->GetTextPanel()->GetHeight();
    const int32_t end = 40 * kRow + 4 - area;
    const struct {
        uint32_t key;
        int32_t row;
    } steps[] = {
        {INST_KEY_DOWN, kRow},     {INST_KEY_PAGE_DOWN, kRow + area},
        {INST_KEY_UP, area},       {INST_KEY_PAGE_UP, 0},
        {INST_KEY_UP, 0},          {INST_KEY_END, end},
        {INST_KEY_PAGE_DOWN, end}, {INST_KEY_DOWN, end},
        {INST_KEY_LEFT, end},      {INST_KEY_UP, end - kRow},
        {INST_KEY_HOME, 0},
    };
    for (const auto& step : steps) {
        view->NavigationKey(step.key);
        ExpectShowsFrom(step.row);
        ScrollParams params{};
        bar->GetParams(&params);
        EXPECT_EQ(params.value, float(step.row)) << "key " << step.key;
    }
}

// Dragging the thumb to the end shows the last line whole at the panel's bottom (position T - A).
TEST_F(LicenceViewTest, DraggedToTheEndTheLastLineShowsWhole) {
    Licence("ENG", Lines(39) + "\nThe last line");
    MakeView();
    c_GUIB_ScrollBar* bar = view->GetScrollBar();
    ASSERT_NE(bar, nullptr);
    GUIB_Point thumb{kLine / 2, bar->GetTrackStart() + bar->GetThumbOffset() + bar->GetThumbLength() / 2};
    bar->ToRoot(&thumb);
    Press(thumb.x, thumb.y);
    MoveTo(thumb.x, thumb.y + 200);
    ReleaseAt(thumb.x, thumb.y + 200);
    const int32_t area = view->GetTextPanel()->GetHeight();
    const int32_t end = 40 * kRow + 4 - area;
    ExpectShowsFrom(end);
    // "The last line": 13 characters from x = 3, in the rows just above the 2 free ones at the bottom.
    EXPECT_EQ(InkEnd(Shown(), area - 2 - kRow, area - 2), 3 + 13 * kGlyph);
    EXPECT_EQ(InkEnd(Shown(), area - 2, area), 0);
}

// Far longer than any buffer: the file is read up to its limit and the text bitmap stays bounded; the last rows
// shown end in "..." rather than in a cut line.
TEST_F(LicenceViewTest, LicenceLongerThanAnyBufferIsShownWithinBounds) {
    std::string text;
    for (int i = 0; text.size() < 3 * INST_LICENCE_MAX_BYTES / 2; ++i) text += "Paragraph " + std::to_string(i) + ".\n";
    Licence("ENG", text);
    MakeView();
    ASSERT_NE(view->GetScrollBar(), nullptr);
    EXPECT_EQ(view->GetTextBitmap()->GetHeight(), INST_LICENCE_MAX_ROWS);
    EXPECT_EQ(Params().max, float(INST_LICENCE_MAX_ROWS));
    // The first lines are there.
    EXPECT_EQ(InkEnd(view->GetTextBitmap(), 2, 2 + kRow), 3 + 12 * kGlyph);
    // The end of the range shows the last line that fits, closed by the ellipsis.
    const int32_t area = view->GetTextPanel()->GetHeight();
    view->GetScrollBar()->RunHandlers(GUIB_EV_SCROLL_CHANGED, INST_LICENCE_MAX_ROWS, 0);
    ExpectShowsFrom(INST_LICENCE_MAX_ROWS - area);
    EXPECT_GT(InkEnd(Shown(), area - 2 - 2 * kRow, area - 2), 0);
}

TEST_F(LicenceViewTest, TheSelectedLanguageDecidesTheFile) {
    Licence("ENG", Lines(3));
    Licence("GER", Lines(30));
    StrCopy(g_Installer.language.code, "GER");
    MakeView();
    EXPECT_NE(view->GetScrollBar(), nullptr);
    EXPECT_EQ(Params().max, float(30 * kRow + 4));
    EXPECT_EQ(Boxes().size(), 0u);
}

// A missing licence asks "File not found!" with its name. Cancel shows the message that it is missing; Retry
// after the file was put in place shows the file.
TEST_F(LicenceViewTest, MissingLicenceAsksThenShowsTheMessageOrTheFileFoundOnRetry) {
    MakeView();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "File not found!");
    EXPECT_EQ(Boxes()[0].text, "Languages\\ENG.la");
    EXPECT_EQ(view->GetScrollBar(), nullptr);
    // The message wraps (47 characters fit the panel's 292 pixels): "missing!" goes to the second line.
    EXPECT_EQ(InkEnd(view->GetTextBitmap(), 2 + kRow, 2 + 2 * kRow), 3 + 8 * kGlyph);
    view->Release();
    view = nullptr;

    Boxes().clear();
    Answers().push_back({plat::Answer::Retry, [this] { Licence("ENG", "Found on retry"); }});
    MakeView();
    EXPECT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(InkEnd(view->GetTextBitmap(), 2, 2 + kRow), 3 + 14 * kGlyph);
    EXPECT_EQ(InkEnd(view->GetTextBitmap(), 2 + kRow, view->GetTextBitmap()->GetHeight()), 0);
}

TEST_F(LicenceViewTest, HeadingShowsItsStringAndOnlyTheScrollBarIsHeard) {
    Licence("ENG", Lines(40));
    MakeView();
    const WChar* heading = view->GetHeading()->GetText();
    std::string narrow;
    for (; heading && *heading; ++heading) narrow += char(*heading);
    EXPECT_EQ(narrow, "Licence agreement");
    EXPECT_EQ(view->GetHeading()->GetTextAlignment(), uint32_t(GUIB_ALIGN_HCENTRE | GUIB_ALIGN_VCENTRE));
    // A scroll event from another object does not move the text.
    view->GetHeading()->RunHandlers(GUIB_EV_SCROLL_CHANGED, 50, 0);
    ExpectShowsFrom(0);
    EXPECT_EQ(view->GetScrollBar()->RunHandlers(GUIB_EV_SCROLL_TRACK, 25, 0), 1u);
    ExpectShowsFrom(25);
    // A position beyond the text is held at its end.
    view->GetScrollBar()->RunHandlers(GUIB_EV_SCROLL_CHANGED, 100000, 0);
    ExpectShowsFrom(40 * kRow + 4 - view->GetTextPanel()->GetHeight());
}

}  // namespace
