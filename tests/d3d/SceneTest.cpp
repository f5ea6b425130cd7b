// Whole scenes drawn through the Direct3D interfaces and compared exactly with
// reference pictures, on one drawing thread and on several: the pictures are
// the same for every count.
#include "D3DTestSupport.h"
#include "DrawQueue.h"

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <sched.h>
#include <thread>
#include <vector>

namespace {

// A small height field of n x n quads over x in [-8, 8], z in [0, 16].
struct Terrain {
    std::vector<D3DVERTEX> vertices;
    std::vector<WORD> indices;
    explicit Terrain(int n)
    {
        auto height = [](float x, float z) { return 1.2f * std::sin(x * 0.7f) * std::cos(z * 0.5f); };
        for (int j = 0; j <= n; ++j)
            for (int i = 0; i <= n; ++i) {
                float x = -8.0f + 16.0f * float(i) / float(n), z = 16.0f * float(j) / float(n);
                float y = height(x, z);
                float dx = height(x + 0.1f, z) - height(x - 0.1f, z), dz = height(x, z + 0.1f) - height(x, z - 0.1f);
                float nx = -dx / 0.2f, ny = 1.0f, nz = -dz / 0.2f;
                float len = std::sqrt(nx * nx + ny * ny + nz * nz);
                vertices.push_back({x, y, z, nx / len, ny / len, nz / len, x / 4.0f, z / 4.0f});
            }
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                WORD a = WORD(j * (n + 1) + i), b = WORD(a + 1), c = WORD(a + n + 1), d = WORD(c + 1);
                // Clockwise as seen from above and in front, so CCW culling keeps them.
                indices.insert(indices.end(), {a, c, b, b, c, d});
            }
    }
};

uint32_t Checker565(DWORD x, DWORD y) { return ((x / 2 + y / 2) & 1) ? 0xF800u : 0xFFFFu; }

// The scenes with 1, 2, 3 and 8 threads drawing (bands of 2 to 16 rows).
class Scenes : public D3DTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        D3DTest::SetUp();
        kvd3d::SetRenderThreads(GetParam());
    }
    void TearDown() override
    {
        kvd3d::SetRenderThreads(1);
        D3DTest::TearDown();
    }
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Threads, Scenes, ::testing::Values(1, 2, 3, 8));

TEST_P(Scenes, LitTexturedFoggedDepthTestedScene)
{
    ClearAll(0xFF6080C0u);
    D3DMATRIX view = TiltedView(0.45f, 6.0f, 4.0f), world = Identity();
    m_dev3->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    m_dev3->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    AddLight(m_viewport, D3DLIGHT_DIRECTIONAL, Colour(0.9f, 0.9f, 0.8f), {0, 0, 0}, {0.5f, -1.0f, 0.3f});
    D3DMATERIALHANDLE hMat = 0;
    MakeMaterial(Colour(1, 1, 1), Colour(1, 1, 1), &hMat);
    m_dev3->SetLightState(D3DLIGHTSTATE_MATERIAL, hMat);
    m_dev3->SetLightState(D3DLIGHTSTATE_AMBIENT, 0x00303030u);
    float start = 8.0f, end = 20.0f;
    m_dev3->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE);
    m_dev3->SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0x80C8C8FFu);
    m_dev3->SetLightState(D3DLIGHTSTATE_FOGMODE, D3DFOG_LINEAR);
    m_dev3->SetLightState(D3DLIGHTSTATE_FOGSTART, FloatBits(start));
    m_dev3->SetLightState(D3DLIGHTSTATE_FOGEND, FloatBits(end));
    m_dev3->SetRenderState(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR);
    m_dev3->SetRenderState(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_LINEAR);
    IDirect3DTexture2* tex = MakeTexture(8, 8, Checker565, KvPixelFormat565());
    ASSERT_EQ(m_dev3->SetTexture(0, tex), D3D_OK);
    Terrain t(8);
    ASSERT_EQ(m_dev3->BeginScene(), D3D_OK);
    ASSERT_EQ(m_dev3->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, t.vertices.data(),
                                           DWORD(t.vertices.size()), t.indices.data(), DWORD(t.indices.size()), 0),
              D3D_OK);
    // An upright unlit wall through the hills: the depth test cuts it.
    m_dev3->SetTexture(0, nullptr);
    m_dev3->SetLightState(D3DLIGHTSTATE_MATERIAL, 0);
    D3DLVERTEX wall[4] = {{-5, -1, 7, 0, 0xFF2040A0u, 0, 0, 0}, {-5, 1.2f, 7, 0, 0xFF2040A0u, 0, 0, 0},
                          {5, -1, 7, 0, 0xFFA04020u, 0, 0, 0}, {5, 1.2f, 7, 0, 0xFFA04020u, 0, 0, 0}};
    m_dev3->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(m_dev3->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, wall, 4, 0), D3D_OK);
    ASSERT_EQ(m_dev3->EndScene(), D3D_OK);
    ExpectTarget("lit_textured_fogged");
}

TEST_P(Scenes, TableFogFollowsEachPixelsDepthAcrossALargeFloor)
{
    // Two triangles from just before the fog to far beyond it: every vertex is
    // either clear or lost in the fog, so only the pixels' own depths give the
    // band of fog between.
    ClearAll(0xFF000000u);
    D3DMATRIX ident = Identity();
    m_dev3->SetTransform(D3DTRANSFORMSTATE_VIEW, &ident);
    m_dev3->SetTransform(D3DTRANSFORMSTATE_WORLD, &ident);
    m_dev3->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    m_dev3->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE);
    m_dev3->SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0x80C8C8FFu);
    m_dev3->SetRenderState(D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_LINEAR);
    m_dev3->SetRenderState(D3DRENDERSTATE_FOGTABLESTART, FloatBits(2.5f));
    m_dev3->SetRenderState(D3DRENDERSTATE_FOGTABLEEND, FloatBits(12.0f));
    IDirect3DTexture2* tex = MakeTexture(8, 8, Checker565, KvPixelFormat565());
    ASSERT_EQ(m_dev3->SetTexture(0, tex), D3D_OK);
    const float nearZ = 1.5f, farZ = 400.0f, w = 200.0f, y = -1.0f;
    D3DLVERTEX floor[4] = {{-w, y, nearZ, 0, 0xFFFFFFFFu, 0, 0, 0},
                           {w, y, nearZ, 0, 0xFFFFFFFFu, 0, 100, 0},
                           {-w, y, farZ, 0, 0xFFFFFFFFu, 0, 0, 100},
                           {w, y, farZ, 0, 0xFFFFFFFFu, 0, 100, 100}};
    ASSERT_EQ(m_dev3->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_LVERTEX, floor, 4, 0), D3D_OK);
    // Near the viewer the floor is clear (its own colours), near the horizon
    // all fog, and half way up the fog has begun but not yet closed in.
    const DWORD fog = 0xCE5Fu; // 0xC8C8FF in 5-6-5
    const DWORD bottom = Pixel(32, 47);
    EXPECT_TRUE(bottom == 0xF800u || bottom == 0xFFFFu) << std::hex << bottom;
    EXPECT_EQ(Pixel(32, 26), fog);
    const DWORD middle = Pixel(32, 34);
    EXPECT_NE(middle, fog);
    EXPECT_NE(middle, 0xF800u);
    EXPECT_NE(middle, 0xFFFFu);
    ExpectTarget("table_fogged_floor");
}

