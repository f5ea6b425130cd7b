/*
 * Fills a connect request with the server, user name and password of one lobby account, either
 * through a modal window or straight from the settings file. The account name in g_strLobbyAccount
 * ties the steps together, as it is also the section read and written for that account. Inside the
 * window data goes both ways: ShowRecord puts the request's texts into the controls, and
 * UpdateControls reads the controls back into the request by way of IsComplete and ApplyDialog.
 * The request must therefore be loaded after the window is constructed and before ShowRecord, the
 * order RunLobbyLoginWindow keeps.
 */
#include "lobby/LobbyLoginWindow.h"

#include "gui/DDComboBox.h"
#include "gui/DDControls.h"
#include "gui/MenuParts.h"
#include "lobby/LobbyModel.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyPassword.h"
#include "lobby/LobbySeams.h"
#include "net/ConnectScreens.h"
#include "net/NetSeams.h"
#include "net/Sessions.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include <cstdio>
#include <cstring>
#include <string>

#include <strings.h>

namespace {

constexpr const char* kSection = "MultiPlay";
constexpr int kFieldChars = 64;
// Bits 16 to 19 of the lobby state word, cleared before the bits of the chosen account go in.
constexpr uint32_t kAccountBits = 0x000F0000u;

// Writes at most 63 characters and a terminator, so pszField needs room for 64; a null text gives
// an empty field.
void CopyField(char* pszField, const char* pszText)
{
    std::snprintf(pszField, kFieldChars, "%s", pszText ? pszText : "");
}

// The account's server into the request, and the account bits of the state word.
void ApplyAccountServer(CNetConnectRequest* pRequest, const std::string& strAccount)
{
    const char* pszSection = strAccount.c_str();
    // An account without a "tcpip" key counts as TCP/IP; a stored 0 chooses IPX.
    pRequest->m_Settings.m_nKind = ReadIniInt(pszSection, "tcpip", 1) != 0 ? NETKIND_TCPIP : NETKIND_IPX;
    pRequest->m_Settings.m_strHostAddress = ReadIniString(pszSection, "ServerAddress", "");
    pRequest->m_Settings.m_nPort = uint16_t(ReadIniInt(pszSection, "ServerPort", 0));
    // Clearing the whole mask first keeps bits of the account chosen before from staying set; the
    // rest of the state word is kept.
    uint32_t dwState = (GetLobbyState() & ~kAccountBits) | kLobbyStateAccount;
    if (pRequest->m_Settings.m_nKind == NETKIND_TCPIP) dwState |= kLobbyStateTcpip;
    SetLobbyState(dwState);
}

// Leaves the server fields alone: a full request needs ApplyAccountServer as well. A missing user
// name reads as empty text.
void ReadAccountDetails(CNetConnectRequest* pRequest, const std::string& strAccount)
{
    CopyField(pRequest->m_szPlayerName, ReadIniString(strAccount.c_str(), "UserName", ""));
    CopyField(pRequest->m_szPassword, ReadStoredLobbyPassword(ReadIniString(strAccount.c_str(), "Password", "")).c_str());
}

} // namespace

// One character is enough for the user name, while the password needs five: "abcd" is refused and
// "abcde" passes.
bool HasLobbyLogonDetails(const CNetConnectRequest& request)
{
    return request.m_szPlayerName[0] != 0 && std::strlen(request.m_szPassword) >= kMinLobbyPasswordLength;
}

