// The program's one message loop, the frame of a match, presenting the screen, the music
// intensity, the camera shake and the smooth random curves it shares with the selection box.
#include "shell/Shell.h"
#include "shell/LoopDriver.h"

#include "3dmath.h"
#include "Direct3DDevice.h"
#include "directx.h"
#include "keyboard.h"
#include "MainCamera.h"
#include "input/CameraController.h"
#include "landscape/MainView.h"
#include "landscape/LookAtMarker.h"
#include "shell/Euler.h"
#include "shell/MusicPlayer.h"
#include "shell/SelectionOverlay.h"
#include "shell/SoundEngine.h"
#include "interface/MarkerRenderStates.h"
#include "effects/EffectSeams.h"
#include "interface/InterfaceSeams.h"
#include "interface/ReplayBar.h"
#include "interface/map/TopdownMap.h"
#include "interface/ObjectIdList.h"
#include "interface/SelectionMarkers.h"
#include "gui/DDWindow.h"
#include "gui/InterfaceWindow.h"
#include "gui/ScreenBlits.h"
#include "input/Keyboard.h"
#include "input/MouseEngine.h"
#include "landscape/TerrainCamera.h"
#include "match/MatchGlobals.h"
#include "match/Replay.h"
#include "objects/GameObject.h"
#include "Camera.h"
#include "Render.h"

#include "win/ddraw.h"
#include "win/platform.h"
#include "win/windows.h"

#include <cmath>

int32_t g_bMatchRunning = 0;
CDDWindow* g_pMasterInterface = nullptr;
int32_t g_nReplaySpeed = 0;
DWORD g_dwReplayFrameDelay = 100;
DWORD g_dwMusicHoldTime = 30000;
uint8_t g_abMusicEvents[4] = {};
uint8_t g_bCameraShake = 1;
std::vector<ShakeSource> g_ShakeSources;

namespace {

// One message record, shared by the nested loops of modal dialogs.
MSG g_Msg;

DWORD g_dwMusicCheckTime = 0;
DWORD g_dwMusicChangeTime = 0;

DWORD g_dwLastDecay = 0;
DWORD g_dwLastShake = 0;
std::vector<SineWaveSet> g_ShakeWaves;

// The presentation stream a program starts with; every match starts it there again.
constexpr uint32_t kFirstVisualSeed = 1;
uint32_t g_dwVisualSeed = kFirstVisualSeed;

constexpr float kTwoPi = 6.2831854820251465f;

// Whether this frame, if drawn, may be the first to draw an overlay whose shimmer is drawn from
// the presentation generator when first shown: the look-at marker, the selection box (its
// corners and texture), or the first selection marker since the match began. Those draws take
// their place among the generator's other draws (the radio's), which go on in undrawn frames;
// drawn a frame later, every shimmer after them would be another one.
bool OverlayShimmerMayBeMade()
{
    if (LookAtMarkerWanted()) return true;
    RECT box = {};
    bool bOther = false;
    if (SelectionSource().GetBox(&box, &bOther)) return true;
    if (SelectionMarkerShimmerMade() || !MatchOverlaysShown()) return false;
    return g_OwnSelection.GetCount() > 0 || g_OtherSelection.GetCount() > 0 ||
           (g_pMainCamera && !g_pMainCamera->_Tracked_Units.empty());
}

// A frame left undrawn while the undrawn frames go on: the followed units take the places a
// drawn frame would give them. A drawn frame brings the world places of the nodes it reaches up
// to date as it readies the scene (a unit whose parents are shown and not culled), and the camera
// follows those places in the next frame: left as they were, it would follow the units only by
// the slices in which the world placed them, and a click aimed through it would hit another
// point. Which parents the last drawn frame culled is known; after an undrawn frame the camera
// has gone on following the units and has them in view.
void PlaceFollowedUnitsAsADrawnFrame(bool bLastFrameDrawn)
{
    _Terrain_Camera* pCamera = g_pMainCamera;
    if (!pCamera) return;
    for (int n : pCamera->_Tracked_Units) {
        if (!IsValidObjectId(n)) continue;
        CGameObject* pUnit = g_apObjects[n];
        bool bReached = true;
        for (const C3DObject* p = pUnit->pParent; p && bReached; p = p->pParent)
            bReached = p->IsVisible() && !(bLastFrameDrawn && p->IsCulled());
        if (bReached) pUnit->UpdateTransform(0);
    }
}

bool g_bLastFrameDrawn = true;

bool QuitRequested(const BOOL* pbQuit) { return (pbQuit && *pbQuit) || g_bQuitProgram; }

float RandUnitForWaves() { return RandUnit(); }

} // namespace

