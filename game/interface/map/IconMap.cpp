/*
 * Runs the small landscape map in the interface: it scales a 256-pixel thumbnail, plots deposits,
 * units, tunnels and the camera on it, and turns mouse input into selections, orders and camera
 * moves. Scroll copies the visible part of m_Thumbnail into m_Zoomed, Render copies that into
 * m_Image and draws the symbols over it, and DrawContents puts m_Image on the window's surface.
 * Drawing and picking share PosToWindow and the two ForEachVisible walkers, so a click is tested
 * against the places where symbols are plotted. Init must have set the landscape's extent and the
 * window's size before SetZoom can derive the scales that these conversions need.
 */
#include "interface/map/IconMap.h"

#include "economy/Deposits.h"
#include "economy/RepairVehicle.h"
#include "input/ClickTargets.h"
#include "input/ViewMouse.h"
#include "interface/CommandPanel.h"
#include "interface/ObjectIdList.h"
#include "landscape/Landscape.h"
#include "match/GameRules.h"
#include "match/LevelLoad.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "match/Slices.h"
#include "match/Teams.h"
#include "objects/Detector.h"
#include "objects/GameObject.h"
#include "objects/UnitRecord.h"
#include "setup/LibrarySwitch.h"
#include "shell/Shell.h"
#include "shell/ShellState.h"
#include "units/LandMine.h"
#include "units/Tunnel.h"
#include "units/TunnelEntrance.h"

#include "3derr.h"
#include "Camera.h"
#include "Viewport.h"
#include "win/gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <utility>

// The destructor resets this when it still points to the map being destroyed.
CIconMap* g_pIconMap = nullptr;
// Is 1 just while WndProc runs OnRButtonUp, so code called from there can tell that the click came
// from the map.
uint8_t g_bClickFromMap = 0;

namespace {

constexpr const char* kFile = "iconmap";
// The whole map measures this many pixels a side times the zoom level, whatever the landscape's
// own proportions.
constexpr int kThumbSide = 256;
// In window pixels, counted separately across and down, so the pick area is a square and not a
// circle.
constexpr int kPickRadius = 6;
constexpr float kPi = 3.14159265f;

// A pattern written as six rows of six cells: '.' 0, 'C' 1, 'K' 2 (blanks between rows).
struct PatternCells {
    // Zeroed so that a short or empty pattern string leaves the remaining cells blank.
    uint8_t a[6][6] = {};
};
// Blanks are skipped without counting, so n numbers the cells alone: the eighth cell (n = 7) goes
// to row 1, column 1. Reading stops after 36 cells, which keeps the writes inside the array.
constexpr PatternCells Cells(const char* psz)
{
    PatternCells out;
    int n = 0;
    for (const char* p = psz; *p && n < 36; ++p) {
        if (*p == ' ') continue;
        out.a[n / 6][n % 6] = *p == 'C' ? 1 : (*p == 'K' ? 2 : 0);
        ++n;
    }
    return out;
}
constexpr IconMapUnitPattern Unit(uint32_t dwMask, int nFrames, const char* f0, const char* f1 = "")
{
    IconMapUnitPattern r{dwMask, nFrames, {}};
    const PatternCells a = Cells(f0), b = Cells(f1);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            r.aaCells[0][i][j] = a.a[i][j];
            r.aaCells[1][i][j] = b.a[i][j];
        }
    return r;
}
constexpr IconMapResourcePattern Resource(int nKind, COLORREF cr, const char* f)
{
    IconMapResourcePattern r{nKind, cr, {}};
    const PatternCells a = Cells(f);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) r.aaCells[i][j] = a.a[i][j];
    return r;
}

} // namespace

// The order matters because FindUnitPattern takes the first row whose mask bits are all set. Type
// 0x203 also contains 0x202 and 0x200, so its row has to stand before those two. The last row has
// mask 0, which fits any type, and blank cells, so a type without a symbol of its own draws
// nothing.
const IconMapUnitPattern g_UnitPatterns[14] = {
    Unit(0xC200, 0, "...... ...KK. ..CCK. ..CC.. ...... ......"),
    Unit(0x200101, 0, "....KK CK.KC. .CKC.. .KCK.. .C.CK. C...CK"),
    Unit(0x200102, 0, ".KKKK. .CCCKK CK..CK CK..CK CKKKCK .CCC.."),
    Unit(0x100, 0, ".KKKK. .CCCKK CCCCCK CCCCCK CCCCCK .CCC.."),
    Unit(0x10200, 2, "..KK.. .KCKKK CCCCC. .CCC.. ..CK.. ..C...", ".KK.KK CCKKCK .CCCK. .KCCKK .C.CCK C...C."),
    Unit(0x80200, 2, "..K... .KCK.. .CCCK. .CCC.K CCCCC. CCCCC.", "...KKK .KKCCK CCCCCK CCCCK. .CCCK. ..CC.."),
    Unit(0x80C200, 0, "...... ...KK. ..CCK. ..CC.. ...... ......"),
    Unit(0x800, 2, "..KK.. .KCKKK CKCKCK CCCCCK CCCCCK C...C.", "..KKKK ..CKCK .CCCKK CCCCCK .CCCK. ..CK.."),
    Unit(0x8801, 0, "..KKK. .CCCK. .KKCKK CCCCCK CCCCC. ......"),
    Unit(0x203, 0, ".KKKK. .CCCKK CC.CCK CK..CK CCKCC. .CCC.."),
    Unit(0x202, 2, "..KKK. .CCCK. .CCCK. .CCCK. .CCCK. .CCC..", "....K. ...CKK ..CCCK .CCCK. CCCK.. .CK..."),
    Unit(0x2000200, 0, "...... ...... ...... ..C... ...... ......"),
    Unit(0x200, 1, "...... ...... ..KKK. .CCCK. .CCC.. ......"),
    Unit(0, 0, ""),
};

