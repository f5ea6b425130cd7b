// Mixing 32 playing buffers into 22050 Hz stereo. The counter "realtime_factor"
// says how many seconds of sound one second of the machine mixes.
#include "win/dsound.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

// Times how fast MixerRender mixes 32 looping DirectSound buffers of one second each. MakeTone
// fills a buffer with a sine and hands its reference to the caller, or returns null when the
// buffer cannot be created. The benchmark varies format, volume, pan and pitch by index and starts
// every buffer before the timed loop. MixerRender is given no list of buffers, so they must
// already be playing when it is called; they are released after the loop, ahead of the device.
LPDIRECTSOUNDBUFFER MakeTone(LPDIRECTSOUND pDS, int channels, int bits, uint32_t rate, double hz)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = WORD(channels);
    f.nSamplesPerSec = rate;
    f.nBlockAlign = WORD(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    f.wBitsPerSample = WORD(bits);
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = rate * f.nBlockAlign;  // one second
    desc.lpwfxFormat = &f;
    LPDIRECTSOUNDBUFFER p = nullptr;
    if (pDS->CreateSoundBuffer(&desc, &p, nullptr) != DS_OK) return nullptr;
    void* p1 = nullptr;
    DWORD n1 = 0;
    p->Lock(0, desc.dwBufferBytes, &p1, &n1, nullptr, nullptr, 0);
    auto* bytes = static_cast<uint8_t*>(p1);
    for (uint32_t i = 0; i < rate; ++i) {
        // The callers pass whole numbers of hertz, so whole cycles fill the second and the loop
        // joins without a jump.
        double s = std::sin(2.0 * std::numbers::pi * hz * double(i) / double(rate));
        for (int c = 0; c < channels; ++c) {
            // 8-bit PCM is unsigned with silence at 128, 16-bit PCM is signed around 0.
            if (bits == 8) {
                *bytes++ = uint8_t(128 + std::lround(60.0 * s));
            } else {
                int16_t v = int16_t(std::lround(3000.0 * s));
                std::memcpy(bytes, &v, 2);
                bytes += 2;
            }
        }
    }
    p->Unlock(p1, n1, nullptr, 0);
    return p;
}

void BM_Mix32Buffers(benchmark::State& state)
{
    LPDIRECTSOUND pDS = nullptr;
    DirectSoundCreate(nullptr, &pDS, nullptr);
    std::vector<LPDIRECTSOUNDBUFFER> buffers;
    // The kinds the game plays: 22050 and 11025 Hz, mono and stereo, 8 and 16 bits,
    // with changed pitch, volume and pan.
    for (int i = 0; i < 32; ++i) {
        // 8 bits need i % 4 == 3, so they come in stereo only: i = 3 gives 11025 Hz, stereo, 290
        // Hz tone.
        LPDIRECTSOUNDBUFFER p = MakeTone(pDS, 1 + i % 2, i % 4 == 3 ? 8 : 16, i % 3 ? 22050 : 11025, 200.0 + 30 * i);
        p->SetVolume(-100 * i);
        // Runs from -9000 to 9600, inside DirectSound's limits of -10000 and 10000.
        p->SetPan(i * 600 - 9000);
        if (i % 4 == 0) p->SetFrequency(DWORD(11025 + 800 * i));
        p->Play(0, 0, DSBPLAY_LOOPING);
        buffers.push_back(p);
    }
    const int frames = int(state.range(0));
    std::vector<int16_t> out(size_t(frames) * 2);
    for (auto _ : state) {
        MixerRender(out.data(), frames);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["realtime_factor"] =
        benchmark::Counter(double(state.iterations()) * frames / kMixerRate, benchmark::Counter::kIsRate);
    for (auto* p : buffers) p->Release();
    pDS->Release();
}

} // namespace

BENCHMARK(BM_Mix32Buffers)->Arg(512)->Arg(2048);
