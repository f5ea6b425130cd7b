// The employer building: its birth, the door points, the waiting queue, the per-slice
// order, destruction, the information row, the saved record and the checksum.
#include "BuildingTestWorld.h"

#include "../support/DoorDriverStandIn.h"

#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "shell/GameText.h"

#include <gtest/gtest.h>

namespace {

// Each test gets its own world from this fixture, places buildings and units in it, calls one
// building method directly and compares the resulting fields, queue or recorded calls with
// worked-out values. The game clock, the players' stocks and the call records are shared state
// that the tests set or clear by hand before the step they measure. Queue and door tests write the
// waiting list and door points themselves, so the outcome depends on the method called and not on
// how birth placed things. Record tests compare whole saved byte strings, which also covers fields
// that have no check of their own.
class BuildingTest : public ::testing::Test {
protected:
    BuildingTestWorld m_World;
};

TEST_F(BuildingTest, ANewBuildingEmploysOneRestedWorker)
{
    CBuilding* p = m_World.Mine();
    ASSERT_EQ(p->GetNumWorkers(), 1);
    const WorkerRecord& w = p->m_Workers[0];
    EXPECT_EQ(w.m_fStartWorkEfficiency, 100.0f);
    EXPECT_EQ(w.m_fCurrentWorkEfficiency, 100.0f);
    EXPECT_EQ(w.m_nSkillLevel, 100);
    EXPECT_EQ(w.m_nStamina, 100);
    // The worker is tied to its building by object id, so the id must already be set when the
    // first worker is made.
    EXPECT_EQ(w.m_oiEmployer, p->m_oi);
    EXPECT_EQ(w.m_nMorale, 100);
    EXPECT_EQ(p->m_nMorale, 100);
    EXPECT_EQ(p->m_nRotationState, 1);
    EXPECT_EQ(p->m_bFullPower, 0);
    ASSERT_NE(p->GetDoor(), nullptr);
    // A door exists from birth but holds nobody; kNoObject is the value for an empty door.
    EXPECT_EQ(p->GetDoor()->GetUnit(), kNoObject);
}

TEST_F(BuildingTest, BuildingsJoinTheirOwnersChainAndLeaveIt)
{
    CBuilding* pA = m_World.Mine();
    CBuilding* pB = m_World.Mine(800.0f, 800.0f);
    std::vector<CBuilding*> chain;
    for (CBuilding* p = g_aPlayers[0].GetFirstBuilding(); p; p = p->GetNextBuilding())
        chain.push_back(p);
    // New buildings go in at the head of the chain, so the later pB comes before pA.
    EXPECT_EQ(chain, (std::vector<CBuilding*>{pB, pA}));
    // The test frees pB itself, so it takes it out of the tile first; otherwise the tile would be
    // left with a pointer to freed memory. Leaving the owner's chain is then the destructor's
    // work, as the next checks show.
    m_World.m_Tile.Detach(pB, 0);
    delete pB;
    EXPECT_EQ(g_aPlayers[0].GetFirstBuilding(), pA);
    EXPECT_EQ(pA->GetNextBuilding(), nullptr);
}

TEST_F(BuildingTest, PowerAtBirthFollowsTheOwnersPowerStations)
{
    // The order of births matters: this mine is born before there is a station and gets 0, the
    // next one of the same owner is born after it and gets 1. The last building belongs to player
    // 1, who gains nothing from player 0's station.
    EXPECT_EQ(m_World.Mine()->m_bFullPower, 0);
    m_World.BirthBuilding(0, m_World.m_nPowerStation, 200.0f, 200.0f);
    EXPECT_EQ(m_World.Mine(900.0f, 900.0f)->m_bFullPower, 1);
    EXPECT_EQ(m_World.BirthBuilding(1, 0, 900.0f, 200.0f)->m_bFullPower, 0);
}

TEST_F(BuildingTest, ALostPowerStationSetsEveryBuildingsPowerFromWhatIsLeft)
{
    for (int32_t nStock : {0, 5}) {
        g_aPlayers[0].m_anStocks[STOCK_POWER] = nStock;
        CBuilding* pStation = m_World.BirthBuilding(0, m_World.m_nPowerStation, 200.0f, 200.0f);
        CBuilding* pMine = m_World.Mine(900.0f, 900.0f);
        const int32_t bExpected = nStock > 0 ? 1 : 0;
        // The flag is preset to the opposite of the expected value. With stock 0 it starts at 1
        // and must fall to 0, with stock 5 it starts at 0 and must rise to 1, so a removal that
        // leaves the flag untouched fails both times.
        pMine->m_bFullPower = 1 - bExpected;
        RemoveObjectById(pStation->m_oi);
        EXPECT_EQ(pMine->m_bFullPower, bExpected) << nStock;
    }
}

TEST_F(BuildingTest, WithoutADoorPointTheDoorSitsAtTheFarEdgeOnTheZAxis)
{
    CBuilding* p = m_World.Mine(100.0f, 200.0f);
    // This box corner gives the far edge: 200 + 50 = 250 on z. The five points follow from that
    // edge by offsets of 0, -8, +5, +28 and +28, and the last one also moves 20 along x.
    p->aBox[7].z = 50.0f;
    p->PlaceDoorPoints();
    const CDoor* pDoor = p->GetDoor();
    const Vec3 expected[DOOR_POINTS] = {{100.0f, 0.0f, 250.0f},
                                        {100.0f, 0.0f, 242.0f},
                                        {100.0f, 0.0f, 255.0f},
                                        {100.0f, 0.0f, 278.0f},
                                        {120.0f, 0.0f, 278.0f}};
    for (int i = 0; i < DOOR_POINTS; ++i) {
        EXPECT_EQ(pDoor->GetPoint(i).x, expected[i].x) << i;
        EXPECT_EQ(pDoor->GetPoint(i).y, expected[i].y) << i;
        EXPECT_EQ(pDoor->GetPoint(i).z, expected[i].z) << i;
    }
    // The door's own position is relative to the building, 50 from its centre, while the points
    // above are world coordinates.
    EXPECT_EQ(pDoor->vPos.z, 50.0f);
}

// The ground distance is the sum of both axis distances less half the smaller one: 30 and 40 give
// 70 - 15 = 55. The 3D form applies the same rule again to that result and the height difference;
// the 2D form ignores height. Signs do not matter, and the result is cut to a whole number.
TEST_F(BuildingTest, WaitingPriorityIsAnOctagonalDistance)
{
    struct Case {
        Vec3 a, b;
        int32_t n3D, n2D;
    };
    const Case cases[] = {
        {{0, 0, 0}, {30, 0, 40}, 55, 55},       // int(70 - 15)
        {{0, 0, 0}, {-30, 0, -40}, 55, 55},
        {{0, 0, 0}, {0, 20, 0}, 20, 0},
        {{0, 0, 0}, {30, 20, 40}, 65, 55},      // h 55, dy 20: int(75 - 10)
        {{0, 0, 0}, {0.9f, 0, 0}, 0, 0},        // truncated
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WaitingPriority3D(c.a, c.b), c.n3D);
        EXPECT_EQ(WaitingPriority2D(c.a, c.b), c.n2D);
    }
}

