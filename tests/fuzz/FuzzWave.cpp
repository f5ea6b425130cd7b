// libFuzzer entry: every input is a music loop's timing text followed by its wave (the
// text is everything before the first "RIFF"). The wave goes through the platform's
// wave reader, the game's sound reader and, with the timing read, the music loop maker.
#include "MusicLoop.h"
#include "WaveImage.h"
#include "shell/RegisteredSounds.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const void* riff = size >= 4 ? memmem(data, size, "RIFF", 4) : nullptr;
    const size_t textSize = riff ? size_t(static_cast<const uint8_t*>(riff) - data) : size;
    const uint8_t* wave = data + textSize;
    const size_t waveSize = size - textSize;

    std::string error;
    WaveImage image;
    ParseWaveImage(data, size, &image, &error);

    const WAVEFORMATEX* pFormat = nullptr;
    const uint8_t* pSamples = nullptr;
    uint32_t dwBytes = 0;
    ParseWaveData(wave, waveSize, &pFormat, &pSamples, &dwBytes);

    MusicLoopTiming timing;
    if (!ParseMusicLoopTiming(std::string(reinterpret_cast<const char*>(data), textSize), &timing, &error))
        timing = MusicLoopTiming();
    MusicLoop loop;
    if (MakeMusicLoop(wave, waveSize, timing, &loop, &error)) {
        loop.BeatFrames();
        loop.MeasureFrames();
    }
    return 0;
}
