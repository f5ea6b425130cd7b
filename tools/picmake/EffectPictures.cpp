// The match's effect pictures: the sprite atlases (4 x 4 cells, the blood 4 x 3), each with
// its alpha picture ("<name>a.bmp", grey levels), the trails' smoke with its alpha, and the
// blob shadows' picture with the cells the objects ask for. The texture loader takes alpha only
// from 16-bit or palette pictures, so the alpha pictures are written as palettes of their greys;
// it copies their rows in file order onto the texture, whose picture is turned upright, so the
// alpha pictures are stored upside down.
#include "Pictures.h"

#include <algorithm>
#include <cmath>

namespace picmake {

namespace {

constexpr int kCell = 32;
constexpr int kAlphaBits = 8;

// An alpha picture as the loader reads it: its top row first in the file.
Picture AlphaPicture(const std::string& name, const Canvas& alpha)
{
    Canvas stored(alpha.Width(), alpha.Height(), 0);
    for (int y = 0; y < alpha.Height(); ++y)
        for (int x = 0; x < alpha.Width(); ++x)
            stored.Set(x, alpha.Height() - 1 - y, alpha.Get(x, y));
    return {name, stored, kAlphaBits};
}

// A cell's blob at frame f of n: a soft disc that grows and fades as the frames go on,
// pulled into a ring for the rings of the glow atlases.
struct Blob {
    float fGrowFrom, fGrowTo;     // radius (0..1 of the half cell) at the first and the last frame
    float fFadeFrom, fFadeTo;     // brightness at the first and the last frame
    float fRing;                  // 0 a disc, else the ring's width
    int nRays;                    // spikes of a burst
};

void DrawBlob(Canvas& colour, Canvas& alpha, int cx, int cy, uint32_t tint, const Blob& b, float t, uint32_t seed)
{
    const float r = float(kCell) / 2.0f;
    const float radius = b.fGrowFrom + (b.fGrowTo - b.fGrowFrom) * t;
    const float bright = b.fFadeFrom + (b.fFadeTo - b.fFadeFrom) * t;
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x) {
            const float dx = (float(x) + 0.5f - r) / r, dy = (float(y) + 0.5f - r) / r;
            float d = std::sqrt(dx * dx + dy * dy);
            if (b.nRays > 0) {
                const float a = std::atan2(dy, dx) * float(b.nRays) / 2.0f + float(seed % 7);
                d *= 1.0f - 0.25f * std::pow(std::fabs(std::cos(a)), 4.0f);
            }
            float v = 0.0f;
            if (b.fRing > 0.0f)
                v = 1.0f - std::fabs(d - radius) / b.fRing;
            else if (radius > 0.0f)
                v = 1.0f - d / radius;
            if (v <= 0.0f)
                continue;
            v = std::min(1.0f, v * 1.4f) * bright;
            colour.Set(cx + x, cy + y, Scale(tint, v));
            const int g = std::clamp(int(v * 255.0f), 0, 255);
            alpha.Set(cx + x, cy + y, Rgb(g, g, g));
        }
}

void AddAtlas(std::vector<Picture>& out, const std::string& name, int nColumns, int nRows, uint32_t from,
              uint32_t to, const Blob& blob)
{
    Canvas colour(nColumns * kCell, nRows * kCell, 0), alpha(nColumns * kCell, nRows * kCell, 0);
    const int n = nColumns * nRows;
    for (int f = 0; f < n; ++f) {
        const float t = n > 1 ? float(f) / float(n - 1) : 0.0f;
        DrawBlob(colour, alpha, (f % nColumns) * kCell, (f / nColumns) * kCell, Mix(from, to, t), blob, t, uint32_t(f));
    }
    const std::string stem = name.substr(0, name.size() - 4);
    out.push_back({name, colour});
    out.push_back(AlphaPicture(stem + "a.bmp", alpha));
}

// The shadow's soft dark oval inside the rectangle (u0, v0)-(u1, v1) of a 256 x 256 picture.
void ShadowCell(Canvas& colour, Canvas& alpha, float u0, float v0, float u1, float v1)
{
    const int x0 = int(u0 * 256.0f), x1 = int(u1 * 256.0f), y0 = int(v0 * 256.0f), y1 = int(v1 * 256.0f);
    const float cx = float(x0 + x1) / 2.0f, cy = float(y0 + y1) / 2.0f;
    const float rx = float(x1 - x0) / 2.0f, ry = float(y1 - y0) / 2.0f;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float dx = (float(x) + 0.5f - cx) / rx, dy = (float(y) + 0.5f - cy) / ry;
            const float v = 1.0f - std::sqrt(dx * dx + dy * dy);
            if (v <= 0.0f)
                continue;
            const int g = std::clamp(int(std::min(1.0f, v * 2.0f) * 200.0f), 0, 255);
            colour.Set(x, y, Rgb(8, 8, 12));
            alpha.Set(x, y, Rgb(g, g, g));
        }
}

} // namespace

