// The night lights: a light group's merging of its sources along the triangulation, its
// lights' ranges, heights, colours and viewports, and the main view's night-light mesh that
// feeds the groups with the units near the camera.
#include "InterfaceTestWorld.h"

#include "landscape/MainView.h"
#include "match/LightPointSets.h"
#include "match/MatchStart.h"

#include "Camera.h"
#include "LightObject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <utility>
#include <vector>

namespace {

struct Source {
    float x, y, z, fRadius;
};

struct Lit {
    float x, y, z, fRange;
};

// The group's lights after a run over the sources.
std::vector<Lit> RunGroup(CLightGroup& group, const std::vector<Source>& sources, unsigned nMaxLights = 20)
{
    group.ClearInputs();
    for (const Source& s : sources) {
        group.m_Positions.push_back(Vec3(s.x, s.y, s.z));
        group.m_Radii.push_back(s.fRadius);
    }
    group.CalculateDelaunayTriangulation(nMaxLights);
    std::vector<Lit> out;
    for (C3DLightObject* p : group.m_Lights) out.push_back({p->vPos.x, p->vPos.y, p->vPos.z, p->GetRange()});
    return out;
}

// The main view's small group, as the level load makes it.
CLightGroup SmallGroup() { return CLightGroup(Vec3(1.0f, 1.0f, 1.0f), 80.0f, 40.0f, 1000.0f, 0.5f, 0); }

// Lights in the order of their places (the order of equally short merges is the sweep's).
std::vector<Lit> ByPlace(std::vector<Lit> v)
{
    std::sort(v.begin(), v.end(), [](const Lit& a, const Lit& b) { return a.x < b.x || (a.x == b.x && a.z < b.z); });
    return v;
}

void ExpectLights(std::vector<Lit> got, std::vector<Lit> want, const char* pszCase)
{
    got = ByPlace(got);
    want = ByPlace(want);
    ASSERT_EQ(got.size(), want.size()) << pszCase;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_FLOAT_EQ(got[i].x, want[i].x) << pszCase << " light " << i;
        EXPECT_FLOAT_EQ(got[i].y, want[i].y) << pszCase << " light " << i;
        EXPECT_FLOAT_EQ(got[i].z, want[i].z) << pszCase << " light " << i;
        EXPECT_FLOAT_EQ(got[i].fRange, want[i].fRange) << pszCase << " light " << i;
    }
}

class NightLightsTest : public uitest::InterfaceWorld {};

} // namespace

