// The command panel on the match screen: the buttons it shows for the kinds of units, the
// group buttons and their keys.
#include "InterfaceTestWorld.h"

#include "economy/Factory.h"
#include "interface/CommandPanel.h"
#include "interface/ObjectIdList.h"
#include "movement/Navigator.h"
#include "objects/Moveable.h"

#include <set>

namespace {

using namespace uitest;

std::vector<std::string>& Trace()
{
    static std::vector<std::string> lines;
    return lines;
}
void KeepTrace(const char* psz) { Trace().emplace_back(psz); }

// The panel's order and group-edit controls that are shown.
std::set<int> ShownControls()
{
    static const int kIds[] = {IDC_CP_STOP, IDC_CP_BUILD, IDC_CP_MOVETO, IDC_CP_MAKEPRIMARY, IDC_CP_DIGTUNNEL,
                               IDC_CP_EVACUATE, IDC_CP_DIGOUT, IDC_CP_AUTOJOIN, IDC_CP_PACK, IDC_CP_INSPECT,
                               IDC_CP_MOVETYPE, IDC_CP_FIREMODE, IDC_CP_STANCE, IDC_CP_KAMIKAZE,
                               IDC_CP_BREAKFORMATION, IDC_CP_POSITION, IDC_CP_REPAIR, IDC_CP_NEWGROUP,
                               IDC_CP_ADDTOGROUP, IDC_CP_REMOVEFROMGROUPS};
    std::set<int> shown;
    for (int nId : kIds) {
        CDDWindow* w = g_pCommandPanel->FindChild(nId);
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
        SetEngineTraceSink(KeepTrace);
    }
    void TearDown() override
    {
        SetEngineTraceSink(nullptr);
        InterfaceScreen::TearDown();
    }
    // Runs what the interface sent as the slice would, then forgets it.
    static void RunSent()
    {
        for (const auto& m : SentCommands()) ExecuteGameCommand(reinterpret_cast<const CGameMessage*>(m.data()), false);
        ResetLocalDelivery();
    }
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
    settings.m_nOptions = 0;
    g_GameRules.SetSettings(settings);
    ASSERT_NE(Screen(), nullptr);
    ASSERT_NE(g_pCommandPanel, nullptr);
    EXPECT_EQ(g_pCommandPanel->FindChild(IDC_CP_PACK), nullptr) << "no pack button without bit 2 of the Options";
    const std::set<int> groupEdits = {IDC_CP_NEWGROUP, IDC_CP_ADDTOGROUP, IDC_CP_REMOVEFROMGROUPS};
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
        g_pCommandPanel->SetCurrentUnit(c.pUnit->m_oi, false);
        EXPECT_EQ(ShownControls(), c.shown) << c.pszKind;
    }
    // Leaving the factory brings the group edits back over the autojoin column.
    g_pCommandPanel->SetCurrentUnit(pFactory->m_oi, false);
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
    Press(IDC_CP_GROUP0 + 1);
    EXPECT_EQ(g_pCommandPanel->GetUnitGroups()->GetCount(1), 1);
    auto* pButton = dynamic_cast<CGroupButton*>(g_pCommandPanel->FindChild(IDC_CP_GROUP0 + 1));
    ASSERT_NE(pButton, nullptr);
    EXPECT_TRUE(pButton->m_bHasMembers);
    g_OwnSelection.Clear();
    g_OwnSelection.Add(a->m_oi);
    Press(IDC_CP_REMOVEFROMGROUPS);
    EXPECT_FALSE(pButton->m_bHasMembers);
}

} // namespace
