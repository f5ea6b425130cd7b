// The multiplayer road from the main menu as a player meets it, in the game program run
// headless by an input script: the multiplayer menu, the protocol menu (TCP/IP alone) and the
// TCP/IP screen of a host and of a guest; what the screen keeps in "MultiPlay"; the session
// browser of a guest, which lists the sessions this process hosts and joins one.
#include "FileContents.h"
#include "MenuPlaces.h"
#include "NetGameFolder.h"
#include "LoopbackSession.h"
#include "ProgramRunner.h"

#include "net/Sessions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The game's sessions at ports of the run's own (the first is where a host creates one).
ProgramRunOptions MenuRunOptions(const CNetGameFolder& folder, const std::string& script,
                                 const std::string& ports = std::to_string(FreeUdpPort()))
{
    ProgramRunOptions options;
    options.env["KOLVANE_ROOT"] = folder.Root().string();
    options.env["KOLVANE_TRACE"] = "1";
    options.env["KOLVANE_DPLAY_PORTS"] = ports;
    options.timeoutSeconds = 180;
    options.script = script;
    return options;
}

void ExpectScreen(const ProgramRun& run, const std::string& file, const std::string& name)
{
    const kvtest::Picture shot = run.Screenshot(file);
    ASSERT_EQ(shot.pixels.size(), 640u * 480u) << file << "\n" << run.err;
    kvtest::ExpectReferencePicture(fs::path(KV_NET_TEST_DIR) / "ref", name, shot);
}

// The main menu is up at this time of the game's clock (after the intro movie and its own
// intro); a screen that follows a choice is up this much later.
constexpr int kMenuUpMs = 5000;
constexpr int kNextMs = 3000;

// A script of steps, each a screen's time after the one before.
class CStepScript {
public:
    CStepScript& Then(const std::string& line, int nAfterMs = kNextMs)
    {
        m_nMs += nAfterMs;
        m_strText += std::to_string(m_nMs) + " " + line + "\n";
        return *this;
    }
    // A step in the same screen, a moment after the last.
    CStepScript& Also(const std::string& line) { return Then(line, 300); }
    CStepScript& Type(const std::string& text)
    {
        for (char ch : text) Then(std::string("key ") + ch, 200);
        return *this;
    }
    const std::string& Text() const { return m_strText; }

private:
    int m_nMs = kMenuUpMs - kNextMs;
    std::string m_strText;
};

// The Back of the button menus and of the screens (the rest is in MenuPlaces.h).
const char* const kMenuBack = "click 320 342";
const char* const kBack = "click 487 446";

TEST(ConnectScreensProgram, TheMenusAndTheTcpIpScreensOfAHostAndAGuest)
{
    CNetGameFolder folder;
    ASSERT_FALSE(folder.Root().empty());
    CStepScript script;
    script.Then(kMultiPlayer).Then("screenshot multi.png", kNextMs - 500).Also(kHost);
    script.Then("screenshot protocol.png", kNextMs - 500).Also(kTcpIp).Then("screenshot tcpip_host.png", kNextMs - 500);
    script.Also(kBack).Then(kMenuBack).Then(kJoin).Then(kTcpIp).Then("screenshot tcpip_guest.png", kNextMs - 500);
    script.Also(kBack).Then(kMenuBack).Then(kMenuBack).Then("close");
    const ProgramRun run = RunProgram(MenuRunOptions(folder, script.Text()));
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(FrontEndCommands(run.err),
              (std::vector<int>{19001, 19017, 19002, 19012, 19002, 19017, 19002, 19012, 19002, 19017, 19001}))
        << run.err;
    ExpectScreen(run, "multi.png", "multiplayer_menu");
    ExpectScreen(run, "protocol.png", "protocol_menu");
    ExpectScreen(run, "tcpip_host.png", "tcpip_host");
    ExpectScreen(run, "tcpip_guest.png", "tcpip_guest");
}

