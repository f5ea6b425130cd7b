// A lobby game that cannot be launched, on the set-up screens' bench (the message screens
// run their loops; the virtual clock runs the guest's 90 s search): the connection that does
// not open, the host whose session cannot be made and the guest who finds no session each
// say so, leave no game connection behind, and only the host tells the server its game did
// not start.
#include "../setup/SetupScreenTest.h"
#include "LobbyLaunchWorld.h"

#include "lobby/LobbySeams.h"
#include "match/MatchGlobals.h"
#include "net/BriefingRoom.h"
#include "match/GameSetup.h"
#include "shell/GameText.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace lobbytest;

class LobbyLaunchFailure : public SetupScreenTest {
protected:
    void SetUp() override
    {
        SetupScreenTest::SetUp();
        g_LobbyModel = CLobbyModel();
        g_LobbyModel.m_dpidOwn = 7;
        m_nSavedLobbyMode = g_bLobbyMode;
        g_bLobbyMode = 1;
        SetLobbySendStandIn(&m_Sent);
        m_bSavedTrace = g_BugTrace.m_bEnabled;
        g_BugTrace.m_bEnabled = true;
        g_BugTrace.m_Lines.clear();
        SetGameText(756, "The game could not be joined.");
        SetGameText(765, "No connection for the game.");
    }
    void TearDown() override
    {
        m_pWorld.reset();
        SetLobbySendStandIn(nullptr);
        g_bLobbyMode = m_nSavedLobbyMode;
        g_LobbyModel = CLobbyModel();
        g_BugTrace.m_Lines.clear();
        g_BugTrace.m_bEnabled = m_bSavedTrace;
        SetupScreenTest::TearDown();
    }
    bool Traced(const std::string& text) const
    {
        for (const std::string& line : g_BugTrace.m_Lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    SendRecorder m_Sent;
    std::unique_ptr<LaunchWorld> m_pWorld;

private:
    int32_t m_nSavedLobbyMode = 0;
    bool m_bSavedTrace = false;
};

TEST_F(LobbyLaunchFailure, EachFailureSaysSoAndLeavesNoGameConnection)
{
    const struct {
        const char* pszName;
        uint32_t dpidHost;
        std::function<void(LaunchWorld&)> prepare;
        const char* pszTrace;
        bool bReported;
        bool bSearchedLong;
    } cases[] = {
        {"no connection", 7, [](LaunchWorld&) { g_ConnectRequest.m_Settings.m_nKind = NETKIND_MODEM; },
         "failed to init connection", false, false},
        // Another session already holds the port.
        {"host without a session", 7,
         [](LaunchWorld& world) {
             world.OpenOther();
             ASSERT_NE(world.HostOthersSession(99), 0);
         },
         "failed to host a session", true, false},
        {"guest without a host", 9, [](LaunchWorld&) {}, "found no session to join", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_pWorld.reset();
        m_pWorld = std::make_unique<LaunchWorld>();
        // Each search listens only briefly: the virtual clock's 90 s pass in a few real ones.
        DirectPlayTimeouts t = DirectPlayGetTimeouts();
        t.dwEnumMs = 1;
        DirectPlaySetTimeouts(t);
        m_Sent.m_Sent.clear();
        g_BugTrace.m_Lines.clear();
        c.prepare(*m_pWorld);
        // The message screen's OK, waiting until the screen runs its loop.
        Post(WM_COMMAND, IDOK);
        const DWORD dwStart = timeGetTime();
        EXPECT_FALSE(LaunchLobbyGame(c.dpidHost, "127.0.0.1"));
        const DWORD dwTaken = timeGetTime() - dwStart;
        EXPECT_TRUE(Traced(c.pszTrace));
        EXPECT_EQ(g_LocalDPlay.GetDirectPlay(), nullptr);
        EXPECT_EQ(SentGameStart(m_Sent, 0), c.bReported);
        MSG msg;
        EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE)) << "the message was shown";
        if (c.bSearchedLong) {
            EXPECT_GT(dwTaken, kLobbyGameSearchMs);
            EXPECT_LT(dwTaken, kLobbyGameSearchMs + 5000);
        }
    }
}

// The host's start in the briefing room that not every player acknowledged began no match: the
// server hears that the game did not start.
TEST_F(LobbyLaunchFailure, AStartThePlayersDidNotAcknowledgeIsReportedAsNotStarted)
{
    struct Unacknowledged : CNetworkStandIn {
        bool RunNetworkStart(StartGameMessage*) override { return false; }
    } network;
    m_pWorld = std::make_unique<LaunchWorld>();
    const int32_t nSavedNetworkGame = g_bNetworkGame;
    g_bNetworkGame = 1;
    SetNetworkStandIn(&network);
    ClearMatchStartedFlag();
    CGameSetup setup;
    setup.m_nHumans = 2;
    StartRoomMatchAsHost(setup);
    SetNetworkStandIn(nullptr);
    g_bNetworkGame = nSavedNetworkGame;
    EXPECT_TRUE(SentGameStart(m_Sent, 0));
    EXPECT_FALSE(SentGameStart(m_Sent, 1));
}

} // namespace
