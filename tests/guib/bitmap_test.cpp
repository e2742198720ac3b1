// Bitmaps: rectangle helpers, fills and frames, lines, copy clipping, the blend formula, resampling, present.
#include "guib/bitmap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "guib/rect.h"
#include "platform/surface.h"

namespace {

// A 1-row bitmap holding the given pixels.
c_GUIB_Bitmap Row(const std::vector<uint32_t>& pixels) {
    // SetPixel() stores the value as it is, alpha included, and ignores the drawing colour. The
    // tests can therefore set up transparent pixels directly.
    c_GUIB_Bitmap bitmap(int32_t(pixels.size()), 1);
    for (size_t i = 0; i < pixels.size(); ++i) bitmap.SetPixel(int32_t(i), 0, pixels[i]);
    return bitmap;
}

// Rows come one after another from the top, so the expected vectors of taller bitmaps read row by
// row. A bitmap with no width or height gives an empty vector.
std::vector<uint32_t> Pixels(const c_GUIB_Bitmap& bitmap) {
    std::vector<uint32_t> out;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) out.push_back(bitmap.GetPixel(x, y));
    return out;
}

// Positions of pixels of the given colour, as (x, y) pairs in row order.
std::vector<std::pair<int, int>> Plotted(const c_GUIB_Bitmap& bitmap, uint32_t colour) {
    // The order depends on position, not on when a pixel was drawn: a line drawn upwards is still
    // listed from its top pixel down.
    std::vector<std::pair<int, int>> out;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x)
            if (bitmap.GetPixel(x, y) == colour) out.push_back({x, y});
    return out;
}

// Left and top belong to the rectangle, right and bottom do not: with a width of 10 the last
// column inside is 9.
TEST(Rect, PointInsideExcludesRightAndBottomEdges) {
    const GUIB_Rect r{0, 0, 10, 5};
    EXPECT_EQ(PtInRect(&r, 0, 0), 1);
    EXPECT_EQ(PtInRect(&r, 9, 4), 1);
    EXPECT_EQ(PtInRect(&r, 10, 4), 0);
    EXPECT_EQ(PtInRect(&r, 9, 5), 0);
    EXPECT_EQ(PtInRect(&r, -1, 0), 0);
}

// IntersectRect() writes the common part into its first argument and answers 1. When there is none
// it answers 0 and leaves the argument alone, so a caller must check the answer before using the
// rectangle as an intersection.
TEST(Rect, IntersectionShrinksFirstOrLeavesItWhenDisjoint) {
    struct Case {
        GUIB_Rect a, b;
        int answer;
        GUIB_Rect result;
    } cases[] = {
        {{0, 0, 10, 10}, {5, 5, 20, 20}, 1, {5, 5, 10, 10}},
        {{0, 0, 10, 10}, {10, 0, 20, 10}, 0, {0, 0, 10, 10}},  // touching edges are disjoint
        {{0, 0, 10, 10}, {2, 3, 4, 5}, 1, {2, 3, 4, 5}},
        {{-5, -5, 5, 5}, {0, 0, 640, 284}, 1, {0, 0, 5, 5}},
        {{0, 0, 10, 10}, {0, 10, 10, 20}, 0, {0, 0, 10, 10}},
    };
    for (const Case& c : cases) {
        // A working copy, since the call changes its first argument and the table is const.
        GUIB_Rect a = c.a;
        EXPECT_EQ(IntersectRect(&a, &c.b), c.answer);
        EXPECT_EQ(a.left, c.result.left);
        EXPECT_EQ(a.top, c.result.top);
        EXPECT_EQ(a.right, c.result.right);
        EXPECT_EQ(a.bottom, c.result.bottom);
    }
}

TEST(Bitmap, NewBitmapHasOpaqueBlackColourAndNegativeSizesBecomeZero) {
    // Each dimension is limited on its own: the width becomes 0 while the height stays 3. Pixel
    // (0,0) then lies outside and reads as opaque black.
    c_GUIB_Bitmap bitmap(-4, 3);
    EXPECT_EQ(bitmap.GetWidth(), 0);
    EXPECT_EQ(bitmap.GetHeight(), 3);
    EXPECT_EQ(bitmap.GetDrawColor(), 0xFF000000u);
    EXPECT_EQ(bitmap.GetPixel(0, 0), 0xFF000000u);
    bitmap.FillRect(0, 0, 10, 10);  // nothing to draw into: must not crash
    bitmap.DrawLine(0, 0, 5, 5);
}

