// A tiny writer of uncompressed AVI movies: one video stream of 24-bit frames
// stored bottom-up as device-independent bitmaps, with an index.
#pragma once

#include <cstdint>
#include <vector>

namespace avimake {

struct Frame {
    // width x height pixels, top row first, each pixel R, G, B.
    std::vector<uint8_t> rgb;
};

// The frames follow one another at `rate` frames every `scale` seconds.
std::vector<uint8_t> WriteAvi(uint32_t width, uint32_t height, uint32_t rate, const std::vector<Frame>& frames,
                              uint32_t scale = 1);

} // namespace avimake
