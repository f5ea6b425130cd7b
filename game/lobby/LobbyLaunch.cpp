#include "lobby/LobbyLaunch.h"

#include "PresentationRandom.h"
#include "campaign/Career.h"
#include "lobby/LobbyGameInfo.h"
#include "lobby/LobbyLogon.h"
#include "lobby/LobbyModel.h"
#include "lobby/LobbySeams.h"
#include "match/MatchStart.h"
#include "net/ConnectRequest.h"
#include "net/LockStep.h"
#include "net/NetSeams.h"
#include "net/PlayerTable.h"
#include "net/Sessions.h"
#include "setup/GameSettings.h"
#include "shell/GameText.h"
#include "shell/TraceFile.h"
#include "win/dplay.h"

#include "3derr.h"

#include <algorithm>
#include <cstdio>
#include <vector>

int LobbyTournamentPlayers(uint32_t dwTournamentFlags)
{
    // Bits 0-6: 2 to 8 sides of one; 7-9: 2, 3 or 4 sides of two; 10: two of three; 11: two of four.
    static const int s_anPlayers[12] = {2, 3, 4, 5, 6, 7, 8, 4, 6, 8, 6, 8};
    for (int bit = 0; bit < 12; ++bit)
        if (dwTournamentFlags & (1u << bit)) return s_anPlayers[bit];
    return 0;
}

uint32_t ApplyLobbyGameToSettings(const CLobbyItem& item, bool bHost, CGameSettings* pSettings)
{
    LobbyGameInfo info;
    if (!item.HasGameInfo() || !ReadLobbyGameInfo(item.m_Block.data(), item.m_Block.size(), &info))
        info = MakeLobbyGameInfo();
    uint32_t dwFixed = FIXED_GAME_FORMAT;
    if (info.dwFlags & LOBBYINFO_PLAY_STYLE) dwFixed |= FIXED_PLAY_STYLE;
    if (info.dwFlags & LOBBYINFO_STYLE) dwFixed |= FIXED_STYLE;
    if (info.dwFlags & LOBBYINFO_LANDSCAPE) dwFixed |= FIXED_ARENA;
    if (info.dwFlags & LOBBYINFO_OPTIONS) dwFixed |= FIXED_ALL;
    if (info.dwFlags & LOBBYINFO_TOURNAMENT_FORMAT) dwFixed |= FIXED_TOURNAMENT_FLAGS;
    // Only the parts the block carries: a block's flags say which parts it holds, and the
    // bytes of a part it lacks are no settings (a block built from nothing is all zero, a
    // time limit of 0 minutes and no units). The player's own settings stay for those parts.
    CopyLobbyGameInfo(info, info.dwFlags, pSettings);
    if (!(info.dwFlags & LOBBYINFO_TOURNAMENT_FORMAT) || !bHost) return dwFixed;

    dwFixed |= FIXED_ALL;
    CGameSettings& s = *pSettings;
    if (info.dwTournamentFlags & LOBBYTOURN_OPEN_LANDSCAPE)
        std::snprintf(s.m_szLandscapeName, sizeof s.m_szLandscapeName, "%s", GetRandomCountryName());
    if (!(info.dwTournamentFlags & LOBBYTOURN_ARENA_FIXED)) {
        const int r = PresentationRandom() % 700;
        s.m_nArenaSize = r <= 199 ? 3000 : 10 * r + 1000;
        s.m_nArenaHeight = std::min(PresentationRandom() % 1300 + 200, 1000);
    }
    const int nPlayers = LobbyTournamentPlayers(info.dwTournamentFlags);
    s.m_nPlayerCount = nPlayers ? nPlayers : std::clamp(s.m_nPlayerCount, 2, 8);
    return dwFixed;
}

std::string LobbySessionPassword(uint32_t dpidHost)
{
    char sz[9];
    std::snprintf(sz, sizeof sz, "%08X", unsigned(dpidHost));
    return sz;
}

