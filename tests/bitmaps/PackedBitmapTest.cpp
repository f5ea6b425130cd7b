/*
 * Checks the reading of QDLB files, plain or wrapped in a cabinet. MakePacked builds a correct
 * file in memory, which the tests read from a stream, damage field by field, or write to disk for
 * LoadPackedBitmap. The loader tests use the result codes to tell apart a file that cannot be
 * opened, one that is not packed and a cabinet that fails. The loader's cabinet tests also list
 * the temporary folder before and after, as the unpacked file must not stay behind. The last test
 * calls ExtractCabinetFile directly.
 */
#include "BitmapTestSupport.h"
#include "CabinetFile.h"
#include "PackedBitmap.h"
#include "win/cabinet.h"
#include "win/platform.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

using namespace bmptest;

namespace {

BmpBytes MakePacked(int32_t width, int32_t height, int bits, int32_t frames)
{
    BmpBytes b;
    // 16 bytes of head (magic, value, frame count, key) and the 40-byte info header make 56 bytes;
    // the palette, one word a frame and the pixels follow. The damage test below relies on the
    // offsets: frame count at 8, width at 20, height at 24, bit count at 30.
    b.bytes = {'Q', 'D', 'L', 'B'};
    b.U32(1234);
    b.U32(uint32_t(frames));
    b.U32(0xFF00FF);
    b.U32(40);
    b.U32(uint32_t(width));
    b.U32(uint32_t(height));
    b.U16(1);
    b.U16(uint16_t(bits));
    for (int i = 0; i < 6; ++i) b.U32(0);
    DibInfoHeader h{};
    h.biWidth = width;
    h.biHeight = height;
    h.biBitCount = WORD(bits);
    for (int i = 0; i < PackedPaletteEntries(h); ++i) b.U32(uint32_t(i) * 0x010101u);
    for (int32_t f = 0; f < frames; ++f) b.U32(100u * uint32_t(f + 1));
    int64_t pixels = PackedFrameBytes(h) * frames;
    // The pattern counts up and wraps at 256, so a pixel byte follows from its offset: byte 287
    // holds 31.
    for (int64_t i = 0; i < pixels; ++i) b.bytes.push_back(uint8_t(i));
    return b;
}

// Frees the record even when an assertion leaves the test early. The record starts zeroed, so its
// pointers are null until a read fills them.
struct PackedGuard {
    PackedBitmap record{};
    ~PackedGuard() { FreePackedBitmap(&record); }
};

} // namespace

TEST(PackedBitmap, SeveralFramesShareHeaderAndPalette)
{
    struct Case {
        int32_t width, height;
        int bits;
        int32_t frames;
        int paletteEntries;
        int64_t pixelBytes;
    };
    // Rows are rounded up to four pixels, not four bytes: one 24-bit pixel takes 4 * 3 = 12 bytes,
    // where an ordinary DIB row would take 4. The first case rounds 10 pixels to 12 and comes to
    // 56 + 1024 + 12 + 288 = 1380 bytes.
    const Case cases[] = {
        {10, 8, 8, 3, 256, 3 * 12 * 8},
        {1, 2, 24, 2, 0, 2 * 12 * 2},   // 4 pixels of 3 bytes a row
        {3, 1, 32, 1, 1, 16},           // one palette entry
        {5, -3, 4, 2, 16, 2 * 4 * 3},   // top-down, 8 pixels of half a byte a row
        {2, 2, 16, 4, 0, 4 * 8 * 2},
    };
    for (const Case& c : cases) {
        BmpBytes b = MakePacked(c.width, c.height, c.bits, c.frames);
        EXPECT_EQ(b.bytes.size(), size_t(56 + 4 * c.paletteEntries + 4 * c.frames + c.pixelBytes));
        CBitmapMemoryStream stream(b.bytes.data(), b.bytes.size());
        PackedGuard g;
        ASSERT_EQ(ReadPackedBitmapStream(&g.record, stream), PACKED_OK) << c.bits;
        EXPECT_EQ(g.record.nFrames, c.frames);
        EXPECT_EQ(g.record.dwValue, 1234u);
        EXPECT_EQ(g.record.dwKey, 0xFF00FFu);
        EXPECT_EQ(g.record.bmih.biWidth, c.width);
        EXPECT_EQ(g.record.pPalette != nullptr, c.paletteEntries > 0);
        EXPECT_EQ(g.record.pFrames[c.frames - 1], 100u * uint32_t(c.frames));
        EXPECT_EQ(g.record.pPixels[c.pixelBytes - 1], uint8_t(c.pixelBytes - 1));
    }
}

