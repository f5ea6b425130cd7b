// The building tools over the match screen: turning a building (88), placing a truck's
// building (89), cancelling (102), the heading kept within pi of the start, the capture rules
// of the mouse, the sky click, the second tool, a refused place, and where a purchase's ghost
// appears in a shared army.
#include "InterfaceTestWorld.h"

#include "effects/BlendedObject.h"
#include "input/ViewMouse.h"
#include "interface/BuildingTools.h"
#include "interface/ProductionPanel.h"
#include "landscape/Landscape.h"
#include "match/GameMessage.h"
#include "match/ProductionOrders.h"
#include "objects/ConstructionTruck.h"
#include "objects/SpawnPlacement.h"
#include "shell/Shell.h"

#include "Camera.h"
#include "Model.h"
#include "Viewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>

namespace {

using namespace uitest;

constexpr float kPi = 3.1415927f;

// The ground the pointer finds: a point for each move in turn; when they run out, the sky.
std::deque<Vec3> g_Ground;

bool TakeGround(Vec3* pOut)
{
    if (g_Ground.empty()) return false;
    *pOut = g_Ground.front();
    g_Ground.pop_front();
    return true;
}

class TestRotationTool : public CRotationTool {
public:
    using CRotationTool::CRotationTool;
    bool GroundPoint(int, int, Vec3* pOut) override { return TakeGround(pOut); }
};

class TestPlacementTool : public CPlacementTool {
public:
    using CPlacementTool::CPlacementTool;
    bool GroundPoint(int, int, Vec3* pOut) override { return TakeGround(pOut); }
};

LPARAM At(int x, int y) { return LPARAM(uint32_t(x) | (uint32_t(y) << 16)); }

class BuildingToolTest : public InterfaceScreen {
protected:
    void SetUp() override
    {
        InterfaceScreen::SetUp();
        m_SavedView = viewport[0].m_rcScreen;
        viewport[0].m_rcScreen = RECT{0, 0, 640, 444};
        g_Ground.clear();
        ASSERT_NE(Screen(), nullptr);
        ResetLocalDelivery();
        // A landscape of 3000 units centred on the origin.
        m_Land.aBox[0] = Vec3(-1500.0f, 0.0f, -1500.0f);
        m_Land.aBox[7] = Vec3(1500.0f, 100.0f, 1500.0f);
        g_pLandscape = &m_Land;
    }
    void TearDown() override
    {
        CloseRotationTool();
        g_pLandscape = nullptr;
        g_Ground.clear();
        viewport[0].m_rcScreen = m_SavedView;
        InterfaceScreen::TearDown();
    }

    template <class Tool>
    Tool* Open(uint16_t oi, C3DModel* pModel, bool bPlacer)
    {
        auto* p = new Tool(oi, pModel, bPlacer);
        g_pMasterInterface->AddChild(p);
        return p;
    }

    // A building of player 0 standing at (x, z) and facing the heading.
    CGameObject* Building(float x, float z, float fHeading)
    {
        const uint16_t oi = uint16_t(1 + m_anNext[0]++);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, 0, kFactory, Vec3{x, 0.0f, z}, fHeading);
        return BirthStructure(&msg, 0);
    }

    // A truck of player 0 at (x, z) carrying a factory.
    ConstructionTruck* Truck(float x, float z)
    {
        const ObjectBirthMessage msg = MakeBirthMessage(uint16_t(1 + m_anNext[0]++), 0, kTruck, Vec3{x, 0.0f, z}, 0.0f);
        const ObjectBirthMessage building = MakeBirthMessage(kNoObject, 0, kFactory, Vec3(), 0.0f);
        return new ConstructionTruck(&msg, &g_aUnitSpecs[0][kTruck], &building, &g_aUnitSpecs[0][kFactory]);
    }

    static void Click(CDDWindow* p, UINT down, UINT up, int x = 200, int y = 200)
    {
        p->WndProc(down, 0, At(x, y));
        p->WndProc(up, 0, At(x, y));
    }

    RECT m_SavedView = {};
    CLandscape m_Land;
};

