// Running plans on a small world: the selection shared among the items, squads that wait for
// their departure, the formation of a leg ordered once from here, and the route order's
// executor and checks.
#include "NavFixture.h"

#include "match/CommandDispatch.h"
#include "match/CommandValidator.h"
#include "match/GameMessage.h"
#include "match/LocalDelivery.h"
#include "match/MovementOrders.h"
#include "plans/BattlePlan.h"
#include "plans/Formation.h"
#include "plans/PlanRun.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A small navigation world whose units are also entered in g_apObjects, so that object ids in
// squads and commands lead back to them. The constructor starts from an empty command queue and
// the destructor takes the units, the formations and the queue out of the globals. Tests declare
// it before their CPlanRun, so the run is destroyed while the units are still registered.
struct RunWorld {
    NavWorld world;
    std::vector<CTestUnit*> units;
    RunWorld()
    {
        world.Build();
        ResetLocalDelivery();
    }
    ~RunWorld()
    {
        ResetLocalDelivery();
        g_Formations.clear();
        for (CTestUnit* p : units)
            g_apObjects[p->m_oi] = nullptr;
    }
    CTestUnit* Add(float x, float z, int nPlayer = 0)
    {
        // The spec is added for the same player as the unit, so both agree on the owner.
        CTestUnit* p = world.Birth(world.AddSpec(kTank, 30, nPlayer), x, z, 0.0f, 5.0f, nPlayer);
        g_apObjects[p->m_oi] = p;
        units.push_back(p);
        return p;
    }
    // The queued commands' types, then runs them as their slice would and empties the queue.
    std::vector<int32_t> RunQueued()
    {
        std::vector<int32_t> types;
        const std::vector<std::vector<uint8_t>> queued = QueuedCommands();
        // The queue is emptied before the copies run: a command queued by an executor then stays
        // for the next call instead of being wiped unseen.
        ResetLocalDelivery();
        for (const std::vector<uint8_t>& m : queued) {
            types.push_back(ReadMessageI32(m.data(), 0));
            ExecuteGameCommand(reinterpret_cast<const CGameMessage*>(m.data()), false);
        }
        return types;
    }
};

// A plan of nItems items, each from (1000, 1000) to (1000 + 200 k, 1400).
CBattlePlan* Plan(int nItems, const char* pszFormation = "")
{
    // The plan is made with new and handed over raw; the tests pass it straight to a CPlanRun.
    auto* plan = new CBattlePlan;
    plan->strName = "Raid";
    for (int k = 0; k < nItems; ++k) {
        auto* item = new CPlanItem;
        item->nId = plan->nNextId++;
        for (int i = 0; i < 2; ++i) {
            auto* w = new CPlanWaypoint;
            // The factor i leaves the start at x = 1000 for every item; for k = 2 the second
            // waypoint comes to (1400, 1400).
            w->x = 1000.0f + 200.0f * float(k) * float(i);
            w->z = 1000.0f + 400.0f * float(i);
            item->AppendWaypoint(w);
        }
        item->pLast->fArrival = item->pLast->fDeparture = 100.0f;
        // AppendWaypoint gives a leg to a waypoint that follows another, so the leg's data go on
        // the last waypoint; the first has none.
        item->pLast->pLeg->fLength = 400.0f;
        std::strcpy(item->pLast->pLeg->szFormation, pszFormation);
        plan->AddItem(item);
    }
    return plan;
}