TEST(Bitmap, PixelsOutsideReadOpaqueBlackAndWritesAreDropped) {
    c_GUIB_Bitmap bitmap(2, 2);
    bitmap.SetDrawColor(0x11223344);
    bitmap.FillRect(0, 0, 2, 2);
    bitmap.SetPixel(-1, 0, 0);
    // With rows stored one after another, x = 2 in a bitmap 2 wide would land on the first pixel
    // of the next row. The check of all four pixels below would show that.
    bitmap.SetPixel(2, 0, 0);
    EXPECT_EQ(bitmap.GetPixel(-1, 0), 0xFF000000u);
    EXPECT_EQ(bitmap.GetPixel(0, 2), 0xFF000000u);
    EXPECT_EQ(Pixels(bitmap), std::vector<uint32_t>(4, 0x11223344));
}

TEST(Bitmap, CopyKeepsSizeAndPixelsButNotTheColour) {
    c_GUIB_Bitmap a(3, 2);
    a.SetDrawColor(0x80FF0000);
    a.FillRect(0, 0, 3, 2);
    // The copy gets its own pixels and starts like a new bitmap otherwise: opaque black as drawing
    // colour and a reference count of 1, whatever the source had.
    c_GUIB_Bitmap b(a);
    EXPECT_EQ(b.GetWidth(), 3);
    EXPECT_EQ(b.GetHeight(), 2);
    EXPECT_EQ(Pixels(b), Pixels(a));
    EXPECT_EQ(b.GetDrawColor(), 0xFF000000u);
    EXPECT_EQ(b.GetRefCount(), 1u);
}

TEST(Bitmap, FillIsClippedAndEmptyRectanglesDoNothing) {
    c_GUIB_Bitmap bitmap(4, 4);
    bitmap.SetDrawColor(0);
    bitmap.FillRect(0, 0, 4, 4);
    bitmap.SetDrawColor(0xFFFFFFFF);
    // Clipped to x 0 to 1 and y 2 to 3, which leaves four pixels.
    bitmap.FillRect(GUIB_Rect{-2, 2, 2, 100});
    bitmap.FillRect(3, 3, 3, 4);  // zero wide
    EXPECT_EQ(Plotted(bitmap, 0xFFFFFFFF), (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}, {0, 3}, {1, 3}}));
}

TEST(Bitmap, FrameFilledFillsInteriorOnlyFromThreeByThree) {
    c_GUIB_Bitmap bitmap(6, 6);
    bitmap.SetDrawColor(0);
    bitmap.FillRect(0, 0, 6, 6);
    bitmap.SetDrawColor(0xFF0000FF);
    // A 3 x 3 frame has 8 border pixels and a single interior one. The second colour goes into
    // that pixel only, and the drawing colour is the same afterwards.
    bitmap.FrameRectFilled(GUIB_Rect{0, 0, 3, 3}, 0xFF00FF00);
    EXPECT_EQ(bitmap.GetPixel(1, 1), 0xFF00FF00u);
    EXPECT_EQ(Plotted(bitmap, 0xFF0000FF).size(), 8u);
    EXPECT_EQ(bitmap.GetDrawColor(), 0xFF0000FFu);

    bitmap.SetDrawColor(0);
    bitmap.FillRect(0, 0, 6, 6);
    bitmap.SetDrawColor(0xFF0000FF);
    // At 2 x 2 all four pixels are border, so no interior is left to fill.
    bitmap.FrameRectFilled(GUIB_Rect{2, 2, 4, 4}, 0xFF00FF00);
    EXPECT_EQ(Plotted(bitmap, 0xFF0000FF).size(), 4u);
    EXPECT_TRUE(Plotted(bitmap, 0xFF00FF00).empty());
}

TEST(Bitmap, FrameWhoseRightEdgeIsTheSmallestValueDoesNotWrapAcrossTheBitmap) {
    c_GUIB_Bitmap bitmap(4, 4);
    bitmap.SetDrawColor(0);
    bitmap.FillRect(0, 0, 4, 4);
    bitmap.SetDrawColor(0xFFFFFFFF);
    // The last column is right - 1, which for INT32_MIN does not fit into 32 bits; wrapped round
    // to INT32_MAX it would draw the edge across the whole row. Kept at the smallest value, the
    // edge runs left from (0,0), and only that pixel is inside the bitmap.
    bitmap.FrameRect(GUIB_Rect{0, 0, INT32_MIN, 1});
    EXPECT_EQ(Plotted(bitmap, 0xFFFFFFFF), (std::vector<std::pair<int, int>>{{0, 0}}));
    // The same for the bottom edge: the side runs upwards from (1,1), so (1,0) is plotted too.
    bitmap.FrameRect(GUIB_Rect{1, 1, 2, INT32_MIN});
    EXPECT_EQ(Plotted(bitmap, 0xFFFFFFFF), (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {1, 1}}));
}