TEST_F(BuildingTest, AUnitIsQueuedOnceAndOnlyWhileItLives)
{
    CBuilding* p = m_World.Mine(100.0f, 100.0f);
    CWorker* pWorker = m_World.Worker(130.0f, 140.0f);
    CWorker* pDead = m_World.Worker(150.0f, 150.0f);
    // The dead worker still exists as an object, so it is the state flag that must keep it out,
    // unlike the two ids below that lead to no unit.
    pDead->State |= STATE_DESTROYED;
    p->AddWaiting(pWorker->m_oi);
    p->AddWaiting(pWorker->m_oi);
    p->AddWaiting(pDead->m_oi);
    p->AddWaiting(kNoObject);
    p->AddWaiting(3000);
    ASSERT_EQ(p->m_Waiting.size(), 1u);
    EXPECT_EQ(p->m_Waiting[0].oi, pWorker->m_oi);
    // The worker stands 30 and 40 away from the building's position, hence 70 - 15 = 55.
    EXPECT_EQ(p->m_Waiting[0].key, 55);
    EXPECT_TRUE(p->IsQueuedOrAtDoor(pWorker));
    EXPECT_EQ(p->CountWaitingWorkers(), 1);
    p->RemoveWaitingId(pWorker->m_oi);
    EXPECT_TRUE(p->m_Waiting.empty());
    EXPECT_FALSE(p->IsQueuedOrAtDoor(pWorker));
}

