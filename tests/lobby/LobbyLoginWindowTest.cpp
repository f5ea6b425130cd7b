// The lobby login window in this process on the set-up screens' bench: which account it
// preselects, what it puts into the connect request and the lobby state word, when OK shows,
// and what OK and Back write into the settings file.
#include "../setup/SetupScreenTest.h"

#include "gui/DDComboBox.h"
#include "gui/DDControls.h"
#include "lobby/LobbyLoginWindow.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyModel.h"
#include "lobby/LobbyPassword.h"
#include "lobby/LobbySeams.h"
#include "net/ConnectRequest.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the lobby login window by driving its handlers directly, without the modal loop. The
// fixture writes three account entries into a settings file, then builds the window over one
// connect request that the tests inspect afterwards. Control and data flow from the settings file
// through the window into that request, the global account name and the lobby state word; OK
// writes back to the file. Since the account name and state word are globals, both are reset
// before and after each test.
class LobbyLoginWindowTest : public SetupScreenTest {
protected:
    void SetUp() override
    {
        SetupScreenTest::SetUp();
        PlatformSetFoldersForTest("", m_dir.Path("config"));
        // An account name left by an earlier test would win over DefLobby and change which account
        // comes up.
        g_strLobbyAccount.clear();
        SetLobbyState(0);
        // DefLobby counts from 1, so 2 selects Lobby2, "South".
        WriteIniInt("MultiPlay", "NumLobby", 3);
        WriteIniString("MultiPlay", "Lobby1", "North");
        WriteIniString("MultiPlay", "Lobby2", "South");
        // "Lobby3" is missing: its entry reads "unknown".
        WriteIniInt("MultiPlay", "DefLobby", 2);
        WriteIniString("North", "UserName", "nora");
        WriteIniString("North", "Password", "plain");
        // North gets no "tcpip" key, yet its connection is expected to be TCP/IP: only South's
        // explicit 0 turns it off.
        WriteIniString("North", "ServerAddress", "north.example");
        WriteIniInt("North", "ServerPort", 4000);
        WriteIniString("South", "UserName", "sam");
        WriteIniString("South", "Password", "four");
        WriteIniInt("South", "tcpip", 0);
    }
    void TearDown() override
    {
        g_strLobbyAccount.clear();
        SetLobbyState(0);
        SetupScreenTest::TearDown();
    }
    // The window as RunLobbyLoginWindow shows it, before its modal loop.
    std::unique_ptr<CLobbyLoginWindow> Shown()
    {
        // The window writes through this pointer on later messages too, so the request is a
        // fixture member that outlives the window.
        auto window = std::make_unique<CLobbyLoginWindow>(&m_Request);
        window->LoadAccount();
        window->ShowRecord();
        return window;
    }
    bool OkShown(CLobbyLoginWindow& window)
    {
        // Control 1 is OK and 2 is Back. A missing control counts as hidden.
        CDDWindow* pOK = window.GetDlgItem(1);
        return pOK && (pOK->m_dwStyle & WS_VISIBLE) != 0;
    }
    void TypePassword(CLobbyLoginWindow& window, const char* pszPassword)
    {
        window.GetDlgItem(LOGIN_PASSWORD_EDIT)->SetText(pszPassword);
        // Sends the edit field's command by hand after the text is set, so that the window takes
        // over the new password and decides again whether OK shows.
        window.WndProc(WM_COMMAND, WPARAM(LOGIN_PASSWORD_EDIT), 0);
    }

    CNetConnectRequest m_Request;
};

TEST_F(LobbyLoginWindowTest, DefLobbyPreselectsItsAccountWhoseFourCharacterPasswordKeepsOkHidden)
{
    auto window = Shown();
    EXPECT_EQ(window->SelectedAccount(), "South");
    EXPECT_EQ(g_strLobbyAccount, "South");
    EXPECT_STREQ(m_Request.m_szPlayerName, "sam");
    EXPECT_FALSE(OkShown(*window)) << "four characters";
    // "tcpip" 0: the connection goes over IPX and the TCP/IP bit stays clear.
    EXPECT_EQ(m_Request.m_Settings.m_nKind, NETKIND_IPX);
    // The mask keeps bits 16 to 19, so equality also proves that the TCP/IP bit is clear.
    EXPECT_EQ(GetLobbyState() & 0xF0000u, kLobbyStateAccount);
    TypePassword(*window, "fives");
    EXPECT_TRUE(OkShown(*window)) << "five characters";
    EXPECT_STREQ(m_Request.m_szPassword, "fives");
}

