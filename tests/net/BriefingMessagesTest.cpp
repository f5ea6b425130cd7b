// The briefing room's messages as one machine's player table takes them: the checked reader,
// who may say what, the relay, teams and flags, the check of custom art and its exchange.
// Without a session only what a machine sends itself arrives (through the local queue); the
// loopback tests at the end carry the messages between machines.
#include "../setup/SetupTestFolder.h"
#include "LoopbackSession.h"
#include "ProgramRunner.h"

#include "lobby/Packers.h"
#include "match/GameMessage.h"
#include "match/MatchStart.h"
#include "net/BriefingMessages.h"
#include "net/GameTransport.h"
#include "net/NetSeams.h"
#include "net/Sessions.h"
#include "setup/Camouflage.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds a message whose first 12 bytes are type, total size and sender, with zeros after them.
// The size field tells the truth here; a test that needs a lying one overwrites offset 4
// afterwards with With32.
Bytes Message(int32_t nType, size_t cb, int32_t nSender)
{
    Bytes m(cb, 0);
    const int32_t header[3] = {nType, int32_t(cb), nSender};
    std::memcpy(m.data(), header, std::min<size_t>(cb, 12));
    return m;
}
// Takes the message by value, so the caller's copy stays as it was and calls can be nested, one
// field each. The caller must keep at + 4 within the message, since nothing checks it. The copy
// goes through memcpy because the offset need not be aligned in a byte buffer.
Bytes With32(Bytes m, size_t at, int32_t v)
{
    std::memcpy(m.data() + at, &v, 4);
    return m;
}
// The 16-byte form shared by the messages that carry one DPID after the header: host, start, clear
// art, check art and the two picture requests. Whom the DPID means depends on the type: in a
// request it is the player who asks, in a check the player whose art is checked.
Bytes DpidMessage(int32_t nType, int32_t dpid, int32_t nSender) { return With32(Message(nType, 16, nSender), 12, dpid); }
// The mask at offset 16 picks the bits that may change and the value at 20 gives their new state.
// Mask 0x11 with value 0x10 sets bit 0x10, clears bit 0x01 and leaves the other bits of the row
// alone.
Bytes FlagsMessage(int32_t dpid, uint32_t dwMask, uint32_t dwValue, int32_t nSender)
{
    return With32(With32(With32(Message(CMD_ROOM_FLAGS, 24, nSender), 12, dpid), 16, int32_t(dwMask)), 20, int32_t(dwValue));
}
// Member at offset 12, leader at 16. A member who names himself as leader leaves the team he is
// in, which is how the art test below makes player 3 leave.
Bytes JoinMessage(int32_t dpidMember, int32_t dpidLeader, int32_t nSender)
{
    return With32(With32(Message(CMD_ROOM_JOIN_TEAM, 20, nSender), 12, dpidMember), 16, dpidLeader);
}

// The packed player record starts at offset 16, after the header and the DPID it is about. That
// DPID and the sender are separate arguments so that a test can let one player speak for another.
// The names are copied without any check of their characters, so bad names can be sent too.
Bytes SetupMessage(int32_t dpid, const char* pszCamo, const char* pszInsignia, int32_t nSender, int32_t nColour = 2)
{
    CSetupPlayer setup;
    setup.m_nCamoId = nColour;
    std::memcpy(setup.m_szCamo, pszCamo, std::min<size_t>(std::strlen(pszCamo), 13));
    std::memcpy(setup.m_szInsignia, pszInsignia, std::min<size_t>(std::strlen(pszInsignia), 13));
    Bytes m = With32(Message(CMD_ROOM_PLAYER_SETUP, 60, nSender), 12, dpid);
    WriteSetupPlayer(setup, m.data() + 16);
    return m;
}

// The inner message is carried whole from offset 16, with its own type, size and sender, so a
// relay of a 16-byte ping is 32 bytes long. The target at offset 12 is 0 for everybody.
Bytes Relay(const Bytes& inner, int32_t nSender, int32_t dpidTarget = 0)
{
    Bytes m = With32(Message(CMD_ROOM_RELAY, 16 + inner.size(), nSender), 12, dpidTarget);
    std::memcpy(m.data() + 16, inner.data(), inner.size());
    return m;
}

// Builds either kind of picture message. An insignia has its name at 16 and its data at 29; a
// camouflage has a colour at 16 first, so its name is at 20 and its data at 33. The fixed part
// counts as 32 or 36 bytes, three more than the data's offset: 10 packed bytes make an insignia
// message of 42 bytes, with data in bytes 29 to 38 and three zero bytes at the end. dwWord joins
// the packing method with the packed length and is not checked against the data here, so that
// tests can make the two disagree.
Bytes Picture(int32_t nType, const Bytes& packed, uint32_t dwWord, const char* pszName, int32_t nSender, int32_t nColour = 6)
{
    const bool bInsignia = nType == CMD_ROOM_INSIGNIA_DATA;
    Bytes m = With32(Message(nType, (bInsignia ? 32 : 36) + packed.size(), nSender), 12, int32_t(dwWord));
    const size_t atName = bInsignia ? 16 : 20;
    if (!bInsignia) m = With32(m, 16, nColour);
    std::memcpy(m.data() + atName, pszName, std::min<size_t>(std::strlen(pszName), 13));
    std::memcpy(m.data() + atName + 13, packed.data(), packed.size());
    return m;
}

