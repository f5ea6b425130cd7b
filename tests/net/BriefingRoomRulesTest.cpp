// The briefing room's rules on the player table: when the host may start, what the game
// settings window lets each player change, and what a player's line shows and sends.
#include "match/GameMessage.h"
#include "match/MatchStart.h"
#include "net/BriefingMessages.h"
#include "net/BriefingRoom.h"
#include "net/GameTransport.h"
#include "net/LockStep.h"
#include "net/PlayerInfoWnd.h"
#include "net/PlayerTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A player alone in his own team: the first member slot holds his own DPID. Flags and set-up are
// left as a new row has them, and the tests below count on such a player having no camouflage and
// not being ready.
CNetPlayerInfo Row(int32_t dpid)
{
    CNetPlayerInfo row;
    row.m_dpid = dpid;
    row.m_Team.m_anMembers[0] = dpid;
    std::snprintf(row.m_szName, sizeof row.m_szName, "P%d", int(dpid));
    return row;
}

// A player who chose camouflage and insignia of his own and is ready.
CNetPlayerInfo Ready(int32_t dpid)
{
    // File names and camouflage number are derived from the DPID, so no two rows made here clash:
    // DPID 2 gets camo2.bmp, ins2.bmp and number 2. A test that wants a clash has to write it in
    // afterwards.
    CNetPlayerInfo row = Row(dpid);
    std::snprintf(row.m_Setup.m_szCamo, sizeof row.m_Setup.m_szCamo, "camo%d.bmp", int(dpid));
    std::snprintf(row.m_Setup.m_szInsignia, sizeof row.m_Setup.m_szInsignia, "ins%d.bmp", int(dpid));
    row.m_Setup.m_nCamoId = int32_t(dpid);
    row.m_dwFlags = NETROW_ANNOUNCED_CAMO | NETROW_READY;
    return row;
}

// The second player joins the first one's team.
void OneTeam(CNetPlayerTable& table)
{
    // Membership is kept in the leader's row: his second slot takes the joiner's DPID, and the
    // joiner's own first slot is zeroed so that he no longer leads a team. Both writes belong
    // together, and the table must already have two rows.
    table.m_Rows[0].m_Team.m_anMembers[1] = table.m_Rows[1].m_dpid;
    table.m_Rows[1].m_Team.m_anMembers[0] = 0;
}

TEST(BriefingRoomRulesTest, TheHostMayStartOnlyWithEveryoneReadyInTwoTeamsWhenTheArenaIsFull)
{
    struct Case {
        const char* what;
        int nRows;
        int nPlayerCount;
        bool bOneTeam;
        // These bits are taken away from the second row's flags; 0 leaves him announced and ready.
        uint32_t dwClearFlagsOfSecond;
        bool bSameInsignia;
        bool bAllowed;
    };
    // A single team is refused only when the arena is full: two players of one team fail with a
    // count of 2 but pass with a count of 4. With a count of 3, the third row is the second team.
    const Case cases[] = {
        {"the host alone", 1, 2, false, 0, false, false},
        {"two ready players of two teams, count 2", 2, 2, false, 0, false, true},
        {"two ready players of one team, count 2", 2, 2, true, 0, false, false},
        {"two players of one team in an arena of 4", 2, 4, true, 0, false, true},
        {"a player not ready", 2, 2, false, NETROW_READY, false, false},
        {"a player without camouflage", 2, 2, false, NETROW_ANNOUNCED_CAMO, false, false},
        {"two teams showing one insignia", 2, 2, false, 0, true, false},
        {"three players, two of them in one team, count 3", 3, 3, true, 0, false, true},
    };
    for (const Case& c : cases) {
        CNetPlayerTable table;
        // DPIDs run from 1, so row 0 is DPID 1, which is made both the local player and the host
        // below.
        for (int i = 0; i < c.nRows; ++i) table.m_Rows.push_back(Ready(int32_t(i + 1)));
        table.m_dpidLocal = table.m_dpidHost = 1;
        table.m_Settings.m_nPlayerCount = c.nPlayerCount;
        if (c.bOneTeam) OneTeam(table);
        // The case of the host alone has no second row to change.
        if (c.nRows > 1) {
            table.m_Rows[1].m_dwFlags &= ~c.dwClearFlagsOfSecond;
            // Row 0 shows ins1.bmp; the same name in capitals must still count as the same
            // insignia.
            if (c.bSameInsignia) std::strcpy(table.m_Rows[1].m_Setup.m_szInsignia, "INS1.BMP");
        }
        EXPECT_EQ(IsStartAllowed(table), c.bAllowed) << c.what;
    }
}

