// Reference pictures of the engine tests: a surface is turned into 24-bit BMP bytes and
// compared exactly with tests/engine/ref/<name>.bmp; KOLVANE_UPDATE_REFS=1 rewrites it.
#pragma once

#include "ReferencePicture.h"
#include "win/ddlayer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// The surface's pixels as 0x00RRGGBB rows; empty when it cannot be read.
inline kvtest::Picture SurfacePicture(IDirectDrawSurface* pSurface)
{
    kvtest::Picture picture;
    KvSurfaceMemory mem;
    // An empty picture is the sign of failure; SurfaceToBmp passes it on as empty bytes, and
    // ExpectMatchesReference fails on those.
    if (!KvGetSurfaceMemory(pSurface, &mem))
        return picture;
    picture.width = int(mem.dwWidth);
    picture.height = int(mem.dwHeight);
    picture.pixels.resize(static_cast<size_t>(mem.dwWidth) * mem.dwHeight);
    // The target pitch equals the width, so rows follow without gaps and pixel (x, y) is at y *
    // width + x.
    KvConvertTo32(mem.pBits, mem.lPitch, mem.format, nullptr, mem.dwWidth, mem.dwHeight, picture.pixels.data(),
                  static_cast<LONG>(mem.dwWidth));
    // The top byte carries no colour and is cleared so that it cannot affect a comparison.
    for (uint32_t& p : picture.pixels)
        p &= 0xFFFFFF;
    return picture;
}

inline std::vector<uint8_t> SurfaceToBmp(IDirectDrawSurface* pSurface)
{
    const kvtest::Picture picture = SurfacePicture(pSurface);
    if (picture.pixels.empty())
        return {};
    const std::vector<uint32_t>& rgb = picture.pixels;
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15, rounded up to 16.
    const uint32_t w = uint32_t(picture.width), h = uint32_t(picture.height), pitch = (w * 3 + 3) & ~3u;
    std::vector<uint8_t> out;
    auto put16 = [&](uint32_t v) { out.push_back(uint8_t(v)); out.push_back(uint8_t(v >> 8)); };
    auto put32 = [&](uint32_t v) { put16(v & 0xFFFF); put16(v >> 16); };
    out.push_back('B');
    out.push_back('M');
    // File size: 54 bytes of headers and the padded rows. The header depends only on the picture's
    // size, so equal pictures give equal bytes.
    put32(54 + pitch * h);
    put32(0);
    put32(54);
    put32(40);
    put32(w);
    put32(h);
    put16(1);
    put16(24);
    put32(0);
    put32(pitch * h);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    // A positive height in the header means bottom row first. The decrement inside the test lets
    // the unsigned counter reach row 0 and stop.
    for (uint32_t y = h; y-- > 0;) {
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t p = rgb[static_cast<size_t>(y) * w + x];
            out.push_back(uint8_t(p));
            out.push_back(uint8_t(p >> 8));
            out.push_back(uint8_t(p >> 16));
        }
        for (uint32_t k = w * 3; k < pitch; ++k)
            out.push_back(0);
    }
    return out;
}

// A failed ASSERT here leaves only this function; the calling test runs on.
inline void ExpectMatchesReference(IDirectDrawSurface* pSurface, const std::string& name)
{
    const std::vector<uint8_t> got = SurfaceToBmp(pSurface);
    ASSERT_FALSE(got.empty());
    const std::string path = std::string(KV_ENGINE_TEST_DIR) + "/ref/" + name + ".bmp";
    const char* update = std::getenv("KOLVANE_UPDATE_REFS");
    // Only the exact value "1" rewrites the reference, and then nothing is compared, so that run
    // says nothing about the picture.
    if (update && std::string(update) == "1") {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(got.data()), got.size());
        return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << "no reference picture " << path << " (run with KOLVANE_UPDATE_REFS=1 to make it)";
    const std::vector<uint8_t> want((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Comparing to a bool keeps the test library from printing both byte arrays.
    EXPECT_TRUE(got == want) << "the picture differs from " << path;
}
