// The value controls: the range base, the passive progress bar, and the two sliders built from
// bitmap buttons, the scroll bar and the track bar, which report to their parent with
// WM_HSCROLL or WM_VSCROLL.
#pragma once

#include "DDControls.h"


// The slider notification codes this toolkit sends (page up and down as 3 and 2, a drag as 4
// while moving and 5 at the release).
enum : int {
    // These numbers do not all agree with the Win32 SB_ codes. There SB_PAGEUP is 2 and
    // SB_PAGEDOWN is 3, and a drag sends SB_THUMBTRACK (5) while moving and SB_THUMBPOSITION (4)
    // at the release. A parent's handler has to compare with the names here, or it mixes up both
    // pairs.
    DDSB_LINEUP = 0,
    DDSB_LINEDOWN = 1,
    DDSB_PAGEDOWN = 2,
    DDSB_PAGEUP = 3,
    DDSB_THUMBMOVED = 4,
    DDSB_THUMBRELEASED = 5,
    DDSB_HOME = 6,
    DDSB_END = 7,
};

// SetRange and SetPos are virtual, so a call through this base reaches the slider's own SetPos.
// The fields are public as well, but writing m_nPos directly skips that override.
class CDDRangeControl : public CDDWindow {
public:
    CDDRangeControl() = default;
    virtual void SetRange(int nMin, int nMax);
    virtual void SetPos(int nPos);
    int GetPos() const { return m_nPos; }
    int GetMin() const { return m_nMin; }
    int GetMax() const { return m_nMax; }
    // Both steps are stored as given, without a check against the range or for zero and negative
    // numbers.
    void SetLineStep(int n) { m_nLineStep = n; }
    void SetPageStep(int n) { m_nPageStep = n; }
    int GetPageStep() const { return m_nPageStep; }
    void SetWrap(bool bWrap) { m_bWrap = bWrap; }

    int32_t m_nMin = 0;
    // Until SetRange is called the range is 0 to 100, which the default steps cross in a hundred
    // lines or ten pages.
    int32_t m_nMax = 100;
    int32_t m_nPos = 0;
    int32_t m_nLineStep = 1;
    int32_t m_nPageStep = 10;
    int32_t m_bWrap = 0;
};

class CDDProgress : public CDDRangeControl {
public:
    CDDProgress(const RECT* pRect, int nId, uint32_t dwStyle);
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "progress"); }
    void DrawContents() override;
};

// The common part of both sliders. It takes no id or style and gives no type name of its own; the
// derived classes add these and override the step, page, end and thumb methods.
class CDDSlider : public CDDRangeControl {
public:
    CDDSlider(int left, int top, int right, int bottom);
    void SetPos(int nPos) override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    virtual void OnThumbMoved(int nOldPos);
    virtual void OnThumbReleased();
    virtual void LineLeft();
    virtual void LineRight();
    virtual void LineUp();
    virtual void LineDown();
    virtual void Home();
    virtual void End();
    virtual void PageUp();
    virtual void PageDown();
    // The arrows go through the virtual LineUp and LineDown. The scroll bar and track bar override
    // those two but not the arrow methods, so an arrow still ends in their own step.
    virtual void OnArrowUp() { LineUp(); }
    virtual void OnArrowDown() { LineDown(); }

    void CreateParts(int nPartWidth, int nPartHeight, int bVertical, const char* pszThumb, const char* pszUp,
                     const char* pszDown);
    int GetTrackStart() const;
    int GetTrackLength() const;
    int PosToPixel(int nPos) const;
    int PixelToPos(int x, int y) const;
    CDDButton* GetThumb() const { return m_pThumb; }
    bool IsVertical() const { return m_bVertical != 0; }

    int32_t m_bVertical = 1;
    int32_t m_bArrows = 0;
    int32_t m_nPartWidth = 8;
    int32_t m_nPartHeight = 8;
    int32_t m_nMarginX = 0;
    int32_t m_nMarginY = 0;
    // Null until a thumb is assigned, so GetThumb can return null.
    CDDButton* m_pThumb = nullptr;

protected:
    // The notifying sliders send the code with the new position to their parent.
    void NotifyParent(int nCode);
};

class CDDScrollBar : public CDDSlider {
public:
    CDDScrollBar(int left, int top, int right, int bottom, int nId, uint32_t dwStyle);
    CDDScrollBar(const RECT* pRect, int nId, uint32_t dwStyle);
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "scrollbar"); }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void OnThumbMoved(int nOldPos) override;
    void OnThumbReleased() override;
    void LineLeft() override;
    void LineRight() override;
    void LineUp() override;
    void LineDown() override;
    void Home() override;
    void End() override;
    void PageUp() override;
    void PageDown() override;

private:
    // The style comes first here, while the constructors take the id first. Both are integers, so
    // swapped arguments would compile silently.
    void Init(uint32_t dwStyle, int nId);
};

class CDDTrackBar : public CDDSlider {
public:
    CDDTrackBar(int left, int top, int right, int bottom, int nId, uint32_t dwStyle);
    CDDTrackBar(const RECT* pRect, int nId, uint32_t dwStyle);
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "trackbar"); }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void DrawContents() override;
    void OnThumbMoved(int nOldPos) override;
    void OnThumbReleased() override;
    void LineLeft() override;
    void LineRight() override;
    void LineUp() override;
    void LineDown() override;
    void Home() override;
    void End() override;
    void PageUp() override;
    void PageDown() override;

private:
    // Style before id, as in CDDScrollBar::Init.
    void Init(uint32_t dwStyle, int nId);
};
