// The match frame in the thick of a battle at night: lakeland from the match's own camera, with
// 200 units of the local player in view, each throwing its blob shadow, smoking and burning from
// its damage and carrying a head light's glare, every sprite batch of the level full, and 50
// vapour trails of 2000 points fading in the trail pass; drawn by the program's own frame at
// 640x480x16 as the match runner plays the match headless on the starter data, on one drawing
// thread, with no unit selected and no pointer: its picture is the same on every run. The
// counter "fps" is the frames a second (the goal is 60 or more on one core: taskset -c N),
// "fps best", "fps median" and "fps worst" those of single frames; "sprites" and "trail
// points" say what the frame holds.
// KOLVANE_BENCH_PICTURE=FILE.png writes the frame's picture; with KOLVANE_BENCH_STATES=1 the
// frame's state combinations and their pixels are printed once; with KOLVANE_BENCH_CAPTURE=FOLDER
// its rasteriser work is written to FOLDER/effects.cap.
#include "BenchPicture.h"
#include "MatchRun.h"

#include "effects/EffectSeams.h"
#include "effects/EffectSpawn.h"
#include "effects/HeadLight.h"
#include "effects/SpriteEffect.h"
#include "effects/TrailManager.h"
#include "input/MouseEngine.h"
#include "interface/ObjectIdList.h"
#include "landscape/MainView.h"
#include "objects/GameObject.h"

#include "3DObject.h"
#include "EngineConfig.h"
#include "win/backend.h"
#include "win/platform.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int32_t kDamageSlice = 4;  // the units are hit after this slice
constexpr int32_t kTimedSlice = 20;  // the frames are drawn after this slice
constexpr int kTrails = 50;

// Seat 0, the local player, with 200 heavy tanks in ten rows of twenty before its first base,
// where the match's camera looks at the start, at midnight of a day of 24 minutes; an idle
// second seat.
std::string NightMatchOf200Units()
{
    std::string text = "[Match]\nLevel=lakeland\n[Profile]\nPlayStyle=0\nStyle=0\nTime.Total=2\n"
                       "Sun.dwDayLength=24\nSun.dwStartTime=0\n"
                       "[Seat0]\nKind=scripted\nCountry=3\nUnits=";
    for (int i = 0; i < 200; ++i)
        text += (i ? "  7 " : "7 ") + std::to_string(780 + (i % 20) * 18) + " " + std::to_string(250 + (i / 20) * 24);
    text += "\n[Seat1]\nKind=idle\nCountry=5\n[Script]\n";
    return text;
}

// The local player's units: a tenth of their hit points left (smoke and fire), a head light
// each. The world of a benchmark may be what it likes: its log is checked by nobody.
void DamageAndLightTheUnits()
{
    for (int i = 0; i < kMaxObjects; ++i) {
        CGameObject* p = GetGameObject(uint16_t(i));
        if (!p || p->m_wPlayer != 0 || p->m_dwMaxHitPoints == 0) continue;
        p->m_dwCurrentHitPoints = p->m_dwMaxHitPoints / 10;
        p->UpdateDamageEffects();
        C3DObject* pLight = CreateHeadLight(5.0f, GetPlayerLightColour(0), 1);
        pLight->Translate(0.0f, 2.0f, 0.9f * p->fRadius);
        p->Attach(pLight, 1);
        pLight->Show();
    }
}

// Every batch of the level's sprite kinds filled to its capacity with explosions over the units.
int FillSpriteBatches()
{
    int nSprites = 0;
    for (int k = 0; k < kSpriteEffectKinds; ++k) {
        CSpriteEffectBatch* pBatch = g_SpriteEffectKinds[k].pBatch;
        if (!pBatch || (k > 0 && g_SpriteEffectKinds[k - 1].pBatch == pBatch)) continue;
        for (int i = 0; pBatch->CountSprites() < kSpriteBatchCapacity && i < 4 * kSpriteBatchCapacity; ++i) {
            EffectSpawnInfo info;
            info.m_nKind = k;
            info.m_vPos = Vec3(780.0f + float(i % 20) * 18.0f, 12.0f + float(k), 250.0f + float((i / 20) % 10) * 24.0f);
            info.m_fWidth = info.m_fHeight = 10.0f;
            info.m_nFirstFrame = 0;
            info.m_nLastFrame = 15;
            info.m_nFrameRate = 1;
            SpawnLevelEffect(&info);
        }
        nSprites += pBatch->CountSprites();
    }
    return nSprites;
}

