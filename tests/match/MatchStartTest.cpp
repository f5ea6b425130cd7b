#include "match/GameClock.h"
#include "match/GameRand.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "match/PlayerDivision.h"
#include "match/PlayerSeams.h"
#include "objects/GameObject.h"
#include "objects/UnitRecord.h"
#include "shell/Shell.h"

#include "RecordBytes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// What the replay seams were handed.
struct ReplayLog {
    int nHeaders = 0;
    int32_t nHeaderSeed = 0;
    std::vector<int32_t> seeds;
    int nAcks = 0;
    int nLevelLoads = 0;
};
ReplayLog g_Log;

uint32_t FixedClock() { return 90000; }

class MatchStartTest : public ::testing::Test {
protected:
    void SetUp() override { Fresh(); }
    void TearDown() override
    {
        for (uint16_t oi : m_aDummyIds) g_apObjects[oi] = nullptr;
        Fresh();
    }

    static void Fresh()
    {
        ResetPlayerSeams();
        SetMatchClock(FixedClock);
        g_Log = ReplayLog();
        g_bNetworkGame = 0;
        g_bRecordReplay = 0;
        g_bPlayingReplay = 0;
        g_bMatchRunning = 0;
        ClearMatchStartedFlag();
        ResetAllGlobals();
        g_GameSetup.Reset();
        for (auto& n : g_anUnitSpecCount) n = 0;
    }

    // Marks an index as taken without an object behind it.
    void Take(uint16_t oi)
    {
        g_apObjects[oi] = reinterpret_cast<CGameObject*>(&m_nDummy);
        m_aDummyIds.push_back(oi);
    }

    int m_nDummy = 0;
    std::vector<uint16_t> m_aDummyIds;
};

CGameSetup MakeSetup(int nHumans, int nComputers, int nPlayStyle)
{
    CGameSetup s;
    s.m_nHumans = nHumans;
    s.m_nComputers = nComputers;
    s.m_Settings.m_nPlayStyle = nPlayStyle;
    for (int i = 0; i < nHumans + nComputers; ++i) s.m_aPlayers[i].m_nTeam = i + 1;
    return s;
}

TEST_F(MatchStartTest, NextObjectIdScansWrapsOnceAndReportsAFullRange)
{
    ResetObjectIdRanges();
    EXPECT_EQ(GetNextObjectId(2), 2 * 1024 + 1);
    Take(2 * 1024 + 1);
    Take(2 * 1024 + 2);
    EXPECT_EQ(GetNextObjectId(2), 2 * 1024 + 3);
    // From the current index to the last everything is taken: back to the first free one.
    for (uint16_t oi = 2 * 1024 + 3; oi <= 2 * 1024 + 1023; ++oi) Take(oi);
    g_apObjects[2 * 1024 + 2] = nullptr;
    EXPECT_EQ(GetNextObjectId(2), 2 * 1024 + 2);
    Take(2 * 1024 + 2);
    EXPECT_EQ(GetNextObjectId(2), 0xFFFF);
    // Index 3072 belongs to nobody's range: player 3 starts at 3073.
    EXPECT_EQ(GetNextObjectId(3), 3 * 1024 + 1);
    EXPECT_EQ(GetNextObjectId(7), 7 * 1024 + 1);
    for (int nPlayer : {-1, 8}) EXPECT_EQ(GetNextObjectId(nPlayer), 0xFFFF) << nPlayer;
}

TEST_F(MatchStartTest, SpawnObjectInAFullRangeBirthsNothing)
{
    ResetObjectIdRanges();
    InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
    g_anUnitSpecCount[1] = 1;
    g_aUnitSpecs[1][0] = UnitSpec();
    g_aUnitSpecs[1][0].nTypeCode = 0xA01;
    for (uint16_t oi = 1025; oi <= 2047; ++oi) Take(oi);
    const Vec3 vPos(100.0f, 0.0f, 100.0f);
    const int nBefore = g_aPlayers[1].m_nObjectCount;
    EXPECT_EQ(SpawnObject(0, &vPos, 1, 0.5f), 0xFFFF);
    EXPECT_EQ(g_aPlayers[1].m_nObjectCount, nBefore);
    EXPECT_EQ(SpawnObject(0, nullptr, 0, 0.0f), 0xFFFF);
}

