// Command 37: aircraft are given an airfield as their home and sent there. The validator
// has already refused a command whose airfield the sender may not order and cut the id list
// to live objects he may order; the aircraft's own return runs the handler directly with a
// message built in place.
#include "OrderGroups.h"
#include "match/CommandValidator.h"
#include "match/GameMessage.h"
#include "match/MovementOrders.h"
#include "objects/Door.h"
#include "units/Aircraft.h"
#include "units/Airfield.h"

#include <algorithm>
#include <vector>

namespace {

// The builder, the validator row and the handler below all read these offsets, so the three agree
// on the layout: airfield id at 12, count at 14, two-byte ids from 16 on.
constexpr size_t kAirfieldOffset = 12;
constexpr size_t kCountOffset = 14;
constexpr size_t kIdsOffset = 16;

// Command 15 as the handler builds it: the point, spread 0, the count and the ids.
constexpr int32_t kMoveHeaderSize = 30;

// Packs one destination and its ids into a move message and calls the move handler directly, past
// the dispatcher and the validator. The ids start at byte 30, so three of them make a message of
// 36 bytes.
void RunMoveOrder(const Vec3& vTo, const std::vector<uint16_t>& ids)
{
    if (ids.empty()) return;
    std::vector<uint8_t> buffer(size_t(kMoveHeaderSize) + 2 * ids.size());
    auto* pMessage = reinterpret_cast<CGameMessage*>(buffer.data());
    pMessage->Init(CMD_MOVE_TO, int32_t(buffer.size()));
    WriteMessageF32(pMessage, 12, vTo.x);
    WriteMessageF32(pMessage, 16, vTo.y);
    WriteMessageF32(pMessage, 20, vTo.z);
    WriteMessageI32(pMessage, 24, 0);
    WriteMessageU16(pMessage, 28, uint16_t(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i) WriteMessageU16(pMessage, 30 + 2 * i, ids[i]);
    OnCommandMoveTo(pMessage);
}

const OrderHandler kHandlers[] = {
    {CMD_AIRFIELD_ASSIGN, OnCommandReturnToAirfield},
};

CommandRule AssignRule()
{
    CommandRule rule = IdRule(CMD_AIRFIELD_ASSIGN, int32_t(kIdsOffset), int32_t(kCountOffset), int32_t(kIdsOffset));
    // Naming the airfield as the row's object makes the validator drop the whole command when the
    // airfield is gone or not the sender's to order, whereas an aircraft that fails the same test
    // only falls out of the list.
    rule.nObjectOffset = int32_t(kAirfieldOffset);
    return rule;
}

const CommandRule kRules[] = {AssignRule()};

} // namespace

void BuildAirfieldAssign(uint16_t oiAirfield, const uint16_t* pIds, int nCount, std::vector<uint8_t>* pOut)
{
    // The clamped count sizes the buffer, fills the count field and bounds the loop, so the three
    // cannot disagree. A count of -3 gives a message with an empty list.
    nCount = std::max(0, std::min(nCount, int(kMaxObjects)));
    pOut->assign(size_t(kAirfieldAssignHeaderSize) + 2 * size_t(nCount), 0);
    auto* pMessage = reinterpret_cast<CGameMessage*>(pOut->data());
    pMessage->Init(CMD_AIRFIELD_ASSIGN, int32_t(pOut->size()));
    WriteMessageU16(pMessage, kAirfieldOffset, oiAirfield);
    WriteMessageU16(pMessage, kCountOffset, uint16_t(nCount));
    for (int i = 0; i < nCount; ++i) WriteMessageU16(pMessage, kIdsOffset + 2 * size_t(i), pIds[i]);
}

void ReturnAircraftToAirfield(uint16_t oiAirfield, uint16_t oiAircraft)
{
    std::vector<uint8_t> message;
    BuildAirfieldAssign(oiAirfield, &oiAircraft, 1, &message);
    OnCommandReturnToAirfield(reinterpret_cast<const CGameMessage*>(message.data()));
}

void OnCommandReturnToAirfield(const CGameMessage* pMessage)
{
    const uint16_t oiAirfield = ReadMessageU16(pMessage, kAirfieldOffset);
    CAirfield* pAirfield = AsAirfield(GetGameObject(oiAirfield));
    // The validator knows only that the id names an object the sender may order, not that it is an
    // airfield. Returning here leaves the aircraft as they were.
    if (!pAirfield || (pAirfield->State & STATE_DESTROYED)) return;
    const uint16_t nCount = ReadMessageU16(pMessage, kCountOffset);
    // A message built in place has not been through the validator, so the count is held against
    // the size before an id is read.
    if (pMessage->nSize < kAirfieldAssignHeaderSize + 2 * int32_t(nCount)) {
        RefuseCommand(pMessage, "the list runs past the message");
        return;
    }
    std::vector<uint16_t> flyers;
    std::vector<uint16_t> grounded;
    for (uint16_t i = 0; i < nCount; ++i) {
        const uint16_t oi = ReadMessageU16(pMessage, kIdsOffset + 2 * size_t(i));
        CAircraft* pAircraft = AsAircraft(GetGameObject(oi));
        if (!pAircraft) continue;
        pAircraft->m_Navigator.SetMoveType(0);
        pAircraft->m_bSentHome = 1;
        // Aircraft in other states get the new home but no move order, and so does one on the
        // ground that already belongs to this airfield.
        if (pAircraft->m_PlaneState == PLANE_FLYING || pAircraft->m_PlaneState == PLANE_HOVERING)
            flyers.push_back(oi);
        else if (pAircraft->m_PlaneState == PLANE_ON_GROUND && pAircraft->m_oiParent != oiAirfield)
            grounded.push_back(oi);
        // Must follow the test above, which compares the old home with the new one.
        pAircraft->m_oiParent = oiAirfield;
    }
    // A move message carries a single point, so the two groups go out separately: flyers to the
    // approach point, grounded aircraft to the door's leaving point. Without a door the grounded
    // ones get no move.
    RunMoveOrder(pAirfield->m_vApproach, flyers);
    if (CDoor* pDoor = pAirfield->GetDoor()) RunMoveOrder(pDoor->GetPoint(DOOR_POINT_LEAVE), grounded);
}

OrderGroup AirfieldOrderGroup() { return {kHandlers, kRules}; }
