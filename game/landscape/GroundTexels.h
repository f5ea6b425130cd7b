// The 16-bit texels of the ground textures that ground marks paint into: the field
// layouts (5-5-5 keeps its bit 15, 5-6-5 has a wider green) and a whole-surface lock of
// a tile texture that hands out the texels with their real width, height and pitch.
#pragma once

#include "win/ddraw.h"

#include <cstdint>

// One 16-bit layout: red, green and blue fields by shift and largest value; the bits
// that no field covers stay as they are when a mark changes the fields.
struct TexelLayout {
    int nRedShift, nGreenShift, nBlueShift;
    int nRedMax, nGreenMax, nBlueMax;
    uint16_t wKeep;
    // Darkening leaves texels whose field sum is at or below this alone.
    int nDarkenThreshold;

    int Red(uint16_t w) const { return (w >> nRedShift) & nRedMax; }
    int Green(uint16_t w) const { return (w >> nGreenShift) & nGreenMax; }
    int Blue(uint16_t w) const { return (w >> nBlueShift) & nBlueMax; }
    uint16_t Make(uint16_t wOld, int r, int g, int b) const
    {
        return uint16_t((wOld & wKeep) | (r << nRedShift) | (g << nGreenShift) | (b << nBlueShift));
    }
};

constexpr TexelLayout kTexels555 = {10, 5, 0, 31, 31, 31, 0x8000, 9};
constexpr TexelLayout kTexels565 = {11, 5, 0, 31, 63, 31, 0x0000, 19};

// Locks a whole tile texture (DDLOCK_WAIT | DDLOCK_NOSYSLOCK; the results go to
// g_hrLastError) and unlocks it when it goes. IsLocked() is true when the lock held;
// Is16Bit() when the surface also has 16-bit texels and a pitch that holds its width.
class CLockedTexels {
public:
    explicit CLockedTexels(IDirectDrawSurface4* pSurface);
    ~CLockedTexels();
    CLockedTexels(const CLockedTexels&) = delete;
    CLockedTexels& operator=(const CLockedTexels&) = delete;

    bool IsLocked() const { return m_bLocked; }
    bool Is16Bit() const { return m_bLocked && m_pTexels; }

    uint16_t* Row(int y) const { return m_pTexels + ptrdiff_t(y) * m_nPitch; }

    int m_nWidth = 0;
    int m_nHeight = 0;
    // Pitch in texels.
    int m_nPitch = 0;

private:
    IDirectDrawSurface4* m_pSurface;
    bool m_bLocked = false;
    uint16_t* m_pTexels = nullptr;
};
