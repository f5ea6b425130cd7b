/*
 * Runs the dialog in which the advanced game settings are edited on tabbed pages and can be saved
 * as a profile. The screen works on its own copy of the caller's settings, and its pages share a
 * pointer to that copy. LoadPages fills the controls from it and StorePages writes them back,
 * which has to happen before the copy is saved or handed over. OK copies the result to the caller,
 * while Cancel leaves the caller's settings alone. The name for a profile is asked for in a second
 * dialog, which writes into buffers of the first.
 */
#include "AdvancedOptions.h"

#include "OptionPages.h"

#include "gui/DDControls.h"
#include "shell/GameText.h"

#include <cstdio>
#include <cstring>

// ---- The page base ------------------------------------------------------------------------

CAdvancedOptionsPage::CAdvancedOptionsPage(CGameSettings* pSettings) : m_pSettings(pSettings)
{
    Create(640, 420, nullptr);
    MoveTo(0, 0, false);
}

LRESULT CAdvancedOptionsPage::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NOTIFY) {
        // A notification without a header is ignored but still answered as handled.
        if (const NMHDR* pHeader = reinterpret_cast<const NMHDR*>(lParam)) {
            if (pHeader->code == static_cast<UINT>(-200)) Activate();
            else if (pHeader->code == static_cast<UINT>(-201)) Deactivate();
        }
        return 1;
    }
    if (msg == WM_COMMAND) {
        // The parent is redrawn before the page handles the command.
        if (m_pParent) m_pParent->Draw(true);
        return OnCommand(int(LOWORD(wParam)), int(HIWORD(wParam)), reinterpret_cast<CDDWindow*>(lParam));
    }
    // The page lies over the screen and takes the keys first: Escape leaves the screen as
    // its Back does.
    if (msg == WM_KEYUP && wParam == VK_ESCAPE && m_pParent) return DDSendMessage(m_pParent, WM_COMMAND, IDCANCEL, 0);
    return DefDlgProc(msg, wParam, lParam);
}

void CAdvancedOptionsPage::Update()
{
    CDDWindow::Update();
    if (m_dwState & DDWS_DIRTY) CompositeToParent();
}

// ---- The screen ---------------------------------------------------------------------------

namespace {

// The caption is looked up by its text number, and the box is 30 high from the given top.
CDDCheckBox* ProfileSwitch(int top, int right, int nText, int nId, bool bChecked)
{
    CDDCheckBox* pBox = new CDDCheckBox(0, top, right, top + 30, GetGameText(nText), nId);
    pBox->SetFonts(GetMenuFont(2), GetMenuFont(3));
    pBox->SetColors(COLORREF(-1), COLORREF(-1));
    pBox->SetCheck(bChecked ? 1 : 0);
    return pBox;
}

} // namespace

