/*
 * Implements the in-game panels, the buttons that open and close them, and the bar that holds
 * those buttons. A click makes a button notify the bar, which releases the pressed button of the
 * same group; the button then flips its state and shows or hides its linked panel. Panels record
 * drawing requests as flags and carry them out in Update. Tool windows also move the right edge of
 * the main view while they are shown. After each toggle the whole window tree is refreshed so that
 * panels can adapt their size.
 */
#include "InterfaceWindow.h"

#include "InGameSeams.h"
#include "MessagePanels.h"
#include "ModelPreview.h"
#include "ScreenMessage.h"
#include "match/GameRules.h"
#include "shell/Shell.h"
#include "shell/ShellState.h"

#include "ShellServices.h"

ButtonBar* g_pButtonBar = nullptr;

namespace {

// Relies on the mouse messages being numbered in one run; the wheel message lies just above it and
// does not count.
bool IsMouse(UINT msg) { return msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK; }

} // namespace

// ---- InterfaceWindow ---------------------------------------------------------------------------

InterfaceWindow::InterfaceWindow()
{
    m_dwFrameStyle = 0xF1000001;
    m_bDrawing = 1; // drawing requests outside the update are only recorded
    DisableToolTip();
}

void InterfaceWindow::Init(int nWidth, int nHeight, int nId, int nButtonId)
{
    SetSize(nWidth, nHeight);
    SetId(nId);
    m_dwStyle |= WS_VISIBLE;
    m_nButtonId = nButtonId;
}

// Keeps the upper left corner where it is and changes only the extent.
void InterfaceWindow::SetSize(int nWidth, int nHeight)
{
    const int left = m_rcWindow.left, top = m_rcWindow.top;
    SetRect(left, top, left + nWidth, top + nHeight, true, true);
    MoveTo(left, top, false);
}

// Being shown is a panel flag of its own, separate from WS_VISIBLE, and Update needs both. The
// style follows the flag only for panels with IWF_SETSVISIBLE. A panel with IWF_INPARENT is not
// copied to the screen by its own Update, so its parent has to draw again when it appears or goes.
void InterfaceWindow::Show()
{
    m_dwPanelFlags |= IWF_SHOWN;
    if (m_dwPanelFlags & IWF_SETSVISIBLE) m_dwStyle |= WS_VISIBLE;
    DeferPresent();
    EnableToolTip();
    if ((m_dwPanelFlags & IWF_INPARENT) && m_pParent) m_pParent->Draw(true);
}

void InterfaceWindow::Hide()
{
    m_dwPanelFlags &= ~IWF_SHOWN;
    if (m_dwPanelFlags & IWF_SETSVISIBLE) m_dwStyle &= ~WS_VISIBLE;
    FocusChild(nullptr, 0xFFFFFFFF);
    DisableToolTip();
    if ((m_dwPanelFlags & IWF_INPARENT) && m_pParent) m_pParent->Draw(true);
}

void InterfaceWindow::Draw(bool bErase)
{
    // The request is recorded even when drawing is held back, so it is not lost: the next Update
    // that may draw finds the flag.
    m_dwPanelFlags |= bErase ? (IWF_REDRAW | IWF_REDRAWBACK) : IWF_REDRAW;
    if (!m_bDrawing) CDDWindow::Draw(bErase);
}

namespace {
// While false, shown panels still run their update logic but neither draw nor copy themselves to
// the screen.
bool s_bPanelFrameShown = true;
bool s_bPanelLayoutDue = true;
} // namespace

void SetPanelFrameShown(bool bShown) { s_bPanelFrameShown = bShown; }
void SetPanelLayoutDue(bool bDue) { s_bPanelLayoutDue = bDue; }
bool IsPanelLayoutDue() { return s_bPanelLayoutDue; }

void InterfaceWindow::Update()
{
    if (!(m_dwPanelFlags & IWF_SHOWN) || !(m_dwStyle & WS_VISIBLE))
        return;
    CDDWindow::Update();
    // The redraw that is due stays due: the next frame that is shown draws what the panel
    // shows then.
    if (!s_bPanelFrameShown) return;
    // Opens the gate in Draw for the length of this block; outside it, Draw only records.
    m_bDrawing = 0;
    if (m_dwPanelFlags & IWF_REDRAW) {
        Draw(true);
        // Cleared after drawing, because Draw sets these flags itself; cleared before, they would
        // be up again and the panel would redraw on each frame.
        m_dwPanelFlags &= ~(IWF_REDRAW | IWF_REDRAWBACK);
    }
    // Done on each shown frame, even without a redraw, since the panel's surface still holds its
    // last picture.
    if (!(m_dwPanelFlags & IWF_INPARENT)) BlitToScreen(true);
    m_bDrawing = 1;
}

