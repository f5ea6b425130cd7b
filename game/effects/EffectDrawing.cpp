// The effects' shared drawing helpers.
#include "effects/EffectDrawing.h"

#include "DebugStream.h"
#include "Direct3DDevice.h"

#include <cstdio>
#include <cstring>

// Prepares what an effect needs to draw its own geometry: a material with the state lists that set
// and undo it, and a device matrix loaded through its handle.
bool MakeEffectMaterial(const char* pszBitmap, CMaterialDesc* pDesc, CMaterial* pMaterial, CRenderBatch* pSet,
                        CRenderStateList* pReset)
{
    *pDesc = CMaterialDesc{};
    pDesc->m_dwMaterialFlags = MATF_DOUBLESIDED | MATF_ALPHA;
    pDesc->m_bTextured = 1;
    pDesc->m_dwColour = 0xFFFFFF;
    pDesc->m_dwSpecular = 0;
    std::snprintf(pDesc->m_szTexture, sizeof pDesc->m_szTexture, "%s", pszBitmap ? pszBitmap : "");
    // The description is already filled in by now; on either false return only pSet and pReset
    // stay untouched.
    if (!g_lpD3DDevice3)
        return false;
    pMaterial->Create(*pDesc);
    if (!pMaterial->m_pCurrentTexture)
        return false;
    *pSet = MakeRenderBatch(pMaterial, *pDesc);
    *pReset = MakeRestoreStateList(*pDesc);
    return true;
}

void SetEffectMatrix(D3DMATRIXHANDLE hMatrix, const C3DMatrix& m)
{
    if (!g_lpD3DDevice)
        return;
    D3DMATRIX d;
    static_assert(sizeof d == sizeof m);
    std::memcpy(&d, &m, sizeof d);
    // The result is kept in g_hrLastError, as the function returns nothing.
    g_hrLastError = g_lpD3DDevice->SetMatrix(hMatrix, &d);
}
