// A frame of two armies' vehicles on the small starter level with a shell in flight
// between them, drawn headless from the starter models and compared exactly.
#include "../landscape/StarterLevelPicture.h"

#include "gui/GuiSeams.h"
#include "objects/GameObject.h"

#include <cstdlib>

namespace {

class DuelFramePicture : public StarterLevelPicture {
protected:
    // An object of the model standing at (x, z), turned by the angle about the vertical.
    void Place(C3DModel* pModel, int nPlayer, float x, float fAbove, float z, float fTurn)
    {
        auto* pObject = new CGameObject(nullptr, nullptr);
        pObject->Init(pModel, &g_aPlayers[nPlayer], NODE_KIND_GAME_OBJECT);
        StarterLevelPicture::Place(pObject, x, fAbove, z, fTurn);
    }
};

} // namespace

TEST_F(DuelFramePicture, TwoArmiesAndAShellInFlight)
{
    Start();
    StarterLevelPicture::LoadPocket(Vec3(-60, 70, -260), Vec3(0, 5, -150), true);
    C3DModel* pTank1 = Model("1tank.a3d");
    C3DModel* pTank2 = Model("2tank.a3d");
    C3DModel* pScout2 = Model("2scout.a3d");
    C3DModel* pShell = Model("1shell.a3d");
    ASSERT_TRUE(pTank1 && pTank2 && pScout2 && pShell);
    // Player 1's two vehicles face player 0's tank and scout across the valley.
    Place(pTank1, 1, -30, 0, -190, -0.6f);
    Place(pTank1, 1, -5, 0, -200, -0.5f);
    Place(pTank2, 0, 25, 0, -110, 2.65f);
    Place(pScout2, 0, 50, 0, -125, 2.5f);
    // The shell, half way, high on its arc.
    Place(pShell, 1, 10, 22, -150, -0.6f);
    g_bSceneChanged = 1;
    ASSERT_EQ(1, RenderFrame(1000));
    const char* pszRoot = std::getenv("KOLVANE_TEST_DATA");
    ASSERT_NE(pszRoot, nullptr);
    kvtest::ExpectReferencePicture(std::string(pszRoot) + "/units/ref", "duel_frame", ScenePictureOf(g_lpBackBuffer));
}
