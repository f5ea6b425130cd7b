// The lobby window's set-up commands in this process on the set-up screens' bench, against the
// stand-in lobby server joined without a transport: the window runs on the screen stack, a
// scripted click on "Create New Room", "Create New Game" or "Create New Tournament" opens the
// set-up screen over it, and its OK sends the new item, which the server takes, announces and
// puts the player into; the window's tree then shows it. Back, and the settings only shown
// ("Game Settings"), send nothing.
#include "../setup/SetupScreenTest.h"

#include "LobbyServerBridge.h"
#include "LobbyTestSupport.h"
#include "PinnedCalendar.h"
#include "StarterTexts.h"

#include "lobby/LobbyGameInfo.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyModel.h"
#include "lobby/LobbySettingScreen.h"
#include "lobby/LobbyWindow.h"
#include "net/NetDPlay.h"
#include "net/PlayerTable.h"
#include "shell/Shell.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr DPID kCreatorDpid = 7;
constexpr uint32_t kLounge = 10, kCups = 20;

// The tree's rows (the rooms at the top, 18 pixels a row from y 66) and the window's command
// buttons (x 440..640, rows 23 pixels apart from y 68).
constexpr const char* kLoungeNode = "click 100 75";
constexpr const char* kCupsNode = "click 100 93";
constexpr const char* kCreateRoom = "click 540 170";
// "Create New Game" in a room, "Create New Tournament" in a room of tournaments.
constexpr const char* kCreateGame = "click 540 193";
constexpr const char* kGameSettings = "click 540 147";
// The set-up screen: its name field, its buttons and OK (also the game type screen's and the
// tournament options' OK), and Full Strategy in the play style menu.
constexpr const char* kItemNameField = "click 600 32";
constexpr const char* kPlayStyle = "click 92 138";
constexpr const char* kGameOptions = "click 92 184";
constexpr const char* kTournament = "click 92 329";
constexpr const char* kBack = "click 487 446";
constexpr const char* kOk = "click 593 467";
constexpr const char* kFullStrategy = "click 320 206";

