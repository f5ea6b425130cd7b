// The weapons of armed units. Every weapon of an armed unit is one small object of the
// classes below, made by the unit's weapon set-up from the weapon's kind code. A weapon
// keeps its rounds, its reload timing, its range and aim tolerance from its unit record, finds
// its muzzles on its carrier's model, launches projectiles and plays its firing sound and
// muzzle flash. Weapons have no record of their own: the armed unit saves their rounds
// and folds their reload timing into its checksum.
#pragma once

#include "3dmath.h"
#include "Euler.h"

#include <cstdint>

class C3DModel;
class C3DObject;
class CGameObject;
class CSound;
struct ShellSpec;
struct TargetInfo;

// The unit record of one weapon of a unit.
struct WeaponSpec {
    const char* pszName = nullptr;
    int32_t nKind = 0;             // 0x601..0x60F, chooses the weapon class
    int32_t nDamage = 0;           // 0 selects the defaults below
    uint16_t wRange = 0;
    uint16_t wAimTolerance = 0;
    int32_t nProjectileFigure = 0; // handed to every projectile
    uint32_t dwReload = 0;         // ms
    uint32_t dwReloadSpread = 0;   // ms
};

// What a weapon takes when its unit record's damage figure is 0.
constexpr uint32_t kWeaponDefaultReload = 5000;
constexpr uint32_t kWeaponDefaultReloadSpread = 500;
constexpr uint16_t kWeaponDefaultRange = 200;
constexpr uint16_t kWeaponDefaultAimTolerance = 1;
constexpr int32_t kWeaponDefaultProjectileFigure = 15;
constexpr uint16_t kUnlimitedRounds = 0xFFFF;
constexpr int kMaxMuzzles = 10;

class CWeapon {
public:
    CWeapon() = default;
    virtual ~CWeapon() = default;
    CWeapon(const CWeapon&) = delete;
    CWeapon& operator=(const CWeapon&) = delete;

    // Mounts the weapon on its carrier (a unit, or a turret part without an object id):
    // finds the muzzles on the carrier's model and takes its figures from the unit record.
    virtual void Setup(CGameObject* pCarrier, const WeaponSpec* pSpec, int nCapacity, const ShellSpec* pShell);
    // Rounds left and the reload over.
    virtual bool IsReady();
    // d[0] distance to the target, d[2] the target's radius.
    virtual bool IsInRange(const float* d);
    // a[0] the aim error.
    virtual bool IsAimed(const float* a);
    virtual bool CanFireAt(const TargetInfo* pInfo);
    // Fires one shot at the target (null: at the aim point of the record). The result of
    // PlayFireEffect, or 0 when it did not fire.
    virtual int Fire(int nValue, CGameObject* pTarget, const TargetInfo* pInfo);
    virtual int PlayFireEffect(const Vec3* pMuzzle, bool bVisible) = 0;

    // The next shot after a full reload (bFull: the merit-shortened one of a supplied
    // unit; otherwise three reloads with the spread), or one salvo step later.
    void ScheduleNextShot(bool bFull);
    void ScheduleSalvoShot(uint32_t dwDelay, bool bFull);

    // The unit that owns the weapon: the carrier, or the carrier's scene parent when the
    // carrier has no object id (a turret part). Null when it is gone.
    CGameObject* GetOwner() const;
    const WeaponSpec* GetSpec() const { return m_pSpec; }

    const ShellSpec* m_pShellSpec = nullptr;
    int32_t m_nSlot = 0;
    uint16_t m_nRounds = 0;
    uint16_t m_nMaxRounds = 0;
    uint16_t m_nAimTolerance = 0;
    uint16_t m_nRange = 0;
    uint16_t m_nMuzzles = 0;
    uint16_t m_nCurrentMuzzle = 0;
    uint16_t m_nShellFigure = 0;
    int32_t m_nProjectileFigure = 0;
    Vec3 m_avMuzzle[kMaxMuzzles] = {};
    uint32_t m_dwNextShot = 0;
    uint32_t m_dwReload = 0;
    uint32_t m_dwReloadSpread = 0;
    CGameObject* m_pCarrier = nullptr;

protected:
    // The kind code of the unit record, 0 without one.
    int GetKind() const;
    // The sound at the muzzle, with the pitch variation when bPitch.
    void PlayShotSound(int nSound, const Vec3* pMuzzle, bool bPitch, bool bLight);
    // Whether the muzzle flash is shown: a visible shot of a visible carrier that is no
    // infantry.
    bool ShowsFlash(bool bVisible) const;

    const WeaponSpec* m_pSpec = nullptr;
};

// Cannons and guns: 0x601, 0x602, 0x603, 0x60D.
class CWeapon601 : public CWeapon {
public:
    int PlayFireEffect(const Vec3* pMuzzle, bool bVisible) override;
};

// Missile launchers: 0x604, 0x605, 0x606, 0x60B, 0x60C; they reach 95 less.
class CWeapon604 : public CWeapon {
public:
    bool IsInRange(const float* d) override;
    int PlayFireEffect(const Vec3* pMuzzle, bool bVisible) override;
};

// Machine guns and every code no other class takes: 0x607, 0x608. An aircraft fires only
// at a target in front of it.
class CWeapon607 : public CWeapon {
public:
    bool CanFireAt(const TargetInfo* pInfo) override;
    int PlayFireEffect(const Vec3* pMuzzle, bool bVisible) override;
};

class CWeapon609 : public CWeapon {
public:
    int PlayFireEffect(const Vec3* pMuzzle, bool bVisible) override;
};

// Bombs: only from an aircraft whose flag word enables them, at a target nearer than 95.
class CWeapon60A : public CWeapon {
public:
    bool IsReady() override;
    bool IsInRange(const float* d) override;
    bool CanFireAt(const TargetInfo* pInfo) override;
    int PlayFireEffect(const Vec3* pMuzzle, bool bVisible) override;
};

// The detector ship's weapon: only while its carrier's parent at mounting is one.
class CWeapon60E : public CWeapon {
public:
    void Setup(CGameObject* pCarrier, const WeaponSpec* pSpec, int nCapacity, const ShellSpec* pShell) override;
    bool IsReady() override;
    int PlayFireEffect(const Vec3* pMuzzle, bool bVisible) override;

    C3DObject* m_pCarrierParent = nullptr;
};

// Fires silently.
class CWeapon60F : public CWeapon {
public:
    int PlayFireEffect(const Vec3* pMuzzle, bool bVisible) override;
};

// The weapon class of a kind code (0x607's class for codes no other class takes).
CWeapon* CreateWeapon(int nKind);

// The muzzle after current among count: current + 1, or 0 after the last.
int NextMuzzle(int nCount, int nCurrent);

// Varies the pitch of a sound just played, on this machine only. Without a unit record (an
// object's event sound) the shared range widens to 0.8..1.2 for good.
void PlayWeaponSoundPitch(CSound* pSound, const WeaponSpec* pSpec, bool bLight);
// The event sounds' name for it.
inline void VarySoundPitch(CSound* pSound, const WeaponSpec* pSpec, bool bLight)
{
    PlayWeaponSoundPitch(pSound, pSpec, bLight);
}
// The shared pitch range back at 0.93..1.06 (between matches).
void ResetWeaponSoundPitch();