TEST_F(MatchStartTest, UnitCapsOfAutoConfig)
{
    const struct {
        int nPlayStyle;
        int bNetwork;
        int nPlayers;
        int nInitial;
        int nMax;
    } aCases[] = {
        {0, 0, 2, 50, 50}, {0, 0, 5, 40, 40}, {0, 1, 6, 35, 35}, {0, 0, 7, 35, 35}, {0, 0, 8, 30, 30},
        {1, 1, 2, 15, 100}, {1, 1, 5, 15, 90}, {1, 1, 7, 15, 80}, {1, 1, 8, 15, 70},
        {1, 0, 8, 100, 1024},  // Full Strategy without a network keeps its settings
    };
    for (const auto& c : aCases) {
        CGameSetup s = MakeSetup(1, c.nPlayers - 1, c.nPlayStyle);
        s.m_Settings.m_nUnitInitial = 100;
        s.m_Settings.m_nUnitMax = 1024;
        g_bNetworkGame = c.bNetwork;
        ApplyUnitCaps(&s);
        EXPECT_EQ(s.m_Settings.m_nUnitInitial, c.nInitial) << c.nPlayStyle << " " << c.nPlayers;
        EXPECT_EQ(s.m_Settings.m_nUnitMax, c.nMax) << c.nPlayStyle << " " << c.nPlayers;
    }
    // Settings below a cap stay.
    CGameSetup s = MakeSetup(5, 0, 0);
    s.m_Settings.m_nUnitInitial = 3;
    ApplyUnitCaps(&s);
    EXPECT_EQ(s.m_Settings.m_nUnitInitial, 3);
}

TEST_F(MatchStartTest, LocalSeedNeverDividesByZero)
{
    const struct {
        const char* pszWhat;
        std::vector<std::array<int32_t, 3>> slots;  // models, country, camouflage id
        uint32_t dwNow;
        int32_t nSeed;
    } aCases[] = {
        {"one plain slot", {{1, 1, -1}}, 5000, 6},
        {"two slots", {{4, 32, 5}, {2, 3, -1}}, 90000, 3},
        {"a sum of 0", {{1, 1, -2}}, 7000, 8},
        {"a negative sum", {{1, 1, -100}}, 7000, 8},
        {"no slots", {}, 7000, 8},
    };
    for (const auto& c : aCases) {
        CGameSetup s;
        s.m_nHumans = int32_t(c.slots.size());
        for (size_t i = 0; i < c.slots.size(); ++i) {
            s.m_aPlayers[i].m_nModels = c.slots[i][0];
            s.m_aPlayers[i].m_nTeam = c.slots[i][1];
            s.m_aPlayers[i].m_nCamoId = c.slots[i][2];
        }
        EXPECT_EQ(ComputeLocalSeed(s, c.dwNow), c.nSeed) << c.pszWhat;
    }
}

