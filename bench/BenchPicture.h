// What the rendering benchmarks share: waiting until a frame's picture is really there.
#pragma once

#include "directx.h"

#include "win/ddraw.h"
#include "win/platform.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// A lock of the back buffer finishes the drawing that the renderer still holds.
inline void WaitForPicture()
{
    DDSURFACEDESC d = {};
    d.dwSize = sizeof(d);
    if (g_lpBackBuffer && SUCCEEDED(g_lpBackBuffer->Lock(nullptr, &d, DDLOCK_WAIT, nullptr)))
        g_lpBackBuffer->Unlock(nullptr);
}

// With KOLVANE_BENCH_CAPTURE=FOLDER set, one more frame is drawn with one drawing thread and
// its rasteriser work written to FOLDER/NAME.cap, which bench_peer draws again beside other
// renderers. The threads in force afterwards are the caller's to set.
template <class DrawFrame> void CaptureFrameIfAsked(const char* pszName, DrawFrame drawFrame)
{
    const char* pszFolder = std::getenv("KOLVANE_BENCH_CAPTURE");
    if (!pszFolder || !*pszFolder) return;
    PlatformSetRenderThreads(1);
    PlatformBeginRasterCapture();
    drawFrame();
    std::string error;
    const std::string path = std::string(pszFolder) + "/" + pszName + ".cap";
    if (!PlatformEndRasterCapture(path, &error)) std::fprintf(stderr, "%s: %s\n", path.c_str(), error.c_str());
}
