#include "interface/map/TopdownMap.h"

#include "interface/map/TopdownTexture.h"

#include "input/ViewRects.h"
#include "setup/PreviewView.h"

#include "Camera.h"
#include "LightObject.h"
#include "Render.h"
#include "Viewport.h"

#include "win/windows.h"

#include <algorithm>

_Topdown_Map* g_pTopdownMap = nullptr;
bool g_bTopdownMapShown = false;

namespace {
constexpr int kFilterTaps = 32;
} // namespace

_Topdown_Map::_Topdown_Map() : LandscapePreview(0, 0, 10, 10, 0, false)
{
    // The widget took the menus' preview view for its model: the map draws that model itself,
    // in its own view, so the preview view is let go again.
    ReleasePreviewView(GetObject());
    m_bActive = true;
    m_bHasView = false;
    const float now = float(timeGetTime()) / 1000.0f;
    m_Clock.fNow = m_Clock.fLast = now;
    m_vSpare[0] = 1.0f;
    m_vSpare[1] = 0.0f;
    m_ScrollWeights.Taps.assign(kFilterTaps, Point2());
    m_SpareWeights.Taps.assign(kFilterTaps, 0.0f);
    m_ScrollHistory.Taps.assign(kFilterTaps, Point2());
    m_SpareHistory.Taps.assign(kFilterTaps, 0.0f);
    m_Markers.nCapacity = kTopdownMarkerCapacity;
    m_Markers.Records.assign(kTopdownMarkerCapacity, Topdown_Marker());
    SetUpLevel();
    Activate(false);
    m_bHasView = true;
    CreateLightGroup();
    m_fLastUnitScan = 0.0f;
    m_fUnitScanInterval = 1.0f;
}

_Topdown_Map::~_Topdown_Map()
{
    Clear();
    // The engine's map view no longer draws this scene.
    if (viewport[kTopdownViewport].m_pRoot == static_cast<C3DObject*>(this)) {
        viewport[kTopdownViewport].m_pRoot = nullptr;
        viewport[kTopdownViewport].m_bActive = 0;
    }
    if (g_pTopdownMap == this) g_pTopdownMap = nullptr;
}

void _Topdown_Map::SetUpLevel()
{
    m_fPingHeight = 100.0f;
    MatrixIdentity(&Identity_Matrix);
    C3DObject::Show();
    m_fLastTextureBuild = 0.0f;
    m_fTextureInterval = 60.0f;
    m_vScrollVelocity = Point2();
    Show(true);
    m_bSmoothScroll = true;
    m_fSpare = 0.7f;
    m_bFollowCamera = false;
    const float origin[2] = {0.0f, 0.0f};
    Jump_To(origin);
    m_bFollowCamera = true;
    Activate(false);
    m_vSpare[0] = 0.0f;
    // The second view. Viewport 2 is made once; a later set-up only places it again.
    CViewport& view = viewport[kTopdownViewport];
    if (!view.GetViewport()) view.Create(100, 100, 256, 256);
    view.m_bActive = 1;
    view.SetCamera(&g_Cameras[kTopdownViewport]);
    view.SetRect(100, 100, 256, 256);
    const RECT rc = {100, 100, 356, 356};
    SetSecondViewRect(&rc);
    BuildMarkerLibrary();
    m_fUnitLightRadius = 400.0f;
    m_fBuildingLightRadius = 500.0f;
    m_pSunLight = new C3DLightObject();
    m_pSunLight->m_nViewport = kTopdownViewport;
    m_pSunLight->SetType(D3DLIGHT_DIRECTIONAL);
    m_nPickState = 0;
    m_Picked.clear();
    Set_Zoom(1.0f);
    C3DObject::Attach(m_pSunLight, 1);
}

void _Topdown_Map::Clear()
{
    ReleaseLights();
    if (g_pTopdownTexture) {
        g_pTopdownTexture->Release();
        g_pTopdownTexture = nullptr;
    }
    ReleaseMarkerLibrary();
    m_Deposits.clear();
    m_Markers.nUsed = 0;
    m_sLandscape.clear();
    m_Picked.clear();
    m_Units.clear();
}

void _Topdown_Map::ReleaseMarkerLibrary()
{
    // Only the marker textures the map made are its own; the pile models' stay theirs.
    for (IDirect3DTexture2* pTexture : m_OwnedTextures)
        if (pTexture) pTexture->Release();
    m_OwnedTextures.clear();
    Resource_Textures.clear();
    m_PlayerColours.clear();
    m_TimedPings.clear();
    m_PingStyles.clear();
    m_DefaultShape.clear();
    m_Shapes.clear();
}

Vec3* _Topdown_Map::Get_Player_Color(Vec3* pOut, int nPlayer) const
{
    nPlayer = std::clamp(nPlayer, 0, 7);
    // Before the library is built every player is white.
    *pOut = size_t(nPlayer) < m_PlayerColours.size() ? m_PlayerColours[size_t(nPlayer)] : Vec3(1.0f, 1.0f, 1.0f);
    return pOut;
}

float* _Topdown_Map::GetVisibleWorldRect(float out[4])
{
    const float e = GetMapExtent() * m_fZoom / 2.0f;
    float c[2];
    Get_Centre(c);
    out[0] = c[0] - e;
    out[1] = c[0] + e;
    out[2] = c[1] - e;
    out[3] = c[1] + e;
    return out;
}

void DeleteTopdownMap()
{
    _Topdown_Map* pMap = g_pTopdownMap;
    g_pTopdownMap = nullptr;
    // Without a map nothing is shown: a flag left set would keep the next match's first
    // toggle or swap from making its map.
    g_bTopdownMapShown = false;
    delete pMap;
}

void ToggleTopdownMap()
{
    g_bTopdownMapShown = !g_bTopdownMapShown;
    if (!g_pTopdownMap) g_pTopdownMap = new _Topdown_Map();
    // The model previews' view must not draw over the map.
    viewport[1].m_bActive = 0;
    g_pTopdownMap->Activate(g_bTopdownMapShown);
}

void SwapMainAndMapViews()
{
    if (!g_bTopdownMapShown) ToggleTopdownMap();
    const RECT a = viewport[0].m_rcScreen, b = viewport[kTopdownViewport].m_rcScreen;
    viewport[0].SetRect(b.left, b.top, b.right - b.left, b.bottom - b.top);
    viewport[kTopdownViewport].SetRect(a.left, a.top, a.right - a.left, a.bottom - a.top);
    g_bViewsSwapped = g_bViewsSwapped ? 0 : 1;
}

void ResetViewSwap() { g_bViewsSwapped = 0; }

void ResetTopdownMapGlobals()
{
    DeleteTopdownMap();
    ResetViewSwap();
    RearmTopdownFilters();
}
