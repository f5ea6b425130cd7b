// Plain 16-bit texture surfaces for the ground-mark tests: a DirectDraw object of the
// platform layer and surfaces in the 5-5-5 or 5-6-5 layout, read and written texel by texel.
#pragma once

#include "win/ddlayer.h"
#include "win/ddraw.h"

#include <gtest/gtest.h>

#include <vector>

// Test bodies get their surfaces from Texture(), which notes each one for release at the end, and
// then work on the texels directly through Get() and Set().
class MarkSurfaceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(DirectDrawCreate(nullptr, &m_dd, nullptr), DD_OK);
        ASSERT_EQ(m_dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    }
    void TearDown() override
    {
        // Surfaces go before the DirectDraw object that made them. m_dd is still null if its
        // creation failed, and TearDown runs even then.
        for (IDirectDrawSurface* s : m_surfaces)
            s->Release();
        if (m_dd)
            m_dd->Release();
    }

    // The fixture keeps ownership, so callers must not release the result. On failure the test is
    // marked failed and null comes back, which the caller has to expect.
    IDirectDrawSurface* Texture(int nWidth, int nHeight, bool b565, uint16_t wFill)
    {
        DDSURFACEDESC2 d = {};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.dwWidth = DWORD(nWidth);
        d.dwHeight = DWORD(nHeight);
        d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        d.ddpfPixelFormat.dwSize = sizeof d.ddpfPixelFormat;
        d.ddpfPixelFormat.dwFlags = DDPF_RGB;
        d.ddpfPixelFormat.dwRGBBitCount = 16;
        // 5-6-5 gives green a sixth bit and moves red up by one: full red is 0xF800 there but
        // 0x7C00 in 5-5-5, so wFill must be written for the chosen layout.
        d.ddpfPixelFormat.dwRBitMask = b565 ? 0xF800 : 0x7C00;
        d.ddpfPixelFormat.dwGBitMask = b565 ? 0x07E0 : 0x03E0;
        d.ddpfPixelFormat.dwBBitMask = 0x001F;
        IDirectDrawSurface* s = nullptr;
        EXPECT_EQ(m_dd->CreateSurface(&d, &s, nullptr), DD_OK);
        if (!s)
            return nullptr;
        m_surfaces.push_back(s);
        for (int y = 0; y < nHeight; ++y)
            for (int x = 0; x < nWidth; ++x)
                Set(s, x, y, wFill);
        return s;
    }

    static uint16_t* Texel(IDirectDrawSurface* s, int x, int y)
    {
        KvSurfaceMemory m;
        KvGetSurfaceMemory(s, &m);
        // The pitch counts bytes while x counts texels, so the row is added before the cast. With
        // a pitch of 128, texel (3, 2) lies 2 x 128 + 3 x 2 = 262 bytes in. Nothing checks the
        // range; x and y must lie on the surface.
        return reinterpret_cast<uint16_t*>(m.pBits + ptrdiff_t(y) * m.lPitch) + x;
    }
    static uint16_t Get(IDirectDrawSurface* s, int x, int y) { return *Texel(s, x, y); }
    static void Set(IDirectDrawSurface* s, int x, int y, uint16_t w) { *Texel(s, x, y) = w; }

    // The texels that differ from wFill, as (x, y) pairs.
    static std::vector<std::pair<int, int>> Changed(IDirectDrawSurface* s, int nWidth, int nHeight, uint16_t wFill)
    {
        // Pairs come row by row, so (5, 0) stands before (1, 2). A texel rewritten with wFill
        // itself does not count as changed.
        std::vector<std::pair<int, int>> out;
        for (int y = 0; y < nHeight; ++y)
            for (int x = 0; x < nWidth; ++x)
                if (Get(s, x, y) != wFill)
                    out.emplace_back(x, y);
        return out;
    }

    IDirectDraw* m_dd = nullptr;
    std::vector<IDirectDrawSurface*> m_surfaces;
};
