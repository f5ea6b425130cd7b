// The clans window in this process on the set-up screens' bench, fed by the lobby's own handler
// as the lobby connection delivers the server's answers: which buttons each situation shows,
// what each button sends, the create-clan screen's name rule, and answers whose counts or names
// do not fit their message.
#include "ClansTestSupport.h"

#include "gui/DDControls.h"
#include "gui/DDListBox.h"
#include "lobby/ClansWindow.h"
#include "lobby/LobbyLogon.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyModel.h"
#include "lobby/LobbyProtocol.h"
#include "net/MenuControls.h"
#include "net/NetDPlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace lobbytest;
using namespace clanstest;

constexpr int32_t kClanAlice = 11; // the own lobby user id
constexpr int32_t kClanBob = 12;

class ClansWindowTest : public ClansScreenTest {
protected:
    void SetUp() override
    {
        ClansScreenTest::SetUp();
        g_LobbyModel.m_dpidOwn = 7;
        g_LobbyModel.m_nUserId = kClanAlice;
        SetLobbySendStandIn(&m_Sent);
    }
    void TearDown() override
    {
        SetLobbySendStandIn(nullptr);
        g_LobbyModel = CLobbyModel();
        ClansScreenTest::TearDown();
    }
    // An answer as the lobby connection delivers it: the lobby's handler first, then the screen,
    // when the handler took it.
    bool Deliver(CClansWindow& window, const Bytes& m)
    {
        if (!HandleLobbyMessage(&g_LobbyDPlay, m.data(), m.size(), kLobbyServerDpid, 7)) return false;
        window.OnApplicationMessage(&g_LobbyDPlay, const_cast<uint8_t*>(m.data()), kLobbyServerDpid, 7);
        return true;
    }
    // What was sent since the last call, each message as its words (3045: its name after them).
    std::vector<std::string> Sent()
    {
        std::vector<std::string> shown;
        for (const SentMessage& m : m_Sent.m_Sent) {
            EXPECT_EQ(m.to, kLobbyServerDpid);
            EXPECT_EQ(m.dwFlags, 0u) << "requests go without the guaranteed flag";
            shown.push_back(SentWords(m.bytes));
        }
        m_Sent.m_Sent.clear();
        return shown;
    }
    std::set<int> Shown(CClansWindow& window)
    {
        std::set<int> ids;
        for (int nId : {CLANS_JOIN, CLANS_LEAVE, CLANS_CREATE, CLANS_OPEN_TOGGLE, CLANS_BOOT, CLANS_MAKE_ADMIN})
            if (window.IsButtonShown(nId)) ids.insert(nId);
        return ids;
    }
    // Clan 5 of alice, its administrator, and bob.
    static Bytes WolvesRecord(uint32_t dwFlags)
    {
        return ClanInfo(5, dwFlags, "Wolves", {{kClanAlice, kClanMemberAdmin, "alice"}, {kClanBob, 0, "bob"}});
    }
    // Alice, administrator of her open clan 5 with Bob, beside clan 0 and bob's clan 8.
    void AdminWorld(CClansWindow& window)
    {
        ASSERT_TRUE(Deliver(window, Words({LOBBY_OWN_CLAN, 5})));
        ASSERT_TRUE(Deliver(window, ClanList({{0, "Nulls"}, {5, "Wolves"}, {8, "Bears"}})));
        ASSERT_TRUE(Deliver(window, WolvesRecord(kClanFlagOpen)));
        Sent();
    }

    SendRecorder m_Sent;
};

