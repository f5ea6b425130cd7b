// The movement orders: moves with and without spread, following in formation, formation
// places, waypoints, the unit settings and the cancel order.

#include "FieldOrderTestWorld.h"

#include "match/MovementOrders.h"
#include "movement/FollowerList.h"
#include "movement/Path.h"
#include "objects/ConstructionTruck.h"

#include <cmath>

using namespace fieldordertest;

namespace {

// Checks movement orders by building them as raw message bytes, running them through the shared
// test world and then reading the result straight from the units' navigators. The tests look at
// path targets and step types, leader and formation links, and the radio calls and markers
// gathered in m_Feedback. Most tests loop over a table of cases inside one world, so units, rules
// and feedback carry over from case to case unless the loop sets, resets or clears them. The last
// test needs no world and calls GetMoveDestination directly.
class MovementOrderTest : public FieldOrderWorld {};

// Height is left out, so a target whose y differs from the ordered point still counts as reached.
float DistanceXZ(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Counts only the first nSteps entries of the path, the part in use, so a unit without steps gives
// 0.
int StepsOfType(const CMoveable* p, int32_t nType)
{
    int n = 0;
    for (int i = 0; i < p->m_Navigator.m_path.nSteps; ++i)
        if (p->m_Navigator.m_path.pSteps[i].Type == nType) ++n;
    return n;
}
int Pending(const CMoveable* p) { return StepsOfType(p, STEP_PENDING); }

// In spread mode 2 a unit's target is the ordered point plus its offset from the group's centre.
// The centre is the mean of the listed positions: x (100 + 160 + 100) / 3 = 120 and z (100 + 100 +
// 190) / 3 = 130. Unit a is therefore offset by (-20, -30) and ends at (980, 1470). In modes 0 and
// 1 the units share the exact point.
TEST_F(MovementOrderTest, SpreadModeTwoKeepsTheGroupsOffsets)
{
    struct Case {
        const char* name;
        int32_t nSpread;
        bool bThirdOutOfFuel;
    };
    const Case cases[] = {
        {"spread 2", 2, false},
        {"spread 0 sends everyone to the point", 0, false},
        {"spread 1 likewise", 1, false},
        {"a unit out of fuel counts in the centre but stays", 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The world is built anew for each case, before any unit is placed, so the three movers
        // stand alone at the positions the centre is worked out from.
        ResetAllGlobals();
        StartWorld();
        CMoveable* a = Mover(0, 100.0f, 100.0f);
        CMoveable* b = Mover(0, 160.0f, 100.0f);
        CMoveable* d = Mover(0, 100.0f, 190.0f);
        // The fuel flag must be set before the order runs. The unit still pulls the centre to
        // (120, 130); if it were left out, the centre of a and b would be (130, 100) and their
        // expected targets would shift.
        d->m_bOutOfFuel = c.bThirdOutOfFuel ? 1 : 0;
        // Centre (120, 130) whichever unit moves.
        const Vec3 vTarget(1000.0f, 0.0f, 1500.0f);
        Run(MoveBytes(vTarget, c.nSpread, {a->m_oi, b->m_oi, d->m_oi}));
        const Vec3 vA = Target(a), vB = Target(b), vD = Target(d);
        if (c.nSpread == 2) {
            EXPECT_FLOAT_EQ(vA.x, 980.0f);
            EXPECT_FLOAT_EQ(vA.z, 1470.0f);
            EXPECT_FLOAT_EQ(vB.x, 1040.0f);
            EXPECT_FLOAT_EQ(vB.z, 1470.0f);
        } else {
            EXPECT_EQ(DistanceXZ(vA, vTarget), 0.0f);
            EXPECT_EQ(DistanceXZ(vB, vTarget), 0.0f);
        }
        // A unit that got no order reports its own position as its target, which is how the test
        // sees that it stays.
        if (c.bThirdOutOfFuel) {
            EXPECT_EQ(DistanceXZ(vD, d->vWorldPos), 0.0f) << "no order for a unit out of fuel";
        } else if (c.nSpread == 2) {
            EXPECT_FLOAT_EQ(vD.x, 980.0f);
            EXPECT_FLOAT_EQ(vD.z, 1560.0f);
        }
        ASSERT_FALSE(m_Feedback.radio.empty());
        EXPECT_EQ(m_Feedback.radio.back().first, 2);
        m_Feedback.radio.clear();
    }
}

// The construction mode alone decides whether the truck obeys: the two cases are otherwise built
// alike. A move order and a follow order are both tried, since each has to respect the mode.
TEST_F(MovementOrderTest, ATruckRaisingItsBuildingIgnoresMoveAndFollowOrders)
{
    const int nTruck = AddKind(0x202);
    const int nDepot = AddKind(0x60101);
    struct Case {
        const char* name;
        int32_t nMode;
        bool bMoves;
    };
    const Case cases[] = {
        {"waiting for its site", TRUCK_WAITING, true},
        {"growing its building", TRUCK_GROWING, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The id is derived from the mode so that the second truck does not reuse the id of the
        // first, which is still in the world.
        const uint16_t oi = uint16_t(700 + c.nMode);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, 0, nTruck, Vec3(100.0f, 0.0f, 100.0f), 0.0f);
        const ObjectBirthMessage building = MakeBirthMessage(kNoObject, 0, nDepot, Vec3(), 0.0f);
        auto* pTruck = new ConstructionTruck(&msg, &g_aUnitSpecs[0][nTruck], &building, &g_aUnitSpecs[0][nDepot]);
        pTruck->m_nConstructionMode = c.nMode;
        const Vec3 vTarget(900.0f, 0.0f, 900.0f);
        Run(MoveBytes(vTarget, 0, {oi}));
        // Compares two truth values: the target must lie exactly on the point when the truck may
        // move, and must not when it is raising its building.
        EXPECT_EQ(DistanceXZ(Target(pTruck), vTarget) == 0.0f, c.bMoves);
        // A list with a single unit makes that unit a leader, so an obedient truck owns a
        // formation even though nobody follows it.
        Run(FollowBytes(vTarget, {{oi, 0.0f, 0.0f}}));
        EXPECT_EQ(pTruck->m_Navigator.m_pFormation != nullptr, c.bMoves);
    }
}

// A plain move order keeps the follower's link if the leader is moved by the same order, and cuts
// it otherwise. In both cases the follower receives a path of its own to the point.
TEST_F(MovementOrderTest, FollowersKeepTheirLeaderOnlyWhenItIsListed)
{
    struct Case {
        const char* name;
        bool bLeaderListed;
    };
    for (const Case& c : {Case{"leader listed", true}, Case{"leader not listed", false}}) {
        SCOPED_TRACE(c.name);
        CMoveable* pLeader = Mover(0, 300.0f, 300.0f);
        CMoveable* pFollower = Mover(0, 300.0f, 270.0f);
        Run(FollowBytes(Vec3(500.0f, 0.0f, 500.0f), {{pLeader->m_oi, 0.0f, 0.0f}, {pFollower->m_oi, 0.0f, -30.0f}}));
        // Asserted first, because the checks after the move order mean nothing unless the link
        // existed before it.
        ASSERT_EQ(pFollower->m_Navigator.m_pLeader, pLeader);
        // The follower comes before its leader in the list, so the link can only survive if the
        // leader is looked for in the whole list and not just among the units already handled.
        std::vector<uint16_t> ids = {pFollower->m_oi};
        if (c.bLeaderListed) ids.push_back(pLeader->m_oi);
        Run(MoveBytes(Vec3(900.0f, 0.0f, 900.0f), 0, ids));
        if (c.bLeaderListed) {
            EXPECT_EQ(pFollower->m_Navigator.m_pLeader, pLeader);
            EXPECT_EQ(pFollower->m_Navigator.m_mt, MOVE_FOLLOW);
        } else {
            EXPECT_EQ(pFollower->m_Navigator.m_pLeader, nullptr);
            EXPECT_EQ(pFollower->m_Navigator.m_mt, MOVE_NORMAL);
            // The list node has to go together with the leader pointer, or the unit would still
            // refer to a place in a formation it has left.
            EXPECT_EQ(pFollower->m_Navigator.m_pFollowerNode, nullptr);
        }
        EXPECT_EQ(DistanceXZ(Target(pFollower), Vec3(900.0f, 0.0f, 900.0f)), 0.0f) << "the follower gets its own move";
    }
}

// The first unit in the message becomes the leader and owns the formation; the others point to it
// and keep the offsets sent with them. Unit d is listed before b on purpose, so that the order of
// the nodes can't simply come from the order of the message.
TEST_F(MovementOrderTest, FollowFormationSetsLeaderAndOffsets)
{
    CMoveable* a = Mover(0, 300.0f, 300.0f);
    CMoveable* b = Mover(0, 320.0f, 280.0f);
    CMoveable* d = Mover(0, 280.0f, 250.0f);
    CMoveable* pOther = Mover(1, 300.0f, 350.0f);
    const Vec3 vPoint(700.0f, 0.0f, 700.0f);
    Run(FollowBytes(vPoint, {{a->m_oi, 0.0f, 0.0f},
                             {pOther->m_oi, 5.0f, 5.0f},
                             {d->m_oi, -20.0f, -50.0f},
                             {b->m_oi, 20.0f, -20.0f}}));

    CFollowerList* pFormation = a->m_Navigator.m_pFormation;
    ASSERT_NE(pFormation, nullptr);
    EXPECT_EQ(pFormation->m_pLeader, a);
    EXPECT_EQ(a->m_Navigator.m_pLeader, nullptr);
    EXPECT_EQ(a->m_Navigator.m_mt, MOVE_FOLLOW);
    struct Expect {
        CMoveable* pUnit;
        float dx, dz;
    };
    // The offsets are compared exactly, since they are taken over from the message without any
    // arithmetic.
    for (const Expect& e : {Expect{b, 20.0f, -20.0f}, Expect{d, -20.0f, -50.0f}}) {
        EXPECT_EQ(e.pUnit->m_Navigator.m_pLeader, a);
        EXPECT_EQ(e.pUnit->m_Navigator.m_vFollowOffset.x, e.dx);
        EXPECT_EQ(e.pUnit->m_Navigator.m_vFollowOffset.z, e.dz);
        ASSERT_NE(e.pUnit->m_Navigator.m_pFollowerNode, nullptr);
        EXPECT_EQ(e.pUnit->m_Navigator.m_pFollowerNode->pFollower, e.pUnit);
    }
    // Nodes are filed by their octagonal length: b (30) before d (60).
    ASSERT_NE(pFormation->m_pFirst, nullptr);
    // The octagonal length is the longer side plus half the shorter: b at (20, -20) gives 20 + 10
    // = 30, d at (-20, -50) gives 50 + 10 = 60.
    EXPECT_EQ(pFormation->m_pFirst->pFollower, b);
    EXPECT_EQ(pOther->m_Navigator.m_mt, MOVE_NORMAL) << "a unit the sender may not order stays out";
    // Three markers for four listed units: the other player's unit gets none, and the group as a
    // whole makes one radio call.
    EXPECT_EQ(m_Feedback.markers, std::vector<int>({9, 9, 9}));
    ASSERT_EQ(m_Feedback.radio.size(), 1u);
    EXPECT_EQ(m_Feedback.radio[0].first, 2);

    // A second follow order: the old formation is given up, not orphaned.
    Run(FollowBytes(vPoint, {{b->m_oi, 0.0f, 0.0f}, {a->m_oi, 0.0f, -20.0f}}));
    EXPECT_EQ(b->m_Navigator.m_pLeader, nullptr);
    ASSERT_NE(b->m_Navigator.m_pFormation, nullptr);
    EXPECT_EQ(a->m_Navigator.m_pLeader, b);
    EXPECT_EQ(a->m_Navigator.m_pFormation, nullptr);
    EXPECT_EQ(d->m_Navigator.m_mt, MOVE_NORMAL) << "the old formation's follower stopped following";
}

// The two units stand symmetrically about the centre, so one distance range fits both. Mode 0
// moves them outwards by a random step, for example from 10 to between 47.5 and 72.5 with the
// slack of 2.5. Mode 1 moves them inwards, from 200 to between 137.5 and 162.5, but leaves units
// at 10 alone.
TEST_F(MovementOrderTest, FormationPlaceSpreadsOrGathers)
{
    struct Case {
        const char* name;
        uint8_t nMode;
        float fHalfGap;   // the units stand this far either side of their centre
        float fMin, fMax; // of the new distance from the centre
    };
    const Case cases[] = {
        {"mode 0 spreads out by 40 to 60", 0, 10.0f, 10.0f + 40.0f - 2.5f, 10.0f + 60.0f + 2.5f},
        {"mode 1 leaves near units where they are", 1, 10.0f, 10.0f, 10.0f},
        {"mode 1 pulls far units in", 1, 200.0f, 200.0f - 60.0f - 2.5f, 200.0f - 40.0f + 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vec3 vCentre(1000.0f, 0.0f, 1000.0f);
        CMoveable* a = Mover(0, vCentre.x - c.fHalfGap, vCentre.z);
        CMoveable* b = Mover(0, vCentre.x + c.fHalfGap, vCentre.z);
        // The mode is one byte at offset 12, so the two offsets passed here are one higher than
        // the 12 and 14 of an order without a payload, such as CMD_CANCEL.
        std::vector<uint8_t> bytes = IdMessage(CMD_FORMATION_PLACE, 13, 15, {a->m_oi, b->m_oi});
        bytes[12] = c.nMode;
        Run(bytes);
        for (CMoveable* p : {a, b}) {
            const float d = DistanceXZ(Target(p), vCentre);
            EXPECT_GE(d, c.fMin - 0.01f);
            EXPECT_LE(d, c.fMax + 0.01f);
        }
    }
}

// A waypoint is refused only while a selection time is set and the player has not finished
// selecting. With a selection time of 0 the missing PSTATE_SELECTED flag does not matter.
TEST_F(MovementOrderTest, WaypointAddsAPathPointOutsideTheSelectionPhase)
{
    struct Case {
        const char* name;
        int32_t nTimeSelect;
        bool bSelectionDone;
        bool bAdded;
    };
    const Case cases[] = {
        {"no selection phase", 0, false, true},
        {"selection phase open", 5, false, false},
        {"selection phase over", 5, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_GameRules.m_Settings.m_nTimeSelect = c.nTimeSelect;
        g_GameRules.m_adwPlayerState[0] = PSTATE_SCOUTED | (c.bSelectionDone ? PSTATE_SELECTED : 0u);
        CMoveable* p = Mover(0, 100.0f, 100.0f);
        // Counted before the order so that the check measures the one step added, whatever path a
        // new unit starts with.
        const int nBefore = StepsOfType(p, STEP_VIA);
        std::vector<uint8_t> bytes = IdMessage(CMD_ADD_WAYPOINT, 28, 30, {p->m_oi});
        WritePoint(bytes, 12, Vec3(400.0f, 0.0f, 600.0f));
        Run(bytes);
        EXPECT_EQ(StepsOfType(p, STEP_VIA), nBefore + (c.bAdded ? 1 : 0));
    }
}

// Cancelling drops the pending steps and marks the unit as stopped whoever sends the order, but
// the radio call is made only for the player's own units.
TEST_F(MovementOrderTest, CancelStopsAndReportsOnlyToTheOwner)
{
    struct Case {
        const char* name;
        bool bNetwork;
        int nSender;
        bool bRadio;
    };
    const Case cases[] = {
        {"own units", false, 0, true},
        {"another player's units in a network game", true, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Feedback.radio.clear();
        // The network case comes last in the table because the switch is not undone within the
        // loop.
        if (c.bNetwork) PlayNetworkGame();
        CMoveable* p = Mover(c.nSender, 100.0f, 100.0f);
        Run(From(c.nSender, MoveBytes(Vec3(800.0f, 0.0f, 800.0f), 0, {p->m_oi})));
        // Without pending steps at this point, the zero expected after the cancel order would
        // prove nothing.
        ASSERT_GT(Pending(p), 0);
        // Removes the radio call of the move order, so that entry 0 below belongs to the cancel
        // order.
        m_Feedback.radio.clear();
        Run(From(c.nSender, IdMessage(CMD_CANCEL, 12, 14, {p->m_oi})));
        EXPECT_EQ(Pending(p), 0);
        EXPECT_TRUE(p->State & STATE_STOPPED);
        EXPECT_EQ(!m_Feedback.radio.empty(), c.bRadio);
        if (c.bRadio) {
            EXPECT_EQ(m_Feedback.radio[0].first, 20);
        }
    }
}

// Each case pairs a function that builds the order for a given unit id with one that reads the
// setting back. The lambdas capture nothing, which lets them convert to the plain function
// pointers of Case.
TEST_F(MovementOrderTest, UnitSettingsReachTheListedUnits)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> (*build)(uint16_t oi);
        bool (*check)(CMoveable* p);
    };
    const Case cases[] = {
        {"speed limit", [](uint16_t oi) {
             // The limit is a four-byte float at offset 12, which moves the following offsets from
             // 12 and 14 to 16 and 18.
             std::vector<uint8_t> b = IdMessage(CMD_SET_SPEED_LIMIT, 16, 18, {oi});
             WriteMessageF32(b.data(), 12, 12.5f);
             return b;
         },
         [](CMoveable* p) { return p->m_Navigator.m_fSpeedLimit == 12.5f; }},
        {"a negative speed limit is none", [](uint16_t oi) {
             // Sends -3 but expects -1 back: negative values are folded into one marker for no
             // limit, not stored as they came.
             std::vector<uint8_t> b = IdMessage(CMD_SET_SPEED_LIMIT, 16, 18, {oi});
             WriteMessageF32(b.data(), 12, -3.0f);
             return b;
         },
         [](CMoveable* p) { return p->m_Navigator.m_fSpeedLimit == -1.0f; }},
        {"move value", [](uint16_t oi) { return ValueBytes(CMD_SET_MOVE_VALUE, 75, {oi}); },
         [](CMoveable* p) { return p->m_nServiceThreshold == 75; }},
        {"move type", [](uint16_t oi) { return ValueBytes(CMD_SET_MOVE_TYPE, 2, {oi}); },
         [](CMoveable* p) { return p->m_Navigator.m_mt == 2; }},
        {"path mode only for followers", [](uint16_t oi) { return ValueBytes(CMD_SET_PATH_MODE, 7, {oi}); },
         [](CMoveable* p) { return p->m_Navigator.m_nFollowParam == 0; }},
        {"kamikaze toggle", [](uint16_t oi) { return IdMessage(CMD_KAMIKAZE_TOGGLE, 12, 14, {oi}); },
         [](CMoveable* p) { return p->IsKamikaze(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CMoveable* p = Mover(0, 100.0f, 100.0f);
        CMoveable* pOther = Mover(1, 100.0f, 100.0f);
        Run(c.build(p->m_oi));
        EXPECT_TRUE(c.check(p));
        // Taken after the first order has done its work, so the only thing between the two
        // checksums is the order for the other player's unit.
        const uint32_t dwBefore = WorldChecksums().back().second;
        Run(c.build(pOther->m_oi));
        EXPECT_EQ(WorldChecksums().back().second, dwBefore) << "another player's unit is skipped";
    }
}

// The counterpart of the path mode case above: a unit that does follow accepts the value 7.
// Stopping is sent to the leader alone, yet it must also free the follower, which is not listed.
TEST_F(MovementOrderTest, StopFollowingAndPathModeActOnFollowers)
{
    CMoveable* pLeader = Mover(0, 300.0f, 300.0f);
    CMoveable* pFollower = Mover(0, 300.0f, 270.0f);
    Run(FollowBytes(Vec3(500.0f, 0.0f, 500.0f), {{pLeader->m_oi, 0.0f, 0.0f}, {pFollower->m_oi, 0.0f, -30.0f}}));
    Run(ValueBytes(CMD_SET_PATH_MODE, 7, {pFollower->m_oi}));
    EXPECT_EQ(pFollower->m_Navigator.m_nFollowParam, 7);
    Run(IdMessage(CMD_STOP_FOLLOWING, 12, 14, {pLeader->m_oi}));
    EXPECT_EQ(pLeader->m_Navigator.m_pFormation, nullptr) << "the leader disbands its formation";
    EXPECT_EQ(pFollower->m_Navigator.m_mt, MOVE_NORMAL);
    EXPECT_EQ(pFollower->m_Navigator.m_pLeader, nullptr);
}

// Mode 2 adds the unit's offset from the centre on all three axes: (100 + 15 - 10, 5 + 2 - 1, 200
// + 10 - 20) = (105, 6, 190). Other modes return the target unchanged, and so does mode 2 when the
// sum would not fit in a float.
TEST(MoveDestinationTest, OnlySpreadModeTwoKeepsThePlace)
{
    const Vec3 vCentre(10.0f, 1.0f, 20.0f), vTarget(100.0f, 5.0f, 200.0f), vUnit(15.0f, 2.0f, 10.0f);
    const Vec3 vEdge(3.4e38f, 0.0f, 0.0f);
    struct Case {
        int nMode;
        Vec3 vTarget;
        Vec3 vExpected;
    };
    const Case cases[] = {
        {2, vTarget, Vec3(105.0f, 6.0f, 190.0f)},
        {0, vTarget, vTarget},
        {3, vTarget, vTarget},
        {2, vEdge, vEdge},   // the kept place would overflow
    };
    for (const Case& c : cases) {
        Vec3 v;
        // Used with the edge target only: 3.4e38 plus almost 3.0e38 is beyond the largest float,
        // about 3.403e38.
        const Vec3 vFar(3.0e38f, 0.0f, 0.0f);
        GetMoveDestination(&v, &vCentre, &c.vTarget, c.vTarget.x == vEdge.x ? &vFar : &vUnit, c.nMode);
        EXPECT_EQ(v.x, c.vExpected.x) << c.nMode;
        EXPECT_EQ(v.y, c.vExpected.y) << c.nMode;
        EXPECT_EQ(v.z, c.vExpected.z) << c.nMode;
    }
}

} // namespace