// The kind numbers are compared with a deposit's m_resource. The last row has blank cells and so
// leaves no mark on the map.
const IconMapResourcePattern g_ResourcePatterns[5] = {
    Resource(7, RGB(5, 0, 0), "...... .CCC.. CCCCC. CCCCC. CCCCC. .CCC.."),
    Resource(4, RGB(0, 0, 255), "...... .C.C.. CCCCC. .CCCC. CCCCC. .C.C.."),
    Resource(9, RGB(0, 0, 0), "...... .C.C.. C.C.C. .C.C.. C.C.C. .C.C.."),
    Resource(5, RGB(150, 0, 0), "...... .C.C.. C.C.C. .C.C.. C.C.C. .C.C.."),
    Resource(11, 0, ""),
};

// A row fits when the type has all of its mask bits; further bits in the type do not matter.
const IconMapUnitPattern* FindUnitPattern(uint32_t dwType)
{
    for (const IconMapUnitPattern& r : g_UnitPatterns)
        if ((dwType & r.dwMask) == r.dwMask) return &r;
    return nullptr;
}

const IconMapResourcePattern* FindResourcePattern(int nKind)
{
    for (const IconMapResourcePattern& r : g_ResourcePatterns)
        if (r.nKind == nKind) return &r;
    return nullptr;
}

PatternTurn TurnPattern(float fHeading, int nFrames)
{
    // The pattern tables hold two frames, so the count is kept at 1 or 2; it is also a divisor
    // below.
    const int n = nFrames < 1 ? 1 : (nFrames > 2 ? 2 : nFrames);
    float a = std::isfinite(fHeading) ? fHeading : 0.0f;
    // Into [-pi, pi] by whole turns (fmod keeps a huge heading from looping).
    a = std::fmod(a, 2.0f * kPi);
    // fmod leaves a value between -2 pi and 2 pi, so a single correction either way is enough.
    if (a > kPi) a -= 2.0f * kPi;
    if (a < -kPi) a += 2.0f * kPi;
    const float s = (kPi / 2.0f) / float(n);
    const float h = s / 2.0f;
    PatternTurn turn{0, 1, 0};
    // The quarters' bounds sit half a step early, where the rounding below moves on to frame 0 of
    // the next quarter. Quarter and frame therefore change together.
    if (a > -(kPi / 2.0f - h) && a < kPi / 2.0f - h)
        turn.c = 0, turn.t = 1;
    else if (a >= kPi / 2.0f - h && a < kPi - h)
        turn.c = -1, turn.t = 0;
    else if (a >= kPi - h || a <= -(kPi - h))
        turn.c = 0, turn.t = -1;
    else
        turn.c = 1, turn.t = 0;
    // Adding half a step before the division rounds to the nearest frame instead of cutting down.
    float f = std::fabs(a) + h;
    while (f >= kPi / 2.0f) f -= kPi / 2.0f;
    int nFrame = int(f / s);
    // Keeps the index inside the frames even if floating-point rounding puts f / s at n.
    turn.nFrame = nFrame < 0 ? 0 : (nFrame > n - 1 ? n - 1 : nFrame);
    return turn;
}

// Rotates a cell about cell (3, 3), with t as the cosine and c as the sine, and returns its offset
// from the plotted point. For c = -1 and t = 0 the top cell j = 3, i = 0 has di = -3 and goes to
// (-3, 0), left of the centre.
POINT TurnedCell(const PatternTurn& turn, int j, int i)
{
    const int dj = j - 3, di = i - 3;
    return {dj * turn.t - di * turn.c, dj * turn.c + di * turn.t};
}

namespace {

// Draws without turning, with cell (3, 3) on the point (x, y). Value 1 takes the given colour, 2
// is black, and 0 leaves the landscape showing.
void DrawCells(HDC hdc, int x, int y, const uint8_t (&cells)[6][6], COLORREF crOne)
{
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            if (cells[i][j]) SetPixelV(hdc, x - 3 + j, y - 3 + i, cells[i][j] == 1 ? crOne : 0);
}

// A player number outside the table gives black instead of an out-of-range read. The mask clears
// the top byte, which is zero in an RGB COLORREF.
COLORREF OwnerColour(int nPlayer)
{
    if (nPlayer < 0 || nPlayer >= kPlayerCount) return 0;
    return COLORREF(g_aPlayers[nPlayer].GetColour() & 0x00FFFFFF);
}

// Seen by the local player, or by the partner he shares control with.
bool IsSeenLocally(const CGameObject* p)
{
    const int nLocal = int(g_nLocalPlayer);
    // Each player has two bits in m_dwSeenBy, at n and n + 16, and either counts: player 3 gives
    // 0x00080008. The mask with 15 keeps the shifts within the 32 bits.
    uint32_t dwBits = (1u << (nLocal & 15)) | (1u << ((nLocal & 15) + 16));
    if (g_GameRules.SharesControl(nLocal)) {
        const uint16_t wPartner = g_GameRules.GetControlPartner(nLocal);
        // A partner number of 16 or more would shift past the word, so it adds no bits.
        if (wPartner < 16) dwBits |= (1u << wPartner) | (1u << (wPartner + 16));
    }
    return (p->m_dwSeenBy & dwBits) != 0;
}

// Narrower than IsSeenLocally: a partner's sight does not count. ObjectAt and SelectInRect pick
// with this test, while DrawUnits goes through IsShownLocally.
bool IsSeenByLocal(const CGameObject* p)
{
    const int nLocal = int(g_nLocalPlayer) & 15;
    return (p->m_dwSeenBy & ((1u << nLocal) | (1u << (nLocal + 16)))) != 0;
}

// Own and allied objects pass at once. Others must first have been seen, and two type groups then
// need more: a mine must be visible to the local player, and a type with the 0x80A02 bits must be
// pinged by him.
bool IsShownLocally(CGameObject* p)
{
    const int nLocal = int(g_nLocalPlayer);
    if (p->m_wPlayer == nLocal || ArePlayersAllied(nLocal, p->m_wPlayer)) return true;
    if (!IsSeenLocally(p)) return false;
    if ((p->Type & 0x2000200) == 0x2000200) {
        const CLandMine* pMine = dynamic_cast<const CLandMine*>(p);
        // An object with the mine bits that is no CLandMine counts as hidden.
        return pMine && pMine->IsVisibleTo(nLocal);
    }
    if ((p->Type & 0x80A02) == 0x80A02) return IsPingedBy(p, nLocal);
    return true;
}

// The position of an object as the map plots it: a unit inside a tunnel at its item's.
Vec3 PlotPosition(CGameObject* p)
{
    // Without an item the object falls back to its world position, so the pointer is never
    // followed when null.
    if ((p->State & 0x10000) && p->m_ptItem) return p->m_ptItem->m_vVirtualPos;
    return *p->GetWorldPosition();
}

} // namespace