TEST_F(MatchStartTest, StartMessageRoundTripAndRefusal)
{
    StartGameMessage m;
    m.dpidHost = 1234;
    m.adpidPlayers[1] = 77;
    m.bFromReplay = 1;
    m.setup = MakeSetup(2, 1, 0);
    std::vector<uint8_t> b(kStartMessageSize);
    m.Write(b.data());
    EXPECT_EQ(GetU32(&b[0]), 51u);
    EXPECT_EQ(GetU32(&b[4]), 1736u);
    EXPECT_EQ(GetU32(&b[12]), 1234u);
    EXPECT_EQ(GetU32(&b[20]), 77u);
    EXPECT_EQ(GetU32(&b[48]), 1u);
    EXPECT_EQ(GetU32(&b[52 + 436]), 2u);
    StartGameMessage r;
    ASSERT_TRUE(r.Read(b.data(), b.size()));
    std::vector<uint8_t> b2(kStartMessageSize);
    r.Write(b2.data());
    EXPECT_EQ(b2, b);

    const struct {
        const char* pszWhat;
        size_t nOffset;
        uint8_t bValue;
        size_t cbSize;
    } aCases[] = {
        {"short", 0, 51, kStartMessageSize - 1},
        {"another type", 0, 52, kStartMessageSize},
        {"another size", 4, 0xC9, kStartMessageSize},
        {"damaged set-up", 52 + 440, 9, kStartMessageSize},
    };
    for (const auto& c : aCases) {
        std::vector<uint8_t> d = b;
        d[c.nOffset] = c.bValue;
        StartGameMessage t;
        t.dpidHost = 5;
        std::string strError;
        EXPECT_FALSE(t.Read(d.data(), c.cbSize, &strError)) << c.pszWhat;
        EXPECT_FALSE(strError.empty()) << c.pszWhat;
        EXPECT_EQ(t.dpidHost, 5) << c.pszWhat;
    }
}

TEST_F(MatchStartTest, SinglePlayerStartRecordsAndBuildsTheMatch)
{
    g_PlayerSeams.pfnWriteReplayHeader = [](const CGameSetup* pSetup, int32_t, int32_t bNetwork, int32_t nSeed,
                                            uint8_t) {
        ++g_Log.nHeaders;
        g_Log.nHeaderSeed = nSeed;
        EXPECT_EQ(bNetwork, 0);
        EXPECT_EQ(pSetup->m_Settings.m_nUnitMax, 40);  // the caps come before the header
        return true;
    };
    g_PlayerSeams.pfnAppendReplaySeed = [](int32_t nSeed) { g_Log.seeds.push_back(nSeed); };
    g_bRecordReplay = 1;
    CGameSetup setup = MakeSetup(1, 4, 0);
    setup.m_Settings.m_nUnitInitial = 100;
    setup.m_Settings.m_nUnitMax = 1024;
    setup.m_nStartSeed = 555;
    SeedGameRand(1);
    OnHitStartGame(&setup);

    EXPECT_EQ(g_Log.nHeaders, 1);
    EXPECT_EQ(g_Log.nHeaderSeed, 555);
    EXPECT_EQ(g_GameSetup.m_Settings.m_nUnitInitial, 40);
    EXPECT_EQ(g_GameSetup.m_Settings.m_nUnitMax, 40);
    EXPECT_EQ(g_nHumanPlayers, 1);
    EXPECT_EQ(g_nComputerPlayers, 4);
    EXPECT_EQ(g_dpidHost, 9999);
    EXPECT_EQ(g_bMatchRunning, 1);
    EXPECT_EQ(g_bShowEnemy, 0);
    EXPECT_EQ(g_awObjectIdCurrent[3], 3 * 1024 + 1);
    // The seed from the clock and the set-up: 90000 / (S x 1000) + 1 with S the sum over
    // the five slots, and it follows the header into the replay.
    int64_t nSum = 0;
    for (int i = 0; i < 5; ++i)
        nSum += g_GameSetup.m_aPlayers[i].m_nModels + g_GameSetup.m_aPlayers[i].m_nTeam + g_GameSetup.m_aPlayers[i].m_nCamoId;
    ASSERT_EQ(g_Log.seeds.size(), 1u);
    EXPECT_EQ(g_Log.seeds[0], int32_t(90000 / (nSum * 1000) + 1));
    // The empty world of the arena's size and the players' records of the set-up.
    EXPECT_EQ(g_MapSquares.nSide, 10);
    EXPECT_EQ(g_aPlayers[0].m_bComputer, 0);
    EXPECT_EQ(g_aPlayers[0].m_anStocks[STOCK_STEEL], 20000);
    EXPECT_EQ(g_aPlayers[2].m_bComputer, 1);
    EXPECT_EQ(g_aPlayers[2].m_anStocks[STOCK_STEEL], 40000);
    EXPECT_EQ(g_aPlayers[2].m_nCountry, g_GameSetup.m_aPlayers[2].m_nTeam);
    EXPECT_EQ(g_aPlayers[2].m_fScoutingRadius, 300.0f);
    EXPECT_EQ(g_aPlayers[6].m_bComputer, 0);
}

