// Damaged input the set-up screens read: "strengths.dat" (long lines, too many lines,
// negatives, text), damaged "Camos", "Insignias" and "Player" sections (huge counts, "~",
// long or climbing names, text for numbers), each clamped or left out.
#include "SetupScreenTest.h"

#include "setup/Camouflage.h"
#include "setup/PlayerSetup.h"

#include <cstring>
#include <fstream>
#include <string>

namespace {

TEST(Strengths, LinesAreReadUpToTheirLimitsAndValuesClamped)
{
    StrengthTable table;
    // A line of 12 values, one of negatives and huge values, one of text, then a long line
    // whose values after character 1023 are dropped.
    std::string text = "1 2 3 4 5 6 7 8 9 10 11 12 13\r\n"
                       "-5 200 99999999999999999999 100 0\n"
                       "abc 7x 12\n";
    text += std::string(1022, ' ') + "42 77\n";
    for (int i = 4; i < 40; ++i) text += std::to_string(i) + "\n";
    const int nClamped = ParseStrengths(text.data(), text.size(), &table);
    EXPECT_EQ(table[0][0], 1);
    EXPECT_EQ(table[0][11], 12) << "a thirteenth value is not read";
    EXPECT_EQ(table[1][0], 0);
    EXPECT_EQ(table[1][1], 100);
    EXPECT_EQ(table[1][2], 100);
    EXPECT_EQ(table[1][3], 100);
    EXPECT_EQ(nClamped, 3);
    EXPECT_EQ(table[2][0], 0) << "text reads 0";
    EXPECT_EQ(table[2][1], 7);
    EXPECT_EQ(table[2][2], 12);
    EXPECT_EQ(table[3][0], 4) << "the value cut at character 1023 keeps its first digits only";
    EXPECT_EQ(table[3][1], 0);
    EXPECT_EQ(table[4][0], 4) << "the rest of the long line is dropped, not read as the next";
    EXPECT_EQ(table[31][0], 31) << "32 lines are read";
    // Nothing at all, and bytes without a line end.
    ParseStrengths(nullptr, 0, &table);
    EXPECT_EQ(table[0][0], 0);
    const char sz[] = {'5', '0'};
    ParseStrengths(sz, sizeof sz, &table);
    EXPECT_EQ(table[0][0], 50);
}

class DamagedSettingsTest : public SetupScreenTest {
protected:
    void WriteIni(const std::string& text) const { std::ofstream(DataPath("KOLVANE.INI"), std::ios::binary) << text; }
};

TEST_F(DamagedSettingsTest, TheRegistrysDamagedEntriesAreNotOffered)
{
    WriteIni("[Camos]\nNum=2000000000\nc1=1,01chas11.bmp\nc2=x,02chas11.bmp\nc3=2,..\\..\\evil.bmp\nc4=3,"
             "averyveryverylongname.bmp\nc5=2,02chas11.bmp\n"
             "[Insignias]\nNum=999999\ni1=star.bmp\ni2=..\\x.bmp\ni4=cross.bmp\ni5=" +
             std::string(300, 'q') + "\n[Player]\nCountry=99\nWeaponSet=-3\nInsignia=" + std::string(80, 'i') +
             "\nCamo=..\\..\\..\\x.bmp\n");
    EXPECT_EQ(ListCamoNames(-1), (std::vector<std::string>{"01chas11.bmp", "02chas11.bmp"}));
    EXPECT_EQ(ListCamoNames(2), std::vector<std::string>{"02chas11.bmp"}) << "a text id leaves its entry out";
    EXPECT_EQ(ListInsigniaNames(), (std::vector<std::string>{"star.bmp", "cross.bmp"}));
    EXPECT_EQ(GetCamoCount(), kMaxRegistryEntries) << "a huge count is cut";
    CPlayerSetupScreen screen(&g_GameSetup, 0);
    const CSetupPlayer& slot = g_GameSetup.m_aPlayers[0];
    EXPECT_EQ(slot.m_nTeam, 32) << "the country is clamped";
    EXPECT_EQ(slot.m_nModels, 1) << "the weapon set is clamped";
    EXPECT_STREQ(slot.m_szInsignia, "star.bmp") << "an insignia that is not registered starts at the first";
    EXPECT_LE(std::strlen(slot.m_szCamo), 12u);
    EXPECT_EQ(screen.m_apszInsignias.size(), 2u);
}

TEST_F(DamagedSettingsTest, APlayerSectionOfTextStartsAtTheFirstOfEverything)
{
    WriteIni("[Camos]\nNum=1\nc1=1,01chas11.bmp\n[Insignias]\nNum=1\ni1=star.bmp\n"
             "[Player]\nCountry=many\nWeaponSet=9999999999\nInsignia=\nCamo=x\n");
    CPlayerSetupScreen screen(&g_GameSetup, 0);
    const CSetupPlayer& slot = g_GameSetup.m_aPlayers[0];
    EXPECT_GE(slot.m_nTeam, 1);
    EXPECT_LE(slot.m_nTeam, 32);
    EXPECT_GE(slot.m_nModels, 1);
    EXPECT_LE(slot.m_nModels, 4);
    EXPECT_STREQ(slot.m_szInsignia, "star.bmp");
}

TEST_F(DamagedSettingsTest, AnEmptyRegistryLeavesNothingToChooseAndNoOK)
{
    // A count beyond a 32-bit number reads as a negative one: nothing.
    WriteIni("[Camos]\nNum=4000000000\nc1=1,01chas11.bmp\n[Insignias]\nNum=-4\ni1=star.bmp\n");
    CPlayerSetupScreen screen(&g_GameSetup, 0);
    EXPECT_TRUE(screen.m_apszInsignias.empty());
    EXPECT_TRUE(screen.m_apszCamos.empty());
    const CDDWindow* pOK = screen.GetDlgItem(IDOK);
    ASSERT_NE(pOK, nullptr);
    EXPECT_FALSE(pOK->GetStyle() & WS_VISIBLE) << "no insignia, no OK";
}

} // namespace
