// The lobby account's stored password: protected under this user's key, a clear value of an
// earlier version read as it is, another user's or a damaged value read empty.
#include "lobby/LobbyPassword.h"

#include "ScratchFolder.h"

#include "win/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace {

class LobbyPasswordTest : public ::testing::Test {
protected:
    void SetUp() override { UseUserFolder(m_first); }
    void TearDown() override { PlatformSetFoldersForTest("", m_saved); }
    void UseUserFolder(const ScratchFolder& folder) { PlatformSetFoldersForTest("", (folder / "config").string()); }

    std::string m_saved = PlatformUserFolder();
    ScratchFolder m_first{"kv-lobbypw"};
    ScratchFolder m_second{"kv-lobbypw2"};
};

TEST_F(LobbyPasswordTest, AProtectedPasswordReadsBackAndHoldsNoClearText)
{
    const std::string stored = ProtectLobbyPassword("hunter22");
    ASSERT_TRUE(IsProtectedLobbyPassword(stored.c_str())) << stored;
    EXPECT_EQ(stored.find("hunter22"), std::string::npos);
    EXPECT_LT(stored.size(), 260u) << "it fits a settings value";
    EXPECT_EQ(ReadStoredLobbyPassword(stored.c_str()), "hunter22");
    // A fresh nonce every time: the same password is never the same text twice.
    EXPECT_NE(ProtectLobbyPassword("hunter22"), stored);
    struct stat st {};
    ASSERT_EQ(stat((std::filesystem::path(PlatformUserFolder()) / "lobby.key").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 32);
}

TEST_F(LobbyPasswordTest, ClearTextOfAnEarlierVersionIsUsedUnchanged)
{
    EXPECT_EQ(ReadStoredLobbyPassword("plain word"), "plain word");
    EXPECT_EQ(ReadStoredLobbyPassword(""), "");
    EXPECT_TRUE(ProtectLobbyPassword("").empty()) << "an empty password stays empty";
}

TEST_F(LobbyPasswordTest, AnotherUsersOrADamagedValueReadsEmpty)
{
    const std::string stored = ProtectLobbyPassword("hunter22");
    ASSERT_FALSE(stored.empty());
    struct Case {
        const char* pszWhat;
        std::string value;
    };
    std::string flipped = stored;
    flipped.back() = flipped.back() == '0' ? '1' : '0';
    const std::string marker = kProtectedPasswordMarker;
    const Case cases[] = {
        {"a changed tag", flipped},
        {"cut short", stored.substr(0, stored.size() - 2)},
        {"odd length", stored.substr(0, stored.size() - 1)},
        {"not hex", marker + std::string(stored.size() - marker.size(), 'z')},
        {"the marker alone", marker},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadStoredLobbyPassword(c.value.c_str()), "") << c.pszWhat;
    // Another user has another key (his own folder): the text does not open there.
    UseUserFolder(m_second);
    EXPECT_EQ(ReadStoredLobbyPassword(stored.c_str()), "");
}

TEST_F(LobbyPasswordTest, AKeyFileOthersCanReadIsNotUsed)
{
    const std::string stored = ProtectLobbyPassword("hunter22");
    const std::filesystem::path key = std::filesystem::path(PlatformUserFolder()) / "lobby.key";
    ASSERT_EQ(chmod(key.c_str(), 0644), 0);
    EXPECT_EQ(ReadStoredLobbyPassword(stored.c_str()), "");
    EXPECT_TRUE(ProtectLobbyPassword("hunter22").empty()) << "nothing is stored under a key others can read";
}

} // namespace
