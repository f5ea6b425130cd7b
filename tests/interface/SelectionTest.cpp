// The id lists and the selections, the ten unit groups and the selection histories: their
// operations as the interface and the game objects use them, on real objects of a small world.
#include "InterfaceTestWorld.h"

#include "interface/ObjectIdList.h"
#include "interface/SelectionCommands.h"
#include "interface/SelectionHistory.h"
#include "interface/UnitGroups.h"

#include "win/platform.h"

namespace {

using namespace uitest;

// Copies the ids out in list order, so that a comparison checks the order as well as the contents.
std::vector<uint16_t> Ids(const CObjectIdList& list)
{
    return std::vector<uint16_t>(list.Ids(), list.Ids() + list.GetCount());
}

// A CSelection puts a render callback on the units it holds, so the callback shows from outside
// whether a unit is held. Groups put none.
bool Marked(const CGameObject* p) { return p->HasRenderCallback(); }

class SelectionTest : public InterfaceWorld {};

// Every operation goes through a CObjectIdList reference to a CSelection, so the marks must follow
// even when the caller knows just the base type.
TEST_F(SelectionTest, ListOperationsKeepTheirOrderAndTheHoldersMark)
{
    CGameObject* a = Birth(0, kTank);
    CGameObject* b = Birth(0, kTank);
    CGameObject* c = Birth(0, kTank);
    const uint16_t A = a->m_oi, B = b->m_oi, C = c->m_oi;
    // An id no object was born with. It differs from 9000 below, which lies past the object table.
    const uint16_t kNobody = 4000;
    struct Case {
        const char* pszWhat;
        std::vector<uint16_t> start;
        std::function<bool(CObjectIdList&)> op;
        bool bResult;
        std::vector<uint16_t> end;
    };
    // Remove fills the gap with the last id and so breaks the order, while MoveToFront shifts the
    // others back and keeps it. MoveToFront also lists an id that was missing. For an id without
    // an object Add reports true and InsertAt false, though neither lists it; Assign takes the ids
    // unchecked.
    const Case cases[] = {
        {"remove the first: the last takes its place", {A, B, C}, [&](CObjectIdList& l) { return l.Remove(A); }, true, {C, B}},
        {"remove one not listed", {A, B}, [&](CObjectIdList& l) { return l.Remove(C); }, false, {A, B}},
        {"to the front from the end", {A, B, C}, [&](CObjectIdList& l) { l.MoveToFront(C); return true; }, true, {C, A, B}},
        {"to the front when first", {A, B, C}, [&](CObjectIdList& l) { l.MoveToFront(A); return true; }, true, {A, B, C}},
        {"to the front when not listed", {A}, [&](CObjectIdList& l) { l.MoveToFront(B); return true; }, true, {B, A}},
        {"add nobody: true, nothing listed", {A}, [&](CObjectIdList& l) { return l.Add(kNobody); }, true, {A}},
        {"insert nobody: false", {A}, [&](CObjectIdList& l) { return l.InsertAt(0, kNobody); }, false, {A}},
        {"add an id past the table", {A}, [&](CObjectIdList& l) { return l.Add(9000); }, true, {A}},
        {"assign keeps what it is given", {A}, [&](CObjectIdList& l) {
             const uint16_t ids[3] = {C, kNobody, B};
             l.Assign(ids, 3);
             return true;
         }, true, {C, kNobody, B}},
    };
    for (const Case& k : cases) {
        CSelection list;
        for (uint16_t oi : k.start) list.Add(oi);
        EXPECT_EQ(k.op(list), k.bResult) << k.pszWhat;
        EXPECT_EQ(Ids(list), k.end) << k.pszWhat;
        // Checks units that left the list as well as those that joined: after the Assign case the
        // first tank must have lost its mark while the other two have gained theirs.
        for (CGameObject* p : {a, b, c}) EXPECT_EQ(Marked(p), list.Contains(p->m_oi)) << k.pszWhat;
        list.Clear();
        for (CGameObject* p : {a, b, c}) EXPECT_FALSE(Marked(p)) << k.pszWhat;
    }
    // A list without ids answers 0xFFFF as its first id, the value used for "no object".
    CObjectIdList empty(5);
    EXPECT_EQ(empty.First(), 0xFFFF);
    EXPECT_FALSE(empty.HasMoveableUnit());
}

TEST_F(SelectionTest, AGroupTakesAHundredAndAssignGrowsPastIt)
{
    std::vector<uint16_t> ids;
    for (int i = 0; i < 120; ++i) ids.push_back(Birth(0, kTank, 100.0f + float(i), 300.0f)->m_oi);
    CObjectGroup group;
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(group.Add(ids[size_t(i)]));
    // The hundred-and-first id is refused with false and the count stays at 100. Assign is not
    // bound by that limit: 120 ids give a capacity of 130, ten spare places.
    EXPECT_FALSE(group.Add(ids[100]));
    EXPECT_EQ(group.GetCount(), 100);
    EXPECT_FALSE(Marked(GetGameObject(ids[0]))) << "a group holds nobody";
    CObjectGroup big;
    big.Assign(ids.data(), 120);
    EXPECT_EQ(big.GetCount(), 120);
    EXPECT_EQ(big.GetCapacity(), 130);
}

TEST_F(SelectionTest, UnitGroups)
{
    std::vector<uint16_t> ids;
    // Built with room for 120, since a CObjectGroup would itself stop at 100 and the cut made by
    // AssignGroup would not show.
    CObjectIdList many(120);
    for (int i = 0; i < 120; ++i) {
        ids.push_back(Birth(0, kTank, 100.0f + float(i), 300.0f)->m_oi);
        many.Add(ids.back());
    }
    CUnitGroups groups;
    groups.AssignGroup(many, 4);
    EXPECT_EQ(groups.GetCount(4), 100) << "assigning 120 units keeps the first 100";
    EXPECT_EQ(groups.GetLeader(4), ids[0]);
    // Groups are numbered 0 to 9. The numbers -1 and 10 lie outside, while 3 is valid but still
    // empty; all three answer 0xFFFF, so a caller cannot tell them apart by the leader.
    for (int g : {-1, 10, 3}) EXPECT_EQ(groups.GetLeader(g), 0xFFFF) << g;
    EXPECT_EQ(groups.GetGroup(10), nullptr);
    groups.AddToGroup(ids[0], 10);
    groups.AddToGroup(ids[0], -1);
    EXPECT_FALSE(groups.Contains(ids[0], 10));

    // The same selection added twice lists each unit twice; removal leaves one of each.
    CObjectGroup two;
    two.Add(ids[0]);
    two.Add(ids[1]);
    groups.AddListToGroup(two, 3);
    groups.AddListToGroup(two, 3);
    EXPECT_EQ(groups.GetCount(3), 4);
    groups.AddToGroup(ids[0], 2);
    groups.AddToGroup(ids[0], 7);
    // Takes one entry per listed id out of a group: group 3 goes from four entries to two, while
    // groups 2 and 7 lose the single entry they had.
    groups.RemoveListFromAll(two);
    EXPECT_EQ(groups.GetCount(3), 2);
    EXPECT_FALSE(groups.Contains(ids[0], 2));
    EXPECT_FALSE(groups.Contains(ids[0], 7));

    // Recalling a group whose members died empties the own selection.
    groups.SelectGroup(3);
    EXPECT_EQ(g_OwnSelection.GetCount(), 2);
    g_OwnSelection.Clear();
    // The pointers must be fetched before the slots are emptied, because they are needed to fill
    // the table again at the end. The group itself still lists both ids when it is recalled.
    CGameObject* apDead[2] = {GetGameObject(ids[0]), GetGameObject(ids[1])};
    g_apObjects[ids[0]] = g_apObjects[ids[1]] = nullptr;
    groups.SelectGroup(3);
    EXPECT_TRUE(g_OwnSelection.IsEmpty());
    g_apObjects[ids[0]] = apDead[0];
    g_apObjects[ids[1]] = apDead[1];
}

TEST_F(SelectionTest, TheSelectionsOfTheClickAndTheChain)
{
    CGameObject* a = Birth(0, kTank);
    CGameObject* b = Birth(0, kTank);
    CGameObject* c = Birth(0, kTank);
    CGameObject* enemy = Birth(1, kTank);
    // A unit of another player goes to g_OtherSelection, an own unit to g_OwnSelection.
    SelectSingleObject(enemy, false);
    EXPECT_EQ(Ids(g_OtherSelection), std::vector<uint16_t>{enemy->m_oi});
    SelectSingleObject(a, false);
    EXPECT_TRUE(g_OtherSelection.IsEmpty()) << "an own unit empties the other selection";
    EXPECT_EQ(Ids(g_OwnSelection), std::vector<uint16_t>{a->m_oi});
    // The added unit goes to the front and becomes First(), unlike Add on a list, which appends.
    AddToSelection(b);
    EXPECT_EQ(Ids(g_OwnSelection), (std::vector<uint16_t>{b->m_oi, a->m_oi}));
    AddToSelection(a);
    EXPECT_EQ(Ids(g_OwnSelection), (std::vector<uint16_t>{b->m_oi, a->m_oi})) << "already selected: nothing moves";

    // The chain [x, y, z] (births' order as the chain keeps it): before x comes z, before y
    // comes x; the next after x is y.
    std::vector<CGameObject*> chain;
    // The order is read from the chain instead of being assumed from the births. The enemy belongs
    // to player 1 and is not in it, so three units remain.
    for (CGameObject* p = GetPlayerFirstObject(0); p; p = GetNextPlayerObject(p)) chain.push_back(p);
    ASSERT_EQ(chain.size(), 3u);
    SelectSingleObject(chain[0], false);
    // Stepping back from the first unit wraps round to the last.
    SelectPreviousObject();
    EXPECT_EQ(g_OwnSelection.First(), chain[2]->m_oi);
    SelectSingleObject(chain[1], false);
    SelectPreviousObject();
    EXPECT_EQ(g_OwnSelection.First(), chain[0]->m_oi);
    // Nobody engages: the engaged-only step takes the current object again.
    SelectNextUnit(0, true);
    EXPECT_EQ(g_OwnSelection.First(), chain[0]->m_oi);
    SelectNextUnit(0, false);
    EXPECT_EQ(g_OwnSelection.First(), chain[1]->m_oi);
    (void)c;

    // A destroyed unit leaves both selections.
    DeselectObject(chain[1]->m_oi);
    EXPECT_TRUE(g_OwnSelection.IsEmpty());
    EXPECT_FALSE(Marked(chain[1]));
}

TEST_F(SelectionTest, OrdersToABuildingAndIntoACarrierTakeTheUnitsThatFit)
{
    CGameObject* pWorker = Birth(0, kWorker);
    CGameObject* pTank = Birth(0, kTank);
    CGameObject* pShip = Birth(0, kShip);
    CGameObject* pRifles = Birth(0, kRifles);
    CGameObject* pFactory = Birth(0, kFactory, 600.0f, 600.0f);
    CGameObject* pYard = Birth(0, kStockYard, 900.0f, 600.0f);
    CGameObject* pTransport = Birth(0, kTransport);
    CGameObject* pAirlift = Birth(0, kAirlift);
    // Gathers the unit ids from all sent commands of one type. A 16-bit count stands at nCountAt
    // and the 16-bit ids follow it: with the count at 14 the first id is at 16, the second at 18.
    auto orderIds = [](int32_t nType, size_t nCountAt) {
        std::vector<uint16_t> ids;
        for (const auto& m : SentCommands())
            if (TypeOf(m) == nType) {
                const uint16_t n = ReadMessageU16(m.data(), nCountAt);
                for (uint16_t i = 0; i < n; ++i) ids.push_back(ReadMessageU16(m.data(), nCountAt + 2 + 2 * i));
            }
        return ids;
    };
    // Also forgets the commands sent so far, so that orderIds sees just the order given next. Add
    // appends, hence the ids in a command are expected in the order listed here.
    auto select = [](std::initializer_list<CGameObject*> objects) {
        g_OwnSelection.Clear();
        for (CGameObject* p : objects) g_OwnSelection.Add(p->m_oi);
        ResetLocalDelivery();
    };
    select({pWorker, pTank, pShip});
    EXPECT_TRUE(OrderSelectionToBuilding(pFactory));
    EXPECT_EQ(orderIds(CMD_ASSIGN_TO_BUILDING, 14), std::vector<uint16_t>{pWorker->m_oi}) << "a factory takes workers";
    select({pWorker, pTank, pShip});
    EXPECT_TRUE(OrderSelectionToBuilding(pYard));
    EXPECT_EQ(orderIds(CMD_ASSIGN_TO_BUILDING, 14), (std::vector<uint16_t>{pWorker->m_oi, pTank->m_oi}))
        << "a stock yard takes workers and tanks, not ships";
    select({pWorker});
    EXPECT_FALSE(OrderSelectionToBuilding(Birth(1, kFactory, 1500.0f, 1500.0f))) << "an enemy's building";
    EXPECT_TRUE(SentCommands().empty());

    select({pRifles, pTank});
    EXPECT_TRUE(OrderSelectionToEnter(pTransport));
    EXPECT_EQ(orderIds(CMD_LOAD, 18), std::vector<uint16_t>{pRifles->m_oi}) << "the ground transport takes infantry";
    select({pRifles, pTank});
    EXPECT_TRUE(OrderSelectionToEnter(pAirlift));
    EXPECT_EQ(orderIds(CMD_LOAD, 18), (std::vector<uint16_t>{pRifles->m_oi, pTank->m_oi}));
    EXPECT_EQ(ReadMessageI32(SentCommands().at(0).data(), 12), 0x19A01) << "the carrier's type travels with the order";
    select({pTransport});
    EXPECT_FALSE(OrderSelectionToEnter(pAirlift)) << "a carrier boards no carrier";
}

TEST_F(SelectionTest, AnAttackOnAnAllyGoesOnlyWithCtrl)
{
    CGameObject* pTank = Birth(0, kTank);
    CGameObject* pFriend = Birth(1, kTank);
    CGameObject* pEnemy = Birth(2, kTank);
    // Makes player 1 an ally of player 0. Ctrl is not held in this test, so the order against the
    // ally must send nothing, while the same call against player 2 sends one command with the
    // target's id at byte 12.
    g_GameRules.AddPlayerToTeam(g_GameRules.FindTeamOfPlayer(0), 1);
    g_OwnSelection.Add(pTank->m_oi);
    OrderSelectionToAttack(pFriend);
    EXPECT_TRUE(SentCommands().empty());
    OrderSelectionToAttack(pEnemy);
    ASSERT_EQ(SentCommands().size(), 1u);
    EXPECT_EQ(ReadMessageU16(SentCommands()[0].data(), 12), pEnemy->m_oi);
}

TEST_F(SelectionTest, HistoriesKeepDistinctSetsAndSnapshotsApplyInIdOrder)
{
    // The asked capacity is brought into the range 2 to 30.
    EXPECT_EQ(CSelectionHistory(1).GetCapacity(), 2);
    EXPECT_EQ(CSelectionHistory(50).GetCapacity(), 30);
    // The history ages its sets by the platform clock, so the test drives that clock by hand. Sets
    // 1 to 5 are filed at 10000, 11000, 12000, 13000 and 14000, and set 3 again at 15000. Set 1 is
    // then the oldest and makes room for set 6.
    PlatformSetVirtualClock(1);
    PlatformSetVirtualTime(10000);
    CSelectionHistory history(5);
    for (uint16_t i = 1; i <= 5; ++i) {
        history.Push({i});
        PlatformSetVirtualTime(10000 + 1000 * i);
    }
    history.Push({3});
    EXPECT_EQ(history.GetSize(), 5);
    EXPECT_EQ(history.Entries().front().ids, CIdSet{3}) << "filed again: to the front";
    history.Push({6});
    EXPECT_EQ(history.GetSize(), 5);
    for (const auto& e : history.Entries()) EXPECT_NE(e.ids, CIdSet{1}) << "the set filed longest ago goes";
    PlatformSetVirtualClock(0);

    CGameObject* a = Birth(0, kTank);
    CGameObject* b = Birth(0, kTank);
    CGameObject* c = Birth(0, kTank);
    g_SelectionHistory.Clear();
    g_OwnSelection.Add(c->m_oi);
    {
        // The snapshot works by scope: Capture reads the selection, the test edits m_Selected, and
        // leaving the block applies the edit. The selection that was replaced, the third tank
        // alone, is what lands in the history.
        CSelectionSnapshot snapshot;
        snapshot.Capture();
        snapshot.m_Selected = {b->m_oi, a->m_oi};
    }
    EXPECT_EQ(Ids(g_OwnSelection), (std::vector<uint16_t>{a->m_oi, b->m_oi}));
    ASSERT_EQ(g_SelectionHistory.GetSize(), 1);
    EXPECT_EQ(g_SelectionHistory.Entries().front().ids, CIdSet{c->m_oi});
    {
        CSelectionSnapshot snapshot;
        snapshot.Capture();
        // Going from two units to none leaves the history at one entry, so the replaced pair is
        // not filed either.
        snapshot.m_Selected.clear();
    }
    EXPECT_EQ(g_SelectionHistory.GetSize(), 1) << "an empty selection files nothing";
    g_SelectionHistory.Clear();
}

} // namespace
