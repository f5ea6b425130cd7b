// The decal blitters: a bitmap rectangle scaled into a texture rectangle with 16.16
// fixed-point steps, in one of the three modes (copy, darken, lighten).
#include "landscape/DecalBitmap.h"
#include "landscape/LandscapeDecals.h"

#include <algorithm>
#include <utility>

namespace {

// The second mode byte is tested first. When it is zero the texel is copied and a source of 0 is
// transparent; otherwise the first byte chooses between darkening (zero) and lightening
// (non-zero).
void ApplyMode(const TexelLayout& L, uint16_t* pDest, uint16_t wSrc, const char mode[2])
{
    const uint16_t wDest = *pDest;
    if (mode[1] == 0) {
        if (wSrc != 0)
            *pDest = wSrc;
        return;
    }
    const int dr = L.Red(wDest), dg = L.Green(wDest), db = L.Blue(wDest);
    const int sr = L.Red(wSrc), sg = L.Green(wSrc), sb = L.Blue(wSrc);
    // Ground whose channel sum is at or below the threshold is left alone, so overlapping marks
    // stop darkening it there. Both branches clamp per channel, which keeps one channel from
    // spilling into its neighbour's bits.
    if (mode[0] == 0) {
        if (dr + dg + db > L.nDarkenThreshold)
            *pDest = L.Make(wDest, std::max(dr - sr, 0), std::max(dg - sg, 0), std::max(db - sb, 0));
    } else {
        *pDest = L.Make(wDest, std::min(dr + sr, L.nRedMax), std::min(dg + sg, L.nGreenMax), std::min(db + sb, L.nBlueMax));
    }
}

void Normalise(DecalRect* r)
{
    if (r->fRight < r->fLeft)
        std::swap(r->fLeft, r->fRight);
    if (r->fBottom < r->fTop)
        std::swap(r->fTop, r->fBottom);
}

void BlitDecal(const TexelLayout& L, const CDecalBitmap* pBitmap, const DecalRect* pSource,
               IDirectDrawSurface4* pSurface, const DecalRect* pDest, const char mode[2])
{
    if (!pBitmap || !pBitmap->GetTexels() || pBitmap->m_nWidth <= 0 || pBitmap->m_nHeight <= 0)
        return;
    DecalRect s = *pSource;
    DecalRect d = *pDest;
    Normalise(&s);
    Normalise(&d);
    // Rejects a rectangle that rounds to no rows or columns before the surface is locked. The test
    // is repeated after scaling, because a coarser texture can shrink the rectangle below half a
    // texel.
    if (int(d.fBottom - d.fTop + 0.5f) < 1 || int(d.fRight - d.fLeft + 0.5f) < 1)
        return;

    CLockedTexels texels(pSurface);
    if (!texels.Is16Bit())
        return;
    // The rectangle is in the texels of a full-size ground texture; a coarser texture
    // takes it in proportion.
    if (texels.m_nWidth != kGroundTextureSize || texels.m_nHeight != kGroundTextureSize) {
        const float fx = float(texels.m_nWidth) / kGroundTextureSize;
        const float fy = float(texels.m_nHeight) / kGroundTextureSize;
        d = {d.fLeft * fx, d.fTop * fy, d.fRight * fx, d.fBottom * fy};
    }
    const float fDestWidth = d.fRight - d.fLeft;
    const float fDestHeight = d.fBottom - d.fTop;
    const int nRows = int(fDestHeight + 0.5f);
    const int nCols = int(fDestWidth + 0.5f);
    if (nRows < 1 || nCols < 1)
        return;

    // Steps beyond the largest bitmap only ever read its last texel.
    const int nStepS = int(std::min((s.fRight - s.fLeft) / fDestWidth * 65536.0f, 1073741824.0f));
    const int nStepT = int(std::min((s.fBottom - s.fTop) / fDestHeight * 65536.0f, 1073741824.0f));
    const int nStepSInt = nStepS >> 16, nStepSFrac = nStepS & 0xffff;
    const int nStepTInt = nStepT >> 16, nStepTFrac = nStepT & 0xffff;

    const int nSrcW = pBitmap->m_nWidth, nSrcH = pBitmap->m_nHeight;
    const uint16_t* pSrcTexels = pBitmap->GetTexels();
    const int nSrcX0 = int(s.fLeft + 0.5f);
    int nSrcY = int(s.fTop + 0.5f);
    const int nDestX0 = int(d.fLeft + 0.5f);
    const int nDestY0 = int(d.fTop + 0.5f);

    // Starting at half the fraction centres the carries. For 3 source texels over 2 the step is 1
    // plus 32768: the accumulator goes 16384, 49152, then 81920, which carries, so the source
    // index runs 0, 1, 3 and the clamp turns 3 into 2.
    int nRowAcc = nStepTFrac / 2;
    for (int r = 0; r <= nRows; ++r) {
        const int y = nDestY0 + r;
        if (y >= texels.m_nHeight)
            break;
        // Rows above the texture draw nothing but still advance the source below, so a decal cut
        // off at the edge keeps its alignment. Columns left of the texture work the same way.
        if (y >= 0) {
            uint16_t* pRow = texels.Row(y);
            const uint16_t* pSrcRow = pSrcTexels + ptrdiff_t(std::clamp(nSrcY, 0, nSrcH - 1)) * nSrcW;
            int nSrcX = nSrcX0;
            int nColAcc = nStepSFrac / 2;
            for (int c = 0; c <= nCols; ++c) {
                const int x = nDestX0 + c;
                if (x >= texels.m_nWidth)
                    break;
                if (x >= 0)
                    ApplyMode(L, pRow + x, pSrcRow[std::clamp(nSrcX, 0, nSrcW - 1)], mode);
                nSrcX += nStepSInt;
                nColAcc += nStepSFrac;
                if (nColAcc > 0xffff) {
                    nColAcc -= 0xffff;
                    ++nSrcX;
                }
            }
        }
        nSrcY += nStepTInt;
        nRowAcc += nStepTFrac;
        if (nRowAcc > 0xffff) {
            nRowAcc -= 0xffff;
            ++nSrcY;
        }
    }
}

} // namespace

void BlitDecal555(const CDecalBitmap* pBitmap, const DecalRect* pSource, IDirectDrawSurface4* pSurface,
                  const DecalRect* pDest, const char mode[2])
{
    // The two entry points differ only in the channel layout they pass; the caller has to pick the
    // one that matches the surface, since only the 16-bit depth is checked.
    BlitDecal(kTexels555, pBitmap, pSource, pSurface, pDest, mode);
}

void BlitDecal565(const CDecalBitmap* pBitmap, const DecalRect* pSource, IDirectDrawSurface4* pSurface,
                  const DecalRect* pDest, const char mode[2])
{
    BlitDecal(kTexels565, pBitmap, pSource, pSurface, pDest, mode);
}
