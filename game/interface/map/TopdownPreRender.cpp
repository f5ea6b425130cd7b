// The top-down map's frame work before drawing: its clock, the one-time build of the scroll
// filters, the terrain texture's refresh, following the main camera, the smooth scroll and
// the pings' expiry; and, once a second, the units it shows and their night lights.
#include "interface/map/TopdownMap.h"

#include "interface/map/TopdownRender.h"
#include "interface/map/TopdownTexture.h"

#include "effects/EffectSeams.h"
#include "input/CameraController.h"
#include "input/CameraHandles.h"
#include "landscape/CameraInput.h"   // g_bRightDrag
#include "landscape/Landscape.h"
#include "match/GameClock.h"
#include "match/GameRules.h"
#include "match/LightPointSets.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Teams.h"
#include "objects/GameObject.h"
#include "shell/TraceFile.h"

#include "3derr.h"
#include "Direct3DDevice.h"
#include "3DObject.h"
#include "Camera.h"
#include "Light.h"
#include "LightObject.h"
#include "Viewport.h"

#include <cmath>

namespace {
constexpr int kFilterTaps = 32;
constexpr float kFilterStep = 0.03f / 32.0f;
}

DWORD TopdownFrameTime() { return g_dwFrameTime; }

void _Topdown_Map::PreRender()
{
    if (!m_bActive || !m_bHasView) return;
    C3DObject::Prerender();
    ReadyFrame("PreRender");
}

void _Topdown_Map::ReadyFrame(const char* pszCaller)
{
    if (TopdownFiltersDue()) {
        BuildFilters();
        ClearTopdownFiltersDue();
    }
    try {
        UpdateFrame();
    } catch (...) {
        TracePrint(1, "*** Exception in _Topdown_Map::%s()", pszCaller);
        RecoverFromFailedFrame();
    }
}

void _Topdown_Map::StepUndrawnFrame()
{
    // A drawn frame readies the map's view when it needs a picture, and draws the map (which
    // scans the units when a scan is due) whenever its view is shown.
    const CViewport& view = viewport[kTopdownViewport];
    if (!m_bActive || !m_bHasView || !view.m_bActive || view.m_pRoot != static_cast<C3DObject*>(this)) return;
    if (g_bSceneChanged || (view.m_pCamera && view.m_pCamera->m_bChanged)) ReadyFrame("StepUndrawnFrame");
    float fMinX = 0, fMaxX = 0, fMinZ = 0, fMaxZ = 0, fTop = 0;
    if (!g_lpD3DDevice3 || !GetMapLandscapeBox(&fMinX, &fMaxX, &fMinZ, &fMaxZ, &fTop)) return;
    try {
        if (m_Clock.fNow - m_fLastUnitScan > m_fUnitScanInterval || m_fLastUnitScan == 0.0f) {
            ScanUnits();
            UpdateLights();
            m_fLastUnitScan = m_Clock.fNow;
        }
        m_Units.remove_if([](uint16_t oi) { return oi == 0xFFFF || !GetGameObject(oi); });
    } catch (...) {
        m_Units.clear();
        m_fLastUnitScan = 0.0f;
    }
}

void _Topdown_Map::BuildFilters()
{
    // The scroll weights: a ramp, scaled so that a probe of 150 in every tap sums to 330.
    m_ScrollWeights.Taps.resize(kFilterTaps);
    m_ScrollWeights.fStep = kFilterStep;
    for (int i = 0; i < kFilterTaps; ++i) m_ScrollWeights.Taps[size_t(i)] = Point2(float(i) / 32.0f, float(i) / 32.0f);
    const PointQueue probe(kFilterTaps, Point2(150.0f, 0.0f));
    const Point2 sum = Inner_Product(probe.cbegin(), probe.cend(), m_ScrollWeights.Taps.cbegin(), Point2());
    const float fScale = 330.0f / Point2Length(sum);
    Scale_Points(m_ScrollWeights.Taps.begin(), m_ScrollWeights.Taps.end(), fScale);
    m_ScrollHistory.Taps.resize(kFilterTaps);
    Shift_History(&m_ScrollHistory.Taps, kFilterTaps, Point2());
    // The float filters are kept alike; nothing reads them.
    m_SpareWeights.Taps.resize(kFilterTaps);
    m_SpareWeights.fStep = kFilterStep;
    for (int i = 0; i < kFilterTaps; ++i) m_SpareWeights.Taps[size_t(i)] = float(i) / 32.0f;
    Scale_Floats(m_SpareWeights.Taps.begin(), m_SpareWeights.Taps.end(), fScale);
    m_SpareHistory.Taps.resize(kFilterTaps);
    Shift_History(&m_SpareHistory.Taps, kFilterTaps, 0.0f);
}

void _Topdown_Map::UpdateFrame()
{
    m_Clock.fLast = m_Clock.fNow;
    m_Clock.fNow = float(TopdownFrameTime()) / 1000.0f;
    if (!g_pTopdownTexture || m_Clock.fNow - m_fLastTextureBuild > m_fTextureInterval) {
        m_fLastTextureBuild = m_Clock.fNow;
        Create_Topdown_Texture();
    }
    OnFrameHook();
    if (m_bFollowCamera && !g_bRightDrag) {
        if (_Terrain_Camera* pCamera = g_CameraController->Camera()) {
            Vec3 p;
            pCamera->Get_Position(&p);
            const Point2 h = GetHeadingXZ(pCamera->_Camera_Matrix);
            const float d = pCamera->_Distance;
            const float look[2] = {p.x + h.x * d, p.z + h.y * d};
            float target[2];
            Clamp_Centre(target, look, false);
            m_vTargetCentre = Point2(target[0], target[1]);
        }
    }
    Update_Scroll();
    if (m_pSunLight) m_pSunLight->Prerender();
    Expire_Pings();
}

