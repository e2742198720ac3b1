// The demo's artwork (see art.h). Everything is drawn with a small painter over the toolkit's bitmaps: gradients,
// shapes filled with 4 x 4 samples per pixel for smooth edges, silhouettes of hills, and titles rendered with the
// toolkit's own fonts and then shaded.
#include "art.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <utility>

#include "guib/bitmap.h"
#include "guib/font.h"

namespace mkmedia {

namespace {

// Paints the pictures of the demo media in code and returns them as new bitmaps. The public Draw
// functions create a bitmap, wrap a Painter around it and call shape helpers from back to front,
// as later shapes cover earlier ones. Most shapes reduce to a yes-or-no test for a point, which
// Painter::Fill samples and passes to Over for blending. Random sequences start from fixed seeds,
// so the same call gives the same stars and hills. Coordinates are pixels with y growing
// downwards, and colours are 0xAARRGGBB words.
struct Pt {
    float x, y;
};

// Straight (not premultiplied) colour with channels 0..1.
struct Rgba {
    float r, g, b, a;
};

Rgba FromArgb(uint32_t c) {
    return {float(c >> 16 & 0xFF) / 255.f, float(c >> 8 & 0xFF) / 255.f, float(c & 0xFF) / 255.f,
            float(c >> 24) / 255.f};
}

// Limits the channels to 0..1 and rounds to the nearest byte, so 0.5 becomes 128. Rounding rather
// than cutting off lets a colour pass through FromArgb and back unchanged.
uint32_t ToArgb(const Rgba& c) {
    auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    return byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
}

// t = 0 gives a and t = 1 gives b, with alpha mixed like the other channels. Opaque black and
// opaque white at 0.25 give 63.75 per channel, rounded to 0xFF404040.
uint32_t Mix(uint32_t a, uint32_t b, float t) {
    Rgba x = FromArgb(a), y = FromArgb(b);
    return ToArgb({x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t});
}

// A repeatable pseudo-random sequence.
class Random {
  public:
    // A state of zero would stay zero under the shifts and xors in Next. The added 1 lets seed 0
    // work, starting from state 1.
    explicit Random(uint32_t seed) : state_(seed * 2654435761u + 1) {}
    uint32_t Next() {
        state_ ^= state_ << 13;
        state_ ^= state_ >> 17;
        state_ ^= state_ << 5;
        return state_;
    }
    // Takes 24 bits, as many as a float holds exactly, so the result can be 0 but does not reach
    // 1.
    float Unit() { return float(Next() & 0xFFFFFF) / float(0x1000000); }

  private:
    uint32_t state_;
};

// Draws into a borrowed bitmap, which must outlive the painter and keep its size, since width and
// height are read once here. Shapes go through Over, which clips, so they may hang over the edges.
// Clear and Gradient replace pixels outright, alpha included.
class Painter {
  public:
    explicit Painter(c_GUIB_Bitmap* bitmap) : bitmap_(bitmap), w_(bitmap->GetWidth()), h_(bitmap->GetHeight()) {}
    int32_t Width() const { return w_; }
    int32_t Height() const { return h_; }

    void Clear(uint32_t colour) {
        std::fill(bitmap_->GetPixels(), bitmap_->GetPixels() + size_t(w_) * size_t(h_), colour);
    }

    // Source over destination, both with straight alpha; `coverage` scales the source's alpha.
    void Over(int32_t x, int32_t y, uint32_t colour, float coverage) {
        // Clipping happens here, so callers may pass positions outside the bitmap, as Stars and
        // Title do.
        if (x < 0 || y < 0 || x >= w_ || y >= h_ || coverage <= 0.f) return;
        uint32_t& pixel = bitmap_->GetPixels()[size_t(y) * size_t(w_) + size_t(x)];
        Rgba s = FromArgb(colour), d = FromArgb(pixel);
        const float sa = s.a * std::min(coverage, 1.f);
        // White at alpha 0x80 over opaque black gives sa = 0.502 and oa = 1, hence 0xFF808080.
        // Over a fully transparent pixel the division by oa cancels sa, so the source colour is
        // stored undimmed with its own alpha.
        const float oa = sa + d.a * (1.f - sa);
        // With source and destination both transparent there is nothing to blend, and the division
        // below would be by zero.
        if (oa <= 0.f) return;
        auto channel = [&](float sc, float dc) { return (sc * sa + dc * d.a * (1.f - sa)) / oa; };
        pixel = ToArgb({channel(s.r, d.r), channel(s.g, d.g), channel(s.b, d.b), oa});
    }

    // Vertical gradient over the whole bitmap through colour stops at fractions of the height.
    void Gradient(std::initializer_list<std::pair<float, uint32_t>> stops) {
        std::vector<std::pair<float, uint32_t>> s(stops);
        for (int32_t y = 0; y < h_; ++y) {
            // Measured at the middle of the row. Stops must rise strictly, because their distance
            // is a divisor, and the first should be at 0, as rows before it are not treated
            // specially.
            const float t = (float(y) + 0.5f) / float(h_);
            uint32_t c = s.front().second;
            for (size_t i = 1; i < s.size(); ++i) {
                if (t <= s[i].first) {
                    // At t = 0.45 between stops 0.35 and 0.6 the mix is 0.1 / 0.25, or 0.4 of the
                    // way to the second colour.
                    c = Mix(s[i - 1].second, s[i].second, (t - s[i - 1].first) / (s[i].first - s[i - 1].first));
                    break;
                }
                // Rows past the last stop keep its colour. The background relies on this, as its
                // last stop is at 0.86.
                c = s[i].second;
            }
            for (int32_t x = 0; x < w_; ++x) bitmap_->GetPixels()[size_t(y) * size_t(w_) + size_t(x)] = c;
        }
    }

