// The clans window against the stand-in lobby server in this process on 127.0.0.1: alice logs
// on through the lobby connection as the game does and runs the window on the screen stack;
// with the mouse and keys she founds a clan in the create-clan screen, sees bob (another
// player of the lobby, logged on beside her) join it, makes him its administrator, leaves it
// and joins it again. The lists change only as the server answers.
#include "ClansTestSupport.h"

#include "LobbyAccounts.h"
#include "LobbyServer.h"

#include "ScratchFolder.h"
#include "SessionLoopback.h"

#include "lobby/ClansWindow.h"
#include "lobby/LobbyCipher.h"
#include "lobby/LobbyLogon.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyModel.h"
#include "lobby/LobbySeams.h"
#include "lobby/LobbyWrappers.h"
#include "net/NetDPlay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace clanstest;
using Clock = std::chrono::steady_clock;

// The clans window counting the lobby's answers it was offered.
class CServedClansWindow : public CClansWindow {
public:
    void OnApplicationMessage(void* pConnection, void* pMessage, uint32_t dwFrom, uint32_t dwTo) override
    {
        // The count goes up before the base class sees the message, so it covers answers the
        // window then ignores. It is kept by the message's first word, its type. A type that never
        // came reads as 0, because the map makes the entry.
        if (pConnection == &g_LobbyDPlay && pMessage) ++m_Offered[ReadLobbyWord(static_cast<const uint8_t*>(pMessage))];
        CClansWindow::OnApplicationMessage(pConnection, pMessage, dwFrom, dwTo);
    }
    std::map<uint32_t, int> m_Offered;
};

