// The session layer: compound addresses, providers, send flags, and two or three
// members of one session in this process on 127.0.0.1 (ports the system reports
// free), plus one member in a child process that is stopped to show the keep-alive.
// Every wait is for an event, with a generous limit; no test asserts a time.
#include "SessionLoopback.h"
#include "dplay/Packets.h"
#include "dplay/SessionObject.h"
#include "win/dplay.h"
#include "win/platform.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

const GUID kApp = {0xADA0CA48, 0xE22C, 0x11D2, {0xB6, 0xBD, 0x00, 0x40, 0x05, 0x39, 0xD4, 0xEB}};
constexpr int kLimitMs = 20000;

IDirectPlayLobby3A* MakeLobby()
{
    void* p = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_DirectPlayLobby, nullptr, 1, IID_IDirectPlayLobby3A, &p), S_OK);
    return static_cast<IDirectPlayLobby3A*>(p);
}

std::vector<uint8_t> BuildAddress(IDirectPlayLobby3A* pLobby, const std::vector<DPCOMPOUNDADDRESSELEMENT>& elements)
{
    DWORD size = 0;
    EXPECT_EQ(pLobby->CreateCompoundAddress(elements.data(), DWORD(elements.size()), nullptr, &size),
              DPERR_BUFFERTOOSMALL);
    std::vector<uint8_t> address(size);
    EXPECT_EQ(pLobby->CreateCompoundAddress(elements.data(), DWORD(elements.size()), address.data(), &size), DP_OK);
    return address;
}

std::vector<uint8_t> TcpAddress(IDirectPlayLobby3A* pLobby, const char* host, uint16_t port)
{
    std::vector<DPCOMPOUNDADDRESSELEMENT> e;
    e.push_back({DPAID_ServiceProvider, sizeof(GUID), const_cast<GUID*>(&DPSPGUID_TCPIP)});
    if (port) e.push_back({DPAID_INetPort, 2, &port});
    e.push_back({DPAID_INet, DWORD(std::strlen(host) + 1), const_cast<char*>(host)});
    return BuildAddress(pLobby, e);
}

struct Seen {
    DPID from = 0;
    DWORD sysType = 0; // 0: a player's message
    DPID about = 0;    // the player a system message names
    std::string text;  // its name or chat text
    std::vector<uint8_t> bytes;
};

// One member of a session: a DirectPlay object initialised for 127.0.0.1.
struct Endpoint {
    IDirectPlay4A* play = nullptr;
    DPID dpid = 0;
    std::vector<Seen> seen;

    explicit Endpoint(uint16_t port, const char* host = "127.0.0.1")
    {
        void* p = nullptr;
        EXPECT_EQ(CoCreateInstance(CLSID_DirectPlay, nullptr, 1, IID_IDirectPlay4A, &p), S_OK);
        play = static_cast<IDirectPlay4A*>(p);
        IDirectPlayLobby3A* pLobby = MakeLobby();
        std::vector<uint8_t> address = TcpAddress(pLobby, host, port);
        pLobby->Release();
        EXPECT_EQ(play->InitializeConnection(address.data(), 0), DP_OK);
    }
    ~Endpoint()
    {
        if (play) {
            play->Close();
            play->Release();
        }
    }

    HRESULT Create(const char* name, const char* password, DWORD maxPlayers, bool bMigrate = true)
    {
        DPSESSIONDESC2 desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DPSESSION_KEEPALIVE | DPSESSION_OPTIMIZELATENCY | DPSESSION_DIRECTPLAYPROTOCOL;
        if (bMigrate) desc.dwFlags |= DPSESSION_MIGRATEHOST;
        if (password) desc.dwFlags |= DPSESSION_PRIVATE | DPSESSION_PASSWORDREQUIRED;
        desc.guidApplication = kApp;
        desc.dwMaxPlayers = maxPlayers;
        desc.lpszSessionNameA = const_cast<char*>(name);
        desc.lpszPasswordA = const_cast<char*>(password);
        return play->Open(&desc, DPOPEN_CREATE);
    }

    HRESULT Join(const char* password)
    {
        DPSESSIONDESC2 desc{};
        desc.dwSize = sizeof(desc);
        desc.guidApplication = kApp;
        desc.lpszPasswordA = const_cast<char*>(password);
        HRESULT hr;
        auto start = std::chrono::steady_clock::now();
        while ((hr = play->Open(&desc, DPOPEN_JOIN | DPOPEN_RETURNSTATUS)) == DPERR_CONNECTING &&
               std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kLimitMs)) {
        }
        return hr;
    }

    HRESULT MakePlayer(const char* name)
    {
        DPNAME dpName{sizeof(DPNAME), 0, {const_cast<char*>(name)}, {nullptr}};
        return play->CreatePlayer(&dpid, &dpName, nullptr, nullptr, 0, 0);
    }

    HRESULT SendTo(DPID to, const std::vector<uint8_t>& bytes, DWORD flags)
    {
        return play->SendEx(dpid, to, flags, const_cast<uint8_t*>(bytes.data()), DWORD(bytes.size()), 0, 0,
                            nullptr, nullptr);
    }

    // Takes every waiting message, growing the buffer as Receive asks.
    void Pump()
    {
        std::vector<uint8_t> buffer(16);
        for (;;) {
            DPID from = 0, to = 0;
            DWORD size = DWORD(buffer.size());
            HRESULT hr = play->Receive(&from, &to, DPRECEIVE_ALL, buffer.data(), &size);
            if (hr == DPERR_BUFFERTOOSMALL) {
                buffer.resize(size);
                continue;
            }
            if (hr != DP_OK) return;
            Seen s;
            s.from = from;
            if (from == DPID_SYSMSG) {
                s.sysType = reinterpret_cast<DPMSG_GENERIC*>(buffer.data())->dwType;
                if (s.sysType == DPSYS_CREATEPLAYERORGROUP) {
                    auto* m = reinterpret_cast<DPMSG_CREATEPLAYERORGROUP*>(buffer.data());
                    s.about = m->dpId;
                    s.text = m->dpnName.lpszShortNameA;
                } else if (s.sysType == DPSYS_DESTROYPLAYERORGROUP) {
                    auto* m = reinterpret_cast<DPMSG_DESTROYPLAYERORGROUP*>(buffer.data());
                    s.about = m->dpId;
                    s.text = m->dpnName.lpszShortNameA;
                } else if (s.sysType == DPSYS_CHAT) {
                    auto* m = reinterpret_cast<DPMSG_CHAT*>(buffer.data());
                    s.about = m->idFromPlayer;
                    s.text = m->lpChat->lpszMessageA;
                }
            } else {
                s.bytes.assign(buffer.begin(), buffer.begin() + size);
            }
            seen.push_back(std::move(s));
        }
    }

    bool Has(DWORD sysType, DPID about) const
    {
        for (const Seen& s : seen)
            if (s.sysType == sysType && s.about == about) return true;
        return false;
    }
    int CountData(DPID from) const
    {
        int n = 0;
        for (const Seen& s : seen) n += (s.sysType == 0 && s.from == from) ? 1 : 0;
        return n;
    }
};