TEST_F(LobbyLoginWindowTest, TheAccountOfAnEarlierVisitWinsOverDefLobby)
{
    g_strLobbyAccount = "north"; // letter case aside
    auto window = Shown();
    EXPECT_EQ(window->SelectedAccount(), "North");
    EXPECT_STREQ(m_Request.m_szPlayerName, "nora");
    EXPECT_STREQ(m_Request.m_szPassword, "plain") << "a clear value of an earlier version is used";
    // "plain" has five characters, just enough for OK without typing.
    EXPECT_TRUE(OkShown(*window));
    EXPECT_EQ(m_Request.m_Settings.m_nKind, NETKIND_TCPIP);
    EXPECT_EQ(m_Request.m_Settings.m_strHostAddress, "north.example");
    EXPECT_EQ(m_Request.m_Settings.m_nPort, 4000);
    EXPECT_EQ(GetLobbyState() & 0xF0000u, kLobbyStateAccount | kLobbyStateTcpip);
}

TEST_F(LobbyLoginWindowTest, AMissingLobbyKeyListsUnknownAndDefLobbyAboveTheListTakesTheLast)
{
    // 9 exceeds the 3 entries and falls back to the third, whose name is missing.
    WriteIniInt("MultiPlay", "DefLobby", 9);
    auto window = Shown();
    EXPECT_EQ(window->SelectedAccount(), "unknown");
    EXPECT_STREQ(m_Request.m_szPlayerName, "") << "the section \"unknown\" has no user";
    EXPECT_FALSE(OkShown(*window));
}

TEST_F(LobbyLoginWindowTest, NoAccountsLeaveOnlyBack)
{
    // Lobby1 and Lobby2 stay in the file; the count alone empties the list.
    WriteIniInt("MultiPlay", "NumLobby", 0);
    auto window = Shown();
    EXPECT_EQ(window->SelectedAccount(), "");
    EXPECT_EQ(g_strLobbyAccount, "");
    EXPECT_FALSE(OkShown(*window));
}

TEST_F(LobbyLoginWindowTest, OkWithTheBoxClearedWritesOnlySaveDetails)
{
    g_strLobbyAccount = "North";
    auto window = Shown();
    TypePassword(*window, "changed1");
    dynamic_cast<CDDToggle*>(window->GetDlgItem(LOGIN_SAVE_BOX))->SetCheck(0);
    window->WndProc(WM_COMMAND, WPARAM(1), 0);
    // The default of 1 is the opposite of the expected value, so a key that was never written
    // fails the check.
    EXPECT_EQ(ReadIniInt("North", "SaveDetails", 1), 0u);
    EXPECT_STREQ(ReadIniString("North", "Password", ""), "plain");
    // Still South's number, although OK was pressed on North.
    EXPECT_EQ(ReadIniInt("MultiPlay", "DefLobby", 0), 2u);
    EXPECT_STREQ(m_Request.m_szPassword, "changed1") << "the request has it for the log-on";
}

TEST_F(LobbyLoginWindowTest, OkWithTheBoxCheckedKeepsThePasswordProtected)
{
    g_strLobbyAccount = "North";
    auto window = Shown();
    TypePassword(*window, "changed1");
    // The save box is left untouched, so this also shows that it starts checked for an account
    // without a SaveDetails key.
    window->WndProc(WM_COMMAND, WPARAM(1), 0);
    EXPECT_EQ(ReadIniInt("North", "SaveDetails", 0), 1u);
    EXPECT_EQ(ReadIniInt("MultiPlay", "DefLobby", 0), 1u);
    const std::string stored = ReadIniString("North", "Password", "");
    EXPECT_TRUE(IsProtectedLobbyPassword(stored.c_str())) << stored;
    EXPECT_EQ(ReadStoredLobbyPassword(stored.c_str()), "changed1");
}

TEST_F(LobbyLoginWindowTest, ChoosingAnotherAccountShowsItsDetails)
{
    auto window = Shown();
    ASSERT_EQ(window->SelectedAccount(), "South");
    // The list counts from 0, so 0 is North, which DefLobby would call 1.
    dynamic_cast<CDDComboBox*>(window->GetDlgItem(LOGIN_ACCOUNT_LIST))->SetCurSel(0);
    window->WndProc(WM_COMMAND, MAKEWPARAM(LOGIN_ACCOUNT_LIST, CBN_SELENDOK), 0);
    EXPECT_EQ(g_strLobbyAccount, "North");
    EXPECT_STREQ(m_Request.m_szPlayerName, "nora");
    EXPECT_TRUE(OkShown(*window));
    // Back writes nothing, and the last account shown stays the current one.
    window->WndProc(WM_COMMAND, WPARAM(2), 0);
    // OK would have stored 1 for North here.
    EXPECT_EQ(ReadIniInt("MultiPlay", "DefLobby", 0), 2u);
    EXPECT_EQ(g_strLobbyAccount, "North");
}

} // namespace
