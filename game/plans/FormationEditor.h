// The formation editor: the match screen's right-hand panel (tab 11400) where the player draws
// formations from the five shapes on a canvas, previews their slots for his selection, saves
// and loads them as ".frm" files, picks one of the match's formations and puts his selected
// units into it.
#pragma once

#include "gui/InterfaceWindow.h"

#include <cstdint>
#include <vector>

class CFormation;
class CFormationShape;
class CFormationEditor;
class CUnitDesignFileDialog;

enum FormationEditorControl : int {
    IDC_FED_PANEL = 11400,
    IDC_FED_CANVAS = 11401,
    IDC_FED_DELETE = 11404,
    IDC_FED_LINE = 11406,
    IDC_FED_CIRCLE = 11407,
    IDC_FED_V = 11408,
    IDC_FED_BOX = 11409,
    IDC_FED_CRESCENT = 11410,
    IDC_FED_APPLY = 11415,
    IDC_FED_SAVENOTICE = 11416,
    IDC_FED_NEW = 11417,
    IDC_FED_LOADNOTICE = 11418,
    IDC_FED_PREVIEW = 11420,
    IDC_FED_SLIDER = 11433,
    IDC_FED_WIDTH = 11434,
    IDC_FED_SETTING1 = 11435,
    IDC_FED_SETTING2 = 11436,
    IDC_FED_SETTING3 = 11437,
    IDC_FED_SAVE = 11440,
    IDC_FED_LOAD = 11441,
    IDC_FED_FIRSTLIST = 11450,
    IDC_FED_LASTLIST = 11480,
};
constexpr int kFormationEditorTab = 10023;

enum FormationEditorMode : int {
    FEM_IDLE = 0,
    FEM_PLACE = 1,
    FEM_EDIT = 2,
    FEM_PREVIEW = 3,
};

// The handle frame drawn round the selected shape: four frame corners, the rotate handle's
// centre and box and the scale handle's centre and box, each scaled and turned with the shape.
struct CShapeHandles {
    enum : int { kCorner = 0, kRotateCentre = 4, kRotateBox = 5, kScaleCentre = 9, kScaleBox = 10, kCount = 14 };
    struct Point {
        float bx, by;  // the base point
        float tx, ty;  // the base point scaled and turned
    };
    CShapeHandles();
    // Takes the shape's position, angle and scale and turns every point.
    void Take(const CFormationShape& shape);
    // Whether the point (integral formation units) lies on the handle of that centre.
    bool Hits(int nCentre, float x, float y) const;

    float x = 0.0f, y = 0.0f, fAngle = 0.0f, fScaleX = 1.0f, fScaleY = 1.0f;
    Point aPoints[kCount];
};

// The drawing: 158 x 138 pixels, the formation's origin at (79, 69), the editor scale in
// pixels per unit.
class CFormationCanvas : public CDDWindow {
public:
    static constexpr int kWidth = 158;
    static constexpr int kHeight = 138;

    CFormationCanvas(CFormationEditor* pEditor, int left, int top);
    bool IsKindOf(const char* pszTypeName) const override { return DDTypeIs(pszTypeName, "CFormationCanvas"); }
    void DrawContents() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

    // The formation point of the canvas pixel, and back (toward zero).
    void PixelToPoint(int px, int py, float* px2, float* py2) const;
    POINT PointToPixel(float x, float y) const;

    CFormationEditor* m_pEditor;
    int m_nMouseX = 0, m_nMouseY = 0;
    int m_nPrevX = 0, m_nPrevY = 0;
    const CFormationShape* m_pSeenPrototype = nullptr;
    CShapeHandles m_Handles;

private:
    void OnLeftDown();
    void OnDrag();
    void PlaceShape(float x, float y);
    bool Rotate(float x, float y);
    bool Scale(float x, float y);
    void Redraw();
};

class CFormationEditor : public InterfaceToolWindow {
public:
    static constexpr COLORREF kGridColour = 0xB27E04;
    static constexpr COLORREF kHandleColour = 0xC8C8C8;

    CFormationEditor();
    ~CFormationEditor() override;
    bool IsKindOf(const char* pszTypeName) const override
    {
        return DDTypeIs(pszTypeName, "CFormationEditor") || InterfaceToolWindow::IsKindOf(pszTypeName);
    }
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Update() override;

    void SetMode(int nMode);
    // Gives the formation the next list id and a button with its thumbnail and name.
    void AddListButton(CFormation* pFormation);
    // The current formation stops being current (a new one is kept or dropped as the player
    // answers; one of the match's list stays there).
    void CloseCurrent();
    // Writes the current formation under the open save dialog's name: 1, else 0.
    int SaveCurrent();
    void LoadFromFile();
    // Asks whether the modified formation is saved (dialog 204): true for Yes.
    virtual bool AskSaveChanges();

    CFormation* m_pCurrent = nullptr;
    CFormationCanvas* m_pCanvas = nullptr;
    const CFormationShape* m_pToolPrototype = nullptr;
    float m_fScale = 1.0f;
    float m_fGridLeft = -100.0f, m_fGridRight = 100.0f, m_fGridTop = -100.0f, m_fGridBottom = 100.0f;
    float m_fCentreX = 79.0f, m_fCentreY = 69.0f;
    bool m_bFreePointTool = true;
    bool m_bScaling = false;
    bool m_bRotating = false;
    int m_nMode = FEM_IDLE;
    std::vector<int> m_ListIds;
    int m_nNextListId = IDC_FED_FIRSTLIST;
    int m_nSeenFirstId = -1;
    int m_nSeenCount = 0;

private:
    void ChooseTool(const char* pszName);
    void ShowSettings(const CFormationShape* pShape);
    void OnSlider(int nPos);
    void OpenFileDialog(bool bSave);
    CUnitDesignFileDialog* OpenDialog(int nId);
    void EndFileDialog(int nNotice, int nCode);
    void RecomputeSlots();
    void RedrawPanel();
    // The empty formation that becomes current when there is none.
    void StartNew();

    friend class CFormationCanvas;
};
