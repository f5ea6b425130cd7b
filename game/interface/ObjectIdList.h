// Lists of object indices: the player's selections, the unit groups, temporary lists built for
// one order. A list can hold its members: a held object carries the render-callback flag of its
// 3D node for as long as it is listed, which puts it into the frame's selection markers. The
// list also owns the senders that turn its ids into one game command (GroupOrders.cpp).
#pragma once

#include <cstdint>

struct Vec3;

class CObjectIdList {
public:
    explicit CObjectIdList(int nCapacity);
    virtual ~CObjectIdList();
    CObjectIdList(const CObjectIdList&) = delete;
    CObjectIdList& operator=(const CObjectIdList&) = delete;

    // False only when the list is full. An id that names no live object, or a projectile's,
    // is not listed (and the answer is still true).
    bool Add(uint16_t oi);
    // False when the list is full or the id names no live object or a projectile; nIndex
    // lies in 0..count.
    bool InsertAt(int nIndex, uint16_t oi);
    // The first equal entry leaves; the last entry takes its place. False when not listed.
    bool Remove(uint16_t oi);
    bool Contains(uint16_t oi) const;
    bool IsEmpty() const { return m_nCount == 0; }
    // The first id, 0xFFFF for an empty list.
    uint16_t First() const;
    void MoveToFront(uint16_t oi);
    void Clear();
    void HoldAll();
    // The ids as they are (dead ones included); the array grows to n + 10 when it is short.
    void Assign(const uint16_t* pIds, int n);
    bool HasMoveableUnit() const;

    // The current unit (the first id): the camera centres on it; the command panel shows it.
    void FocusCamera() const;
    void UpdateCommandPanel() const;

    int GetCount() const { return m_nCount; }
    int GetCapacity() const { return m_nCapacity; }
    bool IsHolding() const { return m_bHold != 0; }
    uint16_t operator[](int i) const { return m_pIds[i]; }
    const uint16_t* Ids() const { return m_pIds; }

    // ---- the order senders: one game command carrying every listed id ------------------------
    // bLocal asks for the message to run on this machine only; every caller passes false.
    void SendTruckBuildOrder(bool bLocal);
    void SendStopFollowingOrder(bool bLocal);
    void SendAssignToBuildingOrder(uint16_t oiBuilding, bool bLocal);
    void SendEnterOrder(uint16_t oiTarget, bool bLocal);
    void SendServiceAtOrder(uint16_t oiServer, bool bLocal);
    void SendMoveOrder(const Vec3& position, bool bLocal);
    void SendHaltWorkOrder(bool bLocal);
    void SendAutoMoveOrder(int32_t nValue, bool bLocal);
    void SendAutoMoveExOrder(int32_t nValue, uint16_t wValueB, uint16_t wValueC, bool bLocal);
    void SendAttackOrder(uint16_t oiTarget, bool bLocal);
    void SendStopOrder(bool bLocal);
    void SendTunnel2Order(bool bLocal);
    void SendTunnel3Order(bool bLocal);
    void SendTunnel4Order(bool bLocal);
    void SendPathModeOrder(int32_t nValue, bool bLocal);
    void SendMoveTypeOrder(int32_t nMoveType, bool bLocal);
    void SendAttackModeOrder(int32_t nValueA, int32_t nValueB, bool bLocal);
    void SendAddWaypointOrder(const Vec3& position, bool bLocal);
    void SendAirfieldAssignOrder(uint16_t oiAirfield, bool bLocal);
    void SendLoadOrder(uint16_t oiCarrier, bool bLocal);
    void SendCarrierOrder(int32_t nCommand);
    void SendStartMineLayingOrder(bool bLocal);
    void SendPlaceMinesOrder(const Vec3& position, bool bLocal);
    void SendMoveValueOrder(int32_t nValue, bool bLocal);
    void SendKamikazeToggleOrder(bool bLocal);
    // The group order at the point (mode 1 turn, 2 turn the turrets, 3 turn the hulls ahead)
    // and the go-to-or-unload order; nothing for an empty list.
    void SendGroupOrder(const Vec3& position, uint16_t nMode);
    void SendGotoOrUnloadOrder(const Vec3& position);

protected:
    uint16_t* m_pIds = nullptr;
    int32_t m_nCapacity = 0;
    int32_t m_nCount = 0;
    int32_t m_bHold = 0;
};

// Room for 100 ids.
class CObjectGroup : public CObjectIdList {
public:
    CObjectGroup();
};

// A group that holds its members.
class CSelection : public CObjectGroup {
public:
    CSelection();
};

// The local player's selected objects, and another player's object he looks at; an object
// in one of them is in neither's other. Local to this machine: never saved or checksummed.
extern CSelection g_OwnSelection;
extern CSelection g_OtherSelection;

// Set while the match's terrain camera drives the main view (set by the start camera,
// cleared when the next match resets the interface): the current unit's focus then tracks it.
extern uint8_t g_bTerrainCamera;

// The set-group (97) and formation-place (99) commands of the own selection: at most 220
// ids, nothing for an empty selection.
void SendSetGroupOrder(uint8_t nValue);
void SendFormationPlaceOrder(uint8_t nValue);
