// The match file: what the runner makes of a good one (the set-up, the script's messages)
// and the clear error of a broken one.
#include "MatchFile.h"

#include "economy/Resources.h"
#include "match/GameMessage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Three tests share this text. Seats 0 and 1 are human (scripted and idle) and seat 2 is a
// computer. The script lines stand out of slice order on purpose, with two pairs sharing slices 0
// and 4, so that sorting and the order within a slice can both be checked. Changing a line here
// shifts the counts, offsets and sizes expected further down.
const char* const kTwoHumans =
    "[Match]\nLevel=pocket\n"
    "[Profile]\nPlayStyle=1\nStyle=1\nTime.Total=3\nSpeed=1.5\nUnit.Weapon=11\nHunt.Grace=7\nFlag.Num=4\n"
    "[Seat0]\nKind=scripted\nModels=2\nCountry=7\nCamo=desert\nInsignia=eagle\n"
    "[Seat1]\nKind=idle\n"
    "[Seat2]\nKind=computer\n"
    "[Script]\n"
    "4 0 move 100.5 -20 3 4   # two units\n"
    "1 0 attack 1025 1 2\n"
    "4 0 stance 2 1 9\n"
    "0 0 cancel 8200\n"
    "0 0 initial 12 10 20 13 30 40\n"
    "9 0 raw 97 01 02 00\n";

// Parses text that is meant to be good. EXPECT is used because gtest's ASSERT macros return
// without a value and so cannot stand in a function that returns one; after a failure the caller
// therefore goes on with whatever the parser left in the match file.
MatchFile Parse(const std::string& text)
{
    MatchFile m;
    std::string error;
    EXPECT_TRUE(ParseMatchFile(text, &m, &error)) << error;
    return m;
}

} // namespace

TEST(MatchFile, SeatsAndProfileFillTheSetup)
{
    const MatchFile m = Parse(kTwoHumans);
    CGameSetup setup;
    m.FillSetup(&setup);
    // An idle seat counts as a human just as a scripted one does, so seats 0 and 1 make two.
    EXPECT_EQ(setup.m_nHumans, 2);
    EXPECT_EQ(setup.m_nComputers, 1);
    EXPECT_STREQ(setup.m_Settings.m_szLandscapeName, "pocket");
    EXPECT_EQ(setup.m_Settings.m_nPlayStyle, 1);
    EXPECT_EQ(setup.m_Settings.m_nStyle, 1);
    EXPECT_EQ(setup.m_Settings.m_nTimeTotal, 3);
    EXPECT_EQ(setup.m_Settings.m_nUnitWeapon, 11);
    EXPECT_FLOAT_EQ(setup.m_Settings.m_fSpeed, 1.5f);
    // Three seats, no "Arena.Players": the seats count.
    EXPECT_EQ(setup.m_Settings.m_nPlayerCount, 3);
    EXPECT_EQ(setup.m_aPlayers[0].m_nModels, 2);
    // The seat's Country lands in m_nTeam. The Team key of a seat is another thing: it fills the
    // slots of m_aTeams, which the test of the human teams checks.
    EXPECT_EQ(setup.m_aPlayers[0].m_nTeam, 7);
    EXPECT_STREQ(setup.m_aPlayers[0].m_szCamo, "desert");
    EXPECT_STREQ(setup.m_aPlayers[0].m_szInsignia, "eagle");
    // A seat without a country takes its number + 1.
    EXPECT_EQ(setup.m_aPlayers[1].m_nTeam, 2);
    // Full Strategy keeps the economy bit that Skirmish clears.
    EXPECT_NE(setup.m_Settings.m_nOptions & OPT_ECONOMY, 0);
    // The style decides which keys the profile holds.
    EXPECT_EQ(m.settings.m_nHuntGrace, 7);
    // The file says Flag.Num=4, but under Style=1 that key is passed over while Hunt.Grace is
    // taken. The default is read from SetDefaults instead of being written here; the check tells
    // something as long as that default is not 4 itself.
    EXPECT_EQ(m.settings.m_nFlagNum, CGameSettings().SetDefaults().m_nFlagNum);
    const MatchFile skirmish = Parse("[Match]\nLevel=pocket\n[Profile]\nPlayStyle=0\n[Seat0]\nKind=idle\n");
    // OPT_SKIRMISH_CLEARS is used as a mask, so a result of 0 means that none of its bits is left
    // after PlayStyle=0.
    EXPECT_EQ(skirmish.settings.m_nOptions & OPT_SKIRMISH_CLEARS, 0);
    EXPECT_NE(skirmish.settings.m_nUnitFlags & UNITFLAG_SKIRMISH, 0);
    // The profile's name, as the game type menu leaves it in the set-up.
    EXPECT_STREQ(skirmish.settings.m_szProfileName, "Profile") << "the section's name unless one is given";
    // There is no [Profile] section here: the name comes from the Profile key of [Match], and the
    // settings need no section to go with it.
    const MatchFile named = Parse("[Match]\nLevel=pocket\nProfile=Quick\n[Seat0]\nKind=idle\n");
    EXPECT_STREQ(named.settings.m_szProfileName, "Quick");
}

