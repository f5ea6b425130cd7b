// The toolkit's test bench: a headless 640x480x16 display with a main window on the virtual
// clock, a data folder with small frame and part pictures, and bitmap fonts of plain glyph
// boxes in the data library. Pictures of the screen are compared with tests/gui/ref/<name>.png
// (ReferencePicture.h tells how failures are shown and references rewritten).
#pragma once

#include "Material.h"
#include "ReferencePicture.h"
#include "gui/DDDialog.h"
#include "gui/DDWindow.h"
#include "gui/MessageBox.h"
#include "gui/ScreenBlits.h"
#include "shell/Shell.h"
#include "shell/ShellState.h"

#include "DataLibrary.h"
#include "EngineConfig.h"
#include "GlyphFile.h"
#include "ModelData.h"
#include "bmpconv.h"
#include "directx.h"

#include "win/backend.h"
#include "win/ddlayer.h"
#include "win/devicedesc.h"
#include "win/platform.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace guitest {

// The toolkit's boxes answered by the test while the object lives: each box asks the test's
// function first (0 shows the box after all).
class BoxAnswers : public CMessageBoxStandIn {
public:
    explicit BoxAnswers(std::function<int(const char*, UINT)> answer) : m_Answer(std::move(answer))
    {
        SetMessageBoxStandIn(this);
    }
    ~BoxAnswers() override { SetMessageBoxStandIn(nullptr); }
    BoxAnswers(const BoxAnswers&) = delete;
    BoxAnswers& operator=(const BoxAnswers&) = delete;
    int Answer(const char* pszText, UINT uType) override { return m_Answer(pszText, uType); }

private:
    std::function<int(const char*, UINT)> m_Answer;
};

class TempFolder {
public:
    TempFolder()
    {
        char tmpl[] = "/tmp/kvguiXXXXXX";
        m_path = mkdtemp(tmpl);
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    std::string Path(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// A font whose glyphs are boxes: letters 7 wide, others 5, the space 4; 10 rows high.
inline std::vector<uint8_t> BoxFont(uint32_t colour, int height = 10)
{
    CGlyphFile f;
    f.m_nFirst = 10;
    f.m_nEnd = 128;
    f.m_nCount = f.m_nEnd - f.m_nFirst;
    f.m_nHeight = height;
    f.m_dwKey = 0x00FF00FF;
    for (int c = f.m_nFirst; c < f.m_nEnd; ++c) {
        CGlyphImage g;
        g.m_nWidth = c == ' ' ? 4 : ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) ? 7 : 5;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < g.m_nWidth; ++x) {
                const bool ink = c != ' ' && x >= 1 && x < g.m_nWidth - 1 && y >= 2 && y < 9 &&
                                 (x == 1 || y == 2 || y == 8 || x == g.m_nWidth - 2 || ((x + y + c) % 3 == 0));
                g.m_Pixels.push_back(ink ? colour : f.m_dwKey);
            }
        f.m_Glyphs.push_back(g);
    }
    return f.Write();
}

inline void WritePicture(const std::string& path, int w, int h, uint32_t (*pixel)(int x, int y, int w, int h))
{
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<size_t>(y) * w + x] = pixel(x, y, w, h);
    SavePictureAsBitmap(path.c_str(), w, h, px.data(), 24);
}

inline std::vector<MSG>& Commands()
{
    static std::vector<MSG> list;
    return list;
}

