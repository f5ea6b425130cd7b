/*
 * Lets a player choose country, insignia, camouflage and weapon set, and writes each choice into
 * his CSetupPlayer slot as soon as it is made. WndProc turns clicks and scrolling into SetCountry,
 * SetInsignia, SetColour, SetCamo or SetWeaponSet, which also bring the controls and the preview
 * up to date. SetColour rebuilds the pattern list and must be followed by SetCamo. OK also saves
 * the slot to the settings. In network play the player table limits colours and insignias, and
 * incoming messages repeat those checks. RunPlayerSetupScreen owns the screen and posts the
 * command that follows.
 */
#include "PlayerSetup.h"

#include "CamoPreview.h"
#include "LibrarySwitch.h"
#include "PictureImport.h"
#include "SpinningGlobe.h"

#include "gui/ColoredGraph.h"
#include "gui/MenuParts.h"
#include "gui/MessageBox.h"
#include "gui/RangeControls.h"
#include "match/Countries.h"
#include "net/NetSeams.h"
#include "setup/Camouflage.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"

#include "3derr.h"
#include "DataLibrary.h"
#include "EngineConfig.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <strings.h>
#include <tuple>

// ---- The insignia picture -----------------------------------------------------------------

CPictureFrame::CPictureFrame(int left, int top, int right, int bottom, int nId)
{
    SetRect(left, top, right, bottom, true, true);
    SetId(nId);
    m_dwStyle |= WS_VISIBLE;
    SetColors(0, COLORREF(-1));
}

void CPictureFrame::DrawContents()
{
    if (!m_Surface.m_lpSurface) return;
    // The background is filled before the picture is tested, so a frame without a picture shows
    // plain background. The overlay comes last and uses its own colour key, which must be set on
    // that surface beforehand.
    m_Surface.Fill(m_crBack);
    if (!m_pPicture || !m_pPicture->m_lpSurface) return;
    m_Surface.Blt(nullptr, *m_pPicture, m_bSourceRect ? &m_rcSource : nullptr, DDBLT_WAIT);
    if (m_pOverlay && m_pOverlay->m_lpSurface) m_Surface.Blt(nullptr, *m_pOverlay, nullptr, DDBLT_WAIT | DDBLT_KEYSRC);
}

// ---- Network rules ------------------------------------------------------------------------

int FindTeamMember(const int32_t anMembers[8], int32_t dpid)
{
    // An id of 0 is turned away first, or it would match an entry of the array that is 0.
    if (dpid == 0 || !anMembers) return -1;
    for (int i = 0; i < 8; ++i)
        if (anMembers[i] == dpid) return i;
    return -1;
}

void ClearUnitRoster(uint8_t* pRoster)
{
    if (pRoster) std::memset(pRoster, 0, kUnitRosterBytes);
}

// Returns a mask in which bit c stands for colour c, from 1 to 8; bit 0 stays clear. With colours
// 1 and 2 taken by others and a free choice, the result is 0x1F8, bits 3 to 8.
uint32_t AvailableColours(const CNetPlayerTable& table, bool* pbMayChoose)
{
    const uint32_t dwTaken = table.GetTakenColours();
    const int nOwn = table.FindPlayer(table.m_dpidLocal);
    const int nTeam = table.FindTeamOf(table.m_dpidLocal);
    // The row that decides is that of the player's team, or his own when he has no team. Without
    // either row he may choose freely.
    const CNetPlayerInfo* pLead = nTeam >= 0 ? &table.m_Rows[size_t(nTeam)] : nOwn >= 0 ? &table.m_Rows[size_t(nOwn)] : nullptr;
    const bool bMayChoose = !(pLead && (pLead->m_dwFlags & NETROW_TEAM_SHARES_SETTINGS) &&
                              FindTeamMember(pLead->m_Team.m_anMembers, table.m_dpidLocal) == -1);
    if (pbMayChoose) *pbMayChoose = bMayChoose;
    uint32_t dwAvailable = 0;
    for (int c = 1; c <= 8; ++c) {
        bool bAvailable = bMayChoose && !(dwTaken & (1u << c));
        // His own colour stays his while his pictures are his alone.
        if (nOwn >= 0) {
            // The player's own announced colour is tested apart from the taken mask, so his own
            // claim does not count against it; here the uniqueness of his art decides.
            const CNetPlayerInfo& own = table.m_Rows[size_t(nOwn)];
            if (own.m_Setup.m_nCamoId == c && (own.m_dwFlags & NETROW_ANNOUNCED_CAMO))
                bAvailable = bMayChoose && table.IsCustomArtUnique(table.m_dpidLocal);
        }
        if (bAvailable) dwAvailable |= 1u << c;
    }
    return dwAvailable;
}

