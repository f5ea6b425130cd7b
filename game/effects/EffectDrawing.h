// What the effects that draw their own geometry share: the material of an effect picture and
// the small vector helpers of their corners.
#pragma once

#include "3dmath.h"
#include "Material.h"
#include "MaterialDesc.h"
#include "MaterialStates.h"

inline Vec3 CrossProduct(const Vec3& a, const Vec3& b)
{
    return Vec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// The white, textured, double-sided alpha material of an effect picture and the state lists
// that set and undo it; false (nothing made) without a device or without the picture.
bool MakeEffectMaterial(const char* pszBitmap, CMaterialDesc* pDesc, CMaterial* pMaterial, CRenderBatch* pSet,
                        CRenderStateList* pReset);

// Sets one of the device's matrices through its handle.
void SetEffectMatrix(D3DMATRIXHANDLE hMatrix, const C3DMatrix& m);
