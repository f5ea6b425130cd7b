// The capture-the-flag flag: who holds it, for how long, and when it is contested.
#include "../support/InterfaceStandIn.h"
#include "objects/Flag.h"
#include "objects/GameObject.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

class FlagTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Squares of 300: the flag at (100, 100) stands in the square from 0 to 300.
        InitMapSquares(-600.0f, -600.0f, 600.0f, 600.0f);
        // A radius of 50 and a flag setting of 0, under which the last holder keeps an abandoned
        // flag. Tests that need another setting change it themselves.
        CGameSettings settings;
        settings.m_nFlagRadius = 50;
        settings.m_nFlagFlag = 0;
        g_GameRules.SetSettings(settings);
        // The period statistics live in the global players and the flag adds to them, so they are
        // zeroed here and again in TearDown.
        for (CPlayer& p : g_aPlayers)
            p.m_anPeriod[STAT_FLAG_TIME] = 0;
        g_dwGameTime = 3000;
        // Made last, because the flag finds its map square when it is constructed and so needs the
        // squares to exist.
        m_pFlag = std::make_unique<CFlag>(Vec3(100, 0, 100));
    }
    void TearDown() override
    {
        m_pFlag.reset();
        // The square chains hold bare pointers to the units. Each unit is taken out of its chain,
        // and from any parent, before it is destroyed, and the squares are freed after that.
        for (auto& p : m_Units) {
            UnlinkFromSquare(p.get(), p->m_wSquare);
            if (p->pParent)
                p->pParent->Detach(p.get(), 0);
        }
        m_Units.clear();
        FreeMapSquares();
        g_GameRules.SetSettings(CGameSettings());
        for (CPlayer& p : g_aPlayers)
            p.m_anPeriod[STAT_FLAG_TIME] = 0;
        g_dwGameTime = 0;
    }

    // A unit of the player, appended to the chain of the square under it.
    CGameObject* Unit(int nPlayer, float x, float z)
    {
        auto p = std::make_unique<CGameObject>(nullptr, nullptr);
        // The number of units so far goes into the id, so no two units of a test share one, and
        // the id still falls in its owner's range: the second unit, of player 5, gets 5 *
        // kObjectIdsPerPlayer + 2.
        p->m_oi = uint16_t(nPlayer * kObjectIdsPerPlayer + 1 + int(m_Units.size()));
        p->m_wPlayer = uint16_t(nPlayer);
        p->SetPosition(x, 0, z);
        p->UpdateTransform(0);
        p->m_wSquare = ComputeMapSquare(x, z);
        AppendToSquare(p.get(), p->m_wSquare);
        m_Units.push_back(std::move(p));
        return m_Units.back().get();
    }
    // Takes the unit off the map but not out of m_Units, so the pointer stays good until TearDown
    // and later units still get new ids.
    void Leave(CGameObject* p)
    {
        UnlinkFromSquare(p, p->m_wSquare);
        p->m_wSquare = kNoObject;
    }
    // The clock moves before the update, so the flag sees dwMs as the time passed since its last
    // slice.
    void Slice(uint32_t dwMs = 300)
    {
        g_dwGameTime += dwMs;
        EXPECT_EQ(1, m_pFlag->UpdateSlice(0));
    }

    std::unique_ptr<CFlag> m_pFlag;
    std::vector<std::unique_ptr<CGameObject>> m_Units;
    std::vector<std::pair<int, uint16_t>> m_Radio;
    // Declared after m_Radio because its callback writes there: members are destroyed in reverse
    // order, so the callback goes before the list it fills.
    InterfaceStandIn m_Interface{[this](int nEvent, uint16_t oi) { m_Radio.push_back({nEvent, oi}); }};
};

TEST_F(FlagTest, StartsNeutralInItsSquare)
{
    EXPECT_EQ(-1, m_pFlag->m_nHolder);
    EXPECT_EQ(ComputeMapSquare(100, 100), m_pFlag->m_wSquare);
    EXPECT_EQ(GetNeutralFlagColour(), m_pFlag->pPlayerColour);
    EXPECT_EQ(kNoObject, m_pFlag->m_oi) << "registered nowhere";
    Slice();
    EXPECT_EQ(-1, m_pFlag->m_nHolder);
    for (uint32_t t : m_pFlag->m_adwTimeHeld)
        EXPECT_EQ(0u, t);
}