// Pumps the endpoints until the condition holds or the generous limit passes.
bool WaitFor(std::vector<Endpoint*> endpoints, const std::function<bool()>& done)
{
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kLimitMs)) {
        for (Endpoint* e : endpoints) e->Pump();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

struct SessionFound {
    std::vector<DPSESSIONDESC2> sessions;
    std::vector<std::string> names;
};
BOOL CollectSession(LPCDPSESSIONDESC2 pDesc, LPDWORD, DWORD dwFlags, LPVOID pContext)
{
    if (dwFlags & DPESC_TIMEDOUT) return FALSE;
    auto* found = static_cast<SessionFound*>(pContext);
    found->sessions.push_back(*pDesc);
    found->names.push_back(pDesc->lpszSessionNameA ? pDesc->lpszSessionNameA : "");
    return TRUE;
}

SessionFound Enumerate(Endpoint& e, DWORD flags, const char* password = nullptr)
{
    SessionFound found;
    DPSESSIONDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.guidApplication = kApp;
    desc.lpszPasswordA = const_cast<char*>(password);
    EXPECT_EQ(e.play->EnumSessions(&desc, 500, CollectSession, &found, flags), DP_OK);
    return found;
}

// Creates a session on the host and joins the guests in turn (players "H", "A", "B",
// ...), then waits until every member knows every later one and every link between
// guests has carried a message; what the endpoints saw so far is forgotten.
void StartSession(Endpoint& host, const std::vector<Endpoint*>& guests, const char* name)
{
    static const char* const s_names[] = {"A", "B", "C", "D"};
    ASSERT_EQ(host.Create(name, nullptr, 8), DP_OK);
    ASSERT_EQ(host.MakePlayer("H"), DP_OK);
    for (size_t i = 0; i < guests.size(); ++i) {
        ASSERT_EQ(guests[i]->Join(nullptr), DP_OK);
        ASSERT_EQ(guests[i]->MakePlayer(s_names[i]), DP_OK);
    }
    std::vector<Endpoint*> all = {&host};
    all.insert(all.end(), guests.begin(), guests.end());
    ASSERT_TRUE(WaitFor(all, [&] {
        for (size_t i = 0; i < all.size(); ++i)
            for (size_t j = i + 1; j < all.size(); ++j)
                if (!all[i]->Has(DPSYS_CREATEPLAYERORGROUP, all[j]->dpid)) return false;
        return true;
    }));
    for (Endpoint* from : guests)
        for (Endpoint* to : guests)
            if (from != to) {
                ASSERT_TRUE(WaitFor(all, [&] {
                    from->SendTo(to->dpid, {0}, DPSEND_GUARANTEED);
                    return to->CountData(from->dpid) > 0;
                }));
            }
    for (Endpoint* e : all) {
        e->Pump();
        e->seen.clear();
    }
}

using DirectPlayTest = ShortSessionTimeoutsTest;

// ---- Addresses and providers -----------------------------------------------------------

struct ElementCounter {
    std::vector<GUID> guids;
    std::vector<DWORD> sizes;
};
BOOL CountElement(REFGUID guid, DWORD size, LPCVOID, LPVOID context)
{
    auto* c = static_cast<ElementCounter*>(context);
    c->guids.push_back(guid);
    c->sizes.push_back(size);
    return TRUE;
}

TEST_F(DirectPlayTest, CompoundAddressesKeepTheirElementsInOrder)
{
    IDirectPlayLobby3A* pLobby = MakeLobby();
    uint16_t port = 2300;
    char host[] = "10.0.0.1"; // eight characters: an element of nine bytes
    DPCOMPOUNDADDRESSELEMENT sp{DPAID_ServiceProvider, sizeof(GUID), const_cast<GUID*>(&DPSPGUID_TCPIP)};
    DPCOMPOUNDADDRESSELEMENT portElement{DPAID_INetPort, 2, &port};
    DPCOMPOUNDADDRESSELEMENT hostElement{DPAID_INet, 9, host};
    DPCOMPOUNDADDRESSELEMENT emptyHost{DPAID_INet, 0, nullptr};
    struct Case {
        const char* what;
        std::vector<DPCOMPOUNDADDRESSELEMENT> elements;
        std::vector<DWORD> sizes;
    } cases[] = {
        {"provider alone (host \"-1\", port 0)", {sp}, {16}},
        {"empty host", {sp, emptyHost}, {16, 0}},
        {"port and an eight-character host", {sp, portElement, hostElement}, {16, 2, 9}},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> address = BuildAddress(pLobby, c.elements);
        ElementCounter counter;
        EXPECT_EQ(pLobby->EnumAddress(CountElement, address.data(), DWORD(address.size()), &counter), DP_OK) << c.what;
        EXPECT_EQ(counter.sizes, c.sizes) << c.what;
        ASSERT_EQ(counter.guids.size(), c.elements.size()) << c.what;
        for (size_t i = 0; i < c.elements.size(); ++i) EXPECT_TRUE(counter.guids[i] == c.elements[i].guidDataType);
    }
    // A damaged address (cut short) is refused, never walked past its end.
    std::vector<uint8_t> address = BuildAddress(pLobby, cases[2].elements);
    ElementCounter counter;
    EXPECT_EQ(pLobby->EnumAddress(CountElement, address.data(), DWORD(address.size() - 3), &counter),
              DPERR_INVALIDPARAMS);
    EXPECT_TRUE(counter.sizes.empty());
    pLobby->Release();
}

TEST_F(DirectPlayTest, OnlyTheTcpIpProviderInitialises)
{
    IDirectPlayLobby3A* pLobby = MakeLobby();
    struct Case {
        const GUID* provider;
        HRESULT expected;
    } cases[] = {
        {&DPSPGUID_TCPIP, DP_OK},
        {&DPSPGUID_IPX, DPERR_UNAVAILABLE},
        {&DPSPGUID_MODEM, DPERR_UNAVAILABLE},
        {&DPSPGUID_SERIAL, DPERR_UNAVAILABLE},
    };
    for (const Case& c : cases) {
        void* p = nullptr;
        ASSERT_EQ(CoCreateInstance(CLSID_DirectPlay, nullptr, 1, IID_IDirectPlay4A, &p), S_OK);
        auto* play = static_cast<IDirectPlay4A*>(p);
        DPCOMPOUNDADDRESSELEMENT sp{DPAID_ServiceProvider, sizeof(GUID), const_cast<GUID*>(c.provider)};
        std::vector<uint8_t> address = BuildAddress(pLobby, {sp});
        EXPECT_EQ(play->InitializeConnection(address.data(), 0), c.expected);
        play->Release();
    }
    // The connections offered are TCP/IP alone, each with an address that initialises.
    void* p = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_DirectPlay, nullptr, 1, IID_IDirectPlay4A, &p), S_OK);
    auto* play = static_cast<IDirectPlay4A*>(p);
    std::vector<std::pair<GUID, std::vector<uint8_t>>> offered;
    auto collect = [](const GUID* sp, LPVOID connection, DWORD size, LPCDPNAME, DWORD, LPVOID context) -> BOOL {
        const uint8_t* b = static_cast<const uint8_t*>(connection);
        static_cast<std::vector<std::pair<GUID, std::vector<uint8_t>>>*>(context)->emplace_back(
            *sp, std::vector<uint8_t>(b, b + size));
        return TRUE;
    };
    ASSERT_EQ(play->EnumConnections(nullptr, collect, &offered, 0), DP_OK);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_TRUE(offered[0].first == DPSPGUID_TCPIP);
    EXPECT_EQ(play->InitializeConnection(offered[0].second.data(), 0), DP_OK);
    EXPECT_EQ(play->InitializeConnection(offered[0].second.data(), 0), DPERR_ALREADYINITIALIZED);
    play->Release();
    pLobby->Release();
}

