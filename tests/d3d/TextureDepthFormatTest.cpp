// Palettised textures sampled through their palettes, texture loads that
// carry the palette, and Z-buffers of 16, 24 and 32 bits.
#include "D3DTestSupport.h"

#include <cstdint>

namespace {

// 565 of a palette colour.
DWORD Pack565(const PALETTEENTRY& e) { return DWORD(e.peRed >> 3) << 11 | DWORD(e.peGreen >> 2) << 5 | DWORD(e.peBlue >> 3); }

class D3DFormatTest : public D3DTest {
protected:
    // A palettised texture (8 or 4 bits) of w x h indices from index(x, y),
    // with a palette of the given entries attached unless there are none.
    template <class F>
    IDirectDrawSurface* MakePalettised(int bits, DWORD w, DWORD h, F index, const std::vector<PALETTEENTRY>& entries)
    {
        DDPIXELFORMAT pf = bits == 8 ? KvPixelFormatPalette8() : KvPixelFormatPalette4();
        IDirectDrawSurface* s = MakeSurface(w, h, pf, DDSCAPS_TEXTURE | DDSCAPS_SYSTEMMEMORY);
        KvSurfaceMemory m;
        EXPECT_TRUE(KvGetSurfaceMemory(s, &m));
        for (DWORD y = 0; y < h; ++y) {
            BYTE* row = m.pBits + ptrdiff_t(y) * m.lPitch;
            for (DWORD x = 0; x < w; ++x) {
                BYTE v = BYTE(index(x, y));
                if (bits == 8) row[x] = v;
                else row[x / 2] = BYTE((x & 1) ? (row[x / 2] & 0xF0) | (v & 0x0F) : (row[x / 2] & 0x0F) | (v << 4));
            }
        }
        if (!entries.empty()) {
            IDirectDrawPalette* pal = nullptr;
            std::vector<PALETTEENTRY> e = entries;
            EXPECT_EQ(m_dd->CreatePalette(bits == 8 ? DDPCAPS_8BIT | DDPCAPS_ALLOW256 : DDPCAPS_4BIT, e.data(), &pal,
                                          nullptr),
                      DD_OK);
            EXPECT_EQ(s->SetPalette(pal), DD_OK);
            pal->Release(); // the surface holds it
        }
        return s;
    }

    IDirect3DTexture2* TextureOf(IDirectDrawSurface* s)
    {
        IDirect3DTexture2* t = nullptr;
        EXPECT_EQ(s->QueryInterface(IID_IDirect3DTexture2, (void**)&t), DD_OK);
        m_release.push_back(t);
        return t;
    }

    // A screen-aligned square at (0, 0) of side n showing the whole texture.
    void DrawSquare(float n, float z, D3DCOLOR c = 0xFFFFFFFFu, float x0 = 0, float y0 = 0)
    {
        D3DTLVERTEX q[4] = {TL(x0, y0, z, c, 0, 0), TL(x0 + n, y0, z, c, 1, 0), TL(x0 + n, y0 + n, z, c, 1, 1),
                            TL(x0, y0 + n, z, c, 0, 1)};
        ASSERT_EQ(m_dev3->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, q, 4, 0), D3D_OK);
    }

    // Replaces the target's Z-buffer by one of the given depth.
    void UseZBuffer(DWORD bits)
    {
        DDSCAPS caps = {DDSCAPS_ZBUFFER};
        IDirectDrawSurface* old = nullptr;
        ASSERT_EQ(m_target->GetAttachedSurface(&caps, &old), DD_OK);
        ASSERT_EQ(m_target->DeleteAttachedSurface(0, old), DD_OK);
        old->Release();
        DDSURFACEDESC z = {};
        z.dwSize = sizeof z;
        z.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_ZBUFFERBITDEPTH;
        z.dwWidth = kWidth;
        z.dwHeight = kHeight;
        z.dwZBufferBitDepth = bits;
        z.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY;
        IDirectDrawSurface* zs = nullptr;
        ASSERT_EQ(m_dd->CreateSurface(&z, &zs, nullptr), DD_OK);
        ASSERT_EQ(m_target->AddAttachedSurface(zs), DD_OK);
        zs->Release();
    }

