// The cursor set: the drawn cursors and the host's cursors, one numbering for both.
#include "input/Cursors.h"

#include "input/MouseEngine.h"
#include "gui/MessageBox.h"
#include "match/MatchGlobals.h"
#include "shell/Shell.h"
#include "shell/ShellState.h"

#include "3derr.h"
#include "EngineConfig.h"
#include "ShellServices.h"
#include "ddutil.h"

#include <cstring>

CGameCursor g_Cursors[kCursorCount];
HCURSOR g_hCursors[kCursorCount] = {};

namespace {

// Milliseconds a frame of an animated cursor is shown.
constexpr int32_t kFrameMs = 200;
// Every frame of the set is this size.
constexpr int32_t kFrameSide = 16;
// Play mode: forth and back, looping.
constexpr uint32_t kPingPong = 7;
const COLORREF kTransparent = RGB(0, 255, 0);

// The row is the cursor number, so rows cannot be moved. Numbers 20 and 22 share one picture, and
// 23 to 26 have no file and are skipped by InitCursors. A hot spot may lie just outside the frame:
// 16 is one past the last column, 15.
const CursorFileEntry kCursorFiles[kCursorCount] = {
    {"cursarrw.bmp", 0, 0, 4},       {"curssel.bmp", 7, 7, 4},       {"cursx.bmp", 7, 7, 4},
    {"cursleft.bmp", 0, 8, 1},       {"cursrite.bmp", 16, 8, 1},     {"cursup.bmp", 8, 0, 1},
    {"cursdn.bmp", 8, 16, 1},        {"cursselenemy.bmp", 7, 7, 4},  {"curshndopen.bmp", 7, 7, 4},
    {"curshndclose.bmp", 9, 10, 1},  {"curstrop.bmp", 7, 7, 4},      {"curstroppt.bmp", 7, 7, 4},
    {"cursenter.bmp", 7, 7, 4},      {"curslink.bmp", 7, 7, 4},      {"cursaddw.bmp", 7, 7, 4},
    {"cursmovw.bmp", 7, 7, 4},       {"cursaddp.bmp", 7, 7, 4},      {"cursselw.bmp", 5, 5, 4},
    {"curssell.bmp", 5, 5, 4},       {"cursaddr.bmp", 5, 5, 4},      {"cursbuild.bmp", 6, 12, 4},
    {"curspinb.bmp", 7, 8, 4},       {"cursbuild.bmp", 6, 12, 4},    {nullptr, 0, 0, 0},
    {nullptr, 0, 0, 0},              {nullptr, 0, 0, 0},             {nullptr, 0, 0, 0},
    {"cursoil.bmp", 7, 7, 1},        {"curscoal.bmp", 7, 7, 1},      {"cursphos.bmp", 7, 7, 1},
    {"cursiron.bmp", 7, 7, 1},       {"cursrep.bmp", 7, 7, 4},       {"curspoint.bmp", 5, 2, 1},
};

// The host cursors: 0 the standard arrow, else the program's own cursor resource.
const int kHostCursors[kCursorCount] = {
    0, 103, 0, 141, 142, 143, 144, 103, 0, 0, 0,   // 0-10
    0, 144, 144, 0, 0, 0, 0, 0, 0, 0,             // 11-20
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                 // 21-30
    0, 143,                                       // 31-32
};

void Fill(CRestorableSurface& surface, COLORREF colour)
{
    DDBLTFX fx = {};
    fx.dwSize = sizeof(fx);
    // The fill takes a raw pixel value, so the colour is first converted to the surface's own
    // format.
    fx.dwFillColor = MapRGBToSurface(surface.m_lpSurface, colour);
    surface.m_lpSurface->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT | DDBLT_COLORFILL, &fx);
}

bool SurfaceHolds(LPDIRECTDRAWSURFACE pSurface, int nWidth, int nHeight)
{
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof(desc);
    if (!pSurface || pSurface->GetSurfaceDesc(&desc) != DD_OK) return false;
    // Compared in 64 bits because the surface sizes are unsigned: a negative width would otherwise
    // turn into a huge one. Four frames of 16 pixels need a strip at least 64 wide.
    return int64_t(desc.dwWidth) >= int64_t(nWidth) && int64_t(desc.dwHeight) >= int64_t(nHeight);
}

} // namespace

const CursorFileEntry& GetCursorFileEntry(int nCursor)
{
    static const CursorFileEntry kNone = {nullptr, 0, 0, 0};
    // The result is a reference, so a number out of range gets a static empty row that stays valid
    // after the call.
    return nCursor >= 0 && nCursor < kCursorCount ? kCursorFiles[nCursor] : kNone;
}

int GetHostCursorResource(int nCursor) { return nCursor >= 0 && nCursor < kCursorCount ? kHostCursors[nCursor] : 0; }

void CGameCursor::Advance(int32_t nAmount)
{
    // An amount of 450 moves on 2 frames and leaves a rest of 50. The frame number is not wrapped
    // here.
    m_nCurrent += nAmount / kFrameMs;
    m_nRemainder = nAmount % kFrameMs;
}

