// The toolkit's dialog.
#include "DDDialog.h"

#include "DDComboBox.h"
#include "DDTabControl.h"
#include "DDTreeView.h"
#include "DialogTemplate.h"
#include "ScreenBlits.h"
#include "net/NetSeams.h"
#include "shell/LoopDriver.h"
#include "shell/ShellState.h"

#include "3derr.h"
#include "ShellServices.h"
#include "directx.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// Builds a dialog from a template, runs it modally over the game screen and gives its keys their
// meaning. BuildFromTemplate sizes the box through Create, then passes the template's controls to
// CreateControl, which turns a window class name into a toolkit control. DoModal saves the pixels
// under the box, sends WM_INITDIALOG, settles focus and default button, and enters one of three
// loops that run until m_nResult is non-zero. EndDialog ends a run just by setting that field.
// While an owned dialog runs, the owner's m_pModalChild makes HandleMessage offer messages to it
// first.
bool ClassIs(const char* pszClass, const char* pszKnown)
{
    // The comparison stops at the length of the known name and ignores case, so a class that
    // merely begins with it matches too: "BUTTON" and "ButtonEx" both count as "Button".
    return strncasecmp(pszClass, pszKnown, std::strlen(pszKnown)) == 0;
}

// The controls of the value, list and tab kinds.
CDDWindow* CreateRangeControl(int nId, const char* pszClass, const RECT* pRect, uint32_t dwStyle, int nDropped)
{
    if (ClassIs(pszClass, "ListBox"))
        return new CDDListBox(pRect, nId, 128);
    if (ClassIs(pszClass, "ComboBox"))
        return new CDDComboBox(pRect, nDropped, nId, dwStyle);
    if (ClassIs(pszClass, "ScrollBar"))
        return new CDDScrollBar(pRect, nId, dwStyle);
    if (ClassIs(pszClass, "msctls_progress32"))
        return new CDDProgress(pRect, nId, dwStyle);
    if (ClassIs(pszClass, "msctls_trackbar32"))
        return new CDDTrackBar(pRect, nId, dwStyle);
    if (ClassIs(pszClass, "SysTreeView32"))
        return new CDDTreeView(pRect, nId, dwStyle);
    if (ClassIs(pszClass, "SysTabControl32"))
        return new CDDTabControl(pRect, nId, dwStyle);
    return nullptr;
}

// A null window counts as unusable, so the result of FindChild can be passed straight in.
bool Usable(CDDWindow* w) { return w && !(w->m_dwStyle & WS_DISABLED) && (w->m_dwStyle & WS_VISIBLE); }

} // namespace

CDDDialog::CDDDialog()
{
    m_dwStyle = 0;
    // The mouse capture is a global shared by the toolkit's controls. Making a dialog drops it, so
    // a drag begun in another window does not carry on behind the new box.
    g_pCaptureWnd = nullptr;
}

CDDDialog::~CDDDialog()
{
    // DoModal releases this surface itself and nulls the pointer, so here it is set only if a run
    // did not get to its end.
    if (m_BackSave.m_lpSurface) {
        m_BackSave.m_lpSurface->Release();
        m_BackSave.m_lpSurface = nullptr;
    }
}

void CDDDialog::Create(int nWidth, int nHeight, const char* pszTitle)
{
    // Centres the box: a 300 wide dialog on a 640 wide screen gets x = 170 and a right edge of
    // 470.
    const int x = (g_nScreenWidth - nWidth) / 2, y = (g_nScreenHeight - nHeight) / 2;
    SetRect(x, y, x + nWidth, y + nHeight, true, true);
    ApplyControlStyle(this, 0);
    if (pszTitle && *pszTitle) {
        CDDStatic* title = new CDDStatic(3, 3, nWidth - 3, 21, pszTitle, WS_VISIBLE);
        title->SetColors(0x636363, 0x413826);
        // Children may already exist when Create runs. SetTitle writes to m_pFirstChild, so the
        // title is linked in by hand at the head of the list instead of going through AddChild.
        if (m_pFirstChild) {
            // The title bar is the first child.
            title->SetParent(this);
            title->m_pNext = m_pFirstChild;
            m_pFirstChild->m_pPrev = title;
            m_pFirstChild = title;
            // The new head changes the position of the children after it, so the order numbers are
            // made again from the root.
            GetRootWindow()->RenumberZOrder();
        } else {
            AddChild(title);
        }
    }
}

