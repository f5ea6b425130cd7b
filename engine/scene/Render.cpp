// The render pass.
#include "Render.h"

#include "3DObject.h"
#include "3derr.h"
#include "Camera.h"
#include "DebugStream.h"
#include "Direct3DDevice.h"
#include "EngineConfig.h"
#include "FrameRateGovernor.h"
#include "Light.h"
#include "Material.h"
#include "Model.h"
#include "PerfCounters.h"
#include "StatsOverlay.h"
#include "TexturePool.h"
#include "Viewport.h"
#include "directx.h"

#include <algorithm>
#include <cstring>

// Sets up the render globals, draws frames and presents them. InitRender has to succeed before the
// first frame, and DoneRender undoes it. A frame goes through RenderFrame, or through SkipFrame
// when it is left undrawn: both first delete the queued objects and store the time in
// g_dwFrameTime, and both end with the frame rate governor. RenderFrame asks NeedsPicture about
// the four viewports, prerenders those in need and draws the active ones in a single scene, which
// PresentFrame then shows.
CBackground* g_pBackground = nullptr;
CRenderSettings g_RenderSettings;
float g_fFarPlane = 5000.0f;
D3DMATRIXHANDLE g_hProjectionMatrix = 0;
D3DMATRIXHANDLE g_hViewMatrix = 0;
D3DMATRIXHANDLE g_hWorldMatrix = 0;
C3DMatrix g_mIdentity(1);
std::vector<C3DObject*> g_DeadObjects;
uint8_t g_bViewsSwapped = 0;
EffectsPassFn g_pfnDrawEffectLists = nullptr;

// ---- CBackground ------------------------------------------------------------------------

CBackground::~CBackground() { Release(); }

// Call it with no material held, as both fields are overwritten without a Release. If creation
// fails, the pointer is null again.
void CBackground::Create()
{
    m_pMaterial = nullptr;
    m_hMaterial = 0;
    if (!g_lpD3D1)
        return;
    HRESULT hr = g_lpD3D1->CreateMaterial(&m_pMaterial, nullptr);
    if (FAILED(hr) || !m_pMaterial) {
        m_pMaterial = nullptr;
        ReportD3DError(hr, "background", 23);
    } else {
        hr = m_pMaterial->GetHandle(g_lpD3DDevice, &m_hMaterial);
        if (FAILED(hr))
            ReportD3DError(hr, "background", 24);
    }
    m_Desc.m_dwColour = 0;
}

// Red sits in the low byte: 0x000080FF gives red 1.0, green 0.502 and blue 0. The packed colour is
// kept even without a material, so GetColour still answers with it.
void CBackground::SetColour(DWORD dwColour)
{
    m_bColourChanged = 1;
    if (m_pMaterial) {
        D3DMATERIAL m = {};
        m.dwSize = 80;
        m.diffuse.r = float(dwColour & 0xFF) / 255.0f;
        m.diffuse.g = float((dwColour >> 8) & 0xFF) / 255.0f;
        m.diffuse.b = float((dwColour >> 16) & 0xFF) / 255.0f;
        m.diffuse.a = float(dwColour >> 24) / 255.0f;
        m.dwRampSize = 1;
        HRESULT hr = m_pMaterial->SetMaterial(&m);
        if (FAILED(hr))
            ReportDDError(hr, "background", 49);
    }
    m_Desc.m_dwColour = dwColour;
}

void CBackground::Release()
{
    // Clearing the pointer afterwards lets the destructor come here again after an explicit
    // Release without releasing twice.
    if (m_pMaterial && g_lpD3D1)
        m_pMaterial->Release();
    m_pMaterial = nullptr;
    m_hMaterial = 0;
}

int SetBackgroundMaterialColour(DWORD dwColour)
{
    if (g_pBackground)
        g_pBackground->SetColour(dwColour);
    return 1;
}

int Main_Viewport() { return g_bViewsSwapped ? 2 : 0; }

int GetSecondViewIndex() { return g_bViewsSwapped ? 0 : 2; }

// ---- Start-up and shut-down -------------------------------------------------------------------

