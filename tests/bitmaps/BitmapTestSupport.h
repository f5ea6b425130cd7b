// Small helpers for the bitmap tests: owned views, raw BMP bytes, temporary folders.
#pragma once

#include "bmpconv.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace bmptest {

// A view that frees itself.
struct OwnedView {
    SurfaceDib view;
    OwnedView() = default;
    explicit OwnedView(SurfaceDib v) : view(v) {}
    OwnedView(LONG w, LONG h, int bits, DWORD r = 0, DWORD g = 0, DWORD b = 0) : view(CreateBitmapView(w, h, bits, r, g, b)) {}
    ~OwnedView() { view.Free(); }
    OwnedView(const OwnedView&) = delete;
    OwnedView& operator=(const OwnedView&) = delete;
    SurfaceDib* operator->() { return &view; }
    BYTE* Row(LONG y) { return static_cast<BYTE*>(view.pvBits) + size_t(y) * size_t(view.lPitch); }
    WORD Get16(LONG x, LONG y) { WORD w; std::memcpy(&w, Row(y) + 2 * x, 2); return w; }
    void Set16(LONG x, LONG y, WORD w) { std::memcpy(Row(y) + 2 * x, &w, 2); }
    DWORD Get32(LONG x, LONG y) { DWORD d; std::memcpy(&d, Row(y) + 4 * x, 4); return d; }
    void Set32(LONG x, LONG y, DWORD d) { std::memcpy(Row(y) + 4 * x, &d, 4); }
    // 8-8-8 texel as 0xRRGGBB.
    DWORD Get24(LONG x, LONG y) { BYTE* p = Row(y) + 3 * x; return DWORD(p[2]) << 16 | DWORD(p[1]) << 8 | p[0]; }
    void Set24(LONG x, LONG y, DWORD c) { BYTE* p = Row(y) + 3 * x; p[0] = BYTE(c); p[1] = BYTE(c >> 8); p[2] = BYTE(c >> 16); }
};

// Masks of the 16-bit layouts.
constexpr DWORD k555[3] = {0x7C00, 0x03E0, 0x001F};
constexpr DWORD k565[3] = {0xF800, 0x07E0, 0x001F};
constexpr DWORD k4444[3] = {0x0F00, 0x00F0, 0x000F};

inline SurfaceDib MakeLayout(PixelLayout layout, LONG w, LONG h)
{
    switch (layout) {
    case PixelLayout::L555: return CreateBitmapView(w, h, 16, k555[0], k555[1], k555[2]);
    case PixelLayout::L565: return CreateBitmapView(w, h, 16, k565[0], k565[1], k565[2]);
    case PixelLayout::L4444: return CreateBitmapView(w, h, 16, k4444[0], k4444[1], k4444[2]);
    case PixelLayout::L888: return CreateBitmapView(w, h, 24);
    case PixelLayout::L8888: return CreateBitmapView(w, h, 32);
    default: return CreateBitmapView(w, h, 8);
    }
}

// Raw BMP bytes built field by field, so tests can damage any of them.
struct BmpBytes {
    std::vector<uint8_t> bytes;
    void U16(uint16_t v) { bytes.push_back(uint8_t(v)); bytes.push_back(uint8_t(v >> 8)); }
    void U32(uint32_t v) { for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i))); }
    void Put32(size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) bytes[at + i] = uint8_t(v >> (8 * i)); }
    void Put16(size_t at, uint16_t v) { bytes[at] = uint8_t(v); bytes[at + 1] = uint8_t(v >> 8); }
};

// A well-formed uncompressed BMP: bit count, size, colour words and a pixel block of the
// natural padded size filled with a counting pattern.
inline BmpBytes MakeBmp(int32_t width, int32_t height, int bits, uint32_t compression = 0, uint32_t colourWords = ~0u)
{
    if (colourWords == ~0u) colourWords = bits < 16 ? (1u << bits) : (compression == 3 ? 3 : 0);
    uint32_t rows = uint32_t(height < 0 ? -height : height);
    uint32_t padded = ((uint32_t(bits) * uint32_t(width) + 7) / 8 + 3) & ~3u;
    uint32_t off = 54 + 4 * colourWords;
    BmpBytes b;
    b.U16(0x4D42);
    b.U32(off + padded * rows);
    b.U32(0);
    b.U32(off);
    b.U32(40);
    b.U32(uint32_t(width));
    b.U32(uint32_t(height));
    b.U16(1);
    b.U16(uint16_t(bits));
    b.U32(compression);
    b.U32(0);
    b.U32(0);
    b.U32(0);
    b.U32(0);
    b.U32(0);
    for (uint32_t i = 0; i < colourWords; ++i) b.U32(bits < 16 ? (i * 0x010203u) & 0xFFFFFFu : (i == 0 ? 0xF800 : i == 1 ? 0x07E0 : 0x001F));
    for (uint32_t i = 0; i < padded * rows; ++i) b.bytes.push_back(uint8_t(i * 7 + 1));
    return b;
}

// A folder under the test's temporary directory, removed with its files.
struct TempFolder {
    std::string path;
    TempFolder();
    ~TempFolder();
    std::string File(const std::string& name) const { return path + "/" + name; }
};

// Compares the picture's rows byte for byte with the reference picture of that name in
// ref/; KOLVANE_UPDATE_REFS=1 writes the reference instead.
void CompareWithReference(const std::string& name, OwnedView& pic);

std::vector<uint8_t> ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace bmptest
