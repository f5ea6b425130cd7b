/*
 * Runs the formation editor panel: the player's clicks and drags on a small canvas become edits of
 * one current formation. The constructor builds the controls, WndProc turns their commands into
 * mode changes, file actions and edits, and the canvas handles the mouse by the editor's current
 * mode. Both classes work on the editor's m_pCurrent, m_nMode and m_fScale, and coordinates pass
 * through PixelToPoint and PointToPixel on their way between screen and formation. A current
 * formation found in g_Formations belongs to that library; one outside it belongs to the editor,
 * which must delete it or hand it over before dropping the pointer.
 */
#include "plans/FormationEditor.h"

#include "plans/Formation.h"
#include "plans/FormationFiles.h"

#include "gui/DDComboBox.h"
#include "gui/DDControls.h"
#include "gui/RangeControls.h"
#include "gui/TiledPanel.h"
#include "interface/InterfaceKinds.h"
#include "interface/ObjectIdList.h"
#include "interface/UnitDesignFileDialog.h"
#include "movement/Octagonal.h"
#include "shell/GameText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "win/gdi.h"

namespace {

// COLORREF holds its bytes as 0x00BBGGRR, so 0xE6FF5C is red 0x5C, green 0xFF, blue 0xE6, and
// kLeaderColour 0x0000FF below is pure red.
constexpr COLORREF kPointColour = 0xE6FF5C;
constexpr COLORREF kPreviewColour = 0xA2BE01;
constexpr COLORREF kSelectedColour = 0xC8FF00;
constexpr COLORREF kSlotColour = 0xFFFFFF;
constexpr COLORREF kLeaderColour = 0x0000FF;
constexpr COLORREF kCanvasText = 0xFFFFFF;
constexpr COLORREF kCanvasBack = 0x020E12;
constexpr float kRadiansToDegrees = 57.29578f;
// Distance from a handle's centre that still counts as a hit at scale 1; Hits multiplies it by the
// shape's larger scale.
constexpr float kHandleReach = 7.0f;
// Equals the unscaled x and y of the scale handle's centre in CShapeHandles, so dragging the
// handle to its own place gives scale 1. The two must change together.
constexpr float kScaleHandleBase = 25.0f;
constexpr int kThumbnailSide = 24;
constexpr int kAskSaveDialog = 204;
constexpr uint32_t kTopButtonStyle = 0x10000085;
constexpr uint32_t kPictureButtonStyle = 0x10000080;
constexpr int kListFont = 4;
constexpr int kListHighlightFont = 5;

// One push button: its rectangle in pixels from the frame offset, its picture and the number of
// its tool tip text.
struct ButtonRow {
    int nId;
    int left, top, right, bottom;
    const char* pszBitmap;
    int nTip;  // text number, -1: "V"
};
constexpr ButtonRow kButtons[] = {
    {IDC_FED_NEW, 56, 0, 84, 28, "new.bmp", 184},
    {IDC_FED_APPLY, 0, 35, 160, 67, "finishi.bmp", 185},
    {IDC_FED_PREVIEW, 0, 78, 24, 102, "showsel.bmp", 186},
    {IDC_FED_DELETE, 0, 133, 24, 157, "delsel.bmp", 187},
    {IDC_FED_CIRCLE, 24, 133, 48, 157, "circbut.bmp", 188},
    {IDC_FED_CRESCENT, 48, 133, 72, 157, "cresbut.bmp", 189},
    {IDC_FED_LINE, 72, 133, 96, 157, "linebut.bmp", 190},
    {IDC_FED_BOX, 96, 133, 120, 157, "boxbut.bmp", 191},
    {IDC_FED_V, 120, 133, 144, 157, "vbut.bmp", -1},
};

// One combo box of the selected shape's settings. Its entries are the game texts from nFirstText
// to nLastText inclusive, so 192 to 197 gives six entries.
struct SettingList {
    int nId;
    int top;
    int nFirstText, nLastText;
};
// Row i edits anSettings[i], and WndProc finds that index by subtracting IDC_FED_SETTING1 from the
// control id, so the rows and their ids must stay in step. The chosen entry's index is what a
// record stores, so reordering the texts changes what saved files select.
constexpr SettingList kSettingLists[3] = {
    {IDC_FED_SETTING1, 78, 192, 197},
    {IDC_FED_SETTING2, 92, 198, 202},
    {IDC_FED_SETTING3, 106, 203, 209},
};

// The library's buttons fill the free corner right of the file buttons.
constexpr int kListButtonLeft = 88;
constexpr int kListButtonTop = 2;
// Three buttons 24 pixels wide starting at 88 end at 160, level with the right edge of the Apply
// button.
constexpr int kListButtonsShown = 3;

void SliderLeftPart(DDPartInfo* p) { ui::SetPartPicture(p, "smscrl.bmp", 24, 8); }
void SliderRightPart(DDPartInfo* p) { ui::SetPartPicture(p, "smscrr.bmp", 24, 8); }
void SliderThumbPart(DDPartInfo* p) { ui::SetPartPicture(p, "smscrbtnlr.bmp", 24, 8); }

void Line(HDC hdc, POINT a, POINT b)
{
    MoveToEx(hdc, a.x, a.y, nullptr);
    LineTo(hdc, b.x, b.y);
}

// Draws the hollow outline of a 5 by 5 pixel square centred on c, leaving the pixels inside as
// they are.
void Square(HDC hdc, POINT c, COLORREF colour)
{
    for (int d = -2; d <= 2; ++d) {
        SetPixel(hdc, c.x + d, c.y - 2, colour);
        SetPixel(hdc, c.x + d, c.y + 2, colour);
        SetPixel(hdc, c.x - 2, c.y + d, colour);
        SetPixel(hdc, c.x + 2, c.y + d, colour);
    }
}

// Decides ownership by pointer identity: a formation found here is left alone by the editor,
// another one is the editor's to delete.
bool InLibrary(const CFormation* p) { return std::find(g_Formations.begin(), g_Formations.end(), p) != g_Formations.end(); }

int SelectionCount() { return g_OwnSelection.GetCount(); }

} // namespace

