// The computer player's unit designs: templates resolved to unit record indices, recipes designed
// with the division's bonuses and added through the recorded add-design order, part
// variants, damaged templates, and the rotating turret choice.
#include "PrefsTestWorld.h"
#include "../support/RecordedCommands.h"

#include "ai/CompPlayer.h"
#include "match/CommandDispatch.h"
#include "match/GameMessage.h"
#include "shell/Shell.h"
#include "setup/DesignMaths.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using AIDesign = PrefsTestWorld;
constexpr int P = PrefsTestWorld::kPlayer;

// The offset into a run is 7 minus the division: division 5 gives 2, 3 gives 4, 1 gives 6. It is
// added to the first shell and held to the last entry with the same key, so first 6 at division 5
// gives 8, while first 9 at division 4 would give 12 and gets 11.
TEST_F(AIDesign, PartVariantsFollowTheDivision)
{
    // Shells run in keys of six: 0..5 key 0, 6..11 key 1, ... 54..57 key 9.
    const struct {
        int nKey, nFirst, nDivision, nExpected;
    } cases[] = {
        {1, 6, 5, 8},    // offset 2 lies in the run
        {1, 6, 3, 10},   // offset 4
        {1, 6, 1, 11},   // offset 6 leaves the run: its last entry
        {1, 9, 4, 11},   // offset 3 leaves the run
        {9, 56, 5, 57},  // offset 2 passes the table's end: the run's last
        {0, 6, 5, 6},    // a key the first entry does not carry: a run of one
        {1, 58, 5, -1},  // outside the table
        {1, -1, 5, -1},
    };
    for (const auto& c : cases) {
        SetDivision(c.nDivision);
        EXPECT_EQ(FindPartVariant(c.nKey, c.nFirst, P), c.nExpected)
            << "key " << c.nKey << " first " << c.nFirst << " division " << c.nDivision;
    }
    // A player number outside the table gives -1, the same answer as a shell outside its table.
    EXPECT_EQ(FindPartVariant(1, 6, -1), -1);
}

TEST_F(AIDesign, RecipeMountsAndFuelDependOnTheDivision)
{
    // The rounds are 600 / 2 = 300 divided by the share, and the share is not the number of mounts
    // made: the gapped chassis gets one mount but still divides by min(2, 5) = 2, which leaves
    // 150.
    const struct {
        const char* pszWhat;
        int nChassis, nDivision;
        int32_t nFuel;
        std::vector<std::string> mounts;
        int nRounds;   // "t" capacity 600 / round weight 2 / share
    } cases[] = {
        {"Warlord", kWideChassis, 1, 148, {"b1", "b2", "b3", "b4", "b5"}, 60},     // share min(6, 5)
        {"Trainee", kWideChassis, 5, 100, {"b1"}, 300},                            // share min(6, 1)
        {"no b2: only b1", kGappedChassis, 1, 148, {"b1"}, 150},                   // share min(2, 5)
    };
    for (const auto& c : cases) {
        SetDivision(c.nDivision);
        CAIUnitTemplate t = Recipe(c.nChassis);
        // One rack in a single mount slot is spread over b1, b2 and so on, as far as the division
        // and the chassis allow.
        t.m_anSlotMount[0] = kRack;
        t.Resolve(P);
        ASSERT_GE(t.m_nSpec, 0) << c.pszWhat;
        EXPECT_EQ(DesignI32(t, 32), c.nFuel) << c.pszWhat;
        // The count must match before the loop starts, because the loop reads one part record for
        // each expected name.
        ASSERT_EQ(DesignI32(t, 40), int(c.mounts.size())) << c.pszWhat;
        for (size_t i = 0; i < c.mounts.size(); ++i) {
            EXPECT_EQ(SlotName(t, int(i)), c.mounts[i]) << c.pszWhat;
            // Part records are eight bytes apart: the variant at 60 and the 16-bit rounds at 64.
            // The shell the recipe asked for is kept apart from them, at 100 with the same
            // spacing.
            EXPECT_EQ(DesignI32(t, 60 + 8 * i), 40) << c.pszWhat << ": the mount's first variant, no search";
            EXPECT_EQ(DesignU16(t, 64 + 8 * i), c.nRounds) << c.pszWhat;
            EXPECT_EQ(DesignI32(t, 100 + 8 * i), kRack) << c.pszWhat;
        }
    }
}

