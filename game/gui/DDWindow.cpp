// The toolkit's window base (source name "dd_gdi").
#include "DDWindow.h"

#include "MessageBox.h"
#include "ScreenBlits.h"
#include "shell/ShellState.h"
#include "shell/TraceFile.h"

#include "3derr.h"
#include "3dmath.h"
#include "ShellServices.h"

#include "win/gdi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Each slot holds one reference of its own. Windows that use a font add theirs through SetFonts,
// so emptying this table does not take a font away from a window.
CBitmapFont* g_pDDFonts[kDDFontCount] = {};
float g_fScreenScaleX = 1.0f;
float g_fScreenScaleY = 1.0f;
// Not owned. HandleMessage offers mouse messages to this window before the tree walk, and the
// destructor clears the pointer when the window goes.
CDDWindow* g_pCaptureWnd = nullptr;

const DDControlStyle g_ControlStyles[7] = {
    {0x636363, 0xFFFFFFFF, ""}, {0x636363, 0xFFFFFFFF, ""}, {0x636363, 0x1C120B, ""}, {0x636363, 0x241B0F, ""},
    {0x636363, 0x1C120B, ""},   {0x636363, 0x1C120B, ""},   {0x636363, 0x1C120B, ""},
};

namespace {

const char* const kFontNames[kDDFontCount] = {"FntMenu", "FntGDI",  "FntGDIH", "FntGDIG",
                                              "FntHUD1", "FntHUD2", "FntHUD3", "Font25"};
// Counts the windows met in one renumbering walk. RenumberZOrder sets it back to 0, and only its
// low 16 bits go into a window's number.
uint32_t g_nZOrderSequence = 0;
// The top of the tree whose renumbering for a window added is still to be done; null when
// every number is up to date.
CDDWindow* g_pZOrderDue = nullptr;

void RenumberDueTree()
{
    if (CDDWindow* pTop = g_pZOrderDue) {
        // Cleared before the call, because RenumberZOrder itself calls back here for a due tree
        // other than its own. With the pointer already null that call does nothing.
        g_pZOrderDue = nullptr;
        pTop->RenumberZOrder();
    }
}

void FillPart(DDPartInfo* pInfo, const char* pszBitmap, int w, int h)
{
    // A name longer than 63 characters is cut, and the buffer is always terminated.
    std::snprintf(pInfo->szBitmap, sizeof(pInfo->szBitmap), "%s", pszBitmap);
    pInfo->nWidth = w;
    pInfo->nHeight = h;
}

// The caller owns the copy and frees it with delete[]. Null stays null, so "no text" and "empty
// text" remain different.
char* CopyText(const char* pszText)
{
    if (!pszText)
        return nullptr;
    const size_t n = std::strlen(pszText);
    char* p = new char[n + 1];
    std::memcpy(p, pszText, n + 1);
    return p;
}

// The range ends at the middle button's double click. Wheel messages have higher numbers, so they
// travel the tree without a hit test.
bool IsMouseMessage(UINT msg) { return msg >= WM_MOUSEMOVE && msg <= WM_MBUTTONDBLCLK; }
// Takes in the character and system key messages as well as plain key down and key up.
bool IsKeyboardMessage(UINT msg) { return msg >= WM_KEYDOWN && msg <= WM_KEYLAST; }

// Trims dest and src together so that dest lies inside bounds.
void ClipBlitRects(const RECT& bounds, RECT* pDest, RECT* pSrc)
{
    // Both rectangles move by the same amount, which holds only for copies without stretching.
    // With bounds starting at 0, a dest left of -10 and a src left of 0 become 0 and 10.
    const LONG l = bounds.left - pDest->left;
    if (l > 0) {
        pDest->left += l;
        pSrc->left += l;
    }
    const LONG t = bounds.top - pDest->top;
    if (t > 0) {
        pDest->top += t;
        pSrc->top += t;
    }
    // When dest lies wholly outside, the result is turned inside out: dest 120 to 150 in bounds
    // ending at 100 becomes 120 to 100. Callers therefore test for right <= left and bottom <= top
    // before they blit.
    const LONG r = bounds.right - pDest->right;
    if (r < 0) {
        pDest->right += r;
        pSrc->right += r;
    }
    const LONG b = bounds.bottom - pDest->bottom;
    if (b < 0) {
        pDest->bottom += b;
        pSrc->bottom += b;
    }
}

} // namespace

void GetDefaultScrollUpPart(DDPartInfo* p) { FillPart(p, "scrollup.bmp", 16, 16); }
void GetDefaultScrollDownPart(DDPartInfo* p) { FillPart(p, "scrolldn.bmp", 16, 16); }
void GetDefaultScrollBoxPart(DDPartInfo* p) { FillPart(p, "scrollbx.bmp", 16, 16); }
void GetDefaultTrackThumbPart(DDPartInfo* p) { FillPart(p, "trckbtn.bmp", 8, 16); }
void GetDefaultComboButtonPart(DDPartInfo* p) { FillPart(p, "combobtn.bmp", 16, 0); }
// The part getters are called through pointers, so a different look can be put in by assigning
// another function with the same signature.
DDPartFn g_pfnScrollUpPart = GetDefaultScrollUpPart;
DDPartFn g_pfnScrollDownPart = GetDefaultScrollDownPart;
DDPartFn g_pfnScrollBoxPart = GetDefaultScrollBoxPart;
DDPartFn g_pfnTrackThumbPart = GetDefaultTrackThumbPart;
DDPartFn g_pfnComboButtonPart = GetDefaultComboButtonPart;

