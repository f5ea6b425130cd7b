// The log-on to the lobby as a player meets it: the game started in lobby mode ("/LOBBY") by an
// input script, its login window (pictures without and with OK), the log-on against the
// stand-in lobby server run as a program on 127.0.0.1 (accepted: the lobby window;
// a wrong password: its boot text), and a lobby that never answers (the log-on gives up after
// 20 s of the virtual clock). No password in clear in the settings file or the traces.
#include "LobbyServerProcess.h"

#include "FileContents.h"
#include "MenuPlaces.h"
#include "NetGameFolder.h"
#include "ProgramRunner.h"
#include "SessionLoopback.h"

#include "lobby/LobbyLogon.h"
#include "net/NetDPlay.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kPassword = "wonderland";
// The login window's Back.
constexpr const char* kBack = "click 487 446";

// The accounts of the settings file: the test's lobby first (its user name, no password yet),
// another one that is not running.
void WriteAccounts(const CNetGameFolder& folder, uint16_t nPort)
{
    DropStarterLobbyAccount(folder.Root() / "data" / "KOLVANE.INI");
    std::ofstream ini(folder.Root() / "data" / "KOLVANE.INI", std::ios::app);
    ini << "\n[MultiPlay]\nNumLobby=2\nLobby1=" << kLobbyName << "\nLobby2=Elsewhere\nDefLobby=1\n";
    ini << "\n[" << kLobbyName << "]\nServerAddress=127.0.0.1\nServerPort=" << nPort
        << "\ntcpip=1\nUserName=alice\nSaveDetails=1\n";
    ini << "\n[Elsewhere]\nServerAddress=127.0.0.1\nServerPort=1\nUserName=someone\n";
}

ProgramRunOptions LobbyRunOptions(const CNetGameFolder& folder, const std::string& script, bool bRealClock)
{
    ProgramRunOptions options;
    options.args = {"/LOBBY"};
    options.env["KOLVANE_ROOT"] = folder.Root().string();
    options.env["KOLVANE_TRACE"] = "1";
    options.env["KOLVANE_DPLAY_PORTS"] = std::to_string(FreeUdpPort());
    options.script = script;
    options.timeoutSeconds = 180;
    if (bRealClock) options.virtualStepMs = 0;
    return options;
}


std::string TypeAt(int nMs, const std::string& text)
{
    std::string lines;
    for (char ch : text) lines += Line(nMs += 150, std::string("key ") + ch);
    return lines;
}

void ExpectScreen(const ProgramRun& run, const std::string& file, const std::string& name)
{
    const kvtest::Picture shot = run.Screenshot(file);
    ASSERT_EQ(shot.pixels.size(), 640u * 480u) << file << "\n" << run.err;
    kvtest::ExpectReferencePicture(fs::path(KV_LOBBY_TEST_DIR) / "ref", name, shot);
}

void ExpectNoClearPassword(const CNetGameFolder& folder, const ProgramRun& run, const std::string& serverLog)
{
    const std::string ini = folder.Ini();
    EXPECT_EQ(ini.find(kPassword), std::string::npos) << ini;
    EXPECT_EQ(run.err.find(kPassword), std::string::npos) << "the trace";
    EXPECT_EQ(run.out.find(kPassword), std::string::npos);
    EXPECT_EQ(serverLog.find(kPassword), std::string::npos) << serverLog;
    EXPECT_EQ(ReadFileText(folder.Root() / "lobby.db").find(kPassword), std::string::npos) << "the accounts";
    for (const auto& entry : fs::recursive_directory_iterator(run.configHome)) {
        if (!entry.is_regular_file()) continue;
        EXPECT_EQ(ReadFileText(entry.path()).find(kPassword), std::string::npos) << entry.path();
    }
}