// ---- Presentation randomness ------------------------------------------------------------

int VisualRand()
{
    g_dwVisualSeed = g_dwVisualSeed * 214013u + 2531011u;
    return int((g_dwVisualSeed >> 16) & 0x7FFF);
}

void SeedVisualRand(uint32_t dwSeed) { g_dwVisualSeed = dwSeed; }
void RestartVisualRand() { g_dwVisualSeed = kFirstVisualSeed; }

float RandUnit() { return float(VisualRand()) / 32767.0f; }

// ---- Sine-wave sets ------------------------------------------------------------------------

float SineWaveTerm::Evaluate(float t) const
{
    return fAmplitude * std::sin(std::fmod(fFrequency * t + fPhase, kTwoPi));
}

float SineWaveSet::Evaluate(float t) const
{
    if (terms.empty()) return 0.0f;
    float fSum = 0.0f;
    for (const SineWaveTerm& term : terms) fSum += term.Evaluate(t);
    return fSum / float(terms.size());
}

void GenerateSineWaveSets(int nSets, int nTerms, std::vector<SineWaveSet>& out, float fFreqMin, float fFreqRange,
                          RandomUnitFn pfnAmplitude, RandomUnitFn pfnPhase)
{
    for (int s = 0; s < nSets; ++s) {
        SineWaveSet set;
        for (int i = 0; i < nTerms; ++i) {
            SineWaveTerm term;
            term.fAmplitude = pfnAmplitude();
            term.fFrequency = fFreqMin + float(VisualRand()) / 32767.0f * fFreqRange;
            term.fPhase = pfnPhase() * 6.2831855f;
            set.terms.push_back(term);
        }
        out.push_back(std::move(set));
    }
}

// ---- Message loop ----------------------------------------------------------------------------

namespace {
int g_nMessageLoopDepth = 0;

// An automatic demo left by the user: until its match is gone no key or mouse message
// reaches anything (the rest of the click or key that left it included).
bool s_bLeavingAutoDemo = false;

bool IsInputMessage(UINT msg)
{
    return (msg >= WM_KEYFIRST && msg <= WM_KEYLAST) || (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST);
}

// A key pressed: what leaves an automatic demo (the mouse is not heard while one plays).
bool LeavesAutoDemo(UINT msg) { return msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN; }

// A request to end the program that a loop took but will not handle goes back into the
// queue, so that the loops outside still end on it.
void PutBackEndRequest(const MSG& msg)
{
    if (msg.message == WM_QUIT)
        PostQuitMessage(int(msg.wParam));
    else if (msg.message == WM_CLOSE || msg.message == WM_DESTROY)
        PostMessageA(msg.hwnd, msg.message, msg.wParam, msg.lParam);
}
} // namespace

int GetMessageLoopDepth() { return g_nMessageLoopDepth; }

