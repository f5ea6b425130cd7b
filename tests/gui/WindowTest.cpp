/*
 * Checks the window base class: message routing, focus, closing, text and scaling, z-order, and
 * what a drawing puts on the primary surface. CProbe is the recording window: it stores each
 * message its own procedure gets and answers with a set value, where nonzero means the message is
 * taken and 0 lets the routing go on. Windows made with new are handed to a parent by AddChild,
 * which links them into that parent's tree. Capture, screen scale and the screen-ready flag are
 * globals, so a test that changes one puts it back.
 */
#include "GuiTestSupport.h"

#include "gui/DDDialog.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

using namespace guitest;

namespace {

// A static that records what its own procedure hears and answers as told.
class CProbe : public CDDStatic {
public:
    CProbe(const char* name, int l, int t, int r, int b, LRESULT answer = 0)
        : CDDStatic(l, t, r, b, name, WS_VISIBLE), m_answer(answer)
    {
        SetColors(0x636363, 0x102030);
    }
    // Reports its own end through the caller's bool, so a test can ask about it without touching
    // the deleted window. The bool has to outlive the probe.
    ~CProbe() override
    {
        if (m_pDeleted)
            *m_pDeleted = true;
    }
    // Nothing goes on to the base class's procedure. WM_USER + 1 closes the window while it is
    // still handling the message; reading m_answer afterwards works because the deletion waits for
    // the parent.
    LRESULT WndProc(UINT msg, WPARAM, LPARAM) override
    {
        heard.push_back(msg);
        if (msg == WM_USER + 1)
            Close();
        return m_answer;
    }
    std::vector<UINT> heard;
    LRESULT m_answer;
    bool* m_pDeleted = nullptr;
};

// A dialog that records what reaches it.
class CProbeDialog : public CDDDialog {
public:
    // Records at the entrance, before the dialog routes anything on, where CProbe records in its
    // own procedure.
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        heard.push_back(msg);
        return CDDDialog::HandleMessage(msg, wParam, lParam);
    }
    std::vector<UINT> heard;
};

class WindowTest : public GuiTest {};

} // namespace

TEST_F(WindowTest, MouseMessagesGoToTheCaptureFirstThenToTheEarliestChildUnderThePoint)
{
    CProbe root("root", 0, 0, 640, 480);
    CProbe* a = new CProbe("a", 10, 10, 50, 50, 1);
    CProbe* b = new CProbe("b", 30, 30, 80, 80, 1);
    root.AddChild(a);
    root.AddChild(b);
    // The point lies in both a and b. a answers 1, so neither b nor the root hears the press.
    EXPECT_EQ(root.HandleMessage(WM_LBUTTONDOWN, 0, Point(40, 40)), 1);
    EXPECT_EQ(a->heard, std::vector<UINT>{WM_LBUTTONDOWN}) << "the earliest added child under the point";
    EXPECT_TRUE(b->heard.empty());

    // The capture hears the message first even outside itself; its 0 lets the routing go on.
    b->m_answer = 0;
    g_pCaptureWnd = b;
    EXPECT_EQ(root.HandleMessage(WM_MOUSEMOVE, 0, Point(300, 300)), 0);
    EXPECT_EQ(b->heard, std::vector<UINT>{WM_MOUSEMOVE});
    EXPECT_EQ(root.heard, std::vector<UINT>{WM_MOUSEMOVE}) << "nobody took it: the root itself";
    g_pCaptureWnd = nullptr;
    EXPECT_EQ(DDSendMessage(nullptr, WM_USER, 0, 0), 0);
}

TEST_F(WindowTest, AClickOnATabStopMovesTheFocusBeforeTheControlHearsIt)
{
    CProbe root("root", 0, 0, 640, 480);
    CProbe* panel = new CProbe("panel", 0, 0, 300, 300);
    CProbe* first = new CProbe("first", 10, 10, 50, 30, 1);
    CProbe* second = new CProbe("second", 10, 40, 50, 60, 1);
    root.AddChild(panel);
    panel->AddChild(first);
    root.AddChild(second);
    first->SetStyle(WS_VISIBLE | WS_TABSTOP);
    second->SetStyle(WS_VISIBLE | WS_TABSTOP);
    first->SetFocus(true);
    EXPECT_TRUE(panel->HasFocus() && root.HasFocus()) << "the focus bit marks the chain to the root";
    // panel covers this point too and comes first, but it answers 0 and its child isn't under the
    // point, so the press goes on to second.
    root.HandleMessage(WM_LBUTTONDOWN, 0, Point(20, 50));
    EXPECT_TRUE(second->HasFocus());
    EXPECT_FALSE(first->HasFocus());
    EXPECT_FALSE(panel->HasFocus()) << "the old focus loses its bit along its whole chain";
    // HasFocus is also true for the ancestors; FindFocus gives the window at the end of the chain.
    EXPECT_EQ(root.FindFocus(), second);
}

