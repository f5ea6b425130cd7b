// The mouse engine's test bench: a headless 640 x 480 x 16 display in memory with a main
// window at the screen's top-left corner, the mouse device of the platform fed by the
// headless injector, and the virtual clock, whose steps let the engine's thread finish
// what woke it before the test looks.
#pragma once

#include "input/Cursors.h"
#include "input/MouseEngine.h"
#include "shell/Shell.h"
#include "shell/ShellState.h"

#include "EngineConfig.h"
#include "ShellServices.h"
#include "bmpconv.h"
#include "directx.h"

#include "win/backend.h"
#include "win/ddlayer.h"
#include "win/devicedesc.h"
#include "win/dinput.h"
#include "win/platform.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace mousetest {

// A cursor strip of 16 x 16 frames: a green (transparent) border of two pixels round a
// box of the frame's own colour.
constexpr uint32_t kFrameColours[4] = {0xF80000, 0x0000F8, 0xF8F800, 0xF800F8};

inline void WriteStrip(const std::string& path, int nFrames, int nSide = 16)
{
    std::vector<uint32_t> px(size_t(nSide) * nFrames * nSide);
    for (int y = 0; y < nSide; ++y)
        for (int x = 0; x < nSide * nFrames; ++x) {
            const int cx = x % nSide;
            const bool border = cx < 2 || cx >= nSide - 2 || y < 2 || y >= nSide - 2;
            px[size_t(y) * nSide * nFrames + x] = border ? 0x00FF00u : kFrameColours[(x / nSide) % 4];
        }
    ASSERT_TRUE(SavePictureAsBitmap(path.c_str(), nSide * nFrames, nSide, px.data(), 24));
}

// The raw 16-bit pixels of a surface.
inline std::vector<uint16_t> Raw(IDirectDrawSurface* pSurface)
{
    KvSurfaceMemory mem;
    if (!KvGetSurfaceMemory(pSurface, &mem)) return {};
    std::vector<uint16_t> out(size_t(mem.dwWidth) * mem.dwHeight);
    for (DWORD y = 0; y < mem.dwHeight; ++y)
        std::memcpy(&out[size_t(y) * mem.dwWidth], mem.pBits + size_t(y) * size_t(mem.lPitch), mem.dwWidth * 2);
    return out;
}

// A pattern in which no two neighbours are alike, never the transparent green.
inline void FillPattern(IDirectDrawSurface* pSurface, int nSeed)
{
    KvSurfaceMemory mem;
    ASSERT_TRUE(KvGetSurfaceMemory(pSurface, &mem));
    for (DWORD y = 0; y < mem.dwHeight; ++y) {
        uint16_t* row = reinterpret_cast<uint16_t*>(mem.pBits + size_t(y) * size_t(mem.lPitch));
        for (DWORD x = 0; x < mem.dwWidth; ++x) row[x] = uint16_t((x * 7 + y * 131 + uint32_t(nSeed) * 977) & 0xF7DF);
    }
}

// The colour of a primary pixel as 0x00RRGGBB (5-6-5 widened with zero low bits).
inline uint32_t ColourAt(IDirectDrawSurface* pSurface, int x, int y)
{
    const std::vector<uint16_t> raw = Raw(pSurface);
    const uint16_t p = raw.at(size_t(y) * 640 + size_t(x));
    return (uint32_t(p >> 11) << 19) | (uint32_t((p >> 5) & 63) << 10) | (uint32_t(p & 31) << 3);
}

// A mouse message and its position.
struct Posted {
    UINT message;
    int x, y;
    bool operator==(const Posted& o) const { return message == o.message && x == o.x && y == o.y; }
};

class MouseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kvmouseXXXXXX";
        m_root = mkdtemp(tmpl);
        std::filesystem::create_directories(m_root + "/game/data");
        PlatformUseBackend(PlatformBackend::Headless);
        PlatformSetVirtualClock(10);
        PlatformSetVirtualTime(10000);
        timeGetTime();  // the test's thread is the main thread of the clock
        PlatformSetFoldersForTest(m_root + "/game", m_root + "/user");
        PlatformSetMouseParameters(6, 10, 0);
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "KvMouseTest";
        RegisterClassA(&wc);
        g_hwndMain = CreateWindowExA(0, "KvMouseTest", "Kolvane", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                     nullptr, nullptr, nullptr);
        ASSERT_NE(g_hwndMain, nullptr);
        ValidateRect(g_hwndMain, nullptr);
        KvResetDeviceDescription();
        g_EngineConfig = CEngineConfig();
        g_EngineConfig.Device = 3;
        g_EngineConfig.ReadFromLibrary = 0;
        g_bFullScreen = 1;
        g_nScreenWidth = 640;
        g_nScreenHeight = 480;
        ASSERT_EQ(InitDirectDraw(), 1);
        ASSERT_EQ(SetCooperativeLevel(), 1);
        ASSERT_EQ(SetVideoMode(640, 480, 16), 1);
        g_bUseFlip = 0;
        g_bAppActive = 1;
        g_bSystemCursor = 0;
        ASSERT_EQ(DirectInputCreate(nullptr, 0x0700, &g_lpDI, nullptr), DI_OK);
        Drain();
    }
    void TearDown() override
    {
        // The device's buttons are shared by every test: none is left held.
        for (int b = 0; b < 3; ++b) Button(b, false);
        g_MouseEngine.StopMouseEngine();
        for (CGameCursor& c : g_Cursors) c.FreeImage();
        if (g_lpDI) g_lpDI->Release();
        g_lpDI = nullptr;
        DoneDirectX();
        DestroyWindow(g_hwndMain);
        g_hwndMain = nullptr;
        Drain();
        PlatformSetMouseParameters(6, 10, 0);
        PlatformSetVirtualClock(0);
        std::filesystem::remove_all(m_root);
    }

    std::string DataPath(const std::string& name) const { return m_root + "/game/data/" + name; }

    // Starts and acquires the engine with the pointer at (x, y).
    void Start(int x, int y)
    {
        ASSERT_TRUE(StartMouse());
        AcquireMouse();
        ASSERT_EQ(g_MouseEngine.m_bAcquired.load(), 1);
        g_MouseEngine.SetPosition(x, y);
    }

    // Hands events to the mouse device and lets the engine's thread take them.
    static void Move(int dx, int dy)
    {
        BackendInputEvent e{};
        e.kind = BackendInputEvent::MouseMove;
        e.dx = dx;
        e.dy = dy;
        e.time = timeGetTime();
        DirectInputDeliver(e);
    }
    static void Button(int button, bool down)
    {
        BackendInputEvent e{};
        e.kind = down ? BackendInputEvent::MouseButtonDown : BackendInputEvent::MouseButtonUp;
        e.button = button;
        e.time = timeGetTime();
        DirectInputDeliver(e);
    }
    static void Settle() { PlatformPumpEvents(); }
    // Lets virtual time pass, a step at a time, the thread keeping up.
    static void Pass(uint32_t ms)
    {
        for (uint32_t t = 0; t < ms; t += 10) PlatformAdvanceClock(10);
    }

    // The mouse messages waiting for the main window, taken from the queue.
    static std::vector<Posted> TakeMouseMessages()
    {
        std::vector<Posted> out;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE))
            out.push_back({msg.message, int(int16_t(LOWORD(msg.lParam))), int(int16_t(HIWORD(msg.lParam)))});
        return out;
    }
    static void Drain()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    std::string m_root;
};

inline void PrintTo(const Posted& p, std::ostream* os)
{
    *os << "{" << p.message << ", " << p.x << ", " << p.y << "}";
}

} // namespace mousetest
