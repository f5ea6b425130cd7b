// The frame's hold on the main camera: its update and shake run under the camera's lock
// (so a keyboard step on another thread never sees half of them), the update rebuilds the
// camera matrix, and the next render redraws the main view.
#include "Camera.h"
#include "shell/Shell.h"
#include "shell/ShellSeams.h"
#include "gui/ToolkitShellHooks.h"
#include "3dmath.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

bool g_bLockedDuringUpdate = false;
uint8_t g_bFrameFlagDuringUpdate = 0;

bool HeldByAnotherThread(CCamera& camera)
{
    bool bFree = false;
    std::thread probe([&] {
        bFree = camera.m_pLock->try_lock();
        if (bFree)
            camera.m_pLock->unlock();
    });
    probe.join();
    return !bFree;
}

void RecordingUpdate(DWORD)
{
    g_bLockedDuringUpdate = HeldByAnotherThread(g_Cameras[0]);
    g_bFrameFlagDuringUpdate = g_bCameraFrame;
}

} // namespace

TEST(CameraFrame, UpdateRunsUnderTheMainCameraLockAndTheViewIsRedrawn)
{
    ResetShellSeams();
    g_ShellSeams.render.pfnUpdateCameras = RecordingUpdate;
    const int32_t bReady = g_bScreenReady;
    g_bScreenReady = 1;
    g_bCameraFrame = 0;
    g_Cameras[0].m_bChanged = 0;

    RunFrame(nullptr);

    EXPECT_TRUE(g_bLockedDuringUpdate);
    EXPECT_EQ(1, g_bFrameFlagDuringUpdate);
    EXPECT_FALSE(HeldByAnotherThread(g_Cameras[0])) << "released after the frame";
    EXPECT_EQ(1, g_Cameras[0].m_bChanged);

    g_bScreenReady = bReady;
    g_bCameraFrame = 0;
    ResetShellSeams();
}

namespace {
DWORD g_dwShakeTime = 0;
DWORD ShakeClock() { return g_dwShakeTime; }
} // namespace

// With the program's render hooks the shake moves the main camera itself, and its view
// matrix stays the inverse of its placement.
TEST(CameraFrame, ShakeMovesTheMainCamera)
{
    ResetShellSeams();
    InstallRenderShellHooks();
    g_ShellSeams.match.pfnGameTime = ShakeClock;
    ResetCameraShake();
    g_bCameraShake = 1;
    const C3DMatrix mSaved = g_Cameras[0].m_mCamera;
    const C3DMatrix mSavedView = g_Cameras[0].m_mView;
    C3DMatrix mPlace;
    mPlace._41 = 100.0f;
    mPlace._42 = 40.0f;
    mPlace._43 = 100.0f;
    g_Cameras[0].m_mCamera = mPlace;
    const float afBlast[3] = {110.0f, 40.0f, 100.0f};
    AddShakeSource(afBlast, 1.0f);

    g_dwShakeTime = 0;
    ApplyCameraShake();
    g_dwShakeTime = 50;
    ApplyCameraShake();

    const C3DMatrix& m = g_Cameras[0].m_mCamera;
    EXPECT_LT(m._41, 100.0f) << "pushed away from the blast";
    C3DMatrix mProduct;
    MatrixMultiply(&mProduct, &m, &g_Cameras[0].m_mView);
    EXPECT_NEAR(mProduct._11, 1.0f, 1e-4);
    EXPECT_NEAR(mProduct._41, 0.0f, 1e-3);
    EXPECT_NEAR(mProduct._43, 0.0f, 1e-3);

    g_bCameraShake = 0;
    ResetCameraShake();
    g_Cameras[0].m_mCamera = mSaved;
    g_Cameras[0].m_mView = mSavedView;
    ResetShellSeams();
}
