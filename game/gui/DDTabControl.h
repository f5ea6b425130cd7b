// The tab control: a row of tabs over a framed page area; a click on a tab shows its page,
// hides the previous one and tells both through WM_NOTIFY.
#pragma once

#include "DDControls.h"

#include <vector>

// The toolkit's own page notifications (not the platform's tab codes).
enum : int {
    DDTN_PAGESHOWN = -200,
    DDTN_PAGELEAVING = -201,
};

class CDDTabControl : public CDDWindow {
public:
    CDDTabControl(const RECT* pRect, int nId, uint32_t dwStyle);
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "TabControl"); }
    void DrawContents() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Appends a page with the width of its tab (the page stays owned by its own parent).
    void AddPage(CDDWindow* pPage, int nTabWidth);
    void SetStripHeight(int nHeight) { m_nStripHeight = nHeight; }
    int GetStripHeight() const { return m_nStripHeight; }
    int GetPageCount() const { return static_cast<int>(m_Pages.size()); }
    int GetCurrent() const { return m_nCurrent; }
    CDDWindow* GetCurPage() const;
    void SelectTab(int nIndex);
    LRESULT NotifyPage(int nCode, CDDWindow* pPage);
    LRESULT OnCommand(WPARAM, LPARAM) { return 0; }
    LRESULT OnLButtonDown(int x, int y);

private:
    struct Page {
        CDDWindow* pWindow;
        int32_t nTabWidth;
    };
    std::vector<Page> m_Pages;
    int32_t m_nCurrent = 0;
    int32_t m_nStripHeight = 20;
};
