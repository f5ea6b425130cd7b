// The bench of the set-up screens in this process: the toolkit's headless display of
// tests/gui with the render pass, and the starter data of the game folder (its models,
// textures and fonts libraries and its settings file copied into the test's own data folder).
// A screen runs its modal loop until the test's frame hook ends it.
#pragma once

#include "GuiTestSupport.h"

#include "gui/MenuScreen.h"
#include "match/GameSetup.h"
#include "shell/GameText.h"

#include "ProgramRunner.h"

#include "Camera.h"
#include "DataLibrary.h"
#include "EngineConfig.h"
#include "Render.h"
#include "RenderStates.h"

#include <cfenv>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

class SetupScreenTest : public guitest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        std::fesetround(FE_TOWARDZERO);
        ASSERT_EQ(InitRender(), 1);
        std::filesystem::copy_file(GameFolder() / "data" / "KOLVANE.INI", DataPath("KOLVANE.INI"),
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(GameFolder() / "data" / "compnent.qbl", DataPath("compnent.qbl"),
                                   std::filesystem::copy_options::overwrite_existing);
        for (const char* pszPicture : {"insigbad.bmp", "mmloadbtn.bmp", "mmscrollup.bmp", "mmscrolldn.bmp",
                                       "mmscrollbx.bmp", "mmcombobtn.bmp", "checkbox.bmp"})
            std::filesystem::copy_file(GameFolder() / "data" / pszPicture, DataPath(pszPicture),
                                       std::filesystem::copy_options::overwrite_existing);
        // The starter levels beside the program, with their libraries.
        for (const char* pszLevel : {"pocket", "lakeland", "strait"})
            for (const char* pszExtension : {".LND", ".QBL"}) {
                const std::string name = std::string(pszLevel) + pszExtension;
                std::filesystem::create_symlink(GameFolder() / name, m_dir.Path("game/" + name));
            }
        ASSERT_EQ(g_TextureLibrary.Open((GameFolder() / "textures.QBL").c_str()), 1);
        ASSERT_EQ(g_ModelsLibrary.Open((GameFolder() / "models.QBL").c_str()), 1);
        g_DataLibrary.Close();
        ASSERT_EQ(g_DataLibrary.Open((GameFolder() / "data0.QBL").c_str()), 1);
        std::snprintf(g_EngineConfig.Models, sizeof g_EngineConfig.Models, "%s", (GameFolder() / "models").c_str());
        std::snprintf(g_EngineConfig.Textures, sizeof g_EngineConfig.Textures, "%s", (GameFolder() / "textures").c_str());
        g_EngineConfig.ReadFromLibrary = 1;
        g_EngineConfig.MenuAnimations = 0;
        FreeMenuFonts();
        LoadMenuFonts();
        g_GameSetup.Reset();
    }
    void TearDown() override
    {
        FreeMenuFonts();
        for (int n = 0; n < kGameTextCount; ++n) SetGameText(n, " ");
        g_TextureLibrary.Close();
        g_ModelsLibrary.Close();
        g_GameSetup.Reset();
        DoneRender();
        for (CSplineCamera& c : g_Cameras) c.DestroyAttached();
        GuiTest::TearDown();
        g_RenderStates = CRenderStates();
    }
    // The commands posted to the main window since the test began (the front end's next steps).
    static std::vector<int> PostedCommands()
    {
        std::vector<int> ids;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE)) ids.push_back(int(LOWORD(msg.wParam)));
        return ids;
    }
};

// A bitmap file of that width, height (negative: rows from the top) and depth (8 with a grey
// palette, or 24), its pixels from the colour index or grey of (x + y) & 0xFF.
inline void WriteTestBitmap(const std::filesystem::path& path, int nWidth, int nHeight, int nBits)
{
    std::filesystem::create_directories(path.parent_path());
    const int nRows = nHeight < 0 ? -nHeight : nHeight;
    const uint32_t cbRow = (uint32_t(nWidth) * uint32_t(nBits) / 8 + 3) & ~3u;
    const uint32_t cbPalette = nBits == 8 ? 1024 : 0;
    const uint32_t cbOffset = 14 + 40 + cbPalette;
    std::vector<uint8_t> b;
    const auto u16 = [&](uint32_t v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); };
    const auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    u16(0x4D42);
    u32(cbOffset + cbRow * uint32_t(nRows));
    u32(0);
    u32(cbOffset);
    u32(40);
    u32(uint32_t(nWidth));
    u32(uint32_t(nHeight));
    u16(1);
    u16(uint16_t(nBits));
    u32(0);
    u32(cbRow * uint32_t(nRows));
    u32(2835);
    u32(2835);
    u32(nBits == 8 ? 256 : 0);
    u32(0);
    for (uint32_t i = 0; i < cbPalette / 4; ++i) u32(i * 0x010101u);
    for (int y = 0; y < nRows; ++y) {
        std::vector<uint8_t> row(cbRow, 0);
        for (int x = 0; x < nWidth; ++x)
            for (int k = 0; k < nBits / 8; ++k) row[size_t(x * nBits / 8 + k)] = uint8_t((x + y) & 0xFF);
        b.insert(b.end(), row.begin(), row.end());
    }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Runs a screen's modal loop; the hook sees each running frame (its number from 1) and ends
// the screen by returning a result other than 0.
template <class Screen>
class CHookedScreen : public Screen {
public:
    template <class... Args>
    explicit CHookedScreen(std::function<int(CHookedScreen&, int)> hook, Args&&... args)
        : Screen(std::forward<Args>(args)...), m_Hook(std::move(hook))
    {
    }
    void OnIdle() override
    {
        Screen::OnIdle();
        if (this->GetPhase() != MENUPHASE_RUNNING) return;
        if (const int nResult = m_Hook(*this, ++m_nFrame)) this->EndDialog(nResult);
    }

private:
    std::function<int(CHookedScreen&, int)> m_Hook;
    int m_nFrame = 0;
};
