// The settings record's game profiles in the settings file (the list of each play style and
// style, saving, descriptions) and its readable summary.
#include "SetupTestFolder.h"

#include "setup/GameSettings.h"
#include "shell/Shell.h"

#include "win/windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks the settings record against a settings file written by each test, and its summary against
// numbered game texts. Profiles are found in two steps: the profiles section holds a count and
// entries keyed by play style, style and position, and each entry names the section with the
// values. Loading walks those entries with one record that carries values onward, while saving
// adds or reuses an entry and writes its section. The summary depends on two globals besides the
// record, the preview flag and the default language flag, so SetUp sets both.
class GameSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Gives text n the content "Tn", so an expected string such as "T355: " shows which text
        // was used, whatever the language.
        NumberTexts(1, 1499);
        g_bSettingsPreview = 0;
        // Set before every test, because the test of the details switches it to 0.
        g_bLangDefault = 1;
    }
    void TearDown() override
    {
        // Covers the same numbers, 1 to 1499, that SetUp filled, and also removes the long texts
        // of the buffer test.
        for (int n = 1; n < 1500; ++n) SetGameText(n, " ");
        g_bSettingsPreview = 0;
    }
    static std::string Describe(const CGameSettings& s, unsigned nParts, bool bTitle = false, bool bColon = true)
    {
        char sz[kDescribeSize];
        s.Describe(sz, sizeof sz, bTitle, nParts, bColon);
        return sz;
    }
    static std::vector<std::string> Names(const std::vector<CGameSettings>& list)
    {
        std::vector<std::string> names;
        for (const CGameSettings& s : list) names.emplace_back(s.m_szProfileName);
        return names;
    }
    SetupTestFolder m_folder;
};

CGameSettings Defaults()
{
    CGameSettings s;
    s.SetDefaults();
    return s;
}

TEST_F(GameSettingsTest, ListedProfilesCarryTheKeysTheyLackFromTheOneBefore)
{
    // The count says 3 but only entries 1 and 3 exist, which makes a gap in the middle of the
    // list. Small has neither Unit.Max nor Speed, so it shows which missing keys are carried over
    // and which are not.
    m_folder.WriteIni("[GameProfiles]\nNum.1.0=3\nP1.0.1=1.0.Big\nP1.0.3=1.0.Small\n"
                      "[1.0.Big]\nStyle=0\nUnit.Max=300\nSpeed=2.0\n"
                      "[1.0.Small]\nStyle=0\nInitial.Credits=5\n");
    const std::vector<CGameSettings> list = LoadGameProfiles(1, 0);
    // The missing second entry ("~") is left out and harms neither record.
    ASSERT_EQ(Names(list), (std::vector<std::string>{"Big", "Small"}));
    EXPECT_EQ(list[0].m_nUnitMax, 300);
    EXPECT_EQ(list[1].m_nUnitMax, 300) << "not the default 1024: the scratch record carries it";
    EXPECT_EQ(list[1].m_nInitialCredits, 5);
    EXPECT_EQ(list[0].m_fSpeed, 2.0f);
    EXPECT_EQ(list[1].m_fSpeed, 1.0f) << "a missing Speed reads 1.0, whatever the record held";
    EXPECT_TRUE(LoadGameProfiles(1, 1).empty());
    EXPECT_TRUE(LoadGameProfiles(0, 0).empty());
}

TEST_F(GameSettingsTest, SkirmishProfilesLoseTheirStrategyOptions)
{
    m_folder.WriteIni("[GameProfiles]\nNum.0.0=1\nP0.0.1=0.0.Quick\n[0.0.Quick]\nPlayStyle=0\nStyle=0\nOptions=255\nUnit.Flags=1\n");
    const std::vector<CGameSettings> list = LoadGameProfiles(0, 0);
    ASSERT_EQ(list.size(), 1u);
    // Of 255 only the bits 0x70 are left, that is 0x10, 0x20 and 0x40.
    EXPECT_EQ(list[0].m_nOptions, 0x70);
    // The file says 1; loading has added the bit 0x10, which gives 0x11.
    EXPECT_EQ(list[0].m_nUnitFlags, 0x11);
}

