// The deferred blit queue (source name "blit").
#include "ScreenBlits.h"

#include "3derr.h"
#include "directx.h"

#include <cstring>
#include <vector>

namespace {

// The queue keeps the order of queueing; its count is a signed 16-bit number.
std::vector<DDScreenBlit> g_ScreenBlits;
constexpr size_t kMaxScreenBlits = 32767;

bool PageFlipping() { return g_bUseFlip != 0; }

bool SameRect(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool SameDestination(const DDScreenBlit& a, const DDScreenBlit& b)
{
    if ((a.dwPresent & DDSB_DESTRECT) != (b.dwPresent & DDSB_DESTRECT))
        return false;
    return !(a.dwPresent & DDSB_DESTRECT) || SameRect(a.rcDest, b.rcDest);
}

// Whether two repeated records draw the same: one source, rectangles, flags and effects.
bool SameBlit(const DDScreenBlit& a, const DDScreenBlit& b)
{
    if (a.dwPresent != b.dwPresent || a.pSource != b.pSource || a.dwFlags != b.dwFlags)
        return false;
    if ((a.dwPresent & DDSB_DESTRECT) && !SameRect(a.rcDest, b.rcDest))
        return false;
    if ((a.dwPresent & DDSB_SOURCERECT) && !SameRect(a.rcSource, b.rcSource))
        return false;
    return !(a.dwPresent & DDSB_FX) || std::memcmp(&a.fx, &b.fx, sizeof(a.fx)) == 0;
}

int Queue(const RECT* pDest, IDirectDrawSurface* pSource, const RECT* pSourceRect, uint32_t dwFlags,
          const DDBLTFX* pFx, bool bKeep)
{
    DDScreenBlit rec = {};
    if (pSourceRect) {
        rec.dwPresent |= DDSB_SOURCERECT;
        rec.rcSource = *pSourceRect;
    }
    if (pDest) {
        rec.dwPresent |= DDSB_DESTRECT;
        rec.rcDest = *pDest;
    }
    if (pSource) {
        rec.dwPresent |= DDSB_SOURCE;
        rec.pSource = pSource;
    }
    if (pFx) {
        rec.dwPresent |= DDSB_FX;
        rec.fx = *pFx;
    }
    rec.dwFlags = dwFlags;
    if (bKeep && PageFlipping()) {
        if (pSource)
            pSource->AddRef();
        rec.nRepeat = 1;
    } else {
        // Nothing to repeat: the record is gone before its source could go away.
        rec.nRepeat = 0;
    }
    if (g_lpBackBuffer) {
        RECT dest = rec.rcDest, src = rec.rcSource;
        DDBLTFX fx = rec.fx;
        g_lpBackBuffer->Blt(pDest ? &dest : nullptr, pSource, pSourceRect ? &src : nullptr, dwFlags,
                            pFx ? &fx : nullptr);
    }
    // A record without a repeat does nothing more at the next run than copy its rectangle of
    // the back buffer to the screen (with page flipping, nothing at all): a record of that kind
    // for the same rectangle that waits already does it. A repeated record draws its source as
    // it is at the replay, over what the records before it drew: an earlier one that is the
    // same blit draws nothing the new one does not draw again after it, so it goes (unless it
    // reads the screen's own buffers, which the records between them change). The windows
    // that blit themselves each frame no longer grow the queue while no frame is shown.
    if (rec.nRepeat == 0) {
        for (const DDScreenBlit& waiting : g_ScreenBlits)
            if (waiting.nRepeat == 0 && SameDestination(waiting, rec))
                return 1;
    } else if (rec.pSource != g_lpBackBuffer && rec.pSource != g_lpPrimary) {
        for (auto it = g_ScreenBlits.begin(); it != g_ScreenBlits.end(); ++it)
            if (it->nRepeat > 0 && SameBlit(*it, rec)) {
                if (it->pSource)
                    it->pSource->Release();
                g_ScreenBlits.erase(it);
                break;
            }
    }
    if (g_ScreenBlits.size() >= kMaxScreenBlits) {
        // The queue is full: the picture is on the back buffer, only the repeat is lost.
        if (rec.nRepeat && rec.pSource)
            rec.pSource->Release();
        return 1;
    }
    g_ScreenBlits.push_back(rec);
    return 1;
}

POINT ScreenClientOrigin()
{
    POINT pt = {0, 0};
    if (!g_bFullScreen && g_hwndMain)
        ClientToScreen(g_hwndMain, &pt);
    return pt;
}

} // namespace

int QueueScreenBlit(const RECT* pDest, IDirectDrawSurface* pSource, const RECT* pSourceRect, uint32_t dwFlags,
                    const DDBLTFX* pFx)
{
    return Queue(pDest, pSource, pSourceRect, dwFlags, pFx, true);
}

int QueueScreenBlitOnce(const RECT* pDest, IDirectDrawSurface* pSource, const RECT* pSourceRect, uint32_t dwFlags,
                        const DDBLTFX* pFx)
{
    return Queue(pDest, pSource, pSourceRect, dwFlags, pFx, false);
}

bool HasQueuedBlits() { return !g_ScreenBlits.empty() && g_lpPrimary && g_lpBackBuffer; }

bool RunScreenBlits()
{
    if (!g_lpPrimary || !g_lpBackBuffer)
        return true;
    const POINT origin = ScreenClientOrigin();
    // The records that are done leave the queue in one pass: the kept ones move down in
    // their order (one erase a record moved the whole rest of a long queue each time).
    bool bOk = true;
    size_t nKept = 0, i = 0;
    for (; i < g_ScreenBlits.size(); ++i) {
        const DDScreenBlit& rec = g_ScreenBlits[i];
        if (!PageFlipping()) {
            HRESULT hr;
            if (rec.dwPresent & DDSB_DESTRECT) {
                RECT dest = {rec.rcDest.left + origin.x, rec.rcDest.top + origin.y, rec.rcDest.right + origin.x,
                             rec.rcDest.bottom + origin.y};
                RECT src = rec.rcDest;
                hr = g_lpPrimary->Blt(&dest, g_lpBackBuffer, &src, DDBLT_WAIT, nullptr);
            } else {
                hr = g_lpPrimary->Blt(nullptr, g_lpBackBuffer, nullptr, DDBLT_WAIT, nullptr);
            }
            if (FAILED(hr)) {
                ReportDDError(hr, "blit", 178);
                bOk = false;
                break;
            }
        }
        if (rec.nRepeat != 0) {
            if (nKept != i) g_ScreenBlits[nKept] = rec;
            ++nKept;
        }
    }
    // A failed blit keeps its record and those after it.
    g_ScreenBlits.erase(g_ScreenBlits.begin() + static_cast<std::ptrdiff_t>(nKept),
                        g_ScreenBlits.begin() + static_cast<std::ptrdiff_t>(i));
    return bOk;
}

bool ReplayScreenBlits()
{
    if (!g_lpPrimary || !g_lpBackBuffer || !PageFlipping())
        return true;
    for (DDScreenBlit& rec : g_ScreenBlits) {
        // Only records that still owe their repeat (the others lost their source's reference).
        if (rec.nRepeat <= 0)
            continue;
        RECT dest = rec.rcDest, src = rec.rcSource;
        DDBLTFX fx = rec.fx;
        const HRESULT hr = g_lpBackBuffer->Blt((rec.dwPresent & DDSB_DESTRECT) ? &dest : nullptr,
                                               (rec.dwPresent & DDSB_SOURCE) ? rec.pSource : nullptr,
                                               (rec.dwPresent & DDSB_SOURCERECT) ? &src : nullptr, rec.dwFlags,
                                               (rec.dwPresent & DDSB_FX) ? &fx : nullptr);
        if (FAILED(hr)) {
            ReportDDError(hr, "blit", 222);
            return false;
        }
        --rec.nRepeat;
        if (rec.pSource) {
            rec.pSource->Release();
            rec.pSource = nullptr;
        }
    }
    return true;
}

void ClearScreenBlits()
{
    // Records still waiting for their replay hold a reference on their source: drop it.
    for (DDScreenBlit& rec : g_ScreenBlits)
        if (rec.nRepeat > 0 && rec.pSource)
            rec.pSource->Release();
    g_ScreenBlits.clear();
    g_ScreenBlits.shrink_to_fit();
}

int GetScreenBlitCount() { return static_cast<int>(g_ScreenBlits.size()); }

const DDScreenBlit* GetScreenBlit(int nIndex)
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= g_ScreenBlits.size())
        return nullptr;
    return &g_ScreenBlits[static_cast<size_t>(nIndex)];
}
