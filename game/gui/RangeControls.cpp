// The value controls.
#include "RangeControls.h"

#include "3dmath.h"

namespace {

// Converts a layout width to screen pixels, adding half a pixel before the conversion to an
// integer.
int ScaleX(int v) { return FloatToInt(static_cast<float>(v) * g_fScreenScaleX + 0.5f); }
int ScaleY(int v) { return FloatToInt(static_cast<float>(v) * g_fScreenScaleY + 0.5f); }

} // namespace

// ---- range base --------------------------------------------------------------------------------

void CDDRangeControl::SetRange(int nMin, int nMax)
{
    m_nMin = nMin;
    // A reversed range shrinks to its minimum: SetRange(5, 2) gives 5 to 5. The maximum is
    // therefore never below the minimum, which the divisions and the wrapping count on.
    m_nMax = nMax < nMin ? nMin : nMax;
    // Sets the old position once more so that it is brought inside the new limits.
    SetPos(m_nPos);
}

void CDDRangeControl::SetPos(int nPos)
{
    m_nPos = nPos;
    if (nPos > m_nMax || nPos < m_nMin) {
        int fixed;
        if (m_bWrap) {
            // The number of positions, both ends included. With 1 to 3 the span is 3, so 4 wraps
            // to 1 and 0 wraps to 3. The 64-bit arithmetic keeps extreme limits from overflowing.
            const int64_t span = static_cast<int64_t>(m_nMax) - m_nMin + 1;
            // Steps of the span until the position lies inside, taken at once.
            const int64_t offset = ((static_cast<int64_t>(nPos) - m_nMin) % span + span) % span;
            fixed = static_cast<int>(m_nMin + offset);
        } else {
            fixed = nPos > m_nMax ? m_nMax : m_nMin;
        }
        // The corrected value lies inside the range, so this goes one level deep, and the drawing
        // is left to that inner call.
        SetPos(fixed);
        return;
    }
    // Without a parent nothing is drawn, which lets a control get its range and position before it
    // is added to a window.
    if (m_pParent)
        Draw(true);
}

// ---- progress bar ------------------------------------------------------------------------------

CDDProgress::CDDProgress(const RECT* r, int nId, uint32_t dwStyle)
{
    SetRect(r->left, r->top, r->right, r->bottom, true, true);
    ApplyControlStyle(this, 2);
    m_dwStyle = dwStyle;
    m_nId = nId;
}

void CDDProgress::DrawContents()
{
    if (!m_Surface.m_lpSurface)
        return;
    // An empty range has no fraction to show and would divide by zero, so only the frame is drawn.
    if (m_nMax != m_nMin) {
        const float fraction = static_cast<float>(m_nPos - m_nMin) / static_cast<float>(m_nMax - m_nMin);
        // The right edge is a share of the inner width: with a client width of 102 and the
        // position halfway, the bar runs from 2 to 50.
        const RECT fill = {2, 2, FloatToInt(static_cast<float>(m_rcClient.right - 2) * fraction), m_rcClient.bottom - 2};
        // Near the minimum the right edge falls at or left of the start, so nothing is filled.
        if (fill.right > fill.left && fill.bottom > fill.top)
            m_Surface.FillRect(fill, m_crText);
    }
    Draw3DFrame(&m_Surface, m_rcClient, false, true);
}

// ---- sliders -----------------------------------------------------------------------------------

CDDSlider::CDDSlider(int left, int top, int right, int bottom)
{
    SetRect(left, top, right, bottom, true, true);
    ApplyControlStyle(this, 2);
}

