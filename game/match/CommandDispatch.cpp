/*
 * Runs the match's command messages. A slice bundle is cut into single messages, and each is
 * recorded for the replay, looked up in the command table, validated into a private copy and
 * handed to its handler. Orders of computer players take a second path: they are recorded and run
 * directly, or queued while the slice's objects update. The two paths share the replay recording
 * and the table, which also supplies the handlers when saved orders are put back. The objects
 * phase must be ended before the waiting orders run, or orders given by their handlers would be
 * queued again.
 */
#include "CommandDispatch.h"

#include "CommandValidator.h"
#include "ai/AIDefenceOrder.h"
#include "GameClock.h"
#include "MatchGlobals.h"
#include "OrderGroups.h"
#include "ObjectRemoval.h"
#include "Replay.h"
#include "GameRules.h"
#include "objects/ObjectFactory.h"
#include "ai/CompPlayer.h"
#include "objects/ObjectInfo.h"
#include "shell/Shell.h"
#include "net/NetSeams.h"

#include "3derr.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

// A bundle nested in a bundle nested in a frame bundle is the deepest a real slice carries.
constexpr int kMaxBundleDepth = 2;
// Counts the bundle runs now on the stack. The guard in RunCommandBundleBytes raises and lowers
// it, so it is back at 0 between runs.
int g_nBundleDepth = 0;

void RunSetGroup(const CGameMessage* pMessage) { OnCommandSetGroup(pMessage); }

void RunNestedBundle(const CGameMessage* pMessage)
{
    // The message's own header serves as the header of the inner bundle. The size is that of the
    // validated copy, so the inner run cannot read past it.
    RunCommandBundleBytes(reinterpret_cast<const uint8_t*>(pMessage), size_t(pMessage->nSize));
}

std::array<CommandEntry, kLastCommandType + 1> BuildCommandTable()
{
    // Later writes win: first the default for every type, then the ranges that are no commands,
    // then the accepted ones, then the handlers. A handler from an order group therefore replaces
    // whatever its type held before.
    std::array<CommandEntry, kLastCommandType + 1> table{};
    // Every type from 1 up is a command whose handler comes with its part of the game.
    for (int32_t nType = 1; nType <= kLastCommandType; ++nType) table[nType] = {CommandKind::Handled, nullptr};
    table[0] = {CommandKind::NotACommand, nullptr};
    auto notACommand = [&](int32_t nFirst, int32_t nLast) {
        for (int32_t nType = nFirst; nType <= nLast; ++nType) table[nType] = {CommandKind::NotACommand, nullptr};
    };
    notACommand(40, 44);
    notACommand(46, 49);
    notACommand(51, 52);
    notACommand(54, 56);
    notACommand(58, 67);
    notACommand(77, 78);
    notACommand(83, 83);
    notACommand(87, 87);
    notACommand(101, 101);
    notACommand(109, 112);
    notACommand(116, 119);
    for (int32_t nType : {CMD_BIRTH_PROJECTILE, CMD_NOP_13, CMD_NOP_25, CMD_NOP_27, CMD_CAMERA_RECORD})
        table[nType] = {CommandKind::Accepted, nullptr};
    table[CMD_BIRTH_OBJECT] = {CommandKind::Handled, OnCommandBirthObject};
    table[CMD_SET_GROUP] = {CommandKind::Handled, RunSetGroup};
    table[CMD_PUT_DOWN] = {CommandKind::Handled, OnCommandPutDown};
    table[CMD_AI_SET_DEFENCE_POSITION] = {CommandKind::Handled, OnCommandAISetDefencePosition};
    table[CMD_AI_RETURN_HOME] = {CommandKind::Handled, OnCommandAIReturnHome};
    table[CMD_SET_SLICE_LENGTH] = {CommandKind::Handled, OnCommandSetSliceLength};
    table[CMD_SLICE_TIMING] = {CommandKind::Handled, OnCommandSliceTiming};
    table[CMD_SLICE_BUNDLE] = {CommandKind::Handled, RunNestedBundle};
    // The order groups' handlers.
    for (const OrderGroup& group : AllOrderGroups())
        for (const OrderHandler& h : group.handlers)
            if (h.nType >= 1 && h.nType <= kLastCommandType) table[size_t(h.nType)] = {CommandKind::Handled, h.pfnHandler};
    return table;
}

const std::array<CommandEntry, kLastCommandType + 1>& CommandTable()
{
    // Built at the first lookup and constant from then on, so the order groups are not read before
    // a command is first looked up.
    static const std::array<CommandEntry, kLastCommandType + 1> table = BuildCommandTable();
    return table;
}

// The initial selection is still open: truck builds and moves wait.
bool SelectionPhaseHolds() { return g_GameRules.HasSelectionTime() && !g_GameRules.IsSelectionOver(); }

} // namespace

