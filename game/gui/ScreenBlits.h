// The deferred blit queue: every 2D picture that goes to the screen outside the 3D pass is
// drawn onto the back buffer at once and remembered, so that it also reaches the visible
// picture: repeated onto the new back buffer after a page flip, or copied from the back
// buffer to the primary surface before the frame is presented.
#pragma once

#include "win/ddraw.h"

#include <cstdint>

enum : uint32_t {
    DDSB_SOURCERECT = 0x1,
    DDSB_DESTRECT = 0x2,
    DDSB_SOURCE = 0x4,
    DDSB_FX = 0x8,
};

struct DDScreenBlit {
    uint32_t dwPresent;
    IDirectDrawSurface* pSource;
    DDBLTFX fx;
    RECT rcDest;
    RECT rcSource;
    uint32_t dwFlags;
    int16_t nRepeat;
};

int QueueScreenBlit(const RECT* pDest, IDirectDrawSurface* pSource, const RECT* pSourceRect, uint32_t dwFlags,
                    const DDBLTFX* pFx);
int QueueScreenBlitOnce(const RECT* pDest, IDirectDrawSurface* pSource, const RECT* pSourceRect, uint32_t dwFlags,
                        const DDBLTFX* pFx);
bool HasQueuedBlits();
bool RunScreenBlits();
bool ReplayScreenBlits();
void ClearScreenBlits();

// The queue as it stands (tests and the trace).
int GetScreenBlitCount();
const DDScreenBlit* GetScreenBlit(int nIndex);
