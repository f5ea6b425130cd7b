/*
 * Drives the tree view control through its methods and through mouse messages, and checks rows,
 * hit tests, notifications and the drawn picture. Each test puts a tree on a CTreeScreen and fills
 * it with Insert; the tree reports to that screen by WM_NOTIFY, and the screen keeps what it hears
 * in order and decides about selection changes. Rows are 18 pixels high in these tests, which is
 * where coordinates such as 18 + 9, the middle of the second row, come from. After plain
 * insertions the tests call Layout before they look at rows or click on them.
 */
#include "GuiTestSupport.h"

#include "gui/DDDialog.h"
#include "gui/DDTreeView.h"

#include <string>

using namespace guitest;

namespace {

// A screen that records the tree's notifications (with the item's text) and can veto.
class CTreeScreen : public CTestScreenBase {
public:
    // Keeps a notification as its code, followed by the item's text for three of the codes: a
    // deletion carries it in itemOld, a new selection or a drag in itemNew. The text is copied at
    // once, because the item may be gone when the test reads the list. WM_NOTIFY ends here and
    // doesn't reach the base class.
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_NOTIFY) {
            const NMHDR* h = reinterpret_cast<const NMHDR*>(lParam);
            // The code is unsigned in NMHDR; the cast turns 4294966894 into the -402 that the
            // expected lists are written with.
            const int code = static_cast<int>(h->code);
            std::string what = std::to_string(code);
            if (code == TVN_DELETEITEM)
                what += " " + std::string(reinterpret_cast<const NMTREEVIEW*>(lParam)->itemOld.pszText);
            if (code == TVN_BEGINDRAG || code == TVN_SELCHANGED)
                what += " " + std::string(reinterpret_cast<const NMTREEVIEW*>(lParam)->itemNew.pszText);
            heard.push_back(what);
            if (code == TVN_SELCHANGING)
                return veto;
            return 0;
        }
        return CDDDialog::WndProc(msg, wParam, lParam);
    }
    std::vector<std::string> heard;
    // Answer to TVN_SELCHANGING: 0 lets the selection change, 1 keeps the old one.
    LRESULT veto = 0;
};

// Appends a row under parent, or at the top level when parent is null. The image index counts only
// when the mask has TVIF_IMAGE, so the default mask gives a row without a picture.
CDDTreeItem* Insert(CDDTreeView* tree, CDDTreeItem* parent, const char* text, UINT mask = TVIF_TEXT)
{
    TVINSERTSTRUCT in = {};
    in.hParent = parent ? parent : TVI_ROOT;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = mask;
    in.item.pszText = const_cast<char*>(text);
    in.item.iImage = 0;
    return tree->InsertItem(&in);
}

class TreeViewTest : public GuiTest {};

} // namespace

