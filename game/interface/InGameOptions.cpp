/*
 * Runs the in-game options panel: a window with four tab buttons that holds one page of controls
 * at a time. A tab click goes through the window's WndProc to OpenPage, which saves and closes the
 * old page before it builds the new one. The page's own WndProc then applies clicks and slider
 * moves to other windows, the sound engine or the camera. The general page writes its keys at each
 * click, while the sound and camera pages also write theirs in SaveSettings. The windows being
 * controlled have to exist before this one is constructed, since its constructor brings them to
 * their saved state.
 */
#include "interface/InGameOptions.h"

#include "gui/DDControls.h"
#include "gui/InGameSeams.h"
#include "gui/OptionsScreen.h"
#include "gui/RangeControls.h"
#include "input/CameraController.h"
#include "input/CameraHandles.h"
#include "input/ViewRects.h"
#include "interface/CommandPanel.h"
#include "interface/IconDisplay.h"
#include "interface/MasterInterface.h"
#include "interface/RadioMessages.h"
#include "interface/ResourceWindow.h"
#include "interface/SelectionHistory.h"
#include "interface/UnitInfoWindow.h"
#include "interface/map/IconMap.h"
#include "interface/map/TopdownMap.h"
#include "landscape/LandscapeScene.h"
#include "match/GameRules.h"
#include "match/PlayerDivision.h"
#include "shell/GameText.h"
#include "shell/MusicPlayer.h"
#include "shell/Shell.h"
#include "shell/SoundEngine.h"

#include "3DObject.h"

#include <algorithm>
#include <cstdio>

// Both flags hold 0 or 1. The general page flips them on a click, and ReadInGameOption overwrites
// them with the saved value whenever their id is read.
uint8_t g_bIconsEnable = 1;
uint8_t g_bStickyIcons = 0;

namespace {

constexpr uint32_t kTabStyle = 0x10000080;
constexpr uint32_t kTextStyle = 0x10000000;
constexpr int kFontHUD1 = 4;
constexpr int kFontHUD2 = 5;
constexpr int kFontHUD3 = 6;
constexpr int kPageWidth = 160;
constexpr int kPageHeight = 316;

struct OptionKey {
    int nId;
    const char* pszSection;
    const char* pszKey;
    int nDefault;
};
constexpr OptionKey kOptionKeys[] = {
    {IDC_OPT_ICONMAP, "InGameOptions", "IconMap", 1},
    {IDC_OPT_UNITBUTTONS, "InGameOptions", "UnitButtons", 1},
    {IDC_OPT_UNITINFO, "InGameOptions", "UnitInfo", 1},
    {IDC_OPT_RADIO, "InGameOptions", "RadioMessages", 1},
    {IDC_OPT_RESOURCEINFO, "InGameOptions", "ResourceInfo", 1},
    {IDC_OPT_ICONS, "InGameOptions", "IconsEnable", 1},
    {IDC_OPT_STICKY, "InGameOptions", "StickyIcons", 0},
    {IDC_OPT_STADIUM, "CamOptions", "StadVis", 1},
};

const OptionKey* FindOptionKey(int nId)
{
    for (const OptionKey& k : kOptionKeys)
        if (k.nId == nId) return &k;
    return nullptr;
}

bool ReadFlag(const char* pszSection, const char* pszKey, int nDefault)
{
    return ReadIniInt(pszSection, pszKey, nDefault) != 0;
}

struct TabInfo {
    int nId;
    const char* pszBitmap;
    int nTip;
};
// The order must follow the ids 11001 to 11004 without gaps: OpenPage turns an id into an index by
// subtracting the first id, and compares that index with positions in this table.
constexpr TabInfo kTabs[4] = {
    {IDC_OPT_TAB_GENERAL, "optgen.bmp", 1005},
    {IDC_OPT_TAB_SOUND, "optsnd.bmp", 1006},
    {IDC_OPT_TAB_SCORES, "optscr.bmp", 588},
    {IDC_OPT_TAB_CAMERA, "optcam.bmp", 1007},
};

// The unit icons on or off: an icon display turned off shows none.
void SetIconsEnabled(bool bOn)
{
    g_IconDisplay.m_bIconsEnabled = bOn ? 1 : 0;
    if (!bOn) g_IconDisplay.m_Icons.clear();
}

// Empties the shown icons in both directions, and the sticky ones as well when the option goes
// off. Setting g_bStickyIcons and saving the key are left to the caller.
void SetStickyIcons(bool bOn)
{
    g_IconDisplay.m_Icons.clear();
    if (!bOn) g_StickyIcons.clear();
}

CDDStatic* AddLabel(CDDWindow* pPage, int left, int top, int right, int bottom, const char* pszText, int nFont, int nId = -1)
{
    auto* p = new CDDStatic(left, top, right, bottom, pszText, kTextStyle);
    p->SetFonts(g_pDDFonts[nFont], nullptr);
    if (nId != -1) p->SetId(nId);
    pPage->AddChild(p);
    return p;
}

// False in one case: a skirmish that is not turn-based and whose m_nTimeTotal is -1. A turn-based
// match, another time total or a match that is no skirmish gets the resource row.
bool WantsResourceInfo()
{
    return g_GameRules.IsTurnBased() || g_GameRules.GetSettings().m_nTimeTotal != -1 || !g_GameRules.IsSkirmish();
}

// The top-down map leaves the second view when the options start the match's windows, and
// takes it again when the saved setting shows the map window.
void ResetMapForOptions()
{
    _Topdown_Map* pMap = g_pTopdownMap;
    if (!pMap) return;
    pMap->m_bHasView = false;
    pMap->Show(false);
    pMap->Show(true);
    pMap->Show(false);
    RECT rc;
    GetSecondViewRect(&rc);
    // Set_View_Rect is given left, right, top, bottom, not the member order of RECT: a rectangle
    // from (600, 400) to (800, 550) becomes {600, 800, 400, 550}.
    const float rect[4] = {float(rc.left), float(rc.right), float(rc.top), float(rc.bottom)};
    pMap->Set_View_Rect(rect);
}

void ShowMapWithOptions()
{
    if (g_pTopdownMap) g_pTopdownMap->m_bHasView = true;
}

// Null both when the page has no child with that id and when the child is not a range control, so
// callers need a single test.
CDDRangeControl* TrackBarOf(CDDWindow* pPage, int nId) { return dynamic_cast<CDDRangeControl*>(pPage->FindChild(nId)); }

} // namespace

