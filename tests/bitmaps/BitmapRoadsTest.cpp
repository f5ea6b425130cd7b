// Every road that reads BMP files, fed the same files: good files come out upright on
// every road, damaged or compressed ones are refused by every road.
#include "3derr.h"
#include "BitmapTestSupport.h"
#include "DataLibrary.h"
#include "EngineConfig.h"
#include "ddutil.h"
#include "directx.h"
#include "surface.h"

#include "win/ddlayer.h"
#include "win/devicedesc.h"
#include "win/gdi.h"
#include "win/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace bmptest;

namespace {

// The 12 pixels give palette indices 0 to 11, which also fit the four bits of an RLE4 pixel.
constexpr LONG kW = 4, kH = 3;

// Colour (0xRRGGBB) of picture pixel (x, y), top row first; every value is exact in 5-6-5.
DWORD Colour(LONG x, LONG y) { return DWORD(40 * (x + 1)) << 16 | DWORD(40 * (y + 1)) << 8 | DWORD(24 * (x + y)); }

// Memory row m of a file's rows holds picture row PictureRow(m).
LONG PictureRow(LONG m, bool topDown) { return topDown ? m : kH - 1 - m; }

// A negative height marks the rows as stored top first. Bottom-up, memory row 0 receives picture
// row 3 - 1 - 0 = 2; top-down it receives row 0. Both files therefore show the same picture.
std::vector<uint8_t> TrueColourFile(bool topDown)
{
    OwnedView v(kW, topDown ? -kH : kH, 24);
    for (LONG m = 0; m < kH; ++m)
        for (LONG x = 0; x < kW; ++x) v.Set24(x, m, Colour(x, PictureRow(m, topDown)));
    return EncodeBitmapFile(v.view);
}

// Gives each pixel its own palette entry, y * 4 + x, so a misplaced row or a wrong palette shows
// up as a wrong colour.
std::vector<uint8_t> PaletteFile(bool topDown)
{
    OwnedView v(kW, topDown ? -kH : kH, 8);
    for (LONG y = 0; y < kH; ++y)
        for (LONG x = 0; x < kW; ++x) {
            DWORD c = Colour(x, y);
            // A palette entry starts with blue, then green and red, while the colour is 0xRRGGBB:
            // pixel (1, 2) has colour 0x507848, so entry 9 becomes 0x48, 0x78, 0x50.
            v->pbmi->bmiColors[y * kW + x] = DibColor{BYTE(c), BYTE(c >> 8), BYTE(c >> 16), 0};
        }
    for (LONG m = 0; m < kH; ++m)
        for (LONG x = 0; x < kW; ++x) v.Row(m)[x] = BYTE(PictureRow(m, topDown) * kW + x);
    return EncodeBitmapFile(v.view);
}

// The palette picture run-length coded (8 or 4 bits a pixel), bottom row first, one run a pixel.
std::vector<uint8_t> RunLengthFile(int bits)
{
    // The headers and palette come from the uncompressed bottom-up file; the fields that differ
    // are patched by offset afterwards. Each pixel costs two bytes, so the runs take 3 * (4 * 2 +
    // 2) + 2 = 32 bytes.
    std::vector<uint8_t> palette = PaletteFile(false);
    std::vector<uint8_t> runs;
    for (LONG m = 0; m < kH; ++m) {
        for (LONG x = 0; x < kW; ++x) {
            BYTE index = BYTE(PictureRow(m, false) * kW + x);
            runs.push_back(1);
            // In RLE4 the first pixel of a run takes the high four bits, so index 9 is written as
            // 0x90.
            runs.push_back(bits == 8 ? index : BYTE(index << 4));
        }
        runs.push_back(0);
        runs.push_back(0); // end of row
    }
    runs.push_back(0);
    runs.push_back(1); // end of picture
    // RLE4 keeps the first 16 palette entries, so its pixel data starts at 54 + 64 = 118, against
    // 1078 for RLE8.
    const uint32_t colours = 1u << bits;
    BmpBytes b;
    b.bytes.assign(palette.begin(), palette.begin() + 54);
    b.Put16(28, uint16_t(bits));
    b.Put32(30, bits == 8 ? 1 : 2); // BI_RLE8, BI_RLE4
    b.Put32(34, uint32_t(runs.size()));
    b.Put32(10, 54 + 4 * colours);
    b.Put32(2, 54 + 4 * colours + uint32_t(runs.size()));
    b.bytes.insert(b.bytes.end(), palette.begin() + 54, palette.begin() + 54 + 4 * colours);
    b.bytes.insert(b.bytes.end(), runs.begin(), runs.end());
    return b.bytes;
}

// A 5-6-5 file whose 44-byte info header claims bit-field masks it has no room for.
std::vector<uint8_t> ShortBitfieldHeaderFile()
{
    BmpBytes b = MakeBmp(kW, kH, 16, kDibBitFields);
    // With 40 bytes of header the three masks lie at offsets 54 to 65. Claiming 44 bytes takes the
    // first mask into the header, and cutting offsets 58 to 65 removes the other two, so pixel
    // data begins where they would be read.
    b.Put32(14, 44);
    b.Put32(10, 14 + 44);
    b.bytes.erase(b.bytes.begin() + 14 + 44, b.bytes.begin() + 14 + 52);
    b.Put32(2, uint32_t(b.bytes.size()));
    return b.bytes;
}

struct FileCase {
    const char* what;
    std::vector<uint8_t> bytes;
    bool good;
};

std::vector<FileCase> FileCases()
{
    std::vector<uint8_t> truncated = TrueColourFile(false);
    truncated.resize(truncated.size() - 5);
    return {
        {"bottom-up 24 bits", TrueColourFile(false), true},
        {"top-down 24 bits", TrueColourFile(true), true},
        {"bottom-up 8 bits", PaletteFile(false), true},
        {"top-down 8 bits", PaletteFile(true), true},
        {"RLE8", RunLengthFile(8), false},
        {"RLE4", RunLengthFile(4), false},
        {"truncated", truncated, false},
        {"bit-field masks past a short header", ShortBitfieldHeaderFile(), false},
    };
}

// A view of the surface's picture as 8-8-8-8, rows top first.
bool SurfacePicture(LPDIRECTDRAWSURFACE pSurface, OwnedView* pOut)
{
    if (!pSurface) return false;
    SurfaceDib view = GetDIB(pSurface);
    // The size is checked before converting, so a surface of other dimensions counts as a failed
    // load. GetHeight is used because biHeight is negative for top-down rows.
    bool ok = view.pbmi && view.pvBits && view.pbmi->bmiHeader.biWidth == kW && view.GetHeight() == kH &&
              ConvertBitmapFormat(view, pOut->view) != 0;
    ReleaseDIB(pSurface, &view);
    return ok;
}

// Points the platform's game and user folders into a temporary folder, resets the process-wide
// settings and starts DirectDraw for each test, then undoes this and checks that no surface was
// left behind.
class BitmapRoads : public testing::Test {
protected:
    void SetUp() override
    {
        m_savedGame = PlatformGameFolder();
        m_savedUser = PlatformUserFolder();
        KvResetDeviceDescription();
        // Counted before InitDirectDraw, so that surfaces made by the set-up itself must also be
        // gone when TearDown counts again after DoneDirectX.
        m_nSurfaces = KvLiveSurfaceCount();
        std::filesystem::create_directories(m_dir.File("game/data"));
        PlatformSetFoldersForTest(m_dir.File("game"), m_dir.File("user"));
        g_EngineConfig = CEngineConfig();
        g_EngineConfig.Device = 3;
        ASSERT_EQ(InitDirectDraw(), 1);
        g_nScreenWidth = 640;
    }
    void TearDown() override
    {
        // The library and the flag outlive the test, so they are put back whatever state the test
        // left them in.
        g_DataLibrary.Close();
        g_EngineConfig.ReadFromLibrary = 0;
        DoneDirectX();
        EXPECT_EQ(KvLiveSurfaceCount(), m_nSurfaces);
        PlatformSetFoldersForTest(m_savedGame, m_savedUser);
    }

public:
    std::string DataFile(const char* name) const { return m_dir.File(std::string("game/data/") + name); }