// The layer's own packets are read by one checked reader: a packet that is short,
// too large, of an unknown kind or longer than its fields is refused whole.
TEST_F(DirectPlayTest, ThePacketReaderRefusesShortHugeUnknownAndOverlongPackets)
{
    using namespace kv::dplay;
    Packet welcome;
    welcome.kind = PacketKind::Welcome;
    welcome.dpid = 2;
    welcome.dpidHost = 1;
    welcome.name = "Session";
    welcome.members.resize(2);
    welcome.members[1].name = "Anna";
    std::vector<uint8_t> good = EncodePacket(welcome);
    std::vector<uint8_t> shortOne(good.begin(), good.end() - 1);
    std::vector<uint8_t> overlong = good;
    overlong.push_back(0);
    std::vector<uint8_t> tooManyMembers = good;
    tooManyMembers[1 + 12 + 16 + 8 + 1 + welcome.name.size()] = uint8_t(kMaxMembers + 1);
    std::vector<uint8_t> huge(1 + 8 + kMaxMessageSize + 1, 0);
    huge[0] = uint8_t(PacketKind::Data);
    std::vector<uint8_t> largest(1 + 8 + kMaxMessageSize, 0);
    largest[0] = uint8_t(PacketKind::Data);
    struct Case {
        const char* what;
        const std::vector<uint8_t>& bytes;
        bool ok;
    } cases[] = {
        {"a welcome", good, true},
        {"a welcome one byte short", shortOne, false},
        {"a welcome with a byte too many", overlong, false},
        {"a welcome with too many members", tooManyMembers, false},
        {"the largest message", largest, true},
        {"a message one byte too large", huge, false},
        {"an unknown kind", std::vector<uint8_t>{0x63, 0, 0, 0, 0}, false},
        {"a challenge one byte short", std::vector<uint8_t>(kChallengeSize, 15), false},
        {"a challenge", std::vector<uint8_t>(1 + kChallengeSize, 15), true},
        {"a join request without its whole answer", std::vector<uint8_t>(1 + 32 + kChallengeSize - 1, 1), false},
        {"nothing", std::vector<uint8_t>{}, false},
    };
    for (const Case& c : cases) {
        Packet p;
        std::string why;
        EXPECT_EQ(DecodePacket(c.bytes.data(), c.bytes.size(), &p, &why), c.ok) << c.what << ": " << why;
    }
    Packet back;
    std::string why;
    EXPECT_FALSE(DecodePacket(tooManyMembers.data(), tooManyMembers.size(), &back, &why));
    EXPECT_EQ(why, "too many members");
    ASSERT_TRUE(DecodePacket(good.data(), good.size(), &back, nullptr));
    ASSERT_EQ(back.members.size(), 2u);
    EXPECT_EQ(back.members[1].name, "Anna");
    EXPECT_EQ(back.name, "Session");
}

// ---- Sessions ----------------------------------------------------------------------------

