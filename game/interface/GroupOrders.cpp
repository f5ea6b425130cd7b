// The order senders of an id list: each builds one game command with every listed id and hands
// it to the game. Which of the listed objects act on it is the command's executor's choice, on
// every machine alike; the senders filter nothing. The move order also puts local destination
// markers where the units are headed.
#include "interface/ObjectIdList.h"

#include "effects/EffectSeams.h"
#include "interface/InterfaceKinds.h"
#include "input/Keyboard.h"
#include "match/GameMessage.h"
#include "match/LocalDelivery.h"
#include "objects/GameObject.h"
#include "objects/Moveable.h"

#include "3derr.h"
#include "3dmath.h"
#include "match/MatchGlobals.h"

#include <algorithm>
#include <vector>

namespace {

// The effect kind of a move destination's marker.
constexpr int kMoveTargetEffect = 9;
// A group wider than this on some axis goes to the point itself instead of keeping its shape.
constexpr float kFormationSpread = 200.0f;
// The set-group and formation commands carry at most this many ids.
constexpr int kMaxByteOrderIds = 220;

// One command being built: the header, the body fields, then the count and the ids.
class OrderMessage {
public:
    // The buffer gets its final size here: header, cbBody bytes, a two-byte count and two bytes
    // per id. Offsets given to the writers count from the start of the message, so the body begins
    // at 12. A command without body fields and with three ids takes 12 + 0 + 2 + 6 = 20 bytes.
    OrderMessage(int32_t nType, size_t cbBody, int nIds) : m_Bytes(kGameMessageHeaderSize + cbBody + 2 + 2 * size_t(nIds))
    {
        WriteMessageI32(m_Bytes.data(), 0, nType);
        // The size field stays zero until Ids fills it in, so Ids has to run before Send.
        WriteMessageI32(m_Bytes.data(), 4, 0);
        WriteMessageI32(m_Bytes.data(), 8, 0);
    }
    void I32(size_t nOffset, int32_t n) { WriteMessageI32(m_Bytes.data(), nOffset, n); }
    void U16(size_t nOffset, uint16_t n) { WriteMessageU16(m_Bytes.data(), nOffset, n); }
    void F32(size_t nOffset, float f) { WriteMessageF32(m_Bytes.data(), nOffset, f); }
    void Byte(size_t nOffset, uint8_t b) { m_Bytes[nOffset] = b; }
    // The count at nOffset and the ids after it; the size field the whole message.
    void Ids(size_t nOffset, const uint16_t* pIds, int n)
    {
        // The count and first id are kept for the trace line in Send. An empty list reads nothing
        // from pIds.
        m_nIds = n;
        m_wFirst = n > 0 ? pIds[0] : uint16_t(0xFFFF);
        U16(nOffset, uint16_t(n));
        for (int i = 0; i < n; ++i) U16(nOffset + 2 + 2 * size_t(i), pIds[i]);
        I32(4, int32_t(m_Bytes.size()));
    }
    void Send(bool bLocal)
    {
        const auto* pMessage = reinterpret_cast<const CGameMessage*>(m_Bytes.data());
        EngineTrace("%d - The interface sends command %d for %d ids, the first %d", g_nAISlice, pMessage->nType,
                    int(m_nIds), m_nIds > 0 ? int(m_wFirst) : -1);
        // A local order runs at once on this machine alone through ExecuteGameCommand; otherwise
        // the message goes out through SendGameMessage. Both take a pointer into m_Bytes, which
        // lives until the sender returns.
        if (bLocal)
            ExecuteGameCommand(pMessage, false);
        else
            SendGameMessage(pMessage);
    }

private:
    std::vector<uint8_t> m_Bytes;
    int m_nIds = 0;
    uint16_t m_wFirst = 0xFFFF;
};

// The executor's rule for where one unit of a move goes: keeping the formation, its place
// relative to the group's centre; otherwise the point itself.
Vec3 MoveDestination(const Vec3& centre, const Vec3& target, const Vec3& unit, int32_t nMode)
{
    // Mode 2 shifts the unit's offset from the centre to the target. With centre (100, 0, 100),
    // target (500, 0, 300) and a unit at (110, 0, 95), the offset (10, 0, -5) gives (510, 0, 295).
    if (nMode != 2) return target;
    return Vec3(target.x + (unit.x - centre.x), target.y + (unit.y - centre.y), target.z + (unit.z - centre.z));
}

} // namespace

