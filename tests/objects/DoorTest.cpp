// Building doors: a unit walked in and out by a scripted navigator, the door's test of
// "at the door", a building that stops working, a unit lost inside, the record and the
// checksum.
#include "RivalsRules.h"
#include "objects/Door.h"
#include "objects/GameObject.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "movement/ObjectGrid.h"

#include "../scene/DescribedModel.h"

#include "ModelAnim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Moves units straight towards the point of their last MoveTo at a fixed pace per slice
// and stops them there; records what the door asked of it.
struct ScriptedNavigator final : IDoorUnitDriver {
    // What the driver remembers of one unit. An entry appears with these defaults the first time
    // the unit is mentioned, even if a test merely looks it up.
    struct Unit {
        bool bMoving = false;
        Vec3 vTarget;
        bool bHasTarget = false;
        bool bPlannerFlag = true;
        std::vector<Vec3> path;
    };
    std::map<CGameObject*, Unit> units;
    std::vector<std::string> calls;
    std::vector<std::pair<uint16_t, float>> pushes;   // units sent away from the door, how far
    bool bWorking = true;
    float fPace = 12.0f;

    // Walks straight to the last target and ignores the recorded path. From z = 100 to the waiting
    // point at 30 with a pace of 12, five steps reach 40 and the sixth, with 10 left, lands on the
    // point exactly.
    void Step()
    {
        for (auto& [pObject, u] : units) {
            if (!u.bMoving)
                continue;
            const Vec3 p = pObject->vPos;
            const float dx = u.vTarget.x - p.x, dz = u.vTarget.z - p.z;
            const float d = std::sqrt(dx * dx + dz * dz);
            // A unit already on its target is caught here too, which keeps the division below away
            // from a distance of 0.
            if (d <= fPace) {
                pObject->SetPosition(u.vTarget.x, p.y, u.vTarget.z);
                u.bMoving = false;
                // The door's test of arrival looks at the unit's state, so reaching the point has
                // to stop the unit and not just leave it standing there.
                pObject->SetState(STATE_STOPPED);
            } else {
                pObject->SetPosition(p.x + dx / d * fPace, p.y, p.z + dz / d * fPace);
            }
            // Brings the world position into line with the new one; the tests read vWorldPos.
            pObject->UpdateTransform(0);
        }
    }

    // A new target replaces the old one, and the unit counts as moving at once, before its next
    // step. The two numbers and the last argument are ignored.
    void MoveTo(CGameObject* p, const Vec3& v, float, float, int) override
    {
        auto& u = units[p];
        u.vTarget = v;
        u.bHasTarget = true;
        u.bMoving = true;
        p->SetState(STATE_MOVING);
        calls.push_back("move");
    }
    void Stop(CGameObject* p) override
    {
        units[p].bMoving = false;
        p->SetState(STATE_STOPPED);
        calls.push_back("stop");
    }
    void ClearPath(CGameObject* p) override { units[p].path.clear(); }
    void AddPathPoint(CGameObject* p, const Vec3& v, float, int) override { units[p].path.push_back(v); }
    Vec3 CurrentTarget(CGameObject* p) override
    {
        // A stopped unit keeps its old vTarget, so its own position is given instead; otherwise it
        // would seem to be still on its way.
        const auto& u = units[p];
        return u.bMoving ? u.vTarget : p->vWorldPos;
    }
    void SetPlannerFlag(CGameObject* p, bool bOn) override { units[p].bPlannerFlag = bOn; }
    void MoveAway(CGameObject* p, const Vec3& vFrom, float fDistance) override
    {
        // The door stands at z = 10. Units near the leaving point are also sent away from the door
        // and not from that point.
        EXPECT_EQ(10.0f, vFrom.z) << "away from the door";
        // Only noted down: the pushed unit does not move, so the test can compare the ids and
        // distances exactly.
        pushes.push_back({p->m_oi, fDistance});
    }
    bool IsBuildingWorking(CGameObject*) override { return bWorking; }
};

// The closed door is still; the open one swings over 600 ms of key frames.
const char* const kClosedDoor = "material door\n  colour 120 90 60\nend\n"
                                "node closed\n  box door 0 5 0 10 10 1\nend\n";
