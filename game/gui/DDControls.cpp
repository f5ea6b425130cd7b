// The simple controls of the toolkit.
#include "DDControls.h"

#include "shell/SoundEngine.h"

#include "win/gdi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

// Paints the controls and handles their input. For buttons and edit fields, WndProc turns a
// message into a state change, asks for a redraw with RedrawControl and reports to the parent
// through WM_COMMAND; DrawContents later paints that state onto the control's own surface. Mouse
// input depends on g_pCaptureWnd: the control that saw the button go down takes it, and moves and
// the button-up count only while it still holds it. Toggles reuse the button's message code and
// override Release and the painting. g_pFocusEdit is shared by the edit fields and maintained by
// CDDEdit::SetFocus and the destructor.
CDDEdit* g_pFocusEdit = nullptr;

namespace {

LPARAM ControlParam(CDDWindow* p) { return reinterpret_cast<LPARAM>(p); }

// Packs the code into the high word and the id into the low word, as WM_COMMAND expects: code
// 0x300 with id 5 gives 0x03000005. The mask keeps a negative id from spilling into the code.
WPARAM CommandParam(int nCode, int nId)
{
    return static_cast<WPARAM>((static_cast<uint32_t>(nCode) << 16) | (static_cast<uint32_t>(nId) & 0xFFFF));
}

// GetKeyState reports "down" in the high bit; the low bit is the toggle state, so testing the
// whole value for nonzero would be wrong.
bool ShiftDown() { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }

// Takes the low word without sign extension, so the result lies in 0..65535.
int MouseX(LPARAM lParam) { return static_cast<int>(static_cast<uint32_t>(lParam) & 0xFFFF); }
int MouseY(LPARAM lParam) { return static_cast<int>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF); }

} // namespace

// ---- drawing helpers ---------------------------------------------------------------------------

void DrawBox(CSurface* pSurface, int x1, int y1, int x2, int y2, COLORREF color)
{
    if (!pSurface)
        return;
    // Negative coordinates are pulled to 0 before the corners are put in order, so callers may
    // pass corners either way round: x1 = 74, x2 = 1 fills from 1 to 74. Draw3DFrame relies on
    // this for its bottom edge.
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::max(x2, 0);
    y2 = std::max(y2, 0);
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    pSurface->FillBox(x1, y1, x2, y2, color);
}

// Light falls from the top left: left and top edges are light, right and bottom dark, and bSunken
// swaps the two. The right and bottom of r are exclusive, hence the -1 on those edges.
void Draw3DFrame(CSurface* pSurface, RECT r, bool bSunken, bool bDouble)
{
    COLORREF light = 0xD5D5D5, dark = 0x353535;
    if (bSunken)
        std::swap(light, dark);
    DrawBox(pSurface, r.left, r.top, r.left, r.bottom - 1, light);
    DrawBox(pSurface, r.left, r.top, r.right - 1, r.top, light);
    DrawBox(pSurface, r.right - 1, r.top, r.right - 1, r.bottom - 1, dark);
    // Stops at left + 1 so that the bottom left pixel keeps the colour of the left edge.
    DrawBox(pSurface, r.right - 1, r.bottom - 1, r.left + 1, r.bottom - 1, dark);
    if (bDouble) {
        // The inner ring lies one pixel further in and has the same grey whether raised or sunken.
        // For a 75 by 25 button it runs along x = 1 and 73, y = 1 and 23.
        const int l = r.left + 1, t = r.top + 1, rr = r.right - 2, b = r.bottom - 2;
        DrawBox(pSurface, l, t, l, b, 0x636363);
        DrawBox(pSurface, l, t, rr, t, 0x636363);
        DrawBox(pSurface, rr, t, rr, b, 0x636363);
        DrawBox(pSurface, l, b, rr, b, 0x636363);
    }
}

// Unlike DrawBox, this takes a raw pixel value in the surface's own format, not a COLORREF. A null
// pRect fills the whole surface.
void FillRectPixel(CSurface* pSurface, const RECT* pRect, DWORD dwValue)
{
    if (!pSurface || !pSurface->m_lpSurface)
        return;
    DDBLTFX fx = {};
    fx.dwSize = sizeof(fx);
    fx.dwFillColor = dwValue;
    RECT r = pRect ? *pRect : pSurface->GetRect();
    // An empty or inverted rectangle is not a valid Blt target, so it is dropped here.
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    pSurface->m_lpSurface->Blt(&r, nullptr, nullptr, DDBLT_WAIT | DDBLT_COLORFILL, &fx);
}

void DrawWindowText(CSurface* pSurface, CBitmapFont* pFont, const char* pszText, RECT* pRect, uint32_t dwFlags)
{
    if (!pszText)
        return;
    DrawFontText(pFont, pSurface, pszText, static_cast<int>(std::strlen(pszText)), pRect, dwFlags);
}