// ---- the handle frame ------------------------------------------------------------------------------

CShapeHandles::CShapeHandles()
{
    // The order follows the enum: the corners from 0, the rotate centre at 4 with its box from 5,
    // the scale centre at 9 with its box from 10. Each box surrounds its centre by 5 units, for
    // example (20, 20) to (30, 30) round (25, 25).
    const float kBase[kCount][2] = {{-30, -30}, {30, -30}, {-30, 30}, {30, 30}, {0, -25}, {-5, -30}, {5, -30},
                                    {-5, -20},  {5, -20},  {25, 25},  {20, 20}, {20, 30}, {30, 20},  {30, 30}};
    // The turned point starts equal to the base point, which fits the default scale of 1 and angle
    // of 0.
    for (int i = 0; i < kCount; ++i) aPoints[i] = {kBase[i][0], kBase[i][1], kBase[i][0], kBase[i][1]};
}

// Scaling comes before turning, so the two scales act along the shape's own axes. The results are
// offsets from the shape's position, not formation coordinates: at angle 0 and scale 2 the rotate
// centre (0, -25) becomes (0, -50).
void CShapeHandles::Take(const CFormationShape& shape)
{
    x = shape.record.x;
    y = shape.record.y;
    fAngle = shape.record.fAngle;
    fScaleX = shape.record.fScaleX;
    fScaleY = shape.record.fScaleY;
    for (Point& p : aPoints) {
        const ShapePoint t = TurnFormationPoint(p.bx * fScaleX, p.by * fScaleY, fAngle);
        p.tx = t.x;
        p.ty = t.y;
    }
}

// Tests against the frame as Take last left it, which the canvas does while drawing, so a hit
// refers to the handles the player last saw.
bool CShapeHandles::Hits(int nCentre, float fx, float fy) const
{
    const float cx = x + aPoints[nCentre].tx, cy = y + aPoints[nCentre].ty;
    // The pointer is cut to whole units first, 24.9 to 24. The reach grows with the larger scale:
    // 7 units at scale 1, 14 when either axis is at 2.
    return OctagonalLength(float(int(fx)) - cx, float(int(fy)) - cy) < kHandleReach * std::max(fScaleX, fScaleY);
}

// ---- the canvas ------------------------------------------------------------------------------------

CFormationCanvas::CFormationCanvas(CFormationEditor* pEditor, int left, int top) : m_pEditor(pEditor)
{
    SetRect(left, top, left + kWidth, top + kHeight, true, false);
    SetId(IDC_FED_CANVAS);
    SetColors(kCanvasText, kCanvasBack);
    m_dwStyle = WS_VISIBLE;
}

// Subtracts the centre, then divides by the scale: at scale 2 the canvas pixel x = 99 gives (99 -
// 79) / 2 = 10. The scale must not be zero, which OnSlider and LoadFromFile see to.
void CFormationCanvas::PixelToPoint(int px, int py, float* pX, float* pY) const
{
    *pX = (float(px) - m_pEditor->m_fCentreX) / m_pEditor->m_fScale;
    *pY = (float(py) - m_pEditor->m_fCentreY) / m_pEditor->m_fScale;
}

// Inverse of PixelToPoint apart from the dropped fraction: at scale 2 the point x = 10 gives 10 *
// 2 + 79 = 99.
POINT CFormationCanvas::PointToPixel(float x, float y) const
{
    const float s = m_pEditor->m_fScale;
    return {LONG(x * s + m_pEditor->m_fCentreX), LONG(y * s + m_pEditor->m_fCentreY)};
}

