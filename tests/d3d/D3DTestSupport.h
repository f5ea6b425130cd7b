// A Direct3D device on a small 16-bit render target with a 16-bit Z-buffer,
// one viewport covering it, and helpers for the scenes of the tests.
#pragma once

#include "RefPicture.h"

#include "win/d3d.h"
#include "win/ddlayer.h"
#include "win/devicedesc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

// Builds small transform matrices and runs each test on a fresh device with its own target,
// viewport and depth buffer. SetUp creates these in the order they depend on each other. The
// helpers then make surfaces, textures, materials and lights, and store what they create in two
// lists that TearDown releases. The functions that read the target first finish any pending
// drawing, then read the surface memory directly. The matrices are for row vectors, so a
// translation sits in the fourth row and the transform applied first stands on the left of a
// product.
inline D3DMATRIX Identity()
{
    D3DMATRIX m = {};
    m._11 = m._22 = m._33 = m._44 = 1.0f;
    return m;
}

// The engine's perspective projection: x scaled by 2, y by 2r, w = z / n.
inline D3DMATRIX Projection(float n, float f, float r = 1.0f)
{
    // Depth after the divide by w runs from 0 at z = n to 1 at z = f. With n = 1 and f = 1000, z =
    // 1000 gives 1000 * 1000 / 999 - 1000 / 999 = 1000, and w is 1000 too. _44 stays 0, so w comes
    // from z alone.
    D3DMATRIX m = {};
    m._11 = 2.0f;
    m._22 = 2.0f * r;
    m._33 = f / (n * (f - n));
    m._34 = 1.0f / n;
    m._43 = -f / (f - n);
    return m;
}

inline D3DMATRIX Translation(float x, float y, float z)
{
    D3DMATRIX m = Identity();
    m._41 = x;
    m._42 = y;
    m._43 = z;
    return m;
}

// Looking down at the angle a (radians) from height h, back d along z.
inline D3DMATRIX TiltedView(float a, float h, float d)
{
    // View = translate(-eye) then rotate about x by a; the eye is (0, h, -d).
    float c = std::cos(a), s = std::sin(a);
    D3DMATRIX rot = Identity();
    // With row vectors this gives z' = c * z - s * y, so a point below the eye moves in front of
    // it. For a = pi/2, h = 10 and d = 0 the world origin lands at z' = 10, straight ahead.
    rot._22 = c;
    rot._23 = -s;
    rot._32 = s;
    rot._33 = c;
    D3DMATRIX t = Translation(0, -h, d);
    D3DMATRIX r = {};
    // Both matrices are read as 16 floats row by row, so R[13] is _42. The translation is the left
    // factor and therefore acts before the rotation; swapped, the eye would no longer be at (0, h,
    // -d).
    const float* A = &t._11;
    const float* B = &rot._11;
    float* R = &r._11;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) sum += A[i * 4 + k] * B[k * 4 + j];
            R[i * 4 + j] = sum;
        }
    return r;
}

class D3DTest : public ::testing::Test {
protected:
    static constexpr DWORD kWidth = 64;
    static constexpr DWORD kHeight = 48;

    // A failed ASSERT leaves SetUp at once and the test body is skipped, but TearDown still runs,
    // which is why the pointers start as null and are tested there.
    void SetUp() override
    {
        KvResetDeviceDescription();
        ASSERT_EQ(DirectDrawCreate(nullptr, &m_dd, nullptr), DD_OK);
        ASSERT_EQ(m_dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
        ASSERT_EQ(m_dd->QueryInterface(IID_IDirect3D3, (void**)&m_d3d3), DD_OK);
        ASSERT_EQ(m_dd->QueryInterface(IID_IDirect3D2, (void**)&m_d3d2), DD_OK);
        ASSERT_EQ(m_dd->QueryInterface(IID_IDirect3D, (void**)&m_d3d1), DD_OK);
        m_target = MakeTarget(kWidth, kHeight, KvPixelFormat565());
        ASSERT_EQ(m_d3d3->CreateDevice(IID_IDirect3DHALDevice, m_target, &m_dev3, nullptr), D3D_OK);
        ASSERT_EQ(m_dev3->QueryInterface(IID_IDirect3DDevice2, (void**)&m_dev2), D3D_OK);
        ASSERT_EQ(m_dev3->QueryInterface(IID_IDirect3DDevice, (void**)&m_dev1), D3D_OK);
        m_viewport = MakeViewport(0, 0, kWidth, kHeight);
        ASSERT_EQ(m_dev3->SetCurrentViewport(m_viewport), D3D_OK);
        // 64 / 48 divided by 4 / 3 is 1, so x and y get the same scale here; another target size
        // would change the y scale.
        D3DMATRIX p = Projection(1.0f, 1000.0f, float(kWidth) / float(kHeight) / 1.3333334f);
        m_dev3->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &p);
    }

