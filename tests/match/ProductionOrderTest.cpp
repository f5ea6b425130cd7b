// Production, purchase and building orders: the checks of their bodies, what they charge and
// refund, and what they ask of the economy, the doors and the factories.

#include "ProductionOrderWorld.h"
#include "economy/WorkerOffers.h"

#include "ai/BasePlan.h"
#include "match/ComponentData.h"
#include "match/ProductionOrders.h"
#include "objects/ConstructionTruck.h"
#include "setup/DesignMaths.h"
#include "setup/UnitDesign.h"

using namespace ordertest;

namespace {

std::vector<uint8_t> BuyAIBytes(uint16_t nPlayer, int32_t nSpec, int32_t nPrice)
{
    std::vector<uint8_t> b = Message(CMD_BUY_UNIT_AI, 34);
    W32(b, 12, nPrice);
    W16(b, 16, nPlayer);
    WF(b, 18, 400.0f);
    WF(b, 26, 400.0f);
    W32(b, 30, nSpec);
    return b;
}

std::vector<uint8_t> BuyBBytes(int32_t nPlayer, int32_t nSpec, int32_t nPrice)
{
    std::vector<uint8_t> b = Message(CMD_BUY_UNIT_B, 64);
    W32(b, 12, nPrice);
    W32(b, 16, nPlayer);
    W32(b, 20, nSpec);
    WF(b, 24, 400.0f);
    WF(b, 32, 400.0f);
    WF(b, 36, 800.0f);
    WF(b, 44, 900.0f);
    W32(b, 60, 513);
    return b;
}

std::vector<uint8_t> BuyUnitBytes(uint16_t nPlayer, int32_t nSpec, uint32_t dwOffer, int32_t nPrice)
{
    std::vector<uint8_t> b = Message(CMD_BUY_UNIT, 68);
    W32(b, 12, nSpec);
    W32(b, 16, nPrice);
    W32(b, 24, 7);
    W32(b, 28, int32_t(dwOffer));
    W16(b, 32, nPlayer);
    WF(b, 34, 400.0f);
    WF(b, 42, 400.0f);
    WF(b, 46, 0.75f);
    W32(b, 54, 3);
    W32(b, 58, 80);
    W32(b, 64, 60);
    return b;
}

std::vector<uint8_t> DeliverBytes(uint16_t nPlayer, int32_t nEntry, int32_t nRefund)
{
    std::vector<uint8_t> b = Message(CMD_DELIVER_AT_DOOR, 22);
    W32(b, 12, nRefund);
    W16(b, 16, nPlayer);
    W32(b, 18, nEntry);
    return b;
}

std::vector<uint8_t> PriorityBytes(int32_t nPlayer, std::vector<int32_t> values,
                                   int32_t nCount = std::numeric_limits<int32_t>::min())
{
    std::vector<uint8_t> b = Message(CMD_RESOURCE_PRIORITIES, int32_t(20 + 4 * values.size()));
    W32(b, 12, nCount == std::numeric_limits<int32_t>::min() ? int32_t(values.size()) : nCount);
    W32(b, 16, nPlayer);
    for (size_t i = 0; i < values.size(); ++i) W32(b, 20 + 4 * i, values[i]);
    return b;
}

std::vector<uint8_t> RecreationBytes(uint16_t oi, int32_t nPlayer, int32_t nPrice, std::vector<int32_t> amounts)
{
    std::vector<uint8_t> b = Message(CMD_BUY_RECREATION, int32_t(26 + 4 * amounts.size()));
    W16(b, 12, oi);
    W32(b, 14, int32_t(amounts.size()));
    W32(b, 18, nPrice);
    W32(b, 22, nPlayer);
    for (size_t i = 0; i < amounts.size(); ++i) W32(b, 26 + 4 * i, amounts[i]);
    return b;
}

// A design of a ground unit with one weapon, named "Lancer", with the weight, speed and
// cost its parts give (the handler refuses any other).
std::vector<uint8_t> DesignCommandBytes(int32_t nPlayer)
{
    std::vector<uint8_t> b = Message(CMD_ADD_DESIGN, 216);
    const size_t r = 12;
    W32(b, r + 0, nPlayer);
    W32(b, r + 4, 2);
    W32(b, r + 8, 61);        // ammunition value
    W32(b, r + 12, 40);       // armour thickness
    W32(b, r + 16, 3);        // engine
    W32(b, r + 20, 0xA01);    // type code
    W32(b, r + 24, 5);        // chassis
    W32(b, r + 28, 1);        // armour
    W32(b, r + 32, 300);      // fuel
    W16(b, r + 36, 5);        // built from parts
    W32(b, r + 40, 1);        // weapons
    W32(b, r + 44, 1234);     // cost
    W32(b, r + 48, 4800);     // hit points
    W32(b, r + 52, 31);       // speed
    W32(b, r + 56, 1080);     // weight
    W32(b, r + 60, 4);        // shell
    W16(b, r + 64, 12);
    W32(b, r + 100, 6);       // weapon
    std::memcpy(&b[r + 104], "t1\0\0", 4);
    std::memcpy(&b[r + 140], "Lancer", 7);
    DesignSheet sheet;
    ReadDesignSheet(&b[r], &sheet);
    const int32_t nAmmoValue = sheet.nAmmoValue;
    RecalcDesignSheet(&sheet);
    sheet.nAmmoValue = nAmmoValue;   // kept as the sheet gives it
    WriteDesignSheet(sheet, &b[r]);
    return b;
}

// The figures the parts of that design give.
DesignSheet LancerSheet()
{
    const std::vector<uint8_t> b = DesignCommandBytes(0);
    DesignSheet sheet;
    ReadDesignSheet(&b[12], &sheet);
    return sheet;
}

std::vector<uint8_t> ExtractorBytes(uint16_t oi, int32_t nProduct, int32_t nAmount)
{
    std::vector<uint8_t> b = Message(CMD_EXTRACTOR_ORDER, 22);
    W16(b, 12, oi);
    W32(b, 14, nProduct);
    W32(b, 18, nAmount);
    return b;
}

// The sixteen device rows of a purchase, the given ones first.
std::vector<int32_t> DeviceRows(std::vector<int32_t> first)
{
    first.resize(kMaxRecreationDevices, 0);
    return first;
}

// Each player's recreation building has an id far above those the purchases take.
constexpr uint16_t kRecreation0 = 1000;
constexpr uint16_t kRecreation1 = 2024;

class ProductionOrderTest : public OrderWorld {
protected:
    void SetUp() override
    {
        OrderWorld::SetUp();
        ASSERT_TRUE(Raise(1, 0, kSpecFactory));
        ASSERT_TRUE(Raise(DoorOf(0), 0, kSpecDoor));
        ASSERT_TRUE(Raise(kRecreation0, 0, kSpecRecreation, 600.0f));
        ASSERT_TRUE(Raise(1025, 1, kSpecFactory));
        ASSERT_TRUE(Raise(DoorOf(1), 1, kSpecDoor));
        ASSERT_TRUE(Raise(kRecreation1, 1, kSpecRecreation, 600.0f));
    }
};

template <typename Fn>
std::vector<uint8_t> With(std::vector<uint8_t> b, Fn fn)
{
    fn(b);
    return b;
}

TEST_F(ProductionOrderTest, BodiesAreCheckedBeforeAnythingRuns)
{
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        CommandVerdict verdict;
    };
    const Case cases[] = {
        {"3 valid", ObjectBytes(CMD_FACTORY_NEXT, 1), CommandVerdict::Run},
        {"3 short", ObjectBytes(CMD_FACTORY_NEXT, 1, 13), CommandVerdict::Drop},
        {"3 another player's factory", ObjectBytes(CMD_FACTORY_NEXT, 1025), CommandVerdict::Drop},
        {"3 id 8192", ObjectBytes(CMD_FACTORY_NEXT, 8192), CommandVerdict::Drop},
        {"4 valid", IdListBytes(CMD_TRUCK_BUILD, 12, {1}), CommandVerdict::Run},
        {"4 count past the end", With(IdListBytes(CMD_TRUCK_BUILD, 12, {1}), [](auto& b) { W16(b, 12, 2); }),
         CommandVerdict::Drop},
        {"4 id 8192", IdListBytes(CMD_TRUCK_BUILD, 12, {1, 8192}), CommandVerdict::Drop},
        {"16 valid", DesignCommandBytes(0), CommandVerdict::Run},
        {"16 another player", DesignCommandBytes(1), CommandVerdict::Drop},
        {"16 player 9", DesignCommandBytes(9), CommandVerdict::Drop},
        {"16 name without its end", With(DesignCommandBytes(0), [](auto& b) { std::fill(b.begin() + 152, b.end(), 'x'); }),
         CommandVerdict::Drop},
        {"16 six weapons", With(DesignCommandBytes(0), [](auto& b) { W32(b, 52, 6); }), CommandVerdict::Drop},
        {"16 engine past its table", With(DesignCommandBytes(0), [](auto& b) { W32(b, 28, kEngineRecords); }),
         CommandVerdict::Drop},
        {"16 chassis below 0", With(DesignCommandBytes(0), [](auto& b) { W32(b, 36, -1); }), CommandVerdict::Drop},
        {"16 shell past its table", With(DesignCommandBytes(0), [](auto& b) { W32(b, 72, kShellRecords); }),
         CommandVerdict::Drop},
        {"16 weapon past its table", With(DesignCommandBytes(0), [](auto& b) { W32(b, 112, kWeaponRecords); }),
         CommandVerdict::Drop},
        {"16 one byte short", With(DesignCommandBytes(0), [](auto& b) { W32(b, 4, 215); }), CommandVerdict::Drop},
        {"16 no hit points", With(DesignCommandBytes(0), [](auto& b) { W32(b, 60, 0); }), CommandVerdict::Drop},
        {"16 more hit points than any armour gives",
         With(DesignCommandBytes(0), [](auto& b) { W32(b, 60, 0x7FFFFFFF); }), CommandVerdict::Drop},
        {"16 speed 81", With(DesignCommandBytes(0), [](auto& b) { W32(b, 64, 81); }), CommandVerdict::Drop},
        {"16 negative cost", With(DesignCommandBytes(0), [](auto& b) { W32(b, 56, -1); }), CommandVerdict::Drop},
        {"16 negative weight", With(DesignCommandBytes(0), [](auto& b) { W32(b, 68, -5); }), CommandVerdict::Drop},
        {"16 fuel past 16 bits", With(DesignCommandBytes(0), [](auto& b) { W32(b, 44, 65536); }), CommandVerdict::Drop},
        {"16 lighter than its parts", With(DesignCommandBytes(0), [](auto& b) { W32(b, 68, LancerSheet().nWeight - 1); }),
         CommandVerdict::Drop},
        {"16 faster than its engine", With(DesignCommandBytes(0), [](auto& b) { W32(b, 64, LancerSheet().nSpeed + 1); }),
         CommandVerdict::Drop},
        {"16 negative thickness, figures to match", With(DesignCommandBytes(0), [](auto& b) {
             DesignSheet sheet;
             ReadDesignSheet(&b[12], &sheet);
             sheet.nThickness = -500;
             RecalcDesignSheet(&sheet);
             WriteDesignSheet(sheet, &b[12]);
         }), CommandVerdict::Drop},
        {"16 cheaper than its parts", With(DesignCommandBytes(0), [](auto& b) { W32(b, 56, LancerSheet().nCost - 1); }),
         CommandVerdict::Drop},
        {"17 valid", IdListBytes(CMD_HALT_WORK, 12, {1}), CommandVerdict::Run},
        {"17 id 8192", IdListBytes(CMD_HALT_WORK, 12, {8192}), CommandVerdict::Drop},
        {"18 eleven", PriorityBytes(0, std::vector<int32_t>(11, 3)), CommandVerdict::Run},
        {"18 twelve", PriorityBytes(0, std::vector<int32_t>(12, 3)), CommandVerdict::Drop},
        {"18 negative count", PriorityBytes(0, {}, -1), CommandVerdict::Drop},
        {"18 count past the end", PriorityBytes(0, {1, 2}, 3), CommandVerdict::Drop},
        {"18 another player", PriorityBytes(1, {1}), CommandVerdict::Drop},
        {"18 player 9", PriorityBytes(9, {1}), CommandVerdict::Drop},
        {"18 player in the high bits", PriorityBytes(0x10000, {1}), CommandVerdict::Drop},
        {"18 negative priority", PriorityBytes(0, {1, -4}), CommandVerdict::Drop},
        {"20 valid", With(IdListBytes(CMD_SET_AUTO_MOVE, 16, {1}), [](auto& b) { W32(b, 12, 1); }),
         CommandVerdict::Run},
        {"20 id 8192", IdListBytes(CMD_SET_AUTO_MOVE, 16, {8192}), CommandVerdict::Drop},
        {"21 valid", IdListBytes(CMD_SET_AUTO_MOVE_EX, 20, {1}), CommandVerdict::Run},
        {"21 count past the end", With(IdListBytes(CMD_SET_AUTO_MOVE_EX, 20, {1}), [](auto& b) { W16(b, 20, 9); }),
         CommandVerdict::Drop},
        {"22 valid", ObjectBytes(CMD_PLANT_UPDATE, 1), CommandVerdict::Run},
        {"22 another player's", ObjectBytes(CMD_PLANT_UPDATE, 1025), CommandVerdict::Drop},
        {"33 valid", RecreationBytes(kRecreation0, 0, 0, DeviceRows({1, 2})), CommandVerdict::Run},
        {"33 ninety-nine of a device", RecreationBytes(kRecreation0, 0, 0, DeviceRows({99})), CommandVerdict::Run},
        {"33 a hundred of a device", RecreationBytes(kRecreation0, 0, 0, DeviceRows({100})), CommandVerdict::Drop},
        {"33 negative amount", RecreationBytes(kRecreation0, 0, 0, DeviceRows({1, -2})), CommandVerdict::Drop},
        {"33 fewer than sixteen rows", RecreationBytes(kRecreation0, 0, 0, {1, 2}), CommandVerdict::Drop},
        {"33 too many kinds",
         RecreationBytes(kRecreation0, 0, 0, std::vector<int32_t>(kMaxRecreationDevices + 1, 1)),
         CommandVerdict::Drop},
        {"33 another player pays", RecreationBytes(kRecreation0, 1, 0, DeviceRows({1})), CommandVerdict::Drop},
        {"33 another player's building", RecreationBytes(kRecreation1, 0, 0, DeviceRows({1})),
         CommandVerdict::Drop},
        {"33 not a recreation building", RecreationBytes(1, 0, 0, DeviceRows({1})), CommandVerdict::Drop},
        {"33 count past the end", With(RecreationBytes(kRecreation0, 0, 0, {1}), [](auto& b) { W32(b, 14, 2); }),
         CommandVerdict::Drop},
        {"39 no factory there", ObjectBytes(CMD_PRODUCE, 0, 20), CommandVerdict::Drop},
        {"39 own factory", With(Message(CMD_PRODUCE, 20), [](auto& b) { W16(b, 18, 1); }), CommandVerdict::Run},
        {"39 last unit record",
         With(Message(CMD_PRODUCE, 20), [](auto& b) { W16(b, 18, 1); W32(b, 12, kOrderSpecCount - 1); }),
         CommandVerdict::Run},
        {"39 unit record past the table",
         With(Message(CMD_PRODUCE, 20), [](auto& b) { W16(b, 18, 1); W32(b, 12, kOrderSpecCount); }),
         CommandVerdict::Drop},
        {"39 negative unit record",
         With(Message(CMD_PRODUCE, 20), [](auto& b) { W16(b, 18, 1); W32(b, 12, -1); }), CommandVerdict::Drop},
        {"39 another player's factory", With(Message(CMD_PRODUCE, 20), [](auto& b) { W16(b, 18, 1025); }),
         CommandVerdict::Drop},
        {"71 valid", BuyUnitBytes(0, kSpecWorker, 0, 1), CommandVerdict::Run},
        {"71 another player", BuyUnitBytes(1, kSpecWorker, 0, 1), CommandVerdict::Drop},
        {"71 player 9", BuyUnitBytes(9, kSpecWorker, 0, 1), CommandVerdict::Drop},
        {"71 position not a number", With(BuyUnitBytes(0, kSpecWorker, 0, 1), [&](auto& b) { WF(b, 38, fNaN); }),
         CommandVerdict::Drop},
        {"71 long", With(BuyUnitBytes(0, kSpecWorker, 0, 1), [](auto& b) { b.resize(70); W32(b, 4, 70); }),
         CommandVerdict::Drop},
        {"76 valid", ObjectBytes(CMD_SET_OBJECT_VALUE, 1, 18), CommandVerdict::Run},
        {"76 another player's", ObjectBytes(CMD_SET_OBJECT_VALUE, 1025, 18), CommandVerdict::Drop},
        {"76 short", ObjectBytes(CMD_SET_OBJECT_VALUE, 1, 17), CommandVerdict::Drop},
        {"81 valid", BuyAIBytes(0, kSpecArmed, 1), CommandVerdict::Run},
        {"81 another player", BuyAIBytes(1, kSpecArmed, 1), CommandVerdict::Drop},
        {"81 infinite position", With(BuyAIBytes(0, kSpecArmed, 1),
                                      [](auto& b) { WF(b, 18, std::numeric_limits<float>::infinity()); }),
         CommandVerdict::Drop},
        {"85 valid", DeliverBytes(0, 1, 0), CommandVerdict::Run},
        {"85 player 9", DeliverBytes(9, 1, 0), CommandVerdict::Drop},
        {"85 another player", DeliverBytes(1, 1, 0), CommandVerdict::Drop},
        {"88 valid", ObjectBytes(CMD_ROTATE_BUILDING, 1, 30), CommandVerdict::Run},
        {"88 angle not a number", With(ObjectBytes(CMD_ROTATE_BUILDING, 1, 30), [&](auto& b) { WF(b, 18, fNaN); }),
         CommandVerdict::Drop},
        {"88 infinite heading",
         With(ObjectBytes(CMD_ROTATE_BUILDING, 1, 30),
              [](auto& b) { WF(b, 18, -std::numeric_limits<float>::infinity()); }),
         CommandVerdict::Drop},
        {"88 another player's building", ObjectBytes(CMD_ROTATE_BUILDING, 1025, 30), CommandVerdict::Drop},
        {"120 another player's extractor", ExtractorBytes(1025, 2, 5), CommandVerdict::Drop},
        {"89 valid", ObjectBytes(CMD_TRUCK_ORDER, 1, 42), CommandVerdict::Run},
        {"89 position not a number", With(ObjectBytes(CMD_TRUCK_ORDER, 1, 42), [&](auto& b) { WF(b, 22, fNaN); }),
         CommandVerdict::Drop},
        {"102 valid", ObjectBytes(CMD_RETURN_UNIT, 1), CommandVerdict::Run},
        {"102 id 9000", ObjectBytes(CMD_RETURN_UNIT, 9000), CommandVerdict::Drop},
        {"120 valid", ExtractorBytes(1, 2, 500), CommandVerdict::Run},
        {"120 negative amount", ExtractorBytes(1, 2, -1), CommandVerdict::Drop},
        {"120 amount past its bound", ExtractorBytes(1, 2, kMaxExtractorAmount + 1), CommandVerdict::Drop},
        {"121 valid", BuyBBytes(0, kSpecYard, 1), CommandVerdict::Run},
        {"121 another player", BuyBBytes(1, kSpecYard, 1), CommandVerdict::Drop},
        {"121 player in the high bits", BuyBBytes(0x10000, kSpecYard, 1), CommandVerdict::Drop},
        {"121 build site not a number", With(BuyBBytes(0, kSpecYard, 1), [&](auto& b) { WF(b, 40, fNaN); }),
         CommandVerdict::Drop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Verdict(c.bytes), c.verdict);
    }
}