TEST(MatchFile, ScriptWordsBecomeTheirCommands)
{
    const MatchFile m = Parse(kTwoHumans);
    // This has to stop the test on a wrong count, since the loop uses the script's index on three
    // tables of six entries.
    ASSERT_EQ(m.script.size(), 6u);
    // In slice order; lines of one slice keep the file's order.
    const int32_t aSlices[] = {0, 0, 1, 4, 4, 9};
    // The last entry is the raw line: its type 97 is written as a number in the script and has to
    // come out as CMD_SET_GROUP.
    const int32_t aTypes[] = {CMD_CANCEL, CMD_INITIAL_UNITS, CMD_ATTACK, CMD_MOVE_TO, CMD_SET_ATTACK_MODE, CMD_SET_GROUP};
    // Every message starts with 12 bytes: type, size and stamp. Cancel adds a 2-byte count and one
    // 2-byte id, 16 in all; move adds 16 bytes, a count and two ids, 34; raw adds its three bytes,
    // 15. The initial units have a fixed size whatever their number: 12 + 4 for the player + 4 for
    // the count + 300 kinds of 4 bytes + 300 positions of 12 bytes = 4820.
    const size_t aSizes[] = {16, 4820, 24, 34, 24, 15};
    for (size_t i = 0; i < m.script.size(); ++i) {
        const std::vector<uint8_t>& b = m.script[i].message;
        EXPECT_EQ(m.script[i].nSlice, aSlices[i]) << i;
        // The sizes are asserted before the fields are read, because the reads here and below go
        // by fixed offsets into the buffer.
        ASSERT_EQ(b.size(), aSizes[i]) << i;
        EXPECT_EQ(ReadMessageI32(b.data(), 0), aTypes[i]) << i;
        EXPECT_EQ(ReadMessageI32(b.data(), 4), int32_t(aSizes[i])) << i;
        EXPECT_EQ(ReadMessageI32(b.data(), 8), 0) << i;   // stamped when sent
    }
    const uint8_t* pCancel = m.script[0].message.data();
    // A list of objects is a 16-bit count followed by 16-bit ids: here 1 at offset 12, then 8200
    // at 14.
    EXPECT_EQ(ReadMessageU16(pCancel, 12), 1);
    EXPECT_EQ(ReadMessageU16(pCancel, 14), 8200);
    const uint8_t* pInitial = m.script[1].message.data();
    EXPECT_EQ(ReadMessageI32(pInitial, 12), 0);   // the seat's player
    EXPECT_EQ(ReadMessageI32(pInitial, 16), 2);
    EXPECT_EQ(ReadMessageI32(pInitial, 20), 12);
    EXPECT_EQ(ReadMessageI32(pInitial, 24), 13);
    // The positions start behind the room for 300 kinds, at 20 + 300 * 4 = 1220, and take 12 bytes
    // each. The second unit's position is thus at 1232, with x there and z eight bytes on at 1240,
    // though the script gives two units only.
    EXPECT_EQ(ReadMessageF32(pInitial, 1232), 30.0f);
    EXPECT_EQ(ReadMessageF32(pInitial, 1240), 40.0f);
    const uint8_t* pAttack = m.script[2].message.data();
    EXPECT_EQ(ReadMessageU16(pAttack, 12), 1025);
    // The target's id stands at 12 and the list of attackers begins at 18: the count 2, then id 1
    // at 20 and id 2 at 22, which ends the message at 24.
    EXPECT_EQ(ReadMessageU16(pAttack, 18), 2);
    EXPECT_EQ(ReadMessageU16(pAttack, 22), 2);
    const uint8_t* pMove = m.script[3].message.data();
    EXPECT_EQ(ReadMessageF32(pMove, 12), 100.5f);
    // The script gives x and z alone. They go to offsets 12 and 20, with a third 4-byte coordinate
    // between them.
    EXPECT_EQ(ReadMessageF32(pMove, 20), -20.0f);
    EXPECT_EQ(ReadMessageI32(pMove, 24), 0);
    EXPECT_EQ(ReadMessageU16(pMove, 28), 2);
    EXPECT_EQ(ReadMessageU16(pMove, 32), 4);
    const uint8_t* pStance = m.script[4].message.data();
    EXPECT_EQ(ReadMessageI32(pStance, 12), 2);
    EXPECT_EQ(ReadMessageI32(pStance, 16), 1);
    // The last word of the stance line is the object's id. It follows its count at offset 20, so
    // the two words before it are the 4-byte values at 12 and 16.
    EXPECT_EQ(ReadMessageU16(pStance, 22), 9);
    // Raw bytes stand as written, whatever count they claim.
    const uint8_t* pRaw = m.script[5].message.data();
    EXPECT_EQ(pRaw[12], 1);
    // The bytes 02 00 are read as a little-endian 2, from an odd offset: raw bytes are not padded
    // to any alignment.
    EXPECT_EQ(ReadMessageU16(pRaw, 13), 2);
}

