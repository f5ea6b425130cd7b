// The front end's options screen: a menu screen over the "av" background with two 3D page
// buttons (the Visual and the Audio page) and OK. The Visual page chooses the display device and
// mode, the texture detail and the rendering switches, stored in the engine settings; the Audio
// page sets the three volumes, which take effect at once and are kept in "KOLVANE.INI".
#pragma once

#include "MenuScreen.h"

#include "Direct3DDevice.h"
#include "directx.h"

#include <cstdint>
#include <string>
#include <vector>

// Control ids of the two pages.
enum : int {
    IDC_OPT_DEVICE = 1101,
    IDC_OPT_MODE = 1093,
    IDC_OPT_TEXTURES = 1247,
    IDC_OPT_SMOOTHING = 1094,
    IDC_OPT_DITHERING = 1016,
    IDC_OPT_EFFECTS = 1105,
    IDC_OPT_DEBRIS = 1246,
    IDC_OPT_SHADOWS = 1009,
    IDC_OPT_MENUANIM = 1010,
    IDC_OPT_SFXVOL = 1136,
    IDC_OPT_VOICEVOL = 1138,
    IDC_OPT_MUSICVOL = 1137,
};

// Bits of the engine setting "Effects" that the Visual page switches.
enum : int32_t {
    EFFECTS_ANIMATED = 0x1,
    EFFECTS_DEBRIS = 0x2,
    EFFECTS_SHADOWS = 0x20,
};

// A full-screen page laid over the options screen; shown while its page button is checked.
class COptionsPage : public CDDDialog {
public:
    COptionsPage();
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Update() override;
    virtual void OnActivate() { Load(); }
    virtual void OnDeactivate() { Apply(); }
    virtual LRESULT OnCommand(int /*nId*/, int /*nCode*/, CDDWindow* /*pSender*/) { return 0; }
    virtual void Load() {}
    virtual void Apply() {}
};

struct CDisplayDeviceEntry {
    int32_t nCard = 0;        // DirectDraw drivers enumerated before this one; 0 the primary display
    int32_t nDeviceType = 0;  // 0 ramp, 1 RGB, 2 MMX, 3 hardware, 4 other
    std::string name;
};

class CVisualOptionsPage : public COptionsPage {
public:
    CVisualOptionsPage();
    ~CVisualOptionsPage() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnCommand(int nId, int nCode, CDDWindow* pSender) override;
    void Load() override;
    void Apply() override;

    void FillDeviceList();
    int FindDeviceEntry(int nCard, int nDevice) const;
    void SelectDevice(int nIndex);
    void FillModeList();
    int FindModeIndex();
    void SelectMode(int nIndex);

    std::vector<CDisplayDeviceEntry> m_Devices;

private:
    // The device layer's lists and choice of the running display, which the enumeration of
    // this page overwrites; they are put back when the page goes.
    struct SavedDeviceLayer {
        D3DDeviceEntry devices[kMaxD3DDevices];
        int32_t nDevices = 0;
        D3DDeviceInfo info;
        int nChosen = -1;
        DisplayModeEntry modes[kMaxDisplayModes];
        int32_t nModes = 0;
        int32_t nCurrentMode = 0;
        std::string driverName;
        int32_t bFullScreen = 0;
    };
    SavedDeviceLayer* m_pSaved = nullptr;
};

class CAudioOptionsPage : public COptionsPage {
public:
    CAudioOptionsPage();
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Load() override;
    void Apply() override;
};

class COptionsScreen : public CMenuScreen {
public:
    COptionsScreen();
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    virtual LRESULT OnCommand(int nId, int nCode);

    COptionsPage* m_apPages[5] = {};
};

// Runs the options screen once (the options menu's "Audio Visual").
void RunOptionsScreen();
// Writes "MusicMute" (1 for volume 0) and "MusicVol" into the section "Sounds".
void WriteMusicSettings(int nVolume);