TEST_F(ProductionOrderTest, ACommandFromAnotherMachineActsOnlyForItsSender)
{
    g_bNetworkGame = 1;
    // Network id 77 is player 1.
    SetNetIds([](int32_t nId) { return nId == 77 ? 1 : -1; });
    auto fromPlayer1 = [](std::vector<uint8_t> b) {
        W32(b, 8, 77);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        CommandVerdict verdict;
    };
    const Case cases[] = {
        {"81 for player 0", fromPlayer1(BuyAIBytes(0, kSpecArmed, 1)), CommandVerdict::Drop},
        // A player buys infantry for himself from the men panel with 81; one for a computer
        // player never comes over the network (the computer's own run on every machine).
        {"81 for himself", fromPlayer1(BuyAIBytes(1, kSpecArmed, 1)), CommandVerdict::Run},
        {"85 refund to player 0", fromPlayer1(DeliverBytes(0, 5, 0)), CommandVerdict::Drop},
        {"18 priorities of player 0", fromPlayer1(PriorityBytes(0, {1})), CommandVerdict::Drop},
        {"3 player 0's factory", fromPlayer1(ObjectBytes(CMD_FACTORY_NEXT, 1)), CommandVerdict::Drop},
        {"3 his own factory", fromPlayer1(ObjectBytes(CMD_FACTORY_NEXT, 1025)), CommandVerdict::Run},
        {"an unknown machine", BuyAIBytes(0, kSpecArmed, 1), CommandVerdict::Drop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Verdict(c.bytes), c.verdict);
    }
    Run(fromPlayer1(BuyAIBytes(0, kSpecArmed, 1)));
    EXPECT_EQ(Credits(0), 1000);
    EXPECT_TRUE(Traced("player is not the sender"));
}

