// The player orders: resignation and its statistics, a player leaving, chat, the loss of
// buildings on the build panels; and every order refusing malformed messages and foreign
// senders without touching the world.

#include "FieldOrderTestWorld.h"

#include "match/CombatOrders.h"
#include "match/MovementOrders.h"
#include "match/ObjectRemoval.h"
#include "match/PlayerOrders.h"
#include "objects/KindLookup.h"

#include <limits>

using namespace fieldordertest;

namespace {

// Puts five players, seats 0 to 4, into the field order world. The tests build an order as raw
// message bytes, name its sender with From and execute it with Run. They then look at the objects,
// the player records, the recorded feedback and the traces.
class PlayerOrderTest : public FieldOrderWorld {
protected:
    void SetUp() override
    {
        FieldOrderWorld::SetUp();
        g_nHumanPlayers = 2;
        g_nComputerPlayers = 3;
    }
};

// Destroyed objects can still be in the player's list, so the state flag is tested and not the
// list's length. A player without objects also gives true, so a test has to place one first for
// the answer to mean anything.
bool AllDestroyed(int nPlayer)
{
    for (CGameObject* p = GetPlayerFirstObject(nPlayer); p; p = GetNextPlayerObject(p))
        if (!(p->State & STATE_DESTROYED)) return false;
    return true;
}

TEST_F(PlayerOrderTest, ResignCreditsEnemiesStillInTheGame)
{
    PlayNetworkGame();
    // Makes player 2 an ally of player 1, so the resignation must earn him nothing.
    g_GameRules.AddPlayerToTeam(g_GameRules.FindTeamOfPlayer(1), 2);
    Tank(0, 100.0f, 100.0f);
    Tank(1, 500.0f, 500.0f);            // 100 hit points
    Mover(1, 520.0f, 500.0f);           // 50
    Tank(2, 900.0f, 900.0f);
    g_aPlayers[3].m_bGone = 1;
    // Taken before the order, because the count drops as soon as the objects are destroyed.
    const int nObjectsBefore = g_aPlayers[1].m_nObjectCount;
    Run(From(1, PlayerBytes(CMD_RESIGN, 1)));

    struct Expect {
        int nPlayer;
        int32_t nKills, nLosses, nDealt, nReceived;
    };
    // Player 1 loses two units of 100 and 50 hit points. Each enemy still playing, 0 and 4, is
    // credited with both kills and all 150 points; the sum is not shared out. Player 1 books the
    // losses once, not once per enemy.
    const Expect expects[] = {
        {0, 2, 0, 150, 0},
        {1, 0, 2, 0, 150},
        {2, 0, 0, 0, 0},   // an ally
        {3, 0, 0, 0, 0},   // already out of the game
        {4, 2, 0, 150, 0},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.nPlayer);
        const CStatsSnapshot* pSnap = g_aPlayers[e.nPlayer].m_pLastSnapshot;
        ASSERT_NE(pSnap, nullptr) << "every player takes a snapshot";
        EXPECT_EQ(pSnap->anCounters[STAT_KILLS], e.nKills);
        EXPECT_EQ(pSnap->anCounters[STAT_LOSSES], e.nLosses);
        EXPECT_EQ(pSnap->anCounters[STAT_DAMAGE_DEALT], e.nDealt);
        EXPECT_EQ(pSnap->anCounters[STAT_DAMAGE_RECEIVED], e.nReceived);
    }
    EXPECT_EQ(g_aPlayers[1].m_bQuit, 1);
    EXPECT_TRUE(AllDestroyed(1));
    EXPECT_EQ(g_aPlayers[1].m_nObjectCount, nObjectsBefore - 2);
    // Only the objects of the resigning player go.
    EXPECT_FALSE(GetPlayerFirstObject(0)->State & STATE_DESTROYED);
}

TEST_F(PlayerOrderTest, DestroyAllPlayerObjectsCountsEachObjectOnce)
{
    Tank(0, 100.0f, 100.0f);
    CGameObject* pDying = Mover(0, 120.0f, 100.0f);
    Mover(0, 140.0f, 100.0f);
    Tank(1, 500.0f, 500.0f);
    pDying->Destroy();   // already in its destruction: its count went down with its notice
    // Read after the Destroy above, which has already lowered the count. Of the three objects two
    // are left to count, hence nBefore - 2; counting the dying one again would give nBefore - 3.
    const int nBefore = g_aPlayers[0].m_nObjectCount;
    DestroyAllPlayerObjects(0);
    EXPECT_TRUE(AllDestroyed(0));
    EXPECT_EQ(g_aPlayers[0].m_nObjectCount, nBefore - 2);
    EXPECT_FALSE(AllDestroyed(1));
    DestroyAllPlayerObjects(8);   // no such player: nothing
    DestroyAllPlayerObjects(-1);
}

