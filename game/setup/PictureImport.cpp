/*
 * Lets the player choose one bitmap of a fixed size and depth from a folder and keeps the choice
 * for the caller to read. A typed folder arrives as IDC_IMPORT_TAKE, from Return in the edit field
 * or from the button, and passes through TakeTypedFolder to SetFolder, which refills the list. A
 * click in the list goes to PickItem, which sets m_szPath and m_szName and draws the picture.
 * m_szFolder must end in a backslash, because file names are appended to it directly. The picked
 * file is not copied here.
 */
#include "PictureImport.h"

#include "LibrarySwitch.h"

#include "gui/BitmapButton.h"
#include "gui/DDListBox.h"
#include "gui/MenuParts.h"
#include "setup/Camouflage.h"
#include "setup/FolderSearch.h"
#include "shell/GameText.h"

#include "3derr.h"
#include "bmpconv.h"
#include "surface.h"

#include "win/windows.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---- The edit field -----------------------------------------------------------------------

CCommandEdit::CCommandEdit(int left, int top, int right, int bottom, int nId, int nCommand)
    : CDDEdit(left, top, right, bottom, "", nId, 260), m_nCommand(nCommand)
{
    SetStyle(GetStyle() | WS_VISIBLE | WS_TABSTOP);
}

LRESULT CCommandEdit::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Return is answered here even when the field is empty and SendCommand does nothing, so
    // CDDEdit does not see the key.
    if (msg == WM_KEYDOWN && wParam == VK_RETURN) {
        SendCommand();
        return m_nId;
    }
    return CDDEdit::WndProc(msg, wParam, lParam);
}

void CCommandEdit::SendCommand()
{
    // A command of 0 means the field sends nothing. The field passes itself as lParam, and its
    // parent gets the same command id as from a button with that id.
    if (!m_pszText || !*m_pszText || m_nCommand == 0 || !m_pParent) return;
    DDSendMessage(m_pParent, WM_COMMAND, WPARAM(m_nCommand), LPARAM(this));
}

// ---- The files of a folder ----------------------------------------------------------------

std::vector<std::string> ListImportablePictures(const char* pszFolder, int nWidth, int nHeight, int nBits)
{
    std::vector<std::string> names;
    for (const FoundFile& f : FindFiles(pszFolder, "*.BMP")) {
        // A picked name holds 63 characters: a longer one is not offered.
        if (f.bFolder || f.stem.empty() || f.stem.size() > kImportNameChars) continue;
        char szPath[MAX_PATH];
        // snprintf returns the length the whole path would need, so a result of MAX_PATH or more
        // means it was cut. Such a file is skipped rather than opened under a shortened name.
        if (size_t(std::snprintf(szPath, sizeof szPath, "%s%s", pszFolder, f.name.c_str())) >= sizeof szPath) continue;
        BitmapHeaders headers;
        bool bRead = false;
        // The try block stands inside the loop, so a file whose headers make the reader throw
        // costs one entry and the search goes on.
        try {
            CBitmapFileStream stream(szPath);
            bRead = stream.IsOpen() && ReadBitmapHeaders(stream, &headers);
        } catch (const std::exception& e) {
            EngineTrace("%s is no picture to import: %s", szPath, e.what());
            bRead = false;
        }
        if (bRead && headers.width == nWidth && headers.rows == nHeight && headers.info.biBitCount == nBits)
            names.push_back(f.stem);
    }
    return names;
}

// ---- The screens --------------------------------------------------------------------------

namespace {

CDDStatic* AddText(CDDWindow* pParent, int left, int top, int right, int bottom, const char* pszText, int nFont,
                   uint32_t dwStyle = WS_VISIBLE)
{
    CDDStatic* pText = new CDDStatic(left, top, right, bottom, pszText, dwStyle);
    pText->SetFonts(GetMenuFont(nFont), nullptr);
    pParent->AddChild(pText);
    return pText;
}

// Halves each of the three colour bytes and drops the top byte. The lowest bit is cleared before
// each shift. For example 0x00FF8041 gives 0x007F4020: 0x41 becomes 0x20, 0x80 becomes 0x40 and
// 0xFF becomes 0x7F.
COLORREF HalfColour(COLORREF c) { return ((c & 0xFE) >> 1) | (((c >> 8 & 0xFE) >> 1) << 8) | (((c >> 16 & 0xFE) >> 1) << 16); }

void ShowButton(CDDWindow* pWindow, bool bShow)
{
    C3DButton* pButton = dynamic_cast<C3DButton*>(pWindow);
    if (!pButton) return;
    pButton->SetStyle(bShow ? (pButton->GetStyle() | WS_VISIBLE) : (pButton->GetStyle() & ~WS_VISIBLE));
    if (pButton->m_pModel) {
        if (bShow) pButton->m_pModel->Show();
        else pButton->m_pModel->Hide();
    }
}

} // namespace

