// The game host of a network match and the players who leave it: who the game host is (44),
// what every machine does when a player leaves (48, or the session's notice that a player was
// deleted), how the remaining machines all choose the same new game host (the lowest remaining
// human player number), and the fall-back to a game without network when one human is left.
//
// What a departure changes in the world (the leaver's objects destroyed) runs inside a slice
// on every machine alike: the game host queues command 123 for the player. What it changes in
// the session (who is waited for, who is host) is this machine's at once: the player's left
// flag.
#pragma once

#include <cstdint>

struct CGameMessage;

constexpr int32_t CMD_NEW_HOST = 44;
constexpr int32_t CMD_GAME_OVER_NOTICE = 48;
constexpr int32_t CMD_PLAYER_TO_COMPUTER = 83;
constexpr int32_t kNewHostSize = 18;
// The time value of an announcement a departure makes (receivers do not read it).
constexpr int32_t kNewHostQuitTime = 300;
// The front end's user-exit command.
constexpr int kUserExitCommand = 19050;

// The game host is known (the announcement was handled): a 44 is acted on only while clear.
// The same flag as the match's g_bMatchRunning, which the election sets.
bool IsGameHostKnown();
// This machine is the game host.
bool IsGameHost();

// The network match went on without network when one human was left (its end still returns to
// the multiplayer screens).
bool WasNetworkMatch();

// How many times a departure made another player game host in this match (each numbers the
// slices from 0 again).
int32_t HostChangeCount();

// The player has left the match (set when his departure is handled; stays for the match).
bool HasPlayerLeft(int nPlayer);

// The human players among 0 .. g_nHumanPlayers - 1 who have not left, not counting nExcept.
int CountRemainingHumans(int nExcept);

// A 44 naming player nPlayer, handled here as the lock step handles a received one (player
// nPlayer is the game host; frame numbering restarts at 0 on every machine; a new host sends
// itself the slice length). Not sent.
void AnnounceHostLocally(int nPlayer);
// 48 or the session's deletion notice: the player of that DPID leaves the match.
void OnPlayerQuits(int32_t dpidLeaving);
// Quit notices held while this machine had not yet run a released slice: handled once that
// slice has run, at the next pump of the network messages (so the slice is over, and seen
// under the numbering it was released with, before a new host numbers from 0).
void HandleHeldQuitNotice();
// 83: the player goes on as a computer player.
void OnReceivedPlayerToComputer(int nPlayer);
// The session made this machine its host (DPSYS_HOST): acted on only when the player who left
// was the game host and this machine's player is the one every machine chose.
void OnBecameSessionHost();

// The handlers of 48 and 83 as the transport hands them on (44 is the lock step's); true for
// those types.
bool DoHostChangeMessage(const CGameMessage* pMessage);

// The left flags back to their match-start values.
void ResetHostChangeState();
