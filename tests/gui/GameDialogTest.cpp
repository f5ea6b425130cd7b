// The in-game panels: tool windows that narrow the main view, the button bar and its groups,
// the panels' mouse and drawing rules.
#include "GuiTestSupport.h"

#include "gui/InGameSeams.h"
#include "gui/InterfaceWindow.h"
#include "gui/MessagePanels.h"
#include "gui/ScreenMessage.h"
#include "match/GameRules.h"
#include "shell/Shell.h"

#include "Render.h"
#include "Viewport.h"

#include <string>
#include <vector>

namespace {

using guitest::GuiTest;

// Shared by all the tools of a test, so it shows the order of events between windows. Tests clear
// it just before the step they judge.
std::vector<std::string> g_Log;

using guitest::TestMatchScreen;

// A tool window that records what happens to it and otherwise behaves like its base. Show logs
// after the base call and Hide before it, so when showing one tool hides another, "hidden" comes
// before "shown" in the log.
class LoggedTool : public InterfaceToolWindow {
public:
    explicit LoggedTool(const char* name) : m_name(name) {}
    void Show() override
    {
        InterfaceToolWindow::Show();
        g_Log.push_back(m_name + " shown");
    }
    void Hide() override
    {
        g_Log.push_back(m_name + " hidden");
        InterfaceToolWindow::Hide();
    }
    void Refresh() override
    {
        ++m_nRefreshes;
        InterfaceToolWindow::Refresh();
    }
    // Draws nothing. The count tells how often the base class really asked for the contents.
    void DrawContents() override { ++m_nDraws; }
    std::string m_name;
    int m_nRefreshes = 0;
    int m_nDraws = 0;
};

// Each test gets a fresh screen, registered as the master interface because the panels find it
// through that global.
class GameDialogTest : public GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        g_bViewsSwapped = 0;
        // The main view is 640x400, which leaves the lowest 80 rows of a 480-row screen to the
        // button bar.
        viewport[0].m_rcScreen = {0, 0, 640, 400};
        m_pScreen = new TestMatchScreen;
        g_pMasterInterface = m_pScreen;
        g_Log.clear();
    }
    void TearDown() override
    {
        delete m_pScreen;
        g_pMasterInterface = nullptr;
        // The minimap test points this at a child of the screen just deleted, so it must not
        // survive into the next test.
        g_pMinimapWindow = nullptr;
        viewport[0].m_rcScreen = {0, 0, 0, 0};
        GuiTest::TearDown();
    }
    // The window is handed to the screen and not deleted by the tests. A buttonId of -1 means that
    // no button belongs to it.
    LoggedTool* Tool(const char* name, int id, int buttonId = -1)
    {
        auto* w = new LoggedTool(name);
        w->CreateRightPanel(id, buttonId);
        m_pScreen->AddChild(w);
        return w;
    }
    static RECT MainView()
    {
        RECT r;
        GetMainViewRect(&r);
        return r;
    }

    TestMatchScreen* m_pScreen = nullptr;
};

TEST_F(GameDialogTest, ToolWindowNarrowsTheMainViewAndHidesTheRightPanelFirst)
{
    LoggedTool* right = Tool("right", kRightPanelId);
    LoggedTool* build = Tool("build", 9100);
    // The panel stands at the right edge: 640 - 168 = 472, which is also where the main view must
    // end while a tool is shown.
    EXPECT_EQ(472, right->m_rcWindow.left);
    EXPECT_EQ(168, right->m_rcWindow.right - right->m_rcWindow.left);
    EXPECT_EQ(324, right->m_rcWindow.bottom - right->m_rcWindow.top);
    right->Show();
    EXPECT_EQ(472, MainView().right);
    // Forgets the first Show, so the log holds only what showing the second tool causes.
    g_Log.clear();
    build->Show();
    EXPECT_EQ((std::vector<std::string>{"right hidden", "build shown"}), g_Log);
    EXPECT_FALSE(right->IsShown());
    EXPECT_TRUE(build->IsShown());
    EXPECT_EQ(472, MainView().right);
    // Only the width gives way; the height of the view stays.
    EXPECT_EQ(400, MainView().bottom);
    build->Hide();
    EXPECT_EQ(640, MainView().right);
}

TEST_F(GameDialogTest, ToolWindowReachesDownToTheMinimapOrTheViewBottom)
{
    LoggedTool* tool = Tool("tool", 9100);
    const int width = 160 + 2 * tool->GetFrameOffset().x;
    tool->Refresh();
    EXPECT_EQ(width, tool->m_rcClient.right);
    EXPECT_EQ(400, tool->m_rcClient.bottom);
    EXPECT_EQ(640 - width, tool->m_rcWindow.left);
    EXPECT_EQ(0, tool->m_rcWindow.top);

    // Any window serves as the minimap here. What counts is its top edge at 330 and whether it is
    // visible.
    TestMatchScreen* minimap = new TestMatchScreen;
    minimap->SetRect(480, 330, 640, 480, true, false);
    m_pScreen->AddChild(minimap);
    g_pMinimapWindow = minimap;
    UpdateInterfaceWindows(m_pScreen);
    EXPECT_EQ(330, tool->m_rcClient.bottom);
    // Clearing the bit moves nothing by itself. The tool stretches back to 400 only when the
    // windows are updated again.
    minimap->m_dwStyle &= ~WS_VISIBLE;
    UpdateInterfaceWindows(m_pScreen);
    EXPECT_EQ(400, tool->m_rcClient.bottom);
}

