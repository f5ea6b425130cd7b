// The installation window and the resource panel as a player reaches them on the match screen
// (no level: the 3D view stays black), drawn with the starter pictures: a click on a factory's
// inspect toggle opens the window on its workers; its tabs show a recreation building's
// resting workers and its devices; the tab of the button bar opens the priority page.
#define KV_INTERFACE_TEST_DIR KV_ECONOMY_TEST_DIR
#include "../interface/InterfaceTestWorld.h"

#include "economy/Building.h"
#include "economy/RecreationBuilding.h"
#include "economy/windows/InstallationWindow.h"
#include "economy/windows/ResourcePanel.h"
#include "economy/windows/SendResourcesPage.h"
#include "match/MatchStart.h"
#include "economy/windows/WorkerBrowser.h"
#include "gui/RangeControls.h"
#include "gui/InterfaceWindow.h"
#include "interface/CommandPanel.h"
#include "interface/ObjectIdList.h"
#include "input/ViewRects.h"

namespace {

using namespace uitest;

// Sends synthetic mouse clicks to the match interface, runs frames, and compares window rectangles
// of the back buffer with named pictures. SetUp fills the global texts, specs, settings and stocks
// that the pictures depend on. Each test then births its buildings, fills their worker lists and
// calls Screen() before it looks up a window. OpenOn selects a building and clicks the inspect
// toggle, and Expect draws a fresh frame and compares it. The index below is one past the
// fixture's own kinds, so the added recreation building replaces none of them.
constexpr int kRecreationKind = kKindCount;

class EconomyWindowPictureTest : public InterfaceScreen {
protected:
    void SetUp() override
    {
        InterfaceScreen::SetUp();
        const std::pair<int, const char*> texts[] = {
            {62, "Steel"},      {59, "Ammunition"}, {42, "Fuel"},         {128, "Coal"},      {129, "Iron ore"},
            {126, "Phosnit"},   {211, "Efficiency"}, {312, "Current"},    {213, "Skill"},     {212, "Stamina"},
            {214, "Morale"},    {228, "workers"},   {330, "resting"},     {331, "Total"},     {313, "Chess table"},
            {314, "Dart board"}, {315, "Card table"}, {316, "Pool table"}, {317, "Table tennis"}, {318, "Sauna"},
            {319, "Reading room"}, {320, "Juke box"}, {321, "Cinema"},     {322, "Bowling alley"}, {323, "Gymnasium"},
            {324, "Swimming pool"}, {325, "Concert stage"}, {326, "Tea room"}, {327, "Games hall"}, {328, "Spa"},
            {180, "Credits"}, {396, "Give to"}};
        for (const auto& [n, psz] : texts) SetGameText(n, psz);
        // Specs are kept per player, so each player gets the kind. The count must rise to
        // kKindCount + 1, or index kKindCount would lie outside the counted specs.
        for (int p = 0; p < kMaxPlayers; ++p) {
            UnitSpec& s = g_aUnitSpecs[p][kRecreationKind];
            s = UnitSpec{};
            s.nIndex = kRecreationKind;
            s.nTypeCode = 0x102;
            s.pszName = "Rest house";
            s.nHitPoints = 100;
            s.nCategory = 6;
            g_anUnitSpecCount[p] = kKindCount + 1;
        }
        // The settings are copied, changed and written back, so the fields not named here keep
        // their values.
        CGameSettings s = g_GameRules.GetSettings();
        s.m_nOptions = 1;
        s.m_nUnitFlags = 0xFF;
        s.m_nPlayStyle = 1;
        g_GameRules.SetSettings(s);
        g_aPlayers[0].m_anStocks[STOCK_CREDITS] = 123456;
        g_bMatchRunning = 1;
    }
    void TearDown() override
    {
        // The flag is a global that outlives the fixture, so it is cleared here, before the base
        // class takes its world down.
        g_bMatchRunning = 0;
        InterfaceScreen::TearDown();
    }
    CBuilding* Building(int nKind, float x, float z)
    {
        // Adding one to the counter before it advances keeps id 0 out of use and gives each
        // building of a test its own id.
        const uint16_t oi = uint16_t(1 + m_anNext[0]++);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, 0, nKind, Vec3{x, 0.0f, z}, 0.0f);
        CBuilding* p = AsBuilding(BirthStructure(&msg, 0));
        EXPECT_NE(p, nullptr);
        return p;
    }
    // Each record differs by its index, so rows shown in a wrong order change the picture: record
    // 0 holds 90, 70, 20, 80 and 60, record 2 holds 70, 50, 50, 70 and 80. The id goes into each
    // record unchanged.
    static void Workers(std::vector<WorkerRecord>& list, int nCount, uint16_t oi)
    {
        list.clear();
        for (int i = 0; i < nCount; ++i)
            list.push_back(WorkerRecord{90.0f - 10 * i, 70.0f - 10 * i, 20 + 15 * i, 80 - 5 * i, oi, 60 + 10 * i});
    }
    // A click of the left button at the middle of the window, as the mouse gives it.
    static void ClickOn(CDDWindow* w)
    {
        const RECT r = w->GetScreenRect();
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        g_pMasterInterface->HandleMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
        // The release carries no button flag because the button is already up by then. Press and
        // release share one point, so both reach the same control.
        g_pMasterInterface->HandleMessage(WM_LBUTTONUP, 0, at);
    }
    // The toggle must be released beforehand, since a click on a pressed one closes the window. A
    // failed ASSERT leaves this helper but not the test, so callers check IsShown() themselves.
    void OpenOn(CBuilding* p)
    {
        SelectSingleObject(p, false);
        g_pCommandPanel->SetCurrentUnit(p->m_oi, true);
        g_pCommandPanel->Show();
        Frame();
        CDDWindow* pToggle = g_pCommandPanel->FindChild(IDC_CP_INSPECT);
        ASSERT_NE(pToggle, nullptr);
        ClickOn(pToggle);
    }
    // Null when the interface has no window of that id or when it is of another class.
    CInstallationWindow* Window()
    {
        return dynamic_cast<CInstallationWindow*>(g_pMasterInterface->FindChild(kInstallationWindowId));
    }
    // The frame over a cleared picture: with no 3D view drawn, what showed through the window's
    // keyed background in earlier frames would stay.
    void Expect(CDDWindow* w, const char* pszName)
    {
        ClearBack();
        Frame();
        guitest::ExpectPicture(g_lpBackBuffer, w->GetScreenRect(), pszName);
    }
};

