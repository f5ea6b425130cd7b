/*
 * Controls playback speed with a row of buttons and shows the progress text. A button's command
 * reaches SetState, which keeps the state in the bar and copies it to g_nReplaySpeed and, except
 * for pause, to g_nReplayRate. Pause only raises m_bAskMessage; the next UpdateText runs the modal
 * note dialog and then calls SetState again with the earlier state. The dialog collects a text and
 * a kind, which ShowReplayMessageDialog reads once it has closed.
 */
#include "interface/ReplayBar.h"

#include "gui/DDControls.h"
#include "interface/MasterInterface.h"
#include "match/MatchGlobals.h"
#include "match/Replay.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/ShellState.h"

#include "ShellServices.h"

#include <cmath>
#include <cstdio>

CReplayBar* g_pReplayBar = nullptr;
int32_t g_nReplayRate = 0;

namespace {

// The position in this table is the ReplayBarState value, for SetState as well as WndProc. The ids
// have a gap where the text control sits, so the state cannot be computed from an id.
constexpr int kButtonIds[4] = {IDC_REPLAY_PLAY, IDC_REPLAY_PAUSE, IDC_REPLAY_FAST, IDC_REPLAY_FASTEST};
constexpr int kNoteEditId = 11999;
constexpr int kNoteKindFirst = 11996;
constexpr int kNoteKindLast = 11998;

} // namespace

std::string ReplayProgressText(int32_t nRun, int32_t nCount, bool bAltView, const char* pszName)
{
    // Converted to float before multiplying, so large slice counts cannot overflow an int.
    const float fPercent = nCount != 0 ? float(nRun) * 100.0f / float(nCount) : 0.0f;
    char sz[512];
    // The percentage has no decimals and at least two digits: 30 of 600 gives "05%". Text beyond
    // 511 characters is cut.
    std::snprintf(sz, sizeof(sz), "%s: %d/%d   %02.0f%%%s\n%s: %s", GetGameText(866), nRun, nCount,
                  double(std::isfinite(fPercent) ? fPercent : 0.0f), bAltView ? GetGameText(868) : "",
                  GetGameText(867), pszName ? pszName : "");
    return sz;
}

CReplayBar::CReplayBar()
{
    m_dwFrameStyle = 0;
    Init(431, 36, kReplayBarId, -1);
    static const char* const kPictures[4] = {"r_play.bmp", "r_pause.bmp", "r_ff.bmp", "r_fff.bmp"};
    for (int i = 0; i < 4; ++i) {
        // Full screen has no fastest button; it is the last in the row, so the others keep their
        // places.
        if (i == REPLAY_FASTEST && g_bFullScreen) continue;
        AddChild(new CDDCheckButton(36 * i, 0, 36 * i + 36, 36, kPictures[i], kButtonIds[i], WS_VISIBLE | 0x80));
    }
    auto* pText = new CDDStatic(145, 1, 430, 36, "", WS_VISIBLE);
    pText->SetId(IDC_REPLAY_TEXT);
    pText->SetFonts(g_pDDFonts[4], g_pDDFonts[4]);
    AddChild(pText);
    CheckDlgButton(IDC_REPLAY_PLAY, 1);
    // Set directly, since SetState would find the state already at play and return before writing
    // the globals.
    m_nState = m_nPrevState = REPLAY_PLAY;
    g_nReplayRate = 0;
    g_nReplaySpeed = 0;
    m_bAskMessage = 0;
    g_pReplayBar = this;
    m_dwStyle |= WS_VISIBLE;
    Show();
    UpdateText();
}

CReplayBar::~CReplayBar()
{
    // A bar that is no longer the current one must not reset the speed of its successor.
    if (g_pReplayBar == this) {
        g_pReplayBar = nullptr;
        g_nReplaySpeed = 0;
        g_nReplayRate = 0;
    }
}

bool CReplayBar::SetState(int nState)
{
    auto showButtons = [this](int nOn) {
        for (int i = 0; i < 4; ++i) CheckDlgButton(kButtonIds[i], i == nOn ? 1 : 0);
    };
    // Returning here also protects m_nPrevState: a second press on pause would otherwise store
    // pause as the state to go back to.
    if (nState == m_nState) {
        showButtons(m_nState);
        Draw(true);
        return false;
    }
    // Saved before m_nState is overwritten. Fast followed by pause leaves 2 here and 1 in
    // m_nState.
    m_nPrevState = m_nState;
    m_nState = nState;
    g_nReplaySpeed = nState;
    showButtons(nState);
    switch (nState) {
    case REPLAY_PLAY: g_nReplayRate = 0; break;
    case REPLAY_PAUSE:
        if (m_pParent) m_pParent->Draw(true);
        // Only a request; UpdateText opens the dialog on its next call.
        m_bAskMessage = 1;
        break;
    case REPLAY_FAST: g_nReplayRate = 1; break;
    case REPLAY_FASTEST: g_nReplayRate = 2; break;
    default: break;
    }
    Draw(true);
    return true;
}