TEST_F(PlayerOrderTest, PlayerLeavesOnlyThroughTheSessionsOwnSender)
{
    struct Case {
        const char* name;
        bool bNetwork;
        int nSender;
        bool bRuns;
    };
    // Without a network game the order simply runs. In a network game it runs for the host and is
    // refused from another player, even though both name the same player 1.
    const Case cases[] = {
        {"single player", false, 0, true},
        {"the host", true, 0, true},
        {"another player", true, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have destroyed the units and set the state flags, so each case
        // starts from a new world. The player counts are set again because the reset comes after
        // SetUp.
        ResetAllGlobals();
        StartWorld();
        g_nHumanPlayers = 2;
        g_nComputerPlayers = 2;
        if (c.bNetwork) {
            PlayNetworkGame();
            g_dpidHost = 100;
        }
        g_GameRules.m_Settings.m_nTimeSelect = 5;   // the selection phase waits for him
        Tank(1, 500.0f, 500.0f);
        Run(From(c.nSender, PlayerBytes(CMD_PLAYER_LEAVES, 1)));
        EXPECT_EQ(AllDestroyed(1), c.bRuns);
        // The flag is set for the leaving player so that the selection phase stops waiting for
        // him; a refused order must not set it.
        EXPECT_EQ((g_GameRules.m_adwPlayerState[1] & PSTATE_UNITS_ARRIVED) != 0, c.bRuns);
        EXPECT_EQ(g_aPlayers[1].m_bQuit, 0) << "leaving is not resigning";
    }
}

TEST_F(PlayerOrderTest, APlayerLeavesInsideTheNextSlice)
{
    Tank(1, 500.0f, 500.0f);
    // Sending only queues the order. It takes effect when the next slice runs, in step with the
    // other orders.
    SendPlayerLeaves(1);
    EXPECT_FALSE(AllDestroyed(1)) << "nothing happens on the way in";
    ASSERT_TRUE(RunOneSlice());
    EXPECT_TRUE(AllDestroyed(1));
}

TEST_F(PlayerOrderTest, ChatShowsNoMoreThanTheMessageHolds)
{
    struct Case {
        const char* name;
        int32_t nLength;
        std::string text;
        std::string shown;
    };
    // The line shown ends at the smallest of three limits: the stated length, the bytes the
    // message holds and the first zero byte. A length of 400 with two bytes of text shows two
    // characters. The last text is given its size of 5, as the literal would otherwise stop at its
    // zero.
    const Case cases[] = {
        {"whole text", 5, "hello", "hello"},
        {"length past the message", 400, "hi", "hi"},
        {"shorter length", 2, "hello", "he"},
        {"a zero byte ends the line", 5, std::string("ab\0cd", 5), "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Feedback.chat.clear();
        // The text starts at offset 16, after the length at offset 12, so "hello" makes a message
        // of 21 bytes. The size in the header is true in each case; only the stated text length
        // varies.
        std::vector<uint8_t> bytes = Message(CMD_CHAT, int32_t(16 + c.text.size()));
        WriteMessageI32(bytes.data(), 12, c.nLength);
        std::copy(c.text.begin(), c.text.end(), bytes.begin() + 16);
        Run(bytes);
        ASSERT_EQ(m_Feedback.chat.size(), 1u);
        EXPECT_EQ(m_Feedback.chat[0], c.shown);
    }
}

TEST_F(PlayerOrderTest, LosingTheLastFactorySwitchesItsBuildOptionsOff)
{
    const int nFactory = AddKind(0x60102);
    // Points the type lookup of player 0 at the new kind, so that the removal can tell whether
    // another factory of this type still stands.
    for (int t = 0; t < kSpecIndexTypeTables; ++t)
        if (g_anSpecIndexTypes[t] == 0x60102) g_aSpecIndexTables[t][0] = nFactory;
    // Standing buildings, as a finished construction leaves them.
    auto building = [&](uint16_t oi, float x) {
        const ObjectBirthMessage msg = MakeBirthMessage(oi, 0, nFactory, Vec3(x, 0.0f, 300.0f), 0.0f);
        return new CGameObject(&msg, &g_aUnitSpecs[0][nFactory]);
    };
    CGameObject* a = building(600, 300.0f);
    CGameObject* b = building(601, 600.0f);
    RemoveObjectById(a->m_oi);
    EXPECT_TRUE(m_Feedback.buttons.empty()) << "one of two is gone";
    // Only the removal of the second factory may report, once and with the type code of the lost
    // building.
    RemoveObjectById(b->m_oi);
    ASSERT_EQ(m_Feedback.buttons.size(), 1u);
    EXPECT_EQ(m_Feedback.buttons[0].first, 0x60102);
}

// Every order type of these groups: malformed bodies, ids and players out of range and
// foreign senders are refused (or their ids skipped) without a crash and without touching
// the world.
TEST_F(PlayerOrderTest, MalformedAndForeignOrdersLeaveTheWorldAlone)
{
    // In a single player game the sender would not matter in the same way; the foreign sender
    // cases need a network game with a host.
    PlayNetworkGame();
    g_dpidHost = 100;
    CArmed* pMine = Tank(0, 100.0f, 100.0f);
    CArmed* pTheirs = Tank(1, 300.0f, 300.0f);
    const uint16_t m = pMine->m_oi, t = pTheirs->m_oi;
    // Comparisons with NaN are false, so a plain range test can let it through. Infinity is tried
    // as well because it is a separate case.
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInf = std::numeric_limits<float>::infinity();

    // These helpers take the message by value and return the changed copy, so move and follow stay
    // intact for all the cases.
    auto withI32 = [](std::vector<uint8_t> b, size_t nOffset, int32_t n) {
        WriteMessageI32(b.data(), nOffset, n);
        return b;
    };
    auto withF32 = [](std::vector<uint8_t> b, size_t nOffset, float f) {
        WriteMessageF32(b.data(), nOffset, f);
        return b;
    };
    auto withU16 = [](std::vector<uint8_t> b, size_t nOffset, uint16_t n) {
        WriteMessageU16(b.data(), nOffset, n);
        return b;
    };
    // The size at offset 4 is changed along with the buffer. The header therefore agrees with the
    // length, and the refusal has to come from the order's own check of its body.
    auto truncated = [](std::vector<uint8_t> b, int32_t nSize) {
        b.resize(size_t(nSize));
        WriteMessageI32(b.data(), 4, nSize);
        return b;
    };
    auto grown = [](std::vector<uint8_t> b, int32_t nExtra) {
        b.resize(b.size() + size_t(nExtra));
        WriteMessageI32(b.data(), 4, int32_t(b.size()));
        return b;
    };
    // Holds one id, with the count at offset 28. Writing 5 there claims four ids that are not in
    // the message.
    const std::vector<uint8_t> move = MoveBytes(Vec3(900.0f, 0.0f, 900.0f), 2, {m});
    // A fixed layout with room for 220 units: count at 24, ids from 26, offsets from 26 + 220 * 2
    // = 466, end at 466 + 220 * 8 = 2226. So 2225 is one byte short, and a count of 221 is one too
    // many.
    const std::vector<uint8_t> follow = FollowBytes(Vec3(900.0f, 0.0f, 900.0f), {{m, 0.0f, 0.0f}});

    struct Case {
        const char* name;
        int nSender;
        std::vector<uint8_t> bytes;
        bool bTraced;   // the refusal is traced (skipped ids are traced too)
    };
    // IdMessage takes the offsets of the count and of the first id, so overwriting the count's
    // offset forges the count. The player value 0x10000 has a low half of 0, a valid seat, so it
    // is refused only if the whole value is checked. Rows with sender 1 are well formed but name
    // what belongs to seat 0 or is left to the host.
    const Case cases[] = {
        {"15 shorter than its list", 0, truncated(move, 20), true},
        {"15 count past its ids", 0, withU16(move, 28, 5), true},
        {"15 oversized", 0, grown(move, 64), true},
        {"15 position not a number", 0, withF32(move, 12, fNaN), true},
        {"15 id 8192", 0, MoveBytes(Vec3(1.0f, 0.0f, 1.0f), 0, {8192}), true},
        {"15 another seat's unit", 1, move, true},
        {"11 a byte short", 0, truncated(follow, 2225), true},
        {"11 count past 220", 0, withU16(follow, 24, 221), true},
        {"11 offset infinite", 0, withF32(follow, 466, fInf), true},
        {"11 id 9000", 0, withU16(follow, 26, 9000), true},
        {"11 another seat's unit", 1, follow, false},
        {"12 speed infinite", 0, withF32(IdMessage(CMD_SET_SPEED_LIMIT, 16, 18, {m}), 12, fInf), true},
        {"34 move type 7", 0, ValueBytes(CMD_SET_MOVE_TYPE, 7, {m}), true},
        {"103 value -1", 0, ValueBytes(CMD_SET_MOVE_VALUE, -1, {m}), true},
        {"32 short", 0, truncated(ValueBytes(CMD_SET_PATH_MODE, 1, {m}), 16), true},
        {"5 count past its ids", 0, withU16(IdMessage(CMD_STOP_FOLLOWING, 12, 14, {m}), 12, 300), true},
        {"26 another seat's unit", 1, IdMessage(CMD_CANCEL, 12, 14, {m}), true},
        {"36 not a number", 0, withF32(IdMessage(CMD_ADD_WAYPOINT, 28, 30, {m}), 20, fNaN), true},
        {"99 short", 0, truncated(IdMessage(CMD_FORMATION_PLACE, 13, 15, {m}), 14), true},
        {"100 point not a number", 0, withF32(IdMessage(CMD_GROUP_ORDER, 12, 28, {m}), 16, fNaN), true},
        {"23 target 9000", 0, withU16(IdMessage(CMD_ATTACK, 18, 20, {m}), 12, 9000), true},
        {"23 another seat's unit", 1, withU16(IdMessage(CMD_ATTACK, 18, 20, {m}), 12, t), true},
        {"24 not a number", 0, withF32(IdMessage(CMD_GOTO_OR_UNLOAD, 24, 26, {m}), 16, fNaN), true},
        {"35 stance 9", 0, withI32(IdMessage(CMD_SET_ATTACK_MODE, 20, 22, {m}), 16, 9), true},
        {"105 oversized", 0, grown(IdMessage(CMD_KAMIKAZE_TOGGLE, 12, 14, {m}), 6), true},
        {"113 attack mode -1", 0, withI32(IdMessage(CMD_SET_ATTACK_MODE_EX, 21, 23, {m}), 17, -1), true},
        {"104 player 9", 0, PlayerBytes(CMD_RESIGN, 9), true},
        {"104 player in the high half", 0, PlayerBytes(CMD_RESIGN, 0x10000), true},
        {"104 for another player", 0, PlayerBytes(CMD_RESIGN, 1), true},
        {"104 short", 0, truncated(PlayerBytes(CMD_RESIGN, 0), 14), true},
        {"98 negative length", 0, withI32(Message(CMD_CHAT, 20), 12, -1), true},
        {"98 short", 0, Message(CMD_CHAT, 14), true},
        {"123 player 9", 0, PlayerBytes(CMD_PLAYER_LEAVES, 9), true},
        {"123 not from the host", 1, PlayerBytes(CMD_PLAYER_LEAVES, 0), true},
        {"123 oversized", 0, grown(PlayerBytes(CMD_PLAYER_LEAVES, 1), 4), true},
    };
    // One baseline serves all cases, because none may change the world. If one does, the cases
    // after it fail as well, so the first failure is the one to look at.
    const auto before = WorldChecksums();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Traces and feedback are emptied for each case, so that a trace from an earlier refusal
        // cannot satisfy the check below.
        Traces().clear();
        m_Feedback = Feedback();
        Run(From(c.nSender, c.bytes));
        EXPECT_EQ(WorldChecksums(), before);
        if (c.bTraced) {
            EXPECT_FALSE(Traces().empty());
        }
        EXPECT_TRUE(m_Feedback.chat.empty());
        // All seats are looked at, not just the sender's, since a forged resignation could name
        // any player.
        for (int p = 0; p < kPlayerCount; ++p) EXPECT_EQ(g_aPlayers[p].m_bQuit, 0);
    }
}

} // namespace
