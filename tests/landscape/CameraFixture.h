// A small landscape for the camera tests: bounds, top and a height function the test
// chooses, installed as the cameras' ground; every camera global back to its start state.
#pragma once

#include "landscape/CameraController.h"
#include "landscape/CameraInput.h"
#include "landscape/GroundHeight.h"
#include "landscape/HeightField.h"
#include "landscape/LookAtMarker.h"
#include "landscape/TerrainCamera.h"

#include "InputDispatcher.h"
#include "ShellServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <set>

struct TestGround {
    float fMinX = -1000.0f, fMaxX = 1000.0f, fMinZ = -1000.0f, fMaxZ = 1000.0f, fTop = 100.0f;
    std::function<float(float, float)> height = [](float, float) { return 0.0f; };
};

inline TestGround*& CurrentTestGround()
{
    static TestGround* s_pGround = nullptr;
    return s_pGround;
}

// Objects that exist, with their positions and forward axes.
struct TestObjects {
    std::set<int> valid;
    std::function<Vec3(int)> position = [](int) { return Vec3(); };
    std::function<Vec3(int)> forward = [](int) { return Vec3(0.0f, 0.0f, 1.0f); };
};

inline TestObjects& CurrentTestObjects()
{
    static TestObjects s_Objects;
    return s_Objects;
}

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }

    static void ResetAll()
    {
        DestroyCameraController();
        FreeLookAtMarker();
        g_CameraGround = CameraGround();
        SetGroundHeightGrid(nullptr);
        ResetHeightField(&g_pHeightField);
        CurrentTestGround() = nullptr;
        CurrentTestObjects() = TestObjects();
        g_CameraObjectHooks = CameraObjectHooks();
        g_CameraViewHooks = CameraViewHooks();
        g_bCameraFreeHeight = false;
        g_fFollowSavedHeight = 100.0f;
        g_bGameCamera = false;
        g_InputDispatcher.m_Pending.clear();
        g_InputDispatcher.m_History.clear();
        g_InputDispatcher.m_LastKeyRecord.clear();
        g_bAltDown = g_bCtrlDown = g_bRightDrag = false;
        g_ptLastMouse = {320, 240};
        g_nScreenWidth = 640;
        g_nScreenHeight = 480;
    }

    // Installs the ground (kept by the test) and fills the height field's bounds.
    void InstallGround(TestGround* pGround)
    {
        CurrentTestGround() = pGround;
        g_CameraGround.pfnHasLandscape = [] { return CurrentTestGround() != nullptr; };
        g_CameraGround.pfnGetHeight = [](float x, float z) { return CurrentTestGround()->height(x, z); };
        g_CameraGround.pfnGetBounds = [](float* pMinX, float* pMaxX, float* pMinZ, float* pMaxZ, float* pTop) {
            const TestGround& g = *CurrentTestGround();
            *pMinX = g.fMinX, *pMaxX = g.fMaxX, *pMinZ = g.fMinZ, *pMaxZ = g.fMaxZ, *pTop = g.fTop;
        };
        FillHeightFieldBounds();
    }

    void InstallObjects()
    {
        g_CameraObjectHooks.pfnIsValidObjectId = [](int n) { return CurrentTestObjects().valid.count(n) != 0; };
        g_CameraObjectHooks.pfnGetObjectWorldPosition = [](int n) { return CurrentTestObjects().position(n); };
        g_CameraObjectHooks.pfnGetObjectForward = [](int n) { return CurrentTestObjects().forward(n); };
    }

    // A key (DirectInput code) goes down or up at a time in seconds.
    static void Key(int nKey, bool bDown, float fSeconds)
    {
        DIDEVICEOBJECTDATA record{};
        record.dwOfs = uint32_t(nKey);
        record.dwData = bDown ? 0x80 : 0;
        record.dwTimeStamp = uint32_t(fSeconds * 1000.0f);
        g_InputDispatcher.Append(&record, &record + 1);
        g_InputDispatcher.Dispatch();
    }

    // The main camera, with the distance and height no longer tied when bCouple is false.
    _Terrain_Camera& Camera(bool bCouple = true)
    {
        CCameraController* pController = GetCameraController();
        pController->m_bCoupleHeight = bCouple;
        return *pController->GetCamera();
    }
};
