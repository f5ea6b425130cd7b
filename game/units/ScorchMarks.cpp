// Scorch marks of shells that come down on open ground.
#include "ScorchMarks.h"

#include "3derr.h"
#include "DebugStream.h"
#include "Material.h"
#include "ProjectileEffects.h"
#include "Projectile.h"
#include "interface/InterfaceSeams.h"
#include "landscape/Landscape.h"
#include "landscape/LandscapeDecals.h"
#include "movement/GridCell.h"
#include "movement/ObjectGrid.h"
#include "shell/Shell.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Set at start; cleared once the six bitmaps were loaded.
bool s_bLoadScorchBitmaps = true;

// The load order of the six bitmaps.
constexpr const char* kLoadOrder[kScorchBitmaps] = {"sc_man.bmp", "sc_imp1.bmp", "sc_imp3.bmp",
                                                    "sc_pol.bmp", "sc_tank.bmp", "sc_bld1.bmp"};

// The search is by exact, case-sensitive match. A name that is not in the table gives 0, which is
// also the slot of the first name, so a caller cannot tell the two apart.
int SlotOf(const char* pszName)
{
    for (int i = 0; i < kScorchBitmaps; ++i)
        if (std::strcmp(g_apszScorchBitmapNames[i], pszName) == 0)
            return i;
    return 0;
}

// A 16-bit texel in the surface's layout (5-6-5 when the green mask is 0x07E0) as 5-5-5.
uint16_t To555(uint16_t w, bool b565)
{
    if (!b565)
        return uint16_t(w & 0x7FFF);
    // The shift moves red and green down one place and drops green's lowest bit; blue already sits
    // in the low five bits and is taken unshifted. Full green 0x07E0 becomes 0x03F0, then 0x03E0
    // under the mask.
    return uint16_t(((w >> 1) & 0x7FE0) | (w & 0x001F));
}

} // namespace

// A temporary material gets the texture loaded; its surface is locked, copied row by row into the
// new bitmap, and the material is removed again before returning.
CDecalBitmapPtr* LoadDecalBitmap(CDecalBitmapPtr* pOut, const char* pszName)
{
    CMaterialDesc desc = {};
    desc.m_bTextured = 1;
    desc.m_dwColour = 0xFFFFFF;
    std::snprintf(desc.m_szTexture, sizeof(desc.m_szTexture), "%s", pszName ? pszName : "");
    CMaterial material;
    material.Create(desc);

    CDecalBitmapPtr bitmap;
    IDirectDrawSurface* pTexture = material.m_Texture.GetSurface();
    IDirectDrawSurface4* pSurface = nullptr;
    if (pTexture && pTexture->QueryInterface(IID_IDirectDrawSurface4, reinterpret_cast<void**>(&pSurface)) == DD_OK &&
        pSurface) {
        // From here on the result is a non-null pointer, even if the lock fails or the format is
        // refused; in those cases Set is never called on it.
        bitmap = CDecalBitmapPtr(new CDecalBitmap());
        DDSURFACEDESC2 sd = {};
        sd.dwSize = sizeof sd;
        HRESULT hr = pSurface->Lock(nullptr, &sd, DDLOCK_WAIT | DDLOCK_NOSYSLOCK, nullptr);
        if (hr != DD_OK) {
            ReportFailedCall("Basic Surface", 53, "Lock_Surface(_Src, _Sd)", hr);
        } else {
            // Only whole 16-bit rows that the pitch really holds are read.
            if (sd.ddpfPixelFormat.dwRGBBitCount == 16 && sd.lpSurface && sd.lPitch > 0 &&
                DWORD(sd.lPitch) / 2 >= sd.dwWidth) {
                const bool b565 = sd.ddpfPixelFormat.dwGBitMask == 0x07E0;
                bitmap->Set(int(sd.dwWidth), int(sd.dwHeight), nullptr);
                if (bitmap->GetTexels()) {
                    const auto* pRows = static_cast<const uint8_t*>(sd.lpSurface);
                    for (DWORD y = 0; y < sd.dwHeight; ++y) {
                        // Source rows are a pitch apart in bytes, destination rows a width apart
                        // in texels, so row padding is left out. With width 100 and pitch 256, row
                        // 2 is read at byte 512 and written at texel 200.
                        const auto* pRow = reinterpret_cast<const uint16_t*>(pRows + size_t(y) * size_t(sd.lPitch));
                        uint16_t* pDest = bitmap->GetTexels() + size_t(y) * sd.dwWidth;
                        for (DWORD x = 0; x < sd.dwWidth; ++x)
                            pDest[x] = To555(pRow[x], b565);
                    }
                }
            }
            hr = pSurface->Unlock(nullptr);
            if (hr != DD_OK)
                ReportFailedCall("Basic Surface", 63, "Unlock_Surface(_Src, _Sd)", hr);
        }
        // Balances the reference that QueryInterface added, whether or not the lock succeeded.
        pSurface->Release();
    }
    RemoveMaterial(&material, &desc);
    *pOut = bitmap;
    return pOut;
}

