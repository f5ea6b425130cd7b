// Weak stand-ins for the attack behaviour and the weapon set-up of armed units, so that the
// enemy list, record and merit tests link before those parts are built. The real
// definitions replace them as soon as they are in the game library; each stand-in records
// its calls for the tests.
#include "ArmedStandIns.h"

#include "objects/Armed.h"

ArmedStandInLog g_ArmedStandInLog;

#define KV_WEAK __attribute__((weak))

KV_WEAK int CArmed::UpdateSlice(int bStep) { return CMoveable::UpdateSlice(bStep); }
KV_WEAK int CArmed::CanEngageEnemy(uint16_t, CArmed*, const EnemyInfo*) { return 1; }
KV_WEAK void CArmed::OnNoEnemies() { ++g_ArmedStandInLog.nNoEnemies; }
KV_WEAK void CArmed::SetAttackMode(int am) { AM = am; }
KV_WEAK void CArmed::SetStance(int stance) { m_nStance = stance; }
KV_WEAK void CArmed::OnShotFired(CWeapon*) { ++m_num_shots_fired; }
KV_WEAK void CArmed::AttackObject(uint16_t oi, int nWhy)
{
    g_ArmedStandInLog.nAttackOi = oi;
    g_ArmedStandInLog.nAttackWhy = nWhy;
    ++g_ArmedStandInLog.nAttacks;
}
KV_WEAK void CArmed::SetAttackState(int nState) { m_nAttackState = nState; }
KV_WEAK void CArmed::NavStop() { ++g_ArmedStandInLog.nNavStops; }
KV_WEAK void CArmed::SetUpWeapons(const ObjectBirthMessage*, const UnitSpec*) {}
KV_WEAK int CArmed::GetFirepower() const { return g_ArmedStandInLog.nFirepower; }