bool CDDDialog::BuildFromTemplate(const DDDialogTemplate* t, const char* pszWhich)
{
    if (!t) {
        EngineTrace("Could not find the dialog template %s", pszWhich);
        return false;
    }
    const SIZE client = t->ClientSize();
    char title[128];
    std::snprintf(title, sizeof(title), "%s", t->strTitle.c_str());
    // The extra size is a 3 pixel border on each side and 18 pixels for the title bar. A 200 x 100
    // client area gives a 206 x 124 dialog, and the loop below moves the controls by the same 3
    // and 18, so one at (10, 10) lands at (13, 28).
    Create(client.cx + 6, client.cy + 18 + 6, title);
    SetColors(0x000000, 0x1E0000);
    for (const DDTemplateControl& c : t->controls) {
        RECT r = t->ControlRect(c);
        // For a combo box the template height covers the dropped list. It is kept here before
        // r.bottom is cut to the field height, because CreateControl has no parameter for it and
        // reads the member instead.
        m_nDroppedHeight = r.bottom - r.top;
        if (strncasecmp(c.strClass.c_str(), "ComboBox", 8) == 0)
            r.bottom = r.top + t->ComboFieldHeight();
        r.left += 3;
        r.right += 3;
        r.top += 18;
        r.bottom += 18;
        char text[256];
        std::snprintf(text, sizeof(text), "%s", c.strText.c_str());
        char cls[128];
        std::snprintf(cls, sizeof(cls), "%s", c.strClass.c_str());
        // A null result from an override of CreateControl leaves that control out, and the build
        // goes on.
        if (CDDWindow* w = CreateControl(c.nId, cls, text, &r, c.dwStyle, c.dwExStyle, nullptr)) {
            // Some constructors take no style (check box, radio button, edit, list box) and some
            // take no id (static, group box). The template's values are therefore put in
            // afterwards, and the styles are ORed so that bits set by the constructor survive.
            w->SetStyle(w->m_dwStyle | c.dwStyle);
            w->SetExStyle(w->m_dwExStyle | c.dwExStyle);
            w->SetId(c.nId);
            AddChild(w);
        }
    }
    return true;
}

bool CDDDialog::CreateFromTemplate(const char* pszTemplateName)
{
    char which[64];
    const uintptr_t v = reinterpret_cast<uintptr_t>(pszTemplateName);
    // A resource name can be a small integer in place of a pointer. Values up to 0xFFFF are
    // printed as numbers, since reading them as strings would touch an invalid address.
    if (v && v <= 0xFFFF)
        std::snprintf(which, sizeof(which), "%u", static_cast<unsigned>(v));
    else
        std::snprintf(which, sizeof(which), "%s", pszTemplateName ? pszTemplateName : "(none)");
    return BuildFromTemplate(FindDialogTemplate(pszTemplateName), which);
}

bool CDDDialog::CreateFromTemplateId(int nId)
{
    char which[16];
    std::snprintf(which, sizeof(which), "%d", nId);
    return BuildFromTemplate(FindDialogTemplateId(nId), which);
}

bool CDDDialog::CreateFromTemplateFramed(const char* pszTemplateName)
{
    const bool ok = CreateFromTemplate(pszTemplateName);
    // The frame style is set whether or not the template was found. The low 16 bits of
    // DDFRAME_FULL are zero, so it selects entry 0 of g_FrameStyles with its four sides and the
    // centre.
    m_dwFrameStyle = DDFRAME_FULL;
    return ok;
}

