// On the starter level "lakeland" a tank ordered from the east shore to the far shore of
// the lake drives round the lake over the level's route graph and past a wall of standing
// units, never into the water, and arrives.
#include "landscape/LandscapeFile.h"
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
#include "objects/ObjectSeams.h"
#include "objects/UnitSpec.h"

#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <memory>
#include <vector>

namespace {

class LakelandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::fesetround(FE_TOWARDZERO);
        ResetAllGlobals();
        ResetObjectSeams();
        for (int p = 0; p < kMaxPlayers; ++p)
            g_anUnitSpecCount[p] = 0;
        g_dwGameTime = 0;
        g_nSliceLength = 300;
        ASSERT_EQ(m_File.Load((GameFolder().string() + "/lakeland.LND").c_str()), 1) << "the starter data is built";
        InitMapSquares(-1600.0f, -1600.0f, 1600.0f, 1600.0f);
        ASSERT_EQ(CreateObjectGrid(&m_File), 1);
        InstallObjectGridHooks();
        InstallNavigatorHooks();
        for (int p = 0; p < kMaxPlayers; ++p)
            g_GameRules.m_adwPlayerState[p] |= 0x4;
        UnitSpec& spec = g_aUnitSpecs[0][0];
        spec = UnitSpec{};
        spec.nTypeCode = 0xA05;
        spec.nHitPoints = 100;
        spec.ground.wSpeed = 30;
        g_anUnitSpecCount[0] = 1;
    }
    void TearDown() override
    {
        m_Units.clear();
        ResetAllGlobals();
        ResetObjectSeams();
        g_anUnitSpecCount[0] = 0;
    }

    CMoveable* Birth(float x, float z, float fHeading)
    {
        const uint16_t oi = uint16_t(1 + m_Units.size());
        const ObjectBirthMessage msg = MakeBirthMessage(oi, 0, 0, Vec3(x, 0.0f, z), fHeading);
        m_Units.push_back(std::make_unique<CMoveable>(&msg, &g_aUnitSpecs[0][0]));
        m_Units.back()->fRadius = 6.0f;
        return m_Units.back().get();
    }

    CLandscapeFile m_File;
    std::vector<std::unique_ptr<CMoveable>> m_Units;
};

TEST_F(LakelandTest, ATankDrivesRoundTheLakeAndPastAWallOfUnits)
{
    const Vec3 vStart(1150.0f, 0.0f, 0.0f);
    const Vec3 vTarget(-900.0f, 0.0f, 0.0f);
    ASSERT_TRUE(g_pObjectGrid->CellAt(vStart.x, vStart.z)->dwFlags & 0x01);
    ASSERT_TRUE(g_pObjectGrid->CellAt(vTarget.x, vTarget.z)->dwFlags & 0x01);
    // The lake lies on the straight line.
    ASSERT_FALSE(g_pObjectGrid->CellAt(0.0f, 0.0f)->dwFlags & 0x01);

    // Facing west, the tank has a wall of seven standing tanks right in front of it.
    CMoveable* pTank = Birth(vStart.x, vStart.z, 1.5707964f);
    ASSERT_LT(pTank->mLocal._31, -0.99f);
    std::vector<CMoveable*> wall;
    for (int i = -3; i <= 3; ++i)
        wall.push_back(Birth(1060.0f, 20.0f * float(i), 0.0f));

    ASSERT_EQ(pTank->m_Navigator.MoveTo(&vTarget, 0.0f, 10.0f, 2), 1);
    int nSlices = 0;
    float fNearestWall = 1e9f;
    float fFarthestNorthOrSouth = 0.0f;
    for (; nSlices < 600 && pTank->m_Navigator.m_whyMoving != 0; ++nSlices) {
        for (auto& p : m_Units)
            p->UpdateSlice(1);
        for (int f = 0; f < 3; ++f) {
            g_dwGameTime += 100;
            for (auto& p : m_Units)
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
    for (CMoveable* w : wall)
        EXPECT_EQ(w->vPos.x, 1060.0f);
}

}  // namespace
