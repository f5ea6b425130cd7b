// How a computer player gives an order.
#include "AIOrders.h"

#include "match/CommandDispatch.h"
#include "match/GameMessage.h"
#include "shell/Shell.h"

bool IssueComputerOrder(const CGameMessage* pMessage)
{
    if (!pMessage || pMessage->nSize < int32_t(sizeof(CGameMessage)) || g_bPlayingReplay) return false;
    const CommandEntry entry = GetCommandEntry(pMessage->nType);
    if (entry.kind != CommandKind::Handled || !entry.pfnHandler) return false;
    ExecuteGameCommand(pMessage, true);
    entry.pfnHandler(pMessage);
    return true;
}
