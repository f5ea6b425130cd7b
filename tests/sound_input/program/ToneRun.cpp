// A headless run that plays two known tones through the platform, for the test
// that reads back the sound the backend wrote:
//   left:  441 Hz, peak 8000, one second, then nothing;
//   right: 735 Hz, peak 4000 at -6 dB, looping, the whole run.
// The run lasts 1.5 seconds of the clock, in main-loop passes of 10 ms.
#include "win/dsound.h"
#include "win/platform.h"
#include "win/windows.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

LPDIRECTSOUNDBUFFER Tone(LPDIRECTSOUND pDS, double hz, double peak, uint32_t frames)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 1;
    f.nSamplesPerSec = kMixerRate;
    f.nBlockAlign = 2;
    f.nAvgBytesPerSec = kMixerRate * 2;
    f.wBitsPerSample = 16;
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DSBCAPS_STATIC | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLPAN | DSBCAPS_CTRLVOLUME;
    desc.dwBufferBytes = frames * 2;
    desc.lpwfxFormat = &f;
    LPDIRECTSOUNDBUFFER p = nullptr;
    if (pDS->CreateSoundBuffer(&desc, &p, nullptr) != DS_OK) return nullptr;
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD n1 = 0, n2 = 0;
    if (p->Lock(0, desc.dwBufferBytes, &p1, &n1, &p2, &n2, 0) != DS_OK) return nullptr;
    for (uint32_t i = 0; i < frames; ++i) {
        int16_t v = int16_t(std::lround(peak * std::sin(2.0 * std::numbers::pi * hz * double(i) / kMixerRate)));
        std::memcpy(static_cast<uint8_t*>(p1) + 2 * i, &v, 2);
    }
    p->Unlock(p1, n1, p2, n2);
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    std::string error;
    if (!PlatformStartup(argc, argv, &error)) {
        std::fprintf(stderr, "tone run: %s\n", error.c_str());
        return 2;
    }
    LPDIRECTSOUND pDS = nullptr;
    if (DirectSoundCreate(nullptr, &pDS, nullptr) != DS_OK) return 3;
    pDS->SetCooperativeLevel(nullptr, DSSCL_PRIORITY);
    LPDIRECTSOUNDBUFFER pLeft = Tone(pDS, 441.0, 8000.0, kMixerRate);
    LPDIRECTSOUNDBUFFER pRight = Tone(pDS, 735.0, 4000.0, 2100);
    if (!pLeft || !pRight) return 4;
    pLeft->SetPan(DSBPAN_LEFT);
    pLeft->Play(0, 0, 0);
    pRight->SetPan(DSBPAN_RIGHT);
    pRight->SetVolume(-600);
    pRight->Play(0, 0, DSBPLAY_LOOPING);
    for (int pass = 0; pass < 150; ++pass) {
        PlatformAdvanceClock(10);
        PlatformPumpEvents();
    }
    pLeft->Release();
    pRight->Release();
    pDS->Release();
    PlatformShutdown();
    std::printf("tone run: done\n");
    return 0;
}
