// The whole simulation computes the same world twice: one command stream, run after a
// reset in the same process and in a fresh process, gives the same objects with the same
// checksums in every slice, while units are born by commands, burn, die, leave survivors,
// switch their lights and hold flags. Object records read into fresh objects write back
// byte for byte.

#include "SliceTestWorld.h"

#include "effects/EffectSeams.h"

#include "match/GameRand.h"
#include "match/GameRules.h"
#include "match/LightPointSets.h"
#include "match/MatchStart.h"
#include "landscape/MainView.h"
#include "match/ObjectRemoval.h"
#include "objects/Flag.h"

#include "Camera.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>

using namespace slicetest;

namespace {

constexpr int kSpecRifleman = 2;    // the survivors' kinds
constexpr int kSpecEngineer = 3;
constexpr int kSpecGrenadier = 4;
constexpr int kSlices = 100;

struct Outcome {
    std::string digest;          // every slice's objects and checksums, and the flags
    int nDied = 0;               // initial units gone by the end
    int nSurvivors = 0;          // objects born by the deaths
    int nLightsOn = 0;           // objects with their lights on at the end
    int nFlagsHeld = 0;
    std::vector<uint16_t> liveIds;
    size_t nMostNightLights = 0; // the most lights the main view's night lights showed at once
};

class DeterminismTest : public SliceWorld {
protected:
    static void AddSpecs()
    {
        for (int p = 0; p < kMaxPlayers; ++p) {
            // The fuel in their tanks makes the blast of a dying unit, which leaves survivors.
            g_aUnitSpecs[p][kSpecArmed].nFuelCapacity = 20;
            g_aUnitSpecs[p][kSpecVehicle].nFuelCapacity = 20;
            const struct {
                int nIndex;
                int32_t nType;
            } infantry[] = {{kSpecRifleman, 0xCA01}, {kSpecEngineer, 0xCA04}, {kSpecGrenadier, 0xCA03}};
            for (const auto& k : infantry) {
                g_aUnitSpecs[p][k.nIndex] = UnitSpec{};
                g_aUnitSpecs[p][k.nIndex].nIndex = k.nIndex;
                g_aUnitSpecs[p][k.nIndex].nTypeCode = k.nType;
                g_aUnitSpecs[p][k.nIndex].nHitPoints = 20;
            }
            g_anUnitSpecCount[p] = 5;
        }
    }

    // Night falls at 9 s of game time.
    struct Sun : CMatchEffectsStandIn {
        float GetHourOfDay(uint32_t dwGameTime) override { return dwGameTime < 9000 ? 12.0f : 22.0f; }
    };

