/*
 * Drives combo boxes, combo buttons, tooltips and tab controls with window messages and checks
 * what they tell their parents and where they place themselves. CScreen is the parent that logs
 * commands, CPage a tab page that logs notifications. Input comes straight through HandleMessage
 * or from a Script, which has to be queued before the call that opens a list, since that call
 * returns only after the list has closed. The tooltip test moves the clock and calls Update
 * itself, so it decides when a wait runs out.
 */
#include "GuiTestSupport.h"

#include "gui/DDComboBox.h"
#include "gui/DDTabControl.h"
#include "gui/ToolTip.h"

#include "win/platform.h"

#include <utility>

using namespace guitest;

namespace {

// A full-screen screen that records the commands and notifications of its controls.
class CScreen : public CTestScreenBase {
public:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        // The high word holds the notification code and the low word the control's id: 0x00010015
        // is logged as (1, 21), CBN_SELCHANGE from control 21.
        if (msg == WM_COMMAND)
            commands.emplace_back(static_cast<int>(wParam >> 16), static_cast<int>(wParam & 0xFFFF));
        return CDDDialog::WndProc(msg, wParam, lParam);
    }
    std::vector<std::pair<int, int>> commands; // (code, id)
};

// A page of a tab control that records its notifications.
class CPage : public CDDStatic {
public:
    CPage(const char* caption, int id) : CDDStatic(0, 40, 300, 200, caption, WS_VISIBLE) { SetId(id); }
    LRESULT WndProc(UINT msg, WPARAM, LPARAM lParam) override
    {
        // lParam points to an NMHDR only with WM_NOTIFY, so it must not be read for other
        // messages.
        if (msg == WM_NOTIFY)
            codes.push_back(static_cast<int>(reinterpret_cast<NMHDR*>(lParam)->code));
        return 0;
    }
    std::vector<int> codes;
};

class ChooserTest : public GuiTest {};

using CommandList = std::vector<std::pair<int, int>>;

} // namespace

TEST_F(ChooserTest, AComboBoxOpensItsListUnderTheFieldAndConfirmsAPressedItem)
{
    CScreen screen;
    // The field is 150 x 20 pixels, the 100 after its corners is the height of the dropped list,
    // and 21 is the id that comes back in the commands.
    CDDComboBox* combo = new CDDComboBox(100, 100, 250, 120, 100, 21, WS_VISIBLE | CBS_DROPDOWN);
    screen.AddChild(combo);
    for (const char* t : {"Low", "Medium", "High"})
        combo->AddString("%s", t);
    // Item 1 lies in the second row of the list that opens at (100, 120).
    Script("100 click 150 134\n");
    // Does not return until the list has closed; the click queued above is what ends it.
    combo->DropDown();
    const CDDComboDropDown* drop = combo->GetDropDown();
    EXPECT_EQ(drop->m_rcWindow.left, 100);
    EXPECT_EQ(drop->m_rcWindow.top, 120);
    EXPECT_EQ(drop->m_rcClient.right, 150);
    EXPECT_EQ(drop->m_rcClient.bottom, 100);
    // The order matters to the parent: the selection has already changed when CBN_CLOSEUP arrives,
    // and the verdict, CBN_SELENDOK or CBN_SELENDCANCEL, comes last.
    EXPECT_EQ(screen.commands, (CommandList{{CBN_DROPDOWN, 21}, {CBN_SELCHANGE, 21}, {CBN_CLOSEUP, 21}, {CBN_SELENDOK, 21}}));
    EXPECT_STREQ(combo->Text(), "Medium");
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_EQ(screen.GetFirstChild()->GetNext(), nullptr) << "the list is no longer a child of the screen";

    screen.commands.clear();
    Script("100 click 500 400\n");
    combo->DropDown();
    EXPECT_EQ(screen.commands, (CommandList{{CBN_DROPDOWN, 21}, {CBN_CLOSEUP, 21}, {CBN_SELENDCANCEL, 21}}))
        << "a click outside cancels";
    EXPECT_STREQ(combo->Text(), "Medium");

    combo->SetCurSel(-1);
    EXPECT_STREQ(combo->Text(), "");
    combo->SetCurSel(2);
    EXPECT_STREQ(combo->Text(), "High");
    combo->ResetContent();
    EXPECT_EQ(combo->GetCount(), 0);
    EXPECT_STREQ(combo->Text(), "");
}

