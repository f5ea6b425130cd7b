/*
 * Runs the modal screen on which the settings of a network game are viewed and chosen. The window
 * works on its own copy of the shared settings and on a mask of the parts already chosen; Refresh
 * redraws every text, the arena preview and the OK button from these two. WndProc sends a button
 * to its choosing method, which hides the window, runs a sub-screen, takes over the result, marks
 * the part as chosen and refreshes. The arena takes a detour: its button posts a step to the main
 * window, which comes back through OnFrontEndCommand. RunNetGameSettings writes copy and mask back
 * to the shared state only after OK.
 */
#include "net/NetGameSettings.h"

#include "gui/ButtonMenu.h"
#include "gui/DDControls.h"
#include "match/GameSetup.h"
#include "net/MenuControls.h"
#include "net/PlayerTable.h"
#include "setup/GameTypeMenu.h"
#include "setup/LandscapePreview.h"
#include "setup/LandscapeSelect.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include "win/windows.h"

#include <cstdio>
#include <cstring>

namespace {

// The open-landscape bit of "Tournament.Flags".
constexpr int32_t kOpenLandscapeFlag = 0x40000;
// The arena block of the settings: the landscape's name, the players, the size, the height
// and a reserved word.
constexpr size_t kArenaBlockSize = 80;
// CopyArenaBlock copies straight across several neighbouring fields, starting at the landscape's
// name. A field added or resized between the name and m_nReserved152 stops the build here instead
// of cutting the copy short.
static_assert(offsetof(CGameSettings, m_nReserved152) + sizeof(int32_t) - offsetof(CGameSettings, m_szLandscapeName) ==
              kArenaBlockSize);

void CopyArenaBlock(CGameSettings* pTo, const CGameSettings& from)
{
    std::memcpy(pTo->m_szLandscapeName, from.m_szLandscapeName, kArenaBlockSize);
}

CDDStatic* AddStatic(CDDWindow* pParent, int nId, int left, int top, int right, int bottom, const char* pszText,
                     int nFont, uint32_t dwAlign)
{
    CDDStatic* pStatic = new CDDStatic(left, top, right, bottom, pszText, WS_VISIBLE | dwAlign);
    pStatic->SetFonts(GetMenuFont(nFont), nullptr);
    // An id of 0 leaves the control without one, which suits a fixed label that SetText never has
    // to find.
    if (nId) pStatic->SetId(nId);
    pParent->AddChild(pStatic);
    return pStatic;
}

} // namespace

CNetGameSettingsWindow::CNetGameSettingsWindow(int nPermissionMask)
{
    m_Settings.SetDefaults();
    m_Settings = g_NetPlayers.m_Settings;
    m_dwChosen = g_dwFixedSettings;
    LoadBackgroundModels("setting");
    // A bit set in the mask withholds a choice, despite the parameter's name. With only
    // CHOSEN_ARENA set, play style and options may be chosen but the arena may not.
    const uint32_t dwFixed = uint32_t(nPermissionMask);
    if (!(dwFixed & CHOSEN_PLAY_STYLE)) m_dwPermissions |= MAY_CHOOSE_PLAY_STYLE;
    if (!(dwFixed & CHOSEN_OPTIONS)) m_dwPermissions |= MAY_CHOOSE_OPTIONS;
    if (!(dwFixed & CHOSEN_ARENA)) m_dwPermissions |= MAY_CHOOSE_ARENA;
    // When every part is fixed the screen is only for viewing, so it gets no OK button and can be
    // left only without writing anything back.
    if (m_dwPermissions) AddOKButton();
    AddBackButton();
    AddTextButton("GAME TYPE", NETSET_GAME_TYPE, 0, 0);
    AddStatic(this, NETSET_FORMAT, 180, 80, 630, 105, "", 2, SS_LEFT);
    AddTextButton("PLAY STYLE", NETSET_PLAY_STYLE, 0, 0);
    AddStatic(this, NETSET_PLAY_STYLE_TEXT, 180, 127, 630, 152, "", 2, SS_LEFT);
    AddTextButton("GAME OPTIONS", NETSET_OPTIONS, 0, 0);
    AddStatic(this, NETSET_OPTIONS_TEXT, 180, 173, 630, 198, "", 2, SS_LEFT);
    AddTextButton("ADVANCEDD", NETSET_MORE_OPTIONS, 0, 0);
    AddStatic(this, NETSET_DETAILS, 174, 217, 630, 304, "", 2, SS_LEFT);
    AddTextButton("TOURNAMENT", NETSET_TOURNAMENT, 0, 0);
    AddStatic(this, NETSET_TOURNAMENT_TEXT, 180, 318, 630, 360, "", 2, SS_LEFT);
    AddTextButton("ARENA", NETSET_ARENA, 0, 0);
    m_pPreview = new LandscapePreview(170, 375, 400, 455, NETSET_PREVIEW, true);
    AddChild(m_pPreview);
    AddStatic(this, 0, 30, 224, 165, 249, GetGameText(980), 4, SS_RIGHT);
    AddStatic(this, NETSET_ARENA_PROMPT, 175, 400, 400, 425, "", 3, SS_CENTER);
    AddStatic(this, NETSET_ARENA_PLAYERS, 400, 400, 639, 425, "", 2, SS_CENTER);
}