    // One match from the start: births by the level, hits that set units burning, a speed
    // change, night, and two flags that the rules step each slice; with bNightLights the
    // level's night-light groups light the ground around the camera at night.
    static Outcome RunMatch(bool bNightLights = false)
    {
        ResetAllGlobals();
        SetClock(0);
        g_nLocalPlayer = 0;
        SeedGameRand(4711);
        AddSpecs();
        InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
        // Capture the Flag: the rules step the flags each slice.
        CGameSettings settings = g_GameRules.GetSettings();
        settings.m_nFlagRadius = 120;
        settings.m_nStyle = 2;
        g_GameRules.SetSettings(settings);
        static Sun s_Sun;
        SetMatchEffectsStandIn(&s_Sun);
        MainEngineCamera().SetPosition(450.0f, 0.0f, 450.0f);
        if (bNightLights) {
            const float afColour[3] = {1.0f, 1.0f, 1.0f};
            CreatePlayerLightGroups(afColour);
            CreatePlayerLightGroups(afColour);
        }

        static std::vector<std::unique_ptr<CFlag>> s_flags;
        s_flags.clear();
        s_flags.push_back(std::make_unique<CFlag>(Vec3{450.0f, 0.0f, 450.0f}));
        s_flags.push_back(std::make_unique<CFlag>(Vec3{1650.0f, 0.0f, 1650.0f}));
        for (auto& pFlag : s_flags) g_GameRules.m_apFlags.push_back(pFlag.get());

        // Both players' units as the level load makes them (births are never commands).
        const uint16_t anLocal[] = {1, 2, 3, 4, 5, 6};
        for (size_t i = 0; i < 6; ++i)
            Birth(anLocal[i], 0, i % 2 ? kSpecVehicle : kSpecArmed, 420.0f + 15.0f * float(i), 440.0f);
        for (uint16_t i = 0; i < 4; ++i)
            Birth(uint16_t(1025 + i), 1, i % 2 ? kSpecVehicle : kSpecArmed, 1600.0f + 20.0f * float(i), 1640.0f);

        Outcome out;
        std::ostringstream digest;
        for (int nSlice = 0; nSlice < kSlices; ++nSlice) {
            if (nSlice == 1) {
                // Models give units their size; these have none, so the test gives it.
                for (int i = 0; i < kMaxObjects; ++i)
                    if (g_apObjects[i]) g_apObjects[i]->fRadiusXZ = 4.0f;
                Send(SetGroupBytes(1, {2, 4}));
                Send(SpeedBytes(1.5f));
            }
            if (nSlice == 4) {
                // Hits: three units start to burn down.
                for (uint16_t oi : {1, 2, 1026}) g_apObjects[oi]->SetImpact(0.8f, 3);
            }
            EXPECT_TRUE(RunOneSlice());
            if (bNightLights)
                out.nMostNightLights = std::max(out.nMostNightLights, g_LightGroups[0].first->m_Lights.size() +
                                                                          g_LightGroups[1].first->m_Lights.size());
            digest << "slice " << g_nAISlice << " t " << g_dwGameTime << ":";
            for (const auto& sum : WorldChecksums()) digest << ' ' << sum.first << '=' << sum.second;
            for (auto& pFlag : s_flags) digest << " flag " << pFlag->m_nHolder << '/' << pFlag->m_bContested;
            digest << '\n';
        }
        out.digest = digest.str();
        for (uint16_t oi : {1, 2, 1026}) out.nDied += g_apObjects[oi] ? 0 : 1;
        for (int i = 0; i < kMaxObjects; ++i) {
            CGameObject* p = g_apObjects[i];
            if (!p) continue;
            out.liveIds.push_back(uint16_t(i));
            if ((i > 6 && i < 1024) || i > 1028) ++out.nSurvivors;
            if (p->m_bLightsOn) ++out.nLightsOn;
        }
        for (auto& pFlag : s_flags) out.nFlagsHeld += pFlag->m_nHolder >= 0 ? 1 : 0;
        g_GameRules.m_apFlags.clear();
        s_flags.clear();
        SetMatchEffectsStandIn(nullptr);
        return out;
    }
};

TEST_F(DeterminismTest, TheSameCommandsGiveTheSameWorldEverySlice)
{
    const Outcome first = RunMatch();
    // The match did what it is meant to show.
    EXPECT_EQ(first.nDied, 3);
    EXPECT_GT(first.nSurvivors, 0);
    EXPECT_GT(first.nLightsOn, 0);
    EXPECT_EQ(first.nFlagsHeld, 2);

    const Outcome second = RunMatch();
    EXPECT_EQ(second.digest, first.digest);
    EXPECT_EQ(second.liveIds, first.liveIds);

    // A process that never ran a match before computes the same.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        close(fds[0]);
        const Outcome fresh = [] {
            ::testing::GTEST_FLAG(throw_on_failure) = false;
            return RunMatch();
        }();
        const char* p = fresh.digest.data();
        size_t n = fresh.digest.size();
        while (n > 0) {
            const ssize_t w = write(fds[1], p, n);
            if (w <= 0) _exit(1);
            p += w;
            n -= size_t(w);
        }
        _exit(0);
    }
    close(fds[1]);
    std::string fresh;
    char buffer[4096];
    for (ssize_t r; (r = read(fds[0], buffer, sizeof buffer)) > 0;) fresh.append(buffer, size_t(r));
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(fresh, first.digest);
}

TEST_F(DeterminismTest, TheNightLightsChangeNothingOfTheWorld)
{
    // Both players' units count for the night lights; the same counts in both runs.
    const int32_t nHumans = g_nHumanPlayers, nComputers = g_nComputerPlayers;
    g_nHumanPlayers = 1;
    g_nComputerPlayers = 1;
    const Outcome dark = RunMatch(false);
    const Outcome lit = RunMatch(true);
    g_nHumanPlayers = nHumans;
    g_nComputerPlayers = nComputers;
    EXPECT_EQ(dark.nMostNightLights, 0u);
    EXPECT_GT(lit.nMostNightLights, 0u);
    EXPECT_EQ(lit.digest, dark.digest);
    EXPECT_EQ(lit.liveIds, dark.liveIds);
}

TEST_F(DeterminismTest, RecordsReadIntoFreshObjectsWriteBackTheSame)
{
    const Outcome outcome = RunMatch();
    ASSERT_FALSE(outcome.liveIds.empty());
    struct Saved {
        uint16_t oi;
        int nPlayer;
        int nSpec;
        std::vector<uint8_t> record;
    };
    std::vector<Saved> saved;
    for (uint16_t oi : outcome.liveIds) {
        CGameObject* p = g_apObjects[oi];
        Saved s{oi, p->m_wPlayer, p->m_pSpec ? p->m_pSpec->nIndex : 0, {}};
        p->Save(s.record);
        saved.push_back(std::move(s));
    }
    ResetAllGlobals();
    AddSpecs();
    InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
    for (const Saved& s : saved) {
        SCOPED_TRACE(s.oi);
        CGameObject* pFresh = Birth(s.oi, s.nPlayer, s.nSpec, 10.0f, 10.0f);
        ASSERT_NE(pFresh, nullptr);
        ASSERT_TRUE(pFresh->Load(s.record.data(), int(s.record.size())));
        std::vector<uint8_t> again;
        pFresh->Save(again);
        // A loaded node is marked for its transform to be built again (NODE_MOVED); that
        // mark is no part of the record, which comes back as it was saved.
        ASSERT_FALSE(again.empty());
        EXPECT_TRUE(pFresh->dwFlags & NODE_MOVED);
        EXPECT_EQ(again, s.record);
    }
}

} // namespace
