// DIB sections, SetDIBits/GetDIBits conversions, StretchBlt and bitmap resources.
#include "DDrawTestSupport.h"
#include "win/gdi.h"
#include "win/platform.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A BITMAPINFO with room for 256 colours or three masks.
struct Info {
    // The header has to stay the first member with the table right behind it, because get() passes
    // the whole struct off as a BITMAPINFO, whose colours or masks start at byte 40.
    BITMAPINFOHEADER header = {};
    DWORD table[256] = {};
    // The pointer leads into this object, so it is good only as long as the Info lives, and a call
    // that fills in a header writes here.
    BITMAPINFO* get() { return reinterpret_cast<BITMAPINFO*>(this); }
};

// A negative height means that the top row comes first in memory. biClrUsed stays 0, which for a
// palette format stands for the full table (two colours at 1 bit, 256 at 8 bits); callers set it
// when they fill in fewer.
Info MakeInfo(LONG width, LONG height, WORD bits, DWORD compression = BI_RGB)
{
    Info i;
    i.header.biSize = sizeof(BITMAPINFOHEADER);
    i.header.biWidth = width;
    i.header.biHeight = height;
    i.header.biPlanes = 1;
    i.header.biBitCount = bits;
    i.header.biCompression = compression;
    return i;
}

// Works on its own copy, so the caller's Info keeps its format. With BI_BITFIELDS the first three
// table entries are read as the red, green and blue masks, not as colours.
Info WithMasks(Info i, DWORD r, DWORD g, DWORD b)
{
    i.header.biCompression = BI_BITFIELDS;
    i.table[0] = r;
    i.table[1] = g;
    i.table[2] = b;
    return i;
}

// Blue sits in the lowest byte, so memory holds blue, green, red, 0. Colour(255, 128, 0) is
// 0x00FF8000.
DWORD Colour(BYTE r, BYTE g, BYTE b) { return DWORD(b) | (DWORD(g) << 8) | (DWORD(r) << 16); }   // an RGBQUAD

// One conversion: fromBits in the format of from goes into a section in the format of to, and is
// read back in that same format. Both pictures are one row high, so row order plays no part here.
struct ConversionCase {
    const char* name;
    Info from;
    std::vector<BYTE> fromBits;   // one row
    Info to;
    std::vector<BYTE> expected;   // one row of the result, natural length
};

// GoogleTest finds this by argument type and prints the case's name in messages instead of the
// struct's raw bytes.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

class DibConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(DibConversionTest, SetThenGet)
{
    // A copy, because get() needs a non-const Info and GetParam() returns a const reference.
    ConversionCase c = GetParam();
    HDC screen = GetDC(nullptr);
    // The section has the target's format; SetDIBits converts into it, GetDIBits reads it back.
    HBITMAP section = CreateDIBSection(screen, c.to.get(), DIB_RGB_COLORS, nullptr, nullptr, 0);
    ASSERT_NE(section, nullptr);
    // The return value is the number of rows converted, so one row gives 1.
    ASSERT_EQ(SetDIBits(screen, section, 0, 1, c.fromBits.data(), c.from.get(), DIB_RGB_COLORS), 1);
    // The filler shows which bytes GetDIBits leaves alone: a two-pixel 8-bit row fills two bytes
    // of its four, and 24_to_pal8_nearest expects 0xCC in the other two.
    std::vector<BYTE> out(c.expected.size(), 0xCC);
    ASSERT_EQ(GetDIBits(screen, section, 0, 1, out.data(), c.to.get(), DIB_RGB_COLORS), 1);
    EXPECT_EQ(out, c.expected);
    EXPECT_TRUE(DeleteObject(section));
    ReleaseDC(nullptr, screen);
}