    // Fills where `inside` holds within the box, with 4 x 4 samples per pixel.
    void Fill(float x0, float y0, float x1, float y1, uint32_t colour,
              const std::function<bool(float, float)>& inside) {
        // The box is widened to whole pixels and then cut to the bitmap, so partly covered edge
        // pixels are sampled as well. A box starting at 1.5 begins with pixel 1, which is why the
        // test itself must hold the exact outline.
        const int32_t left = std::max(0, int32_t(std::floor(x0))), right = std::min(w_, int32_t(std::ceil(x1)));
        const int32_t top = std::max(0, int32_t(std::floor(y0))), bottom = std::min(h_, int32_t(std::ceil(y1)));
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = left; x < right; ++x) {
                // Samples lie at 1/8, 3/8, 5/8 and 7/8 of the pixel in both directions. Eight hits
                // of sixteen give a coverage of 0.5, and a pixel without hits is left alone.
                int hits = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx)
                        hits += inside(float(x) + (float(sx) + 0.5f) / 4.f, float(y) + (float(sy) + 0.5f) / 4.f);
                if (hits) Over(x, y, colour, float(hits) / 16.f);
            }
    }

    void Disc(float cx, float cy, float r, uint32_t colour) {
        Fill(cx - r, cy - r, cx + r, cy + r, colour,
             [=](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; });
    }
    void Ring(float cx, float cy, float r0, float r1, uint32_t colour) {
        Fill(cx - r1, cy - r1, cx + r1, cy + r1, colour, [=](float x, float y) {
            // Squared distances are compared, which spares a square root per sample. The inner
            // radius must not exceed the outer one, or no point passes.
            const float d = (x - cx) * (x - cx) + (y - cy) * (y - cy);
            return d <= r1 * r1 && d >= r0 * r0;
        });
    }
    // A soft light whose alpha falls to nothing at radius r.
    void Glow(float cx, float cy, float r, uint32_t colour) {
        for (int32_t y = std::max(0, int32_t(cy - r)); y < std::min(h_, int32_t(cy + r) + 1); ++y)
            for (int32_t x = std::max(0, int32_t(cx - r)); x < std::min(w_, int32_t(cx + r) + 1); ++x) {
                const float d = std::sqrt((float(x) - cx) * (float(x) - cx) + (float(y) - cy) * (float(y) - cy)) / r;
                // Squaring makes the light fade quickly: at half the radius the coverage is 0.25,
                // which Over then multiplies by the colour's own alpha.
                if (d < 1.f) Over(x, y, colour, (1.f - d) * (1.f - d));
            }
    }
    void RoundRect(float x0, float y0, float x1, float y1, float radius, uint32_t colour) {
        Fill(x0, y0, x1, y1, colour, [=](float x, float y) {
            // dx and dy tell how far the point lies outside the rectangle shrunk by the radius,
            // and are 0 along the straight sides, so just the corners are rounded. A radius of 0
            // gives a plain rectangle. The radius should not exceed half the shorter side, or the
            // shape shrinks.
            const float dx = std::max({x0 + radius - x, 0.f, x - (x1 - radius)});
            const float dy = std::max({y0 + radius - y, 0.f, y - (y1 - radius)});
            return x >= x0 && x <= x1 && y >= y0 && y <= y1 && dx * dx + dy * dy <= radius * radius;
        });
    }
    void Polygon(const std::vector<Pt>& points, uint32_t colour) {
        // The box starts inverted and grows with the points. An empty list leaves it inverted, so
        // Fill finds no pixels and the test below is not run.
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const Pt& p : points) {
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        Fill(x0, y0, x1, y1, colour, [&points](float x, float y) {
            bool in = false;
            // Even-odd rule: each edge crossed to the right of the point flips the answer. j
            // trails i and starts at the last point, so the outline closes by itself and callers
            // need not repeat the first corner.
            for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
                const Pt &a = points[i], &b = points[j];
                // The first half accepts just edges with ends on different sides of the sample's
                // row. This skips horizontal edges, for which b.y - a.y would be a zero divisor.
                if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
            }
            return in;
        });
    }
    // A stroke of the given width with round ends.
    void Line(float ax, float ay, float bx, float by, float width, uint32_t colour) {
        // The lower limit on the squared length turns a line between two equal points into a dot
        // instead of dividing by zero.
        const float r = width / 2.f, dx = bx - ax, dy = by - ay, length2 = std::max(dx * dx + dy * dy, 1e-6f);
        Fill(std::min(ax, bx) - r, std::min(ay, by) - r, std::max(ax, bx) + r, std::max(ay, by) + r, colour,
             [=](float x, float y) {
                 // Projects the point onto the line and limits the result to the segment. Past an
                 // end the distance is measured to the end point itself, which produces the round
                 // caps.
                 const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / length2, 0.f, 1.f);
                 const float px = ax + t * dx - x, py = ay + t * dy - y;
                 return px * px + py * py <= r * r;
             });
    }
    // Land below a wavy skyline around baseY, filled to the bottom.
    void Ridge(float baseY, float amplitude, uint32_t seed, uint32_t colour) {
        Random random(seed);
        float phase[4], frequency[4];
        // Adds up four sine waves. Each wave draws its base frequency from 0.008 to 0.018 radians
        // per pixel and doubles it i times, while its height is halved i times: large hills with
        // smaller bumps on them.
        for (int i = 0; i < 4; ++i) {
            phase[i] = random.Unit() * 6.283f;
            frequency[i] = (0.008f + random.Unit() * 0.01f) * float(1 << i);
        }
        auto sky = [&](float x) {
            float v = 0.f;
            for (int i = 0; i < 4; ++i) v += std::sin(x * frequency[i] + phase[i]) / float(1 << i);
            // The four heights add up to 1.875, so dividing by 1.9 keeps the skyline within the
            // amplitude. A base of 206 with amplitude 26 stays between 180 and 232.
            return baseY - amplitude * v / 1.9f;
        };
        for (int32_t x = 0; x < w_; ++x) {
            const float line = sky(float(x) + 0.5f);
            // The row crossed by the skyline gets partial coverage, which smooths the edge. For a
            // line at 100.25, row 99 gets 0, row 100 gets 0.75 and the rows below get 1.
            for (int32_t y = std::max(0, int32_t(line) - 1); y < h_; ++y)
                Over(x, y, colour, std::clamp(float(y) + 1.f - line, 0.f, 1.f));
        }
    }
    void Stars(int count, float yMax, uint32_t seed) {
        Random random(seed);
        for (int i = 0; i < count; ++i) {
            // A star takes three numbers in a fixed order: x, y and brightness. Changing that
            // order or adding a draw would move the stars in the finished pictures.
            const float x = random.Unit() * float(w_), y = random.Unit() * yMax;
            // The lower a star stands, the fainter it can be. At the top the range is 0.3 to 1, at
            // half of yMax it ends at 0.65, and at yMax it is 0.3.
            const float brightness = 0.3f + 0.7f * random.Unit() * (1.f - y / yMax);
            Over(int32_t(x), int32_t(y), 0xFFFFF8E8, brightness);
            // Passing 0.85 needs a height factor above 0.786, so the small cross of light appears
            // just on stars in about the top fifth of the star area.
            if (brightness > 0.85f) {
                for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                    Over(int32_t(x) + dx, int32_t(y) + dy, 0xFFFFF8E8, brightness * 0.35f);
            }
        }
    }

    // A title: the text's shape in a vertical gradient from `top` to `bottom`, over a soft dark shadow and a glow.
    void Title(c_GUIB_Font* font, const char* text, int32_t x, int32_t y, uint32_t top, uint32_t bottom,
               uint32_t glow) {
        GUIB_Rect box{0, 0, 0, 0};
        font->MeasureText(GUIB_TEXT_8BIT, text, &box, 0);
        // Leaves a margin of four pixels on each side of the measured text, which is drawn at (4,
        // 4) for that reason.
        const int32_t w = box.right - box.left + 8, h = box.bottom - box.top + 8;
        c_GUIB_Bitmap mask(w, h);
        // White text on opaque black makes a colour channel of the mask usable as coverage. The
        // reader below takes the red one.
        mask.SetDrawColor(0xFF000000);
        mask.FillRect(0, 0, w, h);
        font->DrawText(&mask, 0xFFFFFFFF, GUIB_TEXT_8BIT, 4, 4, text);
        auto coverage = [&](int32_t mx, int32_t my) {
            // Positions outside the mask count as empty, so the averaging may reach past its
            // edges.
            if (mx < 0 || my < 0 || mx >= w || my >= h) return 0.f;
            return float(mask.GetPixels()[size_t(my) * size_t(w) + size_t(mx)] >> 16 & 0xFF) / 255.f;
        };
        // Glow and shadow from a 5 x 5 average of the shape.
        auto soft = [&](int32_t mx, int32_t my) {
            float sum = 0.f;
            for (int dy = -2; dy <= 2; ++dy)
                for (int dx = -2; dx <= 2; ++dx) sum += coverage(mx + dx, my + dy);
            return sum / 25.f;
        };
        // Where the mask's corner lands in the picture. Subtracting the margin puts the text
        // itself at (x, y).
        const int32_t ox = x - 4, oy = y - 4;
        for (int32_t my = -4; my < h + 4; ++my)
            for (int32_t mx = -4; mx < w + 4; ++mx) {
                // Glow and shadow are finished before the letters, so the letters lie on top. The
                // shadow falls two pixels right and down, on a pixel that the loop reaches later,
                // so where the two overlap the glow is laid over the shadow.
                Over(ox + mx, oy + my, glow, soft(mx, my) * 0.9f);
                Over(ox + mx + 2, oy + my + 2, 0xFF000000, soft(mx, my) * 0.8f);
            }
        for (int32_t my = 0; my < h; ++my) {
            // The gradient spans the text without its margins: row 4 of the mask gives 0 and row h
            // - 4 gives 1. The lower limit of 1 avoids a division by zero for text without height.
            const float t = std::clamp(float(my - 4) / float(std::max(h - 8, 1)), 0.f, 1.f);
            const uint32_t colour = Mix(top, bottom, t);
            for (int32_t mx = 0; mx < w; ++mx) Over(ox + mx, oy + my, colour, coverage(mx, my));
        }
    }

    // Plain text in one colour.
    void Text(c_GUIB_Font* font, const char* text, int32_t x, int32_t y, uint32_t colour) {
        font->DrawText(bitmap_, colour, GUIB_TEXT_8BIT, x, y, text);
    }

  private:
    c_GUIB_Bitmap* bitmap_;
    int32_t w_, h_;
};

