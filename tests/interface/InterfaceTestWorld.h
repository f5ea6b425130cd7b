// The bench of the in-game interface's tests: the toolkit's headless display with the starter
// data's interface pictures and three small fonts, a match world of a few unit kinds over a
// 3000-unit field, the objects born as their real classes, and the commands the interface
// sent read back from the pending bundle.
#pragma once

#define KV_GUI_TEST_DIR KV_INTERFACE_TEST_DIR
#include "../gui/GuiTestSupport.h"

#include "interface/InterfaceSeams.h"
#include "interface/MasterInterface.h"
#include "match/CommandValidator.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/LocalDelivery.h"
#include "match/MapSquares.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "match/Slices.h"
#include "net/NetSeams.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "objects/UnitRecord.h"
#include "shell/GameText.h"

#include "3derr.h"
#include "BitmapFont.h"
#include "Viewport.h"

#include <filesystem>
#include <string>
#include <vector>

namespace uitest {

// The kinds of every player's table.
enum Kind : int {
    kTank,        // 0xA01: armed and moving
    kTruck,       // 0x202: construction truck
    kFactory,     // 0x60102
    kDoor,        // 0x200102: official entry door
    kTunnel,      // 0x200101: tunnel entrance
    kDeployable,  // 0x801
    kWorker,      // 0x80C201
    kRifles,      // 0xCA01
    kTransport,   // 0x1A01: ground transport
    kAirlift,     // 0x19A01: transport aircraft
    kStockYard,   // 0x60107
    kShip,        // 0x80A01: an armed ship
    kPlane,       // 0x10A01: an armed aircraft
    kRepair,      // 0x203
    kKindCount
};

struct KindRow {
    int32_t nType;
    const char* pszName;
};
inline const KindRow kKinds[kKindCount] = {
    {0xA01, "Tank"},          {0x202, "Truck"},          {0x60102, "Factory"},  {0x200102, "Door"},
    {0x200101, "Tunnel"},     {0x801, "Field gun"},      {0x80C201, "Worker"},  {0xCA01, "Rifles"},
    {0x1A01, "Transport"},    {0x19A01, "Airlift"},      {0x60107, "Stock yard"},
    {0x80A01, "Gunboat"},     {0x10A01, "Fighter"},      {0x203, "Repair"},
};

// The messages of the pending bundle (what the interface sent since the last reset).
inline std::vector<std::vector<uint8_t>> SentCommands()
{
    std::vector<std::vector<uint8_t>> out;
    size_t off = 0;
    for (int i = 0; i < g_PendingCommands.nCount; ++i) {
        const uint8_t* p = g_PendingCommands.abMessages + off;
        const int32_t n = ReadMessageI32(p, 4);
        out.emplace_back(p, p + n);
        off += size_t(n);
    }
    return out;
}

inline int32_t TypeOf(const std::vector<uint8_t>& m) { return ReadMessageI32(m.data(), 0); }

// The world: the match state reset, the kinds of every player's table, every player on a team
// of his own, the squares of the field.
class WorldBench {
protected:
    void BuildWorld()
    {
        ResetAllGlobals();
        g_nLocalPlayer = 0;
        g_bNetworkGame = 0;
        g_bNetworkPlay = 0;
        g_bPlayingReplay = 0;
        g_bRecordReplay = 0;
        g_bDemoMode = 0;
        // The player counts of a new process: a test that set them for its match leaves them.
        g_nHumanPlayers = 0;
        g_nComputerPlayers = 0;
        for (int p = 0; p < kMaxPlayers; ++p) {
            for (int k = 0; k < kKindCount; ++k) {
                UnitSpec& s = g_aUnitSpecs[p][k];
                s = UnitSpec{};
                s.nIndex = k;
                s.nTypeCode = kKinds[k].nType;
                s.pszName = kKinds[k].pszName;
                s.nHitPoints = 100;
                s.ground.wSpeed = 20;
                s.nCategory = (kKinds[k].nType & TYPE_STRUCTURE) ? 6 : 3;
            }
            g_anUnitSpecCount[p] = kKindCount;
            g_GameRules.CreateTeam(nullptr, p);
        }
        InitMapSquares(0.0f, 0.0f, 3000.0f, 3000.0f);
        ResetLocalDelivery();
    }

    void TearDownWorld()
    {
        ResetAllGlobals();
        SetNetworkStandIn(nullptr);
        for (int p = 0; p < kMaxPlayers; ++p) g_anUnitSpecCount[p] = 0;
    }