std::vector<ConversionCase> Conversions()
{
    Info pal8 = MakeInfo(2, 1, 8);
    // Only the four entries filled in below belong to the palette.
    pal8.header.biClrUsed = 4;
    pal8.table[0] = Colour(0, 0, 0);
    pal8.table[1] = Colour(255, 128, 0);
    pal8.table[2] = Colour(10, 0, 0);
    pal8.table[3] = Colour(0, 10, 0);
    // Index 0 is blue and index 1 white, so the nibbles 1, 0, 0, 1 of {0x10, 0x01} come out as
    // white, blue, blue, white.
    Info pal4 = MakeInfo(4, 1, 4);
    pal4.header.biClrUsed = 2;
    pal4.table[0] = Colour(0, 0, 255);
    pal4.table[1] = Colour(255, 255, 255);
    Info mono = MakeInfo(8, 1, 1);
    mono.table[0] = Colour(0, 0, 0);
    mono.table[1] = Colour(255, 255, 255);
    Info r565 = WithMasks(MakeInfo(2, 1, 16), 0xF800, 0x07E0, 0x001F);
    // A 16-bit format without masks is 5-5-5 with the top bit unused; 5-6-5 has to be spelled out
    // through WithMasks, as for r565.
    Info x555 = MakeInfo(2, 1, 16);
    Info rgb24 = MakeInfo(2, 1, 24);
    Info rgb32 = MakeInfo(2, 1, 32);
    Info pal8Target = pal8;   // 8-bit target with the same four colours
    // Worked values, with 16-bit pixels stored low byte first. In pal8_to_565 red 255 becomes 31
    // and green 128 becomes 32, giving 0xF800 + 0x0400 = 0xFC00. In 32_to_565 the first pixel is
    // blue 7, green 255, red 15, which truncates to 0, 63 and 1, or 0x0FE0. In 24_to_pal8_nearest
    // the pixel (7,7,0) differs from entries 2 and 3 by 3 in one channel and 7 in the other, hence
    // the tie. In mono_to_pal8 0xA0 is 1010 0000, leftmost pixel in the highest bit.
    return {
        // 8-bit palette picture to 5-6-5: (255,128,0) -> 0xFC00.
        {"pal8_to_565", pal8, {1, 0}, r565, {0x00, 0xFC, 0x00, 0x00}},
        // 5-5-5 white to 32 bits: each channel times 8, no replication.
        {"555_to_32", x555, {0xFF, 0x7F, 0x00, 0x7C}, rgb32, {0xF8, 0xF8, 0xF8, 0x00, 0x00, 0x00, 0xF8, 0x00}},
        // 32 bits to 5-6-5: truncation.
        {"32_to_565", rgb32, {0x07, 0xFF, 0x0F, 0x00, 0xFF, 0xFF, 0xFF, 0x00}, r565, {0xE0, 0x0F, 0xFF, 0xFF}},
        // 24 bits to the 8-bit palette: nearest, lowest index on ties ((7,7,0) is as near to 2 as to 3).
        {"24_to_pal8_nearest", rgb24, {0, 7, 7, 0, 120, 250}, pal8Target, {2, 1, 0xCC, 0xCC}},
        // 4-bit to 24 bits, high nibble first.
        {"pal4_to_24", pal4, {0x10, 0x01}, MakeInfo(4, 1, 24),
         {255, 255, 255, 255, 0, 0, 255, 0, 0, 255, 255, 255}},
        // 1-bit to 8-bit palette of the same two colours.
        {"mono_to_pal8", mono, {0xA0, 0, 0, 0}, [] { Info i = MakeInfo(8, 1, 8); i.header.biClrUsed = 2; i.table[1] = Colour(255, 255, 255); return i; }(),
         {1, 0, 1, 0, 0, 0, 0, 0}},
        // 5-6-5 to 5-5-5 (BI_RGB 16 bits): green loses its low bit.
        {"565_to_555", r565, {0xE0, 0x07, 0x1F, 0xF8}, x555, {0xE0, 0x03, 0x1F, 0x7C}},
    };
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Pairs, DibConversionTest, ::testing::ValuesIn(Conversions()),
                         [](const auto& info) { return std::string(info.param.name); });

