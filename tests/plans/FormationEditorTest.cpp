// The formation editor on the match screen: its tab, the size slider, placing, choosing,
// moving, turning and sizing shapes on the canvas with the mouse, the slot preview, the
// library's buttons and saving and loading through the file dialog.
#define KV_INTERFACE_TEST_DIR KV_PLANS_TEST_DIR
#include "FileDialogSteps.h"
#include "InterfaceTestWorld.h"

#include "interface/ObjectIdList.h"
#include "interface/UnitDesignFileDialog.h"
#include "plans/Formation.h"
#include "plans/FormationEditor.h"
#include "plans/FormationFiles.h"
#include "plans/PlanSeams.h"
#include "gui/DDComboBox.h"
#include "gui/DDListBox.h"
#include "gui/RangeControls.h"

#include <cmath>
#include <filesystem>

// The tests' own namespace keeps the toolkit tests' names (uitest) out of the other test files
// a batched build compiles with this one.
namespace formationeditortest {

namespace {

using namespace uitest;

// An editor whose question about unsaved edits gets a set answer.
class AnsweringEditor : public CFormationEditor {
public:
    // Counts the questions as well as answering them, so a test can tell whether the editor asked
    // at all. True means yes, save; false drops the edits.
    bool AskSaveChanges() override
    {
        ++nAsked;
        return bAnswer;
    }
    bool bAnswer = false;
    int nAsked = 0;
};

// Drives the editor through the window messages its controls would send, then reads its fields and
// the current formation directly. The selection and the formation library are globals, so they are
// emptied around each test to keep one test's state out of the next.
class FormationEditorTest : public InterfaceScreen {
protected:
    void SetUp() override
    {
        InterfaceScreen::SetUp();
        g_OwnSelection.Clear();
    }
    void TearDown() override
    {
        // The editor goes before the formations, since m_pCurrent may point at one in the library,
        // and before the base class takes the screen down.
        delete m_pEditor;
        m_pEditor = nullptr;
        g_OwnSelection.Clear();
        FreeFormations();
        InterfaceScreen::TearDown();
    }

    AnsweringEditor* Editor()
    {
        // The editor is made on first use, so a test can fill g_Formations beforehand and have the
        // editor start with that library.
        if (!m_pEditor) m_pEditor = new AnsweringEditor();
        return m_pEditor;
    }
    void Command(int nId, int nCode = 0)
    {
        // WM_COMMAND carries the control id in the low word and the notification code in the high
        // word; the default code 0 is a plain button click.
        Editor()->WndProc(WM_COMMAND, WPARAM(uint32_t(nId) | (uint32_t(nCode) << 16)), 0);
    }
    void Slide(int nPos)
    {
        auto* p = static_cast<CDDRangeControl*>(Editor()->FindChild(IDC_FED_SLIDER));
        ASSERT_NE(p, nullptr);
        // Setting the position is followed by the scroll message of a released thumb, which is
        // what the editor answers with a new scale. The scale is 100 / nPos, so 200 gives 0.5.
        p->SetPos(nPos);
        Editor()->WndProc(WM_HSCROLL, WPARAM(DDSB_THUMBRELEASED), reinterpret_cast<LPARAM>(p));
    }
    // A mouse message on the canvas at the formation point (x, y) of the editor's scale.
    void Mouse(UINT msg, float x, float y)
    {
        CFormationCanvas* c = Editor()->m_pCanvas;
        // The point goes through the canvas's own mapping, so the same (x, y) lands on another
        // pixel after the slider has moved. The screen position is packed as x low and y high and
        // must not be negative, or the sign bits of x would overwrite y.
        const POINT px = c->PointToPixel(x, y);
        const RECT r = c->GetScreenRect();
        const uint32_t l = uint32_t(px.x + r.left) | (uint32_t(px.y + r.top) << 16);
        c->WndProc(msg, 0, LPARAM(l));
    }
    void Click(float x, float y)
    {
        Mouse(WM_LBUTTONDOWN, x, y);
        Mouse(WM_LBUTTONUP, x, y);
    }
    void Drag(float x1, float y1, float x2, float y2)
    {
        Mouse(WM_LBUTTONDOWN, x1, y1);
        Mouse(WM_MOUSEMOVE, x2, y2);
        Mouse(WM_LBUTTONUP, x2, y2);
    }
    void RightClick()
    {
        // The place does not matter to the callers: they use the right button only to switch
        // between place and edit mode, in either direction.
        Mouse(WM_RBUTTONDOWN, 0, 0);
        Mouse(WM_RBUTTONUP, 0, 0);
    }
    // A Circle placed at the origin, chosen in edit mode.
    CFormationShape* CircleSelectedInEditMode()
    {
        // The first click places the circle, the right click leaves place mode, and the second
        // click, now in edit mode, chooses the shape under it. Null is returned when there is no
        // formation or nothing was chosen, so callers check the result.
        Command(IDC_FED_CIRCLE);
        Click(0.0f, 0.0f);
        RightClick();
        EXPECT_EQ(Editor()->m_nMode, FEM_EDIT);
        Click(0.0f, 0.0f);
        CFormation* f = Editor()->m_pCurrent;
        return f ? f->SelectedShape() : nullptr;
    }
    std::string WidthLabel()
    {
        // A missing label and one without text both give an empty string, which fails the
        // comparison instead of crashing the test.
        CDDWindow* p = Editor()->FindChild(IDC_FED_WIDTH);
        return p && p->Text() ? p->Text() : "";
    }