TEST(PackedBitmap, DamagedFilesGiveTwoAndLeaveNothing)
{
    struct Damage {
        const char* what;
        void (*apply)(BmpBytes&);
    };
    // The undamaged file is 1380 bytes: 16 of head, 40 of info header, 1024 of palette, 12 of
    // frame words and 288 of pixels. The shortened lengths end inside one of these parts. A
    // negative height is valid, but 0x80000000 has no positive counterpart in 32 bits, so it
    // cannot be turned into a row count.
    const Damage cases[] = {
        {"empty", [](BmpBytes& b) { b.bytes.clear(); }},
        {"other magic", [](BmpBytes& b) { b.bytes[0] = 'X'; }},
        {"short head", [](BmpBytes& b) { b.bytes.resize(12); }},
        {"short info header", [](BmpBytes& b) { b.bytes.resize(40); }},
        {"ends in the palette", [](BmpBytes& b) { b.bytes.resize(56 + 500); }},
        {"ends in the pixels", [](BmpBytes& b) { b.bytes.pop_back(); }},
        {"negative frame count", [](BmpBytes& b) { b.Put32(8, uint32_t(-3)); }},
        {"zero frames", [](BmpBytes& b) { b.Put32(8, 0); }},
        {"frame count past the file", [](BmpBytes& b) { b.Put32(8, 4000); }},
        {"frame count overflowing the product", [](BmpBytes& b) { b.Put32(8, 0x7FFFFFFF); }},
        {"huge width", [](BmpBytes& b) { b.Put32(20, 0x7FFFFFFF); }},
        {"negative width", [](BmpBytes& b) { b.Put32(20, uint32_t(-10)); }},
        {"most negative height", [](BmpBytes& b) { b.Put32(24, 0x80000000u); }},
        {"bit count 12", [](BmpBytes& b) { b.Put16(30, 12); }},
    };
    for (const Damage& d : cases) {
        BmpBytes b = MakePacked(10, 8, 8, 3);
        d.apply(b);
        CBitmapMemoryStream stream(b.bytes.data(), b.bytes.size());
        PackedGuard g;
        EXPECT_EQ(ReadPackedBitmapStream(&g.record, stream), PACKED_NOT_PACKED) << d.what;
        EXPECT_EQ(g.record.pPixels, nullptr) << d.what;
        EXPECT_EQ(g.record.pFrames, nullptr) << d.what;
    }
}

namespace {

// Entries of the process's temporary folder, where cabinets are unpacked.
std::vector<std::string> TempEntries()
{
    char temp[4096];
    DWORD cch = GetTempPathA(sizeof temp, temp);
    std::string host;
    std::vector<std::string> names;
    if (cch == 0 || cch >= sizeof temp || !PlatformMapPath(temp, &host)) return names;
    for (auto& e : std::filesystem::recursive_directory_iterator(host)) names.push_back(e.path().string());
    return names;
}

void ExpectSameRecord(const PackedBitmap& a, const PackedBitmap& b)
{
    ASSERT_EQ(std::memcmp(a.szMagic, b.szMagic, 4), 0);
    EXPECT_EQ(a.dwValue, b.dwValue);
    // Fatal, because the frame count here and the header below set the lengths of the comparisons
    // that follow; after a mismatch these could read past the smaller block.
    ASSERT_EQ(a.nFrames, b.nFrames);
    EXPECT_EQ(a.dwKey, b.dwKey);
    ASSERT_EQ(std::memcmp(&a.bmih, &b.bmih, sizeof a.bmih), 0);
    int palette = PackedPaletteEntries(a.bmih);
    ASSERT_EQ(a.pPalette != nullptr, b.pPalette != nullptr);
    if (palette) {
        EXPECT_EQ(std::memcmp(a.pPalette, b.pPalette, 4 * size_t(palette)), 0);
    }
    EXPECT_EQ(std::memcmp(a.pFrames, b.pFrames, 4 * size_t(a.nFrames)), 0);
    EXPECT_EQ(std::memcmp(a.pPixels, b.pPixels, size_t(PackedFrameBytes(a.bmih) * a.nFrames)), 0);
}

} // namespace

