/*
 * Checks reading and writing of BMP files, from memory streams, paths and open handles. Good
 * pictures are written to a temporary folder or built as bytes by MakeBmp, read back and compared
 * down to header fields, pitch and padding. Damaged ones are made by patching header bytes at
 * their file offsets or by cutting the data short. The reader answers in two ways: an unsupported
 * compression returns false, while damaged data throws CBitmapError, and in both cases the
 * caller's view must stay empty.
 */
#include "BitmapTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

using namespace bmptest;

namespace {

// One picture format to send through a file. The masks stay zero unless the compression is
// kDibBitFields, and a negative height means top-down rows.
struct RoundTripCase {
    const char* name;
    int bits;
    DWORD compression;
    DWORD masks[3];
    LONG width;
    LONG height;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// RoundTripCase. Without it, failures would print the raw bytes of the struct.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class BitmapRoundTrip : public testing::TestWithParam<RoundTripCase> {};

} // namespace

// Every bit count survives writing and reading back: header, colour words and every row byte.
TEST_P(BitmapRoundTrip, WriteThenReadGivesTheSamePicture)
{
    const RoundTripCase& c = GetParam();
    OwnedView pic(c.width, c.height, c.bits, c.masks[0], c.masks[1], c.masks[2]);
    pic->pbmi->bmiHeader.biCompression = c.compression;
    // Only formats below 16 bits have a colour table, so the bit count in the loop condition skips
    // the fill for the others. All 256 entries are set even for 1 and 4 bits, but the comparison
    // further down covers just the entries that the file stores.
    for (int i = 0; i < 256 && c.bits < 16; ++i)
        pic->pbmi->bmiColors[i] = DibColor{BYTE(i), BYTE(255 - i), BYTE(i * 3), 0};
    LONG rows = pic->GetHeight();
    int32_t rowBytes = DibRowBytes(pic->pbmi->bmiHeader);
    // The value depends on both the column and the row, so shifted bytes or swapped rows cannot
    // pass as equal.
    for (LONG y = 0; y < rows; ++y)
        for (int32_t x = 0; x < rowBytes; ++x) pic.Row(y)[x] = BYTE(x * 31 + y * 17 + 5);

    TempFolder dir;
    std::string path = dir.File("pic.bmp");
    ASSERT_TRUE(SaveBitmapFile(path.c_str(), pic.view));
    std::vector<uint8_t> file = ReadWholeFile(path);
    int32_t padded = DibPaddedRowBytes(pic->pbmi->bmiHeader);
    // The words between header and rows are 2, 16 or 256 palette entries, three masks for bit
    // fields, or nothing for the plain formats.
    uint32_t colourWords = c.bits < 16 ? (1u << c.bits) : (c.compression == kDibBitFields ? 3 : 0);
    // The file header takes 14 bytes and the info header 40. For the 24-bit case 10 pixels wide, a
    // row of 30 bytes is padded to 32, so four rows give 54 + 128 = 182 bytes.
    ASSERT_EQ(file.size(), 54 + 4 * colourWords + size_t(padded) * size_t(rows));
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');

    OwnedView back;
    ASSERT_TRUE(ReadBitmapFileAt(path.c_str(), 0, &back.view));
    const DibInfoHeader& h = back->pbmi->bmiHeader;
    EXPECT_EQ(h.biWidth, c.width);
    EXPECT_EQ(h.biHeight, c.height);
    EXPECT_EQ(h.biBitCount, c.bits);
    EXPECT_EQ(h.biCompression, c.compression);
    EXPECT_EQ(back->lPitch, padded);
    EXPECT_EQ(std::memcmp(back->pbmi->bmiColors, pic->pbmi->bmiColors, 4 * colourWords), 0);
    for (LONG y = 0; y < rows; ++y) EXPECT_EQ(std::memcmp(back.Row(y), pic.Row(y), size_t(rowBytes)), 0) << "row " << y;
    EXPECT_EQ(GetDibLayout(back->pbmi), GetDibLayout(pic->pbmi));
}

// Apart from the 32-bit case, the widths are chosen so that rows need padding: 33 one-bit pixels
// take 5 bytes and are stored in 8. The lambda turns each case name into the test's name, so names
// must be unique and purely alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    AllBitCounts, BitmapRoundTrip,
    testing::Values(RoundTripCase{"bits1", 1, kDibRgb, {}, 33, 3}, RoundTripCase{"bits4", 4, kDibRgb, {}, 9, 4},
                    RoundTripCase{"bits8", 8, kDibRgb, {}, 7, 5},
                    RoundTripCase{"bits16plain555", 16, kDibRgb, {}, 5, 3},
                    RoundTripCase{"bits16fields565", 16, kDibBitFields, {0xF800, 0x07E0, 0x001F}, 5, 3},
                    RoundTripCase{"bits16fields4444", 16, kDibBitFields, {0x0F00, 0x00F0, 0x000F}, 3, 2},
                    RoundTripCase{"bits24", 24, kDibRgb, {}, 10, 4}, RoundTripCase{"bits24topdown", 24, kDibRgb, {}, 3, -4},
                    RoundTripCase{"bits32", 32, kDibRgb, {}, 4, 2}),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return std::string(info.param.name); });

