/*
 * Builds and runs the window tree of a match. The constructor picks the replay or the live layout
 * from the game rules, then sets the first selection, the camera, the tab states and the briefing
 * speech. Afterwards commands and mouse input come in through WndProc, frame work through Update
 * and OnIdle, and the rules drive the message windows and the initial-units panel. The windows
 * find each other through globals such as g_pButtonBar and g_pMinimapWindow, so the order in which
 * the build methods create them matters. CreateMasterInterface and DestroyMasterInterface own the
 * screen's lifetime.
 */
#include "interface/MasterInterface.h"

#include "campaign/CampaignSeams.h"
#include "campaign/WavManager.h"
#include "economy/EconomyWindowSeams.h"
#include "effects/EffectSeams.h"
#include "gui/InGameSeams.h"
#include "gui/InterfaceWindow.h"
#include "gui/MessagePanels.h"
#include "input/InputSeams.h"
#include "interface/CameraBar.h"
#include "interface/ChatBar.h"
#include "interface/CommandPanel.h"
#include "interface/ExitDialog.h"
#include "interface/InterfaceSeams.h"
#include "interface/ObjectIdList.h"
#include "interface/RadioMessages.h"
#include "interface/ReplayBar.h"
#include "interface/ResourceWindow.h"
#include "interface/SelectionCommands.h"
#include "interface/UnitInfoWindow.h"
#include "landscape/MainView.h"
#include "lobby/LobbySeams.h"
#include "match/GameRules.h"
#include "match/GameSetup.h"
#include "match/InitialUnitsPanel.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "match/Slices.h"
#include "net/NetSeams.h"
#include "objects/GameObject.h"
#include "plans/PlanSeams.h"
#include "setup/SetupSeams.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include "ShellServices.h"

#include <algorithm>

namespace {

// The tabs of the button bar: picture, tooltip, command, panel and group.
struct TabInfo {
    const char* pszBitmap;
    int nTip;
    // FindTab looks a tab up by this number, so it has to be unique within the bar.
    int nCommand;
    int nPanel;
    int nGroup;
};
constexpr TabInfo kTabBLD = {"BLD.BMP", 75, 10000, 7601, 0};
constexpr TabInfo kTabTNK = {"TNK.BMP", 76, 10001, 7602, 0};
constexpr TabInfo kTabPLN = {"PLN.BMP", 77, 10002, 7603, 0};
constexpr TabInfo kTabSHP = {"SHP.BMP", 78, 10003, 7605, 0};
constexpr TabInfo kTabMAN = {"MAN.BMP", 79, 10004, 7604, 0};
constexpr TabInfo kTabDSGN = {"DSGN.BMP", 80, 10020, 7300, 2};
constexpr TabInfo kTabCSTM = {"CSTM.BMP", 81, 10021, 8700, 2};
constexpr TabInfo kTabRES = {"RES.BMP", 82, 10022, 8101, 2};
constexpr TabInfo kTabFORM = {"FORM.BMP", 83, 10023, 11400, 2};
constexpr TabInfo kTabATCK = {"ATCK.BMP", 84, 10024, 6015, 2};
constexpr TabInfo kTabOPTN = {"OPTN.BMP", 86, 10025, 8401, 2};
constexpr TabInfo kTabEXIT = {"EXIT.BMP", 87, kExitPanelButtonId, kExitDialogId, 3};

// The resource window is left out of a Skirmish that has neither turns nor a time limit.
bool WantsResourceWindow()
{
    // A negative total means no time limit; a total of 0 still counts as one and brings the window
    // in.
    return !g_GameRules.IsSkirmish() || g_GameRules.IsTurnBased() || g_GameRules.GetSettings().m_nTimeTotal >= 0;
}

int LocalPlayer() { return int(g_nLocalPlayer); }

// The tab whose panel a later part of the game builds stays disabled until it is there.
void DisableTabWithoutPanel(InterfaceBtn* pTab, CDDWindow* pRoot)
{
    // A linked id of -1 stands for a tab without a panel and is left alone. The search covers only
    // the children present at the time of the call, so this has to run after the last panel is
    // added.
    if (pTab && pTab->m_nLinkedId != -1 && !pRoot->FindChild(pTab->m_nLinkedId)) pTab->m_dwStyle |= WS_DISABLED;
}

} // namespace

