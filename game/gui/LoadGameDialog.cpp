/*
 * Fills a list box with file names stripped of their extension and lets the player pick one. The
 * dialog fills its list on WM_INITDIALOG and copies the selected text into its own string before
 * it ends, so the name can be read after the list is gone.
 */
#include "LoadGameDialog.h"

#include "DDListBox.h"

#include "EngineConfig.h"
#include "win/windows.h"

#include <cstring>
#include <string>
#include <strings.h>

void ListFilesInto(CDDListBox* pList, const char* pszExtension, const char* pszSubfolder)
{
    if (!pList || !pszExtension) return;
    char szPattern[MAX_PATH];
    GetDataFolder(szPattern);
    if (pszSubfolder) AppendPath(szPattern, pszSubfolder);
    const std::string strPattern = std::string("*.") + pszExtension;
    AppendPath(szPattern, strPattern.c_str());
    WIN32_FIND_DATAA data;
    HANDLE hFind = FindFirstFileA(szPattern, &data);
    if (hFind != INVALID_HANDLE_VALUE) {
        do {
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            std::string name = data.cFileName;
            // The last dot counts: "a.b.SAV" is listed as "a.b", and a name without a dot is
            // skipped.
            const size_t dot = name.rfind('.');
            // The pattern's extension, compared without case, and nothing after it.
            if (dot == std::string::npos || strcasecmp(name.c_str() + dot + 1, pszExtension) != 0) continue;
            name.resize(dot);
            pList->AddText(name.c_str());
        } while (FindNextFileA(hFind, &data));
        FindClose(hFind);
    }
    // Sorting once after the loop also places entries that were in the list before the call, since
    // nothing here empties it.
    if (pList->GetStyle() & LBS_SORT) pList->Sort();
}

CLoadGameDialog::CLoadGameDialog()
{
    CreateFromTemplateId(kLoadGameDialogResource);
}

LRESULT CLoadGameDialog::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_INITDIALOG) {
        if (CDDWindow* pWindow = GetDlgItem(kLoadGameListId); pWindow && pWindow->IsKindOf("ListBox"))
            ListFilesInto(static_cast<CDDListBox*>(pWindow), "SAV", nullptr);
    } else if (msg == WM_COMMAND) {
        const int nId = int(LOWORD(wParam));
        if (nId == IDOK) {
            // Cleared first, so that OK without a selection ends the dialog with IDOK and an empty
            // name; callers must check for that.
            m_strName.clear();
            CDDWindow* pWindow = GetDlgItem(kLoadGameListId);
            if (pWindow && pWindow->IsKindOf("ListBox")) {
                auto* pList = static_cast<CDDListBox*>(pWindow);
                // The current selection is negative when no row is selected.
                if (pList->GetCount() > 0 && pList->GetCurSel() >= 0) {
                    const char* pszText = pList->GetItemText(pList->GetCurSel());
                    m_strName = pszText ? pszText : "";
                }
            }
            EndDialog(IDOK);
            return 1;
        }
        if (nId == IDCANCEL) {
            EndDialog(IDCANCEL);
            return 1;
        }
    }
    return CDDDialog::WndProc(msg, wParam, lParam);
}
