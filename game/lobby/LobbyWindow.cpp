/*
 * Runs the lobby window: it shows the current item of g_LobbyModel and turns button clicks into
 * requests to the lobby server. ReadSituation boils the item, its parent and the own user down to
 * a situation number and a few facts, and VisibleButtons turns those into a sorted list of control
 * ids that Refresh applies. Clicks arrive in OnCommand, which mostly sends a request and leaves
 * the model alone; the effect shows once the model has changed and Refresh runs again. Network
 * messages go to the tree first and then to the window's own switch. Refresh runs on the tree's
 * change command and about once a second from OnIdle.
 */
#include "lobby/LobbyWindow.h"

#include "gui/ColoredGraph.h"
#include "gui/DDControls.h"
#include "gui/Hyperlink.h"
#include "gui/MenuParts.h"
#include "gui/ToolTip.h"
#include "lobby/AnimatedPicture.h"
#include "lobby/ClansWindow.h"
#include "lobby/FindPlayerWindow.h"
#include "lobby/LadderWindow.h"
#include "lobby/LobbyFiles.h"
#include "lobby/LobbyGameInfo.h"
#include "lobby/LobbyLogon.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyModel.h"
#include "lobby/LobbySettingScreen.h"
#include "lobby/LobbyWrappers.h"
#include "lobby/TournamentPanel.h"
#include "match/Countries.h"
#include "net/NetDPlay.h"
#include "net/NetSeams.h"
#include "setup/GameSettings.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"

#include "3derr.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// The last number is a row, not a position in the list. Buttons that share a row lie on the same
// spot, so VisibleButtons must not offer two of them at once: row 6, for example, holds both Join
// and Leave for games and tournaments.
const LobbyButton kLobbyButtons[kLobbyButtonCount] = {
    {IDC_LOBBY_DOWNLOADS, "Downloads", 0},
    {IDC_LOBBY_FIND, "Find", 1},
    {IDC_LOBBY_WORLD_LADDER, "World Ladder", 2},
    {IDC_LOBBY_TOURNAMENT_LADDER, "Tournament Ladder", 2},
    {IDC_LOBBY_GAME_SETTINGS, "Game Settings", 3},
    {IDC_LOBBY_CREATE_ROOM, "Create New Room", 4},
    {IDC_LOBBY_CREATE_GAME, "Create New Game", 5},
    {IDC_LOBBY_CREATE_TOURNAMENT, "Create New Tournament", 5},
    {IDC_LOBBY_JOIN_GAME, "Join Game", 6},
    {IDC_LOBBY_LEAVE_GAME, "Leave Game", 6},
    {IDC_LOBBY_JOIN_TOURNAMENT, "Join Tournament", 6},
    {IDC_LOBBY_LEAVE_TOURNAMENT, "Leave Tournament", 6},
    {IDC_LOBBY_START_GAME, "Start Game", 7},
};

// GetLineIcons names these icons by their position here (1 player in the game, 2 and 5 tournament
// entrant, 3 host, 4 room creator), so the order must stay as it is.
const char* const CLobbyUserListBox::kRoleIcons[kRoleIconCount] = {
    "lipplayer.bmp", "lipgame.bmp", "liptourn.bmp", "liphost.bmp", "lipadmin.bmp", "liptourn2.bmp",
};

