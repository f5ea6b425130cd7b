// The lobby model: item and user records through their packed form, member bits, the refresh's
// requests and pings, the look-up by name, a dropped player, and the three clocks.
#include "LobbyTestSupport.h"

#include "lobby/LobbyGameInfo.h"
#include "lobby/LobbyMessages.h"
#include "lobby/Packers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

using namespace lobbytest;

// A record packed as the server sends it: the bytes and the length word.
struct Packed {
    Bytes bytes;
    // Holds the kind of packing together with the length, as kPackedOwn | 2 does further down, so
    // it has to travel with the bytes: unpacking needs both.
    uint32_t dwWord = 0;
};
Packed Pack(const Bytes& record)
{
    Packed p;
    p.dwWord = PackBlock(record.data(), &p.bytes, uint32_t(record.size()), kPackSmall);
    return p;
}
Bytes Unpack(const Packed& p)
{
    Bytes out;
    UnpackBlock(p.bytes.data(), &out, p.dwWord);
    return out;
}

// Builds a game block: its own size at offset 0, its flags at offset 8, and from byte 12 on each
// byte's index cut to 8 bits (byte 299 holds 43), so that shifted or missing bytes show in a
// comparison. dwSize must be at least 12, or the flags word is written past the end.
Bytes Block(uint32_t dwSize, uint32_t dwFlags)
{
    Bytes b(dwSize, 0);
    WriteLobbyWord(b.data(), dwSize);
    WriteLobbyWord(b.data() + 8, dwFlags);
    for (size_t i = 12; i < dwSize; ++i) b[i] = uint8_t(i);
    return b;
}

