// Resource stores and transfers: what one holder has, and the moves across a player's
// holdings that sales, purchases and gifts make.
#include "ResourceTestWorld.h"

#include "economy/Resources.h"
#include "match/ComponentData.h"
#include "match/GameRules.h"
#include "match/Player.h"

#include <gtest/gtest.h>

namespace {

class ResourceTest : public ::testing::Test {
protected:
    ResourceTest()
    {
        nSteelWorks = world.AddKindSpec(0, 0, kSteelWorksType);
        nCoalMine = world.AddKindSpec(0, 2, kMineType);
        nFactory = world.AddSpec(0, kFactoryType, 6);
        nLorry = world.AddSpec(0, kLorryType);
        nTanker = world.AddSpec(0, kTankerType);
    }
    int32_t& Stock(int nSlot) { return g_aPlayers[0].m_anStocks[nSlot]; }

    ResourceTestWorld world;
    int nSteelWorks = 0, nCoalMine = 0, nFactory = 0, nLorry = 0, nTanker = 0;
};

TEST_F(ResourceTest, OneHolderAnswersByItsRole)
{
    FakeHolder* pWorks = world.Producer(0, nSteelWorks, RESOURCE_STEEL, 0);
    pWorks->anRates[RESOURCE_COAL] = -5;
    pWorks->anReserves[RESOURCE_COAL] = 7;
    FakeHolder* pLorry = world.Truck(0, nLorry, RESOURCE_STEEL, 0);
    struct Row {
        CGameObject* pObject;
        int nCode;
        bool bProducer, bHas;
        int32_t nAmount;
    } rows[] = {
        {pWorks, RESOURCE_STEEL, true, true, 0},   // its product, whatever the amount
        {pWorks, RESOURCE_COAL, false, true, 7},   // an input in reserve
        {pWorks, RESOURCE_AMMO, false, false, 0},
        {pLorry, RESOURCE_STEEL, false, false, 0}, // carries steel, but none of it
        {nullptr, RESOURCE_STEEL, false, false, 0},
        {pWorks, 11, false, false, 0},             // no such code
        {pWorks, -1, false, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.nCode);
        EXPECT_EQ(IsProducerOf(row.pObject, row.nCode), row.bProducer);
        EXPECT_EQ(HasResource(row.pObject, row.nCode), row.bHas);
        EXPECT_EQ(GetResourceAmount(row.pObject, row.nCode), row.nAmount);
    }
    pLorry->nLoad = 12;
    EXPECT_TRUE(HasResource(pLorry, RESOURCE_STEEL));
    CGameObject* apAll[] = {pWorks, pLorry};
    EXPECT_EQ(SumResourceAmount(std::begin(apAll), std::end(apAll), 100, RESOURCE_COAL), 107);
}

TEST_F(ResourceTest, TakingFromOneHolderNeverGoesBelowNothing)
{
    FakeHolder* pMine = world.Producer(0, nCoalMine, RESOURCE_COAL, 30);
    EXPECT_EQ(TakeResourceFromBuilding(pMine, RESOURCE_COAL, 50), 30);
    EXPECT_EQ(pMine->nRemaining, 0);
    EXPECT_EQ(TakeResourceFromBuilding(pMine, RESOURCE_COAL, 50), 0);
    EXPECT_EQ(TakeResourceFromBuilding(pMine, RESOURCE_COAL, -5), 0);
    EXPECT_EQ(pMine->nRemaining, 0);

    // A plant hands out the reserve of an input; a reserve of a kind it does not consume is
    // not taken, and so not counted as taken either.
    FakeHolder* pFactory = world.Consumer(0, nFactory, RESOURCE_STEEL, 40);
    pFactory->anReserves[RESOURCE_FUEL] = 25;
    EXPECT_EQ(TakeResourceFromBuilding(pFactory, RESOURCE_STEEL, 15), 15);
    EXPECT_EQ(pFactory->anReserves[RESOURCE_STEEL], 25);
    EXPECT_EQ(TakeResourceFromBuilding(pFactory, RESOURCE_FUEL, 10), 0);
    EXPECT_EQ(pFactory->anReserves[RESOURCE_FUEL], 25);

    EXPECT_EQ(AddProductIfProducer(pMine, RESOURCE_COAL, 70), 70);
    EXPECT_EQ(pMine->nRemaining, 70);
    EXPECT_EQ(AddProductIfProducer(pMine, RESOURCE_STEEL, 70), 0);
    EXPECT_EQ(AddProductIfProducer(pFactory, RESOURCE_STEEL, 70), 0);
}

// Selling 100 steel: 30 from the building named, 70 from the steel works in shares
// int(60 x 70 / 80) = 52 and int(20 x 70 / 80) = 17, the missing 1 from the stock.
TEST_F(ResourceTest, SaleTakesTheNamedBuildingThenSharesThenTheStock)
{
    for (bool bNamedIsWorks : {true, false}) {
        SCOPED_TRACE(bNamedIsWorks);
        ResourceTestWorld local;
        const int nWorks = local.AddKindSpec(0, 0, kSteelWorksType);
        const int nFactorySpec = local.AddSpec(0, kFactoryType, 6);
        FakeHolder* pNamed = bNamedIsWorks ? local.Producer(0, nWorks, RESOURCE_STEEL, 30)
                                           : local.Consumer(0, nFactorySpec, RESOURCE_STEEL, 30);
        FakeHolder* pA = local.Producer(0, nWorks, RESOURCE_STEEL, 60);
        FakeHolder* pB = local.Producer(0, nWorks, RESOURCE_STEEL, 20);
        g_aPlayers[0].m_anStocks[STOCK_STEEL] = 1000;

        EXPECT_EQ(TakeResourceForSale(RESOURCE_STEEL, 100, 0, pNamed->m_oi), 100);
        EXPECT_EQ(GetResourceAmount(pNamed, RESOURCE_STEEL), 0);
        EXPECT_EQ(pA->nRemaining, 60 - 52);
        EXPECT_EQ(pB->nRemaining, 20 - 17);
        EXPECT_EQ(g_aPlayers[0].m_anStocks[STOCK_STEEL], 999);
    }
}

TEST_F(ResourceTest, SaleFromTheStockAloneEmptiesIt)
{
    Stock(STOCK_STEEL) = 40;
    EXPECT_EQ(TakeResourceForSale(RESOURCE_STEEL, 100, 0, kNoObject), 40);
    EXPECT_EQ(Stock(STOCK_STEEL), 0);
    EXPECT_EQ(TakeResourceForSale(RESOURCE_STEEL, 100, 0, kNoObject), 0);
    // Codes without a stock have nothing to give.
    EXPECT_EQ(TakeResourceForSale(RESOURCE_COAL, 100, 0, kNoObject), 0);
}

TEST_F(ResourceTest, SaleTakesWhatTheSharesLeftFromTheTransporters)
{
    // Producers hold 5 and 5 of 20 wanted and give both; the transporters give of the other
    // 10 in proportion to their loads: int(30 x 10 / 40) = 7 and int(10 x 10 / 40) = 2.
    FakeHolder* pA = world.Producer(0, nSteelWorks, RESOURCE_STEEL, 5);
    FakeHolder* pB = world.Producer(0, nSteelWorks, RESOURCE_STEEL, 5);
    FakeHolder* pLorry1 = world.Truck(0, nLorry, RESOURCE_STEEL, 30);
    FakeHolder* pLorry2 = world.Truck(0, nLorry, RESOURCE_STEEL, 10);
    EXPECT_EQ(TakeResourceForSale(RESOURCE_STEEL, 20, 0, kNoObject), 19);
    EXPECT_EQ(pA->nRemaining + pB->nRemaining, 0);
    EXPECT_EQ(pLorry1->nLoad, 23);
    EXPECT_EQ(pLorry2->nLoad, 8);
}

TEST_F(ResourceTest, SaleSharesOfLargeStoresDoNotOverflow)
{
    // The share's product 2 000 000 000 x 1 500 000 000 passes 32 bits.
    FakeHolder* pA = world.Producer(0, nSteelWorks, RESOURCE_STEEL, 2000000000);
    FakeHolder* pB = world.Producer(0, nSteelWorks, RESOURCE_STEEL, 1000000000);
    EXPECT_EQ(TakeResourceForSale(RESOURCE_STEEL, 1500000000, 0, kNoObject), 1500000000);
    EXPECT_EQ(pA->nRemaining, 1000000000);
    EXPECT_EQ(pB->nRemaining, 500000000);
}

TEST_F(ResourceTest, UnlimitedStockCoversAnyWithdrawalAndStaysUnlimited)
{
    Stock(STOCK_STEEL) = kUnlimitedStock;
    EXPECT_EQ(TakeResourceForSale(RESOURCE_STEEL, 500000, 0, kNoObject), 500000);
    EXPECT_EQ(MoveResource(RESOURCE_STEEL, kNoObject, 70000, 0, 0), 0);
    EXPECT_EQ(TakeFromPlayerStock(RESOURCE_STEEL, 0, 12), 12);
    EXPECT_EQ(Stock(STOCK_STEEL), kUnlimitedStock);
}

TEST_F(ResourceTest, BuyingStoresInProducersElseInTheStock)
{
    // No coal mine: coal cannot be stored anywhere.
    EXPECT_EQ(StoreBoughtResource(RESOURCE_COAL, 10, 0, kNoObject), 0);
    // No steel works: the stock takes it.
    EXPECT_EQ(StoreBoughtResource(RESOURCE_STEEL, 10, 0, kNoObject), 10);
    EXPECT_EQ(Stock(STOCK_STEEL), 10);
    // No power station and no stock for power: nothing is stored, nothing counts as bought.
    EXPECT_EQ(StoreBoughtResource(RESOURCE_POWER, 10, 0, kNoObject), 0);

    // Three steel works get 3 each; the whole 10 counts as stored.
    FakeHolder* apWorks[] = {world.Producer(0, nSteelWorks, RESOURCE_STEEL, 0),
                             world.Producer(0, nSteelWorks, RESOURCE_STEEL, 0),
                             world.Producer(0, nSteelWorks, RESOURCE_STEEL, 0)};
    EXPECT_EQ(StoreBoughtResource(RESOURCE_STEEL, 10, 0, kNoObject), 10);
    for (FakeHolder* p : apWorks) EXPECT_EQ(p->nRemaining, 3);
    // The building named takes the whole amount.
    EXPECT_EQ(StoreBoughtResource(RESOURCE_STEEL, 10, 0, apWorks[1]->m_oi), 10);
    EXPECT_EQ(apWorks[1]->nRemaining, 13);
    EXPECT_EQ(Stock(STOCK_STEEL), 10);
}

TEST_F(ResourceTest, GiftTakesFromTheRichestProducerFirst)
{
    FakeHolder* pPoor = world.Producer(0, nSteelWorks, RESOURCE_STEEL, 10);
    FakeHolder* pRich = world.Producer(0, nSteelWorks, RESOURCE_STEEL, 50);
    EXPECT_EQ(MoveResource(RESOURCE_STEEL, kNoObject, 30, 0, 0), 0);
    EXPECT_EQ(pRich->nRemaining, 20);
    EXPECT_EQ(pPoor->nRemaining, 10);
    // A named building that holds the code gives alone: what it lacks is not moved.
    EXPECT_EQ(MoveResource(RESOURCE_STEEL, pPoor->m_oi, 25, 0, 0), 15);
    EXPECT_EQ(pPoor->nRemaining, 0);
}

TEST_F(ResourceTest, NegativeGiftGoesToTheFirstPlaceThatTakesIt)
{
    // No steel works and no plant: a transporter carrying steel takes it when transporters
    // count, else the stock.
    FakeHolder* pLorry = world.Truck(0, nLorry, RESOURCE_STEEL, 0);
    FakeHolder* pCoalLorry = world.Truck(0, nLorry, RESOURCE_COAL, 0);
    Stock(STOCK_STEEL) = 5;
    EXPECT_EQ(MoveResource(RESOURCE_STEEL, kNoObject, -50, 0, 1), 0);
    EXPECT_EQ(pLorry->nLoad, 50);
    EXPECT_EQ(pCoalLorry->nLoad, 0);
    EXPECT_EQ(MoveResource(RESOURCE_STEEL, kNoObject, -50, 0, 0), 0);
    EXPECT_EQ(pLorry->nLoad, 50);
    EXPECT_EQ(Stock(STOCK_STEEL), 55);
    // Fuel goes to the tankers, not the lorries.
    FakeHolder* pTanker = world.Truck(0, nTanker, RESOURCE_FUEL, 0);
    FakeHolder* pFuelLorry = world.Truck(0, nLorry, RESOURCE_FUEL, 0);
    EXPECT_EQ(MoveResource(RESOURCE_FUEL, kNoObject, -8, 0, 1), 0);
    EXPECT_EQ(pTanker->nLoad, 8);
    EXPECT_EQ(pFuelLorry->nLoad, 0);
}

TEST_F(ResourceTest, GiftWalksTheBuildingChainInItsOrder)
{
    // No producer of coal: the plants that consume it give, in building chain order (the
    // newest building first), until the gift is covered.
    FakeBuilding* pOlder = world.Consumer<FakeBuilding>(0, nFactory, RESOURCE_COAL, 10);
    FakeBuilding* pNewer = world.Consumer<FakeBuilding>(0, nFactory, RESOURCE_COAL, 20);
    ASSERT_EQ(g_aPlayers[0].GetFirstBuilding(), pNewer);
    EXPECT_EQ(MoveResource(RESOURCE_COAL, kNoObject, 25, 0, 0), 0);
    EXPECT_EQ(pNewer->anReserves[RESOURCE_COAL], 0);
    EXPECT_EQ(pOlder->anReserves[RESOURCE_COAL], 5);
    EXPECT_EQ(MoveResource(RESOURCE_COAL, kNoObject, 25, 0, 1), 20);
    EXPECT_EQ(pOlder->anReserves[RESOURCE_COAL], 0);
}

TEST_F(ResourceTest, NegativeGiftGoesToTheFirstPlantThatConsumesIt)
{
    // No steel works: the first plant in the chain that consumes steel takes all 50, before
    // any transporter or the stock.
    FakeBuilding* pFactory = world.Consumer<FakeBuilding>(0, nFactory, RESOURCE_STEEL, 0);
    world.Producer<FakeBuilding>(0, nCoalMine, RESOURCE_COAL, 0);
    FakeHolder* pLorry = world.Truck(0, nLorry, RESOURCE_STEEL, 0);
    EXPECT_EQ(MoveResource(RESOURCE_STEEL, kNoObject, -50, 0, 1), 0);
    EXPECT_EQ(pFactory->anReserves[RESOURCE_STEEL], 50);
    EXPECT_EQ(pLorry->nLoad, 0);
    EXPECT_EQ(Stock(STOCK_STEEL), 0);
}

TEST_F(ResourceTest, GiftOfWhatThePlayerLacksMovesNothing)
{
    EXPECT_EQ(MoveResource(RESOURCE_COAL, kNoObject, 40, 0, 1), 40);
    EXPECT_EQ(MoveResource(RESOURCE_COAL, kNoObject, 0, 0, 1), 0);
    EXPECT_EQ(MoveResource(RESOURCE_COAL, kNoObject, 40, 9, 1), 40);
}

TEST_F(ResourceTest, AnotherPlayersBuildingIsNeverTouched)
{
    const int nTheirWorks = world.AddKindSpec(1, 0, kSteelWorksType);
    FakeHolder* pTheirs = world.Producer(1, nTheirWorks, RESOURCE_STEEL, 500);
    Stock(STOCK_STEEL) = 0;
    EXPECT_EQ(MoveResource(RESOURCE_STEEL, pTheirs->m_oi, 100, 0, 1), 100);
    EXPECT_EQ(TakeResourceForSale(RESOURCE_STEEL, 100, 0, pTheirs->m_oi), 0);
    EXPECT_EQ(StoreBoughtResource(RESOURCE_STEEL, 100, 0, pTheirs->m_oi), 100);
    EXPECT_EQ(pTheirs->nRemaining, 500);
    EXPECT_EQ(Stock(STOCK_STEEL), 100);
}

TEST_F(ResourceTest, DestroyedHoldersAreSkipped)
{
    FakeHolder* pGone = world.Producer(0, nSteelWorks, RESOURCE_STEEL, 80);
    pGone->State |= STATE_DESTROYED;
    FakeHolder* pLorry = world.Truck(0, nLorry, RESOURCE_STEEL, 10);
    pLorry->State |= STATE_DESTROYED;
    EXPECT_EQ(TakeResourceForSale(RESOURCE_STEEL, 50, 0, pGone->m_oi), 0);
    EXPECT_EQ(MoveResource(RESOURCE_STEEL, kNoObject, 50, 0, 1), 50);
    EXPECT_EQ(pGone->nRemaining, 80);
    EXPECT_EQ(pLorry->nLoad, 10);
}

TEST_F(ResourceTest, TransportersGiveInProportionToTheirLoads)
{
    FakeHolder* pLorry = world.Truck(0, nLorry, RESOURCE_FUEL, 30);
    FakeHolder* pTanker = world.Truck(0, nTanker, RESOURCE_FUEL, 10);
    world.Truck(0, nLorry, RESOURCE_STEEL, 99);
    EXPECT_EQ(TakeResourceFromTransporters(RESOURCE_FUEL, 0, 20), 20);
    EXPECT_EQ(pLorry->nLoad, 15);
    EXPECT_EQ(pTanker->nLoad, 5);
    EXPECT_EQ(TakeResourceFromTransporters(RESOURCE_FUEL, 0, 100), 20);
    EXPECT_EQ(TakeResourceFromTransporters(RESOURCE_FUEL, 0, 100), 0);
    EXPECT_EQ(TakeResourceFromTransporters(RESOURCE_FUEL, 0, 0), 0);
}

TEST(ResourceCodes, StockSlotsAndNames)
{
    const struct {
        int nCode, nSlot, nText;
    } rows[] = {{2, STOCK_AMMO, 59}, {3, STOCK_STEEL, 62}, {8, STOCK_FUEL, 42}, {6, -1, 904},
                {9, -1, 128},        {0, -1, 903},         {10, -1, 906},       {11, -1, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.nCode);
        EXPECT_EQ(GetStockSlotOfCode(row.nCode), row.nSlot);
        if (row.nCode < kResourceCodes) {
            EXPECT_EQ(g_aResourceInfo[row.nCode].nText, row.nText);
        }
    }
}

TEST(ResourceCapacities, FuelAndAmmunitionOfUnitRecords)
{
    WeaponRecord gun, rocket;
    gun.nValue1 = 3;     // weight of one shot
    rocket.nValue1 = 25;
    DesignRecord design;
    design.nFuel = 140;
    auto make = [&](int32_t nType, int16_t nDesignKind, int nWeapons) {
        UnitSpec spec;
        spec.nTypeCode = nType;
        spec.nDesignKind = nDesignKind;
        spec.nWeaponCount = int16_t(nWeapons);
        spec.pDesign = nDesignKind == 5 ? &design : nullptr;
        spec.apWeapons[0] = &gun;
        spec.apWeapons[1] = &rocket;
        spec.anAmmunition[0] = 100;
        spec.anAmmunition[1] = 4;
        return spec;
    };
    CGameSettings settings = g_GameRules.GetSettings();
    settings.m_nPlayStyle = 1;
    settings.m_nUnitAmmo = 10;
    g_GameRules.SetSettings(settings);
    const struct {
        int32_t nType;
        int16_t nDesignKind;
        int nWeapons;
        int32_t nFuel, nAmmo;
    } rows[] = {
        {0x1A01, 0, 2, 50, 400},       // not built from parts: 50 fuel, 200 a weapon
        {0x1A01, 0, 0, 50, 0},
        {0x203, 5, 2, 1140, 20000},    // the repair vehicle
        {0x80201, 5, 2, 1140, 30000},  // the supply ship
        {0x205, 5, 1, 140, 6000},      // the mine layer
        {0x80202, 5, 1, 140, 0},
        {0xA01, 5, 2, 140, 3 * 100 + 25 * 4},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.nType);
        const UnitSpec spec = make(row.nType, row.nDesignKind, row.nWeapons);
        EXPECT_EQ(GetSpecFuelCapacity(&spec), row.nFuel);
        EXPECT_EQ(GetSpecAmmoCapacity(&spec), row.nAmmo);
    }
    // With the ammunition at its maximum every weapon carries 20 shots.
    settings.m_nUnitAmmo = 20;
    g_GameRules.SetSettings(settings);
    const UnitSpec designed = make(0xA01, 5, 2);
    EXPECT_EQ(GetSpecAmmoCapacity(&designed), 3 * 20 + 25 * 20);
    EXPECT_EQ(GetSpecFuelCapacity(nullptr), 0);
    EXPECT_EQ(GetSpecAmmoCapacity(nullptr), 0);
    ResetGameRules();
}

} // namespace