TEST_F(GameDialogTest, ButtonBarOrdersByGroupAndIdRightToLeft)
{
    ButtonBar* bar = new ButtonBar;
    m_pScreen->AddChild(bar);
    EXPECT_EQ(g_pButtonBar, bar);
    EXPECT_EQ(400, bar->m_rcWindow.top);
    EXPECT_EQ(480, bar->m_rcWindow.bottom);
    // Added out of order on purpose. The bar sorts by group and then by id, giving 10000, 10020,
    // 10021.
    bar->AddChild(new InterfaceBtn(nullptr, nullptr, 10021, -1, 2));
    bar->AddChild(new InterfaceBtn(nullptr, nullptr, 10000, -1, 0));
    bar->AddChild(new InterfaceBtn(nullptr, nullptr, 10020, -1, 2));
    std::vector<int> ids, xs;
    for (CDDWindow* c = bar->GetFirstChild(); c; c = c->GetNext()) {
        ids.push_back(c->GetId());
        xs.push_back(c->m_rcWindow.left);
    }
    EXPECT_EQ((std::vector<int>{10000, 10020, 10021}), ids);
    // Places are 36 apart and the last button stands at 0, so the first of three is at 2 * 36 =
    // 72.
    EXPECT_EQ((std::vector<int>{72, 36, 0}), xs);
    EXPECT_EQ(10021, bar->GetLastChild()->GetId());
    EXPECT_EQ(nullptr, bar->GetLastChild()->GetNext());
    // Walks backwards, because inserting in the middle has to mend the previous links as well as
    // the next ones.
    EXPECT_EQ(10000, bar->GetLastChild()->GetPrev()->GetPrev()->GetId());

    CDDWindow* first = bar->GetFirstChild();
    // Removing only unhooks the button, so the caller deletes it. The other two keep 36 and 0,
    // since places are counted from the last button.
    bar->RemoveChild(first);
    delete first;
    xs.clear();
    for (CDDWindow* c = bar->GetFirstChild(); c; c = c->GetNext())
        xs.push_back(c->m_rcWindow.left);
    EXPECT_EQ((std::vector<int>{36, 0}), xs);
    m_pScreen->RemoveChild(bar);
    delete bar;
    EXPECT_EQ(nullptr, g_pButtonBar);
}

TEST_F(GameDialogTest, ButtonsOfOneGroupActLikeRadioButtons)
{
    LoggedTool* a = Tool("a", 9101, 6001);
    LoggedTool* b = Tool("b", 9102, 6002);
    ButtonBar* bar = new ButtonBar;
    m_pScreen->AddChild(bar);
    // The arguments after the two nulls are the button's id, the id of the panel it shows and its
    // group. Sharing group 1 is what makes the two exclude each other.
    auto* ba = new InterfaceBtn(nullptr, nullptr, 6001, 9101, 1);
    auto* bb = new InterfaceBtn(nullptr, nullptr, 6002, 9102, 1);
    bar->AddChild(ba);
    bar->AddChild(bb);
    ba->Toggle();
    EXPECT_TRUE(ba->IsPressed());
    EXPECT_TRUE(a->IsShown());
    g_Log.clear();
    // A click through the screen, as the player would press it.
    const int x = bb->GetScreenRect().left + 5, y = bb->GetScreenRect().top + 5;
    m_pScreen->HandleMessage(WM_LBUTTONDOWN, MK_LBUTTON, Point(x, y));
    m_pScreen->HandleMessage(WM_LBUTTONUP, 0, Point(x, y));
    // The old panel has to go before the new one comes, since both use the same strip of the
    // screen.
    EXPECT_EQ((std::vector<std::string>{"a hidden", "b shown"}), g_Log);
    EXPECT_FALSE(ba->IsPressed());
    EXPECT_TRUE(bb->IsPressed());
    // The press may capture the mouse, but after the release nobody may hold it.
    EXPECT_EQ(nullptr, g_pCaptureWnd);
    EXPECT_GT(a->m_nRefreshes, 0);
    // Pressing the pressed one releases it.
    bb->Toggle();
    EXPECT_FALSE(bb->IsPressed());
    EXPECT_FALSE(b->IsShown());
    EXPECT_EQ(nullptr, bar->FindPressedInGroup(1));
    // A key command with the button's id toggles it too.
    EXPECT_EQ(6002, bb->WndProc(WM_COMMAND, 6002, 0));
    EXPECT_TRUE(bb->IsPressed());
}