TEST_F(ProductionOrderTest, AnExtractorsStoreIsNeverFilledFromAnotherMachine)
{
    // Nothing in the game sends command 120 to another machine: in a network game it is
    // taken from nobody, whatever the amount.
    for (int p = 0; p < kMaxPlayers; ++p) {
        g_aUnitSpecs[p][kSpecYard].nTypeCode = 0x20101;   // the yard's record as an extractor
        g_aUnitSpecs[p][kSpecYard].nCategory = 6;
    }
    CExtractor* apMines[2] = {AsExtractor(Raise(4, 0, kSpecYard)), AsExtractor(Raise(1028, 1, kSpecYard, 700.0f))};
    ASSERT_NE(apMines[0], nullptr);
    ASSERT_NE(apMines[1], nullptr);
    g_bNetworkGame = 1;
    // Network ids 50 and 77 are players 0 and 1.
    SetNetIds([](int32_t nId) { return nId == 50 ? 0 : nId == 77 ? 1 : -1; });
    struct Case {
        int32_t nSender;
        int nPlayer;   // whose mine
        int32_t nAmount;
    };
    const Case cases[] = {
        {77, 1, 1},  {77, 1, 50}, {77, 1, 10000}, {77, 1, kMaxExtractorAmount},
        {77, 1, -1}, {77, 1, 0},  {50, 0, 50},    {50, 0, 10000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.nSender) + " " + std::to_string(c.nAmount));
        CExtractor* pMine = apMines[c.nPlayer];
        const int32_t nBefore = pMine->Remaining;
        std::vector<uint8_t> bytes = ExtractorBytes(pMine->m_oi, pMine->MyProduct, c.nAmount);
        W32(bytes, 8, c.nSender);
        Traces().clear();
        Run(bytes);
        EXPECT_EQ(pMine->Remaining, nBefore);
        EXPECT_TRUE(Traced("never filled from another machine"));
    }
}

