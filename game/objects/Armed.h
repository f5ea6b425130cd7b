// The armed unit: every game object that carries weapons and fights (armed vehicles and
// ships, deployed guns, the turrets mounted on them, infantry, aircraft). It adds to the
// moving unit its weapons, the geometry of its current target, a short ranked list of
// enemies, the attack mode, stance and attack state, a defence position, the target
// preferences and the combat statistics its merit is computed from.
#pragma once

#include "movement/Path.h"
#include "objects/Moveable.h"

#include <cstdint>
#include <vector>

class CWeapon;
struct ObjectBirthMessage;
struct UnitSpec;
struct UnitWeaponSlot;
struct UnitPartRecord;

// The geometry of one target as seen from a unit. Saved as one 46-byte block.
struct TargetInfo {
    static constexpr uint32_t RECORD_BYTES = 46;

    float XZ = 0.0f;     // octagonal horizontal distance to the aim point
    float Y = 0.0f;      // aim height minus the unit's height
    float Rad = 0.0f;    // the target's bounding radius
    float A = 0.0f;      // signed angle from the unit's heading to the aim point
    uint32_t f = 0;      // TARGET_* flags
    Vec3 vAim;           // aim point
    uint8_t cff = 0;
    CGameObject* so = nullptr;  // carried only; never set
    CGameObject* to = nullptr;

    void Clear() { *this = TargetInfo(); }
    // Fills the geometry of target as seen from self; no target zeroes the record. The
    // flags f and cff keep their values.
    static void Compute(TargetInfo* pInfo, CGameObject* pSelf, CGameObject* pTarget);
    // The 46-byte block, little-endian; so and to are written as 0.
    void Save(std::vector<uint8_t>& out) const;
    // Reads the block; the reserved bytes and so/to are ignored.
    void Read(const uint8_t* p);
    // Whether the block's floats are all numbers (none NaN or infinite).
    static bool AreNumbers(const uint8_t* p);
};

enum : uint32_t {
    TARGET_VISIBLE = 0x1,
    TARGET_IN_RANGE = 0x2,
    TARGET_LOOKED_AT = 0x10000000,
};

// One entry of the enemy list. Saved as one 56-byte block.
struct EnemyInfo {
    static constexpr uint32_t RECORD_BYTES = 56;

    uint16_t oi = kNoObject;
    int32_t why = 0;     // 1 seen, 3 ordered; higher ranks first; 0 about to be dropped
    int32_t pref = 0;    // preference rank 0..15
    TargetInfo ti;

    // True when a ranks before b: greater why, then smaller pref, then smaller XZ.
    static bool Precedes(const EnemyInfo& a, const EnemyInfo& b);
    void Save(std::vector<uint8_t>& out) const;
    void Read(const uint8_t* p);
};

constexpr int kMaxArmedWeapons = 5;
constexpr int kMaxEnemySlots = 4;
constexpr int kMaxEnemies = 3;
constexpr int kNumTargetPrefs = 16;
constexpr int kNumAirTargets = 4;

class CArmed : public CMoveable {
public:
    // The CArmed part of the record without weapons and without the enemy list.
    static constexpr uint32_t RECORD_FIXED_BYTES = 30 + TargetInfo::RECORD_BYTES + 8 + 36;
    static constexpr uint32_t RECORD_LIST_BYTES = kMaxEnemySlots * EnemyInfo::RECORD_BYTES;

    // kind (low 16 bits) matters only without a birth message (turrets).
    CArmed(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec, int kind);
    ~CArmed() override;

    // Replaced operations of the game object.
    void ShowInfo() override;
    void OnObjectRemoved(CGameObject* pObject) override;
    int UpdateSlice(int bStep) override;
    int RevealSquare(uint16_t x, uint16_t z) override;
    void Dump(int nLevel) override;
    void ComputeChecksum() override;
    CArmed* AsArmedObject() override { return this; }
    bool IsAttacking() const override { return m_nAttackState == 4; }

    // The object record: the moving unit's, then the CArmed part.
    void Save(std::vector<uint8_t>& out) const override;
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override;
    // The moving unit's rest, then the reason of the current target, the enemy slots the
    // record leaves out, the weapons' shot and reload times and the path an attack put aside.
    void SaveRest(std::vector<uint8_t>& out) const override;
    bool ReadRest(CRecordReader& in, bool bApply) override;

    // New operations, in slot order.
    virtual int CanEngageEnemy(uint16_t oi, CArmed* pTurret, const EnemyInfo* pEntry);
    virtual int IsAcceptableEnemy(const EnemyInfo* pEntry);
    virtual int ShouldPursueEnemy(const EnemyInfo* pEntry);
    virtual int IsEnemyUnreachable(const EnemyInfo* pEntry);
    virtual int CanAimAt(CArmed* pTurret, const EnemyInfo* pEntry);
    virtual void OnNoEnemies();
    virtual void SetAttackMode(int am);
    virtual void SetStance(int stance);
    virtual void AddEnemy(uint16_t oi, int why, const TargetInfo* pSrc);
    virtual void OnShotFired(CWeapon* pWeapon);
    virtual void Reserved() {}
    virtual void AttackObject(uint16_t oi, int why);