InterfaceBtn* CMasterInterface::AddTab(const char* pszBitmap, int nTip, int nCommand, int nPanel, int nGroup)
{
    // The tab goes into the global bar, so the ButtonBar must be created before the first call.
    // Without a bar the result is null, which callers have to test before touching the tab's
    // style.
    if (!g_pButtonBar) return nullptr;
    auto* pTab = new InterfaceBtn(pszBitmap, nullptr, nCommand, nPanel, nGroup);
    pTab->SetToolTipText(GetGameText(nTip));
    g_pButtonBar->AddChild(pTab);
    return pTab;
}

void CMasterInterface::AddPanel(CDDWindow* pWindow)
{
    // The Create functions' results are passed straight in here; a null one adds nothing, and the
    // tab check at the end of BuildMatchScreen then disables a tab that links to it.
    if (pWindow) AddChild(pWindow);
}

InterfaceBtn* CMasterInterface::FindTab(int nCommandId) const
{
    if (!g_pButtonBar) return nullptr;
    // The bar also holds children that are not tabs, such as the camera bar or replay bar, so the
    // kind is checked before the cast.
    for (CDDWindow* c = g_pButtonBar->GetFirstChild(); c; c = c->GetNext())
        if (c->IsKindOf("InterfaceBtn") && c->GetId() == nCommandId) return static_cast<InterfaceBtn*>(c);
    return nullptr;
}

// A replay gets no production, design or formation tabs, only EXIT, and the replay bar takes the
// place that the camera bar has in a live match.
void CMasterInterface::BuildReplayScreen()
{
    AddChild(new ButtonBar());
    auto tab = [this](const TabInfo& t) { return AddTab(t.pszBitmap, t.nTip, t.nCommand, t.nPanel, t.nGroup); };
    tab(kTabEXIT);
    auto* pPanel = new CCommandPanel();
    AddChild(pPanel);
    auto* pInfo = new CUnitInfoWindow();
    AddChild(pInfo);
    pPanel->SetInfoWindow(pInfo);
    if (WantsResourceWindow()) {
        auto* pResources = new CResourceWindow();
        AddChild(pResources);
        pResources->Show();
        pResources->Draw(true);
    }
    auto* pRadio = new CRadioMsgWindow();
    AddChild(pRadio);
    pRadio->Show();
    AddPanel(CreateMapWindow(m_LevelInfo.szName));
    if (g_pButtonBar) g_pButtonBar->AddChild(new CReplayBar());
    AddChild(new CExitDialog());
    UpdateInterfaceWindows(this);
}

