// The decisions of a click and of a finished box on a small world of real objects: how the
// two selections change, which order leaves (the exact bytes at the game host's mailbox), and
// what the box's overlap rule counts.
#include "PointerTestWorld.h"

#include "input/CameraController.h"
#include "input/ClickTargets.h"
#include "match/GameRules.h"
#include "match/Teams.h"

#include <cstring>

namespace {

using namespace pointertest;

// The tests work on the two global selections, so each one puts units into them, runs the click
// functions and reads back both the selections and the commands waiting at the host's mailbox.
class ClickRulesTest : public PointerWorld {
protected:
    static void Select(CSelection& side, std::initializer_list<CGameObject*> objects)
    {
        // Clearing first makes the list the whole selection afterwards, so an empty list simply
        // empties the side.
        side.Clear();
        for (CGameObject* p : objects) side.Add(p->m_oi);
    }
    static CClickTargets Hit(std::initializer_list<CGameObject*> objects, bool bBox)
    {
        CClickTargets t;
        for (CGameObject* p : objects) t.Mark(p->m_oi);
        t.Filter();
        t.ExpandSameKind();
        t.SetMode(2);
        if (!bBox && objects.size() == 0) t.SetMode(0);
        return t;
    }
};

TEST_F(ClickRulesTest, ClicksAndBoxesChangeTheSelections)
{
    JoinTeamOf(2, 0);  // player 2 is allied with the local player 0
    CGameObject* a = Birth(0, kTank);
    CGameObject* b = Birth(0, kTank);
    CGameObject* factory = Birth(0, kFactory);
    CGameObject* enemy = Birth(1, kTank);
    CGameObject* enemy2 = Birth(1, kTank);
    CGameObject* ally = Birth(2, kTank);
    using Objects = std::vector<CGameObject*>;
    // A row is one complete gesture: the keys held, both selections before it, the objects hit,
    // and both selections after it together with the order that leaves. The objects are shared by
    // the rows, so nothing may depend on the row before.
    struct Case {
        const char* pszWhat;
        std::initializer_list<uint8_t> keys;
        Objects own, other;   // the selections before
        Objects hit;
        // Picks the function under test: ApplyBoxSelection for a finished box, ExecuteClick for a
        // click.
        bool bBox;
        Objects ownAfter, otherAfter;
        int nSentType;        // 0: nothing sent
    };
    // The same hit can mean different things. With Shift, a click on a when a and b are selected
    // takes a out and leaves b, while a Shift box over a and b with only a selected keeps a and
    // adds b. An enemy click attacks if own units are selected, else it shows the enemy.
    const Case cases[] = {
        {"a click replaces the selection", {}, {a}, {}, {b}, false, {b}, {}, 0},
        {"Shift re-click deselects", {kShift}, {a, b}, {}, {a}, false, {b}, {}, 0},
        {"Shift box adds the unselected", {kShift}, {a}, {}, {a, b}, true, {a, b}, {}, 0},
        {"Shift on an own unit while another's is shown: nothing", {kShift}, {}, {enemy}, {a}, false, {}, {enemy}, 0},
        {"an allied click with units selected: nothing", {}, {a}, {}, {ally}, false, {a}, {}, 0},
        {"an enemy click with units selected attacks", {}, {a, b}, {}, {enemy}, false, {a, b}, {}, CMD_ATTACK},
        {"an enemy click with nothing selected shows it", {}, {}, {}, {enemy}, false, {}, {enemy}, 0},
        {"an empty box empties both", {}, {a}, {enemy}, {}, true, {}, {}, 0},
        {"a box of units and a building selects the units", {}, {}, {}, {a, b, factory}, true, {a, b}, {}, 0},
        {"a box of own and enemy units selects the own", {}, {}, {}, {a, enemy}, true, {a}, {}, 0},
        {"Ctrl box: the enemies win and are attacked", {kCtrl}, {b}, {}, {a, enemy, enemy2}, true, {b}, {}, CMD_ATTACK},
        {"Ctrl box with nothing selected shows the enemies", {kCtrl}, {}, {}, {a, enemy, enemy2}, true, {},
         {enemy, enemy2}, 0},
        {"a building alone", {}, {a}, {}, {factory}, false, {factory}, {}, 0},
    };
    for (const Case& k : cases) {
        // The list replaces the keys of the row before, so an empty list means that no modifier is
        // held.
        Hold(k.keys);
        // The click of the previous row left its result in the global selections, so both are
        // emptied before this row fills them.
        Select(g_OwnSelection, {});
        Select(g_OtherSelection, {});
        for (CGameObject* p : k.own) g_OwnSelection.Add(p->m_oi);
        for (CGameObject* p : k.other) g_OtherSelection.Add(p->m_oi);
        // Orders of earlier rows must not be counted here: two of the rows expect exactly one
        // attack.
        ResetLocalDelivery();
        CClickTargets t;
        for (CGameObject* p : k.hit) t.Mark(p->m_oi);
        t.Filter();
        // Mode 2 asks for objects. With nothing marked it falls back to 0, which is how the empty
        // box arrives at ApplyBoxSelection.
        t.SetMode(2);
        if (k.bBox)
            ApplyBoxSelection(t);
        else
            ExecuteClick(t);
        std::vector<uint16_t> own, other;
        for (CGameObject* p : k.ownAfter) own.push_back(p->m_oi);
        for (CGameObject* p : k.otherAfter) other.push_back(p->m_oi);
        std::vector<uint16_t> ownNow = Ids(g_OwnSelection), otherNow = Ids(g_OtherSelection);
        // The order inside a selection is not tested. Only the actual ids are sorted, so the
        // expected lists in the table must name their objects in order of birth, which gives
        // rising ids.
        std::sort(ownNow.begin(), ownNow.end());
        std::sort(otherNow.begin(), otherNow.end());
        EXPECT_EQ(ownNow, own) << k.pszWhat;
        EXPECT_EQ(otherNow, other) << k.pszWhat;
        const auto sent = SentCommands();
        if (k.nSentType == 0) {
            EXPECT_TRUE(sent.empty()) << k.pszWhat;
        } else {
            // Has to stop the test on failure, because sent[0] is read right after it.
            ASSERT_EQ(sent.size(), 1u) << k.pszWhat;
            EXPECT_EQ(TypeOf(sent[0]), k.nSentType) << k.pszWhat;
            // The target is the lowest other-player id caught; every selected unit is ordered.
            EXPECT_EQ(ReadMessageU16(sent[0].data(), 12), enemy->m_oi) << k.pszWhat;
            // Offset 18 holds the number of units ordered. It is 2 for the attack with a and b
            // selected, but 1 for the Ctrl box, where only b was selected: the caught unit a is
            // not ordered.
            EXPECT_EQ(ReadMessageU16(sent[0].data(), 18), uint16_t(k.own.size())) << k.pszWhat;
        }
    }
}

TEST_F(ClickRulesTest, AReplayChangesTheSelectionButSendsNothing)
{
    CGameObject* a = Birth(0, kTank);
    CGameObject* enemy = Birth(1, kTank);
    // Set before the click, since the same click outside a replay would send an attack: an own
    // unit is selected and an enemy is hit.
    g_bPlayingReplay = 1;
    g_OwnSelection.Add(a->m_oi);
    CClickTargets t;
    t.Mark(enemy->m_oi);
    t.SetMode(2);
    ExecuteClick(t);
    // The second way to give an order, a click on the ground, has to stay silent in a replay too.
    IssueGroundOrder(Vec3(10.0f, 0.0f, 10.0f));
    EXPECT_TRUE(SentCommands().empty());
    CClickTargets u;
    u.Mark(enemy->m_oi);
    u.SetMode(2);
    // With no own unit selected the enemy click means "show it" and no longer "attack it". That
    // changes only what is displayed, so it still works during a replay.
    g_OwnSelection.Clear();
    ExecuteClick(u);
    EXPECT_EQ(Ids(g_OtherSelection), std::vector<uint16_t>{enemy->m_oi});
}

TEST_F(ClickRulesTest, AHundredAndTenCaughtSelectTheLowestHundred)
{
    std::vector<uint16_t> ids;
    CClickTargets t;
    // The tanks stand in a row 10 apart, from x = 100 to x = 1190. Their ids are kept in order of
    // birth, and the checks below rely on these ids rising.
    for (int i = 0; i < 110; ++i) {
        CGameObject* p = Birth(0, kTank, 100.0f + float(i) * 10.0f, 300.0f);
        ids.push_back(p->m_oi);
        t.Mark(p->m_oi);
    }
    t.SetMode(2);
    ApplyBoxSelection(t);
    // The selection holds at most 100, so the last ten of the 110 tanks stay out. A wrong count
    // ends the test here.
    ASSERT_EQ(g_OwnSelection.GetCount(), 100);
    // First() is read before any sorting: the lowest id caught also leads the selection.
    EXPECT_EQ(g_OwnSelection.First(), ids.front());
    std::vector<uint16_t> now = Ids(g_OwnSelection);
    // Apart from the first entry the order is left open, so the ids are sorted before they are
    // compared with the first hundred born.
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, std::vector<uint16_t>(ids.begin(), ids.begin() + 100));
}

