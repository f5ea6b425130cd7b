// The slices: when a slice runs, the work of a slice in its order, the chain of all objects,
// the full-update groups, the exception guard and the checksums.

#include "SliceTestWorld.h"

#include "match/GameRules.h"
#include "match/GameSetup.h"
#include "match/Player.h"
#include "match/Replay.h"
#include "match/Teams.h"
#include "ai/CompPlayer.h"
#include "effects/EffectSeams.h"

#include "RecordBytes.h"

#include <unistd.h>

#include <cstdio>

#include <map>
#include <memory>
#include <stdexcept>

using namespace slicetest;

namespace {

// Game objects that note their updates; one may throw.
struct UpdateLog {
    std::vector<std::pair<int, int>> calls;   // (index, full)
};
UpdateLog g_Log;

class ProbeObject : public CGameObject {
public:
    ProbeObject(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec, bool bThrow = false, int nResult = 1)
        : CGameObject(pMsg, pSpec), m_bThrow(bThrow), m_nResult(nResult)
    {
    }
    int UpdateSlice(int bStep) override
    {
        g_Log.calls.emplace_back(int(m_oi), bStep);
        if (m_bThrow) throw std::runtime_error("update failed");
        return m_nResult;
    }
    bool m_bThrow;
    int m_nResult;
};

class SliceTest : public SliceWorld {
protected:
    void SetUp() override
    {
        SliceWorld::SetUp();
        g_Log.calls.clear();
    }
    static ProbeObject* Probe(uint16_t oi, int nSpec, float x = 150.0f, float z = 150.0f, bool bThrow = false)
    {
        const int nPlayer = oi / kObjectIdsPerPlayer;
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, nSpec, Vec3{x, 0.0f, z}, 0.0f);
        return new ProbeObject(&msg, &g_aUnitSpecs[nPlayer][nSpec], bThrow);
    }
    // Plays back a replay of nSlices slices without records (written as the replays' own
    // format has it, the game's road to open it): its playback runs that many slices.
    void PlayEmptyReplay(int32_t nSlices)
    {
        std::vector<uint8_t> bytes(kGameSetupSize);
        CGameSetup setup;
        setup.m_nHumans = 1;
        setup.Write(bytes.data());
        for (int32_t n : {1, 0, 77}) PutI32(bytes, n);   // division, network flag, start seed
        bytes.push_back(0);                              // practice flag
        PutI32(bytes, 4242);                             // GameRand's seed
        const int32_t nNotes = int32_t(bytes.size());
        PutI32(bytes, 0);                                // no notes
        for (int32_t n : {nNotes, nSlices, 0}) PutI32(bytes, n);
        m_strReplay = "/tmp/kvslicereplay-" + std::to_string(::getpid()) + ".dat";
        FILE* pFile = std::fopen(m_strReplay.c_str(), "wb");
        ASSERT_NE(pFile, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), pFile), bytes.size());
        std::fclose(pFile);
        std::string strWhy;
        ASSERT_TRUE(OpenReplayForPlayback(m_strReplay, &strWhy)) << strWhy;
    }
    void TearDown() override
    {
        StopReplay();
        g_bPlayingReplay = 0;
        if (!m_strReplay.empty()) std::remove(m_strReplay.c_str());
        SliceWorld::TearDown();
    }
    std::string m_strReplay;

    static std::vector<int> Chain()
    {
        std::vector<int> ids;
        for (CGameObject* p = GetFirstGameObject(); p; p = p->m_pNextObject) ids.push_back(p->m_oi);
        return ids;
    }
    static std::vector<int> UpdatedIds()
    {
        std::vector<int> ids;
        for (const auto& call : g_Log.calls) ids.push_back(call.first);
        return ids;
    }
};

TEST_F(SliceTest, FramesRunASliceOnceASlicesGameTimeHasPassed)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> frames;   // real ms of each frame
        int32_t nSlices;
        uint32_t dwGameTime;
    };
    const Case cases[] = {
        {"16 ms frames up to 288 ms", std::vector<uint32_t>(18, 16), 0, 288},
        {"16 ms frames up to 304 ms", std::vector<uint32_t>(19, 16), 1, 300},
        {"one frame of 1000 ms", {1000}, 1, 300},
        {"1000 ms, then 100 ms", {1000, 100}, 1, 400},
        {"two frames of 1000 ms", {1000, 1000}, 2, 600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAllGlobals();
        SetClock(0);
        for (uint32_t dwFrame : c.frames) {
            SetClock(Clock() + dwFrame);
            ASSERT_TRUE(RunSimulation());
        }
        EXPECT_EQ(g_nAISlice, c.nSlices);
        EXPECT_EQ(g_dwGameTime, c.dwGameTime);
    }
}

