// DIB sections, conversions between DIB formats, and bitmap resources.
#include "GdiObjects.h"
#include "win/devicedesc.h"
#include "win/platform.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

namespace kv {

namespace {

constexpr LONG kMaxDimension = 16384;

LONG DibPitch(LONG width, int bitCount) { return LONG(((int64_t(width) * bitCount + 31) / 32) * 4); }

// Bit-field masks sit at byte 40 of the header: after a 40-byte header, or inside a
// longer one that holds all three. A header of 41 to 51 bytes has no room for them.
bool MasksFitHeader(DWORD headerSize) { return headerSize == 40 || headerSize >= 52; }

DDPIXELFORMAT MaskFormat(int bits, DWORD r, DWORD g, DWORD b)
{
    DDPIXELFORMAT f = {};
    f.dwSize = sizeof f;
    f.dwFlags = DDPF_RGB;
    f.dwRGBBitCount = DWORD(bits);
    f.dwRBitMask = r;
    f.dwGBitMask = g;
    f.dwBBitMask = b;
    return f;
}

} // namespace

bool GdiDescribeDib(const BITMAPINFO* info, UINT usage, BITMAPINFOHEADER* header, DWORD masks[3], RGBQUAD colours[256],
                    int* colourCount, PixelLayout* layout)
{
    if (!info || usage != DIB_RGB_COLORS) return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biWidth > kMaxDimension || h.biHeight == 0 ||
        h.biHeight > kMaxDimension || h.biHeight < -kMaxDimension || h.biPlanes != 1)
        return false;
    *header = h;
    header->biSize = sizeof(BITMAPINFOHEADER);
    const BYTE* after = reinterpret_cast<const BYTE*>(info) + h.biSize;
    int bits = h.biBitCount;
    *colourCount = 0;
    masks[0] = masks[1] = masks[2] = 0;
    DDPIXELFORMAT format;
    if (bits == 1 || bits == 4 || bits == 8) {
        if (h.biCompression != BI_RGB) return false;
        int maximum = 1 << bits;
        int used = h.biClrUsed ? int(std::min<DWORD>(h.biClrUsed, DWORD(maximum))) : maximum;
        std::memcpy(colours, after, sizeof(RGBQUAD) * size_t(used));
        std::fill(colours + used, colours + 256, RGBQUAD{0, 0, 0, 0});
        *colourCount = used;
        format = bits == 8 ? KvPixelFormatPalette8() : KvPixelFormatPalette4();
        if (bits == 1) {
            layout->bitCount = 1;
            layout->palettised = true;
            layout->pixelMask = 1;
            return true;
        }
    } else if (bits == 16 || bits == 24 || bits == 32) {
        if (h.biCompression == BI_BITFIELDS && bits != 24) {
            if (!MasksFitHeader(h.biSize)) return false;
            std::memcpy(masks, reinterpret_cast<const BYTE*>(info) + 40, 12);
        } else if (h.biCompression == BI_RGB) {
            if (bits == 16) { masks[0] = 0x7C00; masks[1] = 0x03E0; masks[2] = 0x001F; }
            else { masks[0] = 0xFF0000; masks[1] = 0x00FF00; masks[2] = 0x0000FF; }
        } else {
            return false;
        }
        format = MaskFormat(bits, masks[0], masks[1], masks[2]);
    } else {
        return false;
    }
    return MakeLayout(format, layout);
}

