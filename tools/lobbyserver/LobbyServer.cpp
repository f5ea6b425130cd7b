/*
 * Runs a small DirectPlay lobby in which players log on, move through a tree of rooms, games and
 * tournaments, chat and start games, while a scenario adds boots, announcements and launches on
 * timers. Poll drives it: due timers and held messages go first, then the receive queue is emptied
 * into the system handler or the dispatcher, which checks a message before acting on it. A log-on
 * adds the user to the user map and the log-on order, and a log-off takes him out of both and out
 * of his items. The handlers share the item map, whose members carry bits for room, game, host and
 * tournament. Start applies the options and seeds the items before it opens the session, and a
 * timer keeps a pointer into those options until it fires.
 */
#include "LobbyServer.h"

#include "lobby/LobbyCipher.h"
#include "lobby/LobbyGameInfo.h"
#include "lobby/LobbyLogon.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyProtocol.h"
#include "lobby/LobbyWrappers.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a message from 32-bit words, four bytes each in the given order: two words make 8 bytes.
// Callers append a tail of other length, such as a record or a text, behind them.
Bytes Words(std::initializer_list<uint32_t> words)
{
    Bytes bytes(words.size() * 4);
    size_t i = 0;
    for (uint32_t w : words) WriteLobbyWord(bytes.data() + 4 * i++, w);
    return bytes;
}

// The offset counts bytes, not words, and nothing is checked here: the caller must know that four
// bytes exist at that place.
uint32_t W(const uint8_t* p, size_t at) { return ReadLobbyWord(p + at); }

// A fixed text field up to its terminator; empty when it has none.
std::string FieldText(const char* pField, size_t cbField)
{
    // memchr stops at the field's size, so a field filled to its last byte is not read past its
    // end.
    const void* pEnd = std::memchr(pField, 0, cbField);
    return pEnd ? std::string(pField, static_cast<const char*>(pEnd)) : std::string();
}

void Append(Bytes* pOut, const Bytes& more) { pOut->insert(pOut->end(), more.begin(), more.end()); }

// The kind sits in the low four bits of an item's flags word. The kinds are single bits, so code
// compares the masked value for equality; a mix such as 3 equals none of them.
constexpr uint32_t kKindMask = 0xF;
constexpr uint32_t kRoom = 1, kGame = 2, kTournament = 4;
// A tree is sent this deep at most (the items' parents are checked, so this only bounds the work).
constexpr int kMaxTreeDepth = 16;

} // namespace

// Builds a scenario without a room, only one game at the top of the tree. Newcomers are therefore
// put nowhere at log-on, until CheckLaunches has two of them to move into the game.
LobbyScenario LaunchGameScenario(const std::string& gameName)
{
    LobbyScenario scenario;
    LobbyScenarioItem game;
    game.dwId = kLaunchGameItemId;
    game.dwKind = kGame;
    game.name = gameName;
    scenario.items.push_back(game);
    LobbyScenarioEvent launch;
    launch.kind = LobbyScenarioEvent::Launch;
    launch.dwGame = kLaunchGameItemId;
    // A launch during the log-on would be closed by the lobby's screens: a few seconds later.
    launch.dwSeconds = 3;
    // Both places are open to whoever logs on. CheckLaunches fills them in log-on order and joins
    // the earlier user first, so he becomes the host if the game has none yet.
    launch.users = {"*", "*"};
    scenario.events.push_back(launch);
    return scenario;
}

CLobbyServer::~CLobbyServer() { Stop(); }

// A line longer than 511 characters is cut by vsnprintf, not overrun. The flush makes a line
// appear at once even when the output goes to a pipe or a file.
void CLobbyServer::Log(const char* pszFormat, ...)
{
    char szLine[512];
    va_list args;
    va_start(args, pszFormat);
    std::vsnprintf(szLine, sizeof szLine, pszFormat, args);
    va_end(args);
    if (m_Log) m_Log(szLine);
    else {
        std::printf("lobbyserver: %s\n", szLine);
        std::fflush(stdout);
    }
}

// Handlers end with "return Drop(...)", which works because both return void. The type is read
// only if four bytes are there; a shorter message is logged as type 0.
void CLobbyServer::Drop(DPID from, const uint8_t* pMessage, size_t cbMessage, const char* pszWhy)
{
    Log("message %u (%zu bytes) from DPID %u dropped: %s", cbMessage >= 4 ? unsigned(W(pMessage, 0)) : 0u, cbMessage,
        unsigned(from), pszWhy);
}

// The options are stored first because the event flags and SeedItems are made from them. The
// waiting timers must go as well: they point at events of the previous scenario, which the
// assignment has just replaced.
void CLobbyServer::Configure(const LobbyServerOptions& options)
{
    m_Options = options;
    m_Items.clear();
    m_Users.clear();
    m_LogonOrder.clear();
    m_BootsUsed.clear();
    m_Timers.clear();
    m_EventDone.assign(m_Options.scenario.events.size(), false);
    SeedItems();
}