// Paints in layers, later ones on top: grid, formation, slots, tool preview, selected shape with
// its handles. It also refreshes m_Handles, on which Rotate and Scale base their hit tests.
void CFormationCanvas::DrawContents()
{
    HDC hdc = GetDC();
    if (!hdc) return;
    const CFormationEditor& e = *m_pEditor;
    HPEN grid = CreatePen(PS_SOLID, 1, CFormationEditor::kGridColour);
    HGDIOBJ old = SelectObject(hdc, grid);
    // Eleven lines each way, 20 units apart, run from -100 to 100 with the default grid bounds.
    // They go through PointToPixel and so shrink and grow with the zoom.
    for (int i = 0; i <= 10; ++i) {
        const float f = e.m_fGridLeft + 20.0f * float(i);
        Line(hdc, PointToPixel(f, e.m_fGridTop), PointToPixel(f, e.m_fGridBottom));
        const float g = e.m_fGridTop + 20.0f * float(i);
        Line(hdc, PointToPixel(e.m_fGridLeft, g), PointToPixel(e.m_fGridRight, g));
    }
    if (const CFormation* f = e.m_pCurrent) {
        // Just the third, sixth, ninth point and so on of each shape is drawn, which makes a
        // sparse outline; the selected shape gets all its points further down.
        for (const CFormationShape& shape : f->shapes)
            for (size_t i = 2; i < shape.points.size(); i += 3) {
                const POINT p = PointToPixel(shape.points[i].x, shape.points[i].y);
                SetPixel(hdc, p.x, p.y, kPointColour);
            }
        // Slots are drawn in preview mode alone, with the leader's square in its own colour.
        if (e.m_nMode == FEM_PREVIEW)
            for (size_t i = 0; i < f->slots.size(); ++i)
                Square(hdc, PointToPixel(f->slots[i].x, f->slots[i].y),
                       int(i) == f->nLeaderSlot ? kLeaderColour : kSlotColour);
    }
    m_pSeenPrototype = e.m_pToolPrototype;
    // The preview follows the mouse in canvas pixels: the prototype's points are added to the
    // mouse position without the editor scale.
    if (e.m_nMode == FEM_PLACE && e.m_pToolPrototype && !e.m_bFreePointTool)
        for (const ShapePoint& p : e.m_pToolPrototype->points)
            SetPixel(hdc, m_nMouseX + int(p.x), m_nMouseY + int(p.y), kPreviewColour);
    if (e.m_nMode == FEM_EDIT && e.m_pCurrent && e.m_pCurrent->SelectedShape()) {
        const CFormationShape& shape = *e.m_pCurrent->SelectedShape();
        for (const ShapePoint& p : shape.points) {
            const POINT q = PointToPixel(p.x, p.y);
            SetPixel(hdc, q.x, q.y, kSelectedColour);
        }
        // Must come before the lambda below is called, since it reads the turned points that Take
        // computes.
        m_Handles.Take(shape);
        auto at = [&](int i) { return PointToPixel(m_Handles.x + m_Handles.aPoints[i].tx, m_Handles.y + m_Handles.aPoints[i].ty); };
        // Polyline does not close a figure, so the first corner is repeated as the fifth point.
        auto loop = [&](int a, int b, int c, int d) {
            const POINT pts[5] = {at(a), at(b), at(c), at(d), at(a)};
            Polyline(hdc, pts, 5);
        };
        // Corners in the order (-30,-30), (30,-30), (30,30), (-30,30).
        loop(CShapeHandles::kCorner, CShapeHandles::kCorner + 1, CShapeHandles::kCorner + 3, CShapeHandles::kCorner + 2);
        HPEN dotted = CreatePen(PS_DOT, 1, CFormationEditor::kHandleColour);
        SelectObject(hdc, dotted);
        const int r = CShapeHandles::kRotateBox, s = CShapeHandles::kScaleBox;
        loop(r, r + 1, r + 3, r + 2);
        loop(s, s + 1, s + 3, s + 2);
        // GDI does not delete a pen that is still selected, so the grid pen goes back into the DC
        // before the dotted one is deleted.
        SelectObject(hdc, grid);
        DeleteObject(dotted);
    }
    // The DC gets its first pen back for the same reason, and this has to happen before the DC is
    // released.
    SelectObject(hdc, old);
    DeleteObject(grid);
    ReleaseDC(hdc);
}

void CFormationCanvas::Redraw() { Draw(true); }

// Handles the mouse itself and passes other messages to the base class. g_pCaptureWnd ties a press
// to its release, so a button released here after being pressed elsewhere does nothing.
LRESULT CFormationCanvas::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    const bool bMouse = msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP || msg == WM_RBUTTONDOWN ||
                        msg == WM_RBUTTONUP;
    if (!bMouse) return CDDWindow::WndProc(msg, wParam, lParam);
    const RECT r = GetScreenRect();
    // The low and high words of lParam hold the mouse position; taking off the window's screen
    // corner makes it relative to the canvas, as PixelToPoint expects.
    m_nMouseX = int(uint32_t(lParam) & 0xFFFF) - r.left;
    m_nMouseY = int((uint32_t(lParam) >> 16) & 0xFFFF) - r.top;
    CFormationEditor& e = *m_pEditor;
    switch (msg) {
    case WM_LBUTTONDOWN:
        OnLeftDown();
        // The press position is the starting point for the first drag step; without it the shape
        // would jump by the distance from an older position.
        m_nPrevX = m_nMouseX;
        m_nPrevY = m_nMouseY;
        g_pCaptureWnd = this;
        break;
    case WM_MOUSEMOVE:
        if (g_pCaptureWnd == this) OnDrag();
        // Redraws even without a drag, because in place mode the tool preview follows the pointer.
        Redraw();
        break;
    case WM_LBUTTONUP:
        if (g_pCaptureWnd == this) {
            // Ends the handle drag. While one of these flags is set, Rotate or Scale goes on
            // without the pointer being on its handle.
            e.m_bScaling = e.m_bRotating = false;
            g_pCaptureWnd = nullptr;
            Redraw();
        }
        break;
    case WM_RBUTTONDOWN:
        g_pCaptureWnd = this;
        break;
    case WM_RBUTTONUP:
        if (g_pCaptureWnd == this) {
            g_pCaptureWnd = nullptr;
            // The right button switches from editing to placing, and from any other mode to
            // editing.
            e.SetMode(e.m_nMode == FEM_EDIT ? FEM_PLACE : FEM_EDIT);
            Redraw();
        }
        break;
    default:
        break;
    }
    return 1;
}

