// The set-up the engine's display tests share: the settings and main-window globals of a
// full-screen 640x480x16 start, and afterwards the display shut down, every surface
// released (checked) and the globals back as they were.
#pragma once

#include "EngineConfig.h"
#include "ShellServices.h"
#include "directx.h"

#include "win/ddlayer.h"
#include "win/devicedesc.h"

#include <gtest/gtest.h>

#include <cstdint>

class HeadlessDisplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_nSurfaces = KvLiveSurfaceCount();
        g_EngineConfig = CEngineConfig();
        g_EngineConfig.Device = 3;
        g_EngineConfig.Width = 640;
        g_EngineConfig.Height = 480;
        g_EngineConfig.BitDepth = 16;
        g_hwndMain = reinterpret_cast<HWND>(uintptr_t(0x4711));
        g_bFullScreen = 1;
    }
    void TearDown() override
    {
        DoneDirectX();
        EXPECT_EQ(KvLiveSurfaceCount(), m_nSurfaces) << "every surface released";
        KvResetDeviceDescription();
        g_hwndMain = nullptr;
        g_bFullScreen = 0;
    }
    // DirectDraw, the cooperative level and the 640x480x16 mode on the machine described.
    static bool StartDisplay()
    {
        int index = 0;
        return InitDirectDraw() && SetCooperativeLevel() && FindDisplayMode(640, 480, 16, &index) &&
               SetModeByIndex(index);
    }
    int m_nSurfaces = 0;
};
