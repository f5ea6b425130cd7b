// The workers of an employer building: work rate, fatigue, morale on leaving, the order
// lists, ejecting and sending to rest, the intake, and the orders that reach them.
#include "BuildingTestWorld.h"

#include "match/GameMessage.h"
#include "match/MatchGlobals.h"

#include <gtest/gtest.h>

namespace {

// Checks how a building's worker records are rated, tired, ejected, sent to rest and taken in, on
// a mine that is born with one record. The tests fill m_Workers by hand, call the building's
// methods and compare the records that stay with the CWorker objects that came out. The door links
// the two sides: a unit that leaves occupies it, and no other can be ejected until Reset frees it.
// BornWorkers finds the units that left by their low ids, so tests that loop over cases with
// births remove those units between cases.
class BuildingWorkerTest : public ::testing::Test {
protected:
    // m_World is built before this body runs, so the rounding mode, the settings and the unit
    // records are in place when the mine is born.
    BuildingWorkerTest() { m_pMine = m_World.Mine(); }
    BuildingTestWorld m_World;
    CBuilding* m_pMine = nullptr;
};

TEST_F(BuildingWorkerTest, WorkRatesOfOneAndFourRestedWorkers)
{
    struct Case {
        const char* pszName;
        bool bShipyard;
        int nWorkers;
        float fRate;
    };
    // The exact figures are 1.0, 4.0 and 4.0 / 1.4 (2.857142857). Under rounding toward
    // zero 100 x 0.01f is 0.99999994 and every later step rounds down again, so our
    // results lie a few units of the last place below: they are pinned here.
    const Case cases[] = {
        {"one worker", false, 1, 0.99999988f},
        {"four workers", false, 4, 3.99999928f},
        {"four in a shipyard", true, 4, 2.85714221f},
    };
    for (const Case& c : cases) {
        CBuilding* p = c.bShipyard ? m_World.BirthBuilding(0, m_World.m_nShipyard, 900.0f, 900.0f) : m_pMine;
        // The assignment replaces the record the building was born with, so nWorkers is the full
        // count and not one more.
        p->m_Workers.assign(size_t(c.nWorkers), MakeNewWorkerRecord(p->m_oi));
        p->UpdateWorkRate();
        // The comparison has no tolerance, so a change in the order of the float steps or in the
        // rounding mode shows up here.
        EXPECT_EQ(p->m_fWorkRate, c.fRate) << c.pszName;
    }
}

TEST_F(BuildingWorkerTest, WorkRateDivisorsByKind)
{
    // The divisor lowers the whole building's rate: four workers give 4.0 in a mine but 4.0 / 1.4
    // in a shipyard. Kinds without a divisor of their own get 1.0, which leaves the rate as it is.
    EXPECT_EQ(m_pMine->GetWorkRateDivisor(), 1.0f);
    EXPECT_EQ(m_World.BirthBuilding(0, m_World.m_nShipyard, 900.0f, 900.0f)->GetWorkRateDivisor(), 1.4f);
    EXPECT_EQ(m_World.BirthBuilding(0, m_World.m_nPlant, 900.0f, 900.0f)->GetWorkRateDivisor(), 1.2f);
    EXPECT_EQ(m_World.Recreation()->GetWorkRateDivisor(), 1.0f);
}

TEST_F(BuildingWorkerTest, AWorkersSettingOfNoneCountsAsOne)
{
    // The rate falls as the setting grows. With the world's setting of 4 one rested worker gives
    // 1.0; a setting of 0 is read as 1, so the same worker gives 4.0.
    g_GameRules.m_Settings.m_nUnitWorkers = 0;
    m_pMine->UpdateWorkRate();
    EXPECT_FLOAT_EQ(m_pMine->m_fWorkRate, 4.0f);
}

TEST_F(BuildingWorkerTest, FatigueStopsAtTwentyAndOnlyWithTheRule)
{
    // The fourth value is the stamina. Record 0, the one the mine was born with, has 100, and this
    // one has 1, so the two lie at the ends of the fatigue formula.
    m_pMine->m_Workers.push_back(WorkerRecord{100.0f, 100.0f, 100, 1, m_pMine->m_oi, 100});
    g_dwGameTime = 1000;
    m_pMine->UpdateFatigue();
    // (101 - 100) x 0.0005 x 3 and (101 - 1) x 0.0005 x 3.
    EXPECT_NEAR(m_pMine->m_Workers[0].m_fCurrentWorkEfficiency, 99.9985f, 1e-4f);
    EXPECT_NEAR(m_pMine->m_Workers[1].m_fCurrentWorkEfficiency, 99.85f, 1e-4f);
    // So long a gap would take both efficiencies far below zero, so the result shows the floor of
    // 20 and not the formula.
    g_dwGameTime = 100000000;
    m_pMine->UpdateFatigue();
    EXPECT_EQ(m_pMine->m_Workers[0].m_fCurrentWorkEfficiency, 20.0f);
    EXPECT_EQ(m_pMine->m_Workers[1].m_fCurrentWorkEfficiency, 20.0f);

    // Going from 15 to 7 clears the bit of value 8, which is the one that turns fatigue on.
    g_GameRules.m_Settings.m_nUnitFlags = 7;
    m_pMine->m_Workers[0].m_fCurrentWorkEfficiency = 90.0f;
    g_dwGameTime = 200000000;
    m_pMine->UpdateFatigue();
    EXPECT_EQ(m_pMine->m_Workers[0].m_fCurrentWorkEfficiency, 90.0f);
    // The time stamp moves on although no efficiency changed, so the time spent with the rule off
    // is not left standing as elapsed time.
    EXPECT_EQ(m_pMine->m_dwLastFatigueUpdate, 200000000u);
}

TEST_F(BuildingWorkerTest, MoraleOnLeaving)
{
    struct Case {
        float fCurrent;
        int32_t nMorale;
        float fStart;
        int32_t nSkill;
        int32_t nMoraleOut;
        float fStartOut;
        int32_t nSkillOut;
    };
    // The current efficiency picks the step: +3 above 70, +1 above 35, otherwise -1. A morale that
    // leaves the range 30 to 100 is put back to 30 or 75, and the start efficiency pays or gains
    // for it. Where that would leave its own range of 35 to 100, the skill moves by one instead,
    // within 30 to 100.
    const Case cases[] = {
        {36.0f, 50, 100.0f, 90, 51, 100.0f, 90},   // above 35: +1
        {35.0f, 50, 100.0f, 90, 49, 100.0f, 90},   // not above 35: -1
        {70.0f, 50, 100.0f, 90, 51, 100.0f, 90},   // not above 70: +1
        {70.5f, 50, 100.0f, 90, 53, 100.0f, 90},   // above 70: +3
        {30.0f, 30, 40.0f, 90, 30, 37.5f, 90},     // 29 becomes 30, start falls 2.5
        {30.0f, 30, 36.0f, 90, 30, 36.0f, 89},     // 33.5 would be below 35: skill instead
        {30.0f, 30, 36.0f, 30, 30, 36.0f, 30},     // a skill of 30 stays
        {80.0f, 98, 90.0f, 50, 75, 95.0f, 50},     // 101 becomes 75, start rises 5
        {80.0f, 98, 96.0f, 50, 75, 96.0f, 51},     // 101 would pass 100: skill instead
        {80.0f, 98, 96.0f, 100, 75, 96.0f, 100},   // a skill of 100 stays
    };
    for (const Case& c : cases) {
        WorkerRecord w{c.fStart, c.fCurrent, c.nSkill, 50, 1, c.nMorale};
        // The new morale is the return value, while the start efficiency and the skill are changed
        // in the record itself, so the call has to come before the two checks below.
        EXPECT_EQ(MoraleOnLeaving(&w), c.nMoraleOut) << c.fCurrent << " " << c.nMorale;
        EXPECT_EQ(w.m_fStartWorkEfficiency, c.fStartOut) << c.fCurrent << " " << c.nMorale;
        EXPECT_EQ(w.m_nSkillLevel, c.nSkillOut) << c.fCurrent << " " << c.nMorale;
    }
}

// One pass of worker management each time the door has let the last worker go.
void RunPasses(CBuilding* p, int nPasses)
{
    for (int i = 0; i < nPasses; ++i) {
        // Without the reset the unit from the pass before would still hold the door, and the next
        // entry of the list would have to wait.
        p->GetDoor()->Reset();
        p->ManageWorkers();
    }
}

std::vector<int> Skills(const std::vector<CWorker*>& workers)
{
    // Births take the lowest free id and BornWorkers goes up through the ids, so the skills come
    // out in the order in which the workers left.
    std::vector<int> out;
    for (const CWorker* p : workers)
        out.push_back(p->m_nSkillLevel);
    return out;
}

TEST_F(BuildingWorkerTest, EjectListsShiftLaterIndicesWhenARecordLeaves)
{
    struct Case {
        std::vector<int32_t> list;
        std::vector<int> ejected;     // skills 10 + the record's first index
        std::vector<int> left;
    };
    // Indices in an order mean the records as they stood when it was given. For {1, 3} the removal
    // of record 1 turns the waiting 3 into 2, where skill 13 now stands. For {3, 1} nothing
    // shifts, as 1 lies below 3. For {1, 1} the second entry equals the removed index and stays 1,
    // so it takes skill 12, which has moved up.
    const Case cases[] = {
        {{3, 1}, {13, 11}, {10, 12, 14}},
        {{1, 3}, {11, 13}, {10, 12, 14}},
        {{1, 1}, {11, 12}, {10, 13, 14}},
        {{7, -1, 2}, {12}, {10, 11, 13, 14}},   // out of range: consumed without effect
    };
    for (const Case& c : cases) {
        // The pointer difference is the case's number, so the mines stand at x = 200, 300, 400 and
        // 500.
        CBuilding* p = m_World.Mine(200.0f + 100.0f * float(&c - cases), 200.0f);
        BuildingTestWorld::SetNumberedWorkers(p, 5);
        p->AddEjectWorkers(c.list.data(), int(c.list.size()));
        // Clears the units of the case before, which BornWorkers would otherwise count again
        // below.
        BuildingTestWorld::RemoveBornWorkers();
        // Three passes cover the longest list even if each of its entries uses up a pass.
        RunPasses(p, 3);
        EXPECT_EQ(Skills(BuildingTestWorld::BornWorkers()), c.ejected);
        std::vector<int> left;
        for (const WorkerRecord& w : p->m_Workers)
            left.push_back(w.m_nSkillLevel);
        EXPECT_EQ(left, c.left);
        EXPECT_TRUE(p->m_EjectWorkers.empty());
    }
}

TEST_F(BuildingWorkerTest, AnEjectedWorkerLeavesThroughTheDoorWithoutEmployer)
{
    // The values all differ, so two fields swapped on the way from record to unit would be
    // noticed.
    m_pMine->m_Workers.push_back(WorkerRecord{88.0f, 44.0f, 77, 66, m_pMine->m_oi, 55});
    // Index 1 is the record just added; index 0 is the worker the mine was born with.
    ASSERT_TRUE(m_pMine->EjectWorker(1));
    const std::vector<CWorker*> born = BuildingTestWorld::BornWorkers();
    ASSERT_EQ(born.size(), 1u);
    const CWorker* w = born[0];
    EXPECT_EQ(w->m_fWorkEfficiency, 88.0f);
    EXPECT_EQ(w->m_fCurrentEfficiency, 44.0f);
    EXPECT_EQ(w->m_nSkillLevel, 77);
    EXPECT_EQ(w->m_nStamina, 66);
    // Ejecting leaves the morale alone. MoraleOnLeaving would have made 56 of it, since the
    // current efficiency of 44 is above 35.
    EXPECT_EQ(w->m_nMorale, 55);
    EXPECT_EQ(w->m_oiEmployer, kNoObject);
    EXPECT_EQ(w->m_bBludging, 0);
    EXPECT_EQ(m_pMine->GetDoor()->GetUnit(), w->m_oi);
    EXPECT_EQ(m_pMine->GetNumWorkers(), 1);
    // The door is busy now, and the last record never leaves.
    m_pMine->m_Workers.push_back(MakeNewWorkerRecord(m_pMine->m_oi));
    EXPECT_FALSE(m_pMine->EjectWorker(1));
    // With the door free and one record left, the refusal below can only come from the rule about
    // the last record.
    m_pMine->GetDoor()->Reset();
    m_pMine->m_Workers.pop_back();
    EXPECT_FALSE(m_pMine->EjectWorker(0));
}

TEST_F(BuildingWorkerTest, AWorkerThatCannotBeBornKeepsItsRecordAndTheListItsIndices)
{
    // With no unit records for player 0 the birth fails after the entry has been taken from the
    // list.
    g_anUnitSpecCount[0] = 0;     // the owner has no worker kind any more
    BuildingTestWorld::SetNumberedWorkers(m_pMine, 5);
    const int32_t aList[] = {1, 3};
    m_pMine->AddEjectWorkers(aList, 2);
    RunPasses(m_pMine, 1);
    EXPECT_EQ(m_pMine->GetNumWorkers(), 5);
    // Entry 1 is used up, but no record left, so 3 must not become 2: it would then name the wrong
    // worker.
    EXPECT_EQ(m_pMine->m_EjectWorkers, (std::vector<int32_t>{3}));
    EXPECT_TRUE(BuildingTestWorld::BornWorkers().empty());
}

TEST_F(BuildingWorkerTest, TheEjectOrderIgnoresABuildingWithOneWorker)
{
    // True means that the order is dealt with, even when there was nobody to spare.
    EXPECT_TRUE(m_pMine->EjectFirstWorker());
    EXPECT_EQ(m_pMine->GetNumWorkers(), 1);
    EXPECT_TRUE(BuildingTestWorld::BornWorkers().empty());
    m_pMine->m_Workers.push_back(MakeNewWorkerRecord(m_pMine->m_oi));
    EXPECT_TRUE(m_pMine->EjectFirstWorker());
    EXPECT_EQ(m_pMine->GetNumWorkers(), 1);
    // One record is left here as in the first call, yet the answer is false: the busy door is
    // looked at before the number of workers.
    EXPECT_FALSE(m_pMine->EjectFirstWorker());   // its door is busy now
}

TEST_F(BuildingWorkerTest, TheOrdersReachTheListsAndTheHoldFlag)
{
    // Commands 19 and 70: the building at +12, an i32 count at +14, i32 indices from +18;
    // command 76: the building at +12, the hold flag at +14.
    const auto workerList = [](int32_t nType, uint16_t oi, std::vector<int32_t> ids) {
        // The head takes 18 bytes, up to and including the count, and each index adds 4. The type
        // goes to +0 and the whole length to +4; the bytes not written stay zero.
        std::vector<uint8_t> b(18 + 4 * ids.size());
        WriteMessageI32(b.data(), 0, nType);
        WriteMessageI32(b.data(), 4, int32_t(b.size()));
        WriteMessageU16(b.data(), 12, oi);
        WriteMessageI32(b.data(), 14, int32_t(ids.size()));
        for (size_t i = 0; i < ids.size(); ++i) WriteMessageI32(b.data(), 18 + 4 * i, ids[i]);
        return b;
    };
    const auto hold = [](uint16_t oi, int32_t nValue) {
        std::vector<uint8_t> b(18);
        WriteMessageI32(b.data(), 0, CMD_SET_OBJECT_VALUE);
        WriteMessageI32(b.data(), 4, int32_t(b.size()));
        WriteMessageU16(b.data(), 12, oi);
        WriteMessageI32(b.data(), 14, nValue);
        return b;
    };
    const auto run = [](const std::vector<uint8_t>& b) {
        ExecuteGameCommand(reinterpret_cast<const CGameMessage*>(b.data()), false);
    };
    run(workerList(CMD_SEND_WORKERS, m_pMine->m_oi, {2, -5, 0}));
    run(workerList(CMD_EJECT_WORKERS, m_pMine->m_oi, {2}));
    run(hold(m_pMine->m_oi, 1));
    // The negative index is dropped on entry. The 2 is kept although the mine has one record, so
    // the upper bound is not checked when the order arrives.
    EXPECT_EQ(m_pMine->m_WorkersToSend, (std::vector<int32_t>{2, 0}));
    EXPECT_EQ(m_pMine->m_EjectWorkers, (std::vector<int32_t>{2}));
    EXPECT_EQ(m_pMine->m_bHoldWorkers, 1);
    EXPECT_EQ(m_pMine->m_bAddingWorker, 0);
    // Objects that are not buildings are left alone.
    CWorker* pWorker = m_World.Worker(10.0f, 10.0f);
    run(workerList(CMD_SEND_WORKERS, pWorker->m_oi, {2, 0}));
    run(hold(pWorker->m_oi, 1));
    EXPECT_EQ(GetGameObject(pWorker->m_oi), pWorker);
}

TEST_F(BuildingWorkerTest, SendingToRestNeedsARecreationBuilding)
{
    m_pMine->m_Workers.push_back(WorkerRecord{80.0f, 30.0f, 60, 50, m_pMine->m_oi, 40});
    // With nowhere to go the call fails before the record is removed.
    EXPECT_FALSE(m_pMine->SendWorkerToRest(1));
    EXPECT_EQ(m_pMine->GetNumWorkers(), 2);

    CRecreationBuilding* pRest = m_World.Recreation();
    ASSERT_TRUE(m_pMine->SendWorkerToRest(1));
    const std::vector<CWorker*> born = BuildingTestWorld::BornWorkers();
    ASSERT_EQ(born.size(), 1u);
    EXPECT_EQ(born[0]->m_bBludging, 1);
    // Unlike an ejected worker, one sent to rest keeps its employer.
    EXPECT_EQ(born[0]->m_oiEmployer, m_pMine->m_oi);
    EXPECT_EQ(born[0]->GetBuildingToEnter(), pRest->m_oi);
    // Leaving for rest does apply MoraleOnLeaving: the efficiency of 30 is not above 35, so 40
    // becomes 39.
    EXPECT_EQ(born[0]->m_nMorale, 39);
    EXPECT_EQ(m_pMine->m_nMorale, 99);     // a tired worker left
    EXPECT_EQ(m_pMine->GetNumWorkers(), 1);
}

TEST_F(BuildingWorkerTest, ARecreationBuildingRestsItsOwnWorkerWhereItIs)
{
    CRecreationBuilding* pRest = m_World.Recreation();
    pRest->m_Workers.push_back(WorkerRecord{80.0f, 30.0f, 60, 50, pRest->m_oi, 40});
    ASSERT_TRUE(pRest->SendWorkerToRest(1));
    // No unit is born and the door is not needed; the record moves from m_Workers to m_Bludgers
    // inside the same building.
    EXPECT_TRUE(BuildingTestWorld::BornWorkers().empty());
    ASSERT_EQ(pRest->GetNumBludgers(), 1);
    EXPECT_EQ(pRest->m_Bludgers[0].m_oiEmployer, pRest->m_oi);
    EXPECT_EQ(pRest->m_Bludgers[0].m_nMorale, 39);
    EXPECT_EQ(pRest->GetNumWorkers(), 1);
}

TEST_F(BuildingWorkerTest, TiredWorkersGoToRestOneAPassUnlessHeldOrTheRuleIsOff)
{
    struct Case {
        int32_t nFlags;
        int32_t bHold;
        size_t nSent;
    };
    // A place to rest has to exist, or the cases that expect 0 would pass for the wrong reason.
    m_World.Recreation();
    for (const Case& c : {Case{15, 0, 1}, Case{15, 1, 0}, Case{7, 0, 0}}) {
        BuildingTestWorld::RemoveBornWorkers();
        g_GameRules.m_Settings.m_nUnitFlags = c.nFlags;
        CBuilding* p = m_World.Mine(300.0f, 300.0f);
        p->m_bHoldWorkers = c.bHold;
        // All three are tired at an efficiency of 30, so a count of 1 shows that a pass sends one
        // of them and not all.
        p->m_Workers.assign(3, WorkerRecord{100.0f, 30.0f, 100, 50, p->m_oi, 50});
        p->ManageWorkers();
        EXPECT_EQ(BuildingTestWorld::BornWorkers().size(), c.nSent) << c.nFlags << c.bHold;
    }
    // An ordered send goes even with the rule off.
    BuildingTestWorld::RemoveBornWorkers();
    // The flags are still 7 from the loop's last case, which is what turns the rule off here.
    CBuilding* p = m_World.Mine(300.0f, 600.0f);
    p->m_Workers.assign(2, MakeNewWorkerRecord(p->m_oi));
    const int32_t aSend[] = {0};
    p->AddWorkersToSend(aSend, 1);
    p->ManageWorkers();
    EXPECT_EQ(BuildingTestWorld::BornWorkers().size(), 1u);
}

// Units on their way to the door (a worker coming back from rest, one coming to rest at a
// recreation building) hold back only the building's own choice of a tired worker: the
// player's ejections and sends go while the door is free.
TEST_F(BuildingWorkerTest, OrdersGoWhileUnitsAreOnTheirWayToTheDoorButTiredWorkersWait)
{
    struct Case {
        const char* pszWhat;
        int32_t nCommand;   // 0: no order
        bool bQueued;
        size_t nLeft;       // workers born at the door
        size_t nRecords;
    };
    // All cases start with three tired workers. An order that goes through leaves two records and
    // not one, so the same pass does not also send a tired worker of the building's own choice.
    const Case cases[] = {
        {"an ejection with a unit coming", CMD_EJECT_WORKERS, true, 1, 2},
        {"a send with a unit coming", CMD_SEND_WORKERS, true, 1, 2},
        {"a tired worker with a unit coming", 0, true, 0, 3},
        {"a tired worker and nobody coming", 0, false, 1, 2},
    };
    CRecreationBuilding* pRest = m_World.Recreation();
    g_GameRules.m_Settings.m_nUnitFlags = 15;
    for (const Case& c : cases) {
        BuildingTestWorld::RemoveBornWorkers();
        CBuilding* p = m_World.Mine(200.0f + 100.0f * float(&c - cases), 500.0f);
        p->m_Workers.assign(3, WorkerRecord{100.0f, 30.0f, 100, 50, p->m_oi, 50});
        // The waiting unit is made by the world and has a high id, so BornWorkers does not count
        // it.
        if (c.bQueued) p->m_Waiting = {OiKey{m_World.Worker(900.0f, 900.0f)->m_oi, 700}};
        const int32_t aFirst[] = {0};
        if (c.nCommand == CMD_EJECT_WORKERS) p->AddEjectWorkers(aFirst, 1);
        if (c.nCommand == CMD_SEND_WORKERS) p->AddWorkersToSend(aFirst, 1);
        p->ManageWorkers();
        EXPECT_EQ(BuildingTestWorld::BornWorkers().size(), c.nLeft) << c.pszWhat;
        EXPECT_EQ(p->m_Workers.size(), c.nRecords) << c.pszWhat;
        EXPECT_TRUE(p->m_EjectWorkers.empty() && p->m_WorkersToSend.empty()) << c.pszWhat;
    }
    // A recreation building's own worker rests where it is, whoever walks to its door.
    pRest->m_Workers.assign(2, WorkerRecord{100.0f, 80.0f, 100, 50, pRest->m_oi, 50});
    pRest->m_Waiting = {OiKey{m_World.Worker(950.0f, 950.0f)->m_oi, 700}};
    const int32_t aFirst[] = {0};
    pRest->AddWorkersToSend(aFirst, 1);
    pRest->ManageWorkers();
    EXPECT_EQ(pRest->GetNumBludgers(), 1);
    EXPECT_EQ(pRest->GetNumWorkers(), 1);
}

TEST_F(BuildingWorkerTest, AWorkerWalkingInBecomesARecord)
{
    CWorker* pWorker = m_World.Worker(10.0f, 10.0f);
    pWorker->m_fWorkEfficiency = 90.0f;
    pWorker->m_fCurrentEfficiency = 45.0f;
    pWorker->m_nSkillLevel = 70;
    pWorker->m_nStamina = 60;
    pWorker->m_nMorale = 80;
    // The flag is set although the worker enters a mine, to show that TakeInWorker makes an
    // ordinary record of it and clears the flag.
    pWorker->m_bBludging = 1;
    // Puts the worker in the door by hand, as TakeInWorker has to free it again.
    m_pMine->GetDoor()->m_oiUnit = pWorker->m_oi;
    m_pMine->TakeInWorker(pWorker);
    ASSERT_EQ(m_pMine->GetNumWorkers(), 2);
    const WorkerRecord& w = m_pMine->m_Workers[1];
    EXPECT_EQ(w.m_fStartWorkEfficiency, 90.0f);
    EXPECT_EQ(w.m_fCurrentWorkEfficiency, 45.0f);
    EXPECT_EQ(w.m_nSkillLevel, 70);
    EXPECT_EQ(w.m_nStamina, 60);
    // The employer becomes the building entered, whatever the unit carried before.
    EXPECT_EQ(w.m_oiEmployer, m_pMine->m_oi);
    EXPECT_EQ(w.m_nMorale, 80);
    EXPECT_EQ(m_pMine->m_nMorale, 101);
    EXPECT_EQ(pWorker->m_bBludging, 0);
    EXPECT_EQ(m_pMine->GetDoor()->GetUnit(), kNoObject);
}

TEST_F(BuildingWorkerTest, ABludgerArrivingAtARecreationBuildingRests)
{
    CRecreationBuilding* pRest = m_World.Recreation();
    CWorker* pWorker = m_World.Worker(10.0f, 10.0f);
    pWorker->m_bBludging = 1;
    pWorker->m_oiEmployer = m_pMine->m_oi;
    pWorker->m_fWorkEfficiency = 90.0f;
    pWorker->m_fCurrentEfficiency = 30.0f;
    pRest->TakeInWorker(pWorker);
    RemoveObjectById(pWorker->m_oi);     // the worker's own business once it is in
    // The bludger is kept apart from the staff, which is still the one record from birth.
    EXPECT_EQ(pRest->GetNumWorkers(), 1);
    ASSERT_EQ(pRest->GetNumBludgers(), 1);
    EXPECT_EQ(pRest->m_Bludgers[0].m_oiEmployer, m_pMine->m_oi);
    EXPECT_EQ(pRest->CountBludgersOf(m_pMine->m_oi), 1);
    EXPECT_EQ(CountWorkersOfEmployer(m_pMine->m_oi, 0), 1);
}

TEST_F(BuildingWorkerTest, RestoredWorkersCopyFiveFieldsAndNeverLeaveTheBuildingEmpty)
{
    const WorkerRecord aCarried[] = {{70.0f, 60.0f, 50, 40, 33, 99}, {75.0f, 65.0f, 55, 45, 34, 98}};
    // A count of 0 must still leave one worker in the building.
    m_pMine->RestoreWorkers(aCarried, 0);
    EXPECT_EQ(m_pMine->GetNumWorkers(), 1);
    m_pMine->RestoreWorkers(aCarried, 2);
    // The restored records replace the old ones: two and not three.
    ASSERT_EQ(m_pMine->GetNumWorkers(), 2);
    EXPECT_EQ(m_pMine->m_Workers[1].m_fStartWorkEfficiency, 75.0f);
    // The employer is copied as carried and not set to this building, unlike in TakeInWorker.
    EXPECT_EQ(m_pMine->m_Workers[1].m_oiEmployer, 34);
    // Morale is the sixth field and is not copied: the 98 is lost and the record holds 0.
    EXPECT_EQ(m_pMine->m_Workers[1].m_nMorale, 0);
}

} // namespace