namespace {

GdiBitmap* NewBitmap(const BITMAPINFOHEADER& header, const DWORD masks[3], const RGBQUAD* colours, int colourCount,
                     const PixelLayout& layout)
{
    auto* b = new GdiBitmap;
    b->header = header;
    b->header.biSizeImage = DWORD(DibPitch(header.biWidth, header.biBitCount)) *
                            DWORD(header.biHeight < 0 ? -header.biHeight : header.biHeight);
    std::copy(masks, masks + 3, b->masks);
    b->colourCount = colourCount;
    for (int i = 0; i < colourCount; ++i) {
        b->colours[i] = colours[i];
        b->palette[i] = {colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue, 0};
    }
    b->layout = layout;
    b->pitch = DibPitch(header.biWidth, header.biBitCount);
    b->bottomUp = header.biHeight > 0;
    b->memory.assign(b->header.biSizeImage, 0);
    GdiRegister(b);
    return b;
}

// A view of caller memory laid out as a DIB (row 0 at the top of the picture).
PixelView CallerView(const BITMAPINFOHEADER& h, const PixelLayout& layout, BYTE* bits, PALETTEENTRY* palette,
                     int colourCount, UINT lines)
{
    PixelView v;
    v.width = int(h.biWidth);
    v.height = int(lines);
    v.layout = layout;
    LONG pitch = DibPitch(h.biWidth, h.biBitCount);
    const bool bottomUp = h.biHeight > 0;
    v.pitch = bottomUp ? -pitch : pitch;
    v.bits = bits + (bottomUp ? ptrdiff_t(lines - 1) * pitch : 0);
    v.palette = palette;
    v.paletteSize = colourCount;
    return v;
}

DWORD ReadAny(const BYTE* row, int x, int bitCount)
{
    if (bitCount == 1) return (row[x >> 3] >> (7 - (x & 7))) & 1u;
    return ReadPixel(row, x, bitCount);
}

void WriteAny(BYTE* row, int x, int bitCount, DWORD value)
{
    if (bitCount == 1) {
        BYTE bit = BYTE(0x80 >> (x & 7));
        row[x >> 3] = (value & 1) ? BYTE(row[x >> 3] | bit) : BYTE(row[x >> 3] & ~bit);
        return;
    }
    WritePixel(row, x, bitCount, value);
}

// Converts rows between two views of the same height, widths clipped to the smaller.
// Equal palette layouts copy indices; everything else goes through RGB.
void ConvertRows(const PixelView& dst, const PixelView& src)
{
    const int w = std::min(dst.width, src.width), h = std::min(dst.height, src.height);
    const bool sameIndices = dst.layout.palettised && src.layout.palettised && dst.layout.bitCount == src.layout.bitCount;
    const bool sameRgb = !dst.layout.palettised && !src.layout.palettised && dst.layout.bitCount == src.layout.bitCount &&
                         dst.layout.r.shift == src.layout.r.shift && dst.layout.r.bits == src.layout.r.bits &&
                         dst.layout.g.shift == src.layout.g.shift && dst.layout.g.bits == src.layout.g.bits &&
                         dst.layout.b.shift == src.layout.b.shift && dst.layout.b.bits == src.layout.b.bits;
    for (int y = 0; y < h; ++y) {
        const BYTE* in = src.Row(y);
        BYTE* out = dst.Row(y);
        if (sameRgb || sameIndices) {
            if (dst.layout.bitCount >= 8) {
                std::memcpy(out, in, size_t(w) * size_t(dst.layout.bitCount / 8));
                continue;
            }
            for (int x = 0; x < w; ++x) WriteAny(out, x, dst.layout.bitCount, ReadAny(in, x, src.layout.bitCount));
            continue;
        }
        for (int x = 0; x < w; ++x) {
            DWORD p = ReadAny(in, x, src.layout.bitCount);
            uint32_t rgb;
            if (src.layout.bitCount == 1) {
                const PALETTEENTRY& e = src.palette[p & 1];
                rgb = (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue;
            } else {
                rgb = PixelToRgb(p, src.layout, src.palette);
            }
            DWORD q;
            if (dst.layout.bitCount == 1)
                q = DWORD(NearestPaletteIndex(dst.palette, std::min(dst.paletteSize, 2), int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)));
            else
                q = RgbToPixel(rgb, 255, dst.layout, dst.palette, dst.paletteSize);
            WriteAny(out, x, dst.layout.bitCount, q);
        }
    }
}

// Bitmap resources: packed DIBs under an id or an upper-case name.
struct ResourceKey {
    uintptr_t id = 0;
    std::string name;
    bool operator<(const ResourceKey& o) const { return id != o.id ? id < o.id : name < o.name; }
};
struct Resource {
    std::vector<BYTE> dib;
};

std::map<ResourceKey, Resource>& Resources()
{
    static auto* table = new std::map<ResourceKey, Resource>;
    return *table;
}

ResourceKey KeyOf(LPCSTR name)
{
    ResourceKey k;
    if (IS_INTRESOURCE(name)) {
        k.id = reinterpret_cast<uintptr_t>(name);
    } else if (name[0] == '#' && name[1] >= '0' && name[1] <= '9' && std::strlen(name) <= 6) {
        // "#130" names resource 130.
        uintptr_t id = 0;
        for (const char* p = name + 1; *p >= '0' && *p <= '9'; ++p) id = id * 10 + uintptr_t(*p - '0');
        k.id = id <= 0xFFFF ? id : 0;
        if (k.id == 0) k.name = name;
    } else {
        for (const char* p = name; *p; ++p) k.name += char(std::toupper(static_cast<unsigned char>(*p)));
    }
    return k;
}

// Checks a packed DIB: a header we understand and all the rows it promises.
bool CheckPackedDib(const std::vector<BYTE>& dib, size_t* bitsOffset)
{
    if (dib.size() < sizeof(BITMAPINFOHEADER)) return false;
    BITMAPINFOHEADER h;
    std::memcpy(&h, dib.data(), sizeof h);
    if (h.biSize < 40 || h.biSize > 124 || h.biSize > dib.size()) return false;
    if (h.biWidth <= 0 || h.biWidth > kMaxDimension || h.biHeight == 0 || h.biHeight > kMaxDimension ||
        h.biHeight < -kMaxDimension || h.biPlanes != 1)
        return false;
    size_t colours = 0;
    if (h.biBitCount <= 8) {
        if (h.biBitCount != 1 && h.biBitCount != 4 && h.biBitCount != 8) return false;
        if (h.biClrUsed > (1u << h.biBitCount)) return false;
        colours = h.biClrUsed ? h.biClrUsed : (1u << h.biBitCount);
    } else if (h.biBitCount != 16 && h.biBitCount != 24 && h.biBitCount != 32) {
        return false;
    }
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (h.biBitCount == 16 || h.biBitCount == 32)))
        return false;
    if (h.biCompression == BI_BITFIELDS && !MasksFitHeader(h.biSize)) return false;
    size_t offset = h.biSize + colours * 4 + ((h.biCompression == BI_BITFIELDS && h.biSize == 40) ? 12 : 0);
    uint64_t rows = uint64_t(h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight);
    uint64_t need = offset + uint64_t(DibPitch(h.biWidth, h.biBitCount)) * rows;
    if (need > dib.size()) return false;
    *bitsOffset = offset;
    return true;
}

