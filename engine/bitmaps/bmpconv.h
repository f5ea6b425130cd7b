// Bitmaps and pixel formats: device-independent bitmap views, BMP files, conversion
// between pixel layouts, smoothing, resizing, palettes and alpha pictures.
//
// Every routine here works on a SurfaceDib: a header (the 40-byte info header followed by
// room for 256 colour words), a pointer to the pixel rows and the distance between rows.
// Rows are always walked in memory order: row y starts at pvBits + y * lPitch, whatever
// the sign of biHeight.
#pragma once

#include "win/ddraw.h"
#include "win/windows.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// ---- DIB records (the layout of the platform's bitmap headers) ------------------------

struct DibInfoHeader {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(DibInfoHeader) == 40, "the info header is 40 bytes in files");

// A colour-table entry: blue, green, red, reserved (used as a counter while palettes are built).
struct DibColor {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
static_assert(sizeof(DibColor) == 4, "a colour word is 4 bytes");

// The header of a view: the info header and 256 colour words. For 16 bits and more the
// first three colour words hold the red, green and blue masks.
struct DibInfo {
    DibInfoHeader bmiHeader;
    DibColor bmiColors[256];
};
static_assert(sizeof(DibInfo) == 40 + 1024, "a view header has room for 256 colours");

constexpr DWORD kDibRgb = 0;        // uncompressed
constexpr DWORD kDibBitFields = 3;  // uncompressed with red, green, blue masks

inline DWORD* DibMasks(DibInfo* pbmi) { return reinterpret_cast<DWORD*>(pbmi->bmiColors); }
inline const DWORD* DibMasks(const DibInfo* pbmi) { return reinterpret_cast<const DWORD*>(pbmi->bmiColors); }

// A view of pixels: a locked surface or a picture that owns its memory.
struct SurfaceDib {
    DibInfo* pbmi = nullptr;          // header, owned by the view
    void* pvBits = nullptr;           // row 0
    LONG lPitch = 0;                  // bytes from row to row; below 1: computed by the user
    IDirectDrawSurface* pdds = nullptr; // the surface the view was taken from, or null

