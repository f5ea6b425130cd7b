// The match frame of bench_matchframe and of the test that checks what it compares: lakeland
// with 200 heavy tanks of the local player (seat 0) in ten rows of twenty before its first
// base, where the match's camera looks at the start, and an idle second seat; its frame is
// drawn after kMatchFrameSlice.
#pragma once

#include "MatchRun.h"

#include "landscape/MainView.h"

#include "win/platform.h"

#include <cstdint>
#include <cstdlib>
#include <string>

constexpr int32_t kMatchFrameSlice = 20;

// The match and the runner's options for it from the game folder, on the runner's virtual
// clock, a step of a slice, as the match runner plays it. The waving landscape and the match's
// messages move with the clock: on the real clock they stand elsewhere in each run and at each
// draw, and neither the picture nor its pixels could be set beside another draw's. False with
// *pError when the match file is not read.
inline bool PrepareMatchFrame(const std::string& strGameFolder, MatchFile* pMatch, RunnerOptions* pOptions,
                              std::string* pError)
{
    PlatformSetVirtualClock(300);
    std::string text = "[Match]\nLevel=lakeland\n[Profile]\nPlayStyle=0\nStyle=0\nTime.Total=2\n"
                       "[Seat0]\nKind=scripted\nCountry=3\nUnits=";
    for (int i = 0; i < 200; ++i)
        text += (i ? "  7 " : "7 ") + std::to_string(780 + (i % 20) * 18) + " " + std::to_string(250 + (i / 20) * 24);
    text += "\n[Seat1]\nKind=idle\nCountry=5\n[Script]\n";
    if (!ParseMatchFile(text, pMatch, pError)) return false;
    pOptions->strSourceFolder = strGameFolder;
    pOptions->dwGameTime = (kMatchFrameSlice + 2) * 300;
    return true;
}

// The far camera, as the level viewer starts it: high, looking far over the units toward the
// horizon, with the sky over a third of the view.
inline void LookFarOverTheUnits() { StartGameCamera(Vec3(950.0f, 0.0f, 360.0f), 220.0f, 0.2f); }

// The pixels of a table of PlatformRasterStateReport: the sum of its lines' first numbers.
inline uint64_t RasterStatePixels(const std::string& strTable)
{
    uint64_t nPixels = 0;
    for (size_t at = 0; at < strTable.size();) {
        nPixels += std::strtoull(strTable.c_str() + at, nullptr, 10);
        const size_t end = strTable.find('\n', at);
        at = end == std::string::npos ? strTable.size() : end + 1;
    }
    return nPixels;
}