// Makes the thumb and, if pszUp is given, both arrow buttons. The margins must be set before the
// call because the placing uses them. The parts stay invisible until all of them are in position.
void CDDSlider::CreateParts(int nPartWidth, int nPartHeight, int bVertical, const char* pszThumb, const char* pszUp,
                            const char* pszDown)
{
    // The layout works with scaled sizes, while the buttons below are given the unscaled ones.
    m_nPartWidth = ScaleX(nPartWidth);
    m_nPartHeight = ScaleY(nPartHeight);
    m_bVertical = bVertical;
    m_bArrows = pszUp != nullptr;
    CDDButton* up = nullptr;
    CDDButton* down = nullptr;
    if (m_bArrows) {
        // The ids 5000, 5001 and 5002 come back in WM_COMMAND, where WndProc tells the arrows and
        // the thumb apart by them.
        up = new CDDButton(0, 0, nPartWidth, nPartHeight, pszUp, 5000, BS_BITMAP);
        up->SetStyle(up->GetStyle() & ~WS_VISIBLE);
        up->SetColorKey(0);
        up->MoveTo(m_nMarginX, m_nMarginY, false);
        AddChild(up);
        down = new CDDButton(0, 0, nPartWidth, nPartHeight, pszDown, 5001, BS_BITMAP);
        down->SetStyle(down->GetStyle() & ~WS_VISIBLE);
        down->SetColorKey(0);
        if (m_bVertical)
            down->MoveTo(m_nMarginX, m_rcClient.bottom - m_nPartHeight - m_nMarginY, false);
        else
            down->MoveTo(m_rcClient.right - m_nPartWidth - m_nMarginX, m_nMarginY, false);
        AddChild(down);
    }
    m_pThumb = new CDDButton(0, 0, nPartWidth, nPartHeight, pszThumb, 5002, WS_VISIBLE | BS_BITMAP);
    m_pThumb->SetStyle(m_pThumb->GetStyle() & ~WS_VISIBLE);
    m_pThumb->SetColorKey(0);
    m_pThumb->SetStyle(m_pThumb->GetStyle() | BS_NOTIFY);
    AddChild(m_pThumb);
    // Needs the thumb and the part sizes, as it moves the thumb to the pixel that belongs to the
    // position.
    SetPos(0);
    // Both arrows are made together, so testing one is enough for the two.
    if (up) {
        up->SetStyle(up->GetStyle() | WS_VISIBLE);
        down->SetStyle(down->GetStyle() | WS_VISIBLE);
    }
    m_pThumb->SetStyle(m_pThumb->GetStyle() | WS_VISIBLE);
}

// The thumb's nearest pixel along the axis: the margin, plus one part if there is an arrow before
// the track.
int CDDSlider::GetTrackStart() const
{
    return m_bVertical ? (m_bArrows ? m_nPartHeight : 0) + m_nMarginY : (m_bArrows ? m_nPartWidth : 0) + m_nMarginX;
}

// The distance the thumb's near edge can travel. A client width of 200 with arrows, parts of 16
// and no margin gives 200 - 32 - 16 = 152, so the edge runs from 16 to 168 and the thumb ends
// where the far arrow begins.
int CDDSlider::GetTrackLength() const
{
    return m_bVertical ? m_rcClient.bottom - 2 * GetTrackStart() - m_nPartHeight
                       : m_rcClient.right - 2 * GetTrackStart() - m_nPartWidth;
}

int CDDSlider::PosToPixel(int nPos) const
{
    // A range of zero width puts the thumb at the start of its travel.
    if (m_nMax == m_nMin)
        return GetTrackStart();
    const float f = static_cast<float>(nPos - m_nMin) / static_cast<float>(m_nMax - m_nMin);
    return GetTrackStart() + FloatToInt(f * static_cast<float>(GetTrackLength()) + 0.5f);
}

// Turns a point in the window into a position. Points beyond the track give values outside the
// range, so the result has to go through SetPos, as it does in WM_MOUSEMOVE.
int CDDSlider::PixelToPos(int x, int y) const
{
    const int length = GetTrackLength();
    // Without any travel every point means the minimum.
    if (length <= 0)
        return m_nMin;
    const int c = m_bVertical ? y : x;
    const float v = static_cast<float>((m_nMax - m_nMin + 1) * (c - GetTrackStart())) / static_cast<float>(length);
    return FloatToInt(v + static_cast<float>(m_nMin) + 0.5f);
}

void CDDSlider::SetPos(int nPos)
{
    // Before CreateParts there is no thumb to move, and only the number is kept.
    if (m_pThumb) {
        if (m_bVertical)
            m_pThumb->MoveTo(m_nMarginX, PosToPixel(nPos), false);
        else
            m_pThumb->MoveTo(PosToPixel(nPos), m_nMarginY, false);
    }
    // Comes after the move, because the base method redraws and should find the thumb in its new
    // place.
    CDDRangeControl::SetPos(nPos);
}

