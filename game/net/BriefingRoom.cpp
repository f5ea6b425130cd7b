/*
 * Runs the modal briefing room and carries its outcome into a match. The screen is drawn from the
 * player table g_NetPlayers, and a player's actions go to the game host as messages. When these
 * have been applied and delivered back, the On...Message methods refresh the controls or end the
 * dialog. EnterBriefingRoom wraps this: result 1 builds the set-up and lets the host start the
 * match, while another result clears the rows and closes the session. A guest then holds the
 * host's start message against his table in AcceptStartMessage. At idle, g_bBriefingActive,
 * g_bNeedsPlayerSetup and g_dwFixedSettings decide whether another screen must open first.
 */
#include "net/BriefingRoom.h"

#include "gui/DDControls.h"
#include "gui/MenuParts.h"
#include "gui/MessageBox.h"
#include "gui/ToolTip.h"
#include "lobby/LobbySeams.h"
#include "match/Countries.h"
#include "match/GameMessage.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "net/BriefingMessages.h"
#include "net/ChatControls.h"
#include "net/ConnectRequest.h"
#include "net/GameTransport.h"
#include "net/LockStep.h"
#include "net/NetDPlay.h"
#include "net/NetSeams.h"
#include "net/PlayerTable.h"
#include "setup/Camouflage.h"
#include "setup/LandscapePreview.h"
#include "setup/PlayerSetup.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"

#include "3derr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// Set by the room's constructor and reset by its destructor, so it is null whenever no room
// exists.
CBriefingRoom* g_pBriefingRoom = nullptr;
// 1 while the room's dialog runs, except while the player set-up screen opened by command 19022
// covers it.
uint8_t g_bBriefingRoomOpen = 0;
// While this is 0 the idle check opens no further screen. It is cleared before the settings window
// or the player set-up takes over and set again on return.
uint8_t g_bBriefingActive = 1;
// Set on entry when the local row has no announced camouflage, and again when the host clears this
// player's art. It makes the idle check consider the player set-up.
uint8_t g_bNeedsPlayerSetup = 0;

namespace {

constexpr uint32_t kTraceCategory = 1;
// SendToGameHost drops anything longer without a trace. The header's limits for packed pictures,
// 32768 and 65536 bytes, lie above it, so a large picture does not pass through that function.
constexpr size_t kMaxRelayedMessage = 8192;
// The parts of the game a host must have settled in g_dwFixedSettings before he may stay in the
// room. The tournament flags are not among them.
constexpr uint32_t kSettledParts = FIXED_GAME_FORMAT | FIXED_PLAY_STYLE | FIXED_STYLE | FIXED_ARENA;
constexpr COLORREF kText = 0xE0E0E0;
constexpr COLORREF kClear = 0xFFFFFFFF;

// A guest's room ended with the host's start: the start message that follows is held against
// the table.
bool s_bStartAwaited = false;

// A DPID of 0 stands for no player: without the first test a table whose two ids are both still 0
// would count as the host's.
bool IsTableHost(const CNetPlayerTable& table) { return table.m_dpidLocal != 0 && table.m_dpidLocal == table.m_dpidHost; }

// Null when the table has no row for this machine. The pointer leads into the table itself, so
// fetch it again after anything that may add or remove rows, as EditPlayerSetup does after its
// screen.
CNetPlayerInfo* LocalRow()
{
    const int n = g_NetPlayers.FindPlayer(g_NetPlayers.m_dpidLocal);
    return n >= 0 ? &g_NetPlayers.m_Rows[size_t(n)] : nullptr;
}

// The id stays -1 unless the label's text is set later by id, as it is for the country and the
// settings text.
CDDStatic* AddLabel(CDDWindow* pParent, int left, int top, int right, int bottom, const char* pszText, int nFont,
                    uint32_t dwStyle, int nId = -1)
{
    CDDStatic* p = new CDDStatic(left, top, right, bottom, pszText, WS_VISIBLE | dwStyle);
    p->SetFonts(GetMenuFont(nFont), GetMenuFont(nFont));
    p->SetColors(kText, kClear);
    p->SetId(nId);
    pParent->AddChild(p);
    return p;
}

// An option that is not to be shown is still added to the parent with its id; it merely loses
// WS_VISIBLE.
CDDCheckBox* AddOption(CDDWindow* pParent, int top, int nText, int nId, bool bVisible)
{
    CDDCheckBox* p = new CDDCheckBox(488, top, 620, top + 20, GetGameText(nText), nId);
    p->SetFonts(GetMenuFont(2), GetMenuFont(3));
    p->SetColors(COLORREF(-1), COLORREF(-1));
    if (!bVisible) p->SetStyle(p->GetStyle() & ~WS_VISIBLE);
    pParent->AddChild(p);
    return p;
}

// The session's description with joining open to that many players; the player count of a
// session never falls below the players in it.
void SetSessionPlayers(DWORD dwMaxPlayers, bool bOpenJoining)
{
    DPSESSIONDESC2 desc = g_LocalDPlay.GetSessionDesc();
    // A size of zero means there is no description to change, so nothing is sent back.
    if (desc.dwSize == 0) return;
    // False does not close joining; it leaves the flag as the session has it.
    if (bOpenJoining) desc.dwFlags &= ~DWORD(DPSESSION_JOINDISABLED);
    // Asked for 2 players with 3 rows in the table, this sets 3.
    desc.dwMaxPlayers = std::max<DWORD>(dwMaxPlayers, DWORD(g_NetPlayers.m_Rows.size()));
    g_LocalDPlay.SetSessionDesc(desc);
}

// The room's chat history shows each line as soon as it is added.
class CRoomChatList : public CChatListBox {
public:
    using CChatListBox::CChatListBox;
    void AddLine(int32_t dpidSpeaker, const char* pszText) override
    {
        // The base class stores the line first, so the drawing that follows already contains it.
        CChatListBox::AddLine(dpidSpeaker, pszText);
        if (IsVisible()) Draw(true);
    }
};

// A system message lies in the game connection's receive buffer: what it may hold is what lies
// between it and the buffer's end (nothing for a message from elsewhere).
size_t SystemMessageBytes(const void* pMessage)
{
    const auto* p = static_cast<const uint8_t*>(pMessage);
    const uint8_t* pBegin = g_pReceiveBuffer.data();
    // A pointer exactly at the buffer's end is refused too. In a buffer of 1000 bytes a message at
    // offset 600 gives 400, which is an upper bound and not the message's own length.
    if (!p || !pBegin || p < pBegin || p >= pBegin + g_pReceiveBuffer.size()) return 0;
    return size_t(pBegin + g_pReceiveBuffer.size() - p);
}

} // namespace