TEST_F(SliceTest, ReplayAtSpeedTwoOrThreeRunsASlicePerFrame)
{
    for (int nSpeed : {2, 3}) {
        SCOPED_TRACE(nSpeed);
        ResetAllGlobals();
        PlayEmptyReplay(10);
        g_nReplaySpeed = nSpeed;
        for (int i = 0; i < 4; ++i) ASSERT_TRUE(RunSimulation());
        EXPECT_EQ(g_nAISlice, 4);
        EXPECT_EQ(g_dwGameTime, 1200u);
        EXPECT_TRUE(g_bShowEnemy);
        StopReplay();
    }
}

TEST_F(SliceTest, TheReplaysEndStopsTheFrame)
{
    // A replay of no slices has ended at its first.
    PlayEmptyReplay(0);
    EXPECT_FALSE(RunOneSlice());
}

TEST_F(SliceTest, SpeedTwoAveragesIntoTheSliceLength)
{
    const std::vector<uint8_t> bytes = SpeedBytes(2.0f);
    OnCommandSliceTiming(reinterpret_cast<const CGameMessage*>(bytes.data()));
    EXPECT_EQ(g_nSliceLength, 330);
    EXPECT_EQ(g_dwSliceGameStart, 30u);
    EXPECT_FLOAT_EQ(g_fGameSpeed, 2.0f);
}

