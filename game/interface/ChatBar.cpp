/*
 * Builds and runs the chat line of the match screen: an input box, a recipient list and a history
 * list that the constructor, Show and Hide all keep invisible. Lines added to the history through
 * CChatBarListBox are also shown as a centred message, which is how they become readable. Each
 * recipient entry carries a player's dpid as item data, with 0 for everyone, and WndProc copies
 * the chosen value into the input box.
 */
#include "interface/ChatBar.h"

#include "gui/DDComboBox.h"
#include "interface/InterfaceKinds.h"
#include "interface/MasterInterface.h"
#include "interface/RadioMessages.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/ShellState.h"

#include <algorithm>

#include <cstring>

CChatBar* g_pChatBar = nullptr;

namespace {

void ChatScrollUp(DDPartInfo* p) { ui::SetPartPicture(p, "smscrup.bmp", 8, 16); }
void ChatScrollDown(DDPartInfo* p) { ui::SetPartPicture(p, "smscrdn.bmp", 8, 16); }
void ChatScrollBox(DDPartInfo* p) { ui::SetPartPicture(p, "smscrbtn.bmp", 8, 16); }

// These part functions are globals shared by the controls, so the constructor sets them only while
// it builds its own and then calls UseDefaultParts; otherwise controls made later would get the
// small chat pictures.
void UseChatParts()
{
    g_pfnScrollUpPart = ChatScrollUp;
    g_pfnScrollDownPart = ChatScrollDown;
    g_pfnScrollBoxPart = ChatScrollBox;
    g_pfnComboButtonPart = ChatScrollDown;
}

void UseDefaultParts()
{
    g_pfnScrollUpPart = GetDefaultScrollUpPart;
    g_pfnScrollDownPart = GetDefaultScrollDownPart;
    g_pfnScrollBoxPart = GetDefaultScrollBoxPart;
    g_pfnComboButtonPart = GetDefaultComboButtonPart;
}

COLORREF LocalColour() { return g_nLocalPlayer < kPlayerCount ? g_aPlayers[g_nLocalPlayer].GetColour() : 0xFFFFFF; }

} // namespace

void CChatBarListBox::AddLine(int32_t dpidSpeaker, const char* pszText)
{
    // Null text is neither stored nor shown.
    if (!pszText) return;
    CChatListBox::AddLine(dpidSpeaker, pszText);
    ShowChatMessage(pszText);
}

CChatBar::CChatBar()
{
    g_pChatBar = this;
    Create(340, 15, nullptr);
    m_dwFrameStyle = 0;
    MoveTo(m_rcWindow.left, 0, false);
    SetId(kChatBarId);
    m_nButtonId = -1;
    UseChatParts();
    // Created before the input box, which takes the history as a constructor argument.
    m_pHistory = new CChatBarListBox(0, 1, 340, 15, IDC_CHAT_HISTORY);
    m_pHistory->SetColors(COLORREF(-1), COLORREF(-1));
    m_pHistory->m_dwStyle &= ~WS_VISIBLE;
    AddChild(m_pHistory);
    // With no valid local player the input box gets an empty name instead of reading past the
    // player table.
    const char* pszName = g_nLocalPlayer < kPlayerCount ? g_aPlayers[g_nLocalPlayer].m_szName : "";
    m_pInput = new CChatEdit(75, 1, 340, 15, IDC_CHAT_EDIT, m_pHistory, g_dpidLocalPlayer, pszName);
    m_pInput->SetFonts(g_pDDFonts[4], g_pDDFonts[5]);
    m_pInput->m_dwStyle |= WS_TABSTOP;
    m_pInput->m_dwStyle &= ~WS_VISIBLE;
    m_pInput->SetToolTipText(GetGameText(875));
    AddChild(m_pInput);
    m_pRecipients = new CDDComboBox(0, 1, 74, 15, 70, IDC_CHAT_RECIPIENT, WS_VISIBLE | CBS_DROPDOWNLIST);
    UseDefaultParts();
    m_pRecipients->SetFonts(g_pDDFonts[4], g_pDDFonts[5]);
    if (CDDListBox* pList = m_pRecipients->GetList()) pList->SetFonts(g_pDDFonts[4], g_pDDFonts[5]);
    m_pRecipients->SetToolTipText(GetGameText(876));
    const int nEveryone = m_pRecipients->AddString("%s", GetGameText(877));
    m_pRecipients->SetItemData(nEveryone, 0);
    // Capped at the table size because the loop uses the number as an index into g_aPlayers.
    const int nPlayers = std::min(g_nHumanPlayers + g_nComputerPlayers, kPlayerCount);
    for (int p = 0; p < nPlayers; ++p) {
        // Computer players and the local player cannot be chosen as recipients.
        if (p == int(g_nLocalPlayer) || g_aPlayers[p].m_bComputer) continue;
        const int n = m_pRecipients->AddString("%s", g_aPlayers[p].m_szName);
        // The data goes to the index AddString returned, not to the player number, as skipped
        // players make the two differ: if 0 is local and 1 a computer, player 2 can be entry 1.
        m_pRecipients->SetItemData(n, DWORD(g_aPlayers[p].m_dpid));
        m_pHistory->SetSpeakerColour(g_aPlayers[p].m_dpid, g_aPlayers[p].GetColour());
    }
    // Speaker 0 gets white, and the local player, whom the loop skipped, gets a colour here.
    m_pHistory->SetSpeakerColour(0, 0xFFFFFF);
    m_pHistory->SetSpeakerColour(g_dpidLocalPlayer, LocalColour());
    m_pRecipients->SetCurSel(0);
    AddChild(m_pRecipients);
    m_pInput->ClearRecipients();
    // Matches the initial selection, so a message sent before the list is touched goes to
    // everyone.
    m_pInput->AddRecipient(0);
    SetColors(COLORREF(-1), COLORREF(-1));
    m_dwStyle |= WS_VISIBLE;
}

