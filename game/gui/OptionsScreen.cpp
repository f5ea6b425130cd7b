/*
 * Builds the two option pages and moves values between their controls and the settings. Pressing a
 * page button applies the pages through OnDeactivate and refills the chosen one through
 * OnActivate, while OK and Cancel both apply the pages and write the engine settings. The Visual
 * page enumerates devices and modes into the same global lists the running display uses, so it
 * copies them first and puts them back in its destructor. There a new device leads to a new mode
 * list and then to a mode. The Audio page changes the live volumes as its sliders move.
 */
#include "OptionsScreen.h"

#include "DDComboBox.h"
#include "MenuParts.h"
#include "MenuScreen.h"
#include "RangeControls.h"
#include "shell/GameText.h"
#include "shell/MusicPlayer.h"
#include "shell/Shell.h"
#include "shell/SoundEngine.h"

#include "3derr.h"
#include "Camera.h"
#include "EngineConfig.h"
#include "ShellServices.h"

#include "win/d3d.h"
#include "win/ddraw.h"
#include "win/windows.h"

#include <cstring>
#include <utility>

namespace {

const char* const kSource = "menuoptions";

// A combo box of the menu look: menu parts, menu fonts.
CDDComboBox* MenuComboBox(int left, int top, int right, int bottom, int nListHeight, int nId)
{
    return NewMenuComboBox(left, top, right, bottom, nListHeight, nId, MenuComboButtonPart);
}

CDDStatic* SliderLabel(int left, int top, int right, int bottom, int nText, uint32_t dwStyle)
{
    CDDStatic* pLabel = new CDDStatic(left, top, right, bottom, GetGameText(nText), dwStyle);
    pLabel->SetFonts(g_pDDFonts[4], nullptr);
    return pLabel;
}

CDDCheckBox* MenuCheckBox(int left, int top, int right, int bottom, int nText, int nId)
{
    CDDCheckBox* pBox = new CDDCheckBox(left, top, right, bottom, GetGameText(nText), nId);
    pBox->SetFonts(GetMenuFont(2), GetMenuFont(3));
    return pBox;
}

// Gives null both for a missing control and for one that is no track bar, so callers test the
// result before using it.
CDDTrackBar* TrackBarOf(CDDWindow* pWindow) { return dynamic_cast<CDDTrackBar*>(pWindow); }

// Turns a masked flag into a check state: Effects & EFFECTS_SHADOWS yields 32 when set, which
// becomes 1.
int BoolOf(int n) { return n ? 1 : 0; }

// ---- the device list's enumeration ----------------------------------------------------------

struct DeviceListContext {
    std::vector<CDisplayDeviceEntry>* pDevices;
    // Goes up on every way out of DriverListCallback, failures included, so a number always means
    // the same place in the driver enumeration.
    int32_t nCard;
    // Set for each driver before its devices are enumerated; DeviceListCallback reads it for cards
    // after the first.
    std::string cardName;
};

// Adds one entry for each device worth offering. Every path returns D3DENUMRET_OK, because any
// other answer would end the enumeration and lose the devices still to come.
HRESULT DeviceListCallback(GUID* pGuid, LPSTR, LPSTR pszName, LPD3DDEVICEDESC, LPD3DDEVICEDESC, LPVOID pContext)
{
    DeviceListContext* c = static_cast<DeviceListContext*>(pContext);
    if (!pGuid)
        return D3DENUMRET_OK;
    const int32_t nType = GetDeviceKind(*pGuid);
    // Cards other than the primary one are listed for their hardware device only, so an RGB device
    // reported by card 1 is skipped.
    if (c->nCard > 0 && nType != 3)
        return D3DENUMRET_OK;
    // On the primary card the devices that are not hardware appear only when ENUMRGB is defined.
    if (nType != 3 && !g_EngineConfig.GetDefine("ENUMRGB"))
        return D3DENUMRET_OK;
    CDisplayDeviceEntry e;
    e.nCard = c->nCard;
    e.nDeviceType = nType;
    // The primary card's entries carry the device name, those of other cards the driver's
    // description. The null test matters because a std::string cannot be made from a null pointer.
    e.name = c->nCard == 0 ? (pszName ? pszName : "") : c->cardName;
    c->pDevices->push_back(e);
    return D3DENUMRET_OK;
}

// Opens each DirectDraw driver in turn and collects its devices. A driver that fails is reported
// and passed over, and the enumeration goes on with the next one.
BOOL DriverListCallback(GUID* pGuid, LPSTR pszDescription, LPSTR, LPVOID pContext)
{
    DeviceListContext* c = static_cast<DeviceListContext*>(pContext);
    LPDIRECTDRAW pDD = nullptr;
    HRESULT hr = DirectDrawCreate(pGuid, &pDD, nullptr);
    if (hr != DD_OK || !pDD) {
        ReportDDError(hr, kSource, 495);
        ++c->nCard;
        return DDENUMRET_OK;
    }
    DDCAPS caps, hel;
    std::memset(&caps, 0, sizeof(caps));
    std::memset(&hel, 0, sizeof(hel));
    // DirectDraw checks dwSize to know the structure's layout, so both sizes must be set after the
    // clearing and before GetCaps.
    caps.dwSize = sizeof(caps);
    hel.dwSize = sizeof(hel);
    hr = pDD->GetCaps(&caps, &hel);
    if (hr != DD_OK) {
        ReportDDError(hr, kSource, 504);
        pDD->Release();
        ++c->nCard;
        return DDENUMRET_OK;
    }
    // Must precede EnumDevices, which calls DeviceListCallback with this same context before it
    // returns.
    c->cardName = pszDescription ? pszDescription : "";
    LPDIRECT3D3 pD3D = nullptr;
    if (pDD->QueryInterface(IID_IDirect3D3, reinterpret_cast<void**>(&pD3D)) == DD_OK && pD3D) {
        pD3D->EnumDevices(DeviceListCallback, c);
        pD3D->Release();
    }
    pDD->Release();
    // Counted only after the devices are listed, as their entries take the number of the card
    // being enumerated.
    ++c->nCard;
    return DDENUMRET_OK;
}

} // namespace