// The screen's pixels in a rectangle, as 0x00RRGGBB.
inline std::vector<uint32_t> Pixels(IDirectDrawSurface* pSurface, const RECT& r)
{
    KvSurfaceMemory mem;
    if (!KvGetSurfaceMemory(pSurface, &mem))
        return {};
    // Only the rectangle's rows are converted: a test that reads pixel after pixel (PixelAt in a
    // loop) would otherwise convert the whole screen for each one.
    const LONG nTop = std::max<LONG>(r.top, 0);
    const LONG nBottom = std::min<LONG>(r.bottom, static_cast<LONG>(mem.dwHeight));
    if (nBottom <= nTop) return {};
    std::vector<uint32_t> rows(static_cast<size_t>(mem.dwWidth) * static_cast<size_t>(nBottom - nTop));
    KvConvertTo32(mem.pBits + static_cast<ptrdiff_t>(nTop) * mem.lPitch, mem.lPitch, mem.format, nullptr, mem.dwWidth,
                  static_cast<DWORD>(nBottom - nTop), rows.data(), static_cast<LONG>(mem.dwWidth));
    std::vector<uint32_t> out;
    out.reserve(static_cast<size_t>(r.right - r.left) * static_cast<size_t>(nBottom - nTop));
    for (LONG y = nTop; y < nBottom; ++y)
        for (LONG x = r.left; x < r.right; ++x)
            out.push_back(rows.at(static_cast<size_t>(y - nTop) * mem.dwWidth + static_cast<size_t>(x)) & 0xFFFFFF);
    return out;
}

inline uint32_t PixelAt(IDirectDrawSurface* pSurface, int x, int y) { return Pixels(pSurface, {x, y, x + 1, y + 1}).at(0); }

// The checksum the toolkit's pictures were once kept as: FNV-1a of the size and the pixels.
inline std::string ToolkitPictureChecksum(const kvtest::Picture& picture)
{
    std::vector<uint8_t> bytes;
    auto put = [&bytes](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(uint8_t(v >> (8 * i)));
    };
    put(uint32_t(picture.width));
    put(uint32_t(picture.height));
    for (uint32_t p : picture.pixels)
        put(p);
    return kvtest::Fnv1aHex(bytes.data(), bytes.size());
}

// Compares a rectangle of the screen with tests/gui/ref/<name>.png (see ReferencePicture.h).
inline void ExpectPicture(IDirectDrawSurface* pSurface, const RECT& r, const std::string& name)
{
    kvtest::Picture picture;
    picture.width = r.right - r.left;
    picture.height = r.bottom - r.top;
    picture.pixels = Pixels(pSurface, r);
    kvtest::ExpectReferencePicture(std::string(KV_GUI_TEST_DIR) + "/ref", name, picture, ToolkitPictureChecksum);
}

