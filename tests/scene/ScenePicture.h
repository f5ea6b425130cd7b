// Exact comparison of rendered pictures: the back buffer (5-6-5, each channel widened by
// repeating its top bits) against tests/scene/ref/NAME.png (see ReferencePicture.h).
#pragma once

#include "ReferencePicture.h"

#include "win/ddlayer.h"
#include "win/ddraw.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

inline kvtest::Picture ScenePictureOf(IDirectDrawSurface* s)
{
    kvtest::Picture picture;
    KvSurfaceMemory m;
    if (!KvGetSurfaceMemory(s, &m))
        return picture;
    picture.width = int(m.dwWidth);
    picture.height = int(m.dwHeight);
    picture.pixels.reserve(size_t(m.dwWidth) * m.dwHeight);
    for (uint32_t y = 0; y < m.dwHeight; ++y) {
        const uint8_t* src = m.pBits + intptr_t(y) * m.lPitch;
        for (uint32_t x = 0; x < m.dwWidth; ++x) {
            const uint32_t p = uint32_t(src[2 * x]) | uint32_t(src[2 * x + 1]) << 8;
            const uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
            picture.pixels.push_back((r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2));
        }
    }
    return picture;
}

// The checksum the scene's pictures were once kept as: FNV-1a of a 24-bit BMP whose header
// left the image size and resolution at zero.
inline std::string ScenePictureChecksum(const kvtest::Picture& picture)
{
    std::string bmp = kvtest::BmpFileBytes(picture);
    if (bmp.size() < 54)
        return {};
    bmp.replace(34, 12, 12, '\0');
    return kvtest::Fnv1aHex(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size());
}

inline void ExpectScenePicture(const std::string& name, IDirectDrawSurface* s)
{
    const char* root = std::getenv("KOLVANE_TEST_DATA");
    ASSERT_NE(nullptr, root);
    kvtest::ExpectReferencePicture(std::string(root) + "/scene/ref", name, ScenePictureOf(s), ScenePictureChecksum);
}