TEST(PackedBitmap, LoaderRecognisesPlainFiles)
{
    TempFolder dir;
    BmpBytes plain = MakePacked(4, 4, 8, 2);
    WriteWholeFile(dir.File("plain.qdl"), plain.bytes);
    WriteWholeFile(dir.File("other.qdl"), {'B', 'M', 0, 0, 0});
    WriteWholeFile(dir.File("tiny.qdl"), {'Q', 'D'});
    PackedGuard g;
    EXPECT_EQ(LoadPackedBitmap(&g.record, dir.File("plain.qdl").c_str()), PACKED_OK);
    // Freed by hand because the same record is used for the next loads; the guard frees what it
    // holds at the end.
    FreePackedBitmap(&g.record);
    EXPECT_EQ(LoadPackedBitmap(&g.record, dir.File("missing.qdl").c_str()), PACKED_CANNOT_OPEN);
    EXPECT_EQ(LoadPackedBitmap(&g.record, dir.File("other.qdl").c_str()), PACKED_NOT_PACKED);
    EXPECT_EQ(LoadPackedBitmap(&g.record, dir.File("tiny.qdl").c_str()), PACKED_NOT_PACKED);
}

TEST(PackedBitmap, CabinetWrappedFileGivesTheSameRecord)
{
    TempFolder dir;
    std::vector<std::string> before = TempEntries();
    // Several frames of 24 bits, large enough for more than one cabinet block.
    for (BmpBytes plain : {MakePacked(10, 8, 8, 3), MakePacked(100, 60, 24, 4)}) {
        // The second file has 100 * 3 * 60 * 4 = 72000 bytes of pixels, more than the 32768 bytes
        // one cabinet block can hold.
        WriteWholeFile(dir.File("anim.qdl"), plain.bytes);
        cab::CabinetBuildParams params;
        ASSERT_TRUE(cab::BuildCabinet(dir.File("anim.cab").c_str(), dir.File("anim.qdl").c_str(), "anim.qdl", params));
        PackedGuard direct, wrapped;
        ASSERT_EQ(LoadPackedBitmap(&direct.record, dir.File("anim.qdl").c_str()), PACKED_OK);
        ASSERT_EQ(LoadPackedBitmap(&wrapped.record, dir.File("anim.cab").c_str()), PACKED_OK);
        ExpectSameRecord(direct.record, wrapped.record);
        EXPECT_EQ(TempEntries(), before); // the unpacked file went with the call
    }
}

