// A mine layer of the starter models on the small starter level, drawn headless and compared
// exactly: its mine rack sits at the truck's point "t1" and a mine it has just released
// falls from the rack's "muzzle1".
#include "../landscape/StarterLevelPicture.h"

#include "gui/GuiSeams.h"
#include "match/MatchGlobals.h"
#include "objects/ArmedWeapons.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"
#include "units/LandMine.h"
#include "units/MineLayer.h"

#include <cstdlib>

namespace {

class MineLayerPicture : public StarterLevelPicture {
protected:
    void TearDown() override
    {
        g_dwGameTime = 0;
        StarterLevelPicture::TearDown();
    }

};

} // namespace

TEST_F(MineLayerPicture, ALayerReleasingAMine)
{
    Start();
    StarterLevelPicture::LoadPocket(Vec3(-40, 45, -190), Vec3(-2, 24, -150), true);
    C3DModel* pTruck = Model("1truck.a3d");
    C3DModel* pRack = Model("1turret.a3d");
    C3DModel* pMineModel = Model("0mine.a3d");
    ASSERT_TRUE(pTruck && pRack && pMineModel);

    // The layer's design: the truck as chassis, the rack as its first part.
    static MountRecord mount;
    mount.pModel = pRack;
    static UnitPartRecord part;
    part.pModel = pTruck;
    part.nTurretCount = 1;
    part.apMounts[0] = &mount;
    static UnitSpec layerSpec;
    layerSpec.nTypeCode = int32_t(CMineLayer::TYPE);
    layerSpec.nHitPoints = 1000;
    layerSpec.nDesignKind = 5;
    layerSpec.pPartRecord = &part;
    static UnitSpec mineSpec;
    mineSpec.nTypeCode = int32_t(CLandMine::TYPE);
    mineSpec.nHitPoints = 100;
    mineSpec.pModel = pMineModel;

    g_dwGameTime = 1000;
    const ObjectBirthMessage layerMsg = MakeBirthMessage(1100, 1, 0, Vec3(0, 0, -150), 2.4f);
    auto* pLayer = new CMineLayer(&layerMsg, &layerSpec);
    ASSERT_NE(pLayer->m_pPartNode, nullptr);
    pLayer->Show();
    const Vec3 vRelease = pLayer->ReleasePoint();
    EXPECT_GT(vRelease.y, pLayer->vWorldPos.y);

    const ObjectBirthMessage mineMsg = MakeBirthMessage(1101, 1, 1, vRelease, 0.0f);
    auto* pMine = new CLandMine(&mineMsg, &mineSpec);
    g_pLandscape->AssignToTile(pMine);
    pMine->Drop(vRelease);
    pMine->Show();
    // A quarter of a second into the fall.
    g_dwGameTime = 1250;
    pMine->m_Navigator.PlayTrack();

    g_bSceneChanged = 1;
    ASSERT_EQ(1, RenderFrame(1250));
    const char* pszRoot = std::getenv("KOLVANE_TEST_DATA");
    ASSERT_NE(pszRoot, nullptr);
    kvtest::ExpectReferencePicture(std::string(pszRoot) + "/units/ref", "minelayer_release",
                                   ScenePictureOf(g_lpBackBuffer));
}
