// The resource panel's second page: the local player gives another player of the match
// resources and credits, one slider a resource. With one of his resource-holding buildings
// selected the page offers what that building holds and shows its model; otherwise it offers
// everything he holds. The Send button sends the gift as a command to the host.
#pragma once

#include "economy/Trade.h"
#include "gui/GameDialog.h"

#include <cstdint>
#include <vector>

class CDDStatic;
class CDDTrackBar;
class CModelPreviewWnd;
class CResourcePanel;

enum : int {
    IDC_SEND_RESOURCES = 8111,
    IDC_SEND_RECIPIENT = 8053,
    IDC_SEND_ROW0 = 8010,
};

// No recipient chosen.
constexpr int kNoRecipient = 100;

class CSendResourcesPage : public CGameSubDialog {
public:
    explicit CSendResourcesPage(CResourcePanel* pPanel);
    ~CSendResourcesPage() override;
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "CSendResourcesPage") || CGameSubDialog::IsKindOf(pszTypeName);
    }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Update() override;

    void FollowSelection();
    void BuildRows(uint16_t oi);
    void Send();

    // One slider row: the resource's name, the slider and the amount, bound to an amount of
    // the page.
    struct Row {
        CDDStatic* pLabel = nullptr;
        CDDTrackBar* pSlider = nullptr;
        CDDStatic* pValue = nullptr;
        int32_t* pBound = nullptr;
        // Takes the slider's position into the bound amount and the value field.
        void Update();
    };

    const std::vector<Row>& GetRows() const { return m_Rows; }
    uint16_t GetObject() const { return m_oiObject; }
    int GetRecipient() const { return m_nRecipient; }
    const ResourceVector& GetAmounts() const { return m_Amounts; }
    int32_t GetCredits() const { return m_nCredits; }

private:
    void FreeRows();
    void AddRow(int nLabel, int32_t nOffer, int32_t* pBound);

    CResourcePanel* m_pPanel = nullptr;
    CModelPreviewWnd* m_pPreview = nullptr;
    std::vector<Row> m_Rows;
    uint16_t m_oiObject = 0xFFFF;
    int m_nRecipient = kNoRecipient;
    ResourceVector m_Amounts;
    int32_t m_nCredits = 0;
};