TEST_F(EconomyWindowPictureTest, TheInspectToggleOpensTheInstallationWindowOnItsThreePages)
{
    CBuilding* pFactory = Building(kFactory, 700.0f, 700.0f);
    Workers(pFactory->m_Workers, 3, pFactory->m_oi);
    CBuilding* pRest = Building(kRecreationKind, 900.0f, 700.0f);
    Workers(pRest->m_Workers, 2, pRest->m_oi);
    // The resting workers carry the factory's id, not that of the house they rest in.
    Workers(AsRecreation(pRest)->m_Bludgers, 4, pFactory->m_oi);
    AsRecreation(pRest)->m_aRecDeviceQty[5] = 3;
    ASSERT_NE(Screen(), nullptr);
    CInstallationWindow* pWindow = Window();
    ASSERT_NE(pWindow, nullptr);
    EXPECT_FALSE(pWindow->IsShown()) << "made hidden at match start";

    OpenOn(pFactory);
    ASSERT_TRUE(pWindow->IsShown());
    EXPECT_EQ(pWindow->GetBuilding(), pFactory->m_oi);
    RECT view;
    GetMainViewRect(&view);
    EXPECT_EQ(view.right, pWindow->GetScreenRect().left) << "the main view ends at the window";
    Expect(pWindow, "installation_workers");

    // A second click on the same toggle takes the closing path, and the main view must get its
    // width back up to 640.
    ClickOn(g_pCommandPanel->FindChild(IDC_CP_INSPECT));
    EXPECT_FALSE(pWindow->IsShown()) << "the toggle released closes it";
    GetMainViewRect(&view);
    EXPECT_EQ(view.right, 640);

    OpenOn(pRest);
    ASSERT_TRUE(pWindow->IsShown());
    ClickOn(pWindow->FindChild(IDC_INS_BLUDGERS_TAB));
    EXPECT_EQ(pWindow->GetPage(), 1);
    Expect(pWindow, "installation_resting");
    ClickOn(pWindow->FindChild(IDC_INS_DEVICES_TAB));
    EXPECT_EQ(pWindow->GetPage(), 2);
    // The click on the second increase button comes before the comparison, so the picture holds
    // the page as it stands after the click.
    ClickOn(pWindow->FindChild(IDC_INS_INCREASE0 + 1));
    Expect(pWindow, "installation_devices");
}

