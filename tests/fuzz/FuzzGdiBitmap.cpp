// libFuzzer entry: every input is a bitmap resource of the platform's GDI (a BMP file
// image or a packed DIB), loaded at its own size and stretched to a small one, described
// and read back as 32-bit rows.
#include "win/windows.h"
#include "win/gdi.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

void ReadBack(HBITMAP bitmap)
{
    // Room for the header, the masks and a whole colour table, as a caller must give.
    struct {
        BITMAPINFOHEADER header;
        RGBQUAD colours[256];
    } info{};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    GetDIBits(nullptr, bitmap, 0, 0, nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    BITMAP described{};
    if (GetObjectA(bitmap, sizeof described, &described) != sizeof described) return;
    const LONG width = described.bmWidth, height = described.bmHeight;
    if (width <= 0 || height <= 0) return;
    info = {};
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = -height;
    info.header.biPlanes = 1;
    info.header.biBitCount = 32;
    info.header.biCompression = BI_RGB;
    std::vector<uint32_t> rows(size_t(width) * size_t(height));
    GetDIBits(nullptr, bitmap, 0, UINT(height), rows.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
    // Only the last row, the other way up.
    info.header.biHeight = height;
    GetDIBits(nullptr, bitmap, UINT(height - 1), 1, rows.data(), reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!KvRegisterBitmapResource("FUZZ", std::vector<BYTE>(data, data + size))) return 0;
    const int sizes[][2] = {{0, 0}, {3, 2}};
    for (const auto& s : sizes) {
        HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, "FUZZ", IMAGE_BITMAP, s[0], s[1], 0));
        if (!bitmap) continue;
        ReadBack(bitmap);
        DeleteObject(bitmap);
    }
    KvClearBitmapResources();
    return 0;
}