// Writes three one-pixel rows from a bottom-up picture into a top-down section and reads them back
// top-down, so the values must arrive in reverse. It then asks for the section's properties
// through GetDIBits and GetObject.
TEST(Dib, RowOrderFollowsTheHeightSign)
{
    HDC screen = GetDC(nullptr);
    Info topDown = MakeInfo(1, -3, 8);
    // The tables of both pictures are left black, so the expected values hold only if equal
    // palettes let the indices through unchanged. Matching by colour with the lowest index on ties
    // would turn every pixel into 0.
    topDown.header.biClrUsed = 3;
    Info bottomUp = MakeInfo(1, 3, 8);
    bottomUp.header.biClrUsed = 3;
    HBITMAP section = CreateDIBSection(screen, topDown.get(), DIB_RGB_COLORS, nullptr, nullptr, 0);
    const BYTE rows[12] = {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0};   // bottom row first
    ASSERT_EQ(SetDIBits(screen, section, 0, 3, rows, bottomUp.get(), DIB_RGB_COLORS), 3);
    BYTE out[12] = {};
    ASSERT_EQ(GetDIBits(screen, section, 0, 3, out, topDown.get(), DIB_RGB_COLORS), 3);
    // Each row takes four bytes, one pixel and three of padding, so the rows start at 0, 4 and 8.
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[4], 2);
    EXPECT_EQ(out[8], 1);
    // Without a buffer GetDIBits fills in the header.
    Info query = {};
    // biSize tells GetDIBits which header it is given; the other fields are left zero for it to
    // fill in.
    query.header.biSize = sizeof(BITMAPINFOHEADER);
    ASSERT_NE(GetDIBits(screen, section, 0, 3, nullptr, query.get(), DIB_RGB_COLORS), 0);
    EXPECT_EQ(query.header.biWidth, 1);
    EXPECT_EQ(query.header.biBitCount, 8);
    // Three rows of four bytes; the padding counts.
    EXPECT_EQ(query.header.biSizeImage, 12u);
    BITMAP bm = {};
    ASSERT_EQ(GetObject(section, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmWidth, 1);
    EXPECT_EQ(bm.bmHeight, 3);
    EXPECT_EQ(bm.bmWidthBytes, 4);
    EXPECT_NE(bm.bmBits, nullptr);
    DeleteObject(section);
    ReleaseDC(nullptr, screen);
}

// Each case spoils one field of an otherwise valid 4 x 4, 8-bit header, so a refusal points to
// that field.
TEST(Dib, DamagedHeadersAreRefused)
{
    struct Case { const char* name; LONG width, height; WORD bits; DWORD compression; WORD planes; };
    const Case cases[] = {
        {"zero width", 0, 4, 8, BI_RGB, 1},
        {"huge width", 1 << 20, 4, 8, BI_RGB, 1},
        {"zero height", 4, 0, 8, BI_RGB, 1},
        {"12 bits", 4, 4, 12, BI_RGB, 1},
        {"run length", 4, 4, 8, BI_RLE8, 1},
        {"two planes", 4, 4, 8, BI_RGB, 2},
    };
    for (const Case& c : cases) {
        Info i = MakeInfo(c.width, c.height, c.bits, c.compression);
        i.header.biPlanes = c.planes;
        // Starts as a non-null value, so the check below proves that a refused call clears the
        // pointer.
        void* bits = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateDIBSection(nullptr, i.get(), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr) << c.name;
        EXPECT_EQ(bits, nullptr) << c.name;
    }
}

// A small BMP file image: 2x2, 24 bits, bottom row first.
std::vector<BYTE> SmallBmp()
{
    // File header, info header, then two rows of eight bytes: two pixels take six bytes and two
    // more pad the row to a multiple of four. That makes 70 bytes.
    std::vector<BYTE> file(14 + 40 + 16, 0);
    // 0x4D42 is stored low byte first and reads "BM" in the file. The pixels start at 54, right
    // after the 14 and 40 bytes of headers.
    BITMAPFILEHEADER fh = {0x4D42, DWORD(file.size()), 0, 0, 54};
    std::memcpy(file.data(), &fh, 14);
    BITMAPINFOHEADER h = {40, 2, 2, 1, 24, BI_RGB, 16, 0, 0, 0, 0};
    std::memcpy(file.data() + 14, &h, 40);
    const BYTE rows[16] = {255, 0, 0, 0, 255, 0, 0, 0,     // bottom: blue, green
                           0, 0, 255, 255, 255, 255, 0, 0}; // top: red, white
    std::memcpy(file.data() + 54, rows, 16);
    return file;
}