// LineTo leaves out the end point: a line from x = 0 to x = 10 paints pixels 0 to 9.
void DrawLine(HDC hdc, int x1, int y1, int x2, int y2)
{
    MoveToEx(hdc, x1, y1, nullptr);
    LineTo(hdc, x2, y2);
}

// ---- static ------------------------------------------------------------------------------------

CDDStatic::CDDStatic(int left, int top, int right, int bottom, const char* psz, uint32_t dwStyle)
{
    InitStatic(left, top, right, bottom, psz, dwStyle);
}

CDDStatic::CDDStatic(const RECT* r, const char* psz, uint32_t dwStyle)
{
    InitStatic(r->left, r->top, r->right, r->bottom, psz, dwStyle);
}

// The rectangle has to be set first, because SetImage is given the client size. The same psz
// argument is a bitmap name or a caption, depending on dwStyle.
void CDDStatic::InitStatic(int left, int top, int right, int bottom, const char* psz, uint32_t dwStyle)
{
    SetRect(left, top, right, bottom, true, true);
    ApplyControlStyle(this, 1);
    m_dwStyle = dwStyle;
    // SS_BITMAP is a value of several bits that shares bits with other static types, so all of
    // them must match; SS_RIGHT alone would pass a plain nonzero test.
    if ((dwStyle & SS_BITMAP) == SS_BITMAP)
        SetImage(psz, m_rcClient.right, m_rcClient.bottom);
    else
        SetText(psz);
}

CDDStatic::~CDDStatic() { m_Image.Release(); }

void CDDStatic::DrawContents()
{
    // A style with both low bits set paints nothing. SS_BITMAP has only one of them and gets
    // through.
    if (!m_Surface.m_lpSurface || (m_dwStyle & 3) == 3)
        return;
    if ((m_dwStyle & SS_BITMAP) == SS_BITMAP) {
        if (m_Image.m_lpSurface)
            m_Surface.Blt(nullptr, m_Image, nullptr, DDBLT_WAIT);
        return;
    }
    if (!m_pszText)
        return;
    uint32_t flags = 0x10;
    // SS_CENTER wins over SS_RIGHT, and SS_CENTERIMAGE is added independently: SS_CENTER with
    // SS_CENTERIMAGE ends as 0x15.
    if (m_dwStyle & SS_CENTER)
        flags |= 1;
    else if (m_dwStyle & SS_RIGHT)
        flags |= 2;
    if (m_dwStyle & SS_CENTERIMAGE)
        flags |= 4;
    RECT r = m_rcClient;
    DrawWindowText(&m_Surface, m_pFont, m_pszText, &r, flags);
}

CDDGroupBox::CDDGroupBox(const RECT* r, const char* pszCaption, uint32_t dwStyle) : CDDStatic(r, pszCaption, dwStyle)
{
    SetColors(g_ControlStyles[6].crText, 0xFFFFFFFF);
}

void CDDGroupBox::DrawContents()
{
    if (!m_pszText || !m_Surface.m_lpSurface)
        return;
    const SIZE s = MeasureFontText(m_pFont, m_pszText);
    const int w = s.cx, h = s.cy, W = m_rcClient.right, H = m_rcClient.bottom;
    // The frame is inset by half the text height, so its top edge runs through the middle of the
    // caption. With a caption of 40 by 16 in a box of 200 by 100, the frame spans 8,8 to 192,92
    // and the strip 16,0 to 56,16.
    Draw3DFrame(&m_Surface, RECT{h / 2, h / 2, W - h / 2, H - h / 2}, false, false);
    RECT strip = {h, 0, h + w, h};
    // Wipes the piece of frame behind the caption, so it must come after the frame and before the
    // text.
    m_Surface.FillRect(strip, m_crBack);
    DrawWindowText(&m_Surface, m_pFont, m_pszText, &strip, 0);
}

// ---- push button -------------------------------------------------------------------------------

CDDButton::CDDButton(int x, int y, const char* psz, int nId, uint32_t dwStyle)
    : CDDStatic(x, y, x + 75, y + 25, psz, dwStyle)
{
    Init(dwStyle, nId, psz);
}

CDDButton::CDDButton(int left, int top, int right, int bottom, const char* psz, int nId, uint32_t dwStyle)
    : CDDStatic(left, top, right, bottom, psz, dwStyle)
{
    Init(dwStyle, nId, psz);
}

CDDButton::CDDButton(const RECT* r, const char* psz, int nId, uint32_t dwStyle) : CDDStatic(r, psz, dwStyle)
{
    Init(dwStyle, nId, psz);
}

// Runs after the CDDStatic constructor, which has already set the client size that the bitmap
// width is computed from.
void CDDButton::Init(uint32_t dwStyle, int nId, const char* psz)
{
    m_dwStyle |= dwStyle;
    m_dwState = 0;
    m_nId = nId;
    if (dwStyle & BS_BITMAP) {
        // The bitmap is a row of button-sized cells: normal, pressed and, when both bits of 5 are
        // set, disabled. A button 32 wide asks for an image of 64 or 96.
        const int cells = (dwStyle & 5) == 5 ? 3 : 2;
        SetImage(psz, cells * m_rcClient.right, m_rcClient.bottom);
    } else {
        ApplyControlStyle(this, 2);
    }
    SetFonts(m_pFont, g_pDDFonts[3]);
}

