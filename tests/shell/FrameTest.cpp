// The frame's helpers: sine-wave sets, the camera shake, and the screen capture on the
// headless display.
#include "ShellTestFolder.h"

#include "3derr.h"
#include "3dmath.h"
#include "EngineConfig.h"
#include "bmpconv.h"
#include "directx.h"
#include "shell/Shell.h"
#include "input/CameraController.h"
#include "landscape/MainView.h"
#include "landscape/TerrainCamera.h"
#include "match/MatchGlobals.h"
#include "match/Replay.h"
#include "surface.h"

#include "win/devicedesc.h"
#include "win/platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

TEST(SineWaves, SetIsTheMeanOfItsTerms)
{
    SineWaveSet set;
    EXPECT_EQ(set.Evaluate(1.0f), 0.0f);
    set.terms.push_back({1.0f, 1.0f, 0.0f});
    set.terms.push_back({3.0f, 0.0f, 1.5707964f});
    EXPECT_NEAR(set.Evaluate(0.5f), (std::sin(0.5f) + 3.0f) / 2.0f, 1e-5);

    std::vector<SineWaveSet> sets;
    GenerateSineWaveSets(3, 10, sets, 0.2f, 10.0f, RandUnit, RandUnit);
    ASSERT_EQ(sets.size(), 3u);
    for (const SineWaveSet& s : sets) {
        ASSERT_EQ(s.terms.size(), 10u);
        for (const SineWaveTerm& t : s.terms) {
            EXPECT_GE(t.fAmplitude, 0.0f);
            EXPECT_LE(t.fAmplitude, 1.0f);
            EXPECT_GE(t.fFrequency, 0.2f);
            EXPECT_LE(t.fFrequency, 10.2f);
            EXPECT_GE(t.fPhase, 0.0f);
            EXPECT_LE(t.fPhase, 6.2831855f);
        }
    }
}

TEST(CameraShake, NoSourcesKeepsThePlace)
{
    ResetCameraShake();
    g_bCameraShake = 1;
    C3DMatrix m;
    m._41 = 100.0f;
    m._42 = 50.0f;
    m._43 = -20.0f;
    ASSERT_TRUE(ShakeCameraMatrix(&m, 1000));
    EXPECT_EQ(m._41, 100.0f);
    EXPECT_EQ(m._42, 50.0f);
    EXPECT_EQ(m._43, -20.0f);
    EXPECT_NEAR(m._11, 1.0f, 1e-5);
    EXPECT_NEAR(m._22, 1.0f, 1e-5);
}

TEST(CameraShake, SourceAtTheCameraGivesNoNaN)
{
    ResetCameraShake();
    g_bCameraShake = 1;
    C3DMatrix m;
    const float at[3] = {0.0f, 0.0f, 0.0f};
    AddShakeSource(at, 5.0f);
    ASSERT_TRUE(ShakeCameraMatrix(&m, 50));
    for (int i = 0; i < 16; ++i) EXPECT_FALSE(std::isnan((&m._11)[i])) << i;
}

TEST(CameraShake, SourcesDecayAndGo)
{
    ResetCameraShake();
    g_bCameraShake = 1;
    const float at[3] = {10.0f, 0.0f, 0.0f};
    AddShakeSource(at, 0.04f);
    C3DMatrix m;
    ShakeCameraMatrix(&m, 101);  // first decay: 0.04 -> 0.0316
    ASSERT_EQ(g_ShakeSources.size(), 1u);
    EXPECT_NEAR(g_ShakeSources[0].fAmplitude, 0.0316f, 1e-5);
    EXPECT_GT(std::fabs(m._41) + std::fabs(m._42) + std::fabs(m._43), 0.0f);  // pushed away
    ShakeCameraMatrix(&m, 150);  // within 100 ms: no decay
    EXPECT_EQ(g_ShakeSources.size(), 1u);
    ShakeCameraMatrix(&m, 202);  // below 0.035: removed
    EXPECT_TRUE(g_ShakeSources.empty());

    // Shaking off: the sources are dropped and the matrix is left alone.
    AddShakeSource(at, 1.0f);
    g_bCameraShake = 0;
    C3DMatrix still;
    EXPECT_FALSE(ShakeCameraMatrix(&still, 400));
    EXPECT_TRUE(g_ShakeSources.empty());
    g_bCameraShake = 1;
}