bool CNetGameSettingsWindow::IsHost() const
{
    // The test against 0 matters before a session exists: both ids may then be 0, and equality
    // alone would make this machine the host.
    return g_NetPlayers.m_dpidLocal != 0 && g_NetPlayers.m_dpidLocal == g_NetPlayers.m_dpidHost;
}

void CNetGameSettingsWindow::SetText(int nId, const char* pszText, int nFont)
{
    CDDWindow* pControl = GetDlgItem(nId);
    if (!pControl) return;
    // Font 0 means that the control keeps the font it has, so only texts that switch between a
    // value and a prompt need to name one.
    if (nFont) pControl->SetFonts(GetMenuFont(nFont), nullptr);
    pControl->SetText(pszText);
}

int CNetGameSettingsWindow::Run()
{
    // The controls are created with empty texts, so they are filled before the dialog first
    // appears.
    Refresh();
    return DoModal();
}

void CNetGameSettingsWindow::Refresh()
{
    char szText[kDescribeSize];
    m_Settings.Describe(szText, sizeof szText, false, 1, false);
    SetText(NETSET_FORMAT, szText, 0);
    const bool bHost = IsHost();
    // What is chosen is shown; what is not yet is asked of the host.
    struct Line {
        int nId;
        uint32_t dwChosen;
        unsigned nPart;
        int nPrompt;
    };
    // Both lines follow one pattern: a chosen part shows its description in font 2, an open one
    // shows the host a prompt in font 3, and a guest sees a blank because the choice is not the
    // guest's to make.
    for (const Line& line : {Line{NETSET_PLAY_STYLE_TEXT, CHOSEN_PLAY_STYLE, 2, 763},
                             Line{NETSET_OPTIONS_TEXT, CHOSEN_OPTIONS, 4, 762}}) {
        if (m_dwChosen & line.dwChosen) {
            m_Settings.Describe(szText, sizeof szText, false, line.nPart, true);
            SetText(line.nId, szText, 2);
        } else if (bHost) {
            std::snprintf(szText, sizeof szText, "<<< %s", GetGameText(line.nPrompt));
            SetText(line.nId, szText, 3);
        } else {
            SetText(line.nId, " ", 0);
        }
    }
    SetText(NETSET_TOURNAMENT_TEXT, m_Settings.m_nGameFormat == 3 ? "" : "-", 0);
    if (m_dwChosen & CHOSEN_OPTIONS) m_Settings.Describe(szText, sizeof szText, false, 8, true);
    else szText[0] = 0;
    SetText(NETSET_DETAILS, szText, 0);
    if (m_dwChosen & CHOSEN_ARENA) {
        ShowControl(GetDlgItem(NETSET_ARENA_PROMPT), false);
        std::snprintf(szText, sizeof szText, "%s = %d", GetGameText(848), int(m_Settings.m_nPlayerCount));
        SetText(NETSET_ARENA_PLAYERS, szText, 0);
    } else {
        ShowControl(GetDlgItem(NETSET_ARENA_PROMPT), true);
        SetText(NETSET_ARENA_PROMPT, bHost ? GetGameText(814) : " ", 0);
        SetText(NETSET_ARENA_PLAYERS, " ", 0);
    }
    UpdatePreview();
    const uint32_t dwAll = CHOSEN_PLAY_STYLE | CHOSEN_OPTIONS | CHOSEN_ARENA;
    // All three parts are needed. With play style and arena chosen but the options still open, the
    // button stays hidden, and WndProc then ignores IDOK as well.
    ShowMenuButton(this, IDOK, (m_dwChosen & dwAll) == dwAll);
    Draw(true);
}

