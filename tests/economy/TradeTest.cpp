// Trade: the market, the holdings sums, purchases, sales, gifts of resources and of units
// and the trickle sale, driven through the commands as another machine would send them.

#include "economy/Resources.h"
#include "ai/AIEnemy.h"
#include "economy/Trade.h"
#include "interface/InterfaceSeams.h"
#include "match/CommandDispatch.h"
#include "match/CommandValidator.h"
#include "units/Tunnel.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "match/Slices.h"
#include "objects/GameObject.h"
#include "objects/KindLookup.h"
#include "objects/ConstructionTruck.h"
#include "objects/Moveable.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include "3derr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace {

// Unit records of every player.
enum : int {
    // These values index g_aUnitSpecs for each player alike. kSpecCount has to stay last, because
    // SetUp uses it as the number of records. A new entry also needs a row in kSpecs, or its
    // record is not filled in.
    kSpecSteelWorks, kSpecAmmoPlant, kSpecCoalMine, kSpecIronMine, kSpecPhosnitMine, kSpecRefinery,
    kSpecPowerStation, kSpecFactory, kSpecTransporter, kSpecFuelTruck, kSpecTank, kSpecPlane, kSpecYard,
    kSpecTruck, kSpecAirfield, kSpecCount
};

struct SpecRow {
    int nIndex;
    int32_t nType;
    const char* pszName;
};
// The two works share one type code and so do the three mines; what differs is the name. Those
// five names are the same words that SetUp files as game texts 1016 to 1018, 1021 and 1022, so a
// change to one belongs in both places.
const SpecRow kSpecs[] = {
    {kSpecSteelWorks, 0x60101, "Steel works"},     {kSpecAmmoPlant, 0x60101, "Ammunition factory"},
    {kSpecCoalMine, 0x20101, "Coal mine"},         {kSpecIronMine, 0x20101, "Iron ore mine"},
    {kSpecPhosnitMine, 0x20101, "Phosnit mine"},   {kSpecRefinery, 0x60105, "Refinery"},
    {kSpecPowerStation, 0x60106, "Power station"}, {kSpecFactory, 0x60102, "Factory"},
    {kSpecTransporter, 0x201, "Lorry"},            {kSpecFuelTruck, 0x204, "Tanker"},
    {kSpecTank, 0xA01, "Tank"},                    {kSpecPlane, 0x18A01, "Fighter"},
    {kSpecYard, 0x60107, "Yard"},                  {kSpecTruck, 0x202, "Builder"},
    {kSpecAirfield, 0x60103, "Airfield"},
};

