// The computer player's driver, think cycle, draws, surrender offer, production planner record,
// worker limits and plan execution's bookkeeping.
#include "ai/AIRecordIO.h"
#include "ai/CompPlayer.h"
#include "ai/ProductionPlanner.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "match/MapSquares.h"
#include "campaign/Career.h"
#include "movement/ObjectGrid.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

// Drives the computer player by hand: a test sets the global game time or slice, calls
// UpdateComputerPlayers or the record's own methods, and reads what moved in the record. The base
// fixture puts a human in slot 0 and a computer player with planner and record in slot 1; a
// derived one adds unit records, map squares and an object grid for tests that need real objects.
// Surrender questions go to an answerer that counts them and gives the answer a test has chosen.
// The planner's saved record is tested apart, on byte arrays.
int s_nQuestions = 0;
std::string s_strQuestion;
// Answer 6 accepts the surrender and makes the computer player resign; 7 leaves things as they
// are. SetUp puts 7 back for each test.
int s_nAnswer = 7;

// Stands in for the player who is asked. It copies the text, so a test can compare it after the
// asking code's buffer is gone, and takes null as an empty question.
class CCountingAnswerer : public CSurrenderAnswerer {
public:
    int AnswerSurrender(const char* pszQuestion) override
    {
        ++s_nQuestions;
        s_strQuestion = pszQuestion ? pszQuestion : "";
        return s_nAnswer;
    }
};
// Has static lifetime because the game is given its address; TearDown takes the address back.
CCountingAnswerer s_Answerer;

// Human 0 and computer player 1, set up by hand: planner and record, no world.
class AIThinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetAllGlobals();
        // Fixes the pace for the tests: in division 1 at least 450 ms lie between two thinks.
        ASSERT_TRUE(SetDivisionOverride(1));
        g_nHumanPlayers = 1;
        g_nComputerPlayers = 1;
        g_nLocalPlayer = 0;
        g_nAISlice = 0;
        g_dwGameTime = 0;
        g_bNetworkGame = 0;
        g_bPlayingReplay = 0;
        CPlayer& computer = g_aPlayers[1];
        computer.m_bComputer = 1;
        // The driver needs both the planner and the record: without a planner the player does not
        // think.
        computer.m_pPlanner = new CProductionPlanner(&computer);
        computer.m_pCompPlayer = new CCompPlayer(1);
        computer.m_nCountry = 1;
        // Each player his own team, as a match without alliances has them.
        g_GameRules.CreateTeam(nullptr, 0);
        g_GameRules.CreateTeam(nullptr, 1);
        // Marks the set-up as done, as SetUpForMatch would leave it; this fixture has no world to
        // set up from.
        Comp().m_bSetUp = 1;
        // With all weights at zero a draw has nothing to choose from, so each test decides the
        // outcome by the few weights it sets.
        for (CAIPrefsDomain& domain : Comp().m_Prefs.m_aDomains) {
            domain.m_nWeight = 0;
            for (CAIUnitTemplate& t : domain.m_aTemplates) t.m_nBaseWeight = t.m_nWeight = 0;
        }
        s_nQuestions = 0;
        s_strQuestion.clear();
        s_nAnswer = 7;
        SetSurrenderAnswerer(&s_Answerer);
    }
    void TearDown() override
    {
        CPlayer& computer = g_aPlayers[1];
        // Record and planner are freed and their pointers cleared before the globals are reset,
        // since the reset does not free them through the computer player's hooks.
        delete computer.m_pCompPlayer;
        computer.m_pCompPlayer = nullptr;
        delete computer.m_pPlanner;
        computer.m_pPlanner = nullptr;
        SetSurrenderAnswerer(nullptr);
        ClearDivisionOverride();
        ResetAllGlobals();
    }
    static CCompPlayer& Comp() { return *g_aPlayers[1].m_pCompPlayer; }
    // A think ran when the last think time moved to the game time.
    static bool Thought(uint32_t dwNow)
    {
        g_dwGameTime = dwNow;
        // Puts the last think at 0, so dwNow must be at least the division's pace for a think to
        // be due. It must not be 0 either, or the comparison below would hold without one.
        Comp().m_dwLastThinkTime = 0;
        UpdateComputerPlayers();
        return Comp().m_dwLastThinkTime == int32_t(dwNow);
    }
};