// ---- Messages ------------------------------------------------------------------------------

void SendToGameHost(const void* pMessage, size_t cbMessage)
{
    // The lower bound guarantees a whole message header for whatever reads the message next.
    if (!pMessage || cbMessage < kGameMessageHeaderSize || cbMessage > kMaxRelayedMessage) return;
    SendRelayed(pMessage, cbMessage);
}

// Asks for the bits in dwMask to take their values from dwValue: a mask of NETROW_READY with value
// 0 takes readiness back. The local table is not touched here; it changes when the message is
// applied.
void SendRoomFlags(int32_t dpid, uint32_t dwMask, uint32_t dwValue)
{
    const std::vector<uint8_t> m = FlagsMessage(dpid, dwMask, dwValue);
    SendToGameHost(m.data(), m.size());
}

void SendJoinTeam(int32_t dpidMember, int32_t dpidOwner)
{
    const std::vector<uint8_t> m = JoinTeamMessage(dpidMember, dpidOwner);
    SendToGameHost(m.data(), m.size());
}

// ---- Rules ---------------------------------------------------------------------------------

bool IsStartAllowed(const CNetPlayerTable& table)
{
    const size_t nRows = table.m_Rows.size();
    // A room with a single player cannot start, whatever the settings say.
    if (nRows < 2) return false;
    // Each player must be ready, have announced his camouflage and have custom art that clashes
    // with nobody's. One row that fails is enough to refuse the start.
    for (const CNetPlayerInfo& row : table.m_Rows)
        if (!(row.m_dwFlags & NETROW_READY) || !(row.m_dwFlags & NETROW_ANNOUNCED_CAMO) ||
            !table.IsCustomArtUnique(row.m_dpid))
            return false;
    const int nCount = table.m_Settings.m_nPlayerCount;
    // The team rule counts only when the room holds exactly the number of players in the settings.
    // With a setting of 4 and 4 rows, one shared team is refused; with 3 rows the test is skipped
    // and one team may start.
    if (int(nRows) == nCount && nCount >= 2 && nCount <= 8) {
        // FindTeamOf gives the row index of the team's owner, so equal results mean the same team.
        const int nFirstTeam = table.FindTeamOf(table.m_Rows.front().m_dpid);
        bool bOneTeam = true;
        for (const CNetPlayerInfo& row : table.m_Rows) bOneTeam = bOneTeam && table.FindTeamOf(row.m_dpid) == nFirstTeam;
        if (bOneTeam) return false;
    }
    return true;
}

// Gives the FIXED_ bits handed to the settings window. A guest gets -1, which has all bits set,
// and a host outside the lobby gets 0. In the lobby the game format is fixed in any case and the
// block flags add to it: 0x300 adds the play style and the style.
int SettingsPermissionMask(bool bHost, bool bLobby, uint32_t dwBlockFlags)
{
    if (!bHost) return -1;
    if (!bLobby) return 0;
    int nMask = FIXED_GAME_FORMAT;
    if (dwBlockFlags & 0x100) nMask |= FIXED_PLAY_STYLE;
    if (dwBlockFlags & 0x200) nMask |= FIXED_STYLE;
    if (dwBlockFlags & 0x2000) nMask |= FIXED_ARENA;
    if (dwBlockFlags & 0x1000) nMask |= FIXED_TOURNAMENT_FLAGS;
    if (dwBlockFlags & 0x800) nMask |= FIXED_ALL;
    return nMask;
}

// ---- The guest's check of the start ------------------------------------------------------

