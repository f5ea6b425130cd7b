// The lobby window as its players meet it: the stand-in lobby server with a room and a game in
// it, and two games in lobby mode on 127.0.0.1 logged on with their saved details. Each sees the
// room and its game in the window's tree, selects the game's node and presses "Join Game"
// (Alice first, who becomes its host); once Bob is in, Alice's window shows "Start Game", she
// presses it, and the server starts the game for both: each goes on to the briefing room.
#include "LobbyServerProcess.h"

#include "MenuPlaces.h"
#include "NetGameFolder.h"
#include "ProgramRunner.h"
#include "SessionLoopback.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The tree at (27, 66): the room on its first row, its game (one level in, past the icon) on
// the second; the command buttons' column at x 440..640, "Join Game" on row 6, "Start Game" on
// row 7.
constexpr const char* kGameNode = "click 100 93";
constexpr const char* kJoinGame = "click 540 216";
constexpr const char* kStartGame = "click 540 239";

constexpr const char* kScenario = "room 10 0 Lounge\ngame 100 10 Friday game\n";

void WriteAccount(const CNetGameFolder& folder, uint16_t nLobbyPort, const char* pszUser, const char* pszPassword)
{
    WriteSavedLobbyAccount(folder.Root(), nLobbyPort, pszUser, pszPassword);
}

ProgramRunOptions WindowRun(const CNetGameFolder& folder, uint16_t nGamePort, const std::string& script)
{
    return LobbyModeRun(folder.Root(), nGamePort, script, 240);
}

// Into the game from the window's tree; Alice then waits for Bob and starts it; both go on to the
// briefing room, which the lobby match's own tests take on into the match.
std::string AliceScript()
{
    return WaitLine(1000, 60000, "Lobby tree refreshed: 2 items") + Line(3000, kGameNode) + Line(5000, kJoinGame) +
           WaitLine(6000, 90000, "Lobby window: \"Start Game\" shown") + Line(7500, kStartGame) +
           WaitLine(8000, 90000, "Front-end command 19005") + Line(12000, "close");
}
std::string BobScript()
{
    return WaitLine(1000, 60000, "Lobby tree refreshed: 2 items") + Line(6000, kGameNode) + Line(8000, kJoinGame) +
           WaitLine(9000, 90000, "Front-end command 19005") + Line(13000, "close");
}

TEST(LobbyWindowProgram, PlayersJoinTheGameOfTheTreeAndItsHostStartsIt)
{
    CNetGameFolder serverFolder, aliceFolder, bobFolder;
    ASSERT_FALSE(serverFolder.Root().empty());
    ASSERT_FALSE(aliceFolder.Root().empty());
    ASSERT_FALSE(bobFolder.Root().empty());
    const uint16_t nLobbyPort = FreeUdpPort();
    uint16_t nGamePort = FreeUdpPort();
    while (nGamePort == nLobbyPort) nGamePort = FreeUdpPort();
    const fs::path scenario = serverFolder.Root() / "scenario.txt";
    std::ofstream(scenario) << kScenario;
    CLobbyServerProcess server(serverFolder.Root(), kLobbyName, nLobbyPort, {"--scenario=" + scenario.string()});
    ASSERT_TRUE(server.AddUser("alice", "wonderland"));
    ASSERT_TRUE(server.AddUser("bob", "bobsecret"));
    ASSERT_TRUE(server.Start()) << server.Log();
    WriteAccount(aliceFolder, nLobbyPort, "alice", "wonderland");
    WriteAccount(bobFolder, nLobbyPort, "bob", "bobsecret");
    ProgramRun alice, bob;
    std::thread first([&] { alice = RunProgram(WindowRun(aliceFolder, nGamePort, AliceScript())); });
    for (int i = 0; i < 12000 && server.Log().find("log-on of \"alice\"") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::thread second([&] { bob = RunProgram(WindowRun(bobFolder, nGamePort, BobScript())); });
    first.join();
    second.join();
    server.Stop();
    const std::string log = server.Log();
    ASSERT_FALSE(alice.timedOut) << alice.err;
    ASSERT_FALSE(bob.timedOut) << bob.err;
    for (const ProgramRun* pRun : {&alice, &bob}) {
        // The window's tree held the room and its game, and the click on the game's node entered it.
        EXPECT_NE(pRun->err.find("Lobby tree refreshed: 2 items"), std::string::npos) << pRun->err;
        EXPECT_NE(pRun->err.find("Lobby tree: item 100 entered"), std::string::npos) << pRun->err;
        EXPECT_NE(pRun->err.find("Lobby window: \"Join Game\" shown"), std::string::npos) << pRun->err;
        const std::vector<int> commands = FrontEndCommands(pRun->err);
        // Logged on with the saved details, into the lobby (19010) and on to the briefing room.
        ASSERT_GE(commands.size(), 3u) << pRun->err;
        EXPECT_EQ(std::vector<int>(commands.begin(), commands.begin() + 3), (std::vector<int>{19060, 19010, 19005}))
            << pRun->err;
    }
    EXPECT_NE(alice.err.find("Lobby window: \"Start Game\" shown"), std::string::npos) << alice.err;
    EXPECT_EQ(bob.err.find("Lobby window: \"Start Game\" shown"), std::string::npos) << bob.err;
    EXPECT_NE(log.find("game 100 started by DPID 2 at 127.0.0.1"), std::string::npos) << log;
    EXPECT_NE(bob.err.find("joining the session at 127.0.0.1:" + std::to_string(nGamePort)), std::string::npos)
        << bob.err;
    // No wait of either script ran out.
    for (const ProgramRun* pRun : {&alice, &bob}) EXPECT_EQ(pRun->err.find("in vain"), std::string::npos) << pRun->err;
}

} // namespace
