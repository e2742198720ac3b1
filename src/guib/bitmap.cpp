// 32-bit bitmaps and every drawing operation of the toolkit: fills, frames, lines, recolouring, opaque copy,
// alpha blending, area-averaging resample, the transfer to a present target, and loading from images and stores.
#include "guib/bitmap.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <immintrin.h>
#endif

#include "guib/image.h"
#include "guib/recordstore.h"
#include "platform/surface.h"
#include "system/system.h"

namespace {

// Largest pixel buffer a bitmap takes; anything larger is treated as an allocation failure.
constexpr uint64_t kMaxBitmapBytes = 512ull * 1024 * 1024;
// Largest bitmap a store record may ask for (fonts and small pictures live in stores).
constexpr uint64_t kMaxStoredBitmapBytes = 64ull * 1024 * 1024;

uint32_t* AllocPixels(int32_t width, int32_t height, const char* label) {
    uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
    if (bytes == 0 || bytes > kMaxBitmapBytes) return nullptr;
    return static_cast<uint32_t*>(MemAllocTagged(size_t(bytes), label, TAG_GUIB));
}

// The clipped source and destination blocks of CopyRect and BlendRect. False when nothing is transferred.
struct Transfer {
    int32_t sx, sy, dx, dy, w, h;
};
bool ClipTransfer(int32_t srcW, int32_t srcH, int32_t dstW, int32_t dstH, int32_t dx, int32_t dy, int32_t sx,
                  int32_t sy, int32_t w, int32_t h, Transfer* out) {
    // 64-bit so that far-away positions cannot wrap around.
    int64_t sl = sx, st = sy, sr = int64_t(sx) + w, sb = int64_t(sy) + h;
    if (dx < 0) sl -= dx;
    if (dy < 0) st -= dy;
    sl = std::max<int64_t>(sl, 0);
    st = std::max<int64_t>(st, 0);
    sr = std::min<int64_t>(sr, srcW);
    sb = std::min<int64_t>(sb, srcH);
    int64_t dl = std::max<int64_t>(dx, 0), dt = std::max<int64_t>(dy, 0);
    int64_t dr = std::min<int64_t>(int64_t(dx) + w, dstW), db = std::min<int64_t>(int64_t(dy) + h, dstH);
    if (sl >= sr || st >= sb || dl >= dr || dt >= db) return false;
    out->sx = int32_t(sl);
    out->sy = int32_t(st);
    out->dx = int32_t(dl);
    out->dy = int32_t(dt);
    out->w = int32_t(std::min(sr - sl, dr - dl));
    out->h = int32_t(std::min(sb - st, db - dt));
    return true;
}

// One pixel of the blend. Red and blue are computed together in one word (each product fits in 16 bits, so the
// two fields never carry into each other), green alone; the result equals the per-channel formula
// (s * (sa + 1) + d * (256 - sa)) >> 8.
inline uint32_t BlendPixel(uint32_t s, uint32_t d) {
    const uint32_t sa = s >> 24, da = d >> 24;
    if (sa == 0) return d;
    if (da == 0 || sa == 255) return s;
    const uint32_t ws = sa + 1, wd = 256 - sa;
    const uint32_t rb = (((s & 0x00FF00FFu) * ws + (d & 0x00FF00FFu) * wd) >> 8) & 0x00FF00FFu;
    const uint32_t g = (((s & 0x0000FF00u) * ws + (d & 0x0000FF00u) * wd) >> 8) & 0x0000FF00u;
    return rb | g | (d & 0xFF000000u);
}

// Rows of the blend, vectorised on x86. The channels are widened to 16 bits and the formula is rewritten as
// (s - d) * (s.a + 1) + 257 * d (257 * d being d in both bytes of a word), which is the same sum; it lies in 0..65535,
// so computing it modulo 2^16 is exact. The formula itself already leaves the colour of d alone for s.a = 0 and yields
// the colour of s for s.a = 255 (s * 256 + d < (s + 1) * 256), so only the alpha byte and the transparent-destination
// case need masks.
#if defined(__SSE2__) || defined(_M_X64)
#define GUIB_BLEND_KERNEL(V, P, LANES)                                                                                 \
    const V zero = P##_setzero_si##LANES();                                                                            \
    const V alphaMask = P##_set1_epi32(int(0xFF000000u)), opaque = P##_set1_epi32(255);                                \
    constexpr int32_t step = LANES / 32;                                                                               \
    for (; i + step <= count; i += step) {                                                                             \
        const V s = P##_loadu_si##LANES(reinterpret_cast<const V*>(src + i));                                          \
        const V d = P##_loadu_si##LANES(reinterpret_cast<const V*>(dst + i));                                          \
        const V sa = P##_srli_epi32(s, 24), da = P##_srli_epi32(d, 24);                                                \
        const V keep = P##_cmpeq_epi32(sa, zero);                                                                      \
        if (P##_movemask_epi8(keep) == int(0xFFFFFFFFu >> (32 - LANES / 8))) continue;                                 \
        const V take = P##_andnot_si##LANES(keep, P##_cmpeq_epi32(da, zero));                                          \
        const V w32 = P##_add_epi32(sa, P##_set1_epi32(1));                                                            \
        const V w16 = P##_or_si##LANES(w32, P##_slli_epi32(w32, 16));                                                  \
        const V wlo = P##_unpacklo_epi32(w16, w16), whi = P##_unpackhi_epi32(w16, w16);                                \
        const V lo = P##_srli_epi16(                                                                                   \
            P##_add_epi16(P##_mullo_epi16(P##_sub_epi16(P##_unpacklo_epi8(s, zero), P##_unpacklo_epi8(d, zero)), wlo), \
                          P##_unpacklo_epi8(d, d)),                                                                    \
            8);                                                                                                        \
        const V hi = P##_srli_epi16(                                                                                   \
            P##_add_epi16(P##_mullo_epi16(P##_sub_epi16(P##_unpackhi_epi8(s, zero), P##_unpackhi_epi8(d, zero)), whi), \
                          P##_unpackhi_epi8(d, d)),                                                                    \
            8);                                                                                                        \
        const V alpha = P##_and_si##LANES(P##_or_si##LANES(d, P##_cmpeq_epi32(sa, opaque)), alphaMask);                \
        V out = P##_or_si##LANES(P##_andnot_si##LANES(alphaMask, P##_packus_epi16(lo, hi)), alpha);                    \
        out = P##_or_si##LANES(P##_and_si##LANES(take, s), P##_andnot_si##LANES(take, out));                           \
        P##_storeu_si##LANES(reinterpret_cast<V*>(dst + i), out);                                                      \
    }