// Header symbols, drawn around the centre (cx, cy) with radius r.
void Moon(Painter& p, float cx, float cy, float r) {
    // The glow goes first so that the disc covers its bright centre. The two spots have a low
    // alpha and let the disc show through.
    p.Glow(cx, cy, r * 3.2f, 0x60FFE8C0);
    p.Disc(cx, cy, r, 0xFFF4EEDC);
    p.Disc(cx - r * 0.3f, cy - r * 0.2f, r * 0.22f, 0x30806850);
    p.Disc(cx + r * 0.35f, cy + r * 0.3f, r * 0.15f, 0x30806850);
}

// x is the left end of the wall and ground its foot; the other sizes are units multiplied by
// scale. At 1.4 the wall of 46 by 14 units becomes 64.4 by 19.6 pixels, and the outer towers stick
// out by four units at both ends.
void Castle(Painter& p, float x, float ground, float scale, uint32_t colour) {
    auto tower = [&](float left, float width, float height) {
        // Wall and pointed roof are one outline. The tip rises 1.2 times the tower's width above
        // the wall, so the middle tower, 12 wide and 36 high, reaches 50.4 units.
        p.Polygon({{x + left * scale, ground},
                   {x + left * scale, ground - height * scale},
                   {x + (left + width / 2) * scale, ground - (height + width * 1.2f) * scale},
                   {x + (left + width) * scale, ground - height * scale},
                   {x + (left + width) * scale, ground}},
                  colour);
    };
    p.Polygon({{x, ground}, {x, ground - 14 * scale}, {x + 46 * scale, ground - 14 * scale}, {x + 46 * scale, ground}},
              colour);
    tower(-4, 10, 26);
    tower(16, 12, 36);
    tower(40, 10, 22);
    // Five battlements, each four units wide with gaps of four: the first spans 4 to 8 and the
    // last 36 to 40.
    for (int i = 0; i < 5; ++i)
        p.Polygon({{x + (4 + i * 8) * scale, ground - 14 * scale},
                   {x + (4 + i * 8) * scale, ground - 18 * scale},
                   {x + (8 + i * 8) * scale, ground - 18 * scale},
                   {x + (8 + i * 8) * scale, ground - 14 * scale}},
                  colour);
    // The lit window sits on the axis of the middle tower, 16 + 12 / 2 = 22 units from x, and is
    // drawn last so that no wall covers it.
    p.Disc(x + 22 * scale, ground - 28 * scale, 1.6f * scale, 0xFFFFC860);
}

