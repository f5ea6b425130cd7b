// Fighting inside tunnels (see TunnelFight.h).
#include "units/TunnelFight.h"

#include "match/MatchGlobals.h"
#include "objects/Armed.h"
#include "objects/GameObject.h"
#include "objects/Weapon.h"
#include "units/Projectile.h"
#include "units/Tunnel.h"

namespace {

// Lets a transit item choose one enemy item in its tunnel and fire its unit's weapons at it. Fight
// decides by the unit's attack mode, keeps a target while that target is travelling, and otherwise
// picks a new one through TargetNearestAttacker or SeekEnemy. Both end in TakeTarget, which keeps
// two sides in step: the item's m_pTarget and the target's list of attackers. Choosing and firing
// do not happen in the same call, so a new target is first shot at in the next one.
constexpr int kAttackEngage = 0;
constexpr int kAttackReturnFire = 1;
constexpr int kAttackHoldFire = 2;
constexpr int kAttackEngageToo = 3;
constexpr float kNoDistance = 100000.0f;

bool IsTravelling(const CTunnel_Item* p) { return p && p->m_State == TRANSIT_TRAVELLING; }

// The item takes a new target and joins its attackers; an earlier target is let go first.
void TakeTarget(CTunnel_Item* pItem, CTunnel_Item* pTarget)
{
    // Taking the same target again must not enter the item twice in its attackers.
    if (pItem->m_pTarget == pTarget) return;
    // StopTargeting finds the old list through m_pTarget, so it has to run before the pointer is
    // changed.
    pItem->StopTargeting();
    pItem->m_pTarget = pTarget;
    pTarget->AddAttacker(pItem);
}

// Fires every ready weapon of the armed object at the target item; true when one fired.
// Turret shots are heard at the target and light its section.
bool FireWeapons(CArmed* pArmed, CTunnel_Item* pTarget, bool bTurret)
{
    bool bFired = false;
    // The count is capped at the size of the weapon array.
    const int nWeapons = pArmed->m_nWeapons < kMaxArmedWeapons ? pArmed->m_nWeapons : kMaxArmedWeapons;
    for (int i = 0; i < nWeapons; ++i) {
        CWeapon* pWeapon = pArmed->m_apWeapons[i];
        // A weapon fires strictly after its time: one due at 5000 is still silent at 5000 and
        // fires at 5001.
        if (!pWeapon || pWeapon->m_nRounds < 1 || !(pWeapon->m_dwNextShot < g_dwGameTime)) continue;
        // The damage of one shot is its shell's, as outside the tunnel.
        const WeaponSpec* pSpec = pWeapon->GetSpec();
        const int nDamage = pWeapon->m_pShellSpec ? pWeapon->m_pShellSpec->nDamage : pSpec ? pSpec->nDamage : 0;
        DamageUnit(pTarget, nDamage);
        pWeapon->ScheduleNextShot(true);
        bFired = true;
        if (!bTurret) continue;
        if (CGameObject* pTargetUnit = pTarget->Unit())
            pTargetUnit->PlayEventSound(uint32_t(pSpec ? pSpec->nKind : 0), &pTarget->m_vVirtualPos);
        if (pTarget->m_pSection) pTarget->m_pSection->m_nDisplayLevel = kDisplayLevelHit;
    }
    return bFired;
}

} // namespace

bool Fight(CTunnel_Item* pItem)
{
    CGameObject* pUnit = pItem ? pItem->Unit() : nullptr;
    CArmed* pArmed = pUnit ? pUnit->AsArmedObject() : nullptr;
    if (!pArmed) return false;
    switch (pArmed->AM) {
    case kAttackEngage:
    case kAttackEngageToo:
        // A target that has reached a door or left the tunnel is no longer travelling, so the code
        // falls through to choosing again. Attackers come before enemies further ahead.
        if (IsTravelling(pItem->m_pTarget)) return FireAtTarget(pItem);
        if (!pItem->m_Attackers.Empty())
            TargetNearestAttacker(pItem);
        else
            SeekEnemy(pItem);
        return false;
    case kAttackReturnFire:
        if (IsTravelling(pItem->m_pTarget)) return FireAtTarget(pItem);
        // This mode answers attackers but does not look for enemies itself.
        if (!pItem->m_Attackers.Empty()) TargetNearestAttacker(pItem);
        return false;
    case kAttackHoldFire:
        // Letting the target go also lets the item move on, because CTunnel_Item::Step halts its
        // clock while a target is set.
        pItem->StopTargeting();
        return false;
    default:
        return false;
    }
}