TEST(Bitmap, RecolourKeepsEachPixelsAlpha) {
    c_GUIB_Bitmap bitmap = Row({0x00112233, 0x80112233, 0xFF112233});
    // The alpha 0x12 of the new colour is ignored; only its three colour bytes are used. The third
    // pixel lies outside the rectangle.
    bitmap.RecolourRect(0, 0, 2, 1, 0x12ABCDEF);
    EXPECT_EQ(Pixels(bitmap), (std::vector<uint32_t>{0x00ABCDEF, 0x80ABCDEF, 0xFF112233}));
}

TEST(Bitmap, LinesPlotEndPointsAndClip) {
    struct Case {
        int x0, y0, x1, y1;
        std::vector<std::pair<int, int>> plotted;
    } cases[] = {
        {3, 5, 3, 5, {{3, 5}}},
        {-10, 0, 10, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {-10, -10, -1, -1, {}},
        {20, 0, 30, 3, {}},
        {0, 0, 2, 2, {{0, 0}, {1, 1}, {2, 2}}},
        {0, 0, 4, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}}},
        {1, 3, 1, 1, {{1, 1}, {1, 2}, {1, 3}}},
    };
    for (const Case& c : cases) {
        c_GUIB_Bitmap bitmap(5, 8);
        bitmap.SetDrawColor(0);
        bitmap.FillRect(0, 0, 5, 8);
        bitmap.SetDrawColor(0xFFFFFFFF);
        bitmap.DrawLine(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(Plotted(bitmap, 0xFFFFFFFF), c.plotted) << c.x0 << "," << c.y0 << " - " << c.x1 << "," << c.y1;
    }
}

TEST(Bitmap, LinesFromFarOutsideAreClippedOntoTheBitmap) {
    c_GUIB_Bitmap bitmap(16, 16);
    bitmap.SetDrawColor(0);
    bitmap.FillRect(0, 0, 16, 16);
    bitmap.SetDrawColor(0xFFFFFFFF);
    // The distance between these end points is 2^32 - 1, too large for 32-bit arithmetic. These
    // two lines only have to finish without harm; their pixels are not checked, and the bitmap is
    // cleared before the line that is.
    bitmap.DrawLine(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX);
    bitmap.DrawLine(INT32_MAX, 0, INT32_MIN, 15);
    bitmap.SetDrawColor(0);
    bitmap.FillRect(0, 0, 16, 16);
    bitmap.SetDrawColor(0xFFFFFFFF);
    bitmap.DrawLine(-1000000, -1000000, 1000000, 1000000);
    const auto diagonal = Plotted(bitmap, 0xFFFFFFFF);
    // One pixel in each of the 16 columns. The tolerance of one row below leaves room for rounding
    // when the far end points are clipped.
    EXPECT_EQ(diagonal.size(), 16u);
    for (auto [x, y] : diagonal) EXPECT_LE(std::abs(x - y), 1) << x << "," << y;
}

TEST(Bitmap, CopyToNegativePositionSkipsTheCutOffColumns) {
    c_GUIB_Bitmap source = Row({1, 2, 3, 4, 5, 6});
    c_GUIB_Bitmap target = Row({0, 0, 0, 0});
    // Source columns 0 to 2 would land on -3 to -1 and are skipped, so column 3 with the value 4
    // comes first. The source start has to move along with the clipped target position; otherwise
    // the row would begin with 1. Only three columns remain, so the last target pixel keeps its 0.
    source.CopyRect(&target, -3, 0, 0, 0, 6, 1);
    EXPECT_EQ(Pixels(target), (std::vector<uint32_t>{4, 5, 6, 0}));
}

