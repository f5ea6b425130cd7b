// The key commands of the camera and the sticky unit icons.
#include "../landscape/CameraFixture.h"

#include "input/CameraKeyCommands.h"
#include "interface/ObjectIdList.h"
#include "interface/SelectionHistory.h"

namespace {

// Fixture for the key commands. They work on global sets and on the shared camera, so each test
// starts from flat ground, a known set of objects and an unfiltered camera.
class CameraKeyCommandsTest : public CameraTest {
protected:
    void SetUp() override
    {
        CameraTest::SetUp();
        InstallGround(&m_Ground);
        // Each id that the tests below select, track or make a sticky icon is in this set; an id
        // used by a new test belongs here too.
        m_Objects.Keep({1, 2, 3, 4, 5, 7, 9});
        Camera(false)._Filter_On = false;
    }
    // The selection, the icons and both histories are globals that outlive the fixture, so they
    // are emptied here, the histories after the sets.
    void TearDown() override
    {
        Select({});
        g_StickyIcons.clear();
        g_SelectionHistory.Clear();
        g_StickyIconHistory.Clear();
        CameraTest::TearDown();
    }

    // Replaces the whole selection by writing to it directly, without a key command; an empty set
    // just clears it.
    static void Select(const CIdSet& ids)
    {
        g_OwnSelection.Clear();
        for (uint16_t oi : ids) g_OwnSelection.Add(oi);
    }
    // Returned as a set, so comparisons don't depend on the order in which the ids were selected.
    static CIdSet Selected()
    {
        CIdSet ids;
        for (int i = 0; i < g_OwnSelection.GetCount(); ++i) ids.insert(g_OwnSelection[i]);
        return ids;
    }
    // Sends the key's press, not its release, and fails the test if the action isn't taken.
    static void Press(int nAction, bool bShift = false) { EXPECT_TRUE(RunCameraKeyCommand(nAction, true, false, bShift)); }

    TestGround m_Ground;
};

} // namespace

