#include "interface/MarkerRenderStates.h"

IDirect3DTexture2* g_pMarkerTexture = nullptr;

void SetMarkerRenderStates(IDirect3DDevice3* pDevice, bool bOn)
{
    if (!pDevice)
        return;
    if (bOn) {
        pDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        pDevice->SetRenderState(D3DRENDERSTATE_FOGENABLE, FALSE);
        pDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        pDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
        pDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
        pDevice->SetTexture(0, g_pMarkerTexture);
    } else {
        pDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
        pDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
        pDevice->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE);
    }
}
