// The tournament panel worked out from lobby items: when it applies, its three lines, the time
// bar's range and the member's lines and bars. Times in UTC so that local time is server time.
#include "lobby/LobbyGameInfo.h"
#include "lobby/LobbyModel.h"
#include "lobby/TournamentPanel.h"
#include "shell/GameText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

// Builds lobby items by hand and passes them to ComputeTournamentPanel, then compares the returned
// view's texts, bar ranges and flags with fixed expectations. The current time is an argument, so
// no clock has to be stopped. SetUp must come first, because the expected lines contain both local
// dates and numbered game texts. Only the last check goes through a whole lobby model; the others
// hand over the item and its parent directly.
constexpr uint32_t kOwn = 7;
// 5 March 2027 12:30:00 UTC.
constexpr uint32_t kNow = 1804250000u - (1804250000u % 86400u) + 12 * 3600 + 30 * 60;

class LobbyTournamentPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The C library takes up the changed variable reliably only after tzset. In UTC the 12:30
        // in kNow is also the 12:30 in the expected lines.
        setenv("TZ", "UTC", 1);
        tzset();
        // The lines are put together from these numbered texts, so defining them here keeps the
        // expectations independent of the game's text files.
        const struct {
            int n;
            const char* psz;
        } texts[] = {{355, "Tournament"}, {496, "Rank"}, {536, "days"},        {773, "January"},
                     {775, "March"},      {785, "of"},   {786, "Round"},       {886, "(out)"},
                     {887, "Tournament finished"},        {888, "Entries closed"},
                     {889, "teams, entries close in"},    {890, "stage"},      {891, "matches left,"},
                     {892, "teams,"},     {893, "(you are out)"},               {894, "Entries open"}};
        for (const auto& t : texts) SetGameText(t.n, t.psz);
    }
    // A tournament with a block: start, daily and end times, count 8, progress 3 of 5.
    static CLobbyItem Tournament(uint32_t dwFlags, uint32_t dwStart, uint32_t dwDaily, uint32_t dwEnd)
    {
        CLobbyItem item;
        item.m_dwId = 20;
        LobbyGameInfo info = MakeLobbyGameInfo();
        info.dwFlags = LOBBYITEM_TOURNAMENT;
        info.dwStartTime = dwStart;
        info.dwDailyTime = dwDaily;
        info.dwEndTime = dwEnd;
        info.dwProgressA = 5;
        info.dwProgressB = 3;
        info.dwCount = 8;
        info.dwTournamentFlags = 0x2000;
        item.SetGameInfo(reinterpret_cast<const uint8_t*>(&info), sizeof info);
        // The phase bits go into the item's own flags word, not into the block. Assigned after
        // SetGameInfo, so this value stands whatever that call does to the word.
        item.m_dwFlags = LOBBYITEM_TOURNAMENT | dwFlags;
        return item;
    }
    static void Join(CLobbyItem* pItem, uint32_t dwBits, int32_t nStanding, int32_t nPlayed)
    {
        // The member carries the player's own id, by which the panel finds the standing and the
        // games played.
        pItem->m_Members.push_back(LobbyMember{kOwn, dwBits, nStanding, nPlayed});
    }
};

