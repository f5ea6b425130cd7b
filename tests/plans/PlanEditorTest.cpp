// The battle-plan editor on the match screen and its map view: the tab, drawing routes with
// the mouse, picking, linking, dragging waypoints, deleting, the plan files through the file
// dialog, runs loaded and started from run mode (their orders leave as game commands), the
// status line and the pictures of the panel and the map.
#define KV_INTERFACE_TEST_DIR KV_PLANS_TEST_DIR
#include "FileDialogSteps.h"
#include "MapTestWorld.h"

#include "interface/ObjectIdList.h"
#include "interface/UnitDesignFileDialog.h"
#include "match/MovementOrders.h"
#include "plans/BattlePlan.h"
#include "plans/FormationFiles.h"
#include "plans/PlanEditor.h"
#include "plans/PlanMapView.h"
#include "plans/PlanRun.h"
#include "plans/PlanSeams.h"
#include "gui/DDComboBox.h"
#include "gui/DDListBox.h"
#include "gui/InGameSeams.h"
#include "input/ViewRects.h"
#include "landscape/LandscapeScene.h"
#include "objects/WaypointDisplay.h"

#include "3DObject.h"

#include <cstring>
#include <filesystem>
#include <fstream>

// The tests' own namespace keeps the toolkit tests' names (uitest) out of the other test files
// a batched build compiles with this one.
namespace planeditortest {

namespace {

using namespace uitest;
// The toolkit world's tank, not the movement tests' of the same name beside it in a batched build.
using uitest::kTank;

constexpr float kPixel = 3000.0f / 256.0f;

// The landscape point inside the map pixel (px, py) at zoom 1 (the whole 3000-unit landscape
// on the map's 256 pixels, z counted from the top).
float WorldX(int px) { return float(px) * kPixel + 5.0f; }
float WorldZ(int py) { return 3000.0f - float(py) * kPixel - 5.0f; }

class PlanEditorTest : public MapScreen {
protected:
    void SetUp() override
    {
        MapScreen::SetUp();
        g_OwnSelection.Clear();
        SetPlanLandscape("pocket");
        // The minimap's picture: grass with a lake in the north-east.
        ASSERT_TRUE(m_Thumb.Create(256, 256));
        m_Thumb.FillArea(0, 0, 256, 256, RGB(0, 96, 0));
        m_Thumb.FillArea(150, 20, 230, 90, RGB(30, 60, 150));
    }
    void TearDown() override
    {
        delete m_pEditor;
        m_pEditor = nullptr;
        g_OwnSelection.Clear();
        SetPlanLandscape("");
        m_Thumb.Release();
        MapScreen::TearDown();
    }

