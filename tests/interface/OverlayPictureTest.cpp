// Pictures of the overlays over the 3D view, drawn by the headless Direct3D device on a small
// world: the icon strip of units of several kinds (glows, bars, a highlighted icon grown) and the
// selection markers of both styles with a transporter's route lines.
#include "../scene/RenderDeviceFixture.h"
#include "../scene/ScenePicture.h"
#include "InterfaceTestWorld.h"

#include "economy/ProcessingPlant.h"
#include "economy/RepairVehicle.h"
#include "economy/ResourceTransporter.h"
#include "interface/IconDisplay.h"
#include "interface/MarkerRenderStates.h"
#include "interface/ObjectIdList.h"
#include "interface/SelectionMarkers.h"
#include "interface/UnitIconImages.h"
#include "objects/Armed.h"
#include "objects/ArmedWeapons.h"
#include "objects/Moveable.h"
#include "objects/Weapon.h"
#include "shell/Shell.h"
#include "shell/ShellState.h"

#include "Render.h"
#include "Viewport.h"

#include "win/platform.h"

#include <cmath>

namespace {

using namespace uitest;

class OverlayPictureTest : public RenderDeviceTest, public WorldBench {
protected:
    void SetUp() override
    {
        RenderDeviceTest::SetUp();
        PlatformSetVirtualClock(1);
        PlatformSetVirtualTime(5000);
        BuildWorld();
        m_rcMain = viewport[Main_Viewport()].m_rcScreen;
        viewport[Main_Viewport()].m_rcScreen = {0, 0, 640, 444};
        const char* pszGame = std::getenv("KOLVANE_GAME_DIR");
        ASSERT_NE(pszGame, nullptr);
        PlatformSetFoldersForTest(pszGame, "");
        g_EngineConfig.ReadFromLibrary = 0;
        g_IconDisplay.m_bIconsEnabled = 1;
        g_IconDisplay.m_bReady = 1;
        g_IconDisplay.m_nIconSize = 40;
        g_IconDisplay.m_nIconSpacing = 4;
        // The labels of the highlighted icons are written while the program is active.
        m_bAppActive = g_bAppActive;
        g_bAppActive = 1;
        // The armed kinds carry a weapon of 10 rounds.
        DDBLTFX fx = {};
        fx.dwSize = sizeof fx;
        fx.dwFillColor = 0x2124;   // a dark grey ground
        g_lpBackBuffer->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
        D3DRECT all = {0, 0, 640, 480};
        ASSERT_EQ(m_pViewport->Clear(1, &all, D3DCLEAR_ZBUFFER), D3D_OK);
    }
    void TearDown() override
    {
        g_bAppActive = m_bAppActive;
        FreeUnitIconCaches();
        g_IconDisplay.ReleaseTextures();
        g_IconDisplay.m_Icons.clear();
        g_IconDisplay.m_bIconsEnabled = 0;
        g_IconDisplay.m_bReady = 0;
        g_HighlightSet.clear();
        g_MarkerRecords.clear();
        viewport[Main_Viewport()].m_rcScreen = m_rcMain;
        TearDownWorld();
        PlatformSetVirtualClock(0);
        RenderDeviceTest::TearDown();
    }
    void Expect(const RECT& r, const char* pszName)
    {
        const kvtest::Picture whole = ScenePictureOf(g_lpBackBuffer);
        kvtest::Picture part;
        part.width = r.right - r.left;
        part.height = r.bottom - r.top;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) part.pixels.push_back(whole.pixels[size_t(y * whole.width + x)]);
        kvtest::ExpectReferencePicture(std::string(KV_INTERFACE_TEST_DIR) + "/ref", pszName, part);
    }
    RECT m_rcMain = {};
    decltype(g_bAppActive) m_bAppActive = 0;
};

