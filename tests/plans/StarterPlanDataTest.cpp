// The starter formations and battle plan as the build lays them out in the game's data
// folder: they read back with the game's own readers and make slots for a group.
#include "plans/BattlePlan.h"
#include "plans/FormationFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Reads the built data files and checks that parsing and writing them again gives the same bytes.
// DataFile looks in "data" under KOLVANE_GAME_DIR, or under the current folder when that is unset.
// A file that cannot be opened gives an empty vector, so the failure shows in the caller's checks.
std::vector<uint8_t> DataFile(const std::filesystem::path& name)
{
    const char* pszGame = std::getenv("KOLVANE_GAME_DIR");
    std::ifstream in(std::filesystem::path(pszGame ? pszGame : ".") / "data" / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(StarterPlanData, TheThreeFormationsAreListedAndReadBack)
{
    std::vector<std::string> names;
    std::string strError;
    ASSERT_TRUE(FormationNameList::Parse(DataFile("formname.lst"), &names, &strError)) << strError;
    EXPECT_EQ(names, (std::vector<std::string>{"Wedge", "Column", "Ring"}));
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = DataFile(name + ".frm");
        CFormationFile file;
        ASSERT_GT(bytes.size(), 24u);
        // A failed ASSERT leaves the whole test, so the formations after this one go unchecked.
        ASSERT_TRUE(file.Parse(bytes, &strError)) << strError;
        EXPECT_EQ(file.Bytes(), bytes);
        CFormation f;
        FillFormationFromFile(&f, file);
        // A group of four must get exactly four slots, one of them chosen for the leader.
        f.ComputeSlots(4);
        EXPECT_EQ(f.slots.size(), 4u);
        EXPECT_GE(f.nLeaderSlot, 0);
    }
}

TEST(StarterPlanData, TheRaidPlanHasThreeRoutes)
{
    const std::vector<uint8_t> bytes = DataFile(std::filesystem::path("pocket") / "Raid.PLN");
    CBattlePlan plan;
    float fWidth = 0.0f;
    std::string strError;
    ASSERT_TRUE(plan.Parse(bytes, &fWidth, &strError)) << strError;
    EXPECT_EQ(fWidth, 800.0f);
    ASSERT_EQ(plan.nItems, 3);
    // The third route links back to the first.
    EXPECT_EQ(plan.pLast->pLinked, plan.pFirst);
    EXPECT_STREQ(plan.pFirst->pFirst->pNext->pLeg->szFormation, "Wedge");
    // Parse hands the width out separately, so it has to be passed back in to get the same bytes.
    EXPECT_EQ(plan.Bytes(fWidth), bytes);
}

}  // namespace
