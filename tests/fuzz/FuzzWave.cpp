// libFuzzer entry: every input is a music loop's timing text followed by its wave (the
// text is everything before the first "RIFF"). The wave goes through the platform's wave
// reader and the game's sound reader; both, as the two files of a segment in the music
// folder, go through the music player's loop loader.
#include "FuzzScratch.h"
#include "MusicLoop.h"
#include "WaveImage.h"
#include "shell/RegisteredSounds.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static fuzzscratch::Folder s_folder("kvwavefuzz");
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

    // The names differ in case from the segment's, as they may in a music folder.
    fuzzscratch::WriteFile(s_folder.Path("Loop.WAV"), wave, waveSize);
    fuzzscratch::WriteFile(s_folder.Path("loop.Txt"), data, textSize);
    bool bMissing = false;
    if (auto pLoop = LoadMusicLoop(s_folder.Path(), "LOOP.sgt", &bMissing, &error)) {
        if (pLoop->samples.size() != size_t(pLoop->nFrames) * 2) std::abort();
        pLoop->BeatFrames();
        pLoop->MeasureFrames();
    }
    return 0;
}
