// The computer player's task model: creation and kinds, roles with Capture-the-Flag scaling,
// membership with its orders, requests, chains, scout points and the set-up's steps.
#include "RecordTestWorld.h"

#include "ai/AIDefenceOrder.h"
#include "match/GameRules.h"
#include "match/ComponentData.h"
#include "objects/ConstructionTruck.h"
#include "units/Projectile.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks how a computer player's record creates tasks, files them into chains and keeps their
// members, requests and scout points. CreateTask enters a task in the player's table at once but
// in no chain, so a test either adds it to m_aChains, indexed by role and then domain, or frees it
// itself. Orders sent by the tasks are collected in m_World.m_Orders and read back there as raw
// message bytes. The game rules are global, so the fixture restores them after each test; the
// chain test at the end builds its own world instead.
class AIRecordTaskTest : public ::testing::Test {
protected:
    AIRecordTaskTest() { m_Saved = g_GameRules.GetSettings(); }
    // The body of a destructor runs before the members are destroyed, so the world is taken down
    // with the saved rules back in force.
    ~AIRecordTaskTest() override { g_GameRules.SetSettings(m_Saved); }

    // Starts from the saved settings on each call, so nothing of an earlier call is carried over.
    // The default play style 1 is not Skirmish, which is 0.
    void SetStyle(int nStyle, int nFlags, int nPlayStyle = 1)
    {
        CGameSettings s = m_Saved;
        s.m_nStyle = nStyle;
        s.m_nFlagNum = nFlags;
        s.m_nPlayStyle = nPlayStyle;
        g_GameRules.SetSettings(s);
    }

    // Declared before m_Saved and so built first; the settings are read in the constructor's body,
    // after the world stands.
    RecordTestWorld m_World;
    CGameSettings m_Saved;
};

TEST_F(AIRecordTaskTest, TheHundredAndFirstTaskIsRefused)
{
    CCompPlayer& r = m_World.Record();
    for (int i = 0; i < kAIMaxTasksPerPlayer; ++i) {
        CAITask* p = r.CreateTask(0, 1, 1);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_nTableIndex, i);
        EXPECT_EQ(GetAITask(0, i), p);
        // Creation has already given the task its table index; linking it into a chain is a
        // separate step left to the caller.
        r.m_aChains[1][0].Add(p);
    }
    // With indices 0 to 99 taken the creation gives null, and both the table's count and the chain
    // stay at 100.
    EXPECT_EQ(r.CreateTask(0, 1, 1), nullptr);
    EXPECT_EQ(g_aAITaskCount[0], 100);
    EXPECT_EQ(r.m_aChains[1][0].m_nCount, 100);
}

