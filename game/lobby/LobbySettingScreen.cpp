/*
 * Edits one settings block, m_Info, and the name of a private copy of the current lobby item,
 * m_Item. The constructor copies the block, derives the permission word from its flags and builds
 * the controls; Run then refreshes and enters the modal loop, where WndProc turns button commands
 * into editing steps. A step runs its sub-screen on a copy, takes accepted values into m_Info and
 * ends in Refresh, which stores m_Info into m_Item and redraws the texts from there. The arena
 * step takes a detour: it is posted to the main window as command 19023 and comes back through
 * OnFrontEndCommand.
 */
#include "lobby/LobbySettingScreen.h"

#include "gui/ButtonMenu.h"
#include "gui/DDControls.h"
#include "lobby/TournamentOptionsScreen.h"
#include "match/GameSetup.h"
#include "net/MenuControls.h"
#include "net/PlayerTable.h"
#include "setup/GameSettings.h"
#include "setup/GameTypeMenu.h"
#include "setup/LandscapePreview.h"
#include "setup/LandscapeSelect.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include "win/windows.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

constexpr int kMenuFont = 2, kMenuFontHighlight = 3, kSmallFont = 4;
constexpr int kHudFont = 4; // toolkit font "FntHUD1"
// The edit control's text limit; WndProc reads the name into a buffer one byte larger, for the
// terminator.
constexpr int kNameChars = 32;

// The arena block: the landscape's name, the players, the size, the height and a reserved word.
constexpr size_t kArenaBlockSize = 80;
// ChooseArena copies the name and the fields after it with a single memcpy in each direction, so a
// field added or moved between them in CGameSettings must stop the build here.
static_assert(offsetof(CGameSettings, m_nReserved152) + sizeof(int32_t) - offsetof(CGameSettings, m_szLandscapeName) ==
              kArenaBlockSize);
static_assert(sizeof(LobbyGameInfo::abArena) == kArenaBlockSize);
// The name takes bytes 0 to 63 and the player word 64 to 67, so the size word starts at 68, the
// height at 72 and the reserved word at 76, which ends the block at 80.
constexpr size_t kArenaSizeAt = 68, kArenaHeightAt = 72;
// Unit.Flags within the unit part of the block.
constexpr size_t kUnitFlagsAt = 36;
// Bit 3 of the fixed-settings mask: the landscape selection offers Back in network play.
constexpr uint32_t kFixedLandscape = 0x8;

// The block is a plain byte array, so its words are copied out rather than read through a cast
// pointer. The offset must not exceed 76, or the copy runs past the block.
int32_t ArenaWord(const LobbyGameInfo& info, size_t at)
{
    int32_t n = 0;
    std::memcpy(&n, info.abArena + at, 4);
    return n;
}

void SetArenaWord(LobbyGameInfo* pInfo, size_t at, int32_t n) { std::memcpy(pInfo->abArena + at, &n, 4); }

// An nId of 0 sets no id: such a text is a fixed caption that SetText is never asked to change.
CDDStatic* AddStatic(CDDWindow* pParent, int nId, int left, int top, int right, int bottom, const char* pszText,
                     CBitmapFont* pFont, uint32_t dwAlign)
{
    CDDStatic* p = new CDDStatic(left, top, right, bottom, pszText, WS_VISIBLE | dwAlign);
    p->SetFonts(pFont, nullptr);
    if (nId) p->SetId(nId);
    pParent->AddChild(p);
    return p;
}

} // namespace

