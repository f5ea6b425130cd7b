// The lobby window's own screens as a player meets them: the stand-in lobby server with a room,
// a game in it, a world ladder and an advert, and two games in lobby mode on 127.0.0.1 logged on
// with their saved details. Bob goes into the game; Alice, still in the room, looks for him with
// "Find" and her window follows the server's path into his game; she opens "World Ladder" and
// her place there becomes the rank the window reports; her banner shows the advert the server
// handed out, frame after frame, and a click on it opens its address (recorded headless); the
// arena texture the server announced to her window is fetched into her lobby folder.
#include "LobbyServerProcess.h"

#include "FileContents.h"

#include "MenuPlaces.h"
#include "NetGameFolder.h"
#include "ProgramRunner.h"
#include "QdlbWriter.h"
#include "ReferencePicture.h"
#include "SessionLoopback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The tree at (27, 66): the room on its first row, its game on the second. The command column
// at x 440..640: "Find" on row 1, "World Ladder" on row 2. The find-player window's name field;
// the banner at (9, 414) - (481, 478).
constexpr const char* kGameNode = "click 100 93";
constexpr const char* kFind = "click 540 101";
constexpr const char* kWorldLadder = "click 540 124";
constexpr const char* kNameField = "click 420 132";
constexpr const char* kBanner = "click 240 446";
constexpr RECT kBannerRect = {9, 414, 481, 478};
constexpr int kBannerShots = 24;

constexpr const char* kAdvertLink = "http://www.kolvane.example/spring";

// The stand-in server with its scenario (and the files beside it in its folder), and Alice's
// and Bob's games logged on to it with their saved details: one of them starts first, the other
// once the server's log says the text; both run their scripts to their ends.
struct LobbyPair {
    CNetGameFolder server, alice, bob;
    ProgramRun aliceRun, bobRun;
    std::string log;