// A draw adds 17 to its counter, takes the remainder by the sum of the candidates' weights, stores
// that back and picks the candidate whose running total passes it. From 59 with weights 30, 0 and
// 10: 76 mod 40 is 36, past 30 and below 40, so domain 2.
TEST_F(AIThinkTest, TheDrawsWalkTheirCounters)
{
    CCompPlayer& c = Comp();
    c.m_Prefs.m_aDomains[0].m_nWeight = 30;
    c.m_Prefs.m_aDomains[1].m_nWeight = 0;
    c.m_Prefs.m_aDomains[2].m_nWeight = 10;
    c.m_anDomain[0] = 0;
    c.m_anDomain[1] = 1;
    c.m_anDomain[2] = 2;
    ASSERT_EQ(g_nDomainChoiceCounter, 59);
    // r = 76 mod 40 = 36; totals 30, 30, 40.
    EXPECT_EQ(c.ChooseDomain(), 2);
    EXPECT_EQ(g_nDomainChoiceCounter, 36);
    // r = 53 mod 40 = 13.
    EXPECT_EQ(c.ChooseDomain(), 0);
    EXPECT_EQ(g_nDomainChoiceCounter, 13);
    // A domain that stands in no slot is no candidate: only 0 (30) and 1 (0) are left.
    c.m_anDomain[2] = 7;
    // Put back to 59 so that only the changed sum matters: 76 mod 30 is 16, which falls to domain
    // 0.
    g_nDomainChoiceCounter = 59;
    EXPECT_EQ(c.ChooseDomain(), 0);
    EXPECT_EQ(g_nDomainChoiceCounter, 16);   // 76 mod 30
    // The template draw keeps its own counter.
    EXPECT_EQ(g_nTemplateChoiceCounter, 59);
    // Two templates with equal weight: 6 lies past the first total of 5, so the second one, 9, is
    // drawn.
    c.m_Prefs.m_aDomains[0].m_aTemplates[4].m_nWeight = 5;
    c.m_Prefs.m_aDomains[0].m_aTemplates[9].m_nWeight = 5;
    EXPECT_EQ(c.ChooseTemplate(0), 9);       // 76 mod 10 = 6: totals 5, 10
    EXPECT_EQ(g_nTemplateChoiceCounter, 6);
}

TEST_F(AIThinkTest, WeightsOfNothingDrawTheFirstAndLeaveTheCounter)
{
    const int32_t anZero[3] = {0, 0, 0};
    const int32_t anNegative[3] = {-5, 0, -1};
    const int anCandidates[3] = {4, 5, 6};
    int32_t nCounter = 59;
    // A sum of zero or less cannot be divided by, so the draw gives 0 and leaves the counter
    // alone. The result is 0 and not 4, the first candidate's number.
    EXPECT_EQ(DrawWeighted(anZero, anCandidates, 3, &nCounter), 0);
    EXPECT_EQ(nCounter, 59);
    EXPECT_EQ(DrawWeighted(anNegative, anCandidates, 3, &nCounter), 0);
    EXPECT_EQ(nCounter, 59);
    EXPECT_EQ(DrawWeighted(anZero, anCandidates, 0, &nCounter), 0);
    EXPECT_EQ(Comp().ChooseTemplate(1), 0);
    EXPECT_EQ(g_nTemplateChoiceCounter, 59);
    // Out of range domains never index the preferences.
    EXPECT_EQ(Comp().ChooseTemplate(3), 0);
    // There are three domains, 0 to 2. Numbers on either side of them must return without touching
    // a weight.
    Comp().UpdateTemplateWeights(3);
    Comp().UpdateTemplateWeights(-1);
}

TEST_F(AIThinkTest, EveryMatchStartsTheCountersAt59)
{
    // Moved off 59 first, so that the values below can come only from the reset.
    g_nDomainChoiceCounter = 3;
    g_nTemplateChoiceCounter = 4;
    // The reset lets the player records go without the computer player's hooks: free them first.
    CPlayer& computer = g_aPlayers[1];
    // The pointers are cleared as well as freed; the deletes in TearDown then meet null and do
    // nothing.
    delete computer.m_pCompPlayer;
    computer.m_pCompPlayer = nullptr;
    delete computer.m_pPlanner;
    computer.m_pPlanner = nullptr;
    ResetAllGlobals();
    EXPECT_EQ(g_nDomainChoiceCounter, 59);
    EXPECT_EQ(g_nTemplateChoiceCounter, 59);
}

TEST_F(AIThinkTest, TemplateWeightsFollowTheFactoryAndTheBase)
{
    CCompPlayer& c = Comp();
    for (int t = 0; t < kAITemplateCount; ++t) {
        // Base weights 10, 11, 12 and so on, with 99 as a mark in the current weight that shows
        // which templates the update writes.
        c.m_Prefs.m_aDomains[0].m_aTemplates[t].m_nBaseWeight = 10 + t;
        c.m_Prefs.m_aDomains[0].m_aTemplates[t].m_nWeight = 99;
    }
    // No factory, no base, no entry door.
    c.UpdateTemplateWeights(0);
    for (int t = 0; t < kAITemplateCount; ++t) {
        SCOPED_TRACE(t);
        const int nWeight = c.m_Prefs.m_aDomains[0].m_aTemplates[t].m_nWeight;
        // Template 0 gets its base weight back, 15 and 16 are not written and keep the mark, and
        // the others drop to 0 while factory, base and entry door are missing.
        if (t == 0) EXPECT_EQ(nWeight, 10);
        else if (t == 15 || t == 16) EXPECT_EQ(nWeight, 99);
        else EXPECT_EQ(nWeight, 0);
    }
    EXPECT_TRUE(c.IsBaseIncomplete());
}