TEST_F(ChooserTest, ADropDownListOpensOnAClickAndTakesNoKeys)
{
    CScreen screen;
    CDDComboBox* combo = new CDDComboBox(100, 100, 250, 120, 60, 22, WS_VISIBLE | CBS_DROPDOWNLIST);
    screen.AddChild(combo);
    combo->AddString("One");
    combo->SetFocus(true);
    screen.HandleMessage(WM_CHAR, 'x', 0);
    EXPECT_STREQ(combo->Text(), "") << "the field takes no keys";
    // Queued before the clicks, because the list runs inside one of the two messages below and
    // Escape is what lets that call return.
    Script("100 key VK_ESCAPE\n");
    screen.HandleMessage(WM_LBUTTONDOWN, 0, Point(120, 110));
    screen.HandleMessage(WM_LBUTTONUP, 0, Point(120, 110));
    EXPECT_EQ(screen.commands.front(), std::make_pair(static_cast<int>(CBN_DROPDOWN), 22));
    EXPECT_EQ(screen.commands.back(), std::make_pair(static_cast<int>(CBN_SELENDCANCEL), 22));
}

TEST_F(ChooserTest, ComboButtonGridPlacementAndChoice)
{
    CScreen screen;
    CDDComboButton* button = new CDDComboButton(600, 440, 632, 472, 3, 2, 30, WS_VISIBLE);
    screen.AddChild(button);
    for (int i = 0; i < 5; ++i)
        button->AddButton(100 + i, "choices.bmp", "choice");
    CDDComboList* popup = button->GetPopup();
    EXPECT_EQ(popup->m_rcClient.right, 96);
    EXPECT_EQ(popup->m_rcClient.bottom, 64);
    // Choices fill the grid row by row: index 4 gives column 4 % 3 = 1 and row 4 / 3 = 1, so (32,
    // 32) within the grid.
    EXPECT_EQ(popup->GetDlgItem(104)->m_rcWindow.left, 32) << "the fifth choice";
    EXPECT_EQ(popup->GetDlgItem(104)->m_rcWindow.top, 32);

    // Near the bottom right the grid opens above and shifted left by whole buttons: x 600 - 2 x 32.
    // The third choice lies in column 2 of row 0 of the grid at (536, 376).
    Script("100 click 605 381\n");
    button->DropDown();
    // Unshifted, the 96 pixels would run to 696; one button to the left they end at 664, two at
    // 632, the first that fits into 640. Below the button the grid would end at 472 + 64 = 536,
    // past 480, so it opens at 440 - 64 = 376.
    EXPECT_EQ(popup->m_rcWindow.left, 536);
    EXPECT_EQ(popup->m_rcWindow.top, 376);
    EXPECT_EQ(button->GetCurSel(), 102);
    ASSERT_FALSE(screen.commands.empty());
    EXPECT_EQ(screen.commands.back(), std::make_pair(9, button->GetCurSel()))
        << "the choice's id in the low word, 9 in the high word";
    char tip[64];
    EXPECT_STREQ(button->GetToolTipText(tip, sizeof(tip)), "choice");
    CDDDialog::SetDlgItemCurSel(&screen, 30, 102, true);
    EXPECT_EQ(button->GetCurSel(), 102);
    CDDDialog::SetDlgItemCurSel(&screen, 999, 100, true);
}

TEST_F(ChooserTest, TooltipsOpenAfterTheDelayAndFollowThePointer)
{
    CScreen screen;
    CDDButton* b = new CDDButton(300, 200, "Tip", 5, WS_VISIBLE);
    b->SetToolTipText("Fire");
    screen.AddChild(b);
    screen.EnableToolTip();
    CDDToolTipTracker tracker(&screen, 100);
    screen.Draw(true);
    tracker.WndProc(WM_MOUSEMOVE, 0, Point(320, 210));
    PlatformAdvanceClock(90);
    tracker.Update();
    EXPECT_EQ(tracker.GetTip(), nullptr);
    PlatformAdvanceClock(20);
    tracker.Update();
    ASSERT_NE(tracker.GetTip(), nullptr) << "after 100 ms of rest";
    CDDToolTip* tip = tracker.GetTip();
    EXPECT_STREQ(tip->Text(), "Fire");
    EXPECT_LE(tip->m_rcWindow.bottom, 200) << "above its target";
    ExpectPicture(g_lpPrimary, tip->m_rcWindow, "tooltip");
    // The move is measured per axis: (5, 5) is about 7 pixels along the diagonal and still keeps
    // the tip, while 6 along x alone closes it.
    tracker.WndProc(WM_MOUSEMOVE, 0, Point(325, 215));
    EXPECT_EQ(tracker.GetTip(), tip) << "5 pixels keep it";
    tracker.WndProc(WM_MOUSEMOVE, 0, Point(326, 210));
    EXPECT_EQ(tracker.GetTip(), nullptr) << "6 pixels close it";
    EXPECT_NE(tracker.GetDueTime(), 0u) << "and start a new wait";

    // A click on a shown tip closes it; resting again opens it again.
    PlatformAdvanceClock(110);
    tracker.Update();
    ASSERT_NE(tracker.GetTip(), nullptr);
    tracker.WndProc(WM_LBUTTONDOWN, 0, Point(326, 210));
    EXPECT_EQ(tracker.GetTip(), nullptr);
    PlatformAdvanceClock(110);
    tracker.Update();
    // No move came in between: closing a shown tip with a click starts the next wait by itself.
    EXPECT_NE(tracker.GetTip(), nullptr);

    // A click while waiting cancels the wait until the pointer moves.
    tracker.WndProc(WM_MOUSEMOVE, 0, Point(100, 100));
    tracker.WndProc(WM_LBUTTONDOWN, 0, Point(100, 100));
    // A due time of 0 means that no wait is running, so the 500 ms that follow open nothing.
    EXPECT_EQ(tracker.GetDueTime(), 0u);
    PlatformAdvanceClock(500);
    tracker.Update();
    EXPECT_EQ(tracker.GetTip(), nullptr);

    // Over nothing with a text, or during a drag, nothing opens and the tracker keeps waiting.
    tracker.WndProc(WM_MOUSEMOVE, 0, Point(50, 50));
    PlatformAdvanceClock(110);
    tracker.Update();
    EXPECT_EQ(tracker.GetTip(), nullptr);
    EXPECT_NE(tracker.GetDueTime(), 0u);
    tracker.WndProc(WM_MOUSEMOVE, 0, Point(320, 210));
    // A captured mouse stands for the drag. The pointer is global and b belongs to this test, so
    // it is set back at the end.
    g_pCaptureWnd = b;
    PlatformAdvanceClock(110);
    tracker.Update();
    EXPECT_EQ(tracker.GetTip(), nullptr);
    g_pCaptureWnd = nullptr;
}

