/*
 * Runs the battle plan panel in two modes: editing one plan, or running plans loaded into a list.
 * Child controls send WM_COMMAND and WM_HSCROLL to WndProc, which changes the plan or the current
 * run; UpdateControls then shows the controls that the mode and the selection allow. The editor
 * owns the edited plan (m_pPlan) and the run list (m_pRuns), while m_pRun only points into that
 * list and has to be replaced when its run is removed. Show starts the timer that refreshes the
 * status line and makes the squads issue their orders; Hide stops it. The constructor leaves the
 * panel hidden, so it appears only after Show.
 */
#include "plans/PlanEditor.h"

#include "plans/BattlePlan.h"
#include "plans/PlanMapView.h"
#include "plans/PlanRun.h"

#include "gui/DDComboBox.h"
#include "gui/DDControls.h"
#include "gui/InGameSeams.h"
#include "gui/LoadGameDialog.h"
#include "gui/RangeControls.h"
#include "input/ViewRects.h"
#include "interface/InterfaceKinds.h"
#include "interface/ObjectIdList.h"
#include "interface/UnitDesignFileDialog.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "objects/GameObject.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kNewButtonStyle = 0x10000085;
constexpr uint32_t kPictureButtonStyle = 0x10000080;
constexpr uint32_t kComboStyle = 0x10000003;
constexpr uint32_t kTrackStyle = 0x10000000;
constexpr int kRunListHeight = 72;
constexpr int kFormationListHeight = 180;
constexpr int kStatusFont = 4;
constexpr int kMapSide = 256;
// The entry UpdateControls looks up for a leg whose szFormation is empty; its text must match what
// FillFormationList adds, so both use this constant.
constexpr const char* kNoFormation = " none";

// The picture buttons: id, rectangle, bitmap, tooltip text.
struct ButtonRow {
    int nId;
    int left, top, right, bottom;
    const char* pszBitmap;
    // The number of the text, as GetGameText takes it.
    int nTip;
};
// Several rows share or overlap a place: RUN lies on EDIT, NEW on PAUSE, DELETE on part of ABORT,
// SPEEDOFF on SPEEDON and LINK on UNLINK. The conditions in UpdateControls exclude each other for
// such rows, so a new button in an occupied place needs a condition that does the same.
constexpr ButtonRow kButtons[] = {
    {IDC_PED_RUN, 4, 4, 28, 28, "planrun.bmp", 0},
    {IDC_PED_EDIT, 4, 4, 28, 28, "planedit.bmp", 1},
    {IDC_PED_NEW, 76, 4, 100, 28, "new.bmp", 4},
    {IDC_PED_START, 52, 4, 76, 28, "planstrt.bmp", 5},
    {IDC_PED_PAUSE, 76, 4, 100, 28, "planpse.bmp", 6},
    {IDC_PED_ABORT, 100, 4, 124, 28, "planabrt.bmp", 7},
    {IDC_PED_ADDUNITS, 136, 4, 160, 28, "addunit.bmp", 8},
    {IDC_PED_REMOVESQUAD, 160, 4, 184, 28, "remunit.bmp", 9},
    {IDC_PED_DELETERUN, 160, 28, 184, 52, "delsel.bmp", 10},
    {IDC_PED_DELETE, 112, 4, 136, 28, "delsel.bmp", 16},
    {IDC_PED_SPEEDOFF, 136, 4, 160, 28, "plangrp.bmp", 17},
    {IDC_PED_SPEEDON, 136, 4, 160, 28, "plangrp2.bmp", 17},
    {IDC_PED_LINK, 160, 4, 184, 28, "plangrd.bmp", 18},
    {IDC_PED_UNLINK, 160, 4, 184, 28, "plangrds.bmp", 19},
    {IDC_PED_ZOOMIN, 228, 286, 244, 302, "planmag.bmp", 11},
    {IDC_PED_ZOOMOUT, 244, 286, 260, 302, "planumag.bmp", 12},
};
// These are check buttons, not plain ones: EndFileDialog lifts them with SetCheck(0) once the file
// dialog is done.
constexpr ButtonRow kToggles[] = {
    {IDC_PED_LOAD, 28, 4, 52, 28, "tabload.bmp", 2},
    {IDC_PED_SAVE, 52, 4, 76, 28, "tabsave.bmp", 3},
};
// No rectangles here: the constructor hands only id, bitmap and tooltip to the combo button, which
// has the place. Fire orders are counted from IDC_PED_FIREAWAY, both when one is shown and when
// one is chosen, so the four ids have to stay consecutive.
constexpr ButtonRow kFireChoices[] = {
    {IDC_PED_FIREAWAY, 0, 0, 0, 0, "fireaw.bmp", 20},
    {IDC_PED_FIRERETURN, 0, 0, 0, 0, "firertn.bmp", 21},
    {IDC_PED_FIREHOLD, 0, 0, 0, 0, "firehld.bmp", 22},
    {IDC_PED_FIRECHECK, 0, 0, 0, 0, "firechk.bmp", 23},
};

