/*
 * Checks the sound code from the bottom up: finding the format and data in a wave image, the table
 * of sounds, volume and pan from a place, the choice of sounds for the mix, and then the whole
 * engine with real files. The earlier groups build sounds by hand and set their flags directly.
 * The engine tests share g_SoundEngine and follow one cycle: write files and settings, InitSound,
 * play, UpdateSound, render, UpdateSound again, DoneSound. Rendering moves playback on, but an
 * ended sound stays in the engine's list until the next update frees it.
 */
#include "EngineConfig.h"
#include "ShellTestFolder.h"
#include "shell/GameText.h"
#include "shell/Shell.h"
#include "shell/LoopDriver.h"
#include "gui/DDWindow.h"
#include "objects/GameObject.h"
#include "shell/SoundEngine.h"
#include "win/dsound.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

TEST(WaveData, ChunksAreFoundWithinTheImage)
{
    struct Case {
        const char* name;
        std::string image;
        bool ok;
        uint32_t size;
    };
    std::string ordinary, dataFirst, odd, shortFmt, noData, overlong, riffTooBig;
    PutChunk(ordinary, "fmt ", FormatBlock(16), 16);
    PutChunk(ordinary, "data", "abcd", 4);
    PutChunk(dataFirst, "data", "abcdef", 6);
    // Fourteen bytes reach up to nBlockAlign and leave out wBitsPerSample; that is enough, while
    // the 12 bytes of shortFmt are refused.
    PutChunk(dataFirst, "fmt ", FormatBlock(14), 14);
    // With its padding the chunk takes 8 + 3 + 1 = 12 bytes; a walk that steps 11 would read the
    // next chunk's name one byte early.
    PutChunk(odd, "LIST", "xyz", 3);  // one padding byte follows
    PutChunk(odd, "fmt ", FormatBlock(16), 16);
    PutChunk(odd, "data", "ab", 2);
    PutChunk(shortFmt, "fmt ", FormatBlock(12), 12);
    PutChunk(shortFmt, "data", "ab", 2);
    PutChunk(noData, "fmt ", FormatBlock(16), 16);
    PutChunk(overlong, "fmt ", FormatBlock(16), 16);
    // Claims almost 2 GB for a body of two bytes; the size has to be held against what is left of
    // the image.
    PutChunk(overlong, "data", "ab", 0x7FFFFFF0);
    PutChunk(riffTooBig, "fmt ", FormatBlock(16), 16);
    PutChunk(riffTooBig, "data", "abcd", 4);
    const Case cases[] = {
        {"ordinary", Riff(ordinary), true, 4},
        {"data before fmt", Riff(dataFirst), true, 6},
        {"odd chunk padded", Riff(odd), true, 2},
        {"RIFF size beyond the image", Riff(riffTooBig, 0x10000000), true, 4},
        {"fmt of 12 bytes", Riff(shortFmt), false, 0},
        {"no data chunk", Riff(noData), false, 0},
        {"data claims more than the image", Riff(overlong), false, 0},
        {"not RIFF", "RIFX" + Riff(ordinary).substr(4), false, 0},
        {"too short", "RIFF", false, 0},
        {"header only", Riff(""), false, 0},
    };
    for (const Case& c : cases) {
        const WAVEFORMATEX* pFormat = nullptr;
        const uint8_t* pData = nullptr;
        // Starts at a value no case expects, so a refused image shows that the size is set to 0 on
        // failure too.
        uint32_t size = 99;
        EXPECT_EQ(ParseWaveData(c.image.data(), c.image.size(), &pFormat, &pData, &size), c.ok) << c.name;
        EXPECT_EQ(size, c.size) << c.name;
        if (c.ok) {
            ASSERT_NE(pFormat, nullptr);
            EXPECT_EQ(pFormat->nChannels, 1);
            ASSERT_NE(pData, nullptr);
            // Each accepted case has data beginning with 'a', so this fails if the pointer lands
            // on a chunk header or in another chunk.
            EXPECT_EQ(pData[0], 'a') << c.name;
        }
    }
    // Only the data wanted: the format chunk is not needed.
    std::string onlyData;
    PutChunk(onlyData, "data", "ab", 2);
    uint32_t size = 0;
    EXPECT_TRUE(ParseWaveData(Riff(onlyData).data(), Riff(onlyData).size(), nullptr, nullptr, &size));
    EXPECT_EQ(size, 2u);
}