bool IsInsigniaUniqueIn(const CNetPlayerTable& table, const char* pszInsignia)
{
    const int nOwn = table.FindPlayer(table.m_dpidLocal);
    const int32_t* pnMembers = nOwn >= 0 ? table.m_Rows[size_t(nOwn)].m_Team.m_anMembers : nullptr;
    for (size_t i = 0; i < table.m_Rows.size(); ++i) {
        const CNetPlayerInfo& row = table.m_Rows[i];
        if (int(i) == nOwn) continue;
        // Members of the player's own team may carry the same insignia, so their rows do not count
        // as a clash.
        if (pnMembers && FindTeamMember(pnMembers, row.m_dpid) >= 0) continue;
        if (strncasecmp(row.m_Setup.m_szInsignia, pszInsignia ? pszInsignia : "", sizeof row.m_Setup.m_szInsignia) == 0)
            return false;
    }
    return true;
}

// In network play a listed player gets the Back button once his camouflage is announced and his
// art is unique. The constructor asks once, so later changes to the table do not add the button.
bool SetupOffersBack(const CNetPlayerTable& table)
{
    if (!g_bNetworkPlay) return true;
    const int nOwn = table.FindPlayer(table.m_dpidLocal);
    if (nOwn < 0) return true;
    return (table.m_Rows[size_t(nOwn)].m_dwFlags & NETROW_ANNOUNCED_CAMO) && table.IsCustomArtUnique(table.m_dpidLocal);
}

// ---- The screen ---------------------------------------------------------------------------

namespace {

const Vec3 kGlobePlace(-181.0f, 67.0f, -114.0f);
const char* const kColourButtons[8] = {"rb", "brb", "gb", "yb", "bb", "ab", "ob", "grb"};
// The frame at which the cannon stands for weapon sets 1 to 4; SetWeaponSet plays the frames
// between its present place and one of these.
constexpr int kCannonFrames[4] = {0, 433, 900, 1333};

// Clears and fills 13 bytes, so the target must be at least that large. At most 12 characters are
// copied and the last byte stays 0, which keeps the text terminated. The source must not be the
// field itself, since that is cleared first.
void CopyName(char* pszField, const char* pszName)
{
    std::memset(pszField, 0, 13);
    std::strncpy(pszField, pszName ? pszName : "", 12);
}

void Show(CDDWindow* pWindow, bool bShow)
{
    if (!pWindow) return;
    pWindow->SetStyle(bShow ? (pWindow->GetStyle() | WS_VISIBLE) : (pWindow->GetStyle() & ~WS_VISIBLE));
    // A 3D button's model follows at once, not a frame later.
    if (C3DButton* pButton = dynamic_cast<C3DButton*>(pWindow); pButton && pButton->m_pModel) {
        if (bShow) pButton->m_pModel->Show();
        else pButton->m_pModel->Hide();
    }
}

CDDScrollBar* MenuScrollBar(int left, int top, int right, int bottom, int nId)
{
    CMenuScrollParts parts;
    CDDScrollBar* pBar = new CDDScrollBar(left, top, right, bottom, nId, WS_VISIBLE | 0x1);
    pBar->SetLineStep(1);
    pBar->SetPageStep(1);
    pBar->SetColors(0, 0);
    pBar->SetColorKey(0);
    return pBar;
}

} // namespace