TEST(HeadingTest, TheHeadingSentLiesWithinPiOfTheReference)
{
    struct Case {
        float fHeading, fReference, fExpected;
    } const kCases[] = {
        {1.0f, 0.0f, 1.0f},
        {kPi, 0.0f, kPi},                         // exactly pi away stays
        {3.5f, 0.0f, 3.5f - 6.2831855f},          // past the back: one turn down
        {-3.5f, 0.0f, -3.5f + 6.2831855f},
        {10.0f, 0.0f, 10.0f - 6.2831855f - 6.2831855f},   // two turns
        {-3.0f, 3.0f, -3.0f + 6.2831855f},        // through the back from a start near pi
    };
    for (const Case& c : kCases) {
        const float f = NormaliseHeading(c.fHeading, c.fReference);
        EXPECT_FLOAT_EQ(c.fExpected, f) << c.fHeading << " from " << c.fReference;
        EXPECT_LE(std::fabs(f - c.fReference), kPi + 1e-6f);
    }
}

TEST_F(BuildingToolTest, TurningThroughTheBackSendsAHeadingWithinPiOfTheStart)
{
    CGameObject* pBuilding = Building(300.0f, 300.0f, 3.0f);
    ASSERT_NE(pBuilding, nullptr);
    auto* pTool = Open<TestRotationTool>(pBuilding->m_oi, nullptr, false);
    EXPECT_EQ(pTool, g_pRotationTool);
    EXPECT_EQ(pBuilding->m_oi, GetRotationToolObject());
    ASSERT_NE(pTool->GetGhost(), nullptr);
    EXPECT_FLOAT_EQ(3.0f, pTool->GetStartRotation().y);
    EXPECT_EQ(513, pTool->GetStartRotation().m_nOrder);
    EXPECT_FLOAT_EQ(300.0f, pTool->GetStartPosition().x);

    // The pointer walks round the back of the building: the ghost faces it each time.
    g_Ground = {Vec3(290.0f, 0.0f, 200.0f), Vec3(310.0f, 0.0f, 200.0f)};
    pTool->WndProc(WM_LBUTTONDOWN, 0, At(200, 200));
    pTool->WndProc(WM_MOUSEMOVE, 0, At(210, 205));
    EXPECT_EQ(CURSOR_ROTATE, g_nGameCursor);
    EXPECT_EQ(210, g_ptMouseX.load());
    EXPECT_EQ(205, g_ptMouseY.load());
    EXPECT_FLOAT_EQ(std::atan2(300.0f - 290.0f, 200.0f - 300.0f), pTool->GetGhost()->eRot.y);
    const float fRaw = std::atan2(300.0f - 310.0f, 200.0f - 300.0f);
    ASSERT_LT(fRaw, 0.0f) << "past the back, atan2 gives the other side";
    pTool->WndProc(WM_LBUTTONUP, 0, At(220, 205));

    const auto sent = SentCommands();
    ASSERT_EQ(1u, sent.size());
    const auto& m = sent[0];
    EXPECT_EQ(CMD_ROTATE_BUILDING, TypeOf(m));
    ASSERT_EQ(size_t(kRotateBuildingSize), m.size());
    EXPECT_EQ(pBuilding->m_oi, ReadMessageU16(m.data(), 12));
    EXPECT_FLOAT_EQ(0.0f, ReadMessageF32(m.data(), 14));
    const float fSent = ReadMessageF32(m.data(), 18);
    EXPECT_FLOAT_EQ(NormaliseHeading(fRaw, 3.0f), fSent);
    EXPECT_LE(std::fabs(fSent - 3.0f), kPi);
    EXPECT_EQ(513, ReadMessageI32(m.data(), 26));
    EXPECT_EQ(nullptr, g_pRotationTool);
    EXPECT_EQ(nullptr, pTool->GetGhost());
    EXPECT_EQ(nullptr, g_pCaptureWnd);
}

TEST_F(BuildingToolTest, AReleaseWithoutAPressInsideTheToolDoesNothing)
{
    CGameObject* pBuilding = Building(300.0f, 300.0f, 0.0f);
    auto* pTool = Open<TestRotationTool>(pBuilding->m_oi, nullptr, false);
    for (UINT up : {UINT(WM_RBUTTONUP), UINT(WM_LBUTTONUP)}) {
        EXPECT_EQ(1, pTool->WndProc(up, 0, At(100, 100)));
        EXPECT_EQ(pTool, g_pRotationTool);
        EXPECT_TRUE(SentCommands().empty());
    }
    // Every mouse message is the tool's; others are not.
    EXPECT_EQ(0, pTool->WndProc(WM_KEYDOWN, 0, 0));
    EXPECT_TRUE(pTool->IsKindOf("SetRotInterface"));
    EXPECT_FALSE(pTool->IsKindOf("dialog"));
}