TEST_F(NightLightsTest, GroupsMergeTheirClosestSources)
{
    const struct {
        const char* pszCase;
        std::vector<Source> sources;
        std::vector<Lit> want;
    } cases[] = {
        // Up to three sources are shown as they are, with the radius 80 (range 120).
        {"one", {{5, 0, 7, 150}}, {{5, 60, 7, 120}}},
        {"three", {{0, 0, 0, 150}, {100, 3, 0, 150}, {0, 0, 100, 150}},
         {{0, 60, 0, 120}, {100, 60, 0, 120}, {0, 60, 100, 120}}},
        // Ten as five tight pairs: the target is 5, each pair becomes one light at its
        // middle holding both (radius 150.5, range 225.75).
        {"five pairs of ten",
         {{0, 0, 0, 150}, {1, 0, 0, 150}, {200, 0, 0, 150}, {201, 0, 0, 150}, {0, 0, 200, 150},
          {1, 0, 200, 150}, {200, 0, 230, 150}, {201, 0, 230, 150}, {100, 0, 400, 150}, {101, 0, 400, 150}},
         {{0.5f, 112.875f, 0, 225.75f}, {200.5f, 112.875f, 0, 225.75f}, {0.5f, 112.875f, 200, 225.75f},
          {200.5f, 112.875f, 230, 225.75f}, {100.5f, 112.875f, 400, 225.75f}}},
        // Two tight pairs close to each other and two lonely sources: the pairs merge, then
        // their middles; the lonely ones keep their own radius 150: range 225, 112.5 up.
        {"unmerged keep their radius",
         {{0, 0, 0, 150}, {1, 0, 0, 150}, {0, 0, 10, 150}, {1, 0, 10, 150}, {-100, 0, 5, 150}, {100, 0, 5, 150}},
         {{-100, 112.5f, 5, 225}, {100, 112.5f, 5, 225}, {0.5f, 116.625f, 5, 233.25f}}},
        // The first two are so close that their distance squares to 0: their edge is the
        // shortest, of length 0, and its merge gets no edges, so both and their middle are
        // gone. Of the other four (target 3) the pair (0, 300) and (-200, 650) merges, then
        // (400, 0) and (500, 600): two lights and none at the origin.
        {"a merge of length 0 leaves no light",
         {{0, 0, 0, 150}, {1e-30f, 0, 0, 150}, {400, 0, 0, 150}, {0, 0, 300, 150}, {500, 0, 600, 150},
          {-200, 0, 650, 150}},
         {{-100, 263.667297f, 475, 527.334594f}, {450, 340.603576f, 300, 681.207153f}}},
        // On one line of the ground there is no triangle, so no light at all.
        {"all on a line", {{0, 0, 5, 150}, {10, 0, 5, 150}, {20, 9, 5, 150}, {30, 0, 5, 150}}, {}},
        {"all at one place", {{3, 0, 3, 150}, {3, 10, 3, 150}, {3, 20, 3, 150}, {3, 30, 3, 150}}, {}},
    };
    for (const auto& c : cases) {
        CLightGroup group = SmallGroup();
        ExpectLights(RunGroup(group, c.sources), c.want, c.pszCase);
        for (C3DLightObject* p : group.m_Lights) {
            EXPECT_EQ(p->pParent, group.m_pNode) << c.pszCase;
            EXPECT_EQ(p->m_nViewport, 0) << c.pszCase;
            EXPECT_EQ(p->m_Desc.m_nType, 1) << c.pszCase;
        }
    }
}

TEST_F(NightLightsTest, SourcesAtOnePlaceOfTheGroundAreOnePoint)
{
    // The fifth and sixth stand where the fourth stands, higher up: they take no part.
    CLightGroup group = SmallGroup();
    RunGroup(group, {{0, 0, 0, 150}, {100, 0, 0, 150}, {0, 0, 100, 150}, {100, 0, 100, 140}, {100, 40, 100, 150},
                     {100, 80, 100, 150}});
    ASSERT_FALSE(group.m_Mesh.m_Triangles.empty());
    for (const MeshTriangle& t : group.m_Mesh.m_Triangles)
        for (int k = 0; k < 3; ++k) EXPECT_LT(t.an[k], 4);
    EXPECT_FALSE(group.m_Lights.empty());
}

TEST_F(NightLightsTest, ManySourcesGiveAtMostTheLightsAsked)
{
    std::vector<Source> sources;
    for (int i = 0; i < 100; ++i)
        sources.push_back({float((i * 37) % 101) * 6.0f, 0.0f, float((i * 53) % 97) * 6.0f, 150.0f});
    CLightGroup group = SmallGroup();
    const std::vector<Lit> lights = RunGroup(group, sources);
    EXPECT_LE(lights.size(), 20u);
    EXPECT_GE(lights.size(), 10u);
    // Five sources with no room for any light merge to nothing and then cannot reach the
    // target: the loop guard gives up.
    CLightGroup none = SmallGroup();
    EXPECT_THROW(RunGroup(none, {{0, 0, 0, 1}, {9, 0, 0, 1}, {0, 0, 9, 1}, {9, 0, 9, 1}, {4, 0, 5, 1}}, 0),
                 const char*);
}