// When two players share control, each gets part of the tabs: the first of the pair has FORM and
// ATCK disabled, the second CSTM and RES. Without sharing, neither rule applies. The tabs are
// created before their panels, and the links between them are checked only once everything is
// built.
void CMasterInterface::BuildMatchScreen(bool bShares, bool bFirstOfPair)
{
    const bool bEconomy = g_GameRules.IsEconomyEnabled();
    const bool bDesigns = g_GameRules.IsDesignAllowed();
    const bool bDesignPhase = g_GameRules.HasDesignTime();
    AddChild(new ButtonBar());
    auto tab = [this](const TabInfo& t) { return AddTab(t.pszBitmap, t.nTip, t.nCommand, t.nPanel, t.nGroup); };
    bool bDesignTab = false;
    if (bEconomy) {
        for (const TabInfo& t : {kTabBLD, kTabTNK, kTabPLN, kTabSHP, kTabMAN}) tab(t);
        if (bDesigns) {
            tab(kTabDSGN);
            bDesignTab = true;
        }
        for (const TabInfo& t : {kTabCSTM, kTabRES})
            if (InterfaceBtn* p = tab(t); p && bShares && !bFirstOfPair) p->m_dwStyle |= WS_DISABLED;
    }
    for (const TabInfo& t : {kTabFORM, kTabATCK})
        if (InterfaceBtn* p = tab(t); p && bShares && bFirstOfPair) p->m_dwStyle |= WS_DISABLED;
    AddChild(new CChatBar());
    tab(kTabOPTN);
    tab(kTabEXIT);
    auto* pPanel = new CCommandPanel();
    AddChild(pPanel);
    bool bDesigner = false;
    if (bEconomy) {
        // These five ids are the panel ids in the BLD, TNK, PLN, SHP and MAN rows. The rows are
        // not in id order: SHP links to 7605 and MAN to 7604.
        for (int nId = 7601; nId <= 7605; ++nId) AddPanel(CreateProductionPanel(nId));
        if (bDesigns) {
            // The flag is raised only while the designer is being created and has to drop again
            // right after it, here and in the design-phase branch below.
            g_bBuildingInterface = 1;
            AddPanel(CreateDesignerWindow());
            g_bBuildingInterface = 0;
            bDesigner = true;
        }
        AddPanel(CreateResourcePriorityWindow());
        AddPanel(CreateBuildingManagementWindow());
    }
    auto* pInfo = new CUnitInfoWindow();
    AddChild(pInfo);
    pPanel->SetInfoWindow(pInfo);
    if (WantsResourceWindow()) AddChild(new CResourceWindow());
    AddChild(new CRadioMsgWindow());
    AddPanel(CreateDiplomacyWindow());
    AddPanel(CreateFormationEditorWindow());
    AddPanel(CreateMapWindow(m_LevelInfo.szName));
    // The argument is read from the global that the map window's constructor sets, so the map
    // window has to be created before the plan editor.
    AddPanel(CreatePlanEditorWindow(g_pMinimapWindow));
    if (g_pButtonBar) g_pButtonBar->AddChild(new CCameraBar());
    AddPanel(CreateInGameOptionsWindow());
    AddChild(new CExitDialog());
    // A design phase needs the designer even when the economy or designs are off. The two flags
    // keep it from being added twice: with economy and designs both on, the tab and window already
    // exist and nothing happens here.
    if (bDesignPhase) {
        if (!bDesignTab) tab(kTabDSGN);
        if (!bDesigner) {
            g_bBuildingInterface = 1;
            AddPanel(CreateDesignerWindow());
            g_bBuildingInterface = 0;
        }
    }
    // The tabs whose windows are not built yet stay disabled.
    if (g_pButtonBar)
        for (CDDWindow* c = g_pButtonBar->GetFirstChild(); c; c = c->GetNext())
            if (c->IsKindOf("InterfaceBtn")) DisableTabWithoutPanel(static_cast<InterfaceBtn*>(c), this);
    if (g_pRadioMsgWindow) g_pRadioMsgWindow->Show();
    if (g_pResourceWindow) {
        g_pResourceWindow->Show();
        g_pResourceWindow->Draw(true);
    }
    UpdateInterfaceWindows(this);
}

