// The program's own cursor resources, shown as the host's pointer: a circular crosshair
// (103) and four arrows pointing left, right, up and down (141 to 144), each 32 x 32 in
// black and white with a transparent rest.
#include "LayerInternal.h"

#include <cstdlib>

namespace {

constexpr int kSide = 32;

struct Canvas {
    uint32_t* px;
    void Set(int x, int y, uint32_t c)
    {
        if (x >= 0 && x < kSide && y >= 0 && y < kSide) px[y * kSide + x] = c;
    }
    uint32_t Get(int x, int y) const { return (x >= 0 && x < kSide && y >= 0 && y < kSide) ? px[y * kSide + x] : 0; }
};

constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;

// Every white pixel gets a black outline where it meets the transparent rest.
void Outline(Canvas& c)
{
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            if (c.Get(x, y) != 0) continue;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) near = c.Get(x + dx, y + dy) == kWhite;
            if (near) c.Set(x, y, kBlack);
        }
}

void Crosshair(Canvas& c)
{
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const int dx = x - 15, dy = y - 15, d2 = dx * dx + dy * dy;
            if ((d2 >= 9 * 9 && d2 <= 10 * 10) || ((dx == 0 || dy == 0) && std::abs(dx + dy) >= 4 && std::abs(dx + dy) <= 13))
                c.Set(x, y, kWhite);
        }
    Outline(c);
}

// An arrow along one axis: a head 11 pixels deep and a shaft 3 wide, its tip at (tx, ty),
// pointing in direction (ux, uy).
void Arrow(Canvas& c, int tx, int ty, int ux, int uy)
{
    for (int along = 0; along < 26; ++along) {
        const int half = along < 6 ? along : 1;
        for (int across = -half; across <= half; ++across) {
            const int x = tx - ux * along + (ux == 0 ? across : 0);
            const int y = ty - uy * along + (uy == 0 ? across : 0);
            c.Set(x, y, kWhite);
        }
    }
    Outline(c);
}

} // namespace

namespace kv {

bool ProgramCursorPicture(int nResource, uint32_t* pPixels, int* pHotX, int* pHotY)
{
    for (int i = 0; i < kSide * kSide; ++i) pPixels[i] = 0;
    Canvas c{pPixels};
    switch (nResource) {
    case 103: Crosshair(c); *pHotX = 15; *pHotY = 15; return true;
    case 141: Arrow(c, 1, 6, -1, 0); *pHotX = 1; *pHotY = 6; return true;
    case 142: Arrow(c, 30, 6, 1, 0); *pHotX = 30; *pHotY = 6; return true;
    case 143: Arrow(c, 6, 1, 0, -1); *pHotX = 6; *pHotY = 1; return true;
    case 144: Arrow(c, 6, 16, 0, 1); *pHotX = 6; *pHotY = 16; return true;
    default: return false;
    }
}

} // namespace kv