std::string DescribeStartDifference(const CNetPlayerTable& table, const StartGameMessage& start)
{
    // The table's players in the order the set-up gives them player numbers.
    std::vector<const CNetPlayerInfo*> rows;
    for (const CNetPlayerInfo& row : table.m_Rows) rows.push_back(&row);
    // Stable, so rows with equal sort keys keep their order in the table.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const CNetPlayerInfo* a, const CNetPlayerInfo* b) { return a->m_nSortKey < b->m_nSortKey; });
    char szWhy[256] = {};
    const int nHumans = start.setup.m_nHumans;
    // The counts must agree before the loop runs, because it uses one index for both the host's
    // list and the sorted rows.
    if (nHumans != int(rows.size()) || nHumans < 0 || nHumans > int(kMaxNetPlayers)) {
        std::snprintf(szWhy, sizeof szWhy, "the host starts %d players, this machine's room has %d", nHumans,
                      int(rows.size()));
        return szWhy;
    }
    for (int i = 0; i < nHumans; ++i) {
        const int32_t dpid = start.adpidPlayers[i];
        if (dpid == rows[size_t(i)]->m_dpid) continue;
        // Tells a stranger from a player with another number. If the host lists 10, 20, 30 and
        // this room has 10, 30, 20, the second place differs: DPID 20 is found at index 2, so the
        // text says the host makes him player 2 and this room player 3.
        const auto here = std::find_if(rows.begin(), rows.end(), [dpid](const CNetPlayerInfo* p) { return p->m_dpid == dpid; });
        if (here == rows.end())
            std::snprintf(szWhy, sizeof szWhy, "the host's player %d (DPID %d) is not in this machine's room", i + 1,
                          int(dpid));
        else
            std::snprintf(szWhy, sizeof szWhy, "the host makes %.63s player %d, this machine's room player %d",
                          (*here)->m_szName, i + 1, int(here - rows.begin()) + 1);
        return szWhy;
    }
    // An empty text means that both sides have the same players in the same order.
    return {};
}

// True passes the message on to the start handler, also when this function has no opinion on it.
// False comes back only after this machine has left the session.
bool AcceptStartMessage(const CGameMessage* pMessage)
{
    if (!pMessage || pMessage->nType != kStartMessageType) return true;
    // Only a guest whose room ended with the start has a table to hold it against.
    if (!s_bStartAwaited || IsTableHost(g_NetPlayers)) return true;
    // Only the host's start can make this machine leave; any other sender's is the start
    // handler's to drop.
    if (pMessage->nSender != g_dpidSessionHost) return true;
    StartGameMessage start;
    // A message that cannot be read is the start handler's to drop.
    if (!start.Read(reinterpret_cast<const uint8_t*>(pMessage), size_t(pMessage->nSize))) return true;
    // A start that names this machine as its host is not held against the table.
    if (start.dpidHost == g_NetPlayers.m_dpidLocal) return true;
    // The host's numbering decides: holding the same players, this room takes it.
    const int nHumans = std::clamp(int(start.setup.m_nHumans), 0, int(kMaxNetPlayers));
    // A count out of range has been altered by the clamp, so the comparison fails and
    // TakeNumbering is not called with it. The check below then works on the table as it stands
    // after any renumbering.
    if (nHumans == start.setup.m_nHumans && g_NetPlayers.TakeNumbering(start.adpidPlayers, nHumans))
        g_BugTrace.Printf(kTraceCategory, "The room takes the host's numbering of its %d players", nHumans);
    const std::string why = DescribeStartDifference(g_NetPlayers, start);
    if (why.empty()) return true;
    g_BugTrace.Printf(kTraceCategory, "Start refused: %s", why.c_str());
    EngineTrace("The host's start is refused: %s", why.c_str());
    // Without an acknowledgement the host starts nothing; the session hears this player leave.
    LeaveUnstartedMatch(why.c_str(), 19004);
    return false;
}

// Takes the session, the network flags, the fixed settings and the rows down before the message
// box appears, so the player reads the reason with nothing of the match left behind it. In lobby
// mode command 19010 replaces nNextCommand.
void LeaveUnstartedMatch(const char* pszWhy, int nNextCommand)
{
    s_bStartAwaited = false;
    g_LocalDPlay.Close();
    // Messages still waiting belong to the session that was just closed.
    ClearQueuedNetworkMessages();
    g_bNetworkGame = 0;
    g_bNetworkPlay = 0;
    g_dwFixedSettings = 0;
    g_NetPlayers.m_Rows.clear();
    ShowMessageBox(g_hwndMain, MB_OK | MB_ICONERROR, "The match cannot start: %s.", pszWhy);
    PostFrontEndCommand(g_bLobbyMode ? 19010 : nNextCommand);
}

// Sets the flag from elsewhere. AcceptStartMessage does not clear it when it lets a message pass;
// it stands until the room is entered again, an unstarted match is left or this is called.
void AwaitStartFromRoom(bool bAwaited) { s_bStartAwaited = bAwaited; }

// ---- Running the room ----------------------------------------------------------------------

bool IsBriefingRoomOpen() { return g_bBriefingRoomOpen != 0; }

bool RunBriefingRoom()
{
    CBriefingRoom* pRoom = new CBriefingRoom;
    g_bBriefingRoomOpen = 1;
    const int nResult = pRoom->DoModal();
    g_bBriefingRoomOpen = 0;
    delete pRoom;
    // Only the start message ends the dialog with 1. The room is deleted by now, so the global
    // pointers to it are already cleared.
    return nResult == 1;
}