// A guest holds the host's start against his own table: the same players under the same
// numbers, in the order the set-up gives them (the rows' sort keys, not the order they joined).
TEST(BriefingRoomRulesTest, AStartDiffersFromTheTableInItsCountItsPlayersOrTheirNumbers)
{
    CNetPlayerTable table;
    table.m_Rows = {Row(7), Row(3), Row(5)};
    // Joined 7, 3, 5; numbered 3, 5, 7.
    table.m_Rows[0].m_nSortKey = 2;
    table.m_Rows[1].m_nSortKey = 0;
    table.m_Rows[2].m_nSortKey = 1;
    struct Case {
        const char* what;
        std::vector<int32_t> players;
        // The expected explanation; empty when the start agrees with the table.
        std::string why;
    };
    // Sort keys count from 0, the players in the texts from 1: P7 has key 2 and is this room's
    // player 3. In 3, 7, 5 both P7 and P5 are misplaced, but only the first difference is told.
    // The count comes before the players: 3, 5, 7, 9 is reported as four players against three,
    // not as an unknown DPID 9.
    const Case cases[] = {
        {"the same players in the set-up's order", {3, 5, 7}, ""},
        {"the same players in joining order", {7, 3, 5}, "the host makes P7 player 1, this machine's room player 3"},
        {"two numbers swapped", {3, 7, 5}, "the host makes P7 player 2, this machine's room player 3"},
        {"a player this room does not know", {3, 5, 9}, "the host's player 3 (DPID 9) is not in this machine's room"},
        {"a player more", {3, 5, 7, 9}, "the host starts 4 players, this machine's room has 3"},
        {"a player fewer", {3, 5}, "the host starts 2 players, this machine's room has 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartGameMessage start;
        // The number of humans says how many entries of the DPID array count.
        start.setup.m_nHumans = int32_t(c.players.size());
        std::copy(c.players.begin(), c.players.end(), start.adpidPlayers);
        EXPECT_EQ(DescribeStartDifference(table, start), c.why);
    }
    // The table itself is not reordered by the check.
    EXPECT_EQ(table.m_Rows[0].m_dpid, 7);
}

// A start that differs makes a guest leave, but only when it comes from the room's host:
// another player's forged start changes nothing here (the start handler drops it).
TEST(BriefingRoomRulesTest, OnlyTheHostsStartCanMakeAGuestRefuseAndLeave)
{
    // The start is checked against the program's own table and session host, so both are saved
    // here and put back at the end. The checks between are EXPECTs, which carry on after a
    // failure; an ASSERT would return before the restore and leave later tests with this table.
    const CNetPlayerTable saved = g_NetPlayers;
    g_NetPlayers.m_Rows = {Row(1), Row(2)};
    g_NetPlayers.m_dpidHost = 1;
    g_NetPlayers.m_dpidLocal = 2;
    const int32_t dpidSavedHost = g_dpidSessionHost;
    g_dpidSessionHost = 1;
    StartGameMessage start;
    // The message names DPID 3 as sender and host, while the room's host is DPID 1. Its three
    // players against the room's two would be a difference if the sender were not looked at first.
    start.dpidSender = start.dpidHost = 3;
    start.setup.m_nHumans = 3;
    const int32_t players[3] = {1, 2, 3};
    std::copy(players, players + 3, start.adpidPlayers);
    std::vector<uint8_t> bytes(kStartMessageSize);
    start.Write(bytes.data());
    auto* pMessage = reinterpret_cast<CGameMessage*>(bytes.data());
    pMessage->nSender = 3;
    AwaitStartFromRoom(true);
    EXPECT_TRUE(AcceptStartMessage(pMessage));
    EXPECT_EQ(g_NetPlayers.m_Rows.size(), 2u) << "the table stays";
    // The wait for a start is global state too, and is ended before the table is put back.
    AwaitStartFromRoom(false);
    g_dpidSessionHost = dpidSavedHost;
    g_NetPlayers = saved;
}

// A guest gets -1, all bits set, whatever the block value; a host outside a lobby game gets 0,
// also whatever the block value. In a lobby game the host starts from 1 and block bits add to it:
// 0x2300 is 0x2000, 0x200 and 0x100, which gives 8 + 4 + 2 + 1 = 0xF. The bit 0x800 alone gives
// 0x3F.
TEST(BriefingRoomRulesTest, TheSettingsWindowsPermissionMaskComesFromTheRoleAndTheLobbyGame)
{
    struct Case {
        bool bHost, bLobby;
        uint32_t dwBlock;
        int nMask;
    };
    const Case cases[] = {
        {false, false, 0, -1},     {false, true, 0x3F00, -1}, {true, false, 0x3F00, 0},  {true, true, 0, 1},
        {true, true, 0x100, 3},    {true, true, 0x200, 5},    {true, true, 0x2000, 9},   {true, true, 0x1000, 0x11},
        {true, true, 0x800, 0x3F}, {true, true, 0x2300, 0xF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingsPermissionMask(c.bHost, c.bLobby, c.dwBlock), c.nMask)
            << c.bHost << " " << c.bLobby << " " << std::hex << c.dwBlock;
}

// The player lines on the program's table; the local player is DPID 1 and hosts.
class PlayerRowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Table and queue are globals shared with other tests; a message left in the queue would
        // be counted by Sent as one of this test's.
        g_NetPlayers.Clear();
        g_NetPlayers.m_dpidLocal = g_NetPlayers.m_dpidHost = 1;
        g_LocalMessageQueue.clear();
    }
    void TearDown() override
    {
        g_NetPlayers.Clear();
        g_LocalMessageQueue.clear();
    }
    // The messages the lines sent, as the host sends them to itself.
    static std::vector<std::vector<int32_t>> Sent()
    {
        std::vector<std::vector<int32_t>> out;
        size_t cb = 0;
        // Popping empties the queue, so a second call returns only what was sent since the first.
        while (const CGameMessage* p = PopLocalMessage(&cb)) {
            // The size comes in bytes and each message is read as 32-bit words: a join of 20 bytes
            // becomes five words, the second of which is that length.
            std::vector<int32_t> words(cb / 4);
            std::memcpy(words.data(), p, words.size() * 4);
            out.push_back(words);
        }
        return out;
    }
};

