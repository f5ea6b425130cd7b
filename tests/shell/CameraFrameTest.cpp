// The frame's hold on the main camera: its update and shake run under the camera's lock
// (so a keyboard step on another thread never sees half of them), the update rebuilds the
// camera matrix, and the next render redraws the main view.
#include "Camera.h"
#include "shell/Shell.h"
#include "match/MatchGlobals.h"
#include "3dmath.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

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

} // namespace

// Outside the match's camera the main camera moves itself along its tracks: the frame's
// update rebuilds its placement from the tracks (the frame flag is set while it runs), lets
// go of its lock, and the next render redraws the main view.
TEST(CameraFrame, TheFrameRebuildsTheMainCameraAndRedrawsTheView)
{
    CSplineCamera& camera = g_Cameras[0];
    const uint32_t dwSavedFlags = camera.m_dwCamFlags;
    const C3DMatrix mSavedOrbit = camera.m_mOrbit, mSavedLookAt = camera.m_mLookAt, mSaved = camera.m_mCamera;
    const int32_t bReady = g_bScreenReady;
    g_bScreenReady = 1;
    g_bCameraFrame = 0;
    camera.m_dwCamFlags = CAMF_ACTIVE;
    camera.m_mOrbit = C3DMatrix();
    camera.m_mOrbit._43 = -10.0f;
    camera.m_mLookAt = C3DMatrix();
    camera.m_mLookAt._41 = 5.0f;
    camera.m_mLookAt._42 = 6.0f;
    camera.m_mLookAt._43 = 7.0f;
    camera.m_mCamera = C3DMatrix();
    camera.m_bChanged = 0;

    RunFrame(nullptr);

    EXPECT_EQ(camera.m_mCamera._41, 5.0f);
    EXPECT_EQ(camera.m_mCamera._42, 6.0f);
    EXPECT_EQ(camera.m_mCamera._43, -3.0f);
    EXPECT_FALSE(HeldByAnotherThread(camera)) << "released after the frame";
    EXPECT_EQ(1, camera.m_bChanged);

    camera.m_dwCamFlags = dwSavedFlags;
    camera.m_mOrbit = mSavedOrbit;
    camera.m_mLookAt = mSavedLookAt;
    camera.m_mCamera = mSaved;
    g_bScreenReady = bReady;
    g_bCameraFrame = 0;
}

// The shake moves the main camera itself, and its view matrix stays the inverse of its
// placement.
TEST(CameraFrame, ShakeMovesTheMainCamera)
{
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

    g_dwGameTime = 0;
    ApplyCameraShake();
    g_dwGameTime = 50;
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
    g_dwGameTime = 0;
}
