// The stand-in lobby server in this process on loopback: its session and player (DPID 1), its
// account file (no clear password in it), and its answers to log-ons as the client builds them.
#include "LobbyAccounts.h"
#include "LobbyScenario.h"
#include "LobbyServer.h"
#include "LobbyServerProcess.h"
#include "LobbyTestSupport.h"

#include "FileContents.h"
#include "ScratchFolder.h"
#include "SessionLoopback.h"

#include "lobby/LobbyCipher.h"
#include "lobby/LobbyGameInfo.h"
#include "lobby/LobbyProtocol.h"
#include "lobby/Packers.h"
#include "lobby/LobbyLogon.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyWrappers.h"
#include "match/LobbyResults.h"
#include "net/NetDPlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Drives the server over its real loopback transport. A test calls StartServer, then Join, then
// LogOn: StartServer opens the session on m_nPort, Join finds it there and sets m_dpidClient, and
// LogOn sends from that DPID. The first two use fatal assertions, which leave only the helper
// itself, so tests wrap them in ASSERT_NO_FATAL_FAILURE to stop there too.
class LobbyServerTest : public ShortSessionTimeoutsTest {
protected:
    // The order in which accounts are added counts: alice comes first and the log-on test expects
    // user id 1 for her. Bob has a valid password but is locked, so a refusal with his right
    // password can only come from the flag.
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
    // Undoes the set-up from the client end: the client lets go of its session before the server
    // that hosts it stops, and the base fixture, set up first, is torn down last.
    void TearDown() override
    {
        m_Client.Release();
        m_Server.Stop();
        DirectPlaySetHostAddress("");
        ShortSessionTimeoutsTest::TearDown();
    }
    // A dwMinimumVersion of 0 is what the tests use when the client's version should not matter.
    // The check of DPID 1 backs the literal 1 in LogOn, which both addresses the server and picks
    // out its answers.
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
        // Looks on the freshly chosen port for sessions with the lobby's application GUID; exactly
        // one is wanted, since the code below joins the first entry without choosing.
        m_Client.EnumSessions(&sessions, 0, kLobbyApplicationGuid, nullptr);
        ASSERT_EQ(sessions.size(), 1u);
        EXPECT_EQ(sessions[0].m_strName, "Test Lobby");
        DPSESSIONDESC2 desc = sessions[0].m_Desc;
        ASSERT_TRUE(m_Client.Open(&desc, DPOPEN_JOIN));
        // The player's name is deliberately no account name: who the user is comes from the log-on
        // message, not from the transport's player.
        m_dpidClient = m_Client.CreatePlayer("someone", 0, nullptr).m_dpid;
        ASSERT_NE(m_dpidClient, DPID(0));
    }
    // The answer of the server to a log-on, the server polled meanwhile; empty after 5 s.
    Bytes LogOn(const char* pszUser, const char* pszPassword)
    {
        AcquireLobbyCipher();
        Bytes logon = BuildLobbyLogon(int32_t(m_dpidClient), pszUser, pszPassword, 990);
        Bytes wrapped(kEncryptedLobbyBufferSize);
        // The buffer has the largest size a wrapped message can take, while the send below passes
        // only the length that the wrapped message itself gives, so the unused tail stays out of
        // the transport.
        EXPECT_TRUE(BuildEncryptedLobbyMessage(wrapped.data(), logon.data(), uint32_t(logon.size()), 123456));
        EXPECT_TRUE(m_Client.SendPlayMessage(m_dpidClient, 1, DPSEND_GUARANTEED, wrapped.data(),
                                             GetEncryptedLobbyMessageSize(wrapped.data()), 0x7fff, 0, nullptr, nullptr));
        // The deadline uses the steady clock, so a change of the system time can neither shorten
        // nor stretch the five seconds.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        Bytes buffer(4096);
        while (std::chrono::steady_clock::now() < end) {
            // The server is polled here on the test's own thread, so this loop has to alternate
            // between letting the server work and looking for the client's mail.
            m_Server.Poll();
            DPID from = 0, to = 0;
            // Receive takes the buffer's capacity in cb and gives the message's length back in it,
            // so cb is set anew on each pass; a small value left from an earlier message would
            // make the buffer look too small for the next one.
            DWORD cb = DWORD(buffer.size());
            if (m_Client.GetDirectPlay()->Receive(&from, &to, DPRECEIVE_ALL, buffer.data(), &cb) == DP_OK &&
                from == 1) {
                // Cut to the received length, because the tests tell an acceptance from a refusal
                // by the exact size of the answer.
                buffer.resize(cb);
                return buffer;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // An empty result makes the callers' size assertion fail before they read words at fixed
        // offsets.
        return {};
    }

    // Declaration order matters here: members are destroyed in reverse, so the server goes before
    // the accounts it points to, and the accounts go before the folder that holds their file.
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
    // The exact size is asserted first, as the reads at offsets 4 and 12 below would run past the
    // end of a shorter or empty answer.
    ASSERT_EQ(answer.size(), kLobbyLoggedOnSize) << m_Log;
    EXPECT_EQ(ReadLobbyWord(answer.data()), LOBBY_LOGGED_ON);
    EXPECT_EQ(ReadLobbyWord(answer.data() + 4), 1u) << "alice is the first user";
    EXPECT_EQ(ReadLobbyWord(answer.data() + 12), 990u) << "the log-on's own time stamp comes back";
    EXPECT_NE(m_Log.find("\"alice\""), std::string::npos) << m_Log;
    EXPECT_EQ(m_Log.find("wonderland"), std::string::npos) << "no password in the log";
}

// Runs every refusal through a server, join and log-on of its own, and checks that the answer is
// the booted message with the reason in its second word. The cases differ from a good log-on in
// one respect each, for example a password one letter short, or a name whose first letter has
// another case.
TEST_F(LobbyServerTest, ARefusedLogOnIsAnsweredWith3004AndItsReason)
{
    struct Case {
        const char* pszUser;
        const char* pszPassword;
        uint32_t dwMinimumVersion;
        int32_t nReason;
    };
    // The last case uses alice's right name and password, so only the very high minimum version
    // can be the cause of its refusal.
    const Case cases[] = {
        {"alice", "wonderlan", 0, LOBBY_BOOT_WRONG_PASSWORD},
        {"Alice", "wonderland", 0, LOBBY_BOOT_UNKNOWN_USER}, // names are told apart by case
        {"carol", "whatever1", 0, LOBBY_BOOT_UNKNOWN_USER},
        {"bob", "builder99", 0, LOBBY_BOOT_LOCKED},
        {"alice", "wonderland", 0xFF000000u, LOBBY_BOOT_NEW_VERSION},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pszUser) + " " + std::to_string(c.nReason));
        // A new port for each case keeps the join from meeting anything left of the session
        // before; StartServer and Join both read m_nPort, so it has to change before either runs.
        m_nPort = FreeUdpPort();
        ASSERT_NO_FATAL_FAILURE(StartServer(c.dwMinimumVersion));
        ASSERT_NO_FATAL_FAILURE(Join());
        const Bytes answer = LogOn(c.pszUser, c.pszPassword);
        ASSERT_EQ(answer.size(), kLobbyBootedSize) << m_Log;
        EXPECT_EQ(ReadLobbyWord(answer.data()), LOBBY_BOOTED);
        EXPECT_EQ(int32_t(ReadLobbyWord(answer.data() + 4)), c.nReason);
        // The next case needs both ends closed before it starts again. After the last case
        // TearDown repeats these two calls, so both have to bear being called twice.
        m_Client.Release();
        m_Server.Stop();
    }
    // One search covers both passwords tried for alice, since \"wonderlan\" is also the beginning
    // of \"wonderland\".
    EXPECT_EQ(m_Log.find("wonderlan"), std::string::npos) << m_Log;
}

