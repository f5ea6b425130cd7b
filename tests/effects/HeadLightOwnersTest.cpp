// Head lights on the starter kinds of a loaded level: the units born with them, where the lamps
// stand among a unit's children, and that what reads a unit's children for its parts (the
// top-down map's marker of a turret, the 3D view's drawn box) finds the parts, not the lamps.
#include "StarterLevelTest.h"

#include "effects/HeadLight.h"
#include "input/ClickTargets.h"
#include "input/ViewMouse.h"
#include "interface/MasterInterface.h"
#include "landscape/LandscapeScene.h"
#include "interface/map/UnitMarkers.h"
#include "match/Player.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"

#include "Render.h"
#include "Viewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

class HeadLightOwnersTest : public StarterLevelTest {
protected:
    HeadLightOwnersTest() : StarterLevelTest("kvheadlights") {}

    // Player 0's unit record of that name, -1 without one.
    static int KindNamed(const char* pszName)
    {
        for (int i = 0; i < g_anUnitSpecCount[0] && i < kMaxUnitSpecs; ++i)
            if (g_aUnitSpecs[0][i].pszName && std::strcmp(g_aUnitSpecs[0][i].pszName, pszName) == 0) return i;
        return -1;
    }
    // A unit of player 0 of that kind at (x, z) of the ground, facing along +z.
    CGameObject* Birth(int nKind, float x, float z)
    {
        const uint16_t oi = uint16_t(kObjectIdsPerPlayer / 2 + m_nNext++);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, 0, nKind, Vec3{x, 0.0f, z}, 0.0f);
        return BirthObject(&msg);
    }
    struct Children {
        int nLamps = 0, nGameObjects = 0, nOthers = 0;
        int nLampsBeforeTheFirstGameObject = 0;
    };
    static Children ChildrenOf(const CGameObject* p)
    {
        Children c;
        for (const C3DObject* n = p->pFirstChild; n; n = n->pNext) {
            if (dynamic_cast<const CHeadLight*>(n)) {
                ++c.nLamps;
                if (c.nGameObjects == 0) ++c.nLampsBeforeTheFirstGameObject;
            } else if (IsGameObjectNode(n)) {
                ++c.nGameObjects;
            } else {
                ++c.nOthers;
            }
        }
        return c;
    }

    int m_nNext = 0;
};

// Which starter kinds carry lamps and turrets, and the node a turret's marker takes its yaw
// from: a designed tank's lamps stand before its turret (they are fitted while the vehicle is
// born, the turrets when its weapons are set up), and the marker still finds the turret.
TEST_F(HeadLightOwnersTest, TheStarterKindsLampsStandBeforeTheirTurretsAndTheMarkerFindsTheTurret)
{
    ASSERT_TRUE(Load(Message("pocket", 2))) << GetLevelLoadError();
    const Vec3 vStart = g_aPlayers[0].m_vStartPosition;
    const struct {
        const char* pszKind;
        int nLamps, nTurrets;
    } kCases[] = {
        {"Custom Tank", 2, 1},     // designed from parts: a pair of lamps, then its turret
        {"Light tank", 2, 0},      // a whole model: the pair and no turret node
        {"Resource truck", 2, 0},
        {"Transport", 1, 0},       // a transport: one lamp in the middle of its front
        {"Patrol boat", 2, 0},
        {"Infantry", 0, 0},        // people, aircraft and the submarine run dark
        {"Fighter", 0, 1},         // its weapon hangs at a mount of its own
        {"Submarine", 0, 0},
    };
    float x = vStart.x;
    for (const auto& k : kCases) {
        const int nKind = KindNamed(k.pszKind);
        ASSERT_GE(nKind, 0) << k.pszKind;
        CGameObject* p = Birth(nKind, x, vStart.z);
        x += 30.0f;
        ASSERT_NE(p, nullptr) << k.pszKind;
        const Children c = ChildrenOf(p);
        EXPECT_EQ(c.nLamps, k.nLamps) << k.pszKind;
        EXPECT_EQ(c.nGameObjects, k.nTurrets) << k.pszKind;
        const C3DObject* pTurret = MarkerTurretNode(p);
        EXPECT_EQ(pTurret != nullptr, k.nTurrets > 0) << k.pszKind;
        if (!pTurret) continue;
        EXPECT_EQ(c.nLampsBeforeTheFirstGameObject, k.nLamps) << k.pszKind << ": the lamps come first";
        EXPECT_EQ(dynamic_cast<const CHeadLight*>(pTurret), nullptr) << k.pszKind;
        EXPECT_EQ(pTurret->pParent, p) << k.pszKind;
        EXPECT_TRUE(IsGameObjectNode(pTurret)) << k.pszKind << ": the turret itself";
    }
}

