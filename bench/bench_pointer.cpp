// One move of the drawn pointer: the background saved, the picture drawn and the screen
// presented, on the headless 640 x 480 x 16 display. Small steps overlap the old place
// (the work surface's single write); far moves do not. Both blit paths of the engine.
// The counter "allocations" counts every allocation the moves made: the pointer must
// move without any.
#include "input/Cursors.h"
#include "input/MouseEngine.h"
#include "shell/ShellState.h"

#include "EngineConfig.h"
#include "ShellServices.h"
#include "bmpconv.h"
#include "directx.h"

#include "win/devicedesc.h"
#include "win/dinput.h"
#include "win/platform.h"
#include "win/windows.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

namespace {
// Allocations made by the thread that moves the pointer, while it counts.
thread_local bool t_bCounting = false;
int64_t g_allocations = 0;
}

// The counting allocator hands out and takes back malloc's blocks; the compiler cannot
// see that the two belong together once they are inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t n)
{
    if (t_bCounting) ++g_allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

class PointerBench {
public:
    PointerBench()
    {
        char tmpl[] = "/tmp/kvpointerXXXXXX";
        m_root = mkdtemp(tmpl);
        std::filesystem::create_directories(m_root + "/game/data");
        PlatformUseBackend(PlatformBackend::Headless);
        PlatformSetFoldersForTest(m_root + "/game", m_root + "/user");
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "KvPointerBench";
        RegisterClassA(&wc);
        g_hwndMain = CreateWindowExA(0, "KvPointerBench", "Kolvane", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                     nullptr, nullptr, nullptr);
        KvResetDeviceDescription();
        g_EngineConfig = CEngineConfig();
        g_EngineConfig.Device = 3;
        g_bFullScreen = 1;
        g_nScreenWidth = 640;
        g_nScreenHeight = 480;
        InitDirectDraw();
        SetCooperativeLevel();
        SetVideoMode(640, 480, 16);
        g_bUseFlip = 0;
        g_bAppActive = 1;
        DirectInputCreate(nullptr, 0x0700, &g_lpDI, nullptr);
        // A still picture of the full 16 x 16, green round a box.
        std::vector<uint32_t> px(16 * 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) px[size_t(y) * 16 + x] = (x < 2 || y < 2 || x > 13 || y > 13) ? 0x00FF00u : 0xF80000u;
        const std::string path = m_root + "/game/data/still.bmp";
        SavePictureAsBitmap(path.c_str(), 16, 16, px.data(), 24);
        m_cursor.Load(path.c_str(), 7, 7, 16, 16, 1);
        StartMouse();
        AcquireMouse();
        g_MouseEngine.SetCursorImage(&m_cursor);
        g_MouseEngine.DrawCursor();
    }
    ~PointerBench()
    {
        StopMouse();
        m_cursor.FreeImage();
        g_lpDI->Release();
        g_lpDI = nullptr;
        DoneDirectX();
        DestroyWindow(g_hwndMain);
        std::filesystem::remove_all(m_root);
    }

private:
    std::string m_root;
    CGameCursor m_cursor;
};

PointerBench& Bench()
{
    static PointerBench bench;
    return bench;
}

// state.range(0): 1 hardware blits, 0 locked memory; state.range(1): 1 small steps, 0 far.
void BM_PointerMove(benchmark::State& state)
{
    Bench();
    g_MouseEngine.m_bHardwareBlits = int32_t(state.range(0));
    const bool bSmall = state.range(1) != 0;
    int i = 0;
    g_MouseEngine.SetPosition(100, 100);
    g_allocations = 0;
    t_bCounting = true;
    for (auto _ : state) {
        ++i;
        if (bSmall) g_MouseEngine.SetPosition(100 + (i & 15), 100 + ((i >> 4) & 15));
        else g_MouseEngine.SetPosition((i & 1) ? 500 : 60, (i & 1) ? 400 : 50);
    }
    t_bCounting = false;
    state.counters["moves/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["allocations"] = double(g_allocations);
}
BENCHMARK(BM_PointerMove)
    ->ArgNames({"hardware", "small"})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace
