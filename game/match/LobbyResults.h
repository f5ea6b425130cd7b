// A lobby game's results: the record of message 3052 (100 + 48 x n bytes, n up to 8) sent to
// the lobby server, or kept in "lobbyres.dat" of the data folder until it can be sent:
//   int32 L, L bytes the lobby user name with its zero, int32 size, size bytes the record.
// The file is replaced whole (a new file renamed over the old); a damaged one is neither sent nor
// deleted: it is put aside as "lobbyres.dat.damaged".
#pragma once

#include "Scores.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t kLobbyResultMessage = 3052;
constexpr size_t kLobbyResultHeaderSize = 100;
constexpr size_t kLobbyResultEntrySize = 48;
constexpr int kMaxLobbyResultEntries = 8;
// The longest lobby user name kept in the file, its zero included.
constexpr int32_t kMaxLobbyNameLength = 256;
// What a damaged "lobbyres.dat" is renamed to, after its name.
constexpr const char* kLobbyResultsAsideSuffix = ".damaged";

// One player of the record: lobby id, score and the points part of his score detail.
struct LobbyResultEntry {
    int32_t nLobbyId = 0;
    int32_t nScore = 0;
    ScoreDetail detail;
};

// What goes into the record besides the entries.
struct LobbyResultHead {
    uint8_t abLocalTeam[4] = {};   // players 0..3 on the local player's team
    int32_t anTeamIndex[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    int32_t nVersion = 0;
    int32_t nLobbyGame = 0;
    int32_t nLocalLobbyId = 0;
};

// The record's bytes; at most kMaxLobbyResultEntries entries are taken. The 40 bytes at +56
// are the pools of the last entry's detail.
std::vector<uint8_t> BuildLobbyResultRecord(const LobbyResultHead& head, const std::vector<LobbyResultEntry>& entries);
// A record is 3052, n in 0..8 and exactly 100 + 48 n bytes long.
bool CheckLobbyResultRecord(const uint8_t* pData, size_t cbData, std::string* pstrError);
// The file's bytes for a user name and a record.
std::vector<uint8_t> FormatLobbyResultsFile(const std::string& strUser, const std::vector<uint8_t>& record);
// Reads a file's bytes: the name length (1..kMaxLobbyNameLength, the name ending at its zero),
// the record size and the record (checked as above), nothing after it. False with the reason
// for a damaged file, the outputs untouched.
bool ParseLobbyResultsFile(const uint8_t* pData, size_t cbData, std::string* pstrUser,
                           std::vector<uint8_t>* pRecord, std::string* pstrError);

// The path of "lobbyres.dat" in the data folder.
std::string LobbyResultsPath();
// Sends the record to the lobby; without a connection (or when sending fails) writes
// "lobbyres.dat" and returns false.
bool SendLobbyScores(const std::vector<uint8_t>& record);
// Sends a kept file of the current lobby user again and deletes it when that succeeds; a file of
// another user is left alone; a damaged one is traced and put aside.
void ResendSavedLobbyScores();
// The local player's own result (a user exit before the ranking).
void ReportLocalLobbyScore();
// Each of the first nCount players' lobby id from his DirectPlay player data.
void ReadLobbyIds(int nCount);
