// The game rules: setting scales, the timed phases at their game minutes, warnings shown
// once, the selection's countdown and the minutes it gives back, snapshots, message ids.
#include "RulesTestWorld.h"

#include "match/Slices.h"

namespace {

using RulesTest = RulesWorld;

// Up to 10 each step is worth 10 percent. Above 10 each step adds 100 percent for weapon, fuel and
// armour but only 50 for ammunition: 11 gives 200 and 150, and 20 gives 100 + 10 * 100 = 1100 and
// 100 + 10 * 50 = 600.
TEST(RulesScales, UnitSettingsScale)
{
    struct Case {
        int v, nPercent, nAmmo;
    } cases[] = {{1, 10, 10}, {9, 90, 90}, {10, 100, 100}, {11, 200, 150}, {20, 1100, 600}};
    CGameRules& r = g_GameRules;
    for (const Case& c : cases) {
        CGameSettings s = r.GetSettings();
        s.m_nUnitWeapon = s.m_nUnitFuel = s.m_nUnitArmour = s.m_nUnitAmmo = c.v;
        r.SetSettings(s);
        EXPECT_EQ(c.nPercent, r.GetWeaponPercent()) << c.v;
        EXPECT_EQ(c.nPercent, r.GetFuelPercent()) << c.v;
        EXPECT_EQ(c.nPercent, r.GetArmourPercent()) << c.v;
        EXPECT_EQ(c.nAmmo, r.GetAmmoPercent()) << c.v;
    }
    // The rules object is global and this test has no fixture to restore it, so the last settings
    // tried would otherwise carry over into later tests.
    r.Reset();
}

// A limit of -1 means none and returns the caller's own value, here 7. Otherwise the state is 0
// until one minute before the limit, 1 in the last minute and 2 after it. Both borders belong to
// the earlier state: for 2 minutes, 60000 still gives 0 and 120000 still gives 1. A limit of 0 is
// already in its last minute at time 0.
TEST(RulesScales, TimeLimitStates)
{
    struct Case {
        uint32_t dwTime;
        int nMinutes, nState;
    } cases[] = {{0, -1, 7},        {0, 2, 0},          {60000, 2, 0},   {60001, 2, 1},
                 {120000, 2, 1},    {120001, 2, 2},     {1, 0, 2},       {0, 0, 1}};
    for (const Case& c : cases) {
        g_dwGameTime = c.dwTime;
        EXPECT_EQ(c.nState, g_GameRules.GetMinuteLimitState(c.nMinutes, 7)) << c.dwTime << " " << c.nMinutes;
    }
    g_dwGameTime = 0;
}

TEST_F(RulesTest, WithoutLimitsEverythingIsAllowedAtOnce)
{
    StartMatch(Settings(3));
    RunUntil(3000);
    for (int p = 0; p < 3; ++p) {
        EXPECT_TRUE(g_GameRules.IsScoutingOver(p)) << p;
        EXPECT_TRUE(g_GameRules.MayAttack(p)) << p;
        EXPECT_TRUE(g_GameRules.CanMine(p)) << p;
    }
    EXPECT_FALSE(g_GameRules.MayAttack(3)) << "beyond the player count";
    EXPECT_EQ(1, m_Record.CountText("T229"));
    EXPECT_EQ(0, m_Record.CountText("T233")) << "scouting ends with the attack";
    EXPECT_EQ(0, m_Record.CountText("T236"));
    EXPECT_FALSE(g_GameRules.IsGameDecided());
}

// Scouting 5 and attack 10 with a selection of 2 minutes: 7 and 12, until every player's
// units have arrived after 30 s and 2 minutes are given back.
TEST_F(RulesTest, TheSelectionShiftsThePhasesAndGivesBackItsUnusedMinutes)
{
    CGameSettings s = Settings(2);
    s.m_nTimeScout = 5;
    s.m_nTimeAttack = 10;
    s.m_nTimeMine = 20;
    s.m_nTimeTotal = 30;
    s.m_nTimeSelect = 2;
    StartMatch(s);
    // A reference to the live settings, not a copy: the same r shows the shifted limits here and
    // the restored ones once all units have arrived.
    const CGameSettings& r = g_GameRules.GetSettings();
    EXPECT_EQ(7, r.m_nTimeScout);
    EXPECT_EQ(12, r.m_nTimeAttack);
    EXPECT_EQ(22, r.m_nTimeMine);
    EXPECT_EQ(32, r.m_nTimeTotal);
    RunUntil(30000);
    EXPECT_FALSE(m_Record.selectionLeft.empty());
    // 2 minutes of selection less the 30 seconds played: 120000 - 30000.
    EXPECT_EQ(90000u, m_Record.selectionLeft.back());
    EXPECT_EQ(1, m_Record.nCountdownShown);
    EXPECT_EQ("T817", m_Record.strCountdown);
    g_GameRules.SetInitialUnitsReceived(0);
    EXPECT_FALSE(g_GameRules.IsSelectionDone(0)) << "player 1 has not arrived";
    g_GameRules.SetInitialUnitsReceived(1);
    EXPECT_TRUE(g_GameRules.IsSelectionDone(0));
    EXPECT_TRUE(g_GameRules.IsSelectionDone(1));
    EXPECT_EQ(5, r.m_nTimeScout);
    EXPECT_EQ(10, r.m_nTimeAttack);
    EXPECT_EQ(20, r.m_nTimeMine);
    EXPECT_EQ(30, r.m_nTimeTotal);

    // The times lie one 300 ms step on either side of the limits at 300000 and 600000, and one
    // step past 1200000. They must rise from row to row, because the match only runs forward.
    struct Case {
        uint32_t dwTime;
        bool bScouted, bAttack, bMine;
    } cases[] = {{299700, false, false, true}, {300300, true, false, true}, {599700, true, false, true},
                 {600300, true, true, true},   {1200300, true, true, false}};
    for (const Case& c : cases) {
        RunUntil(c.dwTime);
        EXPECT_EQ(c.bScouted, g_GameRules.IsScoutingOver(1)) << c.dwTime;
        EXPECT_EQ(c.bAttack, g_GameRules.MayAttack(1)) << c.dwTime;
        EXPECT_EQ(c.bMine, g_GameRules.CanMine(1)) << c.dwTime;
    }
    for (const char* psz : {"T234", "T233", "T235", "T229", "T232", "T231"}) EXPECT_EQ(1, m_Record.CountText(psz)) << psz;
    EXPECT_EQ(0, m_Record.nSelectionOver) << "every player arrived in time";
}

// With a limit of 3 minutes the warning T232 is due after 120000 ms. Moving the limit to 5 makes
// it due a second time after 240000, yet at 270000 the count is still 1. The ban itself follows
// the new limit and comes after 300000.
TEST_F(RulesTest, AWarningIsShownOnceEvenWhenTheLimitMovesLater)
{
    CGameSettings s = Settings(2);
    s.m_nTimeMine = 3;
    StartMatch(s);
    RunUntil(150000);
    EXPECT_EQ(1, m_Record.CountText("T232"));
    g_GameRules.m_Settings.m_nTimeMine = 5;
    RunUntil(270000);
    EXPECT_EQ(1, m_Record.CountText("T232"));
    RunUntil(301000);
    EXPECT_EQ(1, m_Record.CountText("T231"));
    EXPECT_FALSE(g_GameRules.CanMine(0));
}

TEST_F(RulesTest, ASnapshotEveryGameMinuteFromMinuteZeroEvenDuringTheSelection)
{
    CGameSettings s = Settings(2);
    s.m_nTimeSelect = 5;
    StartMatch(s);
    RunUntil(300);
    EXPECT_EQ(1, Snapshots(0));
    RunUntil(180300);
    // Minutes 0, 1, 2 and 3 have begun by 180300 ms, which makes four snapshots, all inside the
    // 5-minute selection.
    EXPECT_EQ(4, Snapshots(0));
    EXPECT_EQ(4, Snapshots(1));
    EXPECT_EQ(0, Snapshots(2)) << "beyond the player count";
    EXPECT_EQ(14, g_GameRules.GetSnapshotCapacity());
}

// No player's units arrive here, so the selection ends by its own limit at 60000 ms. The further
// 30 seconds show that the end is not reported again.
TEST_F(RulesTest, TheSelectionTimeRunsOutOnce)
{
    CGameSettings s = Settings(2);
    s.m_nTimeSelect = 1;
    StartMatch(s);
    RunUntil(90000);
    EXPECT_EQ(1, m_Record.nSelectionOver);
    EXPECT_EQ(1, m_Record.nCountdownShown);
}

TEST_F(RulesTest, MessageIdsAreUniqueAndForgottenWhenTheirWindowsClose)
{
    StartMatch(Settings(2));
    g_GameRules.PostMessage(0, "a", 5000, false);
    g_GameRules.PostMessage(1, "b", 5000, false);
    ASSERT_EQ(2u, m_Record.messages.size());
    EXPECT_EQ(kFirstRulesMessageId, m_Record.messages[0].nId);
    EXPECT_EQ(kFirstRulesMessageId + 1, m_Record.messages[1].nId);
    EXPECT_EQ(MSG_SINGLE_LINE, m_Record.messages[0].nLayout);
    g_GameRules.ForgetMessage(kFirstRulesMessageId);
    EXPECT_EQ((std::vector<int>{kFirstRulesMessageId + 1}), g_GameRules.m_anMessageIds);
    // A large message first removes the windows still listed. The id forgotten above is not
    // removed again, nor is it handed out anew: the next message gets the third number.
    g_GameRules.PostMessage(0, "c", 5000, true);
    EXPECT_EQ((std::vector<int>{kFirstRulesMessageId + 1}), m_Record.removed) << "only the windows still shown";
    EXPECT_EQ(MSG_LARGE_BOX, m_Record.messages.back().nLayout);
    EXPECT_EQ(kFirstRulesMessageId + 2, m_Record.messages.back().nId);
    // Nothing while the match is ending, nothing without a match screen.
    g_bMatchEnding = 1;
    g_GameRules.PostMessage(0, "d", 5000, false);
    g_bMatchEnding = 0;
    RemoveScreen();
    g_GameRules.PostMessage(0, "e", 5000, false);
    EXPECT_EQ(3u, m_Record.messages.size());
}

// The clock is set by hand and Update() is never called directly, so the right to attack can only
// come from the slice running the rules.
TEST_F(RulesTest, TheRulesRunFromTheSliceAndAnswerTheDecidedTest)
{
    StartMatch(Settings(2));
    g_dwGameTime = 300;
    ASSERT_TRUE(DoAISlice());
    EXPECT_TRUE(g_GameRules.MayAttack(0));
    EXPECT_FALSE(g_GameRules.IsGameDecided());
}

} // namespace