    CPlanEditor* Editor()
    {
        if (!m_pEditor) {
            m_pEditor = new CPlanEditor(&m_Thumb);
            m_pEditor->Show();
        }
        return m_pEditor;
    }
    CPlanMapView* Map() { return Editor()->m_pMap; }
    CBattlePlan* Plan() { return Editor()->m_pPlan.get(); }
    void Command(int nId, int nCode = 0)
    {
        Editor()->WndProc(WM_COMMAND, WPARAM(uint32_t(nId) | (uint32_t(nCode) << 16)), 0);
    }
    bool Shown(int nId)
    {
        CDDWindow* p = Editor()->FindChild(nId);
        return p && (p->m_dwStyle & WS_VISIBLE);
    }
    // A mouse message on the map view at its pixel (px, py).
    void Mouse(UINT msg, int px, int py)
    {
        const RECT r = Map()->GetScreenRect();
        Map()->WndProc(msg, 0, LPARAM(uint32_t(px + r.left) | (uint32_t(py + r.top) << 16)));
    }
    // A waypoint of a route not chosen: the first click picks the route, the second the waypoint.
    void ChooseWaypoint(int px, int py)
    {
        Click(px, py);
        Click(px, py);
    }
    // The pointer comes to the pixel (which sets the edit mode) and clicks there.
    void Click(int px, int py)
    {
        Mouse(WM_MOUSEMOVE, px, py);
        Mouse(WM_LBUTTONDOWN, px, py);
        Mouse(WM_LBUTTONUP, px, py);
    }
    void RightClick(int px, int py)
    {
        Mouse(WM_MOUSEMOVE, px, py);
        Mouse(WM_RBUTTONDOWN, px, py);
        Mouse(WM_RBUTTONUP, px, py);
    }
    void Drag(int x1, int y1, int x2, int y2)
    {
        Mouse(WM_MOUSEMOVE, x1, y1);
        Mouse(WM_LBUTTONDOWN, x1, y1);
        Mouse(WM_MOUSEMOVE, (x1 + x2) / 2, (y1 + y2) / 2);
        Mouse(WM_MOUSEMOVE, x2, y2);
        Mouse(WM_LBUTTONUP, x2, y2);
    }
    // A route through the pixels, then nothing chosen.
    CPlanItem* Route(std::initializer_list<POINT> points)
    {
        for (POINT p : points) Click(p.x, p.y);
        CPlanItem* pItem = Plan() ? Plan()->pSelectedItem : nullptr;
        const POINT last = *(points.end() - 1);
        RightClick(last.x, last.y);
        return pItem;
    }
    // The save or load dialog's name confirmed.
    void SaveAs(const char* pszName)
    {
        Command(IDC_PED_SAVE);
        ASSERT_NO_FATAL_FAILURE(filedialogsteps::ConfirmTypedName(dynamic_cast<CUnitDesignFileDialog*>(Editor()->FindChild(IDC_PED_SAVENOTICE)),
                                          pszName));
    }
    void LoadByName(const char* pszName)
    {
        Command(IDC_PED_LOAD);
        ASSERT_NO_FATAL_FAILURE(filedialogsteps::ConfirmListedName(dynamic_cast<CUnitDesignFileDialog*>(Editor()->FindChild(IDC_PED_LOADNOTICE)),
                                           pszName));
    }
    // Three routes of two, three and two waypoints, the second linked to the first, saved.
    void DrawAndSaveRaid()
    {
        Route({{40, 200}, {80, 150}});
        Route({{60, 220}, {120, 180}, {150, 120}});
        Route({{30, 120}, {70, 60}});
        ASSERT_EQ(Plan()->nItems, 3);
        Click(120, 180);
        Command(IDC_PED_LINK);
        Click(40, 200);
        SaveAs("raid");
    }