TEST(BitmapFile, PitchIsTheRowRoundedUpToFourBytes)
{
    // Bits are first rounded up to whole bytes and then to four: 9 pixels of 4 bits are 36 bits, 5
    // bytes, pitch 8. Three 32-bit pixels already make 12 and gain nothing.
    struct { int bits; LONG width; LONG pitch; } cases[] = {{24, 10, 32}, {1, 33, 8}, {4, 9, 8}, {8, 1, 4}, {32, 3, 12}};
    for (auto& c : cases) {
        BmpBytes b = MakeBmp(c.width, 2, c.bits);
        CBitmapMemoryStream stream(b.bytes.data(), b.bytes.size());
        OwnedView v;
        ASSERT_TRUE(ReadBitmapFile(stream, &v.view));
        EXPECT_EQ(v->lPitch, c.pitch) << c.bits << " bits, " << c.width << " wide";
    }
}

TEST(BitmapFile, WriterPadsRowsAndCountsTheBlock)
{
    OwnedView pic(10, 3, 24);
    pic->lPitch = 40; // a surface pitch wider than the file's rows
    std::free(pic->pvBits);
    pic->pvBits = std::calloc(40 * 3, 1);
    // The fill covers the unused end of each memory row too, so padding copied from the source
    // instead of written as zero would show as 0xAB in the file.
    std::memset(pic->pvBits, 0xAB, 40 * 3);
    TempFolder dir;
    std::string path = dir.File("wide.bmp");
    ASSERT_TRUE(SaveBitmapFile(path.c_str(), pic.view));
    std::vector<uint8_t> file = ReadWholeFile(path);
    ASSERT_EQ(file.size(), 54u + 32 * 3);
    // The size field is stored low byte first from offset 2. The top byte is widened to unsigned
    // before its shift, since shifting it as an int could reach the sign bit.
    uint32_t bfSize = file[2] | file[3] << 8 | file[4] << 16 | uint32_t(file[5]) << 24;
    EXPECT_EQ(bfSize, 54u + 32 * 3);
    // 30 picture bytes then 2 zero bytes of padding in every row.
    EXPECT_EQ(file[54 + 29], 0xAB);
    EXPECT_EQ(file[54 + 30], 0);
    EXPECT_EQ(file[54 + 31], 0);
}

TEST(BitmapFile, ColourCountsAreCappedAtTheTable)
{
    // A count of used colours beyond the table is a damaged file (below); the important ones
    // are capped at the used ones.
    struct { uint32_t used; uint32_t important; DWORD wantUsed; DWORD wantImportant; } cases[] = {
        {16, 16, 16, 16}, {0, 0, 0, 0}, {256, 7, 256, 7}, {256, 300, 256, 256}, {16, 300, 16, 16}};
    for (auto& c : cases) {
        BmpBytes b = MakeBmp(4, 2, 8);
        // Offsets 46 and 50 hold the counts of used and important colours. With 16 used and 300
        // important, the second is cut to 16; two zeros stay zero.
        b.Put32(46, c.used);
        b.Put32(50, c.important);
        CBitmapMemoryStream stream(b.bytes.data(), b.bytes.size());
        OwnedView v;
        ASSERT_TRUE(ReadBitmapFile(stream, &v.view));
        EXPECT_EQ(v->pbmi->bmiHeader.biClrUsed, c.wantUsed);
        EXPECT_EQ(v->pbmi->bmiHeader.biClrImportant, c.wantImportant);
        // The whole table is read whatever the count says.
        EXPECT_EQ(v->pbmi->bmiColors[200].rgbBlue, BYTE((200 * 0x010203u) & 0xFF));
    }
}

