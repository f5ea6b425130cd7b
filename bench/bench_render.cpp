// The render pass at 640x480x16, lit and fogged as the game sets it up: a frame
// of 200 models of 500 faces each in one viewport (small, mostly one pixel a
// face), the same with textured models about 70 pixels wide, each drawn on one
// thread and on one per core, and a frame in which nothing changed (no
// Direct3D work at all). range(0): drawing threads (0: one per core). With
// KOLVANE_BENCH_CAPTURE=FOLDER the frames are written there for bench_peer. "min_ms" and
// "median_ms" are the fastest and the median frame. The ...AgainstOne series draw the frames
// with range(0) threads and with one in turns and report their ratio.
#include "3DObject.h"
#include "BenchPicture.h"
#include "Camera.h"
#include "EngineConfig.h"
#include "Material.h"
#include "Model.h"
#include "Render.h"
#include "ShellServices.h"
#include "Texture.h"
#include "Viewport.h"
#include "bmpconv.h"
#include "directx.h"

#include "win/ddlayer.h"
#include "win/devicedesc.h"
#include "win/platform.h"

#include <benchmark/benchmark.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sched.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A strip of 250 quads (500 faces) folded into a wavy sheet, quads of the given size.
C3DModel* MakeSheet(float quad, const char* pszTexture)
{
    C3DModel* m = new C3DModel();
    CMaterialDesc d;
    d.m_dwColour = 0x4080C0;
    if (pszTexture) {
        d.m_dwColour = 0xFFFFFF;
        d.m_bTextured = 1;
        std::snprintf(d.m_szTexture, sizeof(d.m_szTexture), "%s", pszTexture);
    }
    m->m_MaterialDescs.push_back(d);
    const int cols = 25, rows = 10;
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= cols; ++x) {
            CModelVertex v = {};
            v.x = (float(x) - cols / 2.0f) * quad;
            v.y = (float(y) - rows / 2.0f) * quad;
            v.z = std::sin(float(x) * 0.5f) * quad;
            v.nz = -1.0f;
            v.tu = float(x) / 5.0f;
            v.tv = float(y) / 5.0f;
            m->m_Vertices.push_back(v);
        }
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < cols; ++x) {
            const int a = y * (cols + 1) + x, b = a + 1, c = a + cols + 1, e = c + 1;
            m->m_Faces.push_back(CModelFace{{a, c, b}, Vec3(0, 0, -1), 0});
            m->m_Faces.push_back(CModelFace{{b, c, e}, Vec3(0, 0, -1), 0});
        }
    m->Prepare();
    return m;
}

// The engine settings the game reads when its settings file gives none.
void GameSettings()
{
    g_EngineConfig = CEngineConfig();
    g_EngineConfig.Device = 3;
    g_EngineConfig.Width = 640;
    g_EngineConfig.Height = 480;
    g_EngineConfig.BitDepth = 16;
    g_EngineConfig.Fullscreen = 1;
    g_EngineConfig.LightAmbient = int32_t(0x56808080u);
    g_EngineConfig.LightMaster = int32_t(0x80CCCCCCu);
    g_EngineConfig.Fog = 1;
    g_EngineConfig.Effects = 0xFFFF;
    g_EngineConfig.MenuAnimations = 1;
    g_EngineConfig.ReadFromLibrary = 0;
}

