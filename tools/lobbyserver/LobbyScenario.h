// A scenario of the stand-in lobby server: the rooms, games and tournaments it holds, and what
// it does to whom (boot a user with a reason, announce a line, launch a game). The grammar is at
// the top of LobbyScenario.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LobbyScenarioItem {
    uint32_t dwId = 0;
    uint32_t dwParent = 0; // 0: at the top
    uint32_t dwKind = 0;   // 1 room, 2 game, 4 tournament
    std::string name;
    uint32_t dwBlockFlags = 0; // a room's settings flags beside its kind
};
// The settings flag of a room of tournaments (the tournament format).
constexpr uint32_t kScenarioTournamentRoom = 0x1000;

struct LobbyScenarioEvent {
    enum Kind { Boot, Announce, Launch };
    Kind kind = Boot;
    // Boot and announce: the one user whose log-on starts the clock. Launch: the players, the
    // first the host; "*" stands for any other user who logs on.
    std::vector<std::string> users;
    uint32_t dwSeconds = 0;
    int32_t nReason = 0;   // boot
    std::string text;      // announce
    uint32_t dwGame = 0;   // launch
    int nLine = 0;
};

// A file the lobby hands out: an advert picture (kind 0) with its link and display time, or
// the arena texture (kind 1); a plain file name of the server's files folder.
struct LobbyScenarioFile {
    uint32_t dwKind = 0;
    std::string name;
    uint32_t dwSeconds = 0;
    std::string link;
};

// A user's place in a ladder: the world's (item 0) or a tournament's, with its points and
// games; the user is one of the accounts.
struct LobbyScenarioLadder {
    std::string user;
    uint32_t dwItem = 0;
    int32_t nPoints = 0;
    int32_t nGames = 0;
    int nLine = 0;
};

struct LobbyScenario {
    std::vector<LobbyScenarioItem> items; // in file order: a parent before its children
    std::vector<LobbyScenarioEvent> events;
    std::vector<LobbyScenarioFile> files;
    std::vector<LobbyScenarioLadder> ladders;
};

// A plain file name: 1 to 63 characters, no folder, drive or "..".
bool IsPlainLobbyFileName(const std::string& name);

// Reads a scenario's text; false with "line N: why" for the first line that is not sound.
bool ReadLobbyScenario(const std::string& text, LobbyScenario* pScenario, std::string* pError);
// Reads a scenario file; false with the file's name and the reason.
bool LoadLobbyScenario(const std::string& path, LobbyScenario* pScenario, std::string* pError);

// The longest names and texts a scenario gives.
constexpr size_t kScenarioMaxName = 63;
constexpr size_t kScenarioMaxText = 254;
constexpr uint32_t kScenarioMaxSeconds = 3600;