TEST_F(NightLightsTest, TheMapGroupLightsFromHighUpInItsOwnView)
{
    CLightGroup group(Vec3(1.0f, 1.0f, 1.0f), 400.0f, 400.0f, 2000.0f, 0.5f, 2);
    // Not under the main scene: the map hangs it up itself.
    EXPECT_EQ(group.m_pNode->pParent, nullptr);
    ExpectLights(RunGroup(group, {{50, 0, 60, 9999}}), {{50, 200, 60, 400}}, "map");
    ASSERT_EQ(group.m_Lights.size(), 1u);
    EXPECT_EQ(group.m_Lights[0]->m_nViewport, 2);
    // A run replaces the lights of the last one.
    RunGroup(group, {});
    EXPECT_TRUE(group.m_Lights.empty());
}

TEST_F(NightLightsTest, LightsShowTheirOwnColourOnlyWithAPowerStation)
{
    const std::vector<Source> three = {{0, 0, 0, 150}, {100, 0, 0, 150}, {0, 0, 100, 150}};
    CLightGroup group = SmallGroup();
    RunGroup(group, three);
    for (C3DLightObject* p : group.m_Lights) EXPECT_EQ(p->GetColour(), kNightLightFixedColour);

    // A factory is no power station.
    Birth(0, uitest::kFactory);
    RunGroup(group, three);
    for (C3DLightObject* p : group.m_Lights) EXPECT_EQ(p->GetColour(), kNightLightFixedColour);

    g_aUnitSpecs[0][uitest::kStockYard].nTypeCode = 0x60106;
    ASSERT_NE(Birth(0, uitest::kStockYard, 900.0f, 900.0f), nullptr);
    RunGroup(group, three);
    for (C3DLightObject* p : group.m_Lights) EXPECT_EQ(p->GetColour(), 0xFFFFFFu);
}

// ---- The main view's night-light mesh ----------------------------------------------------

namespace {

class NightMeshTest : public uitest::InterfaceWorld {
protected:
    void SetUp() override
    {
        uitest::InterfaceWorld::SetUp();
        m_nHumans = g_nHumanPlayers;
        m_nComputers = g_nComputerPlayers;
        g_nHumanPlayers = 1;
        g_nComputerPlayers = 1;
        const float afColour[3] = {1.0f, 1.0f, 1.0f};
        CreatePlayerLightGroups(afColour);
        CreatePlayerLightGroups(afColour);
        MainEngineCamera().SetPosition(1000.0f, 0.0f, 1000.0f);
        g_dwGameTime = 50000;
    }

    void TearDown() override
    {
        g_nHumanPlayers = m_nHumans;
        g_nComputerPlayers = m_nComputers;
        uitest::InterfaceWorld::TearDown();
    }

    CGameObject* Unit(int nPlayer, int nKind, float x, float z, bool bLightsOn = true, bool bSeen = false)
    {
        CGameObject* p = Birth(nPlayer, nKind, x, z);
        if (!p) return nullptr;
        p->m_bLightsOn = bLightsOn ? 1 : 0;
        p->m_dwSeenBy = bSeen ? 1u : 0u;
        return p;
    }

    // The local player's objects of a kind at the places (x, z), lights on.
    void Place(int nKind, std::initializer_list<std::pair<float, float>> places)
    {
        for (const auto& at : places) Unit(0, nKind, at.first, at.second);
    }

    static CLightGroup& Units() { return *g_LightGroups[0].first; }
    static CLightGroup& Buildings() { return *g_LightGroups[1].first; }

    int32_t m_nHumans = 0;
    int32_t m_nComputers = 0;
};

} // namespace

TEST_F(NightMeshTest, UnitsNearTheCameraLightTheGroundAtNight)
{
    // Three of the local player's tanks and three factories near the camera; one tank too far.
    Place(uitest::kTank, {{1000, 1100}, {1100, 1000}, {900, 950}, {1000, 1700}});
    Place(uitest::kFactory, {{1200, 1200}, {800, 1200}, {1000, 800}});

    // By day nothing is lit.
    UpdateNightLightMesh(12.0f);
    EXPECT_TRUE(Units().m_Lights.empty());
    EXPECT_TRUE(Buildings().m_Lights.empty());

    // 22:00: the three near tanks and the three factories, each set on its own group.
    UpdateNightLightMesh(22.0f);
    ASSERT_EQ(Units().m_Lights.size(), 3u);
    ASSERT_EQ(Buildings().m_Lights.size(), 3u);
    for (C3DLightObject* p : Units().m_Lights) EXPECT_FLOAT_EQ(p->GetRange(), 120.0f);
    for (C3DLightObject* p : Buildings().m_Lights) EXPECT_FLOAT_EQ(p->GetRange(), 120.0f);
    // The other groups are never fed, and what the mesh gave is cleared after each run.
    EXPECT_TRUE(g_LightGroups[0].second->m_Lights.empty());
    EXPECT_TRUE(g_LightGroups[1].second->m_Lights.empty());
    EXPECT_TRUE(Units().m_Positions.empty());
    EXPECT_TRUE(Units().m_Mesh.m_Points.empty());
}