// Mode 0 only shows the current item: it gets no Back button and an empty permission word, which
// turns away the editing steps behind the buttons.
CLobbySettingScreen::CLobbySettingScreen(int nMode)
{
    m_Info = MakeLobbyGameInfo();
    // The item the player is in (an empty one is made for an id the lobby does not know yet):
    // a new item inherits its settings, the parts the room fixes among them.
    const CLobbyItem& current = g_LobbyModel.m_Items[g_LobbyModel.m_dwCurrentItem];
    // From here on the screen works on its own copy, so leaving with Back changes nothing in the
    // lobby model.
    m_Item = current;
    // A block that is too short is not copied at all; the defaults from MakeLobbyGameInfo then
    // stay in force.
    if (current.m_Block.size() >= kLobbyGameInfoSize) {
        std::memcpy(&m_Info, current.m_Block.data(), kLobbyGameInfoSize);
        // The copy is a whole block whatever its sender's size word said, so that nothing
        // written past that size is lost when it is stored again.
        m_Info.dwSize = kLobbyGameInfoSize;
        // Byte 63 is the last of the landscape name. Ending the text here keeps later readers of
        // abArena inside the block.
        m_Info.abArena[63] = 0;
    }
    // Only the kind bits are replaced; the other inherited flags stay. Mode 4 opened from within a
    // room thus gives a tournament that keeps the parts the room had settled.
    if (nMode != 0) m_Info.dwFlags = (m_Info.dwFlags & ~uint32_t(LOBBYITEM_KIND_MASK)) | (uint32_t(nMode) & LOBBYITEM_KIND_MASK);
    m_nMode = int32_t(m_Info.dwFlags & LOBBYITEM_KIND_MASK);
    if (m_nMode == 0) m_nMode = 1;

    LoadBackgroundModels("setting");
    AddOKButton();
    if (nMode != 0) AddBackButton();

    // A part whose flag is already set was inherited, and its permission is withheld. The flags
    // are tested only here, before any editing, so a part chosen on this screen can still be
    // changed again.
    if (nMode != 0) {
        m_dwAllowed |= LSET_MAY_CREATE;
        if (!(m_Info.dwFlags & LOBBYINFO_PLAY_STYLE)) m_dwAllowed |= LSET_MAY_CHOOSE_PLAY_STYLE;
        if (!(m_Info.dwFlags & LOBBYINFO_STYLE)) m_dwAllowed |= LSET_MAY_CHOOSE_OPTIONS;
        m_dwAllowed |= LSET_CREATING;
        if (m_nMode & LOBBYITEM_TOURNAMENT) m_dwAllowed |= LSET_MAY_EDIT_TOURNAMENT;
        if (!(m_Info.dwFlags & LOBBYINFO_LANDSCAPE)) m_dwAllowed |= LSET_MAY_CHOOSE_ARENA;
    }

    CBitmapFont* pMenuFont = GetMenuFont(kMenuFont);
    AddStatic(this, 0, 303, 23, 403, 48, GetGameText(738), pMenuFont, SS_RIGHT);
    // The edit field and the plain text share the id LSET_NAME, so Refresh can set the name
    // without knowing which of them exists.
    if (m_dwAllowed & LSET_MAY_CREATE) {
        CDDEdit* pName = new CDDEdit(410, 20, 610, 45, "", LSET_NAME, kNameChars);
        pName->SetStyle(WS_VISIBLE | WS_TABSTOP);
        pName->SetFonts(pMenuFont, pMenuFont);
        AddChild(pName);
    } else {
        AddStatic(this, LSET_NAME, 410, 23, 610, 48, "", pMenuFont, SS_LEFT);
    }
    AddTextButton("GAME TYPE", LSET_GAME_TYPE, 0, 0);
    AddStatic(this, LSET_FORMAT, 180, 80, 630, 105, "", pMenuFont, SS_LEFT);
    AddTextButton("PLAY STYLE", LSET_PLAY_STYLE, 0, 0);
    AddStatic(this, LSET_PLAY_STYLE_TEXT, 180, 127, 630, 152, "", pMenuFont, SS_LEFT);
    AddTextButton("GAME OPTIONS", LSET_OPTIONS, 0, 0);
    AddStatic(this, LSET_OPTIONS_TEXT, 180, 173, 630, 198, "", pMenuFont, SS_LEFT);
    AddStatic(this, LSET_DETAILS, 174, 217, 630, 304, "", g_pDDFonts[kHudFont], SS_LEFT);
    // The tournament row exists only for a tournament or for a game that carries the tournament
    // format, which is why Refresh looks for its text control before filling it.
    const uint32_t dwKind = m_Info.dwFlags & LOBBYITEM_KIND_MASK;
    if ((dwKind & LOBBYITEM_TOURNAMENT) ||
        ((dwKind & LOBBYITEM_GAME) && (m_Info.dwFlags & LOBBYINFO_TOURNAMENT_FORMAT))) {
        AddTextButton("TOURNAMENT", LSET_TOURNAMENT, 0, 0);
        AddStatic(this, LSET_TOURNAMENT_TEXT, 180, 318, 630, 360, "", pMenuFont, SS_LEFT);
    }
    AddTextButton("ARENA", LSET_ARENA, 0, 0);
    m_pPreview = new LandscapePreview(170, 375, 400, 455, LSET_PREVIEW, true);
    AddChild(m_pPreview);
    AddStatic(this, 0, 30, 224, 165, 249, GetGameText(980), GetMenuFont(kSmallFont), SS_RIGHT);
    AddStatic(this, LSET_ARENA_PROMPT, 175, 400, 400, 425, "", pMenuFont, SS_CENTER);
    AddStatic(this, LSET_ARENA_NOTE, 400, 400, 639, 425, "", pMenuFont, SS_CENTER);
}

