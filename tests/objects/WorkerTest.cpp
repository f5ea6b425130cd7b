// The walking worker: its building, the queue, entering, and its saved record.
#include "MoveableTestWorld.h"

#include "match/ObjectRemoval.h"

#include <gtest/gtest.h>

namespace {

// The tests drive one worker through its states: idle, going to a building, entering it, and gone
// once the building has taken it over. Each test gets a fresh world with three specs, births its
// own objects from them and calls the worker and the building directly, setting the queue place
// and the containment by hand. The last test pins the byte layout of the worker's saved record and
// the refusal of damaged ones.
class WorkerTest : public ::testing::Test {
protected:
    WorkerTest()
    {
        m_nWorker = m_World.AddSpec(0, 0x80C201, 50);
        m_nPlant = m_World.AddSpec(0, 0x60102, 500);
        m_nTank = m_World.AddSpec(0, 0x401201, 500);
    }
    CWorker* Worker() { return m_World.BirthUnit<CWorker>(0, m_nWorker, 100.0f, 100.0f); }
    MoveableTestWorld m_World;
    int m_nWorker = 0, m_nPlant = 0, m_nTank = 0;
};

TEST_F(WorkerTest, OnlyALivingStructureCanBeEntered)
{
    CGameObject* pRuin = m_World.Birth(0, m_nPlant, 300.0f, 300.0f);
    pRuin->State |= STATE_DESTROYED;
    CGameObject* pTank = m_World.Birth(0, m_nTank, 300.0f, 300.0f);
    CWorker* p = Worker();
    for (uint16_t oi : {pRuin->m_oi, pTank->m_oi, uint16_t(9000)}) {
        // A refused id must leave the worker with no building and idle, so one worker can serve
        // for all three ids.
        p->SetBuildingToEnter(oi);
        EXPECT_EQ(p->GetBuildingToEnter(), kNoObject);
        EXPECT_EQ(p->m_nState, WORKER_IDLE);
    }
}

TEST_F(WorkerTest, ReassigningLeavesTheFirstQueue)
{
    CBuilding* pFirst = m_World.BirthBuilding(0, m_nPlant, 300.0f, 300.0f);
    CBuilding* pSecond = m_World.BirthBuilding(0, m_nPlant, 600.0f, 300.0f);
    CWorker* p = Worker();
    p->SetBuildingToEnter(pFirst->m_oi);
    pFirst->AddWaiting(p->m_oi);
    p->SetBuildingToEnter(pSecond->m_oi);
    EXPECT_EQ(p->GetBuildingToEnter(), pSecond->m_oi);
    EXPECT_EQ(p->m_nState, WORKER_GOING);
    EXPECT_FALSE(pFirst->IsWaiting(p->m_oi));
}

TEST_F(WorkerTest, EnteringHandsTheWorkerOverAndRemovesIt)
{
    CBuilding* pPlant = m_World.BirthBuilding(0, m_nPlant, 300.0f, 300.0f);
    const size_t nWorkersBefore = pPlant->m_Workers.size();
    CWorker* p = Worker();
    // The id is copied first because p must not be used once the second UpdateSlice has removed
    // the worker.
    const uint16_t oiWorker = p->m_oi;
    p->SetBuildingToEnter(pPlant->m_oi);
    pPlant->AddWaiting(oiWorker);
    p->m_oiContainedBy = pPlant->m_oi;
    EXPECT_EQ(p->UpdateSlice(1), 1);
    EXPECT_EQ(p->m_nState, WORKER_ENTERING);
    EXPECT_EQ(p->UpdateSlice(1), 0);
    EXPECT_EQ(GetGameObject(oiWorker), nullptr);
    // Out of the queue, and its record is the building's newest worker.
    EXPECT_FALSE(pPlant->IsWaiting(oiWorker));
    ASSERT_EQ(pPlant->m_Workers.size(), nWorkersBefore + 1);
    EXPECT_EQ(pPlant->m_Workers.back().m_oiEmployer, pPlant->m_oi);
}

TEST_F(WorkerTest, ARemovedBuildingLeavesTheWorkerIdle)
{
    CGameObject* pPlant = m_World.Birth(0, m_nPlant, 300.0f, 300.0f);
    CWorker* p = Worker();
    p->SetBuildingToEnter(pPlant->m_oi);
    RemoveObjectById(pPlant->m_oi);
    EXPECT_EQ(p->m_nState, WORKER_IDLE);
    EXPECT_EQ(p->GetBuildingToEnter(), kNoObject);
}

TEST_F(WorkerTest, OneWorkerRecord)
{
    CWorker* p = Worker();
    p->m_oiBuildingToEnter = 12;
    p->m_oiEmployer = 34;
    p->m_nState = WORKER_GOING;
    p->m_fWorkEfficiency = 0.75f;
    p->m_fCurrentEfficiency = 0.5f;
    p->m_nSkillLevel = 60;
    p->m_nStamina = 70;
    p->m_bBludging = 1;
    p->m_nMorale = 80;
    const std::vector<uint8_t> good = SaveOf(p);
    // The worker's own fields end the save, so they are cut from its tail: two 16-bit ids, then
    // seven 32-bit values, 2 * 2 + 7 * 4 = 32 bytes, low byte first. 0.75f is 0x3F400000 and so
    // appears as 0, 0, 0x40, 0x3F.
    const std::vector<uint8_t> tail(good.end() - CWorker::RECORD_BYTES, good.end());
    const std::vector<uint8_t> expected = {12, 0, 34, 0, 1, 0, 0, 0, 0, 0, 0x40, 0x3F, 0, 0, 0, 0x3F,
                                           60, 0, 0, 0, 70, 0, 0, 0, 1, 0, 0, 0, 80, 0, 0, 0};
    EXPECT_EQ(tail, expected);
    CWorker* pCopy = Worker();
    ASSERT_TRUE(LoadInto(pCopy, good));
    EXPECT_EQ(SaveOf(pCopy), good);

    std::vector<uint8_t> badState = good;
    // Offset 4, just after the two ids, is the low byte of the state. The other bad record lacks
    // its last four bytes, the morale.
    badState[good.size() - CWorker::RECORD_BYTES + 4] = 3;
    for (const auto& bad : {badState, std::vector<uint8_t>(good.begin(), good.end() - 4)}) {
        CWorker* pInto = Worker();
        CRecordReader in(bad.data(), bad.size());
        EXPECT_FALSE(pInto->LoadRecord(in, 1));
        EXPECT_EQ(pInto->m_nMorale, 0);
    }
}

} // namespace
