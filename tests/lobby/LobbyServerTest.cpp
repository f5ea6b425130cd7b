// The stand-in lobby server in this process on loopback: its session and player (DPID 1), its
// account file (no clear password in it), and its answers to log-ons as the client builds them.
#include "LobbyAccounts.h"
#include "LobbyServer.h"

#include "FileContents.h"
#include "ScratchFolder.h"
#include "SessionLoopback.h"

#include "lobby/LobbyCipher.h"
#include "lobby/LobbyLogon.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyWrappers.h"
#include "match/LobbyResults.h"
#include "net/NetDPlay.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

class LobbyServerTest : public ShortSessionTimeoutsTest {
protected:
    void SetUp() override
    {
        ShortSessionTimeoutsTest::SetUp();
        std::string error;
        ASSERT_TRUE(m_Accounts.Open((m_Folder / "lobby.db").string(), &error)) << error;
        ASSERT_TRUE(m_Accounts.AddUser("alice", "wonderland", &error)) << error;
        ASSERT_TRUE(m_Accounts.AddUser("bob", "builder99", &error)) << error;
        ASSERT_TRUE(m_Accounts.SetUserFlags("bob", kLobbyUserLocked));
        m_Server.m_Log = [this](const std::string& line) { m_Log += line + "\n"; };
    }
    void TearDown() override
    {
        m_Client.Release();
        m_Server.Stop();
        DirectPlaySetHostAddress("");
        ShortSessionTimeoutsTest::TearDown();
    }
    void StartServer(uint32_t dwMinimumVersion = 0)
    {
        LobbyServerOptions options;
        options.lobbyName = "Test Lobby";
        options.port = m_nPort;
        options.dwMinimumVersion = dwMinimumVersion;
        std::string error;
        ASSERT_TRUE(m_Server.Start(options, &error)) << error;
        EXPECT_EQ(m_Server.ServerDpid(), DPID(1));
    }
    // The client joins the lobby's session as the game does and makes its player.
    void Join()
    {
        CNetConnectionSettings settings;
        settings.m_nKind = NETKIND_TCPIP;
        settings.m_strHostAddress = "127.0.0.1";
        settings.m_nPort = m_nPort;
        ASSERT_TRUE(m_Client.InitializeConnection(settings));
        std::vector<CNetSession> sessions;
        m_Client.EnumSessions(&sessions, 0, kLobbyApplicationGuid, nullptr);
        ASSERT_EQ(sessions.size(), 1u);
        EXPECT_EQ(sessions[0].m_strName, "Test Lobby");
        DPSESSIONDESC2 desc = sessions[0].m_Desc;
        ASSERT_TRUE(m_Client.Open(&desc, DPOPEN_JOIN));
        m_dpidClient = m_Client.CreatePlayer("someone", 0, nullptr).m_dpid;
        ASSERT_NE(m_dpidClient, DPID(0));
    }
    // The answer of the server to a log-on, the server polled meanwhile; empty after 5 s.
    Bytes LogOn(const char* pszUser, const char* pszPassword)
    {
        AcquireLobbyCipher();
        Bytes logon = BuildLobbyLogon(int32_t(m_dpidClient), pszUser, pszPassword, 990);
        Bytes wrapped(kEncryptedLobbyBufferSize);
        EXPECT_TRUE(BuildEncryptedLobbyMessage(wrapped.data(), logon.data(), uint32_t(logon.size()), 123456));
        EXPECT_TRUE(m_Client.SendPlayMessage(m_dpidClient, 1, DPSEND_GUARANTEED, wrapped.data(),
                                             GetEncryptedLobbyMessageSize(wrapped.data()), 0x7fff, 0, nullptr, nullptr));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        Bytes buffer(4096);
        while (std::chrono::steady_clock::now() < end) {
            m_Server.Poll();
            DPID from = 0, to = 0;
            DWORD cb = DWORD(buffer.size());
            if (m_Client.GetDirectPlay()->Receive(&from, &to, DPRECEIVE_ALL, buffer.data(), &cb) == DP_OK &&
                from == 1) {
                buffer.resize(cb);
                return buffer;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return {};
    }

    ScratchFolder m_Folder{"kv-lobbyserver"};
    CLobbyAccounts m_Accounts;
    CLobbyServer m_Server{&m_Accounts};
    CNetDPlay m_Client;
    DPID m_dpidClient = 0;
    uint16_t m_nPort = FreeUdpPort();
    std::string m_Log;
};

TEST_F(LobbyServerTest, AnAcceptedLogOnIsAnsweredWith3005AndTheLogOnsTimeStamp)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_NO_FATAL_FAILURE(Join());
    const Bytes answer = LogOn("alice", "wonderland");
    ASSERT_EQ(answer.size(), kLobbyLoggedOnSize) << m_Log;
    EXPECT_EQ(ReadLobbyWord(answer.data()), LOBBY_LOGGED_ON);
    EXPECT_EQ(ReadLobbyWord(answer.data() + 4), 1u) << "alice is the first user";
    EXPECT_EQ(ReadLobbyWord(answer.data() + 12), 990u) << "the log-on's own time stamp comes back";
    EXPECT_NE(m_Log.find("\"alice\""), std::string::npos) << m_Log;
    EXPECT_EQ(m_Log.find("wonderland"), std::string::npos) << "no password in the log";
}

TEST_F(LobbyServerTest, ARefusedLogOnIsAnsweredWith3004AndItsReason)
{
    struct Case {
        const char* pszUser;
        const char* pszPassword;
        uint32_t dwMinimumVersion;
        int32_t nReason;
    };
    const Case cases[] = {
        {"alice", "wonderlan", 0, LOBBY_BOOT_WRONG_PASSWORD},
        {"Alice", "wonderland", 0, LOBBY_BOOT_UNKNOWN_USER}, // names are told apart by case
        {"carol", "whatever1", 0, LOBBY_BOOT_UNKNOWN_USER},
        {"bob", "builder99", 0, LOBBY_BOOT_LOCKED},
        {"alice", "wonderland", 0xFF000000u, LOBBY_BOOT_NEW_VERSION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pszUser) + " " + std::to_string(c.nReason));
        m_nPort = FreeUdpPort();
        ASSERT_NO_FATAL_FAILURE(StartServer(c.dwMinimumVersion));
        ASSERT_NO_FATAL_FAILURE(Join());
        const Bytes answer = LogOn(c.pszUser, c.pszPassword);
        ASSERT_EQ(answer.size(), kLobbyBootedSize) << m_Log;
        EXPECT_EQ(ReadLobbyWord(answer.data()), LOBBY_BOOTED);
        EXPECT_EQ(int32_t(ReadLobbyWord(answer.data() + 4)), c.nReason);
        m_Client.Release();
        m_Server.Stop();
    }
    EXPECT_EQ(m_Log.find("wonderlan"), std::string::npos) << m_Log;
}

