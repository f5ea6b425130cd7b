// Scorch marks burnt into the ground textures where a shell comes down on open ground,
// with a flash on the top-down map. Local presentation: no world state changes.
#pragma once

#include "3dmath.h"
#include "landscape/DecalBitmap.h"

#include <cstdint>

class CLandscape;
class CProjectile;

// Reads a 16-bit texture into a new decal bitmap: out holds it, or is empty when the
// texture could not be read. Returns out.
CDecalBitmapPtr* LoadDecalBitmap(CDecalBitmapPtr* pOut, const char* pszName);

// The slot of g_aScorchBitmaps a weapon kind marks with.
int ScorchBitmapOfWeapon(int nIndex);
// Whether a shell at height fY above (x, z) is on the ground (closer than 5).
bool ScorchOnGround(CLandscape* pLandscape, float x, float fY, float z);

// What one impact asks for: fills the square and the map ping size.
struct ScorchRequest {
    int nBitmap;         // slot in g_aScorchBitmaps
    float x1, z1, x2, z2;
    float fPingSize;
};
ScorchRequest MakeScorchRequest(int nIndex, const Vec3* pWorld, float fDamageRadius);

// The scorch step of a ground impact; marks are painted while the shell's
// g_bTextureResolutionFull is set (the setting TextureResolution is 0). bFlaggedCell: the object-grid cell under the
// impact has flag 0x1000; bVisible: the projectile is seen; nMarkerKind its map marker.
// Returns true when a mark was painted.
bool PaintScorchMark(CLandscape* pLandscape, const Vec3* pLocal, const Vec3* pWorld, int nIndex,
                     float fDamageRadius, bool bFlaggedCell, bool bVisible, int nMarkerKind);
// The scorch step of CProjectile::OnGroundImpact for a projectile of the landscape.
void PaintProjectileScorch(CProjectile* p);
// Forgets that the bitmaps were loaded (the next qualifying impact loads them again).
void ResetScorchMarks();