// The display, the main window, the pictures and the fonts; the toolkit started.
class GuiTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformUseBackend(PlatformBackend::Headless);
        PlatformSetVirtualClock(10);
        PlatformSetVirtualTime(1000);
        std::filesystem::create_directories(m_dir.Path("game/data"));
        PlatformSetFoldersForTest(m_dir.Path("game"), m_dir.Path("user"));
        WNDCLASSA wc = {};
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = MainProc;
        wc.lpszClassName = "KvGuiTest";
        RegisterClassA(&wc);
        g_hwndMain = CreateWindowExA(0, "KvGuiTest", "Kolvane", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                     nullptr, nullptr, nullptr);
        ASSERT_NE(g_hwndMain, nullptr);
        ValidateRect(g_hwndMain, nullptr);
        KvResetDeviceDescription();
        g_EngineConfig = CEngineConfig();
        g_EngineConfig.Device = 3;
        g_EngineConfig.Width = 640;
        g_EngineConfig.Height = 480;
        g_EngineConfig.BitDepth = 16;
        g_EngineConfig.ReadFromLibrary = 0;
        g_bFullScreen = 1;
        g_nScreenWidth = 640;
        g_nScreenHeight = 480;
        ASSERT_EQ(InitDirectDraw(), 1);
        ASSERT_EQ(SetCooperativeLevel(), 1);
        ASSERT_EQ(SetVideoMode(640, 480, 16), 1);
        g_bUseFlip = 0;
        g_bScreenReady = 1;
        g_bAppActive = 1;
        g_bQuitProgram = 0;
        WritePictures();
        const std::vector<uint8_t> grey = BoxFont(0x00C0C0C0), dim = BoxFont(0x00606060);
        ASSERT_TRUE(WriteDataLibrary(m_dir.Path("fonts.QBL").c_str(),
                                     {{"FntMenu.QFT", grey}, {"FntGDI.QFT", grey}, {"FntGDIH.QFT", grey},
                                      {"FntGDIG.QFT", dim}, {"Font25.QFT", grey},
                                      {"FntHUD1.QFT", grey}, {"Tall.QFT", BoxFont(0x00C0C0C0, 16)}},
                                     nullptr));
        ASSERT_EQ(g_DataLibrary.Open(m_dir.Path("fonts.QBL").c_str()), 1);
        // The engine's boxes and reports go to the toolkit's, as the program installs them.
        InstallProgramHooks();
        InitWindowToolkit();
        ClearBack();
        Commands().clear();
    }
    void TearDown() override
    {
        // Materials a test's models made (a menu screen frees them itself when its stack empties).
        FreeAllMaterials();
        DoneWindowToolkit();
        ClearScreenBlits();
        g_pCaptureWnd = nullptr;
        g_DataLibrary.Close();
        DoneDirectX();
        DestroyWindow(g_hwndMain);
        g_hwndMain = nullptr;
        // The full screen went with the window: a display the next test sets up is windowed.
        g_bFullScreen = 0;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, WM_NULL, WM_USER + 0x7000, PM_REMOVE)) {
        }
        PlatformSetInputScriptText("", nullptr);
        PlatformSetVirtualClock(0);
        g_bQuitProgram = 0;
    }
    static LRESULT CALLBACK MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    void WritePictures()
    {
        // The frame: corners, edges and a centre of their own colours.
        WritePicture(DataPath("wndmm.bmp"), 128, 128, [](int x, int y, int, int) -> uint32_t {
            const bool ex = x < 8 || x >= 120, ey = y < 8 || y >= 120;
            if (ex && ey)
                return 0xC04040;
            if (ex || ey)
                return 0x4060C0 + static_cast<uint32_t>((x + y) % 4) * 0x10;
            return ((x / 4 + y / 4) % 2) ? 0x202830 : 0x283038;
        });
        // Toggle strips: five cells, green around a box whose colour tells the cell.
        auto cells = [](int x, int y, int w, int h) -> uint32_t {
            const int cw = w / 5, cell = x / cw, cx = x % cw;
            if (cx < 2 || cx >= cw - 2 || y < 2 || y >= h - 2)
                return 0x00FF00;
            return 0x400000u * static_cast<uint32_t>(cell + 1) + 0x80;
        };
        WritePicture(DataPath("radiobtn.bmp"), 70, 13, cells);
        WritePicture(DataPath("checkbox.bmp"), 60, 11, cells);
        // A three-cell button strip (normal, pressed, disabled) of 40 x 20 cells.
        WritePicture(DataPath("strip3.bmp"), 120, 20, [](int x, int, int, int) -> uint32_t {
            return x < 40 ? 0x30A030 : x < 80 ? 0xA03030 : 0x3030A0;
        });
        // Slider and combo parts: a black key around a coloured box.
        auto part = [](int x, int y, int w, int h) -> uint32_t {
            return (x == 0 || y == 0 || x == w - 1 || y == h - 1) ? 0 : 0x808000;
        };
        WritePicture(DataPath("scrollup.bmp"), 16, 16, part);
        WritePicture(DataPath("scrolldn.bmp"), 16, 16, part);
        WritePicture(DataPath("scrollbx.bmp"), 16, 16, part);
        WritePicture(DataPath("trckbtn.bmp"), 8, 16, part);
        WritePicture(DataPath("combobtn.bmp"), 16, 16, part);
        WritePicture(DataPath("wndtooltip.bmp"), 16, 16, [](int x, int y, int, int) -> uint32_t {
            return (x == 0 || y == 0 || x == 15 || y == 15) ? 0xE0E0E0 : 0x303030;
        });
        WritePicture(DataPath("choices.bmp"), 160, 32, [](int x, int, int, int) -> uint32_t {
            return 0x200000u * static_cast<uint32_t>(x / 32 + 1);
        });
        WritePicture(DataPath("strip2.bmp"), 80, 20, [](int x, int, int, int) -> uint32_t {
            return x < 40 ? 0x30A030 : 0xA03030;
        });
    }
    void ClearBack()
    {
        DDBLTFX fx = {};
        fx.dwSize = sizeof(fx);
        fx.dwFillColor = 0;
        g_lpBackBuffer->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT | DDBLT_COLORFILL, &fx);
        g_lpPrimary->Blt(nullptr, nullptr, nullptr, DDBLT_WAIT | DDBLT_COLORFILL, &fx);
    }
    // Posts keys and mouse events to the main window as the platform would.
    static void Post(UINT msg, WPARAM wParam, LPARAM lParam = 0) { PostMessageA(g_hwndMain, msg, wParam, lParam); }
    static LPARAM Point(int x, int y) { return static_cast<LPARAM>((static_cast<uint32_t>(y) << 16) | (x & 0xFFFF)); }
    // Loads an input script whose times count from now.
    static void Script(const std::string& text)
    {
        const uint32_t now = timeGetTime();
        std::string shifted, line;
        for (size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i] != '\n') {
                line.push_back(text[i]);
                continue;
            }
            if (!line.empty()) {
                const size_t sp = line.find(' ');
                shifted += std::to_string(now + std::stoul(line.substr(0, sp))) + line.substr(sp) + "\n";
            }
            line.clear();
        }
        std::string error;
        ASSERT_TRUE(PlatformSetInputScriptText(shifted, &error)) << error;
    }
    std::string DataPath(const std::string& name) const { return m_dir.Path("game/data/" + name); }

    TempFolder m_dir;
};

