// The registry's changes and files: registering pictures (plain names only), the lists, the
// import folders, the identity of a picture and its copy into "camos" or "logos".
#include "SetupTestFolder.h"

#include "setup/Camouflage.h"

#include "win/windows.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// Ids 1 and 3 leave 2 and 5 free, so a test can ask for an id without pictures or add a new one.
const char* const kTwoCamos = "[Camos]\nNum=2\nc1=1,01chas11.bmp\nc2=3,02chas11.bmp\n"
                              "[Insignias]\nNum=2\ni1=star.bmp\ni2=eagle.bmp\n";

// gtest builds a new fixture object for each test, so each one starts with its own SetupTestFolder
// and writes the settings it needs first.
class RegistryChangesTest : public ::testing::Test {
protected:
    // Binary mode keeps the byte count exact for the size and checksum tests. The stream is a
    // temporary that closes at the end of its statement, so the file is complete before the next
    // call reads it.
    void WriteFile(const std::filesystem::path& path, const std::string& bytes) const
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Access and write time both become whole seconds, so a test can predict an identity that
    // includes the write time. A failed ASSERT leaves only this helper; the calling test goes on.
    static void SetWriteTime(const std::filesystem::path& path, long nSeconds)
    {
        const timeval times[2] = {{nSeconds, 0}, {nSeconds, 0}};
        ASSERT_EQ(utimes(path.c_str(), times), 0);
    }
    // A path of the test's game folder, whole (the test runs in another folder).
    std::string At(const std::string& relative) const { return (m_folder.Game() / relative).string(); }
    SetupTestFolder m_folder;
};

TEST_F(RegistryChangesTest, AddingAPictureListedAlreadyChangesNothing)
{
    m_folder.WriteIni(kTwoCamos);
    // AddCamo matches "02chas43.bmp" to the listed "02chas11.bmp" and reports success without a
    // new entry. That entry keeps its id 3: the list for id 5 further down holds only the picture
    // added next.
    EXPECT_TRUE(AddCamo("02chas43.bmp", 5));
    EXPECT_EQ(GetCamoCount(), 2);
    EXPECT_TRUE(AddCamo("0A1B2C3D.bmp", 5));
    EXPECT_EQ(GetCamoCount(), 3);
    // The new entry takes the next key, c3 after a count of 2, with the id before the name. The
    // name is stored in the case given, while the lookup below ignores case.
    EXPECT_NE(m_folder.IniText().find("c3=5,0A1B2C3D.bmp"), std::string::npos) << m_folder.IniText();
    EXPECT_EQ(GetCamoId("0a1b2c3d.bmp"), 5);
    EXPECT_TRUE(AddInsignia("EAGLE.bmp"));
    EXPECT_EQ(GetInsigniaCount(), 2);
    EXPECT_TRUE(AddInsignia("12345678.bmp"));
    EXPECT_EQ(GetInsigniaCount(), 3);
    // Insignia numbers start at 1, so 3 is the entry just added.
    EXPECT_STREQ(GetInsigniaName(3), "12345678.bmp");
    EXPECT_EQ(ListCamoNames(-1), (std::vector<std::string>{"01chas11.bmp", "02chas11.bmp", "0A1B2C3D.bmp"}));
    EXPECT_EQ(ListCamoNames(5), (std::vector<std::string>{"0A1B2C3D.bmp"}));
    EXPECT_TRUE(ListCamoNames(2).empty());
    EXPECT_EQ(ListInsigniaNames(), (std::vector<std::string>{"star.bmp", "eagle.bmp", "12345678.bmp"}));
    EXPECT_TRUE(IsCamoRegistered("02CHAS11.bmp"));
    EXPECT_FALSE(IsCamoRegistered("02chas43.bmp")) << "no normalising here";
    EXPECT_TRUE(IsInsigniaRegistered("STAR.BMP"));
}

