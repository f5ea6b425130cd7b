// A whole match played by the runner twice in one process, with per-slice checksums.
#pragma once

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
