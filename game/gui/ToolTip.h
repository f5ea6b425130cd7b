// Tooltips: a tracker owned by a dialog watches the mouse and, once the pointer has rested for
// the delay, opens a small framed window with the tooltip text of the control under it.
#pragma once

#include "DDDialog.h"

extern int16_t g_nToolTipMoveThreshold;

class CDDToolTip : public CDDDialog {
public:
    CDDToolTip(int x, int y, const char* pszText, CDDWindow* pTarget);
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "tooltip"); }
    CDDWindow* SetParent(CDDWindow* pParent) override;
    void Draw(bool bErase) override;
    void DrawContents() override;
    void Update() override;

    RECT m_rcTarget = {0, 0, 0, 0};
};

class CDDToolTipTracker {
public:
    CDDToolTipTracker(CDDWindow* pOwner, int nDelayMs);
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam);
    void Update();
    void StartTimer();
    void StopTimer() { m_dwDue = 0; }
    void OnMouseMove(int x, int y);
    void ShowTip();
    void HideTip();
    CDDToolTip* GetTip() const { return m_pTip; }
    DWORD GetDueTime() const { return m_dwDue; }

    CDDWindow* m_pOwner;
    CDDToolTip* m_pTip = nullptr;
    DWORD m_dwDelay;
    DWORD m_dwDue = 0;
    int32_t m_x = 0;
    int32_t m_y = 0;
};

CDDWindow* FindToolTipWindow(CDDWindow* pWindow, int x, int y);
