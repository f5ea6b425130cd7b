// Tunnels: a tunnel joins two entrances underground through a chain of straight sections.
// A unit that goes in through an entrance is hidden and a transit item stands for it; the
// item travels along the sections at its unit's speed to the door it heads for, waits its
// turn there and comes out. A tunnel that loses an entrance collapses section by section.
// The entrances themselves, the digging and the fighting inside live beside this file; the
// tunnel and its items call them directly.
#pragma once

#include "units/TunnelRegistry.h"

#include "3dmath.h"

#include <cstdint>
#include <vector>

class CGameObject;
class CTunnel;
class CTunnelSection;
class CTunnel_Item;
class C3DObject;
class CRecordReader;
struct CGameMessage;

// ---- Intrusive lists -------------------------------------------------------------------------

// One member's place in one list: its neighbours and the list it is in (null when none), so
// that a member is never appended twice nor removed from a list it is not in.
template <class T>
struct TTunnelLink {
    T* pNext = nullptr;
    T* pPrev = nullptr;
    const void* pList = nullptr;
};

// A counted list of registry objects linked through the link that Sel::Get picks.
template <class T, class Sel>
class TTunnelList {
public:
    int32_t m_nCount = 0;
    T* m_pFirst = nullptr;
    T* m_pLast = nullptr;

    bool Contains(const T* p) const { return p && Sel::Get(const_cast<T*>(p)).pList == this; }
    bool Empty() const { return m_pFirst == nullptr; }
    // False, with nothing changed, when the member is already in a list of this shape.
    bool Append(T* p)
    {
        if (!p) return false;
        TTunnelLink<T>& l = Sel::Get(p);
        if (l.pList) return false;
        l.pList = this;
        l.pNext = nullptr;
        l.pPrev = m_pLast;
        if (m_pLast) Sel::Get(m_pLast).pNext = p;
        else m_pFirst = p;
        m_pLast = p;
        ++m_nCount;
        return true;
    }
    // False when the member is not in this list.
    bool Remove(T* p)
    {
        if (!Contains(p)) return false;
        TTunnelLink<T>& l = Sel::Get(p);
        if (l.pPrev) Sel::Get(l.pPrev).pNext = l.pNext;
        else m_pFirst = l.pNext;
        if (l.pNext) Sel::Get(l.pNext).pPrev = l.pPrev;
        else m_pLast = l.pPrev;
        l = TTunnelLink<T>();
        --m_nCount;
        return true;
    }
    // Takes every member out.
    void Clear()
    {
        while (m_pFirst) Remove(m_pFirst);
    }
    static T* Next(const T* p) { return p ? Sel::Get(const_cast<T*>(p)).pNext : nullptr; }
    static T* Prev(const T* p) { return p ? Sel::Get(const_cast<T*>(p)).pPrev : nullptr; }
};

struct QueueLinkOf { static TTunnelLink<CTunnel_Item>& Get(CTunnel_Item* p); };
struct SectionLinkOf { static TTunnelLink<CTunnel_Item>& Get(CTunnel_Item* p); };
struct AttackerLinkOf { static TTunnelLink<CTunnel_Item>& Get(CTunnel_Item* p); };
struct ChainLinkOf { static TTunnelLink<CTunnelSection>& Get(CTunnelSection* p); };

// Tunnel queues A and B and an entrance's exit queue.
class CTunnelItemQueue : public TTunnelList<CTunnel_Item, QueueLinkOf> {
public:
    // The first member whose unit has the id, and the first with the order value.
    CTunnel_Item* FindByUnit(uint16_t oiUnit) const;
    CTunnel_Item* FindByOrder(int32_t nOrderValue) const;
};
using CSectionItemList = TTunnelList<CTunnel_Item, SectionLinkOf>;
using CAttackerList = TTunnelList<CTunnel_Item, AttackerLinkOf>;
using CSectionChain = TTunnelList<CTunnelSection, ChainLinkOf>;

// ---- Ground distances --------------------------------------------------------------------------

// The octagonal ground distance: dx + dz - 0.5 x min(dx, dz); heights are never compared.
float TunnelGroundDistance(const Vec3& a, const Vec3& b);
// The point at ground distance d from vFrom towards vTo; vTo itself (all three coordinates)
// beyond it or when the two coincide. The height of the answer is pOut's own below vTo.
void PointAlong(Vec3* pOut, const Vec3& vFrom, const Vec3& vTo, float d);