TEST_F(DirectPlayTest, JoiningChecksPasswordMaximumAndJoinDisabled)
{
    uint16_t port = FreeUdpPort();
    Endpoint host(port), a(port), b(port);
    // Everything the layer traces on the way: never the password.
    PlatformSetTrace(true);
    testing::internal::CaptureStderr();
    ASSERT_EQ(host.Create("Kolvane test", "secret", 2), DP_OK);
    ASSERT_EQ(host.MakePlayer("Host"), DP_OK);
    EXPECT_EQ(host.dpid, DPID(1));

    // A password-protected session is listed only to a caller that asks for those.
    EXPECT_TRUE(Enumerate(a, DPENUMSESSIONS_AVAILABLE).sessions.empty());
    SessionFound found = Enumerate(a, DPENUMSESSIONS_AVAILABLE | DPENUMSESSIONS_PASSWORDREQUIRED);
    ASSERT_EQ(found.sessions.size(), 1u);
    EXPECT_EQ(found.names[0], "Kolvane test");
    EXPECT_EQ(found.sessions[0].dwCurrentPlayers, 1u);
    EXPECT_EQ(found.sessions[0].dwMaxPlayers, 2u);
    EXPECT_EQ(found.sessions[0].lpszPasswordA, nullptr);

    EXPECT_EQ(a.Join("wrong"), DPERR_INVALIDPASSWORD);
    EXPECT_EQ(a.Join(nullptr), DPERR_INVALIDPASSWORD);
    ASSERT_EQ(a.Join("secret"), DP_OK);
    ASSERT_EQ(a.MakePlayer("Guest"), DP_OK);
    EXPECT_EQ(a.dpid, DPID(2));
    EXPECT_EQ(b.Join("secret"), DPERR_CANTADDPLAYER); // two of two

    // The full session is unavailable, but listed to a caller that asks for all.
    ASSERT_TRUE(WaitFor({&host}, [&] { return host.Has(DPSYS_CREATEPLAYERORGROUP, 2); }));
    EXPECT_TRUE(Enumerate(b, DPENUMSESSIONS_AVAILABLE | DPENUMSESSIONS_PASSWORDREQUIRED).sessions.empty());
    EXPECT_EQ(Enumerate(b, DPENUMSESSIONS_ALL | DPENUMSESSIONS_PASSWORDREQUIRED).sessions.size(), 1u);

    // Room for one more, but joining disabled: refused; enabled again: welcome.
    std::vector<uint8_t> buffer(512);
    DWORD size = DWORD(buffer.size());
    ASSERT_EQ(host.play->GetSessionDesc(buffer.data(), &size), DP_OK);
    DPSESSIONDESC2 desc = *reinterpret_cast<DPSESSIONDESC2*>(buffer.data());
    desc.dwMaxPlayers = 3;
    desc.dwFlags |= DPSESSION_JOINDISABLED;
    ASSERT_EQ(host.play->SetSessionDesc(&desc, 0), DP_OK);
    EXPECT_EQ(b.Join("secret"), DPERR_NONEWPLAYERS);
    desc.dwFlags &= ~DWORD(DPSESSION_JOINDISABLED);
    ASSERT_EQ(host.play->SetSessionDesc(&desc, 0), DP_OK);
    ASSERT_EQ(b.Join("secret"), DP_OK);
    ASSERT_EQ(b.MakePlayer("Third"), DP_OK);
    EXPECT_EQ(b.dpid, DPID(3));
    // Only the session host changes the description.
    EXPECT_EQ(a.play->SetSessionDesc(&desc, 0), DPERR_ACCESSDENIED);
    // A caller that gives a password is shown the protected sessions too.
    EXPECT_EQ(Enumerate(b, DPENUMSESSIONS_ALL, "secret").sessions.size(), 1u);
    std::string traced = testing::internal::GetCapturedStderr();
    PlatformSetTrace(false);
    EXPECT_NE(traced.find("join refused"), std::string::npos);
    EXPECT_EQ(traced.find("secret"), std::string::npos);
    EXPECT_EQ(traced.find("wrong"), std::string::npos);
}

// The password never travels: the session host challenges every new link with fresh
// random bytes and the guest answers with their keyed hash. Every packet any member
// sends is watched; an answer captured on one join and replayed on another is refused.
TEST_F(DirectPlayTest, JoiningAnswersAFreshChallengeAndThePasswordNeverTravels)
{
    using namespace kv::dplay;
    uint16_t port = FreeUdpPort();
    Endpoint host(port), a(port), b(port);
    const std::string password = "Gr3nadier-Passw0rd";
    std::mutex lock;
    std::vector<std::vector<uint8_t>> sent;
    WatchSentPacketsForTest([&](std::vector<uint8_t>* pBytes) {
        std::lock_guard<std::mutex> guard(lock);
        sent.push_back(*pBytes);
    });
    ASSERT_EQ(host.Create("Kolvane test", password.c_str(), 4), DP_OK);
    ASSERT_EQ(host.MakePlayer("Host"), DP_OK);
    EXPECT_EQ(a.Join("Gr3nadier-Passw0rD"), DPERR_INVALIDPASSWORD);
    ASSERT_EQ(a.Join(password.c_str()), DP_OK);
    ASSERT_EQ(a.MakePlayer("Guest"), DP_OK);
    ASSERT_TRUE(WaitFor({&host, &a}, [&] { return host.Has(DPSYS_CREATEPLAYERORGROUP, a.dpid); }));

    std::vector<uint8_t> answer; // the good join's answer, as an eavesdropper saw it
    std::vector<JoinChallenge> challenges;
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const std::vector<uint8_t>& bytes : sent) {
            std::string text(bytes.begin(), bytes.end());
            EXPECT_EQ(text.find(password), std::string::npos) << "the password went out in a packet";
            Packet p;
            ASSERT_TRUE(DecodePacket(bytes.data(), bytes.size(), &p, nullptr));
            if (p.kind == PacketKind::JoinRequest) answer = bytes;
            if (p.kind == PacketKind::Challenge) challenges.push_back(p.challenge);
        }
    }
    ASSERT_FALSE(answer.empty());
    ASSERT_EQ(challenges.size(), 2u); // one per join, each fresh
    EXPECT_NE(challenges[0], challenges[1]);

    // The captured answer in place of b's own: refused, though it was good once.
    WatchSentPacketsForTest([&](std::vector<uint8_t>* pBytes) {
        if (!pBytes->empty() && (*pBytes)[0] == uint8_t(PacketKind::JoinRequest)) *pBytes = answer;
    });
    EXPECT_EQ(b.Join(password.c_str()), DPERR_INVALIDPASSWORD);
    WatchSentPacketsForTest(nullptr);
    ASSERT_EQ(b.Join(password.c_str()), DP_OK);
    ASSERT_EQ(b.MakePlayer("Third"), DP_OK);
    EXPECT_EQ(b.dpid, DPID(3)); // a refused join issues no DPID
}

