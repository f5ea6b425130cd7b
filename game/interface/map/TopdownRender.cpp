// The top-down map's frame: an orthographic camera 1000 units above the map's centre looking
// straight down, the map's viewport cleared, ambient light from the time of day, the terrain
// drawn with the map's atlas, the unit list and night lights refreshed once a second, then the
// overlay passes in their order (resource discs, tunnels, pings, units, camera arrow, view
// frame) and the device states put back.
#include "interface/map/TopdownRender.h"

#include "interface/map/TopdownMap.h"
#include "interface/map/TopdownTexture.h"

#include "effects/EffectSeams.h"
#include "landscape/Landscape.h"
#include "match/GameSetup.h"
#include "objects/GameObject.h"

#include "3DObject.h"
#include "3derr.h"
#include "Direct3DDevice.h"
#include "LightObject.h"
#include "Model.h"
#include "Viewport.h"

#include <cmath>

namespace {

// One channel of the map's ambient light: the day's byte at 0.8, held to 0.1..1.
uint32_t AmbientChannel(uint32_t b)
{
    float f = float(b) / 255.0f * 0.8f;
    f = f < 0.1f ? 0.1f : (f > 1.0f ? 1.0f : f);
    return uint32_t(f * 255.0f);
}

} // namespace

uint32_t TopdownAmbient(uint32_t dwDay)
{
    return 0xFF000000u | AmbientChannel(dwDay & 0xFF) << 16 | AmbientChannel((dwDay >> 8) & 0xFF) << 8 |
           AmbientChannel((dwDay >> 16) & 0xFF);
}

C3DMatrix TopdownTerrainMatrix(const Vec3& vMin, const Vec3& vMax, float fMinX, float fMaxX, float fMinZ, float fMaxZ,
                               float fArenaScale)
{
    C3DMatrix m(1);
    const float w = vMax.x - vMin.x, d = vMax.z - vMin.z;
    const float kx = w > 0.0f ? (fMaxX - fMinX) / w : 0.0f, kz = d > 0.0f ? (fMaxZ - fMinZ) / d : 0.0f;
    if (!(kx > 0.0f) || !(kz > 0.0f) || !std::isfinite(kx) || !std::isfinite(kz) || !std::isfinite(vMin.x) ||
        !std::isfinite(vMin.z)) {
        m._11 = fArenaScale;
        m._33 = fArenaScale;
        return m;
    }
    m._11 = kx;
    m._22 = kx;
    m._33 = kz;
    m._41 = fMinX - vMin.x * kx;
    m._43 = fMinZ - vMin.z * kz;
    return m;
}

C3DMatrix TopdownViewMatrix(float cx, float cz)
{
    // The camera: RotX(pi / 2) then the move to (cx, 1000, cz); the view is its inverse.
    C3DMatrix c = MatrixRotationX(3.14159265358979f / 2.0f);
    c._41 = cx;
    c._42 = 1000.0f;
    c._43 = cz;
    C3DMatrix v(1);
    MatrixInverse(&v, &c);
    return v;
}

int _Topdown_Map::Render()
{
    if (!m_bActive || !m_bHasView) return 1;
    C3DObject::Render();
    m_pDevice = g_lpD3DDevice3;
    try {
        Render_Frame();
    } catch (...) {
        EngineTrace("!!! exception in _Topdown_Map::Render()");
        m_Units.clear();
        m_fLastUnitScan = 0.0f;
    }
    return 1;
}