// ---- Construction -----------------------------------------------------------------------------

void CIconMap::Construct(int left, int top, int right, int bottom)
{
    SetRect(left, top, right, bottom, false, true);
    // Owned by the map and deleted in Release. The mouse handlers check it for null because it is
    // gone after that.
    m_pDragBox = new CSelectionBox();
}

CIconMap::CIconMap(int left, int top, int right, int bottom, const char* pszLandscape)
{
    Construct(left, top, right, bottom);
    const RECT rect = {left, top, right, bottom};
    LoadThumbnail(rect, pszLandscape);
    EnableToolTip();
    DeferPresent();
    m_dwStyle |= WS_VISIBLE;
}

// Shares a picture that someone else owns. Init takes the surface pointer over without adding a
// reference, so the AddRef here provides the one that the map will later release.
CIconMap::CIconMap(int left, int top, int right, int bottom, CSurface* pThumbnail)
{
    Construct(left, top, right, bottom);
    const RECT rect = {left, top, right, bottom};
    CSurface shared;
    if (pThumbnail && pThumbnail->m_lpSurface) {
        pThumbnail->m_lpSurface->AddRef();
        shared.Attach(pThumbnail->m_lpSurface);
    }
    Init(rect, &shared);
    // The map now holds the reference; clearing the pointer keeps the local object from giving it
    // up a second time.
    shared.m_lpSurface = nullptr;
    EnableToolTip();
    DeferPresent();
    m_dwStyle |= WS_VISIBLE;
}

CIconMap::~CIconMap()
{
    OutputDebugStringA("IconMap...");
    Release();
    OutputDebugStringA("...");
    // Both globals may still point to this window, and later mouse or map code would follow a
    // dangling pointer.
    if (g_pIconMap == this) g_pIconMap = nullptr;
    if (g_pCaptureWnd == this) g_pCaptureWnd = nullptr;
}

// Clears each handle and pointer after deleting it, so a second call finds nothing left to free.
void CIconMap::Release()
{
    if (m_hViewPen) DeleteObject(m_hViewPen);
    m_hViewPen = nullptr;
    for (HPEN& h : m_ahTunnelPens) {
        if (h) DeleteObject(h);
        h = nullptr;
    }
    if (m_hViewBrush) DeleteObject(m_hViewBrush);
    m_hViewBrush = nullptr;
    m_Thumbnail.Release();
    m_Zoomed.Release();
    delete m_pDragBox;
    m_pDragBox = nullptr;
    m_bActive = 0;
    m_bReady = 0;
}

// Stands in when no picture can be loaded, so the symbols still get a black ground of the expected
// size.
void CIconMap::CreateBlankThumbnail()
{
    m_Thumbnail.Release();
    if (m_Thumbnail.Create(kThumbSide, kThumbSide)) m_Thumbnail.Fill(0);
}

void CIconMap::LoadThumbnail(const RECT& rect, const char* pszLandscape)
{
    m_bReady = 0;
    const char* pszName = pszLandscape ? pszLandscape : "";
    // The name comes with the match's set-up (a host's, a replay's): only a plain file name
    // is made into the library's and the picture's names.
    if (!IsPlainLevelName(pszName)) {
        EngineTrace("%s(%d): ICONMAP: The landscape name \"%.64s\" is no plain file name: no thumbnail", kFile, 1,
                    pszName);
        CreateBlankThumbnail();
    } else {
        CLibraryGuard libraries(true, true, true);
        if (libraries.OpenLandscape(pszName)) {
            char szBitmap[96];
            // snprintf cuts the result to the buffer: with the eight characters of the ending, up
            // to 87 characters of the name fit.
            std::snprintf(szBitmap, sizeof szBitmap, "%sTHMB.BMP", pszName);
            if (!m_Thumbnail.LoadBitmapOfSize(szBitmap, kThumbSide, kThumbSide)) {
                EngineTrace("%s(%d): ICONMAP: Failed to load landscape thumbnail map : %s", kFile, 2, szBitmap);
                CreateBlankThumbnail();
            }
            libraries.Restore();
        } else {
            libraries.Restore();
            EngineTrace("Landscape Library: '%s' does not exist!", pszName);
            CreateBlankThumbnail();
        }
    }
    // Init releases m_Thumbnail before it takes the new surface. The pointer is moved out first,
    // or the picture just loaded would be released and then used.
    CSurface taken;
    taken.m_lpSurface = m_Thumbnail.m_lpSurface;
    m_Thumbnail.m_lpSurface = nullptr;
    Init(rect, &taken);
    taken.m_lpSurface = nullptr;
}