// Tells the parent, if there is one. lParam carries the CDDWindow pointer where Win32 would pass a
// window handle.
void CDDButton::Notify(int nCode)
{
    if (m_pParent)
        DDSendMessage(m_pParent, WM_COMMAND, CommandParam(nCode, m_nId), ControlParam(this));
}

// Hook for user input only: WndProc calls it for keys and mouse, so a BM_SETSTATE sent by the
// program makes no sound. The sound belongs to letting go, not to pressing.
void CDDButton::OnPress(bool bDown)
{
    if (!bDown)
        PlaySoundEffect(0);
}

void CDDButton::Press()
{
    m_dwState |= DDWS_PRESSED;
    RedrawControl(this);
    if (m_dwStyle & BS_NOTIFY)
        Notify(BN_HILITE);
}

// This is the click itself. BN_CLICKED goes out whatever the style, after the optional
// BN_UNHILITE, and the pressed bit is already clear when the parent hears of either.
void CDDButton::Release()
{
    m_dwState &= ~DDWS_PRESSED;
    RedrawControl(this);
    if (m_dwStyle & BS_NOTIFY)
        Notify(BN_UNHILITE);
    Notify(BN_CLICKED);
}

void CDDButton::DrawContents()
{
    if (!m_Surface.m_lpSurface)
        return;
    const int W = m_rcClient.right, H = m_rcClient.bottom;
    if (m_dwStyle & BS_BITMAP) {
        if (m_Image.m_lpSurface) {
            // The cell count is read back from the loaded image, and max keeps a zero-width button
            // from dividing by zero.
            const int cells = m_Image.GetRect().right / std::max(W, 1);
            // Pressed takes precedence over disabled, and a disabled button whose image has only
            // two cells shows the normal one.
            int shift = 0;
            if (IsPressed())
                shift = 1;
            else if ((m_dwStyle & WS_DISABLED) && cells >= 3)
                shift = 2;
            RECT src = {shift * W, 0, shift * W + W, H};
            RECT dest = m_rcClient;
            m_Surface.Blt(&dest, m_Image, &src, DDBLT_WAIT);
        }
    } else {
        Draw3DFrame(&m_Surface, m_rcClient, IsPressed(), true);
        // While pressed, the text moves one pixel right and down: on a 75 by 25 button its
        // rectangle goes from 2,2-73,23 to 3,3-74,24.
        const int p = IsPressed() ? 1 : 0;
        RECT r = {2 + p, 2 + p, W - 2 + p, H - 2 + p};
        DrawWindowText(&m_Surface, (m_dwStyle & WS_DISABLED) ? m_pHighlightFont : m_pFont, m_pszText, &r, 0x25);
    }
    // Calls past CDDStatic::DrawContents, which would paint the caption or picture a second time.
    CDDWindow::DrawContents();
}

// A key counts only with the focus, and then only if it is space, return or this button's
// accelerator. The range check comes before the cast because a larger key code would be cut down
// to some other character.
bool CDDButton::TakesKey(WPARAM key)
{
    if (!HasFocus())
        return false;
    if (key == VK_SPACE || key == VK_RETURN)
        return true;
    return key < 256 && FindAccelerator(static_cast<char>(key)) == this;
}

// Returns m_nId for a message the button takes and 0 for one it leaves alone, so an id of 0 makes
// the two look the same.
LRESULT CDDButton::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    // State 0 goes through Release and therefore counts as a click, while in Win32 this message
    // changes only the highlight.
    case BM_SETSTATE:
        if (wParam)
            Press();
        else
            Release();
        return m_nId;
    case WM_KEYDOWN:
        if (!TakesKey(wParam))
            return 0;
        OnPress(true);
        DDSendMessage(this, BM_SETSTATE, 1, 0);
        return m_nId;
    case WM_KEYUP:
        if (!TakesKey(wParam))
            return 0;
        OnPress(false);
        DDSendMessage(this, BM_SETSTATE, 0, 0);
        return m_nId;
    case WM_LBUTTONDOWN:
    // Windows sends this in place of the second button-down of a quick pair; without the case,
    // every second fast click would be lost.
    case WM_LBUTTONDBLCLK:
        g_pCaptureWnd = this;
        OnPress(true);
        DDSendMessage(this, BM_SETSTATE, 1, 0);
        return m_nId;
    case WM_MOUSEMOVE:
        if (g_pCaptureWnd == this) {
            const bool inside = PtInWindow(MouseX(lParam), MouseY(lParam));
            // Redraws only when the cursor crosses the edge. The bit is changed directly instead
            // of through Press and Release, so dragging in and out sends the parent nothing.
            if (inside != IsPressed()) {
                if (inside)
                    m_dwState |= DDWS_PRESSED;
                else
                    m_dwState &= ~DDWS_PRESSED;
                RedrawControl(this);
            }
        }
        return m_nId;
    case WM_LBUTTONUP:
        if (g_pCaptureWnd == this) {
            // Capture is given up before OnPress and the click, so code run from them finds it
            // free.
            g_pCaptureWnd = nullptr;
            m_dwState &= ~DDWS_PRESSED;
            OnPress(false);
            RedrawControl(this);
            // Letting go outside cancels the click. m_nId is read after this send, so the button
            // must outlive its own BN_CLICKED handler.
            if (PtInWindow(MouseX(lParam), MouseY(lParam)))
                DDSendMessage(this, BM_SETSTATE, 0, 0);
        }
        return m_nId;
    default:
        return 0;
    }
}

