// A loaded lorry on the small starter level, drawn headless and compared exactly: its coal
// pile rides on the bed at the model's point "rm".
#include "../landscape/StarterLevelPicture.h"

#include "economy/ResourceTransporter.h"
#include "gui/GuiSeams.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/PlayerModels.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"

#include <cstdlib>

namespace {

// Fixture for one lorry drawn on the landscape. The test body builds the models, the unit spec and
// the lorry, and TearDown takes them apart in reverse, because the lorry uses the models. All
// pointers start null, so TearDown also works after an ASSERT that ended the test early.
class TransporterPicture : public StarterLevelPicture {
protected:
    void TearDown() override
    {
        // AssignToTile hung the lorry under a parent in the scene. It must be taken out before the
        // delete, or the scene would keep a pointer to a freed object.
        if (m_pLorry && m_pLorry->pParent)
            m_pLorry->pParent->Detach(m_pLorry, 0);
        delete m_pLorry;   // the pile goes with it
        m_pLorry = nullptr;
        // The global slot gets its old model back before the test's pile model is freed, so it is
        // not left pointing at freed memory.
        g_ResourcePileModels[RESOURCE_COAL] = m_pSavedPile;
        delete m_pPileModel;
        m_pPileModel = nullptr;
        delete m_pLorryModel;
        m_pLorryModel = nullptr;
        // The spec still holds a pointer to the deleted lorry model, so the entry is emptied.
        g_aUnitSpecs[1][0] = UnitSpec{};
        g_anUnitSpecCount[1] = 0;
        FreeMapSquares();
        g_dwGameTime = 0;
        StarterLevelPicture::TearDown();
    }

    C3DModel* m_pLorryModel = nullptr;
    C3DModel* m_pPileModel = nullptr;
    C3DModel* m_pSavedPile = nullptr;   // what another test left in the pile slot
    CResourceTransporter* m_pLorry = nullptr;
};

TEST_F(TransporterPicture, ALorryCarriesItsPileAtRm)
{
    Start();
    StarterLevelPicture::LoadPocket(Vec3(-45, 32, -190), Vec3(0, 4, -160), true);
    const float x = 0.0f, z = -160.0f;
    const float y = g_pLandscape->GetHeight(x, z, 0.0f);
    g_Cameras[0].LookAt(Vec3(x - 40.0f, y + 30.0f, z - 45.0f), Vec3(x, y + 5.0f, z));
    InitMapSquares(-600.0f, -600.0f, 600.0f, 600.0f);
    m_pLorryModel = new C3DModel;
    ASSERT_TRUE(LoadGameModel(m_pLorryModel, "1lorry.a3d"));
    ASSERT_TRUE(m_pLorryModel->FindPoint("rm", nullptr)) << "the lorry model names the pile's point";
    // The pile model of this device, in the slot the level load fills.
    m_pSavedPile = g_ResourcePileModels[RESOURCE_COAL];
    m_pPileModel = new C3DModel;
    ASSERT_TRUE(LoadGameModel(m_pPileModel, "1coal.a3d"));
    g_ResourcePileModels[RESOURCE_COAL] = m_pPileModel;

    UnitSpec& spec = g_aUnitSpecs[1][0];
    spec = UnitSpec{};
    spec.nTypeCode = 0x201;
    spec.nHitPoints = 1000;
    spec.pModel = m_pLorryModel;
    spec.anTables[0][RESOURCE_COAL] = 500;
    spec.anTables[2][RESOURCE_COAL] = 50;
    g_anUnitSpecCount[1] = 1;
    const ObjectBirthMessage msg = MakeBirthMessage(1100, 1, 0, Vec3(x, y, z), 0.6f);
    m_pLorry = new CResourceTransporter(&msg, &spec);
    m_pLorry->pPlayerColour = &g_aPlayers[1];
    g_pLandscape->AssignToTile(m_pLorry);
    m_pLorry->Show();
    // The load is set by hand instead of by a trip. OnLoaded comes after both fields, since it
    // makes the pile from them.
    m_pLorry->m_resourceCurrentLoad = RESOURCE_COAL;
    m_pLorry->m_lCurrentLoad = 500;
    m_pLorry->OnLoaded();
    ASSERT_NE(m_pLorry->GetLoadModel(), nullptr);

    g_dwGameTime = 1000;
    g_bSceneChanged = 1;
    ASSERT_EQ(1, RenderFrame(1000));
    // Without this variable the test fails rather than passing with nothing compared.
    const char* pszRoot = std::getenv("KOLVANE_TEST_DATA");
    ASSERT_NE(pszRoot, nullptr);
    kvtest::ExpectReferencePicture(std::string(pszRoot) + "/economy/ref", "lorry_pile", ScenePictureOf(g_lpBackBuffer));
}

} // namespace
