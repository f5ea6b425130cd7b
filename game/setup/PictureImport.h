// The import screens of the player set-up: a player's own insignia (96 x 96) or camouflage
// pattern (256 x 256), both 8 bits a pixel, picked from the bitmaps of a folder on disk. The
// screen lists the suitable files of a folder the player types, shows the picked picture and
// hands the pick to the set-up screen, which names, copies and registers it.
#pragma once

#include "gui/DDControls.h"
#include "gui/MenuScreen.h"

#include <cstdint>
#include <string>
#include <vector>

// An edit field that sends its command to its parent on Return (nothing while it is empty).
class CCommandEdit : public CDDEdit {
public:
    CCommandEdit(int left, int top, int right, int bottom, int nId, int nCommand);
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "edit"); }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    virtual void SendCommand();

    int32_t m_nCommand = 0;
};

enum : int {
    IDC_IMPORT_LIST = 6800,
    IDC_IMPORT_FOLDER = 6801,
    IDC_IMPORT_EDIT = 6802,
    IDC_IMPORT_TAKE = 6803,
    IDC_IMPORT_PICTURE = 6804,
    IDC_IMPORT_STATUS = 6805,
};

// The folder holds at most 259 characters with its final "\\"; a picked name 63.
constexpr size_t kImportFolderChars = 259;
constexpr size_t kImportNameChars = 63;

// The files of the folder that are pictures of that size and depth: their names without the
// extension, in the order of the search. A file whose headers are damaged or short is left
// out (with a trace), never read further.
std::vector<std::string> ListImportablePictures(const char* pszFolder, int nWidth, int nHeight, int nBits);

class CPictureImportScreen : public CMenuScreen {
public:
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Lists the folder (cut to kImportFolderChars with its final "\\").
    void SetFolder(const char* pszFolder);
    void TakeTypedFolder();
    void RefillList();
    void PickItem(int nIndex);
    void UpdateOK();

    char m_szPath[260] = {};
    char m_szName[64] = {};
    char m_szFolder[260] = {};

protected:
    // The two screens' rows of what they accept and where they keep their folder.
    struct Kind {
        const char* pszBackground;
        int nCaption;
        int nWidth, nHeight;
        bool bCamo;
    };
    CPictureImportScreen(const Kind& kind, COLORREF crList);

    Kind m_Kind;
};

class CInsigniaImportScreen : public CPictureImportScreen {
public:
    CInsigniaImportScreen();
};

class CCamoImportScreen : public CPictureImportScreen {
public:
    explicit CCamoImportScreen(int nColour);
};