TEST_F(LobbyServerTest, TheAccountFileHoldsSaltedDigestsNotPasswords)
{
    // The accounts are closed before the raw bytes are read, so the search covers the file as it
    // is left on disk, and opened again afterwards to show that a log-on can still be checked from
    // what was stored.
    m_Accounts.Close();
    const std::string db = ReadFileText(m_Folder / "lobby.db");
    ASSERT_FALSE(db.empty());
    EXPECT_EQ(db.find("wonderland"), std::string::npos);
    EXPECT_EQ(db.find("builder99"), std::string::npos);
    std::string error;
    ASSERT_TRUE(m_Accounts.Open((m_Folder / "lobby.db").string(), &error)) << error;
    int32_t nId = 0;
    EXPECT_EQ(m_Accounts.CheckLogon("alice", "wonderland", &nId), LogonCheck::Accepted);
    // Three additions that must fail: a name already taken, an empty name and an empty password.
    // Each uses otherwise acceptable values, so the named flaw is the one tested.
    EXPECT_FALSE(m_Accounts.AddUser("alice", "again12345", &error)) << "a name is taken once";
    EXPECT_FALSE(m_Accounts.AddUser("", "again12345", &error));
    EXPECT_FALSE(m_Accounts.AddUser("dave", "", &error));
    EXPECT_EQ(HashLobbyPassword("password", "salt", 1).size(), kPasswordDigestBytes);
}

TEST_F(LobbyServerTest, AnAddressToListenAtThatDoesNotResolveStopsTheStart)
{
    LobbyServerOptions options;
    options.port = m_nPort;
    // The top-level domain \"invalid\" is reserved and never resolves, so the test does not depend
    // on the network it runs in.
    options.listenAddress = "no-such-host.invalid";
    std::string error;
    EXPECT_FALSE(m_Server.Start(options, &error));
    EXPECT_NE(error.find("does not resolve"), std::string::npos) << error;
}

// Hands the server three malformed messages directly, without a joined client: one of two bytes,
// too short even for its type word, one whose content is not encrypted, and one that claims more
// content than it has.
TEST_F(LobbyServerTest, AMessageThatIsNoLogOnOrFromNobodyGetsNoAnswer)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    // Short, bare and wrapped messages that are no log-on: dropped, nothing sent.
    Bytes shortOne = {0xB9, 0x0B};
    m_Server.HandleMessage(5, shortOne.data(), shortOne.size());
    Bytes clear(12 + 20, 0);
    WriteLobbyWord(clear.data(), LOBBY_ENCRYPTED);
    // The length word is 20, which matches the 20 bytes after the 12-byte head, but
    // kLobbyEncryptedBit is not set in it: the size is right and only the encryption is absent.
    WriteLobbyWord(clear.data() + 4, 20);
    m_Server.HandleMessage(5, clear.data(), clear.size());
    Bytes lying(12, 0);
    WriteLobbyWord(lying.data(), LOBBY_ENCRYPTED);
    // The head announces 5000 encrypted bytes while the message ends after its 12-byte head, so a
    // server that believed the length would read far beyond the buffer.
    WriteLobbyWord(lying.data() + 4, kLobbyEncryptedBit | 5000);
    m_Server.HandleMessage(5, lying.data(), lying.size());
    EXPECT_NE(m_Log.find("no log-on dropped"), std::string::npos) << m_Log;
}

// Sends the same start twice from DPID 5, once whole and once cut to 8 bytes. The sender is
// unknown both times, yet the short one is reported for its length, which shows that the length is
// checked before the sender is looked up.
TEST_F(LobbyServerTest, AStartFromSomeoneWhoIsNotInTheGameIsDropped)
{
    ASSERT_NO_FATAL_FAILURE(StartServer());
    // Nobody is logged on, so nobody is in a game; a start of the wrong size is dropped as well.
    Bytes start(12, 0);
    WriteLobbyWord(start.data(), LOBBY_START_GAME);
    WriteLobbyWord(start.data() + 4, 100);
    WriteLobbyWord(start.data() + 8, 5);
    m_Server.HandleMessage(5, start.data(), start.size());
    EXPECT_NE(m_Log.find("message 3027 (12 bytes) from DPID 5 dropped: the sender is not logged on"), std::string::npos)
        << m_Log;
    m_Server.HandleMessage(5, start.data(), 8);
    EXPECT_NE(m_Log.find("message 3027 (8 bytes) from DPID 5 dropped: shorter than its fields"), std::string::npos)
        << m_Log;
    // Neither message may have got as far as starting a game, whatever reason was logged for it.
    EXPECT_EQ(m_Log.find("started by"), std::string::npos) << m_Log;
}

// Sends one valid record before and after the log-on and three damaged ones in between, then reads
// the stored results back through the accounts' text dump. The single line expected there shows
// that the dropped records left nothing behind.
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
    EXPECT_NE(m_Log.find("dropped: the sender is not logged on"), std::string::npos) << m_Log;
    ASSERT_EQ(LogOn("alice", "wonderland").size(), kLobbyLoggedOnSize) << m_Log;
    // Records that are not results are dropped with the reason; the good one is stored once.
    Bytes wrongCount = record;
    // The entry count lies at offset 96. It now says 3 while the record still carries two entries,
    // so count and size contradict each other.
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
        // The log already holds \"dropped\" from the attempt before the log-on, so each case
        // searches only from the log's length before its own message.
        const size_t nBefore = m_Log.size();
        m_Server.HandleMessage(m_dpidClient, c.bytes.data(), c.bytes.size());
        EXPECT_NE(m_Log.find("dropped", nBefore), std::string::npos) << c.what << "\n" << m_Log;
    }
    m_Server.HandleMessage(m_dpidClient, record.data(), record.size());
    EXPECT_NE(m_Log.find("results of game 100 from DPID"), std::string::npos) << m_Log;
    char* pText = nullptr;
    size_t cbText = 0;
    // The stream collects the dump in memory. Its pointer and length are valid for reading only
    // after fclose has flushed it, and the buffer then has to be released with free, hence the
    // copy into a string first.
    std::FILE* pOut = open_memstream(&pText, &cbText);
    ASSERT_NE(pOut, nullptr);
    m_Accounts.DumpResults(pOut);
    std::fclose(pOut);
    const std::string dump(pText, cbText);
    std::free(pText);
    // The result belongs to alice because her log-on was made from this DPID; the ids 77 and 78
    // are the record's own entries and do not decide the user.
    EXPECT_EQ(dump, "result 1 game 100 user \"alice\" entries 2 [id 77 score 40] [id 78 score 12]\n");
}

} // namespace

// ---- The server's world, without the transport: messages in, messages out ---------------

