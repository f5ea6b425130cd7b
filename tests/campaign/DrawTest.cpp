// The draws of a new tournament: the league's round robins of the component library with the
// player's home and away games in turn, and the knock-out's random first round on the clock.
#include "CampaignFolder.h"

#include "ComponentTables.h"
#include "campaign/CampaignFiles.h"
#include "campaign/Tournament.h"
#include "campaign/TournamentDraw.h"

#include <set>

namespace {

// A clock that stands still, so that a draw seeded from it can be repeated. SetCampaignClock gets
// a pointer to it, so it must live as long as draws are made.
class FixedClock : public CCampaignClock {
public:
    FixedClock(uint32_t dwTicks, int nSeconds, int nMinutes) : m_dwTicks(dwTicks), m_nSeconds(nSeconds), m_nMinutes(nMinutes) {}
    uint32_t GetTicks() override { return m_dwTicks; }
    void GetLocalTime(int* pnSeconds, int* pnMinutes) override
    {
        *pnSeconds = m_nSeconds;
        *pnMinutes = m_nMinutes;
    }
    uint32_t m_dwTicks;
    int m_nSeconds, m_nMinutes;
};

class DrawTest : public CampaignFolderTest {
protected:
    void TearDown() override
    {
        // The clocks are locals of the test body and are gone by now; the pointer must not stay
        // behind for the next test.
        SetCampaignClock(nullptr);
        CampaignFolderTest::TearDown();
    }
};

// With 8 teams there are 7 rounds of 4 matches, 28 pairs; with 32 teams 31 rounds of 16 matches,
// 496 pairs.
TEST(LeagueDraw, EveryPairMeetsOnceAndEveryTeamPlaysEachRound)
{
    for (int nTeams : {32, 16, 8}) {
        const std::vector<uint8_t> bytes = compmake::BuildLeagueDraw(nTeams);
        ASSERT_EQ(kDrawMemberSize, bytes.size());
        std::string why;
        EXPECT_TRUE(CheckDrawMember(bytes.data(), bytes.size(), nTeams, &why)) << why;
        // Rounds, matches and eight values a match, 15872 bytes in all. The first two values are
        // the teams, and the other six must be 0.
        int32_t anSlots[31][16][8];
        std::memcpy(anSlots, bytes.data(), sizeof anSlots);
        std::set<std::pair<int, int>> pairs;
        for (int r = 0; r < 31; ++r) {
            std::set<int> teams;
            for (int m = 0; m < 16; ++m) {
                const int a = anSlots[r][m][0], b = anSlots[r][m][1];
                for (int k = 2; k < 8; ++k) EXPECT_EQ(0, anSlots[r][m][k]);
                // The layout has the size for 32 teams whatever the number playing. With 8 teams,
                // rounds 7 to 30 and matches 4 to 15 must stay zero.
                if (r >= nTeams - 1 || m >= nTeams / 2) {
                    EXPECT_EQ(0, a);
                    EXPECT_EQ(0, b);
                    continue;
                }
                EXPECT_TRUE(teams.insert(a).second && teams.insert(b).second) << nTeams << " round " << r;
                // The smaller number goes first, so that 3 v 5 and 5 v 3 count as the same pair
                // and a second meeting is caught.
                EXPECT_TRUE(pairs.insert({std::min(a, b), std::max(a, b)}).second) << nTeams << ": " << a << " v " << b;
            }
        }
        EXPECT_EQ(size_t(nTeams * (nTeams - 1) / 2), pairs.size());
    }
}

// The player's team is number 1 in the draw whatever its country, and the first slot of a match is
// the home side. Four a team makes eight teams, so he has one game in each of the 7 rounds, and
// the first is expected at home.
TEST_F(DrawTest, ThePlayersGamesTakeTurnsAtHomeAndAway)
{
    WriteDrawLibrary(Data("COMPNENT.QBL"));
    for (int nCountry : {1, 8, 20}) {
        CGameSetup setup;
        MakeTournamentSetup(&setup, TFLAG_FOUR_A_TEAM | TFLAG_ONE_MEETING, nCountry, {30, 31, 32});
        CTournamentSetup tournament(&setup);
        ASSERT_TRUE(tournament.StartNew());
        const TournamentState& s = *tournament.GetState();
        bool bHome = true;
        int nGames = 0;
        for (int r = 0; r < 7; ++r)
            for (int m = 0; m < 4; ++m) {
                if (s.anDraw[r][m][0] != 1 && s.anDraw[r][m][1] != 1) continue;
                EXPECT_EQ(bHome, s.anDraw[r][m][0] == 1) << "round " << r;
                bHome = !bHome;
                ++nGames;
            }
        EXPECT_EQ(7, nGames);
    }
}

TEST_F(DrawTest, KnockoutFirstRound)
{
    struct Case {
        uint32_t dwFlags;
        std::vector<int> allies;
        int nTeams;
        FixedClock clock;
    } cases[] = {
        {TFLAG_FOUR_A_TEAM | TFLAG_KNOCKOUT, {9, 10, 11}, 8, {123456, 17, 42}},
        // On the hour exactly the seed's divisor would be 0.
        {TFLAG_TWO_A_TEAM | TFLAG_KNOCKOUT, {9}, 16, {99999, 0, 0}},
        {TFLAG_ONE_A_TEAM | TFLAG_KNOCKOUT, {}, 32, {5, 0, 0}},
        {TFLAG_ONE_A_TEAM | TFLAG_KNOCKOUT, {}, 32, {4000000, 59, 59}},
    };
    // Not const, because the clock's methods are not const and SetCampaignClock is given its
    // address.
    for (Case& c : cases) {
        SetCampaignClock(&c.clock);
        CGameSetup setup;
        MakeTournamentSetup(&setup, c.dwFlags, 5, c.allies);
        CTournamentSetup tournament(&setup);
        ASSERT_TRUE(tournament.StartNew());
        const TournamentState& s = *tournament.GetState();
        std::set<int> teams;
        for (int m = 0; m < 16; ++m) {
            for (int k = 0; k < 2; ++k) {
                const int n = s.anDraw[0][m][k];
                // With 16 teams matches 0 to 7 are filled and 8 to 15 stay 0.
                if (m < c.nTeams / 2) EXPECT_TRUE(teams.insert(n).second) << n;
                else EXPECT_EQ(0, n);
            }
            EXPECT_EQ(0, s.anDraw[1][m][0]) << "later rounds stay empty";
        }
        // As many different numbers as teams, the least 1 and the greatest the number of teams:
        // together these prove that each team is drawn exactly once.
        EXPECT_EQ(size_t(c.nTeams), teams.size());
        EXPECT_EQ(1, *teams.begin());
        EXPECT_EQ(c.nTeams, *teams.rbegin());
        // The same clock draws the same round.
        CTournamentSetup again(&setup);
        // The clock has not moved, so a second object must arrive at the same draw; any other
        // source of chance would show here.
        ASSERT_TRUE(again.StartNew());
        EXPECT_EQ(0, std::memcmp(s.anDraw, again.GetState()->anDraw, sizeof s.anDraw));
    }
}

// With a count of 0 or 1 there is nothing to swap. The neighbours 8 and 9 show that nothing past
// the count is touched, and the twenty repeats give a random index its chance to go wrong.
TEST(ShuffleInts, ZeroAndOne)
{
    int32_t an[3] = {7, 8, 9};
    ShuffleInts(an, 0, 5);
    EXPECT_EQ(7, an[0]);
    for (int i = 0; i < 20; ++i) {
        ShuffleInts(an, 1, 1);
        EXPECT_EQ(7, an[0]);
    }
    EXPECT_EQ(8, an[1]);
    EXPECT_EQ(9, an[2]);
}

} // namespace