#if defined(__GNUC__)
__attribute__((target("avx2"))) int32_t BlendRowAvx2(uint32_t* dst, const uint32_t* src, int32_t count) {
    int32_t i = 0;
    GUIB_BLEND_KERNEL(__m256i, _mm256, 256)
    return i;
}
#endif

int32_t BlendRowSse2(uint32_t* dst, const uint32_t* src, int32_t count) {
    int32_t i = 0;
    GUIB_BLEND_KERNEL(__m128i, _mm, 128)
    return i;
}
#endif

void BlendRow(uint32_t* dst, const uint32_t* src, int32_t count) {
    int32_t i = 0;
#if defined(__SSE2__) || defined(_M_X64)
#if defined(__GNUC__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    i = avx2 ? BlendRowAvx2(dst, src, count) : BlendRowSse2(dst, src, count);
#else
    i = BlendRowSse2(dst, src, count);
#endif
#endif
    for (; i < count; ++i) dst[i] = BlendPixel(src[i], dst[i]);
}

// Area-weight tables of one axis for resampling from `in` to `out` pixels: on the common grid an output pixel is
// `in` units long and an input pixel `out` units long; each output pixel lists the input pixels it overlaps.
struct AxisWeights {
    std::vector<int32_t> first;   // first input index per output pixel
    std::vector<int32_t> offset;  // start of its weights in `weight`
    std::vector<uint32_t> weight;
};
AxisWeights BuildWeights(int32_t in, int32_t out) {
    AxisWeights axis;
    axis.first.resize(size_t(out));
    axis.offset.resize(size_t(out) + 1);
    for (int32_t o = 0; o < out; ++o) {
        int64_t start = int64_t(o) * in, end = int64_t(o + 1) * in;
        int64_t j = start / out;
        axis.first[size_t(o)] = int32_t(j);
        axis.offset[size_t(o)] = int32_t(axis.weight.size());
        for (; j * out < end && j < in; ++j) {
            int64_t lo = std::max(start, j * out), hi = std::min(end, (j + 1) * out);
            axis.weight.push_back(uint32_t(hi - lo));
        }
    }
    axis.offset[size_t(out)] = int32_t(axis.weight.size());
    return axis;
}

