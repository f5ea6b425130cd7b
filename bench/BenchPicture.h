// What the rendering benchmarks share: waiting until a frame's picture is really there.
#pragma once

#include "directx.h"

#include "win/ddraw.h"

// A lock of the back buffer finishes the drawing that the renderer still holds.
inline void WaitForPicture()
{
    DDSURFACEDESC d = {};
    d.dwSize = sizeof(d);
    if (g_lpBackBuffer && SUCCEEDED(g_lpBackBuffer->Lock(nullptr, &d, DDLOCK_WAIT, nullptr)))
        g_lpBackBuffer->Unlock(nullptr);
}