// The words that run a base, each with its command's layout.
TEST(MatchFile, BaseWordsBecomeTheirCommands)
{
    // The commands come from seat 1, which is why it must say Kind=scripted; seat 0 gives no kind
    // and is still taken as a human seat.
    const MatchFile m = Parse("[Match]\nLevel=pocket\n[Seat0]\n[Seat1]\nKind=scripted\n[Script]\n"
                              "1 1 build 20 -5.5 7 1.5\n"
                              "2 1 packup 22\n"
                              "3 1 rotate 23 -3\n"
                              "4 1 produce 24 17\n"
                              "5 1 assign 25 26 27 28\n");
    ASSERT_EQ(m.script.size(), 5u);
    // The table holds just the 16-bit fields. The coordinates, the turn and the kind to produce
    // are wider and are checked one by one after the loop. An assign line shows the usual list:
    // building 25 at 12, count 3 at 14, then the ids 26, 27 and 28 from 16 on.
    struct Case {
        int32_t nType;
        size_t nSize;
        std::vector<std::pair<size_t, uint16_t>> words;   // u16 fields at their offsets
    } const kCases[] = {
        {CMD_TRUCK_ORDER, 42, {{12, 20}}},
        {CMD_HALT_WORK, 16, {{12, 1}, {14, 22}}},
        {CMD_ROTATE_BUILDING, 30, {{12, 23}}},
        {CMD_PRODUCE, 20, {{16, 1}, {18, 24}}},
        {CMD_ASSIGN_TO_BUILDING, 22, {{12, 25}, {14, 3}, {16, 26}, {18, 27}, {20, 28}}},
    };
    for (size_t i = 0; i < m.script.size(); ++i) {
        const std::vector<uint8_t>& b = m.script[i].message;
        EXPECT_EQ(ReadMessageI32(b.data(), 0), kCases[i].nType) << i;
        ASSERT_EQ(b.size(), kCases[i].nSize) << i;
        for (const auto& [nOffset, wValue] : kCases[i].words) EXPECT_EQ(ReadMessageU16(b.data(), nOffset), wValue) << i;
    }
    // The truck raises its building at (x, 0, z), turned to the heading.
    EXPECT_EQ(ReadMessageF32(m.script[0].message.data(), 14), -5.5f);
    EXPECT_EQ(ReadMessageF32(m.script[0].message.data(), 22), 7.0f);
    // The id takes 2 bytes at 12, so the position starts at 14, with x at 14 and z at 22. The
    // heading at 30 is the second of the three values that start at 26, the same place the
    // vertical axis has in the rotate command below.
    EXPECT_EQ(ReadMessageF32(m.script[0].message.data(), 30), 1.5f);
    // The turn is about the vertical axis; the factory's order names the kind.
    EXPECT_EQ(ReadMessageF32(m.script[2].message.data(), 14), 0.0f);
    EXPECT_EQ(ReadMessageF32(m.script[2].message.data(), 18), -3.0f);
    EXPECT_EQ(ReadMessageI32(m.script[3].message.data(), 12), 17);
}