// Registers the same picture under a number and a name, loads it both ways, blits it through a
// memory DC onto a 5-6-5 surface and finally reads the raw resource. The registered resources
// outlive a test, so they are cleared at both ends.
TEST(BitmapResources, LoadByIdAndNameStretched)
{
    KvClearBitmapResources();
    ASSERT_TRUE(KvRegisterBitmapResource(MAKEINTRESOURCE(130), SmallBmp()));
    ASSERT_TRUE(KvRegisterBitmapResource("Splash", SmallBmp()));
    HBITMAP byId = static_cast<HBITMAP>(LoadImage(nullptr, MAKEINTRESOURCE(130), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    // The name is found without regard to case. A size of 4 x 4 stretches the picture, while 0 x 0
    // above keeps its own size.
    HBITMAP byName = static_cast<HBITMAP>(LoadImage(nullptr, "SPLASH", IMAGE_BITMAP, 4, 4, LR_CREATEDIBSECTION));
    ASSERT_NE(byId, nullptr);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(LoadImage(nullptr, MAKEINTRESOURCE(131), IMAGE_BITMAP, 0, 0, 0), nullptr);
    // A string of "#" and digits stands for the number, so this finds resource 130.
    HANDLE byNumberName = LoadImage(nullptr, "#130", IMAGE_BITMAP, 0, 0, 0);
    EXPECT_NE(byNumberName, nullptr);
    DeleteObject(byNumberName);
    BITMAP bm = {};
    GetObject(byName, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, 4);
    EXPECT_EQ(bm.bmHeight, 4);

    // Onto a surface through StretchBlt from a memory DC.
    KvResetDeviceDescription();
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    DDSURFACEDESC d = {};
    d.dwSize = sizeof d;
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.dwWidth = 6;
    d.dwHeight = 2;
    d.ddpfPixelFormat = KvPixelFormat565();
    d.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    IDirectDrawSurface* s = nullptr;
    ASSERT_EQ(dd->CreateSurface(&d, &s, nullptr), DD_OK);
    // The DC has to be given back with s->ReleaseDC before the surface is released.
    HDC surfaceDC = nullptr;
    ASSERT_EQ(s->GetDC(&surfaceDC), DD_OK);
    HDC memory = CreateCompatibleDC(surfaceDC);
    // The previous bitmap is kept so that it can be put back; until then byId belongs to this DC
    // and cannot be deleted.
    HGDIOBJ old = SelectObject(memory, byId);
    // Twice as wide, same height: each source column covers two pixels, so the top row is red,
    // red, white, white and the bottom row blue, blue, green, green.
    EXPECT_TRUE(StretchBlt(surfaceDC, 0, 0, 4, 2, memory, 0, 0, 2, 2, SRCCOPY));
    // Covers columns 5 and 6 of a surface six wide. Column 5 still gets the left source column,
    // red, and column 4 stays black.
    EXPECT_TRUE(StretchBlt(surfaceDC, 5, 0, 2, 2, memory, 0, 0, 2, 2, SRCCOPY)) << "clipped at the right";
    // Starting at (1, 1), a 2 x 2 source needs column and row 2, which the bitmap lacks. Nothing
    // may be drawn: pixel (0, 0) is still red below.
    EXPECT_FALSE(StretchBlt(surfaceDC, 0, 0, 2, 2, memory, 1, 1, 2, 2, SRCCOPY)) << "source outside its bitmap";
    EXPECT_FALSE(DeleteObject(byId)) << "selected into a DC";
    // The surface keeps five bits of red and blue and six of green, so 255 comes back as 31 * 8 =
    // 248 or 63 * 4 = 252.
    EXPECT_EQ(GetPixel(surfaceDC, 0, 0), RGB(248, 0, 0));
    EXPECT_EQ(GetPixel(surfaceDC, 1, 0), RGB(248, 0, 0));
    EXPECT_EQ(GetPixel(surfaceDC, 2, 0), RGB(248, 252, 248));
    EXPECT_EQ(GetPixel(surfaceDC, 0, 1), RGB(0, 0, 248));
    EXPECT_EQ(GetPixel(surfaceDC, 3, 1), RGB(0, 252, 0));
    EXPECT_EQ(GetPixel(surfaceDC, 5, 0), RGB(248, 0, 0));
    EXPECT_EQ(GetPixel(surfaceDC, 4, 0), RGB(0, 0, 0));
    // Taking byId out of the DC is what lets the DeleteObject further down succeed.
    SelectObject(memory, old);
    DeleteDC(memory);
    s->ReleaseDC(surfaceDC);
    s->Release();
    dd->Release();
    EXPECT_TRUE(DeleteObject(byId));
    EXPECT_TRUE(DeleteObject(byName));

    // The raw resource: header and colour table as stored.
    HRSRC r = FindResource(nullptr, MAKEINTRESOURCE(130), RT_BITMAP);
    ASSERT_NE(r, nullptr);
    auto* header = static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(nullptr, r)));
    EXPECT_EQ(header->biWidth, 2);
    EXPECT_EQ(header->biBitCount, 24);
    // 40 bytes of header and 16 of pixels; the 14-byte file header is not part of a bitmap
    // resource.
    EXPECT_EQ(SizeofResource(nullptr, r), 56u);
    KvClearBitmapResources();
}