TEST_F(ProductionOrderTest, PurchasesChargeTheirOwnPriceAndNeverTheMessages)
{
    // A human pays what his production panel showed: a building of base price 300 with none
    // of its kind owned costs 2389 (300 x 1.3 is 389.99998 in single precision, and the sum
    // is truncated, where exact decimals would give 2390); a computer player pays the base
    // price its own purchase names. The message's price counts for neither.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool bComputer;
        int32_t nPaid;
        std::string transit;   // what waits in the door
    };
    const Case cases[] = {
        {"81 a unit", BuyAIBytes(0, kSpecArmed, 1), false, kUnitPrice, "transit 2 3 -1 0 0"},
        {"81 a structure keeps its price for a refund", BuyAIBytes(0, kSpecYard, 1), false, 2389,
         "transit 2 3 -1 2389 1"},
        // With a build site the door lets the truck go at once.
        {"121 a structure", BuyBBytes(0, kSpecYard, 0), false, 2389, "transit 2 3 -1 2389 0"},
        // A computer player's structure is not held for a placement.
        {"81 a structure by a computer player", BuyAIBytes(0, kSpecYard, 5000), true, kUnitPrice,
         "transit 2 3 -1 300 0"},
        {"121 a structure by a computer player", BuyBBytes(0, kSpecYard, 5000), true, kUnitPrice,
         "transit 2 3 -1 300 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        g_aPlayers[0].m_anStocks[STOCK_CREDITS] = 10000;
        g_aPlayers[0].m_bComputer = c.bComputer ? 1 : 0;
        Run(c.bytes);
        EXPECT_EQ(Credits(0), 10000 - c.nPaid);
        EXPECT_EQ(Transits(0), std::vector<std::string>{c.transit});
        TearDown();
    }
}

