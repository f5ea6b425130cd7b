// Packed bitmaps: several equally sized frames sharing one header and palette, with one
// 32-bit value per frame (files beginning "QDLB"), also wrapped in a cabinet ("MSCF").
#pragma once

#include "bmpconv.h"


struct PackedBitmap {
    char szMagic[4];       // "QDLB"
    DWORD dwValue;         // kept for the caller
    LONG nFrames;          // frame count
    DWORD dwKey;           // kept for the caller (transparent colour or palette index)
    DibInfoHeader bmih;    // shared by all frames
    DibColor* pPalette;    // 2^(bits mod 32) entries when that is at most 256, else null
    DWORD* pFrames;        // one value per frame
    BYTE* pPixels;         // all frames, frame after frame
};

// Results of the readers.
enum {
    PACKED_OK = 0,
    PACKED_CANNOT_OPEN = 1,
    PACKED_NOT_PACKED = 2,    // not a packed bitmap, damaged or too short
    PACKED_CABINET_FAILED = 3,
};

// Largest frame count a file may claim.
constexpr LONG kMaxPackedFrames = 4096;

// Bytes of one frame: bit count times the width rounded up to 4 pixels times the height / 8.
int64_t PackedFrameBytes(const DibInfoHeader& header);
// Palette entries of a header (0 when the file carries none).
int PackedPaletteEntries(const DibInfoHeader& header);

// Recognises a plain or a cabinet-wrapped packed bitmap and reads it; the three blocks of
// the record then belong to the caller (FreePackedBitmap).
int LoadPackedBitmap(PackedBitmap* pRecord, const char* pszPath);
// Reads a plain packed bitmap from a file or a stream.
int ReadPackedBitmapFile(PackedBitmap* pRecord, const char* pszPath);
int ReadPackedBitmapStream(PackedBitmap* pRecord, CBitmapStream& stream);
void FreePackedBitmap(PackedBitmap* pRecord);
