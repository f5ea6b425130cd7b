// The level viewer run headless over the starter landscapes: what it shows is compared
// pixel for pixel with the pictures in tests/landscape/ref.
#include "ProgramRunner.h"
#include "ReferencePicture.h"

#include "landscape/LandscapeFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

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
    // Just above the stadium, near the horizon, the sky shows the level's haze, the pale blue
    // 0xAAC4E2 its source gives (red and blue in their places); high up it is a deeper blue.
    const kvtest::Picture shot = run.Screenshot("lakeland.png");
    ASSERT_EQ(shot.pixels.size(), 640u * 480u);
    const uint32_t sky = shot.pixels[140u * 640u + 320u];
    EXPECT_NEAR(int(sky >> 16 & 0xFF), 0xAA, 8);
    EXPECT_NEAR(int(sky >> 8 & 0xFF), 0xC4, 8);
    EXPECT_NEAR(int(sky & 0xFF), 0xE2, 8);
    int deepest = 0;   // the most blue over red along the top row (clouds there are white)
    for (uint32_t x = 0; x < 640u; ++x) {
        const uint32_t high = shot.pixels[x];
        deepest = std::max(deepest, int(high & 0xFF) - int(high >> 16 & 0xFF));
    }
    EXPECT_GT(deepest, int(sky & 0xFF) - int(sky >> 16 & 0xFF) + 24);
}

// A flight: back from the stadium with the arrow key, a turn with Ctrl + Left, the pointer resting on
// the left edge, then Space + Up (the drag of the second view); the picture is taken once
// the camera has come to rest.
TEST(LevelViewPictures, ScriptedFlight)
{
    const std::string script =
        "600 keydown VK_DOWN\n"
        "1100 keyup VK_DOWN\n"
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

// The spline camera flown with its own keys: Right moves it sideways, Page Up raises it.
TEST(LevelViewPictures, SplineCameraFlownWithItsKeys)
{
    const std::string script =
        "500 keydown VK_RIGHT\n"
        "900 keyup VK_RIGHT\n"
        "1000 keydown VK_PRIOR\n"
        "1300 keyup VK_PRIOR\n"
        "4000 screenshot flown.png\n"
        "4100 close\n";
    const ProgramRun run = RunViewer({"pocket", "spline"}, script);
    ASSERT_EQ(run.status, 0) << run.err;
    ExpectShot(run, "flown.png", "pocket_spline_flown");
}

TEST(LevelViewPictures, AMissingLevelEndsWithAReason)
{
    const ProgramRun run = RunViewer({"nosuchlevel"}, "5000 close\n");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("nosuchlevel"), std::string::npos) << run.err;
}

} // namespace

namespace {

// A copy of the small starter landscape, changed by the caller, written to a file of the
// test's own.
std::string WriteChangedPocket(const std::string& name, void (*change)(CLandscapeFile*))
{
    CLandscapeFile level;
    EXPECT_EQ(level.Load((GameFolder() / "pocket.LND").string().c_str()), 1);
    change(&level);
    const std::vector<uint8_t> bytes = level.SaveToBytes();
    const std::string path = testing::TempDir() + name + "_" + std::to_string(getpid()) + ".lnd";
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return path;
}

ProgramRun RunViewerTraced(const std::string& path)
{
    ProgramRunOptions options;
    options.program = "lndview";
    options.args = {path};
    // The missing model's box is answered with Return ("OK"): the load goes on without it.
    options.script = "3000 key VK_RETURN\n20000 close\n";
    options.env["KOLVANE_TRACE"] = "1";
    return RunProgram(options);
}

} // namespace

// A tile model missing from the level library: the tile build stops with the reason, no
// landscape is left behind and the viewer ends instead of drawing a scene without ground.
TEST(LevelViewFailures, AMissingTileModelFailsTheSceneBuild)
{
    // The small level has sixteen tiles: a seventeenth has no model in its library.
    const std::string path = WriteChangedPocket("seventeen_tiles", [](CLandscapeFile* p) { p->m_nTiles = 17; });
    const ProgramRun run = RunViewerTraced(path);
    std::remove(path.c_str());
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("pocket016.a3d"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("could not be built"), std::string::npos) << run.err;
}

TEST(LevelViewFailures, ALevelNameWithPathPartsIsRefused)
{
    const std::string path = WriteChangedPocket("path_name", [](CLandscapeFile* p) {
        std::snprintf(p->m_szName, sizeof p->m_szName, "..\\pocket");
    });
    const ProgramRun run = RunViewerTraced(path);
    std::remove(path.c_str());
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("not a plain name"), std::string::npos) << run.err;
}
