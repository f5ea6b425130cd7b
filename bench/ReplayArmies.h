// The match of the replay benchmark, shared with the test that checks what it compares: eight
// seats on lakeland, one scripted human (a match without network) and seven computers. The
// scripted seat chooses ten armed vehicles in the selection minute, then sends them across the
// level and back every 20 slices.
#pragma once

#include <string>

// bScript: with the scripted seat's commands (the recording); without, the match file of the
// playback, whose commands come from the replay.
inline std::string ReplayArmiesMatch(int nMinutes, bool bScript)
{
    std::string text = "[Match]\nLevel=lakeland\n[Profile]\nPlayStyle=0\nTime.Total=" + std::to_string(nMinutes) +
                       "\nTime.Select=1\nInitial.Credits=100000\nUnit.Initial=10\n";
    for (int i = 0; i < 8; ++i) text += "[Seat" + std::to_string(i) + "]\nKind=" + (i < 1 ? "scripted" : "computer") + "\n";
    text += "[Script]\n";
    if (!bScript) return text;
    text += "1 0 initial";
    for (int u = 0; u < 10; ++u) text += " 5 " + std::to_string(-1500 + 40 * u) + " -1400";
    text += "\n";
    for (int nSlice = 210; nSlice < nMinutes * 200; nSlice += 20) {
        text += std::to_string(nSlice) + " 0 move " + ((nSlice / 20) % 2 ? "1300" : "-1300") + " -1400";
        for (int u = 0; u < 10; ++u) text += " " + std::to_string(1 + u);
        text += "\n";
    }
    return text;
}