CPlayerSetupScreen::CPlayerSetupScreen(CGameSetup* pSetup, int nPlayer)
    : m_nPlayer(std::clamp(nPlayer, 0, kSetupSlots - 1)), m_pSetup(pSetup)
{
    LoadBackgroundModels("player");
    m_pCannon = AddLoopModel("cannon.a3d");
    AddOKButton();
    if (SetupOffersBack(NetTable())) AddBackButton();
    m_pGlobe = new CSpinningGlobe(&kGlobePlace, IDC_SETUP_GLOBE);
    m_LoopModels.push_back(m_pGlobe->GetGlobe());
    AddChild(m_pGlobe);
    for (const auto& [nId, pszModel, nKey] : {std::tuple<int, const char*, int>{IDC_SETUP_RIGHT, "right", VK_RIGHT},
                                              {IDC_SETUP_LEFT, "left", VK_LEFT}}) {
        C3DButton* pArrow = new C3DButton(&kGlobePlace, nId, pszModel, nullptr);
        pArrow->m_nHotKey = nKey;
        m_LoopModels.push_back(pArrow->m_pModel);
        AddChild(pArrow);
    }
    CDDStatic* pName = new CDDStatic(225, 100, 410, 127, "", WS_VISIBLE);
    pName->SetFonts(GetMenuFont(4), nullptr);
    pName->SetId(IDC_SETUP_COUNTRY_NAME);
    AddChild(pName);
    m_pPreview = new WeaponCamoPreview(kCamoPreviewId);
    AddChild(m_pPreview);
    for (int k = 0; k < 4; ++k) {
        char szModel[8];
        std::snprintf(szModel, sizeof szModel, "%dwp", k + 1);
        C3DButton* pButton = new C3DButton(IDC_SETUP_WEAPONSET + k, szModel, nullptr);
        m_LoopModels.push_back(pButton->m_pModel);
        AddChild(pButton);
    }
    for (int c = 0; c < 8; ++c) {
        C3DButton* pButton = new C3DButton(IDC_SETUP_COLOUR + c, kColourButtons[c], nullptr);
        m_LoopModels.push_back(pButton->m_pModel);
        AddChild(pButton);
        Show(pButton, GetCamoNameById(c + 1) != nullptr);
    }
    m_pFrame = new CPictureFrame(508, 50, 594, 136, IDC_SETUP_INSIGNIA);
    AddChild(m_pFrame);
    m_pInsigniaBar = MenuScrollBar(600, 47, 618, 173, IDC_SETUP_INSIGNIA_BAR);
    AddChild(m_pInsigniaBar);
    for (const auto& [nId, nTop] : {std::pair<int, int>{IDC_SETUP_IMPORT_INSIGNIA, 175}, {IDC_SETUP_IMPORT_CAMO, 366}}) {
        CDDButton* pLoad = new CDDButton(596, nTop, 620, nTop + 20, "mmloadbtn.bmp", nId, WS_VISIBLE | BS_BITMAP);
        pLoad->SetColorKey(0);
        AddChild(pLoad);
    }
    m_pCamoBar = MenuScrollBar(600, 238, 618, 364, IDC_SETUP_CAMO_BAR);
    AddChild(m_pCamoBar);
    m_pGraph1 = new ColoredGraph(300, 157, 410, 184, -1, 0xffc400, 0xffc400);
    m_pGraph2 = new ColoredGraph(300, 187, 410, 214, -1, 0x408000, 0x408000);
    m_pGraph3 = new ColoredGraph(300, 217, 410, 244, -1, 0xff0080, 0xff0080);
    for (ColoredGraph* pGraph : {m_pGraph1, m_pGraph2, m_pGraph3}) {
        pGraph->SetColors(COLORREF(-1), COLORREF(-1));
        AddChild(pGraph);
    }

    // Must come before SetCountry and SetWeaponSet, because UpdateGraphs reads this table.
    ReadStrengths(&m_aStrengths);
    CSetupPlayer& slot = Slot();
    // A slot with neither insignia nor camouflage counts as not yet set up and is filled from the
    // settings. One that has either keeps its values, so reopening the screen shows the choices
    // made earlier.
    if (!slot.m_szInsignia[0] && !slot.m_szCamo[0]) {
        // What the player chose the last time; values the screen cannot show are brought
        // into their ranges.
        slot.m_nTeam = std::clamp(int(int32_t(ReadIniInt("Player", "Country", 1))), 1, kCountryCount);
        CopyName(slot.m_szInsignia, ReadIniString("Player", "Insignia", ""));
        CopyName(slot.m_szCamo, ReadIniString("Player", "Camo", ""));
        slot.m_nModels = std::clamp(int(int32_t(ReadIniInt("Player", "WeaponSet", 1))), 1, 4);
    }
    slot.m_nModels = std::clamp(slot.m_nModels, 1, 4);
    BuildInsigniaList();
    if (m_surfBadInsignia.LoadBitmap("insigbad.bmp")) m_surfBadInsignia.SetColorKey(0x00FF00);
    // The slot's insignia in the list (an entry no longer registered: the first).
    int nStart = 0;
    for (size_t i = 0; i < m_apszInsignias.size(); ++i)
        if (strcasecmp(m_apszInsignias[i].c_str(), slot.m_szInsignia) == 0) {
            nStart = int(i);
            break;
        }
    m_nPreviewWeaponSet = 1;
    // The scheme follows from the pattern's name; the slot's m_nCamoId serves when the name gives
    // none.
    int nColour = GetCamoIdExact(slot.m_szCamo);
    if (nColour == -1) nColour = slot.m_nCamoId;
    // Fills m_apszCamos, which the search below goes through and which UpdatePreview indexes with
    // m_nCamo, so it has to run before SetInsignia.
    SetColour(nColour);
    m_nCamo = 0;
    for (size_t i = 0; i < m_apszCamos.size(); ++i)
        if (m_apszCamos[i] == slot.m_szCamo) {
            m_nCamo = int(i);
            break;
        }
    SetCountry(slot.m_nTeam);
    SetInsignia(nStart);
    SetWeaponSet(slot.m_nModels - 1);
    SetCamo(m_nCamo);
    // The Set calls above take the slot as it is; now a colour no longer on offer is replaced and
    // the insignia is checked again.
    if (g_bNetworkPlay) {
        RefreshNetworkChoices();
        ReapplyInsignia();
    }
}

