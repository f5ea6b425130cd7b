// The combat orders: they run in the command's slice on every machine and act through the
// armed and moving unit classes; radio messages only for the local player's units.
#include "match/CombatOrders.h"

#include "OrderGroups.h"
#include "match/CommandValidator.h"
#include "match/GameMessage.h"
#include "match/GameRules.h"
#include "match/MatchGlobals.h"
#include "interface/InterfaceSeams.h"
#include "objects/Armed.h"
#include "objects/Attack.h"
#include "objects/GameObject.h"
#include "objects/Moveable.h"
#include "objects/Weapon.h"
#include "units/Carrier.h"
#include "units/Projectile.h"

#include "3dmath.h"

#include <cmath>
#include <vector>

namespace {

// Compared with the whole Type for equality, unlike TYPE_MOVING, which is tested as a mask.
constexpr uint32_t kTypeParatrooper = 0x1CA01;
constexpr uint32_t kTypeMineLayer = 0x205;
constexpr uint32_t kTypeAircraftExt = 0x18A05;
constexpr uint32_t kTypeTransportAircraft = 0x19A01;

enum : int { RADIO_ATTACK = 1 };

// The "no object" id is caught before the lookup. Callers must expect null, since an object may be
// gone by the time its order runs.
CGameObject* LiveObject(uint16_t oi) { return oi == kNoObject ? nullptr : GetGameObject(oi); }

bool IsCarrier(const CGameObject* pObject) { return GetCarrierKind(pObject) != CarrierNone; }

// Reads as many ids as the count field says without looking at nSize. The handlers rely on the
// validator having matched count and size first, so whoever calls them directly must pass a
// message where the two agree. Duplicates are kept.
std::vector<uint16_t> ReadIds(const CGameMessage* pMessage, size_t nCountOffset, size_t nIdsOffset)
{
    const uint16_t nCount = ReadMessageU16(pMessage, nCountOffset);
    std::vector<uint16_t> ids(nCount);
    for (uint16_t i = 0; i < nCount; ++i) ids[i] = ReadMessageU16(pMessage, nIdsOffset + 2 * size_t(i));
    return ids;
}

// Gives the unit only while its kamikaze mode is on. Both attack handlers ask this before they
// look for weapons, because such a unit is sent at the target itself and takes no enemy.
CMoveable* KamikazeUnit(CGameObject* pObject)
{
    if (!(pObject->Type & TYPE_MOVING)) return nullptr;
    CMoveable* pUnit = AsMoveable(pObject);
    return pUnit && pUnit->IsKamikaze() ? pUnit : nullptr;
}

// What the lobbing weapons of one armed unit contribute: the largest of value 2 x 1.5
// (kind 1547) and value 2 x 3 (kind 1549); false when it has no such weapon.
bool LobbingContribution(const CArmed* pUnit, float* pBest)
{
    bool bAny = false;
    for (int i = 0; i < pUnit->m_nWeapons && i < kMaxArmedWeapons; ++i) {
        const CWeapon* pWeapon = pUnit->m_apWeapons[i];
        const ShellSpec* pShell = pWeapon ? pWeapon->m_pShellSpec : nullptr;
        // Empty weapon slots and weapons without a shell spec are passed over.
        if (!pShell) continue;
        float f = 0.0f;
        // A radius of 10 gives 15 here and 30 for the burst rocket.
        if (pShell->nTypeCode == SHELL_ARC_MISSILE) f = float(pShell->nRadius) * 1.5f;
        else if (pShell->nTypeCode == SHELL_BURST_ROCKET) f = float(pShell->nRadius) * 3.0f;
        else continue;
        if (!bAny || f > *pBest) *pBest = f;
        bAny = true;
    }
    return bAny;
}

// An attack may name no target at all, so kNoObject passes although it lies outside the object
// range. Whether the target is still alive is not asked here.
bool CheckAttack(const CGameMessage* pMessage, int)
{
    const uint16_t oiTarget = ReadMessageU16(pMessage, 12);
    return oiTarget == kNoObject || oiTarget < kMaxObjects || RefuseCommand(pMessage, "target id out of range");
}

bool CheckGotoOrUnload(const CGameMessage* pMessage, int)
{
    for (size_t nOffset : {12u, 16u, 20u})
        if (!std::isfinite(ReadMessageF32(pMessage, nOffset))) return RefuseCommand(pMessage, "position not finite");
    return true;
}

// Both ranges include their ends and rest on the order of the enumerators: a new mode or stance
// must lie between the present first and last to be accepted.
bool ValidModes(int32_t nAttackMode, int32_t nStance)
{
    return nAttackMode >= ATTACK_MODE_ALL && nAttackMode <= ATTACK_MODE_EVADE && nStance >= STANCE_FOLLOW &&
           nStance <= STANCE_HOLD;
}

bool CheckAttackMode(const CGameMessage* pMessage, int)
{
    return ValidModes(ReadMessageI32(pMessage, 12), ReadMessageI32(pMessage, 16)) ||
           RefuseCommand(pMessage, "attack mode or stance out of range");
}

bool CheckAttackModeEx(const CGameMessage* pMessage, int)
{
    // This message has the stance at 13 and the attack mode at 17, the reverse of the plain
    // command. Both are checked whatever the flag byte says, so a sender who changes only one must
    // still fill the other with a valid value.
    return ValidModes(ReadMessageI32(pMessage, 17), ReadMessageI32(pMessage, 13)) ||
           RefuseCommand(pMessage, "attack mode or stance out of range");
}

const OrderHandler kHandlers[] = {
    {CMD_ATTACK, OnCommandAttack},
    {CMD_GOTO_OR_UNLOAD, OnCommandGotoOrUnload},
    {CMD_SET_ATTACK_MODE, OnCommandSetAttackMode},
    {CMD_KAMIKAZE_TOGGLE, OnCommandKamikazeToggle},
    {CMD_SET_ATTACK_MODE_EX, OnCommandSetAttackModeEx},
};

// In each row the ids begin where the fixed part ends, with the two-byte count just before them:
// an attack by three units is 20 + 6 = 26 bytes. WithPoints names the position at 12, which makes
// the validator hold it near the map as well.
const CommandRule kRules[] = {
    IdRule(CMD_ATTACK, 20, 18, 20, CheckAttack),
    WithPoints(IdRule(CMD_GOTO_OR_UNLOAD, 26, 24, 26, CheckGotoOrUnload), 12),
    IdRule(CMD_SET_ATTACK_MODE, 22, 20, 22, CheckAttackMode),
    IdRule(CMD_KAMIKAZE_TOGGLE, 14, 12, 14),
    IdRule(CMD_SET_ATTACK_MODE_EX, 23, 21, 23, CheckAttackModeEx),
};

} // namespace

