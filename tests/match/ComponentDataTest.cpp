// The component library and the unit records built from it: the starter library as the
// game reads it, damaged libraries refused whole, the match settings and the value formulas.
#include "ComponentTables.h"
#include "DataLibrary.h"
#include "EngineConfig.h"
#include "economy/BuildingRegistry.h"
#include "economy/Extractor.h"
#include "economy/Resources.h"
#include "match/ComponentData.h"
#include "objects/ArmedWeapons.h"
#include "match/GameRules.h"
#include "match/LoadScreen.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "match/PlayerModels.h"
#include "objects/KindLookup.h"
#include "setup/DesignMaths.h"
#include "setup/GameSettings.h"
#include "shell/GameText.h"
#include "ToolFiles.h"
#include "ProgramRunner.h"
#include "win/platform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path kComponentSources = fs::path(KV_MATCH_TEST_DIR) / ".." / ".." / "data" / "components";

using Members = std::map<std::string, std::vector<uint8_t>>;

// The starter library's members, made from the text tables as the build makes them.
const Members& StarterMembers()
{
    static const Members s_members = [] {
        Members m;
        std::string text, error;
        for (int i = 1; i <= 4; ++i) {
            const std::string stem = "Weapon" + std::to_string(i);
            EXPECT_TRUE(kvtool::ReadWholeFile(kComponentSources / (stem + ".tab"), text));
            EXPECT_TRUE(compmake::BuildComponentFile(text, &m[stem + ".dat"], &error)) << error;
        }
        for (int i = 1; i <= 32; ++i) {
            const std::string stem = "country" + std::to_string(i);
            EXPECT_TRUE(kvtool::ReadWholeFile(kComponentSources / (stem + ".tab"), text));
            EXPECT_TRUE(compmake::BuildCountryFile(text, &m[stem + ".dat"], &error)) << error;
        }
        EXPECT_TRUE(kvtool::ReadWholeFile(kComponentSources / "units1.tab", text));
        EXPECT_TRUE(compmake::BuildDesignRows(text, &m["units1.dat"], &error)) << error;
        return m;
    }();
    return s_members;
}

fs::path LibraryPath()
{
    char szData[260];
    GetDataFolder(szData);
    std::string s = szData;
    for (char& c : s)
        if (c == '\\') c = '/';
    return fs::path(s) / "COMPNENT.QBL";
}

void WriteLibrary(const Members& members)
{
    std::vector<DataLibraryMember> list;
    for (const auto& [name, data] : members) list.push_back({name, data});
    const fs::path path = LibraryPath();
    fs::create_directories(path.parent_path());
    std::string error;
    ASSERT_TRUE(WriteDataLibrary(path.c_str(), std::move(list), &error)) << error;
}

int32_t I32At(const std::vector<uint8_t>& d, size_t at)
{
    int32_t v;
    std::memcpy(&v, d.data() + at, 4);
    return v;
}
void PutI32(std::vector<uint8_t>& d, size_t at, int32_t v) { std::memcpy(d.data() + at, &v, 4); }
void PutF32(std::vector<uint8_t>& d, size_t at, float v) { std::memcpy(d.data() + at, &v, 4); }

// The row of units1.dat that holds the named kind.
int RowOf(const char* pszName)
{
    const std::vector<uint8_t>& rows = StarterMembers().at("units1.dat");
    for (int r = 0; r < kDesignRows; ++r)
        if (std::strcmp(reinterpret_cast<const char*>(rows.data() + r * kDesignRowBytes + 200), pszName) == 0) return r;
    return -1;
}

// The game's texts as the starter data ships them, number -> text.
const std::map<int, std::string>& StarterTexts()
{
    static const std::map<int, std::string> s_texts = [] {
        std::map<int, std::string> t;
        std::string text;
        EXPECT_TRUE(kvtool::ReadWholeFile(fs::path(KV_MATCH_TEST_DIR) / ".." / ".." / "data" / "text" / "gtext.tab", text));
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(start, end - start);
            const size_t tab = line.find('\t');
            if (tab != std::string::npos && line[0] >= '0' && line[0] <= '9')
                t[std::atoi(line.c_str())] = line.substr(tab + 1);
            start = end + 1;
        }
        return t;
    }();
    return s_texts;
}

class ComponentDataTest : public ::testing::Test {
protected:
    fs::path m_folder;
    void SetUp() override
    {
        // A game folder of this process's own: every test writes the library into its data
        // folder, and tests run side by side.
        char szFolder[] = "/tmp/kvcomponents-XXXXXX";
        ASSERT_NE(mkdtemp(szFolder), nullptr);
        m_folder = szFolder;
        PlatformSetFoldersForTest(m_folder.string(), std::string());
        for (int n = 1016; n <= 1257; ++n) {
            m_apOldTexts[n - 1016] = g_GameText[n];
            const auto it = StarterTexts().find(n);
            g_GameText[n] = it == StarterTexts().end() ? nullptr : const_cast<char*>(it->second.c_str());
        }
        ClearArmyData();
        EnableLoadScreen(false);
        g_GameRules.Reset();
        CGameSettings settings = g_GameRules.GetSettings();
        settings.m_nPlayStyle = 1;
        g_GameRules.SetSettings(settings);
        m_nHumans = g_nHumanPlayers;
        m_nComputers = g_nComputerPlayers;
        g_nHumanPlayers = 2;
        g_nComputerPlayers = 0;
        g_aPlayers[0].m_nModels = 1;
        g_aPlayers[0].m_nCountry = 1;
        g_aPlayers[1].m_nModels = 3;
        g_aPlayers[1].m_nCountry = 2;
    }
    void TearDown() override
    {
        for (int n = 1016; n <= 1257; ++n) g_GameText[n] = m_apOldTexts[n - 1016];
        ClearArmyData();
        EnableLoadScreen(true);
        g_GameRules.Reset();
        g_nHumanPlayers = m_nHumans;
        g_nComputerPlayers = m_nComputers;
        for (int p = 0; p < 2; ++p) g_aPlayers[p].m_nModels = g_aPlayers[p].m_nCountry = 0;
        std::error_code ec;
        fs::remove(LibraryPath(), ec);
        fs::remove_all(m_folder, ec);
    }
    void SetUnitSetting(int32_t CGameSettings::*pMember, int v)
    {
        CGameSettings settings = g_GameRules.GetSettings();
        settings.*pMember = v;
        g_GameRules.SetSettings(settings);
    }
    const UnitSpec& Spec(int nPlayer, const char* pszName)
    {
        const int i = FindSpecIndexByName(pszName, g_aUnitSpecs[nPlayer], g_anUnitSpecCount[nPlayer]);
        EXPECT_GE(i, 0) << pszName;
        return g_aUnitSpecs[nPlayer][i < 0 ? 0 : i];
    }