TEST_F(PlayerRowTest, APlayerWithoutCamouflageCannotBeReadyNorJoinATeam)
{
    g_NetPlayers.m_Rows = {Ready(1), Row(2)};
    // A line is made for a row index, not a DPID: index 0 is DPID 1, the local player.
    PlayerInfoWnd own(0), other(1);
    own.Refresh();
    other.Refresh();
    EXPECT_TRUE(own.IsVisible());
    EXPECT_FALSE(own.ReadyBox()->GetStyle() & WS_DISABLED);
    EXPECT_EQ(own.ReadyBox()->GetCheck(), 1);
    EXPECT_TRUE(other.ReadyBox()->GetStyle() & WS_DISABLED);
    EXPECT_EQ(other.ReadyBox()->GetCheck(), 0);
    // There is one team column for each row of the table, here 0 and 1.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(other.TeamRadio(i)->GetStyle() & WS_DISABLED) << "column " << i;
        EXPECT_TRUE(own.TeamBox(i)->IsVisible());
    }
    EXPECT_TRUE(own.TeamRadio(1)->GetStyle() & WS_DISABLED) << "nobody takes a player without camouflage in";
    EXPECT_TRUE(own.TeamRadio(0)->IsVisible()) << "he is in his own team";
    EXPECT_FALSE(own.TeamRadio(1)->IsVisible());
    EXPECT_FALSE(own.TeamBox(2)->IsVisible()) << "no column beyond the players";
}

