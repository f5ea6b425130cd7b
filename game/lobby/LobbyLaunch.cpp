#include "lobby/LobbyLaunch.h"

#include "PresentationRandom.h"
#include "campaign/Career.h"
#include "lobby/LobbyGameInfo.h"
#include "lobby/LobbyModel.h"
#include "net/PlayerTable.h"
#include "setup/GameSettings.h"

#include <algorithm>
#include <cstdio>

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
    CopyLobbyGameInfo(info, 0xFFFFFFFFu, pSettings);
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