void SmallScrollUp(DDPartInfo* p) { ui::SetPartPicture(p, "smscrup.bmp", 8, 16); }
void SmallScrollDown(DDPartInfo* p) { ui::SetPartPicture(p, "smscrdn.bmp", 8, 16); }
void SmallScrollBox(DDPartInfo* p) { ui::SetPartPicture(p, "smscrbtn.bmp", 8, 16); }

// A combo box whose list scrolls with the small buttons and drops with the small down button.
CDDComboBox* SmallCombo(int left, int top, int right, int bottom, int nListHeight, int nId)
{
    // The part functions are globals, so they hold the small pictures only around the constructor
    // call. They go back to the defaults straight after it, or controls built later would find the
    // small pictures too.
    g_pfnScrollUpPart = SmallScrollUp;
    g_pfnScrollDownPart = SmallScrollDown;
    g_pfnScrollBoxPart = SmallScrollBox;
    g_pfnComboButtonPart = SmallScrollDown;
    auto* p = new CDDComboBox(left, top, right, bottom, nListHeight, nId, kComboStyle);
    g_pfnScrollUpPart = GetDefaultScrollUpPart;
    g_pfnScrollDownPart = GetDefaultScrollDownPart;
    g_pfnScrollBoxPart = GetDefaultScrollBoxPart;
    g_pfnComboButtonPart = GetDefaultComboButtonPart;
    p->SetFonts(g_pDDFonts[kStatusFont], g_pDDFonts[kStatusFont + 1]);
    // The drop-down list is a control of its own and needs the same font pair set again.
    if (CDDListBox* pList = p->GetList()) pList->SetFonts(g_pDDFonts[kStatusFont], g_pDDFonts[kStatusFont + 1]);
    return p;
}

// Whole seconds only, the rest of the milliseconds is cut. 3,725,999 ms gives 3725 s, so 1 h, 62 %
// 60 = 2 min and 5 s. Hours do not wrap at 24.
void Hms(uint32_t dwMs, int* h, int* m, int* s)
{
    const uint32_t t = dwMs / 1000;
    *h = int(t / 3600);
    *m = int(t / 60 % 60);
    *s = int(t % 60);
}

// The minimap window as a panel, or null when there is none or it is of another kind. The kind is
// tested by name before the static_cast, and callers must test for null.
InterfaceWindow* MinimapPanel()
{
    CDDWindow* p = g_pMinimapWindow;
    return p && p->IsKindOf("InterfaceWindow") ? static_cast<InterfaceWindow*>(p) : nullptr;
}

} // namespace

std::string PlanRunStatusText(const CPlanRun& run, uint32_t dwGameTime)
{
    // Three states have a fixed text and return at once; any other state goes on to the times and
    // the percentage.
    switch (run.m_nState) {
    case CPlanRun::IDLE: return GetGameText(26);
    case CPlanRun::PAUSED: return GetGameText(27);
    case CPlanRun::ABORTED: return GetGameText(28);
    default: break;
    }
    // Both times are unsigned: a start of 5000 with a game time of 4000 would wrap to some 49
    // days, so it counts as 0 elapsed.
    const uint32_t dwElapsed = dwGameTime >= run.m_dwStart ? dwGameTime - run.m_dwStart : 0;
    int dh, dm, ds, eh, em, es;
    // Duration first, then elapsed time, in the order the text prints them. The percentage is not
    // capped: 90 s into a 60 s plan reads 150. Its product is taken in 64 bits because 32 would
    // overflow after about 11.9 hours.
    Hms(run.m_dwDuration, &dh, &dm, &ds);
    Hms(dwElapsed, &eh, &em, &es);
    // A run whose plan has no route lasts no time: it is nowhere yet.
    const int nPercent = run.m_dwDuration > 0 ? int(uint64_t(dwElapsed) * 100 / run.m_dwDuration) : 0;
    char sz[256];
    std::snprintf(sz, sizeof(sz), "%s: %02d:%02d:%02d %s %02d:%02d:%02d (%d)", GetGameText(24), dh, dm, ds,
                  GetGameText(25), eh, em, es, nPercent);
    return sz;
}

// ---- construction ------------------------------------------------------------------------------