TEST(Bitmap, CopyTransfersOnlyWhatLiesInsideBothBitmaps) {
    c_GUIB_Bitmap source(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) source.SetPixel(x, y, uint32_t(10 * y + x));
    c_GUIB_Bitmap target(3, 3);
    target.SetDrawColor(0xFFFFFFFF);
    target.FillRect(0, 0, 3, 3);
    // From (2,2) the source has 2 x 2 pixels left, and from (1,1) so has the target, so the 10 x
    // 10 block shrinks to 2 x 2.
    source.CopyRect(&target, 1, 1, 2, 2, 10, 10);  // block runs past both bitmaps
    EXPECT_EQ(Pixels(target),
              (std::vector<uint32_t>{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 22, 23, 0xFFFFFFFF, 32, 33}));
    source.CopyRect(&target, 0, 0, 4, 0, 2, 2);  // source block outside the source: nothing
    EXPECT_EQ(target.GetPixel(0, 0), 0xFFFFFFFFu);
    // Position plus size exceeds the 32-bit range here. A wrapped sum could pass the clipping
    // test, so the target must come out unchanged.
    source.CopyRect(&target, INT32_MAX, INT32_MAX, 0, 0, INT32_MAX, INT32_MAX);  // no wrap-around
    EXPECT_EQ(target.GetPixel(2, 2), 33u);
}

// The weights are alpha + 1 for the source and 256 - alpha for the destination. They add up to
// 257, and the largest result is (255 x 257) >> 8 = 255, so no channel spills into the next. Last
// row, red: (32 x 128 + 192 x 129) >> 8 = 112 = 0x70.
TEST(Bitmap, BlendFollowsTheFormulaOnChosenPixels) {
    struct Case {
        uint32_t source, destination, expected;
    } cases[] = {
        {0x00FFFFFF, 0xFF102030, 0xFF102030},  // transparent source: untouched
        {0xFF405060, 0x80102030, 0xFF405060},  // opaque source: all four bytes
        {0x80405060, 0x00102030, 0x80405060},  // transparent destination: copied, alpha included
        // (s * 129 + d * 128) >> 8 per channel, destination alpha kept
        {0x80FF0000, 0xFF0000FF, 0xFF80007F},
        {0x01FFFFFF, 0xC0000000, 0xC0010101},
        {0xFEFFFFFF, 0x10000000, 0x10FEFEFE},
        {0x7F204060, 0x33C08040, 0x33706050},
    };
    for (const Case& c : cases) {
        c_GUIB_Bitmap source = Row({c.source});
        c_GUIB_Bitmap target = Row({c.destination});
        source.BlendRect(&target, 0, 0, 0, 0, 1, 1);
        EXPECT_EQ(target.GetPixel(0, 0), c.expected) << std::hex << c.source << " over " << c.destination;
    }
}

TEST(Bitmap, BlendOfALongRowMatchesThePerPixelFormula) {
    // Long enough for the vectorised body and its remainder.
    std::vector<uint32_t> s, d;
    // A fixed seed gives the same pixels on each run, so a failing index can be reproduced. The
    // multiplication wraps modulo 2^32, which is well defined for unsigned values.
    uint32_t seed = 12345;
    // 1037 is odd, so a body that takes 4, 8 or 16 pixels at a time leaves 1, 5 or 13 for the
    // remainder.
    for (int i = 0; i < 1037; ++i) {
        seed = seed * 1103515245 + 12345;
        s.push_back(seed);
        seed = seed * 1103515245 + 12345;
        // Each seventh destination pixel is fully transparent, which mixes the copying case in
        // among blended neighbours.
        d.push_back(i % 7 == 0 ? seed & 0x00FFFFFF : seed);
    }
    // Random alphas might miss the two extremes, so one source pixel is made fully transparent and
    // the next one opaque.
    s[3] &= 0x00FFFFFF;
    s[4] |= 0xFF000000;
    c_GUIB_Bitmap source = Row(s), target = Row(d);
    source.BlendRect(&target, 0, 0, 0, 0, int32_t(s.size()), 1);
    for (size_t i = 0; i < s.size(); ++i) {
        const uint32_t sa = s[i] >> 24, da = d[i] >> 24;
        uint32_t expected;
        // The source is tested first: if both pixels are transparent, the destination keeps its
        // colour bytes instead of taking those of the source.
        if (sa == 0) {
            expected = d[i];
        } else if (da == 0 || sa == 255) {
            expected = s[i];
        } else {
            // In the blended case the alpha comes from the destination, and the loop fills in the
            // three colour bytes only.
            expected = d[i] & 0xFF000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t sc = (s[i] >> shift) & 255, dc = (d[i] >> shift) & 255;
                expected |= ((sc * (sa + 1) + dc * (256 - sa)) >> 8) << shift;
            }
        }
        ASSERT_EQ(target.GetPixel(int32_t(i), 0), expected) << i;
    }
}