    int m_nHumans = 0;
    int m_nComputers = 0;
    char* m_apOldTexts[1257 - 1016 + 1] = {};
};

TEST_F(ComponentDataTest, StarterLibraryBuildsTheSameKindsForEveryPlayer)
{
    WriteLibrary(StarterMembers());
    ASSERT_TRUE(InitArmyData(0)) << GetArmyDataError();
    ASSERT_GT(g_anUnitSpecCount[0], 60);
    EXPECT_EQ(g_anUnitSpecCount[0], g_anUnitSpecCount[1]);
    for (int i = 0; i < g_anUnitSpecCount[0]; ++i) {
        EXPECT_STREQ(g_aUnitSpecs[0][i].pszName, g_aUnitSpecs[1][i].pszName) << i;
        EXPECT_EQ(g_aUnitSpecs[0][i].nTypeCode, g_aUnitSpecs[1][i].nTypeCode) << i;
        EXPECT_EQ(g_aUnitSpecs[0][i].nIndex, i);
    }
    EXPECT_EQ(g_anShellCount[1], kShellRecords);
    EXPECT_EQ(g_anWeaponCount[1], kWeaponRecords);
    EXPECT_EQ(g_anChassisCount[1], kChassisRecords);
    // The model names were freed once the models were loaded; the kind's key stays until
    // the level's objects exist.
    EXPECT_EQ(g_aChassis[1][0].pszModelName, nullptr);
    EXPECT_STREQ(Spec(1, "official_tunnel_0").pszModelFile, "officialtunnel1");
    FreeSpecModelNames();
    EXPECT_EQ(Spec(1, "official_tunnel_0").pszModelFile, nullptr);
}

TEST_F(ComponentDataTest, BaseModelsTakeTheModelSetDigitButTheSharedOnesStay)
{
    // The armies' models come from the starter models library: player 0 has model set 1,
    // player 1 set 3.
    const uint8_t bFromLibrary = g_EngineConfig.ReadFromLibrary;
    g_EngineConfig.ReadFromLibrary = 1;
    ASSERT_EQ(g_ModelsLibrary.Open((GameFolder() / "models.QBL").c_str()), 1);
    WriteLibrary(StarterMembers());
    const bool bOk = InitArmyData(0);
    struct Case {
        const char* pszName;
        bool bShared;   // one model for every model set
    } cases[] = {{"Light tank", false}, {"Infantry", false}, {"Worker", true}, {"Land Mine", true}, {"Sniper", true}};
    for (const Case& c : cases) {
        const C3DModel* p0 = Spec(0, c.pszName).pModel;
        const C3DModel* p1 = Spec(1, c.pszName).pModel;
        EXPECT_NE(p0, nullptr) << c.pszName;
        EXPECT_NE(p1, nullptr) << c.pszName;
        EXPECT_EQ(c.bShared, p0 == p1) << c.pszName;
    }
    FreeUnitModels();
    g_ModelsLibrary.Close();
    g_EngineConfig.ReadFromLibrary = bFromLibrary;
    ASSERT_TRUE(bOk) << GetArmyDataError();
    // Kinds built from parts have no base model; the model names are freed after the load.
    EXPECT_EQ(Spec(0, "Custom Tank").pszBaseModelName, nullptr);
    EXPECT_EQ(Spec(0, "Light tank").pszBaseModelName, nullptr);
}

TEST_F(ComponentDataTest, StarterLibraryHoldsTheKindsTheLevelStartNeeds)
{
    WriteLibrary(StarterMembers());
    ASSERT_TRUE(InitArmyData(0)) << GetArmyDataError();
    // The kinds the scripted and random starts pick, by their n-th entry of a type.
    const struct {
        int nth;
        int32_t nType;
    } aKinds[] = {
        {1, 0xCA01}, {1, 0xCA02}, {1, 0xCA03}, {1, 0xCA04}, {1, 0xCA05}, {1, 0x100A04}, {1, 0x118A03},
        {1, 0x1A01}, {1, 0x18A03}, {3, 0xAA01}, {1, 0xAA02}, {1, 0xAA03}, {1, 0x18A05}, {1, 0xA02},
        {1, 0x18A04}, {1, 0x203}, {1, 0x205}, {1, 0x180A01}, {3, 0x80A01}, {1, 0x80A02}, {1, 0x2000201},
        {1, 0x60102}, {1, 0x60103}, {1, 0x60104}, {1, 0x60101}, {1, 0x60106}, {1, 0x202}, {1, 0x80C201},
    };
    for (int p = 0; p < 2; ++p)
        for (const auto& k : aKinds)
            EXPECT_GE(FindPlayerNthSpecIndexByType(p, k.nth, k.nType), 0)
                << "player " << p << " kind " << std::hex << k.nType << " #" << k.nth;
    for (int i = 0; i < 8; ++i) {
        const std::string name = "official_tunnel_" + std::to_string(i);
        EXPECT_GE(FindSpecIndexByName(name.c_str(), g_aUnitSpecs[0], g_anUnitSpecCount[0]), 0) << name;
    }
    EXPECT_EQ(FindMineSpecIndex(0), FindPlayerSpecIndexByType(0, 0x2000201));
    EXPECT_GE(FindMineSpecIndex(0), 0);
    // The armed kinds carry their weapons and rounds.
    const UnitSpec& tank = Spec(0, "Light tank");
    EXPECT_EQ(tank.nMountCount, 1);
    ASSERT_NE(tank.aWeaponSlots[0].apShells[0], nullptr);
    EXPECT_STREQ(tank.aWeaponSlots[0].apShells[0]->pszName, "60mm");
    EXPECT_EQ(tank.anAmmunition[0], 60);
    EXPECT_EQ(tank.nHitPoints, CalcDesignCost(10, 30, -1));
}

