// The starter data's preferences: "AI.QBL" made from data/ai/aiprefs.txt holds a block for
// every country, and every template of every block resolves for every starter army (the
// four model sets with each of the 32 countries), recipes included. The starter component
// data carries the deployable turrets the computer players choose by the shells they fire.
#include "PrefsTestWorld.h"

#include "AIPrefSource.h"
#include "ComponentTables.h"
#include "DataLibrary.h"
#include "EngineConfig.h"
#include "ToolFiles.h"
#include "ai/CompPlayer.h"
#include "match/GameRules.h"
#include "match/LoadScreen.h"
#include "match/MatchStart.h"
#include "match/Player.h"
#include "win/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The tables are found relative to the test directory fixed at build time, two levels up and into
// data, so the working directory of the run does not matter.
const fs::path kDataSources = fs::path(KV_AI_TEST_DIR) / ".." / ".." / "data";

using Members = std::map<std::string, std::vector<uint8_t>>;

// Compiles the component text tables in memory: 4 weapon files, 32 country files and units1, so 37
// members keyed by their name in the library. EXPECT rather than ASSERT is needed because the
// function returns a value. After a failure it therefore carries on, and the entry made by m[...]
// stays in the map.
Members ComponentMembers()
{
    Members m;
    std::string text, error;
    for (int i = 1; i <= 4; ++i) {
        const std::string stem = "Weapon" + std::to_string(i);
        EXPECT_TRUE(kvtool::ReadWholeFile(kDataSources / "components" / (stem + ".tab"), text));
        EXPECT_TRUE(compmake::BuildComponentFile(text, &m[stem + ".dat"], &error)) << error;
    }
    for (int i = 1; i <= 32; ++i) {
        const std::string stem = "country" + std::to_string(i);
        EXPECT_TRUE(kvtool::ReadWholeFile(kDataSources / "components" / (stem + ".tab"), text));
        EXPECT_TRUE(compmake::BuildCountryFile(text, &m[stem + ".dat"], &error)) << error;
    }
    EXPECT_TRUE(kvtool::ReadWholeFile(kDataSources / "components" / "units1.tab", text));
    EXPECT_TRUE(compmake::BuildDesignRows(text, &m["units1.dat"], &error)) << error;
    return m;
}

// One source text yields the members of all countries in a single call, so an error in any profile
// or country line shows up here, with the maker's message.
Members PrefMembers()
{
    Members m;
    std::string text, error;
    EXPECT_TRUE(kvtool::ReadWholeFile(kDataSources / "ai" / "aiprefs.txt", text));
    EXPECT_TRUE(aiprefmake::BuildPrefMembers(text, &m, &error)) << error;
    return m;
}

// Runs the loaders against libraries written to a temporary data folder. The tests write
// COMPNENT.QBL first, then set each player's model set and country, and only then call
// InitArmyData, which builds the armies from them.
class AIPrefsStarter : public PrefsTestWorld {
protected:
    fs::path m_folder;
    int m_nHumans = 0, m_nComputers = 0;
    void SetUp() override
    {
        PrefsTestWorld::SetUp();
        ClearArmyData();
        EnableLoadScreen(false);
        // mkdtemp replaces the six X in place, so the name must be a writable array and not a
        // pointer to a literal.
        char szFolder[] = "/tmp/kvaistarter-XXXXXX";
        ASSERT_NE(mkdtemp(szFolder), nullptr);
        m_folder = szFolder;
        PlatformSetFoldersForTest(m_folder.string(), std::string());
        g_GameRules.Reset();
        // The settings are a copy: the changed play style takes effect only once SetSettings hands
        // it back.
        CGameSettings settings = g_GameRules.GetSettings();
        settings.m_nPlayStyle = 1;   // not Skirmish: deployables and buildings are fielded
        g_GameRules.SetSettings(settings);
        // The player counts are globals shared with other tests. They are kept here before being
        // overwritten, so that TearDown can put them back.
        m_nHumans = g_nHumanPlayers;
        m_nComputers = g_nComputerPlayers;
        // One human and seven computer players make up the eight armies of a load.
        g_nHumanPlayers = 1;
        g_nComputerPlayers = 7;
    }
    void TearDown() override
    {
        EnableLoadScreen(true);
        g_GameRules.Reset();
        g_nHumanPlayers = m_nHumans;
        g_nComputerPlayers = m_nComputers;
        for (CPlayer& p : g_aPlayers) p.m_nModels = p.m_nCountry = 0;
        // With an error_code, a folder that cannot be removed does not throw out of TearDown, and
        // the base class is still torn down.
        std::error_code ec;
        fs::remove_all(m_folder, ec);
        PrefsTestWorld::TearDown();
    }
    // Packs the members into one library in the data folder, in the order of the map, which is
    // sorted by name. An ASSERT that fails in here leaves only this helper; the calling test goes
    // on.
    void WriteLibrary(const char* pszName, const Members& members)
    {
        char szData[260];
        GetDataFolder(szData);
        // The folder comes back with backslashes, which are ordinary name characters to
        // std::filesystem here. Without the change the whole path would be taken for a single file
        // name.
        std::string s = szData;
        for (char& c : s)
            if (c == '\\') c = '/';
        const fs::path path = fs::path(s) / pszName;
        // The temporary folder starts out empty, so the data folder must be made first; for the
        // second library it is already there, which is no error.
        fs::create_directories(path.parent_path());
        std::vector<DataLibraryMember> list;
        for (const auto& [name, data] : members) list.push_back({name, data});
        std::string error;
        ASSERT_TRUE(WriteDataLibrary(path.c_str(), std::move(list), &error)) << error;
    }
};