// The last entry's null bitmap name ends the loops in InitWindowToolkit and DoneWindowToolkit, so
// it must stay last.
DDFrameStyle g_FrameStyles[kDDFrameStyleCount + 1] = {
    {"wndmm.bmp", 128, 8, 8, nullptr, {}, {}, {}, {}, {}, {}, {}, {}, {}},
    {"wndgame.bmp", 128, 4, 4, nullptr, {}, {}, {}, {}, {}, {}, {}, {}, {}},
    {"wndtooltip.bmp", 128, 1, 1, nullptr, {}, {}, {}, {}, {}, {}, {}, {}, {}},
    {"wndblack.bmp", 128, 4, 4, nullptr, {}, {}, {}, {}, {}, {}, {}, {}, {}},
    {nullptr, 0, 0, 0, nullptr, {}, {}, {}, {}, {}, {}, {}, {}, {}},
};

// Cuts the square picture into four corners, four edges and a centre that meet without
// overlapping. With size 128 and edges of 8, the top left is 0,0 to 8,8, the centre 8,8 to 120,120
// and the right edge 120,8 to 128,120.
void DDFrameStyle::ComputeRects()
{
    const int s = nSize, ew = nEdgeWidth, eh = nEdgeHeight;
    rcTopLeft = {0, 0, ew, eh};
    rcTopRight = {s - ew, 0, s, eh};
    rcBottomLeft = {0, s - eh, ew, s};
    rcBottomRight = {s - ew, s - eh, s, s};
    rcCentre = {ew, eh, s - ew, s - eh};
    rcLeft = {0, eh, ew, s - eh};
    rcTop = {ew, 0, s - ew, eh};
    rcRight = {s - ew, eh, s, s - eh};
    rcBottom = {ew, s - eh, s - ew, s};
}

bool DDFrameStyle::Load()
{
    // Drops the picture of an earlier load, so loading twice does not leak a surface.
    Free();
    pSurface = new CSysMemSurface;
    if (!pSurface->LoadBitmap(pszBitmap)) {
        // The slot stays empty: frames of this style draw nothing.
        delete pSurface;
        pSurface = nullptr;
        return false;
    }
    // The real width of the picture replaces the size from the table, and ComputeRects uses it for
    // the height too. It has to be known before the pieces are cut.
    nSize = pSurface->GetRect().right;
    ComputeRects();
    return true;
}

// May be called on an empty slot or twice in a row, since the pointer is reset to null.
void DDFrameStyle::Free()
{
    if (pSurface) {
        pSurface->Release();
        delete pSurface;
        pSurface = nullptr;
    }
}

// Must run before windows are built, because the constructor takes its font from g_pDDFonts[1]. It
// may run again: each font slot is released before it is refilled, and each frame style frees its
// old picture when it loads.
void InitWindowToolkit()
{
    g_fScreenScaleX = 1.0f;
    g_fScreenScaleY = 1.0f;
    for (int i = 0; i < kDDFontCount; ++i) {
        ReleaseBitmapFont(g_pDDFonts[i]);
        g_pDDFonts[i] = LoadBitmapFont(kFontNames[i]);
    }
    for (int i = 0; g_FrameStyles[i].pszBitmap; ++i)
        g_FrameStyles[i].Load();
}

void DoneWindowToolkit()
{
    for (int i = 0; i < kDDFontCount; ++i) {
        ReleaseBitmapFont(g_pDDFonts[i]);
        // The slot is emptied so that a later InitWindowToolkit does not release the same
        // reference again.
        g_pDDFonts[i] = nullptr;
    }
    for (int i = 0; g_FrameStyles[i].pszBitmap; ++i)
        g_FrameStyles[i].Free();
}

// nEntry must be 0 to 6, as it is not checked. A null or empty background name leaves the window's
// background picture as it was, while the colours are set in every case.
void ApplyControlStyle(CDDWindow* pWindow, int nEntry)
{
    const DDControlStyle& s = g_ControlStyles[nEntry];
    if (s.pszBackground && *s.pszBackground)
        pWindow->SetBackgroundImage(s.pszBackground, 0, 0);
    // An entry with background 0xFFFFFFFF, such as entry 0, makes the control transparent here.
    pWindow->SetColors(s.crText, s.crBack);
}

bool DDTypeIs(const char* pszAsked, const char* pszOwn) { return pszAsked && strcasecmp(pszAsked, pszOwn) == 0; }