TEST(SoundTable, RowsAndKinds)
{
    int n = 0;
    const SoundTableRow* rows = GetSoundTable(&n);
    // With as many rows as ids, the range check and the seen array below together prove that each
    // id has exactly one row.
    ASSERT_EQ(n, kSoundCount);
    bool seen[kSoundCount] = {};
    for (int i = 0; i < n; ++i) {
        ASSERT_GE(rows[i].nId, 0);
        ASSERT_LT(rows[i].nId, kSoundCount);
        EXPECT_FALSE(seen[rows[i].nId]) << rows[i].nId;
        seen[rows[i].nId] = true;
        EXPECT_EQ(IsEffectSound(rows[i].nId), (rows[i].dwFlags & SF_3D) != 0) << rows[i].nId;
        if (rows[i].dwFlags & SF_3D) {
            EXPECT_EQ(rows[i].nFarVolume, -5000);
            EXPECT_GT(rows[i].nRange, 0);
        } else {
            EXPECT_EQ(rows[i].nRange, 0);
        }
    }
    auto row = [&](int id) {
        for (int i = 0; i < n; ++i)
            if (rows[i].nId == id) return rows[i];
        return rows[0];
    };
    EXPECT_STREQ(row(18).pszFile, "helicp02.wav");
    EXPECT_STREQ(row(19).pszFile, "helicp01.wav");
    EXPECT_STREQ(row(47).pszFile, "Air target.wav");
    EXPECT_EQ(row(75).nVolume, -1000);
    EXPECT_EQ(row(41).nVolume, -1250);
    EXPECT_EQ(row(36).dwFlags, SF_3D | SF_LOOP);
    EXPECT_EQ(row(10).nRange, 150);
    EXPECT_TRUE(IsVoiceSound(82));
    EXPECT_FALSE(IsVoiceSound(88));
}

namespace {

// The listener at the origin looking along +z; a positional row of range 1400.
class PositionalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_SoundListener.view = C3DMatrix();
        g_SoundListener.position = Vec3();
        m_reg.m_dwFlags = SF_3D;
        m_reg.m_lVolume = 0;
        m_reg.m_nRange = 1400;
        m_reg.m_lFarVolume = -5000;
    }
    // Updates a waiting sound at the position; false when it stopped or suspended.
    bool At(const Vec3& pos, uint32_t extra = 0)
    {
        m_sound = std::make_unique<CSound3D>();
        m_sound->m_pRegistered = &m_reg;
        m_sound->m_dwFlags = SF_3D | SF_SUSPENDED | extra;
        m_sound->SetPosition(&pos);
        m_sound->Update();
        return (m_sound->m_dwFlags & SF_AUDIBLE) != 0;
    }
    CRegistered3DSound m_reg;
    std::unique_ptr<CSound3D> m_sound;
};

}  // namespace

TEST_F(PositionalTest, VolumeAndPanFromThePlace)
{
    struct Case {
        Vec3 pos;
        int32_t volume;
        int32_t pan;
    };
    // Volumes are in hundredths of a decibel and run from 0 at the listener to -5000 at the range:
    // 700 of 1400 gives -2500, and the 10 dB for behind or above take off another 1000. The z of
    // 0.001 keeps the sideways places just ahead of the listener, so that loss does not apply. At
    // 45 degrees the pan is 2500 * 0.7071 = 1767.
    const Case cases[] = {
        {Vec3(0, 0, 700), -2500, 0},      // ahead, half the range
        {Vec3(0, 0, -700), -3500, 0},     // behind: 10 dB less
        {Vec3(0, 700, 0), -3500, 0},      // straight above: 10 dB less
        {Vec3(700, 0, 0.001f), -2500, 2499},  // right
        {Vec3(-700, 0, 0.001f), -2500, -2499},  // left
        {Vec3(0, 0, 1400), -5000, 0},     // at the range
        {Vec3(0, 0, 0), 0, 0},            // at the listener
        {Vec3(999, 0, 999), -5000, 1767},  // 1412 away: p is still 0
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(At(c.pos)) << c.pos.x << "," << c.pos.y << "," << c.pos.z;
        EXPECT_EQ(m_sound->m_lVolume, c.volume) << c.pos.x << "," << c.pos.y << "," << c.pos.z;
        EXPECT_NEAR(m_sound->m_lPan, c.pan, 1) << c.pos.x << "," << c.pos.y << "," << c.pos.z;
    }
}