    AnsweringEditor* m_pEditor = nullptr;
};

TEST_F(FormationEditorTest, TheMatchScreenTabOpensTheEditor)
{
    CMasterInterface* pScreen = Screen();
    ASSERT_NE(pScreen, nullptr);
    InterfaceBtn* pTab = pScreen->FindTab(kFormationEditorTab);
    ASSERT_NE(pTab, nullptr);
    EXPECT_FALSE(pTab->m_dwStyle & WS_DISABLED);
    // The panel is looked up only after the toggle, since it is the toggle that has to bring it
    // up.
    pTab->Toggle();
    CDDWindow* p = pScreen->FindChild(IDC_FED_PANEL);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->IsKindOf("CFormationEditor"));
    EXPECT_TRUE(static_cast<CFormationEditor*>(p)->IsShown());
    EXPECT_EQ(static_cast<CFormationEditor*>(p)->m_nMode, FEM_IDLE);
}

TEST_F(FormationEditorTest, TheSliderSetsTheScaleAndTheGridWidth)
{
    struct Row {
        int nPos;
        float fScale;
        const char* pszLabel;
    };
    // The grid width in metres is twice the slider position and the scale is 100 divided by it:
    // 500 gives 1000.0 m and 0.2. The number is padded to six characters, hence the leading space
    // below 1000. The last row returns to 100, showing that the earlier moves leave nothing
    // behind.
    const Row kRows[] = {{50, 2.0f, " 100.0 m"}, {500, 0.2f, "1000.0 m"}, {100, 1.0f, " 200.0 m"}};
    for (const Row& r : kRows) {
        Slide(r.nPos);
        EXPECT_FLOAT_EQ(Editor()->m_fScale, r.fScale) << r.nPos;
        EXPECT_EQ(WidthLabel(), r.pszLabel) << r.nPos;
    }
}

TEST_F(FormationEditorTest, TheSliderRescalesTheFormationSoThePictureStays)
{
    Command(IDC_FED_BOX);
    Click(10.0f, 20.0f);
    ASSERT_NE(Editor()->m_pCurrent, nullptr);
    ASSERT_EQ(Editor()->m_pCurrent->shapes.size(), 1u);
    // The scale falls from 1 to 0.5, so positions and shape scales must double: 10, 20 becomes 20,
    // 40.
    Slide(200);
    const FormationShapeRecord& r = Editor()->m_pCurrent->shapes[0].record;
    EXPECT_FLOAT_EQ(Editor()->m_fScale, 0.5f);
    EXPECT_FLOAT_EQ(r.x, 20.0f);
    EXPECT_FLOAT_EQ(r.y, 40.0f);
    EXPECT_FLOAT_EQ(r.fScaleX, 2.0f);
    EXPECT_FLOAT_EQ(r.fScaleY, 2.0f);
    // The same place on the canvas.
    const POINT p = Editor()->m_pCanvas->PointToPixel(r.x, r.y);
    // The origin lies at pixel (79, 69) and y grows downwards. 20 * 0.5 = 10 and 40 * 0.5 = 20 are
    // the offsets the shape had before the slide.
    EXPECT_EQ(p.x, 79 + 10);
    EXPECT_EQ(p.y, 69 + 20);
}

TEST_F(FormationEditorTest, AShapePlacedAtHalfScaleHasSizeFactorTwoAndThePrototypesPixelSize)
{
    Slide(200);
    Command(IDC_FED_CIRCLE);
    Click(0.0f, 0.0f);
    ASSERT_NE(Editor()->m_pCurrent, nullptr);
    ASSERT_EQ(Editor()->m_pCurrent->shapes.size(), 1u);
    const CFormationShape& s = Editor()->m_pCurrent->shapes[0];
    // The factor is one over the scale, 1 / 0.5 = 2, and cancels it when drawn. The loop below
    // checks this by multiplying the points by the scale again, taking every seventeenth point as
    // a sample.
    EXPECT_FLOAT_EQ(s.record.fSizeFactor, 2.0f);
    const CFormationShape* pProto = FindPrototypeByName("Circle");
    ASSERT_NE(pProto, nullptr);
    ASSERT_EQ(s.points.size(), pProto->points.size());
    for (size_t i = 0; i < s.points.size(); i += 17) {
        EXPECT_NEAR(s.points[i].x * Editor()->m_fScale, pProto->points[i].x, 1e-3f) << i;
        EXPECT_NEAR(s.points[i].y * Editor()->m_fScale, pProto->points[i].y, 1e-3f) << i;
    }
    EXPECT_FALSE(Editor()->m_pCurrent->bSaved);
    ASSERT_EQ(Editor()->m_pCurrent->records.size(), 1u);
}

TEST_F(FormationEditorTest, AClickInPlaceModeBeforeAnyToolMakesAModifiedEmptyFormation)
{
    // The mode is set directly because a tool button would also pick a shape. With none picked,
    // the click still creates the formation and marks it unsaved, but has nothing to place.
    Editor()->SetMode(FEM_PLACE);
    Click(5.0f, 5.0f);
    ASSERT_NE(Editor()->m_pCurrent, nullptr);
    EXPECT_TRUE(Editor()->m_pCurrent->shapes.empty());
    EXPECT_FALSE(Editor()->m_pCurrent->bSaved);
}

TEST_F(FormationEditorTest, DraggingTheScaleHandleToFiftyFiftyDoublesTheShape)
{
    CFormationShape* s = CircleSelectedInEditMode();
    ASSERT_NE(s, nullptr);
    // The scale handle of an unscaled shape at the origin sits at (25, 25), so a pointer at (50,
    // 50) means 50 / 25 = 2 on both axes. The shape is fetched again afterwards instead of relying
    // on the pointer from before the drag.
    Drag(25.0f, 25.0f, 50.0f, 50.0f);
    s = Editor()->m_pCurrent->SelectedShape();
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->record.fScaleX, 2.0f);
    EXPECT_FLOAT_EQ(s->record.fScaleY, 2.0f);
    EXPECT_FALSE(Editor()->m_bScaling);
}