CLobbySettingScreen::~CLobbySettingScreen() = default;

// A control this mode did not create is passed over quietly. Font 0 leaves the font as it is, so a
// line set to the highlight font keeps it until a call names another.
void CLobbySettingScreen::SetText(int nId, const char* pszText, int nFont)
{
    CDDWindow* pControl = GetDlgItem(nId);
    if (!pControl) return;
    if (nFont) pControl->SetFonts(GetMenuFont(nFont), nullptr);
    pControl->SetText(pszText);
}

// GetLobbyGameSettings reads m_Item and not m_Info, so this has to run before it whenever m_Info
// may have changed.
void CLobbySettingScreen::StoreInfo()
{
    m_Item.SetGameInfo(reinterpret_cast<const uint8_t*>(&m_Info), sizeof m_Info);
}

int CLobbySettingScreen::Run()
{
    Refresh();
    const int nResult = DoModal();
    // Posted only after the modal loop has ended, then reset, so that a second Run does not send
    // the same command again.
    if (m_nPassedOn) PostMessageA(g_hwndMain, WM_COMMAND, WPARAM(m_nPassedOn), 0);
    m_nPassedOn = 0;
    return nResult;
}

// Brings all texts, the preview and the OK button in line with m_Info. Every editing step must end
// here, since the steps themselves change only data and flags.
void CLobbySettingScreen::Refresh()
{
    // The name comes from m_Item, so typed text survives a refresh only because WndProc copies it
    // there on the edit field's commands.
    SetText(LSET_NAME, m_Item.m_strName.c_str(), 0);
    StoreInfo();
    CGameSettings settings;
    GetLobbyGameSettings(&settings, m_Item);
    char sz[kDescribeSize];
    settings.Describe(sz, sizeof sz, false, 1, true);
    SetText(LSET_FORMAT, sz, 0);
    // What is fixed or chosen is shown; what is not yet is asked for.
    struct Line {
        int nId;
        uint32_t dwFlag;
        unsigned nPart;
        int nPrompt;
    };
    // Both lines name their font in either case, because an earlier refresh may have left the
    // other one set: a line that showed its highlighted prompt must go back to the menu font once
    // the part is chosen.
    for (const Line& line : {Line{LSET_PLAY_STYLE_TEXT, LOBBYINFO_PLAY_STYLE, 2, 763},
                             Line{LSET_OPTIONS_TEXT, LOBBYINFO_STYLE, 4, 762}}) {
        if (m_Info.dwFlags & line.dwFlag) {
            settings.Describe(sz, sizeof sz, false, line.nPart, true);
            SetText(line.nId, sz, kMenuFont);
        } else {
            std::snprintf(sz, sizeof sz, "<<< %s", GetGameText(line.nPrompt));
            SetText(line.nId, sz, kMenuFontHighlight);
        }
    }
    if ((m_Info.dwFlags & LOBBYINFO_TOURNAMENT_FORMAT) && GetDlgItem(LSET_TOURNAMENT_TEXT)) {
        // A count of 0 marks a tournament that has not been filled in yet; the same test keeps the
        // OK button hidden below.
        if (m_Info.dwCount != 0) {
            const std::time_t start =
                std::time_t(LobbyTimeToLocal(m_Info.dwStartTime, g_LobbyModel.m_nClockDifference));
            std::tm t{};
            localtime_r(&start, &t);
            char szDate[64];
            if (!asctime_r(&t, szDate)) szDate[0] = 0;
            // Whole days only: a difference of 259,200 seconds gives 3, and one second less gives
            // 2. Both values are widened first, so an end below the daily time gives a negative
            // number instead of wrapping round.
            const int nDays = int((int64_t(m_Info.dwEndTime) - int64_t(m_Info.dwDailyTime)) / 86400);
            std::snprintf(sz, sizeof sz, "%s=%s, %s=%d %s, %s=%d, %s=%s", GetGameText(735), szDate, GetGameText(736),
                          nDays, GetGameText(536), GetGameText(737), int(int32_t(m_Info.dwCount)), GetGameText(740),
                          GetGameText((m_Info.dwTournamentFlags & LOBBYTOURN_OPEN_LANDSCAPE) ? 166 : 167));
            // asctime_r ends its text with a newline, which would split the line in the middle,
            // right after the date.
            for (char* p = sz; *p; ++p)
                if (*p == '\r' || *p == '\n') *p = ' ';
            SetText(LSET_TOURNAMENT_TEXT, sz, 0);
        } else {
            SetText(LSET_TOURNAMENT_TEXT, "???", 0);
        }
    }
    if (m_Info.dwFlags & LOBBYINFO_STYLE) settings.Describe(sz, sizeof sz, false, 8, true);
    else sz[0] = 0;
    SetText(LSET_DETAILS, sz, 0);
    CDDWindow* pPrompt = GetDlgItem(LSET_ARENA_PROMPT);
    if (HasLandscape()) {
        ShowControl(pPrompt, false);
        SetText(LSET_ARENA_PROMPT, " ", 0);
    } else {
        // An open landscape keeps its notice under the preview.
        const bool bOpen = (m_Info.dwTournamentFlags & LOBBYTOURN_OPEN_LANDSCAPE) != 0;
        SetText(LSET_ARENA_PROMPT, GetGameText(bOpen ? 740 : 814), kMenuFontHighlight);
        ShowControl(pPrompt, true);
    }
    UpdatePreview();
    // A tournament needs its play style, its options and a count before it can be accepted. With
    // an empty permission word the button is left alone, so a screen opened only to look can still
    // be closed with OK.
    if ((m_nMode & LOBBYITEM_TOURNAMENT) && m_dwAllowed != 0) {
        const uint32_t dwBoth = LOBBYINFO_PLAY_STYLE | LOBBYINFO_STYLE;
        ShowMenuButton(this, IDOK, (m_Info.dwFlags & dwBoth) == dwBoth && m_Info.dwCount != 0);
    }
    Draw(true);
}

