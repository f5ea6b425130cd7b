// The command panel on the match screen: the buttons it shows for the kinds of units, the
// group buttons and their keys, and the join-group command 108 from the panel to the handler
// that runs on every machine, with the checks that refuse a command from the wrong sender.
#include "InterfaceTestWorld.h"

#include "economy/Factory.h"
#include "interface/CommandPanel.h"
#include "interface/ObjectIdList.h"
#include "movement/Navigator.h"
#include "objects/Moveable.h"

#include <set>

namespace {

using namespace uitest;

// The list is a function-local static, so it exists from the first call on and is shared by
// KeepTrace, which fills it, and Traced, which searches it. It outlives a single test, which is
// why SetUp empties it.
std::vector<std::string>& Trace()
{
    static std::vector<std::string> lines;
    return lines;
}
// A plain function, because SetEngineTraceSink takes it by name as a callback. The text is copied
// into a string, so the entry does not depend on the caller's buffer.
void KeepTrace(const char* psz) { Trace().emplace_back(psz); }
// Matches a part of a line, so a check names only the words it cares about. It looks at everything
// kept since the last clear.
bool Traced(const std::string& what)
{
    for (const std::string& s : Trace())
        if (s.find(what) != std::string::npos) return true;
    return false;
}

// The panel's order and group-edit controls that are shown.
std::set<int> ShownControls()
{
    // A control missing from this list is never reported, so a new order button must be added here
    // before ShownControls can notice it.
    static const int kIds[] = {IDC_CP_STOP, IDC_CP_BUILD, IDC_CP_MOVETO, IDC_CP_MAKEPRIMARY, IDC_CP_DIGTUNNEL,
                               IDC_CP_EVACUATE, IDC_CP_DIGOUT, IDC_CP_AUTOJOIN, IDC_CP_PACK, IDC_CP_INSPECT,
                               IDC_CP_MOVETYPE, IDC_CP_FIREMODE, IDC_CP_STANCE, IDC_CP_KAMIKAZE,
                               IDC_CP_BREAKFORMATION, IDC_CP_POSITION, IDC_CP_REPAIR, IDC_CP_NEWGROUP,
                               IDC_CP_ADDTOGROUP, IDC_CP_REMOVEFROMGROUPS};
    std::set<int> shown;
    for (int nId : kIds) {
        CDDWindow* w = g_pCommandPanel->FindChild(nId);
        // A control the panel does not have counts as not shown, the same as one without the
        // visible style.
        if (w && (w->GetStyle() & WS_VISIBLE)) shown.insert(nId);
    }
    return shown;
}

class CommandPanelTest : public InterfaceScreen {
protected:
    void SetUp() override
    {
        InterfaceScreen::SetUp();
        Trace().clear();
        // Set after the base set-up and the clear, so a test starts with an empty trace.
        SetEngineTraceSink(KeepTrace);
    }
    void TearDown() override
    {
        // Removed before the base tear-down, so what that traces is not collected.
        SetEngineTraceSink(nullptr);
        InterfaceScreen::TearDown();
    }
    // Runs what the interface sent as the slice would, then forgets it.
    static void RunSent()
    {
        // The stored bytes are handed over as a message, so the handler reads the same layout the
        // sender wrote.
        for (const auto& m : SentCommands()) ExecuteGameCommand(reinterpret_cast<const CGameMessage*>(m.data()), false);
        // Without this the next SentCommands() would still list the messages just run, and the
        // checks for exactly one message would fail.
        ResetLocalDelivery();
    }
    // Sends only the command a button would send. It does not change the check state of a toggle,
    // so a test that needs one checked sets that first.
    static void Press(int nId) { DDSendMessage(g_pCommandPanel, WM_COMMAND, WPARAM(nId), 0); }
};

TEST_F(CommandPanelTest, TheButtonsFollowTheKindOfTheCurrentUnit)
{
    CGameObject* pTruck = Birth(0, kTruck);
    CGameObject* pFactory = Birth(0, kFactory, 600.0f, 600.0f);
    CGameObject* pDoor = Birth(0, kDoor, 900.0f, 900.0f);
    CGameObject* pTunnel = Birth(0, kTunnel, 1200.0f, 600.0f);
    CGameObject* pGun = Birth(0, kDeployable, 500.0f, 300.0f);
    CGameObject* pEnemy = Birth(1, kTank, 2000.0f, 2000.0f);
    CGameSettings settings = g_GameRules.GetSettings();
    // Cleared before Screen() is called, so the match screen is asked for with no option bits set
    // and the pack button can be expected missing.
    settings.m_nOptions = 0;
    g_GameRules.SetSettings(settings);
    ASSERT_NE(Screen(), nullptr);
    ASSERT_NE(g_pCommandPanel, nullptr);
    EXPECT_EQ(g_pCommandPanel->FindChild(IDC_CP_PACK), nullptr) << "no pack button without bit 2 of the Options";
    const std::set<int> groupEdits = {IDC_CP_NEWGROUP, IDC_CP_ADDTOGROUP, IDC_CP_REMOVEFROMGROUPS};
    // Takes the set by value and returns the enlarged copy. The door's two buttons, for example,
    // become five with the group edits; the factory is the one case listed without them.
    auto with = [&](std::set<int> s, bool bEdits) {
        if (bEdits) s.insert(groupEdits.begin(), groupEdits.end());
        return s;
    };
    struct Case {
        const char* pszKind;
        CGameObject* pUnit;
        std::set<int> shown;
    };
    const Case cases[] = {
        {"truck", pTruck,
         with({IDC_CP_STOP, IDC_CP_KAMIKAZE, IDC_CP_BREAKFORMATION, IDC_CP_REPAIR, IDC_CP_BUILD}, true)},
        {"factory", pFactory,
         {IDC_CP_MOVETO, IDC_CP_MAKEPRIMARY, IDC_CP_AUTOJOIN, IDC_CP_INSPECT, IDC_CP_POSITION}},
        {"door", pDoor, with({IDC_CP_MOVETO, IDC_CP_POSITION}, true)},
        {"tunnel", pTunnel, with({IDC_CP_DIGTUNNEL, IDC_CP_DIGOUT, IDC_CP_EVACUATE, IDC_CP_POSITION}, true)},
        {"field gun", pGun,
         with({IDC_CP_STOP, IDC_CP_KAMIKAZE, IDC_CP_BREAKFORMATION, IDC_CP_REPAIR, IDC_CP_FIREMODE}, true)},
        {"enemy", pEnemy, with({}, true)},
    };
    for (const Case& c : cases) {
        // The cases run in a row on one panel, so each also proves that the buttons of the kind
        // before it went away. The factory after the truck must lose the stop button, since the
        // sets are compared whole.
        g_pCommandPanel->SetCurrentUnit(c.pUnit->m_oi, false);
        EXPECT_EQ(ShownControls(), c.shown) << c.pszKind;
    }
    // Leaving the factory brings the group edits back over the autojoin column.
    g_pCommandPanel->SetCurrentUnit(pFactory->m_oi, false);
    // 0xFFFF is the id for no unit. The factory is made current first because it hides the group
    // edits; straight after the enemy case they would already be showing and the check would prove
    // nothing.
    g_pCommandPanel->SetCurrentUnit(0xFFFF, false);
    EXPECT_EQ(ShownControls(), groupEdits);
}

TEST_F(CommandPanelTest, AGroupKeyThreeTimesSelectsCentresAndEmpties)
{
    CGameObject* a = Birth(0, kTank);
    CGameObject* b = Birth(0, kTank, 320.0f, 300.0f);
    ASSERT_NE(Screen(), nullptr);
    CObjectGroup list;
    list.Add(a->m_oi);
    list.Add(b->m_oi);
    g_pCommandPanel->GetUnitGroups()->AssignGroup(list, 3);
    g_OwnSelection.Clear();
    // Selection and current group are both emptied so that the next call counts as a first press.
    // SelectGroup gets the same arguments three times, and what differs between the presses is the
    // current group: -1, then 3, then 3 again.
    g_pCommandPanel->ClearCurrentGroup();
    g_pCommandPanel->SelectGroup(3, false, false);
    EXPECT_EQ(g_OwnSelection.GetCount(), 2);
    EXPECT_EQ(g_pCommandPanel->GetCurrentGroup(), 3);
    g_pCommandPanel->SelectGroup(3, false, false);
    EXPECT_EQ(g_OwnSelection.GetCount(), 2) << "the second press centres the camera";
    EXPECT_EQ(g_pCommandPanel->GetCurrentGroup(), 3);
    g_pCommandPanel->SelectGroup(3, false, false);
    EXPECT_TRUE(g_OwnSelection.IsEmpty());
    EXPECT_EQ(g_pCommandPanel->GetCurrentGroup(), -1);

    // New group, then a group button: the selection becomes the group, its button marked.
    g_OwnSelection.Add(a->m_oi);
    Press(IDC_CP_NEWGROUP);
    // The group buttons have consecutive ids from IDC_CP_GROUP0, so adding 1 gives the button of
    // group 1.
    Press(IDC_CP_GROUP0 + 1);
    EXPECT_EQ(g_pCommandPanel->GetUnitGroups()->GetCount(1), 1);
    auto* pButton = dynamic_cast<CGroupButton*>(g_pCommandPanel->FindChild(IDC_CP_GROUP0 + 1));
    ASSERT_NE(pButton, nullptr);
    EXPECT_TRUE(pButton->m_bHasMembers);
    g_OwnSelection.Clear();
    // The removal works on the selection, so the tank is selected again. It was the only member of
    // group 1, so taking it out must also clear the button's mark.
    g_OwnSelection.Add(a->m_oi);
    Press(IDC_CP_REMOVEFROMGROUPS);
    EXPECT_FALSE(pButton->m_bHasMembers);
}

TEST_F(CommandPanelTest, AFactorysNewUnitsJoinTheGroupOnTheOwnersMachine)
{
    CGameObject* pFactory = Birth(0, kFactory, 600.0f, 600.0f);
    CGameObject* pLeader = Birth(0, kTank, 300.0f, 300.0f);
    CGameObject* pNew = Birth(0, kTank, 650.0f, 650.0f);
    CGameObject* pNext = Birth(0, kTank, 660.0f, 650.0f);
    ASSERT_NE(Screen(), nullptr);
    CUnitGroups* pGroups = g_pCommandPanel->GetUnitGroups();
    // Autojoin on, group 5 pressed: the factory stores the group.
    g_OwnSelection.Clear();
    g_OwnSelection.Add(pFactory->m_oi);
    g_pCommandPanel->SetCurrentUnit(pFactory->m_oi, false);
    auto* pAutoJoin = dynamic_cast<CDDToggle*>(g_pCommandPanel->FindChild(IDC_CP_AUTOJOIN));
    ASSERT_NE(pAutoJoin, nullptr);
    // Press does not flip the toggle, so the check is set by hand before the command is sent.
    pAutoJoin->SetCheck(1);
    Press(IDC_CP_AUTOJOIN);
    // Drops anything the autojoin press sent, leaving only the group button's message to be
    // counted below.
    ResetLocalDelivery();
    Press(IDC_CP_GROUP0 + 5);
    auto sent = SentCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TypeOf(sent[0]), CMD_SET_AUTO_MOVE_EX);
    // After the 12-byte header come the join flag at 12 (four bytes), the group number at 16 and
    // the leader at 18 (two bytes each).
    EXPECT_EQ(ReadMessageI32(sent[0].data(), 12), 1);
    EXPECT_EQ(ReadMessageU16(sent[0].data(), 16), 5);
    EXPECT_EQ(ReadMessageU16(sent[0].data(), 18), 0xFFFF) << "group 5 is empty: no leader";
    RunSent();
    EXPECT_EQ(AsFactory(pFactory)->m_bJoinGroup, 1);
    EXPECT_EQ(AsFactory(pFactory)->m_nGroupNumber, 5);