// Every machine of a network match runs the rules with its own player at the screen: the state
// they leave in the world (the player state words, the phases passed, the limits moved, the
// hunt) must not depend on who that is. One match, played with each seat as the local one.
TEST_F(RulesTest, EveryMachineDecidesThePhasesAlike)
{
    CGameSettings limits = Settings(3);
    limits.m_nTimeScout = 2;
    limits.m_nTimeAttack = 3;
    limits.m_nTimeMine = 5;
    limits.m_nTimeTotal = 7;
    limits.m_nTimeSelect = 1;
    CGameSettings hunt = limits;
    hunt.m_nStyle = 1;
    hunt.m_nHuntGrace = 1;
    hunt.m_nHuntTime = 1;
    hunt.m_nHunts = 1;
    hunt.m_nHuntFlags = 0;
    CGameSettings turns = limits;
    turns.m_nStyle = 3;
    turns.m_nTimeTurn = 40;
    struct Case {
        const char* pszName;
        CGameSettings settings;
    } cases[] = {{"limits", limits}, {"hunt", hunt}, {"turns", turns}};

    for (const Case& c : cases) {
        std::vector<std::vector<uint8_t>> first;
        // Seat 0 is played first and gives the reference for the others. 8 stands for a machine
        // whose local number is no seat of this three-player match.
        for (int nLocal : {0, 1, 2, 8}) {
            g_GameRules.Reset();
            for (int p = 0; p < kPlayerCount; ++p) TakeUnits(p);
            g_dwGameTime = 0;
            g_nLocalPlayer = uint16_t(nLocal);
            StartMatch(c.settings);
            std::vector<std::vector<uint8_t>> states;
            // Runs to minute 8, past the total limit of 7. The whole state is saved after every
            // step, so a mismatch names the first step at which two machines part, and not merely
            // a different end.
            for (uint32_t t = 300; t <= 480000; t += 300) {
                g_dwGameTime = t;
                // The seats' initial units arrive one after another during the selection.
                if (t == 20100 || t == 35100 || t == 50100) g_GameRules.SetInitialUnitsReceived(int(t / 15000) - 1);
                g_GameRules.Update();
                states.emplace_back();
                g_GameRules.SaveState(states.back());
            }
            if (first.empty()) {
                first = std::move(states);
                continue;
            }
            ASSERT_EQ(first.size(), states.size());
            for (size_t i = 0; i < states.size(); ++i)
                ASSERT_EQ(first[i], states[i]) << c.pszName << ": local seat " << nLocal << " differs after "
                                               << (i + 1) * 300 << " ms";
        }
    }
    g_nLocalPlayer = 0;
}