TEST_F(AIRecordTaskTest, KindsFollowDomainAndTemplate)
{
    struct Case {
        int nDomain, nRole, nTemplate, nKind;
        bool bPost;
    };
    // In these rows templates 0 and 2 give a post task whatever the domain, while template 1 gives
    // the kind of its domain. Role 0 changes that for the ground domain alone.
    const Case cases[] = {
        {0, 1, 1, AI_TASK_GROUND, false}, {1, 1, 1, AI_TASK_SEA, false}, {2, 1, 1, AI_TASK_AIR, false},
        {0, 3, 0, AI_TASK_POST, true},    {1, 3, 2, AI_TASK_POST, true}, {2, 3, 0, AI_TASK_POST, true},
        // Role 0: a ground task stays a pool-like kind 0 and reads no template; the others
        // still get their kind.
        {0, 0, 1, AI_TASK_POOL, false},   {1, 0, 1, AI_TASK_SEA, false}, {2, 0, 1, AI_TASK_AIR, false},
        {0, 0, 2, AI_TASK_POST, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nDomain << "/" << c.nRole << "/" << c.nTemplate);
        CAITask* p = m_World.Record().CreateTask(c.nDomain, c.nRole, c.nTemplate);
        ASSERT_NE(p, nullptr);
        // No chain takes this task, so it is freed at the end of each pass. The table's count does
        // not fall with it, as the total after the loop shows.
        std::unique_ptr<CAITask> owned(p);
        EXPECT_EQ(p->m_nKind, c.nKind);
        EXPECT_EQ(dynamic_cast<CAIPostTask*>(p) != nullptr, c.bPost);
        if (c.nDomain == 1 && !c.bPost) {
            EXPECT_NE(dynamic_cast<CAISeaTask*>(p), nullptr);
        }
        if (c.nDomain == 2 && !c.bPost) {
            EXPECT_NE(dynamic_cast<CAIAirTask*>(p), nullptr);
        }
        if (c.nRole == 0 && !c.bPost) {
            // Holds for the sea and air tasks of role 0 too: they get their kind from the domain
            // but no unit record to ask for.
            EXPECT_EQ(p->m_nWantedSpec, -1);
            EXPECT_EQ(p->m_nRole, 0);
        }
        if (c.nRole != 0) {
            // The wanted unit record is 10 plus the template number here: template 1 wants 11, the
            // sea post with template 2 wants 12. The post of role 0 is covered by neither this
            // check nor the one above.
            EXPECT_EQ(p->m_nWantedSpec, 10 + c.nTemplate);
        }
        if (c.bPost) {
            const auto* pPost = static_cast<CAIPostTask*>(p);
            // The same turret and guard records are expected for all four posts, so they depend on
            // neither the task's own template nor its domain.
            EXPECT_EQ(pPost->m_nTurretSpec, 10);
            EXPECT_EQ(pPost->m_nGuardSpec, 12);
            EXPECT_EQ(pPost->m_nWantedTurrets, 1);
            EXPECT_EQ(pPost->m_nPurchaseState, AI_POST_IDLE);
        }
    }
    EXPECT_EQ(m_World.Record().CreateTask(3, 1, 1), nullptr);   // no such domain
    // Ten rows made ten tasks. All are freed by now and still counted, and the refused domain 3
    // added none.
    EXPECT_EQ(g_aAITaskCount[0], 10);
}

TEST_F(AIRecordTaskTest, CaptureTheFlagScalesTheGroupSize)
{
    struct Case {
        int nStyle, nFlags, nSize, nWanted;
    };
    // More than five flags halve the size and more than twenty quarter it. The row with 20 flags
    // marks the border: half of 5 is 2.5 and gives 2, where a quarter would give 1.
    const Case cases[] = {
        {2, 21, 2, 1},   // 0.5 raised to 1
        {2, 21, 8, 2},   // a quarter
        {2, 6, 5, 2},    // 2.5 truncated
        {2, 20, 5, 2},
        {2, 5, 3, 3},    // five flags or fewer keep it
        {0, 30, 4, 4},   // not Capture the Flag
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.nFlags << " flags, size " << c.nSize);
        SetStyle(c.nStyle, c.nFlags);
        // CreateTask works the size out from the preferences and the rules, so both must be set
        // before the task is made.
        m_World.Record().m_Prefs.m_aDomains[0].m_aTemplates[4].m_nGroupSize = c.nSize;
        std::unique_ptr<CAITask> p(m_World.Record().CreateTask(0, 2, 4));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_nWantedSize, c.nWanted);
    }
}