void CNetGameSettingsWindow::UpdatePreview()
{
    if (!(m_dwChosen & CHOSEN_ARENA) || !m_pPreview) return;
    m_pPreview->ResetView();
    // The divisors are the values ChooseArena starts with, so an untouched arena gives a scale of
    // 1.0 both ways; a size of 6000 would give 2.0.
    m_pPreview->LoadLandscape(m_Settings.m_szLandscapeName, float(m_Settings.m_nArenaSize) / 3000.0f,
                              float(m_Settings.m_nArenaHeight) / 1000.0f);
}

void CNetGameSettingsWindow::ShowAgain()
{
    Refresh();
    ShowControl(this, true);
    Draw(true);
}

void CNetGameSettingsWindow::HideForSubScreen()
{
    ShowControl(this, false);
    // The preview is emptied as well, so showing the window again is not enough: each way back
    // also has to go through Refresh, which loads the landscape anew.
    if (m_pPreview) m_pPreview->Clear();
}

void CNetGameSettingsWindow::OnFrontEndCommand(int nId)
{
    // Hidden before the step is known, so each case has to show the window again or end it.
    // ChooseArena does so itself.
    if (IsVisible()) HideForSubScreen();
    switch (nId) {
    case 19022:
    case 19056: ShowAgain(); break;
    case 19023: ChooseArena(); break;
    default:
        // Any other step is not this window's: it ends, and the step goes on after it (handed
        // back to this window it would only come round again).
        PostMessageA(g_hwndMain, WM_COMMAND, WPARAM(nId), 0);
        EndDialog(IDCANCEL);
        break;
    }
}

int CNetGameSettingsWindow::RunPlayStyleMenu()
{
    return RunButtonMenu("playsty.bmp", nullptr, "Skirmish", "Full Strategy", "Back", nullptr, nullptr);
}

int CNetGameSettingsWindow::RunGameTypeScreen(CGameSettings* pCopy)
{
    CGameTypeMenu menu(pCopy);
    return menu.DoModal();
}

bool CNetGameSettingsWindow::RunLandscapeSelection(CGameSetup* pSetup) { return RunLandscapeSelectScreen(pSetup); }

void CNetGameSettingsWindow::ChoosePlayStyle()
{
    if (!(m_dwPermissions & MAY_CHOOSE_PLAY_STYLE)) return;
    HideForSubScreen();
    const int nChoice = RunPlayStyleMenu();
    // Any other result, such as Back, leaves the style and the chosen mask as they were. The two
    // results map to the stored style by subtraction: 101 becomes 0, Skirmish, and 102 becomes 1.
    if (nChoice == 101 || nChoice == 102) {
        m_Settings.m_nPlayStyle = nChoice - 101;
        m_dwChosen |= CHOSEN_PLAY_STYLE;
        // Another play style needs its game options chosen anew.
        if (nChoice != m_nLastPlayStyleChoice) m_dwChosen &= ~uint32_t(CHOSEN_OPTIONS);
        // Holds the menu's raw result, 101 or 102, for the comparison above. Going from 101 to 102
        // clears the options mark and so hides OK; choosing 102 once more keeps it.
        m_nLastPlayStyleChoice = nChoice;
        if (m_Settings.m_nPlayStyle == 0) m_Settings.ApplySkirmish();
    }
    ShowControl(this, true);
    Refresh();
}

