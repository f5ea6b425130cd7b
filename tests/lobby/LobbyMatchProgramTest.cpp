// A lobby game played to its end as its players meet it: the stand-in lobby server and two
// games in lobby mode on 127.0.0.1, logged on with their saved details; the server launches its
// game, both go through the briefing room into the match and play it to its end. The match
// closed the lobby connection when it loaded, so each keeps his results (3052) in
// "lobbyres.dat" and goes back to the lobby's mode; the re-launched program logs on and sends
// them, and the server keeps them in its database. With the server gone before the end the
// results wait in the file until a log-on to the server started again.
#include "LobbyServerProcess.h"

#include "FileContents.h"
#include "MenuPlaces.h"
#include "NetGameFolder.h"
#include "ProgramRunner.h"
#include "SessionLoopback.h"

#include "lobby/LobbyWrappers.h"
#include "match/GameSetup.h"
#include "match/LobbyResults.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace lobbymatch {

namespace fs = std::filesystem;

// The match's exit tab and its dialog's surrender; the room's ready box of line i.
constexpr const char* kExitTab = "click 18 462";
constexpr const char* kSurrender = "click 320 258";
inline std::string ReadyBox(int i) { return "click 27 " + std::to_string(73 + 28 * i + 14); }

constexpr LobbyProgramUser kAlice{"alice", "wonderland", "01chas11.bmp", "star.bmp"};
constexpr LobbyProgramUser kBob{"bob", "bobsecret", "03chas11.bmp", "ring.bmp"};

// The lobby account in the settings file, pointing at the test's server, with the user's
// details as a player saved them before (a password from before is taken as it stands): the
// lobby mode logs on at once.
void WriteAccount(const CNetGameFolder& folder, uint16_t nLobbyPort, const LobbyProgramUser& user)
{
    DropStarterLobbyAccount(folder.Root() / "data" / "KOLVANE.INI");
    std::ofstream ini(folder.Root() / "data" / "KOLVANE.INI", std::ios::app);
    ini << "\n[MultiPlay]\nNumLobby=1\nLobby1=" << kLobbyName << "\nDefLobby=1\n";
    ini << "\n[" << kLobbyName << "]\nServerAddress=127.0.0.1\nServerPort=" << nLobbyPort
        << "\ntcpip=1\nUserName=" << user.pszName << "\nPassword=" << user.pszPassword << "\nSaveDetails=1\n";
    ini.close();
    WritePlayerArt(folder.Root(), user.pszCamo, user.pszInsignia);
}

// An input script's lines gathered in any order, put in the order of their times.
class CTimedLines {
public:
    CTimedLines& At(int nMs, const std::string& line)
    {
        m_Lines.emplace_back(nMs, line);
        return *this;
    }
    // Lines of the "TIME ACTION" form (ScriptLine's and MatchEndScript's).
    CTimedLines& Script(const std::string& text)
    {
        size_t at = 0;
        while (at < text.size()) {
            const size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at);
            const size_t space = line.find(' ');
            if (space != std::string::npos) At(std::stoi(line.substr(0, space)), line.substr(space + 1));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return *this;
    }
    std::string Text() const
    {
        std::vector<std::pair<int, std::string>> lines = m_Lines;
        std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string text;
        for (const auto& [nMs, line] : lines) text += Line(nMs, line);
        return text;
    }

private:
    std::vector<std::pair<int, std::string>> m_Lines;
};

ProgramRunOptions LobbyRun(const CNetGameFolder& folder, uint16_t nGamePort, const std::string& script)
{
    ProgramRunOptions options;
    options.args = {"/LOBBY"};
    options.env["KOLVANE_ROOT"] = folder.Root().string();
    options.env["KOLVANE_TRACE"] = "1";
    options.env["KOLVANE_DPLAY_PORTS"] = std::to_string(nGamePort);
    // The match's set-up and the world after each slice, beside the settings.
    options.env["KOLVANE_COMMAND_LOG"] = (folder.Root() / "commands.txt").string();
    options.script = script;
    options.timeoutSeconds = 180;
    options.virtualStepMs = 0;
    return options;
}