TEST_F(RegistryChangesTest, OnlyPlainPictureNamesAreRegistered)
{
    m_folder.WriteIni(kTwoCamos);
    // Each name breaks a rule: climbing with either slash, a drive colon, a space, a wrong
    // extension, 16 characters where the accepted names below have at most 12, or nothing at all.
    for (const char* pszName : {"..\\..\\x.bmp", "../x.bmp", "c:x.bmp", "a b.bmp", "x.exe", "toolongname1.bmp", ""}) {
        SCOPED_TRACE(pszName);
        EXPECT_FALSE(AddCamo(pszName, 4));
        EXPECT_FALSE(AddInsignia(pszName));
        EXPECT_FALSE(IsRegistryPictureName(pszName));
    }
    EXPECT_FALSE(AddCamo(nullptr, 4));
    // Refused names must leave the counts as they were, not just return false.
    EXPECT_EQ(GetCamoCount(), 2);
    EXPECT_EQ(GetInsigniaCount(), 2);
    for (const char* pszName : {"0A1B2C3D.bmp", "01chas11.BMP", "star.bmp", "my_pic-2.bmp"})
        EXPECT_TRUE(IsRegistryPictureName(pszName)) << pszName;
}

TEST_F(RegistryChangesTest, AHugeCountReadsOnlyTheFirstEntries)
{
    m_folder.WriteIni("[Camos]\nNum=2000000000\nc1=1,01chas11.bmp\n[Insignias]\nNum=99999999\ni1=star.bmp\n");
    EXPECT_EQ(GetCamoCount(), kMaxRegistryEntries);
    EXPECT_EQ(ListCamoNames(-1).size(), 1u);
    // The search passes over the absent entries up to the cut count and ends with -1 when no id
    // matches.
    EXPECT_EQ(GetCamoIndexById(7), -1);
    EXPECT_EQ(ListInsigniaNames(), std::vector<std::string>{"star.bmp"}) << "the missing entries are left out";
    EXPECT_EQ(GetInsigniaIndex("nothing.bmp"), -1);
}

TEST_F(RegistryChangesTest, ImportFoldersStartAtTheDataFolder)
{
    m_folder.WriteIni("[Sounds]\nSFXVol=1\n");
    // Copied into a string so that the comparison at the end does not depend on what the later
    // calls do with the returned text.
    const std::string data = GetCamoImportFolder();
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(data.back(), '\\');
    EXPECT_EQ(std::string(GetInsigniaImportFolder()), data);
    // The two folders are kept apart: setting the one for insignias must leave the one for camos
    // at the data folder.
    SetInsigniaImportFolder("C:\\pics\\");
    EXPECT_STREQ(GetInsigniaImportFolder(), "C:\\pics\\");
    EXPECT_EQ(std::string(GetCamoImportFolder()), data);
}

TEST_F(RegistryChangesTest, APicturesIdentityFollowsItsBytesNameAndWriteTime)
{
    const std::filesystem::path pic = m_folder.Game() / "pics" / "Eagle.bmp";
    WriteFile(pic, "BM some bytes");
    SetWriteTime(pic, 1000000);
    const std::string folder = At("pics") + "/", path = At("pics/Eagle.bmp");
    const char* pszFolder = folder.c_str();
    const uint32_t v1 = ComputePictureId(path.c_str(), "Eagle", pszFolder);
    EXPECT_EQ(ComputePictureId(path.c_str(), "Eagle", pszFolder), v1) << "the same unchanged file";
    // The checksum, the name's characters and the write time.
    uint32_t v = ComputeFileChecksum(path.c_str());
    // For "Eagle" the characters add 69 + 97 + 103 + 108 + 101 = 478, so the identity is the
    // checksum + 478 + 1000000.
    for (char c : std::string("Eagle")) v += uint32_t(int32_t(c));
    EXPECT_EQ(v1, v + 1000000u);
    SetWriteTime(pic, 1000007);
    EXPECT_EQ(ComputePictureId(path.c_str(), "Eagle", pszFolder), v1 + 7) << "a new write time";
    // The name compares with case: another case finds no write time.
    EXPECT_EQ(ComputePictureId(path.c_str(), "eagle", pszFolder), v + 32u);
    // Padding to eight hex digits gives every 32-bit identity a name of 12 characters, which the
    // registry's name check accepts.
    EXPECT_EQ(PictureFileName(0xAB), "000000AB.bmp");
    EXPECT_EQ(PictureFileName(0xDEADBEEF), "DEADBEEF.bmp");
    EXPECT_EQ(ComputeFileChecksum(At("pics/none.bmp").c_str()), 0u);
}

