// Game objects on the object grid: filing and unfiling, the structure flag, the two
// passability tests of moving units and the repulsion that keeps units apart.
#include "GridFixture.h"

#include "movement/Octagonal.h"
#include "objects/GameObject.h"
#include "shell/Console.h"
#include "units/LandMine.h"

#include <cmath>
#include <memory>
#include <vector>

namespace {

class GridObjectTest : public ::testing::Test {
protected:
    GridObjectTest() : m_World(300.0f, 10)
    {
        m_World.Map(8, 8) = 0x20;
        m_World.Build();
    }
    CObjectGrid& Grid() { return *g_pObjectGrid; }

    // Units (type bit 0x200) have a navigator and planner: land units drive on land, ships
    // (0x80000) on water.
    CGameObject* Make(uint32_t dwType, float x, float z, float fRadius = 5.0f, uint16_t oi = 1)
    {
        if (dwType & 0x200)
            m_Objects.push_back(MakeMovingUnit(dwType, x, z, fRadius));
        else
            m_Objects.push_back(std::make_unique<CGameObject>(nullptr, nullptr));
        CGameObject* p = m_Objects.back().get();
        p->Type = dwType;
        p->State = 0;
        p->m_oi = oi;
        p->vPos = Vec3(x, 0.0f, z);
        p->vWorldPos = p->vPos;
        p->fRadius = fRadius;
        p->mLocal._31 = 0.0f;
        p->mLocal._33 = 1.0f; // heading +z
        return p;
    }
    std::vector<CGameObject*> Chain(int nColumn, int nRow)
    {
        std::vector<CGameObject*> v;
        for (CGameObject* p = Grid().Cell(nColumn, nRow)->pFirstObject; p; p = p->m_pNextInCell)
            v.push_back(p);
        return v;
    }

