// The game session: the game connection opened with the connection settings, the session
// created (by its host) or joined (by a guest), and the local player created in it.
#pragma once

#include "net/NetDPlay.h"

#include <cstdint>

// The application of the game's sessions.
extern const GUID kGameApplicationGuid;
// Session flags: the host migrates, members are kept alive, our own protocol, low latency;
// a password makes the session private and asks for it.
constexpr DWORD kGameSessionFlags = 0xA044;
constexpr DWORD kGameSessionPasswordFlags = 0x600;

// Creates the game connection's DirectPlay object and initialises it with the settings.
bool OpenLocalConnection(const CNetConnectionSettings& settings);
// Creates the game session (at most 8 players); a password (null for none) is never traced.
bool CreateLocalSession(const char* pszSessionName, const char* pszPassword);
// Joins the session of that instance (a zero instance joins the session at the connection's
// address).
bool JoinSession(CNetDPlay& connection, const GUID& guidInstance, const GUID& guidApplication,
                 const char* pszPassword);
// Creates the local player; on the game connection it becomes g_dpidLocalPlayer, and the
// session's host (the one machine that may start a match) becomes g_dpidSessionHost. DPID 0
// when the player could not be made.
DPID CreateLocalGamePlayer(CNetDPlay& connection, const char* pszName);

// The short name of a player of the session, cut to 63 characters, in one static buffer the next
// call overwrites; "Unknown player" for DPID 0 and for a name that cannot be read.
const char* GetDirectPlayPlayerName(DPID dpid, IDirectPlay4A* pPlay);