CPlanEditor::CPlanEditor(CSurface* pMinimapPicture)
{
    Init(kWidth, kHeight, kPlanEditorId, -1);
    // Puts the panel against the right screen edge, by the width the window really has after Init.
    MoveTo(g_nScreenWidth - (m_rcWindow.right - m_rcWindow.left), 0, true);
    m_pModelPreview = nullptr;
    for (const ButtonRow& b : kButtons) {
        auto* p = new CDDButton(b.left, b.top, b.right, b.bottom, b.pszBitmap, b.nId,
                                b.nId == IDC_PED_NEW ? kNewButtonStyle : kPictureButtonStyle);
        p->SetToolTipText(GetGameText(b.nTip));
        AddChild(p);
    }
    for (const ButtonRow& b : kToggles) {
        auto* p = new CDDCheckButton(b.left, b.top, b.right, b.bottom, b.pszBitmap, b.nId, kPictureButtonStyle);
        p->SetToolTipText(GetGameText(b.nTip));
        AddChild(p);
    }
    auto* pFire = new CDDComboButton(184, 4, 208, 28, 1, 4, IDC_PED_FIRE, kPictureButtonStyle);
    // The choices belong to the one combo button, so only that button becomes a child of the
    // panel.
    for (const ButtonRow& b : kFireChoices) pFire->AddButton(b.nId, b.pszBitmap, GetGameText(b.nTip));
    pFire->SetCurSel(IDC_PED_FIREAWAY);
    AddChild(pFire);
    AddChild(SmallCombo(5, 29, 160, 51, kRunListHeight, IDC_PED_RUNS));
    CDDComboBox* pFormations = SmallCombo(209, 6, kWidth - 4, 22, kFormationListHeight, IDC_PED_FORMATION);
    pFormations->SetToolTipText(GetGameText(13));
    AddChild(pFormations);
    m_pMap = new CPlanMapView(4, 28, 4 + kMapSide, 28 + kMapSide, IDC_PED_MAP, WS_VISIBLE, this, pMinimapPicture);
    AddChild(m_pMap);
    struct Bar {
        int nId, nText, left, nTip;
    };
    // One bar and one number for each end of the wait at a waypoint. The range 0 to 100 matches
    // the percentages that UpdateTrackbars and OnTrackbar exchange with the waypoint.
    for (const Bar& b : {Bar{IDC_PED_ARRIVAL, IDC_PED_ARRIVALTEXT, 4, 15}, Bar{IDC_PED_DEPARTURE, IDC_PED_DEPARTURETEXT, 114, 14}}) {
        auto* pBar = new CDDTrackBar(b.left, 286, b.left + 76, 306, b.nId, kTrackStyle);
        pBar->SetRange(0, 100);
        pBar->SetToolTipText(GetGameText(b.nTip));
        AddChild(pBar);
        auto* pText = new CDDStatic(b.left + 79, 286, b.left + 99, 306, "0", kTrackStyle);
        pText->SetId(b.nText);
        pText->SetFonts(g_pDDFonts[kStatusFont], g_pDDFonts[kStatusFont]);
        AddChild(pText);
    }
    m_pTimeline = new CPlanTimeline(4, 306, 4 + kMapSide, 378, IDC_PED_TIMELINE, this);
    AddChild(m_pTimeline);
    m_pStatus = new CDDStatic(4, 28, 4 + kMapSide, 58, "", 0);
    m_pStatus->SetFonts(g_pDDFonts[kStatusFont], g_pDDFonts[kStatusFont]);
    AddChild(m_pStatus);
    // Has to follow the last AddChild, so that it reaches all the children. UpdateControls later
    // turns on those that fit the state.
    for (CDDWindow* c = GetFirstChild(); c; c = c->GetNext()) c->m_dwStyle &= ~WS_VISIBLE;
    m_dwPanelFlags |= IWF_SETSVISIBLE;
    m_dwStyle &= ~WS_VISIBLE;
    DeferPresent();
}

CPlanEditor::~CPlanEditor()
{
    // The timer goes first, so no further tick is asked for while the runs are torn down.
    if (m_nTimerId) KillTimer(g_hwndMain, m_nTimerId);
    m_nTimerId = 0;
    // The map view drops its path display while the plans still exist.
    if (m_pMap) m_pMap->ClearPathDisplay();
    // Points into m_pRuns, so it is cleared before the list is freed.
    m_pRun = nullptr;
    // The player holds a plain pointer to the list. It is cleared only if it is still this
    // editor's list, so a runner set by someone else stays.
    if (m_pRuns && g_nLocalPlayer < kPlayerCount && g_aPlayers[g_nLocalPlayer].m_pPlanRunner == m_pRuns.get())
        g_aPlayers[g_nLocalPlayer].m_pPlanRunner = nullptr;
    m_pRuns.reset();
    m_pPlan.reset();
}

// The plan of the present mode, null when that mode has none. The pointer is borrowed: a new or
// loaded plan, or a removed run, ends its life.
CBattlePlan* CPlanEditor::ShownPlan() const
{
    if (m_bEdit) return m_pPlan.get();
    return m_pRun ? m_pRun->m_pPlan.get() : nullptr;
}

// Makes an empty plan at the first need, so a caller that is about to add something gets no null.
// The editor keeps ownership.
CBattlePlan* CPlanEditor::EditedPlanOrNew()
{
    if (!m_pPlan) m_pPlan = std::make_unique<CBattlePlan>();
    return m_pPlan.get();
}

void CPlanEditor::OnWaypointMoved()
{
    UpdateTrackbars();
    Redraw();
}

void CPlanEditor::Redraw()
{
    if (IsShown()) Draw(true);
}

// ---- showing -----------------------------------------------------------------------------------