void RunMessageLoop(BOOL* pbQuit, CDDWindow** ppWindow)
{
    struct Depth {
        Depth() { ++g_nMessageLoopDepth; }
        ~Depth() { --g_nMessageLoopDepth; }
    } depth;
    while (!QuitRequested(pbQuit)) {
        while (PeekMessageA(&g_Msg, nullptr, 0, 0, PM_REMOVE)) {
            // A message taken just as a quit flag is set is dropped, but for a request to end
            // the program (a dialog that has just ended must not swallow the close).
            if (QuitRequested(pbQuit)) {
                PutBackEndRequest(g_Msg);
                break;
            }
            CDDWindow* pWindow = ppWindow ? *ppWindow : nullptr;
            if (g_Msg.message == WM_PAINT) {
                UpdateWindow(g_hwndMain);
                if (pWindow) pWindow->Draw(true);
            }
            if (g_lpBackBuffer && g_lpBackBuffer->IsLost() == DDERR_SURFACELOST) g_bSurfacesLost = 1;
            RestoreLostSurfaces();
            // A key pressed while an automatic demo plays leaves it for the main menu; until
            // the demo's match is gone no input reaches anything.
            if (s_bLeavingAutoDemo && !g_bMatchRunning) s_bLeavingAutoDemo = false;
            if (g_bDemoMode && g_bMatchRunning && LeavesAutoDemo(g_Msg.message) &&
                EndAutoDemo())
                s_bLeavingAutoDemo = true;
            if (s_bLeavingAutoDemo && IsInputMessage(g_Msg.message)) continue;
            // Otherwise, while an automatic demo runs the main window takes no mouse input:
            // neither the screen nor the views see it.
            if (g_bDemoMode && g_Msg.message >= WM_MOUSEFIRST && g_Msg.message <= WM_MOUSELAST) continue;
            TranslateMessage(&g_Msg);
            if (pWindow && pWindow->HandleMessage(g_Msg.message, g_Msg.wParam, g_Msg.lParam)) continue;
            DispatchMessageA(&g_Msg);
        }
        if (g_bQuitProgram) continue;
        if (g_bGamePaused) {
            LoopDriver().RestForInput();
            continue;
        }
        CDDWindow* pWindow = ppWindow ? *ppWindow : nullptr;
        if (pWindow) LoopDriver().OnIdle(pWindow);
        else LoopDriver().PumpNetworkMessages();
        if (g_bMatchRunning) {
            if (LoopDriver().RunSimulation()) {
                UpdateMusicDetail();
                RunFrame(g_pMasterInterface);
            }
        } else {
            // Outside a match no frame runs: the menus' sounds are placed and freed here.
            UpdateSound();
        }
        // A screen's idle turn rests between its own frames.
        if (g_bMatchRunning || !pWindow) LoopDriver().EndPass();
    }
}

// ---- Frame ---------------------------------------------------------------------------------------

HRESULT UpdateScreen()
{
    if (!g_bScreenReady) return 0;
    g_MouseEngine.BeginPresent();
    HRESULT hr = RunScreenBlits() ? DD_OK : DDERR_GENERIC;
    PresentFrame();
    g_MouseEngine.EndPresent();
    if (g_bUseFlip) hr = ReplayScreenBlits() ? DD_OK : DDERR_GENERIC;
    return hr;
}

