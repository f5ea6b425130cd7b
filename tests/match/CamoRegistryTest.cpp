// The camouflage and insignia lists of the settings file: lookups by name (normalised),
// by id and by position, the colour schemes, and the plain-name check every per-match file
// name passes.

#include "setup/Camouflage.h"


#include "win/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// The camouflage and insignia lookups are run against a small settings file that the tests write
// themselves. SetUp makes a private folder tree and points the platform at it, WriteIni puts the
// file where the lookups read it, and the test then asks by name, id or position. Positions count
// from 1, and an id is a separate number inside the entry. A failed lookup gives -1 for numbers
// and, in most cases here, null for names. The tests of pure name rules and colours write no file.
class CamoRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the name keeps test programs that run at the same time out of each
        // other's files.
        m_folder = std::filesystem::temp_directory_path() / ("kvcamo-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder / "game" / "data");
        std::filesystem::create_directories(m_folder / "user");
        PlatformSetFoldersForTest((m_folder / "game").string(), (m_folder / "user").string());
    }
    void TearDown() override
    {
        // With an error code, remove_all reports a failure there instead of throwing out of
        // TearDown.
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }
    void WriteIni(const std::string& text)
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the first lookup opens it.
        std::ofstream(m_folder / "game" / "data" / "KOLVANE.INI") << text;
    }
    std::filesystem::path m_folder;
};

// The second camouflage has id 3, not 2, so a lookup that mixes up position and id is caught.
const char* const kTwoCamos = "[Camos]\nNum=2\nc1=1,01chas11.bmp\nc2=3,02chas11.bmp\n"
                              "[Insignias]\nNum=2\ni1=star.bmp\ni2=eagle.bmp\n";

TEST_F(CamoRegistryTest, LookupsByNameNormaliseChassisNames)
{
    WriteIni(kTwoCamos);
    struct Case {
        const char* pszName;
        int nIndex, nId, nIdExact;
    } cases[] = {
        {"02chas43.bmp", 2, 3, 3},   // set and variant digits count as '1'
        {"02CHAS11.BMP", 2, 3, -1},  // case counts only for the exact lookup
        {"01chas11.bmp", 1, 1, 1},
        {"03chas11.bmp", -1, -1, -1},
        {"0A1B2C3D.bmp", -1, -1, -1},
        {nullptr, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName ? c.pszName : "(null)");
        // "02chas43.bmp" is compared as "02chas11.bmp", which is entry 2 with id 3. Digits before
        // "chas" are kept, so "03chas11.bmp" finds nothing even though an id 3 exists.
        EXPECT_EQ(GetCamoIndex(c.pszName), c.nIndex);
        EXPECT_EQ(GetCamoId(c.pszName), c.nId);
        EXPECT_EQ(GetCamoIdExact(c.pszName), c.nIdExact);
    }
    EXPECT_EQ(GetCamoCount(), 2);
}

TEST_F(CamoRegistryTest, LookupsByIdAndPosition)
{
    WriteIni(kTwoCamos);
    EXPECT_EQ(GetCamoIndexById(3), 2);
    // 2 is a valid position but nobody's id, so it must not be found.
    EXPECT_EQ(GetCamoIndexById(2), -1);
    ASSERT_NE(GetCamoNameById(3), nullptr);
    EXPECT_STREQ(GetCamoNameById(3), "02chas11.bmp");
    EXPECT_EQ(GetCamoNameById(2), nullptr);
    ASSERT_NE(GetCamoNameByIndex(2), nullptr);
    EXPECT_STREQ(GetCamoNameByIndex(2), "02chas11.bmp");
    EXPECT_EQ(GetCamoNameByIndex(3), nullptr);
}

TEST_F(CamoRegistryTest, BrokenEntriesAreSkipped)
{
    // An entry that does not parse matches nothing; a missing one reads as "~".
    WriteIni("[Camos]\nNum=4\nc1=garbage\nc3=5,05chas11.bmp\nc4=6,05chas11.bmp\n");
    // Broken and missing entries still use up their position: the first usable entry is c3, so the
    // answer is 3 and not 1.
    EXPECT_EQ(GetCamoIndex("05chas11.bmp"), 3);
    EXPECT_EQ(GetCamoId("05chas21.bmp"), 5);   // the first of two equal names wins
    // The second of the equal names is hidden from lookups by name but can still be reached by its
    // id.
    EXPECT_EQ(GetCamoIndexById(6), 4);
    EXPECT_EQ(GetCamoNameByIndex(1), nullptr);
    EXPECT_EQ(GetCamoNameByIndex(2), nullptr);
}