namespace {

// A guest looks for the session of its game at the host's address until one is listed or the
// search time is over, pausing between two searches.
bool JoinHostsSession(const std::string& strPassword)
{
    std::vector<CNetSession> sessions;
    const DWORD dwStart = timeGetTime();
    for (;;) {
        g_LocalDPlay.EnumSessions(&sessions, DPENUMSESSIONS_AVAILABLE | DPENUMSESSIONS_PASSWORDREQUIRED,
                                  kGameApplicationGuid, strPassword.c_str());
        if (!sessions.empty() || DWORD(timeGetTime() - dwStart) > kLobbyGameSearchMs) break;
        Sleep(kLobbyGameSearchPollMs);
    }
    if (sessions.empty()) {
        g_BugTrace.Printf(1, "found no session to join");
        return false;
    }
    if (JoinSession(g_LocalDPlay, sessions.front().m_Desc.guidInstance, kGameApplicationGuid, strPassword.c_str()))
        return true;
    g_BugTrace.Printf(1, "failed to join session");
    return false;
}

// The local player of the game session, named as the own lobby user, with his value A as his
// 4-byte player data (a failure to set it is reported and changes nothing).
bool CreateLobbyGamePlayer()
{
    CLobbyUser& own = g_LobbyModel.m_Users[g_LobbyModel.m_dpidOwn];
    const DPID dpid = CreateLocalGamePlayer(g_LocalDPlay, own.m_strName.c_str());
    if (dpid == 0) {
        g_BugTrace.Printf(1, "failed to create player");
        return false;
    }
    EngineTrace("Lobby game player \"%s\" is DPID %u of the game's session", own.m_strName.c_str(), unsigned(dpid));
    int32_t nData = own.m_nValueA;
    if (IDirectPlay4A* pPlay = g_LocalDPlay.GetDirectPlay()) {
        const HRESULT hr = pPlay->SetPlayerData(dpid, &nData, sizeof nData, DPSET_GUARANTEED);
        if (FAILED(hr)) FormatDPlayError(hr, "lobby2", __LINE__);
    }
    return true;
}

} // namespace

bool LaunchLobbyGame(uint32_t dpidHost, const char* pszAddress)
{
    const char* pszHostAddress = pszAddress ? pszAddress : "";
    g_BugTrace.Printf(1, "Game started at ip=%s", pszHostAddress);
    ShowWaitWindow(GetGameText(LOBBY_TEXT_CONNECTING));
    const bool bHost = dpidHost == g_LobbyModel.m_dpidOwn;
    g_dpidLocalPlayer = 0;
    g_dpidHost = -2;
    g_bIsHost = bHost ? 1 : 0;

    // The game's session at the host's address, on the transport's own port (port 0).
    g_ConnectRequest.m_Settings.m_strHostAddress = pszHostAddress;
    g_ConnectRequest.m_Settings.m_nPort = 0;
    if (!OpenLocalConnection(g_ConnectRequest.m_Settings)) {
        g_BugTrace.Printf(1, "failed to init connection");
        // A half-made connection would close the lobby window as if the game were launched.
        CloseLocalConnection();
        ShowLobbyMessage(GetGameText(LOBBY_TEXT_NO_CONNECTION), nullptr, nullptr);
        return false;
    }
    const std::string strPassword = LobbySessionPassword(dpidHost);
    CLobbyItem noGame;
    const auto it = g_LobbyModel.m_Items.find(g_LobbyModel.m_dwCurrentItem);
    const CLobbyItem& game = it != g_LobbyModel.m_Items.end() ? it->second : noGame;

    bool bSession = false;
    if (bHost) {
        bSession = CreateLocalSession(game.m_strName.c_str(), strPassword.c_str());
        if (!bSession) g_BugTrace.Printf(1, "failed to host a session");
    } else {
        bSession = JoinHostsSession(strPassword);
    }
    const bool bLaunched = bSession && CreateLobbyGamePlayer();
    if (bLaunched) {
        g_dwFixedSettings = ApplyLobbyGameToSettings(game, bHost, &g_NetPlayers.m_Settings);
        return true;
    }
    if (bHost) ReportLobbyGameStart(false);
    CloseLocalConnection();
    ShowLobbyMessage(GetGameText(LOBBY_TEXT_NO_PLAYER), nullptr, nullptr);
    return false;
}
