/*
 * Builds each screen's controls in its constructor and runs it modally from an object on the
 * stack. The window procedures turn WM_COMMAND ids into EndDialog calls, and the free functions at
 * the end of each section pass the outcome to the caller. The replays screen is the only one with
 * changing content: filling the list, choosing an entry and deleting one all end in the same
 * refresh of the size line. The chosen name leaves through g_szReplayName, which is written only
 * after OK with a replay selected.
 */
#include "FrontEndScreens.h"

#include "BitmapButton.h"
#include "DDListBox.h"
#include "MenuScreen.h"
#include "MessageBox.h"
#include "ReplayEndDialog.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/ShellState.h"

#include "3derr.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The first three are controls made by the replays screen's constructor; 6 and 7 are the
// platform's IDYES and IDNO, and the career question returns them unchanged.
enum : int {
    ID_REPLAY_LIST = 8000,
    ID_DELETE_REPLAY = 8001,
    ID_REPLAY_SIZE = 8005,
    ID_CAREER_YES = 6,
    ID_CAREER_NO = 7,
};

// Returns the new text so that the caller can still give it an id, as the size line needs; the
// other texts are not looked up again.
CDDStatic* AddText(CDDWindow* pParent, int left, int top, int right, int bottom, const char* pszText, CBitmapFont* pFont)
{
    CDDStatic* pText = new CDDStatic(left, top, right, bottom, pszText, WS_VISIBLE);
    pText->SetFonts(pFont, nullptr);
    pParent->AddChild(pText);
    return pText;
}

// Changes only the WS_VISIBLE bit and keeps the rest of the style. Null is accepted, so the result
// of GetDlgItem can be passed straight in.
void Show(CDDWindow* pWindow, bool bShow)
{
    if (!pWindow)
        return;
    pWindow->SetStyle(bShow ? (pWindow->GetStyle() | WS_VISIBLE) : (pWindow->GetStyle() & ~WS_VISIBLE));
}

void Enable(CDDWindow* pWindow, bool bEnable)
{
    if (!pWindow)
        return;
    pWindow->SetStyle(bEnable ? (pWindow->GetStyle() & ~WS_DISABLED) : (pWindow->GetStyle() | WS_DISABLED));
}

} // namespace

// ---- replays ---------------------------------------------------------------------------------

CReplaysScreen::CReplaysScreen()
{
    AddTextureSubstitution("advan2.bmp", "replay.bmp");
    LoadBackgroundModels("advanced");
    AddOKButton();
    AddBackButton();
    AddText(this, 40, 115, 500, 135, GetGameText(849), GetMenuFont(2));
    CDDListBox* pList = new CDDListBox(40, 140, 600, 340, ID_REPLAY_LIST, 128);
    pList->SetColors(0, 0);
    pList->SetFonts(GetMenuFont(2), GetMenuFont(3));
    pList->SetStyle(0x10010002);
    AddChild(pList);
    CBitmapButton* pDelete = new CBitmapButton(40, 360, 68, 388, ID_DELETE_REPLAY, nullptr, "delfile.bmp");
    // Not the default button: Return must never delete.
    pDelete->SetStyle(pDelete->GetStyle() & ~uint32_t(BS_DEFPUSHBUTTON));
    AddChild(pDelete);
    AddText(this, 70, 368, 400, 380, GetGameText(981), g_pDDFonts[4]);
    AddText(this, 390, 360, 639, 388, "", GetMenuFont(2))->SetId(ID_REPLAY_SIZE);
    // Must come last: it finds the list, the OK button, the delete button and the size line by id,
    // and silently skips those that do not exist yet.
    FillList();
}

// The name is the list's own text, so it has to be copied before the list is filled again.
const char* CReplaysScreen::ChosenReplay()
{
    CDDListBox* pList = dynamic_cast<CDDListBox*>(GetDlgItem(ID_REPLAY_LIST));
    return pList ? pList->GetItemText(pList->GetCurSel()) : nullptr;
}

void CReplaysScreen::FillList()
{
    CDDListBox* pList = dynamic_cast<CDDListBox*>(GetDlgItem(ID_REPLAY_LIST));
    if (!pList)
        return;
    pList->ResetContent();
    for (const std::string& name : ListReplays())
        pList->AddText(name.c_str());
    // One test drives OK, delete and the selection together, so an empty folder leaves nothing to
    // play or delete.
    const bool bAny = pList->GetCount() > 0;
    if (C3DButton* pOK = dynamic_cast<C3DButton*>(GetDlgItem(IDOK))) {
        Show(pOK, bAny);
        // The model follows the button's style on its next update; it must not show for a frame.
        if (pOK->m_pModel && !bAny)
            pOK->m_pModel->Hide();
    }
    Enable(GetDlgItem(ID_DELETE_REPLAY), bAny);
    // The selection has to be settled before UpdateSizeLine, which reads it back through
    // ChosenReplay. An empty list gets -1, the value for no selection.
    if (bAny)
        pList->SetCurSel(0);
    else
        pList->m_nCurSel = -1;
    pList->Draw(true);
    UpdateSizeLine();
}