TEST_P(Scenes, AlphaAndAdditiveBlends)
{
    ClearAll(0xFF000000u);
    m_dev3->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
    m_dev3->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    D3DTLVERTEX back[4] = {TL(0, 0, 0.5f, 0xFF202080u), TL(64, 0, 0.5f, 0xFF208020u), TL(0, 48, 0.5f, 0xFF802020u),
                           TL(64, 48, 0.5f, 0xFF808080u)};
    ASSERT_EQ(m_dev3->DrawPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_TLVERTEX, back, 4, 0), D3D_OK);
    struct Quad { float x, y; D3DCOLOR c; DWORD src, dest; };
    const Quad quads[] = {
        {4, 4, 0x80FF8000u, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
        {24, 14, 0xFF0060FFu, D3DBLEND_ONE, D3DBLEND_ONE},
        {40, 24, 0xFFFFFFFFu, D3DBLEND_ONE, D3DBLEND_INVDESTCOLOR},
        {14, 28, 0xFF806040u, D3DBLEND_INVSRCCOLOR, D3DBLEND_ONE},
    };
    m_dev3->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    for (const Quad& q : quads) {
        m_dev3->SetRenderState(D3DRENDERSTATE_SRCBLEND, q.src);
        m_dev3->SetRenderState(D3DRENDERSTATE_DESTBLEND, q.dest);
        D3DTLVERTEX v[4] = {TL(q.x, q.y, 0.5f, q.c), TL(q.x + 22, q.y, 0.5f, q.c), TL(q.x + 22, q.y + 18, 0.5f, q.c),
                            TL(q.x, q.y + 18, 0.5f, q.c)};
        ASSERT_EQ(m_dev3->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, v, 4, 0), D3D_OK);
    }
    ExpectTarget("blends");
}

TEST_P(Scenes, ColourKeyCutOutsAndModulateAlpha)
{
    ClearAll(0xFF305070u);
    m_dev3->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    // A yellow ring on black: black is the key.
    IDirect3DTexture2* ring = MakeTexture(16, 16, [](DWORD x, DWORD y) {
        int dx = int(x) * 2 - 15, dy = int(y) * 2 - 15, d = dx * dx + dy * dy;
        return (d > 60 && d < 200) ? 0xFFE0u : 0x0000u;
    }, KvPixelFormat565());
    IDirectDrawSurface* surf = nullptr;
    ASSERT_EQ(ring->QueryInterface(IID_IDirectDrawSurface4, (void**)&surf), DD_OK);
    DDCOLORKEY key = {0, 0};
    ASSERT_EQ(surf->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    surf->Release();
    m_dev3->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, TRUE);
    m_dev3->SetTexture(0, ring);
    D3DTLVERTEX q[4] = {TL(2, 2, 0.5f, 0xFFFFFFFFu, 0, 0), TL(30, 2, 0.5f, 0xFFFFFFFFu, 1, 0),
                        TL(30, 30, 0.5f, 0xFFFFFFFFu, 1, 1), TL(2, 30, 0.5f, 0xFFFFFFFFu, 0, 1)};
    ASSERT_EQ(m_dev3->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, q, 4, 0), D3D_OK);
    // A 4-4-4-4 icon with 1-bit-like alpha, drawn MODULATEALPHA over SRCALPHA/INVSRCALPHA.
    IDirect3DTexture2* icon = MakeTexture(8, 8, [](DWORD x, DWORD y) {
        return ((x + y) & 2) ? 0xF0F4u : 0x0F00u;
    }, KvPixelFormat4444());
    m_dev3->SetTexture(0, icon);
    m_dev3->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_MODULATEALPHA);
    m_dev3->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    m_dev3->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    m_dev3->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    D3DTLVERTEX r[4] = {TL(34, 14, 0.5f, 0xFFFFC0C0u, 0, 0), TL(62, 14, 0.5f, 0xFFFFC0C0u, 1, 0),
                        TL(62, 42, 0.5f, 0xFFFFC0C0u, 1, 1), TL(34, 42, 0.5f, 0xFFFFC0C0u, 0, 1)};
    ASSERT_EQ(m_dev3->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, r, 4, 0), D3D_OK);
    EXPECT_EQ(Pixel(16, 16), 0x328Eu); // the ring's hole shows the background
    ExpectTarget("colour_key");
}

