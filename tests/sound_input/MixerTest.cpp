/*
 * Plays small sample buffers through the DirectSound interface and compares the mixed 16-bit
 * output with values worked out by hand. Sound moves on when a test pulls frames with Render or
 * MixerRender, so levels, play cursors and ends can be checked to the exact frame. The output is
 * interleaved stereo: frame i is out[2 * i] on the left and out[2 * i + 1] on the right. Buffers
 * that play at the same time are added together, so a test stops one before it measures the next.
 * The fixture owns the DirectSound object and the buffers listed in m_buffers.
 */
#include "SoundTestSupport.h"

#include "win/dsound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace soundtest;

namespace {

// Gives each test its own DirectSound object and releases what is listed in m_buffers. A buffer
// that a test releases itself must not be in that list.
class Mixer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(DirectSoundCreate(nullptr, &m_pDS, nullptr), DS_OK);
        // Priority level is enough to set the primary buffer's format but not to lock that buffer;
        // the primary buffer test relies on both.
        ASSERT_EQ(m_pDS->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
    }
    void TearDown() override
    {
        // The buffers go before the object that made them.
        for (auto* p : m_buffers) p->Release();
        m_pDS->Release();
    }
    // A buffer of mono 16-bit samples at the given rate; released by the fixture.
    LPDIRECTSOUNDBUFFER Mono16(const std::vector<int16_t>& samples, uint32_t rate = kMixerRate)
    {
        LPDIRECTSOUNDBUFFER p = MakeBuffer(m_pDS, Format(1, 16, rate), Bytes16(samples));
        // A failed creation is not listed, so TearDown never calls Release on null.
        if (p) m_buffers.push_back(p);
        return p;
    }
    // The cursor is in bytes, not frames: a mono 16-bit buffer at frame 300 reads 600. The write
    // cursor is fetched but not checked.
    DWORD PlayCursor(LPDIRECTSOUNDBUFFER p)
    {
        DWORD play = 0, write = 0;
        EXPECT_EQ(p->GetCurrentPosition(&play, &write), DS_OK);
        return play;
    }

    LPDIRECTSOUND m_pDS = nullptr;
    // One reference for each entry. DuplicatesShareSamplesButNotTheirPlayState releases its
    // original early and takes it out of this list.
    std::vector<LPDIRECTSOUNDBUFFER> m_buffers;
};

} // namespace

// At the output rate and full volume there is nothing to resample or scale, so the comparison is
// exact. A mono sample goes to both channels alike.
TEST_F(Mixer, SamplesAtTheOutputRateAndFullVolumePassUnchanged)
{
    std::vector<int16_t> tone = Tone(441.0, 12000, kMixerRate, 2000);
    auto* p = Mono16(tone);
    ASSERT_EQ(p->Play(0, 0, 0), DS_OK);
    std::vector<int16_t> out = Render(2000);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(out[2 * i], tone[i]) << i;
        ASSERT_EQ(out[2 * i + 1], tone[i]) << i;
    }
}

TEST_F(Mixer, VolumeFollowsHundredthsOfADecibel)
{
    // The volume is in hundredths of a decibel, so the factor is 10 to the power volume / 2000:
    // -600 gives 0.501, and 16000 becomes about 8019. At -9999 the formula leaves only 0.16, which
    // rounds to silence.
    struct Case { LONG volume; double expectedLevel; };
    const Case cases[] = {
        {0, 16000.0},
        {-100, 16000.0 * std::pow(10.0, -100 / 2000.0)},
        {-600, 16000.0 * std::pow(10.0, -600 / 2000.0)},   // about half
        {-2000, 1600.0},                                   // a tenth
        {-5000, 16000.0 * std::pow(10.0, -2.5)},
        {-9999, 0.0},
        {-10000, 0.0},
    };
    for (const Case& c : cases) {
        auto* p = Mono16(std::vector<int16_t>(100, 16000));
        ASSERT_EQ(p->SetVolume(c.volume), DS_OK);
        // Starts at a value outside the valid range, so a call that wrote nothing would be
        // noticed.
        LONG back = 1;
        ASSERT_EQ(p->GetVolume(&back), DS_OK);
        EXPECT_EQ(back, c.volume);
        ASSERT_EQ(p->Play(0, 0, 0), DS_OK);
        std::vector<int16_t> out = Render(10);
        EXPECT_NEAR(out[0], c.expectedLevel, 1.0) << "volume " << c.volume;
        EXPECT_EQ(out[0], out[1]) << "volume " << c.volume;
        // Only 10 of the 100 frames have played. Left running, the buffer would be added to the
        // next case's output.
        p->Stop();
    }
}

