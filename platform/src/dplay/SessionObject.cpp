// The session object: one member of one session at a time, over an ENet host.
//
// Links: every member listens on one UDP port (the session host on the session's
// port, guests on a port of the system's choice). A guest opens its link to the
// session host, which sends the link a fresh random challenge; the guest asks to join
// with the challenge's keyed hash under the password (the password never travels).
// The host checks application, instance, join-disabled, the maximum and that hash
// (in constant time; each challenge answers one request), issues the next DPID and sends the guest the list of
// members, each with a fresh secret that it also sends to that member. The guest then
// opens a link to every member and presents its DPID with the secret; the member binds
// the link to that DPID and answers with the same secret, which binds the link on the
// guest's side. Messages travel only over bound links and are stamped with the link's
// DPID; one whose own sender field differs is dropped.
//
// Channel 0 carries everything guaranteed (reliable and ordered per link), channel 1
// the unguaranteed sends (unsequenced). A service thread keeps the links alive between
// the game's calls (ENet's pings and resends); a link silent for the drop time-out is
// lost. The session host then tells every member that the player is gone; when the
// session host's own link is lost, each member removes it and the member with the
// lowest remaining DPID takes over as session host and receives DPSYS_HOST.
#include "SessionObject.h"

#include "../ComObject.h"
#include "../LayerInternal.h"
#include "Packets.h"