LRESULT InterfaceWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A panel that is not shown can still be in the window tree, so it must not take the mouse;
    // other messages still reach it.
    if (!(m_dwPanelFlags & IWF_SHOWN) && IsMouse(msg))
        return 0;
    return CGameDialog::HandleMessage(msg, wParam, lParam);
}

LRESULT InterfaceWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (IsMouse(msg)) {
        const int x = static_cast<int>(static_cast<uint32_t>(lParam) & 0xFFFF);
        const int y = static_cast<int>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF);
        // Takes the mouse everywhere but at the screen's edge: at 800 by 600, x from 2 to 798 and
        // y from 2 to 598. Positions on the border go on to the default handling, as does a
        // negative coordinate, which reads as a large number here.
        if (x > 1 && y > 1 && x < g_nScreenWidth - 1 && y < g_nScreenHeight - 1) {
            if (msg == WM_MOUSEMOVE) SetGameCursor(0);
            return 1;
        }
    }
    return DefDlgProc(msg, wParam, lParam);
}

InterfaceWindow* AsInterfaceWindow(CDDWindow* pWindow)
{
    if (!pWindow)
        return nullptr;
    // The kind is looked up by name once and kept in the window: negative means not asked yet,
    // then 1 or 0. This spares the tree walk below a name comparison per window on each pass.
    if (pWindow->m_nInterfaceKind < 0) pWindow->m_nInterfaceKind = pWindow->IsKindOf("InterfaceWindow") ? 1 : 0;
    return pWindow->m_nInterfaceKind ? static_cast<InterfaceWindow*>(pWindow) : nullptr;
}

// Refreshes a panel before its children. The next sibling is read after the recursion, so a
// Refresh must not remove or delete the window being visited.
void UpdateInterfaceWindows(CDDWindow* pRoot)
{
    if (!pRoot)
        return;
    if (InterfaceWindow* pPanel = AsInterfaceWindow(pRoot)) pPanel->Refresh();
    for (CDDWindow* c = pRoot->GetFirstChild(); c; c = c->GetNext())
        UpdateInterfaceWindows(c);
}

// ---- InterfaceToolWindow -----------------------------------------------------------------------

void InterfaceToolWindow::CreateRightPanel(int nId, int nButtonId)
{
    Init(168, 324, nId, nButtonId);
    // Puts the panel against the right edge: on a screen 800 wide its left side is at 632.
    MoveTo(g_nScreenWidth - (m_rcWindow.right - m_rcWindow.left), 0, true);
    m_pModelPreview = nullptr;
}

void InterfaceToolWindow::CreateModelPreview(bool bActivate)
{
    DestroyModelPreview();
    const POINT off = GetFrameOffset();
    // The preview is 160 by 93, placed inside the frame: with a frame offset of 4 it spans x 4 to
    // 164 and y 219 to 312.
    auto* preview = new CModelPreviewWnd(off.x, off.y + 215, off.x + 160, off.y + 215 + 93, -1);
    AddChild(preview);
    m_pModelPreview = preview;
    SetColors(0, kDDTransparentKey);
    SetColorKey(kDDTransparentKey);
    // A panel that is still hidden leaves the preview inactive; Show activates it later.
    if (IsShown() && bActivate) preview->Activate();
}

// The model is taken out and the preview deactivated before the window closes. The pointer is then
// cleared, so Show, Hide and a second call find no preview.
void InterfaceToolWindow::DestroyModelPreview()
{
    if (!m_pModelPreview)
        return;
    m_pModelPreview->SetModel(nullptr);
    m_pModelPreview->Deactivate();
    m_pModelPreview->Close();
    m_pModelPreview = nullptr;
    m_dwExStyle &= ~WS_EX_TRANSPARENT;
}

