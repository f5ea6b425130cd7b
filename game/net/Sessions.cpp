/*
 * Opens the game connection, creates or joins a session on it and makes the local player. The
 * steps build on each other: OpenLocalConnection first, then CreateLocalSession on the host or
 * JoinSession on a guest, then CreateLocalGamePlayer. The last one also settles who the session's
 * host is and fills the player table, but only for g_LocalDPlay; on another connection it just
 * makes the player.
 */
#include "net/Sessions.h"

#include "match/MatchStart.h"
#include "net/BriefingMessages.h"
#include "net/LockStep.h"
#include "shell/TraceFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

const GUID kGameApplicationGuid = {0xADA0CA48, 0xE22C, 0x11D2, {0xB6, 0xBD, 0x00, 0x40, 0x05, 0x39, 0xD4, 0xEB}};

bool OpenLocalConnection(const CNetConnectionSettings& settings)
{
    if (!g_LocalDPlay.Create()) return false;
    return g_LocalDPlay.InitializeConnection(settings);
}

bool CreateLocalSession(const char* pszSessionName, const char* pszPassword)
{
    DPSESSIONDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = kGameSessionFlags;
    if (pszPassword) desc.dwFlags |= kGameSessionPasswordFlags;
    if (pszPassword) g_BugTrace.Printf(1, "CreateLocalSession() - creating session with a password");
    else g_BugTrace.Printf(1, "CreateLocalSession() - creating session with NULL password");
    desc.dwMaxPlayers = 8;
    desc.lpszSessionNameA = const_cast<char*>(pszSessionName ? pszSessionName : "");
    desc.lpszPasswordA = const_cast<char*>(pszPassword);
    // The session browser enumerates with this same GUID, so a session created under another one
    // would not be listed there.
    desc.guidApplication = kGameApplicationGuid;
    return g_LocalDPlay.Open(&desc, DPOPEN_CREATE);
}

bool JoinSession(CNetDPlay& connection, const GUID& guidInstance, const GUID& guidApplication, const char* pszPassword)
{
    // Only the instance, the application and the password are filled in; the name and the player
    // limit are those of the existing session.
    DPSESSIONDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.guidInstance = guidInstance;
    desc.guidApplication = guidApplication;
    desc.lpszPasswordA = const_cast<char*>(pszPassword);
    g_BugTrace.Printf(1, "JoinSession() - joining session %s", FormatGuid(guidInstance));
    return connection.Open(&desc, DPOPEN_JOIN);
}

DPID CreateLocalGamePlayer(CNetDPlay& connection, const char* pszName)
{
    std::vector<CNetPlayerEntry> players;
    // The players are listed before the local one is created, so the list holds only the others
    // and RebuildPlayerTable does not get the local player twice.
    connection.EnumPlayers(&players, 0, nullptr);
    const CNetPlayerEntry entry = connection.CreatePlayer(pszName, 0, nullptr);
    if (&connection == &g_LocalDPlay && entry.m_dpid != 0) {
        g_dpidLocalPlayer = int32_t(entry.m_dpid);
        // The session's host made the first player (the session issues DPIDs in joining order):
        // the first player of an empty session is its host, and a guest finds it as the lowest.
        DPID dpidHost = entry.m_dpid;
        // With others 3 and 5 and the local player 7 the host is 3; with no others it stays 7, and
        // this machine is the host.
        for (const CNetPlayerEntry& e : players) dpidHost = std::min(dpidHost, e.m_dpid);
        g_dpidSessionHost = int32_t(dpidHost);
        // The briefing room's table is the session's players, the local one last.
        RebuildPlayerTable(int32_t(entry.m_dpid), pszName, players, dpidHost == entry.m_dpid);
    }
    return entry.m_dpid;
}

const char* GetDirectPlayPlayerName(DPID dpid, IDirectPlay4A* pPlay)
{
    static char s_szName[64];
    std::snprintf(s_szName, sizeof s_szName, "%s", "Unknown player");
    if (dpid == 0 || !pPlay) return s_szName;
    DWORD cb = 0;
    // The first call, without a buffer, only asks for the size. A block smaller than a DPNAME is
    // refused, since the copy below would read past its end.
    if (pPlay->GetPlayerName(dpid, nullptr, &cb) != DPERR_BUFFERTOOSMALL || cb < sizeof(DPNAME)) return s_szName;
    std::vector<uint8_t> data(cb, 0);
    const HRESULT hr = pPlay->GetPlayerName(dpid, data.data(), &cb);
    if (FAILED(hr)) {
        FormatDPlayError(hr, "NetMenu.cpp", __LINE__);
        return s_szName;
    }
    DPNAME name;
    std::memcpy(&name, data.data(), sizeof name);
    // The name lies in the block DirectPlay filled; it is read only within it.
    const char* pBegin = reinterpret_cast<const char*>(data.data());
    const char* psz = name.lpszShortNameA;
    // The name pointer must lie inside the block, and the scan stops at the block's end: in a
    // block of 40 bytes with the name at offset 24, at most 16 bytes are looked at.
    if (!psz || psz < pBegin || psz >= pBegin + cb) return s_szName;
    const size_t n = strnlen(psz, size_t(pBegin + cb - psz));
    std::snprintf(s_szName, sizeof s_szName, "%.*s", int(std::min<size_t>(n, 63)), psz);
    return s_szName;
}