// The leaf slides 9 along x. A slice of these tests is 300 ms, so the movement spans two of them.
const char* const kOpenDoor = "material door\n  colour 120 90 60\nend\n"
                              "node open\n  node leaf\n    box door 0 5 0 10 10 1\n"
                              "    key 0 position 0 0 0\n    key 600 position 9 0 0\n  end\nend\n";

// The fixture owns the objects through m_Objects and the building owns the door, while the models
// belong to the fixture's own pointers and so last until the objects are deleted in TearDown.
class DoorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StartRivalsRules();
        g_dwGameTime = 1000;
        // The driver is a global pointer to a member of this fixture, so TearDown has to take it
        // out again before the fixture goes.
        SetDoorUnitDriver(&m_Nav);
        m_pClosed.reset(LoadDescribedModel(kClosedDoor));
        m_pOpen.reset(LoadDescribedModel(kOpenDoor));
        ASSERT_TRUE(m_pClosed && m_pOpen);
        // The building stands at the origin and is not turned, so the door's points read the same
        // in the building's space and in the world.
        m_pBuilding = NewObject(1030, TYPE_STRUCTURE, Vec3(0, 0, 0));
        m_pUnit = NewObject(1031, TYPE_MOVING, Vec3(0, 0, 100));
        m_pDoor = new CDoor(m_pClosed.get(), m_pOpen.get(), m_pBuilding, 0.0f);
        // In order: the door, the inner point, the threshold, the waiting point and the leaving
        // point. They lie on one line and each has its own z, so a test can tell them apart by z
        // alone.
        const Vec3 points[DOOR_POINTS] = {{0, 0, 10}, {0, 0, 0}, {0, 0, 14}, {0, 0, 30}, {0, 0, 60}};
        for (int i = 0; i < DOOR_POINTS; ++i)
            m_pDoor->SetPoint(i, points[i]);
    }
    void TearDown() override
    {
        for (CGameObject* p : m_Objects) {
            // A test may have emptied the slot itself to play a lost unit, so it is cleared only
            // while it still holds this object.
            if (g_apObjects[p->m_oi] == p)
                g_apObjects[p->m_oi] = nullptr;
            delete p;   // the building takes its door with it
        }
        SetDoorUnitDriver(nullptr);
        ResetObjectGrid();
        // One test sets these bounds for its grid; the others expect none.
        for (float& f : g_WorldBounds) f = 0.0f;
        g_dwGameTime = 0;
    }

    CGameObject* NewObject(uint16_t oi, uint32_t dwType, const Vec3& v)
    {
        auto* p = new CGameObject(nullptr, nullptr);
        p->m_oi = oi;
        // The player follows from the id: 1030 and its neighbours share one player, and 2050 falls
        // to another.
        p->m_wPlayer = uint16_t(oi / kObjectIdsPerPlayer);
        p->Type = dwType;
        p->SetPosition(v);
        p->UpdateTransform(0);
        g_apObjects[oi] = p;
        m_Objects.push_back(p);
        return p;
    }

    // One slice: the units move, time passes, the door steps.
    void Slice()
    {
        // The order matters: the units move first so that the door sees an arrival in the same
        // slice, and the time moves on before the door steps because its animation runs on it.
        m_Nav.Step();
        g_dwGameTime += 300;
        m_pDoor->Update(true);
    }
    // Slices until the door reaches the state; the states seen on the way.
    std::vector<int> RunUntil(int nState, int nMaxSlices = 40)
    {
        std::vector<int> seen;
        // The state is looked at before each slice, so a door already there gives an empty list.
        // The limit ends the loop when the state never comes; asking for -1 uses this to run a
        // fixed number of slices.
        for (int i = 0; i < nMaxSlices && m_pDoor->GetState() != nState; ++i) {
            Slice();
            // Taken down after a slice and only when it differs from the last one. A state entered
            // and left within one step is not seen, and the starting state appears only if it
            // survives the first slice.
            if (seen.empty() || seen.back() != m_pDoor->GetState())
                seen.push_back(m_pDoor->GetState());
        }
        return seen;
    }

    ScriptedNavigator m_Nav;
    std::unique_ptr<C3DModel> m_pClosed, m_pOpen;
    std::vector<CGameObject*> m_Objects;
    CGameObject* m_pBuilding = nullptr;
    CGameObject* m_pUnit = nullptr;
    CDoor* m_pDoor = nullptr;
};