TEST_F(ProductionOrderTest, AHumanPaysForEachBuildingWhatThePanelShowsForIt)
{
    // Each purchase is charged the price the panel works out just before it, which grows
    // with every building of the kind the player has or has on its way.
    g_aPlayers[0].m_anStocks[STOCK_CREDITS] = 100000;
    int32_t nLast = 0;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        int nCounted = 0;
        const int32_t nShown = GetPurchasePrice(0, kSpecYard, &nCounted);
        EXPECT_EQ(nShown, BuildingPrice(nCounted, kUnitPrice));
        EXPECT_GE(nShown, nLast);
        const int32_t nBefore = Credits(0);
        Run(BuyBBytes(0, kSpecYard, 0));
        EXPECT_EQ(nBefore - Credits(0), nShown);
        nLast = nShown;
    }
}

TEST_F(ProductionOrderTest, APurchaseTheBuyerCannotPayDoesNothing)
{
    // Two purchases in flight against 500 credits: the second finds them spent.
    g_aPlayers[0].m_anStocks[STOCK_CREDITS] = 500;
    Run(BuyAIBytes(0, kSpecArmed, 1));
    Run(BuyAIBytes(0, kSpecArmed, 1));
    EXPECT_EQ(Credits(0), 500 - kUnitPrice);
    EXPECT_EQ(CountPlayerObjectsOfSpec(0, kSpecArmed), 1);
    EXPECT_TRUE(Traced("credits not there"));
}

TEST_F(ProductionOrderTest, PurchasesNeedTheRightToMoveResourcesAndADoor)
{
    g_GameRules.m_adwPlayerState[0] &= ~uint32_t(PSTATE_MINE);
    Run(BuyAIBytes(0, kSpecArmed, 1));
    g_GameRules.m_adwPlayerState[0] |= PSTATE_MINE;
    GetGameObject(DoorOf(0))->State |= STATE_DESTROYED;  // a destroyed door is no way in
    Run(BuyAIBytes(0, kSpecArmed, 1));
    EXPECT_EQ(Credits(0), 1000);
    EXPECT_EQ(CountPlayerObjectsOfSpec(0, kSpecArmed), 0);
}

TEST_F(ProductionOrderTest, TheUnitControllersPurchaseArrivesAtThePartnersDoorAndIsHisToPay)
{
    g_GameRules.AddControllerPair(1, 0);   // player 1 runs the base, player 0 the units
    Run(BuyAIBytes(0, kSpecArmed, 1));
    EXPECT_EQ(Credits(0), 1000);
    EXPECT_EQ(Credits(1), 1000 - kUnitPrice);
    EXPECT_EQ(Transits(1), std::vector<std::string>{"transit 1026 3 -1 0 0"});
    EXPECT_EQ(g_apObjects[3]->m_wPlayer, 0);

    // A hired worker always comes through the buyer's own door, at his cost.
    AddOffer(0.5f, 0.0f, 1, 2, 3);
    const int32_t nHire = WorkerOfferPrice(g_OfferList.aOffers[0]);
    Run(BuyUnitBytes(0, kSpecWorker, g_OfferList.aOffers[0].dwId, 1));
    EXPECT_EQ(Credits(0), 1000 - nHire);
    ASSERT_EQ(Transits(0).size(), 1u);
    EXPECT_EQ(Transits(0)[0].rfind("transit 2 ", 0), 0u);

    // The partner cannot pay: nothing arrives.
    g_aPlayers[1].m_anStocks[STOCK_CREDITS] = 0;
    Run(BuyAIBytes(0, kSpecArmed, 1));
    EXPECT_EQ(Transits(1).size(), 1u);
    EXPECT_EQ(Transits(0).size(), 1u);
}

