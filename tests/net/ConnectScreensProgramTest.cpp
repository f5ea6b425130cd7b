// The multiplayer road from the main menu as a player meets it, in the game program run
// headless by an input script: the multiplayer menu, the protocol menu (TCP/IP alone) and the
// TCP/IP screen of a host and of a guest; what the screen keeps in "MultiPlay".
#include "FileContents.h"
#include "ProgramRunner.h"
#include "SessionLoopback.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The private game folder of a run; removed with the object.
class CNetGameFolder {
public:
    CNetGameFolder() : m_root(PrivateGameFolder()) {}
    ~CNetGameFolder()
    {
        std::error_code ec;
        if (!m_root.empty()) fs::remove_all(m_root, ec);
    }
    const fs::path& Root() const { return m_root; }
    std::string Ini() const { return ReadFileText(m_root / "data" / "KOLVANE.INI"); }

private:
    fs::path m_root;
};

ProgramRunOptions MenuRunOptions(const CNetGameFolder& folder, const std::string& script)
{
    ProgramRunOptions options;
    options.env["KOLVANE_ROOT"] = folder.Root().string();
    options.env["KOLVANE_TRACE"] = "1";
    // A session of its own, apart from any other run's on this machine.
    options.env["KOLVANE_NET_PORT"] = std::to_string(FreeUdpPort());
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
class CScript {
public:
    CScript& Then(const std::string& line, int nAfterMs = kNextMs)
    {
        m_nMs += nAfterMs;
        m_strText += std::to_string(m_nMs) + " " + line + "\n";
        return *this;
    }
    // A step in the same screen, a moment after the last.
    CScript& Also(const std::string& line) { return Then(line, 300); }
    CScript& Type(const std::string& text)
    {
        for (char ch : text) Then(std::string("key ") + ch, 200);
        return *this;
    }
    const std::string& Text() const { return m_strText; }

private:
    int m_nMs = kMenuUpMs - kNextMs;
    std::string m_strText;
};

// The places of the button menus (centres) and the screens' OK and Back.
const char* const kMultiPlayer = "click 320 206";
const char* const kJoin = "click 320 138";
const char* const kHost = "click 320 206";
const char* const kTcpIp = "click 320 70";
const char* const kMenuBack = "click 320 342";
const char* const kOK = "click 593 467";
const char* const kBack = "click 487 446";

TEST(ConnectScreensProgram, TheMenusAndTheTcpIpScreensOfAHostAndAGuest)
{
    CNetGameFolder folder;
    ASSERT_FALSE(folder.Root().empty());
    CScript script;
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
    CScript script;
    script.Then(kMultiPlayer).Then(kHost).Then(kTcpIp).Then("click 420 131").Type("HAL").Also(kOK);
    // The briefing room follows; the host has no camouflage yet, so his player set-up opens at
    // once and has only OK. He takes it, leaves the room (the TCP/IP screen comes back) and goes
    // Back; then a guest unchecks "Save", keeps the name shown and the empty address (a search
    // of the local network) and goes on; no session is found: the screen comes back.
    script.Then(kOK, 2 * kNextMs).Then(kBack).Then(kBack, 2 * kNextMs).Then(kMenuBack).Then(kJoin).Then(kTcpIp);
    script.Then("click 100 457").Also(kOK);
    script.Then(kBack, 2 * kNextMs).Then(kMenuBack).Then(kMenuBack).Then("close");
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
}

} // namespace
