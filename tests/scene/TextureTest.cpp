// Textures: the cache file's header written field by field, palette textures in the
// cache, sharing and co-ownership, copies over a source's memory and the
// palette-converting blits.
#include "../support/FileContents.h"
#include "Texture.h"
#include "TextureCache.h"
#include "TexturePool.h"
#include "RenderDeviceFixture.h"

#include "../engine/TempDir.h"

#include "win/platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace fs = std::filesystem;

// Exercises textures through what they leave behind: pixels and palette entries are written
// straight into a surface, a texture operation runs, and the outcome is read back from surface
// memory, from the cache file or from the count of live surfaces. The fixture redirects the
// platform's folders to a temporary directory, so cache files are written there. Textures are
// released by hand, since the tests compare live surface counts at exact moments. The palette
// comparison stands at global scope because std::vector's own comparison finds it there by
// argument-dependent lookup.
static bool operator==(const PALETTEENTRY& a, const PALETTEENTRY& b)
{
    return a.peRed == b.peRed && a.peGreen == b.peGreen && a.peBlue == b.peBlue && a.peFlags == b.peFlags;
}

namespace {

// Assembles the value from single bytes, lowest first, so the check depends neither on the host's
// byte order nor on the alignment of the pointer.
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The flags name the fields that count as filled in; the pitch and mipmap count stay 0 and
// unflagged.
DDSURFACEDESC DescOf(const DDPIXELFORMAT& pf, DWORD w, DWORD h)
{
    DDSURFACEDESC d;
    std::memset(&d, 0, sizeof(d));
    d.dwSize = sizeof(d);
    d.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.dwWidth = w;
    d.dwHeight = h;
    d.ddpfPixelFormat = pf;
    d.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    return d;
}

// The result points into the surface itself: writing through pBits changes the picture, and a
// later blit shows up through the same pointer. It must not be used after the surface is released.
KvSurfaceMemory Memory(IDirectDrawSurface* s)
{
    KvSurfaceMemory m;
    KvGetSurfaceMemory(s, &m);
    return m;
}

// A texture made from a description, as the loaders make theirs.
bool Make(CTexture* pTexture, const DDSURFACEDESC& desc)
{
    pTexture->SetSurfaceDesc(desc);
    // The result is kept in a variable so that the description is freed after a failure as well as
    // after a success.
    const bool bOk = pTexture->CreateSurface(1);
    pTexture->FreeSurfaceDesc();
    return bOk;
}

void SetPalette(IDirectDrawSurface* s, const std::vector<PALETTEENTRY>& entries)
{
    IDirectDrawPalette* p = nullptr;
    // A failed assertion leaves just this helper, and the calling test runs on. GetPalette hands
    // out a reference, which the Release below gives back.
    ASSERT_EQ(s->GetPalette(&p), DD_OK);
    p->SetEntries(0, 0, DWORD(entries.size()), const_cast<PALETTEENTRY*>(entries.data()));
    p->Release();
}

std::vector<PALETTEENTRY> GetPalette(IDirectDrawSurface* s, DWORD count)
{
    // The filler differs from a fresh, all-zero palette, so a palette that could not be read does
    // not pass for an empty one.
    std::vector<PALETTEENTRY> e(count, PALETTEENTRY{9, 9, 9, 9});
    IDirectDrawPalette* p = nullptr;
    if (s->GetPalette(&p) == DD_OK && p) {
        p->GetEntries(0, 0, count, e.data());
        p->Release();
    }
    return e;
}

class TextureTest : public RenderDeviceTest {
protected:
    void SetUp() override
    {
        // The folders have to exist and be announced before the base set-up runs, so that whatever
        // it looks up already resolves to the temporary directory.
        fs::create_directories(m_dir.Path("game/data"));
        fs::create_directories(m_dir.Path("user"));
        PlatformSetFoldersForTest(m_dir.Path("game"), m_dir.Path("user"));
        RenderDeviceTest::SetUp();
    }
    TempDir m_dir;
};

} // namespace