TEST_F(AIDesign, RecipeRecordHoldsTheDesignersFigures)
{
    SetDivision(5);
    CAIUnitTemplate t = Recipe();
    t.m_anSlotT1[0] = kGun;       // shell 6, key 1: variant 8 at division 5
    t.m_anSlotM1[0] = kCannon;    // shell 12, key 2: variant 14
    // The fill covers bytes 4 to 15. Resolve leaves the first eight alone but overwrites the last
    // four, where the thickness 20 is expected below.
    std::memset(t.m_abDesign + 4, 0x11, 12);   // what the template holds at 4..11 stays
    const int nArmour = CalcChassisValue(20, 10, &g_aChassis[P][kWideChassis]);
    t.Resolve(P);
    // A new record takes the old count as its index, so the spec is kSpecs and the count becomes
    // kSpecs + 1.
    ASSERT_EQ(t.m_nSpec, kSpecs);
    EXPECT_EQ(g_anUnitSpecCount[P], kSpecs + 1);
    EXPECT_EQ(DesignI32(t, 0), P);
    EXPECT_EQ(DesignI32(t, 4), 0x11111111);
    EXPECT_EQ(DesignI32(t, 8), 0x11111111);
    // The thickness is the armour amount its weight and cost are worked out from, so that
    // the add-design handler finds the same figures.
    EXPECT_EQ(DesignI32(t, 12), 20);
    EXPECT_EQ(DesignI32(t, 16), 4);
    EXPECT_EQ(DesignI32(t, 20), 0xAA01);
    EXPECT_EQ(DesignI32(t, 24), kWideChassis);
    EXPECT_EQ(DesignI32(t, 28), 1);
    EXPECT_EQ(DesignI32(t, 36), 5);
    ASSERT_EQ(DesignI32(t, 40), 2);
    EXPECT_EQ(SlotName(t, 0), "t1");
    // Division 5 moves 7 - 5 = 2 entries along the run: 6 + 2 = 8 here, and 12 + 2 = 14 for the
    // second part.
    EXPECT_EQ(DesignI32(t, 60), 8);
    EXPECT_EQ(DesignU16(t, 64), kOtherCapacity / 2);
    EXPECT_EQ(SlotName(t, 1), "m1");
    EXPECT_EQ(DesignI32(t, 68), 14);
    EXPECT_EQ(DesignU16(t, 72), kGunCapacity / 2);
    // Weight: armour + engine 220 + fuel int(100 x (0.9 x 0.806 + 0.1 x 11.3)) = 185 + the
    // parts (100 + 300 x 2 x 5 / 1000, 50 + 150 x 2 x 5 / 1000).
    const int nWeight = nArmour + 220 + 185 + 103 + 51;
    // 0.7254 + 1.13 = 1.8554, times 100 is 185.54, and the fraction is cut. The second part's 50 +
    // 1.5 enters the sum as 51 in the same way.
    EXPECT_EQ(CalcEngineValue(4, 100), 185);
    EXPECT_EQ(DesignI32(t, 56), nWeight);
    // Price and speed both start from the finished weight, so a change to any weight term moves
    // the figures at 44, 52 and 56 together.
    EXPECT_EQ(DesignI32(t, 44), nWeight + 3 * 20 + 200 * 1);
    // Trainee takes four eighths off the base figure 80.
    EXPECT_EQ(DesignI32(t, 48), CalcDesignCost(10, 40, kWideChassis));
    EXPECT_EQ(DesignI32(t, 52), CalcDesignSpeed(&g_aEngines[P][4], nWeight, &g_aChassis[P][kWideChassis]));
    EXPECT_STREQ(reinterpret_cast<const char*>(t.m_abDesign + 140), "Tester");
    // The added unit record is the design.
    EXPECT_EQ(g_aUnitSpecs[P][kSpecs].nTypeCode, 0xAA01);
    EXPECT_EQ(g_aUnitSpecs[P][kSpecs].nDesignKind, 5);
    EXPECT_STREQ(g_aUnitSpecs[P][kSpecs].pszName, "Tester");
    // ... with the recipe's hit points (its "cost" figure at 48) and price (44).
    EXPECT_EQ(g_aUnitSpecs[P][kSpecs].nHitPoints, CalcDesignCost(10, 40, kWideChassis));
    EXPECT_EQ(g_aUnitSpecs[P][kSpecs].nPrice, nWeight + 3 * 20 + 200 * 1);

    SetDivision(1);
    CAIUnitTemplate w = Recipe();
    w.Resolve(P);
    // Division 5 took 80 x 4 / 8 = 40 off and left 40; division 1 takes nothing off.
    EXPECT_EQ(DesignI32(w, 48), CalcDesignCost(10, 80, kWideChassis)) << "Warlord pays the full base";
}