TEST_F(FlagTest, ContestedFlagGoesToTheLaterUnitOfTheChain)
{
    // Player 2's unit is nearer, 20 away against 30, and still loses: the order in the square's
    // chain decides, not the distance.
    CGameObject* pFirst = Unit(2, 120, 100);
    CGameObject* pSecond = Unit(5, 100, 130);
    Slice();
    EXPECT_EQ(5, m_pFlag->m_nHolder);
    EXPECT_EQ(1, m_pFlag->m_bContested);
    EXPECT_EQ(&g_aPlayers[5], m_pFlag->pPlayerColour);
    // Each change of holder sends one message with the id of the unit that took the flag. The
    // first slice goes from nobody to 2 and then to 5, so there are two.
    EXPECT_EQ((std::vector<std::pair<int, uint16_t>>{{15, pFirst->m_oi}, {15, pSecond->m_oi}}), m_Radio);

    // While both stay the holder changes twice every slice, and the time goes to the
    // player who held it over the slice.
    m_Radio.clear();
    Slice();
    EXPECT_EQ(2u, m_Radio.size());
    EXPECT_EQ(300u, m_pFlag->m_adwTimeHeld[5]);
    EXPECT_EQ(0u, m_pFlag->m_adwTimeHeld[2]);
    EXPECT_EQ(300, g_aPlayers[5].m_anPeriod[STAT_FLAG_TIME]);

    // Alone, player 2 takes it; one message, not contested.
    Leave(pSecond);
    m_Radio.clear();
    Slice(250);
    EXPECT_EQ(2, m_pFlag->m_nHolder);
    EXPECT_EQ(0, m_pFlag->m_bContested);
    EXPECT_EQ(1u, m_Radio.size());
    // The slice is credited before the units are looked at: the 250 go to player 5, 300 + 250 =
    // 550, although player 2 holds the flag when the slice ends. Player 2 first earns time in the
    // next one.
    EXPECT_EQ(550u, m_pFlag->m_adwTimeHeld[5]);
    Slice();
    EXPECT_EQ(300u, m_pFlag->m_adwTimeHeld[2]);
    EXPECT_EQ(300, g_aPlayers[2].m_anPeriod[STAT_FLAG_TIME]);
}

TEST_F(FlagTest, OnlyUnitsOfItsOwnSquareWithinTheRadiusCount)
{
    // The measure is the longer side plus half the shorter: 30 + 15 = 45 counts, 35 + 17.5 = 52.5
    // does not. A distance equal to the radius is already outside.
    struct Case {
        float x, z;
        bool bCounts;
        const char* what;
    } cases[] = {
        {140, 100, true, "40 away along x"},
        {130, 130, true, "30 and 30: 45 by the octagonal measure"},
        {150, 100, false, "50 away: not inside the radius"},
        {135, 135, false, "35 and 35: 52.5"},
        {100, 310, false, "beyond the square's edge, in the next square"},
    };
    for (const Case& c : cases) {
        // With a flag setting of 0 the holder would outlast the unit's leaving, and a refused case
        // would still show player 3 from the case before.
        m_pFlag->m_nHolder = -1;
        CGameObject* p = Unit(3, c.x, c.z);
        Slice();
        EXPECT_EQ(c.bCounts ? 3 : -1, m_pFlag->m_nHolder) << c.what;
        Leave(p);
    }
    // Within the radius but across a square's edge: a flag near the edge does not see it.
    CFlag edge(Vec3(295, 0, 100));
    Unit(4, 305, 100);
    edge.UpdateSlice(0);
    EXPECT_EQ(-1, edge.m_nHolder);
}

TEST_F(FlagTest, AnEmptyRadiusKeepsOrDropsTheHolder)
{
    struct Case {
        int32_t nFlagFlag;
        int nHolderAfter;
        uint32_t dwTimeAfter;
    } cases[] = {
        {0, 6, 600},    // the last holder keeps it and keeps counting
        {0x2, -1, 300}, // back to neutral
        {0x1, 6, 600},
    };
    for (const Case& c : cases) {
        // Starts from the settings in force so that the radius of 50 is kept and just the flag
        // setting differs.
        CGameSettings settings = g_GameRules.GetSettings();
        settings.m_nFlagFlag = c.nFlagFlag;
        g_GameRules.SetSettings(settings);
        CFlag flag(Vec3(100, 0, 100));
        CGameObject* p = Unit(6, 110, 110);
        // No time has passed since the flag was made, so this call hands it to player 6 without
        // crediting anything.
        flag.UpdateSlice(0);
        Leave(p);
        g_dwGameTime += 300;
        // Player 6 is credited with these 300 in every case, since he held the flag until now; the
        // empty radius is noticed afterwards. If he keeps the flag, the last slice makes it 600;
        // if it turns neutral, 300 stands.
        flag.UpdateSlice(0);
        EXPECT_EQ(c.nHolderAfter, flag.m_nHolder) << c.nFlagFlag;
        EXPECT_EQ(c.nHolderAfter == -1 ? GetNeutralFlagColour() : &g_aPlayers[6], flag.pPlayerColour) << c.nFlagFlag;
        g_dwGameTime += 300;
        flag.UpdateSlice(0);
        EXPECT_EQ(c.dwTimeAfter, flag.m_adwTimeHeld[6]) << c.nFlagFlag;
    }
}

} // namespace
