/*
 * Checks the scroll bar, track bar, progress bar and list box: their arithmetic, their messages
 * and what they paint. Controls whose reports matter sit on a CValueListScreen, which writes down
 * scroll and command notifications in the order they arrive. Mouse input goes in through the
 * screen's HandleMessage, while DDSendMessage talks to a control directly. The tests of a list's
 * contents and searching use a list with no screen at all. A list box works together with its own
 * scroll bar, which follows the top row and can set it through WM_VSCROLL.
 */
#include "GuiTestSupport.h"

#include "gui/DDDialog.h"
#include "gui/DDListBox.h"
#include "gui/RangeControls.h"

#include <string>
#include <utility>

using namespace guitest;

namespace {

// A screen that records the scroll and command notifications of its controls.
class CValueListScreen : public CTestScreenBase {
public:
    // The messages pack their words differently: a scroll has its code in the low word of wParam
    // and the position in the high one, a command has the id low and the code high. Both lists
    // store the code first. Recording holds nothing back from the base class.
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_VSCROLL || msg == WM_HSCROLL)
            scrolls.emplace_back(static_cast<int>(wParam & 0xFFFF), static_cast<int>(wParam >> 16));
        if (msg == WM_COMMAND)
            commands.emplace_back(static_cast<int>(wParam >> 16), static_cast<int>(wParam & 0xFFFF));
        return CDDDialog::WndProc(msg, wParam, lParam);
    }
    std::vector<std::pair<int, int>> scrolls;  // (code, position)
    std::vector<std::pair<int, int>> commands; // (code, id)
};

class ValueListTest : public GuiTest {};

} // namespace

TEST_F(ValueListTest, ScrollBarGeometryAndTrackClicks)
{
    CValueListScreen screen;
    CDDScrollBar* bar = new CDDScrollBar(100, 50, 116, 250, 7, WS_VISIBLE | SBS_VERT);
    screen.AddChild(bar);
    EXPECT_EQ(bar->GetTrackStart(), 16);
    // This is the travel of the thumb, not the gap between the arrows: a height of 200, less two
    // arrows of 16 and a thumb of 16, gives 152.
    EXPECT_EQ(bar->GetTrackLength(), 152);
    bar->SetRange(0, 10);
    bar->SetPos(5);
    // Half of the range is half of the travel: 16 + 152 / 2 = 92, measured from the top of the
    // bar.
    EXPECT_EQ(bar->GetThumb()->m_rcWindow.top, 92);
    bar->SetRange(0, 100);
    bar->SetPos(50);
    // At 40 the click is above the thumb at 92, so the position goes from 50 to 40; at 160 it is
    // below, and the position returns to 50.
    screen.HandleMessage(WM_LBUTTONDOWN, 0, Point(105, 50 + 40));
    screen.HandleMessage(WM_LBUTTONUP, 0, Point(105, 50 + 40));
    screen.HandleMessage(WM_LBUTTONDOWN, 0, Point(105, 50 + 160));
    EXPECT_EQ(screen.scrolls, (std::vector<std::pair<int, int>>{{3, 40}, {5, 40}, {2, 50}}))
        << "above the thumb: code 3 a page up; the release: 5; below: code 2";
    int lo = -1, hi = -1;
    // SBM_GETRANGE and SBM_SETPOS answer with the control's id, 7 here, and not with a range or an
    // old position.
    EXPECT_EQ(DDSendMessage(bar, SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), reinterpret_cast<LPARAM>(&hi)), 7);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    EXPECT_EQ(DDSendMessage(bar, SBM_SETPOS, 30, 0), 7);
    EXPECT_EQ(DDSendMessage(bar, SBM_GETPOS, 0, 0), 30);

    // The arrows: line up and down, through their BN_CLICKED.
    screen.scrolls.clear();
    screen.HandleMessage(WM_LBUTTONDOWN, 0, Point(105, 55));
    screen.HandleMessage(WM_LBUTTONUP, 0, Point(105, 55));
    EXPECT_EQ(screen.scrolls.front(), std::make_pair(0, 29));
}