void CPlanEditor::FillFormationList()
{
    auto* p = dynamic_cast<CDDComboBox*>(FindChild(IDC_PED_FORMATION));
    if (!p) return;
    // Emptied first, because each Show fills the list again from the files. The entry for no
    // formation is added before the sort, so it is there even when no file is found.
    p->ResetContent();
    ListFilesInto(p->GetList(), "frm", nullptr);
    p->AddString("%s", kNoFormation);
    p->GetList()->Sort();
}

void CPlanEditor::Show()
{
    // The minimap gives way to this panel. m_bHidMinimap records that it was shown, so that Hide
    // brings back only a minimap that Show put away.
    if (InterfaceWindow* pMinimap = MinimapPanel(); pMinimap && pMinimap->IsShown()) {
        pMinimap->Hide();
        if (g_pMasterInterface) UpdateInterfaceWindows(g_pMasterInterface);
        ShowSecondView(false);
        m_bHidMinimap = true;
    }
    InterfaceToolWindow::Show();
    // The constructor and Hide clear the visible bit of all the children, so the right ones must
    // be turned on again here.
    UpdateControls();
    // Show may be called while the panel is already shown; the old timer ends before its id is
    // overwritten.
    if (m_nTimerId) KillTimer(g_hwndMain, m_nTimerId);
    m_nTimerId = SetTimer(g_hwndMain, reinterpret_cast<UINT_PTR>(this), kStatusMs, nullptr);
    FillFormationList();
}

void CPlanEditor::Hide()
{
    if (m_bHidMinimap) {
        // Cleared at once, so a second Hide does not bring the minimap up again.
        m_bHidMinimap = false;
        if (InterfaceWindow* pMinimap = MinimapPanel()) pMinimap->Show();
        if (g_pMasterInterface) UpdateInterfaceWindows(g_pMasterInterface);
        ShowSecondView(true);
    }
    InterfaceToolWindow::Hide();
    if (m_nTimerId) KillTimer(g_hwndMain, m_nTimerId);
    m_nTimerId = 0;
    // Hides the children as well as the panel; the parent is then redrawn over the area they
    // covered.
    for (CDDWindow* c = GetFirstChild(); c; c = c->GetNext()) c->m_dwStyle &= ~WS_VISIBLE;
    m_dwStyle &= ~WS_VISIBLE;
    if (m_pParent) m_pParent->Draw(true);
    if (m_pMap) m_pMap->ClearPathDisplay();
}

void CPlanEditor::Refresh()
{
    // Width is the map side plus the frame on both sides, for example 256 + 2 * 4 = 264 with a
    // frame offset of 4. Height follows the main view.
    const int nWidth = 2 * GetFrameOffset().x + kMapSide;
    RECT view;
    GetMainViewRect(&view);
    const int nHeight = int(view.bottom - view.top);
    // Nothing to do when the size fits already, which spares a move and a full redraw.
    if (m_rcWindow.right - m_rcWindow.left == nWidth && m_rcWindow.bottom - m_rcWindow.top == nHeight) return;
    SetSize(nWidth, nHeight);
    MoveTo(g_nScreenWidth - nWidth, 0, true);
    Draw(true);
}

// ---- the controls ------------------------------------------------------------------------------