TEST_F(TreeViewTest, InsertOrderParentsAndScrolling)
{
    CTreeScreen screen;
    RECT r = {20, 20, 220, 200};
    CDDTreeView* tree = new CDDTreeView(&r, 8, WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
    screen.AddChild(tree);
    CDDTreeItem* a = Insert(tree, nullptr, "a");
    CDDTreeItem* b = Insert(tree, nullptr, "b");
    CDDTreeItem* c = Insert(tree, nullptr, "c");
    EXPECT_EQ(tree->GetChildItem(tree->GetRootItem()), a);
    EXPECT_EQ(tree->GetNextSiblingItem(a), b);
    EXPECT_EQ(tree->GetNextSiblingItem(b), c);
    // The root item holds the top-level rows and counts them, yet it isn't reported as their
    // parent.
    EXPECT_EQ(tree->GetParentItem(b), nullptr);
    EXPECT_EQ(tree->GetRootItem()->item.cChildren, 3);
    // Rows 3 to 13 make 14 in all. Each text is a temporary that is gone after its call, so the
    // later check for "item 4" holds only if the tree copies it.
    for (int i = 3; i < 14; ++i)
        Insert(tree, nullptr, ("item " + std::to_string(i)).c_str());
    tree->Layout();
    EXPECT_EQ(tree->GetDisplayList().size(), 10u) << "180 pixels show 10 full rows";
    EXPECT_TRUE(tree->GetScrollBar()->GetStyle() & WS_VISIBLE);
    // 14 rows less the 10 that fit leave 4 scroll steps; at position 4 the display starts with the
    // row at index 4.
    EXPECT_EQ(tree->GetScrollBar()->GetMax(), 4);
    tree->GetScrollBar()->SetPos(4);
    tree->Layout();
    EXPECT_STREQ(tree->GetDisplayList().front()->item.pszText, "item 4") << "the fifth row";
    CDDTreeItem* last = tree->GetChildItem(tree->GetRootItem());
    while (tree->GetNextSiblingItem(last))
        last = tree->GetNextSiblingItem(last);
    tree->GetScrollBar()->SetPos(0);
    tree->EnsureVisible(last);
    EXPECT_EQ(tree->GetDisplayList().back(), last) << "scrolled down until the last row shows";
    tree->EnsureVisible(a);
    EXPECT_EQ(tree->GetDisplayList().front(), a);
    TVITEM rec = {};
    char text[8];
    rec.mask = TVIF_TEXT | TVIF_CHILDREN | TVIF_PARAM;
    rec.hItem = b;
    rec.pszText = text;
    rec.cchTextMax = sizeof(text);
    EXPECT_NE(tree->GetItem(&rec), 0);
    EXPECT_STREQ(text, "b");
    EXPECT_EQ(rec.cChildren, 0);
}

TEST_F(TreeViewTest, CollapsedChildrenAreNeverHitAndDeletedItemsNeither)
{
    CTreeScreen screen;
    RECT r = {0, 0, 200, 180};
    CDDTreeView* tree = new CDDTreeView(&r, 8, WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
    screen.AddChild(tree);
    CDDTreeItem* room = Insert(tree, nullptr, "room");
    CDDTreeItem* ann = Insert(tree, room, "ann");
    Insert(tree, room, "bob");
    tree->Expand(room, TVE_EXPAND);
    EXPECT_EQ(tree->GetDisplayList().size(), 3u);
    TVHITTESTINFO hit = {{60, 18 + 9}, 0, nullptr};
    EXPECT_EQ(tree->HitTest(&hit), ann);
    EXPECT_EQ(hit.flags, TVHT_ONITEMLABEL);
    tree->Expand(room, TVE_COLLAPSE);
    // A collapsed row gets an impossible rectangle, so no point can match it although the item
    // still exists.
    EXPECT_EQ(ann->rcRow.top, -1);
    EXPECT_EQ(ann->rcRow.bottom, -1);
    EXPECT_EQ(tree->HitTest(&hit), nullptr);
    EXPECT_EQ(hit.flags, TVHT_NOWHERE);
    tree->Expand(room, TVE_EXPAND);
    // A deleted item leaves the rows at once: a hit test before the next drawing finds nothing.
    tree->DeleteItem(ann);
    // bob hasn't moved up yet: the second row stays empty for hits until the next Layout, after
    // which the same height finds bob.
    EXPECT_EQ(tree->HitTest(&hit), nullptr);
    EXPECT_EQ(tree->GetDisplayList().size(), 2u);
    hit.pt = {2, 9};
    tree->HitTest(&hit);
    EXPECT_EQ(hit.flags, TVHT_ONITEMINDENT) << "a top-level row has no button area left of it";
    CDDTreeItem* bob = tree->GetChildItem(room);
    // A button needs something to open, so bob gets a child before the button flag is expected.
    Insert(tree, bob, "bob's");
    tree->Layout();
    hit.pt = {20, 18 + 9};
    EXPECT_EQ(tree->HitTest(&hit), bob);
    EXPECT_EQ(hit.flags, TVHT_ONITEMINDENT | TVHT_ONITEMBUTTON);
}

TEST_F(TreeViewTest, DeletingAParentTellsAboutEveryDescendantFirst)
{
    CTreeScreen screen;
    RECT r = {0, 0, 200, 180};
    CDDTreeView* tree = new CDDTreeView(&r, 8, WS_VISIBLE);
    screen.AddChild(tree);
    CDDTreeItem* p = Insert(tree, nullptr, "p");
    CDDTreeItem* c1 = Insert(tree, p, "c1");
    Insert(tree, c1, "g1");
    Insert(tree, p, "c2");
    tree->DeleteItem(p);
    // Children go before their parent and siblings in order, so an item's text can still be read
    // when its notice is sent.
    EXPECT_EQ(screen.heard, (std::vector<std::string>{"-409 g1", "-409 c1", "-409 c2", "-409 p"}));
    EXPECT_EQ(tree->GetRootItem()->item.cChildren, 0);
    EXPECT_EQ(tree->GetChildItem(tree->GetRootItem()), nullptr);
}

TEST_F(TreeViewTest, SelectionVetoAndDrag)
{
    CTreeScreen screen;
    RECT r = {0, 0, 200, 180};
    CDDTreeView* tree = new CDDTreeView(&r, 8, WS_VISIBLE);
    screen.AddChild(tree);
    CDDTreeItem* a = Insert(tree, nullptr, "a");
    CDDTreeItem* b = Insert(tree, nullptr, "b");
    tree->SelectItem(a);
    EXPECT_EQ(screen.heard, (std::vector<std::string>{"-401", "-402 a"}));
    screen.heard.clear();
    tree->SelectItem(a);
    EXPECT_TRUE(screen.heard.empty()) << "the selected item again: nothing";
    screen.veto = 1;
    tree->SelectItem(b);
    EXPECT_EQ(tree->GetSelectedItem(), a) << "the parent kept the old selection";
    screen.veto = 0;
    screen.heard.clear();
    tree->Layout();
    screen.HandleMessage(WM_LBUTTONDOWN, 0, Point(20, 18 + 5));
    EXPECT_EQ(tree->GetSelectedItem(), b);
    EXPECT_EQ(g_pCaptureWnd, tree);
    screen.HandleMessage(WM_MOUSEMOVE, 0, Point(22, 18 + 6));
    // The press was at x 20. The move to 22 is 2 pixels away and starts nothing; 24 is 4 away and
    // starts the drag, which also gives up the capture.
    screen.HandleMessage(WM_MOUSEMOVE, 0, Point(24, 18 + 6));
    EXPECT_EQ(screen.heard, (std::vector<std::string>{"-401", "-402 b", "-2", "-407 b"}))
        << "select, click, then a drag once the pointer is more than 2 pixels away";
    EXPECT_EQ(g_pCaptureWnd, nullptr);
}

TEST_F(TreeViewTest, PlainStyleGeometryImagesAndThePicture)
{
    // A disc on a black ground: the pixels whose squared distance from (6, 6) is below 25, so (6,
    // 2) with 16 is inside and (6, 1) with 25 is not.
    WritePicture(DataPath("dot.bmp"), 12, 12, [](int x, int y, int, int) -> uint32_t {
        return (x - 6) * (x - 6) + (y - 6) * (y - 6) < 25 ? 0x00C0FF : 0;
    });
    // Declared before the screen so that it is destroyed after it: the tree on that screen is
    // given the list's address.
    CDDImageList images;
    images.Create(12, 12, 0, 0);
    EXPECT_EQ(images.Add("dot.bmp"), 0);
    CTreeScreen screen;
    RECT r = {10, 10, 210, 100};
    CDDTreeView* tree = new CDDTreeView(&r, 8, WS_VISIBLE);
    tree->SetImageList(&images);
    screen.AddChild(tree);
    CDDTreeItem* top = Insert(tree, nullptr, "Lobby", TVIF_TEXT | TVIF_IMAGE);
    CDDTreeItem* second = Insert(tree, top, "Room", TVIF_TEXT | TVIF_IMAGE);
    tree->Expand(top, TVE_EXPAND);
    // Relative to the tree, not the screen: one level indents by 16, and the 12 pixel image pushes
    // the text to 28.
    EXPECT_EQ(second->rcRow.left, 16);
    EXPECT_EQ(second->rcText.left, 16 + 12);
    tree->SetStyle(WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
    Insert(tree, top, "Hall", TVIF_TEXT);
    tree->SelectItem(second);
    // A global switch, set for this one drawing and put back so that later tests don't see it.
    g_bTreeImageAligned = 1;
    screen.Draw(true);
    g_bTreeImageAligned = 0;
    ExpectPicture(g_lpPrimary, r, "tree_view");

    // An image past the right edge keeps a column inside the clip.
    RECT dest = {95, 0, 107, 12}, src = {0, 0, 12, 12};
    const RECT clip = {0, 0, 100, 50};
    // The right edge goes to 99, one short of the clip's 100, and the source is cut to match: 99 -
    // 95 leaves 4 columns.
    EXPECT_TRUE(ClipImageRects(&dest, &src, &clip));
    EXPECT_EQ(dest.right, 99);
    EXPECT_EQ(src.right, 4);
    // Starts exactly at the clip's right edge, which already counts as outside.
    RECT outside = {100, 0, 110, 10};
    EXPECT_FALSE(ClipImageRects(&outside, &src, &clip));
}