void Sun(Painter& p, float cx, float cy, float r) {
    p.Glow(cx, cy, r * 3.f, 0x90FFD070);
    // Twelve rays 30 degrees apart, running from 1.3 to 1.9 times the radius. The gap between 1
    // and 1.3 sets them apart from the disc.
    for (int i = 0; i < 12; ++i) {
        const float a = float(i) * 3.14159f / 6.f;
        p.Line(cx + std::cos(a) * r * 1.3f, cy + std::sin(a) * r * 1.3f, cx + std::cos(a) * r * 1.9f,
               cy + std::sin(a) * r * 1.9f, 2.5f, 0xC0FFE6A0);
    }
    p.Disc(cx, cy, r, 0xFFFFE28A);
}

void Scroll(Painter& p, float cx, float cy, float r) {
    p.RoundRect(cx - r * 0.75f, cy - r, cx + r * 0.75f, cy + r, 3.f, 0xFFF3E2B8);
    p.RoundRect(cx - r * 0.9f, cy - r - 3, cx + r * 0.9f, cy - r + 4, 3.5f, 0xFFC9A66B);
    p.RoundRect(cx - r * 0.9f, cy + r - 4, cx + r * 0.9f, cy + r + 3, 3.5f, 0xFFC9A66B);
    for (int i = 0; i < 6; ++i) {
        const float y = cy - r * 0.65f + float(i) * r * 0.25f;
        // The six lines run from 0.65 r above the centre to 0.6 r below it. The last one stops at
        // 0.1 r to leave room for the seal, whose left edge is at 0.17 r.
        p.Line(cx - r * 0.5f, y, cx + r * (i == 5 ? 0.1f : 0.5f), y, 1.6f, 0xFF7A5A30);
    }
    p.Disc(cx + r * 0.35f, cy + r * 0.62f, r * 0.18f, 0xFFB02828);
}

void FolderShape(Painter& p, float cx, float cy, float r) {
    p.RoundRect(cx - r, cy - r * 0.7f, cx - r * 0.1f, cy - r * 0.45f, 2.f, 0xFFE0B050);
    p.RoundRect(cx - r, cy - r * 0.55f, cx + r, cy + r * 0.75f, 3.f, 0xFFD8A040);
    // The front flap leans to the right and ends 1.1 r from the centre, slightly outside the
    // radius given, which makes the folder look open.
    p.Polygon({{cx - r * 0.85f, cy - r * 0.25f},
               {cx + r * 1.1f, cy - r * 0.25f},
               {cx + r * 0.95f, cy + r * 0.75f},
               {cx - r, cy + r * 0.75f}},
              0xFFF4CC6A);
}

void Star(Painter& p, float cx, float cy, float r, uint32_t colour) {
    std::vector<Pt> points;
    for (int i = 0; i < 10; ++i) {
        // Ten corners, 36 degrees apart, lie alternately on the full radius and on 0.42 of it.
        // Starting at minus a quarter turn puts the first tip straight up, as y grows downwards.
        const float a = -3.14159f / 2.f + float(i) * 3.14159f / 5.f, radius = (i % 2) ? r * 0.42f : r;
        points.push_back({cx + std::cos(a) * radius, cy + std::sin(a) * radius});
    }
    p.Polygon(points, colour);
}

// One outline of seven corners pointing right: the shaft is half a radius thick, and the head
// spans 1.4 radii and begins just right of the centre.
void Arrow(Painter& p, float cx, float cy, float r, uint32_t colour) {
    p.Polygon({{cx - r, cy - r * 0.25f},
               {cx + r * 0.1f, cy - r * 0.25f},
               {cx + r * 0.1f, cy - r * 0.7f},
               {cx + r, cy},
               {cx + r * 0.1f, cy + r * 0.7f},
               {cx + r * 0.1f, cy + r * 0.25f},
               {cx - r, cy + r * 0.25f}},
              colour);
}

void Envelope(Painter& p, float cx, float cy, float r) {
    p.RoundRect(cx - r, cy - r * 0.65f, cx + r, cy + r * 0.65f, 2.f, 0xFFF0ECE0);
    p.Line(cx - r + 1, cy - r * 0.6f, cx, cy + r * 0.1f, 2.f, 0xFF8090A8);
    p.Line(cx + r - 1, cy - r * 0.6f, cx, cy + r * 0.1f, 2.f, 0xFF8090A8);
    // Covers the point where the two flap lines meet, so it has to follow them.
    p.Disc(cx, cy + r * 0.1f, r * 0.16f, 0xFFB02828);
}

