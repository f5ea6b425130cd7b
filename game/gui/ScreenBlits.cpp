// The deferred blit queue (source name "blit").
#include "ScreenBlits.h"

#include "3derr.h"
#include "directx.h"

#include <vector>

namespace {

// The queue keeps the order of queueing; its count is a signed 16-bit number.
std::vector<DDScreenBlit> g_ScreenBlits;
constexpr size_t kMaxScreenBlits = 32767;

bool PageFlipping() { return g_bUseFlip != 0; }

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
    for (size_t i = 0; i < g_ScreenBlits.size();) {
        DDScreenBlit& rec = g_ScreenBlits[i];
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
                return false;
            }
        }
        if (rec.nRepeat == 0) {
            g_ScreenBlits.erase(g_ScreenBlits.begin() + static_cast<std::ptrdiff_t>(i));
            if (g_ScreenBlits.empty())
                break;
        } else {
            ++i;
        }
    }
    return true;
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