// A predefined kind only looks up an existing record, so repeating it changes nothing. A recipe
// adds a record on every call, so a second Resolve uses another place in the table and moves the
// template to the newer spec.
TEST_F(AIDesign, ResolvingTwiceDesignsARecipeAgainButNotAPredefinedKind)
{
    CAIUnitTemplate tank = Predefined(0xAA01);
    tank.Resolve(P);
    EXPECT_EQ(tank.m_nSpec, 1);
    tank.Resolve(P);
    EXPECT_EQ(tank.m_nSpec, 1);
    EXPECT_EQ(g_anUnitSpecCount[P], kSpecs);

    CAIUnitTemplate recipe = Recipe();
    recipe.Resolve(P);
    EXPECT_EQ(recipe.m_nSpec, kSpecs);
    recipe.Resolve(P);
    EXPECT_EQ(recipe.m_nSpec, kSpecs + 1);
    EXPECT_EQ(g_anUnitSpecCount[P], kSpecs + 2);
}

// A file spec of 0 or 1 leads to a lookup by type code. Other values are taken as the index
// itself: 5 and -1 stay as they are, while 9 and -7 lie outside the table and become -1.
TEST_F(AIDesign, PredefinedKindsResolveByTypeCode)
{
    const struct {
        const char* pszWhat;
        int32_t nType, nSpecInFile, nExpected;
    } cases[] = {
        {"first of the type", 0xAA01, 0, 1},
        {"spec 1 in the file is looked up too", 0xCA01, 1, 2},
        {"para_trooper gives the halo soldier", 0x1CA01, 0, 3},
        {"no spec of the type", 0x80A02, 0, -1},
        {"spec 5 in the file stays", 0x18A03, 5, 5},
        {"spec -1 in the file stays", 0xAA01, -1, -1},
        {"a spec beyond the table is refused", 0xAA01, 9, -1},
        {"a negative spec is refused", 0xAA01, -7, -1},
    };
    for (const auto& c : cases) {
        CAIUnitTemplate t = Predefined(c.nType, c.nSpecInFile);
        t.Resolve(P);
        EXPECT_EQ(t.m_nSpec, c.nExpected) << c.pszWhat;
    }
    // Lookups must leave the table as it was: no row adds a record.
    EXPECT_EQ(g_anUnitSpecCount[P], kSpecs);
    EXPECT_TRUE(Traced("spec 9 is outside"));
}

