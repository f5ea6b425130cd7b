// Two guests joining the host's session at once: each numbers the players it hears of by when it
// heard of them, so the rooms can list the players in other orders than the host's. The host's
// listing of its table to a newcomer, and at last its start, decide the order on every machine.
#include "gui/MessageBox.h"
#include "match/GameMessage.h"
#include "match/MatchStart.h"
#include "net/BriefingMessages.h"
#include "net/BriefingRoom.h"
#include "net/LockStep.h"
#include "net/NetDPlay.h"
#include "net/PlayerTable.h"
#include "win/dplay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// A namespace of its own: the test programs may be built in batches of files, where the other
// briefing-room tests' names would meet these.
namespace joinorder {

using Bytes = std::vector<uint8_t>;

constexpr int32_t kHost = 1;

// The message boxes while it lives: each answered OK, the last one's text kept.
class Boxes : public CMessageBoxStandIn {
public:
    Boxes() { SetMessageBoxStandIn(this); }
    ~Boxes() override { SetMessageBoxStandIn(nullptr); }
    int Answer(const char* pszText, UINT) override
    {
        m_strLast = pszText;
        return IDOK;
    }
    std::string m_strLast;
};

// What the session reports when a player joins: his DPID and the session's players with him.
void HearOfPlayer(int32_t dpid, DWORD dwCurrentPlayers)
{
    DPMSG_CREATEPLAYERORGROUP m{};
    m.dwType = DPSYS_CREATEPLAYERORGROUP;
    m.dwPlayerType = DPPLAYERTYPE_PLAYER;
    m.dpId = DPID(dpid);
    m.dwCurrentPlayers = dwCurrentPlayers;
    HandleGameSystemMessage(reinterpret_cast<const uint8_t*>(&m), sizeof m);
}

// A message as the host sends it: its size and the host as its sender.
void FromHost(Bytes m)
{
    const int32_t header[2] = {int32_t(m.size()), kHost};
    std::memcpy(m.data() + 4, header, sizeof header);
    EXPECT_TRUE(HandleSessionMessage(m.data(), m.size(), DPID(kHost))) << "type " << int32_t(m[0] | m[1] << 8);
}

// The host's listing of its table to a newcomer: each row's flags, set-up and team, then the host
// and the settings.
void ListHostTable(const std::vector<int32_t>& order)
{
    for (int32_t dpid : order) {
        FromHost(FlagsMessage(dpid, 0xFFFFFFFFu, 0));
        FromHost(PlayerSetupMessage(dpid, CSetupPlayer()));
        CSetupTeam team;
        team.Reset();
        team.m_anMembers[0] = dpid;
        FromHost(TeamMessage(dpid, team));
    }
    FromHost(DpidMessage(CMD_ROOM_HOST, kHost));
    FromHost(SettingsMessage(g_NetPlayers.m_Settings));
}

std::vector<int32_t> Numbering()
{
    CNetPlayerTable sorted = g_NetPlayers;
    sorted.SortRows();
    std::vector<int32_t> order;
    for (const CNetPlayerInfo& row : sorted.m_Rows) order.push_back(row.m_dpid);
    return order;
}

// The host's start of the match with his numbering of the players.
Bytes HostsStart(const std::vector<int32_t>& order)
{
    StartGameMessage start;
    start.dpidSender = start.dpidHost = kHost;
    start.setup.Reset();
    start.setup.m_nHumans = int32_t(order.size());
    start.setup.m_Settings.m_nPlayerCount = int32_t(order.size());
    for (size_t i = 0; i < order.size(); ++i) start.adpidPlayers[i] = order[i];
    Bytes bytes(kStartMessageSize);
    start.Write(bytes.data());
    reinterpret_cast<CGameMessage*>(bytes.data())->nSender = kHost;
    return bytes;
}

class BriefingJoinOrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_Saved = g_NetPlayers;
        m_dpidSavedSessionHost = g_dpidSessionHost;
        g_NetPlayers.Clear();
        g_dpidSessionHost = kHost;
    }
    void TearDown() override
    {
        AwaitStartFromRoom(false);
        g_dpidSessionHost = m_dpidSavedSessionHost;
        g_NetPlayers = m_Saved;
    }
    CNetPlayerTable m_Saved;
    int32_t m_dpidSavedSessionHost = 0;
};