CAdvancedOptionsScreen::CAdvancedOptionsScreen(CGameSettings* pSettings)
{
    // The defaults stand when the caller passes no settings.
    m_Settings.SetDefaults();
    m_pCallerSettings = pSettings;
    if (pSettings) m_Settings = *pSettings;
    m_pSettings = &m_Settings;
    LoadBackgroundModels("advanced");
    const int nStyle = m_Settings.m_nStyle;
    // The seventh tab depends on the game style; for other styles it stays null and ends the loop
    // below.
    const char* apszTabs[7] = {"TimeB", "ResourcesB", "UnitsB", "ScoringB", "MiscB", "SunB", nullptr};
    if (nStyle == 1) apszTabs[6] = "HuntB";
    else if (nStyle == 2) apszTabs[6] = "FlagB";
    else if (nStyle == 3) apszTabs[6] = "Turn Basedb";
    // Tab i opens page i, so this list and the list of pages must keep the same order, the style's
    // own entry included.
    for (int i = 0; i < 7 && apszTabs[i]; ++i) {
        C3DButton* pTab = new C3DButton(kFirstTabId + i, apszTabs[i], nullptr);
        m_LoopModels.push_back(pTab->m_pModel);
        AddChild(pTab);
    }
    CheckDlgButton(kFirstTabId, 1);
    AddOKButton();
    AddBackButton();
    AddTextButton("Save", kSaveProfileButton, 40, 115);
    CAdvancedOptionsPage* apMade[7] = {new CTimeOptionsPage(m_pSettings),  new CResourceOptionsPage(m_pSettings),
                                       new CUnitOptionsPage(m_pSettings),  new CScoringOptionsPage(m_pSettings),
                                       new CMiscOptionsPage(m_pSettings),  new CSunOptionsPage(m_pSettings),
                                       nullptr};
    if (nStyle == 1) apMade[6] = new CHuntOptionsPage(m_pSettings);
    else if (nStyle == 2) apMade[6] = new CFlagOptionsPage(m_pSettings);
    else if (nStyle == 3) apMade[6] = new CTurnBasedOptionsPage(m_pSettings);
    for (int i = 0; i < 7 && apMade[i]; ++i) {
        CAdvancedOptionsPage* pPage = apMade[i];
        m_apPages[i] = pPage;
        pPage->LoadControls();
        // Only the first page starts visible, to match the tab checked above.
        pPage->SetStyle(i == 0 ? (pPage->GetStyle() | WS_VISIBLE) : (pPage->GetStyle() & ~WS_VISIBLE));
        AddChild(pPage);
        pPage->m_dwState |= DDWS_MODAL | DDWS_NOBACKSAVE;
    }
    // Both switches are on when the settings file has no entry for them.
    AddChild(ProfileSwitch(407, 400, 1436, kAutoConfigBox, ReadIniInt("GameProfiles", "AutoConfig", 1) != 0));
    AddChild(ProfileSwitch(442, 200, 367, kAutoSaveBox, ReadIniInt("GameProfiles", "AutoSave", 1) != 0));
    // The pages load again now that they are all children of the screen.
    LoadPages();
}

int CAdvancedOptionsScreen::PageCount() const
{
    int n = 0;
    while (n < kMaxAdvancedPages && m_apPages[n]) ++n;
    return n;
}

void CAdvancedOptionsScreen::LoadPages()
{
    for (int i = 0; i < PageCount(); ++i) m_apPages[i]->LoadControls();
}

void CAdvancedOptionsScreen::StorePages()
{
    for (int i = 0; i < PageCount(); ++i) m_apPages[i]->StoreControls();
}

LRESULT CAdvancedOptionsScreen::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Commands do not reach the base screen, so OK and Cancel have to be handled in OnCommand.
    if (msg == WM_COMMAND) return OnCommand(int(LOWORD(wParam)), int(HIWORD(wParam)));
    return CMenuScreen::WndProc(msg, wParam, lParam);
}

int CAdvancedOptionsScreen::OnCommand(int nId, int)
{
    if (nId == IDOK) {
        const bool bAutoSave = IsDlgButtonChecked(kAutoSaveBox) != 0;
        // One save: the settings file is replaced once, whole.
        BeginSettingsSave();
        // The null arguments keep the profile's present name and description.
        if (bAutoSave) SaveProfile(nullptr, nullptr);
        WriteIniInt("GameProfiles", "AutoSave", bAutoSave ? 1 : 0);
        WriteIniInt("GameProfiles", "AutoConfig", IsDlgButtonChecked(kAutoConfigBox) ? 1 : 0);
        EndSettingsSave();
        // With the automatic save off, nothing has fetched the controls yet. This must come before
        // the copy to the caller, which would otherwise miss the last changes.
        StorePages();
        if (m_pCallerSettings) *m_pCallerSettings = m_Settings;
        EndDialog(IDOK);
        return 1;
    }
    if (nId == IDCANCEL) {
        // The pages are not stored and the copy is dropped. A profile saved earlier with the Save
        // button stays saved.
        EndDialog(IDCANCEL);
        return 1;
    }
    // The ids of the tabs run on from kFirstTabId, so the difference is the page's index; other
    // ids fall outside the range.
    const int nPage = nId - kFirstTabId;
    if (nPage >= 0 && nPage < PageCount()) {
        // All the pages are deactivated and hidden before the chosen one is shown, so no two are
        // visible together. Choosing the open tab again takes the same path.
        for (int i = 0; i < PageCount(); ++i) {
            CAdvancedOptionsPage* pPage = m_apPages[i];
            pPage->Deactivate();
            CheckDlgButton(kFirstTabId + i, nId == kFirstTabId + i ? 1 : 0);
            pPage->SetStyle(pPage->GetStyle() & ~WS_VISIBLE);
        }
        CAdvancedOptionsPage* pShown = m_apPages[nPage];
        pShown->Activate();
        pShown->SetStyle(pShown->GetStyle() | WS_VISIBLE);
        CMenuScreen::Draw(true);
        return 1;
    }
    if (nId == kSaveProfileButton) {
        RunSaveProfileScreen();
        return 0;
    }
    return 0;
}

