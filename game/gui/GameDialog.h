// The base of the game's own dialogs and panels: a toolkit dialog with an optional tooltip
// tracker that draws itself whether or not it runs modally; panel and separator helpers.
#pragma once

#include "DDDialog.h"
#include "ToolTip.h"

class CGameDialog : public CDDDialog {
public:
    CGameDialog();
    ~CGameDialog() override;
    CDDWindow* SetParent(CDDWindow* pParent) override { return CDDWindow::SetParent(pParent); }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Draw(bool bErase) override;
    void OnIdle() override;

    void EnableToolTips(int nDelayMs);
    void DestroyToolTips();
    CDDToolTipTracker* GetToolTipTracker() const { return m_pToolTipTracker; }
    void CreatePanel(int nWidth, int nHeight);
    // A 4-pixel line inside the client area (4 pixels from the sides) below y.
    void AddSeparator(int y);
    // The same line across the whole client width at y.
    void CreateChildDialog(int y);

protected:
    CDDToolTipTracker* m_pToolTipTracker = nullptr;
};

// A game dialog that lives inside another window: the trade windows, the give-unit window, the
// resource pages, the in-game option pages and the design-file dialog. It adds one overridable
// step that does nothing by default.
class CGameSubDialog : public CGameDialog {
public:
    virtual void EmptyMethod() {}
};