// ---- Settings ---------------------------------------------------------------------------------

int ReadInGameOption(int nId)
{
    const OptionKey* k = FindOptionKey(nId);
    if (!k) return 1;
    const int v = ReadFlag(k->pszSection, k->pszKey, k->nDefault) ? 1 : 0;
    // Reading these two ids also refreshes their globals, so that a later click on the general
    // page flips the same value that its box shows.
    if (nId == IDC_OPT_ICONS) g_bIconsEnable = uint8_t(v);
    if (nId == IDC_OPT_STICKY) g_bStickyIcons = uint8_t(v);
    return v;
}

void SaveInGameOption(int nId, int nValue)
{
    const OptionKey* k = FindOptionKey(nId);
    // The stadium key is in the table for reading; COptionsCameraPage::SaveSettings writes it
    // together with the other camera keys.
    if (!k || nId == IDC_OPT_STADIUM) return;
    WriteIniInt(k->pszSection, k->pszKey, nValue);
}

// Flips the window's current state instead of setting a given one, so a caller that wants a window
// shown must know that it is hidden now.
void ToggleInterfaceWindow(InterfaceWindow* pWindow)
{
    if (!pWindow) return;
    if (pWindow->IsShown())
        pWindow->Hide();
    else
        pWindow->Show();
    UpdateInterfaceWindows(pWindow->GetRootWindow());
}

void SetStadiumShown(bool bOn)
{
    // Without this test a repeated call would attach pieces that are already in the scene, or
    // detach pieces that are not.
    if (bOn == g_bStadiumShown) return;
    if (g_pSceneRoot)
        for (C3DObject* p : g_StadiumPieces) {
            if (!p) continue;
            if (bOn)
                g_pSceneRoot->Attach(p, 1);
            else
                g_pSceneRoot->Detach(p, 1);
        }
    g_bStadiumShown = bOn;
}

// With bOn set, a player that already exists is kept. With it clear, a player that exists but is
// not playing is left as it is.
void EnsureMusicPlayer(bool bOn)
{
    if (bOn) {
        if (!g_pMusicPlayer) CreateMusicPlayer(g_hwndMain);
    } else if (g_pMusicPlayer && g_pMusicPlayer->IsPlaying()) {
        DestroyMusicPlayer();
    }
}

