// The flare's light in the match scene: a flare tank under the runner's camera over seat 0's
// start at 04:48, before dawn, fires its flares over a lorry of the other seat, and the field around lights
// up; the same tank with the lorry far out of its reach fires none and the field stays dark.
#include "ProgramRunner.h"
#include "ReferencePicture.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Kind 42 of a Skirmish match is the flare tank, kind 0 the lorry.
std::string FlareMatch(const char* pszLorry)
{
    return std::string("[Match]\nLevel=lakeland\n[Profile]\nPlayStyle=0\nStyle=0\nTime.Total=5\n"
                       "Sun.dwDayLength=10\nSun.dwStartTime=22\n"
                       "[Seat0]\nKind=scripted\nCountry=3\nUnits=42 960 400\n"
                       "[Seat1]\nKind=scripted\nCountry=5\nUnits=0 ") +
           pszLorry + "\n";
}

// The mean of the red, green and blue of the screenshot's part from (x0, y0), w x h.
double MeanBrightness(const fs::path& shot, int x0, int y0, int w, int h)
{
    kvtest::Picture picture;
    std::string strError;
    EXPECT_TRUE(kvtest::ReadPngFile(shot, &picture, &strError)) << strError;
    if (picture.width < x0 + w || picture.height < y0 + h) {
        ADD_FAILURE() << shot << " is " << picture.width << " x " << picture.height;
        return 0.0;
    }
    uint64_t nSum = 0;
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x) {
            const uint32_t p = picture.pixels[size_t(y * picture.width + x)];
            nSum += ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF);
        }
    return double(nSum) / (3.0 * w * h);
}

// The flares lit since the level loaded, as the trace's last "Effects live" line counts them
// (-1: no such line).
int LastFlaresLit(const std::string& trace)
{
    const size_t nEnd = trace.rfind(" flares lit");
    if (nEnd == std::string::npos) return -1;
    const size_t nStart = trace.rfind(", ", nEnd);
    return nStart == std::string::npos ? -1 : std::atoi(trace.c_str() + nStart + 2);
}

} // namespace

TEST(FlarePicture, TheFlaresLightLightsTheFieldAroundItsTarget)
{
    const ScratchFolder folder("kv-flarescene");
    double afBrightness[2] = {};
    const char* const apszLorry[2] = {"900 300", "-700 -700"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(apszLorry[i]);
        const fs::path run = folder / std::to_string(i);
        fs::create_directories(run);
        std::ofstream(run / "flare.match") << FlareMatch(apszLorry[i]);
        // The first flare goes up some 20 s in; at slice 100 (30 s) it drifts down over the
        // lorry.
        const ProgramRun done = RunMatchRunner({"--time=30300", "--frame-rate=60", "--screenshots=100",
                                                "--screenshot-folder=" + run.string(), (run / "flare.match").string()},
                                               true);
        ASSERT_EQ(done.status, 0) << done.err;
        const int nLit = LastFlaresLit(done.err);
        EXPECT_TRUE(i == 0 ? nLit > 0 : nLit == 0) << nLit << " flares lit\n" << done.err;
        // The field beyond the tank and the lorry, under the messages, left of the map.
        afBrightness[i] = MeanBrightness(run / "slice00100.png", 100, 100, 360, 100);
    }
    // Measured: some 72 under the flare, 38 without it (the night sky's light alone).
    EXPECT_GT(afBrightness[0], 1.5 * afBrightness[1]) << afBrightness[0] << " against " << afBrightness[1];
}