// Changes the style bit directly instead of through the virtual SetStyle, so a class that
// overrides SetStyle is not told. The same goes for SetWindowEnabled.
void SetWindowVisible(CDDWindow* pWindow, bool bVisible)
{
    if (!pWindow) return;
    if (bVisible) pWindow->m_dwStyle |= WS_VISIBLE;
    else pWindow->m_dwStyle &= ~WS_VISIBLE;
}

void SetWindowEnabled(CDDWindow* pWindow, bool bEnabled)
{
    if (!pWindow) return;
    if (bEnabled) pWindow->m_dwStyle &= ~WS_DISABLED;
    else pWindow->m_dwStyle |= WS_DISABLED;
}

LRESULT DDSendMessage(CDDWindow* pWindow, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return pWindow ? pWindow->WndProc(msg, wParam, lParam) : 0;
}

void RedrawControl(CDDWindow* pWindow)
{
    if (!pWindow)
        return;
    // The keyed pixels of a transparent control leave the parent's surface untouched, so the old
    // look would show through. Drawing the parent wipes that area and then draws the control again
    // as its child.
    if ((pWindow->m_dwExStyle & WS_EX_TRANSPARENT) && pWindow->m_pParent)
        pWindow->m_pParent->Draw(true);
    else
        pWindow->Draw(true);
}

// ---- construction ------------------------------------------------------------------------------

CDDWindow::CDDWindow() { SetFonts(g_pDDFonts[1], nullptr); }

// Owns its children and deletes them with it. It does not unlink itself from its own parent, so a
// window still in a tree has to go through RemoveChild first.
CDDWindow::~CDDWindow()
{
    if (g_pCaptureWnd == this)
        g_pCaptureWnd = nullptr;
    // A tree that goes is not numbered any more.
    if (g_pZOrderDue == this)
        g_pZOrderDue = nullptr;
    // Gives back the references SetFonts took; the fonts themselves may live on in the global
    // table or in other windows.
    ReleaseBitmapFont(m_pFont);
    ReleaseBitmapFont(m_pHighlightFont);
    m_pFont = m_pHighlightFont = nullptr;
    for (CDDWindow* p = m_pFirstChild; p;) {
        // The next link is read before the delete, since it lies inside the child. The parent link
        // is cut so that the child's destructor cannot reach this half-destroyed window.
        CDDWindow* next = p->m_pNext;
        p->m_pParent = nullptr;
        delete p;
        p = next;
    }
    m_pFirstChild = m_pLastChild = nullptr;
    delete[] m_pszToolTip;
    delete[] m_pszText;
    m_Surface.Release();
    m_Image.Release();
    m_Background.Release();
}

// Deleting is left to the end of the parent's HandleMessage, so a window can close itself from
// within its own WndProc. Without a parent the window is only marked, disabled and hidden, and its
// owner has to delete it.
void CDDWindow::Close()
{
    m_dwState |= DDWS_CLOSED;
    if (m_pParent)
        m_pParent->m_dwState |= DDWS_HASCLOSED;
    SetStyle(m_dwStyle | WS_DISABLED);
    SetStyle(m_dwStyle & ~WS_VISIBLE);
}

// ---- surfaces ----------------------------------------------------------------------------------

void CDDWindow::RestoreSurfaces()
{
    // Only the window's own surface is handled, not its image or background. If it cannot be
    // restored, a new one of the same size takes its place and needs drawing again.
    if (!m_Surface.m_lpSurface)
        return;
    const HRESULT hr = m_Surface.m_lpSurface->Restore();
    if (FAILED(hr)) {
        ReportDDError(hr, "dd_gdi", 414);
        RecreateSurface();
    }
}

void CDDWindow::RecreateSurface()
{
    m_Surface.Release();
    m_Surface.Create(m_rcWindow.right - m_rcWindow.left, m_rcWindow.bottom - m_rcWindow.top);
}

// ---- geometry ----------------------------------------------------------------------------------

void CDDWindow::SetRect(int left, int top, int right, int bottom, bool bRecreateSurface, bool bScale)
{
    if (bScale)
        ScaleRect(&left, &top, &right, &bottom);
    // The window rectangle is relative to the parent, while the client rectangle starts at 0,0.
    // Both use the scaled values, so the surface matches the size on screen.
    m_rcWindow = {left, top, right, bottom};
    m_rcClient = {0, 0, right - left, bottom - top};
    if (bRecreateSurface) {
        // The old picture is lost, so the window needs a Draw afterwards. An empty or reversed
        // rectangle leaves it without a surface, and the drawing methods then skip it.
        m_Surface.Release();
        if (right > left && bottom > top)
            m_Surface.Create(right - left, bottom - top);
    }
}