// Empty here; the scroll bar and the track bar use these two hooks to tell their parent.
void CDDSlider::OnThumbMoved(int) {}
void CDDSlider::OnThumbReleased() {}
// The steps may run past an end of the range, and SetPos then clamps or wraps the result.
void CDDSlider::LineLeft() { SetPos(m_nPos - m_nLineStep); }
void CDDSlider::LineRight() { SetPos(m_nPos + m_nLineStep); }
void CDDSlider::LineUp() { SetPos(m_nPos - m_nLineStep); }
void CDDSlider::LineDown() { SetPos(m_nPos + m_nLineStep); }
void CDDSlider::Home() { SetPos(m_nMin); }
void CDDSlider::End() { SetPos(m_nMax); }
void CDDSlider::PageUp() { SetPos(m_nPos - m_nPageStep); }
void CDDSlider::PageDown() { SetPos(m_nPos + m_nPageStep); }

void CDDSlider::NotifyParent(int nCode)
{
    if (!m_pParent)
        return;
    // Packs the code into the low word and the position's low 16 bits into the high word. Position
    // 70000 would arrive as 4464, so a receiver with a large range should ask the control passed
    // in lParam.
    const WPARAM w = static_cast<WPARAM>(static_cast<uint32_t>(nCode) | ((static_cast<uint32_t>(m_nPos) & 0xFFFF) << 16));
    DDSendMessage(m_pParent, m_bVertical ? WM_VSCROLL : WM_HSCROLL, w, reinterpret_cast<LPARAM>(this));
}

LRESULT CDDSlider::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const RECT screen = GetScreenRect();
    // Mouse messages carry screen coordinates, which become relative to this window here. For
    // other messages the two values are computed but have no meaning.
    const int x = static_cast<int>(static_cast<uint32_t>(lParam) & 0xFFFF) - screen.left;
    const int y = static_cast<int>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF) - screen.top;
    switch (msg) {
    case WM_KEYDOWN:
        if (!HasFocus())
            break;
        switch (wParam) {
        case VK_PRIOR: PageUp(); return m_nId;
        case VK_NEXT: PageDown(); return m_nId;
        case VK_END: End(); return m_nId;
        case VK_HOME: Home(); return m_nId;
        case VK_LEFT: LineLeft(); return m_nId;
        case VK_UP: LineUp(); return m_nId;
        case VK_RIGHT: LineRight(); return m_nId;
        case VK_DOWN: LineDown(); return m_nId;
        default: break;
        }
        break;
    case WM_COMMAND: {
        const int id = static_cast<int>(wParam & 0xFFFF);
        if (id == 5000) {
            OnArrowUp();
            return m_nId;
        }
        if (id == 5001) {
            OnArrowDown();
            return m_nId;
        }
        if (id == 5002) {
            // Pressing the thumb gives the capture to the slider and not to the button, and
            // WM_MOUSEMOVE drags only while the slider holds it.
            if (static_cast<int>(wParam >> 16) == BN_HILITE)
                g_pCaptureWnd = this;
            return m_nId;
        }
        break;
    }
    case WM_MOUSEMOVE:
        if (g_pCaptureWnd == this) {
            const int old = m_nPos;
            SetPos(PixelToPos(x, y));
            // Moves that stay within the same position send nothing, so the parent hears only of
            // real changes.
            if (m_nPos != old)
                OnThumbMoved(old);
        }
        return m_nId;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Compares with the thumb's near edge: a click before it pages back, a click at or after
        // it pages forward.
        if ((m_bVertical ? y : x) < PosToPixel(m_nPos))
            PageUp();
        else
            PageDown();
        return m_nId;
    case WM_LBUTTONUP:
        // Takes the pressed state off the thumb, since the slider held the capture during the
        // drag.
        if (m_pThumb)
            DDSendMessage(m_pThumb, BM_SETSTATE, 0, 0);
        // Clears the capture only if it is its own, so another window's drag goes on.
        if (g_pCaptureWnd == this)
            g_pCaptureWnd = nullptr;
        // Runs at every button release that arrives here, so a click on the track reports first
        // the page step and then a release.
        OnThumbReleased();
        return m_nId;
    default:
        break;
    }
    return CDDWindow::WndProc(msg, wParam, lParam);
}

