/*
 * Routes game messages to their execution and queues commands for the slices. SendGameMessage
 * chooses between recording, local delivery and the network; DoApplicationMessage sorts what
 * arrives into session messages, commands run at once in a replay, and commands to queue. Queued
 * commands go into the shared g_PendingCommands bundle, or into a waiting queue once it is full.
 * RefillPendingCommands must follow the emptying of the bundle, or waiting commands stay where
 * they are.
 */
#include "LocalDelivery.h"

#include "MatchGlobals.h"
#include "Slices.h"
#include "shell/Shell.h"
#include "objects/GameObject.h"
#include "net/NetSeams.h"

#include "3derr.h"

#include <cstring>
#include <deque>
#include <vector>

namespace {

// Commands that did not fit the pending bundle, in the order they came.
std::deque<std::vector<uint8_t>> g_WaitingCommands;

// The bundle the last local slice ran, and that slice.
std::vector<std::vector<uint8_t>> g_SliceBundle;
int32_t g_nSliceBundleSlice = -1;

// The whole messages of the pending bundle, in their order.
std::vector<std::vector<uint8_t>> PendingMessages()
{
    std::vector<std::vector<uint8_t>> commands;
    const CommandBundle& b = g_PendingCommands;
    // The header's size counts the header itself, so it is taken off to get the bytes of messages.
    const size_t cbUsed = size_t(b.header.nSize) - kBundleHeaderSize;
    for (size_t at = 0; at + kGameMessageHeaderSize <= cbUsed;) {
        // Messages lie packed in the bundle: the size word is read by bytes.
        const size_t cb = size_t(ReadMessageI32(b.abMessages + at, 4));
        // A size of 0 would keep the walk on the same spot for ever; a bad size ends it with the
        // messages found so far.
        if (cb < kGameMessageHeaderSize || at + cb > cbUsed) break;
        commands.emplace_back(b.abMessages + at, b.abMessages + at + cb);
        at += cb;
    }
    return commands;
}

size_t PendingCapacity() { return g_bNetworkGame ? kNetworkBundleCapacity : kBundleCapacity; }

bool FitsPending(size_t cbMessage)
{
    const size_t nUsed = size_t(g_PendingCommands.header.nSize) - kBundleHeaderSize;
    return nUsed + cbMessage <= PendingCapacity();
}

// The caller must have checked FitsPending, as nothing is tested here. The copy goes to the old
// end, so it has to come before nSize grows.
void AppendNow(const uint8_t* pBytes, size_t cbMessage)
{
    CommandBundle& b = g_PendingCommands;
    std::memcpy(b.abMessages + (size_t(b.header.nSize) - kBundleHeaderSize), pBytes, cbMessage);
    b.header.nSize += int32_t(cbMessage);
    b.nWritePos = b.header.nSize;
    b.nCount = uint16_t(b.nCount + 1);
    b.nTotal = uint16_t(b.nTotal + cbMessage);
}

// The session messages that the network layer handles itself.
bool IsSessionMessage(int32_t nType)
{
    switch (nType) {
    case 40: case 42: case 43: case 44: case 49: case 51: case 52: case 53:
    case 54: case 55: case 56: case 57: case 58: case 59: case 60:
        return true;
    default:
        return false;
    }
}

} // namespace

void SendGameMessage(const CGameMessage* pMessage, int32_t nTo, bool bRecordOnly)
{
    if (!pMessage) return;
    if (bRecordOnly) {
        ExecuteGameCommand(pMessage, true);
        return;
    }
    if (!g_bNetworkGame) {
        // A negative size is passed as 0 bytes, which the receiver refuses, instead of turning
        // into a huge size_t.
        DoApplicationMessage(pMessage, pMessage->nSize < 0 ? 0 : size_t(pMessage->nSize));
        return;
    }
    // Camera records are run on this machine only and never reach NetworkSend.
    if (pMessage->nType == CMD_CAMERA_RECORD) {
        ExecuteGameCommand(pMessage, false);
        return;
    }
    NetworkSend(pMessage, nTo);
}