// Resamples a whole image (channels b, g, r, a alike): each output pixel is the sum of weight x value over the
// input pixels it overlaps, divided by the sum of the weights, truncated.
void Resample(const uint32_t* src, int32_t sw, int32_t sh, uint32_t* dst, int32_t dw, int32_t dh) {
    AxisWeights wx = BuildWeights(sw, dw), wy = BuildWeights(sh, dh);
    uint64_t total = uint64_t(sw) * uint64_t(sh);
    for (int32_t oy = 0; oy < dh; ++oy) {
        int32_t y0 = wy.first[size_t(oy)];
        int32_t yn = wy.offset[size_t(oy) + 1] - wy.offset[size_t(oy)];
        const uint32_t* wyp = &wy.weight[size_t(wy.offset[size_t(oy)])];
        for (int32_t ox = 0; ox < dw; ++ox) {
            int32_t x0 = wx.first[size_t(ox)];
            int32_t xn = wx.offset[size_t(ox) + 1] - wx.offset[size_t(ox)];
            const uint32_t* wxp = &wx.weight[size_t(wx.offset[size_t(ox)])];
            uint64_t sum[4] = {0, 0, 0, 0};
            for (int32_t j = 0; j < yn; ++j) {
                const uint32_t* row = src + size_t(y0 + j) * size_t(sw) + x0;
                for (int32_t i = 0; i < xn; ++i) {
                    uint64_t weight = uint64_t(wyp[j]) * wxp[i];
                    uint32_t p = row[i];
                    sum[0] += weight * (p & 0xFF);
                    sum[1] += weight * ((p >> 8) & 0xFF);
                    sum[2] += weight * ((p >> 16) & 0xFF);
                    sum[3] += weight * (p >> 24);
                }
            }
            dst[size_t(oy) * size_t(dw) + size_t(ox)] = uint32_t(sum[0] / total) | uint32_t(sum[1] / total) << 8 |
                                                        uint32_t(sum[2] / total) << 16 | uint32_t(sum[3] / total) << 24;
        }
    }
}

// Truncation toward zero of a single-precision value, kept inside the 32-bit range.
int32_t TruncToInt(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483520.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return int32_t(value);
}

int32_t ClampToInt(int64_t value) {
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

c_GUIB_Bitmap::c_GUIB_Bitmap() = default;

c_GUIB_Bitmap::c_GUIB_Bitmap(int32_t width, int32_t height) {
    Resize(width, height);
}

c_GUIB_Bitmap::c_GUIB_Bitmap(const char* fileName) {
    LoadFromFile(fileName);
}

c_GUIB_Bitmap::c_GUIB_Bitmap(const c_GUIB_Bitmap& other) : c_GUIB_BasicObject(other) {
    if (Resize(other.m_Width, other.m_Height) && m_Pixels && other.m_Pixels)
        std::memcpy(m_Pixels, other.m_Pixels, size_t(m_Width) * size_t(m_Height) * 4);
}

c_GUIB_Bitmap::c_GUIB_Bitmap(c_GUIB_Store* store, uint32_t id) {
    LoadFromStore(store, id);
}

c_GUIB_Bitmap::~c_GUIB_Bitmap() {
    if (m_Pixels) MemFree(m_Pixels);
}

int c_GUIB_Bitmap::Resize(int32_t width, int32_t height) {
    if (m_Pixels) MemFree(m_Pixels);
    m_Pixels = nullptr;
    m_Width = std::max(width, 0);
    m_Height = std::max(height, 0);
    if (m_Width == 0 || m_Height == 0) return 1;
    m_Pixels = AllocPixels(m_Width, m_Height, "Bitmap data");
    if (!m_Pixels) {
        m_Width = m_Height = 0;
        return 0;
    }
    return 1;
}

void c_GUIB_Bitmap::GetSize(int32_t* width, int32_t* height) const {
    if (width) *width = m_Width;
    if (height) *height = m_Height;
}

void c_GUIB_Bitmap::SetPixel(int32_t x, int32_t y, uint32_t colour) {
    if (!m_Pixels || x < 0 || y < 0 || x >= m_Width || y >= m_Height) return;
    m_Pixels[size_t(y) * size_t(m_Width) + size_t(x)] = colour;
}

uint32_t c_GUIB_Bitmap::GetPixel(int32_t x, int32_t y) const {
    if (!m_Pixels || x < 0 || y < 0 || x >= m_Width || y >= m_Height) return 0xFF000000u;
    return m_Pixels[size_t(y) * size_t(m_Width) + size_t(x)];
}

void c_GUIB_Bitmap::FillRect(const GUIB_Rect& rect) {
    FillRect(rect.left, rect.top, rect.right, rect.bottom);
}

void c_GUIB_Bitmap::FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (!m_Pixels) return;
    GUIB_Rect r{left, top, right, bottom};
    GUIB_Rect all{0, 0, m_Width, m_Height};
    if (r.left >= r.right || r.top >= r.bottom || !IntersectRect(&r, &all)) return;
    const uint32_t colour = m_Colour;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint32_t* row = m_Pixels + size_t(y) * size_t(m_Width);
        std::fill(row + r.left, row + r.right, colour);
    }
}

