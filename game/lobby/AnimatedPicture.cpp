// The animated picture window and the lobby's advert banner.
#include "AnimatedPicture.h"

#include "LobbyMessages.h"
#include "LobbyModel.h"
#include "LobbyProtocol.h"
#include "LobbyWrappers.h"

#include "gui/Hyperlink.h"
#include "shell/Shell.h"
#include "shell/ShellState.h"
#include "shell/TraceFile.h"

#include "bmpconv.h"
#include "surface.h"

#include "win/windows.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kTraceCategory = 1;
// The game cursor over a banner that opens a page.
constexpr int kLinkCursor = 32;

// A frame time as the animation counts it: a frame of 0 ms would never end.
uint32_t FrameTime(const PackedBitmap& picture, int32_t nFrame) { return picture.pFrames[nFrame] ? picture.pFrames[nFrame] : 1; }

// A picture the frame display can show: at least one frame, uncompressed rows, and every
// frame inside the pixel block.
bool IsShowable(const PackedBitmap& picture)
{
    if (picture.nFrames < 1 || !picture.pFrames || !picture.pPixels) return false;
    if (picture.bmih.biCompression != kDibRgb) return false;
    const int64_t frameBytes = PackedFrameBytes(picture.bmih);
    const int64_t height = picture.bmih.biHeight < 0 ? -int64_t(picture.bmih.biHeight) : int64_t(picture.bmih.biHeight);
    return frameBytes > 0 && height > 0 && frameBytes % height == 0 &&
           frameBytes * picture.nFrames <= int64_t(kMaxBitmapBytes);
}

} // namespace

// ---- CAnimatedPicture ---------------------------------------------------------------------------

CAnimatedPicture::CAnimatedPicture(int left, int top, int right, int bottom, int id, const char* pszFile)
{
    SetRect(left, top, right, bottom, true, false);
    SetId(id);
    m_dwStyle |= WS_VISIBLE;
    m_Surface.Fill(0);
    SetColors(0, 0);
    SetColorKey(0);
    if (pszFile) Load(pszFile);
}

CAnimatedPicture::~CAnimatedPicture()
{
    FreePackedBitmap(&m_Picture);
    delete m_pDib;
    m_pDib = nullptr;
}

bool CAnimatedPicture::IsKindOf(const char*) const { return false; }

// The frame display keeps its frame in the window's surface: nothing is drawn under it.
void CAnimatedPicture::DrawBackground() {}

void CAnimatedPicture::Update() { CAnimController::Update(timeGetTime()); }

void CAnimatedPicture::Reset()
{
    FreePackedBitmap(&m_Picture);
    m_crPictureKey = COLORREF(-1);
    const COLORREF crBack = m_pParent ? m_pParent->m_crBack : 0;
    SetColors(crBack, crBack);
    m_Surface.Fill(crBack);
    Draw(true);
}

bool CAnimatedPicture::Load(const char* pszFile)
{
    Reset();
    if (!pszFile || !*pszFile) return false;
    const int nResult = LoadPackedBitmap(&m_Picture, pszFile);
    if (nResult != PACKED_OK || !IsShowable(m_Picture)) {
        g_BugTrace.Printf(kTraceCategory, "Failed to load %s", pszFile);
        FreePackedBitmap(&m_Picture);
        return false;
    }
    if (!m_pDib) m_pDib = new DibInfo{};
    const int nEntries = m_Picture.bmih.biBitCount <= 8 ? PackedPaletteEntries(m_Picture.bmih) : 0;
    // The file stores red, green, blue and a spare byte; the colour words are blue, green, red.
    for (int i = 0; i < nEntries; ++i) {
        const DibColor& stored = m_Picture.pPalette[i];
        m_pDib->bmiColors[i] = DibColor{stored.rgbRed, stored.rgbGreen, stored.rgbBlue, 0};
    }
    m_pDib->bmiHeader = m_Picture.bmih;
    // The frames are stored top row first.
    m_pDib->bmiHeader.biHeight = m_Picture.bmih.biHeight < 0 ? m_Picture.bmih.biHeight : -m_Picture.bmih.biHeight;
    m_pDib->bmiHeader.biClrUsed = 0;

    Init(0, m_Picture.nFrames - 1, 2);
    SetColors(0, 0);
    if (m_Picture.dwKey != 0xFFFFFFFFu) {
        if (m_Picture.bmih.biBitCount > 8) {
            m_crPictureKey = m_Picture.dwKey;
        } else if (m_Picture.dwKey < uint32_t(nEntries)) {
            const DibColor& c = m_pDib->bmiColors[m_Picture.dwKey];
            m_crPictureKey = COLORREF(c.rgbRed) + 256u * c.rgbGreen + 65536u * c.rgbBlue;
        }
        // A palette index past the palette names no colour: the black key stays.
    }
    // Without a key of its own the picture is transparent where it is black, as the window starts.
    SetColorKey(m_crPictureKey != COLORREF(-1) ? m_crPictureKey : 0);
    Start(timeGetTime());
    OnFrameChanged(true);
    return true;
}

