// Locks of the ground textures for the mark painters.
#include "landscape/GroundTexels.h"

#include "DebugStream.h"

CLockedTexels::CLockedTexels(IDirectDrawSurface4* pSurface) : m_pSurface(pSurface)
{
    if (!m_pSurface)
        return;
    DDSURFACEDESC2 desc = {};
    desc.dwSize = sizeof desc;
    g_hrLastError = m_pSurface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_NOSYSLOCK, nullptr);
    if (g_hrLastError != DD_OK)
        return;
    // Set before the format check, so that the destructor also unlocks a surface whose texels turn
    // out unusable.
    m_bLocked = true;
    // Row steps in whole texels, so the byte pitch must be even and hold a row: 256 texels need at
    // least 512 bytes.
    if (desc.ddpfPixelFormat.dwRGBBitCount != 16 || !desc.lpSurface || desc.lPitch <= 0 || desc.lPitch % 2 != 0 ||
        DWORD(desc.lPitch) / 2 < desc.dwWidth)
        return;
    m_pTexels = static_cast<uint16_t*>(desc.lpSurface);
    m_nWidth = int(desc.dwWidth);
    m_nHeight = int(desc.dwHeight);
    m_nPitch = int(desc.lPitch / 2);
}

CLockedTexels::~CLockedTexels()
{
    if (m_bLocked)
        g_hrLastError = m_pSurface->Unlock(nullptr);
}