TEST(LobbyLogonProgram, TheLoginWindowShowsOkOnlyWithAPasswordOfFiveCharacters)
{
    CNetGameFolder folder;
    ASSERT_FALSE(folder.Root().empty());
    WriteAccounts(folder, 1);
    // The account has no password: the login window comes first. Four characters keep OK
    // hidden, the fifth shows it; Back writes nothing and leads to the multiplayer menu.
    std::string script = Line(4000, "screenshot login.png") + Line(4300, kPasswordField) + TypeAt(4300, "wond");
    script += Line(5500, "screenshot login_four.png") + TypeAt(5500, "e") + Line(6500, "screenshot login_ok.png");
    script += Line(7000, kBack) + Line(10000, "close");
    const ProgramRun run = RunProgram(LobbyRunOptions(folder, script, false));
    ASSERT_FALSE(run.timedOut) << run.err;
    const std::vector<int> commands = FrontEndCommands(run.err);
    ASSERT_GE(commands.size(), 3u) << run.err;
    EXPECT_EQ(std::vector<int>(commands.begin(), commands.begin() + 3), (std::vector<int>{19060, 19012, 19017}));
    ExpectScreen(run, "login.png", "login_window");
    ExpectScreen(run, "login_four.png", "login_window_four");
    ExpectScreen(run, "login_ok.png", "login_window_ok");
    EXPECT_EQ(folder.Ini().find("Password="), std::string::npos) << "Back writes nothing\n" << folder.Ini();
}

// The lobby server (its user alice, the extra words on its command line) on a port of the
// run's own, and the game's run against it on the real clock (the server answers in real
// time): the login window, the password typed, OK, then the further lines, each timed from OK
// or, when the server's answer comes later, from the trace's answer.
struct CServerRun {
    ProgramRun run;
    std::string serverLog;
};
void RunAgainstServer(const CNetGameFolder& folder, const std::string& password, const std::string& answer,
                      const std::vector<std::pair<int, std::string>>& after, const std::vector<std::string>& extra,
                      CServerRun* pOut)
{
    ASSERT_FALSE(folder.Root().empty());
    const uint16_t nPort = FreeUdpPort();
    WriteAccounts(folder, nPort);
    CLobbyServerProcess server(folder.Root(), kLobbyName, nPort, extra);
    ASSERT_TRUE(server.AddUser("alice", kPassword));
    ASSERT_TRUE(server.Start()) << server.Log();
    EXPECT_NE(server.Log().find("127.0.0.1"), std::string::npos) << "it says where it listens\n" << server.Log();
    // The field is clicked twice: a program slow to start takes the first click and the first
    // keys at once, and a key before the field has the focus is lost.
    std::string script = WaitLine(4000, 120000, kLoginWindowOpens) + Line(5000, kPasswordField) +
                         Line(5600, kPasswordField) + TypeAt(5600, password);
    const int nOkMs = 5600 + 150 * int(password.size()) + 1000;
    script += Line(nOkMs, kOK) + WaitLine(nOkMs + 1, 120000, answer);
    for (const auto& [nAfterMs, line] : after) script += Line(nOkMs + nAfterMs, line);
    pOut->run = RunProgram(LobbyRunOptions(folder, script, true));
    server.Stop();
    pOut->serverLog = server.Log();
    ASSERT_FALSE(pOut->run.timedOut) << pOut->run.err;
}

// The first front-end commands of a run.
void ExpectCommandsBegin(const ProgramRun& run, const std::vector<int>& expected)
{
    const std::vector<int> commands = FrontEndCommands(run.err);
    ASSERT_GE(commands.size(), expected.size()) << run.err;
    EXPECT_EQ(std::vector<int>(commands.begin(), commands.begin() + long(expected.size())), expected) << run.err;
}

TEST(LobbyLogonProgram, TheServerAcceptsTheLogOnAndTheLobbyWaitsUntilBack)
{
    // After the log-on the lobby window; its Back brings the login window again, now
    // with the kept password, and its Back the multiplayer menu.
    CNetGameFolder folder;
    CServerRun r;
    ASSERT_NO_FATAL_FAILURE(
        RunAgainstServer(folder, kPassword, "LogonToLobby() = 1", {{8000, kBack}, {12000, kBack}, {16000, "close"}}, {}, &r));
    EXPECT_NE(r.serverLog.find("log-on of \"alice\" from DPID 2 accepted"), std::string::npos) << r.serverLog
                                                                                               << r.run.err;
    EXPECT_NE(r.run.err.find("LogonToLobby() = 1"), std::string::npos) << r.run.err;
    ExpectCommandsBegin(r.run, {19060, 19012, 19011, 19010, 19012, 19017});
    const std::string ini = folder.Ini();
    EXPECT_NE(ini.find("Password=kvpw1:"), std::string::npos) << "kept protected\n" << ini;
    EXPECT_NE(ini.find("DefLobby=1"), std::string::npos) << ini;
    ExpectNoClearPassword(folder, r.run, r.serverLog);
}

