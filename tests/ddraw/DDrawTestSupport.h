// A display set up for surface tests: the default device description, a
// DirectDraw object in the normal cooperative level, and small helpers.
#pragma once

#include "win/ddlayer.h"
#include "win/ddraw.h"
#include "win/devicedesc.h"

#include <gtest/gtest.h>

#include <vector>

// Keeps a surface test balanced: SetUp resets the device description, creates the DirectDraw
// object and only then notes the live surface count, and TearDown expects the same count once the
// surfaces are gone. Plain records what it creates in m_surfaces, so TearDown releases those; a
// test that calls CreateSurface itself must release the result. Fill goes through Blt, while Pixel
// and SetPixelRaw read and write the surface's memory directly and so check blits independently.
class DDrawTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KvResetDeviceDescription();
        ASSERT_EQ(DirectDrawCreate(nullptr, &m_dd, nullptr), DD_OK);
        ASSERT_EQ(m_dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
        m_liveAtStart = KvLiveSurfaceCount();
    }
    void TearDown() override
    {
        // The surfaces go before the count is compared, and the DirectDraw object that made them
        // goes last.
        for (IDirectDrawSurface* s : m_surfaces) s->Release();
        m_surfaces.clear();
        EXPECT_EQ(KvLiveSurfaceCount(), m_liveAtStart) << "surfaces leaked";
        if (m_dd) m_dd->Release();
        KvResetDeviceDescription();
    }

    // A plain system-memory surface in the given format, released by the fixture.
    IDirectDrawSurface* Plain(DWORD width, DWORD height, const DDPIXELFORMAT& format, DWORD caps = DDSCAPS_SYSTEMMEMORY)
    {
        DDSURFACEDESC2 d = {};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.dwWidth = width;
        d.dwHeight = height;
        d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | caps;
        d.ddpfPixelFormat = format;
        IDirectDrawSurface* s = nullptr;
        EXPECT_EQ(m_dd->CreateSurface(&d, &s, nullptr), DD_OK);
        // A failed creation records nothing, and the caller gets null.
        if (s) m_surfaces.push_back(s);
        return s;
    }

    static DWORD Pixel(IDirectDrawSurface* s, int x, int y)
    {
        KvSurfaceMemory m;
        KvGetSurfaceMemory(s, &m);
        const BYTE* row = m.pBits + ptrdiff_t(y) * m.lPitch;
        // A Z-buffer format keeps its depth in another field than a colour format.
        DWORD bits = m.format.dwFlags & DDPF_ZBUFFER ? m.format.dwZBufferBitDepth : m.format.dwRGBBitCount;
        switch (bits) {
        // Two pixels share a byte, the even x in the high half: 0x12 gives 1 at x = 0 and 2 at x =
        // 1.
        case 4: return (x & 1) ? (row[x / 2] & 0x0F) : (row[x / 2] >> 4);
        case 8: return row[x];
        case 16: return DWORD(row[2 * x]) | (DWORD(row[2 * x + 1]) << 8);
        case 24: return DWORD(row[3 * x]) | (DWORD(row[3 * x + 1]) << 8) | (DWORD(row[3 * x + 2]) << 16);
        default: return DWORD(row[4 * x]) | (DWORD(row[4 * x + 1]) << 8) | (DWORD(row[4 * x + 2]) << 16) | (DWORD(row[4 * x + 3]) << 24);
        }
    }

    static void SetPixelRaw(IDirectDrawSurface* s, int x, int y, DWORD value)
    {
        KvSurfaceMemory m;
        KvGetSurfaceMemory(s, &m);
        BYTE* row = m.pBits + ptrdiff_t(y) * m.lPitch;
        DWORD bits = m.format.dwFlags & DDPF_ZBUFFER ? m.format.dwZBufferBitDepth : m.format.dwRGBBitCount;
        if (bits == 4) {
            BYTE& b = row[x / 2];
            // Keeps the neighbour's four bits.
            b = (x & 1) ? BYTE((b & 0xF0) | (value & 0x0F)) : BYTE((b & 0x0F) | ((value & 0x0F) << 4));
            return;
        }
        // Lowest byte first, the order Pixel reads: at 24 bits, x = 2 writes bytes 6 to 8.
        for (DWORD i = 0; i < bits / 8; ++i) row[DWORD(x) * (bits / 8) + i] = BYTE(value >> (8 * i));
    }

    static HRESULT Fill(IDirectDrawSurface* s, RECT* rect, DWORD value)
    {
        DDBLTFX fx = {};
        fx.dwSize = sizeof fx;
        fx.dwFillColor = value;
        return s->Blt(rect, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    }

    IDirectDraw* m_dd = nullptr;
    std::vector<IDirectDrawSurface*> m_surfaces;
    int m_liveAtStart = 0;
};