namespace {

using lobbytest::Text;
using lobbytest::Words;
using lobbytest::operator+;

// A message the server sent, as "TO: TYPE WORD WORD" (the words after the type of a message of
// words; the text of a chat line, a start or a file's announcement after its words).
std::string ShownMessage(DPID to, const Bytes& m)
{
    // Builds the compact form that the expected rows are written in. A chat from DPID 2 to DPID 3
    // becomes 3: 3035 2 \"hello bob\". The message must hold at least its four-byte type, and for
    // the kinds with text also the text's closing zero, since the string is read up to it.
    std::string s = std::to_string(to) + ":";
    const uint32_t dwType = ReadLobbyWord(m.data());
    s += " " + std::to_string(dwType);
    if (dwType == LOBBY_CHAT || dwType == LOBBY_GAME_COMMENCES || dwType == LOBBY_FILE_ANNOUNCE) {
        // A game's start has two words between type and text, so its text begins at 4 + 2 * 4 =
        // 12; a chat line and a file announcement have one word there and begin at 8.
        const size_t nText = dwType == LOBBY_GAME_COMMENCES ? 12 : 8;
        for (size_t at = 4; at < nText; at += 4) s += " " + std::to_string(ReadLobbyWord(m.data() + at));
        return s + " \"" + std::string(reinterpret_cast<const char*>(m.data() + nText)) + "\"";
    }
    // An item or user message carries a whole record after its id. Only the id is shown, so the
    // rows check which record went to whom, and the tests that care look at the contents
    // separately.
    if (dwType == LOBBY_ITEM_INFO || dwType == LOBBY_USER_INFO) return s + " " + std::to_string(ReadLobbyWord(m.data() + 4));
    // Whole words only: one to three bytes left over at the end do not appear in the shown text.
    for (size_t at = 4; at + 4 <= m.size(); at += 4) s += " " + std::to_string(ReadLobbyWord(m.data() + at));
    return s;
}

using Lines = std::vector<std::string>;

// A message in from a sender, and what the server sends for it (ShownMessage).
struct MessageRow {
    const char* pszWhat;
    DPID from;
    Bytes message;
    // ExpectRows compares these with ShownMessage's lines, receiver included. The clan test fills
    // them with ClanShown's lines, which have no receiver, and checks the receiver on its own.
    Lines expected;
};

constexpr const char* kWorld = "# the test lobby\n"
                               "room 10 0 Main hall\n"
                               "room 11 10 Back room\n"
                               "game 20 10 Friday game\n"
                               "tournament 30 0 Winter cup\n";

// Drives the same server without a transport. Configure loads a scenario, In and LogOn hand it
// messages as from any DPID, and what it sends collects in m_Out until Out or TakeOut empties it.
// Time passes only as far as a test says through RunDueEvents.
class LobbyServerWorldTest : public lobbytest::LobbyFixture {
protected:
    void SetUp() override
    {
        LobbyFixture::SetUp();
        std::string error;
        ASSERT_TRUE(m_Accounts.Open((m_Folder / "lobby.db").string(), &error)) << error;
        // Added in this order the users get the ids 1, 2 and 3, which the clan test writes out as
        // numbers. The password, the name with \"-pw\", is the one the LogOn helper builds, so the
        // two must change together.
        for (const char* pszName : {"alice", "bob", "carol"})
            ASSERT_TRUE(m_Accounts.AddUser(pszName, std::string(pszName) + "-pw", &error, 1)) << error;
        m_Server.m_Log = [this](const std::string& line) { m_Log += line + "\n"; };
        // Messages to all receivers go into one list, so the tests can check the order between
        // receivers as well as within one. The bytes are copied, as the reference is only good for
        // the length of the call.
        m_Server.m_Sent = [this](DPID to, const Bytes& m) { m_Out.push_back({to, m}); };
        AcquireLobbyCipher();
    }
    void Configure(const std::string& scenarioText)
    {
        LobbyServerOptions options;
        std::string error;
        ASSERT_TRUE(ReadLobbyScenario(scenarioText, &options.scenario, &error)) << error;
        m_Server.Configure(options);
    }
    // Builds the log-on with the client's own code and hands it in directly; the answers are in
    // m_Out on return. A refusal by the server is no failure here, which lets a test send a second
    // log-on for a name already in use.
    void LogOn(DPID dpid, const std::string& name)
    {
        const Bytes logon = BuildLobbyLogon(int32_t(dpid), name.c_str(), (name + "-pw").c_str(), 990);
        Bytes wrapped(kEncryptedLobbyBufferSize);
        ASSERT_TRUE(BuildEncryptedLobbyMessage(wrapped.data(), logon.data(), uint32_t(logon.size()), 4242));
        m_Server.HandleMessage(dpid, wrapped.data(), GetEncryptedLobbyMessageSize(wrapped.data()));
    }
    void In(DPID from, const Bytes& m) { m_Server.HandleMessage(from, m.data(), m.size()); }
    // What was sent since the last call, in order.
    std::vector<std::string> Out()
    {
        // Returns the messages as text, where TakeOut below returns their bytes. Either one
        // empties m_Out, so a test that needs both forms takes the bytes and shows them itself.
        std::vector<std::string> shown;
        for (const auto& [to, m] : m_Out) shown.push_back(ShownMessage(to, m));
        m_Out.clear();
        return shown;
    }
    void ExpectRows(const std::vector<MessageRow>& rows)
    {
        // The rows are steps of one story: each starts from the state the one before left.
        // Anything still in m_Out would be counted to the first row, so callers discard the log-on
        // messages first.
        for (const MessageRow& row : rows) {
            SCOPED_TRACE(row.pszWhat);
            In(row.from, row.message);
            EXPECT_EQ(Out(), row.expected) << m_Log;
        }
    }
    std::vector<std::pair<DPID, Bytes>> TakeOut()
    {
        std::vector<std::pair<DPID, Bytes>> out;
        out.swap(m_Out);
        return out;
    }

