/*
 * Prepares and shows a qualifying match of one human against one computer, and holds helpers for
 * slot names, landscape previews and match texts. The constructor reads the qualifying record,
 * fills the caller's set-up from it in BuildMatchSetup, then lets ShowLandscape store the
 * landscape name and load the preview. The grid and the globe links read their countries back from
 * that set-up, so this order matters. OK ends the dialog only if the landscape file can be read.
 */
#include "CampaignScreens.h"

#include "CampaignFiles.h"
#include "Career.h"
#include "CellGrid.h"

#include "gui/DDControls.h"
#include "landscape/LandscapeFile.h"
#include "match/Countries.h"
#include "match/GameRand.h"
#include "match/GameSetup.h"
#include "match/LevelLoad.h"
#include "setup/Camouflage.h"
#include "setup/LandscapePreview.h"
#include "setup/LibrarySwitch.h"
#include "setup/SpinningGlobe.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"

#include "3derr.h"

#include <cstdio>
#include <cstring>

namespace {

const Vec3 kGlobePlace(230.0f, 150.0f, -50.0f);

// The insignia of a 1-based list entry; "" for an entry the list does not hold.
const char* InsigniaOfEntry(int n)
{
    if (n < 1 || n > GetInsigniaCount()) return "";
    const char* psz = GetInsigniaName(n);
    return psz ? psz : "";
}

// Compares 12 characters, as many as CopySlotName keeps, so a longer list name still matches its
// shortened copy in a slot.
bool SlotsHoldInsignia(const CGameSetup& setup, int nSlots, const char* pszName)
{
    for (int i = 0; i < nSlots; ++i)
        if (std::strncmp(setup.m_aPlayers[i].m_szInsignia, pszName, 12) == 0) return true;
    return false;
}

} // namespace

// pszOut must hold 13 bytes. Clearing them all first leaves a terminator after a name of 12 or
// more characters, and an empty name for null.
void CopySlotName(char* pszOut, const char* pszIn)
{
    std::memset(pszOut, 0, 13);
    if (pszIn) std::strncpy(pszOut, pszIn, 12);
}

// A record field may be filled to its last byte without a terminator, so the length is limited to
// the field's size.
std::string RecordText(const char* psz, size_t cbField) { return std::string(psz, strnlen(psz, cbField)); }

// The description and country labels start empty; their ids let the caller fill them once a
// landscape is chosen. The returned preview is already a child of the screen.
LandscapePreview* AddMatchPreview(CMenuScreen* pScreen, int nPreviewId, int nDescriptionId, int nCountryId, int nHeadingBottom)
{
    LandscapePreview* pPreview = new LandscapePreview(360, 222, 610, 340, nPreviewId, true);
    pScreen->AddChild(pPreview);
    AddCampaignLabel(pScreen, 327, 359, 612, 429, nDescriptionId, "", 0, 2);
    AddCampaignLabel(pScreen, 360, 222, 610, 250, nCountryId, "", SS_CENTER, 4);
    AddCampaignLabel(pScreen, 340, 190, 630, nHeadingBottom, 0, GetGameText(424), SS_CENTER, 4);
    return pPreview;
}

const char* PlayStyleText(int nPlayStyle)
{
    if (nPlayStyle == 0) return GetGameText(356);
    if (nPlayStyle == 1) return GetGameText(357);
    return "";
}

// Reads the file instead of only looking for it, so one that is there but cannot be read counts as
// missing too.
bool LandscapeFileExists(const char* pszName)
{
    if (!IsPlainLevelName(pszName)) return false;
    CLandscapeFile file;
    const bool bRead = ReadLandscapeFile(pszName, &file);
    file.Clear();
    return bRead;
}