int LobbingHeight(const CArmed* pUnit)
{
    if (!pUnit) return 0;
    float fBest = 0.0f;
    bool bAny = LobbingContribution(pUnit, &fBest);
    for (const CArmed* c = pUnit->GetFirstArmedChild(); c; c = CArmed::GetNextArmedSibling(c))
        bAny = LobbingContribution(c, &fBest) || bAny;
    return bAny ? FloatToInt(fBest) : 0;
}

void OnCommandAttack(const CGameMessage* pMessage)
{
    const uint16_t oiTarget = ReadMessageU16(pMessage, 12);
    const std::vector<uint16_t> ids = ReadIds(pMessage, 18, 20);
    if (ids.empty()) return;

    // The first unit of the list speaks for the whole group, so one order gives at most one pair
    // of radio events. This part depends on the local player and must not change match state; the
    // loop below has to run alike on every machine.
    CGameObject* pFirst = LiveObject(ids.front());
    if (pFirst && !HasType(pFirst->Type, TYPE_UNCOUNTED) && pFirst->m_wPlayer == g_nLocalPlayer) {
        const CGameObject* pTarget = LiveObject(oiTarget);
        // Without a live target the local player stands in as owner, so the two tests below still
        // get a valid player number.
        const int nOwner = pTarget ? int(pTarget->m_wPlayer) : int(g_nLocalPlayer);
        if (g_GameRules.MayBeAttacked(nOwner) && !ArePlayersAllied(nOwner, int(g_nLocalPlayer)))
            PostRadioEventPair(RADIO_ATTACK, pFirst->m_oi, oiTarget);
    }

    for (uint16_t oi : ids) {
        CGameObject* pObject = LiveObject(oi);
        if (!pObject || pObject->Type == kTypeParatrooper) continue;
        if (CMoveable* pKamikaze = KamikazeUnit(pObject)) {
            pKamikaze->SetKamikazeTarget(oiTarget);
            continue;
        }
        CArmed* pArmed = AsArmed(pObject);
        if (!pArmed) continue;
        // Stands before the forgetting, so outside a skirmish a unit without ammunition keeps the
        // enemy it had. Kamikaze units were dealt with above and get their target even when empty.
        if (!g_GameRules.IsSkirmish() && pArmed->IsOutOfAmmo()) continue;
        // Forgetting comes first because foc is read at the time of the call; after AddEnemy it
        // might already stand for the new target.
        pArmed->ForgetEnemy(pArmed->foc, 1);
        pArmed->AddEnemy(oiTarget, 3, nullptr);
    }
}