TEST_F(AIThinkTest, BeatenBelowOneTwentieth)
{
    // The offer's test: ratio below 0.05, or no number at all (no strength on either side).
    struct Case {
        const char* name;
        float fRatio;
        bool bBeaten;
    } cases[] = {
        {"exactly 0.05", 0.05f, false},
        {"0.0499", 0.0499f, true},
        {"no strength either side", std::nanf(""), true},
        {"a local player without strength", std::numeric_limits<float>::infinity(), false},
        {"none left of its own", 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written as "not at least 0.05" because a comparison with no number is false: a plain
        // "below 0.05" would call the player unbeaten when neither side has any strength.
        EXPECT_EQ(!(c.fRatio >= 0.05f), c.bBeaten);
    }
    // Neither side has armed objects here: the ratio has no value.
    EXPECT_TRUE(std::isnan(GetArmedStrengthRatio(1, 0)));
    // Player numbers run from 0 to 7; one past the table counts as having no strength.
    EXPECT_EQ(GetArmedStrength(9), 0.0f);
}

TEST_F(AIThinkTest, TheSurrenderOfferComesAfterSlice1200AndEvery750)
{
    SetGameText(1258, "Accept the surrender of");
    SetGameText(413, "Player");
    // Country names start after text 246, so country 1 has its name at 247.
    SetGameText(246 + 1, "Avaria");
    CCompPlayer& c = Comp();
    struct Step {
        int32_t nSlice;
        int nQuestions;
    } steps[] = {{1200, 0}, {1201, 1}, {1500, 1}, {1951, 1}, {1952, 2}};
    // The offer comes when the slice is greater than the next check, which then moves 750 on. 1200
    // is not past 1200; 1201 is and sets 1951; 1951 is not past that, 1952 is.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.nSlice);
        g_nAISlice = s.nSlice;
        c.Update();
        EXPECT_EQ(s_nQuestions, s.nQuestions);
    }
    // Players are shown counting from 1, so slot 1 appears as Player 2.
    EXPECT_EQ(s_strQuestion, "Accept the surrender of (Player 2) Avaria?");
    EXPECT_EQ(c.m_nNextSurrenderCheck, 1952 + 750);
    // Answer 7 changes nothing; answer 6 makes the computer player resign.
    EXPECT_EQ(g_aPlayers[1].m_bQuit, 0);
    s_nAnswer = 6;
    // The last offer set the next check to 2702, so this is the first slice that asks again.
    g_nAISlice = 2703;
    c.Update();
    EXPECT_EQ(s_nQuestions, 3);
    EXPECT_EQ(g_aPlayers[1].m_bQuit, 1);
    EXPECT_FALSE(Thought(900000));   // and thinks no more
}

TEST_F(AIThinkTest, WorkerLimitsFollowUnitWorkers)
{
    struct Case {
        int nWorkers, nProduction, nOther;
    } cases[] = {{20, 15, 15}, {3, 5, 3}, {13, 15, 13}, {14, 15, 14}, {0, 2, 0}};
    // Both limits stop at 15. Production gets two more than the workers: 3 gives 5, 13 gives 15,
    // and 14 would give 16 but is cut to 15. The other limit is the number itself.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nWorkers);
        int nProduction = -1, nOther = -1;
        GetWorkerLimits(c.nWorkers, &nProduction, &nOther);
        EXPECT_EQ(nProduction, c.nProduction);
        EXPECT_EQ(nOther, c.nOther);
    }
}

TEST_F(AIThinkTest, NoOfferInANetworkGameAReplayAWatchedMatchAnAllyOrWithAnEntryDoor)
{
    SetGameText(246 + 1, "Avaria");
    CCompPlayer& c = Comp();
    // Makes an offer due again on each call, since 1300 is past the 1200 set here. A result of 0
    // therefore comes from the condition under test and not from the waiting time.
    auto ask = [&c]() {
        s_nQuestions = 0;
        c.m_nNextSurrenderCheck = 1200;
        g_nAISlice = 1300;
        c.Update();
        return s_nQuestions;
    };
    EXPECT_EQ(ask(), 1);
    g_bNetworkGame = 1;
    EXPECT_EQ(ask(), 0);
    g_bNetworkGame = 0;
    g_bPlayingReplay = 1;
    EXPECT_EQ(ask(), 0);
    g_bPlayingReplay = 0;
    g_aPlayers[1].m_nCountry = 0;   // a country without a name
    EXPECT_EQ(ask(), 0);
    g_aPlayers[1].m_nCountry = 1;
    // Asked again with the condition lifted, which shows that the refusal before it left nothing
    // behind.
    EXPECT_EQ(ask(), 1);
    // A watched match: the local seat is a computer player's.
    g_aPlayers[0].m_bComputer = 1;
    EXPECT_EQ(ask(), 0);
    g_aPlayers[0].m_bComputer = 0;
    EXPECT_EQ(ask(), 1);
    // On the local player's team.
    g_GameRules.AddPlayerToTeam(g_GameRules.GetPlayerTeamEntry(0), 1);
    EXPECT_EQ(ask(), 0);
}