TEST_F(OverlayPictureTest, TheIconStripWithGlowsAndBars)
{
    // Kinds by category: the tank a vehicle, the factory a building, the rifles infantry.
    g_aUnitSpecs[0][kRifles].nCategory = 5;
    MakeUnitIconImages();
    CGameObject* healthy = Birth(0, kTank);
    CGameObject* hurt = Birth(0, kTank);
    CGameObject* repair = Birth(0, kRepair);
    CGameObject* factory = Birth(0, kFactory);
    CGameObject* rifles = Birth(0, kRifles);
    CGameObject* highlighted = Birth(0, kTank);
    ASSERT_TRUE(healthy && hurt && repair && factory && rifles && highlighted);
    // Half health; a weapon half full; merit.
    hurt->ScaleHitPoints(0.5f);
    if (CArmed* a = hurt->AsArmedObject(); a && a->m_nWeapons > 0 && a->m_apWeapons[0])
        a->m_apWeapons[0]->m_nRounds = uint16_t(a->m_apWeapons[0]->m_nMaxRounds / 2);
    if (CArmed* a = healthy->AsArmedObject()) a->merit = 1.0e9f;
    auto* pRepair = dynamic_cast<CRepairVehicle*>(repair);
    ASSERT_NE(pRepair, nullptr);
    pRepair->m_nAmmoStocks = 5000;
    pRepair->m_fFuelStocks = 900.0f;
    // The factory consumes steel and ammunition, half and a quarter full.
    auto* pPlant = dynamic_cast<CProcessingPlant*>(factory);
    ASSERT_NE(pPlant, nullptr);
    pPlant->m_anResourceProductionRate[3] = -5;
    pPlant->m_anResourceCapacity[3] = 100;
    pPlant->m_anInputReserves[3] = 50;
    pPlant->m_anResourceProductionRate[2] = -5;
    pPlant->m_anResourceCapacity[2] = 100;
    pPlant->m_anInputReserves[2] = 25;
    // An extractor's product capacity of 0 shows an empty bar.
    pPlant->m_anResourceCapacity[pPlant->MyProduct >= 0 && pPlant->MyProduct <= 10 ? pPlant->MyProduct : 0] = 0;
    for (CGameObject* p : {healthy, hurt, repair, factory, rifles}) g_OwnSelection.Add(p->m_oi);
    g_HighlightSet.insert(factory->m_oi);
    g_HighlightSet.insert(highlighted->m_oi);
    ASSERT_EQ(g_lpD3DDevice3->BeginScene(), D3D_OK);
    UpdateUnitIcons();
    g_lpD3DDevice3->EndScene();
    ASSERT_EQ(g_IconDisplay.m_Icons.size(), 6u);
    Expect({0, 340, 320, 444}, "icon_strip");
}