TEST_F(AIRecordTaskTest, AddMemberTakesTheRequestSetsTheIndexAndSendsTheStance)
{
    const int nTank = m_World.AddSpec(0, 0xA01, 100);
    const int nTurret = m_World.AddSpec(0, 0x8801, 100);
    CCompPlayer& r = m_World.Record();
    CAITask* p = r.CreateTask(0, 5, 1);
    r.m_aChains[5][0].Add(p);
    // Five wanted and no members yet: the task is short, so RequestUnits has something to ask for,
    // now and again after the first unit has joined.
    p->m_nWantedSize = 5;
    p->m_nWantedSpec = nTank;
    p->RequestUnits();
    p->RequestUnits();   // one pending request at most
    ASSERT_EQ(p->m_Requests.m_nCount, 1);

    CArmed* a = m_World.Unit(nTank);
    CArmed* b = m_World.Unit(nTank);
    // The joining unit is of the requested record, so it uses up the pending request. Its own task
    // index is set to the task's place in the table.
    p->AddMember(a->m_oi);
    EXPECT_EQ(p->m_Requests.m_nCount, 0);
    EXPECT_EQ(a->m_nAITask, p->m_nTableIndex);
    p->RequestUnits();
    p->AddMember(b->m_oi);   // the new request is taken; nothing more to take
    EXPECT_EQ(p->m_Requests.m_nCount, 0);
    EXPECT_EQ(p->m_Members.m_nCount, 2);

    auto stances = m_World.m_Orders.OfType(CMD_SET_ATTACK_MODE);
    ASSERT_EQ(stances.size(), 2u);
    // The layout read here: the stance at 16 in four bytes, the number of units at 20 and the
    // first unit's index at 22, two bytes each, which makes 22 + 2 = 24 bytes for one unit.
    EXPECT_EQ(stances[0].bytes.size(), 24u);
    EXPECT_EQ(ReadMessageI32(stances[0].bytes.data(), 16), 0);   // role 5: stance 0
    EXPECT_EQ(ReadMessageU16(stances[0].bytes.data(), 20), 1);
    EXPECT_EQ(ReadMessageU16(stances[0].bytes.data(), 22), a->m_oi);

    // A turret: armed, not moving: its index, no message.
    CArmed* t = m_World.Unit(nTurret);
    p->AddMember(t->m_oi);
    EXPECT_EQ(t->m_nAITask, p->m_nTableIndex);
    EXPECT_EQ(m_World.m_Orders.OfType(CMD_SET_ATTACK_MODE).size(), 2u);

    // Nothing for no object.
    p->AddMember(kNoObject);
    // No object has this index, so the list keeps its three entries: two tanks and the turret.
    p->AddMember(7000);
    EXPECT_EQ(p->m_Members.m_nCount, 3);
}

TEST_F(AIRecordTaskTest, AFullListStillTakesTheRequestIndexAndStance)
{
    const int nTank = m_World.AddSpec(0, 0xA01, 100);
    CAITask* p = m_World.Record().CreateTask(0, 1, 1);
    m_World.Record().m_aChains[1][0].Add(p);
    // The list is filled directly, past AddMember, with indices that name no object; that way no
    // request is taken and no order sent before the real unit comes.
    for (int i = 0; i < kAIGroupCapacity; ++i) p->m_Members.Add(uint16_t(7000 + i));
    p->m_nWantedSpec = nTank;
    // Set high so that the task still counts as short with its list full and RequestUnits makes a
    // request for AddMember to take.
    p->m_nWantedSize = 200;
    p->RequestUnits();
    CArmed* a = m_World.Unit(nTank);
    p->AddMember(a->m_oi);
    EXPECT_EQ(p->m_Members.m_nCount, kAIGroupCapacity);
    // The unit is not listed, yet its index names this task below. A unit pointing at a task is
    // therefore no proof that the task lists it.
    EXPECT_EQ(p->m_Members.Find(a->m_oi), -1);
    EXPECT_EQ(p->m_Requests.m_nCount, 0);
    EXPECT_EQ(a->m_nAITask, p->m_nTableIndex);
    const auto stances = m_World.m_Orders.OfType(CMD_SET_ATTACK_MODE);
    ASSERT_EQ(stances.size(), 1u);
    EXPECT_EQ(ReadMessageI32(stances[0].bytes.data(), 16), 1);   // role 1: stance 1
}

TEST_F(AIRecordTaskTest, AGuardOfRoleThreeGetsItsPlaceByARecordedOrder)
{
    RecordTestWorld::MakeRouteGraph({Vec3(900.0f, 0.0f, 1200.0f)});
    const int nTank = m_World.AddSpec(0, 0xA01, 100);
    CCompPlayer& r = m_World.Record();
    auto* pPoint = new CScoutPoint(0, g_pRouteGraph->FindNodeById(1), 1);
    r.m_GroundScoutPoints.Append(pPoint);
    CAITask* p = r.CreateTask(0, 3, 1);
    r.m_aChains[3][0].Add(p);
    // Binding links point and task both ways. It has to come before AddMember, because the guard's
    // place is taken from the bound point, here node 1 at 900, 1200.
    p->BindScoutPoint(pPoint);
    EXPECT_EQ(pPoint->m_pTask, p);
    CArmed* a = m_World.Unit(nTank);
    p->AddMember(a->m_oi);

    const auto posts = m_World.m_Orders.OfType(CMD_AI_SET_DEFENCE_POSITION);
    ASSERT_EQ(posts.size(), 1u);
    ASSERT_EQ(posts[0].bytes.size(), size_t(kAIDefencePositionSize));
    // The order carries the unit's index at 12, x at 16 and z at 24.
    EXPECT_EQ(ReadMessageU16(posts[0].bytes.data(), 12), a->m_oi);
    EXPECT_EQ(ReadMessageF32(posts[0].bytes.data(), 16), 900.0f);
    EXPECT_EQ(ReadMessageF32(posts[0].bytes.data(), 24), 1200.0f);
    EXPECT_EQ(a->Defence.x, 900.0f);   // and the handler ran here
    EXPECT_EQ(a->Defence.z, 1200.0f);
    // The defence position is given before the stance.
    ASSERT_EQ(m_World.m_Orders.All().size(), 2u);
    EXPECT_EQ(m_World.m_Orders.All()[1].Type(), CMD_SET_ATTACK_MODE);

    // Both ends of the link are cleared, so neither the point nor the task keeps a pointer to the
    // other.
    p->ReleaseScoutPoint();
    EXPECT_EQ(pPoint->m_pTask, nullptr);
    EXPECT_EQ(p->m_pScoutPoint, nullptr);
}

