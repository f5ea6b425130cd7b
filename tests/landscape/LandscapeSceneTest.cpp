// The scene set-up's own rules: level and arena names, texture variants, scaling of a
// level record, the stadium ring and its stand heights.
#include "TileFixture.h"

#include "landscape/LandscapeFile.h"
#include "landscape/LandscapeScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

TEST(LandscapeSceneNames, LevelNameIsCutToSixteenAndMustBePlain)
{
    struct Case {
        const char* pszIn;
        bool bTaken;
        const char* pszName;
    } cases[] = {
        {"Hills", true, "Hills"},
        {"Eight Players_2", true, "Eight Players_2"},
        {"AVeryLongLandscapeNameOf30Char", true, "AVeryLongLandsc"},
        {"", false, ""},
        {"..\\..\\etc", false, ""},
        {"maps/hills", false, ""},
        {"c:hills", false, ""},
        {".hidden", false, ""},
        {"hills.lnd", false, ""},
    };
    for (const Case& c : cases) {
        char szField[64] = {};
        std::memcpy(szField, c.pszIn, std::strlen(c.pszIn));
        LandscapeSceneDesc desc;
        EXPECT_EQ(SetSceneLevelName(&desc, szField, sizeof szField), c.bTaken) << c.pszIn;
        EXPECT_STREQ(desc.szName, c.pszName) << c.pszIn;
    }
    // A 64-byte field without a terminator is read no further than the field.
    char szFull[64];
    std::memset(szFull, 'a', sizeof szFull);
    LandscapeSceneDesc desc;
    EXPECT_TRUE(SetSceneLevelName(&desc, szFull, sizeof szFull));
    EXPECT_EQ(std::strlen(desc.szName), 15u);
}

TEST(LandscapeSceneNames, ArenaTextureIsAPlainBitmapNameThatFitsTheTextureField)
{
    struct Case {
        const char* pszIn;
        bool bTaken;
        const char* pszResult;
    } cases[] = {
        {"arena1.bmp", true, "arena1.bmp"},
        {"STADIUM.BMP", true, "STADIUM.BMP"},
        {"abcdefghi.bmp", true, "abcdefghi.bmp"},   // 13 characters
        {"abcdefghij.bmp", false, "stadium.bmp"},   // 14
        {"abcdefghijkl.bmp", false, "stadium.bmp"}, // 16
        {"..\\x.bmp", false, "stadium.bmp"},
        {"sub/x.bmp", false, "stadium.bmp"},
        {"arena.exe", false, "stadium.bmp"},
        {"", false, "stadium.bmp"},
        {nullptr, false, "stadium.bmp"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SetArenaTexture(c.pszIn), c.bTaken) << (c.pszIn ? c.pszIn : "(null)");
        EXPECT_STREQ(GetArenaTexture(), c.pszResult);
    }
    SetArenaTexture("stadium.bmp");
}

TEST(LandscapeSceneTextures, VariantNamesAndStems)
{
    struct Case {
        const char* pszIn;
        int nVariant;
        const char* pszOut;
    } cases[] = {
        {"t00.bmp", 0, "t00.bmp"},
        {"t00.bmp", 3, "t03.bmp"},
        {"hills00.bmp", 2, "hills02.bmp"},
        {"a.bmp", 1, "01.bmp"},          // the "." stands less than two characters in: empty stem
        {"ab.bmp", 1, "01.bmp"},
        {".bmp", 5, "05.bmp"},
        {"grass", 4, "grass04.bmp"},     // no ".": the whole name is the stem
        {"abcdefghij", 1, "abcdefg01.bmp"},   // the stem gives way to fit 14 bytes with the terminator
        {"abcdefghijkl.bmp", 7, "abcdefg07.bmp"},
    };
    for (const Case& c : cases) {
        char szOut[14];
        MakeVariantTextureName(c.pszIn, c.nVariant, szOut, sizeof szOut);
        EXPECT_STREQ(szOut, c.pszOut) << c.pszIn;
    }
}

TEST(LandscapeSceneTextures, SetTileTextureVariantStaysInItsNameField)
{
    CMaterialDesc descs[3];
    descs[0].m_bTextured = 1;
    std::memcpy(descs[0].m_szTexture, "abcdefghijklmn", 14);   // a full field, no terminator
    descs[1].m_bTextured = 0;
    descs[2].m_bTextured = 1;
    std::strcpy(descs[2].m_szTexture, "t00.bmp");
    SetTileTextureVariant(nullptr, descs, 3, 2, true);
    char szName[15];
    descs[0].GetTextureName(szName);
    EXPECT_STREQ(szName, "abcdefg02.bmp");
    EXPECT_EQ(descs[1].m_szTexture[0], '\0');
    descs[2].GetTextureName(szName);
    EXPECT_STREQ(szName, "t02.bmp");
    for (const CMaterialDesc& d : descs)
        EXPECT_TRUE(d.m_dwMaterialFlags & MATF_SHARETEXTURE);
}