// Glow, water, land and grid are laid in that order, so the half-transparent grid crosses the land
// as well.
void Globe(Painter& p, float cx, float cy, float r) {
    p.Glow(cx, cy, r * 1.8f, 0x6080E0FF);
    p.Disc(cx, cy, r, 0xFF2A6EA8);
    p.Polygon({{cx - r * 0.6f, cy - r * 0.5f},
               {cx - r * 0.1f, cy - r * 0.7f},
               {cx + r * 0.1f, cy - r * 0.2f},
               {cx - r * 0.2f, cy + r * 0.5f},
               {cx - r * 0.55f, cy + r * 0.1f}},
              0xFF5AA860);
    p.Polygon({{cx + r * 0.3f, cy - r * 0.1f},
               {cx + r * 0.8f, cy - r * 0.3f},
               {cx + r * 0.7f, cy + r * 0.5f},
               {cx + r * 0.35f, cy + r * 0.55f}},
              0xFF5AA860);
    const uint32_t grid = 0x90D8F0FF;
    p.Ring(cx, cy, r - 1.2f, r, grid);
    p.Line(cx - r, cy, cx + r, cy, 1.2f, grid);
    p.Line(cx, cy - r, cx, cy + r, 1.2f, grid);
    p.Fill(cx - r, cy - r, cx + r, cy + r, grid, [=](float x, float y) {
        // A meridian drawn as an ellipse with half axes 0.5 r and r. The value is a squared ratio,
        // so keeping 0.86 to 1 leaves a band of about 7 percent of the axis.
        const float e = (x - cx) * (x - cx) / (r * r * 0.25f) + (y - cy) * (y - cy) / (r * r);
        return e <= 1.f && e >= 0.86f;
    });
    for (float k : {-0.5f, 0.5f}) {
        // Half the chord at that height, so the parallel ends on the rim: at k = 0.5 it is 0.866
        // r, or about 22.5 pixels for a radius of 26. k must stay between -1 and 1 for the root to
        // exist.
        const float y = cy + k * r, half = r * std::sqrt(1.f - k * k);
        p.Line(cx - half, y, cx + half, y, 1.f, grid);
    }
}

void Check(Painter& p, float cx, float cy, float r) {
    p.Disc(cx, cy, r, 0xFF3A8A48);
    p.Ring(cx, cy, r - 2.f, r, 0xFFB8E8A8);
    // Both strokes share the corner point, and their round ends close the joint without a notch.
    p.Line(cx - r * 0.45f, cy, cx - r * 0.1f, cy + r * 0.38f, 4.f, 0xFFFFFFFF);
    p.Line(cx - r * 0.1f, cy + r * 0.38f, cx + r * 0.5f, cy - r * 0.4f, 4.f, 0xFFFFFFFF);
}

void Discs(Painter& p, float cx, float cy, float r) {
    // Counts down so that disc 0, at the lower left, is drawn last and lies in front of the other
    // two.
    for (int i = 2; i >= 0; --i) {
        const float x = cx + float(i - 1) * r * 0.55f, y = cy + float(1 - i) * r * 0.15f;
        p.Disc(x, y, r * 0.75f, 0xFFD8DCE8);
        p.Ring(x, y, r * 0.3f, r * 0.72f, 0x5090A0FF);
        p.Ring(x, y, r * 0.45f, r * 0.55f, 0x40FFC0F0);
        p.Disc(x, y, r * 0.14f, 0xFF303048);
    }
}

void StopSign(Painter& p, float cx, float cy, float r) {
    std::vector<Pt> points;
    for (int i = 0; i < 8; ++i) {
        // Starting an eighth of a half turn off the axis gives the octagon flat sides at top,
        // bottom, left and right instead of corners there.
        const float a = 3.14159f / 8.f + float(i) * 3.14159f / 4.f;
        points.push_back({cx + std::cos(a) * r, cy + std::sin(a) * r});
    }
    p.Polygon(points, 0xFFF0E8E0);
    // Pulls the corners towards the centre to 86 percent, so the red shape leaves a pale rim of
    // even width.
    for (Pt& point : points) point = {cx + (point.x - cx) * 0.86f, cy + (point.y - cy) * 0.86f};
    p.Polygon(points, 0xFFB82020);
    p.RoundRect(cx - r * 0.55f, cy - r * 0.14f, cx + r * 0.55f, cy + r * 0.14f, 2.f, 0xFFFFFFFF);
}

void Crescent(Painter& p, float cx, float cy, float r) {
    p.Glow(cx, cy, r * 2.6f, 0x40C8D0FF);
    p.Fill(cx - r, cy - r, cx + r, cy + r, 0xFFE8ECF8, [=](float x, float y) {
        // A second disc, centred 0.45 r to the right and 0.2 r above, is cut out of the first. Its
        // squared radius of 0.8 r * r means about 0.89 r, which leaves the lit sickle on the left.
        const float inner = (x - cx - r * 0.45f) * (x - cx - r * 0.45f) + (y - cy + r * 0.2f) * (y - cy + r * 0.2f);
        return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r && inner > r * r * 0.8f;
    });
}

struct HeaderStyle {
    uint32_t sky[3];    // top, middle, bottom of the gradient
    uint32_t hills[2];  // far and near land
    uint32_t title[3];  // gradient top and bottom, glow
    bool stars;
};

