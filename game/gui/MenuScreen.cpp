#include "MenuScreen.h"

#include "net/BriefingMessages.h"

#include "GuiSeams.h"
#include "shell/ShellState.h"
#include "shell/TraceFile.h"

#include "BitmapFont.h"
#include "EngineConfig.h"
#include "Material.h"
#include "Model.h"
#include "ModelAnim.h"
#include "PresentationRandom.h"
#include "Render.h"
#include "TexturePool.h"
#include "Viewport.h"
#include "directx.h"

#include "win/platform.h"
#include "win/ddraw.h"
#include "win/windows.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

std::vector<CMenuScreen*> g_MenuScreenStack;
float g_fPointerSpeed = 0.0f;

// ---- Menu fonts --------------------------------------------------------------------------------

namespace {

CBitmapFont* g_apMenuFonts[kMenuFontCount] = {};
// The highlight font's extra reference: taken when it is loaded, kept by the first
// FreeMenuFonts and let go by a FreeMenuFonts that finds the table empty or by the next load.
CBitmapFont* g_pKeptHighlightFont = nullptr;

void DropKeptHighlightFont()
{
    ReleaseBitmapFont(g_pKeptHighlightFont);
    g_pKeptHighlightFont = nullptr;
}

// Drops the table's own reference of each font and empties the slots.
void EmptyMenuFontTable()
{
    for (CBitmapFont*& pFont : g_apMenuFonts) {
        ReleaseBitmapFont(pFont);
        pFont = nullptr;
    }
}

} // namespace

void LoadMenuFonts()
{
    if (g_apMenuFonts[2])
        return;
    // Fonts of an earlier load whose "FntMM" was missing are let go, not lost.
    EmptyMenuFontTable();
    DropKeptHighlightFont();
    g_apMenuFonts[2] = LoadBitmapFont("FntMM");
    g_apMenuFonts[3] = LoadBitmapFont("FntMMH");
    if (g_apMenuFonts[3]) {
        AddRefBitmapFont(g_apMenuFonts[3]);
        g_pKeptHighlightFont = g_apMenuFonts[3];
    }
    g_apMenuFonts[4] = LoadBitmapFont("Font15");
    g_apMenuFonts[5] = LoadBitmapFont("Font25");
}

CBitmapFont* GetMenuFont(int nIndex)
{
    return nIndex >= 0 && nIndex < kMenuFontCount ? g_apMenuFonts[nIndex] : nullptr;
}

void FreeMenuFonts()
{
    bool bEmpty = true;
    for (const CBitmapFont* pFont : g_apMenuFonts)
        bEmpty = bEmpty && !pFont;
    if (bEmpty)
        DropKeptHighlightFont();
    else
        EmptyMenuFontTable();
}

// ---- Menu screens ------------------------------------------------------------------------------

void LogTextureMemory(const char* pszLabel)
{
    DWORD dwTotal = 0, dwFree = 0;
    if (g_lpDD) {
        DDSCAPS caps = {};
        caps.dwCaps = DDSCAPS_TEXTURE;
        g_lpDD->GetAvailableVidMem(&caps, &dwTotal, &dwFree);
    }
    TracePrint(1, "Texture mem total=%d avail=%d, %s", int32_t(dwTotal), int32_t(dwFree), pszLabel ? pszLabel : "");
}

CMenuScreen::CMenuScreen()
{
    LogTextureMemory("before");
    m_p3DWindow = new C3DWindow(0);
    AddChild(m_p3DWindow);
    m_dwState |= DDWS_NOBACKSAVE | DDWS_DEFERPRESENT;
    SetRect(0, 0, 640, 480, true, true);
    SetColors(COLORREF(-1), COLORREF(-1));
}

CMenuScreen::~CMenuScreen()
{
    for (auto* pList : {&m_IntroModels, &m_LoopModels, &m_OutroModels}) {
        DestroyModelList(*pList);
    }
    if (m_pShotModel) {
        // The pointer's marks go before the model they draw.
        C3DGroup* pScene = m_p3DWindow;
        for (C3DObject* c = pScene->pFirstChild; c;) {
            C3DObject* pNext = c->pNext;
            if (c->pModel == m_pShotModel) {
                pScene->Detach(c, 0);
                delete c;
            }
            c = pNext;
        }
        delete m_pShotModel;
        m_pShotModel = nullptr;
    }
    // An attached pointer belongs to the scene, which frees it with the background window.
    if (m_pPointerModel && !m_pPointerModel->pParent)
        delete m_pPointerModel;
    m_pPointerModel = nullptr;
    m_TextureSubstitutions.clear();
}

