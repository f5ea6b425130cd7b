// What the program tests of the campaign's roads share: a record read whole from a file the
// program left, and the player's steps along each road (the times count from the program's
// start, on the virtual clock of 300 ms a pass).
#pragma once

#include "ProgramRunner.h"

#include <filesystem>
#include <fstream>
#include <string>

template <class T>
bool ReadWholeRecord(const std::filesystem::path& path, T* pRecord)
{
    std::ifstream in(path, std::ios::binary);
    return in.read(reinterpret_cast<char*>(pRecord), sizeof(T)) && in.gcount() == std::streamsize(sizeof(T));
}

// The boot camp from the game-for menu of a player without a career: "Boot Camp" (place 3),
// the boot camp's "New" and the play style's "Skirmish" (place 2 each), the player set-up's OK,
// the Next battle's OK (its picture "nextbattle.png" first); in the match the EXIT tab and
// "Surrender", then the results. It closes the window at the end whatever happened.
inline std::string BootCampRoadScript()
{
    return ScriptLine(5000, "click 320 206") + ScriptLine(10000, "click 320 138") + ScriptLine(15000, "click 320 138") +
           ScriptLine(20000, "click 593 467") + ScriptLine(24500, "screenshot nextbattle.png") +
           ScriptLine(25000, "click 593 467") + ScriptLine(60000, "click 18 462") + ScriptLine(61000, "click 320 258") +
           MatchEndScript(80000) + ScriptLine(170000, "close");
}

// A new tournament from the game-for menu of a player with a career: "Tournament" (place 4),
// the tournament menu's "New" (place 1), the play style's "Skirmish" (place 2), the settings'
// and the player set-up's OK; the options: two a team, the league (the cup unticked) with
// playoffs, OK; the allies: the next country, "Add", OK; the Round screen's OK; in the match
// the EXIT tab and "Surrender", then the results. Pictures of the steps on the way; it closes
// the window at the end whatever happened. The Round screen's OK is at kTournamentMatchOkMs.
inline constexpr int kTournamentMatchOkMs = 45500;
inline std::string TournamentRoadScript()
{
    return ScriptLine(5000, "click 320 274") + ScriptLine(10000, "click 320 70") + ScriptLine(15000, "click 320 138") +
           ScriptLine(20000, "screenshot settings.png") + ScriptLine(20500, "click 593 467") +
           ScriptLine(25000, "screenshot players.png") + ScriptLine(25500, "click 593 467") +
           ScriptLine(30000, "screenshot options.png") + ScriptLine(30500, "click 222 160") +
           ScriptLine(31500, "click 222 368") + ScriptLine(32500, "click 222 388") +
           ScriptLine(33500, "screenshot options2.png") + ScriptLine(34000, "click 593 467") +
           ScriptLine(38000, "key VK_RIGHT") + ScriptLine(39000, "click 344 290") +
           ScriptLine(40000, "screenshot allies.png") + ScriptLine(40500, "click 593 467") +
           ScriptLine(45000, "screenshot round.png") + ScriptLine(kTournamentMatchOkMs, "click 593 467") +
           ScriptLine(100000, "click 18 462") + ScriptLine(101000, "click 320 258") + MatchEndScript(120000) +
           ScriptLine(210000, "close");
}

// The tournament's screens from the tournament menu: "Continue" (place 2), the Round screen's
// picture "round.png" and its Back; "Ladder", "Team Info" and "Draw" (places 3 to 5) with their
// OK ("up" on the draw first; pictures "ladder.png", "teaminfo.png", "draw.png", "draw1.png");
// "Back" (place 6), and the game-for menu's "World Ladder" (place 5) with its OK ("world.png"):
// the game-for menu is shown again at 62 s.
inline std::string TournamentScreensScript()
{
    return ScriptLine(5000, "click 320 138") + ScriptLine(10000, "screenshot round.png") +
           ScriptLine(10500, "click 487 446") + ScriptLine(15000, "click 320 206") +
           ScriptLine(20000, "screenshot ladder.png") + ScriptLine(20500, "click 593 467") +
           ScriptLine(25000, "click 320 274") + ScriptLine(30000, "screenshot teaminfo.png") +
           ScriptLine(30500, "click 593 467") + ScriptLine(35000, "click 320 342") +
           ScriptLine(40000, "screenshot draw.png") + ScriptLine(40500, "click 45 455") +
           ScriptLine(42000, "screenshot draw1.png") + ScriptLine(42500, "click 593 467") +
           ScriptLine(47000, "click 320 410") + ScriptLine(52000, "click 320 342") +
           ScriptLine(57000, "screenshot world.png") + ScriptLine(57500, "click 593 467");
}