// With no address the session is looked for on the local network and on this machine;
// an asynchronous enumeration keeps what it found before, a synchronous one starts anew.
TEST_F(DirectPlayTest, EnumerationWithoutAnAddressFindsTheLocalSession)
{
    uint16_t port = FreeUdpPort();
    Endpoint host(port), finder(port, "");
    ASSERT_EQ(host.Create("Nearby", nullptr, 8), DP_OK);
    ASSERT_EQ(host.MakePlayer("H"), DP_OK);
    SessionFound found;
    DPSESSIONDESC2 desc{};
    desc.dwSize = sizeof(desc);
    desc.guidApplication = kApp;
    DWORD async = DPENUMSESSIONS_ALL | DPENUMSESSIONS_ASYNC | DPENUMSESSIONS_RETURNSTATUS;
    ASSERT_TRUE(WaitFor({}, [&] {
        found = SessionFound();
        EXPECT_EQ(finder.play->EnumSessions(&desc, 0, CollectSession, &found, async), DP_OK);
        return !found.sessions.empty();
    }));
    ASSERT_EQ(found.names, std::vector<std::string>{"Nearby"});
    GUID instance = found.sessions[0].guidInstance;

    // The session closes: the asynchronous list keeps it, a synchronous one does not.
    host.play->Close();
    found = SessionFound();
    ASSERT_EQ(finder.play->EnumSessions(&desc, 0, CollectSession, &found, async), DP_OK);
    ASSERT_EQ(found.sessions.size(), 1u);
    EXPECT_TRUE(found.sessions[0].guidInstance == instance);
    EXPECT_EQ(finder.play->EnumSessions(&desc, 0, CollectSession, &found,
                                        DPENUMSESSIONS_AVAILABLE | DPENUMSESSIONS_STOPASYNC | DPENUMSESSIONS_RETURNSTATUS),
              DP_OK);
    EXPECT_TRUE(Enumerate(finder, DPENUMSESSIONS_ALL).sessions.empty());
}

// Without a port in the address the sessions are looked for at every port of the layer's list,
// listed in the order of their ports; an asynchronous enumeration forgets a session that has
// not answered for longer than it keeps one, however often it is called.
TEST_F(DirectPlayTest, EnumerationAsksEveryListedPortAndForgetsASilentSession)
{
    const uint16_t first = FreeUdpPort();
    uint16_t second = FreeUdpPort();
    while (second == first) second = FreeUdpPort();
    const uint16_t ports[2] = {first, second};
    DirectPlaySetPorts(ports, 2);
    DirectPlayTimeouts t = DirectPlayGetTimeouts();
    t.dwEnumKeepMs = 200;
    DirectPlaySetTimeouts(t);
    {
        // The later port's session is hosted first: the list still follows the ports.
        Endpoint late(second), early(first), finder(0, "");
        ASSERT_EQ(late.Create("Late", nullptr, 8), DP_OK);
        ASSERT_EQ(early.Create("Early", nullptr, 8), DP_OK);
        DPSESSIONDESC2 desc{};
        desc.dwSize = sizeof(desc);
        desc.guidApplication = kApp;
        const DWORD async = DPENUMSESSIONS_ALL | DPENUMSESSIONS_ASYNC | DPENUMSESSIONS_RETURNSTATUS;
        SessionFound found;
        ASSERT_TRUE(WaitFor({}, [&] {
            found = SessionFound();
            EXPECT_EQ(finder.play->EnumSessions(&desc, 0, CollectSession, &found, async), DP_OK);
            return found.sessions.size() == 2;
        }));
        EXPECT_EQ(found.names, (std::vector<std::string>{"Early", "Late"}));
        // A session with no port of its own is created at the first port of the list.
        Endpoint other(0, "127.0.0.1");
        EXPECT_EQ(other.Create("Taken", nullptr, 8), DPERR_CANTCREATESESSION) << "the first port is Early's";

        early.play->Close();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        found = SessionFound();
        ASSERT_EQ(finder.play->EnumSessions(&desc, 0, CollectSession, &found, async), DP_OK);
        EXPECT_EQ(found.names, std::vector<std::string>{"Late"});
    }
    DirectPlaySetPorts(nullptr, 0);
    uint16_t port = 0;
    ASSERT_EQ(DirectPlayGetPorts(&port, 1), 1u);
    EXPECT_EQ(port, DPLAY_DEFAULT_PORT) << "the list is back to the default";
}

TEST_F(DirectPlayTest, PlayersAreAnnouncedListedAndRemoved)
{
    uint16_t port = FreeUdpPort();
    Endpoint host(port), a(port), b(port);
    ASSERT_EQ(host.Create("Notices", nullptr, 8), DP_OK);
    ASSERT_EQ(host.MakePlayer("Anna"), DP_OK);
    ASSERT_EQ(a.Join(nullptr), DP_OK);
    ASSERT_EQ(a.MakePlayer("Bert"), DP_OK);
    ASSERT_TRUE(WaitFor({&host, &a}, [&] { return host.Has(DPSYS_CREATEPLAYERORGROUP, a.dpid); }));

    // A newcomer lists the players already there, in DPID order, before it has its own.
    ASSERT_EQ(b.Join(nullptr), DP_OK);
    std::vector<std::pair<DPID, std::string>> listed;
    auto collect = [](DPID dpid, DWORD, LPCDPNAME name, DWORD, LPVOID context) -> BOOL {
        static_cast<std::vector<std::pair<DPID, std::string>>*>(context)->emplace_back(dpid, name->lpszShortNameA);
        return TRUE;
    };
    ASSERT_EQ(b.play->EnumPlayers(nullptr, collect, &listed, 0), DP_OK);
    EXPECT_EQ(listed, (std::vector<std::pair<DPID, std::string>>{{1, "Anna"}, {2, "Bert"}}));
    ASSERT_EQ(b.MakePlayer("Cora"), DP_OK);
    ASSERT_TRUE(WaitFor({&host, &a, &b}, [&] {
        return host.Has(DPSYS_CREATEPLAYERORGROUP, b.dpid) && a.Has(DPSYS_CREATEPLAYERORGROUP, b.dpid);
    }));
    for (const Seen& s : a.seen)
        if (s.sysType == DPSYS_CREATEPLAYERORGROUP) { EXPECT_EQ(s.text, "Cora"); }
    EXPECT_FALSE(b.Has(DPSYS_CREATEPLAYERORGROUP, b.dpid)); // nobody is told of its own player

    // Names as GetPlayerName gives them; the unknown DPID is refused.
    DWORD size = 0;
    EXPECT_EQ(a.play->GetPlayerName(b.dpid, nullptr, &size), DPERR_BUFFERTOOSMALL);
    std::vector<uint8_t> name(size);
    ASSERT_EQ(a.play->GetPlayerName(b.dpid, name.data(), &size), DP_OK);
    EXPECT_STREQ(reinterpret_cast<DPNAME*>(name.data())->lpszShortNameA, "Cora");
    EXPECT_EQ(a.play->GetPlayerName(77, nullptr, &size), DPERR_INVALIDPLAYER);

    // Chat arrives as DPSYS_CHAT stamped with its speaker.
    char text[] = "hello all";
    DPCHAT chat{sizeof(DPCHAT), 0, {text}};
    ASSERT_EQ(a.play->SendChatMessage(a.dpid, DPID_ALLPLAYERS, 0, &chat), DP_OK);
    ASSERT_TRUE(WaitFor({&host, &b}, [&] { return host.Has(DPSYS_CHAT, a.dpid) && b.Has(DPSYS_CHAT, a.dpid); }));

    // A member that closes is gone for everybody.
    b.play->Close();
    ASSERT_TRUE(WaitFor({&host, &a}, [&] {
        return host.Has(DPSYS_DESTROYPLAYERORGROUP, b.dpid) && a.Has(DPSYS_DESTROYPLAYERORGROUP, b.dpid);
    }));
}