CDDWindow* CDDDialog::CreateControl(int nId, const char* pszClass, const char* pszText, const RECT* pRect,
                                    uint32_t dwStyle, uint32_t, HWND)
{
    if (ClassIs(pszClass, "Static")) {
        // SS_BITMAP is a value of several bits that shares some with other static types, so the
        // whole value is compared. A first text byte of 0xFF means that a resource number follows
        // instead of a caption.
        if ((dwStyle & SS_BITMAP) == SS_BITMAP && static_cast<unsigned char>(pszText[0]) == 0xFF) {
            // The number is the one byte after the marker, with its sign extended: 5 stays 5,
            // while 0xFB becomes -5 and, as a 16-bit id, 65531.
            const int16_t number = static_cast<int16_t>(static_cast<int8_t>(pszText[1]));
            return new CDDStatic(pRect, MAKEINTRESOURCEA(static_cast<uint16_t>(number)), dwStyle);
        }
        return new CDDStatic(pRect, pszText, dwStyle);
    }
    if (ClassIs(pszClass, "Button")) {
        // The low four bits hold the button type as a number, not as separate flags, so they are
        // masked out and compared whole.
        const uint32_t kind = dwStyle & 0xF;
        // The push-like form has to be tested before the plain check box, because both have the
        // same type number and the next test would take it.
        if ((kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX) && (dwStyle & BS_PUSHLIKE))
            return new CDDCheckButton(pRect, pszText, nId, dwStyle);
        if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX)
            return new CDDCheckBox(pRect, pszText, nId);
        if (kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON)
            return new CDDRadioButton(pRect, pszText, nId);
        if (kind == BS_GROUPBOX)
            return new CDDGroupBox(pRect, pszText, dwStyle);
        // The remaining button types, the default push button among them, end up as plain buttons
        // that keep their style bits.
        return new CDDButton(pRect, pszText, nId, dwStyle);
    }
    if (ClassIs(pszClass, "Edit"))
        return new CDDEdit(pRect, pszText, nId, 260);
    if (CDDWindow* w = CreateRangeControl(nId, pszClass, pRect, dwStyle, m_nDroppedHeight))
        return w;
    // A class that no test knows still yields a control, so the gap shows on screen: text "Date"
    // with class "Foo" gives a static reading "Date**unkFoo".
    char caption[512];
    std::snprintf(caption, sizeof(caption), "%s**unk%s", pszText, pszClass);
    return new CDDStatic(pRect, caption, dwStyle);
}

void CDDDialog::SetTitle(const char* pszText)
{
    // Relies on the title bar being the first child, the place Create gives it when it gets a
    // non-empty title.
    if (m_pFirstChild)
        m_pFirstChild->SetText(pszText);
    SetText(pszText);
}

POINT CDDDialog::GetFrameOffset() const
{
    POINT pt = {0, 0};
    const uint32_t index = m_dwFrameStyle & 0xFFFF;
    // The low half of the style word indexes the table, so a number past its end gives a zero
    // offset instead of a read outside the array.
    if (index >= kDDFrameStyleCount)
        return pt;
    const DDFrameStyle& f = g_FrameStyles[index];
    // One of the two sides is enough to give the full edge width, so a frame with just a right
    // edge also has a non-zero x.
    if (m_dwFrameStyle & (DDFRAME_LEFT | DDFRAME_RIGHT))
        pt.x = f.nEdgeWidth;
    if (m_dwFrameStyle & (DDFRAME_TOP | DDFRAME_BOTTOM))
        pt.y = f.nEdgeHeight;
    return pt;
}

void CDDDialog::SetOwner(CDDWindow* pOwner)
{
    // An owner that is itself inside RunOwnLoop or RunMainLoop is refused, and the previous
    // m_pOwner stays. If that is null, DoModal runs the dialog on the main loop instead of as a
    // child.
    if (pOwner && (pOwner->m_dwState & DDWS_INMODALLOOP))
        return;
    m_pOwner = pOwner;
}

// ---- modal runs --------------------------------------------------------------------------------