// A building or lorry that holds resources: what the economy's classes lend the stores.
class CTestHolder : public CGameObject, public CResourceHolder {
public:
    CTestHolder(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : CGameObject(pMsg, pSpec) {}
    // Lends out pointers to the holder's own members, so whatever the trade code adds or takes
    // shows up in the object at once and the tests can read it there. Fields that do not belong to
    // the kind are left as the caller set them.
    void GetResourceFields(ResourceHolderFields* pFields) override
    {
        // The tests on kind do not exclude each other: a steel works passes this one and the next,
        // so it shows both its product and its input reserves, while a factory shows reserves
        // only.
        if (HasType(Type, kTypeResourceBuilding)) {
            pFields->nProduct = nProduct;
            pFields->pnRemaining = &nRemaining;
        }
        if (HasType(Type, kTypeProcessingPlant)) {
            pFields->panInputReserves = anReserves;
            pFields->panProductionRates = anRates;
        }
        // Lorries and tankers are matched by their exact type code, unlike the two building kinds
        // above.
        if (Type == uint32_t(kTypeResourceTransporter) || Type == uint32_t(kTypeFuelTransporter)) {
            pFields->nLoadCode = nLoadCode;
            pFields->pnLoad = &nLoad;
        }
    }
    // Stays at -1, meaning no product, until Producer sets a code.
    int32_t nProduct = -1;
    int32_t nRemaining = 0;
    int32_t anReserves[kResourceCodes] = {};
    int32_t anRates[kResourceCodes] = {};
    int32_t nLoadCode = -1;
    int32_t nLoad = 0;
};

// The list outlives the single test, so SetUp has to empty it. Tests with a table of cases also
// empty it before each case, which lets them compare the whole list and so catch a second or
// missing notice.
std::vector<std::string>& Notices()
{
    static std::vector<std::string> notices;
    return notices;
}

// The plain entries of the radio-message window.
struct NoticeRecorder : OrderInterfaceListener {
    void PushRadioText(const char* psz) override { Notices().emplace_back(psz); }
};
// Kept behind a function because the trace sink is a lambda without captures and cannot reach a
// member of the fixture.
std::vector<std::string>& TradeTraces()
{
    static std::vector<std::string> traces;
    return traces;
}
// Looks for a part of the text in everything traced since SetUp, so it does not tell which command
// of a test caused the line.
bool Traced(const std::string& part)
{
    return std::any_of(TradeTraces().begin(), TradeTraces().end(),
                       [&](const std::string& s) { return s.find(part) != std::string::npos; });
}

ResourceVector Vector(std::initializer_list<std::pair<int, int32_t>> amounts)
{
    ResourceVector v;
    // A new vector starts with kFresh in its slots, not zero, so the slots that are not named have
    // to be cleared first.
    v.Clear();
    for (const auto& [nSlot, n] : amounts) v.an[nSlot] = n;
    return v;
}

// Takes the road of a command that arrives from another machine, with its checks: a refused
// command simply has no effect here. The message bytes must come from one of the Build functions
// or be a changed copy of such a message.
void Execute(const std::vector<uint8_t>& bytes) { ExecuteGameCommand(reinterpret_cast<const CGameMessage*>(bytes.data()), false); }

// Asks only for the decision and does not run the command, so a table of cases can share one set
// of objects. What the validator writes to out is dropped.
CommandVerdict Verdict(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> out;
    return ValidateCommand(reinterpret_cast<const CGameMessage*>(bytes.data()), out);
}

// Sets up a match with three players and the same unit records for each, with empty stocks. Most
// tests build holders or units at fixed indexes, run UpdateMarket to get the real rates, send a
// command and then read stocks, holders and notices.
class TradeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TradeTraces().clear();
        Notices().clear();
        // The former sink is kept so that TearDown can put it back.
        m_pfnOldSink = GetEngineTraceSink();
        SetEngineTraceSink([](const char* psz) { TradeTraces().emplace_back(psz); });
        // The reset comes first, because everything set below would be lost with it.
        ResetAllGlobals();
        g_nLocalPlayer = 0;
        g_bNetworkGame = 0;
        g_bRecordReplay = 0;
        g_bPlayingReplay = 0;
        // Two people and one computer make players 0 to 2 the match. Tests use 3, 5, 6 and 9 as
        // players outside it.
        g_nHumanPlayers = 2;
        g_nComputerPlayers = 1;
        for (const auto& [nText, psz] : std::initializer_list<std::pair<int, const char*>>{
                 {1021, "Steel works"}, {1022, "Ammunition factory"}, {1016, "Coal mine"},
                 {1017, "Phosnit mine"}, {1018, "Iron ore mine"}, {33, "Player"}, {34, "sent you goods"},
                 {35, "took back what had no room"}, {36, "took everything"}, {37, "Not enough credits"},
                 {38, "credits spent"}, {39, "credits earned"}})
            SetGameText(nText, psz);
        for (int p = 0; p < kMaxPlayers; ++p) {
            for (const SpecRow& row : kSpecs) {
                UnitSpec& spec = g_aUnitSpecs[p][row.nIndex];
                // Starts from an empty record so that nothing an earlier test wrote there remains.
                spec = UnitSpec{};
                spec.nIndex = row.nIndex;
                spec.nTypeCode = row.nType;
                spec.pszName = row.pszName;
                spec.nHitPoints = 100;
            }
            g_anUnitSpecCount[p] = kSpecCount;
            for (int32_t& n : g_aPlayers[p].m_anStocks) n = 0;
        }
        // The index is built from the records, so it has to follow the loop that fills them.
        BuildSpecIndex(kMaxPlayers);
        InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
        SetOrderInterfaceListener(&m_Notices);
        // ForgedTradeCommandsAreRefusedWhole clears this bit again to see the gift of a unit
        // refused by the rules.
        g_GameRules.m_Settings.m_nOptions |= 0x10;   // units may be given
    }

    void TearDown() override
    {
        // The recorder is a member of the fixture and must not stay registered after it.
        SetOrderInterfaceListener(nullptr);
        ResetAllGlobals();
        for (int p = 0; p < kMaxPlayers; ++p) g_anUnitSpecCount[p] = 0;
        g_nHumanPlayers = 0;
        g_nComputerPlayers = 0;
        // Put back last, so traces from the reset above still go to the test's own list.
        SetEngineTraceSink(m_pfnOldSink);
    }

    // The index decides the owner's range: player 0 has 1 to 1023, player 1 starts at 1025. The x
    // position follows from the index too, so holders of one player with different indexes do not
    // stand on the same spot.
    static CTestHolder* Holder(uint16_t oi, int nPlayer, int nSpec)
    {
        const ObjectBirthMessage msg =
            MakeBirthMessage(oi, nPlayer, nSpec, Vec3{float(100 + oi % 1024), 0.0f, 200.0f}, 0.0f);
        CTestHolder* p = new CTestHolder(&msg, &g_aUnitSpecs[nPlayer][nSpec]);
        // The holder is made with new and not by BirthObject, so the player's object count is
        // raised by hand.
        ++g_aPlayers[nPlayer].m_nObjectCount;
        return p;
    }
    // A producer of the code holding an amount.
    static CTestHolder* Producer(uint16_t oi, int nPlayer, int nSpec, int nCode, int32_t nAmount)
    {
        CTestHolder* p = Holder(oi, nPlayer, nSpec);
        p->nProduct = nCode;
        p->nRemaining = nAmount;
        return p;
    }
    // Goes through BirthObject, which picks the class from the record. A tank is therefore a real
    // CMoveable here, which the test of the drive to the new base relies on.
    static CGameObject* Unit(uint16_t oi, int nPlayer, int nSpec)
    {
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, nSpec, Vec3{400.0f, 0.0f, 400.0f}, 0.0f);
        return BirthObject(&msg);
    }

    static int32_t& Stock(int nPlayer, int nSlot) { return g_aPlayers[nPlayer].m_anStocks[nSlot]; }

    EngineTraceSink m_pfnOldSink = nullptr;
    NoticeRecorder m_Notices;
};

// ---- The market --------------------------------------------------------------------------

TEST_F(TradeTest, TheMarketUpdateSetsItsRatesAndRecordsTheMatchTotals)
{
    // Before the first update a unit of anything costs one credit.
    for (float f : g_afMarketRates) EXPECT_EQ(f, 1.0f);
    Stock(0, STOCK_STEEL) = 100;
    Stock(2, STOCK_FUEL) = 7;
    Stock(3, STOCK_FUEL) = 1000;   // not a player of the match
    Producer(1, 0, kSpecCoalMine, RESOURCE_COAL, 40);
    UpdateMarket();
    // Rates are units per credit, in the order steel, ammunition, fuel, coal, iron ore, phosnit.
    // Power has an amount slot but no rate, hence six rates against seven totals.
    const float kRates[] = {0.6f, 0.8f, 2.5f, 10.0f, 7.5f, 5.0f};
    for (int i = 0; i < kMarketRates; ++i) EXPECT_EQ(g_afMarketRates[i], kRates[i]) << i;
    // Steel comes from player 0's stock, fuel from player 2's 7 without player 3's 1000, and coal
    // from the mine, so both stocks and holders count.
    const int32_t kTotals[kResourceVectorSlots] = {100, 0, 7, 0, 40, 0, 0};
    for (int i = 0; i < kResourceVectorSlots; ++i) EXPECT_EQ(g_anReferenceTotals[i], kTotals[i]) << i;

    // The next match starts with the first rates again, whatever the last one left.
    ResetAllGlobals();
    for (float f : g_afMarketRates) EXPECT_EQ(f, 1.0f);
    for (int32_t n : g_anReferenceTotals) EXPECT_EQ(n, 500000);
}