int InitRender()
{
    RegisterProfileCounters();
    SetProfiling(g_EngineConfig.Profiling, 0, g_EngineConfig.Profiling);
    if (!InitMaterials())
        return 0;
    g_RenderSettings.nShadeMode = 2;
    g_RenderSettings.nFillMode = 3;
    g_RenderSettings.nTextureFilter = g_EngineConfig.Smoothing ? 2 : 1;
    g_RenderSettings.bPerspective = 1;
    g_RenderSettings.bFog = g_EngineConfig.Fog;
    g_RenderSettings.nReserved = 0;
    // A YON define above 1 replaces the far plane; otherwise it keeps its value, 5000 at first.
    // This has to precede g_RenderStates.Init, which passes g_fFarPlane on to the fog and the
    // projection.
    const float yon = float(g_EngineConfig.GetDefine("YON"));
    if (yon > 1.0f)
        g_fFarPlane = yon;
    g_fYon = g_fFarPlane;
    delete g_pBackground;
    g_pBackground = new CBackground();
    g_pBackground->Create();
    g_pBackground->SetColour(DWORD(g_EngineConfig.Background));
    if (!g_lpD3DDevice)
        return 0;
    D3DMATRIX identity;
    std::memcpy(&identity, &g_mIdentity, sizeof identity);
    for (D3DMATRIXHANDLE* h : {&g_hProjectionMatrix, &g_hViewMatrix, &g_hWorldMatrix}) {
        if (FAILED(g_lpD3DDevice->CreateMatrix(h)))
            return 0;
        if (FAILED(g_lpD3DDevice->SetMatrix(*h, &identity)))
            return 0;
    }
    if (!viewport[0].Create(8, 8, 504, 296))
        return 0;
    viewport[0].SetCamera(&g_Cameras[0]);
    viewport[0].m_bActive = 1;
    g_Cameras[0].Translate(0, 0, 0);
    // Init reaches SetFog, which recolours g_pBackground and sets the projection of viewport 0
    // when its values are new, so both must exist by now.
    g_RenderStates.Init(g_RenderSettings);
    g_RenderStates.SetDither(g_EngineConfig.Dithering);
    g_RenderStates.SetAntialias(0);
    g_RenderStates.SetSpecular(0);
    SetStatsViewAreaSource([](RECT* pArea) { *pArea = viewport[0].m_rcScreen; });
    SetStatsCameraSource([](Vec3* pPosition) { g_Cameras[0].GetPosition(pPosition); });
    g_StatsOverlay.Create();
    return 1;
}

void DoneRender()
{
    FreeAllMaterials();
    g_StatsOverlay.Release();
    delete g_pBackground;
    g_pBackground = nullptr;
    for (CViewport& v : viewport)
        v.Release();
    // ExecuteImmediate searches the device's viewport list from this pointer, so it must not
    // outlive the viewports released above.
    g_pFirstD3DViewport = nullptr;
    // The device's matrices go with the device; the handles are forgotten.
    if (g_lpD3DDevice) {
        for (D3DMATRIXHANDLE h : {g_hProjectionMatrix, g_hViewMatrix, g_hWorldMatrix})
            if (h)
                g_lpD3DDevice->DeleteMatrix(h);
    }
    g_hProjectionMatrix = g_hViewMatrix = g_hWorldMatrix = 0;
}

// ---- The frame -----------------------------------------------------------------------------

void DeleteQueuedObjects()
{
    if (g_DeadObjects.empty())
        return;
    std::vector<C3DObject*> nodes;
    // The queue is emptied before a destructor runs: an object queued during the deletions waits
    // for the next call and does not disturb this loop.
    nodes.swap(g_DeadObjects);
    // Sorting brings equal pointers together for unique, so an object queued twice is deleted
    // once.
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    for (C3DObject* n : nodes) {
        // Unlinking comes first, or the parent's child list would keep a pointer to freed memory.
        if (n->pParent)
            n->pParent->Detach(n, 0);
        delete n;
    }
}

namespace {

bool NeedsPicture(int i)
{
    const CViewport& v = viewport[i];
    return v.m_bActive && (g_bSceneChanged || (v.m_pCamera && v.m_pCamera->m_bChanged));
}

void DrawFrameOverlays()
{
    if (g_pfnDrawEffectLists)
        g_pfnDrawEffectLists(g_lpD3DDevice3);
}

} // namespace

