// The armed unit classes the factory builds by type code: the armed ground vehicle, the
// second ground vehicle class and the armed ship. They differ from CArmed only in their
// engine sounds, in what a change of motion state does and, for the ship, in how far its
// turrets may turn. None adds data to the saved record.
#pragma once

#include "objects/Armed.h"
#include "objects/Attack.h"

#include <cstdint>

// Types 0xA01, 0xA02, 0xAA01, 0xAA02, 0xAA03, 0x100A02.
class CArmedVehicle : public CArmed {
public:
    CArmedVehicle(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CArmedVehicle() override;

    // Events 0..3 by the engine kind of the design; -1 without a part record or for a kind
    // above 9; other events as a moving unit.
    int GetSoundId(int nEvent) override;
    // As a moving unit, then the movement animation follows the motion state.
    bool SetState(uint32_t dwBits) override;
};

// Type 0x100A04.
class CArmedVehicleB : public CArmed {
public:
    CArmedVehicleB(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CArmedVehicleB() override;

    int GetSoundId(int nEvent) override;
    bool SetState(uint32_t dwBits) override;
};

// Types 0x80A01, 0x180A01 (and through derived classes 0x81A01, 0x80A02).
class CArmedShip : public CArmed {
public:
    CArmedShip(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CArmedShip() override;

    int GetSoundId(int nEvent) override;
    // As a moving unit; then, except for 0x80A02, the wake at the stern is replaced: one
    // wake while the ship moves, none while it stands.
    bool SetState(uint32_t dwBits) override;
    // A turret of the ship turns only towards targets within 120 degrees of its heading.
    int CanAimAt(CArmed* pTurret, const EnemyInfo* pEnemy) override;
};

// The engine sound of an armed vehicle for an engine kind; -1 for a kind outside 0..9.
int GetArmedVehicleEngineSound(int32_t nEngineKind);

// The object factory's constructors of the three classes.
CGameObject* ConstructArmedVehicle(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
CGameObject* ConstructArmedVehicleB(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
CGameObject* ConstructArmedShip(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