TEST_F(AIRecordTaskTest, RemovingAndPurgingMembers)
{
    const int nTank = m_World.AddSpec(0, 0xA01, 100);
    CCompPlayer& r = m_World.Record();
    CAITask* p = r.CreateTask(0, 1, 1);
    CAITask* q = r.CreateTask(0, 1, 1);
    r.m_aChains[1][0].Add(p);
    r.m_aChains[1][0].Add(q);
    CArmed* a = m_World.Unit(nTank);
    p->AddMember(a->m_oi);
    q->AddMember(a->m_oi);   // a now names q
    // The unit's index is cleared only by the task it still names. It names q since the second
    // AddMember, so leaving p must not touch it.
    p->RemoveMember(a->m_oi);
    EXPECT_EQ(a->m_nAITask, q->m_nTableIndex);   // left alone
    q->RemoveMember(a->m_oi);
    EXPECT_EQ(a->m_nAITask, -1);

    // Gone members go at the next purge; the one moved into a gap waits for the one after.
    p->m_Members.Clear();
    // Filled directly again, so the unit's own index stays -1; the purge goes by whether the
    // object exists.
    for (uint16_t oi : {uint16_t(7001), a->m_oi, uint16_t(7002)}) p->m_Members.Add(oi);
    // A gap is filled with the last entry. From 7001, a, 7002 the first purge drops 7001, moves
    // 7002 into slot 0 and goes on to slot 1, leaving 7002, a. The second drops 7002 and moves a
    // to the front.
    p->PurgeMembers();
    ASSERT_EQ(p->m_Members.m_nCount, 2);
    EXPECT_EQ(p->m_Members.m_aoiMembers[0], 7002);
    p->PurgeMembers();
    ASSERT_EQ(p->m_Members.m_nCount, 1);
    EXPECT_EQ(p->m_Members.m_aoiMembers[0], a->m_oi);
    EXPECT_EQ(p->CountMembersOfType(0xA01), 1);
    EXPECT_EQ(p->CountMembersOfType(0x8801), 0);
}