TEST(TextureCacheHeader, FieldByFieldWithoutTheAddress)
{
    DDSURFACEDESC d;
    std::memset(&d, 0, sizeof(d));
    d.dwSize = sizeof(d);
    d.dwFlags = 0x100F;
    d.dwHeight = 32;
    d.dwWidth = 64;
    d.lPitch = 128;
    d.dwMipMapCount = 3;
    // A real address goes in on purpose: the 0 expected at offset 36 then proves that the encoder
    // drops it.
    d.lpSurface = &d;
    d.ddckCKSrcBlt.dwColorSpaceLowValue = 0x1234;
    d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    d.ddpfPixelFormat.dwFlags = DDPF_RGB | DDPF_ALPHAPIXELS;
    d.ddpfPixelFormat.dwRGBBitCount = 16;
    d.ddpfPixelFormat.dwRBitMask = 0xF00;
    d.ddpfPixelFormat.dwGBitMask = 0xF0;
    d.ddpfPixelFormat.dwBBitMask = 0xF;
    d.ddpfPixelFormat.dwRGBAlphaBitMask = 0xF000;
    d.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    uint8_t h[kTextureCacheHeaderSize];
    EncodeTextureCacheHeader(d, h);
    struct Field { int offset; uint32_t value; };
    // Offsets are those of the 32-bit structure, with the pixel format starting at 72. The sizes
    // stored are 108 and 32 whatever sizeof gives here, because a build with 8-byte pointers has a
    // larger DDSURFACEDESC.
    const Field fields[] = {
        {0, 108}, {4, 0x100F}, {8, 32}, {12, 64}, {16, 128}, {24, 3}, {36, 0}, {64, 0x1234}, {72, 32},
        {76, DDPF_RGB | DDPF_ALPHAPIXELS}, {84, 16}, {88, 0xF00}, {92, 0xF0}, {96, 0xF}, {100, 0xF000},
        {104, DDSCAPS_TEXTURE},
    };
    for (const Field& f : fields)
        EXPECT_EQ(Get32(h + f.offset), f.value) << "offset " << f.offset;
    DDSURFACEDESC back;
    // Decoding has to give a null surface pointer, since the file holds no usable address.
    DecodeTextureCacheHeader(h, &back);
    EXPECT_EQ(back.dwWidth, 64u);
    EXPECT_EQ(back.dwHeight, 32u);
    EXPECT_EQ(back.lPitch, 128);
    EXPECT_EQ(back.lpSurface, nullptr);
    EXPECT_EQ(back.ddpfPixelFormat.dwRGBAlphaBitMask, 0xF000u);
    EXPECT_EQ(back.ddckCKSrcBlt.dwColorSpaceLowValue, 0x1234u);
}

TEST_F(TextureTest, PaletteTexturesKeepTheirPaletteInTheCache)
{
    // Palette formats carry no green mask, so the folder key ends in 0 and the bit count alone
    // tells the two apart.
    struct Case { DDPIXELFORMAT pf; DWORD entries; const char* folder; };
    const Case cases[] = {
        {KvPixelFormatPalette8(), 256, "8_0"},
        {KvPixelFormatPalette4(), 16, "4_0"},
    };
    for (const Case& c : cases) {
        CTexture t;
        ASSERT_TRUE(Make(&t, DescOf(c.pf, 8, 4)));
        EXPECT_TRUE(t.GetFlags() & TEXF_PALETTE);
        EXPECT_EQ(GetPalette(t.GetSurface(), c.entries), std::vector<PALETTEENTRY>(c.entries, PALETTEENTRY{0, 0, 0, 0}))
            << "a new palette is all zero";
        std::vector<PALETTEENTRY> colours(c.entries);
        // The three channels run differently so that swapped channels or shifted entries show up.
        // Blue wraps at a byte: entry 100 gets 300 - 256 = 44.
        for (DWORD i = 0; i < c.entries; ++i)
            colours[i] = {BYTE(i), BYTE(255 - i), BYTE(i * 3), 0};
        SetPalette(t.GetSurface(), colours);
        KvSurfaceMemory m = Memory(t.GetSurface());
        // Rows are filled by pitch, not by width, because a byte holds two pixels in the 4-bit
        // format. The values differ between neighbouring bytes and rows.
        for (DWORD y = 0; y < 4; ++y)
            for (LONG x = 0; x < m.lPitch; ++x)
                m.pBits[y * m.lPitch + x] = BYTE(y * 16 + x + 1);
        t.SaveToCache("tiles\\grass.bmp");
        const std::string path = m_dir.Path(std::string("game/data/_texcache/") + c.folder + "/grass.dd");
        const std::vector<uint8_t> bytes = ReadFileBytes(path);
        // The file is the header, then the rows at their full pitch, then 256 palette entries of 4
        // bytes, even for the format with 16 colours. A pitch of 8 gives 108 + 32 + 1024 = 1164
        // bytes.
        ASSERT_EQ(bytes.size(), 108u + size_t(m.lPitch) * 4 + 1024) << c.folder;
        EXPECT_EQ(bytes[108 + m.lPitch * 4], 0) << "entries are red, green, blue, flags";
        // Entry 1 starts 4 bytes into the palette and green is its second byte: 255 - 1 = 254.
        EXPECT_EQ(bytes[108 + m.lPitch * 4 + 4 + 1], 254);
        EXPECT_TRUE(t.IsCached("grass.bmp"));

        CTexture back;
        // The size of 1x1 asked for here is overruled by the file: the loaded surface is 8x4. The
        // format still matters, as it selects the folder.
        ASSERT_TRUE(back.LoadFromCache("grass.bmp", DescOf(c.pf, 1, 1), 1)) << c.folder;
        EXPECT_EQ(GetPalette(back.GetSurface(), c.entries), colours) << c.folder;
        KvSurfaceMemory b = Memory(back.GetSurface());
        ASSERT_EQ(b.dwWidth, 8u);
        ASSERT_EQ(b.dwHeight, 4u);
        EXPECT_EQ(std::memcmp(b.pBits, m.pBits, size_t(m.lPitch) * 4), 0);
        back.Release();
        t.Release();
    }
}