TEST_F(OverlayPictureTest, MarkersOfBothStylesAndATransportersRoute)
{
    SeedVisualRand(7);
    ResetSelectionMarkers();
    IDirect3DDevice3* d = g_lpD3DDevice3;
    // Seen from above and behind (the eye at 0, 45, 40, looking forward and down along
    // (0, -55, 160) normalised), so that the bands' rings and the triangle's point show. The
    // figures are written out as the nearest floats: worked out here they would depend on the
    // compiler, which may fold them at build time (to nearest) or leave them to the run (toward
    // zero, the fixture's rounding), and one unit in the last place moves a pixel's edge.
    const float fy = -0x1.4ce1b6p-2f, fz = 0x1.e4310ap-1f;   // forward
    const float uy = fz, uz = -fy;                             // up
    // C3DMatrix(0) leaves its elements as they were: the projection starts from the identity,
    // its last element cleared.
    C3DMatrix view(1), projection(1);
    projection._44 = 0.0f;
    view._22 = uy;
    view._23 = fy;
    view._32 = uz;
    view._33 = fz;
    view._42 = -0x1.bc7904p+5f;   // -(uy 45 + uz 40)
    view._43 = -0x1.732e98p+4f;   // -(fy 45 + fz 40)
    projection._11 = 1.0f;
    projection._22 = 1.333f;
    projection._33 = 1.0f;
    projection._34 = 1.0f;
    projection._43 = -1.0f;
    d->SetTransform(D3DTRANSFORMSTATE_VIEW, reinterpret_cast<LPD3DMATRIX>(&view));
    d->SetTransform(D3DTRANSFORMSTATE_PROJECTION, reinterpret_cast<LPD3DMATRIX>(&projection));
    g_aUnitSpecs[0][kTransport].nTypeCode = 0x201;
    struct Placed {
        CGameObject* p;
        float x, y, z;
    };
    CGameObject* healthy = Birth(0, kTank);
    CGameObject* hurt = Birth(0, kTank);
    CGameObject* building = Birth(0, kFactory);
    CGameObject* armed = Birth(0, kTank);
    CGameObject* transporter = Birth(0, kTransport);
    CGameObject* source = Birth(0, kStockYard);
    CGameObject* destination = Birth(0, kStockYard);
    ASSERT_TRUE(healthy && hurt && building && armed && transporter && source && destination);
    hurt->ScaleHitPoints(0.5f);
    if (CArmed* a = armed->AsArmedObject()) a->AM = 2;   // fire mode 2: blue
    auto* t = dynamic_cast<CResourceTransporter*>(transporter);
    ASSERT_NE(t, nullptr);
    t->m_oiSource = source->m_oi;
    t->m_oiDestination = destination->m_oi;
    t->m_resourceCurrentLoad = 4;
    const Placed placed[] = {{healthy, -60, -10, 120}, {hurt, -20, -10, 120}, {building, 30, -20, 160},
                             {armed, -60, -10, 220},   {transporter, 20, -10, 240}, {source, -20, 0, 300},
                             {destination, 70, 0, 300}};
    for (const Placed& k : placed) {
        k.p->aBox[0] = Vec3(-8.0f, 0.0f, -12.0f);
        k.p->aBox[7] = Vec3(8.0f, 12.0f, 12.0f);
        k.p->mWorld = C3DMatrix(1);
        k.p->mWorld._41 = k.x;
        k.p->mWorld._42 = k.y;
        k.p->mWorld._43 = k.z;
        k.p->vPos = Vec3(k.x, k.y, k.z);
    }
    building->aBox[7] = Vec3(14.0f, 40.0f, 14.0f);
    building->aBox[0] = Vec3(-14.0f, 0.0f, -14.0f);
    D3DRECT all = {0, 0, 640, 480};
    ASSERT_EQ(m_pViewport->Clear(1, &all, D3DCLEAR_ZBUFFER), D3D_OK);
    ASSERT_EQ(d->BeginScene(), D3D_OK);
    SetMarkerRenderStates(d, true);
    for (CGameObject* p : {healthy, hurt, building, transporter}) {
        const MarkerRecord r = MarkerRecordOf(p);
        EXPECT_EQ(DrawSelectionMarkers(d, &r, 0, 1.0f), 1);
    }
    const MarkerRecord r = MarkerRecordOf(armed);
    EXPECT_EQ(DrawSelectionMarkers(d, &r, 1, 1.0f), 1);
    SetMarkerRenderStates(d, false);
    d->EndScene();
    Expect({0, 0, 640, 444}, "markers");
}

} // namespace