// Ten units over three items give 3 each with one left over, which the last squad takes.
TEST(PlanRunTest, TenUnitsOnThreeItemsMakeSquadsOf3And3And4)
{
    RunWorld w;
    CObjectIdList selection(20);
    for (int i = 0; i < 10; ++i)
        selection.Add(w.Add(900.0f + 20.0f * float(i), 900.0f)->m_oi);
    CPlanRun run(Plan(3));
    run.AssignSelection(selection);
    ASSERT_EQ(run.m_Squads.size(), 3u);
    EXPECT_EQ(run.m_Squads[0]->m_Units.GetCount(), 3);
    EXPECT_EQ(run.m_Squads[1]->m_Units.GetCount(), 3);
    EXPECT_EQ(run.m_Squads[2]->m_Units.GetCount(), 4);
    EXPECT_EQ(run.m_Squads[2]->m_nIndex, 2);
    EXPECT_EQ(run.m_pPlan->pLast->pSquad, run.m_Squads[2].get());
    // Each squad was sent to its first waypoint with one move order.
    EXPECT_EQ(w.RunQueued(), (std::vector<int32_t>{CMD_MOVE_TO, CMD_MOVE_TO, CMD_MOVE_TO}));
    // A unit given to another squad leaves its first one.
    run.m_pPlan->pSelectedItem = run.m_pPlan->pFirst;
    // The id is copied out first, because the assignment below changes the very list it is read
    // from.
    const uint16_t oi = run.m_Squads[2]->m_Units[0];
    // AssignUnits works on the plan's selected item, so the selection has to be set before it. The
    // first item has a squad already and the unit joins that one: 3 becomes 4 there, and 4 becomes
    // 3 in the squad it leaves.
    run.AssignUnits(&oi, 1);
    EXPECT_EQ(run.m_Squads[0]->m_Units.GetCount(), 4);
    EXPECT_EQ(run.m_Squads[2]->m_Units.GetCount(), 3);
    // A destroyed unit leaves its squad at once.
    g_apObjects[oi]->Destroy();
    EXPECT_EQ(run.m_Squads[0]->m_Units.GetCount(), 3);
    // The id list and m_Members describe the same units, so both must drop the destroyed one.
    EXPECT_EQ(run.m_Squads[0]->m_Members.size(), 3u);
}

TEST(PlanRunTest, ASquadWaitsForItsDeparture)
{
    RunWorld w;
    CObjectIdList selection(10);
    for (int i = 0; i < 2; ++i)
        selection.Add(w.Add(1000.0f + 10.0f * float(i), 1000.0f)->m_oi);
    CPlanRun run(Plan(1));
    run.AssignSelection(selection);
    CPlanSquad& squad = *run.m_Squads[0];
    // The departure is on the same clock as the time given to Update, so the test can step past it
    // with plain numbers.
    squad.m_pItem->pFirst->dwDeparture = 5000;
    squad.SetWaypoint(squad.m_pItem->pFirst);
    squad.IssueOrder();
    // This also runs the move order left by AssignSelection, so that an empty queue further down
    // means the waiting squad sent nothing.
    w.RunQueued();
    // Standing at the waypoint, every member has arrived; the squad waits.
    EXPECT_TRUE(squad.Update(4000));
    EXPECT_EQ(squad.m_nState, CPlanSquad::WAITING);
    EXPECT_TRUE(w.RunQueued().empty());
    // The limit is exclusive: at exactly 5000 the squad still waits, and it leaves at 5001.
    EXPECT_TRUE(squad.Update(5000));
    EXPECT_EQ(squad.m_nState, CPlanSquad::WAITING);
    // After the departure it leaves for the next waypoint with one route order.
    EXPECT_TRUE(squad.Update(5001));
    EXPECT_EQ(squad.m_nState, CPlanSquad::MOVING);
    EXPECT_EQ(squad.m_pCurrent, squad.m_pItem->pLast);
    EXPECT_EQ(w.RunQueued(), (std::vector<int32_t>{CMD_PLAN_ROUTE}));
    // RunQueued has executed the route order, so each unit's navigator must now hold a path.
    for (CTestUnit* p : w.units)
        EXPECT_GT(p->m_Navigator.m_path.nSteps, 0);
}