// The result tells whether the landscape file was read, not whether its model is shown. If the
// library does not open, the old model is removed but the description still appears and the result
// is true. pPreview and pScreen may each be null.
bool ShowLandscapeOf(const char* pszName, LandscapePreview* pPreview, CMenuScreen* pScreen, int nDescriptionId,
                     float fScale, float fHeightScale)
{
    if (!IsPlainLevelName(pszName)) return false;
    CLandscapeFile file;
    if (!ReadLandscapeFile(pszName, &file)) return false;
    // The library must be a plain base name within its field: it names files beside the data.
    const bool bTerminated = std::memchr(file.m_szName, 0, sizeof file.m_szName) != nullptr;
    // One byte longer than the field and zeroed, so even an unterminated name can be printed in
    // the trace below.
    char szLibrary[sizeof file.m_szName + 1] = {};
    std::memcpy(szLibrary, file.m_szName, sizeof file.m_szName);
    {
        CLibraryGuard libraries(true, true, true);
        const bool bOpened = bTerminated && IsPlainLevelName(szLibrary) && libraries.OpenLandscape(szLibrary);
        const bool bShown = bOpened && pPreview && pPreview->LoadPreviewModel(szLibrary) != 0;
        // Restore runs whether or not the library opened, before the trace and the rest of the
        // display work.
        libraries.Restore();
        if (!bOpened) EngineTrace("Landscape Library: '%s' does not exist!", szLibrary);
        if (!bShown && pPreview) pPreview->RemoveModel();
    }
    if (pPreview) pPreview->PlaceModel(fScale, fHeightScale);
    char szDescription[sizeof file.m_szDescription + 1] = {};
    std::memcpy(szDescription, file.m_szDescription, sizeof file.m_szDescription);
    if (pScreen) pScreen->SetDlgItemText(nDescriptionId, szDescription);
    file.Clear();
    if (pScreen) pScreen->Draw(true);
    return true;
}

void ShowMissingLandscape(CMenuScreen* pScreen, int nTextId, const char* pszName)
{
    char sz[160];
    // The name is cut to 63 characters, which keeps the longest message at 123, well within the
    // buffer.
    std::snprintf(sz, sizeof sz, "The landscape \"%.63s.LND\" is missing: the match cannot be played.", pszName ? pszName : "");
    pScreen->SetDlgItemText(nTextId, sz);
    pScreen->Draw(true);
}

// Each name serves both as a landscape file name and as an English country name for
// GetCountryIndexEnglish. Callers must test for null, the result outside 1 to 5.
const char* BootCampLandscape(int nDivision)
{
    switch (nDivision) {
    case 1:
    case 2: return "Spain";
    case 3: return "Mexico";
    case 4: return "Russia";
    case 5: return "Iraq";
    default: return nullptr;
    }
}

// Play style 0 takes the skirmish values and any other number takes the second set. The play style
// itself and the landscape name are not set here and remain the caller's task.
void ApplyQualifyingSettings(CGameSettings* p, int nPlayStyle)
{
    const bool bSkirmish = nPlayStyle == 0;
    p->m_nStyle = 0;
    p->m_nOptions = bSkirmish ? 24688 : 159997;
    p->m_nInitialPower = 0;
    p->m_nInitialSteel = 20000;
    p->m_nInitialAmmo = 5000;
    p->m_nInitialFuel = 0;
    p->m_nInitialCredits = 350000;
    p->m_nTimeTotal = 60;
    p->m_nTimeScout = p->m_nTimeAttack = p->m_nTimeMine = p->m_nTimeTurn = -1;
    p->m_nTimeSelect = bSkirmish ? 5 : 0;
    p->m_nTimeDesign = 0;
    p->m_nScoreLMS = 6;
    p->m_nScoreKR = 5;
    p->m_nScoreDR = 5;
    p->m_nScoreRR = bSkirmish ? 0 : 2;
    p->m_nScoreRM = bSkirmish ? 0 : 1;
    p->m_nScoreSI = 1;
    p->m_nUnitFuel = p->m_nUnitAmmo = p->m_nUnitWeapon = p->m_nUnitArmour = 10;
    p->m_nUnitMax = 1000;
    p->m_nUnitInitial = bSkirmish ? 20 : 0;
    p->m_nUnitWorkers = 1;
    p->m_nUnitCustom = 20;
    p->m_nUnitFlags = 7;
    p->m_nDayLength = 100;
    p->m_nStartTime = 35;
    p->m_nNightIntensity = 5;
    p->m_nHuntGrace = 1;
    p->m_nHuntTime = 2;
    p->m_nHunts = 1;
    p->m_nHuntTargets = -1;
    p->m_nHuntFlags = 0;
    p->m_nFlagNum = 1;
    p->m_nFlagRadius = 500;
    p->m_nFlagFlag = p->m_nFlagFH = p->m_nFlagFT = 0;
    p->m_nTournamentFlags = 73;
    // ShowLandscape divides these two by 3000 and 1000, so the preview is drawn at scale 1.
    p->m_nArenaSize = 3000;
    p->m_nArenaHeight = 1000;
    p->m_nPlayerCount = 2;
}