TEST(MatchFile, SeatsPlaceTheirUnits)
{
    // Units is one flat list read three words at a time, KIND X Z; the double blank between two
    // units is there for the reader and has no meaning.
    const MatchFile m = Parse("[Match]\nLevel=pocket\n[Seat0]\nUnits=25 -100 50.5  74 -90 50\n[Seat1]\n");
    ASSERT_EQ(m.aSeats[0].units.size(), 2u);
    EXPECT_EQ(m.aSeats[0].units[0].nKind, 25);
    EXPECT_EQ(m.aSeats[0].units[0].x, -100.0f);
    EXPECT_EQ(m.aSeats[0].units[0].z, 50.5f);
    EXPECT_EQ(m.aSeats[0].units[1].nKind, 74);
    EXPECT_TRUE(m.aSeats[1].units.empty());
    for (const PlacedUnit& u : m.aSeats[0].units) EXPECT_FALSE(u.bEmpty);
    // Units and EmptyUnits place their units in the order of the file, those of EmptyUnits
    // without rounds.
    const MatchFile e = Parse("[Match]\nLevel=pocket\n[Seat0]\nEmptyUnits=31 5 6\nUnits=29 1 2\n[Seat1]\n");
    // Both keys add to one list, so the empty tank of kind 31 stays first. A later key must not
    // replace or move what an earlier one placed.
    ASSERT_EQ(e.aSeats[0].units.size(), 2u);
    EXPECT_EQ(e.aSeats[0].units[0].nKind, 31);
    EXPECT_TRUE(e.aSeats[0].units[0].bEmpty);
    EXPECT_EQ(e.aSeats[0].units[1].nKind, 29);
    EXPECT_FALSE(e.aSeats[0].units[1].bEmpty);
}

// Stock names the kind of a placed building, a resource by its report name (a blank as "_")
// and the amount its store starts with; the stocks of every kind go in one list.
TEST(MatchFile, SeatsGiveThePlacedBuildingsOfAKindTheirStartingStock)
{
    // The first Stock line stands before Units, so whether the seat places a building of that kind
    // can be judged only once the whole seat is read. Kind 8 appears in two Stock lines, which is
    // allowed because the resources differ.
    const MatchFile m = Parse("[Match]\nLevel=pocket\n[Seat0]\nStock=8 steel 0  5 iron_ore 150\n"
                              "Units=8 1 2  5 3 4\nStock=8 Fuel 70\n[Seat1]\nUnits=8 5 6\n");
    ASSERT_EQ(m.aSeats[0].stocks.size(), 3u);
    const PlacedStock& s0 = m.aSeats[0].stocks[0];
    EXPECT_EQ(s0.nKind, 8);
    EXPECT_EQ(s0.nResource, RESOURCE_STEEL);
    // A stock of 0 is kept as an entry of its own: it asks for an empty store, which is not the
    // same as giving no stock.
    EXPECT_EQ(s0.nAmount, 0);
    EXPECT_EQ(m.aSeats[0].stocks[1].nResource, RESOURCE_IRON_ORE);
    EXPECT_EQ(m.aSeats[0].stocks[1].nAmount, 150);
    // The file writes "Fuel" here and "steel" above: the case of a resource's name does not
    // matter.
    EXPECT_EQ(m.aSeats[0].stocks[2].nResource, RESOURCE_FUEL);
    EXPECT_TRUE(m.aSeats[1].stocks.empty());
}

TEST(MatchFile, ASpectatorLeavesTheMatchToTheComputerPlayers)
{
    const MatchFile m = Parse("[Match]\nLevel=lakeland\n[Seat0]\nKind=spectator\n"
                              "[Seat1]\nKind=computer\nUnits=25 10 20\n[Seat2]\nKind=computer\nCountry=9\n");
    // The spectator takes no player's place. Its seat is dropped and the seats behind it move down
    // by one, so [Seat1] is found at index 0.
    EXPECT_TRUE(m.bSpectator);
    EXPECT_EQ(m.nHumans, 0);
    EXPECT_EQ(m.nComputers, 2);
    // [Seat1] is player 0, with its units; [Seat2] player 1.
    EXPECT_EQ(m.aSeats[0].kind, SeatKind::Computer);
    ASSERT_EQ(m.aSeats[0].units.size(), 1u);
    EXPECT_EQ(m.aSeats[0].units[0].nKind, 25);
    EXPECT_EQ(m.aSeats[1].nCountry, 9);
    // The place that [Seat2] held is cleared by the move, so its computer player is not there
    // twice.
    EXPECT_EQ(m.aSeats[2].kind, SeatKind::None);
    CGameSetup setup;
    m.FillSetup(&setup);
    EXPECT_EQ(setup.m_nHumans, 0);
    EXPECT_EQ(setup.m_nComputers, 2);
    EXPECT_EQ(setup.m_Settings.m_nPlayerCount, 2);
    EXPECT_EQ(setup.m_aPlayers[1].m_nTeam, 9);
    EXPECT_EQ(setup.m_nTeams, 0);
}

