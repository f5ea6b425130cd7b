#include "LandscapeSelect.h"

#include "LibrarySwitch.h"
#include "PreviewView.h"
#include "SpinningGlobe.h"

#include "setup/FolderSearch.h"

#include "gui/Menu3D.h"
#include "gui/RangeControls.h"
#include "landscape/LandscapeFile.h"
#include "match/Countries.h"
#include "match/LevelLoad.h"
#include "net/NetSeams.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include "3derr.h"
#include "win/platform.h"
#include "Camera.h"
#include "Material.h"
#include "Viewport.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <strings.h>

namespace {

constexpr int kPreviewView = kPreviewViewIndex;
constexpr float kTilt = 0.5235988f;
constexpr float kTurnPerMs = 0.87266463f / 1000.0f;
const Vec3 kGlobePlace(-181.0f, 67.0f, -114.0f);

bool EqualNoCase(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

// Reads the landscape file of a listed name beside the program; false when it cannot be read.
bool ReadLandscapeFile(const char* pszName, CLandscapeFile* pFile)
{
    char szPath[MAX_PATH];
    GetExeFolder(szPath);
    AppendPath(szPath, pszName);
    std::strncat(szPath, ".LND", sizeof szPath - std::strlen(szPath) - 1);
    std::string host;
    return PlatformMapPath(szPath, &host) && pFile->Load(host.c_str());
}

} // namespace

std::vector<std::string> ListLandscapes(const char* pszFolder)
{
    std::vector<std::string> names;
    for (const FoundFile& f : FindFiles(pszFolder, "*.LND")) {
        if (f.bFolder) continue;
        // Only names that fit the settings' field and name nothing but a file beside the program.
        if (f.stem.empty() || f.stem.size() > kLandscapeNameChars || !IsPlainLevelName(f.stem.c_str())) {
            EngineTrace("The landscape file \"%s\" is left out: its name is too long or no plain file name", f.name.c_str());
            continue;
        }
        names.push_back(f.stem);
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    return names;
}

bool IsListedLandscape(const char* pszName)
{
    if (!pszName || !*pszName) return false;
    char szFolder[MAX_PATH];
    GetExeFolder(szFolder);
    for (const std::string& name : ListLandscapes(szFolder))
        if (EqualNoCase(name.c_str(), pszName)) return true;
    return false;
}

// ---- The preview --------------------------------------------------------------------------

LandscapePreview::LandscapePreview(int left, int top, int right, int bottom, int nId, bool bHasLight)
    : m_bHasLight(bHasLight ? 1 : 0)
{
    SetRect(left, top, right, bottom, false, true);
    SetId(nId);
    ResetView();
    m_dwStyle |= WS_VISIBLE;
    m_dwLastTime = 0;
    m_szLandscape[0] = '\0';
}

LandscapePreview::~LandscapePreview()
{
    Clear();
    m_Light.Destroy();
    if (g_pCaptureWnd == this) g_pCaptureWnd = nullptr;
}

int LandscapePreview::ResetView()
{
    TakePreviewView(GetScreenRect(), &m_Object, 1.0f, 15000.0f);
    if (m_bHasLight) {
        m_Light.m_nViewport = kPreviewView;
        m_Light.SetType(D3DLIGHT_DIRECTIONAL);
        m_Light.SetDirection(Vec3(0.0f, -1.0f, 0.0f));
        m_Light.SetColour(0xB4B4B4);
        m_Light.SwitchOn();
    }
    m_dwState |= DDWS_CONTAINER;
    m_szLandscape[0] = '\0';
    return 1;
}

void LandscapePreview::RemoveMaterials()
{
    CMaterial* pMaterials = m_Model.GetMaterials();
    for (size_t i = 0; pMaterials && i < m_Model.m_Materials.size() && i < m_Model.m_MaterialDescs.size(); ++i)
        RemoveMaterial(&pMaterials[i], &m_Model.m_MaterialDescs[i]);
    // The model's own copies go too: C3DModel::Free keeps them, and the next model of as
    // many materials would draw with these removed ones instead of making its own.
    m_Model.m_Materials.clear();
}

void LandscapePreview::Clear()
{
    if (m_bHasLight) m_Light.SwitchOff();
    ReleasePreviewView(&m_Object);
    RemoveModel();
    m_szLandscape[0] = '\0';
}

void LandscapePreview::RemoveModel()
{
    m_Object.Destroy();
    RemoveMaterials();
    m_Model.Free();
}

int LandscapePreview::LoadPreviewModel(const char* pszLibrary)
{
    RemoveModel();
    char szMember[96];
    std::snprintf(szMember, sizeof szMember, "%sPrev.a3d", pszLibrary ? pszLibrary : "");
    if (!LoadMenuModelFile(&m_Model, szMember, nullptr)) {
        EngineTrace("%s does not exist", szMember);
        m_Model.Free();
        return 0;
    }
    m_Object.Init(&m_Model, nullptr, 0x10000000);
    m_Object.Show();
    const float cy = (m_Model.m_vBoundsMin.y + m_Model.m_vBoundsMax.y) / 2.0f;
    m_Object.SetPosition(0.0f, -cy, 2.0f * m_Object.fRadius);
    m_Object.SetRotationOrder(513);
    m_Object.SetRotation(kTilt, 0.0f, 0.0f);
    return 1;
}

void LandscapePreview::PlaceModel(float fScale, float fHeightScale)
{
    const float fYaw = m_Object.eRot.y;
    const float m = (m_Model.m_vBoundsMin.y + m_Model.m_vBoundsMax.y) / 2.0f;
    m_Object.SetPosition(0.0f, -m, 2.0f * m_Object.fRadius);
    m_Object.SetRotationOrder(513);
    m_Object.SetRotation(kTilt, 0.0f, 0.0f);
    // Scaled in the model's own space: across by fScale, in height by fScale x fHeightScale.
    C3DMatrix scale(1);
    scale._11 = fScale;
    scale._22 = fScale * fHeightScale;
    scale._33 = fScale;
    C3DMatrix scaled(1);
    MatrixMultiply(&scaled, &scale, &m_Object.mLocal);
    scaled._14 = scaled._24 = scaled._34 = 0.0f;
    scaled._44 = 1.0f;
    m_Object.mLocal = scaled;
    m_Object.SetMoved(true, true);
    m_Object.RotateY(fYaw);
}

void LandscapePreview::LoadLandscape(const char* pszName, float fScale, float fHeightScale)
{
    if (!pszName) return;
    if (m_szLandscape[0] && pszName[0] && EqualNoCase(m_szLandscape, pszName)) return;
    std::snprintf(m_szLandscape, sizeof m_szLandscape, "%.*s", int(kLandscapeNameChars), pszName);
    // Only a landscape beside the program, by a name the list holds: a name from elsewhere
    // (a peer's, a damaged record's) is never made into a path.
    if (!IsListedLandscape(pszName)) {
        EngineTrace("The landscape \"%.64s\" is not one of the program's: nothing is shown", pszName);
        return;
    }
    CLandscapeFile file;
    ++m_nFileReads;
    if (!ReadLandscapeFile(pszName, &file)) return;
    char szLibrary[sizeof file.m_szName + 1] = {};
    std::memcpy(szLibrary, file.m_szName, sizeof file.m_szName);
    CLibraryGuard libraries(true, true, true);
    if (IsPlainLevelName(szLibrary) && libraries.OpenLandscape(szLibrary)) {
        LoadPreviewModel(szLibrary);
        PlaceModel(fScale, fHeightScale);
    } else {
        libraries.Restore();
        EngineTrace("Landscape Library: '%s' does not exist!", szLibrary);
        RemoveModel();
    }
    libraries.Restore();
    file.Clear();
}

void LandscapePreview::Update()
{
    const DWORD dwNow = g_dwMenuTime;
    const DWORD dwElapsed = dwNow - m_dwLastTime;
    m_dwLastTime = dwNow;
    m_Object.RotateY(float(dwElapsed) * kTurnPerMs);
}

LRESULT LandscapePreview::WndProc(UINT msg, WPARAM, LPARAM lParam)
{
    if (msg == WM_LBUTTONDOWN) {
        g_pCaptureWnd = this;
        return 1;
    }
    if (msg == WM_LBUTTONUP) {
        if (g_pCaptureWnd == this) {
            g_pCaptureWnd = nullptr;
            const int x = int(LOWORD(lParam)), y = int(HIWORD(lParam));
            if (m_nId != -1 && PtInWindow(x, y) && m_pParent) DDSendMessage(m_pParent, WM_COMMAND, WPARAM(m_nId), 0);
        }
        return 1;
    }
    return 0;
}

// ---- The selection ------------------------------------------------------------------------

namespace {

CDDStatic* Label(CDDWindow* pParent, int left, int top, int right, int bottom, int nId, int nFont, uint32_t dwStyle)
{
    CDDStatic* pLabel = new CDDStatic(left, top, right, bottom, "", WS_VISIBLE | dwStyle);
    pLabel->SetFonts(GetMenuFont(nFont), nullptr);
    pLabel->SetId(nId);
    pParent->AddChild(pLabel);
    return pLabel;
}

CDDTrackBar* Track(CDDWindow* pParent, int left, int top, int right, int bottom, int nId, int nMin, int nMax)
{
    CDDTrackBar* pTrack = new CDDTrackBar(left, top, right, bottom, nId, WS_VISIBLE);
    pTrack->SetRange(nMin, nMax);
    pTrack->SetLineStep(1);
    pTrack->SetPageStep(1);
    pParent->AddChild(pTrack);
    return pTrack;
}

CDDTrackBar* TrackOf(CDDDialog* pScreen, int nId) { return dynamic_cast<CDDTrackBar*>(pScreen->GetDlgItem(nId)); }

} // namespace

CLandscapeSelectScreen::CLandscapeSelectScreen(CGameSetup* pSetup) : m_pSetup(pSetup)
{
    LoadBackgroundModels("battle");
    Track(this, 15, 310, 95, 329, IDC_LAND_PLAYERS, 1, 8);
    Label(this, 97, 310, 307, 329, IDC_LAND_PLAYERS_LABEL, 4, 0x200);
    Track(this, 15, 347, 95, 366, IDC_LAND_SIZE, 10, 10000);
    Label(this, 97, 347, 247, 366, IDC_LAND_SIZE_LABEL, 4, 0x200);
    Track(this, 15, 384, 95, 403, IDC_LAND_HEIGHT, 100, 1000);
    Label(this, 97, 384, 247, 403, IDC_LAND_HEIGHT_LABEL, 4, 0x200);
    SetArenaSize(pSetup->m_Settings.m_nArenaSize);
    SetArenaHeight(pSetup->m_Settings.m_nArenaHeight);
    m_pPreview = new LandscapePreview(351, 101, 609, 263, IDC_LAND_PREVIEW, true);
    AddChild(m_pPreview);
    Label(this, 354, 289, 606, 408, IDC_LAND_DESCRIPTION, 2, 0);
    AddOKButton();
    if (!g_bNetworkPlay || (GetNetPlayerTable().m_dwFlags & kNetTableBackAllowed)) AddBackButton();
    m_pGlobe = new CSpinningGlobe(&kGlobePlace, IDC_LAND_GLOBE);
    AddChild(m_pGlobe);
    Label(this, 360, 100, 605, 125, IDC_LAND_TITLE, 4, SS_CENTER);
    C3DButton* apArrows[2] = {};
    int i = 0;
    for (const auto& [nId, pszModel, nKey] : {std::tuple<int, const char*, int>{IDC_LAND_LEFT, "left", VK_LEFT},
                                              {IDC_LAND_RIGHT, "right", VK_RIGHT}}) {
        C3DButton* pArrow = new C3DButton(&kGlobePlace, nId, pszModel, nullptr);
        pArrow->m_nHotKey = nKey;
        AddChild(pArrow);
        apArrows[i++] = pArrow;
    }
    m_LoopModels.push_back(m_pGlobe->GetGlobe());
    for (C3DButton* pArrow : apArrows) m_LoopModels.push_back(pArrow->m_pModel);
    char szFolder[MAX_PATH];
    GetExeFolder(szFolder);
    m_ppszLandscapes = ListLandscapes(szFolder);
    if (pSetup->m_Settings.m_szLandscapeName[0]) SelectLandscape(pSetup->m_Settings.m_szLandscapeName);
    else if (!m_ppszLandscapes.empty()) SelectLandscape(m_ppszLandscapes.front().c_str());
}

int CLandscapeSelectScreen::FindLandscape(const char* pszName) const
{
    for (size_t i = 0; i < m_ppszLandscapes.size(); ++i)
        if (EqualNoCase(m_ppszLandscapes[i].c_str(), pszName)) return int(i);
    return -1;
}

void CLandscapeSelectScreen::SelectLandscape(const char* pszName)
{
    m_pGlobe->SelectCountry(0);
    const int nIndex = FindLandscape(pszName);
    if (nIndex < 0) return;
    // The list's own copy: a name from the set-up or the globe is used no further.
    const std::string name = m_ppszLandscapes[size_t(nIndex)];
    m_pGlobe->ShowCountry(GetCountryIndexEnglish(name.c_str()) > 0 ? name.c_str() : nullptr);
    const int nCountry = GetCountryIndexEnglish(name.c_str());
    SetDlgItemText(IDC_LAND_TITLE, nCountry > 0 ? GetCountryName(nCountry) : name.c_str());
    CGameSettings& s = m_pSetup->m_Settings;
    std::memset(s.m_szLandscapeName, 0, sizeof s.m_szLandscapeName);
    std::strncpy(s.m_szLandscapeName, name.c_str(), kLandscapeNameChars);
    if (nIndex == m_nCurrent) return;
    m_nCurrent = nIndex;
    CLandscapeFile file;
    ++m_nFileReads;
    if (!ReadLandscapeFile(name.c_str(), &file)) return;
    char szLibrary[sizeof file.m_szName + 1] = {};
    std::memcpy(szLibrary, file.m_szName, sizeof file.m_szName);
    {
        CLibraryGuard libraries(true, true, true);
        if (IsPlainLevelName(szLibrary) && libraries.OpenLandscape(szLibrary)) {
            m_pPreview->LoadPreviewModel(szLibrary);
        } else {
            libraries.Restore();
            EngineTrace("Landscape Library: '%s' does not exist!", szLibrary);
            m_pPreview->SetImage(nullptr, 0, 0);
            m_pPreview->RemoveModel();
        }
    }
    // At least one position, and never more than the eight players a match holds.
    const int nPositions = std::clamp(int(file.m_nPlayers), 1, kSetupSlots);
    s.m_nPlayerCount = nPositions;
    if (CDDTrackBar* pPlayers = TrackOf(this, IDC_LAND_PLAYERS)) pPlayers->SetRange(g_bNetworkPlay ? 2 : 1, nPositions);
    SetPlayers(2);
    if (CDDTrackBar* pSize = TrackOf(this, IDC_LAND_SIZE)) {
        pSize->SetRange(std::max(int(file.m_aLimits[1]), 3000), int(file.m_aLimits[2]));
        SetArenaSize(pSize->GetPos());
    }
    char szDescription[sizeof file.m_szDescription + 1] = {};
    std::memcpy(szDescription, file.m_szDescription, sizeof file.m_szDescription);
    SetDlgItemText(IDC_LAND_DESCRIPTION, szDescription);
    file.Clear();
    Draw(true);
}

void CLandscapeSelectScreen::SetPlayers(int n)
{
    if (CDDTrackBar* pTrack = TrackOf(this, IDC_LAND_PLAYERS)) pTrack->SetPos(n);
    m_pSetup->m_Settings.m_nPlayerCount = n;
    char sz[320];
    if (n == 1) std::snprintf(sz, sizeof sz, "%s", GetGameText(982));
    else std::snprintf(sz, sizeof sz, "%d %s", n, GetGameText(408));
    SetDlgItemText(IDC_LAND_PLAYERS_LABEL, sz);
    Draw(true);
}

void CLandscapeSelectScreen::SetArenaSize(int n)
{
    m_pSetup->m_Settings.m_nArenaSize = n;
    if (CDDTrackBar* pTrack = TrackOf(this, IDC_LAND_SIZE)) pTrack->SetPos(n);
    // Kilometres to a tenth, rounded.
    const std::string label = std::string(GetGameText(409)) + " = " + FormatTenths((n + (n < 0 ? -50 : 50)) / 100) + "km";
    SetDlgItemText(IDC_LAND_SIZE_LABEL, label.c_str());
    UpdatePreviewScale();
    Draw(true);
}

void CLandscapeSelectScreen::SetArenaHeight(int n)
{
    m_pSetup->m_Settings.m_nArenaHeight = n;
    if (CDDTrackBar* pTrack = TrackOf(this, IDC_LAND_HEIGHT)) pTrack->SetPos(n);
    char sz[320];
    std::snprintf(sz, sizeof sz, "%d%% %s", n / 10, GetGameText(410));
    SetDlgItemText(IDC_LAND_HEIGHT_LABEL, sz);
    UpdatePreviewScale();
    Draw(true);
}

void CLandscapeSelectScreen::UpdatePreviewScale()
{
    if (!m_pPreview) return;
    const CGameSettings& s = m_pSetup->m_Settings;
    m_pPreview->PlaceModel(float(s.m_nArenaSize) / 3000.0f, float(s.m_nArenaHeight) / 1000.0f);
}

LRESULT CLandscapeSelectScreen::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_HSCROLL) {
        if (const CDDTrackBar* pTrack = dynamic_cast<const CDDTrackBar*>(reinterpret_cast<CDDWindow*>(lParam))) {
            if (pTrack->GetId() == IDC_LAND_PLAYERS) SetPlayers(pTrack->GetPos());
            else if (pTrack->GetId() == IDC_LAND_SIZE) SetArenaSize(pTrack->GetPos());
            else if (pTrack->GetId() == IDC_LAND_HEIGHT) SetArenaHeight(pTrack->GetPos());
        }
        return CMenuScreen::WndProc(msg, wParam, lParam);
    }
    if (msg == WM_COMMAND) {
        const int nId = int(LOWORD(wParam));
        const int nCount = int(m_ppszLandscapes.size());
        switch (nId) {
        case IDOK:
            // One player outside network play is a practice game against one computer player.
            if (!g_bNetworkPlay && m_pSetup->m_Settings.m_nPlayerCount == 1) {
                g_bPracticeGame = 1;
                m_pSetup->m_Settings.m_nPlayerCount = 2;
            } else {
                g_bPracticeGame = 0;
            }
            EndDialog(IDOK);
            return 1;
        case IDCANCEL: EndDialog(IDCANCEL); return 1;
        case IDC_LAND_GLOBE: {
            const int nCountry = int(HIWORD(wParam));
            if (nCountry >= 1 && nCountry <= kCountryCount) SelectLandscape(GetCountryNameEnglish(nCountry));
            return 1;
        }
        case IDC_LAND_RIGHT:
            if (nCount > 0) SelectLandscape(m_ppszLandscapes[size_t((m_nCurrent + 1 + nCount) % nCount)].c_str());
            return 1;
        case IDC_LAND_LEFT:
            if (nCount > 0) SelectLandscape(m_ppszLandscapes[size_t((m_nCurrent - 1 + nCount) % nCount)].c_str());
            return 1;
        default: break;
        }
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}

bool RunLandscapeSelectScreen(CGameSetup* pSetup)
{
    if (!pSetup) return false;
    int nResult = 0;
    {
        CLandscapeSelectScreen screen(pSetup);
        nResult = screen.DoModal();
    }
    const bool bChosen = nResult == IDOK;
    if (const int nCommand = FinishLandscapeSelect(pSetup, bChosen)) PostFrontEndCommand(nCommand);
    return bChosen;
}

int FinishLandscapeSelect(CGameSetup* pSetup, bool bChosen)
{
    if (g_bNetworkPlay || !pSetup) return 0;
    CGameSettings& s = pSetup->m_Settings;
    // The counts come from Arena.Players: never more players than a match holds.
    s.m_nPlayerCount = std::clamp(s.m_nPlayerCount, 1, kSetupSlots);
    pSetup->m_nHumans = 1;
    pSetup->m_nComputers = s.m_nPlayerCount - 1;
    return bChosen ? 19055 : 19022;
}
