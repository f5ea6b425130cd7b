/*
 * Lists the design files of a folder, and optionally of its favs subfolder, in a panel over an
 * owner window, so that one can be named for saving or loading. The constructor disables the
 * owner's children, builds one of three layouts and fills the lists. After that WndProc turns the
 * controls' commands into changes of m_szName, file moves or Confirm, which stores the full path,
 * enables the owner's children and reports by WM_COMMAND. Reading or writing the design is left to
 * others. DeleteUnitDesignFile works without the dialog and retires a file by renaming it.
 */
#include "interface/UnitDesignFileDialog.h"

#include "gui/DDListBox.h"
#include "gui/LoadGameDialog.h"
#include "interface/InterfaceKinds.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "setup/UnitDesign.h"
#include "shell/GameText.h"
#include "shell/ShellState.h"

#include "EngineConfig.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

constexpr uint32_t kBitmapButtonStyle = WS_VISIBLE | BS_BITMAP | 5;
constexpr uint32_t kPanelFrameStyle = 0x1000001;
constexpr int kPanelHeight = 316;
// Ordinals of the toolkit's fonts: the fifth, sixth and seventh.
constexpr int kListFont = 4;
constexpr int kListHighlightFont = 5;
constexpr int kTitleFont = 6;
// Deleting and moving use these fixed folders, while the lists are filled from m_szFolder; the two
// agree when the dialog is opened on the same folder.
constexpr const char* kDesignFolder = "units";
constexpr const char* kFavouritesFolder = "units\\favs";

void ScrollUpPart(DDPartInfo* p) { ui::SetPartPicture(p, "smscrup.bmp", 8, 16); }
void ScrollDownPart(DDPartInfo* p) { ui::SetPartPicture(p, "smscrdn.bmp", 8, 16); }
void ScrollBoxPart(DDPartInfo* p) { ui::SetPartPicture(p, "smscrbtn.bmp", 8, 16); }

void CopyBounded(char* pOut, size_t nSize, const char* pszIn)
{
    // A null source gives an empty string; a long one is cut and still terminated.
    std::snprintf(pOut, nSize, "%s", pszIn ? pszIn : "");
}

CDDStatic* AddStatic(CDDWindow* pParent, int l, int t, int r, int b, const char* pszText, uint32_t dwStyle, int nFont)
{
    auto* p = new CDDStatic(l, t, r, b, pszText, dwStyle);
    // A font number out of range, or a font not loaded, leaves the control's own fonts in place.
    if (nFont >= 0 && nFont < kDDFontCount && g_pDDFonts[nFont]) p->SetFonts(g_pDDFonts[nFont], g_pDDFonts[nFont]);
    pParent->AddChild(p);
    return p;
}

CDDButton* AddButton(CDDWindow* pParent, int l, int t, int r, int b, const char* pszBitmap, int nId, int nTip)
{
    auto* p = new CDDButton(l, t, r, b, pszBitmap, nId, kBitmapButtonStyle);
    p->SetToolTipText(GetGameText(nTip));
    pParent->AddChild(p);
    return p;
}

CDDListBox* AddList(CDDWindow* pParent, int l, int t, int r, int b, int nId)
{
    // The scroll bar pictures are chosen through global callbacks, so the small ones are set just
    // for the construction of this list. Without the reset to the defaults below, list boxes made
    // later elsewhere would be built with the small pictures too.
    g_pfnScrollUpPart = ScrollUpPart;
    g_pfnScrollDownPart = ScrollDownPart;
    g_pfnScrollBoxPart = ScrollBoxPart;
    auto* p = new CDDListBox(l, t, r, b, nId, kUnitDesignListCapacity);
    g_pfnScrollUpPart = GetDefaultScrollUpPart;
    g_pfnScrollDownPart = GetDefaultScrollDownPart;
    g_pfnScrollBoxPart = GetDefaultScrollBoxPart;
    // LBS_SORT orders the entries by text, so an index says nothing about the order on disk; the
    // handlers go by the item's text.
    p->m_dwStyle = WS_VISIBLE | WS_TABSTOP | LBS_SORT;
    p->SetFonts(g_pDDFonts[kListFont], g_pDDFonts[kListHighlightFont]);
    pParent->AddChild(p);
    return p;
}

void SetEnabled(CDDWindow* p, bool bEnable)
{
    // Null is accepted because callers pass GetDlgItem results for controls that some layouts
    // lack.
    if (!p) return;
    if (bEnable) p->m_dwStyle &= ~WS_DISABLED;
    else p->m_dwStyle |= WS_DISABLED;
}