TEST_P(Scenes, LinesAndWireframe)
{
    ClearAll(0xFF000000u);
    m_dev3->SetRenderState(D3DRENDERSTATE_LASTPIXEL, FALSE);
    D3DTLVERTEX strip[5] = {TL(4, 4, 0, 0xFFFF0000u), TL(40, 4, 0, 0xFF00FF00u), TL(40, 20, 0, 0xFF0000FFu),
                            TL(4, 20, 0, 0xFFFFFF00u), TL(4, 4, 0, 0xFFFF0000u)};
    ASSERT_EQ(m_dev3->DrawPrimitive(D3DPT_LINESTRIP, D3DFVF_TLVERTEX, strip, 5, 0), D3D_OK);
    D3DTLVERTEX list[4] = {TL(44, 2, 0, 0xFFFFFFFFu), TL(62, 30, 0, 0xFF808080u), TL(62, 2, 0, 0xFF00FFFFu),
                           TL(44, 46, 0, 0xFFFF00FFu)};
    ASSERT_EQ(m_dev3->DrawPrimitive(D3DPT_LINELIST, D3DFVF_TLVERTEX, list, 4, 0), D3D_OK);
    m_dev3->SetRenderState(D3DRENDERSTATE_FILLMODE, D3DFILL_WIREFRAME);
    m_dev3->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    D3DTLVERTEX tri[3] = {TL(8, 26, 0, 0xFFFFFFFFu), TL(36, 30, 0, 0xFFFFFFFFu), TL(14, 45, 0, 0xFFFFFFFFu)};
    ASSERT_EQ(m_dev3->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, tri, 3, 0), D3D_OK);
    // The last pixel of the strip's closing segment is its first: drawn once.
    EXPECT_EQ(Pixel(4, 4), 0xF800u);
    ExpectTarget("lines");
}

TEST_P(Scenes, ClippingAtEveryEdgeStaysInsideTheViewport)
{
    ClearAll(0xFF102030u);
    IDirect3DViewport3* inner = MakeViewport(8, 6, 48, 36);
    ASSERT_EQ(m_dev3->SetCurrentViewport(inner), D3D_OK);
    D3DMATRIX p = Projection(1.0f, 100.0f, 1.0f / 1.3333334f), view = Identity(), world = Identity();
    m_dev3->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &p);
    m_dev3->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    m_dev3->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    m_dev3->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    D3DCLIPSTATUS cs = {D3DCLIPSTATUS_STATUS | D3DCLIPSTATUS_EXTENTS2, D3DSTATUS_DEFAULT, 2000, -2000, 2000, -2000, 0, 0};
    ASSERT_EQ(m_dev3->SetClipStatus(&cs), D3D_OK);
    // A star of long triangles from in front of the eye out past every edge, and
    // one reaching behind the eye (through the near plane).
    std::vector<D3DLVERTEX> v;
    const D3DCOLOR colours[6] = {0xFFFF4040u, 0xFF40FF40u, 0xFF4040FFu, 0xFFFFFF40u, 0xFF40FFFFu, 0xFFFF40FFu};
    for (int i = 0; i < 6; ++i) {
        float a0 = float(i) * 1.0471976f, a1 = a0 + 0.5f;
        v.push_back({0, 0, 5, 0, colours[i], 0, 0, 0});
        v.push_back({30 * std::cos(a0), 30 * std::sin(a0), 5, 0, colours[i], 0, 0, 0});
        v.push_back({30 * std::cos(a1), 30 * std::sin(a1), 5, 0, 0xFF000000u, 0, 0, 0});
    }
    v.push_back({-1, -1, 3, 0, 0xFFFFFFFFu, 0, 0, 0});
    v.push_back({1, -1, 3, 0, 0xFFFFFFFFu, 0, 0, 0});
    v.push_back({0, -1, -5, 0, 0xFF000000u, 0, 0, 0});
    ASSERT_EQ(m_dev3->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_LVERTEX, v.data(), DWORD(v.size()), 0), D3D_OK);
    for (DWORD y = 0; y < kHeight; ++y)
        for (DWORD x = 0; x < kWidth; ++x)
            if (x < 8 || x >= 56 || y < 6 || y >= 42) {
                ASSERT_EQ(Pixel(int(x), int(y)), 0x1106u) << x << "," << y;
            }
    ASSERT_EQ(m_dev3->GetClipStatus(&cs), D3D_OK);
    DWORD clipped = D3DCLIP_LEFT | D3DCLIP_RIGHT | D3DCLIP_TOP | D3DCLIP_BOTTOM | D3DCLIP_FRONT;
    EXPECT_EQ(cs.dwStatus & clipped, clipped);
    EXPECT_EQ(cs.minx, 8.0f);
    EXPECT_EQ(cs.maxx, 56.0f);
    ExpectTarget("clip_edges");
}

TEST_P(Scenes, TwoViewportsWithTheirOwnLights)
{
    ClearAll(0xFF000000u);
    IDirect3DViewport3* left = MakeViewport(0, 0, 32, 48);
    IDirect3DViewport3* right = MakeViewport(32, 0, 32, 48);
    AddLight(left, D3DLIGHT_POINT, Colour(1, 0.2f, 0.2f), {-1, 1, 4}, {0, 0, 1}, 6.0f);
    AddLight(right, D3DLIGHT_DIRECTIONAL, Colour(0.2f, 0.4f, 1), {0, 0, 0}, {1, -1, 1});
    D3DMATERIALHANDLE hMat = 0;
    MakeMaterial(Colour(1, 1, 1), Colour(0, 0, 0), &hMat);
    m_dev3->SetLightState(D3DLIGHTSTATE_MATERIAL, hMat);
    D3DMATRIX p = Projection(1.0f, 100.0f, (32.0f / 48.0f) / 1.3333334f), view = Identity(), world = Identity();
    m_dev3->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &p);
    m_dev3->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
    m_dev3->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    // A wall facing the eye, finely divided so the point light's fall-off shows.
    std::vector<D3DVERTEX> verts;
    std::vector<WORD> idx;
    const int n = 8;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            verts.push_back({-2.0f + 4.0f * float(i) / n, 3.0f - 6.0f * float(j) / n, 5.0f, 0, 0, -1, 0, 0});
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            WORD a = WORD(j * (n + 1) + i), b = WORD(a + 1), c = WORD(a + n + 1), d = WORD(c + 1);
            idx.insert(idx.end(), {a, b, c, b, d, c});
        }
    for (IDirect3DViewport3* vp : {left, right}) {
        ASSERT_EQ(m_dev3->SetCurrentViewport(vp), D3D_OK);
        ASSERT_EQ(m_dev3->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, verts.data(), DWORD(verts.size()),
                                               idx.data(), DWORD(idx.size()), 0),
                  D3D_OK);
    }
    // Red on the left, blue on the right.
    DWORD l = Pixel(12, 20), r = Pixel(48, 24);
    EXPECT_GT(l >> 11, (l & 31u)) << std::hex << l;
    EXPECT_GT(r & 31u, r >> 11) << std::hex << r;
    ExpectTarget("two_viewports");
}