bool FireAtTarget(CTunnel_Item* pItem)
{
    CGameObject* pUnit = pItem ? pItem->Unit() : nullptr;
    CTunnel_Item* pTarget = pItem ? pItem->m_pTarget : nullptr;
    if (!pUnit || !pTarget || !(pUnit->Type & TYPE_ARMED)) return false;
    CArmed* pArmed = pUnit->AsArmedObject();
    if (!pArmed) return false;
    bool bFired = FireWeapons(pArmed, pTarget, false);
    int nSteps = 0;
    for (CGameObject* pChild = pUnit->GetFirstGameObjectChild(); pChild;
         pChild = CGameObject::NextGameObjectSibling(pChild)) {
        // The limit ends the walk if the chain of children is damaged.
        if (++nSteps > kLoopSentryLimit) break;
        if (!(pChild->Type & TYPE_ARMED)) continue;
        if (CArmed* pTurret = pChild->AsArmedObject())
            if (FireWeapons(pTurret, pTarget, true)) bFired = true;
    }
    return bFired;
}

void SeekEnemy(CTunnel_Item* pItem)
{
    CGameObject* pUnit = pItem ? pItem->Unit() : nullptr;
    if (!pUnit || !pItem->m_pSection) return;
    const bool bForward = pItem->IsForward();
    float fBest = kNoDistance;
    CTunnel_Item* pFound = nullptr;
    // The search starts in the section after the item's own and stops at the first one that holds
    // an enemy. With enemies two and three sections ahead, the nearest of those in the second is
    // taken.
    CTunnelSection* s = bForward ? pItem->m_pSection->Next() : pItem->m_pSection->Previous();
    for (int n = 0; n < kTunnelLookAhead && s && !pFound; ++n) {
        for (CTunnel_Item* r = s->m_Items.m_pFirst; r; r = CSectionItemList::Next(r)) {
            CGameObject* pOther = r->Unit();
            // Players are told apart by number only: allies fight each other here too.
            if (!pOther || pOther->m_wPlayer == pUnit->m_wPlayer) continue;
            if (bForward && r->m_State != TRANSIT_TRAVELLING) continue;
            const float d = TunnelGroundDistance(pItem->m_vVirtualPos, r->m_vVirtualPos);
            if (d < fBest) {
                fBest = d;
                pFound = r;
            }
        }
        s = bForward ? s->Next() : s->Previous();
    }
    if (pFound) TakeTarget(pItem, pFound);
}

void TargetNearestAttacker(CTunnel_Item* pItem)
{
    if (!pItem) return;
    float fBest = kNoDistance;
    CTunnel_Item* pNearest = nullptr;
    for (CTunnel_Item* a = pItem->m_Attackers.m_pFirst; a; a = CAttackerList::Next(a)) {
        const float d = TunnelGroundDistance(pItem->m_vVirtualPos, a->m_vVirtualPos);
        // On equal distances the attacker listed first stays chosen.
        if (d < fBest) {
            fBest = d;
            pNearest = a;
        }
    }
    if (pNearest) TakeTarget(pItem, pNearest);
}

void DamageUnit(CTunnel_Item* pItem, int nAmount)
{
    if (CGameObject* pUnit = pItem ? pItem->Unit() : nullptr) pUnit->TakeDamage(nAmount);
}

bool IsDead(const CTunnel_Item* pItem)
{
    const CGameObject* pUnit = pItem ? pItem->Unit() : nullptr;
    // The hit points are read as signed, so a count taken below zero is dead as well: 0xFFFFFFFD
    // reads as -3. An item without a unit does not count as dead.
    return pUnit && int32_t(pUnit->m_dwCurrentHitPoints) <= 0;
}