    // The server is declared after the accounts it points to and so is destroyed before them; the
    // folder with the account file outlives both.
    ScratchFolder m_Folder{"kv-lobbyworld"};
    CLobbyAccounts m_Accounts;
    CLobbyServer m_Server{&m_Accounts};
    std::vector<std::pair<DPID, Bytes>> m_Out;
    std::string m_Log;
};


TEST_F(LobbyServerWorldTest, ALoggedOnUserGetsTheWorldAndTheClientsModelHoldsItsRoomsAndNamedUsers)
{
    ASSERT_NO_FATAL_FAILURE(Configure(kWorld));
    ASSERT_NO_FATAL_FAILURE(LogOn(2, "alice"));
    const auto sent = TakeOut();
    Lines shown;
    for (const auto& [to, m] : sent) shown.push_back(ShownMessage(to, m));
    ASSERT_GE(shown.size(), 1u);
    // The first ten characters cover receiver, type and user id. The answer's other words are left
    // out of the comparison.
    EXPECT_EQ(shown[0].substr(0, 10), "2: 3005 1 ") << "the user id first";
    // The order is part of the check: the items come with a parent before its children, and
    // alice's own user record precedes the message that puts her into room 10.
    EXPECT_EQ(Lines(shown.begin() + 1, shown.end()),
              (Lines{"2: 3007 " + std::to_string(kLobbyServerStateWord), "2: 3050 0 0 0 0", "2: 3012 10", "2: 3012 11",
                     "2: 3012 20", "2: 3012 30", "2: 3017 2", "2: 3018 10 2"}));
    // The client's own handler takes all of it from the server's DPID.
    g_LobbyModel.m_dpidOwn = 2;
    // The same bytes are fed to the client in the order they were sent, so the checks below show
    // that the server's records are readable by the client's real parser and not merely alike in
    // their ids.
    for (const auto& [to, m] : sent) EXPECT_TRUE(HandleLobbyMessage(Connection(), m.data(), m.size(), 1, to));
    EXPECT_EQ(g_LobbyModel.m_dwState, kLobbyServerStateWord);
    EXPECT_EQ(g_LobbyModel.m_dwCurrentItem, 10u);
    EXPECT_EQ(g_LobbyModel.m_Items[10].m_strName, "Main hall");
    EXPECT_EQ(g_LobbyModel.m_Items[10].m_Children, (std::vector<uint32_t>{11, 20}));
    EXPECT_EQ(g_LobbyModel.m_Items[20].m_strName, "Friday game");
    EXPECT_TRUE(g_LobbyModel.m_Items[20].HasGameInfo());
    EXPECT_EQ(g_LobbyModel.m_Items[20].m_dwFlags & 0xF, 2u);
    EXPECT_EQ(g_LobbyModel.m_Items[30].m_dwFlags, 4u);
    EXPECT_EQ(g_LobbyModel.m_Items[0].m_Children, (std::vector<uint32_t>{10, 30}));
    EXPECT_EQ(g_LobbyModel.m_Users[2].m_strName, "alice");
    EXPECT_EQ(g_LobbyModel.m_Users[2].m_dwFlags, kLobbyUserNewRights);
    EXPECT_EQ(g_LobbyModel.m_Items[10].GetMemberFlags(2), LOBBYMEMBER_ROOM);
    EXPECT_TRUE(g_LobbyModel.m_bSessionGuidReceived);
    // The next one: the first learns of him, he of both.
    ASSERT_NO_FATAL_FAILURE(LogOn(3, "bob"));
    const Lines next = Out();
    // Bob first gets the same world as alice, so only the last five messages are compared: the
    // user records exchanged between the two, then his entry into room 10, told to both.
    const Lines tail(next.end() - 5, next.end());
    EXPECT_EQ(tail, (Lines{"3: 3017 2", "2: 3017 3", "3: 3017 3", "2: 3018 10 3", "3: 3018 10 3"}));
    // A name logged on once: a second log-on of it from another player is refused.
    ASSERT_NO_FATAL_FAILURE(LogOn(5, "alice"));
    // The refusal is the whole output: the DPID trying to use alice's name gets no part of the
    // world, and alice is not told.
    EXPECT_EQ(Out(), (Lines{"5: 3004 " + std::to_string(LOBBY_BOOT_NOT_JOINED)}));
    EXPECT_FALSE(m_Server.IsLoggedOn(5));
}

// Walks two users through entering, joining, hosting and leaving, with requests that must change
// nothing mixed in. An empty expected list means silence. The later rows lean on the earlier ones,
// for example alice takes over as host only because she joined as the second player before bob
// left.
TEST_F(LobbyServerWorldTest, MembershipIsAppliedAndAnnouncedToTheItemsMembers)
{
    ASSERT_NO_FATAL_FAILURE(Configure(kWorld));
    ASSERT_NO_FATAL_FAILURE(LogOn(2, "alice"));
    ASSERT_NO_FATAL_FAILURE(LogOn(3, "bob"));
    Out();
    // The DPID a request names is not the one acted for: the transport's sender is.
    ExpectRows({
        {"bob enters the game: out of the room", 3, Words({LOBBY_ENTER, 20, 2}),
         {"2: 3019 10 3", "3: 3019 10 3", "3: 3018 20 3", "2: 3018 20 3"}},
        {"the first player hosts", 3, Words({LOBBY_JOIN_GAME, 20, 3}), {"3: 3022 20 3", "2: 3022 20 3"}},
        {"alice follows", 2, Words({LOBBY_ENTER, 20, 2}),
         {"2: 3019 10 2", "3: 3018 20 2", "2: 3018 20 2"}},
        {"a second player joins", 2, Words({LOBBY_JOIN_GAME, 20, 2}), {"3: 3020 20 2", "2: 3020 20 2"}},
        {"joining again changes nothing", 2, Words({LOBBY_JOIN_GAME, 20, 2}), {}},
        {"the host leaves: the next one hosts", 3, Words({LOBBY_LEAVE_GAME, 20, 3}),
         {"3: 3021 20 3", "2: 3021 20 3", "3: 3022 20 2", "2: 3022 20 2"}},
        {"leaving a game one is not playing", 3, Words({LOBBY_LEAVE_GAME, 20, 3}), {}},
        {"a room is no game", 2, Words({LOBBY_JOIN_GAME, 10, 2}), {}},
        {"an item that does not exist", 2, Words({LOBBY_ENTER, 77, 2}), {}},
        {"a tournament joined", 3, Words({LOBBY_JOIN_TOURNAMENT, 30, 3}), {"3: 3023 30 3"}},
        {"a game is no tournament", 3, Words({LOBBY_JOIN_TOURNAMENT, 20, 3}), {}},
        {"and left", 3, Words({LOBBY_LEAVE_TOURNAMENT, 30, 3}), {"3: 3024 30 3"}},
        {"a leave only the server sends", 2, Words({LOBBY_LEAVE, 20, 3}), {}},
        {"a host change only the server sends", 3, Words({LOBBY_HOST_GAME, 20, 3}), {}},
        {"short", 2, Words({LOBBY_ENTER, 20}), {}},
        {"from someone not logged on", 9, Words({LOBBY_ENTER, 10, 9}), {}},
    });
    const std::map<uint32_t, CLobbyItem>& items = m_Server.Items();
    // Membership is a set of bits: entering an item gives ROOM, playing adds GAME, and hosting
    // adds HOST. Bob left the game but not the item, so he keeps ROOM alone.
    EXPECT_EQ(items.at(20).GetMemberFlags(2), LOBBYMEMBER_ROOM | LOBBYMEMBER_GAME | LOBBYMEMBER_HOST);
    EXPECT_EQ(items.at(20).GetMemberFlags(3), LOBBYMEMBER_ROOM);
    EXPECT_EQ(items.at(10).m_Members.size(), 0u);
    // The host leaves the lobby's session: out of the game, the other hosts; the others hear.
    In(3, Words({LOBBY_JOIN_GAME, 20, 3}));
    Out();
    // Laid out as DirectPlay's own notice: the type, 1 for a player rather than a group, then the
    // DPID that is gone. It comes through the system message entry, as it has no player as its
    // sender.
    const Bytes left = Words({DPSYS_DESTROYPLAYERORGROUP, 1, 2, 0, 0});
    m_Server.HandleSystemMessage(left.data(), left.size());
    // Only DPID 3 is addressed, since 2 no longer exists. Bob can become host because he joined
    // again just before; the item's leave is told before the new host.
    EXPECT_EQ(Out(), (Lines{"3: 3019 20 2", "3: 3022 20 3"}));
    EXPECT_FALSE(m_Server.IsLoggedOn(2));
}

TEST_F(LobbyServerWorldTest, RequestsAndRelaysAreAnsweredToTheTransportsSender)
{
    ASSERT_NO_FATAL_FAILURE(Configure(kWorld));
    for (auto [dpid, name] : {std::pair<DPID, const char*>{2, "alice"}, {3, "bob"}, {4, "carol"}})
        ASSERT_NO_FATAL_FAILURE(LogOn(dpid, name));
    // Carol moves to room 11 so that the two rooms have different members. A text to room 10 then
    // reaches alice alone, and one to room 11 reaches carol alone.
    In(4, Words({LOBBY_ENTER, 11, 4}));
    Out();
    // Has a log-on's exact size and type but no encryption around it, so its size cannot be the
    // reason for ignoring it.
    Bytes logonInClear(kLobbyLogonSize, 0);
    WriteLobbyWord(logonInClear.data(), LOBBY_LOGON);
    ExpectRows({
        {"a whisper", 2, Words({LOBBY_CHAT, 3}) + Text("hello bob"), {"3: 3035 2 \"hello bob\""}},
        {"to everybody but the speaker", 2, Words({LOBBY_CHAT, 0}) + Text("hi all"),
         {"3: 3035 2 \"hi all\"", "4: 3035 2 \"hi all\""}},
        {"to a room's members", 3, Words({LOBBY_CHAT, 10}) + Text("hall"), {"2: 3035 3 \"hall\""}},
        {"to another room", 2, Words({LOBBY_CHAT, 11}) + Text("back"), {"4: 3035 2 \"back\""}},
        {"to nobody", 2, Words({LOBBY_CHAT, 99}) + Text("void"), {}},
        {"to oneself", 2, Words({LOBBY_CHAT, 2}) + Text("me"), {}},
        {"a text without its end", 2, Words({LOBBY_CHAT, 3, 0x41414141}), {}},
        {"a text of 255 characters", 2, Words({LOBBY_CHAT, 3}) + Text(std::string(255, 'x')), {}},
        {"a ping naming another sender", 2, Words({LOBBY_PING, 3, 777}), {"2: 3026 1 777"}},
        {"a ping reply", 2, Words({LOBBY_PING_REPLY, 2, 5}), {}},
        {"a keep-alive is not answered", 2, Words({LOBBY_KEEP_ALIVE, 2}), {}},
        {"an item", 3, Words({LOBBY_ITEM_REQUEST, 9, 20, 0xFFFFFFFF, 0}), {"3: 3012 20"}},
        {"no such item", 3, Words({LOBBY_ITEM_REQUEST, 3, 21, 0xFFFFFFFF, 0}), {}},
        {"the tree from the top", 3, Words({LOBBY_TREE_REQUEST, 3, 0, 1, 0, 0xFFFFFFFF}),
         {"3: 3012 10", "3: 3012 11", "3: 3012 20", "3: 3012 30"}},
        {"the tree of a room", 3, Words({LOBBY_TREE_REQUEST, 3, 10, 1, 0, 0xFFFFFFFF}),
         {"3: 3012 10", "3: 3012 11", "3: 3012 20"}},
        {"a user", 2, Words({LOBBY_USER_REQUEST, 4, 3}), {"2: 3017 4"}},
        {"no such user", 2, Words({LOBBY_USER_REQUEST, 40, 2}), {}},
        {"a start from someone who hosts nothing", 2, Words({LOBBY_START_GAME, 20, 2}), {}},
        {"a log-on in clear", 2, logonInClear, {}},
        {"a type of the server", 2, Words({LOBBY_GAME_COMMENCES, 20, 2}) + Text("127.0.0.1"), {}},
    });
    EXPECT_NE(m_Log.find("only the lobby server sends it"), std::string::npos) << m_Log;
}

TEST_F(LobbyServerWorldTest, AUserCreatesAGameHeHostsAndOneWithoutTheRightCannot)
{
    ASSERT_NO_FATAL_FAILURE(Configure(kWorld));
    // Leaves bob the right to play and no other, before he logs on; alice keeps the rights a new
    // account has, which include creating games.
    ASSERT_TRUE(m_Accounts.SetUserFlags("bob", LOBBYUSER_MAY_PLAY));
    ASSERT_NO_FATAL_FAILURE(LogOn(2, "alice"));
    ASSERT_NO_FATAL_FAILURE(LogOn(3, "bob"));
    Out();
    CLobbyItem game;
    game.m_dwParentId = 10;
    game.m_strName = "Evening game";
    LobbyGameInfo info = MakeLobbyGameInfo();
    info.dwFlags = LOBBYITEM_GAME;
    game.SetGameInfo(reinterpret_cast<const uint8_t*>(&info), sizeof info);
    Bytes record;
    uint32_t dwLength = 0;
    // The client's own item code writes the record, so the server is tested on what a real client
    // sends. The length it gives back goes into the message in front of the record.
    game.Write(&record, &dwLength, 0xFFFFFFFFu);
    const Bytes create = Words({LOBBY_CREATE_ITEM, 2, 0, dwLength}) + record;
    // These are the very bytes that alice sends next, and they name DPID 2. Bob is still refused,
    // so the right is checked on the sender and not on the DPID in the message.
    In(3, create);
    EXPECT_EQ(Out(), Lines{}) << "bob may play but not create games\n" << m_Log;
    In(2, create);
    // One request causes four steps in a fixed order, each told to both users: the new item
    // appears, alice leaves room 10, enters the game and becomes its host. The item must come
    // first, as the later messages refer to its id 1000.
    EXPECT_EQ(Out(), (Lines{"2: 3012 1000", "3: 3012 1000", "2: 3019 10 2", "3: 3019 10 2", "2: 3018 1000 2",
                            "3: 3018 1000 2", "2: 3022 1000 2", "3: 3022 1000 2"}));
    EXPECT_EQ(m_Server.Items().at(1000).m_strName, "Evening game");
    EXPECT_EQ(m_Server.Items().at(10).m_Children, (std::vector<uint32_t>{11, 20, 1000}));
    // A game at the top, a record that does not unpack: refused.
    game.m_dwParentId = 0;
    // Written again because the parent is part of the record; changing the item alone would leave
    // the old bytes with parent 10.
    game.Write(&record, &dwLength, 0xFFFFFFFFu);
    In(2, Words({LOBBY_CREATE_ITEM, 2, 0, dwLength}) + record);
    In(2, Words({LOBBY_CREATE_ITEM, 2, 0, 0x40000004}) + Words({0x12345678}));
    EXPECT_EQ(Out(), Lines{}) << m_Log;
}

// Steps through a scenario by handing RunDueEvents made-up times instead of sleeping. The delays
// count from the log-on an event waits for, so each check is placed a second or so before or after
// the moment it is due.
TEST_F(LobbyServerWorldTest, TheScenarioBootsAnnouncesAndLaunches)
{
    ASSERT_NO_FATAL_FAILURE(Configure(std::string(kWorld) + "boot carol 0 1\n"
                                                            "boot carol 5 100\n"
                                                            "announce alice 2 Welcome to the hall\n"
                                                            "launch 20 4 bob alice\n"));
    const auto now = CLobbyServer::Clock::now();
    m_Server.RunDueEvents(now); // the first keep-alive round goes to nobody
    ASSERT_NO_FATAL_FAILURE(LogOn(2, "alice"));
    Out();
    // The announcement is due 2 seconds after alice's log-on. Three seconds from a time taken just
    // before it lies past that, and still short of the 20 seconds after which a keep-alive would
    // join the output.
    m_Server.RunDueEvents(now + std::chrono::seconds(3));
    EXPECT_EQ(Out(), (Lines{"2: 3035 1 \"Welcome to the hall\""}));
    // Carol's first log-on is booted with reason 1 at once, her second with 100 five seconds on.
    ASSERT_NO_FATAL_FAILURE(LogOn(4, "carol"));
    Out();
    m_Server.RunDueEvents(now + std::chrono::seconds(4));
    EXPECT_EQ(Out(), (Lines{"4: 3004 1", "2: 3019 10 4"}));
    EXPECT_FALSE(m_Server.IsLoggedOn(4));
    ASSERT_NO_FATAL_FAILURE(LogOn(5, "carol"));
    Out();
    // Measured from the clock as it is now, after the second log-on, so the time the test itself
    // has used does not count: 4 seconds is before the 5-second boot, and 6 seconds is after it.
    m_Server.RunDueEvents(CLobbyServer::Clock::now() + std::chrono::seconds(4));
    EXPECT_EQ(Out(), Lines{}) << "not yet";
    m_Server.RunDueEvents(CLobbyServer::Clock::now() + std::chrono::seconds(6));
    EXPECT_EQ(Out(), (Lines{"5: 3004 100", "2: 3019 10 5"}));
    // Bob's log-on completes the launch: both in the game, bob hosting; its start later.
    ASSERT_NO_FATAL_FAILURE(LogOn(3, "bob"));
    // The messages of bob's own log-on come first and are not compared here. Alice's joining of
    // the game must be the very last thing, while bob's hosting only has to be somewhere before
    // it.
    const Lines joined = Out();
    ASSERT_GE(joined.size(), 2u);
    EXPECT_EQ(Lines(joined.end() - 2, joined.end()), (Lines{"3: 3020 20 2", "2: 3020 20 2"}));
    EXPECT_NE(std::find(joined.begin(), joined.end(), "3: 3022 20 3"), joined.end());
    EXPECT_NE(m_Log.find("game \"Friday game\" opened with DPIDs 3 and 2"), std::string::npos) << m_Log;
    m_Server.RunDueEvents(CLobbyServer::Clock::now() + std::chrono::seconds(5));
    EXPECT_EQ(Out(), (Lines{"3: 3028 20 3 \"127.0.0.1\"", "2: 3028 20 3 \"127.0.0.1\""}));
    // The host's report of the start is logged with the game and its word; a player's who does
    // not host it is dropped. Neither is answered.
    Bytes started = Words({LOBBY_GAME_STARTED, 20});
    // A single byte follows the item's id, not a word, so the message is 9 bytes long; the log
    // shows this byte in brackets.
    started.push_back(1);
    In(2, started);
    EXPECT_NE(m_Log.find("a start report of item 20 from DPID 2, who does not host it, dropped"), std::string::npos)
        << m_Log;
    In(3, started);
    EXPECT_NE(m_Log.find("game 20 \"Friday game\" reported started (1) by its host"), std::string::npos) << m_Log;
    EXPECT_EQ(Out(), Lines{});
    // A keep-alive to each logged-on user every 20 seconds.
    m_Server.RunDueEvents(CLobbyServer::Clock::now() + std::chrono::seconds(kKeepAliveSeconds + 5));
    EXPECT_EQ(Out(), (Lines{"2: 3039 1", "3: 3039 1"}));
}

TEST(LobbyScenario, EveryLineIsCheckedAndABadOneIsNamedWithItsNumber)
{
    LobbyScenario scenario;
    std::string error;
    // Mixes in what the reader has to skip or trim: an empty line, a comment behind spaces, a
    // carriage return before the line break, and spaces at the end of a text.
    ASSERT_TRUE(ReadLobbyScenario(std::string(kWorld) + "\n  # indented comment\r\nboot alice 3 -1\n"
                                                        "announce bob 0 Hello  there  \nlaunch 20 3 * alice *\n",
                                  &scenario, &error))
        << error;
    ASSERT_EQ(scenario.items.size(), 4u);
    EXPECT_EQ(scenario.items[2].name, "Friday game");
    EXPECT_EQ(scenario.items[2].dwParent, 10u);
    ASSERT_EQ(scenario.events.size(), 3u);
    EXPECT_EQ(scenario.events[0].nReason, -1);
    EXPECT_EQ(scenario.events[0].nLine, 8);
    // Two spaces inside the text stay and those at its end go, so the text is kept as written and
    // not put together again from words.
    EXPECT_EQ(scenario.events[1].text, "Hello  there");
    // The star may stand in several places of one launch, whereas a name given twice is refused,
    // as a case below shows.
    EXPECT_EQ(scenario.events[2].users, (std::vector<std::string>{"*", "alice", "*"}));
    struct Case {
        const char* pszLine;
        const char* pszError;
    };
    // Each line is appended alone to the five lines of the world. Many sit just past a limit: a
    // name of 64 characters where 63 are allowed, 3601 seconds where 3600 are, the reason
    // 2147483648, which is one more than a signed 32-bit number holds, and nine users where eight
    // may be launched.
    const Case cases[] = {
        {"hall 1 0 x", "line 6: \"hall\" is no statement"},
        {"room 0 0 Zero", "line 6: an item's id is 1 to 2147483647"},
        {"room 10 0 Again", "line 6: the id 10 is given twice"},
        {"room 40 20 Under a game", "line 6: a parent is 0 or an earlier room"},
        {"room 40 41 Later", "line 6: a parent is 0 or an earlier room"},
        {"game 40 0 At the top", "line 6: a game's parent is an earlier room or tournament"},
        {"room 40 0", "line 6: a name has 1 to 63 characters"},
        {"room 40 0 0123456789012345678901234567890123456789012345678901234567890123",
         "line 6: a name has 1 to 63 characters"},
        {"room 4000000000 0 Big", "line 6: an item's id is 1 to 2147483647"},
        {"room 40x 0 Odd", "line 6: an item's id is 1 to 2147483647"},
        {"boot alice", "line 6: the seconds are 0 to 3600"},
        {"boot alice 3601 1", "line 6: the seconds are 0 to 3600"},
        {"boot alice 3", "line 6: a reason is a 32-bit number"},
        {"boot alice 3 2147483648", "line 6: a reason is a 32-bit number"},
        {"boot alice 3 1 more", "line 6: words after the reason"},
        {"announce alice 3", "line 6: a text has 1 to 254 characters"},
        {"launch 11 3 alice", "line 6: the game 11 is no earlier game"},
        {"launch 20 3", "line 6: a launch has 1 to 8 users"},
        {"launch 20 3 alice alice", "line 6: the user \"alice\" is named twice"},
        {"launch 20 3 * * * * * * * * *", "line 6: a launch has 1 to 8 users"},
        {"room 40 0 Tab\there", nullptr},
        {"advert a.bmp 10 http://x.example/", nullptr},
        {"advert ../a.bmp 10 http://x.example/", "line 6: a file is a plain file name"},
        {"advert dir/a.bmp 10 http://x.example/", "line 6: a file is a plain file name"},
        {"arena c:floor.bmp", "line 6: a file is a plain file name"},
        {"advert a.bmp 0 http://x.example/", "line 6: an advert is shown 1 to 3600 seconds"},
        {"advert a.bmp 10", "line 6: an advert's link is one word"},
        {"arena floor.bmp more", "line 6: words after the file"},
        {"room 40 0 Bell\a", "line 6: a control character"},
        {"ladder alice 0 80 4", nullptr},
        {"ladder alice 30 10 1", nullptr},
        {"ladder alice 10 10 1", "line 6: a ladder's item is 0 or an earlier tournament"},
        {"ladder alice 0 -1 4", "line 6: the number of points is 0 to 2147483647"},
        {"ladder alice 0 80", "line 6: the number of games is 0 to 2147483647"},
        {"ladder alice 0 80 4 more", "line 6: words after the games"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszLine);
        error.clear();
        const bool bRead = ReadLobbyScenario(std::string(kWorld) + c.pszLine + "\n", &scenario, &error);
        // A null error marks a line that must be accepted, such as a name with a tab in it, next
        // to the bell character that is refused.
        if (!c.pszError) {
            EXPECT_TRUE(bRead) << error;
            continue;
        }
        EXPECT_FALSE(bRead);
        // Only the beginning is compared, so an error may go on after the expected words.
        EXPECT_EQ(error.substr(0, std::strlen(c.pszError)), c.pszError);
    }
    EXPECT_FALSE(LoadLobbyScenario((std::filesystem::temp_directory_path() / "no-such-scenario.txt").string(), &scenario, &error));
    EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

} // namespace

namespace {

// A ladder answer as "position points games name" per entry, the own last.
Lines LadderOf(const Bytes& m)
{
    Lines entries;
    const uint32_t n = ReadLobbyWord(m.data() + 4);
    // A wrong size is reported but does not end the function, so the loop tests again that each
    // entry lies within the message before reading it. With two entries the message must be 8 + 2
    // * kLobbyLadderEntrySize bytes long.
    EXPECT_EQ(m.size(), 8 + kLobbyLadderEntrySize * n);
    for (uint32_t i = 0; i < n && 8 + kLobbyLadderEntrySize * (i + 1) <= m.size(); ++i) {
        const uint8_t* e = m.data() + 8 + kLobbyLadderEntrySize * i;
        entries.push_back(std::to_string(int32_t(ReadLobbyWord(e))) + " " + std::to_string(ReadLobbyWord(e + 4)) + " " +
                          std::to_string(ReadLobbyWord(e + 8)) + " " + reinterpret_cast<const char*>(e + 12));
    }
    return entries;
}

TEST_F(LobbyServerWorldTest, AFoundPlayersPathAndTheLaddersWithTheAskersOwnPlace)
{
    // A scenario's ladder line sets a place as the accounts do; one for nobody changes nothing.
    ASSERT_NO_FATAL_FAILURE(Configure(std::string(kWorld) + "ladder alice 0 50 3\nladder nobody 0 99 9\n"));
    // The world has five lines, so the two ladder lines are 6 and 7. The unknown user is logged by
    // line, and the configuration still goes through.
    EXPECT_NE(m_Log.find("line 7: the ladder's user \"nobody\" has no account"), std::string::npos) << m_Log;
    // Bob's 70 points would put him ahead of alice's 50 from the scenario. Setting hers again to
    // 80 has to replace the old place, or the order expected below would be reversed.
    ASSERT_TRUE(m_Accounts.SetLadder("bob", 0, 70, 5));
    ASSERT_TRUE(m_Accounts.SetLadder("alice", 0, 80, 4)) << "a place is set again";
    ASSERT_TRUE(m_Accounts.SetLadder("carol", 30, 10, 1));
    EXPECT_FALSE(m_Accounts.SetLadder("nobody", 0, 1, 1));
    for (auto [dpid, name] : {std::pair<DPID, const char*>{2, "alice"}, {3, "bob"}, {4, "carol"}})
        ASSERT_NO_FATAL_FAILURE(LogOn(dpid, name));
    // Puts bob in a room inside a room, so that his path has two steps and its order can be seen.
    In(3, Words({LOBBY_ENTER, 11, 3}));
    Out();
    // Where bob is: the path from the top down; a name in another case is nobody.
    In(2, Words({LOBBY_FIND_PLAYER, 2}) + Text("bob"));
    // After the first word comes the number of steps, 2, and then the items from the top: room 10,
    // then room 11 inside it.
    EXPECT_EQ(Out(), (Lines{"2: 3041 0 2 10 11"}));
    In(2, Words({LOBBY_FIND_PLAYER, 2}) + Text("Bob"));
    EXPECT_EQ(Out(), Lines{});
    In(4, Words({LOBBY_WORLD_LADDER_REQUEST, 10, 4}));
    auto sent = TakeOut();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].first, DPID(4));
    EXPECT_EQ(ReadLobbyWord(sent[0].second.data()), LOBBY_WORLD_LADDER);
    // The last entry repeats the asker's own place. Carol has no points in the world ladder, so
    // hers has position 0 and she is not in the list above it.
    EXPECT_EQ(LadderOf(sent[0].second), (Lines{"1 80 4 alice", "2 70 5 bob", "0 0 0 carol"})) << "carol is not placed";
    In(4, Words({LOBBY_TOURNAMENT_LADDER_REQUEST, 30, 4}));
    sent = TakeOut();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(ReadLobbyWord(sent[0].second.data()), LOBBY_TOURNAMENT_LADDER);
    // Carol is the only one placed in tournament 30, so she appears twice: once as the list and
    // once as the asker's own entry.
    EXPECT_EQ(LadderOf(sent[0].second), (Lines{"1 10 1 carol", "1 10 1 carol"}));
}

} // namespace