void CLobbySettingScreen::UpdatePreview()
{
    if (!m_pPreview) return;
    if (!HasLandscape()) {
        // A landscape given up (an open landscape) is not shown any longer.
        m_pPreview->Clear();
        return;
    }
    // The stored words are scaled so that a size of 3000 and a height of 1000, the values
    // ChooseArena starts from, both give 1.0; a size of 6000 gives 2.0.
    m_pPreview->ResetView();
    m_pPreview->LoadLandscape(reinterpret_cast<const char*>(m_Info.abArena),
                              float(ArenaWord(m_Info, kArenaSizeAt)) / 3000.0f,
                              float(ArenaWord(m_Info, kArenaHeightAt)) / 1000.0f);
}

void CLobbySettingScreen::ShowAgain()
{
    Refresh();
    ShowControl(this, true);
    Draw(true);
}

// The preview is emptied as well as hidden, so whoever shows the screen again must also call
// UpdatePreview or Refresh to load the landscape back.
void CLobbySettingScreen::HideForSubScreen()
{
    ShowControl(this, false);
    if (m_pPreview) m_pPreview->Clear();
}

// Takes the front end's commands, 19000 to 19099. Two of them bring this screen back and 19023
// opens the landscape selection. The screen is hidden first in every case, so a branch that stays
// here has to show it again.
void CLobbySettingScreen::OnFrontEndCommand(int nId)
{
    if (IsVisible()) HideForSubScreen();
    switch (nId) {
    case 19022:
    case 19056: ShowAgain(); break;
    case 19023: ChooseArena(); break;
    default:
        // Not a step of this screen: the screen ends (nothing is created) and the command goes
        // to the main window once its loop is over. While the screen runs, the main window
        // hands every command back to it, and the loop drops what arrives as it ends.
        m_nPassedOn = nId;
        EndDialog(2);
        break;
    }
}