CommandEntry GetCommandEntry(int32_t nType)
{
    // The default entry is NotACommand with no handler, so callers need no range check of their
    // own.
    if (nType < 1 || nType > kLastCommandType) return {};
    return CommandTable()[size_t(nType)];
}

void ExecuteGameCommand(const CGameMessage* pMessage, bool bRecordOnly)
{
    if (!pMessage) return;
    const int32_t nType = pMessage->nType;
    // Recording comes before the checks, so a replay also holds commands that are refused below,
    // and playback puts them through the same checks. A bundle is left out because its messages
    // come through here one by one and would be recorded twice.
    if (g_bRecordReplay && nType != CMD_SLICE_BUNDLE) RecordCommandInReplay(g_nAISlice, pMessage);
    if (bRecordOnly) return;
    const CommandEntry entry = GetCommandEntry(nType);
    if (entry.kind == CommandKind::NotACommand) {
        EngineTrace("%d - Unhandled Message Type %d", g_nAISlice, nType);
        return;
    }
    if (entry.kind == CommandKind::Accepted) return;
    // The command is dropped, not kept for later, though it has already been recorded.
    if ((nType == CMD_TRUCK_BUILD || nType == CMD_MOVE_TO) && SelectionPhaseHolds()) return;
    // Resync data never reaches the table's handler: it is taken during playback and ignored in a
    // live match.
    if (nType == CMD_RESYNC_DATA) {
        if (g_bPlayingReplay) OnReceivedResyncData(pMessage);
        return;
    }
    // Tested before validation, so a type without a handler leaves no refusal in the trace.
    if (!entry.pfnHandler) return;
    std::vector<uint8_t> checked;
    if (ValidateCommand(pMessage, checked) == CommandVerdict::Drop) return;
    // The handler sees the validated copy, whose id list, count and size may have shrunk: of five
    // ids with two refused it gets three. The copy dies when this function returns, so a handler
    // must not keep the pointer.
    entry.pfnHandler(reinterpret_cast<const CGameMessage*>(checked.data()));
}

int RunCommandBundle(const CommandBundle* pBundle)
{
    if (!pBundle) return 0;
    return RunCommandBundleBytes(reinterpret_cast<const uint8_t*>(pBundle), sizeof(CommandBundle));
}

int RunCommandBundleBytes(const uint8_t* pBundle, size_t cbBundle)
{
    if (!pBundle || cbBundle < kBundleHeaderSize) return 0;
    if (ReadMessageU16(pBundle, 16) == 0) return 0;
    // The outermost run enters at 0 and a bundle inside it at 1; one inside that finds 2 and is
    // dropped.
    if (g_nBundleDepth >= kMaxBundleDepth) {
        EngineTrace("%d - Command bundle nested too deep, dropped", g_nAISlice);
        return 0;
    }
    // Lowers the depth on every way out, including the breaks below.
    struct Depth {
        Depth() { ++g_nBundleDepth; }
        ~Depth() { --g_nBundleDepth; }
    } depth;
    // Handlers may append to the bundle being run (the pending bundle): count and size are
    // read again after each message, and the end never passes the bytes given.
    size_t nPos = kBundleHeaderSize;
    int nRun = 0;
    std::vector<uint8_t> message;
    for (int i = 0; i < int(ReadMessageU16(pBundle, 16)); ++i) {
        const int32_t nBundleSize = ReadMessageI32(pBundle, 4);
        // A size below the header, negative ones included, gives an end of 0, so the next test
        // drops everything; converted directly, a negative size would become huge. A bundle that
        // claims 500 bytes when 400 were given ends at 400.
        const size_t nEnd = nBundleSize < int32_t(kBundleHeaderSize) ? 0 : std::min(size_t(nBundleSize), cbBundle);
        if (nPos + kGameMessageHeaderSize > nEnd) {
            EngineTrace("%d - Command bundle: message %d lies past the bundle, rest dropped", g_nAISlice, i);
            break;
        }
        const int32_t nType = ReadMessageI32(pBundle + nPos, 0);
        const int32_t nSize = ReadMessageI32(pBundle + nPos, 4);
        // The test above has shown that nPos does not pass nEnd, so the subtraction cannot wrap.
        // Sizes below the header are refused because a size of 0 would leave nPos standing on the
        // same message.
        if (nSize < int32_t(kGameMessageHeaderSize) || size_t(nSize) > nEnd - nPos) {
            EngineTrace("%d - Command bundle: message %d of type %d has size %d, rest dropped", g_nAISlice, i, nType,
                        nSize);
            break;
        }
        if (nType >= 1 && nType <= kLastCommandType) {
            // A copy: messages inside a bundle are not aligned, and a handler may append to the bundle.
            message.assign(pBundle + nPos, pBundle + nPos + size_t(nSize));
            ExecuteGameCommand(reinterpret_cast<const CGameMessage*>(message.data()), false);
        }
        // Counts the messages stepped over, not the handlers run: one with an unknown type or a
        // refused command counts too.
        ++nRun;
        nPos += size_t(nSize);
    }
    return nRun;
}

