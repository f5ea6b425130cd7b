// The transport aircraft (type 0x19A01): a vertical-take-off aircraft that carries its
// owner's infantry or one land vehicle. It sets down to take units aboard and to let them
// out, lets them out 5 behind itself one every 2000 ms towards a fixed pattern of points
// around it, and flies back to an airfield afterwards. Shot down in flight it loses every
// unit aboard; destroyed on the ground they come out around it in a second fixed pattern.
//
// What the two flying carriers share (the units they take, the vehicle that fills them,
// the flight home after an unload) is in this file too; the para-drop plane uses it.
#pragma once

#include "3dmath.h"
#include "units/AircraftExt.h"
#include "units/Carrier.h"

#include <cstdint>
#include <vector>

class CGameObject;
class CMoveable;
class CRecordReader;
struct ObjectBirthMessage;
struct UnitSpec;

// The places of the walk-off and evacuation patterns: from the 33rd unit on there is none.
constexpr int kFlyingCarrierPatternPlaces = 32;

// Adds the walk-off offset of the n-th unit let out (n mod 8 picks one of eight points
// 10 to 20 around the carrier); false, with the point unchanged, for n >= 32 or n < 0.
bool GetWalkOffOffset(Vec3* pV, int n);
// Adds the evacuation offset of the n-th unit (eight rays of four places each); false,
// with the point unchanged, for n >= 32 or n < 0.
bool GetEvacuationOffset(Vec3* pV, int n);

// What the two flying carriers share.
// The unit may be listed: the owner's, not a carrier or an aircraft, nothing while a
// vehicle is aboard; a land vehicle only into an empty carrier with an empty list; of
// the infantry 0xCA01-0xCA05 only.
bool FlyingCarrierCanCarry(const CCarrier& carrier, int32_t bLoadedTank, const CGameObject* pUnit);
// A boarding unit that is an armed land vehicle (not a construction truck, not infantry).
bool IsCarriedTank(const CGameObject* pUnit);
// With an empty pick-up list the carrier collects again; else the ground transport's wait.
void FlyingCarrierWaitForBoarding(CCarrier& carrier);
// After an unload: the move to the approach point of the aircraft's home airfield (or its
// owner's nearest), when there is one.
void FlyHomeAfterUnload(CAircraft* pAircraft);
// The carrier's bar maximum: 1 while a vehicle is aboard, else its capacity.
inline int32_t FlyingCarrierBarMaximum(int32_t bLoadedTank, int32_t nLimit) { return bLoadedTank ? 1 : nLimit; }

class CTransportAircraft : public TCarrierObject<CAircraftExt> {
public:
    CTransportAircraft(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CTransportAircraft() override;

    bool CanCarry(CGameObject* pUnit) override;
    void WaitForBoarding() override;
    // Command 73: the flags only; the aircraft flies on, its state and list stay.
    void PrepareUnload() override;
    void GoToUnloadPoint() override;
    // State 5: one unit out once the aircraft has set down.
    void UnloadNext() override;
    int CountCarriedCasualties() override;

    // Destroyed by a blast: in the air every unit aboard is lost (the count); on the
    // ground they come out around it (0, or the units that could not be born again).
    int EvacuateOrCountLost();

    // The maximum of the information bar: 1 while a vehicle is aboard.
    int32_t InfoBarMaximum() const override { return FlyingCarrierBarMaximum(m_bLoadedTank, m_nLimit); }

    int32_t m_bLoadedTank = 0;

protected:
    void SaveOwn(std::vector<uint8_t>& out, int nPlace) const override;
    bool ReadOwn(CRecordReader& in, int nPlace, bool bApply) override;
    uint32_t ChecksumOwn(uint32_t dwSum, int nPlace) const override;
    void OnBoarded(CMoveable* pUnit) override;
    void OnUnloadEnded() override;
};

// The object factory's constructor of the transport aircraft.
CGameObject* ConstructTransportAircraft(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
