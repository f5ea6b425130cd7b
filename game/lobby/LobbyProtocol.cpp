/*
 * Checks, unwraps and applies the messages of the lobby connection, and sends the client's own
 * messages and keep-alives to the lobby server. A message first passes a size check for its type
 * and a check of its sender, then changes g_LobbyModel, is answered, or closes the connection.
 * Wrapped or chunked messages are opened and sent through the same path again with the outer
 * sender, and accepted inner ones are then offered to the screens. System messages of the session
 * take a separate, shorter path.
 */
#include "lobby/LobbyProtocol.h"

#include "gui/MenuScreen.h"
#include "lobby/LobbyLogon.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyModel.h"
#include "lobby/LobbySeams.h"
#include "lobby/LobbyWrappers.h"
#include "lobby/Packers.h"
#include "net/ChunkedMessages.h"
#include "net/HostChange.h"
#include "net/NetDPlay.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"

#include "3derr.h"

#include <cctype>
#include <cstring>
#include <vector>

// The GetTickCount value of the last timed keep-alive, 0 at start. Keep-alives sent in answer to a
// message do not change it.
uint32_t g_dwLastLobbyKeepAlive = 0;

namespace {

constexpr uint32_t kTraceCategory = 1;
constexpr uint32_t kKeepAliveInterval = 20000;
// Wrappers inside wrappers: the server wraps once; deeper nesting is refused.
constexpr int kMaxWrapperDepth = 3;
constexpr size_t kMaxHostAddress = 255;

// Reads without a bounds check: the caller must already know that the word at this offset lies
// within the message.
uint32_t W(const uint8_t* p, size_t at) { return ReadLobbyWord(p + at); }

// A zero-terminated text of the bytes from at to the end (at least the terminator).
bool TextToEnd(const uint8_t* p, size_t cb, size_t at) { return cb > at && std::memchr(p + at, 0, cb - at); }
// Looks at all width bytes, so the field must lie wholly inside the message. Callers check the
// size or the entry count first.
bool FieldTerminated(const uint8_t* p, size_t at, size_t width) { return std::memchr(p + at, 0, width) != nullptr; }

// Its constant false lets a check refuse and give its reason in one return statement. pWhy may be
// null when the caller wants only the verdict.
bool Fail(std::string* pWhy, const char* pszWhy)
{
    if (pWhy) *pWhy = pszWhy;
    return false;
}

// Logs the refusal and returns false for the handler to pass on, which also keeps a dropped inner
// message from the screens. A message too short to hold a type is logged as type 0.
bool Drop(const uint8_t* pMessage, size_t cb, DPID from, const std::string& why)
{
    g_BugTrace.Printf(kTraceCategory, "Lobby message %u (%zu bytes) from DPID %u dropped: %s",
                      cb >= 4 ? unsigned(W(pMessage, 0)) : 0u, cb, unsigned(from), why.c_str());
    return false;
}

// The screens work on a copy, so nothing they do to the buffer reaches the caller's message.
void NotifyScreensOfLobbyMessage(const std::vector<uint8_t>& message, DPID from, DPID to)
{
    std::vector<uint8_t> copy = message;
    OfferLobbyMessageToScreens(copy.data(), copy.size(), from, to, false);
}

// Declared ahead because it and HandleInner call each other for nested messages.
bool HandleLobbyMessageAt(CNetDPlay* pConnection, const uint8_t* pMessage, size_t cb, DPID from, DPID to, int nDepth);

// The inner message of a wrapper or of chunks: handled with the wrapper's sender, then shown
// to the screens.
void HandleInner(CNetDPlay* pConnection, const std::vector<uint8_t>& inner, DPID from, DPID to, int nDepth)
{
    if (inner.empty()) return;
    // The outermost message has depth 0 and each layer adds 1. Three wrappers inside each other
    // still open, as the innermost message is then handled at depth 3; a fourth wrapper's contents
    // are dropped here, which bounds the recursion.
    if (nDepth >= kMaxWrapperDepth) {
        Drop(inner.data(), inner.size(), from, "wrapped too deep");
        return;
    }
    // The model is updated before the screens see the message, so a screen that reads the model
    // finds the new state. When layers are nested, the innermost message is shown first.
    if (HandleLobbyMessageAt(pConnection, inner.data(), inner.size(), from, to, nDepth + 1))
        NotifyScreensOfLobbyMessage(inner, from, to);
}

// Turns a membership message into member bits. Hosting sets the game bit as well, so leaving the
// game clears both: a host in the room holds 0x1 | 0x2 | 0x10 = 0x13 and keeps 0x1 after
// LOBBY_LEAVE_GAME. LOBBY_LEAVE clears all of 0x13 but keeps a tournament bit, so a tournament
// player's entry stays.
void ChangeMember(uint32_t dwType, uint32_t dwItem, uint32_t dpid)
{
    // Creates the item when it is not known yet, so a membership that arrives before the item's
    // record is kept.
    CLobbyItem& item = g_LobbyModel.m_Items[dwItem];
    switch (dwType) {
    case LOBBY_ENTER:
        item.UpdateMember(dpid, LOBBYMEMBER_ROOM, true);
        // Only the client's own entry moves the model's current item; other players change just
        // the member list.
        if (dpid == g_LobbyModel.m_dpidOwn) g_LobbyModel.EnterItem(dwItem);
        break;
    case LOBBY_LEAVE: item.UpdateMember(dpid, LOBBYMEMBER_ROOM | LOBBYMEMBER_GAME | LOBBYMEMBER_HOST, false); break;
    case LOBBY_JOIN_GAME: item.UpdateMember(dpid, LOBBYMEMBER_GAME, true); break;
    case LOBBY_LEAVE_GAME: item.UpdateMember(dpid, LOBBYMEMBER_GAME | LOBBYMEMBER_HOST, false); break;
    case LOBBY_HOST_GAME: item.UpdateMember(dpid, LOBBYMEMBER_GAME | LOBBYMEMBER_HOST, true); break;
    case LOBBY_JOIN_TOURNAMENT: item.UpdateMember(dpid, LOBBYMEMBER_TOURNAMENT, true); break;
    case LOBBY_LEAVE_TOURNAMENT: item.UpdateMember(dpid, LOBBYMEMBER_TOURNAMENT, false); break;
    default: break;
    }
}

// Applies one message at its nesting depth. True means the message was accepted, not that it
// changed something: types without a case here also return true, so that the screens can still be
// offered them. False means it was dropped or the arguments were unusable.
bool HandleLobbyMessageAt(CNetDPlay* pConnection, const uint8_t* p, size_t cb, DPID from, DPID to, int nDepth)
{
    if (!p || !pConnection || cb == 0) return false;
    std::string why;
    // Must come before any field is read: the cases below use fixed offsets and rely on the sizes
    // and terminators checked here.
    if (!CheckLobbyMessage(p, cb, &why)) return Drop(p, cb, from, why);
    const uint32_t dwType = W(p, 0);
    // The sender is the one the transport reported, not a field of the message. Inner messages
    // keep their wrapper's sender, so wrapping does not get a server message past this test.
    if (IsLobbyServerMessageType(dwType) && from != DPID(g_LobbyModel.m_dpidServer))
        return Drop(p, cb, from, "only the lobby server sends it");
    CLobbyModel& model = g_LobbyModel;
    switch (dwType) {
    case LOBBY_ENCRYPTED: HandleInner(pConnection, DecodeEncryptedLobbyMessage(p, cb), from, to, nDepth); break;
    case LOBBY_PACKED: HandleInner(pConnection, DecodeCompressedLobbyMessage(p, cb), from, to, nDepth); break;
    case LOBBY_BOOTED:
        model.m_nBootReason = int32_t(W(p, 4));
        // Booted and logged on exclude each other: each of the two messages sets its own bit and
        // clears the other, leaving the rest of the state word alone.
        model.m_dwState = (model.m_dwState | kLobbyStateBooted) & ~kLobbyStateLoggedOn;
        g_BugTrace.Printf(kTraceCategory, "*** User Booted Off!. UserID=%d. reason=%d", model.m_nUserId,
                          model.m_nBootReason);
        CloseLobbyConnection();
        // The status message appears only once the log-on attempt is over and while no game host
        // is known.
        if ((model.m_dwState & kLobbyStateAttemptOver) && !IsGameHostKnown()) ShowLobbyStatusMessage();
        break;
    case LOBBY_LOGGED_ON:
        model.m_nUserId = int32_t(W(p, 4));
        g_BugTrace.Printf(kTraceCategory, "User Logged in. UserID=%d", model.m_nUserId);
        model.m_dwState = (model.m_dwState | kLobbyStateLoggedOn) & ~kLobbyStateBooted;
        // The subtraction is unsigned and then read as signed, so a server clock that is behind
        // gives a negative difference: 1000 - 1060 wraps to 0xFFFFFFC4, which is -60 seconds.
        model.m_nClockDifference = int32_t(W(p, 8) - W(p, 12));
        g_BugTrace.Printf(kTraceCategory, "Difference Lobby Server's clock is %d secs ahead", model.m_nClockDifference);
        break;
    // Replaces the whole state word, unlike the log-on and boot messages, which change single
    // bits.
    case LOBBY_STATE: model.m_dwState = W(p, 4); break;
    case LOBBY_ITEM_INFO: {
        const uint32_t dwId = W(p, 4);
        CLobbyItem& item = model.m_Items[dwId];
        // The packed record starts at byte 16, and the word at 12 describes its length. Read
        // returns the mask of the parts it applied, so 0 is a refusal.
        if (item.Read(p + 16, cb - 16, W(p, 12)) == 0) return Drop(p, cb, from, "the item record does not fit");
        // An item is never its own child; the parent keeps its time stamp.
        if (dwId != 0 && item.m_dwParentId != dwId) {
            // A parent not heard of yet is created here, so child and parent records may come in
            // either order. Adding an entry to a std::map leaves references valid, so item can
            // still be used below.
            CLobbyItem& parent = model.m_Items[item.m_dwParentId];
            const uint32_t dwStamp = parent.m_dwTimeStamp;
            parent.AddChild(dwId);
            parent.m_dwTimeStamp = dwStamp;
        }
        EngineTrace("Lobby item %u \"%s\" in %u: flags 0x%X, %u members", unsigned(dwId), item.m_strName.c_str(),
                    unsigned(item.m_dwParentId), unsigned(item.m_dwFlags), unsigned(item.m_dwMemberCount));
        break;
    }
    case LOBBY_USER_INFO: {
        CLobbyUser& user = model.m_Users[W(p, 4)];
        if (!user.Read(p + 12, cb - 12, W(p, 8))) return Drop(p, cb, from, "the user record does not fit");
        EngineTrace("Lobby user DPID %u is \"%s\"", unsigned(W(p, 4)), user.m_strName.c_str());
        break;
    }
    case LOBBY_ENTER:
    case LOBBY_LEAVE:
    case LOBBY_JOIN_GAME:
    case LOBBY_LEAVE_GAME:
    case LOBBY_HOST_GAME:
    case LOBBY_JOIN_TOURNAMENT:
    case LOBBY_LEAVE_TOURNAMENT: ChangeMember(dwType, W(p, 4), W(p, 8)); break;
    case LOBBY_PING: {
        // Answered to the player the transport says sent it.
        uint8_t m[kLobbyPingSize];
        WriteLobbyWord(m, LOBBY_PING_REPLY);
        WriteLobbyWord(m + 4, model.m_dpidOwn);
        // The sender's own word goes back unchanged. The reply case below subtracts it from
        // timeGetTime, so the clocks of the two machines need not agree.
        WriteLobbyWord(m + 8, W(p, 8));
        SendLobbyPlayMessage(pConnection, model.m_dpidOwn, from, 0, m, sizeof m);
        break;
    }
    // The unsigned difference stays right when timeGetTime wraps between ping and reply. AddPing
    // keeps the last 20 round trips of the user.
    case LOBBY_PING_REPLY: model.m_Users[W(p, 4)].AddPing(timeGetTime() - W(p, 8)); break;
    case LOBBY_GAME_COMMENCES: {
        const char* pszAddress = reinterpret_cast<const char*>(p + 12);
        // The terminator was checked by CheckLobbyMessage, so the address can be read as a C
        // string. Its characters are checked before it is passed to the launch.
        if (!IsLobbyHostAddress(pszAddress)) return Drop(p, cb, from, "the host address is no address");
        // Item 0 is no game: a player in none is never launched.
        if (model.m_dwCurrentItem != 0 && W(p, 4) == model.m_dwCurrentItem) LaunchLobbyGame(W(p, 8), pszAddress);
        break;
    }
    case LOBBY_CHUNK_MARKER:
    case LOBBY_CHUNK: {
        std::vector<uint8_t> whole;
        // Chunks are collected under their sender's DPID. The joined message is handled only when
        // the call reports it, and then like a wrapper's contents, with the depth limit applied.
        if (ReceiveLobbyChunkMessage(&g_ChunkedLobbyMessages, int32_t(from), p, cb, GetTickCount(), &whole))
            HandleInner(pConnection, whole, from, to, nDepth);
        break;
    }
    case LOBBY_KEEP_ALIVE: SendLobbyKeepAlive(); break;
    case LOBBY_SESSION_GUID:
        g_BugTrace.Printf(kTraceCategory, "\n received session guid\n");
        std::memcpy(&model.m_SessionGuid, p + 4, sizeof model.m_SessionGuid);
        // Tells an announced GUID from the all-zero value the model starts with.
        model.m_bSessionGuidReceived = true;
        break;
    default: break;
    }
    return true;
}

} // namespace

