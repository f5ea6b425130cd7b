// The match's key map as the camera reads it, and the mouse-camera mode keys.
#include "KeyTestFolder.h"

#include "input/CameraKeys.h"

#include "input/CameraController.h"
#include "landscape/MainView.h"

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
    struct Step {
        const char* what;
        bool bRotate;    // the rotate key, else the pan key
        bool bFirst, bSecond;
        int32_t nMode;   // the controller's mode afterwards
    };
    const Step steps[] = {
        {"rotate pressed", true, true, false, 2},
        {"pan pressed while rotate is held: straight to pan", false, false, true, 1},
        {"pan released", false, true, false, 0},
        {"neither flag: nothing", true, false, false, 0},
        {"rotate pressed again", true, true, false, 2},
        {"rotate released", true, false, true, 0},
    };
    g_CameraController.Get()->m_nMode = 0;
    for (const Step& s : steps) {
        if (s.bRotate)
            OnRotateModeKey(s.bFirst, s.bSecond);
        else
            OnPanModeKey(s.bFirst, s.bSecond);
        EXPECT_EQ(g_CameraController.Get()->m_nMode, s.nMode) << s.what;
    }
    // The map scroll is left alone.
    g_CameraController.Get()->m_nMode = 5;
    OnRotateModeKey(true, false);
    OnPanModeKey(true, false);
    EXPECT_EQ(g_CameraController.Get()->m_nMode, 5);
    g_CameraController.Release();
    ClearCameraEdgeLists();
}
