// The top-down map's frame drawn by the headless device into viewport 2: unit markers of every
// shape in their owners' colours (a selected one, a highlighted one, one without an owner),
// resource discs, a tunnel with a unit inside, pings, the main camera's arrow and the view
// frame, at zoom 1 and 0.5; and what the frame does with the map's unit list and pick records.
#include "../scene/RenderDeviceFixture.h"
#include "../scene/ScenePicture.h"
#include "InterfaceTestWorld.h"
#include "../landscape/TileFixture.h"

#include "economy/Deposits.h"
#include "effects/DayCycle.h"
#include "effects/EffectSeams.h"
#include "match/LightPointSets.h"
#include "interface/IconDisplay.h"
#include "interface/ObjectIdList.h"
#include "interface/map/MarkerLibrary.h"
#include "interface/map/TopdownMap.h"
#include "interface/map/TopdownTexture.h"
#include "match/PlayerModels.h"
#include "landscape/Landscape.h"
#include "landscape/LandscapeScene.h"
#include "landscape/MainView.h"
#include "match/MatchStart.h"
#include "match/ObjectRemoval.h"
#include "units/Tunnel.h"
#include "units/TunnelEntrance.h"

#include "Camera.h"
#include "Light.h"
#include "RenderStates.h"
#include "DataLibrary.h"
#include "Material.h"
#include "MaterialDesc.h"
#include "Viewport.h"

#include "win/platform.h"

#include <cmath>
#include <memory>

namespace {

using namespace uitest;

// The map's square on the screen.
constexpr RECT kMapRect = {384, 224, 640, 480};

class TopdownRenderTest : public RenderDeviceTest, public WorldBench {
protected:
    void SetUp() override
    {
        RenderDeviceTest::SetUp();
        PlatformSetVirtualClock(1);
        PlatformSetVirtualTime(5000);
        // What an earlier test of the same program may leave: a match screen docks and shows
        // the map, a level load starts the day, reads the level's light envelopes (a day
        // reset keeps them) and lights the scene (the map takes the scene's ambient light and
        // sun while no day has been evaluated). The day, its envelopes, the scene's render
        // states and sun are those of a new process here; the states and sun are given back
        // at the end.
        g_bTopdownMapShown = false;
        g_DayCycle.SetEnvelopeFile("");
        g_DayCycle.ResetState();
        g_DayCycle.m_AmbientEnvelope = LightEnvelope();
        g_DayCycle.m_SunEnvelope = LightEnvelope();
        g_DayCycle.m_FogEnvelope = LightEnvelope();
        m_RenderStatesBefore = g_RenderStates;
        m_SunBefore = g_MasterLight.m_Desc;
        g_RenderStates = CRenderStates();
        g_MasterLight.SetDesc(CLightDesc());
        BuildWorld();
        const char* pszGame = std::getenv("KOLVANE_GAME_DIR");
        ASSERT_NE(pszGame, nullptr);
        PlatformSetFoldersForTest(pszGame, "");
        ASSERT_TRUE(g_TextureLibrary.Open((std::string(pszGame) + "/textures.QBL").c_str()));
        g_EngineConfig.ReadFromLibrary = 1;
        // A landscape 600 wide around the origin, its top at height 0.
        m_Land.aBox[0] = Vec3(-300.0f, -50.0f, -300.0f);
        m_Land.aBox[7] = Vec3(300.0f, 0.0f, 300.0f);
        g_pLandscape = &m_Land;
        m_nHumans = g_nHumanPlayers;
        m_nComputers = g_nComputerPlayers;
        g_nHumanPlayers = 2;
        g_nComputerPlayers = 0;
        g_aPlayers[0].SetColour(60, 110, 230);
        g_aPlayers[1].SetColour(220, 60, 40);
        // The flare and head-light pictures of the pings, as the level load makes them.
        LightMaterial(&g_FlareMaterial, "flare.bmp");
        LightMaterial(&g_HeadLightMaterial, "headl.bmp");
        // One landscape tile whose texture is the flare's 16-bit picture: the resource discs'
        // textures are made in its format.
        m_TileModel.m_Materials.push_back(g_FlareMaterial);
        m_Tile.pModel = &m_TileModel;
        g_LandscapeTiles.push_back(&m_Tile);
        // The map makes its view on this test's device (one left by an earlier device is
        // forgotten, not released).
        viewport[kTopdownViewport] = CViewport();
        g_pTopdownMap = new _Topdown_Map();
        const float rc[4] = {float(kMapRect.left), float(kMapRect.right), float(kMapRect.top), float(kMapRect.bottom)};
        g_pTopdownMap->Set_View_Rect(rc);
        g_pTopdownMap->m_Clock.fNow = 100.0f;
        m_mMainCamera = MainEngineCamera().GetCameraMatrix();
    }
    void TearDown() override
    {
        DeleteTopdownMap();
        MainEngineCamera().SetCameraMatrix(m_mMainCamera);
        g_bTopdownMapShown = false;
        g_LandscapeTiles.clear();
        m_Tile.pModel = nullptr;
        m_TileModel.m_Materials.clear();
        // The pile model a match of the runner left in the process is put back in its place.
        for (C3DModel*& pPile : g_ResourcePileModels)
            if (pPile == &m_PileModel) pPile = m_pEarlierPile;
        m_PileModel.m_Materials.clear();
        viewport[kTopdownViewport].Release();
        FreeAllMaterials();
        g_FlareMaterial = CMaterial();
        g_HeadLightMaterial = CMaterial();
        g_TextureLibrary.Close();
        g_OwnSelection.Clear();
        g_HighlightSet.clear();
        g_pLandscape = nullptr;
        for (int p = 0; p < 2; ++p) g_aPlayers[p].ReleaseColourMaterial();
        g_nHumanPlayers = m_nHumans;
        g_nComputerPlayers = m_nComputers;
        TearDownWorld();
        PlatformSetVirtualClock(0);
        g_RenderStates = m_RenderStatesBefore;
        g_MasterLight.SetDesc(m_SunBefore);
        RenderDeviceTest::TearDown();
    }

