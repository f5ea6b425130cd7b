// The engine's display brought up headless at 640x480x16 with the Direct3D devices on
// the back buffer, and one viewport over the screen that execute buffers run on.
#pragma once

#include "Direct3DDevice.h"
#include "EngineConfig.h"
#include "ExecuteBuffer.h"
#include "directx.h"

#include "../engine/HeadlessDisplayFixture.h"
#include "../engine/TraceCapture.h"

#include "win/ddlayer.h"
#include "win/devicedesc.h"

#include <gtest/gtest.h>

class RenderDeviceTest : public HeadlessDisplayTest {
protected:
    void SetUp() override
    {
        HeadlessDisplayTest::SetUp();
        KvSetDeviceDescription(Description());
        ASSERT_TRUE(StartDisplay()) << GetErrorContextText();
        ASSERT_NE(g_lpD3DDevice, nullptr);
        ASSERT_EQ(g_lpD3D->CreateViewport(&m_pViewport, nullptr), D3D_OK);
        ASSERT_EQ(g_lpD3DDevice2->AddViewport(m_pViewport), D3D_OK);
        D3DVIEWPORT2 vp = {};
        vp.dwSize = sizeof(vp);
        vp.dwWidth = 640;
        vp.dwHeight = 480;
        vp.dvClipX = -1.0f;
        vp.dvClipY = 1.0f;
        vp.dvClipWidth = 2.0f;
        vp.dvClipHeight = 2.0f;
        vp.dvMinZ = 0.0f;
        vp.dvMaxZ = 1.0f;
        ASSERT_EQ(m_pViewport->SetViewport2(&vp), D3D_OK);
        ASSERT_EQ(g_lpD3DDevice2->SetCurrentViewport(m_pViewport), D3D_OK);
        g_pCurrentD3DViewport = m_pViewport;
    }
    void TearDown() override
    {
        g_pCurrentD3DViewport = nullptr;
        if (m_pViewport) {
            if (g_lpD3DDevice2)
                g_lpD3DDevice2->DeleteViewport(m_pViewport);
            m_pViewport->Release();
        }
        HeadlessDisplayTest::TearDown();
    }
    // The machine the test runs on; tests replace it to reach other device paths.
    virtual KvDeviceDescription Description() { return KvDefaultDeviceDescription(); }

    // A pixel of the back buffer (16 bits).
    static uint16_t BackPixel(int x, int y)
    {
        KvSurfaceMemory m;
        if (!KvGetSurfaceMemory(g_lpBackBuffer, &m))
            return 0;
        uint16_t v;
        std::memcpy(&v, m.pBits + m.lPitch * y + x * 2, 2);
        return v;
    }

    IDirect3DViewport2* m_pViewport = nullptr;
};