    void TearDown() override
    {
        // The created objects go first, then the two older device interfaces. Both were queried
        // from m_dev3, so its own Release must be the last and return 0; a reference a test forgot
        // to release shows up here.
        for (IUnknown* u : m_release) u->Release();
        if (m_dev1) m_dev1->Release();
        if (m_dev2) m_dev2->Release();
        if (m_dev3) {
            EXPECT_EQ(m_dev3->Release(), 0u);
        }
        if (m_d3d1) m_d3d1->Release();
        if (m_d3d2) m_d3d2->Release();
        if (m_d3d3) m_d3d3->Release();
        // Surfaces outlive the device that draws on them, and the leak check comes after this
        // loop. A surface a test creates without MakeSurface must be released by the test itself.
        for (IDirectDrawSurface* s : m_surfaces) s->Release();
        EXPECT_EQ(KvLiveSurfaceCount(), 0) << "surfaces leaked";
        if (m_dd) m_dd->Release();
        KvResetDeviceDescription();
    }

    // The fixture keeps the reference, so callers must not release the result. Failure is recorded
    // with EXPECT because ASSERT only compiles in functions returning void; null is then returned
    // and not listed.
    IDirectDrawSurface* MakeSurface(DWORD w, DWORD h, const DDPIXELFORMAT& pf, DWORD caps)
    {
        DDSURFACEDESC2 d = {};
        d.dwSize = sizeof d;
        d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        d.dwWidth = w;
        d.dwHeight = h;
        d.ddsCaps.dwCaps = caps;
        d.ddpfPixelFormat = pf;
        IDirectDrawSurface* s = nullptr;
        EXPECT_EQ(m_dd->CreateSurface(&d, &s, nullptr), DD_OK);
        if (s) m_surfaces.push_back(s);
        return s;
    }

    // A render target with an attached 16-bit Z-buffer.
    IDirectDrawSurface* MakeTarget(DWORD w, DWORD h, const DDPIXELFORMAT& pf)
    {
        IDirectDrawSurface* t = MakeSurface(w, h, pf, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY | DDSCAPS_3DDEVICE);
        DDSURFACEDESC z = {};
        z.dwSize = sizeof z;
        // DDSD_ZBUFFERBITDEPTH makes dwZBufferBitDepth count, so no pixel format is given.
        z.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_ZBUFFERBITDEPTH;
        z.dwWidth = w;
        z.dwHeight = h;
        z.dwZBufferBitDepth = 16;
        z.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY;
        IDirectDrawSurface* zs = nullptr;
        EXPECT_EQ(m_dd->CreateSurface(&z, &zs, nullptr), DD_OK);
        EXPECT_EQ(t->AddAttachedSurface(zs), DD_OK);
        zs->Release(); // the target holds it
        return t;
    }