// Stops at the first step that fails, with the reason in pError if one is given. What was set up
// until then is not undone here; Stop, which the destructor also calls, releases the connection.
bool CLobbyServer::Start(const LobbyServerOptions& options, std::string* pError)
{
    Configure(options);
    if (!DirectPlaySetHostAddress(options.listenAddress.c_str())) {
        if (pError) *pError = "the address \"" + options.listenAddress + "\" does not resolve";
        return false;
    }
    AcquireLobbyCipher();
    CNetConnectionSettings settings;
    settings.m_nKind = NETKIND_TCPIP;
    settings.m_nPort = options.port;
    settings.m_strHostAddress = "-1";
    if (!m_Connection.Create() || !m_Connection.InitializeConnection(settings)) {
        if (pError) *pError = "the transport cannot be initialised";
        return false;
    }
    // The braces zero the fields that are not set below. In DirectPlay a maximum of 0 players
    // means no limit, and the const_cast is needed because the structure takes the name as a plain
    // char pointer.
    DPSESSIONDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DPSESSION_KEEPALIVE;
    desc.guidApplication = kLobbyApplicationGuid;
    desc.dwMaxPlayers = 0;
    desc.lpszSessionNameA = const_cast<char*>(options.lobbyName.c_str());
    if (!m_Connection.Open(&desc, DPOPEN_CREATE)) {
        if (pError) *pError = "the lobby's session cannot be created (is the port in use?)";
        return false;
    }
    // Pings, keep-alives and announcements name the server by the constant kLobbyServerDpid, not
    // by m_dpidServer. The player made here must therefore really have that DPID, or clients would
    // be told of a sender who does not exist.
    m_dpidServer = m_Connection.CreatePlayer("Lobby Server", 0, nullptr).m_dpid;
    if (m_dpidServer != DPID(kLobbyServerDpid)) {
        if (pError) *pError = "the server's player is not DPID 1";
        return false;
    }
    return true;
}

// Only the connection and the server's own DPID are reset. Items, users and timers stay as they
// are until the next Configure.
void CLobbyServer::Stop()
{
    m_Connection.Release();
    m_dpidServer = 0;
}

// With m_Sent set, the callback gets the message and the transport is not touched, so the server's
// logic can run without a session. Otherwise the message goes out with guaranteed delivery.
void CLobbyServer::Send(DPID to, const Bytes& message)
{
    if (m_Sent) {
        m_Sent(to, message);
        return;
    }
    m_Connection.SendPlayMessage(m_dpidServer, to, DPSEND_GUARANTEED, message.data(), DWORD(message.size()), 0, 0,
                                 nullptr, nullptr);
}

void CLobbyServer::SendTo(const std::vector<DPID>& to, const Bytes& message)
{
    for (DPID dpid : to) Send(dpid, message);
}

// Returns how many messages were handled, system messages included and oversized ones not. Without
// a DirectPlay object the timed work is still done and the result is 0. The loop ends at the first
// result of Receive that is neither success nor a buffer too small.
int CLobbyServer::Poll()
{
    RunDueEvents(Clock::now());
    IDirectPlay4A* pPlay = m_Connection.GetDirectPlay();
    Bytes buffer(64 * 1024);
    int nHandled = 0;
    while (pPlay) {
        DPID from = 0, to = 0;
        // Receive overwrites this with the message's real length, so the full buffer size has to
        // be set again on each turn.
        DWORD cb = DWORD(buffer.size());
        const HRESULT hr = pPlay->Receive(&from, &to, DPRECEIVE_ALL, buffer.data(), &cb);
        // DirectPlay leaves a message that does not fit in the queue and reports the size it
        // needs. It has to be taken out with a larger buffer, or the next turn would meet the same
        // message again.
        if (hr == DPERR_BUFFERTOOSMALL) {
            // Nothing the server answers is this long: it is read and dropped.
            Bytes big(cb);
            pPlay->Receive(&from, &to, DPRECEIVE_ALL, big.data(), &cb);
            Log("a message of %u bytes from DPID %u dropped", unsigned(cb), unsigned(from));
            continue;
        }
        if (hr != DP_OK) break;
        ++nHandled;
        if (from == DPID_SYSMSG) HandleSystemMessage(buffer.data(), cb);
        else HandleMessage(from, buffer.data(), cb);
    }
    return nHandled;
}

// The player's DPID is the third word, at byte 8, hence the minimum of 12 bytes. A DPID that never
// logged on passes through LogOff without effect.
void CLobbyServer::HandleSystemMessage(const uint8_t* pMessage, size_t cbMessage)
{
    if (!pMessage || cbMessage < 12 || W(pMessage, 0) != DPSYS_DESTROYPLAYERORGROUP) return;
    const DPID dpid = W(pMessage, 8);
    Log("DPID %u left", unsigned(dpid));
    LogOff(dpid);
}

// ---- The dispatcher ----------------------------------------------------------------------

