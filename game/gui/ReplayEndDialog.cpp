#include "ReplayEndDialog.h"

#include "BitmapButton.h"
#include "DDControls.h"
#include "match/Replay.h"
#include "shell/Shell.h"
#include "shell/GameText.h"
#include "shell/ShellState.h"

namespace {
constexpr int kOkId = 1;
}

CReplayEndDialog::CReplayEndDialog()
{
    Create(300, 150, nullptr);
    AddChild(new CDDStatic(10, 20, 290, 45, GetGameText(171), WS_VISIBLE));
    AddChild(new CBitmapButton(115, 90, 185, 122, kOkId, nullptr, "repok.bmp"));
}

LRESULT CReplayEndDialog::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND && LOWORD(wParam) == kOkId) {
        EndDialog(kOkId);
        return 1;
    }
    if (msg == WM_MOUSEMOVE) SetGameCursor(0);
    return CDDDialog::WndProc(msg, wParam, lParam);
}

void CReplayEndDialog::Update()
{
    CDDDialog::Update();
    Draw(true);
}

int ShowReplayEndDialog()
{
    // An automatic demo goes on to the next one by itself: nobody is there to confirm, and
    // the mouse is not taken while it runs.
    if (g_bDemoMode) return kOkId;
    CReplayEndDialog dialog;
    return dialog.DoModal();
}