TEST_F(BuildingTest, EqualPrioritiesKeepTheirQueueOrderAndLongQueuesAreSorted)
{
    // Both lengths must come out in rising key order, but the order among equal keys is asserted
    // for ten entries only. Code that relies on ties keeping their place has no backing here for
    // eleven.
    for (int n : {10, 11}) {
        CBuilding* p = m_World.Mine(100.0f + 300.0f * float(n), 100.0f);
        // Keys that fall and rise again, with ties, in queue order.
        const int32_t aKeys[11] = {50, 20, 20, 90, 10, 20, 70, 10, 60, 30, 40};
        // Ids rise with the place in the queue, so comparing ids after the sort shows whether ties
        // kept their order: the three entries with key 20 must stay 101, 102, 105.
        for (int i = 0; i < n; ++i)
            p->m_Waiting.push_back(OiKey{uint16_t(100 + i), aKeys[i]});
        p->SortWaiting();
        for (size_t i = 1; i < p->m_Waiting.size(); ++i) {
            ASSERT_LE(p->m_Waiting[i - 1].key, p->m_Waiting[i].key) << n;
            if (n == 10 && p->m_Waiting[i - 1].key == p->m_Waiting[i].key) {
                EXPECT_LT(p->m_Waiting[i - 1].oi, p->m_Waiting[i].oi);
            }
        }
    }
}

TEST_F(BuildingTest, ARefreshDropsVanishedUnitsAndMeasuresFromTheDoorOnTheGround)
{
    CBuilding* p = m_World.Mine(100.0f, 100.0f);
    p->GetDoor()->SetPoint(DOOR_POINT_DOOR, Vec3(100.0f, 0.0f, 150.0f));
    CWorker* pNear = m_World.Worker(130.0f, 190.0f);
    // The height is there to tell the two measures apart. From the door at (100, 150) the ground
    // distance is 55; counting the 30 of height would give 85 - 15 = 70, and measuring from the
    // building's centre would give 105.
    pNear->vWorldPos.y = 30.0f;
    // Ids without a unit stand on both sides of the living one, so removal has to work at the
    // front and at the end, and the outdated key 999 must be replaced.
    p->m_Waiting = {OiKey{2000, 5}, OiKey{pNear->m_oi, 999}, OiKey{2001, 7}};
    EXPECT_EQ(p->RefreshWaitingPriorities(), 1);
    ASSERT_EQ(p->m_Waiting.size(), 1u);
    EXPECT_EQ(p->m_Waiting[0].key, 55);
}