void c_GUIB_Bitmap::FrameRect(const GUIB_Rect& rect) {
    // The last column and row are taken in 64 bits: a right or bottom edge at the smallest value must not wrap.
    const int32_t l = rect.left, t = rect.top;
    const int32_t r = ClampToInt(int64_t(rect.right) - 1), b = ClampToInt(int64_t(rect.bottom) - 1);
    DrawLine(l, t, r, t);
    DrawLine(r, t, r, b);
    DrawLine(r, b, l, b);
    DrawLine(l, b, l, t);
}

void c_GUIB_Bitmap::FrameRectFilled(const GUIB_Rect& rect, uint32_t fillColour) {
    FrameRect(rect);
    if (int64_t(rect.right) - 1 >= int64_t(rect.left) + 2 && int64_t(rect.bottom) - 1 >= int64_t(rect.top) + 2) {
        uint32_t saved = m_Colour;
        m_Colour = fillColour;
        FillRect(rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1);
        m_Colour = saved;
    }
}

void c_GUIB_Bitmap::RecolourRect(int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t colour) {
    if (!m_Pixels) return;
    GUIB_Rect r{left, top, right, bottom};
    GUIB_Rect all{0, 0, m_Width, m_Height};
    if (r.left >= r.right || r.top >= r.bottom || !IntersectRect(&r, &all)) return;
    const uint32_t rgb = colour & 0x00FFFFFFu;
    for (int32_t y = r.top; y < r.bottom; ++y) {
        uint32_t* row = m_Pixels + size_t(y) * size_t(m_Width);
        for (int32_t x = r.left; x < r.right; ++x) row[x] = (row[x] & 0xFF000000u) | rgb;
    }
}

