// The match camera in the game program, headless: a saved game written by the match runner
// restored through "Load Game", then the camera keys of the key map (raise: Page Down, zoom
// in: Home) held for a moment each; the pictures of the raised and the zoomed view are pinned.
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// The human's two tanks stand still against the computer player's base.
const char* const kCameraMatch = "[Match]\nLevel=pocket\n"
                                 "[Profile]\nPlayStyle=1\nStyle=0\nTime.Total=5\nInitial.Credits=100000\n"
                                 "[Seat0]\nKind=scripted\nCountry=3\nUnits=5 -200 -150  5 -160 -150\n"
                                 "[Seat1]\nKind=computer\nCountry=5\n";
constexpr int kCameraSaveSlice = 4;

} // namespace

TEST(CameraProgram, TheCameraKeysRaiseAndZoomTheMatchCamera)
{
    const fs::path root = PrivateGameFolder();
    ASSERT_FALSE(root.empty());
    const ProgramRun saving = WriteRunnerSavedGame(root, "camera", kCameraMatch, kCameraSaveSlice);
    ASSERT_EQ(saving.status, 0) << saving.err;

    ProgramRunOptions options;
    options.args = {"/SINGLE"};
    options.env["KOLVANE_ROOT"] = root.string();
    options.timeoutSeconds = 240;
    // "Load Game", the saved game, "Load"; the pointer away from the edges; the camera comes to
    // rest; Page Down held for half a second, then Home.
    options.script = "5000 click 320 70\n"
                     "8500 click 320 158\n"
                     "9000 click 270 330\n"
                     "15000 move 320 200\n"
                     "31000 screenshot rest.png\n"
                     "31500 keydown VK_NEXT\n"
                     "32000 keyup VK_NEXT\n"
                     "34000 screenshot raised.png\n"
                     "34500 keydown VK_HOME\n"
                     "35000 keyup VK_HOME\n"
                     "37000 screenshot zoomed.png\n"
                     "37500 close\n";
    const ProgramRun run = RunProgram(options);
    std::error_code ec;
    fs::remove_all(root, ec);
    ASSERT_FALSE(run.timedOut) << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    const kvtest::Picture rest = run.Screenshot("rest.png"), raised = run.Screenshot("raised.png"), zoomed = run.Screenshot("zoomed.png");
    ASSERT_EQ(rest.pixels.size(), 640u * 480u) << run.err;
    EXPECT_NE(raised.pixels, rest.pixels) << "Page Down raises the camera";
    EXPECT_NE(zoomed.pixels, raised.pixels) << "Home zooms toward the point under the pointer";
    kvtest::ExpectReferencePicture(std::string(KV_PROGRAM_TEST_DIR) + "/ref", "camera_raised", raised,
                                   ScreenshotChecksum);
    kvtest::ExpectReferencePicture(std::string(KV_PROGRAM_TEST_DIR) + "/ref", "camera_zoomed", zoomed,
                                   ScreenshotChecksum);
}
