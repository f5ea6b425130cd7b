// The road into a network match as players meet it: game programs run headless on 127.0.0.1,
// each from its main menu by an input script. One hosts (Multiplayer, Host, TCP/IP), the others
// join (Multiplayer, Join, TCP/IP, an empty address: the session browser looks on the network,
// and they choose the session there);
// in the briefing room each takes his player set-up and gets ready, a guest chats, the host
// starts, and every machine plays the match with the same set-up and the same world.
#include "RoomProgram.h"

#include "match/GameSetup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(BriefingRoomProgram, AHostAndAGuestMeetInTheRoomAndStartOneMatch)
{
    const int k = SlowBuildFactor();
    Machine host, guest;
    ASSERT_TRUE(FoldersMade({&host, &guest}));

    // The host: his session; the game's settings first (Full Strategy, the game options as they
    // come, the first arena); his player set-up (the first of everything), ready; then OK until
    // the room lets him start (OK stays hidden while anyone is not ready).
    CClockScript h;
    TcpIpRoad(h, k, 8000, 3000, kHost, "hal", 18500);
    h.At(21000, WaitFor(kInTheRoom, 60000 * k)).At(22000, kPlayStyle).At(25000, kFullStrategy).At(28000, kGameOptions);
    h.At(32000, kOK).At(35000, kArena).At(39000, kOK).At(42000, kOK);
    h.At(46000, kOK).At(50000, ReadyBox(0));
    // Once the guest is ready he chats and takes his screenshot of the room, for six seconds,
    // which the host's trace does not tell: the host takes his and starts after that time.
    h.At(53000, WaitFor(kHostMayStart, 90000 * k)).At(60000, "screenshot room_host.png");
    for (int i = 0; i < 6; ++i) h.At(62000 + 3000 * i, kOK);
    // The match plays twenty slices before he leaves.
    h.At(80000, WaitFor(kTwentySlicesPlayed, 180000 * k)).At(81000, "close");
    // The guest looks for sessions once the host's is there, chooses it in the browser, takes
    // the next insignia (the first is the host's), gets ready and says hello.
    CClockScript g;
    TcpIpRoad(g, k, 8000, 3000, kJoin, "eve", 24000);
    g.At(31000, WaitFor(kSessionShown, 90000 * k)).At(32000, kFirstSession);
    g.At(32001, WaitFor(kSessionShown, 60000 * k)).At(33000, kOK);
    g.At(33001, WaitFor(kInTheRoom, 60000 * k)).At(40000, kNextInsignia).At(43000, kOK).At(52000, ReadyBox(1));
    g.At(54000, kChatLine).Type("hello").At(56000, "key VK_RETURN");
    g.At(58000, "screenshot room_guest.png");
    // He leaves a while after the host has left the match.
    g.At(85000, WaitFor("DPID 1 left the session", 240000 * k)).At(90000, "close");

    RunTogether({{&host, h.Text()}, {&guest, g.Text()}});
    ASSERT_FALSE(host.run.timedOut) << host.run.err;
    ASSERT_FALSE(guest.run.timedOut) << guest.run.err;

    // The host's road: the room (19005) after his session; the guest's: the search, the room.
    const std::vector<int> hostCommands = FrontEndCommands(host.run.err);
    const std::vector<int> guestCommands = FrontEndCommands(guest.run.err);
    EXPECT_EQ(std::vector<int>(hostCommands.begin(), hostCommands.begin() + std::min<size_t>(6, hostCommands.size())),
              (std::vector<int>{19001, 19017, 19002, 19012, 19011, 19005}));
    EXPECT_EQ(std::vector<int>(guestCommands.begin(), guestCommands.begin() + std::min<size_t>(7, guestCommands.size())),
              (std::vector<int>{19001, 19017, 19002, 19012, 19011, 19004, 19005}));

    // Both started the match the host's start message describes: one set-up, byte for byte.
    const std::string hostSetup = ReadFileText(host.folder.Root() / "commands.setup");
    const std::string guestSetup = ReadFileText(guest.folder.Root() / "commands.setup");
    ASSERT_EQ(hostSetup.size(), kGameSetupSize) << host.run.err.substr(host.run.err.size() > 6000 ? host.run.err.size() - 6000 : 0);
    EXPECT_EQ(guestSetup, hostSetup);
    CGameSetup setup;
    ASSERT_TRUE(setup.Read(reinterpret_cast<const uint8_t*>(hostSetup.data()), hostSetup.size()));
    EXPECT_EQ(setup.m_nHumans, 2);
    // The guest's player set-up did not offer the colour the host had announced, and the guest
    // took another insignia: each shows pictures of his own.
    EXPECT_NE(setup.m_aPlayers[0].m_nCamoId, setup.m_aPlayers[1].m_nCamoId);
    EXPECT_STRNE(setup.m_aPlayers[0].m_szInsignia, setup.m_aPlayers[1].m_szInsignia);
    EXPECT_NE(setup.m_aPlayers[0].m_szCamo[0], 0);

    // And the same world after every slice both ran.
    const std::vector<std::string> hostSlices = SliceLinesOnly(ReadFileText(host.folder.Root() / "commands.log"));
    const std::vector<std::string> guestSlices = SliceLinesOnly(ReadFileText(guest.folder.Root() / "commands.log"));
    // The host's last slice ran as it left; the guest ran that slice after it, without him.
    ASSERT_GE(hostSlices.size(), 11u);
    const size_t n = std::min(hostSlices.size() - 1, guestSlices.size());
    size_t nFirstDifference = 0;
    while (nFirstDifference < n && hostSlices[nFirstDifference] == guestSlices[nFirstDifference]) ++nFirstDifference;
    EXPECT_EQ(nFirstDifference, n) << "host: " << hostSlices[std::min(nFirstDifference, n - 1)]
                                   << "\nguest: " << guestSlices[std::min(nFirstDifference, n - 1)] << "\nof "
                                   << hostSlices.size() << " and " << guestSlices.size() << " slices";
    EXPECT_FALSE(Has(host.run.err, "SYNC ERROR"));
}

