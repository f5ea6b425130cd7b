// Objects the level load creates by kind name: tunnel entrances at the starts, initial units,
// the practice match's armed units, and the controller pairs' split of kinds.
#include "SliceTestWorld.h"

#include "match/GameRand.h"
#include "match/GameRules.h"
#include "match/LevelLoad.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "landscape/LandscapeFile.h"
#include "objects/Armed.h"
#include "objects/ArmedVehicle.h"
#include "objects/Attack.h"
#include "objects/Vehicle.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace {

using namespace slicetest;

constexpr int kTank = 0;          // 0xAA01: every initial choice without a kind of its own falls back to it
constexpr int kFirstTunnel = 1;   // "official_tunnel_0" .. "_7": the official entry doors
// Indices 1 to 8 hold the eight doors, so the next free index is 9. A change in the number of
// doors has to move this value too.
constexpr int kFirstOther = 9;    // the truck that builds a door, then one kind per initial choice
constexpr uint32_t kTruckType = 0x202;
// The kinds the initial choices name on land, in their order, after the truck.
constexpr int32_t kOtherTypes[] = {0x202,   0x100A04, 0xCA01,  0xCA03,  0xCA02, 0xCA04,  0x118A03, 0x1A01,
                                   0x18A03, 0xAA01,   0xAA02,  0xAA03,  0x18A05, 0xA02,  0x18A04,  0x203,    0x205};
// 9 + 17 = 26 records, at indices 0 to 25.
constexpr int kKinds = kFirstOther + int(std::size(kOtherTypes));

// Replaces the base fixture's unit records with the kinds that start placement looks up by name,
// and gives the level eight entry markers. A test sets the player counts, calls PlaceStartObjects
// on m_Level and reads the outcome back from the object table through Count.
class SpawnNamedTest : public SliceWorld {
protected:
    void SetUp() override
    {
        // Has to come first: it resets the globals and writes its own records at indices 0 and 1
        // with a count of 2, which the loop below then replaces.
        SliceWorld::SetUp();
        // The records refer to these names after SetUp has returned, so the buffers are static.
        // The players share the eight strings, which are rewritten with the same text on each
        // pass.
        static char s_aszTunnels[8][24];
        for (int p = 0; p < kMaxPlayers; ++p) {
            UnitSpec& tank = g_aUnitSpecs[p][kTank];
            tank = UnitSpec{};
            tank.nIndex = kTank;
            tank.nTypeCode = 0xAA01;
            tank.nHitPoints = 100;
            tank.pszName = "tank";
            for (int i = 0; i < 8; ++i) {
                std::snprintf(s_aszTunnels[i], sizeof s_aszTunnels[i], "official_tunnel_%d", i);
                UnitSpec& t = g_aUnitSpecs[p][kFirstTunnel + i];
                t = UnitSpec{};
                t.nIndex = kFirstTunnel + i;
                t.nTypeCode = 0x200102;
                t.nHitPoints = 1000;
                t.pszName = s_aszTunnels[i];
            }
            static char s_aszOthers[std::size(kOtherTypes)][16];
            for (size_t i = 0; i < std::size(kOtherTypes); ++i) {
                std::snprintf(s_aszOthers[i], sizeof s_aszOthers[i], "kind%zu", i);
                UnitSpec& u = g_aUnitSpecs[p][kFirstOther + int(i)];
                u = UnitSpec{};
                u.nIndex = kFirstOther + int(i);
                u.nTypeCode = kOtherTypes[i];
                u.nHitPoints = 80;
                u.pszName = s_aszOthers[i];
            }
            g_anUnitSpecCount[p] = kKinds;
        }
        CGameSettings s;
        s.SetDefaults();
        // Without the shuffle player i starts at marker i, which the expected positions in the
        // tests rely on.
        s.m_nOptions &= ~OPT_SHUFFLE_STARTS;
        g_GameRules.ApplySettings(s);
        g_bPracticeGame = 0;
        // Marker 0 stands at (100, 200) and marker 7 at (2200, 900), inside the 3000-unit world.
        // No two share an x, so a start position's x alone tells which marker it came from.
        for (int i = 0; i < 8; ++i) m_Level.AddMarker(float(100 + 300 * i), float(200 + 100 * i));
        for (int i = 0; i < m_Level.m_nMarkers; ++i) {
            // AddMarker is given just the position, so the name and the player are filled in
            // afterwards.
            std::strcpy(m_Level.m_pMarkers[i].szName, "official_entry");
            m_Level.m_pMarkers[i].nPlayer = i;
        }
    }
    void TearDown() override
    {
        g_bPracticeGame = 0;
        SliceWorld::TearDown();
    }

