#include "CommandValidator.h"
#include "ai/AIDefenceOrder.h"

#include "MapSquares.h"
#include "MatchGlobals.h"
#include "MatchStart.h"
#include "Player.h"
#include "OrderGroups.h"
#include "Slices.h"
#include "Teams.h"
#include "objects/GameObject.h"
#include "objects/ObjectFactory.h"
#include "shell/Shell.h"
#include "net/NetSeams.h"

#include "3derr.h"

#include <array>
#include <cmath>
#include <cstring>

namespace {

constexpr int kPlayers = 8;

// Our command 125 carries a flag that is 0 or 1.
bool CheckReturnHome(const CGameMessage* pMessage, int /*nSender*/)
{
    return ReadMessageU16(pMessage, 12) <= 1 || RefuseCommand(pMessage, "the flag is neither 0 nor 1");
}

// Objects are born inside the slice, by the code that makes them, on every machine alike:
// nothing in the game sends a birth, so one that arrives is taken from nobody.
bool RefuseBirth(const CGameMessage* pMessage, int)
{
    return RefuseCommand(pMessage, "births happen inside the slice, never by command");
}

// The slice length and the game speed are the match's, not a player's: only the host sets
// them (its review of the slice length, the developer console on its machine). Their
// handlers keep them within their bounds.
bool CheckFromHost(const CGameMessage* pMessage, int)
{
    return IsFromMatchHost(pMessage) || RefuseCommand(pMessage, "not sent by the host");
}

// One row per command type that carries more than its header. Later commands add theirs.
const CommandRule kCommandRules[] = {
    // type                 shape                   size  count ids  player sender-only object entry max check
    {CMD_BIRTH_OBJECT,      CommandShape::Fixed,    52,   -1,   -1,  -1,    false,      -1,    0,    0,  RefuseBirth},
    {CMD_SET_SLICE_LENGTH,  CommandShape::Fixed,    20,   -1,   -1,  -1,    false,      -1,    0,    0,  CheckFromHost},
    {CMD_SLICE_TIMING,      CommandShape::Fixed,    16,   -1,   -1,  -1,    false,      -1,    0,    0,  CheckFromHost},
    {CMD_SLICE_BUNDLE,      CommandShape::Bundle,   24,   -1,   -1,  -1,    false,      -1},
    {CMD_CAMERA_RECORD,     CommandShape::Camera,   16,   -1,   -1,  -1,    false,      -1},
    {CMD_SET_GROUP,         CommandShape::IdList,   15,   13,   15,  -1,    false,      -1},
    {CMD_PUT_DOWN,          CommandShape::Fixed,    16,   -1,   -1,  14,    true,       12},
    WithPoints({CMD_AI_SET_DEFENCE_POSITION, CommandShape::Fixed, kAIDefencePositionSize, -1, -1, -1, false, -1, 0, 0,
                CheckAISetDefencePosition},
               16),
    {CMD_AI_RETURN_HOME,    CommandShape::IdList,   16,   14,   16,  -1,    false,      -1, 0, 0, CheckReturnHome},
};

// Values of the camera record per flag bit: bit 2 carries the three position coordinates.
int CameraValueCount(int32_t nFlags)
{
    int n = 0;
    if (nFlags & 1) n += 1;
    if (nFlags & 2) n += 1;
    if (nFlags & 4) n += 3;
    if (nFlags & 8) n += 1;
    if (nFlags & 16) n += 1;
    return n;
}

bool Malformed(const CGameMessage* pMessage, const char* pszWhy)
{
    EngineTrace("%d - Command %d of size %d dropped: %s", g_nAISlice, pMessage->nType, pMessage->nSize, pszWhy);
    return false;
}

// The points of the row lie within the message and near the map; else traced, false.
bool RowPointsNearMap(const CommandRule& rule, const CGameMessage* pMessage)
{
    const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(pMessage);
    for (int32_t nPoint : rule.anPointOffsets) {
        if (nPoint < 0) continue;
        if (int64_t(nPoint) + 12 > pMessage->nSize) return Malformed(pMessage, "too short for its position");
        if (!IsPointNearMap(ReadMessageF32(pBytes, size_t(nPoint)), ReadMessageF32(pBytes, size_t(nPoint) + 4),
                            ReadMessageF32(pBytes, size_t(nPoint) + 8)))
            return Malformed(pMessage, "position not finite or far off the map");
    }
    return true;
}

} // namespace

bool RefuseCommand(const CGameMessage* pMessage, const char* pszWhy) { return Malformed(pMessage, pszWhy); }