CPlayerSetupScreen::~CPlayerSetupScreen()
{
    m_surfBadInsignia.Release();
    for (CSurface& s : m_pInsigniaSurfaces) s.Release();
    m_pInsigniaSurfaces.clear();
}

const CNetPlayerTable& CPlayerSetupScreen::NetTable() const { return m_pNetTable ? *m_pNetTable : GetNetPlayerTable(); }

void CPlayerSetupScreen::BuildInsigniaList()
{
    // The frame's m_pPicture points into this vector, so it is invalid from here until SetInsignia
    // sets it again. A caller has to call SetInsignia after the rebuild.
    for (CSurface& s : m_pInsigniaSurfaces) s.Release();
    m_pInsigniaSurfaces.clear();
    m_apszInsignias = ListInsigniaNames();
    if (m_apszInsignias.size() < 2) {
        Show(m_pInsigniaBar, false);
    } else {
        Show(m_pInsigniaBar, true);
        m_pInsigniaBar->SetRange(0, int(m_apszInsignias.size()) - 1);
    }
    m_pInsigniaSurfaces.resize(m_apszInsignias.size());
    CLibraryGuard libraries(false, true, false);
    std::string failed;
    // A library that does not open is not reported here. A name whose picture is not loaded keeps
    // an empty surface, for which the frame draws plain background.
    libraries.OpenConfigured(&failed);
    for (size_t i = 0; i < m_apszInsignias.size(); ++i) {
        const std::string& name = m_apszInsignias[i];
        char szThumb[32];
        std::snprintf(szThumb, sizeof szThumb, "b%s", name.c_str());
        if (g_TextureLibrary.IsOpen() && g_TextureLibrary.FindEntry(szThumb) >= 0) {
            m_pInsigniaSurfaces[i].LoadTextureBitmap(szThumb);
        } else if (IsRegistryPictureName(name.c_str())) {
            // An imported insignia: its file in "logos", never a path the name could make.
            CLooseFileReads reads(nullptr);
            m_pInsigniaSurfaces[i].LoadBitmap(("logos\\" + name).c_str());
        }
    }
}