    GridWorld m_World;
    std::vector<std::unique_ptr<CGameObject>> m_Objects;
};

TEST_F(GridObjectTest, ObjectsFileAtTheHeadOfTheirCell)
{
    CGameObject* a = Make(0x200, 45.0f, 45.0f);
    CGameObject* b = Make(0x200, 50.0f, 50.0f);
    Grid().AddObject(a);
    Grid().AddObject(b);
    Grid().AddObject(a); // already there: nothing changes
    EXPECT_EQ(Chain(1, 1), (std::vector<CGameObject*>{b, a}));
    EXPECT_EQ(a->nFieldOn, 11);
    // Moving is removing then adding.
    Grid().RemoveObject(a);
    a->vPos = Vec3(75.0f, 0.0f, 45.0f);
    Grid().AddObject(a);
    EXPECT_EQ(Chain(1, 1), (std::vector<CGameObject*>{b}));
    EXPECT_EQ(Chain(2, 1), (std::vector<CGameObject*>{a}));
    EXPECT_EQ(a->nFieldOn, 12);
}

TEST_F(GridObjectTest, AnObjectWithoutIndexIsNotFiled)
{
    CGameObject* p = Make(0x100, 45.0f, 45.0f, 5.0f, kNoObject);
    Grid().AddObject(p);
    EXPECT_TRUE(Chain(1, 1).empty());
    EXPECT_EQ(p->nFieldOn, -1);
    // The structure bit is set in every case.
    EXPECT_NE(Grid().Cell(1, 1)->dwFlags & CELL_STRUCTURE, 0u);
}

// Filed again at a new place without being removed first, an object leaves its old chain:
// one link cannot serve two chains.
TEST_F(GridObjectTest, FilingAtANewPlaceLeavesTheOldChain)
{
    CGameObject* a = Make(0x200, 45.0f, 45.0f);
    CGameObject* b = Make(0x200, 46.0f, 45.0f);
    Grid().AddObject(a);
    Grid().AddObject(b);
    a->vPos = Vec3(135.0f, 0.0f, 135.0f);
    Grid().AddObject(a);
    EXPECT_EQ(Chain(1, 1), (std::vector<CGameObject*>{b}));
    EXPECT_EQ(Chain(4, 4), (std::vector<CGameObject*>{a}));
}

TEST_F(GridObjectTest, RemovingAStructureClearsItsCellsFlag)
{
    CGameObject* s1 = Make(0x100, 45.0f, 45.0f);
    CGameObject* s2 = Make(0x100, 50.0f, 50.0f);
    Grid().AddObject(s1);
    Grid().AddObject(s2);
    Grid().RemoveObject(s1);
    // Cleared even though s2 still stands there.
    EXPECT_EQ(Grid().Cell(1, 1)->dwFlags & CELL_STRUCTURE, 0u);
    EXPECT_EQ(Chain(1, 1), (std::vector<CGameObject*>{s2}));
    EXPECT_EQ(s1->m_pNextInCell, nullptr);
}

TEST_F(GridObjectTest, RemovingAnObjectNotInItsChainOnlyClearsItsLink)
{
    CGameObject* a = Make(0x200, 45.0f, 45.0f);
    CGameObject* b = Make(0x200, 50.0f, 50.0f);
    Grid().AddObject(b);
    a->nFieldOn = 11;
    a->m_pNextInCell = b;
    Grid().RemoveObject(a);
    EXPECT_EQ(a->m_pNextInCell, nullptr);
    EXPECT_EQ(Chain(1, 1), (std::vector<CGameObject*>{b}));
    CGameObject* c = Make(0x200, 50.0f, 50.0f);
    Grid().RemoveObject(c); // never filed
    EXPECT_EQ(Chain(1, 1), (std::vector<CGameObject*>{b}));
}

struct EnterCase {
    const char* pszWhat;
    uint32_t dwExtraFlags;
    bool bItem;
    uint32_t dwOtherType;   // 0: no other object
    uint32_t dwOtherState;
    bool bUnitFirst;        // the unit stands before the other object in the chain
    bool bOwnCell;
    bool bCanEnter, bIsFree;
};

TEST_F(GridObjectTest, EnteringAndStandingOnACell)
{
    const EnterCase cases[] = {
        {"empty land", 0, false, 0, 0, false, false, true, true},
        {"structure flag", CELL_STRUCTURE, false, 0, 0, false, false, false, false},
        {"blocked by the field map", CELL_BLOCKED, false, 0, 0, false, false, false, false},
        {"a tree", 0, true, 0, 0, false, false, false, false},
        {"a tree on the own cell", 0, true, 0, 0, false, true, false, false},
        {"a standing unit", 0, false, 0x200, 0, false, false, true, false},
        {"a standing structure", 0, false, 0x100, 0, false, false, false, false},
        {"a structure being built or moving", 0, false, 0x100, 0x10000000, false, false, true, false},
        {"a structure behind the unit", 0, false, 0x100, 0, true, false, true, false},
        {"the own cell with a unit", 0, false, 0x200, 0, false, true, true, true},
    };
    for (const EnterCase& c : cases) {
        CGridCell& cell = *Grid().Cell(3, 3);
        cell.dwFlags = CELL_LAND | c.dwExtraFlags;
        cell.pFirstObject = nullptr;
        cell.m_Items.clear();
        CGameObject* pUnit = Make(0x200, 15.0f, 15.0f);
        pUnit->nFieldOn = c.bOwnCell ? cell.nIndex : 0;
        if (c.bItem)
            cell.AddItem(pUnit); // any scene node stands for a tree
        if (c.dwOtherType) {
            CGameObject* pOther = Make(c.dwOtherType, 105.0f, 105.0f, 5.0f, 2);
            pOther->State = c.dwOtherState;
            if (c.bUnitFirst) {
                cell.pFirstObject = pUnit;
                pUnit->m_pNextInCell = pOther;
            } else {
                cell.pFirstObject = pOther;
            }
        }
        EXPECT_EQ(cell.CanEnter(pUnit), c.bCanEnter) << c.pszWhat;
        EXPECT_EQ(cell.IsFreeFor(pUnit), c.bIsFree) << c.pszWhat;
        cell.pFirstObject = nullptr;
        cell.m_Items.clear();
        cell.dwFlags = CELL_LAND;
    }
    // A ship may not drive on land at all.
    CGameObject* pShip = Make(0x80200, 15.0f, 15.0f);
    EXPECT_FALSE(Grid().Cell(3, 3)->CanEnter(pShip));
    EXPECT_FALSE(Grid().Cell(3, 3)->IsFreeFor(pShip));
}

TEST_F(GridObjectTest, CellItemsAreKeptOnce)
{
    CGridCell& cell = *Grid().Cell(2, 2);
    C3DObject a, b;
    EXPECT_EQ(cell.AddItem(&a), 0);
    EXPECT_EQ(cell.AddItem(&b), 1);
    EXPECT_EQ(cell.AddItem(&a), 0);
    EXPECT_EQ(cell.nItems(), 2);
    cell.RemoveItem(&a);
    EXPECT_EQ(cell.FindItem(&a), -1);
    EXPECT_EQ(cell.FindItem(&b), 0);
    cell.RemoveItem(&a);
    EXPECT_EQ(cell.nItems(), 1);
    cell.RemoveItem(&b);
}

TEST_F(GridObjectTest, FootprintNeedsThePassBitsUnderFourCorners)
{
    CGameObject* pUnit = Make(0x200, 0.0f, 0.0f, 8.0f);
    // (8, 8) is water: corners 16 from (225, 225) reach it, 10 away they do not.
    EXPECT_FALSE(Grid().IsFootprintClear(pUnit, 229.0f, 229.0f));
    pUnit->fRadius = 2.0f;
    EXPECT_TRUE(Grid().IsFootprintClear(pUnit, 229.0f, 229.0f));
    // A unit whose planner ignores the grid stands anywhere.
    CGameObject* pStatic = Make(0x100, 0.0f, 0.0f, 8.0f);
    EXPECT_TRUE(Grid().IsFootprintClear(pStatic, 255.0f, 255.0f));
}

TEST_F(GridObjectTest, UnitLineCostUsesTheUnitsProfile)
{
    CGameObject* pUnit = Make(0x200, 15.0f, 15.0f);
    pUnit->vWorldPos = Vec3(45.0f, 0.0f, 45.0f);
    EXPECT_EQ(Grid().GetUnitLineCost(pUnit, 105.0f, 45.0f), 60.0f);
    EXPECT_EQ(Grid().GetUnitLineCost(pUnit, 255.0f, 255.0f), 10000.0f); // the water cell
}

TEST_F(GridObjectTest, ReservingClipsToTheGrid)
{
    Grid().ReserveArea(0, 1, 1);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 10; ++c)
            EXPECT_EQ((Grid().Cell(c, r)->dwFlags & CELL_RESERVED) != 0, c <= 1 && r <= 2) << c << "," << r;
    Grid().ReleaseArea(1, 1, 0);
    EXPECT_EQ(Grid().Cell(1, 1)->dwFlags & CELL_RESERVED, 0u);
    EXPECT_NE(Grid().Cell(0, 1)->dwFlags & CELL_RESERVED, 0u);
}