namespace {

// Owns a copy of the message, since the giver's buffer need not outlive the call.
struct WaitingOrder {
    std::vector<uint8_t> bytes;
    CommandHandler pfnRun = nullptr;
};
std::vector<WaitingOrder> s_waitingOrders;
bool s_bObjectsPhase = false;
uint32_t s_nObjectsPhases = 0;

// The first call only records. The handler is then called without the validator, which outside
// playback has no exception for computer players, so it gets the ids exactly as the order listed
// them.
void RecordAndRun(const CGameMessage* pMessage, CommandHandler pfnRun)
{
    ExecuteGameCommand(pMessage, true);
    pfnRun(pMessage);
}

} // namespace

bool GiveComputerOrder(const CGameMessage* pMessage, CommandHandler pfnRun)
{
    // During playback the computer players' orders come from the recording, and a freshly given
    // one would run a second time.
    if (!pMessage || !pfnRun || pMessage->nSize < int32_t(sizeof(CGameMessage)) || g_bPlayingReplay) return false;
    // Checked when the order is given, so the queue takes in no order that fails it.
    if (!CommandPointsAreNearMap(pMessage)) return false;
    if (!s_bObjectsPhase) {
        RecordAndRun(pMessage, pfnRun);
        return true;
    }
    const auto* pBytes = reinterpret_cast<const uint8_t*>(pMessage);
    s_waitingOrders.push_back({std::vector<uint8_t>(pBytes, pBytes + pMessage->nSize), pfnRun});
    return true;
}

void SetObjectsPhase(bool bObjects)
{
    // Only the step from outside to inside counts, so marking the phase twice does not use up a
    // number.
    if (bObjects && !s_bObjectsPhase) ++s_nObjectsPhases;
    s_bObjectsPhase = bObjects;
}

// The counter is not reset when waiting orders are forgotten, so a number from an earlier match
// does not come round again in the next one.
uint32_t CurrentObjectsPhase() { return s_bObjectsPhase ? s_nObjectsPhases : 0; }

void RunWaitingComputerOrders()
{
    if (g_bPlayingReplay) {
        s_waitingOrders.clear();
        return;
    }
    // An order run here may give another (its handler's own callbacks): it runs at once.
    std::vector<WaitingOrder> orders;
    // The queue is emptied before the first order runs, so a handler that adds to it cannot
    // disturb this loop.
    orders.swap(s_waitingOrders);
    for (WaitingOrder& order : orders) {
        // Four-byte aligned for the handlers' field reads.
        std::vector<uint32_t> aligned((order.bytes.size() + 3) / 4);
        // The buffer is rounded up to whole words: an 18-byte message gets five words, 20 bytes,
        // while its size field still says 18.
        std::memcpy(aligned.data(), order.bytes.data(), order.bytes.size());
        RecordAndRun(reinterpret_cast<const CGameMessage*>(aligned.data()), order.pfnRun);
    }
}

void ForgetWaitingComputerOrders()
{
    s_waitingOrders.clear();
    // Without this, a match left in the middle of an update would make the next match's first
    // orders wait.
    s_bObjectsPhase = false;
}

std::vector<std::vector<uint8_t>> WaitingComputerOrders()
{
    std::vector<std::vector<uint8_t>> orders;
    for (const WaitingOrder& order : s_waitingOrders) orders.push_back(order.bytes);
    return orders;
}

bool IsRunnableComputerOrder(const std::vector<uint8_t>& bytes)
{
    // Has to come before the header fields are read from the copy. Only type and shape are judged
    // here, not the sender, the ids or the points.
    if (bytes.size() < sizeof(CGameMessage)) return false;
    std::vector<uint32_t> aligned((bytes.size() + 3) / 4);
    std::memcpy(aligned.data(), bytes.data(), bytes.size());
    const auto* pMessage = reinterpret_cast<const CGameMessage*>(aligned.data());
    const CommandEntry entry = GetCommandEntry(pMessage->nType);
    return entry.kind == CommandKind::Handled && entry.pfnHandler && CommandHasItsShape(pMessage, bytes.size());
}

void PutBackWaitingComputerOrders(const std::vector<std::vector<uint8_t>>& orders)
{
    // Replaces whatever was waiting. Orders that cannot run are skipped without a trace and the
    // rest keep their sequence.
    s_waitingOrders.clear();
    for (const std::vector<uint8_t>& bytes : orders) {
        if (!IsRunnableComputerOrder(bytes)) continue;
        int32_t nType = 0;
        // The type is the first field of a message; copying it out avoids an unaligned read from
        // the byte vector.
        std::memcpy(&nType, bytes.data(), sizeof nType);
        s_waitingOrders.push_back({bytes, GetCommandEntry(nType).pfnHandler});
    }
}