bool EnterBriefingRoom()
{
    g_bBriefingActive = 1;
    const CNetPlayerInfo local = g_NetPlayers.GetLocalPlayerInfo();
    g_bNeedsPlayerSetup = (local.m_dwFlags & NETROW_ANNOUNCED_CAMO) ? 0 : 1;
    // The next start message starts a match again.
    ClearMatchStartedFlag();
    s_bStartAwaited = false;
    const bool bStart = RunBriefingRoom();
    // Asked after the room has run, because the host can change meanwhile: a guest learns it from
    // a message, and being removed from the game sets m_dpidHost to 0.
    const bool bHost = IsTableHost(g_NetPlayers);
    if (!bStart) {
        g_dwFixedSettings = 0;
        g_NetPlayers.m_Rows.clear();
        // In lobby mode a host who leaves still reports, with false, that no game started.
        if (bHost && g_bLobbyMode) ReportLobbyGameStart(false);
        // Whoever leaves the room leaves the game's session with it.
        g_LocalDPlay.Close();
        return false;
    }
    int32_t adpidPlayers[8] = {};
    CGameSetup setup = g_NetPlayers.BuildGameSetup(adpidPlayers);
    for (size_t i = 0; i < g_NetPlayers.m_Rows.size() && i < kMaxNetPlayers; ++i) {
        const CNetPlayerInfo& row = g_NetPlayers.m_Rows[i];
        // From here a row's index serves as the player number, for the local player and for the
        // ping tables alike.
        if (row.m_dpid == g_NetPlayers.m_dpidLocal) g_nLocalPlayer = uint16_t(i);
        // The match starts with ten equal round trips of each player's average.
        const int32_t nAverage = int32_t(AveragePing(row));
        std::fill(std::begin(g_aPlayers[i].m_aPings), std::end(g_aPlayers[i].m_aPings), nAverage);
    }
    g_bIsHost = bHost ? 1 : 0;
    g_dpidHost = g_NetPlayers.m_dpidHost;
    g_BugTrace.Printf(kTraceCategory, "End EnterBriefingRoom() - I am the game host = %d", g_bIsHost);
    g_bNetworkGame = 1;
    g_bNetworkPlay = 1;
    SetNetworkPlayerIds(adpidPlayers);
    // A guest's start is still to come and will be held against his table. The host has nothing to
    // wait for, since he starts the match on the next line.
    s_bStartAwaited = !bHost;
    if (bHost) StartRoomMatchAsHost(setup);
    return true;
}

void StartRoomMatchAsHost(const CGameSetup& setup)
{
    // The set-up screens' way into a match: the start seed from the generator's state.
    g_GameSetup = setup;
    StartMatchFromSetup();
    // A start the players did not all acknowledge began no match.
    if (g_bLobbyMode) ReportLobbyGameStart(HasMatchStarted());
}

// ---- The screen ----------------------------------------------------------------------------

CBriefingRoom::CBriefingRoom()
{
    g_BugTrace.Printf(kTraceCategory, "BriefingRoom Entered");
    g_bNetworkPlay = 1;
    const bool bHost = IsTableHost(g_NetPlayers);
    if (bHost) {
        // Outside the lobby the session opens for 2 players until EditGameSettings raises it to
        // the count in the settings.
        SetSessionPlayers(g_bLobbyMode ? 8 : 2, true);
        // Readiness does not carry over into a new room: the host takes it back for each row, his
        // own included, and IsStartAllowed stays false until all have given it again.
        for (const CNetPlayerInfo& row : g_NetPlayers.m_Rows) SendRoomFlags(row.m_dpid, NETROW_READY, 0);
    }
    g_pBriefingRoom = this;
    g_pBriefingRoomWnd = this;
    m_pToolTips = new CDDToolTipTracker(this, 500);
    AddTextureSubstitution("breif.bmp", "brief.bmp");
    LoadBackgroundModels("brief");
    AddBackButton();
    AddLabel(this, 1, 60, 51, 75, GetGameText(827), 4, 0);
    AddLabel(this, 52, 60, 90, 75, GetGameText(54), 4, 0);
    AddLabel(this, 100, 60, 170, 75, GetGameText(828), 4, SS_CENTER);
    AddLabel(this, 185, 60, 250, 75, GetGameText(497), 4, 0);
    AddLabel(this, 254, 60, 297, 75, GetGameText(829), 4, SS_CENTER);
    AddLabel(this, 300, 60, 350, 75, GetGameText(830), 4, 0);
    AddLabel(this, 468, 165, 635, 190, "", 4, SS_CENTER, IDC_ROOM_COUNTRY);
    m_pPreview = new LandscapePreview(484, 196, 622, 288, IDC_ROOM_PREVIEW, true);
    AddChild(m_pPreview);
    C3DButton* pOK = AddOKButton();
    // RefreshPlayers touches this button on the host's machine only, so a guest's stays hidden and
    // disabled.
    if (!bHost) pOK->SetStyle((pOK->GetStyle() & ~WS_VISIBLE) | WS_DISABLED);

    {
        const CMenuScrollParts parts;
        m_pChatList = new CRoomChatList(8, 300, 384, 400, -1);
        m_pChatList->SetColors(0, 0);
        m_pChatList->SetFonts(g_pDDFonts[4], g_pDDFonts[5]);
        AddChild(m_pChatList);
        m_pChatLine = new CChatEdit(8, 402, 384, 426, -1, m_pChatList, g_dpidLocalPlayer, g_ConnectRequest.m_szPlayerName);
        m_pChatLine->SetFonts(GetMenuFont(2), GetMenuFont(2));
        // Light text on the line's black, which the menu font shows.
        m_pChatLine->SetColors(kText, 0);
        m_pChatLine->SetStyle(m_pChatLine->GetStyle() | WS_TABSTOP);
        // Recipient 0 is DirectPlay's id for all players.
        m_pChatLine->AddRecipient(0);
        AddChild(m_pChatLine);
    }
    for (int i = 0; i < 8; ++i) {
        // All eight rows are made now; RefreshPlayers hides those that have no player.
        m_apRows[i] = new PlayerInfoWnd(i);
        m_apRows[i]->MoveTo(0, 73 + kPlayerRowHeight * i, false);
        AddChild(m_apRows[i]);
    }

    CDDStatic* pTeamLabel = AddLabel(this, 478, 86, 510, 106, GetGameText(346), 2, SS_RIGHT);
    pTeamLabel->SetToolTipText(GetGameText(347));
    pTeamLabel->EnableToolTip();
    CDDEdit* pTeamName = new CDDEdit(514, 86, 620, 106, "", IDC_ROOM_TEAM_NAME, 260);
    pTeamName->SetStyle(WS_VISIBLE | WS_TABSTOP);
    pTeamName->SetFonts(GetMenuFont(2), GetMenuFont(2));
    AddChild(pTeamName);
    AddOption(this, 110, 348, IDC_ROOM_SHARED_ARMY, true);
    AddOption(this, 130, 349, IDC_ROOM_SHARED_CONTROL, false);
    AddOption(this, 150, 350, IDC_ROOM_SHARED_VIEW, false);
    AddTextButton("game settingsb", IDC_ROOM_GAME_SETTINGS, 0, 0);
    AddTextButton("player optionsb", IDC_ROOM_PLAYER_OPTIONS, 0, 0);
    AddLabel(this, 412, 314, 622, 416, "", 2, 0, IDC_ROOM_SETTINGS_TEXT);
    // Must come before RefreshAll, since ShowArena does nothing and RefreshAll draws nothing while
    // the room is not visible.
    SetStyle(GetStyle() | WS_VISIBLE);
    EnableToolTip();
    RefreshAll();
}