    TempFolder m_dir;
    std::string m_savedGame, m_savedUser;
    int m_nSurfaces = 0;
};

// A loader reads "pic.bmp" (in the data folder and in the data library) into a 4 x 3
// 8-8-8-8 view, top row first; false when it refuses.
struct Road {
    const char* name;
    // Takes the fixture for its paths and the file's bytes for roads that do not read pic.bmp from
    // disk.
    std::function<bool(BitmapRoads&, const std::vector<uint8_t>&, OwnedView*)> load;
};

} // namespace

TEST_F(BitmapRoads, EveryRoadLoadsGoodFilesUprightAndRefusesBadOnes)
{
    const Road roads[] = {
        {"ReadBitmapFile",
         [](BitmapRoads& t, const std::vector<uint8_t>&, OwnedView* out) {
             OwnedView pic;
             // This road can refuse by returning false or by throwing; both count as a refusal.
             try {
                 if (!ReadBitmapFileAt(t.DataFile("pic.bmp").c_str(), 0, &pic.view)) return false;
             } catch (const CBitmapError&) {
                 return false;
             }
             // The rows stay in file order; turned upright here to compare.
             if (ConvertBitmapFormat(pic.view, out->view) == 0) return false;
             // A negative height means the file's rows already ran top first; turning those over
             // would put the picture upside down.
             return pic->pbmi->bmiHeader.biHeight < 0 || FlipDIBVertically(&out->view);
         }},
        {"StretchBitmapOntoView",
         [](BitmapRoads&, const std::vector<uint8_t>& bytes, OwnedView* out) {
             CBitmapMemoryStream stream(bytes.data(), bytes.size());
             return StretchBitmapOntoView(stream, &out->view) != FALSE;
         }},
        {"StretchBitmapOntoSurface",
         [](BitmapRoads& t, const std::vector<uint8_t>&, OwnedView* out) {
             return StretchBitmapOntoSurface(t.DataFile("pic.bmp").c_str(), &out->view) != FALSE;
         }},
        {"CSurface::LoadBitmap from the data folder",
         [](BitmapRoads&, const std::vector<uint8_t>&, OwnedView* out) {
             CSysMemSurface s;
             bool ok = s.LoadBitmap("pic.bmp") && SurfacePicture(s.m_lpSurface, out);
             s.Release();
             return ok;
         }},
        {"CSurface::LoadBitmap from the data library",
         [](BitmapRoads& t, const std::vector<uint8_t>& bytes, OwnedView* out) {
             std::string lib = t.m_dir.File("lib.qbl");
             // The entry is named PIC.BMP but is asked for as pic.bmp, so the library must ignore
             // case to find it.
             if (!WriteDataLibrary(lib.c_str(), {{"PIC.BMP", bytes}}, nullptr) || g_DataLibrary.Open(lib.c_str()) != 1)
                 return false;
             g_EngineConfig.ReadFromLibrary = 1;
             CSysMemSurface s;
             bool ok = s.LoadBitmap("pic.bmp") && SurfacePicture(s.m_lpSurface, out);
             s.Release();
             // The flag goes back before the next road runs, as that one loads by name from the
             // data folder.
             g_EngineConfig.ReadFromLibrary = 0;
             g_DataLibrary.Close();
             return ok;
         }},
        {"CRestorableSurface::LoadBitmapFile",
         [](BitmapRoads&, const std::vector<uint8_t>&, OwnedView* out) {
             CRestorableSurface s;
             return s.LoadBitmapFile("pic.bmp") && SurfacePicture(s.m_lpSurface, out);
         }},
        {"CreateSurfaceFromBitmap (LoadImageA)",
         [](BitmapRoads& t, const std::vector<uint8_t>&, OwnedView* out) {
             IDirectDrawSurface* s = CreateSurfaceFromBitmap(t.DataFile("pic.bmp").c_str(), 0, 0, 0);
             bool ok = SurfacePicture(s, out);
             if (s) s->Release();
             return ok;
         }},
    };

    for (const FileCase& c : FileCases()) {
        WriteWholeFile(DataFile("pic.bmp"), c.bytes);
        for (const Road& road : roads) {
            SCOPED_TRACE(std::string(c.what) + " by " + road.name);
            // A new view for each road, so pixels left by an earlier road cannot pass for this
            // one's.
            OwnedView out(MakeLayout(PixelLayout::L8888, kW, kH));
            const bool loaded = road.load(*this, c.bytes, &out);
            EXPECT_EQ(loaded, c.good);
            if (!loaded || !c.good) continue;
            // All 32 bits are compared, so the unused top byte must come out as zero. Colour(3,
            // 2), for one, is 0x00A07878.
            for (LONG y = 0; y < kH; ++y)
                for (LONG x = 0; x < kW; ++x) EXPECT_EQ(out.Get32(x, y), Colour(x, y)) << x << "," << y;
            CompareWithReference("roads_upright_4x3.bmp", out);
        }
    }
}