TEST_F(ClickRulesTest, APartOnItsParentCountsAsTheParentAndProjectilesNever)
{
    CGameObject* hull = Birth(0, kTank, 300.0f, 300.0f);
    CGameObject* turret = Birth(0, kTank, 301.0f, 300.0f);
    CGameObject* far = Birth(0, kTank, 900.0f, 300.0f);
    // The distances decide the case. The turret is 1 away from the hull and the far tank 600, so
    // with radii of 5 the turret overlaps its parent and the far tank does not, although both name
    // the hull as parent.
    hull->fRadius = turret->fRadius = far->fRadius = 5.0f;
    turret->m_oiParent = hull->m_oi;
    far->m_oiParent = hull->m_oi;
    CClickTargets t;
    t.Mark(turret->m_oi);
    t.Mark(far->m_oi);
    // Neither this id nor the next one may add an entry or disturb the marks already made.
    t.Mark(0xFFFF);
    t.Mark(4000);  // names nothing
    // The turret was replaced by the hull, which was never marked itself. The far tank stays its
    // own target despite its parent.
    EXPECT_EQ(t.OwnUnits, (std::set<uint16_t>{hull->m_oi, far->m_oi}));
    turret->m_oiParent = far->m_oiParent = kNoObject;

    CGameObject* shell = Birth(0, kTank, 500.0f, 300.0f);
    // The type is changed after the birth, so the object can still be found by its id and only the
    // rule about types can turn it away.
    shell->Type = 0x2000A01;
    CClickTargets u;
    u.Mark(shell->m_oi);
    EXPECT_EQ(u.Count(), 0);
    u.SetMode(2);
    EXPECT_EQ(u.GetMode(), 0);  // objects asked for, none hit
}