// CreateMasterInterface stores the global pointer only after this constructor returns, so
// GetMasterInterface() yields null while the windows are being built. Code called from here must
// work on this object directly, as FindTab does. An automatic demo returns early and therefore has
// no initial-units panel, start selection or speech.
CMasterInterface::CMasterInterface(const LevelInfoRecord& info)
    : m_LevelInfo(info), m_pWavManager(std::make_unique<CWavManager>())
{
    // The name is later passed on as a C string, so the last of its 16 bytes is forced to zero in
    // case the record fills them all.
    m_LevelInfo.szName[sizeof(m_LevelInfo.szName) - 1] = '\0';
    SetId(0);
    SetRect(0, 0, g_nScreenWidth, g_nScreenHeight, true, false);
    // The screen itself draws nothing over the match picture: its windows draw themselves.
    m_dwStyle |= WS_VISIBLE;
    m_dwState |= DDWS_CONTAINER;
    DeferPresent();
    RECT view = {0, 0, g_nScreenWidth, g_nScreenHeight - 36};
    SetMainViewRect(&view);
    // An automatic demo is the bare match picture: its screen builds no windows.
    if (g_bPlayingReplay && g_bDemoMode) return;
    const int nLocal = LocalPlayer();
    const bool bShares = g_GameRules.SharesControl(nLocal);
    const bool bFirstOfPair = bShares && g_GameRules.IsBaseController(nLocal);
    if (g_bPlayingReplay)
        BuildReplayScreen();
    else
        BuildMatchScreen(bShares, bFirstOfPair);
    auto* panel = new CInitialUnitsPanel();
    AddChild(panel);
    EnableToolTips(100);
    // The second of a sharing pair starts with the partner's units selected: if local player 3 is
    // paired with base controller 1, the selection starts from player 1. A partner number outside
    // the player range is ignored and the local player's own number stays.
    int nFirst = nLocal;
    if (bShares && !bFirstOfPair) {
        const uint16_t wPartner = g_GameRules.GetControlPartner(nLocal);
        if (wPartner < kPlayerCount) nFirst = int(wPartner);
    }
    SelectNextUnit(nFirst, false);
    // The level load placed the start camera; the map it docks is made with the screen.
    g_bTerrainCamera = 1;
    DockTopDownMapAtStart();
    ResetLightEnvelopes();
    m_dwStyle |= WS_VISIBLE;
    // CSTM, RES, FORM, ATCK and OPTN are locked while a design or selection phase lies ahead. DSGN
    // (10020) is outside the range, because the step below may have to press it.
    if (!g_bPlayingReplay && (g_GameRules.HasDesignTime() || g_GameRules.HasSelectionTime()))
        for (int nId = 10021; nId <= 10025; ++nId) SetBarButtonEnabled(nId, false);
    // A design phase opens the designer at once (its closing ends the phase for this player).
    if (!g_bPlayingReplay && g_GameRules.HasDesignTime() && !g_GameRules.IsDesignDone(nLocal))
        if (InterfaceBtn* pTab = FindTab(10020); pTab && !pTab->IsPressed() && !(pTab->m_dwStyle & WS_DISABLED)) pTab->Toggle();
    // The briefing of a tournament match (the local player's briefing number); in any other
    // format none, though a place cue still would play.
    const bool bTournament = g_GameSetup.m_Settings.m_nGameFormat == 3;
    // The mask keeps the player index within 0 to 7. Outside a tournament the scenario number is
    // -1.
    StartScenarioSpeech(bTournament ? g_GameSetup.m_aPlayers[nLocal & 7].m_nReserved : -1, -1, true, -1);
}

CMasterInterface::~CMasterInterface()
{
    // The cues stop before the rest of the screen goes.
    m_pWavManager.reset();
    ReleaseAllEffects();
    // DestroyMasterInterface has already cleared the pointer by now; the test covers direct
    // deletion and leaves a pointer to another screen untouched.
    if (g_pMasterInterface == this) g_pMasterInterface = nullptr;
}

// Without a manager the speech counts as finished, so a countdown waiting for it is not held up.
bool CMasterInterface::IsScenarioSpeechFinished() const { return !m_pWavManager || m_pWavManager->IsFinished(); }

void CMasterInterface::StartScenarioSpeech(int nScenario, int nVariant, bool bPreMatch, int nOpponentCandidate)
{
    if (m_pWavManager) m_pWavManager->Start(nScenario, nVariant, bPreMatch, nOpponentCandidate);
}

void CMasterInterface::OnIdle()
{
    if (m_pWavManager) m_pWavManager->Update();
    PumpNetworkMessages();
    LobbyKeepAlive();
    CGameDialog::OnIdle();
}