TEST_F(AIPrefsStarter, EveryCountrysBlockResolvesForEveryStarterArmy)
{
    const Members prefs = PrefMembers();
    // A count of 32 together with the 32 names below means there is no member besides the expected
    // ones.
    ASSERT_EQ(prefs.size(), 32u);
    for (int c = 1; c <= 32; ++c) ASSERT_TRUE(prefs.count("AIPref" + std::to_string(c) + ".dat")) << c;
    WriteLibrary("COMPNENT.QBL", ComponentMembers());
    WriteLibrary("AI.QBL", prefs);
    // Four loads of eight armies: every country once, each model set eight times.
    for (int nLoad = 0; nLoad < 4; ++nLoad) {
        for (int p = 0; p < kMaxPlayers; ++p) {
            // The model set moves on by one with each load, so a player's set changes: player 3
            // has set 4 in load 0 and set 1 in load 1. Countries run on without a gap, up to 1 + 8
            // * 3 + 7 = 32 for the last player of the last load.
            g_aPlayers[p].m_nModels = 1 + (p + nLoad) % 4;
            g_aPlayers[p].m_nCountry = 1 + 8 * nLoad + p;
        }
        ASSERT_TRUE(InitArmyData(0)) << GetArmyDataError();
        for (int p = 0; p < kMaxPlayers; ++p) {
            const int nCountry = g_aPlayers[p].m_nCountry;
            CCompPlayer player(p);
            // Load picks the member by country, so the country must be set before it. Both values
            // are set again afterwards, so PrepareUnitTemplates sees them whatever Load leaves
            // there.
            player.m_Prefs.m_nCountry = nCountry;
            player.m_Prefs.m_nPlayer = p;
            // Emptied for each player, so that a trace reported below belongs to this country's
            // load or template preparation and not to an earlier one.
            Traces().clear();
            player.m_Prefs.Load();
            player.m_Prefs.m_nCountry = nCountry;
            player.m_Prefs.m_nPlayer = p;
            // Taken after InitArmyData and before the templates are prepared, so the difference is
            // what this one player's recipes add.
            const int nSpecsBefore = g_anUnitSpecCount[p];
            player.PrepareUnitTemplates();
            EXPECT_TRUE(Traces().empty()) << "country " << nCountry << ": " << (Traces().empty() ? "" : Traces()[0]);
            int nRecipes = 0;
            for (int d = 0; d < kAIDomainCount; ++d) {
                const CAIPrefsDomain& domain = player.m_Prefs.m_aDomains[d];
                EXPECT_GT(domain.m_nWeight, 0) << "country " << nCountry << " domain " << d;
                EXPECT_EQ(domain.m_aTemplates[0].m_dwTypeCode, 0x8801) << "country " << nCountry << " domain " << d;
                const int32_t nGuard = domain.m_aTemplates[2].m_dwTypeCode;
                EXPECT_TRUE(nGuard >= 0xCA01 && nGuard <= 0xCA05) << "country " << nCountry << " domain " << d;
                for (int t = 0; t < kAITemplateCount; ++t) {
                    const CAIUnitTemplate& tpl = domain.m_aTemplates[t];
                    // These two are ASSERTs because the spec number is an index into g_aUnitSpecs
                    // just below; a negative or too large one would read outside the player's
                    // filled entries.
                    ASSERT_GE(tpl.m_nSpec, 0) << "country " << nCountry << " model set " << g_aPlayers[p].m_nModels
                                              << " domain " << d << " template " << t;
                    ASSERT_LT(tpl.m_nSpec, g_anUnitSpecCount[p]);
                    EXPECT_EQ(g_aUnitSpecs[p][tpl.m_nSpec].nTypeCode, tpl.m_dwTypeCode)
                        << "country " << nCountry << " domain " << d << " template " << t;
                    if (tpl.IsRecipe()) ++nRecipes;
                }
            }
            // Without at least one recipe the count check that follows would hold even if recipes
            // were never turned into specs.
            EXPECT_GT(nRecipes, 0);
            // Each recipe template must add exactly one spec, and templates that name an existing
            // design add none.
            EXPECT_EQ(g_anUnitSpecCount[p], nSpecsBefore + nRecipes) << "country " << nCountry;
        }
    }
}

