// The markers on the small starter level, drawn headless and compared exactly: waypoint
// ribbons over the ground, a rally marker and a held flag.
#include "../landscape/StarterLevelPicture.h"

#include "objects/Flag.h"
#include "objects/RallyMarker.h"
#include "objects/WaypointDisplay.h"
#include "landscape/Decorations.h"
#include "landscape/Landscape.h"
#include "landscape/LandscapeDecals.h"
#include "landscape/LandscapeFile.h"
#include "landscape/LandscapeScene.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"

#include "DataLibrary.h"
#include "Model.h"
#include "PlayerColour.h"
#include "RenderStates.h"

#include "win/platform.h"

#include <cstdlib>
#include <filesystem>

namespace {

// Draws markers on a small piece of the starter level and compares the back buffer with stored
// reference pictures. SetUp chooses the game rules before a level is loaded, because LoadPocket
// asserts that the level brought the flag model as well as the waypoint model. A test calls Start,
// then LoadPocket, places its markers, and ends in Compare, which fixes the game time and renders
// one frame. The tests share the game's globals, so TearDown puts back those that were changed.
class MarkerPicture : public StarterLevelPicture {
protected:
    void SetUp() override
    {
        StarterLevelPicture::SetUp();
        CGameSettings settings;
        settings.m_nStyle = 2;   // capture the flag: the level brings the flag model
        settings.m_nFlagRadius = 60;
        g_GameRules.SetSettings(settings);
        g_nLocalPlayer = 1;
    }
    void TearDown() override
    {
        // The markers' resources go before the base fixture takes down its own state; the globals
        // follow so that the next test starts from the defaults.
        FreeWaypointResources();
        FreeFlagModel();
        FreeMapSquares();
        g_GameRules.SetSettings(CGameSettings());
        g_nLocalPlayer = 0;
        g_dwGameTime = 0;
        StarterLevelPicture::TearDown();
    }

    void LoadPocket()
    {
        StarterLevelPicture::LoadPocket(Vec3(0, 110, -290), Vec3(0, 10, -150), true);
        ASSERT_NE(g_pWaypointModel, nullptr) << "the level brought the waypoint model";
        ASSERT_NE(g_pFlagModel, nullptr) << "and the flag";
    }
    Vec3 OnGround(float x, float z, float fAbove = 0.0f)
    {
        // Heights come from the loaded landscape, so this needs LoadPocket to have run.
        return Vec3(x, g_pLandscape->GetHeight(x, z, 0.0f) + fAbove, z);
    }
    void Compare(const char* pszName, DWORD dwTime)
    {
        // The global clock and the frame get the same time, so animation is repeatable: at 1250
        // the ribbon texture stands at -0.5, half a repeat.
        g_dwGameTime = dwTime;
        g_bSceneChanged = 1;
        ASSERT_EQ(1, RenderFrame(dwTime));
        const char* pszRoot = std::getenv("KOLVANE_TEST_DATA");
        ASSERT_NE(pszRoot, nullptr);
        kvtest::ExpectReferencePicture(std::string(pszRoot) + "/objects/ref", pszName, ScenePictureOf(g_lpBackBuffer));
    }

};

TEST_F(MarkerPicture, WaypointRibbonsFaceTheCamera)
{
    Start();
    LoadPocket();
    // Two lines: a player's path of three legs and a short one climbing a slope.
    auto* pPath = new CWaypointDisplay(0x30C0FF);
    // Four points give three legs, since the first point only marks the start.
    for (const Vec3& v : {OnGround(-100, -190, g_fWaypointHeight), OnGround(-40, -130, g_fWaypointHeight),
                          OnGround(30, -185, g_fWaypointHeight), OnGround(100, -130, g_fWaypointHeight)})
        pPath->AddPoint(&v);
    auto* pShort = new CWaypointDisplay(0xFF40A0);
    for (const Vec3& v : {OnGround(-80, -100, 2.0f), OnGround(-20, -70, 40.0f)})
        pShort->AddPoint(&v);
    g_pSceneRoot->Attach(pPath, 0);
    g_pSceneRoot->Attach(pShort, 0);
    pPath->Show();
    pShort->Show();
    Compare("waypoint_ribbons", 1250);
}

TEST_F(MarkerPicture, RallyMarkerInThePlayersTint)
{
    Start();
    LoadPocket();
    auto* pMarker = new CRallyMarker;
    const Vec3 at = OnGround(-20, -150);
    pMarker->SetPosition(at);
    g_pLandscape->AssignToTile(pMarker);
    pMarker->Show();
    Compare("rally_marker", 2000);
}

TEST_F(MarkerPicture, FlagTakesItsHoldersColour)
{
    Start();
    LoadPocket();
    // The squares are set up before the first flag is created; TearDown frees them.
    InitMapSquares(-600.0f, -600.0f, 600.0f, 600.0f);
    auto* pHeld = new CFlag(Vec3(40, 0, -150));
    pHeld->m_nHolder = 1;
    pHeld->pPlayerColour = &g_aPlayers[1];
    new CFlag(Vec3(-70, 0, -120));   // nobody's
    Compare("flag", 1000);
}

} // namespace