// The standard building kinds read one way everywhere: the kind the transport and the
// computer player ask for a product finds, by its game text, the starter row that makes it.
TEST_F(ComponentDataTest, StandardKindsFindTheStarterRowsThatMakeTheirProduct)
{
    WriteLibrary(StarterMembers());
    ASSERT_TRUE(InitArmyData(0)) << GetArmyDataError();
    const struct {
        int nProduct;
        int nKind;
        int nText;
        const char* pszName;
    } rows[] = {
        {RESOURCE_STEEL, KIND_STEEL_WORKS, 1021, "Steel works"},
        {RESOURCE_AMMO, KIND_AMMUNITION_WORKS, 1022, "Ammunition factory"},
        {RESOURCE_COAL, KIND_COAL_MINE, 1016, "Coal mine"},
        {RESOURCE_IRON_ORE, KIND_IRON_ORE_MINE, 1018, "Iron ore mine"},
        {RESOURCE_PHOSNIT, KIND_PHOSNIT_MINE, 1017, "Phosnit mine"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(StandardKindOfProduct(r.nProduct), r.nKind) << r.pszName;
        EXPECT_EQ(g_anSpecKindTexts[r.nKind], r.nText) << r.pszName;
        EXPECT_EQ(StarterTexts().at(r.nText), r.pszName);
        for (int p = 0; p < 2; ++p) {
            const int nSpec = GetSpecIndexForKind(r.nKind, p);
            ASSERT_GE(nSpec, 0) << r.pszName << " of player " << p;
            EXPECT_STREQ(g_aUnitSpecs[p][nSpec].pszName, r.pszName) << "player " << p;
            EXPECT_EQ(ProductOfSpec(&g_aUnitSpecs[p][nSpec]), r.nProduct) << r.pszName << " of player " << p;
        }
    }
    EXPECT_EQ(StandardKindOfProduct(RESOURCE_FUEL), -1);
}

// What a starter building makes goes somewhere: a resource-holding building makes one product,
// a kind that the transports carry to a starter building using it (power is drawn from the
// power stations by every building); oil, which nothing uses, nobody makes, for the refinery
// pumps its deposit itself. A building that holds no resources makes nothing, and the first
// starter kind making a product is a building: the computer player buys the first kind that
// makes what it lacks, and would otherwise buy a lorry, or count a barracks as every product.
TEST_F(ComponentDataTest, EveryProductOfAStarterBuildingHasAUserAndTheFirstMakerIsABuilding)
{
    WriteLibrary(StarterMembers());
    ASSERT_TRUE(InitArmyData(0)) << GetArmyDataError();
    const int nSpecs = g_anUnitSpecCount[0];
    const auto isUsed = [&](int k) {
        for (int i = 0; i < nSpecs; ++i)
            if ((g_aUnitSpecs[0][i].nTypeCode & 0x100) && g_aUnitSpecs[0][i].anTables[SPEC_RATE][k] < 0) return true;
        return false;
    };
    for (int i = 0; i < nSpecs; ++i) {
        const UnitSpec& spec = g_aUnitSpecs[0][i];
        if (!(spec.nTypeCode & 0x100)) continue;
        std::vector<int> products;
        for (int k = 0; k < kResourceCodes; ++k)
            if (spec.anTables[SPEC_RATE][k] > 0) products.push_back(k);
        if ((spec.nTypeCode & 0x20100) != 0x20100) {
            EXPECT_TRUE(products.empty()) << spec.pszName;
            continue;
        }
        EXPECT_LE(products.size(), 1u) << spec.pszName;
        for (int k : products) {
            EXPECT_NE(k, RESOURCE_7) << spec.pszName;
            EXPECT_TRUE(k == RESOURCE_POWER || isUsed(k)) << spec.pszName << " makes " << k;
        }
    }
    for (int k = 2; k <= 9; ++k)
        for (int i = 0; i < nSpecs; ++i)
            if (g_aUnitSpecs[0][i].anTables[SPEC_RATE][k] > 0) {
                EXPECT_NE(g_aUnitSpecs[0][i].nTypeCode & 0x100, 0) << "resource " << k << ": " << g_aUnitSpecs[0][i].pszName;
                break;
            }
}

// The first plant of a product takes in the player's whole starting stock of it: with the
// default stocks each still has room to make more.
TEST_F(ComponentDataTest, ThePlantsHoldTheDefaultStartingStocksWithRoomToMakeMore)
{
    WriteLibrary(StarterMembers());
    ASSERT_TRUE(InitArmyData(0)) << GetArmyDataError();
    CGameSettings defaults;
    defaults.SetDefaults();
    const struct {
        const char* pszName;
        int nProduct;
        int32_t nStock;
    } rows[] = {
        {"Steel works", RESOURCE_STEEL, defaults.m_nInitialSteel},
        {"Ammunition factory", RESOURCE_AMMO, defaults.m_nInitialAmmo},
        {"Refinery", RESOURCE_FUEL, defaults.m_nInitialFuel},
        {"Power station", RESOURCE_POWER, defaults.m_nInitialPower},
    };
    for (const auto& r : rows) {
        const UnitSpec& spec = Spec(0, r.pszName);
        EXPECT_EQ(ProductOfSpec(&spec), r.nProduct) << r.pszName;
        EXPECT_GT(spec.anTables[SPEC_CAPACITY][r.nProduct], spec.anTables[SPEC_INITIAL][r.nProduct] + r.nStock)
            << r.pszName;
    }
}

// The repair vehicle and the supply ship of the starter library are not built from parts,
// yet carry the crane and arm whose third word gives their repair rate.
TEST_F(ComponentDataTest, ServiceKindsCarryTheCraneAndArm)
{
    WriteLibrary(StarterMembers());
    ASSERT_TRUE(InitArmyData(0)) << GetArmyDataError();
    for (int32_t nType : {0x203, 0x80201}) {
        const int i = FindPlayerSpecIndexByType(0, nType);
        ASSERT_GE(i, 0) << std::hex << nType;
        const UnitSpec& spec = g_aUnitSpecs[0][i];
        EXPECT_EQ(spec.apWeapons[0], &g_aWeapons[0][kWeaponRepairTurret]) << std::hex << nType;
        EXPECT_EQ(spec.apWeapons[1], &g_aWeapons[0][kWeaponRepairMuzzle]) << std::hex << nType;
    }
    EXPECT_EQ(g_aWeapons[0][kWeaponRepairMuzzle].nSpecial, 20);
}

TEST_F(ComponentDataTest, RowsZeroToFiftyThreeAreNamedByTheGameText)
{
    char szName[] = "Coal pit";
    char* pOld = g_GameText[1016];
    g_GameText[1016] = szName;
    WriteLibrary(StarterMembers());
    const bool bOk = InitArmyData(0);
    g_GameText[1016] = pOld;
    ASSERT_TRUE(bOk) << GetArmyDataError();
    EXPECT_STREQ(g_aUnitSpecs[0][0].pszName, "Coal pit");
    EXPECT_STREQ(g_aUnitSpecs[1][0].pszName, "Coal pit");
}

TEST_F(ComponentDataTest, SkirmishLeavesOutBuildingsTrucksAndDeployables)
{
    SetUnitSetting(&CGameSettings::m_nPlayStyle, 0);
    WriteLibrary(StarterMembers());
    ASSERT_TRUE(InitArmyData(0)) << GetArmyDataError();
    ASSERT_GT(g_anUnitSpecCount[0], 0);
    for (int i = 0; i < g_anUnitSpecCount[0]; ++i) {
        const int32_t t = g_aUnitSpecs[0][i].nTypeCode;
        EXPECT_FALSE(((t & ~0xFF) & 0x100) || t == 0x202 || t == 0x8801) << std::hex << t;
        EXPECT_EQ(g_aUnitSpecs[0][i].nIndex, i);
    }
    EXPECT_GE(FindPlayerSpecIndexByType(0, 0xAA01), 0);
}

TEST_F(ComponentDataTest, CountryPercentagesScaleTheComponents)
{
    WriteLibrary(StarterMembers());
    ASSERT_TRUE(InitArmyData(0)) << GetArmyDataError();
    // Country 1 gives shells 101 %, country 2 102 % and a chassis weight percentage of 0,
    // which leaves the weight as it is. Player 1 reads model set 3, whose figures are those
    // of set 1.
    const int n400mm = GetShellIndexByName("400mm");
    EXPECT_EQ(g_aShells[0][n400mm].nDamage, 303);
    EXPECT_EQ(g_aShells[1][n400mm].nDamage, 306);
    for (int c = 0; c < kChassisRecords; ++c) EXPECT_EQ(g_aChassis[0][c].nWeight, g_aChassis[1][c].nWeight) << c;
    // A flare has no strength, whatever its country.
    const int nFlare = GetShellIndexByName("Flare");
    EXPECT_EQ(g_aShells[0][nFlare].nTypeCode, SHELL_FLARE);
    EXPECT_EQ(g_aShells[0][nFlare].nDamage, 0);
    // Display names come from the game text, the records keep their index.
    EXPECT_EQ(g_aWeapons[0][10].nIndex, 10);
    ASSERT_NE(g_aWeapons[0][10].pShell, nullptr);
    EXPECT_STREQ(g_aWeapons[0][10].pShell->pszName, "60mm");
    EXPECT_STREQ(g_aWeapons[0][10].pszName, "60mm Gun");
    EXPECT_STREQ(g_aChassis[0][37].pszName, "Sub");
    EXPECT_STREQ(g_aArmour[0][3].szName, "Composite Laminate");
    EXPECT_EQ(g_aEngines[0][4].nKind, GetEngineKindByName("V8 Petrol"));
}

TEST_F(ComponentDataTest, KindsBuiltFromPartsTakeTheirFiguresFromTheParts)
{
    WriteLibrary(StarterMembers());
    ASSERT_TRUE(InitArmyData(0)) << GetArmyDataError();
    const UnitSpec& s = Spec(0, "Custom Tank");
    EXPECT_EQ(s.nDesignKind, 5);
    EXPECT_EQ(s.nFinal, 5);
    ASSERT_NE(s.pDesign, nullptr);
    // Its design record is one of those the player's count covers.
    EXPECT_GE(s.pDesign, &g_aDesignRecords[0][0]);
    EXPECT_LT(s.pDesign, &g_aDesignRecords[0][0] + g_anDesignRecordCount[0]);
    const DesignRecord& d = *s.pDesign;
    EXPECT_EQ(d.pChassis, &g_aChassis[0][10]);
    EXPECT_EQ(d.pEngine, &g_aEngines[0][4]);
    EXPECT_EQ(d.apWeapons[0], &g_aWeapons[0][10]);
    EXPECT_STREQ(d.aszAttachNames[0], "t1");
    EXPECT_EQ(d.armour.nPercent, g_aArmour[0][0].nPercent);
    EXPECT_EQ(s.nHitPoints, CalcDesignCost(d.armour.nPercent, 40, 10));
    const int v = CalcSpecValue(&s, 40, 4);
    EXPECT_GT(v, 0);
    EXPECT_EQ(s.nPrice, v);
    EXPECT_EQ(s.nValueA, v);
    const int nSpeed = CalcDesignSpeed(d.pEngine, v, d.pChassis);
    EXPECT_EQ(s.ground.wSpeed, nSpeed);
    EXPECT_EQ(d.ground.wSpeed, nSpeed);
}

// Every moving kind holds fuel: a kind built from parts the engine value of its design, a
// built-in kind the standard tank. Without a capacity a unit never uses fuel, so an aircraft
// never goes home for it and no service has any to give.
TEST_F(ComponentDataTest, EveryMovingKindHoldsTheFuelItsBuildCharges)
{
    WriteLibrary(StarterMembers());
    ASSERT_TRUE(InitArmyData(0)) << GetArmyDataError();
    const struct {
        int32_t nType;
        int32_t nFuel;
    } aKinds[] = {
        {0x18A05, 30},    // the gunship: its design's engine value
        {0x18A03, 30},    // the fighter, which needs an airfield
        {0x203, 50},      // the repair truck, not built from parts
        {0x19A01, 200},   // the transport helicopter
    };
    for (const auto& k : aKinds) {
        const int i = FindPlayerSpecIndexByType(0, k.nType);
        ASSERT_GE(i, 0) << std::hex << k.nType;
        EXPECT_EQ(g_aUnitSpecs[0][i].nFuelCapacity, k.nFuel) << std::hex << k.nType;
        EXPECT_EQ(g_aUnitSpecs[0][i].nFuelCapacity, GetSpecFuelCapacity(&g_aUnitSpecs[0][i])) << std::hex << k.nType;
    }
}

// A moving unit's fuel use reads its engine's burn: a kind built from parts burns its engine
// part's figure, a built-in kind has no engine part and burns nothing beyond its weight. The
// starter aircraft are all built from parts.
TEST_F(ComponentDataTest, FuelUseReadsTheEnginePartOfAKindBuiltFromParts)
{
    WriteLibrary(StarterMembers());
    ASSERT_TRUE(InitArmyData(0)) << GetArmyDataError();
    const struct {
        int nPlayer;
        const char* pszKind;
        int nBurn;
    } aKinds[] = {
        {0, "Custom Tank", 72},             // a "V8 Petrol"
        {0, "Transport helicopter", 290},   // a "Super Jet"
        {1, "Transport helicopter", 290},   // the other model set's table holds the same engine
        {0, "Fighter", 110},                // a "Heavy Piston"
        {1, "Helicopter", 130},             // a "Light Jet"
        {0, "Medium tank", 0},              // built in, of the custom tank's type
    };
    for (const auto& k : aKinds)
        EXPECT_EQ(GetEngineConsumption(&Spec(k.nPlayer, k.pszKind)), k.nBurn)
            << "player " << k.nPlayer << " " << k.pszKind;
    EXPECT_EQ(GetEngineConsumption(nullptr), 0);

    // Every starter aircraft is built from parts, with an engine that burns fuel as it flies and
    // a tank for a few minutes of flight: a fighter or bomber passes 65 % of its tank, and turns
    // home, within three to six minutes of flight at its air speed (the charge of every 250 of
    // distance is a quarter of the engine's figure in hundredths, and a little for the weight).
    int nAircraft = 0;
    for (int i = 0; i < g_anUnitSpecCount[0]; ++i) {
        const UnitSpec& s = g_aUnitSpecs[0][i];
        // Aircraft, not the parachutist (a soldier).
        if ((s.nTypeCode & 0x10200) != 0x10200 || (s.nTypeCode & 0xC200) == 0xC200) continue;
        SCOPED_TRACE(s.pszName ? s.pszName : "?");
        ++nAircraft;
        EXPECT_EQ(s.nDesignKind, 5);
        const int nBurn = GetEngineConsumption(&s);
        EXPECT_GT(nBurn, 0);
        EXPECT_GT(s.nFuelCapacity, 0);
        ASSERT_GT(s.air.wSpeed, 0);
        if (s.nTypeCode == 0x18A03 || s.nTypeCode == 0x18A04) {
            const float fCharge = (float(nBurn) / 100.0f + float(s.nWeight) * 0.000025f) / 4.0f;
            const float fSeconds = 0.65f * float(s.nFuelCapacity) / fCharge * 250.0f / float(s.air.wSpeed);
            EXPECT_GT(fSeconds, 180.0f);
            EXPECT_LT(fSeconds, 360.0f);
        }
    }
    EXPECT_EQ(nAircraft, 7);
}

// The buildings that make units keep steel, ammunition and fuel as inputs: a store for each
// and a negative rate, so that they ask for deliveries. The airfield pays its aircraft's
// rounds and fuel from these stores: a new one holds some of both for its first services. The
// vehicle factory and the shipyard are born with their stores full, so that their first units
// (a base's fuel tankers among them, the only carriers of fuel) do not wait for deliveries.
TEST_F(ComponentDataTest, UnitMakingBuildingsTakeSteelAmmunitionAndFuel)
{
    WriteLibrary(StarterMembers());
    ASSERT_TRUE(InitArmyData(0)) << GetArmyDataError();
    const int32_t aTypes[] = {0x60102, 0x60103, 0x60104};
    const int aInputs[] = {RESOURCE_AMMO, RESOURCE_STEEL, RESOURCE_FUEL};
    for (int32_t nType : aTypes) {
        const int i = FindPlayerSpecIndexByType(0, nType);
        ASSERT_GE(i, 0) << std::hex << nType;
        const UnitSpec& spec = g_aUnitSpecs[0][i];
        for (int k : aInputs) {
            EXPECT_GT(spec.anTables[SPEC_CAPACITY][k], 0) << std::hex << nType << " resource " << std::dec << k;
            const int32_t nStore = nType != 0x60103 ? spec.anTables[SPEC_CAPACITY][k] : k != RESOURCE_STEEL ? 1000 : 0;
            EXPECT_EQ(spec.anTables[SPEC_INITIAL][k], nStore) << std::hex << nType << " resource " << std::dec << k;
            EXPECT_LT(spec.anTables[SPEC_RATE][k], 0) << std::hex << nType << " resource " << std::dec << k;
        }
    }
}

// The starter aircraft that needs an airfield and carries bombs drops them: its one weapon
// fires the bomb shell kind, with a few rounds.
TEST_F(ComponentDataTest, TheStarterBombingAircraftCarriesBombs)
{
    WriteLibrary(StarterMembers());
    ASSERT_TRUE(InitArmyData(0)) << GetArmyDataError();
    for (int p = 0; p < 2; ++p) {
        const int i = FindPlayerSpecIndexByType(p, 0x18A03);
        ASSERT_GE(i, 0);
        const UnitSpec& s = g_aUnitSpecs[p][i];
        ASSERT_EQ(s.nMountCount, 1);
        ASSERT_NE(s.aWeaponSlots[0].apShells[0], nullptr);
        EXPECT_EQ(s.aWeaponSlots[0].apShells[0]->nTypeCode, 0x60A) << "player " << p;
        EXPECT_GT(s.anAmmunition[0], 0);
    }
}

TEST_F(ComponentDataTest, KindsBuiltFromPartsMountATurretPerWeapon)
{
    WriteLibrary(StarterMembers());
    ASSERT_TRUE(InitArmyData(0)) << GetArmyDataError();
    const UnitSpec& s = Spec(1, "Custom Tank");
    ASSERT_NE(s.pPartRecord, nullptr);
    const UnitPartRecord& part = *s.pPartRecord;
    const DesignRecord& d = *s.pDesign;
    EXPECT_EQ(part.nTurretCount, 1);
    EXPECT_EQ(part.pModel, d.pChassis->pModel);
    EXPECT_EQ(part.nEngineKind, d.pEngine->nKind);
    EXPECT_STREQ(part.aszMountNames[0], "t1");
    ASSERT_NE(part.apMounts[0], nullptr);
    const MountRecord& mount = *part.apMounts[0];
    EXPECT_EQ(mount.pModel, d.apWeapons[0]->pModel);
    EXPECT_EQ(mount.nSlotValue, 10);
    EXPECT_EQ(mount.nHitPoints, s.nHitPoints);
    // The turret fires the slot's shell with the figures a tank's weapon has.
    EXPECT_EQ(mount.spec.nKind, s.aWeaponSlots[0].apShells[0]->nTypeCode);
    const DefaultWeaponFigures f = GetDefaultWeaponFigures(uint32_t(s.nTypeCode), 1.0f);
    EXPECT_EQ(mount.spec.dwReload, uint32_t(f.nReload));
    EXPECT_EQ(mount.spec.wRange, f.nRange);
    EXPECT_EQ(mount.spec.nDamage, 1);
    // Kinds not built from parts keep none.
    EXPECT_EQ(Spec(1, "Gun turret").pPartRecord, nullptr);
    // Each player's kind has its own record.
    EXPECT_NE(Spec(0, "Custom Tank").pPartRecord, s.pPartRecord);
}

TEST_F(ComponentDataTest, AmmunitionFollowsTheSettingAndADivisorBelowOneCountsAsOne)
{
    Members m = StarterMembers();
    std::vector<uint8_t>& rows = m["units1.dat"];
    const int nTank = RowOf("Light tank");
    const int nScout = RowOf("Scout car");
    const int nMedium = RowOf("Medium tank");
    ASSERT_GE(nTank, 0);
    PutF32(rows, size_t(nScout) * kDesignRowBytes + 460, 0.5f);
    PutF32(rows, size_t(nMedium) * kDesignRowBytes + 460, std::nanf(""));
    SetUnitSetting(&CGameSettings::m_nUnitAmmo, 11);  // 150 %
    WriteLibrary(m);
    ASSERT_TRUE(InitArmyData(0)) << GetArmyDataError();
    EXPECT_EQ(Spec(0, "Light tank").anAmmunition[0], 90);     // 60 rounds at 100 %
    EXPECT_EQ(Spec(0, "Scout car").anAmmunition[0], 32767);   // 400 x 100 x 1.5, kept within 16 bits
    EXPECT_EQ(Spec(0, "Medium tank").anAmmunition[0], 7500);  // 50 x 100 x 1.5
}

// Each damage of the library stops the load with a message naming it; nothing is left
// in the tables.
TEST_F(ComponentDataTest, DamagedLibrariesAreRefusedWhole)
{
    const size_t nRow = size_t(RowOf("Light tank")) * kDesignRowBytes;
    const size_t nDesign = size_t(RowOf("Custom Tank")) * kDesignRowBytes;
    const struct Case {
        const char* pszWhat;
        std::function<void(Members&)> damage;
        const char* pszError;
    } aCases[] = {
        {"no component file", [](Members& m) { m.erase("Weapon3.dat"); }, "no member \"Weapon3.dat\""},
        {"no country file", [](Members& m) { m.erase("country2.dat"); }, "no member \"country2.dat\""},
        {"no design rows", [](Members& m) { m.erase("units1.dat"); }, "no member \"units1.dat\""},
        {"component file cut short", [](Members& m) { m["Weapon1.dat"].resize(m["Weapon1.dat"].size() - 3); }, "ends inside a chassis"},
        {"component file too long", [](Members& m) { m["Weapon1.dat"].push_back(0); }, "bytes past"},
        {"negative string length", [](Members& m) { PutI32(m["Weapon1.dat"], 0, -1); }, "bad string length in a shell"},
        {"string past the member", [](Members& m) { PutI32(m["Weapon1.dat"], 0, 100000); }, "bad string length in a shell"},
        {"string longer than the file", [](Members& m) { PutI32(m["Weapon1.dat"], 0, 250); m["Weapon1.dat"].resize(200); }, "ends inside a shell"},
        {"eleven attachments",
         [](Members& m) {
             // The first chassis follows the 47th weapon; find its attachment count after
             // its name and kind.
             std::vector<uint8_t>& d = m["Weapon1.dat"];
             const std::string name = "Scout 1";
             for (size_t i = 0; i + 4 + name.size() < d.size(); ++i)
                 if (I32At(d, i) == int32_t(name.size()) && std::memcmp(&d[i + 4], name.data(), name.size()) == 0) {
                     PutI32(d, i + 4 + name.size() + 4, 11);
                     break;
                 }
         },
         "bad attachment count in a chassis"},
        {"country file short", [](Members& m) { m["country1.dat"].resize(2804); }, "is not 2808 bytes long"},
        {"design rows short", [](Members& m) { m["units1.dat"].resize(46399); }, "is not 46400 bytes long"},
        {"shell index past the table", [nRow](Members& m) { PutI32(m["units1.dat"], nRow + 56, 58); }, "names a shell outside"},
        {"six weapons", [nRow](Members& m) { PutI32(m["units1.dat"], nRow + 24, 6); }, "more than five weapons"},
        {"unterminated name", [nRow](Members& m) { std::memset(m["units1.dat"].data() + nRow + 264, 'x', 64); }, "without a terminator"},
        {"chassis past the table", [nDesign](Members& m) { PutI32(m["units1.dat"], nDesign + 48, 42); }, "names a chassis outside"},
        {"armour past the table", [nDesign](Members& m) { PutI32(m["units1.dat"], nDesign + 52, -1); }, "names an armour outside"},
        {"weapon past the table", [nDesign](Members& m) { PutI32(m["units1.dat"], nDesign + 96, 51); }, "names a weapon outside"},
    };
    for (const Case& c : aCases) {
        Members m = StarterMembers();
        c.damage(m);
        WriteLibrary(m);
        EXPECT_FALSE(InitArmyData(0)) << c.pszWhat;
        EXPECT_NE(std::string(GetArmyDataError()).find(c.pszError), std::string::npos)
            << c.pszWhat << ": " << GetArmyDataError();
        for (int p = 0; p < kMaxPlayers; ++p) {
            EXPECT_EQ(g_anUnitSpecCount[p], 0) << c.pszWhat;
            EXPECT_EQ(g_aShells[p][0].pszName, nullptr) << c.pszWhat;
        }
    }
    // A member whose bytes no longer match the library's checksum.
    WriteLibrary(StarterMembers());
    uint32_t dwOffset = 0;
    {
        CDataLibrary library;
        ASSERT_TRUE(library.Open(LibraryPath().c_str()));
        const int i = library.FindEntry("units1.dat");
        ASSERT_GE(i, 0);
        dwOffset = library.GetEntry(i)->m_dwOffset;
    }
    {
        std::fstream file(LibraryPath(), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(std::streamoff(dwOffset) + 100);
        file.put('\x7F');
    }
    EXPECT_FALSE(InitArmyData(0));
    EXPECT_NE(std::string(GetArmyDataError()).find("\"units1.dat\" is damaged"), std::string::npos) << GetArmyDataError();

    std::error_code ec;
    fs::remove(LibraryPath(), ec);
    EXPECT_FALSE(InitArmyData(0));
    EXPECT_NE(std::string(GetArmyDataError()).find("cannot open COMPNENT.QBL"), std::string::npos) << GetArmyDataError();
}

TEST_F(ComponentDataTest, SettingsScaleTheRecords)
{
    // "Unit.Weapon", "Unit.Fuel", "Unit.Armour" and "Unit.Ammo" as percentages.
    const struct {
        int v;
        int nPercent;
        int nAmmo;
    } aScales[] = {{0, 0, 0}, {1, 10, 10}, {9, 90, 90}, {10, 100, 100}, {11, 200, 150}, {20, 1100, 600}};
    for (const auto& c : aScales) {
        SetUnitSetting(&CGameSettings::m_nUnitWeapon, c.v);
        SetUnitSetting(&CGameSettings::m_nUnitFuel, c.v);
        SetUnitSetting(&CGameSettings::m_nUnitArmour, c.v);
        SetUnitSetting(&CGameSettings::m_nUnitAmmo, c.v);
        EXPECT_EQ(g_GameRules.GetWeaponPercent(), c.nPercent) << c.v;
        EXPECT_EQ(g_GameRules.GetFuelPercent(), c.nPercent) << c.v;
        EXPECT_EQ(g_GameRules.GetArmourPercent(), c.nPercent) << c.v;
        EXPECT_EQ(g_GameRules.GetAmmoPercent(), c.nAmmo) << c.v;
    }

    g_aShells[2][5].nDamage = 33;
    g_aEngines[2][3].nFuel = 77;
    g_aUnitSpecs[2][7].nHitPoints = 3301;
    g_aChassis[2][4].nAmmo1 = 40;
    g_aChassis[2][4].nAmmo2 = 41;
    g_aWeapons[2][49].nReload = 999;
    // At 100 % (and a speed factor of 1) nothing changes.
    ApplyFuelPercent(100);
    ApplyWeaponPercent(100);
    ApplyArmourPercent(100);
    ApplyAmmoPercent(100);
    ApplySpeedFactor(0.5f);
    EXPECT_EQ(g_aShells[2][5].nDamage, 33);
    EXPECT_EQ(g_aEngines[2][3].nFuel, 77);
    EXPECT_EQ(g_aUnitSpecs[2][7].nHitPoints, 3301);
    EXPECT_EQ(g_aWeapons[2][49].nReload, 999);
    // "Unit.Weapon" 11 doubles the strengths; values are truncated.
    SetUnitSetting(&CGameSettings::m_nUnitWeapon, 11);
    SetUnitSetting(&CGameSettings::m_nUnitFuel, 5);
    SetUnitSetting(&CGameSettings::m_nUnitArmour, 3);
    SetUnitSetting(&CGameSettings::m_nUnitAmmo, 11);
    CGameSettings settings = g_GameRules.GetSettings();
    settings.m_fSpeed = 1.5f;
    g_GameRules.SetSettings(settings);
    ApplySettingPercents();
    EXPECT_EQ(g_aShells[2][5].nDamage, 66);
    EXPECT_EQ(g_aEngines[2][3].nFuel, 38);
    EXPECT_EQ(g_aUnitSpecs[2][7].nHitPoints, 990);
    EXPECT_EQ(g_aChassis[2][4].nAmmo1, 60);
    EXPECT_EQ(g_aChassis[2][4].nAmmo2, 61);
    EXPECT_EQ(g_aWeapons[2][49].nReload, 1498);
}

TEST_F(ComponentDataTest, ClearingFreesOnlyWhatTheLoadMade)
{
    g_aUnitSpecs[0][0].pszName = "Lancer";
    ClearArmyData();
    EXPECT_EQ(g_aUnitSpecs[0][0].pszName, nullptr);
}

TEST(ComponentNames, Tables)
{
    EXPECT_EQ(GetEngineKindByName("Lg Piston"), 13);
    EXPECT_EQ(GetEngineKindByName("V8 Diesel"), 5);
    EXPECT_EQ(GetEngineKindByName("Super Turbine"), 25);
    EXPECT_EQ(GetEngineKindByName("v8 diesel"), -1);
    EXPECT_EQ(GetEngineKindByName(nullptr), -1);
    EXPECT_EQ(GetArmourIndexByName("Spaced Composite Laminate"), 4);
    EXPECT_EQ(GetArmourIndexByName("Wood"), -1);
    EXPECT_EQ(GetShellIndexByName("7.62mm"), 0);
    EXPECT_EQ(GetShellIndexByName("torpedo"), 41);
    EXPECT_EQ(GetShellIndexByName("30mm Explosive Tip"), 57);
    EXPECT_EQ(GetShellIndexByName("Torpedo"), -1);
    char sz[8] = "zzzzzzz";
    GetChassisName(41, sz, sizeof(sz));
    EXPECT_STREQ(sz, "Base 4");
    GetChassisName(13, sz, 5);
    EXPECT_STREQ(sz, "Heav");
    GetChassisName(42, sz, sizeof(sz));
    EXPECT_STREQ(sz, "");
}

} // namespace

namespace {

// A saved game's custom unit records for one player, as the saved-game writer lays them out.
struct SavedSpecsBuilder {
    std::vector<uint8_t> bytes;
    void I32(int32_t v) { for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint32_t(v) >> (8 * i))); }
    void I16(int16_t v) { bytes.push_back(uint8_t(v)); bytes.push_back(uint8_t(uint16_t(v) >> 8)); }
    void Movement(int32_t nSpeed) { I32(nSpeed); bytes.insert(bytes.end(), 14, 0); }
    // One record with a weapon, a slot of shells and a design of chassis, engine and weapon.
    void Record(const char* pszName, int nWeapon, int nShells, int nShell, int nChassis, int nDesignWeapons)
    {
        I32(0);
        I32(int32_t(std::strlen(pszName)));
        bytes.insert(bytes.end(), pszName, pszName + std::strlen(pszName));
        I32(0xAA01); I32(3); I32(4400); I32(1200); I32(40);
        I16(0);
        for (int i = 0; i < 33; ++i) I32(i);
        Movement(31); Movement(0); Movement(0);
        I32(0); I16(5); I32(1200); I16(1);
        I32(1); I32(nWeapon);
        I32(1000);
        for (int j = 0; j < 5; ++j) {
            I32(j == 0 ? nShells : 0);
            for (int k = 0; j == 0 && k < nShells; ++k) I32(nShell);
            I16(j == 0 ? 40 : 0);
        }
        I16(90);
        I32(1);
        I32(0xAA01); Movement(31); Movement(0); Movement(0);
        bytes.insert(bytes.end(), 68, 0);
        I16(0);
        I32(1); I32(nChassis);
        I32(200); I32(0);
        I32(1); I32(4);
        I16(int16_t(nDesignWeapons));
        for (int j = 0; j < nDesignWeapons; ++j) { I32(1); I32(nWeapon); }
        char names[121] = "t1";
        bytes.insert(bytes.end(), names, names + 121);
        I32(0);
        I16(5);
    }
};