// Takes over the thumbnail's surface without AddRef, so the caller must clear its own pointer
// afterwards. Returns 0, with m_bReady still 0, when the client area is empty or a drawing surface
// cannot be created.
int CIconMap::Init(const RECT& rect, CSurface* pThumbnail)
{
    m_bReady = 0;
    m_Thumbnail.Release();
    m_Thumbnail.m_lpSurface = pThumbnail ? pThumbnail->m_lpSurface : nullptr;
    m_nMode = 0;
    float x0 = 0.0f, z0 = 0.0f, x1 = 0.0f, z1 = 0.0f;
    // Without a landscape the extent stays zero, and SetZoom then sets both scales to 0 instead of
    // dividing by it.
    if (g_pLandscape) g_pLandscape->GetExtent(&x0, &z0, &x1, &z1);
    m_fLandMinX = x0;
    m_fLandMinZ = z0;
    m_fLandWidth = x1 - x0;
    m_fLandDepth = z1 - z0;
    // The client rectangle read just below depends on this call, and the surfaces take their size
    // from it.
    SetRect(rect.left, rect.top, rect.right, rect.bottom, true, true);
    m_nWidth = m_rcClient.right - m_rcClient.left;
    m_nHeight = m_rcClient.bottom - m_rcClient.top;
    m_Image.Release();
    m_Zoomed.Release();
    if (m_nWidth <= 0 || m_nHeight <= 0 || !m_Image.Create(m_nWidth, m_nHeight) ||
        !m_Zoomed.Create(m_nWidth, m_nHeight)) {
        EngineTrace("%s(%d): ICONMAP: Failed to create a drawing surface for units", kFile, 3);
        return 0;
    }
    m_Image.SetColorKeyRGB(255, 255, 255);
    m_hViewPen = CreatePen(PS_SOLID, 1, RGB(255, 255, 0));
    for (int i = 0; i < 10; ++i) {
        // Level 0 is black, 1 to 7 run through greens from 30 to 210, 8 is yellow and 9 is red.
        const COLORREF cr = i == 0 ? RGB(0, 0, 0) : (i <= 7 ? RGB(0, 30 * i, 0) : (i == 8 ? RGB(250, 250, 0) : RGB(250, 0, 0)));
        m_ahTunnelPens[i] = CreatePen(PS_SOLID, 2, cr);
    }
    m_hViewBrush = CreateSolidBrush(RGB(220, 220, 0));
    m_nScrollX = m_nScrollY = 0;
    m_rcSource = {0, 0, m_nWidth, m_nHeight};
    // Needs the landscape's size, the window's size and both surfaces, all set above. It also
    // fills m_Zoomed through Scroll.
    SetZoom(1);
    m_bReady = 1;
    m_bActive = 1;
    // The mode is still 0 here, so this puts the logo into m_Image, and m_bReady has to be set for
    // that. SetMode(1) does not draw by itself; the logo stays until a later Refresh renders the
    // map.
    ShowContents();
    SetMode(1);
    EngineTrace("ICONMAP: Initialised sucessfully");
    return 1;
}

// ---- Coordinates ------------------------------------------------------------------------------

void CIconMap::PosToMap(const Vec3* p, int out[2]) const
{
    out[0] = FloatToInt((p->x - m_fLandMinX) * m_fScaleX);
    // Rows count down from the landscape's far z edge, which puts north at the top. With a depth
    // of 1000 from z = 0 and zoom 1 the scale is 0.256, so z = 750 gives row (1000 - 750) * 0.256
    // = 64.
    out[1] = FloatToInt((m_fLandDepth - (p->z - m_fLandMinZ)) * m_fScaleZ);
}

void CIconMap::PosToWindow(const Vec3* p, int out[2]) const
{
    PosToMap(p, out);
    out[0] -= m_nScrollX;
    out[1] -= m_nScrollY;
}

void CIconMap::WindowToPos(const int pt[2], Vec3* pOut) const
{
    // A landscape without extent has no scale: every point is its corner.
    pOut->x = m_fScaleX > 0.0f ? float(pt[0] + m_nScrollX) / m_fScaleX + m_fLandMinX : m_fLandMinX;
    pOut->y = 0.0f;
    // The inverse of PosToWindow: row 64 without scrolling, at a scale of 0.256 and depth 1000,
    // gives 1000 - 250 = 750.
    pOut->z = m_fScaleZ > 0.0f ? m_fLandDepth - float(pt[1] + m_nScrollY) / m_fScaleZ + m_fLandMinZ : m_fLandMinZ;
}

POINT CIconMap::ToWindow(int x, int y) const
{
    const RECT r = GetScreenRect();
    return {x - r.left, y - r.top};
}

// ---- View -------------------------------------------------------------------------------------

void CIconMap::SetZoom(int nLevel)
{
    // The level is also a divisor for the source rectangle, so it is never below 1.
    m_nZoom = nLevel < 1 ? 1 : nLevel;
    m_rcFullMap = {0, 0, kThumbSide * m_nZoom, kThumbSide * m_nZoom};
    m_fScaleX = m_fLandWidth > 0.0f ? float(kThumbSide * m_nZoom) / m_fLandWidth : 0.0f;
    m_fScaleZ = m_fLandDepth > 0.0f ? float(kThumbSide * m_nZoom) / m_fLandDepth : 0.0f;
    // The source is measured in thumbnail pixels: a window 200 wide at zoom 2 shows 100 of them.
    // Scroll keeps this size and moves just the corner.
    m_rcSource = {0, 0, m_nWidth / m_nZoom, m_nHeight / m_nZoom};
    // Scroll first brings the old offset within the new map size; CenterOnCamera then scrolls
    // again, so a zoom ends with the camera in the middle as far as the edges allow.
    Scroll(m_nScrollX, m_nScrollY);
    CenterOnCamera();
}

// Takes the wanted top left corner in zoomed map pixels and clamps it to the map. A window 200
// wide on the 256-pixel map can start at 56 at most. The offsets are stored before the copy, so
// they hold even when it returns FALSE.
BOOL CIconMap::Scroll(int x, int y)
{
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    if (x + m_nWidth >= m_rcFullMap.right) x = m_rcFullMap.right - m_nWidth;
    if (y + m_nHeight >= m_rcFullMap.bottom) y = m_rcFullMap.bottom - m_nHeight;
    // A window wider than the whole map stays at its left or top edge.
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    m_nScrollX = x;
    m_nScrollY = y;
    const int w = m_rcSource.right - m_rcSource.left, h = m_rcSource.bottom - m_rcSource.top;
    // Integer division turns zoomed pixels into thumbnail pixels: offset 101 at zoom 2 starts at
    // pixel 50.
    m_rcSource.left = x / m_nZoom;
    m_rcSource.top = y / m_nZoom;
    m_rcSource.right = m_rcSource.left + w;
    m_rcSource.bottom = m_rcSource.top + h;
    if (!m_Zoomed.m_lpSurface || !m_Thumbnail.m_lpSurface) return FALSE;
    if (!m_Zoomed.Blt(nullptr, m_Thumbnail, &m_rcSource, DDBLT_WAIT)) {
        EngineTrace("%s(%d): ICONMAP: Landscape blit failed", kFile, 4);
        return FALSE;
    }
    return TRUE;
}

