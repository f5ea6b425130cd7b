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
#include <functional>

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