int CDDDialog::DoModal()
{
    const int w = m_rcClient.right, h = m_rcClient.bottom;
    // The background has to be copied before the first Draw puts the box over it.
    if (!(m_dwState & DDWS_NOBACKSAVE)) {
        bool saved = false;
        if (g_lpBackBuffer && w > 0 && h > 0 && m_BackSave.Create(w, h, DDSCAPS_SYSTEMMEMORY)) {
            RECT dest = {0, 0, w, h}, src = m_rcWindow;
            saved = m_BackSave.Blt(&dest, g_lpBackBuffer, &src, DDBLT_WAIT, FALSE) != 0;
        }
        // A failed save does not stop the dialog. The half-made surface is dropped, and the null
        // pointer makes the end of the run skip the restore.
        if (!saved) {
            EngineTrace("Failed To Save the background for %dx%d Dialog: %s", w, h, m_pszText ? m_pszText : "");
            if (m_BackSave.m_lpSurface) {
                m_BackSave.m_lpSurface->Release();
                m_BackSave.m_lpSurface = nullptr;
            }
        }
    }
    // Draw does nothing until this flag is set, and DefDlgProc uses it to decide whether to
    // swallow input.
    m_dwState |= DDWS_MODAL;
    MSG msg;
    // Throws away key messages still waiting from before the box opened, so an Enter meant for the
    // game does not answer the dialog.
    while (g_hwndMain && PeekMessageA(&msg, g_hwndMain, WM_KEYDOWN, WM_KEYLAST, PM_REMOVE)) {
    }
    // Comes before the choice of focus and default button, so controls that the handler adds or
    // disables are taken into account.
    WndProc(WM_INITDIALOG, 0, 0);
    // If no child of this dialog can take the focus, a dialog sitting as the first child is asked
    // for one of its own controls, and failing that takes the focus itself.
    if (CDDWindow* f = GetNextTabItem(nullptr, false)) {
        f->SetFocus(true);
    } else if (m_pFirstChild && m_pFirstChild->IsKindOf("dialog")) {
        CDDDialog* child = static_cast<CDDDialog*>(m_pFirstChild);
        if (CDDWindow* g = child->GetNextTabItem(nullptr, false))
            g->SetFocus(true);
        else
            child->SetFocus(true);
    }
    // Without a button marked as default, Enter goes to id 1, which is IDOK. Otherwise the first
    // marked button in child order wins.
    m_nDefId = 1;
    for (CDDWindow* c = m_pFirstChild; c; c = c->m_pNext)
        if (c->IsKindOf("button") && (c->m_dwStyle & BS_DEFPUSHBUTTON)) {
            m_nDefId = c->m_nId;
            break;
        }
    SetStyle(m_dwStyle | WS_VISIBLE);
    Draw(true);
    // Zero means "still running", so EndDialog needs a non-zero result to end a loop. A result set
    // before this point, for instance during WM_INITDIALOG, is cleared here.
    m_nResult = 0;
    // The own loop takes precedence: with DDWS_OWNLOOP set, an owner is not used for the run.
    if (m_dwState & DDWS_OWNLOOP)
        RunOwnLoop();
    else if (m_pOwner)
        RunChildModal();
    else
        RunMainLoop();
    // Puts the saved pixels back where the box stood and presents them at once. The surface is
    // released only after PresentScreen.
    if (!(m_dwState & DDWS_NOBACKSAVE) && m_BackSave.m_lpSurface) {
        QueueScreenBlit(&m_rcWindow, m_BackSave.m_lpSurface, nullptr, DDBLT_WAIT, nullptr);
        PresentScreen();
        m_BackSave.m_lpSurface->Release();
        m_BackSave.m_lpSurface = nullptr;
    }
    return m_nResult;
}

void CDDDialog::RunOwnLoop()
{
    // While this flag is set, SetOwner refuses this dialog as an owner.
    m_dwState |= DDWS_INMODALLOOP;
    while (!m_nResult) {
        MSG msg;
        const bool bTaken = PeekMessageA(&msg, g_hwndMain, 0, 0, PM_REMOVE);
        if (bTaken) {
            if (msg.message == WM_DESTROY || msg.message == WM_CLOSE || msg.message == WM_QUIT) {
                // The request is for the program, not for this box: put it back for the outer loop.
                if (msg.message == WM_QUIT)
                    PostQuitMessage(static_cast<int>(msg.wParam));
                else
                    PostMessageA(msg.hwnd, msg.message, msg.wParam, msg.lParam);
                m_nResult = IDCANCEL;
                break;
            }
            TranslateMessage(&msg);
            // The toolkit sees the message first, and the Windows window procedure gets it only
            // when the answer is 0.
            if (!HandleMessage(msg.message, msg.wParam, msg.lParam))
                DispatchMessageA(&msg);
            // WM_PAINT keeps coming back until the window's update region is validated, so the
            // region is cleared by hand and the box is drawn again over whatever the paint left.
            if (msg.message == WM_PAINT) {
                UpdateWindow(g_hwndMain);
                ValidateRect(g_hwndMain, nullptr);
                Draw(true);
            }
        }
        // An answer given in this same pass is kept. The quit flag gives IDCANCEL only when there
        // is none.
        if (!m_nResult && g_bQuitProgram) {
            m_nResult = IDCANCEL;
            break;
        }
        // Runs once per pass after the message, including the pass in which EndDialog was called.
        OnIdle();
        // An empty queue: nothing changes here until input comes (the box waits for its answer).
        if (!bTaken && !m_nResult) LoopDriver().RestForInput();
    }
    m_dwState &= ~DDWS_INMODALLOOP;
}

