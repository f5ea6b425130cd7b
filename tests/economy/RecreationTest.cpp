// The recreation building: its rest rate, the efficiency its bludgers regain, their
// release, the devices and their prices, its record and its checksum.
#include "BuildingTestWorld.h"

#include "match/MatchGlobals.h"
#include "shell/GameText.h"

#include <gtest/gtest.h>

namespace {

// Drives a recreation building in a small test world, with a mine as the usual employer of its
// bludgers. Bludgers enter as worker records, and taking one in or adding devices recomputes the
// rest rate. RunSlices then moves the game time and the building together, so that bludgers
// recover and leave through the door, and the workers born in the world show who came out. A
// released worker occupies the door, so cases with several releases reset it in between.
class RecreationTest : public ::testing::Test {
protected:
    RecreationTest()
    {
        m_pRest = m_World.Recreation();
        m_pMine = m_World.Mine();
    }
    void AddBludgers(int n, float fStart = 80.0f, float fCurrent = 20.0f)
    {
        // The skill of 10 plus the index tells later which bludger came out. With the default
        // figures a bludger is at 20 of 80, too tired to be released without an order.
        for (int i = 0; i < n; ++i)
            m_pRest->TakeInBludgerRecord(WorkerRecord{fStart, fCurrent, 10 + i, 50, m_pMine->m_oi, 60});
    }
    // Slices of 300 ms from the current game time on.
    void RunSlices(int n)
    {
        for (int i = 0; i < n; ++i) {
            g_dwGameTime += 300;
            m_pRest->UpdateSlice(1);
        }
    }

