// Simulated matches between computer teams, the world ladder and the recording of results.
#include "CampaignFolder.h"

#include "campaign/MatchResults.h"
#include "campaign/SimulatedMatches.h"
#include "campaign/Tournament.h"
#include "campaign/WorldLadder.h"
#include "PresentationRandom.h"
#include "match/GameRand.h"
#include "match/Player.h"

#include <set>

namespace {

class SimulatedMatchTest : public CampaignFolderTest {};

TEST(SimulatedScore, Table)
{
    struct Case {
        const char* what;
        // The team size is an index: 0, 1 and 2 stand for one, two and four a team. The figures pa
        // and pb are the places of the two sides, r is the draw from 0 to 32767 and v the expected
        // score of side A.
        int nTeamSize, pa, pb, r, v;
    } cases[] = {
        // The worked example: A placed 10th against B 3rd, far: centre 75, spread 20.
        {"far, r 0", 0, 10, 3, 0, 55},
        {"far, r 16384", 0, 10, 3, 16384, 75},
        {"far, r 32767", 0, 10, 3, 32767, 95},
        {"lower and near, r 0", 0, 5, 3, 0, 45},
        {"lower and near, r 32767", 0, 5, 3, 32767, 75},
        {"higher and near (3 apart), r 0", 0, 3, 6, 0, 20},
        {"higher and near (3 apart), r 32767", 0, 3, 6, 32767, 60},
        {"higher and far", 0, 1, 8, 0, 10},
        {"equal places count as higher", 0, 4, 4, 32767, 60},
        {"4v4, higher and near, r 0", 2, 3, 6, 0, 80},
        {"4v4, higher and near, r 32767", 2, 3, 6, 32767, 240},
        {"2v2, far", 1, 10, 3, 32767, 190},
    };
    for (const Case& c : cases) EXPECT_EQ(c.v, SimulatedScore(c.nTeamSize, c.pa, c.pb, c.r)) << c.what;
    // The single-precision form truncated gives the integer formula's figure for every draw.
    for (int nTeamSize = 0; nTeamSize < 3; ++nTeamSize)
        for (const auto& [pa, pb] : {std::pair {10, 3}, {5, 3}, {3, 6}, {1, 8}})
            for (int r = 0; r <= 32767; ++r) {
                const int g = nTeamSize == 0 ? 1 : nTeamSize == 1 ? 2 : 4;
                // The centre of the score range, with S below as its spread. A larger place is a
                // worse one, up to 6 apart counts as near, and equal places take the second
                // branch. For 3 against 6 at four a team, C is 160 and S is 80, so scores run from
                // 80 to 240.
                const int C = (pa > pb ? (pa - pb <= 6 ? 60 : 75) : (pb - pa <= 6 ? 40 : 35)) * g;
                const int S = (pa > pb ? (pa - pb <= 6 ? 15 : 20) : (pb - pa <= 6 ? 20 : 25)) * g;
                // Multiplying before dividing keeps the fraction until the end. The largest
                // product, 2 * 100 * 32767, fits easily in an int.
                ASSERT_EQ(C - S + 2 * S * r / 32767, SimulatedScore(nTeamSize, pa, pb, r)) << r;
            }
}

// A 16-team knock-out with its first round drawn, saved; the player's team 0 plays match 0.
void StartKnockout16(CTournament* pTournament)
{
    // The draw holds team numbers from 1, while aTeams is indexed from 0: match m is between
    // indexes 2m and 2m + 1. Two countries a team use up all 32, so a country belongs to exactly
    // one team.
    pTournament->Reset();
    TournamentState& s = *pTournament->GetState();
    s.nTeamSize = 1;
    s.nTeams = 16;
    s.nMembers = 2;
    s.bKnockout = 1;
    s.nKnockoutRounds = 4;
    for (int t = 0; t < 16; ++t) {
        s.aTeams[t].anCountry[0] = 2 * t + 1;
        s.aTeams[t].anCountry[1] = 2 * t + 2;
    }
    for (int m = 0; m < 8; ++m) {
        s.anDraw[0][m][0] = 2 * m + 1;
        s.anDraw[0][m][1] = 2 * m + 2;
    }
    // A failed ASSERT leaves this helper only; the test that called it goes on.
    ASSERT_TRUE(pTournament->Save());
}

TEST_F(SimulatedMatchTest, RoundSimulatesTheOthersOnceEach)
{
    CTournament tournament;
    StartKnockout16(&tournament);
    // Match 3 is marked as played without a result. Its teams, indexes 6 and 7, must come out with
    // no games.
    tournament.GetState()->anPlayed[0][3] = 1;
    ASSERT_TRUE(tournament.Save());
    TeamRankEntry ranking[32];
    BuildTeamRanking(tournament, ranking);
    // Seeded after the ranking is built, so that the seed checked below depends on SimulateRound
    // alone.
    SeedGameRand(1234);
    SimulateRound(tournament, ranking);
    const TournamentState& s = *tournament.GetState();
    // Six matches simulated: not the player's (0), not the one already played (3).
    uint32_t nSeed = 1234;
    // Repeats the generator's own step six times, with the wrap at 32 bits. One draw more or less
    // in the simulation would leave another seed.
    for (int i = 0; i < 6; ++i) nSeed = nSeed * 214013u + 2531011u;
    EXPECT_EQ(nSeed, g_nRandSeed) << "one GameRand draw a simulated match";
    EXPECT_EQ(0, s.aTeams[0].nGames);
    EXPECT_EQ(0, s.aTeams[6].nGames);
    EXPECT_EQ(0, s.anPlayed[0][0]);
    for (int m : {1, 2, 4, 5, 6, 7}) {
        EXPECT_EQ(1, s.anPlayed[0][m]);
        const int a = 2 * m, b = 2 * m + 1;
        EXPECT_EQ(1, s.aTeams[a].nGames);
        EXPECT_EQ(1, s.aTeams[a].nWins + s.aTeams[b].nWins);
        // A match is worth 200 points in a 2v2 cup, every member's country has its share.
        EXPECT_EQ(200, s.aTeams[a].nPoints + s.aTeams[b].nPoints);
        const int nWinner = s.aTeams[a].nWins ? a : b;
        // Two matches feed one of the next round: the winner of match 5 goes to match 2, second
        // slot. The draw wants the number, hence the index plus 1.
        EXPECT_EQ(nWinner + 1, s.anDraw[1][m / 2][m % 2]) << "the winner moves on";
        EXPECT_EQ(s.aTeams[a].anScore[0][0], s.aTeams[a].nPoints);
        EXPECT_EQ(b, s.aTeams[a].anOpponent[0]);
    }
    CWorldLadder ladder;
    // Loaded from the file, which shows that SimulateRound also saved the countries' records.
    ASSERT_TRUE(ladder.Load());
    int nGames = 0, nPoints = 0;
    for (int c = 1; c <= 32; ++c) {
        nGames += ladder.GetRecord(c).nGames;
        nPoints += ladder.GetRecord(c).nPoints;
    }
    EXPECT_EQ(24, nGames) << "six games of four countries";
    // Each member's country gains its half of the team's score, the odd point dropped.
    int nShares = 0;
    // Integer division drops the odd point for each member. Scores of 105 and 95 give 2 * 52 + 2 *
    // 47 = 198 points to the ladder, not 200.
    for (int m : {1, 2, 4, 5, 6, 7}) nShares += 2 * (s.aTeams[2 * m].nPoints / 2) + 2 * (s.aTeams[2 * m + 1].nPoints / 2);
    EXPECT_EQ(nShares, nPoints);
}

TEST_F(SimulatedMatchTest, ContinueAfterTheCupIsLostPlaysItToTheEnd)
{
    CTournament tournament;
    StartKnockout16(&tournament);
    TournamentState& s = *tournament.GetState();
    // Round 0 is over: the player's team (number 1) lost to number 2, the first team of every
    // other match won; round 1 holds the winners.
    const int anWinners[8] = {2, 3, 5, 7, 9, 11, 13, 15};
    for (int m = 0; m < 8; ++m) {
        s.anPlayed[0][m] = 1;
        // Both are indexes, one less than the team number. In match 0 number 2 won, so the loser
        // is index 0; in match 1 number 3 won and number 4, index 3, lost.
        const int w = anWinners[m] - 1, l = (m == 0 ? 1 : 2 * m + 2) - 1;
        s.aTeams[w].nGames = s.aTeams[w].nWins = 1;
        s.aTeams[l].nGames = s.aTeams[l].nLosses = 1;
        s.anDraw[1][m / 2][m % 2] = anWinners[m];
    }
    // The saved state must agree with itself: day 1 is next, round 0 is fully played, and the
    // player is marked as knocked out, so no match of his is left to wait for.
    s.nGameDay = 1;
    s.bKnockedOut = 1;
    ASSERT_TRUE(tournament.Save());
    SeedGameRand(77);
    SimulatePendingMatches();
    EXPECT_TRUE(IsTournamentFinished()) << "one Continue plays every remaining round";
    CTournament after;
    ASSERT_TRUE(after.Load());
    const TournamentState& a = *after.GetState();
    EXPECT_EQ(2, a.nPhase);
    EXPECT_EQ(4, a.nGameDay);
    int nWins = 0;
    for (int t = 0; t < 16; ++t) nWins += a.aTeams[t].nWins;
    // Eight of these wins were entered by hand above; the other seven come from the simulation.
    EXPECT_EQ(15, nWins) << "8 + 4 + 2 + 1 matches";
    EXPECT_EQ(1, a.aTeams[0].nGames) << "the player's team plays no more";
}

TEST_F(SimulatedMatchTest, ContinueInALeagueSimulatesNothing)
{
    CTournament tournament;
    StartKnockout16(&tournament);
    // Turns the saved cup into a league with one meeting. Sixteen teams then have 15 rounds,
    // listed here in plain order.
    tournament.GetState()->bKnockout = 0;
    tournament.GetState()->nMeetings = 1;
    for (int d = 0; d < 15; ++d) tournament.GetState()->anRoundOrder[d] = d;
    ASSERT_TRUE(tournament.Save());
    const std::vector<uint8_t> before = ReadBytes("tourns.dat");
    SimulatePendingMatches();
    // Compared byte for byte, so even a change that leaves the results alone would show.
    EXPECT_EQ(before, ReadBytes("tourns.dat"));
}

TEST_F(SimulatedMatchTest, PlayoffMatchesAreNumberedFromOne)
{
    CTournament tournament;
    StartKnockout16(&tournament);
    TournamentState& s = *tournament.GetState();
    s.bKnockout = 0;
    s.bPlayoffs = 1;
    s.nPhase = 1;
    s.bPlayerOut = 1;
    // These are indexes into aTeams, not the numbers from 1 that anDraw holds: the pair {7, 8} is
    // checked below as aTeams[7] against aTeams[8].
    const int anStage0[3][2] = {{3, 4}, {5, 6}, {7, 8}};
    for (int m = 0; m < 3; ++m) {
        s.anPlayoff[0][m][0] = anStage0[m][0];
        s.anPlayoff[0][m][1] = anStage0[m][1];
    }
    ASSERT_TRUE(tournament.Save());
    SeedGameRand(5);
    SimulatePendingMatches();
    CTournament after;
    ASSERT_TRUE(after.Load());
    const TournamentState& a = *after.GetState();
    EXPECT_EQ(2, a.nPhase) << "the player is out: every stage is simulated";
    // Six different values, each from 3 to 8, mean that every team of the play-offs has exactly
    // one final place.
    std::set<int> places(a.anFinalPlaces, a.anFinalPlaces + 6);
    EXPECT_EQ(6u, places.size());
    for (int p : places) EXPECT_TRUE(p >= 3 && p <= 8);
    // The game lists name the right opponents: match 3 of stage 0 (index 2) is 7 v 8.
    EXPECT_EQ(8, a.aTeams[7].anOpponent[0]);
    EXPECT_EQ(0, a.aTeams[7].anAway[0]);
    EXPECT_EQ(1, a.aTeams[8].anAway[0]);
}

TEST_F(SimulatedMatchTest, WorldLadder)
{
    CWorldLadder ladder;
    ASSERT_TRUE(ladder.Load());
    for (int c = 1; c <= 32; ++c) EXPECT_EQ(32, ladder.GetRank(c)) << "no file: no ranking";
    // The two countries of the match just played; the other entries are 0. They are left out, so
    // the remaining 30 countries make 15 games of 100 points each.
    const int32_t anCountries[8] = {4, 9};
    SeedGameRand(99);
    SimulateWorldGames(anCountries);
    ASSERT_TRUE(ladder.Load());
    int nGames = 0, nPoints = 0;
    for (int c = 1; c <= 32; ++c) {
        const CampaignTeamRecord& r = ladder.GetRecord(c);
        nGames += r.nGames;
        nPoints += r.nPoints;
        EXPECT_EQ(c == 4 || c == 9 ? 0 : 1, r.nGames) << c;
        EXPECT_EQ(r.nGames, r.nWins + r.nLosses);
    }
    EXPECT_EQ(30, nGames) << "15 games";
    EXPECT_EQ(1500, nPoints);
    // A second load builds 32 pairs more; the ranking answers as after one.
    const int nRank = ladder.GetRank(1);
    ASSERT_TRUE(ladder.Load());
    // The first Load of this test found no file and added no pairs, so the two loads since then
    // account for 2 * 32 = 64.
    EXPECT_EQ(64u, ladder.GetRanking().size());
    EXPECT_EQ(nRank, ladder.GetRank(1));
}

TEST_F(SimulatedMatchTest, DamagedWorldLadderIsRefused)
{
    // One byte short of 32 countries with four 32-bit words each, 512 bytes. The error text must
    // name the size that was found.
    std::vector<uint8_t> bytes(511, 0);
    WriteBytes("world.dat", bytes.data(), bytes.size());
    CWorldLadder ladder;
    EXPECT_FALSE(ladder.Load());
    EXPECT_NE(std::string::npos, ladder.GetLoadError().find("511 bytes")) << ladder.GetLoadError();
    std::vector<int32_t> words(128, 0);
    // Country c starts at word 4 * (c - 1), so country 4 starts at word 12. The first word is its
    // games and the third its wins; more wins than games cannot be, and the file is refused.
    words[4 * 3] = 2;      // country 4: 2 games
    words[4 * 3 + 2] = 3;  // and 3 wins
    WriteWords("world.dat", words);
    EXPECT_FALSE(ladder.Load());
    // Nothing of the refused file stays behind in the object.
    EXPECT_EQ(0, ladder.GetRecord(4).nGames);
}

TEST_F(SimulatedMatchTest, TwoATeamWinnersOf600And400)
{
    WriteDrawLibrary(Data("COMPNENT.QBL"));
    CGameSetup setup;
    MakeTournamentSetup(&setup, TFLAG_TWO_A_TEAM | TFLAG_ONE_MEETING, 5, {6});
    CTournamentSetup made(&setup);
    ASSERT_TRUE(made.StartNew());
    // RecordMatchResult is not given a setup, so the global one must hold this tournament before
    // the call.
    g_GameSetup = setup;
    const TournamentState& s0 = *made.GetState();
    // The draw is indexed by the round that the order gives for day 0, while anPlayed below is
    // indexed by the day itself. The two can differ, so d must not be used for both.
    const int d = s0.anRoundOrder[0];
    const int m = made.FindPlayerMatch(d);
    ASSERT_GE(m, 0);
    const int nOpponent = (s0.anDraw[d][m][0] == 1 ? s0.anDraw[d][m][1] : s0.anDraw[d][m][0]) - 1;
    // Players 0 and 1 are the player's team, 2 and 3 the opponents.
    const int anCountry[4] = {5, 6, s0.aTeams[nOpponent].anCountry[0], s0.aTeams[nOpponent].anCountry[1]};
    // The result names player numbers; these countries tie them to teams and to records of the
    // ladder.
    for (int p = 0; p < 4; ++p) g_aPlayers[p].m_nCountry = anCountry[p];
    // Unused places are -1, since 0 is a real player. The scores stand in the same order as the
    // players.
    const int32_t anW[8] = {0, 1, -1, -1, -1, -1, -1, -1}, anL[8] = {2, 3, -1, -1, -1, -1, -1, -1};
    const int32_t anWS[8] = {600, 400}, anLS[8] = {300, 100};
    RecordMatchResult(4, anW, anL, anWS, anLS);
    CTournament after;
    ASSERT_TRUE(after.Load());
    const TournamentState& s = *after.GetState();
    // A team gets the sum of its players, 600 + 400 against 300 + 100. In the ladder each country
    // keeps its own player's score instead of an equal share.
    EXPECT_EQ(1000, s.aTeams[0].nPoints);
    EXPECT_EQ(1, s.aTeams[0].nWins);
    EXPECT_EQ(1, s.aTeams[0].nGames);
    EXPECT_EQ(400, s.aTeams[nOpponent].nPoints);
    EXPECT_EQ(1, s.aTeams[nOpponent].nLosses);
    EXPECT_EQ(1000, s.aTeams[0].anScore[0][0]);
    EXPECT_EQ(400, s.aTeams[0].anScore[0][1]);
    EXPECT_EQ(nOpponent, s.aTeams[0].anOpponent[0]);
    EXPECT_EQ(1, s.anPlayed[0][m]);
    CWorldLadder ladder;
    ASSERT_TRUE(ladder.Load());
    EXPECT_EQ(600, ladder.GetRecord(5).nPoints);
    EXPECT_EQ(400, ladder.GetRecord(6).nPoints);
    EXPECT_EQ(1, ladder.GetRecord(6).nWins);
    EXPECT_EQ(300, ladder.GetRecord(anCountry[2]).nPoints);
    EXPECT_EQ(1, ladder.GetRecord(anCountry[3]).nLosses);
    for (int p = 0; p < 4; ++p) g_aPlayers[p].m_nCountry = 0;
}

TEST_F(SimulatedMatchTest, ADamagedTournamentIsNotRecordedOver)
{
    // Bytes of 0xFF make every 32-bit field read as -1, which no valid tournament holds
    // throughout.
    std::vector<uint8_t> bytes(93104, 0xFF);
    WriteBytes("tourns.dat", bytes.data(), bytes.size());
    g_GameSetup.m_Settings.m_nGameFormat = 3;
    const int32_t anW[8] = {0, -1, -1, -1, -1, -1, -1, -1}, anL[8] = {1, -1, -1, -1, -1, -1, -1, -1};
    const int32_t anWS[8] = {600}, anLS[8] = {100};
    RecordMatchResult(2, anW, anL, anWS, anLS);
    // The second way of recording must leave the damaged file alone too, so both calls come before
    // the one comparison.
    RecordSimulatedMatch(1, 2, 60, 40, 0);
    EXPECT_EQ(bytes, ReadBytes("tourns.dat"));
}

} // namespace

namespace {

// The world ladder's games are simulated while the ended match still runs its last seconds:
// the match's generator, which its replay never advances there, is left as it was.
TEST_F(SimulatedMatchTest, WorldGamesLeaveTheMatchsGeneratorAlone)
{
    const int32_t anCountries[8] = {1, 2};
    SeedGameRand(31337);
    SeedPresentationRandom(5);  // the pairing's shuffle
    SimulateWorldGames(anCountries);
    EXPECT_EQ(31337u, g_nRandSeed);
    // The draws still come from the match's generator: the same seeds, the same ladder.
    const std::vector<uint8_t> first = ReadBytes("world.dat");
    // Without this the second run would add its games to those of the first, and the files would
    // differ.
    std::filesystem::remove(Data("world.dat"));
    // The match's generator needs no new seed, since it was just shown to be back at 31337.
    SeedPresentationRandom(5);
    SimulateWorldGames(anCountries);
    EXPECT_EQ(first, ReadBytes("world.dat"));
}

} // namespace