void CDDDialog::RunMainLoop()
{
    m_dwState |= DDWS_INMODALLOOP;
    // The loop takes the address of a CDDWindow pointer, and the address of "this" cannot be
    // taken, hence the local copy.
    CDDWindow* window = this;
    RunMessageLoop(&m_nResult, &window);
    if (!m_nResult)
        m_nResult = IDCANCEL; // the program quit while the dialog ran
    m_dwState &= ~DDWS_INMODALLOOP;
}

void CDDDialog::RunChildModal()
{
    CDDWindow* owner = m_pOwner;
    // The owner may be a plain window. The cast then gives null, the dialog still runs as its
    // child, and there is no m_pModalChild to set.
    CDDDialog* ownerDialog = dynamic_cast<CDDDialog*>(owner);
    owner->AddChild(this);
    if (ownerDialog)
        ownerDialog->m_pModalChild = this;
    RunMessageLoop(&m_nResult, &owner);
    if (!m_nResult)
        m_nResult = IDCANCEL;
    // Cleared before the child is taken out, so the owner stops routing messages to a dialog that
    // has finished.
    if (ownerDialog)
        ownerDialog->m_pModalChild = nullptr;
    m_pOwner->RemoveChild(this);
}

// ---- messages ----------------------------------------------------------------------------------

LRESULT CDDDialog::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The modal child gets two chances, its controls through HandleMessage and then its own
    // WndProc. The first non-zero answer ends the matter.
    if (m_pModalChild) {
        LRESULT r = m_pModalChild->HandleMessage(msg, wParam, lParam);
        if (!r)
            r = m_pModalChild->WndProc(msg, wParam, lParam);
        if (r)
            return r;
        // Input and notifications that the child left unanswered stop here, otherwise the controls
        // of the blocked owner would react. The key range also takes in WM_CHAR and WM_SYSKEYDOWN.
        // Other messages go on to the owner as usual.
        if (msg == WM_COMMAND || msg == WM_NOTIFY || (msg >= WM_KEYDOWN && msg <= WM_KEYLAST) ||
            (msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK))
            return 0;
    }
    return CDDWindow::HandleMessage(msg, wParam, lParam);
}

LRESULT CDDDialog::DefDlgProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    const bool modal = (m_dwState & DDWS_MODAL) != 0;
    switch (msg) {
    case WM_KEYDOWN:
        if (wParam == VK_TAB) {
            CDDWindow* f = FindFocus();
            // The next control is looked up while the old one still has the focus. Focus is then
            // taken away before it is given, because with a single tab stop both are the same
            // control and the reverse order would leave it without focus.
            CDDWindow* n = GetNextTabItem(f, (GetKeyState(VK_SHIFT) & 0x8000) != 0);
            if (f)
                f->SetFocus(false);
            if (n)
                n->SetFocus(true);
            Draw(true);
            return 1;
        }
        // Enter is split in two: key down sends the default button state 1 and key up sends state
        // 0. A hidden or disabled button gets neither.
        if (wParam == VK_RETURN) {
            CDDWindow* def = FindChild(m_nDefId);
            if (Usable(def)) {
                DDSendMessage(def, BM_SETSTATE, 1, 0);
                return m_nDefId;
            }
        }
        return modal ? 1 : 0;
    case WM_KEYUP:
        if (wParam == VK_RETURN) {
            // While the net menu is active the button is not sent its release, but the key still
            // counts as handled.
            if (!IsNetMenuActive()) {
                CDDWindow* def = FindChild(m_nDefId);
                if (Usable(def))
                    DDSendMessage(def, BM_SETSTATE, 0, 0);
            }
            return m_nDefId;
        }
        // Escape acts on key up and does not depend on the modal flag.
        if (wParam == VK_ESCAPE) {
            EndDialog(IDCANCEL);
            return 1;
        }
        return modal ? 1 : 0;
    case WM_SYSKEYDOWN:
        if (!modal)
            return 0;
        // The high bit of GetKeyState tells that the key is down now. Another system key without
        // Alt just falls through to the return.
        if (GetKeyState(VK_MENU) & 0x8000) {
            if (CDDWindow* a = FindAccelerator(static_cast<char>(wParam & 0xFF))) {
                if (CDDWindow* f = FindFocus())
                    f->SetFocus(false);
                a->SetFocus(true);
                Draw(true);
            }
        }
        return 1;
    case WM_MOUSEMOVE:
        if (!modal)
            return 0;
        SetGameCursor(0);
        return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
        // A modal dialog reports clicks on its bare surface as handled, so they go no further.
        return modal ? 1 : 0;
    default:
        return 0;
    }
}