void RunFrame(CDDWindow* pWindow)
{
    if (!g_bScreenReady) return;
    PollKeyboard();
    // The main camera is held for its update and shake, against the keyboard thread's
    // steps; this frame's update rebuilds its camera matrix.
    std::unique_lock<std::recursive_mutex> cameraLock(MainCameraLock());
    SetCameraFrame();
    const DWORD dwNow = timeGetTime();
    // The match's camera drives the view, else the spline cameras move themselves.
    if (!UpdateGameCamera(dwNow)) g_Cameras[0].Update(dwNow);
    ApplyCameraShake();
    cameraLock.unlock();
    AdvanceVertexAnimation(dwNow);
    const int32_t nSlice = g_nAISlice;
    // A frame that nobody looks at (a driver that shows only some frames, as the runner's
    // screenshots) is neither rendered nor given markers, icons or boxes; the followed units
    // that are gone are still let go. The interface's windows still take their frame (what
    // they show moves on with the frames: the message lines scroll), but the panels leave
    // their redraw and blit for the next frame that is shown.
    // Where only some frames are drawn but the undrawn ones go on as drawn ones do, a frame
    // that may first show a shimmering overlay is drawn too.
    const bool bShown =
        LoopDriver().DrawsFrame() || (LoopDriver().UndrawnFramesGoOn() && OverlayShimmerMayBeMade());
    const bool bSkip = (g_bPlayingReplay && !g_bFullScreen && g_nReplayRate == 2 && nSlice % 20 != 0) || !bShown;
    const bool bGoesOn = !bShown && LoopDriver().UndrawnFramesGoOn();
    if (bGoesOn) {
        SkipFrame(GameTime());
        PlaceFollowedUnitsAsADrawnFrame(g_bLastFrameDrawn);
        if (g_pTopdownMap) g_pTopdownMap->StepUndrawnFrame();
    }
    g_bLastFrameDrawn = !bSkip;
    if (!bSkip) {
        RenderFrame(GameTime());
        if (g_nReplayRate == 2) Sleep(g_dwReplayFrameDelay);
    }
    const bool bQueue = HasQueuedBlits();
    if (bSkip && !bQueue && !bGoesOn) {
        // Headless no frame is drawn unless a picture is wanted: the sounds are still placed
        // and freed, as every frame does where frames are seen.
        if (!bShown && PlatformPacesFrames() && !PlatformShowsPictures()) UpdateSound();
        MarkMainCameraChanged();
        return;
    }
    if (!bShown) {
        PruneTrackedUnits();
    } else if (g_lpD3DDevice3) {
        g_lpD3DDevice3->BeginScene();
        SetMarkerRenderStates(g_lpD3DDevice3, true);
        g_lpD3DDevice3->SetRenderState(D3DRENDERSTATE_ZBIAS, 6);
        // Units that no longer exist are no longer followed.
        PruneTrackedUnits();
        // The markers of the frame, the tracked units' markers and the unit icons.
        DrawFrameMarkersAndIcons();
        if (MatchOverlaysShown() && SelectionPreviewAllowed()) {
            RECT box = {};
            bool bOther = false;
            SelectionSource().GetBox(&box, &bOther);
            SetMarkerRenderStates(g_lpD3DDevice3, true);
            DrawSelectionPreview(g_lpD3DDevice3, box.left, box.top, box.right, box.bottom);
        }
        SetMarkerRenderStates(g_lpD3DDevice3, false);
        DrawSelectionBoxOverlay(g_lpD3DDevice3);
        if (LookAtMarkerWanted()) DrawLookAtMarker();
        g_lpD3DDevice3->EndScene();
    }
    if (g_nDisplayState != 1 && pWindow) {
        SetPanelFrameShown(bShown);
        SetPanelLayoutDue(bShown || LoopDriver().InputReachesUndrawnFrames());
        pWindow->Update();
        SetPanelLayoutDue(true);
        SetPanelFrameShown(true);
    }
    if (!bSkip) UpdateScreen();
    UpdateSound();
    // The next render redraws the main view.
    MarkMainCameraChanged();
}

// ---- Music intensity -------------------------------------------------------------------------------

void ResetMusicDetail()
{
    g_dwMusicCheckTime = 0;
    g_dwMusicChangeTime = 0;
    for (uint8_t& b : g_abMusicEvents) b = 0;
}

void UpdateMusicDetail()
{
    if (!g_pMusicPlayer) return;
    const DWORD dwNow = GameTime();
    if (dwNow - g_dwMusicCheckTime <= 1000) return;
    g_dwMusicCheckTime = dwNow;
    const int nWanted = g_abMusicEvents[1] ? 3 : (g_abMusicEvents[0] ? 2 : 1);
    const int nCurrent = g_pMusicPlayer->GetCurrentSegment();
    int nNew = nWanted;
    if (nCurrent > nWanted) nNew = (dwNow - g_dwMusicChangeTime >= g_dwMusicHoldTime) ? nCurrent - 1 : nCurrent;
    if (nNew != nCurrent) g_dwMusicChangeTime = dwNow;
    g_pMusicPlayer->PlaySegment(uint16_t(nNew));
    for (uint8_t& b : g_abMusicEvents) b = 0;
}