// Picks the palette of one header picture. The two finished pages with a symbol, DoneRegister and
// DoneNetwork, share the palettes of Register and Network.
HeaderStyle StyleOf(Header header) {
    switch (header) {
        case Header::Start:
            return {{0xFF0C0A26, 0xFF2C1850, 0xFF7A3A60},
                    {0xFF2A1A44, 0xFF120B20},
                    {0xFFFFF2B0, 0xFFC08A30, 0xA0FFB040},
                    true};
        case Header::Welcome:
            return {{0xFF3A2458, 0xFFC0587A, 0xFFF6B870},
                    {0xFF6A3A5A, 0xFF2A1830},
                    {0xFFFFFFFF, 0xFFFFD890, 0x80602040},
                    false};
        case Header::Licence:
            return {{0xFF5A4228, 0xFF9A7848, 0xFFD8BC88},
                    {0xFF6A5030, 0xFF3A2A18},
                    {0xFFFFF4D8, 0xFFE8C880, 0xA0302010},
                    false};
        case Header::Folder:
            return {{0xFF0E2A22, 0xFF1E5A40, 0xFF58A068},
                    {0xFF1A4030, 0xFF0A1E16},
                    {0xFFF4FFE8, 0xFFC8E8A0, 0xA0103020},
                    false};
        case Header::Shortcuts:
            return {{0xFF0A2838, 0xFF186878, 0xFF50B8B0},
                    {0xFF124858, 0xFF08202A},
                    {0xFFFFFFFF, 0xFFC0F0F0, 0xA0082030},
                    false};
        case Header::Register:
        case Header::DoneRegister:
            return {{0xFF0A1438, 0xFF203C88, 0xFF5880C8},
                    {0xFF1A2C60, 0xFF0A1430},
                    {0xFFFFFFFF, 0xFFD0E0FF, 0xA0081040},
                    true};
        case Header::Network:
        case Header::DoneNetwork:
            return {{0xFF04202C, 0xFF0C4A5C, 0xFF3894A8},
                    {0xFF0E3A48, 0xFF061C24},
                    {0xFFFFFFFF, 0xFFB8F0FF, 0xA0042028},
                    true};
        case Header::Ready:
            return {{0xFF1A0C34, 0xFF4A2878, 0xFF9068C0},
                    {0xFF321C58, 0xFF140A28},
                    {0xFFFFF8FF, 0xFFE0C8FF, 0xA0200840},
                    true};
        case Header::Copying:
            return {{0xFF0C0C30, 0xFF2A2A70, 0xFF6060B0},
                    {0xFF1E1E50, 0xFF0C0C24},
                    {0xFFFFFFFF, 0xFFD0D0FF, 0xA0101040},
                    true};
        case Header::Done:
            return {{0xFF4A2A08, 0xFFB07818, 0xFFF0C858},
                    {0xFF7A4E10, 0xFF3A2406},
                    {0xFFFFFFF0, 0xFFFFE8A0, 0xA0402000},
                    false};
        case Header::Stop:
            return {{0xFF2A0808, 0xFF6A1818, 0xFFA84030},
                    {0xFF4A1010, 0xFF200606},
                    {0xFFFFF0E8, 0xFFFFC8B0, 0xA0300000},
                    false};
        case Header::Removed:
            return {{0xFF10141E, 0xFF2C3448, 0xFF586478},
                    {0xFF222A38, 0xFF0E121A},
                    {0xFFE8ECF8, 0xFFB0B8D0, 0xA0101420},
                    true};
    }
    // Reached for a value that matches no case, which then gets the look of Start. The recursion
    // ends at once, since Start has a case of its own.
    return StyleOf(Header::Start);
}

}  // namespace

// Paints the 640 x 284 picture behind the pages and passes the new bitmap to the caller, who has
// to release it. A null font in fonts leaves out its text and nothing else.
c_GUIB_Bitmap* DrawBackground(const TitleFonts& fonts) {
    c_GUIB_Bitmap* bitmap = new c_GUIB_Bitmap(640, 284);
    Painter p(bitmap);
    p.Gradient({{0.f, 0xFF0D0A24}, {0.35f, 0xFF2A1648}, {0.6f, 0xFF6B2F5A}, {0.76f, 0xFFC8654A}, {0.86f, 0xFFF0A860}});
    p.Stars(220, 170.f, 7);
    Moon(p, 600.f, 52.f, 17.f);
    // The ridges go from far to near, each lower and darker than the one before. The numbers 11,
    // 23 and 5 are seeds, and changing one reshapes that skyline.
    p.Ridge(206.f, 26.f, 11, 0xFF4A2A58);
    p.Ridge(232.f, 22.f, 23, 0xFF2A1838);
    Castle(p, 150.f, 238.f, 1.4f, 0xFF1A1026);
    p.Ridge(262.f, 12.f, 5, 0xFF120B1E);

    // The page area and the header are framed, and the page area darkened so its text stays legible.
    const uint32_t gold = 0xC0C89A48;
    p.RoundRect(244.f, 93.f, 548.f, 276.f, 6.f, 0xB8080612);
    // The gold rectangle is covered by a black one two pixels smaller on each side, which leaves a
    // gold rim. The black field measures 294 x 88, one pixel more on each side than a picture from
    // DrawHeader.
    p.RoundRect(247.f, 9.f, 545.f, 101.f, 3.f, gold);
    p.RoundRect(249.f, 11.f, 543.f, 99.f, 2.f, 0xFF000000);
    p.Fill(244.f, 93.f, 548.f, 276.f, gold, [](float x, float y) {
        const bool outer = x >= 244.f && x <= 548.f && y >= 93.f && y <= 276.f;
        // Lies 1.5 pixels inside the outer edge, so the points between the two make a thin frame
        // and the darkened area within stays as it is.
        const bool inner = x >= 245.5f && x <= 546.5f && y >= 94.5f && y <= 274.5f;
        return outer && !inner;
    });
    // The right column behind Next and Previous.
    p.RoundRect(541.f, 200.f, 628.f, 266.f, 6.f, 0x90080612);

    if (fonts.large) p.Title(fonts.large, "Selvaran", 22, 10, 0xFFFFF2B0, 0xFFC08A30, 0xB0FF9A30);
    p.Line(28.f, 70.f, 210.f, 70.f, 1.2f, gold);
    // A small diamond centred at (119, 70), the middle of the line that runs from 28 to 210.
    p.Polygon({{119.f, 64.f}, {125.f, 70.f}, {119.f, 76.f}, {113.f, 70.f}}, 0xFFE8C070);
    if (fonts.small) p.Text(fonts.small, "Q U O R V A N T", 74, 262, 0xFFB8A070);
    return bitmap;
}

