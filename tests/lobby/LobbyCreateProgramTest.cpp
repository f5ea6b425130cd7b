// New lobby items as their players make them: the stand-in lobby server with a room and a room
// of tournaments, and games in lobby mode on 127.0.0.1 logged on with their saved details.
// Alice selects the room in her window's tree and presses "Create New Game": on the set-up
// screen she takes Full Strategy, the game options as they come and the first arena for three
// players, and OKs it. The server makes the game and puts her in as its host; Bob and Carol see
// it in their trees, select it and press "Join Game"; once the third is in, Alice's window shows
// "Start Game", she presses it, and all three go on to the briefing room and into the match.
// In another run Alice creates a tournament in the room of tournaments through "Create New
// Tournament" with its play style, options and tournament options, and Bob's tree shows it.
#include "LobbyServerProcess.h"

#include "FileContents.h"
#include "MenuPlaces.h"
#include "NetGameFolder.h"
#include "ProgramRunner.h"
#include "SessionLoopback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <ctime>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The tree at (27, 66), a row 18 pixels: the room on its first row, the room of tournaments on
// the next until the room has children. The command buttons' column at x 440..640, 23 pixels a
// row from y 68: "Create New Game" and "Create New Tournament" on row 5, "Join Game" on row 6,
// "Start Game" on row 7.
constexpr const char* kFirstNode = "click 100 75";
constexpr const char* kSecondNode = "click 100 93";
constexpr const char* kCreateNew = "click 540 193";
constexpr const char* kJoinGame = "click 540 216";
constexpr const char* kStartGame = "click 540 239";
// The set-up screen's tournament button and the landscape selection's players bar a step up
// from its two (the others are LobbyServerProcess.h's).
constexpr const char* kTournament = "click 92 329";
constexpr const char* kOnePlayerMore = "click 90 319";

constexpr const char* kScenario = "room 10 0 Lounge\ntournaments 20 0 Cups\n";
// The first item the server makes.
constexpr const char* kNewItemTrace = "Lobby item 1000 ";

constexpr LobbyProgramUser kUsers[] = {
    {"alice", "wonderland", "01chas11.bmp", "star.bmp"},
    {"bob", "bobsecret", "03chas11.bmp", "ring.bmp"},
    {"carol", "carolsecret", "05chas11.bmp", "cross.bmp"}};

