// The campaign's screens between matches: what each shows and what it leaves in the set-up.
#include "CampaignScreenTest.h"

#include "campaign/CellGrid.h"
#include "campaign/LadderScreen.h"
#include "campaign/TeamInfoScreen.h"
#include "campaign/WorldScreen.h"

#include "gui/DDControls.h"
#include "gui/DDListBox.h"
#include "setup/Camouflage.h"
#include "setup/LandscapePreview.h"
#include "DataLibrary.h"

namespace {

// Drives the campaign's screens without a picture: a test writes the tournament, career,
// qualifying or world file, constructs the screen, sends it commands or keys through WndProc, and
// reads back its controls, its members and what it left in g_GameSetup or on disk. The
// constructors do much of the work: they load the files and, for the Round and Next battle
// screens, fill the set-up for the match. So files must be saved before the screen is made, and a
// new visit is a new object. Team numbers are zero-based as indices into the state but count from
// 1 in the draw and in the Round screen's members.
class CampaignScreensTest : public CampaignScreenTest {};

// The two fonts are those of the grid's upper and lower rows, different on purpose so that a test
// can tell which half a cell was put in.
CellGridColumn Column(int l, int r) { return {l, r, WS_VISIBLE, GetMenuFont(2), GetMenuFont(3)}; }

// A window's own font (GetFont answers with its parent's).
struct FontPeek : CDDWindow {
    // Naming the inherited member through the derived struct gives a pointer to a member of
    // CDDWindow, so it can be applied to any window; no FontPeek object is ever made.
    static CBitmapFont* Of(const CDDWindow* p) { return p->*(&FontPeek::m_pFont); }
};

TEST_F(CampaignScreensTest, TheGridNumbersItsCellsRowByRowAndFontsThemByHalves)
{
    const CellGridColumn columns[3] = {Column(5, 120), Column(121, 242), Column(243, 339)};
    CCellGrid grid(1, 140, 346, 320, 9800, 9, 3, 20, columns);
    struct Case {
        int nColumn, nRow, nId;
        bool bUpper;
    };
    // The ids run on from the grid's own 9800: cell (c, r) has 9801 + 3r + c, so (2, 1) is 9806
    // and (2, 8) is 9827. Of nine rows the first four take the upper font, with rows 3 and 4 on
    // either side of the border.
    for (const Case c : {Case{0, 0, 9801, true}, {2, 1, 9806, true}, {0, 3, 9810, true}, {0, 4, 9813, false}, {2, 8, 9827, false}}) {
        const CDDStatic* pCell = grid.GetCell(c.nColumn, c.nRow);
        ASSERT_NE(pCell, nullptr);
        EXPECT_EQ(pCell->GetId(), c.nId) << c.nColumn << "," << c.nRow;
        EXPECT_EQ(FontPeek::Of(pCell), GetMenuFont(c.bUpper ? 2 : 3)) << "row " << c.nRow;
    }
    EXPECT_EQ(grid.GetCell(3, 0), nullptr) << "outside the grid there is no cell";
    // Every cell gets a number first, so that an empty text afterwards can come from ClearCells
    // alone.
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 3; ++c) grid.PrintCell(c, r, "%d", r * 3 + c);
    grid.ClearCells();
    char sz[16];
    for (int r = 0; r < 9; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_STREQ(grid.GetCell(c, r)->GetText(sz, sizeof sz), "");
}

TEST_F(CampaignScreensTest, PrintCellSetsOneCellAndCutsWhatTheBufferCannotHold)
{
    const CellGridColumn column = Column(0, 360);
    CCellGrid grid(0, 170, 360, 263, 1005, 3, 1, 31, &column);
    EXPECT_EQ(FontPeek::Of(grid.GetCell(0, 0)), GetMenuFont(2)) << "of 3 rows row 0 takes the upper font";
    EXPECT_EQ(FontPeek::Of(grid.GetCell(0, 1)), GetMenuFont(3));
    grid.PrintCell(0, 2, "%s", "Iraq");
    char sz[2048];
    // Row 0 must stay empty: printing one cell leaves its neighbours alone.
    EXPECT_STREQ(grid.GetCell(0, 0)->GetText(sz, sizeof sz), "");
    EXPECT_STREQ(grid.GetCell(0, 2)->GetText(sz, sizeof sz), "Iraq");
    // 3000 characters are more than a cell holds, and the last place goes to the terminating zero.
    // The reading buffer of 2048 has to be larger than the cell's limit, or GetText would do the
    // cutting instead.
    const std::string longText(3000, 'x');
    grid.PrintCell(0, 1, "%s", longText.c_str());
    EXPECT_EQ(std::strlen(grid.GetCell(0, 1)->GetText(sz, sizeof sz)), size_t(kCellTextChars - 1));
}

// ---- Options -------------------------------------------------------------------------------

TEST_F(CampaignScreensTest, TheOptionsOpenOnTheKnockOutAndOKStoresIt)
{
    CGameSettings& s = g_GameSetup.m_Settings;
    s.m_nTournamentFlags = 0x11001;  // league, 1v1, once, playoffs
    CCampaignOptionsScreen screen(&s);
    const CDDToggle* pKnockout = dynamic_cast<CDDToggle*>(screen.GetDlgItem(IDC_TOPT_KNOCKOUT));
    ASSERT_NE(pKnockout, nullptr);
    // The stored flags say league, yet the screen opens with the cup ticked, and the league's own
    // choices are therefore hidden.
    EXPECT_EQ(pKnockout->GetCheck(), 1);
    for (int nId : {IDC_TOPT_ONE_MEETING, IDC_TOPT_TWO_MEETINGS, IDC_TOPT_THREE_MEETINGS, IDC_TOPT_PLAYOFFS})
        EXPECT_FALSE(IsVisible(screen, nId)) << nId;
    screen.WndProc(WM_COMMAND, IDC_CAMPAIGN_OK, 0);
    // A cup has no playoffs: the playoffs bit goes with OK.
    EXPECT_EQ(uint32_t(s.m_nTournamentFlags), 0x21001u);
}

TEST_F(CampaignScreensTest, TheLeagueOffersOnlyTheMeetingsItsScheduleHolds)
{
    struct Case {
        int nTeamRadio;
        bool abVisible[3];
    };
    // One meeting of all teams takes 31 days with 32 teams, 15 with 16 and 7 with 8. The counts
    // shown thus end at 31, 30 and 21 days; a second round for single countries would need 62 and
    // a third for pairs 45.
    for (const Case c : {Case{IDC_TOPT_1V1, {true, false, false}}, {IDC_TOPT_2V2, {true, true, false}},
                         {IDC_TOPT_4V4, {true, true, true}}}) {
        CGameSettings s;
        // Starts from three meetings, so that for the smaller team sizes the screen has to take a
        // stored choice back.
        s.m_nTournamentFlags = int32_t(TFLAG_ONE_A_TEAM | TFLAG_THREE_MEETINGS);
        CCampaignOptionsScreen screen(&s);
        screen.WndProc(WM_COMMAND, WPARAM(c.nTeamRadio), 0);
        // SetCheck changes the control alone; the command that follows tells the screen of it, as
        // a click would.
        dynamic_cast<CDDToggle*>(screen.GetDlgItem(IDC_TOPT_KNOCKOUT))->SetCheck(0);
        screen.WndProc(WM_COMMAND, IDC_TOPT_KNOCKOUT, 0);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(IsVisible(screen, IDC_TOPT_ONE_MEETING + i), c.abVisible[i]) << c.nTeamRadio << " meeting " << i;
        // A hidden count cannot be chosen, not even by keyboard.
        screen.WndProc(WM_COMMAND, IDC_TOPT_THREE_MEETINGS, 0);
        screen.WndProc(WM_COMMAND, IDC_CAMPAIGN_OK, 0);
        const uint32_t dwFlags = uint32_t(s.m_nTournamentFlags);
        EXPECT_EQ((dwFlags & TFLAG_THREE_MEETINGS) != 0, c.abVisible[2]) << c.nTeamRadio;
        EXPECT_EQ(dwFlags & TFLAG_KNOCKOUT, 0u);
        EXPECT_EQ((s.m_nOptions & 0x1000) != 0, c.nTeamRadio != IDC_TOPT_1V1) << "the team play option goes with teams";
        // A second set-up takes the flags the screen stored, with a player and three different
        // allies, and is tried in memory only: InitFromSetup must accept whatever the options
        // allow.
        CGameSetup setup;
        setup.m_Settings.m_nTournamentFlags = int32_t(dwFlags);
        setup.m_aPlayers[0].m_nTeam = 5;
        for (int i = 0; i < 3; ++i) setup.m_aTeams[i].m_anReserved[0] = 7 + i;
        std::string why;
        CTournamentSetup t(&setup);
        t.Reset();
        EXPECT_TRUE(t.InitFromSetup(&why)) << "what the screen stores, the tournament can hold: " << why;
    }
}

TEST_F(CampaignScreensTest, TheArenaValuesReadAsTheyAreShown)
{
    // The labels are set here because the tests compare whole strings that start with them.
    SetGameText(409, "Size");
    SetGameText(410, "Height");
    EXPECT_EQ(ArenaSizeText(3000), "Size = 3.0k");
    EXPECT_EQ(ArenaSizeText(10000), "Size = 10.0k");
    EXPECT_EQ(ArenaHeightText(1000), "100% Height");
    // The height is in tenths of a percent and the rest is cut, not rounded: 105 reads as 10%.
    EXPECT_EQ(ArenaHeightText(105), "10% Height");
    CGameSettings& s = g_GameSetup.m_Settings;
    CCampaignOptionsScreen screen(&s);
    screen.SetArenaSize(5500);
    screen.WndProc(WM_COMMAND, IDC_CAMPAIGN_BACK, 0);
    EXPECT_EQ(s.m_nArenaSize, 5500) << "a moved track bar stays moved after Back";
}

// ---- Allies --------------------------------------------------------------------------------

TEST_F(CampaignScreensTest, AlliesAreAddedToTheCountOnlyAndOKComesWithTheLastOne)
{
    g_GameSetup.m_Settings.m_nTournamentFlags = int32_t(TFLAG_TWO_A_TEAM);
    // Country 32 is the last one, so one step right tests the wrap at once. It is also the country
    // selected at the start, which is why Add is hidden before anything is pressed.
    g_GameSetup.m_aPlayers[0].m_nTeam = 32;
    CSelectAlliesScreen screen(&g_GameSetup);
    EXPECT_EQ(screen.m_nAllies, 1);
    for (int nId : {IDC_ALLY_ADD, IDC_ALLY_REMOVE, IDC_CAMPAIGN_OK}) EXPECT_FALSE(IsVisible(screen, nId)) << nId;
    screen.WndProc(WM_COMMAND, IDC_CAMPAIGN_OK, 0);
    // -1 marks an ally's place that is not filled.
    EXPECT_EQ(g_GameSetup.m_aTeams[0].m_anReserved[0], -1) << "OK by keyboard without the allies is ignored";
    screen.WndProc(WM_COMMAND, IDC_ALLY_RIGHT, 0);
    EXPECT_EQ(screen.m_nSelected, 1) << "right from 32 goes round to 1";
    screen.WndProc(WM_COMMAND, IDC_ALLY_LEFT, 0);
    EXPECT_EQ(screen.m_nSelected, 32) << "and left from 1 to 32";
    EXPECT_FALSE(IsVisible(screen, IDC_ALLY_ADD)) << "the player's own country";
    // The globe sends its command with the country that was clicked in the high word.
    screen.WndProc(WM_COMMAND, MAKEWPARAM(IDC_ALLY_GLOBE, 12), 0);
    EXPECT_TRUE(IsVisible(screen, IDC_ALLY_ADD));
    screen.WndProc(WM_COMMAND, IDC_ALLY_ADD, 0);
    EXPECT_FALSE(IsVisible(screen, IDC_ALLY_ADD));
    EXPECT_TRUE(IsVisible(screen, IDC_ALLY_REMOVE));
    EXPECT_TRUE(IsVisible(screen, IDC_CAMPAIGN_OK));
    // Country 13 is not on the list, so Remove has nothing to offer for it, and the single ally's
    // place is taken by 12.
    screen.WndProc(WM_COMMAND, MAKEWPARAM(IDC_ALLY_GLOBE, 13), 0);
    EXPECT_FALSE(IsVisible(screen, IDC_ALLY_ADD)) << "the team is full";
    screen.WndProc(WM_COMMAND, IDC_CAMPAIGN_OK, 0);
    EXPECT_EQ(g_GameSetup.m_aTeams[0].m_anReserved[0], 12);
}

TEST_F(CampaignScreensTest, FourATeamTakesThreeAlliesAndRemovingOneHidesOK)
{
    g_GameSetup.m_Settings.m_nTournamentFlags = int32_t(TFLAG_FOUR_A_TEAM);
    g_GameSetup.m_aPlayers[0].m_nTeam = 4;
    CSelectAlliesScreen screen(&g_GameSetup);
    // OK is checked before each addition, so it must still be hidden with 0, 1 and 2 allies and
    // come with the third.
    for (int n : {1, 2, 3}) {
        EXPECT_FALSE(IsVisible(screen, IDC_CAMPAIGN_OK)) << n - 1 << " allies";
        screen.WndProc(WM_COMMAND, MAKEWPARAM(IDC_ALLY_GLOBE, n), 0);
        screen.WndProc(WM_COMMAND, IDC_ALLY_ADD, 0);
    }
    EXPECT_TRUE(IsVisible(screen, IDC_CAMPAIGN_OK));
    screen.WndProc(WM_COMMAND, MAKEWPARAM(IDC_ALLY_GLOBE, 2), 0);
    // Allies stand in the order they were added, here 1, 2, 3, so country 2 is entry 1.
    EXPECT_EQ(screen.m_pList->GetCurSel(), 1) << "a listed country selects its entry";
    screen.WndProc(WM_COMMAND, IDC_ALLY_REMOVE, 0);
    EXPECT_FALSE(IsVisible(screen, IDC_CAMPAIGN_OK));
    EXPECT_EQ(screen.m_pList->GetCount(), 2);
}

// ---- The Round screen ----------------------------------------------------------------------

TEST_F(CampaignScreensTest, TheFirstLeagueRoundShowsTheMeetingAndFillsTheSetUp)
{
    // Gives the place cells a known beginning to look for in the checks of column 2.
    SetGameText(496, "Pos");
    NewTournament(TFLAG_ONE_A_TEAM | TFLAG_ONE_MEETING | TFLAG_FIXED_ARENA);
    CRoundScreen screen(&g_GameSetup);
    ASSERT_FALSE(screen.IsOver());
    const TournamentState& s = *screen.m_pTournament->GetState();
    const int p = s.nPlayerTeam;
    // The state counts teams from 0 and the screen from 1, hence p + 1 here and the - 1 where the
    // home team is looked up below.
    EXPECT_TRUE(screen.m_nHomeTeam == p + 1 || screen.m_nAwayTeam == p + 1);
    char sz[256];
    // With one country a team, row 2 names the home side and row 6 the away side; the other rows
    // stay empty.
    for (int r = 0; r < 9; ++r) {
        const bool bUsed = r == 2 || r == 6;
        EXPECT_EQ(screen.m_pGrid->GetCell(1, r)->GetText(sz, sizeof sz)[0] != 0, bUsed) << "row " << r;
    }
    // rfind with position 0 can match at the start only, so this asks whether the text begins with
    // "Pos ".
    EXPECT_EQ(std::string(screen.m_pGrid->GetCell(2, 2)->GetText(sz, sizeof sz)).rfind("Pos ", 0), 0u);
    EXPECT_EQ(std::string(screen.m_pGrid->GetCell(2, 6)->GetText(sz, sizeof sz)).rfind("Pos ", 0), 0u);
    const TournamentTeamRecord& home = s.aTeams[screen.m_nHomeTeam - 1];
    // The match is played on the land of the home team's first country, whichever side the player
    // is on.
    EXPECT_STREQ(g_GameSetup.m_Settings.m_szLandscapeName, GetCountryNameEnglish(home.anCountry[0]));
    EXPECT_EQ(g_GameSetup.m_nHumans, 1);
    EXPECT_EQ(g_GameSetup.m_nComputers, 1);
    EXPECT_EQ(g_GameSetup.m_Settings.m_nPlayerCount, 2);
    EXPECT_EQ(g_GameSetup.m_aPlayers[0].m_nTeam, 5);
    EXPECT_EQ(g_GameSetup.m_aPlayers[0].m_nReserved, 31) << "no earlier tournament";
    // The id is that of the camouflage file NewTournament chose, "03chas11.bmp". The lowest id
    // other than 3 is 1, which the computer player gets.
    EXPECT_EQ(g_GameSetup.m_aPlayers[0].m_nCamoId, 3);
    EXPECT_EQ(g_GameSetup.m_aPlayers[1].m_nCamoId, 1) << "the first id the player does not carry";
    EXPECT_STREQ(g_GameSetup.m_aPlayers[1].m_szCamo, "01chas11.bmp");
    EXPECT_EQ(g_GameSetup.m_Settings.m_nArenaSize, 4000) << "a fixed arena keeps the options' values";
    EXPECT_EQ(g_GameSetup.m_Settings.m_nArenaHeight, 500);
}

TEST_F(CampaignScreensTest, ARandomArenaStaysWithinItsRanges)
{
    NewTournament(TFLAG_ONE_A_TEAM | TFLAG_ONE_MEETING);
    // Without the fixed arena flag each new screen draws size and height again and writes them
    // over the last ones, so twenty screens try twenty draws.
    for (int i = 0; i < 20; ++i) {
        CRoundScreen screen(&g_GameSetup);
        EXPECT_GE(g_GameSetup.m_Settings.m_nArenaSize, 3000);
        EXPECT_LE(g_GameSetup.m_Settings.m_nArenaSize, 9000);
        EXPECT_GE(g_GameSetup.m_Settings.m_nArenaHeight, 200);
        EXPECT_LE(g_GameSetup.m_Settings.m_nArenaHeight, 1000);
    }
}

TEST_F(CampaignScreensTest, TheBriefingOfTheFirstRoundFollowsTheCareer)
{
    NewTournament(TFLAG_ONE_A_TEAM | TFLAG_ONE_MEETING);
    struct Case {
        int nPrevious, nDivision, nRank, nPreviousRank, nCode;
    };
    // No earlier division (-1) gives 31. A move from division 3 to 2 gives 34 and from 2 to 3
    // gives 35; the ranks are equal in both, so the division alone decides. Within one division
    // rank 5 after 10 gives 32, 10 after 5 gives 33, and an unchanged rank 36.
    for (const Case c : {Case{-1, 5, 32, 32, 31}, {3, 2, 10, 10, 34}, {2, 3, 10, 10, 35}, {3, 3, 5, 10, 32}, {3, 3, 10, 5, 33},
                         {3, 3, 7, 7, 36}}) {
        WriteCareer(c.nPrevious, c.nDivision, c.nRank, c.nPreviousRank);
        CRoundScreen screen(&g_GameSetup);
        EXPECT_EQ(g_GameSetup.m_aPlayers[0].m_nReserved, c.nCode) << c.nPrevious << " " << c.nDivision;
    }
}

TEST_F(CampaignScreensTest, LaterBriefingsFollowLossesAndPlaces)
{
    NewTournament(TFLAG_ONE_A_TEAM | TFLAG_ONE_MEETING);
    CRoundScreen screen(&g_GameSetup);
    TournamentState& s = *screen.m_pTournament->GetState();
    // Past day 0 the code no longer comes from the career but from the standings. The state is
    // changed in the screen's memory only and is not saved.
    s.nGameDay = 1;
    const int p = s.nPlayerTeam, o = (p + 1) % 32;
    struct Case {
        int nOwnLosses, nOtherLosses, nOwnPoints, nOtherPoints, nHome, nAway;
    };
    // No losses on either side gives 24 at home, and a loss against an unbeaten team 26. With
    // equal losses the ranking decides: 25 for the better placed, 27 for the worse. The code for
    // an away match is 4 lower each time.
    for (const Case c : {Case{0, 0, 0, 0, 24, 20}, {1, 0, 0, 0, 26, 22}, {1, 1, 900, 100, 25, 21}, {1, 1, 100, 900, 27, 23}}) {
        s.aTeams[p].nLosses = c.nOwnLosses;
        s.aTeams[o].nLosses = c.nOtherLosses;
        s.aTeams[p].nPoints = c.nOwnPoints;
        s.aTeams[o].nPoints = c.nOtherPoints;
        // The standings were ranked in the constructor, before these points were set, so they are
        // built again for each case.
        BuildTeamRanking(*screen.m_pTournament, screen.m_Standings.data());
        EXPECT_EQ(screen.GetBriefingCode(p, o, true), c.nHome);
        EXPECT_EQ(screen.GetBriefingCode(p, o, false), c.nAway);
    }
}

TEST_F(CampaignScreensTest, TeamLandscapesGoRoundTheHomeMembers)
{
    NewTournament(TFLAG_TWO_A_TEAM | TFLAG_ONE_MEETING);
    CRoundScreen screen(&g_GameSetup);
    const TournamentState& s = *screen.m_pTournament->GetState();
    const int nOwn = s.nPlayerTeam + 1;
    struct Case {
        const char* pszLast;
        int nMember;
    };
    // The land moves on to the member after the last one used: -1 leads to 0, 0 to 1, and 1 round
    // to 0. A stored 7 lies beyond the team's two members and gives 0 as well.
    for (const Case c : {Case{"-1", 0}, {"0", 1}, {"1", 0}, {"7", 0}}) {
        // The last member is kept in the ini file, so writing it there stands for the match
        // before.
        WritePrivateProfileStringA("Player", "LastHomeTeam", c.pszLast, GetIniPath());
        EXPECT_EQ(screen.GetLandscapeCountry(nOwn), s.aTeams[nOwn - 1].anCountry[c.nMember]) << c.pszLast;
        EXPECT_TRUE(g_bLastTeamIsPlayers);
        EXPECT_EQ(g_nLastMemberIndex, c.nMember);
    }
    char sz[256];
    // Two countries a team take two rows each, 1 and 2 for the home side, 6 and 7 for the away
    // side.
    for (int r : {1, 2, 6, 7}) EXPECT_NE(screen.m_pGrid->GetCell(1, r)->GetText(sz, sizeof sz)[0], 0) << "row " << r;
    // Two teams of two make four players, one of them the human.
    EXPECT_EQ(g_GameSetup.m_nComputers, 3);
    EXPECT_EQ(g_GameSetup.m_aPlayers[1].m_nTeam, 7) << "the player's ally";
}

TEST_F(CampaignScreensTest, TheCoinTossAndTheFreeCamouflage)
{
    // Of the values 0 to 32767 those below 16383 swap, as near to half as the range allows; 16382
    // and 16383 are the two sides of the border.
    for (const auto& [r, bSwaps] : {std::pair<int, bool>{0, true}, {16382, true}, {16383, false}, {32767, false}})
        EXPECT_EQ(CoinTossSwapsHome(r), bSwaps) << r;
    CGameSetup setup;
    struct Case {
        int anIds[3];
        int nCount, nFree;
    };
    // The answer is the lowest id from 1 that none of the first nCount players carries. With {3,
    // 1, -1} and two players 1 and 3 are taken, so 2 is free; with {2, 1, 3} and one player only
    // the 2 counts, so 1 is free. With no players 1 is free whatever the slots hold.
    for (const Case c : {Case{{-1, -1, -1}, 3, 1}, {{1, 2, 3}, 3, 4}, {{3, 1, -1}, 2, 2}, {{2, 1, 3}, 1, 1}, {{1, 1, 1}, 0, 1}}) {
        for (int i = 0; i < 3; ++i) setup.m_aPlayers[i].m_nCamoId = c.anIds[i];
        EXPECT_EQ(FindFreeCamoId(&setup, c.nCount), c.nFree);
    }
}

TEST_F(CampaignScreensTest, TheKnockOutShowsNoPlacesAndWritesASwap)
{
    NewTournament(TFLAG_ONE_A_TEAM | TFLAG_KNOCKOUT);
    // Several screens in a row give the toss more than one chance to swap the sides.
    for (int i = 0; i < 6; ++i) {
        CRoundScreen screen(&g_GameSetup);
        ASSERT_FALSE(screen.IsOver());
        char sz[64];
        EXPECT_STREQ(screen.m_pGrid->GetCell(2, 2)->GetText(sz, sizeof sz), "");
        EXPECT_STREQ(screen.m_pGrid->GetCell(2, 6)->GetText(sz, sizeof sz), "");
        // Loaded afresh, so the draw compared is the one on disk and not the screen's own copy. A
        // swap that stayed in memory would fail here.
        CTournament file;
        ASSERT_TRUE(file.Load());
        const TournamentState& s = *file.GetState();
        const int m = file.FindPlayerMatch(s.nGameDay);
        ASSERT_GE(m, 0);
        EXPECT_EQ(s.anDraw[s.nGameDay][m][0], screen.m_nHomeTeam) << "the file holds the screen's home team";
        EXPECT_EQ(s.anDraw[s.nGameDay][m][1], screen.m_nAwayTeam);
    }
}

TEST_F(CampaignScreensTest, NoMeetingOfThePlayerTakesTheTournamentOverPath)
{
    struct Case {
        const char* pszWhat;
        uint32_t dwFlags;
        int nPhase;
        bool bEmptyDraw;
    };
    // Phase 2 ends league and cup alike and leaves no grid at all. An empty draw in phase 0 still
    // has its grid, but no match of the player is found in it.
    for (const Case c : {Case{"finished", TFLAG_ONE_A_TEAM | TFLAG_ONE_MEETING, 2, false},
                         {"empty league draw", TFLAG_ONE_A_TEAM | TFLAG_ONE_MEETING, 0, true},
                         {"finished cup", TFLAG_ONE_A_TEAM | TFLAG_KNOCKOUT, 2, false}}) {
        NewTournament(c.dwFlags);
        EditTournament([&](TournamentState& s) {
            s.nPhase = c.nPhase;
            // Teams are numbered from 1 in the draw, so zeros name no team.
            if (c.bEmptyDraw) std::memset(s.anDraw, 0, sizeof s.anDraw);
        });
        // Emptied first, because NewTournament leaves the name alone; a name found afterwards
        // would show that the screen had set up a match.
        g_GameSetup.m_Settings.m_szLandscapeName[0] = 0;
        CRoundScreen screen(&g_GameSetup);
        EXPECT_TRUE(screen.IsOver()) << c.pszWhat;
        EXPECT_FALSE(IsVisible(screen, IDC_CAMPAIGN_OK)) << c.pszWhat;
        EXPECT_TRUE(screen.GetDlgItem(IDC_CAMPAIGN_BACK)) << c.pszWhat;
        EXPECT_EQ(screen.m_pGrid == nullptr, c.nPhase == 2) << c.pszWhat;
        EXPECT_STREQ(g_GameSetup.m_Settings.m_szLandscapeName, "") << c.pszWhat << ": no match is set up";
        // OK by keyboard plays nothing.
        const std::vector<uint8_t> before = TournamentBytes();
        screen.WndProc(WM_COMMAND, IDC_CAMPAIGN_OK, 0);
        EXPECT_EQ(TournamentBytes(), before) << c.pszWhat;
    }
}

TEST_F(CampaignScreensTest, ADamagedTournamentShowsItsReasonAndNothingOfIt)
{
    NewTournament(TFLAG_ONE_A_TEAM | TFLAG_ONE_MEETING);
    // Loads and saves without a change, which proves the file good before it is damaged.
    EditTournament([](TournamentState&) {});
    {
        // The block closes the stream, so the damaged bytes are on disk before the first screen
        // reads them.
        std::fstream f(DataPath("tourns.dat"), std::ios::binary | std::ios::in | std::ios::out);
        const int32_t nTeams = 99;
        // The state's layout is the file's layout, so the member's offset in the struct is also
        // its place in the file.
        f.seekp(offsetof(TournamentState, nTeams));
        f.write(reinterpret_cast<const char*>(&nTeams), 4);
    }
    CRoundScreen round(&g_GameSetup);
    EXPECT_TRUE(round.IsOver());
    EXPECT_EQ(round.m_pGrid, nullptr);
    CLadderScreen ladder;
    // A refused file must leave the ladder without an order, and asking for a cell must then give
    // an empty text instead of reading through it.
    EXPECT_TRUE(ladder.m_pOrder.empty());
    EXPECT_EQ(ladder.CellText(2, 0), "");
}

// ---- Landscapes ----------------------------------------------------------------------------

TEST_F(CampaignScreensTest, ALandscapeLibraryMustBeAPlainName)
{
    struct Case {
        const char* pszLibrary;
        bool bPreview;
    };
    // Paths with either kind of slash are refused as a library name, and a plain name without a
    // library gives no preview either. The landscape itself is still found in all five cases, so
    // the call answers true and its description is shown.
    for (const Case c : {Case{"pocket", true}, {"../x", false}, {"..\\pocket", false}, {"/tmp/pocket", false}, {"nosuch", false}}) {
        WriteLandscape("Iraq", c.pszLibrary, "Sand");
        LandscapePreview preview(360, 222, 610, 340, 1001, true);
        // Showing a preview works through the global models library; its path is noted to check
        // that it is put back, also after a refused name.
        const std::string modelsBefore = g_ModelsLibrary.GetPath();
        CCampaignNoticeScreen screen("");
        AddCampaignLabel(&screen, 0, 0, 10, 10, 1002, "", 0, 2);
        EXPECT_TRUE(ShowLandscapeOf("Iraq", &preview, &screen, 1002, 1.0f, 1.0f)) << c.pszLibrary;
        EXPECT_EQ(preview.HasModel(), c.bPreview) << c.pszLibrary;
        EXPECT_EQ(TextOf(screen, 1002), "Sand") << c.pszLibrary;
        EXPECT_EQ(std::string(g_ModelsLibrary.GetPath()), modelsBefore) << c.pszLibrary << ": the libraries are back";
    }
    // The full field without its end is no name either (the landscape file itself may be refused).
    WriteLandscape("Iraq", std::string(64, 'p').c_str());
    LandscapePreview preview(360, 222, 610, 340, 1001, true);
    // No screen and no label id: the preview alone is asked for.
    ShowLandscapeOf("Iraq", &preview, nullptr, 0, 1.0f, 1.0f);
    EXPECT_FALSE(preview.HasModel());
    // The country's name is held to the same rule as the library's, since a file name is made from
    // it.
    EXPECT_FALSE(ShowLandscapeOf("../Iraq", &preview, nullptr, 0, 1.0f, 1.0f));
    WriteLandscape("Iraq", "pocket");
    EXPECT_FALSE(LandscapeFileExists("Spain"));
    EXPECT_TRUE(LandscapeFileExists("Iraq"));
}

// Each country's landscape of the starter data names a library of its own, "<country without
// blanks>.QBL", which the screens open for its preview (and the match for its ground): it holds
// the preview, the thumbnail and the tile models under its name, and as many members as the
// starter landscape it was made from.
TEST_F(CampaignScreensTest, EachCountryLandscapeHasALibraryOfItsOwn)
{
    std::ifstream table(std::filesystem::path(KV_GUI_TEST_DIR) / "../../../data/landscapes/countries.tab");
    ASSERT_TRUE(table);
    int nCountries = 0;
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#') continue;
        // Each line is country|base|description. If the first bar is missing, bar + 1 wraps to 0
        // and the second search fails too, so the one check below covers both bars.
        const size_t bar = line.find('|'), bar2 = line.find('|', bar + 1);
        ASSERT_NE(bar2, std::string::npos) << line;
        const std::string country = line.substr(0, bar), base = line.substr(bar + 1, bar2 - bar - 1);
        const std::string description = line.substr(bar2 + 1);
        std::string library = country;
        library.erase(std::remove(library.begin(), library.end(), ' '), library.end());
        SCOPED_TRACE(country);
        ++nCountries;
        CLandscapeFile file;
        ASSERT_EQ(file.Load((GameFolder() / (country + ".LND")).c_str()), 1);
        EXPECT_STREQ(file.m_szName, library.c_str());
        EXPECT_EQ(std::string(file.m_szDescription), description);
        // Taken before Clear, since the count is needed for the name of the last tile.
        const int nTiles = file.m_nTiles;
        file.Clear();

        CDataLibrary own, made;
        ASSERT_TRUE(own.Open((GameFolder() / (library + ".QBL")).c_str()));
        ASSERT_TRUE(made.Open((GameFolder() / (base + ".QBL")).c_str()));
        EXPECT_EQ(own.GetEntryCount(), made.GetEntryCount());
        char szTile[32];
        // Tiles are numbered from 000 in three digits, so the last is the count less one. The
        // first and the last stand for the whole row.
        std::snprintf(szTile, sizeof szTile, "%s%03d.a3d", library.c_str(), nTiles - 1);
        for (const std::string& member : {library + "Prev.a3d", library + "THMB.BMP", library + "000.a3d", std::string(szTile)})
            EXPECT_NE(own.ReadMember(member.c_str()), nullptr) << member;
        own.Close();
        made.Close();

        // The landscape beside the program; its library beside the data library, as in the game.
        std::filesystem::create_symlink(GameFolder() / (country + ".LND"), m_dir.Path("game/" + country + ".LND"));
        LandscapePreview preview(360, 222, 610, 340, 1001, true);
        const std::string modelsBefore = g_ModelsLibrary.GetPath();
        CCampaignNoticeScreen screen("");
        AddCampaignLabel(&screen, 0, 0, 10, 10, 1002, "", 0, 2);
        EXPECT_TRUE(ShowLandscapeOf(country.c_str(), &preview, &screen, 1002, 1.0f, 1.0f));
        EXPECT_TRUE(preview.HasModel()) << "the preview of " << library << ".QBL";
        EXPECT_EQ(TextOf(screen, 1002), description);
        EXPECT_EQ(std::string(g_ModelsLibrary.GetPath()), modelsBefore) << "the libraries are back";
    }
    // Also keeps an empty or shortened table from passing without a single check.
    EXPECT_EQ(nCountries, 32);
}