namespace {

// A clan answer shown as words and names: 3043 "own", 3047 "id name ...", 3048 "id flags name:
// user flags name ...".
std::string ClanShown(const Bytes& m)
{
    // Reads the three clan answers by their fixed layouts. List entries are 68 bytes from offset
    // 8: an id and a 64-byte name. A clan's members are 72 bytes each from offset 80: user id,
    // flags and name, so the second member starts at 80 + 72 = 152 and his name at 160.
    const uint32_t dwType = ReadLobbyWord(m.data());
    auto Name = [&](size_t at) { return std::string(reinterpret_cast<const char*>(m.data() + at)); };
    std::string s = std::to_string(dwType);
    // Read as a signed number, since -1 stands for a user without a clan.
    if (dwType == LOBBY_OWN_CLAN) return s + " " + std::to_string(int32_t(ReadLobbyWord(m.data() + 4)));
    if (dwType == LOBBY_CLAN_LIST) {
        for (uint32_t i = 0; i < ReadLobbyWord(m.data() + 4); ++i)
            s += " " + std::to_string(ReadLobbyWord(m.data() + 8 + 68 * i)) + " " + Name(12 + 68 * i);
        return s;
    }
    if (dwType == LOBBY_CLAN_INFO) {
        s += " " + std::to_string(ReadLobbyWord(m.data() + 4)) + " " + std::to_string(ReadLobbyWord(m.data() + 8)) +
             " " + Name(12) + ":";
        for (uint32_t i = 0; i < ReadLobbyWord(m.data() + 76); ++i)
            s += " " + std::to_string(ReadLobbyWord(m.data() + 80 + 72 * i)) + " " +
                 std::to_string(ReadLobbyWord(m.data() + 84 + 72 * i)) + " " + Name(88 + 72 * i);
        return s;
    }
    return s + " ?";
}

// Plays one clan from its founding to its end, with each forbidden step tried right where it could
// do harm. The operations name users by account id while the sender is known by DPID, so bob is 2
// in a message and 3 as its sender.
TEST_F(LobbyServerWorldTest, ClansAreMadeJoinedLeftAndRunByTheirAdministrator)
{
    ASSERT_NO_FATAL_FAILURE(Configure(kWorld));
    // User ids: alice 1, bob 2, carol 3; DPIDs 2, 3, 4.
    for (auto [dpid, name] : {std::pair<DPID, const char*>{2, "alice"}, {3, "bob"}, {4, "carol"}})
        ASSERT_NO_FATAL_FAILURE(LogOn(dpid, name));
    Out();
    // The expected lines are the answers to the sender, as ClanShown gives them.
    auto Op = [](uint32_t dwUser, uint32_t dwClan, uint32_t dwOp) { return Words({LOBBY_CLAN_OPERATION, dwUser, dwClan, dwOp}); };
    // Traced by the clan's answers: the clan's flag goes from 1 to 0 when alice closes it, and a
    // member's flag of 2 marks an administrator. Operations are answered with silence either way,
    // so a refusal shows only in a later row, for example in carol's absence from the closed
    // clan's member list.
    const MessageRow rows[] = {
        {"no clans yet", 2, Words({LOBBY_CLAN_LIST_REQUEST, 2}), {"3043 -1", "3047"}},
        {"a name of two characters", 2, Words({LOBBY_CREATE_CLAN, 2}) + Text("ab"), {}},
        {"alice founds one", 2, Words({LOBBY_CREATE_CLAN, 2}) + Text("Wolves"), {"3043 1", "3047 1 Wolves"}},
        {"a second of hers", 2, Words({LOBBY_CREATE_CLAN, 2}) + Text("Bears"), {}},
        {"its members", 3, Words({LOBBY_CLAN_REQUEST, 3, 1}), {"3048 1 1 Wolves: 1 2 alice"}},
        {"bob joins, naming carol", 3, Op(3, 1, 2), {}},
        {"bob joins", 3, Op(2, 1, 2), {}},
        {"and confirms", 3, Op(2, 1, 6), {}},
        {"bob may not close it", 3, Op(2, 1, 0), {}},
        {"nor boot alice", 3, Op(1, 1, 3), {}},
        {"alice closes it", 2, Op(1, 1, 0), {}},
        {"carol cannot join a closed clan", 4, Op(3, 1, 2), {}},
        {"the closed clan", 4, Words({LOBBY_CLAN_REQUEST, 4, 1}), {"3048 1 0 Wolves: 1 2 alice 2 0 bob"}},
        {"alice makes bob administrator", 2, Op(2, 1, 4), {}},
        {"and gives up her own", 2, Op(1, 1, 5), {}},
        {"bob cannot give up the last", 3, Op(2, 1, 5), {}},
        {"bob boots alice", 3, Op(1, 1, 3), {}},
        {"what is left", 3, Words({LOBBY_CLAN_REQUEST, 3, 1}), {"3048 1 0 Wolves: 2 2 bob"}},
        {"alice's own clan", 2, Words({LOBBY_CLAN_LIST_REQUEST, 2}), {"3043 -1", "3047 1 Wolves"}},
        {"bob leaves: the empty clan goes", 3, Op(2, 1, 3), {}},
        {"none left", 3, Words({LOBBY_CLAN_LIST_REQUEST, 3}), {"3043 -1", "3047"}},
        {"a clan that is not", 3, Words({LOBBY_CLAN_REQUEST, 3, 1}), {}},
        {"an operation that is not", 2, Op(1, 1, 9), {}},
    };
    for (const MessageRow& row : rows) {
        SCOPED_TRACE(row.pszWhat);
        In(row.from, row.message);
        Lines answers;
        for (const auto& [to, m] : TakeOut()) {
            // Clan answers go to the asker alone; a message to another member would fail here.
            EXPECT_EQ(to, row.from);
            answers.push_back(ClanShown(m));
        }
        EXPECT_EQ(answers, row.expected) << m_Log;
    }
}

} // namespace