// ---- edit field --------------------------------------------------------------------------------

CDDEdit::CDDEdit(int left, int top, int right, int bottom, const char* pszText, int nId, int nMaxLength)
{
    SetRect(left, top, right, bottom, true, true);
    Init(pszText, nId, nMaxLength);
}

CDDEdit::CDDEdit(const RECT* r, const char* pszText, int nId, int nMaxLength)
{
    SetRect(r->left, r->top, r->right, r->bottom, true, true);
    Init(pszText, nId, nMaxLength);
}

void CDDEdit::Init(const char* pszText, int nId, int nMaxLength)
{
    m_nId = nId;
    ApplyControlStyle(this, 5);
    // The starting text is not checked against nMaxLength; the limit is applied when characters
    // are typed.
    SetText(pszText);
    m_nMaxLength = nMaxLength;
    SetFonts(m_pFont, g_pDDFonts[3]);
}

// Without this, IsEditFocused would follow a pointer to a destroyed field.
CDDEdit::~CDDEdit()
{
    if (g_pFocusEdit == this)
        g_pFocusEdit = nullptr;
}

// The pointer alone is not enough, since a field can be hidden or disabled while g_pFocusEdit
// still names it.
bool IsEditFocused()
{
    return g_pFocusEdit && g_pFocusEdit->HasFocus() && (g_pFocusEdit->m_dwStyle & WS_VISIBLE) &&
           !(g_pFocusEdit->m_dwStyle & WS_DISABLED);
}

void CDDEdit::SetFocus(bool bFocus)
{
    CDDWindow::SetFocus(bFocus);
    if (bFocus)
        g_pFocusEdit = this;
    else if (g_pFocusEdit == this)
        g_pFocusEdit = nullptr;
}

// Masked or not, the result is as long as m_pszText. MeasureRange and DrawContents depend on that
// when they use text indexes in it.
std::string CDDEdit::ShownText() const
{
    if (!m_pszText) return std::string();
    return m_bMasked ? std::string(std::strlen(m_pszText), '*') : std::string(m_pszText);
}

int CDDEdit::TextLength() const { return m_pszText ? static_cast<int>(std::strlen(m_pszText)) : 0; }

// Pixel width of the characters from nFrom up to but not including nTo, measured on the shown text
// so that a masked field is laid out by its stars. Out of range indexes are clamped, and an empty
// range gives 0.
int CDDEdit::MeasureRange(int nFrom, int nTo)
{
    const int len = TextLength();
    nFrom = std::clamp(nFrom, 0, len);
    nTo = std::clamp(nTo, 0, len);
    if (!m_pszText || nTo <= nFrom)
        return 0;
    SIZE s = {0, 0};
    const std::string shown = ShownText();
    MeasureFontText(m_pFont, shown.c_str() + nFrom, nTo - nFrom, &s);
    return s.cx;
}

void CDDEdit::MeasureSelection()
{
    m_nSelStartX = MeasureRange(0, m_nSelStart);
    m_nSelEndX = MeasureRange(0, m_nSelEnd);
}

void CDDEdit::SetSel(int nStart, int nEnd)
{
    if (nStart > nEnd) {
        std::swap(nStart, nEnd);
        std::swap(m_nSelStartX, m_nSelEndX);
    }
    const int len = TextLength();
    m_nSelStart = std::clamp(nStart, 0, len);
    m_nSelEnd = std::clamp(nEnd, 0, len);
    // Gets nEnd unclamped, so a move past either end still beeps: with "abc" and the caret at 3,
    // VK_RIGHT asks for 4,4, the selection becomes 3,3 and the caret stays at 3.
    SetCaret(nEnd);
}

void CDDEdit::GetSel(int* pStart, int* pEnd) const
{
    if (pStart)
        *pStart = m_nCaret;
    if (pEnd)
        *pEnd = m_nCaret;
}