// ---- Next battle ---------------------------------------------------------------------------

TEST_F(CampaignScreensTest, TheBootCampLandscapeComesFromTheDivision)
{
    // Divisions 1 and 2 share a land, and the numbers on either side of 1 to 5 give none.
    for (const auto& [nDivision, pszName] : {std::pair<int, const char*>{1, "Spain"}, {2, "Spain"}, {3, "Mexico"}, {4, "Russia"},
                                             {5, "Iraq"}, {0, nullptr}, {6, nullptr}}) {
        const char* psz = BootCampLandscape(nDivision);
        // Null is turned into an empty text before the comparison, as a std::string cannot be made
        // from it.
        EXPECT_EQ(psz ? std::string(psz) : "", pszName ? std::string(pszName) : "") << nDivision;
    }
}

TEST_F(CampaignScreensTest, QualifyingSettingsFollowThePlayStyle)
{
    struct Case {
        int nStyle, nOptions, nSelect, nInitial, nRR, nRM;
    };
    // Styles 1 and 2 share one set of values and style 0 has its own; flags and player count are
    // the same for all three.
    for (const Case c : {Case{0, 24688, 5, 20, 0, 0}, {1, 159997, 0, 0, 2, 1}, {2, 159997, 0, 0, 2, 1}}) {
        CGameSettings s;
        ApplyQualifyingSettings(&s, c.nStyle);
        EXPECT_EQ(s.m_nOptions, c.nOptions);
        EXPECT_EQ(s.m_nTimeSelect, c.nSelect);
        EXPECT_EQ(s.m_nUnitInitial, c.nInitial);
        EXPECT_EQ(s.m_nScoreRR, c.nRR);
        EXPECT_EQ(s.m_nScoreRM, c.nRM);
        EXPECT_EQ(s.m_nTournamentFlags, 73);
        EXPECT_EQ(s.m_nPlayerCount, 2);
    }
}