// "data\" + folder + "\" + file.
std::string DataPathOf(const char* pszFolder, const std::string& strFile)
{
    char sz[MAX_PATH];
    GetDataFolder(sz);
    AppendPath(sz, pszFolder);
    std::string s = sz;
    // The separator is added just when missing. An empty strFile therefore gives the folder with a
    // trailing backslash, which MoveSelected uses to create the favourites folder.
    if (!s.empty() && s.back() != '\\') s += '\\';
    return s + strFile;
}

// The file of the folder whose name is strFile, case ignored; empty when none.
std::string FindDesignFile(const char* pszFolder, const std::string& strFile)
{
    const std::string strPattern = DataPathOf(pszFolder, "*.unt");
    WIN32_FIND_DATAA data;
    HANDLE hFind = FindFirstFileA(strPattern.c_str(), &data);
    std::string found;
    // There is no handle to close on this path; an empty or missing folder ends here.
    if (hFind == INVALID_HANDLE_VALUE) return found;
    do {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        // The pattern narrows the search, and this comparison of the whole name decides. The name
        // is returned as the disk spells it, so later paths use the real spelling.
        if (strcasecmp(data.cFileName, strFile.c_str()) == 0) {
            found = data.cFileName;
            break;
        }
    } while (FindNextFileA(hFind, &data));
    FindClose(hFind);
    return found;
}

} // namespace

bool IsUsableDesignName(const char* pszName) { return IsDesignNameAllowed(pszName); }

void StripExtension(char* pszName)
{
    // Cuts at the last dot, in place: "tank.unt" becomes "tank", and a name without a dot is
    // unchanged.
    if (char* pDot = std::strrchr(pszName, '.')) *pDot = '\0';
}

// Looks in the design folder first and in the favourites when nothing is found there, so one call
// retires at most one file even if both hold the name. Returns 1 when the file was renamed and 0
// for a refused name, a missing file or a failed system call.
int DeleteUnitDesignFile(const char* pszName)
{
    if (!IsUsableDesignName(pszName)) return 0;
    const std::string strFile = std::string(pszName) + ".unt";
    const char* pszFolder = kDesignFolder;
    std::string found = FindDesignFile(pszFolder, strFile);
    if (found.empty()) {
        pszFolder = kFavouritesFolder;
        found = FindDesignFile(pszFolder, strFile);
    }
    if (found.empty()) return 0;
    const std::string strPath = DataPathOf(pszFolder, found);
    // Clears attributes such as read-only before the rename; if that fails the file keeps its
    // name.
    if (!SetFileAttributesA(strPath.c_str(), FILE_ATTRIBUTE_NORMAL)) return 0;
    // FindDesignFile matched the ".unt" ending, so the last three characters are the extension:
    // "tank.unt" becomes "tank.del", which the "*.unt" search no longer finds.
    const std::string strDeleted = strPath.substr(0, strPath.size() - 3) + "del";
    // MoveFile never replaces: a design deleted before under this name keeps its file, and
    // this one stays a design.
    return MoveFileA(strPath.c_str(), strDeleted.c_str()) ? 1 : 0;
}

// ---- the dialog ---------------------------------------------------------------------------------------

