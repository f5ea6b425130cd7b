#include "CampaignScreens.h"

#include "gui/DDControls.h"
#include "shell/GameText.h"

CDDStatic* AddCampaignLabel(CDDWindow* pParent, int left, int top, int right, int bottom, int nId, const char* pszText,
                            uint32_t dwStyle, int nFont)
{
    CDDStatic* pLabel = new CDDStatic(left, top, right, bottom, pszText ? pszText : "", WS_VISIBLE | dwStyle);
    pLabel->SetFonts(GetMenuFont(nFont), nullptr);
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
