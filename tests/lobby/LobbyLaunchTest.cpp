// What a lobby game brings into its game session: the fixed parts and the settings of its
// block, and the host's draws of a tournament game's arena.
#include "PresentationRandom.h"
#include "lobby/LobbyGameInfo.h"
#include "lobby/LobbyLaunch.h"
#include "lobby/LobbyModel.h"
#include "net/PlayerTable.h"
#include "setup/GameSettings.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

CLobbyItem GameWith(const LobbyGameInfo& info)
{
    CLobbyItem item;
    item.SetGameInfo(reinterpret_cast<const uint8_t*>(&info), sizeof info);
    return item;
}

LobbyGameInfo TournamentBlock(uint32_t dwTournamentFlags)
{
    LobbyGameInfo info = MakeLobbyGameInfo();
    info.dwFlags = LOBBYITEM_GAME | LOBBYINFO_TOURNAMENT_FORMAT | LOBBYINFO_LANDSCAPE;
    info.dwTournamentFlags = dwTournamentFlags;
    std::strcpy(reinterpret_cast<char*>(info.abArena), "pocket");
    const int32_t anArena[3] = {5, 4500, 600};
    std::memcpy(info.abArena + 64, anArena, sizeof anArena);
    return info;
}

TEST(LobbyLaunch, TheMatchFormatGivesThePlayers)
{
    const struct {
        uint32_t dwBit;
        int nPlayers;
    } cases[] = {{0x1, 2}, {0x2, 3}, {0x40, 8}, {0x80, 4}, {0x100, 6}, {0x200, 8}, {0x400, 6}, {0x800, 8}, {0x8000, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dwBit);
        EXPECT_EQ(LobbyTournamentPlayers(c.dwBit), c.nPlayers);
        CGameSettings s;
        s.SetDefaults();
        ApplyLobbyGameToSettings(GameWith(TournamentBlock(c.dwBit | 0x8000)), true, &s);
        EXPECT_EQ(s.m_nPlayerCount, c.nPlayers ? c.nPlayers : 5) << "no format bit keeps the block's count";
        EXPECT_EQ(s.m_nArenaSize, 4500) << "0x8000 keeps the arena";
        EXPECT_EQ(s.m_nArenaHeight, 600);
    }
    // A block without a format bit keeps its count within 2..8.
    LobbyGameInfo many = TournamentBlock(0x8000);
    const int32_t nTwelve = 12;
    std::memcpy(many.abArena + 64, &nTwelve, 4);
    CGameSettings s;
    ApplyLobbyGameToSettings(GameWith(many), true, &s);
    EXPECT_EQ(s.m_nPlayerCount, 8);
}

TEST(LobbyLaunch, TheHostDrawsTheArenaOfATournamentGameUnlessItIsFixed)
{
    SeedPresentationRandom(1234);
    int nSmallest = 0;
    const int nDraws = 3500;
    for (int i = 0; i < nDraws; ++i) {
        CGameSettings s;
        s.SetDefaults();
        const uint32_t dwFixed = ApplyLobbyGameToSettings(GameWith(TournamentBlock(0x200)), true, &s);
        EXPECT_EQ(dwFixed, uint32_t(FIXED_ALL));
        ASSERT_GE(s.m_nArenaSize, 3000);
        ASSERT_LE(s.m_nArenaSize, 7990);
        ASSERT_EQ(s.m_nArenaSize % 10, 0);
        ASSERT_GE(s.m_nArenaHeight, 200);
        ASSERT_LE(s.m_nArenaHeight, 1000);
        EXPECT_EQ(s.m_nPlayerCount, 8);
        nSmallest += s.m_nArenaSize == 3000;
    }
    // 3000 for the draws 0..199 and 200 of every 700.
    EXPECT_NEAR(double(nSmallest) / nDraws, 201.0 / 700.0, 0.03);

    // A guest takes the block as it is.
    CGameSettings guest;
    const uint32_t dwGuest = ApplyLobbyGameToSettings(GameWith(TournamentBlock(0x200)), false, &guest);
    EXPECT_EQ(dwGuest, uint32_t(FIXED_GAME_FORMAT | FIXED_ARENA | FIXED_TOURNAMENT_FLAGS));
    EXPECT_EQ(guest.m_nArenaSize, 4500);
    EXPECT_EQ(guest.m_nPlayerCount, 5);
    EXPECT_EQ(guest.m_nGameFormat, 3);
}

TEST(LobbyLaunch, AnOpenLandscapeIsARandomCountrysOnTheHost)
{
    SeedPresentationRandom(99);
    CGameSettings s;
    ApplyLobbyGameToSettings(GameWith(TournamentBlock(0x1 | 0x8000 | 0x40000)), true, &s);
    EXPECT_STRNE(s.m_szLandscapeName, "pocket");
    EXPECT_STRNE(s.m_szLandscapeName, "");
}

TEST(LobbyLaunch, EveryPartOfTheBlockIsCopiedAndItsFlagsSayWhatIsFixed)
{
    LobbyGameInfo info = MakeLobbyGameInfo();
    info.dwFlags = LOBBYITEM_GAME | LOBBYINFO_STYLE;
    info.nPlayStyle = 1;
    info.nStyle = 2;
    info.nOptions = 0x44;
    info.fSpeed = 2.0f;
    CGameSettings s;
    s.SetDefaults();
    EXPECT_EQ(ApplyLobbyGameToSettings(GameWith(info), true, &s), uint32_t(FIXED_GAME_FORMAT | FIXED_STYLE));
    EXPECT_EQ(s.m_nGameFormat, 2);
    EXPECT_EQ(s.m_nPlayStyle, 1) << "copied though not fixed";
    EXPECT_EQ(s.m_nOptions, 0x44);
    EXPECT_EQ(s.m_fSpeed, 2.0f);
    info.dwFlags = LOBBYITEM_GAME | LOBBYINFO_OPTIONS | LOBBYINFO_PLAY_STYLE;
    EXPECT_EQ(ApplyLobbyGameToSettings(GameWith(info), false, &s), uint32_t(FIXED_ALL));
}

} // namespace
