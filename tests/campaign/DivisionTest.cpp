// The career division: read from "Player.dat" of the data folder once per match, 5 without
// a career, 1 in network play, the qualifying level in boot camp, a run's own override.
#include "CampaignFolder.h"
#include "match/GameSetup.h"
#include "match/MatchGlobals.h"
#include "campaign/Career.h"
#include "shell/Shell.h"

#include "win/platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>
#include <unistd.h>

namespace {

class DivisionTest : public CampaignFolderTest {
protected:
    // Writes the values as raw 32-bit integers and leaves off the last cbCut bytes. The value {3}
    // with a cut of 2 makes a file of two bytes, half a field.
    void Write(const char* pszName, std::vector<int32_t> values, size_t cbCut = 0)
    {
        std::ofstream out(Data(pszName), std::ios::binary);
        out.write(reinterpret_cast<const char*>(values.data()), std::streamsize(values.size() * 4 - cbCut));
    }
};

TEST_F(DivisionTest, DivisionByCareerFile)
{
    // Divisions 1 to 5 are taken as they stand; -1, 0 and 9 all fall back to 5, the same answer as
    // without a file.
    struct Case {
        const char* what;
        std::vector<int32_t> career;  // empty: no file
        size_t cbCut;
        int nDivision;
    } cases[] = {
        {"no file", {}, 0, 5},
        {"never set", {-1, -1, 32, 32, 1}, 0, 5},
        {"division 2", {2, 3, 4, 5, 6}, 0, 2},
        {"a short file keeps the whole fields it has", {3, 4}, 0, 3},
        {"a cut field is not read", {3}, 2, 5},
        {"a damaged division", {9, 1, 1, 1, 1}, 0, 5},
        {"division 0", {0, 1, 1, 1, 1}, 0, 5},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(Data("Player.dat"));
        if (!c.career.empty()) Write("Player.dat", c.career, c.cbCut);
        // The division is cached after the first read. Without the reset the 5 of the first case
        // would answer for every later one.
        ResetDivisionCache();
        EXPECT_EQ(c.nDivision, GetPlayerDivision()) << c.what;
    }
}

TEST_F(DivisionTest, NetworkPlayIsDivisionOne)
{
    // The career says 4, so an answer of 1 can come from network play alone.
    Write("Player.dat", {4, 4, 1, 1, 1});
    g_bNetworkPlay = 1;
    EXPECT_EQ(1, GetPlayerDivision());
}

TEST_F(DivisionTest, BootCampWhileQualifyingUsesTheLevel)
{
    Write("Player.dat", {2, 2, 1, 1, 1});
    g_GameSetup.m_Settings.m_nGameFormat = 1;
    // The fifth value is the level. Level 3 with a sixth value of 0 gives division 3; with a sixth
    // value of 1 the career's 2 counts again. Without the file the answer is 5, not the career's
    // 2.
    struct Case {
        std::vector<int32_t> qualify;
        int nDivision;
    } cases[] = {{{}, 5}, {{1, 1, 1, 1, 3, 0, -1, 0}, 3}, {{1, 1, 1, 1, 3, 1, -1, 0}, 2}};
    for (const Case& c : cases) {
        std::filesystem::remove(Data("Player.qlf"));
        if (!c.qualify.empty()) Write("Player.qlf", c.qualify);
        ResetDivisionCache();
        EXPECT_EQ(c.nDivision, GetPlayerDivision());
    }
}

TEST_F(DivisionTest, TheDivisionIsKeptUntilTheNextMatch)
{
    Write("Player.dat", {3, 3, 1, 1, 1});
    EXPECT_EQ(3, GetPlayerDivision());
    // Writes the file but leaves the cached 3 in place, so the division cannot change in the
    // middle of a match. ResetAllGlobals drops the cache, and the next call reads the 1.
    ASSERT_TRUE(SetPlayerDivision(1));
    EXPECT_EQ(3, GetPlayerDivision()) << "cached";
    ResetAllGlobals();
    EXPECT_EQ(1, GetPlayerDivision());
    // The other fields of the career stay.
    std::ifstream in(Data("Player.dat"), std::ios::binary);
    int32_t an[5] = {};
    in.read(reinterpret_cast<char*>(an), sizeof an);
    // Five fields of four bytes: the file keeps its length, and the second field is still the 3
    // written above.
    EXPECT_EQ(20, in.gcount());
    EXPECT_EQ(1, an[0]);
    EXPECT_EQ(3, an[1]);
    EXPECT_FALSE(std::filesystem::exists(Data("Player.dat.new")));
}

TEST_F(DivisionTest, ARunsOverrideWinsOverTheFiles)
{
    Write("Player.dat", {2, 2, 1, 1, 1});
    EXPECT_FALSE(SetDivisionOverride(0));
    EXPECT_FALSE(SetDivisionOverride(6));
    ASSERT_TRUE(SetDivisionOverride(4));
    EXPECT_EQ(4, GetPlayerDivision());
    // Drops the cached division but not the override, which lasts until ClearDivisionOverride.
    ResetAllGlobals();
    EXPECT_EQ(4, GetPlayerDivision()) << "for the whole run";
    ClearDivisionOverride();
    ResetDivisionCache();
    EXPECT_EQ(2, GetPlayerDivision());
}

} // namespace
