// A whole match played by the runner twice in one process, with per-slice checksums.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// Writes the match file's text to a folder of its own, runs the match for nTimeMs of game time
// twice in one process and hands back what the first run printed. A run that does not end, ends
// with a bad status or prints something else the second time adds a failure to the test and
// gives an empty text.
std::string RunScenarioTwice(const std::string& matchText, int nTimeMs);
// The same in another game folder (the runner's --game); empty: the build's game folder.
std::string RunScenarioTwice(const std::string& matchText, int nTimeMs, const std::string& strGameFolder);
// The same with further runner options (e.g. --division=N, --record=REPLAY), given before the
// match file.
std::string RunScenarioTwice(const std::string& matchText, int nTimeMs, const std::vector<std::string>& extraArgs);
// The same with the runner's trace on (KOLVANE_TRACE=1): what both runs traced goes to *pstrTrace.
std::string RunScenarioTwiceTraced(const std::string& matchText, int nTimeMs, std::string* pstrTrace);

// One "Effects live by slice" line of the effects trace (KOLVANE_TRACE=1): its slice and
// counts, each the most seen at a slice since the line before (the flares lit: since the level
// loaded).
struct LiveEffectsLine {
    int nSlice = 0;
    int nSprites = 0, nBatches = 0, nLights = 0, nDebris = 0, nTrails = 0, nHeadLights = 0, nGlareQuads = 0,
        nFlaresLit = 0;
};
// The trace's lines of that kind, in their order.
std::vector<LiveEffectsLine> ReadLiveEffectsLines(const std::string& trace);

// What the runner's --checksums line of one object says.
struct ObjectLine {
    int nPlayer = -1;
    uint32_t dwType = 0;
    uint32_t dwState = 0;
    int nHitPoints = 0;
    int nContainedBy = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
// slice -> object id -> its line, from what a run with --checksums printed.
using ObjectSlices = std::map<int, std::map<int, ObjectLine>>;
ObjectSlices ReadObjectSlices(const std::string& out);

// How often the part is found in the text, overlapping finds counted.
inline size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The hit points of a unit of the build's favourite design "Raider": "Medium 1" (chassis 10,
// 18 % more hit points) with 15 mm of "Angled Steel Plate" (armour 1, 20 %), worked out
// rounding toward zero as the game does (2123, where the nearest rounding gives 2124).
int RaiderHitPoints();

// The unit records the starter rows give every player (0 to 81); the designs a match adds
// join after them, the first as kind kLevelKinds.
constexpr int kLevelKinds = 82;

// A player's purchase at his door (command 121): the price (not read), the buyer, the unit
// record index, the position (-250, 0, -250), then a build position and turn of zeros and a
// word not read. (Command 81 is the computer player's, never taken from the network.)
inline std::string Purchase(int nKind)
{
    char sz[16];
    std::snprintf(sz, sizeof sz, "%02x", nKind);
    return std::string("raw 121 00 00 00 00 00 00 00 00 ") + sz + " 00 00 00 00 00 7a c3 00 00 00 00 00 00 7a c3 " +
           "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
           "00 00 00 00 00 00 00 00";
}
