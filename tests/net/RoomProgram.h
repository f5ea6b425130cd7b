// What the briefing room's program tests share: game programs run headless on the real clock on
// 127.0.0.1, each in a game folder of its own and from its main menu by a script of timed input
// lines; the places they click and the steps of a host and of a guest into one room.
#pragma once

#include "FileContents.h"
#include "MenuPlaces.h"
#include "NetGameFolder.h"
#include "ProgramRunner.h"
#include "SessionMatchRuns.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// A script of timed lines on the real clock (the machines wait for each other in real time). The
// times are those a machine that does at once what it is told keeps; a slower one is held by the
// waits (WaitFor), and the lines after a wait keep their distance from when its text came. Only
// the waits' limits grow with the build's slowness (and the pauses of Pause).
class CClockScript {
public:
    CClockScript& At(int nMs, const std::string& line)
    {
        m_nMs = nMs + m_nPauseMs;
        m_strText += std::to_string(m_nMs) + " " + line + "\n";
        return *this;
    }
    // The lines after come nMs later than their times say: a machine that waits so for what
    // another machine does, which no line of its own trace tells, gives the other machine the
    // time it takes (on a slow build the pause grows with it).
    CClockScript& Pause(int nMs)
    {
        m_nPauseMs += nMs;
        return *this;
    }
    CClockScript& Type(const std::string& text)
    {
        for (char ch : text) At(m_nMs - m_nPauseMs + 200, std::string("key ") + ch);
        return *this;
    }
    // Lines of the "TIME ACTION" form (a helper's script, ScriptLine's), after those so far and
    // timed as At times them.
    CClockScript& Lines(const std::string& text)
    {
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            const size_t space = line.find(' ');
            if (space == std::string::npos) continue;
            At(std::stoi(line.substr(0, space)), line.substr(space + 1));
        }
        return *this;
    }
    const std::string& Text() const { return m_strText; }

private:
    int m_nMs = 0;
    int m_nPauseMs = 0;
    std::string m_strText;
};

// A line that holds a machine's script until its program's trace says the text, at most nLimitMs;
// the lines after it keep their distance from it (from when the text came, when it came late). A
// machine waits so for what another machine does, and for what its own program takes long to do
// (a start, a match).
inline std::string WaitFor(const std::string& text, int nLimitMs)
{
    return "wait " + std::to_string(nLimitMs) + " " + text;
}
// What the programs' traces say at the steps the machines wait for.
inline constexpr const char* kInTheRoom = "Front-end command 19005";
inline constexpr const char* kSessionShown = "The session browser shows";
// A session browser shows the host's session with room for three (a guest's wait: the host has
// settled the game's arena).
inline constexpr const char* kSessionOfThree = "/3)";
// The same with no guest in it yet, and with one: a guest who is to come second waits for the first.
inline constexpr const char* kSessionOfThreeEmpty = "(1/3)";
inline constexpr const char* kSessionOfThreeWithOne = "(2/3)";
inline constexpr const char* kHostMayStart = "The game host may start";
inline constexpr const char* kMatchPlays = "OnStartGame(): Done";
inline constexpr const char* kMatchOver = "Calculate Winner";
// A match has played twenty slices (the battle's effects are traced every twenty).
inline constexpr const char* kTwentySlicesPlayed = "Effects live by slice 20:";
// The host sent a guest back to his player set-up.
inline constexpr const char* kBackToTheSetUp = "The host cleared the camouflage and insignia of player";

// The places of the screens (the menus' are in MenuPlaces.h).
inline constexpr const char* kNameField = "click 420 131";
// The player set-up's insignia bar, one step down: the next insignia.
inline constexpr const char* kNextInsignia = "click 609 166";
inline constexpr const char* kChatLine = "click 200 414";
// The network game settings window's buttons, and the play style menu's Full Strategy.
inline constexpr const char* kPlayStyle = "click 92 138";
inline constexpr const char* kGameOptions = "click 92 184";
inline constexpr const char* kArena = "click 92 386";
inline constexpr const char* kFullStrategy = "click 320 206";
// The arena screen's players bar, right of its handle: one player more.
inline constexpr const char* kOneMorePlayer = "click 90 319";
// The session browser's first session (it looks at once and every five seconds).
inline constexpr const char* kFirstSession = "click 200 137";
// The ready box of the room's line i.
inline std::string ReadyBox(int i) { return "click 27 " + std::to_string(73 + 28 * i + 14); }
// Line i's team column j: in his own line a player takes j out of his team; in another's, his
// own column joins that player's team.
inline std::string TeamColumn(int i, int j)
{
    return "click " + std::to_string(311 + 20 * j) + " " + std::to_string(73 + 28 * i + 14);
}
// The match's exit tab and its dialog's surrender.
inline constexpr const char* kExitTab = "click 18 462";
inline constexpr const char* kSurrender = "click 320 258";

struct Machine {
    CNetGameFolder folder;
    ProgramRun run;
    // More of the program's environment (its test tools), over the room's.
    std::map<std::string, std::string> env;
};

inline ProgramRunOptions RoomRunOptions(const Machine& m, uint16_t nPort, const std::string& script)
{
    ProgramRunOptions options;
    options.env["KOLVANE_ROOT"] = m.folder.Root().string();
    options.env["KOLVANE_TRACE"] = "1";
    options.env["KOLVANE_DPLAY_PORTS"] = std::to_string(nPort);
    options.env["KOLVANE_COMMAND_LOG"] = (m.folder.Root() / "commands.txt").string();
    options.virtualStepMs = 0;
    options.timeoutSeconds = 300;
    options.script = script;
    for (const auto& [name, value] : m.env) options.env[name] = value;
    return options;
}

