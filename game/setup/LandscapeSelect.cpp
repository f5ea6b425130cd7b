/*
 * Runs the screen on which a landscape, the number of players and the arena's size and height are
 * chosen, with each choice written directly into the set-up's settings. The arrows, the globe and
 * the constructor all go through SelectLandscape, which looks the name up in the list, reads the
 * file, loads the preview and sets the track bars' ranges from it. The setters keep the setting,
 * track bar and label in step, and those for size and height also rescale the preview. After the
 * dialog, FinishLandscapeSelect turns the player count into humans and computers and names the
 * next command.
 */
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

// ---- The selection ------------------------------------------------------------------------

namespace {

const Vec3 kGlobePlace(-181.0f, 67.0f, -114.0f);

bool EqualNoCase(const char* a, const char* b) { return a && b && strcasecmp(a, b) == 0; }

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
    // The two setters run before the preview exists, which works because UpdatePreviewScale
    // returns while m_pPreview is null.
    SetArenaSize(pSetup->m_Settings.m_nArenaSize);
    SetArenaHeight(pSetup->m_Settings.m_nArenaHeight);
    m_pPreview = new LandscapePreview(351, 101, 609, 263, IDC_LAND_PREVIEW, true);
    AddChild(m_pPreview);
    Label(this, 354, 289, 606, 408, IDC_LAND_DESCRIPTION, 2, 0);
    AddOKButton();
    // In network play the Back button appears only when the fixed settings carry the bit that
    // allows it.
    if (!g_bNetworkPlay || (g_dwFixedSettings & kNetTableBackAllowed)) AddBackButton();
    m_pGlobe = new CSpinningGlobe(&kGlobePlace, IDC_LAND_GLOBE);
    AddChild(m_pGlobe);
    Label(this, 360, 100, 605, 125, IDC_LAND_TITLE, 4, SS_CENTER);
    C3DButton* apArrows[2] = {};
    int i = 0;
    for (const auto& [nId, pszModel, nKey] : {std::tuple<int, const char*, int>{IDC_LAND_LEFT, "left", VK_LEFT},
                                              {IDC_LAND_RIGHT, "right", VK_RIGHT}}) {
        C3DButton* pArrow = new C3DButton(&kGlobePlace, nId, pszModel, nullptr);
        // The arrow keys work the buttons too, so the keyboard follows the same command path as
        // the mouse.
        pArrow->m_nHotKey = nKey;
        AddChild(pArrow);
        apArrows[i++] = pArrow;
    }
    m_LoopModels.push_back(m_pGlobe->GetGlobe());
    for (C3DButton* pArrow : apArrows) m_LoopModels.push_back(pArrow->m_pModel);
    char szFolder[MAX_PATH];
    GetExeFolder(szFolder);
    m_ppszLandscapes = ListLandscapes(szFolder);
    // This has to stay last: SelectLandscape uses the globe, the preview and the list without
    // checking for them. The set-up's earlier choice wins over the first name of the list.
    if (pSetup->m_Settings.m_szLandscapeName[0]) SelectLandscape(pSetup->m_Settings.m_szLandscapeName);
    else if (!m_ppszLandscapes.empty()) SelectLandscape(m_ppszLandscapes.front().c_str());
}

// Gives the place in the sorted list, ignoring case, or -1 for a null or unknown name.
int CLandscapeSelectScreen::FindLandscape(const char* pszName) const
{
    for (size_t i = 0; i < m_ppszLandscapes.size(); ++i)
        if (EqualNoCase(m_ppszLandscapes[i].c_str(), pszName)) return int(i);
    return -1;
}

