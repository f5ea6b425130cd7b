// Settings profiles in the program's settings file: reading, writing, the Skirmish rule,
// the profile look-up and the refusal of bad values.
#include "setup/GameSettings.h"

#include "EngineConfig.h"
#include "win/platform.h"
#include "win/windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Checks how settings profiles travel between a CGameSettings record and sections of an INI file.
// The fixture gives each test its own temporary game folder and points the platform layer at it,
// so look-ups that take no path find the same file that the tests write through m_ini. Tests
// either save a record and load it back, or write section text by hand and inspect the record and
// the error text after the load. Records are compared through their serialized bytes, which shows
// that a refused load left them unchanged.
class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so this must be a writable array and not
        // a pointer to a literal.
        char tmpl[] = "/tmp/kvprofileXXXXXX";
        m_dir = mkdtemp(tmpl);
        std::filesystem::create_directories(m_dir + "/game/data");
        // The current folders must be read before they are redirected, since TearDown puts these
        // values back.
        m_oldGame = PlatformGameFolder();
        m_oldUser = PlatformUserFolder();
        PlatformSetFoldersForTest(m_dir + "/game", m_dir + "/user");
        m_ini = m_dir + "/game/data/KOLVANE.INI";
    }
    void TearDown() override
    {
        // The folders outlive the fixture object, so without this later tests in the same process
        // would look in a deleted directory.
        PlatformSetFoldersForTest(m_oldGame, m_oldUser);
        std::filesystem::remove_all(m_dir);
    }

    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // load follows. Opening truncates the file, so no section from an earlier case survives.
    void WriteIni(const std::string& text) const { std::ofstream(m_ini) << text; }

    std::string m_dir, m_oldGame, m_oldUser, m_ini;
};

bool SameKeyedFields(const CGameSettings& a, const CGameSettings& b)
{
    uint8_t ab[kGameSettingsSize], bb[kGameSettingsSize];
    a.Write(ab);
    b.Write(bb);
    return std::memcmp(ab, bb, sizeof ab) == 0;
}

TEST_F(ProfileTest, IniPathIsTheDataFolderSettingsFile)
{
    char sz[MAX_PATH];
    std::string host;
    ASSERT_TRUE(PlatformMapPath(GetIniPathInto(sz), &host));
    EXPECT_EQ(std::filesystem::path(host).filename(), "KOLVANE.INI");
    // Both sides are canonicalized because the temporary directory may be reached through a
    // symbolic link, which would make equal folders differ as text.
    EXPECT_EQ(std::filesystem::weakly_canonical(std::filesystem::path(host).parent_path()),
              std::filesystem::weakly_canonical(m_dir + "/game/data"));
}

TEST_F(ProfileTest, WrittenProfileReadsBackWithoutStyleKeysOfOtherStyles)
{
    CGameSettings s;
    s.SetDefaults();
    s.m_nStyle = 0;
    s.m_nGameFormat = 2;
    s.m_nUnitMax = 77;
    s.m_nTimeTotal = 12;
    s.m_fSpeed = 1.5f;
    ASSERT_TRUE(s.SaveToIni(m_ini.c_str(), "1.0.Mine"));
    std::ifstream in(m_ini);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find("Hunt."), std::string::npos);
    EXPECT_EQ(text.find("Flag."), std::string::npos);
    EXPECT_EQ(text.find("Tournament.Flags"), std::string::npos);
    EXPECT_NE(text.find("Speed=1.5"), std::string::npos);

    CGameSettings r;
    r.SetDefaults();
    // Set by hand to match s, so the comparison below does not depend on the load supplying this
    // field.
    r.m_nGameFormat = 2;
    std::string error;
    ASSERT_TRUE(r.LoadFromIni(m_ini.c_str(), "1.0.Mine", &error)) << error;
    EXPECT_STREQ(r.m_szProfileName, "Mine");
    // The load took r's name from the section "1.0.Mine"; s was saved under that section without
    // its own name being set.
    std::strcpy(s.m_szProfileName, "Mine");
    EXPECT_TRUE(SameKeyedFields(r, s));
}