std::vector<Picture> MakeEffectPictures()
{
    std::vector<Picture> out;
    AddAtlas(out, "smoke1.bmp", 4, 4, Rgb(200, 200, 195), Rgb(90, 90, 90), {0.35f, 0.95f, 0.9f, 0.25f, 0.0f, 0});
    AddAtlas(out, "miscfx2.bmp", 4, 4, Rgb(255, 240, 160), Rgb(120, 200, 255), {0.9f, 0.3f, 1.0f, 0.6f, 0.0f, 6});
    AddAtlas(out, "expl1.bmp", 4, 4, Rgb(255, 250, 200), Rgb(120, 40, 10), {0.3f, 1.0f, 1.0f, 0.2f, 0.0f, 8});
    AddAtlas(out, "expl2.bmp", 4, 4, Rgb(255, 255, 220), Rgb(160, 50, 0), {0.4f, 1.0f, 1.0f, 0.15f, 0.0f, 12});
    AddAtlas(out, "fire1.bmp", 4, 4, Rgb(255, 230, 120), Rgb(220, 60, 0), {0.8f, 0.6f, 1.0f, 0.7f, 0.0f, 5});
    AddAtlas(out, "blood1.bmp", 4, 3, Rgb(200, 20, 10), Rgb(90, 0, 0), {0.3f, 0.9f, 1.0f, 0.4f, 0.0f, 9});
    AddAtlas(out, "miscfx.bmp", 4, 4, Rgb(255, 255, 255), Rgb(255, 200, 120), {0.5f, 0.9f, 1.0f, 0.5f, 0.18f, 0});
    AddAtlas(out, "flamer.bmp", 4, 4, Rgb(255, 240, 180), Rgb(255, 90, 10), {0.7f, 1.0f, 1.0f, 0.6f, 0.0f, 3});
    // The trails' smoke: one soft puff.
    {
        Canvas colour(64, 64, 0), alpha(64, 64, 0);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const float dx = (float(x) + 0.5f - 32.0f) / 32.0f, dy = (float(y) + 0.5f - 32.0f) / 32.0f;
                const float v = 1.0f - std::sqrt(dx * dx + dy * dy);
                if (v <= 0.0f)
                    continue;
                colour.Set(x, y, Rgb(210, 210, 205));
                const int g = std::clamp(int(v * 255.0f), 0, 255);
                alpha.Set(x, y, Rgb(g, g, g));
            }
        out.push_back({"smoke.bmp", colour});
        out.push_back(AlphaPicture("smokea.bmp", alpha));
    }
    // The shadows: the objects' cells (the base shape, buildings, infantry, aircraft).
    {
        Canvas colour(256, 256, 0), alpha(256, 256, 0);
        ShadowCell(colour, alpha, 0.015625f, 0.046875f, 0.234375f, 0.265625f);
        ShadowCell(colour, alpha, 0.015625f, 0.046875f, 0.296875f, 0.265625f);
        ShadowCell(colour, alpha, 0.359375f, 0.03125f, 0.609375f, 0.265625f);
        ShadowCell(colour, alpha, 0.0f, 0.3125f, 0.640625f, 0.765625f);
        out.push_back({"shadow.bmp", colour});
        out.push_back(AlphaPicture("shadowa.bmp", alpha));
    }
    // The top-down map's first blast ping.
    {
        Canvas colour(kCell, kCell, 0), alpha(kCell, kCell, 0);
        DrawBlob(colour, alpha, 0, 0, Rgb(255, 140, 50), {0.9f, 0.9f, 1.0f, 1.0f, 0.0f, 10}, 0.0f, 3);
        out.push_back({"expl3.bmp", colour});
    }
    return out;
}

} // namespace picmake