    // Sets the counts alone. Humans take the lower numbers: with 2 humans and 1 computer, player 2
    // is the computer.
    void Players(int nHumans, int nComputers)
    {
        g_nHumanPlayers = nHumans;
        g_nComputerPlayers = nComputers;
    }

    // Per player: the tunnel entrances (a door stands as the truck that builds it), the
    // units, the units that can attack and those of them in attack mode 2.
    struct Census {
        // A player with nothing to count has no key at all, so an expected map leaves him out
        // instead of listing him with 0.
        std::map<int, int> tunnels, units, canAttack, armed;
    };
    static Census Count()
    {
        Census c;
        for (int i = 0; i < kMaxObjects; ++i) {
            CGameObject* p = g_apObjects[i];
            if (!p || !p->m_pSpec) continue;
            const int nPlayer = p->m_wPlayer;
            // The truck is told by its type code alone and goes no further, so it is not counted
            // among the units as well.
            if (uint32_t(p->m_pSpec->nTypeCode) == kTruckType) {
                ++c.tunnels[nPlayer];
                continue;
            }
            ++c.units[nPlayer];
            CArmed* a = AsArmed(p);
            // Being a CArmed is not enough: the type also needs bit 0x800, which 0xAA01 has and
            // 0x203 lacks.
            if (a && (p->Type & 0x800)) ++c.canAttack[nPlayer];
            // Bit 0x800 is not asked for here, so a unit in mode 2 that lacks it would make the
            // two counts differ.
            if (a && a->AM == ATTACK_MODE_ORDERED_ONLY) ++c.armed[nPlayer];
        }
        return c;
    }

    CLandscapeFile m_Level;
};

// One spawn succeeds, then each further call spoils one argument and must return kNoObject. Player
// 8 is one past the last of the eight players.
TEST_F(SpawnNamedTest, NamedKindsAndMissingNames)
{
    Players(2, 0);
    const Vec3 at(500.0f, 0.0f, 500.0f);
    const uint16_t id = SpawnNamedUnit("tank", &at, 1, true);
    ASSERT_NE(id, kNoObject);
    CGameObject* p = GetGameObject(id);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_wPlayer, 1);
    EXPECT_EQ(p->m_pSpec->nIndex, kTank);
    EXPECT_EQ(SpawnNamedUnit("no such kind", &at, 1, false), kNoObject);
    EXPECT_EQ(SpawnNamedUnit("Tank", &at, 1, false), kNoObject);   // names are case-sensitive
    EXPECT_EQ(SpawnNamedUnit(nullptr, &at, 1, false), kNoObject);
    EXPECT_EQ(SpawnNamedUnit("tank", &at, 8, false), kNoObject);
    EXPECT_EQ(SpawnNamedUnit("tank", nullptr, 1, false), kNoObject);
}

TEST_F(SpawnNamedTest, StartObjectsOfTheMatchKinds)
{
    struct Case {
        const char* pszWhat;
        int nHumans, nComputers;
        bool bPractice;
        // Changes the default settings for one case; the lambdas capture nothing, so they convert
        // to this plain function pointer.
        void (*settings)(CGameSettings&);
        std::map<int, int> tunnels, units;
    };
    const Case cases[] = {
        {"full strategy: a tunnel and one initial unit each", 2, 1, false, [](CGameSettings&) {},
         {{0, 1}, {1, 1}, {2, 1}}, {{0, 1}, {1, 1}, {2, 1}}},
        {"Skirmish armies have no tunnels", 2, 0, false, [](CGameSettings& s) { s.m_nPlayStyle = 0; },
         {}, {{0, 1}, {1, 1}}},
        {"Unit.Initial 0 creates no initial units", 2, 0, false, [](CGameSettings& s) { s.m_nUnitInitial = 0; },
         {{0, 1}, {1, 1}}, {}},
        {"Unit.Initial 3", 2, 0, false, [](CGameSettings& s) { s.m_nUnitInitial = 3; },
         {{0, 1}, {1, 1}}, {{0, 3}, {1, 3}}},
        {"with a selection time only the computer players get theirs", 2, 1, false,
         [](CGameSettings& s) { s.m_nTimeSelect = 2; },
         {{0, 1}, {1, 1}, {2, 1}}, {{2, 1}}},
        {"practice: player 0's tunnel and unit, player 1's 30 armed units", 1, 1, true, [](CGameSettings&) {},
         {{0, 1}}, {{0, 1}, {1, 30}}},
    };
    for (const Case& c : cases) {
        // Drops the objects of the previous case, which Count would otherwise add to this one. The
        // unit records are not rebuilt here, so the loop relies on them outliving the reset.
        ResetAllGlobals();
        InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
        CGameSettings s;
        s.SetDefaults();
        s.m_nOptions &= ~OPT_SHUFFLE_STARTS;
        // Runs after the defaults and before ApplySettings, so that the case's change reaches the
        // rules.
        c.settings(s);
        g_GameRules.ApplySettings(s);
        for (int i = 0; i < c.nHumans + c.nComputers; ++i) {
            g_aPlayers[i].m_anStocks[STOCK_CREDITS] = s.m_nInitialCredits;
            g_aPlayers[i].m_bGone = 0;
        }
        Players(c.nHumans, c.nComputers);
        g_bPracticeGame = c.bPractice ? 1 : 0;
        PlaceStartObjects(m_Level);
        const Census n = Count();
        EXPECT_EQ(n.tunnels, c.tunnels) << c.pszWhat;
        EXPECT_EQ(n.units, c.units) << c.pszWhat;
        // Only the practice match's units stand in attack mode 2: all of player 1's that can attack.
        if (c.bPractice) {
            EXPECT_GT(n.canAttack.at(1), 0) << c.pszWhat;
            // Compared with canAttack and not with 30, since some kinds lack bit 0x800. The
            // one-entry map also demands that player 0 has no unit in mode 2.
            EXPECT_EQ(n.armed, (std::map<int, int>{{1, n.canAttack.at(1)}})) << c.pszWhat;
        } else {
            EXPECT_TRUE(n.armed.empty()) << c.pszWhat;
        }
        for (int i = 0; i < c.nHumans + c.nComputers; ++i) {
            // Exact comparison works because these small whole numbers have exact float values;
            // player 2, for example, stands at (700, 400).
            EXPECT_EQ(g_aPlayers[i].m_vStartPosition.x, float(100 + 300 * i)) << c.pszWhat;
            EXPECT_EQ(g_aPlayers[i].m_vStartPosition.z, float(200 + 100 * i)) << c.pszWhat;
        }
    }
}