TEST_F(AIRecordTaskTest, ChainsAndRequestLists)
{
    CCompPlayer& r = m_World.Record();
    CAITask* p = r.CreateTask(0, 2, 3);
    CAITask* q = r.CreateTask(0, 2, 4);
    r.m_aChains[2][0].Add(p);
    r.m_aChains[2][0].Add(q);
    EXPECT_EQ(r.m_aChains[2][0].m_pFirst, p);
    EXPECT_EQ(p->m_pNext, q);
    EXPECT_EQ(r.m_aChains[2][0].m_nCount2, 2);
    EXPECT_FALSE(r.m_aChains[2][0].IsSatisfied(3));   // p wants 2 and has none
    // No task in the chain has template 5, so nothing is short and the answer is yes.
    EXPECT_TRUE(r.m_aChains[2][0].IsSatisfied(5));

    // Two requests for one unit record: the front one goes.
    CAIRequestList list;
    // Each request goes to the front, so the list reads task 2 (record 5), task 1 (record 7), task
    // 0 (record 5). Removing record 5 takes task 2's request and leaves tasks 1 and 0.
    for (int i = 0; i < 3; ++i) {
        auto* n = new CAIRequest;
        n->m_nSpec = i == 1 ? 7 : 5;
        n->m_nTaskIndex = i;
        list.AddFirst(n);
    }
    ASSERT_TRUE(list.RemoveSpec(5));
    ASSERT_EQ(list.m_nCount, 2);
    EXPECT_EQ(list.m_pFirst->m_nSpec, 7);
    EXPECT_EQ(list.m_pLast->m_nTaskIndex, 0);
    EXPECT_FALSE(list.RemoveSpec(9));

    // Saved A, B, C comes back C, B, A.
    CAIRequestList abc;
    // Added from 2 down to 0, so the list runs 20, 21, 22 from front to back and is saved in that
    // order. Loading puts each one at the front, which turns it round.
    for (int i = 2; i >= 0; --i) {
        auto* n = new CAIRequest;
        n->m_nSpec = 20 + i;
        n->m_nTaskIndex = i;
        abc.AddFirst(n);
    }
    std::vector<uint8_t> bytes;
    CAIRecordWriter out(bytes);
    abc.Save(out);
    // A count of four bytes, then eight bytes for each of the three requests: 28 in all.
    ASSERT_EQ(bytes.size(), 4u + 3 * 8);
    CAIRecordReader in(bytes.data(), bytes.size());
    CAIRequestList loaded;
    ASSERT_TRUE(loaded.Load(in));
    int anExpected[] = {22, 21, 20}, i = 0;
    for (const CAIRequest* n = loaded.m_pFirst; n; n = n->m_pNext) EXPECT_EQ(n->m_nSpec, anExpected[i++]);
    EXPECT_EQ(i, 3);
}

TEST_F(AIRecordTaskTest, ScoutPointsTakeTheirSquareClampedAndRegisterAtTheNode)
{
    // 10 x 10 squares of 300 over 0..3000.
    RecordTestWorld::MakeRouteGraph({Vec3(-250.0f, 0.0f, 700.0f), Vec3(3500.0f, 0.0f, 2999.0f)});
    RouteNode* pLeft = g_pRouteGraph->FindNodeById(1);
    RouteNode* pRight = g_pRouteGraph->FindNodeById(2);
    auto* a = new CScoutPoint(0, pLeft, 1);
    // At x -250 the point lies left of the map and is clamped to column 0; z 700 / 300 gives row
    // 2.
    EXPECT_EQ(a->m_nColumn, 0);
    EXPECT_EQ(a->m_nRow, 2);
    // A point has no number until a list takes it; Append then numbers the points 0, 1 in order.
    EXPECT_EQ(a->m_nId, -1);
    EXPECT_EQ(GetRouteNodeScoutPoint(pLeft, 0), a);
    EXPECT_EQ(GetRouteNodeScoutPoint(pLeft, 1), nullptr);
    auto* b = new CScoutPoint(0, pRight, 1);
    // 3500 / 300 would be column 11 and is clamped to 9, the last one. Row 9 needs no clamping:
    // 2999 / 300 is just below 10.
    EXPECT_EQ(b->m_nColumn, 9);
    EXPECT_EQ(b->m_nRow, 9);
    CScoutPointList list;
    list.Append(a);
    list.Append(b);
    EXPECT_EQ(a->m_nId, 0);
    EXPECT_EQ(b->m_nId, 1);
    EXPECT_EQ(list.Find(1), b);
    EXPECT_EQ(list.Find(5), nullptr);
    // Frees the points as well as emptying the list, and a freed point takes itself off its route
    // node, so the node is left with no dangling pointer.
    list.Free();
    EXPECT_EQ(GetRouteNodeScoutPoint(pLeft, 0), nullptr);
    EXPECT_EQ(list.m_nCount, 0);
}

TEST_F(AIRecordTaskTest, SevenUnitsAtGroupSizeTwoMakeTasksOfThreeTwoAndTwo)
{
    const int nTank = m_World.AddSpec(0, 0xA01, 100);
    for (int i = 0; i < 7; ++i) m_World.Unit(nTank, 500.0f + 10.0f * float(i));
    CCompPlayer& r = m_World.Record();
    // The limit allows three tasks. At group size 2 they hold six units, and the seventh ends up
    // in the first task instead of opening a fourth.
    r.m_aChains[5][0].m_nLimit = 3;
    r.FileInitialUnits();
    const CAITaskChain& c = r.m_aChains[5][0];
    ASSERT_EQ(c.m_nCount2, 3);
    std::vector<int> sizes;
    for (const CAITask* p = c.m_pFirst; p; p = p->m_pNext) sizes.push_back(p->m_Members.m_nCount);
    EXPECT_EQ(sizes, (std::vector<int>{3, 2, 2}));
}

