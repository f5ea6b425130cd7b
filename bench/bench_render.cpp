// The render pass at 640x480x16: a frame of 200 models of 500 faces each in one viewport,
// and a frame in which nothing changed (no Direct3D work at all).
#include "3DObject.h"
#include "Camera.h"
#include "EngineConfig.h"
#include "Model.h"
#include "Render.h"
#include "ShellServices.h"
#include "Viewport.h"
#include "directx.h"

#include "win/ddlayer.h"
#include "win/devicedesc.h"

#include <benchmark/benchmark.h>

#include <cfenv>
#include <cmath>

namespace {

// A strip of 250 quads (500 faces) folded into a small wavy sheet.
C3DModel* MakeSheet()
{
    C3DModel* m = new C3DModel();
    CMaterialDesc d;
    d.m_dwColour = 0x4080C0;
    m->m_MaterialDescs.push_back(d);
    const int cols = 25, rows = 10;
    for (int y = 0; y <= rows; ++y)
        for (int x = 0; x <= cols; ++x) {
            CModelVertex v = {};
            v.x = float(x) - cols / 2.0f;
            v.y = float(y) - rows / 2.0f;
            v.z = std::sin(float(x) * 0.5f);
            v.nz = -1.0f;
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

struct RenderScene {
    RenderScene()
    {
        std::fesetround(FE_TOWARDZERO);
        g_EngineConfig = CEngineConfig();
        g_EngineConfig.Device = 3;
        g_EngineConfig.Width = 640;
        g_EngineConfig.Height = 480;
        g_EngineConfig.BitDepth = 16;
        g_hwndMain = reinterpret_cast<HWND>(uintptr_t(0x4711));
        g_bFullScreen = 1;
        int mode = -1;
        bOk = InitDirectDraw() && SetCooperativeLevel() && FindDisplayMode(640, 480, 16, &mode) &&
              SetModeByIndex(mode) && InitRender();
        if (!bOk)
            return;
        pModel = MakeSheet();
        for (int i = 0; i < 200; ++i) {
            C3DObject* n = new C3DObject();
            n->Init(pModel, nullptr, 0x10000000);
            n->SetPosition(float(i % 20) * 30.0f - 285.0f, float(i / 20) * 14.0f - 60.0f, 300.0f);
            root.Attach(n, 0);
        }
        viewport[0].m_pRoot = &root;
        g_DefaultCameras[0].LookAt(Vec3(0, 0, -200), Vec3(0, 0, 300));
        root.Show();
    }
    ~RenderScene()
    {
        viewport[0].m_pRoot = nullptr;
        root.Destroy();
        delete pModel;
        if (bOk)
            DoneRender();
        DoneDirectX();
    }
    bool bOk = false;
    C3DGroup root;
    C3DModel* pModel = nullptr;
};

void BM_RenderFrame200Models(benchmark::State& state)
{
    RenderScene scene;
    if (!scene.bOk) {
        state.SkipWithError("no display");
        return;
    }
    DWORD t = 1000;
    for (auto _ : state) {
        g_bSceneChanged = 1;
        benchmark::DoNotOptimize(RenderFrame(t += 33));
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderFrame200Models)->Unit(benchmark::kMillisecond);

void BM_RenderFrameNothingChanged(benchmark::State& state)
{
    RenderScene scene;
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