// A guest in the room whose host quits the game goes back to the session browser: the room
// ends as soon as the session tells of the host's leaving, and the guest leaves the session.
TEST(BriefingRoomProgram, AGuestWhoseHostQuitsLeavesTheRoomForTheBrowser)
{
    const int k = SlowBuildFactor();
    Machine host, guest;
    ASSERT_TRUE(FoldersMade({&host, &guest}));
    ChooseLast(host, "01chas11.bmp", "star.bmp");
    ChooseLast(guest, "02chas11.bmp", "ring.bmp");
    CClockScript h;
    HostOpensTheRoom(h, k);
    // The guest takes his screenshot of the room seven seconds after he joined (and later on a
    // slow build, which the host's trace does not tell); the host quits after it.
    h.At(49000, WaitFor("DPID 2 joined", 90000 * k)).Pause(3000 * (k - 1)).At(57000, "close");
    CClockScript g;
    GuestJoins(g, k, "eve", 47500);
    g.At(53000, "screenshot room.png").At(53001, WaitFor("Front-end command 19004", 90000 * k));
    g.At(54000, "screenshot after.png").At(55000, "close");
    RunTogether({{&host, h.Text()}, {&guest, g.Text()}});
    ASSERT_FALSE(host.run.timedOut) << host.run.err;
    ASSERT_FALSE(guest.run.timedOut) << guest.run.err;

    // The guest's road: the browser, the room, and the browser again.
    EXPECT_EQ(FrontEndCommands(guest.run.err), (std::vector<int>{19001, 19017, 19002, 19012, 19011, 19004, 19005, 19004}))
        << guest.run.err;
    EXPECT_TRUE(Has(guest.run.err, "DPID 1 left the session")) << guest.run.err;
    // The browser shows, and the quit host's session is no longer in it.
    const kvtest::Picture room = guest.run.Screenshot("room.png"), after = guest.run.Screenshot("after.png");
    ASSERT_EQ(after.pixels.size(), 640u * 480u);
    EXPECT_NE(after, room);
    EXPECT_EQ(host.run.status, 0) << "the host quit the game";
}

