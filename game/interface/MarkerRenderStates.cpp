/*
 * Switches the device into the state for drawing markers, and back to culled, unblended, fogged
 * drawing. Both directions go through one function: the on call comes before the markers are
 * drawn, the off call after them.
 */
#include "interface/MarkerRenderStates.h"

#include "interface/IconDisplay.h"

#include "Direct3DDevice.h"
#include "Render.h"
#include "Viewport.h"

IDirect3DTexture2* g_pMarkerTexture = nullptr;

void SetMarkerRenderStates(IDirect3DDevice3* pDevice, bool bOn)
{
    if (!pDevice)
        return;
    if (bOn) {
        pDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        pDevice->SetLightState(D3DLIGHTSTATE_MATERIAL, 0);
        pDevice->SetRenderState(D3DRENDERSTATE_TEXTUREHANDLE, 0);
        pDevice->SetRenderState(D3DRENDERSTATE_FOGENABLE, FALSE);
        pDevice->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
        pDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
        // With both factors ONE, source and target are summed: a channel of 0.25 over 0.5 shows
        // 0.75, and black adds nothing.
        pDevice->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
        pDevice->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
        IDirect3DTexture2* pWhite = FlatWhiteTexture();
        pDevice->SetTexture(0, pWhite);
        pDevice->SetTexture(1, pWhite);
        // The markers are drawn in the main view, whichever view the scene drew last.
        IDirect3DViewport2* pView = viewport[Main_Viewport()].GetViewport();
        if (g_lpD3DDevice2 && pView) g_lpD3DDevice2->SetCurrentViewport(pView);
    } else {
        // Only these four states are set here; blend factors, textures, material and viewport stay
        // as the on call left them.
        pDevice->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_CCW);
        pDevice->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
        pDevice->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
        pDevice->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE);
    }
}