// Scales origin and size separately, so windows of equal width stay equal wherever they stand. At
// scale 1.5, left 10 and right 30 give left 15, width 30 and right 45.
void CDDWindow::ScaleRect(int* pLeft, int* pTop, int* pRight, int* pBottom) const
{
    if (m_dwState & DDWS_FIXEDCOORDS)
        return;
    const int l = FloatToInt(static_cast<float>(*pLeft) * g_fScreenScaleX);
    const int w = FloatToInt(static_cast<float>(*pRight - *pLeft) * g_fScreenScaleX);
    const int t = FloatToInt(static_cast<float>(*pTop) * g_fScreenScaleY);
    const int h = FloatToInt(static_cast<float>(*pBottom - *pTop) * g_fScreenScaleY);
    *pLeft = l;
    *pRight = l + w;
    *pTop = t;
    *pBottom = t + h;
}

// Only the position is scaled; width and height stay as they are, so the surface remains valid.
// Nothing is redrawn.
void CDDWindow::MoveTo(int x, int y, bool bScale)
{
    if (bScale && !(m_dwState & DDWS_FIXEDCOORDS)) {
        x = FloatToInt(static_cast<float>(x) * g_fScreenScaleX + 0.5f);
        y = FloatToInt(static_cast<float>(y) * g_fScreenScaleY + 0.5f);
    }
    const LONG w = m_rcWindow.right - m_rcWindow.left, h = m_rcWindow.bottom - m_rcWindow.top;
    m_rcWindow = {x, y, x + w, y + h};
}

// Adds the origin of every ancestor in turn: a window at 10,5 in a parent at 100,50 whose own
// parent is at 0,0 starts at 110,55.
RECT CDDWindow::GetScreenRect() const
{
    RECT r = m_rcWindow;
    for (const CDDWindow* p = m_pParent; p; p = p->m_pParent) {
        r.left += p->m_rcWindow.left;
        r.right += p->m_rcWindow.left;
        r.top += p->m_rcWindow.top;
        r.bottom += p->m_rcWindow.top;
    }
    return r;
}

bool CDDWindow::PtInWindow(int x, int y) const
{
    const RECT r = GetScreenRect();
    return x >= r.left && x <= r.right && y >= r.top && y <= r.bottom;
}

CDDWindow* CDDWindow::GetRootWindow()
{
    CDDWindow* p = this;
    while (p->m_pParent)
        p = p->m_pParent;
    return p;
}

// One hidden ancestor is enough to hide the window, whatever its own style says.
bool CDDWindow::IsVisible() const
{
    for (const CDDWindow* p = this; p; p = p->m_pParent)
        if (!(p->m_dwStyle & WS_VISIBLE))
            return false;
    return true;
}

// ---- text and looks ----------------------------------------------------------------------------

void CDDWindow::SetText(const char* pszText)
{
    // Copied before the old text is freed, so passing the window's own Text() works.
    char* p = CopyText(pszText);
    delete[] m_pszText;
    m_pszText = p;
}

void CDDWindow::SetTextInt(int nValue)
{
    // Sixteen bytes hold the longest 32-bit value, -2147483648, with its terminator.
    char sz[16];
    std::snprintf(sz, sizeof(sz), "%d", nValue);
    SetText(sz);
}

// Text that does not fit is cut and still terminated, and a missing text gives an empty string.
// With a null buffer or a size of 0 or less nothing is written.
char* CDDWindow::GetText(char* pszBuffer, int nSize) const
{
    if (!pszBuffer || nSize <= 0)
        return pszBuffer;
    std::snprintf(pszBuffer, static_cast<size_t>(nSize), "%s", m_pszText ? m_pszText : "");
    return pszBuffer;
}

// Reads the leading number, so "12 ab" gives 12; text that does not start with a number gives 0.
int CDDWindow::GetTextInt() const { return m_pszText ? std::atoi(m_pszText) : 0; }

void CDDWindow::SetToolTipText(const char* pszText)
{
    char* p = CopyText(pszText);
    delete[] m_pszToolTip;
    m_pszToolTip = p;
    // The tooltip flag follows the text: setting null also switches the tooltip off.
    if (p)
        EnableToolTip();
    else
        DisableToolTip();
}

char* CDDWindow::GetToolTipText(char* pszBuffer, int nSize)
{
    if (!pszBuffer || nSize <= 0)
        return pszBuffer;
    std::snprintf(pszBuffer, static_cast<size_t>(nSize), "%s", m_pszToolTip ? m_pszToolTip : "");
    return pszBuffer;
}

void CDDWindow::SetColors(COLORREF crText, COLORREF crBack)
{
    m_crText = crText;
    // 0xFFFFFFFF is not a colour but asks for transparency. The background is then filled with the
    // key colour, which keyed blits leave out. Any other value makes the window opaque again.
    if (crBack == 0xFFFFFFFF) {
        m_crBack = kDDTransparentKey;
        SetColorKey(kDDTransparentKey);
    } else {
        m_crBack = crBack;
        m_dwExStyle &= ~WS_EX_TRANSPARENT;
    }
}

// Only surfaces that exist at this moment get the key, so create the surface and load the image
// first.
void CDDWindow::SetColorKey(COLORREF color)
{
    m_dwExStyle |= WS_EX_TRANSPARENT;
    if (m_Image.m_lpSurface)
        m_Image.SetColorKey(color);
    if (m_Surface.m_lpSurface)
        m_Surface.SetColorKey(color);
}

