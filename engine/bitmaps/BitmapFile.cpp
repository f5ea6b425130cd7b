// BMP files: reading from a stream positioned at the start of a picture, writing, flipping.
#include "bmpconv.h"

#include "win/platform.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

// Reads and writes BMP pictures through streams, so that a picture may lie in a file, in memory or
// at an offset inside a larger file. ReadBitmapHeaders checks the sizes and offsets and puts the
// stream back, then ReadBitmapFile allocates the view and loads colours and rows. EncodeBitmapFile
// builds the whole file in memory for both writers. Damaged input throws CBitmapError, while an
// unsupported compression returns false.
static_assert(std::endian::native == std::endian::little, "BMP records are stored as they lie in memory");

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr WORD kBitmapType = 0x4D42; // "BM"

// Assembled from single bytes, lowest first, so the field may lie at any alignment; the file
// header has its 32-bit fields at offsets 2 and 10.
DWORD ReadDword(const BYTE* p)
{
    return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

void PutWord(BYTE* p, WORD v)
{
    p[0] = BYTE(v);
    p[1] = BYTE(v >> 8);
}

void PutDword(BYTE* p, DWORD v)
{
    for (int i = 0; i < 4; ++i) p[i] = BYTE(v >> (8 * i));
}

// A short read counts as a failure, as does the -1 of a failed one.
bool ReadExactly(CBitmapStream& stream, void* pBuffer, uint32_t count)
{
    return stream.Read(pBuffer, count) == int32_t(count);
}

bool ValidBitCount(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

} // namespace

// ---- Streams ------------------------------------------------------------------------------

int32_t CBitmapHandleStream::Read(void* pBuffer, uint32_t count)
{
    if (m_hFile == HFILE_ERROR || m_hFile == 0) return -1;
    UINT n = _lread(m_hFile, pBuffer, count);
    if (n == UINT(HFILE_ERROR)) return -1;
    return int32_t(n);
}

bool CBitmapHandleStream::Seek(int64_t position)
{
    // The seek call takes a signed 32-bit offset, so larger positions are refused rather than cut
    // down.
    if (m_hFile == HFILE_ERROR || m_hFile == 0 || position < 0 || position > INT32_MAX) return false;
    return _llseek(m_hFile, LONG(position), 0) == LONG(position);
}

int64_t CBitmapHandleStream::Tell()
{
    if (m_hFile == HFILE_ERROR || m_hFile == 0) return -1;
    return _llseek(m_hFile, 0, 1);
}

int64_t CBitmapHandleStream::Size()
{
    // The size is found by seeking to the end, so the position is noted first and put back
    // afterwards. A result of -1 means the size is unknown.
    int64_t here = Tell();
    if (here < 0) return -1;
    LONG end = _llseek(m_hFile, 0, 2);
    _llseek(m_hFile, LONG(here), 0);
    return end < 0 ? -1 : int64_t(end);
}

CBitmapFileStream::CBitmapFileStream(const char* pszPath) : CBitmapHandleStream(HFILE_ERROR)
{
    // An empty or null path leaves the handle at HFILE_ERROR, which the destructor checks before
    // closing.
    if (pszPath && *pszPath) m_hFile = _lopen(pszPath, OF_READ);
}

CBitmapFileStream::~CBitmapFileStream()
{
    if (m_hFile != HFILE_ERROR) _lclose(m_hFile);
}

int32_t CBitmapMemoryStream::Read(void* pBuffer, uint32_t count)
{
    // Seek allows positions past the end, so this test must precede the subtraction below, which
    // would otherwise wrap to a huge count.
    if (m_position >= int64_t(m_size)) return 0;
    size_t left = m_size - size_t(m_position);
    size_t n = count < left ? count : left;
    if (n) std::memcpy(pBuffer, m_pData + m_position, n);
    m_position += int64_t(n);
    return int32_t(n);
}

bool CBitmapMemoryStream::Seek(int64_t position)
{
    if (position < 0) return false;
    m_position = position; // past the end reads nothing, as a file would
    return true;
}

// ---- Reading ------------------------------------------------------------------------------

bool ReadBitmapSize(CBitmapStream& stream, LONG* pWidth, LONG* pHeight)
{
    int64_t start = stream.Tell();
    if (start < 0) return false;
    BYTE bytes[kFileHeaderBytes + sizeof(DibInfoHeader)];
    bool ok = ReadExactly(stream, bytes, sizeof bytes);
    // The stream goes back to the start even after a short read, so the same stream can then be
    // handed to ReadBitmapFile.
    stream.Seek(start);
    if (!ok) return false;
    DibInfoHeader header;
    std::memcpy(&header, bytes + kFileHeaderBytes, sizeof header);
    // Widened to 64 bits because negating -2147483648 does not fit in 32; that height is reported
    // as INT32_MAX. A negative height marks a top-down picture, and callers receive the plain row
    // count.
    int64_t height = header.biHeight;
    *pWidth = header.biWidth;
    *pHeight = LONG(height < 0 ? (-height > INT32_MAX ? INT32_MAX : -height) : height);
    return true;
}

bool ReadBitmapSize(HFILE hFile, LONG* pWidth, LONG* pHeight)
{
    if (hFile == HFILE_ERROR || hFile == 0) return false;
    CBitmapHandleStream stream(hFile);
    return ReadBitmapSize(stream, pWidth, pHeight);
}

bool ReadBitmapSizeAt(const char* pszPath, int64_t offset, LONG* pWidth, LONG* pHeight)
{
    CBitmapFileStream file(pszPath);
    if (!file.IsOpen()) return false;
    // The offset is where the picture's file header begins, for pictures stored inside a larger
    // file.
    if (offset != 0 && !file.Seek(offset)) return false;
    return ReadBitmapSize(file, pWidth, pHeight);
}

// Checks a picture's headers without consuming them. It throws for a damaged picture, returns
// false for a compression it does not read, and fills pHeaders only when it returns true.
bool ReadBitmapHeaders(CBitmapStream& stream, BitmapHeaders* pHeaders)
{
    const int64_t start = stream.Tell();
    if (start < 0) throw CBitmapError("Not a valid Bitmap");

    BYTE fileBytes[kFileHeaderBytes];
    DibInfoHeader info;
    const bool fileOk = ReadExactly(stream, fileBytes, sizeof fileBytes);
    const bool infoOk = fileOk && ReadExactly(stream, &info, sizeof info);
    // Restored before any check can throw, so the stream stands at the picture's start on every
    // way out from here.
    stream.Seek(start);
    if (!fileOk) throw CBitmapError("Not a valid Bitmap");
    if (!infoOk) throw CBitmapError("Not a valid Bitmap. Could not read BITMAPINFOHEADER");
    const DWORD bfSize = ReadDword(fileBytes + 2);
    const DWORD bfOffBits = ReadDword(fileBytes + 10);

    // Every field that decides where rows lie is checked before anything is allocated.
    if (info.biSize < sizeof(DibInfoHeader) || info.biSize > 1024)
        throw CBitmapError("Not a valid Bitmap. Unsupported header size");
    if (!ValidBitCount(info.biBitCount)) throw CBitmapError("Not a valid Bitmap. Unsupported bit count");
    // A palette picture cannot use more colours than its pixels can name.
    if (info.biBitCount < 16 && info.biClrUsed > (1u << info.biBitCount))
        throw CBitmapError("Not a valid Bitmap. More colours than the bit count allows");
    // The sign only gives the row order, so the range check works on the absolute value, taken in
    // 64 bits to avoid overflow.
    const int64_t height = info.biHeight;
    const int64_t rows = height < 0 ? -height : height;
    if (info.biWidth < 1 || info.biWidth > kMaxBitmapSide || rows < 1 || rows > kMaxBitmapSide)
        throw CBitmapError("Not a valid Bitmap. Picture size out of range");

    // Only uncompressed rows are read: run-length palette pictures and other codings are
    // refused rather than read as garbage.
    const bool known = info.biCompression == kDibRgb || (info.biBitCount >= 16 && info.biCompression == kDibBitFields);
    if (!known) {
        BitmapTrace("Error. Unknown bitmap type read in");
        return false;
    }

    // The masks sit at byte 40 of the header: after a 40-byte one or inside one that
    // holds all three.
    if (info.biCompression == kDibBitFields && info.biSize != sizeof(DibInfoHeader) && info.biSize < 52)
        throw CBitmapError("Not a valid Bitmap. Could not read bitfield masks");

    // The pixel block lies after the headers (a few writers store only the used colours).
    uint32_t headerEnd = kFileHeaderBytes + info.biSize;
    // Three masks of 4 bytes follow a 40-byte header, which puts the earliest pixel offset at 14 +
    // 40 + 12 = 66. Longer headers hold the masks inside and need no addition.
    if (info.biCompression == kDibBitFields && info.biSize == sizeof(DibInfoHeader)) headerEnd += 12;
    if (bfOffBits < headerEnd || bfOffBits > bfSize)
        throw CBitmapError("Not a valid Bitmap. Pixel offset outside the file");
    uint32_t colourWords = 0;
    if (info.biBitCount < 16) {
        colourWords = 1u << info.biBitCount;
        // The gap between headers and pixels limits the table. An 8-bit picture with a 40-byte
        // header and its pixels at 134 stores (134 - 54) / 4 = 20 colours, not 256, and reading
        // more would run into the pixel rows.
        const uint32_t stored = (bfOffBits - headerEnd) / 4;
        if (stored < colourWords) colourWords = stored;
    }

    // All the rows the header describes must be there: a short file is refused, never
    // filled up with black.
    const int64_t fileRows = int64_t(DibPaddedRowBytes(info)) * rows;
    if (int64_t(bfSize) - int64_t(bfOffBits) < fileRows)
        throw CBitmapError("Not a valid Bitmap. Pixel block smaller than its rows");
    const int64_t length = stream.Size();
    // Offsets in the headers count from the picture's start, so that start is taken off the stream
    // length. A stream that cannot tell its length skips this check.
    if (length >= 0 && length - start < int64_t(bfOffBits) + fileRows)
        throw CBitmapError("Not a valid Bitmap. The file ends inside the pixel rows");

    pHeaders->bfSize = bfSize;
    pHeaders->bfOffBits = bfOffBits;
    pHeaders->info = info;
    pHeaders->colourWords = colourWords;
    pHeaders->width = info.biWidth;
    pHeaders->rows = LONG(rows);
    pHeaders->bTopDown = height < 0;
    return true;
}

// Loads a picture into newly allocated memory that the caller then owns through pView. A positive
// pitch already in the view is taken as a wish. The view is changed only after everything has been
// read, so a failure leaves it as it was.
bool ReadBitmapFile(CBitmapStream& stream, SurfaceDib* pView)
{
    BitmapHeaders headers;
    if (!ReadBitmapHeaders(stream, &headers)) return false;
    const int64_t start = stream.Tell();
    const DibInfoHeader& info = headers.info;

    int64_t rowBytes = DibRowBytes(info);
    int64_t pitch = rowBytes;
    // A wish shorter than a row is ignored. The result is then rounded up to a multiple of 4, so
    // 15 bytes become 16 and 16 stay 16.
    if (pView->lPitch > 0 && pView->lPitch >= rowBytes) pitch = pView->lPitch;
    pitch = (pitch + 3) & ~int64_t(3);
    int64_t blockBytes = pitch * headers.rows;
    if (blockBytes > int64_t(kMaxBitmapBytes)) throw CBitmapError("Not a valid Bitmap. Picture too large");
    // Measured again because a pitch wished for by the caller can make the block larger than the
    // rows checked in ReadBitmapHeaders.
    if (int64_t(headers.bfSize) - int64_t(headers.bfOffBits) < blockBytes)
        throw CBitmapError("Not a valid Bitmap. Pixel block smaller than its rows");

    // Zeroed memory makes the palette entries that the file does not store black.
    DibInfo* pbmi = static_cast<DibInfo*>(std::calloc(1, sizeof(DibInfo)));
    if (!pbmi) throw CBitmapError("Out of memory");
    DibInfoHeader& h = pbmi->bmiHeader;
    h = info;
    // Only the first 40 bytes of a longer header are kept, so the size field has to say so.
    h.biSize = sizeof(DibInfoHeader);
    uint32_t tableSize = info.biBitCount < 16 ? (1u << info.biBitCount) : 0;
    // True-colour pictures have a table size of 0, which forces their used count to 0. The
    // important count is then capped by the used count.
    h.biClrUsed = info.biClrUsed < tableSize ? info.biClrUsed : tableSize;
    h.biClrImportant = info.biClrImportant < h.biClrUsed ? info.biClrImportant : h.biClrUsed;

    try {
        // The masks follow the first 40 bytes, also inside the longer headers; a colour
        // table follows the whole header.
        const int64_t after = start + kFileHeaderBytes + (info.biBitCount >= 16 ? sizeof(DibInfoHeader) : info.biSize);
        if (info.biBitCount >= 16) {
            if (info.biCompression == kDibBitFields &&
                (!stream.Seek(after) || !ReadExactly(stream, pbmi->bmiColors, 12)))
                throw CBitmapError("Not a valid Bitmap. Could not read bitfield masks");
        } else if (!stream.Seek(after) || !ReadExactly(stream, pbmi->bmiColors, 4 * headers.colourWords)) {
            throw CBitmapError("Not a valid Bitmap. Could not read color table");
        }
    } catch (...) {
        // The header block is not yet in the view, so nobody else would free it; the error then
        // travels on to the caller.
        std::free(pbmi);
        throw;
    }

    void* pBits = std::calloc(size_t(blockBytes), 1);
    if (!pBits) {
        std::free(pbmi);
        throw CBitmapError("Out of memory");
    }
    // Seeks by the stored pixel offset instead of reading on, since a file may leave a gap between
    // its table and its rows.
    if (!stream.Seek(start + headers.bfOffBits) || stream.Read(pBits, uint32_t(blockBytes)) != int32_t(blockBytes)) {
        std::free(pbmi);
        std::free(pBits);
        throw CBitmapError("Not a valid Bitmap. Could not read bits");
    }
    pView->pbmi = pbmi;
    pView->pvBits = pBits;
    pView->lPitch = LONG(pitch);
    return true;
}

bool ReadBitmapFile(HFILE hFile, SurfaceDib* pView)
{
    // A bad handle throws here, whereas ReadBitmapFileAt returns false for a file it cannot open.
    if (hFile == HFILE_ERROR || hFile == 0) throw CBitmapError("Not a valid Bitmap");
    CBitmapHandleStream stream(hFile);
    return ReadBitmapFile(stream, pView);
}

bool ReadBitmapFileAt(const char* pszPath, int64_t offset, SurfaceDib* pView)
{
    CBitmapFileStream file(pszPath);
    if (!file.IsOpen()) return false;
    if (offset != 0 && !file.Seek(offset)) return false;
    return ReadBitmapFile(file, pView);
}

// ---- Writing ------------------------------------------------------------------------------

std::vector<BYTE> EncodeBitmapFile(const SurfaceDib& view)
{
    if (!view.pbmi || !view.pvBits) throw CBitmapError("Failed to store bitmap. No picture");
    const DibInfoHeader& h = view.pbmi->bmiHeader;
    if (!ValidBitCount(h.biBitCount) || h.biWidth < 0 || h.biWidth > kMaxBitmapSide ||
        view.GetHeight() > kMaxBitmapSide)
        throw CBitmapError("Failed to store bitmap. Unsupported picture");
    uint32_t colourWords;
    // Palette pictures are written with their full table, whatever the used count says: 8 bits
    // give 54 + 4 * 256 = 1078 bytes before the pixels. Bitfield pictures store three masks
    // instead, which gives 66.
    if (h.biBitCount < 16) colourWords = 1u << h.biBitCount;
    else colourWords = h.biCompression == kDibRgb ? 0 : 3;
    if (h.biCompression != kDibRgb && h.biCompression != kDibBitFields)
        throw CBitmapError("Failed to store bitmap. Compression is not allowed");
    if (h.biBitCount >= 16 && h.biCompression == kDibBitFields) BitmapTrace("BI_BITFIELDS bitmap type read in");

    uint32_t rowBytes = uint32_t(DibRowBytes(h));
    uint32_t padded = uint32_t(DibPaddedRowBytes(h));
    uint32_t rows = uint32_t(view.GetHeight());
    // Without a pitch in the view, the rows are taken to follow each other with no padding.
    uint32_t pitch = view.lPitch < 1 ? rowBytes : uint32_t(view.lPitch);
    if (pitch < rowBytes) throw CBitmapError("Failed to store bitmap. Pitch shorter than a row");
    uint32_t offBits = 54 + 4 * colourWords;

    // The zero fill supplies the reserved header bytes and the padding after each row, neither of
    // which is written below.
    std::vector<BYTE> file(size_t(offBits) + size_t(padded) * rows, 0);
    PutWord(file.data(), kBitmapType);
    PutDword(file.data() + 2, DWORD(file.size()));
    PutDword(file.data() + 10, offBits);
    std::memcpy(file.data() + kFileHeaderBytes, &h, sizeof h);
    std::memcpy(file.data() + 54, view.pbmi->bmiColors, 4 * colourWords);
    const BYTE* src = static_cast<const BYTE*>(view.pvBits);
    // Source rows advance by the view's pitch and file rows by the padded length, and only the
    // real row bytes are copied. Padding in the view therefore never reaches the file.
    for (uint32_t y = 0; y < rows; ++y)
        std::memcpy(file.data() + offBits + size_t(y) * padded, src + size_t(y) * pitch, rowBytes);
    return file;
}

bool WriteBitmapFile(HFILE hFile, const SurfaceDib& view)
{
    std::vector<BYTE> file = EncodeBitmapFile(view);
    // The picture is encoded before this check, so a picture that cannot be stored is reported
    // ahead of a bad handle and nothing has been written by then.
    if (hFile == HFILE_ERROR || hFile == 0) throw CBitmapError("Failed to store bitmap. Could not write FILEHEADER");
    size_t done = 0;
    while (done < file.size()) {
        // Written in pieces of at most 1 MiB, and a piece that is written only in part is
        // continued from where it stopped.
        UINT chunk = UINT(std::min<size_t>(file.size() - done, 1u << 20));
        UINT n = _lwrite(hFile, reinterpret_cast<LPCSTR>(file.data() + done), chunk);
        // A write of zero bytes must count as a failure, or the loop would never end.
        if (n == UINT(HFILE_ERROR) || n == 0) throw CBitmapError("Failed to store bitmap. Could not write bits");
        done += n;
    }
    return true;
}

bool SaveBitmapFile(const char* pszPath, const SurfaceDib& view)
{
    // A missing path gives false, but a picture that cannot be encoded throws from
    // EncodeBitmapFile.
    if (!pszPath || !*pszPath) return false;
    std::vector<BYTE> file = EncodeBitmapFile(view);
    // Written to a temporary file and renamed into place: no reader sees half a picture.
    return PlatformReplaceFile(pszPath, file.data(), file.size());
}

// Reverses the order of the rows in memory and leaves the header alone, so the sign of the height
// is unchanged.
bool FlipDIBVertically(SurfaceDib* pView)
{
    if (!pView || !pView->pbmi || !pView->pvBits) return false;
    LONG rows = pView->GetHeight();
    LONG pitch = pView->lPitch < 1 ? DibFallbackPitch(pView->pbmi) : pView->lPitch;
    if (pitch < 1) return true;
    std::vector<BYTE> row(static_cast<size_t>(pitch));
    BYTE* bits = static_cast<BYTE*>(pView->pvBits);
    // Each step swaps a pair of rows from the outside in. With 5 rows, 0 swaps with 4 and 1 with
    // 3, and the middle row stays.
    for (LONG y = 0; y < rows / 2; ++y) {
        BYTE* a = bits + size_t(y) * size_t(pitch);
        BYTE* b = bits + size_t(rows - 1 - y) * size_t(pitch);
        std::memcpy(row.data(), a, size_t(pitch));
        std::memcpy(a, b, size_t(pitch));
        std::memcpy(b, row.data(), size_t(pitch));
    }
    return true;
}

bool SavePictureAsBitmap(const char* pszPath, LONG width, LONG height, const uint32_t* pPixels, int bitCount)
{
    if (!pPixels || width < 1 || height < 1 || (bitCount != 16 && bitCount != 24 && bitCount != 32)) return false;
    SurfaceDib view = CreateBitmapView(width, height, bitCount);
    // Plain compression makes EncodeBitmapFile store a 32-bit picture without masks.
    if (bitCount == 32) view.pbmi->bmiHeader.biCompression = kDibRgb;
    BYTE* bits = static_cast<BYTE*>(view.pvBits);
    for (LONG y = 0; y < height; ++y) {
        // Bottom-up file: memory row 0 is the picture's bottom row.
        const uint32_t* src = pPixels + size_t(height - 1 - y) * size_t(width);
        BYTE* dst = bits + size_t(y) * size_t(view.lPitch);
        for (LONG x = 0; x < width; ++x) {
            uint32_t c = src[x];
            // Source pixels hold red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7.
            BYTE r = BYTE(c >> 16), g = BYTE(c >> 8), b = BYTE(c);
            if (bitCount == 16) {
                // Packs to 5-6-5 by dropping low bits: red 255, green 128 and blue 0 become 31, 32
                // and 0, which gives 0xFC00.
                WORD w = WORD((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
                std::memcpy(dst + 2 * x, &w, 2);
            } else if (bitCount == 24) {
                // BMP rows store blue first in 24-bit pixels.
                dst[3 * x] = b;
                dst[3 * x + 1] = g;
                dst[3 * x + 2] = r;
            } else {
                std::memcpy(dst + 4 * x, &c, 4);
            }
        }
    }
    bool ok;
    // The error is caught here so that the view is freed on failure too.
    try {
        ok = SaveBitmapFile(pszPath, view);
    } catch (const CBitmapError&) {
        ok = false;
    }
    view.Free();
    return ok;
}
