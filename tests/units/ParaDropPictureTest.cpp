// A para-drop plane of the starter models over the small starter level, drawn headless and
// compared exactly: three soldiers have left it 600 ms apart as parachutists, the first
// under its open parachute, the others still falling free below the plane.
#include "../landscape/StarterLevelPicture.h"

#include "gui/GuiSeams.h"
#include "match/GameRand.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"
#include "units/ParaDropPlane.h"
#include "units/Paratrooper.h"

#include <cstdlib>
#include <vector>

namespace {

class ParaDropPicture : public StarterLevelPicture {
protected:
    void TearDown() override
    {
        g_anUnitSpecCount[kOwner] = 0;
        g_aUnitSpecs[kOwner][0] = UnitSpec{};
        g_aUnitSpecs[kOwner][1] = UnitSpec{};
        g_dwGameTime = 0;
        StarterLevelPicture::TearDown();
    }

    static constexpr int kOwner = 1;
};

} // namespace

TEST_F(ParaDropPicture, ParachutesLeavingThePlane)
{
    Start();
    StarterLevelPicture::LoadPocket(Vec3(-70, 70, -230), Vec3(0, 45, -150), true);
    C3DModel* pPlaneModel = Model("1plane.a3d");
    C3DModel* pChute = Model("paras.a3d");
    C3DModel* pSoldier = Model("1soldier.a3d");
    ASSERT_TRUE(pPlaneModel && pChute && pSoldier);

    // Player 1's kinds: 0 the plane with the parachute as its second model, 1 the soldier.
    UnitSpec& plane = g_aUnitSpecs[kOwner][0];
    plane = UnitSpec{};
    plane.nTypeCode = int32_t(TYPE_PARA_DROP_PLANE);
    plane.nHitPoints = 1000;
    plane.pModel = pPlaneModel;
    plane.pConstructionModel = pChute;
    UnitSpec& soldier = g_aUnitSpecs[kOwner][1];
    soldier = UnitSpec{};
    soldier.nIndex = 1;
    soldier.nTypeCode = 0xCA01;
    soldier.nHitPoints = 60;
    soldier.pModel = pSoldier;
    g_anUnitSpecCount[kOwner] = 2;
    // Each jumper's scatter is a draw of the game's generator.
    SeedGameRand(1);

    const float fGround = g_pLandscape->GetHeight(0.0f, -170.0f, 0.0f);
    g_Cameras[0].LookAt(Vec3(-80.0f, fGround + 95.0f, -250.0f), Vec3(0.0f, fGround + 75.0f, -160.0f));
    g_dwGameTime = 1000;
    const ObjectBirthMessage msg = MakeBirthMessage(1100, kOwner, 0, Vec3(0.0f, fGround, -170.0f), 0.0f);
    auto* pPlane = new CParaDropPlane(&msg, &plane);
    g_pLandscape->AssignToTile(pPlane);
    pPlane->Show();
    // Born on the ground as every aircraft is; it flies 100 above it.
    pPlane->SetPosition(Vec3(0.0f, fGround + 100.0f, -170.0f));
    pPlane->UpdateTransform(0);
    pPlane->m_PlaneState = PLANE_FLYING;
    pPlane->m_Navigator.m_fCurrentSpeed = 40.0f;
    for (uint32_t i = 0; i < 3; ++i) {
        CarriedUnit r;
        r.index = 1;
        r.m_dwHitPoints = 60;
        pPlane->m_Carried.push_back(r);
    }
    pPlane->m_nCarrying = 3;
    pPlane->m_nUnloadAmount = 3;
    pPlane->m_vUnLoad = Vec3(0.0f, fGround, 0.0f);
    pPlane->m_CarrierState = CARRIER_UNLOADING;

    // The jumps, each 600 ms after the one before; the plane holds its place in the picture.
    for (uint32_t dwJump : {1000u, 1601u, 2202u}) {
        g_dwGameTime = dwJump;
        pPlane->RunSlice();
    }
    ASSERT_EQ(pPlane->m_nCarrying, 0);
    std::vector<CParatrooper*> troopers;
    for (CGameObject* p : g_apObjects)
        if (CParatrooper* t = AsParatrooper(p)) troopers.push_back(t);
    ASSERT_EQ(troopers.size(), 3u);

    g_dwGameTime = 2300;
    for (CParatrooper* t : troopers) {
        t->m_Navigator.PlayTrack();
        t->UpdateTransform(0);
    }
    // The first one's parachute is open.
    troopers[0]->OpenChute();

    g_bSceneChanged = 1;
    ASSERT_EQ(1, RenderFrame(2300));
    const char* pszRoot = std::getenv("KOLVANE_TEST_DATA");
    ASSERT_NE(pszRoot, nullptr);
    kvtest::ExpectReferencePicture(std::string(pszRoot) + "/units/ref", "paradrop_parachutes",
                                   ScenePictureOf(g_lpBackBuffer));
}
