// Every player's one queue of transport requests. A consumer building that runs low on a
// resource files a request (RequestTransport); the transport dispatcher reads the queue in
// order of priority and gives the requests to free transporters; served or invalid
// requests are taken out again, which compacts the queue.
#pragma once

#include <cstdint>
#include <vector>

class CGameObject;

// One request: 16 bytes, little-endian as laid out.
struct TransportRequest {
    uint16_t oiBuilding = 0xFFFF;   // the consumer that asked
    uint16_t wTransporter = 0xFFFF; // 0xFFFF while queued
    int32_t nKind = 0;              // resource code wanted
    int32_t nPriority = 0;          // higher first
    uint32_t dwTime = 0;            // game time when filed or last aged
};
static_assert(sizeof(TransportRequest) == 16, "a transport request is 16 bytes");

constexpr int kTransportRequestSlots = 128;
// A request older than this (game ms) gains 1 priority whenever another request is filed.
constexpr uint32_t kTransportRequestAgeing = 20000;

// One player's queue: 128 slots, then the first index, the write index and the count. The
// entries are the count slots from the first index, wrapping at 128; every removal compacts
// them to slots 0..count-1.
struct TransportRequestQueue {
    TransportRequest aEntries[kTransportRequestSlots];
    int32_t nFirst = 0;
    int32_t nNext = 0;
    int32_t nCount = 0;

    // Rebuilds the queue from its entries other than pEntry, in their order, into slots
    // 0..count-2. Nothing when pEntry is not one of the queue's entries.
    void Remove(const TransportRequest* pEntry);
    // Empties the queue, removing the entries one by one from the first.
    void Clear();
};

// The player's queue; null for a player outside 0..7.
TransportRequestQueue* GetTransportRequestQueue(int nPlayer);

// Files a request of the building's owner for the kind: priority = FloatToInt(the owner's
// priority for the kind + 8 x GameRand() / 32767.0 - 4), one GameRand draw per request
// filed. Then every entry filed or aged more than 20000 ms earlier gains 1 priority and the
// queue is sorted by descending priority. 1 when queued; 0 for a full queue (the number is
// drawn all the same), and 0 without a draw for a null building, an owner outside 0..7 or
// a kind outside 0..10.
int RequestTransport(int nKind, CGameObject* pBuilding);
// True when an entry of the player's queue has the building and the kind.
bool IsTransportRequested(int nPlayer, int nKind, uint16_t oiBuilding);
// Appends a pointer to each entry of the player's queue, in queue order.
void GetTransportRequests(int nPlayer, std::vector<TransportRequest*>& out);
// Takes the entry out of the player's queue (see TransportRequestQueue::Remove). To remove
// several, remove them from the last in queue order to the first.
void RemoveTransportRequest(int nPlayer, const TransportRequest* pEntry);
// Empties all eight queues (between matches).
void ResetDeliveryQueues();
