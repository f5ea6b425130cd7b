/*
 * Drives a cue sequencer with a hand-set clock and a software mixer, and checks which waves it
 * queues, when the first one starts and in what order they play. The fixture writes two cue
 * libraries in which each wave has its own frame count, so a queued cue is recognised by the
 * length of its buffer. Start fills the slots, and repeated Update calls then start them one after
 * another. Two kinds of time move separately: the tests advance the clock to pass the delay, and
 * render mixer frames to play a cue to its end.
 */
#include "CampaignTestFolder.h"

#include "match/GameOver.h"
#include "campaign/WavManager.h"

#include "EngineConfig.h"
#include "match/GameRules.h"
#include "match/GameSetup.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "match/PlayerDivision.h"
#include "match/Teams.h"
#include "shell/SoundEngine.h"
#include "shell/Sounds.h"
#include "win/dsound.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Milliseconds, moved only by the tests. Being 32 bits wide and unsigned it wraps to 0, which the
// last test relies on.
uint32_t s_dwNow = 0;
uint32_t TestClock() { return s_dwNow; }

// Every cue's length in frames tells it apart: the n-th cue of the libraries has 1000 + 10 n.
uint32_t FramesOf(const std::vector<CueMember>& cues, const std::string& name)
{
    for (const CueMember& c : cues)
        if (c.strName == name) return c.nFrames;
    // 0 is also what FramesIn gives for an empty slot, so an expected name has to be in the list
    // for a comparison to mean anything.
    return 0;
}

// Lengths rise by 10 from nFirst: with 1000, the second name gets 1010 and the third 1020.
std::vector<CueMember> Numbered(const std::vector<std::string>& names, uint32_t nFirst)
{
    std::vector<CueMember> out;
    for (size_t i = 0; i < names.size(); ++i) out.push_back({names[i], nFirst + 10 * uint32_t(i)});
    return out;
}

