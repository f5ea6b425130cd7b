// A received arena texture on the arena of the next match, as its players meet it: the stand-in
// lobby server announces an arena texture of its files folder, and two games in lobby mode on
// 127.0.0.1, logged on with their saved details, fetch it into their lobby folders from their
// windows. The server then launches its game; both go through the briefing room into the match,
// whose level set-up takes the arena's texture from the lobby folder and says so in the trace
// (which runs past the front end). A picture of Alice's view, turned to the northern stand in
// the match, shows the arena in the received texture, not in the stadium's own.
#include "LobbyServerProcess.h"

#include "ArenaTexture.h"
#include "FileContents.h"
#include "MenuPlaces.h"
#include "NetGameFolder.h"
#include "ProgramRunner.h"
#include "ReferencePicture.h"
#include "SessionLoopback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A namespace of its own: the test programs may be built in batches of files, where the other
// lobby program tests' names would meet these.
namespace lobbyarena {

namespace fs = std::filesystem;

constexpr const char* kTexture = "floor.bmp";
// The game the server launches once both are logged on, a few seconds on (the windows ask for
// the announced file meanwhile).
constexpr const char* kScenario = "room 10 0 Lounge\ngame 100 10 Friday game\nlaunch 100 4 alice bob\narena floor.bmp\n";

constexpr LobbyProgramUser kUsers[] = {
    {"alice", "wonderland", "01chas11.bmp", "star.bmp"},
    {"bob", "bobsecret", "03chas11.bmp", "ring.bmp"}};

bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The room's ready box of line i.
std::string ReadyBox(int i) { return "click 27 " + std::to_string(73 + 28 * i + 14); }

// A right click on the map by its northern edge turns the camera there: the arena's northern
// stand fills the top of the view (the pointer stays on the map, where it scrolls nothing).
constexpr const char* kMapNorth = "550 334";

// The part of the view the northern stand fills, above the water (whose waves move on the real
// clock) and left of the resources' column.
struct Region {
    int left, top, width, height;
};
constexpr Region kStand = {0, 0, 520, 120};
kvtest::Picture Part(const kvtest::Picture& picture, const Region& r)
{
    kvtest::Picture part;
    part.width = std::min(r.width, picture.width - r.left);
    part.height = std::min(r.height, picture.height - r.top);
    for (int y = 0; y < part.height; ++y)
        for (int x = 0; x < part.width; ++x)
            part.pixels.push_back(picture.pixels[size_t(r.top + y) * size_t(picture.width) + size_t(r.left + x)]);
    return part;
}

// Lines of a script in the order of their times.
std::string InOrder(std::vector<std::pair<int, std::string>> lines)
{
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string s;
    for (const auto& [nMs, line] : lines) s += Line(nMs, line);
    return s;
}

// Each waits for the room (the launch's session joined), OKs his player set-up and gets ready;
// Alice, the host, takes Full Strategy, the options as they come and the first arena, and
// presses OK until the room lets her start. In the match Alice turns the camera to the northern
// stand and takes a picture of her view once the camera's filter has brought it to rest (it
// glides on for some seconds after the turn); both leave.
std::string AliceScript(const fs::path& shot)
{
    const int t = 1000;
    std::vector<std::pair<int, std::string>> lines = {
        {t + 2000, kSetupPlayStyle}, {t + 4000, kSetupFullStrategy}, {t + 6500, kSetupGameOptions}, {t + 9000, kOK},
        {t + 11000, kSetupArena},   {t + 14000, kOK},          {t + 16500, kOK},         {t + 19000, kOK},
        {t + 21500, ReadyBox(0)}};
    for (int i = 0; i < 6; ++i) lines.emplace_back(t + 24000 + 2000 * i, kOK);
    return WaitLine(0, 90000, "Front-end command 19005") + InOrder(lines) + WaitLine(t + 36000, 90000, "OnStartGame()") +
           Line(t + 39000, std::string("rbuttondown ") + kMapNorth) + Line(t + 39100, std::string("rbuttonup ") + kMapNorth) +
           Line(t + 48000, "screenshot " + shot.string()) + Line(t + 50000, "close");
}
std::string BobScript()
{
    const int t = 1000;
    return WaitLine(0, 90000, "Front-end command 19005") +
           InOrder({{t, kOK}, {t + 2500, kOK}, {t + 5000, kOK}, {t + 20000, ReadyBox(1)}}) +
           WaitLine(t + 21000, 90000, "OnStartGame()") + Line(t + 53000, "close");
}

TEST(LobbyArenaProgram, AReceivedArenaTextureCoversTheArenaOfTheNextMatch)
{
    CNetGameFolder serverFolder;
    CNetGameFolder folders[2];
    ASSERT_FALSE(serverFolder.Root().empty());
    for (const CNetGameFolder& folder : folders) ASSERT_FALSE(folder.Root().empty());
    const uint16_t nLobbyPort = FreeUdpPort();
    uint16_t nGamePort = FreeUdpPort();
    while (nGamePort == nLobbyPort) nGamePort = FreeUdpPort();
    const fs::path files = serverFolder.Root() / "files";
    fs::create_directories(files);
    const std::string texture = kvtest::ArenaTextureBytes();
    std::ofstream(files / kTexture, std::ios::binary) << texture;
    const fs::path scenario = serverFolder.Root() / "scenario.txt";
    std::ofstream(scenario) << kScenario;
    CLobbyServerProcess server(serverFolder.Root(), kLobbyName, nLobbyPort,
                               {"--scenario=" + scenario.string(), "--files=" + files.string()});
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(server.AddUser(kUsers[i].pszName, kUsers[i].pszPassword));
        WriteSavedLobbyAccount(folders[i].Root(), nLobbyPort, kUsers[i].pszName, kUsers[i].pszPassword);
        WritePlayerArt(folders[i].Root(), kUsers[i].pszCamo, kUsers[i].pszInsignia);
    }
    ASSERT_TRUE(server.Start()) << server.Log();
    const fs::path shot = folders[0].Root() / "arena.png";
    const std::string scripts[2] = {AliceScript(shot), BobScript()};
    ProgramRun runs[2];
    std::vector<std::thread> threads;
    for (size_t i = 0; i < 2; ++i) {
        threads.emplace_back([&, i] { runs[i] = RunProgram(LobbyModeRun(folders[i].Root(), nGamePort, scripts[i], 180)); });
        // The next starts once this one is logged on: the host is the first.
        const std::string logon = std::string("log-on of \"") + kUsers[i].pszName + "\"";
        for (int n = 0; n < 12000 && !Has(server.Log(), logon); ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (std::thread& t : threads) t.join();
    server.Stop();
    const std::string log = server.Log();
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(kUsers[i].pszName);
        const ProgramRun& run = runs[i];
        ASSERT_FALSE(run.timedOut) << run.err;
        EXPECT_FALSE(Has(run.err, "in vain")) << run.err;
        // The file came into the lobby folder before the match, whose level set-up took it
        // from there.
        EXPECT_EQ(ReadFileText(folders[i].Root() / "lobby" / kTexture), texture) << log;
        EXPECT_TRUE(Has(run.err, "\nOnStartGame()")) << run.err;
        const size_t at = run.err.find("Alternate Stadium Texture from: ");
        ASSERT_NE(at, std::string::npos) << run.err;
        const std::string line = run.err.substr(at, run.err.find('\n', at) - at);
        EXPECT_TRUE(line.ends_with(std::string("\\lobby\\") + kTexture)) << line;
        EXPECT_FALSE(Has(run.err, "Alternate Stadium Texture not found")) << run.err;
    }
    EXPECT_TRUE(Has(log, "game 100 started")) << log;
    kvtest::Picture picture;
    std::string error;
    ASSERT_TRUE(kvtest::ReadPngFile(shot, &picture, &error)) << error;
    const kvtest::Picture stand = Part(picture, kStand);
    // No exact picture here: on the real clock the camera's glide after the turn ends at a
    // point that depends on the frames' timing, and a pixel on a square's edge can differ
    // from run to run (the landscape tests' ArenaTexturePicture holds the exact pictures).
    // The stand wears the received squares, lit: much of it magenta, much green, which the
    // stadium's own crowd, boards and concrete never are.
    const kvtest::ArenaColourCount count = kvtest::CountArenaColours(stand);
    EXPECT_GT(count.nMagenta, stand.pixels.size() / 4);
    EXPECT_GT(count.nGreen, stand.pixels.size() / 4);
}

} // namespace lobbyarena