namespace {

constexpr int kTraceCategory = 1;

// Item flags.
constexpr uint32_t kItemGame = 0x2;
// Tested on the item and also on its parent: a game whose parent carries this bit is a tournament
// game and follows different button rules.
constexpr uint32_t kItemTournament = 0x4;
// On an item that is neither game nor tournament this bit selects situation 2. On a game it makes
// Start Game wait for the full player count.
constexpr uint32_t kItemFixedPlayers = 0x1000;
// Has the same effect on a game's Start Game as the bit above, but does not select situation 2.
constexpr uint32_t kItemFixedPlayers2 = 0x2000;
// Takes Create New Game away even from a user who has the right to create games.
constexpr uint32_t kItemNoGames = 0x10;
// This bit and the next one decide whether parts 2 and 4 of the settings description are shown.
constexpr uint32_t kItemDescribeStyle = 0x100;
constexpr uint32_t kItemDescribeDetails = 0x200;
// Either this bit or the next one closes a game for joining, leaving and starting. This one also
// changes how the member lines are written.
constexpr uint32_t kItemInProgress = 0x100000;
constexpr uint32_t kItemClosedGame = 0x200000;

// Offsets in the settings block.
constexpr size_t kBlockPlayerCount = 92;
// Read from the tournament's own block, also when the current item is one of its games; it is the
// number of games a member may play.
constexpr size_t kBlockTournamentCount = 136;

constexpr int kButtonLeft = 440;
constexpr int kButtonTop = 68;
constexpr int kButtonRowStep = 23;
constexpr int kButtonWidth = 200;
constexpr int kButtonHeight = 20;

// The record of an id, or an empty one for an id the map does not hold. (Not a copy: a copy
// of an item takes its flags from its block alone.)
const CLobbyItem& LookUpItem(uint32_t dwId)
{
    // Shared by all failed look-ups. Its id is 0, which is how callers recognise a missing item.
    // The look-up uses find because the index operator would add a record to the model for each
    // unknown id.
    static const CLobbyItem kEmpty;
    const auto it = g_LobbyModel.m_Items.find(dwId);
    return it == g_LobbyModel.m_Items.end() ? kEmpty : it->second;
}

int32_t BlockWord(const CLobbyItem& item, size_t at)
{
    // A block too short to hold the word reads as 0. The player count at 92, for instance, needs a
    // block of at least 96 bytes; without it a game has a maximum of 0 and Join Game is not
    // offered.
    if (item.m_Block.size() < at + 4) return 0;
    return int32_t(ReadLobbyWord(item.m_Block.data() + at));
}

// The index operator adds an empty user when the own DPID has no record yet, so callers get a
// record with no rights instead of a failure.
CLobbyUser& OwnUser() { return g_LobbyModel.m_Users[g_LobbyModel.m_dpidOwn]; }

// What the buttons of the current item depend on.
struct LobbySituation {
    // 0 is no item or one without game info, 1 a plain item, 2 one with kItemFixedPlayers, 3 a
    // tournament, 4 a game outside a tournament, 5 a game inside one.
    int nSituation = 0;
    // Both pointers lead into the model or to the shared empty record, so after ReadSituation
    // neither is null. They hold just as long as the model keeps the items, so read the situation
    // anew instead of storing it.
    const CLobbyItem* pItem = nullptr;
    const CLobbyItem* pParent = nullptr;
    // The flags words of the own user, the item and the item's parent, in that order.
    uint32_t U = 0, F = 0, P = 0;
    // The own user may create games and the item accepts them.
    bool E = false;
    // A game.
    bool bOpen = false, bInGame = false;
    // The own member bits in the current game; 0 when the item is not a game or the player is not
    // in it.
    uint32_t M = 0;
    int nPlayers = 0, nMax = 0;
    // The tournament of the item (the item itself or its parent).
    bool bClosed = false, bRunning = false, bMember = false;
    // The own member record in that tournament, which for a tournament game is the parent's record
    // and not the game's.
    LobbyMember TM;
    // Games this member may play in the tournament, and games already played.
    int nLimit = 0, nPlayed = 0;
};

// Takes a snapshot of the model for one decision. Fields that do not fit the kind of item keep
// their defaults, so VisibleButtons can test them without asking first what the item is.
LobbySituation ReadSituation()
{
    LobbySituation s;
    s.pItem = &LookUpItem(g_LobbyModel.m_dwCurrentItem);
    s.pParent = &LookUpItem(s.pItem->m_dwParentId);
    const CLobbyItem& item = *s.pItem;
    const CLobbyItem& parent = *s.pParent;
    s.U = OwnUser().m_dwFlags;
    s.F = item.m_dwFlags;
    s.P = parent.m_dwFlags;
    // The order of the tests matters because an item can carry several of these bits. A game
    // inside a tournament would also pass the plain game test, and a game with flags 0x1002 must
    // come out as 4, not as 2.
    if (item.m_dwId == 0 || !item.HasGameInfo()) s.nSituation = 0;
    else if ((s.F & kItemGame) && (s.P & kItemTournament)) s.nSituation = 5;
    else if (s.F & kItemGame) s.nSituation = 4;
    else if (s.F & kItemTournament) s.nSituation = 3;
    else if (s.F & kItemFixedPlayers) s.nSituation = 2;
    else s.nSituation = 1;
    s.E = (s.U & LOBBYUSER_CREATES_GAMES) && !(s.F & kItemNoGames);
    const uint32_t own = g_LobbyModel.m_dpidOwn;
    if (s.F & kItemGame) {
        s.bOpen = !(s.F & (kItemInProgress | kItemClosedGame));
        s.M = item.GetMemberFlags(own);
        s.bInGame = (s.M & LOBBYMEMBER_GAME) != 0;
        s.nPlayers = item.CountMembers(LOBBYMEMBER_GAME);
        s.nMax = BlockWord(item, kBlockPlayerCount);
    }
    // A tournament game takes its entry state, running state and membership from the parent, so
    // situations 3 and 5 share the code below.
    const CLobbyItem* pTournament = s.nSituation == 3 ? &item : s.nSituation == 5 ? &parent : nullptr;
    if (pTournament) {
        s.bClosed = (pTournament->m_dwFlags & LOBBYTOURN_ENTRIES_CLOSED) != 0;
        s.bRunning = (pTournament->m_dwFlags & LOBBYTOURN_RUNNING) != 0;
        s.TM = pTournament->GetMember(own);
        s.bMember = (s.TM.dwBits & LOBBYMEMBER_TOURNAMENT) != 0;
        // With 5 in the block and the one-game-fewer bit set the limit is 4, so a member who has
        // played 4 games has no turn left.
        s.nLimit = BlockWord(*pTournament, kBlockTournamentCount) - ((s.TM.dwBits & LOBBYMEMBER_ONE_GAME_FEWER) ? 1 : 0);
        s.nPlayed = s.TM.nValueB;
    }
    return s;
}

// Returns the ids of the controls to show, in ascending order. Id 2 is the one OnCommand answers
// by ending the window. Downloads is listed just when the constructor made that button.
std::vector<int> VisibleButtons(const LobbySituation& s, bool bDownloads)
{
    std::vector<int> ids = {IDC_LOBBY_CLANS, IDC_LOBBY_FIND};
    if (bDownloads) ids.push_back(IDC_LOBBY_DOWNLOADS);
    auto Add = [&ids](bool bShown, int nId) {
        if (bShown) ids.push_back(nId);
    };
    const bool bMayPlay = (s.U & LOBBYUSER_MAY_PLAY) != 0;
    const bool bRoomCreator = (s.U & LOBBYUSER_CREATES_ROOMS) != 0;
    // The player can still leave or start: once a game is in progress or closed, being in it is no
    // longer enough.
    const bool bInOpenGame = s.bInGame && s.bOpen;
    // Having games left is not sufficient; the member must also carry the bit that allows playing
    // now.
    const bool bTournamentTurn = s.nPlayed < s.nLimit && (s.TM.dwBits & LOBBYMEMBER_MAY_PLAY_NOW);
    switch (s.nSituation) {
    case 0: ids.insert(ids.end(), {IDC_LOBBY_WORLD_LADDER, 2}); break;
    case 1:
        ids.insert(ids.end(), {IDC_LOBBY_WORLD_LADDER, IDC_LOBBY_GAME_SETTINGS, 2});
        Add(s.E, IDC_LOBBY_CREATE_GAME);
        Add(bRoomCreator, IDC_LOBBY_CREATE_ROOM);
        break;
    case 2:
        ids.insert(ids.end(), {IDC_LOBBY_WORLD_LADDER, IDC_LOBBY_GAME_SETTINGS, 2});
        Add(bRoomCreator, IDC_LOBBY_CREATE_ROOM);
        Add(bRoomCreator, IDC_LOBBY_CREATE_TOURNAMENT);
        break;
    case 3:
        ids.insert(ids.end(), {IDC_LOBBY_GAME_SETTINGS, 2});
        // The two ladder buttons share row 2, so exactly one of them is chosen: the tournament's
        // own ladder once it is running, the world ladder before that.
        ids.push_back(s.bRunning ? IDC_LOBBY_TOURNAMENT_LADDER : IDC_LOBBY_WORLD_LADDER);
        // Creating a tournament game takes an entrant with the right to create games, a running
        // tournament and a turn left.
        Add(s.bMember && s.E && s.bRunning && bTournamentTurn, IDC_LOBBY_CREATE_GAME);
        Add(!s.bMember && !s.bClosed, IDC_LOBBY_JOIN_TOURNAMENT);
        Add(s.bMember && !s.bClosed, IDC_LOBBY_LEAVE_TOURNAMENT);
        break;
    case 4:
        ids.push_back(IDC_LOBBY_WORLD_LADDER);
        // A user without the right to play can look at the settings but gets no Join, Leave or
        // Start button.
        if (!bMayPlay) {
            ids.push_back(IDC_LOBBY_GAME_SETTINGS);
            break;
        }
        {
            // With either fixed-players bit the host waits for the full count from the block, for
            // example 4 of 4; other games go by two players.
            const int nRequired = (s.F & (kItemFixedPlayers | kItemFixedPlayers2)) ? s.nMax : 2;
            Add(!s.bInGame, IDC_LOBBY_GAME_SETTINGS);
            // Join Game needs a free place: with 3 players of 4 it is offered, with 4 of 4 it is
            // not.
            Add(!s.bInGame && s.nPlayers < s.nMax && s.bOpen, IDC_LOBBY_JOIN_GAME);
            Add(bInOpenGame, IDC_LOBBY_LEAVE_GAME);
            Add((s.M & LOBBYMEMBER_HOST) && bInOpenGame && s.nPlayers == nRequired, IDC_LOBBY_START_GAME);
            Add(!bInOpenGame, 2);
        }
        break;
    case 5:
        ids.push_back(IDC_LOBBY_WORLD_LADDER);
        if (bMayPlay && s.bMember) {
            Add(!s.bInGame, IDC_LOBBY_GAME_SETTINGS);
            // Unlike in a free game, joining here also takes a turn left in the tournament, as for
            // creating a game.
            Add(!s.bInGame && s.nPlayers < s.nMax && s.bOpen && bTournamentTurn, IDC_LOBBY_JOIN_GAME);
            Add(bInOpenGame, IDC_LOBBY_LEAVE_GAME);
            Add((s.M & LOBBYMEMBER_HOST) && bInOpenGame && s.nPlayers == s.nMax, IDC_LOBBY_START_GAME);
            Add(bInOpenGame, 2);
        } else {
            ids.push_back(IDC_LOBBY_GAME_SETTINGS);
            // Somebody who looks at a tournament game without being an entrant can enter the
            // tournament from here; OnCommand then sends the parent's id instead of the game's.
            Add(bMayPlay && !s.bMember && !s.bClosed, IDC_LOBBY_JOIN_TOURNAMENT);
        }
        break;
    }
    // Refresh looks the ids up with a binary search, which needs them in order.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// A request of two words after the type: an item id and the own DPID.
void SendItemRequest(uint32_t dwType, uint32_t dwItem)
{
    // The own DPID comes last here, unlike in the longer requests, where it follows the type. The
    // result of the send is not looked at, and the model is left unchanged.
    uint8_t bytes[12];
    WriteLobbyWord(bytes, dwType);
    WriteLobbyWord(bytes + 4, dwItem);
    WriteLobbyWord(bytes + 8, g_LobbyModel.m_dpidOwn);
    SendToLobbyPlayer(bytes, sizeof bytes, g_LobbyModel.m_dpidServer);
}

// A described part cut to the 63 characters the summary shows of it.
std::string DescribedPart(const CGameSettings& settings, unsigned nPart)
{
    // strnlen stops at 63, so a shorter text stays whole and a longer one is cut there.
    char szText[1024] = {};
    settings.Describe(szText, sizeof szText, false, nPart, true);
    return std::string(szText, strnlen(szText, 63));
}

} // namespace

// ---- Free functions --------------------------------------------------------------------------

int CountryFromIsoCode(int nIsoCode)
{
    // Maps ISO numeric country codes to the program's own numbers, which start at 1. Some codes
    // share a number: 408 and 410 both give 7. A code outside the table gives 0, which
    // GetLineIcons treats as no flag.
    static const struct {
        int nIso;
        int nCountry;
    } kCodes[] = {
        {36, 1},   {158, 2},  {360, 3},  {356, 4},  {4, 5},    {392, 6},  {408, 7},  {410, 7},  {682, 8},
        {840, 9},  {156, 10}, {124, 11}, {484, 12}, {76, 13},  {32, 14},  {170, 15}, {372, 16}, {643, 17},
        {276, 18}, {826, 20}, {528, 21}, {530, 21}, {752, 22}, {616, 23}, {246, 24}, {804, 25}, {368, 26},
        {376, 27}, {710, 28}, {724, 29}, {380, 30}, {620, 31}, {249, 32}, {250, 32},
    };
    for (const auto& code : kCodes)
        if (code.nIso == nIsoCode) return code.nCountry;
    return 0;
}

bool SendToLobbyPlayer(const void* pMessage, size_t cbMessage, uint32_t dpidTo)
{
    return SendLobbyPlayMessage(&g_LobbyDPlay, DPID(g_LobbyModel.m_dpidOwn), DPID(dpidTo), 0, pMessage,
                                DWORD(cbMessage));
}

int GetLobbySituation() { return ReadSituation().nSituation; }

std::vector<int> GetLobbyVisibleButtons(bool bDownloads) { return VisibleButtons(ReadSituation(), bDownloads); }

int LobbyPingAverage(const CLobbyUser& user)
{
    // Without this check an empty list would divide by zero. The sum below is 64 bits wide so that
    // many large pings cannot overflow it, and the division rounds down: 40 and 45 give 42.
    if (user.m_Pings.empty()) return 0;
    uint64_t nSum = 0;
    for (uint32_t dw : user.m_Pings) nSum += dw;
    return int(nSum / user.m_Pings.size());
}

// Builds the member list's text from the model alone. ShowMembers puts the lines into the list box
// in the order returned here.
std::vector<LobbyMemberLine> BuildLobbyMemberLines()
{
    std::vector<LobbyMemberLine> lines;
    const CLobbyItem& item = LookUpItem(g_LobbyModel.m_dwCurrentItem);
    // While a game is in progress the pings are left out, even for members who have one.
    const bool bGameInProgress = (item.m_dwFlags & kItemGame) && (item.m_dwFlags & kItemInProgress);
    for (const LobbyMember& member : item.m_Members) {
        // An item's member record may stand for a tournament entry or a place in a game; the list
        // shows those who carry the room bit.
        if (!(member.dwBits & LOBBYMEMBER_ROOM)) continue;
        const CLobbyUser user = g_LobbyModel.m_Users[member.dpid];
        const bool bOwn = member.dpid == g_LobbyModel.m_dpidOwn;
        char szLine[160];
        int nPing = 0;
        // Pinged members show their average, except the own line, which leaves it out but still
        // sorts by it. The others keep a ping of 0 and get a leading star for the own player or a
        // space for the rest, such as "*Ann (#12)".
        if ((user.m_dwFlags & LOBBYUSER_PINGED) && !bGameInProgress) {
            nPing = LobbyPingAverage(user);
            if (bOwn) std::snprintf(szLine, sizeof szLine, "%s (#%d)", user.m_strName.c_str(), int(user.m_nRank));
            else
                std::snprintf(szLine, sizeof szLine, "%s (#%d) (%dms)", user.m_strName.c_str(), int(user.m_nRank),
                              nPing);
        } else {
            std::snprintf(szLine, sizeof szLine, "%c%s (#%d)", bOwn ? '*' : ' ', user.m_strName.c_str(),
                          int(user.m_nRank));
        }
        lines.push_back({szLine, member.dpid, nPing});
    }
    // Lowest ping first, so members without a ping come before those with a measured delay. Among
    // equal pings the text decides, and as a space sorts before a star, the own starred line
    // follows the others.
    std::stable_sort(lines.begin(), lines.end(), [](const LobbyMemberLine& a, const LobbyMemberLine& b) {
        return a.nPing != b.nPing ? a.nPing < b.nPing : a.strText < b.strText;
    });
    return lines;
}

std::string DescribeLobbyItemSettings()
{
    const CLobbyItem& item = LookUpItem(g_LobbyModel.m_dwCurrentItem);
    const CLobbyItem& parent = LookUpItem(item.m_dwParentId);
    // Only an item whose parent itself has a parent is described. On a path 5, 9, 20 the items 5
    // and 9 give a blank and 20 gives its settings.
    if (!item.m_dwId || !item.m_dwParentId || !parent.m_dwId || !parent.m_dwParentId) return " ";
    CGameSettings settings;
    GetLobbyGameSettings(&settings, item);
    const std::string part1 = DescribedPart(settings, 1);
    // A part that is not wanted becomes an empty line, so part 4 stays on the third line whether
    // or not part 2 is there.
    const std::string part2 = (item.m_dwFlags & kItemDescribeStyle) ? DescribedPart(settings, 2) : "";
    const std::string part4 = (item.m_dwFlags & kItemDescribeDetails) ? DescribedPart(settings, 4) : "";
    return part1 + "\n" + part2 + "\n" + part4 + "\n";
}

// Follows a path of item ids from the top of the tree to its target: enters each id in the model
// under its predecessor, asks the server for the items' records and asks to enter the last one.
// The count stands at byte 8 and the ids start at byte 12.
bool HandleLobbyItemPath(const uint8_t* p, size_t cb)
{
    if (!p || cb < 12) return false;
    const uint32_t nCount = ReadLobbyWord(p + 8);
    // Dividing the room left, instead of multiplying the count, keeps a huge count from
    // overflowing the test. A message of 24 bytes has room for 3 ids, so a count of 4 is dropped
    // before the model is touched.
    if (nCount > (cb - 12) / 4) {
        g_BugTrace.Printf(kTraceCategory, "Item path of %u ids in %u bytes: dropped", unsigned(nCount), unsigned(cb));
        return false;
    }
    // The path runs from parent to child, so the id just handled is the next one's parent; the
    // first item gets 0 and thereby counts as top level.
    uint32_t dwPrevious = 0;
    for (uint32_t i = 0; i < nCount; ++i) {
        const uint32_t dwId = ReadLobbyWord(p + 12 + 4 * i);
        // Adds the item if the model does not know it yet. The id must then be written into the
        // record, because an id of 0 means no item elsewhere.
        CLobbyItem& item = g_LobbyModel.m_Items[dwId];
        item.m_dwId = dwId;
        item.m_dwParentId = dwPrevious;
        // The settings block is requested just for items that still lack it.
        uint32_t dwMask = item.HasGameInfo() ? LOBBYRECORD_BASIC : (LOBBYRECORD_BASIC | LOBBYRECORD_BLOCK);
        // Only the end of the path is entered, and not when the player is already there. Its
        // members are asked for as well, since the member list will show them.
        if (i + 1 == nCount && dwId != g_LobbyModel.m_dwCurrentItem) {
            SendItemRequest(LOBBY_ENTER, dwId);
            dwMask |= LOBBYRECORD_MEMBERS;
        }
        uint8_t request[20];
        WriteLobbyWord(request, LOBBY_ITEM_REQUEST);
        WriteLobbyWord(request + 4, g_LobbyModel.m_dpidOwn);
        WriteLobbyWord(request + 8, dwId);
        WriteLobbyWord(request + 12, dwMask);
        // The time stamp is kept in local time and goes out in the server's, using the measured
        // clock difference.
        WriteLobbyWord(request + 16, LobbyToServerTime(item.m_dwTimeStamp, g_LobbyModel.m_nClockDifference));
        SendToLobbyPlayer(request, sizeof request, g_LobbyModel.m_dpidServer);
        dwPrevious = dwId;
    }
    return true;
}

std::string GetLobbyDownloadAddress()
{
    // Slashes at the end of the configured server are removed below, because the path added to it
    // starts with one of its own.
    std::string server = ReadIniString("Lobby", "DownloadServer", "http://www.kolvane.example");
    while (!server.empty() && server.back() == '/') server.pop_back();
    return server + "/scripts/redir.dll?download=1";
}

int LobbyChatCountChange(const char* pszText)
{
    if (!pszText) return 0;
    // The words are looked for anywhere in the line, so the caller must make sure the server wrote
    // it. A line that contains both phrases counts as a logon.
    if (std::strstr(pszText, "logged on")) return 1;
    if (std::strstr(pszText, "logged off")) return -1;
    return 0;
}

// ---- The member list -------------------------------------------------------------------------

CLobbyUserListBox::CLobbyUserListBox(int left, int top, int right, int bottom, int nId)
    // The toolkit's list keeps one line fewer than its slots: 129 slots hold the 128 members.
    : CDDListBox(left, top, right, bottom, nId, 129)
{
    m_Roles.Create(16, 16, 0, 0);
    m_Roles.SetColorKey(0);
    for (const char* pszIcon : kRoleIcons) m_Roles.Add(pszIcon);
    m_Flags.Create(24, 16, 0, 0);
    m_Flags.SetColorKey(0);
    // Flags are added from country 1 upwards, so a country's flag has the index one below its
    // number.
    for (int nCountry = 1; nCountry <= kCountryCount; ++nCountry) {
        char szName[80];
        std::snprintf(szName, sizeof szName, "fl %s.bmp", GetCountryNameEnglish(nCountry));
        m_Flags.Add(szName);
    }
}

// Chooses the pictures in front of a member's name from the user's record and the bits in the
// current item. It is called for each visible line on every drawing, so a changed bit shows at the
// next one.
CLobbyUserListBox::LineIcons CLobbyUserListBox::GetLineIcons(uint32_t dpid)
{
    LineIcons icons;
    const CLobbyUser& user = g_LobbyModel.m_Users[dpid];
    const int nCountry = CountryFromIsoCode(user.m_nCountry);
    if (nCountry >= 1 && nCountry <= kCountryCount) icons.nFlag = nCountry - 1;
    // This icon is independent of the item, so a room creator can have it together with one of the
    // icons below.
    if (user.m_dwFlags & LOBBYUSER_CREATES_ROOMS) icons.roles.push_back(4);
    const CLobbyItem& item = LookUpItem(g_LobbyModel.m_dwCurrentItem);
    const uint32_t dwBits = item.GetMemberFlags(dpid);
    // Before the tournament runs, its entrants share icon 2. Once it runs, those who may play now
    // keep 2 and the others change to 5. Members who have not entered get neither.
    if (item.m_dwFlags & kItemTournament) {
        if (dwBits & LOBBYMEMBER_TOURNAMENT)
            icons.roles.push_back(!(item.m_dwFlags & LOBBYTOURN_RUNNING) || (dwBits & LOBBYMEMBER_MAY_PLAY_NOW) ? 2 : 5);
    } else if (item.m_dwFlags & kItemGame) {
        // The host is tested first so that a host gets the host icon and not a player's as well.
        // Somebody outside the game is marked as an entrant if the game belongs to a tournament
        // they have entered.
        if (dwBits & LOBBYMEMBER_HOST) icons.roles.push_back(3);
        else if (dwBits & LOBBYMEMBER_GAME) icons.roles.push_back(1);
        else {
            const CLobbyItem& parent = LookUpItem(item.m_dwParentId);
            if ((parent.m_dwFlags & kItemTournament) && (parent.GetMemberFlags(dpid) & LOBBYMEMBER_TOURNAMENT))
                icons.roles.push_back(2);
        }
    }
    return icons;
}

void CLobbyUserListBox::DrawContents()
{
    if (!m_Surface.m_lpSurface) return;
    // The icons are 16 pixels high, so a smaller row height is not used: the lines would overlap.
    const int nLineHeight = GetRowHeight() >= 17 ? GetRowHeight() : 16;
    const int H = m_rcClient.bottom, W = m_rcClient.right;
    // Three pixels at the top are left for the frame. A height of 195 with lines of 16 gives 12
    // lines; at least one is assumed even in a tiny window.
    const int nFitting = std::max(1, (H - 3) / nLineHeight);
    // When the lines do not fit, the range is one step more than the overhang: 20 lines with room
    // for 12 give 9. When they fit it is 0, which also hides the bar.
    const int nRange = std::max(0, m_nCount - nFitting) + (m_nCount > nFitting ? 1 : 0);
    if (m_pScrollBar) {
        if (m_pScrollBar->GetMax() != nRange) m_pScrollBar->SetRange(0, nRange);
        // A change of the bar's visibility draws the list again, the bar shown or gone.
        if ((nRange != 0) != ((m_pScrollBar->GetStyle() & WS_VISIBLE) != 0)) {
            SetWindowVisible(m_pScrollBar, nRange != 0);
            Draw(true);
            return;
        }
    }
    // Drawing runs on while a line starts above the lower edge, so the last one may be cut off.
    for (int i = std::max(0, m_nTopIndex), y = 3; i < m_nCount && y < H; ++i, y += nLineHeight) {
        int x = 3;
        const LineIcons icons = GetLineIcons(uint32_t(GetItemData(i)));
        // Without a flag the position does not advance, and the role icons or the name move to the
        // left.
        if (icons.nFlag >= 0) {
            m_Flags.Draw(icons.nFlag, &m_Surface, x, y);
            x += 24;
        }
        for (int nRole : icons.roles) {
            m_Roles.Draw(nRole, &m_Surface, x, y);
            x += 16;
        }
        const char* pszText = m_pItems[i].pszText;
        RECT r = {x, y, W, H};
        if (pszText)
            DrawFontText(i == m_nCurSel ? m_pHighlightFont : m_pFont, &m_Surface, pszText, int(std::strlen(pszText)),
                         &r, 0x20);
    }
    // The frame comes last so that it covers text and icons that reach the edge.
    Draw3DFrame(&m_Surface, m_rcClient, true, true);
}

// ---- The chat line ---------------------------------------------------------------------------

CLobbyChatEdit::CLobbyChatEdit(int left, int top, int right, int bottom, CChatListBox* pHistory, int32_t dpidOwn,
                               CNetDPlay* pConnection, const char* pszName)
    : CChatEdit(left, top, right, bottom, -1, pHistory, dpidOwn, pszName), m_pConnection(pConnection)
{
}

int32_t CLobbyChatEdit::FindWhisperAddressee(const char* pszName)
{
    return int32_t(g_LobbyModel.FindUserDpidByName(pszName));
}

void CLobbyChatEdit::SendChatText(int32_t dpidTo, const char* pszText)
{
    char szText[256] = {};
    // The limit is kLobbyMaxChatText characters, which together with the closing zero must fit
    // into the 256 bytes of the buffer. A null text is sent as an empty one.
    std::snprintf(szText, kLobbyMaxChatText + 1, "%s", pszText ? pszText : "");
    const size_t n = std::strlen(szText);
    // Two words, the text and a closing zero that the vector's fill already supplies: "hi" makes
    // 11 bytes.
    std::vector<uint8_t> message(8 + n + 1, 0);
    WriteLobbyWord(message.data(), LOBBY_CHAT);
    WriteLobbyWord(message.data() + 4, uint32_t(dpidTo));
    std::memcpy(message.data() + 8, szText, n);
    // The sender is the line's own speaker, which Refresh keeps in step with the model through
    // SetIdentity.
    SendLobbyPlayMessage(m_pConnection, DPID(GetSpeaker()), DPID(dpidTo), 0, message.data(), DWORD(message.size()));
}

// ---- The window ------------------------------------------------------------------------------

CLobbyWindow::CLobbyWindow()
{
    m_pToolTips = std::make_unique<CDDToolTipTracker>(this, 500);
    g_bNetworkPlay = 1;
    const uint32_t own = g_LobbyModel.m_dpidOwn;
    CLobbyUser& user = g_LobbyModel.m_Users[own];
    LoadBackgroundModels("Lobby");
    AddBackButton();
    // Kept for later calls of VisibleButtons: the Downloads button is not even created without
    // this state, so both must go by the same answer.
    m_bDownloads = (g_LobbyModel.m_dwState & kLobbyStateTcpip) != 0;
    for (const LobbyButton& button : kLobbyButtons) {
        if (button.nId == IDC_LOBBY_DOWNLOADS && !m_bDownloads) continue;
        C3DButton* pButton = new C3DButton(button.nId, button.pszModel, &m_TextureSubstitutions);
        m_LoopModels.push_back(pButton->m_pModel);
        AddChild(pButton);
        // Row 2, for example, lies at 68 + 2 * 23 = 114 and its hit area ends at 134, three pixels
        // above the next row.
        const int y = kButtonTop + kButtonRowStep * button.nRow;
        pButton->SetHitRect(kButtonLeft, y, kButtonLeft + kButtonWidth, y + kButtonHeight);
        SetWindowVisible(pButton, false);
    }
    // Not part of kLobbyButtons, which is why Refresh sets its visibility in a line of its own.
    CDDWindow* pClans = new CDDButton(440, 45, 540, 65, "Clans", IDC_LOBBY_CLANS, WS_TABSTOP);
    pClans->SetFonts(g_pDDFonts[4], g_pDDFonts[4]);
    AddChild(pClans);
    {
        // Nothing reads this object; it counts through its lifetime, which spans the making of the
        // three scrolling controls. Keep them inside this block.
        const CMenuScrollParts parts;
        const RECT rcTree = {27, 66, 239, 264};
        m_pTreeView = new CDDTreeView(&rcTree, IDC_LOBBY_TREE, WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES);
        m_pTreeView->SetColors(0xFFFFFF, 0xFFFFFFFF);
        m_pTreeView->SetFonts(g_pDDFonts[4], g_pDDFonts[6]);
        AddChild(m_pTreeView);
        m_pMembers = new CLobbyUserListBox(240, 66, 428, 264, IDC_LOBBY_MEMBERS);
        m_pMembers->SetColors(0xFFFFFF, 0xFFFFFFFF);
        m_pMembers->SetFonts(g_pDDFonts[4], g_pDDFonts[4]);
        SetWindowVisible(m_pMembers, false);
        AddChild(m_pMembers);
        m_pChatList = new CChatListBox(28, 293, 428, 412, -1);
        m_pChatList->SetColors(0, 0xFFFFFFFF);
        m_pChatList->SetFonts(g_pDDFonts[4], g_pDDFonts[4]);
        SetWindowVisible(m_pChatList, false);
        AddChild(m_pChatList);
    }
    m_pChatLine = new CLobbyChatEdit(28, 268, 428, 290, m_pChatList, int32_t(own), &g_LobbyDPlay,
                                     user.m_strName.c_str());
    m_pChatLine->SetColors(0, 0xFFFFFFFF);
    m_pChatLine->SetFonts(g_pDDFonts[4], g_pDDFonts[4]);
    m_pChatLine->SetStyle((m_pChatLine->GetStyle() & ~WS_VISIBLE) | WS_TABSTOP);
    AddChild(m_pChatLine);
    auto AddText = [this](int l, int t, int r, int b, int nId, uint32_t dwStyle) {
        CDDStatic* pText = new CDDStatic(l, t, r, b, " ", WS_VISIBLE | dwStyle);
        pText->SetId(nId);
        pText->SetColors(0xFFFFFF, 0xFFFFFFFF);
        pText->SetFonts(g_pDDFonts[4], g_pDDFonts[4]);
        AddChild(pText);
    };
    AddText(434, 296, 600, 330, IDC_LOBBY_SETTINGS_TEXT, 0);
    AddText(445, 20, 620, 65, IDC_LOBBY_RANK, SS_RIGHT);
    AddText(400, 20, 620, 65, IDC_LOBBY_USERS_ONLINE, 0);
    AddText(434, 332, 600, 400, IDC_LOBBY_TOURNAMENT_TEXT, 0);
    // The bars start hidden and without a useful range; ShowTournamentPanel fills them in. It
    // casts the controls with these two ids to ColoredGraph, so the ids must stay with that class.
    for (const auto& bar : {std::pair<int, int>{IDC_LOBBY_TOURNAMENT_BAR1, 354}, {IDC_LOBBY_TOURNAMENT_BAR2, 371}}) {
        ColoredGraph* pBar = new ColoredGraph(565, bar.second, 636, bar.second + 3, bar.first, 240, 61440);
        SetWindowVisible(pBar, false);
        AddChild(pBar);
    }
    // The adverts are the lobby server's: only a window of the lobby mode shows them.
    if (g_LobbyModel.m_dwState & kLobbyStateAccount) {
        m_pBanner = new CAdvertBanner(9, 414, 481, 478, IDC_LOBBY_BANNER);
        AddChild(m_pBanner);
    }
    // The tree needs its controls and connection before its first Refresh, and the window's
    // Refresh at the end comes after the tree's because it shows what depends on the current item.
    m_Tree.Attach(m_pTreeView, m_pMembers, &g_LobbyDPlay);
    EngineTrace("Lobby window opened in item %u", unsigned(g_LobbyModel.m_dwCurrentItem));
    m_Tree.Refresh();
    SetStyle(GetStyle() | WS_VISIBLE);
    Refresh();
}

// The tracker holds a pointer to this window, so it goes first, while the window is still whole.
// HandleMessage and OnIdle both allow for its absence.
CLobbyWindow::~CLobbyWindow() { m_pToolTips.reset(); }

CBitmapFont* CLobbyWindow::GetFont() { return GetMenuFont(2); }

LRESULT CLobbyWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The tool tips see a message first, and one they take goes no further.
    if (m_pToolTips && m_pToolTips->WndProc(msg, wParam, lParam)) return 1;
    return CMenuScreen::HandleMessage(msg, wParam, lParam);
}

