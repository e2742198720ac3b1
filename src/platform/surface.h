// Where the toolkit's composed pixels go: a target that takes rectangles of 32-bit pixels (bytes blue, green, red,
// alpha), rows top row first. The desktop window is one; MemorySurface keeps the pixels in memory, for running
// without a window and for reading back what was presented.
#pragma once

#include <cstdint>
#include <vector>

namespace plat {

// A block of pixels put at (x, y) on an area of areaWidth x areaHeight, cut to the area: where the rest lands, its
// size, and how far its first pixel lies from the block's first one in the source (rows `stride` pixels apart).
struct ClippedBlock {
    int32_t x, y, width, height;
    int64_t sourceOffset;
};
// False, with nothing set, when no pixel of the block lies on the area.
bool ClipBlock(int32_t areaWidth, int32_t areaHeight, int32_t x, int32_t y, int32_t width, int32_t height,
               int32_t stride, ClippedBlock* block);

class PresentTarget {
  public:
    virtual ~PresentTarget() = default;
    // Copies width x height pixels to (x, y); `stride` is the distance between source rows in pixels.
    virtual void PutPixels(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* pixels,
                           int32_t stride) = 0;
};

class MemorySurface : public PresentTarget {
  public:
    MemorySurface(int32_t width, int32_t height, uint32_t fill = 0);
    // Clipped to the surface.
    void PutPixels(int32_t x, int32_t y, int32_t width, int32_t height, const uint32_t* pixels,
                   int32_t stride) override;
    int32_t Width() const { return m_Width; }
    int32_t Height() const { return m_Height; }
    // 0 outside the surface.
    uint32_t Pixel(int32_t x, int32_t y) const;
    const uint32_t* Pixels() const { return m_Pixels.data(); }
    // Number of PutPixels calls so far.
    uint32_t PresentCount() const { return m_Count; }

  private:
    int32_t m_Width;
    int32_t m_Height;
    std::vector<uint32_t> m_Pixels;
    uint32_t m_Count = 0;
};

}  // namespace plat