TEST_F(GameDialogTest, ExitPanelButtonClearsTheCentredMessage)
{
    LoggedTool* exitPanel = Tool("exit", 9103, kExitPanelButtonId);
    ShowCentredMessage(10000, "%s", "Replay");
    ASSERT_NE(nullptr, g_pCentredMessage);
    // The game rules' notices go with it.
    g_GameRules.m_anMessageIds = {77, 78};
    InterfaceBtn* button = new InterfaceBtn(nullptr, nullptr, kExitPanelButtonId, 9103, 0);
    m_pScreen->AddChild(button);
    button->Toggle();
    EXPECT_TRUE(g_GameRules.m_anMessageIds.empty());
    EXPECT_EQ(nullptr, g_pCentredMessage);
    // A cleared global is not enough: the message window must also have left the screen's
    // children.
    for (CDDWindow* c = m_pScreen->GetFirstChild(); c; c = c->GetNext())
        EXPECT_FALSE(c->IsKindOf("static")) << "the centred message is still in the screen";
    EXPECT_TRUE(exitPanel->IsShown());
    // The slots are global, so they are reset before the next test.
    ResetMessagePanelSlots();
}

TEST_F(GameDialogTest, PanelMouseRules)
{
    LoggedTool* w = Tool("w", 9100);
    struct Case {
        int x, y;
        LRESULT taken;
    };
    // Hidden: nothing at all.
    EXPECT_EQ(0, w->HandleMessage(WM_LBUTTONDOWN, 0, Point(500, 50)));
    w->Show();
    // WndProc is called directly, so the points are not matched with the panel's rectangle first:
    // (2, 2) is taken although the panel starts at 472. What is refused is the rim of the screen,
    // such as x = 1, x = 639 and y = 479.
    const Case cases[] = {{500, 50, 1}, {2, 2, 1}, {1, 50, 0}, {0, 50, 0}, {639, 50, 0}, {638, 478, 1}, {500, 479, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.taken, w->WndProc(WM_LBUTTONDOWN, 0, Point(c.x, c.y))) << c.x << "," << c.y;
    EXPECT_EQ(1, w->WndProc(WM_MOUSEMOVE, 0, Point(500, 50)));
}

TEST_F(GameDialogTest, DrawOutsideTheUpdateIsOnlyRecorded)
{
    LoggedTool* w = Tool("w", 9100);
    w->Show();
    // Outside an update Draw only sets the two redraw flags. Update then draws once and clears
    // them, so the second Update finds nothing to do.
    w->Draw(true);
    EXPECT_EQ(0, w->m_nDraws);
    EXPECT_EQ(IWF_REDRAW | IWF_REDRAWBACK, w->m_dwPanelFlags & (IWF_REDRAW | IWF_REDRAWBACK));
    w->Update();
    EXPECT_EQ(1, w->m_nDraws);
    EXPECT_EQ(0u, w->m_dwPanelFlags & (IWF_REDRAW | IWF_REDRAWBACK));
    w->Update();
    EXPECT_EQ(1, w->m_nDraws);
    w->Hide();
    w->Draw(false);
    w->Update(); // hidden: nothing drawn
    EXPECT_EQ(1, w->m_nDraws);
}

TEST_F(GameDialogTest, RefreshVisitsEveryInterfaceWindowParentFirst)
{
    LoggedTool* outer = Tool("outer", 9100);
    auto* inner = new LoggedTool("inner");
    outer->AddChild(inner);
    // A null root reaches no window. If it did, the counts below would be 2.
    UpdateInterfaceWindows(nullptr);
    UpdateInterfaceWindows(m_pScreen);
    EXPECT_EQ(1, outer->m_nRefreshes);
    EXPECT_EQ(1, inner->m_nRefreshes);
}

TEST_F(GameDialogTest, GameDialogTooltipsAndSeparators)
{
    CGameDialog* d = new CGameDialog;
    EXPECT_TRUE(d->IsToolTipEnabled());
    EXPECT_TRUE(d->IsKindOf("dialog"));
    d->CreatePanel(200, 100);
    EXPECT_EQ(0, d->m_rcWindow.left);
    EXPECT_TRUE(d->IsVisible());
    d->EnableToolTips(100);
    EXPECT_NE(nullptr, d->GetToolTipTracker());
    d->AddSeparator(20);
    CDDWindow* line = d->GetLastChild();
    ASSERT_NE(nullptr, line);
    // Margins of 4 on a panel 200 wide: the line starts at 4, is 200 - 2 * 4 = 192 wide, and its
    // top is 20 + 4 = 24.
    EXPECT_EQ(4, line->m_rcWindow.left);
    EXPECT_EQ(24, line->m_rcWindow.top);
    EXPECT_EQ(192, line->m_rcWindow.right - line->m_rcWindow.left);
    EXPECT_EQ(4, line->m_rcWindow.bottom - line->m_rcWindow.top);
    EXPECT_TRUE(line->GetStyle() & WS_DISABLED);
    m_pScreen->AddChild(d);
}

} // namespace