TEST_F(ChooserTest, TooltipPlacementStaysInsideAndOffTheTarget)
{
    CScreen screen;
    CDDButton* edge = new CDDButton(600, 0, 640, 20, "E", 6, WS_VISIBLE);
    screen.AddChild(edge);
    CDDToolTip* tip = new CDDToolTip(630, 10, "A longer tooltip text", edge);
    screen.AddChild(tip);
    EXPECT_EQ(tip->m_rcWindow.right, 640) << "shifted left to stay inside";
    EXPECT_GE(tip->m_rcWindow.top, 21) << "no room above the target: below it";
    CDDToolTip small(100, 100, "i", nullptr);
    EXPECT_EQ(small.m_rcWindow.right - small.m_rcWindow.left, 24) << "at least 20 measured plus the border";
}

TEST_F(ChooserTest, TabsSwitchPagesAndTellThem)
{
    CScreen screen;
    RECT r = {10, 10, 310, 210};
    CDDTabControl* tabs = new CDDTabControl(&r, 40, WS_VISIBLE);
    screen.AddChild(tabs);
    CPage* pages[3] = {new CPage("One", 1), new CPage("Two", 2), new CPage("Three", 3)};
    const int widths[3] = {60, 80, 60};
    for (int i = 0; i < 3; ++i) {
        tabs->AddChild(pages[i]);
        tabs->AddPage(pages[i], widths[i]);
        // The pages are created visible, so the test hides all but the first; from here on the
        // control shows and hides them.
        if (i)
            pages[i]->SetStyle(pages[i]->GetStyle() & ~WS_VISIBLE);
    }
    // The tabs take x 0 to 60, 60 to 140 and 140 to 200 inside the control: 100 is in the second,
    // and the 250 used later is right of them all.
    screen.HandleMessage(WM_LBUTTONDOWN, 0, Point(10 + 100, 15));
    EXPECT_EQ(tabs->GetCurrent(), 1);
    // -201 goes to the page that is left, -200 to the page that is entered.
    EXPECT_EQ(pages[0]->codes, std::vector<int>{-201});
    EXPECT_EQ(pages[1]->codes, std::vector<int>{-200});
    EXPECT_TRUE(pages[1]->GetStyle() & WS_VISIBLE);
    EXPECT_FALSE(pages[0]->GetStyle() & WS_VISIBLE);
    ExpectPicture(g_lpPrimary, RECT{10, 10, 310, 60}, "tab_strip");
    tabs->SelectTab(1);
    EXPECT_EQ(pages[1]->codes.size(), 1u) << "the current tab again: nothing";
    screen.HandleMessage(WM_LBUTTONDOWN, 0, Point(10 + 250, 15));
    EXPECT_EQ(tabs->GetCurrent(), 0) << "right of the last tab: tab 0";
    screen.HandleMessage(WM_LBUTTONDOWN, 0, Point(10 + 100, 10 + 100));
    EXPECT_EQ(tabs->GetCurrent(), 0) << "below the strip: nothing";
    pages[2]->SetStyle(pages[2]->GetStyle() | WS_DISABLED);
    // A disabled page still becomes current and gets its notification; only showing it is left
    // out.
    tabs->SelectTab(2);
    EXPECT_EQ(tabs->GetCurPage(), pages[2]);
    EXPECT_EQ(pages[2]->codes, std::vector<int>{-200});
    EXPECT_FALSE(pages[2]->GetStyle() & WS_VISIBLE) << "a disabled page stays hidden";
}