// The set-up is kept by pointer and changed in place, so it must outlive the screen, and the
// caller finds the prepared match in it.
CNextBattleScreen::CNextBattleScreen(CGameSetup* pSetup) : m_pSetup(pSetup)
{
    LoadBackgroundModels("nextround");
    AddOKButton();
    AddBackButton();
    // Must come before BuildMatchSetup, which uses the record without testing the pointer.
    LoadQualifyingRecord();
    const int d = GetPlayerDivision();
    const char* pszDivision = GetDivisionName(d);
    char szTitle[320];
    std::snprintf(szTitle, sizeof szTitle, "%s %d: (%s)", GetGameText(423), d, pszDivision ? pszDivision : "");
    AddCampaignLabel(this, 0, 100, 360, 120, 0, szTitle, SS_CENTER, 4);
    m_pPreview = AddMatchPreview(this, IDC_BATTLE_PREVIEW, IDC_BATTLE_DESCRIPTION, IDC_BATTLE_COUNTRY, 210);
    m_pGlobe = new CSpinningGlobe(&kGlobePlace, IDC_BATTLE_GLOBE);
    m_LoopModels.push_back(m_pGlobe->GetGlobe());
    m_pGlobe->SetSelectable(false);
    AddChild(m_pGlobe);
    BuildMatchSetup();
    const CellGridColumn column = {0, 360, WS_VISIBLE | SS_CENTER, GetMenuFont(5), GetMenuFont(5)};
    // Three rows of 31 pixels from 170 on: the countries take rows 0 and 2, and the "|" label at
    // 201 covers the empty row between them.
    m_pGrid = new CCellGrid(0, 170, 360, 263, IDC_BATTLE_GRID, 3, 1, 31, &column);
    AddChild(m_pGrid);
    AddCampaignLabel(this, 0, 201, 360, 232, 0, "|", SS_CENTER, 5);
    m_pGrid->ClearCells();
    for (const auto& [nSlot, nRow] : {std::pair<int, int>{0, 0}, {1, 2}}) {
        const int nCountry = pSetup->m_aPlayers[nSlot].m_nTeam;
        m_pGrid->PrintCell(0, nRow, "%s", nCountry >= 1 && nCountry <= kCountryCount ? GetCountryName(nCountry) : "");
    }
    ShowLandscape();
    const int c = GetCountryIndexEnglish(pSetup->m_Settings.m_szLandscapeName);
    m_pGlobe->SelectCountry(c);
    for (int nSlot = 0; nSlot < 2; ++nSlot) {
        // A camouflage without a colour (0) gets a white link.
        const uint32_t dwColour = GetCamoColor(pSetup->m_aPlayers[nSlot].m_nCamoId);
        m_pGlobe->AddCountryLink(pSetup->m_aPlayers[nSlot].m_nTeam, c, dwColour ? dwColour : 0xFFFFFFFF);
    }
    AddCampaignLabel(this, 30, 370, 200, 390, 0, GetGameText(847), 0, 4);
    AddCampaignLabel(this, 30, 392, 200, 410, 0, PlayStyleText(pSetup->m_Settings.m_nPlayStyle), 0, 2);
}

CNextBattleScreen::~CNextBattleScreen() = default;

// The values set here stand when there is no qualifying file. Opponent -1 means none is drawn yet
// and makes BuildMatchSetup draw one.
void CNextBattleScreen::LoadQualifyingRecord()
{
    m_pQualify = std::make_unique<QualifyRecord>();
    *m_pQualify = QualifyRecord{0, 0, 0, 0, 5, 0, -1, 0};
    m_pQualify->nLevel = 5;
    m_pQualify->nOpponent = -1;
    if (QualifyFileExists()) ReadQualifyRecord(m_pQualify.get());
}

