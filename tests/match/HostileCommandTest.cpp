// Commands that a hostile machine of a network match may send: the match's slice length and
// speed or a speed limit from a guest, births, stores filled from another machine, points that
// are not numbers or lie far off the map. Each is refused with a trace and the world
// stays as it was; the host's own settings stay within their bounds.

#include "FieldOrderTestWorld.h"
#include "../support/RecordedCommands.h"

#include "match/CommandDispatch.h"
#include "match/GameClock.h"

#include <cstdint>
#include <limits>

using namespace fieldordertest;

namespace {

// Field order world with two human players, in which a test switches between single player and a
// network game hosted by player 0. Commands go in as raw bytes, stamped with a sender by From
// where the case is a network one, and the tests then look at the world and at the traces.
class HostileCommandTest : public FieldOrderWorld {
protected:
    void SetUp() override
    {
        FieldOrderWorld::SetUp();
        g_nHumanPlayers = 2;
    }
    void TearDown() override
    {
        // The host's id is a global that would outlive the test, so it is cleared before the base
        // class takes its world down.
        g_dpidHost = kNoNetworkId;
        FieldOrderWorld::TearDown();
    }

    // A network game whose host is player 0 (id 100).
    void PlayHostedGame()
    {
        PlayNetworkGame();
        g_dpidHost = 100;
    }