// The saved lobby account, and the player set-up's choice of camouflage and insignia.
void WriteAccount(const CNetGameFolder& folder, uint16_t nLobbyPort, const LobbyProgramUser& user)
{
    WriteSavedLobbyAccount(folder.Root(), nLobbyPort, user.pszName, user.pszPassword);
    WritePlayerArt(folder.Root(), user.pszCamo, user.pszInsignia);
}

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The server and the players' game folders with their accounts; Run starts the players'
// programs one after the other's log-on.
class LobbyCreation {
public:
    explicit LobbyCreation(size_t nPlayers) : m_Folders(nPlayers), m_Runs(nPlayers)
    {
        while (m_nGamePort == m_nLobbyPort) m_nGamePort = FreeUdpPort();
    }
    bool Prepare()
    {
        if (m_ServerFolder.Root().empty()) return false;
        const fs::path scenario = m_ServerFolder.Root() / "scenario.txt";
        std::ofstream(scenario) << kScenario;
        // The players hear of the game's start at once: the two guests join its session
        // together, and their rooms must still number the players as the host does.
        m_pServer = std::make_unique<CLobbyServerProcess>(m_ServerFolder.Root(), kLobbyName, m_nLobbyPort,
                                                          std::vector<std::string>{"--scenario=" + scenario.string()});
        for (size_t i = 0; i < m_Folders.size(); ++i) {
            if (m_Folders[i].Root().empty() || !m_pServer->AddUser(kUsers[i].pszName, kUsers[i].pszPassword))
                return false;
            WriteAccount(m_Folders[i], m_nLobbyPort, kUsers[i]);
        }
        return m_pServer->Start();
    }
    void Run(const std::vector<std::string>& scripts)
    {
        std::vector<std::thread> threads;
        for (size_t i = 0; i < m_Folders.size(); ++i) {
            // The calendar at noon of today: the tournament options' default start is two hours
            // from now, which late at night is an hour of 24 or 25 that the screen refuses.
            ProgramRunOptions options = LobbyModeRun(m_Folders[i].Root(), m_nGamePort, scripts[i], 240);
            options.args.push_back("--calendar=" + std::to_string(std::time(nullptr) / 86400 * 86400 + 12 * 3600));
            options.env["TZ"] = "UTC";
            threads.emplace_back([this, i, options] { m_Runs[i] = RunProgram(options); });
            // The next starts once this one is logged on: the server's DPIDs follow the order.
            const std::string logon = std::string("log-on of \"") + kUsers[i].pszName + "\"";
            for (int n = 0; n < 12000 && !Has(m_pServer->Log(), logon); ++n)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        for (std::thread& t : threads) t.join();
        m_pServer->Stop();
        m_ServerLog = m_pServer->Log();
    }
    const ProgramRun& operator[](size_t i) const { return m_Runs[i]; }
    const std::string& ServerLog() const { return m_ServerLog; }

private:
    CNetGameFolder m_ServerFolder;
    std::vector<CNetGameFolder> m_Folders;
    std::vector<ProgramRun> m_Runs;
    uint16_t m_nLobbyPort = FreeUdpPort();
    uint16_t m_nGamePort = FreeUdpPort();
    std::unique_ptr<CLobbyServerProcess> m_pServer;
    std::string m_ServerLog;
};

// In the briefing room, whose settings the lobby game fixed: each OKs his player set-up once it
// shows and gets ready; the host presses OK until the room lets him start. The host is on the
// first line, the guests in the order they joined the game's session, which is theirs to race
// for: a guest ticks both lines' boxes, and only his own box takes it.
std::string BriefingRoom(int t, bool bHost)
{
    auto Ready = [](int nRow) { return "click 27 " + std::to_string(73 + 28 * nRow + 14); };
    std::vector<std::pair<int, std::string>> lines = {{t + 7000, kOK}, {t + 9500, kOK}, {t + 12000, kOK}};
    if (bHost) {
        lines.emplace_back(t + 15000, Ready(0));
        for (int i = 0; i < 6; ++i) lines.emplace_back(t + 22000 + 2000 * i, kOK);
    } else {
        lines.insert(lines.end(), {{t + 15000, Ready(1)}, {t + 17000, Ready(2)}});
    }
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string s;
    for (const auto& [nMs, line] : lines) s += Line(nMs, line);
    return s + WaitLine(lines.back().first + 1000, 90000, "OnStartGame()") + Line(lines.back().first + 3000, "close");
}

std::string HostScript()
{
    std::string s = WaitLine(1000, 60000, "Lobby window: \"Create New Game\" shown") + Line(2500, kFirstNode) +
                    Line(4000, kCreateNew) + Line(6500, kSetupPlayStyle) + Line(8500, kSetupFullStrategy) +
                    Line(11000, kSetupGameOptions) + Line(13500, kOK) + Line(16000, kSetupArena) + Line(19000, kOnePlayerMore) +
                    Line(20500, kOK) + Line(23000, kOK) +
                    WaitLine(24000, 90000, "Lobby window: \"Start Game\" shown") + Line(25500, kStartGame) +
                    WaitLine(26000, 90000, "Front-end command 19005");
    return s + BriefingRoom(27000, true);
}
std::string GuestScript(int nLine)
{
    const std::string s = WaitLine(1000, 90000, kNewItemTrace) + Line(3000, kSecondNode) +
                          Line(5000 + 1500 * nLine, kJoinGame) + WaitLine(6000, 90000, "Front-end command 19005");
    return s + BriefingRoom(7000, false);
}

TEST(LobbyCreateProgram, APlayerCreatesAGameTwoJoinItAndAllPlayItsMatch)
{
    LobbyCreation lobby(3);
    ASSERT_TRUE(lobby.Prepare());
    lobby.Run({HostScript(), GuestScript(1), GuestScript(2)});
    const std::string& log = lobby.ServerLog();
    for (size_t i = 0; i < 3; ++i) ASSERT_FALSE(lobby[i].timedOut) << kUsers[i].pszName << "\n" << lobby[i].err;
    const ProgramRun& alice = lobby[0];
    EXPECT_TRUE(Has(alice.err, "Lobby window: creating Game \"Game\"")) << alice.err;
    EXPECT_TRUE(Has(log, "item 1000 \"Game\" created by DPID 2")) << log;
    EXPECT_TRUE(Has(alice.err, "Lobby window: \"Start Game\" shown")) << alice.err;
    EXPECT_TRUE(Has(log, "game 1000 started by DPID 2 at 127.0.0.1")) << log;
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(kUsers[i].pszName);
        const ProgramRun& run = lobby[i];
        // The new game in the tree, with the settings Alice chose: Full Strategy, the options
        // and the landscape fixed (0x100, 0x200, 0x800, 0x2000), a game (2, class 0x30).
        EXPECT_TRUE(Has(run.err, "Lobby item 1000 \"Game\" in 10: flags 0x2B32")) << run.err;
        const std::vector<int> commands = FrontEndCommands(run.err);
        ASSERT_GE(commands.size(), 3u) << run.err;
        EXPECT_EQ(std::vector<int>(commands.begin(), commands.begin() + 3), (std::vector<int>{19060, 19010, 19005}))
            << run.err;
        EXPECT_TRUE(Has(run.err, "\nOnStartGame()")) << run.err;
        EXPECT_FALSE(Has(run.err, "in vain")) << run.err;
    }
    for (size_t i = 1; i < 3; ++i) {
        EXPECT_TRUE(Has(lobby[i].err, "Lobby tree: item 1000 entered")) << lobby[i].err;
        EXPECT_FALSE(Has(lobby[i].err, "Lobby window: \"Start Game\" shown")) << lobby[i].err;
    }
}

