// The track painter.
#include "landscape/Tracks.h"

#include "landscape/LandscapeDecals.h"

#include <cstdlib>

uint32_t g_dwLastTrackPaint = 0;

namespace {

int ToTexel(float v, int n)
{
    if (!(v > 0.0f))
        return 0;
    if (v >= float(n - 1))
        return n - 1;
    return int(v);
}

} // namespace

uint16_t DarkenTrackTexel(const TexelLayout& L, uint16_t w)
{
    auto step = [](int f) { return f > 1 ? f - 1 : f; };
    return L.Make(w, step(L.Red(w)), step(L.Green(w)), step(L.Blue(w)));
}

void DrawTrackSegments(const CLockedTexels& texels, const TexelLayout& L, float fLeft, float fTop, float fRight,
                       float fBottom, const std::vector<TrackSegment>& segments)
{
    const int W = texels.m_nWidth, H = texels.m_nHeight, S = texels.m_nPitch;
    if (W < 1 || H < 1)
        return;
    uint16_t* pBase = texels.Row(0);
    const float fExtentX = fRight - fLeft, fExtentZ = fBottom - fTop;
    for (const TrackSegment& seg : segments) {
        const int x0 = ToTexel((seg.vFrom.x - fLeft) * float(W) / fExtentX, W);
        const int y0 = ToTexel((seg.vFrom.z - fTop) * float(H) / fExtentZ, H);
        const int x1 = ToTexel((seg.vTo.x - fLeft) * float(W) / fExtentX, W);
        const int y1 = ToTexel((seg.vTo.z - fTop) * float(H) / fExtentZ, H);

        int dx = x1 - x0, dy = y1 - y0;
        const int nColStep = dx < 0 ? -1 : 1;
        const ptrdiff_t nRowStep = dy < 0 ? -ptrdiff_t(S) : ptrdiff_t(S);
        dx = std::abs(dx);
        dy = std::abs(dy);
        // An index rather than a pointer: the last step may point past the texture.
        ptrdiff_t i0 = ptrdiff_t(y0) * S + x0;
        int nError = 0;
        if (dy < dx) {
            for (int i = 0; i <= dx; ++i) {
                pBase[i0] = DarkenTrackTexel(L, pBase[i0]);
                nError += dy;
                if (nError > dx) {
                    nError -= dx;
                    i0 += nRowStep;
                }
                i0 += nColStep;
            }
        } else {
            for (int i = 0; i <= dy; ++i) {
                pBase[i0] = DarkenTrackTexel(L, pBase[i0]);
                nError += dx;
                if (nError > 0) {
                    nError -= dy;
                    i0 += nColStep;
                }
                i0 += nRowStep;
            }
        }
    }
}