// Slot 0 is the human and slot 1 the computer. The human's slot is filled first, because the
// random seed is made from it and the opponent's insignia must differ from it.
void CNextBattleScreen::BuildMatchSetup()
{
    QualifyRecord& q = *m_pQualify;
    CGameSettings& settings = m_pSetup->m_Settings;
    settings.m_nPlayStyle = q.nPlayStyle;
    ApplyQualifyingSettings(&settings, q.nPlayStyle);
    m_pSetup->m_nHumans = 1;
    m_pSetup->m_nComputers = 1;
    CSetupPlayer& player = m_pSetup->m_aPlayers[0];
    // An index without an entry gives no camouflage: an empty name, id -1.
    const char* pszCamo = GetCamoNameByIndex(q.nCamo);
    player.m_nModels = q.nWeaponSet;
    player.m_nTeam = q.nCountry;
    CopySlotName(player.m_szCamo, pszCamo ? pszCamo : "");
    CopySlotName(player.m_szInsignia, InsigniaOfEntry(q.nInsignia));
    // The id is looked up by the name as cut to the slot, not by the list's full name.
    player.m_nCamoId = player.m_szCamo[0] ? GetCamoId(player.m_szCamo) : -1;
    // The sum is unsigned, so a negative one wraps, and its product with 1000 can wrap to 0, which
    // the second test catches. With a sum of 12 and 60000 ticks the seed is 60000 / 12000 + 1 = 6,
    // and it stays 6 for twelve seconds.
    const uint32_t s = uint32_t(player.m_nCamoId + player.m_nTeam + player.m_nModels + q.nCamo + q.nInsignia);
    // A sum of 0 would divide by nothing: a thousand milliseconds then.
    const uint32_t dwDivisor = s ? s * 1000u : 1000u;
    SeedGameRand(int32_t(GetCampaignClock().GetTicks() / (dwDivisor ? dwDivisor : 1000u) + 1u));
    CSetupPlayer& opponent = m_pSetup->m_aPlayers[1];
    // The draw is cut to a whole number and repeated while it is 0: 8000 gives 0.98, so 0 and
    // another try, and 20000 gives 2.44, so 2.
    int nWeapons = 0;
    while (nWeapons == 0) nWeapons = int(float(GameRand()) / 32767.0f * 4.0f);
    // In a replay the slot keeps its own value, but the number has been drawn all the same, so the
    // random sequence moves on equally in both cases.
    if (!g_bPlayingReplay) opponent.m_nModels = nWeapons;
    // A newly drawn opponent is written to the record at once, so opening the screen again meets
    // the same one. A stored number outside the country list is replaced by a new draw.
    if (q.nOpponent == -1 || q.nOpponent < 1 || q.nOpponent > kCountryCount) {
        PickRandomTeam(m_pSetup, 2, 1);
        q.nOpponent = opponent.m_nTeam;
        WriteQualifyRecord(&q);
    } else {
        opponent.m_nTeam = q.nOpponent;
    }
    opponent.m_nCamoId = FindFreeCamoId(m_pSetup, 2);
    const char* pszOpponentCamo = GetCamoNameById(opponent.m_nCamoId);
    CopySlotName(opponent.m_szCamo, pszOpponentCamo ? pszOpponentCamo : "");
    // Takes the first insignia that neither slot holds. The opponent's present one counts as taken
    // too, and it stays if no other is free.
    for (int n = 1; n <= GetInsigniaCount(); ++n) {
        const char* pszName = InsigniaOfEntry(n);
        if (*pszName && !SlotsHoldInsignia(*m_pSetup, 2, pszName)) {
            CopySlotName(opponent.m_szInsignia, pszName);
            break;
        }
    }
}

// Needs the arena size and height that BuildMatchSetup has put into the settings. A landscape that
// cannot be read is not reported here but when OK is pressed.
void CNextBattleScreen::ShowLandscape()
{
    const char* pszName = BootCampLandscape(GetPlayerDivision());
    // Outside 1..5 there is no boot camp landscape: the step is left out.
    if (!pszName) return;
    const int c = GetCountryIndexEnglish(pszName);
    SetDlgItemText(IDC_BATTLE_COUNTRY, c >= 1 ? GetCountryName(c) : "");
    CGameSettings& settings = m_pSetup->m_Settings;
    // Clearing the field and copying one byte less than its size keeps the name terminated.
    std::memset(settings.m_szLandscapeName, 0, sizeof settings.m_szLandscapeName);
    std::strncpy(settings.m_szLandscapeName, pszName, sizeof settings.m_szLandscapeName - 1);
    ShowLandscapeOf(pszName, m_pPreview, this, IDC_BATTLE_DESCRIPTION, float(settings.m_nArenaSize) / 3000.0f,
                    float(settings.m_nArenaHeight) / 1000.0f);
}

LRESULT CNextBattleScreen::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // With the landscape missing, OK shows a message in the description label and leaves the
    // dialog open; Back is not held up by this test.
    if (msg == WM_COMMAND && LOWORD(wParam) == IDC_CAMPAIGN_OK &&
        !LandscapeFileExists(m_pSetup->m_Settings.m_szLandscapeName)) {
        ShowMissingLandscape(this, IDC_BATTLE_DESCRIPTION, m_pSetup->m_Settings.m_szLandscapeName);
        return 1;
    }
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDC_CAMPAIGN_OK || LOWORD(wParam) == IDC_CAMPAIGN_BACK)) {
        // The button's id becomes the dialog's result, which tells the caller OK from Back.
        EndDialog(int(LOWORD(wParam)));
        return 1;
    }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}