void CPlanEditor::UpdateControls()
{
    const bool bEdit = m_bEdit != 0;
    const CBattlePlan* pPlan = m_pPlan.get();
    // The selection counts only in edit mode. In run mode these three are null, which hides the
    // controls that depend on them.
    const CPlanItem* pItem = bEdit && pPlan ? pPlan->pSelectedItem : nullptr;
    const CPlanLeg* pLeg = bEdit && pPlan ? pPlan->pSelectedLeg : nullptr;
    const CPlanWaypoint* pWaypoint = bEdit && pPlan ? pPlan->pSelectedWaypoint : nullptr;
    const bool bRuns = m_pRuns && !m_pRuns->m_Runs.empty();
    // The timeline stays hidden while a file dialog is open; OpenFileDialog hides it and
    // EndFileDialog shows it again.
    const bool bDialog = OpenDialog(IDC_PED_SAVENOTICE) || OpenDialog(IDC_PED_LOADNOTICE);
    const struct {
        int nId;
        bool bShown;
    } kShown[] = {
        {IDC_PED_RUN, bEdit},
        {IDC_PED_EDIT, !bEdit},
        {IDC_PED_LOAD, true},
        {IDC_PED_SAVE, bEdit},
        {IDC_PED_NEW, bEdit},
        {IDC_PED_START, !bEdit},
        {IDC_PED_PAUSE, !bEdit},
        {IDC_PED_ABORT, !bEdit},
        {IDC_PED_ADDUNITS, !bEdit},
        {IDC_PED_REMOVESQUAD, !bEdit},
        {IDC_PED_RUNS, !bEdit && bRuns},
        {IDC_PED_DELETERUN, !bEdit && bRuns},
        {IDC_PED_FORMATION, pLeg != nullptr},
        {IDC_PED_DELETE, pLeg || pItem},
        {IDC_PED_SPEEDOFF, pLeg && pLeg->bSpeed},
        {IDC_PED_SPEEDON, pLeg && !pLeg->bSpeed},
        {IDC_PED_LINK, pItem && !pItem->pLinked},
        {IDC_PED_UNLINK, pItem && pItem->pLinked},
        {IDC_PED_FIRE, pLeg != nullptr},
        {IDC_PED_MAP, true},
        {IDC_PED_ARRIVAL, pWaypoint != nullptr},
        {IDC_PED_ARRIVALTEXT, pWaypoint != nullptr},
        {IDC_PED_DEPARTURE, pWaypoint != nullptr},
        {IDC_PED_DEPARTURETEXT, pWaypoint != nullptr},
        {IDC_PED_ZOOMIN, true},
        {IDC_PED_ZOOMOUT, true},
        {IDC_PED_TIMELINE, !bDialog},
    };
    for (const auto& r : kShown) SetWindowVisible(FindChild(r.nId), r.bShown);
    if (pLeg) {
        // The order is clamped to 0..3 before it is added to the first id: 7 selects the fourth
        // choice, -1 the first.
        if (auto* p = dynamic_cast<CDDComboButton*>(FindChild(IDC_PED_FIRE)))
            p->SetCurSel(IDC_PED_FIREAWAY + std::min(std::max(pLeg->nFireOrder, 0), 3));
        if (auto* p = dynamic_cast<CDDComboBox*>(FindChild(IDC_PED_FORMATION))) {
            const int n = p->FindString(pLeg->szFormation[0] ? pLeg->szFormation : kNoFormation);
            if (n >= 0) p->SetCurSel(n);
        }
    }
    // The status line tells the current run's time in run mode.
    SetWindowVisible(m_pStatus, !bEdit && m_pRun && m_pRun->m_pPlan);
    // Set before Redraw, which draws only when the panel counts as shown.
    m_dwStyle |= WS_VISIBLE;
    Redraw();
}

void CPlanEditor::UpdateTrackbars()
{
    const CPlanWaypoint* w = m_pPlan ? m_pPlan->pSelectedWaypoint : nullptr;
    if (!w) return;
    const struct {
        int nBar, nText;
        float fPercent;
    } kBars[2] = {{IDC_PED_ARRIVAL, IDC_PED_ARRIVALTEXT, w->fArrival}, {IDC_PED_DEPARTURE, IDC_PED_DEPARTURETEXT, w->fDeparture}};
    for (const auto& b : kBars) {
        // The fraction is cut, not rounded: 37.9 shows as 37, on the bar and in the text alike.
        const int nPos = int(b.fPercent);
        if (auto* p = dynamic_cast<CDDRangeControl*>(FindChild(b.nBar))) p->SetPos(nPos);
        char sz[16];
        std::snprintf(sz, sizeof(sz), "%d", nPos);
        if (CDDWindow* p = FindChild(b.nText)) p->SetText(sz);
    }
}

void CPlanEditor::OnTrackbar(CDDWindow* pBar)
{
    CPlanWaypoint* w = m_pPlan ? m_pPlan->pSelectedWaypoint : nullptr;
    if (!w || !pBar) return;
    const int nPos = static_cast<CDDRangeControl*>(pBar)->GetPos();
    // The bar is told by comparing pointers with the panel's own children; a scroll message from
    // another control changes nothing.
    if (pBar == FindChild(IDC_PED_ARRIVAL)) w->SetArrival(float(nPos));
    else if (pBar == FindChild(IDC_PED_DEPARTURE)) w->SetDeparture(float(nPos));
    else return;
    // Reads both values back from the waypoint, so the bars and numbers show what it holds now and
    // not just where the bar was dragged.
    UpdateTrackbars();
    Redraw();
}

void CPlanEditor::SetFireOrder(int nOrder)
{
    if (!m_bEdit || !m_pPlan) return;
    // A selected waypoint goes before a selected leg; with neither, nothing is stored.
    // SetSpeedFlag chooses in the same way.
    if (CPlanWaypoint* w = m_pPlan->pSelectedWaypoint) w->nFireOrder = nOrder;
    else if (CPlanLeg* l = m_pPlan->pSelectedLeg) l->nFireOrder = nOrder;
    UpdateControls();
}

void CPlanEditor::SetSpeedFlag(int bSpeed)
{
    if (!m_bEdit || !m_pPlan) return;
    if (CPlanWaypoint* w = m_pPlan->pSelectedWaypoint) w->bSpeed = bSpeed;
    else if (CPlanLeg* l = m_pPlan->pSelectedLeg) l->bSpeed = bSpeed;
    UpdateControls();
}

// ---- deleting ----------------------------------------------------------------------------------