namespace {

// Runs the server as a real process, since the exit status and the printed error belong to the
// program around the server class and cannot be seen through CLobbyServer.
TEST(LobbyServerProgram, ABadScenarioLineStopsTheStartWithItsNumber)
{
    ScratchFolder folder{"kv-lobbyscenario"};
    const std::filesystem::path file = folder / "scenario.txt";
    std::ofstream(file) << "room 10 0 Hall\ngame 20 99 Lost game\n";
    struct Case {
        std::vector<std::string> extra;
        const char* pszError;
    };
    const Case cases[] = {
        {{"--scenario=" + file.string()}, "line 2: a game's parent is an earlier room or tournament"},
        {{"--scenario=" + (folder / "none.txt").string()}, "cannot read the scenario"},
        {{"--scenario=" + file.string(), "--launch-game=Friday"}, "--launch-game and --scenario do not go together"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszError);
        CLobbyServerProcess server(folder.Path(), "Test Lobby", FreeUdpPort(), c.extra);
        // Status 2 is the program's own refusal. A crash or a server that keeps running gives -1
        // from RunToEnd, so neither can pass for a refused start.
        EXPECT_EQ(server.RunToEnd(), 2);
        EXPECT_NE(server.Log().find(c.pszError), std::string::npos) << server.Log();
        EXPECT_EQ(server.Log().find("listening"), std::string::npos) << server.Log();
    }
}

} // namespace