bool IsPointNearMap(float x, float y, float z)
{
    // Aircraft fly past the map's edge and are sent there, and every grid conversion clamps a
    // point off the map onto its border: as far off the map again as the map is wide (or deep)
    // is taken. NaN fails every comparison; an infinite x or z lies past a bound.
    const float fWidth = g_WorldBounds[2] - g_WorldBounds[0];
    const float fDepth = g_WorldBounds[3] - g_WorldBounds[1];
    return std::isfinite(y) && x >= g_WorldBounds[0] - fWidth && x <= g_WorldBounds[2] + fWidth &&
           z >= g_WorldBounds[1] - fDepth && z <= g_WorldBounds[3] + fDepth;
}

bool CommandPointsAreNearMap(const CGameMessage* pMessage)
{
    if (!pMessage) return false;
    const CommandRule* pRule = FindCommandRule(pMessage->nType);
    return !pRule || RowPointsNearMap(*pRule, pMessage);
}

bool IsFromMatchHost(const CGameMessage* pMessage)
{
    if (!pMessage) return false;
    if (!IsMultiplayerGame()) return true;
    const int32_t dpidHost = MatchHostNetId();
    return dpidHost != kNoNetworkId && pMessage->nSender == dpidHost;
}

// A replay holds the orders of the computer players as they gave them (sender 0, their own
// player and objects): played back, they run as recorded. Live, no machine may speak for one,
// so in the replay of a network game a command that a human's machine sent (its stamped id
// names him) does not either: the match refused it.
bool IsReplayedComputerOrder(int nPlayer, int nSender)
{
    return g_bPlayingReplay && nPlayer >= 0 && nPlayer < kPlayers && g_aPlayers[nPlayer].m_bComputer &&
           (!IsMultiplayerGame() || nSender < 0);
}

const CommandRule* FindCommandRule(int32_t nType)
{
    for (const OrderGroup& group : AllOrderGroups())
        for (const CommandRule& rule : group.rules)
            if (rule.nType == nType) return &rule;
    for (const CommandRule& rule : kCommandRules)
        if (rule.nType == nType) return &rule;
    return nullptr;
}

int SenderPlayer(const CGameMessage* pMessage)
{
    // A network game and the replay of one carry each command's sender; a single-player
    // game and its replay know only the local player.
    if (!IsMultiplayerGame()) return g_nLocalPlayer < kPlayers ? int(g_nLocalPlayer) : -1;
    // The replay of a network game gives its humans the recording's network ids again.
    if (g_bPlayingReplay) {
        for (int i = 0; i < kPlayers && i < g_nHumanPlayers; ++i)
            if (g_aPlayers[i].m_dpid == pMessage->nSender) return i;
        return -1;
    }
    const int nPlayer = GetPlayerFromNetId(pMessage->nSender);
    return nPlayer >= 0 && nPlayer < kPlayers ? nPlayer : -1;
}

bool SenderMayOrder(int nSender, int nOwner)
{
    if (IsReplayedComputerOrder(nOwner, nSender)) return true;
    if (nSender < 0 || nSender >= kPlayers) return false;
    return nOwner == nSender || AreControlPartners(nSender, nOwner);
}

namespace {

// Whether the message's size fits its rule's shape (its fixed size, its least size, its count
// of ids or entries); a refusal is traced.
bool ShapeHolds(const CommandRule& rule, const CGameMessage* pMessage)
{
    const int32_t nSize = pMessage->nSize;
    const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(pMessage);
    const CommandRule* pRule = &rule;
    bool bOk = true;
    switch (pRule->shape) {
    case CommandShape::Any: break;
    case CommandShape::Fixed:
        if (nSize != pRule->nSize) bOk = Malformed(pMessage, nSize < pRule->nSize ? "too short" : "too long");
        break;
    case CommandShape::AtLeast:
    case CommandShape::Bundle:
        if (nSize < pRule->nSize) bOk = Malformed(pMessage, "too short");
        break;
    case CommandShape::Camera:
        if (nSize < pRule->nSize) bOk = Malformed(pMessage, "too short");
        else if (nSize != 16 + 4 * CameraValueCount(ReadMessageI32(pBytes, 12)))
            bOk = Malformed(pMessage, "size does not match its values");
        break;
    case CommandShape::IdList:
        if (nSize < pRule->nSize) bOk = Malformed(pMessage, "too short");
        else if (int64_t(pRule->nIdsOffset) + 2 * int64_t(ReadMessageU16(pBytes, size_t(pRule->nCountOffset))) != nSize)
            bOk = Malformed(pMessage, "count does not match its size");
        break;
    case CommandShape::Counted: {
        if (nSize < pRule->nSize) {
            bOk = Malformed(pMessage, "too short");
            break;
        }
        const int32_t nCount = ReadMessageI32(pBytes, size_t(pRule->nCountOffset));
        if (nCount < 0) bOk = Malformed(pMessage, "negative count");
        else if (nCount > pRule->nMaxCount) bOk = Malformed(pMessage, "count past its limit");
        else if (int64_t(pRule->nIdsOffset) + int64_t(pRule->nEntrySize) * nCount != nSize)
            bOk = Malformed(pMessage, "count does not match its size");
        break;
    }
    }
    return bOk;
}

} // namespace

