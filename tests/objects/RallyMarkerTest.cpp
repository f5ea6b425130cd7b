// Rally markers: the light's tint and spin, and the click that selects the building.
#include "../support/InterfaceStandIn.h"
#include "objects/GameObject.h"
#include "objects/RallyMarker.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Each channel is averaged with 255 and rounded down, and red and blue change places. For
// 0x204080, red 0x80 gives (128 + 255) / 2 = 191 = 0xBF, green 0x40 gives 0x9F and blue 0x20 gives
// 0x8F.
TEST(RallyMarker, LightIsThePlayersColourHalfwayToWhite)
{
    struct Case {
        uint32_t dwPlayer;   // red in the low byte
        uint32_t dwLight;    // 0x00RRGGBB
    } cases[] = {
        {0x0000FF, 0xFF7F7F},
        {0xFF0000, 0x7F7FFF},
        {0x000000, 0x7F7F7F},
        {0xFFFFFF, 0xFFFFFF},
        {0x204080, 0xBF9F8F},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.dwLight, RallyLightColour(c.dwPlayer)) << std::hex << c.dwPlayer;
}

class RallyMarkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test builds its marker after this, so the marker finds player 3 and time 0 when it
        // is constructed.
        g_nLocalPlayer = 3;
        m_dwSavedColour = g_aPlayers[3].m_dwColour;
        g_aPlayers[3].SetColour(0x20, 0x40, 0x80);
        g_dwGameTime = 0;
    }
    void TearDown() override
    {
        g_nLocalPlayer = 0;
        g_dwGameTime = 0;
        g_aPlayers[3].m_dwColour = m_dwSavedColour;
    }
    uint32_t m_dwSavedColour = 0;
};

TEST_F(RallyMarkerTest, BelongsToTheLocalPlayerAndIsRegisteredNowhere)
{
    CRallyMarker marker;
    EXPECT_EQ(3, marker.m_wPlayer);
    EXPECT_EQ(kNoObject, marker.m_oi);
    EXPECT_EQ(kNoObject, marker.m_oiMarkedObject);
    EXPECT_EQ(&g_aPlayers[3], marker.pPlayerColour);
    EXPECT_EQ(1, marker.m_bLightsOn);
    ASSERT_NE(nullptr, marker.pFirstChild) << "the light";
}

// The angle follows from the game time itself and is not added up per frame, so extra frames
// change nothing. A second turns it by 2 pi / 7 = 0.8975979.
TEST_F(RallyMarkerTest, LightTurnsWithGameTimeOnly)
{
    CRallyMarker marker;
    C3DObject* pLight = marker.pFirstChild;
    ASSERT_NE(nullptr, pLight);
    auto heading = [&] { return std::atan2(pLight->mLocal._13, pLight->mLocal._11); };

    g_dwGameTime = 1000;
    marker.Render();
    EXPECT_NEAR(0.8975979f, heading(), 1e-5f) << "one second of game time";
    marker.Render();
    marker.Render();
    EXPECT_NEAR(0.8975979f, heading(), 1e-5f) << "frames while game time stands still";
    g_dwGameTime = 2500;
    marker.Render();
    EXPECT_NEAR(0.8975979f * 2.5f, heading(), 1e-5f);
    // Asked of the function directly, because a full turn read back from the matrix would look
    // like 0.
    EXPECT_NEAR(2.0f * 3.14159265f, RallySpinAngle(7000), 1e-4f) << "one turn in seven seconds";
}

CGameObject* g_pSelected = nullptr;

// The marker holds only an id, so a click has to find the building in the table and check that it
// still lives.
TEST_F(RallyMarkerTest, ClickSelectsALiveBuildingOnly)
{
    InterfaceStandIn selection;
    selection.onSelectSingle = [](CGameObject* p, bool) { g_pSelected = p; };
    CGameObject building(nullptr, nullptr);
    // Set before the cases below, which copy it.
    building.m_oi = 3 * kObjectIdsPerPlayer + 7;
    struct Case {
        const char* what;
        uint16_t oiMarked;
        bool bInTable;
        bool bDestroyed;
        bool bHandled;
    } cases[] = {
        {"live building", building.m_oi, true, false, true},
        {"building destroyed", building.m_oi, true, true, false},
        {"building removed", building.m_oi, false, false, false},
        {"no building", kNoObject, false, false, false},
    };
    for (const Case& c : cases) {
        g_pSelected = nullptr;
        building.State = c.bDestroyed ? STATE_DESTROYED : STATE_STOPPED;
        g_apObjects[building.m_oi] = c.bInTable ? &building : nullptr;
        CRallyMarker marker;
        marker.m_oiMarkedObject = c.oiMarked;
        EXPECT_EQ(c.bHandled, marker.OnClick()) << c.what;
        EXPECT_EQ(c.bHandled ? &building : nullptr, g_pSelected) << c.what;
    }
    // The building lives on the stack, so its slot must not outlast the test.
    g_apObjects[building.m_oi] = nullptr;
}

} // namespace