void InterfaceToolWindow::Show()
{
    // One right-hand panel at a time.
    if (g_pMasterInterface) {
        // The other panel is hidden first because a tool window's Hide gives the main view the
        // full screen width. Run after the lines below, it would undo the narrower view set for
        // this panel.
        CDDWindow* other = g_pMasterInterface->FindChild(kRightPanelId);
        if (other && other != this && other->IsKindOf("InterfaceWindow") &&
            static_cast<InterfaceWindow*>(other)->IsShown())
            static_cast<InterfaceWindow*>(other)->Hide();
    }
    InterfaceWindow::Show();
    RECT view;
    GetMainViewRect(&view);
    // The main view ends where the panel begins, so a panel 168 wide on a screen of 800 leaves a
    // view up to 632.
    view.right = GetScreenRect().left;
    SetMainViewRect(&view);
    if (m_pModelPreview) m_pModelPreview->Activate();
}

void InterfaceToolWindow::Hide()
{
    InterfaceWindow::Hide();
    RECT view;
    GetMainViewRect(&view);
    view.right = g_nScreenWidth;
    SetMainViewRect(&view);
    if (m_pModelPreview) m_pModelPreview->Deactivate();
}

void InterfaceToolWindow::Refresh()
{
    // The content is 160 wide plus the frame on both sides: an offset of 4 gives 168.
    const int width = 160 + 2 * GetFrameOffset().x;
    int height;
    RECT map;
    // The panel reaches down to the top of the map window while that is on screen, otherwise to
    // the bottom of the main view.
    if (GetShownMapWindowRect(&map)) {
        height = map.top;
    } else {
        RECT view;
        GetMainViewRect(&view);
        height = view.bottom;
    }
    // Refresh runs after every button toggle, so an unchanged size returns here without resizing
    // or redrawing.
    if (m_rcClient.left == 0 && m_rcClient.top == 0 && m_rcClient.right == width && m_rcClient.bottom == height)
        return;
    SetSize(width, height);
    MoveTo(g_nScreenWidth - width, 0, true);
    if (m_dwExStyle & WS_EX_TRANSPARENT) SetColorKey(kDDTransparentKey);
    Draw(true);
}

// ---- InterfaceBtn ------------------------------------------------------------------------------

InterfaceBtn::InterfaceBtn(const char* pszBitmap, const void*, int nId, int nLinkedId, int nGroup)
    : m_nLinkedId(nLinkedId), m_nGroup(nGroup)
{
    SetRect(0, 0, 36, 36, true, false);
    SetImage(pszBitmap, 0, 0);
    SetId(nId);
    // Assigned rather than added, so the style bits set by the base constructor are dropped.
    m_dwStyle = WS_VISIBLE | 0x80;
    SetColorKey(0);
}

void InterfaceBtn::DrawContents()
{
    if (!m_Surface.m_lpSurface || !m_Image.m_lpSurface)
        return;
    // The bitmap holds its pictures side by side. A pressed button takes the second one, at x 36
    // to 72 for a width of 36; state bit 2 forces the first picture even when pressed.
    const int index = (m_dwButtonState & 1) && !(m_dwButtonState & 2) ? 1 : 0;
    const int w = m_rcWindow.right - m_rcWindow.left, h = m_rcWindow.bottom - m_rcWindow.top;
    const RECT src = {index * w, 0, index * w + w, h};
    m_Surface.Blt(nullptr, m_Image, &src, DDBLT_WAIT);
}

LRESULT InterfaceBtn::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        // The button acts on the press, not on the release of the mouse. Capture brings it the
        // matching button-up, which only gives the capture back.
        g_pCaptureWnd = this;
        Toggle();
        return m_nId;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        if (g_pCaptureWnd == this) g_pCaptureWnd = nullptr;
        return m_nId;
    case WM_COMMAND:
        // A command carrying the button's own id works like a click, so other code can toggle it
        // by message.
        if (static_cast<int>(wParam & 0xFFFF) == (m_nId & 0xFFFF)) {
            Toggle();
            return m_nId;
        }
        break;
    default:
        break;
    }
    return CDDWindow::WndProc(msg, wParam, lParam);
}

