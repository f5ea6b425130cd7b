// The deployable unit: construction, packing up into a construction truck step by step in
// the slices, its record, checksum and dump.
#include "units/DeployableUnit.h"

#include "RecordBytes.h"
#include "ai/BasePlan.h"
#include "ai/CompPlayer.h"
#include "economy/PackUp.h"
#include "match/MatchGlobals.h"
#include "match/ObjectRemoval.h"
#include "match/Player.h"
#include "objects/Attack.h"
#include "objects/ConstructionTruck.h"
#include "objects/ObjectRecord.h"
#include "objects/Weapon.h"
#include "shell/Shell.h"
#include "shell/TraceFile.h"

#include <algorithm>
#include <limits>
#include <new>


namespace {

// The first weapon of an armed unit, or null.
CWeapon* FirstWeapon(CArmed* pUnit)
{
    return pUnit && pUnit->m_nWeapons > 0 ? pUnit->m_apWeapons[0] : nullptr;
}

} // namespace

CDeployableUnit::CDeployableUnit(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec) : CArmed(pMsg, pSpec, 0)
{
    SetStance(STANCE_HOLD);
    SetAttackMode(ATTACK_MODE_ALL);
    Type = kType;
}

CDeployableUnit::~CDeployableUnit() = default;

void CDeployableUnit::Destroy()
{
    // The plain object's destruction: a deployable unit never moves.
    CGameObject::Destroy();
    RemoveFromBasePlan(m_wPlayer, m_oi);
    if (!g_bPlayingReplay && m_wPlayer < kMaxPlayers && g_aPlayers[m_wPlayer].m_bComputer &&
        g_aPlayers[m_wPlayer].m_pCompPlayer)
        g_aPlayers[m_wPlayer].m_pCompPlayer->OnTurretDestroyed();
}

int CDeployableUnit::UpdateSlice(int bStep)
{
    if (m_nPackUpMode == DEPLOY_SET_UP)
        return CArmed::UpdateSlice(bStep);
    // Packing up, it no longer fights.
    if (!CMoveable::UpdateSlice(bStep))
        return 0;
    if (!bStep)
        return 1;
    return PackUpStep();
}

int CDeployableUnit::PackUpStep()
{
    switch (m_nPackUpMode) {
    case DEPLOY_COLLECT_ROUNDS:
        // The rounds leave the guns: a hidden gun is still stepped with its carrier and
        // would otherwise fire on while packing, with rounds the truck keeps as well.
        m_nAmmo = 0;
        for (CArmed* c = GetFirstArmedChild(); c; c = GetNextArmedSibling(c)) {
            if (const CWeapon* pWeapon = FirstWeapon(c))
                m_nAmmo += pWeapon->m_nRounds;
            for (int i = 0; i < c->m_nWeapons && i < kMaxArmedWeapons; ++i)
                if (c->m_apWeapons[i])
                    c->m_apWeapons[i]->m_nRounds = 0;
            c->Hide();
        }
        m_nPackUpMode = DEPLOY_FOLD_START;
        return 1;
    case DEPLOY_FOLD_START:
        // Without a truck kind the unit folds on its own model.
        StartPackUpFold(this, GetTruckFoldModel(m_wPlayer));
        m_nPackUpMode = DEPLOY_FOLDING;
        return 1;
    case DEPLOY_FOLDING:
        if (IsPackUpFoldDone(this))
            m_nPackUpMode = DEPLOY_FOLDED;
        return 1;
    case DEPLOY_FOLDED:
        m_nPackUpMode = DEPLOY_MAKE_TRUCK;
        return 1;
    default:
        MakeTruck();
        return 0;
    }
}

void CDeployableUnit::MakeTruck()
{
    // The truck of the unit's own unit record: its packed form carries the unit. When none
    // can be born the unit goes all the same.
    if (ConstructionTruck* pTruck = BirthPackedTruck(this))
        pTruck->m_nAmmo = m_nAmmo;
    RemoveFromBasePlan(m_wPlayer, m_oi);
    // The unit is deleted here: nothing of it is touched afterwards.
    RemoveObjectById(m_oi);
}

void CDeployableUnit::StartPackUp()
{
    if (m_nPackUpMode == DEPLOY_SET_UP)
        m_nPackUpMode = DEPLOY_COLLECT_ROUNDS;
    ClearRenderCallback();
}

void CDeployableUnit::SetAmmo(int32_t nRounds)
{
    CWeapon* pWeapon = FirstWeapon(GetFirstArmedChild());
    if (!pWeapon)
        return;
    // A weapon holds at most 65535 rounds; a truck's count never wraps round.
    pWeapon->m_nRounds = uint16_t(std::clamp<int32_t>(nRounds, 0, std::numeric_limits<uint16_t>::max()));
}

void CDeployableUnit::Save(std::vector<uint8_t>& out) const
{
    CArmed::Save(out);
    PutU32(out, uint32_t(m_nPackUpMode));
    PutU32(out, uint32_t(m_nAmmo));
}

bool CDeployableUnit::ReadRecord(CRecordReader& in, int nLength, bool bApply)
{
    if (!CArmed::ReadRecord(in, nLength, bApply))
        return false;
    if (nLength <= 0)
        return true;
    int32_t nMode = 0, nAmmo = 0;
    if (!in.ReadI32(&nMode) || !in.ReadI32(&nAmmo))
        return false;
    if (nMode < DEPLOY_SET_UP || nMode > DEPLOY_MAKE_TRUCK || nAmmo < 0)
        return false;
    if (bApply) {
        m_nPackUpMode = nMode;
        m_nAmmo = nAmmo;
    }
    return true;
}

void CDeployableUnit::ComputeChecksum()
{
    CArmed::ComputeChecksum();
    uint32_t dwSum = UpdateChecksum(Checksum, &m_nPackUpMode, 4, 0);
    Checksum = UpdateChecksum(dwSum, &m_nAmmo, 4, 0);
}

void CDeployableUnit::Dump(int nLevel)
{
    CArmed::Dump(nLevel);
    if (nLevel <= 0)
        return;
    TracePrint(nLevel, " m_nPackUpMode=%d m_nAmmo=%d", m_nPackUpMode, m_nAmmo);
}

CDeployableUnit* AsDeployableUnit(CGameObject* pObject)
{
    return pObject && pObject->Type == CDeployableUnit::kType ? dynamic_cast<CDeployableUnit*>(pObject) : nullptr;
}

CGameObject* ConstructDeployableUnit(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec)
{
    return new (std::nothrow) CDeployableUnit(pMsg, pSpec);
}