void CPlanEditor::DeleteItem(CPlanItem* pItem)
{
    // Needs a plan: m_pPlan is used without a test, and DeleteSelection makes sure of it. The item
    // is freed here, so callers must not touch it afterwards.
    CBattlePlan& plan = *m_pPlan;
    for (CPlanItem* p = plan.pFirst; p; p = p->pNext)
        if (p->pLinked == pItem) {
            // Other items may be linked to this one. Pointer and id are cleared together, or the
            // pointer would lead to freed memory.
            p->pLinked = nullptr;
            p->nLinkedId = -1;
        }
    plan.RemoveItem(pItem);
    // The selected waypoint and leg go with their item, so all three selections are cleared before
    // the delete.
    if (plan.pSelectedItem == pItem) {
        plan.pSelectedItem = nullptr;
        plan.pSelectedWaypoint = nullptr;
        plan.pSelectedLeg = nullptr;
    }
    delete pItem;
}

void CPlanEditor::DeleteWaypoint(CPlanWaypoint* w)
{
    CBattlePlan& plan = *m_pPlan;
    CPlanItem* pItem = plan.pSelectedItem;
    if (!pItem) return;
    // The selection moves to the next waypoint, or to the previous one at the end: in A-B-C,
    // deleting B selects C and deleting C selects B. For a sole waypoint it becomes null.
    plan.pSelectedWaypoint = w->pNext ? w->pNext : w->pPrev;
    plan.pSelectedLeg = nullptr;
    // The second waypoint of a route becomes its start: a start has no leg.
    if (!w->pPrev && w->pNext) w->pNext->FreeLeg();
    pItem->RemoveWaypoint(w);
    delete w;
    // The waypoints that are left share out their times again. An item without waypoints is not
    // kept: DeleteItem frees it and clears the selection.
    if (pItem->pFirst) pItem->DistributeTimes(nullptr);
    else DeleteItem(pItem);
}

void CPlanEditor::DeleteSelection()
{
    CBattlePlan* pPlan = m_pPlan.get();
    if (!pPlan) return;
    // The narrowest selection wins: waypoint, then leg, then the whole item.
    if (CPlanWaypoint* w = pPlan->pSelectedWaypoint) {
        DeleteWaypoint(w);
    } else if (CPlanLeg* pLeg = pPlan->pSelectedLeg) {
        CPlanWaypoint* w = pLeg->pWaypoint;
        if (!w) return;
        // Neighbours and item are noted first, since DeleteWaypoint frees w and changes the
        // selection.
        CPlanWaypoint *pNext = w->pNext, *pPrev = w->pPrev;
        CPlanItem* pItem = pPlan->pSelectedItem;
        DeleteWaypoint(w);
        // If the last waypoint went, DeleteItem has cleared pSelectedItem, so the comparison fails
        // and no leg is selected. Otherwise a leg stays selected: in A-B-C, deleting the leg to C
        // selects the leg to B.
        const bool bItemLeft = pItem && pPlan->pSelectedItem == pItem;
        pPlan->pSelectedLeg = !bItemLeft ? nullptr : pNext ? pNext->pLeg : pPrev ? pPrev->pLeg : nullptr;
        pPlan->pSelectedWaypoint = nullptr;
    } else if (CPlanItem* pItem = pPlan->pSelectedItem) {
        DeleteItem(pItem);
    }
}

// ---- files and runs ----------------------------------------------------------------------------

CUnitDesignFileDialog* CPlanEditor::OpenDialog(int nId)
{
    // A closed dialog can remain a child for a while; it counts as none here.
    auto* p = dynamic_cast<CUnitDesignFileDialog*>(FindChild(nId));
    return p && !(p->m_dwState & DDWS_CLOSED) ? p : nullptr;
}

void CPlanEditor::OpenFileDialog(bool bSave)
{
    SetWindowVisible(m_pTimeline, false);
    // An open dialog is cancelled (it gives the panel's controls back); it and one closed but
    // not yet taken away go at once, so that the new one is the only one of its id.
    for (int nId : {IDC_PED_SAVENOTICE, IDC_PED_LOADNOTICE})
        while (CDDWindow* p = FindChild(nId)) {
            if (OpenDialog(nId) == p) p->WndProc(WM_COMMAND, WPARAM(IDC_UDF_CANCEL), 0);
            // Removed before it is deleted: the loop ends only when FindChild no longer finds the
            // id.
            RemoveChild(p);
            delete p;
        }
    // Loading has a title for each mode, because LoadChosen replaces the edited plan in one and
    // adds a run in the other.
    const int nTitle = bSave ? 3 : (m_bEdit ? 2 : 29);
    // The dialog adds itself to the panel.
    new CUnitDesignFileDialog(this, false, bSave ? IDC_PED_SAVENOTICE : IDC_PED_LOADNOTICE, bSave, true,
                              GetGameText(nTitle), "pln", GetPlanLandscapeName().c_str(), "");
    Redraw();
}

void CPlanEditor::FillRunList()
{
    auto* p = dynamic_cast<CDDComboBox*>(FindChild(IDC_PED_RUNS));
    if (!p) return;
    // Filled in the order of m_Runs. Emptying the list loses the choice, so callers follow with
    // SelectCurrentRun.
    p->ResetContent();
    if (m_pRuns)
        for (const auto& r : m_pRuns->m_Runs) p->AddString("%s", r->m_strName.c_str());
}