InterfaceWindow* GetMapWindow()
{
    // The map window is reached through the minimap's parent, and the class name is checked before
    // the cast because the parent could be another kind of window.
    CDDWindow* pParent = g_pIconMap ? g_pIconMap->GetParent() : nullptr;
    return pParent && pParent->IsKindOf("InterfaceWindow") ? static_cast<InterfaceWindow*>(pParent) : nullptr;
}

// ---- Pages ------------------------------------------------------------------------------------

CPanelPage::CPanelPage()
{
    CreatePanel(kPageWidth, kPageHeight);
    // The background colour and the colour key must stay the same value, or the panel's background
    // would be drawn over what lies behind it.
    SetColors(0, kDDTransparentKey);
    SetColorKey(kDDTransparentKey);
    SetFonts(g_pDDFonts[kFontHUD1], nullptr);
}

CDDCheckBox* CPanelPage::AddCheckBox(int left, int top, int right, int bottom, int nId, int nText, bool bChecked)
{
    auto* p = new CDDCheckBox(left, top, right, bottom, GetGameText(nText), nId);
    p->SetFonts(g_pDDFonts[kFontHUD1], g_pDDFonts[kFontHUD3]);
    p->SetCheck(bChecked ? 1 : 0);
    AddChild(p);
    return p;
}

COptionsGeneralPage::COptionsGeneralPage()
{
    char sz[128];
    std::snprintf(sz, sizeof sz, "%s: %d", GetGameText(433), GetPlayerDivision());
    AddLabel(this, 5, 35, 155, 53, sz, kFontHUD1);
    struct Row {
        int nId, nText, y;
    };
    // Rows are 18 pixels high and follow each other from 71 to 161, which leaves 179 for the
    // optional resource row below them.
    constexpr Row kRows[] = {{IDC_OPT_ICONMAP, 288, 71},  {IDC_OPT_UNITBUTTONS, 289, 89}, {IDC_OPT_UNITINFO, 290, 107},
                             {IDC_OPT_RADIO, 291, 125},   {IDC_OPT_ICONS, 999, 143},      {IDC_OPT_STICKY, 1000, 161}};
    for (const Row& r : kRows) AddCheckBox(5, r.y, 155, r.y + 18, r.nId, r.nText, ReadInGameOption(r.nId) != 0);
    if (WantsResourceInfo())
        AddCheckBox(5, 179, 155, 197, IDC_OPT_RESOURCEINFO, 292, ReadInGameOption(IDC_OPT_RESOURCEINFO) != 0);
    DeferPresent();
}

// Toggles first and then asks the window whether it is shown, so the file and the box follow the
// real result even if the window did not change. A null window saves nothing and leaves the box
// unchecked.
void COptionsGeneralPage::ToggleAndSave(InterfaceWindow* pWindow, int nId)
{
    ToggleInterfaceWindow(pWindow);
    const bool bShown = pWindow && pWindow->IsShown();
    if (pWindow) SaveInGameOption(nId, bShown ? 1 : 0);
    CheckDlgButton(nId, bShown ? 1 : 0);
}

LRESULT COptionsGeneralPage::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_COMMAND) return CPanelPage::WndProc(msg, wParam, lParam);
    const int nId = int(wParam & 0xFFFF);
    switch (nId) {
    case IDC_OPT_ICONMAP: {
        InterfaceWindow* pMap = GetMapWindow();
        ToggleAndSave(pMap, nId);
        // The second view follows the map window's new state, so this has to come after the
        // toggle.
        if (pMap) ShowSecondView(pMap->IsShown());
        break;
    }
    case IDC_OPT_UNITBUTTONS: ToggleAndSave(g_pCommandPanel, nId); break;
    case IDC_OPT_UNITINFO: ToggleAndSave(g_pUnitInfoWindow, nId); break;
    case IDC_OPT_RADIO: ToggleAndSave(g_pRadioMsgWindow, nId); break;
    case IDC_OPT_RESOURCEINFO: ToggleAndSave(g_pResourceWindow, nId); break;
    case IDC_OPT_ICONS:
        // The global is what gets flipped, and the box is then set from it, whatever the click did
        // to the box. With 1 stored, a click gives 0, removes the icons, saves 0 and clears the
        // box.
        g_bIconsEnable = g_bIconsEnable ? 0 : 1;
        SetIconsEnabled(g_bIconsEnable != 0);
        SaveInGameOption(nId, g_bIconsEnable);
        CheckDlgButton(nId, g_bIconsEnable);
        break;
    case IDC_OPT_STICKY:
        g_bStickyIcons = g_bStickyIcons ? 0 : 1;
        SetStickyIcons(g_bStickyIcons != 0);
        SaveInGameOption(nId, g_bStickyIcons);
        CheckDlgButton(nId, g_bStickyIcons);
        break;
    default: return CPanelPage::WndProc(msg, wParam, lParam);
    }
    Draw(true);
    return 1;
}