// A left press acts by mode: in edit mode it grabs a handle or selects a shape, in place mode it
// puts down the chosen tool's shape, in preview mode it sets the anchor.
void CFormationCanvas::OnLeftDown()
{
    CFormationEditor& e = *m_pEditor;
    float x, y;
    PixelToPoint(m_nMouseX, m_nMouseY, &x, &y);
    switch (e.m_nMode) {
    case FEM_EDIT:
        // Rotate and Scale are hit test and action in one, so a press on a handle already turns or
        // scales the shape. The rotate handle is tried first, and a selection is made just when
        // neither was hit.
        if (Rotate(x, y)) {
            e.m_bRotating = true;
            e.m_bScaling = false;
        } else if (Scale(x, y)) {
            e.m_bScaling = true;
            e.m_bRotating = false;
        } else {
            e.m_bScaling = e.m_bRotating = false;
            if (e.m_pCurrent) {
                e.m_pCurrent->SelectShapeAt(x, y);
                // The combo boxes have to show the values of the newly selected shape, or they
                // would still show those of the one before.
                if (const CFormationShape* p = e.m_pCurrent->SelectedShape()) e.ShowSettings(p);
            }
        }
        break;
    case FEM_PLACE:
        if (e.m_bFreePointTool) {
            if (!e.m_pCurrent) e.StartNew();
            e.m_pCurrent->bSaved = false;
        } else {
            PlaceShape(x, y);
        }
        break;
    case FEM_PREVIEW:
        if (e.m_pCurrent) e.m_pCurrent->SetAnchor(x, y);
        break;
    default:
        break;
    }
    Redraw();
}

// Continues what OnLeftDown began. Rotating and scaling use the pointer's absolute position, while
// moving adds up small differences.
void CFormationCanvas::OnDrag()
{
    CFormationEditor& e = *m_pEditor;
    if (e.m_nMode != FEM_EDIT) return;
    float x, y;
    PixelToPoint(m_nMouseX, m_nMouseY, &x, &y);
    if (e.m_bScaling) {
        Scale(x, y);
    } else if (e.m_bRotating) {
        Rotate(x, y);
    } else if (e.m_pCurrent) {
        // Pixels are divided by the scale to get formation units: at scale 0.5 a move of 10 pixels
        // shifts the shape by 20 units.
        e.m_pCurrent->MoveSelectedShape(float(m_nMouseX - m_nPrevX) / e.m_fScale, float(m_nMouseY - m_nPrevY) / e.m_fScale);
        // Makes the next step count from here, so that no distance is added twice.
        m_nPrevX = m_nMouseX;
        m_nPrevY = m_nMouseY;
    }
}

// Puts a copy of the tool's prototype at the point, starting a new formation when there is none.
void CFormationCanvas::PlaceShape(float x, float y)
{
    CFormationEditor& e = *m_pEditor;
    if (!e.m_pCurrent) e.StartNew();
    if (e.m_bFreePointTool || !e.m_pToolPrototype) return;
    CFormation& f = *e.m_pCurrent;
    FormationShapeRecord record;
    record.nKind = e.m_pToolPrototype->nKind;
    record.x = x;
    record.y = y;
    // The reciprocal of the zoom at the moment of placing: 2 at a scale of 0.5.
    record.fSizeFactor = 1.0f / e.m_fScale;
    // A record and a shape are appended in the same call, which keeps the two lists in the same
    // order.
    f.records.push_back(record);
    f.bSaved = false;
    CFormationShape shape;
    shape.Translate(*e.m_pToolPrototype, x, y, e.m_fScale);
    // Set after Translate, so the shape ends up with exactly the values that went into the
    // formation's records.
    shape.record = record;
    f.shapes.push_back(std::move(shape));
}

