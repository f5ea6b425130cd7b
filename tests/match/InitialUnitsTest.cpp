// Command 96, the initial units: its checks, the costs every machine charges when it runs,
// the kinds that may be chosen and the rings of places around a start position.

#include "SliceTestWorld.h"

#include "match/CommandValidator.h"
#include "match/GameRules.h"
#include "match/InitialUnitsPanel.h"
#include "match/Player.h"
#include "movement/Path.h"

#include <cmath>
#include <limits>
#include <memory>

using namespace slicetest;

namespace {

// Kinds of every player's table beside the world's two.
constexpr int kSpecInfantry = 2;   // 0xCA01, price 40: pays its price
constexpr int kSpecDepot = 3;      // category 6: never chosen
constexpr int kSpecShip = 4;       // 0x80A01: only with water at the start
// With the designer flag off, the choice stops at this index, so entry 6 is offered only when
// designs are allowed. The mine itself is left out in both cases.
constexpr int kSpecMine = 5;       // the land mine: never chosen, ends the list without designs
constexpr int kSpecDesign = 6;     // a design behind the land mine
// Both the entry count of each player's table and the first index past it, so it serves as the
// smallest bad kind in a command.
constexpr int kSpecTotal = 7;

// With 200 rounds a weapon and 50 of fuel: armed (price 100, no weapon): (100 + 0 + 50) / 2;
// the vehicle (price 60, two weapons): (60 + 400 + 50) / 2; infantry pays its price.
constexpr int kArmedCost = 75;
constexpr int kVehicleCost = 255;
constexpr int kInfantryCost = 40;

// Every player gets the same table and the same credits, so a result that differs between players
// comes from who sent the command or whom it names. Tests either run a command at once with Run or
// queue it with Send and let a slice execute it.
class InitialUnitsTest : public SliceWorld {
protected:
    void SetUp() override
    {
        // The world's own set-up comes first because the loop below adjusts the two kinds it has
        // already put in the table.
        SliceWorld::SetUp();
        for (int p = 0; p < kMaxPlayers; ++p) {
            UnitSpec* specs = g_aUnitSpecs[p];
            specs[kSpecArmed].nPrice = 100;
            specs[kSpecVehicle].nPrice = 60;
            specs[kSpecVehicle].nWeaponCount = 2;
            // Each entry is rebuilt from a blank spec, so nothing carries over from earlier
            // contents. nIndex must equal the table position, as UnitsOf reports a unit's kind
            // through it.
            auto add = [&](int n, int32_t nType, int nCategory, int nPrice) {
                specs[n] = UnitSpec{};
                specs[n].nIndex = n;
                specs[n].nTypeCode = nType;
                specs[n].nCategory = nCategory;
                specs[n].nPrice = nPrice;
                specs[n].nHitPoints = 100;
            };
            add(kSpecInfantry, 0xCA01, 0, kInfantryCost);
            // The prices of this kind and the next three lie below the 1000 credits given, so when
            // such a unit is left out the reason is its kind and not its cost.
            add(kSpecDepot, 0x1801, 6, 500);
            add(kSpecShip, 0x80A01, 7, 300);
            add(kSpecMine, 0x2000201, 0, 10);
            add(kSpecDesign, 0xA01, 0, 120);
            specs[kSpecDesign].nDesignKind = 5;
            specs[kSpecDesign].nFuelCapacity = 80;
            // The count has to cover the added entries, since a command naming an index at or past
            // it is refused as out of range.
            g_anUnitSpecCount[p] = kSpecTotal;
            g_aPlayers[p].m_anStocks[STOCK_CREDITS] = 1000;
        }
        // A selection time other than 0 is needed for command 96 to be accepted. 300 is the most
        // units one command holds, so the rule's limit does not interfere by default.
        SetRules(5, 300, 0);
    }

    void TearDown() override
    {
        SliceWorld::TearDown();
    }