    CPlanEditor* m_pEditor = nullptr;
    CSurface m_Thumb;
};

TEST(PlanMapViewGeometry, TheNearestPointOfASegmentAndItsCode)
{
    struct Row {
        float rx, rz;
        float x, z;
        int nCode;
    };
    // The segment from (0, 0) to (100, 0); a point beside it, before it, past it.
    const Row kRows[] = {{50, 20, 50, 0, 1}, {-10, 5, 0, 0, 0}, {130, -5, 100, 0, 2}, {100, 7, 100, 0, 1}};
    for (const Row& r : kRows) {
        const SegmentNearest n = NearestPointOfSegment(0, 0, 100, 0, r.rx, r.rz);
        EXPECT_EQ(n.nCode, r.nCode) << r.rx;
        EXPECT_FLOAT_EQ(n.x, r.x) << r.rx;
        EXPECT_FLOAT_EQ(n.z, r.z) << r.rx;
    }
    // A segment shorter than one unit answers its end.
    const SegmentNearest s = NearestPointOfSegment(10, 10, 10.5f, 10, 0, 0);
    EXPECT_EQ(s.nCode, 3);
    EXPECT_FLOAT_EQ(s.x, 10.5f);
}

TEST_F(PlanEditorTest, TheMatchScreenTabOpensTheEditorOverTheMinimapPanel)
{
    CMasterInterface* pScreen = Screen();
    ASSERT_NE(pScreen, nullptr);
    InterfaceBtn* pTab = pScreen->FindTab(10024);
    ASSERT_NE(pTab, nullptr);
    EXPECT_FALSE(pTab->m_dwStyle & WS_DISABLED);
    auto* pMap = dynamic_cast<InterfaceWindow*>(g_pMinimapWindow);
    ASSERT_NE(pMap, nullptr);
    pMap->Show();
    pTab->Toggle();
    CDDWindow* p = pScreen->FindChild(kPlanEditorId);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->IsKindOf("interfacewindow"));
    EXPECT_FALSE(p->IsKindOf("CPlanEditor"));
    auto* pEditor = dynamic_cast<CPlanEditor*>(p);
    ASSERT_NE(pEditor, nullptr);
    EXPECT_TRUE(pEditor->IsShown());
    EXPECT_EQ(pEditor->m_bEdit, 1);
    EXPECT_FALSE(pMap->IsShown()) << "the editor's map takes the minimap's place";
    EXPECT_EQ(pEditor->GetScreenRect().right, 640);
    pTab->Toggle();
    EXPECT_FALSE(pEditor->IsShown());
    EXPECT_TRUE(pMap->IsShown());
}

TEST_F(PlanEditorTest, ClicksDrawARouteAndItsWaypointsSpreadToTheEnd)
{
    Click(40, 200);
    ASSERT_NE(Plan(), nullptr);
    ASSERT_EQ(Plan()->nItems, 1);
    CPlanItem* pItem = Plan()->pFirst;
    EXPECT_EQ(pItem->nId, 0);
    EXPECT_EQ(Editor()->m_nEditMode, PEM_ADD_WAYPOINT);
    Click(80, 150);
    Click(140, 140);
    ASSERT_EQ(pItem->nWaypoints, 3);
    EXPECT_EQ(pItem->pFirst->pLeg, nullptr);
    EXPECT_FLOAT_EQ(pItem->pLast->fArrival, 100.0f);
    EXPECT_NEAR(pItem->pLast->x, WorldX(140), 6.0f);
    EXPECT_NEAR(pItem->pLast->z, WorldZ(140), 6.0f);
    // The last click chose the new waypoint: its moments show on the trackbars.
    EXPECT_EQ(Plan()->pSelectedWaypoint, pItem->pLast);
    EXPECT_TRUE(Shown(IDC_PED_ARRIVAL));
    EXPECT_TRUE(Shown(IDC_PED_DEPARTURE));
    EXPECT_EQ(static_cast<CDDRangeControl*>(Editor()->FindChild(IDC_PED_ARRIVAL))->GetPos(), 100);
    // A right click lets the route go; the next click in open ground starts route 1.
    RightClick(200, 40);
    EXPECT_EQ(Plan()->pSelectedItem, nullptr);
    Click(200, 40);
    ASSERT_EQ(Plan()->nItems, 2);
    EXPECT_EQ(Plan()->pLast->nId, 1);
}

TEST_F(PlanEditorTest, WithSixRoutesOpenGroundOffersPickingNotANewRoute)
{
    for (int i = 0; i < 6; ++i) Route({{20 + 35 * i, 30}, {20 + 35 * i, 60}});
    ASSERT_EQ(Plan()->nItems, 6);
    Mouse(WM_MOUSEMOVE, 128, 200);
    EXPECT_EQ(Editor()->m_nEditMode, PEM_PICK_ITEM);
    Click(128, 200);
    EXPECT_EQ(Plan()->nItems, 6);
}

TEST_F(PlanEditorTest, AClickOnAnotherRoutesWaypointChoosesThatRoute)
{
    CPlanItem* pFirst = Route({{40, 40}, {40, 100}});
    CPlanItem* pSecond = Route({{150, 40}, {150, 100}});
    ASSERT_TRUE(pFirst && pSecond);
    Click(40, 100);
    EXPECT_EQ(Plan()->pSelectedItem, pFirst);
    // With a route chosen, a click on another route's waypoint picks that route.
    Mouse(WM_MOUSEMOVE, 150, 40);
    EXPECT_EQ(Editor()->m_nEditMode, PEM_PICK_ITEM);
    Click(150, 40);
    EXPECT_EQ(Plan()->pSelectedItem, pSecond);
    EXPECT_EQ(pSecond->nWaypoints, 2);
}

TEST_F(PlanEditorTest, LinkingToItselfIsIgnoredAndTheModeEndsEitherWay)
{
    CPlanItem* pFirst = Route({{40, 40}, {40, 100}});
    CPlanItem* pSecond = Route({{150, 40}, {150, 100}});
    ASSERT_TRUE(pFirst && pSecond);
    struct Row {
        POINT at;
        CPlanItem* pExpected;
    };
    const Row kRows[] = {{{40, 40}, nullptr}, {{150, 100}, pSecond}, {{200, 220}, nullptr}};
    for (const Row& r : kRows) {
        Click(40, 70);
        ASSERT_EQ(Plan()->pSelectedItem, pFirst);
        Command(IDC_PED_LINK);
        ASSERT_EQ(Editor()->m_nEditMode, PEM_LINK);
        Mouse(WM_MOUSEMOVE, r.at.x, r.at.y);
        EXPECT_EQ(Editor()->m_nEditMode, PEM_LINK);
        Click(r.at.x, r.at.y);
        EXPECT_EQ(pFirst->pLinked, r.pExpected) << r.at.x;
        EXPECT_EQ(Editor()->m_nEditMode, PEM_NONE);
    }
    // The unlink button shows for a linked route and clears it.
    Click(40, 70);
    Command(IDC_PED_LINK);
    Click(150, 100);
    Click(40, 70);
    EXPECT_TRUE(Shown(IDC_PED_UNLINK));
    EXPECT_FALSE(Shown(IDC_PED_LINK));
    Command(IDC_PED_UNLINK);
    EXPECT_EQ(pFirst->pLinked, nullptr);
}

TEST_F(PlanEditorTest, DraggingAWaypointSpreadsTheWholeRouteAgain)
{
    CPlanItem* pItem = Route({{40, 200}, {80, 150}, {140, 140}, {200, 60}});
    ASSERT_NE(pItem, nullptr);
    CPlanWaypoint* pSecond = pItem->pFirst->pNext;
    ChooseWaypoint(80, 150);
    ASSERT_EQ(Plan()->pSelectedWaypoint, pSecond);
    pSecond->SetArrival(80.0f);
    pSecond->pNext->SetArrival(90.0f);
    Drag(80, 150, 60, 120);
    EXPECT_NEAR(pSecond->x, WorldX(60) - 5.0f, 1.0f);
    EXPECT_NEAR(pSecond->z, WorldZ(120) + 5.0f, 1.0f);
    EXPECT_NE(pSecond->fArrival, 80.0f);
    EXPECT_NE(pSecond->pNext->fArrival, 90.0f);
    // What a new spreading gives: the hand-made moments are gone.
    const float a = pSecond->fArrival, b = pSecond->pNext->fArrival;
    pItem->DistributeTimes(nullptr);
    EXPECT_FLOAT_EQ(pSecond->fArrival, a);
    EXPECT_FLOAT_EQ(pSecond->pNext->fArrival, b);
}

TEST_F(PlanEditorTest, AWaypointOffTheVisibleMapHasNoMarkButKeepsItsPath)
{
    CPlanItem* pNear = Route({{20, 20}, {40, 30}});
    ASSERT_NE(pNear, nullptr);
    Editor()->m_bEdit = 0;  // outside edit mode nothing is chosen or labelled
    Map()->m_bFollowCamera = 0;
    Command(IDC_PED_ZOOMIN);
    Map()->Scroll(0, 0);
    Editor()->m_bEdit = 1;
    Map()->Draw(true);
    const std::vector<uint32_t> alone = guitest::Pixels(Map()->m_Surface.m_lpSurface, {0, 0, 256, 256});
    // A far route of one waypoint (at pixel (400, 400) of the twice-zoomed map) draws nothing.
    auto* pFar = new CPlanItem();
    pFar->nId = Plan()->nNextId++;
    auto* w = new CPlanWaypoint();
    w->x = WorldX(200);
    w->z = WorldZ(200);
    pFar->AppendWaypoint(w);
    Plan()->AddItem(pFar);
    Map()->Draw(true);
    EXPECT_EQ(guitest::Pixels(Map()->m_Surface.m_lpSurface, {0, 0, 256, 256}), alone);
    ASSERT_NE(Map()->m_pPathDisplay, nullptr);
    int nLines = 0, nFarPoints = -1;
    for (C3DObject* c = Map()->m_pPathDisplay->pFirstChild; c; c = c->pNext, ++nLines)
        if (auto* p = dynamic_cast<CWaypointDisplay*>(c); p && nLines == 1) nFarPoints = int(p->GetSegments().size());
    EXPECT_EQ(nLines, 2);
    EXPECT_EQ(nFarPoints, 1);
    // Hiding the editor takes the paths out of the landscape.
    Editor()->Hide();
    EXPECT_EQ(Map()->m_pPathDisplay, nullptr);
}

TEST_F(PlanEditorTest, TheRoutesLinesHangOnTheLevelsSceneAndGoWithIt)
{
    auto* pScene = new C3DGroup();
    g_pSceneRoot = pScene;
    Route({{20, 20}, {40, 30}});
    Map()->Draw(true);
    ASSERT_NE(Map()->m_pPathDisplay, nullptr);
    EXPECT_EQ(Map()->m_pPathDisplay->pParent, pScene);
    // The level's scene goes first at the end of a match: the view keeps no pointer into it.
    g_pSceneRoot = nullptr;
    delete pScene;
    EXPECT_EQ(Map()->m_pPathDisplay, nullptr);
    delete m_pEditor;
    m_pEditor = nullptr;
}

TEST_F(PlanEditorTest, DeletingWaypointsLegsAndRoutes)
{
    // The only waypoint of a route: the route goes.
    Route({{40, 40}});
    ChooseWaypoint(40, 40);
    ASSERT_NE(Plan()->pSelectedWaypoint, nullptr);
    Command(IDC_PED_DELETE);
    EXPECT_EQ(Plan()->nItems, 0);
    EXPECT_EQ(Plan()->pSelectedItem, nullptr);
    // The first of three: the second is the start and has no leg.
    CPlanItem* pItem = Route({{40, 200}, {80, 150}, {140, 140}});
    ASSERT_NE(pItem, nullptr);
    CPlanWaypoint* pSecond = pItem->pFirst->pNext;
    ChooseWaypoint(40, 200);
    ASSERT_EQ(Plan()->pSelectedWaypoint, pItem->pFirst);
    Command(IDC_PED_DELETE);
    ASSERT_EQ(pItem->nWaypoints, 2);
    EXPECT_EQ(pItem->pFirst, pSecond);
    EXPECT_EQ(pSecond->pLeg, nullptr);
    EXPECT_EQ(Plan()->pSelectedWaypoint, pSecond);
    EXPECT_FLOAT_EQ(pItem->pLast->fArrival, 100.0f);
    // A leg: the waypoint at its end goes, the leg before it is chosen.
    RightClick(200, 220);
    Route({{160, 40}, {160, 80}, {160, 120}});
    CPlanItem* pThird = Plan()->pLast;
    Click(160, 100);
    ASSERT_EQ(Plan()->pSelectedItem, pThird);
    Click(160, 100);
    ASSERT_NE(Plan()->pSelectedLeg, nullptr);
    EXPECT_EQ(Plan()->pSelectedLeg->pWaypoint, pThird->pLast);
    EXPECT_TRUE(Shown(IDC_PED_FIRE));
    EXPECT_TRUE(Shown(IDC_PED_FORMATION));
    Command(IDC_PED_DELETE);
    ASSERT_EQ(pThird->nWaypoints, 2);
    ASSERT_NE(Plan()->pSelectedLeg, nullptr);
    EXPECT_EQ(Plan()->pSelectedLeg, pThird->pLast->pLeg);
    EXPECT_EQ(Plan()->pSelectedWaypoint, nullptr);
    // A route linked to the one deleted loses its link.
    Click(160, 100);
    Command(IDC_PED_LINK);
    Click(80, 150);
    ASSERT_EQ(pThird->pLinked, pItem);
    RightClick(200, 200);
    Click(110, 145);
    ASSERT_EQ(Plan()->pSelectedItem, pItem);
    Plan()->pSelectedLeg = nullptr;
    Plan()->pSelectedWaypoint = nullptr;
    Command(IDC_PED_DELETE);
    EXPECT_EQ(pThird->pLinked, nullptr);
    EXPECT_EQ(Plan()->nItems, 1);
}

TEST_F(PlanEditorTest, TheLegsFireOrderSpeedFlagAndFormationAreSetFromTheControls)
{
    FormationNameList::FreeAll();
    Route({{40, 40}, {40, 120}});
    Click(40, 40);
    Click(40, 80);
    CPlanLeg* pLeg = Plan()->pSelectedLeg;
    ASSERT_NE(pLeg, nullptr);
    Command(IDC_PED_FIREHOLD);
    EXPECT_EQ(pLeg->nFireOrder, 2);
    ASSERT_TRUE(Shown(IDC_PED_SPEEDOFF));
    Command(IDC_PED_SPEEDOFF);
    EXPECT_EQ(pLeg->bSpeed, 0);
    EXPECT_TRUE(Shown(IDC_PED_SPEEDON));
    auto* pList = dynamic_cast<CDDComboBox*>(Editor()->FindChild(IDC_PED_FORMATION));
    ASSERT_NE(pList, nullptr);
    const int n = pList->FindString(" none");
    ASSERT_GE(n, 0);
    pList->SetCurSel(n);
    Command(IDC_PED_FORMATION, 9);
    EXPECT_STREQ(pLeg->szFormation, " none");
}

TEST_F(PlanEditorTest, SavedThroughTheDialogAndCancellingALoadKeepsThePlan)
{
    DrawAndSaveRaid();
    CBattlePlan saved;
    ASSERT_TRUE(saved.Load("raid"));
    EXPECT_EQ(saved.nItems, 3);
    ASSERT_NE(saved.pFirst->pNext->pLinked, nullptr);
    EXPECT_EQ(saved.pFirst->pNext->pLinked, saved.pFirst);
    EXPECT_FALSE(dynamic_cast<CDDToggle*>(Editor()->FindChild(IDC_PED_SAVE))->GetCheck());
    EXPECT_TRUE(Shown(IDC_PED_TIMELINE));
    CBattlePlan* pBefore = Plan();
    Command(IDC_PED_LOAD);
    EXPECT_FALSE(Shown(IDC_PED_TIMELINE)) << "the timeline makes room for the dialog";
    auto* p = dynamic_cast<CUnitDesignFileDialog*>(Editor()->FindChild(IDC_PED_LOADNOTICE));
    ASSERT_NE(p, nullptr);
    p->WndProc(WM_COMMAND, WPARAM(IDC_UDF_CANCEL), 0);
    EXPECT_EQ(Plan(), pBefore);
    EXPECT_EQ(Plan()->nItems, 3);
    EXPECT_TRUE(Shown(IDC_PED_TIMELINE));
    // Loaded back in edit mode: the same routes.
    Command(IDC_PED_NEW);
    EXPECT_EQ(Plan()->nItems, 0);
    LoadByName("raid");
    ASSERT_NE(Plan(), nullptr);
    EXPECT_EQ(Plan()->nItems, 3);
    EXPECT_EQ(Plan()->strName, "raid");
}

TEST_F(PlanEditorTest, RunsLoadedTwiceAreNumberedAndOnlyTheCurrentOneStarts)
{
    DrawAndSaveRaid();
    Command(IDC_PED_RUN);
    EXPECT_EQ(Editor()->m_bEdit, 0);
    EXPECT_FALSE(Shown(IDC_PED_RUNS)) << "no runs yet";
    LoadByName("raid");
    LoadByName("raid");
    ASSERT_NE(Editor()->m_pRuns, nullptr);
    ASSERT_EQ(Editor()->m_pRuns->m_Runs.size(), 2u);
    EXPECT_EQ(Editor()->m_pRuns->m_Runs[0]->m_strName, "raid (1)");
    EXPECT_EQ(Editor()->m_pRuns->m_Runs[1]->m_strName, "raid (2)");
    EXPECT_EQ(g_aPlayers[0].m_pPlanRunner, Editor()->m_pRuns.get());
    EXPECT_TRUE(Shown(IDC_PED_RUNS));
    EXPECT_TRUE(Shown(IDC_PED_DELETERUN));
    // The list chooses the first run; the start button starts only it.
    auto* pList = dynamic_cast<CDDComboBox*>(Editor()->FindChild(IDC_PED_RUNS));
    ASSERT_NE(pList, nullptr);
    pList->SetCurSel(pList->FindString("raid (1)"));
    Command(IDC_PED_RUNS, 9);
    CPlanRun* pFirst = Editor()->m_pRuns->m_Runs[0].get();
    ASSERT_EQ(Editor()->m_pRun, pFirst);
    Command(IDC_PED_START);
    EXPECT_EQ(pFirst->m_nState, CPlanRun::RUNNING);
    EXPECT_EQ(Editor()->m_pRuns->m_Runs[1]->m_nState, CPlanRun::IDLE);
    // Deleting the current run makes the first left current.
    Command(IDC_PED_DELETERUN);
    ASSERT_EQ(Editor()->m_pRuns->m_Runs.size(), 1u);
    EXPECT_EQ(Editor()->m_pRun, Editor()->m_pRuns->m_Runs[0].get());
    // The editor goes with the screen: the player's pointer to its runs goes too.
    delete m_pEditor;
    m_pEditor = nullptr;
    EXPECT_EQ(g_aPlayers[0].m_pPlanRunner, nullptr);
}

TEST_F(PlanEditorTest, AFileThatCannotBeReadLeavesNoRunAndAnEmptyPlanNamedAfterIt)
{
    DrawAndSaveRaid();
    // Damaged after listing: a magic that is not a plan's.
    int nDamaged = 0;
    for (const auto& entry : std::filesystem::directory_iterator(DataPath("pocket")))
        if (entry.path().stem() == "raid") {
            std::ofstream(entry.path(), std::ios::binary) << "not a plan";
            ++nDamaged;
        }
    ASSERT_EQ(nDamaged, 1);
    Command(IDC_PED_RUN);
    LoadByName("raid");
    EXPECT_TRUE(!Editor()->m_pRuns || Editor()->m_pRuns->m_Runs.empty());
    EXPECT_EQ(Editor()->m_pRun, nullptr);
    Command(IDC_PED_EDIT);
    LoadByName("raid");
    ASSERT_NE(Plan(), nullptr);
    EXPECT_EQ(Plan()->nItems, 0);
    EXPECT_EQ(Plan()->strName, "raid");
}

TEST(PlanRunStatusTextTest, TheStatusLineTellsTheRunsStateAndTime)
{
    SetGameText(24, "Duration");
    SetGameText(25, "elapsed");
    SetGameText(26, "Waiting");
    SetGameText(27, "Paused");
    SetGameText(28, "Aborted");
    struct Row {
        int32_t nState;
        uint32_t dwDuration, dwStart, dwNow;
        const char* pszText;
    };
    const Row kRows[] = {
        {CPlanRun::IDLE, 0, 0, 0, "Waiting"},
        {CPlanRun::PAUSED, 60000, 0, 1000, "Paused"},
        {CPlanRun::ABORTED, 60000, 0, 1000, "Aborted"},
        {CPlanRun::RUNNING, 3723000, 10000, 10000 + 1801500, "Duration: 01:02:03 elapsed 00:30:01 (48)"},
        // A plan without routes lasts no time.
        {CPlanRun::RUNNING, 0, 10000, 13000, "Duration: 00:00:00 elapsed 00:00:03 (0)"},
    };
    for (const Row& r : kRows) {
        CPlanRun run(new CBattlePlan());
        run.m_nState = r.nState;
        run.m_dwDuration = r.dwDuration;
        run.m_dwStart = r.dwStart;
        EXPECT_EQ(PlanRunStatusText(run, r.dwNow), r.pszText);
    }
    FreeGameText();
}

TEST_F(PlanEditorTest, RunModeGivesTheSelectionToTheRoutesThroughGameCommands)
{
    DrawAndSaveRaid();
    Command(IDC_PED_RUN);
    LoadByName("raid");
    CPlanRun* pRun = Editor()->m_pRun;
    ASSERT_NE(pRun, nullptr);
    CGameObject* apTanks[3];
    for (int i = 0; i < 3; ++i) {
        apTanks[i] = Birth(0, kTank, 300.0f + 40.0f * float(i), 300.0f);
        ASSERT_NE(apTanks[i], nullptr);
        g_OwnSelection.Add(apTanks[i]->m_oi);
    }
    // A click on the second route hands it the selection: one move order to its start.
    ResetLocalDelivery();
    Click(150, 120);
    ASSERT_NE(pRun->m_pPlan->pSelectedItem, nullptr);
    EXPECT_EQ(pRun->m_pPlan->pSelectedItem->nId, 1);
    ASSERT_EQ(pRun->m_Squads.size(), 1u);
    EXPECT_EQ(pRun->m_Squads[0]->m_Units.GetCount(), 3);
    std::vector<std::vector<uint8_t>> sent = SentCommands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TypeOf(sent[0]), CMD_MOVE_TO);
    // The remove button takes the squad off; the map badge goes with it.
    Command(IDC_PED_REMOVESQUAD);
    EXPECT_TRUE(pRun->m_Squads.empty());
    EXPECT_EQ(pRun->m_pPlan->pSelectedItem->pSquad, nullptr);
    // Start with no squads shares the selection among the routes; the status timer then tells
    // the time and sends every squad's route order again.
    ResetLocalDelivery();
    Command(IDC_PED_START);
    EXPECT_EQ(pRun->m_nState, CPlanRun::RUNNING);
    EXPECT_EQ(pRun->m_Squads.size(), 3u);
    // Each squad is sent to its route's start, then on its first leg.
    int nMoves = 0;
    for (const auto& m : SentCommands()) {
        nMoves += TypeOf(m) == CMD_MOVE_TO;
        EXPECT_TRUE(TypeOf(m) == CMD_MOVE_TO || TypeOf(m) == CMD_PLAN_ROUTE) << TypeOf(m);
    }
    EXPECT_EQ(nMoves, 3);
    ResetLocalDelivery();
    Editor()->WndProc(WM_TIMER, WPARAM(Editor()->m_nTimerId), 0);
    sent = SentCommands();
    EXPECT_FALSE(sent.empty());
    for (const auto& m : sent) EXPECT_EQ(TypeOf(m), CMD_PLAN_ROUTE);
    EXPECT_NE(std::string(Editor()->m_pStatus->Text()).find("(0)"), std::string::npos) << Editor()->m_pStatus->Text();
    EXPECT_TRUE(Editor()->m_pStatus->m_dwStyle & WS_VISIBLE);
    // In edit mode the timer leaves the squads alone.
    Command(IDC_PED_EDIT);
    ResetLocalDelivery();
    Editor()->WndProc(WM_TIMER, WPARAM(Editor()->m_nTimerId), 0);
    EXPECT_TRUE(SentCommands().empty());
}