TEST_F(MatchStartTest, ReplayPlaybackTakesTheStoredSeeds)
{
    g_PlayerSeams.pfnReadReplayHeader = [](CGameSetup* pSetup, int32_t* pnDivision, int32_t* pbNetwork,
                                           int32_t* pnSeed, uint8_t* pbPractice) {
        *pSetup = MakeSetup(2, 0, 1);
        *pnDivision = 3;
        *pbNetwork = 1;
        *pnSeed = 321;
        *pbPractice = 0;
        return true;
    };
    g_PlayerSeams.pfnReadReplaySeed = [](int32_t* pn) {
        *pn = 8080;
        return true;
    };
    g_PlayerSeams.pfnLoadLevel = [](const StartGameMessage* pMessage) {
        ++g_Log.nLevelLoads;
        EXPECT_EQ(pMessage->bFromReplay, 1);
        return true;
    };
    g_bPlayingReplay = 1;
    g_bRecordReplay = 1;
    CGameSetup ignored = MakeSetup(1, 0, 0);
    OnHitStartGame(&ignored);
    EXPECT_EQ(g_GameSetup.m_nHumans, 2);
    EXPECT_EQ(g_nRandSeed, 8080u);
    EXPECT_EQ(g_Log.nLevelLoads, 1);
    EXPECT_EQ(g_bShowEnemy, 1);
    EXPECT_TRUE(IsMultiplayerGameImpl());
    g_bPlayingReplay = 0;
    EXPECT_FALSE(IsMultiplayerGameImpl());
}

// The division drives the simulation (the computer players' pace and bonuses, the extractors'
// and factories' rates): a replay plays back in the division it was recorded in, whatever the
// career says now, and the next match that is no replay goes back to the career. A header whose
// division no career can hold leaves the career's.
int32_t g_nHeaderDivision = 0;

TEST_F(MatchStartTest, ReplayPlaybackTakesTheRecordedDivision)
{
    ClearDivisionOverride();
    ResetDivisionCache();
    const int nCareer = GetPlayerDivision();
    const int nRecorded = nCareer == 2 ? 4 : 2;
    const struct {
        int32_t nHeader;
        int nPlayed;
    } kCases[] = {{nRecorded, nRecorded}, {0, nCareer}, {6, nCareer}, {1, 1}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.nHeader);
        g_nHeaderDivision = c.nHeader;
        g_PlayerSeams.pfnReadReplayHeader = [](CGameSetup* pSetup, int32_t* pnDivision, int32_t* pbNetwork,
                                               int32_t* pnSeed, uint8_t* pbPractice) {
            *pSetup = MakeSetup(1, 1, 1);
            *pnDivision = g_nHeaderDivision;
            *pbNetwork = 0;
            *pnSeed = 1;
            *pbPractice = 0;
            return true;
        };
        g_bPlayingReplay = 1;
        CGameSetup ignored = MakeSetup(1, 0, 1);
        OnHitStartGame(&ignored);
        ASSERT_EQ(g_bMatchRunning, 1);
        EXPECT_EQ(GetPlayerDivision(), c.nPlayed);
        Fresh();
        CGameSetup plain = MakeSetup(1, 1, 1);
        OnHitStartGame(&plain);
        EXPECT_EQ(GetPlayerDivision(), nCareer);
        Fresh();
    }
}

TEST_F(MatchStartTest, UnreadableReplayStartsNothing)
{
    g_bPlayingReplay = 1;
    CGameSetup setup = MakeSetup(1, 0, 0);
    OnHitStartGame(&setup);
    EXPECT_EQ(g_bMatchRunning, 0);
}