void WriteMusicSettings(int nVolume)
{
    // Both keys go into one save, so that the mute flag and the volume are written together. Load
    // on the Audio page reads the pair when there is no player.
    BeginSettingsSave();
    WriteIniInt("Sounds", "MusicMute", nVolume == 0 ? 1 : 0);
    WriteIniInt("Sounds", "MusicVol", nVolume);
    EndSettingsSave();
}

// ---- page base ---------------------------------------------------------------------------------

COptionsPage::COptionsPage() { Create(640, 480, nullptr); }

LRESULT COptionsPage::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_NOTIFY) {
        if (const NMHDR* pHeader = reinterpret_cast<const NMHDR*>(lParam)) {
            // NMHDR keeps its code unsigned, hence the casts of the negative values. Activation
            // loads the page's controls and deactivation applies them, unless a page overrides
            // those methods.
            if (pHeader->code == static_cast<UINT>(-200))
                OnActivate();
            else if (pHeader->code == static_cast<UINT>(-201))
                OnDeactivate();
        }
        return 1;
    }
    // The low word of wParam is the control's id, the high word its notification code, and lParam
    // the sending window.
    if (msg == WM_COMMAND)
        return OnCommand(int(LOWORD(wParam)), int(HIWORD(wParam)), reinterpret_cast<CDDWindow*>(lParam));
    // The page lies over the whole screen and takes the keys first: Escape leaves the screen
    // the way its Back command does.
    if (msg == WM_KEYUP && wParam == VK_ESCAPE && m_pParent)
        return DDSendMessage(m_pParent, WM_COMMAND, IDCANCEL, 0);
    return DefDlgProc(msg, wParam, lParam);
}

void COptionsPage::Update()
{
    CDDWindow::Update();
    // Tested after the base Update, so that it sees the state which that call leaves behind.
    if (m_dwState & DDWS_DIRTY)
        CompositeToParent();
}

// ---- Visual page -------------------------------------------------------------------------------