TEST_F(ClansWindowTest, WithoutAClanAndNothingChosenOnlyCreateClanAndBackShow)
{
    CClansWindow window;
    EXPECT_EQ(Sent(), (std::vector<std::string>{"3042 7"})) << "the window asks at once";
    EXPECT_EQ(window.GetOwnClan(), kNoClan);
    EXPECT_EQ(Shown(window), (std::set<int>{CLANS_CREATE}));
    ASSERT_TRUE(Deliver(window, Words({LOBBY_OWN_CLAN, uint32_t(kNoClan)})));
    ASSERT_TRUE(Deliver(window, ClanList({{5, "Wolves"}, {3, "Bears"}})));
    EXPECT_EQ(Sent(), std::vector<std::string>{}) << "no own clan to ask about";
    EXPECT_EQ(ListTexts(window, CLANS_CLAN_LIST), (std::vector<std::string>{"Bears", "Wolves"})) << "by clan id";
    EXPECT_EQ(window.GetSelectedClan(), kNoClan);
    EXPECT_EQ(Shown(window), (std::set<int>{CLANS_CREATE}));
    ASSERT_NE(window.GetDlgItem(2), nullptr) << "Back";
    // Choosing an open clan asks for it; its answer shows the members and Join.
    ChooseClanLine(window, CLANS_CLAN_LIST, 1);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"3044 7 5"}));
    ASSERT_TRUE(Deliver(window, ClanInfo(5, kClanFlagOpen, "Wolves", {{kClanBob, kClanMemberAdmin, "bob"}})));
    EXPECT_EQ(ListTexts(window, CLANS_MEMBER_LIST), (std::vector<std::string>{"bob"}));
    EXPECT_EQ(Shown(window), (std::set<int>{CLANS_JOIN, CLANS_CREATE}));
    // Join: the two operations, the own clan taken at once, and the list asked for again.
    PressClanButton(window, CLANS_JOIN);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"3046 11 5 2", "3046 11 5 6", "3042 7"}));
    EXPECT_EQ(window.GetOwnClan(), 5);
}

TEST_F(ClansWindowTest, AnAdministratorsOwnLineShowsNeitherBootNorMakeAdmin)
{
    CClansWindow window;
    ASSERT_NO_FATAL_FAILURE(AdminWorld(window));
    EXPECT_EQ(window.GetSelectedClan(), 5) << "the own clan is chosen";
    EXPECT_EQ(ListTexts(window, CLANS_MEMBER_LIST), (std::vector<std::string>{"alice", "bob"}));
    EXPECT_EQ(Shown(window), (std::set<int>{CLANS_LEAVE, CLANS_OPEN_TOGGLE}));
    const auto* pToggle = dynamic_cast<const CDDToggle*>(window.GetDlgItem(CLANS_OPEN_TOGGLE));
    ASSERT_NE(pToggle, nullptr);
    EXPECT_EQ(pToggle->GetCheck(), 1) << "open";
    EXPECT_STREQ(window.GetDlgItem(CLANS_OPEN_TOGGLE)->Text(), "Open");
    ChooseClanLine(window, CLANS_MEMBER_LIST, 0);
    EXPECT_EQ(Shown(window), (std::set<int>{CLANS_LEAVE, CLANS_OPEN_TOGGLE})) << "her own line";
    ChooseClanLine(window, CLANS_MEMBER_LIST, 1);
    EXPECT_EQ(Shown(window), (std::set<int>{CLANS_LEAVE, CLANS_OPEN_TOGGLE, CLANS_BOOT, CLANS_MAKE_ADMIN}));
    EXPECT_EQ(Sent(), std::vector<std::string>{}) << "a member's choice sends nothing";
    // A record of the clan again keeps the chosen member.
    ASSERT_TRUE(Deliver(window, WolvesRecord(kClanFlagOpen)));
    int32_t nMember = 0;
    ASSERT_TRUE(window.GetSelectedMember(&nMember));
    EXPECT_EQ(nMember, kClanBob);
}