TEST_F(SliceTest, FrameStepFollowsEarlyAndLateFrames)
{
    struct Case {
        const char* name;
        bool bNetwork;
        uint32_t dwElapsed;   // real ms of the frame since the slice began
        int32_t nStepAfter;
        uint32_t dwGameTime;
    };
    // A frame step of 100 aims the first frame at 100 ms.
    const Case cases[] = {
        {"network, 50 ms early: the step shrinks, the time jumps", true, 50, 75, 100},
        {"single player, 50 ms early: nothing changes", false, 50, 100, 50},
        {"within 10 ms: nothing changes", false, 108, 100, 108},
        {"20 ms late: the step grows", false, 120, 133, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAllGlobals();
        g_bNetworkGame = c.bNetwork ? 1 : 0;
        g_nFrameStep = 100;
        g_dwFrameTarget = 300;
        SetClock(c.dwElapsed);
        UpdateGameTime();
        EXPECT_EQ(g_nFrameStep, c.nStepAfter);
        EXPECT_EQ(g_dwGameTime, c.dwGameTime);
    }
    g_bNetworkGame = 0;
}

TEST_F(SliceTest, ChainRunsByAscendingIndexWhateverTheSquares)
{
    // Filed in squares from the far corner back, and out of index order within a square.
    Probe(9, kSpecVehicle, 2900.0f, 2900.0f);
    Probe(1030, kSpecVehicle, 2900.0f, 2900.0f);
    Probe(5, kSpecVehicle, 1500.0f, 100.0f);
    Probe(2, kSpecVehicle, 10.0f, 10.0f);
    Probe(1025, kSpecVehicle, 10.0f, 2990.0f);
    EXPECT_EQ(Chain(), (std::vector<int>{2, 5, 9, 1025, 1030}));
    ASSERT_TRUE(RunOneSlice());
    EXPECT_EQ(UpdatedIds(), (std::vector<int>{2, 5, 9, 1025, 1030}));
}

TEST_F(SliceTest, AThrowingObjectIsDroppedAndTheRestAreUpdated)
{
    Probe(1, kSpecVehicle);
    Probe(2, kSpecVehicle, 150.0f, 150.0f, true);
    Probe(3, kSpecVehicle);
    ASSERT_TRUE(RunOneSlice());
    EXPECT_EQ(UpdatedIds(), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(IsValidObjectId(2));
    EXPECT_TRUE(Traced("!!!!! EXCEPTION Slicing 2:"));
    // Gone from the squares too: the next slice does not meet it again.
    g_Log.calls.clear();
    ASSERT_TRUE(RunOneSlice());
    EXPECT_EQ(UpdatedIds(), (std::vector<int>{1, 3}));
    EXPECT_EQ(Chain(), (std::vector<int>{1, 3}));
}

TEST_F(SliceTest, ArmedObjectsTakeBirthPhasesInTurn)
{
    // Five armed births with an unarmed one among them: 0, 1, 2, 0, 1; the unarmed one takes
    // the current phase and does not move it on.
    const std::vector<std::pair<uint16_t, int>> births = {
        {1, kSpecArmed}, {2, kSpecArmed}, {3, kSpecVehicle}, {4, kSpecArmed}, {5, kSpecArmed}, {6, kSpecArmed}};
    for (const auto& b : births) Probe(b.first, b.second);
    const std::map<int, int> expected = {{1, 0}, {2, 1}, {3, 2}, {4, 2}, {5, 0}, {6, 1}};
    for (const auto& e : expected) EXPECT_EQ(g_apObjects[e.first]->m_nNextAiToStep, e.second) << e.first;
    EXPECT_EQ(GetBirthPhase(), 2);
}

TEST_F(SliceTest, ArmedObjectsGetTheirFullUpdateOnceInThreeSlices)
{
    for (uint16_t oi = 1; oi <= 3; ++oi) Probe(oi, kSpecArmed);
    for (int nSlice = 0; nSlice < 6; ++nSlice) ASSERT_TRUE(RunOneSlice());
    std::map<int, int> full;
    for (const auto& call : g_Log.calls) full[call.first] += call.second;
    EXPECT_EQ(full, (std::map<int, int>{{1, 2}, {2, 2}, {3, 2}}));
    // Slice phases run 1, 2, 0, ...: the first slice gives the object of phase 1 its turn.
    EXPECT_EQ(g_Log.calls[0], std::make_pair(1, 0));
    EXPECT_EQ(g_Log.calls[1], std::make_pair(2, 1));
}

TEST_F(SliceTest, FullUpdateByKindAndPlayStyle)
{
    struct Case {
        const char* name;
        uint32_t dwType;
        uint32_t dwState;
        bool bSkirmishFull;
        bool bStrategyFull;
    };
    const Case cases[] = {
        {"destroyed", 0x408201, STATE_DESTROYED, true, true},
        {"aircraft", 0x18A01, 0, true, true},
        {"land mine", 0x2000201, 0, true, true},
        {"repair vehicle", 0x203, 0, true, true},
        {"resource transporter", 0x201, 0, false, true},
        {"construction truck", 0x202, 0, false, true},
        {"structure", 0x60101, 0, false, true},
        {"plain vehicle", 0x408201, 0, false, false},
    };
    ProbeObject* p = Probe(1, kSpecVehicle);
    p->m_dwLastSeen = 0;
    g_dwGameTime = 1000;   // not due: seen within 2500 ms
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p->Type = c.dwType;
        p->State = c.dwState;
        CGameSettings settings = g_GameRules.GetSettings();
        settings.m_nPlayStyle = 0;
        g_GameRules.SetSettings(settings);
        EXPECT_EQ(IsFullUpdate(p), c.bSkirmishFull);
        settings.m_nPlayStyle = 1;
        g_GameRules.SetSettings(settings);
        EXPECT_EQ(IsFullUpdate(p), c.bStrategyFull);
    }
    p->Type = 0x408201;
    p->State = 0;
    g_dwGameTime = 2500;
    EXPECT_FALSE(IsFullUpdate(p)) << "seen 2500 ms ago is not yet more than 2500";
    g_dwGameTime = 2501;
    EXPECT_TRUE(IsFullUpdate(p)) << "not seen for more than 2500 ms: due";
}

TEST_F(SliceTest, NetworkGamesTakeChecksumsEverySixthSlice)
{
    g_bNetworkGame = 1;
    for (uint16_t oi = 1; oi <= 2; ++oi) Probe(oi, kSpecVehicle);
    std::vector<int> checksummed;
    for (int nSlice = 0; nSlice < 13; ++nSlice) {
        ASSERT_TRUE(DoAISlice());
        if (!g_ObjectChecksums.entries.empty()) {
            checksummed.push_back(g_ObjectChecksums.nSlice);
            ASSERT_EQ(g_ObjectChecksums.entries.size(), 2u);
            EXPECT_EQ(g_ObjectChecksums.entries[0].nObject, 1);
            const uint32_t nSum =
                uint32_t(g_ObjectChecksums.entries[0].nChecksum) + uint32_t(g_ObjectChecksums.entries[1].nChecksum);
            EXPECT_EQ(nSum, GetFrameChecksum());
        }
    }
    g_bNetworkGame = 0;
    EXPECT_EQ(checksummed, (std::vector<int>{0, 6, 12}));
}

// A unit that turns and moves in its update, once: the heading and place it takes have no
// exact thousandths as floats.
class TurningProbe : public CGameObject {
public:
    using CGameObject::CGameObject;
    int UpdateSlice(int) override
    {
        if (!m_bTurned) {
            m_bTurned = true;
            vPos = Vec3(150.269f, 0.0f, 149.731f);
            eRot.y = 0.269f;
            UpdateTransform(0);
        }
        return 1;
    }
    bool m_bTurned = false;
};

// Whether a slice is checked (a network game's every sixth, or every slice at the console's
// interval 1) changes nothing of the world: the unit turned in a checked slice stands, two
// slices on, as it stands after the same slices unchecked. (The check once rounded the moved
// units again, and a rounded value can lose another thousandth at the next slice's start.)
TEST_F(SliceTest, ACheckedSliceLeavesTheWorldAsAnUncheckedOne)
{
    struct Case {
        const char* what;
        int bNetwork;
        int nInterval;
        size_t nChecksums;   // taken in the turn's slice
    };
    const Case cases[] = {
        {"without network", 0, 6, 0},
        {"a network game's sixth slice", 1, 6, 1},
        {"a network game checking every slice", 1, 1, 1},
    };
    struct IntervalKept {
        int32_t nKept = g_nNetCheckInterval;
        ~IntervalKept() { g_nNetCheckInterval = nKept; }
    } kept;
    std::vector<std::vector<uint8_t>> records;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetAllGlobals();
        InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
        g_bNetworkGame = c.bNetwork;
        g_nNetCheckInterval = c.nInterval;
        g_nAISlice = 12;
        const ObjectBirthMessage msg = MakeBirthMessage(1, 0, kSpecVehicle, Vec3{150.0f, 0.0f, 150.0f}, 0.0f);
        TurningProbe* p = new TurningProbe(&msg, &g_aUnitSpecs[0][kSpecVehicle]);
        ASSERT_TRUE(DoAISlice());
        EXPECT_EQ(g_ObjectChecksums.entries.size(), c.nChecksums);
        ASSERT_TRUE(DoAISlice());
        records.emplace_back();
        p->Save(records.back());
    }
    g_bNetworkGame = 0;
    for (size_t i = 1; i < records.size(); ++i) EXPECT_EQ(records[i], records[0]) << cases[i].what;
}