TEST_F(DirectPlayTest, GuaranteedSendsArriveInOrderStampedWithTheLink)
{
    uint16_t port = FreeUdpPort();
    Endpoint host(port), a(port), b(port);
    ASSERT_NO_FATAL_FAILURE(StartSession(host, {&a, &b}, "Order"));

    // The send flags the game uses, and what the layer refuses.
    struct Case {
        const char* what;
        DPID from, to;
        DWORD flags;
        size_t size;
        HRESULT expected;
    } cases[] = {
        {"guaranteed, asynchronous, no completion", a.dpid, host.dpid,
         DPSEND_GUARANTEED | DPSEND_ASYNC | DPSEND_NOSENDCOMPLETEMSG, 16, DP_OK},
        {"guaranteed", a.dpid, host.dpid, DPSEND_GUARANTEED, 16, DP_OK},
        {"unguaranteed", a.dpid, host.dpid, 0, 16, DP_OK},
        {"to every other player", a.dpid, DPID_ALLPLAYERS, DPSEND_GUARANTEED, 16, DP_OK},
        {"from a player that is not ours", host.dpid, b.dpid, DPSEND_GUARANTEED, 16, DPERR_INVALIDPLAYER},
        {"to a player that does not exist", a.dpid, 99, DPSEND_GUARANTEED, 16, DPERR_INVALIDPLAYER},
        {"larger than a message may be", a.dpid, host.dpid, DPSEND_GUARANTEED, kv::dplay::kMaxMessageSize + 1,
         DPERR_SENDTOOBIG},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes(c.size, 7);
        EXPECT_EQ(a.play->SendEx(c.from, c.to, c.flags, bytes.data(), DWORD(bytes.size()), 100, 5000, nullptr, nullptr),
                  c.expected)
            << c.what;
    }
    ASSERT_TRUE(WaitFor({&host, &b}, [&] { return host.CountData(a.dpid) == 4 && b.CountData(a.dpid) == 1; }));

    // Three hundred guaranteed messages from two senders: each sender's in its order.
    host.seen.clear();
    for (uint32_t i = 0; i < 300; ++i) {
        std::vector<uint8_t> m(8);
        std::memcpy(m.data(), &i, 4);
        ASSERT_EQ(a.SendTo(host.dpid, m, DPSEND_GUARANTEED), DP_OK);
        ASSERT_EQ(b.SendTo(host.dpid, m, DPSEND_GUARANTEED), DP_OK);
    }
    ASSERT_TRUE(WaitFor({&host}, [&] { return host.CountData(a.dpid) == 300 && host.CountData(b.dpid) == 300; }));
    uint32_t nextA = 0, nextB = 0;
    for (const Seen& s : host.seen) {
        uint32_t n;
        std::memcpy(&n, s.bytes.data(), 4);
        if (s.from == a.dpid) { EXPECT_EQ(n, nextA++); }
        if (s.from == b.dpid) { EXPECT_EQ(n, nextB++); }
    }

    // A message larger than the receive buffer: the needed size first, the message next.
    std::vector<uint8_t> big(71936);
    for (size_t i = 0; i < big.size(); ++i) big[i] = uint8_t(i * 7);
    ASSERT_EQ(a.SendTo(b.dpid, big, DPSEND_GUARANTEED), DP_OK);
    DWORD size = 1024;
    std::vector<uint8_t> buffer(size);
    DPID from = 0, to = 0;
    HRESULT hr = DPERR_NOMESSAGES;
    auto start = std::chrono::steady_clock::now();
    while ((hr = b.play->Receive(&from, &to, DPRECEIVE_ALL, buffer.data(), &size)) == DPERR_NOMESSAGES &&
           std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kLimitMs))
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_EQ(hr, DPERR_BUFFERTOOSMALL);
    EXPECT_EQ(size, DWORD(big.size()));
    buffer.resize(size);
    ASSERT_EQ(b.play->Receive(&from, &to, DPRECEIVE_ALL, buffer.data(), &size), DP_OK);
    EXPECT_EQ(from, a.dpid);
    EXPECT_EQ(to, b.dpid);
    EXPECT_EQ(buffer, big);
}

TEST_F(DirectPlayTest, UnsequencedSendsArrive)
{
    uint16_t port = FreeUdpPort();
    Endpoint host(port), a(port);
    ASSERT_NO_FATAL_FAILURE(StartSession(host, {&a}, "Pings"));
    // Unguaranteed sends may be lost: keep sending until some arrive.
    ASSERT_TRUE(WaitFor({&host}, [&] {
        a.SendTo(host.dpid, std::vector<uint8_t>(12, 1), 0);
        return host.CountData(a.dpid) >= 3;
    }));
    for (const Seen& s : host.seen)
        if (s.sysType == 0) { EXPECT_EQ(s.bytes, std::vector<uint8_t>(12, 1)); }
}