CUnitDesignFileDialog::CUnitDesignFileDialog(CDDWindow* pOwner, bool bFavourites, int nId, bool bSaveMode,
                                             bool bSavingPermitted, const char* pszTitle, const char* pszExtension,
                                             const char* pszFolder, const char* pszDefaultName)
    : m_pDialogOwner(pOwner), m_bFavourites(bFavourites), m_bSaveMode(bSaveMode), m_bSavingPermitted(bSavingPermitted)
{
    POINT offset = {0, 0};
    int nWidth = 160;
    // An owner that is a dialog has a frame, so the panel starts inside it and gives up the offset
    // on both sides: a client width of 168 with an offset of 4 leaves 160. Without an owner the
    // panel is 160 wide at the origin.
    if (auto* pDialog = dynamic_cast<CDDDialog*>(pOwner)) offset = pDialog->GetFrameOffset();
    if (pOwner) nWidth = (pOwner->m_rcClient.right - pOwner->m_rcClient.left) - 2 * offset.x;
    CreatePanel(nWidth, kPanelHeight);
    SetId(nId);
    m_dwFrameStyle = kPanelFrameStyle;
    MoveTo(offset.x, offset.y, false);
    if (pOwner) {
        // Makes the panel modal within its owner. Children already disabled are left out of
        // m_Disabled, so EnableOwnerChildren does not switch on something that was off before.
        // This must run before the panel is added to the owner, or it would disable itself.
        for (CDDWindow* c = pOwner->GetFirstChild(); c; c = c->GetNext()) {
            if (c->m_dwStyle & WS_DISABLED) continue;
            c->m_dwStyle |= WS_DISABLED;
            m_Disabled.push_back(c);
        }
    }

    CopyBounded(m_szExtension, sizeof(m_szExtension), pszExtension);
    CopyBounded(m_szFolder, sizeof(m_szFolder), pszFolder);
    CopyBounded(m_szName, sizeof(m_szName), pszDefaultName);
    StripExtension(m_szName);

    const uint32_t dwCentred = WS_VISIBLE | SS_CENTER;
    AddStatic(this, 0, 5, 159, 17, pszTitle, dwCentred, kTitleFont);
    const int nLocal = g_nLocalPlayer < kPlayerCount ? g_nLocalPlayer : 0;
    // At the design limit the panel offers just a cancel button and a message. It then has no
    // lists and no name field, which is why the other methods test for null controls.
    if (g_aPlayers[nLocal].IsCustomDesignLimitReached()) {
        AddButton(this, 130, 51, 158, 79, bSaveMode ? "nosave.bmp" : "noload.bmp", IDC_UDF_CANCEL, 164);
        AddStatic(this, 0, 88, 159, 128, GetGameText(bSaveMode ? 833 : 832), dwCentred, kListFont);
    } else if (bSaveMode) {
        AddButton(this, 130, 23, 158, 51, "save.bmp", IDC_UDF_CONFIRM, 293);
        AddButton(this, 130, 51, 158, 79, "nosave.bmp", IDC_UDF_CANCEL, 164);
        if (bFavourites) AddButton(this, 130, 79, 158, 107, "savefav.bmp", IDC_UDF_SAVEFAV, 994);
        AddStatic(this, 4, 23, 40, 41, GetGameText(54), WS_VISIBLE, kListFont);
        auto* pEdit = new CDDEdit(40, 23, 128, 41, m_szName, IDC_UDF_NAME, 64);
        pEdit->m_dwStyle = WS_VISIBLE | WS_TABSTOP;
        AddChild(pEdit);
        AddList(this, 4, 45, 128, 148, IDC_UDF_LIST);
        if (bFavourites) {
            AddStatic(this, 0, 185, 159, 197, GetGameText(995), dwCentred, kTitleFont);
            AddList(this, 4, 202, 128, 302, IDC_UDF_FAVLIST);
        }
        FocusChild(pEdit, WS_TABSTOP);
    } else {
        AddButton(this, 130, 23, 158, 51, "load.bmp", IDC_UDF_CONFIRM, 294);
        AddButton(this, 130, 51, 158, 79, "noload.bmp", IDC_UDF_CANCEL, 164);
        if (bFavourites) AddButton(this, 130, 107, 158, 135, "addfav.bmp", IDC_UDF_TOFAVS, 996);
        AddStatic(this, 4, 23, 40, 41, GetGameText(54), WS_VISIBLE, kListFont);
        // Loading shows the name in a static under the same id as the edit field, so Choose can
        // set the text without asking for the mode.
        AddStatic(this, 40, 23, 128, 41, m_szName, WS_VISIBLE, kListFont)->SetId(IDC_UDF_NAME);
        CDDListBox* pList = AddList(this, 4, 45, 128, 148, IDC_UDF_LIST);
        if (bFavourites) {
            AddStatic(this, 0, 165, 159, 177, GetGameText(995), dwCentred, kTitleFont);
            AddButton(this, 130, 180, 158, 208, "remfav.bmp", IDC_UDF_FROMFAVS, 998);
            AddList(this, 4, 182, 128, 306, IDC_UDF_FAVLIST);
        }
        FocusChild(pList, WS_TABSTOP);
    }
    // Needs the list boxes and move buttons to exist already, so it follows the layout.
    FillLists();
    if (pOwner) pOwner->AddChild(this);
    m_dwStyle |= WS_VISIBLE;
}

CUnitDesignFileDialog::~CUnitDesignFileDialog() = default;