// Everything a player table holds that the messages may change.
std::string Snapshot()
{
    // The records are compared in their written form, byte by byte, and appended with explicit
    // lengths because they may hold zero bytes. The local DPID and the ping times are not part of
    // the snapshot, so changing either does not show as a difference.
    std::string s = std::to_string(g_NetPlayers.m_dpidHost) + "/" + std::to_string(g_dwFixedSettings) + "/";
    uint8_t abSettings[kGameSettingsSize];
    g_NetPlayers.m_Settings.Write(abSettings);
    s.append(reinterpret_cast<const char*>(abSettings), sizeof abSettings);
    for (const CNetPlayerInfo& row : g_NetPlayers.m_Rows) {
        uint8_t abSetup[kSetupPlayerSize], abTeam[kSetupTeamSize];
        WriteSetupPlayer(row.m_Setup, abSetup);
        WriteSetupTeam(row.m_Team, abTeam);
        s += std::to_string(row.m_dpid) + ":" + std::to_string(row.m_dwFlags) + ":";
        s.append(reinterpret_cast<const char*>(abSetup), sizeof abSetup);
        s.append(reinterpret_cast<const char*>(abTeam), sizeof abTeam);
        s.append(row.m_UnitDesigns.begin(), row.m_UnitDesigns.end());
    }
    return s;
}