TEST_F(BuildingToolTest, ARightClickCancelsAndReturnsTheUnit)
{
    CGameObject* pBuilding = Building(300.0f, 300.0f, 0.0f);
    auto* pTool = Open<TestRotationTool>(pBuilding->m_oi, nullptr, false);
    Click(pTool, WM_RBUTTONDOWN, WM_RBUTTONUP);
    const auto sent = SentCommands();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(CMD_RETURN_UNIT, TypeOf(sent[0]));
    ASSERT_EQ(size_t(kReturnUnitSize), sent[0].size());
    EXPECT_EQ(pBuilding->m_oi, ReadMessageU16(sent[0].data(), 12));
    EXPECT_EQ(nullptr, g_pRotationTool);
    EXPECT_EQ(nullptr, g_pCaptureWnd);
}

TEST_F(BuildingToolTest, OpeningASecondToolCancelsTheFirst)
{
    CGameObject* pFirst = Building(300.0f, 300.0f, 0.0f);
    CGameObject* pSecond = Building(600.0f, 300.0f, 0.0f);
    OpenRotationTool(pFirst->m_oi);
    ASSERT_NE(g_pRotationTool, nullptr);
    OpenRotationTool(pSecond->m_oi);
    const auto sent = SentCommands();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(CMD_RETURN_UNIT, TypeOf(sent[0]));
    EXPECT_EQ(pFirst->m_oi, ReadMessageU16(sent[0].data(), 12));
    EXPECT_EQ(pSecond->m_oi, GetRotationToolObject());
    int nTools = 0;
    for (CDDWindow* c = g_pMasterInterface->GetFirstChild(); c; c = c->GetNext())
        if (c->IsKindOf("SetRotInterface")) ++nTools;
    EXPECT_EQ(1, nTools) << "the first tool left the screen";

    // A purchase's tool has no object to return.
    ResetLocalDelivery();
    CloseRotationTool();
    EXPECT_EQ(1u, SentCommands().size()) << "the second building returned";
    ResetLocalDelivery();
    Open<TestPlacementTool>(0xFFFF, g_aUnitSpecs[0][kFactory].pModel, true);
    CloseRotationTool();
    EXPECT_TRUE(SentCommands().empty());
    EXPECT_EQ(nullptr, g_pPlacementTool);
}