TEST_F(ComponentDataTest, SavedCustomRecordsFollowTheLandMine)
{
    WriteLibrary(StarterMembers());
    ASSERT_TRUE(InitArmyData(0)) << GetArmyDataError();
    const int nMine = FindMineSpecIndex(0);
    ASSERT_GE(nMine, 0);
    const int nDesigns = g_anDesignRecordCount[0];
    SavedSpecsBuilder b;
    b.I32(2);
    b.Record("Raider", 10, 2, 27, 12, 1);
    b.Record("Warden", 3, 1, 0, 5, 1);
    b.bytes.push_back(0xEE);  // what the saved game holds next
    size_t nUsed = 0;
    std::string error;
    ASSERT_TRUE(ReadSavedSpecs(0, b.bytes.data(), b.bytes.size(), &nUsed, &error)) << error;
    EXPECT_EQ(nUsed, b.bytes.size() - 1);
    EXPECT_EQ(g_anUnitSpecCount[0], nMine + 3);
    const UnitSpec& s = g_aUnitSpecs[0][nMine + 1];
    EXPECT_STREQ(s.pszName, "Raider");
    EXPECT_EQ(s.nIndex, nMine + 1);
    EXPECT_EQ(s.nHitPoints, 4400);
    EXPECT_EQ(s.anTables[1][2], 7);  // interleaved: entry 2 of the second table
    EXPECT_EQ(s.ground.wSpeed, 31);
    EXPECT_EQ(s.apWeapons[0], &g_aWeapons[0][10]);
    EXPECT_EQ(s.aWeaponSlots[0].nShells, 2);
    EXPECT_EQ(s.aWeaponSlots[0].apShells[1], &g_aShells[0][27]);
    EXPECT_EQ(s.anAmmunition[0], 40);
    EXPECT_EQ(s.nTurnRate, 90);
    ASSERT_NE(s.pDesign, nullptr);
    EXPECT_EQ(s.pDesign->pChassis, &g_aChassis[0][12]);
    EXPECT_EQ(s.pDesign->pEngine, &g_aEngines[0][4]);
    EXPECT_STREQ(s.pDesign->aszAttachNames[0], "t1");
    EXPECT_EQ(g_anDesignRecordCount[0], nDesigns + 2);
    EXPECT_STREQ(g_aUnitSpecs[0][nMine + 2].pszName, "Warden");
}