LRESULT CLobbyWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        // Commands end here and do not reach the base class, including those OnCommand does not
        // know.
        OnCommand(int(LOWORD(wParam)));
        return 1;
    }
    if (msg == WM_NOTIFY) {
        const auto* pRecord = reinterpret_cast<const NMHDR*>(lParam);
        return m_Tree.OnNotify(pRecord ? int(pRecord->idFrom) : 0, pRecord);
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}

void CLobbyWindow::OnCommand(int nId)
{
    switch (nId) {
    // The id becomes the window's result. The window also ends itself with 1 when a game commences
    // and with 2 when the session or the logon is lost.
    case 1:
    case 2: EndDialog(nId); break;
    case IDC_LOBBY_MEMBERS: Draw(true); break;
    case IDC_LOBBY_CREATE_ROOM: CreateRoom(); break;
    case IDC_LOBBY_CREATE_GAME: CreateGame(); break;
    case IDC_LOBBY_CREATE_TOURNAMENT: CreateTournament(); break;
    case IDC_LOBBY_GAME_SETTINGS: ShowGameSettings(); break;
    case IDC_LOBBY_START_GAME: {
        const CLobbyItem& item = LookUpItem(g_LobbyModel.m_dwCurrentItem);
        // The button may still be on the screen for a moment after the model has changed, so the
        // host bit is tested again and nothing is sent without it.
        if (item.GetMemberFlags(g_LobbyModel.m_dpidOwn) & LOBBYMEMBER_HOST)
            SendItemRequest(LOBBY_START_GAME, g_LobbyModel.m_dwCurrentItem);
        break;
    }
    case IDC_LOBBY_JOIN_GAME: SendItemRequest(LOBBY_JOIN_GAME, g_LobbyModel.m_dwCurrentItem); break;
    case IDC_LOBBY_LEAVE_GAME: SendItemRequest(LOBBY_LEAVE_GAME, g_LobbyModel.m_dwCurrentItem); break;
    case IDC_LOBBY_JOIN_TOURNAMENT: {
        const CLobbyItem& item = LookUpItem(g_LobbyModel.m_dwCurrentItem);
        // Sent from inside a tournament game, the request must name the tournament: in game 20 of
        // tournament 9 it carries 9.
        SendItemRequest(LOBBY_JOIN_TOURNAMENT, (item.m_dwFlags & kItemTournament) ? item.m_dwId : item.m_dwParentId);
        break;
    }
    // Needs no such choice of id, because this button is offered just while the tournament itself
    // is the current item.
    case IDC_LOBBY_LEAVE_TOURNAMENT: SendItemRequest(LOBBY_LEAVE_TOURNAMENT, g_LobbyModel.m_dwCurrentItem); break;
    case IDC_LOBBY_DOWNLOADS: OpenWebPage(GetLobbyDownloadAddress().c_str()); break;
    case IDC_LOBBY_TOURNAMENT_LADDER: ShowTournamentLadder(); break;
    case IDC_LOBBY_WORLD_LADDER: ShowWorldLadder(); break;
    case IDC_LOBBY_FIND: FindPlayer(); break;
    case IDC_LOBBY_CLANS: ShowClans(); break;
    case kLobbyTreeChangedCommand:
        Refresh();
        Draw(true);
        break;
    default: break;
    }
}

