// Player colours: the packed colour and its material, the registry of texture exchanges,
// and exchanges applied and undone around a shared model's draw.
#include "SceneDevice.h"

#include "Material.h"
#include "Model.h"
#include "PlayerColour.h"

#include <gtest/gtest.h>

namespace {

// Fills a player's registry with pairs of a shared texture and the player's own, applies it to a
// shared model, looks at the model's current textures and undoes the exchange. The textures are
// made-up pointers, distinct multiples of 16 that are only compared, so most tests run without a
// device. The global g_bPlayerTextures gates the registry and is on only while a PlayerTexturesOn
// lives. The last test starts a display, because the colour's material needs a device.
IDirect3DTexture2* Tex(uintptr_t n) { return reinterpret_cast<IDirect3DTexture2*>(n * 16); }

// A shared model with materials: 0 player texture (shared 1), 1 plain (shared 2),
// 2 player texture (shared 3), 3 player colour.
struct SharedModel {
    SharedModel()
    {
        model = new C3DModel();
        const uint32_t flags[4] = {MATF_PLAYERTEXTURE, 0, MATF_PLAYERTEXTURE, MATF_PLAYERCOLOUR};
        for (int i = 0; i < 4; ++i) {
            CMaterialDesc d;
            d.m_dwMaterialFlags = flags[i];
            // Grey to start with, so that a player's colour written over it can be told from an
            // untouched entry.
            d.m_dwColour = 0x808080;
            model->m_MaterialDescs.push_back(d);
        }
        // Runs parallel to m_MaterialDescs: entry i of both describes the same material.
        model->m_Materials.resize(4);
        model->m_Materials[0].m_pCurrentTexture = Tex(1);
        model->m_Materials[1].m_pCurrentTexture = Tex(2);
        model->m_Materials[2].m_pCurrentTexture = Tex(3);
    }
    ~SharedModel() { delete model; }
    C3DModel* model;
};

CMaterial WithTexture(uintptr_t n)
{
    CMaterial m;
    m.m_pCurrentTexture = Tex(n);
    return m;
}

// Resets the switch when the test's scope ends, so the test that needs it off does not depend on
// the order of the tests.
struct PlayerTexturesOn {
    PlayerTexturesOn() { g_bPlayerTextures = 1; }
    ~PlayerTexturesOn() { g_bPlayerTextures = 0; }
};

TEST(PlayerColour, RegistryKeepsOnePairOfEachAndFindsTheFirst)
{
    PlayerTexturesOn on;
    CPlayerColour p;
    EXPECT_EQ(0xFFFFFFFFu, p.GetColour());
    CMaterialDesc d;
    d.m_dwMaterialFlags = MATF_PLAYERTEXTURE;
    CMaterial shared = WithTexture(1), mine = WithTexture(11), other = WithTexture(12);
    p.AddTextureSwap(&shared, &mine, d);
    p.AddTextureSwap(&shared, &mine, d);
    EXPECT_EQ(1u, p.m_SwapList.size());
    // The same shared texture with another texture of the player's is a new pair: both halves
    // count when duplicates are looked for.
    p.AddTextureSwap(&shared, &other, d);
    EXPECT_EQ(2u, p.m_SwapList.size());
    EXPECT_EQ(Tex(11), p.FindTextureSwap(&shared)->second) << "the first in the list's order";
    // Two adds that must be dropped: a texture exchanged for itself, then a pair whose description
    // lacks the player-texture flag.
    p.AddTextureSwap(&shared, &shared, d);
    d.m_dwMaterialFlags = 0;
    p.AddTextureSwap(&other, &mine, d);
    EXPECT_EQ(2u, p.m_SwapList.size()) << "same texture or no player-texture flag: nothing";
}

TEST(PlayerColour, ApplyAndUndoGiveEveryMaterialItsSharedTextureBack)
{
    PlayerTexturesOn on;
    SharedModel m;
    CPlayerColour p;
    // Written straight to the field, since there is no device here for SetColour to make a
    // material on.
    p.m_dwColour = 0x0000FF;
    CMaterialDesc d;
    d.m_dwMaterialFlags = MATF_PLAYERTEXTURE;
    CMaterial shared1 = WithTexture(1), mine1 = WithTexture(21);
    p.AddTextureSwap(&shared1, &mine1, d);   // no pair for shared texture 3
    p.ApplyTextureSwaps(m.model, 1);
    EXPECT_EQ(Tex(21), m.model->m_Materials[0].m_pCurrentTexture);
    EXPECT_EQ(Tex(2), m.model->m_Materials[1].m_pCurrentTexture);
    EXPECT_EQ(Tex(3), m.model->m_Materials[2].m_pCurrentTexture) << "no pair: the shared texture stays";
    // The queue holds the exchanges really made. Material 2 has the flag but no pair, so only
    // material 0 is queued for the undo.
    EXPECT_EQ(1u, p.m_SwapQueue.size());
    EXPECT_EQ(0x0000FFu, uint32_t(m.model->m_MaterialDescs[3].m_dwColour)) << "the player's colour";
    p.UndoTextureSwaps(m.model, 1);
    EXPECT_TRUE(p.m_SwapQueue.empty());
    EXPECT_EQ(Tex(1), m.model->m_Materials[0].m_pCurrentTexture);
    EXPECT_EQ(0x0000FFu, uint32_t(m.model->m_MaterialDescs[3].m_dwColour)) << "colours are not undone";
}

TEST(PlayerColour, WithoutPlayerTexturesNothingHappens)
{
    SharedModel m;
    CPlayerColour p;
    p.m_dwColour = 0x00FF00;
    CMaterialDesc d;
    d.m_dwMaterialFlags = MATF_PLAYERTEXTURE;
    CMaterial shared1 = WithTexture(1), mine1 = WithTexture(21);
    // With the switch at 0 the pair is not even registered, so the lookup below ends at end().
    p.AddTextureSwap(&shared1, &mine1, d);
    EXPECT_TRUE(p.m_SwapList.empty());
    p.ApplyTextureSwaps(m.model, 0);
    EXPECT_EQ(0x808080u, uint32_t(m.model->m_MaterialDescs[3].m_dwColour));
    EXPECT_EQ(p.m_SwapList.end(), p.FindTextureSwap(&shared1));
}

class PlayerColourDevice : public SceneDeviceTest {};

TEST_F(PlayerColourDevice, ColourIsPackedRedLowAndMadeIntoAMaterial)
{
    Start(640, 480, false);
    // Built after Start, because the constructor already makes the material and needs the device
    // for it.
    CPlayerColour p;
    ASSERT_NE(nullptr, p.m_pColourMaterial);
    p.SetColour(255, 0, 0);
    // Red is the low byte and blue the third: (255, 0, 0) packs to 0x0000FF and (0, 0, 255) to
    // 0xFF0000.
    EXPECT_EQ(0x0000FFu, p.GetColour());
    D3DMATERIAL m = {};
    // Direct3D structures carry their own size, which has to be filled in before the call.
    m.dwSize = sizeof m;
    ASSERT_EQ(D3D_OK, p.m_pColourMaterial->GetMaterial(&m));
    // A component of 255 becomes 1.0 in the material, while alpha stays 0.
    EXPECT_EQ(1.0f, m.diffuse.r);
    EXPECT_EQ(0.0f, m.diffuse.a);
    EXPECT_NE(0u, p.m_hColourMaterial);
    p.SetColour(0, 0, 255);
    EXPECT_EQ(0xFF0000u, p.GetColour());
}

} // namespace