TEST_F(FormationEditorTest, PressingTheRotateHandleTurnsTheShapeTowardsThePointer)
{
    CFormationShape* s = CircleSelectedInEditMode();
    ASSERT_NE(s, nullptr);
    // The rotate handle sits at (0, -25), straight above the centre since y grows downwards. Up is
    // angle 0, so the press alone must not turn the shape; a pointer to the right, at (25, 0), is
    // a quarter turn clockwise.
    Mouse(WM_LBUTTONDOWN, 0.0f, -25.0f);
    EXPECT_TRUE(Editor()->m_bRotating);
    EXPECT_FLOAT_EQ(Editor()->m_pCurrent->SelectedShape()->record.fAngle, 0.0f);
    Mouse(WM_MOUSEMOVE, 25.0f, 0.0f);
    EXPECT_FLOAT_EQ(Editor()->m_pCurrent->SelectedShape()->record.fAngle, 90.0f);
    Mouse(WM_LBUTTONUP, 25.0f, 0.0f);
    EXPECT_FALSE(Editor()->m_bRotating);
}

TEST_F(FormationEditorTest, APressAwayFromTheHandlesChoosesTheNearestShapeAndADragMovesIt)
{
    Command(IDC_FED_LINE);
    Click(-40.0f, 0.0f);
    // The tool stays active after a placement, so this click adds a second line without another
    // button press.
    Click(40.0f, 30.0f);
    RightClick();
    CFormation* f = Editor()->m_pCurrent;
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->shapes.size(), 2u);
    // One gesture does both jobs: the press chooses the second line, and the move carries it by
    // (5, -10). The first line's position is checked too, so that a drag moving the whole
    // formation would fail.
    Drag(40.0f, 30.0f, 45.0f, 20.0f);
    EXPECT_EQ(f->nSelectedShape, 1);
    EXPECT_FLOAT_EQ(f->shapes[1].record.x, 45.0f);
    EXPECT_FLOAT_EQ(f->shapes[1].record.y, 20.0f);
    EXPECT_FLOAT_EQ(f->shapes[0].record.x, -40.0f);
    // The delete button takes the chosen shape; its record stays.
    Command(IDC_FED_DELETE);
    EXPECT_EQ(f->shapes.size(), 1u);
    EXPECT_EQ(f->records.size(), 2u);
    EXPECT_EQ(f->SelectedShape(), nullptr);
}