// Returns 1 if a scene was drawn, 0 if nothing was new or a surface, the device or the root was
// lacking. One viewport in need redraws the active ones from 0 to 2; viewport 3 is prerendered but
// has no place in the drawing order.
int RenderFrame(DWORD dwTime)
{
    DeleteQueuedObjects();
    g_dwFrameTime = dwTime;
    int result = 0;
    if (g_lpPrimary && g_lpBackBuffer && g_lpD3DDevice && viewport[0].m_pRoot) {
        bool need[4] = {};
        bool any = false;
        for (int i = 0; i < 4; ++i) {
            need[i] = NeedsPicture(i);
            if (need[i]) {
                g_Cameras[i].m_bChanged = 1;
                any = true;
            }
        }
        if (any) {
            g_pCurrentCamera = &g_Cameras[0];
            g_pCurrentProjection = &viewport[0].m_mProjection;
            g_TexturePool.Update();
            StartProfileCounter(PROFILE_PRE_AND_RENDER);
            StartProfileCounter(PROFILE_PRERENDER);
            for (int i = 0; i < 4; ++i)
                if (need[i])
                    viewport[i].Prerender();
            StopProfileCounter(PROFILE_PRERENDER);
            g_hrLastError = g_lpD3DDevice->BeginScene();
            // Viewport 1 is cleared ahead of the loop and skipped by the clear inside it. In the
            // usual order it follows viewport 0, and clearing it then would wipe the part of that
            // picture it overlaps.
            if (viewport[1].m_bActive)
                viewport[1].Clear();
            if (g_pBackground)
                g_pBackground->Draw();
            // The second row serves swapped views and puts viewport 0 last.
            static const int kOrder[2][3] = {{0, 1, 2}, {1, 2, 0}};
            // The report follows viewport 0, so the render counters time the pass up to it.
            StartProfileCounter(PROFILE_RENDER);
            for (int i : kOrder[g_bViewsSwapped ? 1 : 0]) {
                CViewport& v = viewport[i];
                if (!v.m_bActive)
                    continue;
                g_pCurrentD3DViewport = v.m_pViewport;
                if (g_lpD3DDevice2 && v.m_pViewport)
                    g_lpD3DDevice2->SetCurrentViewport(v.m_pViewport);
                if (i != 1)
                    v.Clear();
                v.Render();
                if (i == 0) {
                    // Stopping here keeps the effects and the report out of the measured times.
                    StopProfileCounter(PROFILE_RENDER);
                    StopProfileCounter(PROFILE_PRE_AND_RENDER);
                    DrawFrameOverlays();
                    if (g_bProfileDisplay)
                        DrawProfileReport();
                }
            }
            g_pRenderViewport = nullptr;
            g_bLightingChanged = 0;
            g_hrLastError = g_lpD3DDevice->EndScene();
            g_StatsOverlay.Update(dwTime);
            result = 1;
        }
    }
    g_FrameRateGovernor.Update(dwTime);
    return result;
}

namespace {

// What the render pass does to a node and the nodes under it besides drawing them: a node that
// is drawn (shown and not culled when last readied) plays its animations to the frame's time.
// Its animations step by whole frames of their own, so they have to be played at every frame
// for a picture drawn later to show the frame they show when every frame is drawn.
void AnimateAsDrawn(C3DObject* pNode)
{
    if (!pNode->IsDrawable())
        return;
    // A model whose Animate returns 0 ends the branch: the nodes under it stand still too.
    if (pNode->pModel && !pNode->Animate(g_dwFrameTime))
        return;
    C3DObject* c = pNode->pFirstChild;
    while (c) {
        // Read before the child animates, in case that unlinks it.
        C3DObject* next = c->pNext;
        AnimateAsDrawn(c);
        c = next;
    }
}

} // namespace

void SkipFrame(DWORD dwTime)
{
    DeleteQueuedObjects();
    g_dwFrameTime = dwTime;
    if (g_lpPrimary && g_lpBackBuffer && g_lpD3DDevice && viewport[0].m_pRoot) {
        if (viewport[0].m_bActive) AnimateAsDrawn(viewport[0].m_pRoot);
        g_StatsOverlay.CountFrame(dwTime);
    }
    g_FrameRateGovernor.Update(dwTime);
}

int PresentFrame()
{
    if (!g_lpPrimary || !g_lpBackBuffer)
        return 0;
    if (g_bUseFlip) {
        // DDFLIP_WAIT makes Flip retry while the hardware is busy, where it would otherwise return
        // at once with an error. A failure is reported, but the function still returns 1.
        HRESULT hr = g_lpPrimary->Flip(nullptr, DDFLIP_WAIT);
        if (FAILED(hr))
            ReportDDError(hr, "render", 371);
    } else {
        for (CViewport& v : viewport)
            if (v.m_bActive)
                v.Present();
    }
    return 1;
}