CPictureImportScreen::CPictureImportScreen(const Kind& kind, COLORREF crList) : m_Kind(kind)
{
    LoadBackgroundModels(kind.pszBackground);
    AddOKButton();
    AddBackButton();
    AddText(this, 25, 105, 200, 125, GetGameText(kind.nCaption), 3);
    {
        CMenuScrollParts parts;
        CDDListBox* pList = new CDDListBox(25, 130, 200, 247, IDC_IMPORT_LIST, 128);
        pList->SetFonts(GetMenuFont(2), GetMenuFont(3));
        pList->SetStyle(WS_VISIBLE | WS_TABSTOP);
        pList->SetColors(0, crList);
        AddChild(pList);
    }
    AddText(this, 20, 290, 200, 310, GetGameText(296), 3);
    AddText(this, 20, 315, 615, 335, "", 2)->SetId(IDC_IMPORT_FOLDER);
    AddText(this, 20, 350, 200, 370, GetGameText(297), 3);
    CCommandEdit* pEdit = new CCommandEdit(20, 375, 535, 400, IDC_IMPORT_EDIT, IDC_IMPORT_TAKE);
    pEdit->SetFonts(GetMenuFont(2), GetMenuFont(3));
    if (kind.bCamo) pEdit->SetColors(0, crList);
    AddChild(pEdit);
    CBitmapButton* pTake = new CBitmapButton(545, 380, 638, 400, IDC_IMPORT_TAKE, GetGameText(298), nullptr);
    pTake->SetFonts(GetMenuFont(2), GetMenuFont(3));
    pTake->SetColors(0, COLORREF(-1));
    AddChild(pTake);
    AddText(this, 372, 101, 563, 280, "", 2)->SetId(IDC_IMPORT_PICTURE);
    AddText(this, 380, 70, 500, 90, GetGameText(299), 3);
    AddText(this, 20, 405, 620, 445, "", 2, WS_VISIBLE | SS_CENTER)->SetId(IDC_IMPORT_STATUS);
    // Must stay last: SetFolder finds the folder text, the list and the OK button by id, and these
    // have to exist by then.
    SetFolder(kind.bCamo ? GetCamoImportFolder() : GetInsigniaImportFolder());
}

CInsigniaImportScreen::CInsigniaImportScreen() : CPictureImportScreen({"insignia", 304, 96, 96, false}, 0) {}

CCamoImportScreen::CCamoImportScreen(int nColour)
    : CPictureImportScreen({"camo", 295, 256, 256, true}, HalfColour(GetCamoColor(nColour)))
{
}

void CPictureImportScreen::SetFolder(const char* pszFolder)
{
    // At most 259 characters are copied, which with the terminator fill m_szFolder exactly. A null
    // folder is taken as an empty text.
    std::snprintf(m_szFolder, sizeof m_szFolder, "%.*s", int(kImportFolderChars), pszFolder ? pszFolder : "");
    SetDlgItemText(IDC_IMPORT_FOLDER, m_szFolder);
    RefillList();
    Draw(true);
    UpdateOK();
}

void CPictureImportScreen::TakeTypedFolder()
{
    // The typed text keeps room for the final "\\" within the folder's 259 characters.
    char szTyped[kImportFolderChars + 1] = {};
    GetDlgItemText(IDC_IMPORT_EDIT, szTyped, int(kImportFolderChars));
    const size_t n = std::strlen(szTyped);
    // An n of 0 is tested first so that szTyped[n - 1] does not read before the array. A typed
    // C:\pics gets its final backslash here, one that already ends in a backslash stays as it is,
    // and an empty text becomes a lone backslash.
    if (n == 0 || szTyped[n - 1] != '\\') std::strcat(szTyped, "\\");
    // Each kind of picture keeps its own folder; the constructor reads it back the next time the
    // screen opens.
    if (m_Kind.bCamo) SetCamoImportFolder(szTyped);
    else SetInsigniaImportFolder(szTyped);
    SetFolder(szTyped);
}