// Lists the types that are dropped unless they come from the server's DPID. Wrappers and chunks
// are not among them, because the message inside is tested itself once it is opened.
bool IsLobbyServerMessageType(uint32_t dwType)
{
    switch (dwType) {
    case LOBBY_BOOTED:
    case LOBBY_LOGGED_ON:
    case LOBBY_STATE:
    case LOBBY_FILE_ANNOUNCE:
    case LOBBY_FILE_DATA:
    case LOBBY_ITEM_INFO:
    case LOBBY_USER_INFO:
    case LOBBY_LEAVE:
    case LOBBY_HOST_GAME:
    case LOBBY_GAME_COMMENCES:
    case LOBBY_WORLD_LADDER:
    case LOBBY_TOURNAMENT_LADDER:
    case LOBBY_ITEM_PATH:
    case LOBBY_OWN_CLAN:
    case LOBBY_CLAN_LIST:
    case LOBBY_CLAN_INFO:
    case LOBBY_SESSION_GUID: return true;
    default: return false;
    }
}

bool IsLobbyHostAddress(const char* pszAddress)
{
    if (!pszAddress) return false;
    const size_t n = std::strlen(pszAddress);
    if (n == 0 || n > kMaxHostAddress) return false;
    for (size_t i = 0; i < n; ++i) {
        // isalnum is defined only for unsigned char values and EOF, so a negative char must be
        // converted first.
        const unsigned char c = static_cast<unsigned char>(pszAddress[i]);
        // Letters, digits and the marks of names and numeric addresses (IPv6 included).
        if (!std::isalnum(c) && c != '.' && c != '-' && c != ':' && c != '_') return false;
    }
    return pszAddress[0] != '-';
}