TEST(PlanRunTest, ALegsFormationIsOrderedOnceFromHere)
{
    RunWorld w;
    CFormation wedge;
    wedge.SetName("Wedge");
    FormationShapeRecord r;
    r.nKind = SHAPE_V;
    wedge.records = {r};
    wedge.BuildShapes();
    // The list points at the local formation; a leg finds it by the name Wedge. RunWorld's
    // destructor clears the list for the tests that follow.
    g_Formations = {&wedge};
    CObjectIdList selection(10);
    for (int i = 0; i < 3; ++i)
        selection.Add(w.Add(1000.0f + 30.0f * float(i), 1000.0f)->m_oi);
    CPlanRun run(Plan(1, "Wedge"));
    run.AssignSelection(selection);
    // The move order from AssignSelection is run off here, so the next check sees just what
    // IssueOrder queued.
    w.RunQueued();
    CPlanSquad& squad = *run.m_Squads[0];
    // The squad is taken to the last waypoint by hand, without Update and its clock. That
    // waypoint's leg carries the formation name, and IssueOrder works from the current waypoint.
    squad.SetWaypoint(squad.m_pItem->pFirst);
    squad.SetWaypoint(squad.m_pItem->pLast);
    squad.IssueOrder();
    // The follow order first, then the route order, in one slice.
    EXPECT_EQ(w.RunQueued(), (std::vector<int32_t>{CMD_FOLLOW_FORMATION, CMD_PLAN_ROUTE}));
    // All three units follow, but the formation itself hangs on a single navigator, the leader's.
    int nLeaders = 0;
    for (CTestUnit* p : w.units) {
        EXPECT_EQ(p->m_Navigator.m_mt, MOVE_FOLLOW);
        nLeaders += p->m_Navigator.m_pFormation ? 1 : 0;
    }
    EXPECT_EQ(nLeaders, 1);
    // Following already: the order is sent again without a new formation.
    squad.IssueOrder();
    EXPECT_EQ(w.RunQueued(), (std::vector<int32_t>{CMD_PLAN_ROUTE}));
    for (CTestUnit* p : w.units)
        EXPECT_EQ(p->m_Navigator.m_mt, MOVE_FOLLOW);
    // A leg without a formation ends the following.
    squad.m_pCurrent->pLeg->szFormation[0] = '\0';
    // The name is read again at each order, so clearing it in the leg is enough. The route order
    // itself puts the units back to normal movement; no separate command is sent.
    squad.IssueOrder();
    EXPECT_EQ(w.RunQueued(), (std::vector<int32_t>{CMD_PLAN_ROUTE}));
    for (CTestUnit* p : w.units)
        EXPECT_EQ(p->m_Navigator.m_mt, MOVE_NORMAL);
}

TEST(PlanRunTest, NoneNamesNoFormation)
{
    EXPECT_FALSE(PlanRouteNamesFormation(""));
    // The leading space marks the entry for no formation, in either case of the letter. Without
    // it, "none" counts as a formation's own name.
    EXPECT_FALSE(PlanRouteNamesFormation(" none"));
    EXPECT_FALSE(PlanRouteNamesFormation(" None"));
    EXPECT_TRUE(PlanRouteNamesFormation("none"));
    EXPECT_TRUE(PlanRouteNamesFormation("Wedge"));
}

TEST(PlanRunTest, RunsAreNumberedAndNamedInTheirList)
{
    CPlanRunList list;
    list.Add(std::make_unique<CPlanRun>(Plan(1)));
    list.Add(std::make_unique<CPlanRun>(Plan(1)));
    EXPECT_EQ(list.m_Runs[0]->m_strName, "Raid (1)");
    EXPECT_EQ(list.m_Runs[1]->m_strName, "Raid (2)");
    EXPECT_EQ(list.Find("Raid (2)"), list.m_Runs[1].get());
    // The search respects case.
    EXPECT_EQ(list.Find("raid (2)"), nullptr);
    // Remove hands the ownership back, so the same run can be added again. Numbers are not reused:
    // the run that was 1 comes back as 3, although just one other run is in the list.
    std::unique_ptr<CPlanRun> p = list.Remove(list.m_Runs[0].get());
    list.Add(std::move(p));
    EXPECT_EQ(list.m_Runs[1]->m_strName, "Raid (3)");
}

