// Two connections of one session on 127.0.0.1 for the network tests (a free port and short
// time-outs of the session layer come from the test support), and waits for an event with a
// generous limit (no test asserts a time).
#pragma once

#include "SessionLoopback.h"
#include "net/NetDPlay.h"
#include "net/Sessions.h"
#include "win/dplay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

inline const GUID kGameApplication = {0xADA0CA48, 0xE22C, 0x11D2, {0xB6, 0xBD, 0x00, 0x40, 0x05, 0x39, 0xD4, 0xEB}};

inline bool WaitFor(const std::function<bool()>& done)
{
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

using LoopbackSessionTest = ShortSessionTimeoutsTest;

// A session without a password hosted by one connection and joined by the other, each with
// its player ("Host" is DPID 1, "Guest" 2).
inline void OpenLoopbackPair(CNetDPlay& host, CNetDPlay& guest, DPID* pHost, DPID* pGuest)
{
    CNetConnectionSettings settings;
    settings.m_nKind = NETKIND_TCPIP;
    settings.m_strHostAddress = "127.0.0.1";
    settings.m_nPort = FreeUdpPort();
    ASSERT_TRUE(host.InitializeConnection(settings));
    ASSERT_TRUE(guest.InitializeConnection(settings));
    char name[] = "Loopback";
    DPSESSIONDESC2 desc{};
    desc.dwFlags = DPSESSION_MIGRATEHOST | DPSESSION_KEEPALIVE | DPSESSION_OPTIMIZELATENCY |
                   DPSESSION_DIRECTPLAYPROTOCOL;
    desc.guidApplication = kGameApplication;
    desc.dwMaxPlayers = 8;
    desc.lpszSessionNameA = name;
    ASSERT_TRUE(host.Open(&desc, DPOPEN_CREATE));
    *pHost = host.CreatePlayer("Host", 0, nullptr).m_dpid;
    DPSESSIONDESC2 join{};
    join.guidApplication = kGameApplication;
    ASSERT_TRUE(guest.Open(&join, DPOPEN_JOIN));
    *pGuest = guest.CreatePlayer("Guest", 0, nullptr).m_dpid;
    ASSERT_NE(*pHost, DPID(0));
    ASSERT_NE(*pGuest, DPID(0));
}

// A public game session hosted by the connection at the port on every address of this machine,
// with at most that many players, and its player "Owner".
inline void HostOwnersSession(CNetDPlay& connection, uint16_t port, const char* pszName, DWORD dwMaxPlayers)
{
    CNetConnectionSettings settings;
    settings.m_nKind = NETKIND_TCPIP;
    settings.m_nPort = port;
    ASSERT_TRUE(connection.Create());
    ASSERT_TRUE(connection.InitializeConnection(settings));
    DPSESSIONDESC2 desc{};
    desc.dwFlags = kGameSessionFlags;
    desc.guidApplication = kGameApplicationGuid;
    desc.dwMaxPlayers = dwMaxPlayers;
    desc.lpszSessionNameA = const_cast<char*>(pszName);
    ASSERT_TRUE(connection.Open(&desc, DPOPEN_CREATE));
    ASSERT_NE(connection.CreatePlayer("Owner", 0, nullptr).m_dpid, DPID(0));
}
