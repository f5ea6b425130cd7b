// The match's key map as the camera reads it, and the mouse-camera mode keys.
#include "KeyTestFolder.h"

#include "input/CameraKeys.h"

#include "landscape/CameraController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> CameraKeys()
{
    return {GetCameraRaiseKey(), GetCameraLowerKey(), GetCameraZoomInKey(), GetCameraZoomOutKey()};
}

} // namespace

TEST(CameraKeys, DefaultsWithoutAMapNoneWithAnEmptyFileAndReadAgainAtMatchStart)
{
    KeyTestFolder folder;
    DeleteKeyMap();
    EXPECT_EQ(CameraKeys(), (std::vector<uint8_t>{209, 201, 199, 207}));
    // No file: a map of zeros, so no camera key at all.
    CreateKeyMap();
    ASSERT_NE(g_pKeyMap, nullptr);
    EXPECT_EQ(CameraKeys(), (std::vector<uint8_t>{0, 0, 0, 0}));
    folder.WriteKeyFile("");
    CreateKeyMap();
    EXPECT_EQ(CameraKeys(), (std::vector<uint8_t>{0, 0, 0, 0}));
    // A file written since is read by the next match start, as the match start makes the key map; the
    // modifier bytes do not matter to the camera.
    std::string image(356, '\0');
    const uint8_t keys[4][4] = {{30, 1, 0, 0}, {31, 0, 0, 0}, {32, 0, 1, 1}, {33, 0, 0, 0}};
    for (int n = 0; n < 4; ++n)
        for (int b = 0; b < 4; ++b) image[size_t(4 * (75 + n) + b)] = char(keys[n][b]);
    folder.WriteKeyFile(image);
    CreateKeyMap();
    EXPECT_EQ(CameraKeys(), (std::vector<uint8_t>{30, 31, 32, 33}));
    DeleteKeyMap();
    EXPECT_EQ(g_pKeyMap, nullptr);
    EXPECT_EQ(GetCameraRaiseKey(), 209);
}

TEST(CameraModeKeys, HoldTheRotateAndPanModesOutsideTheMapScroll)
{
    static std::vector<int32_t> s_modes;
    static int s_nCleared = 0;
    s_modes.clear();
    s_nCleared = 0;
    g_CameraModeHooks.pfnSetMode = [](int32_t n) {
        s_modes.push_back(n);
        GetCameraController()->m_nMode = n;
    };
    g_CameraModeHooks.pfnClearDragOptions = [] { ++s_nCleared; };
    GetCameraController()->m_nMode = 0;
    OnRotateModeKey(true, false);
    OnPanModeKey(false, true);      // pan pressed while rotate is held: straight to pan
    OnPanModeKey(true, false);      // pan released
    OnRotateModeKey(false, false);  // neither flag: nothing
    EXPECT_EQ(s_modes, (std::vector<int32_t>{2, 1, 0}));
    EXPECT_EQ(s_nCleared, 4);
    // The map scroll is left alone; only the drag options go.
    GetCameraController()->m_nMode = 5;
    OnRotateModeKey(true, false);
    OnPanModeKey(true, false);
    EXPECT_EQ(GetCameraController()->m_nMode, 5);
    EXPECT_EQ(s_modes.size(), 3u);
    EXPECT_EQ(s_nCleared, 6);
    g_CameraModeHooks = CameraModeHooks();
    // Without the controller's own switch the mode number is set directly.
    GetCameraController()->m_nMode = 0;
    OnRotateModeKey(true, false);
    EXPECT_EQ(GetCameraController()->m_nMode, 2);
    OnRotateModeKey(false, true);
    EXPECT_EQ(GetCameraController()->m_nMode, 0);
    DestroyCameraController();
}
