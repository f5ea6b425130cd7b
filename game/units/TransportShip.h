// The transport ship: an armed ship that carries land units of its owner across water
// (type 0x81A01). It runs the carrier protocol with its own steps where a ship differs
// from a ground carrier: it does not meet its passengers halfway but brings itself and
// them to the nearest points each can reach (itself on water, they on land), shows a
// splash when a unit boards, and sets the units it lets out ashore beside itself, from
// where they walk on to a point 15 beyond the unload point. A ship lost with units aboard
// loses them all.
#pragma once

#include "3dmath.h"
#include "objects/ArmedVehicle.h"
#include "units/Carrier.h"

#include <cstdint>
#include <vector>

class CGameObject;
class CMoveable;
class CRecordReader;
struct ObjectBirthMessage;
struct UnitSpec;

constexpr uint32_t TYPE_TRANSPORT_SHIP = 0x81A01;

class CTransportShip : public TCarrierObject<CArmedShip> {
public:
    CTransportShip(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CTransportShip() override;

    // A unit of the ship's owner that is neither a ship nor an aircraft and is an armed
    // land unit (all bits of 0xA00, which takes in 0xAA00 and the infantry), one of
    // 0xCA01-0xCA05, a construction truck (0x202) or a repair vehicle (0x203). A carrier
    // with units aboard is refused: a carried unit keeps no passengers of its own.
    bool CanCarry(CGameObject* pUnit) override;

    // The ship's own steps.
    void ApproachNext() override;
    void WaitForBoarding() override;
    void TakeAboard() override;
    void GoToUnloadPoint() override;
    void UnloadNext() override;

    // Four splash effects over a visible unit as it boards; drawn with the presentation's
    // own random numbers, never the game's.
    static void ShowBoardingSplash(CGameObject* pUnit);

    // The ship's own members, in their place among the carrier's.
    int32_t m_bMoved = 0;          // the ship and the listed units are on their way to meet
    int32_t m_bMoveToOnUnLoad = 0; // cleared when an unload ends; nothing sets it
    Vec3 m_vShipMoveTo;            // only a loaded record gives it a value other than 0

protected:
    void SaveOwn(std::vector<uint8_t>& out, int nPlace) const override;
    bool ReadOwn(CRecordReader& in, int nPlace, bool bApply) override;
    uint32_t ChecksumOwn(uint32_t dwSum, int nPlace) const override;
    void OnPickUpListCleared() override { m_bMoved = 0; }
    void OnUnloadEnded() override { m_bMoveToOnUnLoad = 0; }
};

// The object factory's constructor of the ship.
CGameObject* ConstructTransportShip(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