// A unit at (135, 135) heading for (135, 335) (D = 200), radius 5, on open land.
TEST_F(GridObjectTest, RepulsionFromStandingAndMovingObjects)
{
    CGameObject* pUnit = Make(0x200, 135.0f, 135.0f, 5.0f, 1);
    Grid().AddObject(pUnit);
    CGameObject* pOther = Make(0x200, 145.0f, 135.0f, 3.0f, 2);
    Grid().AddObject(pOther);
    const Vec3 target(135.0f, 0.0f, 335.0f);
    Vec3 push;
    Grid().GetRepulsion(&push, pUnit, &target);
    // V = (-10, 0), dist 10: V x 1.0 x (3 + 5) x 200 / 100.
    EXPECT_EQ(push.x, -10.0f * (g_fi_fStoppedRepelStr * 8.0f * 200.0f / 100.0f));
    EXPECT_EQ(push.y, 0.0f);
    EXPECT_EQ(push.z, 0.0f);

    // Both moving at speed 20 along +z: both look ahead 10, so V stays (-10, 0) and the
    // moving weight applies.
    AsMoveable(pUnit)->m_Navigator.m_fCurrentSpeed = 20.0f;
    AsMoveable(pOther)->m_Navigator.m_fCurrentSpeed = 20.0f;
    pUnit->State = pOther->State = 0x10000000;
    Grid().GetRepulsion(&push, pUnit, &target);
    EXPECT_EQ(push.x, -10.0f * (g_fi_fMovingRepelStr * 8.0f * 200.0f / 100.0f));
    EXPECT_EQ(push.z, 0.0f);
}