// Command 4 orders a truck to build: where is the owner's choice (the placement tool opens on
// his machine), so the order changes nothing in the world. The place chosen (command 89) sends
// the truck there; its owner's base plan gets the entry once it begins to build, at the cell
// it builds on.
TEST_F(ProductionOrderTest, ATruckOrderedToBuildWaitsForThePlaceChosen)
{
    // Player 0's base plan (the player record owns it).
    if (!g_aPlayers[0].m_pBasePlan)
        g_aPlayers[0].m_pBasePlan = new CBasePlan();
    const CBasePlan& plan = *g_aPlayers[0].m_pBasePlan;
    const int nEntries = plan.m_nEntries;
    const ObjectBirthMessage msg = MakeBirthMessage(700, 0, kSpecTruck, Vec3(100.0f, 0.0f, 100.0f), 0.0f);
    const ObjectBirthMessage building = MakeBirthMessage(kNoObject, 0, kSpecYard, Vec3(), 0.0f);
    auto* pTruck = new ConstructionTruck(&msg, &g_aUnitSpecs[0][kSpecTruck], &building, &g_aUnitSpecs[0][kSpecYard]);
    ASSERT_EQ(pTruck->m_nConstructionMode, TRUCK_WAITING);
    Run(IdListBytes(CMD_TRUCK_BUILD, 12, {700}));
    EXPECT_EQ(pTruck->m_nConstructionMode, TRUCK_WAITING);
    EXPECT_EQ(pTruck->m_bBuildPosSet, 0);
    EXPECT_EQ(plan.m_nEntries, nEntries);
    EXPECT_EQ(plan.FindEntryByObject(700), nullptr);

    std::vector<uint8_t> order = ObjectBytes(CMD_TRUCK_ORDER, 700, 42);
    WF(order, 14, 105.0f);
    WF(order, 22, 110.0f);
    WF(order, 30, 1.5f);
    W32(order, 38, 513);
    Run(order);
    EXPECT_EQ(pTruck->m_bBuildPosSet, 1);
    EXPECT_FLOAT_EQ(pTruck->m_vBuildPosition.x, 105.0f);
    EXPECT_FLOAT_EQ(pTruck->m_vBuildPosition.z, 110.0f);
    EXPECT_EQ(pTruck->m_bBuildRotationSet, 1);
    EXPECT_FLOAT_EQ(pTruck->m_eBuildRotation.y, 1.5f);

    // Within 15 of its place it begins there; an order while it builds changes nothing.
    // (Without an unpacking animation it is placing the building's model by the slice's end.)
    pTruck->UpdateSlice(1);
    const int32_t nMode = pTruck->m_nConstructionMode;
    EXPECT_NE(nMode, TRUCK_WAITING);
    EXPECT_EQ(plan.m_nEntries, nEntries + 1);
    EXPECT_NE(plan.FindEntryByObject(700), nullptr);
    Run(IdListBytes(CMD_TRUCK_BUILD, 12, {700}));
    EXPECT_EQ(pTruck->m_nConstructionMode, nMode);
    EXPECT_EQ(plan.m_nEntries, nEntries + 1);
}

TEST_F(ProductionOrderTest, ABuildSitePurchaseMarksTheEntryAndPlacesTheTruck)
{
    g_aPlayers[0].m_anStocks[STOCK_CREDITS] = 10000;
    Run(BuyBBytes(0, kSpecYard, 0));
    // A structure is carried by a truck of its own id; the door readies the purchase's entry,
    // held until then.
    EXPECT_EQ(Transits(0), std::vector<std::string>{"transit 2 3 -1 2389 0"});
}

// A hire costs the offer's own price (the message's price field is not read):
// 7 x (trunc(0.5 / 100 x 200) + trunc(2 / 100 x 250) + trunc(1 / 100 x 150) + 3) = 56:
// in single precision under rounding toward zero the three products fall just short of
// 1, 5 and 1.5, giving 7 x (0 + 4 + 1 + 3).
TEST_F(ProductionOrderTest, HiringTakesTheOfferAndItsPrice)
{
    AddOffer(0.5f, 0.0f, 1, 2, 3);
    const uint32_t dwOffer = g_OfferList.aOffers[0].dwId;
    EXPECT_EQ(WorkerOfferPrice(g_OfferList.aOffers[0]), 56);
    Run(BuyUnitBytes(0, kSpecWorker, dwOffer, 1));
    EXPECT_EQ(FindOffer(dwOffer), -1);
    EXPECT_EQ(Credits(0), 1000 - 56);
    CWorker* pWorker = dynamic_cast<CWorker*>(GetGameObject(3));
    ASSERT_NE(pWorker, nullptr);
    // The figures are the offer's, not the ones the message carries (0.75, 3, 80, 60).
    EXPECT_FLOAT_EQ(pWorker->m_fWorkEfficiency, 0.5f);
    EXPECT_FLOAT_EQ(pWorker->m_fCurrentEfficiency, 0.5f);
    EXPECT_EQ(pWorker->m_nSkillLevel, 1);
    EXPECT_EQ(pWorker->m_nStamina, 2);
    EXPECT_EQ(pWorker->m_nMorale, 3);
    EXPECT_EQ(Transits(0), std::vector<std::string>{"transit 2 3 7 56 0"});

    // The same offer a second time (another message of the slice took it): nothing.
    Run(BuyUnitBytes(0, kSpecWorker, dwOffer, 1));
    EXPECT_EQ(Credits(0), 1000 - 56);
    EXPECT_EQ(Transits(0).size(), 1u);
}

TEST_F(ProductionOrderTest, AHireTheBuyerCannotPayLeavesTheOffer)
{
    AddOffer(0.5f, 0.0f, 1, 2, 3);
    const uint32_t dwOffer = g_OfferList.aOffers[0].dwId;
    const int32_t nHire = WorkerOfferPrice(g_OfferList.aOffers[0]);
    g_aPlayers[0].m_anStocks[STOCK_CREDITS] = nHire - 1;
    Run(BuyUnitBytes(0, kSpecWorker, dwOffer, 1));
    EXPECT_EQ(FindOffer(dwOffer), 0);
    EXPECT_EQ(Credits(0), nHire - 1);
    EXPECT_FALSE(IsValidObjectId(3));
    // An offer is taken by a worker only: a hire naming another kind leaves it.
    g_aPlayers[0].m_anStocks[STOCK_CREDITS] = 1000;
    Run(BuyUnitBytes(0, kSpecArmed, dwOffer, 1));
    EXPECT_EQ(FindOffer(dwOffer), 0);
    EXPECT_EQ(Credits(0), 1000);
    EXPECT_FALSE(IsValidObjectId(3));
}

TEST_F(ProductionOrderTest, RefundsComeFromTheDoorsStoredEntry)
{
    struct Case {
        const char* name;
        int32_t nEntry;
        int32_t nMessageRefund;
        int32_t nCredits;
    };
    const Case cases[] = {
        {"an entry found", 5, 9999, 1000 + 250},
        {"an entry that is gone", 6, 9999, 1000},
        {"a found entry without a reference", 7, 9999, 1000},
        {"the found entry a second time", 5, 9999, 1000},
    };
    // The door holds the entries of two orders: 5 kept a refund of 250, 7 none.
    auto* pDoor = AsOfficialEntryDoor(GetGameObject(DoorOf(0)));
    ASSERT_NE(pDoor, nullptr);
    ASSERT_TRUE(Birth(20, 0, kSpecVehicle));
    ASSERT_TRUE(Birth(21, 0, kSpecVehicle));
    pDoor->ReceiveUnit(GetGameObject(20), 5, 250, false);
    pDoor->ReceiveUnit(GetGameObject(21), 7, 0, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_aPlayers[0].m_anStocks[STOCK_CREDITS] = 1000;
        Run(DeliverBytes(0, c.nEntry, c.nMessageRefund));
        EXPECT_EQ(Credits(0), c.nCredits);
    }
    EXPECT_TRUE(Transits(0).empty());
}