TEST_P(Scenes, DrawsHeldAcrossCallsMeetTextureLocksAndBlits)
{
    // Draw calls on several threads stay held until their pixels are needed.
    // Between calls: a texture rewritten through its lock, a colour fill blitted
    // into the target; the picture is read back by a lock made in the game's
    // rounding mode (toward zero). Every thread count gives the same picture.
    ClearAll(0xFF203040u);
    m_dev3->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    IDirect3DTexture2* tex = MakeTexture(8, 8, Checker565, KvPixelFormat565());
    IDirectDrawSurface* texSurface = nullptr;
    ASSERT_EQ(tex->QueryInterface(IID_IDirectDrawSurface, (void**)&texSurface), DD_OK);
    m_dev3->SetTexture(0, tex);
    m_dev3->SetRenderState(D3DRENDERSTATE_TEXTUREMAG, D3DFILTER_LINEAR);
    m_dev3->SetRenderState(D3DRENDERSTATE_TEXTUREMIN, D3DFILTER_LINEAR);
    // Many small triangles a call (so that every thread has some), with
    // colours and texture coordinates that need rounding.
    auto fan = [&](float cx, float cy, float r, D3DCOLOR c) {
        std::vector<D3DTLVERTEX> v{TL(cx, cy, 0.4f, c, 0.5f, 0.5f)};
        for (int i = 0; i <= 96; ++i) {
            const float a = float(i) * (6.2831853f / 96.0f);
            v.push_back(TL(cx + r * std::cos(a), cy + r * std::sin(a), 0.3f + 0.004f * float(i % 7),
                           i & 1 ? c : 0xFF3070B0u, 0.5f + 0.7f * std::cos(a), 0.5f + 0.7f * std::sin(a)));
            v.back().rhw = 1.0f / (1.0f + 0.37f * float(i % 5)); // in perspective
        }
        ASSERT_EQ(m_dev3->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, v.data(), DWORD(v.size()), 0), D3D_OK);
    };
    fan(20, 20, 19.3f, 0xFFE0C080u);
    DDSURFACEDESC d = {};
    d.dwSize = sizeof d;
    ASSERT_EQ(texSurface->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    for (DWORD y = 0; y < 8; ++y)
        for (DWORD x = 0; x < 8; ++x)
            reinterpret_cast<uint16_t*>(static_cast<BYTE*>(d.lpSurface) + ptrdiff_t(y) * d.lPitch)[x] =
                uint16_t(x < 4 ? 0x07E0u : 0x001Fu);
    ASSERT_EQ(texSurface->Unlock(nullptr), DD_OK);
    texSurface->Release();
    fan(42, 26, 21.7f, 0xFF80E0C0u);
    DDBLTFX fx = {};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0xF81Fu;
    RECT band = {10, 22, 54, 27};
    ASSERT_EQ(m_target->Blt(&band, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
    m_dev3->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    m_dev3->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    m_dev3->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    fan(30, 30, 17.1f, 0x9F40A0F0u);
    const int saved = std::fegetround();
    std::fesetround(FE_TOWARDZERO);
    std::vector<BYTE> shot;
    ASSERT_EQ(m_target->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
    for (DWORD y = 0; y < kHeight; ++y)
        shot.insert(shot.end(), static_cast<BYTE*>(d.lpSurface) + ptrdiff_t(y) * d.lPitch,
                    static_cast<BYTE*>(d.lpSurface) + ptrdiff_t(y) * d.lPitch + kWidth * 2);
    m_target->Unlock(nullptr);
    std::fesetround(saved);
    EXPECT_EQ(shot, TargetBytes()); // nothing was left held for the second look
    ExpectTarget("held_across_calls");
}

namespace {

// Frames drawn on several drawing threads (one again after the test): a sheet model placed
// many times in a tilted view, fogged from 6 to 40, over a cleared target.
class ThreadedFrames : public D3DTest {
protected:
    void SetUp() override
    {
        D3DTest::SetUp();
        // Every frame with the threads, however little it draws (the judge that would keep
        // such frames from them is tried in a case of its own).
        kvd3d::DrawQueue::SetJudged(false);
    }
    void TearDown() override
    {
        kvd3d::DrawQueue::SetJudged(true);
        kvd3d::SetRenderThreads(1);
        D3DTest::TearDown();
    }
    void BeginFrame()
    {
        IDirect3DDevice3* dev = m_dev3;
        D3DMATRIX view = TiltedView(0.2f, 2.0f, 3.0f);
        dev->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
        dev->SetLightState(D3DLIGHTSTATE_AMBIENT, 0x00404040u);
        dev->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        dev->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE);
        dev->SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0x00A0A0C0u);
        dev->SetLightState(D3DLIGHTSTATE_FOGMODE, D3DFOG_LINEAR);
        dev->SetLightState(D3DLIGHTSTATE_FOGSTART, FloatBits(6.0f));
        dev->SetLightState(D3DLIGHTSTATE_FOGEND, FloatBits(40.0f));
        D3DRECT r = {0, 0, 64, 48};
        EXPECT_EQ(m_viewport->Clear2(1, &r, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF304050u, 1.0f, 0), D3D_OK);
    }
    // A buffer holding the sheet's untransformed vertices.
    IDirect3DVertexBuffer* SourceOf(const Terrain& sheet)
    {
        D3DVERTEXBUFFERDESC sd = {sizeof sd, 0, D3DFVF_VERTEX, DWORD(sheet.vertices.size())};
        IDirect3DVertexBuffer* src = nullptr;
        EXPECT_EQ(m_d3d3->CreateVertexBuffer(&sd, &src, 0, nullptr), D3D_OK);
        void* p = nullptr;
        EXPECT_EQ(src->Lock(DDLOCK_WAIT, &p, nullptr), D3D_OK);
        std::memcpy(p, sheet.vertices.data(), sheet.vertices.size() * sizeof(D3DVERTEX));
        src->Unlock();
        return src;
    }
    // The i-th model's place: far ones small; every seventh close enough to cross the near plane.
    void PlaceModel(int i)
    {
        const float depth = i % 7 == 3 ? -2.5f : 4.0f + float(i % 11) * 6.0f;
        D3DMATRIX world = Translation(float(i % 9) * 2.2f - 9.0f, float(i % 5) * 0.6f - 1.0f, depth);
        m_dev3->SetTransform(D3DTRANSFORMSTATE_WORLD, &world);
    }
};

// Many small draw calls through vertex buffers, the way models are drawn: each
// call's vertices processed into one of a few buffers that later calls reuse,
// far models whose triangles cover one pixel or none, near ones cut by the
// near plane and the edges, texture and blending changes between calls, a
// buffer rewritten through its lock, and plain indexed calls among them.
class ManyCalls : public ThreadedFrames {
protected:
    // The light, the material (*pMat) and the texture (returned) that Draw draws with.
    IDirect3DTexture2* LightAndMaterial(D3DMATERIALHANDLE* pMat)
    {
        AddLight(m_viewport, D3DLIGHT_DIRECTIONAL, Colour(0.9f, 0.8f, 0.7f), {0, 0, 0}, {0.4f, -1.0f, 0.5f});
        MakeMaterial(Colour(1, 1, 1), Colour(0.6f, 0.6f, 0.6f), pMat);
        return MakeTexture(8, 8, Checker565, KvPixelFormat565());
    }
    std::vector<BYTE> Draw(IDirect3DTexture2* tex, D3DMATERIALHANDLE hMat);
    std::vector<BYTE> LayeredFrame(IDirect3DTexture2* tex, D3DMATERIALHANDLE hMat, IDirect3DViewport3* layers);
};

std::vector<BYTE> ManyCalls::Draw(IDirect3DTexture2* tex, D3DMATERIALHANDLE hMat)
{
    IDirect3D3* d3d = m_d3d3;
    IDirect3DDevice3* dev = m_dev3;
    BeginFrame();
    dev->SetLightState(D3DLIGHTSTATE_MATERIAL, hMat);

    // A sheet of 6 x 4 quads, folded.
    Terrain sheet(5);
    D3DVERTEXBUFFERDESC dd = {sizeof dd, 0, D3DFVF_TLVERTEX, DWORD(sheet.vertices.size())};
    IDirect3DVertexBuffer* src = SourceOf(sheet);
    void* p = nullptr;
    IDirect3DVertexBuffer* dst[3] = {};
    for (IDirect3DVertexBuffer*& d : dst) EXPECT_EQ(d3d->CreateVertexBuffer(&dd, &d, 0, nullptr), D3D_OK);

    const DWORD op = D3DVOP_TRANSFORM | D3DVOP_CLIP | D3DVOP_EXTENTS | D3DVOP_LIGHT;
    for (int i = 0; i < 48; ++i) {
        PlaceModel(i);
        dev->SetTexture(0, (i / 4) % 2 ? tex : nullptr);
        dev->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, i % 6 == 5);
        dev->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        IDirect3DVertexBuffer* d = dst[i % 3];
        EXPECT_EQ(d->ProcessVertices(op, 0, DWORD(sheet.vertices.size()), src, 0, dev, 0), D3D_OK);
        EXPECT_EQ(dev->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, d, sheet.indices.data(),
                                              DWORD(sheet.indices.size()), 0),
                  D3D_OK);
        if (i == 13) {
            // A call of no indices draws nothing (not every vertex).
            EXPECT_EQ(dev->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, d, sheet.indices.data(), 0, 0), D3D_OK);
        }
        if (i % 10 == 9) {
            // The same model from its source, through the plain call.
            EXPECT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, sheet.vertices.data(),
                                                DWORD(sheet.vertices.size()), sheet.indices.data(),
                                                DWORD(sheet.indices.size()), 0),
                      D3D_OK);
        }
        if (i == 20) {
            // A buffer that held calls read, rewritten by hand and drawn as it is.
            EXPECT_EQ(dst[0]->Lock(DDLOCK_WAIT, &p, nullptr), D3D_OK);
            D3DTLVERTEX* tl = static_cast<D3DTLVERTEX*>(p);
            for (DWORD k = 0; k < dd.dwNumVertices; ++k) {
                tl[k].sx = 3.0f + float(k % 6) * 9.5f;
                tl[k].sy = 2.0f + float(k / 6) * 8.7f;
                tl[k].color = 0xFF000000u | (k * 0x00102030u);
            }
            dst[0]->Unlock();
            EXPECT_EQ(dev->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, dst[0], sheet.indices.data(),
                                                  DWORD(sheet.indices.size()), 0),
                      D3D_OK);
        }
    }
    std::vector<BYTE> out = TargetBytes();
    for (IDirect3DVertexBuffer* d : dst) d->Release();
    src->Release();
    return out;
}

