/*
 * Builds an uncompressed 24-bit AVI in memory from a list of RGB frames. Chunks are nested by
 * pairing Open, which leaves room for a size, with Close, which fills it in once the content is
 * written, so inner chunks must be closed before the lists around them. The headers come first,
 * then the frames in the movi list, whose positions are collected on the way and written out as
 * the closing index.
 */
#include "AviWriter.h"
#include "ToolFiles.h"

#include <algorithm>

namespace avimake {

namespace {

constexpr uint32_t AVIF_HASINDEX = 0x10;
constexpr uint32_t AVIIF_KEYFRAME = 0x10;

// Opens a chunk (or a LIST with its kind) and returns where its size goes.
size_t Open(kvtool::ByteWriter& out, const char* id, const char* listKind = nullptr)
{
    out.Tag(id);
    size_t at = out.Size();
    out.U32(0);
    if (listKind)
        out.Tag(listKind);
    return at;
}

void Close(kvtool::ByteWriter& out, size_t sizeAt)
{
    // Counts the bytes after the 4-byte size field, including a list's kind. The avih chunk has 14
    // words, so its size becomes 56.
    out.PatchU32(sizeAt, uint32_t(out.Size() - sizeAt - 4));
    // RIFF chunks start on even offsets. The pad byte comes after the patch because a chunk's own
    // size leaves it out, while the enclosing list, closed later, counts it.
    if (out.Size() & 1)
        out.U8(0);
}

} // namespace

// Each frame must hold width * height * 3 bytes, top row first. The rate is fps / scale, so 30000
// and 1001 give about 29.97 frames a second.
std::vector<uint8_t> WriteAvi(uint32_t width, uint32_t height, uint32_t fps, const std::vector<Frame>& frames, uint32_t scale)
{
    // DIB rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16.
    const uint32_t stride = (width * 3 + 3) & ~3u;
    const uint32_t frameSize = stride * height;
    // Computed in 64 bits and capped to fit the header field; 30 fps at scale 1 gives 33333. A
    // zero divisor yields 0.
    const uint64_t usPerFrame = fps ? std::min<uint64_t>(1000000ull * scale / fps, UINT32_MAX) : 0;
    const uint64_t bytesPerSecond = scale ? std::min<uint64_t>(uint64_t(frameSize) * fps / scale, UINT32_MAX) : 0;
    kvtool::ByteWriter out;
    size_t riff = Open(out, "RIFF", "AVI ");

    size_t hdrl = Open(out, "LIST", "hdrl");
    size_t avih = Open(out, "avih");
    out.U32(uint32_t(usPerFrame));          // microseconds a frame
    out.U32(uint32_t(bytesPerSecond));      // bytes a second at most
    out.U32(0);                             // padding granularity
    out.U32(AVIF_HASINDEX);
    out.U32(uint32_t(frames.size()));
    out.U32(0);                             // initial frames
    out.U32(1);                             // streams
    out.U32(frameSize);                     // suggested buffer size
    out.U32(width);
    out.U32(height);
    for (int i = 0; i < 4; ++i)
        out.U32(0);
    Close(out, avih);

    size_t strl = Open(out, "LIST", "strl");
    size_t strh = Open(out, "strh");
    out.Tag("vids");
    out.Tag("DIB ");
    out.U32(0);                             // flags
    out.U16(0);                             // priority
    out.U16(0);                             // language
    out.U32(0);                             // initial frames
    out.U32(scale);                         // scale
    out.U32(fps);                           // rate: fps frames every scale seconds
    out.U32(0);                             // start
    out.U32(uint32_t(frames.size()));       // length in frames
    out.U32(frameSize);
    out.U32(0xFFFFFFFFu);                   // quality: default
    out.U32(frameSize);                     // sample size
    out.U16(0); out.U16(0); out.U16(uint16_t(width)); out.U16(uint16_t(height));
    Close(out, strh);
    size_t strf = Open(out, "strf");
    out.U32(40);                            // BITMAPINFOHEADER
    out.I32(int32_t(width));
    out.I32(int32_t(height));               // positive: rows stored bottom-up
    out.U16(1);                             // planes
    out.U16(24);                            // bits a pixel
    out.U32(0);                             // uncompressed
    out.U32(frameSize);
    out.I32(2835); out.I32(2835);           // 72 dots an inch
    out.U32(0); out.U32(0);
    Close(out, strf);
    Close(out, strl);
    Close(out, hdrl);

    size_t movi = Open(out, "LIST", "movi");
    // Open returned the position of the size, and the kind follows 4 bytes later. The first
    // frame's offset is therefore 4, and each next one is 8 + frameSize further on.
    const size_t moviBase = movi + 4;       // index offsets count from the "movi" kind
    std::vector<uint32_t> offsets;
    for (const Frame& f : frames) {
        offsets.push_back(uint32_t(out.Size() - moviBase));
        size_t chunk = Open(out, "00db");
        // Only the first width * 3 bytes are overwritten below, so the padding stays zero.
        std::vector<uint8_t> row(stride, 0);
        for (uint32_t y = 0; y < height; ++y) {
            // Reads the source from its last row upwards, matching the positive height in the
            // header.
            const uint8_t* src = f.rgb.data() + size_t(height - 1 - y) * width * 3;
            for (uint32_t x = 0; x < width; ++x) {
                // The source is R, G, B and the DIB wants B, G, R.
                row[x * 3 + 0] = src[x * 3 + 2];
                row[x * 3 + 1] = src[x * 3 + 1];
                row[x * 3 + 2] = src[x * 3 + 0];
            }
            out.Bytes(row.data(), row.size());
        }
        Close(out, chunk);
    }
    Close(out, movi);

    size_t idx1 = Open(out, "idx1");
    // With no compression every frame stands alone, so each is a key frame of the same size.
    for (uint32_t offset : offsets) {
        out.Tag("00db");
        out.U32(AVIIF_KEYFRAME);
        out.U32(offset);
        out.U32(frameSize);
    }
    Close(out, idx1);
    Close(out, riff);
    return out.Data();
}

} // namespace avimake