TEST_F(LobbyTournamentPanelTest, TheLinesAndTheTimeBarFollowThePhase)
{
    // The bar's range is the smallest of a minute, an hour and a day that holds the time left,
    // with a day as the limit. So 59 s gives 60, 600 s gives 3600, and 90000 s gives 86400 with
    // the value left above the range. The target changes with the phase: the start while entries
    // are open, the daily time once they are closed, and the end while running. Finished wins over
    // running.
    struct Case {
        const char* pszName;
        uint32_t dwFlags;
        uint32_t dwStart, dwDaily, dwEnd;
        const char* pszText;
        bool bTimeBar;
        int32_t nRange, nValue;
    } const cases[] = {
        {"entries open, 3 days and 100 s", 0, kNow + 59, kNow, kNow + 3 * 86400 + 100,
         "Entries open\n05-March-2027 12:30\n8 teams, entries close in 3 days", true, 60, 59},
        {"closed, not running, 10 minutes to go", LOBBYTOURN_ENTRIES_CLOSED, kNow, kNow + 600, kNow + 86400,
         "Entries closed\n05-March-2027 12:40\n", true, 3600, 600},
        {"running toward its end a day off", LOBBYTOURN_ENTRIES_CLOSED | LOBBYTOURN_RUNNING, kNow, kNow, kNow + 90000,
         "Round 3, of 5/2 stage:\n06-March-2027 13:30\n", true, 86400, 90000},
        {"finished", LOBBYTOURN_FINISHED | LOBBYTOURN_RUNNING, kNow, kNow, kNow, "Tournament finished\n\n", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CLobbyItem t = Tournament(c.dwFlags, c.dwStart, c.dwDaily, c.dwEnd);
        // No parent is passed, since the item is itself the tournament.
        const TournamentPanelView v = ComputeTournamentPanel(&t, nullptr, kOwn, kNow, 0);
        ASSERT_TRUE(v.bApplies);
        EXPECT_TRUE(v.bTextShown);
        EXPECT_EQ(v.strText, c.pszText);
        EXPECT_EQ(v.bTimeBarShown, c.bTimeBar);
        EXPECT_FALSE(v.bGamesBarShown) << "no member";
        EXPECT_FALSE(v.bStandingSet);
        // The range and value are compared only when the bar is shown; the finished case lists
        // zeros just to fill the row.
        if (c.bTimeBar) {
            EXPECT_EQ(v.nTimeRange, c.nRange);
            EXPECT_EQ(v.nTimeValue, c.nValue);
        }
    }
}

TEST_F(LobbyTournamentPanelTest, AMembersStandingAndGamesLeft)
{
    // Each member stands at 4 and has played 2 games. Whoever may play has 6 of 8 left; the bit
    // for one game fewer lowers the range to 7, keeps the 6 and adds the note. Without the right
    // to play now, nothing is left and the rank is marked as out.
    struct Case {
        const char* pszName;
        uint32_t dwBits;
        const char* pszStanding;
        const char* pszLine3;
        int32_t nRange, nValue;
    } const cases[] = {
        {"may play", uint32_t(LOBBYMEMBER_TOURNAMENT) | uint32_t(LOBBYMEMBER_MAY_PLAY_NOW), "Tournament Rank: 4 ", "6 matches left, 8 teams, ",
         8, 6},
        {"one game fewer", uint32_t(LOBBYMEMBER_TOURNAMENT) | uint32_t(LOBBYMEMBER_MAY_PLAY_NOW) | uint32_t(LOBBYMEMBER_ONE_GAME_FEWER),
         "Tournament Rank: 4 ", "6 matches left, 8 teams, (you are out)", 7, 6},
        {"out", LOBBYMEMBER_TOURNAMENT, "Tournament Rank: 4 (out)", "0 matches left, 8 teams, ", 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CLobbyItem t = Tournament(LOBBYTOURN_ENTRIES_CLOSED | LOBBYTOURN_RUNNING, kNow, kNow, kNow + 7200);
        Join(&t, c.dwBits, 4, 2);
        const TournamentPanelView v = ComputeTournamentPanel(&t, nullptr, kOwn, kNow, 0);
        ASSERT_TRUE(v.bStandingSet);
        EXPECT_EQ(v.strStanding, c.pszStanding);
        // Takes what follows the last line break, which is the third line. Without any break, npos
        // plus 1 wraps to 0 and the whole text would be compared.
        EXPECT_EQ(v.strText.substr(v.strText.rfind('\n') + 1), c.pszLine3);
        ASSERT_TRUE(v.bGamesBarShown);
        EXPECT_EQ(v.nGamesRange, c.nRange);
        EXPECT_EQ(v.nGamesValue, c.nValue);
    }
}

TEST_F(LobbyTournamentPanelTest, AGameInsideATournamentShowsItsTournamentUnlessThePlayerHostsIt)
{
    CLobbyItem t = Tournament(0, kNow + 5000, kNow, kNow + 86400);
    CLobbyItem game;
    game.m_dwId = 21;
    game.m_dwParentId = 20;
    game.m_dwFlags = LOBBYITEM_GAME;
    game.m_Members.push_back(LobbyMember{kOwn, LOBBYMEMBER_GAME, 0, 0});
    EXPECT_TRUE(ComputeTournamentPanel(&game, &t, kOwn, kNow, 0).bApplies);
    // Only the host bit is added, so the changed answer can come from nothing else.
    game.m_Members[0].dwBits |= LOBBYMEMBER_HOST;
    EXPECT_FALSE(ComputeTournamentPanel(&game, &t, kOwn, kNow, 0).bApplies) << "the host";
    CLobbyItem room;
    room.m_dwFlags = LOBBYITEM_ROOM;
    // Takes the host bit away again, so the refusal below is due to the parent being a room. The
    // copy put into the model later also needs a player who is not the host.
    game.m_Members[0].dwBits = LOBBYMEMBER_GAME;
    EXPECT_FALSE(ComputeTournamentPanel(&game, &room, kOwn, kNow, 0).bApplies) << "a game in a room";
    EXPECT_FALSE(ComputeTournamentPanel(&room, nullptr, kOwn, kNow, 0).bApplies);
    CLobbyItem bare;
    bare.m_dwFlags = LOBBYITEM_TOURNAMENT;
    // The tournament flag alone is not enough, as the times and counts come from the block.
    EXPECT_FALSE(ComputeTournamentPanel(&bare, nullptr, kOwn, kNow, 0).bApplies) << "no block";

    CLobbyModel model;
    model.m_dpidOwn = kOwn;
    model.m_Items[20] = t;
    model.m_Items[21] = game;
    // A copy of an item keeps its own flags word.
    model.m_Items[20].m_dwFlags = t.m_dwFlags;
    model.m_Items[21].m_dwFlags = game.m_dwFlags;
    // This overload gets no items, so it has to find the game through the current id and its
    // tournament through the game's parent id, 20.
    model.m_dwCurrentItem = 21;
    const TournamentPanelView v = ComputeTournamentPanel(model, kNow);
    EXPECT_TRUE(v.bApplies);
    // 5000 s is more than an hour, so the range moves up to a day.
    EXPECT_EQ(v.nTimeRange, 86400) << "5000 s to the start";
}

} // namespace
