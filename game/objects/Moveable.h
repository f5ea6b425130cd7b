// A game object that moves: it carries a navigator (bound for kinds with Type bit 0x200
// or 0x8000 when it has a spec), the fuel flags and the unit's task state. Its slice
// update re-plans through the navigator; its frames play the navigator's track.
#pragma once

#include "movement/Navigator.h"
#include "objects/GameObject.h"
#include "objects/UnitSpec.h"

#include <cstdint>
#include <vector>

class CMoveable : public CGameObject {
public:
    CMoveable(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CMoveable() override;

    int UpdateSlice(int bStep) override;
    int UpdateAnimations() override;
    void OnObjectRemoved(CGameObject* pObject) override;
    // The object record, then the navigator record for kinds with a bound navigator.
    void Save(std::vector<uint8_t>& out) const override;
    // The object record's pass, then the navigator record's.
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override;

    // Fuel capacity of the kind; 0 when the spec has none.
    float GetFuelCapacity() const;
    // The spec's movement blocks: ground, sea and air. Null without a spec.
    const UnitMovement* GetGroundMovement() const { return m_pSpec ? &m_pSpec->ground : nullptr; }
    const UnitMovement* GetSeaMovement() const { return m_pSpec ? &m_pSpec->water : nullptr; }
    const UnitMovement* GetAirMovement() const { return m_pSpec ? &m_pSpec->air : nullptr; }

    // What the later unit classes tell the navigator; the base answers for a plain
    // vehicle (not attacking, not flying, carrying nothing).
    virtual bool IsAttacking() const { return false; }
    virtual uint32_t GetFlightState() const { return 0; }
    virtual int32_t GetCargoCount() const { return 0; }
    virtual int32_t GetCargoFigure() const { return 0; }
    virtual int32_t GetMountFigure() const { return 0; }
    // A direct move of the aircraft that fly it themselves: start and target points.
    virtual void SetDirectFlight(const Vec3* /*pStart*/, const Vec3* /*pTarget*/) {}

    // Whether the navigator was bound to this unit.
    bool HasNavigator() const { return m_Navigator.m_pUnit != nullptr; }

    CNavigator m_Navigator;
    int32_t m_bOutOfFuel = 0;
    float m_fFuelGuzzled = 0.0f;
    int32_t m_nTaskState = 0;          // 0..3, stepped by the unit's slice update
};

// The object as a moving unit, else null.
CMoveable* AsMoveable(CGameObject* pObject);