COptionsSoundPage::COptionsSoundPage()
{
    struct Row {
        int nText, nTop, nBar, nLabel;
    };
    // The order must match kRows, since one index serves both. Levels are converted to percent;
    // without a music player the music bar starts at 0.
    const int anStart[3] = {int(CSoundEngine::PercentFromLevel(g_SoundEngine.m_lSFXLevel)),
                            int(CSoundEngine::PercentFromLevel(g_SoundEngine.m_lVoiceLevel)),
                            g_pMusicPlayer ? g_pMusicPlayer->GetVolume() : 0};
    constexpr Row kRows[3] = {{759, 40, IDC_OPT_SFX, IDC_OPT_SFX_LABEL},
                              {760, 90, IDC_OPT_VOICE, IDC_OPT_VOICE_LABEL},
                              {761, 140, IDC_OPT_MUSIC, IDC_OPT_MUSIC_LABEL}};
    for (int i = 0; i < 3; ++i) {
        const Row& r = kRows[i];
        AddLabel(this, 10, r.nTop, 110, r.nTop + 20, GetGameText(r.nText), kFontHUD1);
        auto* pBar = new CDDTrackBar(10, r.nTop + 10, 110, r.nTop + 30, r.nBar, kTextStyle);
        pBar->SetRange(0, 100);
        pBar->SetPos(std::clamp(anStart[i], 0, 100));
        AddChild(pBar);
        AddLabel(this, 110, r.nTop + 15, 135, r.nTop + 30, "", kFontHUD1, r.nLabel);
        // The label is created empty and filled here, because SetLabel finds it by id and so needs
        // it to be a child already.
        SetLabel(r.nLabel, pBar->GetPos());
    }
    DeferPresent();
}

// Saves at destruction too, for a page that goes away without the window's SavePageIfOpen. The
// bars must still be children at this point, since their positions are what is written.
COptionsSoundPage::~COptionsSoundPage() { SaveSettings(); }

void COptionsSoundPage::SetLabel(int nId, int nPercent)
{
    char sz[16];
    std::snprintf(sz, sizeof sz, "%d%%", nPercent);
    if (CDDWindow* p = FindChild(nId)) {
        p->SetText(sz);
        RedrawControl(p);
    }
}

LRESULT COptionsSoundPage::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_HSCROLL) return CPanelPage::WndProc(msg, wParam, lParam);
    auto* pBar = reinterpret_cast<CDDWindow*>(lParam);
    if (GetParent()) GetParent()->Draw(true);
    CDDRangeControl* pRange = pBar ? TrackBarOf(this, pBar->GetId()) : nullptr;
    // Goes on only if the sender is a range control of this page: the lookup by id must give back
    // the very object named in the message.
    if (!pRange || pRange != pBar) return 1;
    const int p = pRange->GetPos();
    switch (pBar->GetId()) {
    case IDC_OPT_SFX:
        g_SoundEngine.SetSFXVolume(p);
        SetLabel(IDC_OPT_SFX_LABEL, p);
        break;
    case IDC_OPT_VOICE:
        g_SoundEngine.SetVoiceVolume(p);
        SetLabel(IDC_OPT_VOICE_LABEL, p);
        break;
    case IDC_OPT_MUSIC:
        // An existing player gets the volume, and the settings are written, before
        // EnsureMusicPlayer decides on the player. Dragging to 0 thus sets 0, writes 0 and
        // destroys a playing player; dragging up from 0 creates one if there is none.
        if (g_pMusicPlayer) g_pMusicPlayer->SetVolume(p);
        WriteMusicSettings(p);
        EnsureMusicPlayer(p > 0);
        SetLabel(IDC_OPT_MUSIC_LABEL, p);
        break;
    default: break;
    }
    return 1;
}