// ---- Sections ---------------------------------------------------------------------------------

constexpr float kMaxTunnelSectionLength = 50.0f;
// A section that starts collapsing counts down from this.
constexpr int32_t kTunnelCollapseCountdown = 8;

class CTunnelSection : public CTunnelObject {
public:
    // The registry's reading form (not added to the registry).
    CTunnelSection();
    // A new section of the network (added to the registry).
    CTunnelSection(const Vec3& vEndA, const Vec3& vEndB);
    ~CTunnelSection() override;

    using CTunnelObject::Step;
    // The base scheduling step, then while dying the collapse: neighbours scheduled at
    // countdown 2, dust along the section every slice.
    void Step() override;
    void Save(std::vector<uint8_t>& out) const override;
    bool Load(CRecordReader& in, int nVersion, bool bApply) override;
    void SaveLinks(std::vector<uint8_t>& out) const override;
    bool LoadLinks(CRecordReader& in, int nVersion, bool bApply) override;

    bool IsKnownTo(int nPlayer) const;
    void SetKnownTo(int nPlayer);
    CTunnelSection* Next() const { return CSectionChain::Next(this); }
    CTunnelSection* Previous() const { return CSectionChain::Prev(this); }
    // Appends the items whose ids were read with the record (after the whole block).
    void ResolveItems();

    Vec3 m_vEndA;
    Vec3 m_vEndB;
    float m_fLength = 0.0f;
    float m_fDistFromOrigin = 0.0f;
    int32_t m_nDisplayLevel = 0;
    int32_t m_nDisplayValue2 = 0;
    int32_t m_anReserved[2] = {0, 0};
    uint32_t m_dwKnownTo = 0;
    CSectionItemList m_Items;
    TTunnelLink<CTunnelSection> m_ChainLink;
    // Ids of the item list read with the record, until they are resolved.
    std::vector<int32_t> m_anPendingItems;
};

// ---- Tunnels ----------------------------------------------------------------------------------

// Break-out states (the digging code's).
enum : int32_t {
    BREAKOUT_NONE = 0,
    BREAKOUT_START = 1,
    BREAKOUT_ANIMATING = 2,
    BREAKOUT_CREATE_DOOR = 3,
    BREAKOUT_DONE = 5,
};

// Tunnel flags.
enum : uint32_t {
    TUNNEL_QUEUE_A = 0x100,
    TUNNEL_QUEUE_B = 0x200,
    TUNNEL_TARGET_LOCKED = 0x400,
    TUNNEL_TARGET_SET = 0x800,
    TUNNEL_DUG = 0x1000,
    TUNNEL_DIGGING = 0x8000,
};

// Types of the tunnel's doors and of the unit that digs.
constexpr uint32_t kTypeTunnelEntrance = 0x200101;
constexpr uint32_t kTypeOfficialEntryDoor = 0x200102;
constexpr uint32_t kTypeBurrower = 0x408201;

class CTunnel : public CTunnelObject {
public:
    // The registry's reading form (not added to the registry).
    CTunnel();
    // A tunnel dug from the entrance (door A), added to the registry.
    explicit CTunnel(CGameObject* pEntrance);
    ~CTunnel() override;

    // The tunnel step (once per game time; later calls at the same time do nothing).
    void Step() override;
    void Save(std::vector<uint8_t>& out) const override;
    bool Load(CRecordReader& in, int nVersion, bool bApply) override;
    void SaveLinks(std::vector<uint8_t>& out) const override;
    bool LoadLinks(CRecordReader& in, int nVersion, bool bApply) override;

    // The other door of a live door of this tunnel; none for no door or when gone.
    CGameObject* Get_Opposite_Door(CGameObject* pDoor) const;
    // The door nearer to the position (door A on a tie); the only one when there is one.
    CGameObject* GetNearestDoor(const Vec3& vPos) const;
    void AddItem(CTunnel_Item* pItem);
    void RemoveItem(CTunnel_Item* pItem);
    void OnDoorLost(CGameObject* pEntrance);
    void Recall();
    void MarkOccupied(int nPlayer);
    bool IsOccupiedBy(int nPlayer) const;