namespace {

// Puts a named and an unnamed file in the folder and names two more that are not there. A file is
// sent only when the scenario names it, under exactly that name and for the kind asked for, and
// when it also exists.
TEST_F(LobbyServerWorldTest, TheScenariosFilesAreAnnouncedAndSentPackedOnlyWhenTheyAreItsOwn)
{
    const std::filesystem::path folder = m_Folder / "files";
    std::filesystem::create_directory(folder);
    const std::string picture(3000, 'p');
    std::ofstream(folder / "advert1.bmp", std::ios::binary) << picture;
    // A file that really lies in the folder: when the request for it is ignored, the cause is the
    // scenario not naming it and not a missing file.
    std::ofstream(folder / "secret.txt") << "not handed out";
    LobbyServerOptions options;
    options.filesFolder = folder.string();
    std::string error;
    ASSERT_TRUE(ReadLobbyScenario(std::string(kWorld) + "advert advert1.bmp 30 http://www.kolvane.example/a\n"
                                                        "advert advert2.bmp 10 http://www.kolvane.example/b\n"
                                                        "arena floor.bmp\n",
                                  &options.scenario, &error))
        << error;
    m_Server.Configure(options);
    ASSERT_NO_FATAL_FAILURE(LogOn(2, "alice"));
    const Lines welcome = Out();
    ASSERT_GE(welcome.size(), 2u);
    // The word after the type is the kind, 1 for an arena texture and 0 for an advert. The text
    // holds link, seconds and file name on a line each; an arena texture has no link or time, so
    // it carries \"-\" and 0 in their places.
    EXPECT_EQ(Lines(welcome.end() - 2, welcome.end()),
              (Lines{"2: 3009 1 \"-\n0\nfloor.bmp\"", "2: 3009 0 \"http://www.kolvane.example/a\n30\nadvert1.bmp\""}))
        << "the arena texture, then the first advert";
    ExpectRows({
        {"the next advert", 2, Words({LOBBY_ADVERT_REQUEST, 2}),
         {"2: 3009 0 \"http://www.kolvane.example/b\n10\nadvert2.bmp\""}},
        {"a file the scenario does not name", 2, Words({LOBBY_FILE_REQUEST, 2, 0}) + Text("secret.txt"), {}},
        {"a path", 2, Words({LOBBY_FILE_REQUEST, 2, 0}) + Text("../files/advert1.bmp"), {}},
        {"the right name of the wrong kind", 2, Words({LOBBY_FILE_REQUEST, 2, 1}) + Text("advert1.bmp"), {}},
        {"a named file that is missing", 2, Words({LOBBY_FILE_REQUEST, 2, 1}) + Text("floor.bmp"), {}},
    });
    In(2, Words({LOBBY_FILE_REQUEST, 9, 0}) + Text("advert1.bmp"));
    const auto sent = TakeOut();
    ASSERT_EQ(sent.size(), 1u) << m_Log;
    EXPECT_EQ(sent[0].first, DPID(2)) << "to the sender, whatever DPID the request names";
    const Bytes& data = sent[0].second;
    std::string why;
    // The client's own check of message sizes runs first, so the reads at offsets 8, 72 and 76
    // below work on a message the client would accept.
    ASSERT_TRUE(CheckLobbyMessage(data.data(), data.size(), &why)) << why;
    EXPECT_EQ(ReadLobbyWord(data.data()), LOBBY_FILE_DATA);
    EXPECT_EQ(ReadLobbyWord(data.data() + 4), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(data.data() + 8), "advert1.bmp");
    Bytes unpacked;
    // The packed block starts at offset 76, behind the name at 8 and the word at 72 that is handed
    // to the unpacker. A return of 0 means that nothing could be unpacked.
    ASSERT_GT(UnpackBlock(data.data() + 76, &unpacked, ReadLobbyWord(data.data() + 72)), 0u);
    EXPECT_EQ(std::string(unpacked.begin(), unpacked.end()), picture);
    // The picture is 3000 equal bytes, which pack well, so a message that reached 76 + 3000 bytes
    // would mean the content was sent unpacked.
    EXPECT_LT(data.size(), 76 + picture.size()) << "packed";
}

} // namespace

