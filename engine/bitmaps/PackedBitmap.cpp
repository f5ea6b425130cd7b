// Packed multi-frame bitmaps.
#include "PackedBitmap.h"

#include "CabinetFile.h"
#include "win/platform.h"
#include "win/windows.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

bool ValidBits(int bits)
{
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Asks for at least one byte, so a null result means only that memory ran out. Blocks come zeroed
// and are released with std::free.
template <typename T> T* AllocateBlock(int64_t bytes)
{
    return static_cast<T*>(std::calloc(size_t(bytes > 0 ? bytes : 1), 1));
}

} // namespace

int64_t PackedFrameBytes(const DibInfoHeader& header)
{
    // The width is rounded up in pixels, not bytes: 5 x 3 at 8 bits gives 8 * 8 * 3 / 8 = 24
    // bytes.
    int64_t width = (int64_t(header.biWidth) + 3) & ~int64_t(3);
    // Widening before the negation keeps the lowest 32-bit height from overflowing.
    int64_t height = header.biHeight < 0 ? -int64_t(header.biHeight) : int64_t(header.biHeight);
    return int64_t(header.biBitCount) * width * height / 8;
}

int PackedPaletteEntries(const DibInfoHeader& header)
{
    // Depths 1, 4 and 8 give 2, 16 and 256 entries; 16 and 24 exceed 256 and give 0. Depth 32
    // wraps to a shift of 0 and so gives one entry.
    int64_t n = int64_t(1) << (header.biBitCount % 32);
    return n <= 256 ? int(n) : 0;
}

// Frees the three blocks but not the record itself. The pointers must be null or come from the
// reader; they are nulled, so a second call does nothing.
void FreePackedBitmap(PackedBitmap* pRecord)
{
    if (!pRecord) return;
    std::free(pRecord->pPalette);
    std::free(pRecord->pFrames);
    std::free(pRecord->pPixels);
    pRecord->pPalette = nullptr;
    pRecord->pFrames = nullptr;
    pRecord->pPixels = nullptr;
}

int ReadPackedBitmapStream(PackedBitmap* pRecord, CBitmapStream& stream)
{
    if (!pRecord) return PACKED_NOT_PACKED;
    // Old pointers are overwritten, not freed, so a record that still holds blocks must go through
    // FreePackedBitmap first. From here on every failure leaves all three null.
    pRecord->pPalette = nullptr;
    pRecord->pFrames = nullptr;
    pRecord->pPixels = nullptr;
    BYTE head[16];
    if (stream.Read(head, 16) != 16 || std::memcmp(head, "QDLB", 4) != 0) return PACKED_NOT_PACKED;
    std::memcpy(pRecord->szMagic, head, 4);
    std::memcpy(&pRecord->dwValue, head + 4, 4);
    std::memcpy(&pRecord->nFrames, head + 8, 4);
    std::memcpy(&pRecord->dwKey, head + 12, 4);
    if (stream.Read(&pRecord->bmih, 40) != 40) return PACKED_NOT_PACKED;

    // Every count and size is checked against the file before a block is allocated.
    const DibInfoHeader& h = pRecord->bmih;
    int64_t height = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
    if (pRecord->nFrames < 1 || pRecord->nFrames > kMaxPackedFrames || !ValidBits(h.biBitCount) || h.biWidth < 1 ||
        h.biWidth > kMaxBitmapSide || height < 1 || height > kMaxBitmapSide)
        return PACKED_NOT_PACKED;
    int64_t paletteBytes = 4 * int64_t(PackedPaletteEntries(h));
    int64_t frameTableBytes = 4 * int64_t(pRecord->nFrames);
    int64_t pixelBytes = PackedFrameBytes(h) * pRecord->nFrames;
    if (pixelBytes > int64_t(kMaxBitmapBytes)) return PACKED_NOT_PACKED;
    int64_t size = stream.Size();
    // What was already read is taken off the size. Two 5 x 3 frames at 8 bits need 1024 + 8 + 48 =
    // 1080 more bytes. With a negative size this test is skipped, and the reads below catch a
    // short stream.
    if (size >= 0 && size - stream.Tell() < paletteBytes + frameTableBytes + pixelBytes) return PACKED_NOT_PACKED;

    if (paletteBytes) pRecord->pPalette = AllocateBlock<DibColor>(paletteBytes);
    pRecord->pFrames = AllocateBlock<DWORD>(frameTableBytes);
    pRecord->pPixels = AllocateBlock<BYTE>(pixelBytes);
    if ((paletteBytes && !pRecord->pPalette) || !pRecord->pFrames || !pRecord->pPixels) {
        FreePackedBitmap(pRecord);
        return PACKED_NOT_PACKED;
    }
    // The blocks lie in the file as palette, frame values, pixels; the left-to-right evaluation of
    // || keeps the reads in that order.
    if ((paletteBytes && stream.Read(pRecord->pPalette, uint32_t(paletteBytes)) != int32_t(paletteBytes)) ||
        stream.Read(pRecord->pFrames, uint32_t(frameTableBytes)) != int32_t(frameTableBytes) ||
        stream.Read(pRecord->pPixels, uint32_t(pixelBytes)) != int32_t(pixelBytes)) {
        // A short file leaves nothing behind for the caller to free.
        FreePackedBitmap(pRecord);
        return PACKED_NOT_PACKED;
    }
    return PACKED_OK;
}

int ReadPackedBitmapFile(PackedBitmap* pRecord, const char* pszPath)
{
    CBitmapFileStream file(pszPath);
    // The record is untouched on this return, so its pointers are whatever the caller had put
    // there.
    if (!file.IsOpen()) return PACKED_CANNOT_OPEN;
    return ReadPackedBitmapStream(pRecord, file);
}

int LoadPackedBitmap(PackedBitmap* pRecord, const char* pszPath)
{
    char magic[4];
    {
        // The inner scope closes this stream, so the file is opened afresh below and read from its
        // first byte.
        CBitmapFileStream file(pszPath);
        if (!file.IsOpen()) return PACKED_CANNOT_OPEN;
        if (file.Read(magic, 4) != 4) return PACKED_NOT_PACKED;
    }
    if (std::memcmp(magic, "QDLB", 4) == 0) return ReadPackedBitmapFile(pRecord, pszPath);
    if (std::memcmp(magic, "MSCF", 4) != 0) return PACKED_NOT_PACKED;

    // A cabinet is unpacked into a private folder of its own inside the temporary
    // folder, and the folder and the file in it go with the call.
    CPrivateTempFolder folder;
    if (!folder.IsMade()) return PACKED_CABINET_FAILED;
    std::string unpacked = folder.GamePath();
    int result = PACKED_CABINET_FAILED;
    // The unpacked file must be a plain packed bitmap, as a cabinet inside the cabinet is not
    // opened. The read finishes while the folder still exists.
    if (ExtractCabinetFile(pszPath, &unpacked)) result = ReadPackedBitmapFile(pRecord, unpacked.c_str());
    return result;
}