// Moves the caret and asks for a redraw even if the position is unchanged. An index outside the
// text is clamped, beeps and returns false.
bool CDDEdit::SetCaret(int nPos)
{
    bool ok = true;
    if (nPos < 0) {
        nPos = 0;
        ok = false;
    } else if (nPos > TextLength()) {
        nPos = TextLength();
        ok = false;
    }
    if (!ok)
        MessageBeep(MB_OK);
    m_nCaret = nPos;
    RedrawControl(this);
    return ok;
}

void CDDEdit::ClampSelection()
{
    // The caption may have been replaced since the selection was made.
    const int len = TextLength();
    m_nSelStart = std::clamp(m_nSelStart, 0, len);
    // Uses the start just clamped as lower bound, which keeps start <= end: with 4 characters
    // left, 2..6 becomes 2..4 and 5..6 becomes 4..4.
    m_nSelEnd = std::clamp(m_nSelEnd, m_nSelStart, len);
}

void CDDEdit::ReplaceText(const std::string& text) { SetText(text.c_str()); }

// As in Win32, EN_UPDATE comes before the redraw and EN_CHANGE after it. The parent is tested
// again because the first handler may have detached the field.
void CDDEdit::Changed()
{
    if (m_pParent)
        DDSendMessage(m_pParent, WM_COMMAND, CommandParam(EN_UPDATE, m_nId), ControlParam(this));
    RedrawControl(this);
    if (m_pParent)
        DDSendMessage(m_pParent, WM_COMMAND, CommandParam(EN_CHANGE, m_nId), ControlParam(this));
}

int CDDEdit::InsertChar(int ch)
{
    // Control characters stop here. Backspace, for one, also arrives as WM_CHAR, but it is handled
    // as a key.
    if (ch < 32 || ch > 255)
        return 0;
    std::string text = m_pszText ? m_pszText : "";
    ClampSelection();
    // Typing replaces the selection, and the limit is tested on what remains. With a limit of 5
    // and "hello" selected 1..3, typing a leaves "hlo", then "halo" with the caret at 2.
    if (m_nSelStart != m_nSelEnd) {
        text.erase(static_cast<size_t>(m_nSelStart), static_cast<size_t>(m_nSelEnd - m_nSelStart));
        m_nCaret = m_nSelStart;
        m_nSelEnd = m_nSelStart;
    }
    const int len = static_cast<int>(text.size());
    m_nCaret = std::clamp(m_nCaret, 0, len);
    // Overwriting needs a character under the caret, so at the end of the text both modes insert.
    // Overwriting does not lengthen the text and skips the limit.
    if (m_bInsert || m_nCaret >= len) {
        // Still too long, but the selection may already be cut from the copy, so the copy is
        // stored before refusing. A limit of 0 refuses every insertion.
        if (len >= m_nMaxLength) {
            ReplaceText(text);
            return 0;
        }
        text.insert(static_cast<size_t>(m_nCaret), 1, static_cast<char>(ch));
    } else {
        text[static_cast<size_t>(m_nCaret)] = static_cast<char>(ch);
    }
    ReplaceText(text);
    ++m_nCaret;
    Changed();
    return 1;
}

// A selection takes precedence and nPos is then ignored. Otherwise an index outside the text beeps
// and changes nothing: backspace at the start passes -1, delete at the end passes the length.
bool CDDEdit::DeleteChar(int nPos)
{
    std::string text = m_pszText ? m_pszText : "";
    ClampSelection();
    if (m_nSelStart != m_nSelEnd) {
        text.erase(static_cast<size_t>(m_nSelStart), static_cast<size_t>(m_nSelEnd - m_nSelStart));
        m_nCaret = m_nSelStart;
        m_nSelEnd = m_nSelStart;
    } else {
        if (nPos < 0 || nPos >= static_cast<int>(text.size())) {
            MessageBeep(MB_OK);
            return false;
        }
        text.erase(static_cast<size_t>(nPos), 1);
    }
    ReplaceText(text);
    Changed();
    return true;
}

// Finds the character boundary nearest to x and, as a side effect, stores its pixel offset as the
// selection's end or start.
int CDDEdit::CharFromPixel(int x, bool bEnd)
{
    const RECT screen = GetScreenRect();
    x = std::clamp(x, static_cast<int>(screen.left), static_cast<int>(screen.right)) - screen.left;
    const int len = TextLength();
    int best = 0, bestDist = 0x7FFFFFFF, bestPx = 0;
    for (int i = 0; i <= len; ++i) {
        const int px = MeasureRange(0, i);
        const int d = std::abs(px - x);
        // A tie goes to the later boundary: with characters 10 wide, x = 14 gives index 1 and x =
        // 15 gives 2. The loop includes len, the place after the last character.
        if (d <= bestDist) {
            bestDist = d;
            best = i;
            bestPx = px;
        }
    }
    if (bEnd)
        m_nSelEndX = bestPx;
    else
        m_nSelStartX = bestPx;
    return best;
}