    // The first unit joins the empty group; the next one gets it as its leader.
    SendJoinGroupCommand(5, pNew->m_oi, pFactory->m_oi);
    sent = SentCommands();
    ASSERT_EQ(sent.size(), 1u);
    // The 12-byte header, three two-byte ids and a four-byte group number make 22.
    EXPECT_EQ(sent[0].size(), 22u);
    EXPECT_EQ(ReadMessageU16(sent[0].data(), 14), 0xFFFF);
    // Has to run before the second join is sent: the sender takes the leader from the group, and
    // the unit enters the group only when its command is executed.
    RunSent();
    EXPECT_TRUE(pGroups->Contains(pNew->m_oi, 5));
    auto* pButton = dynamic_cast<CGroupButton*>(g_pCommandPanel->FindChild(IDC_CP_GROUP0 + 5));
    ASSERT_NE(pButton, nullptr);
    EXPECT_TRUE(pButton->m_bHasMembers);
    SendJoinGroupCommand(5, pNext->m_oi, pFactory->m_oi);
    sent = SentCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(ReadMessageU16(sent[0].data(), 14), pNew->m_oi) << "the group's first unit leads";
    RunSent();
    EXPECT_TRUE(pGroups->Contains(pNext->m_oi, 5));
    // Another player's unit joins nothing on this machine, and the panel sends nothing for it.
    CGameObject* pForeign = Birth(1, kTank, 1500.0f, 1500.0f);
    SendJoinGroupCommand(5, pForeign->m_oi, pFactory->m_oi);
    EXPECT_TRUE(SentCommands().empty());
    // The nearest numbers outside groups 0 to 9. The unit and the factory are the ones accepted
    // above, so only the group number can stop the command.
    for (int g : {-1, 10}) {
        SendJoinGroupCommand(g, pNew->m_oi, pFactory->m_oi);
        EXPECT_TRUE(SentCommands().empty()) << g;
    }
    (void)pLeader;
}