TEST_F(ClickRulesTest, SpaceAddsTheSameKindOnScreen)
{
    // Drawn gives the object a screen rectangle, as if the last frame had shown it there. The
    // expansion looks at what was drawn, so these objects can be found and a merely born one
    // cannot.
    CGameObject* a = Drawn(0, kTank, {10, 10, 30, 30});
    CGameObject* b = Drawn(0, kTank, {50, 10, 70, 30});
    CGameObject* hidden = Birth(0, kTank);           // not drawn last frame
    CGameObject* truck = Drawn(0, kTruck, {90, 10, 110, 30});
    CGameObject* factory = Drawn(0, kFactory, {10, 50, 60, 90});
    CGameObject* door = Birth(0, kDoor);             // every building counts, drawn or not
    CGameObject* enemy = Drawn(1, kTank, {130, 10, 150, 30});
    // Takes the tank out of view 0, so it is the same kind as a and has the same owner, and only
    // its visibility keeps it out.
    hidden->SetVisibleInView(false, 0);
    Hold({kSpace});
    CClickTargets t;
    t.Mark(a->m_oi);
    t.ExpandSameKind();
    // From a the expansion reaches b alone: the hidden tank is not on screen, the truck is another
    // kind and the enemy tank has another owner.
    EXPECT_EQ(t.OwnUnits, (std::set<uint16_t>{a->m_oi, b->m_oi}));
    CClickTargets u;
    u.Mark(factory->m_oi);
    u.ExpandSameKind();
    // Buildings follow a wider rule. The door is another kind than the factory and was not drawn,
    // and yet it is added.
    EXPECT_EQ(u.OwnBuildings, (std::set<uint16_t>{factory->m_oi, door->m_oi}));
    // Releases Space. The same mark and the same call must now leave a alone, which shows that the
    // key causes the expansion.
    Hold({});
    CClickTargets v;
    v.Mark(a->m_oi);
    v.ExpandSameKind();
    EXPECT_EQ(v.OwnUnits, (std::set<uint16_t>{a->m_oi}));
    (void)truck;
    (void)enemy;
}

