// The message panels over the 3D view, the screen and centred messages and the icon label,
// in a test match screen that hears the main window's timers.
#include "GuiTestSupport.h"

#include "gui/InGameSeams.h"
#include "gui/MessagePanels.h"
#include "gui/ScreenMessage.h"
#include "match/GameRules.h"
#include "shell/Shell.h"

#include "Render.h"
#include "Viewport.h"

#include <functional>
#include <vector>

namespace {

using guitest::GuiTest;

// The match screen's stand-in, counting the windows of one id on it.
class CountingMatchScreen : public guitest::TestMatchScreen {
public:
    // Needed besides FindChild, which returns one window and so could not show that an older
    // message with the same id was left behind.
    int CountChildren(int nId) const
    {
        int n = 0;
        for (CDDWindow* c = m_pFirstChild; c; c = c->GetNext())
            n += c->GetId() == nId;
        return n;
    }
};


// Gives each test an empty match screen, two views with known rectangles and slot tables without
// entries. These are globals that the panels read when they are placed, so they have to be set
// before a panel is made.
class MessagePanelTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ResetMessagePanelSlots();
        g_bViewsSwapped = 0;
        viewport[0].m_rcScreen = {0, 0, 640, 400};
        viewport[2].m_rcScreen = {400, 20, 600, 220};
        m_pScreen = new CountingMatchScreen;
        // The functions that show messages find the screen through this pointer; without it they
        // show nothing.
        g_pMasterInterface = m_pScreen;
    }
    void TearDown() override
    {
        // The screen goes first. The pointers to it and to its centred message would dangle
        // afterwards, so they are cleared next.
        delete m_pScreen;
        g_pMasterInterface = nullptr;
        g_pCentredMessage = nullptr;
        g_GameRules.m_anMessageIds.clear();
        g_bViewsSwapped = 0;
        viewport[0].m_rcScreen = viewport[2].m_rcScreen = {0, 0, 0, 0};
        ResetMessagePanelSlots();
        ReleasePopupTextFonts();
        GuiTest::TearDown();
    }
    // Lets ms go by and hands the main window's timer messages to the match screen, as the
    // main window does.
    void Pass(uint32_t ms)
    {
        // The clock moves in one jump and the due timers are handled afterwards. Nothing is
        // dispatched: messages for the main window go straight to the screen, and timer messages
        // of other windows are taken out and dropped.
        PlatformAdvanceClock(ms);
        MSG msg;
        while (PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE))
            if (msg.hwnd == g_hwndMain) m_pScreen->HandleMessage(msg.message, msg.wParam, msg.lParam);
    }
    CCentredMessagePanel* Centred(UINT ms, const char* text = "Notice")
    {
        // The screen deletes a panel once its timer has closed it, so the returned pointer must
        // not be used after a Pass that reaches ms.
        auto* p = new CCentredMessagePanel(ms, text, 0xFFFFFFFF);
        m_pScreen->AddChild(p);
        return p;
    }
    int Children() const
    {
        int n = 0;
        for (CDDWindow* c = m_pScreen->GetFirstChild(); c; c = c->GetNext())
            ++n;
        return n;
    }

    CountingMatchScreen* m_pScreen = nullptr;
};

