// Ground-mark bitmaps shared by reference count.
#include "landscape/DecalBitmap.h"

#include <algorithm>
#include <limits>

void CDecalBitmap::Set(int nWidth, int nHeight, const uint16_t* pSrc)
{
    Free();
    // The nHeight > 0 test comes before the division, so a height of 0 never divides. Dividing the
    // limit avoids the overflow that multiplying first could cause: with height 2, widths up to
    // 1073741823 pass.
    if (nWidth < 0 || nHeight < 0 || (nHeight > 0 && nWidth > std::numeric_limits<int32_t>::max() / nHeight))
        return;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    const size_t nTexels = size_t(nWidth) * size_t(nHeight);
    // A bitmap with one zero side keeps its sizes but has no texels, so a non-zero width does not
    // prove that GetTexels returns anything.
    if (nTexels == 0)
        return;
    // make_unique zeroes the array, so without pSrc the bitmap starts as all zero texels, which
    // copy mode draws as transparent.
    m_pTexels = std::make_unique<uint16_t[]>(nTexels);
    if (pSrc)
        std::copy(pSrc, pSrc + nTexels, m_pTexels.get());
}

void CDecalBitmap::Free()
{
    m_pTexels.reset();
    m_nWidth = 0;
    m_nHeight = 0;
}

CDecalBitmapPtr::CDecalBitmapPtr(CDecalBitmap* pBitmap) : m_pBitmap(pBitmap)
{
    if (m_pBitmap)
        ++m_pBitmap->m_nRefs;
}

CDecalBitmapPtr* CDecalBitmapPtr::Release()
{
    CDecalBitmap* pBitmap = m_pBitmap;
    // The handle is emptied before the count drops, so it never points at a deleted record.
    m_pBitmap = nullptr;
    if (pBitmap && --pBitmap->m_nRefs == 0) {
        delete pBitmap;
        return nullptr;
    }
    return this;
}

CDecalBitmapPtr& CDecalBitmapPtr::Assign(const CDecalBitmapPtr& other)
{
    if (&other == this)
        return *this;
    // Count the new record first, so that sharing the record this handle already
    // holds never frees it on the way.
    CDecalBitmap* pBitmap = other.m_pBitmap;
    if (pBitmap)
        ++pBitmap->m_nRefs;
    Release();
    m_pBitmap = pBitmap;
    return *this;
}

const char* const g_apszScorchBitmapNames[kScorchBitmaps] = {
    "sc_tank.bmp", "sc_man.bmp", "sc_bld1.bmp", "sc_pol.bmp", "sc_imp3.bmp", "sc_imp1.bmp",
};

CDecalBitmapPtr g_aScorchBitmaps[kScorchBitmaps];

void ReleaseScorchBitmaps()
{
    for (CDecalBitmapPtr& handle : g_aScorchBitmaps)
        handle.Release();
}
