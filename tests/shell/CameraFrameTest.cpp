// The frame's hold on the main camera: its update and shake run under the camera's lock
// (so a keyboard step on another thread never sees half of them), the update rebuilds the
// camera matrix, and the next render redraws the main view.
#include "Camera.h"
#include "shell/Shell.h"
#include "shell/ShellSeams.h"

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
