// The resource panel (8700): a right-hand tool window with two tabs, the priority page on which
// the local player sets how strongly six resources are favoured, and the page that gives
// resources and credits to another player. The priorities travel as one command that carries
// all eleven of them.
#pragma once

#include "gui/InterfaceWindow.h"
#include "match/Player.h"

#include <cstdint>
#include <vector>

constexpr int kResourcePanelId = 8700;

enum : int {
    IDC_RES_RESET = 2,
    IDC_RES_PRIORITY_TAB = 8702,
    IDC_RES_SEND_TAB = 8703,
};

// The priority page's rows: trackbar id, label text and resource code, top row first.
struct PriorityRow {
    int nTrackBarId;
    int nLabel;
    int nCode;
};
constexpr int kPriorityRows = 6;
extern const PriorityRow kPriorityRowTable[kPriorityRows];

// Command 18 for the player with the eleven priorities (sender left 0 for the delivery).
std::vector<uint8_t> BuildResourcePrioritiesMessage(int nPlayer, const int32_t anPriorities[kResourcePriorities]);

class CResourcePriorityPage : public CGameSubDialog {
public:
    CResourcePriorityPage();
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "CResourcePriorityPage") || CGameSubDialog::IsKindOf(pszTypeName);
    }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    void SetPriority(int nCode, int nValue);
    void ResetPriorities();
    void SendPriorities();
    void UpdateTrackBars();
    int GetPriority(int nCode) const { return nCode >= 0 && nCode < kResourcePriorities ? m_anPriorities[nCode] : 0; }

private:
    int32_t m_anPriorities[kResourcePriorities] = {};
};

class CResourcePanel : public InterfaceToolWindow {
public:
    CResourcePanel();
    ~CResourcePanel() override;
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "CResourcePanel") || InterfaceToolWindow::IsKindOf(pszTypeName);
    }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Show() override;
    void Hide() override;

    void ShowPriorityPage();
    void ShowSendPage();
    CGameDialog* GetPage() const { return m_pPage; }

private:
    void ClosePage();
    void PlacePage(CGameDialog* pPage);

    CGameDialog* m_pPage = nullptr;
};