TEST_F(MessagePanelTest, CentredPanelsStackAndFreeTheirSlotsWhenTheirTimersFire)
{
    // mid = 200: the base rectangle is (40, 150, 600, 166); slots 0, 1, 2 stand at -16, 0, +16.
    CCentredMessagePanel* a = Centred(1000);
    CCentredMessagePanel* b = Centred(500);
    CCentredMessagePanel* c = Centred(1000);
    EXPECT_EQ(0, a->GetSlot());
    EXPECT_EQ(1, b->GetSlot());
    EXPECT_EQ(2, c->GetSlot());
    EXPECT_EQ(134, a->m_rcWindow.top);
    EXPECT_EQ(150, b->m_rcWindow.top);
    EXPECT_EQ(166, c->m_rcWindow.top);
    EXPECT_EQ(40, a->m_rcWindow.left);
    EXPECT_EQ(600, a->m_rcWindow.right);
    EXPECT_EQ(150, a->m_rcWindow.bottom);
    EXPECT_EQ(3, g_CentredPanelSlots.nCount);

    Pass(600); // the middle one's timer fires: it closes and the screen deletes it
    EXPECT_EQ(2, Children());
    EXPECT_EQ(2, g_CentredPanelSlots.nCount);
    EXPECT_EQ(0, g_CentredPanelSlots.bTaken[1]);
    // The new panel takes the free slot in the middle instead of one behind c. Made at 600 ms with
    // a life of 1000, it is due at 1600.
    CCentredMessagePanel* d = Centred(1000);
    EXPECT_EQ(1, d->GetSlot());
    EXPECT_EQ(150, d->m_rcWindow.top);

    // The clock now stands at 1100: a and c, due at 1000, are gone and d is left in slot 1. The
    // next Pass reaches 2100 and takes d as well.
    Pass(500); // a and c go
    EXPECT_EQ(1, Children());
    EXPECT_EQ(1, g_CentredPanelSlots.nCount);
    EXPECT_EQ(0, g_CentredPanelSlots.bTaken[0]);
    EXPECT_EQ(1, g_CentredPanelSlots.bTaken[1]);
    Pass(1000);
    EXPECT_EQ(0, Children());
    EXPECT_EQ(0, g_CentredPanelSlots.nCount);
    EXPECT_EQ(0, g_CentredPanelSlots.bTaken[1]);
}

TEST_F(MessagePanelTest, TwentyFirstPanelTakesNoSlotAndLeavesTheOthersAlone)
{
    // Twenty panels fill the table. Their life of 5000 keeps them in place while the extra one
    // comes and goes.
    std::vector<CCentredMessagePanel*> panels;
    for (int i = 0; i < 20; ++i)
        panels.push_back(Centred(5000));
    CCentredMessagePanel* extra = Centred(100);
    EXPECT_EQ(-1, extra->GetSlot());
    EXPECT_EQ(150, extra->m_rcWindow.top); // placed as slot 1
    // The count includes the panel without a slot, so closing it has to lower the count to 20
    // while no entry of the table is cleared; -1 must not be used as an index.
    EXPECT_EQ(21, g_CentredPanelSlots.nCount);
    Pass(200);
    EXPECT_EQ(20, Children());
    EXPECT_EQ(20, g_CentredPanelSlots.nCount);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(1, g_CentredPanelSlots.bTaken[i]) << i;
}

TEST_F(MessagePanelTest, AnotherPanelsTimerDoesNotCloseIt)
{
    CCentredMessagePanel* a = Centred(1000);
    CCentredMessagePanel* b = Centred(1000);
    // The screen's timer messages can reach any panel, so a panel compares the id with its own and
    // returns 0 for the others. With its own id it returns 1 and hides.
    EXPECT_EQ(0, a->WndProc(WM_TIMER, 12345, 0));
    EXPECT_EQ(0, a->WndProc(WM_TIMER, b->GetTimerId(), 0));
    EXPECT_TRUE(a->IsVisible());
    EXPECT_EQ(1, a->WndProc(WM_TIMER, a->GetTimerId(), 0));
    EXPECT_FALSE(a->IsVisible());
}