// Decides by type whether every fixed field, counted entry and text a reader will use lies inside
// cb bytes. It changes nothing but the reason text and does not look inside packed bodies, whose
// readers do their own checks. A null pWhy is allowed.
bool CheckLobbyMessage(const uint8_t* p, size_t cb, std::string* pWhy)
{
    if (!p || cb < 4) return Fail(pWhy, "shorter than its type");
    const uint32_t dwType = W(p, 0);
    // The least size of each type the lobby reads.
    auto AtLeast = [&](size_t n) { return cb >= n || Fail(pWhy, "shorter than its fields"); };
    switch (dwType) {
    case LOBBY_ENCRYPTED:
        if (!AtLeast(kEncryptedHeaderSize)) return false;
        // The size test above must come first: with fewer bytes than the header, the unsigned
        // subtraction would wrap to a huge value and let any length through. The other cases keep
        // the same order.
        if ((W(p, 4) & ~kLobbyEncryptedBit) > cb - kEncryptedHeaderSize) return Fail(pWhy, "body past its end");
        return true;
    case LOBBY_PACKED:
        if (!AtLeast(kCompressedHeaderSize)) return false;
        if ((W(p, 4) & kPackedCountMask) > cb - kCompressedHeaderSize) return Fail(pWhy, "body past its end");
        return true;
    case LOBBY_LOGON: return AtLeast(kLobbyLogonSize);
    case LOBBY_BOOTED:
    case LOBBY_STATE:
    case LOBBY_ADVERT_REQUEST:
    case LOBBY_KEEP_ALIVE:
    case LOBBY_CLAN_LIST_REQUEST:
    case LOBBY_OWN_CLAN: return AtLeast(8);
    case LOBBY_LOGGED_ON:
    case LOBBY_CLAN_OPERATION: return AtLeast(16);
    case LOBBY_FILE_ANNOUNCE:
    case LOBBY_CHAT:
    case LOBBY_FIND_PLAYER:
    case LOBBY_CREATE_CLAN:
        if (!TextToEnd(p, cb, 8)) return Fail(pWhy, "its text is not terminated");
        // strlen is usable here only because the terminator was found just above.
        if (dwType == LOBBY_CHAT && std::strlen(reinterpret_cast<const char*>(p + 8)) > kLobbyMaxChatText)
            return Fail(pWhy, "chat text too long");
        return true;
    case LOBBY_FILE_REQUEST:
        if (!TextToEnd(p, cb, 12)) return Fail(pWhy, "its text is not terminated");
        return true;
    case LOBBY_FILE_DATA:
        if (!AtLeast(76)) return false;
        if (!FieldTerminated(p, 8, kLobbyNameField)) return Fail(pWhy, "file name not terminated");
        if ((W(p, 72) & kPackedCountMask) > cb - 76) return Fail(pWhy, "file past its end");
        return true;
    case LOBBY_ITEM_INFO:
    case LOBBY_CREATE_ITEM:
        if (!AtLeast(16)) return false;
        if ((W(p, 12) & kPackedCountMask) > cb - 16) return Fail(pWhy, "record past its end");
        return true;
    case LOBBY_USER_INFO:
        if (!AtLeast(12)) return false;
        if ((W(p, 8) & kPackedCountMask) > cb - 12) return Fail(pWhy, "record past its end");
        return true;
    case LOBBY_ITEM_REQUEST: return AtLeast(20);
    case LOBBY_TREE_REQUEST: return AtLeast(24);
    case LOBBY_USER_REQUEST:
    case LOBBY_ENTER:
    case LOBBY_LEAVE:
    case LOBBY_JOIN_GAME:
    case LOBBY_LEAVE_GAME:
    case LOBBY_HOST_GAME:
    case LOBBY_JOIN_TOURNAMENT:
    case LOBBY_LEAVE_TOURNAMENT:
    case LOBBY_PING:
    case LOBBY_PING_REPLY:
    case LOBBY_START_GAME:
    case LOBBY_WORLD_LADDER_REQUEST:
    case LOBBY_TOURNAMENT_LADDER_REQUEST:
    case LOBBY_CLAN_REQUEST: return AtLeast(12);
    case LOBBY_GAME_COMMENCES:
        if (!TextToEnd(p, cb, 12)) return Fail(pWhy, "its address is not terminated");
        return true;
    case LOBBY_GAME_STARTED: return AtLeast(kLobbyGameStartedSize);
    case LOBBY_WORLD_LADDER:
    case LOBBY_TOURNAMENT_LADDER: {
        if (!AtLeast(8)) return false;
        // The last entry is the client's own; a ladder without any entry shows as one in
        // which the client is not placed.
        const uint32_t n = W(p, 4);
        // Dividing the bytes left, instead of multiplying the count, cannot overflow however large
        // the count is.
        if (n > (cb - 8) / kLobbyLadderEntrySize) return Fail(pWhy, "entries past its end");
        return true;
    }
    case LOBBY_CHUNK_MARKER: return AtLeast(kLobbyChunkMarkerSize);
    case LOBBY_CHUNK:
        if (!AtLeast(kLobbyChunkHeaderSize)) return false;
        if (W(p, 12) > cb - kLobbyChunkHeaderSize) return Fail(pWhy, "chunk past its end");
        return true;
    case LOBBY_ITEM_PATH: {
        if (!AtLeast(12)) return false;
        // Each id takes 4 bytes after the 12-byte header, so a message of 24 bytes may announce at
        // most 3 ids.
        if (W(p, 8) > (cb - 12) / 4) return Fail(pWhy, "ids past its end");
        return true;
    }
    case LOBBY_CLAN_LIST: {
        if (!AtLeast(8)) return false;
        const uint32_t n = W(p, 4);
        if (n > (cb - 8) / kLobbyClanListEntrySize) return Fail(pWhy, "clans past its end");
        // The loop relies on the count check above, which keeps each entry's name field inside the
        // message.
        for (uint32_t i = 0; i < n; ++i)
            if (!FieldTerminated(p, 8 + kLobbyClanListEntrySize * i + 4, kLobbyNameField))
                return Fail(pWhy, "clan name not terminated");
        return true;
    }
    case LOBBY_CLAN_INFO: {
        if (!AtLeast(80)) return false;
        if (!FieldTerminated(p, 12, kLobbyNameField)) return Fail(pWhy, "clan name not terminated");
        const uint32_t n = W(p, 76);
        if (n > (cb - 80) / kLobbyClanMemberSize) return Fail(pWhy, "members past its end");
        for (uint32_t i = 0; i < n; ++i)
            if (!FieldTerminated(p, 80 + kLobbyClanMemberSize * i + 8, kLobbyNameField))
                return Fail(pWhy, "member name not terminated");
        return true;
    }
    case LOBBY_SESSION_GUID: return AtLeast(kLobbySessionGuidSize);
    case LOBBY_SCORES: {
        if (!AtLeast(kLobbyScoresHeaderSize)) return false;
        if (W(p, 96) > (cb - kLobbyScoresHeaderSize) / kLobbyScoresEntrySize) return Fail(pWhy, "entries past its end");
        return true;
    }
    // Types not listed need only their 4-byte type word.
    default: return true;
    }
}