// A BMP file image or a packed DIB, as a packed DIB (header, colours, rows), or empty when damaged.
std::vector<BYTE> PackedDibOf(const std::vector<BYTE>& data)
{
    if (data.size() >= sizeof(BITMAPFILEHEADER) && data[0] == 'B' && data[1] == 'M') {
        BITMAPFILEHEADER fh;
        std::memcpy(&fh, data.data(), sizeof fh);
        if (data.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return {};
        std::vector<BYTE> dib(data.begin() + sizeof(BITMAPFILEHEADER), data.end());
        // Rows start at bfOffBits; bring them next to the colour table.
        size_t offset = 0;
        BITMAPINFOHEADER h;
        std::memcpy(&h, dib.data(), sizeof h);
        size_t colours = h.biBitCount <= 8 ? (h.biClrUsed ? h.biClrUsed : (1u << std::min<int>(h.biBitCount, 8))) : 0;
        size_t headerBytes = h.biSize + colours * 4 + ((h.biCompression == BI_BITFIELDS && h.biSize == 40) ? 12 : 0);
        if (h.biSize < 40 || h.biSize > 124) return {};
        if (fh.bfOffBits < sizeof(BITMAPFILEHEADER) + headerBytes || fh.bfOffBits > data.size()) return {};
        if (headerBytes > dib.size()) return {};
        std::vector<BYTE> packed(dib.begin(), dib.begin() + ptrdiff_t(headerBytes));
        packed.insert(packed.end(), data.begin() + fh.bfOffBits, data.end());
        return CheckPackedDib(packed, &offset) ? packed : std::vector<BYTE>{};
    }
    size_t offset = 0;
    return CheckPackedDib(data, &offset) ? data : std::vector<BYTE>{};
}

HBITMAP BitmapFromPackedDib(const std::vector<BYTE>& dib, int cx, int cy)
{
    size_t offset = 0;
    if (!CheckPackedDib(dib, &offset)) return nullptr;
    const auto* info = reinterpret_cast<const BITMAPINFO*>(dib.data());
    BITMAPINFOHEADER h;
    DWORD masks[3];
    RGBQUAD colours[256];
    int colourCount = 0;
    PixelLayout layout;
    if (!GdiDescribeDib(info, DIB_RGB_COLORS, &h, masks, colours, &colourCount, &layout)) return nullptr;
    PALETTEENTRY palette[256];
    for (int i = 0; i < colourCount; ++i) palette[i] = {colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue, 0};
    PixelView src = CallerView(h, layout, const_cast<BYTE*>(dib.data() + offset), palette, colourCount,
                               UINT(h.biHeight < 0 ? -h.biHeight : h.biHeight));
    if (layout.bitCount == 1) {
        // Kept as an 8-bit palette picture.
        h.biBitCount = 8;
        DDPIXELFORMAT f = KvPixelFormatPalette8();
        MakeLayout(f, &layout);
    }
    BITMAPINFOHEADER target = h;
    if (cx > 0) target.biWidth = std::min(cx, int(kMaxDimension));
    if (cy > 0) target.biHeight = (h.biHeight < 0 ? -1 : 1) * std::min(cy, int(kMaxDimension));
    GdiBitmap* b = NewBitmap(target, masks, colours, colourCount, layout);
    PixelView dst = b->View();
    if (dst.width == src.width && dst.height == src.height) {
        ConvertRows(dst, src);
    } else {
        for (int y = 0; y < dst.height; ++y) {
            int sy = int((int64_t(y) * src.height) / dst.height);
            for (int x = 0; x < dst.width; ++x) {
                int sx = int((int64_t(x) * src.width) / dst.width);
                WriteAny(dst.Row(y), x, dst.layout.bitCount, ReadAny(src.Row(sy), sx, src.layout.bitCount));
            }
        }
    }
    return reinterpret_cast<HBITMAP>(static_cast<GdiObject*>(b));
}

} // namespace

} // namespace kv