TEST_F(MatchStartTest, RepeatedNetworkStartIsAcknowledgedButStartsNothing)
{
    g_bNetworkGame = 1;
    g_dpidLocalPlayer = 20;
    g_PlayerSeams.pfnAcknowledgeStart = [](const StartGameMessage*) { ++g_Log.nAcks; };
    g_PlayerSeams.pfnLoadLevel = [](const StartGameMessage*) {
        ++g_Log.nLevelLoads;
        return true;
    };
    StartGameMessage m;
    m.dpidHost = 4242;
    m.setup = MakeSetup(2, 0, 1);
    OnStartGame(&m);
    // Every machine starts from the host's id.
    EXPECT_EQ(g_nRandSeed, 4242u);
    EXPECT_EQ(g_dpidHost, 4242);
    SeedGameRand(1);
    OnStartGame(&m);
    EXPECT_EQ(g_Log.nAcks, 2);
    EXPECT_EQ(g_Log.nLevelLoads, 1);
    EXPECT_EQ(g_nRandSeed, 1u);
    g_dpidLocalPlayer = 9999;
}

TEST_F(MatchStartTest, ComputerSlotsGetFreeArtAndCountries)
{
    g_PlayerSeams.pfnGetCamoNameById = [](int nId) -> const char* {
        static std::string s;
        s = "Camo" + std::to_string(nId);
        return s.c_str();
    };
    g_PlayerSeams.pfnGetInsigniaName = [](int nEntry) -> const char* {
        static const char* const apsz[] = {"Eagle", "Bear", "Wolf"};
        return nEntry >= 1 && nEntry <= 3 ? apsz[nEntry - 1] : nullptr;
    };
    CGameSetup s = MakeSetup(2, 2, 1);
    s.m_aPlayers[0].m_nCamoId = 1;
    s.m_aPlayers[1].m_nCamoId = 3;
    s.m_aPlayers[0].m_nTeam = 5;
    s.m_aPlayers[1].m_nTeam = 6;
    std::strcpy(s.m_aPlayers[0].m_szInsignia, "Eagle");
    SeedGameRand(7);
    PrepareComputerSlots(&s);
    EXPECT_EQ(s.m_aPlayers[2].m_nCamoId, 2);
    EXPECT_STREQ(s.m_aPlayers[2].m_szCamo, "Camo2");
    EXPECT_EQ(s.m_aPlayers[3].m_nCamoId, 4);
    EXPECT_STREQ(s.m_aPlayers[2].m_szInsignia, "Bear");
    EXPECT_STREQ(s.m_aPlayers[3].m_szInsignia, "Wolf");
    EXPECT_EQ(s.m_aPlayers[2].m_nTeam, 7);
    EXPECT_EQ(s.m_aPlayers[3].m_nTeam, 8);
    for (int i : {2, 3}) {
        EXPECT_GE(s.m_aPlayers[i].m_nModels, 1);
        EXPECT_LE(s.m_aPlayers[i].m_nModels, 4);
    }
    // The same seed gives the same model sets.
    CGameSetup t = MakeSetup(2, 2, 1);
    t.m_aPlayers[0] = s.m_aPlayers[0];
    t.m_aPlayers[1] = s.m_aPlayers[1];
    SeedGameRand(7);
    PrepareComputerSlots(&t);
    EXPECT_EQ(t.m_aPlayers[2].m_nModels, s.m_aPlayers[2].m_nModels);
    EXPECT_EQ(t.m_aPlayers[3].m_nModels, s.m_aPlayers[3].m_nModels);

    // Boot camp without a network keeps the slots; the tournament only names insignia.
    CGameSetup u = MakeSetup(1, 1, 1);
    u.m_Settings.m_nGameFormat = 1;
    PrepareComputerSlots(&u);
    EXPECT_EQ(u.m_aPlayers[1].m_nCamoId, -1);
    u.m_Settings.m_nGameFormat = 3;
    PrepareComputerSlots(&u);
    EXPECT_EQ(u.m_aPlayers[1].m_nCamoId, -1);
    EXPECT_EQ(u.m_aPlayers[1].m_nTeam, 2);
    EXPECT_STREQ(u.m_aPlayers[1].m_szInsignia, "Eagle");
}