void CPlayerSetupScreen::BuildCamoList(int nColour)
{
    m_apszCamos = ListCamoNames(nColour);
    if (m_apszCamos.size() < 2) {
        Show(m_pCamoBar, false);
    } else {
        Show(m_pCamoBar, true);
        m_pCamoBar->SetRange(0, int(m_apszCamos.size()) - 1);
    }
    // The seventh character of a chassis texture name holds the weapon set. With set 3, "abcdef1x"
    // becomes "abcdef3x", so the names given to the slot and the preview agree with the chosen
    // set. The length is tested because a shorter name has no index 6.
    const char cSet = char('0' + std::clamp(Slot().m_nModels, 1, 4));
    for (std::string& name : m_apszCamos)
        if (IsChassisTextureName(name.c_str()) && name.size() >= 7) name[6] = cSet;
}

void CPlayerSetupScreen::SetInsignia(int i)
{
    const int nCount = int(m_apszInsignias.size());
    i = nCount ? std::clamp(i, 0, nCount - 1) : 0;
    if (m_pInsigniaBar->GetParent()) m_pInsigniaBar->SetPos(i);
    if (nCount > 0) {
        m_pFrame->m_pPicture = &m_pInsigniaSurfaces[size_t(i)];
        m_pFrame->m_pOverlay = nullptr;
        // Written before the uniqueness test, because IsInsigniaUnique reads the name from the
        // slot. A clash draws the overlay and hides OK, but the entry stays selected so that the
        // player can see it.
        CopyName(Slot().m_szInsignia, m_apszInsignias[size_t(i)].c_str());
        const bool bUsable = IsInsigniaUnique();
        if (!bUsable && m_surfBadInsignia.m_lpSurface) m_pFrame->m_pOverlay = &m_surfBadInsignia;
        Show(GetDlgItem(IDOK), bUsable);
    } else {
        m_pFrame->m_pPicture = nullptr;
        m_pFrame->m_pOverlay = nullptr;
        Show(GetDlgItem(IDOK), false);
    }
    RedrawControl(m_pFrame);
    m_nInsignia = i;
    UpdatePreview();
}

void CPlayerSetupScreen::SetCamo(int i)
{
    const int nCount = int(m_apszCamos.size());
    i = nCount ? std::clamp(i, 0, nCount - 1) : 0;
    m_nCamo = i;
    if (nCount > 0) CopyName(Slot().m_szCamo, m_apszCamos[size_t(i)].c_str());
    if (m_pCamoBar->GetParent()) m_pCamoBar->SetPos(i);
    TracePrint(2, "SetPlayer - Camo = %s %d", Slot().m_szCamo, i);
    UpdatePreview();
    Draw(true);
}

// Rebuilds the pattern list but leaves m_nCamo alone. If the new list is shorter, m_nCamo may
// point past its end until SetCamo clamps it, so SetCamo has to follow before the preview is
// updated.
void CPlayerSetupScreen::SetColour(int nColour)
{
    // Only a scheme 1..8 checks its button; none (-1) leaves every button unchecked.
    for (int c = 1; c <= 8; ++c) CheckDlgButton(IDC_SETUP_COLOUR + c - 1, c == nColour ? 1 : 0);
    m_nColour = nColour;
    Slot().m_nCamoId = nColour;
    BuildCamoList(nColour);
    TracePrint(2, "SetPlayer - color = %d", nColour);
}

void CPlayerSetupScreen::SetCountry(int nCountry)
{
    nCountry = std::clamp(nCountry, 1, kCountryCount);
    Slot().m_nTeam = nCountry;
    m_pGlobe->SelectCountry(nCountry);
    SetDlgItemText(IDC_SETUP_COUNTRY_NAME, GetCountryName(nCountry));
    UpdateGraphs();
    Draw(true);
}