TEST_F(DirectPlayTest, ForgedSendersAndBadPacketsAreDropped)
{
    using namespace kv::dplay;
    uint16_t port = FreeUdpPort();
    Endpoint host(port), a(port), b(port);
    ASSERT_NO_FATAL_FAILURE(StartSession(host, {&a, &b}, "Forgery"));

    Packet forged;
    forged.kind = PacketKind::Data;
    forged.from = b.dpid; // A writes B as the sender
    forged.to = host.dpid;
    forged.payload = {0xEE, 0xEE};
    Packet notHost;
    notHost.kind = PacketKind::PlayerGone; // only the session host may say this
    notHost.dpid = host.dpid;
    Packet secondPlayer;
    secondPlayer.kind = PacketKind::CreatePlayer;
    secondPlayer.name = "Twin";
    std::vector<uint8_t> truncated = EncodePacket(forged);
    truncated.resize(5);
    struct Case {
        const char* what;
        DPID to;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"a forged sender", host.dpid, EncodePacket(forged)},
        {"a host's notice from a guest", b.dpid, EncodePacket(notHost)},
        {"a second player for one member", host.dpid, EncodePacket(secondPlayer)},
        {"a short packet", host.dpid, truncated},
        {"an unknown kind", host.dpid, {0xFF, 1, 2, 3}},
        {"an empty packet", b.dpid, {}},
    };
    for (const Case& c : cases) {
        uint32_t before = DroppedPackets();
        ASSERT_TRUE(SendRawPacketForTest(a.play, c.to, c.bytes)) << c.what;
        // A marker behind it on the same ordered link shows it was read.
        std::vector<uint8_t> marker = {0x4D};
        ASSERT_EQ(a.SendTo(c.to, marker, DPSEND_GUARANTEED), DP_OK);
        Endpoint& target = c.to == host.dpid ? host : b;
        target.seen.clear();
        ASSERT_TRUE(WaitFor({&target}, [&] { return target.CountData(a.dpid) > 0; })) << c.what;
        EXPECT_GT(DroppedPackets(), before) << c.what;
        for (const Seen& s : target.seen) {
            EXPECT_NE(s.sysType, DWORD(DPSYS_DESTROYPLAYERORGROUP)) << c.what;
            EXPECT_NE(s.bytes, forged.payload) << c.what;
        }
    }
    // Nobody was removed and the session host stands.
    std::vector<uint8_t> buffer(512);
    DWORD size = DWORD(buffer.size());
    EXPECT_EQ(b.play->GetPlayerName(host.dpid, buffer.data(), &size), DP_OK);
    DPCAPS caps{};
    caps.dwSize = sizeof(caps);
    ASSERT_EQ(host.play->GetCaps(&caps, 0), DP_OK);
    EXPECT_TRUE(caps.dwFlags & DPCAPS_ISHOST);
}

// A fresh link must prove the member it claims to be with the secret the session host
// gave for that link; a link that claims a member already linked, with a wrong secret,
// or a member nobody announced is never bound, and nothing sent over it is delivered.
TEST_F(DirectPlayTest, ALinkThatCannotProveItsMemberCarriesNothing)
{
    using namespace kv::dplay;
    uint16_t port = FreeUdpPort();
    Endpoint host(port), a(port), b(port);
    ASSERT_NO_FATAL_FAILURE(StartSession(host, {&a, &b}, "Links"));
    struct Case {
        const char* what;
        DPID claimed;
        uint64_t token;
    } cases[] = {
        {"an already linked member with a wrong secret", a.dpid, 0x1234},
        {"the session host", host.dpid, 0},
        {"a member nobody announced", 9, 0x5678},
    };
    for (const Case& c : cases) {
        Packet hello;
        hello.kind = PacketKind::Hello;
        hello.dpid = c.claimed;
        hello.token = c.token;
        Packet data;
        data.kind = PacketKind::Data;
        data.from = c.claimed;
        data.to = b.dpid;
        data.payload = {0xBA, 0xD0};
        uint32_t before = DroppedPackets();
        ASSERT_TRUE(OpenRawLinkForTest(a.play, b.dpid, {EncodePacket(hello), EncodePacket(data)})) << c.what;
        ASSERT_TRUE(WaitFor({&b}, [&] { return DroppedPackets() > before; })) << c.what;
        // The honest link still works, and the bad one delivered nothing.
        b.seen.clear();
        ASSERT_EQ(a.SendTo(b.dpid, {0x4D}, DPSEND_GUARANTEED), DP_OK);
        ASSERT_TRUE(WaitFor({&b}, [&] { return b.CountData(a.dpid) > 0; })) << c.what;
        for (const Seen& s : b.seen) EXPECT_NE(s.bytes, data.payload) << c.what;
    }
}

TEST_F(DirectPlayTest, TheLowestRemainingMemberTakesOverFromALeavingHost)
{
    uint16_t port = FreeUdpPort();
    Endpoint host(port), a(port), b(port);
    ASSERT_NO_FATAL_FAILURE(StartSession(host, {&a, &b}, "Migration"));

    host.play->Close();
    ASSERT_TRUE(WaitFor({&a, &b}, [&] {
        return a.Has(DPSYS_DESTROYPLAYERORGROUP, 1) && b.Has(DPSYS_DESTROYPLAYERORGROUP, 1) && a.Has(DPSYS_HOST, 0);
    }));
    EXPECT_FALSE(b.Has(DPSYS_HOST, 0));
    DPCAPS caps{};
    caps.dwSize = sizeof(caps);
    ASSERT_EQ(a.play->GetCaps(&caps, 0), DP_OK);
    EXPECT_TRUE(caps.dwFlags & DPCAPS_ISHOST);
    ASSERT_EQ(b.play->GetCaps(&caps, 0), DP_OK);
    EXPECT_FALSE(caps.dwFlags & DPCAPS_ISHOST);

    // The new session host speaks for the session; the two still talk.
    std::vector<uint8_t> buffer(512);
    DWORD size = DWORD(buffer.size());
    ASSERT_EQ(a.play->GetSessionDesc(buffer.data(), &size), DP_OK);
    DPSESSIONDESC2 desc = *reinterpret_cast<DPSESSIONDESC2*>(buffer.data());
    desc.dwFlags |= DPSESSION_JOINDISABLED;
    EXPECT_EQ(a.play->SetSessionDesc(&desc, 0), DP_OK);
    EXPECT_EQ(b.play->SetSessionDesc(&desc, 0), DPERR_ACCESSDENIED);
    a.seen.clear();
    ASSERT_EQ(b.SendTo(a.dpid, {9, 9}, DPSEND_GUARANTEED), DP_OK);
    ASSERT_TRUE(WaitFor({&a}, [&] { return a.CountData(b.dpid) == 1; }));
}