    // True while the slice length, its interval and the speed all hold their starting values. The
    // commands of the host-only test carry other values (400 and 20, or a speed of 1.5 or 2.0), so
    // one that ran makes this false.
    static bool ClockAsAtStart()
    {
        return g_nSliceLength == 300 && g_nSliceReviewInterval == 10 && g_fGameSpeed == 1.0f;
    }
};

TEST_F(HostileCommandTest, TheSliceLengthAndTheSpeedComeOnlyFromTheHost)
{
    struct Case {
        const char* name;
        bool bNetwork;
        int nSender;   // the player whose id the transport stamped; 9 is an id of nobody
        std::vector<uint8_t> bytes;
        bool bRuns;
    };
    const Case cases[] = {
        {"45 single player", false, 0, SliceLengthBytes(400, 20), true},
        {"45 from the host", true, 0, SliceLengthBytes(400, 20), true},
        {"45 from a guest", true, 1, SliceLengthBytes(400, 20), false},
        {"45 from a guest, 149653 ms", true, 1, SliceLengthBytes(149653, 10), false},
        {"45 from an id of nobody", true, 9, SliceLengthBytes(400, 20), false},
        {"50 single player", false, 0, SpeedBytes(2.0f), true},
        {"50 from the host", true, 0, SpeedBytes(2.0f), true},
        {"50 from a guest", true, 1, SpeedBytes(2.0f), false},
        {"50 from an id of nobody", true, 9, SpeedBytes(1.5f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the starting clock and outside a network game; otherwise a change
        // that ran in an earlier case would count as this one's.
        ResetGameClock();
        g_bNetworkGame = 0;
        if (c.bNetwork) PlayHostedGame();
        Traces().clear();
        Run(c.bNetwork ? From(c.nSender, c.bytes) : c.bytes);
        EXPECT_EQ(!ClockAsAtStart(), c.bRuns);
        EXPECT_EQ(Traced("not sent by the host"), !c.bRuns);
    }
}

// In a network game the limit needs both a host as sender and a unit of his own: the host is
// refused for the guest's unit, and the guest even for his own.
TEST_F(HostileCommandTest, ASpeedLimitComesOnlyFromTheHost)
{
    CMoveable* pHosts = Mover(0, 100.0f, 100.0f);
    CMoveable* pGuests = Mover(1, 200.0f, 100.0f);
    // The limit is a float at offset 12, ahead of the id count at 16 and the ids from 18.
    auto limit = [](uint16_t oi) {
        std::vector<uint8_t> b = IdMessage(CMD_SET_SPEED_LIMIT, 16, 18, {oi});
        WriteMessageF32(b.data(), 12, 12.5f);
        return b;
    };
    struct Case {
        const char* name;
        bool bNetwork;
        int nSender;
        CMoveable* pUnit;
        bool bRuns;
    };
    const Case cases[] = {
        {"single player, his unit", false, 0, pHosts, true},
        {"the host, his unit", true, 0, pHosts, true},
        {"the host, the guest's unit", true, 0, pGuests, false},
        {"a guest, his own unit", true, 1, pGuests, false},
        {"a guest, the host's unit", true, 1, pHosts, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_bNetworkGame = 0;
        if (c.bNetwork) PlayHostedGame();
        // The cases share two units, so the limit goes back to -1 each time; a 12.5 left by an
        // earlier case would pass for this one's.
        c.pUnit->m_Navigator.m_fSpeedLimit = -1.0f;
        Run(c.bNetwork ? From(c.nSender, limit(c.pUnit->m_oi)) : limit(c.pUnit->m_oi));
        EXPECT_EQ(c.pUnit->m_Navigator.m_fSpeedLimit == 12.5f, c.bRuns);
    }
}

// Length and interval are taken up to and including 10000 ms and 100 slices; one more of either is
// refused. Speeds are taken from 1.0 to 2.5 in steps of a tenth, so 1.05 is refused although it
// lies between the ends. A refused command leaves all three clock values at their start.
TEST_F(HostileCommandTest, TheHostsSliceLengthAndSpeedStayWithinTheirBounds)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool bTaken;
        int32_t nLength;     // the clock after it
        int32_t nInterval;
        float fSpeed;
    };
    const Case cases[] = {
        {"45 ten seconds, review every 100 slices", SliceLengthBytes(10000, 100), true, 10000, 100, 1.0f},
        {"45 a millisecond past ten seconds", SliceLengthBytes(10001, 10), false, 300, 10, 1.0f},
        {"45 the largest length", SliceLengthBytes(std::numeric_limits<int32_t>::max(), 10), false, 300, 10, 1.0f},
        {"45 negative", SliceLengthBytes(-300, 10), false, 300, 10, 1.0f},
        {"45 review interval 101", SliceLengthBytes(400, 101), false, 300, 10, 1.0f},
        // The mean of nine 300s and 300 / 1.0 x the speed.
        {"50 1.0", SpeedBytes(1.0f), true, 300, 10, 1.0f},
        {"50 1.5", SpeedBytes(1.5f), true, 315, 10, 1.5f},
        {"50 2.5", SpeedBytes(2.5f), true, 345, 10, 2.5f},
        {"50 0.9", SpeedBytes(0.9f), false, 300, 10, 1.0f},
        {"50 2.6", SpeedBytes(2.6f), false, 300, 10, 1.0f},
        {"50 between two tenths", SpeedBytes(1.05f), false, 300, 10, 1.0f},
        {"50 1e30", SpeedBytes(1e30f), false, 300, 10, 1.0f},
        {"50 negative infinity", SpeedBytes(-kInf), false, 300, 10, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected lengths assume a history of plain 300s: at speed 1.5 the new entry is 450,
        // and (9 * 300 + 450) / 10 gives 315. Without the reset, the 315 of that case would enter
        // the mean of the next.
        ResetGameClock();
        Traces().clear();
        Run(c.bytes);
        EXPECT_EQ(g_nSliceLength, c.nLength);
        EXPECT_EQ(g_nSliceReviewInterval, c.nInterval);
        EXPECT_EQ(g_fGameSpeed, c.fSpeed);
        EXPECT_EQ(Traced("refused"), !c.bTaken);
    }
}

TEST_F(HostileCommandTest, SpeedChangesNeverAverageASlicePastTenSeconds)
{
    // Ten-second slices, the speed switched between its ends each time: the history would
    // average 25000 and 4000 ms.
    ResetGameClock();
    // Even rounds go to 2.5 and odd ones back to 1.0, so the new entry is 10000 * 2.5 = 25000 or
    // 10000 / 2.5 = 4000. Since these average 14500, the limit has to step in, and the length is
    // checked after every pair of commands.
    for (int i = 0; i < 24; ++i) {
        Run(SliceLengthBytes(10000, 10));
        Run(SpeedBytes(i % 2 ? 1.0f : 2.5f));
        ASSERT_LE(g_nSliceLength, kMaxSliceLength) << "after change " << i;
    }
    // Shows that the limit was really reached and refused a change, rather than the lengths having
    // stayed low by themselves.
    EXPECT_TRUE(Traced("refused: a slice would last"));
}

// The first three cases carry an ordinary position, so the refusal rests on the command type alone
// and holds for single player and the host too.
TEST_F(HostileCommandTest, ABirthIsNeverTakenAsACommand)
{
    struct Case {
        const char* name;
        bool bNetwork;
        int nSender;
        float x;
    };
    const Case cases[] = {
        {"single player", false, 0, 400.0f}, {"the host", true, 0, 400.0f},  {"a guest", true, 1, 400.0f},
        {"a guest, NaN", true, 1, kNaN},     {"a guest, infinite", true, 1, kInf}, {"a guest, 1e10", true, 1, 1e10f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_bNetworkGame = 0;
        if (c.bNetwork) PlayHostedGame();
        // The id lies in the sender's own range (5 for player 0), so the refusal cannot come from
        // naming another player's object.
        const uint16_t oi = uint16_t(c.nSender * kObjectIdsPerPlayer + 5);
        const std::vector<uint8_t> bytes = BirthBytes(oi, c.nSender, kSpecArmed, c.x, 400.0f);
        const int32_t nObjects = g_nObjects;
        Traces().clear();
        Run(c.bNetwork ? From(c.nSender, bytes) : bytes);
        EXPECT_FALSE(IsValidObjectId(oi));
        EXPECT_EQ(g_nObjects, nObjects);
        EXPECT_TRUE(Traced("births happen inside the slice"));
    }
}

// A command that carries a point (at nPoint), zeroed but for what makes it valid for player
// 0 in this world.
struct PointCommand {
    const char* name;
    std::vector<uint8_t> bytes;
    size_t nPoint;
};

std::vector<uint8_t> PlanRouteBytes()
{
    std::vector<uint8_t> bytes = IdMessage(CMD_PLAN_ROUTE, 96, 98, {});
    WriteMessageF32(bytes.data(), 92, -1.0f);
    return bytes;
}

// Each entry gives the offset where x, y and z begin. Command 121 carries two points and is listed
// twice, so that each is tried alone while the other stays at zero, which is on the map. The truck
// order needs the id of a real truck of player 0.
std::vector<PointCommand> PointCommands(uint16_t oiTruck)
{
    std::vector<uint8_t> truckOrder = Message(CMD_TRUCK_ORDER, 42);
    WriteMessageU16(truckOrder.data(), 12, oiTruck);
    std::vector<uint8_t> groupOrder = IdMessage(CMD_GROUP_ORDER, 12, 28, {});
    // A group mode of 0, as the zeroed bytes would have it, is refused in its own right and would
    // hide the result of the point check.
    WriteMessageU16(groupOrder.data(), 14, 1);
    // (Command 96 places ground units before the match and keeps them on the map itself.)
    return {
        {"15 move", IdMessage(CMD_MOVE_TO, 28, 30, {}), 12},
        {"36 waypoint", IdMessage(CMD_ADD_WAYPOINT, 28, 30, {}), 12},
        {"11 formation", Message(CMD_FOLLOW_FORMATION, 466), 12},
        {"38 plan route", PlanRouteBytes(), 12},
        {"100 group order", groupOrder, 16},
        {"24 go or unload", IdMessage(CMD_GOTO_OR_UNLOAD, 24, 26, {}), 12},
        {"80 mine point", IdMessage(CMD_MINE_LAYER_PLACE, 24, 26, {}), 12},
        {"71 purchase", Message(CMD_BUY_UNIT, 68), 34},
        {"81 computer purchase", Message(CMD_BUY_UNIT_AI, 34), 18},
        {"121 purchase at the door", Message(CMD_BUY_UNIT_B, 64), 24},
        {"121 its building site", Message(CMD_BUY_UNIT_B, 64), 36},
        {"89 truck order", truckOrder, 14},
    };
}

TEST_F(HostileCommandTest, EveryPointOfACommandIsFiniteAndNearTheMap)
{
    // The world is 0..3000 on both axes; aircraft fly past its edges, and points as far off
    // it again as it is wide are taken.
    const uint16_t oiTruck = Mover(0, 500.0f, 500.0f)->m_oi;
    struct Point {
        const char* name;
        float x, y, z;
        bool bTaken;
    };
    // The map is 3000 wide, so x and z may run from -3000 to 6000 inclusive, and half a unit
    // beyond is refused. For y the table asks only that it be finite: -40 passes, NaN and infinity
    // do not.
    const Point points[] = {
        {"inside", 1500.0f, 12.0f, 1500.0f, true},
        {"on the low edges", 0.0f, 0.0f, 0.0f, true},
        {"just off the map", -0.5f, -40.0f, 3000.5f, true},
        {"a map's width off both ends", -3000.0f, 0.0f, 6000.0f, true},
        {"x just beyond that", -3000.5f, 0.0f, 1500.0f, false},
        {"z just beyond that", 1500.0f, 0.0f, 6000.5f, false},
        {"x 1e10", 1e10f, 0.0f, 1500.0f, false},
        {"z -1e10", 1500.0f, 0.0f, -1e10f, false},
        {"x NaN", kNaN, 0.0f, 1500.0f, false},
        {"y NaN", 1500.0f, kNaN, 1500.0f, false},
        {"z infinite", 1500.0f, 0.0f, kInf, false},
        {"y infinite", 1500.0f, -kInf, 1500.0f, false},
    };
    // Crosses 12 points with 12 command points, 144 cases in all. They are only validated, not
    // run, so no case changes the world for the next.
    for (const PointCommand& c : PointCommands(oiTruck)) {
        for (const Point& p : points) {
            SCOPED_TRACE(std::string(c.name) + ", " + p.name);
            std::vector<uint8_t> bytes = c.bytes;
            WritePoint(bytes, c.nPoint, Vec3(p.x, p.y, p.z));
            std::vector<uint8_t> out;
            Traces().clear();
            const CommandVerdict verdict = ValidateCommand(reinterpret_cast<const CGameMessage*>(bytes.data()), out);
            EXPECT_EQ(verdict == CommandVerdict::Run, p.bTaken);
            // A command that is taken must leave no trace at all, and a refused one must leave at
            // least one.
            EXPECT_EQ(Traces().empty(), p.bTaken);
        }
    }
}

// The group order and the go-to-or-unload order of another machine: the ids of units not its
// own are skipped, a count past the message and a group mode outside 1..3 refuse it.
TEST_F(HostileCommandTest, ForgedGroupAndGoToOrders)
{
    PlayHostedGame();
    const uint16_t oiHosts = Mover(0, 500.0f, 500.0f)->m_oi;
    const uint16_t oiGuests = Mover(1, 600.0f, 500.0f)->m_oi;
    // Count at 12, mode at 14, point at 16 and ids from 28. The point lies on the map, so a
    // refusal can only come from the mode, the count or the ids.
    auto group = [](uint16_t nMode, std::vector<uint16_t> ids) {
        std::vector<uint8_t> b = IdMessage(CMD_GROUP_ORDER, 12, 28, ids);
        WriteMessageU16(b.data(), 14, nMode);
        WritePoint(b, 16, Vec3(700.0f, 0.0f, 700.0f));
        return b;
    };
    auto gotoOrder = [](std::vector<uint16_t> ids) {
        std::vector<uint8_t> b = IdMessage(CMD_GOTO_OR_UNLOAD, 24, 26, ids);
        WritePoint(b, 12, Vec3(700.0f, 0.0f, 700.0f));
        return b;
    };
    // Changes the count after the message is built, so its size still fits the old one. The group
    // order with one id is 30 bytes long, while a count of 3 would need 28 + 3 * 2 = 34.
    auto counted = [](std::vector<uint8_t> b, size_t nOffset, uint16_t n) {
        WriteMessageU16(b.data(), nOffset, n);
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool bRuns;
        std::vector<uint16_t> kept;   // the ids left when it runs
        const char* pszTrace;
    };
    // A foreign id is cut out and traced, but the order still runs with what is left, even with no
    // ids at all. A wrong count or mode drops the whole command instead.
    const Case cases[] = {
        {"100 the guest's own", group(2, {oiGuests}), true, {oiGuests}, nullptr},
        {"100 naming the host's unit", group(1, {oiHosts, oiGuests}), true, {oiGuests}, "is not the sender's"},
        {"100 count past its size", counted(group(1, {oiGuests}), 12, 3), false, {}, "count does not match its size"},
        {"100 mode 4", group(4, {oiGuests}), false, {}, "group order mode out of range"},
        {"100 mode 0", group(0, {oiGuests}), false, {}, "group order mode out of range"},
        {"24 the guest's own", gotoOrder({oiGuests}), true, {oiGuests}, nullptr},
        {"24 naming the host's unit", gotoOrder({oiHosts}), true, {}, "is not the sender's"},
        {"24 count past its size", counted(gotoOrder({oiGuests}), 24, 101), false, {}, "count does not match its size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = From(1, c.bytes);
        std::vector<uint8_t> out;
        Traces().clear();
        const CommandVerdict verdict = ValidateCommand(reinterpret_cast<const CGameMessage*>(bytes.data()), out);
        EXPECT_EQ(verdict == CommandVerdict::Run, c.bRuns);
        if (c.pszTrace) {
            EXPECT_TRUE(Traced(c.pszTrace));
        }
        // The validated copy in out is looked at only for a command that runs; a refused one has
        // no list of ids to compare.
        if (!c.bRuns) continue;
        const bool bGroup = ReadMessageI32(out.data(), 0) == CMD_GROUP_ORDER;
        // The two orders place their lists differently: the group order has its count ahead of the
        // point and its ids after it, the go-to order has both after the point.
        const size_t nCount = bGroup ? 12 : 24, nIds = bGroup ? 28 : 26;
        std::vector<uint16_t> kept;
        for (uint16_t i = 0; i < ReadMessageU16(out.data(), nCount); ++i) kept.push_back(ReadMessageU16(out.data(), nIds + 2 * i));
        EXPECT_EQ(kept, c.kept);
    }
}

TEST_F(HostileCommandTest, AComputerPlayersOrderFarOffTheMapIsNeitherRecordedNorRun)
{
    // A static can be counted up by the handler without a capture. It is set to 0 separately
    // because it keeps its value if the test is repeated in the same process.
    static int s_nRun = 0;
    s_nRun = 0;
    RecordedCommands recorded;
    const CommandHandler count = [](const CGameMessage*) { ++s_nRun; };
    // On this map x may reach 6000, so 6100 is refused here and 5900 is taken below.
    std::vector<uint8_t> move = MoveBytes(Vec3(6100.0f, 0.0f, 100.0f), 0, {});
    EXPECT_FALSE(GiveComputerOrder(reinterpret_cast<const CGameMessage*>(move.data()), count));
    EXPECT_TRUE(Traced("position not finite or far off the map"));
    EXPECT_TRUE(recorded.All().empty());
    EXPECT_EQ(s_nRun, 0);
    // Its playback would have refused it: the same order near the map is recorded and runs.
    move = MoveBytes(Vec3(5900.0f, 0.0f, 100.0f), 0, {});
    // The accepted order gives the counterpart: it is recorded once and its handler runs once, so
    // the empty record and the zero count above came from the refusal.
    EXPECT_TRUE(GiveComputerOrder(reinterpret_cast<const CGameMessage*>(move.data()), count));
    EXPECT_EQ(recorded.Types(), std::vector<int32_t>{CMD_MOVE_TO});
    EXPECT_EQ(s_nRun, 1);
}

} // namespace
