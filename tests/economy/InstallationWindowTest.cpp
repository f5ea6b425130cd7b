// The installation window on the toolkit's headless display over a small economy world: what
// it sends (the hold mark, the worker lists, the device purchase) byte for byte, when its
// buttons and tabs may be used, its refresh on the main window's timer, and its browsers.
#define KV_INTERFACE_TEST_DIR KV_ECONOMY_TEST_DIR
#include "../interface/InterfaceTestWorld.h"

#include "BuildingTestWorld.h"

#include "economy/windows/InstallationWindow.h"
#include "economy/windows/WorkerBrowser.h"
#include "gui/ModelPreview.h"
#include "gui/RangeControls.h"
#include "interface/ObjectIdList.h"
#include "match/GameMessage.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "match/Slices.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Every expected message starts from this zero-filled buffer: type at 0, size at 4, and bytes 8 to
// 11 left at zero. The callers write their fields from byte 12 on.
Bytes Header(int32_t nType, int32_t nSize)
{
    Bytes b(size_t(nSize), 0);
    WriteMessageI32(b.data(), 0, nType);
    WriteMessageI32(b.data(), 4, nSize);
    return b;
}

// The size of 18 is 12 bytes of header, 2 of object id and 4 of value. A value of 1 holds the
// building and 0 lets it go.
Bytes HoldMark(uint16_t oi, int32_t nValue)
{
    Bytes b = Header(CMD_SET_OBJECT_VALUE, 18);
    WriteMessageU16(b.data(), 12, oi);
    WriteMessageI32(b.data(), 14, nValue);
    return b;
}

// The indices are positions in the building's worker list, counted from 0, and follow the id and
// their own count. One index makes 18 + 4 = 22 bytes.
Bytes WorkerList(int32_t nType, uint16_t oi, std::vector<int32_t> indices)
{
    Bytes b = Header(nType, int32_t(18 + 4 * indices.size()));
    WriteMessageU16(b.data(), 12, oi);
    WriteMessageI32(b.data(), 14, int32_t(indices.size()));
    for (size_t i = 0; i < indices.size(); ++i) WriteMessageI32(b.data(), 18 + 4 * i, indices[i]);
    return b;
}

// Both helpers read the control's own style bits and not those of its parents. A missing child
// counts as neither enabled nor visible.
bool Enabled(CDDWindow* p) { return p && !(p->m_dwStyle & WS_DISABLED); }
bool Visible(CDDWindow* p) { return p && (p->m_dwStyle & WS_VISIBLE); }

// The tests select a building, show the window and drive it with messages, then compare everything
// it sent with the expected bytes. Since the whole list is compared, an extra or reordered message
// fails too, and ResetLocalDelivery is called wherever earlier messages, such as the hold mark of
// the opening, should not count.
class InstallationWindowTest : public guitest::GuiTest {
protected:
    void SetUp() override
    {
        guitest::GuiTest::SetUp();
        m_pWorld = std::make_unique<BuildingTestWorld>();
        for (const auto& [n, psz] : {std::pair{228, "workers"}, {330, "resting"}, {331, "Total"}, {313, "Chess table"}})
            SetGameText(n, psz);
        // Every spec of player 0 gets the same name, so the captions are known whichever building
        // a test opens: spec name, dash, count and game text, as in "Works - 3 workers".
        for (int i = 0; i < g_anUnitSpecCount[0]; ++i) g_aUnitSpecs[0][i].pszName = "Works";
        g_nLocalPlayer = 0;
        // The hold marks depend on a running match, so without this flag the tests that expect
        // them would see no such message.
        g_bMatchRunning = 1;
        ResetLocalDelivery();
        m_pWindow = std::make_unique<CInstallationWindow>();
    }
    void TearDown() override
    {
        // The window goes first, while the world, the match flag and the texts it was working with
        // are still there. The selection is emptied as well because its object ids mean nothing in
        // the next test's world.
        m_pWindow.reset();
        g_OwnSelection.Clear();
        g_bMatchRunning = 0;
        ResetLocalDelivery();
        m_pWorld.reset();
        FreeGameText();
        guitest::GuiTest::TearDown();
    }

