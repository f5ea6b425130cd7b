// What the interface benchmarks share: the headless display at 640x480x16 with the program's
// main window, its game and user folders given; a match state of two players with one kind,
// an armed tank.
#pragma once

#include "EngineConfig.h"
#include "directx.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "objects/UnitRecord.h"
#include "shell/Shell.h"

#include "win/ddlayer.h"
#include "win/devicedesc.h"
#include "win/platform.h"
#include "win/windows.h"

#include <filesystem>
#include <string>

inline LRESULT CALLBACK BenchDisplayProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// True when the display stands; the user folder (below the temporary folder) is made.
inline bool SetUpBenchDisplay(const std::string& gameFolder, const char* pszUserFolder)
{
    PlatformUseBackend(PlatformBackend::Headless);
    PlatformSetVirtualClock(10);
    const std::filesystem::path user = std::filesystem::temp_directory_path() / pszUserFolder;
    std::filesystem::create_directories(user);
    PlatformSetFoldersForTest(gameFolder.empty() ? user.string() : gameFolder, user.string());
    WNDCLASSA wc = {};
    wc.lpfnWndProc = BenchDisplayProc;
    wc.lpszClassName = "KvBenchDisplay";
    RegisterClassA(&wc);
    g_hwndMain = CreateWindowExA(0, "KvBenchDisplay", "Kolvane", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                                 nullptr, nullptr);
    KvResetDeviceDescription();
    g_EngineConfig = CEngineConfig();
    g_EngineConfig.Device = 3;
    g_EngineConfig.Width = 640;
    g_EngineConfig.Height = 480;
    g_EngineConfig.BitDepth = 16;
    g_nScreenWidth = 640;
    g_nScreenHeight = 480;
    return InitDirectDraw() == 1 && SetCooperativeLevel() == 1 && SetVideoMode(640, 480, 16) == 1;
}

// The game globals reset, player 0 local, players 0 and 1 each on a team of his own with the
// tank as the only kind of his table.
inline void SetUpTwoTankPlayers()
{
    ResetAllGlobals();
    g_nLocalPlayer = 0;
    for (int p = 0; p < 2; ++p) {
        UnitSpec& s = g_aUnitSpecs[p][0];
        s = UnitSpec{};
        s.nTypeCode = 0xA01;
        s.pszName = "Tank";
        s.nHitPoints = 100;
        g_anUnitSpecCount[p] = 1;
        g_GameRules.CreateTeam(nullptr, p);
    }
}
