/*
 * Lets the player pick one of four game types and a saved profile, writing both straight into the
 * caller's settings record. A click on a type passes through SelectGameType, which refills the
 * profile list, into SelectProfile, which loads the first profile and rewrites the summary. The
 * advanced options work on a copy that reaches the record only after OK. RunGameTypeMenu shows the
 * menu modally and then posts the front end's next command.
 */
#include "GameTypeMenu.h"

#include "AdvancedOptions.h"

#include "gui/DDListBox.h"
#include "gui/MenuParts.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include <cstdio>

namespace {

const char* const kTypeModels[4] = {"All Out War", "Hunter and Hunted", "Capture the Flag", "Turn Based"};

CDDListBox* ProfileList(CDDDialog* pScreen) { return dynamic_cast<CDDListBox*>(pScreen->GetDlgItem(IDC_PROFILE_LIST)); }

} // namespace

CGameTypeMenu::CGameTypeMenu(CGameSettings* pSettings) : m_pSettings(pSettings)
{
    LoadBackgroundModels("gametype");
    for (int i = 0; i < 4; ++i) {
        C3DButton* pButton = new C3DButton(IDC_GAMETYPE_FIRST + i, kTypeModels[i], nullptr);
        m_LoopModels.push_back(pButton->m_pModel);
        AddChild(pButton);
    }
    {
        CMenuScrollParts parts;
        CDDListBox* pList = new CDDListBox(19, 223, 201, 400, IDC_PROFILE_LIST, 128);
        pList->SetFonts(GetMenuFont(2), GetMenuFont(3));
        pList->SetColors(0, COLORREF(-1));
        AddChild(pList);
    }
    CDDStatic* pSummary = new CDDStatic(285, 190, 620, 450, "", WS_VISIBLE);
    pSummary->SetFonts(g_pDDFonts[4], nullptr);
    pSummary->SetId(IDC_SETTINGS_SUMMARY);
    AddChild(pSummary);
    AddTextButton("Advanced", IDC_ADVANCED, 15, 95);
    AddOKButton();
    AddBackButton();
    SelectGameType(pSettings ? pSettings->m_nStyle : 0);
}

void CGameTypeMenu::SelectGameType(int nType)
{
    // Checks the one button whose index equals nType and unchecks the rest; a type outside 0 to 3
    // leaves all four unchecked.
    for (int i = 0; i < 4; ++i) CheckDlgButton(IDC_GAMETYPE_FIRST + i, i == nType ? 1 : 0);
    if (m_pSettings) m_pSettings->m_nStyle = nType;
    CDDListBox* pList = ProfileList(this);
    if (pList) {
        // The list stays hidden while it is emptied and refilled. The visible bit is set again
        // after the loop, so an early return added in between would leave the list invisible.
        pList->SetStyle(pList->GetStyle() & ~WS_VISIBLE);
        pList->ResetContent();
        if (m_pSettings)
            for (const CGameSettings& profile : LoadGameProfiles(m_pSettings->m_nPlayStyle, nType))
                pList->AddText(profile.m_szProfileName);
        pList->SetStyle(pList->GetStyle() | WS_VISIBLE);
    }
    // The style must already be in the record, since SelectProfile reads it from there to find the
    // profile. When the type has no profiles, the index check there stops it and the summary keeps
    // its old text.
    SelectProfile(0);
}

void CGameTypeMenu::SelectProfile(int nIndex)
{
    CDDListBox* pList = ProfileList(this);
    // An index of -1 (nothing selected) or one past the end changes neither the record nor the
    // summary.
    if (!pList || !m_pSettings || nIndex < 0 || nIndex >= pList->GetCount()) return;
    pList->SetCurSel(nIndex);
    LoadGameProfile(m_pSettings, m_pSettings->m_nPlayStyle, m_pSettings->m_nStyle, pList->GetItemText(nIndex));
    // The preview flag is global and meant for this one Describe call, so it has to be lowered
    // again before anything else describes settings.
    g_bSettingsPreview = 1;
    char szSummary[kDescribeSize];
    m_pSettings->Describe(szSummary, sizeof szSummary, false, 255, true);
    g_bSettingsPreview = 0;
    std::string text = std::string(GetGameText(628)) + "\n\n" + szSummary;
    SetDlgItemText(IDC_SETTINGS_SUMMARY, text.c_str());
}

void CGameTypeMenu::OpenAdvancedOptions()
{
    CGameSettings copy = *m_pSettings;
    {
        if (RunAdvancedOptions(&copy) == IDOK) {
            *m_pSettings = copy;
            // The list is filled anew (which applies its first profile); the advanced
            // choices stand all the same.
            SelectGameType(copy.m_nStyle);
            *m_pSettings = copy;
            // The refill has selected row 0, so the selection moves to the row named like the
            // copy's profile, or to none (-1) when the list holds no such name.
            if (CDDListBox* pList = ProfileList(this)) {
                pList->SetCurSel(pList->FindString(copy.m_szProfileName));
                if (pList->FindString(copy.m_szProfileName) < 0) pList->m_nCurSel = -1;
            }
        }
        Draw(true);
    }
}

int CGameTypeMenu::RunAdvancedOptions(CGameSettings* pCopy)
{
    CAdvancedOptionsScreen screen(pCopy);
    return screen.DoModal();
}

LRESULT CGameTypeMenu::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        const int nId = int(LOWORD(wParam));
        if (nId == IDOK || nId == IDCANCEL) {
            EndDialog(nId);
            return 1;
        }
        // The button ids run on from IDC_GAMETYPE_FIRST in the order of the types, so id 102 gives
        // type 2, Capture the Flag.
        if (nId >= IDC_GAMETYPE_FIRST && nId < IDC_GAMETYPE_FIRST + 4) {
            SelectGameType(nId - IDC_GAMETYPE_FIRST);
            Draw(true);
            return 1;
        }
        if (nId == IDC_PROFILE_LIST) {
            if (CDDListBox* pList = ProfileList(this)) SelectProfile(pList->GetCurSel());
            Draw(true);
            return 1;
        }
        if (nId == IDC_ADVANCED) {
            OpenAdvancedOptions();
            return 1;
        }
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}

bool RunGameTypeMenu(CGameSettings* pSettings)
{
    int nResult = 0;
    {
        // The inner block destroys the menu before the next command is posted.
        CGameTypeMenu menu(pSettings);
        nResult = menu.DoModal();
    }
    const bool bOk = nResult == IDOK;
    PostFrontEndCommand(GameTypeMenuNextCommand(bOk));
    return bOk;
}

int GameTypeMenuNextCommand(bool bOk)
{
    if (!bOk) return 19020;
    return g_bNetworkPlay ? 19056 : 19022;
}