void c_GUIB_Bitmap::DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    if (!m_Pixels) return;
    const int32_t w = m_Width, h = m_Height;
    auto outcode = [w, h](int32_t x, int32_t y) {
        return (x < 0 ? 1 : 0) | (x >= w ? 2 : 0) | (y < 0 ? 4 : 0) | (y >= h ? 8 : 0);
    };
    // Outcode clipping; each round places one end point on an edge. The bound on rounds guards against
    // rounding that would keep a point bouncing between edges.
    bool accepted = false;
    for (int round = 0; round < 16; ++round) {
        int c0 = outcode(x0, y0), c1 = outcode(x1, y1);
        if ((c0 | c1) == 0) {
            accepted = true;
            break;
        }
        if (c0 & c1) break;
        const bool moveFirst = c0 != 0;
        int32_t& xm = moveFirst ? x0 : x1;
        int32_t& ym = moveFirst ? y0 : y1;
        const int32_t xo = moveFirst ? x1 : x0, yo = moveFirst ? y1 : y0;
        const int code = moveFirst ? c0 : c1;
        auto yAt = [&](int64_t e) {
            float slope = float(int64_t(ym) - yo) / float(int64_t(xm) - xo);
            return ClampToInt(int64_t(yo) + TruncToInt(slope * float(e - xo)));
        };
        auto xAt = [&](int64_t e) {
            float slope = float(int64_t(xm) - xo) / float(int64_t(ym) - yo);
            return ClampToInt(int64_t(xo) + TruncToInt(slope * float(e - yo)));
        };
        if (code & 1) {
            ym = yAt(0);
            xm = 0;
        } else if (code & 4) {
            xm = xAt(0);
            ym = 0;
        } else if (code & 2) {
            ym = yAt(w);
            xm = w - 1;
        } else {
            xm = xAt(h);
            ym = h - 1;
        }
    }
    if (!accepted) return;

    const uint32_t colour = m_Colour;
    auto plot = [this, colour](int32_t x, int32_t y) {
        if (x >= 0 && y >= 0 && x < m_Width && y < m_Height) m_Pixels[size_t(y) * size_t(m_Width) + size_t(x)] = colour;
    };
    const int32_t dx = std::abs(x0 - x1), dy = std::abs(y0 - y1);
    if (dx <= dy) {
        if (y0 > y1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const int32_t step = x0 < x1 ? 1 : -1;
        int32_t x = x0, y = y0, e = 0;
        for (int32_t i = 0; i <= dy; ++i) {
            e += dx;
            plot(x, y);
            if (e >= dy) {
                x += step;
                e -= dy;
            }
            ++y;
        }
    } else {
        if (x0 > x1) {
            std::swap(x0, x1);
            std::swap(y0, y1);
        }
        const int32_t step = y0 < y1 ? 1 : -1;
        int32_t x = x0, y = y0, e = 0;
        for (int32_t i = 0; i <= dx; ++i) {
            e += dy;
            plot(x, y);
            if (e >= dx) {
                y += step;
                e -= dx;
            }
            ++x;
        }
    }
}

void c_GUIB_Bitmap::CopyRect(c_GUIB_Bitmap* target, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w,
                             int32_t h) const {
    if (!target || !m_Pixels || !target->m_Pixels) return;
    Transfer t;
    if (!ClipTransfer(m_Width, m_Height, target->m_Width, target->m_Height, dx, dy, sx, sy, w, h, &t)) return;
    const size_t rowBytes = size_t(t.w) * 4;
    for (int32_t row = 0; row < t.h; ++row) {
        const uint32_t* src = m_Pixels + size_t(t.sy + row) * size_t(m_Width) + size_t(t.sx);
        uint32_t* dst = target->m_Pixels + size_t(t.dy + row) * size_t(target->m_Width) + size_t(t.dx);
        std::memmove(dst, src, rowBytes);
    }
}

void c_GUIB_Bitmap::BlendRect(c_GUIB_Bitmap* target, int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w,
                              int32_t h) const {
    if (!target || !m_Pixels || !target->m_Pixels) return;
    Transfer t;
    if (!ClipTransfer(m_Width, m_Height, target->m_Width, target->m_Height, dx, dy, sx, sy, w, h, &t)) return;
    std::vector<uint32_t> overlap;
    for (int32_t row = 0; row < t.h; ++row) {
        const uint32_t* src = m_Pixels + size_t(t.sy + row) * size_t(m_Width) + size_t(t.sx);
        uint32_t* dst = target->m_Pixels + size_t(t.dy + row) * size_t(target->m_Width) + size_t(t.dx);
        if (target == this) {
            // Blending a bitmap onto itself: take the source row first so the two rows may overlap.
            overlap.assign(src, src + t.w);
            src = overlap.data();
        }
        BlendRow(dst, src, t.w);
    }
}

void c_GUIB_Bitmap::Stretch(int32_t width, int32_t height) {
    if (!m_Pixels || width <= 0 || height <= 0 || (width == m_Width && height == m_Height)) return;
    uint32_t* result = AllocPixels(width, height, "Bitmap data");
    if (!result) return;
    const int32_t ow = m_Width, oh = m_Height;
    if ((width > ow && height < oh) || (width <= ow && height > oh)) {
        // One dimension grows and the other shrinks: enlarge first, then reduce, through a byte-exact image.
        const int32_t iw = width > ow ? width : ow, ih = width > ow ? oh : height;
        uint32_t* middle = AllocPixels(iw, ih, "Stretch: tmp bitmap");
        if (!middle) {
            MemFree(result);
            return;
        }
        Resample(m_Pixels, ow, oh, middle, iw, ih);
        Resample(middle, iw, ih, result, width, height);
        MemFree(middle);
    } else {
        Resample(m_Pixels, ow, oh, result, width, height);
    }
    MemFree(m_Pixels);
    m_Pixels = result;
    m_Width = width;
    m_Height = height;
}