void CLobbySettingScreen::ChooseGameType()
{
    if (!(m_dwAllowed & LSET_MAY_CHOOSE_TYPE)) return;
}

void CLobbySettingScreen::ChoosePlayStyle()
{
    if (!(m_dwAllowed & LSET_MAY_CHOOSE_PLAY_STYLE)) return;
    HideForSubScreen();
    const int nChoice = RunButtonMenu("playsty.bmp", nullptr, "Skirmish", "Full Strategy", "Back", nullptr, nullptr);
    // The buttons answer 101 and 102, which become play style 0 for Skirmish and 1 for Full
    // Strategy. Any other answer, Back among them, leaves the block as it was.
    if (nChoice == 101 || nChoice == 102) {
        m_Info.nPlayStyle = nChoice - 101;
        m_Info.dwFlags |= LOBBYINFO_PLAY_STYLE;
        // Skirmish rules out some options, so their bits are cleared together with the choice, and
        // the unit part of the block is marked to match. The unit flags lie in a byte array, hence
        // the copy out and back.
        if (m_Info.nPlayStyle == 0) {
            m_Info.nOptions &= ~OPT_SKIRMISH_CLEARS;
            int32_t nUnitFlags = 0;
            std::memcpy(&nUnitFlags, m_Info.abUnit + kUnitFlagsAt, 4);
            nUnitFlags |= UNITFLAG_SKIRMISH;
            std::memcpy(m_Info.abUnit + kUnitFlagsAt, &nUnitFlags, 4);
        }
    }
    ShowControl(this, true);
    Refresh();
}

void CLobbySettingScreen::ChooseGameOptions()
{
    if (!(m_dwAllowed & LSET_MAY_CHOOSE_OPTIONS)) return;
    HideForSubScreen();
    // Kept aside and put back after the menu, so that storing the game options cannot alter what
    // the tournament window has set.
    const uint32_t dwTournamentFlags = m_Info.dwTournamentFlags;
    StoreInfo();
    CGameSettings copy;
    GetLobbyGameSettings(&copy, m_Item);
    {
        // The menu edits the copy, and only OK carries it into m_Info. The inner scope destroys
        // the menu before this screen is shown again.
        CGameTypeMenu screen(&copy);
        if (screen.DoModal() == IDOK) {
            m_Info.dwFlags |= LOBBYINFO_STYLE | LOBBYINFO_OPTIONS;
            StoreLobbyGameOptions(copy, &m_Info);
        }
    }
    m_Info.dwTournamentFlags = dwTournamentFlags;
    ShowControl(this, true);
    Refresh();
}

void CLobbySettingScreen::EditTournament()
{
    if (!(m_dwAllowed & LSET_MAY_EDIT_TOURNAMENT)) return;
    // The window works on a copy of the whole block, but only the five tournament fields are taken
    // back, and only on OK.
    LobbyGameInfo copy = m_Info;
    {
        CTournamentOptionsScreen screen(&copy);
        if (screen.DoModal() == IDOK) {
            m_Info.dwTournamentFlags = copy.dwTournamentFlags;
            m_Info.dwStartTime = copy.dwStartTime;
            m_Info.dwDailyTime = copy.dwDailyTime;
            m_Info.dwEndTime = copy.dwEndTime;
            m_Info.dwCount = copy.dwCount;
            SetOpenLandscape((m_Info.dwTournamentFlags & LOBBYTOURN_OPEN_LANDSCAPE) != 0);
        }
    }
    // An open landscape and a chosen one exclude each other: dropping the flag makes HasLandscape
    // false, so the preview empties and the prompt appears.
    if (m_Info.dwTournamentFlags & LOBBYTOURN_OPEN_LANDSCAPE) {
        m_Info.dwFlags &= ~uint32_t(LOBBYINFO_LANDSCAPE);
        UpdatePreview();
    }
    Refresh();
}