CBriefingRoom::~CBriefingRoom()
{
    // The comparison keeps a room that is being destroyed from clearing the pointer to another one
    // that has taken its place.
    if (g_pBriefingRoom == this) g_pBriefingRoom = nullptr;
    if (g_pBriefingRoomWnd == this) g_pBriefingRoomWnd = nullptr;
    delete m_pToolTips;
    m_pToolTips = nullptr;
}

CBitmapFont* CBriefingRoom::GetFont() { return GetMenuFont(2); }

LRESULT CBriefingRoom::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The tool tips see each message first; one they consume does not reach the menu screen.
    if (m_pToolTips && m_pToolTips->WndProc(msg, wParam, lParam)) return 1;
    return CMenuScreen::HandleMessage(msg, wParam, lParam);
}

void CBriefingRoom::ShowRoom(bool bShow)
{
    SetWindowVisible(this, bShow);
    if (bShow) Draw(true);
}

void CBriefingRoom::OnIdle()
{
    CMenuScreen::OnIdle();
    if (m_pToolTips) m_pToolTips->Update();
    CheckPendingScreens();
}

void CBriefingRoom::CheckPendingScreens()
{
    // Nothing opens while another screen is in charge or once the room has its result.
    if (!g_bBriefingActive || GetResult() != 0) return;
    if (IsTableHost(g_NetPlayers)) {
        if ((g_dwFixedSettings & kSettledParts) != kSettledParts) {
            // The host settles the game's settings first.
            g_bBriefingActive = 0;
            WndProc(WM_COMMAND, WPARAM(IDC_ROOM_GAME_SETTINGS), 0);
            return;
        }
    }
    if (!g_bNeedsPlayerSetup) return;
    const CNetPlayerInfo* pLocal = LocalRow();
    if (!pLocal) return;
    // The need alone opens nothing: the row must also lack its announced camouflage, or its custom
    // art must clash with another player's.
    if (!(pLocal->m_dwFlags & NETROW_ANNOUNCED_CAMO) || !g_NetPlayers.IsCustomArtUnique(g_NetPlayers.m_dpidLocal))
        LeaveForCommand(19022);
}

