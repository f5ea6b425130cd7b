// The level viewer run headless over the starter landscapes: what it shows is compared
// pixel for pixel with the pictures in tests/landscape/ref.
#include "ProgramRunner.h"
#include "ReferencePicture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

ProgramRun RunViewer(const std::vector<std::string>& args, const std::string& script)
{
    ProgramRunOptions options;
    options.program = "lndview";
    options.args = args;
    options.script = script;
    return RunProgram(options);
}

void ExpectShot(const ProgramRun& run, const std::string& file, const std::string& name)
{
    const kvtest::Picture shot = run.Screenshot(file);
    ASSERT_EQ(shot.pixels.size(), 640u * 480u) << run.err;
    kvtest::ExpectReferencePicture(std::string(KV_LANDSCAPE_TEST_DIR) + "/ref", name, shot);
}

TEST(LevelViewPictures, SmallLevelFromTheSplineCamera)
{
    const ProgramRun run = RunViewer({"pocket", "spline"}, "500 screenshot pocket.png\n600 close\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectShot(run, "pocket.png", "pocket_spline");
}

// The terrain camera over the eight-player level: sky, stadium, trees and rocks.
TEST(LevelViewPictures, LargeLevelFromTheTerrainCamera)
{
    const ProgramRun run = RunViewer({"lakeland"}, "500 screenshot lakeland.png\n600 close\n");
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectShot(run, "lakeland.png", "lakeland_terrain");
}

// A flight: forward with the arrow key, a turn with Ctrl + Left, the pointer resting on
// the left edge, then Space + Up (the drag of the second view); the picture is taken once
// the camera has come to rest.
TEST(LevelViewPictures, ScriptedFlight)
{
    const std::string script =
        "600 keydown VK_UP\n"
        "1100 keyup VK_UP\n"
        "1200 keydown VK_CONTROL\n"
        "1210 keydown VK_LEFT\n"
        "1460 keyup VK_LEFT\n"
        "1470 keyup VK_CONTROL\n"
        "1600 move 0 240\n"
        "1900 move 320 240\n"
        "6100 keydown VK_SPACE\n"
        "6110 keydown VK_UP\n"
        "6500 keyup VK_UP\n"
        "6510 keyup VK_SPACE\n"
        "9000 screenshot flight.png\n"
        "9100 close\n";
    const ProgramRun run = RunViewer({"lakeland"}, script);
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectShot(run, "flight.png", "lakeland_flight");
}

TEST(LevelViewPictures, AMissingLevelEndsWithAReason)
{
    const ProgramRun run = RunViewer({"nosuchlevel"}, "5000 close\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("nosuchlevel"), std::string::npos) << run.err;
}

} // namespace