// Keeps the tournament flag and the prompt in step. It does not touch LOBBYINFO_LANDSCAPE; the
// callers set or clear that themselves.
void CLobbySettingScreen::SetOpenLandscape(bool bOn)
{
    if (bOn) m_Info.dwTournamentFlags |= LOBBYTOURN_OPEN_LANDSCAPE;
    else m_Info.dwTournamentFlags &= ~uint32_t(LOBBYTOURN_OPEN_LANDSCAPE);
    CDDWindow* pPrompt = GetDlgItem(LSET_ARENA_PROMPT);
    if (bOn) SetText(LSET_ARENA_PROMPT, GetGameText(740), 0);
    ShowControl(pPrompt, bOn);
}

void CLobbySettingScreen::ChooseArena()
{
    // Without a landscape the size and height words may hold anything, so the selection starts
    // from the neutral scale.
    if (!HasLandscape()) {
        SetArenaWord(&m_Info, kArenaHeightAt, 1000);
        SetArenaWord(&m_Info, kArenaSizeAt, 3000);
    }
    HideForSubScreen();
    CGameSetup setup;
    setup.Reset();
    // Copies all 80 bytes, running on from the name into the player, size, height and reserved
    // fields behind it; the assertions at the top guarantee that these lie in the same order.
    std::memcpy(setup.m_Settings.m_szLandscapeName, m_Info.abArena, kArenaBlockSize);
    setup.m_Settings.m_szLandscapeName[63] = 0;
    g_dwFixedSettings |= kFixedLandscape;
    const bool bChosen = RunLandscapeSelectScreen(&setup);
    if (m_pPreview) m_pPreview->ResetView();
    ShowControl(this, true);
    if (bChosen) {
        m_Info.dwFlags |= LOBBYINFO_LANDSCAPE;
        std::memcpy(m_Info.abArena, setup.m_Settings.m_szLandscapeName, kArenaBlockSize);
        m_Info.abArena[63] = 0;
        SetOpenLandscape(false);
    }
    // The bit was set for the selection alone. Afterwards it follows the result: backing out with
    // no landscape chosen clears it again.
    if (HasLandscape()) g_dwFixedSettings |= kFixedLandscape;
    else g_dwFixedSettings &= ~kFixedLandscape;
    UpdatePreview();
    Refresh();
}

LRESULT CLobbySettingScreen::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        const int nId = LOWORD(wParam);
        // Front-end commands are caught before the screen's own ids and do not reach CMenuScreen.
        if (nId >= 19000 && nId <= 19099) {
            OnFrontEndCommand(nId);
            return 1;
        }
        switch (nId) {
        case IDOK:
            // A tournament's OK shows only once it is complete; a hidden one (Return) does nothing.
            if (!IsMenuButtonShown(this, IDOK)) return 1;
            StoreInfo();
            EndDialog(1);
            return 1;
        case IDCANCEL: EndDialog(2); return 1;
        case LSET_GAME_TYPE: ChooseGameType(); return 1;
        case LSET_PLAY_STYLE: ChoosePlayStyle(); return 1;
        case LSET_OPTIONS: ChooseGameOptions(); return 1;
        case LSET_TOURNAMENT: EditTournament(); return 1;
        case LSET_ARENA:
        case LSET_PREVIEW:
            // The landscape selection comes back here as the front end's step.
            if (m_dwAllowed & LSET_MAY_CHOOSE_ARENA) PostMessageA(g_hwndMain, WM_COMMAND, 19023, 0);
            return 1;
        // Copies the text on any command from the edit field, so m_Item already holds the name
        // when OK or a refresh needs it.
        case LSET_NAME:
            if (m_dwAllowed & LSET_MAY_CREATE) {
                char szName[kNameChars + 1] = {};
                GetDlgItemText(LSET_NAME, szName, sizeof szName);
                m_Item.m_strName = szName;
            }
            return 1;
        default: break;
        }
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}