void CLobbyServer::HandleMessage(DPID from, const uint8_t* pMessage, size_t cbMessage)
{
    if (!pMessage || from == DPID_SYSMSG || from == DPID(kLobbyServerDpid) || (m_dpidServer && from == m_dpidServer))
        return;
    std::string why;
    // The form is checked before anything else because the cases below read words at fixed offsets
    // with no length test of their own. Encrypted messages are let through ahead of the log-on
    // test, since a log-on itself arrives that way.
    if (!CheckLobbyMessage(pMessage, cbMessage, &why)) return Drop(from, pMessage, cbMessage, why.c_str());
    const uint32_t dwType = W(pMessage, 0);
    if (IsLobbyServerMessageType(dwType)) return Drop(from, pMessage, cbMessage, "only the lobby server sends it");
    // What a player sends before his log-on. (The results of an earlier lobby match, 3052, are
    // sent again once his log-on is accepted: only a logged-on player's are taken.)
    switch (dwType) {
    case LOBBY_ENCRYPTED: return HandleEncrypted(from, pMessage, cbMessage);
    default: break;
    }
    if (!IsLoggedOn(from)) return Drop(from, pMessage, cbMessage, "the sender is not logged on");
    // Whatever DPID a message names as its sender, the transport's is the one acted for and
    // answered.
    const uint8_t* p = pMessage;
    switch (dwType) {
    case LOBBY_ITEM_REQUEST:
        if (!m_Items.count(W(p, 8))) return Drop(from, p, cbMessage, "no such item");
        // A mask of 0 is widened to all bits, the mask the server also uses when it sends an item
        // unasked.
        Send(from, ItemInfo(W(p, 8), W(p, 12) ? W(p, 12) : 0xFFFFFFFFu));
        break;
    case LOBBY_TREE_REQUEST:
        // Item 0 is accepted here although no such item need exist: it asks for the tree from the
        // top.
        if (W(p, 8) != 0 && !m_Items.count(W(p, 8))) return Drop(from, p, cbMessage, "no such item");
        SendTree(from, W(p, 8), W(p, 20) ? W(p, 20) : 0xFFFFFFFFu, 0);
        // The lobby window asks for the whole tree when it opens: the arena texture is
        // announced to it once more then (the log-on's announcement may come before it).
        if (auto it = m_Users.find(from); W(p, 8) == 0 && it != m_Users.end() && !it->second.bArenaAnnouncedToWindow) {
            it->second.bArenaAnnouncedToWindow = true;
            AnnounceArena(from);
        }
        break;
    case LOBBY_CREATE_ITEM: CreateItem(from, p, cbMessage); break;
    case LOBBY_USER_REQUEST:
        // UserInfo looks the user up with at(), which throws for a DPID that is not in the map, so
        // the test has to come first.
        if (!IsLoggedOn(W(p, 4))) return Drop(from, p, cbMessage, "no such user");
        Send(from, UserInfo(W(p, 4)));
        break;
    case LOBBY_ENTER:
        if (!Enter(from, W(p, 4))) Drop(from, p, cbMessage, "no such item");
        break;
    case LOBBY_JOIN_GAME:
        if (!JoinGame(from, W(p, 4))) Drop(from, p, cbMessage, "no game to join");
        break;
    case LOBBY_LEAVE_GAME:
        if (!LeaveGame(from, W(p, 4))) Drop(from, p, cbMessage, "not a player of that game");
        break;
    case LOBBY_JOIN_TOURNAMENT:
    case LOBBY_LEAVE_TOURNAMENT:
        if (!Tournament(from, W(p, 4), dwType == LOBBY_JOIN_TOURNAMENT))
            Drop(from, p, cbMessage, "no such tournament");
        break;
    case LOBBY_PING: Ping(from, p); break;
    case LOBBY_PING_REPLY: break; // the server pings nobody
    case LOBBY_START_GAME: StartGame(from, W(p, 4)); break;
    case LOBBY_GAME_STARTED: GameStarted(from, p); break;
    case LOBBY_SCORES: HandleResults(from, p, cbMessage); break;
    case LOBBY_CHAT: Chat(from, p, cbMessage); break;
    case LOBBY_KEEP_ALIVE: break; // the answer to the server's own; answering it would never end
    case LOBBY_WORLD_LADDER_REQUEST:
    case LOBBY_TOURNAMENT_LADDER_REQUEST: SendLadder(from, p); break;
    case LOBBY_FIND_PLAYER: FindPlayer(from, p, cbMessage); break;
    case LOBBY_ADVERT_REQUEST: NextAdvert(from); break;
    case LOBBY_FILE_REQUEST: SendFile(from, p, cbMessage); break;
    case LOBBY_CLAN_LIST_REQUEST:
    case LOBBY_CLAN_REQUEST:
    case LOBBY_CREATE_CLAN:
    case LOBBY_CLAN_OPERATION: HandleClanMessage(from, p, cbMessage); break;
    default: Log("message %u from DPID %u is not answered", unsigned(dwType), unsigned(from)); break;
    }
}

// ---- Log-on --------------------------------------------------------------------------------

void CLobbyServer::HandleEncrypted(DPID from, const uint8_t* pMessage, size_t cbMessage)
{
    // Peels off the encryption and then at most one layer of packing. What is left must be a
    // log-on: another type is logged and dropped and does not go back to the dispatcher, so it
    // cannot get round the log-on test there.
    Bytes inner = DecodeEncryptedLobbyMessage(pMessage, cbMessage);
    if (inner.size() >= 4 && W(inner.data(), 0) == LOBBY_PACKED)
        inner = DecodeCompressedLobbyMessage(inner.data(), inner.size());
    if (inner.size() >= 4 && W(inner.data(), 0) == LOBBY_LOGON) HandleLogon(from, inner.data(), inner.size());
    else Log("an encrypted message from DPID %u that is no log-on dropped", unsigned(from));
    std::fill(inner.begin(), inner.end(), 0);
}

