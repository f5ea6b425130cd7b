/*
 * Provides the campaign's labels and notice dialog and the paging shared by paged screens. Page
 * changes meet in the WM_COMMAND branch of CPagedScreen::WndProc: arrow keys are turned into the
 * page buttons' commands, CanPage can refuse them, and ShowPage runs only when the page number
 * really changes.
 */
#include "CampaignScreens.h"

#include "gui/DDControls.h"
#include "shell/GameText.h"

#include <algorithm>
#include <utility>

CDDStatic* AddCampaignLabel(CDDWindow* pParent, int left, int top, int right, int bottom, int nId, const char* pszText,
                            uint32_t dwStyle, int nFont)
{
    CDDStatic* pLabel = new CDDStatic(left, top, right, bottom, pszText ? pszText : "", WS_VISIBLE | dwStyle);
    pLabel->SetFonts(GetMenuFont(nFont), nullptr);
    // Id 0 means the label needs no lookup later, so none is set.
    if (nId) pLabel->SetId(nId);
    pParent->AddChild(pLabel);
    return pLabel;
}

CCampaignNoticeScreen::CCampaignNoticeScreen(const char* pszText)
{
    LoadBackgroundModels("main");
    AddOKButton();
    AddCampaignLabel(this, 100, 200, 540, 440, 0, pszText, 0, 2);
}

LRESULT CCampaignNoticeScreen::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND && LOWORD(wParam) == IDC_CAMPAIGN_OK) {
        EndDialog(IDC_CAMPAIGN_OK);
        return 1;
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}

void ShowCampaignNotice(const char* pszText)
{
    CCampaignNoticeScreen screen(pszText);
    screen.DoModal();
}

void ShowTournamentOver(CMenuScreen* pScreen)
{
    if (!pScreen) return;
    AddCampaignLabel(pScreen, 60, 150, 330, 400, 0, GetGameText(503), 0, 3);
    pScreen->Draw(true);
}

std::string CPagedScreen::CellText(int nId)
{
    // Zeroed first, so a missing control gives an empty string.
    char sz[256] = {};
    if (GetDlgItem(nId)) GetDlgItemText(nId, sz, sizeof sz);
    return sz;
}

void CPagedScreen::ShowPageButtons(int nLastPage)
{
    // Up is hidden on page 0 and Down on the last page: with nLastPage 3, page 0 shows only Down
    // and page 1 shows both. A screen without one of the buttons is skipped.
    for (const auto& [nId, bVisible] : {std::pair<int, bool>{IDC_PAGE_UP, m_nPage != 0}, {IDC_PAGE_DOWN, m_nPage != nLastPage}})
        if (CDDWindow* p = GetDlgItem(nId)) p->SetStyle(bVisible ? (p->GetStyle() | WS_VISIBLE) : (p->GetStyle() & ~WS_VISIBLE));
}

LRESULT CPagedScreen::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN)) {
        // The key takes the same path as a click on the button, then still goes to the base class.
        WndProc(WM_COMMAND, wParam == VK_UP ? IDC_PAGE_UP : IDC_PAGE_DOWN, 0);
        return CMenuScreen::WndProc(msg, wParam, lParam);
    }
    if (msg == WM_COMMAND) {
        const int nId = int(LOWORD(wParam));
        if (nId == IDC_CAMPAIGN_OK) {
            EndDialog(1);
            return 1;
        }
        if (nId == IDC_PAGE_UP || nId == IDC_PAGE_DOWN) {
            if (!CanPage()) return 1;
            // Pages stay within 0 to 3; Down on page 3 gives 3 again, so nothing is redrawn.
            const int nPage = nId == IDC_PAGE_UP ? std::max(m_nPage - 1, 0) : std::min(m_nPage + 1, 3);
            if (nPage != m_nPage) {
                m_nPage = nPage;
                ShowPage();
            }
            return 1;
        }
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}