bool CommandHasItsShape(const CGameMessage* pMessage, size_t cbMessage)
{
    if (!pMessage || cbMessage < kGameMessageHeaderSize || pMessage->nSize != int32_t(cbMessage)) return false;
    const CommandRule* pRule = FindCommandRule(pMessage->nType);
    return !pRule || ShapeHolds(*pRule, pMessage);
}

CommandVerdict ValidateCommand(const CGameMessage* pMessage, std::vector<uint8_t>& out)
{
    out.clear();
    if (!pMessage) return CommandVerdict::Drop;
    const int32_t nSize = pMessage->nSize;
    if (nSize < int32_t(kGameMessageHeaderSize)) {
        Malformed(pMessage, "shorter than its header");
        return CommandVerdict::Drop;
    }
    const uint8_t* pBytes = reinterpret_cast<const uint8_t*>(pMessage);
    const CommandRule* pRule = FindCommandRule(pMessage->nType);
    const int nSender = SenderPlayer(pMessage);
    bool bOk = true;
    if (pRule) {
        bOk = ShapeHolds(*pRule, pMessage);
        if (bOk && pRule->nPlayerOffset >= 0) {
            const uint16_t nPlayer = ReadMessageU16(pBytes, size_t(pRule->nPlayerOffset));
            if (nPlayer >= kPlayers) bOk = Malformed(pMessage, "player out of range");
            else if (pRule->bSenderOnly && nPlayer != nSender && !IsReplayedComputerOrder(nPlayer, nSender)) bOk = Malformed(pMessage, "player is not the sender");
        }
        if (bOk && pRule->nObjectOffset >= 0) {
            const uint16_t nId = ReadMessageU16(pBytes, size_t(pRule->nObjectOffset));
            if (nId >= uint32_t(kMaxObjects)) bOk = Malformed(pMessage, "object id out of range");
            else if (!IsValidObjectId(nId)) bOk = Malformed(pMessage, "object is not there");
            else if (!SenderMayOrder(nSender, int(g_apObjects[nId]->m_wPlayer)))
                bOk = Malformed(pMessage, "object is not the sender's");
        }
        if (bOk) bOk = RowPointsNearMap(*pRule, pMessage);
        if (bOk && pRule->pfnCheck) bOk = pRule->pfnCheck(pMessage, nSender);
    }
    if (!bOk) return CommandVerdict::Drop;
    out.assign(pBytes, pBytes + nSize);
    if (!pRule || pRule->shape != CommandShape::IdList) return CommandVerdict::Run;

    // The list keeps the ids the sender may order that name live objects, in their order.
    const size_t nCountOffset = size_t(pRule->nCountOffset);
    const size_t nIds = size_t(pRule->nIdsOffset);
    const uint16_t nCount = ReadMessageU16(pBytes, nCountOffset);
    for (uint16_t i = 0; i < nCount; ++i) {
        const uint16_t nId = ReadMessageU16(pBytes, nIds + 2 * i);
        if (nId != kNoObject && nId >= uint32_t(kMaxObjects)) {
            Malformed(pMessage, "object id out of range");
            out.clear();
            return CommandVerdict::Drop;
        }
    }
    uint16_t nKept = 0;
    for (uint16_t i = 0; i < nCount; ++i) {
        const uint16_t nId = ReadMessageU16(pBytes, nIds + 2 * i);
        if (nId == kNoObject || !IsValidObjectId(nId)) {
            EngineTrace("%d - Command %d: object %d is not there, skipped", g_nAISlice, pMessage->nType, int(nId));
            continue;
        }
        if (!SenderMayOrder(nSender, int(g_apObjects[nId]->m_wPlayer))) {
            EngineTrace("%d - Command %d: object %d is not the sender's, skipped", g_nAISlice, pMessage->nType,
                        int(nId));
            continue;
        }
        WriteMessageU16(out.data(), nIds + 2 * nKept, nId);
        ++nKept;
    }
    WriteMessageU16(out.data(), nCountOffset, nKept);
    const int32_t nNewSize = int32_t(nIds + 2 * size_t(nKept));
    WriteMessageI32(out.data(), 4, nNewSize);
    out.resize(size_t(nNewSize));
    return CommandVerdict::Run;
}