TEST_F(AIRecordTaskTest, ElevenFlagsAlwaysOpenANewTask)
{
    SetStyle(2, 11);
    const int nTank = m_World.AddSpec(0, 0xA01, 100);
    const int nShip = m_World.AddSpec(0, 0x80A01, 100);
    for (int i = 0; i < 5; ++i) m_World.Unit(nTank);
    m_World.Unit(nShip);
    CCompPlayer& r = m_World.Record();
    // The limit is set to show that it does not hold here: five tanks still make five tasks.
    for (int d = 0; d < 3; ++d) r.m_aChains[5][d].m_nLimit = 3;
    r.FileInitialUnits();
    EXPECT_EQ(r.m_aChains[5][0].m_nCount2, 5);   // size 2 halved to 1: every unit a task
    EXPECT_EQ(r.m_aChains[5][1].m_nCount2, 1);
    EXPECT_NE(dynamic_cast<CAISeaTask*>(r.m_aChains[5][1].m_pFirst), nullptr);
}

TEST_F(AIRecordTaskTest, TheBaseIsAtTheDoorOrTheTruckThatBringsIt)
{
    CCompPlayer& r = m_World.Record();
    g_aPlayers[0].m_vStartPosition = Vec3(11.0f, 0.0f, 22.0f);
    r.FindBasePosition();   // owns nothing
    EXPECT_EQ(r.m_vBasePosition.x, 11.0f);

    const int nTank = m_World.AddSpec(0, 0xA01, 100);
    m_World.Unit(nTank, 100.0f, 100.0f);
    r.FindBasePosition();   // the first object
    EXPECT_EQ(r.m_vBasePosition.x, 100.0f);

    const int nDoor = m_World.AddSpec(0, 0x200102, 100);
    const int nTruck = m_World.AddSpec(0, 0x202, 100);
    const ObjectBirthMessage msg = MakeBirthMessage(700, 0, nTruck, Vec3(1400.0f, 0.0f, 1600.0f), 0.0f);
    const ObjectBirthMessage building = MakeBirthMessage(kNoObject, 0, nDoor, Vec3(), 0.0f);
    // Built by hand because a truck takes a second birth message and unit record, those of the
    // building it carries. The door's message lies at the origin, so the expected 1400, 1600 can
    // come only from the truck.
    auto* pTruck = new ConstructionTruck(&msg, &g_aUnitSpecs[0][nTruck], &building, &g_aUnitSpecs[0][nDoor]);
    m_World.m_Tile.Attach(pTruck, 0);
    r.FindBasePosition();
    EXPECT_EQ(r.m_vBasePosition.x, 1400.0f);
    EXPECT_EQ(r.m_vBasePosition.z, 1600.0f);
}