// ---- Camera shake ------------------------------------------------------------------------------------

void AddShakeSource(const float afPosition[3], float fAmplitude)
{
    g_ShakeSources.push_back({{afPosition[0], afPosition[1], afPosition[2]}, fAmplitude});
}

void ResetCameraShake()
{
    g_ShakeSources.clear();
    g_dwLastDecay = 0;
    g_dwLastShake = 0;
}

bool ShakeCameraMatrix(C3DMatrix* pCamera, DWORD dwGameTime)
{
    if (!g_bCameraShake) {
        g_ShakeSources.clear();
        return false;
    }
    if (g_ShakeWaves.empty()) GenerateSineWaveSets(3, 20, g_ShakeWaves, 0.01f, 3.0f, RandUnitForWaves, RandUnitForWaves);
    const float p[3] = {pCamera->_41, pCamera->_42, pCamera->_43};
    float a[3] = {0.0f, 0.0f, 0.0f};
    for (const ShakeSource& source : g_ShakeSources) {
        const float d[3] = {p[0] - source.afPosition[0], p[1] - source.afPosition[1], p[2] - source.afPosition[2]};
        const float fLength = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // A source at the camera itself has no direction to push in.
        if (!(fLength > 0.0f)) continue;
        const float fPush = 1.5f * source.fAmplitude * 2.5f / (fLength * fLength);
        for (int i = 0; i < 3; ++i) a[i] += d[i] / fLength * fPush;
    }
    const float fStrength = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    float dir[3] = {0.0f, 0.0f, 0.0f};
    if (fStrength > 0.0f)
        for (int i = 0; i < 3; ++i) dir[i] = a[i] / fStrength;
    if (dwGameTime - g_dwLastDecay > 100) {
        std::vector<ShakeSource> kept;
        for (ShakeSource source : g_ShakeSources) {
            if (source.fAmplitude < 0.035f) continue;
            source.fAmplitude *= 0.79f;
            kept.push_back(source);
        }
        g_ShakeSources.swap(kept);
        g_dwLastDecay = dwGameTime;
    }
    const float dt = float(int32_t(dwGameTime - g_dwLastShake));
    g_dwLastShake = dwGameTime;
    const float t = float(dwGameTime) * 1.3f / 1000.0f;
    float fScale = fStrength * 0.7853982f / 0.04f;
    if (fScale > 0.7853982f) fScale = 0.7853982f;
    fScale *= 0.6f;
    CEuler euler;
    euler.m_nOrder = CEuler::ORDER_513;
    euler.FromMatrix(pCamera);
    euler.x += g_ShakeWaves[0].Evaluate(t) * fScale;
    euler.y += g_ShakeWaves[1].Evaluate(t) * fScale;
    euler.z += g_ShakeWaves[2].Evaluate(t) * fScale;
    C3DMatrix m;
    euler.ToMatrix(&m);
    m._41 = p[0] + dt * fStrength * dir[0];
    m._42 = p[1] + dt * fStrength * dir[1];
    m._43 = p[2] + dt * fStrength * dir[2];
    *pCamera = m;
    return true;
}

void ApplyCameraShake()
{
    C3DMatrix mCamera;
    if (!g_bCameraShake) {
        g_ShakeSources.clear();
        return;
    }
    mCamera = g_Cameras[0].GetCameraMatrix();
    if (!ShakeCameraMatrix(&mCamera, GameTime())) return;
    C3DMatrix mView = mCamera;
    MatrixInverse(&mView, &mCamera);
    g_Cameras[0].m_mCamera = mCamera;
    g_Cameras[0].m_mView = mView;
}