TEST_F(GameSettingsTest, DamagedListsAreCutOrLeftOutWithoutHarm)
{
    // A huge count reads only as many as the list holds; a text for a number leaves that
    // profile out; an entry naming a long or dotless section keeps its name within 63.
    const std::string longName(200, 'x');
    m_folder.WriteIni("[GameProfiles]\nNum.1.2=2000000000\nP1.2.1=1.2.Good\nP1.2.2=1.2.Bad\nP1.2.3=" + longName +
                      "\nP1.2.4=..\\..\\x\n[1.2.Good]\nStyle=2\nFlag.Num=3\n[1.2.Bad]\nStyle=2\nUnit.Max=lots\n[" +
                      longName + "]\nStyle=2\n");
    const std::vector<CGameSettings> list = LoadGameProfiles(1, 2);
    // Four entries exist: Good, Bad, the long name and the dotted one. Only Bad drops out, for its
    // "lots", so three remain despite the count of two thousand million.
    ASSERT_EQ(list.size(), 3u);
    EXPECT_STREQ(list[0].m_szProfileName, "Good");
    EXPECT_EQ(list[0].m_nFlagNum, 3);
    EXPECT_EQ(std::string(list[1].m_szProfileName), std::string(kProfileNameChars, 'x'));
    EXPECT_EQ(list[1].m_nFlagNum, 3) << "carried from the profile before";
    // The text is "..\..\x" and its last dot is the fifth character, which leaves "\x". The file
    // has no section of that name, yet the entry is listed.
    EXPECT_STREQ(list[2].m_szProfileName, "\\x") << "the name after the last dot, never a path";
}

TEST_F(GameSettingsTest, SavingTwiceUnderOneNameListsItOnce)
{
    m_folder.WriteIni("[GameProfiles]\nAutoSave=1\n");
    CGameSettings s = Defaults();
    std::strcpy(s.m_szProfileName, "Mine");
    ASSERT_EQ(SaveGameProfile(&s), 1);
    // Changed between two saves under one name, so the 77 loaded below proves that the second save
    // rewrote the section.
    s.m_nUnitMax = 77;
    ASSERT_EQ(SaveGameProfile(&s), 1);
    std::strcpy(s.m_szProfileName, "Other");
    ASSERT_EQ(SaveGameProfile(&s), 1);
    const std::string ini = m_folder.IniText();
    // Three saves, but two names: the repeated one found its entry and did not raise the count.
    EXPECT_NE(ini.find("Num.1.0=2"), std::string::npos) << ini;
    EXPECT_NE(ini.find("P1.0.1=1.0.Mine"), std::string::npos) << ini;
    EXPECT_NE(ini.find("P1.0.2=1.0.Other"), std::string::npos) << ini;
    const std::vector<CGameSettings> list = LoadGameProfiles(1, 0);
    ASSERT_EQ(Names(list), (std::vector<std::string>{"Mine", "Other"}));
    EXPECT_EQ(list[0].m_nUnitMax, 77);
    // An empty name is a profile like any other.
    s.m_szProfileName[0] = '\0';
    ASSERT_EQ(SaveGameProfile(&s), 1);
    // The line break in the searched text proves that nothing follows the last dot.
    EXPECT_NE(m_folder.IniText().find("P1.0.3=1.0.\n"), std::string::npos) << m_folder.IniText();
}

TEST_F(GameSettingsTest, DescriptionsLiveInTheProfilesSection)
{
    CGameSettings s = Defaults();
    std::strcpy(s.m_szProfileName, "Mine");
    // Starts with junk so that a profile without a description must be seen to empty the buffer.
    // The extra byte holds the terminator after a description of full length.
    char sz[kProfileDescriptionChars + 1] = "junk";
    s.GetDescription(sz);
    EXPECT_STREQ(sz, "");
    ASSERT_TRUE(s.SetDescription(std::string(300, 'd').c_str()));
    s.GetDescription(sz);
    // Of the 300 characters only the first kProfileDescriptionChars come back.
    EXPECT_EQ(std::string(sz), std::string(kProfileDescriptionChars, 'd'));
    EXPECT_NE(m_folder.IniText().find("[1.0.Mine]\ndesc="), std::string::npos) << m_folder.IniText();
}

TEST_F(GameSettingsTest, TheSummaryOfTheFormatTakesTheFirstTournamentFormat)
{
    CGameSettings s = Defaults();
    s.m_nGameFormat = 3;
    s.m_nTournamentFlags = 0x40;
    EXPECT_EQ(Describe(s, 1), "T355: 1v1v1v1v1v1v1");
    // Two flags at once, 0x80 and 0x800, but only one format appears in the summary.
    s.m_nTournamentFlags = 0x880;
    // Without the colon the heading T355 and the format "2v2" run together as "T3552v2"; the colon
    // after the title T1426 stays.
    EXPECT_EQ(Describe(s, 1, true, false), "T1426: T3552v2");
    s.m_nGameFormat = 2;
    // 7 is 1 + 2 + 4, which asks for three parts, each on its own line with its own title.
    EXPECT_EQ(Describe(s, 7, true), "T1426: T354: \nT847: T357\nT1425: T243");
    s.m_nGameFormat = 7;
    s.m_nPlayStyle = 9;
    s.m_nStyle = 3;
    // 6 leaves out part 1, so the format 7 set above plays no role. These styles yield a single
    // text, and no line break is left over from the other part.
    EXPECT_EQ(Describe(s, 6), "T358");
}

