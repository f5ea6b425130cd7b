// Render states seen in single pixels: target formats, shading, specular,
// table fog and the second texture stage.
#include "D3DTestSupport.h"

namespace {
// Draws coloured rectangles through the device and reads single pixels back, comparing them with
// values worked out by hand in the target's format. The tests turn the depth test off, so a later
// quad replaces an earlier one at the same depth and one pixel can serve several checks. The
// helper gives its four corners the same colour, specular and rhw, which leaves nothing to
// interpolate but the texture coordinates. Its default specular is black with full alpha, adding
// no light and, as a vertex fog factor, no fog.
void Quad(IDirect3DDevice3* dev, D3DCOLOR c, D3DCOLOR spec = 0xFF000000u, float rhw = 1.0f)
{
    D3DTLVERTEX v[4] = {{0, 0, 0.5f, rhw, c, spec, 0, 0}, {64, 0, 0.5f, rhw, c, spec, 1, 0},
                        {64, 48, 0.5f, rhw, c, spec, 1, 1}, {0, 48, 0.5f, rhw, c, spec, 0, 1}};
    dev->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, v, 4, 0);
}
} // namespace

TEST_F(D3DTest, TargetsOfEveryFormat)
{
    m_dev3->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
    struct Case { DDPIXELFORMAT pf; DWORD expected; };
    // Channels lose their low bits. In 5-6-5, 255, 128 and 64 become 31, 32 and 8, packed as
    // 0xFC08; in 5-5-5 green becomes 16, giving 0x7E08.
    const Case cases[] = {
        {KvPixelFormat565(), 0xFC08u},      // (255, 128, 64)
        {KvPixelFormat555(), 0x7E08u},
        {KvPixelFormat8888(), 0x00FF8040u}, // the X8 byte is left 0 without blending
    };
    for (const Case& c : cases) {
        IDirectDrawSurface* t = MakeTarget(kWidth, kHeight, c.pf);
        ASSERT_EQ(m_dev3->SetRenderTarget(t, 0), D3D_OK);
        Quad(m_dev3, 0xFFFF8040u);
        DWORD got = Pixel(5, 5, t);
        if (c.pf.dwRGBBitCount == 32) got &= 0x00FFFFFFu;
        // The red mask is printed to tell which format failed.
        EXPECT_EQ(got, c.expected) << c.pf.dwRBitMask;
    }
    ASSERT_EQ(m_dev3->SetRenderTarget(m_target, 0), D3D_OK);
}

TEST_F(D3DTest, FlatShadingSpecularAndDither)
{
    m_dev3->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
    m_dev3->SetRenderState(D3DRENDERSTATE_DITHERENABLE, TRUE); // accepted, changes nothing
    m_dev3->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
    // The two pixels read below lie near the second and third vertices, where interpolated colours
    // would show much red or green.
    D3DTLVERTEX v[3] = {TL(0, 0, 0.5f, 0xFF0000FFu), TL(64, 0, 0.5f, 0xFFFF0000u), TL(0, 48, 0.5f, 0xFF00FF00u)};
    m_dev3->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0);
    EXPECT_EQ(Pixel(30, 2), 0x001Fu); // the first vertex's colour everywhere
    EXPECT_EQ(Pixel(2, 40), 0x001Fu);
    m_dev3->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
    Quad(m_dev3, 0xFF400000u, 0xFF004000u);
    EXPECT_EQ(Pixel(5, 5), 0x4000u); // specular off: ignored
    m_dev3->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, TRUE);
    Quad(m_dev3, 0xFF400000u, 0xFF004000u);
    // Red 0x40 becomes 8 in five bits (0x4000) and the specular green 0x40 becomes 16 in six
    // (0x0200); their sum is 0x4200.
    EXPECT_EQ(Pixel(5, 5), 0x4200u); // added
}