// A frame of two parts, each after its own viewport's clear: the small models of Draw,
// which the device's judge draws alone, and 48 translucent layers over the whole target
// (after the clear of layers), which it draws with the threads but for a trial alone now
// and then. Returns the layers' pixels, then the models'.
std::vector<BYTE> ManyCalls::LayeredFrame(IDirect3DTexture2* tex, D3DMATERIALHANDLE hMat, IDirect3DViewport3* layers)
{
    std::vector<BYTE> shot = Draw(tex, hMat);
    IDirect3DDevice3* dev = m_dev3;
    EXPECT_EQ(dev->SetCurrentViewport(layers), D3D_OK);
    D3DRECT r = {0, 0, LONG(kWidth), LONG(kHeight)};
    EXPECT_EQ(layers->Clear2(1, &r, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3D_OK);
    dev->SetTexture(0, tex);
    dev->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    // 48 translucent layers over the whole target, each of four strips of two triangles.
    for (int i = 0; i < 48; ++i) {
        const D3DCOLOR c = 0x10000000u | (uint32_t(i) * 0x00050B13u & 0x00FFFFFFu);
        // Each nearer than the last, so that every layer writes its pixels.
        const float z = 1.0f - float(i + 1) / 64.0f, w = float(kWidth) + 1.0f, h = float(kHeight) / 4.0f;
        std::vector<D3DTLVERTEX> v;
        for (int k = 0; k < 4; ++k) {
            const float y0 = float(k) * h - 0.5f, y1 = y0 + h + 0.5f;
            const D3DTLVERTEX a = TL(-0.5f, y0, z, c, 0.0f, float(k)), b = TL(w, y0, z, c, float(i % 5), float(k));
            const D3DTLVERTEX d = TL(-0.5f, y1, z, c, 0.0f, float(k + 1)), e = TL(w, y1, z, c, float(i % 5), float(k + 1));
            v.insert(v.end(), {a, b, d, b, e, d});
        }
        EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v.data(), DWORD(v.size()), 0), D3D_OK);
    }
    dev->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
    EXPECT_EQ(dev->SetCurrentViewport(m_viewport), D3D_OK);
    std::vector<BYTE> all = TargetBytes();
    all.insert(all.end(), shot.begin(), shot.end());
    return all;
}

} // namespace