// A match of two teams of two (France and Italy against Spain and the UK) on "Spain", in
// division 2, with the voice-set library "data0.QBL" (the place cues and a sound of its own) and
// the tournament sound library beside it, on a real sound device of the software mixer.
class WavManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CampaignGameFolder();
        m_savedConfig = g_EngineConfig;
        std::strcpy(g_EngineConfig.Models, ".\\models\\");
        MakeAbsolutePath(g_EngineConfig.Models);
        g_EngineConfig.CurrentVoiceSet = 0;
        g_EngineConfig.ReadFromLibrary = 1;
        // These lengths run from 500 to 530 and the tournament ones from 1000 to 1120, so a length
        // also tells which library a cue came from.
        m_voice = Numbered({"ranked first.wav", "victory is ours.wav", "ranked second.wav", "voice own.wav"}, 500);
        WriteCueLibrary("data0.QBL", m_voice);
        // "32France.wav" is left out on purpose: the missing-cue test needs scenario 34 to fail on
        // it.
        m_tourn = Numbered({"a1France.wav", "co.wav", "a2Spain.wav", "21a.wav", "21Spain.wav", "21b.wav", "1a.wav",
                            "1France.wav", "1b.wav", "34a.wav", "32General.wav", "34div2.wav", "34b.wav"},
                           1000);
        WriteCueLibrary("tourn.qbl", m_tourn);
        char szVoice[260];
        GetVoiceSetLibraryPath(szVoice);
        AppendLibraryExtension(szVoice);
        // The voice library is open before any Start, so the tests can check that it is the open
        // one again after the tournament cues were read.
        ASSERT_TRUE(g_DataLibrary.Open(szVoice));
        ASSERT_EQ(DirectSoundCreate(nullptr, &g_SoundEngine.m_lpDS, nullptr), DS_OK);
        g_SoundEngine.m_lVoiceLevel = 0;
        // Sound left over from an earlier test would spoil the checks for silence.
        Drain();

        g_nHumanPlayers = 1;
        g_nComputerPlayers = 3;
        g_nLocalPlayer = 0;
        const int countries[4] = {32, 30, 29, 20};
        for (int p = 0; p < 4; ++p) g_aPlayers[p].m_nCountry = countries[p];
        g_GameRules.ResetTeams();
        SetupTournamentTeams(1, 4);
        ASSERT_TRUE(SetDivisionOverride(2));
        std::strcpy(g_GameSetup.m_Settings.m_szLandscapeName, "Spain");
        g_nCutSceneScenario = -1;
        s_dwNow = 5000;
    }
    void TearDown() override
    {
        // The cues hold DirectSound buffers, so they are let go while the device still exists.
        m_manager.Reset();
        g_nCutSceneScenario = -1;
        g_GameSetup.m_Settings.m_szLandscapeName[0] = '\0';
        ClearDivisionOverride();
        g_GameRules.ResetTeams();
        for (CPlayer& player : g_aPlayers) player.m_nCountry = 0;
        g_nHumanPlayers = g_nComputerPlayers = 0;
        g_SoundEngine.m_lpDS->Release();
        g_SoundEngine.m_lpDS = nullptr;
        g_DataLibrary.Close();
        g_EngineConfig = m_savedConfig;
    }

    // Plays the mixer on until nothing sounds (at most a second).
    static void Drain()
    {
        std::vector<int16_t> out(2 * 22050);
        MixerRender(out.data(), 22050);
    }
    // Returns the loudest sample of the next nFrames, 0 meaning silence. Rendering also moves the
    // sounding cue on by that many frames, which is how PlayThrough plays one out.
    static int Peak(int nFrames)
    {
        std::vector<int16_t> out(size_t(nFrames) * 2);
        MixerRender(out.data(), nFrames);
        int nPeak = 0;
        for (int16_t s : out) nPeak = std::max(nPeak, std::abs(int(s)));
        return nPeak;
    }
    // The length in frames of the wave a slot holds.
    uint32_t FramesIn(int nSlot) const
    {
        const CSound* pCue = m_manager.GetCue(nSlot);
        if (!pCue || !pCue->m_lpBuffer) return 0;
        DSBCAPS caps{};
        caps.dwSize = sizeof caps;
        pCue->m_lpBuffer->GetCaps(&caps);
        // The cues are 16-bit mono, two bytes a frame: a buffer of 2020 bytes is the 1010 frames
        // of "co.wav".
        return caps.dwBufferBytes / 2;
    }
    int Sounding() const
    {
        // IsPlayed stays true once a cue has ended, so only both conditions together single out
        // the one being heard; -1 means none.
        for (int k = 0; k < CWavManager::kSlots; ++k)
            if (m_manager.IsPlayed(k) && !m_manager.GetCue(k)->IsFinished()) return k;
        return -1;
    }
    // Idle passes until a cue starts, playing each cue out: the slots in the order they started.
    std::vector<int> PlayThrough()
    {
        std::vector<int> order;
        // The limit ends the loop even if the sequence stalls; a missing slot then shows up in the
        // returned order.
        for (int nPass = 0; nPass < 40; ++nPass) {
            m_manager.Update();
            const int k = Sounding();
            if (k >= 0 && (order.empty() || order.back() != k)) {
                order.push_back(k);
                EXPECT_FALSE(m_manager.IsFinished());
                // Not the next one while this one sounds.
                m_manager.Update();
                EXPECT_EQ(Sounding(), k);
                // One frame more than the cue's length carries the mixer past its end, so a later
                // Update can start the next slot.
                Peak(int(FramesIn(k)) + 1);
            }
            s_dwNow += 10;
        }
        return order;
    }
    bool VoiceLibraryIsOpen() const
    {
        // The first name exists only in the voice library and the second only in the tournament
        // library, so the pair shows which one g_DataLibrary has open.
        return g_DataLibrary.IsOpen() && g_DataLibrary.FindEntry("voice own.wav") >= 0 &&
               g_DataLibrary.FindEntry("21a.wav") < 0;
    }

    CEngineConfig m_savedConfig;
    std::vector<CueMember> m_voice, m_tourn;
    CWavManager m_manager{&TestClock};
};

} // namespace