void _Topdown_Map::Render_Frame()
{
    IDirect3DDevice3* D = m_pDevice;
    float fMinX = 0, fMaxX = 0, fMinZ = 0, fMaxZ = 0, fTop = 0;
    if (!D || !GetMapLandscapeBox(&fMinX, &fMaxX, &fMinZ, &fMaxZ, &fTop)) return;
    if (m_pSunLight) m_pSunLight->Render();

    const float L = fMaxX - fMinX;
    float c[2];
    Get_Centre(c);
    const int nArena = g_GameSetup.m_Settings.m_nArenaSize > 0 ? g_GameSetup.m_Settings.m_nArenaSize : 3000;
    const float s = float(nArena) / 3000.0f;
    Vec3 vPreviewMin, vPreviewMax;
    m_Model.GetBounds(&vPreviewMin, &vPreviewMax);
    C3DMatrix World = TopdownTerrainMatrix(vPreviewMin, vPreviewMax, fMinX, fMaxX, fMinZ, fMaxZ, s);
    C3DMatrix View = TopdownViewMatrix(c[0], c[1]);
    const float w = m_fZoom * L;
    C3DMatrix Proj(1);
    MakeOrthoProjection(&Proj, 1.0f, 10000.0f, w, w);

    ReportTopdownCall(__LINE__, "D->SetTransform(D3DTRANSFORMSTATE_WORLD, &World)",
                      D->SetTransform(D3DTRANSFORMSTATE_WORLD, reinterpret_cast<LPD3DMATRIX>(&World)));
    ReportTopdownCall(__LINE__, "D->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &Proj)",
                      D->SetTransform(D3DTRANSFORMSTATE_PROJECTION, reinterpret_cast<LPD3DMATRIX>(&Proj)));
    ReportTopdownCall(__LINE__, "D->SetTransform(D3DTRANSFORMSTATE_VIEW, &View)",
                      D->SetTransform(D3DTRANSFORMSTATE_VIEW, reinterpret_cast<LPD3DMATRIX>(&View)));

    CViewport& vp = viewport[kTopdownViewport];
    D3DRECT RC = {vp.m_rcScreen.left, vp.m_rcScreen.top, vp.m_rcScreen.right, vp.m_rcScreen.bottom};
    IDirect3DViewport3* V = nullptr;
    HRESULT hr =
        vp.m_pViewport ? vp.m_pViewport->QueryInterface(IID_IDirect3DViewport3, reinterpret_cast<void**>(&V)) : E_FAIL;
    if (SUCCEEDED(hr) && V) {
        hr = V->Clear2(1, &RC, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
        V->Release();
    }
    ReportTopdownCall(__LINE__, "V->Clear2(1, (D3DRECT *)&RC, D3DCLEAR_TARGET |D3DCLEAR_ZBUFFER, 0, 1.0f, 0)", hr);

    const DWORD Ambient = TopdownAmbient(GetDayAmbient());
    SetTopdownState(D, __LINE__, "D->SetRenderState(D3DRENDERSTATE_FOGENABLE, FALSE)", D3DRENDERSTATE_FOGENABLE, FALSE);
    DWORD Old_Ambient = 0;
    ReportTopdownCall(__LINE__, "D->GetLightState(D3DLIGHTSTATE_AMBIENT, &Old_Ambient)",
                      D->GetLightState(D3DLIGHTSTATE_AMBIENT, &Old_Ambient));
    ReportTopdownCall(__LINE__, "D->SetLightState(D3DLIGHTSTATE_AMBIENT, Ambient)",
                      D->SetLightState(D3DLIGHTSTATE_AMBIENT, Ambient));

    // The terrain: the preview model with the atlas in place of all its textures.
    g_pRenderingObject = static_cast<C3DObject*>(this);
    g_bUseTopdownTexture = 1;
    // The model renderer writes the extent it drew into the rectangle it is given: a copy,
    // so that the view keeps its own rectangle (a shrunken one would clear, pick and place
    // the next frame's map in the terrain's few pixels).
    RECT rcDrawn = vp.m_rcScreen;
    if (HasModel()) m_Model.Draw(&rcDrawn);
    g_bUseTopdownTexture = 0;

    if (m_Clock.fNow - m_fLastUnitScan > m_fUnitScanInterval || m_fLastUnitScan == 0.0f) {
        ScanUnits();
        UpdateLights();
        m_fLastUnitScan = m_Clock.fNow;
    }

    Render_Resources();
    ReportTopdownCall(__LINE__, "D->SetTexture(0,0)", D->SetTexture(0, nullptr));
    ReportTopdownCall(__LINE__, "D->SetTexture(1,0)", D->SetTexture(1, nullptr));

    m_Units.remove_if([](uint16_t oi) { return oi == 0xFFFF || !GetGameObject(oi); });

    C3DMatrix I(1);
    ReportTopdownCall(__LINE__, "D->SetTransform(D3DTRANSFORMSTATE_WORLD, &make_identity())",
                      D->SetTransform(D3DTRANSFORMSTATE_WORLD, reinterpret_cast<LPD3DMATRIX>(&I)));

    Render_Tunnels();
    Render_Pings();
    Render_Units();
    Render_Camera_Arrow();
    Render_View_Area();

    SetTopdownState(D, __LINE__, "D->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE)", D3DRENDERSTATE_FOGENABLE, TRUE);
    SetTopdownState(D, __LINE__, "D->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE)",
                    D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    ReportTopdownCall(__LINE__, "D->SetLightState(D3DLIGHTSTATE_AMBIENT, Old_Ambient)",
                      D->SetLightState(D3DLIGHTSTATE_AMBIENT, Old_Ambient));
}

bool GetMapLandscapeBox(float* pMinX, float* pMaxX, float* pMinZ, float* pMaxZ, float* pTop)
{
    if (!g_pLandscape) return false;
    *pMinX = g_pLandscape->aBox[0].x;
    *pMinZ = g_pLandscape->aBox[0].z;
    *pMaxX = g_pLandscape->aBox[7].x;
    *pMaxZ = g_pLandscape->aBox[7].z;
    *pTop = g_pLandscape->aBox[7].y;
    return true;
}

void SetTopdownState(IDirect3DDevice3* D, int nLine, const char* pszCall, D3DRENDERSTATETYPE state, DWORD dwValue)
{
    ReportTopdownCall(nLine, pszCall, D->SetRenderState(state, dwValue));
}

void SetTopdownAdditive(IDirect3DDevice3* D, int nLine)
{
    SetTopdownState(D, nLine, "D->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE)",
                    D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    SetTopdownState(D, nLine, "D->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE)", D3DRENDERSTATE_SRCBLEND,
                    D3DBLEND_ONE);
    SetTopdownState(D, nLine, "D->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE)", D3DRENDERSTATE_DESTBLEND,
                    D3DBLEND_ONE);
}