    // The stored depth at (x, y), as a reader of the locked Z-buffer sees it.
    uint64_t Depth(int x, int y)
    {
        DDSCAPS caps = {DDSCAPS_ZBUFFER};
        IDirectDrawSurface* z = nullptr;
        EXPECT_EQ(m_target->GetAttachedSurface(&caps, &z), DD_OK);
        KvSurfaceMemory m;
        EXPECT_TRUE(KvGetSurfaceMemory(z, &m));
        z->Release();
        const DWORD bytes = m.format.dwZBufferBitDepth / 8;
        const BYTE* p = m.pBits + ptrdiff_t(y) * m.lPitch + ptrdiff_t(x) * bytes;
        uint64_t v = 0;
        for (DWORD i = 0; i < bytes; ++i) v |= uint64_t(p[i]) << (8 * i);
        return v;
    }
};

TEST_F(D3DFormatTest, PalettisedTexturesAreSampledThroughTheirPalette)
{
    struct Case { int bits; DWORD size; bool palette; DWORD key; };
    const Case cases[] = {
        {8, 8, true, 0xFFFFFFFFu}, // every index a colour of its own
        {4, 8, true, 0xFFFFFFFFu}, // two texels a byte, the left one high
        {8, 8, true, 3},           // index 3 keyed out
        {4, 4, true, 5},
        {8, 8, false, 0xFFFFFFFFu}, // no palette: black
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bits << " bits, size " << c.size << ", key " << c.key);
        const int n = c.bits == 8 ? 256 : 16;
        std::vector<PALETTEENTRY> entries(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            entries[size_t(i)] = PALETTEENTRY{BYTE(i * 37 + 11), BYTE(255 - i * 13), BYTE(i * 91 + 5), 0};
        auto index = [&](DWORD x, DWORD y) { return int((x * 3 + y * 5) % DWORD(n)); };
        IDirectDrawSurface* s = MakePalettised(c.bits, c.size, c.size, index, c.palette ? entries : std::vector<PALETTEENTRY>{});
        if (c.key != 0xFFFFFFFFu) {
            DDCOLORKEY k = {c.key, c.key};
            ASSERT_EQ(s->SetColorKey(DDCKEY_SRCBLT, &k), DD_OK);
        }
        ClearAll(0xFF102030u);
        m_dev3->SetTexture(0, TextureOf(s));
        m_dev3->SetRenderState(D3DRENDERSTATE_TEXTUREMAPBLEND, D3DTBLEND_DECAL);
        m_dev3->SetRenderState(D3DRENDERSTATE_COLORKEYENABLE, c.key != 0xFFFFFFFFu);
        DrawSquare(float(c.size), 0.5f);
        const DWORD background = Pixel(int(kWidth) - 1, int(kHeight) - 1);
        for (DWORD y = 0; y < c.size; ++y)
            for (DWORD x = 0; x < c.size; ++x) {
                const int i = index(x, y);
                DWORD want = !c.palette ? 0u : (DWORD(i) == c.key ? background : Pack565(entries[size_t(i)]));
                ASSERT_EQ(Pixel(int(x), int(y)), want) << x << "," << y;
            }
        m_dev3->SetTexture(0, nullptr);
    }
}