TEST(LobbyLogonProgram, AWrongPasswordShowsTheBootText)
{
    CNetGameFolder folder;
    CServerRun r;
    ASSERT_NO_FATAL_FAILURE(RunAgainstServer(
        folder, "wonderlan", "The lobby server ended the log-on", {{6000, "screenshot booted.png"}, {6500, kOK}, {10000, "close"}}, {}, &r));
    EXPECT_NE(r.serverLog.find("refused: reason 3"), std::string::npos) << r.serverLog;
    EXPECT_NE(r.run.err.find("The lobby server ended the log-on: reason 3"), std::string::npos) << r.run.err;
    EXPECT_NE(r.run.err.find("Lobby message shown: \"Wrong password.\"\n"), std::string::npos) << r.run.err;
    EXPECT_NE(r.run.err.find("LogonToLobby() = 0"), std::string::npos) << r.run.err;
    ExpectCommandsBegin(r.run, {19060, 19012, 19011, 19017});
    // The boot text is the information screen's (told by the trace: the real clock moves the
    // background); the picture is there.
    EXPECT_EQ(r.run.Screenshot("booted.png").pixels.size(), 640u * 480u);
    ExpectNoClearPassword(folder, r.run, r.serverLog);
}

TEST(LobbyLogonProgram, AnOldProgramIsToldOfTheNewVersionWithALinkToItsPage)
{
    // The information screen's link line (y 360 to 384) opens the download page; a run without
    // a window records the address.
    CNetGameFolder folder;
    CServerRun r;
    ASSERT_NO_FATAL_FAILURE(RunAgainstServer(folder, kPassword, "The lobby server ended the log-on",
                                             {{6000, "screenshot new_version.png"}, {6500, "click 320 372"},
                                              {7500, kOK}, {11000, "close"}},
                                             {"--min-version=255.0.0.0"}, &r));
    EXPECT_NE(r.serverLog.find("refused: reason 100"), std::string::npos) << r.serverLog;
    EXPECT_NE(r.run.err.find("The lobby server ended the log-on: reason 100"), std::string::npos) << r.run.err;
    EXPECT_NE(r.run.err.find("Lobby message shown: \"A newer version is needed to play online.\" with its link line"),
              std::string::npos)
        << r.run.err;
    EXPECT_NE(r.run.err.find("Web page to open: http://www.kolvane.example/"), std::string::npos) << r.run.err;
    EXPECT_EQ(r.run.Screenshot("new_version.png").pixels.size(), 640u * 480u);
}