TEST_F(AIThinkTest, TheQuestionIsBoundedAndFrench)
{
    char sz[32];
    SetGameText(1258, std::string(200, 'x').c_str());
    SetGameText(413, "Joueur");
    SetGameText(246 + 1, "Avaria");
    // The text is far longer than the buffer. It is cut to 31 characters and a closing zero, and
    // the call still succeeds.
    ASSERT_TRUE(FormatSurrenderQuestion(sz, sizeof(sz), 1, 1, false));
    EXPECT_EQ(std::strlen(sz), sizeof(sz) - 1);
    char szLong[256];
    // The French question brings its own opening words and does not use text 1258, which still
    // holds the row of x. The word for the player does come from text 413, and slot 3 is shown as
    // 4.
    ASSERT_TRUE(FormatSurrenderQuestion(szLong, sizeof(szLong), 1, 3, true));
    EXPECT_EQ(std::string(szLong).rfind("Acceptez-vous la reddition ", 0), 0u);
    EXPECT_NE(std::string(szLong).find("(Joueur 4)?"), std::string::npos);
    // A country without a name gives no question: the call fails and leaves an empty string, so no
    // old text stays in the buffer.
    EXPECT_FALSE(FormatSurrenderQuestion(szLong, sizeof(szLong), 0, 1, false));
    EXPECT_EQ(szLong[0], '\0');
    EXPECT_FALSE(FormatSurrenderQuestion(szLong, sizeof(szLong), 99, 1, true));
}