TEST_F(GameSettingsTest, TheDetailsAloneAnswerEveryPartWithThem)
{
    CGameSettings s = Defaults();
    g_bSettingsPreview = 1;
    const std::string whole = Describe(s, 255);
    // 255 contains the bit 8, and that bit wins: the details are returned alone instead of behind
    // the other parts.
    EXPECT_EQ(whole, Describe(s, 8));
    EXPECT_EQ(whole,
              "T947T948, T949, T950, T953"
              "\n\nT958: T73=100%, T62=20000, T59=5000, T42=1000, T392=0, T180=200000"
              "\n\nT959: T960=100%, T579=100%, T961=100%, T576=100%, T962=1024, T963=1, T964=100, T965=4, T966=1.0, "
              "T968=T166, T969=T166, T585=T166"
              "\n\nT970: T591=1%, T592=1%, T593=1%, T595=1%, T596=1%, T598=1%"
              "\n\nT599: T821=1.0 T822, T601=T166, T972=T166, T603=T166");
    // Outside the menu, without time limits: no time paragraph, the plain headings; in a
    // language without the base layout one line break parts them.
    g_bSettingsPreview = 0;
    g_bLangDefault = 0;
    const std::string plain = Describe(s, 8);
    // Twelve characters reach just past "T73=", enough to show that the text now opens with T958
    // and not with the time paragraph T947.
    EXPECT_EQ(plain.substr(0, 12), "T958: T73=10") << plain;
    EXPECT_NE(plain.find(" T959:T960=100%"), std::string::npos) << plain;
    s.m_nTimeTotal = 20;
    s.m_nTimeSelect = 2;
    g_bSettingsPreview = 1;
    const std::string timed = Describe(s, 8);
    // Only the first line is compared. A total of 20 puts "T951=20" where T948 stood, and a
    // selection time of 2 adds "T956=2" at the end.
    EXPECT_EQ(timed.substr(0, timed.find('\n')), "T947T951=20, T949, T950, T953, T956=2") << timed;
}

TEST_F(GameSettingsTest, TheSummaryShowsFactorsAndSwitchesAsTheRulesReadThem)
{
    CGameSettings s = Defaults();
    // All four get the same 15, yet T579 reads 350% and the others 600%: one formula for all the
    // factors would fail here.
    s.m_nUnitFuel = s.m_nUnitAmmo = s.m_nUnitWeapon = s.m_nUnitArmour = 15;
    s.m_nOptions = 0x10;
    s.m_nUnitFlags = 0x1;
    const std::string text = Describe(s, 8);
    EXPECT_NE(text.find("T960=600%, T579=350%, T961=600%, T576=600%"), std::string::npos) << text;
    EXPECT_NE(text.find("T968=T167, T969=T167, T585=T167"), std::string::npos) << text;
    // With these options and flags five of the six switches turn from T166 to T167. T972 stays,
    // which shows that it is read separately from its neighbours.
    EXPECT_NE(text.find("T601=T167, T972=T166, T603=T167"), std::string::npos) << text;
}

TEST_F(GameSettingsTest, TheSummaryStaysInItsBuffer)
{
    CGameSettings s = Defaults();
    // With 200 characters in every text the summary is far longer than its buffer, so the cut is
    // certain to be reached.
    for (int n = 1; n < 1500; ++n) SetGameText(n, std::string(200, 'w').c_str());
    char sz[kDescribeSize + 8];
    // The buffer is 8 bytes longer than the size passed on. The '#' just behind that size must
    // survive, while the last byte within it holds the terminator.
    std::memset(sz, '#', sizeof sz);
    s.Describe(sz, kDescribeSize, true, 255, true);
    EXPECT_EQ(std::strlen(sz), kDescribeSize - 1);
    EXPECT_EQ(sz[kDescribeSize], '#');
    char small[4];
    s.Describe(small, sizeof small, true, 1, true);
    // Even 4 bytes are filled as far as possible: three characters and the terminator.
    EXPECT_EQ(std::strlen(small), 3u);
}

} // namespace
