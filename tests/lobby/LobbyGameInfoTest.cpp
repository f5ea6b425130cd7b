// The lobby item settings block: which blocks a reader takes, and the match settings made of one.
#include "lobby/LobbyGameInfo.h"
#include "lobby/LobbyModel.h"
#include "setup/GameSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

TEST(LobbyGameInfo, AReaderTakesBlocksOfTwelveToThreeHundredBytesThatArrived)
{
    // The rule the rows trace: the size a block states must lie in 12 to 300 and be no more than
    // the bytes that arrived. So 120 stated in 300 bytes is taken, while 300 stated in 299 is
    // refused although the size itself is allowed.
    const struct {
        uint32_t dwSize;
        size_t cbBytes;
        bool bTaken;
    } cases[] = {{300, 300, true}, {12, 12, true}, {120, 300, true}, {11, 300, false},
                 {301, 400, false}, {300, 299, false}, {0, 300, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dwSize);
        // The filler is non-zero so that a zero found later must come from the reader and not from
        // the input. The stated size then overwrites the first four bytes.
        std::vector<uint8_t> bytes(c.cbBytes, 0x41);
        std::memcpy(bytes.data(), &c.dwSize, 4);
        LobbyGameInfo info = MakeLobbyGameInfo();
        EXPECT_EQ(ReadLobbyGameInfo(bytes.data(), bytes.size(), &info), c.bTaken);
        if (!c.bTaken) continue;
        // Zeros past the size; the landscape name ends inside its field.
        if (c.dwSize < 300) {
            // Only the first byte past the stated size is looked at: byte 12 for a size of 12,
            // byte 120 for 120.
            EXPECT_EQ(reinterpret_cast<const uint8_t*>(&info)[c.dwSize], 0);
        }
        EXPECT_EQ(info.abArena[63], 0);
    }
}

TEST(LobbyGameInfo, FlagsZeroGiveTheDefaultsWithFormatTwo)
{
    CGameSettings defaults;
    defaults.SetDefaults();
    LobbyGameInfo info = MakeLobbyGameInfo();
    // These values are set while no flag announces them, so each must be ignored; one that leaked
    // through would show up against the defaults below.
    info.nPlayStyle = 1;
    info.nStyle = 3;
    info.nOptions = 0x7777;
    CGameSettings s;
    ApplyLobbyGameInfo(info, &s);
    EXPECT_EQ(s.m_nGameFormat, 2);
    EXPECT_EQ(s.m_nPlayStyle, defaults.m_nPlayStyle);
    EXPECT_EQ(s.m_nStyle, defaults.m_nStyle);
    EXPECT_EQ(s.m_nOptions, defaults.m_nOptions);
    EXPECT_STREQ(s.m_szLandscapeName, defaults.m_szLandscapeName);
    // An item that was never given a settings block must end up the same way.
    CLobbyItem none;
    CGameSettings fromItem;
    GetLobbyGameSettings(&fromItem, none);
    EXPECT_EQ(fromItem.m_nGameFormat, 2);
    EXPECT_EQ(fromItem.m_nTimeTotal, defaults.m_nTimeTotal);
}

TEST(LobbyGameInfo, TheLandscapeFlagAloneCarriesTheArenaBlock)
{
    CGameSettings defaults;
    defaults.SetDefaults();
    LobbyGameInfo info = MakeLobbyGameInfo();
    info.dwFlags = LOBBYINFO_LANDSCAPE | LOBBYITEM_GAME;
    std::strcpy(reinterpret_cast<char*>(info.abArena), "pocket");
    // The four numbers follow the 64-byte name in the order players, size, height and the reserved
    // value.
    const int32_t anArena[4] = {6, 5000, 700, 9};
    std::memcpy(info.abArena + 64, anArena, sizeof anArena);
    const int32_t nTime = 45;
    std::memcpy(info.abTime, &nTime, 4);
    CLobbyItem item;
    item.SetGameInfo(reinterpret_cast<const uint8_t*>(&info), sizeof info);
    CGameSettings s;
    GetLobbyGameSettings(&s, item);
    EXPECT_STREQ(s.m_szLandscapeName, "pocket");
    EXPECT_EQ(s.m_nPlayerCount, 6);
    EXPECT_EQ(s.m_nArenaSize, 5000);
    EXPECT_EQ(s.m_nArenaHeight, 700);
    EXPECT_EQ(s.m_nReserved152, 9);
    EXPECT_EQ(s.m_nTimeTotal, defaults.m_nTimeTotal) << "the options travel only with 0x800";
}

TEST(LobbyGameInfo, TheOptionsFlagCarriesEveryOptionAndBothStyleParameterGroups)
{
    LobbyGameInfo info = MakeLobbyGameInfo();
    info.dwFlags = LOBBYINFO_OPTIONS | LOBBYINFO_TOURNAMENT_FORMAT | LOBBYINFO_STYLE;
    info.nStyle = 2;
    info.dwTournamentFlags = 0x8200;
    int32_t anWords[40];
    // Each word is 100 plus its index, so an expected value names its place in the block: 106 is
    // the seventh and last word of the 28 time bytes, 109 the tenth of the 40 unit bytes.
    for (int i = 0; i < 40; ++i) anWords[i] = 100 + i;
    std::memcpy(info.abTime, anWords, 28);
    std::memcpy(info.abUnit, anWords, 40);
    std::memcpy(info.abStyleParameters, anWords, 24);
    info.nOptions = 0x21;
    info.fSpeed = 1.5f;
    CGameSettings s;
    ApplyLobbyGameInfo(info, &s);
    EXPECT_EQ(s.m_nGameFormat, 3);
    EXPECT_EQ(s.m_nStyle, 2);
    EXPECT_EQ(s.m_nTournamentFlags, 0x8200);
    EXPECT_EQ(s.m_nTimeScout, 101);
    EXPECT_EQ(s.m_nTimeDesign, 106);
    EXPECT_EQ(s.m_nUnitFlags, 109);
    EXPECT_EQ(s.m_nOptions, 0x21);
    EXPECT_EQ(s.m_fSpeed, 1.5f);
    // Both groups are read from the same 24 bytes, whichever style is chosen, hence 100 as the
    // first word of each.
    EXPECT_EQ(s.m_nHuntGrace, 100);
    EXPECT_EQ(s.m_nHuntFlags, 105);
    EXPECT_EQ(s.m_nFlagNum, 100);
    EXPECT_EQ(s.m_nFlagFlag, 104);
    // A speed that is no positive number keeps the default.
    CGameSettings defaults;
    defaults.SetDefaults();
    // The settings still hold 1.5 from above, so the first pass also shows that the default is put
    // back. NaN needs its own case because every ordered comparison with it is false.
    for (float f : {0.0f, -1.0f, std::nanf("")}) {
        info.fSpeed = f;
        ApplyLobbyGameInfo(info, &s);
        EXPECT_EQ(s.m_fSpeed, defaults.m_fSpeed);
    }
}

} // namespace
