// Tile models from the small starter landscape's library: one child per texture variant
// from the first one wanted, or (with the texture cache) the first one alone.
#include "landscape/LandscapeScene.h"

#include "ProgramRunner.h"

#include "DataLibrary.h"
#include "EngineConfig.h"
#include "Model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Loads tile models from a library opened for each test and checks which texture and switch
// distance each child has. SetUp points the global models library at the starter file and turns on
// reading from libraries; TearDown puts both back, since other tests share them. The two helpers
// read a loaded container, and the tests compare their answers for a list of variants and for a
// single cached one.
struct TileVariantTest : ::testing::Test {
    void SetUp() override
    {
        // Read before Open replaces the path, so that TearDown can open the earlier library again.
        m_strSavedPath = g_ModelsLibrary.GetPath();
        ASSERT_EQ(g_ModelsLibrary.Open((GameFolder() / "pocket.QBL").string().c_str()), 1);
        m_bSavedRead = g_EngineConfig.ReadFromLibrary;
        g_EngineConfig.ReadFromLibrary = 1;
    }
    void TearDown() override
    {
        g_ModelsLibrary.Close();
        // An empty path means there is no earlier library to return to, and the library stays
        // closed.
        if (!m_strSavedPath.empty())
            g_ModelsLibrary.Open(m_strSavedPath.c_str());
        g_EngineConfig.ReadFromLibrary = m_bSavedRead;
    }
    static std::string TextureOf(const C3DModel* pContainer, int nChild)
    {
        const auto* pChild = static_cast<const C3DModel*>(pContainer->m_Children[size_t(nChild)].get());
        // The child's descriptions moved to the container; its faces name them.
        const CMaterialDesc& d = pContainer->m_MaterialDescs[size_t(pChild->m_Faces[0].m_nMaterial)];
        char sz[15];
        d.GetTextureName(sz);
        return sz;
    }
    static float DistanceOf(const C3DModel* pContainer, int nChild)
    {
        const C3DModelData* pChild = pContainer->m_Children[size_t(nChild)].get();
        // -1 marks a child without a switch; it matches none of the expected distances, so a
        // missing switch fails the test.
        return pChild->m_pSwitch ? pChild->m_pSwitch->GetThreshold() : -1.0f;
    }
    std::string m_strSavedPath;
    uint8_t m_bSavedRead = 0;
};

TEST_F(TileVariantTest, EveryVariantFromTheFirstWanted)
{
    // The six distances not given are zero.
    const float afDistances[8] = {600.0f, 1500.0f};
    struct Case {
        int nFirst;
        std::vector<std::string> textures;
    } cases[] = {{0, {"pk00000.bmp", "pk00001.bmp"}}, {1, {"pk00001.bmp"}}};
    for (const Case& c : cases) {
        C3DModel* pModel = LoadTileModelVariants("pocket", 0, 2, c.nFirst, afDistances);
        ASSERT_EQ(pModel->GetChildCount(), int(c.textures.size()));
        for (int i = 0; i < pModel->GetChildCount(); ++i) {
            EXPECT_EQ(TextureOf(pModel, i), c.textures[size_t(i)]);
            // Distances go by variant number, not by child position: starting at variant 1, child
            // 0 gets afDistances[1] = 1500.
            EXPECT_EQ(DistanceOf(pModel, i), afDistances[c.nFirst + i]);
            EXPECT_FALSE(pModel->m_MaterialDescs[0].m_dwMaterialFlags & MATF_SHARETEXTURE);
        }
        delete pModel;
    }
}

TEST_F(TileVariantTest, WithTheTextureCacheOneVariantAtDistance10000)
{
    C3DModel* pModel = LoadTileModel("pocket", 3, 1);
    ASSERT_EQ(pModel->GetChildCount(), 1);
    // The digits join tile and variant: tile 3, variant 1 gives 003 and 01.
    EXPECT_EQ(TextureOf(pModel, 0), "pk00301.bmp");
    EXPECT_EQ(DistanceOf(pModel, 0), 10000.0f);
    // The cached load sets the sharing flag, which the load of several variants must leave clear.
    EXPECT_TRUE(pModel->m_MaterialDescs[0].m_dwMaterialFlags & MATF_SHARETEXTURE);
    delete pModel;
}

} // namespace