void COptionsSoundPage::SaveSettings()
{
    const struct {
        int nId;
        const char* pszKey;
    } kKeys[3] = {{IDC_OPT_SFX, "SFXVol"}, {IDC_OPT_VOICE, "VoiceVol"}, {IDC_OPT_MUSIC, "MusicVol"}};
    // One replacement of the settings file for the three keys.
    CSettingsReading batch;
    // The values come from the bars' positions, so no conversion back from engine levels is
    // involved. A bar that is not found leaves its key as it was.
    for (const auto& k : kKeys)
        if (CDDRangeControl* pBar = TrackBarOf(this, k.nId)) WriteIniInt("Sounds", k.pszKey, pBar->GetPos());
}

COptionsScorePage::COptionsScorePage()
{
    const int nLeft = g_bLangDefault ? 5 : 1, nRight = g_bLangDefault ? 155 : 160;
    AddLabel(this, nLeft, 40, nRight, 55, GetGameText(858), kFontHUD2);
    const CGameRules& r = g_GameRules;
    const struct {
        int nText;
        float fShare;
    } kRows[9] = {{633, r.GetWeightDamageInflicted()}, {634, r.GetWeightDamageSustained()}, {635, r.GetWeightKills()},
                  {636, r.GetWeightDeaths()},          {637, r.GetWeightMined()},           {638, r.GetWeightRefined()},
                  {591, r.GetWeightLastStanding()},    {860, r.GetWeightFlagsHeld()},       {859, r.GetWeightFlagTime()}};
    for (int i = 0; i < 9; ++i) {
        char sz[160];
        // The weight is printed as stored, without scaling: 12.5 gives "12.50%".
        std::snprintf(sz, sizeof sz, "%s: %.2f%%", GetGameText(kRows[i].nText), double(kRows[i].fShare));
        const int y = 55 + 15 * i;
        AddLabel(this, nLeft, y, nRight, y + 30, sz, kFontHUD1);
    }
    DeferPresent();
}

COptionsCameraPage::COptionsCameraPage()
{
    // This sets the flag without touching the scene, so the saved value must match what
    // SetStadiumShown last did. OpenPage saves the old page first, which lets a reopened camera
    // page read back its own changes.
    g_bStadiumShown = ReadFlag("CamOptions", "StadVis", 1);
    CCameraOptions& o = g_CameraController->m_Options;
    o.m_bAutoTrack = ReadFlag("CamOptions", "AutoTrack", 1);
    o.m_bConstrainRot = ReadFlag("CamOptions", "ConstrainRot", 1);
    o.m_bFiltered = ReadFlag("CamOptions", "Filtered", 1);
    o.m_bShowFocus = ReadFlag("CamOptions", "Show Focus", 1);
    const struct {
        int nId, nText;
        bool bOn;
    } kRows[5] = {{IDC_OPT_STADIUM, 1072, g_bStadiumShown},
                  {IDC_OPT_AUTOTRACK, 1073, o.m_bAutoTrack},
                  {IDC_OPT_CONSTRAINROT, 1074, o.m_bConstrainRot},
                  {IDC_OPT_FILTERED, 1075, o.m_bFiltered},
                  {IDC_OPT_SHOWFOCUS, 1076, o.m_bShowFocus}};
    for (int i = 0; i < 5; ++i) AddCheckBox(10, 35 + 18 * i, 135, 53 + 18 * i, kRows[i].nId, kRows[i].nText, kRows[i].bOn);
    DeferPresent();
}

COptionsCameraPage::~COptionsCameraPage() { SaveSettings(); }