CVisualOptionsPage::CVisualOptionsPage()
{
    // The copy has to be complete before FillDeviceList at the end of this constructor, which
    // already overwrites g_bFullScreen and g_nD3DDevices.
    m_pSaved = new SavedDeviceLayer;
    std::memcpy(m_pSaved->devices, g_D3DDevices, sizeof(g_D3DDevices));
    m_pSaved->nDevices = g_nD3DDevices;
    m_pSaved->info = g_3DDeviceInfo;
    // The chosen device is a pointer into g_D3DDevices, so it is kept as an index, with -1 for no
    // device.
    m_pSaved->nChosen = g_3DDeviceInfo.pDevice ? int(g_3DDeviceInfo.pDevice - g_D3DDevices) : -1;
    std::memcpy(m_pSaved->modes, g_DisplayModes, sizeof(g_DisplayModes));
    m_pSaved->nModes = g_nDisplayModes;
    m_pSaved->nCurrentMode = g_nCurrentMode;
    m_pSaved->driverName = g_DisplayDriverName;
    m_pSaved->bFullScreen = g_bFullScreen;

    AddChild(MenuComboBox(418, 120, 634, 144, 54, IDC_OPT_DEVICE));
    AddChild(MenuComboBox(418, 182, 634, 206, 156, IDC_OPT_MODE));
    AddChild(SliderLabel(418, 225, 440, 237, 526, WS_VISIBLE));
    AddChild(SliderLabel(600, 225, 633, 237, 527, WS_VISIBLE | SS_RIGHT));
    CDDTrackBar* pTextures = new CDDTrackBar(418, 240, 634, 264, IDC_OPT_TEXTURES, WS_VISIBLE);
    // Three positions stand for the texture setting in reverse: position 1 is setting 2 and
    // position 3 is setting 0.
    pTextures->SetRange(1, 3);
    pTextures->SetLineStep(1);
    pTextures->SetPageStep(1);
    AddChild(pTextures);
    AddChild(MenuCheckBox(418, 296, 634, 316, 335, IDC_OPT_SMOOTHING));
    AddChild(MenuCheckBox(418, 318, 634, 338, 336, IDC_OPT_DITHERING));
    AddChild(MenuCheckBox(418, 368, 634, 388, 337, IDC_OPT_EFFECTS));
    AddChild(MenuCheckBox(418, 390, 634, 410, 339, IDC_OPT_DEBRIS));
    AddChild(MenuCheckBox(418, 412, 634, 432, 340, IDC_OPT_SHADOWS));
    AddChild(MenuCheckBox(418, 434, 634, 454, 977, IDC_OPT_MENUANIM));
    // The combo boxes must be children by now, since the filling and selecting methods look them
    // up with GetDlgItem.
    FillDeviceList();
    SelectDevice(FindDeviceEntry(g_EngineConfig.Card, g_EngineConfig.Device));
}

// Puts the device layer's globals back as the constructor found them. g_EngineConfig is not
// touched, so the choices made on the page outlive it.
CVisualOptionsPage::~CVisualOptionsPage()
{
    if (!m_pSaved)
        return;
    std::memcpy(g_D3DDevices, m_pSaved->devices, sizeof(g_D3DDevices));
    g_nD3DDevices = m_pSaved->nDevices;
    g_3DDeviceInfo = m_pSaved->info;
    // Follows the copy of the whole structure, which brings its own pDevice along, and points into
    // the restored list again.
    g_3DDeviceInfo.pDevice = m_pSaved->nChosen >= 0 ? &g_D3DDevices[m_pSaved->nChosen] : nullptr;
    std::memcpy(g_DisplayModes, m_pSaved->modes, sizeof(g_DisplayModes));
    g_nDisplayModes = m_pSaved->nModes;
    g_nCurrentMode = m_pSaved->nCurrentMode;
    g_DisplayDriverName = m_pSaved->driverName;
    g_bFullScreen = m_pSaved->bFullScreen;
    delete m_pSaved;
    m_pSaved = nullptr;
}

