// The lobby message handler: keeps the lobby model up to date with what the lobby connection
// delivers before any screen sees it, answers pings and keep-alives, and acts on the lobby
// session's system messages.
//
// Every message arrives from the network. One checked reader (CheckLobbyMessage) gives each
// type its size, keeps texts terminated inside the message and counts inside its bytes; the
// types only the lobby server sends are taken only from the server's player (DPID 1) as the
// transport delivered it, and a wrapper's inner message keeps the wrapper's sender. A message
// that fails is dropped with a trace and no screen hears of it.
#pragma once

#include "win/dplay.h"

#include <cstddef>
#include <cstdint>
#include <string>

class CNetDPlay;

// True for the types only the lobby server sends.
bool IsLobbyServerMessageType(uint32_t dwType);
// True when the cb bytes at pMessage are a sound lobby message of their type; else false with
// the reason. Types that are not the lobby's pass when they hold their type word.
bool CheckLobbyMessage(const uint8_t* pMessage, size_t cb, std::string* pWhy);
// A host address of a 3028: a numeric address or a host name, no spaces.
bool IsLobbyHostAddress(const char* pszAddress);

// A player message received on the lobby connection: true when it was taken (then the caller
// offers it to the screens), false when it was dropped.
bool HandleLobbyMessage(CNetDPlay* pConnection, const uint8_t* pMessage, size_t cbMessage, DPID from, DPID to);
// A system message of the lobby connection (cbMessage bytes).
void HandleLobbySystemMessage(CNetDPlay* pConnection, const uint8_t* pMessage, size_t cbMessage);

// Sends a message to the lobby server on the lobby connection from the own DPID.
bool SendToLobby(const void* pMessage, size_t cbMessage, bool bGuaranteed);
// The keep-alive 3039 to the server: nothing outside lobby mode or while a match with a known
// game host runs. The update sends it when more than 20,000 ms have passed since the last one.
void SendLobbyKeepAlive();
void UpdateLobbyKeepAlive();
// The GetTickCount of the last keep-alive check that passed its interval.
extern uint32_t g_dwLastLobbyKeepAlive;