TEST_F(ClansWindowTest, EachAdministratorsButtonSendsItsOperationsThenAsksForTheClan)
{
    struct Case {
        const char* pszWhat;
        int nButton;
        uint32_t dwClanFlags;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"boot member", CLANS_BOOT, kClanFlagOpen, {"3046 12 5 3", "3044 7 5"}},
        {"make admin", CLANS_MAKE_ADMIN, kClanFlagOpen, {"3046 12 5 4", "3046 11 5 5", "3044 7 5"}},
        {"the toggle of an open clan closes it", CLANS_OPEN_TOGGLE, kClanFlagOpen, {"3046 11 5 0", "3044 7 5"}},
        {"the toggle of a closed clan opens it", CLANS_OPEN_TOGGLE, 0, {"3046 11 5 1", "3044 7 5"}},
        {"Leave Clan", CLANS_LEAVE, kClanFlagOpen, {"3046 11 5 3", "3042 7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CClansWindow window;
        ASSERT_NO_FATAL_FAILURE(AdminWorld(window));
        ASSERT_TRUE(Deliver(window, WolvesRecord(c.dwClanFlags)));
        EXPECT_STREQ(window.GetDlgItem(CLANS_OPEN_TOGGLE)->Text(), c.dwClanFlags ? "Open" : "Closed");
        ChooseClanLine(window, CLANS_MEMBER_LIST, 1);
        Sent();
        PressClanButton(window, c.nButton);
        EXPECT_EQ(Sent(), c.sent);
    }
    // After leaving the own clan is none at once: the open clan still chosen offers Join, and
    // a button that does not show does nothing.
    CClansWindow window;
    ASSERT_NO_FATAL_FAILURE(AdminWorld(window));
    PressClanButton(window, CLANS_LEAVE);
    EXPECT_EQ(window.GetOwnClan(), kNoClan);
    EXPECT_EQ(Shown(window), (std::set<int>{CLANS_JOIN, CLANS_CREATE}));
    Sent();
    PressClanButton(window, CLANS_BOOT);
    PressClanButton(window, CLANS_MAKE_ADMIN);
    PressClanButton(window, CLANS_OPEN_TOGGLE);
    EXPECT_EQ(Sent(), std::vector<std::string>{});
}

TEST_F(ClansWindowTest, ChoosingAClanWithIdZeroSendsNoRequest)
{
    CClansWindow window;
    ASSERT_NO_FATAL_FAILURE(AdminWorld(window));
    ASSERT_EQ(ListTexts(window, CLANS_CLAN_LIST), (std::vector<std::string>{"Nulls", "Wolves", "Bears"}));
    ChooseClanLine(window, CLANS_CLAN_LIST, 0);
    EXPECT_EQ(Sent(), std::vector<std::string>{});
    EXPECT_EQ(window.GetSelectedClan(), 0);
    ChooseClanLine(window, CLANS_CLAN_LIST, 2);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"3044 7 8"}));
    // An answer for a clan the window has not listed adds it.
    ASSERT_TRUE(Deliver(window, ClanInfo(9, 0, "Owls", {})));
    EXPECT_EQ(ListTexts(window, CLANS_CLAN_LIST), (std::vector<std::string>{"Nulls", "Wolves", "Bears", "Owls"}));
    EXPECT_EQ(window.GetSelectedClan(), 8) << "the chosen clan stays chosen";
}

TEST_F(ClansWindowTest, AFullListKeepsTheOwnClanChosenAfterDroppingItsFirstEntries)
{
    // 130 clans: the list of 128 places keeps the last 127, the own clan 60 still chosen.
    CClansWindow window;
    std::vector<std::pair<int32_t, std::string>> clans;
    for (int32_t n = 1; n <= 130; ++n) clans.push_back({n, "clan " + std::to_string(n)});
    ASSERT_TRUE(Deliver(window, Words({LOBBY_OWN_CLAN, 60})));
    ASSERT_TRUE(Deliver(window, ClanList(clans)));
    const std::vector<std::string> shown = ListTexts(window, CLANS_CLAN_LIST);
    ASSERT_EQ(shown.size(), 127u);
    EXPECT_EQ(shown.front(), "clan 4");
    EXPECT_EQ(window.GetSelectedClan(), 60);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"3042 7", "3044 7 60"}));
}