void CPlayerSetupScreen::UpdateGraphs()
{
    // Each country has a row with three strengths for each weapon set. For set 3 the columns are 3
    // * 2 + 0 to 3 * 2 + 2, that is 6, 7 and 8.
    const int n = std::clamp(Slot().m_nTeam, 1, kCountryCount), w = std::clamp(Slot().m_nModels, 1, 4);
    m_pGraph1->SetPos(m_aStrengths[n - 1][3 * (w - 1) + 0]);
    m_pGraph2->SetPos(m_aStrengths[n - 1][3 * (w - 1) + 1]);
    m_pGraph3->SetPos(m_aStrengths[n - 1][3 * (w - 1) + 2]);
}

void CPlayerSetupScreen::SetWeaponSet(int k)
{
    k = std::clamp(k, 0, 3);
    Slot().m_nModels = k + 1;
    m_nPreviewWeaponSet = k + 1;
    for (int i = 0; i < 4; ++i) CheckDlgButton(IDC_SETUP_WEAPONSET + i, i == k ? 1 : 0);
    if (m_pCannon) {
        // The animation covers the frames between where the cannon is now and its target, even
        // when it is still moving. From frame 433 to set 4 the range is 433 to 1333 in mode 1;
        // from there back to set 1 it is 0 to 433 in mode 4.
        const int f = m_pCannon->GetCurrentFrame(), nTarget = kCannonFrames[k];
        m_pCannon->SetFrameRange(std::min(f, nTarget), std::max(f, nTarget));
        m_pCannon->SetAnimMode(f < nTarget ? 1 : 4, false);
        m_pCannon->Animate();
    }
    // Chassis pattern names carry the weapon set, so the list is built anew after m_nModels has
    // changed, and SetCamo then stores the new name at the same index.
    SetColour(m_nColour);
    SetCamo(m_nCamo);
    UpdateGraphs();
    UpdatePreview();
    Draw(true);
}

void CPlayerSetupScreen::UpdatePreview()
{
    if (!m_pPreview) return;
    char szCamo[16] = {};
    if (!m_apszCamos.empty()) std::snprintf(szCamo, sizeof szCamo, "%.12s", m_apszCamos[size_t(m_nCamo)].c_str());
    const char* pszInsignia = m_apszInsignias.empty() ? "" : m_apszInsignias[size_t(m_nInsignia)].c_str();
    std::string failed;
    if (!m_pPreview->SetPreview(m_nPreviewWeaponSet, szCamo, pszInsignia, &failed)) LibrariesFailed(failed);
}

// Can run while the constructor is still at work, through UpdatePreview; RunPlayerSetupScreen
// therefore looks at the result before it calls DoModal.
void CPlayerSetupScreen::LibrariesFailed(const std::string& path)
{
    ShowMessageBox(g_hwndMain, MB_OK | MB_ICONERROR, "%s %s...", GetGameText(132), path.c_str());
    EndDialog(IDCANCEL);
}

// The colour number is not saved, as the constructor looks it up again from the pattern's name.
// Returns what EndSettingsSave reports for the save as a whole.
bool CPlayerSetupScreen::WriteChoice()
{
    const CSetupPlayer& slot = Slot();
    BeginSettingsSave();
    WriteIniInt("Player", "Country", slot.m_nTeam);
    WriteIniString("Player", "Insignia", slot.m_szInsignia);
    WriteIniString("Player", "Camo", slot.m_szCamo);
    WriteIniInt("Player", "WeaponSet", slot.m_nModels);
    return EndSettingsSave();
}

void CPlayerSetupScreen::ImportInsignia() { ImportPicture(false); }

void CPlayerSetupScreen::ImportCamo() { ImportPicture(true); }

