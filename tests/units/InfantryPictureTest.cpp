// Soldiers of the starter models on the small starter level, drawn headless and compared
// exactly: three in the stand, walk and fire frames, and a parachutist under its open chute.
#include "../landscape/StarterLevelPicture.h"

#include "ModelAnim.h"
#include "gui/GuiSeams.h"
#include "objects/GameObject.h"
#include "units/Paratrooper.h"

#include <cstdlib>

namespace {

class InfantryPicture : public StarterLevelPicture {
protected:
    // A soldier of player 1 whose model shows the frame.
    void Soldier(C3DModel* pModel, int32_t nFrame, float x, float z, float fTurn)
    {
        auto* pObject = new CGameObject(nullptr, nullptr);
        pObject->Init(pModel, &g_aPlayers[1], NODE_KIND_GAME_OBJECT);
        ASSERT_NE(pObject->pModelAnim, nullptr) << "the soldier's model is animated";
        pObject->pModelAnim->SetFrame(nFrame);
        Place(pObject, x, 0.0f, z, fTurn);
    }

};

} // namespace

TEST_F(InfantryPicture, SoldiersStandingWalkingAndFiring)
{
    Start();
    StarterLevelPicture::LoadPocket(Vec3(-6, 33, -178), Vec3(-4, 25, -150), true);
    C3DModel* pSoldier = Model("1soldier.a3d");
    ASSERT_TRUE(pSoldier);
    // Stand, a stride of the walk, and the recoil of a shot, side by side.
    Soldier(pSoldier, 5267, -14, -150, 2.6f);
    Soldier(pSoldier, 3708, -3, -150, 1.6f);
    Soldier(pSoldier, 4850, 7, -150, 2.0f);
    g_bSceneChanged = 1;
    ASSERT_EQ(1, RenderFrame(1000));
    const char* pszRoot = std::getenv("KOLVANE_TEST_DATA");
    ASSERT_NE(pszRoot, nullptr);
    kvtest::ExpectReferencePicture(std::string(pszRoot) + "/units/ref", "soldier_frames",
                                   ScenePictureOf(g_lpBackBuffer));
}

TEST_F(InfantryPicture, AParachutistUnderItsOpenChute)
{
    Start();
    StarterLevelPicture::LoadPocket(Vec3(0, 42, -190), Vec3(0, 40, -150), true);
    C3DModel* pSoldier = Model("1soldier.a3d");
    C3DModel* pChute = Model("paras.a3d");
    ASSERT_TRUE(pSoldier && pChute);
    auto* pTrooper = new CParatrooper(nullptr, nullptr);
    pTrooper->Init(pSoldier, &g_aPlayers[1], NODE_KIND_GAME_OBJECT);
    // Its body plays nothing: the model shows its first frame.
    delete pTrooper->pModelAnim;
    pTrooper->pModelAnim = nullptr;
    pTrooper->CreateChute(pChute);
    ASSERT_FALSE(pTrooper->GetChuteNode()->IsVisible());
    pTrooper->OpenChute();
    Place(pTrooper, 0, 14, -150, 2.6f);
    g_bSceneChanged = 1;
    ASSERT_EQ(1, RenderFrame(1000));
    const char* pszRoot = std::getenv("KOLVANE_TEST_DATA");
    ASSERT_NE(pszRoot, nullptr);
    kvtest::ExpectReferencePicture(std::string(pszRoot) + "/units/ref", "parachutist_chute",
                                   ScenePictureOf(g_lpBackBuffer));
}