TEST_F(AIRecordTaskTest, TurretChoices)
{
    ShellSpec shell1538, shell1547;
    shell1538.nTypeCode = 1538;
    shell1547.nTypeCode = 1547;
    WeaponRecord w1538, w1547;
    w1538.pShell = &shell1538;
    w1547.pShell = &shell1547;
    m_World.AddSpec(0, 0x8801, 100);   // carries nothing
    const int nA = m_World.AddSpec(0, 0x8801, 100);
    g_aUnitSpecs[0][nA].nCategory = 5;
    g_aUnitSpecs[0][nA].apWeapons[0] = &w1538;
    // Fires 1547 but lacks category 5. It stands before nC in the table, so a search that ignored
    // the category would stop here.
    const int nWrongCategory = m_World.AddSpec(0, 0x8801, 100);
    g_aUnitSpecs[0][nWrongCategory].apWeapons[0] = &w1547;
    const int nC = m_World.AddSpec(0, 0x8801, 100);
    g_aUnitSpecs[0][nC].nCategory = 5;
    // This shell hangs in a weapon slot and not on a weapon record as for nA, so the choice must
    // look in both places.
    g_aUnitSpecs[0][nC].aWeaponSlots[1].apShells[0] = &shell1547;
    g_aUnitSpecs[0][nC].aWeaponSlots[1].nShells = 1;

    SetStyle(0, 0, 1);   // not a Skirmish
    CCompPlayer& r = m_World.Record();
    r.ChooseTurretSpecs();
    EXPECT_EQ(r.m_anGroundTurretSpec[0], 10);
    EXPECT_EQ(r.m_anGroundTurretSpec[1], nA);
    EXPECT_EQ(r.m_anGroundTurretSpec[2], -1);   // nothing fires 1543
    EXPECT_EQ(r.m_anSeaTurretSpec[0], 10);
    EXPECT_EQ(r.m_anSeaTurretSpec[1], 10);
    EXPECT_EQ(r.m_anAirTurretSpec[0], 10);
    EXPECT_EQ(r.m_anAirTurretSpec[1], nC);

    SetStyle(0, 0, 0);   // Skirmish
    // The second call overwrites the choices of the first: in Skirmish all entries go back to -1.
    r.ChooseTurretSpecs();
    for (int32_t n : r.m_anGroundTurretSpec) EXPECT_EQ(n, -1);
    for (int32_t n : r.m_anSeaTurretSpec) EXPECT_EQ(n, -1);
    for (int32_t n : r.m_anAirTurretSpec) EXPECT_EQ(n, -1);
}

TEST_F(AIRecordTaskTest, SkirmishSetUpPatrolsRarelyAndMakesTheFirstTask)
{
    SetStyle(0, 0, 0);
    RecordTestWorld::MakeRouteGraph({Vec3(520.0f, 0.0f, 480.0f)});
    const int nTank = m_World.AddSpec(0, 0xA01, 100);
    m_World.Unit(nTank);
    CCompPlayer& r = m_World.Record();
    // Runs the whole set-up in one call: scout points from the route graph, chain limits, the
    // filing of the tank, the first task and the enemy records.
    r.SetUpForMatch();
    EXPECT_EQ(r.m_bSetUp, 1);
    EXPECT_EQ(r.m_bAttackAllowed, 1);
    EXPECT_EQ(r.m_nPatrolTimeSpan, 10000000);
    EXPECT_EQ(r.m_anAirTurretSpec[1], -1);
    ASSERT_EQ(r.m_GroundScoutPoints.m_nCount, 1);
    EXPECT_EQ(r.m_GroundScoutPoints.m_pFirst->m_nListFlag, 1);
    ASSERT_NE(r.m_aChains[1][0].m_pFirst, nullptr);
    EXPECT_EQ(r.m_aChains[1][0].m_nLimit, 3);
    EXPECT_EQ(r.m_aChains[4][2].m_nLimit, 2);
    EXPECT_EQ(r.m_aChains[5][0].m_nCount2, 1);   // the tank
    // Each enemy record carries the number of its own slot, and beside it the player it belongs
    // to.
    EXPECT_EQ(r.m_aEnemy[3].m_nEnemy, 3);
    EXPECT_EQ(r.m_aEnemy[3].m_nPlayer, 0);
}

} // namespace

namespace {

TEST(AIRecordChain, AWalkOfMoreThanTenThousandTasksThrowsTheLoopSentry)
{
    RecordTestWorld world;
    CAITaskChain chain;
    CAITask* p = world.Record().CreateTask(0, 1, 1);
    chain.Add(p);
    // The task follows itself, so a walk over the chain would not end without the sentry.
    p->m_pNext = p;   // a corrupted chain
    bool bThrown = false;
    try {
        chain.UpdateAll();
    } catch (const char* psz) {
        // The sentry throws a plain string, so the text is compared and not the pointer.
        bThrown = std::strcmp(psz, "loop sentry") == 0;
    }
    EXPECT_TRUE(bThrown);
    // The looped task has template 1. Asking for 7 finds no match that could end the walk early,
    // so this walk runs into the sentry too.
    EXPECT_THROW(chain.IsSatisfied(7), const char*);
    // Undone before the chain and the world are destroyed, so that nothing walking the tasks then
    // meets the loop.
    p->m_pNext = nullptr;
}

} // namespace