// A checksum slice of a match that is decided takes no object's checksum; one whose last
// alliance breaks when it is asked goes on, and every object is checksummed.
TEST_F(SliceTest, ADecidedMatchTakesNoChecksumsAndABrokenLastAllianceTakesThemAll)
{
    g_bNetworkGame = 1;
    Probe(1, kSpecVehicle);
    Probe(uint16_t(kObjectIdsPerPlayer + 1), kSpecVehicle);
    struct Case {
        const char* what;
        bool bBreak;
        size_t nEntries;
    } cases[] = {
        {"the two allies left have won", false, 0},
        {"the two allies left break their alliance", true, 2},
    };
    for (const Case& c : cases) {
        CGameSettings s;
        s.SetDefaults();
        s.m_nPlayerCount = 2;
        s.m_nOptions = c.bBreak ? OPT_BREAK_LAST_ALLIANCE : 0;
        g_GameRules.ApplySettings(s);
        g_GameRules.CreateTeam(nullptr, 0);
        g_GameRules.CreateTeam(nullptr, 1);
        JoinTeamOf(1, 0);
        for (int p = 0; p < kPlayerCount; ++p) g_aPlayers[p].m_bGone = p < 2 ? 0 : 1;
        g_nAISlice = 12;
        ASSERT_TRUE(DoAISlice()) << c.what;
        EXPECT_EQ(g_ObjectChecksums.entries.size(), c.nEntries) << c.what;
        EXPECT_EQ(ArePlayersAllied(0, 1) != 0, !c.bBreak) << c.what;
    }
    g_bNetworkGame = 0;
}

// What a slice does, in order, as its observers see it: each step notes whether the commands
// (a slice length command) and the rules' update (their first snapshot minute) have run.
std::vector<std::string> g_Steps;
void NoteStep(const char* pszStep)
{
    std::string step = pszStep;
    if (g_nSliceReviewInterval == 20) step += " after the commands";
    if (g_GameRules.m_nNextSnapshotMinute > 0) step += " after the rules";
    g_Steps.push_back(step);
}

TEST_F(SliceTest, SingleSlicesOrderTheirWork)
{
    g_Steps.clear();
    struct Effects : CMatchEffectsStandIn {
        void EvaluateLightEnvelopes(uint32_t) override { NoteStep("lights"); }
        void UpdateEffectsSlice() override { NoteStep("effects"); }
    } effects;
    struct Computer : CComputerPlayerStepWatcher {
        void BeforeStep() override { NoteStep("computer"); }
        void AfterStep() override {}
    } computer;
    SetMatchEffectsStandIn(&effects);
    SetComputerPlayerStepWatcher(&computer);
    Probe(1, kSpecVehicle);
    Send(SliceLengthBytes(300, 20));
    const bool bRan = RunOneSlice();
    SetMatchEffectsStandIn(nullptr);
    SetComputerPlayerStepWatcher(nullptr);
    ASSERT_TRUE(bRan);
    EXPECT_EQ(g_Steps, (std::vector<std::string>{"lights", "computer after the commands",
                                                 "effects after the commands after the rules"}));
}

} // namespace