TEST_F(PositionalTest, BeyondTheRangeStopsOrSuspends)
{
    // 1414 away, inside the range box: the quotient reaches -1.
    EXPECT_FALSE(At(Vec3(1000, 0, 1000)));
    EXPECT_TRUE(m_sound->IsFinished());
    // A looping sound is suspended instead of finished, so it can come back when the listener is
    // near again.
    EXPECT_FALSE(At(Vec3(1000, 0, 1000), SF_LOOP));
    EXPECT_EQ(m_sound->m_dwFlags & SF_SUSPENDED, SF_SUSPENDED);
    // Outside the box.
    EXPECT_TRUE(m_sound->IsOutOfRange() == false);
    EXPECT_FALSE(At(Vec3(0, 0, 1500)));
    EXPECT_TRUE(m_sound->IsFinished());
    // A listener far away inside a huge range box: no integer overflow.
    m_reg.m_nRange = 2000000000;
    // 1e30 fits no 32-bit integer, and its square overflows a float to infinity; the sound must
    // still come out as not audible.
    EXPECT_FALSE(At(Vec3(0, 0, 1e30f)));
}

TEST_F(PositionalTest, RowWithoutRangeDoesNotDivideByZero)
{
    // The range is the divisor of the distance share; with 0 a sound at the listener's own place
    // keeps the row's volume.
    m_reg.m_nRange = 0;
    m_reg.m_lVolume = -300;
    ASSERT_TRUE(At(Vec3(0, 0, 0)));
    EXPECT_EQ(m_sound->m_lVolume, -300);

    CRegisteredSound flat;  // a non-positional row played at a place
    flat.m_dwFlags = SF_2D;
    flat.m_lVolume = -1250;
    CSound3D s;
    s.m_pRegistered = &flat;
    s.m_dwFlags = SF_SUSPENDED;
    s.Update();
    EXPECT_TRUE(s.m_dwFlags & SF_AUDIBLE);
    EXPECT_EQ(s.m_lVolume, -1250);
}

TEST_F(PositionalTest, FollowedObjectThatIsGoneStopsTheSound)
{
    // Object 5 of the object table, 700 away from the listener.
    CGameObject object(nullptr, nullptr);
    object.SetPosition(0, 0, 700);
    g_apObjects[5] = &object;
    m_sound = std::make_unique<CSound3D>();
    m_sound->m_pRegistered = &m_reg;
    // Looping on purpose: out of range such a sound would merely be suspended, but with its object
    // gone it has to finish.
    m_sound->m_dwFlags = SF_3D | SF_SUSPENDED | SF_LOOP;
    m_sound->Follow(5);
    m_sound->Update();
    EXPECT_EQ(m_sound->m_lVolume, -2500);
    g_apObjects[5] = nullptr;
    m_sound->Update();
    EXPECT_TRUE(m_sound->IsFinished());
}

TEST(SoundObject, PitchAndFinishing)
{
    // The rate is 22050 times the factor, held between half and one and a half times that: 2.0
    // stops at 33075 and 0.25 at 11025. 1.3 as a float lies slightly below 1.3, so the product
    // 28664.998 is cut to 28664.
    const struct {
        float factor;
        uint32_t rate;
    } pitches[] = {{2.0f, 33075}, {0.25f, 11025}, {1.0f, 22050}, {1.3f, 28664}};
    for (const auto& p : pitches) {
        CSound s;
        s.SetPitch(p.factor);
        EXPECT_EQ(s.m_dwFrequency, p.rate) << p.factor;
    }

    // A sound that cannot get a buffer is finished, not left playing.
    CRegisteredSound reg;
    CSound waiting;
    waiting.m_pRegistered = &reg;
    waiting.m_dwFlags = SF_2D | SF_SUSPENDED;
    waiting.Play();
    EXPECT_TRUE(waiting.IsFinished());

    CSound lost;  // playing, but its buffer was dropped by a failed mix
    lost.m_dwFlags = SF_2D | SF_PLAYING;
    lost.Update();
    EXPECT_TRUE(lost.IsFinished());
}