bool PollUntil(const std::function<bool()>& done, int nSeconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(nSeconds);
    while (std::chrono::steady_clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
}

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// What the server's --dump-results prints of its database.
std::string DumpResults(const CLobbyServerProcess& server, const fs::path& folder)
{
    const fs::path out = folder / "dump.txt";
    const std::string command = (GameFolder() / "lobbyserver").string() + " --db=" + server.Db() +
                                " --dump-results > " + out.string() + " 2>&1";
    if (std::system(command.c_str()) != 0) return "(--dump-results failed)";
    return ReadFileText(out);
}

// The two players' scripts from their start in lobby mode to the end of the match, each on its
// own clock (Bob's program starts 3 s after Alice's). Alice hosts: in the game's settings she
// takes Full Strategy, the options as they come and the first arena, OKs her player set-up, gets
// ready and presses OK once the room lets her start (and once more should the first not take);
// a while into the match she surrenders, which ends it (the match has no time limit). Bob OKs
// his player set-up, gets ready once her settings are done. Each leaves the results screens with
// their OKs (Alice's also take her past the news of her defeat); the program then ends by
// itself, for the lobby's mode.
// The times are those of a machine that does at once what it is told; a loaded one is held by
// the waits (for the room, for the host's leave to start, for the match, and Bob for its end),
// and the lines after a wait keep their distance from when its text came.
constexpr int kBobStartsLaterMs = 3000;
constexpr int kSurrenderMs = 48000;

// The room opens about 12 s into Alice's run; the match has begun by kMatchMs.
constexpr int kRoomMs = 13000;
constexpr int kMatchMs = kRoomMs + 26000;

// What the programs' traces say at the steps their scripts wait for.
constexpr const char* kInTheRoom = "Front-end command 19005";
constexpr const char* kHostMayStart = "The game host may start";
constexpr const char* kMatchPlays = "OnStartGame(): Done";
constexpr const char* kMatchOver = "Calculate Winner";

std::string WaitFor(const std::string& text, int nLimitMs)
{
    return "wait " + std::to_string(nLimitMs * SlowBuildFactor()) + " " + text;
}

std::string AliceScript()
{
    CTimedLines s;
    const int t = kRoomMs;
    s.At(t - 1000, WaitFor(kInTheRoom, 90000));
    s.At(t, kSetupPlayStyle).At(t + 2000, kSetupFullStrategy).At(t + 4500, kSetupGameOptions).At(t + 7000, kOK);
    s.At(t + 9000, kSetupArena).At(t + 12000, kOK).At(t + 14500, kOK).At(t + 17000, kOK).At(t + 19500, ReadyBox(0));
    s.At(t + 22000 - 1, WaitFor(kHostMayStart, 90000)).At(t + 22000, kOK).At(t + 24000, kOK);
    s.At(kMatchMs, WaitFor(kMatchPlays, 90000));
    s.At(kSurrenderMs, kExitTab).At(kSurrenderMs + 1000, kSurrender);
    return s.Script(MatchEndScript(kSurrenderMs + 4000, 1500)).At(kSurrenderMs + 40000, "close").Text();
}
std::string BobScript()
{
    CTimedLines s;
    const int t = kRoomMs - kBobStartsLaterMs;
    s.At(t - 1000, WaitFor(kInTheRoom, 90000));
    // The set-up's OK again a little later in case the first came before the screen took
    // input (in the room it meets nothing).
    s.At(t, kOK).At(t + 2500, kOK).At(t + 5000, kOK).At(t + 18000, ReadyBox(1));
    s.At(kMatchMs - kBobStartsLaterMs, WaitFor(kMatchPlays, 90000));
    const int nEndMs = kSurrenderMs + 4000 - kBobStartsLaterMs;
    s.At(nEndMs - 1, WaitFor(kMatchOver, 60000));
    s.Script(MatchEndScript(nEndMs, 2000));
    return s.At(kSurrenderMs + 40000 - kBobStartsLaterMs, "close").Text();
}

// The kept results of a player's game folder: the user name and the record; false when there
// is no readable file.
bool ReadKeptResults(const CNetGameFolder& folder, std::string* pUser, std::vector<uint8_t>* pRecord)
{
    const std::string text = ReadFileText(folder.Root() / "data" / "lobbyres.dat");
    return !text.empty() && ParseLobbyResultsFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), pUser,
                                                  pRecord, nullptr);
}
bool HasKeptResults(const CNetGameFolder& folder) { return fs::exists(folder.Root() / "data" / "lobbyres.dat"); }

int32_t Word(const std::vector<uint8_t>& record, size_t at)
{
    return at + 4 <= record.size() ? int32_t(ReadLobbyWord(record.data() + at)) : -1;
}