TEST_F(ProductionOrderTest, AReturnedUnitGivesBackItsStoredReference)
{
    auto* pDoor = AsOfficialEntryDoor(GetGameObject(DoorOf(0)));
    ASSERT_NE(pDoor, nullptr);
    const std::pair<int32_t, int32_t> cases[] = {{400, 1400}, {0, 1000}, {-5, 1000}};
    uint16_t oi = 20;
    for (const auto& [nReference, nCredits] : cases) {
        SCOPED_TRACE(nReference);
        g_aPlayers[0].m_anStocks[STOCK_CREDITS] = 1000;
        ASSERT_TRUE(Birth(oi, 0, kSpecVehicle));
        pDoor->ReceiveUnit(GetGameObject(oi), -1, nReference, false);
        Run(ObjectBytes(CMD_RETURN_UNIT, oi));
        EXPECT_EQ(Credits(0), nCredits);
        EXPECT_TRUE(Transits(0).empty());
        ++oi;
    }
    // A unit that does not wait in the door gives nothing back.
    ASSERT_TRUE(Birth(oi, 0, kSpecVehicle));
    Run(ObjectBytes(CMD_RETURN_UNIT, oi));
    EXPECT_EQ(Credits(0), 1000);
}

TEST_F(ProductionOrderTest, RecreationDevicesAreChargedAtTheBuildingsPrices)
{
    int32_t nFirst = 0, nSecond = 0;
    ASSERT_TRUE(GetRecDevicePrice(0, 2, &nFirst));
    ASSERT_TRUE(GetRecDevicePrice(1, 3, &nSecond));
    const int32_t nPrice = nFirst + nSecond;
    g_aPlayers[0].m_anStocks[STOCK_CREDITS] = nPrice + 200;
    auto* pRest = AsRecreation(GetGameObject(kRecreation0));
    ASSERT_NE(pRest, nullptr);
    const int32_t nFirstRow = pRest->m_aRecDeviceQty[0];
    Run(RecreationBytes(kRecreation0, 0, 99999, DeviceRows({2, 3})));   // the message's price is not read
    EXPECT_EQ(Credits(0), 200);
    EXPECT_EQ(pRest->m_aRecDeviceQty[0], nFirstRow + 2);
    EXPECT_EQ(pRest->m_aRecDeviceQty[1], 3);

    Run(RecreationBytes(kRecreation0, 0, 0, DeviceRows({2, 3})));   // more than the 200 left
    EXPECT_EQ(Credits(0), 200);
    EXPECT_EQ(pRest->m_aRecDeviceQty[0], nFirstRow + 2);
}

TEST_F(ProductionOrderTest, ADesignTakesTheFiguresOfItsSheet)
{
    g_aArmour[0][1].nPercent = 20;
    Run(DesignCommandBytes(0));
    ASSERT_EQ(g_anUnitSpecCount[0], kOrderSpecCount + 1);
    const UnitSpec& spec = g_aUnitSpecs[0][kOrderSpecCount];
    EXPECT_EQ(spec.nIndex, kOrderSpecCount);
    EXPECT_STREQ(spec.pszName, "Lancer");
    EXPECT_EQ(spec.nTypeCode, 0xA01);
    EXPECT_EQ(spec.nDesignKind, 5);
    EXPECT_EQ(spec.nWeaponCount, 1);
    EXPECT_EQ(spec.pDesign, &g_aDesignRecords[0][g_anDesignRecordCount[0] - 1]);
    // The sheet's hit points and cost (a designed unit with the hit points of its ammunition
    // value and no price was the fault), its thickness, weight, ammunition value, speed, fuel.
    const DesignSheet sheet = LancerSheet();
    EXPECT_EQ(spec.nHitPoints, 4800);
    EXPECT_EQ(spec.nPrice, sheet.nCost);
    EXPECT_EQ(spec.nBaseValue, 40);
    EXPECT_EQ(spec.nWeight, sheet.nWeight);
    EXPECT_EQ(spec.nInfantryValue, 61);
    EXPECT_EQ(spec.ground.wSpeed, sheet.nSpeed);
    EXPECT_EQ(spec.nFuelCapacity, 300);
    EXPECT_EQ(spec.aWeaponSlots[0].apShells[0], &g_aShells[0][4]);
    EXPECT_EQ(spec.anAmmunition[0], 12);
    const DesignRecord& part = g_aDesignRecords[0][g_anDesignRecordCount[0] - 1];
    EXPECT_EQ(part.pChassis, &g_aChassis[0][5]);
    EXPECT_EQ(part.pEngine, &g_aEngines[0][3]);
    EXPECT_EQ(part.apWeapons[0], &g_aWeapons[0][6]);
    EXPECT_STREQ(part.aszAttachNames[0], "t1");
    EXPECT_EQ(part.nFuel, 300);

    // A full table takes no more.
    g_anUnitSpecCount[0] = kMaxUnitSpecs;
    Run(DesignCommandBytes(0));
    EXPECT_EQ(g_anUnitSpecCount[0], kMaxUnitSpecs);
}

TEST_F(ProductionOrderTest, PrioritiesAreTheSendersOwn)
{
    Run(PriorityBytes(0, {9, 8, 7}));
    EXPECT_EQ(g_aPlayers[0].m_anPriorities[0], 9);
    EXPECT_EQ(g_aPlayers[0].m_anPriorities[2], 7);
    EXPECT_EQ(g_aPlayers[0].m_anPriorities[3], 5);
    Run(PriorityBytes(1, {1, 1, 1}));
    EXPECT_EQ(g_aPlayers[1].m_anPriorities[0], 5);
}

