// The draw screen: which view it opens on, how "up" and "down" page through the rounds and the
// playoff pages, and what each view writes into its cells. The draw's texts read "T<number>"
// here, so that each cell names the text it shows.
#include "CampaignScreenTest.h"

#include "campaign/DrawScreen.h"

#include "gui/DDControls.h"

namespace {

// Each test follows one order: NewTournament picks a format, EditTournament or StartPlayoffs moves
// the tournament on, and only then is a CDrawScreen built, because the opening round or page is
// read straight after construction. Expected names come from a Saved() copy, not from the screen.
// Cells are addressed as offsets from IDC_DRAW_CELLS, and the number of cells per match depends on
// the team size: 3 for singles, 5 for pairs and 9 for fours.
class DrawScreenTest : public CampaignScreenTest {
protected:
    void SetUp() override
    {
        CampaignScreenTest::SetUp();
        // The range covers the text numbers the tests expect, 434 to 492. It is set after the base
        // SetUp and before any screen exists, so the views pick up these texts.
        for (int n = 433; n <= 493; ++n) SetGameText(n, ("T" + std::to_string(n)).c_str());
    }
    // The command goes straight to WndProc, so it arrives even while the button is hidden. Tests
    // rely on this to press "down" past the last round.
    static void Down(CDrawScreen& screen) { screen.WndProc(WM_COMMAND, IDC_DRAW_DOWN, 0); }
    static void Up(CDrawScreen& screen) { screen.WndProc(WM_COMMAND, IDC_DRAW_UP, 0); }
    // The country names of a team's members as the views write them.
    static std::string Country(const TournamentState& s, int nTeamNumber, int nMember)
    {
        // Team numbers in anDraw count from 1, so number 1 is aTeams[0]. PlayoffRow takes an index
        // counted from 0 instead; the two must not be mixed.
        return GetCountryName(s.aTeams[nTeamNumber - 1].anCountry[nMember]);
    }
    static std::string PlayoffRow(const TournamentState& s, int nTeam, int nMember)
    {
        return std::string(GetCountryName(s.aTeams[nTeam].anCountry[nMember])) + " (" + s.aTeams[nTeam].aszName[nMember] + ")";
    }
    // A playoff column is nine consecutive control ids, so Row(2, 2) is IDC_DRAW_PLAYOFF_ROWS +
    // 20. The columns in use are 0 to 4.
    static int Row(int nColumn, int nRow) { return IDC_DRAW_PLAYOFF_ROWS + 9 * nColumn + nRow; }
    TournamentState Saved()
    {
        // A separate CTournament reads the saved data, and its state is returned by value, so the
        // copy outlives t. It does not follow later edits: call Saved() again after one if the
        // changed fields matter.
        CTournament t;
        EXPECT_TRUE(t.Load()) << t.GetLoadError();
        return *t.GetState();
    }
    // The six best of the league in the first playoff stage, the player's team among them.
    void StartPlayoffs(int nStage)
    {
        EditTournament([nStage](TournamentState& s) {
            s.nPhase = 1;
            s.nPlayoffStage = nStage;
            // The slots hold team indexes from 0: match 0 gets teams 0 and 1, match 1 gets 2 and
            // 3, match 2 gets 4 and 5.
            for (int m = 0; m < 3; ++m)
                for (int k = 0; k < 2; ++k) s.anPlayoff[0][m][k] = 2 * m + k;
            // The stages add up: a call with 5 also writes what 1 and 3 write, so the earlier
            // pages stay filled.
            if (nStage >= 1) {
                s.anPlayoff[1][0][0] = 1;
                s.anPlayoff[1][0][1] = 2;
                s.anPlayoff[1][1][0] = 3;
                s.anPlayoff[1][1][1] = 4;
                s.anPlayoff[2][0][0] = 0;  // the winner of first against second
            }
            // From stage 3 only one finalist is known; the other slot is left alone until stage 5.
            // The pairs' final test needs this half-filled state.
            if (nStage >= 3) s.anPlayoff[4][0][0] = 3;  // the winner of the semi-final
            if (nStage >= 5) s.anPlayoff[4][0][1] = 5;
        });
    }
};

TEST_F(DrawScreenTest, KnockOutMatchNumbersAndSlotTexts)
{
    struct Number {
        int nSize, nRound, nMatch, nNumber;
    };
    // Numbers run on from round to round and count from 1. With 32 teams the rounds hold 16, 8, 4
    // and 2 numbered matches, so match 3 of round 1 is 16 + 3 + 1 = 20. The final, a round beyond
    // it and an unknown size give -1.
    for (const Number c : {Number{0, 0, 0, 1}, {0, 0, 15, 16}, {0, 1, 3, 20}, {0, 2, 0, 25}, {0, 3, 1, 30}, {0, 4, 0, -1},
                           {1, 0, 7, 8}, {1, 1, 0, 9}, {1, 2, 1, 14}, {1, 3, 0, -1}, {2, 0, 3, 4}, {2, 1, 1, 6}, {2, 2, 0, -1},
                           {3, 0, 0, -1}, {-1, 0, 0, -1}})
        EXPECT_EQ(GetKnockoutMatchNumber(c.nSize, c.nRound, c.nMatch), c.nNumber) << c.nSize << " " << c.nRound << " " << c.nMatch;
    struct Slot {
        int nSize, nRound, nMatch;
        bool bFirst;
        int nText;
    };
    // A slot's text is 433 plus the number of the match that feeds it, and match m is fed by
    // matches 2m and 2m + 1 of the round before. For {0, 2, 3, true} that is match 6 of round 1,
    // number 16 + 6 + 1 = 23, hence text 456. Whatever has no feeder falls back to 464.
    for (const Slot c : {Slot{0, 1, 0, true, 434}, {0, 1, 7, false, 449}, {0, 2, 3, true, 456}, {0, 3, 1, false, 461}, {0, 4, 0, true, 462},
                         {0, 4, 0, false, 463}, {1, 1, 3, false, 441}, {1, 2, 1, true, 444}, {1, 3, 0, false, 447}, {2, 1, 1, true, 436},
                         {2, 2, 0, true, 438}, {2, 2, 0, false, 439},
                         // Round 0 has no feeders; a match the round does not have, a round the cup does not have.
                         {0, 0, 0, true, 464}, {0, 1, 8, true, 464}, {2, 3, 0, true, 464}, {1, 4, 0, false, 464}, {5, 1, 0, true, 464}})
        EXPECT_EQ(GetKnockoutSlotText(c.nSize, c.nRound, c.nMatch, c.bFirst), "T" + std::to_string(c.nText))
            << c.nSize << " " << c.nRound << " " << c.nMatch << " " << c.bFirst;
}

TEST_F(DrawScreenTest, AThirtyTwoTeamKnockOutNumbersItsMatchesAndNamesTheSlotsToCome)
{
    NewTournament(TFLAG_ONE_A_TEAM | TFLAG_KNOCKOUT);
    const TournamentState s = Saved();
    CDrawScreen screen;
    EXPECT_EQ(screen.CellText(IDC_DRAW_ROUND), "T466: 1");
    // Each singles match takes three cells: team, separator with the match number, team. A cup
    // reads anDraw by the round itself, while a league goes through anRoundOrder first.
    for (int m = 0; m < 16; ++m) {
        EXPECT_EQ(screen.CellText(IDC_DRAW_CELLS + 3 * m), Country(s, s.anDraw[0][m][0], 0)) << m;
        EXPECT_EQ(screen.CellText(IDC_DRAW_CELLS + 3 * m + 1), "| (KO" + std::to_string(m + 1) + ")");
        EXPECT_EQ(screen.CellText(IDC_DRAW_CELLS + 3 * m + 2), Country(s, s.anDraw[0][m][1], 0)) << m;
    }
    EXPECT_FALSE(IsVisible(screen, IDC_DRAW_UP));
    EXPECT_TRUE(IsVisible(screen, IDC_DRAW_DOWN));
    Down(screen);
    EXPECT_EQ(screen.CellText(IDC_DRAW_CELLS + 3 * 3 + 1), "| (KO20)") << "match 3 of round 1";
    EXPECT_EQ(screen.CellText(IDC_DRAW_CELLS), "T434");
    EXPECT_EQ(screen.CellText(IDC_DRAW_CELLS + 2), "T435");
    // Cell 24 held match 8 of round 0 a moment ago, so this also checks that paging clears cells
    // the new round does not use.
    EXPECT_EQ(screen.CellText(IDC_DRAW_CELLS + 3 * 8), "") << "round 1 has eight matches";
    // Round 1 is showing, so three more steps reach index 4, which the caption counts from 1 as
    // round 5.
    for (int i = 0; i < 3; ++i) Down(screen);
    EXPECT_EQ(screen.CellText(IDC_DRAW_ROUND), "T466: 5");
    const std::vector<std::string> final = {screen.CellText(IDC_DRAW_CELLS), screen.CellText(IDC_DRAW_CELLS + 1),
                                            screen.CellText(IDC_DRAW_CELLS + 2), screen.CellText(IDC_DRAW_CELLS + 3)};
    EXPECT_EQ(final, (std::vector<std::string>{"T462", "|", "T463", ""})) << "the final before the semi-finals";
    EXPECT_FALSE(IsVisible(screen, IDC_DRAW_DOWN)) << "the final is the last round";
    EXPECT_TRUE(IsVisible(screen, IDC_DRAW_UP));
}

// A pairs' block is two members, the separator and two members. An undecided side has one text for
// two cells: it takes the inner cell and the outer one holds a space, not an empty string. Match 1
// thus reads " ", "T436", "| (KO10)", "T437", " ".
TEST_F(DrawScreenTest, ASixteenTeamKnockOutOfPairsPutsTheFeedersNextToTheSeparator)
{
    NewTournament(TFLAG_TWO_A_TEAM | TFLAG_KNOCKOUT);
    CDrawScreen screen;
    Down(screen);
    for (int m = 0; m < 4; ++m) {
        std::vector<std::string> block;
        for (int i = 0; i < 5; ++i) block.push_back(screen.CellText(IDC_DRAW_CELLS + 5 * m + i));
        EXPECT_EQ(block, (std::vector<std::string>{" ", "T" + std::to_string(434 + 2 * m), "| (KO" + std::to_string(9 + m) + ")",
                                                   "T" + std::to_string(435 + 2 * m), " "}))
            << "match " << m;
    }
    // Round 1 has four matches of five cells, so cells 20 to 39, filled by round 0's other four
    // matches, must be empty again.
    for (int nId = IDC_DRAW_CELLS + 20; nId < IDC_DRAW_CELLS + 40; ++nId) EXPECT_EQ(screen.CellText(nId), "") << nId;
    EXPECT_EQ(screen.GetDlgItem(IDC_DRAW_CELLS + 40), nullptr) << "a pairs' grid has 40 cells";
}

TEST_F(DrawScreenTest, AnEightTeamKnockOutHasThreeRounds)
{
    NewTournament(TFLAG_FOUR_A_TEAM | TFLAG_KNOCKOUT);
    CDrawScreen screen;
    Down(screen);
    EXPECT_TRUE(IsVisible(screen, IDC_DRAW_DOWN));
    Down(screen);
    EXPECT_EQ(screen.CellText(IDC_DRAW_ROUND), "T466: 3");
    EXPECT_FALSE(IsVisible(screen, IDC_DRAW_DOWN));
    // A block of fours has nine cells with the separator at offset 4, so the two feeder texts
    // stand at 3 and 5. They are 438 and 439 because the semi-finals are matches 5 and 6.
    EXPECT_EQ(screen.CellText(IDC_DRAW_CELLS + 3), "T438");
    EXPECT_EQ(screen.CellText(IDC_DRAW_CELLS + 4), "|") << "the final has no number";
    EXPECT_EQ(screen.CellText(IDC_DRAW_CELLS + 5), "T439");
}

TEST_F(DrawScreenTest, AnEightTeamLeagueOfFoursFillsEveryCellAndMeetsAgainInTheSecondMeeting)
{
    NewTournament(TFLAG_FOUR_A_TEAM | TFLAG_TWO_MEETINGS);
    const TournamentState s = Saved();
    CDrawScreen screen;
    auto cells = [&screen] {
        std::vector<std::string> texts;
        for (int nId = IDC_DRAW_CELLS; nId < IDC_DRAW_CELLS + 36; ++nId) texts.push_back(screen.CellText(nId));
        return texts;
    };
    const std::vector<std::string> first = cells();
    // League rounds are played in a stored order: the first round shown is row anRoundOrder[0] of
    // anDraw, not row 0.
    const int d = s.anRoundOrder[0];
    for (int m = 0; m < 4; ++m)
        for (int k = 0; k < 4; ++k) {
            // Cell 9 * m + 4 is the separator, so the second team starts at offset 5. For match 2
            // and member 1 the two cells are 19 and 24.
            EXPECT_EQ(first[size_t(9 * m + k)], Country(s, s.anDraw[d][m][0], k));
            EXPECT_EQ(first[size_t(9 * m + 5 + k)], Country(s, s.anDraw[d][m][1], k));
        }
    for (const std::string& text : first) EXPECT_FALSE(text.empty());
    // Eight teams need seven rounds to meet once, so seven steps from index 0 land on the first
    // round of the second meeting.
    for (int i = 0; i < 7; ++i) Down(screen);
    EXPECT_EQ(screen.CellText(IDC_DRAW_ROUND), "T466: 8");
    EXPECT_EQ(cells(), first) << "round 8 is the second meeting's first round";
    EXPECT_EQ(screen.GetDlgItem(IDC_DRAW_CELLS + 36), nullptr);
}

TEST_F(DrawScreenTest, TheLeagueOfPairsPagesToItsLastRoundAndOnIntoThePlayoffs)
{
    for (const bool bPlayoffs : {false, true}) {
        NewTournament(TFLAG_TWO_A_TEAM | TFLAG_TWO_MEETINGS | (bPlayoffs ? TFLAG_PLAYOFFS : 0));
        // Sixteen teams play 15 rounds a meeting, 30 in all. Game day 19 counts from 0, so the
        // caption says 20, and ten steps down reach index 29, the last round.
        EditTournament([](TournamentState& s) { s.nGameDay = 19; });
        CDrawScreen screen;
        EXPECT_EQ(screen.m_nShownRound, 19) << "the current round";
        EXPECT_EQ(screen.CellText(IDC_DRAW_ROUND), "T466: 20") << "the fifth round of the second meeting";
        for (int i = 0; i < 10; ++i) Down(screen);
        EXPECT_EQ(screen.CellText(IDC_DRAW_ROUND), "T466: 30");
        EXPECT_EQ(IsVisible(screen, IDC_DRAW_DOWN), bPlayoffs) << bPlayoffs;
        if (!bPlayoffs) continue;
        Down(screen);
        EXPECT_EQ(screen.m_bPlayoffView, 1);
        EXPECT_EQ(screen.m_nPlayoffPage, 0);
        EXPECT_EQ(screen.CellText(IDC_DRAW_ROUND), "T465");
        for (int nId = IDC_DRAW_CELLS; nId < IDC_DRAW_CELLS + 40; ++nId) EXPECT_EQ(screen.CellText(nId), "") << nId;
        EXPECT_TRUE(IsVisible(screen, Row(0, 0)));
        // "Up" on the first playoff page leaves the playoff view for the last league round, not
        // the round the screen opened on.
        Up(screen);
        EXPECT_EQ(screen.m_bPlayoffView, 0);
        EXPECT_EQ(screen.CellText(IDC_DRAW_ROUND), "T466: 30");
        EXPECT_FALSE(IsVisible(screen, Row(0, 0))) << "the playoff cells are hidden again";
    }
}

TEST_F(DrawScreenTest, ThePlayoffPagesBeforeDuringAndAfter)
{
    NewTournament(TFLAG_ONE_A_TEAM | TFLAG_ONE_MEETING | TFLAG_PLAYOFFS);
    // With 32 teams and one meeting the rounds are 0 to 30, so day 30 is the last and a single
    // "down" crosses into the playoff pages.
    EditTournament([](TournamentState& s) { s.nGameDay = 30; });
    {
        // Before the playoffs: each page's texts of the places and matches to come.
        CDrawScreen screen;
        Down(screen);
        EXPECT_EQ(screen.m_nPlayoffPage, 0);
        struct Cell {
            int nId;
            const char* pszText;
        };
        // Page 0 puts its three matches in columns 0, 2 and 4, each with a place, a separator and
        // a place in rows 0 to 2.
        for (const Cell c : {Cell{IDC_DRAW_PLAYOFF_HEADERS, "T467"}, {IDC_DRAW_PLAYOFF_HEADERS + 2, "T468"},
                             {IDC_DRAW_PLAYOFF_HEADERS + 4, "T469"}, {Row(0, 0), "T470"}, {Row(0, 1), "|"}, {Row(0, 2), "T471"},
                             {Row(2, 0), "T472"}, {Row(2, 2), "T473"}, {Row(4, 0), "T474"}, {Row(4, 2), "T475"}}) {
            EXPECT_EQ(screen.CellText(c.nId), c.pszText) << c.nId;
            EXPECT_TRUE(IsVisible(screen, c.nId)) << c.nId;
        }
        EXPECT_FALSE(IsVisible(screen, IDC_DRAW_PLAYOFF_HEADERS + 1)) << "page 0 uses the even columns";
        Down(screen);
        Down(screen);
        EXPECT_EQ(screen.CellText(Row(1, 0)), "T485");
        EXPECT_EQ(screen.CellText(Row(1, 2)), "T484");
        EXPECT_FALSE(IsVisible(screen, Row(0, 0))) << "the columns of the page before are hidden";
    }
    StartPlayoffs(1);
    const TournamentState s = Saved();
    {
        // During stage 1: it opens on page 1; page 0 shows the six teams, page 2 the winner
        // already known.
        CDrawScreen screen;
        EXPECT_EQ(screen.m_nPlayoffPage, 1);
        // Page 1 uses columns 1 and 3 for the two matches of stage 1, which StartPlayoffs filled
        // with teams 1 and 2, then 3 and 4.
        EXPECT_EQ(screen.CellText(Row(1, 0)), PlayoffRow(s, 1, 0));
        EXPECT_EQ(screen.CellText(Row(3, 2)), PlayoffRow(s, 4, 0));
        Up(screen);
        for (int m = 0; m < 3; ++m) {
            EXPECT_EQ(screen.CellText(Row(2 * m, 0)), PlayoffRow(s, 2 * m, 0));
            EXPECT_EQ(screen.CellText(Row(2 * m, 1)), "|");
            EXPECT_EQ(screen.CellText(Row(2 * m, 2)), PlayoffRow(s, 2 * m + 1, 0));
        }
        Down(screen);
        Down(screen);
        EXPECT_EQ(screen.m_nPlayoffPage, 2);
        // Team index 0 counts as a known winner, not as an empty slot. The three places still open
        // keep their texts.
        EXPECT_EQ(screen.CellText(Row(1, 0)), PlayoffRow(s, 0, 0));
        EXPECT_EQ(screen.CellText(Row(1, 2)), "T484");
        EXPECT_EQ(screen.CellText(Row(3, 0)), "T486");
        EXPECT_EQ(screen.CellText(Row(3, 2)), "T487");
    }
    StartPlayoffs(5);
    EditTournament([](TournamentState& s) { s.nPhase = 2; });
    {
        // After the final: page 5, where "down" shows and does nothing; "up" is page 4.
        CDrawScreen screen;
        EXPECT_EQ(screen.m_nPlayoffPage, 5);
        EXPECT_EQ(screen.CellText(IDC_DRAW_PLAYOFF_HEADERS + 2), "T491");
        EXPECT_EQ(screen.CellText(Row(2, 0)), PlayoffRow(s, 3, 0));
        EXPECT_EQ(screen.CellText(Row(2, 2)), PlayoffRow(s, 5, 0));
        EXPECT_TRUE(IsVisible(screen, IDC_DRAW_DOWN));
        Down(screen);
        EXPECT_EQ(screen.m_nPlayoffPage, 5);
        Up(screen);
        EXPECT_EQ(screen.m_nPlayoffPage, 4);
        EXPECT_FALSE(IsVisible(screen, IDC_DRAW_DOWN));
        EXPECT_EQ(screen.CellText(Row(2, 2)), PlayoffRow(s, 5, 0));
    }
}

TEST_F(DrawScreenTest, TheFinalOfAPairsPlayoffIsKnownHalfAStageEarly)
{
    NewTournament(TFLAG_TWO_A_TEAM | TFLAG_ONE_MEETING | TFLAG_PLAYOFFS);
    StartPlayoffs(3);
    const TournamentState s = Saved();
    CDrawScreen screen;
    Down(screen);
    std::vector<std::string> final;
    // A known pair takes two rows, one per member, which moves the separator to row 2. The open
    // side needs only row 3 for its text, so row 4, where a second partner would stand, stays
    // hidden.
    for (int r = 0; r < 4; ++r) final.push_back(screen.CellText(Row(2, r)));
    EXPECT_EQ(final, (std::vector<std::string>{PlayoffRow(s, 3, 0), PlayoffRow(s, 3, 1), "|", "T492"}));
    EXPECT_FALSE(IsVisible(screen, Row(2, 4)));
}

TEST_F(DrawScreenTest, AFinishedTournamentWithoutPlayoffsOpensOnItsFirstRound)
{
    for (const uint32_t dwFormat : {TFLAG_ONE_MEETING, TFLAG_KNOCKOUT, TFLAG_KNOCKOUT | TFLAG_PLAYOFFS}) {
        NewTournament(TFLAG_ONE_A_TEAM | dwFormat);
        EditTournament([](TournamentState& s) {
            s.nPhase = 2;
            // Both values lie one past the last round: a 32-team cup has rounds 0 to 4 and the
            // league 0 to 30. The screen must not take such a day as the round to show.
            s.nGameDay = s.bKnockout ? 5 : 31;
            // An older file may carry the playoffs bit on a knock-out cup.
            if (s.bKnockout) s.bPlayoffs = 1;
        });
        CDrawScreen screen;
        EXPECT_EQ(screen.m_bPlayoffView, 0) << dwFormat;
        EXPECT_EQ(screen.CellText(IDC_DRAW_ROUND), "T466: 1") << dwFormat;
        EXPECT_FALSE(IsVisible(screen, IDC_DRAW_UP)) << dwFormat;
        if (!(dwFormat & TFLAG_KNOCKOUT)) continue;
        for (int i = 0; i < 4; ++i) Down(screen);
        EXPECT_FALSE(IsVisible(screen, IDC_DRAW_DOWN)) << "a cup ends on its final, playoffs bit or not";
        // The button is hidden by now, so this checks that the command itself stops at the final,
        // even with bPlayoffs set.
        Down(screen);
        EXPECT_EQ(screen.m_bPlayoffView, 0);
        EXPECT_EQ(screen.m_nShownRound, 4) << "nothing comes after the final";
    }
}

TEST_F(DrawScreenTest, AMemberWithoutACountryAndALongRoundTextLeaveTheirCellsSafe)
{
    NewTournament(TFLAG_ONE_A_TEAM | TFLAG_ONE_MEETING);
    const TournamentState s = Saved();
    // The edited team must be the first one on the opening round, which is why it is looked up
    // through anRoundOrder. The draw gives a number from 1, hence nTeam - 1 below.
    const int nTeam = s.anDraw[s.anRoundOrder[0]][0][0];
    EditTournament([nTeam](TournamentState& t) { t.aTeams[nTeam - 1].anCountry[0] = -1; });
    // This replaces the fixture's "T466" and has to come before the screen is built. The expected
    // caption has 15 characters, which with the closing zero makes 16.
    SetGameText(466, "A round caption far longer than its field");
    CDrawScreen screen;
    EXPECT_EQ(screen.CellText(IDC_DRAW_CELLS), "") << "a country outside 1..32 shows an empty cell";
    EXPECT_EQ(screen.CellText(IDC_DRAW_CELLS + 1), "|");
    EXPECT_EQ(screen.CellText(IDC_DRAW_ROUND), "A round caption") << "cut to its 16 characters";
}

TEST_F(DrawScreenTest, WithoutATournamentTheDrawNamesNoTeam)
{
    CDrawScreen screen;
    // With no tournament the grid is laid out as for singles, three cells a match, so cells 1, 4,
    // 7 and so on hold the bare separator and the others are empty.
    for (int nId = IDC_DRAW_CELLS; nId <= IDC_DRAW_LAST_CELL; ++nId)
        EXPECT_EQ(screen.CellText(nId), (nId - IDC_DRAW_CELLS) % 3 == 1 ? "|" : "") << nId;
    Down(screen);
    Up(screen);
    EXPECT_EQ(screen.m_nShownRound, 0);
}

} // namespace