TEST_F(TextureTest, SharedAndCoOwnedTextures)
{
    const int nBase = KvLiveSurfaceCount();
    CTexture owner;
    // Without a stream the loader makes a blank texture. Its height follows the width, so the 99
    // asked for becomes 16.
    ASSERT_TRUE(owner.LoadBitmap(static_cast<CBitmapStream*>(nullptr), DescOf(KvPixelFormat565(), 16, 99), 1));
    EXPECT_TRUE(owner.GetFlags() & TEXF_FROMBITMAP);
    const DDSURFACEDESC* pDesc = owner.GetSurfaceDesc();
    ASSERT_NE(pDesc, nullptr);
    EXPECT_EQ(pDesc->dwWidth, 16u);
    EXPECT_EQ(pDesc->dwHeight, 16u) << "a blank texture is square";
    EXPECT_NE(owner.GetTexture(), nullptr);
    // Taken after the texture interface was fetched, so that this count is the reference for the
    // steps below.
    const int nWith = KvLiveSurfaceCount();   // with its mipmap levels
    EXPECT_GT(nWith, nBase);

    CTexture shared;
    // Sharing borrows the surface without owning it: Release clears the borrower's pointer and the
    // live count stays the same. The owner has to outlive the borrower.
    shared.InitShared(owner);
    EXPECT_EQ(shared.GetSurface(), owner.GetSurface());
    EXPECT_TRUE(shared.GetFlags() & TEXF_SHARED);
    shared.Release();
    EXPECT_EQ(shared.GetSurface(), nullptr);
    EXPECT_EQ(KvLiveSurfaceCount(), nWith) << "a shared texture leaves the owner's surface";
    EXPECT_EQ(owner.GetWidth(), 16u);

    CTexture coOwner;
    // Assign takes a share in the ownership instead. The surface survives the first owner's
    // Release and goes when the last holder lets go, which the final count confirms.
    coOwner.Assign(owner);
    owner.Release();
    EXPECT_EQ(KvLiveSurfaceCount(), nWith) << "the co-owner keeps it";
    EXPECT_EQ(coOwner.GetWidth(), 16u);

    CTexture other;
    ASSERT_TRUE(other.LoadBitmap(static_cast<CBitmapStream*>(nullptr), DescOf(KvPixelFormat565(), 8, 8), 1));
    IDirect3DTexture2* a = coOwner.GetTexture();
    IDirect3DTexture2* b = other.GetTexture();
    coOwner.Swap(other);
    EXPECT_EQ(coOwner.GetTexture(), b);
    EXPECT_EQ(other.GetTexture(), a);
    coOwner.Swap(other);
    coOwner.Release();
    other.Release();
    EXPECT_EQ(KvLiveSurfaceCount(), nBase);
}

TEST_F(TextureTest, SquareCopiesReadOnlyInsideTheirSource)
{
    struct Case { DWORD w, h; };
    // The copy's side is the source's width. 8x2 becomes 8x8 with rows 2 to 7 left at 0, and 2x8
    // becomes 2x2, which takes just the top two rows.
    const Case cases[] = {{8, 8}, {8, 2}, {2, 8}};
    for (const Case& c : cases) {
        CTexture src;
        ASSERT_TRUE(Make(&src, DescOf(KvPixelFormat565(), c.w, c.h)));
        KvSurfaceMemory s = Memory(src.GetSurface());
        for (DWORD y = 0; y < c.h; ++y)
            for (DWORD x = 0; x < c.w; ++x) {
                // The value encodes the position and is never 0, so an unfilled pixel cannot be
                // mistaken for a copied one. The largest, at (7, 7), is 708 and fits 16 bits.
                const uint16_t v = uint16_t(y * 100 + x + 1);
                std::memcpy(s.pBits + y * s.lPitch + x * 2, &v, 2);
            }
        CTexture copy;
        ASSERT_TRUE(copy.CreateFrom(src)) << c.w << "x" << c.h;
        EXPECT_EQ(copy.GetSource(), &src);
        KvSurfaceMemory m = Memory(copy.GetSurface());
        EXPECT_EQ(m.dwWidth, c.w);
        EXPECT_EQ(m.dwHeight, c.w) << "square";
        for (DWORD y = 0; y < c.w; ++y)
            for (DWORD x = 0; x < c.w; ++x) {
                uint16_t v;
                std::memcpy(&v, m.pBits + y * m.lPitch + x * 2, 2);
                EXPECT_EQ(v, y < c.h ? uint16_t(y * 100 + x + 1) : 0) << c.w << "x" << c.h << " at " << x << "," << y;
            }
        // The copy keeps a pointer to its source, so it is released first.
        copy.Release();
        src.Release();
    }
}