// The panel in edit mode: three routes, the second chosen with its waypoint's bars, a link
// with its badge and arrow, the timeline below.
TEST_F(PlanEditorTest, ThePanelInEditMode)
{
    DrawAndSaveRaid();
    Click(120, 180);
    Click(120, 180);
    ASSERT_NE(Plan()->pSelectedWaypoint, nullptr);
    Plan()->pSelectedWaypoint->SetDeparture(70.0f);
    Editor()->UpdateTrackbars();
    Editor()->UpdateControls();
    // Beside a main view of 444 rows the panel is as high, the timeline inside it.
    RECT view = {0, 0, 640, 444};
    SetMainViewRect(&view);
    Editor()->Refresh();
    ASSERT_EQ(Editor()->GetScreenRect().bottom, 444);
    Map()->Render();
    Editor()->Update();
    guitest::ExpectPicture(Editor()->m_Surface.m_lpSurface, {0, 0, CPlanEditor::kWidth, 384}, "plan_editor_edit");
}

// The panel in run mode: the run started with three tanks shared among its routes, the
// status line after the timer's first turn, the run's controls in place of the edit ones.
TEST_F(PlanEditorTest, ThePanelInRunMode)
{
    DrawAndSaveRaid();
    Command(IDC_PED_RUN);
    LoadByName("raid");
    ASSERT_NE(Editor()->m_pRun, nullptr);
    for (int i = 0; i < 3; ++i) {
        CGameObject* pTank = Birth(0, kTank, 300.0f + 40.0f * float(i), 300.0f);
        ASSERT_NE(pTank, nullptr);
        g_OwnSelection.Add(pTank->m_oi);
    }
    Command(IDC_PED_START);
    ASSERT_EQ(Editor()->m_pRun->m_nState, CPlanRun::RUNNING);
    Editor()->WndProc(WM_TIMER, WPARAM(Editor()->m_nTimerId), 0);
    RECT view = {0, 0, 640, 444};
    SetMainViewRect(&view);
    Editor()->Refresh();
    Map()->Render();
    Editor()->Update();
    guitest::ExpectPicture(Editor()->m_Surface.m_lpSurface, {0, 0, CPlanEditor::kWidth, 384}, "plan_editor_run");
}

// The map view in run mode: the run's routes with a squad's badge on the first.
TEST_F(PlanEditorTest, TheMapViewWithARunningPlan)
{
    DrawAndSaveRaid();
    Command(IDC_PED_RUN);
    LoadByName("raid");
    CGameObject* pTank = Birth(0, kTank, 300.0f, 300.0f);
    ASSERT_NE(pTank, nullptr);
    g_OwnSelection.Add(pTank->m_oi);
    Click(40, 200);
    ASSERT_EQ(Editor()->m_pRun->m_Squads.size(), 1u);
    Map()->Render();
    Map()->Draw(true);
    guitest::ExpectPicture(Map()->m_Surface.m_lpSurface, {0, 0, 256, 256}, "plan_map_run");
}

} // namespace

} // namespace planeditortest