void CPictureImportScreen::RefillList()
{
    CDDListBox* pList = dynamic_cast<CDDListBox*>(GetDlgItem(IDC_IMPORT_LIST));
    if (!pList) return;
    pList->ResetContent();
    // With nothing selected, UpdateOK hides OK until the player picks a pattern. For insignias the
    // selection stays as ResetContent leaves it.
    if (m_Kind.bCamo) pList->m_nCurSel = -1;
    for (const std::string& name : ListImportablePictures(m_szFolder, m_Kind.nWidth, m_Kind.nHeight, 8))
        pList->AddText(name.c_str());
}

void CPictureImportScreen::PickItem(int nIndex)
{
    CDDListBox* pList = dynamic_cast<CDDListBox*>(GetDlgItem(IDC_IMPORT_LIST));
    if (nIndex < 0 || !pList) return;
    const char* pszItem = pList->GetItemText(nIndex);
    if (!pszItem || std::strcmp(pszItem, m_szName) == 0) return;
    if (CDDWindow* pStatus = GetDlgItem(IDC_IMPORT_STATUS)) pStatus->SetStyle(pStatus->GetStyle() & ~WS_VISIBLE);
    // The path is built in a local buffer first, so one that does not fit leaves m_szPath and
    // m_szName untouched.
    char szPath[sizeof m_szPath];
    if (size_t(std::snprintf(szPath, sizeof szPath, "%s%s.bmp", m_szFolder, pszItem)) >= sizeof szPath) return;
    std::memcpy(m_szPath, szPath, sizeof m_szPath);
    std::snprintf(m_szName, sizeof m_szName, "%s", pszItem);
    if (CDDWindow* pPicture = GetDlgItem(IDC_IMPORT_PICTURE)) {
        pPicture->SetStyle(pPicture->GetStyle() | 0xE);
        // The picture of the player's folder, read as it is, not from the data library.
        CLooseFileReads reads(nullptr);
        CSurface picture;
        if (picture.Create(m_Kind.nWidth, m_Kind.nHeight)) {
            // The view is given back before the surface serves as the source of the control's
            // image and before it is released. If the file cannot be drawn, the control keeps the
            // image it had.
            SurfaceDib view = GetDIB(picture.m_lpSurface);
            const bool bDrawn = view.pbmi && view.pvBits && StretchBitmapOntoSurface(m_szPath, &view);
            ReleaseDIB(picture.m_lpSurface, &view);
            const RECT r = pPicture->m_rcClient;
            if (bDrawn) pPicture->SetImageFromSurface(picture, r.right - r.left, r.bottom - r.top);
            picture.Release();
        }
    }
    Draw(true);
    UpdateOK();
}

void CPictureImportScreen::UpdateOK()
{
    CDDListBox* pList = dynamic_cast<CDDListBox*>(GetDlgItem(IDC_IMPORT_LIST));
    ShowButton(GetDlgItem(IDOK), pList && pList->GetCurSel() >= 0);
}

LRESULT CPictureImportScreen::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_COMMAND) return CMenuScreen::WndProc(msg, wParam, lParam);
    const int nId = int(LOWORD(wParam)), nNotification = int(HIWORD(wParam));
    switch (nId) {
    case IDOK:
    // The caller of DoModal gets the button's id as the result and reads the picked path, name and
    // folder from the members afterwards.
    case IDCANCEL: EndDialog(nId); return 1;
    case IDC_IMPORT_LIST:
        if (nNotification == 1)
            if (CDDListBox* pList = dynamic_cast<CDDListBox*>(GetDlgItem(IDC_IMPORT_LIST))) PickItem(pList->GetCurSel());
        return 1;
    case IDC_IMPORT_EDIT:
        if (CDDWindow* pEdit = GetDlgItem(IDC_IMPORT_EDIT)) FocusChild(pEdit, WS_TABSTOP);
        return 1;
    case IDC_IMPORT_TAKE: TakeTypedFolder(); return 1;
    default: return CDDDialog::DefDlgProc(msg, wParam, lParam);
    }
}