LRESULT CReplayBar::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        const int nId = int(wParam & 0xFFFF);
        for (int i = 0; i < 4; ++i)
            if (nId == kButtonIds[i]) {
                SetState(i);
                return 1;
            }
    }
    return InterfaceWindow::WndProc(msg, wParam, lParam);
}

void CReplayBar::UpdateText()
{
    if (m_bAskMessage) {
        // Blocks until the dialog is closed, so the progress line below is written afterwards.
        ShowReplayMessageDialog();
        m_bAskMessage = 0;
        // After fast and then pause this passes 2, which also sets the rate to 1 again.
        SetState(m_nPrevState);
    }
    const std::string text = ReplayProgressText(g_nAISlice, g_nReplaySlices, IsAlternateView(), g_szReplayName);
    if (CDDWindow* pText = GetDlgItem(IDC_REPLAY_TEXT)) {
        pText->SetText(text.c_str());
        pText->Draw(true);
    }
    if (m_pParent) m_pParent->Draw(true);
}

void CReplayBar::Refresh()
{
    m_dwPanelFlags |= IWF_INPARENT;
    PlaceBesideTabs(this);
    Draw(true);
}

void UpdateReplayBar()
{
    // May be called at any time; without a bar nothing happens.
    if (g_pReplayBar) g_pReplayBar->UpdateText();
}

int GetReplaySpeed() { return g_pReplayBar ? g_pReplayBar->m_nState : 0; }

// ---- the note dialog ----------------------------------------------------------------------------------

CReplayMessageDialog::CReplayMessageDialog()
{
    Create(300, 300, nullptr);
    m_dwFrameStyle = 0xF1000000;
    AddChild(new CDDStatic(15, 20, 285, 45, GetGameText(853), WS_VISIBLE | SS_CENTER));
    AddChild(new CDDStatic(15, 55, 285, 108, GetGameText(854), WS_VISIBLE));
    auto* pEdit = new CDDEdit(15, 110, 285, 135, "", kNoteEditId, 256);
    pEdit->m_dwStyle = WS_VISIBLE | WS_TABSTOP;
    AddChild(pEdit);
    AddChild(new CDDRadioButton(25, 145, 290, 170, GetGameText(855), 11996));
    AddChild(new CDDRadioButton(25, 170, 290, 195, GetGameText(856), 11997));
    AddChild(new CDDRadioButton(25, 195, 290, 220, GetGameText(857), 11998));
    auto* pOk = new CDDButton(115, 237, 185, 269, "repok.bmp", IDOK, WS_VISIBLE | 0x80);
    pOk->SetColorKey(0);
    AddChild(pOk);
    m_nKind = 1;
    // Must agree with the m_nKind set above, because WndProc changes the kind only when a radio
    // button is clicked.
    CheckRadioButton(kNoteKindFirst, kNoteKindLast, 11996);
    FocusChild(nullptr, WS_TABSTOP);
}

LRESULT CReplayMessageDialog::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        const int nId = int(wParam & 0xFFFF);
        if (nId == IDOK) {
            EndDialog(IDOK);
            return 1;
        }
        if (nId >= kNoteKindFirst && nId <= kNoteKindLast) {
            CheckRadioButton(kNoteKindFirst, kNoteKindLast, nId);
            // The kinds do not follow the order of the ids: 11996 is 1, 11997 is 2 and 11998 is 0.
            m_nKind = nId == 11996 ? 1 : nId == 11997 ? 2 : 0;
            return 1;
        }
    }
    if (msg == WM_MOUSEMOVE) SetGameCursor(0);
    return CDDDialog::WndProc(msg, wParam, lParam);
}

void ShowReplayMessageDialog()
{
    CReplayMessageDialog dialog;
    dialog.UseOwnMessageLoop();
    dialog.DoModal();
    char szText[257] = {};
    // Read after the modal loop but while the dialog object still lives, since its edit control
    // holds the text. The buffer takes 256 characters and the terminator. How the dialog was
    // closed is not looked at; only an empty text is dropped.
    dialog.GetDlgItemText(kNoteEditId, szText, sizeof(szText));
    if (szText[0]) AddReplayMessage(dialog.m_nKind, szText);
}