// Returns whether the press or drag belongs to the rotate handle. Once m_bRotating is set the
// pointer may leave the handle and the shape still turns.
bool CFormationCanvas::Rotate(float x, float y)
{
    CFormationEditor& e = *m_pEditor;
    if (!m_Handles.Hits(CShapeHandles::kRotateCentre, x, y) && !e.m_bRotating) return false;
    // The arguments are arranged so that 0 degrees points up the canvas and the angle grows
    // clockwise: a pointer straight to the right gives 90.
    float a = std::atan2(x - m_Handles.x, m_Handles.y - y) * kRadiansToDegrees;
    // atan2 returns -180 to 180 degrees, and adding 360 moves the left half up: a pointer straight
    // to the left gives -90, which becomes 270.
    if (a < 0.0f) a += 360.0f;
    if (e.m_pCurrent) e.m_pCurrent->SetSelectedShapeAngle(a);
    return true;
}

// Works like Rotate, with m_bScaling keeping the drag going once the pointer has left the handle.
bool CFormationCanvas::Scale(float x, float y)
{
    CFormationEditor& e = *m_pEditor;
    if (!m_Handles.Hits(CShapeHandles::kScaleCentre, x, y) && !e.m_bScaling) return false;
    CFormationShape* p = e.m_pCurrent ? e.m_pCurrent->SelectedShape() : nullptr;
    if (!p) return true;
    // Turning the offset back by the shape's angle measures the pointer along the shape's own
    // axes, so both scales stay right for a turned shape.
    const ShapePoint d = TurnFormationPoint(x - p->record.x, y - p->record.y, -p->record.fAngle);
    // At angle 0 an offset of (50, 25) gives the scales 2 and 1, so width and height change
    // independently.
    e.m_pCurrent->SetSelectedShapeScale(d.x / kScaleHandleBase, d.y / kScaleHandleBase);
    return true;
}

// ---- the editor ------------------------------------------------------------------------------------

CFormationEditor::CFormationEditor()
{
    CreateRightPanel(IDC_FED_PANEL, kFormationEditorTab);
    const POINT o = GetFrameOffset();
    auto* pLoad = new CDDCheckButton(o.x + 0, o.y + 0, o.x + 28, o.y + 28, "tabload.bmp", IDC_FED_LOAD, kTopButtonStyle);
    pLoad->SetToolTipText(GetGameText(182));
    AddChild(pLoad);
    auto* pSave = new CDDCheckButton(o.x + 28, o.y + 0, o.x + 56, o.y + 28, "tabsave.bmp", IDC_FED_SAVE, kTopButtonStyle);
    pSave->SetToolTipText(GetGameText(183));
    AddChild(pSave);
    for (const ButtonRow& b : kButtons) {
        auto* p = new CDDButton(o.x + b.left, o.y + b.top, o.x + b.right, o.y + b.bottom, b.pszBitmap, b.nId,
                                b.nId == IDC_FED_NEW ? kTopButtonStyle : kPictureButtonStyle);
        p->SetToolTipText(b.nTip < 0 ? "V" : GetGameText(b.nTip));
        AddChild(p);
    }
    for (const SettingList& l : kSettingLists) {
        auto* p = new CDDComboBox(o.x + 45, o.y + l.top, o.x + 155, o.y + l.top + 14, 60, l.nId, WS_VISIBLE);
        p->SetFonts(g_pDDFonts[kListFont], g_pDDFonts[kListHighlightFont]);
        if (CDDListBox* pList = p->GetList()) pList->SetFonts(g_pDDFonts[kListFont], g_pDDFonts[kListHighlightFont]);
        for (int t = l.nFirstText; t <= l.nLastText; ++t) p->AddString("%s", GetGameText(t));
        p->SetCurSel(0);
        // Hidden here directly, because the SetMode(FEM_IDLE) below finds the mode already idle
        // and returns before it touches the lists.
        p->m_dwStyle &= ~WS_VISIBLE;
        AddChild(p);
    }
    m_pCanvas = new CFormationCanvas(this, o.x + 0, o.y + 158);
    AddChild(m_pCanvas);
    auto* pWidth = new CDDStatic(o.x + 0, o.y + 158, o.x + 60, o.y + 178, "200.0 m", WS_VISIBLE);
    pWidth->SetId(IDC_FED_WIDTH);
    pWidth->SetFonts(g_pDDFonts[kListFont], g_pDDFonts[kListFont]);
    pWidth->SetColors(kCanvasText, kCanvasBack);
    AddChild(pWidth);
    // These part functions are globals, so they are swapped just for building this one slider and
    // put back straight after; otherwise the small pictures would stay set for scroll bars built
    // later.
    g_pfnScrollUpPart = SliderLeftPart;
    g_pfnScrollDownPart = SliderRightPart;
    g_pfnScrollBoxPart = SliderThumbPart;
    auto* pSlider = new CDDScrollBar(o.x + 0, o.y + 296, o.x + 158, o.y + 304, IDC_FED_SLIDER, 0x10000000);
    g_pfnScrollUpPart = GetDefaultScrollUpPart;
    g_pfnScrollDownPart = GetDefaultScrollDownPart;
    g_pfnScrollBoxPart = GetDefaultScrollBoxPart;
    pSlider->SetBackgroundImage("scrollBar.bmp", 0, 0);
    // OnSlider turns a position into the scale 100 / position, so this range spans scale 2 at 50
    // down to 0.2 at 500. The starting position 100 matches the initial m_fScale of 1.
    pSlider->SetRange(50, 500);
    pSlider->SetPos(100);
    AddChild(pSlider);
    SetMode(FEM_IDLE);
    // Formations already in the library get their buttons now; later ones get theirs through
    // CloseCurrent.
    for (CFormation* p : g_Formations) AddListButton(p);
    m_dwPanelFlags |= IWF_SETSVISIBLE;
    m_dwStyle &= ~WS_VISIBLE;
    DeferPresent();
}