TEST(BitmapFile, PlainSixteenBitsReadsAsFiveFiveFive)
{
    BmpBytes b = MakeBmp(2, 2, 16);
    CBitmapMemoryStream stream(b.bytes.data(), b.bytes.size());
    OwnedView v;
    ASSERT_TRUE(ReadBitmapFile(stream, &v.view));
    EXPECT_EQ(GetDibLayout(v->pbmi), PixelLayout::L555);
    // With bit fields the masks come from the file itself, and here they describe 5-6-5 instead of
    // the 5-5-5 assumed for plain 16 bits.
    BmpBytes f = MakeBmp(2, 2, 16, kDibBitFields);
    CBitmapMemoryStream fields(f.bytes.data(), f.bytes.size());
    OwnedView w;
    ASSERT_TRUE(ReadBitmapFile(fields, &w.view));
    EXPECT_EQ(DibMasks(w->pbmi)[0], 0xF800u);
    EXPECT_EQ(GetDibLayout(w->pbmi), PixelLayout::L565);
}

TEST(BitmapFile, UnknownCompressionIsRefusedWithoutRaising)
{
    BmpBytes b = MakeBmp(2, 2, 24);
    // Offset 30 is the compression field of the info header.
    b.Put32(30, 4); // JPEG inside
    CBitmapMemoryStream stream(b.bytes.data(), b.bytes.size());
    OwnedView v;
    EXPECT_FALSE(ReadBitmapFile(stream, &v.view));
    EXPECT_EQ(v->pbmi, nullptr);
}

TEST(BitmapFile, ReadsFromAnOffsetAndLeavesThePositionAfterTheBlock)
{
    BmpBytes b = MakeBmp(3, 3, 24);
    // Different filler before and after the picture stands in for a larger library file. The
    // reader must count its offsets from the picture's own start at 100 and stop at the picture's
    // end.
    std::vector<uint8_t> library(100 + b.bytes.size() + 50, 0xDD);
    std::fill(library.begin(), library.begin() + 100, 0xEE);
    std::copy(b.bytes.begin(), b.bytes.end(), library.begin() + 100);
    CBitmapMemoryStream stream(library.data(), library.size());
    ASSERT_TRUE(stream.Seek(100));
    LONG w = 0, h = 0;
    ASSERT_TRUE(ReadBitmapSize(stream, &w, &h));
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 3);
    // Asking for the size puts the position back, which lets the full read that follows start at
    // the same header without another seek.
    EXPECT_EQ(stream.Tell(), 100);
    OwnedView v;
    ASSERT_TRUE(ReadBitmapFile(stream, &v.view));
    EXPECT_EQ(stream.Tell(), int64_t(100 + b.bytes.size()));
    EXPECT_EQ(v.Row(0)[0], b.bytes[54]);

    TempFolder dir;
    WriteWholeFile(dir.File("lib.dat"), library);
    ASSERT_TRUE(ReadBitmapSizeAt(dir.File("lib.dat").c_str(), 100, &w, &h));
    EXPECT_FALSE(ReadBitmapSizeAt(dir.File("missing.dat").c_str(), 0, &w, &h));
}

TEST(BitmapFile, TopDownAndBottomUpGiveTheSamePositiveHeight)
{
    // The sign of the stored height gives only the row order, so the size query reports 5 for
    // both.
    for (int32_t height : {5, -5}) {
        BmpBytes b = MakeBmp(2, height, 8);
        CBitmapMemoryStream stream(b.bytes.data(), b.bytes.size());
        LONG w = 0, h = 0;
        ASSERT_TRUE(ReadBitmapSize(stream, &w, &h));
        EXPECT_EQ(h, 5);
    }
}

