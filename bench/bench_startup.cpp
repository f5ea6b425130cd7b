// Start-up of the game, headless: from WinMain to the main menu (text table, window,
// the 640x480x16 display, the intro movie of a full-screen start, sound and music, the
// first command). The main menu answers
// "Exit" at once, so each iteration is one whole start and shut-down; the counter
// "to_main_menu_ms" is the time until the main menu opened. Run from build/bench: the
// game folder is build/bin beside it (or $KOLVANE_ROOT).
#include "shell/Shell.h"

#include "win/platform.h"
#include "win/windows.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace {

std::chrono::steady_clock::time_point g_Start;
double g_dMenuMs = 0.0;

// The main menu notes the time it opened and answers "back": the program ends.
struct CMainMenuOpened : CButtonMenuAnswers {
    int Answer(const char*, const char* const*) override
    {
        g_dMenuMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_Start).count();
        return 2;
    }
} g_MainMenuOpened;

void BM_StartToMainMenu(benchmark::State& state)
{
    std::string game;
    if (const char* root = std::getenv("KOLVANE_ROOT"); root && *root) {
        game = root;
    } else {
        game = (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "bin").string();
    }
    char user[] = "/tmp/kvbenchXXXXXX";
    if (!mkdtemp(user)) {
        state.SkipWithError("no settings folder");
        return;
    }
    PlatformSetFoldersForTest(game, user);
    PlatformUseBackend(PlatformBackend::Headless);
    SetButtonMenuAnswers(&g_MainMenuOpened);
    double dTotal = 0.0;
    for (auto _ : state) {
        g_dMenuMs = 0.0;
        g_Start = std::chrono::steady_clock::now();
        char line[] = "";
        WinMain(nullptr, nullptr, line, SW_SHOWNORMAL);
        dTotal += g_dMenuMs;
    }
    state.counters["to_main_menu_ms"] = dTotal / double(state.iterations());
    std::filesystem::remove_all(user);
}

} // namespace

BENCHMARK(BM_StartToMainMenu)->Unit(benchmark::kMillisecond)->Iterations(5);
