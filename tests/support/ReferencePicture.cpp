/*
 * Compares pictures that tests draw with references kept on disk, and reads and writes the picture
 * files this needs. ExpectReferencePicture leads: it either rewrites the reference or compares,
 * against an older checksum if one is found and otherwise against the decoded PNG. On a mismatch
 * it writes the run's picture, and where possible a difference picture, into the folder
 * TestOutputFolder names for the running test. Readers and writers return false and put the reason
 * in an error string, which ends up in the test's failure message. Two environment variables steer
 * it: one asks for rewriting, the other moves the output folder.
 */
#include "ReferencePicture.h"

#include "BackendImpl.h" // the platform's picture writer

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>
#include <zlib.h>

namespace kvtest {

namespace {

// The first byte is the highest: 00 00 01 02 gives 258. Each char goes through uint8_t first,
// because a signed char from 0x80 up would otherwise extend its sign over the higher bytes. The
// caller must have checked that four bytes are there.
uint32_t Get32BE(const std::string& s, size_t at)
{
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
           uint32_t(uint8_t(s[at + 3]));
}

// Returns false in every case, so a caller can set the reason and leave in one statement; pError
// may be null.
bool Fail(std::string* pError, const std::string& text)
{
    if (pError) *pError = text;
    return false;
}

// Picks the neighbour closest to a + b - c; a tie goes to a, then b, and the decoder depends on
// that order. With a=10, b=20, c=12 the estimate is 18, the distances are 8, 2 and 6, and b is
// returned. The sums are done in int because they can leave the range of a byte.
uint8_t Paeth(uint8_t a, uint8_t b, uint8_t c)
{
    const int p = int(a) + int(b) - int(c);
    const int pa = std::abs(p - int(a)), pb = std::abs(p - int(b)), pc = std::abs(p - int(c));
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Only the exact text "1" asks for rewriting; "0", "true" or an empty value leaves the run
// comparing.
bool UpdateRequested()
{
    const char* update = std::getenv("KOLVANE_UPDATE_REFS");
    return update && std::string(update) == "1";
}

std::string ReadWholeFile(const std::filesystem::path& path, bool* pOk)
{
    // The flag tells only whether the file opened, so an empty file counts as read and gives an
    // empty string.
    std::ifstream in(path, std::ios::binary);
    *pOk = bool(in);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes this run's picture (and the difference when the sizes agree) and says where.
std::string WriteFailureOutput(const std::string& name, const Picture& got, const Picture* pWant)
{
    std::ostringstream text;
    // An error in making the folder is not reported here; it shows up as a failed write below,
    // whose text joins the message.
    std::error_code ec;
    const std::filesystem::path folder = TestOutputFolder();
    std::filesystem::create_directories(folder, ec);
    std::string error;
    const std::filesystem::path actual = folder / (name + ".actual.png");
    if (WritePngFile(actual, got, &error)) text << "\n  this run's picture: " << actual.string();
    else text << "\n  cannot write " << actual.string() << ": " << error;
    if (pWant && pWant->width == got.width && pWant->height == got.height) {
        const std::filesystem::path diff = folder / (name + ".diff.png");
        if (WritePngFile(diff, DifferencePicture(*pWant, got), &error)) text << "\n  difference: " << diff.string();
        else text << "\n  cannot write " << diff.string() << ": " << error;
    }
    return text.str();
}

// Meant for pictures already found unequal. Sizes are compared first, since the pixel loop indexes
// both pictures with the same i.
std::string Describe(const Picture& want, const Picture& got)
{
    std::ostringstream text;
    if (want.width != got.width || want.height != got.height) {
        text << "the picture is " << got.width << "x" << got.height << ", the reference " << want.width << "x"
             << want.height;
        return text.str();
    }
    size_t count = 0, first = 0;
    // The count is raised only for differing pixels, so "first" is set once, at the first of them.
    for (size_t i = 0; i < got.pixels.size(); ++i)
        if (got.pixels[i] != want.pixels[i] && count++ == 0) first = i;
    char colours[64];
    std::snprintf(colours, sizeof colours, "%06x instead of %06x", unsigned(got.pixels[first]),
                  unsigned(want.pixels[first]));
    // An index becomes column and row by the width: index 1285 in a picture 640 wide is (5, 2).
    text << count << " pixels differ, the first at (" << first % size_t(got.width) << ", " << first / size_t(got.width)
         << "): " << colours;
    return text.str();
}

// Writes the reference and reads it back, so a reference that would not compare equal is never kept.
bool WriteReference(const std::filesystem::path& path, const Picture& got, std::string* pError)
{
    if (!WritePngFile(path, got, pError)) return false;
    Picture back;
    if (!ReadPngFile(path, &back, pError)) return false;
    if (!(back == got)) return Fail(pError, "the written file reads back as another picture");
    return true;
}

} // namespace

std::string Fnv1aHex(const uint8_t* data, size_t size)
{
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 1099511628211ull;
    }
    char hex[32];
    // Padded with zeros to 16 digits, so checksums kept as text compare equal digit for digit.
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
    return hex;
}

// Gets the bytes by way of a temporary file, as the picture writer takes a path. Gives an empty
// string when the picture's size and pixel count disagree, or when writing or reading fails.
std::string BmpFileBytes(const Picture& picture)
{
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != size_t(picture.width) * size_t(picture.height))
        return {};
    std::error_code ec;
    const std::filesystem::path folder = TestOutputFolder();
    std::filesystem::create_directories(folder, ec);
    // Named after the process: the same test may run in two processes at once.
    const std::filesystem::path path = folder / ("picture-" + std::to_string(getpid()) + ".bmp");
    std::string error, bytes;
    bool ok = kv::WriteImageFile(path.string(), picture.pixels.data(), picture.width, picture.height, &error);
    if (ok) bytes = ReadWholeFile(path, &ok);
    std::filesystem::remove(path, ec);
    // Removing a folder that still holds files fails, and ec takes that error instead of an
    // exception, so other pictures of the test stay.
    std::filesystem::remove(folder, ec); // when nothing else is in it
    return ok ? bytes : std::string();
}

// Walks the chunks, collecting the packed data, then unpacks it and undoes the row filters. pOut
// is touched only after every check has passed, so a failed call leaves it as it was.
bool DecodePng(const std::string& data, Picture* pOut, std::string* pError)
{
    static const char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (data.size() < 8 || data.compare(0, 8, kSignature, 8) != 0) return Fail(pError, "not a PNG file");
    size_t at = 8;
    uint32_t width = 0, height = 0;
    int channels = 0;
    bool header = false, end = false;
    std::string packed;
    while (!end) {
        // A chunk takes at least 12 bytes: length, type and checksum, four each. "at" never passes
        // the end, so the subtraction cannot wrap.
        if (data.size() - at < 12) return Fail(pError, "the file ends inside a chunk");
        const uint32_t length = Get32BE(data, at);
        // Compared with what is left instead of added to "at", so a huge length cannot overflow
        // the sum.
        if (length > data.size() - at - 12) return Fail(pError, "a chunk runs past the end of the file");
        const std::string type = data.substr(at + 4, 4);
        const uint32_t crc = Get32BE(data, at + 8 + length);
        // The checksum covers the type and the body but not the length field, hence the start at
        // at + 4 and the size length + 4.
        if (crc != uint32_t(crc32(0, reinterpret_cast<const Bytef*>(data.data() + at + 4), uInt(length + 4))))
            return Fail(pError, "the " + type + " chunk's checksum is wrong");
        const size_t body = at + 8;
        if (!header && type != "IHDR") return Fail(pError, "the file does not begin with its header");
        if (type == "IHDR") {
            if (header || length != 13) return Fail(pError, "a bad header");
            width = Get32BE(data, body);
            height = Get32BE(data, body + 4);
            const uint8_t depth = uint8_t(data[body + 8]), colour = uint8_t(data[body + 9]);
            // The limit also bounds the buffers below: 4096 x 4096 in RGBA unpacks to about 67
            // million bytes.
            if (width == 0 || height == 0 || width > 4096 || height > 4096)
                return Fail(pError, "the picture's size is out of range");
            if (depth != 8 || (colour != 2 && colour != 6))
                return Fail(pError, "only 8-bit RGB and RGBA pictures are read");
            if (data[body + 10] != 0 || data[body + 11] != 0 || data[body + 12] != 0)
                return Fail(pError, "an unknown compression, filter or interlace method");
            channels = colour == 2 ? 3 : 4;
            header = true;
        } else if (type == "IDAT") {
            // The packed data is one stream that may be split over several chunks, so the pieces
            // are joined before unpacking.
            packed.append(data, body, length);
        } else if (type == "IEND") {
            // Ends the loop; whatever follows this chunk in the file is not looked at.
            end = true;
        } else if (!(type[0] & 0x20)) {
            // A capital first letter (bit 0x20 clear) marks a chunk a reader must understand.
            // Others are skipped once their checksum has matched. A palette chunk is refused here
            // too.
            return Fail(pError, "an unknown critical chunk " + type);
        }
        at = body + length + 4;
    }
    const size_t stride = size_t(width) * size_t(channels);
    // Each row carries one filter byte before its pixels: 2 RGB pixels make a stride of 6 and 7
    // bytes a row.
    std::vector<uint8_t> raw(size_t(height) * (stride + 1));
    uLongf rawSize = uLongf(raw.size());
    if (packed.empty() || uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(packed.data()),
                                     uLong(packed.size())) != Z_OK)
        return Fail(pError, "the pixel data does not unpack");
    // Data too long for the buffer already fails in uncompress; data that is too short unpacks
    // without an error and is caught only here.
    if (rawSize != raw.size()) return Fail(pError, "the pixel data is shorter than the picture");
    std::vector<uint8_t> rows(size_t(height) * stride);
    for (size_t y = 0; y < height; ++y) {
        const uint8_t filter = raw[y * (stride + 1)];
        const uint8_t* in = &raw[y * (stride + 1) + 1];
        uint8_t* row = &rows[y * stride];
        const uint8_t* up = y ? &rows[(y - 1) * stride] : nullptr;
        for (size_t i = 0; i < stride; ++i) {
            // a, b and c are the same channel's bytes to the left, above, and above left, or 0
            // outside the picture. They come from the finished rows, not the filtered input, so
            // rows and bytes must be handled in this order.
            const uint8_t a = i >= size_t(channels) ? row[i - size_t(channels)] : 0;
            const uint8_t b = up ? up[i] : 0;
            const uint8_t c = up && i >= size_t(channels) ? up[i - size_t(channels)] : 0;
            switch (filter) {
            case 0: row[i] = in[i]; break;
            case 1: row[i] = uint8_t(in[i] + a); break;
            case 2: row[i] = uint8_t(in[i] + b); break;
            // The sum is halved as an int before the result wraps to a byte: 200 and 101 average
            // to 150.
            case 3: row[i] = uint8_t(in[i] + (int(a) + int(b)) / 2); break;
            case 4: row[i] = uint8_t(in[i] + Paeth(a, b, c)); break;
            default: return Fail(pError, "an unknown row filter");
            }
        }
    }
    pOut->width = int(width);
    pOut->height = int(height);
    pOut->pixels.resize(size_t(width) * height);
    for (size_t i = 0; i < pOut->pixels.size(); ++i) {
        const uint8_t* p = &rows[i * size_t(channels)];
        // Bytes 12 34 56 (hex) become 0x123456. A fourth, alpha byte is dropped, so files that
        // differ only in alpha decode to the same pixels.
        pOut->pixels[i] = uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
    return true;
}

bool ReadPngFile(const std::filesystem::path& path, Picture* pOut, std::string* pError)
{
    bool ok = false;
    const std::string data = ReadWholeFile(path, &ok);
    if (!ok) return Fail(pError, "cannot open " + path.string());
    if (!DecodePng(data, pOut, pError)) {
        // Puts the path before the decoder's reason, which knows nothing of the file.
        if (pError) *pError = path.string() + ": " + *pError;
        return false;
    }
    return true;
}

bool WritePngFile(const std::filesystem::path& path, const Picture& picture, std::string* pError)
{
    // The writer gets a bare pointer with a width and height, so the pixel count has to match them
    // before the call.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != size_t(picture.width) * size_t(picture.height))
        return Fail(pError, "the picture has no pixels or not as many as its size");
    std::string error;
    if (!kv::WriteImageFile(path.string(), picture.pixels.data(), picture.width, picture.height, &error))
        return Fail(pError, path.string() + ": " + error);
    return true;
}

// Differing pixels turn pure red and equal ones a quarter as bright, so the differences stand out.
// Pictures of unequal size give an empty one.
Picture DifferencePicture(const Picture& want, const Picture& got)
{
    Picture diff;
    if (want.width != got.width || want.height != got.height || want.pixels.size() != got.pixels.size()) return diff;
    diff.width = got.width;
    diff.height = got.height;
    diff.pixels.resize(got.pixels.size());
    for (size_t i = 0; i < got.pixels.size(); ++i)
        diff.pixels[i] = got.pixels[i] != want.pixels[i] ? 0xFF0000u : (want.pixels[i] >> 2) & 0x3F3F3Fu;
    return diff;
}

std::filesystem::path TestOutputFolder()
{
    // The whole, shuffled run of a test program runs beside the single tests: it writes
    // into a folder of its own (set by the test command), so that neither clears or
    // overwrites the other's pictures.
    const char* pszOwn = std::getenv("KOLVANE_TEST_OUTPUT");
    // A variable that is set but empty counts as not set.
    std::filesystem::path folder = pszOwn && *pszOwn ? pszOwn : KOLVANE_TEST_OUTPUT_DIR;
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string test = info ? std::string(info->test_suite_name()) + "." + info->name() : "outside_tests";
    // Names of parameterized tests contain slashes, which would make nested folders:
    // "Sizes/Pic.Draw/0" becomes "Sizes_Pic.Draw_0".
    for (char& c : test)
        if (c == '/' || c == '\\') c = '_';
    return folder / test;
}

void ExpectReferencePicture(const std::filesystem::path& refFolder, const std::string& name, const Picture& got,
                            const LegacyChecksum& legacy)
{
    // A failed ASSERT leaves this function only; the calling test goes on.
    ASSERT_FALSE(got.pixels.empty()) << "no picture to compare with " << name;
    const std::filesystem::path png = refFolder / (name + ".png"), fnv = refFolder / (name + ".fnv");
    std::string pinned; // the older checksum, if there is one
    // Reads the first word, so a line end after the checksum does no harm. An empty file counts as
    // no checksum. Below, a filled "pinned" also means that "legacy" can be called.
    if (legacy && std::filesystem::exists(fnv)) std::ifstream(fnv) >> pinned;
    std::string error;

    if (UpdateRequested()) {
        ASSERT_TRUE(WriteReference(png, got, &error)) << error;
        if (pinned.empty()) {
            std::printf("reference picture written: %s\n", png.string().c_str());
        } else if (legacy(got) == pinned) {
            // The checksum file goes only after the PNG is written and the picture has matched it.
            // On a mismatch both files stay, and later comparing runs still go by the checksum.
            std::filesystem::remove(fnv);
            std::printf("reference picture converted (the checksum of %s matches): %s\n", fnv.string().c_str(),
                        png.string().c_str());
        } else {
            ADD_FAILURE() << png.string() << " is written, but the picture is not the one " << fnv.string()
                          << " pinned; remove that file if the new picture is right";
        }
        return;
    }

    // A checksum beside a PNG is the newer of the two: conversion removes the ones it matches.
    if (!pinned.empty()) {
        if (legacy(got) != pinned)
            ADD_FAILURE() << "the picture " << name << " differs from the checksum in " << fnv.string()
                          << WriteFailureOutput(name, got, nullptr);
        else
            std::printf("%s is kept only as a checksum; KOLVANE_UPDATE_REFS=1 converts it to %s\n",
                        fnv.string().c_str(), png.string().c_str());
        return;
    }
    if (std::filesystem::exists(png)) {
        Picture want;
        ASSERT_TRUE(ReadPngFile(png, &want, &error)) << error;
        if (!(want == got))
            ADD_FAILURE() << "the picture " << name << " differs from " << png.string() << ": "
                          << Describe(want, got) << WriteFailureOutput(name, got, &want)
                          << "\n  (KOLVANE_UPDATE_REFS=1 rewrites the reference)";
        return;
    }
    // A missing reference fails the test instead of being created, so a new one appears only on
    // request.
    ADD_FAILURE() << "there is no reference picture " << png.string() << WriteFailureOutput(name, got, nullptr)
                  << "\n  (KOLVANE_UPDATE_REFS=1 writes it)";
}

} // namespace kvtest
