// The arena texture the lobby tests hand to the game: 16-pixel squares of magenta and green on
// 64 x 64, colours the stadium's own crowd, boards and concrete never have, and a count of the
// pixels of a picture that show them lit.
#pragma once

#include "ReferencePicture.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace kvtest {

constexpr uint32_t kArenaMagenta = 0xF000F0u, kArenaGreen = 0x00E000u;

inline Picture ArenaTexturePicture()
{
    Picture picture;
    picture.width = picture.height = 64;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) picture.pixels.push_back((x / 16 + y / 16) % 2 ? kArenaMagenta : kArenaGreen);
    return picture;
}

// The texture as the BMP file the lobby server sends.
inline std::string ArenaTextureBytes() { return BmpFileBytes(ArenaTexturePicture()); }

struct ArenaColourCount {
    size_t nMagenta = 0, nGreen = 0;
};
inline ArenaColourCount CountArenaColours(const Picture& picture)
{
    ArenaColourCount count;
    for (uint32_t px : picture.pixels) {
        const int r = int(px >> 16 & 0xFF), g = int(px >> 8 & 0xFF), b = int(px & 0xFF);
        count.nMagenta += r > 150 && b > 150 && g < 60;
        count.nGreen += g > 150 && r < 60 && b < 60;
    }
    return count;
}

} // namespace kvtest
