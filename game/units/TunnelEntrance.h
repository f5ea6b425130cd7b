// The tunnel entrance: a building whose door opens onto a tunnel. Units called in through
// its door are hidden and travel the tunnel as transit items; items that arrive at this
// end wait in its exit queue and come out one at a time, at most one every 5000 ms of
// game time. The entrance makes its tunnel in its first slice update (the official entry
// door at once), and when it is destroyed or packed up it tears down: the units queued at
// it die, the tunnel loses this door and starts to collapse from this end.
//
// Everything here is simulation and runs inside slices; only the information rows, the
// click and the cursor are presentation.
#pragma once

#include "economy/Building.h"
#include "units/Tunnel.h"

#include <cstdint>
#include <vector>

class CRecordReader;

// The entrance's record after the building's: the next exit time.
constexpr size_t kTunnelEntranceRecordBytes = 4;
// Game time between two items leaving through one door.
constexpr uint32_t kTunnelExitInterval = 5000;
// Transit states the door works with.
constexpr int32_t kItemCalledIn = 2;
constexpr int32_t kItemHeld = 7;
constexpr int32_t kItemReady = 8;
constexpr int32_t kItemComingOut = 12;
// The cursor over empty ground while a new tunnel waits for its dig target.
constexpr int kCursorDigTarget = 11;
// Texts of the instruction and progress rows.
constexpr int kTextDigHelp1 = 216;
constexpr int kTextDigHelp2 = 217;
constexpr int kTextDigging = 218;
constexpr int kTextDigStopped = 219;

class CTunnelEntrance : public CBuilding {
public:
    // bLoaded: made by the saved-game reader (the references are read later). bMakeTunnel:
    // the tunnel and its first section are made at once.
    CTunnelEntrance(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec, bool bLoaded, bool bMakeTunnel);
    ~CTunnelEntrance() override;

    int UpdateSlice(int bStep) override;
    void Destroy() override;
    void ShowInfo() override;
    void Dump(int nLevel) override;
    void WriteTunnelItemRef(std::vector<uint8_t>& out) const override;
    bool ReadTunnelItemRef(CRecordReader& in, int nLength) override;
    bool OnClick() override;
    int GetCursorIdFor(CGameObject* pObject) override;
    void Save(std::vector<uint8_t>& out) const override;
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override;

    // Leaving the game (destroyed or packed up): the queued units die, the tunnel loses
    // this door and collapses from this end. Safe to run twice.
    void Teardown();
    // The item joins the exit queue in the given transit state.
    void EnqueueForExit(CTunnel_Item* pItem, int32_t nState);
    // The item leaves the exit queue (nothing when it is not in it).
    void RemoveFromExitQueue(CTunnel_Item* pItem);
    // The building's waiting queue takes the unit (the Enter order).
    using CBuilding::AddWaiting;
    void AddWaiting(CGameObject* pUnit);
    // The move order given to the entrance: the tunnel's dig target, refused (false) once
    // digging has started.
    bool SetDigTarget(const Vec3& vPos);
    // The item comes out through the door: shown at the entrance, let through the door.
    void ExitItem(CTunnel_Item* pItem);
    // The tunnel and its first section at this entrance, which becomes the end section.
    void MakeTunnel();
    // Going in and coming out through the door, once per slice after the tunnel's step.
    void ServeTunnelDoor();
    // After a saved game's links have been read: the exit queue is made again of the
    // items that wait at this door (held, arrived or handed over), in registry order.
    void RebuildExitQueue();

    bool IsOfficialDoor() const { return Type == TYPE_OFFICIAL_TUNNEL; }
    // The unit of the transit item passing the door (0xFFFF: none), and deleting that item.
    uint16_t DoorItemUnit() const;
    void ClearDoorItem();
    CTunnel* GetTunnel() const { return m_pTunnel; }
    CTunnelSection* GetEndSection() const { return m_pEndSection; }
    const CTunnelItemQueue& GetExitQueue() const { return m_ExitQueue; }
    CTunnelEntrance* GetNextEntrance() const { return m_pNextEntrance; }

    // Members, in order.
    uint32_t m_dwNextExitTime = 0;
    CTunnel* m_pTunnel = nullptr;
    CTunnelSection* m_pEndSection = nullptr;
    CTunnelItemQueue m_ExitQueue;               // in arrival order
    CTunnel_Item* m_pDoorItem = nullptr;        // the item passing the door
    CTunnel_Item* m_pSpareItem = nullptr;       // always none
    CTunnelEntrance* m_pNextEntrance = nullptr; // g_TunnelEntrances, in order of making
    CTunnelEntrance* m_pPrevEntrance = nullptr;

protected:
    // The item picked to come out next, or null; held items never, burrowers last.
    CTunnel_Item* PickExitItem() const;
    // Kills the items of the exit queue.
    void KillExitQueue();
    bool m_bTornDown = false;
};

// Every tunnel entrance and official entry door, in order of making.
struct TunnelEntranceList {
    CTunnelEntrance* pFirst = nullptr;
    CTunnelEntrance* pLast = nullptr;
    int32_t nCount = 0;
};
extern TunnelEntranceList g_TunnelEntrances;

// The object as a tunnel entrance (either kind), null when it is none.
CTunnelEntrance* AsTunnelEntrance(CGameObject* pObject);

// The object factory's constructor of the tunnel entrance.
CGameObject* ConstructTunnelEntrance(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