void CLandscapeSelectScreen::SelectLandscape(const char* pszName)
{
    // The globe is set to country 0 before the lookup, so this happens for an unknown name too,
    // while the settings and the preview then stay as they were.
    m_pGlobe->SelectCountry(0);
    const int nIndex = FindLandscape(pszName);
    if (nIndex < 0) return;
    // The list's own copy: a name from the set-up or the globe is used no further.
    const std::string name = m_ppszLandscapes[size_t(nIndex)];
    m_pGlobe->ShowCountry(GetCountryIndexEnglish(name.c_str()) > 0 ? name.c_str() : nullptr);
    const int nCountry = GetCountryIndexEnglish(name.c_str());
    // An index of 0 or less means the landscape is not named after a country, and its file name
    // then serves as the title.
    SetDlgItemText(IDC_LAND_TITLE, nCountry > 0 ? GetCountryName(nCountry) : name.c_str());
    CGameSettings& s = m_pSetup->m_Settings;
    // strncpy adds no terminator when it copies the full 63 characters, so the byte after them
    // must already be zero.
    std::memset(s.m_szLandscapeName, 0, sizeof s.m_szLandscapeName);
    std::strncpy(s.m_szLandscapeName, name.c_str(), kLandscapeNameChars);
    // Choosing the current landscape again refreshes the globe, title and name but stops here, so
    // the player count and the arena size the player has set are not reset.
    if (nIndex == m_nCurrent) return;
    // Noted before the file is read, so the arrows move on from a landscape whose file cannot be
    // read instead of sticking at it.
    m_nCurrent = nIndex;
    CLandscapeFile file;
    ++m_nFileReads;
    if (!ReadLandscapeFile(name.c_str(), &file)) return;
    char szLibrary[sizeof file.m_szName + 1] = {};
    std::memcpy(szLibrary, file.m_szName, sizeof file.m_szName);
    {
        CLibraryGuard libraries(true, true, true);
        if (IsPlainLevelName(szLibrary) && libraries.OpenLandscape(szLibrary)) {
            // The model can only be loaded while the landscape's own libraries are open, hence
            // inside the guard's block.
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
    // Network play needs at least two players, while outside it one is allowed and leads to a
    // practice game.
    if (CDDTrackBar* pPlayers = TrackOf(this, IDC_LAND_PLAYERS)) pPlayers->SetRange(g_bNetworkPlay ? 2 : 1, nPositions);
    SetPlayers(2);
    if (CDDTrackBar* pSize = TrackOf(this, IDC_LAND_SIZE)) {
        // The lower limit is raised to 3000 where the file gives less: limits of 2000 and 9000
        // give a range from 3000 to 9000.
        pSize->SetRange(std::max(int(file.m_aLimits[1]), 3000), int(file.m_aLimits[2]));
        // Takes the value from the track bar after its range has changed, so the setting, label
        // and preview follow what the bar now shows.
        SetArenaSize(pSize->GetPos());
    }
    // The extra zero byte ends a description that fills its whole field.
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
    // A single player has a text of its own; other counts are the number followed by the common
    // word.
    if (n == 1) std::snprintf(sz, sizeof sz, "%s", GetGameText(982));
    else std::snprintf(sz, sizeof sz, "%d %s", n, GetGameText(408));
    SetDlgItemText(IDC_LAND_PLAYERS_LABEL, sz);
    Draw(true);
}

void CLandscapeSelectScreen::SetArenaSize(int n)
{
    // The setting is stored first because UpdatePreviewScale reads it from there. For the label,
    // adding 50 before the division by 100 rounds to tenths: 3460 gives 35 tenths and 3440 gives
    // 34. Negative values take -50, since integer division cuts towards zero.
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
    // The height is kept in tenths of a percent and the division drops the remainder, so 1000
    // shows as 100% and 455 as 45%.
    std::snprintf(sz, sizeof sz, "%d%% %s", n / 10, GetGameText(410));
    SetDlgItemText(IDC_LAND_HEIGHT_LABEL, sz);
    UpdatePreviewScale();
    Draw(true);
}

void CLandscapeSelectScreen::UpdatePreviewScale()
{
    if (!m_pPreview) return;
    const CGameSettings& s = m_pSetup->m_Settings;
    // A size of 3000 with a height of 1000 shows the model unscaled. Size 6000 with height 500
    // doubles it across and leaves its height alone, because PlaceModel multiplies the two
    // factors: 2 x 0.5 = 1.
    m_pPreview->PlaceModel(float(s.m_nArenaSize) / 3000.0f, float(s.m_nArenaHeight) / 1000.0f);
}

LRESULT CLandscapeSelectScreen::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_HSCROLL) {
        // lParam carries the control that scrolled; if it is null or no track bar, the cast gives
        // null and the message simply goes on to the base class.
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
                // With the count raised to 2, FinishLandscapeSelect arrives at one human and one
                // computer player.
                m_pSetup->m_Settings.m_nPlayerCount = 2;
            } else {
                g_bPracticeGame = 0;
            }
            EndDialog(IDOK);
            return 1;
        case IDCANCEL: EndDialog(IDCANCEL); return 1;
        case IDC_LAND_GLOBE: {
            const int nCountry = int(HIWORD(wParam));
            // The globe sends the country's number in the high word. A country without a landscape
            // of that name passes this check but ends at the lookup in SelectLandscape.
            if (nCountry >= 1 && nCountry <= kCountryCount) SelectLandscape(GetCountryNameEnglish(nCountry));
            return 1;
        }
        case IDC_LAND_RIGHT:
            // Wraps from the last landscape to the first: with five, (4 + 1 + 5) % 5 = 0.
            if (nCount > 0) SelectLandscape(m_ppszLandscapes[size_t((m_nCurrent + 1 + nCount) % nCount)].c_str());
            return 1;
        case IDC_LAND_LEFT:
            // Adding nCount keeps the remainder from going negative at the first landscape: with
            // five, (0 - 1 + 5) % 5 = 4.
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
    // A command of 0 means that nothing is to be posted, as in network play.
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
    // The clamp above keeps this between 0 and 7: a count of 12 becomes 8 players, one human and
    // seven computers. It is done after Back as well.
    pSetup->m_nComputers = s.m_nPlayerCount - 1;
    return bChosen ? 19055 : 19022;
}