// The host (DPID 1) and the guests 2 and 3. Each case is one guest's view: the players it found
// in the session when it joined, the players the session told it of before the host's listing
// reached it (with the session's player count then), the host's listing, and those it hears of
// after. The host numbers the players in the order its session announced them.
TEST_F(BriefingJoinOrderTest, AGuestTakesTheHostsNumberingWhateverOrderItHeardThePlayersIn)
{
    struct Heard {
        int32_t dpid;
        DWORD dwCurrentPlayers;
    };
    struct Case {
        const char* what;
        int32_t dpidLocal;
        std::vector<int32_t> found;
        std::vector<Heard> before;
        std::vector<int32_t> listing;
        std::vector<Heard> after;
        std::vector<int32_t> hosts;
    };
    const Case cases[] = {
        {"guest 3 joined after 2 was announced but heard of him late", 3, {kHost}, {{2, 2}}, {kHost, 2, 3}, {},
         {kHost, 2, 3}},
        {"guest 2 was announced after 3 and heard of him late", 2, {kHost}, {{3, 2}}, {kHost, 3, 2}, {},
         {kHost, 3, 2}},
        {"guest 2 hears of 3 before his listing, which 3 is not in yet", 2, {kHost}, {{3, 3}}, {kHost, 2}, {},
         {kHost, 2, 3}},
        {"guest 2 hears of 3 after his listing", 2, {kHost}, {}, {kHost, 2}, {{3, 3}}, {kHost, 2, 3}},
        {"guest 3 found 2 in the session", 3, {kHost, 2}, {}, {kHost, 2, 3}, {}, {kHost, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_NetPlayers.Clear();
        std::vector<CNetPlayerEntry> found;
        for (int32_t dpid : c.found) {
            CNetPlayerEntry entry;
            entry.m_dpid = DPID(dpid);
            entry.m_strName = "P" + std::to_string(dpid);
            found.push_back(entry);
        }
        RebuildPlayerTable(c.dpidLocal, "Local", found, false);
        for (const Heard& h : c.before) HearOfPlayer(h.dpid, h.dwCurrentPlayers);
        ListHostTable(c.listing);
        for (const Heard& h : c.after) HearOfPlayer(h.dpid, h.dwCurrentPlayers);
        EXPECT_EQ(Numbering(), c.hosts) << "the room's rows";
        EXPECT_EQ(g_NetPlayers.m_dpidHost, kHost);
    }
}

// Whatever the room made of the players, the host's start with the same players is taken and
// its numbering becomes the table's; a start with other players is still refused.
TEST_F(BriefingJoinOrderTest, AGuestTakesTheNumberingOfAStartWithHisRoomsPlayers)
{
    Boxes boxes;
    g_NetPlayers.m_dpidLocal = 3;
    g_NetPlayers.m_dpidHost = kHost;
    for (int32_t dpid : {kHost, 3, 2}) AddNetPlayer(dpid, ("P" + std::to_string(dpid)).c_str(), int32_t(g_NetPlayers.m_Rows.size()));
    AwaitStartFromRoom(true);
    const Bytes start = HostsStart({kHost, 2, 3});
    EXPECT_TRUE(AcceptStartMessage(reinterpret_cast<const CGameMessage*>(start.data())));
    EXPECT_EQ(Numbering(), (std::vector<int32_t>{kHost, 2, 3}));
    EXPECT_EQ(g_NetPlayers.m_Rows[1].m_nSortKey, 1) << "the player numbers are the keys";
    EXPECT_TRUE(boxes.m_strLast.empty()) << boxes.m_strLast;
}

TEST(PlayerTableNumberingTest, OnlyTheSamePlayersEachOnceRenumberTheTable)
{
    struct Case {
        const char* what;
        std::vector<int32_t> numbering;
        bool bTaken;
        std::vector<int32_t> rows;
    };
    const Case cases[] = {
        {"the same players in another order", {5, 9, 7}, true, {5, 9, 7}},
        {"the same order", {7, 5, 9}, true, {7, 5, 9}},
        {"a player the table lacks", {7, 5, 4}, false, {7, 5, 9}},
        {"a player twice", {7, 5, 5}, false, {7, 5, 9}},
        {"a player fewer", {7, 5}, false, {7, 5, 9}},
        {"a player more", {7, 5, 9, 4}, false, {7, 5, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNetPlayerTable table;
        for (int32_t dpid : {7, 5, 9}) {
            CNetPlayerInfo row;
            row.m_dpid = dpid;
            row.m_nSortKey = 10 + dpid;
            row.AddPing(uint32_t(dpid));
            table.m_Rows.push_back(row);
        }
        EXPECT_EQ(table.TakeNumbering(c.numbering.data(), int(c.numbering.size())), c.bTaken);
        std::vector<int32_t> rows;
        for (size_t i = 0; i < table.m_Rows.size(); ++i) {
            const CNetPlayerInfo& row = table.m_Rows[i];
            rows.push_back(row.m_dpid);
            EXPECT_EQ(row.m_Pings.back(), uint32_t(row.m_dpid)) << "a row moves whole";
            EXPECT_EQ(row.m_nSortKey, c.bTaken ? int32_t(i) : 10 + row.m_dpid);
        }
        EXPECT_EQ(rows, c.rows);
    }
}

} // namespace joinorder