// Runs the machines' programs at once on one port of 127.0.0.1, each with its script.
inline void RunTogether(const std::vector<std::pair<Machine*, std::string>>& runs)
{
    const uint16_t nPort = FreeUdpPort();
    std::vector<std::thread> threads;
    for (const std::pair<Machine*, std::string>& run : runs)
        threads.emplace_back([&run, nPort] { run.first->run = RunProgram(RoomRunOptions(*run.first, nPort, run.second)); });
    for (std::thread& t : threads) t.join();
}

// Whether every machine has its game folder.
inline bool FoldersMade(const std::vector<const Machine*>& machines)
{
    for (const Machine* m : machines)
        if (m->folder.Root().empty()) return false;
    return true;
}

inline bool Has(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// The first n front-end commands of a run (fewer when it handled fewer).
inline std::vector<int> FirstFrontEndCommands(const ProgramRun& run, size_t n)
{
    std::vector<int> commands = FrontEndCommands(run.err);
    if (commands.size() > n) commands.resize(n);
    return commands;
}

// From the main menu, up at nFromMs, to the TCP/IP screen of a host (kHost) or a guest (kJoin),
// a step each nStepMs once the step before has been taken (a loaded machine opens each screen
// later); the player's name typed, the screen's OK at nOkMs (the waits' limits times k).
inline void TcpIpRoad(CClockScript& s, int k, int nFromMs, int nStepMs, const char* pszHostOrJoin,
                      const std::string& name, int nOkMs)
{
    // Each menu says its command as it opens: the main menu's, the multiplayer menu's, the
    // protocol menu's, the TCP/IP screen's.
    const int nLimitMs = 60000 * k;
    s.At(nFromMs - nStepMs, WaitFor("Front-end command 19001", nLimitMs)).At(nFromMs, kMultiPlayer);
    s.At(nFromMs + 1, WaitFor("Front-end command 19017", nLimitMs)).At(nFromMs + nStepMs, pszHostOrJoin);
    s.At(nFromMs + nStepMs + 1, WaitFor("Front-end command 19002", nLimitMs)).At(nFromMs + 2 * nStepMs, kTcpIp);
    s.At(nFromMs + 2 * nStepMs + 1, WaitFor("Front-end command 19012", nLimitMs));
    s.At(nFromMs + 3 * nStepMs, kNameField).Type(name);
    s.At(nOkMs, kOK);
}

// More lines of a machine's settings file, after a section's head (the section added when
// there is none).
inline void AddIniLines(const Machine& m, const std::string& section, const std::string& lines)
{
    const std::filesystem::path ini = m.folder.Root() / "data" / "KOLVANE.INI";
    std::string text = ReadFileText(ini);
    const std::string head = "[" + section + "]\n";
    const size_t at = text.find(head);
    if (at == std::string::npos) text += "\n" + head + lines;
    else text.insert(at + head.size(), lines);
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << text;
}

// The player set-up's last choice of a machine: the set-up shows it when it opens.
inline void ChooseLast(const Machine& m, const std::string& camo, const std::string& insignia)
{
    AddIniLines(m, "Player", "Camo=" + camo + "\nInsignia=" + insignia + "\n");
}

// The host's way into his room: his session, then the game's settings (Full Strategy, the game
// options as they come, the first arena for three players), then his player set-up (his last
// choice) and ready. The settings are done by kSettledMs; guests can join from then on (the
// session takes no more players than the arena's).
inline constexpr int kSettledMs = 40000;
inline void HostOpensTheRoom(CClockScript& h, int k)
{
    TcpIpRoad(h, k, 8000, 3000, kHost, "hal", 18500);
    h.At(21000, WaitFor(kInTheRoom, 60000 * k)).At(22000, kPlayStyle).At(24500, kFullStrategy).At(27000, kGameOptions).At(30000, kOK);
    h.At(32500, kArena).At(36000, kOneMorePlayer).At(37500, kOK).At(kSettledMs, kOK);
    h.At(43500, kOK).At(46000, ReadyBox(0));
}

// A guest's way to the session browser, open from kSettledMs on; he chooses the session at nPickMs
// (after the browser's second look, five seconds after the first), or once the browser shows it
// with room for three (pszSession: as the browser shows it, kSessionOfThree for any number of
// players in it), then OK on his player set-up (his last choice) 5 s after he is in the room.
// Guests who join at once may announce clashing choices: the host clears the later one and his
// room sends him back to the set-up, whose OK he takes again 2 s later (in the room the OK is
// hidden from guests, and the click does nothing).
inline void GuestJoins(CClockScript& g, int k, const std::string& name, int nPickMs,
                       const char* pszSession = kSessionOfThree)
{
    TcpIpRoad(g, k, 8000, 3000, kJoin, name, kSettledMs + 500);
    g.At(nPickMs - 1, WaitFor(pszSession, 90000 * k)).At(nPickMs, kFirstSession);
    g.At(nPickMs + 1, WaitFor(kSessionShown, 60000 * k)).At(nPickMs + 500, kOK);
    g.At(nPickMs + 500 + 1, WaitFor(kInTheRoom, 60000 * k)).At(nPickMs + 5500, kOK);
    g.At(nPickMs + 7500, kOK);
}