int ScorchBitmapOfWeapon(int nIndex)
{
    switch (nIndex) {
    case 27: case 28: case 41: case 42:
        return SlotOf("sc_imp3.bmp");
    case 32:
        return SlotOf("sc_pol.bmp");
    default:
        return SlotOf("sc_imp1.bmp");
    }
}

bool ScorchOnGround(CLandscape* pLandscape, float x, float fY, float z)
{
    // Without a landscape the ground counts as height 0.
    const float fGround = pLandscape ? pLandscape->GetHeight(x, z, pLandscape->GetBaseHeight()) : 0.0f;
    return std::fabs(fY - fGround) < 5.0f;
}

ScorchRequest MakeScorchRequest(int nIndex, const Vec3* pWorld, float fDamageRadius)
{
    // Half the side of the square. A radius of 10 at world (100, 50) gives h = 7, so x runs from
    // 93 to 107, z from 43 to 57, and the ping size is 6.
    const float h = 0.7f * fDamageRadius;
    return {ScorchBitmapOfWeapon(nIndex), pWorld->x - h, pWorld->z - h, pWorld->x + h, pWorld->z + h,
            0.6f * fDamageRadius};
}

// The local position serves only the height test; the mark and the ping are placed by the world
// position.
bool PaintScorchMark(CLandscape* pLandscape, const Vec3* pLocal, const Vec3* pWorld, int nIndex, float fDamageRadius,
                     bool bFlaggedCell, bool bVisible, int nMarkerKind)
{
    const bool bOnGround = ScorchOnGround(pLandscape, pLocal->x, pLocal->y, pLocal->z);
    if (bFlaggedCell || !bOnGround || !g_LandscapeDecals.m_bEnabled)
        return false;
    if (s_bLoadScorchBitmaps) {
        for (const char* pszName : kLoadOrder)
            LoadDecalBitmap(&g_aScorchBitmaps[SlotOf(pszName)], pszName);
        // Cleared whatever the loads returned, so a bitmap that failed is not tried again until
        // ResetScorchMarks.
        s_bLoadScorchBitmaps = false;
    }
    // Tested after the load and before the ping: without full texture resolution the bitmaps are
    // still loaded, but neither ping nor mark appears.
    if (!g_bTextureResolutionFull)
        return false;
    const ScorchRequest mark = MakeScorchRequest(nIndex, pWorld, fDamageRadius);
    if (bVisible && MapShowsPings())
        AddMapPing(nMarkerKind, mark.fPingSize, pWorld, 0);
    CDecalBitmapPtr bitmap = g_aScorchBitmaps[mark.nBitmap];
    // An empty slot gets a fresh bitmap for this call only, so Paint is never handed a null
    // pointer; the slot itself stays empty.
    if (!bitmap)
        bitmap = CDecalBitmapPtr(new CDecalBitmap());
    const char mode[2] = {0, 1};
    g_LandscapeDecals.Paint(bitmap.Get(), mark.x1, mark.z1, mark.x2, mark.z2, mode);
    return true;
}

void PaintProjectileScorch(CProjectile* p)
{
    // With no grid, or no cell under the projectile, the impact counts as unflagged.
    bool bFlagged = false;
    if (g_pObjectGrid) {
        if (CGridCell* pCell = g_pObjectGrid->CellAt(p->vPos.x, p->vPos.z))
            bFlagged = (pCell->dwFlags & 0x1000) != 0;
    }
    const Vec3 vWorld = *p->GetWorldPosition();
    PaintScorchMark(g_pLandscape, &p->vPos, &vWorld, p->index, float(p->m_usDamageRadius), bFlagged, p->IsVisible(),
                    GetImpactMarkerKind(p));
}

void ResetScorchMarks()
{
    // The slots keep their bitmaps until the next load overwrites them.
    s_bLoadScorchBitmaps = true;
}