LRESULT CMasterInterface::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The coordinates are unpacked for every message but mean something only for mouse messages;
    // the command branch does not use them.
    const int x = int(uint32_t(lParam) & 0xFFFF), y = int((uint32_t(lParam) >> 16) & 0xFFFF);
    switch (msg) {
    case WM_COMMAND: {
        const int nId = int(wParam & 0xFFFF);
        switch (nId) {
        // The designer tab can be toggled in a live match without preparation phases, or once the
        // local player's selection is done. In a match with a selection time the key therefore
        // does nothing until then.
        case 6003:
            if (!g_bPlayingReplay &&
                ((!g_GameRules.HasSelectionTime() && !g_GameRules.HasDesignTime()) || g_GameRules.IsSelectionDone(LocalPlayer())))
                ToggleBarButton(10020);
            return 1;
        case 6130: SelectNextUnit(LocalPlayer(), false); return 1;
        case 6131: SelectPreviousObject(); return 1;
        case 6132: SelectNextUnit(LocalPlayer(), true); return 1;
        // The command is consumed without effect and does not reach the base dialog.
        case 6133: return 1;
        case 6190:
        case 6191:
            if (!g_bPlayingReplay) SendSetGroupOrder(nId == 6190 ? 1 : 0);
            return 1;
        case 6192:
        case 6193:
            // In a turn-based match the order goes out only during the local player's own turn;
            // 6192 sends 0 and 6193 sends 1.
            if (!g_bPlayingReplay && (!g_GameRules.IsTurnBased() || g_GameRules.IsPlayersTurn(LocalPlayer())))
                SendFormationPlaceOrder(nId == 6192 ? 0 : 1);
            return 1;
        case 6195: SelectOfficialEntryDoor(); return 1;
        case kExitPanelButtonId:
            // The exit dialog's buttons release the EXIT tab, which hides the dialog.
            if (InterfaceBtn* pTab = FindTab(kExitPanelButtonId); pTab && pTab->IsPressed()) pTab->Toggle();
            return 1;
        // This is the map window's own button id. The window's state is read again after the
        // toggle, so the second view appears and disappears together with its frame, and the other
        // windows are then laid out anew.
        case 8301:
            if (CDDWindow* pMap = g_pMinimapWindow) {
                if (pMap->IsKindOf("InterfaceWindow")) {
                    auto* pWindow = static_cast<InterfaceWindow*>(pMap);
                    if (pWindow->IsShown())
                        pWindow->Hide();
                    else
                        pWindow->Show();
                    ShowSecondView(pWindow->IsShown());
                    UpdateInterfaceWindows(this);
                }
            }
            return 1;
        default: break;
        }
        break;
    }
    case WM_MOUSEMOVE: OnViewMouse(msg, x, y); return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
        // The capture is taken before the view handles the press, so that the screen also gets the
        // matching release when the pointer has moved over a panel.
        g_pCaptureWnd = this;
        OnViewMouse(msg, x, y);
        return 1;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        // Only the screen's own capture is dropped; one that another window has taken in the
        // meantime stays.
        if (g_pCaptureWnd == this) g_pCaptureWnd = nullptr;
        OnViewMouse(msg, x, y);
        return 1;
    default: break;
    }
    return CGameDialog::WndProc(msg, wParam, lParam);
}

void PlaceBesideTabs(CDDWindow* pWindow)
{
    // Without a bar or a first tab there is nothing to align to, and the window stays where it is.
    if (!g_pButtonBar || !g_pButtonBar->GetFirstChild()) return;
    const CDDWindow* pFirst = g_pButtonBar->GetFirstChild();
    pWindow->MoveTo(pFirst->m_rcWindow.right, pFirst->m_rcWindow.top, false);
}

void SetUpStartCamera()
{
    g_bTerrainCamera = 1;
    // The number indexes g_aPlayers below, so it is clamped to a valid player first.
    const int nLocal = std::clamp<int>(g_nLocalPlayer, 0, kPlayerCount - 1);
    CGameObject* pFirst = GetPlayerFirstObject(nLocal);
    StartGameCamera(pFirst ? *pFirst->GetWorldPosition() : g_aPlayers[nLocal].m_vStartPosition);
    DockTopDownMapAtStart();
}

bool CMasterInterface::IsKindOf(const char* pszTypeName) const
{
    return DDTypeIs(pszTypeName, "CMasterInterface") || CGameDialog::IsKindOf(pszTypeName);
}