// Alice enters the room of tournaments and creates one there: Full Strategy, the game options
// as they come, and the tournament options with no fixed landscape (the set-up screen's OK
// shows only once they are taken); Bob, in the other room, sees it in his tree under the room
// of tournaments and enters it.
TEST(LobbyCreateProgram, APlayerCreatesATournamentWithItsOptionsAndTheTreeShowsIt)
{
    constexpr const char* kOpenLandscape = "click 375 82";
    constexpr const char* kThirdNode = "click 100 111";
    LobbyCreation lobby(2);
    ASSERT_TRUE(lobby.Prepare());
    const std::string alice = WaitLine(1000, 60000, "Lobby window: \"Create New Game\" shown") + Line(2500, kSecondNode) +
                              WaitLine(3000, 30000, "Lobby window: \"Create New Tournament\" shown") +
                              Line(4500, kCreateNew) + Line(7000, kSetupPlayStyle) + Line(9000, kSetupFullStrategy) +
                              Line(11500, kSetupGameOptions) + Line(14000, kOK) + Line(16500, kTournament) +
                              Line(19000, kOpenLandscape) + Line(20500, kOK) + Line(23000, kOK) +
                              WaitLine(24000, 30000, "Lobby window: \"Join Tournament\" shown") + Line(25000, "close");
    const std::string bob = WaitLine(1000, 90000, kNewItemTrace) + Line(2500, kSecondNode) + Line(4500, kThirdNode) +
                            WaitLine(5000, 30000, "Lobby tree: item 1000 entered") + Line(6000, "close");
    lobby.Run({alice, bob});
    const std::string& log = lobby.ServerLog();
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(kUsers[i].pszName);
        ASSERT_FALSE(lobby[i].timedOut) << lobby[i].err;
        EXPECT_FALSE(Has(lobby[i].err, "in vain")) << lobby[i].err;
        // A tournament (4, class 0x20) in the room of tournaments (0x1000 from the room), its
        // play style, style and options fixed (0x100, 0x200, 0x800).
        EXPECT_TRUE(Has(lobby[i].err, "Lobby item 1000 \"Tournament\" in 20: flags 0x1B24")) << lobby[i].err;
    }
    EXPECT_TRUE(Has(lobby[0].err, "Lobby window: creating Tournament \"Tournament\"")) << lobby[0].err;
    EXPECT_TRUE(Has(log, "item 1000 \"Tournament\" created by DPID 2")) << log;
    EXPECT_TRUE(Has(lobby[1].err, "Lobby tree: item 1000 entered")) << lobby[1].err;
}

} // namespace