void CPlanEditor::SelectCurrentRun()
{
    auto* p = dynamic_cast<CDDComboBox*>(FindChild(IDC_PED_RUNS));
    if (!p || !m_pRun) return;
    // The list holds only names, so the current run is found by its name.
    const int n = p->FindString(m_pRun->m_strName.c_str());
    if (n >= 0) p->SetCurSel(n);
}

void CPlanEditor::LoadChosen(const char* pszName)
{
    if (m_bEdit) {
        m_pPlan = std::make_unique<CBattlePlan>();
        m_pPlan->Load(pszName);
    } else {
        auto pPlan = std::make_unique<CBattlePlan>();
        // Only a plan that loaded becomes a run. After a failure pPlan frees it here, and the
        // current run stays.
        if (pPlan->Load(pszName)) {
            auto pRun = std::make_unique<CPlanRun>(pPlan.release());
            // Taken before the std::move below, which leaves pRun empty. The run itself stays
            // where it is, so the pointer remains good while the list owns it.
            m_pRun = pRun.get();
            if (!m_pRuns) m_pRuns = std::make_unique<CPlanRunList>();
            // Lets the player reach the list; the destructor takes this pointer back.
            if (g_nLocalPlayer < kPlayerCount) g_aPlayers[g_nLocalPlayer].m_pPlanRunner = m_pRuns.get();
            m_pRuns->Add(std::move(pRun));
            FillRunList();
        }
    }
    SelectCurrentRun();
    UpdateControls();
}

void CPlanEditor::EndFileDialog(int nNotice, int nCode)
{
    // Code 1 accepts the chosen name, code 2 ends the dialog without using it; other codes leave
    // it open.
    if (nCode != 1 && nCode != 2) return;
    CUnitDesignFileDialog* pDialog = OpenDialog(nNotice);
    if (nCode == 1 && pDialog) {
        if (nNotice == IDC_PED_SAVENOTICE) {
            if (m_pPlan) m_pPlan->Save(pDialog->GetChosenName());
        } else {
            LoadChosen(pDialog->GetChosenName());
        }
    }
    // Closed only now, since the name was still read from the dialog above. It is not deleted
    // here; OpenFileDialog removes one that is still a child.
    if (pDialog) pDialog->Close();
    const int nToggle = nNotice == IDC_PED_SAVENOTICE ? IDC_PED_SAVE : IDC_PED_LOAD;
    if (auto* p = dynamic_cast<CDDToggle*>(FindChild(nToggle))) p->SetCheck(0);
    SetWindowVisible(m_pTimeline, true);
    Redraw();
}

void CPlanEditor::OnStatusTimer()
{
    // In edit mode or without a run there is no status to show and no order to give.
    if (m_bEdit || !m_pRun) return;
    m_pStatus->SetText(PlanRunStatusText(*m_pRun, g_dwGameTime).c_str());
    // Squads issue orders at each tick, but only in the RUNNING state; a paused or aborted run
    // just has its text refreshed.
    if (m_pRun->m_nState == CPlanRun::RUNNING)
        for (auto& s : m_pRun->m_Squads) s->IssueOrder();
    Redraw();
}

// ---- messages ----------------------------------------------------------------------------------