// A reason of -1 means that nothing speaks against the log-on; a value from 0 up is sent to the
// player with LOBBY_BOOTED and leaves no trace in the user map. The version is tested before the
// account, and the account before a name already in use.
void CLobbyServer::HandleLogon(DPID from, const uint8_t* pMessage, size_t cbMessage)
{
    // The memcpy below fills the whole structure from the message, so a log-on of another size is
    // turned away first.
    if (cbMessage != kLobbyLogonSize) {
        Log("a log-on of %u bytes from DPID %u dropped", unsigned(cbMessage), unsigned(from));
        return;
    }
    if (IsLoggedOn(from)) {
        Log("a second log-on from DPID %u dropped", unsigned(from));
        return;
    }
    LobbyLogonMessage logon;
    std::memcpy(&logon, pMessage, sizeof logon);
    const std::string name = FieldText(logon.szUserName, sizeof logon.szUserName);
    std::string password = FieldText(logon.szPassword, sizeof logon.szPassword);
    std::memset(&logon.szPassword, 0, sizeof logon.szPassword);
    // The answer goes to the player who sent it, whatever DPID the message names.
    int32_t nReason = -1;
    int32_t nUserId = 0;
    if (logon.dpidOwn != from) Log("the log-on from DPID %u names DPID %u", unsigned(from), unsigned(logon.dpidOwn));
    // A minimum version of 0 switches this test off. A program that is too old is refused without
    // its name or password being looked at.
    if (m_Options.dwMinimumVersion && logon.dwProgramVersion < m_Options.dwMinimumVersion) {
        nReason = LOBBY_BOOT_NEW_VERSION;
    } else {
        switch (m_pAccounts->CheckLogon(name, password, &nUserId)) {
        case LogonCheck::Accepted: break;
        case LogonCheck::UnknownUser: nReason = LOBBY_BOOT_UNKNOWN_USER; break;
        case LogonCheck::WrongPassword: nReason = LOBBY_BOOT_WRONG_PASSWORD; break;
        case LogonCheck::Locked: nReason = LOBBY_BOOT_LOCKED; break;
        }
    }
    std::fill(password.begin(), password.end(), '\0');
    // One name is logged on once.
    if (nReason < 0)
        for (const auto& entry : m_Users)
            if (entry.second.record.m_strName == name) {
                Log("log-on of \"%s\" from DPID %u refused: logged on as DPID %u", name.c_str(), unsigned(from),
                    unsigned(entry.first));
                // The user who is already on keeps his place and the newcomer is refused. This is
                // reached only with a correct password, so a wrong one gets its own reason even
                // while the name is in use.
                nReason = LOBBY_BOOT_NOT_JOINED;
                break;
            }
    if (nReason >= 0) {
        Log("log-on of \"%s\" from DPID %u refused: reason %d", name.c_str(), unsigned(from), int(nReason));
        Send(from, Words({LOBBY_BOOTED, uint32_t(nReason)}));
        return;
    }
    Log("log-on of \"%s\" from DPID %u accepted: user id %d", name.c_str(), unsigned(from), int(nUserId));
    LobbyAccountRecord account;
    m_pAccounts->GetUser(name, &account);
    // The entry and the log-on order must be complete before the calls below: Welcome sends the
    // record, StartUserEvents matches on its name, and CheckLaunches picks players from the order.
    // The account's flags are copied here, and CreateItem later reads the user's rights from this
    // copy.
    User& user = m_Users[from];
    user.nUserId = nUserId;
    user.record.m_strName = name;
    user.record.m_dpid = from;
    user.record.m_dwFlags = account.dwFlags;
    user.record.m_nRank = account.nRank;
    user.record.m_nCountry = account.nCountry;
    user.record.m_nValueA = account.nValueA;
    user.record.m_nValueB = account.nValueB;
    m_LogonOrder.push_back(from);
    // The last word gives the client its own lobby time back unchanged, next to the server's
    // clock.
    Send(from, Words({LOBBY_LOGGED_ON, uint32_t(nUserId), uint32_t(std::time(nullptr)), logon.dwLobbyTime}));
    Welcome(from);
    StartUserEvents(from);
    CheckLaunches();
}

// The order matters to the newcomer: he is sent the items and the users before Enter announces him
// in a room, so the item and the DPIDs that message names are known to him. CheckLaunches runs
// after this and may move him straight on into a game.
void CLobbyServer::Welcome(DPID from)
{
    Send(from, Words({LOBBY_STATE, kLobbyServerStateWord}));
    const GUID guid = m_Connection.GetSessionDesc().guidInstance;
    Bytes session = Words({LOBBY_SESSION_GUID});
    const uint8_t* pGuid = reinterpret_cast<const uint8_t*>(&guid);
    session.insert(session.end(), pGuid, pGuid + sizeof guid);
    Send(from, session);
    for (const auto& entry : m_Items) Send(from, ItemInfo(entry.first, 0xFFFFFFFFu));
    // The newcomer learns of everybody, everybody of the newcomer.
    const Bytes own = UserInfo(from);
    for (const auto& entry : m_Users) {
        Send(from, UserInfo(entry.first));
        if (entry.first != from) Send(entry.first, own);
    }
    // Zero means that the scenario has no room; the user is then in no item until he enters one.
    if (m_dwFirstRoom) Enter(from, m_dwFirstRoom);
    AnnounceFiles(from);
}

// ---- Items and users ---------------------------------------------------------------------

Bytes CLobbyServer::ItemInfo(uint32_t dwId, uint32_t dwMask)
{
    Bytes record;
    uint32_t dwLength = 0;
    // The index operator would add an empty item for an unknown id, so callers make sure that the
    // item exists.
    m_Items[dwId].Write(&record, &dwLength, dwMask);
    Bytes message = Words({LOBBY_ITEM_INFO, dwId, uint32_t(m_Users.size()), dwLength});
    Append(&message, record);
    return message;
}

Bytes CLobbyServer::UserInfo(DPID dpid) const
{
    Bytes record;
    uint32_t dwLength = 0;
    m_Users.at(dpid).record.Write(&record, &dwLength);
    Bytes message = Words({LOBBY_USER_INFO, dpid, dwLength});
    Append(&message, record);
    return message;
}

// Walks the tree depth first and sends an item before its children, so a receiver knows a parent
// by the time its children arrive. Id 0 stands for the top: it sends nothing itself and goes on
// with the items whose parent is 0.
void CLobbyServer::SendTree(DPID to, uint32_t dwId, uint32_t dwMask, int nDepth)
{
    // Depths 0 to 16 pass. From the top, depth 0 sends no item, which leaves 16 levels; from a
    // given item, 17 levels are sent.
    if (nDepth > kMaxTreeDepth) return;
    std::vector<uint32_t> children;
    if (dwId != 0) {
        Send(to, ItemInfo(dwId, dwMask));
        children = m_Items[dwId].m_Children;
    } else {
        for (const auto& entry : m_Items)
            if (entry.second.m_dwParentId == 0) children.push_back(entry.first);
    }
    for (uint32_t dwChild : children)
        if (m_Items.count(dwChild)) SendTree(to, dwChild, dwMask, nDepth + 1);
}

// Gives 0 for an unknown id and adds nothing to the map. A caller that compares with one kind
// therefore rejects a missing item and an item of another kind in one test.
uint32_t CLobbyServer::Kind(uint32_t dwId) const
{
    const auto it = m_Items.find(dwId);
    return it == m_Items.end() ? 0 : it->second.m_dwFlags & kKindMask;
}

