/*
 * Checks the PNG reader and writer and the comparison of pictures with their references, failures
 * included. The pictures are computed, and helpers here assemble PNG data chunk by chunk, so that
 * the reader meets well-formed and damaged input that does not come from the library's own writer.
 * The fixture's tests compare within a temporary folder and catch the expected failures with
 * gtest's macros, so a reported difference counts as a pass. They share the process environment
 * and the test output folder, which the fixture resets around each test.
 */
#include "ReferencePicture.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>
#include <zlib.h>

namespace fs = std::filesystem;
using kvtest::Picture;

namespace {

// Each channel follows its own formula, so swapped channels, rows or columns show up. Pixel (2, 1)
// is red 83, green 75, blue 74; the masks wrap larger values, so red at x = 7 is 283 - 256 = 27.
Picture Sample(int w, int h)
{
    Picture p;
    p.width = w;
    p.height = h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p.pixels.push_back(uint32_t((x * 40 + 3) & 0xFF) << 16 | uint32_t((y * 70 + 5) & 0xFF) << 8 |
                               uint32_t((x * y * 37) & 0xFF));
    return p;
}

// PNG stores its integers with the highest byte first, whatever the machine's own order.
void Put32BE(std::string& s, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        s.push_back(char((v >> shift) & 0xFF));
}

void Chunk(std::string& out, const std::string& type, const std::string& data)
{
    // The length counts the data alone, while the CRC below covers the type and the data.
    Put32BE(out, uint32_t(data.size()));
    const std::string typed = type + data;
    out += typed;
    Put32BE(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

// Takes whichever neighbour (left a, above b, above left c) is nearest to a + b - c. The order of
// the tests settles ties as PNG demands: a before b before c.
uint8_t Paeth(int a, int b, int c)
{
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// A PNG as another program could write it: RGBA, row y filtered with filter y % 5, the
// pixel data split over two IDAT chunks, an ancillary chunk before them.
std::string FilteredRgbaPng(const Picture& p)
{
    const size_t stride = size_t(p.width) * 4;
    std::vector<uint8_t> rows;
    for (uint32_t px : p.pixels) {
        rows.push_back(uint8_t(px >> 16));
        rows.push_back(uint8_t(px >> 8));
        rows.push_back(uint8_t(px));
        // A half-transparent alpha shows that the reader drops it: blending it in would change the
        // colours.
        rows.push_back(0x80);
    }
    std::string raw;
    for (size_t y = 0; y < size_t(p.height); ++y) {
        const int filter = int(y % 5);
        raw.push_back(char(filter));
        for (size_t i = 0; i < stride; ++i) {
            // Four bytes back is the same channel of the pixel to the left. Neighbours outside the
            // picture count as 0.
            const int x = rows[y * stride + i], a = i >= 4 ? rows[y * stride + i - 4] : 0;
            const int b = y ? rows[(y - 1) * stride + i] : 0, c = y && i >= 4 ? rows[(y - 1) * stride + i - 4] : 0;
            const int predicted = filter == 0 ? 0 : filter == 1 ? a : filter == 2 ? b : filter == 3 ? (a + b) / 2 : Paeth(a, b, c);
            // The difference is kept modulo 256: 3 predicted as 5 is stored as 254, and the
            // reader's addition wraps back to 3.
            raw.push_back(char(uint8_t(x - predicted)));
        }
    }
    // Before the call size is the room in the buffer, after it the bytes really used, hence the
    // resize.
    uLongf size = compressBound(uLong(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()));
    packed.resize(size);
    std::string header;
    Put32BE(header, uint32_t(p.width));
    Put32BE(header, uint32_t(p.height));
    // The length is given because the literal holds zero bytes, which would otherwise end the
    // string early. The same goes for the text chunk below.
    header += std::string("\x08\x06\x00\x00\x00", 5);
    std::string out = "\x89PNG\r\n\x1a\n";
    Chunk(out, "IHDR", header);
    Chunk(out, "tEXt", std::string("Comment\0made by hand", 20));
    // The two halves are one zlib stream cut at an arbitrary byte, so a reader has to join them
    // before unpacking.
    Chunk(out, "IDAT", packed.substr(0, packed.size() / 2));
    Chunk(out, "IDAT", packed.substr(packed.size() / 2));
    Chunk(out, "IEND", "");
    return out;
}

// A reference folder of the test's own, and KOLVANE_UPDATE_REFS as the test sets it.
class ReferencePictureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/kvrefXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        // Saved before it is cleared: with the variable left set, comparisons would rewrite
        // references instead of failing.
        if (const char* update = std::getenv("KOLVANE_UPDATE_REFS")) m_savedUpdate = update;
        unsetenv("KOLVANE_UPDATE_REFS");
        // Files left by an earlier run would satisfy the checks that a picture was written.
        fs::remove_all(kvtest::TestOutputFolder());
    }
    void TearDown() override
    {
        fs::remove_all(m_dir);
        fs::remove_all(kvtest::TestOutputFolder());
        if (m_savedUpdate) setenv("KOLVANE_UPDATE_REFS", m_savedUpdate->c_str(), 1);
        else unsetenv("KOLVANE_UPDATE_REFS");
    }
    static std::string Checksum(const Picture& p)
    {
        // Hashes the pixels as they lie in memory, four bytes each with the unused top byte
        // included.
        return kvtest::Fnv1aHex(reinterpret_cast<const uint8_t*>(p.pixels.data()), p.pixels.size() * 4);
    }
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // comparison reads it.
    void WriteFnv(const std::string& name, const std::string& text) { std::ofstream(m_dir / (name + ".fnv")) << text << "\n"; }

    fs::path m_dir;
    // Empty when the variable was not set, which differs from set to an empty text.
    std::optional<std::string> m_savedUpdate;
};

} // namespace

TEST(PngFile, WrittenPicturesReadBackExactly)
{
    const fs::path path = fs::temp_directory_path() / ("kvpng-" + std::to_string(getpid()) + ".png");
    for (const Picture& p : {Sample(1, 1), Sample(7, 3), Sample(64, 2)}) {
        std::string error;
        ASSERT_TRUE(kvtest::WritePngFile(path, p, &error)) << error;
        Picture back;
        ASSERT_TRUE(kvtest::ReadPngFile(path, &back, &error)) << error;
        EXPECT_EQ(back, p) << p.width << "x" << p.height;
    }
    // Removed first, so that the check below proves that a refused picture leaves no file.
    fs::remove(path);
    std::string error;
    EXPECT_FALSE(kvtest::WritePngFile(path, Picture{2, 2, {1, 2, 3}}, &error)) << "fewer pixels than the size";
    EXPECT_FALSE(fs::exists(path));
}

TEST(PngFile, EveryRowFilterAndRgbaAreRead)
{
    // Eleven rows take the five filters through two full rounds, and the last row uses filter 0
    // again.
    const Picture want = Sample(9, 11);
    Picture got;
    std::string error;
    ASSERT_TRUE(kvtest::DecodePng(FilteredRgbaPng(want), &got, &error)) << error;
    EXPECT_EQ(got, want);
}

TEST(PngFile, DamagedFilesAreRefusedWithTheirFault)
{
    const std::string good = FilteredRgbaPng(Sample(4, 4));
    auto withByte = [&good](size_t at, char value) {
        std::string s = good;
        s[at] = value;
        return s;
    };
    auto withHeader = [](uint32_t w, uint32_t h, const char* rest) {
        std::string header, out = "\x89PNG\r\n\x1a\n";
        Put32BE(header, w);
        Put32BE(header, h);
        header += std::string(rest, 5);
        Chunk(out, "IHDR", header);
        Chunk(out, "IEND", "");
        return out;
    };
    // The cuts and offsets follow the layout: 8 bytes of signature, 4 of length, 4 of type and 13
    // of header put the header's CRC at byte 29. Cutting at 20 stops inside the header's data;
    // dropping 6 of the last chunk's 12 bytes leaves its length and half its type.
    struct Case {
        std::string data;
        const char* fault;
    } cases[] = {
        {"", "not a PNG"},
        {good.substr(0, 7), "not a PNG"},
        {good.substr(0, 20), "runs past the end"},
        {good.substr(0, good.size() - 6), "ends inside a chunk"},
        {withByte(29, char(good[29] ^ 1)), "checksum"},                    // the header's CRC
        {withHeader(0, 4, "\x08\x02\x00\x00\x00"), "size is out of range"},
        {withHeader(100000, 1, "\x08\x02\x00\x00\x00"), "size is out of range"},
        {withHeader(4, 4, "\x10\x02\x00\x00\x00"), "8-bit RGB"},          // 16 bits a channel
        {withHeader(4, 4, "\x08\x03\x00\x00\x00"), "8-bit RGB"},          // palette
        {withHeader(4, 4, "\x08\x02\x00\x00\x01"), "interlace"},
        {withHeader(4, 4, "\x08\x02\x00\x00\x00"), "does not unpack"},   // no pixel data
    };
    for (const Case& c : cases) {
        Picture p;
        std::string error;
        EXPECT_FALSE(kvtest::DecodePng(c.data, &p, &error)) << c.fault;
        // The message is checked too, since a file refused for another reason would pass
        // unnoticed.
        EXPECT_NE(error.find(c.fault), std::string::npos) << error;
    }

    // Pixel data one row short, and a row with an unknown filter.
    const Picture small = Sample(3, 2);
    // A row is a filter byte and 3 * 3 colour bytes, 10 in all, so raw[10] is the second row's
    // filter, and 7 is outside PNG's 0 to 4. The first case keeps only bytes 0 to 9 and never
    // reaches it.
    std::string raw(2 * 10, '\0'), packed(64, '\0');
    raw[10] = 7;
    for (const auto& [rows, fault] : {std::pair{raw.substr(0, 10), "shorter"}, std::pair{raw, "unknown row filter"}}) {
        // Set anew on each pass, because compress overwrites it with the packed length.
        uLongf size = uLongf(packed.size());
        packed.assign(64, '\0');
        compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(rows.data()), uLong(rows.size()));
        std::string header, out = "\x89PNG\r\n\x1a\n";
        Put32BE(header, uint32_t(small.width));
        Put32BE(header, uint32_t(small.height));
        header += std::string("\x08\x02\x00\x00\x00", 5);
        Chunk(out, "IHDR", header);
        Chunk(out, "IDAT", packed.substr(0, size));
        Chunk(out, "IEND", "");
        Picture p;
        std::string error;
        EXPECT_FALSE(kvtest::DecodePng(out, &p, &error)) << fault;
        EXPECT_NE(error.find(fault), std::string::npos) << error;
    }
}

