// The career files: division steps, the end rank, the boot camp's qualification, the deletion
// of the qualifying file, damaged fields and the landscape rotation keys.
#include "CampaignFolder.h"

#include "campaign/Career.h"
#include "shell/GameText.h"

#include <sys/stat.h>

namespace {

// Writes career files as raw 32-bit words, calls the career functions and checks both what they
// return and what they leave on disk. Player.dat is five words: division, previous division, end
// rank, previous end rank, country; Player.qlf is eight. Each test starts in an empty data folder
// with the division cache reset. Within a test that cache survives file writes, so a test that
// reads the division again after changing it has to reset the cache first.
class CareerTest : public CampaignFolderTest {};

TEST_F(CareerTest, WithoutFilesTheFreshRecordAnswers)
{
    EXPECT_EQ(5, GetPlayerDivision());
    EXPECT_EQ(32, GetPlayerEndRank());
    EXPECT_EQ(32, GetPreviousEndRank());
    EXPECT_EQ(-1, GetPreviousDivision());
    EXPECT_EQ(1, GetCareerCountry());
    EXPECT_FALSE(IsPlayerQualified());
    EXPECT_EQ(5, GetQualifyingLevel());
    EXPECT_FALSE(IsCareerOpen());
    EXPECT_FALSE(QualifyFileExists());
}

// A step stays within 1 to 5 and stores the division it started from as the previous one, even
// when nothing moves: {1, 2, ...} promoted becomes {1, 1, ...}. A fresh record keeps -1 there,
// although the step itself counts from 5.
TEST_F(CareerTest, DivisionSteps)
{
    struct Case {
        const char* what;
        std::vector<int32_t> career;  // empty: no file
        bool bPromote;
        int nDivision, nPrevious;
    } cases[] = {
        {"promoted at 1 stays 1", {1, 2, 5, 5, 1}, true, 1, 1},
        {"relegated at 5 stays 5", {5, 4, 5, 5, 1}, false, 5, 5},
        {"promoted at 3", {3, 3, 5, 5, 1}, true, 2, 3},
        {"relegated at 3", {3, 3, 5, 5, 1}, false, 4, 3},
        // A career never set counts as division 5 before the step, so no division 0 or 1
        // comes out of a fresh record (the step of a literal reading would give 1 and 0).
        {"fresh record promoted", {}, true, 4, -1},
        {"fresh record relegated", {}, false, 5, -1},
    };
    for (const Case& c : cases) {
        // The file of the case before has to go, or the cases with an empty career would step from
        // it instead of from a fresh record.
        std::filesystem::remove(Data("Player.dat"));
        if (!c.career.empty()) WriteWords("Player.dat", c.career);
        ASSERT_TRUE(c.bPromote ? PromotePlayer() : RelegatePlayer()) << c.what;
        const std::vector<int32_t> words = ReadWords("Player.dat");
        ASSERT_EQ(5u, words.size()) << c.what;
        EXPECT_EQ(c.nDivision, words[0]) << c.what;
        EXPECT_EQ(c.nPrevious, words[1]) << c.what;
    }
}

TEST_F(CareerTest, PromotionTakesEffectWithTheNextMatch)
{
    WriteWords("Player.dat", {3, 3, 10, 12, 4});
    // This read fills the cache; without it the check after the promotion would find the new
    // division 2 in the file.
    EXPECT_EQ(3, GetPlayerDivision());
    ASSERT_TRUE(PromotePlayer());
    EXPECT_EQ(3, GetPlayerDivision()) << "the cache is kept";
    ResetDivisionCache();
    EXPECT_EQ(2, GetPlayerDivision());
    // Keep writes the match's division into both fields.
    ASSERT_TRUE(KeepPlayerDivision());
    // The promotion left {2, 3, 10, 12, 4}, so keeping the division changes the second word alone.
    // The new end rank then pushes 10 into the previous rank and 12 is dropped.
    EXPECT_EQ((std::vector<int32_t> {2, 2, 10, 12, 4}), ReadWords("Player.dat"));
    ASSERT_TRUE(SetPlayerEndRank(7));
    EXPECT_EQ(7, GetPlayerEndRank());
    EXPECT_EQ(10, GetPreviousEndRank());
}

TEST_F(CareerTest, FieldsOutOfRangeTakeTheirFreshValue)
{
    // Each word is judged by itself. Divisions 7 and 0 lie on either side of 1 to 5, and both read
    // as -1, not as the nearest valid division.
    WriteWords("Player.dat", {7, 0, 33, -4, 40});
    CareerRecord career;
    ReadCareerRecord(&career);
    EXPECT_EQ(-1, career.nDivision);
    EXPECT_EQ(-1, career.nPreviousDivision);
    EXPECT_EQ(32, career.nEndRank);
    EXPECT_EQ(32, career.nPreviousEndRank);
    EXPECT_EQ(1, career.nCountry);
    WriteWords("Player.qlf", {9, -7, 44, -2, 6, 3, 40, 2});
    QualifyRecord qualify;
    ReadQualifyRecord(&qualify);
    const QualifyRecord fresh;
    // Comparing the whole record also covers fields added later, but it holds only while the
    // record has no padding bytes.
    EXPECT_EQ(0, std::memcmp(&fresh, &qualify, sizeof qualify));
}

TEST_F(CareerTest, BootCamp)
{
    struct Case {
        const char* what;
        std::vector<bool> results;
        int nDivision;  // of "Player.dat" afterwards, -1 without it
        int nLevel;
        int nQualified;
    } cases[] = {
        {"four wins qualify into division 1", {true, true, true, true}, 1, 1, 1},
        {"a loss at level 3", {true, true, false}, 3, 3, 1},
        {"a loss in the first battle", {false}, 5, 5, 1},
        {"two wins, still qualifying", {true, true}, -1, 3, 0},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(Data("Player.dat"));
        QualifyRecord start;
        start.nCountry = 7;
        // A drawn opponent and an unusual country are set so that the checks can tell a cleared
        // field from one kept.
        start.nOpponent = 12;
        ASSERT_TRUE(WriteQualifyRecord(&start));
        for (bool bWon : c.results) RecordBootCampResult(bWon);
        QualifyRecord after;
        ReadQualifyRecord(&after);
        EXPECT_EQ(c.nLevel, after.nLevel) << c.what;
        EXPECT_EQ(c.nQualified, after.nQualified) << c.what;
        EXPECT_EQ(-1, after.nOpponent) << c.what << ": the next match draws a new opponent";
        EXPECT_EQ(7, after.nCountry) << c.what;
        const std::vector<int32_t> career = ReadWords("Player.dat");
        EXPECT_EQ(c.nDivision, career.empty() ? -1 : career[0]) << c.what;
        EXPECT_EQ(c.nQualified != 0, IsCareerOpen()) << c.what;
    }
}

TEST_F(CareerTest, DeleteQualifyFilesWhateverTheCaseAndReadOnly)
{
    // On a case-sensitive file system these are three different files, so both the lookup and the
    // deletion must ignore case.
    for (const char* pszName : {"Player.qlf", "PLAYER.QLF", "player.Qlf"}) {
        WriteWords(pszName, {1, 1, 1, 1, 3, 0, -1, 0});
        ::chmod(Data(pszName).c_str(), 0444);
        WriteWords("Other.qlf", {1});
        ASSERT_TRUE(QualifyFileExists()) << pszName;
        DeleteQualifyFiles();
        EXPECT_FALSE(std::filesystem::exists(Data(pszName))) << pszName;
        EXPECT_TRUE(std::filesystem::exists(Data("Other.qlf"))) << "only the player's file goes";
    }
    DeleteQualifyFiles();  // nothing to delete
    std::filesystem::remove_all(m_folder / "game" / "data");
    DeleteQualifyFiles();  // no folder
}

TEST_F(CareerTest, DivisionNames)
{
    EXPECT_EQ(nullptr, GetDivisionName(0));
    EXPECT_EQ(nullptr, GetDivisionName(6));
    for (int d = 1; d <= 5; ++d) EXPECT_STREQ(GetGameText(416 + d), GetDivisionName(d));
}

TEST_F(CareerTest, AnInterruptedSaveLeavesTheOldFile)
{
    WriteWords("Player.dat", {2, 3, 4, 5, 6});
    // The file beside the career cannot be made: the write fails before the career is touched.
    std::filesystem::create_directories(Data("Player.dat.new"));
    EXPECT_FALSE(SetPlayerDivision(1));
    EXPECT_EQ((std::vector<int32_t> {2, 3, 4, 5, 6}), ReadWords("Player.dat"));
}

TEST_F(CareerTest, RotationKeys)
{
    g_bLastTeamIsPlayers = true;
    EXPECT_EQ(-1, ReadLastMatchTeam()) << "absent";
    g_nLastMemberIndex = 2;
    SaveLastMatchTeam();
    EXPECT_EQ(2, ReadLastMatchTeam());
    ClearLastMatchTeams();
    EXPECT_EQ(-1, ReadLastMatchTeam());
    g_bLastTeamIsPlayers = false;
    EXPECT_EQ(-1, ReadLastMatchTeam());
    g_nLastMemberIndex = 1;
    SaveLastMatchTeam();
    EXPECT_EQ(1, ReadLastMatchTeam());
    g_bLastTeamIsPlayers = true;
    // The two sides have separate keys: the 1 just saved for the other side must not show up here.
    EXPECT_EQ(-1, ReadLastMatchTeam()) << "the home key is unchanged";
    // Keys edited by hand outside -1 .. members - 1 read -1.
    WritePrivateProfileStringA("Player", "LastHomeTeam", "-5", GetIniPath());
    EXPECT_EQ(-1, ReadLastMatchTeam());
    WritePrivateProfileStringA("Player", "LastHomeTeam", "3", GetIniPath());
    // Index 3 is the last of four members, but beyond the end of a team of two.
    EXPECT_EQ(3, ReadLastMatchTeam(4));
    EXPECT_EQ(-1, ReadLastMatchTeam(2));
    // The fixture does not reset this global, so the 1 left in it would carry over into later
    // tests.
    g_nLastMemberIndex = 0;
}

TEST_F(CareerTest, RandomCountryName)
{
    // The draw is random, so repeating it makes a country without a name likely to be noticed, not
    // certain.
    for (int i = 0; i < 50; ++i) EXPECT_NE(nullptr, GetRandomCountryName());
}

} // namespace