TEST_F(D3DTest, TableFogByEyeDepth)
{
    m_dev3->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
    // Projection w = z / n with n = 1: rhw = 1 / eye depth.
    D3DMATRIX p = Projection(1.0f, 1000.0f);
    m_dev3->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &p);
    m_dev3->SetRenderState(D3DRENDERSTATE_FOGENABLE, TRUE);
    m_dev3->SetRenderState(D3DRENDERSTATE_FOGCOLOR, 0x800000FFu);
    m_dev3->SetRenderState(D3DRENDERSTATE_FOGTABLEMODE, D3DFOG_LINEAR);
    // Render states take a DWORD, so the float's bit pattern is passed, not its value converted to
    // an integer.
    m_dev3->SetRenderState(D3DRENDERSTATE_FOGTABLESTART, FloatBits(10.0f));
    m_dev3->SetRenderState(D3DRENDERSTATE_FOGTABLEEND, FloatBits(20.0f));
    struct Case { float depth; DWORD expected; };
    // Linear fog keeps (20 - depth) / 10 of the colour, clamped to 0..1. Depth 5 stays pure red
    // and depth 25 is all fog blue; depth 15 keeps half, leaving red 15 and blue 16 of 31, which
    // is 0x7810.
    const Case cases[] = {{5.0f, 0xF800u}, {15.0f, 0x7810u}, {25.0f, 0x001Fu}};
    for (const Case& c : cases) {
        Quad(m_dev3, 0xFFFF0000u, 0xFF000000u, 1.0f / c.depth);
        EXPECT_EQ(Pixel(5, 5), c.expected) << c.depth;
    }
    // The same through the pipeline: a world quad at eye depth 15.
    D3DMATRIX ident = Identity();
    m_dev3->SetTransform(D3DTRANSFORMSTATE_VIEW, &ident);
    m_dev3->SetTransform(D3DTRANSFORMSTATE_WORLD, &ident);
    // With identity view and world matrices, z = 15 is the eye depth itself. The specular is 0,
    // which as a vertex fog factor would mean full fog, so the half-fogged result must come from
    // the table.
    D3DLVERTEX w[4] = {{-20, 20, 15, 0, 0xFFFF0000u, 0, 0, 0}, {20, 20, 15, 0, 0xFFFF0000u, 0, 0, 0},
                       {20, -20, 15, 0, 0xFFFF0000u, 0, 0, 0}, {-20, -20, 15, 0, 0xFFFF0000u, 0, 0, 0}};
    ClearAll(0xFF000000u);
    m_dev3->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    ASSERT_EQ(m_dev3->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_LVERTEX, w, 4, 0), D3D_OK);
    EXPECT_EQ(Pixel(32, 24), 0x7810u);
}

TEST_F(D3DTest, SecondTextureStage)
{
    m_dev3->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
    IDirect3DTexture2* base = MakeTexture(4, 4, [](DWORD, DWORD) { return 0xFFFFu; }, KvPixelFormat565());
    // The left two columns are grey and the right two yellow. The base texture and the vertices
    // are white, so modulating leaves the second texture's own colour in the picture.
    IDirect3DTexture2* light = MakeTexture(4, 4, [](DWORD x, DWORD) { return x < 2 ? 0x8410u : 0xFFE0u; },
                                           KvPixelFormat565());
    m_dev3->SetTexture(0, base);
    m_dev3->SetTexture(1, light);
    Quad(m_dev3, 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(5, 5), 0xFFFFu); // stage 1 is off by default
    ASSERT_EQ(m_dev3->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
    D3DTLVERTEX v[4] = {{0, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 0}, {64, 0, 0.5f, 1, 0xFFFFFFFFu, 0, 1, 0},
                        {64, 48, 0.5f, 1, 0xFFFFFFFFu, 0, 1, 1}, {0, 48, 0.5f, 1, 0xFFFFFFFFu, 0, 0, 1}};
    // Two coordinate sets: the second texture uses the second set.
    struct V2 { D3DTLVERTEX v; float u1, v1; };
    // The second coordinate pair must follow the first directly, since the vertex format passed
    // below describes the memory layout and the device reads it by that alone.
    V2 w[4];
    for (int i = 0; i < 4; ++i) w[i] = {v[i], v[i].tu, v[i].tv};
    ASSERT_EQ(m_dev3->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX2,
                                    w, 4, 0),
              D3D_OK);
    EXPECT_EQ(Pixel(5, 5), 0x8410u);
    // Pixel 60 of 64 falls in the last of the four texel columns, pixel 5 in the first.
    EXPECT_EQ(Pixel(60, 5), 0xFFE0u);
    DWORD op = 0;
    ASSERT_EQ(m_dev3->GetTextureStageState(1, D3DTSS_COLOROP, &op), D3D_OK);
    EXPECT_EQ(op, DWORD(D3DTOP_MODULATE));
    // Stages 0 and 1 are the ones used here; setting an operation on stage 2 must be refused with
    // an error.
    EXPECT_EQ(m_dev3->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_MODULATE), DDERR_INVALIDPARAMS);
}