TEST(Bitmap, StretchAveragesAreasChannelByChannel) {
    c_GUIB_Bitmap two = Row({0, 200});
    c_GUIB_Bitmap down(two);
    down.Stretch(1, 1);
    EXPECT_EQ(Pixels(down), (std::vector<uint32_t>{100}));
    c_GUIB_Bitmap up(two);
    up.Stretch(4, 1);
    // Each source pixel covers exactly two target pixels, so nothing is mixed.
    EXPECT_EQ(Pixels(up), (std::vector<uint32_t>{0, 0, 200, 200}));

    c_GUIB_Bitmap three = Row({0xFF000000, 0x00FFFFFF, 0x80306090});
    three.Stretch(2, 1);  // 3 -> 2: weights (2,1) and (1,2) out of 3
    // First pixel: alpha (2 x 255 + 0) / 3 = 170 = 0xAA, colours (0 + 255) / 3 = 85 = 0x55. Second
    // pixel: red (255 + 2 x 48) / 3 = 117 = 0x75. Alpha is averaged like any other channel and
    // does not weight the colours, so a transparent white pixel still brightens its neighbours.
    EXPECT_EQ(Pixels(three), (std::vector<uint32_t>{0xAA555555, 0x557595B5}));
}

TEST(Bitmap, StretchGrowingOneWayAndShrinkingTheOtherGoesThroughAnIntermediate) {
    c_GUIB_Bitmap bitmap(2, 2);
    bitmap.SetPixel(0, 0, 0);
    bitmap.SetPixel(1, 0, 90);
    bitmap.SetPixel(0, 1, 30);
    bitmap.SetPixel(1, 1, 61);
    bitmap.Stretch(4, 1);  // rows averaged: 15, 75 (first pass keeps 2 rows, the second averages)
    // The second column is (90 + 61) / 2 = 75.5, and the fraction is cut off rather than rounded.
    EXPECT_EQ(Pixels(bitmap), (std::vector<uint32_t>{15, 15, 75, 75}));
    // One bad dimension is enough to drop the whole call, although the height of 5 would be valid.
    bitmap.Stretch(0, 5);  // non-positive: nothing
    EXPECT_EQ(bitmap.GetWidth(), 4);
}

TEST(Bitmap, PresentHandsOnlyTheInsidePartTopRowFirst) {
    c_GUIB_Bitmap bitmap(3, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) bitmap.SetPixel(x, y, uint32_t(10 * y + x + 1));
    plat::MemorySurface surface(8, 8, 0);
    // The rectangle is cut to x and y 1 to 2. Its first pixel, with the value 10 + 1 + 1 = 12,
    // goes to (4,5), and the whole block is handed over in a single call.
    bitmap.Present(&surface, 4, 5, GUIB_Rect{1, 1, 10, 10});
    EXPECT_EQ(surface.PresentCount(), 1u);
    EXPECT_EQ(surface.Pixel(4, 5), 12u);
    EXPECT_EQ(surface.Pixel(5, 5), 13u);
    EXPECT_EQ(surface.Pixel(4, 6), 22u);
    EXPECT_EQ(surface.Pixel(5, 6), 23u);
    EXPECT_EQ(surface.Pixel(6, 5), 0u);
    EXPECT_EQ(surface.Pixel(3, 5), 0u);
    bitmap.Present(&surface, 0, 0, GUIB_Rect{5, 5, 9, 9});  // disjoint: nothing handed over
    EXPECT_EQ(surface.PresentCount(), 1u);
}

TEST(BasicObject, ReleaseDestroysAtZero) {
    // A local class cannot use the function's automatic variables, so the counter has to be
    // static.
    static int destroyed = 0;
    struct Probe : c_GUIB_BasicObject {
        ~Probe() override { ++destroyed; }
    };
    Probe* probe = new Probe;
    // The count is already 1 after construction, so the creator holds a reference and has to
    // release it.
    EXPECT_EQ(probe->AddRef(), 2u);
    EXPECT_EQ(probe->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    // The release that reaches zero deletes the object, so it must have been created with new, and
    // the pointer may not be used afterwards.
    EXPECT_EQ(probe->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

}  // namespace
