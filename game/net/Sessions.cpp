#include "net/Sessions.h"

#include "match/MatchStart.h"
#include "shell/TraceFile.h"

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
    desc.guidApplication = kGameApplicationGuid;
    return g_LocalDPlay.Open(&desc, DPOPEN_CREATE);
}

bool JoinSession(CNetDPlay& connection, const GUID& guidInstance, const GUID& guidApplication, const char* pszPassword)
{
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
    const CNetPlayerEntry entry = connection.CreatePlayer(pszName, 0, nullptr);
    if (&connection == &g_LocalDPlay && entry.m_dpid != 0) g_dpidLocalPlayer = int32_t(entry.m_dpid);
    return entry.m_dpid;
}