TEST_F(DoorTest, WalksAUnitInAndOutAgain)
{
    ASSERT_EQ(m_pDoor->pParent, m_pBuilding);
    EXPECT_EQ(m_pDoor->pModel, m_pClosed.get());
    EXPECT_FALSE(m_pDoor->IsAnimated());

    m_pDoor->CallUnit(m_pUnit->m_oi);
    EXPECT_EQ(DOOR_APPROACH, m_pDoor->GetState());
    ASSERT_TRUE(m_Nav.units[m_pUnit].bMoving) << "sent to the waiting point";
    // The waiting point, not the door: the unit goes on from there only when the door lets it.
    EXPECT_EQ(30.0f, m_Nav.units[m_pUnit].vTarget.z);

    // In: it walks to the door, through it to the inner point, and the door closes behind it.
    EXPECT_EQ((std::vector<int>{DOOR_APPROACH, DOOR_ENTERING, DOOR_CLOSING, DOOR_INSIDE}), RunUntil(DOOR_INSIDE));
    EXPECT_EQ(0.0f, m_pUnit->vWorldPos.z);
    // Containment is set on the unit itself, as the building's id.
    EXPECT_EQ(m_pBuilding->m_oi, m_pUnit->m_oiContainedBy);
    EXPECT_FALSE(m_Nav.units[m_pUnit].bPlannerFlag) << "off the object grid while inside";
    EXPECT_EQ(m_pDoor->pModel, m_pClosed.get()) << "closed again";

    // Held: nothing happens however long it stays.
    for (int i = 0; i < 5; ++i)
        Slice();
    EXPECT_EQ(DOOR_INSIDE, m_pDoor->GetState());

    // Out: the door opens, the unit leaves by the door and the threshold to the leaving point.
    m_pDoor->ReleaseUnit();
    // The open model is in place as soon as the unit is released, before any slice has passed.
    EXPECT_EQ(m_pDoor->pModel, m_pOpen.get());
    EXPECT_EQ((std::vector<int>{DOOR_LEAVING, DOOR_RELEASED, DOOR_IDLE}), RunUntil(DOOR_IDLE));
    std::vector<float> pathZ;
    for (const Vec3& v : m_Nav.units[m_pUnit].path)
        pathZ.push_back(v.z);
    EXPECT_EQ((std::vector<float>{10, 14, 60}), pathZ) << "by the door and the threshold to the leaving point";
    EXPECT_EQ(kNoObject, m_pUnit->m_oiContainedBy);
    EXPECT_TRUE(m_Nav.units[m_pUnit].bPlannerFlag);
    EXPECT_EQ(kNoObject, m_pDoor->GetUnit());
    // The door goes idle while the unit is still on its way. From z = 0 to 60 at 12 a slice takes
    // five slices, so these are enough for it to arrive.
    RunUntil(-1, 5);
    EXPECT_EQ(60.0f, m_pUnit->vWorldPos.z) << "walked on to the leaving point";
    EXPECT_EQ(m_pDoor->pModel, m_pClosed.get()) << "the door shut after it";
}

TEST_F(DoorTest, KnowsWhenAUnitIsAtTheDoor)
{
    // Waiting point (0, 0, 30), door (0, 0, 10): their octagonal distance is 20.
    struct Case {
        // Each case places the unit and sets its state by hand; no slice runs, so only the door's
        // test itself is tried. For a stopped unit the limit lies between 14 and 15 from the
        // waiting point. A moving one does not count at 14 to the side, yet does on the line
        // between the two points.
        Vec3 where;
        bool bStopped;
        bool bAtDoor;
        const char* what;
    } cases[] = {
        {{14, 0, 30}, true, true, "stopped 14 from the waiting point, beside the line"},
        {{14, 0, 30}, false, false, "passing 14 from the waiting point"},
        {{15, 0, 30}, true, false, "stopped 15 from the waiting point"},
        {{0, 0, 20}, false, true, "moving between door and waiting point"},
        {{0, 0, 80}, true, false, "far off"},
    };
    for (const Case& c : cases) {
        m_pUnit->SetPosition(c.where);
        m_pUnit->UpdateTransform(0);
        m_pUnit->SetState(c.bStopped ? STATE_STOPPED : STATE_MOVING);
        EXPECT_EQ(c.bAtDoor, m_pDoor->IsUnitAtDoor(m_pUnit->m_oi)) << c.what;
    }
    EXPECT_FALSE(m_pDoor->IsUnitAtDoor(m_pBuilding->m_oi)) << "only units that move come through";
}