TEST_F(ReferencePictureTest, SamePictureShowsNothing)
{
    const Picture p = Sample(5, 4);
    ASSERT_TRUE(kvtest::WritePngFile(m_dir / "same.png", p, nullptr));
    kvtest::ExpectReferencePicture(m_dir, "same", p);
    EXPECT_FALSE(fs::exists(kvtest::TestOutputFolder()));
}

TEST_F(ReferencePictureTest, DifferenceWritesThePictureAndTheDifferenceBesideTheBuild)
{
    const Picture want = Sample(5, 4);
    Picture got = want;
    // Flips the lowest bit of one red value, 83 to 82, so even the smallest change has to count.
    // Index 7 in rows of 5 is x = 2, y = 1, the place the message names.
    got.pixels[7] ^= 0x010000;
    ASSERT_TRUE(kvtest::WritePngFile(m_dir / "changed.png", want, nullptr));
    EXPECT_NONFATAL_FAILURE(kvtest::ExpectReferencePicture(m_dir, "changed", got),
                            "1 pixels differ, the first at (2, 1)");
    const fs::path out = kvtest::TestOutputFolder();
    EXPECT_EQ(out.filename(), "ReferencePictureTest.DifferenceWritesThePictureAndTheDifferenceBesideTheBuild");
    Picture actual, diff;
    ASSERT_TRUE(kvtest::ReadPngFile(out / "changed.actual.png", &actual, nullptr));
    EXPECT_EQ(actual, got);
    ASSERT_TRUE(kvtest::ReadPngFile(out / "changed.diff.png", &diff, nullptr));
    EXPECT_EQ(diff, kvtest::DifferencePicture(want, got));
    EXPECT_EQ(diff.pixels[7], 0xFF0000u);
    // The mask removes the bits that the shift carries into the next channel: 0x030500 >> 2 is
    // 0x00C140, and masked it is 0x000100.
    EXPECT_EQ(diff.pixels[0], (want.pixels[0] >> 2) & 0x3F3F3Fu);

    // Another size: the picture only, no difference.
    EXPECT_NONFATAL_FAILURE(kvtest::ExpectReferencePicture(m_dir, "changed", Sample(4, 5)),
                            "the picture is 4x5, the reference 5x4");
    ASSERT_TRUE(kvtest::ReadPngFile(out / "changed.actual.png", &actual, nullptr));
    // The earlier picture was 5 wide, so 4 shows that the file was replaced.
    EXPECT_EQ(actual.width, 4);
}

