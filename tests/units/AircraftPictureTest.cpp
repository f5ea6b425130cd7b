// Aircraft of the starter models on the small starter level, drawn headless and compared
// exactly: an aircraft posed at the keys of its take-off track from the airfield's hangar
// along the runway into the air, and an aircraft banking into a turn its flight plan flies.
#include "../landscape/StarterLevelPicture.h"

#include "gui/GuiSeams.h"
#include "match/MatchGlobals.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"
#include "units/Aircraft.h"
#include "units/Airfield.h"

#include <cfenv>
#include <cstdlib>
#include <vector>

namespace {

class AircraftPicture : public StarterLevelPicture {
protected:
    void SetUp() override
    {
        StarterLevelPicture::SetUp();
        m_nRounding = std::fegetround();
        std::fesetround(FE_TOWARDZERO);
    }
    void TearDown() override
    {
        std::fesetround(m_nRounding);
        g_dwGameTime = 0;
        StarterLevelPicture::TearDown();
    }

    // An aircraft of player 1 at the point, heading fYaw.
    CAircraft* Plane(UnitSpec* pSpec, uint16_t oi, const Vec3& v, float fYaw)
    {
        const ObjectBirthMessage msg = MakeBirthMessage(oi, 1, 0, v, fYaw);
        auto* p = new CAircraftStd(&msg, pSpec);
        p->SetPosition(v.x, v.y, v.z);
        p->UpdateTransform(0);
        p->Show();
        return p;
    }

    void ExpectPicture(const char* pszName)
    {
        g_bSceneChanged = 1;
        ASSERT_EQ(1, RenderFrame(g_dwGameTime));
        const char* pszRoot = std::getenv("KOLVANE_TEST_DATA");
        ASSERT_NE(pszRoot, nullptr);
        kvtest::ExpectReferencePicture(std::string(pszRoot) + "/units/ref", pszName, ScenePictureOf(g_lpBackBuffer));
    }

    int m_nRounding = 0;
};

} // namespace

TEST_F(AircraftPicture, ThePlanePosedAtItsTakeOffKeys)
{
    Start();
    StarterLevelPicture::LoadPocket(Vec3(-150, 90, -260), Vec3(0, 30, -150), true);
    C3DModel* pPlane = Model("1plane.a3d");
    C3DModel* pDepot = Model("1depot.a3d");
    ASSERT_TRUE(pPlane && pDepot);

    static UnitSpec fieldSpec;
    fieldSpec.nTypeCode = 0x60103;
    fieldSpec.nHitPoints = 5000;
    fieldSpec.pModel = pDepot;
    static UnitSpec planeSpec;
    planeSpec.nTypeCode = int32_t(TYPE_AIRCRAFT_GUNS);
    planeSpec.nHitPoints = 500;
    planeSpec.pModel = pPlane;
    planeSpec.air.wSpeed = 40;
    planeSpec.ground.wSpeed = 10;

    g_dwGameTime = 1000;
    const float fGround = g_pLandscape->GetHeight(0.0f, -150.0f, 0.0f);
    const ObjectBirthMessage fieldMsg = MakeBirthMessage(1100, 1, 0, Vec3(0, fGround, -150), 0.0f);
    auto* pField = new CAirfield(&fieldMsg, &fieldSpec);
    g_pLandscape->AssignToTile(pField);
    pField->UpdateTransform(0);
    pField->ComputePoints();
    pField->Show();

    CAircraft* pLeaving = Plane(&planeSpec, 1101, pField->m_vHanger, 0.0f);
    pLeaving->m_oiParent = pField->m_oi;
    pLeaving->SetPlaneState(PLANE_TAKING_OFF);
    pLeaving->dwFlags |= NODE_TAKEOFF_PENDING;
    ASSERT_EQ(pLeaving->UpdateTakeOff(), 1);
    const auto& keys = pLeaving->m_Navigator.m_Spline.GetKeys();
    ASSERT_GT(keys.size(), 12u);
    // Ghosts at every fourth key of the run, the plane itself at the last.
    int i = 0;
    uint16_t oi = 1102;
    for (const CSplineKey& key : keys) {
        if (i > 1 && i % 4 == 1) {
            CAircraft* pGhost = Plane(&planeSpec, oi++, key.m_vPosition, key.m_Rotation.y);
            pGhost->SetRotationOrder(key.m_Rotation.m_nOrder);
            pGhost->SetRotation(key.m_Rotation.x, key.m_Rotation.y, key.m_Rotation.z);
            pGhost->UpdateTransform(0);
            g_pLandscape->AssignToTile(pGhost);
        }
        ++i;
    }
    pLeaving->SetPosition(keys.back().m_vPosition);
    pLeaving->SetRotationOrder(keys.back().m_Rotation.m_nOrder);
    pLeaving->SetRotation(keys.back().m_Rotation.x, keys.back().m_Rotation.y, keys.back().m_Rotation.z);
    pLeaving->UpdateTransform(0);
    g_pLandscape->AssignToTile(pLeaving);
    ExpectPicture("aircraft_takeoff_keys");
}

TEST_F(AircraftPicture, APlaneBankingIntoATurn)
{
    Start();
    StarterLevelPicture::LoadPocket(Vec3(-60, 70, -230), Vec3(0, 60, -150), true);
    C3DModel* pPlane = Model("1plane.a3d");
    ASSERT_TRUE(pPlane);
    static UnitSpec planeSpec;
    planeSpec.nTypeCode = int32_t(TYPE_AIRCRAFT_GUNS);
    planeSpec.nHitPoints = 500;
    planeSpec.pModel = pPlane;
    planeSpec.air.wSpeed = 40;
    planeSpec.ground.wSpeed = 10;

    g_dwGameTime = 1000;
    const float fGround = g_pLandscape->GetHeight(0.0f, -150.0f, 0.0f);
    CAircraft* p = Plane(&planeSpec, 1101, Vec3(0, fGround + 40.0f, -150), 0.0f);
    g_pLandscape->AssignToTile(p);
    p->SetPlaneState(PLANE_FLYING);
    // A target far out to its right, beyond the level's edge (it steers for the point held over
    // the level): the plan turns and rolls it into the turn.
    PathStep step;
    step.vPos = Vec3(400.0f, fGround + 40.0f, -150.0f);
    step.fCloseEnoughRadius = 10.0f;
    step.why = 2;
    p->m_Navigator.m_path.Append(step);
    p->m_fFlyHeight = 40.0f;
    p->m_fMinFlyHeight = 20.0f;
    for (int n = 0; n < 4; ++n) {
        p->UpdateFlight();
        p->m_Navigator.m_Spline.Start(g_dwGameTime);
        g_dwGameTime += 300;
        p->m_Navigator.PlayTrack();
        p->UpdateTransform(0);
    }
    EXPECT_NE(p->eRot.z, 0.0f);
    // Seen from close behind and above.
    const Vec3 v = p->vPos;
    g_Cameras[0].LookAt(Vec3(v.x - 30.0f, v.y + 8.0f, v.z - 30.0f), v);
    ExpectPicture("aircraft_banking");
}
