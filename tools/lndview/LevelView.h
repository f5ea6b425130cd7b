// The level viewer's steps: the program start (display and renderer as for a match),
// a level loaded through the scene set-up, the view over it and the frame loop.
#pragma once

#include <string>

struct LevelViewOptions {
    std::string strLevel;   // a landscape name of the game folder ("pocket"), or a path to a ".lnd" file
};

// Reads the viewer's own command line: "LEVEL". False with a message when it is wrong.
bool ReadLevelViewOptions(const std::string& commandLine, LevelViewOptions* pOptions, std::string* pError);
// The path of the landscape file of a level name or path.
std::string LevelFilePath(const std::string& strLevel);
// Runs the viewer; the process status (0 after the window was closed, 1 when the level
// or the display could not be set up).
int RunLevelView(const LevelViewOptions& options);