// A level record with two linked route nodes, a marker, a level model, a cloud layer and a tree.
void FillLevel(CLandscapeFile& level)
{
    level.AddRouteNode(0, 0, 7);
    level.AddRouteNode(10, 0, 3);
    level.FindRouteNode(3)->y = 10.0f;
    level.LinkRouteNodes(7, 3);
    level.AddLevelModel(4, 6, 1);
    level.FindLevelModel(1)->y = 5.0f;
    level.AddMarker(1, 2, 1);
    level.FindMarker(1)->y = 3.0f;
    level.m_Sky.nClouds = 1;
    for (int k = 0; k < 7; ++k)
        level.m_Sky.aClouds[0].afValue[k] = float(k + 1) * 10.0f;
    level.m_nTrees = 1;
    level.m_pTrees = new LndScenery[1]{{2, 3, 4, 0, 0.5f, 0, 1, 0}};
}

struct ScaleFixture : ::testing::Test {
    void SetUp() override
    {
        m_fSavedRadius = g_fSearchRadius;
        g_fSearchRadius = 10000.0f;
        FillLevel(level);
    }
    void TearDown() override { g_fSearchRadius = m_fSavedRadius; }
    CLandscapeFile level;
    float m_fSavedRadius = 0.0f;
};

TEST_F(ScaleFixture, RouteLinksGetTheirSlopeFoundById)
{
    ScaleLevelData(&level, 1.0f, 1.0f);
    const LndRouteNode* pNode = level.FindRouteNode(7);
    ASSERT_EQ(pNode->nLinks, 1);
    EXPECT_EQ(pNode->pLinks[0].nTarget, 3);
    // Rising 10 over a horizontal distance of 10.
    EXPECT_NEAR(pNode->pLinks[0].fValue, 45.0f, 1e-4f);
    const LndRouteNode* pBack = level.FindRouteNode(3);
    ASSERT_EQ(pBack->nLinks, 1);
    EXPECT_NEAR(pBack->pLinks[0].fValue, -45.0f, 1e-4f);
}

TEST_F(ScaleFixture, LinksToUnknownNodesAreSkipped)
{
    LndRouteNode* pNode = level.FindRouteNode(7);
    pNode->pLinks[0].nTarget = 99;
    pNode->pLinks[0].fValue = 1.25f;
    ScaleLevelData(&level, 2.0f, 1.0f);
    EXPECT_EQ(pNode->pLinks[0].fValue, 1.25f);
}

TEST_F(ScaleFixture, CloudLayersAndPositionsAtScales2And05)
{
    struct Case {
        float h, v;
        float fFirst, fSecond, fThird;
    } cases[] = {{2.0f, 3.0f, 20.0f, 30.0f, 60.0f}, {0.5f, 3.0f, 5.0f, 10.0f, 15.0f}};
    for (const Case& c : cases) {
        CLandscapeFile level;
        FillLevel(level);
        g_fSearchRadius = 10000.0f;
        ScaleLevelData(&level, c.h, c.v);
        const float* f = level.m_Sky.aClouds[0].afValue;
        EXPECT_EQ(f[0], c.fFirst);
        EXPECT_EQ(f[1], c.fSecond);
        EXPECT_EQ(f[2], c.fThird);
        EXPECT_EQ(f[3], 40.0f);
        // Level models keep their height; markers, nodes and trees take the vertical scale.
        EXPECT_EQ(level.FindLevelModel(1)->x, 4.0f * c.h);
        EXPECT_EQ(level.FindLevelModel(1)->y, 5.0f);
        EXPECT_EQ(level.FindMarker(1)->y, 3.0f * c.v);
        EXPECT_EQ(level.FindRouteNode(3)->y, 10.0f * c.v);
        EXPECT_EQ(level.m_pTrees[0].x, 2.0f * c.h);
        EXPECT_EQ(level.m_pTrees[0].y, 3.0f * c.v);
        EXPECT_EQ(g_fSearchRadius, 10000.0f * c.h);
    }
}