void OnCommandGotoOrUnload(const CGameMessage* pMessage)
{
    const Vec3 vPos(ReadMessageF32(pMessage, 12), ReadMessageF32(pMessage, 16), ReadMessageF32(pMessage, 20));
    const std::vector<uint16_t> ids = ReadIds(pMessage, 24, 26);
    if (ids.empty()) return;

    CGameObject* pFirst = LiveObject(ids.front());
    // A carrier or mine layer at the head of the list keeps the whole group silent, even when
    // armed units follow it.
    if (pFirst && !HasType(pFirst->Type, TYPE_UNCOUNTED) && pFirst->Type != kTypeMineLayer &&
        !IsCarrier(pFirst) && pFirst->m_wPlayer == g_nLocalPlayer)
        PostRadioEvent(RADIO_ATTACK, pFirst->m_oi);

    for (uint16_t oi : ids) {
        CGameObject* pObject = LiveObject(oi);
        if (!pObject || pObject->Type == kTypeParatrooper) continue;
        if (CMoveable* pKamikaze = KamikazeUnit(pObject)) {
            pKamikaze->SetKamikazeGround(&vPos);
            continue;
        }
        // A carrier with at least one unit aboard unloads and does not fire. An empty one falls
        // through and attacks the position like any other armed unit.
        CCarrier* pCarrier = IsCarrier(pObject) ? AsCarrier(pObject) : nullptr;
        if (pCarrier && pCarrier->m_nCarrying >= 1) {
            pCarrier->UnloadAt(&vPos);
            continue;
        }
        CArmed* pArmed = AsArmed(pObject);
        if (!pArmed) continue;
        pArmed->ForgetEnemy(pArmed->foc, 1);
        // Only the height is raised: with a lobbing height of 30, a point at height 12 is aimed at
        // as 42. A height of 0 leaves the point as given.
        pArmed->AttackPosition(vPos.x, vPos.y + float(LobbingHeight(pArmed)), vPos.z);
    }
}

void OnCommandSetAttackMode(const CGameMessage* pMessage)
{
    const int32_t nAttackMode = ReadMessageI32(pMessage, 12);
    const int32_t nStance = ReadMessageI32(pMessage, 16);
    // The temporary list lives until the loop ends, so iterating over the returned vector directly
    // is fine.
    for (uint16_t oi : ReadIds(pMessage, 20, 22)) {
        if (CArmed* pArmed = AsArmed(LiveObject(oi))) {
            pArmed->SetStance(nStance);
            pArmed->SetAttackMode(nAttackMode);
        }
    }
}

void OnCommandSetAttackModeEx(const CGameMessage* pMessage)
{
    const uint8_t bFlags = reinterpret_cast<const uint8_t*>(pMessage)[12];
    const int32_t nStance = ReadMessageI32(pMessage, 13);
    const int32_t nAttackMode = ReadMessageI32(pMessage, 17);
    for (uint16_t oi : ReadIds(pMessage, 21, 23)) {
        if (CArmed* pArmed = AsArmed(LiveObject(oi))) {
            // Bit 1 applies the attack mode and bit 2 the stance: 3 sets both, 0 changes nothing.
            if (bFlags & 1) pArmed->SetAttackMode(nAttackMode);
            if (bFlags & 2) pArmed->SetStance(nStance);
        }
    }
}

void OnCommandKamikazeToggle(const CGameMessage* pMessage)
{
    for (uint16_t oi : ReadIds(pMessage, 12, 14)) {
        CGameObject* pObject = LiveObject(oi);
        if (!pObject || !(pObject->Type & TYPE_MOVING)) continue;
        // These types carry the moving bit too, so they have to be excluded by their exact type.
        if (pObject->Type == kTypeAircraftExt || pObject->Type == kTypeTransportAircraft ||
            pObject->Type == kTypeParatrooper)
            continue;
        // The command carries no wanted state: each unit is toggled from its own, and an id listed
        // twice is toggled twice.
        if (CMoveable* pUnit = AsMoveable(pObject)) pUnit->ToggleKamikaze();
    }
}

// A new command needs an entry in both arrays. With a handler but no row, the validator would
// check nothing beyond the header size.
OrderGroup CombatOrderGroup() { return {kHandlers, kRules}; }