TEST_F(MessagePanelTest, PlacedKindsUseTheirRectanglesAndTables)
{
    // Two panels of a kind are shown together to see where the second goes. Large and lower panels
    // move down by 30, as from top 70 to 100, while centre boxes share one rectangle.
    struct Case {
        const char* name;
        std::function<CPlacedMessagePanel*()> make;
        RECT first, second;
        MessagePanelSlots* slots;
    };
    const Case cases[] = {
        {"large", [] { return new CLargeMessagePanel(1000, "Big", 0xFFFFFFFF); }, {40, 70, 600, 185},
         {40, 100, 600, 215}, &g_LargePanelSlots},
        {"centre box", [] { return new CCentreBoxMessagePanel(1000, "Box", 0xFFFFFFFF); }, {20, 140, 620, 260},
         {20, 140, 620, 260}, &g_CentreBoxPanelSlots},
        {"lower", [] { return new CLowerMessagePanel(1000, "Low", 0xFFFFFFFF); }, {80, 185, 560, 370},
         {80, 215, 560, 400}, &g_LowerPanelSlots},
    };
    for (const Case& c : cases) {
        CPlacedMessagePanel* p1 = c.make();
        CPlacedMessagePanel* p2 = c.make();
        m_pScreen->AddChild(p1);
        m_pScreen->AddChild(p2);
        const RECT r1 = p1->m_rcWindow, r2 = p2->m_rcWindow;
        EXPECT_EQ(c.first.left, r1.left) << c.name;
        EXPECT_EQ(c.first.top, r1.top) << c.name;
        EXPECT_EQ(c.first.right, r1.right) << c.name;
        EXPECT_EQ(c.first.bottom, r1.bottom) << c.name;
        EXPECT_EQ(c.second.top, r2.top) << c.name;
        EXPECT_EQ(c.second.bottom, r2.bottom) << c.name;
        EXPECT_GT(c.slots->nCount, 0) << c.name;
        // Past the life of 1000, so both panels are gone and the next kind begins on an empty
        // screen.
        Pass(1100);
        EXPECT_EQ(0, c.slots->nCount) << c.name;
        EXPECT_EQ(0, Children()) << c.name;
    }
}

TEST_F(MessagePanelTest, LargePanelUsesTheLargeFont)
{
    auto* p = new CLargeMessagePanel(1000, "Big", 0xFFFFFFFF);
    m_pScreen->AddChild(p);
    EXPECT_EQ(g_pDDFonts[7], p->m_pFont);
}

TEST_F(MessagePanelTest, PanelsFollowTheMainViewWhenTheViewsAreSwapped)
{
    g_bViewsSwapped = 1;
    CCentredMessagePanel* p = Centred(1000);
    // view 2: (400, 20, 600, 220), mid 120
    EXPECT_EQ(440, p->m_rcWindow.left);
    EXPECT_EQ(560, p->m_rcWindow.right);
    EXPECT_EQ(54, p->m_rcWindow.top);
}

TEST_F(MessagePanelTest, ResetClearsAllTables)
{
    Centred(1000);
    m_pScreen->AddChild(new CLowerMessagePanel(1000, "x", 0xFFFFFFFF));
    // The tables are emptied while both panels are still on the screen, so the zeros come from the
    // reset and not from panels closing.
    ResetMessagePanelSlots();
    EXPECT_EQ(0, g_CentredPanelSlots.nCount);
    EXPECT_EQ(0, g_CentredPanelSlots.bTaken[0]);
    EXPECT_EQ(0, g_LowerPanelSlots.nCount);
    EXPECT_EQ(0, g_LowerPanelSlots.bTaken[0]);
}

TEST_F(MessagePanelTest, DestroyedTimedPanelKillsItsTimerAndLeavesTheRulesNotices)
{
    // The game rules keep two notices on the screen; one of them goes by itself.
    g_GameRules.m_anMessageIds = {4711, 4712};
    const RECT r = {10, 10, 200, 30};
    // Not added to the screen, so the test deletes the panel itself and nothing but the destructor
    // acts.
    auto* p = new CTimedMessagePanel(1000, &r, "Rules", 0xFFFFFFFF, WS_VISIBLE | 1);
    p->SetId(4711);
    // Has to be read before the panel is deleted. KillTimer returning false afterwards shows that
    // the destructor has already stopped the timer.
    const UINT_PTR id = p->GetTimerId();
    EXPECT_NE(0u, id);
    delete p;
    EXPECT_FALSE(KillTimer(g_hwndMain, id));
    EXPECT_EQ(g_GameRules.m_anMessageIds, std::vector<int>{4712});
    // One that the rules take away themselves leaves their list to them.
    p = new CTimedMessagePanel(1000, &r, "Rules", 0xFFFFFFFF, WS_VISIBLE | 1);
    p->SetId(4712);
    // Without this call the destructor would take 4712 out of the list, as it did with 4711.
    p->LeaveRulesAlone();
    delete p;
    EXPECT_EQ(g_GameRules.m_anMessageIds, std::vector<int>{4712});
}

