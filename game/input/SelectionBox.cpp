/*
 * Tracks one press from Begin through Move to End as two separate states, the pressed button and
 * the dragging button. Move turns the first into the second through CheckDrag, and GetRect derives
 * the rectangle from the start and current corners, which may lie in any order.
 */
#include "input/SelectionBox.h"

#include "input/ViewRects.h"

#include "shell/ShellState.h"

#include <algorithm>
#include <cstdlib>

CSelectionBox g_SelectionBox;
uint8_t g_bPressInSmallView = 0;

void CSelectionBox::Reset(bool bInViewsNow)
{
    nPressedButton = 0;
    nDragButton = 0;
    nStartX = nStartY = nCurX = nCurY = 0;
    bInViews = bInViewsNow;
}

void CSelectionBox::DestroyBoxObject() { bInViews = false; }

void CSelectionBox::Begin(int x, int y, int nButton)
{
    // A second button pressed during a press or drag changes nothing, so the first button keeps
    // the box and its start.
    if (nPressedButton != 0 || nDragButton.load() != 0) return;
    nPressedButton = nButton;
    nStartX = nCurX = x;
    nStartY = nCurY = y;
}

bool CSelectionBox::CheckDrag(int x, int y, int nButton)
{
    if (nPressedButton == 0) return false;
    const int32_t nDrag = nDragButton.load();
    if (nDrag == nButton) return true;
    if (nDrag != 0) return false;
    // With a start at x 100, moving to 102 is still a click and 103 starts the drag.
    if (std::abs(nStartX - x) > 2 || std::abs(nStartY - y) > 2) {
        nDragButton = nButton;
        return true;
    }
    return false;
}

void CSelectionBox::Move(int x, int y)
{
    if (!CheckDrag(x, y, nPressedButton)) return;
    nCurX = x;
    nCurY = y;
}

void CSelectionBox::End(int x, int y, int nCursor)
{
    nPressedButton = 0;
    if (nDragButton.load() == 0) return;
    // The last corner: the drag is still under way, whichever button pressed.
    nCurX = x;
    nCurY = y;
    SetGameCursor(nCursor);
    nDragButton = 0;
}

void CSelectionBox::GetRect(RECT* pOut) const
{
    if (!pOut) return;
    pOut->left = std::min(nStartX, nCurX);
    pOut->top = std::min(nStartY, nCurY);
    pOut->right = std::max(nStartX, nCurX);
    pOut->bottom = std::max(nStartY, nCurY);
    if (!bInViews) return;
    RECT view = {};
    if (g_bPressInSmallView)
        GetSecondViewRect(&view);
    else
        GetMainViewRect(&view);
    const bool bStartInside = nStartX >= view.left && nStartX < view.right && nStartY >= view.top &&
                              nStartY < view.bottom;
    // A start outside the view leaves the box unclipped.
    if (!bStartInside) return;
    pOut->left = std::max<LONG>(pOut->left, view.left);
    pOut->top = std::max<LONG>(pOut->top, view.top);
    // The view's right edge is exclusive, so its last pixel is right - 1: a view ending at 800
    // limits the box to 799.
    pOut->right = std::min<LONG>(pOut->right, view.right - 1);
    pOut->bottom = std::min<LONG>(pOut->bottom, view.bottom - 1);
}
