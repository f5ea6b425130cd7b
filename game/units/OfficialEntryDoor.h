// The official entry door: the tunnel entrance through which every unit a player buys
// arrives. A bought unit is made hidden inside the door, waits in its exit queue (a held
// construction vehicle until it has its building site) and comes out like any arrival;
// once out it goes to the door's rally point when one has been ordered. A purchase
// withdrawn while the unit waits gives back what the door kept for it, and only that.
#pragma once

#include "units/TunnelEntrance.h"

#include <cstdint>

class CRallyMarker;

// The door's record after the entrance's: rally point, rally order pending, rally point set.
constexpr size_t kOfficialDoorRecordBytes = 20;
// The move order's radius and mode towards the rally point.
constexpr float kDoorRallyRadius = 5.0f;
constexpr int kDoorRallyMoveMode = 2;

class COfficial_Entry_Door : public CTunnelEntrance {
public:
    COfficial_Entry_Door(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec, bool bLoaded, bool bMakeTunnel);
    ~COfficial_Entry_Door() override;

    bool OnClick() override;
    void ComputeChecksum() override;
    void PlaceDoorPoints() override;
    void Save(std::vector<uint8_t>& out) const override;
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override;

    // A bought unit arrives hidden in the door's exit queue, held (7) or ready (8); the
    // door keeps the order value and the refund its buyer's handler computed.
    void ReceiveUnit(CGameObject* pUnit, int32_t nOrderValue, int32_t nRefund, bool bHeld);
    // Command 85: the first waiting item of that order value leaves with its unit; true,
    // with the refund it kept, when one was found.
    bool CancelOrder(int32_t nOrderValue, int32_t* pnRefund);
    // Command 102: the waiting unit of that id is handed back; the refund it kept, 0 when
    // it does not wait here.
    int32_t Cancel_Unit(uint16_t oiUnit);
    // The waiting item of that unit may come out (state 8); null when it does not wait.
    CTunnel_Item* ReleaseHeldUnit(uint16_t oiUnit);
    void SetRallyPoint(const Vec3& vPos);
    // The move order while a rally order is pending: the rally point is set.
    void OrderRallyPoint(const Vec3& vPos);
    // Command 18 makes a rally order pending (any value but 0); the next move order's point
    // is then taken as the rally point.
    void SetAutoMove(int32_t nValue) override { m_bRallyOrderPending = nValue != 0 ? 1 : 0; }
    bool TakeRallyPoint(const Vec3& vPos) override;
    void SendToRallyPoint(uint16_t oiUnit);
    void RemoveRallyMarker();

    // Members, in order.
    Vec3 m_vRallyPoint;
    CRallyMarker* m_pRallyMarker = nullptr;
    int32_t m_bRallyOrderPending = 0;
    int32_t m_bRallyPointSet = 0;
};

// The player's official entry door nearest the position (the first one without a
// position), skipping destroyed ones; the earlier in the player's object list on a tie.
COfficial_Entry_Door* FindNearestOfficialEntryDoor(int nPlayer, const Vec3* pPos);

// The object as an official entry door, null when it is none.
COfficial_Entry_Door* AsOfficialEntryDoor(CGameObject* pObject);

// The object factory's constructor of the official entry door.
CGameObject* ConstructOfficialEntryDoor(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
