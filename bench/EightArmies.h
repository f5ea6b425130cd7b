// Eight armies on lakeland for the match benchmarks and the test that checks what the replay
// benchmark compares: the first nScripted seats are scripted humans, the others computers.
// Each scripted seat chooses ten armed vehicles in the selection minute, then sends them
// across the level and back every 20 slices.
#pragma once

#include <string>

// bScript: with the scripted seats' commands; without, the match file of a playback, whose
// commands come from the replay.
inline std::string EightArmiesMatch(int nScripted, int nMinutes, bool bScript = true)
{
    std::string text = "[Match]\nLevel=lakeland\n[Profile]\nPlayStyle=0\nTime.Total=" + std::to_string(nMinutes) +
                       "\nTime.Select=1\nInitial.Credits=100000\nUnit.Initial=10\n";
    for (int i = 0; i < 8; ++i)
        text += "[Seat" + std::to_string(i) + "]\nKind=" + (i < nScripted ? "scripted" : "computer") + "\n";
    text += "[Script]\n";
    if (!bScript) return text;
    for (int i = 0; i < nScripted; ++i) {
        const int nFirst = i * 1024 + 1;
        text += "1 " + std::to_string(i) + " initial";
        for (int u = 0; u < 10; ++u)
            text += " 5 " + std::to_string(-1500 + 40 * u) + " " + std::to_string(-1400 + 350 * i);
        text += "\n";
        for (int nSlice = 210; nSlice < nMinutes * 200; nSlice += 20) {
            const int x = (nSlice / 20) % 2 ? 1300 : -1300;
            text += std::to_string(nSlice) + " " + std::to_string(i) + " move " + std::to_string(x) + " " +
                    std::to_string(-1400 + 350 * i);
            for (int u = 0; u < 10; ++u) text += " " + std::to_string(nFirst + u);
            text += "\n";
        }
    }
    return text;
}