CDDListBox* CUnitDesignFileDialog::GetFileList() { return dynamic_cast<CDDListBox*>(GetDlgItem(IDC_UDF_LIST)); }

CDDListBox* CUnitDesignFileDialog::GetFavouritesList()
{
    // Null when the layout has no favourites list, or when the item is of another class.
    return dynamic_cast<CDDListBox*>(GetDlgItem(IDC_UDF_FAVLIST));
}

void CUnitDesignFileDialog::FillLists()
{
    if (CDDListBox* pList = GetFileList()) {
        pList->ResetContent();
        ListFilesInto(pList, m_szExtension, m_szFolder[0] ? m_szFolder : nullptr);
    }
    if (CDDListBox* pFavs = GetFavouritesList()) {
        pFavs->ResetContent();
        // The eight extra bytes hold "\favs", so the longest m_szFolder still fits uncut.
        char szFavs[sizeof(m_szFolder) + 8];
        std::snprintf(szFavs, sizeof(szFavs), "%s\\favs", m_szFolder);
        ListFilesInto(pFavs, m_szExtension, szFavs);
    }
    UpdateMoveButtons();
}

void CUnitDesignFileDialog::UpdateMoveButtons()
{
    // The move buttons exist just when loading with favourites.
    if (!m_bFavourites || m_bSaveMode) return;
    CDDListBox* pList = GetFileList();
    CDDListBox* pFavs = GetFavouritesList();
    // Each button follows the selection of the list it moves from; an index below zero means
    // nothing is selected.
    SetEnabled(GetDlgItem(IDC_UDF_TOFAVS), pList && pList->GetCurSel() >= 0);
    SetEnabled(GetDlgItem(IDC_UDF_FROMFAVS), pFavs && pFavs->GetCurSel() >= 0);
}

void CUnitDesignFileDialog::EnableOwnerChildren()
{
    // The pointers are not owned, so the owner's children must still exist at this point. Clearing
    // the list makes a second call harmless.
    for (CDDWindow* c : m_Disabled) SetEnabled(c, true);
    m_Disabled.clear();
}

void CUnitDesignFileDialog::TellOwner(int nCode)
{
    if (!m_pDialogOwner) return;
    // Packed like a control's notification, with the id in the low word and the code in the high
    // word: id 5 with code 2 gives 0x20005. The panel itself travels in lParam.
    const uint32_t dwParam = (uint32_t(GetId()) & 0xFFFF) | (uint32_t(nCode) << 16);
    DDSendMessage(m_pDialogOwner, WM_COMMAND, WPARAM(dwParam), reinterpret_cast<LPARAM>(this));
}

void CUnitDesignFileDialog::ShowNotice(const char* pszText)
{
    // Reuses the notice control if there is one, so repeated notices do not pile up on each other.
    if (CDDWindow* pNotice = GetDlgItem(kUnitDesignNoticeId)) {
        pNotice->SetText(pszText);
    } else {
        AddStatic(this, 5, 150, 155, 185, pszText, WS_VISIBLE | SS_CENTER, kListFont)->SetId(kUnitDesignNoticeId);
    }
    Draw(true);
}

void CUnitDesignFileDialog::Confirm(int nCode)
{
    // Cancelling skips the name checks but still goes through the path, the enabling and the
    // message below, so the owner is released on either way out.
    if (nCode != IDC_UDF_CANCEL) {
        if (m_bFavourites && !m_szName[0]) return;
        if (m_bFavourites && !m_bSavingPermitted) {
            // The notice is put up once; later attempts are still refused, without a word.
            if (!m_bNoticeShown) ShowNotice(GetGameText(865));
            m_bNoticeShown = true;
            return;
        }
        // A typed name becomes a file name inside the folder, nothing else: a name that would
        // leave it, or that no file can have, is refused and the dialog stays open.
        if (!IsUsableDesignName(m_szName)) {
            ShowNotice(GetGameText(997));
            return;
        }
    }
    char sz[MAX_PATH];
    GetDataFolder(sz);
    AppendPath(sz, m_szFolder);
    std::string strPath = sz;
    strPath += m_szName;
    // The extension is added to a name without a dot: "tank" with extension "unt" gives
    // "tank.unt".
    if (!std::strchr(m_szName, '.')) {
        strPath += '.';
        strPath += m_szExtension;
    }
    // The path is stored and the owner's children are enabled before the message goes out, so the
    // owner finds both done when it handles the code. Nothing in this method touches the panel
    // after TellOwner.
    CopyBounded(m_szFullPath, sizeof(m_szFullPath), strPath.c_str());
    EnableOwnerChildren();
    TellOwner(nCode);
}