TEST_F(NightMeshTest, WhichObjectsGiveLight)
{
    // Local units near the camera with their lights on, in a pattern that merges: radius 150
    // (range 225) of units, 350 (range 525) of buildings, clamped into 40..1000.
    Place(uitest::kTank, {{1000, 1000}, {1100, 1010}, {1005, 1100}, {1100, 1100}, {1050, 1040}});
    UpdateNightLightMesh(22.0f);
    ASSERT_FALSE(Units().m_Lights.empty());
    EXPECT_LE(Units().m_Lights.size(), 2u);
    for (C3DLightObject* p : Units().m_Lights) EXPECT_GE(p->GetRange(), 225.0f);

    Place(uitest::kFactory, {{900, 900}, {1100, 910}, {905, 1100}, {1100, 1100}});
    UpdateNightLightMesh(22.0f, true);
    ASSERT_FALSE(Buildings().m_Lights.empty());
    for (C3DLightObject* p : Buildings().m_Lights) EXPECT_GE(p->GetRange(), 525.0f);
}

TEST_F(NightMeshTest, OnlyLitSeenAndEveryFourthForeignUnitsCount)
{
    // The enemy's units: eight seen with lights on, of which the 4th and the 8th of his chain
    // count; one unseen and one with its lights off in between change nothing of that.
    const struct {
        bool bLightsOn;
        bool bSeen;
    } enemy[] = {{true, true}, {true, true}, {true, true}, {true, true}, {true, true},
                 {true, true}, {true, true}, {true, true}, {false, true}, {true, false},
                 {true, true}, {false, true}};
    for (size_t i = 0; i < std::size(enemy); ++i)
        Unit(1, uitest::kTank, 900.0f + 20.0f * float(i), 1000.0f + 7.0f * float(i * i % 5), enemy[i].bLightsOn,
             enemy[i].bSeen);
    UpdateNightLightMesh(22.0f);
    // Counted: the 4th (lit, seen), the 8th (lit, seen), the 12th (lights off): two.
    EXPECT_EQ(Units().m_Lights.size(), 2u);

    // The local player's own: lit ones always, whether seen or not; ones without lights not;
    // the mesh waits 1000 ms of game time between runs.
    Unit(0, uitest::kTank, 1000, 900, true, false);
    Unit(0, uitest::kTank, 1010, 905, false, false);
    g_dwGameTime += 999;
    UpdateNightLightMesh(22.0f);
    EXPECT_EQ(Units().m_Lights.size(), 2u);
    g_dwGameTime += 1;
    UpdateNightLightMesh(22.0f);
    EXPECT_EQ(Units().m_Lights.size(), 3u);
}

TEST_F(NightMeshTest, TheHoursOfDawnAndDuskAreNight)
{
    Unit(0, uitest::kTank, 1000, 1000);
    const struct {
        float fHour;
        size_t nLights;
    } hours[] = {{12.0f, 0}, {7.01f, 0}, {17.99f, 0}, {7.0f, 1}, {18.0f, 1}, {0.0f, 1}, {23.5f, 1}};
    for (const auto& h : hours) {
        Units().RemoveLights();
        UpdateNightLightMesh(h.fHour, true);
        EXPECT_EQ(Units().m_Lights.size(), h.nLights) << h.fHour;
    }
}