// Rebuilds m_Devices and the device combo box in the same order, so that an index in one is an
// index in the other. SelectDevice depends on this.
void CVisualOptionsPage::FillDeviceList()
{
    m_Devices.clear();
    g_bFullScreen = g_EngineConfig.Fullscreen;
    g_nD3DDevices = 0;
    DeviceListContext context{&m_Devices, 0, std::string()};
    const HRESULT hr = DirectDrawEnumerateA(DriverListCallback, &context);
    if (hr != DD_OK)
        ReportDDError(hr, kSource, 542);
    if (CDDComboBox* pCombo = dynamic_cast<CDDComboBox*>(GetDlgItem(IDC_OPT_DEVICE))) {
        pCombo->ResetContent();
        // The name goes in as an argument and not as the format, so a percent sign in a driver's
        // name stays plain text.
        for (const CDisplayDeviceEntry& e : m_Devices)
            pCombo->AddString("%s", e.name.c_str());
    }
}

// Looks for the exact card and type, then for the same type on any card, then settles for the
// first entry. With card 1 and type 3 wanted but hardware only on card 0, the result is card 0's
// hardware entry. An empty list also gives 0, so callers must check the list's size.
int CVisualOptionsPage::FindDeviceEntry(int nCard, int nDevice) const
{
    for (size_t i = 0; i < m_Devices.size(); ++i)
        if (m_Devices[i].nDeviceType == nDevice && m_Devices[i].nCard == nCard)
            return int(i);
    for (size_t i = 0; i < m_Devices.size(); ++i)
        if (m_Devices[i].nDeviceType == nDevice)
            return int(i);
    return 0;
}

// Makes an entry of m_Devices the configured device and brings the mode list in line with it. When
// FindDeviceEntry had to fall back, this also replaces the configured card and type with ones that
// were found.
void CVisualOptionsPage::SelectDevice(int nIndex)
{
    CDDComboBox* pCombo = dynamic_cast<CDDComboBox*>(GetDlgItem(IDC_OPT_DEVICE));
    if (!pCombo || nIndex < 0 || size_t(nIndex) >= m_Devices.size())
        return;
    const CDisplayDeviceEntry& e = m_Devices[size_t(nIndex)];
    // Choosing the current device again changes nothing. The test for a selection lets the call
    // through while the combo box shows none, even if the settings already match.
    if (e.nCard == g_EngineConfig.Card && e.nDeviceType == g_EngineConfig.Device && pCombo->GetCurSel() >= 0)
        return;
    // Stored before FillModeList, which reads the card and the device from the settings and not
    // from a parameter.
    g_EngineConfig.Card = e.nCard;
    g_EngineConfig.Device = e.nDeviceType;
    pCombo->SetCurSel(nIndex);
    FillModeList();
    RedrawControl(pCombo);
    // Comes after the new list is in place: the configured mode is kept if this device offers it,
    // otherwise FindModeIndex picks a substitute.
    SelectMode(FindModeIndex());
}

