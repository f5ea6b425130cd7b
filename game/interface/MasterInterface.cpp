#include "interface/MasterInterface.h"

#include "match/GameRules.h"
#include "match/InitialUnitsPanel.h"
#include "match/MatchGlobals.h"
#include "gui/InGameSeams.h"
#include "gui/MessagePanels.h"
#include "gui/InterfaceWindow.h"
#include "landscape/MainView.h"
#include "shell/Shell.h"

#include "ShellServices.h"

CMasterInterface::CMasterInterface(const LevelInfoRecord& info) : m_LevelInfo(info)
{
    m_LevelInfo.szName[sizeof(m_LevelInfo.szName) - 1] = '\0';
    SetId(0);
    SetRect(0, 0, g_nScreenWidth, g_nScreenHeight, true, false);
    // The screen itself draws nothing over the match picture: its windows draw themselves.
    m_dwStyle |= WS_VISIBLE;
    m_dwState |= DDWS_CONTAINER;
    DeferPresent();
    // An automatic demo is the bare match picture: its screen builds no windows.
    if (g_bPlayingReplay && g_bDemoMode) return;
    auto* panel = new CInitialUnitsPanel();
    AddChild(panel);
}

CMasterInterface::~CMasterInterface()
{
    if (g_pMasterInterface == this) g_pMasterInterface = nullptr;
}

bool CMasterInterface::IsKindOf(const char* pszTypeName) const
{
    return DDTypeIs(pszTypeName, "CMasterInterface") || CGameDialog::IsKindOf(pszTypeName);
}

CInitialUnitsPanel* CMasterInterface::GetInitialUnitsPanel()
{
    CDDWindow* w = GetDlgItem(kInitialUnitsPanelId);
    return w && w->IsKindOf("CInitialUnitsPanel") ? static_cast<CInitialUnitsPanel*>(w) : nullptr;
}

CDDWindow* CMasterInterface::AddChild(CDDWindow* pChild)
{
    CDDWindow* r = CGameDialog::AddChild(pChild);
    DeferPresent();
    return r;
}

void CMasterInterface::Update()
{
    ++m_dwFrames;
    UpdateInterfaceWindows(this);
    CGameDialog::Update();
}

CMasterInterface* GetMasterInterface()
{
    CDDWindow* w = g_pMasterInterface;
    return w && w->IsKindOf("CMasterInterface") ? static_cast<CMasterInterface*>(w) : nullptr;
}

CMasterInterface* CreateMasterInterface(const LevelInfoRecord& info)
{
    DestroyMasterInterface();
    auto* screen = new CMasterInterface(info);
    g_pMasterInterface = screen;
    screen->Draw(true);
    return screen;
}

void DestroyMasterInterface()
{
    CMasterInterface* screen = GetMasterInterface();
    if (!screen)
        return;
    g_pMasterInterface = nullptr;
    delete screen;
    // The game camera drives the main view while the match's screen exists.
    ReleaseMainView();
}

void CMasterInterface::ShowRulesMessage(int nId, int nLayout, const char* pszText, uint32_t dwMs, uint32_t dwColour)
{
    if (!pszText) return;
    const COLORREF crText = COLORREF(dwColour);
    CDDWindow* pPanel = nullptr;
    switch (nLayout) {
    case MSG_LARGE_BOX:
    case MSG_BRIEFING: pPanel = new CLargeMessagePanel(dwMs, pszText, crText); break;
    case MSG_OBJECTIVE: pPanel = new CCentreBoxMessagePanel(dwMs, pszText, crText); break;
    case MSG_SINGLE_LINE: pPanel = new CLowerMessagePanel(dwMs, pszText, crText); break;
    default: pPanel = new CCentredMessagePanel(dwMs, pszText, crText); break;
    }
    pPanel->SetId(nId);
    AddChild(pPanel);
}

void CMasterInterface::RemoveRulesMessage(int nId)
{
    if (nId == 0) return;
    CDDWindow* pPanel = FindChild(nId);
    if (!pPanel || pPanel == GetInitialUnitsPanel()) return;
    RemoveChild(pPanel);
    // The rules drop the id themselves: the panel must not call back into their list.
    if (auto* pTimed = dynamic_cast<CTimedMessagePanel*>(pPanel)) pTimed->LeaveRulesAlone();
    delete pPanel;
    Draw(true);
}

// The panel opens with the first countdown of the selection once the local player has no
// design time left, and stays closed once his choice went out.
void CMasterInterface::SelectionTimeLeft(uint32_t dwMs)
{
    CInitialUnitsPanel* pPanel = GetInitialUnitsPanel();
    // A replay plays the choices it recorded.
    if (!pPanel || g_bPlayingReplay) return;
    const int nLocal = int(g_nLocalPlayer);
    if (!pPanel->IsShown() && !pPanel->HasFinished() && !(g_GameRules.m_adwPlayerState[nLocal & 7] & PSTATE_UNITS_ARRIVED) &&
        (!g_GameRules.HasDesignTime() || g_GameRules.IsDesignDone(nLocal)))
        pPanel->Show();
    if (pPanel->IsShown()) pPanel->UpdateCountdown(dwMs);
}

void CMasterInterface::SelectionTimeOver()
{
    CInitialUnitsPanel* pPanel = GetInitialUnitsPanel();
    if (pPanel && pPanel->IsShown()) pPanel->Hide();
}

void CMasterInterface::DesignTimeOver() { OpenInitialUnitsAfterDesign(); }
