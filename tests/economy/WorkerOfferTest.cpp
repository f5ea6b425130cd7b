// What workers, buildings and infantry cost, and which worker offer a buyer takes.
#include "ResourceTestWorld.h"

#include "economy/WorkerOffers.h"
#include "match/Offers.h"

#include <gtest/gtest.h>

namespace {

class WorkerOfferTest : public ::testing::Test {
protected:
    WorkerOfferTest() { ResetOffers(); }
    ~WorkerOfferTest() override { ResetOffers(); }
    ResourceTestWorld world;
};

TEST_F(WorkerOfferTest, PriceOfAnOffer)
{
    // Qualities 50.0, 20 %, 40 and 10 %. In exact decimals 7 x (100 + 50 + 60 + 10) = 1540;
    // in single precision rounded toward zero 20 / 100 x 250 is 49.999996 and 40 / 100 x 150
    // 59.999996, so the price is 7 x (100 + 49 + 59 + 10) = 1526.
    AddOffer(50.0f, 0.0f, 40, 20, 10);
    EXPECT_EQ(GetWorkerOfferPrice(0), 1526);
    AddOffer(0.0f, 0.0f, 0, 0, 0);
    EXPECT_EQ(GetWorkerOfferPrice(1), 0);
    EXPECT_EQ(GetWorkerOfferPrice(2), 0);   // no such offer
    EXPECT_EQ(GetWorkerOfferPrice(-1), 0);
}

TEST_F(WorkerOfferTest, BuyerTakesTheDearestOfferHeCanPay)
{
    EXPECT_EQ(ChooseWorkerOffer(0), -1);   // no offers
    AddOffer(50.0f, 0.0f, 40, 20, 10);
    AddOffer(90.0f, 0.0f, 99, 99, 99);
    AddOffer(50.0f, 0.0f, 40, 20, 10);
    const int32_t nCheap = GetWorkerOfferPrice(0);
    const int32_t nDear = GetWorkerOfferPrice(1);
    ASSERT_LT(nCheap, nDear);
    const struct {
        int32_t nCredits;
        int nChoice;
    } rows[] = {
        {nCheap - 1, -1},
        {nCheap, 0},          // the first of the equally priced ones
        {nDear - 1, 0},
        {nDear, 1},
        {kUnlimitedStock, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.nCredits);
        g_aPlayers[2].m_anStocks[STOCK_CREDITS] = row.nCredits;
        EXPECT_EQ(ChooseWorkerOffer(2), row.nChoice);
    }
    EXPECT_EQ(ChooseWorkerOffer(8), -1);
}

TEST(PurchasePrices, BuildingsAndInfantryCostMoreTheMoreThePlayerHas)
{
    const struct {
        int32_t n, nBase, nBuilding, nMan;
    } rows[] = {
        {0, 1000, 3299, 1000},     // 1000 x 1.3 is 1299.99995 in single precision
        {2, 1000, 18899, 1920},    // 13000 x 1.3 is 16899.9994
        {3, 500, 37749, 2570},
        {4, 500, 65049, 4180},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.n);
        EXPECT_EQ(BuildingPrice(row.n, row.nBase), row.nBuilding);
        EXPECT_EQ(ManPrice(row.n, row.nBase), row.nMan);
    }
    // Huge counts do not wrap round to cheap prices.
    EXPECT_GT(BuildingPrice(1000, 1000), 0);
    EXPECT_GT(ManPrice(100000, 1000), 0);
}

TEST_F(WorkerOfferTest, PurchasePriceCountsTheKindAndTheTrucksBringingOne)
{
    const int nDepot = world.AddSpec(0, 0x104, 6, 1000);
    const int nOtherDepot = world.AddSpec(0, 0x105, 6, 1000);
    const int nTruck = world.AddSpec(0, 0x202);
    const int nRifleman = world.AddSpec(0, 0xC201, 5, 500);
    int n = -1;
    EXPECT_EQ(GetPurchasePrice(0, nDepot, &n), 3299);
    EXPECT_EQ(n, 0);
    world.Birth(0, nDepot);
    world.BirthTruck(0, nTruck, nDepot);
    world.BirthTruck(0, nTruck, nOtherDepot);
    EXPECT_EQ(GetPurchasePrice(0, nDepot, &n), 18899);
    EXPECT_EQ(n, 2);
    for (int i = 0; i < 3; ++i) world.Birth(0, nRifleman);
    EXPECT_EQ(GetPurchasePrice(0, nRifleman, &n), 2570);
    EXPECT_EQ(n, 3);
    EXPECT_EQ(GetPurchasePrice(0, 99, nullptr), -1);
}

TEST_F(WorkerOfferTest, ExtractorsCountByTheirProduct)
{
    // Two coal-mine records and an iron-ore mine: the coal mines count together.
    const int nCoalA = world.AddSpec(0, 0x20101, 6, 1000);
    const int nCoalB = world.AddSpec(0, 0x20101, 6, 1000);
    const int nOre = world.AddSpec(0, 0x20101, 6, 1000);
    g_aUnitSpecs[0][nCoalA].anTables[2][RESOURCE_COAL] = 40;
    g_aUnitSpecs[0][nCoalB].anTables[2][RESOURCE_COAL] = 60;
    g_aUnitSpecs[0][nOre].anTables[2][RESOURCE_IRON_ORE] = 40;
    const int nTruck = world.AddSpec(0, 0x202);
    world.Birth(0, nCoalB);
    world.Birth(0, nOre);
    world.BirthTruck(0, nTruck, nCoalB);
    EXPECT_EQ(CountPlayerBuildings(0, nCoalA), 2);
    EXPECT_EQ(CountPlayerBuildings(0, nOre), 1);
}

} // namespace