TEST(PackedBitmap, CabinetsThatFailLeaveNoTemporaryFile)
{
    TempFolder dir;
    std::vector<std::string> before = TempEntries();
    BmpBytes plain = MakePacked(4, 4, 8, 2);
    WriteWholeFile(dir.File("anim.qdl"), plain.bytes);
    WriteWholeFile(dir.File("text.txt"), {'h', 'e', 'l', 'l', 'o'});
    cab::CabinetBuildParams params;
    // A sound cabinet with the wrong content: it unpacks, and the text inside is then refused,
    // which gives another code than a cabinet that cannot be expanded.
    ASSERT_TRUE(cab::BuildCabinet(dir.File("text.cab").c_str(), dir.File("text.txt").c_str(), "text.txt", params));
    ASSERT_TRUE(cab::BuildCabinet(dir.File("good.cab").c_str(), dir.File("anim.qdl").c_str(), "anim.qdl", params));
    std::vector<uint8_t> good = ReadWholeFile(dir.File("good.cab"));

    // A cabinet holding something else: 2.
    PackedGuard g;
    EXPECT_EQ(LoadPackedBitmap(&g.record, dir.File("text.cab").c_str()), PACKED_NOT_PACKED);
    EXPECT_EQ(g.record.pPixels, nullptr);

    // Cabinets that cannot be expanded: 3.
    struct Damage {
        const char* what;
        void (*apply)(std::vector<uint8_t>&);
    };
    // Six bytes still start like a cabinet, so the loader reports a failed cabinet rather than a
    // file that is not packed. The checksum case flips bits near the end of the stored data and
    // leaves the lengths alone.
    const Damage cases[] = {
        {"only the magic", [](std::vector<uint8_t>& b) { b.resize(6); }},
        {"cut in the data", [](std::vector<uint8_t>& b) { b.resize(b.size() - 10); }},
        {"bad checksum", [](std::vector<uint8_t>& b) { b[b.size() - 3] ^= 0x55; }},
        {"name leading out", [](std::vector<uint8_t>& b) {
             // "anim.qdl" becomes "../a.qdl": same length, so the layout holds.
             auto at = std::search(b.begin(), b.end(), std::begin("anim.qdl"), std::end("anim.qdl") - 1);
             std::memcpy(&*at, "../a.qdl", 8);
         }},
    };
    for (const Damage& d : cases) {
        std::vector<uint8_t> bytes = good;
        d.apply(bytes);
        WriteWholeFile(dir.File("bad.cab"), bytes);
        EXPECT_EQ(LoadPackedBitmap(&g.record, dir.File("bad.cab").c_str()), PACKED_CABINET_FAILED) << d.what;
        EXPECT_EQ(g.record.pPixels, nullptr) << d.what;
    }
    EXPECT_EQ(TempEntries(), before);
}

TEST(PackedBitmap, ExtractCabinetFileTakesAFolderOrAPathInIt)
{
    TempFolder dir;
    std::filesystem::create_directories(dir.File("out"));
    WriteWholeFile(dir.File("inner.qdl"), {'Q', 'D', 'L', 'B'});
    cab::CabinetBuildParams params;
    ASSERT_TRUE(cab::BuildCabinet(dir.File("x.cab").c_str(), dir.File("inner.qdl").c_str(), "inner.qdl", params));
    const std::string expected = PlatformGamePathOf(dir.File("out/inner.qdl"));
    for (std::string destination : {dir.File("out"), PlatformGamePathOf(dir.File("out")) + "\\",
                                     dir.File("out/anything.tmp")}) {
        SCOPED_TRACE(destination);
        // ExtractCabinetFile takes the destination from this string and writes the unpacked file's
        // path back into it. A last part that is not a folder, like anything.tmp, gives way to the
        // name stored in the cabinet.
        std::string path = destination;
        ASSERT_TRUE(ExtractCabinetFile(dir.File("x.cab").c_str(), &path));
        EXPECT_EQ(path, expected);
        EXPECT_EQ(ReadWholeFile(dir.File("out/inner.qdl")), (std::vector<uint8_t>{'Q', 'D', 'L', 'B'}));
        // Removed so the next destination cannot pass on this one's file, and so the folder is
        // empty for the last check.
        std::filesystem::remove(dir.File("out/inner.qdl"));
    }
    // Not a cabinet, or no such folder: false and the path as it was.
    std::string path = dir.File("out");
    EXPECT_FALSE(ExtractCabinetFile(dir.File("inner.qdl").c_str(), &path));
    EXPECT_FALSE(ExtractCabinetFile(dir.File("missing.cab").c_str(), &path));
    EXPECT_EQ(path, dir.File("out"));
    // The cabinet is good here; what fails is the folder, which was not created.
    path = dir.File("nowhere/");
    EXPECT_FALSE(ExtractCabinetFile(dir.File("x.cab").c_str(), &path));
    EXPECT_EQ(path, dir.File("nowhere/"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.File("out")));
}
