// The page body: how items are spread over the height (pins, option blocks, empty items, too little room), the
// children it makes and their look, options bound to flags, links handed to the desktop's opener.
#include "wizard/pagebody.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/state.h"
#include "guib/widgets/button.h"
#include "guib/widgets/checkbox.h"
#include "guib/widgets/label.h"
#include "support/testsupport.h"
#include "widgets/widgettest.h"

namespace fs = std::filesystem;

namespace {

// The large test font: 8 x 16 blocks.
constexpr int32_t kLargeWidth = 8;
constexpr int32_t kLargeHeight = 16;

// 39 characters, 234 pixels in the test font: one line in the default column of a 292 pixel body, two lines in an
// option's column (15 pixels narrower) and in the large font.
const char kFullLine[] = "aaaaa bbbbb ccccc ddddd eeeee fffff ggg";

// Short form of a page item for the test tables: pin and margin default to 0, so an entry can name
// just a kind and a text. The text is a bare pointer, so a string built at run time, such as
// twelveLines below, has to outlive the list that names it.
struct Item {
    uint32_t kind;
    const char* text;
    uint32_t pin = 0;
    int32_t margin = 0;
};

// Flag and target start out null; a test that needs one sets it on the returned list before it
// makes the body.
std::vector<INST_PageItem> Items(const std::vector<Item>& items) {
    std::vector<INST_PageItem> list;
    for (const Item& item : items)
        list.push_back(INST_PageItem{item.kind, item.text, item.pin, nullptr, nullptr, item.margin});
    return list;
}

class PageBody : public widgettest::WidgetTest {
  protected:
    // The large font goes into g_Installer because MakeBody hands the body no font, while
    // INST_PlacePageItems gets it as an argument. Both then measure with the same one, which lets
    // a test compare their results.
    void SetUp() override {
        widgettest::WidgetTest::SetUp();
        std::map<uint32_t, guibtest::GlyphSpec> glyphs;
        for (uint32_t code = 32; code < 127; ++code) glyphs[code] = {kLargeWidth, kLargeHeight, 0};
        large = guibtest::MakeFont(glyphs, GUIB_FONT_RECOLOUR);
        g_Installer.largeFont = large;
        ASSERT_EQ(font->GetLineHeight(), widgettest::kGlyphHeight);
        ASSERT_EQ(large->GetLineHeight(), kLargeHeight);
    }
    void TearDown() override {
        // Cleared before the release, so that the global does not keep pointing at a font the test
        // has given up.
        g_Installer.largeFont = nullptr;
        if (large) large->Release();
        large = nullptr;
        widgettest::WidgetTest::TearDown();
    }

    // A body where the wizard puts it (the page area of the window).
    c_INST_PageBody* MakeBody(const std::vector<INST_PageItem>& items, int32_t height = 160) {
        // Tests add 250 and 97 to a child's own position to find the point to click, so a new
        // origin here has to be carried into those sums.
        GUIB_CreateInfo info = Info(desktop, 250, 97, 292, height);
        auto* body = new c_INST_PageBody(&info, items.data(), uint32_t(items.size()));
        Settle();
        return body;
    }

