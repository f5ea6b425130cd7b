// The figures of unit designs and the value formulas of the unit records, computed as the
// simulation computes them: single precision, truncated toward zero.
#include "3dmath.h"
#include "match/ComponentData.h"
#include "match/GameRules.h"
#include "objects/UnitRecord.h"
#include "setup/DesignMaths.h"

#include <gtest/gtest.h>

namespace {

class DesignMathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTruncatingRounding();
        g_GameRules.Reset();
    }
    void TearDown() override { g_GameRules.Reset(); }
    void SetSpeed(float f)
    {
        CGameSettings s = g_GameRules.GetSettings();
        s.m_fSpeed = f;
        g_GameRules.SetSettings(s);
    }
};

TEST_F(DesignMathsTest, HitPoints)
{
    const struct {
        int nPercent, nBase, nKind, nHitPoints;
    } aCases[] = {
        {10, 1, -1, 109},     // a built-in row: 110 per mm, less the truncations
        {10, 30, -1, 3299},
        {10, 0, -1, 1},       // never below 1
        {-100, 10, 5, 1},
        {0, 50, 42, 5000},    // no chassis percentage outside 0..41
        {0, 50, 0, 5000},     // kind 0 has none either
        {0, 50, 39, 7999},    // the largest, 60 %; 0.6 is just below it
        {20, 40, 10, 5663},   // 40 x 1.18 x 1.2
    };
    for (const auto& c : aCases) {
        EXPECT_EQ(CalcDesignHitPoints(c.nPercent, c.nBase, c.nKind), c.nHitPoints)
            << c.nPercent << " " << c.nBase << " " << c.nKind;
        EXPECT_EQ(CalcDesignCost(c.nPercent, c.nBase, c.nKind), c.nHitPoints);
    }
}

TEST_F(DesignMathsTest, Speed)
{
    EngineRecord engine;
    engine.nPower = 220;
    ChassisRecord chassis;
    chassis.nTopSpeed = 40;
    ChassisRecord fast;
    fast.nTopSpeed = 200;
    const struct {
        const EngineRecord* pEngine;
        int nWeight;
        const ChassisRecord* pChassis;
        float fSetting;
        int nSpeed;
    } aCases[] = {
        {nullptr, 100, &chassis, 1.0f, 0},     // no engine
        {&engine, 0, &chassis, 1.0f, 40},      // weight 0 counts as 1; never past the top speed
        {&engine, 10000, &chassis, 1.0f, 8},   // 220 / 10000 x 10 x 40 = 8.8
        {&engine, 1000000, &chassis, 1.0f, 3}, // at least 3
        {&engine, 1, &fast, 1.0f, 80},         // at most 80
        {&engine, 10000, &chassis, 1.5f, 12},  // the "Speed" setting scales it
        {&engine, 10000, &chassis, 0.5f, 8},   // a setting below 1 counts as 1
        {&engine, 10000, nullptr, 1.0f, 3},    // no chassis: no top speed
    };
    for (const auto& c : aCases) {
        SetSpeed(c.fSetting);
        EXPECT_EQ(CalcDesignSpeed(c.pEngine, c.nWeight, c.pChassis), c.nSpeed)
            << c.nWeight << " at " << c.fSetting;
    }
}

TEST_F(DesignMathsTest, ChassisAndEngineValues)
{
    const struct {
        int nKind;
        int nPercent;
    } aPercents[] = {{-1, 0}, {0, 0}, {1, 1}, {17, 1}, {16, 0}, {28, 0}, {21, 10}, {39, 60}, {41, 25}, {42, 0}};
    for (const auto& c : aPercents) EXPECT_EQ(GetChassisPercent(c.nKind), c.nPercent) << c.nKind;

    ChassisRecord land;
    land.nKind = 2;
    land.nWeight = 70;
    ChassisRecord ship;
    ship.nKind = 5;
    ship.nWeight = 70;
    ChassisRecord light;
    light.nWeight = 3;
    EXPECT_EQ(GetChassisWeightFactor(&land), 10.0f);
    EXPECT_EQ(GetChassisWeightFactor(&ship), 70.0f / 18.0f);
    EXPECT_EQ(GetChassisWeightFactor(&light), 1.0f);  // at least 1

    EXPECT_EQ(GetPercentFactor(50, 0), 1.0f);
    EXPECT_EQ(GetPercentFactor(0, 7), 1.0f);
    EXPECT_EQ(GetPercentFactor(50, 10), 1.5f);
    const struct {
        int nCount, nPercent, nValue;
    } aValues[] = {
        {10, 0, 3000},    // factor exactly 1: w x 30 x count
        {0, 50, 0},
        {10, 50, 6825},   // 3000 + 10 x 10 x 1.5 x 30 x 0.85
    };
    for (const auto& c : aValues) EXPECT_EQ(CalcChassisValue(c.nCount, c.nPercent, &land), c.nValue) << c.nCount;

    const struct {
        int nEngine, nAmount, nValue;
    } aEngines[] = {
        {0, 1000, 1855},  // x = 0.9: 0.7254 + 1.13
        {8, 1000, 1855},
        {1, 1000, 3954},  // x = 0.7: 0.5642 + 3.39
        {20, 1000, 3954},
        {25, 1000, 3954},
        {10, 1000, 805},  // x = 1: 0.806 is just below it
        {19, 1000, 805},
        {0, 0, 0},
    };
    for (const auto& c : aEngines) EXPECT_EQ(CalcEngineValue(c.nEngine, c.nAmount), c.nValue) << c.nEngine;
}

TEST_F(DesignMathsTest, SpecValueOfAKindBuiltFromParts)
{
    ChassisRecord chassis;
    chassis.nWeight = 70;
    EngineRecord engine;
    engine.nValue1 = 500;
    WeaponRecord weapon;
    weapon.nValue4 = 100;
    ShellSpec shell;
    shell.wCost = 4;
    DesignRecord design;
    design.pChassis = &chassis;
    design.pEngine = &engine;
    design.nFuel = 1000;
    UnitSpec spec;
    spec.nDesignKind = 5;
    spec.pDesign = &design;
    spec.nWeaponCount = 2;
    spec.apWeapons[0] = &weapon;
    spec.aWeaponSlots[0].apShells[0] = &shell;
    spec.anAmmunition[0] = 150;
    // chassis 3000 + engine 805 + 500 + weapon 300 + rounds 150 x 4 x 5 / 1000 = 3; the
    // second slot has no weapon.
    EXPECT_EQ(CalcSpecValue(&spec, 10, 12), 3000 + 805 + 500 + 300 + 3);
    design.pEngine = nullptr;
    EXPECT_EQ(CalcSpecValue(&spec, 10, 12), 3000 + 300 + 3);
    spec.nDesignKind = 1;
    EXPECT_EQ(CalcSpecValue(&spec, 10, 12), 0);
    EXPECT_EQ(CalcSpecValue(nullptr, 10, 12), 0);
}

} // namespace