// L0: +12 n, +14 ids.
#define SEND_L0(Name, Type, bSendEmpty)                                                                  \
    void CObjectIdList::Name(bool bLocal)                                                                  \
    {                                                                                                      \
        if (!(bSendEmpty) && m_nCount == 0) return;                                                        \
        OrderMessage m(Type, 0, m_nCount);                                                                 \
        m.Ids(12, m_pIds, m_nCount);                                                                       \
        m.Send(bLocal);                                                                                    \
    }

// The last argument says whether an empty list is still sent. With true, as for CMD_CANCEL, a
// message with count zero goes out; with false the method returns before building anything.
SEND_L0(SendTruckBuildOrder, CMD_TRUCK_BUILD, false)
SEND_L0(SendStopFollowingOrder, CMD_STOP_FOLLOWING, true)
SEND_L0(SendHaltWorkOrder, CMD_HALT_WORK, false)
SEND_L0(SendStopOrder, CMD_CANCEL, true)
SEND_L0(SendTunnel2Order, CMD_TUNNEL_TOGGLE_DIGGING, false)
SEND_L0(SendTunnel3Order, CMD_TUNNEL_RECALL, false)
SEND_L0(SendTunnel4Order, CMD_TUNNEL_BREAK_OUT, false)
SEND_L0(SendStartMineLayingOrder, CMD_MINE_LAYER_START, true)
SEND_L0(SendKamikazeToggleOrder, CMD_KAMIKAZE_TOGGLE, false)
#undef SEND_L0

// L1: +12 object, +14 n, +16 ids.
#define SEND_L1(Name, Type, bSendEmpty)                                                                  \
    void CObjectIdList::Name(uint16_t oi, bool bLocal)                                                     \
    {                                                                                                      \
        if (!(bSendEmpty) && m_nCount == 0) return;                                                        \
        OrderMessage m(Type, 2, m_nCount);                                                                 \
        m.U16(12, oi);                                                                                     \
        m.Ids(14, m_pIds, m_nCount);                                                                       \
        m.Send(bLocal);                                                                                    \
    }

SEND_L1(SendAssignToBuildingOrder, CMD_ASSIGN_TO_BUILDING, false)
SEND_L1(SendEnterOrder, CMD_ENTER, false)
SEND_L1(SendServiceAtOrder, CMD_SERVICE_AT, true)
SEND_L1(SendAirfieldAssignOrder, CMD_AIRFIELD_ASSIGN, true)
#undef SEND_L1

// L2: +12 value, +16 n, +18 ids.
#define SEND_L2(Name, Type, bSendEmpty)                                                                  \
    void CObjectIdList::Name(int32_t nValue, bool bLocal)                                                  \
    {                                                                                                      \
        if (!(bSendEmpty) && m_nCount == 0) return;                                                        \
        OrderMessage m(Type, 4, m_nCount);                                                                 \
        m.I32(12, nValue);                                                                                 \
        m.Ids(16, m_pIds, m_nCount);                                                                       \
        m.Send(bLocal);                                                                                    \
    }

SEND_L2(SendAutoMoveOrder, CMD_SET_AUTO_MOVE, true)
SEND_L2(SendPathModeOrder, CMD_SET_PATH_MODE, false)
SEND_L2(SendMoveTypeOrder, CMD_SET_MOVE_TYPE, false)
SEND_L2(SendMoveValueOrder, CMD_SET_MOVE_VALUE, false)
#undef SEND_L2

void CObjectIdList::SendCarrierOrder(int32_t nCommand)
{
    // This order has no bLocal choice and no empty test: it goes out through SendGameMessage even
    // with count zero.
    OrderMessage m(CMD_CARRIER_ORDER, 4, m_nCount);
    m.I32(12, nCommand);
    m.Ids(16, m_pIds, m_nCount);
    m.Send(false);
}

void CObjectIdList::SendAttackModeOrder(int32_t nValueA, int32_t nValueB, bool bLocal)
{
    // Nothing is sent for an empty list. Otherwise the two values fill the eight body bytes, which
    // puts the count at 20.
    if (m_nCount == 0) return;
    OrderMessage m(CMD_SET_ATTACK_MODE, 8, m_nCount);
    m.I32(12, nValueA);
    m.I32(16, nValueB);
    m.Ids(20, m_pIds, m_nCount);
    m.Send(bLocal);
}