// Each value is one step outside its range: volume runs from -10000 to 0, pan from -10000 to 10000
// and frequency from 100 to 100000.
TEST_F(Mixer, VolumeAndPanOutsideTheirRangesAreRefused)
{
    auto* p = Mono16(std::vector<int16_t>(100, 0));
    EXPECT_EQ(p->SetVolume(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(p->SetVolume(1), DSERR_INVALIDPARAM);
    EXPECT_EQ(p->SetPan(10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(p->SetPan(-10001), DSERR_INVALIDPARAM);
    EXPECT_EQ(p->SetFrequency(99), DSERR_INVALIDPARAM);
    EXPECT_EQ(p->SetFrequency(100001), DSERR_INVALIDPARAM);
    LONG volume = 1;
    ASSERT_EQ(p->GetVolume(&volume), DS_OK);
    EXPECT_EQ(volume, 0);  // a refused value leaves the old one
}

TEST_F(Mixer, PanAttenuatesOnlyTheFarChannel)
{
    // Negative pan lowers the right channel and positive pan the left, on the same scale as the
    // volume, while the near channel stays at full level. Pan 2500 leaves the left at 16000 x
    // 10^-1.25, about 900.
    struct Case { LONG pan; double left; double right; };
    const Case cases[] = {
        {0, 16000, 16000},
        {-10000, 16000, 0},
        {10000, 0, 16000},
        {-600, 16000, 16000 * std::pow(10.0, -600 / 2000.0)},
        {2500, 16000 * std::pow(10.0, -2500 / 2000.0), 16000},
        {-2500, 16000, 16000 * std::pow(10.0, -2500 / 2000.0)},
    };
    for (const Case& c : cases) {
        auto* p = Mono16(std::vector<int16_t>(100, 16000));
        ASSERT_EQ(p->SetPan(c.pan), DS_OK);
        ASSERT_EQ(p->Play(0, 0, 0), DS_OK);
        std::vector<int16_t> out = Render(4);
        EXPECT_NEAR(out[0], c.left, 1.0) << "pan " << c.pan;
        EXPECT_NEAR(out[1], c.right, 1.0) << "pan " << c.pan;
        // Stopped so that its remaining frames do not add to the next case.
        p->Stop();
    }
}

TEST_F(Mixer, StereoAndEightBitSamplesKeepTheirChannelsAndLevels)
{
    // Stereo 16-bit: left 1000, right -2000.
    auto* pStereo = MakeBuffer(m_pDS, Format(2, 16, kMixerRate), Bytes16({1000, -2000, 1000, -2000}));
    // MakeBuffer does not list the buffer with the fixture as Mono16 does, so the test must.
    m_buffers.push_back(pStereo);
    // Looping, because the buffer holds two frames and four are pulled.
    pStereo->Play(0, 0, DSBPLAY_LOOPING);
    std::vector<int16_t> out = Render(4);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[1], -2000);
    pStereo->Stop();

    // 8-bit: 128 is silence, 0xC0 is a quarter up, 0x40 a quarter down.
    auto* pByte = MakeBuffer(m_pDS, Format(2, 8, kMixerRate), {0xC0, 0x40, 0xC0, 0x40, 0xC0, 0x40, 0xC0, 0x40});
    m_buffers.push_back(pByte);
    pByte->Play(0, 0, DSBPLAY_LOOPING);
    out = Render(4);
    // An 8-bit sample is taken relative to 128 and scaled by 256: (192 - 128) x 256 = 16384, and
    // (64 - 128) x 256 = -16384.
    EXPECT_EQ(out[0], 16384);
    EXPECT_EQ(out[1], -16384);
}

TEST_F(Mixer, SumsClipInsteadOfWrappingRound)
{
    auto* a = Mono16(std::vector<int16_t>(10, 30000));
    auto* b = Mono16(std::vector<int16_t>(10, 30000));
    auto* c = Mono16(std::vector<int16_t>(10, -30000));
    auto* d = Mono16(std::vector<int16_t>(10, -30000));
    a->Play(0, 0, 0);
    b->Play(0, 0, 0);
    std::vector<int16_t> out = Render(1);
    // The sum is 60000. Kept in 16 bits it would wrap to -5536, a loud click; it is held at the
    // highest sample value instead.
    EXPECT_EQ(out[0], 32767);
    // Both must stop, or they would cancel out the two negative buffers that follow.
    a->Stop();
    b->Stop();
    c->Play(0, 0, 0);
    d->Play(0, 0, 0);
    out = Render(1);
    EXPECT_EQ(out[0], -32768);
}

TEST_F(Mixer, FrequencyChangesTheSpeedOfThePlayCursorAndThePitch)
{
    // 2000 frames of a 441 Hz tone at 22050 Hz.
    auto* p = Mono16(Tone(441.0, 10000, kMixerRate, 2000));
    DWORD freq = 0;
    ASSERT_EQ(p->GetFrequency(&freq), DS_OK);
    EXPECT_EQ(freq, DWORD(kMixerRate));

    ASSERT_EQ(p->SetFrequency(44100), DS_OK);
    ASSERT_EQ(p->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    std::vector<int16_t> out = Render(500);
    EXPECT_EQ(PlayCursor(p), 1000u * 2);  // twice as fast: 1000 frames of 2 bytes
    // The pitch doubles: 882 Hz has 40 rising zero crossings in 1000 output frames.
    int rising = 0;
    // These 1000 output frames use 2000 source frames, which is 40 periods. One crossing more or
    // less may fall on the edge of the range.
    out = Render(1000);
    for (int i = 1; i < 1000; ++i)
        if (out[2 * (i - 1)] < 0 && out[2 * i] >= 0) ++rising;
    EXPECT_NEAR(rising, 40, 1);

    ASSERT_EQ(p->SetFrequency(DSBFREQUENCY_ORIGINAL), DS_OK);
    ASSERT_EQ(p->GetFrequency(&freq), DS_OK);
    EXPECT_EQ(freq, DWORD(kMixerRate));
    // 1500 output frames at double speed used 3000 source frames, so the cursor has wrapped to
    // frame 1000, byte 2000. At the old rate 300 more frames add 600 bytes, giving 2600. The
    // remainder by 4000, the buffer's size, allows for a wrap.
    DWORD before = PlayCursor(p);
    Render(300);
    EXPECT_EQ(PlayCursor(p), (before + 300 * 2) % 4000);
}

TEST_F(Mixer, SamplesAtAnotherRateAreResampled)
{
    // A 11025 Hz buffer plays at half the output speed, interpolating between samples.
    auto* p = Mono16({0, 1000, 2000, 3000}, 11025);
    ASSERT_EQ(p->Play(0, 0, 0), DS_OK);
    std::vector<int16_t> out = Render(6);
    // Each output frame moves half a source frame, so every second value lies midway between two
    // samples: position 0.5 gives 500 and position 2.5 gives 2500.
    const int16_t expected[] = {0, 500, 1000, 1500, 2000, 2500};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(out[2 * i], expected[i]) << i;
}

TEST_F(Mixer, AOneShotBufferStopsAtItsEndAndStartsAgainFromTheBeginning)
{
    std::vector<int16_t> samples(1000);
    // Sample i holds i + 1, so an output value names the frame it came from, and 0 can only mean
    // silence.
    for (int i = 0; i < 1000; ++i) samples[i] = int16_t(i + 1);
    auto* p = Mono16(samples);
    ASSERT_EQ(p->Play(0, 0, 0), DS_OK);
    std::vector<int16_t> out = Render(1500);
    EXPECT_EQ(out[2 * 999], 1000);
    EXPECT_EQ(out[2 * 1000], 0);  // silent after its end
    // A value the call must replace: a stopped buffer reports 0.
    DWORD status = 99;
    ASSERT_EQ(p->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
    // Reaching the end also takes the cursor back to the start, which is why the next Play begins
    // with sample 1.
    EXPECT_EQ(PlayCursor(p), 0u);
    ASSERT_EQ(p->Play(0, 0, 0), DS_OK);
    out = Render(1);
    EXPECT_EQ(out[0], 1);
}

TEST_F(Mixer, ALoopingBufferWrapsAndStopResumesWhereItStopped)
{
    std::vector<int16_t> samples(1000);
    for (int i = 0; i < 1000; ++i) samples[i] = int16_t(i + 1);
    auto* p = Mono16(samples);
    ASSERT_EQ(p->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // The buffer has 1000 frames, so 1300 pulled frames go once round and stop at frame 300.
    std::vector<int16_t> out = Render(1300);
    EXPECT_EQ(out[2 * 1000], 1);  // wrapped to the start
    DWORD status = 0;
    p->GetStatus(&status);
    EXPECT_EQ(status, DWORD(DSBSTATUS_PLAYING | DSBSTATUS_LOOPING));
    EXPECT_EQ(PlayCursor(p), 300u * 2);

    ASSERT_EQ(p->Stop(), DS_OK);
    // Pulling frames while the buffer is stopped gives silence and must not move its cursor.
    out = Render(100);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(PlayCursor(p), 300u * 2);  // the position is kept
    p->GetStatus(&status);
    EXPECT_EQ(status, 0u);

    ASSERT_EQ(p->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    out = Render(1);
    // Frame 300 holds 301. Play went on from where Stop left the buffer, unlike after a one-shot
    // end.
    EXPECT_EQ(out[0], 301);

    // The position is in bytes: 20 bytes is frame 10, which holds 11. It takes effect while the
    // buffer plays.
    ASSERT_EQ(p->SetCurrentPosition(10 * 2), DS_OK);
    out = Render(1);
    EXPECT_EQ(out[0], 11);
    // The buffer is 2000 bytes long, so 2000 is the first offset past its end.
    EXPECT_EQ(p->SetCurrentPosition(2000), DSERR_INVALIDPARAM);
}

TEST_F(Mixer, DuplicatesShareSamplesButNotTheirPlayState)
{
    auto* pOriginal = Mono16(std::vector<int16_t>(100, 1000));
    // A setting that is not the default, so that finding it in the duplicate proves it was copied.
    ASSERT_EQ(pOriginal->SetVolume(-10000), DS_OK);
    LPDIRECTSOUNDBUFFER pDuplicate = nullptr;
    ASSERT_EQ(m_pDS->DuplicateSoundBuffer(pOriginal, &pDuplicate), DS_OK);
    m_buffers.push_back(pDuplicate);

    // The duplicate starts stopped with the original's settings.
    LONG volume = 0;
    pDuplicate->GetVolume(&volume);
    EXPECT_EQ(volume, -10000);
    // Changing the duplicate must leave the original at -10000: the settings are copied once and
    // then go separate ways.
    ASSERT_EQ(pDuplicate->SetVolume(0), DS_OK);
    pOriginal->GetVolume(&volume);
    EXPECT_EQ(volume, -10000);

    // New samples written into the original are heard through the duplicate.
    void* p1 = nullptr;
    DWORD n1 = 0;
    // 200 bytes is the whole buffer from its start, so the lock cannot wrap and the second part's
    // pointers may be null.
    ASSERT_EQ(pOriginal->Lock(0, 200, &p1, &n1, nullptr, nullptr, 0), DS_OK);
    std::vector<uint8_t> bytes = Bytes16(std::vector<int16_t>(100, 2500));
    std::memcpy(p1, bytes.data(), n1);
    pOriginal->Unlock(p1, n1, nullptr, 0);

    ASSERT_EQ(pDuplicate->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    std::vector<int16_t> out = Render(30);
    EXPECT_EQ(out[0], 2500);
    // 30 frames of 2 bytes for the duplicate alone; the original has not been played and stays at
    // 0.
    EXPECT_EQ(PlayCursor(pDuplicate), 60u);
    EXPECT_EQ(PlayCursor(pOriginal), 0u);
    DWORD status = 0;
    pOriginal->GetStatus(&status);
    EXPECT_EQ(status, 0u);

    // The samples outlive the original.
    pOriginal->Release();
    // The original was listed first. Left in the list, it would be released a second time by
    // TearDown.
    m_buffers.erase(m_buffers.begin());
    out = Render(1);
    EXPECT_EQ(out[0], 2500);
}

TEST_F(Mixer, LockWrapsRoundTheEndIntoASecondPart)
{
    auto* p = Mono16(std::vector<int16_t>(50, 0));  // 100 bytes
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    // 80 + 40 runs 20 bytes past the end of 100, so the first part is the last 20 bytes and the
    // second part the first 20.
    ASSERT_EQ(p->Lock(80, 40, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 20u);
    EXPECT_EQ(n2, 20u);
    ASSERT_NE(p2, nullptr);
    // Both parts point into the same block: the second is its start, and the first lies 80 bytes
    // further on.
    EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(p2), 80);
    // Write a marker through both parts and hear it: frame 40 and frame 0.
    std::memset(p1, 0, n1);
    std::memset(p2, 0, n2);
    // Samples are little-endian, so byte 1 is the high byte and 0x10 there makes 0x1000. The first
    // part starts at byte 80, which is frame 40.
    static_cast<uint8_t*>(p1)[1] = 0x10;  // frame 40 = 0x1000
    static_cast<uint8_t*>(p2)[1] = 0x20;  // frame 0 = 0x2000
    ASSERT_EQ(p->Unlock(p1, n1, p2, n2), DS_OK);
    p->Play(0, 0, 0);
    // 41 frames are needed to reach frame 40.
    std::vector<int16_t> out = Render(41);
    EXPECT_EQ(out[0], 0x2000);
    EXPECT_EQ(out[2 * 40], 0x1000);

    // A lock that fits leaves the second part empty.
    ASSERT_EQ(p->Lock(0, 100, &p1, &n1, &p2, &n2, 0), DS_OK);
    EXPECT_EQ(n1, 100u);
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(n2, 0u);
    p->Unlock(p1, n1, p2, n2);

    // No bytes at all, one byte more than the buffer has, and an offset just past the end.
    struct Bad { DWORD offset; DWORD bytes; };
    for (Bad bad : {Bad{0, 0}, Bad{0, 101}, Bad{100, 1}})
        EXPECT_EQ(p->Lock(bad.offset, bad.bytes, &p1, &n1, &p2, &n2, 0), DSERR_INVALIDPARAM)
            << bad.offset << "+" << bad.bytes;
    // Unlock must be given an address inside the buffer; this one belongs to a local variable.
    int elsewhere = 0;
    EXPECT_EQ(p->Unlock(&elsewhere, 4, nullptr, 0), DSERR_INVALIDPARAM);
}

TEST_F(Mixer, BuffersOfFormatsTheMixerCannotPlayAreRefused)
{
    // A format that cannot be played gives DSERR_BADFORMAT and a wrong size DSERR_INVALIDPARAM.
    // The sizes in the 24-bit and six-channel cases are whole numbers of frames (99 / 3 and 120 /
    // 12), so only the format can be what is refused.
    struct Case { const char* what; WAVEFORMATEX format; DWORD bytes; HRESULT expected; };
    WAVEFORMATEX notPcm = Format(1, 16, 22050);
    notPcm.wFormatTag = 2;
    WAVEFORMATEX threeBytes = Format(1, 24, 22050);
    WAVEFORMATEX noChannels = Format(1, 16, 22050);
    noChannels.nChannels = 0;
    WAVEFORMATEX sixChannels = Format(6, 16, 22050);
    const Case cases[] = {
        {"not PCM", notPcm, 100, DSERR_BADFORMAT},
        {"24 bits", threeBytes, 99, DSERR_BADFORMAT},
        {"no channels", noChannels, 100, DSERR_BADFORMAT},
        {"six channels", sixChannels, 120, DSERR_BADFORMAT},
        {"rate too low", Format(1, 16, 99), 100, DSERR_BADFORMAT},
        {"rate too high", Format(1, 16, 100001), 100, DSERR_BADFORMAT},
        {"too small", Format(1, 16, 22050), 2, DSERR_INVALIDPARAM},
        {"smaller than a frame", Format(2, 16, 22050), 3, DSERR_INVALIDPARAM},
        {"too large", Format(1, 16, 22050), DSBSIZE_MAX + 1u, DSERR_INVALIDPARAM},
    };
    for (const Case& c : cases) {
        // The description takes a pointer to a format that is not const, so each case hands over a
        // copy.
        WAVEFORMATEX format = c.format;
        DSBUFFERDESC desc{};
        desc.dwSize = sizeof(desc);
        desc.dwFlags = DSBCAPS_CTRLVOLUME;
        desc.dwBufferBytes = c.bytes;
        desc.lpwfxFormat = &format;
        // Starts as an address that is not null, so the check below proves that a failed call
        // clears the pointer.
        LPDIRECTSOUNDBUFFER p = reinterpret_cast<LPDIRECTSOUNDBUFFER>(&desc);
        EXPECT_EQ(m_pDS->CreateSoundBuffer(&desc, &p, nullptr), c.expected) << c.what;
        EXPECT_EQ(p, nullptr) << c.what;
    }
}

TEST_F(Mixer, AFormatBlockOfFourteenBytesIsEnough)
{
    // The block ends where the allocation ends: reading past it would be caught.
    WAVEFORMATEX f = Format(1, 16, 11025);
    // 14 bytes end just before wBitsPerSample, so the mixer has to manage without that field.
    auto block = std::make_unique<uint8_t[]>(14);
    std::memcpy(block.get(), &f, 14);
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DSBCAPS_CTRLFREQUENCY;
    desc.dwBufferBytes = 64;
    desc.lpwfxFormat = reinterpret_cast<LPWAVEFORMATEX>(block.get());
    LPDIRECTSOUNDBUFFER p = nullptr;
    ASSERT_EQ(m_pDS->CreateSoundBuffer(&desc, &p, nullptr), DS_OK);
    DWORD freq = 0;
    EXPECT_EQ(p->GetFrequency(&freq), DS_OK);
    EXPECT_EQ(freq, 11025u);
    // Not listed with the fixture, so the test releases it.
    p->Release();
}

TEST_F(Mixer, ControlsTheBufferWasNotMadeWithAreUnavailable)
{
    WAVEFORMATEX f = Format(1, 16, 22050);
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    // No control flag is set. The values passed below are all valid ones, so each call is refused
    // only for the missing control.
    desc.dwFlags = DSBCAPS_STATIC;
    desc.dwBufferBytes = 64;
    desc.lpwfxFormat = &f;
    LPDIRECTSOUNDBUFFER p = nullptr;
    ASSERT_EQ(m_pDS->CreateSoundBuffer(&desc, &p, nullptr), DS_OK);
    EXPECT_EQ(p->SetVolume(0), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(p->SetPan(0), DSERR_CONTROLUNAVAIL);
    EXPECT_EQ(p->SetFrequency(0), DSERR_CONTROLUNAVAIL);
    p->Release();
}

TEST_F(Mixer, ThePrimaryBufferTakesTheOutputFormatAndItsVolumeIsTheMasterLevel)
{
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    // The primary buffer is described without a size or a format; both stay zero from the
    // initialisation.
    desc.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRLVOLUME;
    LPDIRECTSOUNDBUFFER pPrimary = nullptr;
    ASSERT_EQ(m_pDS->CreateSoundBuffer(&desc, &pPrimary, nullptr), DS_OK);
    WAVEFORMATEX f = Format(2, 16, 22050);
    EXPECT_EQ(pPrimary->SetFormat(&f), DS_OK);
    EXPECT_EQ(pPrimary->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    void* p1 = nullptr;
    DWORD n1 = 0;
    // Locking the primary buffer needs a higher cooperative level than the priority level set in
    // SetUp.
    EXPECT_EQ(pPrimary->Lock(0, 4, &p1, &n1, nullptr, nullptr, 0), DSERR_PRIOLEVELNEEDED);

    auto* p = Mono16(std::vector<int16_t>(10, 16000));
    p->Play(0, 0, DSBPLAY_LOOPING);
    // The primary buffer's volume scales the whole mix: -2000 is a tenth, so 16000 comes out as
    // 1600, although the playing buffer's own volume is unchanged.
    ASSERT_EQ(pPrimary->SetVolume(-2000), DS_OK);
    EXPECT_NEAR(Render(1)[0], 1600, 1);
    ASSERT_EQ(pPrimary->SetVolume(0), DS_OK);
    EXPECT_EQ(Render(1)[0], 16000);
    pPrimary->Release();

    DSCAPS caps{};
    caps.dwSize = sizeof(caps);
    EXPECT_EQ(m_pDS->GetCaps(&caps), DS_OK);
    // The size field tells the call how large the structure is, and 12 bytes is too short to hold
    // it.
    caps.dwSize = 12;
    EXPECT_EQ(m_pDS->GetCaps(&caps), DSERR_INVALIDPARAM);
}

TEST_F(Mixer, TheAudioThreadAndTheGameThreadCanWorkAtOnce)
{
    // The audio thread mixes while the game thread makes, plays, duplicates and
    // releases buffers; the sanitizers catch any use of a released buffer.
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        // 256 stereo frames need 512 samples.
        std::vector<int16_t> frames(512);
        while (!stop) MixerRender(frames.data(), 256);
    });
    std::vector<int16_t> samples = Tone(300.0, 8000, kMixerRate, 300);
    for (int i = 0; i < 300; ++i) {
        LPDIRECTSOUNDBUFFER p = MakeBuffer(m_pDS, Format(1, 16, kMixerRate), Bytes16(samples));
        LPDIRECTSOUNDBUFFER pDuplicate = nullptr;
        m_pDS->DuplicateSoundBuffer(p, &pDuplicate);
        // The original goes at once, so from here the duplicate alone keeps the samples alive
        // while the audio thread may be mixing.
        p->Release();
        // Runs from 11025 to 22088, so nearly every round needs resampling.
        pDuplicate->SetFrequency(DWORD(11025 + 37 * i));
        pDuplicate->Play(0, 0, i % 2 ? DSBPLAY_LOOPING : 0);
        pDuplicate->SetPan(i * 10 - 1500);
        // Released while it may still be playing, which is the moment the two threads are most
        // likely to collide.
        pDuplicate->Release();
    }
    // The mixing loop ends only on this flag, so it is set before the join.
    stop = true;
    audio.join();
}

// Without anyone to hear it the sound is pulled with no frames: nothing is mixed, but the game
// reads the same cursors and the same ends as after a mix. Each case plays a buffer through the
// same pulls twice, once mixed and once unmixed, and compares the state after every pull.
TEST_F(Mixer, PullsThatNobodyHearsMoveEveryCursorAndEndAsTheMixDoes)
{
    // The pulls are frame counts, made one after another within a single play, so a case can place
    // the end inside a pull, on its last frame or just after it.
    struct Case {
        const char* name;
        int channels, bits;
        uint32_t rate;       // the samples' own rate
        DWORD frequency;     // the playback rate (0: the samples' own)
        uint32_t frames;     // frames in the buffer
        bool looping;
        DWORD startByte;     // where play starts
        std::vector<int> pulls;
    };
    // In the last case the speed is 100 / 22050 of a frame, so 3 frames last 661.5 output frames:
    // after 220 + 441 = 661 the buffer still plays, and one more frame ends it. At the highest
    // frequency each output frame moves about 4.5 source frames, so a buffer of two wraps more
    // than once for every frame.
    const Case cases[] = {
        {"one-shot ends inside a pull", 1, 16, kMixerRate, 0, 1000, false, 0, {300, 600, 300, 50}},
        {"one-shot ends on a pull's last frame", 1, 16, kMixerRate, 0, 1000, false, 0, {400, 600, 10}},
        {"one-shot one frame short of its end", 1, 16, kMixerRate, 0, 1000, false, 0, {999, 1}},
        {"one-shot from the middle", 2, 8, kMixerRate, 0, 800, false, 400 * 2, {399, 2}},
        {"looping wraps many times in one pull", 1, 16, kMixerRate, 0, 7, true, 0, {1000, 3, 1}},
        {"looping, samples at 11025 Hz", 1, 8, 11025, 0, 333, true, 5, {17, 1000, 4000}},
        {"looping, faster than the output", 2, 16, 44100, 0, 1001, true, 0, {1, 2, 3, 5000}},
        {"an odd frequency: the fraction carries", 1, 16, kMixerRate, 17389, 5000, false, 0, {1, 7, 999, 3000, 3000}},
        {"the highest frequency on two frames", 1, 16, kMixerRate, DSBFREQUENCY_MAX, 2, true, 0, {1, 2, 50}},
        {"the highest frequency, one-shot", 1, 16, kMixerRate, DSBFREQUENCY_MAX, 9, false, 0, {1, 2, 50}},
        {"the lowest frequency", 1, 16, kMixerRate, DSBFREQUENCY_MIN, 3, false, 0, {220, 441, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bytes in one frame, which turns the frame count into the buffer's size.
        const int block = c.channels * c.bits / 8;
        std::vector<uint8_t> bytes(size_t(c.frames) * block);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 37 + 11);
        LPDIRECTSOUNDBUFFER p = MakeBuffer(m_pDS, Format(c.channels, c.bits, c.rate), bytes);
        ASSERT_NE(p, nullptr);
        m_buffers.push_back(p);
        if (c.frequency) ASSERT_EQ(p->SetFrequency(c.frequency), DS_OK);
        // The status and cursor after each pull, with the mixed pass in [0] and the unmixed one in
        // [1].
        std::vector<std::pair<DWORD, DWORD>> states[2];
        for (int unmixed = 0; unmixed < 2; ++unmixed) {
            // Both passes must start from the same place. Without the stop and the new position,
            // the second would go on from where a looping first pass had got to.
            ASSERT_EQ(p->Stop(), DS_OK);
            ASSERT_EQ(p->SetCurrentPosition(c.startByte), DS_OK);
            ASSERT_EQ(p->Play(0, 0, c.looping ? DSBPLAY_LOOPING : 0), DS_OK);
            for (int n : c.pulls) {
                // Null frames mean that nobody is listening: the buffers move on but nothing is
                // written.
                if (unmixed) MixerRender(nullptr, n);
                else Render(n);
                DWORD status = 0;
                ASSERT_EQ(p->GetStatus(&status), DS_OK);
                states[unmixed].push_back({status, PlayCursor(p)});
            }
        }
        // Whole lists are compared, so the two passes must agree after every pull and not just at
        // the end.
        EXPECT_EQ(states[1], states[0]);
    }
}