TEST_F(BitmapRoads, RestorableSurfaceReadsOnlyFromTheDataFolder)
{
    const std::vector<uint8_t> bytes = TrueColourFile(false);
    WriteWholeFile(m_dir.File("game/outside.bmp"), bytes);
    WriteWholeFile(m_dir.File("elsewhere.bmp"), bytes);
    const std::string names[] = {"..\\outside.bmp", PlatformGamePathOf(m_dir.File("game/outside.bmp")),
                                 PlatformGamePathOf(m_dir.File("elsewhere.bmp")), m_dir.File("elsewhere.bmp")};
    for (const std::string& name : names) {
        CRestorableSurface s;
        EXPECT_FALSE(s.LoadBitmapFile(name.c_str())) << name;
    }
    // The same names find the file once it lies in the data folder, and a loss reloads it
    // from there.
    WriteWholeFile(DataFile("outside.bmp"), bytes);
    CRestorableSurface s;
    // The name still points above the data folder, and it was refused before; that it loads now
    // shows that the copy inside the folder is the one read.
    ASSERT_TRUE(s.LoadBitmapFile("..\\outside.bmp"));
    // Marking the surface lost stands in for a real loss; Restore has to bring back the pixels as
    // well as the memory.
    KvMarkSurfaceLost(s.m_lpSurface);
    ASSERT_TRUE(s.Restore());
    OwnedView out(MakeLayout(PixelLayout::L8888, kW, kH));
    ASSERT_TRUE(SurfacePicture(s.m_lpSurface, &out));
    // The expected colour is 0x282800, not black, so a surface restored but left black would fail.
    EXPECT_EQ(out.Get32(0, 0), Colour(0, 0));
}