TEST_F(ComponentDataTest, DamagedSavedRecordsAreRefused)
{
    WriteLibrary(StarterMembers());
    ASSERT_TRUE(InitArmyData(0)) << GetArmyDataError();
    const struct Case {
        const char* pszWhat;
        int32_t nCount;
        int nWeapon, nShells, nShell, nChassis, nDesignWeapons;
        size_t nCut;
        const char* pszError;
    } aCases[] = {
        {"a weapon past the table", 1, 51, 1, 0, 5, 1, 0, "index outside the table"},
        {"six shells in a slot", 1, 3, 6, 0, 5, 1, 0, "bad shell count"},
        {"a shell past the table", 1, 3, 1, 58, 5, 1, 0, "index outside the table"},
        {"a chassis past the table", 1, 3, 1, 0, 42, 1, 0, "index outside the table"},
        {"eleven design weapons", 1, 3, 1, 0, 5, 11, 0, "bad weapon count"},
        {"more records than the table holds", 200, 3, 1, 0, 5, 1, 0, "bad count"},
        {"a negative count", -1, 3, 1, 0, 5, 1, 0, "bad count"},
        {"cut short", 1, 3, 1, 0, 5, 1, 9, "ends inside"},
    };
    for (const Case& c : aCases) {
        SavedSpecsBuilder b;
        b.I32(c.nCount);
        b.Record("Raider", c.nWeapon, c.nShells, c.nShell, c.nChassis, c.nDesignWeapons);
        b.bytes.resize(b.bytes.size() - c.nCut);
        std::string error;
        EXPECT_FALSE(ReadSavedSpecs(0, b.bytes.data(), b.bytes.size(), nullptr, &error)) << c.pszWhat;
        EXPECT_NE(error.find(c.pszError), std::string::npos) << c.pszWhat << ": " << error;
    }
    g_anUnitSpecCount[1] = 0;
    std::string error;
    const uint8_t abNone[4] = {};
    EXPECT_FALSE(ReadSavedSpecs(1, abNone, sizeof(abNone), nullptr, &error));
    EXPECT_NE(error.find("no land mine"), std::string::npos) << error;
}

} // namespace