// Makes one 292 x 86 header, which the caller has to release. Palette, stars, hills and symbol
// follow from the header value, while the title text is the same for each.
c_GUIB_Bitmap* DrawHeader(Header header, const TitleFonts& fonts) {
    c_GUIB_Bitmap* bitmap = new c_GUIB_Bitmap(292, 86);
    Painter p(bitmap);
    const HeaderStyle style = StyleOf(header);
    p.Gradient({{0.f, style.sky[0]}, {0.55f, style.sky[1]}, {1.f, style.sky[2]}});
    // The header's number feeds the seeds here and for the ridges, so pages differ in their stars
    // and hills. Reordering the enumeration would therefore change the pictures.
    if (style.stars) p.Stars(60, 55.f, uint32_t(header) + 3);
    const float cx = 246.f, cy = 43.f;
    // Drawn before the ridges, so the hills can hide the lower part of these bodies. The Welcome
    // sun, for instance, reaches down to y = 76, while the far ridge varies around 66.
    switch (header) {
        case Header::Start:
            Moon(p, cx, 30.f, 13.f);
            break;
        case Header::Welcome:
            Sun(p, cx, 60.f, 16.f);
            break;
        case Header::Removed:
            Crescent(p, cx, 34.f, 15.f);
            break;
        default:
            break;
    }
    p.Ridge(66.f, 10.f, uint32_t(header) * 7 + 1, style.hills[0]);
    p.Ridge(78.f, 6.f, uint32_t(header) * 7 + 2, style.hills[1]);
    if (header == Header::Start) Castle(p, 190.f, 80.f, 0.9f, 0xFF0A0614);
    // Symbols come after the ridges and stand in front of them. Start, Welcome and Removed already
    // have their motif and fall to the default.
    switch (header) {
        case Header::Licence:
            Scroll(p, cx, cy, 26.f);
            break;
        case Header::Folder:
            FolderShape(p, cx, cy, 26.f);
            break;
        case Header::Shortcuts:
            Star(p, cx - 10.f, cy - 6.f, 18.f, 0xFFFFE08A);
            Arrow(p, cx + 12.f, cy + 16.f, 14.f, 0xFFFFFFFF);
            break;
        case Header::Register:
            Envelope(p, cx, cy, 26.f);
            break;
        case Header::Network:
            Globe(p, cx, cy, 26.f);
            break;
        case Header::Ready:
            Check(p, cx, cy, 25.f);
            break;
        case Header::Copying:
            Discs(p, cx, cy, 28.f);
            break;
        case Header::Done:
            p.Glow(cx, cy, 44.f, 0x90FFF0A0);
            Star(p, cx, cy, 28.f, 0xFFFFF4C0);
            break;
        case Header::DoneRegister:
            p.Glow(cx, cy, 44.f, 0x90FFF0A0);
            Envelope(p, cx, cy, 24.f);
            break;
        case Header::DoneNetwork:
            Globe(p, cx, cy, 24.f);
            Star(p, cx + 20.f, cy - 22.f, 10.f, 0xFFFFF4C0);
            break;
        case Header::Stop:
            StopSign(p, cx, cy, 27.f);
            break;
        default:
            break;
    }
    // A half-transparent black strip, two pixels high, darkens the lower edge. With radius 0 it is
    // a plain rectangle.
    p.RoundRect(0.f, 84.f, 292.f, 86.f, 0.f, 0x80000000);
    if (fonts.medium) p.Title(fonts.medium, "Selvaran", 14, 18, style.title[0], style.title[1], style.title[2]);
    return bitmap;
}

// Lists the names that DrawSkinImage knows, so a new image has to be added in both places. The
// list is built at the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<std::string>& SkinImageFiles() {
    static const std::vector<std::string> files = {
        "Icon_combo.tga",
        "Icon_combo_mo.tga",
        "Icon_scroll_up.tga",
        "Icon_scroll_up_mo.tga",
        "Icon_scroll_dn.tga",
        "Icon_scroll_dn_mo.tga",
        "Icon_scroll_lf.tga",
        "Icon_scroll_lf_mo.tga",
        "Icon_scroll_rg.tga",
        "Icon_scroll_rg_mo.tga",
        "Icon_slide.tga",
        "Icon_slide_mo.tga",
        "Icon_scrollbutton.tga",
        "Icon_scrollbutton_down.tga",
        "Icon_scrollbutton_up.tga",
        "Icon_scrollbutton_scroll.tga",
        "ft_file.tga",
        "ft_dir.tga",
        "ft_dir_o.tga",
    };
    return files;
}

