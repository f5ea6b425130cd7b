// The toolkit's window base: every 2D window of the game (controls, dialogs, panels, menu
// screens) draws into a system-memory surface of its own, composites it into its parent and
// sends the topmost picture to the back buffer through the deferred blit queue. Windows form a
// tree and speak the platform's message numbers. Also the toolkit-wide globals and its start-up.
#pragma once

#include "BitmapFont.h"
#include "surface.h"

#include "win/windows.h"

#include <cstdint>

// State word bits (m_dwState).
enum : uint32_t {
    DDWS_PRESSED = 0x00000001,
    DDWS_DIRTY = 0x00010000,
    DDWS_ALWAYSUPDATE = 0x00020000,
    DDWS_OWNLOOP = 0x00100000,
    DDWS_TOOLTIP = 0x00200000,
    DDWS_FIXEDCOORDS = 0x00400000,
    DDWS_CLIPPED = 0x00800000,
    DDWS_CLOSED = 0x01000000,
    DDWS_HASCLOSED = 0x02000000,
    DDWS_CONTAINER = 0x04000000,
    DDWS_INMODALLOOP = 0x08000000,
    DDWS_FOCUS = 0x10000000,
    DDWS_DEFERPRESENT = 0x20000000,
    DDWS_NOBACKSAVE = 0x40000000,
    DDWS_MODAL = 0x80000000,
};

constexpr COLORREF kDDTransparentKey = 0x00FF00;

class CDDWindow {
public:
    CDDWindow();
    virtual ~CDDWindow();
    CDDWindow(const CDDWindow&) = delete;
    CDDWindow& operator=(const CDDWindow&) = delete;

    // ---- virtual operations, in the toolkit's table order --------------------------------
    virtual void RestoreSurfaces();
    virtual void RecreateSurface();
    virtual bool IsKindOf(const char* pszTypeName) const = 0;
    virtual char* GetToolTipText(char* pszBuffer, int nSize);
    virtual CBitmapFont* GetFont();
    virtual void SetFocus(bool bFocus);
    virtual void SetFonts(CBitmapFont* pFont, CBitmapFont* pHighlightFont);
    virtual CDDWindow* SetStyle(uint32_t dwStyle);
    virtual CDDWindow* SetExStyle(uint32_t dwExStyle);
    virtual CDDWindow* AddChild(CDDWindow* pChild);
    virtual CDDWindow* RemoveChild(CDDWindow* pChild);
    virtual CDDWindow* SetParent(CDDWindow* pParent);
    virtual void MoveTo(int x, int y, bool bScale);
    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual void Draw(bool bErase);
    virtual void DrawBackground();
    virtual void DrawContents();
    virtual LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual void Update();

    // ---- lifetime ----------------------------------------------------------------------------
    // Deferred destruction: hidden and disabled now, deleted by the parent after its next message.
    void Close();

    // ---- geometry ----------------------------------------------------------------------------
    void SetRect(int left, int top, int right, int bottom, bool bRecreateSurface, bool bScale);
    void ScaleRect(int* pLeft, int* pTop, int* pRight, int* pBottom) const;
    RECT GetScreenRect() const;
    bool PtInWindow(int x, int y) const;
    CDDWindow* GetRootWindow();
    bool IsVisible() const;

    // ---- text, tooltip, id, colours, pictures, fonts -----------------------------------------
    void SetText(const char* pszText);
    void SetTextInt(int nValue);
    char* GetText(char* pszBuffer, int nSize) const;
    int GetTextInt() const;
    const char* Text() const { return m_pszText; }
    void SetToolTipText(const char* pszText);
    void EnableToolTip() { m_dwState |= DDWS_TOOLTIP; }
    void DisableToolTip() { m_dwState &= ~DDWS_TOOLTIP; }
    bool IsToolTipEnabled() const { return (m_dwState & DDWS_TOOLTIP) != 0; }
    CDDWindow* SetId(int nId)
    {
        m_nId = nId;
        return this;
    }
    int GetId() const { return m_nId; }
    void SetColors(COLORREF crText, COLORREF crBack);
    void SetColorKey(COLORREF color);
    void SetImage(const char* pszBitmap, int cx, int cy);
    void SetBackgroundImage(const char* pszBitmap, int cx, int cy);
    void SetImageFromSurface(CSurface& source, int cx, int cy);
    uint32_t GetStyle() const { return m_dwStyle; }
    uint32_t GetExStyle() const { return m_dwExStyle; }
    HDC GetDC();
    void ReleaseDC(HDC hdc);

    // ---- tree ----------------------------------------------------------------------------------
    CDDWindow* FindChild(int nId);
    // Numbers every window of the tree below this one by depth, place among its siblings and
    // order of a walk from the top: what decides which windows lie over which.
    void RenumberZOrder();
    // The window's number from the last renumbering of its tree. A window added to a tree
    // renumbers the whole tree; when several are added in a row, only the last renumbering is
    // done, and only once the numbers are read or the tree loses a window, so each number read
    // is the one the renumbering at every addition would have given.
    uint32_t ZOrder() const;
    CDDWindow* GetParent() const { return m_pParent; }
    CDDWindow* GetFirstChild() const { return m_pFirstChild; }
    CDDWindow* GetLastChild() const { return m_pLastChild; }
    CDDWindow* GetNext() const { return m_pNext; }
    CDDWindow* GetPrev() const { return m_pPrev; }

