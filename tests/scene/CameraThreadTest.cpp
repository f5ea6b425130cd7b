// Keyboard steps on their own thread against the frames of the main thread: each frame
// takes the camera's lock for its update, reads the matrices to draw and marks the view
// changed, while the keyboard thread steps the camera with held keys. Built with
// -DKOLVANE_TSAN=ON the test runs under ThreadSanitizer.
#include "Camera.h"
#include "CameraKeyThread.h"

#include "StatsOverlay.h"

#include "win/dinput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>

namespace {

class RollingGround : public CLandscapeBase {
public:
    float GetHeight(float x, float z, float fDefault) override
    {
        return std::fabs(x) < 2000.0f && std::fabs(z) < 2000.0f ? 20.0f * std::sin(x * 0.01f) * std::cos(z * 0.01f)
                                                                    : fDefault;
    }
    float GetBaseHeight() override { return 20.0f; }
    void GetExtent(float* pX0, float* pZ0, float* pX1, float* pZ1) override
    {
        *pX0 = *pZ0 = -2000.0f;
        *pX1 = *pZ1 = 2000.0f;
    }
};

TEST(CameraThreads, KeyboardStepsAgainstFrames)
{
    CCamera* pSaved = g_pCurrentCamera;
    const float fSavedRate = g_StatsOverlay.m_fFrameRate, fSavedSum = g_StatsOverlay.m_fFrameRateSum;
    const int32_t nSavedFrames = g_StatsOverlay.m_nFrames, nSavedAtMeasure = g_StatsOverlay.m_nFramesAtMeasure,
                  nSavedSamples = g_StatsOverlay.m_nFrameRateSamples;
    const uint32_t dwSavedTime = g_StatsOverlay.m_dwTime, dwSavedMeasure = g_StatsOverlay.m_dwMeasureTime;
    RollingGround ground;
    CSplineCamera camera;
    camera.m_dwCamFlags |= CAMF_ACTIVE;
    camera.SetScene(&ground, nullptr);

    // The held keys change every few polls: moves, orbits, zooms, turns and nothing.
    static const int kPatterns[][3] = {
        {DIK_UP, 0, 0},           {DIK_LCONTROL, DIK_LEFT, 0}, {DIK_LMENU, DIK_DOWN, 0},
        {DIK_PRIOR, DIK_RIGHT, 0}, {0, 0, 0},                   {DIK_LCONTROL, DIK_LSHIFT, DIK_LEFT},
        {DIK_NEXT, DIK_ADD, 0},
    };
    std::atomic<uint32_t> dwPoll{0};
    CCameraKeyThread keyboard;
    ASSERT_TRUE(keyboard.Start(
        &camera,
        [&](uint8_t* pState) {
            const int(&keys)[3] = kPatterns[(dwPoll.fetch_add(1) / 5) % std::size(kPatterns)];
            for (int k : keys)
                if (k)
                    pState[k] = 0x80;
        },
        0));
    EXPECT_EQ(1, g_bKeyboardThreadRunning.load());

    // A unit the main thread moves and the camera follows now and then.
    C3DObject unit;
    unit.aBox[7] = Vec3(1, 6, 1);

    const uint32_t dwStart = timeGetTime();
    float fSum = 0.0f;
    int nFrames = 0;
    while (keyboard.GetStepCount() < 2000 || nFrames < 2000) {
        unit.SetPosition(float(nFrames % 300), 0.0f, float(nFrames % 170));
        if (nFrames % 50 == 0)
            camera.LookAtObject(&unit, timeGetTime());
        {
            CCameraLock lock(camera);
            g_bCameraFrame = 1;
            camera.Update(timeGetTime());
        }
        // What the render reads: the view matrix and the position.
        const C3DMatrix view = camera.GetViewMatrix();
        Vec3 p;
        camera.GetPosition(&p);
        fSum += view._41 + view._43 + p.y;
        camera.m_bChanged = 1;
        g_StatsOverlay.Update(dwStart + uint32_t(nFrames) * 1000);
        ++nFrames;
    }
    keyboard.Stop();
    EXPECT_EQ(0, g_bKeyboardThreadRunning.load());
    EXPECT_FALSE(keyboard.IsRunning());
    EXPECT_TRUE(std::isfinite(fSum));
    EXPECT_GE(camera.m_mCamera._42, ground.GetHeight(camera.m_mCamera._41, camera.m_mCamera._43, -1e9f) + 4.99f)
        << "the camera stays above the ground";

    g_bCameraFrame = 0;
    g_pCurrentCamera = pSaved;
    g_StatsOverlay.m_fFrameRate = fSavedRate;
    g_StatsOverlay.m_fFrameRateSum = fSavedSum;
    g_StatsOverlay.m_nFrames = nSavedFrames;
    g_StatsOverlay.m_nFramesAtMeasure = nSavedAtMeasure;
    g_StatsOverlay.m_nFrameRateSamples = nSavedSamples;
    g_StatsOverlay.m_dwTime = dwSavedTime;
    g_StatsOverlay.m_dwMeasureTime = dwSavedMeasure;
}

TEST(CameraThreads, KeyThreadNeedsACameraAndASource)
{
    CCameraKeyThread keyboard;
    EXPECT_FALSE(keyboard.Start(nullptr, [](uint8_t*) {}, 1));
    EXPECT_FALSE(keyboard.IsRunning());
    keyboard.Stop();
}

} // namespace