    static void SetRules(int nTimeSelect, int nUnitInitial, int nUnitFlags)
    {
        // The settings are copied, changed and written back whole, which leaves all fields other
        // than these three as they were.
        CGameSettings s = g_GameRules.GetSettings();
        s.m_nTimeSelect = nTimeSelect;
        s.m_nUnitInitial = nUnitInitial;
        s.m_nUnitFlags = nUnitFlags;
        g_GameRules.SetSettings(s);
    }

    // Serves both as an order in a command and as a report of what was created, so the two can be
    // compared. The height is left out.
    struct Unit {
        int32_t nSpec;
        float x;
        float z;
    };

    // Command 96 for the player with the units; nCount overrides the count when set.
    static std::vector<uint8_t> InitialUnits(int32_t nPlayer, const std::vector<Unit>& units,
                                             int32_t nCount = std::numeric_limits<int32_t>::min())
    {
        // The size is fixed whatever the count: 20 bytes of header, player and count, then 300
        // kinds of 4 bytes and 300 places of 12 bytes, 20 + 1200 + 3600 = 4820.
        std::vector<uint8_t> bytes = Message(CMD_INITIAL_UNITS, 4820);
        WriteMessageI32(bytes.data(), 12, nPlayer);
        // The smallest int stands for "use the list's size", which keeps -1 free to be sent as a
        // real bad count.
        WriteMessageI32(bytes.data(), 16, nCount == std::numeric_limits<int32_t>::min() ? int32_t(units.size()) : nCount);
        for (size_t i = 0; i < units.size(); ++i) {
            // Unit 1, for example, has its kind at byte 24, its x at 1232 and its z at 1240; the y
            // at 1236 is not written. The list may hold at most 300 units, or the kinds would run
            // into the places.
            WriteMessageI32(bytes.data(), 20 + 4 * i, units[i].nSpec);
            WriteMessageF32(bytes.data(), 1220 + 12 * i, units[i].x);
            WriteMessageF32(bytes.data(), 1228 + 12 * i, units[i].z);
        }
        return bytes;
    }

    static void Run(const std::vector<uint8_t>& bytes)
    {
        // Executes the command immediately, without the queue, so its effects can be checked on
        // the next line.
        ExecuteGameCommand(reinterpret_cast<const CGameMessage*>(bytes.data()), false);
    }

    // The player's live objects, in index order, as (spec, x, z).
    static std::vector<Unit> UnitsOf(int nPlayer)
    {
        std::vector<Unit> units;
        // Tests compare this index order with the order in the command, so they count on new
        // objects taking rising indices. An object without a spec is still listed, with kind -1,
        // and so cannot vanish from a count.
        for (int i = 0; i < kMaxObjects; ++i)
            if (CGameObject* p = g_apObjects[i]; p && int(p->m_wPlayer) == nPlayer)
                units.push_back({p->m_pSpec ? p->m_pSpec->nIndex : -1, p->vPos.x, p->vPos.z});
        return units;
    }