// ---- scroll bar --------------------------------------------------------------------------------

CDDScrollBar::CDDScrollBar(int left, int top, int right, int bottom, int nId, uint32_t dwStyle)
    : CDDSlider(left, top, right, bottom)
{
    Init(dwStyle, nId);
}

CDDScrollBar::CDDScrollBar(const RECT* r, int nId, uint32_t dwStyle) : CDDSlider(r->left, r->top, r->right, r->bottom)
{
    Init(dwStyle, nId);
}

// Shared by both constructors. It asks the current part functions for the bitmaps, and the box's
// size serves for the arrows as well.
void CDDScrollBar::Init(uint32_t dwStyle, int nId)
{
    m_dwStyle = dwStyle;
    SetId(nId);
    DDPartInfo up = {}, down = {}, box = {};
    g_pfnScrollUpPart(&up);
    g_pfnScrollDownPart(&down);
    g_pfnScrollBoxPart(&box);
    m_nMarginX = m_nMarginY = 0;
    CreateParts(box.nWidth, box.nHeight, (dwStyle & SBS_VERT) != 0, box.szBitmap, up.szBitmap, down.szBitmap);
    // The part functions count for one scroll bar only. A caller sets its own just before
    // constructing, and the next bar gets the defaults again.
    g_pfnScrollUpPart = GetDefaultScrollUpPart;
    g_pfnScrollDownPart = GetDefaultScrollDownPart;
    g_pfnScrollBoxPart = GetDefaultScrollBoxPart;
}

// These overrides change the position first and notify second, so the parent already reads the new
// value. Left and up share one code, as do right and down.
void CDDScrollBar::OnThumbMoved(int) { NotifyParent(DDSB_THUMBMOVED); }
void CDDScrollBar::OnThumbReleased() { NotifyParent(DDSB_THUMBRELEASED); }
void CDDScrollBar::LineLeft() { CDDSlider::LineLeft(); NotifyParent(DDSB_LINEUP); }
void CDDScrollBar::LineRight() { CDDSlider::LineRight(); NotifyParent(DDSB_LINEDOWN); }
void CDDScrollBar::LineUp() { CDDSlider::LineUp(); NotifyParent(DDSB_LINEUP); }
void CDDScrollBar::LineDown() { CDDSlider::LineDown(); NotifyParent(DDSB_LINEDOWN); }
void CDDScrollBar::Home() { CDDSlider::Home(); NotifyParent(DDSB_HOME); }
void CDDScrollBar::End() { CDDSlider::End(); NotifyParent(DDSB_END); }
void CDDScrollBar::PageUp() { CDDSlider::PageUp(); NotifyParent(DDSB_PAGEUP); }
void CDDScrollBar::PageDown() { CDDSlider::PageDown(); NotifyParent(DDSB_PAGEDOWN); }

LRESULT CDDScrollBar::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    // A position set by message does not notify the parent, unlike the keys and the mouse. The
    // answer is the control's id.
    case SBM_SETPOS:
        SetPos(static_cast<int>(wParam));
        return m_nId;
    case SBM_GETPOS:
        return m_nPos;
    case SBM_SETRANGE:
        SetRange(static_cast<int>(wParam), static_cast<int>(lParam));
        return m_nId;
    case SBM_GETRANGE:
        // Either pointer may be null when the caller wants only one limit.
        if (wParam)
            *reinterpret_cast<int*>(wParam) = m_nMin;
        if (lParam)
            *reinterpret_cast<int*>(lParam) = m_nMax;
        return m_nId;
    default:
        return CDDSlider::WndProc(msg, wParam, lParam);
    }
}

// ---- track bar ---------------------------------------------------------------------------------

CDDTrackBar::CDDTrackBar(int left, int top, int right, int bottom, int nId, uint32_t dwStyle)
    : CDDSlider(left, top, right, bottom)
{
    Init(dwStyle, nId);
}

CDDTrackBar::CDDTrackBar(const RECT* r, int nId, uint32_t dwStyle) : CDDSlider(r->left, r->top, r->right, r->bottom)
{
    Init(dwStyle, nId);
}