LRESULT COptionsCameraPage::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_COMMAND) return CPanelPage::WndProc(msg, wParam, lParam);
    const int nId = int(wParam & 0xFFFF);
    // The page's own check box: the formation editor's window shares id 11400.
    auto* pBox = dynamic_cast<CDDToggle*>(FindChild(nId));
    if (!pBox) return CPanelPage::WndProc(msg, wParam, lParam);
    // Here the box's own state decides and the flag follows it, the reverse of the icon switches
    // on the general page.
    const bool bOn = pBox->GetCheck() != 0;
    CCameraOptions& o = g_CameraController->m_Options;
    switch (nId) {
    case IDC_OPT_STADIUM: SetStadiumShown(bOn); break;
    case IDC_OPT_AUTOTRACK: o.m_bAutoTrack = bOn; break;
    case IDC_OPT_CONSTRAINROT: o.m_bConstrainRot = bOn; break;
    // The camera has no filtering to switch: the box keeps showing the controller's flag.
    case IDC_OPT_FILTERED: pBox->SetCheck(o.m_bFiltered ? 1 : 0); break;
    case IDC_OPT_SHOWFOCUS: o.m_bShowFocus = bOn; break;
    default: return CPanelPage::WndProc(msg, wParam, lParam);
    }
    Draw(true);
    return 1;
}

// Writes the live flags, not the boxes. The key names must match those the constructor reads,
// including the space in "Show Focus".
void COptionsCameraPage::SaveSettings()
{
    const CCameraOptions& o = GetCameraOptions();
    CSettingsReading batch;
    WriteIniInt("CamOptions", "StadVis", g_bStadiumShown ? 1 : 0);
    WriteIniInt("CamOptions", "AutoTrack", o.m_bAutoTrack ? 1 : 0);
    WriteIniInt("CamOptions", "ConstrainRot", o.m_bConstrainRot ? 1 : 0);
    WriteIniInt("CamOptions", "Filtered", o.m_bFiltered ? 1 : 0);
    WriteIniInt("CamOptions", "Show Focus", o.m_bShowFocus ? 1 : 0);
}

// ---- The window -------------------------------------------------------------------------------

CInGameOptionsWindow::CInGameOptionsWindow()
{
    CreateRightPanel(kInGameOptionsId, -1);
    m_dwPanelFlags |= IWF_SETSVISIBLE;
    m_dwStyle &= ~WS_VISIBLE;
    const POINT off = GetFrameOffset();
    for (int i = 0; i < 4; ++i) {
        auto* pTab = new CDDCheckButton(off.x + 28 * i, off.y, off.x + 28 * i + 28, off.y + 28, kTabs[i].pszBitmap,
                                        kTabs[i].nId, kTabStyle);
        pTab->SetFonts(g_pDDFonts[kFontHUD1], nullptr);
        pTab->SetToolTipText(GetGameText(kTabs[i].nTip));
        pTab->EnableToolTip();
        pTab->SetColorKey(0);
        pTab->m_dwStyle |= WS_VISIBLE;
        AddChild(pTab);
    }
    // Show looks for the checked tab, so this makes the general page the first one opened.
    CheckDlgButton(IDC_OPT_TAB_GENERAL, 1);
    m_pPage = nullptr;
    DeferPresent();
    std::fill(std::begin(m_abPageOpen), std::end(m_abPageOpen), uint8_t(0));
    ApplySavedSettings();
}

CInGameOptionsWindow::~CInGameOptionsWindow() = default;

// Brings the other windows to their saved state by toggling them, so it counts on their being
// hidden at the start: a window already shown would be hidden here and saved as 0. An option saved
// as off leaves its window alone.
void CInGameOptionsWindow::ApplySavedSettings()
{
    // The second view starts hidden and the map undocked from it; the saved "IconMap" then
    // shows both again.
    ShowSecondView(false);
    ResetMapForOptions();
    if (ReadInGameOption(IDC_OPT_ICONMAP))
        if (InterfaceWindow* pMap = GetMapWindow()) {
            ToggleInterfaceWindow(pMap);
            SaveInGameOption(IDC_OPT_ICONMAP, pMap->IsShown() ? 1 : 0);
            if (pMap->IsShown()) {
                ShowMapWithOptions();
                ShowSecondView(true);
            }
        }
    const struct {
        int nId;
        InterfaceWindow* pWindow;
    } kWindows[3] = {{IDC_OPT_UNITBUTTONS, g_pCommandPanel}, {IDC_OPT_UNITINFO, g_pUnitInfoWindow}, {IDC_OPT_RADIO, g_pRadioMsgWindow}};
    for (const auto& w : kWindows)
        if (ReadInGameOption(w.nId) && w.pWindow) {
            ToggleInterfaceWindow(w.pWindow);
            SaveInGameOption(w.nId, w.pWindow->IsShown() ? 1 : 0);
        }
    // The read sets g_bIconsEnable, the next call hands the value to the display, and the write
    // stores a plain 0 or 1: a saved 7 is written back as 1.
    const int nIcons = ReadInGameOption(IDC_OPT_ICONS);
    SetIconsEnabled(nIcons != 0);
    SaveInGameOption(IDC_OPT_ICONS, nIcons);
    const int nSticky = ReadInGameOption(IDC_OPT_STICKY);
    SetStickyIcons(nSticky != 0);
    SaveInGameOption(IDC_OPT_STICKY, nSticky);
    if (ReadInGameOption(IDC_OPT_RESOURCEINFO) && g_pResourceWindow) {
        ToggleInterfaceWindow(g_pResourceWindow);
        SaveInGameOption(IDC_OPT_RESOURCEINFO, g_pResourceWindow->IsShown() ? 1 : 0);
    }
    SetStadiumShown(ReadInGameOption(IDC_OPT_STADIUM) != 0);
}

