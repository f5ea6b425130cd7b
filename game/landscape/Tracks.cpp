// The track painter.
#include "landscape/Tracks.h"

#include "landscape/Landscape.h"
#include "landscape/LandscapeDecals.h"

#include "Direct3DDevice.h"
#include "EngineConfig.h"
#include "gui/MessageBox.h"

#include <cstdlib>

uint32_t g_dwLastTrackPaint = 0;
bool g_bTrackDefineRead = false;

namespace {

int ToTexel(float v, int n)
{
    // Written as a negation so that NaN also lands on 0. Both limits are tested before the cast,
    // because converting an out-of-range float to int is undefined. With n = 256, -3 gives 0 and
    // 300 gives 255.
    if (!(v > 0.0f))
        return 0;
    if (v >= float(n - 1))
        return n - 1;
    return int(v);
}

} // namespace

uint16_t DarkenTrackTexel(const TexelLayout& L, uint16_t w)
{
    // Fields stop at 1 and a 0 stays 0, so repeated passes never wrap a colour round to bright.
    auto step = [](int f) { return f > 1 ? f - 1 : f; };
    return L.Make(w, step(L.Red(w)), step(L.Green(w)), step(L.Blue(w)));
}

void DrawTrackSegments(const CLockedTexels& texels, const TexelLayout& L, float fLeft, float fTop, float fRight,
                       float fBottom, const std::vector<TrackSegment>& segments)
{
    // S counts texels, not bytes, as it steps through 16-bit elements.
    const int W = texels.m_nWidth, H = texels.m_nHeight, S = texels.m_nPitch;
    if (W < 1 || H < 1)
        return;
    uint16_t* pBase = texels.Row(0);
    const float fExtentX = fRight - fLeft, fExtentZ = fBottom - fTop;
    for (const TrackSegment& seg : segments) {
        // With a left edge of 0, an extent of 64 and 256 texels, x = 16 falls on texel 64.
        const int x0 = ToTexel((seg.vFrom.x - fLeft) * float(W) / fExtentX, W);
        const int y0 = ToTexel((seg.vFrom.z - fTop) * float(H) / fExtentZ, H);
        const int x1 = ToTexel((seg.vTo.x - fLeft) * float(W) / fExtentX, W);
        const int y1 = ToTexel((seg.vTo.z - fTop) * float(H) / fExtentZ, H);
        // Only a texture taller than wide could trip this.
        if (!(0 <= x0 && x0 < W && 0 <= x1 && x1 < H))
            AssertionFailed("0 <= _I.x and _I.x < _Width and 0 <= _J.x and _J.x < _Height", "C:\\engine\\landscape", 1054);

        int dx = x1 - x0, dy = y1 - y0;
        const int nColStep = dx < 0 ? -1 : 1;
        const ptrdiff_t nRowStep = dy < 0 ? -ptrdiff_t(S) : ptrdiff_t(S);
        dx = std::abs(dx);
        dy = std::abs(dy);
        // An index rather than a pointer: the last step may point past the texture.
        ptrdiff_t i0 = ptrdiff_t(y0) * S + x0;
        int nError = 0;
        // Mostly horizontal lines: one column per step, and a row whenever the summed dy exceeds
        // dx. With dx 4 and dy 2 the rows painted are 0, 0, 0, 1, 1.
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
            // Steep and diagonal lines, one row per step. When both ends share a texel, this loop
            // darkens it once.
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

void PaintTracks(CLandscapeTile* pTile)
{
    if (!g_bTrackDefineRead) {
        g_bTrackDefineRead = true;
        if (g_EngineConfig.GetDefine("NOTRACKS") == 1)
            g_LandscapeDecals.SwitchOff();
    }
    std::vector<TrackSegment>& segments = pTile->m_Tracks;
    if (segments.empty() || !pTile->m_pTextureSurface || !g_LandscapeDecals.m_bEnabled) {
        // Segments that cannot be painted are dropped, so the list does not keep growing.
        segments.clear();
        return;
    }
    // Unsigned subtraction stays right when the clock wraps. A tile turned away keeps its segments
    // for a later call.
    if (g_dwFrameTime - g_dwLastTrackPaint < kTrackPaintInterval)
        return;
    // Stamped before locking, so a failed lock also uses up the interval, though the segments
    // remain.
    g_dwLastTrackPaint = g_dwFrameTime;

    CLockedTexels texels(pTile->m_pTextureSurface);
    if (!texels.IsLocked())
        return;
    if (texels.Is16Bit()) {
        pTile->UpdateTransform(0);
        const Vec3& lo = pTile->aWorldBox[0];
        const Vec3& hi = pTile->aWorldBox[7];
        // The rectangle is widened on all four sides by a margin taken from the box's x extent.
        const float m = (hi.x - lo.x) * 4.0f / kGroundTextureSize;
        DrawTrackSegments(texels, g_nTexture16Layout == 5 ? kTexels565 : kTexels555, lo.x - m, lo.z - m, hi.x + m,
                          hi.z + m, segments);
    }
    // Cleared after painting so that a segment darkens the ground once; for textures that are not
    // 16-bit the segments are discarded undrawn.
    segments.clear();
}