LRESULT CPlanEditor::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_TIMER) {
        // Only the panel's own timer is handled; other timers, and ticks that arrive after Hide
        // set the id to 0, go to the base class.
        if (m_nTimerId && UINT_PTR(wParam) == m_nTimerId) {
            OnStatusTimer();
            return 1;
        }
        return InterfaceToolWindow::WndProc(msg, wParam, lParam);
    }
    if (msg == WM_HSCROLL) {
        OnTrackbar(reinterpret_cast<CDDWindow*>(lParam));
        return 1;
    }
    if (msg != WM_COMMAND) return InterfaceToolWindow::WndProc(msg, wParam, lParam);
    // The low word is the control's id, the high word its notification code: a code of 9 arrives
    // as 0x0009 above the id.
    const int nId = int(wParam & 0xFFFF);
    const int nCode = int((wParam >> 16) & 0xFFFF);
    CBattlePlan* pRunPlan = m_pRun ? m_pRun->m_pPlan.get() : nullptr;
    switch (nId) {
    case 1:
    case 2: EndDialog(-1); return 1;
    case IDC_PED_NEW:
        if (m_bEdit) m_pPlan = std::make_unique<CBattlePlan>();
        UpdateControls();
        return 1;
    case IDC_PED_EDIT:
    case IDC_PED_RUN:
        // Only the mode changes. The edited plan and the current run are both kept, so switching
        // back finds them as they were.
        m_bEdit = nId == IDC_PED_EDIT ? 1 : 0;
        UpdateControls();
        return 1;
    case IDC_PED_LOAD:
    case IDC_PED_SAVE: OpenFileDialog(nId == IDC_PED_SAVE); return 1;
    case IDC_PED_SAVENOTICE:
        if (m_pPlan) EndFileDialog(nId, nCode);
        return 1;
    case IDC_PED_LOADNOTICE: EndFileDialog(nId, nCode); return 1;
    case IDC_PED_RUNS:
        if (nCode == 9 && m_pRuns) {
            auto* p = dynamic_cast<CDDComboBox*>(FindChild(IDC_PED_RUNS));
            const int n = p ? p->GetCurSel() : -1;
            // The run is looked up by the chosen name; when none is found the current run stays.
            if (CPlanRun* pRun = n >= 0 ? m_pRuns->Find(p->GetItemText(n)) : nullptr) m_pRun = pRun;
            Redraw();
        }
        return 1;
    case IDC_PED_FIREAWAY:
    case IDC_PED_FIRERETURN:
    case IDC_PED_FIREHOLD:
    case IDC_PED_FIRECHECK: SetFireOrder(nId - IDC_PED_FIREAWAY); return 1;
    case IDC_PED_SPEEDOFF:
    case IDC_PED_SPEEDON: SetSpeedFlag(nId == IDC_PED_SPEEDON ? 1 : 0); return 1;
    case IDC_PED_FORMATION:
        if (nCode == 9 && m_pPlan && m_pPlan->pSelectedLeg)
            if (auto* p = dynamic_cast<CDDComboBox*>(FindChild(IDC_PED_FORMATION)); p && p->GetCurSel() >= 0) {
                CPlanLeg& leg = *m_pPlan->pSelectedLeg;
                // A name longer than the field is cut, and the text still ends within it.
                std::snprintf(leg.szFormation, sizeof(leg.szFormation), "%s", p->GetItemText(p->GetCurSel()));
            }
        return 1;
    case IDC_PED_DELETE:
        if (m_pPlan) {
            DeleteSelection();
            UpdateControls();
        }
        return 1;
    case IDC_PED_START:
        if (m_pRun) m_pRun->Start(g_dwGameTime);
        UpdateControls();
        return 1;
    case IDC_PED_PAUSE:
        if (m_pRun) m_pRun->Pause(g_dwGameTime);
        UpdateControls();
        return 1;
    case IDC_PED_ABORT:
        if (m_pRun) m_pRun->Abort();
        UpdateControls();
        return 1;
    case IDC_PED_ZOOMIN:
    case IDC_PED_ZOOMOUT:
        if (nId == IDC_PED_ZOOMIN) m_pMap->ZoomIn();
        else m_pMap->ZoomOut();
        m_pMap->Draw(true);
        return 1;
    case IDC_PED_ADDUNITS:
        // Units go to the squad work of the selected plan item, so a run, an item in its plan and
        // at least one selected unit are all needed.
        if (m_pRun && pRunPlan && pRunPlan->pSelectedItem && g_OwnSelection.GetCount() > 0) {
            std::vector<uint16_t> ids;
            for (int i = 0; i < g_OwnSelection.GetCount(); ++i) {
                // The id is checked before the object is fetched, and the object tested for null.
                // Only objects with the TYPE_MOVING bit are taken, so with buildings alone
                // selected the list stays empty and nothing is assigned.
                const CGameObject* p = IsValidObjectId(g_OwnSelection[i]) ? GetGameObject(g_OwnSelection[i]) : nullptr;
                if (p && (p->Type & TYPE_MOVING)) ids.push_back(g_OwnSelection[i]);
            }
            if (!ids.empty()) m_pRun->AssignUnits(ids.data(), int(ids.size()));
        }
        return 1;
    case IDC_PED_REMOVESQUAD:
        if (m_pRun && pRunPlan && pRunPlan->pSelectedItem && pRunPlan->pSelectedItem->pSquad) {
            m_pRun->RemoveSquad(pRunPlan->pSelectedItem->pSquad);
            Redraw();
        }
        return 1;
    case IDC_PED_DELETERUN:
        if (m_pRun && m_pRuns) {
            m_pRuns->Remove(m_pRun);
            // The removed run must not be used again, so m_pRun moves at once to the first run
            // left, or to null. The list and the controls are refreshed only after that.
            m_pRun = m_pRuns->m_Runs.empty() ? nullptr : m_pRuns->m_Runs.front().get();
            FillRunList();
            SelectCurrentRun();
            UpdateControls();
        }
        return 1;
    case IDC_PED_LINK:
        if (m_bEdit && m_pPlan && m_pPlan->pSelectedItem) {
            // Only sets the mode; no link is made at this point.
            m_nEditMode = PEM_LINK;
            UpdateControls();
        }
        return 1;
    case IDC_PED_UNLINK:
        if (m_bEdit && m_pPlan && m_pPlan->pSelectedItem) {
            // Pointer and id are cleared together, as in DeleteItem, so the two agree that there
            // is no link.
            m_pPlan->pSelectedItem->pLinked = nullptr;
            m_pPlan->pSelectedItem->nLinkedId = -1;
            UpdateControls();
        }
        return 1;
    default: break;
    }
    return InterfaceToolWindow::WndProc(msg, wParam, lParam);
}