TEST_F(WindowTest, AHiddenDialogChildHearsEverything)
{
    CProbe root("root", 0, 0, 640, 480);
    CProbeDialog* d = new CProbeDialog;
    d->SetRect(500, 400, 600, 450, true, false);
    root.AddChild(d);
    ASSERT_FALSE(d->GetStyle() & WS_VISIBLE);
    root.HandleMessage(WM_KEYDOWN, 'A', 0);
    // The dialog is hidden and begins at (500, 400), yet it hears a click at (5, 5): neither
    // visibility nor position keeps the message from it.
    root.HandleMessage(WM_LBUTTONDOWN, 0, Point(5, 5));
    EXPECT_EQ(d->heard, (std::vector<UINT>{WM_KEYDOWN, WM_LBUTTONDOWN}));
}

TEST_F(WindowTest, AWindowClosedInItsOwnHandlingIsDeletedAfterTheParentReturns)
{
    CProbe root("root", 0, 0, 640, 480);
    CProbe* c = new CProbe("c", 10, 10, 50, 50);
    bool deleted = false;
    c->m_pDeleted = &deleted;
    root.AddChild(c);
    root.HandleMessage(WM_USER + 1, 0, 0);
    EXPECT_TRUE(deleted);
    EXPECT_EQ(root.GetFirstChild(), nullptr);

    CProbe* d = new CProbe("d", 10, 10, 50, 50);
    root.AddChild(d);
    // Closed outside any message handling, d is hidden and disabled at once but stays linked. The
    // parent's next message removes it, and the pointer must not be used after that.
    d->Close();
    EXPECT_FALSE(d->GetStyle() & WS_VISIBLE);
    EXPECT_TRUE(d->GetStyle() & WS_DISABLED);
    EXPECT_EQ(root.GetFirstChild(), d) << "still in the tree until the parent's next message";
    root.HandleMessage(WM_USER + 2, 0, 0);
    EXPECT_EQ(root.GetFirstChild(), nullptr);
}

TEST_F(WindowTest, TextScalingAcceleratorsAndZOrder)
{
    CProbe w("Exit", 0, 0, 10, 10);
    w.SetText("E&xit");
    EXPECT_EQ(w.FindAccelerator('x'), &w);
    // The letter is compared as it stands: 'x' matches the marked letter, 'X' doesn't.
    EXPECT_EQ(w.FindAccelerator('X'), nullptr);
    // Room for two characters and the terminator; the ampersand counts as one of the two.
    char buf[3];
    EXPECT_STREQ(w.GetText(buf, sizeof(buf)), "E&");
    w.SetTextInt(-42);
    EXPECT_EQ(w.GetTextInt(), -42);
    w.SetText(nullptr);
    EXPECT_EQ(w.GetTextInt(), 0);

    g_fScreenScaleX = g_fScreenScaleY = 1.6f;
    w.MoveTo(10, 10, true);
    EXPECT_EQ(w.m_rcWindow.left, 16);
    w.SetRect(10, 0, 25, 10, false, true);
    EXPECT_EQ(w.m_rcWindow.left, 16);
    // The width of 15 becomes 15 * 1.6 = 24.
    EXPECT_EQ(w.m_rcWindow.right - w.m_rcWindow.left, 24) << "the width is truncated on its own";
    w.m_dwState |= DDWS_FIXEDCOORDS;
    w.SetRect(10, 0, 25, 10, false, true);
    EXPECT_EQ(w.m_rcWindow.left, 10);
    g_fScreenScaleX = g_fScreenScaleY = 1.0f;

    CProbe root("root", 0, 0, 640, 480);
    CProbe* a = new CProbe("a", 0, 0, 10, 10);
    CProbe* b = new CProbe("b", 0, 0, 10, 10);
    CProbe* a1 = new CProbe("a1", 0, 0, 5, 5);
    root.AddChild(a);
    a->AddChild(a1);
    root.AddChild(b);
    EXPECT_EQ(root.ZOrder(), 0u);
    // From the top byte down: depth, place among the siblings counted from 1, and place in a walk
    // of the tree with parents before children. b is walked after a's child and so is number 3,
    // but the depth on top still ranks a1 above b.
    EXPECT_EQ(a->ZOrder(), (1u << 24) | (1u << 16) | 1u);
    EXPECT_EQ(a1->ZOrder(), (2u << 24) | (1u << 16) | 2u);
    EXPECT_EQ(b->ZOrder(), (1u << 24) | (2u << 16) | 3u);
}