void CUnitDesignFileDialog::Choose(const char* pszItem)
{
    // A null item gives an empty name. The name is stored before the owner is told, so the owner
    // can read the new choice while handling the message.
    CopyBounded(m_szName, sizeof(m_szName), pszItem);
    StripExtension(m_szName);
    SetDlgItemText(IDC_UDF_NAME, m_szName);
    TellOwner(IDC_UDF_NAME);
    UpdateMoveButtons();
    Draw(true);
}

void CUnitDesignFileDialog::MoveSelected(bool bToFavourites)
{
    CDDListBox* pFrom = bToFavourites ? GetFileList() : GetFavouritesList();
    // The name is copied into strings before FillLists empties the list it came from.
    const char* pszItem = pFrom ? pFrom->GetItemText(pFrom->GetCurSel()) : nullptr;
    // A name listed from the disk that no folder of designs can hold stays where it is.
    if (!pszItem || !IsUsableDesignName(pszItem)) return;
    const std::string strFile = std::string(pszItem) + ".unt";
    const std::string strFrom = DataPathOf(bToFavourites ? kDesignFolder : kFavouritesFolder, strFile);
    const std::string strTo = DataPathOf(bToFavourites ? kFavouritesFolder : kDesignFolder, strFile);
    // Fails harmlessly when the folder already exists, so the result is not looked at.
    if (bToFavourites) CreateDirectoryA(DataPathOf(kFavouritesFolder, "").c_str(), nullptr);
    // Never over a file of the same name in the other folder.
    MoveFileA(strFrom.c_str(), strTo.c_str());
    // The lists are read again from disk whether or not the move succeeded, so they show where the
    // file really is.
    FillLists();
    Draw(true);
}

LRESULT CUnitDesignFileDialog::WndProc(UINT msg, WPARAM wParam, LPARAM)
{
    if (msg == WM_MOUSEMOVE) {
        SetGameCursor(0);
        return 1;
    }
    if (msg != WM_COMMAND) return 0;
    // The same packing as in TellOwner: id in the low word, notification code in the high word.
    const int nId = int(wParam & 0xFFFF);
    const int nCode = int((wParam >> 16) & 0xFFFF);
    switch (nId) {
    case IDC_UDF_CONFIRM:
    case IDC_UDF_SAVEFAV:
    case IDC_UDF_CANCEL:
        // Code 0 is a button click (BN_CLICKED); other notifications are swallowed.
        if (nCode == 0) Confirm(nId);
        return 1;
    case IDC_UDF_OWNER: TellOwner(IDC_UDF_OWNER); return 1;
    case IDC_UDF_NAME:
        if (nCode == EN_UPDATE) {
            char sz[65] = {};
            // The limit of 64 leaves the last byte of the zeroed buffer as a terminator.
            GetDlgItemText(IDC_UDF_NAME, sz, 64);
            CopyBounded(m_szName, sizeof(m_szName), sz);
            // Typing "tank.unt" stores "tank", while the field keeps what was typed.
            StripExtension(m_szName);
            TellOwner(IDC_UDF_NAME);
            Draw(true);
        }
        return 1;
    case IDC_UDF_LIST:
    case IDC_UDF_FAVLIST:
        if (nCode == LBN_SELCHANGE) {
            const bool bFavs = nId == IDC_UDF_FAVLIST;
            CDDListBox* pThis = bFavs ? GetFavouritesList() : GetFileList();
            // Clearing the other list keeps a single selection across both. It comes before
            // Choose, whose UpdateMoveButtons reads both selections.
            if (CDDListBox* pOther = bFavs ? GetFileList() : GetFavouritesList()) pOther->SetCurSel(-1);
            m_bFromFavourites = bFavs;
            if (pThis) Choose(pThis->GetItemText(pThis->GetCurSel()));
        }
        return 1;
    case IDC_UDF_TOFAVS:
        if (nCode == 0) MoveSelected(true);
        return 1;
    case IDC_UDF_FROMFAVS:
        if (nCode == 0) MoveSelected(false);
        return 1;
    default: break;
    }
    return 0;
}

void CUnitDesignFileDialog::Update()
{
    CGameSubDialog::Update();
    // Has the owner drawn on each update, after the base class has done its part.
    if (m_pDialogOwner) m_pDialogOwner->Draw(false);
}