namespace {

using namespace uitest;

class MarkerCollectionTest : public RenderDeviceTest, public WorldBench {
protected:
    void SetUp() override
    {
        RenderDeviceTest::SetUp();
        BuildWorld();
    }
    void TearDown() override
    {
        g_MarkerRecords.clear();
        TearDownWorld();
        RenderDeviceTest::TearDown();
    }
};

TEST_F(MarkerCollectionTest, TheRenderCallbackKeepsTheObjectWithTheMatrixItWasDrawnWith)
{
    CGameObject* tank = Birth(0, kTank);
    C3DMatrix drawn(1);
    drawn._41 = 12.0f;
    drawn._43 = -7.5f;
    ASSERT_EQ(g_lpD3DDevice3->SetTransform(D3DTRANSFORMSTATE_WORLD, reinterpret_cast<LPD3DMATRIX>(&drawn)), D3D_OK);
    CollectMarkedObject(tank);
    CollectMarkedObject(nullptr);
    ASSERT_EQ(g_MarkerRecords.size(), 1u);
    EXPECT_EQ(g_MarkerRecords[0].pObject, tank);
    EXPECT_EQ(g_MarkerRecords[0].mWorld._41, 12.0f);
    EXPECT_EQ(g_MarkerRecords[0].mWorld._43, -7.5f);
    // The frame draws the records and empties the list; a record whose object went since it
    // was drawn draws nothing.
    const MarkerRecord kept = g_MarkerRecords[0];
    g_lpD3DDevice3->BeginScene();
    DrawCollectedMarkers(g_lpD3DDevice3);
    EXPECT_TRUE(g_MarkerRecords.empty());
    // The object leaves the table (as a deleted one does).
    g_apObjects[tank->m_oi] = nullptr;
    EXPECT_EQ(DrawSelectionMarkers(g_lpD3DDevice3, &kept, 0, 1.0f), 0);
    g_MarkerRecords.push_back(kept);
    DrawCollectedMarkers(g_lpD3DDevice3);
    EXPECT_TRUE(g_MarkerRecords.empty());
    g_apObjects[tank->m_oi] = tank;
    g_lpD3DDevice3->EndScene();
}

} // namespace

TEST_F(OverlayPictureTest, AmmunitionBarsOfATurretsWeaponsAndTheFuelBar)
{
    MakeUnitIconImages();
    // A tank whose own weapon is half full carries a turret with two weapons, one full and one
    // empty: three ammunition bars side by side, then its fuel bar, full. The tank's kind is
    // built from parts, which gives its units a fuel bar: the other tank has burnt a quarter of
    // its tank, and its bar stands at three quarters beside its full weapon's.
    static UnitPartRecord part;
    UnitSpec& designed = g_aUnitSpecs[0][kTank];
    CGameObject* turreted = Birth(0, kTank);
    ASSERT_NE(turreted, nullptr);
    CGameObject* fuelled = Birth(0, kTank);
    ASSERT_NE(fuelled, nullptr);
    CArmed* pCarrier = turreted->AsArmedObject();
    CArmed* pFuelled = fuelled->AsArmedObject();
    ASSERT_TRUE(pCarrier && pFuelled);
    auto arm = [](CArmed* pUnit, uint16_t nRounds) {
        auto* pWeapon = new CWeapon601;
        pWeapon->m_nRounds = nRounds;
        pWeapon->m_nMaxRounds = 10;
        pUnit->m_apWeapons[pUnit->m_nWeapons++] = pWeapon;
    };
    arm(pCarrier, 5);
    arm(pFuelled, 10);
    UnitSpec turretSpec;
    auto* pTurret = new CArmed(nullptr, &turretSpec, 7);
    pTurret->Init(nullptr, nullptr, NODE_KIND_GAME_OBJECT);
    pTurret->m_wPlayer = turreted->m_wPlayer;
    pCarrier->Attach(pTurret, 0);
    arm(pTurret, 10);
    arm(pTurret, 0);
    ASSERT_EQ(pCarrier->GetFirstArmedChild(), pTurret);
    const int32_t nFuelCapacity = designed.nFuelCapacity;
    designed.pPartRecord = &part;
    designed.nFuelCapacity = 400;
    CMoveable* pMoving = fuelled->AsMoveableObject();
    ASSERT_NE(pMoving, nullptr);
    pMoving->m_fFuelGuzzled = 100.0f;
    for (CGameObject* p : {turreted, fuelled}) g_OwnSelection.Add(p->m_oi);
    ASSERT_EQ(g_lpD3DDevice3->BeginScene(), D3D_OK);
    UpdateUnitIcons();
    g_lpD3DDevice3->EndScene();
    designed.pPartRecord = nullptr;
    designed.nFuelCapacity = nFuelCapacity;
    ASSERT_EQ(g_IconDisplay.m_Icons.size(), 2u);
    Expect({0, 380, 160, 444}, "icon_bars");
}
