// The starter data's camouflage and insignia: every pattern the settings file lists has its
// vehicle and building textures for each model set at the four texture levels, every listed
// insignia is a 24 x 24 texture, the armies' models are in the models library, and a match
// with the starter textures writes the per-player texture files by their plain names.

#define KV_GUI_TEST_DIR KV_MATCH_TEST_DIR
#include "../gui/GuiTestSupport.h"

#include "match/GameSetup.h"
#include "match/Player.h"
#include "match/PlayerModels.h"
#include "setup/Camouflage.h"

#include "ProgramRunner.h"

namespace {

class CamoStarterTest : public guitest::GuiTest {
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        std::filesystem::copy_file(GameFolder() / "data" / "KOLVANE.INI", DataPath("KOLVANE.INI"));
        ASSERT_EQ(g_TextureLibrary.Open((GameFolder() / "textures.QBL").c_str()), 1);
        ASSERT_EQ(g_ModelsLibrary.Open((GameFolder() / "models.QBL").c_str()), 1);
        m_nReadFromLibrary = g_EngineConfig.ReadFromLibrary;
        g_EngineConfig.ReadFromLibrary = 1;
    }
    void TearDown() override
    {
        CleanupCreatedTextures();
        g_TextureLibrary.Close();
        g_ModelsLibrary.Close();
        // The next test reads its files as it found them (a display set up with the libraries
        // closed finds no cursor pictures).
        g_EngineConfig.ReadFromLibrary = m_nReadFromLibrary;
        ResetPlayers();
        g_GameSetup.Reset();
        GuiTest::TearDown();
    }
    // Width and height of a texture of the library; 0 x 0 when it is not there.
    static std::pair<LONG, LONG> TextureSize(const std::string& name)
    {
        LONG w = 0, h = 0;
        if (const void* p = g_TextureLibrary.ReadMember(name.c_str())) {
            CBitmapMemoryStream stream(p, g_TextureLibrary.GetCurrentSize());
            ReadBitmapSize(stream, &w, &h);
        }
        return {w, h};
    }
    decltype(g_EngineConfig.ReadFromLibrary) m_nReadFromLibrary = 0;
};

TEST_F(CamoStarterTest, EveryListedPatternHasItsTexturesAtEveryLevel)
{
    // More than the 32 standard patterns; the first of each colour scheme leads the list.
    ASSERT_GT(GetCamoCount(), 32);
    for (int nId = 1; nId <= 8; ++nId) EXPECT_EQ(GetCamoIndexById(nId), nId);
    for (int nEntry = 1; nEntry <= GetCamoCount(); ++nEntry) {
        const char* pszEntry = GetCamoNameByIndex(nEntry);
        ASSERT_NE(pszEntry, nullptr) << nEntry;
        const std::string name = pszEntry;
        EXPECT_EQ(GetCamoId(name.c_str()), (nEntry - 1) % 8 + 1) << name;
        const int nNumber = std::atoi(name.c_str());
        EXPECT_EQ(nNumber, nEntry) << name;
        for (int s = 1; s <= 4; ++s)
            for (int L = 1; L <= 4; ++L) {
                const LONG n = 512 >> L;
                for (const char* pszFormat : {"%02dchas%d%d.bmp", "%02dbld%d%d.bmp"}) {
                    char szTexture[16];
                    std::snprintf(szTexture, sizeof szTexture, pszFormat, nNumber, s, L);
                    EXPECT_EQ(TextureSize(szTexture), std::make_pair(n, n)) << szTexture;
                }
            }
    }
}

TEST_F(CamoStarterTest, EveryListedInsigniaIs24By24)
{
    ASSERT_GT(GetInsigniaCount(), 32);
    for (int i = 1; i <= GetInsigniaCount(); ++i) {
        const std::string name = GetInsigniaName(i);
        EXPECT_TRUE(IsPlainFileName(name.c_str(), ".bmp")) << name;
        EXPECT_EQ(TextureSize(name), std::make_pair(LONG(24), LONG(24))) << name;
        // The large form of the results screen and the player set-up.
        EXPECT_EQ(TextureSize("b" + name), std::make_pair(LONG(48), LONG(48))) << name;
    }
}

TEST_F(CamoStarterTest, TheArmiesModelsAreInTheModelsLibrary)
{
    std::vector<std::string> names = {"1ammo", "1steel", "1phosnit", "1iron_ore", "1coal", "paras", "0mine",
                                      "1manm16", "1manrocket", "1manflame", "1mansniper"};
    for (int s = 1; s <= 4; ++s)
        for (const char* pszName : {"door_closed", "door_opening", "door_side_closed", "door_side_opending", "repturret",
                                    "repmuzzle", "Mine", "radar", "plane", "depotB"})
            names.push_back(std::to_string(s) + pszName);
    for (const std::string& name : names) EXPECT_GE(g_ModelsLibrary.FindEntry((name + ".a3d").c_str()), 0) << name;
}

TEST_F(CamoStarterTest, ASeventhCamouflageWritesItsTexturesByPlainNames)
{
    g_GameSetup.m_nHumans = 1;
    g_EngineConfig.TextureResolution = 0;
    CPlayer& p = g_aPlayers[0];
    p.m_nCamouflage = 7;
    p.m_nModels = 1;
    std::snprintf(p.m_szCamoFile, sizeof p.m_szCamoFile, "%s", GetCamoNameById(7));
    std::snprintf(p.m_szInsigniaFile, sizeof p.m_szInsigniaFile, "%s", GetInsigniaName(1));
    BuildPlayerTextures();
    ASSERT_NE(g_CreatedTextures[0], nullptr);
    ASSERT_NE(g_CreatedTextures[1], nullptr);
    const std::string vehicle = g_CreatedTextures[0], building = g_CreatedTextures[1];
    EXPECT_EQ(vehicle.substr(vehicle.size() - 13), "\\07chas11.bmp");
    EXPECT_EQ(building.substr(building.size() - 12), "\\07bld11.bmp");
    EXPECT_TRUE(std::filesystem::exists(DataPath("07chas11.bmp")));
    EXPECT_TRUE(std::filesystem::exists(DataPath("07bld11.bmp")));
    CleanupCreatedTextures();
    EXPECT_FALSE(std::filesystem::exists(DataPath("07chas11.bmp")));
    EXPECT_FALSE(std::filesystem::exists(DataPath("07bld11.bmp")));
}

} // namespace
