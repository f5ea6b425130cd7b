// The computer player's base development: what it buys in which order and by division,
// its turret purchases, its trade amounts, its choice of domains and attack slots, its
// defence sites and the binding of a truck to a deposit (our command 126).
#include "AIBaseTestWorld.h"

#include "ai/AIBaseSupport.h"
#include "economy/Deposits.h"
#include "economy/Trade.h"
#include "landscape/LandscapeFile.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/CommandValidator.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "movement/GridCell.h"
#include "movement/RouteGraph.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace aibasetest;

namespace {

// ---- purchases by DevelopBase -----------------------------------------------------------

struct PurchaseCase {
    const char* pszWhat;
    int nDivision;
    std::vector<int> have;      // finished buildings
    std::vector<int> trucks;    // trucks on their way, carrying these
    int nBought;                // the building bought, -1 none
    bool bNoDoor = false;
    bool bDearFactory = false;
};

const std::vector<int> kAllProducts = {kSpecCoal, kSpecRefinery, kSpecPower, kSpecIron,
                                       kSpecPhosnit, kSpecSteel, kSpecAmmo};
std::vector<int> With(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class DevelopBaseTest : public AIBaseWorld, public ::testing::WithParamInterface<PurchaseCase> {};

TEST_P(DevelopBaseTest, BuysAtMostOneBuildingInItsOrder)
{
    const PurchaseCase& c = GetParam();
    Division(c.nDivision);
    for (int nSpec : c.have) ASSERT_NE(Have(nSpec), nullptr);
    for (int nSpec : c.trucks) TruckWith(nSpec);
    if (c.bDearFactory) g_aUnitSpecs[kAI][kSpecFactory].nPrice = 900000000;
    if (c.bNoDoor) m_pDoor->State |= STATE_DESTROYED;  // a destroyed door is no way in
    const std::vector<int> before = TruckLoads();
    m_pAI->DevelopBase();
    EXPECT_EQ(NewLoad(before), c.nBought);
    EXPECT_LE(TruckLoads().size(), before.size() + 1);
    if (c.nBought >= 0) {
        // The new truck was sent to a site at once.
        const ConstructionTruck* t = g_aPlayers[kAI].GetFirstConstructionTruck();
        while (t && t->m_pNextTruck) t = t->m_pNextTruck;
        bool bSited = false;
        for (const ConstructionTruck* u = g_aPlayers[kAI].GetFirstConstructionTruck(); u; u = u->m_pNextTruck)
            if (u->m_pBuildingSpec && u->m_pBuildingSpec->nIndex == c.nBought && u->m_bBuildPosSet) bSited = true;
        EXPECT_TRUE(bSited);
    }
}

const std::vector<int> kAllTwice = With(With(kAllProducts, {kSpecCoal, kSpecIron, kSpecPhosnit}), {});

INSTANTIATE_TEST_SUITE_P(
    Cases, DevelopBaseTest,
    ::testing::Values(
        PurchaseCase{"nothing yet: coal first", 3, {}, {}, kSpecCoal},
        PurchaseCase{"coal stands: the refinery next", 3, {kSpecCoal}, {}, kSpecRefinery},
        PurchaseCase{"a truck on its way counts as its building", 3, {}, {kSpecCoal}, kSpecRefinery},
        PurchaseCase{"every product once, division 3: a second coal mine", 3, kAllProducts, {}, kSpecCoal},
        PurchaseCase{"coal twice: iron ore before phosnit", 3, With(kAllProducts, {kSpecCoal}), {}, kSpecIron},
        PurchaseCase{"coal and iron ore twice: phosnit", 3, With(kAllProducts, {kSpecCoal, kSpecIron}), {},
                     kSpecPhosnit},
        PurchaseCase{"division 4: one mine each is enough, a factory", 4, kAllProducts, {}, kSpecFactory},
        PurchaseCase{"division 5: one mine each is enough, a factory", 5, kAllProducts, {}, kSpecFactory},
        PurchaseCase{"a failed factory purchase ends the step", 5, kAllProducts, {}, -1, false, true},
        PurchaseCase{"factory stands, no hanger or shipyard wanted: the depot", 3,
                     With(kAllTwice, {kSpecFactory}), {}, kSpecYard},
        PurchaseCase{"one power station of two at division 3", 3, With(kAllTwice, {kSpecFactory, kSpecYard}), {},
                     kSpecPower},
        PurchaseCase{"a power station truck counts", 3, With(kAllTwice, {kSpecFactory, kSpecYard}), {kSpecPower},
                     -1},
        PurchaseCase{"all there: products 0, 1 and 10 are never bought", 3,
                     With(kAllTwice, {kSpecFactory, kSpecYard, kSpecPower}), {}, -1},
        PurchaseCase{"division 1 wants three power stations", 1,
                     With(With(kAllTwice, {kSpecFactory, kSpecYard, kSpecPower}), {kSpecCoal, kSpecIron, kSpecPhosnit}),
                     {}, kSpecPower},
        PurchaseCase{"without an entry door nothing is bought", 3, {}, {}, -1, true}),
    [](const ::testing::TestParamInfo<PurchaseCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(AIBaseWorld, StepByStepABaseGrowsWholeAndThenStops)
{
    // One building per step while the trucks drive: every missing product from coal down,
    // the second mines, the factory, the depot, the second power station, then nothing.
    const std::vector<int> want = {kSpecCoal,    kSpecRefinery, kSpecPower,   kSpecIron,    kSpecPhosnit,
                                   kSpecSteel,   kSpecAmmo,     kSpecCoal,    kSpecIron,    kSpecPhosnit,
                                   kSpecFactory, kSpecYard,     kSpecPower,   -1,           -1};
    std::vector<int> got;
    for (size_t i = 0; i < want.size(); ++i) {
        const std::vector<int> before = TruckLoads();
        m_pAI->DevelopBase();
        got.push_back(NewLoad(before));
    }
    EXPECT_EQ(got, want);
    // Every bought truck has its site; the plan holds one entry for each.
    int nTrucks = 0;
    for (const ConstructionTruck* t = g_aPlayers[kAI].GetFirstConstructionTruck(); t; t = t->m_pNextTruck) {
        ++nTrucks;
        EXPECT_TRUE(t->m_bBuildPosSet);
        EXPECT_NE(g_aPlayers[kAI].m_pBasePlan->FindEntryByObject(t->m_oi), nullptr);
    }
    EXPECT_EQ(nTrucks, 13);
}

// An oil well: a mine of its own kind whose product (oil) no other building makes. Once it
// stands, oil is there; before, it is the missing product.
class OilWellWorld : public AIBaseWorld {
protected:
    void SetUp() override
    {
        AIBaseWorld::SetUp();
        UnitSpec& well = g_aUnitSpecs[kAI][kSpecOdd];
        well.nTypeCode = 0x20101;
        well.anTables[2][1] = well.anTables[2][10] = 0;
        well.anTables[2][7] = 10;
        g_aUnitSpecs[kAI][kSpecRefinery].anTables[2][7] = 0;
        for (int nSpec : With(kAllTwice, {kSpecFactory, kSpecYard, kSpecPower})) ASSERT_NE(Have(nSpec), nullptr);
    }
};

TEST_F(OilWellWorld, WithoutAWellOilIsMissing)
{
    const std::vector<int> before = TruckLoads();
    m_pAI->DevelopBase();
    EXPECT_EQ(NewLoad(before), kSpecOdd);
}

TEST_F(OilWellWorld, AStandingWellIsNotBoughtAgain)
{
    ASSERT_NE(Have(kSpecOdd), nullptr);
    const std::vector<int> before = TruckLoads();
    m_pAI->DevelopBase();
    EXPECT_EQ(NewLoad(before), -1);
}

TEST_F(AIBaseWorld, StockTakingKeepsTheFirstBuildingOfEachKind)
{
    const CGameObject* pCoal = Have(kSpecCoal);
    Have(kSpecCoal);
    const CGameObject* pSteel = Have(kSpecSteel);
    const CGameObject* pFactory = Have(kSpecFactory);
    m_pAI->DevelopBase();
    EXPECT_EQ(m_pAI->m_aoiStandardBuilding[2], pCoal->m_oi);
    EXPECT_EQ(m_pAI->m_aoiStandardBuilding[0], pSteel->m_oi);
    EXPECT_EQ(m_pAI->m_oiVehicleFactory, pFactory->m_oi);
    EXPECT_EQ(m_pAI->m_oiEntryDoor, m_pDoor->m_oi);
    EXPECT_EQ(m_pAI->m_aoiStandardBuilding[3], kNoObject);
}

// Each start of a level has an entry door of its own unit record: the player's door is his
// whichever of them it is.
TEST_F(AIBaseWorld, TheEntryDoorIsThePlayersWhicheverDoorRecordItIs)
{
    const int nOther = kBaseSpecCount;
    g_aUnitSpecs[kAI][nOther] = g_aUnitSpecs[kAI][kSpecDoor];
    g_aUnitSpecs[kAI][nOther].nIndex = nOther;
    g_anUnitSpecCount[kAI] = kBaseSpecCount + 1;
    ResetSpecIndex();
    m_pDoor->State |= STATE_DESTROYED;
    const CGameObject* pDoor = Raise(m_oiNext++, kAI, nOther, 1500.0f, 1300.0f);
    ASSERT_NE(pDoor, nullptr);
    g_aPlayers[kAI].m_anStocks[STOCK_CREDITS] = 0;
    m_pAI->DevelopBase();
    EXPECT_EQ(m_pAI->m_oiEntryDoor, pDoor->m_oi);
    g_anUnitSpecCount[kAI] = kBaseSpecCount;
}

TEST_F(AIBaseWorld, AnIdleTruckWithoutASiteGetsOne)
{
    ConstructionTruck* pTruck = TruckWith(kSpecSteel);
    ASSERT_FALSE(pTruck->m_bBuildPosSet);
    g_aPlayers[kAI].m_anStocks[STOCK_CREDITS] = 0;   // nothing is bought in the step
    m_pAI->DevelopBase();
    EXPECT_TRUE(pTruck->m_bBuildPosSet);
    EXPECT_NE(g_aPlayers[kAI].m_pBasePlan->FindEntryByObject(pTruck->m_oi), nullptr);
}

TEST_F(AIBaseWorld, WantsFactoryAndHangerByDomainAndCredits)
{
    struct Case {
        int nPrimary, nSecondary;
        int32_t nCredits;
        bool bFactory, bHanger;
    } cases[] = {
        {0, 2, 0, true, false},          {2, 0, 0, false, true},
        {1, 0, 46000, false, false},     {1, 0, 46001, true, false},
        {1, 2, 50000, false, false},     {1, 2, 50001, false, true},
        {1, 0, -1, true, false},         // unlimited credits are above every threshold
    };
    for (const Case& c : cases) {
        m_pAI->m_anDomain[0] = c.nPrimary;
        m_pAI->m_anDomain[1] = c.nSecondary;
        g_aPlayers[kAI].m_anStocks[STOCK_CREDITS] = c.nCredits;
        EXPECT_EQ(m_pAI->WantsVehicleFactory(), c.bFactory) << c.nPrimary << " " << c.nSecondary << " " << c.nCredits;
        EXPECT_EQ(m_pAI->WantsHanger(), c.bHanger) << c.nPrimary << " " << c.nSecondary << " " << c.nCredits;
    }
}

// ---- purchases of units -------------------------------------------------------------------

TEST_F(AIBaseWorld, TurretLimitByDivisionAndADestroyedTurretMakesRoom)
{
    const std::pair<int, int> limits[] = {{1, 25}, {2, 19}, {3, 14}, {4, 10}, {5, 7}};
    for (const auto& [nDivision, nLimit] : limits) {
        SCOPED_TRACE(nDivision);
        Division(nDivision);
        m_pAI->m_nTurretsBought = nLimit;
        EXPECT_EQ(m_pAI->BuyUnit(kSpecTurret), kNoObject);
        EXPECT_EQ(m_pAI->m_nTurretsBought, nLimit);
        m_pAI->OnTurretDestroyed();
        const uint16_t oi = m_pAI->BuyUnit(kSpecTurret);
        EXPECT_NE(oi, kNoObject);
        EXPECT_EQ(m_pAI->m_nTurretsBought, nLimit);
    }
    m_pAI->m_nTurretsBought = 0;
    m_pAI->OnTurretDestroyed();
    EXPECT_EQ(m_pAI->m_nTurretsBought, 0);
}

TEST_F(AIBaseWorld, TurretsAlternateBetweenGroundAndAirDesigns)
{
    // Air first (the toggle starts clear), then ground, then air again.
    const int32_t expected[] = {1, 0, 1};
    for (int32_t nToggle : expected) {
        m_pAI->BuyUnitOfType(0x8801);
        EXPECT_EQ(m_pAI->m_bTurretDomainToggle, nToggle);
    }
}

TEST_F(AIBaseWorld, BuyUnitRefusesBadSpecsAndWhatItCannotAfford)
{
    EXPECT_EQ(m_pAI->BuyUnit(-1), kNoObject);
    EXPECT_EQ(m_pAI->BuyUnit(kBaseSpecCount), kNoObject);
    EXPECT_EQ(m_pAI->BuyUnitOfType(0x12345), kNoObject);
    // The panel price of a first unit: (300 + 0) x 1.3 + 2000, 2390 in decimals, but 2389
    // here: 1.3 is just below 1.3 in single precision and the sum truncates.
    g_aPlayers[kAI].m_anStocks[STOCK_CREDITS] = 2388;
    EXPECT_EQ(m_pAI->BuyUnit(kSpecArmed), kNoObject);
    g_aPlayers[kAI].m_anStocks[STOCK_CREDITS] = 2389;
    const uint16_t oi = m_pAI->BuyUnit(kSpecArmed);
    ASSERT_NE(oi, kNoObject);
    EXPECT_EQ(GetGameObject(oi)->m_wPlayer, kAI);
    // The message carries the base price: 300 paid.
    EXPECT_EQ(g_aPlayers[kAI].m_anStocks[STOCK_CREDITS], 2089);
}

TEST_F(AIBaseWorld, CountPowerStationsCountsTrucksCarryingOne)
{
    Have(kSpecPower);
    TruckWith(kSpecPower);
    TruckWith(kSpecCoal);
    EXPECT_EQ(CountPowerStations(kAI, kSpecPower, kSpecTruck), 2);
    EXPECT_EQ(CountPowerStations(kAI, kSpecPower, -1), 1);
    EXPECT_EQ(CountPowerStations(9, kSpecPower, kSpecTruck), 0);
}

// ---- trade --------------------------------------------------------------------------------

ResourceVector Stocks(std::initializer_list<int32_t> values)
{
    ResourceVector v;
    v.Clear();
    int i = 0;
    for (int32_t n : values) v.an[i++] = n;
    return v;
}

TEST(AITradeAmounts, SalesKeepTheReserves)
{
    struct Case {
        const char* pszWhat;
        ResourceVector stocks;
        int nSplit, nWhole;
        std::vector<int32_t> want;
    } cases[] = {
        {"200 000 steel: none sold", Stocks({200000, 0, 0, 0, 0, 0, 0}), 220000, 70000, {0, 0, 0, 0, 0, 0, 0}},
        {"280 000 steel: 10 000 sold", Stocks({280000, 0, 0, 0, 0, 0, 0}), 220000, 70000, {10000, 0, 0, 0, 0, 0, 0}},
        {"the rest above the whole reserve", Stocks({0, 226000, 80000, 999999, 70001, 69999, 100000}), 220000, 70000,
         {0, 1000, 10000, 0, 1, 0, 30000}},
        {"no reserves: a sixth of steel, all the rest", Stocks({60, 61, 5, 7, 1, 2, 3}), 0, 0, {10, 10, 5, 0, 1, 2, 3}},
        {"divisions truncate toward zero", Stocks({220005, 219999, 0, 0, 0, 0, 0}), 220000, 70000,
         {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const ResourceVector v = AISaleAmounts(c.stocks, c.nSplit, c.nWhole);
        EXPECT_EQ(std::vector<int32_t>(v.an, v.an + kResourceVectorSlots), c.want) << c.pszWhat;
    }
}

TEST(AITradeAmounts, PurchasesFillTheStoresFromCreditsAbove150000)
{
    struct Case {
        const char* pszWhat;
        int32_t nCredits;
        int32_t anRemaining[3];
        bool bSent;
        std::vector<int32_t> want;   // steel, ammunition, fuel
    } cases[] = {
        {"150 000 credits: nothing", 150000, {0, 0, 0}, false, {0, 0, 0}},
        {"steel works holding 50 000 takes the whole budget", 160000, {50000, 0, 0}, true, {50000, 0, 0}},
        {"stores full: a purchase of nothing", 900000, {100000, 20000, 1000}, true, {0, 0, 0}},
        {"budget left: all three", 900000, {0, 5000, 0}, true, {100000, 15000, 1000}},
        {"no steel works: the ammunition works first", 160000, {-1, 0, 0}, true, {0, 20000, 0}},
        {"overfull stores ask for nothing", 900000, {200000, 30000, 5000}, true, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        ResourceVector v;
        EXPECT_EQ(AIPurchaseAmounts(c.nCredits, c.anRemaining, &v), c.bSent) << c.pszWhat;
        EXPECT_EQ((std::vector<int32_t>{v.an[VEC_STEEL], v.an[VEC_AMMO], v.an[VEC_FUEL]}), c.want) << c.pszWhat;
        EXPECT_EQ(v.an[VEC_POWER] + v.an[VEC_COAL] + v.an[VEC_IRON_ORE] + v.an[VEC_PHOSNIT], 0) << c.pszWhat;
    }
}

// ---- economy upkeep ----------------------------------------------------------------------

TEST(AILandSupport, TankersLorriesAndRepairVehiclesFromAnIdleFactory)
{
    struct Case {
        const char* pszWhat;
        int nLorries, nTankers, nRepair, nArmed, nDivision;
        bool bIdle;
        int32_t nWant;
    } cases[] = {
        {"1 tanker, 3 lorries: a tanker", 3, 1, 0, 0, 3, true, 0x204},
        {"2 tankers, 3 lorries, division 3: a lorry", 3, 2, 0, 0, 3, true, 0x201},
        {"5 lorries are enough at division 3", 5, 2, 0, 0, 3, true, 0},
        {"division 2 wants 8 lorries", 5, 2, 0, 0, 2, true, 0x201},
        {"a busy factory builds nothing, a repair vehicle neither", 3, 1, 0, 60, 3, false, 0},
        {"30 armed objects: 2 repair vehicles are enough", 8, 2, 2, 30, 1, true, 0},
        {"30 armed objects and 1 repair vehicle: another", 8, 2, 1, 30, 1, true, 0x203},
        {"29 armed objects: 1 is enough", 8, 2, 1, 29, 1, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AIChooseLandSupport(c.nLorries, c.nTankers, c.nRepair, c.nArmed, c.nDivision, c.bIdle), c.nWant)
            << c.pszWhat;
}

// Only tankers carry fuel: a factory order held for fuel with no tanker left would hold the
// factory for good, and the tanker waits for an idle factory. The tanker needs 48 fuel; the
// order on the factory still needs what has not been moved into it.
TEST(AILandSupport, WithNoTankerLeftAnOrderHeldForFuelGivesWayToATankerOrOneIsBought)
{
    struct Case {
        const char* pszWhat;
        int nTankers;
        bool bTankerOnOrder;
        int32_t nStill, nMoved, nReserve;
        AICarrierStep want;
    } cases[] = {
        {"40 moved, 8 held: the tanker goes first", 0, false, 10, 40, 8, AI_CARRIER_FIRST},
        {"exactly the tanker's 48 between them", 0, false, 30, 20, 28, AI_CARRIER_FIRST},
        {"one short of the tanker's 48: bought", 0, false, 30, 20, 27, AI_CARRIER_BUY},
        {"nothing moved, 7 held of 50: bought", 0, false, 50, 0, 7, AI_CARRIER_BUY},
        {"the reserve finishes the order: nothing", 0, false, 10, 40, 10, AI_CARRIER_NONE},
        {"the tanker on order waits for fuel: bought", 0, true, 43, 5, 0, AI_CARRIER_BUY},
        {"the tanker on order has its fuel: nothing", 0, true, 20, 28, 20, AI_CARRIER_NONE},
        {"an idle factory (no fuel still needed) is given the tanker order itself", 0, false, 0, 0, 0, AI_CARRIER_NONE},
        {"a tanker left brings the fuel", 1, false, 50, 0, 7, AI_CARRIER_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AIChooseTankerStep(c.nTankers, c.bTankerOnOrder, c.nStill, c.nMoved, c.nReserve, 48), c.want)
            << c.pszWhat;
}

// Lorries carry the steel and the ammunition: a factory order held for either with no lorry
// left waits for good (a lorry order waits for an idle factory). The lorry is built of 300
// steel; the order still needs what has not been moved into it.
TEST(AILandSupport, WithNoLorryLeftAnOrderHeldForSteelOrAmmunitionGivesWayToALorryOrOneIsBought)
{
    struct Case {
        const char* pszWhat;
        int nLorries;
        bool bLorryOnOrder;
        int32_t nSteelStill, nSteelMoved, nSteelReserve, nAmmoStill, nAmmoReserve;
        AICarrierStep want;
    } cases[] = {
        {"1,978 steel still, 22 moved, 290 held: the lorry goes first", 0, false, 1978, 22, 290, 0, 0, AI_CARRIER_FIRST},
        {"exactly the lorry's 300 between them", 0, false, 500, 100, 200, 0, 0, AI_CARRIER_FIRST},
        {"one short of the lorry's 300: bought", 0, false, 500, 100, 199, 0, 0, AI_CARRIER_BUY},
        {"steel in, 200 ammunition still, 30 held: the lorry goes first", 0, false, 0, 1200, 0, 200, 30, AI_CARRIER_FIRST},
        {"ammunition short, too little steel moved: bought", 0, false, 0, 250, 40, 200, 30, AI_CARRIER_BUY},
        {"the reserves finish the order: nothing", 0, false, 400, 100, 400, 50, 50, AI_CARRIER_NONE},
        {"the lorry on order waits for steel: bought", 0, true, 150, 150, 0, 0, 0, AI_CARRIER_BUY},
        {"the lorry on order has its steel: nothing", 0, true, 100, 200, 100, 0, 0, AI_CARRIER_NONE},
        {"an idle factory is given the lorry order itself", 0, false, 0, 0, 0, 0, 0, AI_CARRIER_NONE},
        {"a negative reserve counts as none", 0, false, 500, 290, -50, 0, 0, AI_CARRIER_BUY},
        {"a lorry left brings the steel", 1, false, 1978, 22, 290, 0, 0, AI_CARRIER_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AIChooseLorryStep(c.nLorries, c.bLorryOnOrder, c.nSteelStill, c.nSteelMoved, c.nSteelReserve,
                                    c.nAmmoStill, c.nAmmoReserve, 300),
                  c.want)
            << c.pszWhat;
}

TEST_F(AIBaseWorld, RunEconomyDoesNothingInSkirmishOrWithoutEconomy)
{
    struct Case {
        int32_t nOptions, nPlayStyle;
        bool bBuys;
    } cases[] = {{0x1, 0, false}, {0x0, 1, false}, {0x1, 1, true}};
    for (const Case& c : cases) {
        CGameSettings settings = g_GameRules.GetSettings();
        settings.m_nOptions = c.nOptions;
        settings.m_nPlayStyle = c.nPlayStyle;
        g_GameRules.m_Settings = settings;
        const size_t nBefore = TruckLoads().size();
        m_pAI->RunEconomy();
        EXPECT_EQ(TruckLoads().size() > nBefore, c.bBuys) << c.nOptions << " " << c.nPlayStyle;
    }
}

// ---- map analysis -------------------------------------------------------------------------

TEST_F(AIBaseWorld, DomainChoice)
{
    struct Case {
        const char* pszWhat;
        uint32_t dwFlags;
        int nGround, nSea;
        std::vector<int> want;
    } cases[] = {
        {"no water: ground, air, ground", 0x02 | 0x08, 3, 3, {0, 2, 0}},
        {"island with water: sea, air, sea", 0x01 | 0x20, 4, 0, {1, 2, 1}},
        {"half the players by ground: sea, ground, air", 0x20, 2, 1, {1, 0, 2}},
        {"fewer by ground: sea, air, ground", 0x20, 1, 1, {1, 2, 0}},
        {"water but no sea route: ground, air, ground", 0x20 | 0x40, 2, 0, {0, 2, 0}},
    };
    g_nHumanPlayers = 2;
    g_nComputerPlayers = 2;
    for (const Case& c : cases) {
        m_pAI->m_dwTerrainFlags = c.dwFlags;
        m_pAI->m_nGroundReachable = c.nGround;
        m_pAI->m_nSeaReachable = c.nSea;
        m_pAI->ChooseDomains();
        EXPECT_EQ(std::vector<int>(m_pAI->m_anDomain, m_pAI->m_anDomain + 3), c.want) << c.pszWhat;
    }
}

TEST_F(AIBaseWorld, AttackSlotsCatchUpOneAtATime)
{
    RoutePoint* pRoute = new RoutePoint{100.0f, 100.0f, nullptr};
    m_pAI->m_apGroundRoute[3] = pRoute;
    m_pAI->m_adwGroundRouteTime[3] = 1000;
    g_dwGameTime = 1000 + 3 * 180000 + 500;
    EXPECT_EQ(m_pAI->NextAttackDue(), 3);
    EXPECT_EQ(m_pAI->m_adwGroundRouteTime[3], 181000u);
    EXPECT_EQ(m_pAI->NextAttackDue(), 3);
    EXPECT_EQ(m_pAI->NextAttackDue(), 3);
    EXPECT_EQ(m_pAI->m_adwGroundRouteTime[3], 541000u);
    // The next slot lies in the future: 541 000 + 180 000 is not below 541 500.
    EXPECT_EQ(m_pAI->NextAttackDue(), -1);
    // A slot without a route is never due.
    m_pAI->m_adwGroundRouteTime[5] = 0;
    EXPECT_EQ(m_pAI->NextAttackDue(), -1);
    EXPECT_EQ(m_pAI->GetRouteEnd(3), pRoute);
    EXPECT_EQ(m_pAI->GetRouteEnd(5), nullptr);
    EXPECT_EQ(m_pAI->GetRouteEnd(8), nullptr);
    FreeRoutePoints(pRoute);
    m_pAI->m_apGroundRoute[3] = nullptr;
}

TEST_F(AIBaseWorld, TaskQuotasByTemplate)
{
    CAITask aTasks[9];
    CAITaskChain& chain = m_pAI->m_aChains[4][1];
    auto fill = [&](int n) {
        chain.m_pFirst = n ? &aTasks[0] : nullptr;
        for (int i = 0; i < 9; ++i) aTasks[i].m_pNext = i + 1 < n ? &aTasks[i + 1] : nullptr;
    };
    struct Case {
        int nTasks, nTemplate;
        bool bWant;
    } cases[] = {{8, 0, true}, {9, 0, false}, {1, 1, true}, {2, 1, false}, {2, 2, true}, {3, 2, false}, {9, 7, true}};
    for (const Case& c : cases) {
        fill(c.nTasks);
        EXPECT_EQ(m_pAI->CanAddTask(4, 1, c.nTemplate), c.bWant) << c.nTasks << " tasks, template " << c.nTemplate;
    }
    // A domain outside the three chosen ones gets no task at all.
    fill(0);
    m_pAI->m_anDomain[0] = m_pAI->m_anDomain[1] = m_pAI->m_anDomain[2] = 0;
    EXPECT_FALSE(m_pAI->CanAddTask(4, 1, 7));
    chain.m_pFirst = nullptr;
    for (CAITask& t : aTasks) t.m_pNext = nullptr;
}

// ---- defence sites ------------------------------------------------------------------------

TEST_F(AIBaseWorld, DefenceSitesRotate)
{
    EXPECT_EQ(m_pAI->NextDefenceSite(0), nullptr);
    m_pAI->m_anDefenceSiteCount[0] = 3;
    std::vector<const Vec3*> got;
    for (int i = 0; i < 5; ++i) got.push_back(m_pAI->NextDefenceSite(0));
    const Vec3* s = m_pAI->m_avDefenceSite[0];
    EXPECT_EQ(got, (std::vector<const Vec3*>{&s[0], &s[1], &s[2], &s[0], &s[1]}));
    EXPECT_EQ(m_pAI->NextDefenceSite(3), nullptr);
}

TEST_F(AIBaseWorld, GroundDefenceSitesLie650AlongTheRoutes)
{
    // Base at (1500, 1500). Route 0: points 400 apart eastwards; 400 then 800 reaches 650
    // at the second point. Route 1: shorter than 650, its end. Route 2: the first point
    // already 650 away.
    auto chain = [](std::initializer_list<std::pair<float, float>> pts) {
        RoutePoint* pFirst = nullptr;
        RoutePoint** pp = &pFirst;
        for (const auto& [x, z] : pts) {
            *pp = new RoutePoint{x, z, nullptr};
            pp = &(*pp)->pNext;
        }
        return pFirst;
    };
    m_pAI->m_apGroundRoute[0] = chain({{1900.0f, 1500.0f}, {2300.0f, 1500.0f}, {2700.0f, 1500.0f}});
    m_pAI->m_apGroundRoute[1] = chain({{1500.0f, 1700.0f}, {1500.0f, 1900.0f}});
    m_pAI->m_apGroundRoute[2] = chain({{850.0f, 1500.0f}, {500.0f, 1500.0f}});
    m_pAI->m_avDefenceSite[0][4] = Vec3(7.0f, 0.0f, 7.0f);
    m_pAI->m_anDefenceSiteCount[1] = 5;
    m_pAI->m_dwTerrainFlags = 0x20;   // water on the map, not near the base: sea sites stay
    m_pAI->SetUpTurretDefence();
    EXPECT_EQ(m_pAI->m_anDefenceSiteCount[0], 8);
    EXPECT_EQ(m_pAI->m_anDefenceSiteCount[1], 5);
    EXPECT_EQ(m_pAI->m_anDefenceSiteCount[2], 0);
    const Vec3* s = m_pAI->m_avDefenceSite[0];
    EXPECT_EQ(s[0].x, 2300.0f);
    EXPECT_EQ(s[1].z, 1900.0f);
    EXPECT_EQ(s[2].x, 850.0f);
    EXPECT_EQ(s[4].x, 7.0f);   // no route: the site stays
    m_pAI->m_dwTerrainFlags = 0x20 | 0x40;
    m_pAI->SetUpTurretDefence();
    EXPECT_EQ(m_pAI->m_anDefenceSiteCount[1], 0);
    for (RoutePoint*& p : m_pAI->m_apGroundRoute) {
        FreeRoutePoints(p);
        p = nullptr;
    }
}

TEST_F(AIBaseWorld, CoastScanOfASmallHomeGround)
{
    // Cells are 30 wide; the base (1500, 1500) lies in cell (49, 49): 1500 x (1 / 30) is just
    // below 50 in single precision and truncates. Water one cell west, a shore cell three
    // cells north (+z); the other rays walk out of the map.
    CObjectGrid& grid = *g_pObjectGrid;
    const int cx = grid.ColumnOf(1500.0f), cz = grid.RowOf(1500.0f);
    ASSERT_EQ(cx, 49);
    grid.Cell(cx - 1, cz)->dwFlags |= CELL_OPEN_WATER;
    grid.Cell(cx, cz + 3)->dwFlags |= CELL_SHORE;
    m_pAI->m_dwTerrainFlags = 0x01;
    m_pAI->m_anDefenceSiteCount[0] = 8;
    m_pAI->SetUpTurretDefence();
    EXPECT_EQ(m_pAI->m_anDefenceSiteCount[1], 8);
    EXPECT_EQ(m_pAI->m_anDefenceSiteCount[0], 0);
    EXPECT_EQ(m_pAI->m_anDefenceSiteCount[2], 0);
    auto site = [&](int nKey) {
        for (int i = 0; i < 8; ++i)
            if (m_pAI->m_anCoastKey[i] == nKey) return i;
        return -1;
    };
    // Direction 1 (-x) stops at once on the water cell: it was recorded first, kind 1.
    EXPECT_EQ(site(1), 0);
    EXPECT_EQ(m_pAI->m_avDefenceSite[1][0].x, (float(cx - 1) + 0.5f) * 30.0f);
    EXPECT_EQ(m_pAI->m_anCoastKind[0], 1);
    // Direction 4 (+z) ends on the shore cell: kind 2.
    const int nShore = site(4);
    ASSERT_GE(nShore, 0);
    EXPECT_EQ(m_pAI->m_anCoastKind[nShore], 2);
    EXPECT_EQ(m_pAI->m_avDefenceSite[1][nShore].z, (float(cz + 3) + 0.5f) * 30.0f);
    // Direction 2 (+x) leaves the map: the first column past the last (100) is outside.
    ASSERT_GE(site(2), 0);
    EXPECT_EQ(m_pAI->m_avDefenceSite[1][site(2)].x, 100.5f * 30.0f);
    // Direction 3 (-z) reaches row 0, which counts as outside.
    ASSERT_GE(site(3), 0);
    EXPECT_EQ(m_pAI->m_avDefenceSite[1][site(3)].z, 0.5f * 30.0f);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(site(i + 1) >= 0, true) << i + 1;
}

// ---- sites and command 126 -----------------------------------------------------------------

TEST_F(AIBaseWorld, ATurretTruckTakesTheDefenceSitesOfTheLaterDomain)
{
    m_pAI->m_Prefs.m_aDomains[0].m_aTemplates[0].m_nSpec = kSpecTurret;
    m_pAI->m_Prefs.m_aDomains[2].m_aTemplates[0].m_nSpec = kSpecTurret;
    m_pAI->m_anDefenceSiteCount[2] = 1;
    m_pAI->m_avDefenceSite[2][0] = Vec3(600.0f, 0.0f, 600.0f);
    m_pAI->m_anDefenceSiteCount[0] = 1;
    m_pAI->m_avDefenceSite[0][0] = Vec3(2400.0f, 0.0f, 2400.0f);
    ConstructionTruck* pTruck = TruckWith(kSpecTurret);
    Vec3 v;
    ASSERT_TRUE(m_pAI->ChooseBuildSite(pTruck, &v));
    // A free cell on the ring 4 cells around the air site's cell (20, 20).
    EXPECT_LT(std::fabs(v.x - 600.0f), 5.0f * 30.0f);
    EXPECT_LT(std::fabs(v.z - 600.0f), 5.0f * 30.0f);
    EXPECT_EQ(m_pAI->m_anDefenceSiteCursor[2], 1);
    EXPECT_EQ(m_pAI->m_anDefenceSiteCursor[0], 0);
    EXPECT_NE(g_aPlayers[kAI].m_pBasePlan->FindEntryByObject(pTruck->m_oi), nullptr);
}

std::vector<uint8_t> BindBytes(uint16_t oi, float x, float y, float z, int32_t nSize = kBindDepositSize)
{
    std::vector<uint8_t> b = Message(CMD_AI_BIND_DEPOSIT, kBindDepositSize);
    W16(b, 12, oi);
    WF(b, 14, x);
    WF(b, 18, y);
    WF(b, 22, z);
    b.resize(size_t(nSize));
    W32(b, 4, nSize);
    return b;
}

TEST_F(AIBaseWorld, BindDepositCommandGoodAndBadMessages)
{
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    g_nLocalPlayer = kAI;
    ConstructionTruck* pMine = TruckWith(kSpecCoal);
    ConstructionTruck* pSteel = TruckWith(kSpecSteel);
    struct Case {
        const char* pszWhat;
        std::vector<uint8_t> bytes;
        bool bRuns;
    } cases[] = {
        {"a mine truck bound to a deposit", BindBytes(pMine->m_oi, 700.0f, 0.0f, 800.0f), true},
        {"not a number", BindBytes(pMine->m_oi, fNaN, 0.0f, 800.0f), false},
        {"outside the world", BindBytes(pMine->m_oi, 700.0f, 0.0f, 3001.0f), false},
        {"short", BindBytes(pMine->m_oi, 700.0f, 0.0f, 800.0f, 24), false},
        {"long", BindBytes(pMine->m_oi, 700.0f, 0.0f, 800.0f, 28), false},
        {"no such object", BindBytes(1999, 700.0f, 0.0f, 800.0f), false},
        {"another player's truck", BindBytes(pMine->m_oi, 700.0f, 0.0f, 800.0f), false},
    };
    for (Case& c : cases) {
        if (std::string(c.pszWhat) == "another player's truck") g_nLocalPlayer = 0;
        EXPECT_EQ(Verdict(c.bytes) == CommandVerdict::Run, c.bRuns) << c.pszWhat;
    }
    g_nLocalPlayer = kAI;
    // The handler binds only a mine or refinery truck that has not begun to unpack.
    Run(BindBytes(pSteel->m_oi, 700.0f, 0.0f, 800.0f));
    EXPECT_FALSE(pSteel->m_bBuildPosSet);
    Run(BindBytes(pMine->m_oi, 700.0f, 0.0f, 800.0f));
    EXPECT_TRUE(pMine->m_bBuildPosSet);
    EXPECT_EQ(pMine->m_vBuildPosition.x, 700.0f);
    EXPECT_EQ(pMine->m_vBuildPosition.z, 800.0f);
}

TEST_F(AIBaseWorld, ATruckWhoseDepositIsTakenIsResited)
{
    // The coal mine's truck is bound to (1400, 1200) where a coal mine already stands; no
    // deposit is known, so the base plan gives it a new site and it is sent there.
    Have(kSpecCoal);   // at (1200 + 30 x (id % 16), 1200)
    const CGameObject* pMine = g_aPlayers[kAI].GetFirstObject();
    (void)pMine;
    ConstructionTruck* pTruck = TruckWith(kSpecCoal, 100.0f, 100.0f);
    Vec3 vTaken;
    for (CGameObject* o = g_aPlayers[kAI].GetFirstObject(); o; o = o->GetNextPlayerObject())
        if (o->m_pSpec && o->m_pSpec->nIndex == kSpecCoal && !dynamic_cast<ConstructionTruck*>(o)) vTaken = o->vWorldPos;
    const Vec3 vNoTurn;
    pTruck->SetBuildPosition(&vTaken, &vNoTurn);
    ASSERT_TRUE(m_pAI->IsTruckDepositTaken(pTruck));
    g_aPlayers[kAI].m_anStocks[STOCK_CREDITS] = 0;
    m_pAI->DevelopBase();
    EXPECT_TRUE(pTruck->m_bBuildPosSet);
    EXPECT_FALSE(pTruck->m_vBuildPosition.x == vTaken.x && pTruck->m_vBuildPosition.z == vTaken.z);
    EXPECT_FALSE(m_pAI->IsTruckDepositTaken(pTruck));
}

// ---- sites across water ---------------------------------------------------------------------

// Water parts the map into a west and an east land region (route nodes of two groups, at
// (1200, 1500) and (2400, 1500)); the computer player's door (1500, 1400) and its trucks stand
// in the west. Coal lies at (1900, 1500) in the east, 400 from the trucks, and at (700, 1500)
// in the west, 800 from them.
class AcrossWaterWorld : public AIBaseWorld {
protected:
    void SetUp() override
    {
        AIBaseWorld::SetUp();
        CGameSettings settings;
        settings.SetDefaults();
        g_GameRules.ApplySettings(settings);
        InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
        CResourceDeposit::UpdateSectorSize();
        g_DepositGrid.Clear();
        for (float x : {1900.0f, 700.0f}) {
            const LndDeposit coal{0, x, 1500.0f, 0, 1};
            CResourceDeposit::AddFromLevel(&coal);
        }
        LndRouteNode nodes[2] = {{1, 1, 1200.0f, 0.0f, 1500.0f, 0, nullptr},
                                 {2, 2, 2400.0f, 0.0f, 1500.0f, 0, nullptr}};
        FreeRouteGraph();
        g_pRouteGraph = new RouteGraph;
        g_pRouteGraph->Load(9, 2, nodes);
    }
    void TearDown() override
    {
        FreeRouteGraph();
        g_DepositGrid.Clear();
        AIBaseWorld::TearDown();
    }
    static bool West(const Vec3& v) { return v.x < 1300.0f; }
};

TEST_F(AcrossWaterWorld, AMineTruckTakesTheNearestDepositItCanReach)
{
    ConstructionTruck* pTruck = TruckWith(kSpecCoal);
    g_aPlayers[kAI].m_anStocks[STOCK_CREDITS] = 0;   // nothing is bought in the step
    m_pAI->DevelopBase();
    ASSERT_TRUE(pTruck->m_bBuildPosSet);
    EXPECT_LT(std::fabs(pTruck->m_vBuildPosition.x - 700.0f), 100.0f) << pTruck->m_vBuildPosition.x;
    EXPECT_FALSE(m_pAI->IsTruckSiteUnreachable(pTruck));
}

TEST_F(AcrossWaterWorld, TrucksBoundAcrossTheWaterGiveTheirSitesUpAlsoOnTheirWay)
{
    // A coal mine's truck bound for the eastern coal and driving there, a steel works' truck
    // waiting for a site in the east.
    ConstructionTruck* pMine = TruckWith(kSpecCoal);
    ConstructionTruck* pSteel = TruckWith(kSpecSteel);
    const Vec3 vEast(1900.0f, 0.0f, 1500.0f), vFarEast(2600.0f, 0.0f, 1500.0f), vNoTurn;
    pMine->SetBuildPosition(&vEast, &vNoTurn);
    pMine->State = (pMine->State & ~0x3C000000u) | 0x10000000u;
    pSteel->SetBuildPosition(&vFarEast, &vNoTurn);
    ASSERT_TRUE(m_pAI->IsTruckSiteUnreachable(pMine));
    ASSERT_TRUE(m_pAI->IsTruckSiteUnreachable(pSteel));
    g_aPlayers[kAI].m_anStocks[STOCK_CREDITS] = 0;
    m_pAI->DevelopBase();
    for (const ConstructionTruck* t : {pMine, pSteel}) {
        EXPECT_TRUE(t->m_bBuildPosSet);
        EXPECT_TRUE(West(t->m_vBuildPosition)) << t->m_vBuildPosition.x;
        EXPECT_FALSE(m_pAI->IsTruckSiteUnreachable(t));
    }
    EXPECT_EQ(pMine->m_vBuildPosition.x, 700.0f);   // bound to the western deposit
    // A site in the own region is kept.
    const Vec3 vHere = pSteel->m_vBuildPosition;
    m_pAI->DevelopBase();
    EXPECT_EQ(pSteel->m_vBuildPosition.x, vHere.x);
    EXPECT_EQ(pSteel->m_vBuildPosition.z, vHere.z);
}

} // namespace