TEST_F(EconomyWindowPictureTest, TheTabOfTheButtonBarOpensThePriorityPageAndTheInstallationWindowGivesWay)
{
    CBuilding* pFactory = Building(kFactory, 700.0f, 700.0f);
    Workers(pFactory->m_Workers, 2, pFactory->m_oi);
    // Two entries are given different values, so that a priority drawn in the wrong row shows in
    // the picture.
    g_aPlayers[0].m_anPriorities[3] = 8;
    g_aPlayers[0].m_anPriorities[9] = 2;
    CMasterInterface* pScreen = Screen();
    ASSERT_NE(pScreen, nullptr);
    OpenOn(pFactory);
    ASSERT_TRUE(Window()->IsShown());
    InterfaceBtn* pTab = pScreen->FindTab(10021);
    ASSERT_NE(pTab, nullptr);
    EXPECT_FALSE(pTab->m_dwStyle & WS_DISABLED);
    ClickOn(pTab);
    auto* pPanel = dynamic_cast<CResourcePanel*>(g_pMasterInterface->FindChild(kResourcePanelId));
    ASSERT_NE(pPanel, nullptr);
    EXPECT_TRUE(pPanel->IsShown());
    EXPECT_FALSE(Window()->IsShown()) << "a right-hand panel that opens closes the installation window";
    // The toggle has to come up along with the window. Left pressed, it would need one click
    // without effect before the window could be opened again.
    EXPECT_FALSE(g_pCommandPanel->IsDlgButtonChecked(IDC_CP_INSPECT));
    ASSERT_NE(pPanel->GetPage(), nullptr);
    Expect(pPanel, "resource_priorities");

    // The send page with nothing selected offers the whole holdings.
    g_OwnSelection.Clear();
    // With the credits from SetUp these make three holdings, which is the row count asserted
    // below. Steel is row 1.
    g_aPlayers[0].m_anStocks[STOCK_STEEL] = 800;
    g_aPlayers[0].m_anStocks[STOCK_FUEL] = 300;
    g_nHumanPlayers = 1;
    g_nComputerPlayers = 2;
    std::snprintf(g_aPlayers[1].m_szName, sizeof(g_aPlayers[1].m_szName), "%s", "Computer");
    ClickOn(pPanel->FindChild(IDC_RES_SEND_TAB));
    auto* pSend = dynamic_cast<CSendResourcesPage*>(pPanel->GetPage());
    ASSERT_NE(pSend, nullptr);
    Frame();
    ASSERT_EQ(pSend->GetRows().size(), 3u);
    CDDTrackBar* pSteel = pSend->GetRows()[1].pSlider;
    pSteel->SetPos(200);
    // SetPos moves the slider without a mouse, so the release message is sent by hand, with the
    // slider as its sender, to make the page take up the 200.
    pSend->WndProc(WM_HSCROLL, DDSB_THUMBRELEASED, reinterpret_cast<LPARAM>(pSteel));
    Frame(); // the page follows the selection in the frame: its new rows draw from the next one
    Expect(pPanel, "resource_send");
    // The player counts are globals and would otherwise carry over into the next test.
    g_nHumanPlayers = g_nComputerPlayers = 0;
}

} // namespace