    // The player's next object of the kind at (x, z).
    CGameObject* Birth(int nPlayer, int nKind, float x = 300.0f, float z = 300.0f)
    {
        const uint16_t oi = uint16_t(nPlayer * kObjectIdsPerPlayer + 1 + m_anNext[nPlayer]++);
        const ObjectBirthMessage msg = MakeBirthMessage(oi, nPlayer, nKind, Vec3{x, 0.0f, z}, 0.0f);
        CGameObject* p = (kKinds[nKind].nType & TYPE_STRUCTURE) ? BirthStructure(&msg, 0) : BirthObject(&msg);
        EXPECT_NE(p, nullptr) << kKinds[nKind].pszName;
        return p;
    }

    int m_anNext[kMaxPlayers] = {};
};

// The world without a display: lists, groups, orders and selections.
class InterfaceWorld : public ::testing::Test, public WorldBench {
protected:
    void SetUp() override { BuildWorld(); }
    void TearDown() override { TearDownWorld(); }
};

// The world on the toolkit's display, with the starter pictures and the interface's fonts.
class InterfaceScreen : public guitest::GuiTest, public WorldBench {
protected:
    void SetUp() override
    {
        guitest::GuiTest::SetUp();
        CopyStarterPictures();
        LoadInterfaceFonts();
        BuildWorld();
    }
    void TearDown() override
    {
        DestroyMasterInterface();
        // The map window's top-down map made the map's view, and its landscape preview the
        // model previews' view, with this test's device: both go with it. A view left behind
        // would stay the engine's first one, so that a later test's main view would not be,
        // and would take the previews' far plane (a level drawn dark in its fog).
        for (CViewport& v : viewport) v.Release();
        TearDownWorld();
        FreeGameText();
        guitest::GuiTest::TearDown();
    }

    // The pictures the build draws for the match screen's windows.
    void CopyStarterPictures()
    {
        const char* pszGame = std::getenv("KOLVANE_GAME_DIR");
        ASSERT_NE(pszGame, nullptr);
        namespace fs = std::filesystem;
        for (const auto& entry : fs::directory_iterator(fs::path(pszGame) / "data")) {
            if (entry.path().extension() != ".bmp" && entry.path().extension() != ".BMP") continue;
            std::error_code ec;
            fs::copy_file(entry.path(), DataPath(entry.path().filename().string()), fs::copy_options::overwrite_existing, ec);
        }
    }

    void LoadInterfaceFonts()
    {
        const std::vector<uint8_t> grey = guitest::BoxFont(0x00C0C0C0);
        ASSERT_TRUE(WriteDataLibrary(m_dir.Path("uifonts.QBL").c_str(),
                                     {{"FntMenu.QFT", grey}, {"FntGDI.QFT", grey}, {"FntGDIH.QFT", grey},
                                      {"FntHUD1.QFT", guitest::BoxFont(0x00E0E0E0)},
                                      {"FntHUD2.QFT", guitest::BoxFont(0x0000C0C0)},
                                      {"FntHUD3.QFT", guitest::BoxFont(0x00C0C000)}},
                                     nullptr));
        g_DataLibrary.Close();
        ASSERT_EQ(g_DataLibrary.Open(m_dir.Path("uifonts.QBL").c_str()), 1);
        const char* const kNames[3] = {"FntHUD1", "FntHUD2", "FntHUD3"};
        for (int i = 4; i <= 6; ++i) {
            ReleaseBitmapFont(g_pDDFonts[i]);
            g_pDDFonts[i] = LoadBitmapFont(kNames[i - 4]);
            ASSERT_NE(g_pDDFonts[i], nullptr);
        }
    }

    CMasterInterface* Screen(const char* pszLevel = "pocket")
    {
        LevelInfoRecord info;
        std::snprintf(info.szName, sizeof(info.szName), "%s", pszLevel);
        return CreateMasterInterface(info);
    }

    // The screen's frame: the windows update and draw, then the picture is shown.
    static void Frame()
    {
        if (g_pMasterInterface) g_pMasterInterface->Update();
        RunScreenBlits();
    }

    // The whole screen as it is shown.
    static kvtest::Picture ScreenPicture(const RECT& r = {0, 0, 640, 480})
    {
        kvtest::Picture picture;
        picture.width = r.right - r.left;
        picture.height = r.bottom - r.top;
        picture.pixels = guitest::Pixels(g_lpBackBuffer, r);
        return picture;
    }
};

} // namespace uitest
