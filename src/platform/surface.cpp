// Cutting presented blocks to their target, and an in-memory present target that keeps what the toolkit presents,
// for running without a window and for tests.
#include "platform/surface.h"

#include <algorithm>
#include <cstring>

namespace plat {

// Intersects the block with the area in 64 bits, since x + width can exceed int32_t. With x = -3,
// y = -2, width 10 and stride 10, left and top become 0 and sourceOffset is 2 * 10 + 3 = 23.
bool ClipBlock(int32_t areaWidth, int32_t areaHeight, int32_t x, int32_t y, int32_t width, int32_t height,
               int32_t stride, ClippedBlock* block) {
    if (width <= 0 || height <= 0) return false;
    const int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(int64_t(x) + width, areaWidth);
    const int64_t bottom = std::min<int64_t>(int64_t(y) + height, areaHeight);
    if (left >= right || top >= bottom) return false;
    *block = ClippedBlock{int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top),
                          (top - y) * int64_t(stride) + (left - x)};
    return true;
}

// Negative sizes become 0, giving an empty surface. m_Pixels is sized from the clamped members, so
// they must stay declared before it.
MemorySurface::MemorySurface(int32_t width, int32_t height, uint32_t fill)
    : m_Width(std::max(width, 0)),
      m_Height(std::max(height, 0)),
      m_Pixels(static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height), fill) {}

void MemorySurface::PutPixels(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* pixels,
                              int32_t stride) {
    // Counted before clipping, so a call that copies nothing still counts.
    ++m_Count;
    ClippedBlock block;
    if (!pixels || !ClipBlock(m_Width, m_Height, x, y, width, height, stride, &block)) return;
    for (int32_t row = 0; row < block.height; ++row) {
        const uint32_t* source = pixels + block.sourceOffset + int64_t(row) * stride;
        // No bounds check here: ClipBlock has already kept every row inside m_Pixels.
        std::memcpy(&m_Pixels[size_t(block.y + row) * size_t(m_Width) + size_t(block.x)], source,
                    size_t(block.width) * 4);
    }
}

uint32_t MemorySurface::Pixel(int32_t x, int32_t y) const {
    // Checked while still signed, as a negative coordinate would turn into a huge index once cast
    // to size_t.
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height) return 0;
    return m_Pixels[size_t(y) * size_t(m_Width) + size_t(x)];
}

}  // namespace plat