void CLobbyServer::CreateItem(DPID from, const uint8_t* p, size_t cb)
{
    CLobbyItem item;
    // The record starts at byte 16, and the word at byte 12 is handed to Read with it. The message
    // must have at least 16 bytes here, as the unsigned subtraction would otherwise wrap round to
    // a huge size.
    if (!item.Read(p + 16, cb - 16, W(p, 12)) || !(item.m_dwFlags & kKindMask))
        return Drop(from, p, cb, "the item record does not fit");
    const uint32_t dwKind = item.m_dwFlags & kKindMask;
    const uint32_t dwRights = m_Users[from].record.m_dwFlags;
    // Catches mixed bits that passed the test above: flags ending in 3 are not zero, yet they are
    // neither a room nor a game.
    if (dwKind != kRoom && dwKind != kGame && dwKind != kTournament) return Drop(from, p, cb, "no kind of item");
    // Games have a right of their own; rooms and tournaments share the other one.
    if (!(dwRights & (dwKind == kGame ? LOBBYUSER_CREATES_GAMES : LOBBYUSER_CREATES_ROOMS)))
        return Drop(from, p, cb, "the user may not create it");
    const uint32_t dwParentKind = Kind(item.m_dwParentId);
    // A room may hold every kind, a tournament only games, and the top only rooms and tournaments.
    // A game with parent 0 fails, and so does an item whose parent does not exist, because Kind
    // gives 0 for it.
    if (!(dwParentKind == kRoom || (dwKind == kGame && dwParentKind == kTournament) ||
          (dwKind != kGame && item.m_dwParentId == 0)))
        return Drop(from, p, cb, "no room to put it in");
    if (item.m_strName.empty() || item.m_strName.size() >= kLobbyNameField) return Drop(from, p, cb, "its name");
    const uint32_t dwId = m_dwNextItemId++;
    // The id, members and children in the client's record are not taken over: the server gives out
    // the id, and the item starts empty.
    item.m_dwId = dwId;
    item.m_Members.clear();
    item.m_dwMemberCount = 0;
    item.m_Children.clear();
    // A copy takes the flags word from the block; an item without one keeps the record's.
    CLobbyItem& made = m_Items[dwId];
    made = item;
    if (!made.HasGameInfo()) made.m_dwFlags = item.m_dwFlags;
    if (item.m_dwParentId) m_Items[item.m_dwParentId].AddChild(dwId);
    Log("item %u \"%s\" created by DPID %u", unsigned(dwId), item.m_strName.c_str(), unsigned(from));
    SendTo(LoggedOn(), ItemInfo(dwId, 0xFFFFFFFFu));
    // The creator moves into his new item and leaves the one he was in. In a new game JoinGame
    // finds no host, so he becomes it.
    Enter(from, dwId);
    if (dwKind == kGame) JoinGame(from, dwId);
}

std::vector<DPID> CLobbyServer::LoggedOn() const
{
    std::vector<DPID> all;
    for (const auto& entry : m_Users) all.push_back(entry.first);
    return all;
}

// Collects who hears of a change: the members of the item, those of its parent, and the user
// himself, each once. For game 5 in room 2, a user who is a member of both gets one message, not
// two.
std::vector<DPID> CLobbyServer::Audience(uint32_t dwId, DPID dpid) const
{
    std::vector<DPID> to;
    auto AddMembers = [&](uint32_t dwItem) {
        const auto it = m_Items.find(dwItem);
        if (it == m_Items.end()) return;
        for (const LobbyMember& member : it->second.m_Members)
            if (IsLoggedOn(member.dpid) && std::find(to.begin(), to.end(), member.dpid) == to.end())
                to.push_back(member.dpid);
    };
    AddMembers(dwId);
    const auto it = m_Items.find(dwId);
    if (it != m_Items.end() && it->second.m_dwParentId != dwId) AddMembers(it->second.m_dwParentId);
    if (IsLoggedOn(dpid) && std::find(to.begin(), to.end(), dpid) == to.end()) to.push_back(dpid);
    return to;
}

void CLobbyServer::Announce(uint32_t dwType, uint32_t dwId, DPID dpid, const std::vector<DPID>& audience)
{
    SendTo(audience, Words({dwType, dwId, dpid}));
}

bool CLobbyServer::Enter(DPID dpid, uint32_t dwId)
{
    if (!m_Items.count(dwId)) return false;
    // A user is in one item at a time: the one he was in he leaves.
    std::vector<uint32_t> was;
    // The ids are gathered first because Leave changes the items' members and announces each
    // departure. Entering the item he is already in leaves nothing, but is announced again.
    for (const auto& entry : m_Items)
        if (entry.first != dwId && (entry.second.GetMemberFlags(dpid) & LOBBYMEMBER_ROOM)) was.push_back(entry.first);
    for (uint32_t dwOld : was) Leave(dpid, dwOld);
    m_Items[dwId].UpdateMember(dpid, LOBBYMEMBER_ROOM, true);
    Announce(LOBBY_ENTER, dwId, dpid, Audience(dwId, dpid));
    return true;
}

void CLobbyServer::Leave(DPID dpid, uint32_t dwId)
{
    CLobbyItem& item = m_Items[dwId];
    const bool bWasHost = (item.GetMemberFlags(dpid) & LOBBYMEMBER_HOST) != 0;
    const std::vector<DPID> audience = Audience(dwId, dpid);
    // Leaving an item also gives up the game and the host's place in it. The tournament bit is not
    // cleared, so a user stays signed up for a tournament while he is in another room.
    item.UpdateMember(dpid, LOBBYMEMBER_ROOM | LOBBYMEMBER_GAME | LOBBYMEMBER_HOST, false);
    Announce(LOBBY_LEAVE, dwId, dpid, audience);
    if (bWasHost) HandOverHost(dwId);
}