namespace {

// Exercises AddToMix on an engine of its own. Sounds and rows sit behind unique_ptr, so the raw
// pointers handed out stay valid while the vectors grow.
class MixTest : public ::testing::Test {
protected:
    // The play position defaults to 1 because two sounds of one row that both stand at 0 count as
    // twin starts, and the second is refused.
    CSound* Make(int32_t volume, CRegisteredSound* reg, uint32_t flags = 0, uint32_t pos = 1)
    {
        m_sounds.push_back(std::make_unique<CSound>());
        CSound* s = m_sounds.back().get();
        s->m_lVolume = volume;
        s->m_pRegistered = reg;
        s->m_dwFlags = SF_PLAYING | flags;
        s->m_dwPlayPos = pos;
        return s;
    }
    CRegisteredSound* Reg()
    {
        m_regs.push_back(std::make_unique<CRegisteredSound>());
        return m_regs.back().get();
    }
    CSoundEngine m_engine;
    std::vector<std::unique_ptr<CSound>> m_sounds;
    std::vector<std::unique_ptr<CRegisteredSound>> m_regs;
};

}  // namespace

TEST_F(MixTest, LoudestFirstAndAFullListPushesTheQuietestOut)
{
    CSound* quietLoop = Make(-4000, Reg(), SF_LOOP);
    m_engine.AddToMix(quietLoop);
    // Volumes 0 to -3000, each with a row of its own so that the limit per row does not interfere.
    // They fill the list to 32 and leave the loop last although it came first.
    for (int i = 0; i < 31; ++i) m_engine.AddToMix(Make(-100 * i, Reg()));
    ASSERT_EQ(m_engine.m_nMixCount, 32);
    EXPECT_EQ(m_engine.m_apMix[0]->m_lVolume, 0);
    EXPECT_EQ(m_engine.m_apMix[31], quietLoop);

    CSound* tooQuiet = Make(-4000, Reg());  // equal to the last: no place
    m_engine.AddToMix(tooQuiet);
    EXPECT_FALSE(tooQuiet->m_dwFlags & SF_MIXED);
    EXPECT_EQ(m_engine.m_apMix[31], quietLoop);

    CSound* loud = Make(-50, Reg());
    m_engine.AddToMix(loud);
    EXPECT_EQ(m_engine.m_apMix[1], loud);
    EXPECT_EQ(m_engine.m_nMixCount, 32);
    EXPECT_EQ(quietLoop->m_dwFlags & (SF_SUSPENDED | SF_PLAYING), SF_SUSPENDED);  // looping: suspended

    CSound* oneShot = m_engine.m_apMix[31];
    m_engine.AddToMix(Make(-60, Reg()));
    EXPECT_TRUE(oneShot->IsFinished());  // one-shot: stopped
}

TEST_F(MixTest, AtMostEightInstancesAndNoTwinStarts)
{
    CRegisteredSound* reg = Reg();
    for (int i = 0; i < 7; ++i) m_engine.AddToMix(Make(0, reg));
    CSound* eighth = Make(-10, reg);
    m_engine.AddToMix(eighth);
    EXPECT_TRUE(eighth->m_dwFlags & SF_MIXED);
    EXPECT_EQ(m_engine.m_nMixCount, 8);
    // Eight of 32 places are in use, so it is the limit per row that turns the ninth away.
    CSound* ninth = Make(-20, reg);
    m_engine.AddToMix(ninth);
    EXPECT_FALSE(ninth->m_dwFlags & SF_MIXED);
    EXPECT_EQ(m_engine.m_nMixCount, 8);

    CSound* first = Make(0, Reg(), 0, 0);
    CSound* twin = Make(0, first->m_pRegistered, 0, 0);
    CSoundEngine fresh;
    fresh.AddToMix(first);
    fresh.AddToMix(twin);
    EXPECT_EQ(fresh.m_nMixCount, 1);
    fresh.AddToMix(nullptr);
    EXPECT_EQ(fresh.m_nMixCount, 1);
}