void _Topdown_Map::RecoverFromFailedFrame()
{
    // The set-up below is written for a fresh map: it undocks the view, moves it and switches
    // it off, and replaces the sun and the library. What it replaces goes first, and the map
    // comes back as it was on the screen (the views' rectangles as they were, swapped or not).
    const bool bWasActive = m_bActive, bOwnRect = m_bOwnViewRect, bHadView = m_bHasView;
    const RECT rcMain = viewport[0].m_rcScreen, rcMap = viewport[kTopdownViewport].m_rcScreen;
    m_Units.clear();
    if (m_pSunLight) {
        C3DObject::Detach(m_pSunLight, 1);
        delete m_pSunLight;
        m_pSunLight = nullptr;
    }
    // The pings point at the styles, which the library builds anew.
    ReleaseMarkerLibrary();
    SetUpLevel();
    if (bWasActive) Activate(true);
    viewport[0].SetRect(rcMain.left, rcMain.top, rcMain.right - rcMain.left, rcMain.bottom - rcMain.top);
    viewport[kTopdownViewport].SetRect(rcMap.left, rcMap.top, rcMap.right - rcMap.left, rcMap.bottom - rcMap.top);
    m_bOwnViewRect = bOwnRect;
    m_bHasView = bHadView;
    m_fLastUnitScan = 0.0f;
}

void _Topdown_Map::ScanUnits()
{
    const int nLocal = int(g_nLocalPlayer);
    int nPartner = -1;
    if (g_GameRules.SharesControl(nLocal)) {
        const uint16_t w = g_GameRules.GetControlPartner(nLocal);
        if (w != 0xFFFF) nPartner = int(w);
    }
    m_Units.clear();
    const int nPlayers = g_nHumanPlayers + g_nComputerPlayers;
    for (int p = 0; p < nPlayers; ++p) {
        const bool bAllied = ArePlayersAllied(nLocal, p) != 0;
        for (CGameObject* pObject = GetPlayerFirstObject(p); pObject; pObject = GetNextPlayerObject(pObject)) {
            if (pObject->State & STATE_DESTROYED) continue;
            const uint32_t t = pObject->Type;
            if ((t & 0x400) && (t & 0x200)) continue;
            if ((t & 0x2000000) && (t & 0x200)) continue;
            bool bShown = pObject->IsVisible();
            if (nPartner >= 0 && int(pObject->m_wPlayer) == nPartner) bShown = true;
            if (bAllied) bShown = true;
            if (int(pObject->m_wPlayer) == nLocal || bShown) m_Units.push_back(pObject->m_oi);
        }
    }
}

void _Topdown_Map::UpdateLights() { UpdateLights(GetHourOfDay(g_dwGameTime)); }

void _Topdown_Map::UpdateLights(float fHour)
{
    if (m_pSunLight) {
        m_pSunLight->SetColour(g_MasterLight.GetColour());
        m_pSunLight->SetDirection(*g_MasterLight.GetDirection());
    }
    if (fHour > 7.0f && fHour < 18.0f) return;
    if (!m_pLights) CreateLightGroup();
    for (uint16_t oi : m_Units) {
        const CGameObject* pObject = oi != 0xFFFF ? GetGameObject(oi) : nullptr;
        if (!pObject || (pObject->State & STATE_DESTROYED)) continue;
        Vec3 v = pObject->vWorldPos;
        const uint32_t t = pObject->Type;
        if ((t & 0x10000) && (t & 0x200) && g_pLandscape)
            v.y = g_pLandscape->GetHeight(v.x, v.z, g_pLandscape->GetBaseHeight()) + 2.0f;
        m_pLights->m_Positions.push_back(v);
        m_pLights->m_Radii.push_back((t & 0x100) ? m_fBuildingLightRadius : m_fUnitLightRadius);
    }
    try {
        m_pLights->CalculateDelaunayTriangulation(20);
    } catch (...) {
        EngineTrace("!! EXCEPTION updating lights for topdown map\n\n");
        // The failed group goes with its lights; a fresh one takes its place in the scene.
        delete m_pLights;
        m_pLights = nullptr;
        CreateLightGroup();
        m_Units.clear();
    }
    m_pLights->ClearInputs();
}

void _Topdown_Map::CreateLightGroup()
{
    m_pLights = new CLightGroup(Vec3(1.0f, 1.0f, 1.0f), 400.0f, 400.0f, 2000.0f, 0.5f, kTopdownViewport);
    C3DObject::Attach(m_pLights->m_pNode, 1);
}

void _Topdown_Map::ReleaseLights()
{
    if (m_pSunLight) {
        C3DObject::Detach(m_pSunLight, 1);
        delete m_pSunLight;
        m_pSunLight = nullptr;
    }
    if (m_pLights) {
        C3DObject::Detach(m_pLights->m_pNode, 1);
        delete m_pLights;
        m_pLights = nullptr;
    }
}
