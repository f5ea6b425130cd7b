// The installation window (9020): the right-hand tool window in which the local player looks
// at the workers of one of his employer buildings, one at a time, sends the shown one to rest
// or ejects him, and at a recreation building sends a resting worker back to work and buys
// recreational devices. Every action is a game command to the host; while the window is open
// the building holds its workers (the hold mark), and the window refreshes its figures once
// a second from its timer on the main window.
#pragma once

#include "gui/InterfaceWindow.h"

#include "win/windows.h"

#include <cstdint>
#include <vector>

class CWorkerBrowser;

// What the window shows of one worker record.
struct WorkerView {
    float fStartEfficiency = 0.0f;
    float fCurrentEfficiency = 0.0f;
    int32_t nSkillLevel = 0;
    int32_t nStamina = 0;
    int32_t nMorale = 0;
};

constexpr int kInstallationWindowId = 9020;
constexpr int kRecDeviceRows = 16;

enum : int {
    IDC_INS_SEND = 9022,
    IDC_INS_EJECT = 9023,
    IDC_INS_WORK = 9024,
    IDC_INS_CAPTION = 9025,
    IDC_INS_BAR0 = 9026,        // 9026..9030
    IDC_INS_VALUE0 = 9031,      // 9031..9035
    IDC_INS_WORKERS_TAB = 9036,
    IDC_INS_BLUDGERS_TAB = 9037,
    IDC_INS_DEVICES_TAB = 9038,
    IDC_INS_LABEL0 = 9039,      // 9039..9043
    IDC_INS_DEVICE_LABEL0 = 9050,
    IDC_INS_CREDITS = 9066,
    IDC_INS_DECREASE0 = 9067,
    IDC_INS_INCREASE0 = 9083,
    IDC_INS_TO_BUY0 = 9099,
    IDC_INS_INSTALLED0 = 9115,
    IDC_INS_TOTAL = 9131,
    IDC_INS_BUY = 9132,
};

// The most record indices the send and rest commands carry (their 138-byte message) and the
// eject command (its 98-byte message).
constexpr int kMaxChosenToSend = 30;
constexpr int kMaxChosenToEject = 20;

class CInstallationWindow : public InterfaceToolWindow {
public:
    CInstallationWindow();
    ~CInstallationWindow() override;
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "CInstallationWindow") || InterfaceToolWindow::IsKindOf(pszTypeName);
    }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Opens on the first object of the own selection when it is an employer building.
    void Show() override;
    void Hide() override;

    void SelectBuilding();
    void EnableTabs(bool bRecreation);
    void LoadWorkers();
    void LoadBludgers();
    void UpdateButtons();
    void UpdateCaption();
    void ShowWorkerStats();
    void ShowWorkersPage();
    void ShowBludgersPage();
    void ShowStatControls(bool bStats);
    void EnterDevicePage();
    void SendWorker();
    void EjectWorker();
    void SendBludgerToWork();
    void OnTimer();
    void OnWorkersTab();
    void OnBludgersTab();
    void OnDevicesTab();
    void OnDeviceArrow(int nId, bool bIncrease);
    int UpdateDeviceTotal();
    // Buy: true when the order was sent (the window has closed then).
    bool BuyDevices();
    void FreeLists();

    uint16_t GetBuilding() const { return m_oiBuilding; }
    int GetPage() const { return m_nPage; }
    bool IsRecreation() const { return m_bRecreation; }
    const std::vector<WorkerView>& GetWorkers() const { return m_Workers; }
    const std::vector<WorkerView>& GetBludgers() const { return m_Bludgers; }
    const std::vector<int32_t>& GetChosen() const { return m_Chosen; }
    CWorkerBrowser* GetBrowser() const { return m_pBrowser; }
    UINT_PTR GetTimerId() const { return m_nTimerId; }
    int GetCredits() const { return m_nCredits; }

private:
    // The shown building while it exists (an employer building), else null.
    class CBuilding* LiveBuilding() const;
    // The list the current page browses: workers on page 0, resting workers on page 1.
    const std::vector<WorkerView>& CurrentList() const;
    // The browser's current entry in the current list, -1 when it names none.
    int CurrentEntry() const;
    // Appends the current entry to the chosen list and sends the list as the command.
    void SendChosen(int32_t nType, int nRoom);
    void SendHoldMark(int32_t nValue);
    void ReplaceBrowser(CWorkerBrowser* pBrowser);
    void ShowPreview();
    void CreateControls();

    std::vector<WorkerView> m_Workers;
    std::vector<WorkerView> m_Bludgers;
    CWorkerBrowser* m_pBrowser = nullptr;
    uint16_t m_oiBuilding = 0xFFFF;
    std::vector<int32_t> m_Chosen;
    UINT_PTR m_nTimerId = 0;
    int m_nPage = 0;
    bool m_bRecreation = false;
    int32_t m_anInstalled[kRecDeviceRows] = {};
    int32_t m_nCredits = 0;
};

extern CInstallationWindow* g_pInstallationWindow;

// Closes the installation window when it is open (a right-hand panel that opens gives way).
void HideInstallationWindow();