// Keeps the pointer and not a copy, so the request must outlive the window. The list is filled and
// an account selected before the closing UpdateControls, which reads that selection back.
CLobbyLoginWindow::CLobbyLoginWindow(CNetConnectRequest* pRequest) : m_pRequest(pRequest)
{
    g_bNetworkPlay = 1;
    m_pRequest->m_Settings.m_nKind = NETKIND_TCPIP;
    AddTextureSubstitution("modem.bmp", "kolvaneL.bmp");
    AddTextureSubstitution("tmain1.bmp", "reg1.bmp");
    AddTextureSubstitution("tmain2.bmp", "reg2.bmp");
    AddTextureSubstitution("tmain3.bmp", "reg3.bmp");
    AddTextureSubstitution("tmain4.bmp", "reg4.bmp");
    LoadBackgroundModels("multi");
    AddOKButton();
    AddBackButton();

    CDDStatic* pUser = new CDDStatic(320, 119, 520, 143, "", WS_VISIBLE);
    pUser->SetId(LOGIN_USER_NAME);
    pUser->SetFonts(GetMenuFont(2), GetMenuFont(2));
    AddChild(pUser);

    CDDEdit* pPassword = new CDDEdit(320, 179, 520, 203, "", LOGIN_PASSWORD_EDIT, kFieldChars);
    pPassword->SetStyle(WS_VISIBLE | WS_TABSTOP);
    pPassword->SetFonts(GetMenuFont(2), GetMenuFont(2));
    pPassword->SetMasked(true);
    AddChild(pPassword);

    m_pAccounts = NewMenuComboBox(320, 239, 520, 263, 54, LOGIN_ACCOUNT_LIST, MenuSquareComboButtonPart);
    m_pAccounts->SetFonts(GetMenuFont(2), GetMenuFont(2));
    AddChild(m_pAccounts);

    CDDCheckBox* pSave = new CDDCheckBox(0, 442, 200, 472, GetGameText(367), LOGIN_SAVE_BOX);
    pSave->SetFonts(GetMenuFont(2), GetMenuFont(3));
    pSave->SetColors(COLORREF(-1), COLORREF(-1));
    AddChild(pSave);

    const int nAccounts = int(ReadIniInt(kSection, "NumLobby", 0));
    // A missing number still adds an entry, "unknown". The cap of 1000 bounds the loop whatever
    // "NumLobby" says.
    for (int n = 1; n <= nAccounts && n <= 1000; ++n) {
        char szKey[16];
        std::snprintf(szKey, sizeof szKey, "Lobby%d", n);
        m_pAccounts->AddString("%s", ReadIniString(kSection, szKey, "unknown"));
    }
    // The account of an earlier visit first, else "DefLobby" (the list clamps it to its last).
    int nSelect = g_strLobbyAccount.empty() ? -1 : FindAccount(g_strLobbyAccount);
    if (nSelect < 0) {
        // "DefLobby" counts from 1: a stored 3 selects index 2, and 0 gives -1, no selection. With
        // two accounts a stored 5 becomes 4 and is cut to 1; an empty list cuts it to -1.
        nSelect = int(int32_t(ReadIniInt(kSection, "DefLobby", 1))) - 1;
        if (nSelect >= m_pAccounts->GetCount()) nSelect = m_pAccounts->GetCount() - 1;
    }
    m_pAccounts->SetCurSel(nSelect < 0 ? -1 : nSelect);
    // Set before the save box, because "SaveDetails" is read from this account's own section.
    g_strLobbyAccount = SelectedAccount();
    pSave->SetCheck(ReadIniInt(g_strLobbyAccount.c_str(), "SaveDetails", 1) != 0 ? 1 : 0);
    // Inside a constructor the virtual IsComplete and ApplyDialog resolve to this class's
    // versions, not to those of a derived class.
    UpdateControls();
}

std::string CLobbyLoginWindow::SelectedAccount() const
{
    const int nSel = m_pAccounts ? m_pAccounts->GetCurSel() : -1;
    const char* pszText = nSel >= 0 ? m_pAccounts->GetItemText(nSel) : nullptr;
    return pszText ? pszText : "";
}

int CLobbyLoginWindow::FindAccount(const std::string& strAccount) const
{
    for (int i = 0; m_pAccounts && i < m_pAccounts->GetCount(); ++i) {
        const char* pszText = m_pAccounts->GetItemText(i);
        if (pszText && strcasecmp(pszText, strAccount.c_str()) == 0) return i;
    }
    return -1;
}

void CLobbyLoginWindow::LoadAccount() { LoadAccount(g_strLobbyAccount); }

void CLobbyLoginWindow::LoadAccount(const std::string& strAccount) { ReadAccountDetails(m_pRequest, strAccount); }

void CLobbyLoginWindow::ShowRecord()
{
    // The controls are set before UpdateControls reads them back; the other way round, the old
    // texts would overwrite the record just loaded.
    if (CDDWindow* pUser = GetDlgItem(LOGIN_USER_NAME)) pUser->SetText(m_pRequest->m_szPlayerName);
    if (CDDWindow* pPassword = GetDlgItem(LOGIN_PASSWORD_EDIT)) pPassword->SetText(m_pRequest->m_szPassword);
    if (m_pAccounts) {
        // An account that is not in the list leaves the selection as it stands, and UpdateControls
        // then takes the selected name as the current account.
        const int nIndex = FindAccount(g_strLobbyAccount);
        if (nIndex >= 0) m_pAccounts->SetCurSel(nIndex);
    }
    UpdateControls();
}