TEST_F(BitmapRoads, SurfacesLendTheirDeviceContext)
{
    CSysMemSurface s;
    EXPECT_EQ(s.GetDC(), nullptr) << "no surface, no context";
    EXPECT_FALSE(s.ReleaseDC(nullptr));
    ASSERT_TRUE(s.Create(4, 4));
    ASSERT_TRUE(s.Fill(0));
    HDC hdc = s.GetDC();
    ASSERT_NE(hdc, nullptr);
    SetPixel(hdc, 2, 1, RGB(255, 0, 0));
    // Given back before the pixels are read: DirectDraw does not lock a surface while its context
    // is held.
    EXPECT_TRUE(s.ReleaseDC(hdc));
    EXPECT_EQ(MatchSurfaceColor(s.m_lpSurface, CLR_INVALID), 0u) << "pixel (0, 0) untouched";
    OwnedView out(MakeLayout(PixelLayout::L8888, 4, 4));
    SurfaceDib view = GetDIB(s.m_lpSurface);
    ASSERT_EQ(ConvertBitmapFormat(view, out.view), 1);
    ReleaseDIB(s.m_lpSurface, &view);
    // Full red loses its low three bits in a surface with five bits of red: 255 >> 3 = 31, and 31
    // << 3 = 248 = 0xF8.
    EXPECT_EQ(out.Get32(2, 1), 0x00F80000u);
    KvMarkSurfaceLost(s.m_lpSurface);
    EXPECT_EQ(s.GetDC(), nullptr) << "a lost surface lends no context";
    s.Release();
}