TEST(LobbyLogonProgram, EachBootReasonAfterTheLogOnShowsItsTextAndTheLobbyHeldTheServersRoomsAndNamedUser)
{
    // The server's scenario boots alice a second after each of her log-ons, each time with the
    // next reason; she dismisses the text, the login window comes back with the kept password
    // and she logs on again. Reasons 3 and 100 come with the log-on's answer (tests above).
    struct Case {
        int32_t nReason;
        const char* pszText;
    };
    const Case cases[] = {
        {0, "The lobby did not answer."},      {1, "The lobby is full."},
        {2, "The server did not answer."},     {-1, "The server did not answer."},
        {4, "Unknown user name."},             {5, "The lobby could not be joined."},
        {6, "Your account is locked."},        {7, "The player could not be created."},
    };
    CNetGameFolder folder;
    ASSERT_FALSE(folder.Root().empty());
    std::string scenario = "room 10 0 Main hall\nroom 11 10 Back room\ngame 20 10 Friday game\n";
    for (const Case& c : cases) scenario += "boot alice 1 " + std::to_string(c.nReason) + "\n";
    const fs::path scenarioFile = folder.Root() / "boots.txt";
    std::ofstream(scenarioFile) << scenario;
    // Each round: OK on the login window (from the second on) and the log-on's answer, the boot
    // a second after the log-on and its text, the text's OK and the login window again (a screen
    // takes clicks once it has come in: a while after its trace).
    constexpr int kRoundMs = 11000;
    constexpr const char* kWait = "wait 120000 ";
    std::vector<std::pair<int, std::string>> after;
    const int nRounds = int(std::size(cases));
    for (int i = 0; i < nRounds; ++i) {
        if (i > 0) {
            after.push_back({i * kRoundMs, kOK});
            after.push_back({i * kRoundMs + 1, kWait + std::string("LogonToLobby() = 1")});
        }
        after.push_back({i * kRoundMs + 5000, kWait + std::string("Lobby message shown: \"") + cases[i].pszText + "\""});
        after.push_back({i * kRoundMs + 7500, kOK});
        after.push_back({i * kRoundMs + 7501, kWait + std::string(kLoginWindowOpens)});
    }
    after.push_back({nRounds * kRoundMs + 1000, "close"});
    CServerRun r;
    ASSERT_NO_FATAL_FAILURE(RunAgainstServer(folder, kPassword, "LogonToLobby() = 1", after,
                                             {"--scenario=" + scenarioFile.string()}, &r));
    size_t nAt = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nReason);
        EXPECT_NE(r.serverLog.find("booted: reason " + std::to_string(c.nReason) + " "), std::string::npos)
            << r.serverLog;
        // In the order of the rounds.
        const std::string shown = "Lobby message shown: \"" + std::string(c.pszText) + "\"\n";
        nAt = r.run.err.find(shown, nAt);
        ASSERT_NE(nAt, std::string::npos) << r.run.err;
        ++nAt;
    }
    // The client's model held what the server sent after each log-on: the rooms, the game
    // in the first room, alice by her name, alice in the first room.
    for (const char* pszLine : {"Lobby item 10 \"Main hall\" in 0: flags 0x1", "Lobby item 11 \"Back room\" in 10",
                                "Lobby item 20 \"Friday game\" in 10: flags 0x32", "Lobby user DPID 2 is \"alice\""})
        EXPECT_NE(r.run.err.find(pszLine), std::string::npos) << pszLine << "\n" << r.run.err;
    ExpectNoClearPassword(folder, r.run, r.serverLog);
}

TEST(LobbyLogonProgram, ALobbyThatNeverAnswersEndsTheLogOnAfterTwentySecondsOfTheVirtualClock)
{
    CNetGameFolder folder;
    ASSERT_FALSE(folder.Root().empty());
    const uint16_t nPort = FreeUdpPort();
    WriteAccounts(folder, nPort);
    // A lobby session of this process whose player (DPID 1) never answers.
    CNetDPlay silent;
    CNetConnectionSettings settings;
    settings.m_nKind = NETKIND_TCPIP;
    settings.m_nPort = nPort;
    ASSERT_TRUE(silent.Create());
    ASSERT_TRUE(silent.InitializeConnection(settings));
    DPSESSIONDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.guidApplication = kLobbyApplicationGuid;
    std::string name = "test lobby"; // the lobby's name in another case is the same lobby
    desc.lpszSessionNameA = name.data();
    ASSERT_TRUE(silent.Open(&desc, DPOPEN_CREATE));
    ASSERT_EQ(silent.CreatePlayer("Silent", 0, nullptr).m_dpid, DPID(1));
    std::string script = Line(4300, kPasswordField) + TypeAt(4300, kPassword) + Line(6500, kOK);
    script += Line(40000, "screenshot no_answer.png") + Line(40500, kOK) + Line(44000, "close");
    const ProgramRun run = RunProgram(LobbyRunOptions(folder, script, false));
    silent.Release();
    ASSERT_FALSE(run.timedOut) << run.err;
    const size_t nAt = run.err.find("The lobby did not answer the log-on in ");
    ASSERT_NE(nAt, std::string::npos) << run.err;
    const unsigned nWaited = unsigned(std::stoul(run.err.substr(nAt + std::strlen("The lobby did not answer the log-on in "))));
    EXPECT_GT(nWaited, 20000u);
    EXPECT_LE(nWaited, 20200u);
    EXPECT_NE(run.err.find("LogonToLobby() = 0"), std::string::npos) << run.err;
    ExpectScreen(run, "no_answer.png", "logon_no_answer");
}

} // namespace