// The ground orders of each modifier, byte for byte as they reach the game host.
TEST_F(ClickRulesTest, GroundOrdersByModifier)
{
    CGameObject* a = Birth(0, kTank, 300.0f, 300.0f);
    CGameObject* b = Birth(0, kTank, 320.0f, 300.0f);
    const Vec3 at(1000.0f, 5.0f, 2000.0f);
    // Reads three floats of 4 bytes in a row, so a point at offset 12 fills bytes 12 to 23. The
    // three coordinates differ, so a swapped pair would be noticed.
    auto point = [&](std::vector<uint8_t>& m, size_t nOffset) {
        EXPECT_EQ(ReadMessageF32(m.data(), nOffset), at.x);
        EXPECT_EQ(ReadMessageF32(m.data(), nOffset + 4), at.y);
        EXPECT_EQ(ReadMessageF32(m.data(), nOffset + 8), at.z);
    };
    struct Case {
        const char* pszWhat;
        std::initializer_list<uint8_t> keys;
        // The orders in the sequence they must leave. Ctrl is the row with two: first go to or
        // unload, then the mines.
        std::vector<int> types;
    };
    const Case cases[] = {
        {"none: move", {}, {CMD_MOVE_TO}},
        {"Shift: waypoint", {kShift}, {CMD_ADD_WAYPOINT}},
        {"Shift and Alt: waypoint", {kShift, kAlt}, {CMD_ADD_WAYPOINT}},
        {"Shift, Alt and Ctrl: group order 3", {kShift, kAlt, kCtrl}, {CMD_GROUP_ORDER}},
        {"Alt: group order 1", {kAlt}, {CMD_GROUP_ORDER}},
        {"Alt and Ctrl: group order 2", {kAlt, kCtrl}, {CMD_GROUP_ORDER}},
        {"Ctrl: go to or unload, then mines", {kCtrl}, {CMD_GOTO_OR_UNLOAD, CMD_MINE_LAYER_PLACE}},
    };
    // Runs parallel to the cases, one entry for each row, and must be kept in step with them. Only
    // the three group order rows compare it: rows 3, 4 and 5 expect 3, 1 and 2. The zeros of the
    // other rows are never looked at.
    const uint16_t anModes[] = {0, 0, 0, 3, 1, 2, 0};
    int i = 0;
    for (const Case& k : cases) {
        Hold(k.keys);
        // Selected again for each row, a before b, because the messages are expected to list the
        // two ids in this order.
        g_OwnSelection.Clear();
        g_OwnSelection.Add(a->m_oi);
        g_OwnSelection.Add(b->m_oi);
        ResetLocalDelivery();
        IssueGroundOrder(at);
        auto sent = SentCommands();
        // The loop below uses one index for both lists, so unequal lengths must end the test here.
        ASSERT_EQ(sent.size(), k.types.size()) << k.pszWhat;
        for (size_t n = 0; n < sent.size(); ++n) {
            std::vector<uint8_t>& m = sent[n];
            EXPECT_EQ(TypeOf(m), k.types[n]) << k.pszWhat;
            EXPECT_EQ(ReadMessageI32(m.data(), 8), 0) << k.pszWhat;
            switch (k.types[n]) {
            case CMD_GROUP_ORDER:
                // 28 bytes come before the ids, then 2 ids of 2 bytes each follow: 28 + 4 = 32,
                // the same length the message states at offset 4.
                ASSERT_EQ(m.size(), 28u + 4u) << k.pszWhat;
                EXPECT_EQ(ReadMessageI32(m.data(), 4), 32);
                // The number of units stands before the point in this message, so the point moves
                // on to offset 16. In the go to or unload order the point comes first, at 12, and
                // the number follows at 24.
                EXPECT_EQ(ReadMessageU16(m.data(), 12), 2);
                EXPECT_EQ(ReadMessageU16(m.data(), 14), anModes[i]) << k.pszWhat;
                point(m, 16);
                EXPECT_EQ(ReadMessageU16(m.data(), 28), a->m_oi);
                EXPECT_EQ(ReadMessageU16(m.data(), 30), b->m_oi);
                break;
            case CMD_GOTO_OR_UNLOAD:
                // The ids start at 26 here, so two units make 26 + 4 = 30 bytes.
                ASSERT_EQ(m.size(), 26u + 4u);
                EXPECT_EQ(ReadMessageI32(m.data(), 4), 30);
                point(m, 12);
                EXPECT_EQ(ReadMessageU16(m.data(), 24), 2);
                EXPECT_EQ(ReadMessageU16(m.data(), 26), a->m_oi);
                EXPECT_EQ(ReadMessageU16(m.data(), 28), b->m_oi);
                break;
            // For the move, the waypoint and the mines only the point is compared, and it lies at
            // offset 12 in each of them.
            default: point(m, 12); break;
            }
        }
        // Moves on to the next entry of anModes together with the row.
        ++i;
    }
}