class LobbyWindowCreateTest : public SetupScreenTest {
protected:
    void SetUp() override
    {
        SetupScreenTest::SetUp();
        m_pCalendar = std::make_unique<CPinnedCalendar>(UtcSeconds(2027, 3, 10, 12, 34));
        ReadStarterTexts();
        g_LobbyModel = CLobbyModel();
        g_LobbyModel.m_dpidOwn = kCreatorDpid;
        m_nSavedLobbyMode = g_bLobbyMode;
        m_nSavedNetworkPlay = g_bNetworkPlay;
        g_bLobbyMode = 1;
        g_dwFixedSettings = 0;
        ASSERT_TRUE(g_LobbyDPlay.Create());
        ASSERT_NO_FATAL_FAILURE(m_Bridge.AddUser("alice"));
        ASSERT_NO_FATAL_FAILURE(m_Bridge.Start("room 10 0 Lounge\ntournaments 20 0 Cups\n", kCreatorDpid));
        ASSERT_NO_FATAL_FAILURE(m_Bridge.LogOn("alice"));
        ASSERT_EQ(g_LobbyModel.m_dwCurrentItem, kLounge) << "users arrive in the first room";
    }
    void TearDown() override
    {
        g_LobbyDPlay.Release();
        g_LobbyModel = CLobbyModel();
        g_bLobbyMode = m_nSavedLobbyMode;
        g_bNetworkPlay = m_nSavedNetworkPlay;
        g_dwFixedSettings = 0;
        m_pCalendar.reset();
        SetupScreenTest::TearDown();
    }
    // Each line 500 ms after the one before.
    static void Steps(const std::vector<std::string>& lines)
    {
        std::string text;
        int nAt = 500;
        for (const std::string& line : lines) {
            text += std::to_string(nAt) + " " + line + "\n";
            nAt += 500;
        }
        Script(text);
    }
    // The window on the screen stack while the steps play, the server's answers delivered as
    // the lobby connection's poll does; it ends a while after the steps.
    void RunWindow(size_t nSteps)
    {
        const int nFrames = 40 + 20 * int(nSteps);
        CHookedScreen<CLobbyWindow> window([this, nFrames](CHookedScreen<CLobbyWindow>& w, int nFrame) {
            Deliver();
            if (nFrame == nFrames) {
                m_bRanToTheEnd = true;
                m_bTreeHasCreated = w.GetTree().FindNode(nullptr, m_dwCreated) != nullptr;
                return 2;
            }
            return 0;
        });
        m_bRanToTheEnd = m_bTreeHasCreated = false;
        EXPECT_EQ(window.DoModal(), 2);
        // A step meant for the set-up screen that reached the window (its Back, Escape)
        // would have closed it early.
        EXPECT_TRUE(m_bRanToTheEnd);
    }
    // What the server sent, through the lobby's handler and on to the lobby window with its
    // size, as the lobby connection's poll hands it on.
    void Deliver()
    {
        while (!m_Bridge.m_ToClient.empty()) {
            const std::vector<uint8_t> m = m_Bridge.m_ToClient.front();
            m_Bridge.m_ToClient.pop_front();
            if (!HandleLobbyMessage(&g_LobbyDPlay, m.data(), m.size(), kLobbyServerDpid, kCreatorDpid)) continue;
            for (size_t i = 0; i < g_MenuScreenStack.size(); ++i)
                if (auto* pWindow = dynamic_cast<CLobbyWindow*>(g_MenuScreenStack[i]))
                    pWindow->OnNetMessage(m.data(), m.size(), kLobbyServerDpid);
        }
    }
    // The creation requests the window sent.
    std::vector<std::vector<uint8_t>> CreationRequests() const
    {
        std::vector<std::vector<uint8_t>> requests;
        for (const auto& m : m_Bridge.m_Sent)
            if (m.size() >= 16 && ReadLobbyWord(m.data()) == LOBBY_CREATE_ITEM) requests.push_back(m);
        return requests;
    }
    // Server time now, as the lobby model reckons it.
    static uint32_t ServerTimeNow()
    {
        return LobbyToServerTime(GetLobbyTime(), g_LobbyModel.m_nClockDifference);
    }

    CLobbyServerBridge m_Bridge;
    std::unique_ptr<CPinnedCalendar> m_pCalendar;
    bool m_bTreeHasCreated = false;
    bool m_bRanToTheEnd = false;
    // The id the server gives the next item made.
    uint32_t m_dwCreated = kFirstCreatedItemId;
    int32_t m_nSavedLobbyMode = 0;
    int32_t m_nSavedNetworkPlay = 0;
};