// A landscape of 2 x 2 tiles of side 80 from (0, 0), with the stadium models made in
// memory: a straight piece 10 wide and a corner.
struct StadiumFixture : ::testing::Test {
    void SetUp() override
    {
        g_pSceneRoot = new C3DGroup;
        m_pLand = new CLandscape;
        for (int i = 0; i < 4; ++i)
            m_pLand->Attach(MakeTile(float(i % 2) * 80.0f, float(i / 2) * 80.0f, 80.0f,
                                     [](float x, float z) { return x * 0.25f + z * 0.125f; }, i),
                            1);
        g_pSceneRoot->Attach(m_pLand, 0);
        g_pLandscape = m_pLand;
        g_pStadiumModel = MakeTileModel(-4.0f, 0.0f, 10.0f, [](float, float) { return 0.0f; });
        g_pStadiumCornerModel = MakeTileModel(0.0f, 0.0f, 5.0f, [](float, float) { return 0.0f; });
    }
    void TearDown() override { FreeLandscapeScene(); }
    CLandscape* m_pLand = nullptr;
};

TEST_F(StadiumFixture, RingHas36PiecesInTheOrderOfTheLayout)
{
    PlaceStadium();
    ASSERT_EQ(g_StadiumPieces.size(), size_t(kStadiumPieces));
    const float kHalfPi = 3.14159265f / 2;
    struct Expect {
        int nIndex;
        float x, z, fYaw;
        bool bCorner;
    } expects[] = {
        {0, 4, 0, 0, false},          {7, 74, 0, 0, false},      {8, 160, 0, 0, true},
        {9, 0, 4, -kHalfPi, false},   {17, 0, 0, -kHalfPi, true}, {18, 160, 4, kHalfPi, false},
        {26, 160, 160, kHalfPi, true}, {27, 4, 160, 2 * kHalfPi, false}, {35, 0, 160, 2 * kHalfPi, true},
    };
    for (const Expect& e : expects) {
        const C3DObject* p = g_StadiumPieces[size_t(e.nIndex)];
        EXPECT_EQ(p->pModel, e.bCorner ? g_pStadiumCornerModel : g_pStadiumModel) << e.nIndex;
        EXPECT_FLOAT_EQ(p->vPos.x, e.x) << e.nIndex;
        EXPECT_FLOAT_EQ(p->vPos.z, e.z) << e.nIndex;
        EXPECT_FLOAT_EQ(p->eRot.y, e.fYaw) << e.nIndex;
        EXPECT_EQ(p->dwKind, KIND_STADIUM_PIECE);
        EXPECT_EQ(p->pParent, g_pSceneRoot);
    }
    // Each piece stands at the highest vertex of the tile under it.
    EXPECT_EQ(g_StadiumPieces[0]->vPos.y, 20.0f + 10.0f);   // tile 0: x up to 80, z up to 80
    EXPECT_EQ(g_StadiumPieces[26]->vPos.y, 40.0f + 20.0f);  // tile 3
    // Placing again replaces the ring.
    PlaceStadium();
    EXPECT_EQ(g_StadiumPieces.size(), size_t(kStadiumPieces));
}

TEST_F(StadiumFixture, StandHeightEndsForEveryPoint)
{
    struct Case {
        Vec3 p;
        float fExpected;
    } cases[] = {
        {Vec3(100, 0, 10), 40.0f + 10.0f},     // on tile 1
        {Vec3(400, 50, 400), 60.0f},            // steps in to the far corner tile
        {Vec3(-50, -10, -50), 30.0f},           // all components negative: steps up to tile 0
        {Vec3(0, 0, 0), 30.0f},                 // the origin itself lies on tile 0
        {Vec3(0.5f, -0.25f, 0.5f), 30.0f},      // shorter than one step
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetStadiumStandHeight(&c.p), c.fExpected) << c.p.x << "," << c.p.y << "," << c.p.z;
    // A landscape away from the origin: a line that meets no tile ends at the base height.
    CLandscape far;
    far.Attach(MakeTile(1000, 1000, 80, [](float, float) { return 7.0f; }), 1);
    g_pLandscape = &far;
    const Vec3 p(-500, 0, 2000);
    EXPECT_EQ(GetStadiumStandHeight(&p), 7.0f);
    g_pLandscape = m_pLand;
}

TEST_F(StadiumFixture, NothingIsPlacedWithoutBothModels)
{
    C3DModel* pCorner = g_pStadiumCornerModel;
    g_pStadiumCornerModel = nullptr;
    PlaceStadium();
    EXPECT_TRUE(g_StadiumPieces.empty());
    g_pStadiumCornerModel = pCorner;
}

} // namespace