TEST_F(TradeTest, HoldingsSumEveryHolderOnceAndSkipTheDestroyed)
{
    g_aPlayers[0].m_anStocks[STOCK_STEEL] = 1;
    g_aPlayers[0].m_anStocks[STOCK_POWER] = 2;
    CTestHolder* pWorks = Producer(1, 0, kSpecSteelWorks, RESOURCE_STEEL, 10);
    pWorks->anReserves[RESOURCE_COAL] = 20;
    pWorks->anReserves[RESOURCE_IRON_ORE] = 30;
    CTestHolder* pAmmo = Producer(2, 0, kSpecAmmoPlant, RESOURCE_AMMO, 40);
    pAmmo->anReserves[RESOURCE_STEEL] = 50;
    pAmmo->anReserves[RESOURCE_PHOSNIT] = 60;
    Producer(3, 0, kSpecIronMine, RESOURCE_IRON_ORE, 70);
    Producer(4, 0, kSpecPhosnitMine, RESOURCE_PHOSNIT, 80);
    Producer(5, 0, kSpecRefinery, RESOURCE_FUEL, 90);
    CTestHolder* pPower = Producer(6, 0, kSpecPowerStation, RESOURCE_POWER, 100);
    pPower->anReserves[RESOURCE_COAL] = 110;
    CTestHolder* pFactory = Holder(7, 0, kSpecFactory);
    pFactory->anReserves[RESOURCE_STEEL] = 120;
    pFactory->anReserves[RESOURCE_AMMO] = 130;
    pFactory->anReserves[RESOURCE_FUEL] = 140;
    CTestHolder* pLorry = Holder(8, 0, kSpecTransporter);
    pLorry->nLoadCode = RESOURCE_COAL;
    pLorry->nLoad = 150;
    CTestHolder* pPowerLorry = Holder(9, 0, kSpecTransporter);   // power is never carried
    pPowerLorry->nLoadCode = RESOURCE_POWER;
    pPowerLorry->nLoad = 1000;
    CTestHolder* pTanker = Holder(10, 0, kSpecFuelTruck);
    pTanker->nLoadCode = RESOURCE_FUEL;
    pTanker->nLoad = 160;
    // Would add 5000 coal if destroyed objects were counted; the coal sum of 280 shows that they
    // are not.
    Producer(11, 0, kSpecCoalMine, RESOURCE_COAL, 5000)->State |= STATE_DESTROYED;
    Producer(1025, 1, kSpecCoalMine, RESOURCE_COAL, 7000);   // another player's

    ResourceVector sum;
    // AddPlayerHoldings adds to what is there, so the sum has to start at zero.
    sum.Clear();
    AddPlayerHoldings(sum, 0);
    //                                  steel            ammo      fuel           power     coal            iron     phosnit
    const int32_t kAll[kResourceVectorSlots] = {1 + 10 + 50 + 120, 40 + 130, 90 + 140 + 160, 2 + 100, 20 + 110 + 150, 30 + 70, 60 + 80};
    for (int i = 0; i < kResourceVectorSlots; ++i) EXPECT_EQ(sum.an[i], kAll[i]) << i;

    // The vector still holds the sums from above, so this also shows that the call replaces them.
    // Stocks, loads and power are left out, and so is the ammunition plant's own steel: 10 from
    // the works and 120 in the factory make 130, without the 50.
    GetProductionHoldings(0, sum);
    const int32_t kProduction[kResourceVectorSlots] = {10 + 120, 40 + 130, 90 + 140, 0, 0, 70, 80};
    for (int i = 0; i < kResourceVectorSlots; ++i) EXPECT_EQ(sum.an[i], kProduction[i]) << i;

    // Left uncleared on purpose: the fresh marks still being there afterwards proves that no slot
    // was written.
    ResourceVector untouched;
    AddPlayerHoldings(untouched, 9);   // no such player: nothing added
    for (int32_t n : untouched.an) EXPECT_EQ(n, ResourceVector::kFresh);
}

TEST_F(TradeTest, CostSlotsFollowTheResourceCodes)
{
    struct Case {
        int nCode;
        int nSlot;   // -1: none
    };
    // Only steel, ammunition and fuel have a place in a cost. Other codes, including -3 and 11
    // outside the range, must write nothing and read back as 0.
    const Case cases[] = {{RESOURCE_STEEL, STOCK_STEEL}, {RESOURCE_AMMO, STOCK_AMMO}, {RESOURCE_FUEL, STOCK_FUEL},
                          {RESOURCE_POWER, -1},          {RESOURCE_COAL, -1},        {-3, -1}, {11, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nCode);
        ResourceCost cost;
        SetCostByCode(cost, c.nCode, 42);
        for (int i = 0; i < kStockCount; ++i) EXPECT_EQ(cost.an[i], i == c.nSlot ? 42 : 0);
        EXPECT_EQ(GetStockByCode(cost, c.nCode), c.nSlot >= 0 ? 42 : 0);
    }
}

// ---- Purchases and sales -----------------------------------------------------------------