#include <enet/enet.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/random.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace kv::dplay {
namespace {

// ENet counts channels from 0, and each host and connection here is made with 2 of them, so these
// two numbers are the whole range. A third channel would need the channel counts in MakeHost,
// StartJoin, OpenRawLink and OnWelcome raised too.
constexpr int kReliableChannel = 0;
constexpr int kUnsequencedChannel = 1;
constexpr size_t kMaxQueuedBytes = 64u << 20;  // received and not yet taken by the game
// Counted for each member separately, over encoded packets; SendToMember drops whatever would go
// beyond it.
constexpr size_t kMaxPendingBytes = 16u << 20; // waiting for a member's link to be bound
// Room for one more link than a full session needs: 64 members include the session host itself, so
// it holds 63 links, and the spare one lets a further guest connect and be told why it is refused.
constexpr size_t kMaxPeers = 64;

// Shared by every session object of the process. It is atomic because game threads and service
// threads raise it without a common lock.
std::atomic<uint32_t> g_nDropped{0};

// A test tool (KOLVANE_DPLAY_ALTER_SENT=TYPE:OFFSET:VALUE): every message this process sends
// whose first 32-bit word is TYPE leaves with the 32-bit word at byte OFFSET set to VALUE (all
// little-endian), so that a test can make one machine say what its game did not mean.
struct SentAlteration {
    bool bOn = false;
    int32_t nType = 0;
    uint32_t dwOffset = 0;
    int32_t nValue = 0;
};

SentAlteration ReadSentAlteration()
{
    SentAlteration a;
    const char* psz = std::getenv("KOLVANE_DPLAY_ALTER_SENT");
    if (!psz || !*psz) return a;
    long long type = 0, value = 0;
    unsigned long offset = 0;
    char rest = 0;
    // The trailing %c catches leftovers: "7:12:99" converts three items and passes, "7:12:99x"
    // converts four and is turned down. Offsets below 4 would overwrite the type word itself, and
    // the upper limit keeps the four written bytes within the largest message.
    if (std::sscanf(psz, "%lld:%lu:%lld%c", &type, &offset, &value, &rest) != 3 || type < INT32_MIN ||
        type > INT32_MAX || value < INT32_MIN || value > INT32_MAX || offset < 4 || offset > kMaxMessageSize - 4) {
        kv::Trace("dplay: KOLVANE_DPLAY_ALTER_SENT is \"TYPE:OFFSET:VALUE\" (an offset from 4 on), not \"%s\": "
                  "nothing is altered", psz);
        return a;
    }
    a = {true, int32_t(type), uint32_t(offset), int32_t(value)};
    return a;
}

void AlterSent(std::vector<uint8_t>& payload)
{
    // The environment is read once, at the first message sent; a later change of the variable has
    // no effect in this process.
    static const SentAlteration a = ReadSentAlteration();
    // The size is tested against 4 first so that the subtraction cannot wrap. A payload of 16
    // bytes can be altered at offset 12 (16 - 4 = 12) but not at 13, where the word would run past
    // the end.
    if (!a.bOn || payload.size() < 4 || payload.size() - 4 < a.dwOffset) return;
    int32_t nType = 0;
    // Copied rather than read through a pointer cast, since the payload has no promised alignment
    // for a 32-bit word.
    std::memcpy(&nType, payload.data(), 4);
    if (nType != a.nType) return;
    std::memcpy(payload.data() + a.dwOffset, &a.nValue, 4);
    kv::Trace("dplay: a message of type %d left with %d at byte %u (KOLVANE_DPLAY_ALTER_SENT)", int(a.nType),
              int(a.nValue), unsigned(a.dwOffset));
}

void Dropped(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void Dropped(const char* fmt, ...)
{
    ++g_nDropped;
    // vsnprintf cuts the text to this buffer, so a long reason is shortened in the trace and never
    // overruns.
    char text[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    kv::Trace("dplay: dropped: %s", text);
}

void InitEnet()
{
    static std::once_flag s_once;
    // Each session object's constructor comes through here, but ENet is initialised for the whole
    // process. The flag counts a failed attempt as done too, so it is traced once and not tried
    // again.
    std::call_once(s_once, [] {
        if (enet_initialize() != 0) kv::Trace("dplay: ENet failed to initialise");
    });
}

uint64_t Random64()
{
    uint64_t v = 0;
    // A short or failed read falls through to random_device, whose two 32-bit draws fill the upper
    // and the lower half.
    if (getrandom(&v, sizeof(v), 0) == ssize_t(sizeof(v))) return v;
    std::random_device rd;
    return (uint64_t(rd()) << 32) ^ rd();
}

JoinChallenge RandomChallenge()
{
    JoinChallenge c{};
    // The 32 bytes are filled in four steps of 8, which relies on kChallengeSize being a multiple
    // of 8; any other size would let the last copy run past the array.
    for (size_t i = 0; i < c.size(); i += 8) {
        uint64_t v = Random64();
        std::memcpy(c.data() + i, &v, 8);
    }
    return c;
}

// The test watch on every packet a session object sends (see SessionObject.h).
std::mutex g_watchLock;
std::function<void(std::vector<uint8_t>*)> g_watch;

GUID RandomGuid()
{
    GUID g;
    // All 128 bits are random, so two sessions created on different machines get different
    // instances without any agreement between them.
    uint64_t a = Random64(), b = Random64();
    std::memcpy(&g, &a, 8);
    std::memcpy(reinterpret_cast<uint8_t*>(&g) + 8, &b, 8);
    return g;
}

bool IsZeroGuid(const GUID& g) { return g == GUID{}; }

// Takes the address in network byte order, the order ENetAddress.host and Member.ipv4 keep, so
// neither needs converting first.
std::string IpText(uint32_t ipv4)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr a;
    a.s_addr = ipv4;
    inet_ntop(AF_INET, &a, text, sizeof(text));
    return text;
}

// The whole 127 block counts as loopback, not just its usual first address; ntohl brings the
// leading byte to the top on either byte order.
bool IsLoopback(uint32_t ipv4) { return (ntohl(ipv4) >> 24) == 127; }

// The 16 raw bytes as a string, which gives m_found an ordered key. The length is passed
// explicitly because a GUID may contain zero bytes.
std::string KeyOf(const GUID& g) { return std::string(reinterpret_cast<const char*>(&g), sizeof(g)); }

// One message waiting for Receive: a player's message (type 0) or a system message.
struct Incoming {
    // Decides which of the other fields count: MessageSize and WriteMessage both switch on it, so
    // a new system type needs a case in each or it is delivered as a bare DPMSG_GENERIC.
    DWORD dwSysType = 0;
    DPID from = 0;
    DPID to = 0;
    DPID dpid = 0;            // the player a system message is about
    DWORD dwCurrent = 0;      // players in the session (DPSYS_CREATEPLAYERORGROUP)
    DWORD dwChatFlags = 0;
    std::string name;         // player name, or the chat text
    std::vector<uint8_t> bytes;
};

// One entry for each member known, our own included; ours never has a pPeer. While pPeer is set,
// the Link stored for that peer is bound and carries the same DPID. BindLink sets up both sides,
// and OnDisconnect and RemoveMember undo both, so neither side should be changed alone.
struct Member {
    DPID dpid = 0;
    std::string name;
    bool bHasPlayer = false;
    // Network byte order, as the session host sees the member, or as we see it once its link
    // reaches us.
    uint32_t ipv4 = 0;
    uint16_t port = 0;
    uint64_t token = 0;       // the secret of our link with this member
    ENetPeer* pPeer = nullptr; // the bound link, or none yet
    std::vector<uint8_t> data;
    // Encoded packets with their channel, in the order they were sent, kept until BindLink gives
    // the member a peer.
    std::deque<std::pair<int, std::vector<uint8_t>>> pending;
    size_t nPendingBytes = 0;
};

// Who opened the link and why: Incoming was opened by the other side, ToHost is a guest's link for
// joining, ToMember a guest's link to a member named in the welcome. OnUnboundPacket accepts
// different packets for each.
enum class LinkRole { Incoming, ToHost, ToMember };

// The state of one ENet peer, from its connection to its end. Until bBound is set, the handshake
// packets are the only ones acted upon; afterwards dpid is the identity that everything arriving
// on the link is held to.
struct Link {
    LinkRole role = LinkRole::Incoming;
    bool bBound = false;
    DPID dpid = 0;            // bound: the member; ToMember: the member expected
    // The start of the current unbound time. CheckTimeouts measures from here, so it is set again
    // whenever a link goes back to being unbound.
    uint32_t dwSince = 0;
    std::vector<std::vector<uint8_t>> rawFirst; // a test's packets in place of the handshake
    // The claim is kept in the two fields below because a newcomer's Hello and the session host's
    // MemberJoining travel over different links and may arrive in either order.
    bool bHello = false;      // an Incoming link that presented a DPID not yet known
    DPID claimed = 0;
    uint64_t claimedToken = 0;
    bool bChallenged = false; // an Incoming link at the session host: a challenge is open
    JoinChallenge challenge{};
};

// Describes a guest's join. A session host stays at None throughout, which is why code that serves
// both roles tests for Connecting and not for Joined.
enum class JoinState { None, Connecting, Joined, Failed };

class CSession;
// ENet's intercept callback receives the ENetHost but no pointer of ours. Service names the
// session here for the length of its ENet calls, per thread, so that sessions serviced on
// different threads do not mix.
thread_local CSession* t_pServicing = nullptr;
int ENET_CALLBACK InterceptDatagram(ENetHost* pHost, ENetEvent* pEvent);

// m_lock guards the state that the game's calls and the service thread share. The private helpers
// expect it to be held already, except TearDown, which takes it itself. The mutex is not
// recursive, so a helper must not call one of the public methods that lock.
class CSession : public CComObject<IDirectPlay4A> {
public:
    CSession() : CComObject<IDirectPlay4A>(IID_IDirectPlay4A) { InitEnet(); }
    ~CSession() override
    {
        // The service thread uses this object, so it has to be joined before any member is
        // destroyed; a std::thread still joinable at its destruction would end the process.
        Close();
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_enumSocket != ENET_SOCKET_NULL) enet_socket_destroy(m_enumSocket);
    }

    // ---- Connection ----------------------------------------------------------------
    HRESULT InitializeConnection(LPVOID lpConnection, DWORD) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_bInitialized) return DPERR_ALREADYINITIALIZED;
        const uint8_t* p = static_cast<const uint8_t*>(lpConnection);
        size_t nSize = 0;
        std::vector<AddressElement> elements;
        // The caller passes no length, so AddressSize takes it from the address's own header, and
        // DecodeAddress then stays within that size.
        if (!p || !AddressSize(p, kMaxAddressSize, &nSize) || !DecodeAddress(p, nSize, &elements))
            return DPERR_INVALIDPARAMS;
        bool bTcp = false;
        std::string host;
        uint16_t port = 0;
        // Elements may come in any order and unknown ones are skipped. Of several with the same
        // GUID the last one counts.
        for (const AddressElement& e : elements) {
            if (e.guid == DPAID_ServiceProvider) {
                GUID sp{};
                if (e.data.size() != sizeof(GUID)) return DPERR_INVALIDPARAMS;
                std::memcpy(&sp, e.data.data(), sizeof(GUID));
                bTcp = sp == DPSPGUID_TCPIP;
            } else if (e.guid == DPAID_INet) {
                host.assign(e.data.begin(), e.data.end());
                // The text usually carries its terminator within the data. Cutting at the first
                // zero keeps it out of the string; without one, find gives npos and the whole text
                // stays.
                host = host.substr(0, host.find('\0'));
            } else if (e.guid == DPAID_INetPort) {
                if (e.data.size() != 2) return DPERR_INVALIDPARAMS;
                // Stored low byte first: the bytes 0x10 0x27 give 0x2710, which is port 10000.
                port = uint16_t(e.data[0] | (e.data[1] << 8));
            }
        }
        if (!bTcp) return DPERR_UNAVAILABLE; // the TCP/IP provider is the only one there is
        // Nothing is stored until the whole address has passed, so a failed call leaves the object
        // uninitialised and it may be tried again. An empty host means searching the local
        // network, and port 0 means the layer's own ports.
        m_strHost = host;
        m_nPort = port;
        m_bInitialized = true;
        return DP_OK;
    }

    HRESULT EnumConnections(const GUID*, LPDPENUMCONNECTIONSCALLBACK lpEnumCallback, LPVOID lpContext,
                            DWORD) override
    {
        if (!lpEnumCallback) return DPERR_INVALIDPARAMS;
        DPCOMPOUNDADDRESSELEMENT sp{DPAID_ServiceProvider, sizeof(GUID), const_cast<GUID*>(&DPSPGUID_TCPIP)};
        std::vector<uint8_t> address = EncodeAddress(&sp, 1);
        char name[] = "TCP/IP";
        DPNAME dpName{sizeof(DPNAME), 0, {name}, {nullptr}};
        // The address and the name are locals: the callback has to copy what it wants to keep.
        lpEnumCallback(&DPSPGUID_TCPIP, address.data(), DWORD(address.size()), &dpName, 0, lpContext);
        return DP_OK;
    }

    HRESULT Open(LPDPSESSIONDESC2 lpsd, DWORD dwFlags) override
    {
        if (!lpsd || lpsd->dwSize == 0) return DPERR_INVALIDPARAMS;
        // A unique_lock rather than a guard, because the waiting loop below has to let go of it
        // and take it again.
        std::unique_lock<std::mutex> lock(m_lock);
        if (!m_bInitialized) return DPERR_UNINITIALIZED;
        if (dwFlags & DPOPEN_CREATE) {
            if (m_pHost) return DPERR_ALREADYINITIALIZED;
            return CreateSession(lpsd);
        }
        if (!(dwFlags & DPOPEN_JOIN)) return DPERR_INVALIDFLAGS;
        // With DPOPEN_RETURNSTATUS the game calls again and again. The first call starts the join,
        // and later ones find Connecting, Joined or Failed and go straight to the waiting or the
        // result.
        if (m_joinState == JoinState::None) {
            if (m_pHost) return DPERR_ALREADYINITIALIZED;
            HRESULT hr = StartJoin(lpsd);
            if (FAILED(hr)) return hr;
        }
        // Wait for the answer: a little at a time when the caller asks for the status.
        uint32_t waitMs = (dwFlags & DPOPEN_RETURNSTATUS) ? 50 : DirectPlayGetTimeouts().dwJoinMs + 1000;
        // A blocking call waits one second longer than the join time-out. With a time-out of 5000
        // ms it would wait up to 6000, so CheckTimeouts sets Failed with DPERR_TIMEOUT before this
        // loop gives up.
        uint32_t start = enet_time_get();
        // The answer is handled on the service thread, which needs m_lock; sleeping with the lock
        // held would keep the join from ever advancing. The unsigned difference stays right when
        // ENet's clock wraps.
        while (m_joinState == JoinState::Connecting && enet_time_get() - start < waitMs) {
            lock.unlock();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            lock.lock();
        }
        if (m_joinState == JoinState::Connecting) return DPERR_CONNECTING;
        if (m_joinState == JoinState::Failed) {
            // The result is copied before the lock is released, and the lock is released because
            // TearDown takes it and then joins a thread that may be waiting for it. After the
            // teardown the state is None again, so the game can try another join.
            HRESULT hr = m_joinResult;
            lock.unlock();
            TearDown();
            return hr;
        }
        // The caller learns the real instance here: it may have joined by address with a zero
        // GUID, and OnWelcome then filled it in.
        lpsd->guidInstance = m_guidInstance;
        lpsd->dwFlags = m_dwFlags;
        lpsd->dwMaxPlayers = m_dwMaxPlayers;
        lpsd->dwCurrentPlayers = CountPlayers();
        return DP_OK;
    }

    HRESULT Close() override
    {
        TearDown();
        return DP_OK;
    }

    // ---- Session description -------------------------------------------------------
    HRESULT GetSessionDesc(LPVOID lpData, LPDWORD lpdwDataSize) override
    {
        if (!lpdwDataSize) return DPERR_INVALIDPARAMS;
        std::lock_guard<std::mutex> guard(m_lock);
        if (!IsMember()) return DPERR_NOCONNECTION;
        // The usual two calls: one with no buffer, or one too small, gets the size needed and
        // DPERR_BUFFERTOOSMALL, the next gets the data. The size covers the structure, the name
        // right behind it and the terminator.
        size_t needed = sizeof(DPSESSIONDESC2) + m_strSessionName.size() + 1;
        if (!lpData || *lpdwDataSize < needed) {
            *lpdwDataSize = DWORD(needed);
            return DPERR_BUFFERTOOSMALL;
        }
        uint8_t* out = static_cast<uint8_t*>(lpData);
        DPSESSIONDESC2 desc{};
        desc.dwSize = sizeof(DPSESSIONDESC2);
        desc.dwFlags = m_dwFlags;
        desc.guidInstance = m_guidInstance;
        desc.guidApplication = m_guidApplication;
        desc.dwMaxPlayers = m_dwMaxPlayers;
        desc.dwCurrentPlayers = CountPlayers();
        // Points into the caller's own buffer, just behind the structure, so the description stays
        // valid as long as that buffer does and must not be moved by a plain copy.
        desc.lpszSessionNameA = reinterpret_cast<char*>(out + sizeof(DPSESSIONDESC2));
        desc.lpszPasswordA = nullptr; // the password is never handed out
        // Built in a local and copied, so the caller's buffer needs no particular alignment for
        // the write.
        std::memcpy(out, &desc, sizeof(desc));
        std::memcpy(out + sizeof(desc), m_strSessionName.c_str(), m_strSessionName.size() + 1);
        *lpdwDataSize = DWORD(needed);
        return DP_OK;
    }

    HRESULT SetSessionDesc(LPDPSESSIONDESC2 lpSessDesc, DWORD) override
    {
        if (!lpSessDesc) return DPERR_INVALIDPARAMS;
        std::lock_guard<std::mutex> guard(m_lock);
        if (!IsMember()) return DPERR_NOCONNECTION;
        if (!m_bIsHost) return DPERR_ACCESSDENIED;
        // Flags and maximum are replaced as given, while a null name or password keeps the present
        // one. The other fields of the description are not looked at.
        m_dwFlags = lpSessDesc->dwFlags;
        m_dwMaxPlayers = lpSessDesc->dwMaxPlayers;
        if (lpSessDesc->lpszSessionNameA) m_strSessionName = lpSessDesc->lpszSessionNameA;
        if (lpSessDesc->lpszPasswordA) m_strPassword = lpSessDesc->lpszPasswordA;
        Packet p;
        p.kind = PacketKind::SessionDesc;
        p.dwFlags = m_dwFlags;
        p.dwMaxPlayers = m_dwMaxPlayers;
        p.name = m_strSessionName;
        // Members take over the flags, maximum and name when this arrives, so that any of them
        // could carry on as session host with the same settings.
        SendToAllMembers(EncodePacket(p));
        Flush();
        return DP_OK;
    }

    HRESULT GetCaps(LPDPCAPS lpDPCaps, DWORD dwFlags) override
    {
        // A larger dwSize from the caller is accepted; what is written back is this DPCAPS and its
        // own size.
        if (!lpDPCaps || lpDPCaps->dwSize < sizeof(DPCAPS)) return DPERR_INVALIDPARAMS;
        std::lock_guard<std::mutex> guard(m_lock);
        DPCAPS caps{};
        caps.dwSize = sizeof(DPCAPS);
        caps.dwFlags = DPCAPS_GUARANTEEDSUPPORTED | DPCAPS_GUARANTEEDOPTIMIZED | DPCAPS_KEEPALIVEOPTIMIZED |
                       DPCAPS_ASYNCSUPPORTED;
        if (m_bIsHost) caps.dwFlags |= DPCAPS_ISHOST;
        caps.dwMaxBufferSize = DWORD(kMaxMessageSize);
        // Each member has at most one player, so the limit on members is the limit on players as
        // well.
        caps.dwMaxPlayers = DWORD(kMaxMembers);
        caps.dwHundredBaud = 0;
        // Fixed figures that depend on the flag alone; nothing is measured here.
        caps.dwLatency = (dwFlags & DPGETCAPS_GUARANTEED) ? 100 : 50;
        caps.dwMaxLocalPlayers = 1;
        caps.dwHeaderLength = 9;
        caps.dwTimeout = DirectPlayGetTimeouts().dwDropMs;
        *lpDPCaps = caps;
        return DP_OK;
    }

    // ---- Enumeration ---------------------------------------------------------------
    HRESULT EnumSessions(LPDPSESSIONDESC2 lpsd, DWORD dwTimeout, LPDPENUMSESSIONSCALLBACK2 lpCallback,
                         LPVOID lpContext, DWORD dwFlags) override
    {
        // The results are copied out while the lock is held, and the callback runs after it is
        // released, so the callback may call this object again without blocking on itself.
        std::vector<std::pair<DPSESSIONDESC2, std::string>> found;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!m_bInitialized) return DPERR_UNINITIALIZED;
            // The sessions found are left in place here. The next asynchronous call sees
            // m_bEnumAsync false and clears them.
            if (dwFlags & DPENUMSESSIONS_STOPASYNC) {
                m_bEnumAsync = false;
                return DP_OK;
            }
            if (!lpsd || !lpCallback) return DPERR_INVALIDPARAMS;
            if (!OpenEnumSocket()) return DPERR_GENERIC;
            bool bAsync = (dwFlags & DPENUMSESSIONS_ASYNC) != 0;
            // A list survives only from one asynchronous call to the next; a blocking call, or the
            // first asynchronous one, starts empty.
            if (!bAsync || !m_bEnumAsync) m_found.clear();
            m_bEnumAsync = bAsync;
            m_guidEnumApplication = lpsd->guidApplication;
            uint32_t start = enet_time_get();
            SendEnumRequest();
            // An asynchronous call normally takes 20 ms, since the game repeats it and the answers
            // add up in m_found. A blocking call listens for the caller's time-out, or for the
            // layer's own when that is 0.
            uint32_t waitMs = bAsync ? 20 : (dwTimeout ? dwTimeout : DirectPlayGetTimeouts().dwEnumMs);
            bool bAskedAgain = false;
            for (;;) {
                ReadEnumReplies();
                uint32_t spent = enet_time_get() - start;
                // An asynchronous call listens a little longer for the sessions it knows, asking
                // once more, so that one that still answers is not taken for gone.
                bool bWaiting = bAsync && spent < kEnumAnswerMs && !AllFoundAnswered(start);
                // Example of an asynchronous call with one known session that stays silent: at 20
                // ms bWaiting keeps the loop going, at 150 ms the request is sent once more, and
                // at 400 ms the wait ends. If the session answers at 60 ms, the loop ends there.
                if (spent >= waitMs && !bWaiting) break;
                if (bAsync && !bAskedAgain && spent >= kEnumAskAgainMs && bWaiting) {
                    SendEnumRequest();
                    bAskedAgain = true;
                }
                enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
                enet_socket_wait(m_enumSocket, &condition, 5);
            }
            // Only after listening, so that a session gets the chance to answer this call's
            // request before its age is judged.
            if (bAsync) ForgetSilentSessions(start);
            bool bAll = (dwFlags & DPENUMSESSIONS_ALL) != 0;
            // Sessions that need a password are listed when the caller asks for them by flag or
            // supplies a password that is not empty.
            bool bPassworded = (dwFlags & DPENUMSESSIONS_PASSWORDREQUIRED) || (lpsd->lpszPasswordA && *lpsd->lpszPasswordA);
            for (const FoundSession* pFound : FoundInOrder()) {
                const EnumReply& r = pFound->reply;
                if (r.guidApplication != lpsd->guidApplication) continue;
                // A maximum of 0 means no limit, so such a session never counts as full.
                bool bFull = r.dwMaxPlayers && r.dwCurrentPlayers >= r.dwMaxPlayers;
                bool bClosed = (r.dwFlags & (DPSESSION_JOINDISABLED | DPSESSION_NEWPLAYERSDISABLED)) != 0;
                if (!bAll && (bFull || bClosed)) continue;
                if (!bPassworded && (r.dwFlags & DPSESSION_PASSWORDREQUIRED)) continue;
                DPSESSIONDESC2 desc{};
                desc.dwSize = sizeof(DPSESSIONDESC2);
                desc.dwFlags = r.dwFlags;
                desc.guidInstance = r.guidInstance;
                desc.guidApplication = r.guidApplication;
                desc.dwMaxPlayers = r.dwMaxPlayers;
                desc.dwCurrentPlayers = r.dwCurrentPlayers;
                found.emplace_back(desc, r.name);
            }
        }
        DWORD timeout = dwTimeout;
        for (auto& [desc, name] : found) {
            // Set only now, because the string moved when it was stored in the list and again
            // whenever the list grew. The pointer is good for the length of the callback.
            desc.lpszSessionNameA = name.data();
            // A callback that answers false ends the enumeration at once, without the closing
            // DPESC_TIMEDOUT call.
            if (!lpCallback(&desc, &timeout, 0, lpContext)) return DP_OK;
        }
        lpCallback(nullptr, &timeout, DPESC_TIMEDOUT, lpContext);
        return DP_OK;
    }

    // ---- Players -------------------------------------------------------------------
    HRESULT CreatePlayer(LPDPID lpidPlayer, LPDPNAME lpPlayerName, HANDLE, LPVOID lpData, DWORD dwDataSize,
                         DWORD) override
    {
        if (!lpidPlayer) return DPERR_INVALIDPARAMS;
        std::lock_guard<std::mutex> guard(m_lock);
        if (!IsMember()) return DPERR_NOCONNECTION;
        // A player has no number of its own: it is the member's DPID, which is why the call hands
        // back m_dpidLocal and why a second player is refused.
        Member* self = FindMember(m_dpidLocal);
        if (!self || self->bHasPlayer) return DPERR_CANTCREATEPLAYER; // one player per member
        self->bHasPlayer = true;
        self->name = (lpPlayerName && lpPlayerName->lpszShortNameA) ? lpPlayerName->lpszShortNameA : "";
        // The reader of packets accepts names of at most 255 bytes; a longer one would make the
        // others drop the whole packet.
        if (self->name.size() > 255) self->name.resize(255);
        if (lpData && dwDataSize) {
            const uint8_t* b = static_cast<const uint8_t*>(lpData);
            // Longer data is cut to kMaxPlayerData here, whereas SetPlayerData refuses it with
            // DPERR_SENDTOOBIG.
            self->data.assign(b, b + std::min<size_t>(dwDataSize, kMaxPlayerData));
        }
        if (m_bIsHost) {
            AnnouncePlayer(*self);
        } else {
            Packet p;
            p.kind = PacketKind::CreatePlayer;
            p.name = self->name;
            // A guest tells the session host alone, which passes the player on through
            // AnnouncePlayer. The player's data follows directly to each member, as a packet of
            // its own.
            SendToMember(m_dpidHost, kReliableChannel, EncodePacket(p));
            if (!self->data.empty()) SendPlayerData(*self);
        }
        // Sends leave with this flush instead of waiting for the service thread's next round.
        Flush();
        *lpidPlayer = m_dpidLocal;
        return DP_OK;
    }

    HRESULT DestroyPlayer(DPID idPlayer) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!IsMember()) return DPERR_NOCONNECTION;
        if (idPlayer == m_dpidLocal) return DPERR_UNSUPPORTED; // a member leaves by closing
        Member* m = FindMember(idPlayer);
        if (!m) return DPERR_INVALIDPLAYER;
        if (!m_bIsHost) return DPERR_ACCESSDENIED;
        // Removes the whole member, not just its player: the link is closed and the others are
        // told with PlayerGone.
        RemoveMember(idPlayer, true);
        Flush();
        return DP_OK;
    }

    HRESULT EnumPlayers(LPGUID lpguidInstance, LPDPENUMPLAYERSCALLBACK2 lpCallback, LPVOID lpContext,
                        DWORD dwFlags) override
    {
        if (!lpCallback) return DPERR_INVALIDPARAMS;
        if (lpguidInstance || (dwFlags & DPENUMPLAYERS_SESSION)) return DPERR_UNSUPPORTED;
        // Copied under the lock and reported after it, so the callback may call this object, and
        // members that come or go meanwhile do not disturb the loop.
        std::vector<std::pair<DPID, std::string>> players;
        DPID local = 0;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (!IsMember()) return DPERR_NOCONNECTION;
            local = m_dpidLocal;
            for (const auto& [dpid, m] : m_members) {
                if (!m.bHasPlayer) continue;
                // DPENUMPLAYERS_LOCAL and DPENUMPLAYERS_REMOTE each leave out one side; with both
                // set, no player remains.
                bool bLocal = dpid == m_dpidLocal;
                if ((dwFlags & DPENUMPLAYERS_LOCAL) && !bLocal) continue;
                if ((dwFlags & DPENUMPLAYERS_REMOTE) && bLocal) continue;
                players.emplace_back(dpid, m.name);
            }
        }
        for (auto& [dpid, name] : players) {
            DPNAME dpName{sizeof(DPNAME), 0, {name.data()}, {nullptr}};
            if (!lpCallback(dpid, DPPLAYERTYPE_PLAYER, &dpName, dpid == local ? DPPLAYER_LOCAL : 0, lpContext))
                break;
        }
        return DP_OK;
    }

    HRESULT GetPlayerName(DPID idPlayer, LPVOID lpData, LPDWORD lpdwDataSize) override
    {
        if (!lpdwDataSize) return DPERR_INVALIDPARAMS;
        std::lock_guard<std::mutex> guard(m_lock);
        const Member* m = FindMember(idPlayer);
        if (!m || !m->bHasPlayer) return DPERR_INVALIDPLAYER;
        // Same two-call way as GetSessionDesc: the name and its terminator lie behind the DPNAME,
        // whose pointer leads into the caller's buffer.
        size_t needed = sizeof(DPNAME) + m->name.size() + 1;
        if (!lpData || *lpdwDataSize < needed) {
            *lpdwDataSize = DWORD(needed);
            return DPERR_BUFFERTOOSMALL;
        }
        uint8_t* out = static_cast<uint8_t*>(lpData);
        DPNAME name{sizeof(DPNAME), 0, {reinterpret_cast<char*>(out + sizeof(DPNAME))}, {nullptr}};
        std::memcpy(out, &name, sizeof(name));
        std::memcpy(out + sizeof(name), m->name.c_str(), m->name.size() + 1);
        *lpdwDataSize = DWORD(needed);
        return DP_OK;
    }

    HRESULT GetPlayerData(DPID idPlayer, LPVOID lpData, LPDWORD lpdwDataSize, DWORD) override
    {
        if (!lpdwDataSize) return DPERR_INVALIDPARAMS;
        std::lock_guard<std::mutex> guard(m_lock);
        const Member* m = FindMember(idPlayer);
        if (!m || !m->bHasPlayer) return DPERR_INVALIDPLAYER;
        // A null buffer counts as too small even when the player has no data; the size handed back
        // is then 0.
        if (!lpData || *lpdwDataSize < m->data.size()) {
            *lpdwDataSize = DWORD(m->data.size());
            return DPERR_BUFFERTOOSMALL;
        }
        if (!m->data.empty()) std::memcpy(lpData, m->data.data(), m->data.size());
        *lpdwDataSize = DWORD(m->data.size());
        return DP_OK;
    }

    HRESULT SetPlayerData(DPID idPlayer, LPVOID lpData, DWORD dwDataSize, DWORD) override
    {
        if (dwDataSize && !lpData) return DPERR_INVALIDPARAMS;
        // The receivers' limit for player data, checked before anything is changed, so a refused
        // call leaves the old data in force.
        if (dwDataSize > kMaxPlayerData) return DPERR_SENDTOOBIG;
        std::lock_guard<std::mutex> guard(m_lock);
        if (!IsMember()) return DPERR_NOCONNECTION;
        Member* m = FindMember(idPlayer);
        if (!m || !m->bHasPlayer) return DPERR_INVALIDPLAYER;
        // Each member speaks for its own player only; receivers hold the sender in the packet to
        // the DPID of the link it came over.
        if (idPlayer != m_dpidLocal) return DPERR_ACCESSDENIED;
        const uint8_t* b = static_cast<const uint8_t*>(lpData);
        m->data.assign(b, b + dwDataSize);
        SendPlayerData(*m);
        Flush();
        return DP_OK;
    }

    HRESULT GetPlayerAddress(DPID idPlayer, LPVOID lpData, LPDWORD lpdwDataSize) override
    {
        if (!lpdwDataSize) return DPERR_INVALIDPARAMS;
        std::vector<std::string> texts;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            const Member* m = FindMember(idPlayer);
            if (!m || !m->bHasPlayer) return DPERR_INVALIDPLAYER;
            // Our own player may be reachable at several addresses, one for each network
            // interface, so the result can hold several DPAID_INet elements. Another player has
            // the single address its link or the session host gave.
            if (idPlayer == m_dpidLocal)
                texts = OwnAddresses();
            else
                texts.push_back(IpText(m->ipv4));
        }
        std::vector<DPCOMPOUNDADDRESSELEMENT> elements;
        elements.push_back({DPAID_ServiceProvider, sizeof(GUID), const_cast<GUID*>(&DPSPGUID_TCPIP)});
        // The size includes the terminator. The elements point into texts, which therefore must
        // not change until EncodeAddress has run.
        for (std::string& t : texts) elements.push_back({DPAID_INet, DWORD(t.size() + 1), t.data()});
        std::vector<uint8_t> address = EncodeAddress(elements.data(), DWORD(elements.size()));
        if (!lpData || *lpdwDataSize < address.size()) {
            *lpdwDataSize = DWORD(address.size());
            return DPERR_BUFFERTOOSMALL;
        }
        std::memcpy(lpData, address.data(), address.size());
        *lpdwDataSize = DWORD(address.size());
        return DP_OK;
    }

    // ---- Messages ------------------------------------------------------------------
    HRESULT Send(DPID idFrom, DPID idTo, DWORD dwFlags, LPVOID lpData, DWORD dwDataSize) override
    {
        // The extra arguments of SendEx are the ones it leaves unnamed and ignores, plus a message
        // number that is not asked for.
        return SendEx(idFrom, idTo, dwFlags, lpData, dwDataSize, 0, 0, nullptr, nullptr);
    }

    HRESULT SendEx(DPID idFrom, DPID idTo, DWORD dwFlags, LPVOID lpData, DWORD dwDataSize, DWORD, DWORD, LPVOID,
                   LPDWORD lpdwMsgID) override
    {
        if (dwDataSize && !lpData) return DPERR_INVALIDPARAMS;
        if (dwDataSize > kMaxMessageSize) return DPERR_SENDTOOBIG;
        std::lock_guard<std::mutex> guard(m_lock);
        if (!IsMember()) return DPERR_NOCONNECTION;
        Member* self = FindMember(m_dpidLocal);
        // The sender has to be our own player, since every receiver drops a message whose sender
        // is not the member at the other end of the link.
        if (idFrom != m_dpidLocal || !self || !self->bHasPlayer) return DPERR_INVALIDPLAYER;
        if (idTo != DPID_ALLPLAYERS && !FindMember(idTo)) return DPERR_INVALIDPLAYER;
        // No numbers are given out for messages, so the caller gets 0.
        if (lpdwMsgID) *lpdwMsgID = 0;
        const uint8_t* b = static_cast<const uint8_t*>(lpData);
        // A message to ourselves goes straight into the receive queue, unencoded. It touches no
        // link and is not subject to AlterSent.
        if (idTo == m_dpidLocal) {
            Incoming in;
            in.from = m_dpidLocal;
            in.to = m_dpidLocal;
            in.bytes.assign(b, b + dwDataSize);
            Queue(std::move(in));
            return DP_OK;
        }
        Packet p;
        p.kind = PacketKind::Data;
        p.from = m_dpidLocal;
        p.to = idTo;
        p.payload.assign(b, b + dwDataSize);
        AlterSent(p.payload);
        // Encoded once and sent to each receiver as the same bytes, even for DPID_ALLPLAYERS. A
        // message to all players does not come back to its sender.
        std::vector<uint8_t> bytes = EncodePacket(p);
        int channel = (dwFlags & DPSEND_GUARANTEED) ? kReliableChannel : kUnsequencedChannel;
        if (idTo == DPID_ALLPLAYERS)
            SendToAllPlayers(channel, bytes);
        else
            SendToMember(idTo, channel, bytes);
        Flush();
        return DP_OK;
    }

    HRESULT SendChatMessage(DPID idFrom, DPID idTo, DWORD dwFlags, LPDPCHAT lpChatMessage) override
    {
        if (!lpChatMessage || !lpChatMessage->lpszMessageA) return DPERR_INVALIDPARAMS;
        std::lock_guard<std::mutex> guard(m_lock);
        if (!IsMember()) return DPERR_NOCONNECTION;
        Member* self = FindMember(m_dpidLocal);
        if (idFrom != m_dpidLocal || !self || !self->bHasPlayer) return DPERR_INVALIDPLAYER;
        if (idTo != DPID_ALLPLAYERS && !FindMember(idTo)) return DPERR_INVALIDPLAYER;
        std::string text = lpChatMessage->lpszMessageA;
        // Cut rather than refused. The text travels as payload bytes without its terminator, which
        // WriteMessage adds again on the other side.
        if (text.size() > kMaxChatText) text.resize(kMaxChatText);
        Packet p;
        p.kind = PacketKind::Chat;
        p.from = m_dpidLocal;
        p.to = idTo;
        p.dwFlags = lpChatMessage->dwFlags;
        p.payload.assign(text.begin(), text.end());
        std::vector<uint8_t> bytes = EncodePacket(p);
        int channel = (dwFlags & DPSEND_GUARANTEED) ? kReliableChannel : kUnsequencedChannel;
        if (idTo == DPID_ALLPLAYERS)
            SendToAllPlayers(channel, bytes);
        else if (idTo != m_dpidLocal)
            SendToMember(idTo, channel, bytes);
        Flush();
        return DP_OK;
    }

    HRESULT Receive(LPDPID lpidFrom, LPDPID lpidTo, DWORD dwFlags, LPVOID lpData, LPDWORD lpdwDataSize) override
    {
        if (!lpdwDataSize) return DPERR_INVALIDPARAMS;
        std::lock_guard<std::mutex> guard(m_lock);
        // Takes in whatever has arrived up to now, so the game need not wait for the service
        // thread's next round to see it.
        Service();
        auto it = m_incoming.begin();
        for (; it != m_incoming.end(); ++it) {
            // A filter works only when its flag is set and the DPID passed in is not 0; the first
            // message that passes both is taken. Messages skipped keep their place in the queue.
            if ((dwFlags & DPRECEIVE_TOPLAYER) && lpidTo && *lpidTo && it->to != *lpidTo) continue;
            if ((dwFlags & DPRECEIVE_FROMPLAYER) && lpidFrom && *lpidFrom && it->from != *lpidFrom) continue;
            break;
        }
        if (it == m_incoming.end()) return DPERR_NOMESSAGES;
        size_t needed = MessageSize(*it);
        // The message stays queued, so the game can come back with a buffer of the size handed
        // back here.
        if (!lpData || *lpdwDataSize < needed) {
            *lpdwDataSize = DWORD(needed);
            return DPERR_BUFFERTOOSMALL;
        }
        WriteMessage(*it, static_cast<uint8_t*>(lpData));
        *lpdwDataSize = DWORD(needed);
        // System messages report DPID_SYSMSG as their sender; the player they concern is inside
        // the message.
        if (lpidFrom) *lpidFrom = it->dwSysType ? DPID_SYSMSG : it->from;
        if (lpidTo) *lpidTo = it->to;
        if (!(dwFlags & DPRECEIVE_PEEK)) {
            // Gives back exactly what Queue counted, the bytes plus the name. A peek leaves both
            // the message and the count as they are.
            m_nQueuedBytes -= std::min(m_nQueuedBytes, it->bytes.size() + it->name.size());
            m_incoming.erase(it);
        }
        return DP_OK;
    }

    HRESULT GetMessageCount(DPID, LPDWORD lpdwCount) override
    {
        if (!lpdwCount) return DPERR_INVALIDPARAMS;
        std::lock_guard<std::mutex> guard(m_lock);
        Service();
        *lpdwCount = DWORD(m_incoming.size());
        return DP_OK;
    }

    // ---- What the layer's tests reach -------------------------------------------------
    bool SendRaw(DPID to, const std::vector<uint8_t>& bytes)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Member* m = FindMember(to);
        if (!m || !m->pPeer) return false;
        // The bytes go out as given, past EncodePacket, on the reliable channel of a link that is
        // already bound.
        SendOnPeer(m->pPeer, kReliableChannel, bytes);
        Flush();
        return true;
    }

    bool OpenRawLink(DPID to, const std::vector<std::vector<uint8_t>>& packets)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        Member* m = FindMember(to);
        if (!m_pHost || !m || !m->port) return false;
        ENetAddress address{};
        address.host = m->ipv4;
        address.port = m->port;
        ENetPeer* pPeer = enet_host_connect(m_pHost, &address, 2, 0);
        if (!pPeer) return false;
        // OnConnect sends these packets in place of the Hello. The link's dpid stays 0, which no
        // member has, so it can never be bound from this side.
        Link link;
        link.role = LinkRole::ToMember;
        link.dwSince = enet_time_get();
        link.rawFirst = packets;
        m_links[pPeer] = link;
        Flush();
        return true;
    }

    // Called by ENet for every datagram the session's socket receives: enumeration
    // requests are answered here (by the session host only) and kept from ENet.
    int OnDatagram(ENetHost* pHost)
    {
        // The return value steers ENet: 0 lets it handle the datagram as its own, 1 keeps it away.
        // The call comes from within Service, so m_lock is already held and must not be taken
        // here.
        if (pHost != m_pHost || !IsEnumDatagram(pHost->receivedData, pHost->receivedDataLength)) return 0;
        EnumRequest request;
        if (!DecodeEnumRequest(pHost->receivedData, pHost->receivedDataLength, &request)) {
            Dropped("a malformed enumeration request of %zu bytes", pHost->receivedDataLength);
            return 1;
        }
        // A request for another application, or one that reaches a guest, gets silence rather than
        // a refusal, but ENet still does not see it.
        if (!m_bIsHost || m_joinState == JoinState::Connecting || request.guidApplication != m_guidApplication)
            return 1;
        EnumReply reply;
        // The cookie goes back unchanged; the asker recognises answers to its own requests by it.
        reply.cookie = request.cookie;
        reply.guidInstance = m_guidInstance;
        reply.guidApplication = m_guidApplication;
        reply.dwFlags = m_dwFlags;
        reply.dwMaxPlayers = m_dwMaxPlayers;
        reply.dwCurrentPlayers = CountPlayers();
        reply.name = m_strSessionName;
        std::vector<uint8_t> bytes = EncodeEnumReply(reply);
        ENetBuffer buffer{bytes.data(), bytes.size()};
        // Sent from the session's own socket, so the address the asker sees as the sender is the
        // very one that StartJoin later connects to.
        enet_socket_send(pHost->socket, &pHost->receivedAddress, &buffer, 1);
        return 1;
    }