void CLobbyLoginWindow::ApplyDialog()
{
    // A control that does not exist leaves its text in the request unchanged.
    if (GetDlgItem(LOGIN_USER_NAME)) GetDlgItemText(LOGIN_USER_NAME, m_pRequest->m_szPlayerName, kFieldChars);
    if (GetDlgItem(LOGIN_PASSWORD_EDIT)) GetDlgItemText(LOGIN_PASSWORD_EDIT, m_pRequest->m_szPassword, kFieldChars);
    g_strLobbyAccount = SelectedAccount();
    ApplyAccountServer(m_pRequest, g_strLobbyAccount);
}

// More than a test: it first writes the controls into the request, the current account and the
// lobby state word.
bool CLobbyLoginWindow::IsComplete()
{
    ApplyDialog();
    return HasLobbyLogonDetails(*m_pRequest);
}

void CLobbyLoginWindow::SaveAccount()
{
    // Stored from 1, as the constructor reads it: index 2 is written as 3, no selection as 0.
    WriteIniInt(kSection, "DefLobby", (m_pAccounts ? m_pAccounts->GetCurSel() : -1) + 1);
    const char* pszSection = g_strLobbyAccount.c_str();
    WriteIniString(pszSection, "UserName", m_pRequest->m_szPlayerName);
    // Nothing is written in the clear: without a key the stored password stays as it was.
    const std::string protectedText = ProtectLobbyPassword(m_pRequest->m_szPassword);
    if (!protectedText.empty() || !m_pRequest->m_szPassword[0]) WriteIniString(pszSection, "Password", protectedText.c_str());
}

void CLobbyLoginWindow::UpdateControls()
{
    const bool bComplete = IsComplete();
    if (CDDWindow* pPassword = GetDlgItem(LOGIN_PASSWORD_EDIT)) SetWindowVisible(pPassword, true);
    if (CDDWindow* pOK = GetDlgItem(1)) {
        SetWindowVisible(pOK, bComplete);
        SetWindowEnabled(pOK, bComplete);
    }
    Draw(true);
}

LRESULT CLobbyLoginWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        switch (LOWORD(wParam)) {
        case 1: {
            // Checked again because this also takes the latest texts into the request; an
            // incomplete record keeps the window open.
            if (!IsComplete()) return 1;
            const CDDToggle* pSave = dynamic_cast<const CDDToggle*>(GetDlgItem(LOGIN_SAVE_BOX));
            const bool bSave = pSave && pSave->GetCheck();
            // Stored for an unticked box too, so the next visit shows the same choice. The user
            // name, password and default account are written only when it is ticked.
            WriteIniInt(g_strLobbyAccount.c_str(), "SaveDetails", bSave ? 1 : 0);
            if (bSave) SaveAccount();
            EndDialog(1);
            return 1;
        }
        case 2:
            EndDialog(2);
            return 1;
        case LOGIN_SAVE_BOX:
            Draw(true);
            return 1;
        case LOGIN_ACCOUNT_LIST:
            if (HIWORD(wParam) == CBN_SELENDOK) {
                // The new account is loaded and made current before ShowRecord, which selects the
                // current account in the list again.
                LoadAccount(SelectedAccount());
                g_strLobbyAccount = SelectedAccount();
                ShowRecord();
            }
            return 1;
        case LOGIN_USER_NAME:
        case LOGIN_PASSWORD_EDIT:
            UpdateControls();
            break;
        default: break;
        }
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}

bool RunLobbyLoginWindow(CNetConnectRequest* pRequest)
{
    CLobbyLoginWindow window(pRequest);
    window.LoadAccount();
    window.ShowRecord();
    // Back ends the dialog with 2 and so gives false, yet the request keeps what the window wrote
    // into it.
    return window.DoModal() == 1;
}

void ReadLobbyAccountSettings(CNetConnectRequest* pRequest)
{
    // Open connections go before the request gets its server. g_strLobbyAccount must already name
    // the account, as no default is looked up here.
    CloseLocalConnection();
    CloseLobbyConnection();
    g_bNetworkPlay = 1;
    ApplyAccountServer(pRequest, g_strLobbyAccount);
    ReadAccountDetails(pRequest, g_strLobbyAccount);
    pRequest->m_dwFlags |= CONNECT_LOBBY;
}