void CNetGameSettingsWindow::ChooseGameOptions()
{
    if (!(m_dwPermissions & MAY_CHOOSE_OPTIONS)) return;
    HideForSubScreen();
    // These flags contain the open-landscape bit, which belongs to the arena choice. They are put
    // back after the screen whatever its outcome, so choosing options cannot alter them.
    const int32_t nTournamentFlags = m_Settings.m_nTournamentFlags;
    // The screen edits a copy, so leaving it without OK drops all its changes at once.
    CGameSettings copy = m_Settings;
    if (RunGameTypeScreen(&copy) == IDOK) {
        m_dwChosen |= CHOSEN_AFTER_OPTIONS;
        // The options and the style; the play style, the format and the arena stay this window's.
        CGameSettings& s = m_Settings;
        // Taken over field by field, so a new option in CGameSettings has to be added to this list
        // too, or an edit of it is lost on OK.
        s.m_nStyle = copy.m_nStyle;
        s.m_nTimeTotal = copy.m_nTimeTotal;
        s.m_nTimeScout = copy.m_nTimeScout;
        s.m_nTimeAttack = copy.m_nTimeAttack;
        s.m_nTimeMine = copy.m_nTimeMine;
        s.m_nTimeTurn = copy.m_nTimeTurn;
        s.m_nTimeSelect = copy.m_nTimeSelect;
        s.m_nTimeDesign = copy.m_nTimeDesign;
        s.m_nInitialDeposit = copy.m_nInitialDeposit;
        s.m_nInitialSteel = copy.m_nInitialSteel;
        s.m_nInitialAmmo = copy.m_nInitialAmmo;
        s.m_nInitialFuel = copy.m_nInitialFuel;
        s.m_nInitialPower = copy.m_nInitialPower;
        s.m_nInitialCredits = copy.m_nInitialCredits;
        s.m_nUnitFuel = copy.m_nUnitFuel;
        s.m_nUnitAmmo = copy.m_nUnitAmmo;
        s.m_nUnitWeapon = copy.m_nUnitWeapon;
        s.m_nUnitArmour = copy.m_nUnitArmour;
        s.m_nUnitMax = copy.m_nUnitMax;
        s.m_nUnitInitial = copy.m_nUnitInitial;
        s.m_nUnitWorkers = copy.m_nUnitWorkers;
        s.m_nUnitCustom = copy.m_nUnitCustom;
        s.m_nUnitIncrease = copy.m_nUnitIncrease;
        s.m_nUnitFlags = copy.m_nUnitFlags;
        s.m_nScoreLMS = copy.m_nScoreLMS;
        s.m_nScoreKR = copy.m_nScoreKR;
        s.m_nScoreDR = copy.m_nScoreDR;
        s.m_nScoreRR = copy.m_nScoreRR;
        s.m_nScoreRM = copy.m_nScoreRM;
        s.m_nScoreSI = copy.m_nScoreSI;
        s.m_nOptions = copy.m_nOptions;
        s.m_fSpeed = copy.m_fSpeed;
        s.m_nDayLength = copy.m_nDayLength;
        s.m_nStartTime = copy.m_nStartTime;
        s.m_nNightIntensity = copy.m_nNightIntensity;
        s.m_nHuntGrace = copy.m_nHuntGrace;
        s.m_nHuntTime = copy.m_nHuntTime;
        s.m_nHunts = copy.m_nHunts;
        s.m_nHuntTargets = copy.m_nHuntTargets;
        s.m_nReserved400 = copy.m_nReserved400;
        s.m_nHuntFlags = copy.m_nHuntFlags;
        s.m_nFlagNum = copy.m_nFlagNum;
        s.m_nFlagFH = copy.m_nFlagFH;
        s.m_nFlagFT = copy.m_nFlagFT;
        s.m_nFlagRadius = copy.m_nFlagRadius;
        s.m_nFlagFlag = copy.m_nFlagFlag;
    }
    m_Settings.m_nTournamentFlags = nTournamentFlags;
    ShowControl(this, true);
    Refresh();
}