// The first to join a game without a host becomes its host, announced with LOBBY_HOST_GAME in
// place of LOBBY_JOIN_GAME. Joining twice succeeds without a second announcement; false means that
// the id is not a game.
bool CLobbyServer::JoinGame(DPID dpid, uint32_t dwId)
{
    if (Kind(dwId) != kGame) return false;
    CLobbyItem& game = m_Items[dwId];
    if (game.GetMemberFlags(dpid) & LOBBYMEMBER_GAME) return true;
    const bool bHost = game.CountMembers(LOBBYMEMBER_HOST) == 0;
    game.UpdateMember(dpid, bHost ? LOBBYMEMBER_GAME | LOBBYMEMBER_HOST : LOBBYMEMBER_GAME, true);
    Announce(bHost ? LOBBY_HOST_GAME : LOBBY_JOIN_GAME, dwId, dpid, Audience(dwId, dpid));
    return true;
}

// Unlike Leave, this keeps the room bit: the user stops playing but is still present in the game's
// item.
bool CLobbyServer::LeaveGame(DPID dpid, uint32_t dwId)
{
    if (Kind(dwId) != kGame) return false;
    CLobbyItem& game = m_Items[dwId];
    const uint32_t dwBits = game.GetMemberFlags(dpid);
    if (!(dwBits & LOBBYMEMBER_GAME)) return false;
    const std::vector<DPID> audience = Audience(dwId, dpid);
    game.UpdateMember(dpid, LOBBYMEMBER_GAME | LOBBYMEMBER_HOST, false);
    Announce(LOBBY_LEAVE_GAME, dwId, dpid, audience);
    if (dwBits & LOBBYMEMBER_HOST) HandOverHost(dwId);
    return true;
}

// The new host is the first member in list order who plays; one who is merely present is passed
// over. With no player left the game stays without a host, and the next JoinGame supplies one.
void CLobbyServer::HandOverHost(uint32_t dwId)
{
    CLobbyItem& game = m_Items[dwId];
    if ((game.m_dwFlags & kKindMask) != kGame || game.CountMembers(LOBBYMEMBER_HOST) != 0) return;
    for (const LobbyMember& member : game.m_Members)
        if (member.dwBits & LOBBYMEMBER_GAME) {
            // Copied out first, since UpdateMember works on the very list that the reference
            // points into.
            const DPID next = member.dpid;
            game.UpdateMember(next, LOBBYMEMBER_GAME | LOBBYMEMBER_HOST, true);
            Log("DPID %u hosts game %u now", unsigned(next), unsigned(dwId));
            Announce(LOBBY_HOST_GAME, dwId, next, Audience(dwId, next));
            return;
        }
}

bool CLobbyServer::Tournament(DPID dpid, uint32_t dwId, bool bJoin)
{
    if (Kind(dwId) != kTournament) return false;
    CLobbyItem& tournament = m_Items[dwId];
    // A user who already is what he asks to be, joined or not, gets true and nothing is announced.
    if (bJoin == ((tournament.GetMemberFlags(dpid) & LOBBYMEMBER_TOURNAMENT) != 0)) return true;
    const std::vector<DPID> audience = Audience(dwId, dpid);
    tournament.UpdateMember(dpid, LOBBYMEMBER_TOURNAMENT, bJoin);
    Announce(bJoin ? LOBBY_JOIN_TOURNAMENT : LOBBY_LEAVE_TOURNAMENT, dwId, dpid,
             bJoin ? Audience(dwId, dpid) : audience);
    return true;
}

// Takes the user out of each item in which he has a bit, tournaments included, and passes on the
// games he hosted. After a boot the user is already gone when the transport reports his player
// destroyed, so that second call ends at the first line.
void CLobbyServer::LogOff(DPID dpid)
{
    if (!IsLoggedOn(dpid)) return;
    std::vector<uint32_t> in;
    for (const auto& entry : m_Items)
        if (entry.second.GetMemberFlags(dpid)) in.push_back(entry.first);
    for (uint32_t dwId : in) {
        CLobbyItem& item = m_Items[dwId];
        const bool bWasHost = (item.GetMemberFlags(dpid) & LOBBYMEMBER_HOST) != 0;
        std::vector<DPID> audience = Audience(dwId, dpid);
        // Audience adds the user himself, but he is going and needs no word of it.
        audience.erase(std::remove(audience.begin(), audience.end(), dpid), audience.end());
        item.RemoveMember(dpid);
        Announce(LOBBY_LEAVE, dwId, dpid, audience);
        if (bWasHost) HandOverHost(dwId);
    }
    m_Users.erase(dpid);
    m_LogonOrder.erase(std::remove(m_LogonOrder.begin(), m_LogonOrder.end(), dpid), m_LogonOrder.end());
}

// ---- Play ----------------------------------------------------------------------------------

void CLobbyServer::Chat(DPID from, const uint8_t* p, size_t cb)
{
    // One word names the target: 0 is everybody, otherwise a user's DPID is tried before an item's
    // id, so a number that is both means the user. The speaker is taken out at the end and does
    // not get his own line back.
    const uint32_t dwTo = W(p, 4);
    std::vector<DPID> to;
    if (dwTo == 0) {
        to = LoggedOn();
    } else if (IsLoggedOn(dwTo)) {
        to.push_back(dwTo);
    } else if (m_Items.count(dwTo)) {
        for (const LobbyMember& member : m_Items[dwTo].m_Members)
            if (IsLoggedOn(member.dpid)) to.push_back(member.dpid);
    } else {
        return Drop(from, p, cb, "a chat line to nobody");
    }
    to.erase(std::remove(to.begin(), to.end(), from), to.end());
    // The speaker is the transport's sender; the text ends at its terminator.
    Bytes line = Words({LOBBY_CHAT, from});
    const char* pszText = reinterpret_cast<const char*>(p + 8);
    // The added one carries the terminator along; bytes behind it are not passed on.
    line.insert(line.end(), pszText, pszText + std::strlen(pszText) + 1);
    SendTo(to, line);
}