// A model as the menu data holds them: a root with one material and one keyed part whose
// vertices make a fan of faces toward the viewer. Each key is a time and a shift along x.
inline std::vector<uint8_t> KeyedFanModel(const char* pszTexture, bool bTextured, std::vector<CModelVertex> vertices,
                                          const std::vector<std::pair<uint32_t, float>>& keys)
{
    C3DModelData root;
    CMaterialDesc mat;
    mat.m_dwColour = 0xFFFFFF;
    if (bTextured) mat.m_bTextured = 1;
    std::strncpy(mat.m_szTexture, pszTexture, sizeof(mat.m_szTexture) - 1);
    root.m_MaterialDescs.push_back(mat);
    auto part = std::make_unique<C3DModelData>();
    part->m_Vertices = std::move(vertices);
    for (size_t i = 2; i < part->m_Vertices.size(); ++i)
        part->m_Faces.push_back({{0, int32_t(i - 1), int32_t(i)}, Vec3(0, 0, -1), 0});
    part->m_dwFlags |= MODELF_KEYS;
    for (const auto& [dwTime, fShift] : keys) {
        CModelKey k;
        k.m_dwTime = dwTime;
        k.m_vPosition = Vec3(fShift, 0, 0);
        k.m_vScale = Vec3(1, 1, 1);
        part->m_Keys.push_back(k);
    }
    part->m_pParent = &root;
    root.m_Children.push_back(std::move(part));
    return root.Write();
}

// A flat plate over the menu scene's rectangle (x right, y up, from the screen centre) with
// a keyed child that plays over [0, dwEnd] ms, drawn with one texture.
inline std::vector<uint8_t> PlateModel(const char* pszTexture, float x0, float y0, float x1, float y1, uint32_t dwEnd)
{
    return KeyedFanModel(pszTexture, false,
                         {{x0, y0, 0, 0, 0, -1, 0, 1}, {x0, y1, 0, 0, 0, -1, 0, 0}, {x1, y1, 0, 0, 0, -1, 1, 0},
                          {x1, y0, 0, 0, 0, -1, 1, 1}},
                         {{0, 0.0f}, {dwEnd, 0.0f}});
}

// A bare full-screen window standing in for the match screen, the parent of the windows under test.
class TestMatchScreen : public CDDWindow {
public:
    TestMatchScreen() { SetRect(0, 0, 640, 480, true, false); }
    bool IsKindOf(const char* psz) const override { return DDTypeIs(psz, "window"); }
};

// A modal full-screen dialog on a dark red background, for tests to derive their recording
// screens from.
class CTestScreenBase : public CDDDialog {
public:
    CTestScreenBase()
    {
        SetRect(0, 0, 640, 480, true, false);
        SetColors(0, 0x200000);
        SetStyle(WS_VISIBLE);
        m_dwState |= DDWS_MODAL;
    }
};

} // namespace guitest
