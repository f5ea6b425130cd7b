// Exact picture comparison for the renderer's tests: a picture is turned into a
// small 24-bit BMP and compared byte for byte with the reference kept in
// tests/d3d/ref. KOLVANE_UPDATE_REFS=1 rewrites the references instead.
#pragma once

#include "SoftRaster.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Turns a surface of any listed pixel format into a 24-bit BMP held in memory, and checks such a
// picture against a stored reference. The comparison works on the whole encoded file, so the
// encoder must give the same bytes for the same colours every time. The environment decides
// whether the second step compares or rewrites the reference.
inline std::vector<uint8_t> PictureToBmp(const uint8_t* pBits, int32_t pitch, int32_t width, int32_t height,
                                         kvd3d::PixelFormat format)
{
    const int bpp = kvd3d::BytesPerPixel(format);
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
    const uint32_t rowBytes = (uint32_t(width) * 3 + 3) & ~3u;
    const uint32_t imageBytes = rowBytes * uint32_t(height);
    // Zero filling also settles the row padding and the unset header fields, which the byte
    // comparison includes.
    std::vector<uint8_t> out(54 + imageBytes, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
    };
    out[0] = 'B';
    out[1] = 'M';
    put32(2, uint32_t(out.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(width));
    put32(22, uint32_t(height));
    out[26] = 1;
    out[28] = 24;
    put32(34, imageBytes);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = pBits + intptr_t(y) * pitch;
        // A positive height in the header means bottom-up rows, so row 0 goes last in the file.
        uint8_t* dst = out.data() + 54 + size_t(height - 1 - y) * rowBytes;
        for (int32_t x = 0; x < width; ++x) {
            uint32_t raw = 0;
            for (int i = 0; i < bpp; ++i) raw |= uint32_t(row[x * bpp + i]) << (8 * i);
            uint32_t argb = kvd3d::DecodePixel(format, raw);
            // Stored blue, green, red. Alpha is dropped, so pictures differing only in alpha
            // compare equal.
            dst[x * 3] = uint8_t(argb);
            dst[x * 3 + 1] = uint8_t(argb >> 8);
            dst[x * 3 + 2] = uint8_t(argb >> 16);
        }
    }
    return out;
}

// The ASSERT macros need a void function and leave only this one; the calling test carries on
// after a failure.
inline void ExpectPicture(const std::string& name, const uint8_t* pBits, int32_t pitch, int32_t width,
                          int32_t height, kvd3d::PixelFormat format)
{
    std::vector<uint8_t> bmp = PictureToBmp(pBits, pitch, width, height, format);
    const char* root = std::getenv("KOLVANE_TEST_DATA");
    ASSERT_NE(root, nullptr) << "KOLVANE_TEST_DATA is not set";
    std::filesystem::path path = std::filesystem::path(root) / "d3d" / "ref" / (name + ".bmp");
    const char* update = std::getenv("KOLVANE_UPDATE_REFS");
    if (update && std::string(update) == "1") {
        // Update mode returns before comparing, so it cannot report a difference.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
        return;
    }
    std::ifstream f(path, std::ios::binary);
    ASSERT_TRUE(f.good()) << "no reference picture " << path << " (run with KOLVANE_UPDATE_REFS=1)";
    std::vector<uint8_t> ref((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (ref != bmp) {
        std::filesystem::path actual = std::filesystem::temp_directory_path() / (name + ".actual.bmp");
        std::ofstream a(actual, std::ios::binary);
        a.write(reinterpret_cast<const char*>(bmp.data()), std::streamsize(bmp.size()));
        ADD_FAILURE() << "picture " << name << " differs from " << path << "; this run's picture: " << actual;
    }
}