using namespace kv;

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, LPVOID* ppBits, HANDLE section, DWORD)
{
    if (ppBits) *ppBits = nullptr;
    if (section) return nullptr;   // file mappings are not kept
    BITMAPINFOHEADER h;
    DWORD masks[3];
    RGBQUAD colours[256];
    int colourCount = 0;
    PixelLayout layout;
    if (!GdiDescribeDib(info, usage, &h, masks, colours, &colourCount, &layout)) return nullptr;
    std::lock_guard<std::mutex> lock(GdiLock());
    GdiBitmap* b = NewBitmap(h, masks, colours, colourCount, layout);
    if (ppBits) *ppBits = b->memory.data();
    return reinterpret_cast<HBITMAP>(static_cast<GdiObject*>(b));
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height)
{
    if (width <= 0 || height <= 0 || width > kMaxDimension || height > kMaxDimension) return nullptr;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
}

int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, LPCVOID bits, const BITMAPINFO* info, UINT usage)
{
    BITMAPINFOHEADER h;
    DWORD masks[3];
    RGBQUAD colours[256];
    int colourCount = 0;
    PixelLayout layout;
    if (!bits || !GdiDescribeDib(info, usage, &h, masks, colours, &colourCount, &layout)) return 0;
    std::lock_guard<std::mutex> lock(GdiLock());
    GdiBitmap* b = GdiGet<GdiBitmap>(bitmap, GdiKind::Bitmap);
    if (!b) return 0;
    const UINT height = UINT(h.biHeight < 0 ? -h.biHeight : h.biHeight);
    if (start >= height || lines == 0) return 0;
    lines = std::min(lines, height - start);
    PALETTEENTRY palette[256];
    for (int i = 0; i < colourCount; ++i) palette[i] = {colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue, 0};
    // The given rows are scan lines start .. start + lines - 1, counted from the
    // bottom of a bottom-up picture and from the top of a top-down one.
    PixelView src = CallerView(h, layout, static_cast<BYTE*>(const_cast<void*>(bits)), palette, colourCount, lines);
    PixelView dst = b->View();
    const int firstRow = h.biHeight > 0 ? int(height - start - lines) : int(start);
    if (firstRow >= dst.height) return 0;
    dst.bits = dst.Row(firstRow);
    dst.height = std::min(dst.height - firstRow, int(lines));
    ConvertRows(dst, src);
    return int(lines);
}

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage)
{
    if (!info || usage != DIB_RGB_COLORS) return 0;
    std::lock_guard<std::mutex> lock(GdiLock());
    GdiBitmap* b = GdiGet<GdiBitmap>(bitmap, GdiKind::Bitmap);
    if (!b) return 0;
    BITMAPINFOHEADER& out = info->bmiHeader;
    if (out.biSize < sizeof(BITMAPINFOHEADER)) return 0;
    if (!bits) {
        if (out.biBitCount == 0) {
            // Describe the bitmap as it is.
            const DWORD size = out.biSize;
            out = b->header;
            out.biSize = size;
            if (b->header.biCompression == BI_BITFIELDS) std::memcpy(reinterpret_cast<BYTE*>(info) + size, b->masks, 12);
            else if (b->colourCount) std::memcpy(info->bmiColors, b->colours, sizeof(RGBQUAD) * size_t(b->colourCount));
        } else {
            const LONG height = out.biHeight < 0 ? -out.biHeight : out.biHeight;
            out.biSizeImage = DWORD(DibPitch(out.biWidth, out.biBitCount)) * DWORD(height);
            if (out.biCompression == BI_BITFIELDS) std::memcpy(reinterpret_cast<BYTE*>(info) + out.biSize, b->masks, 12);
        }
        return 1;
    }
    BITMAPINFOHEADER h;
    DWORD masks[3];
    RGBQUAD colours[256];
    int colourCount = 0;
    PixelLayout layout;
    if (!GdiDescribeDib(info, usage, &h, masks, colours, &colourCount, &layout)) return 0;
    if (h.biWidth != b->header.biWidth) return 0;
    PixelView src = b->View();
    const UINT height = UINT(src.height);
    if (start >= height || lines == 0) return 0;
    lines = std::min(lines, height - start);
    PALETTEENTRY palette[256];
    if (layout.palettised && b->layout.palettised && layout.bitCount == b->layout.bitCount) {
        // Same palette format: the indices and the bitmap's colours.
        colourCount = b->colourCount;
        std::memcpy(colours, b->colours, sizeof(RGBQUAD) * size_t(colourCount));
        std::memcpy(info->bmiColors, b->colours, sizeof(RGBQUAD) * size_t(colourCount));
        out.biClrUsed = DWORD(colourCount);
    }
    for (int i = 0; i < colourCount; ++i) palette[i] = {colours[i].rgbRed, colours[i].rgbGreen, colours[i].rgbBlue, 0};
    PixelView dst = CallerView(h, layout, static_cast<BYTE*>(bits), palette, colourCount, lines);
    const int firstRow = h.biHeight > 0 ? int(height - start - lines) : int(start);
    src.bits = src.Row(firstRow);
    src.height = int(lines);
    ConvertRows(dst, src);
    out.biSizeImage = DWORD(DibPitch(h.biWidth, h.biBitCount)) * lines;
    return int(lines);
}