    static void LightMaterial(CMaterial* pMaterial, const char* pszTexture)
    {
        CMaterialDesc d;
        d.m_dwColour = 0xFFFFFF;
        d.m_dwSpecular = 0;
        d.m_dwMaterialFlags = MATF_DOUBLESIDED;
        d.m_bTextured = 1;
        std::snprintf(d.m_szTexture, sizeof d.m_szTexture, "%s", pszTexture);
        pMaterial->Create(d);
    }
    // One frame of the map as the engine draws viewport 2.
    void DrawFrame()
    {
        ASSERT_EQ(g_lpD3DDevice2->SetCurrentViewport(viewport[kTopdownViewport].GetViewport()), D3D_OK);
        ASSERT_EQ(g_lpD3DDevice3->BeginScene(), D3D_OK);
        g_pTopdownMap->Render();
        ASSERT_EQ(g_lpD3DDevice3->EndScene(), D3D_OK);
    }
    void ExpectMapPicture(const char* pszName)
    {
        const kvtest::Picture whole = ScenePictureOf(g_lpBackBuffer);
        kvtest::Picture part;
        part.width = kMapRect.right - kMapRect.left;
        part.height = kMapRect.bottom - kMapRect.top;
        for (int y = kMapRect.top; y < kMapRect.bottom; ++y)
            for (int x = kMapRect.left; x < kMapRect.right; ++x)
                part.pixels.push_back(whole.pixels[size_t(y * whole.width + x)]);
        kvtest::ExpectReferencePicture(std::string(KV_INTERFACE_TEST_DIR) + "/ref", pszName, part);
    }
    // A unit of player p drawn as the type code's shape, facing fYaw, of bounding radius 6.
    CGameObject* Unit(int p, uint32_t dwType, float x, float z, float fYaw = 0.0f)
    {
        CGameObject* o = Birth(p, kTank, x, z);
        if (!o) return nullptr;
        o->Type = dwType;
        o->vPos = Vec3(x, 0.0f, z);
        o->eRot.y = fYaw;
        o->SetVisibleInView(true, 0);
        o->fRadius = 6.0f;
        return o;
    }