// Without host migration the session ends with its host.
TEST_F(DirectPlayTest, WithoutMigrationTheSessionIsLostWithItsHost)
{
    uint16_t port = FreeUdpPort();
    Endpoint host(port), a(port);
    ASSERT_EQ(host.Create("No migration", nullptr, 8, false), DP_OK);
    ASSERT_EQ(host.MakePlayer("H"), DP_OK);
    ASSERT_EQ(a.Join(nullptr), DP_OK);
    ASSERT_EQ(a.MakePlayer("A"), DP_OK);
    ASSERT_TRUE(WaitFor({&host}, [&] { return host.Has(DPSYS_CREATEPLAYERORGROUP, a.dpid); }));
    host.play->Close();
    ASSERT_TRUE(WaitFor({&a}, [&] { return a.Has(DPSYS_SESSIONLOST, 0); }));
    EXPECT_FALSE(a.Has(DPSYS_HOST, 0));
    EXPECT_EQ(a.SendTo(host.dpid, {1}, DPSEND_GUARANTEED), DPERR_NOCONNECTION);
}

// Runs the member in a child process of its own, which the test can stop (a machine
// that hangs) and kill; the child pumps its messages until then. It is started before
// the test's own members exist, so the test process has one thread when it forks; a
// guest tries again until the test has opened its session.
pid_t RunMemberInChild(uint16_t port, bool bHost, const char* name)
{
    pid_t child = fork();
    if (child != 0) return child;
    Endpoint e(port);
    HRESULT hr = DPERR_NOSESSIONS;
    for (int i = 0; i < 100 && hr != DP_OK; ++i) {
        hr = bHost ? e.Create("Child", nullptr, 8) : e.Join(nullptr);
        if (hr != DP_OK) usleep(100000);
    }
    if (hr != DP_OK || e.MakePlayer(name) != DP_OK) _exit(1);
    for (;;) {
        e.Pump();
        usleep(5000);
    }
}

// The DPID of the player of that name the endpoint lists, or 0.
DPID ListedPlayer(Endpoint& e, const std::string& name)
{
    std::pair<std::string, DPID> wanted{name, 0};
    auto find = [](DPID dpid, DWORD, LPCDPNAME pName, DWORD, LPVOID context) -> BOOL {
        auto* w = static_cast<std::pair<std::string, DPID>*>(context);
        if (w->first == pName->lpszShortNameA) w->second = dpid;
        return TRUE;
    };
    e.play->EnumPlayers(nullptr, find, &wanted, 0);
    return wanted.second;
}

class DirectPlayKeepAliveTest : public DirectPlayTest {
protected:
    void SetUp() override
    {
        DirectPlayTest::SetUp();
        DirectPlayTimeouts t = DirectPlayGetTimeouts();
        t.dwDropMs = 2500; // short, yet long enough that a loaded machine drops only the stopped member
        DirectPlaySetTimeouts(t);
    }
    void TearDown() override
    {
        if (m_child > 0) {
            kill(m_child, SIGKILL);
            waitpid(m_child, nullptr, 0);
        }
        DirectPlayTest::TearDown();
    }
    pid_t m_child = -1;
};

// A member that falls silent (its process stopped) is dropped by the keep-alive: the
// others see it destroyed and go on.
TEST_F(DirectPlayKeepAliveTest, ASilentMemberIsDropped)
{
    uint16_t port = FreeUdpPort();
    m_child = RunMemberInChild(port, false, "Quiet");
    ASSERT_GT(m_child, 0);
    Endpoint host(port), a(port);
    ASSERT_NO_FATAL_FAILURE(StartSession(host, {&a}, "Silence"));
    DPID quiet = 0;
    ASSERT_TRUE(WaitFor({&host, &a}, [&] {
        quiet = ListedPlayer(host, "Quiet");
        return quiet && ListedPlayer(a, "Quiet") == quiet;
    }));
    kill(m_child, SIGSTOP);
    ASSERT_TRUE(WaitFor({&host, &a}, [&] {
        return host.Has(DPSYS_DESTROYPLAYERORGROUP, quiet) && a.Has(DPSYS_DESTROYPLAYERORGROUP, quiet);
    }));
    ASSERT_EQ(a.SendTo(host.dpid, {5}, DPSEND_GUARANTEED), DP_OK);
    ASSERT_TRUE(WaitFor({&host}, [&] { return host.CountData(a.dpid) > 0; }));
}

// A session host that falls silent is dropped the same way; the lowest remaining DPID
// takes over.
TEST_F(DirectPlayKeepAliveTest, ASilentSessionHostIsReplacedByTheLowestRemaining)
{
    uint16_t port = FreeUdpPort();
    m_child = RunMemberInChild(port, true, "Hung host");
    ASSERT_GT(m_child, 0);
    Endpoint a(port), b(port);
    auto joined = [](Endpoint& e, const char* name) {
        HRESULT hr = DPERR_NOSESSIONS;
        for (int i = 0; i < 200 && hr != DP_OK; ++i) { // the child may still be opening its session
            hr = e.Join(nullptr);
            if (hr != DP_OK) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return hr == DP_OK && e.MakePlayer(name) == DP_OK;
    };
    ASSERT_TRUE(joined(a, "A"));
    ASSERT_TRUE(joined(b, "B"));
    ASSERT_TRUE(WaitFor({&a, &b}, [&] {
        b.SendTo(a.dpid, {1}, DPSEND_GUARANTEED);
        return a.Has(DPSYS_CREATEPLAYERORGROUP, b.dpid) && a.CountData(b.dpid) > 0;
    }));
    kill(m_child, SIGSTOP);
    ASSERT_TRUE(WaitFor({&a, &b}, [&] {
        return a.Has(DPSYS_DESTROYPLAYERORGROUP, 1) && b.Has(DPSYS_DESTROYPLAYERORGROUP, 1) && a.Has(DPSYS_HOST, 0);
    }));
    EXPECT_FALSE(b.Has(DPSYS_HOST, 0));
    a.seen.clear();
    ASSERT_EQ(b.SendTo(a.dpid, {2}, DPSEND_GUARANTEED), DP_OK);
    ASSERT_TRUE(WaitFor({&a}, [&] { return a.CountData(b.dpid) == 1; }));
}

} // namespace
