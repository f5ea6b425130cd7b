#include "match/ComponentData.h"
#include "match/GameClock.h"
#include "match/GameRand.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "campaign/Career.h"
#include "match/Replay.h"
#include "net/NetSeams.h"
#include "objects/GameObject.h"
#include "objects/UnitRecord.h"
#include "shell/Shell.h"
#include "setup/Camouflage.h"
#include "units/Projectile.h"

#include "RecordBytes.h"
#include "win/platform.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// What the match start did with the level and the network.
struct StartLog {
    int nAcks = 0;
    int nLevelLoads = 0;
    int bFromReplay = -1;
};
StartLog g_Log;

// The match's display needs a screen that the test does not have; its world is an empty one of
// the arena's size, the players' records from the set-up.
class CEmptyWorldStart : public CMatchStartStandIn {
public:
    bool InitMainGameMode() override { return true; }
    bool LoadLevel(const StartGameMessage* pMessage) override
    {
        ++g_Log.nLevelLoads;
        g_Log.bFromReplay = pMessage->bFromReplay;
        LoadEmptyWorld(pMessage);
        return true;
    }
};
CEmptyWorldStart s_EmptyWorld;

// The network session: each start message this machine takes is acknowledged to its host.
class CAcknowledgingNetwork : public CNetworkStandIn {
public:
    void AcknowledgeStart(const StartGameMessage*) override { ++g_Log.nAcks; }
};

class MatchStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A game folder of the test's own: replays and the settings file go there; the clock
        // stands at 90 s.
        m_folder = std::filesystem::temp_directory_path() / ("kvmatchstart-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder / "game" / "data");
        std::filesystem::create_directories(m_folder / "user");
        PlatformSetFoldersForTest((m_folder / "game").string(), (m_folder / "user").string());
        PlatformSetVirtualClock(1);
        Fresh();
    }
    void TearDown() override
    {
        for (uint16_t oi : m_aDummyIds) g_apObjects[oi] = nullptr;
        Fresh();
        SetMatchStartStandIn(nullptr);
        SetNetworkStandIn(nullptr);
        PlatformSetVirtualClock(0);
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    static void Fresh()
    {
        StopReplay();
        SetMatchStartStandIn(&s_EmptyWorld);
        PlatformSetVirtualTime(90000);
        g_Log = StartLog();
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

    // A replay of the set-up's match with the header values given and no records, opened for
    // playback.
    void PlayReplay(const CGameSetup& setup, int32_t nDivision, int32_t bNetwork, int32_t nSeed, int32_t nRandSeed)
    {
        std::vector<uint8_t> bytes(kGameSetupSize);
        setup.Write(bytes.data());
        for (int32_t n : {nDivision, bNetwork, nSeed}) PutI32(bytes, n);
        bytes.push_back(0);   // practice
        PutI32(bytes, nRandSeed);
        const int32_t nNotes = int32_t(bytes.size());
        PutI32(bytes, 0);
        for (int32_t n : {nNotes, 10, 0}) PutI32(bytes, n);
        const std::filesystem::path path = m_folder / "played.dat";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::string strWhy;
        ASSERT_TRUE(OpenReplayForPlayback(path.string(), &strWhy)) << strWhy;
    }

    int m_nDummy = 0;
    std::vector<uint16_t> m_aDummyIds;
    std::filesystem::path m_folder;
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
    // The career's top division doubles the computer players' stocks.
    ASSERT_TRUE(SetDivisionOverride(1));
    ResetDivisionCache();
    // The match is recorded into a replay of the test's folder.
    const std::filesystem::path replay = m_folder / "recorded.dat";
    std::string strWhy;
    ASSERT_TRUE(BeginReplayRecording(replay.string(), &strWhy)) << strWhy;
    CGameSetup setup = MakeSetup(1, 4, 0);
    setup.m_Settings.m_nUnitInitial = 100;
    setup.m_Settings.m_nUnitMax = 1024;
    setup.m_nStartSeed = 555;
    SeedGameRand(1);
    OnHitStartGame(&setup);
    StopReplay();
    std::ifstream in(replay, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GE(bytes.size(), kReplayRecordsOffset);
    CGameSetup header;
    ASSERT_TRUE(header.Read(bytes.data(), kGameSetupSize, &strWhy)) << strWhy;
    EXPECT_EQ(header.m_Settings.m_nUnitMax, 40);   // the caps come before the header
    EXPECT_EQ(int32_t(GetU32(bytes.data() + kGameSetupSize + 4)), 0);    // no network
    EXPECT_EQ(int32_t(GetU32(bytes.data() + kGameSetupSize + 8)), 555);  // the start seed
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
    EXPECT_EQ(int32_t(GetU32(bytes.data() + kReplaySeedOffset)), int32_t(90000 / (nSum * 1000) + 1));
    // The empty world of the arena's size and the players' records of the set-up.
    EXPECT_EQ(g_MapSquares.nSide, 10);
    EXPECT_EQ(g_aPlayers[0].m_bComputer, 0);
    EXPECT_EQ(g_aPlayers[0].m_anStocks[STOCK_STEEL], 20000);
    EXPECT_EQ(g_aPlayers[2].m_bComputer, 1);
    EXPECT_EQ(g_aPlayers[2].m_anStocks[STOCK_STEEL], 40000);
    EXPECT_EQ(g_aPlayers[2].m_nCountry, g_GameSetup.m_aPlayers[2].m_nTeam);
    EXPECT_EQ(g_aPlayers[2].m_fScoutingRadius, 300.0f);
    EXPECT_EQ(g_aPlayers[6].m_bComputer, 0);
    ClearDivisionOverride();
    ResetDivisionCache();
}

TEST_F(MatchStartTest, ReplayPlaybackTakesTheStoredSeeds)
{
    PlayReplay(MakeSetup(2, 0, 1), 3, 1, 321, 8080);
    CGameSetup ignored = MakeSetup(1, 0, 0);
    OnHitStartGame(&ignored);
    EXPECT_EQ(g_GameSetup.m_nHumans, 2);
    EXPECT_EQ(g_nRandSeed, 8080u);
    EXPECT_EQ(g_Log.nLevelLoads, 1);
    EXPECT_EQ(g_Log.bFromReplay, 1);
    EXPECT_EQ(g_bShowEnemy, 1);
    EXPECT_TRUE(IsMultiplayerGameImpl());
    g_bPlayingReplay = 0;
    EXPECT_FALSE(IsMultiplayerGameImpl());
    // The next match that is no replay goes back to the career's division, as the game does
    // between matches: the replay's division does not outlive the test.
    Fresh();
    CGameSetup plain = MakeSetup(1, 0, 0);
    OnHitStartGame(&plain);
}

// The division drives the simulation (the computer players' pace and bonuses, the extractors'
// and factories' rates): a replay plays back in the division it was recorded in, whatever the
// career says now, and the next match that is no replay goes back to the career. A header whose
// division no career can hold leaves the career's.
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
        PlayReplay(MakeSetup(1, 1, 1), c.nHeader, 0, 1, 1);
        CGameSetup ignored = MakeSetup(1, 0, 1);
        OnHitStartGame(&ignored);
        ASSERT_EQ(g_bMatchRunning, 1);
        EXPECT_EQ(GetPlayerDivision(), c.nPlayed);
        // Once the playback is closed the recording's division is gone, whatever starts next:
        // a runner's division set afterwards holds for the next match.
        Fresh();
        EXPECT_EQ(GetPlayerDivision(), nCareer);
        ASSERT_TRUE(SetDivisionOverride(3));
        ResetDivisionCache();
        CGameSetup own = MakeSetup(1, 1, 1);
        OnHitStartGame(&own);
        EXPECT_EQ(GetPlayerDivision(), 3);
        ClearDivisionOverride();
        ResetDivisionCache();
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
    CAcknowledgingNetwork network;
    SetNetworkStandIn(&network);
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
    SetNetworkStandIn(nullptr);
}

TEST_F(MatchStartTest, ComputerSlotsGetFreeArtAndCountries)
{
    // The settings file's camouflage and insignia lists.
    std::ofstream(m_folder / "game" / "data" / "KOLVANE.INI")
        << "[Camos]\nNum=4\nc1=1,camo1.bmp\nc2=2,camo2.bmp\nc3=3,camo3.bmp\nc4=4,camo4.bmp\n"
           "[Insignias]\nNum=3\ni1=eagle.bmp\ni2=bear.bmp\ni3=wolf.bmp\n";
    CGameSetup s = MakeSetup(2, 2, 1);
    s.m_aPlayers[0].m_nCamoId = 1;
    s.m_aPlayers[1].m_nCamoId = 3;
    s.m_aPlayers[0].m_nTeam = 5;
    s.m_aPlayers[1].m_nTeam = 6;
    std::strcpy(s.m_aPlayers[0].m_szInsignia, "eagle.bmp");
    SeedGameRand(7);
    PrepareComputerSlots(&s);
    EXPECT_EQ(s.m_aPlayers[2].m_nCamoId, 2);
    EXPECT_STREQ(s.m_aPlayers[2].m_szCamo, "camo2.bmp");
    EXPECT_EQ(s.m_aPlayers[3].m_nCamoId, 4);
    EXPECT_STREQ(s.m_aPlayers[2].m_szInsignia, "bear.bmp");
    EXPECT_STREQ(s.m_aPlayers[3].m_szInsignia, "wolf.bmp");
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
    EXPECT_STREQ(u.m_aPlayers[1].m_szInsignia, "eagle.bmp");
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
    // The shooter's owner has shell entries 0..6; kind 6 is the one fired.
    CGameObject shooter(nullptr, nullptr);
    shooter.m_wPlayer = 3;
    g_apObjects[3100] = &shooter;
    m_aDummyIds.push_back(3100);
    g_anShellCount[3] = 7;
    g_aShells[3][6] = ShellSpec{};
    g_aShells[3][6].nIndex = 6;
    g_aShells[3][6].nTypeCode = 0x605;
    const Vec3 vStart(1.0f, 2.0f, 3.0f), vTarget(4.0f, 5.0f, 6.0f);
    const float afRotation[3] = {0.25f, 0.5f, 0.75f};
    uint32_t aLaunch[4] = {0, 0, 0, 2};
    std::memcpy(aLaunch, afRotation, sizeof afRotation);
    ForgetProjectiles();
    ASSERT_TRUE(BirthProjectile(3100, &vStart, 6, aLaunch, 21, 22, 23, &vTarget, 4));
    ASSERT_EQ(g_ProjectileList.size(), 1u);
    const CProjectile* p = g_ProjectileList.front();
    EXPECT_EQ(p->m_wPlayer, 3);
    EXPECT_EQ(p->index, 4);   // the factory value
    EXPECT_EQ(p->m_pShell, &g_aShells[3][6]);
    ForgetProjectiles();
    // A shooter that is not live fires nothing, nor one whose owner has no such shell entry.
    EXPECT_FALSE(BirthProjectile(3101, &vStart, 6, aLaunch, 0, 0, 0, &vTarget, 4));
    EXPECT_FALSE(BirthProjectile(3100, &vStart, 7, aLaunch, 0, 0, 0, &vTarget, 4));
    EXPECT_TRUE(g_ProjectileList.empty());
    g_anShellCount[3] = 0;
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
