// The building rotation tool in the game program, headless: a saved game written by the match
// runner with the human's power station standing, restored through "Load Game"; the station
// (selected as the match comes back) is turned with the command panel's position button, the
// ghost following the pointer, and a click sends its new heading, which the station takes.
// A right click on a second opening cancels it.
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The human's truck (object 3, after his initial truck and scout car) raises a power station
// (unit record 3) at once at the level's place for it beside his entry door, which the camera
// looks at; the other seat idles.
const char* const kBuildingMatch = "[Match]\nLevel=pocket\n"
                                   "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\nInitial.Credits=100000\n"
                                   "[Seat0]\nKind=scripted\nCountry=3\nUnits=3 -330 -200\n"
                                   "[Seat1]\nKind=idle\nCountry=5\n"
                                   "[Script]\n1 0 build 3 -300 -220\n";
constexpr int kBuildingSaveSlice = 150;


// The command panel's position button: order cell (2, 0) above the button bar.
const char* const kPosition = "128 404";
// The power station on the screen as the restored match shows it.
const char* const kStation = "455 190";

struct ToolCommand {
    int nType, nObject;
};
std::vector<ToolCommand> ToolCommands(const std::string& trace)
{
    std::vector<ToolCommand> out;
    const std::string key = "The building tool sends command ";
    for (size_t at = trace.find(key); at != std::string::npos; at = trace.find(key, at + 1)) {
        ToolCommand c{};
        if (std::sscanf(trace.c_str() + at + key.size(), "%d for object %d", &c.nType, &c.nObject) == 2)
            out.push_back(c);
    }
    return out;
}

} // namespace

TEST(BuildingToolProgram, APowerStationIsTurnedWithTheRotationTool)
{
    const fs::path root = PrivateGameFolder();
    ASSERT_FALSE(root.empty());
    const ProgramRun saving = WriteRunnerSavedGame(root, "turn", kBuildingMatch, kBuildingSaveSlice);
    ASSERT_EQ(saving.status, 0) << saving.err;

    ProgramRunOptions options = GameMenuRunOptions(root, 300);
    // "Load Game", the saved game, "Load"; the position button; the pointer goes round the
    // station, a left click confirms. Then the tool again, cancelled with a right click.
    options.script = std::string("5000 click 320 70\n"
                                 "8500 click 320 158\n"
                                 "9000 click 270 330\n"
                                 "20000 click ") + kStation + "\n"
                     "20500 screenshot selected.png\n"
                     "21000 click " + kPosition + "\n"
                     "21500 move 420 120\n"
                     "22000 move 440 130\n"
                     "23000 screenshot turning.png\n"
                     "24000 click 440 130\n"
                     "30000 screenshot turned.png\n"
                     "31000 click " + kPosition + "\n"
                     "31500 move 200 300\n"
                     "32000 rbuttondown 200 300\n"
                     "32200 rbuttonup 200 300\n"
                     "34000 close\n";
    const ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_NE(run.err.find("BeginSavedGame(turn-" + std::to_string(kBuildingSaveSlice) + ", 1)"), std::string::npos) << run.err;
    const std::vector<ToolCommand> sent = ToolCommands(run.err);
    ASSERT_EQ(sent.size(), 2u) << run.err;
    EXPECT_EQ(sent[0].nType, 88);
    EXPECT_EQ(sent[1].nType, 102) << "the right click cancels";
    EXPECT_EQ(sent[0].nObject, sent[1].nObject);
    const kvtest::Picture selected = run.Screenshot("selected.png"), turning = run.Screenshot("turning.png"),
                          turned = run.Screenshot("turned.png");
    for (const kvtest::Picture* p : {&selected, &turning, &turned}) ASSERT_EQ(p->pixels.size(), 640u * 480u) << run.err;
    // The station as it stood and as it stands after the turn.
    auto station = [](const kvtest::Picture& shot) {
        std::vector<uint32_t> out;
        for (int y = 150; y < 230; ++y)
            for (int x = 400; x < 530; ++x) out.push_back(shot.pixels[size_t(y) * 640 + size_t(x)]);
        return out;
    };
    EXPECT_NE(station(selected), station(turned)) << "the station turned";
    // The ghost over the station and the turning cursor, then the station turned.
    kvtest::ExpectReferencePicture(std::string(KV_PROGRAM_TEST_DIR) + "/ref", "building_tool_turning", turning,
                                   ScreenshotChecksum);
    kvtest::ExpectReferencePicture(std::string(KV_PROGRAM_TEST_DIR) + "/ref", "building_tool_turned", turned,
                                   ScreenshotChecksum);
    std::error_code ec;
    if (!::testing::Test::HasFailure()) fs::remove_all(root, ec);
}