TEST_F(TradeTest, PurchasesPayForWhatWasStoredAtTheMessagesRates)
{
    UpdateMarket();
    struct Case {
        const char* name;
        int32_t nCredits;
        ResourceVector spend;
        int32_t nCreditsAfter;
        int32_t nSteelAfter;
        std::string notice;
    };
    // The amounts to buy are credits, not units. The buyer must hold all the credits asked, even
    // if fewer are charged: with 99 the purchase is refused although it would have cost 99. For
    // steel and fuel, 10 credits at 2.5 add 25 units and cost 10, so 109 are paid in all. A
    // balance of -1 means unlimited and stays -1.
    const Case cases[] = {
        // 100 credits at 0.6 ask for 60 units; 60 / 0.6000000238 = 99.99999 costs 99.
        {"steel at 0.6", 1000, Vector({{VEC_STEEL, 100}}), 901, 60, "99 credits spent"},
        {"exactly the credits asked", 100, Vector({{VEC_STEEL, 100}}), 1, 60, "99 credits spent"},
        {"one credit short", 99, Vector({{VEC_STEEL, 100}}), 99, 0, "Not enough credits"},
        {"unlimited credits", -1, Vector({{VEC_STEEL, 100}}), -1, 60, "99 credits spent"},
        // Coal has no place to go without a coal mine: nothing is stored, nothing is paid.
        {"coal without a mine", 1000, Vector({{VEC_COAL, 10}}), 1000, 0, "0 credits spent"},
        // The power slot is never bought and never counts.
        {"power only", 5, Vector({{VEC_POWER, 100}}), 5, 0, "0 credits spent"},
        {"steel and fuel", 1000, Vector({{VEC_STEEL, 100}, {VEC_FUEL, 10}}), 1000 - 109, 60, "109 credits spent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Notices().clear();
        // The cases run in one world, so credits and steel are set anew for each.
        Stock(0, STOCK_CREDITS) = c.nCredits;
        Stock(0, STOCK_STEEL) = 0;
        Execute(BuildTradeMessage(CMD_BUY_RESOURCES, 0, kNoObject, c.spend));
        EXPECT_EQ(Stock(0, STOCK_CREDITS), c.nCreditsAfter);
        EXPECT_EQ(Stock(0, STOCK_STEEL), c.nSteelAfter);
        EXPECT_EQ(Notices(), std::vector<std::string>{c.notice});
    }
}

TEST_F(TradeTest, ABoughtResourceGoesToItsProducersFirst)
{
    UpdateMarket();
    // The empty mine gives the coal a place to go, which the case without a mine above lacks. All
    // 100 units fit, so the full 10 credits are paid.
    CTestHolder* pMine = Producer(1, 0, kSpecCoalMine, RESOURCE_COAL, 0);
    Stock(0, STOCK_CREDITS) = 50;
    Execute(BuildTradeMessage(CMD_BUY_RESOURCES, 0, kNoObject, Vector({{VEC_COAL, 10}})));
    EXPECT_EQ(pMine->nRemaining, 100);   // 10 credits at 10.0
    EXPECT_EQ(Stock(0, STOCK_CREDITS), 40);
}

TEST_F(TradeTest, SalesEarnTheRunningTotalOfWhatWasTaken)
{
    UpdateMarket();
    struct Case {
        const char* name;
        ResourceVector sell;
        int32_t nEarned;
    };
    // Sales are given in units, and units divided by the rate are the credits earned: 100 / 0.6 =
    // 166.67, of which 166 are paid. Only what was really taken counts, so 5000 coal from a mine
    // with 1000 earns 1000 / 10 = 100.
    const Case cases[] = {
        {"100 steel at 0.6", Vector({{VEC_STEEL, 100}}), 166},   // 166.67
        {"100 coal at 10.0", Vector({{VEC_COAL, 100}}), 10},
        {"more coal than held", Vector({{VEC_COAL, 5000}}), 100},   // the mine's 1000 only
        // 100 / 0.8000000119 = 124.99999: 166 + 124, not the 125 of exact decimals.
        {"steel and ammunition", Vector({{VEC_STEEL, 100}, {VEC_AMMO, 100}}), 166 + 124},
        {"power is not sold", Vector({{VEC_POWER, 100}}), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Notices().clear();
        Stock(0, STOCK_CREDITS) = 0;
        Stock(0, STOCK_STEEL) = 1000;
        Stock(0, STOCK_AMMO) = 1000;
        Stock(0, STOCK_POWER) = 1000;
        // Clears player 0's objects so that the mine can be born on index 1 again. Deleting an
        // empty entry does nothing.
        for (int i = 1; i < kObjectIdsPerPlayer; ++i) delete g_apObjects[i];
        Producer(1, 0, kSpecCoalMine, RESOURCE_COAL, 1000);
        Execute(BuildTradeMessage(CMD_SELL_RESOURCES, 0, kNoObject, c.sell));
        EXPECT_EQ(Stock(0, STOCK_CREDITS), c.nEarned);
        EXPECT_EQ(Stock(0, STOCK_POWER), 1000);
        EXPECT_EQ(Notices(), std::vector<std::string>{std::to_string(c.nEarned) + " credits earned"});
    }
}

TEST_F(TradeTest, ASaleTakesTheNamedBuildingFirstThenSharesThenTheStock)
{
    UpdateMarket();
    CTestHolder* pNamed = Producer(1, 0, kSpecSteelWorks, RESOURCE_STEEL, 30);
    CTestHolder* pWorksA = Producer(2, 0, kSpecSteelWorks, RESOURCE_STEEL, 60);
    CTestHolder* pWorksB = Producer(3, 0, kSpecSteelWorks, RESOURCE_STEEL, 20);
    Stock(0, STOCK_STEEL) = 1000;
    // The 1 names pNamed by its index. After its 30 units, 70 are left to share over works holding
    // 80. Rounding down gives 52 + 17 = 69, and the missing unit comes from the stock, so the
    // seller still gets paid for the full 100.
    Execute(BuildTradeMessage(CMD_SELL_RESOURCES, 0, 1, Vector({{VEC_STEEL, 100}})));
    // 30 from the named works, int(60 x 70 / 80) = 52 and int(20 x 70 / 80) = 17, 1 from the stock.
    EXPECT_EQ(pNamed->nRemaining, 0);
    EXPECT_EQ(pWorksA->nRemaining, 8);
    EXPECT_EQ(pWorksB->nRemaining, 3);
    EXPECT_EQ(Stock(0, STOCK_STEEL), 999);
    EXPECT_EQ(Stock(0, STOCK_CREDITS), 166);
}

TEST_F(TradeTest, AnotherPlayersBuildingIsNeverTradedFrom)
{
    UpdateMarket();
    CTestHolder* pForeign = Producer(1025, 1, kSpecSteelWorks, RESOURCE_STEEL, 500);
    Stock(0, STOCK_STEEL) = 100;
    // Names player 1's works as the source for player 0's sale. The name is ignored, the sale
    // still runs, and all 100 units come from player 0's own stock.
    Execute(BuildTradeMessage(CMD_SELL_RESOURCES, 0, 1025, Vector({{VEC_STEEL, 100}})));
    EXPECT_EQ(pForeign->nRemaining, 500);
    EXPECT_EQ(Stock(0, STOCK_STEEL), 0);
    EXPECT_EQ(Stock(0, STOCK_CREDITS), 166);
}

TEST_F(TradeTest, AMessageBuiltBeforeAMarketUpdateKeepsItsRates)
{
    Stock(0, STOCK_STEEL) = 100;
    // The rates are written into the message here, while they are still 1.0. At the new rate the
    // same sale would earn 166. The validator must accept such earlier rates, although it drops
    // invented ones.
    const std::vector<uint8_t> sale = BuildTradeMessage(CMD_SELL_RESOURCES, 0, kNoObject, Vector({{VEC_STEEL, 100}}));
    UpdateMarket();
    Execute(sale);   // priced at 1.0, the rate it was built with
    EXPECT_EQ(Stock(0, STOCK_CREDITS), 100);
}

// ---- Gifts -------------------------------------------------------------------------------

TEST_F(TradeTest, GiftsMoveResourcesAndCreditsAndReturnWhatFindsNoRoom)
{
    struct Case {
        const char* name;
        int nGiver, nReceiver;
        int32_t nGiverCredits, nReceiverCredits, nCredits;
        ResourceVector goods;
        int32_t nGiverCreditsAfter, nReceiverCreditsAfter;
        int32_t nGiverSteelAfter, nReceiverSteelAfter, nGiverCoalAfter;
        std::string notice;
    };
    // A gift is cut to what the giver holds: 100 credits asked of 70 move 70, and 5 + 70 = 75. A
    // giver with -1 credits pays nothing and the receiver still gets the full 100. Coal goes back
    // to the mine because player 1 has no coal mine to take it. The notice depends on which side
    // the local player is.
    const Case cases[] = {
        {"steel delivered", 0, 1, 0, 0, 0, Vector({{VEC_STEEL, 50}}), 0, 0, 50, 50, 300,
         "Player 1 took everything"},
        {"more steel than held", 0, 1, 0, 0, 0, Vector({{VEC_STEEL, 500}}), 0, 0, 0, 100, 300,
         "Player 1 took everything"},
        {"coal finds no room", 0, 1, 0, 0, 0, Vector({{VEC_COAL, 40}}), 0, 0, 100, 0, 300,
         "Player 1 took back what had no room"},
        {"credits beyond the giver's", 0, 1, 70, 5, 100, Vector({}), 0, 75, 100, 0, 300, "Player 1 took everything"},
        {"unlimited credits", 0, 1, -1, 5, 100, Vector({}), -1, 105, 100, 0, 300, "Player 1 took everything"},
        {"received", 1, 0, 0, 0, 30, Vector({}), 0, 0, 100, 0, 300, "Player 1 sent you goods"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Notices().clear();
        // Empties the index ranges of both players, so that no holder of the last case can take
        // goods in this one.
        for (int i = 1; i < 2 * kObjectIdsPerPlayer; ++i) {
            delete g_apObjects[i];
            g_apObjects[i] = nullptr;
        }
        CTestHolder* pMine = Producer(1, 0, kSpecCoalMine, RESOURCE_COAL, 300);
        Stock(0, STOCK_STEEL) = 100;
        Stock(1, STOCK_STEEL) = 0;
        Stock(c.nGiver, STOCK_CREDITS) = c.nGiverCredits;
        Stock(c.nReceiver, STOCK_CREDITS) = c.nReceiverCredits;
        const std::vector<uint8_t> bytes = BuildGiveResourcesMessage(c.nGiver, c.nReceiver, c.nCredits, 1, c.goods);
        // Calls the handler directly. The validator drops a gift whose giver is not the sender,
        // which would stop the case where player 1 gives to the local player.
        OnCommandGiveResources(reinterpret_cast<const CGameMessage*>(bytes.data()));
        EXPECT_EQ(Stock(c.nGiver, STOCK_CREDITS), c.nGiverCreditsAfter);
        EXPECT_EQ(Stock(c.nReceiver, STOCK_CREDITS), c.nReceiverCreditsAfter);
        // The two steel columns are read from players 0 and 1 whoever gives. In the last case
        // player 0 is the receiver and simply keeps his 100.
        EXPECT_EQ(Stock(0, STOCK_STEEL), c.nGiverSteelAfter);
        EXPECT_EQ(Stock(1, STOCK_STEEL), c.nReceiverSteelAfter);
        EXPECT_EQ(pMine->nRemaining, c.nGiverCoalAfter);
        EXPECT_EQ(Notices(), std::vector<std::string>{c.notice});
    }
}

// ---- Giving a unit -----------------------------------------------------------------------

TEST_F(TradeTest, AGivenUnitTakesAnIndexOfItsNewOwnerAndDrivesToHisBase)
{
    g_aPlayers[1].m_vStartPosition = Vec3{2000.0f, 0.0f, 2500.0f};
    Unit(1025, 1, kSpecTank);   // the new owner's first index is taken
    CGameObject* pTank = Unit(5, 0, kSpecTank);
    ASSERT_TRUE(pTank);
    // Counted after both births, so the gift alone accounts for the change by one on each side.
    const int nCount0 = g_aPlayers[0].m_nObjectCount;
    const int nCount1 = g_aPlayers[1].m_nObjectCount;
    Execute(BuildGiveUnitMessage(1, 5));
    EXPECT_EQ(g_apObjects[5], nullptr);
    // Index 1025 is in use, so the unit gets the next one. It stays the same object: pointers to
    // it remain good, while indexes kept elsewhere do not.
    EXPECT_EQ(pTank->m_oi, 1026);
    EXPECT_EQ(g_apObjects[1026], pTank);
    EXPECT_EQ(pTank->m_wPlayer, 1);
    EXPECT_EQ(pTank->m_bGivenUnit, 1);
    EXPECT_EQ(pTank->m_nOriginalOwner, 0);
    EXPECT_EQ(g_aPlayers[0].m_nObjectCount, nCount0 - 1);
    EXPECT_EQ(g_aPlayers[1].m_nObjectCount, nCount1 + 1);
    EXPECT_EQ(CountPlayerObjectsOfSpec(0, kSpecTank), 0);
    EXPECT_EQ(CountPlayerObjectsOfSpec(1, kSpecTank), 2);
    // The unit must be linked into the new owner's chain and gone from the old one; a unit in both
    // would be handled for two players.
    bool bInChain = false;
    for (CGameObject* p = g_aPlayers[1].GetFirstObject(); p; p = p->GetNextPlayerObject()) bInChain |= p == pTank;
    EXPECT_TRUE(bInChain);
    for (CGameObject* p = g_aPlayers[0].GetFirstObject(); p; p = p->GetNextPlayerObject()) EXPECT_NE(p, pTank);
    CMoveable* pMover = dynamic_cast<CMoveable*>(pTank);
    ASSERT_TRUE(pMover);
    EXPECT_EQ(pMover->m_Navigator.m_whyMoving, 2);   // ordered to the new owner's base
    EXPECT_TRUE(g_bObjectSetChanged);
}

// An object that keeps ids of others (a door's queue, an enemy record): what it was told.
class CTestListener : public CGameObject {
public:
    using CGameObject::CGameObject;
    // Notes the index the object has at the moment of the call, which shows whether the notice
    // comes before or after the change of index.
    void OnObjectRemoved(CGameObject* pObject) override { told.push_back(pObject->m_oi); }
    std::vector<uint16_t> told;
};

TEST_F(TradeTest, WhoeverKeptTheOldIndexLetsItGo)
{
    const ObjectBirthMessage msg = MakeBirthMessage(1030, 1, kSpecYard, Vec3{900.0f, 0.0f, 900.0f}, 0.0f);
    CTestListener* pListener = new CTestListener(&msg, &g_aUnitSpecs[1][kSpecYard]);
    ASSERT_TRUE(Unit(5, 0, kSpecTank));
    // The listener was made with new, so the chain is rebuilt to take it in before the gift.
    RebuildObjectChain();
    Execute(BuildGiveUnitMessage(1, 5));
    // Exactly one notice, and with the old index 5: it has to go out before the unit is
    // renumbered, since the old index is what the others kept.
    EXPECT_EQ(pListener->told, std::vector<uint16_t>{5});
}

TEST_F(TradeTest, AGivenUnitLeavesTheComputerPlayersTargetsThatListedIt)
{
    // Player 1's enemy knowledge lists player 0's tank in a target, through the tank's slot 1.
    // Given to player 1, that slot would be read as its new owner's task: the gift lets the
    // target drop it and clears every slot, and the tank can go later without harm.
    CGameObject* pTank = Unit(5, 0, kSpecTank);
    ASSERT_TRUE(pTank);
    RebuildObjectChain();
    // Built by hand as player 1's view of player 0. The test owns it and deletes it at the end,
    // when no unit points to it any more.
    auto* pTarget = new CAITarget();
    pTarget->m_nObserver = 1;
    pTarget->m_nEnemy = 0;
    pTarget->AddObject(5);
    // AddObject puts the tank on the target's list and this sets the way back from the tank, so
    // both directions have to be undone by the gift.
    SetObjectTarget(pTank, 1, pTarget);
    ASSERT_EQ(pTarget->m_nItemCount, 1);
    Execute(BuildGiveUnitMessage(1, 5));
    ASSERT_EQ(pTank->m_wPlayer, 1);
    EXPECT_EQ(pTarget->m_nItemCount, 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(pTank->m_apAITask[i], nullptr) << "slot " << i;
    delete pTarget;
}

TEST_F(TradeTest, AGiftToAPlayerWithoutAFreeIndexIsRefused)
{
    // Fills all usable indexes of player 1, 1025 to 2047. Index 0 of a player's range is not
    // handed out, so the loop starts at 1.
    for (int i = 1; i < kObjectIdsPerPlayer; ++i) Holder(uint16_t(kObjectIdsPerPlayer + i), 1, kSpecYard);
    CGameObject* pTank = Unit(5, 0, kSpecTank);
    ASSERT_TRUE(pTank);
    Execute(BuildGiveUnitMessage(1, 5));
    // The gift fails as a whole: index, owner and the given mark are as before.
    EXPECT_EQ(g_apObjects[5], pTank);
    EXPECT_EQ(pTank->m_wPlayer, 0);
    EXPECT_EQ(pTank->m_bGivenUnit, 0);
    EXPECT_TRUE(Traced("has no free index"));
}

TEST_F(TradeTest, AGivenAircraftTakesTheNewOwnersAirfieldOrNone)
{
    struct Case {
        const char* name;
        uint16_t oiAirfield;   // the new owner's airfield, built before the gift
        uint16_t oiHome;
    };
    // The cases build on each other, since nothing is removed between them. The one without an
    // airfield has to come first, and the giver's airfield at 7 still stands when the last case
    // picks 1100.
    const Case cases[] = {
        {"none", kNoObject, kNoObject},
        {"one of the giver's only", 7, kNoObject},
        {"an airfield", 1100, 1100},
    };
    uint16_t oi = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The owner follows from the index: 7 / 1024 is player 0, 1100 / 1024 is player 1.
        if (c.oiAirfield != kNoObject) Holder(c.oiAirfield, c.oiAirfield / kObjectIdsPerPlayer, kSpecAirfield);
        CGameObject* pPlane = Unit(oi++, 0, kSpecPlane);
        ASSERT_TRUE(pPlane);
        // A home from the time before the gift. It has to be replaced or cleared, or the plane
        // would keep a parent that is not its new owner's.
        pPlane->m_oiParent = 3;
        Execute(BuildGiveUnitMessage(1, pPlane->m_oi));
        EXPECT_EQ(pPlane->m_wPlayer, 1);
        EXPECT_EQ(pPlane->m_oiParent, c.oiHome);
    }
}

TEST_F(TradeTest, ChangeOwnerMovesATruckBetweenTheTruckChainsAndChildrenFollow)
{
    const ObjectBirthMessage msg = MakeBirthMessage(5, 0, kSpecTruck, Vec3{400.0f, 0.0f, 400.0f}, 0.0f);
    ConstructionTruck* pTruck = new ConstructionTruck(&msg, &g_aUnitSpecs[0][kSpecTruck], nullptr, nullptr);
    // Made with new, so the truck is put into the truck chain by hand. It is taken out the same
    // way at the end.
    g_aPlayers[0].AddConstructionTruck(pTruck);
    // Has no message and no record, so kind and owner are set by hand below. The kind bit is what
    // lets GetFirstGameObjectChild find it.
    CGameObject* pTurret = new CGameObject(nullptr, nullptr);
    pTurret->dwKind |= NODE_KIND_GAME_OBJECT;   // a turret: a game object carried by another
    pTurret->m_wPlayer = 0;
    pTruck->Attach(pTurret, 0);
    ASSERT_EQ(pTruck->GetFirstGameObjectChild(), pTurret);
    // Moves the truck between the chains and counts of the two players and passes the new owner on
    // to its children. It gives no new index, unlike the gift command, which does that as well.
    ChangeOwner(pTruck, 2);
    EXPECT_EQ(pTruck->m_wPlayer, 2);
    EXPECT_EQ(pTurret->m_wPlayer, 2);
    EXPECT_EQ(pTruck->m_oi, 5);   // the index is the caller's business
    EXPECT_EQ(g_aPlayers[0].GetFirstConstructionTruck(), nullptr);
    EXPECT_EQ(g_aPlayers[2].GetFirstConstructionTruck(), pTruck);
    EXPECT_EQ(CountPlayerObjectsOfSpec(2, kSpecTruck), 1);
    g_aPlayers[2].RemoveConstructionTruck(pTruck);
}

// ---- The trickle sale --------------------------------------------------------------------

TEST_F(TradeTest, TheTrickleSaleSellsItsShareOfTheMinesOfHumanPlayers)
{
    UpdateMarket();
    struct Case {
        const char* name;
        bool bComputer;
        int32_t bOn;
        int32_t nPercent;
        int32_t nCoal;
        int32_t nCoalAfter;
        int32_t nCredits;
    };
    // The share is taken in units and then sold at the market rate: 30 percent of 1000 is 300
    // coal, and 300 / 10.0 gives 30 credits. A percentage outside 1 to 100 sells nothing, even
    // when it was set without a command.
    const Case cases[] = {
        {"10 percent of 100", false, 1, 10, 100, 90, 1},     // 10 coal at 10.0
        {"10 percent of 99", false, 1, 10, 99, 99, 0},       // below 100: left alone
        {"30 percent of 1000", false, 1, 30, 1000, 700, 30},
        {"switched off", false, 0, 30, 1000, 1000, 0},
        {"a computer player", true, 1, 30, 1000, 1000, 0},
        {"a percentage no command lets through", false, 1, 150, 1000, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestHolder* pMine = Producer(1, 0, kSpecCoalMine, RESOURCE_COAL, c.nCoal);
        // An empty mine beside the full one: it must stay at 0 and add nothing to the credits.
        CTestHolder* pIron = Producer(2, 0, kSpecIronMine, RESOURCE_IRON_ORE, 0);
        Stock(0, STOCK_CREDITS) = 0;
        g_aPlayers[0].m_bComputer = c.bComputer;
        g_aPlayers[0].m_bAutoSale = c.bOn;
        g_aPlayers[0].m_nAutoSalePercent = c.nPercent;
        SellTrickle();
        EXPECT_EQ(pMine->nRemaining, c.nCoalAfter);
        EXPECT_EQ(pIron->nRemaining, 0);
        EXPECT_EQ(Stock(0, STOCK_CREDITS), c.nCredits);
        // Frees indexes 1 and 2 for the next case.
        delete pMine;
        delete pIron;
    }
    g_aPlayers[0].m_bComputer = 0;
}

TEST_F(TradeTest, TheTrickleValuesAreTheSendersOwnAndWithinRange)
{
    Execute(BuildPlayerValuesMessage(0, 45, 0));
    EXPECT_EQ(g_aPlayers[0].m_nAutoSalePercent, 45);
    EXPECT_EQ(g_aPlayers[0].m_bAutoSale, 0);
    // This and the next two are refused: 0 and 101 lie just outside the range, and player 1's
    // values are not player 0's to set. Had one run, the flag would be 1 or the percentage
    // changed.
    Execute(BuildPlayerValuesMessage(0, 0, 1));
    Execute(BuildPlayerValuesMessage(0, 101, 1));
    Execute(BuildPlayerValuesMessage(1, 60, 1));
    EXPECT_EQ(g_aPlayers[0].m_nAutoSalePercent, 45);
    EXPECT_EQ(g_aPlayers[0].m_bAutoSale, 0);
    EXPECT_NE(g_aPlayers[1].m_nAutoSalePercent, 60);
}

// ---- Forged commands ---------------------------------------------------------------------

template <typename Fn>
std::vector<uint8_t> With(std::vector<uint8_t> b, Fn fn)
{
    // Works on its own copy, so one good message can serve as the start of several forged ones.
    fn(b);
    return b;
}

TEST_F(TradeTest, ForgedTradeCommandsAreRefusedWhole)
{
    UpdateMarket();
    // Four objects for the gifts of units: 5 is a tank that may be given, 6 rides inside it, 1025
    // belongs to another player and 7 is a building.
    Unit(5, 0, kSpecTank);
    Unit(6, 0, kSpecTank)->m_oiContainedBy = 5;
    Unit(1025, 1, kSpecTank);
    Holder(7, 0, kSpecYard);
    const ResourceVector steel = Vector({{VEC_STEEL, 10}});
    const std::vector<uint8_t> buy = BuildTradeMessage(CMD_BUY_RESOURCES, 0, kNoObject, steel);
    const std::vector<uint8_t> gift = BuildGiveResourcesMessage(0, 1, 10, kNoObject, steel);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        CommandVerdict verdict;
    };
    // The number in each name is the command's number. Where a message is made shorter or longer,
    // the length field at byte 4 is changed too, so it is the size itself that is refused and not
    // a mismatch. The rates start at byte 18 with 4 bytes each, so byte 38 is the sixth and last.
    // A negative power amount passes because that slot is not read.
    const Case cases[] = {
        {"6 valid", buy, CommandVerdict::Run},
        {"7 valid", BuildTradeMessage(CMD_SELL_RESOURCES, 0, kNoObject, steel), CommandVerdict::Run},
        {"6 short", With(buy, [](auto& b) { b.resize(69); WriteMessageI32(b.data(), 4, 69); }), CommandVerdict::Drop},
        {"6 another player buys", BuildTradeMessage(CMD_BUY_RESOURCES, 1, kNoObject, steel), CommandVerdict::Drop},
        {"6 player 9", BuildTradeMessage(CMD_BUY_RESOURCES, 9, kNoObject, steel), CommandVerdict::Drop},
        {"6 negative credits", BuildTradeMessage(CMD_BUY_RESOURCES, 0, kNoObject, Vector({{VEC_FUEL, -5}})),
         CommandVerdict::Drop},
        {"6 negative power is never read", BuildTradeMessage(CMD_BUY_RESOURCES, 0, kNoObject, Vector({{VEC_POWER, -5}})),
         CommandVerdict::Run},
        {"6 rates of its own", With(buy, [](auto& b) { WriteMessageF32(b.data(), 18, 1000.0f); }),
         CommandVerdict::Drop},
        {"6 a rate not a number",
         With(buy, [](auto& b) { WriteMessageF32(b.data(), 38, std::numeric_limits<float>::quiet_NaN()); }),
         CommandVerdict::Drop},
        {"7 negative units", BuildTradeMessage(CMD_SELL_RESOURCES, 0, kNoObject, Vector({{VEC_COAL, -1}})),
         CommandVerdict::Drop},
        {"82 valid", gift, CommandVerdict::Run},
        {"82 long", With(gift, [](auto& b) { b.resize(56); WriteMessageI32(b.data(), 4, 56); }), CommandVerdict::Drop},
        {"82 another player gives", BuildGiveResourcesMessage(1, 0, 10, kNoObject, steel), CommandVerdict::Drop},
        {"82 receiver not in the match", BuildGiveResourcesMessage(0, 5, 10, kNoObject, steel), CommandVerdict::Drop},
        {"82 receiver -1", BuildGiveResourcesMessage(0, -1, 10, kNoObject, steel), CommandVerdict::Drop},
        {"82 negative credits", BuildGiveResourcesMessage(0, 1, -10, kNoObject, steel), CommandVerdict::Drop},
        {"82 negative units", BuildGiveResourcesMessage(0, 1, 0, kNoObject, Vector({{VEC_PHOSNIT, -1}})),
         CommandVerdict::Drop},
        {"106 valid", BuildPlayerValuesMessage(0, 100, 1), CommandVerdict::Run},
        {"106 flag 2", BuildPlayerValuesMessage(0, 50, 2), CommandVerdict::Drop},
        {"106 percentage 0", BuildPlayerValuesMessage(0, 0, 1), CommandVerdict::Drop},
        {"106 percentage 101", BuildPlayerValuesMessage(0, 101, 1), CommandVerdict::Drop},
        {"106 another player's values", BuildPlayerValuesMessage(1, 50, 1), CommandVerdict::Drop},
        {"107 valid", BuildGiveUnitMessage(1, 5), CommandVerdict::Run},
        {"107 another player's unit", BuildGiveUnitMessage(0, 1025), CommandVerdict::Drop},
        {"107 no object", BuildGiveUnitMessage(1, 300), CommandVerdict::Drop},
        {"107 index 0xFFFF", BuildGiveUnitMessage(1, kNoObject), CommandVerdict::Drop},
        {"107 to its own owner", BuildGiveUnitMessage(0, 5), CommandVerdict::Drop},
        {"107 to a player not in the match", BuildGiveUnitMessage(6, 5), CommandVerdict::Drop},
        {"107 a building", BuildGiveUnitMessage(1, 7), CommandVerdict::Drop},
        {"107 a unit inside a carrier", BuildGiveUnitMessage(1, 6), CommandVerdict::Drop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Verdict(c.bytes), c.verdict);
    }
    {
        // A unit inside a tunnel is in transit: it cannot change hands.
        CTunnel_Item item(nullptr, nullptr, nullptr, 0, 0);
        GetGameObject(5)->m_ptItem = &item;
        EXPECT_EQ(Verdict(BuildGiveUnitMessage(1, 5)), CommandVerdict::Drop);
        EXPECT_TRUE(Traced("unit is inside a tunnel or a carrier"));
        // The item lives only in this block, so the tank must let go of it before the block ends.
        GetGameObject(5)->m_ptItem = nullptr;
    }
    // The same gift passed in the table above, so the rule is now the one thing that stops it.
    g_GameRules.m_Settings.m_nOptions &= ~0x10;
    EXPECT_EQ(Verdict(BuildGiveUnitMessage(1, 5)), CommandVerdict::Drop);
    EXPECT_TRUE(Traced("the rules allow no gifts of units"));
}

TEST_F(TradeTest, ARefusedPurchaseChangesNothing)
{
    UpdateMarket();
    Stock(0, STOCK_CREDITS) = 1000;
    Stock(0, STOCK_STEEL) = 5;
    // The steel part is valid on its own. That it is not bought shows the whole message is checked
    // before any of it is carried out.
    Execute(BuildTradeMessage(CMD_BUY_RESOURCES, 0, kNoObject, Vector({{VEC_STEEL, 100}, {VEC_AMMO, -50}})));
    EXPECT_EQ(Stock(0, STOCK_CREDITS), 1000);
    EXPECT_EQ(Stock(0, STOCK_STEEL), 5);
    EXPECT_TRUE(Traced("negative amount"));
    // Even a purchase that stores nothing reports 0 credits spent, so an empty list means the
    // command did not run.
    EXPECT_TRUE(Notices().empty());
}

TEST_F(TradeTest, HugeAmountsStayWithinTheirRange)
{
    UpdateMarket();
    // Unlimited credits let the huge amount pass the check on the balance. At 10 units per credit
    // the units asked would not fit in 32 bits.
    Stock(0, STOCK_CREDITS) = -1;
    Execute(BuildTradeMessage(CMD_BUY_RESOURCES, 0, kNoObject, Vector({{VEC_COAL, INT32_MAX}})));
    Producer(1, 0, kSpecCoalMine, RESOURCE_COAL, INT32_MAX);
    Stock(0, STOCK_CREDITS) = 0;
    Execute(BuildTradeMessage(CMD_SELL_RESOURCES, 0, 1, Vector({{VEC_COAL, INT32_MAX}})));
    // The sale is worth about 214 million credits, which fits. A negative balance would mean that
    // a sum had wrapped round, and -1 would even read as unlimited.
    EXPECT_GE(Stock(0, STOCK_CREDITS), 0);
}

} // namespace