TEST_F(BuildingTest, TheDoorServiceCallsInTheFirstUnitAtTheDoorAndSendsTheOthersOn)
{
    // Records the units a door walks; the rest is the units' navigators'.
    std::vector<uint16_t> moved;
    DoorDriverStandIn driver([&](CGameObject* p, const Vec3&, float, int) { moved.push_back(p->m_oi); });
    const ScopedDoorDriver scoped(driver);
    const int nYard = m_World.AddSpec(0, int32_t(TYPE_STOCK_YARD), 500);
    const int nTruck = m_World.AddSpec(0, int32_t(TYPE_RESOURCE_TRUCK), 100);
    struct Case {
        const char* pszName;
        bool bYard;
        bool bDoorBusy;
        bool bFarMoving;
        std::vector<int> queue;            // the units in queue order
        // This and the list below index the four units, not places in the queue: with queue {1, 0}
        // a value of 0 means the second in line goes in.
        int nFirstCalled;                  // index of the unit called in (-1 none)
        std::vector<int> sentOn;           // indices of the units sent to the door
    };
    // Units: 0 a worker at the door, 1 a worker far off, 2 a lorry at the door, 3 a worker
    // standing short of the door. The first far off may never come (boxed in, or short of a
    // point it cannot reach): it does not keep those at the door out, nor those behind it
    // standing where they last stopped.
    const Case cases[] = {
        {"first at the door", false, false, false, {0, 1, 2}, 0, {}},
        {"first far off, the next at the door goes in", false, false, false, {1, 0}, 0, {}},
        {"first far off and on its way, the next at the door goes in", false, false, true, {1, 0}, 0, {}},
        {"none at the door: every standing unit is sent on", false, false, false, {1, 3}, -1, {1, 3}},
        {"none at the door, the first on its way: those standing behind it are sent on", false, false, true, {1, 3},
         -1, {3}},
        {"busy door: the first waits", false, true, false, {0, 1, 2}, -1, {1}},
        {"busy door: the first waits, the standing are sent on", false, true, false, {3, 1}, -1, {1}},
        {"yard takes the lorry", true, false, false, {0, 1, 2}, 2, {}},
        {"yard without a lorry at the door takes the worker", true, false, false, {1, 0}, 0, {}},
    };
    for (const Case& c : cases) {
        CBuilding* p = m_World.BirthBuilding(0, c.bYard ? nYard : m_World.m_nMine, 500.0f, 500.0f);
        CDoor* pDoor = p->GetDoor();
        pDoor->SetPoint(DOOR_POINT_DOOR, Vec3(500.0f, 0.0f, 550.0f));
        pDoor->SetPoint(DOOR_POINT_WAITING, Vec3(500.0f, 0.0f, 578.0f));
        // Units 0 and 2 stand 2 away from the waiting point and count as at the door. Unit 3 is 60
        // and 62 away, which is short of it, and unit 1 is far off.
        CGameObject* apUnits[4] = {m_World.Worker(500.0f, 580.0f), m_World.Worker(900.0f, 900.0f),
                                   m_World.Birth(0, nTruck, 502.0f, 578.0f), m_World.Worker(560.0f, 640.0f)};
        if (c.bFarMoving)
            apUnits[1]->State |= STATE_MOVING;
        p->m_Waiting.clear();
        // Keys rise from 0 with the place in the queue, so sorting by them as given would not
        // change the order.
        for (int i : c.queue)
            p->m_Waiting.push_back(OiKey{apUnits[i]->m_oi, int32_t(p->m_Waiting.size())});
        // The occupant is none of the four units, so a busy door can be told from one that has
        // just called somebody in.
        if (c.bDoorBusy)
            pDoor->m_oiUnit = 4000;
        // Walk orders from the births or the previous case must not count, only those of the call
        // below.
        moved.clear();
        p->ServeDoor();
        // Only the unit called in leaves the queue; those sent on to the door keep their place in
        // it.
        const size_t nLeft = c.queue.size() - (c.nFirstCalled >= 0 ? 1 : 0);
        EXPECT_EQ(p->m_Waiting.size(), nLeft) << c.pszName;
        if (c.nFirstCalled >= 0) {
            EXPECT_EQ(pDoor->GetUnit(), apUnits[c.nFirstCalled]->m_oi) << c.pszName;
        }
        std::vector<uint16_t> sentOn;
        for (int i : c.sentOn)
            sentOn.push_back(apUnits[i]->m_oi);
        // Calling a unit in walks it to the door as well; only the units sent on count here.
        std::vector<uint16_t> others;
        for (uint16_t oi : moved)
            if (c.nFirstCalled < 0 || oi != apUnits[c.nFirstCalled]->m_oi)
                others.push_back(oi);
        // The comparison includes order and repeats: each unit sent on gets one walk order, in
        // queue order. When a unit is called in, the others get none, even if they stand far off.
        EXPECT_EQ(others, sentOn) << c.pszName;
    }
}