TEST(MatchFile, HumanTeamsGoIntoTheSetupsTeamSlotsByNetworkId)
{
    // Seats 0 and 2 in team 2, seat 1 without a team, seat 3 in team 1, then a computer.
    const MatchFile m = Parse("[Match]\nLevel=pocket\n[Seat0]\nTeam=2\n[Seat1]\n[Seat2]\nTeam=2\n"
                              "[Seat3]\nTeam=1\n[Seat4]\nKind=computer\n");
    CGameSetup setup;
    // 500 is the network id of seat 0, and the other seats count on from it: seat 2 has 502, seat
    // 3 has 503.
    m.FillSetup(&setup, 500);
    // Slots are made in the order in which the seats first need them: seat 0 opens "Team 2", seat
    // 1 gets a slot of its own, seat 2 joins the first and seat 3 opens "Team 1". The computer in
    // seat 4 gets none.
    ASSERT_EQ(setup.m_nTeams, 3);
    struct Slot {
        const char* pszName;
        std::vector<int32_t> members;
    } const kSlots[] = {{"Team 2", {500, 502}}, {"Seat 1", {501}}, {"Team 1", {503}}};
    for (int j = 0; j < 3; ++j) {
        const CSetupTeam& slot = setup.m_aTeams[j];
        EXPECT_STREQ(slot.m_szName, kSlots[j].pszName) << j;
        // All eight places of a slot are compared, so the ids must stand at the front without gaps
        // and the rest must be 0.
        for (size_t k = 0; k < 8; ++k)
            EXPECT_EQ(slot.m_anMembers[k], k < kSlots[j].members.size() ? kSlots[j].members[k] : 0) << j << " " << k;
    }
    // Without a team given, no slot is filled: the game's own teams of one.
    CGameSetup none;
    Parse(kTwoHumans).FillSetup(&none, 500);
    EXPECT_EQ(none.m_nTeams, 0);
}

