// 32-bit bitmaps: every pixel of the interface lives in one. A pixel is the little-endian word 0xAARRGGBB (bytes
// blue, green, red, alpha in memory); alpha 255 is opaque. Rows are top row first, stride = width x 4 bytes.
// Every operation clips against the bitmap, so drawing into a bitmap without pixels does nothing.
#pragma once

#include <cstdint>

#include "guib/basicobject.h"
#include "guib/rect.h"

class c_GUIB_Store;
namespace plat {
class PresentTarget;
}

class c_GUIB_Bitmap : public c_GUIB_BasicObject {
  public:
    c_GUIB_Bitmap();  // 0 x 0
    // Negative sizes become 0; contents undefined.
    c_GUIB_Bitmap(int32_t width, int32_t height);
    // Loaded from an image file; 0 x 0 when it cannot be decoded.
    explicit c_GUIB_Bitmap(const char* fileName);
    // Same size and pixels; the drawing colour is not copied.
    c_GUIB_Bitmap(const c_GUIB_Bitmap& other);
    // The bitmap record of a store under the given id; 0 x 0 when it is missing.
    c_GUIB_Bitmap(c_GUIB_Store* store, uint32_t id);
    ~c_GUIB_Bitmap() override;
    c_GUIB_Bitmap& operator=(const c_GUIB_Bitmap&) = delete;

    // Replaces the pixel buffer by one of width x height pixels (contents undefined). 1, or 0 when the memory
    // cannot be had (the bitmap is then 0 x 0).
    int Resize(int32_t width, int32_t height);
    void GetSize(int32_t* width, int32_t* height) const;
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    uint32_t* GetPixels() { return m_Pixels; }
    const uint32_t* GetPixels() const { return m_Pixels; }

    void SetDrawColor(uint32_t colour) { m_Colour = colour; }
    uint32_t GetDrawColor() const { return m_Colour; }
    void SetPixel(int32_t x, int32_t y, uint32_t colour);
    // 0xFF000000 outside the bitmap.
    uint32_t GetPixel(int32_t x, int32_t y) const;

    // Fills with the drawing colour (all four bytes, no blending).
    void FillRect(const GUIB_Rect& rect);
    void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void FrameRect(const GUIB_Rect& rect);
    // The frame in the drawing colour, the interior (when at least 1 x 1) in fillColour.
    void FrameRectFilled(const GUIB_Rect& rect, uint32_t fillColour);
    // Red, green and blue of the colour, each pixel keeping its alpha.
    void RecolourRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour);
    // Both end points included.
    void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

    // Opaque copy of the w x h block at (sx, sy) of this bitmap to (dx, dy) of the target.
    void CopyRect(c_GUIB_Bitmap* target, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h) const;
    // The same block alpha-blended onto the target.
    void BlendRect(c_GUIB_Bitmap* target, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h) const;
    // Area-averaging resample to the new size.
    void Stretch(int32_t width, int32_t height);
    // Hands the part of rect inside the bitmap to the device, its top-left at (x, y).
    void Present(plat::PresentTarget* device, int32_t x, int32_t y, const GUIB_Rect& rect) const;

    // 1 on success, 0 (bitmap unchanged) when the file cannot be decoded.
    int LoadFromFile(const char* fileName);
    // Bitmap record (type 4097) of a store: LoadFromStore 1 on success, 0 when missing; SaveToStore 0 or the
    // store's error.
    int LoadFromStore(c_GUIB_Store* store, uint32_t id);
    int SaveToStore(c_GUIB_Store* store, uint32_t id) const;

  private:
    uint32_t* m_Pixels = nullptr;
    uint32_t m_Colour = 0xFF000000u;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
};
