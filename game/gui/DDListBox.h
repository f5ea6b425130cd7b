// The toolkit's list box: a single column of text lines with a data value each, a fixed
// number of slots that drops the oldest line when full (so it also serves as a scrolling log),
// and a vertical scroll bar shown while there are more lines than fit.
#pragma once

#include "RangeControls.h"


struct CDDListItem {
    char* pszText;
    DWORD dwData;
};

class CDDListBox : public CDDWindow {
public:
    CDDListBox(int left, int top, int right, int bottom, int nId, int nCapacity);
    CDDListBox(const RECT* pRect, int nId, int nCapacity);
    ~CDDListBox() override;
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "ListBox"); }
    void SetFonts(CBitmapFont* pFont, CBitmapFont* pHighlightFont) override;
    void DrawContents() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    virtual void Sort();

    // The format is the caller's own text; player or network text goes in as "%s".
    int AddString(const char* pszFormat, ...) __attribute__((format(printf, 2, 3)));
    int AddText(const char* pszText);
    void DeleteString(int nIndex);
    void ResetContent();
    int GetCount() const { return m_nCount; }
    const char* GetItemText(int nIndex) const;
    void SetItemData(int nIndex, DWORD dwData);
    DWORD GetItemData(int nIndex) const;
    int FindString(const char* pszText) const;
    int GetCurSel() const { return m_nCurSel; }
    void SetCurSel(int nIndex);
    int GetTopIndex() const { return m_nTopIndex; }
    void SetTopIndex(int nIndex);
    int ItemFromPoint(int x, int y) const;
    CDDScrollBar* GetScrollBar() const { return m_pScrollBar; }
    int GetVisibleRows() const { return m_nVisibleRows; }
    int GetRowHeight() const { return m_szRow.cy; }

    CDDScrollBar* m_pScrollBar = nullptr;
    CDDListItem* m_pItems = nullptr;
    int32_t m_nTopIndex = 0;
    int32_t m_nCount = 0;
    int32_t m_nCapacity = 0;
    int32_t m_nCurSel = -1;
    int32_t m_nVisibleRows = 0;
    SIZE m_szRow = {0, 0};

private:
    void Init(int left, int top, int right, int bottom, int nId, int nCapacity);
    void Notify(int nCode);
    void Redraw();
    // The row height used for arithmetic: never 0, even without a font.
    int RowHeight() const { return m_szRow.cy > 0 ? m_szRow.cy : 1; }
};