LRESULT CDDEdit::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_CHAR:
        return InsertChar(static_cast<int>(wParam)) ? m_nId : 0;
    case EM_GETSEL:
        GetSel(reinterpret_cast<int*>(wParam), reinterpret_cast<int*>(lParam));
        return m_nId;
    case EM_SETSEL:
        SetSel(static_cast<int>(wParam), static_cast<int>(lParam));
        return m_nId;
    case EM_LIMITTEXT:
        SetLimitText(static_cast<int>(wParam));
        return 0;
    case WM_KEYDOWN: {
        if (!HasFocus())
            return 0;
        const int caret = m_nCaret;
        switch (wParam) {
        case VK_LEFT:
            m_bMouseSelect = 0;
            if (ShiftDown()) {
                // Typing moves the caret but leaves an empty selection behind, so it is first
                // brought to the caret. After typing "abc" the selection is still 0..0; with this
                // step Shift+Left gives 2..3.
                if (m_nSelStart == m_nSelEnd)
                    m_nSelStart = m_nSelEnd = caret;
                m_nSelStart = std::max(caret - 1, 0);
                // Has to precede SetCaret, whose redraw uses the pixel offsets.
                MeasureSelection();
                SetCaret(caret - 1);
            } else {
                SetSel(caret - 1, caret - 1);
            }
            return m_nId;
        case VK_RIGHT:
            m_bMouseSelect = 0;
            if (ShiftDown()) {
                if (m_nSelStart == m_nSelEnd)
                    m_nSelStart = m_nSelEnd = caret;
                m_nSelEnd = std::min(caret + 1, TextLength());
                MeasureSelection();
                SetCaret(caret + 1);
            } else {
                SetSel(caret + 1, caret + 1);
            }
            return m_nId;
        case VK_HOME:
            SetSel(0, 0);
            return m_nId;
        case VK_END:
            SetSel(TextLength(), TextLength());
            return m_nId;
        case VK_INSERT:
            m_bInsert = !m_bInsert;
            RedrawControl(this);
            return m_nId;
        case VK_DELETE:
            DeleteChar(caret);
            RedrawControl(this);
            return m_nId;
        case VK_BACK:
            if (DeleteChar(caret - 1))
                SetSel(caret - 1, caret - 1);
            return m_nId;
        default:
            if (wParam >= VK_F1 && wParam <= VK_F12)
                return 0;
            // Tab, return and escape lie below 0x20 and are left to others, as are F1 to F12.
            // Remaining keys are claimed even though nothing happens here, because their text
            // arrives as WM_CHAR.
            if (wParam < 0x20)
                return 0;
            return m_nId;
        }
    }
    case WM_KEYUP:
        return (HasFocus() && wParam >= 0x20) ? m_nId : 0;
    case WM_LBUTTONDOWN: {
        g_pCaptureWnd = this;
        m_bMouseSelect = 1;
        const int i = CharFromPixel(MouseX(lParam), false);
        // CharFromPixel has set only the start offset; copying it makes the selection empty in
        // pixels as well as in indexes.
        m_nSelEndX = m_nSelStartX;
        m_nSelStart = m_nSelEnd = i;
        SetCaret(i);
        return m_nId;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP: {
        if (g_pCaptureWnd != this)
            return 0;
        if (msg == WM_LBUTTONUP)
            g_pCaptureWnd = nullptr;
        const int startPx = m_nSelStartX;
        const int i = CharFromPixel(MouseX(lParam), true);
        if (i > m_nSelStart) {
            m_nSelEnd = i;
        } else {
            m_nSelEndX = startPx;
            CharFromPixel(MouseX(lParam), false);
            m_nSelEnd = m_nSelStart;
            m_nSelStart = i;
            m_nSelEndX = MeasureRange(0, m_nSelEnd);
        }
        RedrawControl(this);
        return m_nId;
    }
    case WM_LBUTTONDBLCLK:
        // Selects the whole text and leaves the caret where it is. Capture is not taken, so moving
        // the mouse afterwards does not alter the selection.
        m_nSelStart = 0;
        m_nSelEnd = TextLength();
        MeasureSelection();
        RedrawControl(this);
        return m_nId;
    default:
        return 0;
    }
}