CMenuModel* CMenuScreen::AddListModel(std::vector<CMenuModel*>& list, int nMode, const char* pszName)
{
    CMenuModel* pModel = new CMenuModel;
    pModel->AddModel(&m_TextureSubstitutions, "%s", pszName);
    pModel->SetAnimMode(nMode, false);
    list.push_back(pModel);
    return pModel;
}

#define MENU_FORMAT_NAME(buffer, format)                                                                          \
    static char buffer[1024];                                                                                     \
    va_list args;                                                                                                 \
    va_start(args, format);                                                                                       \
    std::vsnprintf(buffer, sizeof(buffer), format, args);                                                         \
    va_end(args)

CMenuModel* CMenuScreen::AddIntroModel(const char* pszFormat, ...)
{
    MENU_FORMAT_NAME(s_szName, pszFormat);
    return AddListModel(m_IntroModels, 1, s_szName);
}

CMenuModel* CMenuScreen::AddLoopModel(const char* pszFormat, ...)
{
    MENU_FORMAT_NAME(s_szName, pszFormat);
    return AddListModel(m_LoopModels, 2, s_szName);
}

CMenuModel* CMenuScreen::AddOutroModel(const char* pszFormat, ...)
{
    MENU_FORMAT_NAME(s_szName, pszFormat);
    return AddListModel(m_OutroModels, 1, s_szName);
}

void CMenuScreen::LoadBackgroundModels(const char* pszPrefix)
{
    AddIntroModel("%sintro.a3d", pszPrefix)->SetAnimMode(1, true);
    AddLoopModel("%sloop.a3d", pszPrefix)->SetAnimMode(2, false);
    CMenuModel* pOutro = AddOutroModel("%sintro.a3d", pszPrefix);
    // The intro backwards: its frame line, at most 1300 ms of it.
    const int nEnd = int(std::min<DWORD>(pOutro->GetAnimationEnd(), 1300));
    pOutro->SetFrameRange(0, nEnd);
    pOutro->SetAnimMode(4, true);
}

C3DButton* CMenuScreen::AddTextButton(const char* pszModelName, int nId, int /*nLeft*/, int /*nRight*/)
{
    C3DButton* pButton = new C3DButton(nId, pszModelName, nullptr);
    m_LoopModels.push_back(pButton->m_pModel);
    AddChild(pButton);
    return pButton;
}

C3DButton* CMenuScreen::AddOKButton(int) { return AddTextButton("OK", 1, 558, 628); }

C3DButton* CMenuScreen::AddBackButton(int) { return AddTextButton("Back", 2, 452, 522); }

void CMenuScreen::AddTextureSubstitution(const char* pszName, const char* pszReplacement)
{
    // Names longer than 12 characters do not fit a record and are refused.
    if (!pszName || !pszReplacement || std::strlen(pszName) > 12 || std::strlen(pszReplacement) > 12)
        return;
    CTextureSubstitution entry;
    std::strncpy(entry.m_szTexture, pszName, 12);
    std::strncpy(entry.m_szReplacement, pszReplacement, 12);
    for (CTextureSubstitution& s : m_TextureSubstitutions)
        if (strcasecmp(s.m_szTexture, pszName) == 0) {
            s = entry;
            return;
        }
    m_TextureSubstitutions.push_back(entry);
}

void CMenuScreen::EnablePointer()
{
    if (m_bPointer)
        return;
    m_bPointer = 1;
    m_pPointerModel = new CMenuModel;
    m_pPointerModel->AddModel(nullptr, "%s", "reddot.a3d");
    m_vPointerTarget = Vec3(0.0f, 0.0f, -400.0f);
    m_pShotModel = new C3DModel;
    if (!LoadGameModel(m_pShotModel, "shot.a3d")) {
        // Without its model the pointer leaves no marks.
        delete m_pShotModel;
        m_pShotModel = nullptr;
    }
}