TEST(MatchFile, BrokenFilesAreRefusedWithTheirLine)
{
    const std::string seat0 = "[Match]\nLevel=pocket\n[Seat0]\nKind=scripted\n";
    // pszError is a part of the message, not the whole, so a case names as much as it wants to
    // fix, with or without the line number.
    struct Case {
        std::string text;
        const char* pszError;
    } const kCases[] = {
        {"", "names no level"},
        {"Level=pocket\n", "line 1: text before the first section"},
        {"[Match\n", "line 1: a section name ends"},
        {"[Teams]\n", "unknown section [Teams]"},
        {"[Match]\nLevel=../pocket\n[Seat0]\n", "line 2: Level is a plain name"},
        {"[Match]\nLevel=a/b\n[Seat0]\n", "Level is a plain name"},
        {"[Match]\nLevel=c:pocket\n[Seat0]\n", "Level is a plain name"},
        {"[Match]\nLevel=" + std::string(64, 'x') + "\n[Seat0]\n", "Level is a plain name"},
        {"[Match]\nLevel=pocket\nFormat=4\n[Seat0]\n", "Format is 1, 2 or 3"},
        {"[Match]\nLevel=pocket\nProfile=" + std::string(64, 'p') + "\n[Seat0]\n", "Profile is a name of at most 63"},
        {"[Match]\nLevel=pocket\n", "no human seat"},
        {"[Match]\nLevel=pocket\n[Seat0]\nKind=computer\n", "no human seat"},
        {"[Match]\nLevel=pocket\n[Seat0]\n[Seat2]\n", "without gaps ([Seat2])"},
        {"[Match]\nLevel=pocket\n[Seat0]\n[Seat0]\n", "[Seat0] is given twice"},
        {"[Match]\nLevel=pocket\n[Seat8]\n", "unknown section [Seat8]"},
        {"[Match]\nLevel=pocket\n[Seat0]\nKind=computer\n[Seat1]\nKind=idle\n", "human seats come before"},
        {"[Match]\nLevel=pocket\n[Seat0]\nKind=robot\n", "scripted, idle, computer or spectator"},
        {"[Match]\nLevel=pocket\n[Seat0]\n[Seat1]\nKind=spectator\n", "[Seat1]: only [Seat0] may be a spectator"},
        {"[Match]\nLevel=pocket\n[Seat0]\nKind=spectator\n[Seat1]\nKind=computer\n", "at least two computer players"},
        {"[Match]\nLevel=pocket\n[Seat0]\nKind=spectator\n[Seat1]\nKind=idle\n[Seat2]\nKind=computer\n",
         "[Seat1]: a spectator in [Seat0] leaves the match to computer players"},
        {"[Match]\nLevel=pocket\n[Seat0]\nKind=spectator\nUnits=3 1 2\n[Seat1]\nKind=computer\n[Seat2]\nKind=computer\n",
         "[Seat0]: a spectator has neither units nor a team"},
        {"[Match]\nLevel=pocket\n[Seat0]\nTeam=9\n", "Team is a number from 1 to 8"},
        {"[Match]\nLevel=pocket\n[Seat0]\nTeam=1\n[Seat1]\nKind=computer\n", "teams are made in a match of several humans"},
        {"[Match]\nLevel=pocket\n[Seat0]\n[Seat1]\n[Seat2]\nKind=computer\nTeam=1\n",
         "[Seat2]: Team: a computer player always plays as a side of its own"},
        {"[Match]\nLevel=pocket\n[Seat0]\nModels=5\n", "Models is a model set from 1 to 4"},
        {"[Match]\nLevel=pocket\n[Seat0]\nCountry=33\n", "Country is a number from 1 to 32"},
        {"[Match]\nLevel=pocket\n[Seat0]\nInsignia=..\\x\n", "Insignia is a plain name"},
        {"[Match]\nLevel=pocket\n[Seat0]\nCamo=abcdefghijklm\n", "Camo is a plain name"},
        {"[Match]\nLevel=pocket\n[Profile]\nTime.Total=ten\n[Seat0]\n", "[Profile]: settings section \"Profile\": key \"Time.Total\""},
        {"[Match]\nLevel=pocket\n[Profile]\nTime.Total=99999999999\n[Seat0]\n", "key \"Time.Total\""},
        {"[Match]\nLevel=pocket\n[Profile]\nSpeed=0\n[Seat0]\n", "key \"Speed\""},
        {"[Match]\nLevel=pocket\n[Profile]\nSpeed=nan\n[Seat0]\n", "key \"Speed\""},
        {"[Match]\nLevel=pocket\n[Profile]\n=3\n[Seat0]\n", "line 4: a profile key has a name"},
        {seat0 + "[Script]\n1 0\n", "line 6: a command follows the seat"},
        {seat0 + "[Script]\n-1 0 cancel 1\n", "slice \"-1\" is not a whole number"},
        {seat0 + "[Script]\n1 8 cancel 1\n", "seat \"8\" is not a whole number from 0 to 7"},
        {seat0 + "[Script]\n1 0 fly 1\n", "unknown command \"fly\""},
        {seat0 + "[Script]\n1 0 move 1 2\n", "no object ids"},
        {seat0 + "[Script]\n1 0 move 1 inf 3\n", "z \"inf\" is not a number"},
        {seat0 + "[Script]\n1 0 cancel 65536\n", "object id \"65536\""},
        {seat0 + "Units=3 1\n", "three words for each unit"},
        {seat0 + "Units=155 1 2\n", "kind \"155\" is not from 0 to 154"},
        {seat0 + "Units=3 1 north\n", "position of kind 3 is not two numbers"},
        {seat0 + "EmptyUnits=31 1\n", "EmptyUnits is a list of KIND X Z"},
        {seat0 + "Units=8 1 2\nStock=8 steel\n", "Stock is a list of KIND RESOURCE AMOUNT"},
        {seat0 + "Units=8 1 2\nStock=155 steel 0\n", "Stock: kind \"155\" is not from 0 to 154"},
        {seat0 + "Units=8 1 2\nStock=8 iron 0\n", "Stock: resource \"iron\" is not steel"},
        {seat0 + "Units=8 1 2\nStock=8 steel -1\n", "Stock: amount \"-1\" is not from 0"},
        {seat0 + "Units=8 1 2\nStock=8 steel 1  8 STEEL 2\n", "Stock: kind 8 has its STEEL given twice"},
        {seat0 + "Units=8 1 2\n[Seat1]\nStock=8 steel 0\n", "[Seat1]: Stock: the seat places no unit of kind 8"},
        {seat0 + "[Script]\n1 0 attack\n", "missing target id"},
        {seat0 + "[Script]\n1 0 rotate 5 nan\n", "heading \"nan\" is not a number"},
        {seat0 + "[Script]\n1 0 build 5 1\n", "missing z"},
        {seat0 + "[Script]\n1 0 produce 5\n", "missing unit kind"},
        {seat0 + "[Script]\n1 0 assign 5\n", "no object ids"},
        {seat0 + "[Script]\n1 0 initial\n", "no initial units"},
        {seat0 + "[Script]\n1 0 initial 3 1\n", "missing z"},
        {seat0 + "[Script]\n1 0 raw 0\n", "command type \"0\""},
        {seat0 + "[Script]\n1 0 raw 15 1g\n", "byte \"1g\" is not two hex digits"},
        {seat0 + "[Script]\n1 0 raw 15 123\n", "byte \"123\""},
        {seat0 + "[Script]\n1 0 cancel" + [] {
             std::string s;
             // 3000 ids of 2 bytes make a message of 12 + 2 + 6000 = 6014 bytes, which is refused,
             // while the 4820 bytes of the initial units pass. The limit lies between the two.
             for (int i = 0; i < 3000; ++i) s += " 1";
             return s;
         }() + "\n",
         "larger than a slice may carry"},
        {seat0 + "[Seat1]\nKind=idle\n[Script]\n1 1 cancel 1\n", "line 8: seat 1 is not a scripted seat"},
        // Only another human's machine of a network match drifts from the game host's world.
        {seat0 + "[Seat1]\nKind=scripted\n[Script]\n1 0 drift 1\n", "line 8: drift is a guest's"},
        {seat0 + "[Seat1]\nKind=computer\n[Script]\n1 0 drift 1\n", "line 8: drift is a guest's"},
        {seat0 + "[Seat1]\nKind=scripted\n[Script]\n1 1 drift\n", "missing object id"},
        {seat0 + "[Seat1]\nKind=scripted\n[Script]\n1 1 drift 1 2\n", "\"2\" follows the whole command"},
        {"[Match]\nSetup=../x.setup\n", "Setup is the plain name of a file"},
        {"[Match]\nSetup=a/x.setup\n", "Setup is the plain name of a file"},
        {"[Match]\nLevel=pocket\nSeed=0\n[Seat0]\n", "Seed is a number from 1 to 2147483647"},
        {"[Match]\nLevel=pocket\nSeed=2147483648\n[Seat0]\n", "Seed is a number from 1"},
        {"[Match]\nSetup=x.setup\nLevel=pocket\n", "takes its level, settings and seats from it"},
        {"[Match]\nSetup=x.setup\n[Profile]\n", "takes its level, settings and seats from it"},
        {"[Match]\nSetup=x.setup\n[Seat0]\n", "takes its level, settings and seats from it"},
        {"[Match]\nSetup=x.setup\n[Script]\n1 1 cancel 1\n", "line 4: the human of a set-up file sits in seat 0"},
    };
    for (const Case& c : kCases) {
        MatchFile m;
        std::string error;
        // EXPECT lets the loop go on after a failure, so one run shows every case that went wrong,
        // each with its text.
        EXPECT_FALSE(ParseMatchFile(c.text, &m, &error)) << c.text;
        EXPECT_NE(error.find(c.pszError), std::string::npos) << c.text << "\n gave: " << error;
    }
}

