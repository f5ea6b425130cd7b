// The small save-or-load dialog of the unit designer and of the battle-plan and formation
// editors: the files of one extension in one folder below the data folder, a name to type or
// pick, and for unit designs a second list of favourites (the folder's "favs") with buttons
// that move files between the two. It reads and writes no file itself: it tells its owner
// which button was pressed and which name was chosen. Also the deletion of a unit design,
// which renames its file to the extension "del".
#pragma once

#include "gui/GameDialog.h"

#include <cstdint>
#include <vector>

class CDDListBox;

enum UnitDesignFileControl : int {
    IDC_UDF_CONFIRM = 1,
    IDC_UDF_CANCEL = 2,
    IDC_UDF_OWNER = 3,
    IDC_UDF_TOFAVS = 4006,
    IDC_UDF_FAVLIST = 4005,
    IDC_UDF_FROMFAVS = 4008,
    IDC_UDF_SAVEFAV = 4009,
    IDC_UDF_NAME = 1022,
    IDC_UDF_LIST = 1271,
};
// The notice shown when a confirmation was refused (saving not allowed, or a name that cannot
// be a file name).
constexpr int kUnitDesignNoticeId = 4010;
constexpr int kUnitDesignListCapacity = 256;

class CUnitDesignFileDialog : public CGameSubDialog {
public:
    CUnitDesignFileDialog(CDDWindow* pOwner, bool bFavourites, int nId, bool bSaveMode, bool bSavingPermitted,
                          const char* pszTitle, const char* pszExtension, const char* pszFolder,
                          const char* pszDefaultName);
    ~CUnitDesignFileDialog() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Redraws the owner without background.
    void Update() override;

    const char* GetChosenName() const { return m_szName; }
    const char* GetFullPath() const { return m_szFullPath; }
    bool IsSaveMode() const { return m_bSaveMode; }
    bool LastSelectionFromFavourites() const { return m_bFromFavourites; }
    CDDListBox* GetFileList();
    CDDListBox* GetFavouritesList();

    // Both lists filled again from disk, the move buttons updated.
    void FillLists();

private:
    void Confirm(int nCode);
    void TellOwner(int nCode);
    void EnableOwnerChildren();
    void UpdateMoveButtons();
    void Choose(const char* pszItem);
    void ShowNotice(const char* pszText);
    // Moves the selected file of one list into the other folder ("units" <-> "units\favs").
    void MoveSelected(bool bToFavourites);

    char m_szExtension[5] = {};
    char m_szFolder[64] = {};
    char m_szName[64] = {};
    char m_szFullPath[260] = {};
    CDDWindow* m_pDialogOwner = nullptr;
    bool m_bFavourites = false;
    bool m_bSaveMode = false;
    bool m_bSavingPermitted = false;
    bool m_bNoticeShown = false;
    bool m_bFromFavourites = false;
    // The owner's children this dialog disabled, enabled again when it confirms or cancels.
    std::vector<CDDWindow*> m_Disabled;
};

// A name the player typed or a list gave, usable as a file name in its folder: not empty, not
// beginning with a dot, no path separators ('/', '\\', ':'), no "..", no control characters.
bool IsUsableDesignName(const char* pszName);

// The name without its extension (the part from the last dot, when there is one).
void StripExtension(char* pszName);

// Renames the design file of that name (case ignored; "units" searched before "units\favs")
// to the extension "del". 1 only when the rename happened; 0 when no file holds the design,
// when the name cannot be a file name, or when the rename failed (a "del" file of that name is
// never replaced).
int DeleteUnitDesignFile(const char* pszName);