void InterfaceBtn::Toggle()
{
    // Sent before the state changes: the bar uses it to release the group's pressed button, so the
    // old panel hides before the new one shows. The parent therefore still sees this button in its
    // old state.
    DDSendMessage(m_pParent, WM_COMMAND, static_cast<WPARAM>(m_nId & 0xFFFF), reinterpret_cast<LPARAM>(this));
    m_dwButtonState ^= 1;
    if (m_dwButtonState & 1)
        Press();
    else
        Release();
    UpdateInterfaceWindows(GetRootWindow());
}

// Looks the panel up by id on each call instead of keeping a pointer, so a panel that was
// destroyed or not created yet simply gives null. An id of -1 means the button has no panel.
InterfaceWindow* InterfaceBtn::GetLinkedWindow()
{
    if (m_nLinkedId == -1)
        return nullptr;
    return AsInterfaceWindow(GetRootWindow()->FindChild(m_nLinkedId));
}

void InterfaceBtn::Press()
{
    // Toggle has set the bit already; setting it here keeps a direct call to Press correct as
    // well.
    m_dwButtonState |= 1;
    Draw(false);
    InterfaceWindow* linked = GetLinkedWindow();
    if (!linked)
        return;
    if (linked->m_nButtonId == kExitPanelButtonId) {
        g_GameRules.ClearMessages();
        if (CCentredMessagePanel* centred = g_pCentredMessage) {
            // Taken out of its parent before the deletion, so no child list keeps a pointer to it.
            if (CDDWindow* parent = centred->GetParent()) parent->RemoveChild(centred);
            delete centred; // clears g_pCentredMessage
            g_pCentredMessage = nullptr;
        }
    }
    linked->Show();
}

// Also called by the bar for another button of the group, so it clears the state and hides the
// panel without sending a command.
void InterfaceBtn::Release()
{
    m_dwButtonState &= ~1u;
    Draw(false);
    if (InterfaceWindow* linked = GetLinkedWindow()) linked->Hide();
}

// ---- ButtonBar ---------------------------------------------------------------------------------

ButtonBar::ButtonBar()
{
    RECT view;
    GetMainViewRect(&view);
    // The bar fills the strip between the bottom of the main view and the bottom of the screen, so
    // the view rectangle must be set before the bar is created.
    SetRect(0, view.bottom, g_nScreenWidth, g_nScreenHeight, true, false);
    m_dwStyle |= WS_VISIBLE;
    DeferPresent();
    m_dwFrameStyle = 0x1000001;
    g_pButtonBar = this;
}

ButtonBar::~ButtonBar()
{
    // A newer bar may have taken the pointer over already; it must then stay.
    if (g_pButtonBar == this) g_pButtonBar = nullptr;
}

CDDWindow* ButtonBar::AddChild(CDDWindow* pChild)
{
    CDDWindow* r = CDDWindow::AddChild(pChild);
    if (pChild && pChild->IsKindOf("InterfaceBtn")) SortButtons();
    DeferPresent();
    return r;
}

CDDWindow* ButtonBar::RemoveChild(CDDWindow* pChild)
{
    CDDWindow* r = CDDWindow::RemoveChild(pChild);
    SortButtons();
    return r;
}

namespace {

// Swaps a child with the next one in its parent's list.
void SwapWithNext(CDDWindow*& first, CDDWindow*& last, CDDWindow* a)
{
    // Needs a next sibling. All neighbours are read before a link changes: before, a, b, after
    // becomes before, b, a, after, and a missing neighbour means the list's first or last pointer
    // moves instead.
    CDDWindow* b = a->m_pNext;
    CDDWindow* before = a->m_pPrev;
    CDDWindow* after = b->m_pNext;
    if (before) before->m_pNext = b; else first = b;
    if (after) after->m_pPrev = a; else last = a;
    b->m_pPrev = before;
    b->m_pNext = a;
    a->m_pPrev = b;
    a->m_pNext = after;
}

} // namespace