TEST_F(ClansWindowTest, NamesAreShownAsTheyCameAndCutToTheirField)
{
    CClansWindow window;
    const std::string formatted = "%s%n%d 100%";
    ASSERT_TRUE(Deliver(window, Words({LOBBY_OWN_CLAN, 4})));
    ASSERT_TRUE(Deliver(window, ClanList({{4, formatted}})));
    ASSERT_TRUE(Deliver(window, ClanInfo(4, 0, formatted, {{kClanAlice, 0, "%x%x"}})));
    EXPECT_EQ(ListTexts(window, CLANS_CLAN_LIST), (std::vector<std::string>{formatted}));
    EXPECT_EQ(ListTexts(window, CLANS_MEMBER_LIST), (std::vector<std::string>{"%x%x"}));
    // The window's own reader, given a name that fills its whole field: 63 characters of it.
    Bytes list = ClanList({{6, std::string(63, 'n')}});
    list[12 + 63] = 'x';
    window.OnNetMessage(list.data(), list.size());
    ASSERT_EQ(window.Clans().count(6), 1u);
    EXPECT_EQ(window.Clans().at(6).strName, std::string(63, 'n'));
}

TEST_F(ClansWindowTest, AnswersWhoseEntriesDoNotFitChangeNothing)
{
    struct Case {
        const char* pszWhat;
        Bytes message;
    };
    Bytes listPastItsEnd = ClanList({{6, "Owls"}});
    WriteLobbyWord(listPastItsEnd.data() + 4, 2);
    Bytes infoPastItsEnd = ClanInfo(5, 0, "Wolves", {{kClanBob, 0, "bob"}});
    WriteLobbyWord(infoPastItsEnd.data() + 76, 0x40000000u);
    Bytes shortInfo = ClanInfo(5, 0, "Wolves", {});
    shortInfo.resize(79);
    const Case cases[] = {
        {"a clan list counting one clan more", listPastItsEnd},
        {"a clan record counting members far past its end", infoPastItsEnd},
        {"a clan record without its member count", shortInfo},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CClansWindow window;
        ASSERT_NO_FATAL_FAILURE(AdminWorld(window));
        const LobbyClanMap before = window.Clans();
        EXPECT_FALSE(Deliver(window, c.message)) << "the lobby's reader drops it";
        window.OnNetMessage(c.message.data(), c.message.size());
        EXPECT_EQ(window.Clans().size(), before.size()) << "the window's reader refuses it too";
        EXPECT_EQ(window.Clans().at(5).members.size(), 2u);
    }
    // The same types from a game session's player reach no clan list.
    CClansWindow window;
    const Bytes list = ClanList({{6, "Owls"}});
    window.OnApplicationMessage(&g_LocalDPlay, const_cast<uint8_t*>(list.data()), 3, 7);
    EXPECT_TRUE(window.Clans().empty());
}