TEST_F(ManyCalls, EveryThreadCountDrawsTheSamePixels)
{
    D3DMATERIALHANDLE hMat = 0;
    IDirect3DTexture2* tex = LightAndMaterial(&hMat);
    std::vector<BYTE> one;
    for (int n : {1, 2, 3, 8}) {
        kvd3d::SetRenderThreads(n);
        const std::vector<BYTE> shot = Draw(tex, hMat);
        if (n == 1) {
            one = shot;
            // Something of every kind was drawn: not one colour.
            EXPECT_NE(std::count(one.begin(), one.end(), one[0]), std::ptrdiff_t(one.size()));
            continue;
        }
        EXPECT_TRUE(shot == one) << n << " threads";
    }
}

// Frames in a row on more drawing threads than the machine has cores: threads that wake
// after their run was closed, runs that ask fewer threads and frames the device draws alone
// when the threads found no core all give the one-thread picture, frame after frame.
TEST_F(ManyCalls, FramesInARowOnMoreThreadsThanCoresDrawTheSamePixels)
{
    D3DMATERIALHANDLE hMat = 0;
    IDirect3DTexture2* tex = LightAndMaterial(&hMat);
    kvd3d::SetRenderThreads(1);
    const std::vector<BYTE> one = Draw(tex, hMat);
    kvd3d::SetRenderThreads(int(std::thread::hardware_concurrency()) * 2 + 2);
    int nDiffering = 0;
    for (int frame = 0; frame < 40; ++frame)
        if (Draw(tex, hMat) != one) ++nDiffering;
    EXPECT_EQ(nDiffering, 0);
}

// Frames of two parts, each after its own viewport's clear: the small models, which the
// device's judge then draws alone, and layers over the whole target, which it draws with
// the threads but for a trial alone now and then. Every frame is the one-thread picture,
// whoever drew each part.
TEST_F(ManyCalls, FramesWhosePartsTheJudgeDrawsEachItsWayDrawTheSamePixels)
{
    kvd3d::DrawQueue::SetJudged(true);
    D3DMATERIALHANDLE hMat = 0;
    IDirect3DTexture2* tex = LightAndMaterial(&hMat);
    IDirect3DViewport3* layers = MakeViewport(0, 0, kWidth, kHeight);
    auto frame = [&] { return LayeredFrame(tex, hMat, layers); };
    kvd3d::SetRenderThreads(1);
    const std::vector<BYTE> one = frame();
    for (int n : {2, 3, 8}) {
        kvd3d::SetRenderThreads(n);
        // Past the first trials of each part, and into the ways the trials chose.
        int nDiffering = 0;
        for (int f = 0; f < 4 * int(kvd3d::FrameJudge::kFirstTrialEvery * kvd3d::FrameJudge::kTrials); ++f)
            if (frame() != one) ++nDiffering;
        EXPECT_EQ(nDiffering, 0) << n << " threads";
    }
}

// A process kept to fewer cores than the drawing threads asked: the judge's device draws
// with no more threads than those cores (with one core, alone), each way the one-thread
// picture, frame after frame.
TEST_F(ManyCalls, MoreThreadsThanTheProcesssCoresDrawTheSamePixels)
{
    kvd3d::DrawQueue::SetJudged(true);
    D3DMATERIALHANDLE hMat = 0;
    IDirect3DTexture2* tex = LightAndMaterial(&hMat);
    IDirect3DViewport3* layers = MakeViewport(0, 0, kWidth, kHeight);
    kvd3d::SetRenderThreads(1);
    const std::vector<BYTE> one = LayeredFrame(tex, hMat, layers);
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    std::vector<int> cores;
    for (int c = 0; c < CPU_SETSIZE; ++c)
        if (CPU_ISSET(c, &all)) cores.push_back(c);
    for (size_t nCores : {size_t(1), size_t(2)}) {
        if (cores.size() < nCores) continue;
        cpu_set_t few;
        CPU_ZERO(&few);
        for (size_t i = 0; i < nCores; ++i) CPU_SET(cores[i], &few);
        ASSERT_EQ(sched_setaffinity(0, sizeof few, &few), 0);
        kvd3d::SetRenderThreads(8);
        int nDiffering = 0;
        for (int f = 0; f < 2 * int(kvd3d::FrameJudge::kFirstTrialEvery * kvd3d::FrameJudge::kTrials); ++f)
            if (LayeredFrame(tex, hMat, layers) != one) ++nDiffering;
        kvd3d::SetRenderThreads(1);
        EXPECT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
        EXPECT_EQ(nDiffering, 0) << nCores << " cores";
    }
}