TEST_F(CameraKeyCommandsTest, StickyIconsAgainstTheSelection)
{
    struct Case {
        const char* what;
        int nAction;
        CIdSet U, S;            // before
        CIdSet newU, newS;      // after
    };
    // U is the selection, S the icons. For 55 the new selection is S without U: {1, 2, 3} without
    // {2} gives {1, 3}, and a second press gives {2} again.
    const Case cases[] = {
        {"51 removes the selection from the icons", 51, {3, 7}, {3, 5}, {}, {5}},
        {"52 adds it", 52, {3, 7}, {3, 5}, {}, {3, 5, 7}},
        {"53 selects the icons", 53, {3, 7}, {3, 5}, {3, 5}, {3, 5}},
        {"54 makes the selection the icons", 54, {3, 7}, {3, 5}, {3, 7}, {3, 7}},
        {"55 inverts within the icons", 55, {2}, {1, 2, 3}, {1, 3}, {1, 2, 3}},
        {"55 pressed again", 55, {1, 3}, {1, 2, 3}, {2}, {1, 2, 3}},
        {"56 swaps", 56, {3, 7}, {3, 5}, {3, 5}, {3, 7}},
        {"51 with nothing selected", 51, {}, {3, 5}, {}, {3, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Select(c.U);
        g_StickyIcons = c.S;
        Press(c.nAction);
        EXPECT_EQ(Selected(), c.newU);
        EXPECT_EQ(g_StickyIcons, c.newS);
    }
    // The earlier sets are filed in the histories when a new set replaces them.
    g_SelectionHistory.Clear();
    // The cases above may have left entries, which would upset the count below.
    g_StickyIconHistory.Clear();
    Select({3, 7});
    g_StickyIcons = {3, 5};
    Press(56);
    // The first swap files {3, 7} and selects {3, 5}; this one files {3, 5} and restores the
    // start. The newest entry is thus at the front.
    Press(56);
    EXPECT_EQ(Selected(), (CIdSet{3, 7}));
    EXPECT_EQ(g_StickyIcons, (CIdSet{3, 5}));
    // Must stop the test on failure, since front() needs an entry.
    ASSERT_EQ(g_SelectionHistory.GetSize(), 2);
    EXPECT_EQ(g_SelectionHistory.Entries().front().ids, (CIdSet{3, 5}));
}

TEST_F(CameraKeyCommandsTest, TrackSwapExchangesOrUnitesSelectionAndTrackedUnits)
{
    _Terrain_Camera& camera = *g_pMainCamera;
    Select({4});
    camera.Add_Tracked_Unit(9);
    Press(57);
    EXPECT_EQ(Selected(), (CIdSet{9}));
    EXPECT_EQ(camera._Tracked_Units, (std::list<int>{4}));
    EXPECT_TRUE(camera._Chase_Mode);
    // With Shift both end up holding the union.
    Select({5});
    // Selection {5} and tracked {4} both become {4, 5}.
    Press(57, true);
    EXPECT_EQ(Selected(), (CIdSet{4, 5}));
    EXPECT_EQ(camera._Tracked_Units, (std::list<int>{4, 5}));
    // With the option that only registers new targets the chase is left alone.
    camera.Set_Chase_Mode(false);
    g_CameraController->m_Options.m_bNoAutoFollow = true;
    Press(57);
    EXPECT_FALSE(camera._Chase_Mode);
}

TEST_F(CameraKeyCommandsTest, ChaseTracksTheSelectionThenFlipsItsSide)
{
    _Terrain_Camera& camera = *g_pMainCamera;
    Select({4, 5});
    Press(58);
    EXPECT_EQ(camera._Tracked_Units, (std::list<int>{4, 5}));
    EXPECT_TRUE(camera._Chase_Mode);
    // Read between the presses, so the check holds whichever side the chase starts on.
    const bool bBehind = camera._Chase_From_Behind;
    Press(58);
    EXPECT_TRUE(camera._Chase_Mode);
    EXPECT_EQ(camera._Chase_From_Behind, !bBehind);
}

TEST_F(CameraKeyCommandsTest, StoredViewsKeepTheLastStoreAndIgnoreEmptyOnes)
{
    _Terrain_Camera& camera = *g_pMainCamera;
    // Each call uses its own x and height, so a recalled view shows which store it came from.
    const auto place = [&](float x, float fHeight) {
        camera.Set_Height(fHeight);
        camera.Set_Position(Vec3(x, 0.0f, 0.0f));
    };
    place(10.0f, 50.0f);
    EXPECT_TRUE(RunCameraKeyCommand(69, true, false, false));   // store 3
    place(20.0f, 60.0f);
    EXPECT_TRUE(RunCameraKeyCommand(69, false, true, false));   // and again on the key's release
    place(30.0f, 70.0f);
    // Recalling view 2, never stored, leaves the camera as it is.
    EXPECT_TRUE(RunCameraKeyCommand(60, true, false, false));
    Vec3 p;
    camera.Get_Position(&p);
    EXPECT_FLOAT_EQ(p.x, 30.0f);
    EXPECT_FLOAT_EQ(camera._Height, 70.0f);
    // Gives 20 and 60 from the release, not 10 and 50 from the press.
    EXPECT_TRUE(RunCameraKeyCommand(61, true, false, false));   // recall 3
    camera.Get_Position(&p);
    EXPECT_FLOAT_EQ(p.x, 20.0f);
    EXPECT_FLOAT_EQ(camera._Height, 60.0f);
}

TEST_F(CameraKeyCommandsTest, OnlyTheCameraActionsAreTaken)
{
    // Values on both sides of each end of the range: 47 and 75 are refused, 48 and 74 taken, even
    // with neither press nor release flagged.
    const struct {
        int nAction;
        bool bTaken;
    } cases[] = {{47, false}, {48, true}, {50, true}, {74, true}, {75, false}, {80, false}};
    for (const auto& c : cases) EXPECT_EQ(RunCameraKeyCommand(c.nAction, false, false, false), c.bTaken) << c.nAction;
}
