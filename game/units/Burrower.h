// Burrowers and the digging of tunnels. A burrower called into a tunnel entrance travels as
// a burrower item to the dig head; while it stands there the tunnel grows towards its dig
// target at the burrower's dig rate (1.0 map unit per second each), laying sections of at
// most 50.0. When the tunnel has reached its target the break-out raises the entrance's
// second model at the target; when its animation has ended the tunnel's second entrance
// is made there.
#pragma once

#include "units/Tunnel.h"

#include <cstdint>
#include <vector>

class CRecordReader;

// The burrower item's record after the transit item's: dig start time and dig rate.
constexpr size_t kBurrowerItemRecordBytes = 8;
// Map units dug per second by one burrower at the dig head.
constexpr float kBurrowerDigRate = 1.0f;
// Half the side of the square whose corners must be diggable ground at a dig target.
constexpr float kDigTargetCellSize = 5.0f;
// The object-grid cell flag of ground a tunnel may end in.
constexpr uint32_t kDigGroundFlag = 1;
// The kind of node the break-out model is.
constexpr uint32_t kBreakOutModelKind = 0x10000000;

class CBurrower_Item : public CTunnel_Item {
public:
    // The registry's reading form (not added to the registry).
    CBurrower_Item();
    // A burrower item for the unit at the door (added to the registry).
    CBurrower_Item(CGameObject* pUnit, CGameObject* pDoor, CTunnel* pTunnel, int32_t nOrderValue, int32_t nRefund);
    ~CBurrower_Item() override;

    void Save(std::vector<uint8_t>& out) const override;
    bool Load(CRecordReader& in, int nVersion, bool bApply) override;

    void SetDigStart(uint32_t dwTime) { m_dwDigStartTime = dwTime; }
    void ClearDigStart() { m_dwDigStartTime = 0; }

    uint32_t m_dwDigStartTime = 0;
    float m_fDigRate = kBurrowerDigRate;
};

// The item as a burrower item, null when it is none.
CBurrower_Item* AsBurrowerItem(CTunnel_Item* pItem);

// The digging of a tunnel (the tunnel's own fields; the tunnel's step calls these).
// The move order given to the entrance: the target when the ground there may be dug; false,
// with nothing changed, otherwise.
bool SetDigTarget(CTunnel* pTunnel, const Vec3& vTarget);
bool IsDigTargetValid(const Vec3& vTarget);
void StartDigging(CTunnel* pTunnel);
void StopDigging(CTunnel* pTunnel);
bool IsDigComplete(const CTunnel* pTunnel);
float GetDigRate(const CTunnel* pTunnel);
// One dig step at the tunnel's step (while it digs).
void DigStep(CTunnel* pTunnel);
void MoveDigHead(CTunnel* pTunnel);
void ExtendSections(CTunnel* pTunnel);
// The point at ground distance d along the line from the origin to the target.
Vec3 PointAtDistance(const Vec3& vOrigin, const Vec3& vTarget, float d);
// Command 31: the break-out once digging is complete, once.
void RequestBreakOut(CTunnel* pTunnel);
// The break-out step at the end of every tunnel step.
void UpdateBreakOut(CTunnel* pTunnel);
// The tunnel's second entrance at its target; false when it could not be made (tried
// again at the next step).
bool CreateExitDoor(CTunnel* pTunnel);
// The heading of the last section (atan2 of its direction), which the break-out model and
// the new entrance face.
float LastSectionHeading(const CTunnel* pTunnel);
// The second model of door A's kind rising at the tunnel's target (also made again for a
// tunnel read from a saved game while it rose); null without door A or when the kind has
// no such model.
C3DObject* MakeBreakOutModel(CTunnel* pTunnel);
