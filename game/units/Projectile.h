// Projectiles in flight: shells, missiles, rockets, bombs, flames, surface runners and
// flares. A projectile is a moving object outside the object table that plays a flight
// track built at launch, tests once a slice whether it hit its target or came to the end
// of its flight, then bursts. The list g_ProjectileList owns them.
#pragma once

#include "objects/Moveable.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

class CRecordReader;
struct CEuler;

// A row of a player's shell table.
struct ShellSpec {
    const char* pszName = nullptr;
    const char* pszModelName = nullptr;
    class C3DModel* pModel = nullptr;
    int32_t nIndex = 0;
    int32_t nClass = 0;
    int32_t nTypeCode = 0;     // 1540..1551 choose the projectile class
    int32_t nDamage = 0;
    int32_t nRadius = 0;
    uint16_t wCost = 0;
};

// The projectile birth message (74 bytes on the wire, never sent).
struct ProjectileBirthMessage {
    uint32_t dwType = 2;
    uint32_t dwSize = 74;
    uint32_t dwSender = 0;
    uint16_t oiNew = 0xFFFF;
    uint16_t wOwner = 0;
    int32_t nShellRow = 0;
    Vec3 vPosition;
    Vec3 vRotation;
    int32_t nRotationOrder = 0;
    int32_t nZero = 0;
    uint16_t oiShooter = 0xFFFF;
    uint16_t oiTarget = 0xFFFF;
    uint16_t wWeaponValue = 0;
    int32_t nSpeed = 0;          // muzzle speed, world units per second
    Vec3 vTargetPosition;
};

enum : int32_t {
    SHELL_MISSILE_A = 1540, SHELL_MISSILE_B = 1541, SHELL_MISSILE_C = 1542,
    SHELL_ROCKET_A = 1543, SHELL_ROCKET_B = 1544, SHELL_FLAME = 1545, SHELL_BOMB = 1546,
    SHELL_ARC_MISSILE = 1547, SHELL_DIVE_MISSILE = 1548, SHELL_BURST_ROCKET = 1549,
    SHELL_SURFACE = 1550, SHELL_FLARE = 1551,
};

class CProjectile : public CMoveable {
public:
    // The record after the moveable's: Origin, Impact, m_fOrgDistanceToTarget,
    // m_vPrevPosition, m_vPrevTargetPosition.
    static constexpr uint32_t RECORD_BYTES = 52;

    CProjectile(const ProjectileBirthMessage* pMsg, const ShellSpec* pShell);
    ~CProjectile() override;

    int UpdateSlice(int bStep) override;
    int UpdateAnimations() override;
    void Dump(int nLevel) override;
    void ComputeChecksum() override;
    void Save(std::vector<uint8_t>& out) const override;
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override;

    // Added operations.
    virtual void PlaceAtLaunch(CGameObject* pShooter, const ProjectileBirthMessage* pMsg);
    virtual void Launch(const CGameObject* pMarker);
    virtual void ShowImpactBurst(int bDirect);

    void InitFromBirth(const ProjectileBirthMessage* pMsg, const ShellSpec* pShell, int bLaunch);
    void OnDirectHit();
    void OnGroundImpact();
    void Explode(uint16_t oiShooter);
    void Scatter(Vec3* pAim);
    void PlayImpactSound();

    // The target object, when the impending-impact index names one.
    CGameObject* GetTarget() const;

    uint32_t m_hpCauses = 0;
    uint16_t m_usDamageRadius = 0;
    int32_t index = 0;                 // weapon kind 0..47
    int32_t m_bShown = 1;
    uint16_t m_oiImpendingImpact = 0xFFFF;
    int32_t bImpendingImpact = 0;
    Vec3 Origin;
    Vec3 Impact;
    float m_fOrgDistanceToTarget = 0.0f;
    Vec3 m_vPrevPosition;
    Vec3 m_vPrevTargetPosition;
    const ShellSpec* m_pShell = nullptr;
    uint16_t m_oiShotBy = 0xFFFF;      // "shot by"
    uint8_t m_bTrailActive = 0;
};