// The camera of viewport 0, or the first of the global cameras while that viewport has none, so
// the result is never null.
CCamera* CIconMap::ViewCamera() { return viewport[0].m_pCamera ? viewport[0].m_pCamera : &g_Cameras[0]; }

void CIconMap::CenterOnCamera()
{
    Vec3 pos(0.0f, 0.0f, 0.0f);
    ViewCamera()->GetPosition(&pos);
    int pt[2];
    PosToMap(&pos, pt);
    Scroll(pt[0] - m_nWidth / 2, pt[1] - m_nHeight / 2);
}

// Mode 2 is stored as 0, the logo. Returns the former mode. Mode 1 is not drawn here but waits for
// the next Refresh.
int CIconMap::SetMode(int nMode)
{
    const int nOld = m_nMode;
    m_nMode = nMode == 2 ? 0 : nMode;
    if (m_nMode != 1) ShowContents();
    return nOld;
}

void CIconMap::ShowContents()
{
    if (m_nMode == 0) {
        // The logo can be asked for before Init has finished or after Release, when there may be
        // no image to draw into.
        if (m_bReady && m_Image.m_lpSurface) {
            CSurface logo;
            if (logo.LoadBitmap("MAPLOGO.BMP")) m_Image.Blt(nullptr, logo, nullptr, DDBLT_WAIT);
            logo.Release();
        }
    } else {
        Refresh();
    }
    Invalidate(nullptr, false);
}

void CIconMap::Render()
{
    if (m_nMode != 1 || !m_bActive) return;
    // Must come before the copy below, since centring refills m_Zoomed for the new offset.
    if (m_bFollowCamera) CenterOnCamera();
    if (!m_Image.Blt(nullptr, m_Zoomed, nullptr, DDBLT_WAIT)) EngineTrace("%s(%d): ICONMAP: Landscape blit failed", kFile, 5);
    // DirectDraw keeps a surface locked while its DC is out, so the landscape is copied before
    // this and the DC is given back before the image is copied on.
    HDC hdc = m_Image.GetDC();
    if (!hdc) return;
    // Later calls paint over earlier ones: the camera arrow lies below deposits, units and
    // tunnels.
    DrawView(hdc);
    DrawResources(hdc);
    DrawUnits(hdc);
    DrawTunnels(hdc);
    m_Image.ReleaseDC(hdc);
}

int CIconMap::Refresh()
{
    if (m_nMode == 0) return 1;
    const DWORD dwNow = timeGetTime();
    // Renders at most once a second. The unsigned difference survives the timer's wrap: from
    // 0xFFFFFF00 to 0x00000300 it is 1024, which is due.
    if (dwNow - m_dwLastRender < 1000) return 0;
    Render();
    m_dwLastRender = dwNow;
    Invalidate(nullptr, false);
    return 1;
}

void CIconMap::Update()
{
    if (!(m_dwStyle & WS_VISIBLE)) return;
    Refresh();
    CGameDialog::Update();
}

void CIconMap::DrawContents()
{
    if (!m_Surface.m_lpSurface || !m_Image.m_lpSurface) return;
    m_Surface.Blt(&m_rcClient, m_Image, nullptr, DDBLT_WAIT);
    // Button 1 draws the selection box; a drag with button 2 scrolls the map and shows none.
    if (!m_pDragBox || !m_pDragBox->IsDragging(1)) return;
    RECT box;
    m_pDragBox->GetRect(&box);
    // The box (its points are window-relative) inside the client area less its last column
    // and row.
    RECT r = {std::max(box.left, m_rcClient.left), std::max(box.top, m_rcClient.top),
              std::min(box.right, m_rcClient.right - 1), std::min(box.bottom, m_rcClient.bottom - 1)};
    // A box wholly outside the client area comes out of the clipping with its edges crossed, and
    // nothing is drawn.
    if (r.left > r.right || r.top > r.bottom) return;
    m_Surface.FillBox(r.left, r.top, r.right, r.top, 0xFFFFFF);
    m_Surface.FillBox(r.left, r.top, r.left, r.bottom, 0xFFFFFF);
    m_Surface.FillBox(r.right, r.top, r.right, r.bottom, 0xFFFFFF);
    m_Surface.FillBox(r.left, r.bottom, r.right, r.bottom, 0xFFFFFF);
}

CBitmapFont* CIconMap::GetFont() { return g_pDDFonts[4]; }

// ---- Drawing ----------------------------------------------------------------------------------

void CIconMap::DrawView(HDC hdc)
{
    C3DMatrix m = ViewCamera()->GetCameraMatrix();
    Vec3 r0(m._11, m._12, m._13), r1(m._21, m._22, m._23), r2(m._31, m._32, m._33);
    const Vec3 r3(m._41, m._42, m._43);
    // The axis with the longer ground part gives the heading. For a camera looking straight down
    // that is the up axis, since the forward axis has no ground part.
    if (r1.x * r1.x + r1.z * r1.z > r2.x * r2.x + r2.z * r2.z) std::swap(r1, r2);
    r2.y = 0.0f;
    const float fLen = std::sqrt(r2.x * r2.x + r2.z * r2.z);
    // A camera looking straight down along both axes has no heading: no arrow.
    if (!(fLen > 0.0f) || !std::isfinite(fLen)) return;
    r2 = r2 / fLen;
    // Right and heading offsets in world units: left wing, tip at the camera, right wing, notch.
    // The arrow therefore grows with the zoom.
    const float aCorners[4][2] = {{-60.0f, -200.0f}, {0.0f, 0.0f}, {60.0f, -200.0f}, {0.0f, -50.0f}};
    POINT q[4];
    for (int k = 0; k < 4; ++k) {
        const Vec3 p = r0 * aCorners[k][0] + r2 * aCorners[k][1] + r3;
        int pt[2];
        PosToWindow(&p, pt);
        q[k] = {pt[0], pt[1]};
    }
    HGDIOBJ hOldPen = SelectObject(hdc, m_hViewPen);
    HGDIOBJ hOldBrush = SelectObject(hdc, m_hViewBrush);
    const POINT a[3] = {q[0], q[1], q[3]}, b[3] = {q[3], q[1], q[2]};
    Polygon(hdc, a, 3);
    Polygon(hdc, b, 3);
    // The old objects go back in because GDI does not delete a pen or brush that is still selected
    // into a DC.
    SelectObject(hdc, hOldPen);
    SelectObject(hdc, hOldBrush);
}