TEST_F(FormationEditorTest, TheSettingListsShowOnlyInEditModeAndSetTheChosenShapes)
{
    CDDWindow* pList = Editor()->FindChild(IDC_FED_SETTING2);
    ASSERT_NE(pList, nullptr);
    EXPECT_FALSE(pList->m_dwStyle & WS_VISIBLE);
    CFormationShape* s = CircleSelectedInEditMode();
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(pList->m_dwStyle & WS_VISIBLE);
    // Setting the row is not relied on to reach the shape, so the list's notification is sent by
    // hand. Lists are numbered from 1 and the settings from 0, so list 2 writes anSettings[1].
    static_cast<CDDComboBox*>(pList)->SetCurSel(3);
    Command(IDC_FED_SETTING2, 9);
    EXPECT_EQ(Editor()->m_pCurrent->SelectedShape()->record.anSettings[1], 3);
    RightClick();
    EXPECT_EQ(Editor()->m_nMode, FEM_PLACE);
    EXPECT_FALSE(pList->m_dwStyle & WS_VISIBLE);
}

TEST_F(FormationEditorTest, ThePreviewShowsSlotsOnlyForTwoUnitsOrMoreAndFollowsTheSelection)
{
    Command(IDC_FED_CIRCLE);
    Click(0.0f, 0.0f);
    Birth(0, uitest::kTank);
    Birth(0, uitest::kTank);
    g_OwnSelection.Add(1);
    Editor()->Update();
    // Preview mode is entered even when the selection is too small to yield slots; the slot list
    // just stays empty.
    Command(IDC_FED_PREVIEW);
    EXPECT_EQ(Editor()->m_nMode, FEM_PREVIEW);
    EXPECT_TRUE(Editor()->m_pCurrent->slots.empty());
    g_OwnSelection.Clear();
    g_OwnSelection.Add(2);
    Editor()->Update();
    EXPECT_EQ(Editor()->m_pCurrent->slots.size(), 1u);
}