    static int Credits(int nPlayer) { return g_aPlayers[nPlayer].m_anStocks[STOCK_CREDITS]; }
};

TEST_F(InitialUnitsTest, SelectableKindsLeaveOutStructuresMinesAndShipsWithoutWater)
{
    struct Case {
        const char* name;
        int nUnitFlags;
        bool bShips;
        std::vector<int32_t> kinds;
    };
    // The expected lists are in table order. In the last case the ship is still missing while the
    // design behind the mine appears, which shows that the water and designer conditions work
    // independently.
    const Case cases[] = {
        {"no designs, no water", 0, false, {kSpecArmed, kSpecVehicle, kSpecInfantry}},
        {"no designs, water", 0, true, {kSpecArmed, kSpecVehicle, kSpecInfantry, kSpecShip}},
        {"designs allowed", UNITFLAG_DESIGNER, false, {kSpecArmed, kSpecVehicle, kSpecInfantry, kSpecDesign}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The flags reach the function through the global rules and not as an argument, so they
        // must be set before the call.
        SetRules(5, 300, c.nUnitFlags);
        EXPECT_EQ(SelectableInitialKinds(0, c.bShips), c.kinds);
    }
    // A player number of 8 gives an empty list, even with ships allowed.
    EXPECT_TRUE(SelectableInitialKinds(8, true).empty());
}

TEST_F(InitialUnitsTest, CommandShapesAreCheckedBeforeAnythingRuns)
{
    // Changes the buffer and the size field at byte 4 together, so the message agrees with itself
    // and it is the wrong length that gets refused.
    auto withSize = [](std::vector<uint8_t> bytes, int32_t nSize) {
        bytes.resize(size_t(nSize));
        WriteMessageI32(bytes.data(), 4, nSize);
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* trace;
    };
    // Comparisons with this value are false, so a plain test for below the minimum or above the
    // maximum would let it through.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The limits are tried one step outside: 301 units for 300 slots, kind 7 in a table of 7, z
    // 3001 in a world ending at 3000. Player 65536 would turn into player 0 if cut to 16 bits
    // before the check. In the last case the good first entry must not be created either, as one
    // bad entry refuses the whole command.
    const Case cases[] = {
        {"one byte short", withSize(InitialUnits(0, {{kSpecArmed, 100, 100}}), 4819), "too short"},
        {"one byte long", withSize(InitialUnits(0, {{kSpecArmed, 100, 100}}), 4821), "too long"},
        {"count 301", InitialUnits(0, {{kSpecArmed, 100, 100}}, 301), "count past its limit"},
        {"negative count", InitialUnits(0, {{kSpecArmed, 100, 100}}, -1), "negative count"},
        {"player 9", InitialUnits(9, {{kSpecArmed, 100, 100}}), "player out of range"},
        {"player -1", InitialUnits(-1, {{kSpecArmed, 100, 100}}), "player out of range"},
        {"player 65536 (low half 0)", InitialUnits(65536, {{kSpecArmed, 100, 100}}), "player out of range"},
        {"another player's units", InitialUnits(1, {{kSpecArmed, 100, 100}}), "player is not the sender"},
        {"kind past the table", InitialUnits(0, {{kSpecTotal, 100, 100}}), "spec index out of range"},
        {"negative kind", InitialUnits(0, {{-1, 100, 100}}), "spec index out of range"},
        {"place not a number", InitialUnits(0, {{kSpecArmed, nan, 100}}), "position not finite"},
        {"place off the world", InitialUnits(0, {{kSpecArmed, 100, 3001}}), "position off the world"},
        {"a bad entry behind good ones", InitialUnits(0, {{kSpecArmed, 100, 100}, {kSpecArmed, -5, 100}}),
         "position off the world"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases expect the same text, so a trace left from the case before could make a
        // later one pass wrongly.
        Traces().clear();
        Run(c.bytes);
        EXPECT_TRUE(Traced(c.trace));
        EXPECT_TRUE(UnitsOf(0).empty());
        EXPECT_TRUE(UnitsOf(1).empty());
        EXPECT_EQ(Credits(0), 1000);
        EXPECT_EQ(Credits(1), 1000);
        // A command that runs sets this bit, even when it creates nothing. A refused one must
        // leave it clear.
        EXPECT_EQ(g_GameRules.m_adwPlayerState[0] & 0x20, 0u);
    }
}

TEST_F(InitialUnitsTest, ACountFromNoneToThreeHundredCreatesThatManyUnits)
{
    g_aPlayers[0].m_anStocks[STOCK_CREDITS] = kUnlimitedStock;
    std::vector<Unit> all;
    // Rows of 20 units, 12 apart. The last one, index 299, stands at x = 100 + 19 * 12 = 328 and z
    // = 100 + 14 * 12 = 268, well inside the world.
    for (int i = 0; i < kMaxInitialUnits; ++i) all.push_back({kSpecInfantry, 100.0f + float(i % 20) * 12.0f, 100.0f + float(i / 20) * 12.0f});
    for (int nCount : {0, 1, 300}) {
        SCOPED_TRACE(nCount);
        // Removes the units and the arrival bit of the previous round, without which the next
        // command would be refused. Map, rules and credits are then set again; the kind tables are
        // not, so the test relies on them surviving the reset.
        ResetAllGlobals();
        InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
        SetRules(5, 300, 0);
        g_aPlayers[0].m_anStocks[STOCK_CREDITS] = kUnlimitedStock;
        Traces().clear();
        Run(InitialUnits(0, std::vector<Unit>(all.begin(), all.begin() + nCount)));
        const std::vector<Unit> units = UnitsOf(0);
        ASSERT_EQ(int(units.size()), nCount);
        // back() may not be called on an empty vector, so the round without units skips these
        // checks.
        if (nCount > 0) {
            // The last unit's kind and place are enough to reveal a wrong offset or a shifted
            // entry further up the list.
            EXPECT_EQ(units.back().nSpec, kSpecInfantry);
            EXPECT_FLOAT_EQ(units.back().x, all[size_t(nCount - 1)].x);
            EXPECT_FLOAT_EQ(units.back().z, all[size_t(nCount - 1)].z);
        }
        EXPECT_TRUE(Traced("OnCommandInitialUnits() - received units for player 0"));
        // Choosing no units counts as a choice too, so the bit is set for a count of 0 as well.
        EXPECT_NE(g_GameRules.m_adwPlayerState[0] & 0x20, 0u);
        // An unlimited stock is not reduced; otherwise 300 infantry would have taken 300 * 40 =
        // 12000 from it.
        EXPECT_EQ(Credits(0), kUnlimitedStock);
    }
}

TEST_F(InitialUnitsTest, TheHandlerChargesInOrderAndLeavesOutWhatIsNoLongerAffordable)
{
    struct Case {
        const char* name;
        int nCredits;
        int nLimit;
        std::vector<int32_t> kinds;
        std::vector<int32_t> made;
        int nCreditsAfter;
    };
    // In the second case 200 falls to 125 and then 50. The third armed unit at 75 is passed over,
    // yet the infantry behind it at 40 is still bought, leaving 10. In the limit case the third
    // unit is left out although 920 credits remain.
    const Case cases[] = {
        {"all affordable", 1000, 300, {kSpecArmed, kSpecVehicle, kSpecInfantry}, {kSpecArmed, kSpecVehicle, kSpecInfantry},
         1000 - kArmedCost - kVehicleCost - kInfantryCost},
        {"the third no longer fits, a cheaper one behind it does", 200, 300,
         {kSpecArmed, kSpecArmed, kSpecArmed, kSpecInfantry}, {kSpecArmed, kSpecArmed, kSpecInfantry},
         200 - 2 * kArmedCost - kInfantryCost},
        {"exactly affordable", kArmedCost, 300, {kSpecArmed}, {kSpecArmed}, 0},
        {"nothing affordable", 10, 300, {kSpecArmed, kSpecVehicle}, {}, 10},
        {"past Unit.Initial", 1000, 2, {kSpecInfantry, kSpecInfantry, kSpecInfantry}, {kSpecInfantry, kSpecInfantry},
         1000 - 2 * kInfantryCost},
        {"kinds that may not be chosen", 1000, 300, {kSpecDepot, kSpecMine, kSpecShip, kSpecDesign, kSpecArmed},
         {kSpecArmed}, 1000 - kArmedCost},
    };
    // These commands pass the checks on their shape. The handler then judges each entry by itself,
    // so an entry it cannot grant is skipped without refusing the others.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAllGlobals();
        InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
        SetRules(5, c.nLimit, 0);
        g_aPlayers[0].m_anStocks[STOCK_CREDITS] = c.nCredits;
        std::vector<Unit> units;
        for (size_t i = 0; i < c.kinds.size(); ++i) units.push_back({c.kinds[i], 200.0f + 12.0f * float(i), 300.0f});
        Run(InitialUnits(0, units));
        std::vector<int32_t> made;
        for (const Unit& u : UnitsOf(0)) made.push_back(u.nSpec);
        EXPECT_EQ(made, c.made);
        EXPECT_EQ(Credits(0), c.nCreditsAfter);
        // The bit is set even when nothing could be afforded, so a player cannot choose again
        // after such a command.
        EXPECT_NE(g_GameRules.m_adwPlayerState[0] & 0x20, 0u);
    }
}

TEST_F(InitialUnitsTest, UnitsArriveAndArePaidInTheSliceTheCommandRuns)
{
    // Queued and not run, so neither units nor credits may change until the slice below.
    Send(InitialUnits(0, {{kSpecArmed, 500, 600}, {kSpecInfantry, 512, 600}}));
    EXPECT_TRUE(UnitsOf(0).empty());
    EXPECT_EQ(Credits(0), 1000);
    ASSERT_TRUE(RunOneSlice());
    const std::vector<Unit> units = UnitsOf(0);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[0].nSpec, kSpecArmed);
    EXPECT_FLOAT_EQ(units[0].x, 500.0f);
    EXPECT_FLOAT_EQ(units[0].z, 600.0f);
    EXPECT_EQ(Credits(0), 1000 - kArmedCost - kInfantryCost);
    // Each unit faces the world's origin.
    const Vec3 origin = {0.0f, 0.0f, 0.0f};
    // The turn still needed must be close to zero for every object in the world, not only for the
    // player's own.
    for (int i = 0; i < kMaxObjects; ++i) {
        CGameObject* p = g_apObjects[i];
        if (p) {
            EXPECT_NEAR(TurnAngleToPoint(&origin, &p->vPos, p->eRot.y), 0.0f, 2e-3f);
        }
    }
}

TEST_F(InitialUnitsTest, ASecondChoiceOrOneOutsideTheSelectionTimeIsRefused)
{
    Run(InitialUnits(0, {{kSpecArmed, 500, 600}}));
    // The refusal below means something only if the first choice went through.
    ASSERT_EQ(UnitsOf(0).size(), 1u);
    Traces().clear();
    Run(InitialUnits(0, {{kSpecArmed, 520, 600}}));
    EXPECT_TRUE(Traced("arrived already"));
    EXPECT_EQ(UnitsOf(0).size(), 1u);
    // One charge only: 1000 - 75 = 925, so the refused command cost nothing.
    EXPECT_EQ(Credits(0), 1000 - kArmedCost);

    // Clears the arrival bit, so the next refusal can come only from the selection time of 0 and
    // not from an earlier choice.
    ResetAllGlobals();
    InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
    SetRules(0, 300, 0);
    Traces().clear();
    Run(InitialUnits(0, {{kSpecArmed, 500, 600}}));
    EXPECT_TRUE(Traced("no selection time"));
    EXPECT_TRUE(UnitsOf(0).empty());
}

TEST_F(InitialUnitsTest, InANetworkGameEachSenderChoosesOnlyForHimself)
{
    g_bNetworkGame = 1;
    // Sender 50 is player 0 and sender 77 is player 1; any other id belongs to nobody.
    SetNetIds([](int32_t nId) { return nId == 50 ? 0 : nId == 77 ? 1 : -1; });
    struct Case {
        int32_t nSender;
        int32_t nPlayer;
        size_t nMade;
    };
    // The refused commands come first on purpose of the check: had one of them set the named
    // player's arrival bit, the valid command for that player at the end would fail.
    const Case cases[] = {{77, 0, 0}, {12, 0, 0}, {50, 1, 0}, {77, 1, 1}, {50, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sender " << c.nSender << " player " << c.nPlayer);
        std::vector<uint8_t> bytes = InitialUnits(c.nPlayer, {{kSpecArmed, 700, 700}});
        WriteMessageI32(bytes.data(), 8, c.nSender);
        // The world is not reset between cases, so the units made are counted as a difference.
        const size_t nBefore = UnitsOf(c.nPlayer).size();
        Run(bytes);
        EXPECT_EQ(UnitsOf(c.nPlayer).size() - nBefore, c.nMade);
    }
    EXPECT_EQ(Credits(0), 1000 - kArmedCost);
    EXPECT_EQ(Credits(1), 1000 - kArmedCost);
    g_bNetworkGame = 0;
}

TEST_F(InitialUnitsTest, EveryMachineChargesAndCreatesTheSame)
{
    // The chooser's machine (local player 0) and another one (local player 1) run the same
    // network command: the same units, the same credits.
    g_bNetworkGame = 1;
    SetNetIds([](int32_t nId) { return nId == 50 ? 0 : nId == 77 ? 1 : -1; });
    // From 700 credits the vehicle leaves 445, the armed unit 370 and the second vehicle 115. The
    // fourth entry costs 255 and is dropped, so both machines must also agree on what to leave
    // out.
    std::vector<uint8_t> bytes = InitialUnits(0, {{kSpecVehicle, 700, 700}, {kSpecArmed, 712, 700},
                                                  {kSpecVehicle, 724, 700}, {kSpecVehicle, 736, 700}});
    WriteMessageI32(bytes.data(), 8, 50);
    std::vector<std::vector<std::pair<int, uint32_t>>> sums;
    std::vector<int> credits;
    for (uint16_t nLocal : {0, 1}) {
        SCOPED_TRACE(nLocal);
        ResetAllGlobals();
        InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
        SetRules(5, 300, 0);
        // The one thing that differs between the two rounds. Neither units nor charges may depend
        // on it.
        g_nLocalPlayer = nLocal;
        g_aPlayers[0].m_anStocks[STOCK_CREDITS] = 700;
        Run(bytes);
        sums.push_back(WorldChecksums());
        credits.push_back(Credits(0));
    }
    // Three units were affordable. The fixed size also keeps two empty lists from passing as
    // equal.
    ASSERT_EQ(sums[0].size(), 3u);
    EXPECT_EQ(sums[0], sums[1]);
    EXPECT_EQ(credits[0], 700 - 2 * kVehicleCost - kArmedCost);
    EXPECT_EQ(credits[1], credits[0]);
    g_nLocalPlayer = 0;
    g_bNetworkGame = 0;
}

// ---- places ----------------------------------------------------------------------------------

bool Anywhere(float, float) { return true; }

// Reduces places to plain pairs, which can be compared with ==.
std::vector<std::pair<float, float>> Points(const std::vector<InitialPlacement>& places)
{
    std::vector<std::pair<float, float>> out;
    for (const InitialPlacement& p : places) out.emplace_back(p.x, p.z);
    return out;
}

TEST_F(InitialUnitsTest, TheFirstRingRunsLeftColumnBottomAndTopThenRightColumn)
{
    // x is the outer step and z the inner one, and the start (100, 100) itself is skipped. That
    // makes 8 points, so the ninth, (76, 76), is already the first corner of the second ring.
    const std::vector<std::pair<float, float>> want = {
        {88, 88}, {88, 100}, {88, 112}, {100, 88}, {100, 112}, {112, 88}, {112, 100}, {112, 112}, {76, 76},
    };
    EXPECT_EQ(Points(FindRingPoints(100.0f, 100.0f, 12.0f, 9, Anywhere)), want);
    // The second ring has 5 points a side: 16 in all.
    EXPECT_EQ(FindRingPoints(100.0f, 100.0f, 12.0f, 24, Anywhere).size(), 24u);
    // The spacing is the caller's: 100 - 14 = 86.
    EXPECT_EQ(Points(FindRingPoints(100.0f, 100.0f, 14.0f, 1, Anywhere)),
              (std::vector<std::pair<float, float>>{{86, 86}}));
}

TEST_F(InitialUnitsTest, RingsStopAtTheWorldsEdge)
{
    struct Case {
        const char* name;
        float x, z;
        float fMax;
        int nWanted;
        size_t nFound;
    };
    // At a corner ring k has 2k + 1 points inside, that is 3, 5, 7 and so on. Six rings give 48,
    // so the seventh supplies the last two of the 50. In the small world the second ring would run
    // from -12 to 36, entirely outside, which ends the search at 8.
    const Case cases[] = {
        // At the corner of a 3000 world only the quarter inside counts, but rings go on.
        {"corner of a large world", 0.0f, 0.0f, 3000.0f, 50, 50},
        // A 30-unit world holds points 12 apart at 0, 12 and 24 only (9 of them, the start's
        // own spot is never a ring point): the rings stop once they lie wholly outside.
        {"small world", 12.0f, 12.0f, 30.0f, 100, 8},
        {"start off the world", 5000.0f, 5000.0f, 3000.0f, 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The search takes the world's edges from the map, so they must be set before it is
        // called.
        InitMapSquares(0.0f, 0.0f, c.fMax, c.fMax);
        const std::vector<InitialPlacement> points = FindRingPoints(c.x, c.z, 12.0f, c.nWanted, Anywhere);
        EXPECT_EQ(points.size(), c.nFound);
        // Points exactly on an edge count as inside, as 0 does in the small world.
        for (const InitialPlacement& p : points) {
            EXPECT_GE(p.x, 0.0f);
            EXPECT_GE(p.z, 0.0f);
            EXPECT_LE(p.x, c.fMax);
            EXPECT_LE(p.z, c.fMax);
        }
    }
    // Such a start compares false with either edge, so it needs handling of its own and gives no
    // points.
    EXPECT_TRUE(FindRingPoints(std::numeric_limits<float>::quiet_NaN(), 0.0f, 12.0f, 5, Anywhere).empty());
}

TEST_F(InitialUnitsTest, UnitsWithoutAPointStandAtTheStart)
{
    // No object grid: no point is known to be land, so every unit stands at the start position;
    // ships without a ship node count as land units.
    g_aPlayers[0].m_vStartPosition = Vec3{400.0f, 0.0f, 500.0f};
    const std::vector<InitialPlacement> places = PlaceInitialUnits(0, {kSpecArmed, kSpecShip, kSpecInfantry}, nullptr);
    EXPECT_EQ(Points(places), (std::vector<std::pair<float, float>>(3, {400.0f, 500.0f})));
    const Vec3 node = {900.0f, 0.0f, 950.0f};
    // With a ship node the ship stands there and the armed unit at the start. The places come back
    // in the order of the kinds passed in, not grouped by land and water.
    EXPECT_EQ(Points(PlaceInitialUnits(0, {kSpecShip, kSpecArmed}, &node)),
              (std::vector<std::pair<float, float>>{{900.0f, 950.0f}, {400.0f, 500.0f}}));
}

TEST_F(InitialUnitsTest, TheBuiltCommandKeepsTheChosenOrderAndPlaces)
{
    auto msg = std::make_unique<InitialUnitsMessage>();
    BuildInitialUnitsMessage(*msg, 3, {kSpecVehicle, kSpecArmed}, {{10.0f, 20.0f}, {30.0f, 40.0f}});
    EXPECT_EQ(msg->header.nType, CMD_INITIAL_UNITS);
    EXPECT_EQ(msg->header.nSize, 4820);
    EXPECT_EQ(msg->nPlayer, 3);
    EXPECT_EQ(msg->nCount, 2);
    EXPECT_EQ(msg->anSpec[0], kSpecVehicle);
    EXPECT_EQ(msg->anSpec[1], kSpecArmed);
    // Slots past the count are zero, and 0 can be a table index too, so readers must go by nCount.
    EXPECT_EQ(msg->anSpec[2], 0);
    EXPECT_FLOAT_EQ(msg->afPosition[1][0], 30.0f);
    EXPECT_FLOAT_EQ(msg->afPosition[1][1], 0.0f);
    EXPECT_FLOAT_EQ(msg->afPosition[1][2], 40.0f);
    // More than the command holds is cut at 300.
    BuildInitialUnitsMessage(*msg, 0, std::vector<int32_t>(310, kSpecArmed), {});
    // The list of places is empty here, so a build with fewer places than kinds must also work.
    EXPECT_EQ(msg->nCount, kMaxInitialUnits);
}

} // namespace
