// Cutting presented blocks to their target: the one rule the windows of every backend and the memory surface share.
#include "platform/surface.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

TEST(Surface, BlocksAreCutToTheAreaAndTheSourceStartMovesWithThem) {
    struct Case {
        const char* name;
        int32_t x, y, width, height;
        bool shown;
        plat::ClippedBlock block;
    };
    // An area of 640 x 284; source rows 100 pixels apart.
    const Case cases[] = {
        {"inside", 10, 20, 30, 40, true, {10, 20, 30, 40, 0}},
        {"whole area", 0, 0, 640, 284, true, {0, 0, 640, 284, 0}},
        {"left and top cut", -5, -3, 30, 40, true, {0, 0, 25, 37, 3 * 100 + 5}},
        {"right and bottom cut", 630, 280, 30, 40, true, {630, 280, 10, 4, 0}},
        {"larger than the area", -1, -1, 1000, 1000, true, {0, 0, 640, 284, 100 + 1}},
        {"width near the largest number", 10, 0, INT32_MAX, 1, true, {10, 0, 630, 1, 0}},
        {"start near the smallest number", INT32_MIN, 0, INT32_MAX, 1, false, {}},
        {"right of the area", 640, 0, 10, 10, false, {}},
        {"below the area", 0, 284, 10, 10, false, {}},
        {"ends at the left edge", -10, 0, 10, 10, false, {}},
        {"empty", 5, 5, 0, 10, false, {}},
        {"negative size", 5, 5, 10, -1, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::ClippedBlock block{-7, -7, -7, -7, -7};
        ASSERT_EQ(plat::ClipBlock(640, 284, c.x, c.y, c.width, c.height, 100, &block), c.shown);
        if (!c.shown) continue;
        EXPECT_EQ(block.x, c.block.x);
        EXPECT_EQ(block.y, c.block.y);
        EXPECT_EQ(block.width, c.block.width);
        EXPECT_EQ(block.height, c.block.height);
        EXPECT_EQ(block.sourceOffset, c.block.sourceOffset);
    }
}

TEST(Surface, MemorySurfaceTakesOnlyThePartOfABlockOnIt) {
    // A 4 x 3 block whose pixels say where they lie in the source, put half off the top left corner.
    std::vector<uint32_t> source(4 * 3);
    for (uint32_t i = 0; i < source.size(); ++i) source[i] = 100 + i;
    plat::MemorySurface surface(5, 5, 0);
    surface.PutPixels(-2, -1, 4, 3, source.data(), 4);
    EXPECT_EQ(surface.Pixel(0, 0), 100u + 4 + 2);
    EXPECT_EQ(surface.Pixel(1, 0), 100u + 4 + 3);
    EXPECT_EQ(surface.Pixel(0, 1), 100u + 8 + 2);
    EXPECT_EQ(surface.Pixel(2, 0), 0u);
    EXPECT_EQ(surface.Pixel(0, 2), 0u);
    surface.PutPixels(3, 4, 4, 3, source.data(), 4);  // off the bottom right corner
    EXPECT_EQ(surface.Pixel(3, 4), 100u);
    EXPECT_EQ(surface.Pixel(4, 4), 101u);
    EXPECT_EQ(surface.PresentCount(), 2u);
}

}  // namespace