TEST_F(LobbyServerTest, TheAccountFileHoldsSaltedDigestsNotPasswords)
{
    m_Accounts.Close();
    const std::string db = ReadFileText(m_Folder / "lobby.db");
    ASSERT_FALSE(db.empty());
    EXPECT_EQ(db.find("wonderland"), std::string::npos);
    EXPECT_EQ(db.find("builder99"), std::string::npos);
    std::string error;
    ASSERT_TRUE(m_Accounts.Open((m_Folder / "lobby.db").string(), &error)) << error;
    int32_t nId = 0;
    EXPECT_EQ(m_Accounts.CheckLogon("alice", "wonderland", &nId), LogonCheck::Accepted);
    EXPECT_FALSE(m_Accounts.AddUser("alice", "again12345", &error)) << "a name is taken once";
    EXPECT_FALSE(m_Accounts.AddUser("", "again12345", &error));
    EXPECT_FALSE(m_Accounts.AddUser("dave", "", &error));
    EXPECT_EQ(HashLobbyPassword("password", "salt", 1).size(), kPasswordDigestBytes);
}

TEST_F(LobbyServerTest, AnAddressToListenAtThatDoesNotResolveStopsTheStart)
{
    LobbyServerOptions options;
    options.port = m_nPort;
    options.listenAddress = "no-such-host.invalid";
    std::string error;
    EXPECT_FALSE(m_Server.Start(options, &error));
    EXPECT_NE(error.find("does not resolve"), std::string::npos) << error;
}

