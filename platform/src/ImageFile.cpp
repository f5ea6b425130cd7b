// Screenshots: the picture as a 24-bit BMP or an RGB PNG (zlib), written to a
// temporary file and renamed into place.
#include "BackendImpl.h"
#include "LayerInternal.h"

#include <cstdio>
#include <zlib.h>

namespace {

// Least significant byte first, the order BMP fields use: 0x1234 is appended as 34 12. Put32
// builds on it, so it sends the low half first.
void Put16(std::string& out, uint32_t v) { out.push_back(char(v & 0xFF)); out.push_back(char((v >> 8) & 0xFF)); }
void Put32(std::string& out, uint32_t v) { Put16(out, v & 0xFFFF); Put16(out, v >> 16); }
// Most significant byte first, as PNG requires for its sizes, lengths and checksums.
void Put32BE(std::string& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char((v >> shift) & 0xFF));
}

std::string Bmp(const uint32_t* pixels, int width, int height)
{
    // BMP rows are padded to a multiple of four bytes: a width of 5 gives 15 bytes of colour and a
    // row of 16.
    uint32_t rowBytes = (uint32_t(width) * 3 + 3) & ~3u;
    uint32_t imageBytes = rowBytes * uint32_t(height);
    std::string out;
    out += "BM";
    // The pixels start at offset 54, after a 14-byte file header and a 40-byte info header, so the
    // file size is that plus the image.
    Put32(out, 54 + imageBytes);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, uint32_t(width));
    Put32(out, uint32_t(height));
    Put16(out, 1);
    Put16(out, 24);
    Put32(out, 0);
    Put32(out, imageBytes);
    Put32(out, 2835);
    Put32(out, 2835);
    Put32(out, 0);
    Put32(out, 0);
    // A positive height in the header means the rows are stored bottom up, so the last row of the
    // picture goes first.
    for (int y = height - 1; y >= 0; --y) {
        size_t start = out.size();
        for (int x = 0; x < width; ++x) {
            uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            out.push_back(char(p & 0xFF));
            out.push_back(char((p >> 8) & 0xFF));
            out.push_back(char((p >> 16) & 0xFF));
        }
        out.append(rowBytes - (out.size() - start), '\0');
    }
    return out;
}

// The length counts the data alone, while the checksum covers the type and the data together,
// hence the joined string. The type must have at least four characters.
void Chunk(std::string& out, const char* type, const std::string& data)
{
    Put32BE(out, uint32_t(data.size()));
    std::string typed = std::string(type, 4) + data;
    out += typed;
    Put32BE(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

bool Png(const uint32_t* pixels, int width, int height, std::string* pOut)
{
    std::string raw;
    raw.reserve(size_t(height) * (size_t(width) * 3 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0'); // no filter
        for (int x = 0; x < width; ++x) {
            uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
            raw.push_back(char((p >> 16) & 0xFF));
            raw.push_back(char((p >> 8) & 0xFF));
            raw.push_back(char(p & 0xFF));
        }
    }
    // This is zlib's worst-case size. compress2 replaces packedSize with the length it really
    // used, and the buffer is cut to that afterwards; otherwise the IDAT chunk would carry
    // trailing zeros.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  uLong(raw.size()), 6) != Z_OK)
        return false;
    packed.resize(packedSize);
    std::string header;
    Put32BE(header, uint32_t(width));
    Put32BE(header, uint32_t(height));
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter, no interlace
    std::string& out = *pOut;
    out = "\x89PNG\r\n\x1a\n";
    Chunk(out, "IHDR", header);
    Chunk(out, "IDAT", packed);
    Chunk(out, "IEND", "");
    return true;
}

} // namespace

namespace kv {

// Pixels are rows from the top without padding, blue in the lowest byte, and the top byte is
// ignored. The extension chooses the format regardless of case, and a path that is nothing but the
// extension is refused. On failure *pError holds the reason; on success it is left alone.
bool WriteImageFile(const std::string& path, const uint32_t* pixels, int width, int height, std::string* pError)
{
    auto endsWith = [&](const char* ext) { return path.size() > 4 && EqualNoCase(path.substr(path.size() - 4), ext); };
    std::string data;
    if (endsWith(".png")) {
        if (!Png(pixels, width, height, &data)) { *pError = "cannot compress the picture"; return false; }
    } else if (endsWith(".bmp")) {
        data = Bmp(pixels, width, height);
    } else {
        *pError = "a screenshot is a .bmp or .png file";
        return false;
    }
    std::string temp = path + ".part";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) { *pError = "cannot create the file"; return false; }
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fclose comes first in the expression so that the file is closed even after a short write.
    // Its result counts too, because buffered bytes may only fail to reach the disk here.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        *pError = "cannot write the file";
        return false;
    }
    return true;
}

} // namespace kv
