// The battle-plan editor: the match screen's right-hand panel (tab 6015) in which the local
// player draws, saves and loads battle plans (edit mode) and loads, starts, pauses and aborts
// running copies of them and gives his units to their squads (run mode). It holds the plan map
// view, the timeline, a row of picture buttons, two trackbars for the chosen waypoint's
// moments, the list of runs, the leg's formation list and, in run mode, a status line that
// tells the current run's time every three seconds.
#pragma once

#include "gui/InterfaceWindow.h"
#include "plans/PlanTimeline.h"

#include <cstdint>
#include <memory>
#include <string>

class CBattlePlan;
class CDDStatic;
class CPlanMapView;
class CPlanRun;
class CPlanRunList;
class CSurface;
class CUnitDesignFileDialog;

enum PlanEditorControl : int {
    IDC_PED_MAP = 11001,
    IDC_PED_NEW = 11002,
    IDC_PED_SAVENOTICE = 11003,
    IDC_PED_LOADNOTICE = 11004,
    IDC_PED_RUNS = 11005,
    IDC_PED_FIREAWAY = 11006,
    IDC_PED_FIRERETURN = 11007,
    IDC_PED_FIREHOLD = 11008,
    IDC_PED_FIRECHECK = 11009,
    IDC_PED_FIRE = 11010,
    IDC_PED_EDIT = 11011,
    IDC_PED_RUN = 11012,
    IDC_PED_DELETE = 11013,
    IDC_PED_ARRIVAL = 11014,
    IDC_PED_DEPARTURE = 11015,
    IDC_PED_ARRIVALTEXT = 11016,
    IDC_PED_DEPARTURETEXT = 11017,
    IDC_PED_LOAD = 11018,
    IDC_PED_SAVE = 11019,
    IDC_PED_FORMATION = 11020,
    IDC_PED_START = 11024,
    IDC_PED_PAUSE = 11025,
    IDC_PED_ABORT = 11026,
    IDC_PED_ZOOMIN = 11027,
    IDC_PED_ZOOMOUT = 11028,
    IDC_PED_ADDUNITS = 11029,
    IDC_PED_REMOVESQUAD = 11030,
    IDC_PED_DELETERUN = 11031,
    IDC_PED_SPEEDOFF = 11032,
    IDC_PED_SPEEDON = 11033,
    IDC_PED_LINK = 11034,
    IDC_PED_UNLINK = 11035,
    IDC_PED_TIMELINE = 11050,
};
constexpr int kPlanEditorId = 6015;

enum PlanEditMode : int {
    PEM_NONE = 0,
    PEM_NEW_ITEM = 1,
    PEM_PICK_ITEM = 2,
    PEM_PICK_LEG = 3,
    PEM_ADD_WAYPOINT = 4,
    PEM_MOVE_WAYPOINT = 5,
    PEM_LINK = 8,
};

// The status line of a run at a game time (ms): its state's text, or while it runs its
// duration, the time gone and how far it is in percent.
std::string PlanRunStatusText(const CPlanRun& run, uint32_t dwGameTime);

class CPlanEditor : public InterfaceToolWindow, public CPlanTimelineOwner {
public:
    static constexpr int kWidth = 264;
    static constexpr int kHeight = 312;
    static constexpr uint32_t kStatusMs = 3000;

    // Over the picture of the match's minimap (null: the landscape's own).
    explicit CPlanEditor(CSurface* pMinimapPicture);
    ~CPlanEditor() override;
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "InterfaceWindow"); }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Show() override;
    void Hide() override;
    void Refresh() override;

    bool IsEditing() const override { return m_bEdit != 0; }
    CBattlePlan* ShownPlan() const override;
    void OnWaypointMoved() override;

    // Shows the controls of the mode and the selection.
    void UpdateControls();
    // The trackbars and their numbers from the selected waypoint.
    void UpdateTrackbars();
    void Redraw();
    // The edited plan, made when there is none.
    CBattlePlan* EditedPlanOrNew();
    // The status line and the squads' orders again (the timer's work).
    void OnStatusTimer();

    int m_bEdit = 1;
    int m_nEditMode = PEM_NONE;
    std::unique_ptr<CBattlePlan> m_pPlan;
    CPlanRun* m_pRun = nullptr;
    std::unique_ptr<CPlanRunList> m_pRuns;
    UINT_PTR m_nTimerId = 0;
    bool m_bHidMinimap = false;
    CPlanMapView* m_pMap = nullptr;
    CPlanTimeline* m_pTimeline = nullptr;
    CDDStatic* m_pStatus = nullptr;

private:
    void OpenFileDialog(bool bSave);
    CUnitDesignFileDialog* OpenDialog(int nId);
    void EndFileDialog(int nNotice, int nCode);
    void LoadChosen(const char* pszName);
    void FillRunList();
    void SelectCurrentRun();
    void DeleteSelection();
    void DeleteWaypoint(CPlanWaypoint* pWaypoint);
    void DeleteItem(CPlanItem* pItem);
    void OnTrackbar(CDDWindow* pBar);
    void SetFireOrder(int nOrder);
    void SetSpeedFlag(int bSpeed);
    void FillFormationList();
};
