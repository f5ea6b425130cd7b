// What a lobby game's launch changes, set for a test and put back after it, and the other
// machine of the game on this one.
#pragma once

#include "LobbyTestSupport.h"
#include "SessionLoopback.h"

#include "lobby/LobbyGameInfo.h"
#include "lobby/LobbyLaunch.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyModel.h"
#include "match/MatchStart.h"
#include "net/ConnectRequest.h"
#include "net/LockStep.h"
#include "net/NetSeams.h"
#include "net/PlayerTable.h"
#include "net/Sessions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

namespace lobbytest {

constexpr uint32_t kGameId = 50;

inline bool WaitUntil(const std::function<bool()>& done)
{
    const auto start = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

// The 4-byte player data of a player as the connection sees it; -1 while it has none.
inline int32_t PlayerData(CNetDPlay& connection, DPID dpid)
{
    uint8_t ab[8] = {};
    DWORD cb = sizeof ab;
    if (FAILED(connection.GetDirectPlay()->GetPlayerData(dpid, ab, &cb, DPGET_REMOTE)) || cb != 4) return -1;
    int32_t n;
    std::memcpy(&n, ab, 4);
    return n;
}

// What a launch changes, set for a test and put back after it: the session layer's time-outs
// and port (the game session's port is the transport's own: this run's free one), the connect
// request, the game connection, the player table and the match's host; and the lobby game:
// Alice is this machine's lobby user, the current item a tournament game of 2 sides of 3
// whose arena is fixed.
class LaunchWorld {
public:
    LaunchWorld()
    {
        m_SavedTimeouts = DirectPlayGetTimeouts();
        DirectPlayTimeouts t;
        t.dwDropMs = 5000;
        t.dwEnumMs = 200;
        DirectPlaySetTimeouts(t);
        m_nPort = FreeUdpPort();
        DirectPlaySetPorts(&m_nPort, 1);
        m_SavedRequest = g_ConnectRequest;
        m_nSavedHost = g_dpidHost;
        g_ConnectRequest.m_Settings.m_strHostAddress = "lobby.example";
        g_ConnectRequest.m_Settings.m_nPort = 47000;
        CLobbyUser& own = g_LobbyModel.m_Users[g_LobbyModel.m_dpidOwn];
        own.m_strName = "alice";
        own.m_dpid = g_LobbyModel.m_dpidOwn;
        own.m_nValueA = 0x1234;
        LobbyGameInfo info = MakeLobbyGameInfo();
        info.dwFlags = LOBBYITEM_GAME | LOBBYINFO_TOURNAMENT_FORMAT | LOBBYINFO_LANDSCAPE;
        info.dwTournamentFlags = 0x400 | 0x8000;
        std::strcpy(reinterpret_cast<char*>(info.abArena), "pocket");
        const int32_t anArena[3] = {4, 4500, 600};
        std::memcpy(info.abArena + 64, anArena, sizeof anArena);
        CLobbyItem& game = g_LobbyModel.m_Items[kGameId];
        game.m_strName = "Friday game";
        game.SetGameInfo(reinterpret_cast<const uint8_t*>(&info), sizeof info);
        g_LobbyModel.m_dwCurrentItem = kGameId;
    }
    ~LaunchWorld()
    {
        m_Other.Release();
        CloseLocalConnection();
        g_NetPlayers.Clear();
        g_dwFixedSettings = 0;
        g_dpidLocalPlayer = 0;
        g_dpidSessionHost = 0;
        g_bIsHost = 0;
        g_dpidHost = m_nSavedHost;
        g_ConnectRequest = m_SavedRequest;
        DirectPlaySetPorts(nullptr, 0);
        DirectPlaySetTimeouts(m_SavedTimeouts);
    }
    // The other machine's connection at this machine's address on the session port.
    void OpenOther()
    {
        CNetConnectionSettings settings;
        settings.m_nKind = NETKIND_TCPIP;
        settings.m_strHostAddress = "127.0.0.1";
        ASSERT_TRUE(m_Other.Create());
        ASSERT_TRUE(m_Other.InitializeConnection(settings));
    }
    // The other machine hosts the private session of a lobby game whose host has that DPID,
    // with its player "bob"; his DPID, 0 when it could not.
    int32_t HostOthersSession(uint32_t dpidLobbyHost)
    {
        DPSESSIONDESC2 desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = kGameSessionFlags | kGameSessionPasswordFlags;
        desc.dwMaxPlayers = 8;
        desc.lpszSessionNameA = const_cast<char*>("Friday game");
        const std::string strPassword = LobbySessionPassword(dpidLobbyHost);
        desc.lpszPasswordA = const_cast<char*>(strPassword.c_str());
        desc.guidApplication = kGameApplicationGuid;
        if (!m_Other.Open(&desc, DPOPEN_CREATE)) return 0;
        return int32_t(m_Other.CreatePlayer("bob", 0, nullptr).m_dpid);
    }

    CNetDPlay m_Other;
    uint16_t m_nPort = 0;

private:
    DirectPlayTimeouts m_SavedTimeouts;
    CNetConnectRequest m_SavedRequest;
    int32_t m_nSavedHost = 0;
};

inline bool SentGameStart(const SendRecorder& sent, uint8_t nResult)
{
    for (const SentMessage& m : sent.m_Sent)
        if (m.Word(0) == LOBBY_GAME_STARTED && m.bytes.size() == 9 && m.Word(4) == kGameId && m.bytes[8] == nResult)
            return true;
    return false;
}

} // namespace lobbytest