void CObjectIdList::SendAutoMoveExOrder(int32_t nValue, uint16_t wValueB, uint16_t wValueC, bool bLocal)
{
    // The body is one 32-bit value and two 16-bit ones, 4 + 2 + 2 = 8 bytes, so the count again
    // stands at 20. An empty list is sent too.
    OrderMessage m(CMD_SET_AUTO_MOVE_EX, 8, m_nCount);
    m.I32(12, nValue);
    m.U16(16, wValueB);
    m.U16(18, wValueC);
    m.Ids(20, m_pIds, m_nCount);
    m.Send(bLocal);
}

void CObjectIdList::SendAttackOrder(uint16_t oiTarget, bool bLocal)
{
    OrderMessage m(CMD_ATTACK, 6, m_nCount);
    m.U16(12, oiTarget);
    // Four zero bytes lie between the target and the count. They are part of the layout: leaving
    // them out would move the count from 18 to 14.
    m.I32(14, 0);
    m.Ids(18, m_pIds, m_nCount);
    m.Send(bLocal);
}

void CObjectIdList::SendLoadOrder(uint16_t oiCarrier, bool bLocal)
{
    // The carrier is looked up because the message carries its type as well as its id. If it no
    // longer exists, no order is sent.
    const CGameObject* pCarrier = GetGameObject(oiCarrier);
    if (m_nCount == 0 || !pCarrier) return;
    OrderMessage m(CMD_LOAD, 6, m_nCount);
    m.I32(12, int32_t(pCarrier->Type));
    m.U16(16, oiCarrier);
    m.Ids(18, m_pIds, m_nCount);
    m.Send(bLocal);
}

void CObjectIdList::SendAddWaypointOrder(const Vec3& position, bool bLocal)
{
    OrderMessage m(CMD_ADD_WAYPOINT, 16, m_nCount);
    m.F32(12, position.x);
    m.F32(16, position.y);
    m.F32(20, position.z);
    // The body has the same shape as that of CMD_MOVE_TO, with zero in the place where the move
    // order puts its mode.
    m.I32(24, 0);
    m.Ids(28, m_pIds, m_nCount);
    m.Send(bLocal);
}

namespace {

// +12 the point, +24 n, +26 ids.
void SendPointOrder(int32_t nType, const Vec3& position, const uint16_t* pIds, int n, bool bLocal)
{
    OrderMessage m(nType, 12, n);
    m.F32(12, position.x);
    m.F32(16, position.y);
    m.F32(20, position.z);
    m.Ids(24, pIds, n);
    m.Send(bLocal);
}

} // namespace

void CObjectIdList::SendPlaceMinesOrder(const Vec3& position, bool bLocal)
{
    SendPointOrder(CMD_MINE_LAYER_PLACE, position, m_pIds, m_nCount, bLocal);
}

