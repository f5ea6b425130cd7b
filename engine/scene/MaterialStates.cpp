// Material flags to render-state lists.
#include "MaterialStates.h"

#include "DebugStream.h"
#include "Direct3DDevice.h"
#include "Material.h"

namespace {

// Appends the set (bSet) or restore pairs of a textured description, group by group.
void AppendStates(const CMaterialDesc& desc, bool bSet, CRenderStateList* pList)
{
    // Untextured descriptions give empty lists, even when flags such as MATF_DOUBLESIDED are set.
    if (!desc.m_bTextured)
        return;
    const DWORD f = desc.m_dwMaterialFlags;
    auto add = [pList](D3DRENDERSTATETYPE state, DWORD value) { pList->push_back({state, value}); };

    // Blending: a colour key the device can do, else alpha blending, else additive.
    if ((f & MATF_COLORKEY) && g_bTransparency) {
        // A colour key the device supports wins over MATF_ALPHA and MATF_ADDITIVE, because the
        // three branches exclude each other.
        add(D3DRENDERSTATE_COLORKEYENABLE, bSet ? TRUE : FALSE);
        if (f & MATF_DECAL)
            add(D3DRENDERSTATE_TEXTUREMAPBLEND, bSet ? D3DTBLEND_DECAL : D3DTBLEND_MODULATE);
    } else if (f & (MATF_COLORKEY | MATF_ALPHA)) {
        // Reached with MATF_ALPHA, or with MATF_COLORKEY while g_bTransparency is off; keyed
        // textures are then drawn with alpha blending instead.
        if (bSet) {
            add(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
            add(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
            add(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
            add(D3DRENDERSTATE_TEXTUREMAPBLEND, (f & MATF_DECAL) ? D3DTBLEND_DECALALPHA : D3DTBLEND_MODULATEALPHA);
            // Blended faces leave the depth buffer alone unless MATF_ZWRITE is set, so that they
            // do not hide what is drawn behind them later.
            add(D3DRENDERSTATE_ZWRITEENABLE, (f & MATF_ZWRITE) ? TRUE : FALSE);
        } else {
            // These are fixed defaults, not values read back from the device, so each state the
            // set branch touches needs its partner here; a missing one would leak into whatever is
            // drawn next.
            add(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
            add(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
            add(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO);
            add(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATE);
            add(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
        }
    } else if (f & MATF_ADDITIVE) {
        // The source factor is not touched, so additive blending builds on the D3DBLEND_ONE that
        // the alpha branch restores.
        add(D3DRENDERSTATE_ALPHABLENDENABLE, bSet ? TRUE : FALSE);
        add(D3DRENDERSTATE_DESTBLEND, bSet ? D3DBLEND_ONE : D3DBLEND_ZERO);
    }

    // Texture addressing; clamp wins over mirror.
    if (f & (MATF_CLAMPU | MATF_CLAMPV | MATF_MIRRORU | MATF_MIRRORV)) {
        if (bSet) {
            // Each axis is decided on its own: MATF_CLAMPU, MATF_MIRRORU and MATF_MIRRORV together
            // give clamp for U and mirror for V. An axis with neither flag gets wrap.
            auto mode = [f](DWORD clamp, DWORD mirror) -> DWORD {
                if (f & clamp)
                    return D3DTADDRESS_CLAMP;
                if (f & mirror)
                    return D3DTADDRESS_MIRROR;
                return D3DTADDRESS_WRAP;
            };
            add(D3DRENDERSTATE_TEXTUREADDRESSU, mode(MATF_CLAMPU, MATF_MIRRORU));
            add(D3DRENDERSTATE_TEXTUREADDRESSV, mode(MATF_CLAMPV, MATF_MIRRORV));
        } else {
            add(D3DRENDERSTATE_TEXTUREADDRESSU, D3DTADDRESS_WRAP);
            add(D3DRENDERSTATE_TEXTUREADDRESSV, D3DTADDRESS_WRAP);
        }
    }

    // Culling.
    if (f & MATF_DOUBLESIDED)
        add(D3DRENDERSTATE_CULLMODE, bSet ? D3DCULL_NONE : D3DCULL_CCW);
}

} // namespace

CRenderStateList MakeSetStateList(const CMaterialDesc& desc)
{
    CRenderStateList list;
    AppendStates(desc, true, &list);
    return list;
}

CRenderStateList MakeRestoreStateList(const CMaterialDesc& desc)
{
    CRenderStateList list;
    AppendStates(desc, false, &list);
    return list;
}

CRenderBatch MakeRenderBatch(CMaterial* pMaterial, const CMaterialDesc& desc)
{
    CRenderBatch batch;
    batch.m_bSetTexture = 1;
    batch.m_bSetMaterial = 1;
    batch.m_bHasStates = 1;
    batch.m_pBatchMaterial = pMaterial;
    // Both lists must come from the same flags, or the restore pairs would not undo the set pairs.
    batch.m_SetStates = MakeSetStateList(desc);
    batch.m_RestoreStates = MakeRestoreStateList(desc);
    return batch;
}

HRESULT ApplyRenderStates(IDirect3DDevice3* pDevice, const CRenderStateList& states)
{
    if (!pDevice)
        return g_hrLastError = DDERR_INVALIDOBJECT;
    // An empty list returns D3D_OK and leaves g_hrLastError as it was. A failing pair does not
    // stop the loop.
    HRESULT hr = D3D_OK;
    for (const CRenderStatePair& pair : states)
        g_hrLastError = hr = pDevice->SetRenderState(pair.m_State, pair.m_dwValue);
    return hr;
}

HRESULT ApplyRenderBatch(IDirect3DDevice3* pDevice, const CRenderBatch& batch)
{
    if (!pDevice)
        return g_hrLastError = DDERR_INVALIDOBJECT;
    HRESULT hr = D3D_OK;
    // A batch without a material only sets its states.
    if (batch.m_bSetTexture && batch.m_pBatchMaterial)
        g_hrLastError = hr = pDevice->SetTexture(0, batch.m_pBatchMaterial->m_pCurrentTexture);
    if (batch.m_bSetMaterial && batch.m_pBatchMaterial)
        g_hrLastError = hr = pDevice->SetLightState(D3DLIGHTSTATE_MATERIAL, batch.m_pBatchMaterial->m_hMaterial);
    // Skipping an empty list keeps the result of the texture or material call, which the D3D_OK of
    // an empty list would replace.
    if (!batch.m_SetStates.empty())
        hr = ApplyRenderStates(pDevice, batch.m_SetStates);
    return hr;
}