TEST_F(BuildingTest, DestroyingABuildingDestroysTheUnitInItsDoorAndShowsABlast)
{
    CBuilding* p = m_World.Mine(100.0f, 100.0f);
    CWorker* pInside = m_World.Worker(100.0f, 120.0f);
    CWorker* pQueued = m_World.Worker(100.0f, 140.0f);
    // The occupant and the queued worker are set up side by side to show that destruction reaches
    // only the one inside the door.
    p->GetDoor()->m_oiUnit = pInside->m_oi;
    p->m_Waiting = {OiKey{pQueued->m_oi, 10}};
    p->Destroy();
    EXPECT_TRUE(pInside->State & STATE_DESTROYED);
    EXPECT_FALSE(pQueued->State & STATE_DESTROYED);
    // The game object's own destruction effects come first; the building adds one blast.
    std::vector<EffectSpawnInfo> blasts;
    for (const EffectSpawnInfo& e : m_World.m_Calls.effects)
        if (e.m_nKind == 3 && e.m_fLightEndRange == 500.0f)
            blasts.push_back(e);
    ASSERT_EQ(blasts.size(), 1u);
    const EffectSpawnInfo& e = blasts[0];
    EXPECT_EQ(e.m_dwFlags, 0x702u);
    EXPECT_EQ(e.m_nKind, 3);
    EXPECT_EQ(e.m_fWidth, 8.0f);
    EXPECT_EQ(e.m_fHeight, 12.0f);
    EXPECT_EQ(e.m_fLightRange, 100.0f);
    EXPECT_EQ(e.m_fLightEndRange, 500.0f);
    // The blast is scattered around the building's x of 100, from 15 below to 14 above, so a range
    // is checked instead of one value.
    EXPECT_GE(e.m_vPos.x, 85.0f);
    EXPECT_LE(e.m_vPos.x, 114.0f);
    EXPECT_GE(e.m_dwLightColour & 0xFF, 128u) << "a red light: red is the low byte of a light's colour";
    // The shift keeps the top byte as well as the third one, so the top byte has to be zero for
    // this to hold.
    EXPECT_LT(e.m_dwLightColour >> 16, 64u);
}

TEST_F(BuildingTest, TheWorkRateRowIsForItsOwnerAndNeverForATunnel)
{
    struct Case {
        int nPlayer;
        bool bTunnel;
        size_t nRows;
    };
    for (const Case& c : {Case{0, false, 1}, Case{1, false, 0}, Case{0, true, 0}}) {
        // Rows pile up in the call record, so without clearing, the first case's row would be
        // counted in the later ones.
        m_World.m_Calls.rows.clear();
        CBuilding* p = c.bTunnel ? m_World.BirthBuilding(0, m_World.m_nTunnel, 300.0f, 300.0f)
                                 : m_World.BirthBuilding(c.nPlayer, c.nPlayer ? 0 : m_World.m_nMine, 300.0f, 300.0f);
        p->m_fWorkRate = 0.5f;
        p->ShowInfo();
        // The work rate is shown as a percentage, 0.5 becoming 50.000000. A missing game text
        // counts as empty, because building a std::string from a null pointer is undefined.
        const std::string sRow = std::string(GetGameText(415) ? GetGameText(415) : "") + " 50.000000 100.000000";
        const size_t nFound =
            size_t(std::count(m_World.m_Calls.rows.begin(), m_World.m_Calls.rows.end(), sRow));
        EXPECT_EQ(nFound, c.nRows) << c.nPlayer << c.bTunnel;
    }
}

TEST_F(BuildingTest, AWorkingSliceWithoutPowerWarnsTheLocalOwner)
{
    CBuilding* pMine = m_World.Mine();
    CBuilding* pForeign = m_World.BirthBuilding(1, 0, 900.0f, 900.0f);
    g_dwGameTime = 300;
    EXPECT_EQ(pMine->UpdateSlice(1), 1);
    EXPECT_EQ(pForeign->UpdateSlice(1), 1);
    // Both buildings lack power and both run a working slice, yet the list must hold exactly one
    // message, carrying the id of the local player's mine.
    EXPECT_EQ(m_World.m_Calls.radio, (std::vector<std::pair<int, uint16_t>>{{9, pMine->m_oi}}));
    pMine->m_bFullPower = 1;
    EXPECT_EQ(pMine->UpdateSlice(1), 1);
    EXPECT_EQ(m_World.m_Calls.radio.size(), 1u);
}

TEST_F(BuildingTest, ATunnelDoesNoWorkStepsInItsSlices)
{
    CBuilding* p = m_World.BirthBuilding(0, m_World.m_nTunnel, 300.0f, 300.0f);
    // The time is far beyond the 1000 at which a mine's worker has already tired in the next test,
    // so unchanged values mean the steps were skipped and not that too little time had passed.
    g_dwGameTime = 60000;
    EXPECT_EQ(p->UpdateSlice(1), 1);
    EXPECT_EQ(p->m_fWorkRate, 0.0f);
    EXPECT_EQ(p->m_Workers[0].m_fCurrentWorkEfficiency, 100.0f);
    EXPECT_EQ(p->m_dwLastFatigueUpdate, 0u);
    EXPECT_TRUE(m_World.m_Calls.radio.empty());
}

