// The "Load a Game" dialog (dialog resource 184): the saved games of the data folder in a
// sorted list box; "Load" takes the selected name, "Cancel" gives up. Also the listing of a
// folder's files into a list box, which other file dialogs share.
#pragma once

#include "DDDialog.h"

#include <string>

class CDDListBox;

constexpr int kLoadGameDialogResource = 184;
constexpr int kLoadGameListId = 1271;

// Adds the name (without its extension) of every file of the data folder, or of its given
// subfolder, whose extension is pszExtension (compared without case), in the order the file
// system gives them; then sorts the list box when it has the sort style.
void ListFilesInto(CDDListBox* pList, const char* pszExtension, const char* pszSubfolder);

class CLoadGameDialog : public CDDDialog {
public:
    CLoadGameDialog();
    // The name chosen with "Load" (empty when nothing was selected).
    const std::string& GetChosenName() const { return m_strName; }

protected:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    std::string m_strName;
};