void CMenuScreen::UpdatePointer()
{
    if (!m_bPointer || !m_pPointerModel)
        return;
    // Taken out and put back last, so that the pointer stays the scene's last child.
    if (m_pPointerModel->pParent)
        m_pPointerModel->pParent->Detach(m_pPointerModel, 0);
    if (m_nPhase != MENUPHASE_RUNNING)
        return;
    C3DGroup* pScene = m_p3DWindow;
    const float dt = float(double(timeGetTime() - g_dwMenuTime) / 1000.0);
    const Vec3 pos = m_pPointerModel->vPos;
    const Vec3 d(m_vPointerTarget.x - pos.x, m_vPointerTarget.y - pos.y, m_vPointerTarget.z - pos.z);
    // A cheap distance: two steps of |p| + |q| - min(|p|, |q|) / 2.
    const float a = std::fabs(d.x), b = std::fabs(d.z);
    const float m = a + b - 0.5f * std::min(a, b);
    const float c = std::fabs(d.y);
    const float fDist = m + c - 0.5f * std::min(m, c);
    if (fDist > 30.0f) {
        g_fPointerSpeed = std::min(g_fPointerSpeed + 60.0f * dt, 240.0f);
    } else {
        g_fPointerSpeed -= 60.0f * dt;
        if (!(g_fPointerSpeed > 0.4f))
            g_fPointerSpeed = 0.4f;
    }
    const float vx = std::clamp(d.x, -g_fPointerSpeed, g_fPointerSpeed);
    const float vy = std::clamp(d.y, -g_fPointerSpeed, g_fPointerSpeed);
    const Vec3 next(pos.x + vx * dt, pos.y + vy * dt, m_vPointerTarget.z);
    m_pPointerModel->SetPosition(next);
    if (g_fPointerSpeed < 1.0f) {
        // At rest: off to a new place anywhere over the screen.
        m_vPointerTarget.x = float((PresentationRandom() / 32767.0 - 0.5) * 2.0 * 320.0);
        m_vPointerTarget.y = float((PresentationRandom() / 32767.0 - 0.5) * 2.0 * 240.0);
        g_fPointerSpeed = 1.0f;
        if (PresentationRandom() < 5461) {
            const float fAngle = float((PresentationRandom() / 32767.0 - 0.5) * 2.0 * 6.2831855);
            // The marks stay until the background window goes.
            if (m_pShotModel) {
                C3DObject* pShot = new C3DObject;
                pShot->Init(m_pShotModel, nullptr, 0x10000000);
                pShot->Show();
                pShot->SetPosition(next);
                pShot->SetRotation(0.0f, 0.0f, fAngle);
                pScene->Attach(pShot, 0);
            }
        }
    }
    pScene->Attach(m_pPointerModel, 0);
}

void CMenuScreen::StartModelList(std::vector<CMenuModel*>& list, bool bOnlyLooping)
{
    g_dwMenuTime = timeGetTime();
    auto looping = [](const CAnimController* c) {
        return c && (c->m_dwMode == 2 || c->m_dwMode == 5 || c->m_dwMode == 7);
    };
    for (CMenuModel* pModel : list) {
        if (!pModel)
            continue;
        static_cast<C3DGroup*>(m_p3DWindow)->Attach(pModel, 0);
        if (!bOnlyLooping || looping(pModel->pModelAnim) || looping(pModel->pFrameAnim))
            pModel->Animate();
    }
}

bool CMenuScreen::IsModelListStopped(const std::vector<CMenuModel*>& list)
{
    for (const CMenuModel* pModel : list)
        if (pModel && pModel->pModelAnim && pModel->pModelAnim->m_dwState != ANIM_STOPPED)
            return false;
    return true;
}

std::vector<CMenuModel*>& CMenuScreen::GetActiveModelList()
{
    if (m_nPhase == MENUPHASE_INTRO)
        return m_IntroModels;
    if (m_nPhase == MENUPHASE_RUNNING)
        return m_LoopModels;
    return m_OutroModels;
}

void CMenuScreen::DestroyModelList(std::vector<CMenuModel*>& list)
{
    for (CMenuModel*& pModel : list) {
        if (!pModel)
            continue;
        // Widgets drawn by this model lose it with the list.
        for (CDDWindow* c = m_pFirstChild; c; c = c->m_pNext) {
            if (C3DButton* b = dynamic_cast<C3DButton*>(c); b && b->m_pModel == pModel)
                b->m_pModel = nullptr;
            if (C3DStatic* s = dynamic_cast<C3DStatic*>(c); s && s->m_pModel == pModel)
                s->m_pModel = nullptr;
        }
        if (pModel->pParent)
            pModel->pParent->Detach(pModel, 0);
        pModel->Destroy();
        delete pModel;
        pModel = nullptr;
    }
    list.clear();
}

void CMenuScreen::InstallIdleDemoTimer(uint32_t dwPeriodMs)
{
    m_pIdleDemoTimer = std::make_unique<CIdleDemoTimer>(dwPeriodMs);
    m_pIdleDemoTimer->Restart();
}