// Opens the configured card for a moment, lists its devices and display modes in the globals and
// fills the mode combo box. If the card cannot be opened, the previous list stays as it is.
void CVisualOptionsPage::FillModeList()
{
    if (m_Devices.empty())
        return;
    // The index is valid because the empty list was ruled out above; FindDeviceEntry would return
    // 0 for it too.
    const CDisplayDeviceEntry& e = m_Devices[size_t(FindDeviceEntry(g_EngineConfig.Card, g_EngineConfig.Device))];
    // Local copies, because CreateDirectDrawForCard takes pointers to them; the entry and the
    // settings are not handed over.
    int32_t nCard = e.nCard, nDevice = e.nDeviceType;
    LPDIRECTDRAW pDD = CreateDirectDrawForCard(&nCard, &nDevice);
    if (!pDD)
        return;
    g_nDisplayModes = 0;
    std::memset(&g_3DDeviceInfo, 0, sizeof(g_3DDeviceInfo));
    LPDIRECT3D2 pD3D = nullptr;
    HRESULT hr = pDD->QueryInterface(IID_IDirect3D2, reinterpret_cast<void**>(&pD3D));
    if (hr != DD_OK || !pD3D) {
        ReportDDError(hr, kSource, 577);
        pDD->Release();
        return;
    }
    // The list holds the devices of this card only.
    g_nD3DDevices = 0;
    hr = EnumD3DDevicesIntoList(pD3D);
    if (hr != D3D_OK)
        ReportDDError(hr, kSource, 581);
    int nFound = 0;
    // If the configured type is not on this card, the setting itself changes to type 1, the RGB
    // device. When that is not there either, the first device in the list is taken.
    if (!FindDevice(g_EngineConfig.Device, &nFound)) {
        g_EngineConfig.Device = 1;
        if (!FindDevice(1, &nFound))
            nFound = 0;
    }
    ::SelectDevice(nFound);
    // The count starts from zero again so that the list holds the modes of this enumeration alone.
    g_nDisplayModes = 0;
    g_nCurrentMode = 0;
    hr = EnumDisplayModesIntoList(pDD);
    if (hr != DD_OK)
        ReportDDError(hr, kSource, 598);
    pD3D->Release();
    pDD->Release();
    if (CDDComboBox* pCombo = dynamic_cast<CDDComboBox*>(GetDlgItem(IDC_OPT_MODE))) {
        // Filled in the order of g_DisplayModes, because SelectMode uses the combo box's index
        // directly as an index into that array.
        pCombo->ResetContent();
        for (int i = 0; i < g_nDisplayModes; ++i)
            pCombo->AddString("%d x %d, %dbpp", g_DisplayModes[i].nWidth, g_DisplayModes[i].nHeight,
                              g_DisplayModes[i].nBitsPerPixel);
    }
}

// Finds the list index of the configured mode, then of 640 x 480 at 16 bits, then takes 0. The
// settings keep their size and depth here; SelectMode is what stores the mode found.
int CVisualOptionsPage::FindModeIndex()
{
    int nIndex = 0;
    if (!FindDisplayMode(g_EngineConfig.Width, g_EngineConfig.Height, g_EngineConfig.BitDepth, &nIndex) &&
        !FindDisplayMode(640, 480, 16, &nIndex))
        nIndex = 0;
    g_nCurrentMode = nIndex;
    return nIndex;
}

void CVisualOptionsPage::SelectMode(int nIndex)
{
    CDDComboBox* pCombo = dynamic_cast<CDDComboBox*>(GetDlgItem(IDC_OPT_MODE));
    // Turns away -1 from a combo box without a selection, and index 0 when no modes were found, so
    // the configured mode then survives.
    if (!pCombo || nIndex < 0 || nIndex >= g_nDisplayModes)
        return;
    g_nCurrentMode = nIndex;
    g_EngineConfig.Width = g_DisplayModes[nIndex].nWidth;
    g_EngineConfig.Height = g_DisplayModes[nIndex].nHeight;
    g_EngineConfig.BitDepth = g_DisplayModes[nIndex].nBitsPerPixel;
    pCombo->SetCurSel(nIndex);
    RedrawControl(pCombo);
}

LRESULT CVisualOptionsPage::OnCommand(int nId, int nCode, CDDWindow*)
{
    // Acts when the list closes and not at each move through it, since a new device means
    // enumerating again.
    if (nCode == CBN_CLOSEUP) {
        if (CDDComboBox* pCombo = dynamic_cast<CDDComboBox*>(GetDlgItem(nId))) {
            if (nId == IDC_OPT_MODE)
                SelectMode(pCombo->GetCurSel());
            else if (nId == IDC_OPT_DEVICE)
                SelectDevice(pCombo->GetCurSel());
        }
    }
    return 0;
}

LRESULT CVisualOptionsPage::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // The texture slider is the only track bar on this page, so the message needs no check of its
    // sender.
    if (msg == WM_HSCROLL) {
        // Position 3 stores 0 and position 1 stores 2. The setting changes while the slider moves,
        // and Apply does not read the slider again.
        if (CDDTrackBar* pTrack = TrackBarOf(GetDlgItem(IDC_OPT_TEXTURES)))
            g_EngineConfig.TextureResolution = 3 - pTrack->GetPos();
        return 1;
    }
    return COptionsPage::WndProc(msg, wParam, lParam);
}