// Each row spoils one field of a sound recipe, so the trace text shows which check refused it.
TEST_F(AIDesign, DamagedRecipesGiveNoUnitAndAreTraced)
{
    const struct {
        const char* pszWhat;
        void (*pfnDamage)(CAIUnitTemplate&);
        const char* pszTrace;
    } cases[] = {
        {"chassis 42", [](CAIUnitTemplate& t) { t.m_nKind = 43; }, "chassis outside"},
        {"chassis -1", [](CAIUnitTemplate& t) { t.m_nKind = -1; }, "chassis outside"},
        {"armour type 5", [](CAIUnitTemplate& t) { t.m_nArmourType = 5; }, "armour type outside"},
        {"engine 27", [](CAIUnitTemplate& t) { t.m_nEngine = 27; }, "engine outside"},
        {"engine -2", [](CAIUnitTemplate& t) { t.m_nEngine = -2; }, "engine outside"},
        {"no engine on a tank", [](CAIUnitTemplate& t) { t.m_nEngine = 26; }, "no engine but"},
        {"part slot 51", [](CAIUnitTemplate& t) { t.m_anSlotT1[0] = 51; }, "part slot outside"},
        {"part slot -3", [](CAIUnitTemplate& t) { t.m_anSlotM2[0] = -3; }, "part slot outside"},
        {"mount slot without shell", [](CAIUnitTemplate& t) { t.m_anSlotMount[0] = kNoShell; }, "part slot outside"},
        {"type code 0", [](CAIUnitTemplate& t) { t.m_dwTypeCode = 0; }, "no type code"},
        {"negative fuel", [](CAIUnitTemplate& t) { t.m_nFuel = -1; }, "fuel load"},
        {"huge armour", [](CAIUnitTemplate& t) { t.m_nArmourAmount = 1 << 30; }, "armour amount"},
    };
    for (const auto& c : cases) {
        // Several rows expect the same text, so a trace left by an earlier row would hide a
        // missing one.
        Traces().clear();
        CAIUnitTemplate t = Recipe();
        c.pfnDamage(t);
        t.Resolve(P);
        EXPECT_EQ(t.m_nSpec, -1) << c.pszWhat;
        EXPECT_TRUE(Traced(c.pszTrace)) << c.pszWhat;
        EXPECT_EQ(g_anUnitSpecCount[P], kSpecs) << c.pszWhat;
    }
    // A turret goes without an engine.
    CAIUnitTemplate turret = Recipe();
    // The same lack of an engine is refused above for the tank type; the type code set next is
    // what makes it acceptable.
    turret.m_nEngine = kAINoEngine;
    turret.m_dwTypeCode = 0x8801;
    turret.m_anSlotT1[0] = kGun;
    turret.Resolve(P);
    // After all the refusals the first good design still gets index kSpecs, so none of them used
    // up a place.
    EXPECT_EQ(turret.m_nSpec, kSpecs);
    EXPECT_EQ(DesignI32(turret, 52), 0) << "no engine, no speed";
}

// The parts are gathered as t1, t2, then the rack's mounts. Division 1 allows five mounts on this
// chassis, so 2 + 5 = 7 parts are wanted and b4 and b5 are dropped.
TEST_F(AIDesign, MoreThanFivePartsKeepTheFirstFive)
{
    SetDivision(1);
    CAIUnitTemplate t = Recipe();
    t.m_anSlotT1[0] = kGun;
    t.m_anSlotT2[0] = kGun;
    t.m_anSlotMount[0] = kRack;
    t.Resolve(P);
    ASSERT_EQ(DesignI32(t, 40), 5);
    const char* apszNames[] = {"t1", "t2", "b1", "b2", "b3"};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(SlotName(t, i), apszNames[i]);
    EXPECT_TRUE(Traced("more than 5 parts"));
}

TEST_F(AIDesign, AFullSpecTableLeavesTheLastSpec)
{
    // Only the count is raised to the limit; the records it now covers are not filled in by this
    // test.
    g_anUnitSpecCount[P] = kMaxUnitSpecs;
    CAIUnitTemplate t = Recipe();
    t.Resolve(P);
    EXPECT_EQ(g_anUnitSpecCount[P], kMaxUnitSpecs);
    // The result is the last index and not -1, so a spec of 0 or more does not prove that this
    // design was added.
    EXPECT_EQ(t.m_nSpec, kMaxUnitSpecs - 1);
}

TEST_F(AIDesign, TheDesignIsRecordedIntoTheReplayAndNotMadeDuringPlayback)
{
    RecordedCommands recorded;
    CAIUnitTemplate t = Recipe();
    t.Resolve(P);
    recorded.Stop();
    ASSERT_EQ(recorded.All().size(), 1u);
    const std::vector<uint8_t>& m = recorded.All()[0].bytes;
    // A 12-byte header and the 204-byte design make 216, the size the header's second word
    // repeats.
    ASSERT_EQ(m.size(), 216u);
    int32_t anHeader[3];
    std::memcpy(anHeader, m.data(), 12);
    EXPECT_EQ(anHeader[0], CMD_ADD_DESIGN);
    EXPECT_EQ(anHeader[1], 216);
    EXPECT_EQ(anHeader[2], 0);
    EXPECT_EQ(std::memcmp(m.data() + 12, t.m_abDesign, 204), 0);

    // While a replay plays back its recorded orders add the designs; resolving adds none.
    g_bPlayingReplay = 1;
    // With the flag set no record is added and the spec stays -1. The count below is still kSpecs
    // + 1 from the first recipe, not kSpecs + 2.
    CAIUnitTemplate u = Recipe();
    u.Resolve(P);
    g_bPlayingReplay = 0;
    EXPECT_EQ(u.m_nSpec, -1);
    EXPECT_EQ(g_anUnitSpecCount[P], kSpecs + 1);
}