namespace {

// What the window gives the set-up screen of a new item: its kind (the screen's mode), its
// first name, its item class bits and how long from now the server keeps it waiting.
struct NewItemKind {
    int nMode;
    const char* pszName;
    uint32_t dwClassBits;
    int nMinutes;
};
// A room clears both class bits, a game sets both and a tournament sets class B.
// CreateFromSetUpScreen uses the name for its trace lines as well as for the new item.
constexpr NewItemKind kNewRoom{LOBBYITEM_ROOM, "Room", 0, 30};
constexpr NewItemKind kNewGame{LOBBYITEM_GAME, "Game", LOBBYITEM_CLASS_A | LOBBYITEM_CLASS_B, 10};
constexpr NewItemKind kNewTournament{LOBBYITEM_TOURNAMENT, "Tournament", LOBBYITEM_CLASS_B, 60};

// The set-up screen of a new item on top of the window; on OK the window sends the item.
void CreateFromSetUpScreen(CLobbyWindow* pWindow, const NewItemKind& kind)
{
    // Name and block are copied out because the screen, which owns them, is gone before the item
    // is sent. An empty block stands for a cancelled screen, and then nothing is created.
    std::string name;
    std::vector<uint8_t> block;
    {
        CLobbySettingScreen screen(kind.nMode);
        screen.m_Item.m_strName = kind.pszName;
        // Both class bits are cleared before the kind's own are set, so one preset by the screen
        // cannot remain; its other flags are kept.
        screen.m_Info.dwFlags = (screen.m_Info.dwFlags & ~uint32_t(LOBBYITEM_CLASS_A | LOBBYITEM_CLASS_B)) | kind.dwClassBits;
        screen.m_Info.dwTimeLimit =
            LobbyToServerTime(GetLobbyTime(0, kind.nMinutes), g_LobbyModel.m_nClockDifference);
        EngineTrace("Lobby window: set-up screen of a new %s", kind.pszName);
        if (screen.Run() == 1) {
            name = screen.m_Item.m_strName;
            block = screen.m_Item.m_Block;
        }
    }
    if (!block.empty()) {
        EngineTrace("Lobby window: creating %s \"%s\"", kind.pszName, name.c_str());
        // A parent of 0 lets CreateItem put the item under the node selected in the tree.
        pWindow->CreateItem(name.c_str(), block.data(), block.size(), 0);
    }
    // Needed after a cancel too, since the set-up screen has covered the window.
    pWindow->Draw(true);
}

} // namespace