// Each addition numbers its whole tree again; a removal numbers nothing, so a window taken out
// keeps the number of the last addition before it went. The numbers read after each step are
// those of a numbering written here, done at every addition.
TEST_F(WindowTest, TheZOrderReadAfterAnyStepIsTheOneEveryAdditionWouldHaveGiven)
{
    std::map<const CDDWindow*, uint32_t> expected;
    // Walks the tree with parents before children. The place among siblings starts again for each
    // parent, while seq is passed by reference and runs on through the whole tree.
    std::function<void(CDDWindow*, uint32_t, uint32_t&)> number = [&](CDDWindow* w, uint32_t depth, uint32_t& seq) {
        uint32_t index = 0;
        for (CDDWindow* c = w->GetFirstChild(); c; c = c->GetNext()) {
            ++index;
            ++seq;
            expected[c] = (depth << 24) | ((index & 0xFF) << 16) | (seq & 0xFFFF);
            number(c, depth + 1, seq);
        }
    };
    // Numbers the tree the child now belongs to, starting from its top; windows of other trees and
    // removed ones keep their old entries.
    auto add = [&](CDDWindow* parent, CDDWindow* child) {
        parent->AddChild(child);
        CDDWindow* top = parent->GetRootWindow();
        uint32_t seq = 0;
        expected[top] = 0;
        number(top, 1, seq);
    };
    CProbe root("root", 0, 0, 640, 480), other("other", 0, 0, 640, 480);
    CProbe* a = new CProbe("a", 0, 0, 10, 10);
    CProbe* b = new CProbe("b", 0, 0, 10, 10);
    CProbe* c = new CProbe("c", 0, 0, 10, 10);
    CProbe* a1 = new CProbe("a1", 0, 0, 5, 5);
    CProbe* a2 = new CProbe("a2", 0, 0, 5, 5);
    CProbe* d = new CProbe("d", 0, 0, 5, 5);
    CProbe* loose = new CProbe("loose", 0, 0, 5, 5);
    // The check reads these windows after each step, so they must live to the end; gone and g die
    // in their own step and can't be listed.
    const std::vector<CDDWindow*> all = {&root, &other, a, b, c, a1, a2, d};
    std::vector<CDDWindow*> removed;
    auto check = [&](const char* step) {
        for (CDDWindow* w : all)
            if (expected.count(w)) { EXPECT_EQ(w->ZOrder(), expected[w]) << step << ": " << w->Text(); }
    };
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"rows added in a row, one taken out before any look", [&] {
            add(&root, a);
            add(&root, b);
            add(a, a1);
            add(a, a2);
            // b leaves with the number it got when a2 was added: depth 1, second child, fourth in
            // the walk after a, a1 and a2.
            root.RemoveChild(b);
        }},
        {"the tree renumbered without it", [&] { add(&root, c); }},
        {"another tree between", [&] { add(&other, d); add(&root, b); add(&other, loose); }},
        {"a window of one tree added below another", [&] { other.RemoveChild(d); add(a1, d); }},
        {"a tree taken out and added under the other", [&] { root.RemoveChild(a); add(&other, a); }},
        {"its child taken out", [&] { a->RemoveChild(a2); removed.push_back(a2); add(c, new CProbe("e", 0, 0, 5, 5)); }},
        {"a tree with its renumbering due goes", [&] {
            auto* gone = new CProbe("gone", 0, 0, 5, 5);
            add(gone, new CProbe("g", 0, 0, 5, 5));
            delete gone;
        }},
    };
    // Numbers are read between the steps and not inside them, so the additions and removals within
    // one step follow each other unobserved.
    for (const auto& [name, run] : steps) {
        run();
        check(name);
    }
    // a2 was taken out and not added again, so no parent is left to delete it.
    for (CDDWindow* w : removed) delete w;
}

