// The unit designer of the match screen (panel 7300 at the right edge): four design tabs
// (land, air, sea, base) and the save and load tabs, the chassis button and the five slot
// buttons over the part pages, the value rows of the chassis page (engine, fuel, armour type,
// thickness) and of a weapon page (shell, rounds), the design's weight, cost, ammunition and
// hit points, and its speed gauge. A design saved or loaded joins the match only as command 16
// to every machine; its icon and production button, captured from the designer's preview,
// wait in the design picture queue for the kind the command adds.
#pragma once

#include "gui/InterfaceWindow.h"
#include "setup/DesignMaths.h"
#include "setup/DesignPages.h"
#include "setup/UnitDesign.h"

#include <cstdint>
#include <string>

class CUnitDesignFileDialog;
class CSpeedGauge;
class C3DObject;
struct ChassisRecord;
struct EngineRecord;
struct ArmourRecord;
struct WeaponRecord;
struct ShellSpec;

// The panel's controls.
enum UnitDesignerControl : int {
    IDC_DSGN_PANEL = 7300,
    IDC_DSGN_TAB_LAND = 7201,
    IDC_DSGN_TAB_AIR = 7202,
    IDC_DSGN_TAB_SEA = 7203,
    IDC_DSGN_TAB_BASE = 7204,
    IDC_DSGN_TAB_SAVE = 7205,
    IDC_DSGN_TAB_LOAD = 7206,
    IDC_DSGN_SAVE_DIALOG = 7207,
    IDC_DSGN_LOAD_DIALOG = 7208,
    IDC_DSGN_CHASSIS = 7210,
    IDC_DSGN_SLOT0 = 7211,   // to 7215
    IDC_DSGN_WEIGHT = 7226,
    IDC_DSGN_COST = 7227,
    IDC_DSGN_AMMO = 7228,
    IDC_DSGN_HITPOINTS = 7229,
    IDC_DSGN_ENGINES = 7230,
    IDC_DSGN_FUEL = 7231,
    IDC_DSGN_FUEL_VALUE = 7232,
    IDC_DSGN_ARMOUR = 7233,
    IDC_DSGN_THICKNESS = 7234,
    IDC_DSGN_THICKNESS_VALUE = 7235,
    IDC_DSGN_SHELLS = 7236,
    IDC_DSGN_SLOT_ROUNDS = 7237,
    IDC_DSGN_ROUNDS = 7238,
    IDC_DSGN_ROUNDS_VALUE = 7239,
    IDC_DSGN_ENGINE_LABEL = 7240,
    IDC_DSGN_FUEL_LABEL = 7241,
    IDC_DSGN_ARMOUR_LABEL = 7242,
    IDC_DSGN_THICKNESS_LABEL = 7243,
    IDC_DSGN_SHELL_LABEL = 7244,
    IDC_DSGN_ROUNDS_LABEL = 7245,
    IDC_DSGN_GAUGE = 7246,
    IDC_DSGN_GAUGE_TEXT = 7247,
    IDC_DSGN_TITLE = 7251,
    IDC_DSGN_PART_NAME = 7252,
    IDC_DSGN_RELOAD = 7256,
    IDC_DSGN_RANGE = 7257,
    IDC_DSGN_COST_CAPTION = 7280,
};