LRESULT CBriefingRoom::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_COMMAND) return CMenuScreen::WndProc(msg, wParam, lParam);
    const int nId = int(LOWORD(wParam));
    const int32_t dpidLocal = g_NetPlayers.m_dpidLocal;
    switch (nId) {
    case 1: {
        const CDDWindow* pOK = GetDlgItem(1);
        // With the button hidden or disabled, as a guest's is, the command falls through to the
        // menu screen's own handling.
        if (!pOK || !pOK->IsVisible() || (pOK->GetStyle() & WS_DISABLED)) break;
        // Pressing OK does not end the room. It sends the start message, and the host's room ends
        // like the guests' when that message arrives in OnApplicationMessage.
        const std::vector<uint8_t> m = DpidMessage(CMD_ROOM_START, dpidLocal);
        SendToGameHost(m.data(), m.size());
        return 1;
    }
    case 2: EndDialog(2); return 1;
    case IDC_ROOM_TEAM_NAME: {
        if (HIWORD(wParam) != EN_CHANGE) return 1;
        CNetPlayerInfo* pLocal = LocalRow();
        if (!pLocal) return 1;
        char szName[261] = {};
        GetDlgItemText(IDC_ROOM_TEAM_NAME, szName, sizeof szName);
        // Written into the row at once, cut to the field's size. Otherwise a refresh before the
        // message is applied would find the old name in the table, and UpdateTeamControls would
        // put it back over what the player typed.
        std::snprintf(pLocal->m_Team.m_szName, sizeof pLocal->m_Team.m_szName, "%s", szName);
        const std::vector<uint8_t> m = TeamMessage(pLocal->m_dpid, pLocal->m_Team);
        SendToGameHost(m.data(), m.size());
        return 1;
    }
    case IDC_ROOM_SHARED_ARMY:
    case IDC_ROOM_SHARED_CONTROL:
    case IDC_ROOM_SHARED_VIEW: {
        // Indexed by the distance from IDC_ROOM_SHARED_ARMY, so the three ids must be consecutive
        // and in this order. UpdateTeamControls holds the same table, and the two must stay alike.
        static const uint32_t kMasks[3] = {NETROW_TEAM_SHARES_SETTINGS, NETROW_NO_CONTROLLERS, NETROW_CHOICE_40};
        const uint32_t dwMask = kMasks[nId - IDC_ROOM_SHARED_ARMY];
        const CDDToggle* pBox = dynamic_cast<const CDDToggle*>(GetDlgItem(nId));
        // A box that cannot be found counts as unchecked and clears the flag.
        SendRoomFlags(dpidLocal, dwMask, pBox && pBox->GetCheck() ? dwMask : 0);
        return 1;
    }
    case IDC_ROOM_GAME_SETTINGS:
    case IDC_ROOM_PREVIEW: EditGameSettings(); return 1;
    case IDC_ROOM_PLAYER_OPTIONS: LeaveForCommand(19022); return 1;
    default:
        if (nId >= kFirstFrontEndCommand && nId <= kLastFrontEndCommand) {
            OnFrontEndCommand(nId);
            return 1;
        }
        break;
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}

void CBriefingRoom::OnFrontEndCommand(int nCommand)
{
    switch (nCommand) {
    case 19022:
        g_bBriefingRoomOpen = 0;
        EditPlayerSetup();
        g_bBriefingRoomOpen = 1;
        break;
    case 19056: Resume(); break;
    default: FrontEndCommand(nCommand); break;
    }
}

void CBriefingRoom::LeaveForCommand(int nCommand)
{
    int32_t adpid[8] = {};
    // The next screen works from this set-up, and Resume later copies the settings back out of it
    // into the table.
    g_GameSetup = g_NetPlayers.BuildGameSetup(adpid);
    PostFrontEndCommand(nCommand);
    ShowRoom(false);
    g_bBriefingActive = 0;
}

void CBriefingRoom::Resume()
{
    ShowRoom(true);
    g_bBriefingActive = 1;
    // Whatever the other screen left in g_GameSetup replaces the table's settings before they are
    // sent.
    g_NetPlayers.m_Settings = g_GameSetup.m_Settings;
    const std::vector<uint8_t> m = SettingsMessage(g_NetPlayers.m_Settings);
    SendToGameHost(m.data(), m.size());
}

void CBriefingRoom::EditGameSettings()
{
    g_bBriefingActive = 0;
    const bool bHost = IsTableHost(g_NetPlayers);
    const int nMask = SettingsPermissionMask(bHost, g_bLobbyMode != 0, GetLobbyGameBlockFlags());
    // Readiness is withdrawn before the window opens, so that the match cannot start while this
    // player is away from the room. EditPlayerSetup does the same.
    SendRoomFlags(g_NetPlayers.m_dpidLocal, NETROW_READY, 0);
    ShowRoom(false);
    if (m_pPreview) m_pPreview->Clear();
    const bool bOk = ShowNetworkSettingsWindow(nMask);
    if (m_pPreview) m_pPreview->ResetView();
    ShowRoom(true);
    if (bHost) {
        // Done after a cancelled window too. A count of 1 becomes 2, one of 9 becomes 8, and the
        // joining flag stays as it is.
        if (!g_bLobbyMode) SetSessionPlayers(DWORD(std::clamp(g_NetPlayers.m_Settings.m_nPlayerCount, 2, 8)), false);
        if (bOk) {
            const std::vector<uint8_t> m = SettingsMessage(g_NetPlayers.m_Settings);
            SendToGameHost(m.data(), m.size());
        } else if ((g_dwFixedSettings & kSettledParts) != kSettledParts) {
            // A host who has not settled the game leaves the room.
            PostMessageA(g_hwndMain, WM_COMMAND, 2, 0);
            // g_bBriefingActive stays 0 on this path, so the idle check does not open the settings
            // again before the posted command 2 closes the room.
            return;
        }
    }
    // ShowArena ignores changes while the room is hidden, so the arena is brought up to date once
    // it is visible again.
    ShowArena();
    g_bBriefingActive = 1;
}