void CGameCursor::OnFrameChanged(bool)
{
    // The flag passed in is ignored; comparing with the frame last shown avoids a redraw when the
    // picture is the same.
    if (m_nCurrent == m_nShownFrame) return;
    m_nShownFrame = m_nCurrent;
    g_MouseEngine.Redraw();
}

bool CGameCursor::Load(const char* pszPath, int nHotX, int nHotY, int nWidth, int nHeight, int nFrames)
{
    // Releases the picture of an earlier load, so Load may be called again on the same cursor.
    FreeImage();
    const int nStripWidth = nWidth * nFrames;
    // A picture that cannot be read, or is too small for its frames, is left out: an
    // empty strip of the expected size shows nothing.
    bool bLoaded = pszPath && m_Surface.LoadBitmapFile(pszPath) && SurfaceHolds(m_Surface.m_lpSurface, nStripWidth, nHeight);
    if (!bLoaded) {
        // The file may have been read and then found too small, so its surface is released before
        // the substitute is created.
        FreeImage();
        if (nStripWidth > 0 && nHeight > 0 && m_Surface.Create(nStripWidth, nHeight)) Fill(m_Surface, kTransparent);
    }
    // Done for a loaded strip and for the filled one; the key colour is what makes the filled one
    // invisible.
    if (m_Surface.m_lpSurface) SetSurfaceColorKey(m_Surface.m_lpSurface, kTransparent);
    m_nHotX = nHotX;
    m_nHotY = nHotY;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    if (nWidth >= kMaxCursorSide || nHeight >= kMaxCursorSide)
        ShowMessageBox(g_hwndMain, MB_OK, "Cursor is too big!");
    if (nFrames >= 2) {
        // Frames count from 0, so a strip of 4 plays 0 to 3. A single frame gets the range 0 to 0
        // and is not started.
        Init(0, nFrames - 1, kPingPong);
        Start(timeGetTime());
    } else {
        Init(0, 0, 1);
    }
    return bLoaded;
}

void CGameCursor::Animate() { Update(timeGetTime()); }

void CGameCursor::FreeImage()
{
    // Both pointers are cleared after release, so a second call, or one on a cursor without a
    // picture, does nothing.
    if (m_Surface.m_lpSurface) m_Surface.m_lpSurface->Release();
    m_Surface.m_lpSurface = nullptr;
    delete[] m_Surface.m_pszFileName;
    m_Surface.m_pszFileName = nullptr;
}

void DoneCursors()
{
    // The mouse thread draws the current picture under the engine's lock.
    g_MouseEngine.Lock();
    // The two loops together cover numbers 0 to 32, the whole set; a cursor added to the table
    // must be added here as well.
    for (int i = 0; i <= 26; ++i) g_Cursors[i].FreeImage();
    for (int i : {29, 30, 28, 27, 31, 32}) g_Cursors[i].FreeImage();
    g_MouseEngine.Unlock();
    EngineTrace("\n\n****Done cursors\n\n");
}

void InitCursors()
{
    // No picture is drawn while the pictures are loaded.
    g_MouseEngine.SetCursorImage(nullptr);
    // In a network game this step is left out; Load then frees each old picture just before
    // reading the new one.
    if (!g_bNetworkGame) DoneCursors();
    // The first handle tells whether the host cursors were loaded before; they are kept through
    // later calls.
    if (!g_hCursors[0]) {
        for (int i = 0; i < kCursorCount; ++i) {
            const int nResource = kHostCursors[i];
            g_hCursors[i] = nResource ? LoadCursorA(nullptr, MAKEINTRESOURCEA(nResource)) : LoadCursorA(nullptr, IDC_ARROW);
        }
    }
    EngineTrace("*** Initing Cursors");
    for (int i = 0; i < kCursorCount; ++i) {
        const CursorFileEntry& entry = kCursorFiles[i];
        if (!entry.pszFile) continue;
        char szPath[MAX_PATH];
        // Fetched anew for each cursor because AppendPath extends the buffer in place.
        GetDataFolder(szPath);
        AppendPath(szPath, entry.pszFile);
        g_Cursors[i].Load(szPath, entry.nHotX, entry.nHotY, kFrameSide, kFrameSide, entry.nFrames);
    }
    // The pointer was left without a picture above; choosing cursor 0 gives it one again.
    SetGameCursor(0);
}

HCURSOR SelectGameCursor(int nCursor)
{
    if (nCursor < 0 || nCursor >= kCursorCount) {
        g_MouseEngine.SetCursorImage(nullptr);
        return nullptr;
    }
    // Cursor 1 is shown as cursor 2.
    const int nShown = nCursor == 1 ? 2 : nCursor;
    if (g_bSystemCursor) {
        // The two kinds exclude each other: a host cursor is returned with the drawn picture
        // cleared, and a drawn picture is set with a null handle returned.
        g_MouseEngine.SetCursorImage(nullptr);
        return g_hCursors[nShown];
    }
    g_MouseEngine.SetCursorImage(&g_Cursors[nShown]);
    return nullptr;
}