    // The doors, each when its object still lives under its id; none otherwise.
    CGameObject* DoorA() const;
    CGameObject* DoorB() const;
    void SetDoorA(CGameObject* pDoor);
    void SetDoorB(CGameObject* pDoor);
    // A new section at the far end of the chain (the dig head's side), from the last
    // section's end B (or the origin) to vEndB.
    CTunnelSection* AppendSection(const Vec3& vEndB);
    // Unlinks a section from the chain (the registry still owns it).
    void UnlinkSection(CTunnelSection* pSection);

    int32_t m_nBreakOutState = BREAKOUT_NONE;
    int32_t m_bBreakOutRequested = 0;
    Vec3 m_vStart;
    Vec3 m_vTarget;
    Vec3 m_vDigHead;
    Vec3 m_vOrigin;
    float m_fLastDigStep = 0.0f;
    float m_fDigDistance = 0.0f;
    float m_fDug = 0.0f;
    C3DObject* m_pBreakOutModel = nullptr;  // its animation is in the links record
    CSectionChain m_Sections;
    CGameObject* m_pDoorA = nullptr;
    uint16_t m_oiDoorA = 0xFFFF;
    CGameObject* m_pDoorB = nullptr;
    uint16_t m_oiDoorB = 0xFFFF;
    CTunnelItemQueue m_QueueA;
    CTunnelItemQueue m_QueueB;
    uint32_t m_dwLastStepTime = 0;
    uint32_t m_dwReserved = 0;
    uint32_t m_dwFlags = 0;
    uint32_t m_dwOccupants = 0;
};

// ---- Transit items ----------------------------------------------------------------------------

// Transit states (m_State).
enum : int32_t {
    TRANSIT_APPROACHING = 0,
    TRANSIT_ENTERING_FIRST = 1,
    TRANSIT_OUTSIDE = 2,
    TRANSIT_ENTERING = 5,
    TRANSIT_TRAVELLING = 6,
    TRANSIT_HELD = 7,
    TRANSIT_ARRIVED = 8,
    TRANSIT_AT_EXIT = 9,
    TRANSIT_COMING_OUT = 12,
};

// Item bits (m_dwState).
enum : uint32_t {
    ITEM_AT_HEADING = 0x100,
    ITEM_BURROWER = 0x400,
    ITEM_FORWARD = 0x800,
};

// The serial counter of transit items (reset whenever an item is destroyed or read).
extern int32_t g_nTunnelItemSerial;
// The hidden units: a chain through the next-in-square link, like a map square's.
extern CGameObject* g_TunnelChain;
// Links g_TunnelChain anew from the live items whose units are hidden.
void RebuildTunnelChain();

class CTunnel_Item : public CTunnelObject {
public:
    // The registry's reading form (not added to the registry).
    CTunnel_Item();
    // A transit item for the unit at the door (added to the registry).
    CTunnel_Item(CGameObject* pUnit, CGameObject* pDoor, CTunnel* pTunnel, int32_t nOrderValue, int32_t nRefund);
    // Disposes of a hidden unit (states 6 to 9).
    ~CTunnel_Item() override;

    using CTunnelObject::Step;
    void Save(std::vector<uint8_t>& out) const override;
    bool Load(CRecordReader& in, int nVersion, bool bApply) override;
    void SaveLinks(std::vector<uint8_t>& out) const override;
    bool LoadLinks(CRecordReader& in, int nVersion, bool bApply) override;

    // The per-slice item step, run by its tunnel's step.
    virtual void Step(uint32_t dwNow);

    CGameObject* Get_Opposite_Door() const;
    void SetHeading(CGameObject* pDoor);
    void HeadForNearestDoor();
    void HeadForFarEnd();
    void MoveTowards(const Vec3& vPos);
    void Stop();
    bool IsMoving() const { return m_dwTime != 0; }
    void Hide();
    void Show();
    void Kill();
    void OnDoorLost(CGameObject* pEntrance);
    void StopTargeting();
    void AddAttacker(CTunnel_Item* pItem);
    void ReleaseAttackers();
    void EnterSection(CTunnelSection* pSection);
    void LeaveSection();