TEST_F(CamoRegistryTest, MissingSectionsCountNothing)
{
    // The file exists and can be read but has neither list, which must act like two empty lists.
    WriteIni("[Sounds]\nSFXVol=100\n");
    EXPECT_EQ(GetCamoCount(), 0);
    EXPECT_EQ(GetInsigniaCount(), 0);
    EXPECT_EQ(GetCamoIndex("01chas11.bmp"), -1);
    EXPECT_EQ(GetCamoNameById(1), nullptr);
    EXPECT_EQ(GetInsigniaName(1), nullptr);
}

TEST_F(CamoRegistryTest, Insignias)
{
    WriteIni(kTwoCamos);
    EXPECT_EQ(GetInsigniaIndex("EAGLE.bmp"), 2);
    EXPECT_EQ(GetInsigniaIndex("owl.bmp"), -1);
    EXPECT_EQ(GetInsigniaIndex(nullptr), -1);
    EXPECT_STREQ(GetInsigniaName(1), "star.bmp");
    EXPECT_EQ(GetInsigniaName(3), nullptr);
    // Position 0 has no entry and reads as "~", while a position past the count gives null. A null
    // check alone therefore does not catch 0.
    EXPECT_STREQ(GetInsigniaName(0), "~");
}

TEST_F(CamoRegistryTest, ColourSchemes)
{
    const struct {
        int nId;
        uint32_t dwColour;
    } cases[] = {{0, 0}, {1, 0x0000A4}, {3, 0x008000}, {8, 0x4A4A4A}, {9, 0}, {-1, 0}};
    // Ids on either side of 1 to 8, here 0, 9 and -1, get colour 0.
    for (const auto& c : cases) EXPECT_EQ(GetCamoColor(c.nId), c.dwColour) << c.nId;
}

TEST_F(CamoRegistryTest, ChassisNamesAndNormalising)
{
    EXPECT_TRUE(IsChassisTextureName("07CHAS24.bmp"));
    EXPECT_FALSE(IsChassisTextureName("chas0111.bmp"));
    EXPECT_FALSE(IsChassisTextureName(""));
    EXPECT_FALSE(IsChassisTextureName(nullptr));
    // Only the two digits behind "chas" become 1; the leading 07 stays. A name of another shape
    // comes back unchanged.
    EXPECT_STREQ(NormaliseCamoName("07chas43.bmp"), "07chas11.bmp");
    EXPECT_STREQ(NormaliseCamoName("0A1B2C3D.bmp"), "0A1B2C3D.bmp");
}

TEST_F(CamoRegistryTest, PlainFileNames)
{
    // A plain name has no folder, drive or double dot, has something before its extension and is
    // short: 12 characters pass and 16 do not. Case does not matter in the extension.
    const struct {
        const char* pszName;
        bool bPlain;
    } cases[] = {
        {"07chas11.bmp", true}, {"STAR.BMP", true},        {"../x.bmp", false},   {"a/b.bmp", false},
        {"a\\b.bmp", false},    {"c:x.bmp", false},        {"..bmp", false},      {"x.txt", false},
        {".bmp", false},        {"", false},               {nullptr, false},      {"toolongname1.bmp", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsPlainFileName(c.pszName, ".bmp"), c.bPlain) << (c.pszName ? c.pszName : "(null)");
}

TEST_F(CamoRegistryTest, TheMatchStartAsksTheRegistry)
{
    WriteIni(kTwoCamos);
    // Camouflage is asked for by id but insignia by position, so the two numbers are not
    // interchangeable.
    EXPECT_STREQ(GetCamoNameById(1), "01chas11.bmp");
    EXPECT_STREQ(GetInsigniaName(2), "eagle.bmp");
    EXPECT_EQ(GetInsigniaName(3), nullptr);
}

} // namespace