TEST_F(WindowTest, ATransparentWindowCompositesThroughGreen)
{
    CProbe root("", 0, 0, 100, 100);
    root.SetColors(0, 0x000080);
    CProbe* t = new CProbe("", 10, 10, 30, 30);
    // 0xFFFFFFFF as the background makes the window transparent instead of giving it a colour.
    t->SetColors(0, 0xFFFFFFFF);
    EXPECT_TRUE(t->GetExStyle() & WS_EX_TRANSPARENT);
    root.AddChild(t);
    root.Draw(true);
    EXPECT_EQ(PixelAt(g_lpPrimary, 15, 15), 0x800000u) << "the green key lets the parent show through";

    // Colours set before the surface exists leave the later surface without a key.
    CProbe late("", 0, 0, 1, 1);
    late.SetColors(0, 0xFFFFFFFF);
    late.SetRect(0, 0, 20, 20, true, false);
    DDCOLORKEY key = {};
    EXPECT_NE(late.m_Surface.m_lpSurface->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
}

TEST_F(WindowTest, DrawingAControlSendsOnlyItsOwnPictureAndNothingWhileTheScreenIsNotReady)
{
    CProbe root("", 0, 0, 200, 100);
    root.SetColors(0, 0x000080);
    CProbe* c = new CProbe("", 10, 10, 30, 30);
    c->SetColors(0, 0x008000);
    root.AddChild(c);
    root.Draw(true);
    EXPECT_EQ(GetScreenBlitCount(), 0) << "a root draw is one blit, presented at once";
    EXPECT_EQ(PixelAt(g_lpPrimary, 50, 50), 0x800000u);
    // The new colour is blue, written 0x800000 here and read back as 0x000080, since setting and
    // reading place red and blue the opposite way round.
    c->SetColors(0, 0x800000);
    g_bScreenReady = 0;
    c->Draw(true);
    EXPECT_EQ(PixelAt(g_lpPrimary, 15, 15), 0x008000u) << "nothing reaches the screen";
    g_bScreenReady = 1;
    c->Draw(true);
    EXPECT_EQ(PixelAt(g_lpPrimary, 15, 15), 0x000080u);
    root.DeferPresent();
    c->SetColors(0, 0x808080);
    c->Draw(true);
    EXPECT_EQ(GetScreenBlitCount(), 1) << "a deferred present leaves the blit for the caller's loop";
    EXPECT_EQ(PixelAt(g_lpPrimary, 15, 15), 0x000080u);
    UpdateScreen();
    EXPECT_EQ(PixelAt(g_lpPrimary, 15, 15), 0x808080u);
}

TEST_F(WindowTest, InvalidateRedrawsOverlappingWindowsAtOrAboveTheKey)
{
    CProbe root("", 0, 0, 200, 200);
    CProbe* a = new CProbe("", 0, 0, 100, 100);
    CProbe* b = new CProbe("", 50, 50, 150, 150);
    CProbe* far = new CProbe("", 160, 160, 190, 190);
    root.AddChild(a);
    root.AddChild(b);
    root.AddChild(far);
    a->SetColors(0, 0x000010);
    b->SetColors(0, 0x001000);
    far->SetColors(0, 0x100000);
    root.Draw(true);
    // Change the colours without drawing; an invalidate of a redraws a and what lies above it.
    a->SetColors(0, 0x0000F0);
    b->SetColors(0, 0x00F000);
    far->SetColors(0, 0xF00000);
    a->Invalidate(nullptr, true);
    EXPECT_EQ(PixelAt(g_lpPrimary, 10, 10), 0xF00000u) << "a itself";
    // The point is in b but outside a, so b is drawn whole and not just where the two overlap.
    EXPECT_EQ(PixelAt(g_lpPrimary, 120, 120), 0x00F000u) << "b overlaps a and lies above it";
    EXPECT_EQ(PixelAt(g_lpPrimary, 170, 170), 0x000010u) << "the far window does not overlap";
}

TEST_F(WindowTest, MissingPicturesAndLostSurfaces)
{
    CProbe root("", 0, 0, 100, 100);
    root.SetColors(0, 0x000080);
    CDDStatic* pic = new CDDStatic(10, 10, 40, 40, "nothere.bmp", WS_VISIBLE | SS_BITMAP);
    root.AddChild(pic);
    EXPECT_EQ(pic->m_Image.m_lpSurface, nullptr);
    root.Draw(true);
    EXPECT_EQ(PixelAt(g_lpPrimary, 20, 20), 0x800000u) << "a missing picture leaves the background";
    // Brings the loss about by hand. Restoring a surface gives back its memory but not its
    // contents, so the window has to be drawn again before the pixel is checked.
    KvMarkSurfaceLost(root.m_Surface.m_lpSurface);
    root.RestoreSurfaces();
    root.Draw(true);
    EXPECT_EQ(PixelAt(g_lpPrimary, 50, 50), 0x800000u) << "restored and drawn again";
}
