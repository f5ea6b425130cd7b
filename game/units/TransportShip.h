// The transport ship: an armed ship that carries land units of its owner across water.
// It runs the carriers' loading and unloading protocol with its own steps where a ship
// differs from a ground carrier: it meets each listed unit at the nearest points that the
// ship and the unit can reach, shows a splash when a unit boards, and sets the units it
// lets out ashore beside itself, from where they walk on beyond the unload point.
#pragma once

#include "3dmath.h"
#include "objects/ArmedVehicle.h"

#include <cstdint>
#include <vector>

class CGameObject;
class CRecordReader;
struct ObjectBirthMessage;
struct UnitSpec;

constexpr uint32_t TYPE_TRANSPORT_SHIP = 0x81A01;

// Type 0x81A01.
class CTransportShip : public CArmedShip {
public:
    CTransportShip(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CTransportShip() override;

    // True for a unit of the ship's owner that is neither a ship nor an aircraft and is an
    // armed land unit (all bits of 0xAA00 or of 0xA00), one of 0xCA01-0xCA05, a
    // construction truck (0x202) or a repair vehicle (0x203).
    static bool CanCarryUnit(const CGameObject* pShip, const CGameObject* pUnit);

    // The ship's own steps of the carrier states.
    void ApproachNext();
    void WaitForBoarding();
    void GoToUnloadPoint();
    void UnloadNext();

    // Four splash effects over a visible unit that boards (presentation only).
    static void ShowBoardingSplash(CGameObject* pUnit);

    // The ship's own members, in their place among the carrier's.
    int32_t m_bMoved = 0;          // the ship and the listed units are on their way to meet
    int32_t m_bMoveToOnUnLoad = 0; // cleared when an unload ends; nothing sets it
    Vec3 m_vShipMoveTo;            // only a loaded record gives it a value other than 0
};

// A loaded ship is lost with everyone aboard: the count of persons it takes with it.
int CountTransportShipLosses(CGameObject* pShip);

// Puts the ship's constructor into the object factory.
void InstallTransportShipHooks();