void CDDEdit::DrawContents()
{
    if (!m_Surface.m_lpSurface)
        return;
    const int W = m_rcClient.right, H = m_rcClient.bottom;
    const int len = TextLength();
    // The text can change without the caret or scroll position being touched, so both are brought
    // back into range before use.
    m_nCaret = std::clamp(m_nCaret, 0, len);
    m_nFirstVisible = std::clamp(m_nFirstVisible, 0, len);
    // Scrolls just far enough to show the caret, leaving 4 pixels on each side. With W = 100,
    // characters 10 wide and the caret at 12, m_nFirstVisible stops at 3, since 90 fits into 92.
    if (m_nCaret < m_nFirstVisible)
        m_nFirstVisible = m_nCaret;
    else
        while (m_nFirstVisible < m_nCaret && MeasureRange(m_nFirstVisible, m_nCaret) > W - 8)
            ++m_nFirstVisible;
    RECT area = {4, 2, W - 4, H - 2};
    if (HasFocus() && m_nSelStart != m_nSelEnd) {
        // The stored offset counts from the start of the text, so the scrolled-off part is
        // subtracted: with characters 10 wide, first visible 3 and selection 5..7, the bar runs
        // from 24 to 44. It is filled before the text, which would otherwise be covered.
        const int x = 4 + m_nSelStartX - MeasureRange(0, m_nFirstVisible);
        RECT sel = {x, 2, x + MeasureRange(m_nSelStart, m_nSelEnd), H - 6};
        FillRectPixel(&m_Surface, &sel, 255);
    }
    if (m_pszText)
        DrawWindowText(&m_Surface, (m_dwStyle & WS_DISABLED) ? m_pHighlightFont : m_pFont,
                       ShownText().c_str() + m_nFirstVisible, &area, 4);
    Draw3DFrame(&m_Surface, m_rcClient, true, true);
    if (HasFocus()) {
        const int lineHeight = m_pFont ? m_pFont->m_nHeight : 0;
        int x = 4 + MeasureRange(m_nFirstVisible, m_nCaret);
        if (len == 0)
            x = 4 + MeasureFontText(m_pFont, "x").cx;
        if (m_bInsert) {
            DrawBox(&m_Surface, x, 2, x, 2 + lineHeight, m_crText);
        } else {
            // In overwrite mode the caret is a line under the character it would replace, or as
            // wide as a space at the end of the text.
            const int w = m_nCaret < len ? MeasureRange(m_nCaret, m_nCaret + 1) : MeasureFontText(m_pFont, " ").cx;
            DrawBox(&m_Surface, x, 2 + lineHeight, x + std::max(w - 1, 0), 2 + lineHeight, m_crText);
        }
    }
    CDDWindow::DrawContents();
}

// ---- toggles -----------------------------------------------------------------------------------

void GetDefaultRadioPart(DDPartInfo* p)
{
    std::snprintf(p->szBitmap, sizeof(p->szBitmap), "%s", "radiobtn.bmp");
    p->nWidth = 14;
    p->nHeight = 13;
}

void GetDefaultCheckPart(DDPartInfo* p)
{
    std::snprintf(p->szBitmap, sizeof(p->szBitmap), "%s", "checkbox.bmp");
    p->nWidth = 12;
    p->nHeight = 11;
}

DDPartFn g_pfnRadioPart = GetDefaultRadioPart;
DDPartFn g_pfnCheckPart = GetDefaultCheckPart;

CDDToggle::CDDToggle(int left, int top, int right, int bottom, const char* pszCaption, int nId, const char* pszBitmap)
    : CDDButton(left, top, right, bottom, pszCaption, nId, WS_VISIBLE | BS_DEFPUSHBUTTON)
{
    // The derived classes pass null here and call SetBitmap themselves once the base is built.
    if (pszBitmap)
        SetBitmap(pszBitmap, 14, 13);
}

CDDToggle::CDDToggle(const RECT* r, const char* pszCaption, int nId, const char* pszBitmap)
    : CDDButton(r, pszCaption, nId, WS_VISIBLE | BS_DEFPUSHBUTTON)
{
    if (pszBitmap)
        SetBitmap(pszBitmap, 14, 13);
}

// Expects five cells side by side, so a width of 14 asks for an image of 70. A size of 0 stands
// for the control's own client size.
void CDDToggle::SetBitmap(const char* pszBitmap, int nCellWidth, int nCellHeight)
{
    m_nCellWidth = nCellWidth ? nCellWidth : m_rcClient.right;
    m_nCellHeight = nCellHeight ? nCellHeight : m_rcClient.bottom;
    SetImage(pszBitmap, 5 * m_nCellWidth, m_nCellHeight);
    if (m_Image.m_lpSurface)
        m_Image.SetColorKey(kDDTransparentKey);
    m_dwStyle |= BS_BITMAP;
}

void CDDToggle::Release()
{
    // Flips before the base class sends BN_CLICKED, so the parent's handler already reads the new
    // state from GetCheck.
    m_nCheck = !m_nCheck;
    CDDButton::Release();
}

void CDDToggle::DrawContents()
{
    if (!m_Surface.m_lpSurface)
        return;
    const int W = m_rcClient.right, H = m_rcClient.bottom;
    RECT r = {m_nCellWidth + 2, 2, W - 2, H - 2};
    DrawWindowText(&m_Surface, m_pFont, m_pszText, &r, 0x14);
    int cell;
    if (m_dwStyle & WS_DISABLED)
        cell = m_nCheck ? 4 : 2;
    else
        cell = (IsPressed() ? 2 : 0) + (m_nCheck ? 1 : 0);
    if (m_Image.m_lpSurface && m_nCellWidth > 0) {
        RECT src = {cell * m_nCellWidth, 0, (cell + 1) * m_nCellWidth, m_nCellHeight};
        const int y = (H - m_nCellHeight) / 2;
        RECT dest = {0, y, m_nCellWidth, y + m_nCellHeight};
        m_Surface.Blt(&dest, m_Image, &src, DDBLT_WAIT | DDBLT_KEYSRC);
    }
    CDDWindow::DrawContents();
}

