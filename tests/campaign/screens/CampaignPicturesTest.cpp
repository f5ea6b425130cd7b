// The campaign's screens as the player sees them, each compared with its picture in ref/: the
// tournaments are made on a fixed clock and the presentation generator starts from one seed,
// so that every draw, toss and arena is the same in every run.
#include "CampaignScreenTest.h"

#include "campaign/DrawScreen.h"
#include "campaign/LadderScreen.h"
#include "campaign/TeamInfoScreen.h"
#include "campaign/WorldScreen.h"
#include "campaign/WorldLadder.h"

#include "DataLibrary.h"
#include "PresentationRandom.h"

namespace {

// Holds each campaign screen against a stored picture of itself. The fixture pins what could
// differ between runs (clock, language flag, generator seed) and loads the text table; a test then
// makes or edits the tournament on disk, or fills g_GameSetup, and ExpectScreen runs the screen
// modally and compares its third frame. The seed is set once for a test, not for each picture, so
// changing the order of the screens within a test can change its pictures. Clock and language flag
// are globals, which TearDown puts back.
class FixedClock : public CCampaignClock {
public:
    uint32_t GetTicks() override { return 123456; }
    void GetLocalTime(int* pnSeconds, int* pnMinutes) override
    {
        *pnSeconds = 17;
        *pnMinutes = 42;
    }
};

class CampaignPicturesTest : public CampaignScreenTest {
protected:
    void SetUp() override
    {
        CampaignScreenTest::SetUp();
        SetCampaignClock(&m_clock);
        // The program's own layout (the base language's); one picture shows the other.
        m_bLangDefault = g_bLangDefault;
        g_bLangDefault = 1;
        SeedPresentationRandom(7);
        // The game's own texts, not the bench's blanks.
        CDataLibrary menu;
        ASSERT_TRUE(menu.Open((GameFolder() / "mm.QBL").c_str()));
        const char* p = static_cast<const char*>(menu.ReadMember("gtext.txt"));
        ASSERT_NE(p, nullptr);
        const std::string text(p, menu.GetCurrentSize());
        size_t nAt = 0;
        // The line's index is the text's number, so blank lines count too and must not be skipped.
        // A last line without a line feed is still taken, and a carriage return before the feed is
        // dropped.
        for (int n = 0; n < kGameTextCount && nAt < text.size(); ++n) {
            const size_t nEnd = text.find('\n', nAt);
            std::string line = text.substr(nAt, nEnd == std::string::npos ? std::string::npos : nEnd - nAt);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            SetGameText(n, line.c_str());
            nAt = nEnd == std::string::npos ? text.size() : nEnd + 1;
        }
        menu.Close();
        // One known text far down the table proves that the numbering has not slipped.
        ASSERT_STREQ(GetGameText(503), "The tournament is over. Well fought!");
        // The table just loaded has overwritten the names that the base's SetUp put at 247 and up,
        // so they are set again.
        for (int n = 1; n <= kCountryCount; ++n) SetGameText(246 + n, GetCountryNameEnglish(n));
        ASSERT_NO_FATAL_FAILURE(WriteLandscape("Australia", "pocket", "Australia: a small field between low hills"));
    }
    void TearDown() override
    {
        g_bLangDefault = m_bLangDefault;
        // The clock is a member of the fixture, so it is taken out before the fixture goes and the
        // pointer dangles.
        SetCampaignClock(nullptr);
        CampaignScreenTest::TearDown();
    }
    // Runs the screen three frames and compares the screen with the picture of that name.
    template <class Screen, class... Args>
    void ExpectScreen(const std::string& name, Args&&... args)
    {
        CHookedScreen<Screen> screen(
            [&name](CHookedScreen<Screen>&, int nFrame) {
                // Answering 0 lets the modal loop run on; 2 ends it once the picture is compared.
                if (nFrame < 3) return 0;
                guitest::ExpectPicture(g_lpPrimary, RECT{0, 0, 640, 480}, name);
                return 2;
            },
            std::forward<Args>(args)...);
        screen.DoModal();
    }
    FixedClock m_clock;
    int32_t m_bLangDefault = 0;
};

TEST_F(CampaignPicturesTest, TheRoundScreens)
{
    NewTournament(TFLAG_ONE_A_TEAM | TFLAG_ONE_MEETING | TFLAG_FIXED_ARENA, 1);
    ExpectScreen<CRoundScreen>("round_league", &g_GameSetup);
    g_bLangDefault = 0;
    ExpectScreen<CRoundScreen>("round_league_other_language", &g_GameSetup);
    g_bLangDefault = 1;
    NewTournament(TFLAG_ONE_A_TEAM | TFLAG_KNOCKOUT | TFLAG_FIXED_ARENA, 1);
    ExpectScreen<CRoundScreen>("round_knockout", &g_GameSetup);
    // Phase 2 is a finished tournament, here the cup made just above.
    EditTournament([](TournamentState& s) { s.nPhase = 2; });
    ExpectScreen<CRoundScreen>("round_over", &g_GameSetup);
}

TEST_F(CampaignPicturesTest, TheLadders)
{
    for (const auto& [dwSize, pszName] : {std::pair<uint32_t, const char*>{TFLAG_ONE_A_TEAM, "ladder_1v1"},
                                         {TFLAG_TWO_A_TEAM, "ladder_2v2"}, {TFLAG_FOUR_A_TEAM, "ladder_4v4"}}) {
        NewTournament(dwSize | TFLAG_ONE_MEETING);
        ExpectScreen<CLadderScreen>(pszName);
    }
    NewTournament(TFLAG_ONE_A_TEAM | TFLAG_ONE_MEETING);
    EditTournament([](TournamentState& s) {
        TournamentTeamRecord& own = s.aTeams[s.nPlayerTeam];
        own.nGames = 2;
        own.nWins = own.nLosses = 1;
        own.nPoints = 250;
        // Game 0 is a win of 150 to 50 at home, game 1 a loss of 50 to 150 away. The opponents are
        // 3 and 4 teams further on, round the 32, so never the player's own team.
        for (int g = 0; g < 2; ++g) {
            own.anOpponent[g] = (s.nPlayerTeam + 3 + g) % 32;
            own.anResult[g] = 1 + g;
            own.anAway[g] = g;
            own.anScore[g][0] = 150 - 100 * g;
            own.anScore[g][1] = 50 + 100 * g;
        }
    });
    ExpectScreen<CTeamInfoScreen>("team_info");
    CWorldLadder world;
    // 37 has no factor in common with 500, so the 32 countries get 32 different totals (13 gets
    // 481, 14 gets 18) and no tie can disturb the order.
    for (int c = 1; c <= 32; ++c) world.AddPoints(c, (c * 37) % 500);
    ASSERT_TRUE(world.Save());
    ExpectScreen<CWorldScreen>("world_ladder");
}

TEST_F(CampaignPicturesTest, TheDraws)
{
    NewTournament(TFLAG_ONE_A_TEAM | TFLAG_ONE_MEETING | TFLAG_PLAYOFFS);
    ExpectScreen<CDrawScreen>("draw_league");
    // The playoffs under way: the six best of the league in the first stage.
    EditTournament([](TournamentState& s) {
        s.nPhase = 1;
        s.nGameDay = 31;
        // Pairs the teams 0-1, 2-3 and 4-5.
        for (int m = 0; m < 3; ++m)
            for (int k = 0; k < 2; ++k) s.anPlayoff[0][m][k] = 2 * m + k;
    });
    ExpectScreen<CDrawScreen>("draw_playoff");
    NewTournament(TFLAG_TWO_A_TEAM | TFLAG_KNOCKOUT);
    ExpectScreen<CDrawScreen>("draw_knockout");
}

TEST_F(CampaignPicturesTest, TheSetUpScreens)
{
    g_GameSetup.m_Settings.m_nArenaSize = 6000;
    g_GameSetup.m_Settings.m_nArenaHeight = 700;
    ExpectScreen<CCampaignOptionsScreen>("tournament_options", &g_GameSetup.m_Settings);
    g_GameSetup.m_Settings.m_nTournamentFlags = int32_t(TFLAG_FOUR_A_TEAM);
    g_GameSetup.m_aPlayers[0].m_nTeam = 9;
    ExpectScreen<CSelectAlliesScreen>("select_allies", &g_GameSetup);
    QualifyRecord record;
    record.nCountry = 9;
    record.nWeaponSet = 2;
    record.nCamo = 3;
    record.nInsignia = 1;
    // With an opponent already in the record the screen has none to draw.
    record.nOpponent = 14;
    ASSERT_TRUE(WriteQualifyRecord(&record));
    ASSERT_NO_FATAL_FAILURE(WriteLandscape("Iraq", "pocket", "Iraq: a small field between low hills"));
    ExpectScreen<CNextBattleScreen>("next_battle", &g_GameSetup);
}

} // namespace