TEST_F(D3DFormatTest, LoadCopiesPalettisedTexelsAndTheirPalette)
{
    for (int bits : {8, 4}) {
        SCOPED_TRACE(bits);
        const int n = bits == 8 ? 256 : 16;
        std::vector<PALETTEENTRY> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            a[size_t(i)] = PALETTEENTRY{BYTE(i), BYTE(i * 3), BYTE(i * 7), 0};
            b[size_t(i)] = PALETTEENTRY{0, 0, 0, 0};
        }
        // An odd width: a 4-bit row is three bytes.
        IDirectDrawSurface* src = MakePalettised(bits, 5, 4, [n](DWORD x, DWORD y) { return int((x + 4 * y) % DWORD(n)); }, a);
        IDirectDrawSurface* dst = MakePalettised(bits, 5, 4, [](DWORD, DWORD) { return 0; }, b);
        ASSERT_EQ(TextureOf(dst)->Load(TextureOf(src)), D3D_OK);
        KvSurfaceMemory ms, md;
        ASSERT_TRUE(KvGetSurfaceMemory(src, &ms));
        ASSERT_TRUE(KvGetSurfaceMemory(dst, &md));
        const size_t rowBytes = bits == 8 ? 5 : 3;
        for (DWORD y = 0; y < 4; ++y)
            EXPECT_EQ(0, std::memcmp(ms.pBits + ptrdiff_t(y) * ms.lPitch, md.pBits + ptrdiff_t(y) * md.lPitch, rowBytes));
        IDirectDrawPalette* pal = nullptr;
        ASSERT_EQ(dst->GetPalette(&pal), DD_OK);
        std::vector<PALETTEENTRY> got(static_cast<size_t>(n));
        ASSERT_EQ(pal->GetEntries(0, 0, DWORD(n), got.data()), DD_OK);
        pal->Release();
        EXPECT_EQ(0, std::memcmp(got.data(), a.data(), sizeof(PALETTEENTRY) * size_t(n)));
    }
}

TEST_F(D3DFormatTest, ZBuffersOfEveryDepthTestAndStoreTheirFullRange)
{
    std::vector<BYTE> pictures[3];
    const DWORD depths[3] = {16, 24, 32};
    for (int d = 0; d < 3; ++d) {
        const DWORD bits = depths[d];
        SCOPED_TRACE(bits);
        UseZBuffer(bits);
        const uint64_t max = (uint64_t(1) << bits) - 1;
        ClearAll(0xFF000000u);
        EXPECT_EQ(Depth(5, 5), max);
        m_dev3->SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);
        m_dev3->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
        // Far green first, then near red over part of it, then blue between them.
        DrawSquare(30, 0.75f, 0xFF00FF00u, 20, 4);
        DrawSquare(20, 0.25f, 0xFFFF0000u, 4, 4);
        DrawSquare(20, 0.5f, 0xFF0000FFu, 14, 14);
        // A line behind everything drawn only where nothing is.
        D3DTLVERTEX line[2] = {TL(0, 30.5f, 0.9f, 0xFFFFFF00u), TL(63, 30.5f, 0.9f, 0xFFFFFF00u)};
        ASSERT_EQ(m_dev3->DrawPrimitive(D3DPT_LINELIST, D3DFVF_TLVERTEX, line, 2, 0), D3D_OK);
        EXPECT_EQ(Pixel(10, 10), 0xF800u);  // red alone
        EXPECT_EQ(Pixel(20, 20), 0xF800u);  // red over blue and green
        EXPECT_EQ(Pixel(30, 25), 0x001Fu);  // blue over green
        EXPECT_EQ(Pixel(45, 8), 0x07E0u);   // green alone
        EXPECT_EQ(Pixel(60, 30), 0xFFE0u);  // the line where nothing is
        EXPECT_EQ(Pixel(30, 30), 0x001Fu);  // the line hidden by blue
        // Depths as the fraction of the full range, rounded.
        EXPECT_EQ(Depth(10, 10), uint64_t(0.25L * max + 0.5L));
        EXPECT_EQ(Depth(30, 25), uint64_t(0.5L * max + 0.5L));
        EXPECT_EQ(Depth(45, 8), uint64_t(0.75L * max + 0.5L));
        // A bias step is the same share of every depth's range.
        m_dev3->SetRenderState(D3DRENDERSTATE_ZBIAS, 2);
        m_dev3->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_ALWAYS);
        DrawSquare(4, 0.5f, 0xFFFFFFFFu, 56, 0);
        EXPECT_EQ(Depth(58, 2), uint64_t(0.5L * max + 0.5L) - 2 * ((max + 1) / 65536));
        m_dev3->SetRenderState(D3DRENDERSTATE_ZBIAS, 0);
        m_dev3->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
        pictures[d] = TargetBytes();
    }
    EXPECT_TRUE(pictures[0] == pictures[1]);
    EXPECT_TRUE(pictures[0] == pictures[2]);
}

} // namespace
