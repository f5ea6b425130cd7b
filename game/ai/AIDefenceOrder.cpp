// Our own game command 124: a computer player's task sets a unit's defence position.
#include "AIDefenceOrder.h"

#include "match/CommandValidator.h"
#include "match/GameMessage.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "objects/Armed.h"
#include "objects/GameObject.h"
#include "shell/Shell.h"

#include "3derr.h"

#include <cmath>
#include <cstring>

// Carries one unit id and one point from a computer player's task to the unit through the command
// stream. The builder packs them, the check decides whether a received copy may pass, and the
// handler tests everything again before it touches the unit. Offsets here and in the handler must
// change together.
void BuildAIDefencePosition(uint8_t* pMessage, uint16_t oiUnit, const Vec3& vPosition)
{
    // Bytes 8 to 11 and 14 to 15 are not written below, so this clearing is what gives them a
    // fixed value.
    std::memset(pMessage, 0, size_t(kAIDefencePositionSize));
    WriteMessageI32(pMessage, 0, CMD_AI_SET_DEFENCE_POSITION);
    WriteMessageI32(pMessage, 4, kAIDefencePositionSize);
    WriteMessageU16(pMessage, 12, oiUnit);
    WriteMessageF32(pMessage, 16, vPosition.x);
    WriteMessageF32(pMessage, 20, vPosition.y);
    WriteMessageF32(pMessage, 24, vPosition.z);
}

void OnCommandAISetDefencePosition(const CGameMessage* pMessage)
{
    // The size is tested before the reads, which reach up to byte 27.
    if (!pMessage || pMessage->nSize != kAIDefencePositionSize) {
        EngineTrace("%d - Defence position order of a wrong size dropped", g_nAISlice);
        return;
    }
    const uint16_t oi = ReadMessageU16(pMessage, 12);
    const Vec3 v(ReadMessageF32(pMessage, 16), ReadMessageF32(pMessage, 20), ReadMessageF32(pMessage, 24));
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
        EngineTrace("%d - Defence position order for %d without a position dropped", g_nAISlice, int(oi));
        return;
    }
    CGameObject* pObject = GetGameObject(oi);
    CArmed* pUnit = pObject && !(pObject->State & STATE_DESTROYED) ? AsArmed(pObject) : nullptr;
    // The player number is range-checked before it indexes g_aPlayers; a null pUnit stands for a
    // missing, destroyed or unarmed object alike.
    if (!pUnit || pUnit->m_wPlayer >= kPlayerCount || !g_aPlayers[pUnit->m_wPlayer].m_bComputer) {
        EngineTrace("%d - Defence position order for %d: no armed unit of a computer player", g_nAISlice, int(oi));
        return;
    }
    pUnit->SetDefencePosition(&v);
}

bool CheckAISetDefencePosition(const CGameMessage* pMessage, int /*nSender*/)
{
    if (!g_bPlayingReplay) return RefuseCommand(pMessage, "a computer player's order from another machine");
    return true;
}