CChatBar::~CChatBar()
{
    // The check keeps an older bar from clearing the pointer of a newer one.
    if (g_pChatBar == this) g_pChatBar = nullptr;
}

void CChatBar::Show()
{
    InterfaceWindow::Show();
    // The input box is made visible before the focus moves to a tab stop; Hide takes the flag away
    // again.
    m_pInput->m_dwStyle |= WS_VISIBLE;
    m_pHistory->m_dwStyle &= ~WS_VISIBLE;
    FocusChild(nullptr, WS_TABSTOP);
    Draw(true);
}

void CChatBar::Hide()
{
    InterfaceWindow::Hide();
    m_pInput->m_dwStyle &= ~WS_VISIBLE;
    m_pHistory->m_dwStyle &= ~WS_VISIBLE;
    Draw(true);
}

void CChatBar::OnChatMessage(int32_t dpidSender, const char* pszText) { m_pHistory->AddChatMessage(dpidSender, pszText); }

LRESULT CChatBar::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND && int(wParam & 0xFFFF) == IDC_CHAT_RECIPIENT) {
        // The old recipients are cleared first, so the new choice replaces them instead of adding
        // to them. With nothing selected the message goes to everyone.
        m_pInput->ClearRecipients();
        const int nSel = m_pRecipients->GetCurSel();
        m_pInput->AddRecipient(nSel >= 0 ? int32_t(m_pRecipients->GetItemData(nSel)) : 0);
        return 1;
    }
    if (msg == WM_MOUSEMOVE) {
        SetGameCursor(0);
        return 1;
    }
    // Mouse buttons are swallowed here and do not reach InterfaceWindow's handling.
    if (msg >= WM_LBUTTONDOWN && msg <= WM_RBUTTONDBLCLK) return 1;
    return InterfaceWindow::WndProc(msg, wParam, lParam);
}

int ToggleChatBar()
{
    // Returns 0 when there is no bar to toggle, and 1 after either change.
    if (!g_pChatBar) return 0;
    if (g_pChatBar->IsShown())
        g_pChatBar->Hide();
    else
        g_pChatBar->Show();
    return 1;
}

// Replay lines go to the radio message window, so they need no chat bar; without that window they
// are dropped.
void ShowReplayChatLine(const char* pszText)
{
    if (g_pRadioMsgWindow && pszText) g_pRadioMsgWindow->PushEntry(0, pszText, 0xFFFF, false);
}

void ShowChatMessage(const char* pszText)
{
    CMasterInterface* pScreen = GetMasterInterface();
    if (!pScreen || !pszText) return;
    // Messages share one id, so the previous line is removed first and the newest takes its place.
    // It is drawn in the local player's colour whoever spoke.
    pScreen->RemoveRulesMessage(kChatMessageId);
    pScreen->ShowRulesMessage(kChatMessageId, MSG_CENTRED, pszText, 10000, LocalColour());
}
