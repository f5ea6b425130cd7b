// The lobby's find-player window in this process on the set-up screens' bench: the history it
// reads from the lobby account's section, when OK shows, what OK sends and writes back, and a
// search on the screen stack answered by the stand-in lobby server.
#include "../setup/SetupScreenTest.h"

#include "LobbyServerBridge.h"
#include "LobbyTestSupport.h"

#include "gui/DDComboBox.h"
#include "lobby/FindPlayerWindow.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyModel.h"
#include "lobby/LobbyWrappers.h"
#include "shell/GameText.h"
#include "shell/Shell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Names = std::vector<std::string>;

// Fixture for the window without a server. The account name set in SetUp is also the settings
// section the history helpers use, and the recorder takes what the window sends, so a test can
// compare both sides of OK.
class FindPlayerWindowTest : public SetupScreenTest {
protected:
    void SetUp() override
    {
        SetupScreenTest::SetUp();
        SetGameText(745, "Player to find");
        g_strLobbyAccount = "North";
        g_LobbyModel = CLobbyModel();
        g_LobbyModel.m_dpidOwn = 7;
        SetLobbySendStandIn(&m_Sent);
    }
    void TearDown() override
    {
        SetLobbySendStandIn(nullptr);
        g_LobbyModel = CLobbyModel();
        g_strLobbyAccount.clear();
        SetupScreenTest::TearDown();
    }
    // Entries are numbered from 1, the newest first. A shorter history leaves older HistN entries
    // behind; the count written first is what bounds the list.
    static void WriteHistory(const Names& names)
    {
        WriteIniInt("North", "FindHistory", int(names.size()));
        for (size_t i = 0; i < names.size(); ++i)
            WriteIniString("North", ("Hist" + std::to_string(i + 1)).c_str(), names[i].c_str());
    }
    static Names ReadHistory()
    {
        Names names;
        // A missing count reads as -1, so the loop does not run and the result is empty. A counted
        // entry that is missing reads as "?", which makes the comparison fail visibly.
        const int n = int(ReadIniInt("North", "FindHistory", -1));
        for (int i = 1; i <= n; ++i) names.push_back(ReadIniString("North", ("Hist" + std::to_string(i)).c_str(), "?"));
        return names;
    }
    // Null when the control is missing or of another class. The first test asserts this; the other
    // helpers and tests dereference the result directly.
    static CDDComboBox* Field(CFindPlayerWindow& window)
    {
        return dynamic_cast<CDDComboBox*>(window.GetDlgItem(FIND_NAME_FIELD));
    }
    // The name typed into the field, as the field tells the window of each change.
    static void Type(CFindPlayerWindow& window, const std::string& name)
    {
        Field(window)->SetText(name.c_str());
        window.WndProc(WM_COMMAND, MAKEWPARAM(FIND_NAME_FIELD, EN_CHANGE), 0);
    }
    static bool OkShown(CFindPlayerWindow& window)
    {
        // Reads the control's own style bit, so nothing has to be drawn first. A missing button
        // counts as hidden.
        const CDDWindow* pOK = window.GetDlgItem(1);
        return pOK && (pOK->m_dwStyle & WS_VISIBLE) != 0;
    }
    // The message expected from OK: the type, then the sender's id, which must match the m_dpidOwn
    // set in SetUp, then the name.
    static lobbytest::Bytes Request(const std::string& name)
    {
        return lobbytest::operator+(lobbytest::Words({LOBBY_FIND_PLAYER, 7}), lobbytest::Text(name));
    }

    lobbytest::SendRecorder m_Sent;
};

TEST_F(FindPlayerWindowTest, TheHistoryFillsTheListNewestFirstAndTheNewestIsTheField)
{
    WriteHistory({"bob", "50%d off", "carol"});
    CFindPlayerWindow window;
    CDDComboBox* pField = Field(window);
    ASSERT_NE(pField, nullptr);
    ASSERT_EQ(pField->GetCount(), 3);
    EXPECT_STREQ(pField->GetItemText(1), "50%d off") << "a percent sign is a name's own";
    EXPECT_STREQ(pField->Text(), "bob");
    EXPECT_TRUE(OkShown(window));
    EXPECT_TRUE(m_Sent.m_Sent.empty()) << "nothing is asked before OK";
}

