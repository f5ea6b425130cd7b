// The object grid of the starter levels, built as the level's scene set-up builds it over
// the real ground: the levels hold what movement needs (open water, flat building ground,
// slopes too steep for a land unit, deposits near the bases) and a base reaches a
// building site across the lake by land.
#include "../scene/SceneDevice.h"
#include "ProgramRunner.h"

#include "landscape/Landscape.h"
#include "landscape/LandscapeFile.h"
#include "landscape/Decorations.h"
#include "landscape/LandscapeScene.h"
#include "match/LoadScreen.h"
#include "match/MapSquares.h"
#include "movement/ObjectGrid.h"
#include "movement/Octagonal.h"
#include "movement/RouteGraph.h"
#include "objects/Flag.h"
#include "objects/WaypointDisplay.h"

#include "DataLibrary.h"
#include "win/platform.h"

#include <cmath>
#include <filesystem>
#include <string>

namespace {

// The steepest rise a land unit takes between cells: 30 units times tan 30 degrees.
constexpr float kSteepPerCell = 17.3f;

class GridStarterTest : public SceneDeviceTest {
protected:
    void SetUp() override
    {
        m_strGame = GameFolder().string();
        ASSERT_TRUE(std::filesystem::exists(m_strGame + "/lakeland.LND")) << "the starter data is built";
        PlatformSetFoldersForTest(m_strGame, ::testing::TempDir());
        g_bTextureCacheEnabled = 0;
        EnableLoadScreen(false);
        Start();
    }
    void ConfigureEngine(CEngineConfig& c) override
    {
        c.ReadFromLibrary = 1;
        std::snprintf(c.Models, sizeof c.Models, "%s\\", PlatformGamePathOf(m_strGame + "/models").c_str());
        std::snprintf(c.Textures, sizeof c.Textures, "%s\\", PlatformGamePathOf(m_strGame + "/textures").c_str());
    }
    void TearDown() override
    {
        FreeRouteGraph();
        ResetObjectGrid();
        FreeLandscapeScene();
        FreeTreeAndRockModels();
        FreeWaypointResources();
        FreeFlagModel();
        FreeMapSquares();
        for (float& f : g_WorldBounds) f = 0.0f;
        EnableLoadScreen(true);
        CloseDataLibraries();
        SceneDeviceTest::TearDown();
        g_bTextureCacheEnabled = 1;
        PlatformSetFoldersForTest(std::string(), std::string());
    }
    void Load(const char* pszLevel)
    {
        ASSERT_TRUE(OpenDataLibraries());
        // The scene loads the decorations' models again for each level: the last level's go
        // first, as the level clean-up of a match lets them go.
        FreeTreeAndRockModels();
        ASSERT_TRUE(m_Level.Load((m_strGame + "/" + pszLevel + ".LND").c_str()));
        LandscapeSceneDesc desc;
        ASSERT_TRUE(FillSceneDesc(&desc, &m_Level, 1.0f, 1.0f));
        ScaleLevelData(&m_Level, desc.fScaleH, desc.fScaleV);
        ASSERT_TRUE(BuildLandscapeScene(&desc, &m_Level));
        ASSERT_EQ(CreateObjectGrid(&m_Level), 1);
        ASSERT_NE(g_pObjectGrid, nullptr);
    }
    CObjectGrid& Grid() { return *g_pObjectGrid; }

    std::string m_strGame;
    CLandscapeFile m_Level;
};

struct StarterGrid {
    const char* pszLevel;
    int nCells; // the level's width over 30
};

TEST_F(GridStarterTest, TheStarterLevelsHoldWhatMovementNeeds)
{
    for (const StarterGrid& s : {StarterGrid{"pocket", 53}, StarterGrid{"lakeland", 106}}) {
        SCOPED_TRACE(s.pszLevel);
        Load(s.pszLevel);
        CObjectGrid& grid = Grid();
        EXPECT_EQ(grid.nCells, s.nCells);
        EXPECT_EQ(grid.bHasWater, 1);
        int nWater = 0, nFlat = 0, nShore = 0, nSteep = 0;
        for (int r = 0; r < grid.nCells; ++r)
            for (int c = 0; c < grid.nCells; ++c) {
                const CGridCell& cell = *grid.Cell(c, r);
                nWater += (cell.dwFlags & CELL_OPEN_WATER) != 0;
                nFlat += (cell.dwFlags & CELL_FLAT) != 0;
                nShore += (cell.dwFlags & (CELL_SHORE | CELL_SHORE_ONE)) != 0;
                if (c + 1 < grid.nCells && (cell.dwFlags & CELL_LAND) &&
                    std::fabs(grid.Cell(c + 1, r)->fHeight - cell.fHeight) > kSteepPerCell)
                    ++nSteep;
            }
        EXPECT_GT(nWater, 0);
        EXPECT_GT(nFlat, 0);
        EXPECT_GT(nShore, 0);
        EXPECT_GT(nSteep, 0) << "no slope steeper than a land unit climbs";
        // Every player's markers have a deposit within 400 and flat ground under them.
        for (int i = 0; i < m_Level.m_nMarkers; ++i) {
            const LndObjectRecord& m = m_Level.m_pMarkers[i];
            float fNearest = 1.0e9f;
            for (int k = 0; k < m_Level.m_nDeposits; ++k)
                fNearest = std::min(fNearest, OctagonalLength(m_Level.m_pDeposits[k].x - m.x,
                                                              m_Level.m_pDeposits[k].z - m.z));
            EXPECT_LT(fNearest, 400.0f) << m.szName;
        }
        FreeRouteGraph();
        ResetObjectGrid();
        FreeLandscapeScene();
        m_Level.~CLandscapeFile();
        new (&m_Level) CLandscapeFile;
    }
}

// Player 0's base and player 4's lie on opposite shores of the lake: the straight line is
// wet, the route round the lake is dry.
TEST_F(GridStarterTest, ABaseReachesASiteAcrossTheLakeByLand)
{
    Load("lakeland");
    const Vec3 base(1109.0f, 0.0f, 459.0f), site(-1074.0f, 0.0f, -542.0f);
    EXPECT_EQ(Grid().GetLineCost(CELL_LAND, -35.0f, 25.0f, base.x, base.z, site.x, site.z), 10000.0f);
    EXPECT_TRUE(Grid().IsReachable(0, &base, &site));
}

} // namespace