void c_GUIB_Bitmap::Present(plat::PresentTarget* device, int32_t x, int32_t y, const GUIB_Rect& rect) const {
    if (!device || !m_Pixels) return;
    GUIB_Rect r = rect;
    GUIB_Rect all{0, 0, m_Width, m_Height};
    if (r.left >= r.right || r.top >= r.bottom || !IntersectRect(&r, &all)) return;
    // Rows go out top row first, straight from the bitmap: no intermediate copy is needed on this side.
    device->PutPixels(x, y, r.right - r.left, r.bottom - r.top,
                      m_Pixels + size_t(r.top) * size_t(m_Width) + size_t(r.left), m_Width);
}

int c_GUIB_Bitmap::LoadFromFile(const char* fileName) {
    GUIB_Image image;
    if (!ImageLoad(fileName, &image)) return 0;
    if ((image.bytesPerPixel != 3 && image.bytesPerPixel != 4) || image.width > INT32_MAX || image.height > INT32_MAX ||
        uint64_t(image.width) * image.height * image.bytesPerPixel > image.dataSize) {
        ImageFree(&image);
        return 0;
    }
    if (!Resize(int32_t(image.width), int32_t(image.height))) {
        ImageFree(&image);
        return 0;
    }
    const bool alpha = image.bytesPerPixel == 4 && (image.flags & GUIB_IMAGE_ALPHA);
    const uint32_t bpp = image.bytesPerPixel;
    const size_t count = size_t(m_Width) * size_t(m_Height);
    const uint8_t* p = image.pixels;
    for (size_t i = 0; i < count; ++i, p += bpp) {
        uint32_t a = alpha ? p[3] : 255u;
        m_Pixels[i] = a << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    ImageFree(&image);
    return 1;
}

int c_GUIB_Bitmap::LoadFromStore(c_GUIB_Store* store, uint32_t id) {
    if (!store) return 0;
    if (store->OpenRecord(GUIB_RecordKey{GUIB_RECORD_BITMAP, id, nullptr}) != 0) return 0;
    int result = 0;
    const void* header = nullptr;
    uint32_t headerSize = 0;
    if (store->ReadChunk(1, &header, &headerSize) == 0 && headerSize >= 16) {
        int32_t size[2];
        std::memcpy(size, static_cast<const uint8_t*>(header) + 8, 8);
        const void* data = nullptr;
        uint32_t dataSize = 0;
        int64_t width = std::max(size[0], 0), height = std::max(size[1], 0);
        // A pixel chunk shorter than the size claims is damage: refusing it keeps a small file from asking
        // for large bitmaps.
        const uint64_t bytes = uint64_t(width * height) * 4;
        if (bytes <= kMaxStoredBitmapBytes && store->ReadChunk(2, &data, &dataSize) == 0 && dataSize >= bytes &&
            Resize(int32_t(width), int32_t(height))) {
            if (m_Pixels) std::memcpy(m_Pixels, data, size_t(bytes));
            result = 1;
        }
    }
    store->CloseRecord();
    return result;
}

int c_GUIB_Bitmap::SaveToStore(c_GUIB_Store* store, uint32_t id) const {
    if (!store) return SYS_ERR_ARGUMENT;
    int error = store->CreateRecord(GUIB_RecordKey{GUIB_RECORD_BITMAP, id, nullptr});
    if (error) return error;
    int32_t header[4] = {0, 0, m_Width, m_Height};
    error = store->WriteChunk(1, header, sizeof header);
    if (!error) error = store->WriteChunk(2, m_Pixels, uint32_t(size_t(m_Width) * size_t(m_Height) * 4));
    int closed = store->CloseRecord();
    return error ? error : closed;
}
