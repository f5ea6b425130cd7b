// Game commands: the bundle runner, the dispatcher's replay capture, the checks every
// command passes, and the pending bundle that never drops a command.

#include "SliceTestWorld.h"
#include "../support/RecordedCommands.h"

#include "match/CommandValidator.h"

#include <cmath>
#include <limits>

using namespace slicetest;

namespace {

// Follows a command through its possible routes: run directly, run out of a bundle, or queued in
// g_PendingCommands until the next slice. Tests build raw messages, pass them in by one of these
// routes, then check the globals, the objects and the trace text. A message starts with 12 bytes
// holding type, size and sender at offsets 0, 4 and 8, and its fields follow from there. The
// expectations rely on the starting values of the world: slice length 300, review interval 10 and
// speed 1.
class CommandTest : public SliceWorld {
protected:
};

TEST_F(CommandTest, EmptyBundleRunsNothing)
{
    const std::vector<uint8_t> bundle = BundleBytes({});
    EXPECT_EQ(RunCommandBundleBytes(bundle.data(), bundle.size()), 0);
    EXPECT_EQ(RunCommandBundle(&g_PendingCommands), 0);
    EXPECT_EQ(g_nSliceLength, 300);
}

TEST_F(CommandTest, BundleSkipsUnhandledTypesAndRunsTheRest)
{
    const std::vector<uint8_t> bundle = BundleBytes(
        {Message(0, 12), SliceLengthBytes(400, 20), Message(kLastCommandType + 1, 16), SpeedBytes(2.0f)});
    // The result counts the messages walked, the two unhandled ones included.
    EXPECT_EQ(RunCommandBundleBytes(bundle.data(), bundle.size()), 4);
    EXPECT_EQ(g_nSliceReviewInterval, 20);
    EXPECT_FLOAT_EQ(g_fGameSpeed, 2.0f);
    // Inside a bundle an unhandled type passes silently, unlike one given straight to
    // ExecuteGameCommand, which is traced.
    EXPECT_FALSE(Traced("Unhandled"));
}

TEST_F(CommandTest, BundleStopsAtAMessageThatLeavesIt)
{
    struct Case {
        const char* name;
        int32_t nInnerSize;   // the size field of the second message
    };
    // The size field is what leads to the next message. A size of 8 is less than the 12-byte
    // header, 400 points beyond the end, and -20 would step backwards.
    const Case cases[] = {
        {"below the header", 8},
        {"past the bundle", 400},
        {"negative", -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Traces().clear();
        // Put back for each case, otherwise the 20 left by the case before would hide a first
        // message that did not run.
        g_nSliceReviewInterval = 10;
        std::vector<uint8_t> bad = SliceLengthBytes(600, 30);
        WriteMessageI32(bad.data(), 4, c.nInnerSize);
        const std::vector<uint8_t> bundle = BundleBytes({SliceLengthBytes(300, 20), bad, SliceLengthBytes(500, 40)});
        RunCommandBundleBytes(bundle.data(), bundle.size());
        // The three messages carry 20, 30 and 40, so the value tells which of them ran last.
        EXPECT_EQ(g_nSliceReviewInterval, 20) << "the first message runs, nothing after the bad one";
        EXPECT_TRUE(Traced("rest dropped"));
    }
}

TEST_F(CommandTest, NotACommandIsTracedAndIgnored)
{
    // Types that no command uses, at both ends of the range and in gaps between commands.
    for (int32_t nType : {0, 40, 52, 66, 77, 116, kLastCommandType + 1}) {
        SCOPED_TRACE(nType);
        Traces().clear();
        const std::vector<uint8_t> bytes = Message(nType, 20);
        ExecuteGameCommand(reinterpret_cast<const CGameMessage*>(bytes.data()), false);
        EXPECT_TRUE(Traced("0 - Unhandled Message Type " + std::to_string(nType)));
    }
}

TEST_F(CommandTest, ReplayHoldsTheBundlesCommandsButNeverTheBundle)
{
    // Has to exist before the commands run, since it collects them as they are recorded.
    RecordedCommands recorded;
    std::vector<uint8_t> camera = Message(CMD_CAMERA_RECORD, 16);
    const std::vector<uint8_t> bundle = BundleBytes({SliceLengthBytes(400, 10), camera});
    ExecuteGameCommand(reinterpret_cast<const CGameMessage*>(bundle.data()), false);
    // If the bundle were recorded beside its contents, a playback would run each of those commands
    // twice.
    EXPECT_EQ(recorded.Types(), (std::vector<int32_t>{CMD_SET_SLICE_LENGTH, CMD_CAMERA_RECORD}));
    EXPECT_EQ(g_nSliceLength, 400);
}

TEST_F(CommandTest, RecordOnlyIsRecordedAndChangesNothing)
{
    RecordedCommands recorded;
    // The record is stamped with the current slice, so a value other than zero shows that the
    // stamp is really taken.
    g_nAISlice = 7;
    const std::vector<uint8_t> bytes = SliceLengthBytes(900, 10);
    SendGameMessage(reinterpret_cast<const CGameMessage*>(bytes.data()), 0, true);
    ASSERT_EQ(recorded.All().size(), 1u);
    EXPECT_EQ(recorded.All()[0].nSlice, 7);
    EXPECT_EQ(recorded.All()[0].bytes, bytes);
    EXPECT_EQ(g_nSliceLength, 300);
    // A command that is only recorded must not wait in the queue either, or the next slice would
    // run it.
    EXPECT_EQ(g_PendingCommands.nCount, 0);
}

TEST_F(CommandTest, ACommandRunsAtTheStartOfTheNextSlice)
{
    ASSERT_TRUE(Birth(5, 0, kSpecVehicle));
    Send(SetGroupBytes(3, {5}));
    // Sending just queues the command. The group number ends up in m_bLightsOn, which becomes 3
    // once the slice has run.
    EXPECT_EQ(g_apObjects[5]->m_bLightsOn, 0);
    EXPECT_EQ(g_PendingCommands.nCount, 1);
    ASSERT_TRUE(RunOneSlice());
    EXPECT_EQ(g_apObjects[5]->m_bLightsOn, 3);
    EXPECT_EQ(g_PendingCommands.nCount, 0);
}

TEST_F(CommandTest, SetGroupSkipsIdsTheSenderMayNotOrderAndRunsTheRest)
{
    ASSERT_TRUE(Birth(1, 0, kSpecVehicle));
    ASSERT_TRUE(Birth(2, 0, kSpecVehicle));
    ASSERT_TRUE(Birth(1025, 1, kSpecVehicle));
    // Id 7 has no object and 1025 belongs to player 1. 0xFFFF is passed over too, whereas an id
    // such as 9000 gets the whole message dropped. Id 2 stands last to prove that the list is
    // followed to its end.
    const std::vector<uint8_t> bytes = SetGroupBytes(1, {1, 7, 1025, 0xFFFF, 2});
    ExecuteGameCommand(reinterpret_cast<const CGameMessage*>(bytes.data()), false);
    EXPECT_EQ(g_apObjects[1]->m_bLightsOn, 1);
    EXPECT_EQ(g_apObjects[2]->m_bLightsOn, 1);
    EXPECT_EQ(g_apObjects[1025]->m_bLightsOn, 0);
    EXPECT_TRUE(Traced("object 7 is not there"));
    EXPECT_TRUE(Traced("object 1025 is not the sender's"));
}

TEST_F(CommandTest, NetworkCommandsOrderOnlyTheirSendersObjects)
{
    ASSERT_TRUE(Birth(1, 0, kSpecVehicle));
    ASSERT_TRUE(Birth(1025, 1, kSpecVehicle));
    // From here on the network id in the message decides who the sender is.
    g_bNetworkGame = 1;
    // Network ids 50 and 77 are players 0 and 1; others are unknown.
    SetNetIds([](int32_t nId) { return nId == 50 ? 0 : nId == 77 ? 1 : -1; });
    struct Case {
        int32_t nSender;
        uint8_t nLights1;
        uint8_t nLights1025;
    };
    // Sender 77 is player 1 and reaches only 1025, sender 50 is player 0 and reaches only 1.
    // Sender 12 maps to -1 and may order neither.
    const Case cases[] = {{77, 0, 1}, {50, 1, 0}, {12, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nSender);
        g_apObjects[1]->m_bLightsOn = 0;
        g_apObjects[1025]->m_bLightsOn = 0;
        std::vector<uint8_t> bytes = SetGroupBytes(1, {1, 1025});
        // The sender's network id is at offset 8 of the header.
        WriteMessageI32(bytes.data(), 8, c.nSender);
        ExecuteGameCommand(reinterpret_cast<const CGameMessage*>(bytes.data()), false);
        EXPECT_EQ(g_apObjects[1]->m_bLightsOn, c.nLights1);
        EXPECT_EQ(g_apObjects[1025]->m_bLightsOn, c.nLights1025);
    }
    // Not even a birth of player 1's own unit sent by player 1: objects are born in the slice.
    std::vector<uint8_t> birth = BirthBytes(1030, 1, kSpecArmed, 100, 100);
    WriteMessageI32(birth.data(), 8, 77);
    ExecuteGameCommand(reinterpret_cast<const CGameMessage*>(birth.data()), false);
    EXPECT_FALSE(IsValidObjectId(1030));
    // The flag is global, so it is put back to keep later tests out of network mode.
    g_bNetworkGame = 0;
}

TEST_F(CommandTest, MalformedCommandsAreDroppedWholeWithoutTouchingTheWorld)
{
    ASSERT_TRUE(Birth(1, 0, kSpecVehicle));
    ASSERT_TRUE(Birth(1025, 1, kSpecVehicle));
    // Works on its own copy of the message, so a case can spoil one field of an otherwise
    // well-formed command.
    auto withU16 = [](std::vector<uint8_t> bytes, size_t nOffset, uint16_t nValue) {
        WriteMessageU16(bytes.data(), nOffset, nValue);
        return bytes;
    };
    // The object id is at 12 and the player at 14, which lets a case get either of them wrong
    // alone.
    auto putDown = [](uint16_t oi, uint16_t nPlayer) {
        std::vector<uint8_t> bytes = Message(CMD_PUT_DOWN, 16);
        WriteMessageU16(bytes.data(), 12, oi);
        WriteMessageU16(bytes.data(), 14, nPlayer);
        return bytes;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* trace;
    };
    // Each case names the trace it expects, so a command refused for a different reason fails the
    // test. Set group keeps its count at 13 and 14, so 14 bytes cut it in half. The births of
    // proper size share one trace whatever their flaw; 8193 is 8 x 1024 + 1, an id from the block
    // a player 8 would have. NaN needs its own case because it compares false with any number and
    // slips past a plain test for zero or less.
    const Case cases[] = {
        {"set group shorter than its fields", Message(CMD_SET_GROUP, 14), "too short"},
        {"set group count past its size", SetGroupBytes(1, {1}, 5), "count does not match"},
        {"set group longer than its count", SetGroupBytes(1, {1}, -1, 4), "count does not match"},
        {"set group id of 8192 or more", SetGroupBytes(1, {1, 9000}), "object id out of range"},
        {"birth too short", Message(CMD_BIRTH_OBJECT, 40), "too short"},
        {"birth too long", Message(CMD_BIRTH_OBJECT, 60), "too long"},
        {"birth for another player", BirthBytes(1026, 1, kSpecArmed, 100, 100), "births happen"},
        {"birth for player 8", withU16(BirthBytes(8193, 0, kSpecArmed, 100, 100), 14, 8), "births happen"},
        {"birth spec index = count", BirthBytes(3, 0, kSpecCount, 100, 100), "births happen"},
        {"birth of a live id", BirthBytes(1, 0, kSpecArmed, 100, 100), "births happen"},
        {"birth outside the owner's range", BirthBytes(1030, 0, kSpecArmed, 100, 100), "births happen"},
        {"birth of id 0", BirthBytes(0, 0, kSpecArmed, 100, 100), "births happen"},
        {"slice length too long", Message(CMD_SET_SLICE_LENGTH, 24), "too long"},
        {"slice length 0", SliceLengthBytes(0, 10), "refused"},
        {"review interval below 10", SliceLengthBytes(300, 5), "refused"},
        {"speed 0", SpeedBytes(0.0f), "refused"},
        {"speed negative", SpeedBytes(-1.0f), "refused"},
        {"speed NaN", SpeedBytes(std::numeric_limits<float>::quiet_NaN()), "refused"},
        {"speed infinite", SpeedBytes(std::numeric_limits<float>::infinity()), "refused"},
        {"put-down of a foreign object", putDown(1025, 0), "not the sender's"},
        {"put-down for another player", putDown(1, 1), "player is not the sender"},
        {"put-down of a dead object", putDown(9, 0), "object is not there"},
        {"nested bundle shorter than its header", Message(CMD_SLICE_BUNDLE, 20), "too short"},
    };
    // Taken after the two births, so the comparison covers just what the bad commands do.
    const auto before = WorldChecksums();
    const int32_t nObjects = g_nObjects;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Traces().clear();
        ExecuteGameCommand(reinterpret_cast<const CGameMessage*>(c.bytes.data()), false);
        EXPECT_TRUE(Traced(c.trace));
        EXPECT_EQ(WorldChecksums(), before);
        EXPECT_EQ(g_nObjects, nObjects);
        // The bad set-group messages do list object 1, so a handler that ran part of the list
        // before refusing would show here.
        EXPECT_EQ(g_apObjects[1]->m_bLightsOn, 0);
        EXPECT_EQ(g_nSliceLength, 300);
        EXPECT_EQ(g_nSliceReviewInterval, 10);
        EXPECT_FLOAT_EQ(g_fGameSpeed, 1.0f);
    }
}

TEST_F(CommandTest, ACommandThatDoesNotFitWaitsForTheNextSlice)
{
    // Two initial-units commands exceed one bundle; the command behind them keeps its place.
    Send(Message(CMD_INITIAL_UNITS, 4820));
    Send(Message(CMD_INITIAL_UNITS, 4820));
    // This 20-byte command would still fit behind the first one, but it must not overtake the
    // second, which is already waiting.
    Send(SliceLengthBytes(400, 10));
    EXPECT_EQ(g_PendingCommands.nCount, 1);
    EXPECT_EQ(WaitingCommandCount(), 2u);
    ASSERT_TRUE(RunOneSlice());
    // The slice ran the first command alone and then refilled the bundle, so the new length is
    // queued but not yet in force.
    EXPECT_EQ(g_nSliceLength, 300);
    EXPECT_EQ(g_PendingCommands.nCount, 2);
    // The second big command and the 20-byte one now share a bundle, in the order they were sent.
    EXPECT_EQ(g_PendingCommands.header.nSize, int32_t(kBundleHeaderSize + 4820 + 20));
    EXPECT_EQ(WaitingCommandCount(), 0u);
    ASSERT_TRUE(RunOneSlice());
    EXPECT_EQ(g_nSliceLength, 400);
}

TEST_F(CommandTest, MessagesThatCannotBeQueuedAreRefused)
{
    // One byte over the capacity: waiting would not help, since even an empty bundle could not
    // take it.
    const std::vector<uint8_t> huge = Message(CMD_CHAT, int32_t(kBundleCapacity) + 1);
    EXPECT_FALSE(AppendToPendingCommands(reinterpret_cast<const CGameMessage*>(huge.data()), huge.size()));
    EXPECT_TRUE(Traced("larger than a bundle"));
    const std::vector<uint8_t> cut = SliceLengthBytes(400, 10);
    // The message states a size of 20 but only 16 bytes are handed over, so copying by its own
    // size would read past what the caller gave.
    EXPECT_FALSE(AppendToPendingCommands(reinterpret_cast<const CGameMessage*>(cut.data()), 16));
    EXPECT_EQ(g_PendingCommands.nCount, 0);
    // A refused message must not be parked in the waiting list, where it would come up again in a
    // later slice.
    EXPECT_EQ(WaitingCommandCount(), 0u);
}

TEST_F(CommandTest, SendSetGroupQueuesOneObjectsCommand)
{
    SendSetGroup(uint16_t(42), uint8_t(1));
    ASSERT_EQ(g_PendingCommands.nCount, 1);
    const uint8_t* p = g_PendingCommands.abMessages;
    EXPECT_EQ(ReadMessageI32(p, 0), CMD_SET_GROUP);
    // 12 bytes of header, 1 for the group, 2 for the count and 2 for the single id make 17.
    EXPECT_EQ(ReadMessageI32(p, 4), 17);
    EXPECT_EQ(p[12], 1);
    // The one-byte group pushes the count and the id to the odd offsets 13 and 15, hence the read
    // helper in place of a pointer cast.
    EXPECT_EQ(ReadMessageU16(p, 13), 1);
    EXPECT_EQ(ReadMessageU16(p, 15), 42);
}

} // namespace