// Each case copies an accepted message and spoils one thing, adjusting the size field at offset 4
// where needed, so that a refusal can be traced to that one defect.
TEST(PlanRunTest, RouteAndFollowOrdersAreCheckedWhole)
{
    RunWorld w;
    CTestUnit* pOwn = w.Add(1000.0f, 1000.0f);
    CTestUnit* pForeign = w.Add(1100.0f, 1000.0f, 1);
    const float afTarget[3] = {1200.0f, 0.0f, 1200.0f};
    const uint16_t aIds[2] = {pOwn->m_oi, pForeign->m_oi};
    // The two-byte ids start at 98, after their count at 96, so two of them make a message of 102
    // bytes.
    const std::vector<uint8_t> good = BuildPlanRouteOrder(afTarget, 1, "Wedge", 12.5f, aIds, 2);
    std::vector<uint8_t> out;
    ASSERT_EQ(ValidateCommand(reinterpret_cast<const CGameMessage*>(good.data()), out), CommandVerdict::Run);
    // The other player's unit is dropped from the list, as for a move order.
    EXPECT_EQ(ReadMessageU16(out.data(), 96), 1);
    EXPECT_EQ(ReadMessageU16(out.data(), 98), pOwn->m_oi);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    std::vector<uint8_t> m = good;
    // At 97 bytes the message ends in the middle of the two-byte count.
    m.resize(97);
    WriteMessageI32(m.data(), 4, 97);
    cases.push_back({"38 short", m});
    std::vector<uint16_t> many(101, pOwn->m_oi);
    // Built with 100 ids and then stretched by hand to 101. Size and count are both rewritten to
    // agree (98 + 202 = 300 bytes), which leaves the number of ids as the thing to refuse.
    m = BuildPlanRouteOrder(afTarget, 0, "", -1.0f, many.data(), 100);
    m.resize(98 + 2 * 101);
    WriteMessageI32(m.data(), 4, int32_t(m.size()));
    WriteMessageU16(m.data(), 96, 101);
    cases.push_back({"38 with 101 ids", m});
    m = good;
    // Three ids would need 104 bytes, and the message has 102.
    WriteMessageU16(m.data(), 96, 3);
    cases.push_back({"38 whose count is not its size", m});
    for (float fLimit : {0.0f, -2.0f, NAN, INFINITY}) {
        m = good;
        WriteMessageF32(m.data(), 92, fLimit);
        cases.push_back({"38 with a bad speed limit", m});
    }
    m = good;
    // All 64 bytes of the name are filled, leaving no terminating zero before the speed limit at
    // 92.
    std::memset(m.data() + 28, 'x', 64);
    cases.push_back({"38 with an open name", m});
    m = good;
    WriteMessageF32(m.data(), 12, NAN);
    cases.push_back({"38 with a target that is no number", m});
    // The follow order: exactly 466 + 8n bytes, n at most 220, offsets finite.
    std::vector<uint8_t> follow(466 + 8, 0);
    WriteMessageI32(follow.data(), 0, CMD_FOLLOW_FORMATION);
    WriteMessageI32(follow.data(), 4, 466 + 8);
    WriteMessageF32(follow.data(), 12, 1000.0f);
    WriteMessageF32(follow.data(), 20, 1000.0f);
    WriteMessageU16(follow.data(), 24, 1);
    WriteMessageU16(follow.data(), 26, pOwn->m_oi);
    // The unspoiled follow order must pass first, or the refusals below would prove nothing.
    ASSERT_EQ(ValidateCommand(reinterpret_cast<const CGameMessage*>(follow.data()), out), CommandVerdict::Run);
    m = follow;
    WriteMessageU16(m.data(), 24, 2);
    cases.push_back({"11 whose count is not its size", m});
    m = follow;
    m.resize(466);
    // The size field claims 2234 bytes while the buffer holds 466.
    WriteMessageI32(m.data(), 4, 466 + 8 * 221);
    cases.push_back({"11 with a size past what it holds", m});
    // Here the buffer really has the 2234 bytes, so size and count agree and the limit of 220 is
    // what is tested. The ids from offset 26 have room for 220 before the offsets begin at 466.
    m.assign(466 + 8 * 221, 0);
    WriteMessageI32(m.data(), 0, CMD_FOLLOW_FORMATION);
    WriteMessageI32(m.data(), 4, 466 + 8 * 221);
    WriteMessageU16(m.data(), 24, 221);
    cases.push_back({"11 with 221 units", m});
    m = follow;
    WriteMessageF32(m.data(), 466, INFINITY);
    cases.push_back({"11 with an endless offset", m});
    m = follow;
    m.resize(465);
    WriteMessageI32(m.data(), 4, 465);
    cases.push_back({"11 short", m});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ValidateCommand is given no length and has just the message's own size field to go by. A
        // message claiming more than its buffer holds therefore goes to CommandHasItsShape, which
        // is told the real length, and skips the validator.
        if (ReadMessageI32(c.bytes.data(), 4) > int32_t(c.bytes.size())) {
            // Longer than what arrived: the shape check of the whole message refuses it.
            EXPECT_FALSE(CommandHasItsShape(reinterpret_cast<const CGameMessage*>(c.bytes.data()), c.bytes.size()));
            continue;
        }
        EXPECT_EQ(ValidateCommand(reinterpret_cast<const CGameMessage*>(c.bytes.data()), out), CommandVerdict::Drop);
    }
}

}  // namespace