TEST_F(MessagePanelTest, PanelDrawsItsTextOverTheViewWithTransparentBackground)
{
    CCentredMessagePanel* p = Centred(1000, "Hello");
    EXPECT_EQ(WS_EX_TRANSPARENT, p->GetExStyle() & WS_EX_TRANSPARENT);
    p->Update();
    // Update and this call are both needed before the pixels are read, since the text is looked
    // for in the back buffer. Any pixel that is not 0 counts as ink; a filled background would
    // push the count past half of the area.
    RunScreenBlits();
    const std::vector<uint32_t> px = guitest::Pixels(g_lpBackBuffer, p->m_rcWindow);
    int ink = 0;
    for (uint32_t v : px)
        ink += v != 0;
    EXPECT_GT(ink, 0);
    EXPECT_LT(ink, static_cast<int>(px.size()) / 2); // the background stays see-through
}

// ---- screen and centred messages ---------------------------------------------------------------

TEST_F(MessagePanelTest, ScreenMessageReplacesThePreviousOneAndStopsItsTimer)
{
    ShowScreenMessage("Drag mode %s", "on");
    CDDWindow* first = m_pScreen->FindChild(kScreenMessageId);
    ASSERT_NE(nullptr, first);
    // Read now, because showing the second message removes the first panel.
    const UINT_PTR firstTimer = static_cast<CTimedMessagePanel*>(first)->GetTimerId();
    ShowScreenMessage("Drag mode %s", "off");
    EXPECT_EQ(1, m_pScreen->CountChildren(kScreenMessageId));
    CDDWindow* second = m_pScreen->FindChild(kScreenMessageId);
    EXPECT_STREQ("Drag mode off", second->Text());
    EXPECT_EQ(10, second->m_rcWindow.left);
    EXPECT_EQ(100, second->m_rcWindow.top);
    EXPECT_EQ(630, second->m_rcWindow.right);
    EXPECT_EQ(125, second->m_rcWindow.bottom);
    // The new timer may be given the id that the old one released. KillTimer would then stop the
    // live timer, so the old id is tried only when the two differ.
    if (firstTimer != static_cast<CTimedMessagePanel*>(second)->GetTimerId()) {
        EXPECT_FALSE(KillTimer(g_hwndMain, firstTimer));
    }
    // The message is still there after 3900 ms and gone after 4100, which brackets its life.
    Pass(3900);
    EXPECT_EQ(1, m_pScreen->CountChildren(kScreenMessageId));
    Pass(200);
    EXPECT_EQ(0, Children());
}

TEST_F(MessagePanelTest, AShellTextIsShownAsItIs)
{
    // The shell hands its texts over as "%s": a percent sign in them is no format.
    ShowScreenMessage("%s", "100% done");
    CDDWindow* w = m_pScreen->FindChild(kScreenMessageId);
    ASSERT_NE(nullptr, w);
    EXPECT_STREQ("100% done", w->Text());
}

TEST_F(MessagePanelTest, MessagesNeedAMatchScreenAndLongTextsAreCut)
{
    // With no match screen both functions return without making a panel. The pointer is put back
    // before the second half, and m_pScreen still owns the screen meanwhile.
    g_pMasterInterface = nullptr;
    ShowScreenMessage("nothing");
    ShowCentredMessage(1000, "nothing");
    EXPECT_EQ(nullptr, g_pCentredMessage);
    EXPECT_EQ(0, Children());
    g_pMasterInterface = m_pScreen;
    const std::string longText(6000, 'x');
    ShowCentredMessage(10000, "%s", longText.c_str());
    ASSERT_NE(nullptr, g_pCentredMessage);
    // 6000 characters are cut to 4095, which together with the closing zero makes 4096.
    EXPECT_EQ(4095u, std::string(g_pCentredMessage->Text()).size());
    EXPECT_EQ(1, Children());
}