void CBriefingRoom::EditPlayerSetup()
{
    SendRoomFlags(g_NetPlayers.m_dpidLocal, NETROW_READY, 0);
    // The set-up screen edits a separate copy that holds the local player in slot 0, whatever his
    // number in the match. Cancelling therefore leaves his row untouched.
    CGameSetup setup;
    setup.Reset();
    setup.m_nHumans = setup.m_nComputers = setup.m_nTeams = 0;
    if (const CNetPlayerInfo* pLocal = LocalRow()) setup.m_aPlayers[0] = pLocal->m_Setup;
    ShowRoom(false);
    if (m_pPreview) m_pPreview->Clear();
    const bool bOk = RunPlayerSetupScreen(&setup, 0);
    if (m_pPreview) m_pPreview->ResetView();
    ShowRoom(true);
    const bool bNeeded = g_bNeedsPlayerSetup != 0;
    if (bOk) {
        // The row is looked up again because the table may have changed while the screen was open.
        if (CNetPlayerInfo* pLocal = LocalRow()) pLocal->m_Setup = setup.m_aPlayers[0];
        const std::vector<uint8_t> m = PlayerSetupMessage(g_NetPlayers.m_dpidLocal, setup.m_aPlayers[0]);
        SendToGameHost(m.data(), m.size());
    } else if (bNeeded) {
        // Without a set-up of his own the player cannot stay.
        PostMessageA(g_hwndMain, WM_COMMAND, 2, 0);
        // Both flags are cleared so that the idle check opens nothing more while the posted
        // command is on its way.
        g_bNeedsPlayerSetup = 0;
        g_bBriefingActive = 0;
        return;
    }
    ShowArena();
    g_bBriefingActive = 1;
    // The cancelled but needed case has returned above, so the flag ends up 0 here.
    g_bNeedsPlayerSetup = (!bOk && bNeeded) ? 1 : 0;
}

void CBriefingRoom::OnSystemMessage(void*, void* pMessage, uint32_t, uint32_t)
{
    if (!pMessage) return;
    const uint32_t dwType = *static_cast<const uint32_t*>(pMessage);
    switch (dwType) {
    // The poll gives each message to its handler before the screens, so the newcomer's row is
    // already in the table.
    case DPSYS_CREATEPLAYERORGROUP: RefreshAll(); break;
    case DPSYS_DESTROYPLAYERORGROUP: {
        // A message cut short by the end of the receive buffer is skipped, since the copy below
        // reads the whole structure.
        if (SystemMessageBytes(pMessage) < sizeof(DPMSG_DESTROYPLAYERORGROUP)) break;
        DPMSG_DESTROYPLAYERORGROUP m;
        std::memcpy(&m, pMessage, sizeof m);
        RefreshAll();
        // Without its host the room has nothing left to wait for.
        if (m.dwPlayerType == DPPLAYERTYPE_PLAYER && int32_t(m.dpId) == g_NetPlayers.m_dpidHost) EndDialog(2);
        break;
    }
    case DPSYS_CHAT: {
        int32_t dpidFrom = 0;
        const char* pszText = nullptr;
        if (m_pChatList && ReadChatSystemMessage(pMessage, SystemMessageBytes(pMessage), &dpidFrom, &pszText))
            m_pChatList->OnChatMessage(dpidFrom, pszText);
        break;
    }
    default: break;
    }
}

void CBriefingRoom::OnApplicationMessage(void*, void* pMessage, uint32_t, uint32_t)
{
    if (!pMessage) return;
    const auto* p = static_cast<const uint8_t*>(pMessage);
    int32_t nType = 0, nSize = 0;
    std::memcpy(&nType, p, 4);
    std::memcpy(&nSize, p + 4, 4);
    int32_t dpid = 0;
    // The DPID lies directly after the first 12 bytes. A message too short to hold one leaves 0.
    if (nSize >= 16) std::memcpy(&dpid, p + 12, 4);
    switch (nType) {
    case CMD_ROOM_ARENA: ShowArena(); break;
    case CMD_ROOM_SETTINGS:
    case CMD_ROOM_PLAYER_SETUP:
        RefreshAll();
        // Each ping history keeps its best round trip alone.
        for (size_t i = 0; i < g_NetPlayers.m_Rows.size() && i < kMaxNetPlayers; ++i) {
            std::deque<uint32_t>& pings = g_NetPlayers.m_Rows[i].m_Pings;
            // A history of 80, 60 and 90 becomes the single value 60, and an empty one becomes a
            // single 0. Averages taken later, such as the one EnterBriefingRoom hands to the
            // match, start from that value.
            const uint32_t dwBest = pings.empty() ? 0 : *std::min_element(pings.begin(), pings.end());
            pings.assign(1, dwBest);
        }
        break;
    case CMD_ROOM_TEAM:
    case CMD_ROOM_DESIGNS:
    case CMD_ROOM_FLAGS:
    case CMD_ROOM_JOIN_TEAM:
    case CMD_ROOM_INSIGNIA_DATA:
    case CMD_ROOM_CAMO_DATA: RefreshAll(); break;
    case CMD_ROOM_HOST:
        if (dpid == g_NetPlayers.m_dpidLocal && !IsTableHost(g_NetPlayers)) {
            // This machine was removed from the game.
            g_NetPlayers.m_dpidHost = 0;
            g_dpidHost = 0;
            EndDialog(2);
        }
        break;
    // Host and guests end the room here alike; result 1 is what RunBriefingRoom reports as a
    // start.
    case CMD_ROOM_START: EndDialog(1); break;
    case CMD_ROOM_CLEAR_ART:
        if (dpid == g_NetPlayers.m_dpidLocal) {
            // The host found the choice clashing with another's: the player chooses again.
            EngineTrace("The host cleared the camouflage and insignia of player %d: back to the player set-up", int(dpid));
            // Nothing opens here; the next idle check finds the flag and goes to the player
            // set-up.
            g_bNeedsPlayerSetup = 1;
        }
        break;
    default: break;
    }
}

