// The in-game transport: sends, the local queue, the pump and the checked reader.
#include "net/GameTransport.h"
#include "net/ChatControls.h"

#include "interface/ChatBar.h"
#include "match/GameMessage.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "net/ChunkedMessages.h"
#include "net/HostChange.h"
#include "net/LockStep.h"
#include "net/NetDPlay.h"
#include "net/NetSeams.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"

#include "win/windows.h"

#include <cstring>
#include <new>

// Moves game messages between DirectPlay, a queue for messages a player sends to himself, and the
// code that acts on them. Each pump takes at most one DirectPlay message and one local message;
// DirectPlay's own notices go to DoSystemMessage, while player messages and local ones meet in
// HandleMessage, which checks, filters and routes them. Outgoing messages are stamped with the
// local DPID, because the checked reader compares that field with the link. The receive and local
// delivery buffers are reused, so a message pointer holds only until the next receive or pop.
std::vector<uint8_t> g_pReceiveBuffer;
// Capacity told to DirectPlay on each receive. It changes together with the vector's size; a
// larger value here would let Receive write past the buffer.
size_t g_nReceiveBufferSize = 0;
// Each entry is one message plus a zero byte that its nSize does not count.
std::deque<std::vector<uint8_t>> g_LocalMessageQueue;

namespace {

// Where a message taken from the local queue is handled from.
uint8_t g_abLocalDelivery[kLocalDeliveryBufferSize];

constexpr uint32_t kTraceCategory = 1;
constexpr int kMaxPlayers = 8;

// Copies instead of casting because fields may lie at unaligned offsets, as in a bundle after a
// message of odd size. The caller must have checked that four bytes are there.
uint32_t ReadU32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint16_t ReadU16(const uint8_t* p)
{
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// The false result lets a check fail and give its reason in one return; pWhy may be null when
// nobody wants the reason.
bool Refuse(std::string* pWhy, const char* pszWhy)
{
    if (pWhy) *pWhy = pszWhy;
    return false;
}

// The fixed size of a session type; 0 for the types whose size their own counts give.
size_t FixedSessionSize(int32_t nType)
{
    switch (nType) {
    case 40: case 55: case 56: case 59: return 12;
    case 41: case 42: case 46: case 47: case 48: case 49: case 54: case 58: case 83: return 16;
    case 44: return 18;
    case 43: case 63: return 20;
    case 51: return 1736;
    default: return 0;
    }
}

// A frame or slice bundle: its count and total describe exactly the messages it holds, each
// with a sound size, and nothing is left over.
bool CheckBundle(const uint8_t* p, size_t cb, std::string* pWhy)
{
    if (cb < 24) return Refuse(pWhy, "a bundle shorter than its header");
    const uint16_t nCount = ReadU16(p + 16);
    const uint16_t nTotal = ReadU16(p + 18);
    // Two bundled messages of 16 and 20 bytes need a total of 36 and a cb of 60.
    if (size_t(nTotal) != cb - 24) return Refuse(pWhy, "a bundle whose total is not its size");
    size_t at = 24;
    for (uint16_t i = 0; i < nCount; ++i) {
        // The offset never passes cb, so the subtraction cannot wrap, and a full header makes the
        // size field at offset 4 readable.
        if (cb - at < kGameMessageHeaderSize) return Refuse(pWhy, "a bundle whose messages run past its end");
        const int32_t nSize = int32_t(ReadU32(p + at + 4));
        // The signed comparison comes first, so a negative size is refused before the cast turns
        // it into a huge one. The lower limit also keeps each step moving forward.
        if (nSize < int32_t(kGameMessageHeaderSize) || size_t(nSize) > cb - at)
            return Refuse(pWhy, "a bundled message of a bad size");
        at += size_t(nSize);
    }
    // With messages of 16 and 20 bytes but a count of 1, the walk stops at 40 while cb is 60, and
    // the bundle is refused.
    if (at != cb) return Refuse(pWhy, "a bundle with bytes its count does not explain");
    return true;
}

// A message as it arrived from the link of dpidFrom, or as this machine sent it to itself.
void HandleMessage(const uint8_t* pMessage, size_t cbReceived, DPID dpidFrom, bool bFromNetwork);

void DropMessage(int32_t nType, size_t cbReceived, DPID dpidFrom, const std::string& why)
{
    g_BugTrace.Printf(kTraceCategory, "%d - Message %d (%zu bytes) from DPID %u dropped: %s", g_nAISlice, nType,
                      cbReceived, unsigned(dpidFrom), why.c_str());
}

} // namespace

bool IsSessionMessageType(int32_t nType) { return (nType >= 40 && nType <= 63) || nType == 83; }

bool IsGameCommandType(int32_t nType)
{
    if (nType < 1 || nType > kLastCommandType) return false;
    return !IsSessionMessageType(nType) || nType == 45 || nType == 50;
}

bool CheckReceivedMessage(const uint8_t* p, size_t cb, DPID dpidFrom, std::string* pWhy)
{
    // Must come first: the type, size and sender are read from offsets 0, 4 and 8 right after.
    if (!p || cb < kGameMessageHeaderSize) return Refuse(pWhy, "shorter than a message header");
    const int32_t nType = int32_t(ReadU32(p));
    const int32_t nSize = int32_t(ReadU32(p + 4));
    const DPID dpidSender = ReadU32(p + 8);
    if (nSize < 0 || size_t(nSize) != cb) return Refuse(pWhy, "its size is not the bytes received");
    // Local deliveries pass the local player's DPID as dpidFrom, so a message queued to oneself
    // must carry that DPID too.
    if (dpidSender != dpidFrom) return Refuse(pWhy, "its sender is not the link's");
    if (!IsSessionMessageType(nType)) return true;
    const size_t cbFixed = FixedSessionSize(nType);
    // Zero means the size is judged in the switch instead. Settling fixed sizes here keeps the
    // reads at offset 12 below in bounds: type 44 has 18 bytes, types 58 and 83 have 16.
    if (cbFixed && cb != cbFixed) return Refuse(pWhy, "the wrong size for its type");
    switch (nType) {
    case 44:
        if (ReadU16(p + 12) >= kMaxPlayers) return Refuse(pWhy, "a player number out of range");
        break;
    case 58:
    case 83:
        // The number is 32 bits wide here but 16 in type 44. Read as unsigned, -1 becomes
        // 4294967295 and fails the same test.
        if (ReadU32(p + 12) >= uint32_t(kMaxPlayers)) return Refuse(pWhy, "a player number out of range");
        break;
    case 45:
        if (cb != 20) return Refuse(pWhy, "the wrong size for its type");
        break;
    case 52:
    case 53:
        return CheckBundle(p, cb, pWhy);
    case 57:
        if (cb < 16) return Refuse(pWhy, "resynchronisation data shorter than its header");
        break;
    case 60: {
        if (cb < 22) return Refuse(pWhy, "an object checksum list shorter than its header");
        const uint16_t nCount = ReadU16(p + 20);
        if (nCount > kMaxObjectChecksums) return Refuse(pWhy, "too many object checksums");
        // Three entries need 22 + 18 = 40 bytes; the limit of 8192 entries gives 49174.
        if (cb != 22 + 6 * size_t(nCount)) return Refuse(pWhy, "an object checksum list of the wrong size");
        break;
    }
    case 62:
        if (cb < 24) return Refuse(pWhy, "a chunk shorter than its header");
        break;
    default:
        break;
    }
    return true;
}

HRESULT SendToPlayer(IDirectPlay4A* pPlay, DPID to, const CGameMessage* pMessage, size_t cbMessage,
                     bool bGuaranteed)
{
    if (!pMessage) return E_INVALIDARG;
    // The sender is taken from the message and not stamped here, so the caller must have set
    // nSender; it also decides whether the message goes to the local queue.
    const DPID from = DPID(pMessage->nSender);
    // A message to oneself never reaches DirectPlay.
    if (to == from) return QueueLocalMessage(pMessage, cbMessage) ? DP_OK : E_FAIL;
    // Tested after the local case, so messages to oneself still work without a DirectPlay object.
    if (!pPlay) return E_FAIL;
    // The asynchronous flag lets the call return before the message has gone out, and the last
    // flag stops DirectPlay from posting a completion notice that the pump would then have to
    // receive.
    const DWORD dwFlags = bGuaranteed ? (DPSEND_GUARANTEED | DPSEND_ASYNC | DPSEND_NOSENDCOMPLETEMSG) : 0;
    return pPlay->SendEx(from, to, dwFlags, const_cast<CGameMessage*>(pMessage), DWORD(cbMessage), 0, 0, nullptr,
                         nullptr);
}

void SendGameMessageToNetwork(const CGameMessage* pMessage, DPID to)
{
    if (!pMessage || pMessage->nSize < int32_t(kGameMessageHeaderSize)) return;
    const size_t cbMessage = size_t(pMessage->nSize);
    // The stamp goes into a copy because the caller's message is const and may carry another
    // sender.
    std::vector<uint8_t> stamped(reinterpret_cast<const uint8_t*>(pMessage),
                                 reinterpret_cast<const uint8_t*>(pMessage) + cbMessage);
    const int32_t dpidLocal = g_dpidLocalPlayer;
    // Offset 8 is the sender field. SendToPlayer reads it back, so this stamp also makes a message
    // addressed to the local player go to the queue.
    std::memcpy(stamped.data() + 8, &dpidLocal, 4);
    const auto* pStamped = reinterpret_cast<const CGameMessage*>(stamped.data());
    if (TravelsInChunks(pMessage->nType, uint32_t(cbMessage))) {
        SendChunkedMessage(
            [&](const uint8_t* pBytes, uint32_t cbBytes) {
                // Every chunk carries its sender, as the receiver's reader asks of any message.
                std::vector<uint8_t> chunk(pBytes, pBytes + cbBytes);
                if (chunk.size() >= kGameMessageHeaderSize) std::memcpy(chunk.data() + 8, &dpidLocal, 4);
                g_LocalDPlay.SendPlayMessage(DPID(dpidLocal), to,
                                             DPSEND_GUARANTEED | DPSEND_ASYNC | DPSEND_NOSENDCOMPLETEMSG, chunk.data(),
                                             cbBytes, 0, 0, nullptr, nullptr);
            },
            stamped.data(), uint32_t(cbMessage), GetTickCount());
        return;
    }
    SendToPlayer(g_LocalDPlay.GetDirectPlay(), to, pStamped, cbMessage, true);
}

bool QueueLocalMessage(const CGameMessage* pMessage, size_t cbMessage)
{
    // The limit is exclusive to leave room for the added zero: 32767 bytes are accepted and fill
    // the 32768-byte delivery buffer exactly.
    if (!pMessage || cbMessage < kGameMessageHeaderSize || cbMessage >= kLocalDeliveryBufferSize) {
        g_BugTrace.Printf(kTraceCategory, "%d - A local message of %zu bytes was not queued", g_nAISlice, cbMessage);
        return false;
    }
    const auto* p = reinterpret_cast<const uint8_t*>(pMessage);
    // The queue owns its copy, since the caller's bytes may be gone before the pump delivers them,
    // as the stamped vector of SendGameMessageToNetwork is.
    std::vector<uint8_t> copy(p, p + cbMessage);
    // Ends any text that runs up to the message's last byte.
    copy.push_back(0);
    g_LocalMessageQueue.push_back(std::move(copy));
    return true;
}

const CGameMessage* PopLocalMessage(size_t* pcbMessage)
{
    if (g_LocalMessageQueue.empty()) return nullptr;
    std::vector<uint8_t> entry = std::move(g_LocalMessageQueue.front());
    g_LocalMessageQueue.pop_front();
    // Fits because QueueLocalMessage bounded the length. The handler works on this buffer, so it
    // may queue further messages without disturbing the one it reads.
    std::memcpy(g_abLocalDelivery, entry.data(), entry.size());
    // Leaves out the added zero; otherwise the reader would refuse the message because its size
    // field differs from the byte count.
    if (pcbMessage) *pcbMessage = entry.size() - 1;
    return reinterpret_cast<const CGameMessage*>(g_abLocalDelivery);
}

// Goes through the same checks as network traffic, but bFromNetwork is false, so types 1, 41 and
// 83 are not refused as types no player sends.
void DeliverLocally(const CGameMessage* pMessage, size_t cbMessage)
{
    if (!pMessage) return;
    HandleMessage(reinterpret_cast<const uint8_t*>(pMessage), cbMessage, DPID(g_dpidLocalPlayer), false);
}

// Empties the local queue only; messages still waiting inside DirectPlay stay there.
void ClearQueuedNetworkMessages() { g_LocalMessageQueue.clear(); }

void PumpNetworkMessages() { PumpNetworkMessages(g_LocalDPlay.GetDirectPlay()); }

HRESULT ReceiveIntoBuffer(IDirectPlay4A* pPlay, DPID* pFrom, DPID* pTo, DWORD* pdwSize)
{
    if (g_pReceiveBuffer.empty()) {
        g_pReceiveBuffer.assign(kInitialReceiveBufferSize, 0);
        g_nReceiveBufferSize = kInitialReceiveBufferSize;
    }
    *pFrom = *pTo = 0;
    *pdwSize = DWORD(g_nReceiveBufferSize);
    // The size goes in as the capacity and comes back as the message's length, or as the length
    // needed when the buffer is too small. In that case the message stays with DirectPlay.
    const HRESULT hr = pPlay->Receive(pFrom, pTo, DPRECEIVE_ALL, g_pReceiveBuffer.data(), pdwSize);
    if (hr != DPERR_BUFFERTOOSMALL) return hr;
    try {
        // A 3000-byte message grows the first 1024-byte buffer to 3000 and is fetched by the next
        // call; one of 200000 bytes exceeds the limit of 131072 and is discarded.
        if (*pdwSize > kMaxReceiveBufferSize) {
            // Larger than any message of the game: taken off the connection and dropped.
            std::vector<uint8_t> aside(*pdwSize);
            *pFrom = *pTo = 0;
            // The message has to be received to leave DirectPlay's queue; left there, it would
            // meet every later receive again.
            if (SUCCEEDED(pPlay->Receive(pFrom, pTo, DPRECEIVE_ALL, aside.data(), pdwSize)))
                g_BugTrace.Printf(kTraceCategory, "%d - A message of %u bytes from DPID %u dropped: too large",
                                  g_nAISlice, unsigned(*pdwSize), unsigned(*pFrom));
        } else if (*pdwSize > g_nReceiveBufferSize) {
            g_pReceiveBuffer.assign(*pdwSize, 0);
            g_nReceiveBufferSize = *pdwSize;
        }
    } catch (const std::bad_alloc&) {
        // The allocation failed before the second receive, so the message still waits and a later
        // call tries again.
        return E_OUTOFMEMORY;
    }
    return DPERR_BUFFERTOOSMALL;
}

HRESULT PumpNetworkMessages(IDirectPlay4A* pPlay)
{
    // Quits held back for a released slice take effect before this pump's new messages are
    // handled, so those messages meet the match as it stands after the departure.
    HandleHeldQuitNotice();
    HRESULT hr = E_FAIL;
    if (pPlay) {
        DPID from = 0, to = 0;
        DWORD dwSize = 0;
        hr = ReceiveIntoBuffer(pPlay, &from, &to, &dwSize);
        // DPERR_BUFFERTOOSMALL is a failure code, so a pass that only grew the buffer or dropped a
        // message hands nothing on.
        if (SUCCEEDED(hr) && dwSize >= 4) {
            // DirectPlay's notices have their own layout without the game's header, so they must
            // not reach the checked reader.
            if (from == DPID_SYSMSG)
                DoSystemMessage(g_pReceiveBuffer.data(), dwSize);
            else
                DoNetworkMessage(g_pReceiveBuffer.data(), dwSize, from);
        }
    }
    // Runs even when the receive failed or there is no DirectPlay object. Taking one message per
    // call means a handler that queues a new one cannot keep this pump busy.
    size_t cbLocal = 0;
    if (const CGameMessage* pLocal = PopLocalMessage(&cbLocal)) DeliverLocally(pLocal, cbLocal);
    return hr;
}

void DoNetworkMessage(const uint8_t* pMessage, size_t cbReceived, DPID dpidFrom)
{
    HandleMessage(pMessage, cbReceived, dpidFrom, true);
}

namespace {

void HandleMessage(const uint8_t* pMessage, size_t cbReceived, DPID dpidFrom, bool bFromNetwork)
{
    std::string why;
    if (!CheckReceivedMessage(pMessage, cbReceived, dpidFrom, &why)) {
        // The type is -1 in the trace when too few bytes came to hold one.
        DropMessage(cbReceived >= 4 ? int32_t(ReadU32(pMessage)) : -1, cbReceived, dpidFrom, why);
        return;
    }
    const int32_t nType = int32_t(ReadU32(pMessage));
    // Who may send what depends on the match: the game host's messages, the start, reports
    // about their sender and commands to the game host.
    if (!IsFromRightSender(pMessage, cbReceived, dpidFrom, bFromNetwork, &why)) {
        DropMessage(nType, cbReceived, dpidFrom, why);
        return;
    }
    // Nobody sends these: a peer that does is not heard.
    if (bFromNetwork && (nType == 1 || nType == 41 || nType == 83)) {
        DropMessage(nType, cbReceived, dpidFrom, "a type no player sends");
        return;
    }
    // Pieces are gathered per sender, and nothing goes further until ReceiveGameChunkMessage
    // returns true.
    if (nType == 62 || nType == 63) {
        std::vector<uint8_t> whole;
        if (!ReceiveGameChunkMessage(&g_ChunkedGameMessages, int32_t(dpidFrom), pMessage, cbReceived,
                                     GetTickCount(), &whole))
            return;
        const int32_t nWholeType = whole.size() >= 4 ? int32_t(ReadU32(whole.data())) : -1;
        // Limits the recursion below to one level, since a rebuilt message cannot be a chunk
        // again.
        if (nWholeType == 62 || nWholeType == 63) {
            DropMessage(nWholeType, whole.size(), dpidFrom, "chunks inside chunks");
            return;
        }
        // Only the pieces have been checked so far, so the rebuilt message passes every test
        // itself, including that its own sender is the link's.
        HandleMessage(whole.data(), whole.size(), dpidFrom, bFromNetwork);
        return;
    }
    const auto* pGame = reinterpret_cast<const CGameMessage*>(pMessage);
    if (nType == 48) {
        g_BugTrace.Printf(kTraceCategory, "%d - DoApplicationMessage() calling OnPlayerQuits()", g_nAISlice);
        DoSessionMessage(pGame);
        return;
    }
    // Types 45 and 50 satisfy both predicates and go on as commands; type 61 is a session number
    // that is also left to DoApplicationMessage.
    if (IsSessionMessageType(nType) && !IsGameCommandType(nType) && nType != 61) {
        DoSessionMessage(pGame);
        return;
    }
    if (nType >= 122) return;
    DoApplicationMessage(pGame, cbReceived);
}

} // namespace

void DoSystemMessage(const uint8_t* pMessage, size_t cbReceived)
{
    if (cbReceived < sizeof(DWORD)) return;
    const DWORD dwType = ReadU32(pMessage);
    switch (dwType) {
    case DPSYS_HOST:
        OnBecameSessionHost();
        break;
    case DPSYS_DESTROYPLAYERORGROUP: {
        // The whole structure must have arrived before it is copied out; the copy also avoids
        // reading it through an unaligned pointer.
        if (cbReceived < sizeof(DPMSG_DESTROYPLAYERORGROUP)) return;
        DPMSG_DESTROYPLAYERORGROUP m;
        std::memcpy(&m, pMessage, sizeof(m));
        const char* pszKind = m.dwPlayerType == DPPLAYERTYPE_PLAYER  ? "(player)"
                              : m.dwPlayerType == DPPLAYERTYPE_GROUP ? "(group)"
                                                                     : "(other)";
        const char* pszName = "";
        const auto* pBegin = reinterpret_cast<const char*>(pMessage);
        const char* pszShort = m.dpnName.lpszShortNameA;
        // The name is a pointer carried inside the message. It is used only if it points into the
        // received bytes and a zero follows before their end; otherwise the trace shows an empty
        // name.
        if (pszShort && pszShort >= pBegin && pszShort < pBegin + cbReceived &&
            std::memchr(pszShort, 0, size_t(pBegin + cbReceived - pszShort)))
            pszName = pszShort;
        g_BugTrace.Printf(kTraceCategory, "%d - %s Player %s has been deleted from the session (see DoSystemMessage(..))",
                          g_nAISlice, pszKind, pszName);
        if (HasElectedHost()) {
            g_BugTrace.Printf(kTraceCategory, "%d - DoSystemMessage() calling OnPlayerQuits()", g_nAISlice);
            // The quit notice built here for the player who left; it is not sent.
            alignas(CGameMessage) uint8_t abNotice[16];
            // Fields are type, size, sender and the DPID that left. Naming this machine as sender
            // matters: DoHostChangeMessage drops a notice about another player unless it comes
            // from the game host or the local player.
            const int32_t anNotice[4] = {48, 16, g_dpidLocalPlayer, int32_t(m.dpId)};
            std::memcpy(abNotice, anNotice, sizeof(abNotice));
            DoSessionMessage(reinterpret_cast<const CGameMessage*>(abNotice));
        }
        break;
    }
    case DPSYS_SESSIONLOST:
        g_BugTrace.Printf(kTraceCategory, "%d - DoSystemMessage() session lost", g_nAISlice);
        break;
    case DPSYS_CHAT: {
        int32_t dpidFrom = 0;
        const char* pszText = nullptr;
        if (!g_pChatBar || !ReadChatSystemMessage(pMessage, cbReceived, &dpidFrom, &pszText)) return;
        g_pChatBar->OnChatMessage(dpidFrom, pszText);
        break;
    }
    default:
        break;
    }
}