CFormationEditor::~CFormationEditor()
{
    // The current formation is the library's or goes with the panel.
    if (m_pCurrent && !InLibrary(m_pCurrent)) delete m_pCurrent;
}

// Overwrites m_pCurrent without freeing it, so callers must have closed or deleted the old
// formation first. An empty formation counts as saved, so closing it untouched asks nothing.
void CFormationEditor::StartNew()
{
    m_pCurrent = new CFormation();
    m_pCurrent->bSaved = true;
}

// The setting lists are visible in edit mode alone. Setting the mode that is already active
// changes and redraws nothing.
void CFormationEditor::SetMode(int nMode)
{
    const int nOld = m_nMode;
    m_nMode = nMode;
    if (nOld == nMode) return;
    const bool bShow = nMode == FEM_EDIT;
    for (const SettingList& l : kSettingLists) SetWindowVisible(FindChild(l.nId), bShow);
    RedrawPanel();
}

void CFormationEditor::ShowSettings(const CFormationShape* pShape)
{
    for (int i = 0; i < 3; ++i)
        if (CDDWindow* w = FindChild(kSettingLists[i].nId)) {
            auto* p = static_cast<CDDComboBox*>(w);
            const int n = pShape->record.anSettings[i];
            // A stored value outside the list's entries, which a file can contain, leaves the
            // list's selection as it was.
            if (n >= 0 && n < p->GetCount()) p->SetCurSel(n);
        }
}

void CFormationEditor::RedrawPanel()
{
    if (IsShown()) Draw(true);
}

void CFormationEditor::RecomputeSlots()
{
    if (m_pCurrent) m_pCurrent->ComputeSlots(SelectionCount());
}

void CFormationEditor::AddListButton(CFormation* pFormation)
{
    if (!pFormation) return;
    // The id doubles as the button's command id, by which WndProc finds the formation again when
    // the button is pressed.
    pFormation->nId = m_nNextListId++;
    m_ListIds.push_back(pFormation->nId);
    const int nIndex = int(m_ListIds.size()) - 1;
    const POINT o = GetFrameOffset();
    const int left = o.x + kListButtonLeft + kThumbnailSide * nIndex;
    auto* p = new CDDButton(left, o.y + kListButtonTop, left + kThumbnailSide, o.y + kListButtonTop + kThumbnailSide, "",
                            pFormation->nId, kPictureButtonStyle);
    CSysMemSurface thumbnail;
    // If the surface cannot be made the button simply has no picture; it still gets its tool tip
    // and id.
    if (thumbnail.Create(kThumbnailSide, kThumbnailSide)) {
        thumbnail.Fill(kCanvasBack);
        if (HDC hdc = thumbnail.GetDC()) {
            for (const auto& [x, y] : pFormation->ThumbnailPixels()) SetPixel(hdc, x, y, kPointColour);
            thumbnail.ReleaseDC(hdc);
        }
        p->SetImageFromSurface(thumbnail, kThumbnailSide, kThumbnailSide);
        thumbnail.Release();
    }
    p->SetToolTipText(pFormation->strName.c_str());
    // Only so many fit beside the file buttons; the others keep their ids and stay hidden.
    if (nIndex >= kListButtonsShown) p->m_dwStyle &= ~WS_VISIBLE;
    AddChild(p);
}

// A dialog that cannot be created counts as No.
bool CFormationEditor::AskSaveChanges()
{
    CTiledPanel dialog;
    if (!dialog.CreateFromTemplateId(kAskSaveDialog)) return false;
    return dialog.DoModal() == 1;
}

// Returns the file dialog with that id, or nullptr if there is none, the child is of another type
// or the dialog is already closed.
CUnitDesignFileDialog* CFormationEditor::OpenDialog(int nId)
{
    auto* p = dynamic_cast<CUnitDesignFileDialog*>(FindChild(nId));
    return p && !(p->m_dwState & DDWS_CLOSED) ? p : nullptr;
}

// Leaves m_pCurrent null in each case. A library formation is merely let go; one outside the
// library is either handed to g_Formations or deleted.
void CFormationEditor::CloseCurrent()
{
    if (!m_pCurrent) return;
    if (!InLibrary(m_pCurrent)) {
        // The order of the conditions matters: the player is asked only about unsaved changes, and
        // SaveCurrent runs only after a Yes. On success g_Formations becomes the owner and the
        // formation gets its button.
        if (!m_pCurrent->bSaved && AskSaveChanges() && SaveCurrent()) {
            g_Formations.push_back(m_pCurrent);
            AddListButton(m_pCurrent);
        } else {
            delete m_pCurrent;
        }
        m_pCurrent = nullptr;
        RedrawPanel();
        return;
    }
    if (!m_pCurrent->bSaved && AskSaveChanges()) SaveCurrent();
    m_pCurrent = nullptr;
}

