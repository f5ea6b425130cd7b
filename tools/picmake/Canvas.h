// A small drawing surface for the picture makers: pixels 0x00RRGGBB, top row
// first, with the few shapes the starter pictures are made of.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace picmake {

// Draws plain, hard-edged shapes into a row-by-row array of pixels held in memory. Every shape
// method writes through Set, which drops pixels outside the canvas, so shapes may hang over an
// edge. Later calls paint over earlier ones, so callers draw from back to front. Colours are
// compared as whole 32-bit values by Paste and Outline, so the top byte must stay zero, as Rgb,
// Mix and Scale leave it.
constexpr uint32_t KEY_GREEN = 0x00FF00;   // transparent in cursors and toggle strips

// Each channel is clamped before it is shifted, so an oversized value saturates instead of
// spilling into its neighbour.
inline uint32_t Rgb(int r, int g, int b)
{
    return uint32_t(std::clamp(r, 0, 255)) << 16 | uint32_t(std::clamp(g, 0, 255)) << 8 | uint32_t(std::clamp(b, 0, 255));
}

// Goes from a at t = 0 to b at t = 1, channel by channel; t outside that range is clamped.
inline uint32_t Mix(uint32_t a, uint32_t b, float t)
{
    t = std::clamp(t, 0.0f, 1.0f);
    // Adding 0.5 rounds to nearest: halfway between 0 and 255 is 127.5, which becomes 128.
    auto ch = [&](int shift) { return int(float((a >> shift) & 0xFF) * (1 - t) + float((b >> shift) & 0xFF) * t + 0.5f); };
    return Rgb(ch(16), ch(8), ch(0));
}

// Brightens when f is above 1 and relies on Rgb to cap the result: 200 scaled by 1.3 saturates at
// 255. Fractions are cut off, not rounded.
inline uint32_t Scale(uint32_t c, float f)
{
    return Rgb(int(float((c >> 16) & 0xFF) * f), int(float((c >> 8) & 0xFF) * f), int(float(c & 0xFF) * f));
}

class Canvas {
public:
    // Both sizes must not be negative, since they are cast to size_t before being multiplied.
    Canvas(int width, int height, uint32_t fill = 0) : m_w(width), m_h(height), m_px(size_t(width) * size_t(height), fill) {}

    int Width() const { return m_w; }
    int Height() const { return m_h; }
    const uint32_t* Pixels() const { return m_px.data(); }

    void Set(int x, int y, uint32_t c)
    {
        if (x >= 0 && y >= 0 && x < m_w && y < m_h)
            m_px[size_t(y) * size_t(m_w) + size_t(x)] = c;
    }
    // Reads outside the canvas give 0, the same value as black, so a caller that must tell the two
    // apart checks the bounds itself, as Outline does.
    uint32_t Get(int x, int y) const
    {
        return (x >= 0 && y >= 0 && x < m_w && y < m_h) ? m_px[size_t(y) * size_t(m_w) + size_t(x)] : 0;
    }
    void Blend(int x, int y, uint32_t c, float alpha) { Set(x, y, Mix(Get(x, y), c, alpha)); }