// Calls fn with each deposit and its window position, for sectors that the local player has
// explored and that have a corner column and a corner row inside the window. The position itself
// may still lie outside, so DrawResources checks it again.
template <class Fn>
void CIconMap::ForEachVisibleDeposit(Fn&& fn)
{
    const int nLocal = int(g_nLocalPlayer);
    for (int col = 0; col < kDepositSectors; ++col)
        for (int row = 0; row < kDepositSectors; ++row) {
            const DepositSector& sector = g_DepositGrid.Sector(col, row);
            if (!sector.pFirst || !g_DepositGrid.IsSectorExploredBy(col, row, nLocal)) continue;
            const Vec3 a = g_DepositGrid.SectorCorner(col, row), b = g_DepositGrid.SectorCorner(col + 1, row + 1);
            int pa[2], pb[2];
            PosToWindow(&a, pa);
            PosToWindow(&b, pb);
            const bool bX = (pa[0] >= 0 && pa[0] < m_nWidth) || (pb[0] >= 0 && pb[0] < m_nWidth);
            const bool bY = (pa[1] >= 0 && pa[1] < m_nHeight) || (pb[1] >= 0 && pb[1] < m_nHeight);
            if (!bX || !bY) continue;
            int nSteps = 0;
            // The step limit ends the walk even if the links should form a ring.
            for (CResourceDeposit* p = sector.pFirst; p && nSteps < kMaxObjects; p = p->m_pNextInSector, ++nSteps) {
                int pt[2];
                PosToWindow(&p->m_vPos, pt);
                fn(p, pt);
            }
        }
}

void CIconMap::DrawResources(HDC hdc)
{
    ForEachVisibleDeposit([&](CResourceDeposit* p, const int pt[2]) {
        // An exhausted deposit loses its symbol.
        if (p->m_lReserve <= 0 || !InClient(pt)) return;
        if (const IconMapResourcePattern* r = FindResourcePattern(p->m_resource))
            DrawCells(hdc, pt[0], pt[1], r->aaCells, r->crColour);
    });
}

// Visits the objects of those map squares that touch the window. DrawUnits and ObjectAt both rest
// on it; neither sight nor the object's exact position is tested here.
template <class Fn>
void CIconMap::ForEachVisibleSquareObject(Fn&& fn)
{
    // The sizes per axis win when set; otherwise the common size serves both. If neither is
    // positive there is no grid to walk and dividing by it is avoided.
    const float fW = g_MapSquares.fSizeX > 0.0f ? g_MapSquares.fSizeX : g_MapSquares.fSize;
    const float fD = g_MapSquares.fSizeZ > 0.0f ? g_MapSquares.fSizeZ : g_MapSquares.fSize;
    if (!(fW > 0.0f) || !(fD > 0.0f) || g_MapSquares.nSide <= 0) return;
    // Rounded to the nearest whole square: 1000 / 64 = 15.6 gives 16. Squares past nSide are
    // skipped in the loop, since they would index into another row.
    const int nCols = int(m_fLandWidth / fW + 0.5f), nRows = int(m_fLandDepth / fD + 0.5f);
    for (int row = 0; row < nRows; ++row)
        for (int col = 0; col < nCols; ++col) {
            if (col >= g_MapSquares.nSide || row >= g_MapSquares.nSide) continue;
            const Vec3 a(m_fLandMinX + float(col) * fW, 0.0f, m_fLandMinZ + float(row) * fD);
            const Vec3 b(a.x + fW, 0.0f, a.z + fD);
            int pa[2], pb[2];
            PosToWindow(&a, pa);
            PosToWindow(&b, pb);
            // x grows with the column, y falls with the row (north at the top).
            if (pb[0] < 0 || pa[0] > m_nWidth || pa[1] < 0 || pb[1] > m_nHeight) continue;
            MapSquare* pSquare = GetMapSquare(row * g_MapSquares.nSide + col);
            int nSteps = 0;
            for (CGameObject* p = pSquare ? pSquare->pFirstObject : nullptr; p && nSteps < kMaxObjects;
                 p = p->m_pNextInSquare, ++nSteps)
                fn(p);
        }
}

void CIconMap::DrawUnits(HDC hdc)
{
    ForEachVisibleSquareObject([&](CGameObject* p) {
        if (!IsShownLocally(p)) return;
        const Vec3 pos = *p->GetWorldPosition();
        int pt[2];
        PosToWindow(&pos, pt);
        if ((p->Type & 0x600) == 0x600) return;
        // A symbol whose centre is outside the client area is dropped, except a tunnel entrance's.
        if (!InClient(pt) && p->Type != kTypeTunnelEntrance) return;
        const IconMapUnitPattern* r = FindUnitPattern(p->Type);
        if (!r) return;
        const COLORREF crOwner = OwnerColour(p->m_wPlayer);
        // A pattern with no frames looks the same at any heading and is drawn unturned.
        if (r->nFrames == 0) {
            DrawCells(hdc, pt[0], pt[1], r->aaCells[0], crOwner);
            return;
        }
        const PatternTurn turn = TurnPattern(p->eRot.y, r->nFrames);
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j) {
                const uint8_t v = r->aaCells[turn.nFrame][i][j];
                if (!v) continue;
                const POINT d = TurnedCell(turn, j, i);
                SetPixelV(hdc, pt[0] + d.x, pt[1] + d.y, v == 1 ? crOwner : 0);
            }
    });
}