// The deployable turrets of category 5 the turret choice looks for, by the kind of shell
// their weapon fires.
TEST_F(AIPrefsStarter, StarterArmiesCarryTheDeployableTurrets)
{
    // Only the component data is needed: this test looks at the armies themselves and loads no
    // preferences.
    WriteLibrary("COMPNENT.QBL", ComponentMembers());
    for (int p = 0; p < kMaxPlayers; ++p) {
        // Players 0 to 7 get model sets 1, 2, 3, 4, 1, 2, 3, 4 and countries 1 to 8.
        g_aPlayers[p].m_nModels = 1 + p % 4;
        g_aPlayers[p].m_nCountry = 1 + p;
    }
    ASSERT_TRUE(InitArmyData(0)) << GetArmyDataError();
    for (int p = 0; p < kMaxPlayers; ++p)
        for (int32_t nShellKind : {1538, 1543, 1547}) {
            int nFound = -1;
            // The outer loop ends at the first spec that fits. The inner one has no break, but a
            // further fitting slot only stores the same i again.
            for (int i = 0; i < g_anUnitSpecCount[p] && nFound < 0; ++i) {
                const UnitSpec& s = g_aUnitSpecs[p][i];
                if (s.nTypeCode != 0x8801 || s.nCategory != 5) continue;
                // A slot counts only by its first shell, and only if the weapon of the same index
                // exists too. The null test on the shell must come before its type code is read.
                for (int j = 0; j < s.nWeaponCount; ++j)
                    if (s.aWeaponSlots[j].apShells[0] && s.aWeaponSlots[j].apShells[0]->nTypeCode == nShellKind &&
                        s.apWeapons[j])
                        nFound = i;
            }
            EXPECT_GE(nFound, 0) << "player " << p << " shell kind " << nShellKind;
        }
}

} // namespace

namespace {

// The source maker refuses what would make a block the computer player cannot use.
TEST(AIPrefSource, BadSourcesAreRefusedWithTheLine)
{
    // Complete except for its country line, which each case adds as needed. Template lines
    // appended to it fall into the last domain, air. Cases that need a broken domain line or too
    // few domains spell out their own text.
    const std::string good = "profile p\ndomain ground weight=1\ntemplate 0 type=0x8801\n"
                             "domain sea weight=1\ndomain air weight=1\n";
    const struct {
        const char* pszWhat;
        std::string text;
        // A part of the expected message, enough to show that the source was refused for this
        // reason and not for another.
        const char* pszError;
    } cases[] = {
        {"a country without a profile", good + "country 1-31 p\n", "country 32 has no profile"},
        {"a domain weight of 0", "profile p\ndomain ground weight=0\n", "line 2"},
        {"a missing domain", "profile p\ndomain ground weight=1\ncountry 1-32 p\n", "no sea domain"},
        {"an unknown key", good + "template 3 colour=2 type=1\ncountry 1-32 p\n", "unknown key"},
        {"a chassis outside the table", good + "template 3 chassis=42 type=1\ncountry 1-32 p\n", "chassis 42"},
        {"a part slot outside the table", good + "template 3 chassis=1 t1=51 type=1\ncountry 1-32 p\n", "t1 51"},
        {"a tank without an engine", good + "template 3 chassis=1 type=0xAA01\ncountry 1-32 p\n", "without an engine"},
        {"a group size of 0", good + "template 3 type=1 group=0\ncountry 1-32 p\n", "group 0"},
        {"template 18", good + "template 18 type=1\n", "0..17"},
        {"a country twice", good + "country 1-32 p\ncountry 5 p\n", "country 5 is given twice"},
        {"an unknown profile", good + "country 1-32 q\n", "names no profile"},
    };
    for (const auto& c : cases) {
        Members m;
        // A fresh string for each case, so that the search below cannot match the message of the
        // case before.
        std::string error;
        EXPECT_FALSE(aiprefmake::BuildPrefMembers(c.text, &m, &error)) << c.pszWhat;
        EXPECT_NE(error.find(c.pszError), std::string::npos) << c.pszWhat << ": " << error;
    }
    // The counterpart to the refusals: the same base text with a full country line is accepted, so
    // it was the changed line that made each case fail.
    Members m;
    std::string error;
    ASSERT_TRUE(aiprefmake::BuildPrefMembers(good + "country 1-32 p\n", &m, &error)) << error;
    EXPECT_EQ(m.size(), 32u);
}

} // namespace
