// Reading of RIFF WAVE images for the platform's own use (the music player's wave
// loops). Every length in the image is checked against the image's size.
#pragma once

#include "Mixer.h"

#include <cstddef>
#include <cstdint>
#include <string>

struct WaveImage {
    SampleFormat format;
    const uint8_t* pData = nullptr;  // points into the image
    uint32_t nDataBytes = 0;         // whole frames only
};

// Finds the "fmt " and "data" blocks (in any order, other blocks skipped). A file
// that is not RIFF WAVE, lacks either block, has a "fmt " block shorter than 14
// bytes, a block that claims more bytes than the image holds, a format the mixer
// cannot play or no whole frame of samples is refused with *pError saying why.
bool ParseWaveImage(const uint8_t* image, size_t size, WaveImage* pOut, std::string* pError);