TEST_F(ProductionOrderTest, BuildingSettingsReachTheEconomy)
{
    ASSERT_TRUE(Raise(4, 0, kSpecYard));
    ASSERT_TRUE(Birth(5, 0, kSpecTruck));
    CFactory* pFactory = AsFactory(GetGameObject(1));
    CFactory* pOthers = AsFactory(GetGameObject(1025));
    COfficial_Entry_Door* pDoor = AsOfficialEntryDoor(GetGameObject(DoorOf(0)));
    CBuilding* pYard = AsBuilding(GetGameObject(4));
    ASSERT_TRUE(pFactory && pOthers && pDoor && pYard);

    // 39 puts a kind on order, 3 drops it again; another player's factory is left alone.
    Run(With(Message(CMD_PRODUCE, 20), [](auto& b) { W32(b, 12, kSpecArmed); W16(b, 18, 1); }));
    EXPECT_EQ(pFactory->m_nVehicleOnOrder, kSpecArmed);
    pOthers->m_nVehicleOnOrder = kSpecArmed;
    Run(ObjectBytes(CMD_FACTORY_NEXT, 1025));
    EXPECT_EQ(pOthers->m_nVehicleOnOrder, kSpecArmed);
    Run(ObjectBytes(CMD_FACTORY_NEXT, 1));
    EXPECT_EQ(pFactory->m_nVehicleOnOrder, -1);

    // 20 reaches factories and the entry door; 21 factories only.
    Run(With(IdListBytes(CMD_SET_AUTO_MOVE, 16, {1, 2, 4}), [](auto& b) { W32(b, 12, 1); }));
    EXPECT_EQ(pFactory->m_bAutoMove, 1);
    EXPECT_EQ(pDoor->m_bRallyOrderPending, 1);
    Run(With(IdListBytes(CMD_SET_AUTO_MOVE_EX, 20, {2, 1}), [](auto& b) { W32(b, 12, 1); W16(b, 16, 4); }));
    EXPECT_EQ(pFactory->m_bJoinGroup, 1);
    EXPECT_EQ(pFactory->m_nGroupNumber, 4);

    // 76 holds the workers of a building; the truck is none.
    Run(With(ObjectBytes(CMD_SET_OBJECT_VALUE, 4, 18), [](auto& b) { W32(b, 14, 1); }));
    EXPECT_EQ(pYard->m_bHoldWorkers, 1);
    Run(With(ObjectBytes(CMD_SET_OBJECT_VALUE, 5, 18), [](auto& b) { W32(b, 14, 1); }));

    // 88 turns a structure; 22 is refused for another player's building.
    Run(With(ObjectBytes(CMD_ROTATE_BUILDING, 4, 30), [](auto& b) { WF(b, 18, 2.0f); }));
    Run(ObjectBytes(CMD_PLANT_UPDATE, 1025));
    ASSERT_NE(pYard->m_pRotationSpline, nullptr);
    EXPECT_NE(pYard->m_nRotationState, 1);
    EXPECT_EQ(pOthers->m_pRotationSpline, nullptr);

    // 17 packs up the sender's structures; another player's building stays.
    Run(IdListBytes(CMD_HALT_WORK, 12, {1025, 4}));
    EXPECT_EQ(pOthers->m_nPackUpMode, 0);
    EXPECT_EQ(pYard->m_nPackUpMode, 1);
    Run(IdListBytes(CMD_HALT_WORK, 12, {1}));
    EXPECT_EQ(pFactory->m_nPackUpMode, 1);
}

// Command 120 adds to the store of an extractor of the named product, and of nothing else.
TEST_F(ProductionOrderTest, ResourcesAddToTheStoreOfTheNamedProductOnly)
{
    for (int p = 0; p < kMaxPlayers; ++p) {
        g_aUnitSpecs[p][kSpecYard].nTypeCode = 0x20101;   // the yard's record as an extractor
        g_aUnitSpecs[p][kSpecYard].nCategory = 6;
    }
    ASSERT_TRUE(Raise(4, 0, kSpecYard));
    CExtractor* pMine = AsExtractor(GetGameObject(4));
    ASSERT_NE(pMine, nullptr);
    const int32_t nProduct = pMine->MyProduct;
    struct Case {
        const char* name;
        uint16_t oi;
        int32_t nProduct;
        int32_t nAdded;
    };
    const Case cases[] = {
        {"its product", 4, nProduct, 50},
        {"another product", 4, nProduct + 1, 0},
        {"a building without resources", 2, nProduct, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t nBefore = pMine->Remaining;
        Run(ExtractorBytes(c.oi, c.nProduct, 50));
        EXPECT_EQ(pMine->Remaining - nBefore, c.nAdded);
    }
}

TEST_F(ProductionOrderTest, ThePrimaryBuildingMovesToTheNamedOne)
{
    ASSERT_TRUE(Raise(4, 0, kSpecFactory));
    g_apObjects[1]->State |= 0x1000;
    // The flagged factory is the player's main one until another is flagged.
    Run(ObjectBytes(CMD_PLANT_UPDATE, 4));
    EXPECT_FALSE(g_apObjects[1]->State & 0x1000);
    EXPECT_TRUE(g_apObjects[4]->State & 0x1000);
    Run(ObjectBytes(CMD_PLANT_UPDATE, 4));   // already primary: nothing changes
    EXPECT_TRUE(g_apObjects[4]->State & 0x1000);
}

TEST_F(ProductionOrderTest, SpecCostHalvesWhatAKindCarries)
{
    // A kind not built from parts carries 200 rounds a weapon and 50 of fuel.
    g_aUnitSpecs[0][kSpecArmed].nWeaponCount = 2;
    EXPECT_EQ(GetSpecCost(0, kSpecArmed), (kUnitPrice + 400 + 50) / 2);
    EXPECT_EQ(GetSpecCost(0, kSpecInfantry), kUnitPrice);
    EXPECT_EQ(GetSpecCost(0, kOrderSpecCount), 0);
    EXPECT_EQ(GetSpecCost(9, kSpecArmed), 0);
}

} // namespace