private:
    struct FoundSession {
        EnumReply reply;
        ENetAddress address{};
        uint32_t dwHeard = 0; // when it last answered
        uint64_t nFirstHeard = 0; // the order sessions were first heard in
    };

    // The sessions known, by the place of their port among the ports asked, then in the order
    // they were first heard: the list keeps its order from one call to the next.
    std::vector<const FoundSession*> FoundInOrder() const
    {
        // With a port of its own the list is that single port; otherwise it is up to eight ports
        // of the layer, the same choice that SendEnumRequest makes.
        uint16_t ports[8] = {m_nPort};
        const size_t nPorts = m_nPort ? 1 : DirectPlayGetPorts(ports, 8);
        auto place = [&](const FoundSession& s) {
            for (size_t i = 0; i < nPorts; ++i)
                if (s.address.port == ports[i]) return i;
            // A session on a port outside the list sorts behind all others.
            return nPorts;
        };
        std::vector<const FoundSession*> list;
        // Pointers into m_found: the result is good only while the lock is held and no session is
        // added or forgotten.
        for (const auto& [key, s] : m_found) list.push_back(&s);
        std::sort(list.begin(), list.end(), [&](const FoundSession* a, const FoundSession* b) {
            const size_t pa = place(*a), pb = place(*b);
            return pa != pb ? pa < pb : a->nFirstHeard < b->nFirstHeard;
        });
        return list;
    }
    // How long an asynchronous enumeration waits for the sessions it knows, and when it asks
    // them again.
    static constexpr uint32_t kEnumAnswerMs = 400;
    static constexpr uint32_t kEnumAskAgainMs = 150;

    static uint16_t FirstSessionPort()
    {
        // Preset, so the default remains when the layer writes no port of its own.
        uint16_t port = DPLAY_DEFAULT_PORT;
        DirectPlayGetPorts(&port, 1);
        return port;
    }

    bool AllFoundAnswered(uint32_t dwAsked) const
    {
        for (const auto& [key, s] : m_found)
            if (int32_t(s.dwHeard - dwAsked) < 0) return false;
        return true;
    }

    // Forgets the sessions that have not answered since that long before the call's request.
    void ForgetSilentSessions(uint32_t dwAsked)
    {
        // Limited to the largest positive 32-bit number, since the comparison below is signed and
        // a larger setting would turn negative and drop every session.
        const int32_t keep = int32_t(std::min<DWORD>(DirectPlayGetTimeouts().dwEnumKeepMs, 0x7FFFFFFF));
        // Example with 5000 ms to keep and a request at 20000: last heard at 14000 is 6000 old and
        // goes, 16000 is 4000 old and stays, and an answer at 20030 gives -30 and stays.
        for (auto it = m_found.begin(); it != m_found.end();)
            it = int32_t(dwAsked - it->second.dwHeard) > keep ? m_found.erase(it) : std::next(it);
    }

    // True for the session host as well as for a joined guest. The public calls use it to turn
    // away a game that has no session, is still joining, or has lost its session.
    bool IsMember() const { return m_pHost && m_joinState != JoinState::Connecting && !m_bLost; }

    Member* FindMember(DPID dpid)
    {
        // The pointer stays good while other members come and go, as std::map does not move its
        // entries; it ends with the removal of this one.
        auto it = m_members.find(dpid);
        return it == m_members.end() ? nullptr : &it->second;
    }

    DWORD CountPlayers() const
    {
        DWORD n = 0;
        // Counts players, not members: somebody who has joined but not yet called CreatePlayer is
        // left out.
        for (const auto& [dpid, m] : m_members) n += m.bHasPlayer ? 1 : 0;
        return n;
    }

    // ---- Set-up and teardown ---------------------------------------------------------
    // A session's host listens at the layer's host address (every address when none is set);
    // a joining member's own end at every address.
    ENetHost* MakeHost(uint16_t port, bool bSession = false)
    {
        ENetAddress address{};
        address.host = ENET_HOST_ANY;
        address.port = port;
        const std::string listenAt = bSession ? DirectPlayGetHostAddress() : std::string();
        if (!listenAt.empty() && enet_address_set_host(&address, listenAt.c_str()) != 0) return nullptr;
        ENetHost* pHost = enet_host_create(&address, kMaxPeers, 2, 0, 0);
        if (!pHost) return nullptr;
        // ENet refuses anything larger on this host, so a peer cannot make it gather more than one
        // message of the largest size plus its header.
        pHost->maximumPacketSize = kMaxPacketSize;
        // Lets enumeration requests be answered on the session's port, without a second socket.
        pHost->intercept = InterceptDatagram;
        return pHost;
    }

    HRESULT CreateSession(LPDPSESSIONDESC2 lpsd)
    {
        uint16_t port = m_nPort ? m_nPort : FirstSessionPort();
        m_pHost = MakeHost(port, true);
        if (!m_pHost) {
            kv::Trace("dplay: cannot create a session on port %u", unsigned(port));
            return DPERR_CANTCREATESESSION;
        }
        m_bIsHost = true;
        m_bLost = false;
        m_joinState = JoinState::None;
        // A fresh instance for every session, so a guest that still has an old enumeration answer
        // is turned away in OnJoinRequest instead of entering the wrong session.
        m_guidInstance = RandomGuid();
        m_guidApplication = lpsd->guidApplication;
        m_dwFlags = lpsd->dwFlags;
        m_dwMaxPlayers = lpsd->dwMaxPlayers;
        m_strSessionName = lpsd->lpszSessionNameA ? lpsd->lpszSessionNameA : "";
        m_strPassword = lpsd->lpszPasswordA ? lpsd->lpszPasswordA : "";
        // The session host is always created as DPID 1 and the first guest gets 2. DPID 0 is never
        // given out; it stands for no member throughout.
        m_dpidLocal = 1;
        m_dpidHost = 1;
        m_dpidNext = 2;
        m_members.clear();
        Member self;
        self.dpid = m_dpidLocal;
        // Our own entry exists before the first guest, so the welcome's member list and the count
        // against the maximum include the session host.
        m_members[self.dpid] = self;
        kv::Trace("dplay: session created on port %u (%s)", unsigned(port),
                  m_strPassword.empty() ? "no password" : "a password is set");
        lpsd->guidInstance = m_guidInstance;
        lpsd->dwCurrentPlayers = 0;
        // Comes last: from here on the service thread waits for m_lock, which the caller holds
        // until everything above is in place.
        StartThread();
        return DP_OK;
    }

    HRESULT StartJoin(LPDPSESSIONDESC2 lpsd)
    {
        ENetAddress address{};
        // A session known from an enumeration is joined at the address its answer came from.
        // Otherwise the address given at InitializeConnection is used, and without that there is
        // nowhere to go.
        auto it = m_found.find(KeyOf(lpsd->guidInstance));
        if (it != m_found.end()) {
            address = it->second.address;
        } else {
            if (m_strHost.empty()) return DPERR_NOSESSIONS;
            if (enet_address_set_host(&address, m_strHost.c_str()) != 0) return DPERR_NOSESSIONS;
            address.port = m_nPort ? m_nPort : FirstSessionPort();
        }
        // A guest listens too, on a port the system picks, because later members open their links
        // to it.
        m_pHost = MakeHost(ENET_PORT_ANY);
        if (!m_pHost) return DPERR_NOCONNECTION;
        ENetPeer* pPeer = enet_host_connect(m_pHost, &address, 2, 0);
        // The host is destroyed again and the pointer cleared; m_pHost left set would make every
        // later Open fail with DPERR_ALREADYINITIALIZED.
        if (!pPeer) {
            enet_host_destroy(m_pHost);
            m_pHost = nullptr;
            return DPERR_NOCONNECTION;
        }
        ConfigurePeer(pPeer);
        Link link;
        link.role = LinkRole::ToHost;
        link.dwSince = enet_time_get();
        m_links[pPeer] = link;
        m_bIsHost = false;
        m_bLost = false;
        m_guidApplication = lpsd->guidApplication;
        // May be zero when joining by address, which the session host takes as any instance; the
        // welcome then brings the real one.
        m_guidInstance = lpsd->guidInstance;
        m_strPassword = lpsd->lpszPasswordA ? lpsd->lpszPasswordA : "";
        m_members.clear();
        m_joinState = JoinState::Connecting;
        // The answer for a link that breaks before any reply. A refusal or the time-out puts its
        // own code in place of this one.
        m_joinResult = DPERR_NOSESSIONS;
        m_dwJoinStart = enet_time_get();
        kv::Trace("dplay: joining the session at %s:%u", IpText(address.host).c_str(), unsigned(address.port));
        StartThread();
        return DP_OK;
    }

    void StartThread()
    {
        m_bStop = false;
        // Copied so that the thread can wait on the socket without the lock. TearDown joins the
        // thread before it destroys the host, so the socket stays open as long as the thread uses
        // it.
        ENetSocket socket = m_pHost->socket;
        m_thread = std::thread([this, socket] {
            while (!m_bStop) {
                {
                    std::lock_guard<std::mutex> guard(m_lock);
                    Service();
                }
                enet_uint32 condition = ENET_SOCKET_WAIT_RECEIVE;
                // Waits with the lock released, so the game's calls get in. The 5 ms limit also
                // bounds how late resends, time-outs and m_bStop are noticed on a quiet link.
                enet_socket_wait(socket, &condition, 5);
            }
        });
    }

    void TearDown()
    {
        {
            // Two separate locked parts with the join between them: the thread takes the lock for
            // each round, so joining it with the lock held could wait for ever. The ENet host is
            // destroyed only after the thread has ended.
            std::lock_guard<std::mutex> guard(m_lock);
            if (m_pHost) CloseLinks();
            m_bStop = true;
        }
        if (m_thread.joinable()) m_thread.join();
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_pHost) enet_host_destroy(m_pHost);
        m_pHost = nullptr;
        m_links.clear();
        m_members.clear();
        // Messages not yet taken by the game end with the session; the next one starts with an
        // empty queue.
        m_incoming.clear();
        m_nQueuedBytes = 0;
        m_bIsHost = false;
        m_bLost = false;
        m_joinState = JoinState::None;
        m_dpidLocal = m_dpidHost = 0;
    }

    // A member that leaves lets every link deliver what was sent before it goes. Cutting a link
    // at once throws away the messages still waiting to be sent, and a peer that gets the cut in
    // the same batch of datagrams as the last messages throws those away as well: the others
    // would then hear a leaving game host's last slice on one machine and not on another. Each
    // link is asked to close once its messages are through, and the leaving waits briefly for
    // that; a link that does not answer in time is cut.
    void CloseLinks()
    {
        constexpr enet_uint32 kLeaveWaitMs = 300;
        // The links whose closing has not been confirmed yet; the wait ends early once it is
        // empty.
        std::set<ENetPeer*> open;
        for (auto& [pPeer, link] : m_links) {
            enet_peer_disconnect_later(pPeer, 0);
            open.insert(pPeer);
        }
        const enet_uint32 start = enet_time_get();
        ENetEvent ev;
        while (!open.empty() && enet_time_get() - start < kLeaveWaitMs) {
            const int n = enet_host_service(m_pHost, &ev, 5);
            if (n < 0) break;
            if (n == 0) continue;
            if (ev.type == ENET_EVENT_TYPE_DISCONNECT) open.erase(ev.peer);
            // What still arrives is no longer delivered, but each received packet belongs to us
            // and has to be freed.
            if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
        }
        for (ENetPeer* pPeer : open) enet_peer_disconnect_now(pPeer, 0);
        // Pushes out the notices of the links that were just cut, since the host is destroyed
        // right after this.
        enet_host_flush(m_pHost);
    }

    void ConfigurePeer(ENetPeer* pPeer)
    {
        DWORD drop = DirectPlayGetTimeouts().dwDropMs;
        // Minimum and maximum are the same, so a silent link is given up after the drop time
        // itself and not after ENet's own longer span; the 0 leaves ENet's default for the retry
        // limit.
        enet_peer_timeout(pPeer, 0, drop, drop);
        // A quarter of the drop time, held between 20 and 500 ms, so several pings fit in before a
        // quiet link counts as lost: 1000 ms gives 250, 10000 ms gives 500.
        enet_peer_ping_interval(pPeer, std::max<DWORD>(20, std::min<DWORD>(500, drop / 4)));
    }

    // ---- Servicing ----------------------------------------------------------------------
    void Service()
    {
        if (!m_pHost) return;
        // The earlier value is put back afterwards, so a call nested within another session's
        // servicing on the same thread leaves that one intact.
        CSession* pOuter = t_pServicing;
        t_pServicing = this;
        ENetEvent ev;
        while (m_pHost && enet_host_service(m_pHost, &ev, 0) > 0) {
            switch (ev.type) {
            case ENET_EVENT_TYPE_CONNECT:
                OnConnect(ev.peer);
                break;
            case ENET_EVENT_TYPE_DISCONNECT:
                OnDisconnect(ev.peer);
                break;
            case ENET_EVENT_TYPE_RECEIVE:
                OnPacket(ev.peer, ev.packet->data, ev.packet->dataLength);
                // The handlers copy what they keep out of the packet, so it can be freed as soon
                // as OnPacket returns.
                enet_packet_destroy(ev.packet);
                break;
            default:
                break;
            }
        }
        t_pServicing = pOuter;
        CheckTimeouts();
        Flush();
    }

    void Flush()
    {
        if (m_pHost) enet_host_flush(m_pHost);
    }

    void CheckTimeouts()
    {
        uint32_t now = enet_time_get();
        DWORD joinMs = DirectPlayGetTimeouts().dwJoinMs;
        // Marks the join as failed and nothing more. Open sees the state and does the teardown,
        // which cannot happen here because it joins the service thread that may be running this.
        if (m_joinState == JoinState::Connecting && now - m_dwJoinStart > joinMs) {
            kv::Trace("dplay: no answer from the session host");
            m_joinState = JoinState::Failed;
            m_joinResult = DPERR_TIMEOUT;
        }
        // Collected first and cut afterwards, since erasing from m_links inside its own loop would
        // spoil the iterator. The link to the session host is left out: the join time-out above
        // covers it.
        std::vector<ENetPeer*> stale;
        for (auto& [pPeer, link] : m_links)
            if (!link.bBound && link.role != LinkRole::ToHost && now - link.dwSince > joinMs) stale.push_back(pPeer);
        for (ENetPeer* pPeer : stale) {
            Dropped("a link that never proved its member");
            m_links.erase(pPeer);
            enet_peer_disconnect_now(pPeer, 0);
        }
    }

    void OnConnect(ENetPeer* pPeer)
    {
        auto it = m_links.find(pPeer);
        // A peer not in m_links was connected from the other side; our own connections are entered
        // when they are opened.
        if (it == m_links.end()) {
            ConfigurePeer(pPeer);
            Link link;
            link.role = LinkRole::Incoming;
            link.dwSince = enet_time_get();
            if (m_bIsHost && !m_bLost) {
                // The challenge is stored with the link because the answer is checked against it
                // later. An ordinary member sends nothing here and waits for the newcomer's Hello.
                link.bChallenged = true;
                link.challenge = RandomChallenge();
                Packet c;
                c.kind = PacketKind::Challenge;
                c.challenge = link.challenge;
                SendOnPeer(pPeer, kReliableChannel, EncodePacket(c));
            }
            m_links[pPeer] = link;
            return;
        }
        if (!it->second.rawFirst.empty()) {
            for (const std::vector<uint8_t>& bytes : it->second.rawFirst) SendOnPeer(pPeer, kReliableChannel, bytes);
            return;
        }
        if (it->second.role == LinkRole::ToHost) return; // the session host's challenge comes first
        const Member* m = FindMember(it->second.dpid);
        // The member may have left while the connection was being made. The link then stays
        // unbound until CheckTimeouts cuts it.
        if (!m) return;
        Packet p;
        p.kind = PacketKind::Hello;
        p.dpid = m_dpidLocal;
        // The secret came to us in the welcome and to the member in its MemberJoining, so it shows
        // the member that the session host sent us.
        p.token = m->token;
        SendOnPeer(pPeer, kReliableChannel, EncodePacket(p));
    }

    void OnDisconnect(ENetPeer* pPeer)
    {
        auto it = m_links.find(pPeer);
        if (it == m_links.end()) return;
        // Copied because the entry is erased at once; everything below works on the copy and finds
        // the dead peer no longer in m_links.
        Link link = it->second;
        m_links.erase(it);
        if (link.role == LinkRole::ToHost && m_joinState == JoinState::Connecting) {
            // m_joinResult is left alone and still holds what StartJoin put there. After a refusal
            // the state is already Failed, so the refusal's own code survives the disconnect that
            // follows it.
            m_joinState = JoinState::Failed;
            return;
        }
        if (!link.bBound) return;
        Member* m = FindMember(link.dpid);
        if (!m || m->pPeer != pPeer) return;
        // Cleared before the member is removed, so that RemoveMember does not try to close a peer
        // that is already gone.
        m->pPeer = nullptr;
        DPID dpid = link.dpid;
        kv::Trace("dplay: the link to DPID %u is lost", unsigned(dpid));
        if (m_bIsHost) {
            RemoveMember(dpid, true);
        } else if (dpid == m_dpidHost) {
            // The old session host has to leave the table first, or the search for a successor
            // could choose it again: its DPID is usually the lowest.
            RemoveMember(dpid, false);
            if (m_dwFlags & DPSESSION_MIGRATEHOST)
                MigrateHost();
            else
                LoseSession();
        } else {
            // A guest does not remove the member on its own. It reports the loss, and the member
            // stays in the table until the session host answers with PlayerGone, so everyone keeps
            // the same list.
            Packet p;
            p.kind = PacketKind::LinkLost;
            p.dpid = dpid;
            SendToMember(m_dpidHost, kReliableChannel, EncodePacket(p));
        }
    }

    void OnPacket(ENetPeer* pPeer, const uint8_t* pData, size_t nSize)
    {
        auto it = m_links.find(pPeer);
        if (it == m_links.end()) {
            Dropped("a packet from an unknown link");
            return;
        }
        Packet p;
        std::string why;
        if (!DecodePacket(pData, nSize, &p, &why)) {
            Dropped("%s (%zu bytes)", why.c_str(), nSize);
            return;
        }
        Link& link = it->second;
        // Before binding, a link has no identity, and its packets go to the handshake alone. Game
        // data that arrives too early is dropped there.
        if (!link.bBound) {
            OnUnboundPacket(pPeer, link, p);
            return;
        }
        DPID from = link.dpid;
        // At the session host this is false for everybody, so nobody can send it the packets that
        // only a session host may send.
        bool bFromHost = !m_bIsHost && from == m_dpidHost;
        switch (p.kind) {
        case PacketKind::MemberJoining:
            if (!bFromHost) break;
            OnMemberJoining(p);
            return;
        case PacketKind::PlayerCreated:
            if (!bFromHost) break;
            OnPlayerCreated(p);
            return;
        case PacketKind::PlayerGone:
            if (!bFromHost) break;
            // Our own DPID here means that the session host has removed us.
            if (p.dpid == m_dpidLocal)
                LoseSession();
            else
                RemoveMember(p.dpid, false);
            return;
        case PacketKind::SessionDesc:
            if (!bFromHost) break;
            m_dwFlags = p.dwFlags;
            m_dwMaxPlayers = p.dwMaxPlayers;
            m_strSessionName = p.name;
            return;
        case PacketKind::CreatePlayer:
            if (!m_bIsHost) break;
            OnCreatePlayer(from, p);
            return;
        case PacketKind::LinkLost:
            if (!m_bIsHost) break;
            // The member reported is removed, not the one reporting. When 2 and 3 both report each
            // other, the first report decides: if 2's arrives first, 3 goes, and 3's own report
            // then comes over a link no longer bound and is dropped. Repeated reports find no such
            // member.
            if (p.dpid != m_dpidLocal && FindMember(p.dpid)) {
                kv::Trace("dplay: DPID %u lost its link to DPID %u", unsigned(from), unsigned(p.dpid));
                RemoveMember(p.dpid, true);
            }
            return;
        case PacketKind::Data:
        case PacketKind::Chat:
            OnPlayerMessage(from, p);
            return;
        case PacketKind::PlayerData: {
            Member* m = FindMember(from);
            if (p.from != from) {
                Dropped("player data with the forged sender %u from DPID %u", unsigned(p.from), unsigned(from));
                return;
            }
            if (!m) return;
            // Stored whether or not the player is known yet: the data comes straight from its
            // owner, while PlayerCreated comes by way of the session host and may arrive later.
            m->data = p.payload;
            Incoming in;
            in.dwSysType = DPSYS_SETPLAYERORGROUPDATA;
            in.dpid = from;
            in.to = m_dpidLocal;
            in.bytes = p.payload;
            Queue(std::move(in));
            return;
        }
        default:
            break;
        }
        // Reached by each case above that breaks out of the switch: the kind is valid, but this
        // sender has no right to it, or it belongs to the handshake.
        Dropped("packet kind %u not allowed from DPID %u", unsigned(p.kind), unsigned(from));
    }

    void OnUnboundPacket(ENetPeer* pPeer, Link& link, const Packet& p)
    {
        if (link.role == LinkRole::Incoming && p.kind == PacketKind::JoinRequest && m_bIsHost && !m_bLost) {
            OnJoinRequest(pPeer, link, p);
            return;
        }
        // The claim is noted first, then tried. When the session host's word about this newcomer
        // has not come yet, TryBindIncoming leaves it for OnMemberJoining to take up.
        if (link.role == LinkRole::Incoming && p.kind == PacketKind::Hello && !m_bIsHost) {
            link.bHello = true;
            link.claimed = p.dpid;
            link.claimedToken = p.token;
            TryBindIncoming(pPeer, link);
            return;
        }
        if (link.role == LinkRole::ToHost && m_joinState == JoinState::Connecting) {
            if (p.kind == PacketKind::Challenge) {
                Packet request;
                request.kind = PacketKind::JoinRequest;
                request.guidApplication = m_guidApplication;
                request.guidInstance = m_guidInstance;
                // A session without a password is answered in the same way, with the hash under
                // the empty string, so the host's steps are the same for both.
                request.proof = MakeJoinProof(m_strPassword, p.challenge);
                SendOnPeer(pPeer, kReliableChannel, EncodePacket(request));
                return;
            }
            if (p.kind == PacketKind::Welcome) {
                OnWelcome(pPeer, link, p);
                return;
            }
            if (p.kind == PacketKind::Refused) {
                kv::Trace("dplay: the session host refused the join");
                m_joinResult = HRESULT(p.dwReason);
                // The reason comes from the other side. A success code there would make Open
                // report a failed join as DP_OK, so it is replaced.
                if (SUCCEEDED(m_joinResult)) m_joinResult = DPERR_GENERIC;
                m_joinState = JoinState::Failed;
                return;
            }
        }
        if (link.role == LinkRole::ToMember && p.kind == PacketKind::HelloAck) {
            Member* m = FindMember(link.dpid);
            // Both the DPID and the secret must match, and the member must not have a link yet;
            // this is the step by which the other side proves itself to us.
            if (m && p.dpid == link.dpid && p.token == m->token && !m->pPeer) {
                BindLink(pPeer, link, *m);
                return;
            }
            Dropped("a link answer that does not prove DPID %u", unsigned(link.dpid));
            RefuseLink(pPeer);
            return;
        }
        Dropped("packet kind %u on a link not yet bound", unsigned(p.kind));
    }

    void OnJoinRequest(ENetPeer* pPeer, Link& link, const Packet& p)
    {
        // A challenge answers one request: a second one on the link, or one on a link
        // that was never challenged, cannot prove the password.
        bool bChallenged = link.bChallenged;
        // Cleared before any check, so the challenge is spent whatever the outcome.
        link.bChallenged = false;
        HRESULT refusal = DP_OK;
        // The first reason that applies is the one sent: wrong session, closed session, wrong
        // password, no open challenge, no room. Members are counted for the last one, our own
        // entry included: with a maximum of 4, the session host and three guests fill it, even if
        // one has no player yet.
        if (p.guidApplication != m_guidApplication ||
            (!IsZeroGuid(p.guidInstance) && p.guidInstance != m_guidInstance))
            refusal = DPERR_NOSESSIONS;
        else if (m_dwFlags & (DPSESSION_JOINDISABLED | DPSESSION_NEWPLAYERSDISABLED))
            refusal = DPERR_NONEWPLAYERS;
        else if ((m_dwFlags & DPSESSION_PASSWORDREQUIRED) &&
                 (!bChallenged || !SameJoinProof(p.proof, MakeJoinProof(m_strPassword, link.challenge))))
            refusal = DPERR_INVALIDPASSWORD;
        else if (!bChallenged)
            refusal = DPERR_GENERIC;
        else if ((m_dwMaxPlayers && m_members.size() >= m_dwMaxPlayers) || m_members.size() >= kMaxMembers)
            refusal = DPERR_CANTADDPLAYER;
        if (FAILED(refusal)) {
            kv::Trace("dplay: join refused (0x%08X)", unsigned(refusal)); // never the password itself
            Packet r;
            r.kind = PacketKind::Refused;
            r.dwReason = uint32_t(refusal);
            SendOnPeer(pPeer, kReliableChannel, EncodePacket(r));
            // Starts the unbound time anew, so the refusal gets a full join time-out to be
            // delivered before CheckTimeouts cuts the link.
            link.dwSince = enet_time_get();
            enet_peer_disconnect_later(pPeer, 0);
            return;
        }
        // Numbers only go up and are not given out again, so a late packet about a member that
        // left cannot be taken for a newer one.
        DPID dpid = m_dpidNext++;
        Packet welcome;
        welcome.kind = PacketKind::Welcome;
        welcome.dpid = dpid;
        welcome.dpidHost = m_dpidLocal;
        welcome.guidInstance = m_guidInstance;
        welcome.dwFlags = m_dwFlags;
        welcome.dwMaxPlayers = m_dwMaxPlayers;
        welcome.name = m_strSessionName;
        // Builds the newcomer's list and tells the present members in the same pass, because both
        // sides of each pair need the same fresh secret. Our own entry goes out without address or
        // secret; the newcomer already has that link.
        for (auto& [memberDpid, m] : m_members) {
            MemberInfo info;
            info.dpid = memberDpid;
            info.bHasPlayer = m.bHasPlayer;
            info.name = m.name;
            info.data = m.data;
            if (memberDpid != m_dpidLocal) {
                if (!m.pPeer) continue; // not reachable through us: not offered
                info.ipv4 = m.ipv4;
                info.port = m.port;
                info.token = Random64();
                Packet joining;
                joining.kind = PacketKind::MemberJoining;
                joining.dpid = dpid;
                joining.token = info.token;
                // Already one past the newcomer's number, so whoever takes over as session host
                // later goes on counting from there.
                joining.dpidNext = m_dpidNext;
                SendOnPeer(m.pPeer, kReliableChannel, EncodePacket(joining));
            }
            welcome.members.push_back(std::move(info));
        }
        welcome.dpidNext = m_dpidNext;
        Member member;
        member.dpid = dpid;
        member.ipv4 = pPeer->address.host;
        member.port = pPeer->address.port;
        // Entered only after the loop, so the newcomer is neither in its own list nor sent a
        // MemberJoining about itself.
        m_members[dpid] = member;
        BindLink(pPeer, link, m_members[dpid]);
        // The new entry has nothing pending, so the welcome is the first thing on the bound link.
        // The guest must see it before anything else, because other kinds are dropped until its
        // side is bound.
        SendOnPeer(pPeer, kReliableChannel, EncodePacket(welcome));
        kv::Trace("dplay: DPID %u joined from %s:%u", unsigned(dpid), IpText(member.ipv4).c_str(),
                  unsigned(member.port));
    }

    void OnWelcome(ENetPeer* pPeer, Link& link, const Packet& p)
    {
        if (p.dpid == 0 || p.dpidHost == 0 || p.dpid == p.dpidHost) {
            Dropped("a welcome without sound DPIDs");
            // Leaves the state at Connecting, so the join ends by its time-out unless a sound
            // welcome follows.
            return;
        }
        m_dpidLocal = p.dpid;
        m_dpidHost = p.dpidHost;
        m_dpidNext = p.dpidNext;
        m_guidInstance = p.guidInstance;
        m_dwFlags = p.dwFlags;
        m_dwMaxPlayers = p.dwMaxPlayers;
        m_strSessionName = p.name;
        Member self;
        self.dpid = m_dpidLocal;
        m_members[m_dpidLocal] = self;
        uint32_t hostIp = pPeer->address.host;
        for (const MemberInfo& info : p.members) {
            // Skips entries without a number, our own, and repeats, so that one DPID never gets
            // two links.
            if (info.dpid == 0 || info.dpid == m_dpidLocal || m_members.count(info.dpid)) continue;
            Member m;
            m.dpid = info.dpid;
            m.name = info.name;
            m.bHasPlayer = info.bHasPlayer;
            m.data = info.data;
            m.token = info.token;
            // A member on the session host's machine may be seen there under a loopback address,
            // which would lead us to our own machine. If we reach the session host under a real
            // address, the member is at that same one, with its own port.
            m.ipv4 = (IsLoopback(info.ipv4) && !IsLoopback(hostIp)) ? hostIp : info.ipv4;
            m.port = info.port;
            m_members[m.dpid] = m;
            if (info.dpid == m_dpidHost) {
                // The session host's entry carries no address in the list; what we connected to is
                // known from the peer. Its link is the one already open, so no second one is made.
                m_members[m.dpid].ipv4 = hostIp;
                m_members[m.dpid].port = pPeer->address.port;
                BindLink(pPeer, link, m_members[m.dpid]);
                continue;
            }
            ENetAddress address{};
            address.host = m.ipv4;
            address.port = m.port;
            ENetPeer* pMemberPeer = enet_host_connect(m_pHost, &address, 2, 0);
            // The member stays known without a link, and what is sent to it is kept as pending.
            if (!pMemberPeer) continue;
            ConfigurePeer(pMemberPeer);
            Link memberLink;
            memberLink.role = LinkRole::ToMember;
            memberLink.dpid = m.dpid;
            memberLink.dwSince = enet_time_get();
            m_links[pMemberPeer] = memberLink;
        }
        // Covers a welcome whose list leaves out the session host: without a bound link to it,
        // MemberJoining, PlayerCreated and the rest would all be dropped.
        if (!FindMember(m_dpidHost) || !FindMember(m_dpidHost)->pPeer) {
            Member host;
            host.dpid = m_dpidHost;
            host.ipv4 = hostIp;
            host.port = pPeer->address.port;
            m_members[m_dpidHost] = host;
            BindLink(pPeer, m_links[pPeer], m_members[m_dpidHost]);
        }
        // Set once all links have been opened, though those to other members are still being
        // proved. Messages sent meanwhile wait in Member::pending.
        m_joinState = JoinState::Joined;
        kv::Trace("dplay: joined as DPID %u; the session host is DPID %u", unsigned(m_dpidLocal),
                  unsigned(m_dpidHost));
    }

    void OnMemberJoining(const Packet& p)
    {
        if (p.dpid == 0 || p.dpid == m_dpidLocal || FindMember(p.dpid)) {
            Dropped("a new member with the DPID %u already taken", unsigned(p.dpid));
            return;
        }
        Member m;
        m.dpid = p.dpid;
        m.token = p.token;
        m_members[p.dpid] = m;
        // Kept up to date in every member, since any of them may have to hand out the next number
        // after a migration.
        m_dpidNext = std::max(m_dpidNext, p.dpidNext);
        // The newcomer's Hello may have overtaken this notice; its claim is then waiting on an
        // unbound link and can be settled now. The break is needed because TryBindIncoming may
        // erase the link from the map being walked.
        for (auto& [pPeer, link] : m_links)
            if (!link.bBound && link.bHello && link.claimed == p.dpid) {
                TryBindIncoming(pPeer, link);
                break;
            }
    }

    void TryBindIncoming(ENetPeer* pPeer, Link& link)
    {
        Member* m = FindMember(link.claimed);
        if (!m) return; // the session host's word about it may still be on its way
        // Refused when the member already has a link, when the secret differs, or when the claim
        // is our own DPID. Otherwise a second link could take over a member's identity.
        if (m->pPeer || m->token != link.claimedToken || m->dpid == m_dpidLocal) {
            Dropped("a link claiming DPID %u without its secret", unsigned(link.claimed));
            RefuseLink(pPeer);
            return;
        }
        // The session host's notice gave no address, so it is taken from the link itself.
        m->ipv4 = pPeer->address.host;
        m->port = pPeer->address.port;
        BindLink(pPeer, link, *m);
        Packet ack;
        ack.kind = PacketKind::HelloAck;
        ack.dpid = m_dpidLocal;
        ack.token = m->token;
        // The answer must leave before the pending messages. The newcomer's side is unbound until
        // it arrives and would drop messages ahead of it, which is why BindLink holds them back
        // for this case.
        SendOnPeer(pPeer, kReliableChannel, EncodePacket(ack));
        SendPending(*m);
    }

    void BindLink(ENetPeer* pPeer, Link& link, Member& m)
    {
        // The one place where a link gets its identity. The caller has checked the proof
        // beforehand; from here on OnPacket trusts link.dpid as the sender.
        link.bBound = true;
        link.dpid = m.dpid;
        m.pPeer = pPeer;
        // A guest's incoming link is left out because TryBindIncoming has to send its HelloAck
        // first.
        if (link.role != LinkRole::Incoming || m_bIsHost) SendPending(m);
    }

    void RefuseLink(ENetPeer* pPeer)
    {
        // Erased by hand, since enet_peer_disconnect_now raises no disconnect event that would
        // lead to OnDisconnect. The caller's reference to the link is dead after this.
        m_links.erase(pPeer);
        enet_peer_disconnect_now(pPeer, 0);
    }

    void OnCreatePlayer(DPID from, const Packet& p)
    {
        Member* m = FindMember(from);
        if (!m || m->bHasPlayer) {
            Dropped("a second player for DPID %u", unsigned(from));
            return;
        }
        m->bHasPlayer = true;
        m->name = p.name;
        AnnouncePlayer(*m);
    }

    // The session host tells everybody of a new player, and its own program too.
    void AnnouncePlayer(const Member& m)
    {
        Packet p;
        p.kind = PacketKind::PlayerCreated;
        p.dpid = m.dpid;
        // Taken after bHasPlayer was set, so the count includes the new player.
        p.dwCurrentPlayers = CountPlayers();
        p.name = m.name;
        std::vector<uint8_t> bytes = EncodePacket(p);
        // The player's owner is left out: CreatePlayer already gave it its DPID. A notice for the
        // session host's own program is likewise queued only for somebody else's player.
        for (auto& [dpid, other] : m_members)
            if (dpid != m_dpidLocal && dpid != m.dpid) SendToMember(dpid, kReliableChannel, bytes);
        if (m.dpid != m_dpidLocal) QueuePlayerCreated(m.dpid, m.name, p.dwCurrentPlayers);
    }

    void OnPlayerCreated(const Packet& p)
    {
        if (p.dpid == 0 || p.dpid == m_dpidLocal) return;
        Member* m = FindMember(p.dpid);
        // Takes in a player whose member is not known yet, as an entry without link or secret, so
        // the game still hears of it.
        if (!m) {
            Member fresh;
            fresh.dpid = p.dpid;
            m_members[p.dpid] = fresh;
            m = &m_members[p.dpid];
        }
        // A player already known, for example from the welcome, brings no second notice to the
        // game.
        if (m->bHasPlayer) return;
        m->bHasPlayer = true;
        m->name = p.name;
        QueuePlayerCreated(p.dpid, p.name, p.dwCurrentPlayers);
    }

    void QueuePlayerCreated(DPID dpid, const std::string& name, DWORD dwCurrent)
    {
        Incoming in;
        in.dwSysType = DPSYS_CREATEPLAYERORGROUP;
        in.dpid = dpid;
        in.to = m_dpidLocal;
        in.name = name;
        in.dwCurrent = dwCurrent;
        Queue(std::move(in));
    }

    void OnPlayerMessage(DPID from, const Packet& p)
    {
        // The link decides who is speaking. The field in the packet is compared with it, so a
        // member cannot send in another's name.
        if (p.from != from) {
            Dropped("a message with the forged sender %u over the link of DPID %u", unsigned(p.from), unsigned(from));
            return;
        }
        if (p.to != DPID_ALLPLAYERS && p.to != m_dpidLocal) {
            Dropped("a message for DPID %u arriving at DPID %u", unsigned(p.to), unsigned(m_dpidLocal));
            return;
        }
        Incoming in;
        in.from = from;
        // Ordinary messages are delivered as addressed to our own player even when they were sent
        // to all.
        in.to = m_dpidLocal;
        if (p.kind == PacketKind::Chat) {
            in.dwSysType = DPSYS_CHAT;
            in.dpid = from;
            in.dwChatFlags = p.dwFlags;
            in.name.assign(p.payload.begin(), p.payload.end());
            // Cut at the first zero, because the game receives the text as a C string; the size
            // then matches what it can read.
            in.name = in.name.substr(0, in.name.find('\0'));
            // Keeps DPID_ALLPLAYERS, so the game can tell public chat from a private message by
            // idToPlayer.
            in.to = p.to;
        } else {
            in.bytes = p.payload;
        }
        Queue(std::move(in));
    }

    void RemoveMember(DPID dpid, bool bAnnounce)
    {
        auto it = m_members.find(dpid);
        // Asking twice for the same DPID does nothing, and our own entry cannot be removed this
        // way.
        if (it == m_members.end() || dpid == m_dpidLocal) return;
        // Moved out before the erase, because the peer, the name and bHasPlayer are still needed
        // below.
        Member m = std::move(it->second);
        m_members.erase(it);
        if (m.pPeer) {
            auto link = m_links.find(m.pPeer);
            if (link != m_links.end()) {
                // The link outlives the member for a while, as queued packets are still delivered
                // before it closes. Unbinding it means nothing more is accepted in that DPID's
                // name, and the new start time lets CheckTimeouts cut it if the closing hangs.
                link->second.bBound = false;
                link->second.dpid = 0;
                link->second.dwSince = enet_time_get();
            }
            enet_peer_disconnect_later(m.pPeer, 0);
        }
        // A member that never created a player goes quietly, since the game was never told of it.
        if (m.bHasPlayer) {
            Incoming in;
            in.dwSysType = DPSYS_DESTROYPLAYERORGROUP;
            in.dpid = dpid;
            in.to = m_dpidLocal;
            in.name = m.name;
            Queue(std::move(in));
        }
        // The member is already out of the table, so the notice goes only to those who remain.
        if (m_bIsHost && bAnnounce) {
            Packet p;
            p.kind = PacketKind::PlayerGone;
            p.dpid = dpid;
            SendToAllMembers(EncodePacket(p));
        }
        kv::Trace("dplay: DPID %u left the session", unsigned(dpid));
    }

    // The session host is gone: the member with the lowest DPID that has a player
    // (the oldest remaining one) takes over; every member makes the same choice.
    void MigrateHost()
    {
        DPID successor = 0;
        // The map runs in ascending DPID order, so the first match is the lowest. With 2 (no
        // player), 3 and 5 left, the choice falls on 3. A member we have no link to is passed
        // over.
        for (const auto& [dpid, m] : m_members)
            if (m.bHasPlayer && (dpid == m_dpidLocal || m.pPeer)) {
                successor = dpid;
                break;
            }
        if (!successor) successor = m_dpidLocal;
        m_dpidHost = successor;
        kv::Trace("dplay: DPID %u is the session host now", unsigned(successor));
        if (successor != m_dpidLocal) return;
        m_bIsHost = true;
        // Raised above every number still in use: with 3 and 5 present it becomes at least 6. A
        // higher value learnt from the old session host is kept, which covers numbers of members
        // that have left.
        for (const auto& [dpid, m] : m_members) m_dpidNext = std::max(m_dpidNext, dpid + 1);
        Incoming in;
        in.dwSysType = DPSYS_HOST;
        in.to = m_dpidLocal;
        Queue(std::move(in));
        // Members that never bound a link with us cannot be reached by the new host.
        std::vector<DPID> unreachable;
        for (const auto& [dpid, m] : m_members)
            if (dpid != m_dpidLocal && !m.pPeer) unreachable.push_back(dpid);
        // A separate pass, because RemoveMember erases from the map. m_bIsHost is already set, so
        // each removal is announced to the others.
        for (DPID dpid : unreachable) RemoveMember(dpid, true);
    }

    void LoseSession()
    {
        // The game gets DPSYS_SESSIONLOST once, however many events lead here.
        if (m_bLost) return;
        kv::Trace("dplay: the session is lost");
        for (auto& [pPeer, link] : m_links) enet_peer_disconnect_later(pPeer, 0);
        // From now on IsMember is false and the game's calls answer DPERR_NOCONNECTION, while
        // Receive still hands out what is queued, this notice included.
        m_bLost = true;
        Incoming in;
        in.dwSysType = DPSYS_SESSIONLOST;
        in.to = m_dpidLocal;
        Queue(std::move(in));
    }

    // ---- Sending --------------------------------------------------------------------
    void SendOnPeer(ENetPeer* pPeer, int channel, const std::vector<uint8_t>& original)
    {
        std::vector<uint8_t> watched;
        const std::vector<uint8_t>* pBytes = &original;
        {
            // Taken while m_lock is already held, always in that order. The watch runs under both
            // locks, so it must not call the session or install another watch.
            std::lock_guard<std::mutex> guard(g_watchLock);
            if (g_watch) {
                watched = original;
                g_watch(&watched);
                pBytes = &watched;
            }
        }
        const std::vector<uint8_t>& bytes = *pBytes;
        // Both flags are needed for unguaranteed sends: without the fragment flag, ENet would send
        // a message too large for one datagram as reliable fragments.
        enet_uint32 flags = channel == kReliableChannel ? ENET_PACKET_FLAG_RELIABLE
                                                        : (ENET_PACKET_FLAG_UNSEQUENCED | ENET_PACKET_FLAG_UNRELIABLE_FRAGMENT);
        ENetPacket* pPacket = enet_packet_create(bytes.data(), bytes.size(), flags);
        if (!pPacket) return;
        // A successful send hands the packet over to ENet; after a failed one it is still ours and
        // has to be destroyed.
        if (enet_peer_send(pPeer, enet_uint8(channel), pPacket) < 0) enet_packet_destroy(pPacket);
    }

    void SendToMember(DPID dpid, int channel, const std::vector<uint8_t>& bytes)
    {
        Member* m = FindMember(dpid);
        if (!m || dpid == m_dpidLocal) return;
        if (m->pPeer) {
            SendOnPeer(m->pPeer, channel, bytes);
            return;
        }
        // The size counts before the message is added, so the limit is never passed; the new
        // message is dropped and the older ones stay.
        if (m->nPendingBytes + bytes.size() > kMaxPendingBytes) {
            Dropped("a message for DPID %u, whose link is not bound yet", unsigned(dpid));
            return;
        }
        m->nPendingBytes += bytes.size();
        m->pending.emplace_back(channel, bytes);
    }

    void SendPending(Member& m)
    {
        // Oldest first, each on the channel it was meant for, so reliable messages keep their
        // order across the binding.
        while (!m.pending.empty() && m.pPeer) {
            SendOnPeer(m.pPeer, m.pending.front().first, m.pending.front().second);
            m.pending.pop_front();
        }
        m.nPendingBytes = 0;
    }

    void SendToAllMembers(const std::vector<uint8_t>& bytes)
    {
        for (auto& [dpid, m] : m_members)
            if (dpid != m_dpidLocal) SendToMember(dpid, kReliableChannel, bytes);
    }

    void SendToAllPlayers(int channel, const std::vector<uint8_t>& bytes)
    {
        // Members without a player are left out, unlike in SendToAllMembers, which serves the
        // session's own notices.
        for (auto& [dpid, m] : m_members)
            if (dpid != m_dpidLocal && m.bHasPlayer) SendToMember(dpid, channel, bytes);
    }

    void SendPlayerData(const Member& self)
    {
        Packet p;
        p.kind = PacketKind::PlayerData;
        p.from = self.dpid;
        p.payload = self.data;
        SendToAllMembers(EncodePacket(p));
    }

    // ---- The queue of received messages ------------------------------------------------
    void Queue(Incoming in)
    {
        size_t n = in.bytes.size() + in.name.size();
        // The bytes and the name are what counts. A notice without either, such as DPSYS_HOST,
        // adds 0 and fits even when the queue is exactly full.
        if (m_nQueuedBytes + n > kMaxQueuedBytes) {
            Dropped("a message of %zu bytes: the receive queue is full", n);
            return;
        }
        m_nQueuedBytes += n;
        m_incoming.push_back(std::move(in));
    }

    // Has to agree with WriteMessage byte for byte: Receive checks the caller's buffer against
    // this figure, and WriteMessage makes no check of its own. A player named "Ann" adds 4 bytes
    // to the structure, three letters and the terminator.
    static size_t MessageSize(const Incoming& in)
    {
        switch (in.dwSysType) {
        case 0: return in.bytes.size();
        case DPSYS_CREATEPLAYERORGROUP: return sizeof(DPMSG_CREATEPLAYERORGROUP) + in.name.size() + 1;
        case DPSYS_DESTROYPLAYERORGROUP: return sizeof(DPMSG_DESTROYPLAYERORGROUP) + in.name.size() + 1;
        case DPSYS_CHAT: return sizeof(DPMSG_CHAT) + sizeof(DPCHAT) + in.name.size() + 1;
        case DPSYS_SETPLAYERORGROUPDATA: return sizeof(DPMSG_SETPLAYERORGROUPDATA) + in.bytes.size();
        default: return sizeof(DPMSG_GENERIC);
        }
    }

    // A player created or destroyed: the notice, then the player's name.
    template <class Notice>
    static void WritePlayerNotice(const Incoming& in, uint8_t* out, Notice msg)
    {
        msg.dwType = in.dwSysType;
        msg.dwPlayerType = DPPLAYERTYPE_PLAYER;
        msg.dpId = in.dpid;
        // The name pointer leads to the bytes right behind the notice in the game's buffer.
        msg.dpnName = {sizeof(DPNAME), 0, {reinterpret_cast<char*>(out + sizeof(msg))}, {nullptr}};
        std::memcpy(out, &msg, sizeof(msg));
        std::memcpy(out + sizeof(msg), in.name.c_str(), in.name.size() + 1);
    }

    static void WriteMessage(const Incoming& in, uint8_t* out)
    {
        switch (in.dwSysType) {
        case 0:
            if (!in.bytes.empty()) std::memcpy(out, in.bytes.data(), in.bytes.size());
            return;
        case DPSYS_CREATEPLAYERORGROUP: {
            DPMSG_CREATEPLAYERORGROUP msg{};
            msg.dwCurrentPlayers = in.dwCurrent;
            WritePlayerNotice(in, out, msg);
            return;
        }
        case DPSYS_DESTROYPLAYERORGROUP:
            WritePlayerNotice(in, out, DPMSG_DESTROYPLAYERORGROUP{});
            return;
        case DPSYS_CHAT: {
            DPMSG_CHAT msg{};
            msg.dwType = in.dwSysType;
            msg.idFromPlayer = in.dpid;
            msg.idToPlayer = in.to;
            // Three parts in a row: the message, the DPCHAT, the text. Each pointer is worked out
            // from the final position in the game's buffer, so the result is valid only there.
            msg.lpChat = reinterpret_cast<DPCHAT*>(out + sizeof(msg));
            DPCHAT chat{sizeof(DPCHAT), in.dwChatFlags, {reinterpret_cast<char*>(out + sizeof(msg) + sizeof(DPCHAT))}};
            std::memcpy(out, &msg, sizeof(msg));
            std::memcpy(out + sizeof(msg), &chat, sizeof(chat));
            std::memcpy(out + sizeof(msg) + sizeof(chat), in.name.c_str(), in.name.size() + 1);
            return;
        }
        case DPSYS_SETPLAYERORGROUPDATA: {
            DPMSG_SETPLAYERORGROUPDATA msg{};
            msg.dwType = in.dwSysType;
            msg.dwPlayerType = DPPLAYERTYPE_PLAYER;
            msg.dpId = in.dpid;
            // Null when there is no data, so the pointer never leads just past the end of the
            // buffer.
            msg.lpData = in.bytes.empty() ? nullptr : out + sizeof(msg);
            msg.dwDataSize = DWORD(in.bytes.size());
            std::memcpy(out, &msg, sizeof(msg));
            if (!in.bytes.empty()) std::memcpy(out + sizeof(msg), in.bytes.data(), in.bytes.size());
            return;
        }
        default: {
            DPMSG_GENERIC msg{in.dwSysType};
            std::memcpy(out, &msg, sizeof(msg));
            return;
        }
        }
    }

    // ---- Enumeration ----------------------------------------------------------------------
    bool OpenEnumSocket()
    {
        // Opened at the first enumeration and kept until the object is destroyed, so late answers
        // to an earlier request can still be read by the next call.
        if (m_enumSocket != ENET_SOCKET_NULL) return true;
        m_enumSocket = enet_socket_create(ENET_SOCKET_TYPE_DATAGRAM);
        if (m_enumSocket == ENET_SOCKET_NULL) return false;
        // ReadEnumReplies reads until nothing is left, and on a blocking socket that last read
        // would hang with the lock held.
        enet_socket_set_option(m_enumSocket, ENET_SOCKOPT_NONBLOCK, 1);
        enet_socket_set_option(m_enumSocket, ENET_SOCKOPT_BROADCAST, 1);
        ENetAddress any{};
        any.host = ENET_HOST_ANY;
        any.port = ENET_PORT_ANY;
        if (enet_socket_bind(m_enumSocket, &any) < 0) {
            enet_socket_destroy(m_enumSocket);
            // Set back so that the next call tries again instead of using a closed socket.
            m_enumSocket = ENET_SOCKET_NULL;
            return false;
        }
        // One cookie for the life of the socket, not for each request, so an answer that comes
        // after its own call has ended still counts.
        m_enumCookie = uint32_t(Random64());
        return true;
    }

    void SendEnumRequest()
    {
        EnumRequest request;
        request.guidApplication = m_guidEnumApplication;
        request.cookie = m_enumCookie;
        std::vector<uint8_t> bytes = EncodeEnumRequest(request);
        ENetBuffer buffer{bytes.data(), bytes.size()};
        uint16_t ports[8] = {m_nPort};
        const size_t nPorts = m_nPort ? 1 : DirectPlayGetPorts(ports, 8);
        std::vector<ENetAddress> targets;
        for (size_t i = 0; i < nPorts; ++i) {
            ENetAddress a{};
            a.port = ports[i];
            if (m_strHost.empty()) {
                // The local network, and this machine itself (which broadcasts may not reach).
                a.host = ENET_HOST_BROADCAST;
                targets.push_back(a);
                a.host = htonl(INADDR_LOOPBACK);
                targets.push_back(a);
            } else if (enet_address_set_host(&a, m_strHost.c_str()) == 0) {
                targets.push_back(a);
            }
        }
        // The same bytes go to each target. Without a host that is two targets a port, so eight
        // ports make 16 datagrams; failures are passed over, since another target may still be
        // reached.
        for (const ENetAddress& t : targets) enet_socket_send(m_enumSocket, &t, &buffer, 1);
    }

    void ReadEnumReplies()
    {
        // Roomy enough for an answer, whose only part of varying length is a name of at most 255
        // bytes.
        uint8_t data[1024];
        for (;;) {
            ENetAddress from{};
            ENetBuffer buffer{data, sizeof(data)};
            int n = enet_socket_receive(m_enumSocket, &from, &buffer, 1);
            // Zero means that nothing more is waiting, below zero an error; either way this round
            // is over and the next one tries again.
            if (n <= 0) return;
            EnumReply reply;
            if (!DecodeEnumReply(data, size_t(n), &reply)) {
                Dropped("a malformed enumeration answer of %d bytes", n);
                continue;
            }
            // Well formed, but an answer to somebody else's question, so it is passed over without
            // counting as dropped.
            if (reply.cookie != m_enumCookie) continue;
            // Keyed by instance, so a session that answers both the broadcast and the loopback
            // request appears once. Its first place in the order stays, while description, address
            // and time follow the latest answer.
            auto [it, bNew] = m_found.try_emplace(KeyOf(reply.guidInstance));
            FoundSession& s = it->second;
            if (bNew) s.nFirstHeard = ++m_nFoundCount;
            s.reply = reply;
            s.address = from;
            s.dwHeard = enet_time_get();
        }
    }

    std::vector<std::string> OwnAddresses() const
    {
        std::vector<std::string> texts;
        ifaddrs* pList = nullptr;
        if (getifaddrs(&pList) == 0) {
            for (ifaddrs* p = pList; p; p = p->ifa_next) {
                // Interfaces without an address are listed with a null pointer, which has to be
                // tested before the family is read.
                if (!p->ifa_addr || p->ifa_addr->sa_family != AF_INET) continue;
                uint32_t ip = reinterpret_cast<sockaddr_in*>(p->ifa_addr)->sin_addr.s_addr;
                if (!IsLoopback(ip)) texts.push_back(IpText(ip));
            }
            freeifaddrs(pList);
        }
        // A machine with no network still gets one address, so a player's compound address is
        // never without a DPAID_INet element.
        if (texts.empty()) texts.push_back("127.0.0.1");
        return texts;
    }

    std::mutex m_lock;
    std::thread m_thread;
    // Atomic because the service thread reads it outside the lock.
    std::atomic<bool> m_bStop{false};

    bool m_bInitialized = false;
    std::string m_strHost;
    uint16_t m_nPort = 0;

    // Set for as long as a session is being created, joined or used; Open takes a set pointer to
    // mean that the object is busy.
    ENetHost* m_pHost = nullptr;
    bool m_bIsHost = false;
    bool m_bLost = false;
    JoinState m_joinState = JoinState::None;
    HRESULT m_joinResult = DP_OK;
    uint32_t m_dwJoinStart = 0;

    GUID m_guidInstance{};
    GUID m_guidApplication{};
    DWORD m_dwFlags = 0;
    DWORD m_dwMaxPlayers = 0;
    std::string m_strSessionName;
    std::string m_strPassword; // never traced

    DPID m_dpidLocal = 0;
    DPID m_dpidHost = 0;
    // The number for the next newcomer. Guests keep a copy as well and use it only if they become
    // session host.
    DPID m_dpidNext = 0;
    // Ordered by DPID, which MigrateHost relies on to find the lowest. It always holds our own
    // entry while a session is open or joined.
    std::map<DPID, Member> m_members;
    std::map<ENetPeer*, Link> m_links;

    std::deque<Incoming> m_incoming;
    // The sum over m_incoming of bytes and name lengths; it changes only together with the queue.
    size_t m_nQueuedBytes = 0;

    ENetSocket m_enumSocket = ENET_SOCKET_NULL;
    uint32_t m_enumCookie = 0;
    // Whether the previous enumeration was asynchronous, which decides if m_found is carried on.
    bool m_bEnumAsync = false;
    GUID m_guidEnumApplication{};
    std::map<std::string, FoundSession> m_found;
    uint64_t m_nFoundCount = 0;
};