// 50 trails of 2000 points each over the units, their emitters gone: the pass ages and
// rebuilds every one of them each frame. They outlive the benchmark.
int LayTrails(std::vector<CTrailStyleRef>* pStyles)
{
    const float fNow = float(g_dwFrameTime) / 1000.0f;
    int nPoints = 0;
    for (int t = 0; t < kTrails; ++t) {
        CTrailStyleRef& style = pStyles->emplace_back();
        style.AssignSet(g_TrailManager[TrailKindKey{8, 0}]);
        g_TrailManager.AttachStyle(style.Get(), true);
        RotatingVaporTrail* pTrail = style.Get()->m_Set.m_Rotating.Get();
        pTrail->SetPointSpacing(0.1f);
        pTrail->SetLifetime(1.0e6f);
        // Each point as Update stores it; the vertices are built once, by the last one (a
        // rotating trail's build changes none of its points).
        for (int i = 0; i < kMaxTrailPoints; ++i) {
            C3DMatrix m(1);
            m._41 = 780.0f + 0.18f * float(i);
            m._42 = 20.0f + float(t);
            m._43 = 250.0f + 4.5f * float(t);
            const float fTime = fNow - 0.5f + 0.0001f * float(i);
            if (i + 1 < kMaxTrailPoints) pTrail->Touch(fTime, m);
            else pTrail->Update(fTime, m);
        }
        nPoints += int(pTrail->m_Points.size());
        g_TrailManager.AttachStyle(style.Get(), false);
    }
    return nPoints;
}

void BM_BattleFrameAtNight(benchmark::State& state)
{
    MatchFile match;
    std::string error;
    if (!ParseMatchFile(NightMatchOf200Units(), &match, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    RunnerOptions options;
    options.strSourceFolder = KV_GAME_DIR;
    options.dwGameTime = (kTimedSlice + 2) * 300;
    bool bTimed = false;
    int nSprites = 0, nTrailPoints = 0;
    std::vector<CTrailStyleRef> styles;
    std::vector<double> frameMs;  // each timed frame's milliseconds
    options.afterSlice = [&](int32_t nSlice, const std::function<void()>& drawFrame) {
        if (nSlice == kDamageSlice) DamageAndLightTheUnits();
        if (nSlice != kTimedSlice || bTimed) return;
        bTimed = true;
        // The frame's picture is the same on every run: what the frame draws on the wall clock
        // is left out of it, the shimmer of the selected unit's marker (the match starts with
        // a unit selected) and the pointer's animation, which the mouse thread draws over the
        // picture. The effects themselves run on the game clock.
        g_OwnSelection.Clear();
        g_OtherSelection.Clear();
        CGameCursor* pPointer = g_MouseEngine.SetCursorImage(nullptr);
        drawFrame();  // textures and caches made once
        nSprites = FillSpriteBatches();
        nTrailPoints = LayTrails(&styles);
        PlatformSetRenderThreads(1);
        const char* pszStates = std::getenv("KOLVANE_BENCH_STATES");
        const bool bStates = pszStates && *pszStates == '1';
        if (bStates) PlatformCountRasterStates(true);
        drawFrame();
        if (bStates) {
            PlatformCountRasterStates(false);
            std::fprintf(stderr, "the frame's state combinations (pixels, primitives, code, state):\n%s",
                         PlatformRasterStateReport().c_str());
        }
        if (const char* pszPicture = std::getenv("KOLVANE_BENCH_PICTURE"); pszPicture && *pszPicture)
            BackendSaveScreenshot(pszPicture);
        CaptureFrameIfAsked("effects", drawFrame);
        PlatformSetRenderThreads(1);
        frameMs.reserve(size_t(state.max_iterations));
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            drawFrame();
            frameMs.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        styles.clear();
        g_MouseEngine.SetCursorImage(pPointer);
    };
    const RunResult result = RunMatch(match, options, nullptr);
    if (!result.strError.empty()) {
        state.SkipWithError(result.strError.c_str());
        return;
    }
    if (!bTimed) {
        state.SkipWithError("the match ended before its frames were drawn");
        return;
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    // The frames a second of the fastest, the median and the slowest frame: on a core that other
    // work shares, the fastest frames are the ones it left alone.
    std::sort(frameMs.begin(), frameMs.end());
    if (!frameMs.empty()) {
        state.counters["fps best"] = 1000.0 / frameMs.front();
        state.counters["fps median"] = 1000.0 / frameMs[frameMs.size() / 2];
        state.counters["fps worst"] = 1000.0 / frameMs.back();
    }
    state.counters["sprites"] = double(nSprites);
    state.counters["trail points"] = double(nTrailPoints);
}
BENCHMARK(BM_BattleFrameAtNight)->Iterations(100)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