c_GUIB_Bitmap* DrawSkinImage(const std::string& fileName) {
    // Cuts the name down to its base: "Icon_slide_mo.tga" first loses ".tga" and then "_mo", which
    // sets hover. One branch below thus serves both pictures, with the colours telling them apart.
    std::string name = fileName.substr(0, fileName.rfind('.'));
    const bool hover = name.size() > 3 && name.compare(name.size() - 3, 3, "_mo") == 0;
    if (hover) name.resize(name.size() - 3);
    c_GUIB_Bitmap* bitmap = new c_GUIB_Bitmap(16, 16);
    Painter p(bitmap);
    p.Clear(0x00000000);
    // Buttons of bronze that light up under the pointer.
    const uint32_t face = hover ? 0xFFC89850 : 0xFF8A6434, light = hover ? 0xFFF8E0A0 : 0xFFC8A060,
                   mark = hover ? 0xFF2A1808 : 0xFFF4E8C8;
    auto button = [&] {
        // Three nested shapes: dark rim, light edge and face. The face starts half a pixel in from
        // the left of the light shape and one pixel below its top, which leaves a highlight on
        // those two sides.
        p.RoundRect(0.f, 0.f, 16.f, 16.f, 3.f, 0xFF2A1C10);
        p.RoundRect(1.f, 1.f, 15.f, 15.f, 2.5f, light);
        p.RoundRect(1.5f, 2.f, 15.f, 15.f, 2.f, face);
    };
    auto triangle = [&](float angle) {
        std::vector<Pt> points;
        for (int i = 0; i < 3; ++i) {
            // The corners are a third of a turn apart, and angle gives the direction of the first.
            // Minus a quarter turn points up, because y grows downwards.
            const float a = angle + float(i) * 2.0944f;
            points.push_back({8.f + std::cos(a) * 4.6f, 8.5f + std::sin(a) * 4.6f});
        }
        p.Polygon(points, mark);
    };
    if (name == "Icon_scroll_up") {
        button();
        triangle(-1.5708f);
    } else if (name == "Icon_scroll_dn") {
        button();
        triangle(1.5708f);
    } else if (name == "Icon_scroll_lf") {
        button();
        triangle(3.14159f);
    } else if (name == "Icon_scroll_rg") {
        button();
        triangle(0.f);
    } else if (name == "Icon_combo") {
        button();
        p.Polygon({{4.f, 6.f}, {12.f, 6.f}, {8.f, 11.f}}, mark);
        p.Line(4.f, 12.5f, 12.f, 12.5f, 1.2f, mark);
    } else if (name == "Icon_slide") {
        p.RoundRect(3.f, 0.f, 13.f, 16.f, 3.f, 0xFF2A1C10);
        p.RoundRect(4.f, 1.f, 12.f, 15.f, 2.5f, face);
        for (float y : {5.5f, 8.f, 10.5f}) p.Line(6.f, y, 10.f, y, 1.f, light);
    } else if (name == "Icon_scrollbutton" || name == "Icon_scrollbutton_down" || name == "Icon_scrollbutton_up" ||
               name == "Icon_scrollbutton_scroll") {
        // The thumb at rest, pressed, released and while dragged.
        const bool pressed = name == "Icon_scrollbutton_down", dragged = name == "Icon_scrollbutton_scroll";
        // The released thumb has no case of its own and falls to the last colour, so
        // "Icon_scrollbutton_up" looks the same as the thumb at rest.
        const uint32_t body = pressed ? 0xFF6A4A24 : dragged ? 0xFFB88848 : 0xFF8A6434;
        p.RoundRect(0.f, 0.f, 16.f, 16.f, 4.f, 0xFF2A1C10);
        p.RoundRect(1.f, 1.f, 15.f, 15.f, 3.5f, pressed ? 0xFF8A6434 : 0xFFC8A060);
        // When pressed, the body starts one pixel further left and up and covers the light edge
        // there, which makes the thumb look pushed in.
        p.RoundRect(pressed ? 1.f : 2.f, pressed ? 1.f : 2.f, 15.f, 15.f, 3.f, body);
        for (float y : {5.5f, 8.f, 10.5f}) p.Line(5.f, y, 11.f, y, 1.f, pressed ? 0xFFC8A060 : 0xFFF0D8A0);
    } else if (name == "ft_file") {
        p.Polygon({{3.f, 1.f}, {10.f, 1.f}, {14.f, 5.f}, {14.f, 15.f}, {3.f, 15.f}}, 0xFF505058);
        p.Polygon({{4.f, 2.f}, {9.5f, 2.f}, {13.f, 5.5f}, {13.f, 14.f}, {4.f, 14.f}}, 0xFFF8F8F4);
        p.Polygon({{9.5f, 2.f}, {13.f, 5.5f}, {9.5f, 5.5f}}, 0xFFC0C0C8);
        for (float y : {7.5f, 9.5f, 11.5f}) p.Line(6.f, y, 11.f, y, 1.f, 0xFF8890A0);
    } else if (name == "ft_dir" || name == "ft_dir_o") {
        p.RoundRect(1.f, 3.f, 7.f, 6.f, 1.f, 0xFF9A7020);
        p.RoundRect(1.f, 4.f, 15.f, 14.f, 1.5f, 0xFF9A7020);
        p.RoundRect(2.f, 5.f, 14.f, 13.f, 1.f, 0xFFE0B050);
        // The open folder is the closed one with a slanted front flap added on top, reaching to
        // the right edge of the picture.
        if (name == "ft_dir_o") p.Polygon({{3.5f, 8.f}, {16.f, 8.f}, {13.5f, 14.f}, {1.f, 14.f}}, 0xFFF8D888);
    } else {
        // An unknown name gives null instead of a blank picture. The bitmap was created before the
        // name was examined, so it has to be released here, and callers must test the result.
        bitmap->Release();
        return nullptr;
    }
    return bitmap;
}

c_GUIB_Bitmap* DrawWebIcon() {
    c_GUIB_Bitmap* bitmap = new c_GUIB_Bitmap(32, 32);
    Painter p(bitmap);
    p.Clear(0x00000000);
    // The globe's glow reaches 1.8 * 14 = 25.2 pixels from the centre, more than the 16 to the
    // edge, so it is cut off at the border of the icon.
    Globe(p, 16.f, 16.f, 14.f);
    return bitmap;
}

c_GUIB_Bitmap* DrawCommunityIcon() {
    c_GUIB_Bitmap* bitmap = new c_GUIB_Bitmap(32, 32);
    Painter p(bitmap);
    p.Clear(0x00000000);
    const uint32_t colours[3] = {0xFF5A78B8, 0xFFC89850, 0xFF6AA060};
    const float xs[3] = {9.f, 23.f, 16.f};
    const float ys[3] = {11.f, 11.f, 14.f};
    // Draws a head and a rounded body for three figures. The third stands in the middle, three
    // pixels lower, and is drawn last so that it overlaps the two behind it.
    for (int i = 0; i < 3; ++i) {
        p.Disc(xs[i], ys[i] - 4.f, 4.5f, colours[i]);
        p.RoundRect(xs[i] - 7.f, ys[i] + 2.f, xs[i] + 7.f, ys[i] + 16.f, 6.f, colours[i]);
    }
    return bitmap;
}

}  // namespace mkmedia