bool HandleLobbyMessage(CNetDPlay* pConnection, const uint8_t* pMessage, size_t cbMessage, DPID from, DPID to)
{
    return HandleLobbyMessageAt(pConnection, pMessage, cbMessage, from, to, 0);
}

// Handles DirectPlay's own session messages, which do not go through CheckLobbyMessage, so the
// sizes are tested here. Those too short are ignored.
void HandleLobbySystemMessage(CNetDPlay* /*pConnection*/, const uint8_t* pMessage, size_t cbMessage)
{
    if (!pMessage || cbMessage < 4) return;
    const uint32_t dwType = W(pMessage, 0);
    g_BugTrace.Printf(kTraceCategory, "SysLobbyMsg: 0x%08X", dwType);
    switch (dwType) {
    case DPSYS_DESTROYPLAYERORGROUP: {
        if (cbMessage < 12) return;
        const uint32_t dpid = W(pMessage, 8);
        // Done for every player that goes, so chunks from a later player with the same DPID are
        // not joined to those of the one who left.
        g_ChunkedLobbyMessages.ForgetSender(int32_t(dpid));
        if (dpid == g_LobbyModel.m_dpidOwn)
            CloseLobbyConnection();
        else
            g_LobbyModel.On_Player_Dropped(dpid);
        break;
    }
    case DPSYS_SESSIONLOST:
    // DPSYS_HOST tells a player that it has become the session's host, which happens when the
    // former host has gone. For the lobby this ends the connection just as a lost session does.
    case DPSYS_HOST: CloseLobbyConnection(); break;
    default: break;
    }
}