// A cursor drawn on another thread while the frames are drawn, as the mouse thread draws
// the game's: its blits touch two small surfaces of its own, never the target. They must
// neither draw nor disturb the calls this thread holds, with more drawing threads than
// cores and every core kept busy: each frame gives the one-thread picture.
TEST_F(ManyCalls, ACursorBlittedOnAnotherThreadLeavesTheHeldCallsAlone)
{
    D3DMATERIALHANDLE hMat = 0;
    IDirect3DTexture2* tex = LightAndMaterial(&hMat);
    IDirectDrawSurface* screen = MakeSurface(32, 32, KvPixelFormat565(), DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    IDirectDrawSurface* saved = MakeSurface(32, 32, KvPixelFormat565(), DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
    kvd3d::SetRenderThreads(1);
    const std::vector<BYTE> one = Draw(tex, hMat);
    const int nCores = int(std::max(1u, std::thread::hardware_concurrency()));
    kvd3d::SetRenderThreads(nCores + 2);
    std::atomic<bool> bStop{false};
    std::vector<std::thread> busy;
    for (int i = 0; i < nCores; ++i)
        busy.emplace_back([&] {
            while (!bStop.load(std::memory_order_relaxed)) {
            }
        });
    std::atomic<int> nBlits{0};
    std::thread cursor([&] {
        RECT r = {0, 0, 16, 16};
        while (!bStop.load(std::memory_order_relaxed)) {
            saved->Blt(&r, screen, &r, DDBLT_WAIT, nullptr); // the save-under
            screen->Blt(&r, saved, &r, DDBLT_WAIT, nullptr); // and back
            nBlits.fetch_add(1, std::memory_order_relaxed);
        }
    });
    int nDiffering = 0;
    for (int frame = 0; frame < 30; ++frame)
        if (Draw(tex, hMat) != one) ++nDiffering;
    bStop = true;
    cursor.join();
    for (std::thread& t : busy) t.join();
    EXPECT_EQ(nDiffering, 0);
    EXPECT_GT(nBlits.load(), 0);
}

// A target taller than the test scenes': its bands are as tall as the thread count makes
// them (50 rows for 2 threads, 34 for 3, 16 for 8), and the calls are enough for every
// thread to be woken. Triangles reach from one row to all of them, over and under each other,
// opaque, blended and textured: every thread count draws the same pixels as one.
TEST_F(ThreadedFrames, TallTargetsDrawTheSamePixelsWhateverTheirBands)
{
    constexpr DWORD kTallW = 72, kTallH = 400;
    IDirectDrawSurface* tall = MakeTarget(kTallW, kTallH, KvPixelFormat565());
    IDirect3DDevice3* dev = nullptr;
    ASSERT_EQ(m_d3d3->CreateDevice(IID_IDirect3DHALDevice, tall, &dev, nullptr), D3D_OK);
    IDirect3DViewport3* vp = nullptr;
    ASSERT_EQ(m_d3d3->CreateViewport(&vp, nullptr), D3D_OK);
    ASSERT_EQ(dev->AddViewport(vp), D3D_OK);
    D3DVIEWPORT2 v2 = {sizeof(D3DVIEWPORT2), 0, 0, kTallW, kTallH, -1.0f, 1.0f, 2.0f, 2.0f, 0.0f, 1.0f};
    ASSERT_EQ(vp->SetViewport2(&v2), D3D_OK);
    ASSERT_EQ(dev->SetCurrentViewport(vp), D3D_OK);
    IDirect3DTexture2* tex = MakeTexture(8, 8, Checker565, KvPixelFormat565());
    auto draw = [&] {
        D3DRECT r = {0, 0, LONG(kTallW), LONG(kTallH)};
        EXPECT_EQ(vp->Clear2(1, &r, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF203040u, 1.0f, 0), D3D_OK);
        EXPECT_EQ(dev->BeginScene(), D3D_OK);
        dev->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
        dev->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        dev->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        for (int i = 0; i < 160; ++i) {
            dev->SetTexture(0, i % 3 == 0 ? tex : nullptr);
            dev->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, i % 5 == 4);
            // From a sliver of a row to the whole height, leaning either way.
            const float top = float((i * 37) % 390) + 0.3f;
            const float height = i % 7 == 0 ? 399.0f - top + 0.5f : float(1 + (i * 13) % 90) * 0.9f;
            const float left = float((i * 11) % 60), width = float(3 + (i * 7) % 40);
            const float z = float((i * 29) % 97) / 100.0f;
            const D3DCOLOR c = 0x80000000u | (uint32_t(i) * 0x00070B13u & 0x00FFFFFFu);
            D3DTLVERTEX t[3] = {TL(left, top, z, c, 0.0f, 0.0f), TL(left + width, top + height * 0.3f, z, c, 3.0f, 0.5f),
                                TL(left + width * (i % 2 ? 0.2f : 0.9f), top + height, 1.0f - z, c, 1.0f, 5.0f)};
            EXPECT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, t, 3, 0), D3D_OK);
        }
        EXPECT_EQ(dev->EndScene(), D3D_OK);
        kvd3d::FinishDrawing();
        KvSurfaceMemory m;
        EXPECT_TRUE(KvGetSurfaceMemory(tall, &m));
        std::vector<BYTE> out;
        for (DWORD y = 0; y < m.dwHeight; ++y)
            out.insert(out.end(), m.pBits + ptrdiff_t(y) * m.lPitch, m.pBits + ptrdiff_t(y) * m.lPitch + m.dwWidth * 2);
        return out;
    };
    std::vector<BYTE> one;
    for (int n : {1, 2, 3, 8}) {
        kvd3d::SetRenderThreads(n);
        const std::vector<BYTE> shot = draw();
        if (n == 1) {
            one = shot;
            // The triangles reach the last rows too.
            EXPECT_NE(std::count(one.end() - kTallW * 2 * 8, one.end(), one.back()), std::ptrdiff_t(kTallW * 2 * 8));
            continue;
        }
        EXPECT_TRUE(shot == one) << n << " threads";
    }
    kvd3d::SetRenderThreads(1);
    vp->Release();
    dev->Release();
}