void CLobbyServer::Ping(DPID from, const uint8_t* p)
{
    // Answered to the player the transport says sent it, never to the one the ping names.
    Send(from, Words({LOBBY_PING_REPLY, kLobbyServerDpid, W(p, 8)}));
}

// Tells the players of a game where to connect. Only the host may ask for it, and a scenario's
// launch comes through here with the host's DPID as well.
void CLobbyServer::StartGame(DPID from, uint32_t dwItem)
{
    if (Kind(dwItem) != kGame || !(m_Items[dwItem].GetMemberFlags(from) & LOBBYMEMBER_HOST)) {
        Log("a start of item %u from DPID %u, who does not host it, dropped", unsigned(dwItem), unsigned(from));
        return;
    }
    // The host's address as the transport knows it; on this machine alone the listening one.
    std::vector<std::string> addresses;
    GetPlayerAddresses(m_Connection, from, &addresses);
    std::string address = addresses.empty() ? m_Options.listenAddress : addresses.front();
    if (address.empty() || address == "0.0.0.0" || !IsLobbyHostAddress(address.c_str())) address = "127.0.0.1";
    Bytes commences = Words({LOBBY_GAME_COMMENCES, dwItem, from});
    commences.insert(commences.end(), address.begin(), address.end());
    commences.push_back(0);
    // With a gap the players hear of it one after the other, the first (the host) at once.
    const auto now = Clock::now();
    int nPlayer = 0;
    for (const LobbyMember& member : m_Items[dwItem].m_Members) {
        // Members who are present but not playing are skipped before the count, so they do not
        // stretch the gaps.
        if (!(member.dwBits & LOBBYMEMBER_GAME)) continue;
        // With a gap of 500 ms and three players, the messages go out at once, after 500 ms and
        // after 1000 ms. The later ones wait in m_Held until RunDueEvents finds them due; the cast
        // widens the gap before it is multiplied.
        if (m_Options.dwStartGapMs == 0 || nPlayer == 0) Send(member.dpid, commences);
        else m_Held.push_back({now + std::chrono::milliseconds(uint64_t(m_Options.dwStartGapMs) * nPlayer), member.dpid, commences});
        ++nPlayer;
    }
    Log("game %u started by DPID %u at %s", unsigned(dwItem), unsigned(from), address.c_str());
}

// The report changes no item: it is checked to come from the host and then logged.
void CLobbyServer::GameStarted(DPID from, const uint8_t* p)
{
    const uint32_t dwItem = W(p, 4);
    if (Kind(dwItem) != kGame || !(m_Items[dwItem].GetMemberFlags(from) & LOBBYMEMBER_HOST)) {
        Log("a start report of item %u from DPID %u, who does not host it, dropped", unsigned(dwItem), unsigned(from));
        return;
    }
    Log("game %u \"%s\" reported %s (%u) by its host", unsigned(dwItem), m_Items[dwItem].m_strName.c_str(),
        p[8] ? "started" : "not started", unsigned(p[8]));
}

// ---- Scenario ------------------------------------------------------------------------------

void CLobbyServer::SeedItems()
{
    m_dwFirstRoom = 0;
    for (const LobbyScenarioItem& seed : m_Options.scenario.items) {
        CLobbyItem& item = m_Items[seed.dwId];
        item.m_dwId = seed.dwId;
        item.m_dwParentId = seed.dwParent;
        item.m_strName = seed.name;
        if (seed.dwKind == kGame) {
            LobbyGameInfo info = MakeLobbyGameInfo();
            info.dwFlags = LOBBYITEM_GAME | 0x30;
            // Room for eight players (the arena block's player count): a seeded game can be
            // joined from the lobby window.
            info.abArena[64] = 8;
            item.SetGameInfo(reinterpret_cast<const uint8_t*>(&info), sizeof info);
        } else if (seed.dwKind == kRoom) {
            // A room's settings (none fixed): the lobby window offers what its users may create
            // in it, and a new item starts from them.
            LobbyGameInfo info = MakeLobbyGameInfo();
            info.dwFlags = seed.dwKind | seed.dwBlockFlags;
            item.SetGameInfo(reinterpret_cast<const uint8_t*>(&info), sizeof info);
        } else {
            item.m_dwFlags = seed.dwKind;
        }
        // The parent has to be seeded already, which the scenario's order of parents before
        // children provides. Otherwise the index operator would add an empty item here.
        if (seed.dwParent) m_Items[seed.dwParent].AddChild(seed.dwId);
        // The first room in the scenario's order is the one Welcome puts newcomers into.
        if (seed.dwKind == kRoom && !m_dwFirstRoom) m_dwFirstRoom = seed.dwId;
        // Keeps ids for created items above the seeded ones: after seeds 1, 7 and 3 the next id is
        // at least 8.
        m_dwNextItemId = std::max(m_dwNextItemId, seed.dwId + 1);
    }
    for (const LobbyScenarioLadder& ladder : m_Options.scenario.ladders)
        if (!m_pAccounts->SetLadder(ladder.user, ladder.dwItem, ladder.nPoints, ladder.nGames))
            Log("scenario line %d: the ladder's user \"%s\" has no account", ladder.nLine, ladder.user.c_str());
}

