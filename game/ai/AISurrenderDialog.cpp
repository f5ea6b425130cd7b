// The surrender question of a computer player.
#include "AISurrenderDialog.h"

#include "CompPlayer.h"
#include "shell/GameText.h"

// Asks a yes/no question in a modal dialog: the constructor fills in the texts, WndProc ends the
// dialog on either button, and ShowSurrenderDialog returns what DoModal gives.
CSurrenderDialog::CSurrenderDialog(const char* pszQuestion)
{
    CreateFromTemplateId(kSurrenderDialogId);
    UseOwnMessageLoop();
    SetDlgItemText(kSurrenderYes, GetGameText(166));
    SetDlgItemText(kSurrenderNo, GetGameText(167));
    SetDlgItemText(kSurrenderTextId, pszQuestion ? pszQuestion : "");
}

LRESULT CSurrenderDialog::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The button ids double as results; 6 and 7 equal the Windows values IDYES and IDNO.
    if (msg == WM_COMMAND && (LOWORD(wParam) == kSurrenderYes || LOWORD(wParam) == kSurrenderNo)) {
        EndDialog(LOWORD(wParam));
        return 1;
    }
    return CDDDialog::WndProc(msg, wParam, lParam);
}

void CSurrenderDialog::Update()
{
    CDDDialog::Update();
    Draw(true);
}

int ShowSurrenderDialog(const char* pszQuestion)
{
    CSurrenderDialog dialog(pszQuestion);
    return dialog.DoModal();
}