TEST_F(BuildingTest, WorkingSlicesSetTheRateAndTireTheWorkers)
{
    CBuilding* p = m_World.Mine();
    g_dwGameTime = 1000;
    EXPECT_EQ(p->UpdateSlice(1), 1);
    // This mine has no power station behind it, so a rate close to 1 does not depend on full
    // power.
    EXPECT_GT(p->m_fWorkRate, 0.99f);
    EXPECT_LT(p->m_Workers[0].m_fCurrentWorkEfficiency, 100.0f);
    EXPECT_EQ(p->m_dwLastFatigueUpdate, 1000u);
    // A slice without its step does nothing of its own.
    g_dwGameTime = 2000;
    EXPECT_EQ(p->UpdateSlice(0), 1);
    EXPECT_EQ(p->m_dwLastFatigueUpdate, 1000u);
}

// A building with something in every part of its record.
void FillRecord(CBuilding* p, uint16_t oiQueued)
{
    // The values differ from those of a new building and mostly from each other, so a field that
    // is skipped or swapped on loading shows up. The negative key checks that the sign survives.
    p->m_Waiting = {OiKey{oiQueued, 33}, OiKey{77, -4}};
    p->m_Workers = {WorkerRecord{90.5f, 41.25f, 80, 60, p->m_oi, 45}, WorkerRecord{100.0f, 99.0f, 100, 20, 7, 120}};
    p->m_WorkersToSend = {1, 9};
    p->m_EjectWorkers = {0};
    p->m_nMorale = 103;
    p->m_bAddingWorker = 1;
    p->m_bHoldWorkers = 1;
    p->m_dwLastWorkerCheck = 12345;
    p->m_dwPackUpTime = 777;
    p->m_bFullPower = 1;
    p->m_fWorkRate = 0.75f;
    p->GetDoor()->m_oiUnit = oiQueued;
    p->GetDoor()->m_nState = DOOR_APPROACH;
}

TEST_F(BuildingTest, ARecordSavedLoadedAndSavedAgainIsTheSame)
{
    CBuilding* p = m_World.Mine(100.0f, 100.0f);
    FillRecord(p, m_World.Worker(10.0f, 10.0f)->m_oi);
    const std::vector<uint8_t> first = SaveOf(p);
    // The copy is born at another place, so the final byte comparison also proves that what the
    // record holds of the original replaces what the copy was born with.
    CBuilding* pCopy = m_World.Mine(700.0f, 700.0f);
    ASSERT_TRUE(LoadInto(pCopy, first));
    pCopy->m_oi = p->m_oi;     // the id is the table's, not the record's
    EXPECT_EQ(pCopy->m_Workers.size(), 2u);
    EXPECT_EQ(pCopy->m_Workers[1].m_nMorale, 120);
    EXPECT_EQ(pCopy->m_WorkersToSend, (std::vector<int32_t>{1, 9}));
    EXPECT_EQ(pCopy->GetDoor()->GetUnit(), p->GetDoor()->GetUnit());
    EXPECT_EQ(pCopy->m_dwLastSeen, 0u);
    EXPECT_EQ(SaveOf(pCopy), first);
}

TEST_F(BuildingTest, EveryShortenedRecordIsRefusedAndChangesNothing)
{
    CBuilding* p = m_World.Mine(100.0f, 100.0f);
    FillRecord(p, 55);
    const std::vector<uint8_t> whole = SaveOf(p);
    CBuilding* pTarget = m_World.Mine(700.0f, 700.0f);
    const std::vector<uint8_t> before = SaveOf(pTarget);
    // One target takes all the shortened records, from empty to one byte short. A load that wrote
    // some fields before running out of data would leave a trace for the comparison after the
    // loop.
    for (size_t n = 0; n < whole.size(); ++n) {
        const std::vector<uint8_t> part(whole.begin(), whole.begin() + ptrdiff_t(n));
        CRecordReader in(part.data(), part.size());
        ASSERT_FALSE(pTarget->LoadRecord(in, 1)) << n;
    }
    EXPECT_EQ(SaveOf(pTarget), before);
}