namespace {

// Runs the global engine on files in the shared data folder: three good waves and one damaged.
// InitSound reads the settings, so a test writes them first and calls DoneSound before it changes
// them.
class SoundEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const ShellTestFolders& f = ShellFolders();
        g_EngineConfig.ReadFromLibrary = 0;
        WriteHostFile(f.data + "/pushbut.wav", WaveFile(2205));
        WriteHostFile(f.data + "/htbuild2.wav", WaveFile(2205));
        WriteHostFile(f.data + "/Air target.wav", WaveFile(2205));
        WriteHostFile(f.data + "/gun5.wav", "RIFF damaged");
        // Without a settings file the levels start at their defaults, which the front end test
        // expects to be 0.
        std::filesystem::remove(f.data + "/KOLVANE.INI");
    }
    void TearDown() override
    {
        DoneSound();
        std::filesystem::remove(ShellFolders().data + "/KOLVANE.INI");
    }
    static int Loaded()
    {
        int n = 0;
        for (int id = 0; id < kSoundCount; ++id) n += g_SoundEngine.GetRegisteredSound(id) != nullptr;
        return n;
    }
    static int Peak(int frames)
    {
        // Two samples a frame, left and right. Rendering also moves the sounds on, which the tests
        // use to play a wave to its end. Samples are widened to int below because the magnitude of
        // -32768 does not fit 16 bits.
        std::vector<int16_t> out(size_t(frames) * 2);
        MixerRender(out.data(), frames);
        int peak = 0;
        for (int16_t s : out) peak = std::max(peak, std::abs(int(s)));
        return peak;
    }
};

}  // namespace

TEST_F(SoundEngineTest, FrontEndSetLoadsThreeSoundsAndAStartedOneIsHeard)
{
    InitSound(0);
    EXPECT_EQ(Loaded(), 3);
    EXPECT_EQ(g_SoundEngine.m_lSFXLevel, 0);
    EXPECT_EQ(g_SoundEngine.m_lVoiceLevel, 0);
    EXPECT_EQ(PlaySoundEffect(1), nullptr);
    EXPECT_EQ(PlaySoundEffect(-1), nullptr);
    EXPECT_EQ(PlaySoundEffect(101), nullptr);
    EXPECT_EQ(PlaySoundAtObject(4, 0xFFFF), nullptr);

    Peak(4096);  // drain anything left over
    CSound* click = PlaySoundEffect(0);
    ASSERT_NE(click, nullptr);
    EXPECT_TRUE(click->m_dwFlags & SF_PLAYING);
    EXPECT_TRUE(click->m_dwFlags & SF_2D);
    UpdateSound();
    EXPECT_GT(Peak(512), 1000);
    Peak(4096);  // the 0.1 s wave has played out
    UpdateSound();
    EXPECT_EQ(g_SoundEngine.CountPlaying(), 0);

    // A positional one-shot far out of range is never added.
    Vec3 far(50000, 0, 50000);
    EXPECT_EQ(PlaySoundAt(4, &far), nullptr);
    Vec3 near(0, 0, 100);
    CSound* s = PlaySoundAt(4, &near);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->m_dwFlags & SF_SUSPENDED);  // starts at the next update
    UpdateSound();
    EXPECT_TRUE(s->m_dwFlags & SF_PLAYING);
}

TEST_F(SoundEngineTest, AllRowsAndDamagedFiles)
{
    InitSound(1);
    EXPECT_EQ(Loaded(), 3);  // only the files that exist and parse
    EXPECT_EQ(g_SoundEngine.GetRegisteredSound(1), nullptr);
    DoneSound();
    EXPECT_EQ(g_SoundEngine.m_lpDS, nullptr);
    EXPECT_EQ(PlaySoundEffect(0), nullptr);
}

