// The start-up of the engine's foundation, headless: settings, the data libraries,
// the 640x480x16 display with its 3D device, a line of font text and a present, then
// a screenshot compared with its reference.
#include "../support/FileContents.h"
#include "3derr.h"
#include "BitmapFont.h"
#include "DataLibrary.h"
#include "Direct3DDevice.h"
#include "EngineConfig.h"
#include "PictureCompare.h"
#include "TempDir.h"
#include "surface.h"

#include "win/ddlayer.h"
#include "win/devicedesc.h"
#include "win/platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>


TEST(Startup, SettingsLibrariesDisplayFontAndPresent)
{
    TempDir dir;
    std::filesystem::create_directory(dir.Path("game"));
    std::filesystem::create_directory(dir.Path("user"));
    std::filesystem::create_directory(dir.Path("fonts"));
    PlatformSetFoldersForTest(dir.Path("game"), dir.Path("user"));
    SetEngineConfigPath("");
    KvResetDeviceDescription();
    // Counted before the display exists, so the check at the end finds surfaces this test leaves
    // behind, whatever earlier tests left.
    const int surfacesBefore = KvLiveSurfaceCount();

    std::ofstream(dir.Path("game/3ZUDE.CFG")) << "[Config]\nDevice=3\nWidth=640\nHeight=480\nBitDepth=16\n"
                                                  "Fullscreen=1\nReadFromLibrary=1\nDefines=NOVIDEO\n";
    // The font maker runs as a separate program and must have finished before its files are packed
    // below. They lie outside the game and user folders, where data0.QBL is then the only holder
    // of them.
    ASSERT_EQ(std::system((std::string(KV_QFTMAKE) + " " + dir.Path("fonts")).c_str()), 0);
    ASSERT_TRUE(WriteDataLibrary(dir.Path("game/textures.QBL").c_str(), {}, nullptr));
    ASSERT_TRUE(WriteDataLibrary(dir.Path("game/models.QBL").c_str(), {}, nullptr));
    ASSERT_TRUE(WriteDataLibrary(dir.Path("game/data0.QBL").c_str(),
                                 {{"FntGDI.QFT", ReadFileBytes(dir.Path("fonts/FntGDI.QFT"))},
                                  {"Font25.QFT", ReadFileBytes(dir.Path("fonts/Font25.QFT"))}},
                                 nullptr));

    ASSERT_TRUE(ReadEngineConfig(&g_EngineConfig));
    // NOVIDEO is listed without a value and reads as 1.
    EXPECT_EQ(g_EngineConfig.GetDefine("NOVIDEO"), 1u);
    ASSERT_TRUE(OpenDataLibraries());
    // Taken from the settings just read, so this has to follow ReadEngineConfig.
    g_bFullScreen = g_EngineConfig.Fullscreen;
    g_hwndMain = reinterpret_cast<HWND>(uintptr_t(0x4711));
    ASSERT_EQ(InitDirectDraw(), 1) << GetErrorContextText();
    ASSERT_EQ(SetCooperativeLevel(), 1);
    int mode = -1;
    ASSERT_EQ(FindDisplayMode(640, 480, 16, &mode), 1);
    ASSERT_EQ(SetModeByIndex(mode), 1) << GetErrorContextText();
    ASSERT_NE(g_lpD3DDevice3, nullptr);

    CBitmapFont* pText = LoadBitmapFont("FntGDI");
    CBitmapFont* pTitle = LoadBitmapFont("Font25");
    ASSERT_NE(pText, nullptr);
    ASSERT_NE(pTitle, nullptr);
    CSurface back;
    // Drawing goes to the back buffer; it reaches the primary surface with the Flip, and the
    // screenshot is taken there afterwards.
    back.Attach(g_lpBackBuffer);
    ASSERT_TRUE(back.Fill(RGB(16, 24, 48)));
    ASSERT_TRUE(back.FillBox(40, 60, 599, 61, RGB(200, 160, 40)));
    // The title is centred in a band 36 rows high that ends above the rule drawn at row 60.
    RECT title = {0, 20, 640, 56};
    DrawFontText(pTitle, &back, "Kolvane", 7, &title, FONT_CENTER | FONT_VCENTER);
    DrawFontTextAt(pText, &back, 40, 80, "The engine starts: settings, libraries, 640x480x16 and a 3D device.", 68);
    // DDFLIP_WAIT makes the call retry while the surface is busy instead of returning an error at
    // once.
    ASSERT_EQ(g_lpPrimary->Flip(nullptr, DDFLIP_WAIT), DD_OK);

    const kvtest::Picture shot = SurfacePicture(g_lpPrimary);
    ASSERT_EQ(shot.width, 640);
    ASSERT_EQ(shot.height, 480);
    // Once kept as the FNV-1a checksum of the picture's 24-bit BMP file.
    kvtest::ExpectReferencePicture(std::string(KV_ENGINE_TEST_DIR) + "/ref", "startup_640x480", shot,
                                   [](const kvtest::Picture& p) {
                                       // The checksum covers the bytes of the whole BMP file and
                                       // not just the pixels, so an older kept value is comparable
                                       // only while the file is built the same way.
                                       const std::string bmp = kvtest::BmpFileBytes(p);
                                       return kvtest::Fnv1aHex(reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size());
                                   });

    ReleaseBitmapFont(pText);
    ReleaseBitmapFont(pTitle);
    DoneDirectX();
    CloseDataLibraries();
    EXPECT_EQ(KvLiveSurfaceCount(), surfacesBefore);
    g_hwndMain = nullptr;
    g_bFullScreen = 0;
}
