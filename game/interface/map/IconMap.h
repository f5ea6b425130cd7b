// The minimap: the landscape's thumbnail picture, stretched and scrolled by a zoom level, with
// the camera's field of view, the known resource sites, the units the local player may see
// and the known tunnels plotted over it as 6 x 6 pixel patterns, drawn with GDI into the
// window's picture. The mouse selects and orders units through it, turns the camera to a
// point and drags the map. The map window keeps one hidden for its screen rectangle and its
// thumbnail; the battle-plan editor's map view is built on the class.
#pragma once

#include "gui/GameDialog.h"
#include "input/SelectionBox.h"

#include "3dmath.h"
#include "surface.h"

#include <cstdint>

class CCamera;
class CClickTargets;
class CGameObject;
class CResourceDeposit;

// A unit's pattern: the first record whose mask lies in the unit's Type word. Cells: 0
// transparent, 1 the owner's colour, 2 black. Frame count 0 draws frame 0 unturned; 1 or 2
// turn it with the unit's heading.
struct IconMapUnitPattern {
    uint32_t dwMask;
    int32_t nFrames;
    uint8_t aaCells[2][6][6];
};
// A resource site's pattern by its kind: 1 the record's colour (0x00BBGGRR), other nonzero
// cells black.
struct IconMapResourcePattern {
    int32_t nKind;
    COLORREF crColour;
    uint8_t aaCells[6][6];
};
extern const IconMapUnitPattern g_UnitPatterns[14];
extern const IconMapResourcePattern g_ResourcePatterns[5];

// The record of a Type word, and the record of a resource kind (null: none draws).
const IconMapUnitPattern* FindUnitPattern(uint32_t dwType);
const IconMapResourcePattern* FindResourcePattern(int nKind);

// Where cell (column j, row i) of a pattern turned with a heading lands, relative to the
// plotted point, and which frame it uses: the heading (radians, any value) picks a quarter
// turn and, within the quarter, frame 0 along an axis or frame 1 on a diagonal. nFrames is
// 1 or 2. A heading that is not finite is taken as 0.
struct PatternTurn {
    int c;
    int t;
    int nFrame;
};
PatternTurn TurnPattern(float fHeading, int nFrames);
POINT TurnedCell(const PatternTurn& turn, int j, int i);

class CIconMap : public CGameDialog {
public:
    // From the landscape's thumbnail ("<landscape>THMB.BMP" in its library), or from a
    // thumbnail another map holds (an extra reference is taken on it).
    CIconMap(int left, int top, int right, int bottom, const char* pszLandscape);
    CIconMap(int left, int top, int right, int bottom, CSurface* pThumbnail);
    ~CIconMap() override;

    char* GetToolTipText(char* pszBuffer, int nSize) override;
    CBitmapFont* GetFont() override;
    void DrawBackground() override {}
    void DrawContents() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    void Update() override;

    // Never fails: a blank 256 x 256 picture stands in for a missing thumbnail or library.
    void LoadThumbnail(const RECT& rect, const char* pszLandscape);
    // 1, or 0 when the drawing surfaces cannot be made (the map then stays inactive).
    int Init(const RECT& rect, CSurface* pThumbnail);
    void Release();

    void PosToMap(const Vec3* p, int out[2]) const;
    void PosToWindow(const Vec3* p, int out[2]) const;
    void WindowToPos(const int pt[2], Vec3* pOut) const;

    void SetZoom(int nLevel);
    BOOL Scroll(int x, int y);
    void CenterOnCamera();
    // The previous mode; 2 is kept as 0.
    int SetMode(int nMode);
    void Render();
    // 1 when the map was drawn anew (at most once a second in mode 1).
    int Refresh();
    void ShowContents();

    CGameObject* ObjectAt(int x, int y, int nRadius);
    int ResourceKindAt(int x, int y, int nRadius);
    // Fills a selection box's targets with the objects inside a window rectangle.
    void SelectInRect(CClickTargets* pTargets, const RECT* pWindowRect);

    void OnMouseMove(int x, int y);
    void OnLButtonDown(int x, int y);
    void OnLButtonUp(int x, int y);
    void OnRButtonDown(int x, int y);
    void OnRButtonUp(int x, int y);

    CSurface* GetThumbnail() { return &m_Thumbnail; }
    CSurface* GetPicture() { return &m_Image; }
    // The camera whose view the map shows: the main view's.
    static CCamera* ViewCamera();

    HBRUSH m_hViewBrush = nullptr;
    float m_fLandWidth = 0.0f;
    float m_fLandDepth = 0.0f;
    float m_fLandMinX = 0.0f;
    float m_fLandMinZ = 0.0f;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    RECT m_rcFullMap = {0, 0, 256, 256};
    float m_fScaleX = 0.0f;
    float m_fScaleZ = 0.0f;
    int32_t m_nScrollX = 0;
    int32_t m_nScrollY = 0;
    RECT m_rcSource = {0, 0, 0, 0};
    int32_t m_nZoom = 1;
    HPEN m_hViewPen = nullptr;
    HPEN m_ahTunnelPens[10] = {};
    int32_t m_bActive = 0;
    int32_t m_bReady = 0;
    int32_t m_bFollowCamera = 1;
    CSelectionBox* m_pDragBox = nullptr;
    POINT m_ptMouse = {0, 0};
    DWORD m_dwLastRender = 0;
    CSurface m_Thumbnail;
    CSurface m_Zoomed;
    int32_t m_nMode = 0;

private:
    void Construct(int left, int top, int right, int bottom);
    void CreateBlankThumbnail();
    bool InClient(const int pt[2]) const { return pt[0] >= 0 && pt[0] < m_nWidth && pt[1] >= 0 && pt[1] < m_nHeight; }
    void DrawView(HDC hdc);
    void DrawResources(HDC hdc);
    void DrawUnits(HDC hdc);
    // The sections of every tunnel the local player knows, a line in the pen of its level.
    void DrawTunnels(HDC hdc);
    // Visits the deposits of the known resource sectors that lie on the window, each with its
    // window point.
    template <class Fn>
    void ForEachVisibleDeposit(Fn&& fn);
    // Visits the map squares whose window rectangles overlap the client area.
    template <class Fn>
    void ForEachVisibleSquareObject(Fn&& fn);
    POINT ToWindow(int x, int y) const;
};

// The minimap the map window made last (null while there is none).
extern CIconMap* g_pIconMap;
// Set while a right click of the minimap goes to the view's right-click action.
extern uint8_t g_bClickFromMap;