TEST(MatchFile, InitialUnitsStopAtThreeHundred)
{
    // The line is left without its end so that the second parse can add one more unit to the same
    // command.
    std::string line = "[Match]\nLevel=pocket\n[Seat0]\nKind=scripted\n[Script]\n0 0 initial";
    for (int i = 0; i < 300; ++i) line += " 1 0 0";
    MatchFile m;
    std::string error;
    ASSERT_TRUE(ParseMatchFile(line + "\n", &m, &error)) << error;
    // The count at offset 16 reaches 300, as many as the message has room for; the 301st unit must
    // be an error and not be dropped.
    EXPECT_EQ(ReadMessageI32(m.script[0].message.data(), 16), 300);
    EXPECT_FALSE(ParseMatchFile(line + " 1 0 0\n", &m, &error));
    EXPECT_NE(error.find("more than 300 initial units"), std::string::npos) << error;
}

TEST(MatchFile, PlainNames)
{
    struct Case {
        const char* psz;
        bool bPlain;
    } const kCases[] = {{"pocket", true}, {"", false},     {"a/b", false}, {"a\\b", false},
                        {"c:x", false},   {"..", false},   {"a..b", false}, {"a.b", true},
                        {"tab\there", false}};
    // The second argument is the greatest length allowed. Two dots in a row are refused even
    // inside a name, as in "a..b", while a single dot passes; a control character such as the tab
    // is refused too.
    for (const Case& c : kCases) EXPECT_EQ(IsPlainName(c.psz, 63), c.bPlain) << c.psz;
    // One character over the limit: 13 where 12 are allowed.
    EXPECT_FALSE(IsPlainName(std::string(13, 'a'), 12));
}