class CMissileProjectile : public CProjectile {
public:
    using CProjectile::CProjectile;
    void PlaceAtLaunch(CGameObject* pShooter, const ProjectileBirthMessage* pMsg) override;
    void Launch(const CGameObject* pMarker) override;
    int32_t m_nExtra = 0;
};
class CArcMissileProjectile : public CMissileProjectile {
public:
    using CMissileProjectile::CMissileProjectile;
    void Launch(const CGameObject* pMarker) override;
};
class CDiveMissileProjectile : public CMissileProjectile {
public:
    using CMissileProjectile::CMissileProjectile;
    void Launch(const CGameObject* pMarker) override;
};
class CRocketProjectile : public CProjectile {
public:
    using CProjectile::CProjectile;
    void PlaceAtLaunch(CGameObject* pShooter, const ProjectileBirthMessage* pMsg) override;
    void Launch(const CGameObject* pMarker) override;
};
class CBurstRocketProjectile : public CRocketProjectile {
public:
    using CRocketProjectile::CRocketProjectile;
};
class CSurfaceProjectile : public CProjectile {
public:
    CSurfaceProjectile(const ProjectileBirthMessage* pMsg, const ShellSpec* pShell);
    // No moving sound; its wake runs while it moves.
    bool SetState(uint32_t dwBits) override;
    void PlaceAtLaunch(CGameObject* pShooter, const ProjectileBirthMessage* pMsg) override;
    void Launch(const CGameObject* pMarker) override;
};
class CFlameProjectile : public CProjectile {
public:
    CFlameProjectile(const ProjectileBirthMessage* pMsg, const ShellSpec* pShell);
    void PlaceAtLaunch(CGameObject* pShooter, const ProjectileBirthMessage* pMsg) override;
    void Launch(const CGameObject* pMarker) override;
};
class CBombProjectile : public CProjectile {
public:
    using CProjectile::CProjectile;
    void PlaceAtLaunch(CGameObject* pShooter, const ProjectileBirthMessage* pMsg) override;
    void Launch(const CGameObject* pMarker) override;
};
// A flare rises in an arc above its target and then drifts slowly down; it carries no
// damage and shows no burst.
class CFlareProjectile : public CProjectile {
public:
    using CProjectile::CProjectile;
    void Launch(const CGameObject* pMarker) override;
};

// The projectiles in flight, in birth order; the list owns them.
extern std::list<CProjectile*> g_ProjectileList;

// The factory: the class of the shell's type code, its weapon kind, then AddProjectile.
CProjectile* BirthProjectile(const ProjectileBirthMessage* pMsg, const ShellSpec* pShell, int nWeaponKind);
void AddProjectile(CProjectile* p, const ProjectileBirthMessage* pMsg, const ShellSpec* pShell);
// The projectile of one weapon's shot: fills the projectile birth message (never sent) and
// runs the factory with the weapon's slot as the weapon kind. The shell, the muzzle in the
// world, the rotation, the shooter's id, the weapon's value, the target's id (0xFFFF none),
// the projectile figure and the aim point. Nothing for a weapon without a shell or a
// shooter that is gone.
void CreateProjectileBirth(const ShellSpec* pShell, const Vec3* pMuzzle, const CEuler* pRotation, uint16_t wShooter,
                           int nValue, uint16_t wTarget, int nProjectileFigure, const Vec3* pAimPoint, int nSlot);
void UpdateProjectilesSlice();
// The shells in flight add their checksums to the slice's frame checksum (in a slice that
// takes checksums, after the list's step), so that a shell flying differently on two
// machines shows before it lands.
void AddProjectileChecksums();
void UpdateProjectilesBetweenSlices();
void QuantizeProjectiles();
void ForgetProjectiles();
void DropAllProjectiles();

// The projectiles in flight in a saved game: the count, then per projectile in list order its
// shell (the table's player and row), owner, weapon kind, shooter, target, the impact values
// the birth sets, its birth point, and its own record (object, navigator with its flight track,
// moving unit, projectile) with its length. A shell found in no player's table cannot be built
// again and is left out.
void SaveProjectilesInFlight(std::vector<uint8_t>& out);
// Reads that part and builds the projectiles, which are not in flight yet: AdoptProjectiles
// puts them in the list, DiscardProjectiles lets them go. False, with the reason in *pstrError
// and nothing built, for a damaged part (an unknown shell or owner, an object index out of
// range, a record that is short, damaged or longer than its own).
bool ReadProjectilesInFlight(CRecordReader& in, int nVersion, std::vector<CProjectile*>* pOut, std::string* pstrError);
void AdoptProjectiles(const std::vector<CProjectile*>& projectiles);
void DiscardProjectiles(std::vector<CProjectile*>* pProjectiles);

// The hit tests. A, B: the last and the current position; Tprev the target's position at
// the last slice.
bool SegmentHitsTarget(const Vec3& a, const Vec3& b, const Vec3& vTargetPrev, const CGameObject* pTarget);
Vec3 SegmentImpactPoint(const Vec3& a, const Vec3& b, const CGameObject* pTarget);
// The object's horizontal bounding radius and the height of its highest box corner.
float HorizontalRadius(const CGameObject* pObject);
float TopHeight(const CGameObject* pObject);

// The shooter's merit ratio (0..1) when it is an armed unit, else 0.
float GetShooterMeritRatio(CGameObject* pShooter);