// Orders the buttons by group and then by id within the group, and lays them out.
// FindPressedInGroup depends on this order, since it expects a group's buttons to be neighbours.
void ButtonBar::SortButtons()
{
    auto out_of_order = [](InterfaceBtn* a, InterfaceBtn* b, bool byGroup) {
        // The second pass compares ids only inside one group, so it cannot disturb the group order
        // of the first. Equal keys are not swapped, which lets the loop end.
        return byGroup ? b->m_nGroup < a->m_nGroup : (b->m_nGroup == a->m_nGroup && b->m_nId < a->m_nId);
    };
    for (bool byGroup : {true, false}) {
        bool swapped = true;
        while (swapped) {
            swapped = false;
            for (CDDWindow* c = m_pFirstChild; c && c->m_pNext; c = c->m_pNext) {
                // Only neighbouring buttons are compared, so another kind of child keeps its place
                // and separates the buttons on its two sides.
                if (!c->IsKindOf("InterfaceBtn") || !c->m_pNext->IsKindOf("InterfaceBtn")) continue;
                if (out_of_order(static_cast<InterfaceBtn*>(c), static_cast<InterfaceBtn*>(c->m_pNext), byGroup)) {
                    SwapWithNext(m_pFirstChild, m_pLastChild, c);
                    swapped = true;
                    // The swap has moved c within the list, so the scan starts again from the
                    // first child.
                    break;
                }
            }
        }
    }
    int n = 0;
    for (CDDWindow* c = m_pFirstChild; c; c = c->m_pNext)
        n += c->IsKindOf("InterfaceBtn");
    if (!m_pFirstChild || n == 0)
        return;
    const int w = m_pFirstChild->m_rcWindow.right - m_pFirstChild->m_rcWindow.left;
    // The first button goes to the far right: three buttons 36 wide land at x = 72, 36 and 0. The
    // step is the width of the first child.
    int x = w * (n - 1);
    for (CDDWindow* c = m_pFirstChild; c; c = c->m_pNext)
        if (c->IsKindOf("InterfaceBtn")) {
            c->MoveTo(x, 0, false);
            x -= w;
        }
    // The sort relinked the child list directly, so the z-order numbers have to be brought in line
    // with it.
    GetRootWindow()->RenumberZOrder();
}

// Covers all children, not just buttons. The child with this id is left as it is, not enabled if
// it was disabled before.
void ButtonBar::DisableAllExcept(int nId)
{
    for (CDDWindow* c = m_pFirstChild; c; c = c->m_pNext)
        if (c->m_nId != nId) c->m_dwStyle |= WS_DISABLED;
}

void ButtonBar::EnableAll()
{
    for (CDDWindow* c = m_pFirstChild; c; c = c->m_pNext)
        c->m_dwStyle &= ~WS_DISABLED;
}

InterfaceBtn* ButtonBar::FindFirstInGroup(int nGroup)
{
    for (CDDWindow* c = m_pFirstChild; c; c = c->m_pNext)
        if (c->IsKindOf("InterfaceBtn") && static_cast<InterfaceBtn*>(c)->m_nGroup == nGroup)
            return static_cast<InterfaceBtn*>(c);
    return nullptr;
}

InterfaceBtn* ButtonBar::FindPressedInGroup(int nGroup)
{
    for (CDDWindow* c = FindFirstInGroup(nGroup); c; c = c->m_pNext) {
        // The group is one run in the sorted list, so the first child outside it ends the search.
        if (!c->IsKindOf("InterfaceBtn") || static_cast<InterfaceBtn*>(c)->m_nGroup != nGroup)
            break;
        if (static_cast<InterfaceBtn*>(c)->IsPressed())
            return static_cast<InterfaceBtn*>(c);
    }
    return nullptr;
}

LRESULT ButtonBar::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A zero high word is the click notification, and lParam must name the sender.
    if (msg == WM_COMMAND && ((wParam >> 16) & 0xFFFF) == 0 && lParam) {
        for (CDDWindow* c = m_pFirstChild; c; c = c->m_pNext) {
            // lParam is compared with the bar's own children before it is used as a button, so a
            // foreign value is not dereferenced here.
            if (reinterpret_cast<LPARAM>(c) != lParam) continue;
            if (!c->IsKindOf("InterfaceBtn")) break;
            InterfaceBtn* sender = static_cast<InterfaceBtn*>(c);
            InterfaceBtn* pressed = FindPressedInGroup(sender->m_nGroup);
            // Keeps at most one button pressed per group: with A pressed, a click on B releases A
            // here, then B's Toggle presses B. If the sender itself is the pressed one, its Toggle
            // releases it, which leaves the group with none.
            if (pressed && pressed != sender) pressed->Release();
            return 1;
        }
    }
    return DefDlgProc(msg, wParam, lParam);
}