TEST(LobbyItem, SetGameInfoKeepsAFullBlockAndTakesItsFlags)
{
    CLobbyItem item;
    // A block of 120 bytes is stored in the full 300, with zeros behind it, and the item takes
    // over the flags word at offset 8.
    const Bytes small = Block(120, 0x2102);
    item.SetGameInfo(small.data(), small.size());
    ASSERT_EQ(item.m_Block.size(), 300u);
    EXPECT_TRUE(std::equal(small.begin(), small.end(), item.m_Block.begin()));
    EXPECT_TRUE(std::all_of(item.m_Block.begin() + 120, item.m_Block.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(item.m_dwFlags, 0x2102u);
    const uint32_t dwBefore = GetLobbyTime();
    // Set to zero so that the check below can tell a fresh stamp from the one the first call left.
    item.m_dwTimeStamp = 0;
    item.SetGameInfo(nullptr, 0);
    EXPECT_GE(item.m_dwTimeStamp, dwBefore);
    EXPECT_EQ(item.m_dwFlags, 0u);
    EXPECT_EQ(item.m_Block.size(), 300u) << "without a block the old one stays";
    // A block that claims more than it carries, or more than a block holds, is refused.
    item.m_dwFlags = 5;
    // The first block says 301 bytes, one more than the 300 kept; the second says 120 but comes
    // with 100. After both calls the bytes of the first good block must still be there.
    const Bytes large = Block(301, 0x2);
    item.SetGameInfo(large.data(), large.size());
    item.SetGameInfo(small.data(), 100);
    EXPECT_TRUE(std::equal(small.begin(), small.end(), item.m_Block.begin()));
}

TEST(LobbyItem, WriteOfAnEmptyItemCarriesOnlyTheBasicPart)
{
    CLobbyItem item;
    item.m_dwId = 12;
    item.m_dwParentId = 3;
    item.m_strName = "Room";
    // The mask goes in as the parts wanted and comes out as the parts written. An item without
    // children, members or block loses the bits 0xE, which turns 0xFFFFFFFF into 0xFFFFFFF1.
    uint32_t dwMask = 0xFFFFFFFFu;
    const Bytes record = item.BuildRecord(&dwMask);
    EXPECT_EQ(dwMask, 0xFFFFFFF1u);
    ASSERT_EQ(record.size(), 24u + 4u + 1u) << "24 bytes, the name, one zero byte";
    // The words of the basic part in order: mask, id, parent id, flags, member count and name
    // length. The length 4 counts the letters of "Room" without the zero byte behind them.
    EXPECT_EQ(Bytes(record.begin(), record.begin() + 24), Words({0xFFFFFFF1u, 12, 3, 0, 0, 4}));

    Packed p;
    item.Write(&p.bytes, &p.dwWord, 0xFFFFFFFFu);
    EXPECT_EQ(Unpack(p), record);
}

TEST(LobbyItem, ARecordWrittenReadsBackIntoAnotherItem)
{
    CLobbyItem item;
    item.m_dwId = 40;
    item.m_dwParentId = 4;
    item.m_strName = "Duel at dawn";
    item.m_Children = {41, 42};
    item.UpdateMember(7, LOBBYMEMBER_ROOM | LOBBYMEMBER_GAME, true);
    item.UpdateMember(9, LOBBYMEMBER_ROOM, true);
    const Bytes block = Block(300, 0x2802);
    item.SetGameInfo(block.data(), block.size());
    Packed p;
    item.Write(&p.bytes, &p.dwWord, 0xFFFFFFFFu);

    CLobbyItem copy;
    // A child from before, to show that the list read from the record replaces the old one and is
    // not added to it.
    copy.m_Children = {99};
    // With children, members and block all present the bits 0xE stay set; this time the bits 0x30
    // are gone, which the empty item's mask above still had.
    EXPECT_EQ(copy.Read(p.bytes.data(), p.bytes.size(), p.dwWord), 0xFFFFFFCFu);
    EXPECT_EQ(copy.m_dwId, 40u);
    EXPECT_EQ(copy.m_dwParentId, 4u);
    EXPECT_EQ(copy.m_strName, "Duel at dawn");
    EXPECT_EQ(copy.m_Children, (std::vector<uint32_t>{41, 42}));
    ASSERT_EQ(copy.m_Members.size(), 2u);
    EXPECT_EQ(copy.m_dwMemberCount, 2u);
    EXPECT_EQ(copy.GetMemberFlags(7), 3u);
    EXPECT_EQ(copy.m_Block, item.m_Block);
    EXPECT_EQ(copy.m_dwFlags, 0x2802u);
}

TEST(LobbyItem, ReadOfTheBasicPartWithNameLengthZeroEmptiesTheName)
{
    CLobbyItem item;
    item.m_strName = "Old";
    item.m_Children = {5};
    // The record has no member list, so its count of 17 stands although the item knows no members.
    // The no-children bit empties the child list, which a record merely lacking the children part
    // would not ask for.
    const Packed p = Pack(Words({LOBBYRECORD_BASIC | LOBBYRECORD_NO_CHILDREN, 8, 1, 0x1, 17, 0}));
    EXPECT_EQ(item.Read(p.bytes.data(), p.bytes.size(), p.dwWord), LOBBYRECORD_BASIC | LOBBYRECORD_NO_CHILDREN);
    EXPECT_EQ(item.m_strName, "");
    EXPECT_EQ(item.m_dwMemberCount, 17u) << "a count without a member list is taken as it comes";
    EXPECT_EQ(item.m_dwFlags, 0x1u);
    EXPECT_TRUE(item.m_Children.empty());
}

TEST(LobbyItem, ARecordThatDoesNotFitItsBytesChangesNothing)
{
    const Bytes whole = Block(300, 2);
    // Each record promises more than it carries or breaks a size limit. 0x40000000 children of
    // four bytes each come to 2^32, which is 0 in 32 bits, so a size check done by a 32-bit
    // product would let them through. A block of size 8 ends just where its flags word would
    // start.
    const struct {
        const char* what;
        Bytes record;
    } cases[] = {
        {"name longer than the record", Words({LOBBYRECORD_BASIC, 8, 1, 0, 0, 50}) + Text("short")},
        {"basic part cut short", Words({LOBBYRECORD_BASIC, 8, 1})},
        {"more children than bytes", Words({LOBBYRECORD_CHILDREN, 0x40000000u, 1, 2})},
        {"more members than bytes", Words({LOBBYRECORD_MEMBERS, 2, 7, 1, 0, 0})},
        {"block larger than a block", Words({LOBBYRECORD_BLOCK}) + Block(301, 2)},
        {"block smaller than its flags", Words({LOBBYRECORD_BLOCK, 8, 0})},
        {"block past the record", Words({LOBBYRECORD_BLOCK}) + Bytes(whole.begin(), whole.begin() + 200)},
        {"no mask", Bytes{1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The item starts with a name, a child and a member, so a record applied in part before
        // its fault was found would show in one of them.
        CLobbyItem item;
        item.m_dwId = 3;
        item.m_strName = "Kept";
        item.m_Children = {4};
        item.UpdateMember(7, 1, true);
        const Packed p = Pack(c.record);
        EXPECT_EQ(item.Read(p.bytes.data(), p.bytes.size(), p.dwWord), 0u);
        EXPECT_EQ(item.m_strName, "Kept");
        EXPECT_EQ(item.m_Children, std::vector<uint32_t>{4});
        EXPECT_EQ(item.m_Members.size(), 1u);
        EXPECT_FALSE(item.HasGameInfo());
    }
    // Packed bytes that are not there, or do not unpack.
    CLobbyItem item;
    const Packed p = Pack(Words({LOBBYRECORD_BASIC, 8, 1, 0, 0, 0}));
    // The word still gives the full length while one byte fewer is handed over, so Read has to
    // compare the two before it unpacks.
    EXPECT_EQ(item.Read(p.bytes.data(), p.bytes.size() - 1, p.dwWord), 0u);
    const Bytes damaged = {kOwnPacked, 0};
    EXPECT_EQ(item.Read(damaged.data(), damaged.size(), kPackedOwn | 2), 0u);
}

TEST(LobbyItem, MemberBitsComeAndGo)
{
    const struct {
        const char* what;
        uint32_t dwStart; // 0: no entry
        uint32_t dwBits;
        bool bSet;
        uint32_t dwAfter; // 0: no entry
    } cases[] = {
        {"set on an absent member adds him", 0, 0x2, true, 0x2},
        {"clear on an absent member changes nothing", 0, 0x2, false, 0},
        {"set adds to the bits", 0x1, 0x2, true, 0x3},
        {"clear of the last bit removes him", 0x2, 0x2, false, 0},
        {"clear of one bit keeps the others", 0x13, 0x12, false, 0x1},
        {"bits 0 remove him", 0x7, 0, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CLobbyItem item;
        // Members 3 and 5 are entered before and after member 8, so a change that hits a
        // neighbour's entry, or a removal that takes the wrong one, shows in their flags.
        item.UpdateMember(3, 0x1, true);
        if (c.dwStart) item.UpdateMember(8, c.dwStart, true);
        item.UpdateMember(5, 0x4, true);
        // The step under test. Clearing 0x12 from 0x13 leaves 0x1 and the entry stays; clearing
        // 0x2 from 0x2 leaves nothing and the entry goes. Bits 0 remove the entry even with bSet
        // true.
        item.UpdateMember(8, c.dwBits, c.bSet);
        EXPECT_EQ(item.GetMemberFlags(8), c.dwAfter);
        EXPECT_EQ(item.FindMember(8) != item.m_Members.end(), c.dwAfter != 0);
        EXPECT_EQ(item.m_dwMemberCount, item.m_Members.size());
        EXPECT_EQ(item.GetMemberFlags(3), 0x1u);
        EXPECT_EQ(item.GetMemberFlags(5), 0x4u);
    }
    CLobbyItem item;
    item.SetRoomMember(1, true);
    item.SetGameMember(1, true);
    item.SetGameMember(2, true);
    item.SetTournamentMember(2, true);
    // A member counts when he has all the bits asked for: members 1 and 2 both have the game bit
    // 0x2, but only member 1 has the room bit as well, so 0x3 finds one.
    EXPECT_EQ(item.CountMembers(0x2), 2);
    EXPECT_EQ(item.CountMembers(0x3), 1);
    item.SetRoomMember(1, false);
    // GetMember answers for an absent member with an entry whose dpid is 0.
    EXPECT_EQ(item.GetMember(1).dpid, 0u) << "leaving the room clears his game bits too";
}

TEST(LobbyItem, AssignmentCopiesAllButTheChildren)
{
    CLobbyItem a;
    a.m_dwId = 2;
    a.m_strName = "A";
    a.m_Children = {3};
    a.UpdateMember(4, 1, true);
    const Bytes block = Block(300, 0x4);
    a.SetGameInfo(block.data(), block.size());
    a.m_dwTimeStamp = 1234;
    CLobbyItem b;
    // This child must vanish: assignment neither copies the children of a nor keeps those b had.
    b.m_Children = {9};
    b = a;
    EXPECT_EQ(b.m_dwId, 2u);
    EXPECT_EQ(b.m_strName, "A");
    EXPECT_TRUE(b.m_Children.empty());
    EXPECT_EQ(b.m_Members.size(), 1u);
    EXPECT_EQ(b.m_Block, a.m_Block);
    EXPECT_EQ(b.m_dwFlags, 0x4u);
    EXPECT_EQ(b.m_dwTimeStamp, 1234u);
}

TEST(LobbyUser, ReadTakesAWholeRecordOnly)
{
    CLobbyUser user;
    user.m_dpid = 7;
    user.AddPing(30);
    // The layout is name length, name without a terminator, then five words: flags, rank, the two
    // values and the country. The dpid and the pings are not part of it, so they must outlast the
    // read.
    const Packed good = Pack(Words({5}) + Bytes{'T', 'o', 'm', 'a', 's'} + Words({0x42, 3, 100, 200, 276}));
    ASSERT_TRUE(user.Read(good.bytes.data(), good.bytes.size(), good.dwWord));
    EXPECT_EQ(user.m_strName, "Tomas");
    EXPECT_EQ(user.m_dwFlags, 0x42u);
    EXPECT_EQ(user.m_nRank, 3);
    EXPECT_EQ(user.m_nValueA, 100);
    EXPECT_EQ(user.m_nValueB, 200);
    EXPECT_EQ(user.m_nCountry, 276);
    EXPECT_EQ(user.m_dpid, 7u);
    EXPECT_EQ(user.m_Pings.size(), 1u);
    // A name of 6 with three bytes there, four closing words instead of five, and a length near
    // the top of 32 bits: 0xFFFFFFF0 plus the 24 bytes of the other words wraps to 8, which would
    // seem to fit.
    for (const Bytes& bad : {Words({6}) + Bytes{'T', 'o', 'm'}, Words({0}) + Words({1, 2, 3, 4}),
                             Words({0xFFFFFFF0u, 1, 2, 3, 4, 5})}) {
        const Packed p = Pack(bad);
        EXPECT_FALSE(user.Read(p.bytes.data(), p.bytes.size(), p.dwWord));
        EXPECT_EQ(user.m_strName, "Tomas");
        EXPECT_EQ(user.m_nCountry, 276);
    }
    CLobbyUser fresh;
    EXPECT_EQ(fresh.m_nRank, -1);
    EXPECT_EQ(fresh.m_nCountry, -1);
}

using LobbyModelTest = LobbyFixture;

TEST_F(LobbyModelTest, FindingAMemberByNameMindsTheCase)
{
    g_LobbyModel.m_Items[5].UpdateMember(20, 1, true);
    g_LobbyModel.m_Items[9].UpdateMember(21, 1, true);
    g_LobbyModel.m_Users[20].m_strName = "Anna";
    g_LobbyModel.m_Users[21].m_strName = "Boris";
    EXPECT_EQ(g_LobbyModel.FindMemberByName("Anna", 5), 20u);
    EXPECT_EQ(g_LobbyModel.FindMemberByName("anna", 5), 0u);
    EXPECT_EQ(g_LobbyModel.FindMemberByName("Ann", 5), 0u);
    // Anna is a member of item 5, not of item 0, so the search there finds nobody.
    // FindUserDpidByName below takes no item and goes by the user records.
    EXPECT_EQ(g_LobbyModel.FindMemberByName("Anna", 0), 0u);
    EXPECT_EQ(g_LobbyModel.FindUserDpidByName("Boris"), 21u);
    EXPECT_EQ(g_LobbyModel.FindUserDpidByName("BORIS"), 0u);
}

TEST_F(LobbyModelTest, RefreshAsksOnceForUnknownMembersAndPingsThoseMarked)
{
    g_LobbyModel.m_dwCurrentItem = 5;
    CLobbyItem& item = g_LobbyModel.m_Items[5];
    // Three kinds of member: 7 is the player himself, who gets no ping although he is marked; 20
    // has no user record, so it is asked for; 21 is known and marked, so he is pinged.
    for (uint32_t d : {7u, 20u, 21u}) item.UpdateMember(d, 1, true);
    g_LobbyModel.m_Users[7].m_dwFlags = LOBBYUSER_PINGED;
    g_LobbyModel.m_Users[7].m_strName = "Me";
    g_LobbyModel.m_Users[21].m_strName = "Boris";
    g_LobbyModel.m_Users[21].m_dwFlags = LOBBYUSER_PINGED;

    g_LobbyModel.Refresh(true);
    ASSERT_EQ(m_Sent.m_Sent.size(), 2u);
    const SentMessage& ask = m_Sent.m_Sent[0];
    EXPECT_EQ(ask.bytes, Words({LOBBY_USER_REQUEST, 20, 7}));
    EXPECT_EQ(ask.from, DPID(7));
    EXPECT_EQ(ask.to, DPID(1));
    EXPECT_EQ(ask.dwFlags, 0u);
    const SentMessage& ping = m_Sent.m_Sent[1];
    EXPECT_EQ(ping.Word(0), LOBBY_PING);
    EXPECT_EQ(ping.Word(4), 7u);
    EXPECT_EQ(ping.to, DPID(21));
    // Asking already made a record for member 20 under his dpid, which is how the next refresh can
    // know that the request went out.
    EXPECT_EQ(g_LobbyModel.m_Users[20].m_dpid, 20u);

    // Within 5000 ms nothing goes unless forced; the record is asked for only once.
    m_Sent.m_Sent.clear();
    g_LobbyModel.Refresh(false);
    EXPECT_TRUE(m_Sent.m_Sent.empty());
    g_LobbyModel.Refresh(true);
    ASSERT_EQ(m_Sent.m_Sent.size(), 1u);
    EXPECT_EQ(m_Sent.m_Sent[0].Word(0), LOBBY_PING);

    // Nobody is pinged in a game that runs (flags 0x2 and 0x100000).
    m_Sent.m_Sent.clear();
    item.m_dwFlags = 0x100002;
    // Clearing the flags lets the request for member 20 go out again. It is then the one message
    // sent, which shows that the running game holds back the ping to 21 but not the request.
    g_LobbyModel.m_Users[20].m_dwFlags = 0;
    g_LobbyModel.Refresh(true);
    ASSERT_EQ(m_Sent.m_Sent.size(), 1u);
    EXPECT_EQ(m_Sent.m_Sent[0].Word(0), LOBBY_USER_REQUEST);
    // The block's flags rule when there is one.
    m_Sent.m_Sent.clear();
    const Bytes block = Block(300, 0x2);
    item.SetGameInfo(block.data(), block.size());
    // Set after the block so that the two disagree: the item's own flags say the game runs, the
    // block's 0x2 says it does not, and the ping goes out.
    item.m_dwFlags = 0x100002;
    g_LobbyModel.m_Users[20].m_strName = "Cleo";
    g_LobbyModel.Refresh(true);
    ASSERT_EQ(m_Sent.m_Sent.size(), 1u);
    EXPECT_EQ(m_Sent.m_Sent[0].Word(0), LOBBY_PING);
    EXPECT_FALSE(g_LobbyModel.Refresh(true));
}

TEST_F(LobbyModelTest, ADroppedPlayerLeavesTheItemOfHisRecord)
{
    // His user record is fresh and names no other item, so the drop is looked for in item 0. Room
    // and game bits go there, while the tournament bit keeps his entry alive.
    g_LobbyModel.m_Items[0].UpdateMember(20, LOBBYMEMBER_ROOM | LOBBYMEMBER_GAME | LOBBYMEMBER_TOURNAMENT, true);
    g_LobbyModel.m_Users[20].m_strName = "Anna";
    g_LobbyModel.On_Player_Dropped(20);
    EXPECT_EQ(g_LobbyModel.m_Items[0].GetMemberFlags(20), uint32_t(LOBBYMEMBER_TOURNAMENT));
    EXPECT_EQ(g_LobbyModel.m_Users.count(20), 1u);
    EXPECT_TRUE(Traced("On_Player_Dropped(20)"));
    g_LobbyModel.On_Player_Dropped(33);
    // Asked with count, since the [] operator would itself make the record whose absence is
    // checked.
    EXPECT_EQ(g_LobbyModel.m_Users.count(33), 0u) << "no record is made for an unknown player";
}

// The clocks under a pinned time zone with summer time: Central European time.
class LobbyClocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* pszTz = std::getenv("TZ");
        m_bHadTz = pszTz != nullptr;
        // Copied, because setenv may invalidate the pointer getenv gave. The flag beside it tells
        // a variable that was not set from an empty one, so that TearDown can restore either.
        if (pszTz) m_strTz = pszTz;
        // In this notation the sign is reversed: CET-1 lies one hour ahead of UTC. The C library's
        // conversions follow the new value once tzset has run.
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    void TearDown() override
    {
        if (m_bHadTz)
            setenv("TZ", m_strTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    bool m_bHadTz = false;
    std::string m_strTz;
};

TEST_F(LobbyClocks, ConvertWithTheZoneOffsetInWinterAndSummer)
{
    // Lobby time is UTC's fields read as standard local time: an hour behind here all year.
    const uint32_t dwNow = uint32_t(std::time(nullptr));
    const uint32_t dwLobby = GetLobbyTime();
    EXPECT_NEAR(double(dwLobby), double(dwNow) - 3600.0, 2.0);
    // The arguments are seconds, minutes, hours and days to add: 5 + 60 + 7200 + 259200 = 266465
    // seconds. The tolerance of 2 allows for the clock moving on between the calls.
    EXPECT_NEAR(double(GetLobbyTime(5, 1, 2, 3)), double(dwLobby) + 5 + 60 + 7200 + 3 * 86400.0, 2.0);
    const uint32_t dwWinter = 1700000000u; // 14 November 2023
    const uint32_t dwSummer = 1690000000u; // 22 July 2023
    for (uint32_t t : {dwWinter, dwSummer}) {
        SCOPED_TRACE(t);
        EXPECT_EQ(LobbyToServerTime(t, 10), t + 10);
        // The offset is 3600 for the July time too, although local clocks are then 7200 ahead of
        // UTC: 1690000000 becomes 1689996410.
        EXPECT_EQ(LocalToServerTime(t, 10), t - 3600 + 10);
        EXPECT_EQ(LobbyTimeToLocal(t, 10), t + 3600 - 10);
    }
    // Zero passes through as zero; neither the server offset nor the zone is applied to it.
    EXPECT_EQ(LobbyToServerTime(0, 10), 0u);
    EXPECT_EQ(LocalToServerTime(0, 10), 0u);
    EXPECT_EQ(LobbyTimeToLocal(0, 10), 0u);
}

} // namespace

namespace {

using lobbytest::LobbyFixture;
using LobbyModelAccess = LobbyFixture;

TEST_F(LobbyModelAccess, OpeningTheConnectionEmptiesTheModelAndClosingEndsTheLogOn)
{
    g_LobbyModel.m_Items[3].m_strName = "Room";
    g_LobbyModel.m_Users[4].m_strName = "Anna";
    g_LobbyModel.m_dwCurrentItem = 3;
    // Cleared beforehand so that the check below shows ClearLobbyModel pointing the model back at
    // g_LobbyDPlay.
    g_LobbyModel.m_pConnection = nullptr;
    SetLobbyState(kLobbyStateLoggedOn | kLobbyStateAccount);
    ClearLobbyModel();
    EXPECT_TRUE(g_LobbyModel.m_Items.empty());
    EXPECT_TRUE(g_LobbyModel.m_Users.empty());
    EXPECT_EQ(GetLobbyOwnDpid(), 0);
    EXPECT_EQ(g_LobbyModel.m_dwCurrentItem, 0u);
    EXPECT_EQ(g_LobbyModel.m_pConnection, &g_LobbyDPlay);
    SetLobbyOwnDpid(9);
    EXPECT_EQ(g_LobbyModel.m_dpidOwn, 9u);
    ClearLobbyLoggedOn();
    // Only the logged-on bit goes; the account bit has outlasted both the emptied model and the
    // end of the log-on.
    EXPECT_EQ(GetLobbyState(), uint32_t(kLobbyStateAccount));
}

} // namespace