// ---- drawing -----------------------------------------------------------------------------------

void CDDDialog::Draw(bool bErase)
{
    // Before DoModal sets the flag, calls to Draw have no effect, so a dialog can be filled and
    // changed without showing.
    if (m_dwState & DDWS_MODAL)
        CDDWindow::Draw(bErase);
}

void TileBlt(CSurface* pDest, CSurface* pSource, const RECT& destRect, const RECT& sourceRect)
{
    const int sw = sourceRect.right - sourceRect.left, sh = sourceRect.bottom - sourceRect.top;
    // An empty source would make the steps below zero and the loops endless.
    if (sw <= 0 || sh <= 0 || !pSource->m_lpSurface)
        return;
    for (int y = destRect.top; y < destRect.bottom; y += sh)
        for (int x = destRect.left; x < destRect.right; x += sw) {
            // Tiles at the right and bottom are cut to fit, and the source is cut by the same
            // amount so the pixels keep their scale. A 32 pixel tile over a width of 70 gives
            // columns of 32, 32 and 6.
            RECT d = {x, y, std::min<LONG>(x + sw, destRect.right), std::min<LONG>(y + sh, destRect.bottom)};
            RECT s = {sourceRect.left, sourceRect.top, sourceRect.left + (d.right - d.left),
                      sourceRect.top + (d.bottom - d.top)};
            if (d.right > d.left && d.bottom > d.top)
                pDest->Blt(&d, *pSource, &s, DDBLT_WAIT);
        }
}

void CDDDialog::DrawBackground()
{
    // DDFRAME_FULL serves as a mask here: one side or the centre alone is enough to use the frame
    // bitmaps.
    if (!(m_dwFrameStyle & DDFRAME_FULL)) {
        CDDWindow::DrawBackground();
        return;
    }
    const uint32_t index = m_dwFrameStyle & 0xFFFF;
    if (index >= kDDFrameStyleCount || !g_FrameStyles[index].pSurface || !m_Surface.m_lpSurface) {
        CDDWindow::DrawBackground();
        return;
    }
    DDFrameStyle& f = g_FrameStyles[index];
    CSurface& src = *f.pSurface;
    const int e = f.nEdgeWidth, W = m_rcClient.right, H = m_rcClient.bottom;
    const bool l = m_dwFrameStyle & DDFRAME_LEFT, r = m_dwFrameStyle & DDFRAME_RIGHT;
    const bool t = m_dwFrameStyle & DDFRAME_TOP, b = m_dwFrameStyle & DDFRAME_BOTTOM;
    // Drops empty or reversed rectangles, which arise when the dialog is smaller than its two
    // edges together.
    auto put = [&](RECT d, RECT s) {
        if (d.right > d.left && d.bottom > d.top)
            m_Surface.Blt(&d, src, &s, DDBLT_WAIT);
    };
    // A corner is drawn only when both of its sides are present.
    if (t && l)
        put({0, 0, e, e}, f.rcTopLeft);
    if (t && r)
        put({W - e, 0, W, e}, f.rcTopRight);
    if (b && r)
        put({W - e, H - e, W, H}, f.rcBottomRight);
    if (b && l)
        put({0, H - e, e, H}, f.rcBottomLeft);
    // The edges and the centre stop short of the sides that exist and run to the border where one
    // is missing. With W = 200 and e = 16, left and right together give 16 to 184, and left alone
    // gives 16 to 200.
    const int y0 = t ? e : 0, y1 = b ? H - e : H, x0 = l ? e : 0, x1 = r ? W - e : W;
    if (l)
        put({0, y0, e, y1}, f.rcLeft);
    if (r)
        put({W - e, y0, W, y1}, f.rcRight);
    if (t)
        put({x0, 0, x1, e}, f.rcTop);
    if (b)
        put({x0, H - e, x1, H}, f.rcBottom);
    if (m_dwFrameStyle & DDFRAME_CENTRE)
        TileBlt(&m_Surface, &src, RECT{x0, y0, x1, y1}, f.rcCentre);
}

