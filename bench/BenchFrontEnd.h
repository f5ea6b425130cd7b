// What the front-end benchmarks share: the headless display and main window, the toolkit, the
// texts, fonts and libraries of a game folder, as the program has them when the front end runs,
// on one render thread; and a menu screen whose modal loop draws the benchmark's frames.
#pragma once

#include "BenchPicture.h"

#include "DataLibrary.h"
#include "EngineConfig.h"
#include "Render.h"
#include "directx.h"
#include "gui/DDWindow.h"
#include "gui/MenuScreen.h"
#include "match/GameSetup.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include "win/backend.h"
#include "win/ddlayer.h"
#include "win/platform.h"
#include "win/windows.h"

#include <benchmark/benchmark.h>

#include <cfenv>
#include <string>

inline LRESULT CALLBACK FrontEndBenchProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

struct FrontEndBench {
    FrontEndBench(const std::string& gameFolder, const std::string& userFolder)
    {
        std::fesetround(FE_TOWARDZERO);
        PlatformUseBackend(PlatformBackend::Headless);
        PlatformSetFoldersForTest(gameFolder, userFolder);
        WNDCLASSA wc = {};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = FrontEndBenchProc;
        wc.lpszClassName = "KvBenchFrontEnd";
        RegisterClassA(&wc);
        g_hwndMain = CreateWindowExA(0, "KvBenchFrontEnd", "Kolvane", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
                                     nullptr, nullptr);
        ReadEngineConfig(&g_EngineConfig);
        g_EngineConfig.Width = 640;
        g_EngineConfig.Height = 480;
        g_EngineConfig.BitDepth = 16;
        g_EngineConfig.Fullscreen = 1;
        g_EngineConfig.ReadFromLibrary = 1;
        g_bFullScreen = 1;
        g_nScreenWidth = 640;
        g_nScreenHeight = 480;
        int mode = -1;
        bOk = g_hwndMain && InitDirectDraw() && SetCooperativeLevel() && FindDisplayMode(640, 480, 16, &mode) &&
              SetModeByIndex(mode) && OpenDataLibraries() && InitRender();
        if (!bOk) return;
        g_bUseFlip = 0;
        g_bScreenReady = 1;
        g_bAppActive = 1;
        InstallProgramHooks();
        InitWindowToolkit();
        LoadGameText();
        LoadMenuFonts();
        g_GameSetup.Reset();
        PlatformSetRenderThreads(1);
    }
    ~FrontEndBench()
    {
        FreeMenuFonts();
        FreeGameText();
        DoneWindowToolkit();
        if (bOk) DoneRender();
        DoneDirectX();
        if (g_hwndMain) DestroyWindow(g_hwndMain);
        g_hwndMain = nullptr;
    }
    FrontEndBench(const FrontEndBench&) = delete;
    FrontEndBench& operator=(const FrontEndBench&) = delete;

    bool bOk = false;
};

// A screen in its modal loop: once it runs, the benchmark's frames are drawn one after the
// other, each m_dwStepMs (16 unless set) of menu time after the last; with m_bCountStates one
// frame more has its pixels counted by the state they were drawn with. Then the screen ends
// with nResult.
template <class Screen>
class CTimedScreen : public Screen {
public:
    template <class... Args>
    explicit CTimedScreen(benchmark::State* pState, int nResult, Args... args) : Screen(args...), m_pState(pState), m_nResult(nResult)
    {
    }
    void OnIdle() override
    {
        Screen::OnIdle();
        if (this->GetPhase() != MENUPHASE_RUNNING || m_bTimed) return;
        m_bTimed = true;
        for (auto _ : *m_pState) {
            g_dwMenuTime += m_dwStepMs;
            Screen::OnIdle();
            WaitForPicture();
        }
        if (m_bCountStates) {
            PlatformCountRasterStates(true);
            g_dwMenuTime += m_dwStepMs;
            Screen::OnIdle();
            WaitForPicture();
            PlatformCountRasterStates(false);
            m_strStates = PlatformRasterStateReport(&m_dGeneralShare);
        }
        this->EndDialog(m_nResult);
    }
    DWORD m_dwStepMs = 16;
    bool m_bCountStates = false;
    std::string m_strStates;
    double m_dGeneralShare = 0.0;

private:
    benchmark::State* m_pState;
    int m_nResult;
    bool m_bTimed = false;
};