namespace {
// Asks the hook for the bitmap, then puts the default back, so a replacement hook serves just one
// control and must be set again for the next. The zeroed info means that sizes the hook leaves
// alone reach SetBitmap as 0.
DDPartInfo TakePart(DDPartFn* pHook, DDPartFn fnDefault)
{
    DDPartInfo info = {};
    (*pHook)(&info);
    *pHook = fnDefault;
    return info;
}
} // namespace

CDDRadioButton::CDDRadioButton(int left, int top, int right, int bottom, const char* pszCaption, int nId)
    : CDDToggle(left, top, right, bottom, pszCaption, nId, nullptr)
{
    const DDPartInfo info = TakePart(&g_pfnRadioPart, GetDefaultRadioPart);
    SetBitmap(info.szBitmap, info.nWidth, info.nHeight);
}

CDDRadioButton::CDDRadioButton(const RECT* r, const char* pszCaption, int nId) : CDDToggle(r, pszCaption, nId, nullptr)
{
    const DDPartInfo info = TakePart(&g_pfnRadioPart, GetDefaultRadioPart);
    SetBitmap(info.szBitmap, info.nWidth, info.nHeight);
}

CDDCheckBox::CDDCheckBox(int left, int top, int right, int bottom, const char* pszCaption, int nId)
    : CDDToggle(left, top, right, bottom, pszCaption, nId, nullptr)
{
    const DDPartInfo info = TakePart(&g_pfnCheckPart, GetDefaultCheckPart);
    SetBitmap(info.szBitmap, info.nWidth, info.nHeight);
}

CDDCheckBox::CDDCheckBox(const RECT* r, const char* pszCaption, int nId) : CDDToggle(r, pszCaption, nId, nullptr)
{
    const DDPartInfo info = TakePart(&g_pfnCheckPart, GetDefaultCheckPart);
    SetBitmap(info.szBitmap, info.nWidth, info.nHeight);
}

CDDCheckButton::CDDCheckButton(int left, int top, int right, int bottom, const char* psz, int nId, uint32_t dwStyle)
    : CDDToggle(left, top, right, bottom, (dwStyle & BS_BITMAP) ? nullptr : psz, nId, nullptr)
{
    InitCheckButton(psz, dwStyle);
}

CDDCheckButton::CDDCheckButton(const RECT* r, const char* psz, int nId, uint32_t dwStyle)
    : CDDToggle(r, (dwStyle & BS_BITMAP) ? nullptr : psz, nId, nullptr)
{
    InitCheckButton(psz, dwStyle);
}

// Only the BS_BITMAP bit of dwStyle is used; the other style bits are the fixed ones CDDToggle
// passes. The constructors withhold psz from the base in this case, so a bitmap name does not
// become the caption.
void CDDCheckButton::InitCheckButton(const char* psz, uint32_t dwStyle)
{
    if (dwStyle & BS_BITMAP)
        SetBitmap(psz, 0, 0);
}

// A checked text button is filled with its text colour; with a bitmap, the cell shows the state
// instead.
void CDDCheckButton::DrawBackground()
{
    if (m_nCheck && !(m_dwStyle & BS_BITMAP) && m_Surface.m_lpSurface) {
        m_Surface.Fill(m_crText);
        return;
    }
    CDDToggle::DrawBackground();
}

void CDDCheckButton::DrawContents()
{
    if (!m_Surface.m_lpSurface)
        return;
    if (m_dwStyle & BS_BITMAP) {
        // Here disabled shows cell 4 whether checked or not, unlike CDDToggle, which uses 2 for
        // unchecked.
        const int cell = (m_dwStyle & WS_DISABLED) ? 4 : (IsPressed() ? 2 : 0) + (m_nCheck ? 1 : 0);
        if (m_Image.m_lpSurface) {
            RECT src = {cell * m_nCellWidth, 0, (cell + 1) * m_nCellWidth, m_nCellHeight};
            m_Surface.Blt(nullptr, m_Image, &src, DDBLT_WAIT);
        }
    } else {
        // A checked button stays sunken after release, but its text is shifted only while it is
        // held down.
        Draw3DFrame(&m_Surface, m_rcClient, IsPressed() || m_nCheck, true);
        const int p = IsPressed() ? 1 : 0;
        RECT r = {2 + p, 2 + p, m_rcClient.right - 2 + p, m_rcClient.bottom - 2 + p};
        DrawWindowText(&m_Surface, (m_dwStyle & WS_DISABLED) ? m_pHighlightFont : m_pFont, m_pszText, &r, 0x25);
    }
    CDDWindow::DrawContents();
}
