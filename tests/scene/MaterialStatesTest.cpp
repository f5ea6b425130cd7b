// Material flags to render-state lists: the set and restore pairs of each case of the
// table in order, and a render batch applied to the device.
#include "Direct3DDevice.h"
#include "Material.h"
#include "MaterialStates.h"
#include "RenderDeviceFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Named so that the bare brace lists in the tests can be turned into state lists.
typedef CRenderStateList L;

CMaterialDesc Desc(DWORD flags, bool bTextured = true)
{
    CMaterialDesc d;
    d.m_dwMaterialFlags = flags;
    d.m_bTextured = bTextured ? 1 : 0;
    if (bTextured)
        std::strcpy(d.m_szTexture, "tank.bmp");
    return d;
}

// The device's colour-key support for the length of a test.
class TransparencyScope {
public:
    // The flag is global, so the destructor puts the old value back for later cases and tests.
    explicit TransparencyScope(BOOL b) : m_bSaved(g_bTransparency) { g_bTransparency = b; }
    ~TransparencyScope() { g_bTransparency = m_bSaved; }

private:
    BOOL m_bSaved;
};

// Short names keep each pair of the table readable. The numbers beside them are Direct3D's own
// enumeration values, such as 5 and 6 for source alpha and its inverse, or 1, 2 and 3 for wrap,
// mirror and clamp.
const D3DRENDERSTATETYPE CK = D3DRENDERSTATE_COLORKEYENABLE;
const D3DRENDERSTATETYPE MAPBLEND = D3DRENDERSTATE_TEXTUREMAPBLEND;
const D3DRENDERSTATETYPE ABLEND = D3DRENDERSTATE_ALPHABLENDENABLE;
const D3DRENDERSTATETYPE SRC = D3DRENDERSTATE_SRCBLEND;
const D3DRENDERSTATETYPE DST = D3DRENDERSTATE_DESTBLEND;
const D3DRENDERSTATETYPE ZW = D3DRENDERSTATE_ZWRITEENABLE;
const D3DRENDERSTATETYPE AU = D3DRENDERSTATE_TEXTUREADDRESSU;
const D3DRENDERSTATETYPE AV = D3DRENDERSTATE_TEXTUREADDRESSV;
const D3DRENDERSTATETYPE CULL = D3DRENDERSTATE_CULLMODE;

} // namespace

TEST(MaterialStates, TableOfCases)
{
    struct Case {
        const char* what;
        CMaterialDesc desc;
        BOOL bColourKeys;
        L set;
        L restore;
    };
    // Pairs come in a fixed order: colour key or blending, then texture addressing, then culling.
    // In the first group a supported colour key beats alpha, an unsupported one turns into alpha
    // blending, and alpha beats additive. Each restore list names the same states as its set list,
    // in the same order. Additive sets no source factor: it counts on the value 2 (one) that the
    // alpha restore list puts back, so source and destination simply add up.
    const Case cases[] = {
        {"untextured with every flag", Desc(0xFFFFFFFF, false), TRUE, {}, {}},
        {"textured without flags", Desc(0), TRUE, {}, {}},
        {"colour key", Desc(MATF_COLORKEY), TRUE, {{CK, 1}}, {{CK, 0}}},
        {"colour key and decal", Desc(MATF_COLORKEY | MATF_DECAL), TRUE, {{CK, 1}, {MAPBLEND, 1}},
         {{CK, 0}, {MAPBLEND, 2}}},
        {"colour key and alpha with colour keys", Desc(MATF_COLORKEY | MATF_ALPHA), TRUE, {{CK, 1}}, {{CK, 0}}},
        {"alpha with depth writes", Desc(MATF_ALPHA | MATF_ZWRITE), TRUE,
         {{ABLEND, 1}, {SRC, 5}, {DST, 6}, {MAPBLEND, 4}, {ZW, 1}},
         {{ABLEND, 0}, {SRC, 2}, {DST, 1}, {MAPBLEND, 2}, {ZW, 1}}},
        {"alpha", Desc(MATF_ALPHA), TRUE, {{ABLEND, 1}, {SRC, 5}, {DST, 6}, {MAPBLEND, 4}, {ZW, 0}},
         {{ABLEND, 0}, {SRC, 2}, {DST, 1}, {MAPBLEND, 2}, {ZW, 1}}},
        {"alpha and decal", Desc(MATF_ALPHA | MATF_DECAL), TRUE,
         {{ABLEND, 1}, {SRC, 5}, {DST, 6}, {MAPBLEND, 3}, {ZW, 0}},
         {{ABLEND, 0}, {SRC, 2}, {DST, 1}, {MAPBLEND, 2}, {ZW, 1}}},
        {"colour key without colour keys", Desc(MATF_COLORKEY), FALSE,
         {{ABLEND, 1}, {SRC, 5}, {DST, 6}, {MAPBLEND, 4}, {ZW, 0}},
         {{ABLEND, 0}, {SRC, 2}, {DST, 1}, {MAPBLEND, 2}, {ZW, 1}}},
        {"additive", Desc(MATF_ADDITIVE), TRUE, {{ABLEND, 1}, {DST, 2}}, {{ABLEND, 0}, {DST, 1}}},
        {"alpha wins over additive", Desc(MATF_ALPHA | MATF_ADDITIVE), TRUE,
         {{ABLEND, 1}, {SRC, 5}, {DST, 6}, {MAPBLEND, 4}, {ZW, 0}},
         {{ABLEND, 0}, {SRC, 2}, {DST, 1}, {MAPBLEND, 2}, {ZW, 1}}},
        {"clamp wins over mirror", Desc(MATF_CLAMPU | MATF_MIRRORU | MATF_MIRRORV), TRUE, {{AU, 3}, {AV, 2}},
         {{AU, 1}, {AV, 1}}},
        {"clamp V only", Desc(MATF_CLAMPV), TRUE, {{AU, 1}, {AV, 3}}, {{AU, 1}, {AV, 1}}},
        {"double-sided", Desc(MATF_DOUBLESIDED), TRUE, {{CULL, 1}}, {{CULL, 3}}},
        {"all three groups", Desc(MATF_COLORKEY | MATF_MIRRORU | MATF_DOUBLESIDED), TRUE,
         {{CK, 1}, {AU, 2}, {AV, 1}, {CULL, 1}}, {{CK, 0}, {AU, 1}, {AV, 1}, {CULL, 3}}},
        {"other flags change nothing", Desc(MATF_PLAYERCOLOUR | MATF_ANIMATED | MATF_SHARETEXTURE | MATF_ZWRITE), TRUE,
         {}, {}},
    };
    for (const Case& c : cases) {
        // This has to be in place before the lists are made, because the same colour-key
        // description gives different lists with and without colour-key support.
        TransparencyScope scope(c.bColourKeys);
        EXPECT_EQ(MakeSetStateList(c.desc), c.set) << c.what;
        EXPECT_EQ(MakeRestoreStateList(c.desc), c.restore) << c.what;
    }
}