    // ---- focus ---------------------------------------------------------------------------------
    bool HasFocus() const { return (m_dwState & DDWS_FOCUS) != 0; }
    CDDWindow* FindFocus();
    CDDWindow* FocusChild(CDDWindow* pStart, uint32_t dwRequiredStyle);
    CDDWindow* FindAccelerator(char ch);

    // ---- drawing -------------------------------------------------------------------------------
    void CompositeToParent();
    void BlitToScreen(bool bOnce);
    void PresentScreen();
    void Invalidate(const RECT* pRect, bool bErase);
    void RedrawOverlapping(const RECT& rect, uint32_t dwKey, bool bErase, uint32_t dwMask);
    void DeferPresent();

    int32_t m_bDrawing = 0;
    CSysMemSurface m_Surface;
    CSysMemSurface m_Image;
    CSysMemSurface m_Background;
    RECT m_rcWindow = {0, 0, 0, 0};
    RECT m_rcClient = {0, 0, 0, 0};
    char* m_pszText = nullptr;
    char* m_pszToolTip = nullptr;
    int32_t m_nId = -1;
    CDDWindow* m_pParent = nullptr;
    CDDWindow* m_pNext = nullptr;
    CDDWindow* m_pPrev = nullptr;
    CDDWindow* m_pFirstChild = nullptr;
    CDDWindow* m_pLastChild = nullptr;
    COLORREF m_crText = 0x636363;
    COLORREF m_crBack = 0x241B0F;
    uint32_t m_dwStyle = WS_VISIBLE;
    uint32_t m_dwExStyle = 0;
    uint32_t m_dwState = 0;
    CBitmapFont* m_pFont = nullptr;
    CBitmapFont* m_pHighlightFont = nullptr;
    // AsInterfaceWindow's answer once it was asked (InterfaceWindow.h): -1 not yet.
    int8_t m_nInterfaceKind = -1;

private:
    void RenumberChildren(uint32_t nDepth);
    uint32_t m_dwZOrder = 0;
};

// Calls the window's own procedure directly (children are not involved); 0 for no window.
LRESULT DDSendMessage(CDDWindow* pWindow, UINT msg, WPARAM wParam, LPARAM lParam);
// Redraws a control after a change of its look (a transparent one through its parent).
void RedrawControl(CDDWindow* pWindow);
// Shows or hides, enables or disables a window (nothing for none); nothing is redrawn.
void SetWindowVisible(CDDWindow* pWindow, bool bVisible);
void SetWindowEnabled(CDDWindow* pWindow, bool bEnabled);
// Case-insensitive comparison of type names for IsKindOf.
bool DDTypeIs(const char* pszAsked, const char* pszOwn);

// ---- toolkit globals ---------------------------------------------------------------------------
constexpr int kDDFontCount = 8;
extern CBitmapFont* g_pDDFonts[kDDFontCount];
extern float g_fScreenScaleX;
extern float g_fScreenScaleY;
extern CDDWindow* g_pCaptureWnd;

struct DDControlStyle {
    COLORREF crText;
    COLORREF crBack;
    const char* pszBackground;
};
extern const DDControlStyle g_ControlStyles[7];
// Applies a class defaults entry to a new control (background picture, colours).
void ApplyControlStyle(CDDWindow* pWindow, int nEntry);

struct DDPartInfo {
    char szBitmap[64];
    int32_t nWidth;
    int32_t nHeight;
};
typedef void (*DDPartFn)(DDPartInfo* pInfo);
void GetDefaultScrollUpPart(DDPartInfo* pInfo);
void GetDefaultScrollDownPart(DDPartInfo* pInfo);
void GetDefaultScrollBoxPart(DDPartInfo* pInfo);
void GetDefaultTrackThumbPart(DDPartInfo* pInfo);
void GetDefaultComboButtonPart(DDPartInfo* pInfo);
extern DDPartFn g_pfnScrollUpPart;
extern DDPartFn g_pfnScrollDownPart;
extern DDPartFn g_pfnScrollBoxPart;
extern DDPartFn g_pfnTrackThumbPart;
extern DDPartFn g_pfnComboButtonPart;

struct DDFrameStyle {
    const char* pszBitmap;
    int32_t nSize;
    int32_t nEdgeWidth;
    int32_t nEdgeHeight;
    CSysMemSurface* pSurface;
    RECT rcTopLeft, rcTopRight, rcBottomLeft, rcBottomRight, rcCentre;
    RECT rcLeft, rcTop, rcRight, rcBottom;

    void ComputeRects();
    bool Load();
    void Free();
};
constexpr int kDDFrameStyleCount = 4;
extern DDFrameStyle g_FrameStyles[kDDFrameStyleCount + 1];

void InitWindowToolkit();
void DoneWindowToolkit();