void CBriefingRoom::RefreshAll()
{
    ShowSettings();
    ShowArena();
    RefreshPlayers();
    // One drawing after all controls are set. A hidden room updates its texts and rows without
    // being drawn.
    if (IsVisible()) Draw(true);
}

void CBriefingRoom::ShowSettings()
{
    char szText[kDescribeSize] = {};
    g_NetPlayers.m_Settings.Describe(szText, sizeof szText, true, 1 | 2 | 4, false);
    SetDlgItemText(IDC_ROOM_SETTINGS_TEXT, szText);
}

void CBriefingRoom::ShowArena()
{
    const CGameSettings& s = g_NetPlayers.m_Settings;
    if (!s.m_szLandscapeName[0] || !IsVisible()) return;
    // One byte longer than the field and zeroed, so a name that fills the field completely still
    // ends in a zero.
    char szName[sizeof s.m_szLandscapeName + 1] = {};
    std::memcpy(szName, s.m_szLandscapeName, sizeof s.m_szLandscapeName);
    // A landscape of no country is shown by its name.
    const int nCountry = GetCountryIndexEnglish(szName);
    SetDlgItemText(IDC_ROOM_COUNTRY, nCountry > 0 ? GetCountryName(nCountry) : szName);
    // A size of 3000 and a height of 1000 both give a scale of 1.0; a size of 1500 gives 0.5.
    if (m_pPreview) m_pPreview->LoadLandscape(szName, float(s.m_nArenaSize) / 3000.0f, float(s.m_nArenaHeight) / 1000.0f);
}

void CBriefingRoom::RefreshPlayers()
{
    UpdateTeamControls();
    const size_t nRows = g_NetPlayers.m_Rows.size();
    for (int i = 0; i < 8; ++i) {
        if (size_t(i) >= nRows) {
            SetWindowVisible(m_apRows[i], false);
            continue;
        }
        m_apRows[i]->Refresh();
        const CNetPlayerInfo& row = g_NetPlayers.m_Rows[size_t(i)];
        // Set on each refresh, so a player's chat colour follows a change of his camouflage.
        if (m_pChatList) m_pChatList->SetSpeakerColour(row.m_dpid, COLORREF(GetCamoColor(row.m_Setup.m_nCamoId)));
    }
    if (IsTableHost(g_NetPlayers))
        if (CDDWindow* pOK = GetDlgItem(1)) {
            const bool bAllowed = IsStartAllowed(g_NetPlayers);
            // Traced only when the answer turns from no to yes, which is why the last answer is
            // kept in m_bStartAllowed.
            if (bAllowed && !m_bStartAllowed) EngineTrace("The game host may start: every player is ready");
            m_bStartAllowed = bAllowed;
            SetWindowVisible(pOK, bAllowed);
            SetWindowEnabled(pOK, bAllowed);
        }
}

void CBriefingRoom::UpdateTeamControls()
{
    const int nOwner = g_NetPlayers.FindTeamOf(g_NetPlayers.m_dpidLocal);
    // Without a team for the local player the controls keep what they show.
    if (nOwner < 0) return;
    const CNetPlayerInfo& owner = g_NetPlayers.m_Rows[size_t(nOwner)];
    // Only the team's owner may edit its name and options. The other members see the owner's
    // values in disabled controls.
    const bool bLeader = owner.m_dpid == g_NetPlayers.m_dpidLocal;
    SetWindowEnabled(GetDlgItem(IDC_ROOM_TEAM_NAME), bLeader);
    // The field shows the team's name without telling of a change.
    if (CDDWindow* pName = GetDlgItem(IDC_ROOM_TEAM_NAME)) {
        char szShown[261] = {};
        pName->GetText(szShown, sizeof szShown);
        if (std::strncmp(szShown, owner.m_Team.m_szName, sizeof owner.m_Team.m_szName) != 0)
            pName->SetText(owner.m_Team.m_szName);
    }
    static const uint32_t kMasks[3] = {NETROW_TEAM_SHARES_SETTINGS, NETROW_NO_CONTROLLERS, NETROW_CHOICE_40};
    for (int i = 0; i < 3; ++i) {
        CDDToggle* pBox = dynamic_cast<CDDToggle*>(GetDlgItem(IDC_ROOM_SHARED_ARMY + i));
        if (!pBox) continue;
        SetWindowEnabled(pBox, bLeader);
        pBox->SetCheck((owner.m_dwFlags & kMasks[i]) ? 1 : 0);
    }
}