    // Construction and children.
    void DestructArmed() {}
    CArmed* GetFirstArmedChild() const;
    static CArmed* GetNextArmedSibling(const C3DObject* pChild);
    CArmed* GetArmedParent() const;
    void SetDefencePosition(const Vec3* pPos);
    int GetWhy() const { return why; }

    // Enemy list and target selection.
    void UpdateVisibility(uint16_t oi, TargetInfo* pInfo);
    int GetPreference(uint16_t oi) const;
    void ForgetEnemy(uint16_t oi, int bAll);
    void ClearEnemies();
    int FindEnemy(uint16_t oi) const;
    void SortEnemies();
    void ConsiderSighting(CGameObject* pObject, TargetInfo* pInfo, int bTurnDirectMove = 0);
    int ScanSquare(uint16_t x, uint16_t z);
    void ScanAround(uint16_t wSquare);
    void RefreshEnemies();
    void PickEnemyCandidate(uint16_t* pOi, int32_t* pWhy);

    // Attack states and engagement (defined with the attack behaviour).
    void SetAttackState(int nState);
    int ShouldCarrierMove(const EnemyInfo* pEntry);
    void StartGroundAttack(float x, float y, float z);
    void AttackPosition(float x, float y, float z) { StartGroundAttack(x, y, z); }
    void SeekAmmunition();
    void GoForAmmoStep();
    void EnterForService(uint16_t oi);
    int NavMoveTo(const Vec3* pPos, float fLessAmountToMove, float fCloseEnoughRadius, int why);
    int NavMoveDirect(const Vec3* pPos);
    int NavMoveDirect2(const Vec3* pPos);
    void NavStop();
    void EngageStep();
    void FireStep();
    void ApproachStep();
    void SearchStep();
    void EvadeStep();
    void GroundAttackStep();

    // Weapons, ammunition and re-arming (defined with the weapon set-up).
    void SetUpWeapons(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    void InstallWeapons(const UnitWeaponSlot* pList, int nRounds, UnitPartRecord* pPart, int nMountIndex,
                        int nSlotValue);
    float TakeFuelFromContainer();
    void SetPreferences(uint32_t m0, uint32_t m1, uint32_t m2, uint32_t m3, uint32_t m4, uint32_t m5, uint32_t m6,
                        uint32_t m7, uint32_t m8, uint32_t m9);
    void SetAirTargets(uint32_t m0, uint32_t m1, uint32_t m2);
    void CombineChildRanges();
    int IsOutOfAmmo() const;
    int HasFullAmmo() const;
    int IsTargetInRange(float* pDistance) const;
    // The sum of the firepower figures of the weapons' shells and of the armed children.
    int GetFirepower() const;
    // What the rounds it holds add to its blast when it is destroyed: each own weapon with a
    // shell adds the shell's damage figure times the rounds held.
    float GetWeaponsBlast() const;
    int LoadRounds(int n);
    int CountAffordableRounds() const;
    int Rearm(int n);
    void RearmStep();

    // Merit and veterancy.
    static float ComputeMerit(const CArmed* pUnit);
    static float GetMeritRatio(const CArmed* pUnit);
    // A survivor of a destroyed armed object takes over its record, the damage and kills it
    // dealt to the enemy and its shots shared among the nCount survivors.
    void InheritRecord(const CArmed* pFrom, int nCount);

    // Members, in order.
    CWeapon* m_apWeapons[kMaxArmedWeapons] = {};
    uint16_t m_nWeapons = 0;
    int32_t m_nMountValue = 0;
    uint16_t m_usMinRange = 0;
    uint16_t m_usMaxRange = 0;
    float m_fShotSpeed = 1.0f;
    float m_fAimSpread = 1.0f;
    uint32_t reacttime = 0;
    int32_t why = 0;
    TargetInfo m_TargetInfo;
    int32_t m_num_shots_fired = 0;
    uint32_t m_time_created = 0;
    int32_t m_nAIOfLastGoForAmmoSearch = 0;
    float merit = 0.0f;
    uint32_t m_dwLastTimeCalculatedMerit = 0;
    uint16_t foc = kNoObject;
    int32_t AM = 0;
    int32_t m_nStance = 0;
    int32_t m_nAttackState = 0;
    Vec3 Defence;
    uint32_t m_aTargetPrefs[kNumTargetPrefs] = {};
    uint32_t m_aAirTargets[kNumAirTargets] = {};
    EnemyInfo m_aEnemies[kMaxEnemySlots];
    int32_t NumEnemies = 0;
    int32_t CurrEnemy = 0;
    CPath m_SavedPath;
    int32_t m_nSavedMoveType = 0;
    int32_t friendly_dammage = 0;
    int32_t enemy_dammage = 0;
    int32_t num_enemy_kills = 0;
    int32_t num_friendly_kills = 0;
};

// The object as an armed unit (Type bit 0x800 and of this class), else null.
CArmed* AsArmed(CGameObject* pObject);

// The values of the information panel's armed rows of an armed unit: merit and rank, kills
// and damage, attack mode and stance, why it moves, the ammunition of its weapons and of its armed
// children's (recursively), and the readiness of its own and its armed children's weapons.
// False for an object that is no armed unit.
bool GetArmedInfo(CGameObject* pObject, struct ArmedInfo* pInfo);