TEST(BitmapFile, ShortPixelBlockIsRefusedNotFilledWithBlack)
{
    BmpBytes b = MakeBmp(4, 4, 8);
    // The header still promises four rows, so the data ends before the size it declares.
    b.bytes.resize(b.bytes.size() - 8); // the last two rows lose their bytes
    CBitmapMemoryStream stream(b.bytes.data(), b.bytes.size());
    OwnedView v;
    EXPECT_THROW(ReadBitmapFile(stream, &v.view), CBitmapError);
    EXPECT_EQ(v->pbmi, nullptr);
    // A file whose length cannot be asked is caught by the short read itself.
    struct CUnsizedStream : CBitmapMemoryStream {
        using CBitmapMemoryStream::CBitmapMemoryStream;
        // An unknown length rules out comparing sizes beforehand, leaving the row read itself to
        // notice the missing bytes.
        int64_t Size() override { return -1; }
    } unsized(b.bytes.data(), b.bytes.size());
    EXPECT_THROW(ReadBitmapFile(unsized, &v.view), CBitmapError);
    EXPECT_EQ(v->pbmi, nullptr);
}

TEST(BitmapFile, DamagedFilesAreRefusedBeforeAnyRowIsTouched)
{
    // The cases use lambdas without captures because only those convert to a plain function
    // pointer.
    struct Damage {
        const char* what;
        void (*apply)(BmpBytes&);
    };
    // Each entry spoils a valid 8 x 8 picture of 54 + 1024 + 64 = 1142 bytes. Offset 2 is the file
    // size, 10 the pixel offset, 14 the info header size, 18 and 22 width and height, 28 the bit
    // count and 46 the used colours. The height 0x80000000 has no positive counterpart in 32 bits,
    // and 16000 x 16000 asks for 256,000,000 bytes that the stream does not have.
    const Damage cases[] = {
        {"empty", [](BmpBytes& b) { b.bytes.clear(); }},
        {"truncated file header", [](BmpBytes& b) { b.bytes.resize(10); }},
        {"truncated info header", [](BmpBytes& b) { b.bytes.resize(30); }},
        {"truncated colour table", [](BmpBytes& b) { b.bytes.resize(54 + 100); }},
        {"pixel offset past the size", [](BmpBytes& b) { b.Put32(10, 0x7FFFFFF0); }},
        {"pixel offset inside the header", [](BmpBytes& b) { b.Put32(10, 20); }},
        {"size smaller than the rows", [](BmpBytes& b) { b.Put32(2, 54 + 1024 + 4); }},
        {"huge width", [](BmpBytes& b) { b.Put32(18, 0x40000000); }},
        {"negative width", [](BmpBytes& b) { b.Put32(18, uint32_t(-8)); }},
        {"zero height", [](BmpBytes& b) { b.Put32(22, 0); }},
        {"most negative height", [](BmpBytes& b) { b.Put32(22, 0x80000000u); }},
        {"huge both ways", [](BmpBytes& b) { b.Put32(18, 16000); b.Put32(22, 16000); b.Put32(2, 0xFFFFFFFF); }},
        {"bit count 7", [](BmpBytes& b) { b.Put16(28, 7); }},
        {"bit count 0", [](BmpBytes& b) { b.Put16(28, 0); }},
        {"core header", [](BmpBytes& b) { b.Put32(14, 12); }},
        {"enormous header size", [](BmpBytes& b) { b.Put32(14, 0xFFFFFFF0); }},
        {"100,000 colours in 8 bits", [](BmpBytes& b) { b.Put32(46, 100000); }},
        {"257 colours in 8 bits", [](BmpBytes& b) { b.Put32(46, 257); }},
        {"every colour number", [](BmpBytes& b) { b.Put32(46, 0xFFFFFFFF); }},
    };
    for (const Damage& d : cases) {
        BmpBytes b = MakeBmp(8, 8, 8);
        d.apply(b);
        CBitmapMemoryStream stream(b.bytes.data(), b.bytes.size());
        // A bare view frees nothing by itself, which is enough here because a refused read must
        // leave both pointers null.
        SurfaceDib v;
        EXPECT_THROW(ReadBitmapFile(stream, &v), CBitmapError) << d.what;
        EXPECT_EQ(v.pbmi, nullptr) << d.what;
        EXPECT_EQ(v.pvBits, nullptr) << d.what;
    }
}

TEST(BitmapFile, BitfieldsWithoutMasksAreRefused)
{
    BmpBytes b = MakeBmp(2, 2, 16, kDibBitFields);
    // The three masks need 12 bytes after the 54 of the headers; cutting at 60 ends the data in
    // the middle of the second one.
    b.bytes.resize(60);
    CBitmapMemoryStream stream(b.bytes.data(), b.bytes.size());
    SurfaceDib v;
    EXPECT_THROW(ReadBitmapFile(stream, &v), CBitmapError);
}