    // Needs m_dev3, so it can only be called once the device exists.
    IDirect3DViewport3* MakeViewport(DWORD x, DWORD y, DWORD w, DWORD h)
    {
        IDirect3DViewport3* v = nullptr;
        EXPECT_EQ(m_d3d3->CreateViewport(&v, nullptr), D3D_OK);
        EXPECT_EQ(m_dev3->AddViewport(v), D3D_OK);
        // The clip volume runs from -1 to 1 in x, from 1 down to -1 in y and from 0 to 1 in depth,
        // matching Projection. Clip x = 0 falls in the middle, at pixel 32 of 64.
        D3DVIEWPORT2 vp = {sizeof(D3DVIEWPORT2), x, y, w, h, -1.0f, 1.0f, 2.0f, 2.0f, 0.0f, 1.0f};
        EXPECT_EQ(v->SetViewport2(&vp), D3D_OK);
        m_release.push_back(v);
        return v;
    }

    // A texture surface of w x h 5-6-5 texels from a function of (x, y).
    template <class F> IDirect3DTexture2* MakeTexture(DWORD w, DWORD h, F texel, const DDPIXELFORMAT& pf)
    {
        IDirectDrawSurface* s = MakeSurface(w, h, pf, DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY);
        KvSurfaceMemory m;
        EXPECT_TRUE(KvGetSurfaceMemory(s, &m));
        int bpp = int(pf.dwRGBBitCount / 8);
        for (DWORD y = 0; y < h; ++y)
            for (DWORD x = 0; x < w; ++x) {
                // The callback returns a texel already packed for pf, and its low bytes are
                // stored: two for a 16-bit format, four for a 32-bit one. Rows are found through
                // lPitch, which may exceed the width in bytes.
                uint32_t v = texel(x, y);
                std::memcpy(m.pBits + ptrdiff_t(y) * m.lPitch + x * bpp, &v, size_t(bpp));
            }
        IDirect3DTexture2* t = nullptr;
        EXPECT_EQ(s->QueryInterface(IID_IDirect3DTexture2, (void**)&t), DD_OK);
        // This is a second reference to the surface, besides the one in m_surfaces; each list
        // releases its own.
        m_release.push_back(t);
        return t;
    }

    IDirect3DMaterial3* MakeMaterial(D3DCOLORVALUE diffuse, D3DCOLORVALUE ambient, D3DMATERIALHANDLE* pHandle)
    {
        IDirect3DMaterial3* m = nullptr;
        EXPECT_EQ(m_d3d3->CreateMaterial(&m, nullptr), D3D_OK);
        D3DMATERIAL d = {};
        d.dwSize = sizeof d;
        d.diffuse = diffuse;
        d.ambient = ambient;
        EXPECT_EQ(m->SetMaterial(&d), D3D_OK);
        EXPECT_EQ(m->GetHandle(m_dev3, pHandle), D3D_OK);
        // The material is held until TearDown, so its handle stays usable for the whole test.
        m_release.push_back(m);
        return m;
    }

    IDirect3DLight* AddLight(IDirect3DViewport3* vp, DWORD type, D3DCOLORVALUE color, D3DVECTOR pos, D3DVECTOR dir,
                             float range = 100.0f)
    {
        IDirect3DLight* l = nullptr;
        EXPECT_EQ(m_d3d3->CreateLight(&l, nullptr), D3D_OK);
        D3DLIGHT2 d = {};
        d.dwSize = sizeof d;
        d.dltType = type;
        d.dcvColor = color;
        d.dvPosition = pos;
        d.dvDirection = dir;
        d.dvRange = range;
        d.dvFalloff = 1.0f;
        // Only the linear attenuation is set; the constant and quadratic ones stay 0. Theta and
        // phi, the inner and outer cone angles in radians, matter only for spotlights.
        d.dvAttenuation1 = 1.0f;
        d.dvTheta = 0.5f;
        d.dvPhi = 1.0f;
        // Without D3DLIGHT_ACTIVE the light would be attached but contribute nothing.
        d.dwFlags = D3DLIGHT_ACTIVE | D3DLIGHT_NO_SPECULAR;
        EXPECT_EQ(l->SetLight(&d), D3D_OK);
        EXPECT_EQ(vp->AddLight(l), D3D_OK);
        m_release.push_back(l);
        return l;
    }

    // A failed ASSERT returns from this helper only; the calling test goes on.
    void ClearAll(D3DCOLOR color)
    {
        D3DRECT r = {0, 0, LONG(kWidth), LONG(kHeight)};
        ASSERT_EQ(m_viewport->Clear2(1, &r, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0), D3D_OK);
    }