void CVisualOptionsPage::Load()
{
    if (CDDTrackBar* pTrack = TrackBarOf(GetDlgItem(IDC_OPT_TEXTURES))) {
        pTrack->SetRange(1, 3);
        pTrack->SetLineStep(1);
        pTrack->SetPageStep(1);
        // The inverse of the WM_HSCROLL handler: setting 0 puts the thumb at 3, setting 2 at 1.
        pTrack->SetPos(3 - g_EngineConfig.TextureResolution);
    }
    // Returns early in SelectDevice if the configured device is already selected, so reloading the
    // page does not enumerate the modes again.
    SelectDevice(FindDeviceEntry(g_EngineConfig.Card, g_EngineConfig.Device));
    CheckDlgButton(IDC_OPT_SMOOTHING, BoolOf(g_EngineConfig.Smoothing));
    CheckDlgButton(IDC_OPT_DITHERING, BoolOf(g_EngineConfig.Dithering));
    CheckDlgButton(IDC_OPT_EFFECTS, BoolOf(g_EngineConfig.Effects & EFFECTS_ANIMATED));
    CheckDlgButton(IDC_OPT_DEBRIS, BoolOf(g_EngineConfig.Effects & EFFECTS_DEBRIS));
    CheckDlgButton(IDC_OPT_SHADOWS, BoolOf(g_EngineConfig.Effects & EFFECTS_SHADOWS));
    CheckDlgButton(IDC_OPT_MENUANIM, BoolOf(g_EngineConfig.MenuAnimations));
}

// Stores the check boxes. Device, mode and texture detail are missing here because their handlers
// store them at the moment of choice.
void CVisualOptionsPage::Apply()
{
    g_EngineConfig.Smoothing = uint8_t(BoolOf(IsDlgButtonChecked(IDC_OPT_SMOOTHING)));
    g_EngineConfig.Dithering = uint8_t(BoolOf(IsDlgButtonChecked(IDC_OPT_DITHERING)));
    const struct {
        int nId;
        int32_t nBit;
    } bits[] = {{IDC_OPT_EFFECTS, EFFECTS_ANIMATED}, {IDC_OPT_DEBRIS, EFFECTS_DEBRIS}, {IDC_OPT_SHADOWS, EFFECTS_SHADOWS}};
    // Changes one bit at a time and leaves the other bits of Effects alone: 0x23 with the debris
    // box cleared becomes 0x21.
    for (const auto& b : bits) {
        if (IsDlgButtonChecked(b.nId))
            g_EngineConfig.Effects |= b.nBit;
        else
            g_EngineConfig.Effects &= ~b.nBit;
    }
    g_EngineConfig.MenuAnimations = uint8_t(BoolOf(IsDlgButtonChecked(IDC_OPT_MENUANIM)));
    // Derived from the texture setting, so it is 1 only with the slider at position 3.
    g_bTextureResolutionFull = g_EngineConfig.TextureResolution == 0 ? 1 : 0;
}

// ---- Audio page --------------------------------------------------------------------------------

CAudioOptionsPage::CAudioOptionsPage()
{
    // Each pair is a control id and the top of its track. A top of 163 puts the track at 163 to
    // 183 and its two labels at 144 to 159.
    for (const auto& s : {std::pair<int, int>{IDC_OPT_SFXVOL, 163}, {IDC_OPT_VOICEVOL, 251}, {IDC_OPT_MUSICVOL, 343}}) {
        const int top = s.second;
        CDDTrackBar* pTrack = new CDDTrackBar(385, top, 552, top + 20, s.first, WS_VISIBLE);
        pTrack->SetRange(0, 100);
        pTrack->SetLineStep(1);
        pTrack->SetPageStep(10);
        // COLORREF(-1) is the text colour for which CDDTrackBar::DrawContents paints no groove.
        pTrack->SetColors(COLORREF(-1), COLORREF(-1));
        AddChild(pTrack);
        AddChild(SliderLabel(385, top - 19, 410, top - 4, 526, WS_VISIBLE));
        AddChild(SliderLabel(500, top - 19, 551, top - 4, 527, WS_VISIBLE | SS_RIGHT));
    }
}