void CIconMap::DrawTunnels(HDC hdc)
{
    const int nLocal = int(g_nLocalPlayer);
    int nEntrances = 0;
    for (CTunnelEntrance* e = g_TunnelEntrances.pFirst; e && nEntrances < kMaxObjects; e = e->GetNextEntrance(), ++nEntrances) {
        CTunnel* pTunnel = e->GetTunnel();
        if (!pTunnel) continue;
        HGDIOBJ hOld = nullptr;
        int nSections = 0;
        for (CTunnelSection* t = pTunnel->m_Sections.m_pFirst; t && nSections < kMaxObjects; t = t->Next(), ++nSections) {
            if (!t->IsKnownTo(nLocal)) continue;
            // A level outside the pens' range takes the nearest pen.
            const int nLevel = t->m_nDisplayLevel < 0 ? 0 : (t->m_nDisplayLevel > 9 ? 9 : t->m_nDisplayLevel);
            HGDIOBJ hPrev = SelectObject(hdc, m_ahTunnelPens[nLevel]);
            // Just the first call returns the DC's own pen; later ones return one of the map's
            // pens, so the first result is the one to restore.
            if (!hOld) hOld = hPrev;
            int a[2], b[2];
            PosToWindow(&t->m_vEndA, a);
            PosToWindow(&t->m_vEndB, b);
            MoveToEx(hdc, a[0], a[1], nullptr);
            LineTo(hdc, b[0], b[1]);
        }
        if (hOld) SelectObject(hdc, hOld);
    }
}

// ---- Queries ----------------------------------------------------------------------------------

CGameObject* CIconMap::ObjectAt(int x, int y, int nRadius)
{
    // The pick square starts at nRadius each way and shrinks to the best match so far, so a new
    // candidate must be at least as near on both axes. After one at 4 across and 1 down, one at 3
    // and 1 replaces it, but one at 2 and 3 does not. On a tie the later object wins.
    int dx = nRadius, dy = nRadius;
    CGameObject* pBest = nullptr;
    const int nLocal = int(g_nLocalPlayer);
    auto consider = [&](CGameObject* p, const Vec3& pos) {
        int pt[2];
        PosToWindow(&pos, pt);
        if (!InClient(pt)) return;
        if (p->m_wPlayer != nLocal && !IsSeenByLocal(p) && !AreControlPartners(nLocal, p->m_wPlayer)) return;
        const int ddx = std::abs(pt[0] - x), ddy = std::abs(pt[1] - y);
        if (ddx <= dx && ddy <= dy) {
            pBest = p;
            dx = ddx;
            dy = ddy;
        }
    };
    ForEachVisibleSquareObject([&](CGameObject* p) { consider(p, *p->GetWorldPosition()); });
    int nSteps = 0;
    // Objects in tunnels are walked from their own list, linked through the same m_pNextInSquare
    // field, and are tested at their item's position.
    for (CGameObject* p = FirstTunnelObject(); p && nSteps < kMaxObjects; p = p->m_pNextInSquare, ++nSteps)
        if (p->m_ptItem) consider(p, p->m_ptItem->m_vVirtualPos);
    return pBest;
}

// Narrows the search as ObjectAt does and returns 0 when no deposit is within the radius.
int CIconMap::ResourceKindAt(int x, int y, int nRadius)
{
    int dx = nRadius, dy = nRadius, nKind = 0;
    ForEachVisibleDeposit([&](CResourceDeposit* p, const int pt[2]) {
        const int ddx = std::abs(pt[0] - x), ddy = std::abs(pt[1] - y);
        if (ddx <= dx && ddy <= dy) {
            nKind = p->m_resource;
            dx = ddx;
            dy = ddy;
        }
    });
    return nKind;
}

void CIconMap::SelectInRect(CClickTargets* pTargets, const RECT* pWindowRect)
{
    if (!pTargets || !pWindowRect) return;
    // World z falls as window y grows, so the bottom left corner gives the smallest x and z and
    // the top right the largest.
    const int lb[2] = {int(pWindowRect->left), int(pWindowRect->bottom)};
    const int rt[2] = {int(pWindowRect->right), int(pWindowRect->top)};
    Vec3 vMin, vMax;
    WindowToPos(lb, &vMin);
    WindowToPos(rt, &vMax);
    const int nLocal = int(g_nLocalPlayer);
    int nSteps = 0;
    for (CGameObject* p = GetFirstGameObject(); p && nSteps < kMaxObjects; p = p->m_pNextObject, ++nSteps) {
        if (!p->IsVisible() || (p->m_wPlayer != nLocal && !IsSeenByLocal(p))) continue;
        const Vec3 pos = PlotPosition(p);
        // The comparisons are strict: an object exactly on the edge is left out, and a box without
        // width or height marks nothing.
        if (pos.x > vMin.x && pos.x < vMax.x && pos.z > vMin.z && pos.z < vMax.z) pTargets->Mark(p->m_oi);
    }
    pTargets->Filter();
    pTargets->SetMode(2);
}

// ---- Mouse ------------------------------------------------------------------------------------

LRESULT CIconMap::WndProc(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // While the logo is shown the map takes no mouse input and acts as a plain dialog.
    if (m_nMode == 0) return CGameDialog::WndProc(msg, wParam, lParam);
    // The coordinates are signed 16-bit values. Without the cast, 0xFFF6 would be read as 65526
    // instead of -10.
    const int sx = int(int16_t(LOWORD(lParam))), sy = int(int16_t(HIWORD(lParam)));
    const POINT pt = ToWindow(sx, sy);
    switch (msg) {
    case WM_COMMAND: return 0;
    case WM_MOUSEMOVE: OnMouseMove(pt.x, pt.y); return 1;
    case WM_LBUTTONDOWN: OnLButtonDown(pt.x, pt.y); return 1;
    case WM_LBUTTONUP: OnLButtonUp(pt.x, pt.y); return 1;
    case WM_RBUTTONDOWN: OnRButtonDown(pt.x, pt.y); return 1;
    case WM_RBUTTONUP:
        // Set around the call alone, so a click made elsewhere does not find the flag left at 1.
        g_bClickFromMap = 1;
        OnRButtonUp(pt.x, pt.y);
        g_bClickFromMap = 0;
        return 1;
    default: return CGameDialog::WndProc(msg, wParam, lParam);
    }
}

void CIconMap::OnLButtonDown(int x, int y)
{
    if (m_pDragBox) m_pDragBox->Begin(x, y, 1);
    // The capture lasts until a button-up handler or the destructor clears it.
    g_pCaptureWnd = this;
}