void CLobbyWindow::CreateRoom() { CreateFromSetUpScreen(this, kNewRoom); }
void CLobbyWindow::CreateGame() { CreateFromSetUpScreen(this, kNewGame); }
void CLobbyWindow::CreateTournament() { CreateFromSetUpScreen(this, kNewTournament); }
void CLobbyWindow::ShowGameSettings()
{
    {
        CLobbySettingScreen screen(0);
        screen.Run();
    }
    Draw(true);
}
void CLobbyWindow::ShowTournamentLadder()
{
    RunLadderWindow(0);
    Draw(true);
}

void CLobbyWindow::ShowWorldLadder()
{
    // The place found in the ladder goes straight into the rank text. The next Refresh writes the
    // rank from the own user's record there instead.
    const int nPlace = RunLadderWindow(1);
    EngineTrace("Lobby window: world ladder place %d", nPlace);
    ShowRank(nPlace);
    Draw(true);
}

void CLobbyWindow::FindPlayer()
{
    // The answer, the path to the player's item, comes as a message the window follows.
    RunFindPlayerWindow();
    Draw(true);
}

void CLobbyWindow::ShowClans()
{
    RunClansWindow();
    Draw(true);
}

// Copies the finished view into the controls; the sums behind it are done in
// ComputeTournamentPanel from the model and the current time.
void CLobbyWindow::ShowTournamentPanel()
{
    CDDWindow* pText = GetDlgItem(IDC_LOBBY_TOURNAMENT_TEXT);
    auto* pTimeBar = static_cast<ColoredGraph*>(GetDlgItem(IDC_LOBBY_TOURNAMENT_BAR1));
    auto* pGamesBar = static_cast<ColoredGraph*>(GetDlgItem(IDC_LOBBY_TOURNAMENT_BAR2));
    const TournamentPanelView view = ComputeTournamentPanel(g_LobbyModel, GetLobbyTime(0, 0, 0, 0));
    // Outside a tournament the text and both bars disappear, and the rank text stays as ShowRank
    // wrote it.
    if (!view.bApplies) {
        SetWindowVisible(pText, false);
        SetWindowVisible(pTimeBar, false);
        SetWindowVisible(pGamesBar, false);
        return;
    }
    // The standing goes into the same control as the rank, so ShowRank must run before this method
    // or it would overwrite the standing.
    if (view.bStandingSet)
        if (CDDWindow* pStanding = GetDlgItem(IDC_LOBBY_RANK)) pStanding->SetText(view.strStanding.c_str());
    if (pText) pText->SetText(view.strText.c_str());
    SetWindowVisible(pText, view.bTextShown);
    if (pTimeBar) {
        pTimeBar->SetRange(0, view.nTimeRange);
        pTimeBar->SetPos(view.nTimeValue);
    }
    SetWindowVisible(pTimeBar, view.bTimeBarShown);
    if (pGamesBar) {
        pGamesBar->SetRange(0, view.nGamesRange);
        pGamesBar->SetPos(view.nGamesValue);
    }
    SetWindowVisible(pGamesBar, view.bGamesBarShown);
}

