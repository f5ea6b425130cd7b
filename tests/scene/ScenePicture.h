// Exact comparison of rendered pictures: the back buffer (5-6-5) as a 24-bit BMP whose
// FNV-1a checksum is kept in tests/scene/ref/NAME.fnv. KOLVANE_UPDATE_REFS=1 rewrites the
// checksum and writes NAME.bmp into the working folder to look at.
#pragma once

#include "win/ddlayer.h"
#include "win/ddraw.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

inline std::vector<uint8_t> SurfaceToBmp24(IDirectDrawSurface* s)
{
    KvSurfaceMemory m;
    if (!KvGetSurfaceMemory(s, &m))
        return {};
    const uint32_t w = m.dwWidth, h = m.dwHeight;
    const uint32_t row = (w * 3 + 3) & ~3u;
    std::vector<uint8_t> out(54 + size_t(row) * h, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, uint32_t(out.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    out[26] = 1;
    out[28] = 24;
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* src = m.pBits + intptr_t(y) * m.lPitch;
        uint8_t* dst = out.data() + 54 + size_t(h - 1 - y) * row;
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t p = uint32_t(src[2 * x]) | uint32_t(src[2 * x + 1]) << 8;
            const uint32_t r = (p >> 11) & 31, g = (p >> 5) & 63, b = p & 31;
            dst[3 * x] = uint8_t(b << 3 | b >> 2);
            dst[3 * x + 1] = uint8_t(g << 2 | g >> 4);
            dst[3 * x + 2] = uint8_t(r << 3 | r >> 2);
        }
    }
    return out;
}

inline void ExpectScenePicture(const std::string& name, IDirectDrawSurface* s)
{
    const std::vector<uint8_t> bmp = SurfaceToBmp24(s);
    ASSERT_FALSE(bmp.empty());
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bmp) {
        h ^= b;
        h *= 1099511628211ull;
    }
    char hash[32];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(h));
    const char* root = std::getenv("KOLVANE_TEST_DATA");
    ASSERT_NE(nullptr, root);
    const std::string ref = std::string(root) + "/scene/ref/" + name + ".fnv";
    const char* update = std::getenv("KOLVANE_UPDATE_REFS");
    if (update && std::string(update) == "1") {
        std::ofstream(ref) << hash << "\n";
        std::ofstream(name + ".bmp", std::ios::binary).write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
        return;
    }
    std::ifstream in(ref);
    std::string want;
    in >> want;
    if (want != hash) {
        std::ofstream(name + ".actual.bmp", std::ios::binary)
            .write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
        ADD_FAILURE() << "picture " << name << " differs from " << ref << " (this run's picture: " << name
                      << ".actual.bmp; KOLVANE_UPDATE_REFS=1 rewrites the checksum)";
    }
}
