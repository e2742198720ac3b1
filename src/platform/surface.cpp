// An in-memory present target: keeps what the toolkit presents, for running without a window and for tests.
#include "platform/surface.h"

#include <algorithm>
#include <cstring>

namespace plat {

MemorySurface::MemorySurface(int32_t width, int32_t height, uint32_t fill)
    : m_Width(std::max(width, 0)),
      m_Height(std::max(height, 0)),
      m_Pixels(static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height), fill) {}

void MemorySurface::PutPixels(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* pixels,
                              int32_t stride) {
    ++m_Count;
    if (!pixels || width <= 0 || height <= 0) return;
    int64_t left = std::max<int64_t>(x, 0), top = std::max<int64_t>(y, 0);
    int64_t right = std::min<int64_t>(int64_t(x) + width, m_Width);
    int64_t bottom = std::min<int64_t>(int64_t(y) + height, m_Height);
    if (left >= right || top >= bottom) return;
    for (int64_t row = top; row < bottom; ++row) {
        const uint32_t* source = pixels + (row - y) * int64_t(stride) + (left - x);
        std::memcpy(&m_Pixels[size_t(row * m_Width + left)], source, size_t(right - left) * 4);
    }
}

uint32_t MemorySurface::Pixel(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= m_Width || y >= m_Height) return 0;
    return m_Pixels[size_t(y) * size_t(m_Width) + size_t(x)];
}

}  // namespace plat