TEST_F(BuildingToolTest, ATruckPlacesItsBuildingInTwoClicks)
{
    ConstructionTruck* pTruck = Truck(100.0f, 100.0f);
    auto* pTool = Open<TestPlacementTool>(pTruck->m_oi, nullptr, false);
    EXPECT_EQ(pTool, g_pPlacementTool);
    EXPECT_EQ(0, pTool->GetStage());

    // Stage 0: the ghost follows the ground; without a grid no place is marked as allowed.
    g_Ground = {Vec3(400.0f, 5.0f, 420.0f)};
    pTool->WndProc(WM_MOUSEMOVE, 0, At(300, 200));
    EXPECT_EQ(CURSOR_PLACE_INVALID, g_nGameCursor);
    ASSERT_NE(pTool->GetGhost(), nullptr);
    EXPECT_FLOAT_EQ(400.0f, pTool->GetGhost()->vPos.x);
    // The first click fixes the spot; its move finds the sky and changes nothing.
    Click(pTool, WM_LBUTTONDOWN, WM_LBUTTONUP);
    EXPECT_EQ(1, pTool->GetStage());
    EXPECT_FLOAT_EQ(420.0f, pTool->GetGhost()->vPos.z);
    EXPECT_TRUE(SentCommands().empty());
    // Stage 1 turns it towards the pointer (north of the spot: heading 0); the second click
    // confirms.
    g_Ground = {Vec3(400.0f, 0.0f, 600.0f), Vec3(400.0f, 0.0f, 600.0f)};
    pTool->WndProc(WM_MOUSEMOVE, 0, At(300, 100));
    EXPECT_EQ(CURSOR_ROTATE, g_nGameCursor);
    Click(pTool, WM_LBUTTONDOWN, WM_LBUTTONUP, 300, 100);

    const auto sent = SentCommands();
    ASSERT_EQ(1u, sent.size());
    const auto& m = sent[0];
    EXPECT_EQ(CMD_TRUCK_ORDER, TypeOf(m));
    ASSERT_EQ(size_t(kTruckOrderSize), m.size());
    EXPECT_EQ(0, ReadMessageI32(m.data(), 8));
    EXPECT_EQ(pTruck->m_oi, ReadMessageU16(m.data(), 12));
    EXPECT_FLOAT_EQ(400.0f, ReadMessageF32(m.data(), 14));
    EXPECT_FLOAT_EQ(5.0f, ReadMessageF32(m.data(), 18));
    EXPECT_FLOAT_EQ(420.0f, ReadMessageF32(m.data(), 22));
    EXPECT_FLOAT_EQ(0.0f, ReadMessageF32(m.data(), 26));
    EXPECT_FLOAT_EQ(0.0f, ReadMessageF32(m.data(), 30));
    EXPECT_FLOAT_EQ(0.0f, ReadMessageF32(m.data(), 34));
    EXPECT_EQ(513, ReadMessageI32(m.data(), 38));
    EXPECT_EQ(nullptr, g_pRotationTool);
}

TEST_F(BuildingToolTest, ASkyClickInStageZeroFixesTheLastPlace)
{
    ConstructionTruck* pTruck = Truck(100.0f, 100.0f);
    auto* pTool = Open<TestPlacementTool>(pTruck->m_oi, g_aUnitSpecs[0][kFactory].pModel, false);
    const Vec3 vStart = pTool->GetStartPosition();
    Click(pTool, WM_LBUTTONDOWN, WM_LBUTTONUP);
    EXPECT_EQ(1, pTool->GetStage());
    EXPECT_FLOAT_EQ(vStart.x, pTool->GetGhost()->vPos.x);
    EXPECT_FLOAT_EQ(vStart.z, pTool->GetGhost()->vPos.z);
}

TEST_F(BuildingToolTest, APlaceOffTheLandscapeSendsNothingAndCloses)
{
    ConstructionTruck* pTruck = Truck(100.0f, 100.0f);
    struct Case {
        Vec3 vAt;
        const char* pszWhy;
    } const kCases[] = {
        {Vec3(1600.0f, 0.0f, 0.0f), "x beyond the landscape"},
        {Vec3(0.0f, 0.0f, -1500.5f), "z beyond the landscape"},
    };
    for (const Case& c : kCases) {
        ResetLocalDelivery();
        auto* pTool = Open<TestPlacementTool>(pTruck->m_oi, g_aUnitSpecs[0][kFactory].pModel, false);
        g_Ground = {c.vAt};
        pTool->WndProc(WM_MOUSEMOVE, 0, At(10, 10));
        Click(pTool, WM_LBUTTONDOWN, WM_LBUTTONUP);
        Click(pTool, WM_LBUTTONDOWN, WM_LBUTTONUP);
        EXPECT_TRUE(SentCommands().empty()) << c.pszWhy;
        EXPECT_EQ(nullptr, g_pRotationTool) << c.pszWhy;
    }
    // Without a landscape no place is valid either.
    g_pLandscape = nullptr;
    ResetLocalDelivery();
    auto* pTool = Open<TestPlacementTool>(pTruck->m_oi, g_aUnitSpecs[0][kFactory].pModel, false);
    Click(pTool, WM_LBUTTONDOWN, WM_LBUTTONUP);
    Click(pTool, WM_LBUTTONDOWN, WM_LBUTTONUP);
    EXPECT_TRUE(SentCommands().empty());
}

