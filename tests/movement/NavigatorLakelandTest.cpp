// On the starter level "lakeland" a tank ordered from the east shore to the far shore of
// the lake drives round the lake over the level's route graph and past a wall of standing
// units, never into the water, and arrives: on the level's grid alone, and on the grid the
// scene set-up builds over the real ground (slopes, trees and rocks).
#include "../scene/SceneDevice.h"

#include "landscape/Landscape.h"
#include "landscape/LandscapeFile.h"
#include "landscape/Decorations.h"
#include "landscape/LandscapeScene.h"
#include "match/LoadScreen.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "movement/DriveStep.h"
#include "movement/Navigator.h"
#include "movement/ObjectGrid.h"
#include "movement/RouteGraph.h"
#include "objects/Moveable.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"

#include "ProgramRunner.h"

#include "DataLibrary.h"
#include "win/platform.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

// The moving units of a scenario and their birth on the loaded level.
struct LakeUnits {
    std::vector<std::unique_ptr<CMoveable>> units;

    // The landscape's tiles hold the units they are filed under: the units leave them
    // before they go.
    void Clear()
    {
        for (auto& p : units)
            if (p->pParent)
                p->pParent->Detach(p.get(), 0);
        units.clear();
    }

    static void AddTankSpec()
    {
        UnitSpec& spec = g_aUnitSpecs[0][0];
        spec = UnitSpec{};
        spec.nTypeCode = 0xA05;
        spec.nHitPoints = 100;
        spec.ground.wSpeed = 30;
        g_anUnitSpecCount[0] = 1;
        for (int p = 0; p < kMaxPlayers; ++p)
            g_GameRules.m_adwPlayerState[p] |= 0x4;
    }
    CMoveable* Birth(float x, float z, float fHeading)
    {
        const uint16_t oi = uint16_t(1 + units.size());
        const ObjectBirthMessage msg = MakeBirthMessage(oi, 0, 0, Vec3(x, 0.0f, z), fHeading);
        units.push_back(std::make_unique<CMoveable>(&msg, &g_aUnitSpecs[0][0]));
        units.back()->fRadius = 6.0f;
        units.back()->fRadiusXZ = 6.0f;
        units.back()->vExtent = Vec3(6.0f, 3.0f, 6.0f);
        return units.back().get();
    }
};

// Facing west, the tank has a wall of seven standing tanks right in front of it; it is
// ordered to the far shore, west of the lake.
void DriveRoundTheLake(LakeUnits& u)
{
    const Vec3 vStart(1150.0f, 0.0f, 0.0f);
    const Vec3 vTarget(-900.0f, 0.0f, 0.0f);
    ASSERT_TRUE(g_pObjectGrid->CellAt(vStart.x, vStart.z)->dwFlags & 0x01);
    ASSERT_TRUE(g_pObjectGrid->CellAt(vTarget.x, vTarget.z)->dwFlags & 0x01);
    // The lake lies on the straight line.
    ASSERT_FALSE(g_pObjectGrid->CellAt(0.0f, 0.0f)->dwFlags & 0x01);

    CMoveable* pTank = u.Birth(vStart.x, vStart.z, 1.5707964f);
    ASSERT_LT(pTank->mLocal._31, -0.9f);
    std::vector<CMoveable*> wall;
    for (int i = -3; i <= 3; ++i)
        wall.push_back(u.Birth(1060.0f, 20.0f * float(i), 0.0f));
    std::vector<float> wallX;
    for (CMoveable* w : wall)
        wallX.push_back(w->vPos.x);

    ASSERT_EQ(pTank->m_Navigator.MoveTo(&vTarget, 0.0f, 10.0f, 2), 1);
    int nSlices = 0;
    float fNearestWall = 1e9f;
    float fFarthestNorthOrSouth = 0.0f;
    for (; nSlices < 600 && pTank->m_Navigator.m_whyMoving != 0; ++nSlices) {
        for (auto& p : u.units)
            p->UpdateSlice(1);
        for (int f = 0; f < 3; ++f) {
            g_dwGameTime += 100;
            for (auto& p : u.units)
                p->UpdateAnimations();
            ASSERT_TRUE(g_pObjectGrid->CellAt(pTank->vPos.x, pTank->vPos.z)->dwFlags & 0x01)
                << "in the water at " << pTank->vPos.x << "," << pTank->vPos.z;
            for (CMoveable* w : wall)
                fNearestWall = std::min(fNearestWall, OctagonalLengthXZ(&pTank->vPos, &w->vPos));
            fFarthestNorthOrSouth = std::max(fFarthestNorthOrSouth, std::fabs(pTank->vPos.z));
        }
    }
    EXPECT_LT(OctagonalLengthXZ(&pTank->vPos, &vTarget), 60.0f) << "after " << nSlices << " slices at "
                                                                << pTank->vPos.x << "," << pTank->vPos.z;
    EXPECT_EQ(pTank->m_Navigator.m_whyMoving, 0);
    // It went round the lake, not through it, and never ran into the wall.
    EXPECT_GT(fFarthestNorthOrSouth, 500.0f);
    EXPECT_GT(fNearestWall, 6.0f);
    // The wall stood still.
    for (size_t i = 0; i < wall.size(); ++i)
        EXPECT_EQ(wall[i]->vPos.x, wallX[i]);
}

class LakelandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::fesetround(FE_TOWARDZERO);
        ResetAllGlobals();
        for (int p = 0; p < kMaxPlayers; ++p)
            g_anUnitSpecCount[p] = 0;
        g_dwGameTime = 0;
        g_nSliceLength = 300;
        ASSERT_EQ(m_File.Load((GameFolder().string() + "/lakeland.LND").c_str()), 1) << "the starter data is built";
        InitMapSquares(-1600.0f, -1600.0f, 1600.0f, 1600.0f);
        ASSERT_EQ(CreateObjectGrid(&m_File), 1);
        LakeUnits::AddTankSpec();
    }
    void TearDown() override
    {
        m_Units.Clear();
        ResetAllGlobals();
        g_anUnitSpecCount[0] = 0;
    }

    CLandscapeFile m_File;
    LakeUnits m_Units;
};

TEST_F(LakelandTest, ATankDrivesRoundTheLakeAndPastAWallOfUnits) { DriveRoundTheLake(m_Units); }

// The level as the scene set-up builds it: the landscape's ground under the grid and the
// units, its trees and rocks filed in the grid's cells.
class LakelandGroundTest : public SceneDeviceTest {
protected:
    void SetUp() override
    {
        m_strGame = GameFolder().string();
        ASSERT_TRUE(std::filesystem::exists(m_strGame + "/lakeland.LND")) << "the starter data is built";
        PlatformSetFoldersForTest(m_strGame, ::testing::TempDir());
        g_bTextureCacheEnabled = 0;
        ResetAllGlobals();
        EnableLoadScreen(false);
        Start();
        ASSERT_TRUE(OpenDataLibraries());
        ASSERT_TRUE(m_Level.Load((m_strGame + "/lakeland.LND").c_str()));
        LandscapeSceneDesc desc;
        ASSERT_TRUE(FillSceneDesc(&desc, &m_Level, 1.0f, 1.0f));
        ScaleLevelData(&m_Level, desc.fScaleH, desc.fScaleV);
        ASSERT_TRUE(BuildLandscapeScene(&desc, &m_Level));
        ASSERT_EQ(CreateObjectGrid(&m_Level), 1);
        ASSERT_NE(g_pLandscape, nullptr);
        std::fesetround(FE_TOWARDZERO);
        g_dwGameTime = 0;
        g_nSliceLength = 300;
        LakeUnits::AddTankSpec();
    }
    void ConfigureEngine(CEngineConfig& c) override
    {
        c.ReadFromLibrary = 1;
        std::snprintf(c.Models, sizeof c.Models, "%s\\", PlatformGamePathOf(m_strGame + "/models").c_str());
        std::snprintf(c.Textures, sizeof c.Textures, "%s\\", PlatformGamePathOf(m_strGame + "/textures").c_str());
    }
    void TearDown() override
    {
        m_Units.Clear();
        ResetAllGlobals();
        g_anUnitSpecCount[0] = 0;
        FreeLandscapeScene();
        FreeTreeAndRockModels();
        for (float& f : g_WorldBounds) f = 0.0f;
        EnableLoadScreen(true);
        CloseDataLibraries();
        SceneDeviceTest::TearDown();
        g_bTextureCacheEnabled = 1;
        PlatformSetFoldersForTest(std::string(), std::string());
    }

    std::string m_strGame;
    CLandscapeFile m_Level;
    LakeUnits m_Units;
};

TEST_F(LakelandGroundTest, ATankDrivesRoundTheLakeOverTheRealGround) { DriveRoundTheLake(m_Units); }

}  // namespace