void CLobbyWindow::OnFileAnnounced(const LobbyFileAnnouncement& announcement)
{
    OnLobbyFileAnnounced(announcement, m_pBanner);
}

void CLobbyWindow::OnFileData(int32_t nKind, const char* pszName, uint32_t dwPackedSize, const uint8_t* pPacked)
{
    OnLobbyFileData(nKind, pszName, pPacked, dwPackedSize, m_pBanner);
}

// The call in the body needs its leading colons: without them the name would mean this method,
// which has no parameter for the banner.
void CLobbyWindow::UseLobbyFile(int32_t nKind, const char* pszName, const char* pszPath)
{
    ::UseLobbyFile(nKind, pszName, pszPath, m_pBanner);
}

// Packs a new item and asks the server to create it. Nothing is added to the local model here; the
// item appears when the server reports it.
void CLobbyWindow::CreateItem(const char* pszName, const uint8_t* pBlock, size_t cbBlock, uint32_t dwParent)
{
    CLobbyItem item;
    item.m_strName = pszName ? pszName : "";
    item.m_dwParentId = dwParent ? dwParent : m_Tree.GetSelectedItemId();
    item.SetGameInfo(pBlock, cbBlock);
    std::vector<uint8_t> packed;
    uint32_t dwLengthWord = 0;
    item.Write(&packed, &dwLengthWord, LOBBYRECORD_BASIC | LOBBYRECORD_CHILDREN | LOBBYRECORD_MEMBERS | LOBBYRECORD_BLOCK);
    // The whole request may have 4096 bytes, of which 16 are the header, so up to 4080 remain for
    // the packed item. A length word of 0 means that packing failed.
    if (dwLengthWord == 0 || packed.size() + 16 > 4096) {
        g_BugTrace.Printf(kTraceCategory, "Lobby item \"%s\" does not pack into a request: not created",
                          item.m_strName.c_str());
        return;
    }
    std::vector<uint8_t> message(16 + packed.size());
    // The header is the type, the own DPID, a zero and the length word that Write returned; the
    // packed item follows at byte 16.
    WriteLobbyWord(message.data(), LOBBY_CREATE_ITEM);
    WriteLobbyWord(message.data() + 4, g_LobbyModel.m_dpidOwn);
    WriteLobbyWord(message.data() + 8, 0);
    WriteLobbyWord(message.data() + 12, dwLengthWord);
    std::copy(packed.begin(), packed.end(), message.begin() + 16);
    SendToLobbyPlayer(message.data(), message.size(), kLobbyServerDpid);
}