int CMenuScreen::DoModal()
{
    if (m_bHasRun)
        return IDCANCEL;
    m_bHasRun = 1;
    g_MenuScreenStack.push_back(this);
    DeferPresent();
    g_dwMenuTime = timeGetTime();
    if (g_MenuScreenStack.size() == 1)
        LogTextureMemory("after allocation");
    const uint32_t bView1 = viewport[1].m_bActive;
    viewport[1].m_bActive = 0;
    const bool bAnimate = g_EngineConfig.MenuAnimations != 0;
    if (bAnimate) {
        m_nPhase = MENUPHASE_INTRO;
        StartModelList(m_IntroModels, false);
        while (PhaseGoesOn())
            PlayFrame();
        DestroyModelList(m_IntroModels);
    }
    m_nPhase = MENUPHASE_RUNNING;
    viewport[1].m_bActive = bView1;
    StartModelList(m_LoopModels, true);
    const int nResult = CDDDialog::DoModal();
    g_MenuScreenStack.pop_back();
    if (g_MenuScreenStack.empty())
        g_MenuScreenStack.shrink_to_fit();
    DestroyModelList(m_LoopModels);
    viewport[1].m_bActive = 0;
    if (bAnimate) {
        StartModelList(m_OutroModels, false);
        m_nPhase = MENUPHASE_OUTRO;
        while (PhaseGoesOn())
            PlayFrame();
        DestroyModelList(m_OutroModels);
    }
    if (g_MenuScreenStack.empty()) {
        FreeAllMaterials();
        g_TexturePool.ReleaseAll();
    }
    return nResult;
}

bool CMenuScreen::PhaseGoesOn()
{
    if (g_bQuitProgram || IsModelListStopped(GetActiveModelList()))
        return false;
    // The intro and outro take no message, but a request to close the program ends them at
    // once and stays in the queue for the message loop that follows. The look at the queue is
    // also a pass of the program's loop, which lets a stepped clock go on.
    MSG msg;
    return !PeekMessageA(&msg, nullptr, WM_CLOSE, WM_QUIT, PM_NOREMOVE);
}

void CMenuScreen::PlayFrame()
{
    OnIdle();
    // While the program is not the active one nothing is drawn and the models stand still:
    // the frame waits a little instead of spinning, and the activation comes with the next look
    // at the queue.
    if (!g_bAppActive)
        Sleep(kInactiveFrameMs);
}

void CMenuScreen::OnIdle()
{
    // The game connection's messages reach the session's table and the screens on the stack.
    PollSessionMessages();
    if (!g_bAppActive)
        return;
    if (m_nPhase == MENUPHASE_RUNNING && !RunningFrameDue())
        return;
    // This frame is drawn whoever looks: where nobody sees the frames, a screenshot that is
    // due takes it as its picture instead of waiting for one that a menu never asks for.
    PlatformPictureWanted();
    UpdatePointer();
    viewport[0].m_bChanged = 1;
    viewport[1].m_bChanged = 1;
    g_bSceneChanged = 1;
    RenderFrame(g_dwMenuTime);
    if (m_nPhase == MENUPHASE_RUNNING) {
        Update();
        BlitToScreen(true);
    }
    UpdateScreen();
    m_dwFrameEnd = timeGetTime();
    m_bRestBroken = false;
}

bool CMenuScreen::RunningFrameDue()
{
    // Without a window, or on the virtual clock, every pass draws, as the scripted runs expect.
    if (!PlatformPacesFrames())
        return true;
    for (;;) {
        // Input waiting ends the rest, so that the loop answers it before the frame is drawn;
        // once a frame, so that a message the loop leaves in the queue cannot keep the menu
        // from drawing.
        MSG msg;
        if (!m_bRestBroken && PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            m_bRestBroken = true;
            return false;
        }
        const DWORD dwRested = timeGetTime() - m_dwFrameEnd;
        if (dwRested >= kRunningRestMs)
            return true;
        // The rest in one sleep: input that comes meanwhile is answered at its end, before
        // the frame it shows in (waking every few milliseconds to look cost more than a tenth
        // of the menu's time).
        Sleep(kRunningRestMs - dwRested);
    }
}

LRESULT CMenuScreen::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (m_pIdleDemoTimer && m_pIdleDemoTimer->FilterMessage(msg, wParam, lParam)) {
        EndDialog(IDCANCEL);
        return 1;
    }
    if (m_nPhase != MENUPHASE_RUNNING)
        return 0;
    if (msg == WM_MOUSEMOVE && m_bPointer) {
        m_vPointerTarget.x = float(int(LOWORD(lParam)) - 320);
        m_vPointerTarget.y = float(240 - int(HIWORD(lParam)));
    }
    return CDDDialog::HandleMessage(msg, wParam, lParam);
}

void CMenuScreen::Draw(bool bErase)
{
    if (m_nPhase == MENUPHASE_RUNNING)
        CDDDialog::Draw(bErase);
}

LRESULT CMenuScreen::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_KEYDOWN && wParam == VK_F11) {
        CaptureScreen();
        return 1;
    }
    if (msg == WM_KEYDOWN && wParam == VK_F12)
        return 1;
    return CDDDialog::DefDlgProc(msg, wParam, lParam);
}

void CMenuScreen::OnSystemMessage(void*, void*, uint32_t, uint32_t) {}

void CMenuScreen::OnApplicationMessage(void*, void*, uint32_t, uint32_t) {}
