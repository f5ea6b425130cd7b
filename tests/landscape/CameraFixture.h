// A small landscape for the camera tests: bounds, top and a height function the test
// chooses, installed as the cameras' ground; every camera global back to its start state.
#pragma once

#include "input/CameraController.h"
#include "input/Keyboard.h"
#include "landscape/MainView.h"
#include "landscape/CameraInput.h"
#include "landscape/GroundHeight.h"
#include "landscape/HeightField.h"
#include "landscape/LookAtMarker.h"
#include "landscape/TerrainCamera.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"

#include "InputDispatcher.h"
#include "ShellServices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>

// A landscape of a test: its bounds and its height.
struct TestGround : CameraGround {
    float fMinX = -1000.0f, fMaxX = 1000.0f, fMinZ = -1000.0f, fMaxZ = 1000.0f, fTop = 100.0f;
    std::function<float(float, float)> height = [](float, float) { return 0.0f; };

    float GetHeight(float x, float z) override { return height(x, z); }
    bool GetBounds(float* pMinX, float* pMaxX, float* pMinZ, float* pMaxZ, float* pTop) override
    {
        *pMinX = fMinX, *pMaxX = fMaxX, *pMinZ = fMinZ, *pMaxZ = fMaxZ, *pTop = fTop;
        return true;
    }
};

// Real objects of the object table at the indices a test names: each stands at (0, 0, 0)
// facing +z until the test turns it.
class CameraTestObjects {
public:
    CameraTestObjects() { m_Spec.nHitPoints = 10; }
    ~CameraTestObjects() { Keep({}); }
    CameraTestObjects(const CameraTestObjects&) = delete;
    CameraTestObjects& operator=(const CameraTestObjects&) = delete;

    // Exactly these indices name live objects afterwards.
    void Keep(const std::set<int>& ids)
    {
        for (auto it = m_Objects.begin(); it != m_Objects.end();) {
            if (ids.count(it->first) == 0) {
                delete it->second;
                it = m_Objects.erase(it);
            } else {
                ++it;
            }
        }
        for (int n : ids) {
            if (m_Objects.count(n) != 0) continue;
            const ObjectBirthMessage msg = MakeBirthMessage(uint16_t(n), 0, 0, Vec3(), 0.0f);
            auto* p = new CGameObject(&msg, &m_Spec);
            p->vWorldPos = Vec3();
            p->mWorld = C3DMatrix(1);
            m_Objects[n] = p;
        }
    }
    void SetForward(int n, const Vec3& v)
    {
        C3DMatrix& m = m_Objects.at(n)->mWorld;
        m._31 = v.x, m._32 = v.y, m._33 = v.z;
    }

private:
    UnitSpec m_Spec;
    std::map<int, CGameObject*> m_Objects;
};

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }

    static void ResetAll()
    {
        g_CameraController.Release();
        ClearCameraEdgeLists();
        FreeLookAtMarker();
        SetCameraGround(nullptr);
        SetGroundHeightGrid(nullptr);
        ResetHeightField(&g_pHeightField);
        g_bCameraFreeHeight = false;
        g_fFollowSavedHeight = 100.0f;
        g_bGameCamera = false;
        g_InputDispatcher.m_Pending.clear();
        g_InputDispatcher.m_History.clear();
        g_InputDispatcher.m_LastKeyRecord.clear();
        g_bAltHeld = g_bCtrlHeld = g_bRightDrag = false;
        g_ptLastMouse = {320, 240};
        g_nScreenWidth = 640;
        g_nScreenHeight = 480;
    }

    // Installs the ground (kept by the test) and fills the height field's bounds.
    void InstallGround(TestGround* pGround)
    {
        SetCameraGround(pGround);
        FillHeightFieldBounds();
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
        CCameraController* pController = g_CameraController.Get();
        pController->m_Options.m_bCoupleHeight = bCouple;
        return *pController->Camera();
    }

    CameraTestObjects m_Objects;
};