void CAudioOptionsPage::Load()
{
    // Maps levels from -5000 to 0 onto 0 to 100, so -2500 gives 50. Multiplying before dividing
    // keeps the integer division from dropping the steps between.
    if (CDDTrackBar* p = TrackBarOf(GetDlgItem(IDC_OPT_SFXVOL)))
        p->SetPos((g_SoundEngine.m_lSFXLevel + 5000) * 100 / 5000);
    if (CDDTrackBar* p = TrackBarOf(GetDlgItem(IDC_OPT_VOICEVOL)))
        p->SetPos((g_SoundEngine.m_lVoiceLevel + 5000) * 100 / 5000);
    if (CDDTrackBar* p = TrackBarOf(GetDlgItem(IDC_OPT_MUSICVOL))) {
        // Without a player (music off, or no music device) the slider shows the stored volume,
        // so that leaving the screen keeps it.
        int nMusic = 0;
        // A live player's volume takes precedence; the stored values count only without one, and a
        // set mute flag then leaves the slider at 0.
        if (g_pMusicPlayer)
            nMusic = g_pMusicPlayer->GetVolume();
        else if (ReadIniInt("Sounds", "MusicMute", 0) == 0)
            nMusic = int(ReadIniInt("Sounds", "MusicVol", 80));
        p->SetPos(nMusic);
    }
}

// Stores the three positions only. The sound engine and the player already have them from
// WM_HSCROLL, which also keeps the mute flag up to date.
void CAudioOptionsPage::Apply()
{
    const struct {
        int nId;
        const char* pszKey;
    } keys[] = {{IDC_OPT_SFXVOL, "SFXVol"}, {IDC_OPT_VOICEVOL, "VoiceVol"}, {IDC_OPT_MUSICVOL, "MusicVol"}};
    BeginSettingsSave();
    for (const auto& k : keys)
        if (CDDTrackBar* p = TrackBarOf(GetDlgItem(k.nId)))
            WriteIniInt("Sounds", k.pszKey, p->GetPos());
    EndSettingsSave();
}

LRESULT CAudioOptionsPage::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg != WM_HSCROLL)
        return COptionsPage::WndProc(msg, wParam, lParam);
    if (m_pParent)
        m_pParent->Draw(true);
    // The slider passes itself in lParam, which tells the three volumes apart by control id.
    CDDTrackBar* pTrack = TrackBarOf(reinterpret_cast<CDDWindow*>(lParam));
    if (!pTrack)
        return COptionsPage::WndProc(msg, wParam, lParam);
    // Read from the control, because the message carries only the low 16 bits of the position.
    const int nPos = pTrack->GetPos();
    const int nCode = int(LOWORD(wParam));
    switch (pTrack->GetId()) {
    case IDC_OPT_SFXVOL:
        g_SoundEngine.SetSFXVolume(nPos);
        // Dragging sends a stream of DDSB_THUMBMOVED, which stays silent here; the release and the
        // key or page steps play a sample at the new volume.
        if (nCode != DDSB_THUMBMOVED) {
            Vec3 vPos;
            g_Cameras[0].GetPosition(&vPos);
            PlaySoundAt(4, &vPos);
        }
        UpdateSound();
        return 1;
    case IDC_OPT_VOICEVOL:
        g_SoundEngine.SetVoiceVolume(nPos);
        // As with the effects volume, no sample is played during a drag.
        if (nCode != DDSB_THUMBMOVED)
            PlaySoundEffect(47);
        return 1;
    case IDC_OPT_MUSICVOL:
        if (g_pMusicPlayer)
            g_pMusicPlayer->SetVolume(nPos);
        // Any volume above 0 clears the mute flag and makes a player if there is none. At 0 the
        // mute flag is stored and a playing player is destroyed, so the pointer must be tested at
        // each use.
        if (nPos > 0) {
            WriteMusicSettings(nPos);
            if (!g_pMusicPlayer)
                CreateMusicPlayer(g_hwndMain);
        } else {
            WriteMusicSettings(0);
            if (g_pMusicPlayer && g_pMusicPlayer->IsPlaying())
                DestroyMusicPlayer();
        }
        return 1;
    default:
        return COptionsPage::WndProc(msg, wParam, lParam);
    }
}