namespace {

// Models drawn as the engine draws them, each in two batches of its own
// material processed into the model's own buffer, with the clip status set
// before a model and read after it; now and then a buffer is read back
// through its lock right after processing, drawn with vertices it was never
// given, or processed again over vertices still held. With several drawing
// threads the colours of processed vertices are worked out on the threads.
struct FrameRecord {
    std::vector<BYTE> pixels;
    std::vector<D3DCLIPSTATUS> clipStatus; // after each model
    std::vector<BYTE> readBack;            // bytes of buffers locked after processing
};

class ProcessedModels : public ThreadedFrames {
protected:
    FrameRecord Draw(const D3DMATERIALHANDLE hMat[3]);
};

FrameRecord ProcessedModels::Draw(const D3DMATERIALHANDLE hMat[3])
{
    FrameRecord rec;
    IDirect3D3* d3d = m_d3d3;
    IDirect3DDevice3* dev = m_dev3;
    BeginFrame();

    Terrain sheet(5);
    const DWORD nVertices = DWORD(sheet.vertices.size()), nHalf = nVertices / 2;
    D3DVERTEXBUFFERDESC dd = {sizeof dd, 0, D3DFVF_TLVERTEX, nVertices};
    IDirect3DVertexBuffer* src = SourceOf(sheet);
    // The first batch's triangles use the first half of the vertices, the second the rest.
    std::vector<WORD> first, second;
    for (size_t k = 0; k + 2 < sheet.indices.size(); k += 3) {
        const WORD* t = &sheet.indices[k];
        const bool bFirst = t[0] < nHalf && t[1] < nHalf && t[2] < nHalf;
        (bFirst ? first : second).insert((bFirst ? first : second).end(), t, t + 3);
    }
    std::vector<IDirect3DVertexBuffer*> dst(24, nullptr);
    for (IDirect3DVertexBuffer*& d : dst) EXPECT_EQ(d3d->CreateVertexBuffer(&dd, &d, 0, nullptr), D3D_OK);

    const DWORD op = D3DVOP_TRANSFORM | D3DVOP_CLIP | D3DVOP_EXTENTS | D3DVOP_LIGHT;
    auto readBack = [&](IDirect3DVertexBuffer* d) {
        void* q = nullptr;
        DWORD size = 0;
        EXPECT_EQ(d->Lock(DDLOCK_WAIT, &q, &size), D3D_OK);
        const BYTE* b = static_cast<const BYTE*>(q);
        rec.readBack.insert(rec.readBack.end(), b, b + size);
        d->Unlock();
    };
    for (int i = 0; i < 40; ++i) {
        PlaceModel(i);
        // Specular highlights now and then (a shiny second batch): its
        // colours are worked out on the calling thread.
        dev->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, i % 8 == 6);
        D3DCLIPSTATUS cs = {};
        cs.dwFlags = D3DCLIPSTATUS_STATUS | D3DCLIPSTATUS_EXTENTS3;
        cs.dwStatus = 0x1FFF000;
        cs.minx = cs.miny = cs.minz = 2000.0f;
        cs.maxx = cs.maxy = cs.maxz = -2000.0f;
        EXPECT_EQ(dev->SetClipStatus(&cs), D3D_OK);
        IDirect3DVertexBuffer* d = dst[size_t(i) % dst.size()];
        for (int b = 0; b < 2; ++b) {
            dev->SetLightState(D3DLIGHTSTATE_MATERIAL, hMat[b && i % 8 == 6 ? 2 : b]);
            EXPECT_EQ(d->ProcessVertices(op, b ? nHalf : 0, b ? nVertices - nHalf : nHalf, src, b ? nHalf : 0, dev, 0),
                      D3D_OK);
        }
        if (i % 9 == 4) readBack(d); // the program reads what was processed (and the buffer is drawn as written)
        for (int b = 0; b < 2; ++b) {
            const std::vector<WORD>& idx = b ? second : first;
            EXPECT_EQ(dev->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, d, const_cast<WORD*>(idx.data()),
                                                  DWORD(idx.size()), 0),
                      D3D_OK);
        }
        if (i % 10 == 7) {
            // Processed again over vertices a held call reads, and part of
            // another buffer drawn whole: its other vertices come from its bytes.
            dev->SetLightState(D3DLIGHTSTATE_MATERIAL, hMat[1]);
            EXPECT_EQ(d->ProcessVertices(op, 0, nHalf, src, nVertices - nHalf, dev, 0), D3D_OK);
            IDirect3DVertexBuffer* e = dst[size_t(i + 1) % dst.size()];
            EXPECT_EQ(e->ProcessVertices(op, 0, nHalf, src, 0, dev, 0), D3D_OK);
            EXPECT_EQ(dev->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, e, sheet.indices.data(),
                                                  DWORD(sheet.indices.size()), 0),
                      D3D_OK);
        }
        EXPECT_EQ(dev->GetClipStatus(&cs), D3D_OK);
        rec.clipStatus.push_back(cs);
    }
    rec.pixels = TargetBytes();
    for (IDirect3DVertexBuffer* d : dst) readBack(d);
    for (IDirect3DVertexBuffer* d : dst) d->Release();
    src->Release();
    return rec;
}

} // namespace

TEST_F(ProcessedModels, ClipStatusAndPixelsAreTheSameOnEveryThreadCount)
{
    AddLight(m_viewport, D3DLIGHT_DIRECTIONAL, Colour(0.9f, 0.8f, 0.7f), {0, 0, 0}, {0.4f, -1.0f, 0.5f});
    AddLight(m_viewport, D3DLIGHT_DIRECTIONAL, Colour(0.2f, 0.3f, 0.5f), {0, 0, 0}, {-0.6f, -0.2f, 0.3f});
    D3DMATERIALHANDLE hMat[3] = {};
    MakeMaterial(Colour(1, 1, 1), Colour(0.6f, 0.6f, 0.6f), &hMat[0]);
    MakeMaterial(Colour(0.4f, 0.9f, 0.5f), Colour(0.2f, 0.3f, 0.6f), &hMat[1]);
    IDirect3DMaterial3* shiny = MakeMaterial(Colour(0.7f, 0.7f, 0.9f), Colour(0.2f, 0.2f, 0.2f), &hMat[2]);
    D3DMATERIAL d = {};
    d.dwSize = sizeof d;
    d.diffuse = Colour(0.7f, 0.7f, 0.9f);
    d.ambient = Colour(0.2f, 0.2f, 0.2f);
    d.specular = Colour(1, 1, 1);
    d.power = 8.0f;
    ASSERT_EQ(shiny->SetMaterial(&d), D3D_OK);
    FrameRecord one;
    for (int n : {1, 2, 4, 8}) {
        kvd3d::SetRenderThreads(n);
        const FrameRecord rec = Draw(hMat);
        if (n == 1) {
            one = rec;
            // Something was drawn, and models both inside and partly outside the view.
            EXPECT_NE(std::count(one.pixels.begin(), one.pixels.end(), one.pixels[0]), std::ptrdiff_t(one.pixels.size()));
            ASSERT_EQ(one.clipStatus.size(), 40u);
            EXPECT_NE(one.clipStatus[0].dwStatus, one.clipStatus[3].dwStatus);
            continue;
        }
        EXPECT_TRUE(rec.pixels == one.pixels) << n << " threads";
        EXPECT_TRUE(rec.readBack == one.readBack) << n << " threads";
        ASSERT_EQ(rec.clipStatus.size(), one.clipStatus.size());
        for (size_t i = 0; i < rec.clipStatus.size(); ++i)
            EXPECT_EQ(std::memcmp(&rec.clipStatus[i], &one.clipStatus[i], sizeof(D3DCLIPSTATUS)), 0)
                << n << " threads, model " << i;
    }
}
