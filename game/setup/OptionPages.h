// The pages of the advanced game options screen: time limits, starting resources, unit
// rules, scoring, options and speed, the day, and the page of the game style (Hunter and
// Hunted, Capture the Flag or Turn Based). Each edits the screen's working copy of the
// settings: LoadControls shows the settings, StoreControls writes the controls back.
#pragma once

#include "setup/AdvancedOptions.h"

class CDDComboBox;

// Control ids of the pages.
enum : int {
    IDC_TIME_TOTAL = 1021, IDC_TIME_ATTACK = 1022, IDC_TIME_SCOUT = 1023, IDC_TIME_MINE = 1024,
    IDC_TIME_TURN = 1025, IDC_TIME_SELECT = 1026, IDC_TIME_DESIGN = 1027,
    IDC_RES_POWER = 1031, IDC_RES_STEEL = 1032, IDC_RES_FUEL = 1033, IDC_RES_AMMO = 1034, IDC_RES_CREDITS = 1035,
    IDC_RES_DEPOSIT = 1036, IDC_RES_DEPOSIT_VALUE = 1037,
    IDC_UNIT_FUEL = 1061, IDC_UNIT_AMMO = 1062, IDC_UNIT_WEAPON = 1063, IDC_UNIT_ARMOUR = 1064,
    IDC_UNIT_MAX = 1065, IDC_UNIT_INITIAL = 1066, IDC_UNIT_WORKERS = 1067, IDC_UNIT_CUSTOM = 1068,
    IDC_UNIT_MERIT = 1069, IDC_UNIT_DESIGN = 1071, IDC_UNIT_TIRING = 1072,
    IDC_UNIT_FUEL_VALUE = 1073, IDC_UNIT_WEAPON_VALUE = 1074, IDC_UNIT_ARMOUR_VALUE = 1075,
    IDC_UNIT_AMMO_VALUE = 1078, IDC_UNIT_INCREASE = 1079, IDC_UNIT_INCREASE_VALUE = 1080,
    IDC_SCORE_LMS = 1001, IDC_SCORE_KR = 1002, IDC_SCORE_DR = 1003, IDC_SCORE_RR = 1004, IDC_SCORE_RM = 1005,
    IDC_SCORE_FH = 1013, IDC_SCORE_FT = 1014, IDC_SCORE_FH_VALUE = 1015, IDC_SCORE_FT_VALUE = 1016,
    IDC_SCORE_FH_LABEL = 1017,
    IDC_MISC_PACKUP = 1042, IDC_MISC_GIVE = 1043, IDC_MISC_SHUFFLE = 1044, IDC_MISC_SPEED = 1045,
    IDC_MISC_SPEED_VALUE = 1046,
    IDC_SUN_LENGTH = 1051, IDC_SUN_START = 1052,
    IDC_HUNT_TIME = 1093, IDC_HUNT_GRACE = 1094, IDC_HUNT_HUNTS = 1095,
    IDC_FLAG_NUM = 1101, IDC_FLAG_LOSE = 1103, IDC_FLAG_RADIUS = 1104, IDC_FLAG_RADIUS_VALUE = 1106,
    IDC_TURN_PLANS = 1121, IDC_TURN_DESIGN = 1122, IDC_TURN_RESOURCES = 1123, IDC_TURN_CUSTOM = 1124,
    IDC_TURN_FORMATIONS = 1125,
};

class CTimeOptionsPage : public CAdvancedOptionsPage {
public:
    explicit CTimeOptionsPage(CGameSettings* pSettings);
    int OnCommand(int nId, int nNotification, CDDWindow* pControl) override;
    void LoadControls() override;
    void StoreControls() override;
};

class CResourceOptionsPage : public CAdvancedOptionsPage {
public:
    explicit CResourceOptionsPage(CGameSettings* pSettings);
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    int OnCommand(int, int, CDDWindow*) override { return 0; }
    void LoadControls() override;
    void StoreControls() override;
};

class CUnitOptionsPage : public CAdvancedOptionsPage {
public:
    explicit CUnitOptionsPage(CGameSettings* pSettings);
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    int OnCommand(int nId, int nNotification, CDDWindow* pControl) override;
    void LoadControls() override;
    void StoreControls() override;

    // Built for Skirmish: the layout and the range of Unit.Initial.
    bool m_bSkirmish = false;
};

class CScoringOptionsPage : public CAdvancedOptionsPage {
public:
    explicit CScoringOptionsPage(CGameSettings* pSettings);
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    int OnCommand(int, int, CDDWindow*) override { return 0; }
    void LoadControls() override;
    void StoreControls() override;
};

class CMiscOptionsPage : public CAdvancedOptionsPage {
public:
    explicit CMiscOptionsPage(CGameSettings* pSettings);
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    int OnCommand(int, int, CDDWindow*) override { return 0; }
    void LoadControls() override;
    void StoreControls() override;
};

class CSunOptionsPage : public CAdvancedOptionsPage {
public:
    explicit CSunOptionsPage(CGameSettings* pSettings);
    int OnCommand(int, int, CDDWindow*) override { return 0; }
    void LoadControls() override;
    void StoreControls() override;
};

class CHuntOptionsPage : public CAdvancedOptionsPage {
public:
    explicit CHuntOptionsPage(CGameSettings* pSettings);
    int OnCommand(int, int, CDDWindow*) override { return 0; }
    void LoadControls() override;
    void StoreControls() override;
};

class CFlagOptionsPage : public CAdvancedOptionsPage {
public:
    explicit CFlagOptionsPage(CGameSettings* pSettings);
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    int OnCommand(int, int, CDDWindow*) override { return 0; }
    void LoadControls() override;
    void StoreControls() override;
};

class CTurnBasedOptionsPage : public CAdvancedOptionsPage {
public:
    explicit CTurnBasedOptionsPage(CGameSettings* pSettings);
    int OnCommand(int, int, CDDWindow*) override { return 0; }
    void LoadControls() override;
    void StoreControls() override;
};

// The text a combo box of the pages shows for a number ("%d", selecting the equal item, or
// nothing when no item is), and what it reads as a number (0 for an empty or other text).
void ShowNumberInCombo(CDDComboBox* pCombo, int nValue);
int ReadNumberFromCombo(const CDDComboBox* pCombo);
// The percentage label of the fuel, weapon and armour factors and of the ammunition
// factor at a track bar position (1..20), and the units page's digits-only edit reading.
std::string FactorLabel(int v);
std::string AmmoFactorLabel(int v);
int ReadDigitsClamped(const char* pszText, int nMin, int nMax);
