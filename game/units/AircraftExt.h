// The vertical-take-off aircraft (and through the transport aircraft its carrier kind): it
// lifts off and sets down where it stands, hovers in place to fight or wait, shuttles or
// patrols between two points, lands in the open on plain ground and goes to a repair
// vehicle instead of an airfield for fuel and ammunition.
//
// Everything here is simulation; the tracks it builds are played back at game time.
#pragma once

#include "units/Aircraft.h"

#include <cstdint>
#include <vector>

// The bytes the kind appends to the aircraft's record.
constexpr uint32_t kAircraftExtRecordBytes = 29;

class CAircraftExt : public CAircraft {
public:
    CAircraftExt(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CAircraftExt() override;

    void GetSpriteShape(SpriteShapeRecord* pOut) override;
    int GetSoundId(int nEvent) override;
    int UpdateSlice(int bStep) override;
    void ComputeChecksum() override;
    int ShouldPursueEnemy(const EnemyInfo* pEntry) override;

    int UpdateOnGround() override;
    int UpdateTakeOff() override;
    int UpdateLanding() override;
    int UpdateHover() override;
    int IsReadyToLand() override;
    void DecideOnGround(int bAboutToFinish) override;
    void DecideInFlight(int bAboutToFinish) override;
    void DecideHover(int bAboutToFinish) override;
    void DecideLanding(int bAboutToFinish) override;
    void SetPlaneState(uint32_t dwState) override;

    // The navigator's cancel: marks a hover over a plain cell for setting down there.
    int CancelOrder() override;

    // The navigator's direct moves (move types 1 and 2): the start, the end and the
    // outbound leg.
    void SetDirectFlight(const Vec3* pStart, const Vec3* pTarget) override;

    // The aircraft's record, then the 29 bytes of the kind (read only when the length is
    // at least 1, as the aircraft's own).
    void Save(std::vector<uint8_t>& out) const override;
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override;

    // More than 80 % of the design's fuel used; no airfield needed.
    int NeedsFuel() const;
    // Out of ammunition, for a kind that carries weapons at all.
    bool HasEmptyWeapons() const;
    // Set down after a service trip: still dry or empty, with the owner's repair vehicle
    // within reach.
    bool IsWaitingForService() const;
    // Dry in a match with an economy: it comes down and stays down until it is refuelled.
    bool IsGroundedForFuel() const;
    // The aircraft's grid cell carries no terrain bits (CELL_LAND set).
    bool IsOverPlainCell() const;
    // The point 1.0 ahead of the aircraft.
    const Vec3* GetPointAhead();

    // Members, in order.
    uint8_t m_bOnLandingCell = 0;
    Vec3 m_vPatrolStart;
    Vec3 m_vPatrolEnd;
    int32_t m_bPatrolOutbound = 1;
};

// The object factory's constructor of the kind.
CGameObject* ConstructAircraftExt(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
