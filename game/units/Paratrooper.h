// The parachutist (type 0x1CA01): a soldier in the air under a parachute, standing for the
// unit it carries down (infantry dropped from a plane, or a pilot who ejected). Its whole
// flight is one track built at the drop: a free fall, the chute opening 600 ms before the
// fall ends, a drift down, and the landing, where it removes itself and the unit it stands
// for is born again with its hit points, distance, fuel use, unit groups and selection. A
// landing in water loses the unit. A parachutist ignores move orders.
#pragma once

#include "Euler.h"
#include "units/Infantry.h"

#include <cstdint>
#include <vector>

class C3DModel;

constexpr uint32_t kParatrooperType = 0x1CA01;
constexpr int kUnitGroupCount = 10;
// The parachute is the second model of this kind (the para-drop plane).
constexpr uint32_t kParaDropPlaneType = 0x19A02;

// 1 when the object belongs to that unit group (0-9) of the local command panel; 0 for
// another group number or without an interface.
int IsUnitInGroup(int nGroup, uint16_t oi);
// The unit joins every flagged unit group (0-9) of the local command panel, and those
// groups' buttons are marked.
void JoinGroups(uint16_t oi, const int32_t anGroups[kUnitGroupCount]);

// The state of the unit a parachutist stands for, as it was when the unit boarded.
struct ParatrooperCarried {
    int32_t m_dwHitPoints = 0;
    float m_fDistTravelled = 0.0f;
    int32_t Groups[kUnitGroupCount] = {};
    float m_fDistTravelledAtLastFuel = 0.0f;
    float m_fFuelGuzzled = 0.0f;
    int32_t nSpecIndex = -1;  // the owner's unit record of that unit
};

// Gives a unit back the distance and fuel figures of a unit that left the world (carried or
// dropped): the two distances, and for a kind with a design part record the fuel used, at most
// the kind's fuel capacity - 3 (a kind without one has no fuel to keep).
void RestoreCarriedTravel(CMoveable* pUnit, float fDistTravelled, float fDistTravelledAtLastFuel, float fFuelGuzzled);

class CParatrooper : public CInfantry, public INavigatorOrders {
public:
    // The record after the armed unit's: 12 + 4 x 5 + 40 + 4 x 4 bytes.
    static constexpr uint32_t RECORD_BYTES = 88;
    // The plane speed used when the plane stands still.
    static constexpr float kDefaultDropSpeed = 12.0f;

    CParatrooper(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CParatrooper() override;

    // The flight step: chute, landing, drowning. 0 once the parachutist has removed itself.
    int UpdateSlice(int bStep) override;
    void Dump(int nLevel) override;
    void ComputeChecksum() override;
    void Save(std::vector<uint8_t>& out) const override;
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override;

    // Navigator orders: moves are ignored (MoveTo does nothing and answers 0).
    int OnMoveOrder(CNavigator& nav) override;
    int OnCancelOrder(CNavigator& nav) override;
    int MoveTo(CNavigator& nav, const Vec3* pPos, float fLessAmountToMove, float fCloseEnoughRadius,
               int why) override;

    // Stores the state of the unit it stands for; its own hit points become those given.
    // For the local player's parachutist every flagged group is joined and marked. pRounds
    // (nRounds entries, five at most, may be null) fill its own weapons' rounds and then its
    // armed children's, in order. Distance and fuel as RestoreCarriedTravel gives them.
    void SetCarriedState(uint32_t dwHitPoints, float fDistTravelled, const int32_t anGroups[kUnitGroupCount],
                         float fDistTravelledAtLastFuel, float fFuelGuzzled, int32_t nSpecIndex,
                         const int32_t* pRounds, int nRounds);
    // Builds the flight track from the drop point to the ground near the target (see the
    // source for the steps). pChute null: the parachute model of the owner's para-drop plane.
    void Drop(const CEuler& planeRotation, float x, float y, float z, const Vec3& vTarget, float fPlaneSpeed,
              C3DModel* pChute);
    // Removes itself and gives birth to the unit it stands for (or counts it lost in water).
    void Land();

    // The hidden chute child; a parachutist read from a record gets one back here.
    void CreateChute(C3DModel* pChute);
    void OpenChute();
    C3DObject* GetChuteNode() const { return m_pChute; }

    // Members, in order.
    Vec3 m_vLastPos;
    uint32_t m_dwTimeToOpenChute = 0;
    int32_t m_bOpenedChute = 0;
    int32_t m_bCreatedSpline = 0;
    int32_t m_bDrowning = 0;
    C3DObject* m_pChute = nullptr;  // child node, owned by the scene
    // The unit it stands for (kept apart from the moving unit's own distance and fuel).
    ParatrooperCarried m_Carried;
};

// The object as a parachutist (Type 0x1CA01 and of this class), else null.
CParatrooper* AsParatrooper(CGameObject* pObject);

// The object factory's constructor of the parachutist.
CGameObject* ConstructParatrooper(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