TEST_F(AIDesign, PrepareUnitTemplatesResolvesAllThreeDomains)
{
    CCompPlayer player(P);
    player.m_Prefs.m_nPlayer = P;
    // Every template gets the same filler, which resolves to 2, so the two replaced below stand
    // out by their results.
    for (CAIPrefsDomain& d : player.m_Prefs.m_aDomains)
        for (CAIUnitTemplate& t : d.m_aTemplates) t = Predefined(0xCA01);
    player.m_Prefs.m_aDomains[1].m_aTemplates[4] = Recipe();
    player.m_Prefs.m_aDomains[2].m_aTemplates[17] = Predefined(0x1CA01);
    player.PrepareUnitTemplates();
    EXPECT_EQ(player.m_Prefs.m_aDomains[0].m_aTemplates[0].m_nSpec, 2);
    // This is the only recipe among the templates, so it gets index kSpecs whatever order the
    // domains are resolved in.
    EXPECT_EQ(player.m_Prefs.m_aDomains[1].m_aTemplates[4].m_nSpec, kSpecs);
    EXPECT_EQ(player.m_Prefs.m_aDomains[2].m_aTemplates[16].m_nSpec, 2);
    EXPECT_EQ(player.m_Prefs.m_aDomains[2].m_aTemplates[17].m_nSpec, 3);
}

// Each call returns the entry its domain's selector points at and moves that selector on, three
// entries for ground and two each for sea and air. An entry of -1 still takes its turn, but
// template zero's spec of that domain is returned instead: 7, 8 or 9.
TEST_F(AIDesign, TurretChoiceRotatesAndFallsBackToTemplateZero)
{
    CCompPlayer player(P);
    player.m_Prefs.m_aDomains[0].m_aTemplates[0].m_nSpec = 7;
    player.m_Prefs.m_aDomains[1].m_aTemplates[0].m_nSpec = 8;
    player.m_Prefs.m_aDomains[2].m_aTemplates[0].m_nSpec = 9;
    const int32_t A = 20, C = 22;
    player.m_anGroundTurretSpec[0] = A;
    player.m_anGroundTurretSpec[1] = -1;
    player.m_anGroundTurretSpec[2] = C;
    player.m_anSeaTurretSpec[0] = -1;
    player.m_anSeaTurretSpec[1] = 31;
    player.m_anAirTurretSpec[0] = 40;
    player.m_anAirTurretSpec[1] = -1;
    const struct {
        int nDomain, nExpected;
    } steps[] = {
        {0, A}, {0, 7}, {0, C}, {0, A}, {1, 8}, {1, 31}, {1, 8}, {2, 40}, {2, 9}, {2, 40}, {3, -1}, {-1, -1}, {0, 7},
    };
    // Five ground calls give A, 7, C, A, 7 although other domains come between them. Domains 3 and
    // -1 return -1 and move no selector, or the last step would not give 7.
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i)
        EXPECT_EQ(player.NextTurretSpec(steps[i].nDomain), steps[i].nExpected) << "step " << i;
    // Ground, air, sea: each selector moved on its own.
    EXPECT_EQ(player.m_anTurretSelector[0], 3);
    // The selectors are not in domain order: index 1 belongs to air, which is domain 2, and index
    // 2 to sea, which is domain 1.
    EXPECT_EQ(player.m_anTurretSelector[1], 2);
    EXPECT_EQ(player.m_anTurretSelector[2], 2);
    // A selector outside its cycle starts it again.
    player.m_anTurretSelector[0] = 9;
    EXPECT_EQ(player.NextTurretSpec(0), A);
    // Selectors count from 1 and hold the next entry to use: A was entry 1, so 2 is left.
    EXPECT_EQ(player.m_anTurretSelector[0], 2);
}

} // namespace