TEST_F(ValueListTest, DraggingTheThumbReportsMovesOnlyWhenThePositionChanges)
{
    CValueListScreen screen;
    CDDScrollBar* bar = new CDDScrollBar(100, 50, 116, 250, 7, WS_VISIBLE | SBS_VERT);
    screen.AddChild(bar);
    bar->SetRange(0, 100);
    bar->SetPos(50);
    const int thumbY = 50 + 92 + 4;
    screen.HandleMessage(WM_LBUTTONDOWN, 0, Point(105, thumbY));
    EXPECT_EQ(g_pCaptureWnd, bar) << "the thumb's BN_HILITE hands the capture to the bar";
    screen.HandleMessage(WM_MOUSEMOVE, 0, Point(105, 50 + 92));
    screen.HandleMessage(WM_MOUSEMOVE, 0, Point(105, 50 + 120));
    // The same point again leaves the position as it is, so it must add no report.
    screen.HandleMessage(WM_MOUSEMOVE, 0, Point(105, 50 + 120));
    screen.HandleMessage(WM_LBUTTONUP, 0, Point(105, 50 + 120));
    ASSERT_FALSE(screen.scrolls.empty());
    const int moved = bar->GetPos();
    std::vector<std::pair<int, int>> codes = screen.scrolls;
    EXPECT_EQ(codes.back(), std::make_pair(5, moved)) << "the release reports 5 with the final position";
    int fours = 0;
    for (auto& c : codes)
        fours += c.first == 4;
    EXPECT_EQ(fours, static_cast<int>(codes.size()) - 1) << "only moves that changed the position";
    EXPECT_LE(fours, 2);
    EXPECT_EQ(g_pCaptureWnd, nullptr);
}

TEST_F(ValueListTest, RangesAreGuarded)
{
    CValueListScreen screen;
    CDDScrollBar* bar = new CDDScrollBar(0, 0, 16, 100, 1, WS_VISIBLE | SBS_VERT);
    screen.AddChild(bar);
    // A maximum below the minimum is raised to it, and the position is pulled into what is left, 5
    // to 5.
    bar->SetRange(5, 2);
    EXPECT_EQ(bar->GetMin(), 5);
    EXPECT_EQ(bar->GetMax(), 5);
    EXPECT_EQ(bar->GetPos(), 5);
    EXPECT_EQ(bar->PosToPixel(5), bar->GetTrackStart()) << "a range of zero width: the start of the travel";
    // A height of 40 leaves 40 - 32 - 16 = -8 for the travel, so the position can't be worked out
    // by dividing by it.
    CDDScrollBar* tiny = new CDDScrollBar(20, 0, 36, 40, 2, WS_VISIBLE | SBS_VERT);
    screen.AddChild(tiny);
    EXPECT_LE(tiny->GetTrackLength(), 0);
    EXPECT_EQ(tiny->PixelToPos(0, 30), tiny->GetMin()) << "no travel: no division by zero";
    bar->SetRange(0, 9);
    bar->SetWrap(true);
    // 0 to 9 are ten positions, so 12 wraps to 2 and -1 wraps to 9.
    bar->SetPos(12);
    EXPECT_EQ(bar->GetPos(), 2);
    bar->SetPos(-1);
    EXPECT_EQ(bar->GetPos(), 9);
}

TEST_F(ValueListTest, TrackBarMessagesAndItsGroove)
{
    CValueListScreen screen;
    CDDTrackBar* track = new CDDTrackBar(10, 10, 210, 30, 9, WS_VISIBLE | TBS_VERT);
    screen.AddChild(track);
    EXPECT_EQ(DDSendMessage(track, TBM_SETRANGE, 0, (100 << 16) | 0), 9);
    EXPECT_EQ(DDSendMessage(track, TBM_SETPOS, 77, 40), 9);
    EXPECT_EQ(DDSendMessage(track, TBM_GETPOS, 0, 0), 40) << "the position comes from lParam";
    EXPECT_EQ(DDSendMessage(track, TBM_GETRANGEMAX, 0, 0), 100);
    DDSendMessage(track, TBM_SETPAGESIZE, 0, 25);
    EXPECT_EQ(DDSendMessage(track, TBM_GETPAGESIZE, 0, 0), 25);
    EXPECT_EQ(DDSendMessage(track, TBM_GETTHUMBLENGTH, 0, 0), track->GetTrackLength());
    track->SetColors(0x00FFFF, 0x1C120B);
    screen.Draw(true);
    // The groove lies across the control even though it is vertical.
    const int grooveY = 10 + track->m_nPartHeight / 2 + track->m_nMarginY + 1;
    // Colours are set with red in the lowest byte and read back with red in the highest, after a
    // 16-bit surface has kept 5 bits of red and 6 of green: 0x00FFFF comes back as 0xF8FC00.
    EXPECT_EQ(PixelAt(g_lpPrimary, 10 + 150, grooveY), 0xF8FC00u);
}

