// The path display of a unit on the small starter level, drawn headless and compared
// exactly: markers at the order points, none at the planner point, and the line from the
// unit through the steps.
#include "../landscape/StarterLevelPicture.h"

#include "landscape/Decorations.h"
#include "landscape/Landscape.h"
#include "landscape/LandscapeDecals.h"
#include "landscape/LandscapeFile.h"
#include "landscape/LandscapeScene.h"
#include "match/GameRules.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "movement/Navigator.h"
#include "movement/Path.h"
#include "movement/PathDisplay.h"
#include "movement/PathPlanner.h"
#include "objects/Flag.h"
#include "objects/Moveable.h"
#include "objects/WaypointDisplay.h"

#include "DataLibrary.h"
#include "Model.h"
#include "PlayerColour.h"
#include "RenderStates.h"

#include "win/platform.h"

#include <cstdlib>
#include <filesystem>

namespace {

// Sets the globals the display depends on around the base fixture's level: the local player goes
// in after the base set-up, and the rest is taken down before the base tear-down.
class PathDisplayPicture : public StarterLevelPicture {
protected:
    void SetUp() override
    {
        StarterLevelPicture::SetUp();
        g_nLocalPlayer = 1;
    }
    void TearDown() override
    {
        // The display goes first, ahead of the waypoint resources, the flag model and the level.
        // This also covers a test that an ASSERT ended early.
        RemovePathDisplay();
        FreeWaypointResources();
        FreeFlagModel();
        FreeMapSquares();
        g_nLocalPlayer = 0;
        g_dwGameTime = 0;
        StarterLevelPicture::TearDown();
    }

    void LoadPocket()
    {
        StarterLevelPicture::LoadPocket(Vec3(0, 110, -290), Vec3(0, 10, -150), true);
        // An ASSERT in a helper leaves only the helper, so the test body would still run on after
        // a failure here.
        ASSERT_NE(g_pWaypointModel, nullptr) << "the level brought the waypoint model";
    }
    static PathStep Step(float x, float z, int32_t nType, int32_t why)
    {
        PathStep s;
        s.vPos = Vec3(x, 0.0f, z);
        s.Type = nType;
        s.why = why;
        return s;
    }

};

TEST_F(PathDisplayPicture, MarkersAndLineOfTheSelectedUnit)
{
    Start();
    LoadPocket();
    CMoveable unit(nullptr, nullptr);
    unit.Type = 0x201;
    unit.m_oi = 5;
    unit.m_Navigator.Init(&unit);
    // The line's point at the unit takes the unit's own height, so the unit has to stand on the
    // ground for the line to lie right.
    unit.SetPosition(-40.0f, g_pLandscape->GetHeight(-40.0f, -170.0f, 0.0f), -170.0f);
    // A patrol's start behind the unit, a planner point, the far end and a waypoint.
    CPath& path = unit.m_Navigator.m_path;
    for (const PathStep& s : {Step(-60, -185, STEP_PASSED, 1), Step(-15, -140, STEP_VIA, 2),
                              Step(25, -180, STEP_PENDING, 1), Step(55, -135, STEP_PENDING, 1)})
        path.Append(s);
    // With step 1 current, the unit's point comes between steps 0 and 1: (-60, -185), the unit at
    // (-40, -170), then (-15, -140) and on.
    path.nCurrentStep = 1;
    path.ShowPathDisplay(1, &unit);
    ASSERT_NE(g_pPathDisplay, nullptr);

    g_dwGameTime = 1250;
    g_bSceneChanged = 1;
    ASSERT_EQ(1, RenderFrame(1250));
    const char* pszRoot = std::getenv("KOLVANE_TEST_DATA");
    ASSERT_NE(pszRoot, nullptr);
    kvtest::ExpectReferencePicture(std::string(pszRoot) + "/movement/ref", "path_display",
                                   ScenePictureOf(g_lpBackBuffer));
    // The unit is a local and ends with this body, before TearDown runs, so its display is removed
    // while it still exists.
    RemovePathDisplay();
}

} // namespace