// Takes the name from the open save dialog, so it does nothing and returns 0 once that dialog is
// closed or when there is no current formation.
int CFormationEditor::SaveCurrent()
{
    CUnitDesignFileDialog* pDialog = OpenDialog(IDC_FED_SAVENOTICE);
    if (!m_pCurrent || !pDialog) return 0;
    const char* pszName = pDialog->GetChosenName();
    CFormationFile file;
    // Records come from the shapes, not from the formation's own list, because the setting lists
    // write their changes into the shape's record.
    for (const CFormationShape& s : m_pCurrent->shapes) file.records.push_back(s.record);
    file.fAnchorX = m_pCurrent->fAnchorX;
    file.fAnchorY = m_pCurrent->fAnchorY;
    file.fScale = m_fScale;
    file.Write(pszName);
    // AddName ignores a name already listed, so saving again under the same name leaves one entry.
    FormationNameList::AddName(pszName);
    FormationNameList::Write();
    m_pCurrent->SetName(pszName);
    m_pCurrent->bSaved = true;
    return 1;
}

void CFormationEditor::LoadFromFile()
{
    CUnitDesignFileDialog* pDialog = OpenDialog(IDC_FED_LOADNOTICE);
    if (!pDialog) {
        RedrawPanel();
        return;
    }
    // StartNew is about to overwrite the pointer, so a formation the library does not own is
    // deleted first.
    if (m_pCurrent && !InLibrary(m_pCurrent)) delete m_pCurrent;
    StartNew();
    // Stays in force if the file cannot be read, in which case the new empty formation remains
    // current.
    m_fScale = 1.0f;
    CFormationFile file;
    if (file.Read(pDialog->GetChosenName())) {
        FillFormationFromFile(m_pCurrent, file);
        m_pCurrent->SetName(pDialog->GetChosenName());
        m_fScale = file.fScale;
    }
    // Guards the division below and those in PixelToPoint against a zero, negative or non-finite
    // scale.
    if (!(std::isfinite(m_fScale) && m_fScale > 0.0f)) m_fScale = 1.0f;
    // Inverse of the formula in OnSlider: a scale of 0.5 puts the slider at 200.
    if (CDDWindow* p = FindChild(IDC_FED_SLIDER)) static_cast<CDDRangeControl*>(p)->SetPos(int(100.0f / m_fScale));
    RedrawPanel();
}

// Clears the free point flag, since a left click places no prototype while it is set. The canvas
// is drawn last, when the new prototype is known.
void CFormationEditor::ChooseTool(const char* pszName)
{
    m_bFreePointTool = false;
    SetMode(FEM_PLACE);
    m_pToolPrototype = FindPrototypeByName(pszName);
    m_pCanvas->Draw(true);
}

// Moving from 100 to 200 changes the scale from 1 to 0.5, shows 400.0 m and rescales the formation
// by 1 / 0.5 = 2. Positions of zero or less are ignored, as they would break the division.
void CFormationEditor::OnSlider(int nPos)
{
    if (nPos <= 0) return;
    const float fOld = m_fScale;
    m_fScale = 100.0f / float(nPos);
    char sz[32];
    std::snprintf(sz, sizeof(sz), "%6.1f m", 200.0f / m_fScale);
    if (CDDWindow* p = FindChild(IDC_FED_WIDTH)) p->SetText(sz);
    if (m_pCurrent) {
        m_pCurrent->Rescale(fOld / m_fScale);
        // Follows the rescale so that the slots are computed from the shapes' new state.
        RecomputeSlots();
    }
    RedrawPanel();
}

void CFormationEditor::OpenFileDialog(bool bSave)
{
    // An open dialog is cancelled (it gives the panel's controls back) and goes at once, so
    // that the new one is the only one of its id.
    for (int nId : {IDC_FED_SAVENOTICE, IDC_FED_LOADNOTICE})
        if (CUnitDesignFileDialog* p = OpenDialog(nId)) {
            p->WndProc(WM_COMMAND, WPARAM(IDC_UDF_CANCEL), 0);
            // Taken off the panel before the delete, so that FindChild cannot return a freed
            // window.
            RemoveChild(p);
            delete p;
        }
    // The dialog adds itself to the panel.
    new CUnitDesignFileDialog(this, false, bSave ? IDC_FED_SAVENOTICE : IDC_FED_LOADNOTICE, bSave, true,
                              GetGameText(bSave ? 183 : 182), "frm", "", "");
}