TEST_F(ClickRulesTest, GroundClicksThatOrderNothing)
{
    CGameObject* a = Birth(0, kTank);
    CGameObject* enemy = Birth(1, kTank);
    const Vec3 at(1000.0f, 0.0f, 2000.0f);
    // Nothing selected: the camera leaves its look-at mode and turns to the point instead.
    _Terrain_Camera* pCamera = g_CameraController->Camera();
    // Look-at mode is switched on first, so that finding it off later proves that the ground click
    // ended it.
    pCamera->Set_Look_At_Mode(true);
    Vec3 before, after;
    pCamera->Get_Rotation(&before);
    IssueGroundOrder(at);
    // The rotation is read again only after an update, which gives the camera time to turn.
    pCamera->Update(1.0f);
    pCamera->Get_Rotation(&after);
    EXPECT_FALSE(pCamera->_Look_At_Mode);
    EXPECT_TRUE(before.x != after.x || before.y != after.y || before.z != after.z);
    // Only another player's object shown.
    g_OtherSelection.Add(enemy->m_oi);
    // A shown enemy does not take orders from the local player, so the click sends nothing.
    IssueGroundOrder(at);
    EXPECT_TRUE(SentCommands().empty());
    g_OtherSelection.Clear();
    g_OwnSelection.Add(a->m_oi);
    IssueGroundOrder(at);
    // The same call with an own unit selected does send an order. The empty results above are
    // therefore due to the selections and not to the mailbox.
    EXPECT_EQ(SentCommands().size(), 1u);
    // pCamera belongs to this controller and must not be used after this line.
    g_CameraController.Release();
}

