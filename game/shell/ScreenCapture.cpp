// Screen capture to "screenshots\capNNNNN.bmp" of the data folder, and the recorded view
// of a replay (the camera of the player who recorded it).
#include "shell/Shell.h"
#include "shell/ShellSeams.h"

#include "3derr.h"
#include "EngineConfig.h"
#include "bmpconv.h"
#include "directx.h"
#include "shell/GameText.h"
#include "shell/SoundEngine.h"
#include "surface.h"

#include "win/windows.h"

#include <cstdio>

uint8_t g_bAltView = 0;

namespace {

// The first free name cap00001.bmp, cap00002.bmp, ... in the folder; the 1000th is used
// (and overwritten) when all before it are taken.
std::string CaptureFileName(const char* pszFolder)
{
    std::string strName;
    for (int n = 1; n <= 1000; ++n) {
        char szFile[16];
        std::snprintf(szFile, sizeof(szFile), "cap%05d.bmp", n);
        strName = std::string(pszFolder) + "\\" + szFile;
        if (GetFileAttributesA(strName.c_str()) == INVALID_FILE_ATTRIBUTES) break;
    }
    return strName;
}

} // namespace

std::string CaptureScreen()
{
    if (!g_lpBackBuffer) return {};
    CSurface back;
    back.Attach(g_lpBackBuffer);
    CSurface copy;
    if (!copy.CreateCopy(back, nullptr)) {
        copy.Release();
        return {};
    }
    SurfaceDib source = GetDIB(copy.m_lpSurface);
    if (!source.pbmi || !source.pvBits) {
        ReleaseDIB(copy.m_lpSurface, &source);
        copy.Release();
        return {};
    }
    std::string strWritten;
    SurfaceDib target;
    try {
        const LONG width = source.pbmi->bmiHeader.biWidth;
        const LONG height = source.GetHeight();
        target = CreateBitmapView(width, height, 24);
        if (ConvertBitmapFormat(source, target) && FlipDIBVertically(&target)) {
            char szFolder[MAX_PATH];
            GetDataFolder(szFolder);
            AppendPath(szFolder, "screenshots");
            if (GetFileAttributesA(szFolder) != FILE_ATTRIBUTE_DIRECTORY) CreateDirectoryA(szFolder, nullptr);
            const std::string strName = CaptureFileName(szFolder);
            if (SaveBitmapFile(strName.c_str(), target)) {
                EngineTrace("Captured screen to %s\n", strName.c_str());
                PlaySoundEffect(0);
                strWritten = strName;
            }
        }
    } catch (const CBitmapError& error) {
        EngineTrace("Screen capture failed: %s", error.what());
    }
    target.Free();
    ReleaseDIB(copy.m_lpSurface, &source);
    copy.Release();
    return strWritten;
}

bool IsAlternateView() { return g_bAltView != 0; }

bool SetAlternateView(bool bOn)
{
    if ((bOn ? 1 : 0) == g_bAltView || g_bRecordReplay) return g_bAltView != 0;
    if (bOn) {
        if (g_ShellSeams.input.pfnApplyCameraRecord) g_ShellSeams.input.pfnApplyCameraRecord(nullptr);
        if (g_ShellSeams.toolkit.pfnShowMessageBox == nullptr) EngineTrace("%s", GetGameText(895));
    } else {
        EngineTrace("%s (%s)", GetGameText(896), GetGameText(1279));
        if (g_ShellSeams.input.pfnJumpCameraToPlacement) g_ShellSeams.input.pfnJumpCameraToPlacement();
    }
    g_bAltView = g_bAltView ? 0 : 1;
    return g_bAltView != 0;
}

bool ToggleAlternateView() { return SetAlternateView(!g_bAltView); }