TEST_F(RegistryChangesTest, AFullFolderBufferIsNeverExtended)
{
    // The folder fills its whole buffer: the search pattern does not fit and the write time
    // is left out, but nothing is written past the folder's buffer.
    char szFolder[MAX_PATH];
    std::memset(szFolder, 'a', sizeof szFolder);
    szFolder[MAX_PATH - 2] = '\\';
    // The text is now MAX_PATH - 1 characters long and ends in a backslash, with no room for even
    // one more character before the terminator.
    szFolder[MAX_PATH - 1] = '\0';
    const std::string before(szFolder);
    const uint32_t v = ComputePictureId("nothing.bmp", "x", szFolder);
    // The missing file adds a checksum of 0 and there is no write time, so only the 'x', 120,
    // remains.
    EXPECT_EQ(v, uint32_t('x'));
    EXPECT_EQ(std::string(szFolder), before);
}

TEST_F(RegistryChangesTest, APictureIsCopiedWholeOrNotAtAll)
{
    const std::filesystem::path source = m_folder.Game() / "pics" / "a.bmp";
    WriteFile(source, std::string(5000, 'p'));
    // The last argument picks the folder: false copies to "logos", true to "camos". The bytes are
    // not a real bitmap, so the copy does not depend on their content.
    ASSERT_TRUE(CopyImportedPicture(At("pics/a.bmp").c_str(), "0000ABCD.bmp", false));
    const std::filesystem::path copy = m_folder.Data() / "logos" / "0000ABCD.bmp";
    ASSERT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(std::filesystem::file_size(copy), 5000u);
    EXPECT_TRUE(InsigniaFileExists("0000abcd.BMP"));
    // Asked before the copy into "camos" is made, so the insignia of the same name must not count
    // as a camo.
    EXPECT_FALSE(CamoFileExists("0000ABCD.bmp"));
    ASSERT_TRUE(CopyImportedPicture(At("pics/a.bmp").c_str(), "0000ABCD.bmp", true));
    EXPECT_TRUE(CamoFileExists("0000ABCD.bmp"));
    // A source that cannot be read, a name that climbs out, a picture too large: nothing.
    EXPECT_FALSE(CopyImportedPicture(At("pics/missing.bmp").c_str(), "00000001.bmp", false));
    EXPECT_FALSE(std::filesystem::exists(m_folder.Data() / "logos" / "00000001.bmp"));
    EXPECT_FALSE(CopyImportedPicture(At("pics/a.bmp").c_str(), "..\\x.bmp", false));
    EXPECT_FALSE(std::filesystem::exists(m_folder.Data() / "x.bmp"));
    // One byte above the limit is the smallest size that must be refused.
    WriteFile(m_folder.Game() / "pics" / "big.bmp", std::string(kMaxImportedPictureBytes + 1, 'b'));
    EXPECT_FALSE(CopyImportedPicture(At("pics/big.bmp").c_str(), "00000002.bmp", false));
    // A copy over a folder of that name fails and says so.
    std::filesystem::create_directories(m_folder.Data() / "logos" / "00000003.bmp");
    EXPECT_FALSE(CopyImportedPicture(At("pics/a.bmp").c_str(), "00000003.bmp", false));
    EXPECT_FALSE(InsigniaFileExists(nullptr));
    EXPECT_FALSE(InsigniaFileExists(""));
}

} // namespace
