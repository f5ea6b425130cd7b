// The briefing room's player table: removing players, teams, the uniqueness of custom art, the
// pings' history and the match set-up the host builds from the table.
#include "net/PlayerTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Makes a player who leads a team of himself alone, his DPID in the first slot of his own list.
// Tests that put him in another team by hand clear that slot where he must not stand in two lists.
CNetPlayerInfo Row(int32_t dpid, int32_t nSortKey = 0)
{
    CNetPlayerInfo row;
    row.m_dpid = dpid;
    row.m_nSortKey = nSortKey;
    row.m_Team.m_anMembers[0] = dpid;
    std::snprintf(row.m_szName, sizeof row.m_szName, "P%d", int(dpid));
    return row;
}

// Sets the names and the flag that makes them count as a choice. strncpy writes no closing zero
// after a full 12 characters, so the names used here are shorter. The flag is added to those
// already set.
void Choose(CNetPlayerInfo& row, const char* pszCamo, const char* pszInsignia, int nColour = 1)
{
    std::strncpy(row.m_Setup.m_szCamo, pszCamo, 12);
    std::strncpy(row.m_Setup.m_szInsignia, pszInsignia, 12);
    row.m_Setup.m_nCamoId = nColour;
    row.m_dwFlags |= NETROW_ANNOUNCED_CAMO;
}

// Overwrites the list from its first slot, leader first, and leaves the later slots alone. It does
// not take the members out of their own teams, and the list holds eight at most.
void PutInTeam(CNetPlayerInfo& leader, std::initializer_list<int32_t> members)
{
    int i = 0;
    for (int32_t d : members) leader.m_Team.m_anMembers[i++] = d;
}

TEST(PlayerTableTest, RemovingTheSecondOfThreeMovesTheThirdUpWithItsPings)
{
    CNetPlayerTable table;
    table.m_Rows = {Row(1), Row(2), Row(3)};
    PutInTeam(table.m_Rows[0], {1, 2});
    table.m_Rows[2].AddPing(50);
    table.m_Rows[2].AddPing(70);
    // The player goes from the rows and from the leader's team list too; a DPID left there would
    // name nobody. The third row moves up whole, with its pings in their order.
    table.RemovePlayer(2);
    ASSERT_EQ(table.m_Rows.size(), 2u);
    EXPECT_EQ(table.m_Rows[1].m_dpid, 3);
    EXPECT_EQ(table.m_Rows[1].m_Pings, (std::deque<uint32_t>{50, 70}));
    EXPECT_EQ(table.FindTeamOf(2), -1) << "nobody's team holds the player who left";
    // 0 is the mark of an empty team slot and 77 is nobody's DPID, so neither call may change the
    // table.
    table.RemovePlayer(0);
    table.RemovePlayer(77);
    EXPECT_EQ(table.m_Rows.size(), 2u);
}

TEST(PlayerTableTest, TeamMembersMoveBetweenTeamsAndAFullTeamStaysAsItIs)
{
    CNetPlayerTable table;
    table.m_Rows = {Row(1), Row(2), Row(3)};
    EXPECT_EQ(table.SetTeamMember(2, 1), 3);
    // FindTeamOf gives the index of the leader's row, not his DPID: player 1 stands in row 0.
    // Without a team the answer is -1.
    EXPECT_EQ(table.FindTeamOf(2), 0);
    EXPECT_EQ(table.m_Rows[1].m_Team.m_anMembers[0], 0) << "his own team no longer holds him";
    // Joining the same team again must not enter the player a second time, which would use up one
    // of the eight slots.
    table.SetTeamMember(2, 1);
    EXPECT_EQ(std::count(table.m_Rows[0].m_Team.m_anMembers, table.m_Rows[0].m_Team.m_anMembers + 8, 2), 1);
    // A ninth DPID for a full team.
    PutInTeam(table.m_Rows[2], {3, 10, 11, 12, 13, 14, 15, 16});
    const CSetupTeam before = table.m_Rows[2].m_Team;
    table.SetTeamMember(2, 3);
    EXPECT_EQ(std::memcmp(table.m_Rows[2].m_Team.m_anMembers, before.m_anMembers, sizeof before.m_anMembers), 0);
}