TEST_F(LobbyServerTest, AMessageThatIsNoLogOnOrFromNobodyGetsNoAnswer)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    // Short, bare and wrapped messages that are no log-on: dropped, nothing sent.
    Bytes shortOne = {0xB9, 0x0B};
    m_Server.HandleMessage(5, shortOne.data(), shortOne.size());
    Bytes clear(12 + 20, 0);
    WriteLobbyWord(clear.data(), LOBBY_ENCRYPTED);
    WriteLobbyWord(clear.data() + 4, 20);
    m_Server.HandleMessage(5, clear.data(), clear.size());
    Bytes lying(12, 0);
    WriteLobbyWord(lying.data(), LOBBY_ENCRYPTED);
    WriteLobbyWord(lying.data() + 4, kLobbyEncryptedBit | 5000);
    m_Server.HandleMessage(5, lying.data(), lying.size());
    EXPECT_NE(m_Log.find("no log-on dropped"), std::string::npos) << m_Log;
}

TEST_F(LobbyServerTest, AStartFromSomeoneWhoIsNotInTheGameIsDropped)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    // No game is open: nobody is in one; a start of the wrong size is dropped as well.
    Bytes start(12, 0);
    WriteLobbyWord(start.data(), LOBBY_START_GAME);
    WriteLobbyWord(start.data() + 4, 100);
    WriteLobbyWord(start.data() + 8, 5);
    m_Server.HandleMessage(5, start.data(), start.size());
    EXPECT_NE(m_Log.find("a start of item 100 from DPID 5, who is not in it, dropped"), std::string::npos) << m_Log;
    m_Server.HandleMessage(5, start.data(), 8);
    EXPECT_NE(m_Log.find("a start of 8 bytes from DPID 5 dropped"), std::string::npos) << m_Log;
    EXPECT_EQ(m_Log.find("started by"), std::string::npos) << m_Log;
}

TEST_F(LobbyServerTest, ResultsOfALoggedOnPlayerAreStoredUnderHisUserId)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    ASSERT_NO_FATAL_FAILURE(Join());
    LobbyResultHead head;
    head.nLobbyGame = 100;
    head.nLocalLobbyId = 77;
    std::vector<LobbyResultEntry> entries(2);
    entries[0].nLobbyId = 77;
    entries[0].nScore = 40;
    entries[1].nLobbyId = 78;
    entries[1].nScore = 12;
    const Bytes record = BuildLobbyResultRecord(head, entries);
    // Before the log-on the player is nobody: his results are dropped.
    m_Server.HandleMessage(m_dpidClient, record.data(), record.size());
    EXPECT_NE(m_Log.find("who is not logged on, dropped"), std::string::npos) << m_Log;
    ASSERT_EQ(LogOn("alice", "wonderland").size(), kLobbyLoggedOnSize) << m_Log;
    // Records that are not results are dropped with the reason; the good one is stored once.
    Bytes wrongCount = record;
    WriteLobbyWord(wrongCount.data() + 96, 3);
    struct Case {
        const char* what;
        Bytes bytes;
    } const bad[] = {
        {"short", Bytes(record.begin(), record.begin() + 99)},
        {"cut inside an entry", Bytes(record.begin(), record.end() - 1)},
        {"more entries than its size holds", wrongCount},
    };
    for (const Case& c : bad) {
        const size_t nBefore = m_Log.size();
        m_Server.HandleMessage(m_dpidClient, c.bytes.data(), c.bytes.size());
        EXPECT_NE(m_Log.find("dropped", nBefore), std::string::npos) << c.what << "\n" << m_Log;
    }
    m_Server.HandleMessage(m_dpidClient, record.data(), record.size());
    EXPECT_NE(m_Log.find("results of game 100 from DPID"), std::string::npos) << m_Log;
    char* pText = nullptr;
    size_t cbText = 0;
    std::FILE* pOut = open_memstream(&pText, &cbText);
    ASSERT_NE(pOut, nullptr);
    m_Accounts.DumpResults(pOut);
    std::fclose(pOut);
    const std::string dump(pText, cbText);
    std::free(pText);
    EXPECT_EQ(dump, "result 1 game 100 user \"alice\" entries 2 [id 77 score 40] [id 78 score 12]\n");
}

} // namespace