TEST_F(MessagePanelTest, CentredMessageReplacesThePreviousAndForgetsItWhenItsTimerCloses)
{
    ShowCentredMessage(1000, "%s", "First");
    CCentredMessagePanel* first = g_pCentredMessage;
    ASSERT_NE(nullptr, first);
    ShowCentredMessage(1000, "%s", "Second");
    EXPECT_NE(nullptr, g_pCentredMessage);
    EXPECT_EQ(1, Children());
    EXPECT_STREQ("Second", g_pCentredMessage->Text());
    // Slot 0 shows the order of the exchange: the old panel goes before the new one is placed,
    // which would otherwise stand in slot 1.
    EXPECT_EQ(0, g_pCentredMessage->GetSlot()); // the first gave its slot back
    Pass(1100);
    // The closing panel clears the global pointer itself. Left as it was, it would point to a
    // deleted panel at the next message.
    EXPECT_EQ(nullptr, g_pCentredMessage);
    EXPECT_EQ(0, Children());
}

// ---- the icon label ----------------------------------------------------------------------------

TEST_F(MessagePanelTest, LabelPlacement)
{
    // The main text is centred between left and right: (100 + 140) / 2 - 30 / 2 = 105. Its top is
    // 6 above the anchor, 50 - 6 = 44, or 34 with a second text, which starts one main height
    // lower at 44. In the third case 5 - 20 = -15 is raised to 2, while the second text keeps its
    // 5 - 15 = -10.
    struct Case {
        const char* name;
        float left, right, anchor;
        int secondLength;
        SIZE main, second;
        int x, y, x2, y2;
    };
    const Case cases[] = {
        {"one line", 100, 140, 50, 0, {30, 10}, {0, 0}, 105, 44, 120, 54},
        {"two lines sit 10 higher", 100, 140, 50, 3, {30, 10}, {20, 8}, 105, 34, 110, 44},
        {"clamped at the left edge", 0, 10, 50, 3, {40, 10}, {30, 8}, 2, 34, -10, 44},
    };
    for (const Case& c : cases) {
        CIconLabel label;
        label.fLeft = c.left;
        label.fRight = c.right;
        label.fAnchorY = c.anchor;
        label.nSecondLength = c.secondLength;
        const PopupTextPlacement p = PlacePopupText(label, c.main, c.second);
        EXPECT_EQ(c.x, p.x) << c.name;
        EXPECT_EQ(c.y, p.y) << c.name;
        EXPECT_EQ(c.x2, p.x2) << c.name;
        EXPECT_EQ(c.y2, p.y2) << c.name;
    }
}

TEST_F(MessagePanelTest, LabelIsWrittenOntoTheBackBufferOnlyWhileActive)
{
    // The middle of 0..4 is 2, so the text would begin left of the screen and is held at x = 2;
    // the two columns before it have to stay empty.
    CIconLabel label;
    label.fLeft = 0;
    label.fRight = 4;
    label.fAnchorY = 40;
    label.pszText = "Tank";
    label.nTextLength = 400; // longer than the text: kept within it
    // While the program is inactive the call returns before it makes the fonts. The first active
    // call makes both, and they are kept until released.
    g_bAppActive = 0;
    DrawPopupTextBox(&label);
    EXPECT_EQ(nullptr, g_hPopupFont);
    g_bAppActive = 1;
    DrawPopupTextBox(&label);
    EXPECT_NE(nullptr, g_hPopupFont);
    EXPECT_NE(nullptr, g_hPopupFontSmall);
    int ink = 0;
    for (uint32_t v : guitest::Pixels(g_lpBackBuffer, {0, 0, 2, 60}))
        ink += v != 0;
    EXPECT_EQ(0, ink); // nothing left of x = 2
    ink = 0;
    // Three near-white values are accepted, so the check does not depend on one exact form of the
    // text colour in the back buffer.
    for (uint32_t v : guitest::Pixels(g_lpBackBuffer, {2, 20, 60, 45}))
        ink += v == 0xFAFAFA || v == 0xF8F8F8 || v == 0xF8FCF8;
    EXPECT_GT(ink, 0);
    ReleasePopupTextFonts();
    EXPECT_EQ(nullptr, g_hPopupFont);
}

} // namespace