TEST_F(GridObjectTest, RepulsionSparesOwnUnitsOfKind0x205)
{
    CGameObject* pUnit = Make(0x205, 135.0f, 135.0f, 5.0f, 1);
    pUnit->m_wPlayer = 3;
    Grid().AddObject(pUnit);
    CGameObject* pOwn = Make(0x200, 145.0f, 135.0f, 3.0f, 2);
    pOwn->m_wPlayer = 3;
    Grid().AddObject(pOwn);
    const Vec3 target(135.0f, 0.0f, 335.0f);
    Vec3 push;
    Grid().GetRepulsion(&push, pUnit, &target);
    EXPECT_EQ(push.x, 0.0f);
    pUnit->Type = 0x201;
    Grid().GetRepulsion(&push, pUnit, &target);
    EXPECT_LT(push.x, 0.0f);
}

// Land mines push 30 further when the unit's owner sees them (an enemy's mine his side has
// detected), and not at all when not.
TEST_F(GridObjectTest, RepulsionFromMines)
{
    CGameObject* pUnit = Make(0x201, 135.0f, 135.0f, 5.0f, 1);
    pUnit->m_wPlayer = 2;
    Grid().AddObject(pUnit);
    m_Objects.push_back(std::make_unique<CLandMine>(nullptr, nullptr));
    auto* pMine = static_cast<CLandMine*>(m_Objects.back().get());
    pMine->Type = 0x2000201;
    pMine->State = 0;
    pMine->m_oi = 2;
    pMine->m_wPlayer = 1;
    pMine->vPos = Vec3(145.0f, 0.0f, 135.0f);
    pMine->vWorldPos = pMine->vPos;
    pMine->fRadius = 3.0f;
    Grid().AddObject(pMine);
    const Vec3 target(135.0f, 0.0f, 335.0f);
    const struct {
        bool bDetected;
        float fPushX;
    } cases[] = {{true, -10.0f * (g_fi_fStoppedRepelStr * (3.0f + 30.0f + 5.0f) * 200.0f / 100.0f)}, {false, 0.0f}};
    for (const auto& c : cases) {
        pMine->SetDetected(2, c.bDetected);
        Vec3 push;
        Grid().GetRepulsion(&push, pUnit, &target);
        EXPECT_EQ(push.x, c.fPushX) << c.bDetected;
    }
}

// Impassable cells push too; a unit exactly on a cell's reference point gets no push (and
// no division by zero) from that cell.
TEST_F(GridObjectTest, RepulsionFromImpassableCells)
{
    // Everything but (8, 8) repels a ship.
    const CGridCell& own = *Grid().Cell(4, 4);
    CGameObject* pShip = Make(0x80200, own.fCentreX, own.fCentreZ, 5.0f);
    Grid().AddObject(pShip);
    const Vec3 target(own.fCentreX, 0.0f, own.fCentreZ + 100.0f);
    Vec3 push;
    Grid().GetRepulsion(&push, pShip, &target);
    EXPECT_TRUE(std::isfinite(push.x) && std::isfinite(push.z));
    // The eight neighbours lie symmetrically around it: their pushes cancel but for rounding.
    EXPECT_NEAR(push.x, 0.0f, 1.0e-3f);
    EXPECT_NEAR(push.z, 0.0f, 1.0e-3f);

    // On the water cell, 10 right of its reference point: the nearer land on the right
    // pushes harder than the land on the left.
    const CGridCell& water = *Grid().Cell(8, 8);
    Grid().RemoveObject(pShip);
    pShip->vPos = Vec3(water.fCentreX + 10.0f, 0.0f, water.fCentreZ);
    Grid().AddObject(pShip);
    Grid().GetRepulsion(&push, pShip, &target);
    EXPECT_LT(push.x, 0.0f);
    EXPECT_NEAR(push.z, 0.0f, 1.0e-3f);
}

} // namespace