TEST_F(CampaignScreensTest, TheOpponentIsDrawnOnceAndItsCamouflageMovesOnEachVisit)
{
    g_GameSetup.m_aPlayers[0].m_nTeam = 9;
    g_GameSetup.m_aPlayers[0].m_nModels = 2;
    std::strcpy(g_GameSetup.m_aPlayers[0].m_szCamo, "03chas11.bmp");
    std::strcpy(g_GameSetup.m_aPlayers[0].m_szInsignia, "ring.bmp");
    // The opponent carries nothing yet, so the first visit starts from an empty slot.
    g_GameSetup.m_aPlayers[1].m_nCamoId = -1;
    QualifyRecord record;
    record.nWeaponSet = 2;
    record.nCountry = 9;
    record.nCamo = GetCamoIndex("03chas11.bmp");
    record.nInsignia = GetInsigniaIndex("ring.bmp");
    record.nPlayStyle = 1;
    ASSERT_TRUE(WriteQualifyRecord(&record));
    int nOpponent = 0;
    // The player holds 3 and the opponent's id of the last visit counts as taken too: from {3, -1}
    // the lowest free id is 1, from {3, 1} it is 2, and from {3, 2} it is 1 again.
    const int anIds[3] = {1, 2, 1};
    for (int nVisit = 0; nVisit < 3; ++nVisit) {
        CNextBattleScreen screen(&g_GameSetup);
        QualifyRecord stored;
        // Read back from disk after the screen was made, so a drawn opponent that was not saved
        // would show up as a change on the next visit.
        ReadQualifyRecord(&stored);
        if (nVisit == 0) nOpponent = stored.nOpponent;
        EXPECT_GE(nOpponent, 1);
        EXPECT_LE(nOpponent, 32);
        EXPECT_NE(nOpponent, 9);
        EXPECT_EQ(stored.nOpponent, nOpponent) << "drawn once and kept";
        EXPECT_EQ(g_GameSetup.m_aPlayers[1].m_nTeam, nOpponent);
        EXPECT_EQ(g_GameSetup.m_aPlayers[0].m_nCamoId, 3);
        EXPECT_EQ(g_GameSetup.m_aPlayers[1].m_nCamoId, anIds[nVisit]) << "visit " << nVisit;
        EXPECT_STRNE(g_GameSetup.m_aPlayers[1].m_szInsignia, "ring.bmp");
        // These are the options of play style 1, taken from the record and not from the set-up.
        EXPECT_EQ(g_GameSetup.m_Settings.m_nOptions, 159997);
        EXPECT_STREQ(g_GameSetup.m_Settings.m_szLandscapeName, "Iraq") << "division 5 without a career";
    }
}