// Each variant changes SmallBmp in one respect, apart from the last, which is just the two
// signature bytes and too short for a file header.
TEST(BitmapResources, DamagedDataIsRefused)
{
    std::vector<BYTE> truncated = SmallBmp();
    // The bottom-first rows need 16 bytes and now only 15 remain.
    truncated.resize(truncated.size() - 1);
    std::vector<BYTE> badOffset = SmallBmp();
    // Bytes 10 to 13 hold the offset of the pixels. It becomes 0xFFFF, far beyond the 70 bytes of
    // the file.
    badOffset[10] = 0xFF;
    badOffset[11] = 0xFF;
    std::vector<BYTE> tooManyColours = SmallBmp();
    // Offsets are written as 14 for the file header plus the field's place in the info header: 14
    // is the bit count, 32 the number of colours. An 8-bit picture can have at most 256.
    tooManyColours[14 + 14] = 8;                  // 8 bits per pixel ...
    tooManyColours[14 + 32] = 0x01;               // ... with 257 colours
    tooManyColours[14 + 33] = 0x01;
    std::vector<BYTE> wide = SmallBmp();
    // At 24 bits this width needs 6 * 2^32 + 48 bits per row. Computed in 32 bits that wraps to
    // 48, just what the real two-pixel row takes, so a size check has to use wider arithmetic to
    // notice.
    wide[14 + 7] = 0x40;                          // width 0x40000002
    for (const auto& data : {truncated, badOffset, tooManyColours, wide, std::vector<BYTE>{'B', 'M'}})
        EXPECT_FALSE(KvRegisterBitmapResource("bad", data));
    // A refused resource must not be left registered under its name.
    EXPECT_EQ(LoadImage(nullptr, "bad", IMAGE_BITMAP, 0, 0, 0), nullptr);
    EXPECT_EQ(LoadImage(nullptr, "/nonexistent.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
}

// A 1 x 1 5-6-5 BMP file (pure red) with bit-field masks and an info header of the given
// size: the masks follow a 40-byte header and sit at bytes 40 to 51 of a longer one; a
// header of 41 to 51 bytes ends before its masks do, and the file ends with the pixel.
std::vector<BYTE> BitfieldBmp(DWORD headerSize)
{
    const DWORD masks[3] = {0xF800, 0x07E0, 0x001F};
    // A 40-byte header gets 12 more bytes for the masks that follow it. Other sizes are used as
    // given but never below 40, so the copy of the basic header fits.
    std::vector<BYTE> header(headerSize == 40 ? 52 : std::max<DWORD>(headerSize, 40), 0);
    BITMAPINFOHEADER h = {headerSize, 1, 1, 1, 16, BI_BITFIELDS, 4, 0, 0, 0, 0};
    std::memcpy(header.data(), &h, 40);
    const size_t room = header.size() - 40;
    // Copies as much of the masks as the header has room for: all 12 bytes at 52 and 56, only the
    // red mask at 44, a single byte at 41.
    std::memcpy(header.data() + 40, masks, std::min<size_t>(room, 12));
    // One 16-bit pixel, padded to a four-byte row.
    std::vector<BYTE> file(14 + header.size() + 4, 0);
    std::memcpy(file.data() + 14, header.data(), header.size());
    // The high byte of the pixel; the low byte is already 0.
    file[14 + header.size() + 1] = 0xF8; // the pixel, 0xF800
    BITMAPFILEHEADER fh = {0x4D42, DWORD(file.size()), 0, 0, DWORD(14 + header.size())};
    std::memcpy(file.data(), &fh, 14);
    return file;
}

// A folder of its own under the test's temporary directory, removed afterwards.
struct ScratchFolder {
    std::string path;
    ScratchFolder()
    {
        std::string pattern = testing::TempDir() + "kvdibXXXXXX";
        // mkdtemp replaces the X's in place, so pattern holds the finished name afterwards.
        path = mkdtemp(pattern.data()) ? pattern : testing::TempDir();
    }
    ~ScratchFolder()
    {
        // With an error code remove_all reports failure instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    // The name may contain subfolders, which are created as needed, and an existing file is
    // replaced. The stream is a temporary that closes at the end of its statement, so the bytes
    // are written out before the path is returned.
    std::string Write(const std::string& name, const std::vector<BYTE>& bytes) const
    {
        std::string file = path + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return file;
    }
};

// Sends each header size through three ways in, which must agree: a file, a registered resource
// and a DIB section. Accepted are 40, where the masks follow the header, and 52 or more, where all
// three lie inside it.
TEST(BitmapFiles, BitfieldMasksMustFitTheirHeader)
{
    ScratchFolder dir;
    const struct {
        DWORD headerSize;
        bool accepted;
    } cases[] = {{40, true}, {41, false}, {44, false}, {51, false}, {52, true}, {56, true}};
    for (const auto& c : cases) {
        // Adds the header size to any failure message from this round.
        SCOPED_TRACE(c.headerSize);
        const std::vector<BYTE> file = BitfieldBmp(c.headerSize);
        // From a file, as a registered resource, and as a DIB section from exactly the
        // header's bytes (no slack after them for a reader that strays).
        const std::string path = dir.Write("masks.bmp", file);
        HANDLE fromFile = LoadImage(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
        EXPECT_EQ(fromFile != nullptr, c.accepted);
        if (fromFile) {
            HDC dc = CreateCompatibleDC(nullptr);
            HGDIOBJ old = SelectObject(dc, fromFile);
            // The pixel 0xF800 has all five red bits set, and 31 * 8 is 248. Wrong masks would
            // give another colour.
            EXPECT_EQ(GetPixel(dc, 0, 0), RGB(248, 0, 0));
            SelectObject(dc, old);
            DeleteDC(dc);
            DeleteObject(fromFile);
        }
        EXPECT_EQ(KvRegisterBitmapResource("masks", file), c.accepted);
        // Cuts off the 14-byte file header and the four pixel bytes, leaving the info header and
        // whatever masks it has: 52 bytes for the 40-byte header, 41 for the 41-byte one.
        const std::vector<BYTE> packed(file.begin() + 14, file.end() - 4);
        // The allocation ends with the last header byte, so a memory checker can report any read
        // beyond it.
        std::unique_ptr<BYTE[]> exact(new BYTE[packed.size()]);
        std::memcpy(exact.get(), packed.data(), packed.size());
        void* bits = nullptr;
        HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(exact.get()), DIB_RGB_COLORS, &bits,
                                           nullptr, 0);
        EXPECT_EQ(section != nullptr, c.accepted);
        if (section) DeleteObject(section);
    }
    KvClearBitmapResources();
}

// Puts one picture in the game folder, one beside it and one in the working folder, then shows
// that only the first can be loaded by a relative name. The folders and the working directory
// belong to the whole process, so both are saved first and put back at the end.
TEST(BitmapFiles, RelativeNamesAreFoundInTheGameFolder)
{
    ScratchFolder dir;
    const std::string savedGame = PlatformGameFolder(), savedUser = PlatformUserFolder();
    char savedCwd[4096];
    ASSERT_NE(getcwd(savedCwd, sizeof savedCwd), nullptr);
    PlatformSetFoldersForTest(dir.path + "/game", dir.path + "/user");
    // Stored with capitals and a forward slash, but asked for below in lower case with a
    // backslash.
    dir.Write("game/Data/Pic.bmp", SmallBmp());
    // This file really exists one level above the game folder, so the null result below means
    // refusal and not a missing file.
    dir.Write("outside.bmp", SmallBmp());
    dir.Write("work/pic.bmp", SmallBmp());
    ASSERT_EQ(chdir((dir.path + "/work").c_str()), 0);

    HANDLE found = LoadImage(nullptr, "data\\pic.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE);
    EXPECT_NE(found, nullptr) << "from the game folder, without regard to case";
    DeleteObject(found);
    EXPECT_EQ(LoadImage(nullptr, "pic.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr)
        << "the working folder is not looked at";
    EXPECT_EQ(LoadImage(nullptr, "..\\outside.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr)
        << "a name that climbs out of the game folder";

    // Has to happen before dir goes out of scope, because its destructor deletes the folder the
    // process is standing in.
    ASSERT_EQ(chdir(savedCwd), 0);
    PlatformSetFoldersForTest(savedGame, savedUser);
}

} // namespace