TEST_F(FormationEditorTest, TheNewButtonWithoutAFormationDoesNothingAndNoDropsANewOne)
{
    Command(IDC_FED_NEW);
    EXPECT_EQ(Editor()->m_pCurrent, nullptr);
    Command(IDC_FED_BOX);
    Click(0.0f, 0.0f);
    CFormation* pOld = Editor()->m_pCurrent;
    ASSERT_NE(pOld, nullptr);
    Editor()->bAnswer = false;
    Command(IDC_FED_NEW);
    // The count of exactly one also proves that the first press, with no formation to lose, asked
    // nothing.
    EXPECT_EQ(Editor()->nAsked, 1);
    ASSERT_NE(Editor()->m_pCurrent, nullptr);
    EXPECT_TRUE(Editor()->m_pCurrent->shapes.empty());
    EXPECT_TRUE(Editor()->m_pCurrent->bSaved);
    EXPECT_FLOAT_EQ(Editor()->m_pCurrent->fAnchorY, -500.0f);
    // A formation dropped with "no" must not slip into the library either.
    EXPECT_TRUE(g_Formations.empty());
    // Yes without an open save dialog cannot save: the formation goes too.
    Click(0.0f, 0.0f);
    Command(IDC_FED_BOX);
    Click(0.0f, 0.0f);
    Editor()->bAnswer = true;
    Command(IDC_FED_NEW);
    EXPECT_TRUE(g_Formations.empty());
}

TEST_F(FormationEditorTest, SavedThroughTheDialogAndLoadedBackEqual)
{
    Slide(200);
    Command(IDC_FED_CIRCLE);
    Click(10.0f, -20.0f);
    Command(IDC_FED_SAVE);
    // A failed ASSERT inside the helper only returns from the helper, so this wrapper is needed to
    // stop the test as well. A null from the cast is caught there before it is used.
    ASSERT_NO_FATAL_FAILURE(filedialogsteps::ConfirmTypedName(
        dynamic_cast<CUnitDesignFileDialog*>(Editor()->FindChild(IDC_FED_SAVENOTICE)), "wedge"));
    CFormation* f = Editor()->m_pCurrent;
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->bSaved);
    EXPECT_EQ(f->strName, "wedge");
    ASSERT_EQ(FormationNameList::Names().size(), 1u);
    EXPECT_EQ(FormationNameList::Names()[0], "wedge");
    // The file is read separately from the editor, so an error made alike in saving and loading
    // cannot hide itself.
    CFormationFile file;
    ASSERT_TRUE(file.Read("wedge"));
    EXPECT_FLOAT_EQ(file.fScale, 0.5f);
    ASSERT_EQ(file.records.size(), 1u);
    // A copy is taken, since the slide below rescales the shape: at scale 1 the x of 10 becomes 10
    // * 0.5 = 5. Only a real load can bring back 10, together with scale 0.5 and slider position
    // 200.
    const FormationShapeRecord saved = f->shapes[0].record;

    Slide(100);
    Command(IDC_FED_LOAD);
    ASSERT_NO_FATAL_FAILURE(filedialogsteps::ConfirmListedName(
        dynamic_cast<CUnitDesignFileDialog*>(Editor()->FindChild(IDC_FED_LOADNOTICE)), "wedge"));
    CFormation* g = Editor()->m_pCurrent;
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->shapes.size(), 1u);
    EXPECT_FLOAT_EQ(g->shapes[0].record.x, saved.x);
    EXPECT_FLOAT_EQ(g->shapes[0].record.y, saved.y);
    EXPECT_FLOAT_EQ(g->shapes[0].record.fSizeFactor, saved.fSizeFactor);
    EXPECT_FLOAT_EQ(Editor()->m_fScale, 0.5f);
    EXPECT_EQ(static_cast<CDDRangeControl*>(Editor()->FindChild(IDC_FED_SLIDER))->GetPos(), 200);
    EXPECT_TRUE(g_Formations.empty());
}