void CNetGameSettingsWindow::ChooseMoreOptions()
{
    // Both permissions are needed, since ChooseGameOptions still tests its own.
    if (m_dwPermissions & MAY_CHOOSE_MORE) ChooseGameOptions();
}

void CNetGameSettingsWindow::SetOpenLandscape(bool bOn)
{
    // Only this one bit changes and the other tournament flags survive: 0x40001 becomes 1 when the
    // bit is cleared, and 0x40001 again when it is set.
    if (bOn) m_Settings.m_nTournamentFlags |= kOpenLandscapeFlag;
    else m_Settings.m_nTournamentFlags &= ~kOpenLandscapeFlag;
    CDDWindow* pPrompt = GetDlgItem(NETSET_ARENA_PROMPT);
    if (bOn) SetText(NETSET_ARENA_PROMPT, GetGameText(740), 0);
    ShowControl(pPrompt, bOn);
}

void CNetGameSettingsWindow::ChooseArena()
{
    // Without a chosen arena the size and height start from the values the preview draws at scale
    // 1.0. Once one is chosen, the player's own values are passed on to the selection.
    if (!(m_dwChosen & CHOSEN_ARENA)) {
        m_Settings.m_nArenaHeight = 1000;
        m_Settings.m_nArenaSize = 3000;
    }
    HideForSubScreen();
    CGameSetup setup;
    setup.Reset();
    // The selection works on a freshly reset set-up and receives only the arena block. The way
    // back copies the same block, so nothing else in the set-up can reach this window's settings.
    CopyArenaBlock(&setup.m_Settings, m_Settings);
    const bool bChosen = RunLandscapeSelection(&setup);
    if (m_pPreview) m_pPreview->ResetView();
    ShowControl(this, true);
    if (bChosen) {
        m_dwChosen |= CHOSEN_ARENA;
        CopyArenaBlock(&m_Settings, setup.m_Settings);
        // A named landscape has now been picked, so the open-landscape bit must not stay set
        // beside it.
        SetOpenLandscape(false);
    }
    UpdatePreview();
    Refresh();
}

LRESULT CNetGameSettingsWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        const int nId = LOWORD(wParam);
        // Steps of the front end are caught before the window's own buttons, and the whole range
        // counts as handled, even a step that only ends this window.
        if (nId >= 19000 && nId <= 19099) {
            OnFrontEndCommand(nId);
            return 1;
        }
        switch (nId) {
        case IDOK:
            // OK shows only once everything is chosen; a hidden one (Return, say) does nothing.
            if (IsMenuButtonShown(this, IDOK)) EndDialog(IDOK);
            return 1;
        case IDCANCEL: EndDialog(IDCANCEL); return 1;
        case NETSET_PLAY_STYLE: ChoosePlayStyle(); return 1;
        case NETSET_OPTIONS: ChooseGameOptions(); return 1;
        case NETSET_MORE_OPTIONS: ChooseMoreOptions(); return 1;
        // The button and the preview both lead to the arena. The permission has to be tested here,
        // before posting, because neither OnFrontEndCommand nor ChooseArena asks for it.
        case NETSET_ARENA:
        case NETSET_PREVIEW:
            // The landscape selection comes back here as the front end's step.
            if (m_dwPermissions & MAY_CHOOSE_ARENA) PostMessageA(g_hwndMain, WM_COMMAND, 19023, 0);
            return 1;
        // Shown as buttons but consumed without any effect, so the base class never sees them.
        case NETSET_GAME_TYPE:
        case NETSET_TOURNAMENT: return 1;
        default: break;
        }
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}

bool RunNetGameSettings(int nPermissionMask)
{
    CNetGameSettingsWindow window(nPermissionMask);
    // Every way out except OK leaves both shared values as they were. On OK mask and settings are
    // stored together, so the next window starts with marks that match its settings.
    if (window.Run() != IDOK) return false;
    g_dwFixedSettings = window.GetChosenMask();
    g_NetPlayers.m_Settings = window.GetSettings();
    return true;
}