TEST_F(CampaignScreensTest, AQualifyingRecordWithoutEntriesGivesNoCamouflage)
{
    QualifyRecord record;
    // One past the starter lists' 40 entries each.
    record.nCamo = 41;
    record.nInsignia = 41;
    record.nCountry = 3;
    record.nWeaponSet = 1;
    ASSERT_TRUE(WriteQualifyRecord(&record));
    CNextBattleScreen screen(&g_GameSetup);
    EXPECT_STREQ(g_GameSetup.m_aPlayers[0].m_szCamo, "");
    EXPECT_STREQ(g_GameSetup.m_aPlayers[0].m_szInsignia, "");
    EXPECT_EQ(g_GameSetup.m_aPlayers[0].m_nCamoId, -1);
    // The player carries no id here, so nothing keeps the opponent from the first one.
    EXPECT_EQ(g_GameSetup.m_aPlayers[1].m_nCamoId, 1);
}

// ---- Ladder and world ----------------------------------------------------------------------

TEST_F(CampaignScreensTest, TheLadderPagesByTeamSize)
{
    struct Case {
        uint32_t dwFlags;
        int nPage;
        int anPositions[8];  // column 0 of each line, 0 empty
    };
    // A page holds 8 countries, so 8, 4 or 2 teams by size. Page 1 of pairs starts at place 4 + 1
    // = 5, and page 3 of fours at 3 * 2 + 1 = 7. The place stands on a team's first line alone.
    for (const Case c : {Case{TFLAG_ONE_A_TEAM | TFLAG_ONE_MEETING, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
                         {TFLAG_TWO_A_TEAM | TFLAG_ONE_MEETING, 1, {5, 0, 6, 0, 7, 0, 8, 0}},
                         {TFLAG_FOUR_A_TEAM | TFLAG_ONE_MEETING, 3, {7, 0, 0, 0, 8, 0, 0, 0}}}) {
        NewTournament(c.dwFlags);
        CLadderScreen ladder;
        for (int i = 0; i < c.nPage; ++i) ladder.WndProc(WM_KEYDOWN, VK_DOWN, 0);
        EXPECT_EQ(ladder.m_nPage, c.nPage);
        for (int r = 0; r < 8; ++r) {
            EXPECT_EQ(ladder.CellText(0, r), c.anPositions[r] ? std::to_string(c.anPositions[r]) : "") << c.dwFlags << " line " << r;
            EXPECT_NE(ladder.CellText(1, r), "") << "every line names its member's country";
            EXPECT_EQ(ladder.CellText(3, r) != "", c.anPositions[r] != 0);
        }
        EXPECT_EQ(IsVisible(ladder, IDC_LADDER_UP), c.nPage != 0);
        EXPECT_EQ(IsVisible(ladder, IDC_LADDER_DOWN), c.nPage != 3);
    }
}

TEST_F(CampaignScreensTest, TheLadderEndsStillAtItsFirstAndLastPage)
{
    NewTournament(TFLAG_ONE_A_TEAM | TFLAG_ONE_MEETING);
    CLadderScreen ladder;
    const int nShown = ladder.m_nPagesShown;
    ladder.WndProc(WM_COMMAND, IDC_LADDER_UP, 0);
    EXPECT_EQ(ladder.m_nPagesShown, nShown) << "up on page 0 refills nothing";
    // Five presses turn three pages, from 0 to 3; the other two must neither move nor refill. The
    // last line of page 3 is then place 3 * 8 + 8 = 32.
    for (int i = 0; i < 5; ++i) ladder.WndProc(WM_COMMAND, IDC_LADDER_DOWN, 0);
    EXPECT_EQ(ladder.m_nPage, 3);
    EXPECT_EQ(ladder.m_nPagesShown, nShown + 3);
    EXPECT_EQ(ladder.CellText(0, 7), "32");
}

TEST_F(CampaignScreensTest, ThePlayoffsPlaceTheFirstSix)
{
    NewTournament(TFLAG_ONE_A_TEAM | TFLAG_ONE_MEETING | TFLAG_PLAYOFFS);
    TournamentState s;
    {
        CTournament t;
        ASSERT_TRUE(t.Load());
        // A copy, so the changes below touch neither the file nor the loaded tournament.
        s = *t.GetState();
    }
    TeamRankEntry league[32], order[32];
    // The order from the league alone is kept as the measure for the places that the playoffs do
    // not touch.
    BuildLadderOrder(s, league);
    // The numbers are made up so that an expected value can be traced to its slot: stage 1 holds
    // 22 and 23, 23 and 24, 24 and 25. A number can occur in more than one slot, so read it
    // together with its stage.
    for (int st = 0; st < 5; ++st)
        for (int m = 0; m < 3; ++m)
            for (int k = 0; k < 2; ++k) s.anPlayoff[st][m][k] = 20 + st * 2 + k + m;
    for (int i = 0; i < 6; ++i) s.anFinalPlaces[i] = 10 + i;
    struct Case {
        int nPhase, nStage;
        int anFirst[6];  // -1: the league's team
    };
    // Teams still playing come first and places already decided fill up from the bottom. In stage
    // 1 the first team of the third pair leads, then the two other pairs follow, and only place 6
    // is final (15). Stage 2 has two final places, stage 3 three, stage 4 four, and phase 2 takes
    // all six from anFinalPlaces.
    for (const Case c : {Case{1, 0, {-1, -1, -1, -1, -1, -1}}, {1, 1, {24, 22, 23, 23, 24, 15}}, {1, 2, {24, 25, 25, 26, 14, 15}},
                         {1, 3, {28, 26, 27, 13, 14, 15}}, {1, 4, {28, 29, 12, 13, 14, 15}}, {2, 5, {10, 11, 12, 13, 14, 15}}}) {
        s.nPhase = c.nPhase;
        s.nPlayoffStage = c.nStage;
        BuildLadderOrder(s, order);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(order[i].nTeam, c.anFirst[i] < 0 ? league[i].nTeam : c.anFirst[i]) << "stage " << c.nStage << " place " << i + 1;
        // From the seventh place down the league's order holds through all stages.
        for (int i = 6; i < 32; ++i) EXPECT_EQ(order[i].nTeam, league[i].nTeam);
    }
}

TEST_F(CampaignScreensTest, TheWorldLadderRanksByPointsOverFourPages)
{
    CWorldLadder world;
    // Points rise with the number, so the ranking is the countries in reverse: 32 leads with 320
    // and 1 is last with 10.
    for (int c = 1; c <= 32; ++c) world.AddPoints(c, c * 10);
    // A win is counted apart and adds no points, as the 320 below shows.
    world.AddWin(32);
    ASSERT_TRUE(world.Save());
    CWorldScreen screen;
    EXPECT_EQ(screen.CellText(IDC_WORLD_PLACE), "1");
    EXPECT_EQ(screen.CellText(IDC_WORLD_COUNTRY), GetCountryName(32));
    EXPECT_EQ(screen.CellText(IDC_WORLD_POINTS), "320");
    EXPECT_EQ(screen.CellText(IDC_WORLD_WINS), "1");
    EXPECT_FALSE(IsVisible(screen, IDC_WORLD_UP));
    const int nShown = screen.m_nPagesShown;
    screen.WndProc(WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(screen.m_nPagesShown, nShown);
    // One press more than there are pages to turn, to try the end as well.
    for (int i = 0; i < 4; ++i) screen.WndProc(WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(screen.m_nPage, 3);
    EXPECT_EQ(screen.m_nPagesShown, nShown + 3);
    EXPECT_FALSE(IsVisible(screen, IDC_WORLD_DOWN));
    EXPECT_TRUE(IsVisible(screen, IDC_WORLD_UP));
    // The ids of a column follow each other line by line, so + 7 is the last line.
    EXPECT_EQ(screen.CellText(IDC_WORLD_PLACE + 7), "32");
    EXPECT_EQ(screen.CellText(IDC_WORLD_COUNTRY + 7), GetCountryName(1));
}

// ---- Team info -----------------------------------------------------------------------------

TEST_F(CampaignScreensTest, TheTeamInfoPagesAOneCountryTeamsNineGames)
{
    SetGameText(517, "Home");
    SetGameText(519, "Won");
    NewTournament(TFLAG_ONE_A_TEAM | TFLAG_ONE_MEETING);
    EditTournament([](TournamentState& s) {
        TournamentTeamRecord& own = s.aTeams[s.nPlayerTeam];
        own.nGames = 9;
        own.nWins = 9;
        // Nine games are one more than the eight rows of a page. The scores 100 to 108 tell the
        // games apart, so row 7 must show 107 and the first row of the next page 108.
        for (int g = 0; g < 9; ++g) {
            own.anOpponent[g] = (s.nPlayerTeam + 1 + g) % 32;
            own.anResult[g] = 1;
            own.anScore[g][0] = 100 + g;
            own.anScore[g][1] = 50;
        }
        own.anOpponent[8] = -1;  // a game whose opponent the file no longer knows
    });
    CTeamInfoScreen screen;
    EXPECT_EQ(screen.m_nCountry, 5) << "the player's country";
    EXPECT_EQ(screen.Text(IDC_TEAM_PLAYED), "9");
    EXPECT_EQ(screen.Text(IDC_TEAM_SCORE + 7), "107 - 50");
    EXPECT_EQ(screen.Text(IDC_TEAM_HOME), "Home");
    EXPECT_TRUE(IsVisible(screen, IDC_PAGE_DOWN));
    EXPECT_FALSE(IsVisible(screen, IDC_PAGE_UP));
    screen.WndProc(WM_COMMAND, IDC_PAGE_DOWN, 0);
    EXPECT_EQ(screen.Text(IDC_TEAM_SCORE), "108 - 50");
    EXPECT_EQ(screen.Text(IDC_TEAM_RESULT), "Won");
    EXPECT_EQ(screen.Text(IDC_TEAM_OPPONENT), " ") << "an unknown opponent shows an empty cell";
    // An unused cell holds a single blank, not an empty text.
    for (int r = 1; r < 8; ++r) EXPECT_EQ(screen.Text(IDC_TEAM_SCORE + r), " ") << r;
    EXPECT_TRUE(IsVisible(screen, IDC_PAGE_UP));
    EXPECT_FALSE(IsVisible(screen, IDC_PAGE_DOWN));
    for (int i = 0; i < 3; ++i) screen.WndProc(WM_COMMAND, IDC_PAGE_UP, 0);
    EXPECT_EQ(screen.m_nPage, 0) << "never before the first page";
    // Another team's country without games: "N\A".
    screen.WndProc(WM_COMMAND, MAKEWPARAM(IDC_TEAM_GLOBE, 6), 0);
    // Relies on the ids from place to points following each other without a gap.
    for (int nId = IDC_TEAM_PLACE; nId <= IDC_TEAM_POINTS; ++nId) EXPECT_EQ(screen.Text(nId), "N\\A");
    for (const auto& [nFrom, nCommand, nTo] : {std::tuple<int, int, int>{1, IDC_TEAM_LEFT, 32}, {32, IDC_TEAM_RIGHT, 1}}) {
        // The country is set directly to reach both ends of the range without going through all of
        // it.
        screen.m_nCountry = nFrom;
        screen.WndProc(WM_COMMAND, WPARAM(nCommand), 0);
        EXPECT_EQ(screen.m_nCountry, nTo);
    }
}

TEST_F(CampaignScreensTest, TheTeamInfoShowsBothOpponentsOfATwoCountryGame)
{
    NewTournament(TFLAG_TWO_A_TEAM | TFLAG_ONE_MEETING);
    EditTournament([](TournamentState& s) {
        TournamentTeamRecord& own = s.aTeams[s.nPlayerTeam];
        own.nGames = 2;
        // Pairs make 16 teams of the 32 countries, so the opponents wrap at 16 here.
        for (int g = 0; g < 2; ++g) own.anOpponent[g] = (s.nPlayerTeam + 1 + g) % 16;
    });
    CTeamInfoScreen screen;
    const TournamentState& s = *screen.m_pTournament->GetState();
    const TournamentTeamRecord& other = s.aTeams[(s.nPlayerTeam + 1) % 16];
    EXPECT_EQ(screen.Text(IDC_TEAM_OPPONENT), GetCountryName(other.anCountry[0]));
    EXPECT_EQ(screen.Text(IDC_TEAM_OPPONENT + 1), GetCountryName(other.anCountry[1]));
    // A game's score stands on its first row, beside the first opponent.
    EXPECT_EQ(screen.Text(IDC_TEAM_SCORE + 1), " ");
    EXPECT_NE(screen.Text(IDC_TEAM_SCORE + 3), " ") << "the second game from row 3";
    // Each game takes three rows, two opponents and a gap, so a third would start at row 6.
    EXPECT_EQ(screen.Text(IDC_TEAM_OPPONENT + 6), " ") << "no third game";
    EXPECT_FALSE(IsVisible(screen, IDC_PAGE_DOWN));
}

} // namespace
