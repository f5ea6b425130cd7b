// The landscape: a 640x480x16 frame of the largest starter landscape built through the
// scene set-up (tiles, stadium, sky, trees and rocks) with 200 models standing on its
// ground, drawn on one thread, looking down on the models and looking level toward the
// horizon with the sky over half the view; and the ground height under an object that stands on its
// tile. The starter data of the build's game folder is used as the game uses it. With
// KOLVANE_BENCH_CAPTURE=FOLDER the frames are written there for bench_peer.
#include "BenchPicture.h"
#include "Camera.h"
#include "EngineConfig.h"
#include "Model.h"
#include "Render.h"
#include "Viewport.h"
#include "directx.h"
#include "gui/GuiSeams.h"
#include "landscape/Decorations.h"
#include "landscape/Landscape.h"
#include "landscape/LandscapeDecals.h"
#include "landscape/LandscapeFile.h"
#include "landscape/LandscapeScene.h"
#include "match/LoadScreen.h"

#include "win/ddlayer.h"
#include "win/platform.h"

#include <benchmark/benchmark.h>

#include <cfenv>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr char kLevel[] = "lakeland";
constexpr char kUnitModel[] = "resiron.a3d";

struct LandscapeScene {
    LandscapeScene()
    {
        std::fesetround(FE_TOWARDZERO);
        m_user = fs::temp_directory_path() / ("kolvane-bench-landscape-" + std::to_string(::getpid()));
        fs::create_directories(m_user);
        PlatformSetFoldersForTest(KV_GAME_DIR, m_user.string());
        ReadEngineConfig(&g_EngineConfig);
        g_EngineConfig.Width = 640;
        g_EngineConfig.Height = 480;
        g_EngineConfig.BitDepth = 16;
        g_EngineConfig.Fullscreen = 1;
        g_hwndMain = reinterpret_cast<HWND>(uintptr_t(0x4711));
        g_bFullScreen = 1;
        int mode = -1;
        bOk = InitDirectDraw() && SetCooperativeLevel() && FindDisplayMode(640, 480, 16, &mode) &&
              SetModeByIndex(mode) && OpenDataLibraries() && InitRender();
        if (!bOk)
            return;
        EnableLoadScreen(false);
        const std::string path = std::string(KV_GAME_DIR) + "/" + kLevel + ".LND";
        LandscapeSceneDesc desc;
        bOk = level.Load(path.c_str()) && FillSceneDesc(&desc, &level, 1.0f, 1.0f);
        if (!bOk)
            return;
        ScaleLevelData(&level, 1.0f, 1.0f);
        bOk = BuildLandscapeScene(&desc, &level) != 0;
        if (!bOk)
            return;
        PlaceTreesAndRocks(&level);
        g_pLandscape->BuildFromLevel();
        pUnit = new C3DModel;
        bOk = LoadGameModel(pUnit, kUnitModel) != 0;
        if (!bOk)
            return;
        // 200 models in a block of 20 x 10 before the camera, each on the ground under it.
        const Vec3 lo = g_pLandscape->aBox[0], hi = g_pLandscape->aBox[7];
        const Vec3 centre((lo.x + hi.x) * 0.5f, 0.0f, (lo.z + hi.z) * 0.5f);
        for (int i = 0; i < 200; ++i) {
            auto* pObject = new C3DObject;
            pObject->Init(pUnit, nullptr, KIND_LEVEL_MODEL);
            pObject->SetPosition(centre.x + float(i % 20) * 12.0f - 114.0f, 0.0f, centre.z + float(i / 20) * 12.0f);
            g_pLandscape->AssignToTile(pObject);
            g_pLandscape->PlaceOnGround(pObject, 2, 0.0f);
            units.push_back(pObject);
        }
        CViewport& vp = viewport[0];
        vp.SetRect(0, 0, 640, 480);
        vp.SetCamera(&g_Cameras[0]);
        vp.m_bActive = 1;
        // The far plane of the level's far fog, as the level load sets it on a hardware device.
        vp.SetProjection(1.0f, level.m_Lighting.fFarDistance * 1.5f);
        vp.m_pRoot = g_pSceneRoot;
        const float fGround = g_pLandscape->GetHeight(centre.x, centre.z - 150.0f, g_pLandscape->m_fBaseHeight);
        g_Cameras[0].m_dwCamFlags &= ~uint32_t(CAMF_ACTIVE);
        g_Cameras[0].LookAt(Vec3(centre.x, fGround + 90.0f, centre.z - 150.0f), Vec3(centre.x, fGround, centre.z + 60.0f));
        g_pSceneRoot->Show();
    }
    ~LandscapeScene()
    {
        viewport[0].m_pRoot = nullptr;
        FreeLandscapeScene();
        delete pUnit;
        if (bOk)
            DoneRender();
        DoneDirectX();
        std::error_code ec;
        fs::remove_all(m_user, ec);
    }

    bool bOk = false;
    CLandscapeFile level;
    C3DModel* pUnit = nullptr;
    std::vector<C3DObject*> units;
    fs::path m_user;
};

// The timed frames of a benchmark over the landscape scene, each drawn whole, a frame 33 ms
// of game time after the last; the rate is the counter "fps", the fastest and the median
// frame "min_ms" and "median_ms" (on a busy machine the rate follows the other processes).
void DrawFramesOfTheScene(benchmark::State& state, const char* pszName)
{
    DWORD t = 1000;
    CaptureFrameIfAsked(pszName, [&t] {
        g_bSceneChanged = 1;
        RenderFrame(t += 33);
        WaitForPicture();
    });
    PlatformSetRenderThreads(1);
    TimeEachFrame(state, [&t] {
        g_bSceneChanged = 1;
        benchmark::DoNotOptimize(RenderFrame(t += 33));
        WaitForPicture();
    });
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_LandscapeFrame200Models(benchmark::State& state)
{
    LandscapeScene scene;
    if (!scene.bOk) {
        state.SkipWithError("no display or no starter landscape");
        return;
    }
    PlatformSetRenderThreads(1);
    DrawFramesOfTheScene(state, "landscape_200_models");
}
BENCHMARK(BM_LandscapeFrame200Models)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LandscapeFrameTowardTheHorizon(benchmark::State& state)
{
    LandscapeScene scene;
    if (!scene.bOk) {
        state.SkipWithError("no display or no starter landscape");
        return;
    }
    PlatformSetRenderThreads(1);
    const Vec3 lo = g_pLandscape->aBox[0], hi = g_pLandscape->aBox[7];
    const Vec3 centre((lo.x + hi.x) * 0.5f, 0.0f, (lo.z + hi.z) * 0.5f);
    const float fEye = g_pLandscape->GetHeight(centre.x, centre.z - 150.0f, g_pLandscape->m_fBaseHeight) + 60.0f;
    g_Cameras[0].LookAt(Vec3(centre.x, fEye, centre.z - 150.0f), Vec3(centre.x, fEye, centre.z + 60.0f));
    DrawFramesOfTheScene(state, "landscape_toward_the_horizon");
}
BENCHMARK(BM_LandscapeFrameTowardTheHorizon)->Unit(benchmark::kMillisecond)->UseRealTime();

// The ground height under objects that stand on their tiles (the tile is searched alone).
void BM_GetHeightUnderOnItsTile(benchmark::State& state)
{
    LandscapeScene scene;
    if (!scene.bOk) {
        state.SkipWithError("no display or no starter landscape");
        return;
    }
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_pLandscape->GetHeightUnder(scene.units[i]));
        i = (i + 1) % scene.units.size();
    }
    state.counters["queries"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GetHeightUnderOnItsTile);

} // namespace