    DWORD Pixel(int x, int y, IDirectDrawSurface* s = nullptr)
    {
        kvd3d::FinishDrawing(); // triangles held back for the drawing threads
        KvSurfaceMemory m;
        KvGetSurfaceMemory(s ? s : m_target, &m);
        const BYTE* row = m.pBits + ptrdiff_t(y) * m.lPitch;
        // Bytes are joined lowest first, so 00 F8 reads as 0xF800, full red in 5-6-5. Coordinates
        // are not checked and must lie within the surface.
        if (m.format.dwRGBBitCount == 32) return DWORD(row[4 * x]) | DWORD(row[4 * x + 1]) << 8 |
                                                 DWORD(row[4 * x + 2]) << 16 | DWORD(row[4 * x + 3]) << 24;
        return DWORD(row[2 * x]) | (DWORD(row[2 * x + 1]) << 8);
    }

    void ExpectTarget(const std::string& name, IDirectDrawSurface* s = nullptr)
    {
        kvd3d::FinishDrawing();
        KvSurfaceMemory m;
        ASSERT_TRUE(KvGetSurfaceMemory(s ? s : m_target, &m));
        // A red mask of 0x7C00 marks 5-5-5; any other format that is not 32-bit is taken as 5-6-5.
        kvd3d::PixelFormat f = m.format.dwRGBBitCount == 32 ? kvd3d::PixelFormat::X8R8G8B8
                               : m.format.dwRBitMask == 0x7C00 ? kvd3d::PixelFormat::X1R5G5B5
                                                                : kvd3d::PixelFormat::R5G6B5;
        ExpectPicture(name, m.pBits, m.lPitch, int32_t(m.dwWidth), int32_t(m.dwHeight), f);
    }

    std::vector<BYTE> TargetBytes()
    {
        kvd3d::FinishDrawing();
        KvSurfaceMemory m;
        KvGetSurfaceMemory(m_target, &m);
        std::vector<BYTE> out;
        // Copies only the pixels of each row, leaving out padding up to the pitch, so two results
        // can be compared directly. It counts two bytes per pixel: 64 * 48 * 2 = 6144 for the
        // usual target.
        for (DWORD y = 0; y < m.dwHeight; ++y)
            out.insert(out.end(), m.pBits + ptrdiff_t(y) * m.lPitch, m.pBits + ptrdiff_t(y) * m.lPitch + m.dwWidth * 2);
        return out;
    }

    IDirectDraw* m_dd = nullptr;
    IDirect3D* m_d3d1 = nullptr;
    IDirect3D2* m_d3d2 = nullptr;
    IDirect3D3* m_d3d3 = nullptr;
    // Borrowed from m_surfaces, as m_viewport is from m_release; neither is released through its
    // own pointer.
    IDirectDrawSurface* m_target = nullptr;
    IDirect3DDevice* m_dev1 = nullptr;
    IDirect3DDevice2* m_dev2 = nullptr;
    IDirect3DDevice3* m_dev3 = nullptr;
    IDirect3DViewport3* m_viewport = nullptr;
    std::vector<IDirectDrawSurface*> m_surfaces;
    std::vector<IUnknown*> m_release;
};

// For render states that take a float's bits in a DWORD: 1.0f becomes 0x3F800000, where a cast
// would give 1.
inline DWORD FloatBits(float f)
{
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

inline D3DCOLORVALUE Colour(float r, float g, float b, float a = 1.0f) { return D3DCOLORVALUE{r, g, b, a}; }

// Position is in screen pixels and rhw is fixed at 1, so textures are mapped without perspective.
// The default specular is black with alpha 255, which as a vertex fog factor means no fog.
inline D3DTLVERTEX TL(float x, float y, float z, D3DCOLOR c, float u = 0, float v = 0, D3DCOLOR spec = 0xFF000000u)
{
    return D3DTLVERTEX{x, y, z, 1.0f, c, spec, u, v};
}