// The result is null on the screen of an automatic demo, which never creates the panel, so callers
// have to test it.
CInitialUnitsPanel* CMasterInterface::GetInitialUnitsPanel()
{
    CDDWindow* w = GetDlgItem(kInitialUnitsPanelId);
    return w && w->IsKindOf("CInitialUnitsPanel") ? static_cast<CInitialUnitsPanel*>(w) : nullptr;
}

CDDWindow* CMasterInterface::AddChild(CDDWindow* pChild)
{
    CDDWindow* r = CGameDialog::AddChild(pChild);
    // Deferral is applied again after each addition so that it also covers the new child.
    DeferPresent();
    return r;
}

void CMasterInterface::Update()
{
    ++m_dwFrames;
    // A pending layout is carried out before the base update, so the windows update and draw at
    // their new positions.
    if (IsPanelLayoutDue()) UpdateInterfaceWindows(this);
    CGameDialog::Update();
}

CMasterInterface* GetMasterInterface()
{
    CDDWindow* w = g_pMasterInterface;
    // The global is a plain window pointer; the kind check makes the downcast valid and turns any
    // other window into null.
    return w && w->IsKindOf("CMasterInterface") ? static_cast<CMasterInterface*>(w) : nullptr;
}

CMasterInterface* CreateMasterInterface(const LevelInfoRecord& info)
{
    // The old screen has to go first: its windows clear shared globals as they are destroyed, for
    // instance g_pMinimapWindow, and would otherwise wipe those the new screen has just set.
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
    // The global is cleared before the delete, so code that runs during the teardown finds no
    // match screen instead of a half-destroyed one.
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
    // Large and briefing messages share one panel class, and any layout without a case of its own,
    // MSG_CENTRED included, gets the plain centred panel.
    switch (nLayout) {
    case MSG_LARGE_BOX:
    case MSG_BRIEFING: pPanel = new CLargeMessagePanel(dwMs, pszText, crText); break;
    case MSG_OBJECTIVE: pPanel = new CCentreBoxMessagePanel(dwMs, pszText, crText); break;
    case MSG_SINGLE_LINE: pPanel = new CLowerMessagePanel(dwMs, pszText, crText); break;
    default: pPanel = new CCentredMessagePanel(dwMs, pszText, crText); break;
    }
    // RemoveRulesMessage finds the panel by this id. A message already shown under the same id is
    // not replaced here; the caller has to remove it first.
    pPanel->SetId(nId);
    AddChild(pPanel);
}

void CMasterInterface::RemoveRulesMessage(int nId)
{
    // Messages the rules do not keep all carry id 0, so 0 cannot name one of them and is refused.
    if (nId == 0) return;
    CDDWindow* pPanel = FindChild(nId);
    if (!pPanel || pPanel == GetInitialUnitsPanel()) return;
    // The panel is unlinked from the screen before it is deleted, so the redraw at the end no
    // longer meets it.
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
    // Four things must hold before the panel opens: it is not open yet, has not finished, the
    // player's units have not arrived, and his design is done or was never required. Later
    // countdown calls repeat the test, so a player still designing gets the panel on the first
    // call after he finishes.
    if (!pPanel->IsShown() && !pPanel->HasFinished() && !(g_GameRules.m_adwPlayerState[nLocal & 7] & PSTATE_UNITS_ARRIVED) &&
        (!g_GameRules.HasDesignTime() || g_GameRules.IsDesignDone(nLocal)))
        pPanel->Show();
    // Shown state is tested again because the step above may just have opened the panel; it then
    // starts with the right time instead of waiting for the next call.
    if (pPanel->IsShown()) pPanel->UpdateCountdown(dwMs);
}

void CMasterInterface::SelectionTimeOver()
{
    CInitialUnitsPanel* pPanel = GetInitialUnitsPanel();
    // Hiding keeps the panel as a child of the screen, so GetInitialUnitsPanel still finds it
    // afterwards.
    if (pPanel && pPanel->IsShown()) pPanel->Hide();
}

void CMasterInterface::DesignTimeOver() { OpenInitialUnitsAfterDesign(); }