// Needs both a marked page and a pointer. Hide clears the pointer but not the marks, so the marks
// alone would not do.
void CInGameOptionsWindow::SavePageIfOpen()
{
    const bool bAnyOpen = std::any_of(std::begin(m_abPageOpen), std::end(m_abPageOpen), [](uint8_t b) { return b != 0; });
    if (bAnyOpen && m_pPage) m_pPage->SaveSettings();
}

void CInGameOptionsWindow::OpenPage(int nTabId)
{
    // Tab 11003 gives 2, the score page; ids outside the four tabs are ignored.
    const int nPage = nTabId - IDC_OPT_TAB_GENERAL;
    if (nPage < 0 || nPage > 3) return;
    for (int i = 0; i < 4; ++i) CheckDlgButton(kTabs[i].nId, i == nPage ? 1 : 0);
    // Has to come before the new page is built, since the general and camera pages read the
    // settings file in their constructors and would otherwise show old values.
    SavePageIfOpen();
    for (int i = 0; i < 4; ++i) m_abPageOpen[i] = uint8_t(i == nPage);
    if (m_pPage) m_pPage->Close();
    m_pPage = nullptr;
    CPanelPage* pPage = nullptr;
    switch (nPage) {
    case 0: pPage = new COptionsGeneralPage(); break;
    case 1: pPage = new COptionsSoundPage(); break;
    case 2: pPage = new COptionsScorePage(); break;
    default: pPage = new COptionsCameraPage(); break;
    }
    AddChild(pPage);
    const POINT off = GetFrameOffset();
    // The page lies over the tabs at the same corner. Its background is transparent and its
    // controls start at 35 or lower, below the 28-pixel buttons.
    pPage->MoveTo(off.x, off.y, true);
    m_pPage = pPage;
    Draw(true);
}

// Builds a fresh page each time, for the tab whose check survived the last Hide. The first three
// tabs are tested in turn, and the camera page is the answer when none of them is checked.
void CInGameOptionsWindow::Show()
{
    InterfaceToolWindow::Show();
    int nTab = IDC_OPT_TAB_CAMERA;
    for (int i = 0; i < 3; ++i)
        if (IsDlgButtonChecked(kTabs[i].nId)) {
            nTab = kTabs[i].nId;
            break;
        }
    OpenPage(nTab);
}

void CInGameOptionsWindow::Hide()
{
    if (m_pPage) {
        SavePageIfOpen();
        m_pPage->Close();
    }
    m_pPage = nullptr;
    InterfaceToolWindow::Hide();
}

LRESULT CInGameOptionsWindow::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND) {
        const int nId = int(wParam & 0xFFFF);
        // Only this window's own tabs: the plan file dialog uses 11003 and 11004 as well.
        if (nId >= IDC_OPT_TAB_GENERAL && nId <= IDC_OPT_TAB_CAMERA) {
            CDDWindow* pTab = FindChild(nId);
            if (pTab && pTab->GetParent() == this) {
                OpenPage(nId);
                return 1;
            }
        }
    }
    // Slider moves that reach the window are passed on to the open page, where the sound page acts
    // on them.
    if (msg == WM_HSCROLL && m_pPage) return m_pPage->WndProc(msg, wParam, lParam);
    return InterfaceToolWindow::WndProc(msg, wParam, lParam);
}