TEST_F(TextureTest, RemappedBlitsBetweenPalettes)
{
    CTexture src, dst;
    ASSERT_TRUE(Make(&src, DescOf(KvPixelFormatPalette8(), 8, 8)));
    ASSERT_TRUE(Make(&dst, DescOf(KvPixelFormatPalette8(), 8, 8)));
    std::vector<PALETTEENTRY> srcColours(256, PALETTEENTRY{0, 0, 0, 0});
    std::vector<PALETTEENTRY> dstColours(256, PALETTEENTRY{0, 0, 0, 0});
    // The reds and blues differ slightly between the palettes, so no exact match exists and the
    // closest entry has to be found. Red 255 is 5 away from entry 7 and 255 away from black.
    srcColours[1] = {255, 0, 0, 0};
    srcColours[2] = {0, 0, 255, 0};
    dstColours[7] = {250, 0, 0, 0};
    dstColours[9] = {0, 0, 250, 0};
    SetPalette(src.GetSurface(), srcColours);
    SetPalette(dst.GetSurface(), dstColours);
    KvSurfaceMemory s = Memory(src.GetSurface());
    for (DWORD y = 0; y < 8; ++y)
        for (DWORD x = 0; x < 8; ++x)
            s.pBits[y * s.lPitch + x] = x < 4 ? 1 : 2;

    // Left equals right, so the rectangle has no width. As target or as source it counts as
    // success, but no pixel is written.
    RECT empty = {2, 2, 2, 6};
    RECT all = {0, 0, 8, 8};
    EXPECT_TRUE(dst.BltRemapped(&empty, src, &all, 0));
    EXPECT_TRUE(dst.BltRemapped(&all, src, &empty, 0));
    EXPECT_FALSE(dst.GetFlags() & TEXF_REMAPPED) << "an empty rectangle touches nothing";
    // Fetched before the real blit and read again after it, as the pointer follows the surface's
    // memory.
    KvSurfaceMemory d = Memory(dst.GetSurface());
    EXPECT_EQ(d.pBits[0], 0);

    const int nLive = KvLiveSurfaceCount();
    ASSERT_TRUE(dst.BltRemapped(&all, src, &all, 0));
    EXPECT_TRUE(dst.GetFlags() & TEXF_REMAPPED);
    EXPECT_EQ(KvLiveSurfaceCount(), nLive) << "the temporary copy is released";
    // Column 1 held index 1 and column 6 held index 2; both must now be the target's own indices
    // for those colours.
    EXPECT_EQ(d.pBits[1], 7) << "red of the source is red of the target's palette";
    EXPECT_EQ(d.pBits[6], 9);
    EXPECT_EQ(s.pBits[1], 1) << "the source keeps its pixels";

    // One palette for both pictures.
    CTexture third;
    ASSERT_TRUE(Make(&third, DescOf(KvPixelFormatPalette8(), 8, 8)));
    ASSERT_TRUE(third.BltCommonPalette(&all, src, &all, 0));
    EXPECT_TRUE(third.GetFlags() & TEXF_REMAPPED);
    const std::vector<PALETTEENTRY> common = GetPalette(third.GetSurface(), 256);
    KvSurfaceMemory t = Memory(third.GetSurface());
    // Where the common palette places a colour is not fixed, so the pixels are looked up in it and
    // the colours are compared, not the indices.
    const PALETTEENTRY left = common[t.pBits[0]];
    const PALETTEENTRY right = common[t.pBits[7]];
    EXPECT_EQ(left.peRed, 255);
    EXPECT_EQ(right.peBlue, 255);
    third.Release();
    dst.Release();
    src.Release();
}

TEST(TexturePool, NeverActive)
{
    CTexturePool pool;
    EXPECT_FALSE(pool.IsActive());
    // No device is started for this test: updating and releasing a pool that was never activated
    // must work without one and must not activate it.
    pool.Update();
    pool.ReleaseAll();
    EXPECT_FALSE(pool.IsActive());
    EXPECT_FALSE(g_TexturePool.IsActive());
}
