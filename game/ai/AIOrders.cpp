// How a computer player gives an order.
#include "AIOrders.h"

#include "match/CommandDispatch.h"
#include "match/GameMessage.h"
#include "match/MatchStart.h"
#include "shell/Shell.h"

#include <cstring>

// Runs a computer player's order on this machine and predicts the id of its next object. An order
// must pass the size, replay and handler checks before GiveComputerOrder receives it.
bool IssueComputerOrder(const CGameMessage* pMessage)
{
    if (!pMessage || pMessage->nSize < int32_t(sizeof(CGameMessage)) || g_bPlayingReplay) return false;
    const CommandEntry entry = GetCommandEntry(pMessage->nType);
    if (entry.kind != CommandKind::Handled || !entry.pfnHandler) return false;
    return GiveComputerOrder(pMessage, entry.pfnHandler);
}

uint16_t PeekNextObjectId(int nPlayer)
{
    uint16_t awFirst[8], awLast[8], awCursor[8];
    // The look-up calls the real allocator, so ranges and cursors are copied before the call and
    // put back after it.
    std::memcpy(awFirst, g_awObjectIdFirst, sizeof awFirst);
    std::memcpy(awLast, g_awObjectIdLast, sizeof awLast);
    std::memcpy(awCursor, g_awObjectIdCurrent, sizeof awCursor);
    const uint16_t oiNext = GetNextObjectId(nPlayer);
    std::memcpy(g_awObjectIdFirst, awFirst, sizeof awFirst);
    std::memcpy(g_awObjectIdLast, awLast, sizeof awLast);
    std::memcpy(g_awObjectIdCurrent, awCursor, sizeof awCursor);
    return oiNext;
}