void CReplaysScreen::UpdateSizeLine()
{
    CDDWindow* pLine = GetDlgItem(ID_REPLAY_SIZE);
    if (!pLine)
        return;
    const char* pszName = ChosenReplay();
    const std::string line = pszName ? ReplaySizeLine(pszName) : std::string();
    // No selection and a replay without a size text end the same way: the line is hidden and keeps
    // its old text unseen.
    if (line.empty()) {
        Show(pLine, false);
    } else {
        pLine->SetText(line.c_str());
        Show(pLine, true);
    }
    Draw(true);
}

void CReplaysScreen::DeleteChosenReplay()
{
    const char* pszChosen = ChosenReplay();
    if (!pszChosen)
        return;
    // Copied because FillList empties the list that owns the text, and the name is needed both for
    // the deletion and for the trace.
    const std::string name = pszChosen;
    // A failure is only traced. The list is read again in both cases, so it shows what is really
    // there, and the selection goes back to the first entry.
    if (!DeleteReplay(name.c_str()))
        EngineTrace("Could not delete the replay %s", name.c_str());
    FillList();
}

LRESULT CReplaysScreen::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Return in the list does not confirm the screen.
    if (msg == WM_KEYUP && wParam == VK_RETURN)
        return 1;
    if (msg == WM_COMMAND) {
        switch (LOWORD(wParam)) {
        case IDOK:
            EndDialog(IDOK);
            return 1;
        case IDCANCEL:
            EndDialog(IDCANCEL);
            return 1;
        case ID_REPLAY_LIST:
            // A notification from the list may mean a new selection, so the size line is worked
            // out again without looking at the notification code.
            UpdateSizeLine();
            return 1;
        case ID_DELETE_REPLAY:
            // The button's other notifications are taken too, but only a click deletes.
            if (HIWORD(wParam) == BN_CLICKED)
                DeleteChosenReplay();
            return 1;
        default:
            break;
        }
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}

int RunReplaysBrowser()
{
    CReplaysScreen screen;
    return RunReplaysBrowser(screen);
}

int RunReplaysBrowser(CReplaysScreen& screen)
{
    // The screen object outlives its modal loop, so the list can still be asked for its selection
    // here. OK without a selection counts as going back and leaves g_szReplayName as it was.
    if (screen.DoModal() == IDOK) {
        if (const char* pszName = screen.ChosenReplay()) {
            // A name longer than the buffer is cut and still ends in a zero.
            std::snprintf(g_szReplayName, sizeof(g_szReplayName), "%s", pszName);
            return IDOK;
        }
    }
    return IDCANCEL;
}

// ---- credits and information -------------------------------------------------------------------

CCreditsScreen::CCreditsScreen()
{
    LoadBackgroundModels("credit");
    AddOKButton();
}

LRESULT CCreditsScreen::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Only OK is handled here; other commands go to the menu screen's own handling.
    if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
        EndDialog(IDOK);
        return 1;
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}

void ShowCreditsScreen()
{
    CCreditsScreen screen;
    screen.DoModal();
}

CInfoScreen::CInfoScreen(const char* /*pszTitle*/, const char* pszText)
{
    LoadBackgroundModels("info");
    AddOKButton();
    // Null text becomes an empty line, so the screen still opens with its OK button.
    AddText(this, 100, 150, 540, 400, pszText ? pszText : "", GetMenuFont(4));
}

LRESULT CInfoScreen::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND && LOWORD(wParam) == IDOK) {
        EndDialog(IDOK);
        return 1;
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}

void ShowInfoScreen(const char* pszTitle, const char* pszText)
{
    CInfoScreen screen(pszTitle, pszText);
    screen.DoModal();
}

// ---- the career question -----------------------------------------------------------------------

CRestartCareerDialog::CRestartCareerDialog()
{
    // The template has to be created first, since the texts below are set on controls that it
    // brings.
    CreateFromTemplateId(4029);
    m_dwFrameStyle = DDFRAME_FULL;
    SetDlgItemText(ID_CAREER_YES, GetGameText(166));
    SetDlgItemText(ID_CAREER_NO, GetGameText(167));
    SetDlgItemText(1495, GetGameText(1012));
}

LRESULT CRestartCareerDialog::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The button's id is the result itself, so DoModal returns 6 or 7 without any translation.
    if (msg == WM_COMMAND && (LOWORD(wParam) == ID_CAREER_YES || LOWORD(wParam) == ID_CAREER_NO)) {
        EndDialog(LOWORD(wParam));
        return 1;
    }
    return CDDDialog::WndProc(msg, wParam, lParam);
}

void CRestartCareerDialog::Update()
{
    CDDDialog::Update();
    // Asks for a full redraw on every update, whether or not something in the dialog changed.
    Draw(true);
}

int AskRestartCareerDialog()
{
    CRestartCareerDialog dialog;
    return dialog.DoModal();
}