int ENET_CALLBACK InterceptDatagram(ENetHost* pHost, ENetEvent*)
{
    // Outside Service no session is named for this thread, and the datagram is left to ENet.
    return t_pServicing ? t_pServicing->OnDatagram(pHost) : 0;
}

} // namespace

IDirectPlay4A* NewSessionObject() { return new CSession(); }

uint32_t DroppedPackets() { return g_nDropped; }

bool SendRawPacketForTest(IDirectPlay4A* pPlay, DPID to, const std::vector<uint8_t>& bytes)
{
    // The cast is not checked, so pPlay has to come from NewSessionObject. A null pointer gives
    // false.
    return pPlay && static_cast<CSession*>(pPlay)->SendRaw(to, bytes);
}

bool OpenRawLinkForTest(IDirectPlay4A* pPlay, DPID to, const std::vector<std::vector<uint8_t>>& packets)
{
    return pPlay && static_cast<CSession*>(pPlay)->OpenRawLink(to, packets);
}

void WatchSentPacketsForTest(std::function<void(std::vector<uint8_t>* pBytes)> watch)
{
    std::lock_guard<std::mutex> guard(g_watchLock);
    // An empty function ends the watching. The lock makes the change wait for a send in progress,
    // so the old watch is no longer running once this returns.
    g_watch = std::move(watch);
}

} // namespace kv::dplay