TEST_F(BuildingTest, DamagedCountsAndFieldsAreRefused)
{
    CBuilding* p = m_World.Mine(100.0f, 100.0f);
    p->m_Waiting = {OiKey{55, 33}};
    const std::vector<uint8_t> whole = SaveOf(p);
    // The building's part follows the game object's whole record.
    std::vector<uint8_t> base;
    // The qualified call saves the base part alone, and its length is where the building's own
    // data begins.
    p->CGameObject::Save(base);
    const size_t nWaiting = base.size();
    // The offsets rest on one queued unit and one worker: a 4-byte count plus 6 bytes for id and
    // key, then a 4-byte count plus 22 for the worker. Changing either list above, or the record
    // layout, shifts them.
    const size_t nWorkers = nWaiting + 4 + 6;
    const size_t nToSend = nWorkers + 4 + 22;
    const size_t nPackUp = whole.size() - 20;
    struct Case {
        const char* pszName;
        size_t nAt;
        uint32_t dwValue;
    };
    const Case cases[] = {
        {"huge waiting count", nWaiting, 0x7FFFFFFF},
        {"negative waiting count", nWaiting, 0xFFFFFFFF},
        {"waiting id past the table", nWaiting + 4, 0x2000 | (33u << 16)},
        {"no workers", nWorkers, 0},
        {"huge worker count", nWorkers, 100000},
        {"negative send list", nToSend, 0x80000000},
        {"pack-up mode 7", nPackUp, 7},
    };
    CBuilding* pTarget = m_World.Mine(700.0f, 700.0f);
    const std::vector<uint8_t> before = SaveOf(pTarget);
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = whole;
        // Four bytes are overwritten, lowest first. For the waiting id they cover the 2-byte id
        // and the lower half of the key, so the value carries 33 in its upper half to leave the
        // key as it was and damage the id alone.
        for (int i = 0; i < 4; ++i)
            bad[c.nAt + size_t(i)] = uint8_t(c.dwValue >> (8 * i));
        EXPECT_FALSE(LoadInto(pTarget, bad)) << c.pszName;
    }
    EXPECT_EQ(SaveOf(pTarget), before);
    // The undamaged record loads into the same target, so the refusals came from the changed
    // bytes. This has to follow the comparison, since it does change the target.
    EXPECT_TRUE(LoadInto(pTarget, whole));
}

TEST_F(BuildingTest, TheChecksumFollowsTheSimulationAndNotTheHoldFlagOrTimes)
{
    struct Case {
        const char* pszName;
        // Lambdas that capture nothing convert to plain function pointers, so each case can carry
        // its own change.
        void (*pfnChange)(CBuilding*);
        bool bChanges;
    };
    const Case cases[] = {
        {"hold flag", [](CBuilding* b) { b->m_bHoldWorkers = 1; }, false},
        {"worker check time", [](CBuilding* b) { b->m_dwLastWorkerCheck += 100; }, false},
        {"rotation state", [](CBuilding* b) { b->m_nRotationState = 3; }, false},
        {"current efficiency", [](CBuilding* b) { b->m_Workers[0].m_fCurrentWorkEfficiency = 99.0f; }, true},
        {"employer", [](CBuilding* b) { b->m_Workers[0].m_oiEmployer = 1; }, true},
        {"eject list", [](CBuilding* b) { b->m_EjectWorkers.push_back(0); }, true},
        {"work rate", [](CBuilding* b) { b->m_fWorkRate = 0.5f; }, true},
        {"door occupant", [](CBuilding* b) { b->GetDoor()->m_oiUnit = 5; }, true},
    };
    for (const Case& c : cases) {
        // A fresh building for each case keeps one change from hiding or adding to another.
        CBuilding* p = m_World.Mine(100.0f, 100.0f);
        p->ComputeChecksum();
        const uint32_t dwBefore = p->Checksum;
        c.pfnChange(p);
        p->ComputeChecksum();
        // The test works both ways: a field left out of the checksum by mistake fails, and so does
        // one wrongly added, such as the rotation state.
        EXPECT_EQ(p->Checksum != dwBefore, c.bChanges) << c.pszName;
    }
}

} // namespace