struct RenderScene {
    // bLarge: textured models about 70 pixels wide.
    explicit RenderScene(bool bLarge)
    {
        std::fesetround(FE_TOWARDZERO);
        const char* pszTexture = nullptr;
        if (bLarge) {
            // A folder of our own for the one texture (a checker of 64 x 64).
            m_dir = fs::temp_directory_path() / ("kolvane-bench-" + std::to_string(::getpid()));
            fs::create_directories(m_dir / "game" / "textures");
            fs::create_directories(m_dir / "user");
            PlatformSetFoldersForTest((m_dir / "game").string(), (m_dir / "user").string());
            std::vector<uint32_t> px(64 * 64);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    px[size_t(y * 64 + x)] = ((x / 8 + y / 8) & 1) ? 0xFFE0B080u : 0xFF406020u;
            SavePictureAsBitmap((m_dir / "game" / "textures" / "sheet.bmp").string().c_str(), 64, 64, px.data(), 24);
            pszTexture = "sheet.bmp";
        }
        GameSettings();
        if (bLarge) {
            std::snprintf(g_EngineConfig.Textures, sizeof(g_EngineConfig.Textures), "%s",
                          PlatformGamePathOf((m_dir / "game" / "textures").string()).c_str());
            g_bTextureCacheEnabled = 0;
        }
        g_hwndMain = reinterpret_cast<HWND>(uintptr_t(0x4711));
        g_bFullScreen = 1;
        int mode = -1;
        bOk = InitDirectDraw() && SetCooperativeLevel() && FindDisplayMode(640, 480, 16, &mode) &&
              SetModeByIndex(mode) && InitRender();
        if (!bOk)
            return;
        pModel = MakeSheet(bLarge ? 2.6f : 1.0f, pszTexture);
        for (int i = 0; i < 200; ++i) {
            C3DObject* n = new C3DObject();
            n->Init(pModel, nullptr, 0x10000000);
            n->SetPosition(float(i % 20) * 30.0f - 285.0f, float(i / 20) * 14.0f - 60.0f,
                           300.0f + (bLarge ? float(i % 7) * 20.0f : 0.0f));
            root.Attach(n, 0);
        }
        viewport[0].m_pRoot = &root;
        g_Cameras[0].LookAt(Vec3(0, 0, -200), Vec3(0, 0, 300));
        root.Show();
    }
    ~RenderScene()
    {
        PlatformSetRenderThreads(1);
        viewport[0].m_pRoot = nullptr;
        root.Destroy();
        delete pModel;
        if (bOk)
            DoneRender();
        DoneDirectX();
        if (!m_dir.empty()) {
            std::error_code ec;
            fs::remove_all(m_dir, ec);
        }
    }
    bool bOk = false;
    C3DGroup root;
    C3DModel* pModel = nullptr;
    fs::path m_dir;
};

// The cores this process may run on (one drawing thread each with range(0) 0).
int UsableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return CPU_COUNT(&set);
    return int(std::thread::hardware_concurrency());
}

// range(0): drawing threads, 1 or 0 for one per core.
void RenderFrames(benchmark::State& state, bool bLarge)
{
    RenderScene scene(bLarge);
    if (!scene.bOk) {
        state.SkipWithError("no display");
        return;
    }
    DWORD t = 1000;
    CaptureFrameIfAsked(bLarge ? "render_200_textured_large_models" : "render_200_models", [&t] {
        g_bSceneChanged = 1;
        RenderFrame(t += 33);
        WaitForPicture();
    });
    PlatformSetRenderThreads(uint32_t(state.range(0)));
    TimeEachFrame(state, [&t] {
        g_bSceneChanged = 1;
        benchmark::DoNotOptimize(RenderFrame(t += 33));
        WaitForPicture();
    });
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["threads"] = double(state.range(0) ? state.range(0) : UsableCores());
}

void BM_RenderFrame200Models(benchmark::State& state) { RenderFrames(state, false); }
BENCHMARK(BM_RenderFrame200Models)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderFrame200TexturedLargeModels(benchmark::State& state) { RenderFrames(state, true); }
BENCHMARK(BM_RenderFrame200TexturedLargeModels)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same frames with range(0) drawing threads against one thread, in turns
// (TimeThreadsAgainstOne): "ratio" above 1 is a frame the threads make slower; range(0) 1 shows how far the ratio
// strays with the machine alone.
void RenderAgainstOne(benchmark::State& state, bool bLarge)
{
    RenderScene scene(bLarge);
    if (!scene.bOk) {
        state.SkipWithError("no display");
        return;
    }
    DWORD t = 1000;
    TimeThreadsAgainstOne(state, uint32_t(state.range(0)), [&t] {
        g_bSceneChanged = 1;
        benchmark::DoNotOptimize(RenderFrame(t += 33));
        WaitForPicture();
    });
}

void BM_RenderFrame200ModelsAgainstOne(benchmark::State& state) { RenderAgainstOne(state, false); }
BENCHMARK(BM_RenderFrame200ModelsAgainstOne)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(6)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderFrame200TexturedLargeModelsAgainstOne(benchmark::State& state) { RenderAgainstOne(state, true); }
BENCHMARK(BM_RenderFrame200TexturedLargeModelsAgainstOne)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RenderFrameNothingChanged(benchmark::State& state)
{
    RenderScene scene(false);
    if (!scene.bOk) {
        state.SkipWithError("no display");
        return;
    }
    DWORD t = 1000;
    RenderFrame(t);
    for (auto _ : state)
        benchmark::DoNotOptimize(RenderFrame(t += 33));
}
BENCHMARK(BM_RenderFrameNothingChanged);

} // namespace
