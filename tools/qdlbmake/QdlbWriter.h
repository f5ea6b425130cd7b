// Writes packed bitmaps ("QDLB"): several frames of one size sharing one 8-bit palette, each
// with its display time in milliseconds. Used by qdlbmake for the starter advert and by the
// tests for their pictures.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace qdlb {

struct Picture {
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    uint32_t dwValue = 0;
    // Transparent colour: a palette index, or 0xFFFFFFFF for none.
    uint32_t dwKey = 0xFFFFFFFFu;
    // Up to 256 colours as red, green, blue; the rest of the palette is black.
    std::vector<std::array<uint8_t, 3>> palette;
    std::vector<uint32_t> times;
    // Each frame: width x height palette indices, top row first.
    std::vector<std::vector<uint8_t>> frames;
};

inline void PutWord(std::vector<uint8_t>* pOut, uint32_t dw)
{
    for (int i = 0; i < 4; ++i) pOut->push_back(uint8_t(dw >> (8 * i)));
}

// The file's bytes; the frame count written is the picture's unless nFrameCountOverride >= 0.
inline std::vector<uint8_t> Encode(const Picture& picture, int32_t nFrameCountOverride = -1)
{
    const uint32_t dwPitch = (uint32_t(picture.nWidth) + 3) & ~3u;
    const uint32_t dwFrameBytes = dwPitch * uint32_t(picture.nHeight);
    std::vector<uint8_t> out;
    out.insert(out.end(), {'Q', 'D', 'L', 'B'});
    PutWord(&out, picture.dwValue);
    PutWord(&out, uint32_t(nFrameCountOverride >= 0 ? nFrameCountOverride : int32_t(picture.frames.size())));
    PutWord(&out, picture.dwKey);
    // The 40-byte bitmap header: 8 bits, uncompressed.
    PutWord(&out, 40);
    PutWord(&out, uint32_t(picture.nWidth));
    PutWord(&out, uint32_t(picture.nHeight));
    out.push_back(1);
    out.push_back(0);
    out.push_back(8);
    out.push_back(0);
    PutWord(&out, 0);
    PutWord(&out, dwFrameBytes);
    for (int i = 0; i < 4; ++i) PutWord(&out, 0);
    for (size_t i = 0; i < 256; ++i) {
        const std::array<uint8_t, 3> c = i < picture.palette.size() ? picture.palette[i] : std::array<uint8_t, 3>{};
        out.insert(out.end(), {c[0], c[1], c[2], 0});
    }
    for (size_t f = 0; f < picture.frames.size(); ++f) PutWord(&out, f < picture.times.size() ? picture.times[f] : 0);
    for (const std::vector<uint8_t>& frame : picture.frames)
        for (int32_t y = 0; y < picture.nHeight; ++y) {
            for (uint32_t x = 0; x < dwPitch; ++x) {
                const size_t at = size_t(y) * size_t(picture.nWidth) + x;
                out.push_back(x < uint32_t(picture.nWidth) && at < frame.size() ? frame[at] : 0);
            }
        }
    return out;
}

// The starter advert: 472 x 64, three frames of 400, 400 and 800 ms. A light sweeps over three
// panels in turn; index 0 (black) is transparent.
inline Picture StarterAdvert()
{
    Picture picture;
    picture.nWidth = 472;
    picture.nHeight = 64;
    picture.dwKey = 0;
    picture.palette = {{0, 0, 0}, {24, 40, 72}, {200, 160, 40}, {240, 240, 220}, {60, 90, 150}, {120, 20, 20}};
    picture.times = {400, 400, 800};
    for (int f = 0; f < 3; ++f) {
        std::vector<uint8_t> pixels(size_t(picture.nWidth) * picture.nHeight, 0);
        for (int y = 0; y < picture.nHeight; ++y)
            for (int x = 0; x < picture.nWidth; ++x) {
                uint8_t c = 1;
                // A frame of gold around the whole banner, the corners left out (transparent).
                const bool bCorner = (x < 4 || x >= picture.nWidth - 4) && (y < 4 || y >= picture.nHeight - 4);
                if (bCorner)
                    c = 0;
                else if (x < 4 || x >= picture.nWidth - 4 || y < 4 || y >= picture.nHeight - 4)
                    c = 2;
                else {
                    // Three panels; the lit one is this frame's.
                    const int panel = (x - 4) * 3 / (picture.nWidth - 8);
                    const int px = (x - 4) - panel * (picture.nWidth - 8) / 3;
                    const bool bEdge = px < 6;
                    if (bEdge) c = 0;
                    else if (panel == f) c = ((x + y) / 8) % 2 ? 3 : 4;
                    else c = (y > 24 && y < 40 && px > 30 && px < 120) ? 5 : 1;
                }
                pixels[size_t(y) * picture.nWidth + x] = c;
            }
        picture.frames.push_back(std::move(pixels));
    }
    return picture;
}

} // namespace qdlb
