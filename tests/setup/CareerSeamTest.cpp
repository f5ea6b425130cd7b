// The campaign seam's file tests that decide what the game-for menu offers: a career is
// there with "Player.dat", or when the qualification of "Player.qlf" is over.
#include "SetupTestFolder.h"

#include "campaign/CampaignSeams.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

namespace {

void WriteQualification(const SetupTestFolder& folder, int32_t nDone, size_t cb = 32)
{
    int32_t an[8] = {0, 0, 0, 0, 5, nDone, -1, 0};
    std::ofstream(folder.Data() / "Player.qlf", std::ios::binary).write(reinterpret_cast<const char*>(an), std::streamsize(cb));
}

TEST(CareerSeam, ACareerIsThereWithItsFileOrAFinishedQualification)
{
    SetupTestFolder folder;
    EXPECT_FALSE(HasCareer());
    EXPECT_FALSE(IsPlayerQualified());
    EXPECT_FALSE(QualificationFileExists());
    WriteQualification(folder, 0);
    EXPECT_TRUE(QualificationFileExists());
    EXPECT_FALSE(IsPlayerQualified()) << "the qualification is under way";
    EXPECT_FALSE(HasCareer());
    WriteQualification(folder, 1);
    EXPECT_TRUE(IsPlayerQualified());
    EXPECT_TRUE(HasCareer());
    // A file cut before the field leaves the fresh record's 0.
    WriteQualification(folder, 1, 20);
    EXPECT_FALSE(IsPlayerQualified());
    std::filesystem::remove(folder.Data() / "Player.qlf");
    std::ofstream(folder.Data() / "Player.dat", std::ios::binary);
    EXPECT_TRUE(HasCareer()) << "an empty career file is a career";
    std::filesystem::remove(folder.Data() / "Player.dat");
    std::filesystem::create_directories(folder.Data() / "Player.dat");
    EXPECT_FALSE(HasCareer()) << "a folder of that name is none";
}

} // namespace