// A free function with its own file, because the statement given to EXPECT_FATAL_FAILURE cannot
// use the test's locals or members such as m_dir. A fatal failure leaves only the function it
// occurs in, so the file is still removed here.
void CompareWithAnUnreadableReference()
{
    const fs::path dir = fs::temp_directory_path();
    const std::string name = "kvref-broken-" + std::to_string(getpid());
    std::ofstream(dir / (name + ".png")) << "not a picture";
    kvtest::ExpectReferencePicture(dir, name, Sample(1, 1));
    fs::remove(dir / (name + ".png"));
}

TEST_F(ReferencePictureTest, MissingOrUnreadableReferenceFails)
{
    EXPECT_NONFATAL_FAILURE(kvtest::ExpectReferencePicture(m_dir, "none", Sample(2, 2)), "no reference picture");
    EXPECT_TRUE(fs::exists(kvtest::TestOutputFolder() / "none.actual.png"));
    EXPECT_FATAL_FAILURE(CompareWithAnUnreadableReference(), "not a PNG file");
}

TEST_F(ReferencePictureTest, ChecksumReferenceIsComparedUntilConverted)
{
    const Picture p = Sample(6, 3);
    WriteFnv("old", Checksum(p));
    kvtest::ExpectReferencePicture(m_dir, "old", p, Checksum);
    Picture other = p;
    other.pixels[0] = 0;
    EXPECT_NONFATAL_FAILURE(kvtest::ExpectReferencePicture(m_dir, "old", other, Checksum), "differs from the checksum");
    EXPECT_TRUE(fs::exists(kvtest::TestOutputFolder() / "old.actual.png"));
    EXPECT_FALSE(fs::exists(m_dir / "old.png"));

    // Converting a picture the checksum pinned: the PNG comes, the checksum goes.
    setenv("KOLVANE_UPDATE_REFS", "1", 1);
    // The variable changes in mid-test, so the comparison has to look it up on each call; TearDown
    // puts the old value back.
    kvtest::ExpectReferencePicture(m_dir, "old", p, Checksum);
    EXPECT_FALSE(fs::exists(m_dir / "old.fnv"));
    Picture back;
    ASSERT_TRUE(kvtest::ReadPngFile(m_dir / "old.png", &back, nullptr));
    EXPECT_EQ(back, p);

    // Another picture than the pinned one is written, but the checksum stays and the test says so.
    WriteFnv("moved", Checksum(p));
    EXPECT_NONFATAL_FAILURE(kvtest::ExpectReferencePicture(m_dir, "moved", other, Checksum), "is not the one");
    EXPECT_TRUE(fs::exists(m_dir / "moved.fnv"));
    EXPECT_TRUE(fs::exists(m_dir / "moved.png"));

    // While the checksum is there it counts, even beside a PNG; without it the PNG does.
    unsetenv("KOLVANE_UPDATE_REFS");
    // The PNG now holds exactly this picture, so only the checksum can make the comparison fail.
    EXPECT_NONFATAL_FAILURE(kvtest::ExpectReferencePicture(m_dir, "moved", other, Checksum), "differs from the checksum");
    fs::remove(m_dir / "moved.fnv");
    // The same call passes once the .fnv is gone, although a checksum function is still handed
    // over.
    kvtest::ExpectReferencePicture(m_dir, "moved", other, Checksum);
}
