// A display of a chosen size at 16 bits per pixel with its Direct3D device, set up
// through the engine's device layer, and the render pass started on it. Everything is
// released afterwards.
#pragma once

#include "Camera.h"
#include "Direct3DDevice.h"
#include "FrameRateGovernor.h"
#include "Picking.h"
#include "EngineConfig.h"
#include "Light.h"
#include "Render.h"
#include "ShellServices.h"
#include "Viewport.h"
#include "directx.h"

#include "win/ddlayer.h"
#include "win/devicedesc.h"

#include <gtest/gtest.h>

#include <cfenv>

class SceneDeviceTest : public ::testing::Test {
protected:
    // Sets up the display and, unless bRender is false, the render pass.
    void Start(int nWidth = 640, int nHeight = 480, bool bRender = true)
    {
        // The program computes with rounding toward zero from start-up on.
        std::fesetround(FE_TOWARDZERO);
        m_nSurfaces = KvLiveSurfaceCount();
        m_bStarted = true;
        m_SavedConfig = g_EngineConfig;
        g_EngineConfig = CEngineConfig();
        g_EngineConfig.Device = 3;
        g_EngineConfig.Width = nWidth;
        g_EngineConfig.Height = nHeight;
        g_EngineConfig.BitDepth = 16;
        g_EngineConfig.Fog = 0;
        ConfigureEngine(g_EngineConfig);
        g_hwndMain = reinterpret_cast<HWND>(uintptr_t(0x4711));
        g_bFullScreen = 1;
        g_nScreenWidth = nWidth;
        g_nScreenHeight = nHeight;
        KvResetDeviceDescription();
        int mode = -1;
        ASSERT_EQ(InitDirectDraw(), 1);
        ASSERT_EQ(SetCooperativeLevel(), 1);
        ASSERT_EQ(FindDisplayMode(nWidth, nHeight, 16, &mode), 1);
        ASSERT_EQ(SetModeByIndex(mode), 1);
        ASSERT_NE(g_lpD3DDevice, nullptr);
        if (bRender) {
            ASSERT_EQ(InitRender(), 1);
            m_bRender = true;
        }
    }
    // Settings to change before the display starts.
    virtual void ConfigureEngine(CEngineConfig&) {}

    void TearDown() override
    {
        if (m_bRender)
            DoneRender();
        for (CSplineCamera& c : g_Cameras)
            c.DestroyAttached();
        DoneDirectX();
        if (m_bStarted) {
            EXPECT_EQ(m_nSurfaces, KvLiveSurfaceCount()) << "every surface released";
            // The settings go back as they were: a later test of the same program must not find
            // this one's library paths (a folder already removed) or its switches.
            g_EngineConfig = m_SavedConfig;
        }
        KvResetDeviceDescription();
        g_hwndMain = nullptr;
        g_bFullScreen = 0;
        g_nScreenWidth = 640;
        g_nScreenHeight = 480;
        g_fFarPlane = 5000.0f;
        g_fNearPlane = 1.0f;
        g_bViewsSwapped = 0;
        g_RenderStates = CRenderStates();
    }
    bool m_bRender = false;
    bool m_bStarted = false;
    CEngineConfig m_SavedConfig;
    int m_nSurfaces = 0;
};