    // Absolute header height; 0 without a header.
    LONG GetHeight() const;
    // Releases the header and the pixels of a view that owns its memory.
    void Free();
};

// The failure text raised by the file and conversion routines.
class CBitmapError : public std::runtime_error {
public:
    explicit CBitmapError(const std::string& text) : std::runtime_error(text) {}
};

// Trace lines of the bitmap code (printf-style), written through the engine trace.
void BitmapTrace(const char* pszFormat, ...) __attribute__((format(printf, 1, 2)));

// ---- Pixel layouts ------------------------------------------------------------------

enum class PixelLayout { None, L555, L565, L4444, L888, L8888 };

// Channel widths of a header (16 bits and more); false for other bit counts.
bool GetPixelLayout(int* pRed, int* pGreen, int* pBlue, int* pAlpha, const DibInfo* pbmi);
// The layout of four channel widths, tested in the order 5-5-5, 5-6-5, 4-4-4-4, 8-8-8, 8-8-8-8.
PixelLayout ClassifyPixelLayout(int red, int green, int blue, int alpha);
// GetPixelLayout and ClassifyPixelLayout in one; None for palette and unknown layouts.
PixelLayout GetDibLayout(const DibInfo* pbmi);
// Length of the run of set bits from the lowest set bit of a mask (0 for a zero mask).
int CountMaskBits(DWORD mask);

// Bytes of one row without padding (bit count times width in whole bytes).
int32_t DibRowBytes(const DibInfoHeader& header);
// The same rounded up to a multiple of 4.
int32_t DibPaddedRowBytes(const DibInfoHeader& header);
// Pitch used when a view's pitch is below 1: bit count times width / 8, truncated.
LONG DibFallbackPitch(const DibInfo* pbmi);

// A view that owns zero-filled memory for a picture of the given size and bit count (1, 4, 8,
// 16, 24 or 32). 16 bits get the 5-6-5 masks unless masks are given; rows are padded to 4
// bytes. A positive height stores the bottom row first as BMP files do, a negative one the
// top row first. Throws CBitmapError for a size or bit count out of range.
SurfaceDib CreateBitmapView(LONG width, LONG height, int bitCount, DWORD redMask = 0, DWORD greenMask = 0,
                            DWORD blueMask = 0);

// ---- BMP files ------------------------------------------------------------------------

// A byte source positioned at the start of a BMP (a loose file, a data-library member, memory).
class CBitmapStream {
public:
    virtual ~CBitmapStream() = default;
    // Reads up to count bytes; the number read, or -1 on a read error.
    virtual int32_t Read(void* pBuffer, uint32_t count) = 0;
    virtual bool Seek(int64_t position) = 0;
    virtual int64_t Tell() = 0;
    // Total length in bytes, or -1 when unknown.
    virtual int64_t Size() = 0;
};

// Reads from a file handle of the platform's simple file calls (_lopen), positioned at the
// start of a picture (a loose file or a member of a data library).
class CBitmapHandleStream : public CBitmapStream {
public:
    explicit CBitmapHandleStream(HFILE hFile) : m_hFile(hFile) {}
    int32_t Read(void* pBuffer, uint32_t count) override;
    bool Seek(int64_t position) override;
    int64_t Tell() override;
    int64_t Size() override;

protected:
    HFILE m_hFile;
};

// Opens a file by one of the game's paths (read only) and closes it again.
class CBitmapFileStream : public CBitmapHandleStream {
public:
    explicit CBitmapFileStream(const char* pszPath);
    ~CBitmapFileStream() override;
    CBitmapFileStream(const CBitmapFileStream&) = delete;
    CBitmapFileStream& operator=(const CBitmapFileStream&) = delete;
    bool IsOpen() const { return m_hFile != HFILE_ERROR; }
};

// Reads from bytes in memory (the caller keeps them alive).
class CBitmapMemoryStream : public CBitmapStream {
public:
    CBitmapMemoryStream(const void* pData, size_t size) : m_pData(static_cast<const BYTE*>(pData)), m_size(size) {}
    int32_t Read(void* pBuffer, uint32_t count) override;
    bool Seek(int64_t position) override;
    int64_t Tell() override { return m_position; }
    int64_t Size() override { return int64_t(m_size); }

private:
    const BYTE* m_pData;
    size_t m_size;
    int64_t m_position = 0;
};

// Largest picture side and pixel block the readers accept.
constexpr LONG kMaxBitmapSide = 16384;
constexpr uint32_t kMaxBitmapBytes = 128u * 1024u * 1024u;

// The checked headers of a BMP: everything a reader needs to know before it allocates.
struct BitmapHeaders {
    DWORD bfSize = 0;
    DWORD bfOffBits = 0;
    DibInfoHeader info = {};
    uint32_t colourWords = 0; // colour-table entries stored in the file (palette pictures)
    LONG width = 0;
    LONG rows = 0;            // absolute height
    bool bTopDown = false;    // negative height: the file stores the top row first
};

// Reads and checks the headers at the stream's position, which is put back. Raises
// CBitmapError for a damaged file (sizes out of range, offsets outside the file, a file
// that ends inside its pixel rows); traces and returns false for a compression the
// readers do not know (run-length palette pictures among them).
bool ReadBitmapHeaders(CBitmapStream& stream, BitmapHeaders* pHeaders);
// Width and absolute height from the headers; the stream position is put back.
bool ReadBitmapSize(CBitmapStream& stream, LONG* pWidth, LONG* pHeight);
bool ReadBitmapSize(HFILE hFile, LONG* pWidth, LONG* pHeight);
bool ReadBitmapSizeAt(const char* pszPath, int64_t offset, LONG* pWidth, LONG* pHeight);
// Reads one BMP from the current position into a view that then owns its memory. Raises
// CBitmapError for a damaged file; returns false for a compression it does not know.
bool ReadBitmapFile(CBitmapStream& stream, SurfaceDib* pView);
bool ReadBitmapFile(HFILE hFile, SurfaceDib* pView);
bool ReadBitmapFileAt(const char* pszPath, int64_t offset, SurfaceDib* pView);
// The bytes of a BMP file of the view (rows in memory order); raises CBitmapError.
std::vector<BYTE> EncodeBitmapFile(const SurfaceDib& view);
// Writes one BMP at the handle's position; raises CBitmapError.
bool WriteBitmapFile(HFILE hFile, const SurfaceDib& view);
// Writes the view as a BMP file at one of the game's paths: false when the file cannot be
// made; raises the encoder's texts. The file appears complete or not at all.
bool SaveBitmapFile(const char* pszPath, const SurfaceDib& view);
// Reverses the row order of a view in place.
bool FlipDIBVertically(SurfaceDib* pView);

// Simple writer for picture makers: pixels 0x00RRGGBB (or 0xAARRGGBB for 32 bits), top row
// first, written as a bottom-up BMP of 16 (5-6-5), 24 or 32 bits.
bool SavePictureAsBitmap(const char* pszPath, LONG width, LONG height, const uint32_t* pPixels, int bitCount = 24);

// ---- Conversion -------------------------------------------------------------------------

// Set while the landscape scene is being set up: palette pictures widen to 5-5-5, else 5-6-5.
extern BYTE g_bSettingUpLandscape;

// Copies the source's pixels into the target, changing the layout. 1 on success, 0 for an
// unsupported layout, a missing header or pixels, or a target smaller than the source.
int ConvertBitmapFormat(SurfaceDib source, SurfaceDib target);
// Palette and true-colour pictures of the same size: palette targets take the nearest
// colour of their table (squared distance, lowest index on ties). 1 on success, 0 when
// the sizes differ or a layout is unknown.
int ConvertBitmapWithGdi(SurfaceDib source, SurfaceDib* pTarget);
// Copies rows of equal layouts (the smaller pitch's worth of bytes a row).
int CopyBitmapRows(SurfaceDib source, SurfaceDib* pTarget);
// A new 16-bit picture (5-6-5, or 5-5-5 while the landscape is set up) of a palette picture.
int ConvertPaletteBitmapTo16Bit(SurfaceDib source, SurfaceDib* pResult);

// ---- Smoothing -----------------------------------------------------------------------

// 3 x 3 weighted average (8 centre, 2 edges, 1 corners) of red, green and blue in place.
int SmoothBitmap(SurfaceDib* pView);

// ---- Resizing ---------------------------------------------------------------------------

// Fills the target from the source at the target's size: 2 x 2 averages when the target is
// smaller on an axis, else replication. Only red, green and blue are written.
BOOL ResizeBitmap(SurfaceDib* pSource, SurfaceDib* pTarget);
// As ResizeBitmap, but texels of the key colour (COLORREF) are left out of the averages.
BOOL ResizeBitmapKeyed(SurfaceDib* pSource, SurfaceDib* pTarget, COLORREF key);
// Source to target ratio rounded toward zero to single precision, whatever the FPU mode.
float ResizeRatio(int32_t source, int32_t target);

// ---- Palettes ---------------------------------------------------------------------------

// Colour-count table of a true-colour picture: entry 0 reserved, used entries by count,
// highest first; empty for an unsupported layout.
std::vector<DibColor> BuildColorTable(const DibInfo* pbmi, const void* pvBits, LONG lPitch,
                                      IDirectDrawSurface* pdds, int nEntries);
// A true-colour picture onto an 8-bit (or smaller) palette view with its most frequent colours.
int ConvertToPaletteBitmap(SurfaceDib source, SurfaceDib* pTarget);
// Counts the colours of an 8-bit picture into a 512-entry table.
DibColor* AddPaletteColors(const DibInfo* pbmi, const void* pvBits, LONG lPitch, IDirectDrawSurface* pdds,
                           DibColor* pTable, int* pUsed);
// Makes the pixels of an 8-bit view index the given 256 colours (nearest colour).
int RemapToPalette(SurfaceDib* pView, const DibColor* pEntries);
// Both 8-bit views end up with one common colour table.
int ShareCommonPalette(SurfaceDib* pFirst, SurfaceDib* pSecond);
// Distinct byte values among the first width times height bytes of 8-bit pixels.
int CountUsedColors(const DibInfo* pbmi, const void* pvBits);
void FillColorEntries(DibColor* pTable, int first, int end, BYTE colour, BYTE count);

// ---- Pictures from BMP files onto views -----------------------------------------------

// Reads a BMP and puts it into the view's pixels, converting, palettising as needed.
int LoadBitmapIntoView(CBitmapStream& stream, SurfaceDib target);
// LoadBitmapIntoView with a trace on failure; rows stay in file order.
BOOL SetBitmapOntoView(CBitmapStream& stream, SurfaceDib* pView);
// Where a stretch keeps the picture at its own size before fitting it onto the target.
class CPictureHolder {
public:
    virtual ~CPictureHolder() = default;
    // A view of width x height for the picture; false when none can be had.
    virtual bool Acquire(LONG width, LONG height, const SurfaceDib& target, SurfaceDib* pView) = 0;
    virtual void Release(SurfaceDib* pView) = 0;
};
// The picture resized to the view (converted when the sizes agree) and turned upright,
// by way of a view of the picture's own size from the holder; without a holder that view
// is memory in the target's format.
BOOL StretchBitmapOntoView(CBitmapStream& stream, SurfaceDib* pView, CPictureHolder& holder);
BOOL StretchBitmapOntoView(CBitmapStream& stream, SurfaceDib* pView);
// The alpha of every target pixel from the red channel of a second BMP (the "a.bmp").
// Parts of the alpha picture outside the target are left out.
BOOL SetAlphaBitsOntoView(CBitmapStream& stream, SurfaceDib* pTarget);
// Name of the alpha picture of a bitmap: everything from the last '.' becomes "a.bmp".
std::string AlphaBitmapName(const std::string& bitmapName);
// Blends the picture over the background at (x, y) by the mask's red channel, in place.
void BlendBitmapOverBackground(SurfaceDib* pPicture, SurfaceDib* pMask, SurfaceDib* pBackground, int x, int y);

// ---- Views of surfaces ---------------------------------------------------------------------

// Locks the surface and describes its memory; the surface stays locked until ReleaseDIB.
// After a failed lock the view has no header or no pixels, which every routine here refuses.
SurfaceDib GetDIB(IDirectDrawSurface* pdds);
// Unlocks, frees the header and clears the view (the surface field stays).
void ReleaseDIB(IDirectDrawSurface* pdds, SurfaceDib* pView);
// The header of a view of the surface (lock, describe, unlock); true on success.
bool MakeDIBHeaderFromSurface(IDirectDrawSurface* pdds, SurfaceDib* pView);
// DirectDraw palette order (red, green, blue, flags) and colour-table order (blue, green, red).
void PaletteEntriesToColorTable(const PALETTEENTRY* pEntries, DibColor* pColors);
void ColorTableToPaletteEntries(const DibColor* pColors, PALETTEENTRY* pEntries, BYTE flags);

// A BMP onto a surface view; palette views also set the surface's palette. Rows stay in
// file order. The HFILE forms read at the handle's position (0 or -1 gives false).
BOOL SetBitmapOntoSurface(HFILE hFile, SurfaceDib* pView);
BOOL SetBitmapOntoSurface(const char* pszPath, SurfaceDib* pView);
// A BMP resized to the view and turned upright, by way of a system-memory surface of the
// picture's size (in the format surfaces are made in).
BOOL StretchBitmapOntoSurface(CBitmapStream& stream, SurfaceDib* pView);
BOOL StretchBitmapOntoSurface(HFILE hFile, SurfaceDib* pView);
BOOL StretchBitmapOntoSurface(const char* pszPath, SurfaceDib* pView);
// The alpha of the view from the red channel of a second BMP.
BOOL SetAlphaBitsOntoSurface(HFILE hFile, SurfaceDib* pView);
BOOL SetAlphaBitsOntoSurface(const char* pszPath, SurfaceDib* pView);
int LoadBitmapIntoView(const char* pszPath, SurfaceDib target);

// The same services under the names the texture code uses.
inline SurfaceDib GetDIB(SurfaceDib* pOut, IDirectDrawSurface* pdds)
{
    *pOut = GetDIB(pdds);
    return *pOut;
}
inline bool ReadBitmapIntoDIB(HFILE hFile, SurfaceDib* pView) { return SetBitmapOntoSurface(hFile, pView) != FALSE; }
inline bool ReadBitmapAlphaIntoDIB(HFILE hFile, SurfaceDib* pView) { return SetAlphaBitsOntoSurface(hFile, pView) != FALSE; }
inline bool BuildCommonPalette(SurfaceDib* pFirst, SurfaceDib* pSecond) { return ShareCommonPalette(pFirst, pSecond) != 0; }
inline bool RemapDIBToColorTable(SurfaceDib* pView, const DibColor* pTable) { return RemapToPalette(pView, pTable) != 0; }