TEST_F(MatchStartTest, RandomTeamIsFreeAndNotWrittenDuringPlayback)
{
    CGameSetup s = MakeSetup(4, 0, 1);
    for (int nSeed = 0; nSeed < 50; ++nSeed) {
        SeedGameRand(nSeed);
        PickRandomTeam(&s, 4, 4);
        EXPECT_GE(s.m_aPlayers[4].m_nTeam, 1);
        EXPECT_LE(s.m_aPlayers[4].m_nTeam, 32);
        for (int i = 0; i < 4; ++i) EXPECT_NE(s.m_aPlayers[4].m_nTeam, s.m_aPlayers[i].m_nTeam);
    }
    g_bPlayingReplay = 1;
    s.m_aPlayers[5].m_nTeam = 1;
    PickRandomTeam(&s, 4, 5);
    EXPECT_EQ(s.m_aPlayers[5].m_nTeam, 1);
}

TEST_F(MatchStartTest, ProjectileBirthMessage)
{
    static std::vector<uint8_t> s_message;
    g_PlayerSeams.pfnBirthProjectile = [](const uint8_t* p, int nValue) -> uint32_t {
        s_message.assign(p, p + 74);
        EXPECT_EQ(nValue, 6);
        return 4000;
    };
    CGameObject shooter(nullptr, nullptr);
    shooter.m_wPlayer = 3;
    g_apObjects[3100] = &shooter;
    m_aDummyIds.push_back(3100);
    const Vec3 vStart(1.0f, 2.0f, 3.0f), vTarget(4.0f, 5.0f, 6.0f);
    const uint32_t aLaunch[4] = {11, 12, 13, 14};
    EXPECT_EQ(BirthProjectile(3100, &vStart, 0x605, aLaunch, 21, 22, 23, &vTarget, 6), 4000);
    ASSERT_EQ(s_message.size(), 74u);
    const struct {
        size_t nOffset;
        uint32_t nValue;
    } aFields[] = {{0, 2}, {4, 74}, {16, 0x605}, {32, 11}, {44, 14}, {58, 23}};
    for (const auto& f : aFields) EXPECT_EQ(GetU32(&s_message[f.nOffset]), f.nValue) << f.nOffset;
    EXPECT_EQ(s_message[12] | s_message[13] << 8, 0xFFFF);
    EXPECT_EQ(s_message[14] | s_message[15] << 8, 3);
    EXPECT_EQ(s_message[52] | s_message[53] << 8, 3100);
    EXPECT_EQ(s_message[54] | s_message[55] << 8, 21);
    EXPECT_EQ(s_message[56] | s_message[57] << 8, 22);
    EXPECT_EQ(GetF32(&s_message[20]), 1.0f);
    EXPECT_EQ(GetF32(&s_message[70]), 6.0f);
    // A shooter that is not live fires nothing.
    EXPECT_EQ(BirthProjectile(3101, &vStart, 0x605, aLaunch, 0, 0, 0, &vTarget, 6), 0xFFFF);
    shooter.m_wPlayer = kNoObject;
}

TEST_F(MatchStartTest, TheSetupBytesCarryTheSeedFromGameRand)
{
    g_GameSetup.m_nHumans = 3;
    std::vector<uint8_t> b(kGameSetupSize);
    g_GameSetup.Write(b.data());
    EXPECT_EQ(GetU32(&b[436]), 3u);
    SeedGameRand(987654);
    SetStartSeedFromGameRand();
    EXPECT_EQ(g_GameSetup.m_nStartSeed, 987654);
}

} // namespace
