// The commands of a whole player: resignation, chat, the two empty commands and a player
// leaving the match. They run in the command's slice on every machine.
#include "match/PlayerOrders.h"

#include "OrderGroups.h"
#include "match/CommandValidator.h"
#include "interface/InterfaceSeams.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/LocalDelivery.h"
#include "match/MatchGlobals.h"
#include "match/MatchStart.h"
#include "match/ObjectRemoval.h"
#include "match/Player.h"
#include "match/Slices.h"
#include "objects/GameObject.h"

#include <algorithm>
#include <string>

namespace {

// The player field of 104 and 123 is 32 bits wide: the row checks its low half.
bool CheckPlayerWord(const CGameMessage* pMessage)
{
    const int32_t nPlayer = ReadMessageI32(pMessage, 12);
    return (nPlayer >= 0 && nPlayer < kPlayerCount) || RefuseCommand(pMessage, "player out of range");
}

bool CheckResign(const CGameMessage* pMessage, int) { return CheckPlayerWord(pMessage); }

// Only the session code queues a leaving player: the local machine without a network,
// the host in a network game (and the replay of one keeps the host as its sender).
bool CheckPlayerLeaves(const CGameMessage* pMessage, int)
{
    if (!CheckPlayerWord(pMessage)) return false;
    if (!IsFromMatchHost(pMessage)) return RefuseCommand(pMessage, "not sent by the host");
    return true;
}

bool CheckChat(const CGameMessage* pMessage, int)
{
    return ReadMessageI32(pMessage, 12) >= 0 || RefuseCommand(pMessage, "negative text length");
}

// The players of the match: humans and computer players.
int PlayersInMatch() { return std::clamp(g_nHumanPlayers + g_nComputerPlayers, 0, kPlayerCount); }

const OrderHandler kHandlers[] = {
    {CMD_CHAT, OnCommandChat},         {CMD_RESIGN, OnCommandResign},
    {CMD_NOP_114, OnCommandNop114},    {CMD_NOP_115, OnCommandNop115},
    {CMD_PLAYER_LEAVES, OnCommandPlayerLeaves},
};

CommandRule PlayerRule(int32_t nType, bool bSenderOnly, PfnCheckCommand pfnCheck)
{
    CommandRule rule;
    rule.nType = nType;
    rule.shape = CommandShape::Fixed;
    rule.nSize = kResignSize;
    rule.nPlayerOffset = 12;
    rule.bSenderOnly = bSenderOnly;
    rule.pfnCheck = pfnCheck;
    return rule;
}

CommandRule ChatRule()
{
    CommandRule rule;
    rule.nType = CMD_CHAT;
    rule.shape = CommandShape::AtLeast;
    rule.nSize = kChatHeaderSize;
    rule.pfnCheck = CheckChat;
    return rule;
}

const CommandRule kRules[] = {
    ChatRule(),
    PlayerRule(CMD_RESIGN, true, CheckResign),
    PlayerRule(CMD_PLAYER_LEAVES, false, CheckPlayerLeaves),
};

} // namespace

void OnCommandResign(const CGameMessage* pMessage)
{
    const int p = ReadMessageI32(pMessage, 12);
    if (p < 0 || p >= kPlayerCount) return;
    // As for a player who leaves: the question is asked of the match, not of this machine.
    if (g_GameRules.HasSelectionTime() && !g_GameRules.IsSelectionDone(p)) g_GameRules.SetInitialUnitsReceived(p);
    g_aPlayers[p].m_bQuit = 1;

    int32_t nCount = 0;
    int32_t nSum = 0;
    int nSteps = 0;
    for (CGameObject* pObject = GetPlayerFirstObject(p); pObject && nSteps < kMaxObjects;
         pObject = GetNextPlayerObject(pObject), ++nSteps) {
        ++nCount;
        nSum += int32_t(pObject->GetHitPoints());
    }

    int nPartner = -1;
    if (g_GameRules.SharesControl(p)) {
        const uint16_t wPartner = g_GameRules.GetControlPartner(p);
        nPartner = wPartner == kNoPartner ? -1 : int(wPartner);
    }
    const int nLoser = nPartner >= 0 && g_GameRules.IsUnitController(p) ? nPartner : p;
    for (int i = 0; i < PlayersInMatch(); ++i) {
        CPlayer& player = g_aPlayers[i];
        if (i != p && i != nPartner) {
            if (!player.m_bGone && !ArePlayersAllied(i, p)) {
                player.m_anPeriod[STAT_KILLS] += nCount;
                player.m_anPeriod[STAT_DAMAGE_DEALT] += nSum;
            }
        } else if (i == nLoser) {
            player.m_anPeriod[STAT_LOSSES] += nCount;
            player.m_anPeriod[STAT_DAMAGE_RECEIVED] += nSum;
        }
    }
    for (CPlayer& player : g_aPlayers) player.TakeStatsSnapshot(0);
    DestroyAllPlayerObjects(p);
}

void OnCommandChat(const CGameMessage* pMessage)
{
    const int32_t nLength = ReadMessageI32(pMessage, 12);
    const int32_t nRoom = pMessage->nSize - kChatHeaderSize;
    if (nLength < 0 || nRoom < 0) return;
    const char* pText = reinterpret_cast<const char*>(pMessage) + kChatHeaderSize;
    const std::string text(pText, size_t(std::min(nLength, nRoom)));
    // The line ends at the first zero byte, as the window shows it.
    PostChatLine(text.c_str());
}

void OnCommandNop114(const CGameMessage*) {}

void OnCommandNop115(const CGameMessage*) {}

void OnCommandPlayerLeaves(const CGameMessage* pMessage)
{
    const int p = ReadMessageI32(pMessage, 12);
    if (p < 0 || p >= kPlayerCount) return;
    // While the selection phase waits for him, his units count as received; the question
    // is asked of the player, not of the local machine, so every machine answers alike.
    if (g_GameRules.HasSelectionTime() && !g_GameRules.IsSelectionDone(p)) g_GameRules.SetInitialUnitsReceived(p);
    DestroyAllPlayerObjects(p);
}

namespace {

// Command 123 naming the player who leaves.
struct PlayerLeavesMessage {
    alignas(CGameMessage) uint8_t ab[kPlayerLeavesSize] = {};
    explicit PlayerLeavesMessage(int nPlayer)
    {
        Get()->Init(CMD_PLAYER_LEAVES, kPlayerLeavesSize);
        WriteMessageI32(ab, 12, nPlayer);
    }
    CGameMessage* Get() { return reinterpret_cast<CGameMessage*>(ab); }
};

} // namespace

void SendPlayerLeaves(int nPlayer)
{
    PlayerLeavesMessage leaves(nPlayer);
    SendGameMessage(leaves.Get());
}

void AppendPlayerLeaves(int nPlayer)
{
    PlayerLeavesMessage leaves(nPlayer);
    leaves.Get()->nSender = g_dpidLocalPlayer;
    AppendToPendingCommands(leaves.Get(), sizeof leaves.ab);
}

OrderGroup PlayerOrderGroup() { return {kHandlers, kRules}; }