    void Fill(int x0, int y0, int x1, int y1, uint32_t c)   // x1, y1 exclusive
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Set(x, y, c);
    }
    void Frame(int x0, int y0, int x1, int y1, uint32_t c)
    {
        for (int x = x0; x < x1; ++x) {
            Set(x, y0, c);
            Set(x, y1 - 1, c);
        }
        for (int y = y0; y < y1; ++y) {
            Set(x0, y, c);
            Set(x1 - 1, y, c);
        }
    }
    // A raised (or sunken) bevel: light top-left edges, dark bottom-right ones.
    void Bevel(int x0, int y0, int x1, int y1, uint32_t light, uint32_t dark, int width, bool sunken = false)
    {
        for (int i = 0; i < width; ++i) {
            uint32_t tl = sunken ? dark : light, br = sunken ? light : dark;
            for (int x = x0 + i; x < x1 - i; ++x) {
                Set(x, y0 + i, tl);
                Set(x, y1 - 1 - i, br);
            }
            // The columns run after the rows and overwrite the shared corners: the top-right
            // corner ends in br and the bottom-left one in tl.
            for (int y = y0 + i; y < y1 - i; ++y) {
                Set(x0 + i, y, tl);
                Set(x1 - 1 - i, y, br);
            }
        }
    }
    // Integer Bresenham for all directions: dy is kept negative and err gathers both axes'
    // deviation. Both end points are drawn, and equal ends give a single pixel.
    void Line(int x0, int y0, int x1, int y1, uint32_t c)
    {
        int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
        for (;;) {
            Set(x0, y0, c);
            if (x0 == x1 && y0 == y1)
                break;
            // Taken once, before err changes, so that both tests see the same value and a diagonal
            // step can move x and y together.
            int e2 = 2 * err;
            if (e2 >= dy) { err += dy; x0 += sx; }
            if (e2 <= dx) { err += dx; y0 += sy; }
        }
    }
    // Fills a polygon given by its corners (pixel centres inside it are set).
    void Polygon(const std::vector<std::pair<float, float>>& pts, uint32_t c)
    {
        for (int y = 0; y < m_h; ++y) {
            float py = float(y) + 0.5f;
            std::vector<float> xs;
            for (size_t i = 0; i < pts.size(); ++i) {
                auto a = pts[i], b = pts[(i + 1) % pts.size()];
                // The half-open test counts a corner shared by two edges going the same way once,
                // keeping the crossings paired. Horizontal edges never pass it, so the division
                // below cannot be by zero.
                if ((a.second <= py && b.second > py) || (b.second <= py && a.second > py))
                    xs.push_back(a.first + (py - a.second) / (b.second - a.second) * (b.first - a.first));
            }
            std::sort(xs.begin(), xs.end());
            // Fills between pairs of crossings, the even-odd rule, so doubly covered areas stay
            // empty. The left end is inclusive and the right one exclusive: crossings at 2.5 and
            // 5.5 set pixels 2, 3 and 4, whose centres are 2.5, 3.5 and 4.5.
            for (size_t i = 0; i + 1 < xs.size(); i += 2)
                for (int x = int(std::ceil(xs[i] - 0.5f)); float(x) + 0.5f < xs[i + 1]; ++x)
                    Set(x, y, c);
        }
    }
    void Disc(float cx, float cy, float r, uint32_t c)
    {
        // The extra pixel on each side makes up for int() cutting off fractions; the distance test
        // decides what is set.
        for (int y = int(cy - r - 1); y <= int(cy + r + 1); ++y)
            for (int x = int(cx - r - 1); x <= int(cx + r + 1); ++x) {
                float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
                if (d <= r)
                    Set(x, y, c);
            }
    }
    void Ring(float cx, float cy, float r, float width, uint32_t c)
    {
        for (int y = int(cy - r - 1); y <= int(cy + r + 1); ++y)
            for (int x = int(cx - r - 1); x <= int(cx + r + 1); ++x) {
                float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
                // The band lies inside r: radius 50 and width 6 set the pixels whose distance is
                // above 44 and at most 50.
                if (d <= r && d > r - width)
                    Set(x, y, c);
            }
    }
    // Copies another canvas in, skipping its pixels of the given key colour.
    void Paste(const Canvas& src, int x0, int y0, int64_t key = -1)
    {
        for (int y = 0; y < src.Height(); ++y)
            for (int x = 0; x < src.Width(); ++x) {
                uint32_t c = src.Get(x, y);
                // The key is 64 bits wide so that -1, meaning no key, differs from every colour,
                // and black (0) can still serve as a key.
                if (key < 0 || c != uint32_t(key))
                    Set(x0 + x, y0 + y, c);
            }
    }
    // Draws a shape's outline: every pixel of the given colour next to one of
    // another colour gets a border.
    void Outline(uint32_t inside, uint32_t border)
    {
        // Neighbours are read from an untouched copy, so the result does not depend on the order
        // in which pixels are visited.
        Canvas copy = *this;
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x) {
                if (copy.Get(x, y) == inside)
                    continue;
                // All eight neighbours count, diagonals included. Their bounds are checked because
                // Get's 0 outside the canvas would match an inside colour of black.
                bool next = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if ((dx || dy) && x + dx >= 0 && y + dy >= 0 && x + dx < m_w && y + dy < m_h &&
                            copy.Get(x + dx, y + dy) == inside)
                            next = true;
                // Only key green pixels become border; other colours touching the shape are kept.
                if (next && copy.Get(x, y) == KEY_GREEN)
                    Set(x, y, border);
            }
    }

private:
    int m_w, m_h;
    std::vector<uint32_t> m_px;
};

// A 5 x 7 pixel font of the few signs the cursors and parts carry.
void DrawGlyph(Canvas& c, char glyph, int x, int y, uint32_t colour);

} // namespace picmake