TEST_F(FormationEditorTest, LibraryButtonsTakeIdsInOrderAndChooseTheirFormation)
{
    for (const char* psz : {"a", "b", "c", "d"}) {
        auto* p = new CFormation();
        p->SetName(psz);
        g_Formations.push_back(p);
    }
    // This first call creates the editor, so the formations pushed above must already be there for
    // it to give them ids. The library owns them and FreeFormations clears them in TearDown.
    CFormationEditor* e = Editor();
    ASSERT_EQ(e->m_ListIds.size(), 4u);
    EXPECT_EQ(g_Formations[0]->nId, IDC_FED_FIRSTLIST);
    EXPECT_EQ(g_Formations[3]->nId, IDC_FED_FIRSTLIST + 3);
    // Every shown button lies inside the panel.
    for (int i = 0; i < 4; ++i) {
        CDDWindow* b = e->FindChild(IDC_FED_FIRSTLIST + i);
        ASSERT_NE(b, nullptr);
        // Buttons that do not fit may be hidden, so only visible ones are measured. Their right
        // edge is compared with the panel's width, not its screen position, as child rectangles
        // count from the panel's corner.
        if (!(b->m_dwStyle & WS_VISIBLE)) continue;
        EXPECT_LE(b->m_rcWindow.right, e->m_rcWindow.right - e->m_rcWindow.left) << i;
    }
    Command(IDC_FED_FIRSTLIST + 2);
    EXPECT_EQ(e->m_pCurrent, g_Formations[2]);
    // The last id of the range has no formation behind it here, and pressing it must clear the
    // current one, not keep the old choice.
    Command(IDC_FED_LASTLIST);
    EXPECT_EQ(e->m_pCurrent, nullptr);
}

TEST(FormationThumbnail, CoincidentPointsAndFarShapesDrawWithoutDividingByZero)
{
    CFormation f;
    FormationShapeRecord r;
    r.nKind = SHAPE_CIRCLE;
    // Scale 0 collapses all the circle's points into one, so the extent the thumbnail would divide
    // by is zero. Each point must then land on pixel (12, 12).
    r.fScaleX = r.fScaleY = 0.0f;
    f.records.push_back(r);
    f.BuildShapes();
    ASSERT_FALSE(f.shapes.empty());
    for (const auto& [x, y] : f.ThumbnailPixels()) {
        EXPECT_EQ(x, 12);
        EXPECT_EQ(y, 12);
    }
    CFormation g;
    // The same record at full size has a real extent, and its pixels must stay within 5 to 18 on
    // both axes.
    r.fScaleX = r.fScaleY = 1.0f;
    g.records.push_back(r);
    g.BuildShapes();
    const auto pixels = g.ThumbnailPixels();
    ASSERT_FALSE(pixels.empty());
    for (const auto& [x, y] : pixels) {
        EXPECT_GE(x, 5);
        EXPECT_LE(x, 18);
        EXPECT_GE(y, 5);
        EXPECT_LE(y, 18);
    }
}

} // namespace

namespace {

using namespace uitest;

// The canvas in edit mode: the grid, a Box and a chosen Circle turned by 30 degrees and
// stretched, with its handle frame.
TEST_F(FormationEditorTest, TheCanvasInEditModeShowsTheChosenShapeAndItsHandles)
{
    Editor()->Show();
    Command(IDC_FED_BOX);
    // The box is put well away from the origin, so that the click there in edit mode picks the
    // circle and not the box.
    Click(-60.0f, 45.0f);
    CFormationShape* s = CircleSelectedInEditMode();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->nKind, SHAPE_CIRCLE);
    // Angle and stretch are set on the formation directly, so the picture does not depend on how a
    // mouse drag rounds to pixels.
    Editor()->m_pCurrent->SetSelectedShapeAngle(30.0f);
    Editor()->m_pCurrent->SetSelectedShapeScale(1.5f, 1.0f);
    CFormationCanvas* c = Editor()->m_pCanvas;
    // The canvas is drawn explicitly before the comparison, since its surface is read straight
    // away and must hold the edits made above.
    c->Draw(true);
    guitest::ExpectPicture(c->m_Surface.m_lpSurface, {0, 0, CFormationCanvas::kWidth, CFormationCanvas::kHeight},
                           "formation_canvas_edit");
}

} // namespace

} // namespace formationeditortest