TEST(BitmapFile, WriterRefusesCompressionAndLeavesNoFile)
{
    OwnedView pic(2, 2, 24);
    pic->pbmi->bmiHeader.biCompression = 1;
    TempFolder dir;
    std::string path = dir.File("bad.bmp");
    try {
        SaveBitmapFile(path.c_str(), pic.view);
        // Reached only if the writer did not throw.
        FAIL() << "a compressed view was written";
    } catch (const CBitmapError& e) {
        EXPECT_STREQ(e.what(), "Failed to store bitmap. Compression is not allowed");
    }
    // Looking at the folder rather than at the path also catches a leftover under another name.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

TEST(BitmapFile, SaveIntoAMissingFolderFails)
{
    OwnedView pic(2, 2, 24);
    // A path that cannot be created is reported by the return value and not by an exception.
    EXPECT_FALSE(SaveBitmapFile("/nonexistent-folder/x.bmp", pic.view));
}

TEST(BitmapFile, FlipSwapsRows)
{
    // With an odd number of rows the middle one has no partner and must stay where it is.
    OwnedView pic(1, 3, 8);
    pic.Row(0)[0] = 1;
    pic.Row(1)[0] = 2;
    pic.Row(2)[0] = 3;
    ASSERT_TRUE(FlipDIBVertically(&pic.view));
    EXPECT_EQ(pic.Row(0)[0], 3);
    EXPECT_EQ(pic.Row(1)[0], 2);
    EXPECT_EQ(pic.Row(2)[0], 1);
}

TEST(BitmapFile, PictureWriterStoresTopRowLast)
{
    const uint32_t pixels[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF}; // 2 x 2, top row red, green
    TempFolder dir;
    std::string path = dir.File("p.bmp");
    ASSERT_TRUE(SavePictureAsBitmap(path.c_str(), 2, 2, pixels, 24));
    OwnedView v;
    ASSERT_TRUE(ReadBitmapFileAt(path.c_str(), 0, &v.view));
    EXPECT_EQ(v->pbmi->bmiHeader.biHeight, 2);
    // A positive height means the rows are stored bottom-up, so row 0 of the view holds the last
    // two input pixels, blue and white.
    EXPECT_EQ(v.Get24(0, 0), 0x0000FFu); // bottom row first
    EXPECT_EQ(v.Get24(1, 0), 0xFFFFFFu);
    EXPECT_EQ(v.Get24(0, 1), 0xFF0000u);
    EXPECT_FALSE(SavePictureAsBitmap(path.c_str(), 0, 2, pixels, 24));
}

TEST(BitmapFile, FilesAreFoundThroughTheGamesPathsAndHandles)
{
    OwnedView pic(3, 2, 8);
    // A mark in the last pixel of the last row shows later that the whole picture arrived through
    // the handle.
    pic.Row(1)[2] = 77;
    TempFolder dir;
    ASSERT_TRUE(SaveBitmapFile(dir.File("Menu.BMP").c_str(), pic.view));
    // Names are found without regard to case; a handle may sit inside a larger file.
    std::string other = dir.path + "\\menu.bmp";
    LONG w = 0, h = 0;
    ASSERT_TRUE(ReadBitmapSizeAt(other.c_str(), 0, &w, &h));
    EXPECT_EQ(w, 3);
    HFILE file = _lopen(dir.File("MENU.bmp").c_str(), OF_READ);
    ASSERT_NE(file, HFILE_ERROR);
    OwnedView back;
    // Both calls share one handle without a seek in between, so the size query must restore the
    // file position here as it does for streams.
    EXPECT_TRUE(ReadBitmapSize(file, &w, &h));
    EXPECT_TRUE(ReadBitmapFile(file, &back.view));
    _lclose(file);
    EXPECT_EQ(back.Row(1)[2], 77);
    // The size query answers an invalid handle with false, whereas the full read from handle 0
    // raises CBitmapError.
    EXPECT_FALSE(ReadBitmapSize(HFILE_ERROR, &w, &h));
    EXPECT_THROW(ReadBitmapFile(HFILE(0), &back.view), CBitmapError);
}