TEST_F(FindPlayerWindowTest, OkShowsFromThreeCharacters)
{
    CFindPlayerWindow window;
    EXPECT_FALSE(OkShown(window)) << "no history, no name";
    // One window takes all four names in turn, so the empty name after "bob" also proves that OK
    // is hidden again.
    for (auto [name, bShown] : {std::pair<const char*, bool>{"bo", false}, {"bob", true}, {"", false}, {"b%d", true}}) {
        SCOPED_TRACE(name);
        Type(window, name);
        EXPECT_EQ(OkShown(window), bShown);
    }
}

TEST_F(FindPlayerWindowTest, TheFieldTakesKeysAndAChoiceFromTheHistory)
{
    WriteHistory({"ann", "bob"});
    std::vector<std::string> texts;
    std::vector<bool> shown;
    CHookedScreen<CFindPlayerWindow> window([&](CHookedScreen<CFindPlayerWindow>& w, int nFrame) {
        // The work is done in frame 1 alone. Zero keeps the window running; from frame 3 the hook
        // returns 2 to end it.
        if (nFrame != 1) return nFrame > 2 ? 2 : 0;
        CDDComboBox* pField = Field(w);
        // A click puts the caret into the field; the keys go there.
        w.HandleMessage(WM_LBUTTONDOWN, 0, MAKELPARAM(400, 132));
        w.HandleMessage(WM_LBUTTONUP, 0, MAKELPARAM(400, 132));
        // Selects all three letters of "ann", the newest name, so the first key replaces it and
        // the text becomes "c".
        pField->SetSel(0, 3);
        // Positive values go as characters, negative ones as virtual keys. The texts run "c",
        // "c%", "c%d", then "c%" after the backspace, so OK shows at the third key only.
        for (int key : {int('c'), int('%'), int('d'), -int(VK_BACK)}) {
            if (key > 0) w.HandleMessage(WM_CHAR, WPARAM(key), 0);
            else w.HandleMessage(WM_KEYDOWN, WPARAM(-key), 0);
            texts.push_back(pField->Text() ? pField->Text() : "?");
            shown.push_back(OkShown(w));
        }
        // A name chosen in the drop-down list becomes the field's.
        pField->SetCurSel(1);
        // Index 1 is the second name, "bob". The window is told of the choice by this
        // notification, sent here by hand.
        w.WndProc(WM_COMMAND, MAKEWPARAM(FIND_NAME_FIELD, CBN_SELENDOK), 0);
        texts.push_back(pField->Text());
        shown.push_back(OkShown(w));
        return 0;
    });
    window.DoModal();
    EXPECT_EQ(texts, (std::vector<std::string>{"c", "c%", "c%d", "c%", "bob"}));
    EXPECT_EQ(shown, (std::vector<bool>{false, false, true, false, true}));
}