    void Run(const std::string& scenario, bool bAliceFirst, const std::string& secondAfter,
             const std::string& aliceScript, const std::string& bobScript)
    {
        ASSERT_FALSE(server.Root().empty());
        ASSERT_FALSE(alice.Root().empty());
        ASSERT_FALSE(bob.Root().empty());
        const uint16_t nLobbyPort = FreeUdpPort();
        uint16_t nGamePort = FreeUdpPort();
        while (nGamePort == nLobbyPort) nGamePort = FreeUdpPort();
        const fs::path scenarioFile = server.Root() / "scenario.txt";
        std::ofstream(scenarioFile) << scenario;
        CLobbyServerProcess process(server.Root(), kLobbyName, nLobbyPort, {"--scenario=" + scenarioFile.string()});
        ASSERT_TRUE(process.AddUser("alice", "wonderland"));
        ASSERT_TRUE(process.AddUser("bob", "bobsecret"));
        ASSERT_TRUE(process.Start()) << process.Log();
        WriteSavedLobbyAccount(alice.Root(), nLobbyPort, "alice", "wonderland");
        WriteSavedLobbyAccount(bob.Root(), nLobbyPort, "bob", "bobsecret");
        const std::function<void()> runAlice = [&] {
            aliceRun = RunProgram(LobbyModeRun(alice.Root(), nGamePort, aliceScript, 180));
        };
        const std::function<void()> runBob = [&] {
            bobRun = RunProgram(LobbyModeRun(bob.Root(), nGamePort, bobScript, 180));
        };
        std::thread first(bAliceFirst ? runAlice : runBob);
        for (int i = 0; i < 12000 && process.Log().find(secondAfter) == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::thread second(bAliceFirst ? runBob : runAlice);
        first.join();
        second.join();
        process.Stop();
        log = process.Log();
        ASSERT_FALSE(aliceRun.timedOut) << aliceRun.err;
        ASSERT_FALSE(bobRun.timedOut) << bobRun.err;
        EXPECT_EQ(aliceRun.status, 0) << aliceRun.err;
        EXPECT_EQ(bobRun.status, 0) << bobRun.err;
    }
};

fs::path Shot(const CNetGameFolder& folder, int n) { return folder.Root() / ("banner" + std::to_string(n) + ".png"); }

// Bob goes into the game and stays there while Alice looks for him.
std::string BobScript()
{
    return WaitLine(1000, 60000, "Lobby tree refreshed: 2 items") + Line(3000, kGameNode) +
           WaitLine(3500, 30000, "Lobby tree: item 100 entered") + Line(45000, "close");
}

// Alice finds Bob (she is moved into his game), opens the world ladder and closes it, takes
// pictures of her banner over more than one round of its frames, and clicks it.
std::string AliceScript(const CNetGameFolder& folder)
{
    std::string s = WaitLine(1000, 60000, "Lobby tree refreshed: 2 items") + Line(7000, kFind) +
                    Line(9000, kNameField) + Line(9500, "key B") + Line(9700, "key O") + Line(9900, "key B") +
                    Line(11000, kOK) + WaitLine(12000, 30000, "Lobby window: \"Join Game\" shown") +
                    Line(14000, kWorldLadder) + Line(17000, kOK) +
                    WaitLine(18000, 30000, "Lobby window: world ladder place");
    // The advert's frames show 400, 400 and 800 ms: a picture every 150 ms for 3.6 s, two rounds
    // of them, sees each even when a loaded machine holds a frame back now and then.
    for (int i = 0; i < kBannerShots; ++i) s += Line(20000 + 150 * i, "screenshot " + Shot(folder, i).string());
    s += Line(24500, kBanner) + WaitLine(25000, 20000, "Web page to open:");
    // The click hands the focus to the browser; the game gets it back and leaves.
    return s + Line(26500, "activate") + Line(28500, "close");
}

// The banner's part of a picture where the advert is not transparent (the menu's animated
// background shows through the rest).
std::vector<uint32_t> BannerPixels(const kvtest::Picture& picture)
{
    const qdlb::Picture advert = qdlb::StarterAdvert();
    std::vector<uint32_t> pixels;
    for (int y = 0; y < advert.nHeight && kBannerRect.top + y < picture.height; ++y)
        for (int x = 0; x < advert.nWidth && kBannerRect.left + x < picture.width; ++x)
            if (advert.frames[0][size_t(y) * size_t(advert.nWidth) + size_t(x)] != advert.dwKey)
                pixels.push_back(
                    picture.pixels[size_t(kBannerRect.top + y) * size_t(picture.width) + size_t(kBannerRect.left + x)]);
    return pixels;
}

TEST(LobbyScreensProgram, FindLadderBannerAndArenaTextureFromTheWindow)
{
    LobbyPair run;
    ASSERT_FALSE(run.server.Root().empty());
    // The server's files beside its scenario: the starter advert and an arena texture.
    fs::copy_file(GameFolder() / "lobbyfiles" / "advert1.qdl", run.server.Root() / "advert1.qdl");
    const std::string floor(5000, '\x5A');
    std::ofstream(run.server.Root() / "floor.bmp", std::ios::binary) << floor;
    const std::string scenario = std::string("room 10 0 Lounge\ngame 100 10 Friday game\nadvert advert1.qdl 60 ") +
                                 kAdvertLink + "\narena floor.bmp\nladder bob 0 900 12\nladder alice 0 700 9\n";
    ASSERT_NO_FATAL_FAILURE(run.Run(scenario, false, "log-on of \"bob\"", AliceScript(run.alice), BobScript()));
    const std::string& log = run.log;
    const ProgramRun& alice = run.aliceRun;
    const ProgramRun& bob = run.bobRun;
    const CNetGameFolder& aliceFolder = run.alice;
    // Bob went into the game himself; Alice never clicked it: the path of her search took her
    // there, where she may join it.
    EXPECT_NE(bob.err.find("Lobby tree: item 100 entered"), std::string::npos) << bob.err;
    EXPECT_EQ(alice.err.find("Lobby tree: item 100 entered"), std::string::npos) << alice.err;
    EXPECT_NE(alice.err.find("Lobby window: \"Join Game\" shown"), std::string::npos) << alice.err;
    // Second in the world ladder, behind Bob.
    EXPECT_NE(alice.err.find("Lobby window: world ladder place 2"), std::string::npos) << alice.err;
    // The advert came as a file the window asked for, and its three frames showed in turn.
    EXPECT_NE(log.find("file \"advert1.qdl\""), std::string::npos) << log;
    // Each shot's banner by the order in which its picture first appeared (0, 1, 2).
    std::vector<std::vector<uint32_t>> frames;
    std::string order;
    for (int i = 0; i < kBannerShots; ++i) {
        kvtest::Picture picture;
        std::string error;
        ASSERT_TRUE(kvtest::ReadPngFile(Shot(aliceFolder, i), &picture, &error)) << error;
        const std::vector<uint32_t> banner = BannerPixels(picture);
        size_t n = std::find(frames.begin(), frames.end(), banner) - frames.begin();
        if (n == frames.size()) frames.push_back(banner);
        order += std::to_string(n) + ' ';
    }
    EXPECT_EQ(frames.size(), 3u) << "the banner shows each of the advert's three frames; the shots saw " << order;
    EXPECT_NE(alice.err.find(std::string("Web page to open: ") + kAdvertLink), std::string::npos) << alice.err;
    // The arena texture the window was told of came, and lies in the lobby folder for the next
    // match's level set-up.
    EXPECT_EQ(ReadFileText(aliceFolder.Root() / "lobby" / "floor.bmp"), floor) << log;
}

// The clans window from the lobby window's "Clans": Alice founds "wolves" in the create-clan
// screen; Bob, who logs on once it exists, chooses it in the list and joins it; Alice chooses
// her clan again until she sees him among its members, chooses his line (the second of the
// member list, by user id) and makes him the clan's administrator.
constexpr const char* kClans = "click 490 55";
constexpr const char* kCreateClan = "click 570 182";
constexpr const char* kJoinClan = "click 570 152";
constexpr const char* kFirstClan = "click 170 148";
constexpr const char* kSecondMember = "click 340 163";
constexpr const char* kMakeAdmin = "click 570 242";

std::string FounderScript()
{
    std::string s = WaitLine(1000, 60000, "Lobby tree refreshed: 2 items") + Line(3000, kClans) +
                    Line(6000, kCreateClan) + Line(8000, kNameField) + Line(8300, kNameField);
    int t = 8600;
    for (const char* pszKey : {"W", "O", "L", "V", "E", "S"}) s += Line(t += 150, std::string("key ") + pszKey);
    s += Line(10000, kOK) + WaitLine(10500, 20000, "The clans window holds clan");
    // Bob joins a while after: her clan chosen again and again shows its members as they are.
    for (int i = 0; i < 15; ++i) s += Line(14000 + 2000 * i, kFirstClan);
    return s + WaitLine(45000, 30000, "with 2 members") + Line(46000, kSecondMember) + Line(47000, kMakeAdmin) +
           Line(49000, "close");
}
std::string JoinerScript()
{
    // The clan chosen (twice, in case the list had not come yet) shows the join button.
    return WaitLine(1000, 60000, "Lobby tree refreshed: 2 items") + Line(3000, kClans) + Line(6000, kFirstClan) +
           Line(8000, kFirstClan) + WaitLine(8500, 20000, "The clans window holds clan 1") + Line(10000, kJoinClan) +
           Line(30000, "close");
}

TEST(LobbyScreensProgram, AClanIsFoundedJoinedAndHandedOverThroughClans)
{
    LobbyPair run;
    ASSERT_NO_FATAL_FAILURE(run.Run("room 10 0 Lounge\ngame 100 10 Friday game\n", true, "\"wolves\" made by user",
                                    FounderScript(), JoinerScript()));
    const std::string& log = run.log;
    const ProgramRun& alice = run.aliceRun;
    // The users' ids, as the server gave them at their log-ons.
    auto UserId = [&log](const std::string& name) {
        const std::string head = "log-on of \"" + name + "\" from DPID ";
        const size_t at = log.find(head);
        if (at == std::string::npos) return std::string("?");
        const size_t id = log.find("user id ", at);
        return id == std::string::npos ? std::string("?") : log.substr(id + 8, log.find('\n', id) - id - 8);
    };
    const std::string a = UserId("alice"), b = UserId("bob");
    // Founded, joined, and handed over by the founder's "make admin": Bob made administrator,
    // then Alice no longer one.
    for (const std::string& line : {"clan 1 \"wolves\" made by user " + a, "clan 1: operation 2 on user " + b + " by user " + b,
                                    "clan 1: operation 6 on user " + b + " by user " + b,
                                    "clan 1: operation 4 on user " + b + " by user " + a,
                                    "clan 1: operation 5 on user " + a + " by user " + a})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log << alice.err;
    EXPECT_EQ(log.find("not allowed"), std::string::npos) << log;
    EXPECT_NE(alice.err.find("The clans window holds clan 1 with 2 members"), std::string::npos) << alice.err;
}

} // namespace