// The test drives the server itself: PollUntil polls it during the log-on, and the window's frame
// hook polls it once the window runs. A wait that does neither would get no answer from it.
class ClansWindowServer : public ClansScreenTest {
protected:
    void SetUp() override
    {
        ClansScreenTest::SetUp();
        // Saved before the change, because the timeouts are not the fixture's own: TearDown puts
        // them back for the tests that follow. The 10 s allowed for a join stay below the 20 s
        // PollUntil waits.
        m_SavedTimeouts = DirectPlayGetTimeouts();
        DirectPlayTimeouts t;
        t.dwDropMs = 5000;
        t.dwJoinMs = 10000;
        t.dwEnumMs = 500;
        DirectPlaySetTimeouts(t);
        std::string error;
        ASSERT_TRUE(m_Accounts.Open((m_Folder / "lobby.db").string(), &error)) << error;
        // The password is the name with "-pw" after it, "alice-pw" for alice. SendLogOn builds it
        // the same way, so the two must change together.
        for (const char* pszName : {"alice", "bob"})
            ASSERT_TRUE(m_Accounts.AddUser(pszName, std::string(pszName) + "-pw", &error, 1)) << error;
        // The log is more than help for a failure: a step waits for a line of it, and the end of
        // the test looks for the operations in it.
        m_Server.m_Log = [this](const std::string& line) { m_Log += line + "\n"; };
        LobbyServerOptions options;
        options.lobbyName = "Test Lobby";
        options.port = m_nPort;
        ASSERT_TRUE(m_Server.Start(options, &error)) << error;
    }
    void TearDown() override
    {
        // Both clients go before the server, and the model is emptied only after the connection
        // that feeds it has closed.
        m_Bob.Release();
        CloseLobbyConnection();
        m_Server.Stop();
        g_LobbyModel = CLobbyModel();
        DirectPlaySetTimeouts(m_SavedTimeouts);
        ClansScreenTest::TearDown();
    }
    CNetConnectionSettings Settings() const
    {
        CNetConnectionSettings settings;
        settings.m_nKind = NETKIND_TCPIP;
        settings.m_strHostAddress = "127.0.0.1";
        settings.m_nPort = m_nPort;
        return settings;
    }
    // A connection joins the lobby's session with a player of that name; its DPID.
    DPID Join(CNetDPlay& connection, const char* pszName)
    {
        std::vector<CNetSession> sessions;
        connection.EnumSessions(&sessions, 0, kLobbyApplicationGuid, nullptr);
        // EXPECT and not ASSERT, since a fatal assertion cannot leave a function that returns a
        // value. With no session found the result is 0, which LogOnBoth turns into a fatal
        // failure.
        EXPECT_EQ(sessions.size(), 1u);
        if (sessions.empty()) return 0;
        DPSESSIONDESC2 desc = sessions[0].m_Desc;
        EXPECT_TRUE(connection.Open(&desc, DPOPEN_JOIN));
        return connection.CreatePlayer(pszName, 0, nullptr).m_dpid;
    }
    void SendLogOn(CNetDPlay& connection, DPID dpid, const std::string& name)
    {
        const Bytes logon = BuildLobbyLogon(int32_t(dpid), name.c_str(), (name + "-pw").c_str(), GetLobbyTimeNow());
        // The buffer has the full size of an encrypted message. What is sent is only the length
        // read back from the wrapped message.
        Bytes wrapped(kEncryptedLobbyBufferSize);
        ASSERT_TRUE(BuildEncryptedLobbyMessage(wrapped.data(), logon.data(), uint32_t(logon.size()), GetTickCount()));
        const DWORD cb = GetEncryptedLobbyMessageSize(wrapped.data());
        ASSERT_TRUE(connection.SendPlayMessage(dpid, kLobbyServerDpid, DPSEND_GUARANTEED, wrapped.data(), cb, 0x7fff, 0,
                                               nullptr, nullptr));
    }
    // Polls the server and both players until done() or 20 s have passed.
    bool PollUntil(const std::function<bool()>& done)
    {
        // The condition is asked after each round of polling, so an answer already waiting is
        // taken in before the first test. On false the callers print the server's log.
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < end) {
            m_Server.Poll();
            ReceiveLobbyMessages();
            DrainBob();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Bob's messages: he keeps only his user id from the log-on's answer.
    void DrainBob()
    {
        Bytes buffer(8192);
        // Without a DirectPlay object the loop does not start, so this may be called while alice
        // logs on and bob has no connection yet.
        while (m_Bob.GetDirectPlay()) {
            DPID from = 0, to = 0;
            // Set again for each message: Receive takes the room in the buffer here and leaves the
            // message's length in its place.
            DWORD cb = DWORD(buffer.size());
            if (m_Bob.GetDirectPlay()->Receive(&from, &to, DPRECEIVE_ALL, buffer.data(), &cb) != DP_OK) break;
            // The length is checked before any word is read. The user id is the second word, at
            // byte 4.
            if (from == kLobbyServerDpid && cb >= kLobbyLoggedOnSize && ReadLobbyWord(buffer.data()) == LOBBY_LOGGED_ON)
                m_nBobUser = int32_t(ReadLobbyWord(buffer.data() + 4));
        }
    }
    // Alice on the lobby connection as the log-on leaves it, and bob beside her.
    void LogOnBoth()
    {
        ASSERT_TRUE(OpenLobbyConnection(Settings()));
        const DPID dpidAlice = Join(g_LobbyDPlay, "alice");
        ASSERT_NE(dpidAlice, DPID(0));
        SetLobbyOwnDpid(int32_t(dpidAlice));
        // An ASSERT inside a helper leaves only the helper. This wrapper is what stops LogOnBoth
        // too, and the test does the same around LogOnBoth.
        ASSERT_NO_FATAL_FAILURE(SendLogOn(g_LobbyDPlay, dpidAlice, "alice"));
        ASSERT_TRUE(PollUntil([] { return g_LobbyModel.IsLoggedOn(); })) << m_Log;
        ASSERT_TRUE(m_Bob.InitializeConnection(Settings()));
        m_dpidBob = Join(m_Bob, "bob");
        ASSERT_NE(m_dpidBob, DPID(0));
        ASSERT_NO_FATAL_FAILURE(SendLogOn(m_Bob, m_dpidBob, "bob"));
        // Bob's log-on is not followed in g_LobbyModel, which is alice's. His id changing from 0
        // is the sign that he was answered.
        ASSERT_TRUE(PollUntil([this] { return m_nBobUser != 0; })) << m_Log;
    }
    void BobSends(const Bytes& m)
    {
        // Flags 0, so not guaranteed, like the window's own requests. The result is not looked at:
        // a failed send shows as a step that runs out of time.
        m_Bob.SendPlayMessage(m_dpidBob, kLobbyServerDpid, 0, m.data(), DWORD(m.size()), 0, 0, nullptr, nullptr);
    }

    ScratchFolder m_Folder{"kv-clans"};
    // Declared before the server, which keeps its address: members are destroyed in reverse order,
    // so the accounts outlive the server.
    CLobbyAccounts m_Accounts;
    CLobbyServer m_Server{&m_Accounts};
    // Picked once for each fixture and used both by the server's options and by Settings, so that
    // the clients find this server.
    uint16_t m_nPort = FreeUdpPort();
    std::string m_Log;
    CNetDPlay m_Bob;
    DPID m_dpidBob = 0;
    int32_t m_nBobUser = 0;
    DirectPlayTimeouts m_SavedTimeouts;
};

// A step of the run: what the player (or bob) does, and what the window shows when it is done.
struct RunStep {
    const char* pszWhat;
    // Run once, when the step begins.
    std::function<void()> act;
    // Asked on later frames until it is true. It may also store what later steps need, as the
    // founding step stores the clan's id.
    std::function<bool()> done;
};

// A script of one line at time 0: ClickAt(570, 242) gives "0 click 570 242" and a line end.
std::string ClickAt(int x, int y) { return "0 click " + std::to_string(x) + " " + std::to_string(y) + "\n"; }

TEST_F(ClansWindowServer, AClanIsFoundedJoinedHandedOverLeftAndJoinedAgain)
{
    ASSERT_NO_FATAL_FAILURE(LogOnBoth());
    const int32_t nAlice = g_LobbyModel.m_nUserId;
    ASSERT_GE(nAlice, 1);
    ASSERT_NE(m_nBobUser, nAlice);
    // Null while the steps are built, since the window's hook needs the steps first. The helpers
    // below go through it only when a step runs, after it has been set.
    CHookedScreen<CServedClansWindow>* pWindow = nullptr;
    auto Window = [&]() -> CServedClansWindow& { return *pWindow; };
    auto Clan = [&](int32_t nId) -> const CLobbyClan* {
        const auto it = Window().Clans().find(nId);
        return it == Window().Clans().end() ? nullptr : &it->second;
    };
    // The 64-bit result leaves room for -1, no such clan or member, beside every 32-bit flag
    // value. 0 is a plain member.
    auto MemberFlags = [&](int32_t nClan, int32_t nUser) -> int64_t {
        const CLobbyClan* pClan = Clan(nClan);
        if (!pClan || !pClan->members.count(nUser)) return -1;
        return pClan->members.at(nUser).dwFlags;
    };
    // A list's row as the mouse finds it.
    auto Row = [&](int nList, int nRow) {
        const auto* pList = dynamic_cast<const CDDListBox*>(Window().GetDlgItem(nList));
        const RECT r = pList->GetScreenRect();
        // The middle of the row: with the list's top at 100 and rows 16 high, row 1 is clicked at
        // 100 + 16 + 8 = 124.
        return ClickAt(int(r.left + 20), int(r.top + pList->GetRowHeight() * nRow + pList->GetRowHeight() / 2));
    };
    int32_t nClan = 0;
    int nOwnClanAnswers = 0;
    const std::vector<RunStep> steps = {
        {"the first answers", [] {}, [&] { return Window().m_Offered[LOBBY_CLAN_LIST] >= 1; }},
        {"alice founds \"wolves\" in the create-clan screen",
         [&] {
             EXPECT_TRUE(Window().Clans().empty());
             EXPECT_TRUE(Window().IsButtonShown(CLANS_CREATE));
             // Create Clan, the name field, the six letters, then OK. The 1400 ms after the first
             // click leave time for the create-clan screen to come up.
             Script("100 click 570 182\n1500 click 420 132\n1700 click 420 132\n2000 key w\n2150 key o\n"
                    "2300 key l\n2450 key v\n2600 key e\n2750 key s\n3500 click 593 467\n");
         },
         [&] {
             // The server chooses the id, so the clan is found by its name and by alice being its
             // administrator. The steps after this one use nClan.
             for (const auto& [nId, clan] : Window().Clans())
                 if (clan.strName == "wolves" && MemberFlags(nId, nAlice) == kClanMemberAdmin) nClan = nId;
             return nClan != 0 && Window().GetOwnClan() == nClan;
         }},
        {"bob joins it",
         [&] {
             // The same two operations, in the same order, as the window's own Join button sends.
             // The step then waits for the second one in the server's log, because alice's window
             // asks for the clan again only in the next step.
             BobSends(Words({LOBBY_CLAN_OPERATION, uint32_t(m_nBobUser), uint32_t(nClan), CLANOP_JOIN}));
             BobSends(Words({LOBBY_CLAN_OPERATION, uint32_t(m_nBobUser), uint32_t(nClan), CLANOP_JOINED}));
         },
         [&] { return m_Log.find("operation 6 on user " + std::to_string(m_nBobUser)) != std::string::npos; }},
        {"alice chooses her clan again and sees him", [&] { Script(Row(CLANS_CLAN_LIST, 0)); },
         [&] { return MemberFlags(nClan, m_nBobUser) == 0; }},
        {"she chooses his line", [&] { Script(Row(CLANS_MEMBER_LIST, 1)); },
         [&] { return Window().IsButtonShown(CLANS_MAKE_ADMIN) && Window().IsButtonShown(CLANS_BOOT); }},
        {"she makes him administrator", [&] { Script(ClickAt(570, 242)); },
         [&] {
             // Make Admin sends two operations, one raising bob and one lowering alice. Both must
             // have come back in the clan's record before the step is done.
             return MemberFlags(nClan, m_nBobUser) == kClanMemberAdmin && MemberFlags(nClan, nAlice) == 0 &&
                    !Window().IsButtonShown(CLANS_MAKE_ADMIN) && !Window().IsButtonShown(CLANS_OPEN_TOGGLE);
         }},
        {"she leaves",
         [&] {
             // The window drops its own clan as soon as Leave is pressed, so GetOwnClan alone
             // would be satisfied before the server had answered. A count above this one proves
             // that a new answer came.
             nOwnClanAnswers = Window().m_Offered[LOBBY_OWN_CLAN];
             Script(ClickAt(570, 152));
         },
         [&] {
             return Window().m_Offered[LOBBY_OWN_CLAN] > nOwnClanAnswers && Window().GetOwnClan() == kNoClan &&
                    Window().IsButtonShown(CLANS_CREATE) && !Window().IsButtonShown(CLANS_LEAVE);
         }},
        {"she chooses the clan, now bob's", [&] { Script(Row(CLANS_CLAN_LIST, 0)); },
         [&] { return MemberFlags(nClan, nAlice) == -1 && Window().IsButtonShown(CLANS_JOIN); }},
        {"she joins it", [&] { Script(ClickAt(570, 152)); },
         [&] {
             // She comes back with flags 0: having founded the clan does not make her its
             // administrator again.
             return Window().GetOwnClan() == nClan && MemberFlags(nClan, nAlice) == 0 &&
                    Window().IsButtonShown(CLANS_LEAVE) && !Window().IsButtonShown(CLANS_CREATE);
         }},
        {"Back", [&] { Script(ClickAt(487, 446)); }, [] { return false; }},
    };
    size_t nStep = 0;
    bool bActed = false;
    Clock::time_point stepEnd;
    // Called for each frame. 0 keeps the window running, and another value ends it and becomes
    // DoModal's result.
    CHookedScreen<CServedClansWindow> window([&](CHookedScreen<CServedClansWindow>&, int) {
        m_Server.Poll();
        DrainBob();
        if (nStep >= steps.size()) return 0;
        // A step acts in one frame and is first tested in a later one. Its 20 s start after the
        // action.
        if (!bActed) {
            steps[nStep].act();
            bActed = true;
            stepEnd = Clock::now() + std::chrono::seconds(20);
            return 0;
        }
        if (steps[nStep].done()) {
            ++nStep;
            bActed = false;
        } else if (Clock::now() > stepEnd && nStep + 1 < steps.size()) {
            // The last step, Back, is left out of the time limit: its condition is never true, and
            // the window closing ends it. The 3 makes the DoModal check fail as well.
            ADD_FAILURE() << "in vain: " << steps[nStep].pszWhat << "\n" << m_Log;
            return 3;
        }
        return 0;
    });
    pWindow = &window;
    // 2 is the id of the Back button, so the window was closed by the last click and not by the
    // hook.
    EXPECT_EQ(window.DoModal(), 2);
    // With ten steps nStep stays at 9, as Back never counts as done.
    EXPECT_EQ(nStep, steps.size() - 1) << "the steps before Back";
    // The server's side of the story: 4 makes an administrator, 5 gives that up, 3 leaves and 2
    // joins. The lines are looked for anywhere in the log, so their order is not checked.
    for (const std::string& line :
         {"clan " + std::to_string(nClan) + " \"wolves\" made by user " + std::to_string(nAlice),
          "operation 4 on user " + std::to_string(m_nBobUser) + " by user " + std::to_string(nAlice),
          "operation 5 on user " + std::to_string(nAlice) + " by user " + std::to_string(nAlice),
          "operation 3 on user " + std::to_string(nAlice) + " by user " + std::to_string(nAlice),
          "operation 2 on user " + std::to_string(nAlice) + " by user " + std::to_string(nAlice)})
        EXPECT_NE(m_Log.find(line), std::string::npos) << line << "\n" << m_Log;
    EXPECT_EQ(m_Log.find("not allowed"), std::string::npos) << "every request of the window was one the server takes\n"
                                                            << m_Log;
}

} // namespace
