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

// A block whose every part differs from the player's own settings; only the parts its flags
// name reach the match. The stand-in lobby's game block (flags 0 beyond its kind and class,
// zero bytes elsewhere) once brought a time limit of 0 minutes and no units into the match,
// which then ended by itself at its start.
LobbyGameInfo BlockOfEveryPart(uint32_t dwFlags)
{
    LobbyGameInfo info = MakeLobbyGameInfo();
    info.dwFlags = LOBBYITEM_GAME | LOBBYITEM_CLASS_A | LOBBYITEM_CLASS_B | dwFlags;
    info.nPlayStyle = 0;
    info.nStyle = 2;
    info.dwTournamentFlags = 0x200 | LOBBYTOURN_ARENA_FIXED;
    std::strcpy(reinterpret_cast<char*>(info.abArena), "pocket");
    const int32_t anArena[3] = {5, 4500, 600};
    std::memcpy(info.abArena + 64, anArena, sizeof anArena);
    // Time.Total 0, Unit.Max 0 and Unit.Initial 0 as a block built from nothing has them.
    info.nOptions = 0x44;
    info.fSpeed = 2.0f;
    return info;
}

TEST(LobbyLaunch, OnlyThePartsTheBlockCarriesReachTheMatch)
{
    enum : unsigned { PLAY = 1, STYLE = 2, ARENA = 4, OPTIONS = 8, TOURNAMENT = 16 };
    const struct {
        const char* pszCase;
        uint32_t dwFlags;
        bool bHost;
        unsigned nFromBlock;
        uint32_t dwFixed;
    } cases[] = {
        {"no part (the stand-in lobby's game)", 0, true, 0, FIXED_GAME_FORMAT},
        {"no part, guest", 0, false, 0, FIXED_GAME_FORMAT},
        {"play style", LOBBYINFO_PLAY_STYLE, true, PLAY, FIXED_GAME_FORMAT | FIXED_PLAY_STYLE},
        {"style", LOBBYINFO_STYLE, false, STYLE, FIXED_GAME_FORMAT | FIXED_STYLE},
        {"landscape without the options", LOBBYINFO_LANDSCAPE, true, ARENA, FIXED_GAME_FORMAT | FIXED_ARENA},
        {"options", LOBBYINFO_OPTIONS, true, OPTIONS, FIXED_ALL},
        {"every part", LOBBYINFO_PLAY_STYLE | LOBBYINFO_STYLE | LOBBYINFO_LANDSCAPE | LOBBYINFO_OPTIONS, false,
         PLAY | STYLE | ARENA | OPTIONS, FIXED_ALL},
        {"tournament format, guest", LOBBYINFO_TOURNAMENT_FORMAT, false, TOURNAMENT,
         FIXED_GAME_FORMAT | FIXED_TOURNAMENT_FLAGS},
        // The host's tournament game fixes everything: its options are the player's own.
        {"tournament format, host", LOBBYINFO_TOURNAMENT_FORMAT, true, TOURNAMENT, FIXED_ALL},
    };
    CGameSettings own;
    own.SetDefaults();
    std::strcpy(own.m_szLandscapeName, "home");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        CGameSettings s = own;
        EXPECT_EQ(ApplyLobbyGameToSettings(GameWith(BlockOfEveryPart(c.dwFlags)), c.bHost, &s), c.dwFixed);
        const bool bTournament = c.nFromBlock & TOURNAMENT;
        EXPECT_EQ(s.m_nGameFormat, bTournament ? 3 : 2);
        EXPECT_EQ(s.m_nTournamentFlags, bTournament ? int32_t(0x200 | LOBBYTOURN_ARENA_FIXED) : own.m_nTournamentFlags);
        EXPECT_EQ(s.m_nPlayStyle, (c.nFromBlock & PLAY) ? 0 : own.m_nPlayStyle);
        EXPECT_EQ(s.m_nStyle, (c.nFromBlock & STYLE) ? 2 : own.m_nStyle);
        const bool bArena = c.nFromBlock & ARENA;
        EXPECT_STREQ(s.m_szLandscapeName, bArena ? "pocket" : "home");
        EXPECT_EQ(s.m_nArenaSize, bArena ? 4500 : own.m_nArenaSize);
        EXPECT_EQ(s.m_nArenaHeight, bArena ? 600 : own.m_nArenaHeight);
        // The host of a tournament game sets the players from the match format (4 sides of 2).
        EXPECT_EQ(s.m_nPlayerCount, bArena ? 5 : (bTournament && c.bHost) ? 8 : own.m_nPlayerCount);
        const bool bOptions = c.nFromBlock & OPTIONS;
        EXPECT_EQ(s.m_nTimeTotal, bOptions ? 0 : own.m_nTimeTotal);
        EXPECT_EQ(s.m_nUnitInitial, bOptions ? 0 : own.m_nUnitInitial);
        EXPECT_EQ(s.m_nUnitMax, bOptions ? 0 : own.m_nUnitMax);
        EXPECT_EQ(s.m_nOptions, bOptions ? 0x44 : own.m_nOptions);
        EXPECT_EQ(s.m_fSpeed, bOptions ? 2.0f : own.m_fSpeed);
    }
}

} // namespace
