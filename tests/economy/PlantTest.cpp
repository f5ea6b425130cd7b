// The processing plant: construction with the owner's pooled stock, conversion with its
// supply, health and power factors, transport requests and their refiling after ten
// minutes, deliveries, and the record.
#include "PlantFixture.h"

#include "objects/ObjectRecord.h"

namespace {

class PlantTest : public PlantFixture {
protected:
    // A steel works consuming iron ore and coal at 20 each and making steel at 10.
    int SteelWorksSpec(int32_t nIronRate = -20, int32_t nCoalRate = -20, int32_t nSteelRate = 10)
    {
        return AddSpec(int32_t(TYPE_PROCESSING_PLANT), {{3, 10000}, {5, 400}, {9, 400}}, {{5, 50}, {9, 50}},
                       {{3, nSteelRate}, {5, nIronRate}, {9, nCoalRate}});
    }
};

TEST_F(PlantTest, ConversionFollowsTheSupplyThePowerAndTheHealth)
{
    struct Case {
        const char* pszWhat;
        int32_t nIron;
        bool bFullPower;
        uint32_t dwHitPoints;
        int32_t nIronLeft;
        int32_t nCoalLeft;
        int32_t nSteel;
    } cases[] = {
        {"full supply", 50, true, 100, 30, 30, 10},
        {"ten iron ore left: factor 0.5", 10, true, 100, 0, 40, 5},
        {"without full power: a quarter", 50, false, 100, 45, 45, 2},
        // Health caps the factor at hit points / maximum x the product's rate: 0.05 x 10.
        // Exactly that uses 10 and makes 5; 0.5 is 0.49999997 toward zero, so 9.99 and 4.99
        // truncate to 9 and 4.
        {"badly damaged", 50, true, 5, 41, 41, 4},
        {"no iron ore: nothing", 0, true, 100, 0, 50, 0},
    };
    for (const Case& c : cases) {
        TestPlant* p = Make<TestPlant>(SteelWorksSpec());
        p->SetInputReserve(5, c.nIron);
        p->m_bFullPower = c.bFullPower ? 1 : 0;
        p->m_dwCurrentHitPoints = c.dwHitPoints;
        p->Produce();
        EXPECT_EQ(p->GetInputReserve(5), c.nIronLeft) << c.pszWhat;
        EXPECT_EQ(p->GetInputReserve(9), c.nCoalLeft) << c.pszWhat;
        EXPECT_EQ(p->Remaining, c.nSteel) << c.pszWhat;
    }
}

TEST_F(PlantTest, AtLeastOneOfEachInputIsUsedAndOneMadeEachSlice)
{
    // 0.4 steel a slice still gives 1; 0.2 of an input still takes 1.
    TestPlant* p = Make<TestPlant>(SteelWorksSpec(-1, -1, 1));
    p->m_fWorkRate = 0.4f;
    p->m_bFullPower = 1;
    p->Produce();
    EXPECT_EQ(p->Remaining, 1);
    EXPECT_EQ(p->GetInputReserve(5), 49);
    EXPECT_EQ(p->GetInputReserve(9), 49);
    EXPECT_EQ(g_aPlayers[0].m_anPeriod[STAT_REFINED], 1);
}

TEST_F(PlantTest, APlantWithoutInputsNeverProduces)
{
    TestPlant* p = Make<TestPlant>(AddSpec(int32_t(TYPE_PROCESSING_PLANT), {{3, 100}}, {}, {{3, 10}}));
    p->m_bFullPower = 1;
    p->Produce();
    EXPECT_EQ(p->Remaining, 0);
}

TEST_F(PlantTest, AFullStoreNeitherProducesNorAsks)
{
    TestPlant* p = Make<TestPlant>(SteelWorksSpec());
    p->m_bFullPower = 1;
    p->Remaining = p->Capacity;
    p->UpdateSlice(1);
    EXPECT_EQ(p->Remaining, p->Capacity);
    EXPECT_EQ(p->GetInputReserve(5), 50);
    EXPECT_EQ(QueuedRequests(), 0);
}

TEST_F(PlantTest, ARequestIsFiledOncePerKindAndAgainAfterTenMinutes)
{
    TestPlant* p = Make<TestPlant>(SteelWorksSpec());
    p->m_bFullPower = 1;
    p->Produce();
    EXPECT_EQ(QueuedRequests(), 2);
    EXPECT_EQ(p->m_abWaitingForDelivery[5], 1);
    EXPECT_EQ(p->m_abWaitingForDelivery[9], 1);
    p->Produce();
    EXPECT_EQ(QueuedRequests(), 2);

    // Just under ten minutes without a delivery: nothing new.
    g_dwGameTime = 1000 + kDeliveryLateMs - 1;
    p->Produce();
    EXPECT_EQ(QueuedRequests(), 2);
    // Ten minutes: both kinds are filed again and their clocks restart.
    g_dwGameTime = 1000 + kDeliveryLateMs;
    p->Produce();
    EXPECT_EQ(QueuedRequests(), 4);
    EXPECT_EQ(p->m_aLastTimeResourceDelivered[5], g_dwGameTime);
    p->Produce();
    EXPECT_EQ(QueuedRequests(), 4);
}

TEST_F(PlantTest, DeliveriesClearTheWaitingMarkUnlessDedicated)
{
    TestPlant* p = Make<TestPlant>(SteelWorksSpec());
    p->m_abWaitingForDelivery[5] = p->m_abWaitingForDelivery[9] = 1;
    g_dwGameTime = 5000;
    p->Deliver(5, 100, 1);
    EXPECT_EQ(p->GetInputReserve(5), 150);
    EXPECT_EQ(p->m_abWaitingForDelivery[5], 1);
    EXPECT_EQ(p->m_aLastTimeResourceDelivered[5], 1000u);
    p->Deliver(9, 100, 0);
    EXPECT_EQ(p->m_abWaitingForDelivery[9], 0);
    EXPECT_EQ(p->m_aLastTimeResourceDelivered[9], 5000u);
    p->Deliver(3, 7, 0);
    EXPECT_EQ(p->Remaining, 7);
    p->Deliver(11, 7, 0);
    p->Deliver(-1, 7, 0);
    EXPECT_FALSE(p->IsDeliveryLate(4000000, 11));
}

TEST_F(PlantTest, TheFirstPlantOfAProductTakesTheOwnersStock)
{
    g_aPlayers[0].m_anStocks[STOCK_STEEL] = 700;
    const int nSpec = SteelWorksSpec();
    TestPlant* p = Make<TestPlant>(nSpec);
    TestPlant* q = Make<TestPlant>(nSpec);
    EXPECT_EQ(p->Remaining, 700);
    EXPECT_EQ(q->Remaining, 0);
    EXPECT_EQ(g_aPlayers[0].m_anStocks[STOCK_STEEL], 0);

    // An unlimited stock adds -1, which the floor at 0 takes back, and stays unlimited.
    g_aPlayers[0].m_anStocks[STOCK_STEEL] = kUnlimitedStock;
    TestPlant* r = Make<TestPlant>(nSpec);
    EXPECT_EQ(r->Remaining, 0);
    EXPECT_EQ(g_aPlayers[0].m_anStocks[STOCK_STEEL], kUnlimitedStock);
}

TEST_F(PlantTest, AComputersPowerStationStartsWithMore)
{
    const int nSpec = AddSpec(int32_t(TYPE_POWER_STATION), {{6, 20000}}, {{6, 100}}, {{6, 5}, {9, -2}});
    g_aPlayers[0].m_anStocks[STOCK_POWER] = 30;
    EXPECT_EQ(Make<TestPlant>(nSpec)->Remaining, 130);
    g_aPlayers[0].m_bComputer = 1;
    EXPECT_EQ(Make<TestPlant>(nSpec)->Remaining, 15100);
}

TEST_F(PlantTest, AStockYardAsksForEveryKindItStocks)
{
    CPlantVariant* p = Make<CPlantVariant>(
        AddSpec(int32_t(TYPE_STOCK_YARD), {{2, 500}, {8, 500}}, {{2, 500}}, {{2, -1}, {8, -1}}));
    EXPECT_EQ(p->MyProduct, 0);
    EXPECT_EQ(p->UpdateSlice(1), 1);
    // Ammunition is full; fuel is asked for once.
    EXPECT_EQ(QueuedRequests(), 1);
    EXPECT_EQ(p->m_abWaitingForDelivery[8], 1);
    EXPECT_EQ(p->m_abWaitingForDelivery[2], 0);
    p->UpdateSlice(1);
    EXPECT_EQ(QueuedRequests(), 1);
    g_dwGameTime = 1000 + kDeliveryLateMs;
    p->UpdateSlice(1);
    EXPECT_EQ(QueuedRequests(), 2);
    EXPECT_EQ(p->m_aLastTimeResourceDelivered[8], g_dwGameTime);
}

TEST_F(PlantTest, APackingPlantMakesNothing)
{
    TestPlant* p = Make<TestPlant>(SteelWorksSpec());
    p->m_bFullPower = 1;
    p->m_nPackUpMode = 1;
    p->UpdateSlice(1);
    EXPECT_EQ(p->Remaining, 0);
    EXPECT_EQ(QueuedRequests(), 0);
}

TEST_F(PlantTest, TheRecordSavesLoadsAndSavesAgainTheSame)
{
    const int nSpec = SteelWorksSpec();
    TestPlant* p = Make<TestPlant>(nSpec);
    p->m_bFullPower = 1;
    p->Produce();
    g_dwGameTime = 7777;
    p->Deliver(9, 3, 0);
    p->dwFlags |= NODE_CHANGED | NODE_MOVED;
    std::vector<uint8_t> first;
    p->Save(first);
    TestPlant* q = Make<TestPlant>(nSpec, 400.0f, 400.0f);
    CRecordReader in(first.data(), first.size());
    ASSERT_TRUE(q->LoadRecord(in, int(first.size())));
    std::vector<uint8_t> again;
    q->Save(again);
    EXPECT_EQ(again, first);
    EXPECT_EQ(q->m_aLastTimeResourceDelivered[9], 7777u);
    EXPECT_EQ(q->m_abWaitingForDelivery[5], 1);

    // The plant's own part: 191 bytes; a waiting mark other than 0 or 1, or a cut record,
    // is refused and the plant keeps what it had.
    const size_t nWaiting = first.size() - kPlantRecordBytes + 136;
    std::vector<uint8_t> bad = first;
    bad.at(nWaiting + 4) = 2;
    TestPlant* r = Make<TestPlant>(nSpec, 600.0f, 600.0f);
    std::vector<uint8_t> before;
    r->Save(before);
    CRecordReader inBad(bad.data(), bad.size());
    EXPECT_FALSE(r->LoadRecord(inBad, int(bad.size())));
    CRecordReader inCut(first.data(), first.size() - 20);
    EXPECT_FALSE(r->LoadRecord(inCut, int(first.size() - 20)));
    std::vector<uint8_t> after;
    r->Save(after);
    EXPECT_EQ(after, before);
}

TEST_F(PlantTest, TheChecksumFollowsTheReserves)
{
    TestPlant* p = Make<TestPlant>(SteelWorksSpec());
    p->ComputeChecksum();
    const uint32_t dwFirst = p->Checksum;
    p->ComputeChecksum();
    EXPECT_EQ(p->Checksum, dwFirst);
    p->SetInputReserve(5, 51);
    p->ComputeChecksum();
    EXPECT_NE(p->Checksum, dwFirst);
}

} // namespace