void CLobbyWindow::ShowRank(int nRank)
{
    char szText[96] = " ";
    // Ranks 0 and -1 leave the text blank, which also wipes an earlier rank.
    if (nRank != 0 && nRank != -1) std::snprintf(szText, sizeof szText, "%s: %d", GetGameText(496), nRank);
    if (CDDWindow* p = GetDlgItem(IDC_LOBBY_RANK)) p->SetText(szText);
    Draw(true);
}

void CLobbyWindow::ShowUserCount(int nCount)
{
    // A count of -1 changes neither the text nor the remembered number.
    if (nCount == -1) return;
    // Kept because the server's logon and logoff lines report a change, not a total.
    m_nUsersOnline = nCount;
    char szText[96];
    std::snprintf(szText, sizeof szText, "%s: %d", GetGameText(1282), nCount);
    if (CDDWindow* p = GetDlgItem(IDC_LOBBY_USERS_ONLINE)) p->SetText(szText);
    Draw(true);
}

// Brings the panels in line with the model: buttons, settings text, chat, rank, tournament panel
// and members. It can be called at any time after the constructor has made the controls, and does
// not rebuild the tree.
void CLobbyWindow::Refresh()
{
    // Restarts the one-second wait in OnIdle, also when the tree's command caused this call.
    m_dwLastRefresh = GetTickCount();
    const LobbySituation s = ReadSituation();
    const std::vector<int> visible = VisibleButtons(s, m_bDownloads);
    for (const LobbyButton& button : kLobbyButtons) {
        CDDWindow* pButton = GetDlgItem(button.nId);
        const bool bShown = std::binary_search(visible.begin(), visible.end(), button.nId);
        if (pButton && bShown && !(pButton->GetStyle() & WS_VISIBLE))
            EngineTrace("Lobby window: \"%s\" shown", button.pszModel);
        SetWindowVisible(pButton, bShown);
    }
    SetWindowVisible(GetDlgItem(IDC_LOBBY_CLANS), std::binary_search(visible.begin(), visible.end(), int(IDC_LOBBY_CLANS)));
    SetWindowVisible(GetDlgItem(2), std::binary_search(visible.begin(), visible.end(), 2));
    if (CDDWindow* p = GetDlgItem(IDC_LOBBY_SETTINGS_TEXT)) p->SetText(DescribeLobbyItemSettings().c_str());
    // The empty record has id 0, so without a current item the chat and the member list are
    // hidden.
    const bool bInItem = s.pItem->m_dwId != 0;
    SetWindowVisible(m_pChatList, bInItem);
    SetWindowVisible(m_pChatLine, bInItem);
    SetWindowVisible(m_pMembers, bInItem);
    if (bInItem) {
        const uint32_t own = g_LobbyModel.m_dpidOwn;
        m_pChatLine->SetIdentity(int32_t(own), OwnUser().m_strName.c_str());
        // The old recipient must go first, or chat typed after a move would still be addressed to
        // the item the player has left.
        m_pChatLine->ClearRecipients();
        m_pChatLine->AddRecipient(int32_t(s.pItem->m_dwId));
        m_pChatList->SetSpeakerColour(int32_t(s.pItem->m_dwId), 0x00FFFF);
        m_pChatList->SetSpeakerColour(int32_t(own), 0x00FF00);
        m_pChatList->SetSpeakerColour(1, 0xFFFF00);
    }
    // Must come before ShowTournamentPanel, which may replace the rank with the tournament
    // standing in the same control.
    ShowRank(s.nSituation == 0 ? 0 : OwnUser().m_nRank);
    ShowTournamentPanel();
    ShowMembers();
}

