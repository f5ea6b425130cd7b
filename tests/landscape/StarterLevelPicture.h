// Pictures drawn headless over the small starter level "pocket": the level is built as the
// level load builds it, lit by the viewer's sun and seen through the spline camera, and
// everything the build touched is put back afterwards. Tests of the landscape, the game
// objects and the movement draw their pictures on it.
#pragma once

#include "../scene/SceneDevice.h"
#include "../scene/ScenePicture.h"

#include "gui/GuiSeams.h"
#include "landscape/Decorations.h"
#include "landscape/Landscape.h"
#include "landscape/LandscapeDecals.h"
#include "landscape/LandscapeFile.h"
#include "landscape/LandscapeScene.h"
#include "match/LoadScreen.h"
#include "match/MapSquares.h"
#include "match/Player.h"
#include "objects/Flag.h"
#include "objects/WaypointDisplay.h"

#include "DataLibrary.h"
#include "Model.h"
#include "PlayerColour.h"
#include "RenderStates.h"

#include "win/platform.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

class StarterLevelPicture : public SceneDeviceTest {
protected:
    void SetUp() override
    {
        const char* pszGame = std::getenv("KOLVANE_GAME_DIR");
        ASSERT_NE(pszGame, nullptr);
        m_strGame = pszGame;
        ASSERT_TRUE(std::filesystem::exists(m_strGame + "/pocket.LND")) << "the starter data is built (starter_data)";
        PlatformSetFoldersForTest(m_strGame, ::testing::TempDir());
        g_bTextureCacheEnabled = 0;
        // The picture is the level's, without the loading screen over it.
        EnableLoadScreen(false);
        m_dwSavedColour = g_aPlayers[1].m_dwColour;
    }
    void ConfigureEngine(CEngineConfig& c) override
    {
        c.ReadFromLibrary = 1;
        c.Fog = 0;
        std::snprintf(c.Models, sizeof c.Models, "%s\\", PlatformGamePathOf(m_strGame + "/models").c_str());
        std::snprintf(c.Textures, sizeof c.Textures, "%s\\", PlatformGamePathOf(m_strGame + "/textures").c_str());
    }
    // Derived fixtures free their own things first, then call this.
    void TearDown() override
    {
        for (C3DModel* pModel : m_Models)
            delete pModel;
        m_Models.clear();
        for (CViewport& v : viewport)
            v.m_pRoot = nullptr;
        FreeLandscapeScene();
        FreeTreeAndRockModels();
        FreeWaypointResources();
        FreeFlagModel();
        FreeMapSquares();
        for (float& f : g_WorldBounds) f = 0.0f;
        EnableLoadScreen(true);
        g_LandscapeDecals = CLandscapeDecals();
        // Player 1's colour material goes with the device.
        CPlayer& player = g_aPlayers[1];
        if (player.m_pColourMaterial)
            player.m_pColourMaterial->Release();
        player.m_pColourMaterial = nullptr;
        player.m_hColourMaterial = 0;
        player.m_dwColour = m_dwSavedColour;
        g_bPlayerTextures = 0;
        CloseDataLibraries();
        SceneDeviceTest::TearDown();
        g_bTextureCacheEnabled = 1;
        g_dwFrameTime = 0;
        PlatformSetFoldersForTest(std::string(), std::string());
    }

    // Builds the level as the level load does and looks from eye at target. With
    // bPlayerColours, models take their owners' colours, player 1's blue, as once the
    // players' unit data is loaded.
    void LoadPocket(const Vec3& eye, const Vec3& target, bool bPlayerColours)
    {
        ASSERT_TRUE(OpenDataLibraries());
        ASSERT_TRUE(m_Level.Load((m_strGame + "/pocket.LND").c_str()));
        LandscapeSceneDesc desc;
        ASSERT_TRUE(FillSceneDesc(&desc, &m_Level, 1.0f, 1.0f));
        ScaleLevelData(&m_Level, desc.fScaleH, desc.fScaleV);
        ASSERT_TRUE(BuildLandscapeScene(&desc, &m_Level));
        if (bPlayerColours) {
            g_bPlayerTextures = 1;
            g_aPlayers[1].SetColour(40, 90, 255);
        }
        PlaceTreesAndRocks(&m_Level);
        g_pLandscape->BuildFromLevel();
        g_RenderStates.SetAmbientLight(m_Level.m_Lighting.dwAmbientColour);
        g_RenderStates.SetLightColour(m_Level.m_Lighting.dwLightColour);
        g_RenderStates.SetBackgroundColour(m_Level.m_Lighting.dwFogColourA);
        // The viewer's sun, (0.4, -0.8, 0.45) normalised, written out so that no build
        // works it out in another rounding mode than another build.
        g_MasterLight.SetDirection(Vec3(0.399500966f, -0.799001932f, 0.449438542f));
        viewport[0].SetRect(0, 0, 640, 480);
        viewport[0].SetProjection(1.0f, 5000.0f);
        viewport[0].m_pRoot = g_pSceneRoot;
        g_Cameras[0].LookAt(eye, target);
    }

    // A model of the starter data, kept until the test ends; null (and a failure) when the
    // starter models lack it.
    C3DModel* Model(const char* pszName)
    {
        auto* pModel = new C3DModel;
        if (!LoadGameModel(pModel, pszName)) {
            delete pModel;
            ADD_FAILURE() << "the starter models hold " << pszName;
            return nullptr;
        }
        m_Models.push_back(pModel);
        return pModel;
    }

    // Stands the node on the ground at (x, z) (fAbove higher), turned by the angle about the
    // vertical, and shows it.
    static void Place(C3DObject* pNode, float x, float fAbove, float z, float fTurn)
    {
        pNode->SetRotation(0.0f, fTurn, 0.0f);
        pNode->SetPosition(x, 0.0f, z);
        g_pLandscape->AssignToTile(pNode);
        g_pLandscape->PlaceOnGround(pNode, 0, fAbove);
        pNode->Show();
    }

    std::string m_strGame;
    CLandscapeFile m_Level;
    std::vector<C3DModel*> m_Models;
    uint32_t m_dwSavedColour = 0;
};
