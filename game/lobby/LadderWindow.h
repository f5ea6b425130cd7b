// The lobby's ladder window: up to ten rows of a ladder the lobby server keeps and, in a row of
// its own, the player's own place. The world ladder ("wrldld", asked with 3031, answered with
// 3032) gives every row a 3D bar; the tournament ladder ("ladder", 3033 / 3034) has none. The
// window asks once when it is built and fills itself whenever an answer arrives; either form
// takes either answer. Its result is the own position of the last answer (0 until one came).
#pragma once

#include "gui/MenuScreen.h"

#include <cstddef>
#include <cstdint>
#include <vector>

enum : int {
    LADDER_POSITION = 1010, // rows 0-9: 1010-1019, own row 1020
    LADDER_NAME = 1030,     // 1030-1039, own 1040
    LADDER_SECOND = 1050,   // 1050-1059, own 1060
    LADDER_FIRST = 1070,    // 1070-1079, own 1080
    LADDER_OWN_ROW = 10,    // the own row's offset from each column's first id
};
// The rows a ladder shows above the own row, and the row that says the window waits.
constexpr int kLadderRowCount = 10;
constexpr int kLadderWaitingRow = 4;

// One entry of a ladder answer, its name always terminated within its 64 bytes.
struct LobbyLadderEntry {
    int32_t nPosition = 0; // 0 or -1: not placed
    int32_t nSecond = 0;   // shown in the fourth column
    int32_t nFirst = 0;    // shown in the third column
    char szName[64] = {};
};

// A ladder answer: the rows in the order received and the own entry (none when the answer
// holds no entry at all).
struct LobbyLadderAnswer {
    std::vector<LobbyLadderEntry> rows;
    bool bHasOwn = false;
    LobbyLadderEntry own;
};

// Reads a 3032 or 3034 of cb bytes: its count is taken only as far as the entries lie within
// the bytes; rows beyond the ten shown are skipped. False for another type or a message
// shorter than its count says.
bool ReadLobbyLadder(const uint8_t* pMessage, size_t cb, LobbyLadderAnswer* pAnswer);
// The ladder answer of a lobby message the lobby's handler took and offered to the screens
// (such a message carries no size of its own: the handler let through only ladders whose
// entries lie within what arrived). False for any other message.
bool TakeOfferedLobbyLadder(const void* pMessage, LobbyLadderAnswer* pAnswer);

class CLadderWindow : public CMenuScreen {
public:
    explicit CLadderWindow(int bWorld);
    ~CLadderWindow() override;

    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
    // Lobby messages after the lobby's handler took them: a ladder answer fills the window.
    void OnApplicationMessage(void* pConnection, void* pMessage, uint32_t dwFrom, uint32_t dwTo) override;

    // Null: the waiting notice. Else the answer's rows and own row; its own position becomes
    // the window's result.
    void ShowLadder(const LobbyLadderAnswer* pAnswer);
    int GetOwnPosition() const { return m_nOwnPosition; }

private:
    int32_t m_nOwnPosition = 0;
};

// Runs the window (bWorld 1: the world ladder, 0: the tournament ladder) and returns the own
// position of the last answer.
int RunLadderWindow(int bWorld);