void CPlayerSetupScreen::ImportPicture(bool bCamo)
{
    // The import screen's picture takes the preview's place for its length.
    m_pPreview->ReleaseView();
    Show(m_pPreview, false);
    RedrawControl(m_pPreview);
    int nResult = 0;
    // These buffers must match the sizes of the import screen's fields, because memcpy goes by the
    // size of the buffers here. The results are copied out since the screen is destroyed at the
    // end of the block, before the picture is taken over.
    char szPath[260] = {}, szName[64] = {}, szFolder[260] = {};
    {
        std::unique_ptr<CPictureImportScreen> pScreen;
        if (bCamo) pScreen = std::make_unique<CCamoImportScreen>(m_nColour);
        else pScreen = std::make_unique<CInsigniaImportScreen>();
        nResult = pScreen->DoModal();
        std::memcpy(szPath, pScreen->m_szPath, sizeof szPath);
        std::memcpy(szName, pScreen->m_szName, sizeof szName);
        std::memcpy(szFolder, pScreen->m_szFolder, sizeof szFolder);
    }
    if (nResult == IDOK && !(bCamo ? TakeImportedCamo(szPath, szName, szFolder) : TakeImportedInsignia(szPath, szName, szFolder)))
        ShowMessageBox(g_hwndMain, MB_OK | MB_ICONERROR, "The %s %s could not be imported.", bCamo ? "camouflage" : "insignia",
                       szPath);
    m_pPreview->SetUpView();
    Show(m_pPreview, true);
    Draw(true);
}

bool CPlayerSetupScreen::TakeImportedInsignia(const char* pszPath, const char* pszName, const char* pszFolder)
{
    const std::string file = PictureFileName(ComputePictureId(pszPath, pszName, pszFolder));
    // Registered only after a whole copy.
    if (!CopyImportedPicture(pszPath, file.c_str(), false) || !AddInsignia(file.c_str())) return false;
    BuildInsigniaList();
    // Selects the last entry, which also gives the frame a valid picture again after the rebuild.
    SetInsignia(int(m_apszInsignias.size()) - 1);
    return true;
}

bool CPlayerSetupScreen::TakeImportedCamo(const char* pszPath, const char* pszName, const char* pszFolder)
{
    const std::string file = PictureFileName(ComputePictureId(pszPath, pszName, pszFolder));
    if (!CopyImportedPicture(pszPath, file.c_str(), true) || !AddCamo(file.c_str(), m_nColour)) return false;
    // The list is renewed but m_nCamo and the slot stay as they were, so the import does not
    // select the new pattern.
    BuildCamoList(m_nColour);
    return true;
}

// ---- Network play -------------------------------------------------------------------------

void CPlayerSetupScreen::RefreshNetworkChoices()
{
    const CNetPlayerTable& table = NetTable();
    bool bMayChoose = true;
    const uint32_t dwAvailable = AvailableColours(table, &bMayChoose);
    for (int c = 1; c <= 8; ++c) {
        const bool bAvailable = (dwAvailable & (1u << c)) != 0;
        Show(GetDlgItem(IDC_SETUP_COLOUR + c - 1), bAvailable);
        // A player who may choose loses a colour that is no longer on offer; -1 asks for a
        // replacement below. One who may not choose keeps the colour he has, although its button
        // is hidden.
        if (bMayChoose && c == m_nColour && !bAvailable) m_nColour = -1;
    }
    if (m_pCamoBar)
        m_pCamoBar->SetStyle(bMayChoose ? (m_pCamoBar->GetStyle() & ~WS_DISABLED) : (m_pCamoBar->GetStyle() | WS_DISABLED));
    // Takes the first button the loop above left visible, with its first pattern. If none is
    // visible, the colour stays -1.
    if (m_nColour == -1)
        for (int c = 1; c <= 8; ++c) {
            CDDWindow* pButton = GetDlgItem(IDC_SETUP_COLOUR + c - 1);
            if (pButton && (pButton->GetStyle() & WS_VISIBLE)) {
                SetColour(c);
                SetCamo(0);
                break;
            }
        }
}

bool CPlayerSetupScreen::IsInsigniaUnique() const
{
    if (!g_bNetworkPlay) return true;
    return IsInsigniaUniqueIn(NetTable(), m_pSetup->m_aPlayers[m_nPlayer].m_szInsignia);
}

// Runs SetInsignia again on the entry already selected, because a change in the table can alter
// whether it is unique, and with that the overlay and the OK button.
void CPlayerSetupScreen::ReapplyInsignia() { SetInsignia(m_pInsigniaBar ? m_pInsigniaBar->GetPos() : m_nInsignia); }