TEST(PlayerTableTest, TeamMatesShowTheirLeadersArt)
{
    CNetPlayerTable table;
    table.m_Rows = {Row(1), Row(2)};
    Choose(table.m_Rows[0], "lead.bmp", "leadi.bmp", 4);
    table.m_Rows[0].m_Setup.m_nModels = 3;
    Choose(table.m_Rows[1], "mate.bmp", "matei.bmp", 2);
    PutInTeam(table.m_Rows[0], {1, 2});
    // The insignia goes from the leader to his team-mates in either case; the camouflage, its
    // colour and the models follow only when the leader's row has the sharing flag, as the second
    // call shows.
    table.ApplyTeamSettings();
    EXPECT_STREQ(table.m_Rows[1].m_Setup.m_szInsignia, "leadi.bmp");
    EXPECT_STREQ(table.m_Rows[1].m_Setup.m_szCamo, "mate.bmp") << "a team that does not share keeps its camouflage";
    table.m_Rows[0].m_dwFlags |= NETROW_TEAM_SHARES_SETTINGS;
    table.ApplyTeamSettings();
    EXPECT_STREQ(table.m_Rows[1].m_Setup.m_szCamo, "lead.bmp");
    EXPECT_EQ(table.m_Rows[1].m_Setup.m_nCamoId, 4);
    EXPECT_EQ(table.m_Rows[1].m_Setup.m_nModels, 3);
}

