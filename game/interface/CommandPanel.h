// The command panel at the bottom left of the match screen: the order buttons of the current
// unit (the first of the own selection, else the other player's object looked at), the
// buttons of the ten unit groups and the group edits. Its orders go out for the whole own
// selection; it keeps the unit information window filled with the current unit's rows; and
// it files the units a factory builds into a unit group (the join-group command 108).
#pragma once

#include "gui/DDControls.h"
#include "gui/InterfaceWindow.h"
#include "interface/UnitGroups.h"

#include <cstdint>
#include <memory>

struct CGameMessage;
class CGameObject;
class CUnitInfoWindow;

// The window id of the command panel among the match screen's children.
constexpr int kCommandPanelId = 6400;

// The controls of the panel.
enum CommandPanelControl : int {
    IDC_CP_STOP = 6102,
    IDC_CP_BUILD = 6105,
    IDC_CP_MOVETO = 6106,
    IDC_CP_MAKEPRIMARY = 6107,
    IDC_CP_DIGTUNNEL = 6109,
    IDC_CP_EVACUATE = 6111,
    IDC_CP_DIGOUT = 6112,
    IDC_CP_AUTOJOIN = 6113,
    IDC_CP_PACK = 6114,
    IDC_CP_INSPECT = 6116,
    IDC_CP_MOVE = 6117,
    IDC_CP_SCOUT = 6118,
    IDC_CP_PATROL = 6119,
    IDC_CP_FIREAWAY = 6120,
    IDC_CP_FIRERETURN = 6121,
    IDC_CP_FIREHOLD = 6122,
    IDC_CP_FIRECHECK = 6123,
    IDC_CP_DEFEND = 6124,
    IDC_CP_HOLD = 6125,
    IDC_CP_ROAM = 6126,
    IDC_CP_MOVETYPE = 6127,
    IDC_CP_FIREMODE = 6128,
    IDC_CP_STANCE = 6129,
    IDC_CP_KAMIKAZE = 6136,
    IDC_CP_BREAKFORMATION = 6140,
    IDC_CP_GROUP0 = 6150,
    IDC_CP_NEWGROUP = 6180,
    IDC_CP_ADDTOGROUP = 6181,
    IDC_CP_REMOVEFROMGROUPS = 6182,
    IDC_CP_POSITION = 6185,
    IDC_CP_REPAIR0 = 6210,
    IDC_CP_REPAIR75 = 6213,
    IDC_CP_REPAIR = 6214,
};

// A group button: the check button's picture with a small mark while its group has members.
class CGroupButton : public CDDCheckButton {
public:
    CGroupButton(int left, int top, int right, int bottom, const char* pszBitmap, int nId, uint32_t dwStyle);
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "CGroupButton") || CDDCheckButton::IsKindOf(pszTypeName);
    }
    void DrawContents() override;

    bool m_bHasMembers = false;
};

class CCommandPanel : public InterfaceWindow {
public:
    CCommandPanel();
    ~CCommandPanel() override;
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "CCommandPanel") || InterfaceWindow::IsKindOf(pszTypeName);
    }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Hide() override;
    void Show() override;
    void Refresh() override;

    void SetInfoWindow(CUnitInfoWindow* pWindow) { m_pInfoWindow = pWindow; }
    // Makes the object the current unit and shows the buttons of its kind (force: also when
    // it is the current unit already).
    void SetCurrentUnit(uint16_t oi, bool bForce);
    uint16_t GetCurrentUnit() const { return m_oiCurrent; }
    int GetCurrentGroup() const { return m_nCurrentGroup; }
    // The frame's update: the current unit, its button states and the information rows.
    void Update() override;
    // A group chosen by key or button: assign the selection to it, add the selection to it,
    // or recall it (a second press centres the camera, a third empties the selection).
    void SelectGroup(int nGroup, bool bAssign, bool bAdd);
    void MarkGroupButton(int nGroup);
    void ClearCurrentGroup();
    // The object leaves every group; the group buttons' marks follow.
    void RemoveFromGroups(uint16_t oi);
    CUnitGroups* GetUnitGroups() { return m_pGroups.get(); }

    void SetMoveType(int nMoveType);
    void SetAttackMode(int nMode);
    void SetStance(int nStance);
    void SetRepairThreshold(int nPercent);

private:
    CDDWindow* Control(int nId) { return FindChild(nId); }
    void ShowControl(int nId, bool bShow);
    void EnableControl(int nId, bool bEnable);
    void CheckControl(int nId, bool bCheck);
    bool IsControlChecked(int nId);
    void SetChoice(int nDropDown, int nChoice);
    CGameObject* ValidUnit() const;
    void HoldOff() { m_dwLastButtonRefresh += 1000; }
    void UncheckCurrentGroup();
    void RefreshGroupMarks();
    void OnGroupButton(int nGroup);

    void ShowUnitButtons(bool bShow);
    void ShowMoverButtons(bool bShow);
    void ShowWeaponButtons(bool bShow);
    void ShowTruckButtons(bool bShow);
    void ShowFactoryButtons(bool bShow);
    void ShowTunnelButtons(bool bShow);
    void ShowBuildingButtons(bool bShow);
    void ShowEntryDoorButtons(bool bShow);
    void ShowPositionButton();
    void ShowPackButton();
    void ShowButtonsOfKind(CGameObject* pUnit, bool bShow);
    void RefreshButtonStates();
    void RefreshUnitState(CGameObject* pUnit);
    void RefreshArmedState(CGameObject* pUnit);
    void RefreshTruckState(CGameObject* pUnit);
    void RefreshTunnelState(CGameObject* pUnit);
    void RefreshBuildingState(CGameObject* pUnit);
    void UpdateFrame();

    uint16_t m_oiCurrent = 0xFFFF;
    uint32_t m_dwLastInfoRefresh = 0;
    uint32_t m_dwLastButtonRefresh = 0;
    int32_t m_bAssignNext = 0;
    int32_t m_bAddNext = 0;
    int32_t m_bReselect = 0;
    int32_t m_nCurrentGroup = -1;
    std::unique_ptr<CUnitGroups> m_pGroups;
    CUnitInfoWindow* m_pInfoWindow = nullptr;
};

// The command panel while it exists, else null.
extern CCommandPanel* g_pCommandPanel;

// The current group's button is released and no group is current.
void ClearCommandPanelGroup();
// The object leaves the local player's unit groups.
void RemoveFromUnitGroups(uint16_t oi);
// The player's ammunition: his stock and what his buildings hold.
int32_t GetPlayerAmmunition(int nPlayer);

// Command 108: the new unit, the group's leader (0xFFFF: the group is empty), the factory
// that built it and the group number, 22 bytes.
constexpr int32_t kJoinGroupSize = 22;
void BuildJoinGroupCommand(uint8_t* pOut, uint16_t oiUnit, uint16_t oiLeader, uint16_t oiFactory, int32_t nGroup);
// Its handler, on every machine in its slice: the unit follows its leader (or goes to the
// factory's rally point when the group was empty); on the owner's machine it joins the group.
void OnCommandJoinGroup(const CGameMessage* pMessage);
// Its check before the handler runs: a group 0..9, and a unit, leader and factory of the
// sender's side.
bool CheckJoinGroupCommand(const CGameMessage* pMessage, int nSender);
