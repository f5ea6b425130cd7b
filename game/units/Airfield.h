// The airfield: the factory that builds aircraft and is their home base. Besides all a
// factory does it keeps five landing and approach points taken from its model and four
// queues of aircraft (landed and waiting at the door, taken in, gone to the hangar, ready
// to leave). It repairs, re-arms and refuels the aircraft it lets out, paying for rounds
// and fuel from its own stores, and runs the order that sends aircraft home (command 37).
//
// Everything here is simulation: the queues are served inside slices in the same order on
// every machine, and the points and queue counts go into the object's checksum.
#pragma once

#include "economy/Factory.h"

#include <cstdint>
#include <vector>

struct CGameMessage;

// One entry of an airfield queue: an object index and, in queue 0, its distance to the door.
struct AirfieldQueueEntry {
    uint16_t oi = 0xFFFF;
    int32_t nPriority = 0;
};

constexpr uint32_t TYPE_AIRFIELD = 0x60103;
constexpr int kAirfieldQueues = 4;
// The bytes of one queue entry in a record: object index (2) and priority (4).
constexpr int kAirfieldQueueEntryBytes = 6;
// An object stands at most once in a queue: a record never holds more entries than the
// object table has ids.
constexpr int32_t kMaxAirfieldQueueEntries = kMaxObjects;
// The size of command 37 with n aircraft: 16 + 2n.
constexpr int32_t kAirfieldAssignHeaderSize = 16;

// The queues by role.
enum : int {
    AIRFIELD_QUEUE_DOOR = 0,     // landed, waiting to be let in through the door
    AIRFIELD_QUEUE_TAKEN_IN = 1, // passed the door, to be handed on
    AIRFIELD_QUEUE_HANGAR = 2,   // flew to the hangar point directly
    AIRFIELD_QUEUE_LEAVING = 3,  // ready to leave through the door
};

class CAirfield : public CFactory {
public:
    CAirfield(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
    ~CAirfield() override;

    void OnObjectRemoved(CGameObject* pObject) override;
    int UpdateSlice(int bStep) override;
    void Dump(int nLevel) override;
    bool OnClick() override;
    void ComputeChecksum() override;
    void PlaceDoorPoints() override;
    // Only aircraft: (type & 0x10200) == 0x10200.
    int CanProduce(int nTypeCode) override;

    // The factory's record, then the five points and the four queues.
    void Save(std::vector<uint8_t>& out) const override;
    bool ReadRecord(CRecordReader& in, int nLength, bool bApply) override;

    // The five points from the model's "d" and "v" (defaults when missing), in the world.
    void ComputePoints();

    // The aircraft's side of the queues.
    void QueueAtDoor(CGameObject* pAircraft);
    void QueueAtHangar(CGameObject* pAircraft);
    void AddToQueue(int nQueue, CGameObject* pObject);
    void RemoveFromQueues(CGameObject* pObject);
    int IsQueued(const CGameObject* pObject) const;
    int IsNearQueueHead(const CGameObject* pObject) const;
    // In the door queue or the taken-in queue: on its way out to a take-off.
    bool IsLeavingByDoor(const CGameObject* pObject) const;

    // Serving the queues, in this order.
    void ServeQueues();
    void ProcessDoorQueue();
    void ProcessTakenInQueue();
    void ProcessHangarQueue();
    void ReleaseNext();
    // Hit points, paid rounds and fuel for an aircraft about to leave.
    void ServiceAircraft(CGameObject* pAircraft);

    // Members, in order.
    Vec3 m_vHanger;
    Vec3 m_vEnd;
    Vec3 m_vAir;
    Vec3 m_vApproach;
    Vec3 m_vApproachWarmup;
    std::vector<AirfieldQueueEntry> m_aQueues[kAirfieldQueues];

private:
    int FindInQueue(int nQueue, uint16_t oi) const;
};

// The object as an airfield, null for anything else.
CAirfield* AsAirfield(CGameObject* pObject);

// Command 37: re-homes the listed aircraft to the airfield and sends them there. The
// aircraft's own decision to go home runs it with a message built in place.
void OnCommandReturnToAirfield(const CGameMessage* pMessage);
// Builds command 37 for one aircraft and runs it at once (not sent).
void ReturnAircraftToAirfield(uint16_t oiAirfield, uint16_t oiAircraft);
// Fills pOut with command 37 for the airfield and the ids (16 + 2n bytes).
void BuildAirfieldAssign(uint16_t oiAirfield, const uint16_t* pIds, int nCount, std::vector<uint8_t>* pOut);

// The player's first living airfield (for the base-controller side of a shared army the
// control partner's), or null. Gifts of aircraft take it as their new home.
CGameObject* FindPlayerAirfield(int nPlayer);

// The object factory's constructor of the airfield.
CGameObject* ConstructAirfield(const ObjectBirthMessage* pMsg, const UnitSpec* pSpec);