TEST(ConnectScreensProgram, AHostsOkCreatesTheSessionAndWithoutSaveOnlySaveIsWritten)
{
    CNetGameFolder folder;
    ASSERT_FALSE(folder.Root().empty());
    // The host types his name (the keys type small letters) and keeps the session's default
    // name; "Save" is checked. The briefing room follows the host's session and player.
    CStepScript script;
    script.Then(kMultiPlayer).Then(kHost).Then(kTcpIp).Then("click 420 131").Type("HAL").Also(kOK);
    // The briefing room follows; the host has no camouflage yet, so his player set-up opens at
    // once and has only OK. He takes it, leaves the room (the TCP/IP screen comes back) and goes
    // Back; then a guest unchecks "Save", keeps the name shown and the empty address (a search
    // of the local network) and goes on to the session browser, which finds nothing; its Back
    // brings the screen back.
    script.Then(kOK, 2 * kNextMs).Then(kBack).Then(kBack, 2 * kNextMs).Then(kMenuBack).Then(kJoin).Then(kTcpIp);
    script.Then("click 100 457").Also(kOK);
    script.Then(kBack, 2 * kNextMs).Then(kBack).Then(kMenuBack).Then(kMenuBack).Then("close");
    const ProgramRun run = RunProgram(MenuRunOptions(folder, script.Text()));
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(FrontEndCommands(run.err), (std::vector<int>{19001, 19017, 19002, 19012, 19011, 19005, 19012, 19002, 19017,
                                                           19002, 19012, 19011, 19004, 19012, 19002, 19017, 19001}))
        << run.err;
    const std::string ini = folder.Ini();
    EXPECT_NE(ini.find("Name=hal"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Session=unnamed"), std::string::npos) << ini;
    EXPECT_NE(ini.find("Save=0"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("HostIP"), std::string::npos) << "nothing but \"Save\" without the box\n" << ini;
    // Each OK showed the wait window while the connection opened, before the room or the
    // browser (its picture: WaitWindowTest).
    const std::string wait = "Please wait: Connecting...";
    std::vector<size_t> waits;
    for (size_t at = run.err.find(wait); at != std::string::npos; at = run.err.find(wait, at + 1)) waits.push_back(at);
    ASSERT_EQ(waits.size(), 2u) << run.err;
    for (size_t at : waits) {
        const size_t nCommand = run.err.rfind("Front-end command ", at);
        ASSERT_NE(nCommand, std::string::npos);
        EXPECT_EQ(std::atoi(run.err.c_str() + nCommand + 18), 19011) << "the connection command";
    }
}

// A session of this process, hosted at a port with its player ("Owner").
struct CTestHost {
    CNetDPlay connection;

    void Host(uint16_t port, const char* pszName, DWORD dwMaxPlayers)
    {
        HostOwnersSession(connection, port, pszName, dwMaxPlayers);
    }
    // The names of the players the session was told of, in order.
    std::vector<std::string> CreatedPlayers()
    {
        std::vector<std::string> names;
        std::vector<uint8_t> buffer(4096);
        for (;;) {
            DPID from = 0, to = 0;
            DWORD cb = DWORD(buffer.size());
            if (connection.GetDirectPlay()->Receive(&from, &to, DPRECEIVE_ALL, buffer.data(), &cb) != DP_OK) break;
            if (from != 0 || cb < sizeof(DPMSG_CREATEPLAYERORGROUP)) continue;
            DPMSG_CREATEPLAYERORGROUP created;
            std::memcpy(&created, buffer.data(), sizeof created);
            if (created.dwType == DPSYS_CREATEPLAYERORGROUP && created.dpnName.lpszShortNameA)
                names.push_back(created.dpnName.lpszShortNameA);
        }
        return names;
    }
};

TEST(ConnectScreensProgram, AGuestsBrowserListsTwoSessionsAndJoinsTheOpenOne)
{
    CNetGameFolder folder;
    ASSERT_FALSE(folder.Root().empty());
    const uint16_t portOpen = FreeUdpPort();
    uint16_t portFull = FreeUdpPort();
    while (portFull == portOpen) portFull = FreeUdpPort();
    CTestHost open, full;
    ASSERT_NO_FATAL_FAILURE(open.Host(portOpen, "Open Field", 8));
    ASSERT_NO_FATAL_FAILURE(full.Host(portFull, "Full House", 1));
    // The guest types his name and looks on the local network (no address).
    CStepScript script;
    script.Then(kMultiPlayer).Then(kJoin).Then(kTcpIp).Then("click 420 131").Type("GINA").Also(kOK);
    // The browser looks at once and every five seconds; after two looks both sessions are listed.
    script.Then("screenshot browser.png", 11000);
    script.Then("click 200 137").Then("screenshot chosen.png", 1000).Also(kOK);
    script.Then("close", 2 * kNextMs);
    const ProgramRun run =
        RunProgram(MenuRunOptions(folder, script.Text(), std::to_string(portOpen) + "," + std::to_string(portFull)));
    ASSERT_FALSE(run.timedOut) << run.err;
    const std::vector<int> commands = FrontEndCommands(run.err);
    const std::vector<int> road = {19001, 19017, 19002, 19012, 19011, 19004, 19005};
    ASSERT_GE(commands.size(), road.size()) << "status " << run.status << ", signal " << run.signal << "\n" << run.out
                                            << run.err;
    EXPECT_EQ(std::vector<int>(commands.begin(), commands.begin() + long(road.size())), road) << run.err;
    ExpectScreen(run, "browser.png", "session_browser");
    ExpectScreen(run, "chosen.png", "session_browser_chosen");
    EXPECT_EQ(open.CreatedPlayers(), std::vector<std::string>{"gina"}) << "the guest joined the open session";
    EXPECT_TRUE(full.CreatedPlayers().empty());
}

} // namespace