TEST_F(WavManagerTest, ABriefingWaitsNineteenSecondsThenPlaysItsSevenCuesInOrder)
{
    m_manager.Start(21, -1, true, -1);
    ASSERT_TRUE(m_manager.IsActive());
    EXPECT_EQ(m_manager.GetDelay(), 19000u);
    EXPECT_TRUE(VoiceLibraryIsOpen());
    const char* const expected[7] = {"a1France.wav", "co.wav", "a2Spain.wav", "21a.wav",
                                     "21Spain.wav", "co.wav", "21b.wav"};
    // Slot 0 is kept for the place cue, absent while g_nCutSceneScenario is -1, so the scenario's
    // own cues begin at slot 1.
    EXPECT_FALSE(m_manager.IsQueued(0));
    for (int k = 1; k <= 7; ++k) {
        ASSERT_TRUE(m_manager.IsQueued(k)) << k;
        EXPECT_EQ(FramesIn(k), FramesOf(m_tourn, expected[k - 1])) << k;
    }

    // The delay: nothing until the clock is past 19000 ms after the set-up.
    s_dwNow = 5000 + 19000;
    m_manager.Update();
    EXPECT_FALSE(m_manager.IsPlayed(1));
    EXPECT_FALSE(m_manager.IsFinished()) << "queued cues hold the end during the delay";
    EXPECT_EQ(Peak(2000), 0);
    s_dwNow += 1;
    EXPECT_EQ(PlayThrough(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(m_manager.IsFinished());
}

TEST_F(WavManagerTest, APlaceCuePlaysBeforeTheResultAfterThreeSeconds)
{
    g_nCutSceneScenario = 93;
    // The new lengths start at 700, which makes "ranked second.wav" 700 frames long instead of
    // 520. The library is opened again so that the lookup goes by the rewritten file.
    WriteCueLibrary("data0.QBL", Numbered({"ranked second.wav", "voice own.wav"}, 700));
    char szVoice[260];
    AppendLibraryExtension(GetVoiceSetLibraryPath(szVoice));
    ASSERT_TRUE(g_DataLibrary.Open(szVoice));
    m_manager.Start(1, -1, false, 3);
    EXPECT_EQ(m_manager.GetDelay(), 3000u);
    ASSERT_TRUE(m_manager.IsQueued(0));
    EXPECT_EQ(FramesIn(0), 700u);
    EXPECT_EQ(FramesIn(1), FramesOf(m_tourn, "1a.wav"));
    EXPECT_EQ(FramesIn(2), FramesOf(m_tourn, "1France.wav"));
    EXPECT_EQ(FramesIn(3), FramesOf(m_tourn, "co.wav"));
    EXPECT_EQ(FramesIn(4), FramesOf(m_tourn, "1b.wav"));
    EXPECT_FALSE(m_manager.IsQueued(5));
    s_dwNow = 5000 + 3000;
    m_manager.Update();
    EXPECT_FALSE(m_manager.IsPlayed(0));
    s_dwNow += 1;
    EXPECT_EQ(PlayThrough(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(m_manager.IsFinished());

    // A scenario without cues: the place cue plays alone.
    m_manager.Start(19, 1, false, 3);
    ASSERT_TRUE(m_manager.IsQueued(0));
    EXPECT_FALSE(m_manager.IsQueued(1));
    // The delay counts from the latest Start, and 3001 is the first millisecond past it.
    s_dwNow += 3001;
    EXPECT_EQ(PlayThrough(), (std::vector<int>{0}));
    EXPECT_TRUE(m_manager.IsFinished());
}

TEST_F(WavManagerTest, AMissingCueDropsTheWholeSequence)
{
    // Scenario 34 in division 2: "34a.wav", "32General.wav", "32France.wav", "34div2.wav",
    // "34b.wav"; the library lacks the third. The place cue goes too.
    g_nCutSceneScenario = 91;
    m_manager.Start(34, -1, true, -1);
    EXPECT_FALSE(m_manager.IsActive());
    for (int k = 0; k < CWavManager::kSlots; ++k) {
        EXPECT_FALSE(m_manager.IsQueued(k)) << k;
        EXPECT_EQ(m_manager.GetCue(k), nullptr) << k;
    }
    EXPECT_TRUE(m_manager.IsFinished());
    EXPECT_TRUE(VoiceLibraryIsOpen());
    // Well past the 19000 ms delay, so the silence cannot be put down to waiting.
    s_dwNow += 20000;
    m_manager.Update();
    EXPECT_EQ(Peak(4000), 0);

    // No tournament library at all: the same.
    std::filesystem::remove(CampaignGameFolder() + "/tourn.qbl");
    // With no place cue wanted, only the removed library can make this Start fail.
    g_nCutSceneScenario = -1;
    m_manager.Start(21, -1, true, -1);
    EXPECT_FALSE(m_manager.IsActive());
    EXPECT_TRUE(m_manager.IsFinished());
    EXPECT_TRUE(VoiceLibraryIsOpen());
    // A missing place cue: the same.
    g_nCutSceneScenario = 100;
    // Scenario 19 has no cues of its own, so the place cue alone decides the outcome.
    m_manager.Start(19, -1, false, -1);
    EXPECT_FALSE(m_manager.IsActive());
    EXPECT_TRUE(m_manager.IsFinished());
}

TEST_F(WavManagerTest, NothingToSayIsFinishedAtOnce)
{
    // A match start outside the tournament format, no place code.
    m_manager.Start(-1, -1, true, -1);
    // An empty sequence still counts as active, unlike one dropped for a missing cue, though both
    // report finished.
    EXPECT_TRUE(m_manager.IsActive());
    EXPECT_TRUE(m_manager.IsFinished());
    s_dwNow += 19001;
    m_manager.Update();
    for (int k = 0; k < CWavManager::kSlots; ++k) EXPECT_FALSE(m_manager.IsPlayed(k));
    EXPECT_TRUE(m_manager.IsFinished());
}

TEST_F(WavManagerTest, TheGameOverCutsTheBriefingShort)
{
    m_manager.Start(21, -1, true, -1);
    s_dwNow += 19001;
    m_manager.Update();
    ASSERT_EQ(Sounding(), 1);
    // Only 100 of the cue's 1000 frames are rendered, so it is still sounding when the next Start
    // cuts in.
    EXPECT_GT(Peak(100), 0);

    m_manager.Start(1, -1, false, 2);
    EXPECT_EQ(Peak(2000), 0) << "the briefing stopped at once";
    EXPECT_EQ(FramesIn(1), FramesOf(m_tourn, "1a.wav"));
    s_dwNow += 3000;
    m_manager.Update();
    EXPECT_EQ(Sounding(), -1);
    s_dwNow += 1;
    EXPECT_EQ(PlayThrough(), (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(WavManagerTest, TheDelayRunsAcrossTheClocksEnd)
{
    s_dwNow = 0xFFFFFFFFu - 1000;
    m_manager.Start(1, -1, false, 2);
    s_dwNow += 1;
    EXPECT_FALSE(m_manager.IsDelayOver());
    // The clock has wrapped to 1999, yet the unsigned difference from the start is exactly 3000,
    // which is not yet past the delay; one more millisecond is.
    s_dwNow += 2999;  // 1999 past the end
    EXPECT_FALSE(m_manager.IsDelayOver());
    s_dwNow += 1;
    EXPECT_TRUE(m_manager.IsDelayOver());
    s_dwNow -= 5000;
    EXPECT_TRUE(m_manager.IsDelayOver()) << "latched";
}