// Code 1 carries out the save or load and then closes the dialog, code 2 just closes it; other
// codes are ignored.
void CFormationEditor::EndFileDialog(int nNotice, int nCode)
{
    if (nCode != 1 && nCode != 2) return;
    if (nCode == 1) {
        if (nNotice == IDC_FED_SAVENOTICE) SaveCurrent();
        else LoadFromFile();
    }
    // Comes after the file action, because SaveCurrent and LoadFromFile read the name through
    // OpenDialog, which no longer returns a closed dialog.
    if (CUnitDesignFileDialog* p = OpenDialog(nNotice)) p->Close();
    const int nToggle = nNotice == IDC_FED_SAVENOTICE ? IDC_FED_SAVE : IDC_FED_LOAD;
    // Releases the Save or Load button, which would otherwise keep looking pressed.
    if (CDDWindow* p = FindChild(nToggle)) static_cast<CDDToggle*>(p)->SetCheck(0);
    RedrawPanel();
}

LRESULT CFormationEditor::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_HSCROLL) {
        // The slider is recognised by its window pointer in lParam, so another scroll bar's
        // message does not change the zoom. The base class gets the message in either case.
        if (CDDWindow* p = FindChild(IDC_FED_SLIDER); p && reinterpret_cast<CDDWindow*>(lParam) == p)
            OnSlider(static_cast<CDDRangeControl*>(p)->GetPos());
        return InterfaceToolWindow::WndProc(msg, wParam, lParam);
    }
    if (msg != WM_COMMAND) return InterfaceToolWindow::WndProc(msg, wParam, lParam);
    // WM_COMMAND carries the control id in the low word and the notification code in the high
    // word.
    const int nId = int(wParam & 0xFFFF);
    const int nCode = int((wParam >> 16) & 0xFFFF);
    switch (nId) {
    case IDC_FED_DELETE:
        if (m_pCurrent) {
            m_pCurrent->DeleteSelectedShape();
            m_pCanvas->Draw(true);
        }
        return 1;
    case IDC_FED_LINE: ChooseTool("Line"); return 1;
    case IDC_FED_CIRCLE: ChooseTool("Circle"); return 1;
    case IDC_FED_V: ChooseTool("V"); return 1;
    case IDC_FED_BOX: ChooseTool("Box"); return 1;
    case IDC_FED_CRESCENT: ChooseTool("Crescent"); return 1;
    case IDC_FED_APPLY:
        if (m_pCurrent) m_pCurrent->AssignUnits(g_OwnSelection);
        return 1;
    case IDC_FED_SAVENOTICE:
    case IDC_FED_LOADNOTICE: EndFileDialog(nId, nCode); return 1;
    case IDC_FED_NEW:
        if (m_pCurrent) {
            // Closing first settles what happens to the old formation, which StartNew would
            // otherwise lose.
            CloseCurrent();
            StartNew();
            m_pCanvas->Draw(true);
        }
        return 1;
    case IDC_FED_PREVIEW:
        if (m_pCurrent) {
            // The mode is set first, because the canvas draws slots in preview mode alone.
            SetMode(FEM_PREVIEW);
            // With fewer than two units selected the preview uses kNoUnits in place of the
            // selection count.
            m_pCurrent->ComputeSlots(SelectionCount() >= 2 ? SelectionCount() : CFormation::kNoUnits);
            m_pCanvas->Draw(true);
        }
        return 1;
    case IDC_FED_SETTING1:
    case IDC_FED_SETTING2:
    case IDC_FED_SETTING3:
        if (nCode == 9 && m_pCurrent)
            if (CFormationShape* s = m_pCurrent->SelectedShape())
                if (CDDWindow* w = FindChild(nId))
                    s->record.anSettings[nId - IDC_FED_SETTING1] = static_cast<CDDComboBox*>(w)->GetCurSel();
        return 1;
    case IDC_FED_SAVE:
    case IDC_FED_LOAD: OpenFileDialog(nId == IDC_FED_SAVE); return 1;
    default: break;
    }
    if (nId >= IDC_FED_FIRSTLIST && nId <= IDC_FED_LASTLIST) {
        // Runs before the search, as it resets m_pCurrent; an id that matches no formation
        // therefore leaves none current.
        CloseCurrent();
        for (CFormation* p : g_Formations)
            if (p->nId == nId) m_pCurrent = p;
        // Drops a shape selection left from an earlier visit, so no handle frame appears on
        // opening.
        if (m_pCurrent) m_pCurrent->nSelectedShape = -1;
        Show();
        RedrawPanel();
        return 1;
    }
    return InterfaceToolWindow::WndProc(msg, wParam, lParam);
}

// Notices a changed selection by comparing its first id and its count with the last ones seen; an
// empty selection has first id -1. Slots are recomputed in preview mode alone, and just on a
// change, not on each update.
void CFormationEditor::Update()
{
    const int nCount = SelectionCount();
    const int nFirst = nCount > 0 ? int(g_OwnSelection.First()) : -1;
    if (nFirst != m_nSeenFirstId || nCount != m_nSeenCount) {
        m_nSeenFirstId = nFirst;
        m_nSeenCount = nCount;
        if (m_pCurrent && m_nMode == FEM_PREVIEW) {
            m_pCurrent->ComputeSlots(nCount);
            RedrawPanel();
        }
    }
    InterfaceToolWindow::Update();
}