void CDDTrackBar::Init(uint32_t dwStyle, int nId)
{
    m_dwStyle = dwStyle;
    SetId(nId);
    // Set before CreateParts, which places the thumb by these margins.
    m_nMarginX = ScaleX(4);
    m_nMarginY = ScaleY(2);
    DDPartInfo thumb = {};
    g_pfnTrackThumbPart(&thumb);
    // Null arrow names leave the track bar with a thumb only, so its track begins right at the
    // margin.
    CreateParts(thumb.nWidth, thumb.nHeight, (dwStyle & TBS_VERT) != 0, thumb.szBitmap, nullptr, nullptr);
    // As with the scroll bar, a part function set by the caller serves one track bar.
    g_pfnTrackThumbPart = GetDefaultTrackThumbPart;
}

void CDDTrackBar::OnThumbMoved(int) { NotifyParent(DDSB_THUMBMOVED); }
void CDDTrackBar::OnThumbReleased() { NotifyParent(DDSB_THUMBRELEASED); }
void CDDTrackBar::LineLeft() { CDDSlider::LineLeft(); NotifyParent(DDSB_LINEUP); }
void CDDTrackBar::LineRight() { CDDSlider::LineRight(); NotifyParent(DDSB_LINEDOWN); }
void CDDTrackBar::LineUp() { CDDSlider::LineUp(); NotifyParent(DDSB_LINEUP); }
void CDDTrackBar::LineDown() { CDDSlider::LineDown(); NotifyParent(DDSB_LINEDOWN); }
void CDDTrackBar::Home() { CDDSlider::Home(); NotifyParent(DDSB_HOME); }
void CDDTrackBar::End() { CDDSlider::End(); NotifyParent(DDSB_END); }
void CDDTrackBar::PageUp() { CDDSlider::PageUp(); NotifyParent(DDSB_PAGEUP); }
void CDDTrackBar::PageDown() { CDDSlider::PageDown(); NotifyParent(DDSB_PAGEDOWN); }

LRESULT CDDTrackBar::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case TBM_GETPOS: return m_nPos;
    case TBM_GETRANGEMIN: return m_nMin;
    case TBM_GETRANGEMAX: return m_nMax;
    case TBM_SETPOS:
        SetPos(static_cast<int>(lParam));
        return m_nId;
    // The minimum is in the low word and the maximum in the high word, both unsigned: 0x00640000
    // means 0 to 100. Negative limits have to come through the separate messages below.
    case TBM_SETRANGE:
        SetRange(static_cast<int>(lParam & 0xFFFF), static_cast<int>((static_cast<uint32_t>(lParam) >> 16) & 0xFFFF));
        return m_nId;
    // Keeps the other limit, but a minimum above the current maximum raises that maximum to the
    // same value.
    case TBM_SETRANGEMIN:
        SetRange(static_cast<int>(lParam), m_nMax);
        return m_nId;
    case TBM_SETRANGEMAX:
        SetRange(m_nMin, static_cast<int>(lParam));
        return m_nId;
    case TBM_GETTICPOS: return PosToPixel(static_cast<int>(wParam));
    case TBM_SETPAGESIZE:
        m_nPageStep = static_cast<int>(lParam);
        return m_nId;
    case TBM_GETPAGESIZE: return m_nPageStep;
    case TBM_SETLINESIZE:
        m_nLineStep = static_cast<int>(lParam);
        return m_nId;
    // Answers with the length of the thumb's travel in pixels.
    case TBM_GETTHUMBLENGTH: return GetTrackLength();
    default: return CDDSlider::WndProc(msg, wParam, lParam);
    }
}

void CDDTrackBar::DrawContents()
{
    // A text colour of 0xFFFFFFFF means no groove.
    if (m_crText != 0xFFFFFFFF && m_Surface.m_lpSurface) {
        // Places the groove from the middle of the thumb's height downwards, and the base method
        // then draws after it.
        const int top = m_nPartHeight / 2 + m_nMarginY;
        const RECT groove = {GetTrackStart(), top, m_rcClient.right - GetTrackStart() + 1, top + ScaleY(3)};
        m_Surface.FillRect(groove, m_crText);
    }
    CDDWindow::DrawContents();
}