TEST_F(BuildingToolTest, APurchaseOfTheUnitSideStandsAtThePartnersDoor)
{
    // Player 0 holds the base, player 1 (the local player) commands the units.
    g_GameRules.AddControllerPair(0, 1);
    g_nLocalPlayer = 1;
    Birth(0, kDoor, 900.0f, 700.0f);
    Birth(1, kDoor, -900.0f, -700.0f);
    const Vec3 vExpected = GetUnitEntryPoint(0, GetPlayerBaseCentre(0));
    auto* pTool = Open<TestPlacementTool>(0xFFFF, g_aUnitSpecs[0][kFactory].pModel, true);
    ASSERT_NE(pTool->GetGhost(), nullptr);
    EXPECT_FLOAT_EQ(vExpected.x, pTool->GetStartPosition().x);
    EXPECT_FLOAT_EQ(vExpected.z, pTool->GetStartPosition().z);
    EXPECT_EQ(&g_aPlayers[1], static_cast<CPlayer*>(pTool->GetGhost()->pPlayerColour)) << "the local colour";
    // A purchase's tool never shows the valid cursor.
    g_Ground = {Vec3(100.0f, 0.0f, 100.0f)};
    pTool->WndProc(WM_MOUSEMOVE, 0, At(10, 10));
    EXPECT_EQ(CURSOR_PLACE_INVALID, g_nGameCursor);
    EXPECT_EQ(0xFFFF, GetRotationToolObject());
}

// A truck ordered to build (command 4, run on every machine) opens the placement tool only on
// its owner's machine, for the truck itself and with its building's model; it opens none for
// another player's truck, in a replay, or while the truck builds already.
TEST_F(BuildingToolTest, ATruckOrderedToBuildOpensThePlacementToolOnItsOwnersMachine)
{
    C3DModel model;
    UnitSpec& factory = g_aUnitSpecs[0][kFactory];
    C3DModel* pSavedModel = factory.pModel;
    factory.pModel = &model;
    ConstructionTruck* pTruck = Truck(100.0f, 100.0f);
    alignas(CGameMessage) uint8_t ab[16] = {};
    reinterpret_cast<CGameMessage*>(ab)->Clear(CMD_TRUCK_BUILD, sizeof ab);
    WriteMessageU16(ab, 12, 1);
    WriteMessageU16(ab, 14, pTruck->m_oi);
    const auto* pOrder = reinterpret_cast<const CGameMessage*>(ab);

    struct Case {
        const char* pszWhy;
        uint16_t nLocal;
        int32_t bReplay;
        int32_t nMode;
        bool bOpens;
    };
    const Case cases[] = {
        {"the owner's machine", 0, 0, TRUCK_WAITING, true},
        {"another player's machine", 1, 0, TRUCK_WAITING, false},
        {"a replay", 0, 1, TRUCK_WAITING, false},
        {"the truck builds already", 0, 0, TRUCK_UNPACKING, false},
    };
    for (const Case& c : cases) {
        g_nLocalPlayer = c.nLocal;
        g_bPlayingReplay = c.bReplay;
        pTruck->m_nConstructionMode = c.nMode;
        OnCommandTruckBuild(pOrder);
        if (c.bOpens) {
            // (No ASSERT here: the globals this test sets are put back below.)
            EXPECT_NE(g_pPlacementTool, nullptr) << c.pszWhy;
            EXPECT_EQ(pTruck->m_oi, GetRotationToolObject()) << c.pszWhy;
            if (g_pPlacementTool) {
                EXPECT_NE(g_pPlacementTool->GetGhost(), nullptr) << c.pszWhy;
                EXPECT_EQ(&model, g_pPlacementTool->GetGhost() ? g_pPlacementTool->GetGhost()->pModel : nullptr) << c.pszWhy;
                EXPECT_EQ(0, g_pPlacementTool->GetStage()) << c.pszWhy;
            }
        } else {
            EXPECT_EQ(nullptr, g_pRotationTool) << c.pszWhy;
        }
        // The order itself sends nothing: the tool's confirmation does.
        EXPECT_TRUE(SentCommands().empty()) << c.pszWhy;
        CloseRotationTool();
        ResetLocalDelivery();
    }
    g_nLocalPlayer = 0;
    g_bPlayingReplay = 0;
    pTruck->m_nConstructionMode = TRUCK_WAITING;
    factory.pModel = pSavedModel;
}