TEST_F(ClickRulesTest, InATurnBasedGameAGroundClickWaitsForThePlayersTurn)
{
    CGameObject* a = Birth(0, kTank);
    const Vec3 at(1000.0f, 0.0f, 2000.0f);
    // The rules are global, so the settings found here are kept and put back at the end.
    const CGameSettings before = g_GameRules.GetSettings();
    CGameSettings turns = before;
    turns.m_nStyle = 3;       // Turn Based
    turns.m_nPlayStyle = 0;   // Skirmish: no opening where everybody may act
    g_GameRules.SetSettings(turns);
    _Terrain_Camera* pCamera = g_CameraController->Camera();
    // Each row combines whose turn it is with whether a unit is selected, and expects an order, a
    // turning camera or neither.
    struct Case {
        const char* what;
        int nTurnPlayer;
        bool bSelected;
        size_t nSent;
        bool bCameraTurns;
    };
    const Case cases[] = {
        {"another player's turn: no order", 1, true, 0, false},
        {"another player's turn, nothing selected: the camera stays too", 1, false, 0, false},
        {"his turn: the move leaves", 0, true, 1, false},
        {"his turn, nothing selected: the camera turns", 0, false, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The local player is 0, so 0 means his own turn and 1 somebody else's.
        g_GameRules.m_nTurnPlayer = c.nTurnPlayer;
        g_OwnSelection.Clear();
        if (c.bSelected) g_OwnSelection.Add(a->m_oi);
        ResetLocalDelivery();
        // Set again for each row, since a row that turns the camera switches the mode off.
        pCamera->Set_Look_At_Mode(true);
        IssueGroundOrder(at);
        EXPECT_EQ(SentCommands().size(), c.nSent);
        // The mode tells whether the click reached the camera: it stays on as long as the camera
        // was left alone.
        EXPECT_EQ(pCamera->_Look_At_Mode, !c.bCameraTurns);
    }
    // The turn and the settings go back before the next test uses the same global rules.
    g_GameRules.m_nTurnPlayer = 0;
    g_GameRules.SetSettings(before);
    g_OwnSelection.Clear();
    g_CameraController.Release();
}

TEST_F(ClickRulesTest, TheTenthOfTheAreaRule)
{
    struct Case {
        const char* pszWhat;
        RECT object, box;
        bool bIn;
    };
    // The object of the first two rows has an area of 100, so a tenth is 10. A box from x = 9
    // covers 1 x 10 = 10, which is not more than a tenth; from x = 8 it covers 20 and counts. The
    // narrow box is 4 wide and covers only 100 of 10000, but a box this thin needs no tenth. An
    // object without area has no tenth to exceed, so it counts on the 3 x 3 box and not under the
    // large one.
    const Case cases[] = {
        {"a tenth exactly is not enough", {0, 0, 10, 10}, {9, 0, 100, 100}, false},
        {"more than a tenth", {0, 0, 10, 10}, {8, 0, 100, 100}, true},
        {"apart", {0, 0, 10, 10}, {20, 20, 100, 100}, false},
        {"a narrow box only has to touch", {0, 0, 100, 100}, {99, 0, 103, 200}, true},
        {"a low box only has to touch", {0, 0, 100, 100}, {0, 98, 200, 102}, true},
        {"a one-pixel box inside", {0, 0, 100, 100}, {50, 50, 50, 50}, false},
        {"an object of no area on a small box", {50, 50, 50, 50}, {48, 48, 51, 51}, true},
        {"an object of no area under a large box", {50, 50, 50, 50}, {0, 0, 100, 100}, false},
    };
    for (const Case& k : cases) EXPECT_EQ(IsRectInBox(k.object, k.box), k.bIn) << k.pszWhat;
}

TEST_F(ClickRulesTest, ABoxPicksWhatTheLastFrameDrew)
{
    CGameObject* a = Drawn(0, kTank, {10, 10, 30, 30});
    CGameObject* b = Drawn(0, kTank, {40, 10, 60, 30});
    CGameObject* culled = Drawn(0, kTank, {20, 20, 40, 40});
    CGameObject* tunnel = Drawn(0, kTank, {20, 20, 40, 40});
    CGameObject* outside = Drawn(0, kTank, {300, 300, 320, 320});
    // The culled tank and the next one have rectangles well inside the box, so only this flag and
    // the state bit below keep them out.
    culled->SetCulled(true, 0);
    tunnel->State |= 0x10000;
    CClickTargets t;
    // PickInBox marks the objects and sets the mode as well: 2 when something was caught, 0 when
    // nothing was.
    PickInBox(t, RECT{0, 0, 100, 100});
    EXPECT_EQ(t.GetMode(), 2);
    EXPECT_EQ(t.OwnUnits, (std::set<uint16_t>{a->m_oi, b->m_oi}));
    CClickTargets none;
    // Lies to the right of every rectangle drawn above, so it catches nothing.
    PickInBox(none, RECT{500, 0, 600, 100});
    EXPECT_EQ(none.GetMode(), 0);
    (void)outside;
}

} // namespace