TEST_F(AIThinkTest, OnlyAComputerPlayerInTheGameThinks)
{
    // Proves first that the unbroken player thinks, so each refusal below is due to its one
    // change.
    EXPECT_TRUE(Thought(5000));
    struct Case {
        const char* name;
        // The lambdas capture nothing and so convert to plain function pointers.
        void (*pfnBreak)(CPlayer&);
    } cases[] = {
        {"out of the game", [](CPlayer& p) { p.m_bGone = 1; }},
        {"resigned", [](CPlayer& p) { p.m_bQuit = 1; }},
        {"not a computer player", [](CPlayer& p) { p.m_bComputer = 0; }},
        {"without a planner", [](CPlayer& p) {
             delete p.m_pPlanner;
             p.m_pPlanner = nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.pfnBreak(g_aPlayers[1]);
        EXPECT_FALSE(Thought(5000));
        g_aPlayers[1].m_bGone = 0;
        g_aPlayers[1].m_bQuit = 0;
        g_aPlayers[1].m_bComputer = 1;
        // The planner case frees the planner for good, so a new one is made before the next row;
        // the other cases need only their flags put back.
        if (!g_aPlayers[1].m_pPlanner) g_aPlayers[1].m_pPlanner = new CProductionPlanner(&g_aPlayers[1]);
        EXPECT_TRUE(Thought(5000));
    }
    // A slot beyond the players of the match is not driven.
    g_nComputerPlayers = 0;
    EXPECT_FALSE(Thought(5000));
}

TEST_F(AIThinkTest, AWalkThatRunsAwayStopsOnlyThatPlayerForTheSlice)
{
    // A second computer player in slot 2.
    g_nComputerPlayers = 2;
    CPlayer& second = g_aPlayers[2];
    second.m_bComputer = 1;
    second.m_pPlanner = new CProductionPlanner(&second);
    second.m_pCompPlayer = new CCompPlayer(2);
    second.m_pCompPlayer->m_bSetUp = 1;
    for (CAIPrefsDomain& domain : second.m_pCompPlayer->m_Prefs.m_aDomains) domain.m_nWeight = 0;
    // Player 1's attack task links to itself: its plan's mass-attack count never ends.
    CAITask looped(&Comp(), 0, 0, 3);
    looped.m_pNext = &looped;
    Comp().m_aChains[0][0].m_pFirst = &looped;
    // A plan ready to run: pending, due at time 0, domain 0, template 3. Carrying it out counts
    // the attack tasks and so walks into the loop.
    Comp().m_anPendingPlan[0] = 1;
    Comp().m_anPendingPlan[1] = 0;
    Comp().m_anPendingPlan[2] = 0;
    Comp().m_anPendingPlan[3] = 3;
    g_dwGameTime = 20000;
    // The driver has to catch the sentry for each player by itself; an exception leaving it would
    // cost the players after this one their think.
    EXPECT_NO_THROW(UpdateComputerPlayers());
    EXPECT_EQ(Comp().m_dwLastThinkTime, 20000);           // it began its think
    // The time is stamped before the plan runs and the pending mark is cleared only after it, so a
    // plan that breaks off stays pending.
    EXPECT_EQ(Comp().m_anPendingPlan[0], 1);              // and stopped inside the plan
    EXPECT_EQ(second.m_pCompPlayer->m_dwLastThinkTime, 20000);   // the next player thought
    // The looped task lives on the stack. It is taken out of the chain before the record is
    // deleted, so the record cannot reach it then.
    Comp().m_aChains[0][0].m_pFirst = nullptr;
    // TearDown frees slot 1 only, so the second player's objects are freed here.
    delete second.m_pCompPlayer;
    second.m_pCompPlayer = nullptr;
    delete second.m_pPlanner;
    second.m_pPlanner = nullptr;
}

TEST_F(AIThinkTest, TurnBasedComputerPlayersRunInTheFirstTwoSlices)
{
    CGameSettings settings = g_GameRules.GetSettings();
    settings.m_nStyle = 3;       // Turn Based
    settings.m_nPlayStyle = 0;   // no opening phase
    g_GameRules.SetSettings(settings);
    g_GameRules.m_nTurnPlayer = 0;   // the human's turn
    for (int32_t nSlice : {0, 1, 2, 3}) {
        SCOPED_TRACE(nSlice);
        g_nAISlice = nSlice;
        // While another player has the turn, the computer player thinks in slices 0 and 1 and
        // rests after them.
        EXPECT_EQ(Thought(5000), nSlice <= 1);
    }
    g_GameRules.m_nTurnPlayer = 1;
    // The same slice in which it rested above: in its own turn the slice does not hold it back.
    g_nAISlice = 3;
    EXPECT_TRUE(Thought(5000));
}

TEST_F(AIThinkTest, ThinksAtTheDivisionsPaceAndCarriesOutAPlanOneThinkLater)
{
    CCompPlayer& c = Comp();
    c.m_Prefs.m_aDomains[0].m_nWeight = 1;
    c.m_Prefs.m_aDomains[0].m_aTemplates[15].m_nWeight = 1;   // 15 keeps its weight: only the economy
    c.m_dwLastThinkTime = 1000;
    // 449 ms after the last think is one too few for division 1; at 1450 the full 450 have passed.
    g_dwGameTime = 1449;
    c.Update();
    EXPECT_EQ(c.m_dwLastThinkTime, 1000);
    EXPECT_EQ(c.m_anPendingPlan[0], 0);
    g_dwGameTime = 1450;
    c.Update();
    EXPECT_EQ(c.m_dwLastThinkTime, 1450);
    EXPECT_EQ(c.m_anPendingPlan[0], 1);
    // The plan falls due at 1890, 10 ms before the next think can come at 1900, so that think
    // finds it ready.
    EXPECT_EQ(c.m_anPendingPlan[1], 1450 + 450 - 10);
    EXPECT_EQ(c.m_anPendingPlan[2], 0);
    EXPECT_EQ(c.m_anPendingPlan[3], 15);
    // Not due yet: the plan waits and no new one is chosen.
    EXPECT_EQ(c.ExecutePendingPlan(), 1);
    EXPECT_EQ(c.m_anPendingPlan[0], 1);
    g_dwGameTime = 1900;
    c.Update();
    // This think carries the plan out and draws no new one. The empty state has domain 3, one past
    // the last, and no template.
    EXPECT_EQ(c.m_anPendingPlan[0], 0);
    EXPECT_EQ(c.m_anPendingPlan[2], 3);
    EXPECT_EQ(c.m_anPendingPlan[3], kAINoTemplate);
    EXPECT_EQ(c.ExecutePendingPlan(), 0);
    // Division 5 thinks every 2250 ms.
    ClearDivisionOverride();
    ASSERT_TRUE(SetDivisionOverride(5));
    // The division is cached; without this the pace of division 1 would stay in use after the
    // override has changed.
    ResetDivisionCache();
    c.m_dwLastThinkTime = 10000;
    // 2249 ms after the last think, one short of this division's 2250.
    g_dwGameTime = 12249;
    c.Update();
    EXPECT_EQ(c.m_dwLastThinkTime, 10000);
    g_dwGameTime = 12250;
    c.Update();
    EXPECT_EQ(c.m_dwLastThinkTime, 12250);
}

TEST_F(AIThinkTest, TheInfantryLimitFollowsTheCredits)
{
    struct Case {
        int32_t nCredits;
        // The limit steps up at exactly 200000 and 400000. Credits are compared as signed numbers:
        // -1 read as unsigned would be huge and give 11.
        int32_t nLimit;
    } cases[] = {{0, 5}, {199999, 5}, {200000, 9}, {399999, 9}, {400000, 11}, {-1, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nCredits);
        g_aPlayers[1].m_anStocks[STOCK_CREDITS] = c.nCredits;
        Comp().SetInfantryLimit();
        EXPECT_EQ(Comp().m_nInfantryLimit, c.nLimit);
    }
}

TEST_F(AIThinkTest, TheFrontIsQuietInSkirmishOrLongAfterTheLastSighting)
{
    CGameSettings settings = g_GameRules.GetSettings();
    settings.m_nPlayStyle = 1;
    g_GameRules.SetSettings(settings);
    g_dwGameTime = 900000;
    // A last sighting of 0 means none yet, not one 900000 ms ago, so the front does not count as
    // quiet.
    EXPECT_FALSE(Comp().IsFrontQuiet());   // never saw an enemy
    Comp().m_dwLastEnemySighting = 600000;
    EXPECT_FALSE(Comp().IsFrontQuiet());   // exactly 300000 back
    // 300001 ms back: the front turns quiet only when more than 300000 have passed.
    Comp().m_dwLastEnemySighting = 599999;
    EXPECT_TRUE(Comp().IsFrontQuiet());
    // Back to no sighting, which gave false above, so the true below comes from Skirmish alone.
    Comp().m_dwLastEnemySighting = 0;
    settings.m_nPlayStyle = 0;
    g_GameRules.SetSettings(settings);
    EXPECT_TRUE(Comp().IsFrontQuiet());
}

TEST_F(AIThinkTest, NoPlayerToAttackWithoutUnits)
{
    CCompPlayer& c = Comp();
    // A known base alone is not enough: with no units to attack, no enemy is chosen.
    c.m_aEnemy[0].m_bBaseKnown = 1;
    EXPECT_EQ(c.CountAttackUnits(), 0);
    g_dwGameTime = 12000;
    c.CheckMassAttack();
    EXPECT_EQ(c.m_dwLastMassAttackCheck, 12000);
    // 11999 ms after the last check, so the call returns early and leaves the time stamp as it
    // was.
    g_dwGameTime = 23999;
    c.CheckMassAttack();
    EXPECT_EQ(c.m_dwLastMassAttackCheck, 12000);   // at most every 12 s
    c.FindStrongestEnemy();
    EXPECT_EQ(c.m_nCurrentEnemy, -1);
}

// The mass attack's enemy: the lowest player number whose base is known and who is still in
// the match, a human one while a human is left; a match fought out by computer players alone
// (watched, or its humans out) takes a computer one.
TEST_F(AIThinkTest, TheMassAttackGoesForAHumanWhileOneIsLeftElseForAComputer)
{
    struct Case {
        const char* pszWhat;
        int nHumans;            // players 0 .. nHumans - 1 are human, the others computers
        uint8_t abKnown[4];     // bases known, players 0..3
        uint8_t abGone[4];
        uint8_t abQuit[4];
        int nTarget;
    } cases[] = {
        {"the human's base", 1, {1, 0, 1, 1}, {}, {}, 0},
        {"never a computer while a human is left", 1, {0, 0, 1, 1}, {}, {}, -1},
        {"a computer once the human is out", 1, {1, 0, 1, 1}, {1, 0, 0, 0}, {}, 2},
        {"or resigned", 1, {1, 0, 1, 1}, {}, {1, 0, 0, 0}, 2},
        {"a watched match: the lowest computer", 0, {1, 0, 1, 1}, {}, {}, 0},
        {"whose base is known", 0, {0, 0, 0, 1}, {}, {}, 3},
        {"and who is still in", 0, {1, 0, 1, 1}, {1, 0, 0, 0}, {0, 0, 1, 0}, 3},
        {"never itself", 0, {0, 1, 0, 0}, {}, {}, -1},
    };
    g_nComputerPlayers = 3;
    // The base fixture makes teams for players 0 and 1 only; 2 and 3 need their own to count as
    // enemies.
    for (int p = 2; p < 4; ++p) g_GameRules.CreateTeam(nullptr, p);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        g_nHumanPlayers = c.nHumans;
        for (int p = 0; p < 4; ++p) {
            g_aPlayers[p].m_bComputer = p >= c.nHumans ? 1 : 0;
            g_aPlayers[p].m_bGone = c.abGone[p];
            g_aPlayers[p].m_bQuit = c.abQuit[p];
            Comp().m_aEnemy[p].m_bBaseKnown = c.abKnown[p];
        }
        EXPECT_EQ(Comp().ChooseMassAttackTarget(), c.nTarget);
    }
    // Back to one human and one computer player, as SetUp left the flags.
    for (int p = 0; p < 4; ++p) {
        g_aPlayers[p].m_bComputer = p == 1 ? 1 : 0;
        g_aPlayers[p].m_bGone = g_aPlayers[p].m_bQuit = 0;
    }
}

// ---- Filing of new lorries onto the runs between key buildings

class AIUnitFilingTest : public AIThinkTest {
protected:
    void SetUp() override
    {
        // Comes first because it resets the globals; the map squares and the object grid made
        // below would not outlast that.
        AIThinkTest::SetUp();
        for (int p = 0; p < kMaxPlayers; ++p) g_anUnitSpecCount[p] = 0;
        InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
        g_pObjectGrid = new CObjectGrid(nullptr, 30.0f);
        m_nLorry = AddSpec(0x201);
        m_nBuilding = AddSpec(0x60101);
    }
    void TearDown() override
    {
        AIThinkTest::TearDown();
        for (int p = 0; p < kMaxPlayers; ++p) g_anUnitSpecCount[p] = 0;
    }
    static int AddSpec(int32_t nType)
    {
        // Fills player 1's table alone. The record's index must equal its place in the table, as
        // births name their record by that number.
        const int i = g_anUnitSpecCount[1]++;
        g_aUnitSpecs[1][i] = UnitSpec{};
        g_aUnitSpecs[1][i].nIndex = i;
        g_aUnitSpecs[1][i].nTypeCode = nType;
        g_aUnitSpecs[1][i].nHitPoints = 100;
        return i;
    }
    // Hands back the index and not the object: the computer player's record names buildings and
    // lorries by index, with 0xFFFF for none.
    uint16_t Make(int nSpec)
    {
        const uint16_t oi = m_oiNext++;
        const ObjectBirthMessage msg = MakeBirthMessage(oi, 1, nSpec, Vec3(1500.0f, 0.0f, 1500.0f), 0.0f);
        new CGameObject(&msg, &g_aUnitSpecs[1][nSpec]);
        return oi;
    }
    int m_nLorry = 0;
    int m_nBuilding = 0;
    uint16_t m_oiNext = 1030;
};

TEST_F(AIUnitFilingTest, LorriesTakeTheFreeRunsWhileTheirBuildingsStand)
{
    CCompPlayer& c = Comp();
    c.m_oiVehicleFactory = Make(m_nBuilding);
    c.m_aoiStandardBuilding[2] = Make(m_nBuilding);
    c.m_aoiStandardBuilding[3] = Make(m_nBuilding);
    // Without standard building 0 no run starts, and run A stays free.
    const uint16_t oiFirst = Make(m_nLorry);
    // The lorry exists and the other buildings stand, so what is missing is standard building 0,
    // from which the runs start. Filing the same lorry again succeeds once it is there.
    c.OnUnitBuilt(oiFirst);
    EXPECT_EQ(c.m_aoiLorry[0], 0xFFFF);
    c.m_aoiStandardBuilding[0] = Make(m_nBuilding);
    c.OnUnitBuilt(oiFirst);
    EXPECT_EQ(c.m_aoiLorry[0], oiFirst);
    const uint16_t oiSecond = Make(m_nLorry), oiThird = Make(m_nLorry), oiFourth = Make(m_nLorry);
    // The next free slot is taken in order: the second lorry gets slot 1, the third slot 2, and
    // then all three are full.
    c.OnUnitBuilt(oiSecond);
    c.OnUnitBuilt(oiThird);
    c.OnUnitBuilt(oiFourth);
    EXPECT_EQ(c.m_aoiLorry[1], oiSecond);
    EXPECT_EQ(c.m_aoiLorry[2], oiThird);
    // The fourth finds every run taken.
    for (uint16_t oi : c.m_aoiLorry) EXPECT_NE(oi, oiFourth);
    // Nothing is filed while a replay plays back, nor for an index that names nothing.
    g_bPlayingReplay = 1;
    // The slot is emptied so that the lorry could be filed; the replay flag is then the only thing
    // against it.
    c.m_aoiLorry[0] = 0xFFFF;
    c.OnUnitBuilt(oiFourth);
    EXPECT_EQ(c.m_aoiLorry[0], 0xFFFF);
    g_bPlayingReplay = 0;
    // Far above the indices handed out from 1030, so no object answers to it. Slot 0 is still
    // free, which shows that the bare index was not filed.
    c.OnUnitBuilt(2000);
    EXPECT_EQ(c.m_aoiLorry[0], 0xFFFF);
}

TEST_F(AIUnitFilingTest, FactoriesAreFoundByKindAndAMissingKindFindsNone)
{
    CCompPlayer& c = Comp();
    // The player's table has no vehicle factory kind: the look-up's 0 is not taken for one.
    Make(m_nLorry);
    // Record 0 of the table is the lorry's, and one lorry stands. A look-up that took its 0 for a
    // hit would return that lorry as a factory.
    EXPECT_EQ(c.FindFactory(0), 0xFFFF);
    EXPECT_EQ(c.FindFactory(3), 0xFFFF);
    EXPECT_FALSE(c.ProduceForRequests(0, nullptr, 0));
}

TEST_F(AIUnitFilingTest, AComputerPlayerWhoseEntryDoorStandsNeverOffers)
{
    SetGameText(246 + 1, "Avaria");
    CCompPlayer& c = Comp();
    c.m_oiEntryDoor = Make(m_nBuilding);
    g_nAISlice = 1300;
    c.Update();
    EXPECT_EQ(s_nQuestions, 0);
    // The check was due and is moved on although no question was asked, so the entry door is
    // looked at again only after another 750 slices.
    EXPECT_EQ(c.m_nNextSurrenderCheck, 1300 + 750);
}

// ---- The production planner's record

std::vector<uint8_t> PlannerBytes(const std::vector<std::pair<int32_t, int32_t>>& orders, bool bEnd = true)
{
    // Builds a record by hand: a number, the last hire time, the last rest time and another
    // number, then the orders as pairs, an end mark of -1 and two blocks of bytes.
    std::vector<uint8_t> bytes;
    CAIRecordWriter out(bytes);
    out.WriteI32(11);
    out.WriteU32(80001);
    out.WriteU32(160002);
    out.WriteI32(-4);
    for (const auto& order : orders) {
        out.WriteI32(order.first);
        out.WriteI32(order.second);
    }
    // Leaves out the end mark and the blocks behind it, so a reader runs off the end while it
    // still looks for orders.
    if (!bEnd) return bytes;
    out.WriteI32(-1);
    // 200 bytes for the first block and 320 for the second. The factor 7 gives neighbouring bytes
    // different values, so a shifted block shows up.
    for (int i = 0; i < 20 * 10 + 16 * 20; ++i) bytes.push_back(uint8_t(i * 7));
    return bytes;
}

TEST(ProductionPlannerRecord, SaveLoadSaveIsByteIdentical)
{
    // The order of kind -2 shows that only -1 ends the chain and not any negative number.
    const std::vector<uint8_t> bytes = PlannerBytes({{3, 30}, {-2, 7}, {0, 0}});
    CProductionPlanner planner(nullptr);
    CAIRecordReader in(bytes.data(), bytes.size());
    ASSERT_TRUE(planner.Load(in));
    EXPECT_EQ(in.Position(), bytes.size());
    EXPECT_EQ(planner.m_dwLastHireTime, 80001u);
    EXPECT_EQ(planner.m_dwLastRestTime, 160002u);
    ASSERT_NE(planner.m_pOrders, nullptr);
    EXPECT_EQ(planner.m_pOrders->kind, 3);
    EXPECT_EQ(planner.m_pOrders->next->kind, -2);
    EXPECT_EQ(planner.m_pOrders->next->next->next, nullptr);
    // The last byte of the record: 200 bytes of the first block, then 15 * 20 + 19 = 319 in the
    // second. 519 * 7 is 3633, kept as 49 in a byte.
    EXPECT_EQ(planner.m_abBlock20[15][19], uint8_t((200 + 319) * 7));
    std::vector<uint8_t> again;
    CAIRecordWriter out(again);
    planner.Save(out);
    EXPECT_EQ(again, bytes);
    planner.FreeOrders();
    EXPECT_EQ(planner.m_pOrders, nullptr);
}

TEST(ProductionPlannerRecord, AChainOfOnlyTheEndIsEmpty)
{
    const std::vector<uint8_t> bytes = PlannerBytes({});
    CProductionPlanner planner(nullptr);
    CAIRecordReader in(bytes.data(), bytes.size());
    // The end mark stands where the first kind would be, so no order is made, while the blocks
    // behind it are still read.
    ASSERT_TRUE(planner.Load(in));
    EXPECT_EQ(planner.m_pOrders, nullptr);
}

TEST(ProductionPlannerRecord, ADamagedRecordIsRefusedAndChangesNothing)
{
    // More orders than the reader accepts. The record is otherwise whole, with its end mark and
    // blocks, so its length alone gets it refused.
    std::vector<std::pair<int32_t, int32_t>> many(5000, {1, 2});
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"no end of the orders", PlannerBytes({{1, 2}, {3, 4}}, false)},
        {"cut inside an order", [] {
             auto b = PlannerBytes({{1, 2}}, false);
             // Takes half of the order's second number away, so the kind can be read but its
             // partner cannot.
             b.resize(b.size() - 2);
             return b;
         }()},
        {"cut inside the blocks", [] {
             auto b = PlannerBytes({{1, 2}});
             b.resize(b.size() - 1);
             return b;
         }()},
        {"too many orders", PlannerBytes(many)},
        {"empty", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CProductionPlanner planner(nullptr);
        // The records that have one carry 160002 as their rest time, ahead of the orders. If 5 is
        // still there after the refusal, the reader kept its values aside until the whole record
        // was read.
        planner.m_dwLastRestTime = 5;
        CAIRecordReader in(c.bytes.data(), c.bytes.size());
        EXPECT_FALSE(planner.Load(in));
        EXPECT_TRUE(in.Failed());
        EXPECT_FALSE(in.Error().empty());
        EXPECT_EQ(planner.m_pOrders, nullptr);
        EXPECT_EQ(planner.m_dwLastRestTime, 5u);
    }
}

} // namespace
