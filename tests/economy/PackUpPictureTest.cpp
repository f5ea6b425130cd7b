// A building half way through its fold, drawn headless on the small starter level from
// the starter models and compared exactly: the walls have sunk to a third, the scaffolding
// still stands round them.
#include "../landscape/StarterLevelPicture.h"

#include "economy/Building.h"
#include "gui/GuiSeams.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/ObjectRemoval.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"

#include "AnimController.h"
#include "ModelAnim.h"

#include <cstdlib>

namespace {

class PackUpPicture : public StarterLevelPicture {
protected:
    void TearDown() override
    {
        if (m_oiBuilding != kNoObject)
            RemoveObjectById(m_oiBuilding);
        g_aUnitSpecs[1][0] = UnitSpec{};
        g_aUnitSpecs[1][1] = UnitSpec{};
        g_anUnitSpecCount[1] = 0;
        FreeMapSquares();
        g_dwGameTime = 0;
        StarterLevelPicture::TearDown();
    }

    uint16_t m_oiBuilding = kNoObject;
};

} // namespace

TEST_F(PackUpPicture, ABuildingMidFold)
{
    Start();
    StarterLevelPicture::LoadPocket(Vec3(-50, 55, -225), Vec3(0, 8, -150), true);
    InitMapSquares(-600.0f, -600.0f, 600.0f, 600.0f);
    C3DModel* pDepot = Model("1depot.a3d");
    C3DModel* pFold = Model("1depotB.a3d");
    C3DModel* pTruck = Model("1truckc.a3d");
    ASSERT_TRUE(pDepot && pFold && pTruck);
    UnitSpec& spec = g_aUnitSpecs[1][0];
    spec.nTypeCode = 0x60101;
    spec.nHitPoints = 800;
    spec.pModel = pDepot;
    spec.pConstructionModel = pFold;
    UnitSpec& truck = g_aUnitSpecs[1][1];
    truck.nIndex = 1;
    truck.nTypeCode = 0x202;
    truck.pModel = pTruck;
    g_anUnitSpecCount[1] = 2;

    m_oiBuilding = uint16_t(kObjectIdsPerPlayer + 600);
    const ObjectBirthMessage msg = MakeBirthMessage(m_oiBuilding, 1, 0, Vec3(0.0f, 0.0f, -150.0f), 0.4f);
    auto* p = new CBuilding(&msg, &spec);
    g_pLandscape->AssignToTile(p);
    g_pLandscape->PlaceOnGround(p, 0, 0.0f);

    // The fold starts at 1000 and runs 2000 ms backwards; at 2000 it is half way.
    g_dwGameTime = 1000;
    p->StartPackUp();
    ASSERT_EQ(p->PackUpStep(), 1);
    ASSERT_EQ(p->m_nPackUpMode, 2);
    ASSERT_EQ(p->pModel, pFold);
    ASSERT_NE(p->pModelAnim, nullptr);
    g_dwGameTime = 2000;
    p->PackUpStep();
    EXPECT_EQ(p->m_nPackUpMode, 2);
    EXPECT_EQ(p->pModelAnim->m_dwState, uint32_t(ANIM_RUNNING));

    g_bSceneChanged = 1;
    ASSERT_EQ(1, RenderFrame(2000));
    const char* pszRoot = std::getenv("KOLVANE_TEST_DATA");
    ASSERT_NE(pszRoot, nullptr);
    kvtest::ExpectReferencePicture(std::string(pszRoot) + "/economy/ref", "building_mid_fold",
                                   ScenePictureOf(g_lpBackBuffer));

    // The fold reaches its first frame at 3000 and is over with the slice after it; the
    // truck's fold follows on the truck's own model, the kind having no second one.
    g_dwGameTime = 3000;
    p->PackUpStep();
    EXPECT_EQ(p->m_nPackUpMode, 2);
    g_dwGameTime = 3300;
    p->PackUpStep();
    EXPECT_EQ(p->m_nPackUpMode, 3);
    g_dwGameTime = 3600;
    p->PackUpStep();
    EXPECT_EQ(p->m_nPackUpMode, 4);
    EXPECT_EQ(p->pModel, pTruck);
    ASSERT_NE(p->pModelAnim, nullptr);
    EXPECT_EQ(p->pModelAnim->m_dwState, uint32_t(ANIM_RUNNING));
}