int32_t CAnimatedPicture::ShownFrame() const
{
    if (!HasPicture()) return 0;
    const int32_t n = m_Picture.nFrames;
    return ((m_nCurrent % n) + n) % n;
}

void CAnimatedPicture::Advance(int32_t nAmount)
{
    if (!m_Picture.pFrames) return;
    uint32_t e = uint32_t(nAmount);
    // Whole rounds of the animation change nothing: a long pause is taken off at once.
    uint64_t round = 0;
    for (int32_t f = 0; f < m_Picture.nFrames; ++f) round += FrameTime(m_Picture, f);
    if (e > round) e -= uint32_t(uint64_t((e - 1) / round) * round);
    for (;;) {
        const uint32_t dwTime = FrameTime(m_Picture, ShownFrame());
        if (e <= dwTime) break;
        m_nCurrent = int32_t(uint32_t(m_nCurrent) + 1);
        e -= dwTime;
    }
    m_nRemainder = int32_t(e);
}

void CAnimatedPicture::OnFrameChanged(bool bChanged)
{
    if (!bChanged || !m_Picture.pFrames || !m_pDib) return;
    const DibInfoHeader& h = m_Picture.bmih;
    const int64_t frameBytes = PackedFrameBytes(h);
    const LONG height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    const int64_t offset = int64_t(ShownFrame()) * frameBytes;
    if (offset + frameBytes > frameBytes * m_Picture.nFrames) return;

    CSysMemSurface frame;
    if (!frame.Create(h.biWidth, height)) return;
    SurfaceDib target = GetDIB(frame.m_lpSurface);
    SurfaceDib source;
    source.pbmi = m_pDib;
    source.pvBits = m_Picture.pPixels + offset;
    source.lPitch = LONG(frameBytes / height);
    if (target.pbmi && target.pvBits) ConvertBitmapFormat(source, target);
    ReleaseDIB(frame.m_lpSurface, &target);
    m_Surface.Blt(nullptr, frame, nullptr, DDBLT_WAIT);
    frame.Release();

    if (m_pParent) m_pParent->m_Surface.FillRect(m_rcWindow, m_pParent->m_crBack);
    Draw(true);
}

// ---- CAdvertBanner ---------------------------------------------------------------------------

CAdvertBanner::CAdvertBanner(int left, int top, int right, int bottom, int id)
    : CAnimatedPicture(left, top, right, bottom, id, nullptr), m_dwDeadline(GetLobbyTime(0, 0, 0, 0))
{
}

void CAdvertBanner::SetLink(const char* pszLink)
{
    m_strLink.assign(pszLink ? pszLink : "", pszLink ? strnlen(pszLink, kMaxAdvertLink) : 0);
}

LRESULT CAdvertBanner::WndProc(UINT msg, WPARAM, LPARAM)
{
    switch (msg) {
    case WM_MOUSEMOVE:
        if (!IsClickable()) return 0;
        SetGameCursor(kLinkCursor);
        return 1;
    case WM_LBUTTONDOWN:
        if (!IsClickable()) return 0;
        // The browser comes to the front: the program steps back for it.
        if (OpenWebPage(m_strLink.c_str())) Activate(false);
        return 1;
    default: return 0;
    }
}

void CAdvertBanner::Update()
{
    CAnimatedPicture::Update();
    const uint32_t dwNow = GetLobbyTime(0, 0, 0, 0);
    if (m_dwDeadline != kNoAdvertDeadline && m_dwDeadline != 0 && m_dwDeadline < dwNow && IsVisible()) {
        SendAdvertRequest();
        m_dwDeadline = kNoAdvertDeadline;
    }
}

void SendAdvertRequest()
{
    uint8_t m[8];
    WriteLobbyWord(m, LOBBY_ADVERT_REQUEST);
    WriteLobbyWord(m + 4, g_LobbyModel.m_dpidOwn);
    SendToLobby(m, sizeof m, false);
}
