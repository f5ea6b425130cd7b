// The selection box: the dead zone that tells a click from a drag, the normalised rectangle,
// the clipping of the match views' box to the view it started in, and the release.
#include "PointerTestWorld.h"

#include "shell/Shell.h"
#include "shell/ShellState.h"

namespace {

using namespace pointertest;

class SelectionBoxTest : public PointerWorld {};

TEST_F(SelectionBoxTest, TheDeadZoneAndTheRectangle)
{
    struct Case {
        const char* pszWhat;
        bool bInViews;  // the match views' box, clipped to its view
        POINT press, move;
        bool bDrags;
        RECT rect;
    };
    // The 3D view is 640 x 400 at the origin.
    const Case cases[] = {
        {"2 and 2 pixels: a click", false, {100, 100}, {102, 102}, false, {100, 100, 100, 100}},
        {"3 pixels on one axis: a drag", false, {100, 100}, {103, 100}, true, {100, 100, 103, 100}},
        {"3 pixels back: a drag", false, {100, 100}, {97, 101}, true, {97, 100, 100, 101}},
        {"reversed: the same rectangle", false, {300, 200}, {100, 50}, true, {100, 50, 300, 200}},
        {"beyond the view: clipped inside its right and bottom", true, {600, 350}, {700, 460}, true,
         {600, 350, 639, 399}},
        {"beyond the top left: clipped to it", true, {50, 40}, {-20, -10}, true, {0, 0, 50, 40}},
        {"started outside the view: not clipped", true, {620, 420}, {700, 460}, true, {620, 420, 700, 460}},
        {"another window's box is never clipped", false, {600, 350}, {700, 460}, true, {600, 350, 700, 460}},
    };
    for (const Case& k : cases) {
        CSelectionBox box;
        box.Reset(k.bInViews);
        box.Begin(k.press.x, k.press.y, 1);
        box.Move(k.move.x, k.move.y);
        EXPECT_EQ(box.IsDragging(1), k.bDrags) << k.pszWhat;
        RECT r = {};
        box.GetRect(&r);
        EXPECT_EQ(r.left, k.rect.left) << k.pszWhat;
        EXPECT_EQ(r.top, k.rect.top) << k.pszWhat;
        EXPECT_EQ(r.right, k.rect.right) << k.pszWhat;
        EXPECT_EQ(r.bottom, k.rect.bottom) << k.pszWhat;
        box.Reset(false);
    }
}

TEST_F(SelectionBoxTest, OneButtonAtATimeAndTheCursorComesBackAfterADragOnly)
{
    CSelectionBox box;
    box.Begin(10, 10, 1);
    box.Begin(200, 200, 2);   // the right button during a left press: ignored
    EXPECT_EQ(box.nPressedButton, 1);
    box.Move(40, 40);
    EXPECT_TRUE(box.IsDragging(1));
    EXPECT_FALSE(box.CheckDrag(80, 80, 2));

    SetGameCursor(-1);
    box.End(50, 60, 0);
    EXPECT_EQ(box.nDragButton.load(), 0);
    EXPECT_EQ(box.nPressedButton, 0);
    EXPECT_EQ(g_nGameCursor, 0);
    RECT r = {};
    box.GetRect(&r);
    EXPECT_EQ(r.right, 50);   // the release is the last corner
    EXPECT_EQ(r.bottom, 60);

    // A click: the release leaves the cursor alone.
    SetGameCursor(7);
    box.Begin(10, 10, 2);
    box.Move(11, 12);
    box.End(11, 12, 0);
    EXPECT_EQ(g_nGameCursor, 7);
    EXPECT_EQ(box.nPressedButton, 0);
}

} // namespace
