#include "ProgramRunner.h"

#include "BackendImpl.h"
#include "dsound/WaveImage.h"
#include "win/backend.h"
#include "win/dsound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <cstdlib>
#include <numbers>

namespace {

int RisingZeroCrossings(const std::vector<int16_t>& samples, size_t from, size_t to)
{
    int n = 0;
    for (size_t i = from + 1; i < to; ++i)
        if (samples[i - 1] < 0 && samples[i] >= 0) ++n;
    return n;
}

} // namespace

TEST(HeadlessSound, TwoKnownTonesReachTheSoundFileExactly)
{
    ProgramRunOptions options;
    options.program = KOLVANE_TONE_RUN;
    options.soundOut = "sound.wav";
    ProgramRun run = RunProgram(options);
    ASSERT_FALSE(run.timedOut);
    ASSERT_EQ(run.status, 0) << run.err;

    std::string file = run.ReadFile("sound.wav");
    WaveImage wave;
    std::string error;
    ASSERT_TRUE(ParseWaveImage(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &wave, &error)) << error;
    ASSERT_EQ(wave.format.nRate, uint32_t(kMixerRate));
    ASSERT_EQ(wave.format.nChannels, 2);
    ASSERT_EQ(wave.format.nBytesPerSample, 2);
    const size_t frames = wave.nDataBytes / 4;
    ASSERT_GE(frames, size_t(kMixerRate) * 3 / 2 - 441);  // 1.5 s, less at most the first pass

    std::vector<int16_t> left(frames), right(frames);
    for (size_t i = 0; i < frames; ++i) {
        const uint8_t* p = wave.pData + 4 * i;
        left[i] = int16_t(uint16_t(p[0] | p[1] << 8));
        right[i] = int16_t(uint16_t(p[2] | p[3] << 8));
    }

    // Left: the 441 Hz tone at full volume, sample for sample, for one second; then silence.
    for (size_t i = 0; i < size_t(kMixerRate); ++i) {
        int16_t expected = int16_t(std::lround(8000.0 * std::sin(2.0 * std::numbers::pi * 441.0 * double(i) / kMixerRate)));
        ASSERT_EQ(left[i], expected) << "frame " << i;
    }
    for (size_t i = kMixerRate; i < frames; ++i) ASSERT_EQ(left[i], 0) << "frame " << i;
    // A period is 50 frames: rising through zero at frames 50, 100, ... 22000.
    EXPECT_EQ(RisingZeroCrossings(left, 0, kMixerRate), 440);

    // Right: 735 Hz all through, its peak 6 dB down.
    int16_t peak = 0;
    for (int16_t s : right) peak = std::max<int16_t>(peak, int16_t(std::abs(s)));
    // The loudest sample of a 30-frame period is 4000 x sin(84 degrees) = 3978.
    double sourcePeak = std::round(4000.0 * std::sin(2.0 * std::numbers::pi * 7.0 / 30.0));
    EXPECT_NEAR(peak, sourcePeak * std::pow(10.0, -600 / 2000.0), 1.0);
    // A period is 30 frames: rising through zero at frames 30, 60, ... 22020.
    EXPECT_EQ(RisingZeroCrossings(right, 0, kMixerRate), 734);
}

namespace {

uint64_t s_nPulled = 0;
uint64_t s_nPulledWithFrames = 0;
void CountFrames(int16_t* frames, int frameCount, void*)
{
    if (frames) {
        std::fill(frames, frames + 2 * frameCount, int16_t(0));
        s_nPulledWithFrames += uint64_t(frameCount);
    }
    s_nPulled += uint64_t(frameCount);
}

} // namespace

TEST(HeadlessSound, AClockSetBackGoesOnPullingTheSound)
{
    // A scripted run that plays its match again sets the virtual clock back: the sound goes on
    // as the clock advances from there, so that a buffer started then ends by its length.
    std::unique_ptr<kv::BackendImpl> backend(kv::CreateHeadlessBackend(""));
    ASSERT_TRUE(backend->Start());
    s_nPulled = s_nPulledWithFrames = 0;
    BackendSetAudioSource(&CountFrames, nullptr);
    backend->Pump(1000);
    backend->Pump(5000);
    EXPECT_EQ(s_nPulled, 4u * kMixerRate);
    backend->Pump(3000);  // set back by two seconds, to after the start
    EXPECT_EQ(s_nPulled, 4u * kMixerRate);
    backend->Pump(4000);
    EXPECT_EQ(s_nPulled, 5u * kMixerRate);
    backend->Pump(500);  // and to before the start
    backend->Pump(1000);
    EXPECT_EQ(s_nPulled, 5u * kMixerRate + kMixerRate / 2);
    // Without a sound file nobody hears the sound: it is pulled with no frames to mix into.
    EXPECT_EQ(s_nPulledWithFrames, 0u);
    // The mixer is the program's source again.
    BackendSetAudioSource([](int16_t* frames, int frameCount, void*) { MixerRender(frames, frameCount); }, nullptr);
    backend->Shutdown();
}
