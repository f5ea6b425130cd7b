// The lobby message handler: what each message does to the lobby model, what it answers, and
// which messages it drops (short ones, and the server's types from anyone but the server).
#include "LobbyTestSupport.h"

#include "lobby/LobbyCipher.h"
#include "lobby/LobbyMessages.h"
#include "lobby/LobbyProtocol.h"
#include "lobby/Packers.h"
#include "net/ChunkedMessages.h"

#include <gtest/gtest.h>

namespace {

using namespace lobbytest;

// Sender 1 stands for the lobby server and is Handle's default sender. Tests that need an ordinary
// player pass kPeer explicitly.
constexpr DPID kServer = 1;
constexpr DPID kPeer = 20;

// Each test hands raw message bytes to the handler and then looks at three results: the global
// g_LobbyModel, the answers collected in m_Sent, and the trace lines in g_BugTrace. The tests rely
// on the own player id being 7, which appears in the answers and in the checks for own messages.
class LobbyProtocol : public LobbyFixture {
protected:
    bool Handle(const Bytes& m, DPID from = kServer)
    {
        // The own id is read from the model at each call, so a test that changes it affects the
        // next message.
        return HandleLobbyMessage(Connection(), m.data(), m.size(), from, DPID(g_LobbyModel.m_dpidOwn));
    }
    // Wraps a message as the handler would receive it in compressed form. The buffer starts at the
    // largest size and is then cut to the length the finished message reports, so no unused tail
    // reaches the length checks. The build is checked with EXPECT because gtest's ASSERT macros
    // only work in functions returning void.
    static Bytes Packed(const Bytes& inner)
    {
        Bytes out(kCompressedLobbyBufferSize);
        EXPECT_TRUE(BuildCompressedLobbyMessage(out.data(), inner.data(), uint32_t(inner.size())));
        out.resize(GetCompressedLobbyMessageSize(out.data()));
        return out;
    }
};

TEST_F(LobbyProtocol, LoggedOnSetsTheUserIdTheClockDifferenceAndTheStateBits)
{
    // Starting from booted plus account shows both halves of the change: logging on clears the
    // booted bit and sets the logged-on bit, while the account bit stays.
    g_LobbyModel.m_dwState = kLobbyStateBooted | kLobbyStateAccount;
    // The clock difference is the third word minus the fourth: 1000 - 990 = 10. The second message
    // below swaps them and must give -10, so the result has to stay signed.
    EXPECT_TRUE(Handle(Words({LOBBY_LOGGED_ON, 55, 1000, 990})));
    EXPECT_EQ(g_LobbyModel.m_nUserId, 55);
    EXPECT_EQ(g_LobbyModel.m_nClockDifference, 10);
    EXPECT_EQ(g_LobbyModel.m_dwState, kLobbyStateLoggedOn | kLobbyStateAccount);
    EXPECT_TRUE(Traced("User Logged in. UserID=55"));
    EXPECT_TRUE(Handle(Words({LOBBY_LOGGED_ON, 55, 990, 1000})));
    EXPECT_EQ(g_LobbyModel.m_nClockDifference, -10);
}

TEST_F(LobbyProtocol, BootedStoresTheReasonAndEndsTheLoggedOnState)
{
    g_LobbyModel.m_dwState = kLobbyStateLoggedOn;
    g_LobbyModel.m_nUserId = 55;
    // Being booted swaps the logged-on bit for the booted bit, but the user id survives: the trace
    // still prints 55.
    EXPECT_TRUE(Handle(Words({LOBBY_BOOTED, 100})));
    EXPECT_EQ(g_LobbyModel.m_nBootReason, 100);
    EXPECT_EQ(g_LobbyModel.m_dwState, kLobbyStateBooted);
    EXPECT_TRUE(Traced("*** User Booted Off!. UserID=55. reason=100"));
    // LOBBY_STATE replaces the whole state word, high bits included, instead of merging into the
    // booted bit left by the step before.
    EXPECT_TRUE(Handle(Words({LOBBY_STATE, 0x80040001u})));
    EXPECT_EQ(g_LobbyModel.m_dwState, 0x80040001u);
}

TEST_F(LobbyProtocol, MembershipMessagesChangeTheMemberBits)
{
    // The words are type, item, player. The steps below build on each other, so their order
    // matters: 0x1 for entering, 0x13 once hosting, back to 0x1, 0x5 with the tournament, 0x4
    // after leaving the room, then nothing.
    EXPECT_TRUE(Handle(Words({LOBBY_ENTER, 30, kPeer})));
    EXPECT_EQ(g_LobbyModel.m_Items[30].GetMemberFlags(kPeer), 0x1u);
    EXPECT_EQ(g_LobbyModel.m_dwCurrentItem, 0u) << "another player's entry is only his member bit";
    // Player 7 is the own player, so this entry also moves the current item, which the peer's
    // entry above left at 0.
    EXPECT_TRUE(Handle(Words({LOBBY_ENTER, 30, 7})));
    EXPECT_EQ(g_LobbyModel.m_dwCurrentItem, 30u);

    EXPECT_TRUE(Handle(Words({LOBBY_HOST_GAME, 30, kPeer})));
    EXPECT_EQ(g_LobbyModel.m_Items[30].GetMemberFlags(kPeer), 0x13u);
    // This one comes from the peer himself and is accepted, unlike the types that only the server
    // may send.
    EXPECT_TRUE(Handle(Words({LOBBY_LEAVE_GAME, 30, kPeer}), kPeer));
    EXPECT_EQ(g_LobbyModel.m_Items[30].GetMemberFlags(kPeer), 0x1u) << "a host leaving the game stays in the room";
    EXPECT_TRUE(Handle(Words({LOBBY_JOIN_TOURNAMENT, 30, kPeer})));
    // Leaving the room keeps the tournament bit: 0x5 becomes 0x4, and the member entry remains.
    EXPECT_TRUE(Handle(Words({LOBBY_LEAVE, 30, kPeer})));
    EXPECT_EQ(g_LobbyModel.m_Items[30].GetMemberFlags(kPeer), 0x4u);
    EXPECT_TRUE(Handle(Words({LOBBY_LEAVE_TOURNAMENT, 30, kPeer})));
    // When the last bit goes, the member entry is removed, not kept with flags of 0.
    EXPECT_EQ(g_LobbyModel.m_Items[30].FindMember(kPeer), g_LobbyModel.m_Items[30].m_Members.end());
    // Joining a game without entering the room first also makes a member. LOBBY_LEAVE then clears
    // the game membership too, so no entry is left behind.
    EXPECT_TRUE(Handle(Words({LOBBY_JOIN_GAME, 30, kPeer})));
    EXPECT_TRUE(Handle(Words({LOBBY_LEAVE, 30, kPeer})));
    EXPECT_EQ(g_LobbyModel.m_Items[30].FindMember(kPeer), g_LobbyModel.m_Items[30].m_Members.end());
}

TEST_F(LobbyProtocol, PingsAreAnsweredToTheirSenderAndRepliesFillTheHistory)
{
    // The body names another player: the answer goes to the one who sent it.
    EXPECT_TRUE(Handle(Words({LOBBY_PING, 99, 12345}), kPeer));
    // ASSERT stops the test here when nothing was sent, since the next lines index the first
    // answer.
    ASSERT_EQ(m_Sent.m_Sent.size(), 1u);
    // The answer carries the own id and echoes the sender's time word untouched, so the sender can
    // work out the round trip from his own clock.
    EXPECT_EQ(m_Sent.m_Sent[0].bytes, Words({LOBBY_PING_REPLY, 7, 12345}));
    EXPECT_EQ(m_Sent.m_Sent[0].to, kPeer);
    EXPECT_EQ(m_Sent.m_Sent[0].from, DPID(7));

    // Reply i claims to have been sent 1000 * (i + 1) ms ago, giving round trips of about 1000,
    // 2000 and so on up to 21000. The history holds 20, so the 21st reply pushes out the 1000 and
    // the front becomes about 2000. The 500 ms of slack below covers the time the loop itself
    // takes.
    const uint32_t dwNow = timeGetTime();
    for (uint32_t i = 0; i < 21; ++i)
        EXPECT_TRUE(Handle(Words({LOBBY_PING_REPLY, kPeer, dwNow - 1000 * (i + 1)}), kPeer));
    const std::deque<uint32_t>& pings = g_LobbyModel.m_Users[kPeer].m_Pings;
    ASSERT_EQ(pings.size(), 20u);
    EXPECT_GE(pings.front(), 2000u);
    EXPECT_LT(pings.front(), 2500u) << "the first answer went out of the history";
    EXPECT_GE(pings.back(), 21000u);
    // An echoed time later than now: the unsigned round trip near 2^32, kept as it is.
    EXPECT_TRUE(Handle(Words({LOBBY_PING_REPLY, 44, timeGetTime() + 5000}), kPeer));
    // The time lies 5000 ms ahead, so the subtraction wraps to about 2^32 - 5000 = 4294962296,
    // above the limit of 4294901760. The entry is filed under player 44, named in the body, though
    // kPeer sent it.
    EXPECT_GT(g_LobbyModel.m_Users[44].m_Pings.back(), 0xFFFF0000u);
}

TEST_F(LobbyProtocol, TheServersTypesFromAnotherPlayerAreDroppedWithATrace)
{
    // The state and current item are set so that an accepted message would show: a boot would
    // change the state, and the start below names the current item.
    g_LobbyModel.m_dwState = kLobbyStateLoggedOn;
    g_LobbyModel.m_dwCurrentItem = 30;
    const Bytes messages[] = {
        Words({LOBBY_BOOTED, 1}),
        Words({LOBBY_LOGGED_ON, 1, 2, 3}),
        Words({LOBBY_STATE, 0}),
        Words({LOBBY_LEAVE, 30, 7}),
        Words({LOBBY_HOST_GAME, 30, kPeer}),
        Words({LOBBY_GAME_COMMENCES, 30, kPeer}) + Text("10.0.0.9"),
        Words({LOBBY_SESSION_GUID, 1, 2, 3, 4}),
        Words({LOBBY_OWN_CLAN, 3}),
    };
    for (const Bytes& m : messages) {
        // The type word labels a failure, as all messages share the same checks.
        SCOPED_TRACE(ReadLobbyWord(m.data()));
        // Old lines are cleared first, otherwise the trace from the previous message would satisfy
        // the check.
        g_BugTrace.m_Lines.clear();
        EXPECT_FALSE(Handle(m, kPeer));
        EXPECT_TRUE(Traced("dropped: only the lobby server sends it"));
        // Wrapped, they keep the wrapper's sender.
        g_BugTrace.m_Lines.clear();
        // The wrapper itself is handled, so the call returns true even though its content is
        // dropped. Only the trace shows the refusal.
        EXPECT_TRUE(Handle(Packed(m), kPeer));
        EXPECT_TRUE(Traced("dropped: only the lobby server sends it"));
    }
    EXPECT_EQ(g_LobbyModel.m_dwState, kLobbyStateLoggedOn);
    EXPECT_EQ(g_LobbyModel.m_Items[30].GetMemberFlags(kPeer), 0u);
    EXPECT_FALSE(g_LobbyModel.m_bSessionGuidReceived);
    EXPECT_FALSE(Traced("Game started at ip="));
}

TEST_F(LobbyProtocol, AGameCommencesOnlyForTheCurrentItemAtASoundAddress)
{
    g_LobbyModel.m_dwCurrentItem = 30;
    // A start for another item is a valid message with no effect, hence true without a launch. A
    // bad address further down makes the handler return false instead.
    EXPECT_TRUE(Handle(Words({LOBBY_GAME_COMMENCES, 31, kPeer}) + Text("10.0.0.9")));
    EXPECT_FALSE(Traced("Game started at ip="));
    // A player in no game (item 0) is launched by no start, not even one naming item 0.
    g_LobbyModel.m_dwCurrentItem = 0;
    EXPECT_TRUE(Handle(Words({LOBBY_GAME_COMMENCES, 0, kPeer}) + Text("10.0.0.9")));
    EXPECT_FALSE(Traced("Game started at ip="));
    g_LobbyModel.m_dwCurrentItem = 30;
    // The current item's game is launched at a sound address (LobbyLaunchSessionTest: the
    // launch itself); an unsound one is dropped before.
    for (const char* pszBad : {"10.0.0.9 -x", "", "-host", "a;b", "host\tname"}) {
        SCOPED_TRACE(pszBad);
        EXPECT_FALSE(Handle(Words({LOBBY_GAME_COMMENCES, 30, kPeer}) + Text(pszBad)));
    }
    EXPECT_FALSE(Traced("Game started at ip="));
    // Sound addresses are put to the address check alone, so no game is launched here. A hyphen
    // inside a name and the colons of IPv6 pass, while "-host" above fails for its leading hyphen.
    for (const char* pszGood : {"127.0.0.1", "lobby-host.example", "fe80::1"}) EXPECT_TRUE(IsLobbyHostAddress(pszGood));
}

TEST_F(LobbyProtocol, ItemAndUserRecordsFillTheModel)
{
    CLobbyItem sent;
    sent.m_dwId = 40;
    sent.m_dwParentId = 4;
    sent.m_strName = "Game";
    Bytes record;
    uint32_t dwWord = 0;
    // Write fills both the record bytes and the word describing their length. That word goes into
    // the message directly before the record.
    sent.Write(&record, &dwWord, 0xFFFFFFFFu);
    g_LobbyModel.m_Items[4].m_dwTimeStamp = 77;
    EXPECT_TRUE(Handle(Words({LOBBY_ITEM_INFO, 40, 3, dwWord}) + record));
    EXPECT_EQ(g_LobbyModel.m_Items[40].m_strName, "Game");
    // The parent id travels inside the record: storing item 40 also enters it in the child list of
    // item 4.
    EXPECT_EQ(g_LobbyModel.m_Items[4].m_Children, std::vector<uint32_t>{40});
    EXPECT_EQ(g_LobbyModel.m_Items[4].m_dwTimeStamp, 77u) << "the parent keeps its time stamp";
    // A record whose length word claims more than arrived is dropped, the item unchanged.
    EXPECT_FALSE(Handle(Words({LOBBY_ITEM_INFO, 40, 3, dwWord + 1}) + record));
    // Here two bytes are claimed and two arrive, so the length is right, yet the packed content is
    // still refused.
    EXPECT_FALSE(Handle(Words({LOBBY_ITEM_INFO, 40, 3, kPackedOwn | 2}) + Bytes{kOwnPacked, 0}));
    EXPECT_EQ(g_LobbyModel.m_Items[40].m_strName, "Game");
    // An item that names itself as its parent does not become its own child.
    sent.m_dwParentId = 40;
    sent.Write(&record, &dwWord, 0xFFFFFFFFu);
    EXPECT_TRUE(Handle(Words({LOBBY_ITEM_INFO, 40, 3, dwWord}) + record));
    // A child list holding its own item would send a walk down the tree round without end.
    EXPECT_TRUE(g_LobbyModel.m_Items[40].m_Children.empty());

    // The name is a length word and its letters, with no terminator. Five words follow, the last
    // being the country, 250.
    const Bytes user = Words({4}) + Bytes{'C', 'l', 'e', 'o'} + Words({0x40, 2, 11, 12, 250});
    Bytes packed;
    const uint32_t dwUser = PackBlock(user.data(), &packed, uint32_t(user.size()), kPackSmall);
    EXPECT_TRUE(Handle(Words({LOBBY_USER_INFO, kPeer, dwUser}) + packed));
    EXPECT_EQ(g_LobbyModel.m_Users[kPeer].m_strName, "Cleo");
    EXPECT_EQ(g_LobbyModel.m_Users[kPeer].m_nCountry, 250);
}

TEST_F(LobbyProtocol, WrappersAndChunksDeliverTheirMessage)
{
    // The cipher is acquired before the encrypted message is built and released once it has been
    // handled.
    ASSERT_TRUE(AcquireLobbyCipher());
    Bytes encrypted(kEncryptedLobbyBufferSize);
    const Bytes logged = Words({LOBBY_LOGGED_ON, 3, 2000, 1990});
    ASSERT_TRUE(BuildEncryptedLobbyMessage(encrypted.data(), logged.data(), uint32_t(logged.size()), 4321));
    encrypted.resize(GetEncryptedLobbyMessageSize(encrypted.data()));
    EXPECT_TRUE(Handle(encrypted));
    EXPECT_EQ(g_LobbyModel.m_nUserId, 3);
    EXPECT_EQ(g_LobbyModel.m_nClockDifference, 10);
    ReleaseLobbyCipher();

    // A 3001 in clear.
    EXPECT_TRUE(Handle(Words({LOBBY_ENCRYPTED, 8, 0}) + Words({LOBBY_STATE, 0x5})));
    EXPECT_EQ(g_LobbyModel.m_dwState, 0x5u);

    // A 3007 in two chunks.
    g_ChunkedLobbyMessages.Clear();
    const Bytes state = Words({LOBBY_STATE, 0x9});
    // The opening marker names transfer 66 and its total of 8 bytes. Each chunk then gives the
    // transfer, its number (0, 1) and its own length of 4, and a marker with size 0 closes the
    // transfer.
    EXPECT_TRUE(Handle(Words({LOBBY_CHUNK_MARKER, 66, 8})));
    EXPECT_TRUE(Handle(Words({LOBBY_CHUNK, 66, 0, 4}) + Bytes(state.begin(), state.begin() + 4)));
    EXPECT_TRUE(Handle(Words({LOBBY_CHUNK, 66, 1, 4}) + Bytes(state.begin() + 4, state.end())));
    EXPECT_TRUE(Handle(Words({LOBBY_CHUNK_MARKER, 66, 0})));
    EXPECT_EQ(g_LobbyModel.m_dwState, 0x9u);
    g_ChunkedLobbyMessages.Clear();

    // Wrappers nested deeper than the server ever sends are refused.
    Bytes nested = Words({LOBBY_STATE, 0x11});
    for (int i = 0; i < 4; ++i) nested = Packed(nested);
    // Four layers are too many. The outermost call still returns true, so the unchanged 0x9 and
    // the trace prove that the inner 0x11 never arrived.
    EXPECT_TRUE(Handle(nested));
    EXPECT_EQ(g_LobbyModel.m_dwState, 0x9u);
    EXPECT_TRUE(Traced("wrapped too deep"));
}

TEST_F(LobbyProtocol, KeepAlivesAreAnsweredOnlyInTheLobbySession)
{
    EXPECT_TRUE(Handle(Words({LOBBY_KEEP_ALIVE, 1})));
    ASSERT_EQ(m_Sent.m_Sent.size(), 1u);
    EXPECT_EQ(m_Sent.m_Sent[0].bytes, Words({LOBBY_KEEP_ALIVE, 7}));
    EXPECT_EQ(m_Sent.m_Sent[0].to, kServer);
    EXPECT_EQ(m_Sent.m_Sent[0].dwFlags, 0u);
    // A running match, and below it a cleared lobby mode, each silence the answer on their own.
    // The message still counts as handled, and the number sent stays at 1.
    g_bMatchRunning = 1;
    EXPECT_TRUE(Handle(Words({LOBBY_KEEP_ALIVE, 1})));
    g_bMatchRunning = 0;
    g_bLobbyMode = 0;
    EXPECT_TRUE(Handle(Words({LOBBY_KEEP_ALIVE, 1})));
    EXPECT_EQ(m_Sent.m_Sent.size(), 1u);

    // The match screen's update: at most one every 20,000 ms.
    g_bLobbyMode = 1;
    // Setting the last send 20001 ms back makes the first update due. It sends and restarts the
    // interval, so the second call sends nothing: one earlier answer plus one update gives 2.
    g_dwLastLobbyKeepAlive = GetTickCount() - 20001;
    UpdateLobbyKeepAlive();
    UpdateLobbyKeepAlive();
    EXPECT_EQ(m_Sent.m_Sent.size(), 2u);
}

TEST_F(LobbyProtocol, ASessionGuidIsKept)
{
    EXPECT_TRUE(Handle(Words({LOBBY_SESSION_GUID, 0x11111111, 0x22222222, 0x33333333, 0x44444444})));
    EXPECT_TRUE(g_LobbyModel.m_bSessionGuidReceived);
    EXPECT_EQ(g_LobbyModel.m_SessionGuid.Data1, 0x11111111u);
}

TEST_F(LobbyProtocol, MessagesShorterThanTheirFieldsAreDropped)
{
    // The least sound message of each type the lobby reads, then one byte short.
    const Bytes sound[] = {
        Words({LOBBY_BOOTED, 1}), Words({LOBBY_LOGGED_ON, 1, 2, 3}), Words({LOBBY_STATE, 1}),
        Words({LOBBY_ITEM_INFO, 1, 0, 0}), Words({LOBBY_USER_INFO, 1, 0}), Words({LOBBY_ENTER, 1, 2}),
        Words({LOBBY_LEAVE, 1, 2}), Words({LOBBY_JOIN_GAME, 1, 2}), Words({LOBBY_LEAVE_GAME, 1, 2}),
        Words({LOBBY_HOST_GAME, 1, 2}), Words({LOBBY_JOIN_TOURNAMENT, 1, 2}), Words({LOBBY_LEAVE_TOURNAMENT, 1, 2}),
        Words({LOBBY_PING, 1, 2}), Words({LOBBY_PING_REPLY, 1, 2}), Words({LOBBY_GAME_COMMENCES, 1, 2}) + Text("h"),
        Words({LOBBY_CHUNK_MARKER, 1, 0}), Words({LOBBY_CHUNK, 1, 0, 0}), Words({LOBBY_KEEP_ALIVE, 1}),
        Words({LOBBY_SESSION_GUID, 1, 2, 3, 4}), Words({LOBBY_ENCRYPTED, 0, 0}), Words({LOBBY_PACKED, 0}),
        Words({LOBBY_FILE_ANNOUNCE, 0}) + Text(""), Words({LOBBY_FILE_DATA}) + Bytes(72, 0),
        Words({LOBBY_WORLD_LADDER, 1}) + Bytes(76, 0), Words({LOBBY_TOURNAMENT_LADDER, 1}) + Bytes(76, 0),
        Words({LOBBY_TOURNAMENT_LADDER, 0}),
        Words({LOBBY_CHAT, 3}) + Text(""),
        Words({LOBBY_ITEM_PATH, 0, 0}), Words({LOBBY_OWN_CLAN, 1}), Words({LOBBY_CLAN_LIST, 0}),
        Words({LOBBY_CLAN_INFO}) + Bytes(76, 0),
    };
    for (const Bytes& m : sound) {
        SCOPED_TRACE(ReadLobbyWord(m.data()));
        // The full message goes only through the length check, which accepts a null reason
        // pointer, so the model is not changed by it. The shortened copy goes through the handler,
        // to show that the check is applied there.
        EXPECT_TRUE(CheckLobbyMessage(m.data(), m.size(), nullptr));
        const Bytes shortOne(m.begin(), m.end() - 1);
        g_BugTrace.m_Lines.clear();
        EXPECT_FALSE(Handle(shortOne));
        EXPECT_TRUE(Traced("dropped"));
    }
}

// These messages are long enough for their fixed fields but contradict themselves inside. For
// instance, a ladder announces 2 entries with the 76 bytes of one, a path announces 3 ids and
// brings 2, and a chunk claims 9 bytes and brings 8. Names that fill all 64 bytes leave no room
// for the terminator.
TEST_F(LobbyProtocol, CountsAndTextsMustLieInsideTheMessage)
{
    std::string why;
    const struct {
        const char* what;
        Bytes message;
    } bad[] = {
        {"ladder count past the entries", Words({LOBBY_WORLD_LADDER, 2}) + Bytes(76, 0)},
        {"item path count past the ids", Words({LOBBY_ITEM_PATH, 0, 3, 1, 2})},
        {"clan list name unterminated", Words({LOBBY_CLAN_LIST, 1, 9}) + Bytes(64, 'a')},
        {"clan member name unterminated",
         Words({LOBBY_CLAN_INFO, 1, 0}) + Bytes(64, 0) + Words({1, 5, 0}) + Bytes(64, 'b')},
        {"file name unterminated", Words({LOBBY_FILE_DATA, 0}) + Bytes(64, 'c') + Words({0})},
        {"file past its end", Words({LOBBY_FILE_DATA, 0}) + Bytes(64, 0) + Words({kPackedOwn | 5})},
        {"chat text unterminated", Words({LOBBY_CHAT, 3}) + Bytes{'h', 'i'}},
        {"chat text too long", Words({LOBBY_CHAT, 3}) + Text(std::string(255, 'x'))},
        {"chunk longer than its bytes", Words({LOBBY_CHUNK, 1, 0, 9}) + Bytes(8, 0)},
        {"encrypted body past the end", Words({LOBBY_ENCRYPTED, kLobbyEncryptedBit | 4, 1})},
        {"scores past the end", Words({LOBBY_SCORES}) + Bytes(92, 0) + Words({1})},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(CheckLobbyMessage(c.message.data(), c.message.size(), &why));
        EXPECT_FALSE(why.empty());
    }
    // 254 characters is the longest chat accepted; the table above has 255 refused.
    const Bytes chat = Words({LOBBY_CHAT, 3}) + Text(std::string(254, 'x'));
    EXPECT_TRUE(Handle(chat, kPeer)) << "a chat of 254 characters passes from any player";
}

TEST_F(LobbyProtocol, DestroyedPlayersAndALostSession)
{
    g_LobbyModel.m_Users[kPeer].m_strName = "Anna";
    // The peer is made a member of item 0 so that his removal from the model can be seen.
    g_LobbyModel.m_Items[0].UpdateMember(kPeer, 1, true);
    DPMSG_DESTROYPLAYERORGROUP m{};
    m.dwType = DPSYS_DESTROYPLAYERORGROUP;
    m.dwPlayerType = DPPLAYERTYPE_PLAYER;
    m.dpId = kPeer;
    // System messages have their own entry point, which takes no sender.
    HandleLobbySystemMessage(Connection(), reinterpret_cast<const uint8_t*>(&m), sizeof m);
    EXPECT_TRUE(Traced("SysLobbyMsg: 0x00000005"));
    EXPECT_TRUE(Traced("On_Player_Dropped(20)"));
    EXPECT_EQ(g_LobbyModel.m_Items[0].GetMemberFlags(kPeer), 0u);
    // The own player destroyed: the lobby connection closes, nobody is dropped from the model.
    g_BugTrace.m_Lines.clear();
    m.dpId = 7;
    HandleLobbySystemMessage(Connection(), reinterpret_cast<const uint8_t*>(&m), sizeof m);
    EXPECT_FALSE(Traced("On_Player_Dropped"));
    // Cut short: nothing.
    g_BugTrace.m_Lines.clear();
    // Eight bytes hold the type and the player type but end before dpId, so there is no player id
    // to act on.
    HandleLobbySystemMessage(Connection(), reinterpret_cast<const uint8_t*>(&m), 8);
    EXPECT_FALSE(Traced("On_Player_Dropped"));
}

} // namespace