// A host whose start says other players than the guest's room (a test tool of the transport
// changes the guest's DPID in every start the host sends): the guest refuses it, says why and
// leaves the session for the browser; the host, whom nobody acknowledged (the wait made short
// by a test tool of the program), says that the match cannot start and is back at his
// settings screen. Neither plays.
TEST(BriefingRoomProgram, AGuestRefusesAStartWhosePlayersDifferAndTheHostIsToldNoMatchStarted)
{
    const int k = SlowBuildFactor();
    Machine host, guest;
    ASSERT_TRUE(FoldersMade({&host, &guest}));
    ChooseLast(host, "01chas11.bmp", "star.bmp");
    ChooseLast(guest, "02chas11.bmp", "ring.bmp");
    // The start's second player (its DPID at byte 20) becomes DPID 77, whom nobody has.
    host.env["KOLVANE_DPLAY_ALTER_SENT"] = "51:20:77";
    // Past the host's first resend of the start (10 s): a start that arrives in the same poll as
    // the room's end is not yet held against the room, and the resend is.
    host.env["KOLVANE_START_ACK_MS"] = "15000";
    CClockScript h;
    TcpIpRoad(h, k, 8000, 3000, kHost, "hal", 18500);
    h.At(21000, WaitFor(kInTheRoom, 60000 * k));
    // The settings window (Full Strategy, the game options as they come, the first arena), his
    // player set-up (his last choice), ready; one OK once the guest is ready: a click while the
    // host waits for acknowledgements would reach the screen after it.
    h.At(22000, kPlayStyle).At(24500, kFullStrategy).At(27000, kGameOptions).At(30000, kOK);
    h.At(32500, kArena).At(36000, kOK).At(38500, kOK).At(41500, kOK).At(44000, ReadyBox(0));
    h.At(52500, WaitFor(kHostMayStart, 90000 * k)).At(53000, kOK);
    // His message box is up once the wait is over; Enter answers it, and his settings screen
    // comes back.
    h.At(71000, WaitFor("The network start failed", 90000 * k)).At(72000, "screenshot box.png").At(73000, "key VK_RETURN");
    h.At(73001, WaitFor("Front-end command 19012", 60000 * k)).At(74000, "screenshot after.png").At(76000, "close");
    CClockScript g;
    TcpIpRoad(g, k, 8000, 3000, kJoin, "eve", 24000);
    // His player set-up opens as he enters (its OK is taken until it is: the room's OK, where
    // it lies, is hidden from guests).
    g.At(31000, WaitFor(kSessionShown, 90000 * k)).At(32000, kFirstSession);
    g.At(32001, WaitFor(kSessionShown, 60000 * k)).At(33000, kOK);
    g.At(33001, WaitFor(kInTheRoom, 60000 * k)).At(38000, kOK).At(41000, kOK).At(44000, kOK);
    g.At(47000, ReadyBox(1));
    // Enter answers his box, and the browser comes back.
    g.At(66000, WaitFor("The host's start is refused", 90000 * k)).At(67000, "screenshot box.png").At(68000, "key VK_RETURN");
    g.At(68001, WaitFor("Front-end command 19004", 60000 * k)).At(69000, "screenshot after.png").At(73000, "close");
    RunTogether({{&host, h.Text()}, {&guest, g.Text()}});
    ASSERT_FALSE(host.run.timedOut) << host.run.err;
    ASSERT_FALSE(guest.run.timedOut) << guest.run.err;

    EXPECT_TRUE(Has(host.run.err, "left with 77 at byte 20")) << host.run.err;
    EXPECT_TRUE(Has(guest.run.err, "The host's start is refused: the host's player 2 (DPID 77) is not in this machine's room"))
        << guest.run.err;
    EXPECT_TRUE(Has(host.run.err, "DPID 2 left the session")) << host.run.err;
    EXPECT_TRUE(Has(host.run.err, "The network start failed: not every player acknowledged it")) << host.run.err;
    // The guest: the browser, the room, the browser again; the host: his room, his settings.
    EXPECT_EQ(FrontEndCommands(guest.run.err), (std::vector<int>{19001, 19017, 19002, 19012, 19011, 19004, 19005, 19004}))
        << guest.run.err;
    EXPECT_EQ(FrontEndCommands(host.run.err), (std::vector<int>{19001, 19017, 19002, 19012, 19011, 19005, 19012}))
        << host.run.err;
    // No match ran on either machine (the command log writes the set-up at the first slice).
    EXPECT_FALSE(std::filesystem::exists(host.folder.Root() / "commands.setup"));
    EXPECT_FALSE(std::filesystem::exists(guest.folder.Root() / "commands.setup"));
    // Each machine's box said why (the box's words are those of the traces above), and the
    // screen after it is another.
    for (const Machine* m : {&host, &guest}) {
        const kvtest::Picture box = m->run.Screenshot("box.png"), after = m->run.Screenshot("after.png");
        ASSERT_EQ(after.pixels.size(), 640u * 480u);
        EXPECT_NE(after, box);
    }
}

} // namespace
