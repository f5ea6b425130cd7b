#include "TransportRequests.h"

#include "landscape/KeySort.h"
#include "match/GameRand.h"
#include "match/MatchGlobals.h"
#include "match/Player.h"
#include "objects/GameObject.h"
#include "3dmath.h"

#include <algorithm>
#include <climits>

namespace {

TransportRequestQueue s_aQueues[kPlayerCount];

constexpr int kResourceKinds = 11;

// Slot of the queue's i-th entry.
int SlotOf(const TransportRequestQueue& queue, int i) { return (queue.nFirst + i) % kTransportRequestSlots; }

// The entries, highest priority first, with the waiting queues' key sort (a quicksort pass
// above 10 entries, then an insertion pass): the key ~priority orders by descending
// priority, and equal priorities are left as those exact steps leave them.
void SortByPriority(TransportRequestQueue& queue)
{
    const int n = queue.nCount;
    OiKey aKeys[kTransportRequestSlots];
    for (int i = 0; i < n; ++i) aKeys[i] = OiKey{uint16_t(i), ~queue.aEntries[i].nPriority};
    QuickSortByKey(aKeys, n);
    InsertionSortByKey(aKeys, n);
    TransportRequest aSorted[kTransportRequestSlots];
    for (int i = 0; i < n; ++i) aSorted[i] = queue.aEntries[aKeys[i].oi];
    for (int i = 0; i < n; ++i) queue.aEntries[i] = aSorted[i];
}

} // namespace

void TransportRequestQueue::Remove(const TransportRequest* pEntry)
{
    int nFound = -1;
    for (int i = 0; i < nCount && nFound < 0; ++i)
        if (&aEntries[SlotOf(*this, i)] == pEntry) nFound = i;
    if (nFound < 0) return;
    if (nFirst == 0) {
        // The entries already stand from slot 0 (every removal leaves them so): the ones
        // behind the removed entry move forward by one, the rest stay where they are.
        std::copy(aEntries + nFound + 1, aEntries + nCount, aEntries + nFound);
        nCount -= 1;
        nNext = nCount;
        return;
    }
    TransportRequest aKept[kTransportRequestSlots];
    int nKept = 0;
    for (int i = 0; i < nCount; ++i)
        if (i != nFound) aKept[nKept++] = aEntries[SlotOf(*this, i)];
    for (int i = 0; i < nKept; ++i) aEntries[i] = aKept[i];
    nFirst = 0;
    nCount = nKept;
    nNext = nKept;
}

void TransportRequestQueue::Clear()
{
    while (nCount > 0) Remove(&aEntries[SlotOf(*this, 0)]);
    nFirst = nNext = nCount = 0;
}

TransportRequestQueue* GetTransportRequestQueue(int nPlayer)
{
    return nPlayer >= 0 && nPlayer < kPlayerCount ? &s_aQueues[nPlayer] : nullptr;
}

int RequestTransport(int nKind, CGameObject* pBuilding)
{
    if (!pBuilding || nKind < 0 || nKind >= kResourceKinds) return 0;
    const int nPlayer = pBuilding->m_wPlayer;
    TransportRequestQueue* pQueue = GetTransportRequestQueue(nPlayer);
    if (!pQueue) return 0;
    // The draw comes first: a request refused by a full queue has drawn its number too.
    const int r = GameRand();
    SetTruncatingRounding();
    const float fPriority = float(g_aPlayers[nPlayer].m_anPriorities[nKind]) + 8.0f * float(r) / 32767.0f - 4.0f;
    if (pQueue->nCount >= kTransportRequestSlots) return 0;

    TransportRequest& entry = pQueue->aEntries[pQueue->nNext];
    entry.oiBuilding = pBuilding->m_oi;
    entry.wTransporter = 0xFFFF;
    entry.nKind = nKind;
    entry.nPriority = FloatToInt(fPriority);
    entry.dwTime = g_dwGameTime;
    pQueue->nNext = (pQueue->nNext + 1) % kTransportRequestSlots;
    ++pQueue->nCount;

    // Ageing: a request waiting more than 20 s gains 1 and waits anew.
    for (int i = 0; i < pQueue->nCount; ++i) {
        TransportRequest& queued = pQueue->aEntries[SlotOf(*pQueue, i)];
        if (g_dwGameTime - queued.dwTime > kTransportRequestAgeing) {
            if (queued.nPriority < INT_MAX) ++queued.nPriority;
            queued.dwTime = g_dwGameTime;
        }
    }
    SortByPriority(*pQueue);
    return 1;
}

bool IsTransportRequested(int nPlayer, int nKind, uint16_t oiBuilding)
{
    const TransportRequestQueue* pQueue = GetTransportRequestQueue(nPlayer);
    if (!pQueue) return false;
    for (int i = 0; i < pQueue->nCount; ++i) {
        const TransportRequest& entry = pQueue->aEntries[SlotOf(*pQueue, i)];
        if (entry.oiBuilding == oiBuilding && entry.nKind == nKind) return true;
    }
    return false;
}

void GetTransportRequests(int nPlayer, std::vector<TransportRequest*>& out)
{
    TransportRequestQueue* pQueue = GetTransportRequestQueue(nPlayer);
    if (!pQueue) return;
    for (int i = 0; i < pQueue->nCount; ++i) out.push_back(&pQueue->aEntries[SlotOf(*pQueue, i)]);
}

void RemoveTransportRequest(int nPlayer, const TransportRequest* pEntry)
{
    if (TransportRequestQueue* pQueue = GetTransportRequestQueue(nPlayer)) pQueue->Remove(pEntry);
}

void ResetDeliveryQueues()
{
    for (TransportRequestQueue& queue : s_aQueues) queue.Clear();
}