TEST_F(LobbyWindowCreateTest, EachCreateCommandSendsWhatItsSetUpScreenMade)
{
    const struct Case {
        const char* pszWhat;
        const char* pszRoomNode;
        uint32_t dwRoom;
        std::vector<std::string> steps; // after the room's node
        const char* pszName;
        uint32_t dwKindAndClass;
        uint32_t dwChosen; // settings flags the steps fix
        uint32_t dwMinutes;
    } cases[] = {
        // A tournament's OK shows once its play style, game options and count are set.
        {"a tournament",
         kCupsNode,
         kCups,
         {kCreateGame, kPlayStyle, kFullStrategy, kGameOptions, kOk, kTournament, kOk, kOk},
         "Tournament",
         LOBBYITEM_TOURNAMENT | LOBBYITEM_CLASS_B,
         LOBBYINFO_PLAY_STYLE | LOBBYINFO_STYLE | LOBBYINFO_OPTIONS,
         60},
        {"a room", kLoungeNode, kLounge, {kCreateRoom, kOk}, "Room", LOBBYITEM_ROOM, 0, 30},
        // The player adds an "s" to the name the window gave.
        {"a game", kLoungeNode, kLounge, {kCreateGame, kItemNameField, "key S", kOk}, "Games",
         LOBBYITEM_GAME | LOBBYITEM_CLASS_A | LOBBYITEM_CLASS_B, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        std::vector<std::string> steps = {c.pszRoomNode};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        m_Bridge.m_Sent.clear();
        m_Bridge.m_Log.clear();
        Steps(steps);
        const uint32_t dwNow = ServerTimeNow();
        RunWindow(steps.size());
        EXPECT_TRUE(g_MenuScreenStack.empty());
        const auto requests = CreationRequests();
        ASSERT_EQ(requests.size(), 1u) << m_Bridge.m_Log;
        const std::vector<uint8_t>& m = requests[0];
        EXPECT_EQ(ReadLobbyWord(m.data() + 4), uint32_t(kCreatorDpid));
        EXPECT_EQ(ReadLobbyWord(m.data() + 8), 0u);
        CLobbyItem sent;
        ASSERT_NE(sent.Read(m.data() + 16, m.size() - 16, ReadLobbyWord(m.data() + 12)), 0u);
        EXPECT_EQ(sent.m_strName, c.pszName);
        EXPECT_EQ(sent.m_dwParentId, c.dwRoom) << "the room selected in the tree";
        LobbyGameInfo info;
        ASSERT_TRUE(ReadLobbyGameInfo(sent.m_Block.data(), sent.m_Block.size(), &info));
        const uint32_t dwClass = LOBBYITEM_KIND_MASK | LOBBYITEM_CLASS_A | LOBBYITEM_CLASS_B;
        EXPECT_EQ(info.dwFlags & dwClass, c.dwKindAndClass);
        EXPECT_EQ(info.dwFlags & c.dwChosen, c.dwChosen);
        // The clock stands still but for the frames the steps took.
        EXPECT_GE(info.dwTimeLimit, dwNow + 60 * c.dwMinutes);
        EXPECT_LE(info.dwTimeLimit, dwNow + 60 * c.dwMinutes + 60);
        if (c.dwKindAndClass & LOBBYITEM_TOURNAMENT) {
            EXPECT_EQ(info.dwCount, 1u);
        }
        // The server made it, and the window's tree shows it.
        EXPECT_NE(m_Bridge.m_Log.find("\"" + std::string(c.pszName) + "\" created by DPID 7"), std::string::npos)
            << m_Bridge.m_Log;
        EXPECT_TRUE(m_bTreeHasCreated);
        EXPECT_EQ(g_LobbyModel.m_dwCurrentItem, m_dwCreated) << "the creator is in it";
        EXPECT_EQ(g_LobbyModel.m_Items[m_dwCreated].m_strName, c.pszName);
        // The next case starts anew in its room.
        m_Bridge.m_Server.HandleMessage(kCreatorDpid, lobbytest::Words({LOBBY_ENTER, kLounge, kCreatorDpid}).data(), 12);
        Deliver();
        ++m_dwCreated;
    }
}

TEST_F(LobbyWindowCreateTest, BackAndTheSettingsOnlyShownSendNothing)
{
    const struct Case {
        const char* pszWhat;
        std::vector<std::string> steps;
    } cases[] = {
        {"Back on a new game", {kLoungeNode, kCreateGame, kItemNameField, "key S", kBack}},
        // Shown only: no Back, PLAY STYLE does nothing; Escape ends it.
        {"the room's settings", {kLoungeNode, kGameSettings, kPlayStyle, "key VK_ESCAPE"}},
        {"the room's settings, OK", {kLoungeNode, kGameSettings, kOk}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        m_Bridge.m_Sent.clear();
        Steps(c.steps);
        RunWindow(c.steps.size());
        EXPECT_TRUE(CreationRequests().empty());
        EXPECT_FALSE(m_bTreeHasCreated);
        EXPECT_EQ(g_LobbyModel.m_dwCurrentItem, kLounge);
        EXPECT_TRUE(g_MenuScreenStack.empty());
    }
}

} // namespace