TEST(PlayerTableTest, CustomArtIsUniqueUnlessAnotherPlayerShowsIt)
{
    struct Case {
        const char* what;
        const char* otherCamo;
        const char* otherInsignia;
        bool mates;
        uint32_t leaderFlags;
        bool otherChose;
        bool unique;
    };
    // Names are compared without regard to case. Team-mates may show the same insignia, since
    // ApplyTeamSettings gives them the leader's, but the same camouflage clashes unless the team
    // shares its settings.
    const Case cases[] = {
        {"different pictures", "b.bmp", "y.bmp", false, 0, true, true},
        {"insignia differing only in case", "b.bmp", "X.BMP", false, 0, true, false},
        {"the same camouflage in another team", "A.bmp", "y.bmp", false, 0, true, false},
        {"a team-mate's camouflage", "a.bmp", "y.bmp", true, 0, true, false},
        {"a team-mate's camouflage in a team that shares", "a.bmp", "y.bmp", true, NETROW_TEAM_SHARES_SETTINGS, true, true},
        {"a team-mate's insignia", "b.bmp", "x.bmp", true, 0, true, true},
        {"another player without a choice", "a.bmp", "x.bmp", false, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNetPlayerTable table;
        table.m_Rows = {Row(1), Row(2)};
        Choose(table.m_Rows[0], "a.bmp", "x.bmp");
        Choose(table.m_Rows[1], c.otherCamo, c.otherInsignia);
        // The file names stay in the row; without the announced flag they do not count as shown.
        if (!c.otherChose) table.m_Rows[1].m_dwFlags = 0;
        if (c.mates) {
            PutInTeam(table.m_Rows[0], {1, 2});
            table.m_Rows[1].m_Team.m_anMembers[0] = 0;
        }
        table.m_Rows[0].m_dwFlags |= c.leaderFlags;
        EXPECT_EQ(table.IsCustomArtUnique(1), c.unique);
        // The question is also put from the other side where the two are in separate teams and
        // both have chosen.
        if (!c.mates && c.otherChose) {
            EXPECT_EQ(table.IsCustomArtUnique(2), c.unique) << "both ways";
        }
    }
    // A player whose team leader has chosen nothing clashes with nobody.
    CNetPlayerTable table;
    table.m_Rows = {Row(1), Row(2), Row(3)};
    Choose(table.m_Rows[1], "a.bmp", "x.bmp");
    Choose(table.m_Rows[2], "a.bmp", "x.bmp");
    PutInTeam(table.m_Rows[0], {1, 2});
    table.m_Rows[1].m_Team.m_anMembers[0] = 0;
    // The answers differ by who asks: player 2 is led by a row without a choice and clashes with
    // nobody, while player 3 still clashes with the picture that player 2 announced.
    EXPECT_TRUE(table.IsCustomArtUnique(2));
    EXPECT_FALSE(table.IsCustomArtUnique(3));
}

TEST(PlayerTableTest, ThePingHistoryKeepsTheLastTwenty)
{
    CNetPlayerInfo row;
    // The pings run from 10 to 210. The twenty-first pushes out the oldest, so 20 is now at the
    // front and the newest at the back.
    for (uint32_t i = 1; i <= 21; ++i) row.AddPing(i * 10);
    ASSERT_EQ(row.m_Pings.size(), kPingHistoryLength);
    EXPECT_EQ(row.m_Pings.front(), 20u);
    EXPECT_EQ(row.m_Pings.back(), 210u);
}

TEST(PlayerTableTest, TheLocalRowIsACopyOrAnEmptyRow)
{
    CNetPlayerTable table;
    table.m_Rows = {Row(5)};
    table.m_dpidLocal = 9;
    // DPID 9 is not in the table, so the answer is a row of defaults. Its unit designs already
    // have their full size, so a caller can read them without asking first whether the row was
    // found.
    const CNetPlayerInfo none = table.GetLocalPlayerInfo();
    EXPECT_EQ(none.m_dpid, 0);
    EXPECT_EQ(none.m_szName[0], 0);
    EXPECT_EQ(none.m_Setup.m_nModels, 1);
    EXPECT_EQ(none.m_Setup.m_nTeam, 1);
    EXPECT_EQ(none.m_Setup.m_nCamoId, -1);
    EXPECT_EQ(none.m_UnitDesigns.size(), kRowUnitDesignBytes);
    table.m_dpidLocal = 5;
    EXPECT_STREQ(table.GetLocalPlayerInfo().m_szName, "P5");
}

TEST(PlayerTableTest, TheCustomArtMaskHasABitPerCountryThatChose)
{
    CNetPlayerTable table;
    table.m_Rows = {Row(1), Row(2), Row(3)};
    table.m_Rows[0].m_Setup.m_nTeam = 3;
    table.m_Rows[1].m_Setup.m_nTeam = 33;
    table.m_Rows[2].m_Setup.m_nTeam = 7;
    table.m_Rows[0].m_dwFlags = NETROW_ANNOUNCED_CAMO;
    table.m_Rows[1].m_dwFlags = NETROW_ANNOUNCED_CAMO;
    // The country is taken modulo 32 to fit the mask: 33 sets bit 1. Country 7 has no bit because
    // its player has announced nothing.
    EXPECT_EQ(table.GetCustomArtTeamMask(), (1u << 3) | (1u << 1));
}

TEST(PlayerTableTest, TheSetUpHoldsTheRowsInOrderAndTheirTeams)
{
    struct Case {
        const char* what;
        int rows;
        int playerCount;
        uint32_t leaderFlags;
        int humans, computers;
        int32_t unitMask, baseMask;
    };
    // The player count is held to eight, so 12 with two rows leaves 8 - 2 = 6 computers. Rows
    // beyond the count leave none rather than a negative number, and a lone human gets one
    // opponent even at a count of 0.
    const Case cases[] = {
        {"4 rows of 6 players", 4, 6, 0, 4, 2, 0, 0},
        {"a team that shares its army", 4, 6, NETROW_TEAM_SHARES_SETTINGS, 4, 2, 1 << 0, 1 << 2},
        {"a shared army without controllers", 4, 6, NETROW_TEAM_SHARES_SETTINGS | NETROW_NO_CONTROLLERS, 4, 2, 0, 0},
        {"fewer players than rows", 3, 1, 0, 3, 0, 0, 0},
        {"a count past eight", 2, 12, 0, 2, 6, 0, 0},
        {"one row and a count of 0", 1, 0, 0, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNetPlayerTable table;
        // The keys fall as the DPIDs rise: four rows get the keys 4, 3, 2, 1, so the sorted order
        // is 13, 12, 11, 10. The rows must all be in before the reference below is taken, as
        // growing the vector would leave it dangling.
        for (int i = 0; i < c.rows; ++i) table.m_Rows.push_back(Row(10 + i, c.rows - i));
        table.m_Settings.m_nPlayerCount = c.playerCount;
        // The last-joined row (sorted first) leads a team of itself and the first row, with a
        // gap in the list.
        CNetPlayerInfo& leader = table.m_Rows.back();
        if (c.rows >= 2) {
            leader.m_Team.m_anMembers[2] = 10;
            table.m_Rows.front().m_Team.m_anMembers[0] = 0;
        }
        leader.m_dwFlags = c.leaderFlags;
        leader.m_Setup.m_nModels = 2;
        leader.m_Setup.m_nTeam = 9;
        // Left unset on purpose of the checks below: the zeros after the last row show that
        // BuildGameSetup writes all eight entries.
        int32_t adpid[8];
        const CGameSetup setup = table.BuildGameSetup(adpid);
        EXPECT_EQ(setup.m_nHumans, c.humans);
        EXPECT_EQ(setup.m_nComputers, c.computers);
        for (int i = 0; i < c.rows; ++i) EXPECT_EQ(adpid[i], 10 + c.rows - 1 - i) << "sorted by the keys";
        for (int i = c.rows; i < 8; ++i) EXPECT_EQ(adpid[i], 0);
        // A player alone in his list is not a team of the set-up, so one row gives none, and in
        // the larger cases the rows between the first and the last add none.
        if (c.rows < 2) {
            EXPECT_EQ(setup.m_nTeams, 0);
            continue;
        }
        ASSERT_EQ(setup.m_nTeams, 1);
        EXPECT_EQ(setup.m_aTeams[0].m_anMembers[2], 10);
        // The bits count slots of the member list, gaps included: the leader in slot 0 controls
        // the units and the member in slot 2 the bases, although that member is last in the sorted
        // order.
        EXPECT_EQ(setup.m_aTeams[0].m_nUnitControllers, c.unitMask);
        EXPECT_EQ(setup.m_aTeams[0].m_nBaseControllers, c.baseMask);
        EXPECT_EQ(setup.m_aTeams[0].m_anReserved[0], 9);
        EXPECT_EQ(setup.m_aTeams[0].m_anReserved[1], 2);
    }
}

TEST(PlayerTableTest, ReceivedNamesArePlainOrRefused)
{
    struct Case {
        const char* name;
        bool plain;
    };
    // An empty name stands for no file and passes. Separators, a drive's colon and the two dot
    // names are refused, as they could lead out of the folder. The last name fills 12 characters,
    // the most that leaves room for the closing zero.
    const Case cases[] = {{"", true},         {"star.bmp", true}, {"..\\x.ini", false}, {"a/b.bmp", false},
                          {"c:x.bmp", false}, {".", false},       {"..", false},        {"0A1B2C3D.bmp", true}};
    for (const Case& c : cases) {
        char field[13] = {};
        std::strncpy(field, c.name, 12);
        EXPECT_EQ(IsPlainReceivedName(field, sizeof field), c.plain) << c.name;
    }
    // Without a zero within the given size the name has no end, so the check must stop at the size
    // and refuse it.
    char unterminated[13];
    std::memset(unterminated, 'a', sizeof unterminated);
    EXPECT_FALSE(IsPlainReceivedName(unterminated, sizeof unterminated));
}

} // namespace
