// The worker browser: a transparent dialog over the installation window that holds one thin
// scroll bar under the window's model preview. The bar's position is the shown entry of the
// window's current list; each step puts a new turning model of the player's worker kind into
// the preview, at the heading the old one had reached. Two kinds: the building's workers and
// a recreation building's resting workers.
#pragma once

#include "gui/GameDialog.h"

class CDDScrollBar;
class CInstallationWindow;
class CModelPreviewWnd;

class CWorkerBrowser : public CGameDialog {
public:
    CWorkerBrowser(CInstallationWindow* pOwner, int nPlayer, CModelPreviewWnd* pPreview);
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "CWorkerBrowser") || CGameDialog::IsKindOf(pszTypeName);
    }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // Shows the worker model again and makes nIndex the current entry.
    void Select(int nIndex);
    // Replaces the preview's model with a new turning one of the worker kind (none for a kind
    // the player's unit table does not hold), keeping the heading the old model had reached.
    void ShowWorkerModel(int nSpec, int nIndex);

    int GetCurrentIndex() const { return m_nCurrentIndex; }
    int GetWorkerSpec() const { return m_nWorkerSpec; }
    CDDScrollBar* GetScrollBar() const { return m_pScrollBar; }

protected:
    // The scroll bar over nEntries entries (range 0 to nEntries - 1, 0 to 0 for none) on the
    // rectangle given in this dialog's coordinates.
    void AddScrollBar(const RECT& rect, int nEntries, bool bPicture);

    CModelPreviewWnd* m_pPreview = nullptr;
    CInstallationWindow* m_pOwner = nullptr;
    int m_nPlayer = 0;
    int m_nShownSpec = 0;
    int m_nCurrentIndex = 0;
    CDDScrollBar* m_pScrollBar = nullptr;
    int m_nWorkerSpec = 0xFFFF;
    int m_nPosition = 0;
};

// Browses the building's workers; its bar lies right under the preview.
class CEmployeeBrowser : public CWorkerBrowser {
public:
    CEmployeeBrowser(CInstallationWindow* pOwner, int nPlayer, CModelPreviewWnd* pPreview);
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "CEmployeeBrowser") || CWorkerBrowser::IsKindOf(pszTypeName);
    }
};

// Browses a recreation building's resting workers; its bar is black drawn transparent and
// lies the window's frame offset further right and lower than the employee browser's.
class CBludgerBrowser : public CWorkerBrowser {
public:
    CBludgerBrowser(CInstallationWindow* pOwner, int nPlayer, CModelPreviewWnd* pPreview);
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "CBludgerBrowser") || CWorkerBrowser::IsKindOf(pszTypeName);
    }
};