void CLobbyWindow::ShowMembers()
{
    if (!m_pMembers) return;
    // The list is refilled from scratch. The DPID goes into the item data because DrawContents
    // finds a line's icons by it, not by the text. A negative index means the line was not added.
    m_pMembers->ResetContent();
    for (const LobbyMemberLine& line : BuildLobbyMemberLines()) {
        const int nIndex = m_pMembers->AddText(line.strText.c_str());
        if (nIndex >= 0) m_pMembers->SetItemData(nIndex, line.dpid);
    }
}

void CLobbyWindow::OnIdle()
{
    // Losing the connection or the logon closes the window with 2, the same result as leaving it
    // by hand.
    if (g_LobbyDPlay.GetDirectPlay() && g_LobbyModel.IsLoggedOn()) {
        g_LobbyModel.Refresh(false);
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x300
        // it gives 1024, and the panels are refreshed.
        if (GetTickCount() - m_dwLastRefresh > 1000) Refresh();
    } else {
        EndDialog(2);
    }
    if (m_pToolTips) m_pToolTips->Update();
    CMenuScreen::OnIdle();
}

void CLobbyWindow::OnSystemMessage(void* pConnection, void* pMessage, uint32_t, uint32_t)
{
    // Messages of other connections are ignored. The handler is not told the length, so it is
    // asked for separately and belongs to the message being offered now.
    if (pConnection != &g_LobbyDPlay || !pMessage) return;
    OnNetSystemMessage(static_cast<const uint8_t*>(pMessage), GetOfferedLobbyMessageSize());
}

void CLobbyWindow::OnNetSystemMessage(const uint8_t* pMessage, size_t cb)
{
    if (!pMessage || cb < 4) return;
    // The tree's answer is not used: a message it has taken still goes through the switch below.
    m_Tree.OnLobbyMessage(pMessage, cb);
    switch (ReadLobbyWord(pMessage)) {
    // DirectPlay sends DPSYS_HOST when this machine becomes host because the old one has gone, so
    // for the lobby it means the same as a lost session.
    case DPSYS_SESSIONLOST:
    case DPSYS_HOST: EndDialog(2); break;
    case DPSYS_CHAT: {
        int32_t dpidFrom = 0;
        const char* pszText = nullptr;
        if (ReadChatSystemMessage(pMessage, cb, &dpidFrom, &pszText) && m_pChatList)
            m_pChatList->OnChatMessage(dpidFrom, pszText);
        break;
    }
    default: break;
    }
}

void CLobbyWindow::OnApplicationMessage(void* pConnection, void* pMessage, uint32_t dwFrom, uint32_t)
{
    if (pConnection != &g_LobbyDPlay || !pMessage) return;
    OnNetMessage(static_cast<const uint8_t*>(pMessage), GetOfferedLobbyMessageSize(), dwFrom);
}

void CLobbyWindow::OnNetMessage(const uint8_t* p, size_t cb, uint32_t dpidFrom)
{
    if (!p || cb < 4) return;
    // The tree comes first here too, so the window's own handling starts from a tree that already
    // knows the message.
    m_Tree.OnLobbyMessage(p, cb);
    switch (ReadLobbyWord(p)) {
    case LOBBY_BOOTED: EndDialog(2); break;
    // Refresh does nothing before the logon, so the tree filled by the constructor may still be
    // empty and is built now.
    case LOBBY_LOGGED_ON: m_Tree.Refresh(); break;
    case LOBBY_ITEM_INFO:
        // The count is the third word, which takes a message of at least 12 bytes.
        if (cb >= 12) ShowUserCount(int(ReadLobbyWord(p + 8)));
        break;
    case LOBBY_GAME_COMMENCES:
        // Without a local DirectPlay object there is no game to go to, and the window stays open.
        if (g_LocalDPlay.GetDirectPlay()) EndDialog(1);
        break;
    case LOBBY_CHAT: {
        // Two words and at least one byte of text.
        if (cb < 9) break;
        const int32_t dpidSpeaker = int32_t(ReadLobbyWord(p + 4));
        // The length is bounded by the message, so a text without a closing zero is not read past
        // its end.
        const std::string text(reinterpret_cast<const char*>(p + 8), strnlen(reinterpret_cast<const char*>(p + 8), cb - 8));
        if (m_pChatList) m_pChatList->AddChatMessage(dpidSpeaker, text.c_str());
        // Only the server speaks for the lobby: its own lines alone count players logging on
        // and off.
        if (dpidFrom == kLobbyServerDpid && dpidSpeaker == int32_t(kLobbyServerDpid)) {
            const int nChange = LobbyChatCountChange(text.c_str());
            // The count does not fall below 1, as the player reading it is online: 1 and a logoff
            // stay 1.
            if (nChange) ShowUserCount(std::max(1, m_nUsersOnline + nChange));
        }
        break;
    }
    case LOBBY_ITEM_PATH: HandleLobbyItemPath(p, cb); break;
    case LOBBY_FILE_ANNOUNCE: {
        LobbyFileAnnouncement announcement;
        if (ParseLobbyFileAnnouncement(p, cb, &announcement)) OnFileAnnounced(announcement);
        else g_BugTrace.Printf(kTraceCategory, "Lobby file announcement not understood");
        break;
    }
    case LOBBY_FILE_DATA: {
        int32_t nKind = 0;
        std::string name;
        const uint8_t* pPacked = nullptr;
        uint32_t dwPackedSize = 0;
        if (ParseLobbyFileData(p, cb, &nKind, &name, &pPacked, &dwPackedSize))
            OnFileData(nKind, name.c_str(), dwPackedSize, pPacked);
        else
            g_BugTrace.Printf(kTraceCategory, "Lobby file data not understood");
        break;
    }
    default: break;
    }
}