void CAdvancedOptionsScreen::SaveProfile(const char* pszName, const char* pszDescription)
{
    // The profile is written from m_Settings, so the controls must be fetched first.
    StorePages();
    if (pszName) {
        // Clearing the whole field leaves nothing of a longer old name behind a shorter new one.
        std::memset(m_Settings.m_szProfileName, 0, sizeof m_Settings.m_szProfileName);
        // The field holds 63 characters; a longer name is cut.
        std::size_t cch = std::strlen(pszName);
        if (cch > kProfileNameChars) cch = kProfileNameChars;
        std::memcpy(m_Settings.m_szProfileName, pszName, cch);
    }
    BeginSettingsSave();
    SaveGameProfile(&m_Settings);
    if (pszDescription) m_Settings.SetDescription(pszDescription);
    EndSettingsSave();
}

void CAdvancedOptionsScreen::RunSaveProfileScreen()
{
    char szName[kProfileTextChars] = {};
    char szDescription[kProfileTextChars] = {};
    // The dialog starts from the present texts, and Cancel there leaves the settings unchanged.
    m_Settings.GetDescription(szDescription);
    // The precision limits how much of the field is read, so the name is cut at kProfileNameChars
    // even without a terminator.
    std::snprintf(szName, sizeof szName, "%.*s", int(kProfileNameChars), m_Settings.m_szProfileName);
    int nResult = 0;
    {
        // The inner block destroys the dialog before this screen is drawn again. The dialog holds
        // pointers to both buffers, so they must outlive it.
        CSaveProfileScreen screen(szName, szDescription);
        nResult = screen.DoModal();
    }
    // The dialog offers no field for the description, which therefore comes back as it went in.
    if (nResult == IDOK) SaveProfile(szName, szDescription);
    CMenuScreen::Draw(true);
}

// ---- Saving a profile ---------------------------------------------------------------------

CSaveProfileScreen::CSaveProfileScreen(char* pszName, char* pszDescription)
    : m_pszName(pszName), m_pszDescription(pszDescription)
{
    LoadBackgroundModels("saveprofile");
    CDDStatic* pCaption = new CDDStatic(100, 135, 540, 155, GetGameText(627), WS_VISIBLE);
    pCaption->SetFonts(GetMenuFont(2), nullptr);
    AddChild(pCaption);
    // The limit is one less than the buffer, to leave room for the terminator.
    CDDEdit* pEdit = new CDDEdit(100, 160, 540, 185, pszName, kProfileNameEdit, kProfileTextChars - 1);
    pEdit->SetStyle(WS_VISIBLE | WS_TABSTOP);
    pEdit->SetFonts(GetMenuFont(2), GetMenuFont(3));
    AddChild(pEdit);
    AddOKButton();
    AddBackButton();
}

LRESULT CSaveProfileScreen::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
        // The text is fetched before the dialog ends and goes straight into the caller's buffer.
        // On Cancel the buffer keeps the old name.
        GetDlgItemText(kProfileNameEdit, m_pszName, kProfileTextChars);
        EndDialog(IDOK);
        return 1;
    }
    if (msg == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        EndDialog(IDCANCEL);
        return 1;
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}
