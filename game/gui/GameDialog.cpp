/*
 * Puts an optional tooltip tracker in front of the toolkit dialog and builds frameless panels and
 * separator lines. The dialog owns the tracker: it is created on request, offered each message
 * first, updated when idle and deleted with the dialog.
 */
#include "GameDialog.h"

CGameDialog::CGameDialog() { EnableToolTip(); }

CGameDialog::~CGameDialog() { DestroyToolTips(); }

void CGameDialog::DestroyToolTips()
{
    delete m_pToolTipTracker;
    m_pToolTipTracker = nullptr;
}

void CGameDialog::EnableToolTips(int nDelayMs)
{
    EnableToolTip();
    // An existing tracker is kept, so a second call with another delay has no effect until
    // DestroyToolTips has run.
    if (!m_pToolTipTracker) m_pToolTipTracker = new CDDToolTipTracker(this, nDelayMs);
}

LRESULT CGameDialog::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A message that the tracker takes does not reach the dialog or its controls.
    if (m_pToolTipTracker && m_pToolTipTracker->WndProc(msg, wParam, lParam))
        return 1;
    return CDDDialog::HandleMessage(msg, wParam, lParam);
}

void CGameDialog::Draw(bool) { CDDWindow::Draw(true); }

void CGameDialog::OnIdle()
{
    if (m_pToolTipTracker) m_pToolTipTracker->Update();
}

void CGameDialog::CreatePanel(int nWidth, int nHeight)
{
    Create(nWidth, nHeight, nullptr);
    m_Background.Release();
    MoveTo(0, 0, true);
    m_dwStyle |= WS_VISIBLE;
}

namespace {

// The line is itself a small dialog showing only its frame; it is disabled, so it takes no input
// from the controls around it.
void AddLine(CGameDialog* pOwner, int x, int y, int nWidth)
{
    CGameDialog* line = new CGameDialog;
    line->Create(nWidth, 4, nullptr);
    line->MoveTo(x, y, true);
    line->m_dwFrameStyle = 0x40000001;
    line->m_dwStyle |= WS_VISIBLE | WS_DISABLED;
    pOwner->AddChild(line);
}

} // namespace

// With a client width of 200 and y = 50, the line starts at x = 4, y = 54 and is 192 wide, ending
// at 196.
void CGameDialog::AddSeparator(int y) { AddLine(this, 4, y + 4, m_rcClient.right - 8); }

void CGameDialog::CreateChildDialog(int y) { AddLine(this, 0, y, m_rcClient.right); }