// The server, the two players' game folders with their accounts, and their match.
class LobbyMatch {
public:
    LobbyMatch() : m_Server(m_ServerFolder.Root(), kLobbyName, m_nLobbyPort, {"--launch-game=Friday game"})
    {
        while (m_nGamePort == m_nLobbyPort) m_nGamePort = FreeUdpPort();
    }
    bool Prepare()
    {
        if (m_ServerFolder.Root().empty() || m_Alice.Root().empty() || m_Bob.Root().empty()) return false;
        WriteAccount(m_Alice, m_nLobbyPort, kAlice);
        WriteAccount(m_Bob, m_nLobbyPort, kBob);
        return m_Server.AddUser(kAlice.pszName, kAlice.pszPassword) && m_Server.AddUser(kBob.pszName, kBob.pszPassword) &&
               m_Server.Start();
    }
    // Both programs from their start in lobby mode to their end. With bStopServer the server
    // goes a while after it started the game, once the match runs.
    void Play(bool bStopServer)
    {
        std::thread first([this] { alice = RunProgram(LobbyRun(m_Alice, m_nGamePort, AliceScript())); });
        std::this_thread::sleep_for(std::chrono::milliseconds(kBobStartsLaterMs));
        std::thread second([this] { bob = RunProgram(LobbyRun(m_Bob, m_nGamePort, BobScript())); });
        if (bStopServer) {
            PollUntil([this] { return Has(m_Server.Log(), "game 100 started"); }, 60);
            std::this_thread::sleep_for(std::chrono::seconds(kServerStaysAfterTheStartSeconds));
            m_Server.Stop();
        }
        first.join();
        second.join();
        serverLog = m_Server.Log();
    }
    // The programs started again in the lobby's mode as the re-launcher does after a lobby
    // match, each logging on with its saved details and left a while later.
    void LogOnAgain(bool bAlice, bool bBob)
    {
        std::thread first([this, bAlice] {
            if (bAlice) aliceAgain = RunProgram(LobbyRun(m_Alice, m_nGamePort, Line(12000, "close")));
        });
        std::thread second([this, bBob] {
            if (bBob) bobAgain = RunProgram(LobbyRun(m_Bob, m_nGamePort, Line(12000, "close")));
        });
        first.join();
        second.join();
    }
    // The server started again on its database (its log starts anew).
    bool RestartServer()
    {
        m_Server.Stop();
        return m_Server.Start();
    }
    std::string Dump() { return DumpResults(m_Server, m_ServerFolder.Root()); }

    // The server keeps running this long after it started the game (the match has begun by
    // then and not ended).
    static constexpr int kServerStaysAfterTheStartSeconds = 33;
    CNetGameFolder m_ServerFolder, m_Alice, m_Bob;
    uint16_t m_nLobbyPort = FreeUdpPort();
    uint16_t m_nGamePort = FreeUdpPort();
    CLobbyServerProcess m_Server;
    ProgramRun alice, bob, aliceAgain, bobAgain;
    std::string serverLog;
};

// What every lobby match ends with on both machines: the match ran and ended, the results
// went into the file (the match closed the lobby connection) under the player's lobby name, and
// the program ended for the lobby's mode.
void ExpectKeptResultsAfterTheMatch(const ProgramRun& run, const CNetGameFolder& folder, const char* pszName)
{
    SCOPED_TRACE(pszName);
    EXPECT_FALSE(run.timedOut);
    EXPECT_TRUE(Has(run.err, "OnStartGame()")) << run.err;
    EXPECT_TRUE(Has(run.err, "OnGameEnded()")) << run.err;
    EXPECT_FALSE(Has(run.err, "SYNC ERROR"));
    EXPECT_TRUE(Has(run.err, "Saving Lobby Score for later use...")) << run.err;
    EXPECT_EQ(run.status, 65) << "back to the lobby's mode";
    std::string user;
    std::vector<uint8_t> record;
    ASSERT_TRUE(ReadKeptResults(folder, &user, &record));
    EXPECT_EQ(user, pszName);
    EXPECT_EQ(Word(record, 0), 3052);
    EXPECT_EQ(Word(record, 48), 100) << "the lobby game's id";
    EXPECT_GE(Word(record, 96), 1);
}

// Which players' sides have objects in the world after each slice of a machine's slice log
// (bit p: an object in player p's range of ids, p * 1024 + 1 .. p * 1024 + 1023).
std::vector<unsigned> SidesAfterEachSlice(const CNetGameFolder& folder)
{
    std::istringstream in(ReadFileText(folder.Root() / "commands.log"));
    std::vector<unsigned> sides;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("slice ", 0) == 0) {
            sides.push_back(0);
            continue;
        }
        unsigned oi = 0;
        if (sides.empty() || std::sscanf(line.c_str(), " %u", &oi) != 1) continue;
        if (oi % 1024 != 0 && oi / 1024 < 8) sides.back() |= 1u << (oi / 1024);
    }
    return sides;
}