class CUnitDesigner : public InterfaceToolWindow, public CDesignPageOwner {
public:
    CUnitDesigner();
    ~CUnitDesigner() override;
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "UnitDesigner") || InterfaceToolWindow::IsKindOf(pszTypeName);
    }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Show() override;
    // Closing the designer in a match with a design time ends the local player's design phase.
    void Hide() override;

    // 0-3 start a new design of the tab (land, air, sea, base); 4 and 5 open the save and the
    // load dialog.
    void SelectTab(int nTab);
    void OpenChassisPage(bool bClearMounts);
    void OpenWeaponPage(int nSlot);
    void OnEngineSelected(int nEngine);
    void OnFuelChanged(int nFuel);
    void OnArmourTypeSelected(int nArmour);
    void OnThicknessChanged(int nThickness);
    void OnRoundsChanged(int nRounds);
    void OnShellSelected(int nShell);
    void UpdateValues();
    // The name comes from the open save or load dialog.
    void SaveDesign(bool bFavourite);
    void LoadDesign();
    // Captures the design's icon and production button from the preview for the design sent
    // next; 0 (no pictures) without the button template "UNITB.BMP".
    int AddDesignButton(int nIndexOffset);

    // CDesignPageOwner
    CDDDialog* GetPageParent() override { return this; }
    int32_t GetDesignKindCode() const override { return m_nKindCode; }
    DesignGroups* GetDesignGroups() override { return &m_Groups; }
    void SetCurrentGroupOther(bool bOther) override { m_bGroupOther = bOther; }
    int GetOpenWeaponSlot() const override { return GetCurrentWeaponSlot(); }
    void SetPartName(const char* pszName) override;
    void SyncControls() override;
    void SetPageControls(bool bChassisPage, bool bBase) override;

    // The sheet's parts (null outside the tables; no engine on the base tab).
    const ChassisRecord* GetChassisRecord() const;
    const EngineRecord* GetEngineRecord(int nEngine) const;
    const ArmourRecord* GetArmourTypeRecord(int nArmour) const;
    const WeaponRecord* GetWeaponRecord(int nSlot) const;
    const ShellSpec* GetShellRecord(int nSlot) const;
    // The slot whose button 7211-7215 is checked, -1 when none.
    int GetCurrentWeaponSlot() const;
    // The design tab of the sheet's category: air 1, sea 2, base 3, else 0.
    int GetTabIndex() const;

    const DesignSheet& GetSheet() const { return m_Sheet; }
    const DesignGroups& GetGroups() const { return m_Groups; }
    CDesignPage* GetPage() const { return m_pPage; }
    CUnitDesignFileDialog* GetSaveDialog() const { return m_pSaveDialog; }
    CUnitDesignFileDialog* GetLoadDialog() const { return m_pLoadDialog; }
    int GetFirstEngine() const { return m_nFirstEngine; }
    int GetFirstShell() const { return m_nFirstShell; }

private:
    void BuildControls();
    void FillEngines(int32_t nKindCode);
    void FillArmourTypes();
    void FillShells(int32_t nKey);
    void CloseFileDialog(CUnitDesignFileDialog*& pDialog);
    void CheckGroup(int nFirst, int nLast, int nChecked);
    void ShowItem(int nId, bool bShow);
    void EnableItem(int nId, bool bEnable);
    // The slot count of the chassis (0 without one).
    int SlotCount() const;
    // The sheet as it is saved and sent: only the slots with mount points, figures worked out.
    DesignSheet SheetToSend() const;
    // Sends the sheet to every machine as command 16, its pictures queued in front of it.
    void SendDesign(const DesignSheet& sheet);
    // Recomputes the hit points from the armour type's strength, the thickness and the chassis.
    void UpdateHitPoints();

    CDesignPage* m_pPage = nullptr;
    DesignSheet m_Sheet;
    int32_t m_nThickness = 0;
    // Slot kinds, shell keys, the two groups' capacities and totals.
    DesignGroups m_Groups;
    bool m_bGroupOther = false;
    int32_t m_nKindCode = kDesignKindLand;
    int m_nFirstEngine = 0;
    int m_nFirstShell = -1;
    CUnitDesignFileDialog* m_pSaveDialog = nullptr;
    CUnitDesignFileDialog* m_pLoadDialog = nullptr;
    CSpeedGauge* m_pGauge = nullptr;
    // The picture each slot button shows (the button loads a picture only when it changes).
    const char* m_apszSlotPictures[5] = {};
};

// The union of the screen rectangles of the object and of its direct children as view 1 last
// drew them, clipped to view 1's rectangle.
RECT GetModelScreenRect(C3DObject* pObject);

// Redraws the command panel and the production panels; without bSkipFrame (and with a match
// screen) a frame is run and the match screen redrawn too.
void RefreshProductionPanels(bool bSkipFrame);

// The mounted weapons of a sheet: entries in use with a weapon record and a mount-point name.
int CountMountedWeapons(const DesignSheet& sheet);