TEST_F(PlayerRowTest, InAnotherPlayersLineOnlyTheLocalColumnJoinsHisTeam)
{
    g_NetPlayers.m_Rows = {Ready(1), Ready(2), Ready(3)};
    PlayerInfoWnd own(0), other(1);
    own.Refresh();
    other.Refresh();
    EXPECT_FALSE(other.TeamRadio(0)->GetStyle() & WS_DISABLED) << "the local player's column";
    EXPECT_TRUE(other.TeamRadio(2)->GetStyle() & WS_DISABLED);
    EXPECT_FALSE(other.TeamRadio(2)->IsVisible());
    EXPECT_TRUE(other.TeamRadio(1)->IsVisible()) << "his own membership shows";
    EXPECT_TRUE(other.TeamRadio(1)->GetStyle() & WS_DISABLED);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(own.TeamRadio(i)->GetStyle() & WS_DISABLED) << "own line, column " << i;
    // In another's line the local player joins that player's team; in his own line the player
    // of the column leads his own team.
    other.WndProc(WM_COMMAND, WPARAM(IDC_ROW_TEAM_RADIO + 0), 0);
    own.WndProc(WM_COMMAND, WPARAM(IDC_ROW_TEAM_RADIO + 2), 0);
    // The command is the same for ticking and unticking, so the box must be set before it: the
    // line reads the new state from the box.
    own.ReadyBox()->SetCheck(1);
    own.WndProc(WM_COMMAND, WPARAM(IDC_ROW_READY), 0);
    own.ReadyBox()->SetCheck(0);
    own.WndProc(WM_COMMAND, WPARAM(IDC_ROW_READY), 0);
    const std::vector<std::vector<int32_t>> sent = Sent();
    // An ASSERT, because the lines below index the four messages.
    ASSERT_EQ(sent.size(), 4u);
    // After the sender come the player who moves and the leader of the team he moves to: 1 joins
    // 2, then 3 goes to his own team.
    EXPECT_EQ(sent[0], (std::vector<int32_t>{CMD_ROOM_JOIN_TEAM, 20, 1, 1, 2}));
    EXPECT_EQ(sent[1], (std::vector<int32_t>{CMD_ROOM_JOIN_TEAM, 20, 1, 3, 3}));
    // The last two words are the flag's bit and its new value, 1 when ticked and 0 when unticked.
    EXPECT_EQ(sent[2], (std::vector<int32_t>{CMD_ROOM_FLAGS, 24, 1, 1, 1, 1}));
    EXPECT_EQ(sent[3], (std::vector<int32_t>{CMD_ROOM_FLAGS, 24, 1, 1, 1, 0}));
}

TEST_F(PlayerRowTest, ALineShowsItsPlayersChoicesAndTheAverageOfHisPings)
{
    g_NetPlayers.m_Rows = {Ready(1), Ready(2)};
    g_NetPlayers.m_Rows[1].m_Setup.m_nModels = 3;
    // Only the camouflage number is taken away; the insignia's file name from Ready stays in the
    // row, so the number alone decides whether the picture shows.
    g_NetPlayers.m_Rows[1].m_Setup.m_nCamoId = -1;
    for (uint32_t d : {100u, 200u, 300u}) g_NetPlayers.m_Rows[1].AddPing(d);
    PlayerInfoWnd line(1);
    line.Refresh();
    EXPECT_STREQ(line.NameStatic()->Text(), "P2");
    EXPECT_STREQ(line.WeaponSetStatic()->Text(), "3");
    EXPECT_EQ(line.Insignia(), nullptr) << "camouflage -1 shows no insignia";
    line.Update();
    // The ready box carries the ping as its text: (100 + 200 + 300) / 3 = 200.
    EXPECT_EQ(line.ReadyBox()->GetTextInt(), 200);
    g_NetPlayers.m_Rows[1].m_Setup.m_nCamoId = 2;
    line.Refresh();
    EXPECT_NE(line.Insignia(), nullptr);
    // The table has two rows, so index 5 has none; Refresh must cope with that.
    PlayerInfoWnd beyond(5);
    beyond.Refresh();
    EXPECT_FALSE(beyond.IsVisible()) << "a line without its row stays hidden";
}

} // namespace
