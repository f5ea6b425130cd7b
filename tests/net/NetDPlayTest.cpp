// The connection wrapper: error names, addresses, send flags, the shared address helper,
// and two wrappers on 127.0.0.1 that create, find, join and talk to one session.
#include "LoopbackSession.h"
#include "net/NetDPlay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Each case compares the whole formatted text and not just the error name, so the layout of file
// name, line number and closing CR LF is held as well. A code without a name must come out as
// "Unknown" with all eight hex digits.
TEST(NetDPlayTest, ResultsAreReportedByName)
{
    struct Case {
        HRESULT hr;
        const char* name;
    } cases[] = {
        {DP_OK, "DP_OK"},
        {DPERR_PENDING, "DPERR_PENDING"},
        {CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION"},
        {DPERR_INVALIDPARAMS, "DPERR_INVALIDPARAMS"},
        {DPERR_CONNECTING, "DPERR_CONNECTING"},
        {DPERR_INVALIDPASSWORD, "DPERR_INVALIDPASSWORD"},
        {DPERR_NOTLOGGEDIN, "DPERR_NOTLOGGEDIN"},
        {HRESULT(0x12345678), "Unknown 0x12345678"},
        {HRESULT(0x8877ABCDu), "Unknown 0x8877ABCD"}, // upper-case digits
    };
    for (const Case& c : cases) {
        int n = FormatDPlayError(c.hr, "NetDPlay", 42);
        // The returned count leaves out the terminating null: for DP_OK the text is "NetDPlay(42):
        // " (14), "DirectPlay Error: " (18), the name (5) and CR LF (2), so 39.
        std::string expected = std::string("NetDPlay(42): DirectPlay Error: ") + c.name + "\r\n";
        EXPECT_EQ(GetLastDPlayError(), expected) << c.name;
        EXPECT_EQ(n, int(expected.size())) << c.name;
    }
    // A file name too long for the text is cut, and the length says what was kept.
    std::string longName(2000, 'x');
    // 1,023 characters and the terminating null make 1,024 bytes. The cut falls inside the
    // 2,000-character file name, so the line number and the error name are lost too. The count
    // must be the kept length, not the full length that snprintf would return.
    EXPECT_EQ(FormatDPlayError(DP_OK, longName.c_str(), 1), 1023);
    EXPECT_EQ(std::strlen(GetLastDPlayError()), 1023u);
}

TEST(NetDPlayTest, GuidsAreFormattedAsInitialisers)
{
    // The comparison is exact, uneven spacing included: there is no blank before 0x05 and none
    // before the inner closing brace. Digits are lower case here, unlike in the error text, and
    // bytes are padded to two digits.
    EXPECT_STREQ(FormatGuid(kGameApplication),
                 "{ 0xada0ca48, 0xe22c, 0x11d2, { 0xb6, 0xbd, 0x00, 0x40,0x05, 0x39, 0xd4, 0xeb} }");
}

TEST(NetDPlayTest, AddressElementsFollowTheConnectionKind)
{
    struct Case {
        const char* what;
        int32_t kind;
        const char* host;
        uint16_t port;
        const char* modem;
        const char* phone;
        std::vector<GUID> guids;
        std::vector<DWORD> sizes;
    } cases[] = {
        {"TCP/IP, host -1, no port", NETKIND_TCPIP, "-1", 0, "", "", {DPAID_ServiceProvider}, {16}},
        {"TCP/IP, empty host", NETKIND_TCPIP, "", 0, "", "", {DPAID_ServiceProvider, DPAID_INet}, {16, 0}},
        {"TCP/IP, port and host", NETKIND_TCPIP, "10.0.0.1", 2300, "", "",
         {DPAID_ServiceProvider, DPAID_INetPort, DPAID_INet}, {16, 2, 9}},
        {"IPX", NETKIND_IPX, "x", 5, "", "", {DPAID_ServiceProvider}, {16}},
        {"modem without a name", NETKIND_MODEM, "", 0, "", "555",
         {DPAID_ServiceProvider, DPAID_Modem, DPAID_Phone}, {16, 0, 4}},
        {"serial link", NETKIND_SERIAL, "", 0, "", "", {DPAID_ServiceProvider, DPAID_ComPort}, {16, 20}},
        {"no connection", NETKIND_NONE, "h", 1, "", "", {}, {}},
    };
    for (const Case& c : cases) {
        CNetConnectionSettings s;
        s.m_nKind = c.kind;
        s.m_strHostAddress = c.host;
        s.m_nPort = c.port;
        s.m_strModemName = c.modem;
        s.m_strPhoneNumber = c.phone;
        std::vector<DPCOMPOUNDADDRESSELEMENT> e = MakeAddressElements(s);
        // This must stop the test on a mismatch, because the loop below uses the element index on
        // guids and sizes as well.
        ASSERT_EQ(e.size(), c.guids.size()) << c.what;
        for (size_t i = 0; i < e.size(); ++i) {
            EXPECT_TRUE(e[i].guidDataType == c.guids[i]) << c.what << " element " << i;
            EXPECT_EQ(e[i].dwDataSize, c.sizes[i]) << c.what << " element " << i;
            // Data is null exactly when the size is 0, as for the empty host and the modem without
            // a name.
            EXPECT_EQ(e[i].lpData == nullptr, c.sizes[i] == 0) << c.what << " element " << i;
        }
    }
    // The table checks only types and sizes; this part follows the data pointers to the provider,
    // the port and the host text.
    CNetConnectionSettings tcp;
    tcp.m_nKind = NETKIND_TCPIP;
    tcp.m_strHostAddress = "10.0.0.1";
    tcp.m_nPort = 2300;
    std::vector<DPCOMPOUNDADDRESSELEMENT> e = MakeAddressElements(tcp);
    EXPECT_TRUE(*static_cast<const GUID*>(e[0].lpData) == DPSPGUID_TCPIP);
    EXPECT_EQ(*static_cast<const uint16_t*>(e[1].lpData), 2300);
    EXPECT_STREQ(static_cast<const char*>(e[2].lpData), "10.0.0.1");
}

TEST(NetDPlayTest, SendFlagsAreReducedToWhatTheConnectionCanDo)
{
    // Only dwSize is set; the copies made from this one inherit it and differ in dwFlags alone.
    DPCAPS none{sizeof(DPCAPS), 0, 0, 0, 0, 0, 0, 0, 0, 0};
    DPCAPS guaranteedOnly = none;
    guaranteedOnly.dwFlags = DPCAPS_GUARANTEEDSUPPORTED;
    DPCAPS everything = none;
    everything.dwFlags = DPCAPS_GUARANTEEDSUPPORTED | DPCAPS_ASYNCSUPPORTED | DPCAPS_SENDPRIORITYSUPPORTED |
                         DPCAPS_SENDTIMEOUTSUPPORTED;
    DPCAPS asyncAndPriority = none;
    asyncAndPriority.dwFlags = DPCAPS_ASYNCSUPPORTED | DPCAPS_SENDPRIORITYSUPPORTED;
    const DWORD kWanted = DPSEND_GUARANTEED | DPSEND_ASYNC;
    // The field caps describes plain sends and guaranteedCaps guaranteed ones. Where guaranteed
    // sends are supported, their caps decide, even if the plain ones can do more, as the first
    // case shows. In the fourth case the plain caps decide: the guaranteed flag goes, async and
    // priority 100 stay, and the time-out drops from 5000 to 0.
    struct Case {
        const char* what;
        DWORD sessionFlags;
        DPCAPS caps, guaranteedCaps;
        CSendOptions out;
    } cases[] = {
        {"guaranteed caps without async, priority or time-out", 0, everything, guaranteedOnly,
         {DPSEND_GUARANTEED, 0, 0}},
        {"DirectPlay's own protocol: unchanged", DPSESSION_DIRECTPLAYPROTOCOL, none, none, {kWanted, 100, 5000}},
        {"guaranteed caps can do everything", 0, none, everything, {kWanted, 100, 5000}},
        {"no guaranteed sends: the plain caps decide", 0, asyncAndPriority, none, {DPSEND_ASYNC, 100, 0}},
        {"nothing supported", 0, none, none, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        CSendOptions out = ReduceSendOptions({kWanted, 100, 5000}, c.sessionFlags, c.caps, c.guaranteedCaps);
        EXPECT_EQ(out.dwFlags, c.out.dwFlags) << c.what;
        EXPECT_EQ(out.dwPriority, c.out.dwPriority) << c.what;
        EXPECT_EQ(out.dwTimeout, c.out.dwTimeout) << c.what;
    }
}

// The three connections share one address helper; each gives back only the reference it
// took, however often it is released.
TEST(NetDPlayTest, TheAddressHelperIsSharedAndCounted)
{
    // The count is a global shared by all connections, so a reference still held from elsewhere
    // would upset every exact count below.
    ASSERT_EQ(g_nDPLobbyRefs, 0);
    CNetDPlay a, b;
    a.Release(); // nothing held: nothing given back
    EXPECT_EQ(g_nDPLobbyRefs, 0);
    ASSERT_TRUE(a.Create());
    ASSERT_TRUE(b.Create());
    EXPECT_EQ(g_nDPLobbyRefs, 2);
    // Kept only to compare addresses later: the helper must stay the same object for b after a has
    // let go.
    IDirectPlayLobby3A* pShared = g_pDPLobby;
    ASSERT_NE(pShared, nullptr);
    a.Release();
    // The second release must not count again. If it did, the count would go from 2 to 0 and the
    // helper would vanish while b still holds it.
    a.Release();
    EXPECT_EQ(g_nDPLobbyRefs, 1);
    EXPECT_EQ(g_pDPLobby, pShared);
    EXPECT_EQ(a.GetDirectPlay(), nullptr);
    b.Release();
    EXPECT_EQ(g_nDPLobbyRefs, 0);
    EXPECT_EQ(g_pDPLobby, nullptr);

    // Only TCP/IP initialises; a failed provider leaves the connection empty.
    for (int32_t kind : {NETKIND_IPX, NETKIND_MODEM, NETKIND_SERIAL}) {
        CNetConnectionSettings s;
        s.m_nKind = kind;
        EXPECT_FALSE(a.InitializeConnection(s)) << kind;
        EXPECT_EQ(a.GetDirectPlay(), nullptr) << kind;
        EXPECT_EQ(a.GetConnectionSettings().m_nKind, NETKIND_NONE) << kind;
        // A successful InitializeConnection takes a reference even without Create, as the loopback
        // test below shows; a failed one must leave none behind.
        EXPECT_EQ(g_nDPLobbyRefs, 0) << kind;
    }
}

using NetDPlayLoopbackTest = LoopbackSessionTest;

// The steps build on each other: the host opens the session and creates its player, the guest
// finds it, is refused with a wrong password, joins with the right one and sends a message, and
// both release at the end.
TEST_F(NetDPlayLoopbackTest, TwoConnectionsCreateFindAndJoinASession)
{
    CNetConnectionSettings settings;
    settings.m_nKind = NETKIND_TCPIP;
    settings.m_strHostAddress = "127.0.0.1";
    // Both connections get the same settings, so the guest looks for the session at the port where
    // the host opens it.
    settings.m_nPort = FreeUdpPort();
    CNetDPlay host, guest;
    ASSERT_TRUE(host.InitializeConnection(settings));
    ASSERT_TRUE(guest.InitializeConnection(settings));
    EXPECT_EQ(g_nDPLobbyRefs, 2);

    char name[] = "Wrapper session";
    char password[] = "pass";
    DPSESSIONDESC2 desc{};
    // DirectPlay lists a private session only to those who give its password, so the enumerations
    // below pass both the password and the matching flag.
    desc.dwFlags = DPSESSION_MIGRATEHOST | DPSESSION_KEEPALIVE | DPSESSION_OPTIMIZELATENCY |
                   DPSESSION_DIRECTPLAYPROTOCOL | DPSESSION_PRIVATE | DPSESSION_PASSWORDREQUIRED;
    desc.guidApplication = kGameApplication;
    desc.dwMaxPlayers = 8;
    desc.lpszSessionNameA = name;
    desc.lpszPasswordA = password;
    ASSERT_TRUE(host.Open(&desc, DPOPEN_CREATE));
    // Open writes the new session's instance GUID back into the caller's description; the guest's
    // search is checked against it.
    EXPECT_FALSE(desc.guidInstance == GUID{});
    EXPECT_TRUE(host.IsSessionOpen());
    EXPECT_EQ(host.GetSessionDesc().dwSize, sizeof(DPSESSIONDESC2));
    EXPECT_EQ(host.GetSessionDesc().lpszPasswordA, nullptr); // no pointer to the password is kept
    std::strcpy(name, "Overwritten"); // nor to the caller's name
    ASSERT_NE(host.GetSessionDesc().lpszSessionNameA, nullptr);
    EXPECT_STREQ(host.GetSessionDesc().lpszSessionNameA, "Wrapper session");
    std::strcpy(name, "Wrapper session");
    EXPECT_TRUE(host.GetCaps(DPGETCAPS_GUARANTEED).dwFlags & DPCAPS_GUARANTEEDSUPPORTED);
    CNetPlayerEntry hostPlayer = host.CreatePlayer("Host", 0, nullptr);
    EXPECT_EQ(hostPlayer.m_dpid, DPID(1));
    EXPECT_EQ(hostPlayer.m_strName, "Host");

    std::vector<CNetSession> sessions;
    guest.EnumSessions(&sessions, DPENUMSESSIONS_AVAILABLE | DPENUMSESSIONS_PASSWORDREQUIRED, kGameApplication,
                       password);
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].m_strName, "Wrapper session");
    // The name is held in m_strName instead, since DirectPlay's name pointer is valid only during
    // the enumeration callback.
    EXPECT_EQ(sessions[0].m_Desc.lpszSessionNameA, nullptr);
    EXPECT_TRUE(sessions[0].m_Desc.guidInstance == desc.guidInstance);
    EXPECT_EQ(sessions[0].m_Desc.dwCurrentPlayers, 1u);
    // An asynchronous enumeration adds to the list, a synchronous one starts it anew.
    sessions.push_back(CNetSession{});
    guest.EnumSessions(&sessions, DPENUMSESSIONS_AVAILABLE | DPENUMSESSIONS_PASSWORDREQUIRED | DPENUMSESSIONS_ASYNC,
                       kGameApplication, password);
    // The blank entry added above must survive, so there are at least two. The later synchronous
    // call must drop it and leave exactly one.
    EXPECT_GE(sessions.size(), 2u);
    guest.EnumSessions(&sessions, DPENUMSESSIONS_AVAILABLE | DPENUMSESSIONS_PASSWORDREQUIRED, kGameApplication,
                       password);
    EXPECT_EQ(sessions.size(), 1u);

    DPSESSIONDESC2 join{};
    join.guidApplication = kGameApplication;
    // The instance GUID picks the very session that was found, not just one of the same
    // application.
    join.guidInstance = sessions[0].m_Desc.guidInstance;
    char wrong[] = "guess";
    join.lpszPasswordA = wrong;
    EXPECT_FALSE(guest.Open(&join, DPOPEN_JOIN));
    // Only part of the text is searched for, because it starts with a source file name and line
    // number that may change.
    EXPECT_NE(std::string(GetLastDPlayError()).find("DirectPlay Error: DPERR_INVALIDPASSWORD"), std::string::npos);
    EXPECT_FALSE(guest.IsSessionOpen());
    join.lpszPasswordA = password;
    // The refused attempt leaves the connection usable: the same one joins without being
    // initialised again.
    ASSERT_TRUE(guest.Open(&join, DPOPEN_JOIN));
    EXPECT_EQ(join.lpszPasswordA, password); // the caller's own pointer comes back
    CNetPlayerEntry guestPlayer = guest.CreatePlayer("Guest", 0, nullptr);
    EXPECT_EQ(guestPlayer.m_dpid, DPID(2));

    // Three little-endian 32-bit words; the second is the size of the whole message, 12, and the
    // third the guest's DPID, 2.
    const uint8_t message[] = {64, 0, 0, 0, 12, 0, 0, 0, 2, 0, 0, 0};
    // An asynchronous send returns before delivery, which is why the host polls for the message
    // below.
    ASSERT_TRUE(guest.SendPlayMessage(guestPlayer.m_dpid, hostPlayer.m_dpid,
                                      DPSEND_GUARANTEED | DPSEND_ASYNC | DPSEND_NOSENDCOMPLETEMSG, message,
                                      sizeof(message), 0, 0, nullptr, nullptr));
    std::vector<uint8_t> received;
    DPID receivedFrom = 0;
    ASSERT_TRUE(WaitFor([&] {
        uint8_t buffer[1024];
        DPID from = 0, to = 0;
        DWORD size = sizeof(buffer);
        // DirectPlay's system messages, such as the one for a new player, arrive in the same
        // queue. They are read and dropped until a player's message turns up or the queue is
        // empty; WaitFor then tries again.
        while (host.GetDirectPlay()->Receive(&from, &to, DPRECEIVE_ALL, buffer, &size) == DP_OK) {
            if (from != DPID_SYSMSG) {
                receivedFrom = from;
                received.assign(buffer, buffer + size);
                return true;
            }
            // Receive replaces size with the length of the message read. Without this reset, a
            // short message would make the buffer look too small for the next one.
            size = sizeof(buffer);
        }
        return false;
    }));
    EXPECT_EQ(receivedFrom, guestPlayer.m_dpid);
    EXPECT_EQ(received, std::vector<uint8_t>(message, message + sizeof(message)));

    std::vector<CNetPlayerEntry> players;
    host.EnumPlayers(&players, 0, nullptr);
    ASSERT_EQ(players.size(), 2u);
    EXPECT_EQ(players[0].m_dpid, DPID(1));
    EXPECT_EQ(players[0].m_strName, "Host");
    EXPECT_EQ(players[1].m_dpid, DPID(2));
    EXPECT_EQ(players[1].m_strName, "Guest");

    // The made-up entry shows that the list is replaced and not added to.
    std::vector<std::string> addresses{"stale"};
    GetPlayerAddresses(host, hostPlayer.m_dpid, &addresses);
    EXPECT_FALSE(addresses.empty());
    for (const std::string& a : addresses) EXPECT_NE(a, "stale");

    // The guest leaves first, because the session allows host migration and a departing host would
    // hand it over to him.
    guest.Release();
    host.Release();
    EXPECT_FALSE(host.IsSessionOpen());
    EXPECT_EQ(g_nDPLobbyRefs, 0);
    EXPECT_EQ(g_pDPLobby, nullptr);
}

} // namespace
