/*
 * Wraps a node's own drawing in a change of device state: the mode's states go on,
 * C3DObject::Render draws, and the fill mode or blending is set back.
 */
#include "effects/BlendedObject.h"

#include "Direct3DDevice.h"

int CBlendedObject::Render()
{
    if (!IsVisible())
        return 0;
    IDirect3DDevice3* pDevice = g_lpD3DDevice3;
    if (pDevice) {
        if (m_nBlendMode == BLEND_WIREFRAME) {
            pDevice->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME);
        } else if (m_nBlendMode == BLEND_ADDITIVE) {
            pDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
            pDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
            pDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
        }
    }
    const int nResult = C3DObject::Render();
    // These are fixed values, solid fill and no blending, not the states found on entry.
    if (pDevice) {
        if (m_nBlendMode == BLEND_WIREFRAME)
            pDevice->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_SOLID);
        else if (m_nBlendMode == BLEND_ADDITIVE)
            pDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    }
    return nResult;
}