    CLandscape m_Land;
    C3DMatrix m_mMainCamera;
    CRenderStates m_RenderStatesBefore;
    CLightDesc m_SunBefore;
    CLandscapeTile m_Tile;
    C3DModel m_TileModel;
    C3DModel m_PileModel;
    C3DModel* m_pEarlierPile = nullptr;   // the pile model the process had in that place
    int32_t m_nHumans = 0, m_nComputers = 0;
};

TEST_F(TopdownRenderTest, TheWholeMapAtTwoZooms)
{
    // Every shape, in two rows of six, for both players.
    const uint32_t shapes[12] = {0xA01, 0x60104, 0x60105, 0x60106, 0x60107, 0x202,
                                 0x203, 0xAA02, 0xA02,   0xCA01,  0x18A01, 0x18A02};
    for (int i = 0; i < 12; ++i) {
        const float x = -225.0f + 90.0f * float(i % 6), z = i < 6 ? 220.0f : 140.0f;
        ASSERT_NE(Unit(i % 2, shapes[i], x, z, 0.5f * float(i)), nullptr);
    }
    // A selected tank, a highlighted one at half health, and an object without an owner.
    CGameObject* selected = Unit(0, 0xA01, -220.0f, 50.0f);
    CGameObject* highlighted = Unit(1, 0xA01, -150.0f, 50.0f, 1.0f);
    ASSERT_TRUE(selected && highlighted);
    g_OwnSelection.Add(selected->m_oi);
    g_HighlightSet.insert(highlighted->m_oi);
    highlighted->ScaleHitPoints(0.5f);
    CGameObject* ownerless = Unit(0, 0x202, -80.0f, 50.0f);
    ASSERT_NE(ownerless, nullptr);
    ownerless->m_wPlayer = 0xFFFF;

    // Deposits of four kinds that the local player knows, and one he does not.
    std::vector<std::unique_ptr<CResourceDeposit>> deposits;
    const struct {
        int nKind;
        float x, z;
        bool bKnown;
    } sites[] = {{4, 30.0f, 40.0f, true}, {5, 95.0f, 40.0f, true}, {7, 160.0f, 40.0f, true},
                 {9, 225.0f, 40.0f, true}, {4, -20.0f, 40.0f, false}};
    for (const auto& s : sites) {
        auto d = std::make_unique<CResourceDeposit>();
        d->m_resource = s.nKind;
        d->m_vPos = Vec3(s.x, 0.0f, s.z);
        if (s.bKnown) d->SetExploredBy(0);
        g_pTopdownMap->m_Deposits.push_back(d.get());
        deposits.push_back(std::move(d));
    }

    // A tunnel of two known sections and an unknown third, with a tank travelling in the first.
    CGameObject* entrance = Birth(0, kTunnel, -250.0f, -200.0f);
    CTunnelEntrance* pEntrance = AsTunnelEntrance(entrance);
    ASSERT_NE(pEntrance, nullptr);
    CTunnel tunnel;
    CTunnelSection sections[3];
    const Vec3 ends[4] = {Vec3(-250, -20, -200), Vec3(-150, -20, -200), Vec3(-90, -20, -260), Vec3(-20, -20, -260)};
    for (int i = 0; i < 3; ++i) {
        sections[i].m_vEndA = ends[i];
        sections[i].m_vEndB = ends[i + 1];
        if (i < 2) sections[i].SetKnownTo(0);
        tunnel.m_Sections.Append(&sections[i]);
    }
    sections[0].m_nDisplayLevel = 7;
    CGameObject* traveller = Unit(0, 0xA01, -200.0f, -200.0f);
    ASSERT_NE(traveller, nullptr);
    traveller->State |= 0x10000;
    CTunnel_Item item;
    item.m_oiUnit = traveller->m_oi;
    item.m_pSection = &sections[0];
    item.m_vVirtualPos = Vec3(-200.0f, -20.0f, -200.0f);
    tunnel.m_QueueA.Append(&item);
    pEntrance->m_pTunnel = &tunnel;

    // Pings of four kinds, 0.6 seconds old; a coloured move marker.
    PingInfo info;
    info.fScale = 3.0f;
    const int kinds[4] = {0, 3, 8, 39};
    for (int i = 0; i < 4; ++i) {
        info.vPosition = Vec3(-200.0f + 70.0f * float(i), 0.0f, -60.0f);
        g_pTopdownMap->Add_Ping(kinds[i], &info);
    }
    info.vPosition = Vec3(100.0f, 0.0f, -60.0f);
    const Vec3 green(0.2f, 1.0f, 0.2f);
    g_pTopdownMap->Add_Timed_Ping(38, &info, &green);
    g_pTopdownMap->m_Clock.fNow = 100.6f;

    // The main camera stands at (150, 200, -180), looking level along +x.
    C3DMatrix cam(1);
    cam._11 = 0; cam._13 = -1;
    cam._31 = 1; cam._33 = 0;
    cam._41 = 150; cam._42 = 200; cam._43 = -180;
    MainEngineCamera().SetCameraMatrix(cam);

    DrawFrame();
    ExpectMapPicture("topdown_zoom1");
    // Every unit of the list drew a marker, the traveller in the tunnel first (the unit pass
    // then starts the records again, so it is not among them).
    EXPECT_EQ(g_pTopdownMap->m_Units.size(), 17u);  // 15 units, the traveller, the entrance
    EXPECT_EQ(g_pTopdownMap->m_Markers.nUsed, 16);   // all but the traveller
    // A click on the selected tank's marker finds it.
    const uint16_t picked = g_pTopdownMap->Pick_Object(384 + 256 * 80 / 600, 224 + 256 * 250 / 600);
    EXPECT_EQ(picked, selected->m_oi);

    g_pTopdownMap->Set_Zoom(0.5f);
    const float centre[2] = {-80.0f, 60.0f};
    g_pTopdownMap->Jump_To(centre);
    DrawFrame();
    ExpectMapPicture("topdown_zoom05");

    pEntrance->m_pTunnel = nullptr;
    ownerless->m_wPlayer = 0;
}

TEST_F(TopdownRenderTest, TheFramePrunesTheUnitListAndKeepsThePickRecords)
{
    CGameObject* a = Unit(0, 0xA01, 0.0f, 0.0f);
    CGameObject* b = Unit(1, 0x202, 100.0f, 100.0f);
    ASSERT_TRUE(a && b);
    // The first frame scans the units although the map's clock stands at 0.
    g_pTopdownMap->m_Clock.fNow = 0.0f;
    DrawFrame();
    EXPECT_EQ(g_pTopdownMap->m_Units.size(), 2u);
    EXPECT_EQ(g_pTopdownMap->m_Markers.nUsed, 2);
    EXPECT_EQ(g_pTopdownMap->m_Markers.Records[0].wObject, a->m_oi);
    EXPECT_FLOAT_EQ(g_pTopdownMap->m_Markers.Records[0].fSize, 13.8f);  // radius 6 x 2.3

    // A unit that died since the scan leaves the list before the unit pass draws.
    const uint16_t oiB = b->m_oi;
    RemoveObjectById(oiB);
    g_pTopdownMap->m_Clock.fNow = 0.5f;
    DrawFrame();
    ASSERT_EQ(g_pTopdownMap->m_Units.size(), 1u);
    EXPECT_EQ(g_pTopdownMap->m_Units.front(), a->m_oi);
    EXPECT_EQ(g_pTopdownMap->m_Markers.nUsed, 1);

    // With no unit in the list the last records stay pickable.
    g_pTopdownMap->m_Units.clear();
    g_pTopdownMap->m_Clock.fNow = 0.7f;
    DrawFrame();
    EXPECT_EQ(g_pTopdownMap->m_Markers.nUsed, 1);

    // A full pool draws but records no more.
    CGameObject* c = Unit(0, 0xA01, -100.0f, 0.0f);
    ASSERT_NE(c, nullptr);
    g_pTopdownMap->m_Markers.nCapacity = 1;
    g_pTopdownMap->m_Clock.fNow = 5.0f;
    DrawFrame();
    EXPECT_EQ(g_pTopdownMap->m_Units.size(), 2u);
    EXPECT_EQ(g_pTopdownMap->m_Markers.nUsed, 1);
    g_pTopdownMap->m_Markers.nCapacity = kTopdownMarkerCapacity;
}

TEST_F(TopdownRenderTest, NothingIsDrawnWithoutAView)
{
    ASSERT_NE(Unit(0, 0xA01, 0.0f, 0.0f), nullptr);
    g_pTopdownMap->m_bHasView = false;
    DrawFrame();
    EXPECT_TRUE(g_pTopdownMap->m_Units.empty());
    EXPECT_EQ(g_pTopdownMap->m_fLastUnitScan, 0.0f);
}

TEST_F(TopdownRenderTest, ResourceTexturesAreFilledInTheTilesFormatAndPileModelsTakeTheirPlace)
{
    _Topdown_Map& map = *g_pTopdownMap;
    ASSERT_EQ(map.Resource_Textures.size(), 11u);
    EXPECT_EQ(map.m_OwnedTextures.size(), 11u);
    // The phosnit texture holds the kind's colour in the tile's pixel format.
    IDirectDrawSurface4* pSurface = GetTextureSurface(map.Resource_Textures[4]);
    ASSERT_NE(pSurface, nullptr);
    DDSURFACEDESC2 d = {};
    ASSERT_TRUE(LockTextureSurface(pSurface, &d, DDLOCK_READONLY));
    const DDPIXELFORMAT& f = d.ddpfPixelFormat;
    EXPECT_EQ(d.dwWidth, 16u);
    EXPECT_EQ(GetPixel16(&d, 5, 5), WORD(ArgbToPixel(0xFF1919E5, f.dwRBitMask, f.dwGBitMask, f.dwBBitMask,
                                                    (f.dwFlags & DDPF_ALPHAPIXELS) ? f.dwRGBAlphaBitMask : 0)));
    pSurface->Unlock(nullptr);
    pSurface->Release();

    // A pile model with a material gives its own texture, which the map does not own.
    m_PileModel.m_Materials.push_back(g_HeadLightMaterial);
    m_pEarlierPile = g_ResourcePileModels[2];
    g_ResourcePileModels[2] = &m_PileModel;
    map.BuildResourceTextures();
    EXPECT_EQ(map.Resource_Textures[2], g_HeadLightMaterial.m_pCurrentTexture);
    EXPECT_EQ(map.m_OwnedTextures.size(), 10u);
    for (IDirect3DTexture2* p : map.m_OwnedTextures) EXPECT_NE(p, g_HeadLightMaterial.m_pCurrentTexture);
}

TEST_F(TopdownRenderTest, LostUnitsAndBlastsPingTheShownMap)
{
    _Topdown_Map& map = *g_pTopdownMap;
    const Vec3 at(10.0f, 5.0f, 20.0f);
    // Hidden, the map takes no pings from the game.
    EXPECT_FALSE(MapShowsPings());
    g_bTopdownMapShown = true;
    ASSERT_TRUE(MapShowsPings());
    // A lost unit: the death style, 100 above the place, without a colour of its own.
    AddMapPing(39, 2.0f, &at, PlayerMapColour(1));
    ASSERT_EQ(map.m_TimedPings.size(), 1u);
    EXPECT_EQ(map.m_TimedPings.front().bHasColour, 0);
    EXPECT_FLOAT_EQ(map.m_TimedPings.front().Info.vPosition.y, 105.0f);
    EXPECT_FLOAT_EQ(map.m_TimedPings.front().Info.fScale, 2.0f);
    // A blast of player 1: both styles of kind 3 in the player's map colour.
    map.m_TimedPings.clear();
    MarkBlastOnTopDownMap(3, 12.0f, &at, 1);
    ASSERT_EQ(map.m_TimedPings.size(), 2u);
    Vec3 want;
    map.Get_Player_Color(&want, 1);
    for (const Timed_Ping& ping : map.m_TimedPings) {
        EXPECT_EQ(ping.bHasColour, 1);
        EXPECT_FLOAT_EQ(ping.vColour.x, want.x);
        EXPECT_FLOAT_EQ(ping.Info.fScale, 12.0f);
    }
    // A kind no style is registered for adds nothing.
    AddMapPing(80, 1.0f, &at, 0);
    EXPECT_EQ(map.m_TimedPings.size(), 2u);
    // The map's colour of player 1 (red 220, green 60, blue 40), packed red low.
    const uint32_t c = PlayerMapColour(1);
    EXPECT_EQ(c & 0xFF, uint32_t(want.x * 255.0f));
    EXPECT_EQ((c >> 16) & 0xFF, uint32_t(want.z * 255.0f));
}

// A map whose preview model is a flat mesh over the whole landscape.
class MapWithTerrain : public _Topdown_Map {
public:
    void GiveTerrain()
    {
        std::unique_ptr<C3DModel> pTile(MakeTileModel(-300.0f, -300.0f, 600.0f, [](float, float) { return 0.0f; }));
        const C3DModelData* pMesh = pTile->m_Children.empty() ? pTile.get() : pTile->m_Children.front().get();
        m_Model.m_Vertices = pMesh->m_Vertices;
        m_Model.m_Faces = pMesh->m_Faces;
        CMaterialDesc d;
        d.m_dwColour = 0xFFFFFF;
        d.m_bTextured = 1;
        std::snprintf(d.m_szTexture, sizeof d.m_szTexture, "%s", "flare.bmp");
        m_Model.m_MaterialDescs.push_back(d);
        m_Model.Prepare();
        m_Object.pModel = &m_Model;
    }
};

// The map of the fixture replaced by one with terrain.
MapWithTerrain* MakeMapWithTerrain()
{
    DeleteTopdownMap();
    // The fixture's map made its view on this test's device: it goes before the new map makes its own.
    viewport[kTopdownViewport].Release();
    auto* pMap = new MapWithTerrain();
    g_pTopdownMap = pMap;
    const float rc[4] = {float(kMapRect.left), float(kMapRect.right), float(kMapRect.top), float(kMapRect.bottom)};
    pMap->Set_View_Rect(rc);
    pMap->GiveTerrain();
    return pMap;
}

TEST_F(TopdownRenderTest, TheTerrainIsDrawnWithTheAtlas)
{
    MapWithTerrain* pMap = MakeMapWithTerrain();
    ASSERT_TRUE(pMap->HasModel());
    // The head light's picture stands in for the atlas; without a sun the ambient light alone
    // (the least the map allows) shows it, under the main camera's arrow pointing up.
    g_pTopdownTexture = g_HeadLightMaterial.m_pCurrentTexture;
    ASSERT_NE(g_pTopdownTexture, nullptr);
    g_pTopdownTexture->AddRef();
    // The main camera at (0, 300, -150), looking along +z.
    C3DMatrix cam(1);
    cam._42 = 300;
    cam._43 = -150;
    MainEngineCamera().SetCameraMatrix(cam);
    const RECT rcBefore = viewport[kTopdownViewport].m_rcScreen;
    DrawFrame();
    EXPECT_NE(BackPixel(512, 352), 0) << "the atlas shows where the terrain lies";
    // The model renderer's drawn extent must not become the view's rectangle: the next frame
    // would clear and draw the map in the terrain's few pixels only.
    const RECT& rcAfter = viewport[kTopdownViewport].m_rcScreen;
    EXPECT_EQ(rcAfter.left, rcBefore.left);
    EXPECT_EQ(rcAfter.top, rcBefore.top);
    EXPECT_EQ(rcAfter.right, rcBefore.right);
    EXPECT_EQ(rcAfter.bottom, rcBefore.bottom);
    ExpectMapPicture("topdown_terrain");
}

TEST_F(TopdownRenderTest, AtTenAtNightTheUnitsLightTheMap)
{
    MapWithTerrain* pMap = MakeMapWithTerrain();
    g_pTopdownTexture = g_HeadLightMaterial.m_pCurrentTexture;
    ASSERT_NE(g_pTopdownTexture, nullptr);
    g_pTopdownTexture->AddRef();
    // Thirty of the local player's tanks in three clusters and two lone ones: more sources
    // than the map's 20 lights.
    int n = 0;
    for (const auto& c : {std::pair{-180.0f, -150.0f}, std::pair{60.0f, 90.0f}, std::pair{170.0f, -120.0f}})
        for (int i = 0; i < 10; ++i, ++n)
            ASSERT_NE(Unit(0, 0xA01, c.first + 12.0f * float(i % 4), c.second + 14.0f * float(i / 4)), nullptr);
    ASSERT_NE(Unit(0, 0xA01, -220.0f, 200.0f), nullptr);
    ASSERT_NE(Unit(0, 0xA01, 250.0f, 240.0f), nullptr);
    C3DMatrix cam(1);
    cam._42 = 300;
    cam._43 = -150;
    MainEngineCamera().SetCameraMatrix(cam);

    // The day cycle at 22:00 of a 24-hour day, without an envelope
    // file (grey light). The light it sets is the scene's: given back at the end.
    struct LightKept {
        const CLightDesc sun = g_MasterLight.m_Desc;
        const CRenderStates states = g_RenderStates;
        ~LightKept()
        {
            g_MasterLight.SetDesc(sun);
            g_RenderStates = states;
            g_DayCycle.SetEnvelopeFile("");
            g_DayCycle.ResetState();
        }
    } kept;
    g_DayCycle.SetEnvelopeFile("/nonexistent/light envelopes.txt");
    g_DayCycle.SetDayLength(24 * 60);
    g_DayCycle.SetTimeOfDay(22 * 60);
    ASSERT_FLOAT_EQ(GetHourOfDay(g_dwGameTime), 22.0f);
    // The first frame scans the units and lights them; the second draws the lit terrain.
    DrawFrame();
    DrawFrame();
    ASSERT_NE(pMap->m_pLights, nullptr);
    EXPECT_GT(pMap->m_pLights->m_Lights.size(), 0u);
    EXPECT_LE(pMap->m_pLights->m_Lights.size(), 20u);
    ExpectMapPicture("topdown_night");
}

} // namespace