// ---- the screen --------------------------------------------------------------------------------

COptionsScreen::COptionsScreen()
{
    LoadBackgroundModels("av");
    // The ids count up from 100 in the order of m_apPages, because OnCommand gets the page index
    // by subtracting 100.
    const struct {
        int nId;
        const char* pszModel;
        RECT rcHit;
    } buttons[] = {{100, "VisualB", {118, 156, 215, 238}}, {101, "AudioB", {4, 156, 107, 238}}};
    for (const auto& b : buttons) {
        C3DButton* pButton = new C3DButton(b.nId, b.pszModel, nullptr);
        m_LoopModels.push_back(pButton->m_pModel);
        AddChild(pButton);
        pButton->SetHitRect(b.rcHit.left, b.rcHit.top, b.rcHit.right, b.rcHit.bottom);
    }
    // Matches the loop below, which makes only page 0 visible.
    CheckDlgButton(100, 1);
    AddOKButton();
    m_apPages[0] = new CVisualOptionsPage;
    m_apPages[1] = new CAudioOptionsPage;
    // Only the first two slots are filled. The rest stay null, and the loops over m_apPages take
    // the first null as the end, so pages must be added without gaps.
    for (int i = 0; i < 2; ++i) {
        COptionsPage* pPage = m_apPages[i];
        pPage->Load();
        pPage->SetStyle(i == 0 ? (pPage->GetStyle() | WS_VISIBLE) : (pPage->GetStyle() & ~WS_VISIBLE));
        AddChild(pPage);
        pPage->m_dwState |= DDWS_NOBACKSAVE | DDWS_MODAL;
    }
}

LRESULT COptionsScreen::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COMMAND)
        return OnCommand(int(LOWORD(wParam)), int(HIWORD(wParam)));
    // Fills the controls again when the dialog starts, as settings may have changed since the
    // constructor loaded them.
    if (msg == WM_INITDIALOG)
        for (COptionsPage* pPage : m_apPages) {
            if (!pPage)
                break;
            pPage->Load();
        }
    return CMenuScreen::WndProc(msg, wParam, lParam);
}

LRESULT COptionsScreen::OnCommand(int nId, int)
{
    // Cancel stores everything just as OK does; only the result given to EndDialog differs.
    if (nId == IDOK || nId == IDCANCEL) {
        // One save: each settings file is replaced once, whole, or stays as it was.
        BeginSettingsSave();
        for (COptionsPage* pPage : m_apPages) {
            if (!pPage)
                break;
            pPage->Apply();
        }
        // Must follow the Apply calls, which put the check boxes into g_EngineConfig. The Audio
        // page's Apply opens and closes a save of its own within this one.
        WriteEngineConfig(&g_EngineConfig);
        EndSettingsSave();
        EndDialog(nId);
        return 1;
    }
    const int nPage = nId - 100;
    // Id 101 gives page 1. Id 102 gives slot 2, which is null, so the command counts as unhandled
    // and 0 is returned.
    if (nPage >= 0 && nPage < 5 && m_apPages[nPage]) {
        for (int i = 0; i < 5 && m_apPages[i]; ++i) {
            COptionsPage* pPage = m_apPages[i];
            // Applies each page before the new one loads, so that the shown page starts from
            // stored values. This includes the chosen page itself when its button is pressed
            // again.
            pPage->OnDeactivate();
            CheckDlgButton(100 + i, nId == 100 + i ? 1 : 0);
            pPage->SetStyle(pPage->GetStyle() & ~WS_VISIBLE);
        }
        COptionsPage* pShown = m_apPages[nPage];
        pShown->OnActivate();
        pShown->SetStyle(pShown->GetStyle() | WS_VISIBLE);
        Draw(true);
        return 1;
    }
    return 0;
}

void RunOptionsScreen()
{
    // The pages load the current settings and list the devices while the screen is constructed, so
    // each run starts afresh.
    COptionsScreen* pScreen = new COptionsScreen;
    pScreen->DoModal();
    delete pScreen;
}