namespace {

// A set-up as the program's start writes it: one human, a computer player, a level.
std::vector<uint8_t> SetupBytes(int nHumans, int bSavedGame, const char* pszLevel)
{
    CGameSetup setup;
    setup.m_nHumans = nHumans;
    setup.m_nComputers = 1;
    setup.m_bSavedGame = bSavedGame;
    setup.m_nStartSeed = 4711;
    // The countries 9 and 10 differ from the 1 and 2 that seats without a country would get, so
    // the byte comparison in the test below would show a set-up filled in anew.
    setup.m_aPlayers[0].m_nTeam = 9;
    setup.m_aPlayers[1].m_nModels = 3;
    setup.m_aPlayers[1].m_nTeam = 10;
    std::snprintf(setup.m_Settings.m_szLandscapeName, sizeof setup.m_Settings.m_szLandscapeName, "%s", pszLevel);
    // Write fills a buffer that the caller has sized, so it must have its full kGameSetupSize
    // bytes beforehand.
    std::vector<uint8_t> bytes(kGameSetupSize);
    setup.Write(bytes.data());
    return bytes;
}

} // namespace

// A match the program started from its menus, taken from its set-up file: the set-up as it is
// for the start, its level and seats for the run; what is no such set-up is refused.
TEST(MatchFile, ASetupFileGivesTheLevelTheSeatsAndTheSetupAsItIs)
{
    // Parsing records only the file's name; the level and the seats come with TakeMatchSetup,
    // which is handed the bytes. The script is already read by then, for the human in seat 0.
    MatchFile m = Parse("[Match]\nSetup=menu.setup\nSeed=6\n[Script]\n2 0 cancel 1\n");
    EXPECT_EQ(m.strSetupFile, "menu.setup");
    EXPECT_EQ(m.nSeed, 6);
    const std::vector<uint8_t> good = SetupBytes(1, 0, "pocket");
    std::string error;
    ASSERT_TRUE(TakeMatchSetup(good.data(), good.size(), &m, &error)) << error;
    EXPECT_EQ(m.strLevel, "pocket");
    EXPECT_EQ(m.nHumans, 1);
    EXPECT_EQ(m.nComputers, 1);
    // The human's seat becomes scripted, so that the commands of the match file can be played from
    // it.
    EXPECT_EQ(m.aSeats[0].kind, SeatKind::Scripted);
    EXPECT_EQ(m.aSeats[1].kind, SeatKind::Computer);
    CGameSetup setup;
    m.FillSetup(&setup);
    std::vector<uint8_t> again(kGameSetupSize);
    setup.Write(again.data());
    EXPECT_EQ(again, good) << "the set-up starts as the program's start gave it";
    // The match file's Seed=6 stays in nSeed and does not replace the start seed 4711 that the
    // set-up carries.
    EXPECT_EQ(setup.m_nStartSeed, 4711);

    // Each case spoils one thing in a set-up that is otherwise accepted: a byte missing at the
    // end, the saved-game mark, a second human, a level name that leads out of its folder.
    struct Case {
        std::vector<uint8_t> bytes;
        const char* pszError;
    } const kCases[] = {
        {std::vector<uint8_t>(good.begin(), good.end() - 1), "is damaged"},
        {SetupBytes(1, 1, "pocket"), "a saved game's set-up"},
        {SetupBytes(2, 0, "pocket"), "holds 2 humans"},
        {SetupBytes(1, 0, "../pocket"), "names a level that is not a plain name"},
    };
    for (const Case& c : kCases) {
        MatchFile bad;
        // The string is shared with the steps above, so it is emptied to make sure that the text
        // searched comes from this case.
        error.clear();
        EXPECT_FALSE(TakeMatchSetup(c.bytes.data(), c.bytes.size(), &bad, &error)) << c.pszError;
        EXPECT_NE(error.find(c.pszError), std::string::npos) << error;
        // A refused set-up must not leave the match marked as taken from a file.
        EXPECT_FALSE(bad.bFromSetupFile);
    }
}
