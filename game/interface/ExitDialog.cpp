/*
 * Builds the exit panel and turns its buttons' WM_COMMAND messages into the end of the match, a
 * resign command or a return to play. The constructor leaves the panel hidden, and in a network
 * game also hides quit until Show finds the local side out. Show and the quit case both ask
 * IsLocalSideOut, so the button offered and the reason given to OnGameOver follow the same rule.
 * The three button cases first release the EXIT tab through the root window.
 */
#include "interface/ExitDialog.h"

#include "interface/ResourceWindow.h"
#include "match/Eliminations.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/ShellState.h"

namespace {

bool IsPlayerOut(int nPlayer)
{
    // The range test stands first, so a number outside the table counts as out and never indexes
    // g_aPlayers.
    return nPlayer < 0 || nPlayer >= kPlayerCount || g_aPlayers[nPlayer].m_bGone || g_aPlayers[nPlayer].m_bQuit;
}

void ReleaseExitTab(CDDWindow* pFrom)
{
    if (CDDWindow* pRoot = pFrom->GetRootWindow()) DDSendMessage(pRoot, WM_COMMAND, WPARAM(kExitPanelButtonId), 0);
}

} // namespace

bool IsLocalSideOut()
{
    if (!g_bNetworkPlay) return false;
    const int nLocal = int(g_nLocalPlayer);
    if (!IsPlayerOut(nLocal)) return false;
    if (g_GameRules.SharesControl(nLocal)) {
        // With shared control the side lives on while the partner does: if the local player has
        // quit but his partner plays on, the result is false.
        const uint16_t wPartner = g_GameRules.GetControlPartner(nLocal);
        if (wPartner != kNoPartner && !IsPlayerOut(int(wPartner))) return false;
    }
    return true;
}

CExitDialog::CExitDialog()
{
    Create(184, 160, nullptr);
    m_dwPanelFlags |= IWF_SETSVISIBLE;
    auto* pHeading = new CDDStatic(57, 15, 127, 45, GetGameText(861), WS_VISIBLE | SS_CENTER);
    AddChild(pHeading);
    auto button = [&](int top, const char* pszBitmap, int nId, int nTip) {
        auto* b = new CDDButton(57, top, 127, top + 32, pszBitmap, nId, WS_VISIBLE | 0x80);
        b->SetToolTipText(GetGameText(nTip));
        AddChild(b);
        return b;
    };
    CDDButton* pQuit = button(50, "xitquit.bmp", IDC_EXIT_QUIT, 862);
    if (g_bNetworkPlay) pQuit->m_dwStyle &= ~WS_VISIBLE;
    if (!g_bPlayingReplay) button(82, "xitsurr.bmp", IDC_EXIT_SURRENDER, 863);
    button(114, "xitcancel.bmp", IDC_EXIT_CANCEL, 864);
    m_dwFrameStyle |= 0xF1000000;
    SetId(kExitDialogId);
    m_nButtonId = kExitPanelButtonId;
    m_dwStyle |= WS_VISIBLE;
    Hide();
}

void CExitDialog::Show()
{
    InterfaceWindow::Show();
    if (g_bNetworkPlay && IsLocalSideOut())
        if (CDDWindow* pQuit = GetDlgItem(IDC_EXIT_QUIT)) pQuit->m_dwStyle |= WS_VISIBLE;
    Draw(true);
}

LRESULT CExitDialog::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A hidden panel leaves its messages to the base class, so its button ids and cursor change
    // work only while it is shown.
    if (!IsShown()) return InterfaceWindow::WndProc(msg, wParam, lParam);
    if (msg == WM_COMMAND) {
        switch (int(wParam & 0xFFFF)) {
        case IDC_EXIT_QUIT: {
            const int nReason = g_bNetworkPlay && IsLocalSideOut() ? GO_NETWORK_MATCH_ENDED : GO_USER_EXIT;
            ReleaseExitTab(this);
            OnGameOver(nReason);
            return 1;
        }
        case IDC_EXIT_CANCEL: ReleaseExitTab(this); return 1;
        case IDC_EXIT_SURRENDER:
            ReleaseExitTab(this);
            SendResignCommand(int(g_nLocalPlayer));
            return 1;
        default: break;
        }
    }
    if (msg == WM_MOUSEMOVE) {
        SetGameCursor(0);
        return 1;
    }
    return InterfaceWindow::WndProc(msg, wParam, lParam);
}