// The match ended as its settings give it and its players played it: the settings it started
// with on each machine set no end of their own (no time limit, initial units), Alice's side
// went from the world at her surrender while Bob's stayed, and both machines rank Bob first.
void ExpectTheMatchEndedByAlicesSurrender(const LobbyMatch& match)
{
    const std::pair<const CNetGameFolder*, const ProgramRun*> machines[] = {{&match.m_Alice, &match.alice},
                                                                           {&match.m_Bob, &match.bob}};
    for (const auto& [pFolder, pRun] : machines) {
        SCOPED_TRACE(pFolder == &match.m_Alice ? "alice" : "bob");
        const std::string bytes = ReadFileText(pFolder->Root() / "commands.setup");
        CGameSetup setup;
        ASSERT_TRUE(setup.Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) << "the match's set-up";
        EXPECT_LT(setup.m_Settings.m_nTimeTotal, 0) << "no time limit";
        EXPECT_GE(setup.m_Settings.m_nUnitInitial, 1);
        const std::vector<unsigned> sides = SidesAfterEachSlice(*pFolder);
        ASSERT_GE(sides.size(), 2u);
        EXPECT_EQ(sides.front() & 3u, 3u) << "both sides in the world at the start";
        EXPECT_EQ(sides.back() & 3u, 2u) << "Alice's side gone at the end, Bob's there";
        EXPECT_TRUE(Has(pRun->err, "Calculate Winner = 1")) << pRun->err;
        EXPECT_FALSE(Has(pRun->err, "Calculate Winner = 0"));
    }
}

TEST(LobbyMatchProgram, BothPlayersResultsReachTheServersDatabase)
{
    LobbyMatch match;
    ASSERT_TRUE(match.Prepare()) << match.m_Server.Log();
    match.Play(false);
    EXPECT_TRUE(Has(match.serverLog, "game 100 started by DPID 2")) << match.serverLog;
    ASSERT_NO_FATAL_FAILURE(ExpectKeptResultsAfterTheMatch(match.alice, match.m_Alice, "alice"));
    ASSERT_NO_FATAL_FAILURE(ExpectKeptResultsAfterTheMatch(match.bob, match.m_Bob, "bob"));
    ASSERT_NO_FATAL_FAILURE(ExpectTheMatchEndedByAlicesSurrender(match));
    // Back in the lobby each logs on and sends them; the file goes once they are sent.
    match.LogOnAgain(true, true);
    const std::string log = match.m_Server.Log();
    for (const ProgramRun* pRun : {&match.aliceAgain, &match.bobAgain}) {
        EXPECT_FALSE(pRun->timedOut);
        EXPECT_TRUE(Has(pRun->err, "Sent Lobby Scores...OK")) << pRun->err;
    }
    EXPECT_TRUE(Has(log, "(user id 1) stored")) << log;
    EXPECT_TRUE(Has(log, "(user id 2) stored")) << log;
    const std::string dump = match.Dump();
    EXPECT_TRUE(Has(dump, "game 100 user \"alice\"")) << dump;
    EXPECT_TRUE(Has(dump, "game 100 user \"bob\"")) << dump;
    EXPECT_FALSE(HasKeptResults(match.m_Alice));
    EXPECT_FALSE(HasKeptResults(match.m_Bob));
}

TEST(LobbyMatchProgram, WithTheServerGoneTheResultsWaitForALogOnToItsReturn)
{
    LobbyMatch match;
    ASSERT_TRUE(match.Prepare()) << match.m_Server.Log();
    match.Play(true);
    EXPECT_TRUE(Has(match.serverLog, "game 100 started by DPID 2")) << match.serverLog;
    ASSERT_NO_FATAL_FAILURE(ExpectKeptResultsAfterTheMatch(match.alice, match.m_Alice, "alice"));
    ASSERT_NO_FATAL_FAILURE(ExpectKeptResultsAfterTheMatch(match.bob, match.m_Bob, "bob"));
    ASSERT_NO_FATAL_FAILURE(ExpectTheMatchEndedByAlicesSurrender(match));
    // The server back on its database; Alice logs on: her results go and her file with them.
    // Bob has not logged on since: his stay.
    ASSERT_TRUE(match.RestartServer()) << match.m_Server.Log();
    match.LogOnAgain(true, false);
    const std::string log = match.m_Server.Log();
    EXPECT_FALSE(match.aliceAgain.timedOut);
    EXPECT_TRUE(Has(match.aliceAgain.err, "Sent Lobby Scores...OK")) << match.aliceAgain.err;
    EXPECT_TRUE(Has(log, "results of game 100 from DPID 2 (user id 1) stored")) << log;
    EXPECT_FALSE(HasKeptResults(match.m_Alice));
    std::string user;
    std::vector<uint8_t> record;
    EXPECT_TRUE(ReadKeptResults(match.m_Bob, &user, &record));
    const std::string dump = match.Dump();
    EXPECT_TRUE(Has(dump, "result 1 game 100 user \"alice\"")) << dump;
    EXPECT_FALSE(Has(dump, "bob")) << dump;
}

} // namespace lobbymatch