void CDDWindow::SetImage(const char* pszBitmap, int cx, int cy)
{
    m_Image.Release();
    if (!pszBitmap)
        return;
    // The size is used only when both numbers are non-zero; otherwise the picture is loaded
    // without one.
    const BOOL loaded = (cx && cy) ? m_Image.LoadBitmapOfSize(pszBitmap, cx, cy) : m_Image.LoadBitmap(pszBitmap);
    if (!loaded)
        m_Image.Release(); // a missing picture leaves no surface: the window draws its background
}

void CDDWindow::SetBackgroundImage(const char* pszBitmap, int cx, int cy)
{
    m_Background.Release();
    if (!pszBitmap)
        return;
    const BOOL loaded = (cx && cy) ? m_Background.LoadBitmapOfSize(pszBitmap, cx, cy) : m_Background.LoadBitmap(pszBitmap);
    if (!loaded)
        m_Background.Release(); // a missing picture leaves no surface: the window draws its background
}

// Takes a copy, so the source may be released afterwards. A source without a surface just clears
// the image.
void CDDWindow::SetImageFromSurface(CSurface& source, int cx, int cy)
{
    m_Image.Release();
    if (!source.m_lpSurface)
        return;
    if (m_Image.Create(cx, cy))
        m_Image.Blt(nullptr, source, nullptr, DDBLT_WAIT);
}

void CDDWindow::SetFonts(CBitmapFont* pFont, CBitmapFont* pHighlightFont)
{
    // The new fonts are referenced before the old ones are released. If the same font is set
    // again, its count therefore cannot fall to zero in between.
    AddRefBitmapFont(pFont);
    AddRefBitmapFont(pHighlightFont);
    ReleaseBitmapFont(m_pFont);
    ReleaseBitmapFont(m_pHighlightFont);
    m_pFont = pFont;
    m_pHighlightFont = pHighlightFont;
}

// The answer comes from the top of the tree: a child's own m_pFont is not returned while it has a
// parent.
CBitmapFont* CDDWindow::GetFont() { return m_pParent ? m_pParent->GetFont() : m_pFont; }

CDDWindow* CDDWindow::SetStyle(uint32_t dwStyle)
{
    m_dwStyle = dwStyle;
    return this;
}

CDDWindow* CDDWindow::SetExStyle(uint32_t dwExStyle)
{
    m_dwExStyle = dwExStyle;
    return this;
}

// A DC that was handed out must go back through ReleaseDC before the surface is blitted again, as
// DirectDraw keeps the surface locked meanwhile. Null means there is no surface or it gave no DC.
HDC CDDWindow::GetDC()
{
    if (!m_Surface.m_lpSurface)
        return nullptr;
    HDC hdc = nullptr;
    if (FAILED(m_Surface.m_lpSurface->GetDC(&hdc)))
        return nullptr;
    return hdc;
}

void CDDWindow::ReleaseDC(HDC hdc)
{
    if (hdc && m_Surface.m_lpSurface)
        m_Surface.m_lpSurface->ReleaseDC(hdc);
}

// ---- tree --------------------------------------------------------------------------------------

CDDWindow* CDDWindow::AddChild(CDDWindow* pChild)
{
    // The child must not be in another window's list, as its links are overwritten here. It goes
    // last, so it is drawn over its earlier siblings, and from now on this window deletes it.
    if (!pChild)
        return nullptr;
    // Another tree's renumbering that is due is done first, as it came first; this tree's
    // own is done by the one this addition makes due.
    CDDWindow* pTop = GetRootWindow();
    if (g_pZOrderDue && g_pZOrderDue != pTop)
        RenumberDueTree();
    pChild->SetParent(this);
    pChild->m_pNext = nullptr;
    pChild->m_pPrev = m_pLastChild;
    if (m_pLastChild)
        m_pLastChild->m_pNext = pChild;
    else
        m_pFirstChild = pChild;
    m_pLastChild = pChild;
    g_pZOrderDue = pTop;
    return pChild;
}

CDDWindow* CDDWindow::RemoveChild(CDDWindow* pChild)
{
    // A window that is not a direct child is handed back unchanged. Otherwise the caller owns the
    // returned window and has to delete it or add it elsewhere.
    if (!pChild || pChild->m_pParent != this)
        return pChild;
    // Removing renumbers nothing: the window keeps the number it had, and so does the tree.
    RenumberDueTree();
    pChild->SetParent(nullptr);
    if (pChild->m_pPrev)
        pChild->m_pPrev->m_pNext = pChild->m_pNext;
    else
        m_pFirstChild = pChild->m_pNext;
    if (pChild->m_pNext)
        pChild->m_pNext->m_pPrev = pChild->m_pPrev;
    else
        m_pLastChild = pChild->m_pPrev;
    pChild->m_pNext = pChild->m_pPrev = nullptr;
    return pChild;
}

