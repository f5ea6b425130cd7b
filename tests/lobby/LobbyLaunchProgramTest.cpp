// A lobby game launched as its players meet it: the stand-in lobby server and two games in
// lobby mode on 127.0.0.1, each logged on by its input script (login window, password, OK) to
// the lobby window; the server puts both into its game and starts it for the first
// (3027 as his, 3028 to both), the first hosts the game's session at his address, the other
// searches for it there and joins, and both go on to the briefing room.
#include "LobbyServerProcess.h"

#include "MenuPlaces.h"
#include "NetGameFolder.h"
#include "ProgramRunner.h"
#include "SessionLoopback.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>
#include <string>
#include <thread>

namespace {



// The lobby account of the user, his password typed into the login window and OK; then the
// run ends a while after its trace says lastText.
ProgramRunOptions UserRun(const CNetGameFolder& folder, uint16_t nLobbyPort, uint16_t nGamePort,
                          const std::string& user, const std::string& password, const std::string& lastText)
{
    DropStarterLobbyAccount(folder.Root() / "data" / "KOLVANE.INI");
    std::ofstream ini(folder.Root() / "data" / "KOLVANE.INI", std::ios::app);
    ini << "\n[MultiPlay]\nNumLobby=1\nLobby1=" << kLobbyName << "\nDefLobby=1\n";
    ini << "\n[" << kLobbyName << "]\nServerAddress=127.0.0.1\nServerPort=" << nLobbyPort
        << "\ntcpip=1\nUserName=" << user << "\nSaveDetails=0\n";
    ini.close();
    std::string script = WaitLine(4000, 120000, kLoginWindowOpens) + Line(5000, kPasswordField);
    int nMs = 5000;
    for (char ch : password) script += Line(nMs += 150, std::string("key ") + ch);
    script += Line(nMs + 1000, kOK) + WaitLine(nMs + 13000, 120000, lastText) + Line(nMs + 16000, "close");
    ProgramRunOptions options;
    options.args = {"/LOBBY"};
    options.env["KOLVANE_ROOT"] = folder.Root().string();
    options.env["KOLVANE_TRACE"] = "1";
    // The game's session is on the transport's own port: one port of this run for both.
    options.env["KOLVANE_DPLAY_PORTS"] = std::to_string(nGamePort);
    options.script = script;
    options.timeoutSeconds = 180;
    options.virtualStepMs = 0;
    return options;
}

TEST(LobbyLaunchProgram, TheServersGameTakesBothPlayersIntoTheBriefingRoom)
{
    CNetGameFolder hostFolder, guestFolder;
    ASSERT_FALSE(hostFolder.Root().empty());
    ASSERT_FALSE(guestFolder.Root().empty());
    const uint16_t nLobbyPort = FreeUdpPort();
    uint16_t nGamePort = FreeUdpPort();
    while (nGamePort == nLobbyPort) nGamePort = FreeUdpPort();
    CLobbyServerProcess server(hostFolder.Root(), kLobbyName, nLobbyPort, {"--launch-game=Friday game"});
    ASSERT_TRUE(server.AddUser("alice", "wonderland"));
    ASSERT_TRUE(server.AddUser("bob", "bobsecret"));
    ASSERT_TRUE(server.Start()) << server.Log();
    ProgramRun alice, bob;
    // Alice logs on first and hosts: Bob starts once the server has her log-on. Each leaves
    // after the other is in the room (Alice's session has Bob, Bob is in the room).
    std::thread first([&] {
        alice = RunProgram(UserRun(hostFolder, nLobbyPort, nGamePort, "alice", "wonderland", "joined from 127.0.0.1"));
    });
    for (int i = 0; i < 12000 && server.Log().find("log-on of \"alice\"") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::thread second([&] {
        bob = RunProgram(UserRun(guestFolder, nLobbyPort, nGamePort, "bob", "bobsecret", "Front-end command 19005"));
    });
    first.join();
    second.join();
    server.Stop();
    const std::string log = server.Log();
    ASSERT_FALSE(alice.timedOut) << alice.err;
    ASSERT_FALSE(bob.timedOut) << bob.err;
    EXPECT_NE(log.find("game \"Friday game\" opened with DPIDs 2 and 3"), std::string::npos) << log;
    EXPECT_NE(log.find("game 100 started by DPID 2 at 127.0.0.1"), std::string::npos) << log;
    // Each goes from the lobby window on to the briefing room.
    for (const ProgramRun* pRun : {&alice, &bob}) {
        const std::vector<int> commands = FrontEndCommands(pRun->err);
        ASSERT_GE(commands.size(), 5u) << pRun->err;
        EXPECT_EQ(std::vector<int>(commands.begin(), commands.begin() + 5),
                  (std::vector<int>{19060, 19012, 19011, 19010, 19005}))
            << pRun->err;
    }
    // Alice's private session on the run's game port; Bob in the lobby's session and in hers.
    EXPECT_NE(alice.err.find("session created on port " + std::to_string(nGamePort) + " (a password is set)"),
              std::string::npos)
        << alice.err;
    EXPECT_NE(bob.err.find("joining the session at 127.0.0.1:" + std::to_string(nGamePort)), std::string::npos)
        << bob.err;
    EXPECT_NE(alice.err.find("joined from 127.0.0.1"), std::string::npos) << alice.err;
    // Each knew the other by the name the server gave, and plays under his own lobby name.
    EXPECT_NE(alice.err.find("Lobby user DPID 3 is \"bob\""), std::string::npos) << alice.err;
    EXPECT_NE(bob.err.find("Lobby user DPID 2 is \"alice\""), std::string::npos) << bob.err;
    EXPECT_NE(alice.err.find("Lobby game player \"alice\" is DPID"), std::string::npos) << alice.err;
    EXPECT_NE(bob.err.find("Lobby game player \"bob\" is DPID"), std::string::npos) << bob.err;
}

} // namespace
