#include "BitmapTestSupport.h"
#include "PackedBitmap.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace bmptest;

namespace {

BmpBytes MakePacked(int32_t width, int32_t height, int bits, int32_t frames)
{
    BmpBytes b;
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
    for (int64_t i = 0; i < pixels; ++i) b.bytes.push_back(uint8_t(i));
    return b;
}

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

std::string g_cabinetContent;
bool g_extractOk = true;
bool g_escape = false;

// Stands in for the cabinet code: writes the prepared content into the folder it is given.
bool FakeExtract(const char*, std::string* pPath)
{
    if (!g_extractOk) return false;
    std::string out = g_escape ? *pPath + "/../escaped.qdl" : *pPath + "/inner.qdl";
    std::vector<uint8_t> bytes(g_cabinetContent.begin(), g_cabinetContent.end());
    WriteWholeFile(out, bytes);
    *pPath = out;
    return true;
}

size_t TempEntries()
{
    size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
        if (e.path().filename().string().rfind("kvpack", 0) == 0) ++n;
    return n;
}

} // namespace

TEST(PackedBitmap, LoaderRecognisesPlainFilesAndCabinets)
{
    TempFolder dir;
    BmpBytes plain = MakePacked(4, 4, 8, 2);
    WriteWholeFile(dir.File("plain.qdl"), plain.bytes);
    WriteWholeFile(dir.File("cab.qdl"), {'M', 'S', 'C', 'F', 0, 0});
    WriteWholeFile(dir.File("other.qdl"), {'B', 'M', 0, 0, 0});
    WriteWholeFile(dir.File("tiny.qdl"), {'Q', 'D'});
    PackedGuard g;
    EXPECT_EQ(LoadPackedBitmap(&g.record, dir.File("plain.qdl").c_str()), PACKED_OK);
    FreePackedBitmap(&g.record);
    EXPECT_EQ(LoadPackedBitmap(&g.record, dir.File("missing.qdl").c_str()), PACKED_CANNOT_OPEN);
    EXPECT_EQ(LoadPackedBitmap(&g.record, dir.File("other.qdl").c_str()), PACKED_NOT_PACKED);
    EXPECT_EQ(LoadPackedBitmap(&g.record, dir.File("tiny.qdl").c_str()), PACKED_NOT_PACKED);

    size_t before = TempEntries();
    SetCabinetExtractor(nullptr);
    EXPECT_EQ(LoadPackedBitmap(&g.record, dir.File("cab.qdl").c_str()), PACKED_CABINET_FAILED);

    SetCabinetExtractor(FakeExtract);
    g_cabinetContent.assign(plain.bytes.begin(), plain.bytes.end());
    EXPECT_EQ(LoadPackedBitmap(&g.record, dir.File("cab.qdl").c_str()), PACKED_OK);
    EXPECT_EQ(g.record.nFrames, 2);
    FreePackedBitmap(&g.record);
    g_cabinetContent = "not a packed bitmap";
    EXPECT_EQ(LoadPackedBitmap(&g.record, dir.File("cab.qdl").c_str()), PACKED_NOT_PACKED);
    g_extractOk = false;
    EXPECT_EQ(LoadPackedBitmap(&g.record, dir.File("cab.qdl").c_str()), PACKED_CABINET_FAILED);
    g_extractOk = true;
    // A stored name that leads out of the private folder is not read.
    g_escape = true;
    g_cabinetContent.assign(plain.bytes.begin(), plain.bytes.end());
    EXPECT_EQ(LoadPackedBitmap(&g.record, dir.File("cab.qdl").c_str()), PACKED_NOT_PACKED);
    g_escape = false;
    std::filesystem::remove(std::filesystem::temp_directory_path() / "escaped.qdl");
    SetCabinetExtractor(nullptr);
    EXPECT_EQ(TempEntries(), before); // no temporary file or folder outlives a call
}
