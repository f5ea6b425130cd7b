// A whole match played by the runner twice in one process, with per-slice checksums.
#pragma once

#include <cstdint>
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