    c_GUIB_Font* large = nullptr;
};

// The room between the pinned items is shared out evenly over the gaps, and options in a row have
// no gap between them. In the second case 160 - 4 * 12 = 112 over three gaps gives 37, so the text
// lies at 37 and the block starts at 37 + 12 + 37 = 86.
TEST_F(PageBody, SpreadsTheItemsOverTheHeight) {
    const uint32_t T = INST_ITEM_TEXT, O = INST_ITEM_OPTION;
    const std::string twelveLines = "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12";
    struct Case {
        const char* what;
        std::vector<Item> items;
        int32_t height;
        std::vector<int32_t> ys, heights;
    };
    // A top pin uses up its height and one pixel more; a bottom pin starts at body height - own
    // height + 1. In the third case the middle item therefore has 13 to 149: 136 - 12 = 124 makes
    // two gaps of 62 and puts it at 75. In the case that is too tall, 33 to 79 leaves 46 pixels
    // for 122, so the gaps become 0 and the item runs on past the start of the bottom one.
    const Case cases[] = {
        {"one item: the free height above and below it", {{T, "a"}}, 160, {74}, {12}},
        {"a text and a block of three options that touch",
         {{T, "a"}, {O, "b"}, {O, "c"}, {O, "d"}},
         160,
         {37, 86, 98, 110},
         {12, 12, 12, 12}},
        {"pinned at both edges, the bottom one reaching one pixel below",
         {{T, "a", INST_PIN_TOP}, {T, "b"}, {T, "c", INST_PIN_BOTTOM}},
         160,
         {0, 75, 149},
         {12, 12, 12}},
        {"an empty item has no height but one share of the room",
         {{T, "a"}, {0, "ignored"}, {T, "c"}},
         160,
         {34, 80, 114},
         {12, 0, 12}},
        {"too tall: no spacing, stacked from the top; pinned items keep their places",
         {{T, "1\n2\n3", INST_PIN_TOP}, {T, twelveLines.c_str()}, {T, "1\n2", INST_PIN_BOTTOM}},
         100,
         {0, 33, 79},
         {32, 122, 22}},
        {"the item before the first spread one counts as a text",
         {{O, "a", INST_PIN_TOP}, {O, "b"}, {O, "c"}},
         160,
         {0, 74, 86},
         {12, 12, 12}},
        {"a single item pinned by any value sits at the top", {{T, "a", INST_PIN_BOTTOM}}, 160, {0}, {12}},
        {"options are measured without the room of their box, large texts in the large font",
         {{T, kFullLine}, {O, kFullLine}, {INST_ITEM_LARGE_TEXT, kFullLine}},
         160,
         {23, 58, 103},
         {12, 22, 34}},
    };
    for (const Case& c : cases) {
        const std::vector<INST_PageItem> items = Items(c.items);
        std::vector<INST_ItemPlace> places(items.size());
        // The 15 is the width an option gives up to its box: 234 - 15 = 219 breaks the full line
        // in two, hence 22 pixels. The place still reports the whole 234.
        INST_PlacePageItems(items.data(), uint32_t(items.size()), 292, c.height, font, large, 15, places.data());
        for (size_t k = 0; k < items.size(); ++k) {
            EXPECT_EQ(places[k].y, c.ys[k]) << c.what << ", item " << k;
            EXPECT_EQ(places[k].height, c.heights[k]) << c.what << ", item " << k;
            EXPECT_EQ(places[k].x, 29) << c.what;
            EXPECT_EQ(places[k].width, 234) << c.what;
        }
    }
}

TEST_F(PageBody, MarginsNarrowTheColumnOfTheirItemOnly) {
    const std::vector<INST_PageItem> items =
        Items({{INST_ITEM_TEXT, kFullLine, 0, 65}, {INST_ITEM_TEXT, kFullLine, 0, 3}, {INST_ITEM_TEXT, kFullLine}});
    INST_ItemPlace places[3];
    INST_PlacePageItems(items.data(), 3, 292, 160, font, large, 15, places);
    // A margin counts on both sides: 292 - 2 * 65 = 162 holds 27 characters of 6 pixels, so four
    // words go on the first line and three on the second. With a margin of 3 the column is 286
    // wide and one line is enough.
    EXPECT_EQ(places[0].x, 65);
    EXPECT_EQ(places[0].width, 162);
    EXPECT_EQ(places[0].height, 22);  // two lines in 162 pixels
    EXPECT_EQ(places[1].x, 3);
    EXPECT_EQ(places[1].width, 286);
    EXPECT_EQ(places[1].height, 12);
    // A margin of 0 stands for the default column, not for one that starts at the edge.
    EXPECT_EQ(places[2].x, 29);
}

TEST_F(PageBody, MakesOneChildPerItemWithTheLookOfItsKind) {
    int32_t flag = 1;
    const char* target = "http://selvaran.invalid/";
    std::vector<INST_PageItem> items = Items({{INST_ITEM_TEXT, "text"},
                                              {INST_ITEM_LARGE_TEXT, "heading"},
                                              {INST_ITEM_OPTION, "option"},
                                              {INST_ITEM_LINK, "link"},
                                              {7, "nothing"}});
    items[2].flag = &flag;
    items[3].target = target;
    c_INST_PageBody* body = MakeBody(items);
    // Kind 7 makes no child, yet it goes into the placing call below as the fifth item, because it
    // still counts when the height is shared out.
    ASSERT_EQ(body->GetChildCount(), 4);
    INST_ItemPlace places[5];
    INST_PlacePageItems(items.data(), 5, 292, 160, font, large, 15, places);

    // Children are made in item order, so the first made is the last in the list.
    auto* text = static_cast<c_GUIB_Label*>(body->GetChildAt(3));
    auto* heading = static_cast<c_GUIB_Label*>(body->GetChildAt(2));
    for (auto [label, k] : {std::pair{text, 0}, {heading, 1}}) {
        // A label reaches two pixels beyond its place on either side, hence x - 2 and width + 4.
        EXPECT_EQ(label->GetX(), places[k].x - 2);
        EXPECT_EQ(label->GetY(), places[k].y);
        EXPECT_EQ(label->GetWidth(), places[k].width + 4);
        EXPECT_EQ(label->GetHeight(), places[k].height);
        EXPECT_EQ(label->GetTextAlignment(), 0x80000000u);
        uint32_t colour = 0;
        label->GetTextColor(0, &colour);
        EXPECT_EQ(colour, 0xFFE7E3CEu);
    }
    c_GUIB_Font* headingFont = nullptr;
    ASSERT_EQ(heading->GetFont(0, &headingFont), 0);
    EXPECT_EQ(headingFont, large);
    // GetFont hands out a reference of its own, which the caller has to give back.
    headingFont->Release();

    ASSERT_EQ(body->GetOptionCount(), 1u);
    c_GUIB_CheckBox* box = body->GetOption(0);
    // The option is the third of four children made, so it sits at index 4 - 1 - 2 = 1 and the
    // link at 0.
    EXPECT_EQ(static_cast<c_GUIB_Object*>(box), body->GetChildAt(1));
    EXPECT_EQ(box->GetCheckState(), 1u);
    EXPECT_EQ(box->GetY(), places[2].y);
    uint32_t colour = 0;
    box->GetTextColor(0, &colour);
    EXPECT_EQ(colour, 0xFFF0F0A6u);

    ASSERT_EQ(body->GetLinkCount(), 1u);
    c_GUIB_Button* link = body->GetLink(0);
    uint32_t bodyColour = 0;
    // The link's colours are compared with the body's and not with numbers: its slot 0 has to
    // match the body's slot 8, its slot 4 the body's slot 1.
    body->GetTextColor(8, &bodyColour);
    link->GetTextColor(0, &colour);
    EXPECT_EQ(colour, bodyColour);
    body->GetTextColor(1, &bodyColour);
    link->GetTextColor(4, &colour);
    EXPECT_EQ(colour, bodyColour);
    EXPECT_EQ(link->GetFrameStyle(), 0u);
}

TEST_F(PageBody, AnOptionWritesItsFlagAtOnceAndKeepsItsStateWhileHidden) {
    int32_t desktopLink = 1, group = 1;
    std::vector<INST_PageItem> items = Items(
        {{INST_ITEM_TEXT, "Shortcuts:", INST_PIN_TOP}, {INST_ITEM_OPTION, "desktop"}, {INST_ITEM_OPTION, "group"}});
    items[1].flag = &desktopLink;
    items[2].flag = &group;
    c_INST_PageBody* body = MakeBody(items);
    c_GUIB_CheckBox* second = body->GetOption(1);
    // Three pixels in from the left edge and half way down, in window coordinates.
    const int32_t x = 250 + second->GetX() + 3, y = 97 + second->GetY() + second->GetHeight() / 2;

    Click(x, y);
    EXPECT_EQ(group, 0);
    EXPECT_EQ(desktopLink, 1);
    body->Show(false);
    Settle();
    body->Show(true);
    Settle();
    EXPECT_EQ(second->GetCheckState(), 0u);
    Click(x, y);
    EXPECT_EQ(group, 1);

    // A flag cleared by someone else shows once the body is told.
    desktopLink = 0;
    body->RefreshOptions();
    EXPECT_EQ(body->GetOption(0)->GetCheckState(), 0u);
}

TEST_F(PageBody, ALinkHandsItsTargetToTheDesktopOpener) {
    const std::string bin = testsupport::MakeTempDir();
    const std::string record = bin + "/opened.txt";
    // Put first in PATH, the script is found as the opener and writes its first argument without a
    // newline. The & and the quotes in the target show whether it arrives as one unchanged
    // argument.
    testsupport::WriteFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s' \"$1\" > '" + record + "'\n");
    fs::permissions(bin + "/xdg-open", fs::perms::owner_exec, fs::perm_options::add);
    const std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (bin + ":/usr/bin:/bin").c_str(), 1);