CDDWindow* CDDWindow::SetParent(CDDWindow* pParent)
{
    m_pParent = pParent;
    // Deferred presenting is passed on to a window that joins the tree, but leaving the tree does
    // not clear it. Only this window's flag changes here, not those of its children.
    if (pParent)
        m_dwState |= pParent->m_dwState & DDWS_DEFERPRESENT;
    return this;
}

// Searches depth first, so with duplicate ids the first one in walk order wins. The window itself
// is not tested.
CDDWindow* CDDWindow::FindChild(int nId)
{
    for (CDDWindow* c = m_pFirstChild; c; c = c->m_pNext) {
        if (c->m_nId == nId)
            return c;
        if (CDDWindow* d = c->FindChild(nId))
            return d;
    }
    return nullptr;
}

// Meant for the top of a tree, since this window gets number 0 and counting starts below it.
void CDDWindow::RenumberZOrder()
{
    if (g_pZOrderDue == this)
        g_pZOrderDue = nullptr;
    else
        RenumberDueTree();
    g_nZOrderSequence = 0;
    m_dwZOrder = 0;
    RenumberChildren(1);
}

void CDDWindow::RenumberChildren(uint32_t nDepth)
{
    uint32_t index = 0;
    for (CDDWindow* c = m_pFirstChild; c; c = c->m_pNext) {
        ++index;
        ++g_nZOrderSequence;
        // Depth fills the top 8 bits, place among siblings the next 8 and walk order the low 16,
        // so depth counts first in a comparison. If the top's first child has one child, the top's
        // second child is third in the walk and gets 0x01020003.
        c->m_dwZOrder = (nDepth << 24) | ((index & 0xFF) << 16) | (g_nZOrderSequence & 0xFFFF);
        c->RenumberChildren(nDepth + 1);
    }
}

uint32_t CDDWindow::ZOrder() const
{
    // May renumber the tree even though the method is const, so read a number here and not from
    // m_dwZOrder.
    RenumberDueTree();
    return m_dwZOrder;
}

// ---- focus -------------------------------------------------------------------------------------

void CDDWindow::SetFocus(bool bFocus)
{
    // The flag is set or cleared on the whole path up to the top. Every ancestor of the focused
    // window therefore carries it too.
    m_dwState &= ~DDWS_FOCUS;
    if (m_pParent)
        m_pParent->SetFocus(bFocus);
    if (bFocus)
        m_dwState |= DDWS_FOCUS;
}

CDDWindow* CDDWindow::FindFocus()
{
    for (CDDWindow* c = m_pFirstChild; c; c = c->m_pNext) {
        // Looks below the child before testing it, because ancestors of the focused window also
        // have the flag. The deepest one is the real holder.
        if (CDDWindow* f = c->FindFocus())
            return f;
        if (c->HasFocus())
            return c;
    }
    return nullptr;
}

CDDWindow* CDDWindow::FocusChild(CDDWindow* pStart, uint32_t dwRequiredStyle)
{
    // The old path is cleared first, otherwise two branches of the tree would carry the focus flag
    // at once.
    if (CDDWindow* p = GetRootWindow()->FindFocus()) {
        p->SetFocus(false);
        // The focus frame lies on the old holder's parent surface, so that parent is redrawn to
        // remove it. When the old holder is this window or a direct child, the redraw is left to
        // the caller, as HandleMessage does.
        if (p != this && p->m_pParent != this) {
            if (p->m_pParent)
                p->m_pParent->Draw(true);
            else
                p->Draw(true);
        }
    }
    auto fits = [dwRequiredStyle](CDDWindow* w) {
        return (w->m_dwStyle & dwRequiredStyle) == dwRequiredStyle && !(w->m_dwStyle & WS_DISABLED);
    };
    CDDWindow* found = nullptr;
    // The search runs from pStart to the last sibling and then from the first child, so it wraps
    // round. A null pStart begins at the first child. If nothing fits, the result is null and no
    // window has the focus.
    for (CDDWindow* w = pStart; w && !found; w = w->m_pNext)
        if (fits(w))
            found = w;
    for (CDDWindow* w = m_pFirstChild; w && !found; w = w->m_pNext)
        if (fits(w))
            found = w;
    if (found)
        found->SetFocus(true);
    return found;
}

CDDWindow* CDDWindow::FindAccelerator(char ch)
{
    if (m_pszText) {
        const char* amp = std::strchr(m_pszText, '&');
        // Only the first '&' counts and case matters: "&Quit" answers to 'Q' but not to 'q'. The
        // test of ch keeps a zero character from matching an '&' at the end of the text.
        if (amp && amp[1] == ch && ch)
            return this;
    }
    for (CDDWindow* c = m_pFirstChild; c; c = c->m_pNext)
        if (CDDWindow* f = c->FindAccelerator(ch))
            return f;
    return nullptr;
}

// ---- messages ----------------------------------------------------------------------------------