TEST_F(DoorTest, WaitsWhileTheBuildingDoesNotWork)
{
    m_Nav.bWorking = false;
    m_pDoor->CallUnit(m_pUnit->m_oi);
    for (int i = 0; i < 10; ++i)
        Slice();
    EXPECT_EQ(DOOR_APPROACH, m_pDoor->GetState());
    // Neither a move nor a stop was asked for, so the call itself is held back and not just the
    // walk.
    EXPECT_TRUE(m_Nav.calls.empty()) << "the unit is left standing";
    EXPECT_EQ(100.0f, m_pUnit->vWorldPos.z);

    m_Nav.bWorking = true;
    // The call was kept while the building stood idle: the unit comes in without being called
    // again.
    RunUntil(DOOR_INSIDE);
    EXPECT_EQ(DOOR_INSIDE, m_pDoor->GetState());

    m_Nav.bWorking = false;
    m_pDoor->ReleaseUnit();
    for (int i = 0; i < 10; ++i)
        Slice();
    // The release is accepted at once, but the unit stays at the inner point until the building
    // works.
    EXPECT_EQ(DOOR_LEAVING, m_pDoor->GetState());
    EXPECT_EQ(0.0f, m_pUnit->vWorldPos.z);
}

TEST_F(DoorTest, AUnitLostInsideResetsTheDoor)
{
    // Skips the walk: the unit is inside straight away and the door goes directly to closing.
    m_pDoor->LetUnitIn(m_pUnit->m_oi);
    EXPECT_EQ(DOOR_CLOSING, m_pDoor->GetState());
    EXPECT_EQ(m_pBuilding->m_oi, m_pUnit->m_oiContainedBy);
    Slice();
    ASSERT_EQ(DOOR_INSIDE, m_pDoor->GetState()) << "a closed door has nothing to close";

    // Only the table forgets the unit, which is how the door comes to miss it. The object is still
    // in m_Objects and is deleted in TearDown.
    g_apObjects[m_pUnit->m_oi] = nullptr;
    m_pDoor->Update(false);
    EXPECT_EQ(DOOR_INSIDE, m_pDoor->GetState()) << "only a step looks at the unit";
    m_pDoor->Update(true);
    EXPECT_EQ(DOOR_IDLE, m_pDoor->GetState());
    EXPECT_EQ(kNoObject, m_pDoor->GetUnit());

    // Letting in an id without an object resets the door at once.
    m_pDoor->LetUnitIn(5000);
    EXPECT_EQ(DOOR_IDLE, m_pDoor->GetState());
}

// Frames drawn between slices never move the door on: its walk waits for the closing
// animation, which runs on game time alone.
TEST_F(DoorTest, DrawingDoesNotMoveTheAnimation)
{
    m_pDoor->LetUnitIn(m_pUnit->m_oi);
    // Opened by hand to have an animation running; the game time stands still from here to the end
    // of the test.
    m_pDoor->Open();
    ASSERT_TRUE(m_pDoor->IsAnimated());
    const int32_t nFrame = m_pDoor->pModelAnim->m_nCurrent;
    ASSERT_TRUE(m_pDoor->IsVisible());
    // Far beyond the 600 ms of the animation: were the walk driven by drawing time, the frame
    // would change and the animation end here.
    m_pDoor->Animate(g_dwGameTime + 5000);
    EXPECT_EQ(nFrame, m_pDoor->pModelAnim->m_nCurrent);
    EXPECT_EQ(ANIM_RUNNING, m_pDoor->pModelAnim->m_dwState);
    m_pDoor->Update(false);
    EXPECT_EQ(ANIM_RUNNING, m_pDoor->pModelAnim->m_dwState) << "no game time has passed";
}