// ---- item helpers ------------------------------------------------------------------------------

int CDDDialog::GetDlgItemInt(int nId)
{
    CDDWindow* w = FindChild(nId);
    // A missing control reads as 0, the same as one whose text is 0.
    return w ? w->GetTextInt() : 0;
}

CDDWindow* CDDDialog::SetDlgItemInt(int nId, int nValue)
{
    CDDWindow* w = FindChild(nId);
    if (w)
        w->SetTextInt(nValue);
    return w;
}

void CDDDialog::SetDlgItemText(int nId, const char* pszText)
{
    if (CDDWindow* w = FindChild(nId))
        w->SetText(pszText);
}

char* CDDDialog::GetDlgItemText(int nId, char* pszBuffer, int nSize)
{
    CDDWindow* w = FindChild(nId);
    return w ? w->GetText(pszBuffer, nSize) : nullptr;
}

LRESULT CDDDialog::SendDlgItemMessage(int nId, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DDSendMessage(FindChild(nId), msg, wParam, lParam);
}

bool CDDDialog::CheckRadioButton(int nFirstId, int nLastId, int nCheckedId)
{
    bool found = false;
    // Each toggle in the id range is set or cleared, and other ids are passed over. With 10, 12
    // and 11 as arguments, 10 and 12 are cleared and 11 is set. The result is true only if the
    // chosen id was found as a toggle in the range.
    for (int id = nFirstId; id <= nLastId; ++id)
        if (CDDToggle* t = dynamic_cast<CDDToggle*>(FindChild(id))) {
            t->SetCheck(id == nCheckedId);
            t->Draw(true);
            found = found || id == nCheckedId;
        }
    return found;
}

void CDDDialog::CheckDlgButton(int nId, int nState)
{
    // The cast gives null for a missing id as well as for a control that is not a toggle, so both
    // are ignored.
    if (CDDToggle* t = dynamic_cast<CDDToggle*>(FindChild(nId))) {
        t->SetCheck(nState);
        t->Draw(true);
    }
}

int CDDDialog::IsDlgButtonChecked(int nId)
{
    CDDToggle* t = dynamic_cast<CDDToggle*>(FindChild(nId));
    return t ? t->GetCheck() : 0;
}

CDDWindow* CDDDialog::GetNextTabItem(CDDWindow* pFrom, bool bBackwards)
{
    auto fits = [](CDDWindow* w) { return (w->m_dwStyle & WS_TABSTOP) && !(w->m_dwStyle & WS_DISABLED); };
    // Searches from the neighbour of pFrom to the end of the list, then once more from the other
    // end. With children A, B and C, and B disabled, going forward from A gives C and from C gives
    // A. If pFrom is the sole candidate, it is returned itself.
    CDDWindow* w = pFrom ? (bBackwards ? pFrom->m_pPrev : pFrom->m_pNext) : (bBackwards ? m_pLastChild : m_pFirstChild);
    for (; w; w = bBackwards ? w->m_pPrev : w->m_pNext)
        if (fits(w))
            return w;
    for (w = bBackwards ? m_pLastChild : m_pFirstChild; w; w = bBackwards ? w->m_pPrev : w->m_pNext)
        if (fits(w))
            return w;
    return nullptr;
}