    BuildingTestWorld m_World;
    CRecreationBuilding* m_pRest = nullptr;
    CBuilding* m_pMine = nullptr;
};

TEST_F(RecreationTest, ANewRecreationBuildingHasTheFreeDevice)
{
    EXPECT_EQ(m_pRest->m_aRecDeviceQty[0], 1);
    for (int i = 1; i < kRecDeviceKinds; ++i)
        EXPECT_EQ(m_pRest->m_aRecDeviceQty[i], 0);
    EXPECT_EQ(m_pRest->m_nRecreationalDevices, 1);
    // This is the value before the first recompute; UpdateRate on a building without bludgers
    // gives 1.0 instead.
    EXPECT_EQ(m_pRest->m_fEfficiencyIncreaseRate, 0.25f);
    EXPECT_EQ(m_pRest->GetNumBludgers(), 0);
    EXPECT_EQ(m_pRest->GetNumWorkers(), 1);
}

TEST_F(RecreationTest, RestRates)
{
    // The rate is the sum of the device points over six times the number of bludgers, held at 1.0.
    // The free device counts 2, a kind 3 adds 8 and a kind 15 adds 32, so two bludgers with a kind
    // 3 get 10 / 12. With no bludgers there is nothing to divide by and the rate is 1.0.
    struct Case {
        int nBludgers;
        int nDeviceKind;     // one more device of this kind, -1 none
        float fRate;
    };
    // The exact figures are 2 / 6 = 0.333... and 2 / 72 = 0.02777...; under rounding toward
    // zero the division gives the float just below each: pinned here.
    const Case cases[] = {
        {0, -1, 1.0f},
        {1, -1, 0.333333313f},
        {12, -1, 0.0277777761f},
        {1, 15, 1.0f},          // 34 / 6 is held at 1.0
        {2, 3, 0.833333313f},   // (2 + 8) / 12
    };
    for (const Case& c : cases) {
        // The row's index moves each building 50 further along, so no two share a place.
        CRecreationBuilding* p = m_World.Recreation(2000.0f, 200.0f + 50.0f * float(&c - cases));
        for (int i = 0; i < c.nBludgers; ++i)
            p->TakeInBludgerRecord(WorkerRecord{80.0f, 20.0f, 50, 50, m_pMine->m_oi, 60});
        if (c.nDeviceKind >= 0) {
            int32_t aAmounts[kRecDeviceKinds] = {};
            aAmounts[c.nDeviceKind] = 1;
            p->AddDevices(aAmounts, kRecDeviceKinds);
        }
        p->UpdateRate();
        EXPECT_EQ(p->m_fEfficiencyIncreaseRate, c.fRate) << c.nBludgers << " " << c.nDeviceKind;
    }
}

TEST_F(RecreationTest, ManyBludgersNeverRestSlowerThanTheFloor)
{
    // 2 / (6 * 400) is about 0.00083, below the floor of 0.001.
    AddBludgers(400);
    EXPECT_EQ(m_pRest->m_fEfficiencyIncreaseRate, 0.001f);
}

TEST_F(RecreationTest, ARestedBludgerIsReleasedToItsEmployer)
{
    AddBludgers(1);
    int32_t aAmounts[kRecDeviceKinds] = {};
    // A kind 15 lifts the rate to its cap, so each step adds exactly one point and the floats
    // below can be compared for equality.
    aAmounts[15] = 1;
    m_pRest->AddDevices(aAmounts, kRecDeviceKinds);
    ASSERT_EQ(m_pRest->m_fEfficiencyIncreaseRate, 1.0f);
    // A rest step every third slice (900 ms): one point each, sixty steps from 20 to 80.
    RunSlices(3 * 59);
    EXPECT_EQ(m_pRest->m_Bludgers[0].m_fCurrentWorkEfficiency, 79.0f);
    // The step that reaches the starting efficiency of 80 also releases the bludger, so no further
    // slices are needed.
    RunSlices(3);
    EXPECT_TRUE(m_pRest->m_Bludgers.empty());
    const std::vector<CWorker*> born = BuildingTestWorld::BornWorkers();
    ASSERT_EQ(born.size(), 1u);
    EXPECT_EQ(born[0]->m_fCurrentEfficiency, 80.0f);
    EXPECT_EQ(born[0]->m_bBludging, 0);
    EXPECT_EQ(born[0]->m_oiEmployer, m_pMine->m_oi);
    EXPECT_EQ(born[0]->GetBuildingToEnter(), m_pMine->m_oi);
    EXPECT_EQ(m_pRest->GetDoor()->GetUnit(), born[0]->m_oi);
}

TEST_F(RecreationTest, ReleasesWaitThreeSecondsAndTheHoldFlag)
{
    // Both are fully rested from the start, so only the hold flag and the waiting time can keep
    // them in.
    AddBludgers(2, 80.0f, 80.0f);
    m_pRest->m_bHoldWorkers = 1;
    RunSlices(20);
    EXPECT_EQ(m_pRest->GetNumBludgers(), 2);
    m_pRest->m_bHoldWorkers = 0;
    // Starts the waiting time afresh; otherwise the 20 held slices, 6000 ms, would already have
    // used it up.
    m_pRest->m_dwLastEjection = g_dwGameTime;
    RunSlices(10);      // 3000 ms: not yet more than 3000
    EXPECT_EQ(m_pRest->GetNumBludgers(), 2);
    // Any three slices in a row contain one building step, whatever the count before them. Only
    // one bludger leaves, as its release starts the wait for the next.
    RunSlices(3);
    EXPECT_EQ(m_pRest->GetNumBludgers(), 1);
    // An ordered release goes even while held.
    m_pRest->m_bHoldWorkers = 1;
    m_pRest->GetDoor()->Reset();
    const int32_t aIds[] = {0};
    m_pRest->AddWorkersToSendList(aIds, 1);
    // Less than 3000 ms have passed since the last release, so the order overrides the waiting
    // time as well as the hold flag.
    RunSlices(3);
    EXPECT_EQ(m_pRest->GetNumBludgers(), 0);
}

TEST_F(RecreationTest, ASendListShiftsLaterIndicesWhenABludgerLeaves)
{
    // The list holds positions in m_Bludgers, and these move when one leaves. With {1, 3}, once 1
    // is gone the former 3 stands at 2, so its entry must drop to 2; left at 3 it would release
    // skill 14. With {3, 1} nothing before the removed one moves. In {9, 0} the 9 is past the five
    // bludgers and is discarded.
    struct Case {
        std::vector<int32_t> list;
        std::vector<int> released;      // skills 10 + the bludger's first index
    };
    for (const Case& c : {Case{{3, 1}, {13, 11}}, Case{{1, 3}, {11, 13}}, Case{{9, 0}, {10}}}) {
        // All rows share one building, so workers and bludgers of the row before must go first.
        BuildingTestWorld::RemoveBornWorkers();
        m_pRest->m_Bludgers.clear();
        AddBludgers(5);
        m_pRest->AddWorkersToSendList(c.list.data(), int(c.list.size()));
        for (size_t i = 0; i < c.list.size(); ++i) {
            // The worker just released still holds the door and would block the next one.
            m_pRest->GetDoor()->Reset();
            RunSlices(3);
        }
        std::vector<int> released;
        for (const CWorker* p : BuildingTestWorld::BornWorkers())
            released.push_back(p->m_nSkillLevel);
        EXPECT_EQ(released, c.released);
        EXPECT_TRUE(m_pRest->m_WorkersToSendList.empty());
    }
}

// Workers keep walking to a recreation building's door, so its queue is seldom empty: the
// player's order to send a bludger back waits only for a free door, and a busy door keeps the
// order until it is free (it was dropped, and a queue held it back for good).
TEST_F(RecreationTest, AnOrderedReleaseWaitsForABusyDoorButNotForTheQueue)
{
    AddBludgers(2);      // tired: the building does not release them itself
    CWorker* pWalking = m_World.Worker(1700.0f, 1700.0f);
    m_pRest->AddWaiting(pWalking->m_oi);
    ASSERT_EQ(m_pRest->m_Waiting.size(), 1u);
    CWorker* pInDoor = m_World.Worker(1500.0f, 1480.0f);
    // Occupies the door directly, without the worker having to walk there.
    m_pRest->GetDoor()->m_oiUnit = pInDoor->m_oi;
    const int32_t aIds[] = {1};
    m_pRest->AddWorkersToSendList(aIds, 1);
    // Six slices give two building steps, and the order must outlast both.
    RunSlices(6);
    EXPECT_EQ(m_pRest->GetNumBludgers(), 2);
    EXPECT_EQ(m_pRest->m_WorkersToSendList, (std::vector<int32_t>{1}));
    m_pRest->GetDoor()->Reset();
    RunSlices(3);
    // The walking worker is still queued, which shows that the release did not wait for the queue
    // to empty.
    EXPECT_EQ(m_pRest->m_Waiting.size(), 1u);
    EXPECT_EQ(m_pRest->GetNumBludgers(), 1);
    EXPECT_TRUE(m_pRest->m_WorkersToSendList.empty());
    const std::vector<CWorker*> born = BuildingTestWorld::BornWorkers();
    ASSERT_EQ(born.size(), 1u);
    EXPECT_EQ(born[0]->m_nSkillLevel, 11);
}

TEST_F(RecreationTest, ItsOwnWorkerGoesBackToWorkInside)
{
    // The employer is the building itself, so the release moves the record into m_Workers and no
    // worker is born outside.
    m_pRest->TakeInBludgerRecord(WorkerRecord{80.0f, 80.0f, 70, 50, m_pRest->m_oi, 60});
    m_pRest->GetDoor()->m_oiUnit = 5;      // a busy door does not matter to it
    EXPECT_TRUE(m_pRest->ReleaseBludger(0));
    EXPECT_EQ(m_pRest->GetNumBludgers(), 0);
    ASSERT_EQ(m_pRest->GetNumWorkers(), 2);
    EXPECT_EQ(m_pRest->m_Workers[1].m_nSkillLevel, 70);
    EXPECT_EQ(m_pRest->GetDoor()->GetUnit(), 5);
    EXPECT_TRUE(BuildingTestWorld::BornWorkers().empty());
}

TEST_F(RecreationTest, DevicePricesComeFromTheTable)
{
    struct Case {
        bool bRecreation;
        int nKind;
        int32_t nCount;
        bool bOk;
        int32_t nPrice;
    };
    // The rows imply unit prices of 2000 for kind 0, 5570 for kind 3 and 100500 for kind 15. 30000
    // of the last come to 3015000000, more than a signed 32-bit number holds, so the request is
    // refused. A count of zero is valid and costs nothing, while a negative count is not.
    const Case cases[] = {
        {true, 0, 3, true, 6000},
        {true, 15, 1, true, 100500},
        {true, 3, 99, true, 551430},
        {true, 2, 0, true, 0},
        {true, 16, 1, false, 0},
        {true, -1, 1, false, 0},
        {true, 0, -1, false, 0},
        {true, 15, 30000, false, 0},     // past the credits' range
        {false, 0, 1, false, 0},
    };
    for (const Case& c : cases) {
        // No valid price is negative, so a success that left the output unwritten would show up.
        int32_t nPrice = -7;
        CGameObject* pBuilding = c.bRecreation ? static_cast<CGameObject*>(m_pRest) : m_pMine;
        // For the mine AsRecreation gives null, and the price is then not asked for at all.
        EXPECT_EQ(AsRecreation(pBuilding) && GetRecDevicePrice(c.nKind, c.nCount, &nPrice), c.bOk)
            << c.nKind << " " << c.nCount;
        if (c.bOk) {
            EXPECT_EQ(nPrice, c.nPrice);
        }
    }
    // Three of row 0 and one of row 15.
    int32_t nA = 0, nB = 0;
    ASSERT_TRUE(GetRecDevicePrice(0, 3, &nA));
    ASSERT_TRUE(GetRecDevicePrice(15, 1, &nB));
    EXPECT_EQ(nA + nB, 106500);
}

TEST_F(RecreationTest, DevicesAddUpAndIgnoreWhatCannotBeAdded)
{
    // The length passed is two more than the number of kinds. Kind 0 goes from the free 1 to 3,
    // and the -5 leaves kind 1 at 0 where a plain sum would make it negative.
    const int32_t aAmounts[kRecDeviceKinds + 2] = {2, -5, 0, 1};
    m_pRest->AddDevices(aAmounts, kRecDeviceKinds + 2);
    EXPECT_EQ(m_pRest->m_aRecDeviceQty[0], 3);
    EXPECT_EQ(m_pRest->m_aRecDeviceQty[1], 0);
    EXPECT_EQ(m_pRest->m_aRecDeviceQty[3], 1);
    EXPECT_EQ(AsRecreation(m_pMine), nullptr);   // a purchase for a mine buys nothing
}

TEST_F(RecreationTest, TheBludgerRowShowsTheCountAgainstTwenty)
{
    AddBludgers(3);
    m_pRest->ShowInfo();
    // A missing text gives an empty label, because a std::string must not be built from a null
    // pointer.
    const std::string sLabel = GetGameText(391) ? GetGameText(391) : "";
    EXPECT_EQ(std::count(m_World.m_Calls.rows.begin(), m_World.m_Calls.rows.end(), sLabel + " 3 20"), 1);
}

TEST_F(RecreationTest, ARecordSavedLoadedAndSavedAgainIsTheSame)
{
    AddBludgers(3);
    m_pRest->m_aRecDeviceQty[7] = 4;
    m_pRest->m_dwLastEjection = 4321;
    const int32_t aIds[] = {2, 0};
    m_pRest->AddWorkersToSendList(aIds, 2);
    const std::vector<uint8_t> first = SaveOf(m_pRest);
    CRecreationBuilding* pCopy = m_World.Recreation(2500.0f, 2500.0f);
    ASSERT_TRUE(LoadInto(pCopy, first));
    EXPECT_EQ(pCopy->GetNumBludgers(), 3);
    EXPECT_EQ(pCopy->m_aRecDeviceQty[7], 4);
    EXPECT_EQ(pCopy->m_WorkersToSendList, (std::vector<int32_t>{2, 0}));
    // Comparing the bytes also covers the saved fields that are not checked by name above.
    EXPECT_EQ(SaveOf(pCopy), first);
}

TEST_F(RecreationTest, DamagedRecordsAreRefusedAndChangeNothing)
{
    AddBludgers(2);
    const std::vector<uint8_t> whole = SaveOf(m_pRest);
    std::vector<uint8_t> employer;
    // Saving only the base class part gives the offset where the recreation fields begin; the
    // bludger count sits four bytes after it. The send list is empty, so its count is the last
    // four bytes of the record.
    m_pRest->CBuilding::Save(employer);
    const size_t nBludgers = employer.size() + 4;
    const size_t nList = whole.size() - 4;
    CRecreationBuilding* pTarget = m_World.Recreation(2500.0f, 2500.0f);
    const std::vector<uint8_t> before = SaveOf(pTarget);
    for (const auto& [nAt, dwValue] : {std::pair<size_t, uint32_t>{nBludgers, 0x10000000},
                                       {nBludgers, 0xFFFFFFFF},
                                       {nList, 5},
                                       {nList, 0x80000000}}) {
        std::vector<uint8_t> bad = whole;
        // Writes the value low byte first, in the record's byte order.
        for (int i = 0; i < 4; ++i)
            bad[nAt + size_t(i)] = uint8_t(dwValue >> (8 * i));
        EXPECT_FALSE(LoadInto(pTarget, bad)) << nAt << " " << dwValue;
    }
    // Cuts the record at each length within the recreation fields, so every one of them is missing
    // or incomplete at some point.
    for (size_t n = employer.size(); n < whole.size(); ++n) {
        CRecordReader in(whole.data(), n);
        ASSERT_FALSE(pTarget->LoadRecord(in, 1)) << n;
    }
    // Compared once after all the refusals: a load that stored fields before it had checked the
    // rest would differ here.
    EXPECT_EQ(SaveOf(pTarget), before);
}

TEST_F(RecreationTest, TheChecksumCountsTheBludgersAndDevices)
{
    m_pRest->ComputeChecksum();
    const uint32_t dwEmpty = m_pRest->Checksum;
    AddBludgers(1);
    // Checksum keeps the result of the last ComputeChecksum, so each change needs a new call
    // before it is compared.
    m_pRest->ComputeChecksum();
    const uint32_t dwOne = m_pRest->Checksum;
    EXPECT_NE(dwOne, dwEmpty);
    m_pRest->m_aRecDeviceQty[9] = 1;
    m_pRest->ComputeChecksum();
    EXPECT_NE(m_pRest->Checksum, dwOne);
}

} // namespace