TEST_F(DoorTest, CancelSendsTheUnitToTheLeavingPoint)
{
    m_pDoor->CallUnit(m_pUnit->m_oi);
    RunUntil(DOOR_ENTERING);
    ASSERT_EQ(DOOR_ENTERING, m_pDoor->GetState());
    // Cancelled on the way in, the door is free at once and does not follow the unit, which gets
    // the leaving point as its target.
    m_pDoor->CancelUnit();
    EXPECT_EQ(DOOR_IDLE, m_pDoor->GetState());
    EXPECT_EQ(60.0f, m_Nav.units[m_pUnit].vTarget.z);
    EXPECT_TRUE(m_Nav.units[m_pUnit].bPlannerFlag);
}

// A unit that comes out clears the way: allied units that move, other than itself, step
// aside from the door, 10 from the cell under the door and 15 from the cell under the
// leaving point.
TEST_F(DoorTest, ALeavingUnitClearsTheWay)
{
    // Cells of 30 from (-165, -165): the door's cell spans x and z -15..15, the leaving
    // point's z 45..75.
    g_WorldBounds[0] = g_WorldBounds[1] = -165.0f;
    // From -165 to 135 makes ten cells of 30 each way. The door's z of 10 falls into cell (10 +
    // 165) / 30 = 5, and the leaving point's 60 into cell 7.
    g_WorldBounds[2] = g_WorldBounds[3] = 135.0f;
    g_pObjectGrid = new CObjectGrid(nullptr, 30.0f);
    // Four of these share the door's cell, and each but the friend has one thing against it:
    // another player, a kind that does not move, or the kept state. The far friend stands in the
    // leaving point's cell.
    CGameObject* pFriend = NewObject(1040, TYPE_MOVING, Vec3(2, 0, 10));
    CGameObject* pFoe = NewObject(2050, TYPE_MOVING, Vec3(-2, 0, 10));
    CGameObject* pWall = NewObject(1041, TYPE_STRUCTURE, Vec3(0, 0, 11));
    CGameObject* pKeeper = NewObject(1042, TYPE_MOVING, Vec3(1, 0, 9));
    pKeeper->State = STATE_MOVING_KEPT;
    CGameObject* pFarFriend = NewObject(1043, TYPE_MOVING, Vec3(0, 0, 61));
    for (CGameObject* p : {pFriend, pFoe, pWall, pKeeper, pFarFriend})
        g_pObjectGrid->AddObject(p);
    // Confirms the cells before the door acts; with the units elsewhere the test would prove
    // nothing.
    ASSERT_EQ(g_pObjectGrid->GetCellIndex(0, 10), pFoe->nFieldOn);
    ASSERT_EQ(g_pObjectGrid->GetCellIndex(0, 60), pFarFriend->nFieldOn);
    const std::vector<std::pair<uint16_t, float>>& pushes = m_Nav.pushes;

    m_pDoor->LetUnitIn(m_pUnit->m_oi);
    Slice();
    ASSERT_EQ(DOOR_INSIDE, m_pDoor->GetState());
    // Allied and of a moving kind, the unit would qualify for a push itself. It is put in the
    // door's cell by hand to show that it is left out.
    g_pObjectGrid->AddObjectToCell(m_pUnit, pFoe->nFieldOn);   // the leaving unit itself stays
    m_pDoor->ReleaseUnit();
    // Stops at the first slice with a push, so the list holds the pushes of that slice alone, the
    // door's cell before the leaving point's.
    for (int i = 0; i < 5 && pushes.empty(); ++i)
        Slice();
    EXPECT_EQ((std::vector<std::pair<uint16_t, float>>{{1040, 10.0f}, {1043, 15.0f}}), pushes);
}

// The checksum covers the state, the points on the ground, the angle and the unit.
TEST_F(DoorTest, ChecksumCoversTheWalkButNotTheHeights)
{
    struct Case {
        const char* what;
        void (*change)(CDoor*);
        bool bCounts;
    } cases[] = {
        {"state", [](CDoor* d) { d->m_nState = DOOR_INSIDE; }, true},
        {"point x", [](CDoor* d) { d->m_avPoints[4].x += 1; }, true},
        {"point z", [](CDoor* d) { d->m_avPoints[0].z += 1; }, true},
        {"point height", [](CDoor* d) { d->m_avPoints[2].y += 1; }, false},
        {"angle", [](CDoor* d) { d->m_fAngle = 90; }, true},
        {"unit", [](CDoor* d) { d->m_oiUnit = 1031; }, true},
    };
    // Each change is made to a fresh door, so that one change cannot hide or undo another.
    for (const Case& c : cases) {
        CDoor door(m_pClosed.get(), m_pOpen.get(), m_pBuilding, 0.0f);
        for (int i = 0; i < DOOR_POINTS; ++i)
            door.SetPoint(i, m_pDoor->GetPoint(i));
        const uint32_t dwBefore = door.ComputeChecksum();
        c.change(&door);
        EXPECT_EQ(c.bCounts, door.ComputeChecksum() != dwBefore) << c.what;
        // The door lives on the stack but hangs on the building, which deletes what is attached to
        // it. It must be taken off before it goes out of scope, here and in the tests below.
        m_pBuilding->Detach(&door, 0);
    }
}