// A drawn box over a designed tank in the first frame of a match: the lamps at its front draw
// no model and keep no rectangle, so only the tank's hull and its turret can catch it; a box
// over a corner of the turret catches the tank by its turret.
TEST_F(HeadLightOwnersTest, ADrawnBoxCatchesATankByItsHullOrTurretNeverByItsLamps)
{
    ASSERT_TRUE(Load(Message("pocket", 2))) << GetLevelLoadError();
    const Vec3 vStart = g_aPlayers[0].m_vStartPosition;
    const int nKind = KindNamed("Custom Tank");
    ASSERT_GE(nKind, 0);
    CGameObject* pTank = Birth(nKind, vStart.x + 40.0f, vStart.z + 40.0f);
    ASSERT_NE(pTank, nullptr);
    const C3DObject* pTurret = MarkerTurretNode(pTank);
    ASSERT_NE(pTurret, nullptr);

    ASSERT_NE(GetMasterInterface(), nullptr);
    viewport[0].SetRect(0, 0, 640, 480);
    viewport[0].SetProjection(1.0f, 5000.0f);
    viewport[0].m_pRoot = g_pSceneRoot;
    const Vec3 at = pTank->vWorldPos;
    g_Cameras[0].LookAt(Vec3(at.x - 40.0f, at.y + 30.0f, at.z - 40.0f), Vec3(at.x, at.y + 2.0f, at.z));
    g_bSceneChanged = 1;
    ASSERT_EQ(RenderFrame(1000), 1);
    ASSERT_TRUE(pTank->IsVisible());
    ASSERT_FALSE(pTank->IsCulled());

    const RECT hull = *pTank->GetScreenRect(0);
    const RECT turret = *const_cast<C3DObject*>(pTurret)->GetScreenRect(0);
    ASSERT_LT(hull.left, hull.right);
    ASSERT_LT(turret.left, turret.right);
    for (C3DObject* n = pTank->pFirstChild; n; n = n->pNext) {
        if (!dynamic_cast<CHeadLight*>(n)) continue;
        const RECT r = *n->GetScreenRect(0);
        EXPECT_TRUE(r.left == r.right && r.top == r.bottom) << "a lamp keeps no rectangle of its own";
    }

    const auto caught = [&](const RECT& box) {
        CClickTargets t;
        PickInBox(t, box);
        return t.OwnUnits.count(pTank->m_oi) != 0;
    };
    EXPECT_TRUE(caught(hull));
    // A square at the turret's corner holding more than a tenth of the turret and less than a
    // tenth of the hull: the hull alone would not catch the tank, the walk of its children
    // past the lamps reaches the turret.
    const float fTurretArea = float(turret.right - turret.left) * float(turret.bottom - turret.top);
    const float fHullArea = float(hull.right - hull.left) * float(hull.bottom - hull.top);
    const LONG nSide = LONG(std::ceil(std::sqrt(0.15f * fTurretArea)));
    const RECT corner = {turret.left, turret.top, turret.left + nSide, turret.top + nSide};
    ASSERT_LE(corner.right, turret.right);
    ASSERT_LE(corner.bottom, turret.bottom);
    ASSERT_FALSE(IsRectInBox(hull, corner)) << "the hull alone misses the square";
    ASSERT_LT(float(nSide * nSide), 0.1f * fHullArea);
    EXPECT_TRUE(caught(corner));
    // The top-left corner of the view, where a lamp's empty rectangle lies.
    EXPECT_FALSE(caught(RECT{0, 0, 3, 3}));
    EXPECT_FALSE(caught(RECT{0, 0, 40, 40}));
}

} // namespace
