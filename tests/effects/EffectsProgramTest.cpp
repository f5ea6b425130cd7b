// A battle at night in the game program, restored headless from "Load Game" of a match the
// runner saved: rocket launchers and tanks of both sides fire on each other beside lakeland's
// lakes (a waving area), hits burst with their flashes, damaged tanks smoke, rockets draw their
// trails and destroyed units break up; the trace counts what lives every few seconds of play.
// When the match is over and the player leaves, the level's effects are released and the trace
// counts what they freed and what is left: nothing (the move markers stand on the tiles and go
// with the scene). The vehicles drive with their head lights on at night and their glare is
// drawn; the flare tank among seat 0's units fires its flares over the enemy, each lit as it
// rises.
#include "ProgramRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// Two minutes on lakeland from 04:48 of a ten-minute day (the start time counts minutes of the
// day's length: 22 is 2 minutes in), saved before dawn; the two sides stand in each other's range
// and fight without an order. Seat 0's flare tank (kind 42, the last of the starter
// kinds in Skirmish) stands ahead of its side, in its launcher's reach of seat 1's light tank.
const char* const kNightBattle = "[Match]\nLevel=lakeland\n"
                                 "[Profile]\nPlayStyle=0\nStyle=0\nTime.Total=1\n"
                                 "Sun.dwDayLength=10\nSun.dwStartTime=22\n"
                                 "[Seat0]\nKind=scripted\nCountry=3\nUnits=9 700 -380  9 700 -340  6 690 -300  7 680 -320  42 760 -360\n"
                                 "[Seat1]\nKind=scripted\nCountry=5\nUnits=9 860 -380  9 860 -340  6 870 -300  5 840 -260\n";
constexpr int kNightBattleSaveSlice = 10;

struct TracedEffects {
    bool bFound = false;
    int nSprites = 0, nBatches = 0, nMarkers = 0, nLights = 0, nDebris = 0, nTrails = 0;
};

// The counts of the last "Effects released" line of the trace.
TracedEffects ReadReleasedEffects(const std::string& trace)
{
    TracedEffects counts;
    const size_t at = trace.rfind("Effects released: ");
    if (at == std::string::npos) return counts;
    counts.bFound = std::sscanf(trace.c_str() + at,
                                "Effects released: %d sprites in %d batches, %d markers, %d light flashes, %d debris, "
                                "%d trails",
                                &counts.nSprites, &counts.nBatches, &counts.nMarkers, &counts.nLights, &counts.nDebris,
                                &counts.nTrails) == 6;
    return counts;
}

// The counts of the "Effects left" line that follows it (the markers go with the scene).
TracedEffects ReadLeftEffects(const std::string& trace)
{
    TracedEffects counts;
    const size_t at = trace.rfind("Effects left: ");
    if (at == std::string::npos) return counts;
    counts.bFound = std::sscanf(trace.c_str() + at,
                                "Effects left: %d sprites in %d batches, %d light flashes, %d debris, %d trails",
                                &counts.nSprites, &counts.nBatches, &counts.nLights, &counts.nDebris,
                                &counts.nTrails) == 5;
    return counts;
}

// The most of each count over the "Effects live" lines the battle traced as it played (each
// line the most seen at a slice since the one before); the number of lines in nLines.
struct TracedLiveEffects {
    int nLines = 0;
    int nSprites = 0, nBatches = 0, nLights = 0, nDebris = 0, nTrails = 0, nHeadLights = 0, nGlareQuads = 0,
        nFlaresLit = 0;
};

TracedLiveEffects ReadLiveEffects(const std::string& trace)
{
    TracedLiveEffects most;
    for (size_t at = trace.find("Effects live by slice "); at != std::string::npos;
         at = trace.find("Effects live by slice ", at + 1)) {
        int nSlice = 0, c[8] = {};
        if (std::sscanf(trace.c_str() + at,
                        "Effects live by slice %d: %d sprites in %d batches, %d light flashes, %d debris, %d trails, "
                        "%d head lights, %d glare quads drawn, %d flares lit",
                        &nSlice, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]) != 9)
            continue;
        ++most.nLines;
        int* const apMost[8] = {&most.nSprites, &most.nBatches, &most.nLights,     &most.nDebris,
                                &most.nTrails,  &most.nHeadLights, &most.nGlareQuads, &most.nFlaresLit};
        for (int i = 0; i < 8; ++i)
            *apMost[i] = std::max(*apMost[i], c[i]);
    }
    return most;
}

} // namespace

TEST(EffectsProgram, ANightBattleFromLoadGameLeavesNoEffectBehind)
{
    // "Load Game", the saved game, "Load", the camera to the battle (its place on the minimap);
    // the minute plays out (slice 251), the results come and the window is closed.
    const CommandLogRun played = PlaySavedMatchWithCommandLog("night", kNightBattle, kNightBattleSaveSlice,
                                                              "5000 click 320 70\n"
                                                              "8500 click 320 158\n"
                                                              "9000 click 270 330\n"
                                                              "10000 click 600 424\n"
                                                              "82000 close\n",
                                                              {}, 240);
    const ProgramRun& run = played.run;
    ASSERT_FALSE(run.timedOut) << run.err;
    EXPECT_EQ(run.status, 0) << run.err;
    ASSERT_NE(run.err.find("BeginSavedGame(night-" + std::to_string(kNightBattleSaveSlice) + ", 1)"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("Waving landscape: "), std::string::npos) << "lakeland's lakes wave";

    // While the battle plays (the traces of every few seconds: how many slices the minute gets
    // depends on the real clock, so the counts are the most seen at any slice, not those of
    // given slices).
    const TracedLiveEffects live = ReadLiveEffects(run.err);
    ASSERT_GT(live.nLines, 0) << run.err;
    EXPECT_GT(live.nSprites, 0) << "bursts, smoke and flames";
    EXPECT_GT(live.nTrails, 0) << "the rockets' trails";
    EXPECT_GT(live.nDebris, 0) << "destroyed units break up";
    EXPECT_GT(live.nHeadLights, 0) << "the vehicles' head lights";
    EXPECT_GT(live.nGlareQuads, 0) << "their glare drawn at night, the lights being on";

    const TracedEffects released = ReadReleasedEffects(run.err);
    ASSERT_TRUE(released.bFound) << run.err;
    EXPECT_GT(released.nBatches, 0);
    EXPECT_GT(released.nSprites, 0) << "bursts, smoke and flames";
    EXPECT_GT(released.nLights, 0) << "the bursts' flashes";
    const TracedEffects left = ReadLeftEffects(run.err);
    ASSERT_TRUE(left.bFound) << run.err;
    EXPECT_EQ(left.nSprites, 0);
    EXPECT_EQ(left.nBatches, 0);
    EXPECT_EQ(left.nLights, 0);
    EXPECT_EQ(left.nDebris, 0);
    EXPECT_EQ(left.nTrails, 0);

    // The flare tank's flares: lit as they go up (their light and glare), the glare drawn in the
    // frames while they are in the air.
    EXPECT_GT(live.nFlaresLit, 0) << "the flare tank's flares";
}