namespace {

// With a start gap a game's players hear of its start one after the other, the host first.
TEST_F(LobbyServerWorldTest, WithAStartGapTheGamesPlayersHearOfItsStartInTurn)
{
    LobbyServerOptions options;
    std::string error;
    ASSERT_TRUE(ReadLobbyScenario(std::string(kWorld) + "launch 20 0 bob alice carol\n", &options.scenario, &error))
        << error;
    // Set by hand on the options, which is why this test does not use the Configure helper: that
    // one fills in the scenario alone.
    options.dwStartGapMs = 3000;
    m_Server.Configure(options);
    ASSERT_NO_FATAL_FAILURE(LogOn(3, "bob"));
    ASSERT_NO_FATAL_FAILURE(LogOn(2, "alice"));
    // The launch waits for all three users, so carol's log-on completes it. With a delay of 0 the
    // first start is due at once, which is why the clock is read only after this.
    ASSERT_NO_FATAL_FAILURE(LogOn(4, "carol"));
    Out();
    // Empties the output but keeps only the start messages, so the keep-alives that fall due in
    // the later steps do not disturb the comparison.
    auto Starts = [this] {
        Lines starts;
        for (const std::string& line : Out())
            if (line.find(" 3028 ") != std::string::npos) starts.push_back(line);
        return starts;
    };
    const auto now = CLobbyServer::Clock::now();
    const struct {
        int nSeconds;
        Lines starts;
    } steps[] = {
        {0, {"3: 3028 20 3 \"127.0.0.1\""}},
        {2, {}},
        {4, {"2: 3028 20 3 \"127.0.0.1\""}},
        {5, {}},
        {7, {"4: 3028 20 3 \"127.0.0.1\""}},
        {30, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.nSeconds);
        m_Server.RunDueEvents(now + std::chrono::seconds(step.nSeconds));
        EXPECT_EQ(Starts(), step.starts) << m_Log;
    }
}

} // namespace