void CObjectIdList::SendMoveOrder(const Vec3& position, bool bLocal)
{
    // The extent of the moving units decides whether they keep their shape.
    Vec3 vMin(10000.0f, 10000.0f, 10000.0f);
    // The limits start inside out, so the first moving unit replaces both. If nothing in the list
    // moves, the spread comes to -20000, which is below the limit, and the mode stays 2.
    Vec3 vMax(-10000.0f, -10000.0f, -10000.0f);
    Vec3 vSum(0.0f, 0.0f, 0.0f);
    int nMoving = 0;
    for (int i = 0; i < m_nCount; ++i) {
        CGameObject* p = GetGameObject(m_pIds[i]);
        // Ids without an object and objects that cannot move are left out of the extent and the
        // centre, yet their ids still travel in the message.
        if (!p || !(p->Type & TYPE_MOVING)) continue;
        const Vec3 v = *p->GetWorldPosition();
        vMin = Vec3(std::min(vMin.x, v.x), std::min(vMin.y, v.y), std::min(vMin.z, v.z));
        vMax = Vec3(std::max(vMax.x, v.x), std::max(vMax.y, v.y), std::max(vMax.z, v.z));
        vSum = Vec3(vSum.x + v.x, vSum.y + v.y, vSum.z + v.z);
        ++nMoving;
    }
    int32_t nMode = 2;
    // The widest single axis counts, not the diagonal: units spread over 150 in x and 230 in z
    // have a spread of 230, which is above 200 and gives mode 0. Holding Ctrl gives mode 0 at any
    // spread.
    const float fSpread = std::max({vMax.x - vMin.x, vMax.y - vMin.y, vMax.z - vMin.z});
    if (IsCtrlKeyDown() || fSpread > kFormationSpread) nMode = 0;
    OrderMessage m(CMD_MOVE_TO, 16, m_nCount);
    m.F32(12, position.x);
    m.F32(16, position.y);
    m.F32(20, position.z);
    m.I32(24, nMode);
    m.Ids(28, m_pIds, m_nCount);
    // The markers are for orders sent to the game; an order executed locally shows none. They are
    // placed before the message goes out and change nothing in it.
    if (!bLocal && m_nCount > 0) {
        Vec3 vCentre(0.0f, 0.0f, 0.0f);
        // The centre is the mean of the same units that set the extent. The test on nMoving avoids
        // a division by zero.
        if (nMoving > 0) vCentre = Vec3(vSum.x / float(nMoving), vSum.y / float(nMoving), vSum.z / float(nMoving));
        for (int i = 0; i < m_nCount; ++i) {
            CGameObject* p = GetGameObject(m_pIds[i]);
            // This filter affects the markers alone. Units that refuse selection, are in a tunnel
            // or have run out of fuel get no marker, but they stay in the order.
            if (!p || !(p->Type & TYPE_MOVING) || ui::RefusesSelection(p->Type)) continue;
            if (p->State & ui::kStateInTunnel) continue;
            const CMoveable* pMover = p->AsMoveableObject();
            // An object without a CMoveable passes this test and still gets its marker.
            if (pMover && pMover->m_bOutOfFuel) continue;
            const Vec3 vDest = MoveDestination(vCentre, position, *p->GetWorldPosition(), nMode);
            SpawnEffectAt(kMoveTargetEffect, &vDest);
        }
    }
    m.Send(bLocal);
}

void CObjectIdList::SendGroupOrder(const Vec3& position, uint16_t nMode)
{
    if (m_nCount == 0) return;
    OrderMessage m(CMD_GROUP_ORDER, 14, m_nCount);
    // Ids must come first. It writes the count at 12, the size field and the ids from 14 on; the
    // mode and the point then overwrite bytes 14 to 27, and the loop writes the ids again from 28.
    // Called later, it would destroy the mode and the point. The total still fits: 12 + 14 + 2 +
    // 2n equals 28 + 2n.
    m.Ids(12, m_pIds, m_nCount);
    m.U16(14, nMode);
    m.F32(16, position.x);
    m.F32(20, position.y);
    m.F32(24, position.z);
    // The ids follow the point, not the count.
    for (int i = 0; i < m_nCount; ++i) m.U16(28 + 2 * size_t(i), m_pIds[i]);
    m.Send(false);
}

void CObjectIdList::SendGotoOrUnloadOrder(const Vec3& position)
{
    // The empty test sits here because SendPointOrder sends whatever it gets; SendPlaceMinesOrder
    // passes an empty list on.
    if (m_nCount > 0) SendPointOrder(CMD_GOTO_OR_UNLOAD, position, m_pIds, m_nCount, false);
}

namespace {

void SendOwnSelectionByte(int32_t nType, uint8_t nValue)
{
    // Ids past the cap are left out: of 250 selected objects the first 220 go into the message.
    const int n = std::min(g_OwnSelection.GetCount(), kMaxByteOrderIds);
    if (n == 0) return;
    OrderMessage m(nType, 1, n);
    // The one-byte value puts the count at the odd offset 13 and the ids at 15, so a reader must
    // not assume that these fields are aligned.
    m.Byte(12, nValue);
    m.Ids(13, g_OwnSelection.Ids(), n);
    m.Send(false);
}

} // namespace

// Unlike the methods above, this order and the next work on g_OwnSelection itself rather than on a
// list chosen by the caller.
void SendSetGroupOrder(uint8_t nValue) { SendOwnSelectionByte(CMD_SET_GROUP, nValue); }

void SendFormationPlaceOrder(uint8_t nValue) { SendOwnSelectionByte(CMD_FORMATION_PLACE, nValue); }