TEST_F(CommandPanelTest, ABadJoinGroupCommandIsRefusedWithATrace)
{
    CGameObject* pFactory = Birth(0, kFactory, 600.0f, 600.0f);
    CGameObject* pUnit = Birth(0, kTank, 650.0f, 650.0f);
    CGameObject* pOther = Birth(1, kTank, 1500.0f, 1500.0f);
    CGameObject* pOtherFactory = Birth(1, kFactory, 2000.0f, 2000.0f);
    ASSERT_NE(Screen(), nullptr);
    // A network game: player p sends with the id 100 + p.
    struct Net : CNetworkStandIn {
        // Ids 100 to 107 give players 0 to 7 and anything else gives -1, so sender 101 is player
        // 1.
        int PlayerFromNetId(int32_t nId) override { return nId >= 100 && nId < 108 ? nId - 100 : -1; }
    } net;
    SetNetworkStandIn(&net);
    g_bNetworkGame = 1;
    struct Case {
        const char* pszWhat;
        int32_t nSize;
        uint16_t oiUnit, oiLeader, oiFactory;
        int32_t nGroup;
        int32_t nSender;
        bool bRuns;
    };
    const uint16_t U = pUnit->m_oi, F = pFactory->m_oi;
    // Each refused row differs from the well-formed one in a single value, so a failure points at
    // one check. 0xFFFF is accepted as a leader, meaning none, but not as a factory.
    const Case cases[] = {
        {"well formed", 22, U, 0xFFFF, F, 2, 100, true},
        {"short", 20, U, 0xFFFF, F, 2, 100, false},
        {"long", 24, U, 0xFFFF, F, 2, 100, false},
        {"group 10", 22, U, 0xFFFF, F, 10, 100, false},
        {"group -1", 22, U, 0xFFFF, F, -1, 100, false},
        {"another player's unit", 22, pOther->m_oi, 0xFFFF, F, 2, 100, false},
        {"another player's leader", 22, U, pOther->m_oi, F, 2, 100, false},
        {"another player's factory", 22, U, 0xFFFF, pOtherFactory->m_oi, 2, 100, false},
        {"a leader past the table", 22, U, 9000, F, 2, 100, false},
        {"a factory past the table", 22, U, 0xFFFF, 0xFFFF, 2, 100, false},
        {"from the other player", 22, U, 0xFFFF, F, 2, 101, false},
    };
    for (const Case& c : cases) {
        // Otherwise the unit that joined in the well-formed row would still be in group 2, and
        // every later refusal would look like a join.
        g_pCommandPanel->GetUnitGroups()->ClearGroup(2);
        Trace().clear();
        // At least 22 bytes are allocated because BuildJoinGroupCommand writes a whole command.
        // The short row therefore only claims 20 bytes in its size field.
        std::vector<uint8_t> m(size_t(std::max(c.nSize, 22)), 0);
        BuildJoinGroupCommand(m.data(), c.oiUnit, c.oiLeader, c.oiFactory, c.nGroup);
        // Size and sender are written after the builder so that the row's values replace whatever
        // it put there.
        WriteMessageI32(m.data(), 4, c.nSize);
        WriteMessageI32(m.data(), 8, c.nSender);
        ExecuteGameCommand(reinterpret_cast<const CGameMessage*>(m.data()), false);
        const bool bJoined = g_pCommandPanel->GetUnitGroups()->Contains(c.oiUnit, c.nGroup);
        EXPECT_EQ(bJoined, c.bRuns) << c.pszWhat;
        // Checked both ways: a refusal must leave a trace that names the command, and an accepted
        // command must leave none.
        EXPECT_EQ(Traced("Command 108"), !c.bRuns) << c.pszWhat;
    }
    // The join setting of a factory (21) names one of the ten groups too.
    for (const auto& [nGroup, bRuns] : {std::pair<uint16_t, bool>{9, true}, {10, false}, {0xFFFF, false}}) {
        // Starts from 0, which is none of the numbers tried, so the field equals nGroup afterwards
        // only if the command was carried out. With 10 it must stay 0.
        AsFactory(pFactory)->m_nGroupNumber = 0;
        std::vector<uint8_t> m(24, 0);
        reinterpret_cast<CGameMessage*>(m.data())->Init(CMD_SET_AUTO_MOVE_EX, 24);
        WriteMessageI32(m.data(), 8, 100);
        WriteMessageI32(m.data(), 12, 1);
        WriteMessageU16(m.data(), 16, nGroup);
        WriteMessageU16(m.data(), 18, 0xFFFF);
        // One factory id follows, which gives 12 + 4 + 2 + 2 + 2 + 2 = 24 bytes.
        WriteMessageU16(m.data(), 20, 1);
        WriteMessageU16(m.data(), 22, F);
        ExecuteGameCommand(reinterpret_cast<const CGameMessage*>(m.data()), false);
        EXPECT_EQ(AsFactory(pFactory)->m_nGroupNumber == nGroup, bRuns) << nGroup;
    }
    g_bNetworkGame = 0;
    SetNetworkStandIn(nullptr);
}

} // namespace