    // Movement along the sections.
    void Move(uint32_t dwNow);
    void StepAlongSections(float d);
    void UpdatePosition(float d);

    // The unit, refreshed from its id: null when the id's table entry is empty.
    CGameObject* Unit() const;
    // The heading door while its object lives; none otherwise.
    CGameObject* HeadingDoor() const;
    bool IsBurrower() const { return (m_dwState & ITEM_BURROWER) != 0; }
    bool IsForward() const { return (m_dwState & ITEM_FORWARD) != 0; }
    // Leaves whatever item queue holds it (a tunnel's or an entrance's exit queue).
    void LeaveQueue();

    int32_t m_nSerial = 0;
    // The counter as the item's record carried it (the reader restores it from the last).
    int32_t m_nSerialCounterRead = 0;
    int32_t m_nOrderValue = -1;  // in memory only
    int32_t m_nRefund = 0;       // the price handed back, kept in the record
    CGameObject* m_pUnit = nullptr;
    uint16_t m_oiUnit = 0xFFFF;
    CTunnel* m_pTunnel = nullptr;
    CGameObject* m_pHeadingDoor = nullptr;
    CTunnel_Item* m_pTarget = nullptr;
    CAttackerList m_Attackers;
    TTunnelLink<CTunnel_Item> m_QueueLink;
    TTunnelLink<CTunnel_Item> m_SectionLink;
    TTunnelLink<CTunnel_Item> m_AttackerLink;
    CTunnelSection* m_pSection = nullptr;
    int32_t m_State = TRANSIT_APPROACHING;
    uint32_t m_dwState = 0;
    Vec3 m_vVirtualPos;
    int32_t m_bHeading = 0;
    uint16_t m_oiHeading = 0xFFFF;
    Vec3 m_vHeading;
    Vec3 m_vLeaving;
    float m_fDistAlongSection = 0.0f;
    float m_fDistFromStart = 0.0f;
    float m_fSpeed = 0.0f;
    uint32_t m_dwTime = 0;
};

inline TTunnelLink<CTunnel_Item>& QueueLinkOf::Get(CTunnel_Item* p) { return p->m_QueueLink; }
inline TTunnelLink<CTunnel_Item>& SectionLinkOf::Get(CTunnel_Item* p) { return p->m_SectionLink; }
inline TTunnelLink<CTunnel_Item>& AttackerLinkOf::Get(CTunnel_Item* p) { return p->m_AttackerLink; }
inline TTunnelLink<CTunnelSection>& ChainLinkOf::Get(CTunnelSection* p) { return p->m_ChainLink; }

// Saved games of version 2 end a tunnel's links record before the break-out model's animation.
constexpr int kTunnelVersionWithoutModelAnim = 2;

// An item queue in a links record (count, then the items' registry ids), and its reading:
// with bApply false only checked; with bApply true the items found are appended (an id
// that names no item, or an item already in a queue, is left out).
void TunnelPutItemQueue(std::vector<uint8_t>& out, const CTunnelItemQueue& queue);
bool TunnelReadItemQueue(CRecordReader& in, bool bApply, CTunnelItemQueue* pQueue);

// The orders to a unit travelling inside a tunnel (nothing for a unit outside one): it heads
// for the point instead; it stops; an Enter order takes it to the target when that is one of
// its tunnel's two doors.
void RetargetTunnelItem(CGameObject* pUnit, const Vec3& vPos);
void CancelTunnelItem(CGameObject* pUnit);
void EnterTunnelDoor(CGameObject* pUnit, CGameObject* pTarget);

// The chain of the objects inside tunnels (linked like a map square's chain, relinked first),
// and the slice's step of the scheduled transits.
CGameObject* FirstTunnelObject();
void StepTunnelObjects();
// Puts the tunnel network and its counters back to a new match's (the registry emptied).
void ResetTunnelGlobals();

// What a game object's record and checksum need of the transit item of a unit in a tunnel:
// the item of a registry id (null when there is none), an item's id (0 for none), and the
// item's fields added to a checksum.
CTunnel_Item* FindTunnelItem(uint32_t dwId);
uint32_t TunnelItemId(const CTunnel_Item* pItem);
uint32_t ChecksumTunnelItem(uint32_t dwSum, const CTunnel_Item* pItem);