TEST_F(ClansWindowTest, TheCreateClanScreenShowsOkFromThreeCharactersAndSendsTheName)
{
    struct Case {
        const char* pszName;
        bool bOk;
    };
    const Case cases[] = {{"", false}, {"ab", false}, {"abc", true}, {"Wolves of the North", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CCreateClanWindow screen;
        screen.GetDlgItem(CLANS_NAME_EDIT)->SetText(c.pszName);
        screen.WndProc(WM_COMMAND, MAKEWPARAM(CLANS_NAME_EDIT, EN_CHANGE), 0);
        EXPECT_EQ(IsMenuButtonShown(&screen, 1), c.bOk);
        screen.WndProc(WM_COMMAND, 1, 0);
        const std::vector<std::string> expected =
            c.bOk ? std::vector<std::string>{"3045 7 " + std::string(c.pszName)} : std::vector<std::string>{};
        EXPECT_EQ(Sent(), expected);
    }
    // The request is nine bytes longer than the name; Back sends nothing.
    EXPECT_EQ(BuildCreateClanMessage(7, "abc").size(), 12u);
    CCreateClanWindow screen;
    screen.GetDlgItem(CLANS_NAME_EDIT)->SetText("abc");
    screen.WndProc(WM_COMMAND, 2, 0);
    EXPECT_EQ(Sent(), std::vector<std::string>{});
}

// Keeps what the window sends and answers a new clan as the server does: the own clan, then the
// list, through the lobby's handler to every screen on the stack as the connection's poll
// offers them. At once (a near server: the create-clan screen is still up) or when the test
// hands them on.
class CNewClanAnswers : public SendRecorder {
public:
    explicit CNewClanAnswers(bool bAtOnce) : m_bAtOnce(bAtOnce) {}
    bool Send(DPID from, DPID to, DWORD dwFlags, const void* pData, DWORD cbData) override
    {
        SendRecorder::Send(from, to, dwFlags, pData, cbData);
        if (cbData >= 4 && ReadLobbyWord(static_cast<const uint8_t*>(pData)) == LOBBY_CREATE_CLAN) {
            m_Pending = {Words({LOBBY_OWN_CLAN, 5}), ClanList({{5, "Wolves"}})};
            if (m_bAtOnce) HandOn();
        }
        return true;
    }
    void HandOn()
    {
        std::vector<Bytes> pending;
        pending.swap(m_Pending);
        for (Bytes& m : pending)
            if (HandleLobbyMessage(&g_LobbyDPlay, m.data(), m.size(), kLobbyServerDpid, 7))
                OfferLobbyMessageToScreens(m.data(), m.size(), kLobbyServerDpid, 7, false);
    }
    bool m_bAtOnce;
    std::vector<Bytes> m_Pending;
};

TEST_F(ClansWindowTest, TheFounderIsInHerNewClanWhenTheServerAnswersBeforeOrAfterHerScreenHasGone)
{
    for (const bool bAtOnce : {true, false}) {
        SCOPED_TRACE(bAtOnce ? "answered while the create-clan screen is up" : "answered after it has gone");
        CNewClanAnswers server(bAtOnce);
        SetLobbySendStandIn(&server);
        bool bCreated = false;
        CHookedScreen<CClansWindow> window([&](CHookedScreen<CClansWindow>& w, int nFrame) {
            if (nFrame == 1) {
                // "Create Clan", the name field, "Wolves", OK.
                Script("100 click 570 182\n1500 click 420 132\n1700 click 420 132\n2000 key w\n2150 key o\n"
                       "2300 key l\n2450 key v\n2600 key e\n2750 key s\n3500 click 593 467\n");
                return 0;
            }
            // Back in the clans window after OK: the answers not handed on yet come now.
            const bool bSent = std::any_of(server.m_Sent.begin(), server.m_Sent.end(),
                                           [](const SentMessage& m) { return m.Word(0) == LOBBY_CREATE_CLAN; });
            if (!bCreated && bSent && g_MenuScreenStack.size() == 1) {
                bCreated = true;
                server.HandOn();
            }
            if (bCreated && w.GetOwnClan() == 5) return 2;
            return nFrame > 5000 ? 3 : 0;
        });
        EXPECT_EQ(window.DoModal(), 2);
        EXPECT_EQ(window.GetOwnClan(), 5);
        // Her clan is chosen: she may leave it, and founds no other.
        EXPECT_EQ(Shown(window), (std::set<int>{CLANS_LEAVE}));
        EXPECT_EQ(ListTexts(window, CLANS_CLAN_LIST), std::vector<std::string>{"Wolves"});
        std::vector<uint32_t> types;
        for (const SentMessage& m : server.m_Sent) types.push_back(m.Word(0));
        EXPECT_EQ(types, (std::vector<uint32_t>{LOBBY_CLAN_LIST_REQUEST, LOBBY_CREATE_CLAN, LOBBY_CLAN_REQUEST}));
        SetLobbySendStandIn(&m_Sent);
    }
}

TEST_F(ClansWindowTest, ThePictureOfAnAdministratorWithAnotherMemberChosen)
{
    CHookedScreen<CClansWindow> window([this](CHookedScreen<CClansWindow>& w, int nFrame) {
        if (nFrame == 1) {
            AdminWorld(w);
            ChooseClanLine(w, CLANS_MEMBER_LIST, 1);
        }
        if (nFrame < 4) return 0;
        guitest::ExpectPicture(g_lpBackBuffer, {0, 0, 640, 480}, "clans_window");
        return 2;
    });
    EXPECT_EQ(window.DoModal(), 2);
    EXPECT_TRUE(g_MenuScreenStack.empty());
}

} // namespace