TEST_F(DoorTest, RecordReadsBackIntoAFreshDoor)
{
    m_pDoor->CallUnit(m_pUnit->m_oi);
    RunUntil(DOOR_ENTERING);
    // Saved in mid-movement on purpose, so the record has to bring back a running animation and
    // the open model as well.
    ASSERT_TRUE(m_pDoor->IsAnimated()) << "saved while opening";
    std::vector<uint8_t> record;
    m_pDoor->SaveRecord(record);

    // Born with an angle of 45 where the saved door has 0. The checksum covers the angle, so the
    // two can agree only if it was loaded.
    CDoor fresh(m_pClosed.get(), m_pOpen.get(), m_pBuilding, 45.0f);
    ASSERT_TRUE(fresh.LoadRecord(record.data(), uint32_t(record.size())));
    EXPECT_TRUE(fresh.IsAnimated());
    EXPECT_EQ(m_pDoor->ComputeChecksum(), fresh.ComputeChecksum());
    std::vector<uint8_t> again;
    fresh.SaveRecord(again);
    EXPECT_EQ(record, again);
    m_pBuilding->Detach(&fresh, 0);
}

TEST_F(DoorTest, DamagedRecordsAreRefusedWhole)
{
    m_pDoor->CallUnit(m_pUnit->m_oi);
    std::vector<uint8_t> good;
    m_pDoor->SaveRecord(good);
    // The record is an open flag of 4 bytes with the node's record, and then the door's own fields
    // as a block of fixed size at the end. That block starts with the state and ends with the
    // unit's id, low byte first, so 0x00, 0x20 reads as 8192.
    const size_t nFields = good.size() - DOOR_FIELDS_BYTES;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"open flag only", std::vector<uint8_t>(good.begin(), good.begin() + 4)},
        {"node record cut", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"fields cut", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"open flag 2", [&] { auto b = good; b[0] = 2; return b; }()},
        {"state 7", [&] { auto b = good; b[nFields] = 7; return b; }()},
        {"unit id 8192", [&] { auto b = good; b[good.size() - 2] = 0x00; b[good.size() - 1] = 0x20; return b; }()},
    };
    for (const Case& c : cases) {
        // A fresh door for each case, saved before and after, so that a record refused late must
        // not have changed the parts read early.
        CDoor door(m_pClosed.get(), m_pOpen.get(), m_pBuilding, 30.0f);
        std::vector<uint8_t> before;
        door.SaveRecord(before);
        EXPECT_FALSE(door.LoadRecord(c.bytes.data(), uint32_t(c.bytes.size()))) << c.what;
        std::vector<uint8_t> after;
        door.SaveRecord(after);
        EXPECT_EQ(before, after) << c.what << ": the door is unchanged";
        m_pBuilding->Detach(&door, 0);
    }

    // A record without its fields sets only the node.
    std::vector<uint8_t> nodeOnly(good.begin(), good.begin() + long(nFields));
    CDoor door(m_pClosed.get(), m_pOpen.get(), m_pBuilding, 30.0f);
    EXPECT_TRUE(door.LoadRecord(nodeOnly.data(), uint32_t(nodeOnly.size())));
    // The door keeps its own angle of 30 and stays idle, though the full record was saved in the
    // approach. The fields may be missing as a block, but one byte short of it is refused, as the
    // case above shows.
    EXPECT_EQ(30.0f, door.m_fAngle);
    EXPECT_EQ(DOOR_IDLE, door.GetState());
    m_pBuilding->Detach(&door, 0);
}

} // namespace
