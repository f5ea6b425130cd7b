// A door whose waiting point lies on a cell a lorry may not drive into (a tree, a rock, a
// building, water): the path planner stops the lorry a cell short of it, so a lorry stopped
// there has come to the door, while one that can still come nearer has not.
#include "FactoryTestWorld.h"
#include "movement/GridCell.h"
#include "movement/Navigator.h"
#include "movement/ObjectGrid.h"
#include "movement/PathPlanner.h"
#include "objects/Door.h"
#include "objects/ObjectFactory.h"
#include "match/MapSquares.h"

#include <functional>

namespace {

// A map of 1000 x 1000 on cells of 30, all land.
class DoorOutOfReach : public FactoryWorld {
protected:
    void SetUp() override
    {
        FactoryWorld::SetUp();
        g_WorldBounds[0] = 0.0f;
        g_WorldBounds[1] = 0.0f;
        g_WorldBounds[2] = 1000.0f;
        g_WorldBounds[3] = 1000.0f;
        ResetObjectGrid();
        g_pObjectGrid = new CObjectGrid(nullptr, 30.0f);
        for (int i = 0; i < g_pObjectGrid->nTotal; ++i)
            g_pObjectGrid->pCells[i].dwFlags = CELL_LAND;
        // The door's own walk and its test of arrival go through the navigators.
        SetDoorUnitDriver(nullptr);
    }
    void TearDown() override
    {
        ResetObjectGrid();
        FactoryWorld::TearDown();
    }
    static CGameObject* Birth(int32_t nType, float x, float z)
    {
        const int nSpec = AddSpec(0, nType, "Lorry");
        ObjectBirthMessage m = MakeBirthMessage(GetNextObjectId(0), 0, nSpec, Vec3(x, 0.0f, z), 0.0f);
        return BirthObject(&m);
    }
};

TEST_F(DoorOutOfReach, ALorryStoppedACellShortOfAWaitingPointItMayNotEnterIsAtTheDoor)
{
    CFactory* pBuilding = Build(0, m_nFactorySpec, Vec3(515.0f, 0.0f, 300.0f));
    ASSERT_NE(pBuilding, nullptr);
    CDoor* pDoor = pBuilding->GetDoor();
    ASSERT_NE(pDoor, nullptr);
    // The waiting point in the middle of cell (17, 18), the door 28 before it, the inside point
    // in the door's cell.
    const Vec3 vWaiting(515.0f, 0.0f, 555.0f);
    pDoor->SetPoint(DOOR_POINT_INSIDE, Vec3(515.0f, 0.0f, 522.0f));
    pDoor->SetPoint(DOOR_POINT_DOOR, Vec3(515.0f, 0.0f, 527.0f));
    pDoor->SetPoint(DOOR_POINT_WAITING, vWaiting);
    C3DObject tree;
    CGameObject* pLorry = Birth(0x201, 540.0f, 595.0f);
    ASSERT_NE(pLorry, nullptr);
    ASSERT_NE(GetNavigator(pLorry), nullptr);
    ASSERT_NE(GetNavigator(pLorry)->m_pPlanner, nullptr);

    CGridCell& cell = *FindGridCell(vWaiting.x, vWaiting.z);
    CGridCell& doorCell = *FindGridCell(515.0f, 527.0f);
    const std::function<void()> open = [] {};
    const struct {
        const char* pszName;
        std::function<void()> close;    // what stands on the waiting point's cell
        Vec3 vLorry;
        bool bStopped;
        bool bAtDoor;
    } rows[] = {
        // Cell (18, 19), beside the waiting point's: 52.5 from it, 80.5 from the door.
        {"a tree, stopped in the next cell", [&] { cell.AddItem(&tree); }, Vec3(540.0f, 0.0f, 595.0f), true, true},
        {"a rock, stopped in the next cell", [&] { cell.dwFlags |= CELL_BLOCKED; }, Vec3(540.0f, 0.0f, 595.0f), true,
         true},
        {"a building, stopped in the next cell", [&] { cell.dwFlags |= CELL_STRUCTURE; }, Vec3(540.0f, 0.0f, 595.0f),
         true, true},
        // Water up to the door and inside it: no point on the way in to draw the waiting point to.
        {"water, stopped in the next cell", [&] { cell.dwFlags = doorCell.dwFlags = CELL_WATER; },
         Vec3(540.0f, 0.0f, 595.0f), true, true},
        // Water up to the door, land inside it (a shipyard's): the lorry waits on that land.
        {"water up to the door, land inside, stopped in the next cell",
         [&] { cell.dwFlags = doorCell.dwFlags = CELL_WATER; pDoor->SetPoint(DOOR_POINT_INSIDE, Vec3(515.0f, 0.0f, 497.0f)); },
         Vec3(540.0f, 0.0f, 595.0f), true, false},
        {"a tree, stopped in the cell before it", [&] { cell.AddItem(&tree); }, Vec3(490.0f, 0.0f, 535.0f), true,
         true},
        {"a tree, still driving in the next cell", [&] { cell.AddItem(&tree); }, Vec3(540.0f, 0.0f, 595.0f), false,
         false},
        // Cell (17, 20): two rows off, where the planner drives on.
        {"a tree, stopped two cells off", [&] { cell.AddItem(&tree); }, Vec3(515.0f, 0.0f, 615.0f), true, false},
        {"open ground, stopped in the next cell", open, Vec3(540.0f, 0.0f, 595.0f), true, false},
        {"open ground, stopped 14 from the waiting point", open, Vec3(529.0f, 0.0f, 555.0f), true, true},
    };
    for (const auto& r : rows) {
        cell.dwFlags = doorCell.dwFlags = CELL_LAND;
        cell.RemoveItem(&tree);
        pDoor->SetPoint(DOOR_POINT_INSIDE, Vec3(515.0f, 0.0f, 522.0f));
        r.close();
        pLorry->SetPosition(r.vLorry);
        pLorry->UpdateTransform(0);
        pLorry->SetState(r.bStopped ? STATE_STOPPED : STATE_MOVING);
        EXPECT_EQ(pDoor->IsUnitAtDoor(pLorry->m_oi), r.bAtDoor) << r.pszName;
    }
    cell.RemoveItem(&tree);
}

TEST_F(DoorOutOfReach, ALorryWaitsOnTheLandOfADoorThatOpensOntoTheWater)
{
    // A shipyard on the shore: its door opens onto the water, so the waiting point and the
    // whole way to the door lie on it; the building and its inside point stand on land.
    CFactory* pBuilding = Build(0, m_nFactorySpec, Vec3(515.0f, 0.0f, 300.0f));
    ASSERT_NE(pBuilding, nullptr);
    CDoor* pDoor = pBuilding->GetDoor();
    ASSERT_NE(pDoor, nullptr);
    pDoor->SetPoint(DOOR_POINT_INSIDE, Vec3(515.0f, 0.0f, 497.0f));     // cell row 16: land
    pDoor->SetPoint(DOOR_POINT_DOOR, Vec3(515.0f, 0.0f, 527.0f));       // row 17: water
    pDoor->SetPoint(DOOR_POINT_THRESHOLD, Vec3(515.0f, 0.0f, 532.0f));  // row 17
    pDoor->SetPoint(DOOR_POINT_WAITING, Vec3(515.0f, 0.0f, 555.0f));    // row 18: water
    for (int nRow = 17; nRow < g_pObjectGrid->nCells; ++nRow)
        for (int nColumn = 0; nColumn < g_pObjectGrid->nCells; ++nColumn)
            g_pObjectGrid->Cell(nColumn, nRow)->dwFlags = CELL_WATER;
    CGameObject* pLorry = Birth(0x201, 515.0f, 400.0f);
    ASSERT_NE(pLorry, nullptr);
    ASSERT_NE(GetNavigator(pLorry), nullptr);
    ASSERT_NE(GetNavigator(pLorry)->m_pPlanner, nullptr);

    const struct {
        const char* pszName;
        Vec3 vLorry;
        bool bStopped;
        bool bAtDoor;
    } rows[] = {
        // The first land cell on the way in from the door (half a cell at a time) is met at
        // z 512 in row 16, two rows from the waiting point: a lorry stopped there has come.
        {"stopped on the land before the door", Vec3(520.0f, 0.0f, 500.0f), true, true},
        {"stopped on the shore beside the door", Vec3(505.0f, 0.0f, 508.0f), true, true},
        {"still driving on the land before the door", Vec3(520.0f, 0.0f, 500.0f), false, false},
        {"stopped two cells inland", Vec3(515.0f, 0.0f, 440.0f), true, false},
        {"stopped on the shore 90 along it", Vec3(605.0f, 0.0f, 505.0f), true, false},
    };
    for (const auto& r : rows) {
        pLorry->SetPosition(r.vLorry);
        pLorry->UpdateTransform(0);
        pLorry->SetState(r.bStopped ? STATE_STOPPED : STATE_MOVING);
        EXPECT_EQ(pDoor->IsUnitAtDoor(pLorry->m_oi), r.bAtDoor) << r.pszName;
    }
    // Called in from there, the door walks it in.
    pLorry->SetPosition(Vec3(520.0f, 0.0f, 500.0f));
    pLorry->UpdateTransform(0);
    pLorry->SetState(STATE_STOPPED);
    pDoor->CallUnit(pLorry->m_oi);
    EXPECT_EQ(pDoor->GetUnit(), pLorry->m_oi);
    EXPECT_EQ(pDoor->GetState(), DOOR_ENTERING);
}

} // namespace