TEST(ScreenCapture, NamesFillTheFirstGapAndThePictureIsUpright)
{
    const ShellTestFolders& folders = ShellFolders();
    PlatformUseBackend(PlatformBackend::Headless);
    std::filesystem::remove_all(folders.data + "/screenshots");
    KvResetDeviceDescription();
    WriteHostFile(folders.game + "/3ZUDE.CFG", "[Config]\nDevice=3\nWidth=640\nHeight=480\nBitDepth=16\nFullscreen=1\n");
    SetEngineConfigPath("");
    ASSERT_TRUE(ReadEngineConfig(&g_EngineConfig));
    g_bFullScreen = 1;
    g_hwndMain = reinterpret_cast<HWND>(uintptr_t(0x4711));
    ASSERT_EQ(InitDirectDraw(), 1) << GetErrorContextText();
    ASSERT_EQ(SetCooperativeLevel(), 1);
    int nMode = -1;
    ASSERT_EQ(FindDisplayMode(640, 480, 16, &nMode), 1);
    ASSERT_EQ(SetModeByIndex(nMode), 1);
    CSurface back;
    back.Attach(g_lpBackBuffer);
    ASSERT_TRUE(back.Fill(RGB(0, 0, 255)));
    ASSERT_TRUE(back.FillBox(0, 0, 639, 9, RGB(255, 0, 0)));  // a red band along the top

    const std::string first = CaptureScreen();
    EXPECT_NE(first.find("cap00001.bmp"), std::string::npos) << first;
    EXPECT_NE(CaptureScreen().find("cap00002.bmp"), std::string::npos);
    EXPECT_NE(CaptureScreen().find("cap00003.bmp"), std::string::npos);
    std::filesystem::remove(folders.data + "/screenshots/cap00002.bmp");
    EXPECT_NE(CaptureScreen().find("cap00002.bmp"), std::string::npos);

    SurfaceDib view;
    ASSERT_TRUE(ReadBitmapFileAt((folders.data + "/screenshots/cap00001.bmp").c_str(), 0, &view));
    ASSERT_EQ(view.pbmi->bmiHeader.biBitCount, 24);
    ASSERT_EQ(view.pbmi->bmiHeader.biWidth, 640);
    ASSERT_EQ(view.GetHeight(), 480);
    // The file is bottom-up: the top row of the screen is the last row of the file.
    const bool bBottomUp = view.pbmi->bmiHeader.biHeight > 0;
    const LONG pitch = view.lPitch > 0 ? view.lPitch : 640 * 3;
    const uint8_t* pTop = static_cast<const uint8_t*>(view.pvBits) + (bBottomUp ? 479 : 0) * pitch;
    const uint8_t* pBottom = static_cast<const uint8_t*>(view.pvBits) + (bBottomUp ? 0 : 479) * pitch;
    EXPECT_GE(pTop[2], 248);    // red of the top row (5 bits of red)
    EXPECT_EQ(pTop[0], 0);
    EXPECT_GE(pBottom[0], 248); // blue of the bottom row
    EXPECT_EQ(pBottom[2], 0);
    EXPECT_TRUE(bBottomUp);
    view.Free();
    back.m_lpSurface = nullptr;
    DoneDirectX();
    g_hwndMain = nullptr;
    std::filesystem::remove(folders.game + "/3ZUDE.CFG");
    SetEngineConfigPath("");
}

namespace {
// The playback's camera record.
uint8_t* const g_abRecord = ReplayCameraRecord();

void PutWord(size_t at, uint32_t v) { std::memcpy(g_abRecord + at, &v, 4); }
void PutFloat(size_t at, float f) { std::memcpy(g_abRecord + at, &f, 4); }
} // namespace

TEST(RecordedView, OnlyDuringPlaybackAndOnlyThePartsPresent)
{
    g_bAltView = 0;
    // The main terrain camera that the recorded view turns (without a height field its place
    // is clamped to the origin: the record's turn and distance show what was applied).
    _Terrain_Camera* pCamera = g_CameraController->Camera();
    pCamera->Set_Rotation(Vec3(0.25f, 0.5f, 0.0f));
    pCamera->Set_Distance(100.0f);
    const auto turn = [pCamera] {
        Vec3 v;
        pCamera->Get_Rotation(&v);
        return std::vector<float>{v.x, v.y, pCamera->_Distance};
    };
    // Flags 2 and 16: the yaw, then the distance, right after the flags word.
    std::memset(g_abRecord, 0, kCameraRecordSize);
    PutWord(0, 68);
    PutWord(4, 24);
    PutWord(12, 2 | 16);
    PutFloat(16, 1.25f);
    PutFloat(20, 250.0f);

    // A recording match: F3 changes nothing.
    g_bRecordReplay = 1;
    EXPECT_FALSE(ToggleAlternateView());
    EXPECT_EQ(turn(), (std::vector<float>{0.25f, 0.5f, 100.0f}));

    g_bRecordReplay = 0;
    g_nAISlice = 5;
    EXPECT_TRUE(ToggleAlternateView());
    // No pitch in the record: the camera keeps its own.
    EXPECT_EQ(turn(), (std::vector<float>{0.25f, 1.25f, 250.0f}));
    EXPECT_FALSE(ToggleAlternateView());

    // Before the first slice the record is emptied instead.
    pCamera->Set_Rotation(Vec3(0.25f, 0.5f, 0.0f));
    pCamera->Set_Distance(100.0f);
    g_nAISlice = 0;
    EXPECT_TRUE(ToggleAlternateView());
    EXPECT_EQ(turn(), (std::vector<float>{0.25f, 0.5f, 100.0f}));
    uint32_t dwSize = 0, dwFlags = 1;
    std::memcpy(&dwSize, g_abRecord + 4, 4);
    std::memcpy(&dwFlags, g_abRecord + 12, 4);
    EXPECT_EQ(dwSize, 12u);
    EXPECT_EQ(dwFlags, 0u);
    ToggleAlternateView();

    // A record whose parts do not fit its size is not applied.
    PutWord(4, 20);
    PutWord(12, 31);
    CameraRecordValues values;
    EXPECT_FALSE(ParseCameraRecord(g_abRecord, sizeof(g_abRecord), &values));
    g_bRecordReplay = 1;
    std::memset(g_abRecord, 0, kCameraRecordSize);
    g_CameraController.Release();
    ClearCameraEdgeLists();
}