TEST_F(ProfileTest, ReadingRules)
{
    // Each case: the section's text, what must hold after a read into a default record.
    struct Case {
        const char* pszWhat;
        const char* pszSection;
        bool (*check)(const CGameSettings&);
    };
    const Case cases[] = {
        {"Skirmish clears the economy bits and marks Unit.Flags",
         "PlayStyle=0\nStyle=0\nOptions=255\nUnit.Flags=1\n",
         [](const CGameSettings& s) { return s.m_nOptions == 0x70 && s.m_nUnitFlags == 0x11; }},
        {"a missing speed reads as 1.0 whatever the record held", "Style=0\n",
         [](const CGameSettings& s) { return s.m_fSpeed == 1.0f; }},
        {"a missing key keeps the field", "Style=0\n",
         [](const CGameSettings& s) { return s.m_nUnitMax == 333; }},
        {"hunt keys are read for the hunt only", "Style=1\nHunt.Time=9\nFlag.Num=5\n",
         [](const CGameSettings& s) { return s.m_nHuntTime == 9 && s.m_nFlagNum == 1; }},
        {"flag keys are read for the flags only", "Style=2\nHunt.Time=9\nFlag.Num=5\n",
         [](const CGameSettings& s) { return s.m_nHuntTime == 2 && s.m_nFlagNum == 5; }},
        {"blanks around a number are allowed", "Style=0\nUnit.Max= 12 \nSpeed= 2.0\n",
         [](const CGameSettings& s) { return s.m_nUnitMax == 12 && s.m_fSpeed == 2.0f; }},
    };
    for (const Case& c : cases) {
        WriteIni(std::string("[1.0.P]\n") + c.pszSection);
        CGameSettings s;
        s.SetDefaults();
        // Both values are planted before the load to tell the two rules apart: without a Speed key
        // 2.5 must become 1.0, while without Unit.Max 333 must stay.
        s.m_fSpeed = 2.5f;
        s.m_nUnitMax = 333;
        std::string error;
        ASSERT_TRUE(s.LoadFromIni(m_ini.c_str(), "1.0.P", &error)) << c.pszWhat << ": " << error;
        EXPECT_TRUE(c.check(s)) << c.pszWhat;
    }
}

TEST_F(ProfileTest, BadValuesAreRefusedAndNothingIsSet)
{
    // Each row holds one bad value, and the error must name its key. 99999999999 exceeds a 32-bit
    // integer; 0, -1.5 and nan parse as floats yet are refused as speeds. The Hunt.Grace row puts
    // a good Unit.Max first, so a load that stored values as it read them would be caught.
    const struct {
        const char* pszText;
        const char* pszKey;
    } cases[] = {
        {"Style=0\nUnit.Max=many\n", "Unit.Max"},
        {"Style=0\nUnit.Max=12x\n", "Unit.Max"},
        {"Style=0\nTime.Total=99999999999\n", "Time.Total"},
        {"Style=0\nSpeed=0\n", "Speed"},
        {"Style=0\nSpeed=-1.5\n", "Speed"},
        {"Style=0\nSpeed=nan\n", "Speed"},
        {"Style=0\nSpeed=fast\n", "Speed"},
        {"Style=1\nUnit.Max=50\nHunt.Grace=\n", "Hunt.Grace"},
        {"PlayStyle=0\nStyle=two\n", "Style"},
    };
    for (const auto& c : cases) {
        WriteIni(std::string("[1.0.Bad]\n") + c.pszText);
        CGameSettings s;
        s.SetDefaults();
        std::strcpy(s.m_szProfileName, "Before");
        const CGameSettings before = s;
        std::string error;
        EXPECT_FALSE(s.LoadFromIni(m_ini.c_str(), "1.0.Bad", &error)) << c.pszText;
        EXPECT_NE(error.find(c.pszKey), std::string::npos) << error;
        EXPECT_TRUE(SameKeyedFields(s, before)) << c.pszText;
    }
}

TEST_F(ProfileTest, ProfileLookUp)
{
    EXPECT_STREQ(GetProfileSectionName(1, 2, "Big Map"), "1.2.Big Map");
    WriteIni("[1.0.Quick]\nStyle=0\nUnit.Max=64\n[1.0.NoStyle]\nUnit.Max=5\n[0.0.Broken]\nStyle=0\nUnit.Max=x\n");
    EXPECT_TRUE(GameProfileExists(1, 0, "Quick"));
    // The section exists but has no Style key, so it does not count as a profile.
    EXPECT_FALSE(GameProfileExists(1, 0, "NoStyle"));
    EXPECT_FALSE(GameProfileExists(1, 3, "Quick"));

    CGameSettings s;
    s.SetDefaults();
    EXPECT_EQ(LoadGameProfile(&s, 1, 0, "Quick"), 1);
    EXPECT_EQ(s.m_nUnitMax, 64);
    EXPECT_STREQ(s.m_szProfileName, "Quick");

    const CGameSettings before = s;
    std::string error;
    EXPECT_EQ(LoadGameProfile(&s, 1, 0, "NoStyle", &error), 0);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(LoadGameProfile(&s, 0, 0, "Broken", &error), 0);
    EXPECT_NE(error.find("Unit.Max"), std::string::npos);
    // After both failed loads the record must still hold what Quick gave it, including Unit.Max
    // 64.
    EXPECT_TRUE(SameKeyedFields(s, before));
}

TEST_F(ProfileTest, SectionWithoutDotNamesTheProfileWhole)
{
    WriteIni("[~]\nStyle=0\n");
    CGameSettings s;
    s.SetDefaults();
    // With no dots there is no numeric prefix to strip, unlike "1.0.Mine", which yields "Mine".
    ASSERT_TRUE(s.LoadFromIni(m_ini.c_str(), "~"));
    EXPECT_STREQ(s.m_szProfileName, "~");
}

} // namespace
