// The game program with stand-ins for the screens that are not built yet, so that the
// whole-program tests can walk the front end: the 3D button menu answers from
// KVPROBE_RESULTS (comma-separated results, then 2 for "back") and prints what it shows;
// with KVPROBE_POST a menu posts that front-end command and stays open until the program
// closes, as a real screen would; KVPROBE_FREE_MB describes the free space of the disk;
// KVPROBE_SOUND plays that sound when a menu opens and lets half a second pass;
// KVPROBE_KEYS_MS keeps a menu open that long, capturing the screen on F11.
#include "shell/Shell.h"
#include "shell/SoundEngine.h"

#include "win/platform.h"

#include "win/windows.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::vector<int> g_Results;
size_t g_nNext = 0;
DWORD g_dwFreeMegabytes = 0;

int ProbeButtonMenu(const char* pszBackground, const char* const apszLabels[6])
{
    std::string shown = pszBackground;
    for (int i = 0; i < 6; ++i) shown += std::string("|") + (apszLabels[i] ? apszLabels[i] : "-");
    std::printf("menu: %s\n", shown.c_str());
    std::fflush(stdout);
    if (const char* pszSound = std::getenv("KVPROBE_SOUND")) {
        // A menu sound, then half a second of the clock for the mixer.
        PlaySoundEffect(std::atoi(pszSound));
        for (int i = 0; i < 50; ++i) {
            Sleep(10);
            PlatformPumpEvents();
        }
    }
    if (const char* pszKeys = std::getenv("KVPROBE_KEYS_MS")) {
        // The menus' developer key: F11 captures the screen.
        const DWORD dwEnd = timeGetTime() + DWORD(std::atoi(pszKeys));
        while (timeGetTime() < dwEnd) {
            MSG msg;
            if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                Sleep(10);
                continue;
            }
            if (msg.message == WM_KEYDOWN && msg.wParam == VK_F11) {
                std::printf("captured: %s\n", CaptureScreen().c_str());
                std::fflush(stdout);
            }
        }
    }
    if (const char* pszPost = std::getenv("KVPROBE_POST")) {
        PostFrontEndCommand(std::atoi(pszPost));
        BOOL bQuit = FALSE;
        RunMessageLoop(&bQuit, nullptr);
        return 2;
    }
    return g_nNext < g_Results.size() ? g_Results[g_nNext++] : 2;
}

// The disk of KVPROBE_FREE_MB: clusters of one megabyte.
struct CProbeDisk : CDiskSpaceSource {
    BOOL GetDiskFreeSpace(LPCSTR, LPDWORD pSectors, LPDWORD pBytes, LPDWORD pFree, LPDWORD pTotal) override
    {
        *pSectors = 1;
        *pBytes = 1024 * 1024;
        *pFree = g_dwFreeMegabytes;
        *pTotal = g_dwFreeMegabytes;
        return TRUE;
    }
} g_ProbeDisk;

struct ProbeSetUp {
    ProbeSetUp()
    {
        static struct CProbeMenus : CButtonMenuAnswers {
            int Answer(const char* pszBackground, const char* const apszLabels[6]) override
            {
                return ProbeButtonMenu(pszBackground, apszLabels);
            }
        } s_Menus;
        SetButtonMenuAnswers(&s_Menus);
        if (const char* pszResults = std::getenv("KVPROBE_RESULTS")) {
            std::string text = pszResults;
            size_t at = 0;
            while (at <= text.size()) {
                size_t comma = text.find(',', at);
                if (comma == std::string::npos) comma = text.size();
                if (comma > at) g_Results.push_back(std::atoi(text.substr(at, comma - at).c_str()));
                at = comma + 1;
            }
        }
        if (const char* pszFree = std::getenv("KVPROBE_FREE_MB")) {
            g_dwFreeMegabytes = DWORD(std::strtoul(pszFree, nullptr, 10));
            SetDiskFreeSpaceSource(&g_ProbeDisk);
        }
    }
} g_ProbeSetUp;

} // namespace