TEST_F(ValueListTest, ProgressBarFill)
{
    CValueListScreen screen;
    RECT r = {10, 10, 112, 30};
    CDDProgress* bar = new CDDProgress(&r, 3, WS_VISIBLE);
    bar->SetColors(0x0000FF, 0x000000);
    screen.AddChild(bar);
    bar->SetPos(50);
    screen.Draw(true);
    // Pins the end of the fill to a pixel: at position 50, column 49 is coloured and column 50
    // isn't.
    EXPECT_EQ(PixelAt(g_lpPrimary, 10 + 49, 20), 0xF80000u);
    EXPECT_NE(PixelAt(g_lpPrimary, 10 + 50, 20), 0xF80000u);
    // No Draw follows, so the check of a column that was filled a moment ago needs SetPos to
    // repaint by itself.
    bar->SetPos(0);
    EXPECT_NE(PixelAt(g_lpPrimary, 10 + 3, 20), 0xF80000u) << "position 0 fills nothing";
    bar->SetRange(7, 7);
    screen.Draw(true); // a range of zero width draws no fill
}

TEST_F(ValueListTest, AFullListDropsItsOldestLines)
{
    CDDListBox list(0, 0, 200, 100, 1, 128);
    for (int i = 0; i < 200; ++i)
        list.AddString("line %d", i);
    EXPECT_EQ(list.GetCount(), 127);
    EXPECT_STREQ(list.GetItemText(0), "line 73") << "the 74th line";
    EXPECT_STREQ(list.GetItemText(126), "line 199");
    // Capacities 1 and 2 both keep a single line, while capacity 0 further down takes nothing and
    // answers -1.
    for (int capacity : {1, 2}) {
        CDDListBox small(0, 0, 100, 50, 2, capacity);
        EXPECT_EQ(small.AddString("a"), 0);
        EXPECT_EQ(small.AddString("b"), 0);
        EXPECT_EQ(small.GetCount(), 1);
        EXPECT_STREQ(small.GetItemText(0), "b");
    }
    CDDListBox none(0, 0, 100, 50, 3, 0);
    EXPECT_EQ(none.AddString("x"), -1);
    EXPECT_EQ(DDSendMessage(&list, LB_RESETCONTENT, 0, 0), 1);
    // AddString reads its first argument as a printf format; the message takes the text as it is,
    // so a lone percent sign survives.
    EXPECT_EQ(DDSendMessage(&list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("100%")), 0);
    EXPECT_STREQ(list.GetItemText(0), "100%");
    const std::string chat(512, 'c');
    list.AddString("%s", chat.c_str());
    EXPECT_EQ(std::string(list.GetItemText(1)), chat) << "a whole chat line fits";
}

TEST_F(ValueListTest, FindSelectAndScroll)
{
    CDDListBox list(0, 0, 200, 100, 1, 128);
    for (const char* t : {"Alpha", "beta", "gamma"})
        list.AddString("%s", t);
    // A match needs the whole text and ignores case; a shorter or longer text fails, as do empty
    // and null.
    EXPECT_EQ(list.FindString("ALPHA"), 0);
    EXPECT_EQ(list.FindString("Alp"), -1);
    EXPECT_EQ(list.FindString("Alphabet"), -1);
    EXPECT_EQ(list.FindString(""), -1);
    EXPECT_EQ(list.FindString(nullptr), -1);
    list.SetCurSel(-5);
    EXPECT_EQ(list.GetCurSel(), -1);
    EXPECT_EQ(list.GetTopIndex(), 0);
    list.SetCurSel(99);
    EXPECT_EQ(list.GetCurSel(), 2);
    list.ResetContent();
    // The selection can therefore point past the end, and a caller has to expect a null text for
    // it.
    EXPECT_EQ(list.GetCurSel(), 2) << "the old selection stays";
    EXPECT_EQ(list.GetItemText(2), nullptr);

    CBitmapFont* tall = LoadBitmapFont("Tall");
    ASSERT_NE(tall, nullptr);
    list.SetFonts(tall, tall);
    ReleaseBitmapFont(tall);
    EXPECT_EQ(list.GetRowHeight(), 16);
    for (int i = 0; i < 20; ++i)
        list.AddString("item %d", i);
    list.SetCurSel(10);
    // A height of 100 shows 6 full rows of 16, so selecting 10 scrolls just far enough to put it
    // last: rows 5 to 10. Selecting a row above the top makes that row the new top.
    EXPECT_EQ(list.GetTopIndex(), 5);
    list.SetCurSel(2);
    EXPECT_EQ(list.GetTopIndex(), 2);
    EXPECT_EQ(list.GetScrollBar()->GetPos(), 2) << "the scroll bar follows";
}

TEST_F(ValueListTest, MouseAndKeysSendTheSelectionChanges)
{
    CValueListScreen screen;
    CDDListBox* list = new CDDListBox(100, 100, 300, 200, 4, 128);
    list->SetStyle(list->GetStyle() | LBS_NOTIFY | WS_TABSTOP);
    screen.AddChild(list);
    for (int i = 0; i < 5; ++i)
        list->AddString("row %d", i);
    screen.Draw(true);
    EXPECT_FALSE(list->GetScrollBar()->GetStyle() & WS_VISIBLE) << "everything fits: no scroll bar";
    EXPECT_EQ(DDSendMessage(list, WM_KEYDOWN, VK_DOWN, 0), 0) << "no focus, no key";
    // Rows are 10 pixels high here, so this hits row 2. The press also gives the list the focus,
    // because it is a tab stop, and the keys below depend on that.
    screen.HandleMessage(WM_LBUTTONDOWN, 0, Point(150, 100 + 2 * 10 + 1));
    EXPECT_EQ(list->GetCurSel(), 2);
    screen.HandleMessage(WM_MOUSEMOVE, 0, Point(150, 100 + 3 * 10 + 1));
    screen.HandleMessage(WM_LBUTTONUP, 0, Point(150, 100 + 3 * 10 + 1));
    EXPECT_EQ(list->GetCurSel(), 3);
    screen.HandleMessage(WM_KEYDOWN, VK_END, 0);
    screen.HandleMessage(WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(list->GetCurSel(), 4);
    screen.HandleMessage(WM_LBUTTONDBLCLK, 0, Point(150, 105));
    screen.HandleMessage(WM_LBUTTONUP, 0, Point(150, 105));
    // The 4 in each pair is the list's id, not a row. The two button releases send nothing.
    EXPECT_EQ(screen.commands, (std::vector<std::pair<int, int>>{{LBN_SELCHANGE, 4},
                                                                  {LBN_SELCHANGE, 4},
                                                                  {LBN_SELCHANGE, 4},
                                                                  {LBN_SELCHANGE, 4},
                                                                  {LBN_DBLCLK, 4}}))
        << "press, drag step, End, Down on the last item (still sent), double click";
    EXPECT_EQ(list->GetCurSel(), 4) << "a double click does not select";

    for (int i = 5; i < 20; ++i)
        list->AddString("row %d", i);
    screen.Draw(true);
    EXPECT_TRUE(list->GetScrollBar()->GetStyle() & WS_VISIBLE);
    DDSendMessage(list->GetScrollBar(), SBM_SETPOS, 6, 0);
    // On WM_VSCROLL the list takes its top row from the position its bar now has.
    DDSendMessage(list, WM_VSCROLL, 0, reinterpret_cast<LPARAM>(list->GetScrollBar()));
    EXPECT_EQ(list->GetTopIndex(), 6);
    list->SetCurSel(8);
    screen.Draw(true);
    ExpectPicture(g_lpPrimary, RECT{100, 100, 300, 200}, "list_with_scroll_bar");
}

TEST_F(ValueListTest, SortedListsSortAtTheFirstDrawingAndAMissingFontNeverDividesByZero)
{
    CValueListScreen screen;
    CDDListBox* list = new CDDListBox(10, 10, 200, 100, 4, 128);
    list->SetStyle(list->GetStyle() | LBS_SORT);
    screen.AddChild(list);
    for (const char* t : {"b", "A", "c"})
        list->AddString("%s", t);
    // Index 1 is "A" only until the first drawing, which sorts the rows; after it the same data is
    // found at 0.
    list->SetItemData(1, 0xABCD);
    screen.Draw(true);
    EXPECT_STREQ(list->GetItemText(0), "A");
    EXPECT_EQ(list->GetItemData(0), 0xABCDu) << "the data moves with its text";
    EXPECT_STREQ(list->GetItemText(2), "c");
    ExpectPicture(g_lpPrimary, RECT{10, 10, 200, 100}, "sorted_list");

    // Without a font a row has no height, so there is nothing to divide by when a mouse position
    // or a selection is turned into rows.
    list->SetFonts(nullptr, nullptr);
    EXPECT_EQ(list->GetVisibleRows(), 0);
    screen.HandleMessage(WM_LBUTTONDOWN, 0, Point(50, 50));
    screen.HandleMessage(WM_LBUTTONUP, 0, Point(50, 50));
    list->SetCurSel(2);
    screen.Draw(true);
    SUCCEED() << "no division by zero, no endless drawing";
}