// A user's boots are used up one per log-on, counted by name, and the count outlives his log-off.
// With two boots for one name, the first log-on starts the first, the second log-on the second,
// and a third none. An announcement starts its clock once, at the first log-on that finds it.
void CLobbyServer::StartUserEvents(DPID from)
{
    const std::string& name = m_Users[from].record.m_strName;
    const size_t nBoot = m_BootsUsed[name]++;
    size_t nBoots = 0;
    const auto now = Clock::now();
    for (size_t i = 0; i < m_Options.scenario.events.size(); ++i) {
        const LobbyScenarioEvent& event = m_Options.scenario.events[i];
        if (event.kind == LobbyScenarioEvent::Launch || event.users.front() != name) continue;
        // The name is compared before this, so nBoots counts this user's boots alone. The
        // increment must happen on skipped boots too, or the later ones would never be reached.
        if (event.kind == LobbyScenarioEvent::Boot && nBoots++ != nBoot) continue;
        if (event.kind == LobbyScenarioEvent::Announce && m_EventDone[i]) continue;
        m_EventDone[i] = true;
        m_Timers.push_back(Timer{now + std::chrono::seconds(event.dwSeconds), &event, {from}});
    }
}

// Looks after a log-on whether a waiting launch can fill its places. Named users are seated first,
// then each "*" takes the earliest user who is not seated and not named in the event. For users
// "*" and "b" with b logged on before a, b gets the second place and a the first.
void CLobbyServer::CheckLaunches()
{
    for (size_t i = 0; i < m_Options.scenario.events.size(); ++i) {
        const LobbyScenarioEvent& event = m_Options.scenario.events[i];
        if (event.kind != LobbyScenarioEvent::Launch || m_EventDone[i]) continue;
        // 0 marks an empty place; DirectPlay keeps that DPID for system messages, so no player has
        // it.
        std::vector<DPID> players(event.users.size(), 0);
        auto Picked = [&](DPID dpid) { return std::find(players.begin(), players.end(), dpid) != players.end(); };
        for (size_t k = 0; k < event.users.size(); ++k)
            if (event.users[k] != "*")
                for (const auto& entry : m_Users)
                    if (entry.second.record.m_strName == event.users[k]) players[k] = entry.first;
        for (size_t k = 0; k < event.users.size(); ++k)
            if (event.users[k] == "*")
                for (DPID dpid : m_LogonOrder)
                    if (!Picked(dpid) && std::count(event.users.begin(), event.users.end(),
                                                    m_Users[dpid].record.m_strName) == 0) {
                        players[k] = dpid;
                        break;
                    }
        // A place is still empty: nobody is moved, and the launch is tried again at the next
        // log-on.
        if (Picked(0)) continue;
        m_EventDone[i] = true;
        std::string dpids;
        // The players join in the order of the event, which makes the first one host if the game
        // has none.
        for (DPID dpid : players) {
            Enter(dpid, event.dwGame);
            JoinGame(dpid, event.dwGame);
            dpids += (dpids.empty() ? "" : " and ") + std::to_string(dpid);
        }
        Log("game \"%s\" opened with DPIDs %s", m_Items[event.dwGame].m_strName.c_str(), dpids.c_str());
        // The delay runs from the moment the places are filled. The DPID stored here is not what
        // starts the game: Fire looks up who is host by then.
        m_Timers.push_back(Timer{Clock::now() + std::chrono::seconds(event.dwSeconds), &event, {players.front()}});
    }
}

void CLobbyServer::Fire(const Timer& timer)
{
    const LobbyScenarioEvent& event = *timer.pEvent;
    const DPID dpid = timer.dpids.front();
    switch (event.kind) {
    case LobbyScenarioEvent::Boot:
        // The user may have left while the timer ran.
        if (!IsLoggedOn(dpid)) return;
        Log("DPID %u booted: reason %d (scenario line %d)", unsigned(dpid), int(event.nReason), event.nLine);
        Send(dpid, Words({LOBBY_BOOTED, uint32_t(event.nReason)}));
        // The connection itself is not closed here. His further messages fail the log-on test
        // until he logs on anew.
        LogOff(dpid);
        break;
    case LobbyScenarioEvent::Announce: {
        // An announcement is a chat line with the server's DPID as its speaker, sent to all who
        // are logged on.
        Bytes line = Words({LOBBY_CHAT, kLobbyServerDpid});
        line.insert(line.end(), event.text.begin(), event.text.end());
        line.push_back(0);
        SendTo(LoggedOn(), line);
        Log("announced (scenario line %d)", event.nLine);
        break;
    }
    case LobbyScenarioEvent::Launch: {
        // The host who is still in his game starts it; one who left hands it to the next.
        const auto it = m_Items.find(event.dwGame);
        if (it == m_Items.end()) return;
        for (const LobbyMember& member : it->second.m_Members)
            if (member.dwBits & LOBBYMEMBER_HOST) return StartGame(member.dpid, event.dwGame);
        Log("game %u has no host left to start it", unsigned(event.dwGame));
        break;
    }
    }
}

// Fires the due timers, then sends held messages, then the keep-alive. Messages that a launch
// holds back in this pass are due later than now, so they wait for a later call.
void CLobbyServer::RunDueEvents(Clock::time_point now)
{
    // A timer fired may add none; the due ones are taken out first.
    std::vector<Timer> due;
    for (auto it = m_Timers.begin(); it != m_Timers.end();) {
        if (it->at <= now) {
            due.push_back(*it);
            it = m_Timers.erase(it);
        } else {
            ++it;
        }
    }
    for (const Timer& timer : due) Fire(timer);
    for (auto it = m_Held.begin(); it != m_Held.end();) {
        if (it->at > now) {
            ++it;
            continue;
        }
        // A player who logged off during the gap is passed over, and his message is discarded all
        // the same.
        if (IsLoggedOn(it->to)) Send(it->to, it->message);
        it = m_Held.erase(it);
    }
    if (now >= m_NextKeepAlive) {
        // Counted from now and not from the time missed, so a long pause between polls is followed
        // by one keep-alive, not by a burst.
        m_NextKeepAlive = now + std::chrono::seconds(kKeepAliveSeconds);
        SendTo(LoggedOn(), Words({LOBBY_KEEP_ALIVE, kLobbyServerDpid}));
    }
}