void DoApplicationMessage(const CGameMessage* pMessage, size_t cbAvailable)
{
    if (!pMessage || cbAvailable < kGameMessageHeaderSize) return;
    const int32_t nType = pMessage->nType;
    const int32_t nSize = pMessage->nSize;
    if (nSize < int32_t(kGameMessageHeaderSize) || size_t(nSize) > cbAvailable) {
        EngineTrace("%d - Message %d of size %d (%zu bytes arrived) dropped", g_nAISlice, nType, nSize, cbAvailable);
        return;
    }
    // Tested before the replay branch and the command range, so session messages are handled
    // during playback too and never enter the bundle.
    if (IsSessionMessage(nType)) {
        DoSessionMessage(pMessage);
        return;
    }
    if (nType < 1 || nType > kLastCommandType) return;
    if (g_bPlayingReplay) {
        ExecuteGameCommand(pMessage, false);
        return;
    }
    AppendToPendingCommands(pMessage, size_t(nSize));
}

// True also covers a command that was only put in the waiting queue.
bool AppendToPendingCommands(const CGameMessage* pMessage, size_t cbAvailable)
{
    if (!pMessage || cbAvailable < kGameMessageHeaderSize) return false;
    const int32_t nSize = pMessage->nSize;
    if (nSize < int32_t(kGameMessageHeaderSize) || size_t(nSize) > cbAvailable) {
        EngineTrace("%d - Command %d of size %d dropped: not all of it is there", g_nAISlice, pMessage->nType, nSize);
        return false;
    }
    // Such a command would never fit even an empty bundle, and at the front of the queue it would
    // block all those behind it.
    if (size_t(nSize) > PendingCapacity()) {
        EngineTrace("%d - Command %d of size %d dropped: larger than a bundle", g_nAISlice, pMessage->nType, nSize);
        return false;
    }
    const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(pMessage);
    // Commands keep their order: once one waits, the later ones wait behind it.
    if (g_WaitingCommands.empty() && FitsPending(size_t(nSize))) AppendNow(pBytes, size_t(nSize));
    else g_WaitingCommands.emplace_back(pBytes, pBytes + nSize);
    return true;
}

// Stops at the first command that does not fit, even if a later one would: with room for 40 bytes
// and sizes 20, 500 and 12 waiting, only the 20 moves. This keeps the order.
void RefillPendingCommands()
{
    while (!g_WaitingCommands.empty() && FitsPending(g_WaitingCommands.front().size())) {
        AppendNow(g_WaitingCommands.front().data(), g_WaitingCommands.front().size());
        g_WaitingCommands.pop_front();
    }
}

size_t WaitingCommandCount() { return g_WaitingCommands.size(); }

void ResetLocalDelivery()
{
    g_PendingCommands.Reset(CMD_SLICE_BUNDLE);
    g_WaitingCommands.clear();
    g_SliceBundle.clear();
    g_nSliceBundleSlice = -1;
}

std::vector<std::vector<uint8_t>> QueuedCommands()
{
    std::vector<std::vector<uint8_t>> commands = PendingMessages();
    commands.insert(commands.end(), g_WaitingCommands.begin(), g_WaitingCommands.end());
    return commands;
}

// Takes a copy, so it has to run while the bundle still holds its messages; later changes to the
// bundle do not touch it.
void NoteSliceBundle()
{
    g_SliceBundle = PendingMessages();
    g_nSliceBundleSlice = g_nAISlice;
}

std::vector<std::vector<uint8_t>> SliceBundleCommands(int32_t nSlice)
{
    if (nSlice != g_nSliceBundleSlice) return {};
    return g_SliceBundle;
}

void SendSetGroup(uint16_t nObjectIndex, uint8_t nGroup)
{
    // 12 header bytes, the group at 12, the 16-bit value 1 at 13 and the object index at 15 make
    // 17. The alignment is for the CGameMessage view; the two odd offsets are written through
    // WriteMessageU16.
    alignas(4) uint8_t abMessage[17];
    reinterpret_cast<CGameMessage*>(abMessage)->Clear(CMD_SET_GROUP, sizeof(abMessage));
    abMessage[12] = nGroup;
    WriteMessageU16(abMessage, 13, 1);
    WriteMessageU16(abMessage, 15, nObjectIndex);
    SendGameMessage(reinterpret_cast<const CGameMessage*>(abMessage));
}

void SendSetGroup(const CGameObject* pObject, uint8_t nGroup)
{
    // A null object sends nothing.
    if (pObject) SendSetGroup(pObject->m_oi, nGroup);
}