// Sends from the client's own DPID to the lobby server. Without bGuaranteed the message may be
// lost on the way, so true does not mean it arrived.
bool SendToLobby(const void* pMessage, size_t cbMessage, bool bGuaranteed)
{
    if (!pMessage || cbMessage == 0) return false;
    return SendLobbyPlayMessage(&g_LobbyDPlay, g_LobbyModel.m_dpidOwn, g_LobbyModel.m_dpidServer,
                                bGuaranteed ? DPSEND_GUARANTEED : 0, pMessage, DWORD(cbMessage));
}

// Sends nothing outside lobby mode or once a game host is known. It serves both the timer and the
// answer to a received LOBBY_KEEP_ALIVE, and goes out unguaranteed.
void SendLobbyKeepAlive()
{
    if (IsGameHostKnown() || !g_bLobbyMode) return;
    uint8_t m[kLobbyKeepAliveSize];
    WriteLobbyWord(m, LOBBY_KEEP_ALIVE);
    WriteLobbyWord(m + 4, g_LobbyModel.m_dpidOwn);
    SendLobbyPlayMessage(&g_LobbyDPlay, g_LobbyModel.m_dpidOwn, g_LobbyModel.m_dpidServer, 0, m, sizeof m);
}

void UpdateLobbyKeepAlive()
{
    const uint32_t dwNow = GetTickCount();
    // Unsigned subtraction keeps the interval right when GetTickCount wraps: from 0xFFFFF000 to
    // 0x4000 is 0x5000, or 20480 ms, which is over 20000 and so due.
    if (dwNow - g_dwLastLobbyKeepAlive <= kKeepAliveInterval) return;
    // The time is noted even when SendLobbyKeepAlive then sends nothing, so the next attempt comes
    // a full interval later in either case.
    g_dwLastLobbyKeepAlive = dwNow;
    SendLobbyKeepAlive();
}