LRESULT CDDWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const bool mouse = IsMouseMessage(msg);
    // The position is packed as two 16-bit halves in screen coordinates: 0x00640032 means x 50 and
    // y 100.
    const int x = static_cast<int>(static_cast<uint32_t>(lParam) & 0xFFFF);
    const int y = static_cast<int>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF);
    LRESULT r = 0;
    // A non-zero result means the message is handled and ends the search; with 0 it goes on
    // through the tree.
    if (g_pCaptureWnd && mouse)
        r = g_pCaptureWnd->WndProc(msg, wParam, lParam);
    if (IsKeyboardMessage(msg)) {
        CDDWindow* f = FindFocus();
        if (f && (f->m_dwStyle & WS_VISIBLE) && !(f->m_dwStyle & WS_DISABLED))
            r = f->WndProc(msg, wParam, lParam);
    }
    if (!r) {
        for (CDDWindow* c = m_pFirstChild; c;) {
            // Read before the call, because a handler may take the child out of the list.
            CDDWindow* next = c->m_pNext;
            if (!(c->m_dwStyle & WS_DISABLED) && (c->m_dwStyle & WS_VISIBLE) && (!mouse || c->PtInWindow(x, y))) {
                if (msg == WM_LBUTTONDOWN && !c->HasFocus() && (c->m_dwStyle & WS_TABSTOP)) {
                    // A click moves the focus before the child sees the message. The redraw then
                    // shows the new focus frame and removes that of a former direct child.
                    FocusChild(c, WS_TABSTOP);
                    Draw(true);
                }
                r = c->HandleMessage(msg, wParam, lParam);
            } else if (c->IsKindOf("dialog")) {
                r = c->HandleMessage(msg, wParam, lParam);
            }
            if (r)
                break;
            c = next;
        }
    }
    // The window's own turn comes last, only when no child took the message. A top window gets
    // mouse messages wherever the pointer is.
    if (!r && !(m_dwStyle & WS_DISABLED) && (m_dwStyle & WS_VISIBLE) && (!mouse || !m_pParent || PtInWindow(x, y)))
        r = WndProc(msg, wParam, lParam);
    // Closed children are deleted only now, when none of the calls made above into them is still
    // running. RemoveChild comes first because the destructor does not unlink.
    if (m_dwState & DDWS_HASCLOSED) {
        for (CDDWindow* c = m_pFirstChild; c;) {
            CDDWindow* next = c->m_pNext;
            if (c->m_dwState & DDWS_CLOSED) {
                RemoveChild(c);
                delete c;
            }
            c = next;
        }
        m_dwState &= ~DDWS_HASCLOSED;
    }
    return r;
}

LRESULT CDDWindow::WndProc(UINT, WPARAM, LPARAM) { return 0; }

void CDDWindow::Update()
{
    if (!(m_dwStyle & WS_VISIBLE))
        return;
    for (CDDWindow* c = m_pFirstChild; c;) {
        CDDWindow* next = c->m_pNext;
        // A hidden child with DDWS_ALWAYSUPDATE is still called, but this base version returns at
        // once for it. Only a class with its own Update can do work while hidden.
        if ((c->m_dwStyle & WS_VISIBLE) || (c->m_dwState & DDWS_ALWAYSUPDATE))
            c->Update();
        c = next;
    }
}

// ---- drawing -----------------------------------------------------------------------------------

void CDDWindow::Draw(bool bErase)
{
    if (!IsVisible())
        return;
    if (!(m_dwState & DDWS_CONTAINER)) {
        // While this is set, BlitToScreen of the direct children does nothing: they only composite
        // into this surface. The finished picture is then queued once, by the window on which Draw
        // was started.
        m_bDrawing = 1;
        if (bErase)
            DrawBackground();
        DrawContents();
    }
    // Children come after the contents and in list order, so later siblings cover earlier ones.
    // Children of a container are not held back and send their own pictures to the screen.
    for (CDDWindow* c = m_pFirstChild; c; c = c->m_pNext)
        if (c->m_dwStyle & WS_VISIBLE)
            c->Draw(bErase);
    m_bDrawing = 0;
    m_dwState &= ~DDWS_DIRTY;
    CompositeToParent();
    BlitToScreen(false);
}

void CDDWindow::DrawBackground()
{
    if (!m_Surface.m_lpSurface)
        return;
    // The background picture takes the place of the fill colour. For a transparent window without
    // one, the fill is the key colour set by SetColors.
    if (m_Background.m_lpSurface)
        m_Surface.Blt(nullptr, m_Background, nullptr, DDBLT_WAIT);
    else
        m_Surface.Fill(m_crBack);
}

void CDDWindow::DrawContents()
{
    if (!m_pParent || !HasFocus())
        return;
    HDC hdc = m_pParent->GetDC();
    if (!hdc)
        return;
    // The frame is drawn on the parent's surface one pixel outside this window, so this window's
    // own picture does not cover it.
    const RECT r = {m_rcWindow.left - 1, m_rcWindow.top - 1, m_rcWindow.right + 1, m_rcWindow.bottom + 1};
    HBRUSH brush = CreateSolidBrush(0xD5D5D5);
    FrameRect(hdc, &r, brush);
    DeleteObject(brush);
    m_pParent->ReleaseDC(hdc);
}

