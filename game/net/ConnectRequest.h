// The one connection request of the program: who the player is, the session he would create,
// the connection he chose and whether he hosts. The multiplayer screens fill it; the shell's
// connection steps open the connections and create or join the game session from it.
#pragma once

#include "net/NetDPlay.h"

#include <cstdint>

// Flags of the request.
enum : uint32_t {
    CONNECT_HOST = 0x1,     // the player creates the session
    CONNECT_LOBBY = 0x6,    // both bits: a connection to the online lobby
};

struct CNetConnectRequest {
    char m_szPlayerName[64] = {};
    char m_szPassword[64] = {};    // a lobby account's; never traced
    char m_szSessionName[64] = {};
    CNetConnectionSettings m_Settings;
    uint32_t m_dwFlags = 0;

    CNetConnectRequest() { m_Settings.m_nKind = NETKIND_TCPIP; }
};
extern CNetConnectRequest g_ConnectRequest;

// Bit 1 << kind for every service provider that could be initialised; filled once a run by
// EnumServiceProviders (only TCP/IP initialises on this platform).
extern uint32_t g_dwAvailableProviders;
void EnumServiceProviders();