TEST_F(FindPlayerWindowTest, OkSendsTheNameAndPutsItFirstInTheHistory)
{
    // A full history: adding "new" moves n01 to n09 down one place and pushes n10 out.
    const Names ten = {"n01", "n02", "n03", "n04", "n05", "n06", "n07", "n08", "n09", "n10"};
    const struct {
        const char* pszWhat;
        Names before;
        std::string typed;
        Names after;
    } cases[] = {
        // One-letter names would keep OK hidden: three letters stand for a, b and c.
        {"a name of the history moves to the front", {"ann", "bob", "cat"}, "bob", {"bob", "ann", "cat"}},
        {"an eleventh name drops the oldest", ten, "new", {"new", "n01", "n02", "n03", "n04", "n05", "n06", "n07", "n08", "n09"}},
        {"a name in other letters replaces the older", {"ann", "bob"}, "BOB", {"BOB", "ann"}},
        {"a percent sign is stored unchanged", {"ann"}, "10%s%n", {"10%s%n", "ann"}},
        {"the first name", {}, "eve", {"eve"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        // Must come before the window is built, since its constructor reads the history.
        WriteHistory(c.before);
        // The recorder outlives each case; without this the count of 1 and the index 0 below would
        // include earlier requests.
        m_Sent.m_Sent.clear();
        CFindPlayerWindow window;
        Type(window, c.typed);
        window.WndProc(WM_COMMAND, WPARAM(1), 0);
        EXPECT_EQ(ReadHistory(), c.after);
        ASSERT_EQ(m_Sent.m_Sent.size(), 1u);
        const lobbytest::SentMessage& sent = m_Sent.m_Sent[0];
        // Two words of four bytes, the name and one closing byte: "bob" makes 12.
        EXPECT_EQ(sent.bytes, Request(c.typed)) << "the name's length and 9 bytes";
        EXPECT_EQ(sent.to, DPID(kLobbyServerDpid));
        EXPECT_EQ(sent.dwFlags, 0u) << "not guaranteed";
    }
}

TEST_F(FindPlayerWindowTest, OkWithoutANameAndBackSendAndWriteNothing)
{
    WriteHistory({"ann"});
    for (int nCommand : {1, 2}) {
        SCOPED_TRACE(nCommand);
        CHookedScreen<CFindPlayerWindow> window([&](CHookedScreen<CFindPlayerWindow>& w, int nFrame) {
            if (nFrame == 1) {
                Type(w, "ab");
                // The command goes straight to the window, past the hidden button. "ab" is one
                // letter short of a name OK accepts.
                w.WndProc(WM_COMMAND, WPARAM(nCommand), 0);
            }
            // 9 matches neither command, so a window that fails to close fails the comparison
            // instead of running on.
            return nFrame > 3 ? 9 : 0;
        });
        EXPECT_EQ(window.DoModal(), nCommand) << "OK ends the window even with its button hidden";
        EXPECT_TRUE(m_Sent.m_Sent.empty());
        EXPECT_EQ(ReadHistory(), Names{"ann"});
    }
}

// A search on the screen stack: the window's request reaches the stand-in server, which
// answers with the path to the player's room.
class FindPlayerWindowServerTest : public FindPlayerWindowTest {
protected:
    void SetUp() override
    {
        FindPlayerWindowTest::SetUp();
        // Room 11 names room 10 as its parent, which gives the search a path of two steps. The 7
        // is this client's id, as in the model.
        ASSERT_NO_FATAL_FAILURE(m_Bridge.Start("room 10 0 Main hall\nroom 11 10 Back room\n", 7));
        for (const char* pszName : {"alice", "bob"}) ASSERT_NO_FATAL_FAILURE(m_Bridge.AddUser(pszName));
        ASSERT_NO_FATAL_FAILURE(m_Bridge.LogOn("alice"));
        ASSERT_NO_FATAL_FAILURE(m_Bridge.LogOnOther(8, "bob"));
        // Bob's entry into room 11 is handed to the server as if player 8 had sent it; the search
        // needs him in a room.
        const lobbytest::Bytes enter = lobbytest::Words({LOBBY_ENTER, 11, 8});
        m_Bridge.m_Server.HandleMessage(8, enter.data(), enter.size());
        // Takes the answers to the set-up now, so that the test's own delivery holds the search's
        // answer alone.
        m_Bridge.DeliverToClient();
    }
    CLobbyServerBridge m_Bridge;
};

TEST_F(FindPlayerWindowServerTest, FindingAPlayerAsksTheServerWhichAnswersWithHisItemPath)
{
    WriteHistory({"carol", "dave"});
    CHookedScreen<CFindPlayerWindow> window([&](CHookedScreen<CFindPlayerWindow>& w, int nFrame) {
        // Compared a frame before the typing, so the picture shows the window with its stored
        // history.
        if (nFrame == 3) guitest::ExpectPicture(g_lpBackBuffer, {0, 0, 640, 480}, "find_player");
        if (nFrame == 4) {
            Type(w, "bob");
            w.WndProc(WM_COMMAND, WPARAM(1), 0);
        }
        return nFrame > 8 ? 9 : 0;
    });
    EXPECT_EQ(window.DoModal(), 1);
    ASSERT_FALSE(m_Bridge.m_Sent.empty());
    EXPECT_EQ(m_Bridge.m_Sent.back(), Request("bob"));
    EXPECT_EQ(ReadHistory(), (Names{"bob", "carol", "dave"}));
    // The answer is the lobby window's to follow: the path from the top down to bob's room.
    const auto taken = m_Bridge.DeliverToClient();
    ASSERT_EQ(taken.size(), 1u) << m_Bridge.m_Log;
    // After the type and a zero come the number of steps, 2, and the rooms themselves, 10 and then
    // 11.
    EXPECT_EQ(taken[0], lobbytest::Words({LOBBY_ITEM_PATH, 0, 2, 10, 11}));
}

} // namespace