    // Opens the window on the building as the command panel's toggle does.
    void Open(CGameObject* pBuilding)
    {
        // Show takes no building; the window finds it through the player's own selection. The
        // selection is therefore replaced before the call, and calling Open again with another
        // building switches a window that is already open.
        g_OwnSelection.Clear();
        g_OwnSelection.Add(pBuilding->m_oi);
        m_pWindow->Show();
    }
    // The command goes straight to the window and passes by the button itself, so a disabled
    // button does not stop it. A click that must have no effect thus tests the window's own check.
    void Click(int nId) { m_pWindow->WndProc(WM_COMMAND, WPARAM(nId), 0); }
    CDDWindow* Child(int nId) { return m_pWindow->FindChild(nId); }
    // The browser's bar moved to nPos, as a drag reports it.
    void Scroll(int nPos)
    {
        CDDScrollBar* pBar = m_pWindow->GetBrowser()->GetScrollBar();
        // The position is set first because the message carries the bar and the kind of scrolling,
        // but not the new position.
        pBar->SetPos(nPos);
        m_pWindow->GetBrowser()->WndProc(WM_HSCROLL, DDSB_THUMBRELEASED, reinterpret_cast<LPARAM>(pBar));
    }
    // The main window's timer messages after ms, handed to the window as the match screen does.
    void Pass(uint32_t ms)
    {
        PlatformAdvanceClock(ms);
        MSG msg;
        // Advancing the clock does not refresh the window by itself; the timer messages have to be
        // fetched and handed over. Those addressed to windows other than the main one are taken
        // off the queue and dropped.
        while (PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
            if (msg.hwnd == g_hwndMain) m_pWindow->HandleMessage(msg.message, msg.wParam, msg.lParam);
    }
    std::string Caption() { return Child(IDC_INS_CAPTION)->Text() ? Child(IDC_INS_CAPTION)->Text() : ""; }

    std::unique_ptr<BuildingTestWorld> m_pWorld;
    std::unique_ptr<CInstallationWindow> m_pWindow;
};

TEST_F(InstallationWindowTest, OpeningHoldsTheBuildingAndClosingLetsItGo)
{
    CBuilding* pMine = m_pWorld->Mine();
    BuildingTestWorld::SetNumberedWorkers(pMine, 3);
    Open(pMine);
    ASSERT_TRUE(m_pWindow->IsShown());
    EXPECT_EQ(m_pWindow->GetBuilding(), pMine->m_oi);
    EXPECT_EQ(m_pWindow->GetPage(), 0);
    EXPECT_NE(m_pWindow->GetTimerId(), 0u);
    EXPECT_EQ(uitest::SentCommands(), std::vector<Bytes>{HoldMark(pMine->m_oi, 1)});
    EXPECT_EQ(Caption(), "Works - 3 workers");
    // A plain building has only the workers' page.
    EXPECT_TRUE(Enabled(Child(IDC_INS_WORKERS_TAB)));
    EXPECT_FALSE(Enabled(Child(IDC_INS_BLUDGERS_TAB)));
    EXPECT_FALSE(Enabled(Child(IDC_INS_DEVICES_TAB)));
    EXPECT_FALSE(Visible(Child(IDC_INS_BUY)));
    ResetLocalDelivery();
    m_pWindow->Hide();
    EXPECT_FALSE(m_pWindow->IsShown());
    EXPECT_EQ(m_pWindow->GetTimerId(), 0u);
    EXPECT_EQ(m_pWindow->GetBuilding(), 0xFFFF);
    EXPECT_EQ(uitest::SentCommands(), std::vector<Bytes>{HoldMark(pMine->m_oi, 0)});
}

// The window is not hidden in between, so the second Show has to release the first building
// itself, and it must do so before it holds the second.
TEST_F(InstallationWindowTest, OpenedOnAnotherBuildingTheFirstIsLetGo)
{
    CBuilding* pFirst = m_pWorld->Mine();
    CBuilding* pSecond = m_pWorld->Mine(800.0f, 800.0f);
    Open(pFirst);
    ResetLocalDelivery();
    Open(pSecond);
    EXPECT_EQ(uitest::SentCommands(), (std::vector<Bytes>{HoldMark(pFirst->m_oi, 0), HoldMark(pSecond->m_oi, 1)}));
    EXPECT_EQ(m_pWindow->GetBuilding(), pSecond->m_oi);
}

TEST_F(InstallationWindowTest, OnlyAnEmployerBuildingOpensIt)
{
    // A selected object that is no building and an empty selection are both refused, without a
    // message. The second case calls Show directly because Open needs an object to select.
    CWorker* pWorker = m_pWorld->Worker(100.0f, 100.0f);
    Open(pWorker);
    EXPECT_FALSE(m_pWindow->IsShown());
    g_OwnSelection.Clear();
    m_pWindow->Show();
    EXPECT_FALSE(m_pWindow->IsShown());
    EXPECT_TRUE(uitest::SentCommands().empty());
}

TEST_F(InstallationWindowTest, SendAndEjectNeedTwoWorkersAndSendARecreationBuilding)
{
    struct Case {
        const char* name;
        int nWorkers;
        bool bRecreation;
        bool bSend, bEject;
    };
    // Ejecting takes at least two workers; sending takes the same and a recreation building as
    // well. The first case has the building but a single worker, so the number alone keeps both
    // buttons off.
    const Case cases[] = {
        {"one worker", 1, true, false, false},
        {"two workers, nowhere to rest", 2, false, false, true},
        {"two workers and a recreation building", 2, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_pWindow = std::make_unique<CInstallationWindow>();
        CBuilding* pMine = m_pWorld->Mine();
        BuildingTestWorld::SetNumberedWorkers(pMine, c.nWorkers);
        CRecreationBuilding* pRest = c.bRecreation ? m_pWorld->Recreation() : nullptr;
        Open(pMine);
        EXPECT_EQ(Enabled(Child(IDC_INS_SEND)), c.bSend);
        EXPECT_EQ(Enabled(Child(IDC_INS_EJECT)), c.bEject);
        EXPECT_FALSE(Enabled(Child(IDC_INS_WORK)));
        m_pWindow->Hide();
        // The buildings must go before the next case. The recreation building of the first case
        // would otherwise still stand in the second, which needs there to be nowhere to rest.
        RemoveObjectById(pMine->m_oi);
        if (pRest) RemoveObjectById(pRest->m_oi);
    }
}

TEST_F(InstallationWindowTest, TheShownWorkerIsSentOrEjectedAndTheWindowCloses)
{
    CBuilding* pMine = m_pWorld->Mine();
    BuildingTestWorld::SetNumberedWorkers(pMine, 4);
    m_pWorld->Recreation();
    struct Case {
        int nButton;
        int32_t nType;
    };
    // The commands are recorded and not executed, so the mine still has four workers on the second
    // round and index 3 exists again. The worker list must be sent before the mark that releases
    // the building.
    for (const Case c : {Case{IDC_INS_SEND, CMD_SEND_WORKERS}, Case{IDC_INS_EJECT, CMD_EJECT_WORKERS}}) {
        SCOPED_TRACE(c.nType);
        Open(pMine);
        Scroll(3);
        EXPECT_EQ(m_pWindow->GetBrowser()->GetCurrentIndex(), 3);
        ResetLocalDelivery();
        Click(c.nButton);
        EXPECT_EQ(uitest::SentCommands(), (std::vector<Bytes>{WorkerList(c.nType, pMine->m_oi, {3}), HoldMark(pMine->m_oi, 0)}));
        EXPECT_FALSE(m_pWindow->IsShown());
        EXPECT_TRUE(m_pWindow->GetChosen().empty());
        ResetLocalDelivery();
    }
}

TEST_F(InstallationWindowTest, ARecreationBuildingShowsItsRestingWorkersOnlyWhenThereAreAny)
{
    CRecreationBuilding* pRest = m_pWorld->Recreation();
    BuildingTestWorld::SetNumberedWorkers(pRest, 2);
    Open(pRest);
    EXPECT_TRUE(m_pWindow->IsRecreation());
    EXPECT_FALSE(Enabled(Child(IDC_INS_BLUDGERS_TAB)));
    EXPECT_TRUE(Enabled(Child(IDC_INS_DEVICES_TAB)));
    m_pWindow->Hide();

    // The tabs are set when the window opens, hence the hiding and reopening around this change.
    // The figures follow the order of the record but leave out its fifth value, the 600; 55.9
    // appears as 55.
    pRest->m_Bludgers = {WorkerRecord{40.0f, 55.9f, 7, 30, 600, 20}, WorkerRecord{50.0f, 60.0f, 8, 31, 600, 21}};
    Open(pRest);
    EXPECT_TRUE(Enabled(Child(IDC_INS_BLUDGERS_TAB)));
    Click(IDC_INS_BLUDGERS_TAB);
    EXPECT_EQ(m_pWindow->GetPage(), 1);
    EXPECT_EQ(Caption(), "Works - 2 resting");
    EXPECT_TRUE(Enabled(Child(IDC_INS_WORK)));
    EXPECT_FALSE(Enabled(Child(IDC_INS_SEND)));
    EXPECT_FALSE(Enabled(Child(IDC_INS_EJECT)));
    // The five figures of the shown resting worker, efficiencies truncated.
    const char* const kFigures[5] = {"40", "55", "7", "30", "20"};
    for (int k = 0; k < 5; ++k) EXPECT_STREQ(Child(IDC_INS_VALUE0 + k)->Text(), kFigures[k]) << k;
    // Position 1 is the second resting worker. The index sent counts within m_Bludgers and not
    // within the building's employees.
    Scroll(1);
    ResetLocalDelivery();
    Click(IDC_INS_WORK);
    EXPECT_EQ(uitest::SentCommands(), (std::vector<Bytes>{WorkerList(CMD_RECREATION_SEND, pRest->m_oi, {1}), HoldMark(pRest->m_oi, 0)}));
}

TEST_F(InstallationWindowTest, TheRefreshFollowsTheEfficienciesAndRebuildsAListThatChangedItsLength)
{
    CBuilding* pMine = m_pWorld->Mine();
    BuildingTestWorld::SetNumberedWorkers(pMine, 3);
    Open(pMine);
    Scroll(2);
    pMine->m_Workers[2].m_fCurrentWorkEfficiency = 42.7f;
    // The refresh comes about once a second: after 500 ms the old 100 still stands, and 600 ms
    // more, 1100 in all, bring the new value, truncated from 42.7 to 42. The list kept its length,
    // so the browser stays at worker 2.
    Pass(500);
    EXPECT_STREQ(Child(IDC_INS_VALUE0 + 1)->Text(), "100") << "no refresh within the second";
    Pass(600);
    EXPECT_STREQ(Child(IDC_INS_VALUE0 + 1)->Text(), "42");
    EXPECT_EQ(m_pWindow->GetBrowser()->GetCurrentIndex(), 2);
    // A worker joins: the list is rebuilt and the browser starts again at the first worker.
    pMine->m_Workers.push_back(WorkerRecord{90.0f, 90.0f, 99, 100, pMine->m_oi, 50});
    Pass(1000);
    EXPECT_EQ(m_pWindow->GetWorkers().size(), 4u);
    EXPECT_EQ(m_pWindow->GetBrowser()->GetCurrentIndex(), 0);
    // The bar runs from 0 to the number of workers less one, so four workers give 3. The 10
    // checked below belongs to the first worker; the one who joined would show 99.
    EXPECT_EQ(m_pWindow->GetBrowser()->GetScrollBar()->GetMax(), 3);
    EXPECT_EQ(Caption(), "Works - 4 workers");
    EXPECT_STREQ(Child(IDC_INS_VALUE0 + 2)->Text(), "10");
}

TEST_F(InstallationWindowTest, ABuildingGoneWhileOpenStopsTheRefreshAndGetsNoHoldMark)
{
    CBuilding* pMine = m_pWorld->Mine();
    BuildingTestWorld::SetNumberedWorkers(pMine, 2);
    Open(pMine);
    // The id is copied while the building exists, since pMine must not be used after the removal.
    // The refresh then leaves the window open with its last list of two workers, and hiding it
    // sends no mark because there is no building left to release.
    const uint16_t oi = pMine->m_oi;
    RemoveObjectById(oi);
    Pass(1100);
    EXPECT_TRUE(m_pWindow->IsShown());
    EXPECT_EQ(m_pWindow->GetWorkers().size(), 2u);
    ResetLocalDelivery();
    m_pWindow->Hide();
    EXPECT_TRUE(uitest::SentCommands().empty());
}

TEST_F(InstallationWindowTest, NoHoldMarkOnceTheMatchHasEnded)
{
    CBuilding* pMine = m_pWorld->Mine();
    Open(pMine);
    ResetLocalDelivery();
    // The building still exists here, so the cleared match flag is the one reason why the usual
    // mark with value 0 is not sent.
    g_bMatchRunning = 0;
    m_pWindow->Hide();
    EXPECT_TRUE(uitest::SentCommands().empty());
}

TEST_F(InstallationWindowTest, ABuildingWithoutWorkersShowsBlankFiguresAndSendsNothing)
{
    CBuilding* pMine = m_pWorld->Mine();
    // An empty list must give a bar maximum of 0, not -1, and blank figures. The two methods are
    // called directly so that they have to refuse the empty list themselves, whatever the state of
    // the buttons.
    pMine->m_Workers.clear();
    Open(pMine);
    for (int k = 0; k < 5; ++k) EXPECT_STREQ(Child(IDC_INS_VALUE0 + k)->Text(), "") << k;
    EXPECT_EQ(m_pWindow->GetBrowser()->GetScrollBar()->GetMax(), 0);
    ResetLocalDelivery();
    m_pWindow->SendWorker();
    m_pWindow->EjectWorker();
    EXPECT_TRUE(uitest::SentCommands().empty());
}

TEST_F(InstallationWindowTest, ABrowserOfAPlayerWithoutAWorkerKindShowsNoModel)
{
    CBuilding* pMine = m_pWorld->Mine();
    BuildingTestWorld::SetNumberedWorkers(pMine, 2);
    // The player's worker spec gets another type code, so the search for a worker kind finds
    // nothing. This has to happen before Open, which sets up the browser; a negative spec index
    // then means that no model is loaded.
    g_aUnitSpecs[0][m_pWorld->m_nWorker].nTypeCode = 0x401201;
    Open(pMine);
    EXPECT_LT(m_pWindow->GetBrowser()->GetWorkerSpec(), 0);
    EXPECT_EQ(m_pWindow->GetModelPreview()->GetModel(), nullptr);
}

TEST_F(InstallationWindowTest, TheRestingWorkersBarLiesTheFrameOffsetFurtherRightAndDown)
{
    CRecreationBuilding* pRest = m_pWorld->Recreation();
    BuildingTestWorld::SetNumberedWorkers(pRest, 2);
    pRest->m_Bludgers = {WorkerRecord{40.0f, 40.0f, 7, 30, 600, 20}};
    Open(pRest);
    // The rectangle is copied before the tab is clicked because GetBrowser afterwards answers for
    // the resting workers' page. The employees' bar lies directly below the preview at its left
    // edge, and the other bar is measured from that place.
    const RECT employee = m_pWindow->GetBrowser()->GetScrollBar()->GetScreenRect();
    Click(IDC_INS_BLUDGERS_TAB);
    const RECT bludger = m_pWindow->GetBrowser()->GetScrollBar()->GetScreenRect();
    const POINT off = m_pWindow->GetFrameOffset();
    EXPECT_EQ(bludger.left - employee.left, off.x);
    EXPECT_EQ(bludger.top - employee.top, off.y);
    const RECT preview = m_pWindow->GetModelPreview()->GetScreenRect();
    EXPECT_EQ(employee.top, preview.bottom);
    EXPECT_EQ(employee.left, preview.left);
}

// ---- the device page ---------------------------------------------------------------------------

class DevicePageTest : public InstallationWindowTest {
protected:
    // Credits and installed devices are set before the window opens so that the page shows them.
    // The reset at the end drops the hold mark, which leaves a test with just the messages of its
    // own purchase.
    void OpenDevices(int32_t nCredits)
    {
        g_aPlayers[0].m_anStocks[STOCK_CREDITS] = nCredits;
        m_pRest = m_pWorld->Recreation();
        BuildingTestWorld::SetNumberedWorkers(m_pRest, 2);
        m_pRest->m_aRecDeviceQty[4] = 2;
        Open(m_pRest);
        Click(IDC_INS_DEVICES_TAB);
        ResetLocalDelivery();
    }
    void Step(int nRow, bool bIncrease, int nTimes)
    {
        // The buttons of the rows have consecutive ids, so the row number is added to the id of
        // the first. Each click changes the quantity by one.
        for (int i = 0; i < nTimes; ++i) Click((bIncrease ? IDC_INS_INCREASE0 : IDC_INS_DECREASE0) + nRow);
    }
    std::string ToBuy(int nRow) { return Child(IDC_INS_TO_BUY0 + nRow)->Text(); }

    CRecreationBuilding* m_pRest = nullptr;
};

TEST_F(DevicePageTest, ThePageShowsTheInstalledDevicesTheCreditsAndTheBuyButton)
{
    OpenDevices(200000);
    EXPECT_EQ(m_pWindow->GetPage(), 2);
    EXPECT_STREQ(Child(IDC_INS_INSTALLED0 + 4)->Text(), "2");
    EXPECT_STREQ(Child(IDC_INS_CREDITS)->Text(), "$: 200000");
    EXPECT_STREQ(Child(IDC_INS_TOTAL)->Text(), "Total: 0");
    EXPECT_STREQ(Child(IDC_INS_DEVICE_LABEL0)->Text(), "Chess table-2000");
    EXPECT_TRUE(Visible(Child(IDC_INS_BUY)));
    EXPECT_FALSE(Visible(Child(IDC_INS_SEND)));
    EXPECT_FALSE(Visible(Child(IDC_INS_BAR0)));
    EXPECT_EQ(Caption(), " ");
    // The device page has no browser, so Scroll cannot be used while it is shown.
    EXPECT_EQ(m_pWindow->GetBrowser(), nullptr);
}

TEST_F(DevicePageTest, QuantitiesStayWithinZeroAndNinetyNine)
{
    OpenDevices(200000);
    Step(0, false, 1);
    EXPECT_EQ(ToBuy(0), "0");
    // Clicks beyond the limit are not saved up: after 101 increases the quantity is 99, and a
    // single decrease gives 98.
    Step(1, true, 101);
    EXPECT_EQ(ToBuy(1), "99");
    Step(1, false, 1);
    EXPECT_EQ(ToBuy(1), "98");
}

TEST_F(DevicePageTest, ThreeOfTheFirstAndOneOfTheLastCost106500AndTheBuyCloses)
{
    OpenDevices(200000);
    Step(0, true, 3);
    Step(15, true, 1);
    EXPECT_STREQ(Child(IDC_INS_TOTAL)->Text(), "Total: 106500");
    EXPECT_TRUE(Enabled(Child(IDC_INS_BUY)));
    Click(IDC_INS_BUY);
    // The size is 26 bytes before the quantities plus 16 rows of 4, which makes 90. Row n lies at
    // 26 + 4 * n, so the last row is at 86. The total is 3 * 2000 for the first device and 100500
    // for the last.
    Bytes expected = Header(CMD_BUY_RECREATION, 90);
    WriteMessageU16(expected.data(), 12, m_pRest->m_oi);
    WriteMessageI32(expected.data(), 14, 16);
    WriteMessageI32(expected.data(), 18, 106500);
    WriteMessageI32(expected.data(), 22, 0);
    WriteMessageI32(expected.data(), 26, 3);
    WriteMessageI32(expected.data(), 26 + 4 * 15, 1);
    EXPECT_EQ(uitest::SentCommands(), (std::vector<Bytes>{expected, HoldMark(m_pRest->m_oi, 0)}));
    EXPECT_FALSE(m_pWindow->IsShown());
}

TEST_F(DevicePageTest, NothingIsBoughtForNothingOrWithoutTheCredits)
{
    OpenDevices(5000);
    Click(IDC_INS_BUY);
    EXPECT_TRUE(uitest::SentCommands().empty()) << "a total of 0";
    EXPECT_TRUE(m_pWindow->IsShown());
    Step(2, true, 1);
    EXPECT_FALSE(Enabled(Child(IDC_INS_BUY)));
    // The direct call shows that the purchase itself checks the credits and reports failure, apart
    // from the disabled button. A refused purchase leaves the window open.
    EXPECT_FALSE(m_pWindow->BuyDevices());
    EXPECT_TRUE(uitest::SentCommands().empty()) << "5000 credits against 10000";
    EXPECT_TRUE(m_pWindow->IsShown());
}

TEST_F(DevicePageTest, ReopeningThePageShowsWhatTheExecutedPurchaseInstalled)
{
    OpenDevices(200000);
    Step(3, true, 2);
    Click(IDC_INS_BUY);
    const std::vector<Bytes> sent = uitest::SentCommands();
    ASSERT_FALSE(sent.empty());
    const int32_t nBefore = m_pRest->m_aRecDeviceQty[3];
    // Clicking Buy only sends the command; credits and devices change when it is executed. The
    // purchase is the first message and the hold mark follows it. Two devices at 5570 take 11140
    // and leave 188860.
    ExecuteGameCommand(reinterpret_cast<const CGameMessage*>(sent[0].data()), false);
    EXPECT_EQ(m_pRest->m_aRecDeviceQty[3], nBefore + 2);
    EXPECT_EQ(g_aPlayers[0].m_anStocks[STOCK_CREDITS], 200000 - 2 * 5570);
    Open(m_pRest);
    Click(IDC_INS_DEVICES_TAB);
    EXPECT_EQ(std::string(Child(IDC_INS_INSTALLED0 + 3)->Text()), std::to_string(nBefore + 2));
    EXPECT_EQ(ToBuy(3), "0");
}

TEST_F(DevicePageTest, AForgedTotalIsNeverWhatThePurchaseCosts)
{
    OpenDevices(200000);
    Step(0, true, 1);
    Click(IDC_INS_BUY);
    Bytes forged = uitest::SentCommands()[0];
    // Offset 18 holds the total that the window worked out. With 1 written there, execution still
    // takes the full 2000 for one device, so the price is worked out anew from the quantities.
    WriteMessageI32(forged.data(), 18, 1);
    const int32_t nBefore = m_pRest->m_aRecDeviceQty[0];
    ExecuteGameCommand(reinterpret_cast<const CGameMessage*>(forged.data()), false);
    EXPECT_EQ(m_pRest->m_aRecDeviceQty[0], nBefore + 1);
    EXPECT_EQ(g_aPlayers[0].m_anStocks[STOCK_CREDITS], 200000 - 2000);
}

} // namespace
