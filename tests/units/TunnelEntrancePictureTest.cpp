// A tunnel breaking out on the small starter level, drawn headless and compared exactly: the
// entrance kind's second model rises at the dig target, turned along the tunnel, halfway
// through its animation.
#include "../landscape/StarterLevelPicture.h"

#include "gui/GuiSeams.h"
#include "match/MatchGlobals.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"
#include "match/ObjectRemoval.h"
#include "units/Burrower.h"
#include "units/Tunnel.h"
#include "units/TunnelRegistry.h"

#include <cstdlib>

namespace {

class TunnelEntrancePicture : public StarterLevelPicture {
protected:
    void TearDown() override
    {
        g_dwGameTime = 0;
        if (m_pTunnel && m_pTunnel->m_pBreakOutModel) {
            C3DObject* pModel = m_pTunnel->m_pBreakOutModel;
            if (pModel->pParent) pModel->pParent->Detach(pModel, 0);
            delete pModel;
            m_pTunnel->m_pBreakOutModel = nullptr;
        }
        g_TunnelObjects.Reset();
        StarterLevelPicture::TearDown();
    }

    CTunnel* m_pTunnel = nullptr;
};

} // namespace

TEST_F(TunnelEntrancePicture, TheBreakOutModelRising)
{
    Start();
    StarterLevelPicture::LoadPocket(Vec3(-70, 50, -210), Vec3(-20, 10, -150), true);
    C3DModel* pEntranceModel = Model("1tunnel.a3d");
    C3DModel* pBreakOut = Model("1tunnelB.a3d");
    ASSERT_TRUE(pEntranceModel && pBreakOut);

    static UnitSpec entranceSpec;
    entranceSpec.nTypeCode = int32_t(kTypeTunnelEntrance);
    entranceSpec.nHitPoints = 500;
    entranceSpec.pModel = pEntranceModel;
    entranceSpec.pConstructionModel = pBreakOut;
    // Door A stands for the entrance the tunnel was dug from: only its kind and colours matter.
    const ObjectBirthMessage msg = MakeBirthMessage(1200, 1, 0, Vec3(-120, 0, -250), 0.0f);
    auto* pDoorA = new CGameObject(&msg, &entranceSpec);

    m_pTunnel = new CTunnel(pDoorA);
    m_pTunnel->m_vTarget = Vec3(-20.0f, 0.0f, -150.0f);
    // One straight section from the entrance to the target: the model faces along it.
    m_pTunnel->AppendSection(m_pTunnel->m_vTarget);
    m_pTunnel->m_dwFlags |= TUNNEL_TARGET_SET | TUNNEL_DUG;
    RequestBreakOut(m_pTunnel);

    g_dwGameTime = 1000;
    UpdateBreakOut(m_pTunnel);
    ASSERT_NE(nullptr, m_pTunnel->m_pBreakOutModel);
    ASSERT_NE(nullptr, m_pTunnel->m_pBreakOutModel->pModelAnim);
    // Two seconds into the three of the rise: the mound is up, the bunker half out.
    g_dwGameTime = 3000;
    UpdateBreakOut(m_pTunnel);
    EXPECT_EQ(BREAKOUT_ANIMATING, m_pTunnel->m_nBreakOutState);

    g_bSceneChanged = 1;
    ASSERT_EQ(1, RenderFrame(3000));
    const char* pszRoot = std::getenv("KOLVANE_TEST_DATA");
    ASSERT_NE(pszRoot, nullptr);
    kvtest::ExpectReferencePicture(std::string(pszRoot) + "/units/ref", "tunnel_breakout",
                                   ScenePictureOf(g_lpBackBuffer));
    RemoveObjectById(pDoorA->m_oi);
}