TEST(MaterialStates, RenderBatchCarriesBothLists)
{
    CMaterial material;
    const CMaterialDesc desc = Desc(MATF_ADDITIVE | MATF_DOUBLESIDED);
    const CRenderBatch batch = MakeRenderBatch(&material, desc);
    EXPECT_EQ(batch.m_bSetTexture, 1);
    EXPECT_EQ(batch.m_bSetMaterial, 1);
    EXPECT_EQ(batch.m_bHasStates, 1);
    // The batch keeps the address of the material, not a copy, so the material must still exist
    // when the batch is applied.
    EXPECT_EQ(batch.m_pBatchMaterial, &material);
    EXPECT_EQ(batch.m_SetStates, L({{ABLEND, 1}, {DST, 2}, {CULL, 1}}));
    EXPECT_EQ(batch.m_RestoreStates, L({{ABLEND, 0}, {DST, 1}, {CULL, 3}}));
    const CRenderBatch copy = batch;
    EXPECT_EQ(copy.m_SetStates, batch.m_SetStates);
    EXPECT_EQ(copy.m_pBatchMaterial, &material);
}

class ApplyRenderBatchTest : public RenderDeviceTest {};

TEST_F(ApplyRenderBatchTest, SetsMaterialAndStatesThenRestores)
{
    CMaterial material;
    // The Direct3D material is made by hand, without CMaterial::Create, because applying the batch
    // needs a real handle. The test therefore releases it itself at the end.
    ASSERT_EQ(g_lpD3D1->CreateMaterial(&material.m_pMaterial, nullptr), D3D_OK);
    ASSERT_EQ(material.m_pMaterial->GetHandle(g_lpD3DDevice, &material.m_hMaterial), D3D_OK);
    const CMaterialDesc desc = Desc(MATF_ALPHA | MATF_CLAMPU);
    const CRenderBatch batch = MakeRenderBatch(&material, desc);
    EXPECT_EQ(ApplyRenderBatch(g_lpD3DDevice3, batch), D3D_OK);
    auto state = [](D3DRENDERSTATETYPE s) {
        // The start value matches no state expected below, so a failed query shows up as a wrong
        // number.
        DWORD v = 0xDEAD;
        g_lpD3DDevice3->GetRenderState(s, &v);
        return v;
    };
    DWORD hMaterial = 0;
    g_lpD3DDevice3->GetLightState(D3DLIGHTSTATE_MATERIAL, &hMaterial);
    EXPECT_EQ(hMaterial, material.m_hMaterial);
    EXPECT_EQ(state(ABLEND), 1u);
    EXPECT_EQ(state(SRC), 5u);
    EXPECT_EQ(state(DST), 6u);
    // Alpha without MATF_ZWRITE turns depth writes off, so the restore batch below must turn them
    // on again for whatever is drawn next.
    EXPECT_EQ(state(ZW), 0u);
    EXPECT_EQ(state(AU), 3u);

    // The restore pairs through a second batch without material, as the sky does it.
    CRenderBatch restore;
    // Applying a batch sends only its set list; the restore pairs reach the device by becoming the
    // set list of another batch. This one names no material, so nothing but the states is given.
    restore.m_SetStates = batch.m_RestoreStates;
    EXPECT_EQ(ApplyRenderBatch(g_lpD3DDevice3, restore), D3D_OK);
    EXPECT_EQ(state(ABLEND), 0u);
    EXPECT_EQ(state(SRC), 2u);
    EXPECT_EQ(state(DST), 1u);
    EXPECT_EQ(state(ZW), 1u);
    EXPECT_EQ(state(AU), 1u);
    material.m_pMaterial->Release();
}
