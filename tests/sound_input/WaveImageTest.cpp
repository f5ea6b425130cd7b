/*
 * Builds small RIFF WAVE images in memory and checks what ParseWaveImage makes of them. Chunk
 * makes one block, operator+ joins blocks and Riff puts the file header before them, so a case can
 * reorder, shorten or falsify single blocks. The tests cover images that must parse, images that
 * must be refused with a telling message, and a RIFF size that disagrees with the image.
 */
#include "SoundTestSupport.h"

#include "dsound/WaveImage.h"

#include <gtest/gtest.h>

using namespace soundtest;

namespace {

// The size field counts "WAVE" and the blocks but not the eight bytes before them: no blocks at
// all give a size of 4 in an image of 12 bytes.
std::vector<uint8_t> Riff(const std::vector<uint8_t>& chunks)
{
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    Put32(out, uint32_t(chunks.size() + 4));
    out.insert(out.end(), {'W', 'A', 'V', 'E'});
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

// A claimed size of zero or more goes into the block's header in place of the body's real size,
// while the body stays as it is; a negative one means the real size.
std::vector<uint8_t> Chunk(const char* id, const std::vector<uint8_t>& body, int64_t claimed = -1)
{
    std::vector<uint8_t> out;
    PutChunk(out, id, body, claimed < 0 ? uint32_t(body.size()) : uint32_t(claimed));
    return out;
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<uint8_t> kFmt = Chunk("fmt ", FormatBlock(Format(1, 16, 22050)));
const std::vector<uint8_t> kData = Chunk("data", Bytes16({100, 200, 300}));

} // namespace

TEST(WaveImage, AcceptsBlocksInAnyOrderAndSkipsOthersWithTheirPadding)
{
    struct Case { const char* what; std::vector<uint8_t> image; };
    const Case cases[] = {
        {"fmt then data", Riff(kFmt + kData)},
        {"data before fmt", Riff(kData + kFmt)},
        {"odd block padded", Riff(Chunk("LIST", {1, 2, 3}) + kFmt + kData)},
        {"14-byte fmt", Riff(Chunk("fmt ", FormatBlock(Format(1, 16, 22050), 14)) + kData)},
    };
    for (const Case& c : cases) {
        WaveImage wave;
        std::string error;
        ASSERT_TRUE(ParseWaveImage(c.image.data(), c.image.size(), &wave, &error)) << c.what << ": " << error;
        EXPECT_EQ(wave.nDataBytes, 6u) << c.what;
        EXPECT_EQ(wave.format.nRate, 22050u) << c.what;
        // The second 16-bit sample starts at byte 2, and 200 fits in its low byte.
        EXPECT_EQ(wave.pData[2], 200) << c.what;
    }
}

TEST(WaveImage, BrokenOrOversizedBlocksAreRefusedWithAReason)
{
    struct Case { const char* what; std::vector<uint8_t> image; const char* reason; };
    std::vector<uint8_t> notWave = Riff(kFmt + kData);
    // Offset 8 is the W of "WAVE", after "RIFF" and the four size bytes.
    notWave[8] = 'X';
    WAVEFORMATEX f24 = Format(1, 24, 22050);
    const Case cases[] = {
        {"empty", {}, "not a RIFF WAVE file"},
        {"not WAVE", notWave, "not a RIFF WAVE file"},
        {"fmt of 12 bytes", Riff(Chunk("fmt ", FormatBlock(Format(1, 16, 22050), 12)) + kData), "at least 14"},
        {"fmt claims more than the file", Riff(Chunk("fmt ", FormatBlock(Format(1, 16, 22050)), 4000)),
         "\"fmt \" block claims 4000 bytes"},
        {"data claims more than the file", Riff(kFmt + Chunk("data", Bytes16({1, 2}), 0x7FFFFFF0)),
         "\"data\" block claims"},
        {"no fmt", Riff(kData), "no \"fmt \" block"},
        {"no data", Riff(kFmt), "no \"data\" block"},
        {"24-bit samples", Riff(Chunk("fmt ", FormatBlock(f24)) + kData), "8 or 16 bits"},
        {"no whole frame", Riff(kFmt + Chunk("data", {7})), "no whole frame"},
    };
    for (const Case& c : cases) {
        WaveImage wave;
        std::string error;
        EXPECT_FALSE(ParseWaveImage(c.image.data(), c.image.size(), &wave, &error)) << c.what;
        // The reason need only occur somewhere in the message.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST(WaveImage, ARiffSizeBeyondTheImageStopsAtTheImageEnd)
{
    std::vector<uint8_t> image = Riff(kFmt + kData);
    uint32_t huge = 0x7FFFFFFF;
    // Bytes 4 to 7 hold the RIFF size.
    std::memcpy(image.data() + 4, &huge, 4);
    WaveImage wave;
    std::string error;
    EXPECT_TRUE(ParseWaveImage(image.data(), image.size(), &wave, &error)) << error;
    // And a truncated image: the data block now claims more than is left.
    image.resize(image.size() - 2);
    EXPECT_FALSE(ParseWaveImage(image.data(), image.size(), &wave, &error));
}
