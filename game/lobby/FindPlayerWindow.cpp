/*
 * Lets the user type or pick a player name, sends it to the lobby server as a search request and
 * records it in the account's history. The constructor fills the combo box from the settings file,
 * UpdateOk follows the field's text, and the OK command runs FindName before the window ends. The
 * combo box doubles as the working copy of the history: FindName rebuilds the stored entries from
 * its items, not from the file.
 */
#include "lobby/FindPlayerWindow.h"

#include "campaign/CampaignScreens.h"
#include "gui/DDComboBox.h"
#include "gui/DDControls.h"
#include "gui/MenuParts.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyModel.h"
#include "lobby/LobbyProtocol.h"
#include "lobby/LobbyWrappers.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kTextLabel = 745;
constexpr const char* kCountKey = "FindHistory";

std::string HistoryKey(int n)
{
    char szKey[16];
    // Sixteen bytes hold any int: the longest result, "Hist-2147483648", is 15 characters and its
    // zero.
    std::snprintf(szKey, sizeof szKey, "Hist%d", n);
    return szKey;
}

// The pointer belongs to the global account string and is valid only until that string changes.
const char* HistorySection() { return g_strLobbyAccount.c_str(); }

} // namespace

CFindPlayerWindow::CFindPlayerWindow()
{
    LoadBackgroundModels("FindAPlayer");
    AddOKButton();
    AddBackButton();

    AddCampaignLabel(this, 120, 125, 314, 149, 0, GetGameText(kTextLabel), SS_RIGHT, 2);

    // The field takes typing: a drop-down combo box of the menu look, not a list.
    CDDComboBox* pName = NewMenuComboBox(320, 120, 520, 144, 160, FIND_NAME_FIELD, MenuSquareComboButtonPart);
    pName->SetStyle(WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN);
    pName->SetLimitText(kFindMaxNameLength);
    AddChild(pName);

    // A count the file cannot hold is read as the most the history keeps; a missing name is
    // no entry.
    int nCount = int(int32_t(ReadIniInt(HistorySection(), kCountKey, 0)));
    // A stored count of 25 is read as 10; zero or a negative count skips the loop.
    if (nCount > kFindHistoryLength) nCount = kFindHistoryLength;
    for (int n = 1; n <= nCount; ++n) {
        const std::string name = ReadIniString(HistorySection(), HistoryKey(n).c_str(), "");
        // The name is passed as an argument, not as the format, so a percent sign in it stays
        // text.
        if (!name.empty()) pName->AddString("%s", name.c_str());
    }
    // The newest name is preselected, and UpdateOk runs after it so that OK matches this text at
    // once.
    if (pName->GetCount() > 0) pName->SetCurSel(0);
    UpdateOk();
}

CFindPlayerWindow::~CFindPlayerWindow() = default;

// The result is null when the control is missing or of another type, so callers test it.
CDDComboBox* CFindPlayerWindow::NameField() { return dynamic_cast<CDDComboBox*>(GetDlgItem(FIND_NAME_FIELD)); }

void CFindPlayerWindow::UpdateOk()
{
    const CDDComboBox* pName = NameField();
    const char* pszText = pName ? pName->Text() : nullptr;
    const bool bShow = pszText && std::strlen(pszText) >= size_t(kFindMinNameLength);
    if (CDDWindow* pOK = GetDlgItem(1)) {
        // OK is disabled as well as hidden, so both states always agree.
        SetWindowVisible(pOK, bShow);
        SetWindowEnabled(pOK, bShow);
    }
}

void CFindPlayerWindow::FindName(const char* pszName)
{
    const size_t cbName = std::strlen(pszName);
    // The zero filling also supplies the name's terminator: "Anna" makes 8 + 4 + 1 = 13 bytes.
    std::vector<uint8_t> request(8 + cbName + 1, 0);
    WriteLobbyWord(request.data(), LOBBY_FIND_PLAYER);
    WriteLobbyWord(request.data() + 4, g_LobbyModel.m_dpidOwn);
    std::memcpy(request.data() + 8, pszName, cbName);
    SendToLobby(request.data(), request.size(), false);

    CDDComboBox* pList = NameField();
    std::vector<std::string> kept;
    if (pList) {
        // The same name in other letters is the same player: the old entry goes.
        const int nFound = pList->FindString(pszName);
        for (int i = 0; i < pList->GetCount(); ++i)
            if (i != nFound && pList->GetItemText(i)) kept.push_back(pList->GetItemText(i));
    }
    const char* pszSection = HistorySection();
    // The count is zeroed first and written last, so a save broken off midway reads as an empty
    // history, not a mixed one.
    WriteIniInt(pszSection, kCountKey, 0);
    // One slot is reserved for the new name. Ten old entries without a match keep nine, moved to
    // Hist2 to Hist10, and the last one drops out.
    const int nKept = int(kept.size()) < kFindHistoryLength - 1 ? int(kept.size()) : kFindHistoryLength - 1;
    for (int i = 0; i < nKept; ++i) WriteIniString(pszSection, HistoryKey(i + 2).c_str(), kept[size_t(i)].c_str());
    WriteIniString(pszSection, HistoryKey(1).c_str(), pszName);
    WriteIniInt(pszSection, kCountKey, nKept + 1);
}

LRESULT CFindPlayerWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        switch (LOWORD(wParam)) {
        case FIND_NAME_FIELD:
            UpdateOk();
            return 1;
        case 1: {
            const CDDWindow* pOK = GetDlgItem(1);
            const CDDComboBox* pName = NameField();
            // OK's visibility carries the minimum length rule; if the test fails, the window still
            // ends with 1 but nothing is sent or stored.
            if (pOK && (pOK->m_dwStyle & WS_VISIBLE) && pName && pName->Text() && pName->Text()[0]) {
                const std::string name = pName->Text();
                FindName(name.c_str());
            }
            EndDialog(1);
            return 1;
        }
        case 2:
            EndDialog(2);
            return 1;
        default: break;
        }
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}

bool RunFindPlayerWindow()
{
    CFindPlayerWindow window;
    return window.DoModal() == 1;
}