TEST_F(SoundEngineTest, LowSettingsSilenceTheirSounds)
{
    WriteIniInt("Sounds", "VoiceVol", 19);
    InitSound(0);
    EXPECT_EQ(PlaySoundEffect(47), nullptr);
    EXPECT_NE(PlaySoundEffect(0), nullptr);
    DoneSound();

    // Times 50 this would exceed 32 bits; held to 100 it gives 100 * 50 - 5000 = 0.
    WriteIniString("Sounds", "VoiceVol", "400000000");  // damaged: the nearest end
    InitSound(0);
    EXPECT_EQ(g_SoundEngine.m_lVoiceLevel, 0);
    DoneSound();

    // The settings file still holds the damaged value, so it is set back before the effects are
    // turned down to 19 * 50 - 5000 = -4050.
    WriteIniInt("Sounds", "VoiceVol", 100);
    WriteIniInt("Sounds", "SFXVol", 19);
    InitSound(0);
    EXPECT_EQ(g_SoundEngine.m_lSFXLevel, 19 * 50 - 5000);
    EXPECT_EQ(PlaySoundEffect(0), nullptr);
    Vec3 near(0, 0, 100);
    EXPECT_EQ(PlaySoundAt(4, &near), nullptr);
    EXPECT_NE(PlaySoundEffect(47), nullptr);
}

TEST_F(SoundEngineTest, FastReplayRaisesThePitch)
{
    // The replay bar's speed while a replay plays back; outside one the speed counts for nothing.
    InitSound(0);
    g_bPlayingReplay = 1;
    g_nReplaySpeed = 3;
    CSound* s = PlaySoundEffect(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_dwFrequency, 33075u);
    g_nReplaySpeed = 2;
    s = PlaySoundEffect(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_dwFrequency, 28664u);
    g_bPlayingReplay = 0;
    s = PlaySoundEffect(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_dwFrequency, 0u);  // its own rate
    g_nReplaySpeed = 0;
}

TEST_F(SoundEngineTest, ASoundIsPlayingUntilTheEngineHasFreedIt)
{
    InitSound(0);
    Peak(4096);  // drain anything left over
    CSound* click = PlaySoundEffect(0);
    ASSERT_NE(click, nullptr);
    EXPECT_TRUE(IsSoundPlaying(click));
    EXPECT_FALSE(IsSoundPlaying(nullptr));
    UpdateSound();
    Peak(4096);  // the 0.1 s wave has played out
    UpdateSound();
    // The pointer dangles here; it may be passed for comparison but not dereferenced.
    EXPECT_FALSE(IsSoundPlaying(click));   // freed: the address names nothing any more
}

TEST_F(SoundEngineTest, OutsideAMatchTheMessageLoopFreesTheSoundsThatHaveEnded)
{
    InitSound(0);
    for (int i = 0; i < 20; ++i) ASSERT_NE(PlaySoundEffect(0), nullptr);
    Peak(4096);  // every click has played out
    // Static because a member function of a local class cannot use an automatic variable of the
    // function around it; it is set again because a static is initialised once, even if the test
    // repeats.
    static BOOL s_bQuit = FALSE;
    s_bQuit = FALSE;
    // A menu screen's idle turns; the second ends the loop.
    struct CTwoTurns : CLoopDriver {
        int nIdle = 0;
        void OnIdle(CDDWindow*) override
        {
            if (++nIdle == 2) s_bQuit = TRUE;
        }
    } driver;
    SetLoopDriver(&driver);
    struct CMenu : CDDWindow {
        bool IsKindOf(const char*) const override { return false; }
    } menu;
    CDDWindow* pMenu = &menu;
    // No UpdateSound is called in this test, so the ended clicks can be freed by the loop's own
    // turns alone.
    RunMessageLoop(&s_bQuit, &pMenu);
    EXPECT_EQ(g_SoundEngine.CountPlaying(), 0);
    SetLoopDriver(nullptr);
}

TEST_F(SoundEngineTest, AListTooLongForTheLoopGuardIsWorkedOffWithoutEndingTheProgram)
{
    // Sounds that were never freed: more than the walk of one update may visit.
    InitSound(0);
    constexpr int kBeyond = 25;
    for (int i = 0; i < 10000 + kBeyond; ++i) {
        CSound* s = PlaySoundEffect(0);
        ASSERT_NE(s, nullptr);
        s->Stop();
    }
    // One walk visits 10000 sounds and stops there without letting an exception out, so 25 remain
    // for the next update.
    EXPECT_NO_THROW(UpdateSound());
    EXPECT_EQ(g_SoundEngine.CountPlaying(), kBeyond) << "the ones walked before the guard tripped are freed";
    UpdateSound();
    EXPECT_EQ(g_SoundEngine.CountPlaying(), 0);
    EXPECT_NE(PlaySoundEffect(0), nullptr);
}