void CDDWindow::CompositeToParent()
{
    // A container takes no part in compositing, neither as source nor as target.
    if (!m_Surface.m_lpSurface || !m_pParent || (m_pParent->m_dwState & DDWS_CONTAINER) ||
        (m_dwState & DDWS_CONTAINER))
        return;
    if (!m_pParent->m_Surface.m_lpSurface)
        return;
    const DWORD flags = DDBLT_WAIT | ((m_dwExStyle & WS_EX_TRANSPARENT) ? DDBLT_KEYSRC : 0);
    if (m_dwState & DDWS_CLIPPED) {
        RECT dest = m_rcWindow, src = m_rcClient;
        // Without DDWS_CLIPPED the rectangle is used as it stands, and one with a negative edge is
        // only traced, not blitted.
        ClipBlitRects(m_pParent->m_rcClient, &dest, &src);
        if (dest.right > dest.left && dest.bottom > dest.top)
            m_pParent->m_Surface.Blt(&dest, m_Surface, &src, flags);
    } else if (m_rcWindow.left < 0 || m_rcWindow.top < 0 || m_rcWindow.right < 0 || m_rcWindow.bottom < 0) {
        TracePrint(1, "****BADRECT %d %d %d %d", static_cast<int>(m_rcWindow.top), static_cast<int>(m_rcWindow.bottom),
                    static_cast<int>(m_rcWindow.left), static_cast<int>(m_rcWindow.right));
    } else {
        RECT dest = m_rcWindow, src = m_rcClient;
        m_pParent->m_Surface.Blt(&dest, m_Surface, &src, flags);
    }
    // The parent's picture has changed but has not yet been passed further up, so the dirty mark
    // moves from this window to the parent.
    m_pParent->m_dwState |= DDWS_DIRTY;
    m_dwState &= ~DDWS_DIRTY;
}

void CDDWindow::BlitToScreen(bool bOnce)
{
    if (!g_bScreenReady || (m_dwState & DDWS_CONTAINER) || (m_pParent && m_pParent->m_bDrawing))
        return;
    if (!m_Surface.m_lpSurface)
        return;
    // Client coordinates serve as the source because the surface has exactly the window's size.
    RECT dest = GetScreenRect(), src = m_rcClient;
    const DWORD flags = DDBLT_WAIT | ((m_dwExStyle & WS_EX_TRANSPARENT) ? DDBLT_KEYSRC : 0);
    if (m_dwState & DDWS_CLIPPED) {
        const RECT screen = {0, 0, g_nScreenWidth, g_nScreenHeight};
        ClipBlitRects(screen, &dest, &src);
        if (dest.right <= dest.left || dest.bottom <= dest.top)
            return;
    }
    if (bOnce)
        QueueScreenBlitOnce(&dest, m_Surface.m_lpSurface, &src, flags, nullptr);
    else
        QueueScreenBlit(&dest, m_Surface.m_lpSurface, &src, flags, nullptr);
    m_dwState &= ~DDWS_DIRTY;
    PresentScreen();
}

// A deferred window leaves its blits in the queue, so several redraws can be shown together by a
// later UpdateScreen.
void CDDWindow::PresentScreen()
{
    if (HasQueuedBlits() && !(m_dwState & DDWS_DEFERPRESENT))
        UpdateScreen();
}

void CDDWindow::DeferPresent()
{
    m_dwState |= DDWS_DEFERPRESENT;
    for (CDDWindow* c = m_pFirstChild; c; c = c->m_pNext)
        c->DeferPresent();
}

void CDDWindow::Invalidate(const RECT*, bool bErase)
{
    // The rectangle argument is not used: the whole window area is redrawn.
    const RECT r = GetScreenRect();
    // The mask reaches only the top window's own comparison; below it, RedrawOverlapping compares
    // whole numbers.
    const uint32_t mask = (m_dwStyle & WS_VISIBLE) ? 0xFFFFu : 0xFFFFFFFFu;
    GetRootWindow()->RedrawOverlapping(r, ZOrder(), bErase, mask);
}

void CDDWindow::RedrawOverlapping(const RECT& rect, uint32_t dwKey, bool bErase, uint32_t dwMask)
{
    RenumberDueTree();
    if (!(m_dwStyle & WS_VISIBLE))
        return;
    const RECT v = GetScreenRect();
    // Edges that merely touch do not count as overlap. A window outside the area ends the search
    // for its whole subtree.
    if (!(v.left < rect.right && rect.left < v.right && v.top < rect.bottom && rect.top < v.bottom))
        return;
    // A number at or above the key means the window itself or one that ranks over it. Draw covers
    // its children too, so the walk stops here; lower windows are left alone and only their
    // children are tested.
    if (static_cast<int32_t>(m_dwZOrder & dwMask) >= static_cast<int32_t>(dwKey & dwMask)) {
        Draw(bErase);
        return;
    }
    for (CDDWindow* c = m_pFirstChild; c; c = c->m_pNext)
        c->RedrawOverlapping(rect, dwKey, bErase, 0xFFFFFFFFu);
}