bool KvRegisterBitmapResource(LPCSTR name, const std::vector<BYTE>& data)
{
    if (!name || (!IS_INTRESOURCE(name) && !*name)) return false;
    std::vector<BYTE> dib = PackedDibOf(data);
    if (dib.empty()) return false;
    std::lock_guard<std::mutex> lock(GdiLock());
    Resources()[KeyOf(name)].dib = std::move(dib);
    return true;
}

void KvClearBitmapResources()
{
    std::lock_guard<std::mutex> lock(GdiLock());
    Resources().clear();
}

HANDLE LoadImageA(HINSTANCE, LPCSTR name, UINT type, int cx, int cy, UINT flags)
{
    if (type != IMAGE_BITMAP || !name || cx < 0 || cy < 0) return nullptr;
    if (flags & LR_LOADFROMFILE) {
        if (IS_INTRESOURCE(name)) return nullptr;
        // A game path, found the way every other file of the game is.
        std::string host;
        if (!PlatformMapPath(name, &host)) return nullptr;
        std::FILE* file = std::fopen(host.c_str(), "rb");
        if (!file) return nullptr;
        std::vector<BYTE> data;
        BYTE chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
            data.insert(data.end(), chunk, chunk + n);
            if (data.size() > (size_t(1) << 30)) break;
        }
        std::fclose(file);
        std::vector<BYTE> dib = PackedDibOf(data);
        if (dib.empty()) return nullptr;
        std::lock_guard<std::mutex> lock(GdiLock());
        return BitmapFromPackedDib(dib, cx, cy);
    }
    std::lock_guard<std::mutex> lock(GdiLock());
    auto it = Resources().find(KeyOf(name));
    if (it == Resources().end()) return nullptr;
    return BitmapFromPackedDib(it->second.dib, cx, cy);
}

HRSRC FindResourceA(HMODULE, LPCSTR name, LPCSTR type)
{
    if (!name || type != RT_BITMAP) return nullptr;
    std::lock_guard<std::mutex> lock(GdiLock());
    auto it = Resources().find(KeyOf(name));
    return it == Resources().end() ? nullptr : reinterpret_cast<HRSRC>(&it->second);
}

HGLOBAL LoadResource(HMODULE, HRSRC resource)
{
    if (!resource) return nullptr;
    return reinterpret_cast<Resource*>(resource)->dib.data();
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC resource)
{
    return resource ? DWORD(reinterpret_cast<Resource*>(resource)->dib.size()) : 0;
}