TEST_F(BuildingToolTest, WithoutAModelNoPlacementToolOpens)
{
    ConstructionTruck* pTruck = Truck(100.0f, 100.0f);
    OpenPlacementTool(pTruck->m_oi, nullptr, false);
    EXPECT_EQ(nullptr, g_pRotationTool);
    EXPECT_EQ(nullptr, g_pPlacementTool);
    // A rotation tool for no object and no model has no ghost.
    OpenRotationTool(0xFFFF, nullptr, false);
    ASSERT_NE(g_pRotationTool, nullptr);
    EXPECT_EQ(nullptr, g_pRotationTool->GetGhost());
}

TEST_F(BuildingToolTest, ABoughtBuildingIsPaidOnlyOnceItsPlaceIsConfirmedOnValidGround)
{
    g_aPlayers[0].m_anStocks[4] = 1000000;
    g_GameRules.m_Settings.m_nOptions |= OPT_ECONOMY;
    for (int p = 0; p < kMaxPlayers; ++p) g_GameRules.m_adwPlayerState[p] |= PSTATE_MINE;
    C3DModel model;
    UnitSpec& yard = g_aUnitSpecs[0][kStockYard];
    yard.nPrice = 1000;
    yard.pModel = &model;
    auto pPanel = std::make_unique<CBuildingPanel>();
    pPanel->SetSize(640, 56);
    pPanel->Layout();
    const int nButton = GetUnitButtonIdForSpec(kStockYard);

    // The purchase opens the tool for no object, with the kind's model; another purchase
    // while it is open buys nothing.
    pPanel->BuyUnit(kStockYard, nButton);
    CPlacementTool* pTool = g_pPlacementTool;
    ASSERT_NE(pTool, nullptr);
    EXPECT_EQ(0xFFFF, GetRotationToolObject());
    ASSERT_NE(pTool->GetGhost(), nullptr);
    EXPECT_EQ(&model, pTool->GetGhost()->pModel);
    EXPECT_TRUE(IsPlacementToolOpen());
    pPanel->BuyUnit(kStockYard, nButton);
    EXPECT_EQ(pTool, g_pPlacementTool);

    // Placed off the landscape: the tool closes and nothing is bought. The real tool picks the
    // ground itself; here its spot is set as the pointer would have left it.
    pTool->GetGhost()->SetPosition(1700.0f, 0.0f, 0.0f);
    Click(pTool, WM_LBUTTONDOWN, WM_LBUTTONUP);
    Click(pTool, WM_LBUTTONDOWN, WM_LBUTTONUP);
    EXPECT_TRUE(SentCommands().empty());
    EXPECT_EQ(nullptr, g_pRotationTool);
    CloseRotationTool();
    // The deferred close of the toolkit deletes the window with the next message.
    g_pMasterInterface->HandleMessage(WM_NULL, 0, 0);
    EXPECT_FALSE(IsPlacementToolOpen());

    // Bought again and placed on the field, turned a quarter: command 121 at that spot.
    pPanel->BuyUnit(kStockYard, nButton);
    pTool = g_pPlacementTool;
    ASSERT_NE(pTool, nullptr);
    pTool->GetGhost()->SetPosition(200.0f, 3.0f, -400.0f);
    Click(pTool, WM_LBUTTONDOWN, WM_LBUTTONUP);
    pTool->GetGhost()->SetRotation(0.0f, 1.5f, 0.0f);
    Click(pTool, WM_LBUTTONDOWN, WM_LBUTTONUP);
    const auto sent = SentCommands();
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(CMD_BUY_UNIT_B, TypeOf(sent[0]));
    EXPECT_EQ(3299, ReadMessageI32(sent[0].data(), 12)) << "none of the kind owned";
    EXPECT_EQ(kStockYard, ReadMessageI32(sent[0].data(), 20));
    EXPECT_FLOAT_EQ(200.0f, ReadMessageF32(sent[0].data(), 36));
    EXPECT_FLOAT_EQ(3.0f, ReadMessageF32(sent[0].data(), 40));
    EXPECT_FLOAT_EQ(-400.0f, ReadMessageF32(sent[0].data(), 44));
    EXPECT_FLOAT_EQ(1.5f, ReadMessageF32(sent[0].data(), 52));
    EXPECT_EQ(513, ReadMessageI32(sent[0].data(), 60));
    yard.pModel = nullptr;
}

} // namespace
