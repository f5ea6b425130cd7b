// The initial units of a level: the scripted list, the random picks and their prices.
#include "FactoryTestWorld.h"

#include "objects/InitialUnits.h"

#include <initializer_list>

namespace {

// Sets the generator so that its next draw gives g.
void NextDrawGives(int g)
{
    const uint32_t a = 214013u;
    uint32_t inv = a;  // Newton's iteration for the inverse of an odd number modulo 2^32
    for (int i = 0; i < 5; ++i) inv *= 2u - a * inv;
    g_nRandSeed = (uint32_t(g) << 16) - 2531011u;
    g_nRandSeed *= inv;
}

class InitialUnits : public FactoryWorld {
protected:
    // Every type the lists name, once, some twice or three times, in player p's table.
    static void AddArmy(int p)
    {
        AddSpecs(p, {0xCA01, 0xCA03, 0xCA02, 0xCA04, 0xCA05, 0x100A04, 0x118A03, 0x1A01, 0x18A03, 0xAA01,
                     0xAA01, 0xAA01, 0xAA02, 0xAA03, 0x18A05, 0xA02, 0x18A04, 0x203, 0x205, 0x180A01, 0x80A01,
                     0x80A01, 0x80A01, 0x80A02});
    }
    static int Nth(int p, int n, int32_t t) { return FindPlayerNthSpecIndexByType(p, n, t); }
    static void SetCredits(int p, int32_t n) { g_aPlayers[p].m_anStocks[STOCK_CREDITS] = n; }
};

TEST(GameRandForTests, NextDrawGivesTheValueAsked)
{
    for (int g : {0, 1, 8191, 32767}) {
        NextDrawGives(g);
        EXPECT_EQ(g, GameRand());
    }
}

TEST_F(InitialUnits, ScriptedListMapsNumbersToSpecs)
{
    AddArmy(0);
    const struct {
        int n;
        int nth;
        int32_t type;
    } rows[] = {
        {1, 1, 0xCA01},  {2, 1, 0xCA03},   {5, 1, 0x100A04}, {8, 1, 0xAA01},  {10, 2, 0xAA01},
        {16, 1, 0x203},  {17, 1, 0x205},   {20, 2, 0x80A01}, {21, 3, 0x80A01}, {22, 1, 0x80A02},
        {0, 1, 0xAA01},  {-3, 1, 0xAA01},
    };
    for (const auto& r : rows) EXPECT_EQ(Nth(0, r.nth, r.type), ChooseInitialUnitSpec(r.n, 1)) << r.n;
}

TEST_F(InitialUnits, NumbersPastTheListAreDrawn)
{
    AddArmy(0);
    const struct {
        int n;
        int bWater;
        int g;
        int nth;
        int32_t type;
    } rows[] = {
        {18, 0, 0, 1, 0xCA01},       // 0 / 32767 x 16 + 9 - 8 = 1
        {18, 0, 32767, 1, 0x205},    // 17
        {18, 0, 32766, 1, 0x203},    // 16.9995 truncates to 16
        {23, 1, 0, 1, 0x118A03},     // 6
        {23, 1, 32767, 1, 0x80A02},  // 22
        {22, 1, 0, 1, 0x80A02},      // 22 is still on the list with water: no draw
    };
    for (const auto& r : rows) {
        NextDrawGives(r.g);
        EXPECT_EQ(Nth(0, r.nth, r.type), ChooseInitialUnitSpec(r.n, r.bWater)) << r.n << " g=" << r.g;
    }
}

TEST_F(InitialUnits, PicksPayAndFallBackWhenTooDear)
{
    AddArmy(1);
    for (int i = 0; i < g_anUnitSpecCount[1]; ++i) g_aUnitSpecs[1][i].nPrice = 100;
    g_aUnitSpecs[1][Nth(1, 1, 0xAA02)].nPrice = 1000;
    // A kind that is not infantry costs (price + ammunition capacity 0 + fuel capacity 50) / 2:
    // 525 for the first 0xAA02, 75 for the others.
    // Armoured without water: v = g / 32767 x 4 + 2; g = 8192 gives 3 (the first 0xAA02).
    SetCredits(1, 2000);
    NextDrawGives(8192);
    EXPECT_EQ(Nth(1, 1, 0xAA02), PickArmouredUnit(1, 0));
    EXPECT_EQ(1475, g_aPlayers[1].m_anStocks[STOCK_CREDITS]);
    SetCredits(1, 500);
    NextDrawGives(8192);
    EXPECT_EQ(Nth(1, 3, 0xAA01), PickArmouredUnit(1, 0));  // the fallback
    EXPECT_EQ(425, g_aPlayers[1].m_anStocks[STOCK_CREDITS]);
    SetCredits(1, 50);
    NextDrawGives(8192);
    EXPECT_EQ(-1, PickArmouredUnit(1, 0));
    EXPECT_EQ(50, g_aPlayers[1].m_anStocks[STOCK_CREDITS]);
    NextDrawGives(0);  // v = 2: nothing, at once
    SetCredits(1, 5000);
    EXPECT_EQ(-1, PickArmouredUnit(1, 0));
    EXPECT_EQ(5000, g_aPlayers[1].m_anStocks[STOCK_CREDITS]);
    SetCredits(1, kUnlimitedStock);
    NextDrawGives(8192);
    EXPECT_EQ(Nth(1, 1, 0xAA02), PickArmouredUnit(1, 0));
    EXPECT_EQ(kUnlimitedStock, g_aPlayers[1].m_anStocks[STOCK_CREDITS]);
    // A soldier costs its price figure alone: v = 1 gives the first 0xCA01.
    SetCredits(1, 500);
    NextDrawGives(0);
    EXPECT_EQ(Nth(1, 1, 0xCA01), PickInfantryUnit(1, 0));
    EXPECT_EQ(400, g_aPlayers[1].m_anStocks[STOCK_CREDITS]);
}

TEST_F(InitialUnits, PickerTables)
{
    AddArmy(2);
    SetCredits(2, kUnlimitedStock);
    const struct {
        const char* what;
        int (*pick)(int, int);
        int bWater;
        int g;
        int nth;
        int32_t type;
    } rows[] = {
        {"armoured 4", PickArmouredUnit, 0, 16384, 1, 0xA02},
        {"armoured 6 only at g 32767", PickArmouredUnit, 0, 32767, 1, 0x18A04},
        {"armoured 5 below it", PickArmouredUnit, 0, 32766, 2, 0xAA01},
        {"armoured 9 with water", PickArmouredUnit, 1, 32767, 2, 0xAA01},
        {"armoured 7 with water", PickArmouredUnit, 1, 21846, 3, 0x80A01},
        {"other 2", PickOtherUnit, 0, 8192, 1, 0x1A01},
        {"other 3", PickOtherUnit, 0, 16384, 1, 0xAA01},
        {"other 7 with water", PickOtherUnit, 1, 32767, 2, 0x80A01},
        {"special 1", PickSpecialUnit, 0, 0, 1, 0x100A04},
        {"special 2", PickSpecialUnit, 0, 16384, 1, 0x118A03},
        {"special 4 with water", PickSpecialUnit, 1, 32767, 1, 0x180A01},
        {"infantry 1", PickInfantryUnit, 0, 0, 1, 0xCA01},
        {"infantry 5", PickInfantryUnit, 1, 32767, 1, 0xCA05},
    };
    for (const auto& r : rows) {
        NextDrawGives(r.g);
        EXPECT_EQ(Nth(2, r.nth, r.type), r.pick(2, r.bWater)) << r.what;
    }
    NextDrawGives(0);
    EXPECT_EQ(-1, PickOtherUnit(2, 0));  // v = 1
}

TEST_F(InitialUnits, RandomStartBeginsWithTheFirstUnitThenFallsThroughThePickers)
{
    AddArmy(3);
    for (int i = 0; i < g_anUnitSpecCount[3]; ++i) g_aUnitSpecs[3][i].nPrice = 300;
    SetCredits(3, 100);
    EXPECT_EQ(Nth(3, 1, 0x100A04), PickRandomInitialUnit(3, 0, 0));
    EXPECT_EQ(0, g_aPlayers[3].m_anStocks[STOCK_CREDITS]);  // paid without a test, clamped at 0
    // Nothing affordable: every picker gives -1, and nothing is paid.
    SetCredits(3, 100);
    for (int g : {0, 9000, 20000, 32767}) {
        NextDrawGives(g);
        EXPECT_EQ(-1, PickRandomInitialUnit(3, 1, 1)) << g;
        EXPECT_EQ(100, g_aPlayers[3].m_anStocks[STOCK_CREDITS]);
    }
    // Only the infantry's fallback is cheap enough: whatever is drawn, the pickers fall
    // through to it.
    g_aUnitSpecs[3][Nth(3, 1, 0xCA01)].nPrice = 60;
    for (int g : {0, 9000, 20000, 32767}) {
        SetCredits(3, 100);
        NextDrawGives(g);
        EXPECT_EQ(Nth(3, 1, 0xCA01), PickRandomInitialUnit(3, 0, 1)) << g;
        EXPECT_EQ(40, g_aPlayers[3].m_anStocks[STOCK_CREDITS]);
    }
    EXPECT_FALSE(CanAffordSpec(nullptr, 3));
    EXPECT_EQ(-1, PickRandomInitialUnit(8, 0, 0));
}

} // namespace