void CPlayerSetupScreen::OnSystemMessage(void*, void* pMessage, uint32_t, uint32_t)
{
    const uint32_t dwType = pMessage ? *static_cast<const uint32_t*>(pMessage) : 0;
    if (dwType != 3 && dwType != 5) return;
    RefreshNetworkChoices();
    ReapplyInsignia();
    Draw(true);
}

void CPlayerSetupScreen::OnApplicationMessage(void*, void* pMessage, uint32_t, uint32_t)
{
    const uint32_t dwType = pMessage ? *static_cast<const uint32_t*>(pMessage) : 0;
    if (dwType != 1010 && dwType != 1017) return;
    RefreshNetworkChoices();
    ReapplyInsignia();
    Draw(true);
}

LRESULT CPlayerSetupScreen::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        const int nId = int(LOWORD(wParam));
        switch (nId) {
        case IDOK:
            // A failed save is reported but does not keep the screen open, since the slot already
            // holds the choices.
            if (!WriteChoice()) ReportSettingsNotSaved();
            EndDialog(IDOK);
            return 1;
        case IDCANCEL: EndDialog(IDCANCEL); return 1;
        case IDC_SETUP_GLOBE: {
            // A click beside every country keeps the country there was.
            const int nCountry = int(HIWORD(wParam));
            SetCountry(nCountry >= 1 && nCountry <= kCountryCount ? nCountry : Slot().m_nTeam);
            return 1;
        }
        case IDC_SETUP_IMPORT_INSIGNIA: ImportInsignia(); return 1;
        case IDC_SETUP_IMPORT_CAMO: ImportCamo(); return 1;
        case IDC_SETUP_RIGHT: SetCountry(Slot().m_nTeam >= kCountryCount ? 1 : Slot().m_nTeam + 1); return 1;
        case IDC_SETUP_LEFT: SetCountry(Slot().m_nTeam <= 1 ? kCountryCount : Slot().m_nTeam - 1); return 1;
        default: break;
        }
        if (nId >= IDC_SETUP_WEAPONSET && nId < IDC_SETUP_WEAPONSET + 4) {
            SetWeaponSet(nId - IDC_SETUP_WEAPONSET);
            return 1;
        }
        if (nId >= IDC_SETUP_COLOUR && nId < IDC_SETUP_COLOUR + 8) {
            // The buttons count from 0 and the colours from 1: IDC_SETUP_COLOUR + 2 selects colour
            // 3. A new colour starts at its first pattern.
            SetColour(nId - IDC_SETUP_COLOUR + 1);
            SetCamo(0);
            return 1;
        }
    }
    if (msg == WM_HSCROLL || msg == WM_VSCROLL) {
        const CDDWindow* pBar = reinterpret_cast<const CDDWindow*>(lParam);
        if (pBar == m_pCamoBar) {
            SetCamo(m_pCamoBar->GetPos());
            return 1;
        }
        if (pBar == m_pInsigniaBar) {
            SetInsignia(m_pInsigniaBar->GetPos());
            return 1;
        }
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}

bool RunPlayerSetupScreen(CGameSetup* pSetup, int nPlayer)
{
    if (!pSetup) return false;
    int nResult = 0;
    {
        CPlayerSetupScreen screen(pSetup, nPlayer);
        // A failure of the preview's libraries while the screen was built ends it as Back.
        nResult = screen.GetResult() == IDCANCEL ? IDCANCEL : screen.DoModal();
    }
    const bool bOk = nResult == IDOK;
    if (const int nCommand = PlayerSetupNextCommand(bOk, pSetup->m_Settings.m_nGameFormat)) PostFrontEndCommand(nCommand);
    return bOk;
}

// In network play the result is 0, which RunPlayerSetupScreen takes as nothing to post. Otherwise
// OK leads to one command whatever the format, while Back depends on the game format.
int PlayerSetupNextCommand(bool bOk, int nGameFormat)
{
    if (g_bNetworkPlay) return 0;
    if (bOk) return 19023;
    return nGameFormat == 1 ? 19030 : 19021;
}