// One machine of a session of three: players 1 (the host), 2 and 3.
class BriefingTableTest : public ::testing::Test {
protected:
    // The tests read results from the trace, so it is switched on with a limit high enough that no
    // line is lost to it. The old trace state is saved first, because the trace, the player table
    // and the local queue are globals that outlive a test. The host is set after the rows exist.
    void SetUp() override
    {
        m_nSavedLimit = g_BugTrace.m_nLimit;
        m_bSavedEnabled = g_BugTrace.m_bEnabled;
        g_BugTrace.m_nLimit = 1000000;
        g_BugTrace.m_bEnabled = true;
        g_BugTrace.m_Lines.clear();
        ClearQueuedNetworkMessages();
        g_NetPlayers.Clear();
        for (int32_t d = 1; d <= 3; ++d) AddNetPlayer(d, ("P" + std::to_string(d)).c_str(), d);
        g_NetPlayers.m_dpidHost = 1;
        m_folder.WriteIni(CamoList());
    }
    // Puts the trace limit and switch back as SetUp found them. A test that starts over within its
    // body must call this before SetUp; otherwise SetUp would save the test's own values as the
    // old ones.
    void TearDown() override
    {
        g_NetPlayers.Clear();
        ClearQueuedNetworkMessages();
        g_BugTrace.m_Lines.clear();
        g_BugTrace.m_nLimit = m_nSavedLimit;
        g_BugTrace.m_bEnabled = m_bSavedEnabled;
    }
    // Only the local DPID changes; the table stays the same. One table can therefore play the host
    // (1) or a guest (2 or 3), depending on whose view a test needs.
    void BeMachine(int32_t dpid) { g_NetPlayers.m_dpidLocal = dpid; }
    // "Camos" and "Insignias" of 33 entries each: the first 32 are standard.
    static std::string CamoList()
    {
        // A camouflage entry holds a colour and a file name, an insignia only a file name. Colours
        // run from 1 to 8 and start over: entry 8 gets 8, entry 9 gets 1 again, and entry 33 gets
        // 32 % 8 + 1 = 1.
        std::string s = "[Camos]\nNum=33\n";
        for (int i = 1; i <= 33; ++i) s += "c" + std::to_string(i) + "=" + std::to_string((i - 1) % 8 + 1) + ",std" + std::to_string(i) + ".bmp\n";
        s += "[Insignias]\nNum=33\n";
        for (int i = 1; i <= 33; ++i) s += "i" + std::to_string(i) + "=ins" + std::to_string(i) + ".bmp\n";
        return s;
    }
    static bool Traced(const std::string& text)
    {
        for (const std::string& line : g_BugTrace.m_Lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    // Counts lines, not occurrences: a line that holds the text twice adds one.
    static int CountTraced(const std::string& text)
    {
        int n = 0;
        for (const std::string& line : g_BugTrace.m_Lines) n += line.find(text) != std::string::npos;
        return n;
    }
    // dpidFrom is the player the session names as the origin, apart from the sender written in the
    // message's own header. The two must agree or the message is refused.
    static void Receive(const Bytes& m, int32_t dpidFrom) { HandleSessionMessage(m.data(), m.size(), DPID(dpidFrom)); }
    // What this machine sent itself, handled as the poll hands it on; the types, in order.
    static std::vector<int32_t> DeliverLocal()
    {
        // Messages that a handler queues for this machine are handled in the same call, after
        // those already waiting, so the returned types show a whole chain of consequences in
        // order. The limit of 100 ends the loop should handlers keep answering each other.
        std::vector<int32_t> types;
        for (int guard = 0; guard < 100 && !g_LocalMessageQueue.empty(); ++guard) {
            size_t cb = 0;
            const CGameMessage* p = PopLocalMessage(&cb);
            // The message is copied out of the queue's storage before it is handled, as the
            // handler may queue further messages while it still reads this one.
            const Bytes m(reinterpret_cast<const uint8_t*>(p), reinterpret_cast<const uint8_t*>(p) + cb);
            types.push_back(p->nType);
            HandleSessionMessage(m.data(), m.size(), DPID(g_NetPlayers.m_dpidLocal));
        }
        return types;
    }
    // The DPID must have a row, as the result of FindPlayer is used as an index unchecked. SetUp
    // adds rows for 1, 2 and 3.
    CNetPlayerInfo& RowOf(int32_t dpid) { return g_NetPlayers.m_Rows[size_t(g_NetPlayers.FindPlayer(dpid))]; }
    // The player's row shows the pictures he chose (unchecked: a test may store any name).
    void Choose(int32_t dpid, const char* pszCamo, const char* pszInsignia)
    {
        // Writes the row directly, without a message, so neither the name check nor a request for
        // missing art comes into play. Both fields are zeroed first and at most 12 characters
        // copied, which leaves a terminating zero and no rest of a longer earlier name.
        CSetupPlayer& setup = RowOf(dpid).m_Setup;
        std::memset(setup.m_szCamo, 0, sizeof setup.m_szCamo);
        std::memset(setup.m_szInsignia, 0, sizeof setup.m_szInsignia);
        std::strncpy(setup.m_szCamo, pszCamo, 12);
        std::strncpy(setup.m_szInsignia, pszInsignia, 12);
        RowOf(dpid).m_dwFlags |= NETROW_ANNOUNCED_CAMO;
    }

    // Holds the INI file and the "camos" and "logos" folders that a test reads and writes, so
    // pictures received in a test land here.
    SetupTestFolder m_folder;
    int32_t m_nSavedLimit = 0;
    bool m_bSavedEnabled = false;
};

// Checks the form of messages only, before any question of who may send them: sizes, the sender
// against the link, the message inside a relay and the packed length of pictures. No player table
// is needed, so this test does without the fixture.
TEST(BriefingReaderTest, OnlySoundMessagesPass)
{
    // The DPID of the link that the messages are said to come over. Relayed messages below carry
    // sender 9 inside and still pass, so the reader holds only the outer sender against the link.
    const int32_t kLink = 4;
    const Bytes designs = With32(Message(CMD_ROOM_DESIGNS, 16 + kRowUnitDesignBytes, kLink), 12, kLink);
    // A whole camouflage message, whose word gives the cabinet method and 10 packed bytes.
    Bytes cabinetWord = Picture(CMD_ROOM_CAMO_DATA, Bytes(10, 0), kPackedCabinet | 10, "a.bmp", kLink);
    struct Case {
        const char* what;
        Bytes bytes;
        bool ok;
    };
    // Sizes must match exactly: 443 bytes of settings fail where 444 pass. A relay's inner size
    // must fill the relay exactly as well, so a 16-byte ping that claims 40 or 12 fails. A picture
    // needs a packing method in its word and a length equal to the data sent: with 10 bytes, 11
    // and 9 both fail. The largest packed sizes are 32,768 bytes for an insignia and 65,536 for a
    // camouflage, each tried at the limit and one byte above it.
    const Case cases[] = {
        {"a ping", Message(CMD_ROOM_PING, 16, kLink), true},
        {"a ping of 20 bytes", Message(CMD_ROOM_PING, 20, kLink), false},
        {"a size that is not the bytes received", With32(Message(CMD_ROOM_PING, 16, kLink), 4, 12), false},
        {"another sender than the link's", Message(CMD_ROOM_PING, 16, kLink + 1), false},
        {"shorter than a header", Bytes(8, 0), false},
        {"the settings", Message(CMD_ROOM_SETTINGS, 444, kLink), true},
        {"the settings cut short", Message(CMD_ROOM_SETTINGS, 443, kLink), false},
        {"an arena", Message(CMD_ROOM_ARENA, 92, kLink), true},
        {"a player set-up", Message(CMD_ROOM_PLAYER_SETUP, 60, kLink), true},
        {"a player set-up of 58 bytes", Message(CMD_ROOM_PLAYER_SETUP, 58, kLink), false},
        {"a team", Message(CMD_ROOM_TEAM, 128, kLink), true},
        {"unit designs", designs, true},
        {"flags", Message(CMD_ROOM_FLAGS, 24, kLink), true},
        {"a join", Message(CMD_ROOM_JOIN_TEAM, 20, kLink), true},
        {"a relay of a ping", Relay(Message(CMD_ROOM_PING, 16, 9), kLink), true},
        {"a relay whose message runs past it", Relay(With32(Message(CMD_ROOM_PING, 16, 9), 4, 40), kLink), false},
        {"a relay whose message is shorter than it", Relay(With32(Message(CMD_ROOM_PING, 16, 9), 4, 12), kLink), false},
        {"a relay of a bad message", Relay(Message(CMD_ROOM_PING, 20, 9), kLink), false},
        {"a relay of a session message", Relay(Message(42, 16, 9), kLink), false},
        {"a relay without a message", Message(CMD_ROOM_RELAY, 16, kLink), false},
        {"an insignia of 10 packed bytes", Picture(CMD_ROOM_INSIGNIA_DATA, Bytes(10, 0), kPackedOwn | 10, "a.bmp", kLink), true},
        {"a camouflage in a cabinet", cabinetWord, true},
        {"a packed length past the message", Picture(CMD_ROOM_INSIGNIA_DATA, Bytes(10, 0), kPackedOwn | 11, "a.bmp", kLink), false},
        {"a packed length short of the message", Picture(CMD_ROOM_INSIGNIA_DATA, Bytes(10, 0), kPackedOwn | 9, "a.bmp", kLink), false},
        {"a packed length of no method", Picture(CMD_ROOM_INSIGNIA_DATA, Bytes(10, 0), 10, "a.bmp", kLink), false},
        {"an insignia of 32,768 packed bytes", Picture(CMD_ROOM_INSIGNIA_DATA, Bytes(32768, 0), kPackedCabinet | 32768, "a.bmp", kLink), true},
        {"an insignia of 32,769 packed bytes", Picture(CMD_ROOM_INSIGNIA_DATA, Bytes(32769, 0), kPackedCabinet | 32769, "a.bmp", kLink), false},
        {"a camouflage of 65,536 packed bytes", Picture(CMD_ROOM_CAMO_DATA, Bytes(65536, 0), kPackedCabinet | 65536, "a.bmp", kLink), true},
        {"a camouflage of 65,537 packed bytes", Picture(CMD_ROOM_CAMO_DATA, Bytes(65537, 0), kPackedCabinet | 65537, "a.bmp", kLink), false},
        {"a picture shorter than its header", Message(CMD_ROOM_CAMO_DATA, 30, kLink), false},
        {"no briefing type", Message(1023, 16, kLink), false},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(CheckBriefingMessage(c.bytes.data(), c.bytes.size(), DPID(kLink), &why), c.ok) << c.what << ": " << why;
        if (!c.ok) {
            // A refusal must give its reason; for a message that passes, the text does not matter.
            EXPECT_FALSE(why.empty()) << c.what;
        }
    }
}

// Well-formed or not, these messages must leave no mark beyond a trace line. Machine 2 judges as a
// guest, machine 1 as the host, because the host alone accepts relays and must apply the rights of
// the inner message to the guest who sent it.
TEST_F(BriefingTableTest, WhatNobodyMaySayIsDroppedAndChangesNothing)
{
    struct Case {
        const char* what;
        int32_t machine;
        Bytes bytes;
        int32_t from;
    };
    Bytes unterminated = SetupMessage(3, "a.bmp", "b.bmp", 3);
    // Fills a 13-byte name field, 16 bytes into the record, completely, so no terminating zero is
    // left in it. SetupMessage alone could not do this with its short names.
    std::memset(unterminated.data() + 16 + 16, 'x', 13);
    const Case cases[] = {
        {"the settings from a guest", 2, Message(CMD_ROOM_SETTINGS, 444, 3), 3},
        {"the host from a guest", 2, DpidMessage(CMD_ROOM_HOST, 3, 3), 3},
        {"the start from a guest", 2, DpidMessage(CMD_ROOM_START, 3, 3), 3},
        {"clearing another's art from a guest", 2, DpidMessage(CMD_ROOM_CLEAR_ART, 2, 3), 3},
        {"a set-up for another player from a guest", 2, SetupMessage(2, "a.bmp", "b.bmp", 3), 3},
        {"flags for another player from a guest", 2, FlagsMessage(2, 1, 1, 3), 3},
        {"\"..\\x.ini\" as a camouflage from the host", 2, SetupMessage(3, "..\\x.ini", "b.bmp", 1), 1},
        {"a folder in an insignia name", 2, SetupMessage(3, "a.bmp", "../b.bmp", 3), 3},
        {"a name without its end", 2, unterminated, 3},
        {"a relay to a guest", 2, Relay(SetupMessage(3, "a.bmp", "b.bmp", 3), 3), 3},
        {"a guest's relay of the settings", 1, Relay(Message(CMD_ROOM_SETTINGS, 444, 2), 2), 2},
        {"a guest's relay of the host", 1, Relay(DpidMessage(CMD_ROOM_HOST, 2, 2), 2), 2},
        {"a guest's relay of a set-up for another player", 1, Relay(SetupMessage(3, "a.bmp", "b.bmp", 2), 2), 2},
        {"a nested relay", 1, Relay(Relay(SetupMessage(2, "a.bmp", "b.bmp", 2), 2), 2), 2},
        {"a packed length past the message", 2, With32(Picture(CMD_ROOM_CAMO_DATA, Bytes(8, 0), kPackedOwn | 8, "a.bmp", 3), 12, int32_t(kPackedOwn | 9)), 3},
        {"a check for another player asked of the host", 1, DpidMessage(CMD_ROOM_CHECK_ART, 3, 2), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lines of the case before would otherwise satisfy the search for "dropped".
        g_BugTrace.m_Lines.clear();
        BeMachine(c.machine);
        const std::string before = Snapshot();
        Receive(c.bytes, c.from);
        EXPECT_TRUE(Traced("dropped"));
        // An empty queue shows that the host did not relay the message to itself either; the table
        // alone would not tell, as a relayed change reaches it only once the queue is delivered.
        EXPECT_TRUE(g_LocalMessageQueue.empty());
        EXPECT_EQ(DeliverLocal().size(), 0u);
        EXPECT_EQ(Snapshot(), before);
    }
}

// A guest's change takes effect on the host through the queue and not when the relay arrives. This
// keeps one path for changes: the host handles its own copy as any other machine handles the one
// sent to it.
TEST_F(BriefingTableTest, TheHostRelaysAGuestsOwnChangeToEverybodyAndItselfOnce)
{
    BeMachine(1);
    Receive(Relay(SetupMessage(2, "std1.bmp", "ins1.bmp", 2), 2), 2);
    // The others get theirs through the session; the host's own copy waits in its queue.
    ASSERT_EQ(g_LocalMessageQueue.size(), 1u);
    // The queue holds the inner message, not the relay around it, so the type seen is the
    // set-up's.
    EXPECT_EQ(DeliverLocal(), (std::vector<int32_t>{CMD_ROOM_PLAYER_SETUP}));
    EXPECT_STREQ(RowOf(2).m_Setup.m_szCamo, "std1.bmp");
    EXPECT_TRUE(RowOf(2).m_dwFlags & NETROW_ANNOUNCED_CAMO);
    // The host's own change goes to all and to itself.
    const Bytes ready = FlagsMessage(1, NETROW_READY, NETROW_READY, 1);
    SendRelayed(ready.data(), ready.size());
    EXPECT_EQ(DeliverLocal(), (std::vector<int32_t>{CMD_ROOM_FLAGS}));
    EXPECT_EQ(RowOf(1).m_dwFlags & NETROW_READY, NETROW_READY);
}

// Seen from guest 2, with player 1 as the host at first. The steps build on each other: the
// announced flag set by a set-up must survive the flags message, and the change of host decides
// who may speak at the end.
TEST_F(BriefingTableTest, TheHostsMessagesChangeTheTable)
{
    BeMachine(2);
    // A settings record whose landscape name has no end, and a team name without one.
    Bytes settings = Message(CMD_ROOM_SETTINGS, 444, 1);
    CGameSettings record;
    record.SetDefaults();
    record.m_nPlayerCount = 5;
    record.Write(settings.data() + 12);
    // The landscape name lies 76 bytes into the record and is 64 bytes long. Filled to its last
    // byte it has no end, so the reader must cut it to 63 characters and a zero.
    std::memset(settings.data() + 12 + 76, 'L', 64);
    Receive(settings, 1);
    EXPECT_EQ(g_NetPlayers.m_Settings.m_nPlayerCount, 5);
    EXPECT_EQ(std::strlen(g_NetPlayers.m_Settings.m_szLandscapeName), 63u);
    // Settings taken from the host leave a guest with every setting fixed.
    EXPECT_EQ(g_dwFixedSettings, uint32_t(FIXED_ALL));
    Receive(With32(Message(CMD_ROOM_PLAY_STYLE, 16, 1), 12, 1), 1);
    EXPECT_EQ(g_NetPlayers.m_Settings.m_nPlayStyle, 1);

    Bytes team = With32(Message(CMD_ROOM_TEAM, 128, 1), 12, 3);
    // The same for the team record, which starts at offset 16 after the DPID: its name is 40 bytes
    // in and 64 bytes long, and 63 characters remain.
    std::memset(team.data() + 16 + 40, 'T', 64);
    Receive(team, 1);
    EXPECT_EQ(std::strlen(RowOf(3).m_Team.m_szName), 63u);

    Receive(SetupMessage(3, "std2.bmp", "ins2.bmp", 1), 1);
    EXPECT_TRUE(RowOf(3).m_dwFlags & NETROW_ANNOUNCED_CAMO);
    // An empty camouflage keeps the choice.
    Receive(SetupMessage(3, "", "ins2.bmp", 1), 1);
    EXPECT_TRUE(RowOf(3).m_dwFlags & NETROW_ANNOUNCED_CAMO);

    // Bits 0x01 and 0x10 are in the mask and only 0x10 in the value, so 0x10 ends up set and 0x01
    // clear. The announced flag lies outside the mask and stays.
    Receive(FlagsMessage(3, 0x11, 0x10, 1), 1);
    EXPECT_EQ(RowOf(3).m_dwFlags, NETROW_ANNOUNCED_CAMO | NETROW_TEAM_SHARES_SETTINGS);

    // A set-up for a DPID without a row changes nothing.
    const std::string before = Snapshot();
    // The sender is the host and may say this, so the missing row is the only reason why nothing
    // changes.
    Receive(SetupMessage(44, "std2.bmp", "ins2.bmp", 1), 1);
    EXPECT_EQ(Snapshot(), before);

    // From here on player 3 is the host, which is why the next host message must come from 3 to be
    // accepted.
    Receive(DpidMessage(CMD_ROOM_HOST, 3, 1), 1);
    EXPECT_EQ(g_NetPlayers.m_dpidHost, 3);
    // A host message that names this machine leaves the table to the briefing room.
    Receive(DpidMessage(CMD_ROOM_HOST, 2, 3), 3);
    EXPECT_EQ(g_NetPlayers.m_dpidHost, 3);
    EXPECT_TRUE(Traced("The Host is 00000002 (is me=1)"));
}

// A ping is answered with the time it carried, so the sender can work out the delay from the reply
// alone and needs no list of pings under way.
TEST_F(BriefingTableTest, PingsAreAnsweredAndTimed)
{
    BeMachine(2);
    g_NetPlayers.m_dpidLocal = 2;
    // A ping to oneself comes back through the local queue and times the own row.
    SendBriefingPing(2, timeGetTime());
    // Handling the ping queues the reply, and the same delivery picks it up.
    EXPECT_EQ(DeliverLocal(), (std::vector<int32_t>{CMD_ROOM_PING, CMD_ROOM_PING_REPLY}));
    EXPECT_EQ(RowOf(2).m_Pings.size(), 1u);
    // A reply to a ping sent 200 ms ago. The time measured is at least 200 and may be more, since
    // the clock runs on until the reply is handled.
    Receive(With32(Message(CMD_ROOM_PING_REPLY, 16, 3), 12, int32_t(timeGetTime() - 200)), 3);
    ASSERT_EQ(RowOf(3).m_Pings.size(), 1u);
    EXPECT_GE(RowOf(3).m_Pings.back(), 200u);
}

// Follows the host's chain after a join: the join is applied, the leader's art is checked, and a
// choice that fails the check is cleared by a further message.
TEST_F(BriefingTableTest, AClearedChoiceMakesThePlayerAloneAndNotReady)
{
    BeMachine(1);
    // 3 joins the team of 2, who has chosen no camouflage: the host clears 2's choice.
    RowOf(2).m_dwFlags = NETROW_READY;
    RowOf(2).m_Setup.m_nCamoId = 4;
    Receive(Relay(JoinMessage(3, 2, 3), 3), 3);
    EXPECT_EQ(DeliverLocal(), (std::vector<int32_t>{CMD_ROOM_JOIN_TEAM, CMD_ROOM_CHECK_ART, CMD_ROOM_CLEAR_ART}));
    EXPECT_EQ(RowOf(2).m_Setup.m_nCamoId, -1);
    EXPECT_EQ(RowOf(2).m_dwFlags & NETROW_READY, 0u);
    EXPECT_EQ(RowOf(2).m_Team.m_anMembers[0], 2);
    // Index 1 is player 2's place in the table, as SetUp adds 1, 2 and 3 in that order.
    EXPECT_EQ(g_NetPlayers.FindTeamOf(3), 1) << "the one who joined stays in the team";
    // A unique choice passes the check.
    Choose(1, "std3.bmp", "ins3.bmp");
    Receive(DpidMessage(CMD_ROOM_CHECK_ART, 1, 1), 1);
    // A choice that passes queues nothing; a failed one would show here as a clear-art message.
    EXPECT_TRUE(DeliverLocal().empty());
    EXPECT_TRUE(RowOf(1).m_dwFlags & NETROW_ANNOUNCED_CAMO);
}

// Player 2 has shown "ring.bmp" for a while; player 3 takes it later, by announcing it or by
// leaving 2's team, whose insignia he shows, with it. Their checks reach the host in either
// order, late: only 3 loses his choice.
TEST_F(BriefingTableTest, OfTwoShowingOneArtTheOneWhoShowedItFirstKeepsIt)
{
    // The two ways in which player 3 can come to show the same insignia as player 2.
    enum class How { Announces, LeavesTheTeam };
    struct Case {
        const char* what;
        How how;
        bool bLaterFirst;
    };
    const Case cases[] = {
        {"3 announces it; 2's check first", How::Announces, false},
        {"3 announces it; 3's check first", How::Announces, true},
        {"3 leaves 2's team with it; 2's check first", How::LeavesTheTeam, false},
        {"3 leaves 2's team with it; 3's check first", How::LeavesTheTeam, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a new table, so who showed what first is not carried over.
        // TearDown comes first so that SetUp saves the true old trace state.
        TearDown();
        SetUp();
        BeMachine(1);
        // Three different choices, all through relays so that the host sees them in this order.
        // Player 2 shows "ring.bmp" here, before player 3 does in any case below.
        Receive(Relay(SetupMessage(1, "std5.bmp", "ins5.bmp", 1), 1), 1);
        Receive(Relay(SetupMessage(2, "std1.bmp", "ring.bmp", 2), 2), 2);
        Receive(Relay(SetupMessage(3, "std2.bmp", "cross.bmp", 3), 3), 3);
        DeliverLocal();
        if (c.how == How::Announces) {
            Receive(Relay(SetupMessage(3, "std2.bmp", "ring.bmp", 3), 3), 3);
            DeliverLocal();
        } else {
            // Both moves reach the host before it handles its own check of the first leader.
            Receive(Relay(JoinMessage(3, 2, 3), 3), 3);
            Receive(Relay(JoinMessage(3, 3, 3), 3), 3);
            // Both joins wait in the queue before either is handled, so they come out first and
            // each adds a check behind them. The checks thus see player 3 already out of the team,
            // and just one choice is cleared.
            ASSERT_EQ(DeliverLocal(), (std::vector<int32_t>{CMD_ROOM_JOIN_TEAM, CMD_ROOM_JOIN_TEAM, CMD_ROOM_CHECK_ART,
                                                            CMD_ROOM_CHECK_ART, CMD_ROOM_CLEAR_ART}));
            EXPECT_FALSE(RowOf(3).m_dwFlags & NETROW_ANNOUNCED_CAMO) << "the host's own checks clear 3 alone";
            // Player 3's choice was cleared just now, so he takes "ring.bmp" again; without this
            // the late checks below would find no clash to decide.
            Receive(Relay(SetupMessage(3, "std2.bmp", "ring.bmp", 3), 3), 3);
            DeliverLocal();
        }
        ASSERT_STREQ(RowOf(3).m_Setup.m_szInsignia, "ring.bmp");
        const int32_t first = c.bLaterFirst ? 3 : 2;
        // Each guest asks for his own check, as the host drops a guest's check of somebody else. 5
        // - first is the other of the two: 3 for 2, and 2 for 3.
        Receive(DpidMessage(CMD_ROOM_CHECK_ART, first, first), first);
        Receive(DpidMessage(CMD_ROOM_CHECK_ART, 5 - first, 5 - first), 5 - first);
        DeliverLocal();
        EXPECT_STREQ(RowOf(2).m_Setup.m_szInsignia, "ring.bmp") << "2 keeps what he showed first";
        EXPECT_TRUE(RowOf(2).m_dwFlags & NETROW_ANNOUNCED_CAMO);
        EXPECT_STREQ(RowOf(3).m_Setup.m_szInsignia, "");
        EXPECT_FALSE(RowOf(3).m_dwFlags & NETROW_ANNOUNCED_CAMO);
        // With player 3's insignia emptied nobody else shows player 2's art, so a repeated check
        // would pass.
        EXPECT_TRUE(g_NetPlayers.IsCustomArtUnique(2));
    }
}

// A picture is asked for when it is neither among the first 32 list entries nor present as a file.
// Being listed is not enough: the 33rd entry is in the list and is still requested.
TEST_F(BriefingTableTest, OnlyCustomArtThatIsMissingIsRequested)
{
    BeMachine(2);
    std::filesystem::create_directories(m_folder.Data() / "camos");
    // Two bytes will do, as the file's presence decides here and not its content.
    std::ofstream(m_folder.Data() / "camos" / "have.bmp") << "BM";
    struct Case {
        const char* what;
        const char* camo;
        bool requested;
    };
    const Case cases[] = {
        {"a standard camouflage", "std5.bmp", false},
        {"the 32nd entry", "std32.bmp", false},
        {"the 33rd entry, missing", "std33.bmp", true},
        {"an unlisted one, missing", "0A1B2C3D.bmp", true},
        {"an unlisted one that is there", "have.bmp", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_BugTrace.m_Lines.clear();
        // "ins1.bmp" is a standard insignia in every case, so a request for an insignia would be
        // an error whatever the camouflage.
        Receive(SetupMessage(3, c.camo, "ins1.bmp", 1), 1);
        EXPECT_EQ(Traced("requesting custom camo"), c.requested);
        EXPECT_FALSE(Traced("requesting custom insignia"));
    }
}

// Player 2 has announced two names that are in no list and no folder. The requests are proper, but
// there is nothing to pack, so each ends with a trace line and no picture is sent.
TEST_F(BriefingTableTest, ARequestedPictureThatIsMissingIsNotSent)
{
    BeMachine(2);
    Choose(2, "0A1B2C3D.bmp", "12345678.bmp");
    Receive(DpidMessage(CMD_ROOM_CAMO_REQUEST, 3, 3), 3);
    Receive(DpidMessage(CMD_ROOM_INSIGNIA_REQUEST, 3, 3), 3);
    EXPECT_TRUE(Traced("Error in compressing Camo 0A1B2C3D.bmp"));
    EXPECT_TRUE(Traced("Error in compressing insignia 12345678.bmp"));
    EXPECT_FALSE(Traced("sending custom"));
}

// The starter data's lists hold more than the 32 standard entries: a starter pattern or
// insignia past the 32nd is asked of its owner like custom art, and as it is no file of his
// "camos" or "logos" (it lives in the texture library) he sends nothing.
TEST_F(BriefingTableTest, TheStarterListsPast32EntriesAreAskedForAndNothingIsSent)
{
    // Replaces the list of 33 made by SetUp with the game's own, read in binary so that its bytes
    // arrive unchanged.
    std::ifstream in(GameFolder() / "data" / "KOLVANE.INI", std::ios::binary);
    m_folder.WriteIni(std::string(std::istreambuf_iterator<char>(in), {}));
    // The names at index 33 are used below, so the test stops here if the lists are too short.
    // Indexes count from 1: 32 is the last standard entry.
    ASSERT_GT(GetCamoCount(), 32);
    ASSERT_GT(GetInsigniaCount(), 32);
    const std::string camo32 = GetCamoNameByIndex(32), camo33 = GetCamoNameByIndex(33);
    const std::string insignia32 = GetInsigniaName(32), insignia33 = GetInsigniaName(33);
    // The set-up offers both in their colour scheme (a weapon set's own digit in place).
    const std::vector<std::string> scheme = ListCamoNames(GetCamoId(camo33.c_str()));
    EXPECT_NE(std::find(scheme.begin(), scheme.end(), camo33), scheme.end());
    std::string camo33Set2 = camo33;
    // The seventh character is the weapon set's digit. The name changed this way must be asked for
    // just like the one in the list.
    camo33Set2[6] = '2';
    BeMachine(2);
    struct Case {
        const char* what;
        std::string camo, insignia;
        bool bCamoAsked, bInsigniaAsked;
    };
    const Case cases[] = {
        {"the 32nd of each", camo32, insignia32, false, false},
        {"the 33rd camouflage", camo33, insignia32, true, false},
        {"the 33rd for weapon set 2", camo33Set2, insignia32, true, false},
        {"the 33rd insignia", camo32, insignia33, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_BugTrace.m_Lines.clear();
        Receive(SetupMessage(3, c.camo.c_str(), c.insignia.c_str(), 1), 1);
        EXPECT_EQ(Traced("requesting custom camo"), c.bCamoAsked);
        EXPECT_EQ(Traced("requesting custom insignia"), c.bInsigniaAsked);
    }
    // Player 3 asks this machine for its own starter choices past the 32nd.
    g_BugTrace.m_Lines.clear();
    Choose(2, camo33.c_str(), insignia33.c_str());
    // The set-ups above may have left messages in the queue; emptying it lets the last check speak
    // for the two requests alone.
    ClearQueuedNetworkMessages();
    Receive(DpidMessage(CMD_ROOM_CAMO_REQUEST, 3, 3), 3);
    Receive(DpidMessage(CMD_ROOM_INSIGNIA_REQUEST, 3, 3), 3);
    EXPECT_TRUE(Traced("Error in compressing Camo " + camo33));
    EXPECT_TRUE(Traced("Error in compressing insignia " + insignia33));
    EXPECT_FALSE(Traced("sending custom"));
    EXPECT_TRUE(g_LocalMessageQueue.empty());
}

// A picture is accepted from the player whose row shows that name, unpacked, written to "camos"
// and added to the list. Receiving it again must not add a second entry.
TEST_F(BriefingTableTest, AReceivedCamouflageIsWrittenAndListedOnce)
{
    BeMachine(2);
    Choose(3, "0A1B2C3D.bmp", "ins1.bmp");
    const Bytes picture(300, 0x5A);
    Bytes packed;
    // The returned word joins method and packed length, just as the message carries it; 0 would
    // mean that packing failed.
    const uint32_t dwWord = PackBlock(picture.data(), &packed, uint32_t(picture.size()), kPackOwnFirst);
    ASSERT_NE(dwWord, 0u);
    const int nBefore = GetCamoCount();
    for (int i = 0; i < 2; ++i) Receive(Picture(CMD_ROOM_CAMO_DATA, packed, dwWord, "0A1B2C3D.bmp", 3, 6), 3);
    EXPECT_EQ(GetCamoCount(), nBefore + 1);
    // The colour sent with the picture becomes the new entry's colour, here 6.
    EXPECT_EQ(GetCamoId("0A1B2C3D.bmp"), 6);
    std::ifstream in(m_folder.Data() / "camos" / "0A1B2C3D.bmp", std::ios::binary);
    EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), picture);
    // The second copy is unpacked as well, so the single list entry does not come from ignoring
    // the repeated message.
    EXPECT_EQ(CountTraced("Successfully uncompressed the data for custom camo 0A1B2C3D.bmp"), 2);

    // Not from its owner, a bad name, a bad block: nothing written or listed.
    struct Case {
        const char* what;
        Bytes bytes;
        int32_t from;
    };
    // An item cut short.
    const Bytes damaged = {kOwnPacked, 0xFF, 0xFF, 0x00, 0x10};
    // Player 1 now shows the bad name himself, so the case below cannot be refused for coming from
    // the wrong player: the name must be what stops it.
    Choose(1, "..\\x.ini", "ins1.bmp");
    const Case cases[] = {
        {"from a player who did not announce it", Picture(CMD_ROOM_CAMO_DATA, packed, dwWord, "0A1B2C3D.bmp", 1), 1},
        {"\"..\\x.ini\" as its name", Picture(CMD_ROOM_CAMO_DATA, packed, dwWord, "..\\x.ini", 1), 1},
        {"a damaged block", Picture(CMD_ROOM_CAMO_DATA, damaged, kPackedOwn | uint32_t(damaged.size()), "0A1B2C3D.bmp", 3), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the file that the good messages or an earlier case wrote, so that finding it
        // afterwards would mean this case wrote it. The list entry stays, which is why the count
        // is still nBefore + 1.
        std::filesystem::remove(m_folder.Data() / "camos" / "0A1B2C3D.bmp");
        Receive(c.bytes, c.from);
        EXPECT_FALSE(std::filesystem::exists(m_folder.Data() / "camos" / "0A1B2C3D.bmp"));
        EXPECT_FALSE(std::filesystem::exists(m_folder.Data() / "camos" / "x.ini"));
        EXPECT_EQ(GetCamoCount(), nBefore + 1);
    }
}

TEST_F(BriefingTableTest, AnUnpackingBombIsRefused)
{
    BeMachine(2);
    // Player 3 shows this insignia, so sender and name are in order and the refusal has to come
    // from the unpacking.
    Choose(3, "0A1B2C3D.bmp", "12345678.bmp");
    // Sixteen own-format runs of 4,111 bytes each: past the 65,536 bytes any picture unpacks to.
    Bytes bomb = {kOwnPacked, 0xFF, 0xFF};
    // Fifteen runs give 61,665 bytes and would still fit; the sixteenth makes 65,776, which is 240
    // too many. The packed block is only 3 + 16 * 4 = 67 bytes long, so the limit on packed size
    // cannot catch it.
    for (int i = 0; i < 16; ++i) bomb.insert(bomb.end(), {0x00, 0x0F, 0xFF, 0xAA});
    Receive(Picture(CMD_ROOM_INSIGNIA_DATA, bomb, kPackedOwn | uint32_t(bomb.size()), "12345678.bmp", 3), 3);
    EXPECT_TRUE(Traced("Error in decompression"));
    EXPECT_FALSE(std::filesystem::exists(m_folder.Data() / "logos" / "12345678.bmp"));
    // -1 means not listed: a picture that fails to unpack leaves neither a file nor an entry.
    EXPECT_EQ(GetInsigniaIndex("12345678.bmp"), -1);
}

} // namespace
