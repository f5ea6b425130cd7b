// Screen capture to "screenshots\capNNNNN.bmp" of the data folder, and the recorded view
// of a replay (the camera of the player who recorded it).
#include "shell/Shell.h"
#include "gui/ScreenMessage.h"
#include "input/InputSeams.h"
#include "match/MatchGlobals.h"
#include "match/Replay.h"

#include "3derr.h"
#include "EngineConfig.h"
#include "bmpconv.h"
#include "directx.h"
#include "shell/GameText.h"
#include "shell/SoundEngine.h"
#include "surface.h"

#include "win/windows.h"

#include <cstdio>
#include <cstring>

// 1 while the recorded view is on, otherwise 0. SetAlternateView compares it with 0 and 1, so it
// must hold no other value.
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
        // Failing to read the attributes is taken to mean that no such file exists, so the name is
        // free.
        if (GetFileAttributesA(strName.c_str()) == INVALID_FILE_ATTRIBUTES) break;
    }
    return strName;
}

} // namespace

// Copies the back buffer, converts the copy to a 24-bit bitmap and saves it. Returns the path
// written, or an empty string if any step failed.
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
            // A folder with further attribute bits also fails this comparison; CreateDirectoryA
            // then just reports that it exists, and its result is ignored.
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
    // The DIB belongs to the copy's surface, so it is given back before that surface is released.
    ReleaseDIB(copy.m_lpSurface, &source);
    copy.Release();
    return strWritten;
}

bool IsAlternateView() { return g_bAltView != 0; }

// Reads the record's size at byte 4, its flags at byte 12 and then packed floats from byte 16,
// present only for the flag bits set. Flags 5 mean pitch at 16 and position at 20, 24 and 28, so
// the size must be at least 32. *pValues is written only on success.
bool ParseCameraRecord(const uint8_t* pRecord, size_t cbRecord, CameraRecordValues* pValues)
{
    if (!pRecord || cbRecord < 16 || !pValues) return false;
    auto word = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, pRecord + at, 4);
        return v;
    };
    const uint32_t cbSize = word(4);
    if (cbSize < 16 || cbSize > kCameraRecordSize || cbSize > cbRecord) return false;
    CameraRecordValues values;
    values.dwFlags = word(12);
    size_t at = 16;
    auto next = [&](float* pf) {
        // Checks against the size the record states, so flags that promise more floats than it
        // holds make the parse fail.
        if (at + 4 > cbSize) return false;
        const uint32_t v = word(at);
        std::memcpy(pf, &v, 4);
        at += 4;
        return true;
    };
    if ((values.dwFlags & 1) && !next(&values.fPitch)) return false;
    if ((values.dwFlags & 2) && !next(&values.fYaw)) return false;
    if (values.dwFlags & 4)
        for (float& f : values.afPosition)
            if (!next(&f)) return false;
    if ((values.dwFlags & 8) && !next(&values.fHeight)) return false;
    if ((values.dwFlags & 16) && !next(&values.fDistance)) return false;
    *pValues = values;
    return true;
}

void ClearCameraRecord(uint8_t* pRecord)
{
    std::memset(pRecord, 0, kCameraRecordSize);
    // A size of 12 is below the 16 that ParseCameraRecord demands, so a cleared record is refused
    // until a real one replaces it.
    const uint32_t dwSize = 12;
    std::memcpy(pRecord + 4, &dwSize, 4);
}

bool SetAlternateView(bool bOn)
{
    // Nothing changes when the view is already as asked or while a replay is being recorded; the
    // return value is the state in force, not the one requested.
    if ((bOn ? 1 : 0) == g_bAltView || g_bRecordReplay) return g_bAltView != 0;
    char szText[600];
    if (bOn) {
        EnterRecordedView();
        uint8_t* pRecord = ReplayCameraRecord();
        if (g_nAISlice == 0) {
            ClearCameraRecord(pRecord);
        } else {
            CameraRecordValues values;
            // A record that does not parse leaves the main camera where it is.
            if (ParseCameraRecord(pRecord, kCameraRecordSize, &values)) ApplyCameraRecordToMainCamera(&values);
        }
        std::snprintf(szText, sizeof(szText), "%s", GetGameText(895));
    } else {
        std::snprintf(szText, sizeof(szText), "%s (%s)", GetGameText(896), GetGameText(1279));
        JumpCameraToPlacement();
    }
    // The text goes through "%s" so that a percent sign in it is not read as a format.
    ShowScreenMessage("%s", szText);
    // The guard at the top ensures that bOn differs from the current state, so flipping it gives
    // bOn.
    g_bAltView = g_bAltView ? 0 : 1;
    return g_bAltView != 0;
}

bool ToggleAlternateView() { return SetAlternateView(!g_bAltView); }