void CIconMap::OnRButtonDown(int x, int y)
{
    if (m_pDragBox) m_pDragBox->Begin(x, y, 2);
    g_pCaptureWnd = this;
}

void CIconMap::OnMouseMove(int x, int y)
{
    if (!m_pDragBox) return;
    m_pDragBox->Move(x, y);
    // Remembered for GetToolTipText, which receives no position of its own.
    m_ptMouse = {x, y};
    if (!m_bActive) {
        SetGameCursor(0);
        return;
    }
    int nCursor = 8;
    switch (m_pDragBox->GetDragButton()) {
    case 1:
        nCursor = -1;
        Invalidate(nullptr, false);
        break;
    case 2: {
        nCursor = 9;
        const POINT cur = m_pDragBox->GetCurrent(), start = m_pDragBox->GetStart();
        // The map follows the hand: with the offset at 40, a move of 10 to the right gives 30.
        // SetStart then moves the origin up to the mouse, so the next message counts just the new
        // distance.
        Scroll(m_nScrollX - (cur.x - start.x), m_nScrollY - (cur.y - start.y));
        m_pDragBox->SetStart(cur.x, cur.y);
        // Render would otherwise centre on the camera again and undo the drag.
        m_bFollowCamera = 0;
        // Called directly because Refresh would hold the redraw back for up to a second.
        Render();
        Invalidate(nullptr, false);
        break;
    }
    default: {
        const int nLocal = int(g_nLocalPlayer);
        if (CGameObject* p = ObjectAt(x, y, kPickRadius)) {
            if (p->m_wPlayer == nLocal || ArePlayersAllied(nLocal, p->m_wPlayer)) {
                nCursor = 1;
                // The first selected own unit decides: if it is a repair vehicle and the object
                // under the mouse needs its service, the cursor changes from 1 to 31.
                CGameObject* pFirst = g_OwnSelection.GetCount() > 0 ? GetGameObject(g_OwnSelection[0]) : nullptr;
                if (pFirst && pFirst->Type == 0x203)
                    if (const auto* pRepair = dynamic_cast<const CRepairVehicle*>(pFirst); pRepair && pRepair->NeedsService(p->m_oi))
                        nCursor = 31;
            } else {
                nCursor = 7;
            }
        } else {
            switch (ResourceKindAt(x, y, kPickRadius)) {
            case 4: nCursor = 29; break;
            case 5: nCursor = 30; break;
            case 7: nCursor = 27; break;
            case 9: nCursor = 28; break;
            default: break;
            }
        }
        break;
    }
    }
    SetGameCursor(nCursor);
}

void CIconMap::OnLButtonUp(int x, int y)
{
    if (!m_pDragBox) return;
    if (m_pDragBox->IsDragging(1)) {
        // Takes the release point into the box before its rectangle is read.
        m_pDragBox->Move(x, y);
        RECT box;
        m_pDragBox->GetRect(&box);
        CClickTargets targets;
        SelectInRect(&targets, &box);
        ApplyBoxSelection(targets);
    } else if (m_bActive) {
        CGameObject* p = ObjectAt(x, y, kPickRadius);
        if (!p) {
            const int pt[2] = {x, y};
            Vec3 at;
            WindowToPos(pt, &at);
            IssueGroundOrder(at);
        } else if (!g_bPlayingReplay) {
            // A click on a contained object goes to its outermost holder. The limit of 16 levels
            // ends the climb even if holders contain each other.
            int nSteps = 0;
            while (nSteps++ < 16 && IsValidObjectId(p->m_oiContainedBy)) p = GetGameObject(p->m_oiContainedBy);
            // A nonzero result means that the object has dealt with the click itself, and the
            // selections stay as they were.
            if (!p->OnClick()) {
                ClearCommandPanelGroup();
                g_OwnSelection.Clear();
                g_OtherSelection.Clear();
                // Clicking an own mine clears both selections but does not select the mine.
                const bool bMine = (p->Type & 0x2000200) == 0x2000200;
                if (p->m_wPlayer == g_nLocalPlayer && !bMine)
                    g_OwnSelection.Add(p->m_oi);
                else if (p->m_wPlayer != g_nLocalPlayer)
                    g_OtherSelection.Add(p->m_oi);
            }
        }
    }
    if (g_pCaptureWnd == this) g_pCaptureWnd = nullptr;
    // Comes last because IsDragging and GetRect above still need the drag's state.
    m_pDragBox->End(x, y, 8);
    Invalidate(nullptr, false);
}

void CIconMap::OnRButtonUp(int x, int y)
{
    if (!m_pDragBox) return;
    const bool bDragged = m_pDragBox->IsDragging(2);
    if (!bDragged && m_bActive) {
        CGameObject* p = ObjectAt(x, y, kPickRadius);
        const int pt[2] = {x, y};
        Vec3 at;
        WindowToPos(pt, &at);
        // An object under the mouse overrides the clicked point, so the camera goes to its exact
        // place and not up to six pixels beside it.
        if (p) at = *p->GetWorldPosition();
        FocusCameraOnMapClick(p, at, true);
    } else if (bDragged && m_nZoom > 1) {
        // Scroll refills m_Zoomed with a plain enlarged copy on every step of a drag, so the
        // smoothing waits until the button is released. At zoom 1 nothing is enlarged.
        m_Zoomed.Smooth();
    }
    if (g_pCaptureWnd == this) g_pCaptureWnd = nullptr;
    m_pDragBox->End(x, y, 8);
}

char* CIconMap::GetToolTipText(char* pszBuffer, int nSize)
{
    if (!pszBuffer || nSize <= 0) return pszBuffer;
    // Emptied first, so that the caller gets an empty text when no named object is under the
    // mouse. A name too long for the buffer is cut by snprintf.
    pszBuffer[0] = '\0';
    CGameObject* p = m_bActive ? ObjectAt(m_ptMouse.x, m_ptMouse.y, kPickRadius) : nullptr;
    if (p && p->m_pSpec && p->m_pSpec->pszName) std::snprintf(pszBuffer, size_t(nSize), "%s", p->m_pSpec->pszName);
    return pszBuffer;
}