    std::vector<INST_PageItem> items = Items({{INST_ITEM_TEXT, "text"}, {INST_ITEM_LINK, "Download"}});
    items[1].target = "http://selvaran.invalid/network?a=1&b=\"2\"";
    c_INST_PageBody* body = MakeBody(items);
    c_GUIB_Button* link = body->GetLink(0);
    Click(250 + link->GetX() + link->GetWidth() / 2, 97 + link->GetY() + link->GetHeight() / 2);
    // Put back right after the click, so the opener has to be looked up while the click is
    // handled.
    setenv("PATH", oldPath.c_str(), 1);
    // The opener is a process of its own, so the test gives it up to 300 * 10 ms = 3 s. The shell
    // creates the file before printf fills it, hence the further 50 ms.
    for (int i = 0; i < 300 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(testsupport::ReadFile(record), "http://selvaran.invalid/network?a=1&b=\"2\"");
}

TEST_F(PageBody, TakesTwentyItemsAtMost) {
    std::vector<Item> many(25, Item{INST_ITEM_TEXT, "x"});
    c_INST_PageBody* body = MakeBody(Items(many));
    EXPECT_EQ(body->GetChildCount(), 20);
}

TEST_F(PageBody, WithoutAFontStaysEmpty) {
    // A typed null, since SetProperty also takes plain numbers such as the colours in the next
    // test.
    c_GUIB_Font* none = nullptr;
    manager->SetProperty(GUIB_PROP_DEFAULT_FONT, none);
    int32_t flag = 0;
    std::vector<INST_PageItem> items = Items({{INST_ITEM_TEXT, "a"}, {INST_ITEM_OPTION, "b"}});
    items[1].flag = &flag;
    c_INST_PageBody* body = MakeBody(items);
    // The large font is still set; losing the default font alone is enough to leave the body
    // without children.
    EXPECT_EQ(body->GetChildCount(), 0);
    EXPECT_EQ(body->GetOptionCount(), 0u);
}

TEST_F(PageBody, PaintsItsFillAndItsFrame) {
    manager->SetProperty(9, 0xFF102030u);   // fill colour slot 1
    manager->SetProperty(15, 0xFFF0E0D0u);  // frame colour (fill slot 3)
    c_INST_PageBody* framed = MakeBody({});
    EXPECT_EQ(Pixel(framed, 0, 0), 0xFFF0E0D0u);
    // The last pixel of the 292 x 160 body: the frame lies inside the body and is one pixel wide,
    // as (1, 1) already shows the fill.
    EXPECT_EQ(Pixel(framed, 291, 159), 0xFFF0E0D0u);
    EXPECT_EQ(Pixel(framed, 1, 1), 0xFF102030u);
    framed->SetFrameStyle(0);
    Settle();
    EXPECT_EQ(Pixel(framed, 0, 0), 0xFF102030u);
}

}  // namespace
