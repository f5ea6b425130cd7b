// Area damage: one explosion deals its damage to every game object whose bounding sphere
// reaches into the blast, keeps the players' and the armed units' damage and kill
// statistics, makes the victims react and hands the blast on to the landscape objects.
// It runs inside a slice on every machine and comes out the same everywhere.
#pragma once

#include "3dmath.h"

#include <cstdint>

class CProjectile;
class CGameObject;

// Laid out like a game message (type 65, size 40, sender 0), built by the caller and
// never sent.
struct BlastInfo {
    uint32_t dwType = 65;
    uint32_t dwSize = 40;
    uint32_t dwSender = 0;
    int32_t nDamage = 0;          // damage at the centre
    Vec3 vCentre;
    uint16_t wRadius = 0;         // world units; 0 counts as 1
    uint16_t oiSource = 0xFFFF;   // the object that fired or caused the blast
    int32_t nPlayer = 0;          // the player the blast is credited to
    const CProjectile* pProjectile = nullptr;  // the projectile that burst, may be null
};

// The type codes of the two flame-thrower kinds and of the kind that is never damaged.
constexpr uint32_t TYPE_FLAME_INFANTRY = 0xCA03;
constexpr uint32_t TYPE_FLAME_VEHICLE = 0xAA03;
constexpr uint32_t TYPE_PARACHUTIST = 0x1CA01;
// Every blast that reaches an object deals at least this much.
constexpr int32_t kBlastMinimumDamage = 30;

void ApplyBlastDamage(const BlastInfo* pBlast);

// The damage at distance fDist from the centre: damage x (r - dist) / r; 0 or less when the
// object is not reached.
float BlastFalloffDamage(const BlastInfo* pBlast, float fDist);
// The skill factor of an attacker's merit m against the victim's tm (either may be 0):
// the damage is scaled by (100 + k) / 100.
float BlastSkillFactor(float m, float tm);

// The armed units' side of a blast: the unit's merit, its damage and kill statistics (a kill
// returns the new count) and a new enemy (reason 2, no record). Objects that are not armed
// units are left alone (merit 0, no kills).
float GetArmedMerit(CGameObject* pObject);
void AddArmedBlastDamage(CGameObject* pAttacker, bool bEnemy, int nDamage);
int AddArmedBlastKill(CGameObject* pAttacker, bool bEnemy);
void AddArmedBlastEnemy(CGameObject* pVictim, uint16_t oiSource);
