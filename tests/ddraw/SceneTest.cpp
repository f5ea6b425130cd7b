// A known scene of blits, lines, shapes and text in a 640x480 16-bit surface,
// compared with the reference picture's checksum. KOLVANE_UPDATE_REFS=1
// rewrites the checksum; the picture itself is then written as scene565.bmp
// in the working folder (and on a mismatch, the picture that was drawn).
#include "DDrawTestSupport.h"
#include "win/gdi.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Each byte is mixed in by an XOR and then a multiplication modulo 2^64, so the order of the bytes
// matters. Passing a result back in as hash continues the run: hashing rows one after another
// gives the same value as hashing them joined together. With size 0 the hash comes back unchanged.
uint64_t Fnv1a(const BYTE* data, size_t size, uint64_t hash = 1469598103934665603ull)
{
    for (size_t i = 0; i < size; ++i) {
        hash ^= data[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

// A 24-bit BMP of a surface, for looking at.
void WriteBmp(IDirectDrawSurface* s, const std::string& path)
{
    KvSurfaceMemory m;
    KvGetSurfaceMemory(s, &m);
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, stored as 16, while
    // 640 pixels take 1920 and need no padding.
    const LONG rowBytes = LONG((m.dwWidth * 3 + 3) & ~3u);
    std::vector<uint32_t> rgb(size_t(m.dwWidth) * m.dwHeight);
    // The source pitch is in bytes, but the pitch of the 32-bit output is in pixels.
    KvConvertTo32(m.pBits, m.lPitch, m.format, nullptr, m.dwWidth, m.dwHeight, rgb.data(), LONG(m.dwWidth));
    // 54 is the 14-byte file header plus the 40-byte info header. Starting from zeros also fills
    // the row padding.
    std::vector<BYTE> file(54 + size_t(rowBytes) * m.dwHeight, 0);
    BITMAPFILEHEADER fh = {0x4D42, DWORD(file.size()), 0, 0, 54};
    BITMAPINFOHEADER h = {40, LONG(m.dwWidth), LONG(m.dwHeight), 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    std::memcpy(file.data(), &fh, 14);
    std::memcpy(file.data() + 14, &h, 40);
    for (DWORD y = 0; y < m.dwHeight; ++y) {
        // A positive height in the header means the bottom row comes first, so surface row 0 goes
        // to the end of the file.
        BYTE* row = file.data() + 54 + size_t(m.dwHeight - 1 - y) * size_t(rowBytes);
        for (DWORD x = 0; x < m.dwWidth; ++x) {
            uint32_t c = rgb[size_t(y) * m.dwWidth + x];
            // The low byte of 0x00RRGGBB is blue, and BMP wants blue, green, red.
            row[3 * x] = BYTE(c);
            row[3 * x + 1] = BYTE(c >> 8);
            row[3 * x + 2] = BYTE(c >> 16);
        }
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

class SceneTest : public DDrawTest {};

// The steps assert success and little else; the checksum at the end judges the picture. A change
// to a coordinate, a colour or the drawing order that alters even one pixel therefore needs a new
// reference.
TEST_F(SceneTest, KnownSceneMatchesTheReference)
{
    IDirectDrawSurface* screen = Plain(640, 480, KvPixelFormat565());
    IDirectDrawSurface* tile = Plain(16, 16, KvPixelFormat565());
    IDirectDrawSurface* sprite = Plain(8, 8, KvPixelFormat8888());
    ASSERT_TRUE(screen && tile && sprite);

    // Background and a checker tile, copied and stretched.
    ASSERT_EQ(Fill(screen, nullptr, 0x0010), DD_OK);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) SetPixelRaw(tile, x, y, ((x / 4 + y / 4) & 1) ? 0xF800 : 0x07E0);
    for (int i = 0; i < 8; ++i) {
        RECT d = {LONG(20 + i * 40), 20, LONG(36 + i * 40), 36};
        ASSERT_EQ(screen->Blt(&d, tile, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    }
    // 257 x 128 from a 16 x 16 tile: the height grows exactly 8 times, but the width by 16.0625,
    // so the choice of source column shows in the picture. The 5 x 11 rectangle below does the
    // same for shrinking.
    RECT big = {20, 60, 277, 188};
    ASSERT_EQ(screen->Blt(&big, tile, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    RECT small = {300, 60, 305, 71};
    ASSERT_EQ(screen->Blt(&small, tile, nullptr, DDBLT_WAIT, nullptr), DD_OK);

    // A keyed sprite in another format: black is transparent.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) SetPixelRaw(sprite, x, y, (x + y) % 3 ? 0xFF00FFFF : 0);
    DDCOLORKEY key = {0, 0};
    ASSERT_EQ(sprite->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    IDirectDrawSurface* sprite16 = Plain(8, 8, KvPixelFormat565());
    // No DDBLT_KEYSRC here, so the sprite's own key plays no part and the zeros are copied too.
    // Black stays 0 in 565, which is why the same key works on sprite16.
    ASSERT_EQ(sprite16->Blt(nullptr, sprite, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    ASSERT_EQ(sprite16->SetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    for (int i = 0; i < 5; ++i) ASSERT_EQ(screen->BltFast(DWORD(320 + 12 * i), 100, sprite16, nullptr, DDBLTFAST_SRCCOLORKEY), DD_OK);
    RECT keyedStretch = {320, 120, 384, 184};
    ASSERT_EQ(screen->Blt(&keyedStretch, sprite16, nullptr, DDBLT_WAIT | DDBLT_KEYSRC, nullptr), DD_OK);

    // GDI: lines, a polygon, rectangles and text.
    HDC hdc = nullptr;
    // The blits come before this line because a surface refuses them while its DC is out.
    ASSERT_EQ(screen->GetDC(&hdc), DD_OK);
    HPEN pens[3] = {CreatePen(PS_SOLID, 1, RGB(255, 255, 0)), CreatePen(PS_DOT, 1, RGB(255, 255, 255)),
                    CreatePen(PS_SOLID, 2, RGB(0, 255, 255))};
    HBRUSH brush = CreateSolidBrush(RGB(220, 220, 0));
    HGDIOBJ oldPen = SelectObject(hdc, pens[0]);
    HGDIOBJ oldBrush = SelectObject(hdc, brush);
    // A fan of lines from (420, 60): i = 0 ends at (220, 200), i = 8 goes straight down to (420,
    // 220) and i = 15 ends at (595, 200).
    for (int i = 0; i < 16; ++i) {
        MoveToEx(hdc, 420, 60, nullptr);
        LineTo(hdc, 420 + (i - 8) * 25, 200 + (i % 3) * 10);
    }
    SelectObject(hdc, pens[1]);
    // Both ends lie outside the 640 pixels, so where the dots fall after clipping is part of the
    // picture.
    MoveToEx(hdc, -50, 470, nullptr);
    LineTo(hdc, 700, 210);
    SelectObject(hdc, pens[2]);
    POINT triangle[3] = {{40, 300}, {200, 230}, {150, 420}};
    Polygon(hdc, triangle, 3);
    Rectangle(hdc, 230, 250, 330, 330);
    // Reaches past the lower right corner; 40 x 40 pixels of it are visible.
    RECT filled = {600, 440, 700, 500};
    FillRect(hdc, &filled, brush);
    HFONT arial14 = CreateFont(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                               DEFAULT_QUALITY, VARIABLE_PITCH, "Arial");
    HFONT italic12 = CreateFont(12, 0, 0, 0, FW_NORMAL, 1, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                DEFAULT_QUALITY, VARIABLE_PITCH, "Arial");
    HGDIOBJ oldFont = SelectObject(hdc, arial14);
    SetTextColor(hdc, RGB(0xF0, 0xC8, 0xC8));
    SetBkMode(hdc, TRANSPARENT);
    TextOut(hdc, 360, 240, "Kolvane 0123456789", 18);
    SelectObject(hdc, italic12);
    SetBkMode(hdc, OPAQUE);
    // Opaque black, so the text's cell also wipes out whatever lies under it.
    SetBkColor(hdc, RGB(0, 0, 0));
    SetTextColor(hdc, RGB(0x0A, 0xE6, 0x32));
    TextOut(hdc, 360, 262, "Units: 12 / 40  (75%)", 21);
    // The original objects go back into the DC before the pens, brush and fonts are deleted.
    SelectObject(hdc, oldFont);
    SelectObject(hdc, oldPen);
    SelectObject(hdc, oldBrush);
    ASSERT_EQ(screen->ReleaseDC(hdc), DD_OK);
    for (HPEN p : pens) DeleteObject(p);
    DeleteObject(brush);
    DeleteObject(arial14);
    DeleteObject(italic12);

    KvSurfaceMemory m;
    KvGetSurfaceMemory(screen, &m);
    uint64_t hash = 1469598103934665603ull;
    // Two bytes per pixel are hashed in each row and the bytes up to lPitch are skipped, so row
    // padding cannot change the result.
    for (DWORD y = 0; y < m.dwHeight; ++y) hash = Fnv1a(m.pBits + ptrdiff_t(y) * m.lPitch, m.dwWidth * 2, hash);
    char text[32];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));

    const char* dataDir = std::getenv("KOLVANE_TEST_DATA");
    // Needed in both modes, since the reference is read from and written to this folder.
    ASSERT_NE(dataDir, nullptr);
    const std::string refPath = std::string(dataDir) + "/ddraw/ref/scene565.txt";
    const char* update = std::getenv("KOLVANE_UPDATE_REFS");
    // Only the exact value "1" counts. This branch returns before the comparison, so an updating
    // run checks nothing about the picture.
    if (update && std::string(update) == "1") {
        std::ofstream(refPath) << text << "\n";
        WriteBmp(screen, "scene565.bmp");
        return;
    }
    std::ifstream in(refPath);
    // If the file cannot be read this stays empty, which never equals the 16 hex digits, so a lost
    // reference fails the test. Reading a word also drops the newline written above.
    std::string expected;
    in >> expected;
    if (expected != text) WriteBmp(screen, "scene565-actual.bmp");
    EXPECT_EQ(expected, text) << "the picture drawn is in scene565-actual.bmp of the test's working folder";
}

} // namespace