TEST_F(SpawnNamedTest, ControllerPairSharesTheLowerStartAndOnlyTheBaseSideGetsTheTunnel)
{
    Players(2, 0);
    // Player 1 runs the base, player 0 the units.
    g_GameRules.AddControllerPair(1, 0);
    PlaceStartObjects(m_Level);
    EXPECT_EQ(g_aPlayers[1].m_vStartPosition.x, g_aPlayers[0].m_vStartPosition.x);
    EXPECT_EQ(g_aPlayers[1].m_vStartPosition.z, g_aPlayers[0].m_vStartPosition.z);
    const Census n = Count();
    EXPECT_EQ(n.tunnels, (std::map<int, int>{{1, 1}}));
    // The initial unit is no base kind: the unit controller gets it, the base controller not.
    EXPECT_EQ(n.units, (std::map<int, int>{{0, 1}}));
    // The truck must stand exactly on marker 0, the lower player's, although player 1 owns it. The
    // loop would pass with no truck at all, but the tunnel count above has already required one.
    for (int i = 0; i < kMaxObjects; ++i)
        if (CGameObject* p = g_apObjects[i]; p && p->m_pSpec && uint32_t(p->m_pSpec->nTypeCode) == kTruckType) {
            EXPECT_EQ(p->vPos.x, 100.0f);
            EXPECT_EQ(p->vPos.z, 200.0f);
        }
}

TEST_F(SpawnNamedTest, ShuffledStartsFollowTheSeedAndNeverInPractice)
{
    Players(8, 0);
    CGameSettings s;
    s.SetDefaults();
    s.m_nOptions |= OPT_SHUFFLE_STARTS;
    s.m_nUnitInitial = 0;
    // Runs a complete placement from a fresh world and returns the players' start x values.
    // Seeding right before PlaceStartObjects makes the order depend on nSeed and not on earlier
    // draws.
    auto starts = [this, &s](int32_t nSeed) {
        ResetAllGlobals();
        InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
        g_GameRules.ApplySettings(s);
        SeedGameRand(nSeed);
        PlaceStartObjects(m_Level);
        std::vector<float> v;
        for (int i = 0; i < 8; ++i) v.push_back(g_aPlayers[i].m_vStartPosition.x);
        return v;
    };
    const std::vector<float> a = starts(5), b = starts(5);
    EXPECT_EQ(a, b);
    // Sorted, the values must be 100, 400 and so on to 2200, which proves that each marker was
    // given out exactly once.
    std::vector<float> sorted = a;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 8; ++i) EXPECT_EQ(sorted[size_t(i)], float(100 + 300 * i));
    EXPECT_NE(a, sorted) << "seed 5 happens to keep the markers' order";
    // Set before starts(5), which resets the globals, so this check relies on the flag surviving
    // ResetAllGlobals. The same seed that shuffled above must now leave the markers in order.
    g_bPracticeGame = 1;
    const std::vector<float> practice = starts(5);
    EXPECT_EQ(practice, sorted);
}

} // namespace
